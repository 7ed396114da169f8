// Inside the list view, tree view, header and property sheet: what they share (notifying the
// parent, the control's font, measuring text, the per-window object, the frame, the label editor).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <string>

#include "pfi/window.h"

// Names of the edit and dialog headers, for when those areas are not built yet.
#ifndef ES_LEFT
#define ES_LEFT 0x0000L
#endif
#ifndef ES_AUTOHSCROLL
#define ES_AUTOHSCROLL 0x0080L
#endif
#ifndef EM_SETSEL
#define EM_SETSEL 0x00B1
#endif
#ifndef DLGC_WANTARROWS
#define DLGC_WANTARROWS 0x0001
#endif
#ifndef DLGC_WANTALLKEYS
#define DLGC_WANTALLKEYS 0x0004
#endif
#ifndef DLGC_WANTCHARS
#define DLGC_WANTCHARS 0x0080
#endif

namespace pf::cc2 {

// An image of a list that may be missing (no list: nothing drawn, no size).
inline bool DrawImage(HIMAGELIST il, int i, HDC dc, int x, int y, UINT style) {
  return il && ImageList_Draw(il, i, dc, x, y, style);
}
inline SIZE ImageSize(HIMAGELIST il) {
  int cx = 0, cy = 0;
  if (il) ImageList_GetIconSize(il, &cx, &cy);
  return SIZE{cx, cy};
}
inline void SetScroll(HWND h, int bar, const SCROLLINFO& si) { SetScrollInfo(h, bar, &si, TRUE); }
inline bool GetScroll(HWND h, int bar, SCROLLINFO* si) { return GetScrollInfo(h, bar, si) != FALSE; }

// Sends `code` to the control's parent as WM_NOTIFY, filling the header of `hdr`.
inline LRESULT Notify(HWND from, UINT code, NMHDR* hdr) {
  hdr->hwndFrom = from;
  hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(from));
  hdr->code = code;
  HWND parent = GetParent(from);
  if (!parent) return 0;
  return SendMessageA(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}
inline LRESULT Notify(HWND from, UINT code) {
  NMHDR h{};
  return Notify(from, code, &h);
}

// The font a control draws with: the one WM_SETFONT gave, else the GUI font.
inline HFONT FontOr(HFONT f) { return f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// Text height and width in a font (a screen DC).
inline int LineHeight(HFONT font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, FontOr(font));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return tm.tmHeight;
}
inline int TextWidth(HFONT font, const std::string& s) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, FontOr(font));
  SIZE sz{0, 0};
  GetTextExtentPoint32A(dc, s.c_str(), static_cast<int>(s.size()), &sz);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return sz.cx;
}

// Copies `s` into a caller's buffer of `max` characters (always terminated when max > 0).
inline void CopyOut(const std::string& s, LPSTR buf, int max) {
  if (!buf || max <= 0) return;
  size_t n = std::min(s.size(), static_cast<size_t>(max - 1));
  s.copy(buf, n);
  buf[n] = 0;
}

// The control object kept in the window's first pointer-wide extra word.
template <class T>
T* Self(HWND hwnd) {
  return reinterpret_cast<T*>(GetWindowLongA(hwnd, 0));
}

// Registers one of these classes with the system (pointer-wide extra word for the object).
inline void RegisterControlClass(const char* name, WNDPROC proc, UINT style = CS_DBLCLKS) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = style | CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hCursor = nullptr;
  wc.hbrBackground = nullptr;
  wc.lpszClassName = name;
  pf::user::RegisterSystemClass(wc);
}

inline POINT Pt(LPARAM lp) { return POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))}; }

// After the default non-client painting, the sunken client edge or the plain border.
void PaintFrame(HWND hwnd);

// Whether the "Edit" class is there (label editing needs it).
inline bool HaveEditClass() {
  WNDCLASSA wc;
  return GetClassInfoA(nullptr, "Edit", &wc) != FALSE;
}

// The in-place editor of a label: an "Edit" child over `rect` (the owner's client coordinates).
// Enter or losing the focus ends it keeping the text, Esc cancels; `done` is called once with
// the text (null when cancelled). The owner must call End() when it goes away.
class LabelEditor {
 public:
  using Done = std::function<void(const char* text)>;
  // Answers the edit window, or null (no "Edit" class, or one is already open).
  HWND Begin(HWND owner, const RECT& rect, const std::string& text, HFONT font, Done done);
  // Ends the edit: keeps the text unless `cancel`.
  void End(bool cancel);
  HWND edit() const { return edit_; }
  bool active() const { return edit_ != nullptr; }

 private:
  static LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
  HWND edit_ = nullptr;
  WNDPROC oldProc_ = nullptr;
  Done done_;
  bool ending_ = false;
};

// The window procedure of these controls. It keeps the T made at WM_NCCREATE in the window,
// paints the frame and T::Paint(dc, dirty), answers the font, and for the item controls (a T with
// ButtonDown(point, right, double)) turns focus, mouse and keys into T's members; every other
// message goes to HandleMessage(T*, hwnd, msg, wp, lp) of T's own file.
template <class T>
LRESULT CALLBACK ControlProc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  T* self = Self<T>(hwnd);
  if (!self) {
    if (m == WM_NCCREATE) {
      self = new T;
      self->hwnd = hwnd;
      SetWindowLongA(hwnd, 0, reinterpret_cast<LONG_PTR>(self));
    }
    return DefWindowProcA(hwnd, m, wp, lp);
  }
  switch (m) {
    case WM_NCDESTROY:
      SetWindowLongA(hwnd, 0, 0);
      delete self;
      return DefWindowProcA(hwnd, m, wp, lp);
    case WM_NCPAINT:
      DefWindowProcA(hwnd, m, wp, lp);
      PaintFrame(hwnd);
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      self->Paint(dc, ps.rcPaint);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_GETFONT: return reinterpret_cast<LRESULT>(self->font);
    default: break;
  }
  if constexpr (requires { self->ButtonDown(POINT{}, false, false); }) {
    switch (m) {
      case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
      case WM_SETFOCUS:
      case WM_KILLFOCUS:
        self->hasFocus = m == WM_SETFOCUS;
        InvalidateRect(hwnd, nullptr, TRUE);
        Notify(hwnd, m == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
      case WM_LBUTTONDOWN: self->ButtonDown(Pt(lp), false, false); return 0;
      case WM_RBUTTONDOWN: self->ButtonDown(Pt(lp), true, false); return 0;
      case WM_LBUTTONDBLCLK: self->ButtonDown(Pt(lp), false, true); return 0;
      case WM_RBUTTONDBLCLK: self->ButtonDown(Pt(lp), true, true); return 0;
      case WM_MOUSEMOVE: self->Move(Pt(lp), wp); return 0;
      case WM_LBUTTONUP: self->ButtonUp(false); return 0;
      case WM_RBUTTONUP: self->ButtonUp(true); return 0;
      case WM_KEYDOWN: self->KeyDown(wp, lp); return 0;
      case WM_CHAR: self->Char(static_cast<char>(wp)); return 0;
      default: break;
    }
  }
  return HandleMessage(self, hwnd, m, wp, lp);
}

}  // namespace pf::cc2
