// Running one tool: version checks, the program path the tool sees, the compiler-directory flag,
// the optional trace lines, and the translation of the tool's answer into the runner's codes.
#include <windows.h>

#include <cstdio>
#include <string>

#include "runhouse.h"
#include "sharedstate.h"

namespace {

constexpr char kRunnerName[] = "runhouse.DLL";
constexpr size_t kTraceLimit = 256;

// The directory of the last class-0 run; the first such run always counts as a change.
std::string g_lastCompilerDir;
bool g_haveCompilerDir = false;

void Report(const tToolCallbacks* callbacks, tToolMsgType type, const std::string& text) {
  if (!callbacks->ReportMessage) return;
  std::string textCopy = text;
  char emptyName[] = "";
  tToolMsg msg{};
  msg.version = TOOL_MSG_VERSION;
  msg.msgText = textCopy.data();
  msg.msgType = type;
  msg.fileName = emptyName;
  msg.lineNumber = -1;
  msg.colNumber = -1;
  msg.msgNumber = 0;
  callbacks->ReportMessage(&msg);
}

template <class... Args>
std::string Format(const char* format, Args... args) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// Drive and directory of the loaded module, with its trailing separator.
std::string ModuleDirectory(HMODULE module) {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(module, path, sizeof path);
  if (n == 0 || n >= sizeof path) return std::string();
  std::string full(path, n);
  size_t cut = full.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : full.substr(0, cut + 1);
}

// "About to spawn <arg0> using <arg1> <arg2> ...", cut before the first argument that would not fit.
std::string TraceText(char** argv) {
  std::string text = "About to spawn";
  if (!argv) return text;
  for (int i = 0; argv[i]; ++i) {
    std::string piece = i == 1 ? " using " : " ";
    piece += argv[i];
    if (text.size() + piece.size() > kTraceLimit) break;
    text += piece;
  }
  return text;
}

void NoteCompilerDirectory() {
  char dir[MAX_PATH];
  DWORD n = GetCurrentDirectoryA(sizeof dir, dir);
  std::string current = (n > 0 && n < sizeof dir) ? std::string(dir, n) : std::string();
  if (g_haveCompilerDir && current == g_lastCompilerDir) return;
  runhouse::g_compilerFlags |= COMPILER_FLAG_STATE_CHANGED;
  g_lastCompilerDir = current;
  g_haveCompilerDir = true;
}

}  // namespace

PF_BEGIN_C

PFAPI int _GetDllReturnCode(void) { return runhouse::g_returnCode; }

PFAPI int _RunDll(tToolRow* row, int argc, char** argv, tToolCallbacks* callbacks) {
  runhouse::ReadPendingDebugSettings();
  if (callbacks->version != TOOL_CALLBACKS_VERSION) {
    Report(callbacks, eMsgFatalError, Format("Version mismatch in %s", kRunnerName));
    return RUNDLL_VERSION_MISMATCH;
  }

  int loaded = _LoadDll(row);
  if (loaded == RUNDLL_NOT_LOADED) {
    DWORD error = GetLastError();
    if (error == ERROR_INVALID_PARAMETER) {
      Report(callbacks, eMsgFatalError, Format("Out of memory loading %s", row->dllName));
    } else {
      Report(callbacks, eMsgFatalError,
             Format("System error loading %s (code %08X)", row->dllName, static_cast<unsigned>(error)));
      // A tool that is not there at all is said so in words.
      if (error == ERROR_MOD_NOT_FOUND)
        Report(callbacks, eMsgContinue,
               Format("%s is not installed: it is not beside the environment's programs, in the system folders or on the PATH",
                      row->dllName));
    }
    return loaded;
  }
  if (loaded == RUNDLL_NO_ENTRY) {
    Report(callbacks, eMsgFatalError, Format("Missing entry point in %s", row->dllName));
    return loaded;
  }
  if (loaded != RUNDLL_OK) {
    Report(callbacks, eMsgFatalError,
           Format("System error attempting to run %s (code = %08X)", "", static_cast<unsigned>(loaded)));
    return loaded;
  }

  auto interfaceVersion =
      reinterpret_cast<tToolInterfaceVersionProc>(GetProcAddress(row->module, "_VurIrizoVersion"));
  if (!interfaceVersion || interfaceVersion() != TOOL_INTERFACE_VERSION) {
    Report(callbacks, eMsgFatalError, Format("Version mismatch in %s", row->dllName));
    return RUNDLL_VERSION_MISMATCH;
  }

  // The tool sees itself as "<its DLL's directory><tool name>.EXE"; the caller's path comes back after.
  bool havePath = argv && argc > 0;
  char* callerPath = havePath ? argv[0] : nullptr;
  std::string toolPath;
  if (havePath && !runhouse::IsDefaultRow(row)) {
    toolPath = ModuleDirectory(row->module) + row->toolName + ".EXE";
    argv[0] = toolPath.data();
  }

  if (runhouse::g_debugTrace) Report(callbacks, eMsgInfo, TraceText(argv));

  if (row->toolClass == TOOL_CLASS_COMPILER) NoteCompilerDirectory();

  ++runhouse::g_runningCount;
  if (runhouse::g_debugBreak) DebugBreak();
  tToolCallbacks* outerCallbacks = runhouse::g_runningCallbacks;
  runhouse::g_runningCallbacks = callbacks;
  int result = row->entry(argc, argv, callbacks);
  runhouse::g_runningCallbacks = outerCallbacks;
  runhouse::g_returnCode = result;
  --runhouse::g_runningCount;

  if (runhouse::g_debugTrace) {
    const char* shown = !havePath ? "" : toolPath.empty() ? (callerPath ? callerPath : "") : toolPath.c_str();
    Report(callbacks, eMsgInfo, Format("Done with spawn of %s", shown));
  }

  if (havePath) argv[0] = callerPath;

  if (runhouse::g_cancelFlag) return RUNDLL_CANCELLED;
  return result == 0 ? RUNDLL_OK : RUNDLL_TOOL_FAILED;
}

PF_END_C
