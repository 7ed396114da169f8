// Scroll-bar windows of registered windows and the MDI client subclass.
//
// Rules:
//  - A registered window with WS_VSCROLL or WS_HSCROLL gets no scroll bars of the window system:
//    a container window of the class "cpNCSBWindow" lies over each bar's area, holding a scroll
//    control (the window's own, answered to NCM_CREATESCROLLCTL, or a standard one with id 100).
//    The container's extra bytes hold the control (0), the owner (4) and the style word (8):
//    the bar's scroll-bar style bits plus 0x8000 for a full repaint at its next move.
//  - Containers of a child window lie just above it in the z-order; those of a top-level window
//    are popups it owns.
//  - Showing or hiding a bar changes the window's own WS_VSCROLL / WS_HSCROLL and lays the frame
//    out again, which moves or hides the container.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "bevel_state.h"

namespace bevel {

namespace {

// Byte offsets of the container's extra LONGs. Handles are kept there as 32-bit values and widened
// again without sign extension.
constexpr int kControl = 0, kOwner = 4, kStyleWord = 8;
constexpr int kControlId = 100;

// A null container gives a null control, so callers need no separate check for a bar that was
// never created.
HWND ControlOf(HWND container) { return container ? reinterpret_cast<HWND>(static_cast<uintptr_t>(static_cast<DWORD>(GetWindowLongA(container, kControl)))) : nullptr; }
HWND OwnerOf(HWND container) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(static_cast<DWORD>(GetWindowLongA(container, kOwner)))); }

// The low four bits belong to the vertical bar, the next four to the horizontal one: 0x65 splits
// into 0x05 and 0x60. The bits keep their places, so a later mask such as 0x44 serves either bar.
DWORD BarBits(DWORD sbarStyle, int vertical) { return vertical ? (sbarStyle & 0x0Fu) : (sbarStyle & 0xF0u); }

// Creates the container with zero size; MoveScrollWindows places it later. A failed control is
// stored as 0, and the exports then treat the bar as absent.
HWND CreateContainer(NcFrameState* st, int vertical) {
  HWND hwnd = st->hwnd;
  DWORD ws = WinStyle(st);
  HWND parent;
  DWORD style;
  if (ws & WS_CHILD) {
    parent = GetParent(hwnd);
    style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
  } else {
    parent = hwnd;
    style = WS_POPUP | WS_VISIBLE;
  }
  HWND c = CreateWindowExA(0, "cpNCSBWindow", "NCSBWindow", style, 0, 0, 0, 0, parent, nullptr, G().instance, nullptr);
  if (!c) return nullptr;
  SetWindowLongA(c, kOwner, static_cast<LONG>(HandleValue(hwnd)));
  // Any nonzero answer is taken as the control. MoveScrollWindows places it by an inset from its
  // parent's corner, so the application has to create it as a child of the container passed in
  // wParam.
  HWND ctl = reinterpret_cast<HWND>(SendMessageA(hwnd, NCM_CREATESCROLLCTL, reinterpret_cast<WPARAM>(c), vertical));
  if (!ctl) {
    ctl = CreateWindowExA(0, "ScrollBar", "", (vertical ? SBS_VERT : SBS_HORZ) | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                          0, 0, 0, 0, c, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kControlId)), G().instance, nullptr);
    if (ctl) SetScrollRange(ctl, SB_CTL, 0, 100, FALSE);
  }
  SetWindowLongA(c, kControl, static_cast<LONG>(HandleValue(ctl)));
  SetWindowLongA(c, kStyleWord, static_cast<LONG>(BarBits(st->sbarStyle, vertical) | 0x8000u));
  return c;
}

// The state and the control of a registered window's bar (vertical for any bar but 0).
NcFrameState* BarOf(HWND hwnd, int bar, HWND* control) {
  // The callers tell two nulls apart: no state sends the call on to the window system's own bars,
  // while a state without a control ends it with 0 or FALSE.
  NcFrameState* st = StateOf(hwnd);
  *control = st ? ControlOf(st->scrollWnd[bar == SB_HORZ ? 1 : 0]) : nullptr;
  return st;
}

// Shows or removes a bar: the window's scroll style changes and the frame is laid out again.
void ShowBar(NcFrameState* st, int vertical, bool show) {
  DWORD flag = vertical ? WS_VSCROLL : WS_HSCROLL;
  DWORD ws = WinStyle(st);
  // A call that changes nothing causes no new layout. Otherwise the style is stored before
  // ForceFrame, because the layout decides by it which bars get room.
  if (((ws & flag) != 0) == show) return;
  SetWindowLongA(st->hwnd, GWL_STYLE, static_cast<LONG>(show ? (ws | flag) : (ws & ~flag)));
  ForceFrame(st->hwnd);
}

