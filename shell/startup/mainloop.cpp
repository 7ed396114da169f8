// The main control loop: editing and debugging turns, the editing message loop with its idle work
// and its filter chain, the recovery point for fatal command errors, and the fatal-error routine.
#include <windows.h>

#include <mutex>
#include <set>
#include <utility>

#include "concierge.h"
#include "debugrun.h"
#include "liaison.h"
#include "menustate.h"
#include "roster.h"
#include "shell.h"
#include "toolboxwin.h"
#include "viewmenu.h"
#include "wnclass.h"

namespace atrium {

// ---- The debug session's turn procedures ----
// The native program is loaded and started by the Debug commands themselves (debugrun.cpp); a
// debugging turn goes on while it stays loaded.
namespace Session {
namespace {
void BeginDebuggingTurn(BYTE& loaded) { loaded = DebugRun::Loaded() ? 1 : 0; }
void BeginEditingTurn(BYTE& loaded) { loaded = g.programLoaded; }
void EndDebuggingTurn() {}
void EndEditingTurn() {}
// The native program runs only inside a run command, so while it is loaded it stands and the loop
// takes commands.
void DebuggingLoop() { MainLoop::RunMessageLoop(DebugRun::Loaded()); }
void RedrawCurrentModeViews() {}
void SetEditingMenus() { DebugRun::SetEditingMenus(); }
}  // namespace
}  // namespace Session

namespace Fatal {

namespace {
void DefaultEnd(UINT code) { ExitProcess(code); }

constexpr int kAssertText = 100;
constexpr int kAssertContinue = IDOK;
constexpr int kAssertAbort = IDABORT;

INT_PTR CALLBACK AssertProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      SetDlgItemTextA(dlg, kAssertText, reinterpret_cast<const char*>(lp));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == kAssertContinue || LOWORD(wp) == kAssertAbort) {
        EndDialog(dlg, LOWORD(wp));
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, kAssertContinue);
        return TRUE;
      }
      break;
  }
  return FALSE;
}
}  // namespace

void (*endProcess)(UINT code) = DefaultEnd;
bool recoveryPending = false;

void Error(int code, const char* text) {
  Trace("fatal error %d: %s", code, text ? text : "");
  HWND main = g.windowTable[0];
  if (!main || !IsWindow(main)) {
    MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONHAND);
    endProcess(0);
    throw FatalRecovery{};
  }
  INT_PTR answer = DialogBoxParamA(Startup::instance, "ASSERTDLG", main, AssertProc, reinterpret_cast<LPARAM>(text));
  if (answer == kAssertAbort) {
    Trace("fatal error: Abort");
    if (IsWindow(main)) DestroyWindow(main);
    endProcess(0);
  } else {
    Trace("fatal error: Continue");
  }
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  throw FatalRecovery{};
}

}  // namespace Fatal

namespace OwnMail {
namespace {
std::mutex g_mailLock;
std::multiset<std::pair<UINT, uintptr_t>> g_issued;
}  // namespace

void Register(UINT msg, uintptr_t value) {
  std::lock_guard<std::mutex> l(g_mailLock);
  g_issued.insert({msg, value});
}

bool Take(UINT msg, uintptr_t value) {
  std::lock_guard<std::mutex> l(g_mailLock);
  auto it = g_issued.find({msg, value});
  if (it == g_issued.end()) return false;
  g_issued.erase(it);
  return true;
}

namespace {
uintptr_t PointerOf(UINT msg, WPARAM wp, LPARAM lp) {
  return msg == kMsgJavaTipRequest ? static_cast<uintptr_t>(wp) : static_cast<uintptr_t>(lp);
}
}  // namespace

BOOL Post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  uintptr_t p = PointerOf(msg, wp, lp);
  if (p) Register(msg, p);
  BOOL ok = PostMessageA(hwnd, msg, wp, lp);
  if (!ok && p) Take(msg, p);
  return ok;
}

LRESULT Send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  uintptr_t p = PointerOf(msg, wp, lp);
  if (p) Register(msg, p);
  LRESULT r = SendMessageA(hwnd, msg, wp, lp);
  if (p) Take(msg, p);  // not taken when the window refused it
  return r;
}

}  // namespace OwnMail

