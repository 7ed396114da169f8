// The message pump while the editor works, and the disabling of owned windows (see yield.h).
#include "yield.h"

#include "atrium/hostrec.h"
#include "srcpos.h"

#include <cstring>

#include "browapp.h"
#include "dbgutil.h"

cYield g_yield;

namespace {

constexpr char kYieldModule[] = "yield";
constexpr UINT kYieldKickIdle = 0x036A;
int g_modalDepth = 0;

bool YieldIsScriptDebugger(HWND window) {
  char name[40] = {};
  GetClassNameA(window, name, sizeof name);
  return _stricmp(name, "ZIRA21_DebuggerDialog") == 0;
}

// Removes and dispatches one message, waiting for one; false for the quit message.
bool YieldPumpMessage() {
  MSG msg;
  if (!GetMessageA(&msg, nullptr, 0, 0)) {
    // The quit belongs to the outer loop: put it back so that it still ends the program.
    PostQuitMessage(static_cast<int>(msg.wParam));
    return false;
  }
  cBrowserApp* app = TheBrowserApp();
  if (!app || !app->PreTranslateMessage(&msg)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return true;
}

struct sYieldSearch {
  HWND exclude;
  HWND found;
};

}  // namespace

HWND cYield::GetTopWindow() const {
  if (m_topWindow) return m_topWindow;
  cBrowserApp* app = TheBrowserApp();
  return app ? app->MainWindow() : nullptr;
}

bool cYield::Pump() {
  if (m_suspend) return true;
  MSG peek;
  while (PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
    if (!YieldPumpMessage()) {
      AssertionFailed("Can't exit here", kYieldModule, 25);
      return false;
    }
    if (m_suspend) return true;
  }
  return true;
}

// The common tools' list boxes run this pump.
[[maybe_unused]] const bool g_paintPumpRegistered = (SetPaintPump(&cYield::PumpPaintMessages), true);

void cYield::PumpPaintMessages() {
  // A window's WM_PAINT comes back until it validates itself: one that never does would keep the
  // pump here for ever, so it stops after a screenful of windows' paints.
  constexpr int kMostPaints = 256;
  MSG msg;
  for (int n = 0; n < kMostPaints && PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE | PM_NOYIELD); ++n)
    DispatchMessageA(&msg);
}

bool cYield::RunModalLoop(int* done) {
  for (;;) {
    if (*done) return true;
    long idle = 0;
    MSG peek;
    bool idling = true;
    while (idling && !PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
      cBrowserApp* app = TheBrowserApp();
      if (!app || !app->OnIdle(idle)) {
        idling = false;
      } else {
        ++idle;
        if (*done) return true;
      }
    }
    if (!YieldPumpMessage()) {
      AssertionFailed("Can't exit here", kYieldModule, 322);
      return false;
    }
  }
}

BOOL CALLBACK YieldDisableProc(HWND window, LPARAM disable) {
  if (disable && YieldIsScriptDebugger(window)) {
    PostMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(g_yield.GetTopWindow()), 0);
    return TRUE;
  }
  if (!IsWindowVisible(window)) return TRUE;
  if (cYield::IsOwnedBy(window, g_yield.GetTopWindow())) EnableWindow(window, disable ? FALSE : TRUE);
  return TRUE;
}

void cYield::SetModalDisabled(bool disable) {
  EnumThreadWindows(GetCurrentThreadId(), YieldDisableProc, disable ? 1 : 0);
  cBrowserApp* app = TheBrowserApp();
  HWND main = app ? app->MainWindow() : nullptr;
  if (m_topWindow && m_topWindow != main) EnableWindow(m_topWindow, disable ? FALSE : TRUE);
}

bool cYield::IsOwnedBy(HWND window, HWND owner) {
  if (!window || !owner) return false;
  HWND desktop = GetDesktopWindow();
  for (HWND up = GetWindow(window, GW_OWNER); up && up != desktop; up = GetWindow(up, GW_OWNER))
    if (up == owner) return true;
  return false;
}