bool IsOwnedScrollWindow(HWND hwnd) {
  // Only the first nine characters are compared, ignoring case. If GetClassNameA fails, the buffer
  // stays empty and the answer is false.
  char cls[16] = {};
  GetClassNameA(hwnd, cls, sizeof cls);
  return _strnicmp(cls, "cpNCSBWin", 9) == 0;
}

// Where a child window's container goes in the z-order: directly above the child among its
// siblings (behind the window that precedes it, or at the top when there is none). A top-level
// window's containers are popups it owns, kept above it by the window system.
HWND AboveOwner(NcFrameState* st) {
  // The window's own containers are stepped over, so neither is ever placed behind itself. With
  // the order A, vertical container, child, the answer is A.
  HWND prev = GetWindow(st->hwnd, GW_HWNDPREV);
  while (prev && (prev == st->scrollWnd[0] || prev == st->scrollWnd[1])) prev = GetWindow(prev, GW_HWNDPREV);
  return prev ? prev : HWND_TOP;
}

}  // namespace

void RaiseScrollWindows(NcFrameState* st) {
  for (HWND c : st->scrollWnd) {
    if (!c || !IsWindow(c) || !IsWindowVisible(c)) continue;
    SetWindowPos(c, AboveOwner(st), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

void CreateScrollWindows(NcFrameState* st) {
  DWORD ws = WinStyle(st);
  // A stored handle that no longer names a window counts as missing, so a repeated call replaces
  // destroyed containers and keeps living ones.
  if ((ws & WS_VSCROLL) && !(st->scrollWnd[0] && IsWindow(st->scrollWnd[0]))) st->scrollWnd[0] = CreateContainer(st, 1);
  if ((ws & WS_HSCROLL) && !(st->scrollWnd[1] && IsWindow(st->scrollWnd[1]))) st->scrollWnd[1] = CreateContainer(st, 0);
}

// Cuts the bars out of rcClient, which must hold the full inner area on entry. From
// (104,122)-(396,296) with both bars 16 wide, the vertical bar gets (380,122)-(396,280), the
// horizontal one (104,280)-(380,296), and the client ends at (380,280).
void LayoutScrollBars(NcFrameState* st) {
  DWORD ws = WinStyle(st);
  const LONG vw = st->metrics[6], hh = st->metrics[7];
  SetRectEmpty(&st->rcVScroll);
  SetRectEmpty(&st->rcHScroll);
  SetRectEmpty(&st->rcSizeBox);
  RECT& c = st->rcClient;
  if (ws & WS_VSCROLL) {
    st->rcVScroll = c;
    if (!(st->sbarStyle & 0x08u)) {
      c.right -= vw;
      st->rcVScroll.left = c.right;
    } else {
      c.left += vw;
      st->rcVScroll.right = c.left;
    }
    // With both bars the vertical one gives up the corner, which becomes the size box: at the top
    // when bit 0x80 puts the horizontal bar there, otherwise at the bottom.
    if (ws & WS_HSCROLL) {
      if (st->sbarStyle & 0x80u) {
        st->rcVScroll.top += hh;
        st->rcSizeBox = {st->rcVScroll.left, st->rcVScroll.top - hh, st->rcVScroll.right, st->rcVScroll.top};
      } else {
        st->rcVScroll.bottom -= hh;
        st->rcSizeBox = {st->rcVScroll.left, st->rcVScroll.bottom, st->rcVScroll.right, st->rcVScroll.bottom + hh};
      }
    }
  }
  // This has to follow the vertical bar: c is already narrowed by then, so the horizontal bar
  // stops short of the size box.
  if (ws & WS_HSCROLL) {
    st->rcHScroll = c;
    if (!(st->sbarStyle & 0x80u)) {
      c.bottom -= hh;
      st->rcHScroll.top = c.bottom;
    } else {
      c.top += hh;
      st->rcHScroll.bottom = c.top;
    }
  }
}

void MoveScrollWindows(NcFrameState* st) {
  if (!st->scrollWnd[0] && !st->scrollWnd[1]) return;
  HWND hwnd = st->hwnd;
  DWORD ws = WinStyle(st);
  st->paintSuppressed = 1;
  for (int k = 0; k < 2; ++k) {
    HWND c = st->scrollWnd[k];
    if (!c || !IsWindow(c)) continue;
    DWORD flag = k == 0 ? WS_VSCROLL : WS_HSCROLL;
    DWORD word = static_cast<DWORD>(GetWindowLongA(c, kStyleWord));
    // The container of a removed bar is hidden, not destroyed, so the control keeps its range and
    // position. The mark 0x8000 makes its next appearance a full repaint.
    if (!(ws & flag)) {
      SetWindowPos(c, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      SetWindowLongA(c, kStyleWord, static_cast<LONG>(word | 0x8000u));
      continue;
    }
    RECT r = k == 0 ? st->rcVScroll : st->rcHScroll;
    DWORD bits = word & 0xFFu;
    // The control leaves room for the outline (metric 0) and the edge (metric 5). Bits 0x05 with
    // both metrics 1 give an inset of 2, so a bar 16 wide holds a control 12 wide.
    int inset = ((bits & 0x44u) ? st->metrics[0] : 0) + ((bits & 0x33u) ? st->metrics[5] : 0);
    int w = r.right - r.left, h = r.bottom - r.top;
    if (HWND ctl = ControlOf(c))
      SetWindowPos(ctl, nullptr, inset, inset, std::max(0, w - 2 * inset), std::max(0, h - 2 * inset),
                   SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
    UINT flags = SWP_NOACTIVATE;
    // The bar rectangles are in screen coordinates. A popup is placed by those directly, but a
    // child container needs its parent's.
    if (ws & WS_CHILD) MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
    // A top-level window's containers stay above it by themselves (owned popups).
    HWND after = nullptr;
    if (ws & WS_CHILD)
      after = AboveOwner(st);
    else
      flags |= SWP_NOZORDER;
    bool repaint = word & 0x8000u;
    if (!repaint) flags |= SWP_NOREDRAW;
    if (!IsWindowVisible(c)) flags |= SWP_SHOWWINDOW;
    SetWindowPos(c, after, r.left, r.top, w, h, flags);
    // The mark is used up by one move; later moves pass SWP_NOREDRAW until it is set again.
    if (repaint) SetWindowLongA(c, kStyleWord, static_cast<LONG>(word & ~0x8000u));
  }
  st->paintSuppressed = 0;
}

}  // namespace bevel

using namespace bevel;

PF_BEGIN_C

BOOL WINAPI CPNCENABLESCROLLBAR(UINT arrows, int bar, HWND hwnd) {
  if (!StateOf(hwnd)) return EnableScrollBar(hwnd, bar, arrows);
  // BarOf takes every value but SB_HORZ for the vertical bar, so SB_BOTH must be split first. Both
  // calls run before the results are joined, and one success is enough.
  if (bar == SB_BOTH) {
    BOOL a = CPNCENABLESCROLLBAR(arrows, SB_VERT, hwnd);
    BOOL b = CPNCENABLESCROLLBAR(arrows, SB_HORZ, hwnd);
    return a || b;
  }
  HWND ctl;
  BarOf(hwnd, bar, &ctl);
  return ctl ? EnableScrollBar(ctl, SB_CTL, arrows) : FALSE;
}

int WINAPI CPNCGETSCROLLPOS(int bar, HWND hwnd) {
  HWND ctl;
  if (!BarOf(hwnd, bar, &ctl)) return GetScrollPos(hwnd, bar);
  return ctl ? GetScrollPos(ctl, SB_CTL) : 0;
}

// The maximum comes before the minimum here, the reverse of GetScrollRange. Without a control both
// outputs stay untouched.
BOOL WINAPI CPNCGETSCROLLRANGE(LPINT maxOut, LPINT minOut, int bar, HWND hwnd) {
  HWND ctl;
  if (!BarOf(hwnd, bar, &ctl)) return GetScrollRange(hwnd, bar, minOut, maxOut);
  return ctl ? GetScrollRange(ctl, SB_CTL, minOut, maxOut) : FALSE;
}

int WINAPI CPNCSETSCROLLPOS(BOOL redraw, int pos, int bar, HWND hwnd) {
  HWND ctl;
  if (!BarOf(hwnd, bar, &ctl)) return SetScrollPos(hwnd, bar, pos, redraw);
  return ctl ? SetScrollPos(ctl, SB_CTL, pos, redraw) : 0;
}

BOOL WINAPI CPNCSETSCROLLRANGE(BOOL redraw, int max, int min, int bar, HWND hwnd) {
  HWND ctl;
  NcFrameState* st = BarOf(hwnd, bar, &ctl);
  if (!st) return SetScrollRange(hwnd, bar, min, max, redraw);
  if (!ctl) return FALSE;
  BOOL r = SetScrollRange(ctl, SB_CTL, min, max, redraw);
  // Equal limits leave nothing to scroll and remove the bar: 5 to 5 hides it, 0 to 100 brings it
  // back.
  ShowBar(st, bar != SB_HORZ, max != min);
  return r;
}

BOOL WINAPI CPNCSHOWSCROLLBAR(BOOL show, int bar, HWND hwnd) {
  NcFrameState* st = StateOf(hwnd);
  if (!st) return ShowScrollBar(hwnd, bar, show);
  if (bar == SB_BOTH) {
    BOOL a = CPNCSHOWSCROLLBAR(show, SB_VERT, hwnd);
    BOOL b = CPNCSHOWSCROLLBAR(show, SB_HORZ, hwnd);
    return a || b;
  }
  HWND ctl;
  BarOf(hwnd, bar, &ctl);
  if (!ctl) return FALSE;
  BOOL r = ShowScrollBar(ctl, SB_CTL, show);
  // The state is looked up again because ShowScrollBar can run window procedures, which may have
  // released the window meanwhile.
  if ((st = StateOf(hwnd)) != nullptr) ShowBar(st, bar != SB_HORZ, show != 0);
  return r;
}

// Stores the bits without laying anything out: new sides and insets take effect at the next layout
// and move.
DWORD WINAPI CPNCSETSBARSTYLE(DWORD style, HWND hwnd) {
  NcFrameState* st = StateOf(hwnd);
  if (!st) return BEVEL_NOT_REGISTERED;
  DWORD old = st->sbarStyle;
  st->sbarStyle = style;
  if (st->scrollWnd[0] && IsWindow(st->scrollWnd[0])) SetWindowLongA(st->scrollWnd[0], kStyleWord, static_cast<LONG>(style & 0x0Fu));
  if (st->scrollWnd[1] && IsWindow(st->scrollWnd[1])) SetWindowLongA(st->scrollWnd[1], kStyleWord, static_cast<LONG>(style & 0xF0u));
  return old;
}

BOOL CALLBACK BevelEnumMDIChildProc(HWND hwnd, LPARAM disable) {
  if (!IsOwnedScrollWindow(hwnd)) return TRUE;
  bool enabled = IsWindowEnabled(hwnd) != 0;
  if (disable && enabled) EnableWindow(hwnd, FALSE);
  if (!disable && !enabled) EnableWindow(hwnd, TRUE);
  return TRUE;
}

LRESULT CALLBACK BevelMDIClientProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // The state belongs to the frame, the parent of the MDI client, not to the client itself.
  NcFrameState* st = StateOf(GetParent(hwnd));
  if (!st) return DefWindowProcA(hwnd, msg, wp, lp);
  const WNDPROC prev = st->prevMdiProc;
  if (msg == WM_MDITILE || msg == WM_MDICASCADE) {
    // The scroll-bar windows beside the MDI children are disabled for the arrangement, which
    // skips disabled windows, and enabled again afterwards.
    EnumChildWindows(hwnd, &BevelEnumMDIChildProc, 1);
    CallPrev(prev, hwnd, msg, wp | MDITILE_SKIPDISABLED, lp);
    EnumChildWindows(hwnd, &BevelEnumMDIChildProc, 0);
    return 0;
  }
  return CallPrev(prev, hwnd, msg, wp, lp);
}

LRESULT CALLBACK BevelScrollBarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      HWND owner = OwnerOf(hwnd);
      // With the owner gone, minimised or hidden there is nothing to frame. ValidateRect is needed
      // because an area left invalid would bring WM_PAINT again and again.
      if (!owner || !IsWindow(owner) || IsIconic(owner) || !IsWindowVisible(owner)) {
        ShowWindow(hwnd, SW_HIDE);
        ValidateRect(hwnd, nullptr);
        return 0;
      }
      if (GetWindowLongA(owner, GWL_STYLE) & WS_CHILD) {
        HWND prev = GetWindow(owner, GW_HWNDPREV);
        NcFrameState* os = StateOf(owner);
        if (os && prev != os->scrollWnd[0] && prev != os->scrollWnd[1])
          SetWindowPos(hwnd, AboveOwner(os), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW | SWP_NOACTIVATE);
      }
      DWORD word = static_cast<DWORD>(GetWindowLongA(hwnd, kStyleWord));
      NcFrameState* st = StateOf(owner);
      if ((word & 0xFFu) == 0 || !st) return DefWindowProcA(hwnd, msg, wp, lp);
      bool vertical = st->scrollWnd[0] == hwnd;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      // The owner's state is lent to this paint. Its DC, rectangle, brush and off-screen flag are
      // kept in locals and put back before EndPaint, so the owner's own painting finds them
      // unchanged.
      HDC keepDC = st->paintDC;
      RECT keepWindow = st->rcWindow;
      HBRUSH keepBrush = st->ansBrush;
      uint16_t keepOff = st->offScreen;
      st->paintDC = dc;
      GetClientRect(hwnd, &st->rcWindow);
      st->offScreen = 0;
      RECT client;
      GetClientRect(hwnd, &client);
      uint16_t state = vertical ? 2 : 4;
      RECT R = client;
      // R shrinks before the edge is drawn, so the edge lies inside the outline: with width 1 the
      // outline has column 0 and the edge column 1.
      if (word & 0x44u) {
        Query(st, 2, 0, 0x400, 0, state);
        InflateRect(&R, -st->metrics[0], -st->metrics[0]);
        Outline(st, dc, R, st->ansBrush);
      }
      if (word & 0x33u) {
        // Both answers arrive in ansColor, so the first must be copied before the second query
        // overwrites it.
        Query(st, 1, 1, 0x400, 0, state);
        COLORREF hi = st->ansColor;
        Query(st, 1, 2, 0x400, 0, state);
        COLORREF sh = st->ansColor;
        // Bits 0x11 put the highlight first for a raised edge; with only 0x22 set the colours
        // change places. If both are set, 0x11 wins.
        if (word & 0x11u)
          Edge(st, dc, R, hi, sh);
        else
          Edge(st, dc, R, sh, hi);
      }
      st->paintDC = keepDC;
      st->rcWindow = keepWindow;
      st->ansBrush = keepBrush;
      st->offScreen = keepOff;
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_NCACTIVATE: {
      HWND owner = OwnerOf(hwnd);
      // The container's handle goes along in lParam, which lets the owner recognise that
      // activation moved to its own scroll bar.
      if (owner && IsWindow(owner)) SendMessageA(owner, WM_NCACTIVATE, wp, reinterpret_cast<LPARAM>(hwnd));
      return DefWindowProcA(hwnd, msg, wp, lp);
    }
    case WM_MOUSEACTIVATE: {
      HWND owner = OwnerOf(hwnd);
      if (!owner) return MA_NOACTIVATEANDEAT;
      NcFrameState* st = StateOf(owner);
      if (!st) return 0;
      // While a modal dialog is open a click never reaches the bar: it activates the dialog, or
      // beeps if that is already active.
      if (st->modalDialog && IsWindow(st->modalDialog)) {
        if (GetActiveWindow() == st->modalDialog)
          MessageBeep(0);
        else
          SetActiveWindow(st->modalDialog);
        return MA_NOACTIVATEANDEAT;
      }
      if (!IsMdiChild(st)) return DefWindowProcA(hwnd, msg, wp, lp);
      HWND active = reinterpret_cast<HWND>(SendMessageA(st->mdiClient, WM_MDIGETACTIVE, 0, 0));
      if (active == owner) return DefWindowProcA(hwnd, msg, wp, lp);
      SendMessageA(st->mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(owner), 0);
      // The click that activates the MDI child is eaten. The message is posted again, and on that
      // pass the owner is normally active and the default handling applies.
      PostMessageA(hwnd, WM_MOUSEACTIVATE, wp, lp);
      return MA_NOACTIVATEANDEAT;
    }
    case WM_SIZE: {
      HWND owner = OwnerOf(hwnd);
      NcFrameState* st = StateOf(owner);
      if ((GetWindowLongA(hwnd, kStyleWord) & 0xFFFF) != 0 || (st && IsMdiChild(st))) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case WM_MOVE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_HSCROLL:
    case WM_VSCROLL: {
      HWND owner = OwnerOf(hwnd);
      // The control notifies its parent, the container. Passing the message on unchanged makes the
      // owner see it as coming from a bar of its own.
      if (owner && IsWindow(owner)) SendMessageA(owner, msg, wp, lp);
      return 0;
    }
    case WM_SHOWWINDOW:
      if (wp) {
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateWindow(hwnd);
      }
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

PF_END_C
