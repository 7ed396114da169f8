// Process-wide state shared by the build client, the job distribution library and the tools: the
// cancel flag, flag words, message filter, file-name hooks, tool environment and debug switches.
#include "sharedstate.h"

#include <pf/module.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "runhouse.h"

namespace runhouse {

// _RunDll reads this after the tool returns, and a non-zero value makes the run answer
// RUNDLL_CANCELLED even if the tool returned 0. _RunDll does not reset it, so it stays set until
// one of the False setters runs.
int g_cancelFlag = 0;
int g_returnCode = 0;
int g_runningCount = 0;
// _RunDll ORs COMPILER_FLAG_STATE_CHANGED in when the directory of a class-0 run changes; the
// setter replaces the whole word, so storing 0 also drops that bit.
int g_compilerFlags = 0;
int g_debugBreak = 0;
int g_debugTrace = 0;
// Borrowed from the caller of _RunDll, which saves the outer value and puts it back afterwards, so
// a nested run leaves the outer tool's callbacks in place. Null when no tool runs.
tToolCallbacks* g_runningCallbacks = nullptr;

namespace {

int g_shellFlags = 0;
tDllMessageFilterProc g_messageFilter = nullptr;
tTranslateCallback g_translateHook = nullptr;
tDisposeCallback g_disposeHook = nullptr;
void* g_toolEnvironment = nullptr;
tToolCommandProc g_toolCommandHook = nullptr;

// The default translation keeps the name: a heap copy the default dispose frees.
char* DefaultTranslate(const char* name, int) {
  if (!name) return nullptr;
  // The extra byte holds the terminator: "a.c" takes 4 bytes.
  size_t n = std::strlen(name) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, name, n);
  return copy;
}

void DefaultDispose(char* name) { std::free(name); }

bool g_settingsPending = false;

// Every notification re-reads the switches. A runner linked to the program is attached from the
// program's start-up, before the program has set up the layer's folders, so its read waits for
// the first run.
BOOL RunhouseEntry(HINSTANCE, DWORD, LPVOID reserved) {
  // For an attach, a non-null `reserved` means the module was loaded with the program rather than
  // by LoadLibrary. Process exit passes non-null too, and then only the flag is set.
  if (reserved) {
    g_settingsPending = true;
  } else {
    ReadDebugSettings();
  }
  return TRUE;
}

}  // namespace

void ReadPendingDebugSettings() {
  if (g_settingsPending) ReadDebugSettings();
}

void ReadDebugSettings() {
  // Cleared before anything can fail, so an unsuccessful folder lookup is not retried on each run.
  g_settingsPending = false;
  char dir[MAX_PATH];
  UINT n = GetWindowsDirectoryA(dir, sizeof dir);
  // A result of at least the buffer's size is the length needed, and `dir` then holds no usable
  // path.
  if (n == 0 || n >= sizeof dir) {
    g_debugBreak = 0;
    g_debugTrace = 0;
    return;
  }
  std::string ini(dir, n);
  // A root such as "C:\" already ends in a backslash; "C:\WINDOWS" needs one added.
  if (ini.back() != '\\') ini += '\\';
  ini += "runhouse.INI";
  // A missing file or key yields the default 0, which leaves the switch off.
  g_debugBreak = static_cast<int>(GetPrivateProfileIntA("Debug", "DebugBreak", 0, ini.c_str()));
  g_debugTrace = static_cast<int>(GetPrivateProfileIntA("Debug", "DebugTrace", 0, ini.c_str()));
}

}  // namespace runhouse

using namespace runhouse;

PF_DLL_ENTRY(RunhouseEntry)

PF_BEGIN_C

PFAPI void _SetCancelFlagTrueForDLL(void) { g_cancelFlag = 1; }
PFAPI void SetCancelFlagTrueForDLL(void) { g_cancelFlag = 1; }
PFAPI void _SetCancelFlagFalseForDLL(void) { g_cancelFlag = 0; }
PFAPI void SetCancelFlagFalseForDLL(void) { g_cancelFlag = 0; }
PFAPI int _GetCancelFlagFromDLL(void) { return g_cancelFlag; }
PFAPI int GetCancelFlagFromDLL(void) { return g_cancelFlag; }

// Returns the hook just stored, not the previous one, so a caller that means to restore the old
// hook must retrieve it first. Null brings the default back.
PFAPI tTranslateCallback _RegisterTranslateCallback(tTranslateCallback proc) {
  g_translateHook = proc;
  return proc;
}
PFAPI tTranslateCallback RegisterTranslateCallback(tTranslateCallback proc) { return _RegisterTranslateCallback(proc); }
PFAPI tTranslateCallback RetrieveTranslateCallback(void) {
  return g_translateHook ? g_translateHook : &DefaultTranslate;
}

// Replace this together with the translate hook: the default dispose calls free, which suits only
// names allocated with malloc.
PFAPI tDisposeCallback _RegisterDisposeCallback(tDisposeCallback proc) {
  g_disposeHook = proc;
  return proc;
}
PFAPI tDisposeCallback _RetrieveDisposeCallback(void) { return g_disposeHook ? g_disposeHook : &DefaultDispose; }
PFAPI tDisposeCallback RetrieveDisposeCallback(void) { return _RetrieveDisposeCallback(); }

PFAPI int _GetCompilerFlags(void) { return g_compilerFlags; }
PFAPI int GetCompilerFlags(void) { return g_compilerFlags; }
PFAPI int _SetCompilerFlags(int flags) {
  g_compilerFlags = flags;
  return flags;
}
PFAPI int SetCompilerFlags(int flags) { return _SetCompilerFlags(flags); }

PFAPI int _GetShellFlags(void) { return g_shellFlags; }
PFAPI int _SetShellFlags(int flags) {
  g_shellFlags = flags;
  return flags;
}
PFAPI int SetShellFlags(int flags) { return _SetShellFlags(flags); }

// Unlike the file-name hooks, this has no default, so the result is null until a filter is set.
PFAPI tDllMessageFilterProc _GetDllMessageFilter(void) { return g_messageFilter; }
PFAPI tDllMessageFilterProc _SetDllMessageFilter(tDllMessageFilterProc proc) {
  g_messageFilter = proc;
  return proc;
}
PFAPI tDllMessageFilterProc SetDllMessageFilter(tDllMessageFilterProc proc) { return _SetDllMessageFilter(proc); }

PFAPI tToolCommandProc _SetToolCommandHook(tToolCommandProc proc) {
  g_toolCommandHook = proc;
  return proc;
}
PFAPI tToolCommandProc _GetToolCommandHook(void) { return g_toolCommandHook; }
PFAPI tToolCallbacks* _GetRunningCallbacks(void) { return g_runningCallbacks; }

PFAPI void* _GetRTLEnvironmentVariable(void) { return g_toolEnvironment; }
// Only the pointer is kept, so the block must outlive its use here; replacing it does not free the
// old one.
PFAPI void* _SetRTLEnvironmentVariable(void* block) {
  g_toolEnvironment = block;
  return block;
}
PFAPI void* SetRTLEnvironmentVariable(void* block) { return _SetRTLEnvironmentVariable(block); }

PF_END_C
