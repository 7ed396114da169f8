// The native debugger's kernel in the main program: the module bodies of the debug session and
// the debug symbols in their start-up order (lower modules first), and the shell's procedures
// installed into the kernel's hooks. The main program debugs local Win32 programs: the target
// configuration is the local Win32 target before the target procedures are installed.
#include "dbgstart.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "dbg/addr.h"
#include "dbg/bstr.h"
#include "dbg/dirs.h"
#include "dbg/fieldedit.h"
#include "dbg/kernel.h"
#include "dbg/numformat.h"
#include "dbg/stores.h"
#include "dbg/utilwin.h"
#include "dbg/viewmgr.h"
#include "dbg/win32dbg.h"
#include "debugrun.h"
#include "exprprompt.h"
#include "shell.h"
#include "sym/calllist.h"
#include "sym/disasm.h"
#include "sym/fileio.h"
#include "sym/modtable.h"
#include "workarea.h"

namespace atrium::DebuggerStart {
namespace {

bool ds_started = false;
DWORD ds_ui_thread = 0;

// The process end the shell's fatal-error routine takes while a debugger fatal error is reported:
// the shell's own end, with the debugger's exit code 1.
void (*ds_shell_end)(UINT) = nullptr;
void DsEndFailed(UINT) {
  if (ds_shell_end) ds_shell_end(1);
}

// A fatal error of the kernel on the user-interface thread is reported by the shell's fatal-error
// routine (before the main window exists a message box "Error", afterwards the "Assertion" dialog
// whose Continue goes back to the main control loop). On the debugger's worker threads there is
// no dialog to run, and a report that comes back ends the program too: through the shell's end,
// with the debugger's exit code 1.
void DsFatal(int code, const char* message) {
  if (GetCurrentThreadId() == ds_ui_thread) {
    ds_shell_end = Fatal::endProcess;
    Fatal::endProcess = DsEndFailed;
    try {
      Fatal::Error(code, message);
    } catch (...) {
      Fatal::endProcess = ds_shell_end;
      throw;
    }
    Fatal::endProcess = ds_shell_end;
  }
  std::fflush(stdout);
  Fatal::endProcess(1);
}

HWND DsMain() {
  HWND main = g.windowTable[0];
  return main && IsWindow(main) ? main : nullptr;
}

// The directory of the running program, drive and directory with its backslash.
std::string DsProgramDir() {
  char path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string dir(path, n < sizeof path ? n : 0);
  const size_t slash = dir.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
}

void DsInstallHooks() {
  Win32Dbg::SetFatalHandler(DsFatal);
  // The execution position goes to the main window as the kernel posts it (message, source line
  // in wParam).
  ::ViewMgr::SetPostPosition([](uint32_t message, uint32_t line) {
    if (HWND main = DsMain()) PostMessageA(main, message, static_cast<WPARAM>(line), 0);
  });
  ::ViewMgr::SetStateTextProc([](const std::string& text) { HostLink::SetStateText(text.c_str()); });
  Threads::SetRebuildPositionProc(Threads::Refresh);
  FieldEdit::SetPromptProc([](int prompt, const std::string& captured, std::string* answer) {
    std::string text;
    if (!Prompt::Ask(prompt, captured, text)) return false;
    if (answer) *answer = text;
    return true;
  });
  ExprLink::Install();
  DebugRun::InstallBreakpointViewHost();
  Util::SetCentreProc(nullptr, [](HWND, int width, int height, RECT* out) {
    Frame::CenterOnMain(DsMain(), width, height, out);
  });
}

}  // namespace

void Init() {
  if (ds_started) return;
  ds_started = true;
  ds_ui_thread = GetCurrentThreadId();
  FileIO::Init();
  Kernel::Init();
  TargetArith::Init();
  NumFormat::Init();
  TraceBuf::Init();
  ::Watchpoints::Init();
  Threads::Clear();
  Win32Dbg::Init();
  Win32Dbg::InitTargetCaps();
  Win32Dbg::StartDebugThread();
  // The debugger's directories are found from the program's directory, which Util::Init makes
  // current; the shell and the user's relative paths keep the directory the program started in.
  {
    char startDir[MAX_PATH] = {};
    const DWORD n = GetCurrentDirectoryA(sizeof startDir, startDir);
    // The program directory holds the installed programs, shared by every user: it is never
    // written (not even probed), so the configuration files are the user's, in the Windows
    // directory, starting from the installed ones.
    Util::SetWritableProbe([] { return false; });
    Util::Init();
    if (n && n < sizeof startDir) SetCurrentDirectoryA(startDir);
  }
  ModTable::Init();
  CallList::Reset();
  Disasm::Init();
  DbgIni::Load(DsProgramDir());
  // The local Win32 target: its memory, register and port procedures.
  dbg::Win32Target = true;
  dbg::TargetEnvKind = 3;
  TargetMem::Init();
  TargetRegs::Init();
  TargetRegs::InitPorts();
  ViewOut::Init();
  DsInstallHooks();
}

bool Started() { return ds_started; }

}  // namespace atrium::DebuggerStart
