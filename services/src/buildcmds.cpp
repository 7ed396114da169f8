// The build commands: makeUp (one target of the open project after its generated files are
// brought up to date), the build-before-run check, the make driver and the single-file Compile,
// Precompile, Preprocess and Disassemble commands.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "concierge.h"
#include "roster.h"
#include "roster_def.h"
#include "roster_deps.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_paths.h"
#include "svc.h"

namespace svc {
int makeRunning = 0;
}

namespace buildcmds_impl {

int g_statusMessagesOn = 1;

std::string ProjectName() {
  char name[261] = "";
  GETPROJECTNAME(name);
  return name;
}

// A name enclosed in backslash-quote pairs when it holds a blank (the request's -c text is
// itself quoted).
std::string Guarded(const std::string& name) {
  return name.find(' ') == std::string::npos ? name : "\\\"" + name + "\\\"";
}

void Status(const char* text, int level) {
  if (g_statusMessagesOn) svc::ShowCaptionStatus(text, level);
}

int Box(const char* text, UINT type, HWND owner) { return MessageBoxA(owner, text, svc::ProductCaption(), type); }

// Runs one make of the project; the build's result word.
int MakeDriver(const std::string& project, const std::string& target) {
  if (target.empty()) return 0;
  svc::EnableIdleCommands(0);
  if (!svc::UsesExternalMake()) {
    CHDRIVEANDDIR(GETPROJECTDIRECTORY());
    const tagALL_OPT& o = svc::Opt();
    std::string command;
    if (o.make.makeFlags & 8) command += " /k ";
    if (o.make.makeFlags & 4) command += " /i ";
    command += "-f" + Guarded(project + ".MAK") + " " + Guarded(target) + " ";
    svc::SaveFilesIfNeeded(0);
    ResourceEditorFlushFile(0);
    MarkCompilerIncludedFiles();
    svc::makeRunning = 1;
    svc::RunBuildClient(command);
    svc::makeRunning = 0;
    svc::DependencyWrapUp();
    svc::EnableIdleCommands(1);
    return svc::BuildSummary();
  }
  // The external make program: its line split at the first blank, run in its own directory. What
  // it writes is kept and shows in the output window when it has ended, closed by the build's
  // summary; a program that could not start or ended with a non-zero code makes the build a
  // failed one, and the output window then comes to the front with the reason.
  std::string line = svc::VarOpt().Text(varopt::kMakeCommand);
  std::size_t blank = line.find(' ');
  std::string program = line.substr(0, blank);
  std::string arguments = blank == std::string::npos ? std::string() : line.substr(blank + 1);
  CHDRIVEANDDIR(svc::VarOpt().Text(varopt::kMakeDirectory));
  svc::SaveFilesIfNeeded(0);
  ResourceEditorFlushFile(0);
  std::vector<std::string> written;
  // The view shows no tab stops: a tab becomes the blanks up to the next column of eight.
  const std::function<void(const std::string&)> keep = [&written](const std::string& text) {
    std::string shown;
    for (char c : text) {
      if (c != '\t') shown += c;
      else shown.append(8 - shown.size() % 8, ' ');
    }
    written.push_back(std::move(shown));
  };
  svc::makeRunning = 1;
  int code = svc::RunAndWait(program.c_str(), arguments.c_str(), &keep);
  svc::makeRunning = 0;
  svc::ClearErrorView();
  for (const std::string& text : written) svc::AddError(0, "", -1, text.c_str());
  if (code != 0) {
    char why[96];
    if (code < 0)
      std::snprintf(why, sizeof why, "The make program could not be run");
    else
      std::snprintf(why, sizeof why, "The make program ended with exit code %d", code);
    svc::AddError(3, "", -1, why);
  }
  svc::AddError(0, "", -1, code == 0 ? "Successful build" : "Build failed");
  svc::ShowErrorView(code != 0, code != 0);
  svc::EnableIdleCommands(1);
  return code == 0 ? 2 : 1;
}

// Asks the make tool whether anything is to be done (0: nothing).
int QuietCheck(const std::string& project, const std::string& target) {
  std::string command = "-q1 -f" + Guarded(project + ".MAK") + " " + target + " ";
  svc::makeRunning = 1;
  int result = svc::RunBuildClient(command);
  svc::makeRunning = 0;
  CHECKDEPS();
  return result;
}

// The file a single-file command works on: the given path or the editor's current file.
std::string FileArgument(const char* path) {
  if (path && *path) return path;
  char buf[260] = "";
  svc::PlugInGetCurTextFile(buf, sizeof buf);
  return buf;
}

bool HasExtension(const std::string& file, std::initializer_list<const char*> exts) {
  for (const char* e : exts)
    if (EXTCMPI(file.c_str(), e) == 0) return true;
  return false;
}

std::string WithExtension(const std::string& file, const char* ext) {
  char buf[264];
  lstrcpynA(buf, file.c_str(), sizeof buf - 5);
  REPLACEEXT(buf, ext);
  return buf;
}

// Whether the object file of one of the project's C or C++ sources is on disk.
bool AnObjectIsBuilt() {
  const char* out = GETOUTPUTDIRECTORY();
  for (FILENODE* node = GETFIRSTFILENODE(); node; node = GETNEXTFILENODE()) {
    char* name = nullptr;
    std::memcpy(&name, node, sizeof name);  // the packed node starts with its name
    if (!name || !HasExtension(name, {".c", ".cpp", ".cxx", ".cc", ".cp"})) continue;
    const std::string object = WithExtension(out && *out ? std::string(out) + BASEOF(name) : std::string(name), ".OBJ");
    if (GetFileAttributesA(object.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  }
  return false;
}

void Regenerate(unsigned bits) {
  if (NEEDTOUPDATEPROJECT() & static_cast<int>(bits)) UPDATEPROJECT();
}

void OpenInEditor(const std::string& file) { OpenNewSrcWindow(file.c_str()); }

}  // namespace buildcmds_impl

namespace svc {

namespace bc = buildcmds_impl;

int MakeUp(const char* targetIn) {
  std::string target = targetIn ? targetIn : "";
  const std::string project = bc::ProjectName();
  if (!S().projectIsOpen) return 0;
  CHECKMAKEFILEEXISTS();
  UPDATEPROJECT();
  // The project manager keeps the rebuild recommendation (options that invalidate the objects
  // were changed since the last build); the update state since the last build is not kept yet, so
  // no relink follows from it.
  unsigned state = 0;
  int rebuild = GETREBUILDRECOMMENDED();
  // With no object on disk nothing was built with the old options and this build compiles every
  // file anyway: there is nothing to ask (a new project's first options recommend a rebuild).
  if (rebuild && !bc::AnObjectIsBuilt()) rebuild = 0;
  int relinkAfter = 0;
  if (!(UsesExternalMake() && VarOpt().Text(varopt::kMakeCommand)[0])) {
    if (GETPROJECTLENGTH() == 0) {
      bc::Box("Project is empty.", MB_ICONINFORMATION | MB_TASKMODAL, S().mainWindow);
      return 2;
    }
    if (target == "buildall") {
      rebuild = 0;
    } else if (target != "link") {
      if (rebuild) {
        int answer = bc::Box("Rebuilding all files is recommended after changing options, rebuild all files?",
                             MB_YESNOCANCEL | MB_ICONQUESTION | MB_TASKMODAL, S().mainWindow);
        if (answer == IDCANCEL) return 3;
        if (answer == IDYES) target = "buildall";
        rebuild = 0;
      } else if (state & 8) {
        target = "all";
      } else if (state & 0x40) {
        target = "res";
      }
      if (state & 3) relinkAfter = (state & ~(1u | 2u | 0x10u | 0x80u)) == 0 ? 1 : 0;
      if (state & 0x200) relinkAfter = 1;
    }
  } else {
    svc::SaveFilesIfNeeded(0);
    ResourceEditorFlushFile(0);
    rebuild = 0;
  }
  SETREBUILDRECOMMENDED(rebuild);
  SetRebuildAll(target == "buildall");
  if (RebuildAll()) CLEANPROJECTOFCOMPILERDEPS();
  int result = bc::MakeDriver(project, target);
  switch (result) {
    case 0:
      if (IsCppEdition() && !ProjectIsJava() && relinkAfter) {
        int link = bc::MakeDriver(project, "link");
        UPDATEPROJECT();
        return link;
      }
      bc::Status("Project up to date.", 1);
      return 0;
    case 1:
      // The project's update names each dependency as it writes the file: after a failed build
      // the caption comes back rather than keeping the last of those names.
      UPDATEPROJECT();
      svc::ShowCaptionStatus("", 0);
      return 1;
    case 2:
      UPDATEPROJECT();
      bc::Status("Build complete.", 1);
      return 2;
    case 3:
      // Shown after the update, whose names would cover it.
      UPDATEPROJECT();
      bc::Status("Build cancelled.", 3);
      return 3;
    default:
      return -1;
  }
}

void CompileFile(const char* path) {
  if (!S().projectIsOpen) return;
  std::string file = bc::FileArgument(path);
  if (file.empty()) return;
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  bc::Regenerate(0x10 | 0x40 | 4);
  if (!FILEISINPROJECT(file.c_str())) {
    char text[400];
    std::snprintf(text, sizeof text, "'%s' is not in the project. Add it?", file.c_str());
    if (bc::Box(text, MB_OKCANCEL | MB_ICONQUESTION | MB_TASKMODAL, nullptr) == IDOK && !ADDPROJECTFILE(file.c_str())) {
      SetCursor(old);
      return;
    }
  }
  std::string target;
  if (ProjectIsJava() && bc::HasExtension(file, {".java"})) {
    target = bc::WithExtension(file, ".class");
  } else {
    char t[260] = "";
    if (!GetTargetOfFile(file.c_str(), t) || !t[0]) {
      SetCursor(old);
      return;
    }
    target = t;
  }
  const char* form = bc::HasExtension(file, {".h", ".hpp"}) ? "Precompiling %s"
                     : bc::HasExtension(file, {".rc"})      ? "Building %s"
                     : bc::HasExtension(file, {".asm"})     ? "Assembling %s"
                                                            : "Compiling %s";
  char status[400];
  std::snprintf(status, sizeof status, form, file.c_str());
  ShowCaptionStatus(status, 1);
  SetRebuildAll(false);
  DeleteFileA(target.c_str());
  int result = bc::MakeDriver(bc::ProjectName(), target);
  if (result == 2 || result == 3) UPDATEPROJECT();
  SendMessageA(S().mainWindow, WM_COMMAND, 5525, 0);
  SetCursor(old);
}

void PrecompileFile(const char* path) {
  if (!S().projectIsOpen) return;
  std::string file = bc::FileArgument(path);
  if (file.empty() || !bc::HasExtension(file, {".h", ".hpp"})) return;
  bc::Regenerate(0x10 | 4);
  ShowCaptionStatus("Precompiling", 1);
  SetRebuildAll(false);
  std::string target = bc::WithExtension(file, ".SYM");
  DeleteFileA(target.c_str());
  int result = bc::MakeDriver(bc::ProjectName(), target);
  if (result == 2 || result == 3) UPDATEPROJECT();
}

void PreprocessFile(const char* path) {
  if (!S().projectIsOpen) return;
  std::string file = bc::FileArgument(path);
  if (file.empty() || !bc::HasExtension(file, {".c", ".cp", ".cpp", ".cxx", ".h", ".hpp"})) return;
  bc::Regenerate(0x10 | 4);
  ShowCaptionStatus("Preprocessing", 1);
  SetRebuildAll(false);
  std::string target = bc::WithExtension(file, ".EXP");
  DeleteFileA(target.c_str());
  int result = bc::MakeDriver(bc::ProjectName(), target);
  if (result == 3) UPDATEPROJECT();
  if (result == 2) {
    UPDATEPROJECT();
    bc::OpenInEditor(bc::WithExtension(file, ".LST"));
  }
}

void DisassembleFile(const char* path) {
  if (!S().projectIsOpen) return;
  std::string file = bc::FileArgument(path);
  if (file.empty() || !bc::HasExtension(file, {".c", ".cp", ".cpp", ".cxx", ".asm", ".h", ".hpp"})) return;
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  const bool regenerated = (NEEDTOUPDATEPROJECT() & (0x10 | 4)) != 0;
  if (regenerated) UPDATEPROJECT();
  ShowCaptionStatus("Disassembling", 1);
  SetRebuildAll(false);
  std::string object = bc::WithExtension(file, ".OBJ");
  if (regenerated) DeleteFileA(object.c_str());
  int result = bc::MakeDriver(bc::ProjectName(), object);
  if (result == 1 || result == 3) {
    SetCursor(old);
    return;
  }
  SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  UPDATEPROJECT();
  std::string listing = bc::WithExtension(file, ".COD");
  DeleteFileA(listing.c_str());
  result = bc::MakeDriver(bc::ProjectName(), listing);
  if (result == 2) bc::OpenInEditor(listing);
  SetCursor(old);
}

}  // namespace svc

int makeUp(const char* target) { return svc::MakeUp(target); }

namespace buildcmds_impl {
int MakeUpAllQuietly() {
  namespace bc = buildcmds_impl;
  if (!svc::S().projectIsOpen) return 0;
  const std::string project = bc::ProjectName();
  char exe[261] = "";
  GETEXEORCOMNAME(exe);
  if (!exe[0] || FileReallyExists(exe)) {
    svc::ShowCaptionStatus("Checking project dependencies.", 1);
    svc::SaveFilesIfNeeded(0);
    ResourceEditorFlushFile(0);
    if (bc::QuietCheck(project, "all2") == 0) return 0;
  }
  bc::g_statusMessagesOn = 0;
  int result = svc::MakeUp("all");
  if (result == 2) UPDATEPROJECT();
  bc::g_statusMessagesOn = 1;
  // The build's own notices are not shown here, but the project's update names each dependency
  // as it writes the file: the caption comes back rather than keeping the last of those names
  // (after a failed build it has already).
  if (result != 1) svc::ShowCaptionStatus("", 0);
  return result;
}
}  // namespace buildcmds_impl

int MakeUpAllEx(int flag) {
  svc::Received("MakeUpAllEx %d", flag);
  long chosen;
  if (svc::Chosen("MakeUpAllEx", chosen)) return static_cast<int>(chosen);
  return buildcmds_impl::MakeUpAllQuietly();
}

int MakeUpAll(void) {
  svc::Received("MakeUpAll");
  long chosen;
  if (svc::Chosen("MakeUpAll", chosen)) return static_cast<int>(chosen);
  return buildcmds_impl::MakeUpAllQuietly();
}
