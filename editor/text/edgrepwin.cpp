// The "Search Progress" window.
#include "edgrepwin.h"

#include <string>

#include "winutil.h"

namespace edgrepwin_local {

constexpr int kSearchingId = 102, kFoundId = 106, kPatternId = 108, kCountId = 109, kRevertId = 104;
const char kClass[] = "QuillSearchProgress";

}  // namespace edgrepwin_local

cSearchProgressWindow::cSearchProgressWindow(HWND owner) {
  using namespace edgrepwin_local;
  m_hwnd = CreateCentredPopup(kClass, WndProc, Caption().c_str(), WS_POPUP | WS_CAPTION, 420, 170, owner, this);
  if (!m_hwnd) return;
  auto add = [&](const char* cls, const char* text, DWORD style, int id, int x, int y, int w, int h) {
    return AddChildControl(m_hwnd, cls, text, style, id, x, y, w, h);
  };
  add("STATIC", "Searching:", SS_LEFT, -1, 10, 10, 70, 18);
  add("STATIC", "", SS_LEFT | SS_NOPREFIX, kSearchingId, 85, 10, 320, 18);
  add("STATIC", "For:", SS_LEFT, -1, 10, 32, 70, 18);
  add("STATIC", "", SS_LEFT | SS_NOPREFIX, kPatternId, 85, 32, 320, 18);
  add("STATIC", "Found:", SS_LEFT, -1, 10, 54, 70, 18);
  add("STATIC", "", SS_LEFT | SS_NOPREFIX, kFoundId, 85, 54, 320, 18);
  add("STATIC", "Count:", SS_LEFT, -1, 10, 76, 70, 18);
  add("STATIC", "0", SS_LEFT, kCountId, 85, 76, 100, 18);
  add("BUTTON", "&Stop", WS_TABSTOP | BS_DEFPUSHBUTTON, IDCANCEL, 100, 104, 90, 26);
  add("BUTTON", "&Revert", WS_TABSTOP | BS_PUSHBUTTON, kRevertId, 220, 104, 90, 26);
  ShowWindow(m_hwnd, SW_SHOW);
  SetFocus(GetDlgItem(m_hwnd, IDCANCEL));
}

cSearchProgressWindow::~cSearchProgressWindow() {
  if (m_hwnd && IsWindow(m_hwnd)) {
    SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, 0);
    DestroyWindow(m_hwnd);
  }
}

void cSearchProgressWindow::Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void cSearchProgressWindow::Changed() {
  using namespace edgrepwin_local;
  if (!m_hwnd) return;
  SetDlgItemTextA(m_hwnd, kSearchingId, SearchingText().c_str());
  SetDlgItemTextA(m_hwnd, kPatternId, PatternText().c_str());
  SetDlgItemTextA(m_hwnd, kFoundId, FoundText().c_str());
  SetDlgItemTextA(m_hwnd, kCountId, std::to_string(FoundCount()).c_str());
  SetWindowTextA(m_hwnd, Caption().c_str());
}

LRESULT CALLBACK cSearchProgressWindow::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* self = reinterpret_cast<cSearchProgressWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (self && msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED) {
    if (LOWORD(wp) == IDCANCEL) {
      self->Stop();
      return 0;
    }
    if (LOWORD(wp) == edgrepwin_local::kRevertId) {
      self->Revert();
      return 0;
    }
  }
  if (msg == WM_CLOSE) {
    if (self) self->Stop();
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}
