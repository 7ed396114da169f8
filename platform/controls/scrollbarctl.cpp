// The "ScrollBar" control: a bar filling its window (SBS_HORZ / SBS_VERT), or a size box
// (SBS_SIZEBOX, SBS_SIZEGRIP). Values, painting and tracking are the window system's scroll-bar
// engine; WM_HSCROLL / WM_VSCROLL go to the parent with the control's handle in lParam.
#include <windows.h>

#include <algorithm>

#include "control_window.h"
#include "pfi/control_look.h"
#include "pfi/scrollbar_engine.h"
#include "pfi/window.h"

namespace pf::ctl {
namespace scrollbarctl_detail {

namespace sb = pf::user::scroll;

// Either style bit makes the control a size box. Painting, alignment, mouse and keys test for it
// before anything else, because a box has no thumb or arrows to work with.
bool IsBox(DWORD style) { return (style & (SBS_SIZEBOX | SBS_SIZEGRIP)) != 0; }
bool Vertical(DWORD style) { return (style & SBS_VERT) != 0; }

// Shared by WM_PAINT and Repaint, so both draw the same picture and differ only in the pressed
// part. A size box returns before the bar's values are read.
void PaintControl(HWND hwnd, HDC dc, sb::Part pressed) {
  DWORD style = StyleOf(hwnd);
  RECT c;
  GetClientRect(hwnd, &c);
  if (IsBox(style)) {
    sb::PaintSizeBox(dc, c, (style & SBS_SIZEGRIP) != 0);
    return;
  }
  sb::Bar b;
  if (!sb::GetBar(hwnd, SB_CTL, &b)) return;
  HBRUSH track = ControlColor(hwnd, dc, WM_CTLCOLORSCROLLBAR);
  sb::PaintBar(dc, c, Vertical(style), b, IsWindowEnabled(hwnd) != FALSE, track, pressed);
}

// Has the signature sb::Track expects of its callback, hence the unused bar argument. It draws
// straight to the window instead of invalidating, because WM_PAINT passes kNone and would lose the
// pressed part during tracking.
void Repaint(HWND hwnd, int, sb::Part pressed) {
  if (!IsWindowVisible(hwnd)) return;
  HDC dc = GetDC(hwnd);
  PaintControl(hwnd, dc, pressed);
  ReleaseDC(hwnd, dc);
}

// Used for the keyboard; the mouse path hands the parent to sb::Track instead. The position is cut
// to the 16 bits that fit in the high word of wParam.
void Send(HWND hwnd, int code, int pos = 0) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  SendMessageA(parent, Vertical(StyleOf(hwnd)) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
               reinterpret_cast<LPARAM>(hwnd));
}

// Applies new values; a range that no longer scrolls disables the bar with SIF_DISABLENOSCROLL.
int SetValues(HWND hwnd, const SCROLLINFO& si, bool redraw) {
  // The returned position is the one after clamping: with range 10..60 and page 11, asking for 99
  // gives 60 - 11 + 1 = 50.
  int pos = sb::SetBar(hwnd, SB_CTL, si);
  // Only a new range or page can change whether there is anything to scroll, so a call with just a
  // position leaves the arrows alone. Otherwise both arrows are set together, which replaces a
  // single arrow disabled earlier. A range of 0..0 has no position above its minimum and disables
  // both.
  if ((si.fMask & SIF_DISABLENOSCROLL) && (si.fMask & (SIF_RANGE | SIF_PAGE))) {
    sb::Bar b;
    sb::GetBar(hwnd, SB_CTL, &b);
    sb::SetBarDisabled(hwnd, SB_CTL, sb::MaxPos(b) > b.min ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
  }
  if (redraw) Repaint(hwnd, SB_CTL, sb::kNone);
  return pos;
}

// SBS_*ALIGN: the bar keeps the standard thickness at one edge of the rectangle it was given.
void Align(HWND hwnd, const CREATESTRUCTA& cs) {
  // The align styles share bit values between the three kinds of control, so the kind must be
  // settled before a bit is read.
  DWORD style = static_cast<DWORD>(cs.style);
  int x = cs.x, y = cs.y, w = cs.cx, h = cs.cy;
  if (IsBox(style)) {
    int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    if (style & SBS_SIZEBOXBOTTOMRIGHTALIGN) {
      x += w - cx;
      y += h - cy;
    }
    // The size is replaced only after the offsets, which need the original width and height.
    if (style & (SBS_SIZEBOXTOPLEFTALIGN | SBS_SIZEBOXBOTTOMRIGHTALIGN)) w = cx, h = cy;
  } else if (Vertical(style)) {
    int cx = GetSystemMetrics(SM_CXVSCROLL);
    // Keeps the right edge in place: at x 10 with width 100 and a thickness of 16, x becomes 94
    // and the bar still ends at 110.
    if (style & SBS_RIGHTALIGN) x += w - cx;
    if (style & (SBS_LEFTALIGN | SBS_RIGHTALIGN)) w = cx;
  } else {
    int cy = GetSystemMetrics(SM_CYHSCROLL);
    if (style & SBS_BOTTOMALIGN) y += h - cy;
    if (style & (SBS_TOPALIGN | SBS_BOTTOMALIGN)) h = cy;
  }
  // For a child window both the creation rectangle and SetWindowPos use the parent's client
  // coordinates, so no conversion is needed. Without an align style nothing differs and the call
  // is skipped.
  if (x != cs.x || y != cs.y || w != cs.cx || h != cs.cy) SetWindowPos(hwnd, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: Align(hwnd, *reinterpret_cast<CREATESTRUCTA*>(lp)); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // A device context in wParam belongs to the sender, so BeginPaint and EndPaint are left out
      // for it.
      HDC dc = wp ? reinterpret_cast<HDC>(wp) : BeginPaint(hwnd, &ps);
      PaintControl(hwnd, dc, sb::kNone);
      if (!wp) EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    // With CS_DBLCLKS the second of two quick presses arrives as a double click. It has to act as
    // a press, or fast clicking on an arrow would lose every other step.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      DWORD style = StyleOf(hwnd);
      if (IsBox(style)) {
        // A size box sizes the nearest window above it that has a sizing frame, from its
        // bottom-right corner, through that window's own size loop.
        HWND target = GetParent(hwnd);
        while (target && !(GetWindowLongA(target, GWL_STYLE) & WS_THICKFRAME)) target = GetParent(target);
        // A maximized window is not sized. The point goes to screen coordinates, as WM_SYSCOMMAND
        // carries them, and the low bits of the SC_SIZE command name the corner being dragged.
        if (target && !IsZoomed(target)) {
          POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
          ClientToScreen(hwnd, &pt);
          SendMessageA(target, WM_SYSCOMMAND, SC_SIZE + WMSZ_BOTTOMRIGHT,
                       MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
        }
        return 0;
      }
      if ((style & WS_TABSTOP) && GetFocus() != hwnd) SetFocus(hwnd);
      RECT c;
      GetClientRect(hwnd, &c);
      // Mapping two points converts the whole rectangle, so the bar and the press point reach
      // sb::Track in the same screen coordinates.
      MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&c), 2);
      POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      ClientToScreen(hwnd, &pt);
      sb::Track(hwnd, SB_CTL, Vertical(style), c, pt, GetParent(hwnd), hwnd, Repaint);
      return 0;
    }
    case WM_KEYDOWN: {
      if (IsBox(StyleOf(hwnd))) break;
      int code;
      switch (wp) {
        // The vertical and horizontal keys share codes because SB_LINEUP and SB_LINELEFT are
        // equal, as are SB_LINEDOWN and SB_LINERIGHT; Send picks the message from the style.
        case VK_UP:
        case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN:
        case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: return 0;
      }
      // A key changes no value here: the parent gets the request and has to set the new position
      // itself.
      Send(hwnd, code);
      Send(hwnd, SB_ENDSCROLL);
      return 0;
    }
    case SBM_SETPOS: {
      // Read before SetValues, because the message answers with the previous position.
      sb::Bar b;
      if (!sb::GetBar(hwnd, SB_CTL, &b)) return 0;
      SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, static_cast<int>(wp), 0};
      SetValues(hwnd, si, lp != 0);
      return b.pos;
    }
    case SBM_GETPOS: {
      sb::Bar b;
      return sb::GetBar(hwnd, SB_CTL, &b) ? b.pos : 0;
    }
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      sb::Bar b;
      if (!sb::GetBar(hwnd, SB_CTL, &b)) return 0;
      SCROLLINFO si{sizeof si, SIF_RANGE, static_cast<int>(wp), static_cast<int>(lp), 0, 0, 0};
      SetValues(hwnd, si, msg == SBM_SETRANGEREDRAW);
      // The result is the old position, not the clamped one: moving a fresh bar to 10..60 returns
      // 0 although its position is now 10.
      return b.pos;
    }
    case SBM_GETRANGE: {
      sb::Bar b;
      if (!sb::GetBar(hwnd, SB_CTL, &b)) return 0;
      if (wp) *reinterpret_cast<LPINT>(wp) = b.min;
      if (lp) *reinterpret_cast<LPINT>(lp) = b.max;
      return 0;
    }
    case SBM_SETSCROLLINFO: {
      auto* si = reinterpret_cast<const SCROLLINFO*>(lp);
      if (!si) return 0;
      return SetValues(hwnd, *si, wp != 0);
    }
    case SBM_GETSCROLLINFO: {
      auto* si = reinterpret_cast<SCROLLINFO*>(lp);
      sb::Bar b;
      if (!si || !(si->fMask & SIF_ALL) || !sb::GetBar(hwnd, SB_CTL, &b)) return FALSE;
      if (si->fMask & SIF_RANGE) {
        si->nMin = b.min;
        si->nMax = b.max;
      }
      if (si->fMask & SIF_PAGE) si->nPage = b.page;
      if (si->fMask & SIF_POS) si->nPos = b.pos;
      // Outside a drag there is no separate track position, so the current position stands in for
      // it.
      if (si->fMask & SIF_TRACKPOS) si->nTrackPos = b.tracking ? b.trackPos : b.pos;
      return TRUE;
    }
    case SBM_ENABLE_ARROWS: {
      sb::Bar b;
      if (!sb::GetBar(hwnd, SB_CTL, &b)) return FALSE;
      UINT bits = static_cast<UINT>(wp) & ESB_DISABLE_BOTH;
      // FALSE here means that nothing changed, and it also saves a repaint.
      if (b.disabled == bits) return FALSE;
      sb::SetBarDisabled(hwnd, SB_CTL, bits);
      Repaint(hwnd, SB_CTL, sb::kNone);
      return TRUE;
    }
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// The global object below registers the class during static initialization, so RegisterSystemClass
// has to work before globals of other source files are sure to be constructed.
struct Registration {
  Registration() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // The redraw styles invalidate the whole bar on a size change, since the thumb and the far
    // arrow depend on its length.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ScrollBarProc;
    wc.lpszClassName = "ScrollBar";
    pf::user::RegisterSystemClass(wc);
  }
} g_registration;

}  // namespace scrollbarctl_detail
}  // namespace pf::ctl
