// Import of foreign makefiles as projects of the project manager: the entry points, the helpers
// the readers share and the message sink.
#pragma once

#include <windows.h>

#include <string>

struct tagOPTION_SET;
struct tagALL_OPT;
class tagALL_VAROPT;

PF_BEGIN_C
// Imports an NMAKE-style makefile into the project just created at projectPath. Mode 1 imports
// files, type, configurations and options; mode 2 only the member files; any other mode does
// nothing. Nonzero when imported.
PFAPI int loadMSProject(const char* makefile, int mode, const char* projectPath);
// The reader alone: no status texts and no clean-up of a failed project.
PFAPI int parseMSMake(const char* makefile, const char* projectPath, int fullImport);
// The same for a Borland IDE makefile: one project per target, linked under the user's project.
PFAPI int loadBCProject(const char* makefile, int mode, const char* projectPath);
PFAPI int parseBCMake(const char* makefile, const char* projectPath, int fullImport);
PFAPI int isNTProject(void);
PF_END_C

namespace rimp {

// Text scanning of makefile words.
PFAPI const char* SkipBlanks(const char* text);
PFAPI const char* FindWordEnd(const char* text);
PFAPI bool IsFileNameChar(int c);
PFAPI const char* EndOfNonBlank(const char* text);
PFAPI const char* SkipLines(const char* text, int n);
// Position of name in a ';'-separated list (entries trimmed, compared without case), or -1.
PFAPI int FindInList(const char* name, const char* list);
PFAPI bool IsBlankOrQuotedEmpty(const char* text);

// Message sink: kinds 0 note, 1 warning, 2 error; the text is cut at 389 characters.
constexpr int kMessageRoom = 389;
PFAPI void Message(int kind, const char* file, int line, const char* format, ...);
PFAPI void OutOfMemory(const char* file, int line);

// Paths.
PFAPI bool CopyUnquoted(char* dst, std::size_t size, const char* src);  // drops one enclosing pair
PFAPI bool CopyNoQuotes(char* dst, std::size_t size, const char* src);  // drops every quote
// The makefile directory (with its trailing backslash) followed by name; false when over 263.
PFAPI bool JoinToDir(std::string& out, const char* dir, const char* name, bool unquote);
// name joined to base and made relative to anchor (both directories with trailing backslashes).
PFAPI std::string RelativeTo(const char* name, const char* base, const char* anchor);
// Directory form: a trailing backslash added, joined to base and made relative to anchor, the
// trailing backslash removed again; false when the name does not fit 263 characters.
PFAPI bool DirectoryForm(std::string& out, const char* name, const char* base, const char* anchor);
PFAPI const char* Extension(const char* name);

// INCLUDE or LIB of the compiler INI's [Environment] section beside the module hosting the
// project manager, with ".;" and the makefile directory first. Length, 0 when it does not fit.
PFAPI int ReadEnvironmentPath(const char* key, char* buffer, int size, const char* makefileDir);
// The INI read by ReadEnvironmentPath (tests point it elsewhere; null: beside the module).
PFAPI void SetEnvironmentIniPath(const char* path);

// Copies the current option set over the other one and makes that a release or a debug set;
// with rename a trailing "Debug" of its directories becomes "Rel" and the reverse.
PFAPI void CopyOptionSet(bool releaseTarget, bool rename);

// The project directory, the first seven characters of the project name and "_", numbered while
// the services refuse the name, with the extension "mak"; empty when no number fits.
PFAPI std::string AuxiliaryMakefileName(const char* projectPath);

// The output check of a target project: what the foreign makefile builds (output, and for a DLL
// its import library; absolute names, empty for the project's own place) against what the project
// builds by default (<name>.<ext of its type> and <name>.lib in its target directory, or in the
// project directory). When they differ, an auxiliary makefile copies the built files to the
// foreign places and becomes a member with build step 1001. Every name is checked against the
// file-name characters (origin names where a refused one came from in the error), doubled '$'
// and quoted. False when the import must fail; auxPath (when given) receives the makefile written,
// or empty.
struct OutputPlaces {
  std::string file;  // for messages
  int line = 0;
  std::string projectDir, projectName;
  std::string output, implib;
  const char* origin = "";
};
PFAPI bool OutputCheck(const OutputPlaces& places, std::string* auxPath);

// The places an import works with: the foreign makefile made absolute, its folder and the project's
// absolute path and folder (each folder with its closing backslash). False when a name cannot be
// made absolute or the makefile has no folder.
struct ImportPaths {
  std::string makefilePath, makefileDir, projectPath, projectDir;
};
PFAPI bool ResolveImportPaths(const char* makefile, const char* projectPath, ImportPaths* out);
// The project of a node of a Borland makefile: the project directory, the node's base name and
// ".prj", numbered while the services refuse it. When that name is an existing file the user is
// asked whether to give the project a new name and then chooses one in the "Rename New
// Sub-Project" dialog (or the rename hook answers); empty when the user cancels. The name of the
// open project, and a name whose makefile would be keep (the foreign makefile), conflict too.
PFAPI std::string NodeProjectName(const char* projectDir, const char* node, const char* keep = nullptr);
// Answers the "Rename New Sub-Project" dialog (tests; null: the file dialog is shown).
using RenameHook = std::string (*)(const char* proposed);
PFAPI void SetRenameHook(RenameHook hook);

// Per-file options: whether a snapshot of the option record and its texts differs from a set in
// what a source can have of its own, and a record for the file holding the snapshot (false when
// it cannot be made).
PFAPI bool SnapshotDiffers(const tagALL_OPT& opt, const tagALL_VAROPT& var, const tagOPTION_SET& set);
PFAPI bool AddFileRecord(const char* name, const tagALL_OPT& opt, const tagALL_VAROPT& var);

PFAPI bool IsDllType(int t);      // 1, 3, 11, 17, 21
PFAPI bool IsWin32OrNT(int t);    // 2, 3, 4, 13, 16..23
PFAPI bool IsConsoleType(int t);  // 4, 19, 23

}  // namespace rimp
