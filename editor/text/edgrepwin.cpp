// The "Search Progress" window.
#include "edgrepwin.h"

#include <string>

#include "winutil.h"

namespace edgrepwin_local {

// Stop has no constant here because it uses the system's IDCANCEL, the id that Escape sends in a
// dialog.
constexpr int kSearchingId = 102, kFoundId = 106, kPatternId = 108, kCountId = 109, kRevertId = 104;
const char kClass[] = "QuillSearchProgress";

// The path as it fits the control's width in the control's font: whole when it fits, else with
// its inner directories put as "\..." (as many as it takes, keeping the drive and the file name).
std::string FitPath(HWND control, const std::string& path) {
  // An empty path comes back as it is, so a field with no file yet is simply cleared.
  if (!control || path.empty()) return path;
  RECT client{};
  GetClientRect(control, &client);
  const int width = client.right - client.left;
  HDC dc = GetDC(control);
  if (!dc) return path;
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0));
  // With no font set on the control, the DC keeps its default font and the widths are measured
  // with that.
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  auto fits = [&](const std::string& text) {
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx <= width;
  };
  auto compact = [&](int maxLength) {
    cStr text(path.c_str());
    CompactPath(text, maxLength, 0, 0);
    return std::string(text.GetText() ? text.GetText() : "");
  };
  std::string shown = path;
  if (!fits(path)) {
    // The longest compacted form that fits (the compacted length grows with the maximum).
    int low = 1, high = static_cast<int>(path.size()) - 1;
    // The shortest form is the fallback, shown even if it is too wide, when no candidate below
    // fits.
    shown = compact(low);
    // Binary search on the allowed length. For a path of 40 characters the range starts as 1 to 39
    // and tries 20; if that fits, the range becomes 21 to 39 and 30 is tried next.
    while (low <= high) {
      const int middle = low + (high - low) / 2;
      std::string candidate = compact(middle);
      if (fits(candidate)) {
        shown = std::move(candidate);
        low = middle + 1;
      } else {
        high = middle - 1;
      }
    }
  }
  // The font belongs to the control, so it is taken out of the DC before the DC is released.
  if (old) SelectObject(dc, old);
  ReleaseDC(control, dc);
  return shown;
}

}  // namespace edgrepwin_local

cSearchProgressWindow::cSearchProgressWindow(HWND owner) {
  using namespace edgrepwin_local;
  m_hwnd = CreateCentredPopup(kClass, WndProc, Caption().c_str(), WS_POPUP | WS_CAPTION, 420, 170, owner, this);
  if (!m_hwnd) return;
  auto add = [&](const char* cls, const char* text, DWORD style, int id, int x, int y, int w, int h) {
    return AddChildControl(m_hwnd, cls, text, style, id, x, y, w, h);
  };
  add("STATIC", "Searching:", SS_LEFT, -1, 10, 10, 70, 18);
  // SS_NOPREFIX shows an "&" in a file name or pattern as it stands instead of underlining the
  // next letter.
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
  // Windows destroys an owned window along with its owner, so the handle may already be dead here.
  if (m_hwnd && IsWindow(m_hwnd)) {
    // With the pointer cleared, messages sent during DestroyWindow no longer reach this
    // half-destroyed object.
    SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, 0);
    DestroyWindow(m_hwnd);
  }
}

void cSearchProgressWindow::Pump() {
  MSG msg;
  // The null window takes messages for every window of this thread, so the others keep repainting
  // too.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // PeekMessage has removed the quit message, so it is posted again for the outer message
      // loop; without the break this loop would fetch it again forever.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // The window's keys (Tab, Return and Escape, the buttons' letters) work as in a dialog.
    if (m_hwnd && IsDialogMessageA(m_hwnd, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void cSearchProgressWindow::Changed() {
  using namespace edgrepwin_local;
  if (!m_hwnd) return;
  SetDlgItemTextA(m_hwnd, kSearchingId, FitPath(GetDlgItem(m_hwnd, kSearchingId), SearchingText()).c_str());
  SetDlgItemTextA(m_hwnd, kPatternId, PatternText().c_str());
  SetDlgItemTextA(m_hwnd, kFoundId, FitPath(GetDlgItem(m_hwnd, kFoundId), FoundText()).c_str());
  SetDlgItemTextA(m_hwnd, kCountId, std::to_string(FoundCount()).c_str());
  SetWindowTextA(m_hwnd, Caption().c_str());
}

LRESULT CALLBACK cSearchProgressWindow::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
    // Messages that arrive before this one find a null pointer and get default handling.
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* self = reinterpret_cast<cSearchProgressWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // Escape also passes this test, since its WM_COMMAND has a high word of 0, the value of
  // BN_CLICKED.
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
    // Skipping DefWindowProc keeps the window alive after a close; the destructor destroys it.
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}