BOOL CALLBACK YieldActivatableProc(HWND window, LPARAM search) {
  auto* s = reinterpret_cast<sYieldSearch*>(search);
  if (window == s->exclude || YieldIsScriptDebugger(window)) return TRUE;
  if (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) return TRUE;
  HWND owner = GetWindow(window, GW_OWNER);
  cBrowserApp* app = TheBrowserApp();
  HWND main = app ? app->MainWindow() : nullptr;
  if (!owner || (owner != g_yield.GetTopWindow() && owner != main)) return TRUE;
  if (!IsWindowVisible(window) || IsIconic(window) || !IsWindowEnabled(window)) return TRUE;
  s->found = window;
  return FALSE;
}

HWND cYield::FindActivatableWindow(HWND exclude) {
  sYieldSearch s{exclude, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), YieldActivatableProc, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

void cYield::ActivateNext(HWND exclude) {
  if (HWND w = FindActivatableWindow(exclude)) SetActiveWindow(w);
}

BOOL CALLBACK YieldHideProc(HWND window, LPARAM owner) {
  if (GetWindow(window, GW_OWNER) == reinterpret_cast<HWND>(owner)) ShowWindow(window, SW_HIDE);
  return TRUE;
}

BOOL CALLBACK YieldShowProc(HWND window, LPARAM owner) {
  if (GetWindow(window, GW_OWNER) == reinterpret_cast<HWND>(owner)) ShowWindow(window, SW_SHOWNA);
  return TRUE;
}

void cYield::ShowOwnedWindows(bool hide, HWND owner) {
  if (!owner) owner = GetTopWindow();
  EnumThreadWindows(GetCurrentThreadId(), hide ? YieldHideProc : YieldShowProc, reinterpret_cast<LPARAM>(owner));
}

// ---- cModalState ----

int cModalState::Depth() { return g_modalDepth; }
int& cModalState::DepthCount() { return g_modalDepth; }

int32_t cModalState::PreTranslate(MSG* msg) {
  cBrowserApp* app = TheBrowserApp();
  return app && app->PreTranslateMessage(msg) ? 0 : 1;
}

int32_t cModalState::PumpOne() {
  // Without the application's message record (no application object of the class library yet)
  // the message is read into a record of the call's own.
  MSG own;
  MSG* msg = m_msg ? m_msg : &own;
  if (!PeekMessageA(msg, nullptr, 0, 0, PM_REMOVE)) return 1;
  if (msg->message == WM_QUIT) {
    // The quit belongs to the program's own loop: it is put back for that loop, never lost in
    // the work that pumps here (a parse, a drag).
    PostQuitMessage(static_cast<int>(msg->wParam));
    return 0;
  }
  if (msg->message == kYieldKickIdle) return 0;
  if (!PreTranslate(msg)) return 0;
  TranslateMessage(msg);
  DispatchMessageA(msg);
  return 0;
}

int32_t cModalState::BeginModal() {
  if (g_modalDepth++ == 0) g_yield.SetModalDisabled(true);
  return kQuillOk;
}

int32_t cModalState::EndModal() {
  if (g_modalDepth > 0) --g_modalDepth;
  if (g_modalDepth == 0) {
    g_yield.SetModalDisabled(false);
    g_yield.ActivateNext(nullptr);
  }
  return kQuillOk;
}

int32_t cModalState::IsModal() { return g_modalDepth >= 1 ? 1 : 0; }

// ---- the hosted mode ----

cHostedModalState::cHostedModalState(MSG* current, const atrium::sHostRecord* record)
    : cModalState(current), m_record(record ? record : BridgeHostRecord()) {}

int32_t cHostedModalState::PreTranslate(MSG* msg) {
  return m_record && m_record->pfnHostPreTranslate && m_record->pfnHostPreTranslate(msg) ? 0 : 1;
}

int32_t cHostedModalState::BeginModal() {
  if (DepthCount()++ == 0 && m_record && m_record->pfnEnableHostWindows) m_record->pfnEnableHostWindows(0, 0, 0, 0, 0);
  return kQuillOk;
}

int32_t cHostedModalState::EndModal() {
  int& depth = DepthCount();
  if (depth > 0) --depth;
  if (depth == 0 && m_record && m_record->pfnEnableHostWindows) m_record->pfnEnableHostWindows(1, 0, 0, 0, 0);
  return kQuillOk;
}
