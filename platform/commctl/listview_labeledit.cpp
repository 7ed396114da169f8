// The in-place label editor the list view and the tree view share, and their frame painting.
#include "pfi/cc2common.h"

namespace pf::cc2 {

// Draws a window's border and sunken edge, and runs the in-place edit control for a label. Begin
// creates the edit, stores the completion callback and routes the edit's messages through
// EditProc. Enter, Escape or a loss of focus there leads to End, which passes the callback the
// text, or null on cancel, and then destroys the edit. One LabelEditor holds one edit at a time in
// edit_, and ending_ stops End from being entered again while the callback runs.
void PaintFrame(HWND hwnd) {
  DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  DWORD ex = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE));
  if (!(ex & WS_EX_CLIENTEDGE) && !(style & WS_BORDER)) return;
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  RECT wr;
  GetWindowRect(hwnd, &wr);
  // A window DC has its origin at the window's own corner, so the screen rectangle is moved to
  // 0,0.
  RECT r{0, 0, wr.right - wr.left, wr.bottom - wr.top};
  if (style & WS_BORDER) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  if (ex & WS_EX_CLIENTEDGE) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
  ReleaseDC(hwnd, dc);
}

namespace {
const char kEditorProp[] = "PfLabelEditor";
}

HWND LabelEditor::Begin(HWND owner, const RECT& rect, const std::string& text, HFONT font, Done done) {
  if (edit_ || !HaveEditClass()) return nullptr;
  HWND e = CreateWindowExA(0, "Edit", text.c_str(), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL | ES_LEFT, rect.left,
                           rect.top, rect.right - rect.left, rect.bottom - rect.top, owner, nullptr,
                           reinterpret_cast<HINSTANCE>(GetWindowLongA(owner, GWL_HINSTANCE)), nullptr);
  if (!e) return nullptr;
  edit_ = e;
  done_ = std::move(done);
  ending_ = false;
  SendMessageA(e, WM_SETFONT, reinterpret_cast<WPARAM>(FontOr(font)), FALSE);
  // This must precede the procedure swap: EditProc finds the object through this property, and
  // without it messages would go to DefWindowProcA instead of the edit's own procedure.
  SetPropA(e, kEditorProp, reinterpret_cast<HANDLE>(this));
  oldProc_ = reinterpret_cast<WNDPROC>(SetWindowLongA(e, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&EditProc)));
  SendMessageA(e, EM_SETSEL, 0, -1);
  ShowWindow(e, SW_SHOW);
  SetFocus(e);
  return e;
}

void LabelEditor::End(bool cancel) {
  if (!edit_ || ending_) return;
  ending_ = true;
  HWND e = edit_;
  std::string text;
  if (!cancel) {
    int n = GetWindowTextLengthA(e);
    // One extra byte holds the terminator GetWindowTextA writes: five characters need six bytes,
    // then the string is cut back to five.
    text.resize(static_cast<size_t>(n) + 1);
    GetWindowTextA(e, text.data(), n + 1);
    text.resize(static_cast<size_t>(n));
  }
  Done done = std::move(done_);
  done_ = nullptr;
  // The owner hears the outcome while the edit still exists (as the notifications expect).
  if (done) done(cancel ? nullptr : text.c_str());
  edit_ = nullptr;
  RemovePropA(e, kEditorProp);
  SetWindowLongA(e, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(oldProc_));
  DestroyWindow(e);
  ending_ = false;
}

LRESULT CALLBACK LabelEditor::EditProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<LabelEditor*>(GetPropA(h, kEditorProp));
  WNDPROC old = self ? self->oldProc_ : nullptr;
  if (self) {
    switch (m) {
      case WM_GETDLGCODE: return DLGC_WANTALLKEYS | CallWindowProcA(old, h, m, wp, lp);
      case WM_KEYDOWN:
        if (wp == VK_RETURN) {
          self->End(false);
          return 0;
        }
        if (wp == VK_ESCAPE) {
          self->End(true);
          return 0;
        }
        break;
      case WM_CHAR:
        // The key-down already handled these two keys, so their characters are kept from the edit.
        if (wp == '\r' || wp == 27) return 0;
        break;
      case WM_KILLFOCUS: {
        LRESULT r = CallWindowProcA(old, h, m, wp, lp);
        if (!self->ending_) self->End(false);
        return r;
      }
      default: break;
    }
  }
  return old ? CallWindowProcA(old, h, m, wp, lp) : DefWindowProcA(h, m, wp, lp);
}

}  // namespace pf::cc2