namespace MainLoop {

namespace {
bool g_quitSeen = false;
HCURSOR g_helpCursor = nullptr;

HWND Main() { return g.windowTable[0]; }

// What a return to the recovery point restores: no capture, no modal state, the loop not asked
// to leave.
void RestoreAfterRecovery() {
  ReleaseCapture();
  g.dialogUp = 0;
  g.leaveLoop = 0;
  if (Main() && IsWindow(Main()) && !IsWindowEnabled(Main())) EnableWindow(Main(), TRUE);
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

// One turn of the loop (steps 3.1 to 3.6).
void Turn() {
  if (g.debugMode) {
    Session::BeginDebuggingTurn(g.programLoaded);
    if (!g.programLoaded) {
      SetProjectCmds(1);
      g.debugMode = 0;
      return;
    }
    if (!g.programStarted) {
      RunMessageLoop(true);
    } else {
      Session::RedrawCurrentModeViews();
      Session::DebuggingLoop();
    }
  } else {
    Session::BeginEditingTurn(g.programLoaded);
    if (!g.debugMode) {
      Session::SetEditingMenus();
      Session::RedrawCurrentModeViews();
      RunMessageLoop(true);
    }
    if (g.debugMode && g.controlRequest != 0) Session::DebuggingLoop();
  }
  if (g.controlRequest == 3 || g.runState == 6) {
    Session::RedrawCurrentModeViews();
    RunMessageLoop(true);
    if (g.controlRequest != 0) g.controlRequest = 1;
    g.runState = 1;
  }
}

void EndTurn() {
  if (g.debugMode)
    Session::EndDebuggingTurn();
  else
    Session::EndEditingTurn();
  if (g.projectChanged) {
    g.projectChanged = 0;
    SetProjectCmds(1);
    g.debugMode = 0;
  }
}
}  // namespace

void ModuleInit() {
  g.leaveLoop = 0;
  g.controlRequest = 1;
  g.runState = 1;
  g_quitSeen = false;
}

bool TargetReady() { return true; }

void Run() {
  // The run-step and debug-interface threads and the debugger's settings file belong to the debug
  // session control, which is not built yet.
  // A fatal error during start-up that was continued has no recovery point to return to yet:
  // start-up went on, and the loop starts afresh.
  Fatal::recoveryPending = false;
  for (;;) {
    try {
      do {
        Turn();
        EndTurn();
      } while (g.controlRequest != 0 && !g_quitSeen);
      break;
    } catch (const FatalRecovery&) {
      Fatal::recoveryPending = false;
      g.recovered = true;
      Trace("recovery point reached");
      RestoreAfterRecovery();
      if (g_quitSeen) break;
    }
  }
  DestroyLiaison();
}

void RunMessageLoop(bool editing) {
  g.loopEditing = editing ? 1 : 0;
  if (g.firstDisplay) {
    g.firstDisplay = 0;
    if (Main()) UpdateWindow(Main());
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    g.beingCreated = 0;
    if (WnClass::CurrentKind() && Main()) PostMessageA(Main(), kMsgActivateKind, static_cast<WPARAM>(WnClass::CurrentKind()), 0);
  } else if (g.menusToRefresh) {
    g.menusToRefresh = 0;
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  }
  if (!editing && !g.javaSession) MainWnd::SetRunTimer();
  if (!g.leaveLoop && !g_quitSeen) {
    for (;;) {
      int idle = 0;
      MSG peek;
      while (!PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
        bool more = PlugInOnIdle(idle) != FALSE;
        if (PROCESSPROJECTDLLIDLE(idle)) more = true;
        if (ToolboxWin::IsIdleAllowed() && OnIdlePreloadBuildDLLs(idle)) more = true;
        if (DebugRun::OnIdle()) more = true;
        if (!more) break;
        ++idle;
      }
      if (!GetAndDispatch()) break;
    }
  }
  if (g.leaveLoop) {
    g.leaveLoop = 0;
    g.loopEditing = 0;
  }
}

// The view windows read the shell's flags through their own record; it is brought up to date
// before each message is handled.
void SyncViewFlags() {
  ViewFlags& f = WnClass::Flags();
  f.debugMode = g.debugMode != 0;
  f.programLoaded = g.programLoaded != 0;
  f.commandMode = g.commandMode != 0;
  f.running = g.running != 0;
  f.dialogUp = g.dialogUp != 0;
  f.shuttingDown = g.shuttingDown != 0;
  f.startingUp = g.startingUp != 0;
  f.projectOpen = g.projectOpen != 0;
  f.javaProject = g.projectOpen && ISJAVAPROJECT() != 0;
  // The Java variants of the views' pop-up menus, as the project manager decides.
  f.useJavaMenus = useJavaMenus() != FALSE;
  f.helpMode = g.helpMode != 0;
  f.cppEdition = Edition::IsCpp();
  f.limitedEdition = Edition::IsLimited();
  f.javaEdition = Edition::IsJava();
  f.editingLoop = g.loopEditing != 0;
  // A Java project opened or closed changes the views' menu bars.
  WnClass::FollowJavaMenus();
  // The views' strips follow the debugger's state as it changes.
  if (MenuState::ViewMenuStateChanged(f)) MenuState::UpdateAllViewMenus();
}

namespace {
// An accelerator's key: the press is the command's, so its release (F10's) opens no view's strip.
bool Translated(HWND hwnd, HACCEL table, MSG* msg) {
  if (!TranslateAcceleratorA(hwnd, table, msg)) return false;
  if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) ViewMenu::NotePressTaken(static_cast<UINT>(msg->wParam));
  return true;
}
}  // namespace

// A key in a view window goes through the view kind's own accelerator table first.
bool ViewAccelerator(MSG* msg) {
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return false;
  // The view window is the key's window or the nearest window above it with a view record (the
  // parent of a popup is its owner, the main window, which is no view).
  HWND view = msg->hwnd;
  while (view && !ViewKinds::GetViewRec(view)) view = GetParent(view);
  if (!view) return false;
  HACCEL acc = WnClass::KindAccelerators(static_cast<int>(GetWindowWord(view, 0)));
  return acc && Translated(view, acc, msg);
}

BOOL ModalFilter(MSG* msg) {
  if (!msg) return FALSE;
  if (FilterAltF4(*msg) || FilterHelpMode(*msg) || FILTERPROJECTDLLMSG(msg) || PlugInPretranslateMessage(msg)) return TRUE;
  return g.currentAccel && Main() && Translated(Main(), g.currentAccel, msg);
}

bool GetAndDispatch() {
  MSG msg;
  BOOL got = GetMessageA(&msg, nullptr, 0, 0);
  if (got == 0 || got == -1) {
    g_quitSeen = true;
    return false;
  }
  SyncViewFlags();
  bool taken = ViewAccelerator(&msg) || ModalFilter(&msg) != FALSE;
  if (!taken) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (Fatal::recoveryPending) {
    Fatal::recoveryPending = false;
    throw FatalRecovery{};
  }
  if (taken) return true;
  return !g.leaveLoop;
}

bool FilterAltF4(const MSG& msg) {
  if (msg.message == WM_SYSKEYDOWN && msg.wParam == VK_F4) {
    PostMessageA(Main(), WM_COMMAND, 1650, 0);
    return true;
  }
  return msg.message == WM_SYSKEYUP && msg.wParam == VK_F4;
}

int HelpKey(const MSG& msg) {
  if (msg.message != WM_KEYDOWN || msg.wParam != VK_F1) return 0;
  if ((GetKeyState(VK_CONTROL) & 0x8000) || (GetKeyState(VK_MENU) & 0x8000)) return 0;
  return (GetKeyState(VK_SHIFT) & 0x8000) ? 2 : 1;
}

bool FilterHelpMode(const MSG& msg) {
  if (msg.message == WM_KEYDOWN && HelpKey(msg) == 2) {
    g.helpMode = 1;
    Trace("context-help mode on");
    return true;
  }
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE && g.helpMode) {
    g.helpMode = 0;
    Trace("context-help mode off");
    return true;
  }
  if (msg.message == WM_SETCURSOR && g.helpMode) {
    if (!g_helpCursor) g_helpCursor = LoadCursorA(Startup::instance, "HLPCUR");
    SetCursor(g_helpCursor ? g_helpCursor : LoadCursorA(nullptr, IDC_HELP));
    return true;
  }
  return false;
}

}  // namespace MainLoop

void MainWnd::LeaveMessageLoop() { g.leaveLoop = 1; }

void MainWnd::SetRunTimer() {
  if (g.windowTable[0]) SetTimer(g.windowTable[0], 3, 500, nullptr);
}

void MainWnd::PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (!(g.currentAccel && MainLoop::Translated(g.windowTable[0], g.currentAccel, &msg))) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

}  // namespace atrium
