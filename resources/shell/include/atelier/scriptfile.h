// Resource scripts read by the resource compiler: the compiler library is loaded by absolute path
// for one compile, told of the shell's editor interface, and every symbol definition, compiled
// resource, opened file and message it reports is collected here: resources into the container
// (with their source file, span, symbols and further spans), definitions into the document's
// symbol dictionary, files into the document's source-file list.
#pragma once

#include <string>
#include <vector>

#include "atelier/container.h"
#include "tagbook/tagbook.h"

class IEditorInterface;

namespace atelier {

// Messages of the script load (the shell's string table).
constexpr UINT IDS_SCRIPT_SELECT_SCRIPT = 512;
constexpr UINT IDS_SCRIPT_SELECT_HEADER = 513;
constexpr UINT IDS_SCRIPT_NO_HEADER = 531;
constexpr UINT IDS_SCRIPT_NO_LIBRARY_HEADER = 534;
constexpr UINT IDS_SCRIPT_NO_COMPILER = 561;
constexpr UINT IDS_SCRIPT_ERROR = 656;
constexpr UINT IDS_SCRIPT_FATAL_ERROR = 657;

// The first error of a failed compile.
struct CompileError {
  UINT captionId = 0;  // IDS_SCRIPT_ERROR or IDS_SCRIPT_FATAL_ERROR
  std::string text, file;
  long line = -1;
};

// What a script load needs of the shell around it.
class ScriptLoadHost {
 public:
  virtual ~ScriptLoadHost() = default;
  virtual void ShowStatus(const std::string& text) = 0;
  // A message box of the string table's message `id` with `%1` replaced by `argument`.
  virtual void ShowMessage(UINT id, const std::string& argument) = 0;
  // The first error, shown when the application is next idle.
  virtual void ReportCompileError(const CompileError& error) = 0;
};

struct ScriptSettings {
  std::string compilerPath;  // the compiler library, an absolute path
  bool is32 = true;
  std::string defines;       // "A;B=2"
  std::string includePath;   // "C:\\inc;C:\\more"
  // The system's header folder (searched last): its files are system headers like those named so.
  std::string systemFolder;
  std::vector<std::string> predefined{"APSTUDIO_INVOKED"};
};

// The compiler's argument vector: the library's name, "-o" and the output, "-32" for a 32-bit
// platform, "-D" per define and "-I" per include folder (empty tokens dropped), the script.
std::vector<std::string> CompilerArguments(const std::string& output, bool is32, const std::string& defines,
                                           const std::string& includePath, const std::string& script);

// Creates the compiler's output file exclusively (owner only) in `folder` under a name beginning
// with "RES" and ending in ".tmp"; empty when none could be made.
std::string CreateCompilerOutput(const std::string& folder);

// The file-name part of a path (after the last backslash, slash or colon).
std::string FileNamePart(const std::string& path);
// "H", "K" and "RH" after the last dot, without regard to case.
bool IsHeaderFileName(const std::string& path);
// A header of the system or the class library ("WINDOWS.H", "AFXRES.H", ...).
bool IsSystemHeaderName(const std::string& path);
// Whether `path` names a file inside `folder` (both made absolute; without regard to case).
bool IsInFolder(const std::string& path, const std::string& folder);
// A whole C integer literal (decimal, 0x hexadecimal, leading-zero octal, optional sign).
bool ParseIntegerLiteral(const std::string& text, LONG* value);
// A source file's name (empty when it has none).
std::string SourceFileName(RE_ISourceFile* file);

class CScriptResourceFile : public CResourceFile {
 public:
  // Unless symbols-only, `allFiles` is the document's list of source files.
  CScriptResourceFile(ScriptLoadHost& host, const ScriptSettings& settings, RE_IResourceIDDictionary* dictionary,
                      RE_ISourceFileList* allFiles, bool symbolsOnly);
  ~CScriptResourceFile() override;

  // Names the script (and, unless symbols-only, makes its source file).
  void SetPathName(const std::string& path);
  // A script is not read here but compiled by Load.
  pf::Result<void> OpenForRead(const std::string& path) override;

  // Whether the compile reported an error, and the first one.
  bool CompileFailed() const { return error_; }
  const CompileError& FirstError() const { return errorRecord_; }
  // The files that take new resources and new symbols (the user chooses among several).
  void ChooseTargetFiles(RE_ISourceFile** script, RE_ISourceFile** header);
  RE_ISourceFileList* Scripts() const { return scripts_; }
  RE_ISourceFileList* Headers() const { return headers_; }
  RE_ISourceFile* MainFile() const { return mainFile_; }
  // Whether the window and control style names (WS_VISIBLE and the others of <windows.h>) were
  // defined where the script's first resource statement was compiled (for a script without one,
  // whether the compile met them at all): the editors write their statements with those names.
  bool StyleNamesDefined() const { return resourceSeen_ ? namesAtFirstResource_ : namesSeen_; }
  // The argument vector of the last compile (for the tests).
  const std::vector<std::string>& LastArguments() const { return lastArguments_; }

  // The editor interface's calls.
  void PreCompile();
  void OnDefine(const char* name, const char* value, const char* file, ULONG start, ULONG end, bool readOnly);
  void OnResource(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name, const void* data, ULONG size,
                  USHORT flags, const void* symbols, ULONG symbolCount, const char* file, ULONG start, ULONG end,
                  const char* referencedFile);
  void OnFile(const char* name);
  void OnProgress(LONG line);
  void OnError(int type, const char* text, const char* file, long line);
  void Halt();

 protected:
  pf::Result<void> ReadRaw() override;
  pf::Result<std::vector<uint8_t>> WriteRaw() override { return std::vector<uint8_t>(); }

 private:
  // FALSE when the library or one of its entry points is missing.
  bool RunCompiler();
  RE_ISourceFile* LookUp(const std::string& path, bool readOnly, RE_ISourceFileList* targets, bool* system);

  ScriptLoadHost& host_;
  ScriptSettings settings_;
  RE_IResourceIDDictionary* dictionary_;
  RE_ISourceFileList* allFiles_ = nullptr;
  RE_ISourceFileList* scripts_ = nullptr;
  RE_ISourceFileList* headers_ = nullptr;
  RE_ISourceFile* mainFile_ = nullptr;
  bool symbolsOnly_;
  std::string path_;
  IEditorInterface* interface_ = nullptr;
  std::string currentFile_;
  // The last source-file lookup.
  std::string lastPath_;
  RE_ISourceFile* lastFile_ = nullptr;
  bool lastSystem_ = false;
  bool lastValid_ = false;
  // The first STRINGTABLE statement's span (start -2: none yet).
  int32_t stringsStart_ = -2, stringsEnd_ = 0;
  std::string stringsFile_;
  bool error_ = false;
  // What StyleNamesDefined answers from.
  bool namesSeen_ = false, resourceSeen_ = false, namesAtFirstResource_ = false;
  CompileError errorRecord_;
  std::vector<std::string> lastArguments_;
};

}  // namespace atelier
