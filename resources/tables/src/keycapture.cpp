// The key-capture window and its loop (the loop's rules are tables::KeyCaptureStep).
#include "keycapture.h"

#include <algorithm>

#include "plughost.h"

namespace {

// Shows a small popup that takes the mouse capture and runs its own message loop until a key is
// taken or the wait is cancelled. RunKeyCapture creates the window in the rectangle
// KeyCapturePlacement works out from the measured prompt, then Run passes key, character and
// button messages to tables::KeyCaptureStep, whose outcome ends the loop. The window must exist
// before Run, which destroys it before returning.
constexpr const char* kPrompt =
    "Press the key to be used as the accelerator.\nPress ESC or click mouse button to cancel.";

class CGetKeyPopup : public CWnd {
 public:
  BOOL Create(CWnd* owner, CPoint centre) {
    const CString cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    CClientDC dc(nullptr);
    CFont* old = dc.SelectObject(TableFont(1));
    CString prompt;
    if (!prompt.LoadString(3211)) prompt = kPrompt;
    // GetTextExtent measures the prompt as one line, line break and all; the room for wrapping
    // comes from KeyCapturePlacement. The font is the one OnPaint draws with, so a change there
    // must be made here too.
    const CSize text = dc.GetTextExtent(prompt);
    dc.SelectObject(old);
    const CRect r = KeyCapturePlacement(text, centre, CSize(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)));
    m_prompt = prompt;
    return CreateEx(WS_EX_DLGMODALFRAME, cls, "GetKeyPopup", WS_POPUP, r.left, r.top, r.Width(), r.Height(),
                    owner ? owner->GetSafeHwnd() : nullptr, nullptr);
  }

  tables::CaptureOutcome Run() {
    ShowWindow(SW_SHOW);
    UpdateWindow();
    SetCapture();
    tables::CaptureOutcome result;
    // Starting from Cancel makes the exits without an outcome, such as WM_QUIT or the capture
    // going to another window, count as a cancelled capture.
    result.what = tables::CaptureOutcome::Cancel;
    MSG msg;
    while (::GetCapture() == m_hWnd) {
      if (::GetMessageA(&msg, nullptr, 0, 0) <= 0) {
        ::PostQuitMessage(static_cast<int>(msg.wParam));  // for the program's own loop
        break;
      }
      tables::CaptureOutcome step;
      const bool ctrl = ::GetKeyState(VK_CONTROL) < 0, shift = ::GetKeyState(VK_SHIFT) < 0;
      // Bit 29 of a keystroke message's lParam is the context code, set while ALT is held.
      const bool alt = (msg.lParam & (1 << 29)) != 0;
      bool handled = true;
      switch (msg.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
          step = tables::KeyCaptureStep(msg.message == WM_SYSKEYDOWN ? tables::CaptureEvent::SysKeyDown : tables::CaptureEvent::KeyDown,
                                        static_cast<uint32_t>(msg.wParam), ctrl, shift, alt);
          // TranslateMessage posts the WM_CHAR that the next case reads; without it a key left
          // open here would never arrive as a character.
          if (step.what == tables::CaptureOutcome::Continue) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
          }
          break;
        case WM_CHAR:
          step = tables::KeyCaptureStep(tables::CaptureEvent::Char, static_cast<uint32_t>(msg.wParam), ctrl, shift, alt);
          break;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
          step = tables::KeyCaptureStep(tables::CaptureEvent::ButtonDown, 0, ctrl, shift, alt);
          break;
        default:
          handled = false;
      }
      if (!handled) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
        continue;
      }
      if (step.what != tables::CaptureOutcome::Continue) {
        result = step;
        break;
      }
    }
    // Once the capture is lost another window may hold it, and releasing it then would take it
    // from that window.
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    DestroyWindow();
    return result;
  }

 protected:
  CString m_prompt;

  afx_msg void OnPaint() {
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    r.DeflateRect(5, 5);
    dc.SetBkMode(TRANSPARENT);
    CFont* old = dc.SelectObject(TableFont(1));
    dc.DrawText(m_prompt, &r, DT_WORDBREAK);
    dc.SelectObject(old);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CGetKeyPopup, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

}  // namespace

// A 300 x 16 text gives a window of 200 x 64. Centred on x = 50 its left edge would be -50, so it
// moves to 10. The lower limit is applied last: a window too large for the screen keeps its top
// left corner visible.
CRect KeyCapturePlacement(CSize text, CPoint centre, CSize screen) {
  const int width = text.cx - text.cx / 3, height = 4 * text.cy;
  int left = centre.x - width / 2, top = centre.y - height / 2;
  left = std::max(10, std::min(left, static_cast<int>(screen.cx) - 10 - width));
  top = std::max(10, std::min(top, static_cast<int>(screen.cy) - 10 - height));
  return CRect(left, top, left + width, top + height);
}

tables::CaptureOutcome RunKeyCapture(CWnd* owner, CPoint centre) {
  CGetKeyPopup popup;
  tables::CaptureOutcome cancelled;
  cancelled.what = tables::CaptureOutcome::Cancel;
  if (!popup.Create(owner, centre)) return cancelled;
  return popup.Run();
}
