// The non-client geometry of a registered window, its hit test and sizing limits, and the frame
// window procedure that every registered window is subclassed with.
//
// Rules:
//  - All rectangles of the state are in screen coordinates; caption-button placements are
//    relative to the window's top-left corner and come from the button's last painting.
//  - The previous procedure of a message is read from the window's own state when the message
//    arrives and kept for that message, so that nested sends between registered windows (a frame
//    forwarding WM_NCACTIVATE to its MDI client, a scroll-bar window forwarding it to its owner)
//    each reach their own window's previous procedure.
#include <windows.h>

#include <algorithm>

#include "bevel_state.h"

namespace bevel {

namespace {

// Right and bottom edges are outside, so two rectangles that touch never both claim a point: with
// left 10 and right 20, x = 19 is in and x = 20 is not.
bool In(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
// A placement holds an offset in left and top but a width and height in right and bottom. A window
// at 100,50 with placement {5, 3, 18, 16} gives {105, 53, 123, 69}.
RECT Placed(const RECT& window, const RECT& placement) {
  return RECT{window.left + placement.left, window.top + placement.top,
              window.left + placement.left + placement.right, window.top + placement.top + placement.bottom};
}

// Loads the bitmap once to learn its size and keeps the answer. A width of -1 means not yet tried;
// a bitmap that fails to load leaves 0 by 0, which is not tried again.
SIZE SysMenuImageSize() {
  static SIZE size{-1, -1};
  if (size.cx < 0) {
    size = {0, 0};
    if (HBITMAP b = LoadBitmapA(G().instance, "SYSMENU_BMP")) {
      BITMAP bm{};
      GetObjectA(b, sizeof bm, &bm);
      size = {bm.bmWidth, bm.bmHeight};
      DeleteObject(b);
    }
  }
  return size;
}

HWND ActiveMdiChild(const NcFrameState* st, BOOL* maximized) {
  *maximized = FALSE;
  if (!st->mdiClient || !IsWindow(st->mdiClient)) return nullptr;
  return reinterpret_cast<HWND>(SendMessageA(st->mdiClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(maximized)));
}

}  // namespace

// The previous procedure must go through CallWindowProcA, because the value can be a conversion
// handle and not a plain function address. With no previous procedure the default one answers.
LRESULT CallPrev(WNDPROC prev, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (!prev) return DefWindowProcA(hwnd, msg, wp, lp);
  return CallWindowProcA(prev, hwnd, msg, wp, lp);
}

// Works from the outside in: caption, frame, corners, client, system box, menu bar, scroll bars,
// buttons. Each step reads what the earlier ones left, so the order matters. For a bordered window
// {0, 0, 200, 150} without style 0x8000, frame width 4 and caption height 20, the caption is {4,
// 4, 196, 24}, the inner rectangle {4, 4, 196, 146}, and the client starts at y = 24.
void Layout(NcFrameState* st, const RECT& proposed) {
  st->rcWindow = proposed;
  const LONG fw = st->metrics[1], cs = st->metrics[2];
  LONG ch = st->metrics[3];
  bool border = HasStyle(st, WS_BORDER);
  const RECT& w = st->rcWindow;
  if (HasCaption(st)) {
    st->rcCaption = w;
    st->rcCaption.bottom = w.top + ch;
    if (!(st->style & 0x8000u) && border) {
      st->rcCaption.left += fw;
      st->rcCaption.top += fw;
      st->rcCaption.bottom += fw;
      st->rcCaption.right -= fw;
    }
  } else {
    ch = 0;
    SetRectEmpty(&st->rcCaption);
  }
  RECT base = w;
  // With style 0x8000 the caption spans the full window width and the frame begins below it.
  // Without it the frame encloses the caption, and the caption height comes off the client further
  // down instead.
  if (st->style & 0x8000u) base.top += ch;
  st->rcOuter = st->rcInner = base;
  for (RECT& c : st->rcCorner) SetRectEmpty(&c);
  if (border) {
    InflateRect(&st->rcInner, -fw, -fw);
    // Squares with side cs, clockwise from the top left. HitTest pairs them by index with its own
    // table of corner codes, so both orders must stay the same.
    st->rcCorner[0] = {base.left, base.top, base.left + cs, base.top + cs};
    st->rcCorner[1] = {base.right - cs, base.top, base.right, base.top + cs};
    st->rcCorner[2] = {base.right - cs, base.bottom - cs, base.right, base.bottom};
    st->rcCorner[3] = {base.left, base.bottom - cs, base.left + cs, base.bottom};
  }
  st->rcClient = st->rcInner;
  if (!(st->style & 0x8000u)) st->rcClient.top += ch;
  st->rcButton[3] = Placed(w, st->placement[3]);
  if (HasStyle(st, WS_SYSMENU)) {
    // A system box in the menu bar sits directly below the caption, or at the client's top when
    // there is none. It must be placed before LayoutMenuBar, which starts the first item to the
    // right of it.
    if (st->sysInMenuBar) {
      SIZE s = SysMenuImageSize();
      LONG left = HasCaption(st) ? st->rcCaption.left : st->rcClient.left;
      LONG top = HasCaption(st) ? st->rcCaption.bottom : st->rcClient.top;
      st->rcSysBox = {left, top, left + s.cx, top + s.cy};
      st->rcSysImage = {0, 0, s.cx, s.cy};
    } else {
      st->rcSysBox = st->rcButton[3];
      st->rcSysImage = st->placement[3];
    }
  } else {
    SetRectEmpty(&st->rcSysBox);
  }
  SetRectEmpty(&st->rcMenu);
  if (HasMenuItems(st)) {
    LayoutMenuBar(st);
    // The client begins where the last menu row ends. The minimum keeps its top from passing its
    // bottom when the window is too low for the bar.
    st->rcClient.top = std::min(st->rcClient.bottom, st->rcMenu.bottom);
  } else {
    st->itemCount = 0;
  }
  LayoutScrollBars(st);
  MoveScrollWindows(st);
  // Slot 0 minimizes, slot 1 maximizes and slot 2 restores. Slots 1 and 2 are never both filled:
  // the one that does not apply stays empty, and an empty rectangle contains no point in the hit
  // test.
  for (int i = 0; i < 3; ++i) SetRectEmpty(&st->rcButton[i]);
  if (HasStyle(st, WS_MINIMIZEBOX)) st->rcButton[0] = Placed(w, st->placement[0]);
  if (HasStyle(st, WS_MAXIMIZEBOX)) {
    if (WinStyle(st) & WS_MAXIMIZE)
      st->rcButton[2] = Placed(w, st->placement[2]);
    else
      st->rcButton[1] = Placed(w, st->placement[1]);
  }
}

namespace {

// Tests the parts from the client outwards and returns at the first match. Where parts overlap,
// the earlier test wins, so the order of the tests is part of the result.
LRESULT HitTest(NcFrameState* st, POINT p) {
  DWORD ws = WinStyle(st);
  // The frame's parts were measured at the last size change: a window moved since (a child with its
  // parent, or any window by a plain move) is measured again where it stands.
  RECT now;
  GetWindowRect(st->hwnd, &now);
  if (!EqualRect(&now, &st->rcWindow)) Layout(st, now);
  if (!In(st->rcWindow, p)) return HTNOWHERE;
  if (In(st->rcClient, p)) return HTCLIENT;
  if (In(st->rcMenu, p)) return HTMENU;
  if (In(st->rcCaption, p)) {
    // When the box lives in the menu bar, a point on it has been answered as HTMENU above;
    // HTSYSMENU is kept for a box in the caption.
    if (In(st->rcSysBox, p) && !st->sysInMenuBar) return HTSYSMENU;
    if (In(st->rcButton[0], p)) return HTREDUCE;
    if (In(st->rcButton[1], p) || In(st->rcButton[2], p)) return HTZOOM;
    return HTCAPTION;
  }
  bool v = ws & WS_VSCROLL, h = ws & WS_HSCROLL;
  if (v && h && In(st->rcSizeBox, p)) return HTGROWBOX;
  // The scroll bars are windows of their own. HTTRANSPARENT makes the system look on among the
  // thread's other windows under the point.
  if ((v && In(st->rcVScroll, p)) || (h && In(st->rcHScroll, p))) return HTTRANSPARENT;
  // What is left to test is the ring between the outer and inner rectangles, that is, the frame
  // itself.
  if (!In(st->rcOuter, p) || In(st->rcInner, p)) return HTNOWHERE;
  if (!(ws & (WS_MAXIMIZE | WS_MINIMIZE)) && (ws & WS_THICKFRAME)) {
    static const LRESULT kCorners[4] = {HTTOPLEFT, HTTOPRIGHT, HTBOTTOMRIGHT, HTBOTTOMLEFT};
    // Corners come before sides because each corner square also covers a piece of two sides.
    for (int i = 0; i < 4; ++i)
      if (In(st->rcCorner[i], p)) return kCorners[i];
    if (p.x <= st->rcInner.left) return HTLEFT;
    if (p.x >= st->rcInner.right) return HTRIGHT;
    if (p.y <= st->rcInner.top) return HTTOP;
    if (p.y >= st->rcInner.bottom) return HTBOTTOM;
  }
  if (HasStyle(st, WS_DLGFRAME | WS_BORDER)) return HTBORDER;
  return HTNOWHERE;
}

// Turns the proposed window rectangle into the client rectangle in place. A child's rectangle
// arrives in its parent's client coordinates while the state is kept in screen coordinates, so it
// is mapped there for Layout and the result is mapped back.
void CalcSize(NcFrameState* st, RECT* r) {
  // From here on NcActivate may paint the frame, and WM_SHOWWINDOW no longer has to force a first
  // layout.
  st->laidOut = 1;
  RECT w = *r;
  HWND parent = (WinStyle(st) & WS_CHILD) ? GetParent(st->hwnd) : nullptr;
  if (parent) MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&w), 2);
  Layout(st, w);
  RECT c = st->rcClient;
  // A window smaller than its own frame would give an inverted client; it becomes one of zero
  // height or width.
  if (c.bottom < c.top) c.bottom = c.top;
  if (c.right < c.left) c.right = c.left;
  if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&c), 2);
  *r = c;
}

// The maximized window is made larger than its area and moved up and left by the same frame width,
// so the frame falls outside. An MDI child also hides its caption: in a client of 600 by 400 with
// frame 4 and caption 20, the size is 608 by 428 and the position -4,-24, which puts the child's
// client area at 0,0.
void MinMax(NcFrameState* st, MINMAXINFO* mmi) {
  DWORD ws = WinStyle(st);
  bool mdiChild = IsMdiChild(st);
  LONG w = GetSystemMetrics(SM_CXFULLSCREEN);
  LONG h = GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION);
  LONG f = (HasStyle(st, WS_BORDER) && (!(st->style & 0x8000u) || mdiChild)) ? st->metrics[1] : 0;
  LONG c = 0;
  if (mdiChild) {
    RECT r;
    GetWindowRect(st->mdiClient, &r);
    w = r.right - r.left;
    h = r.bottom - r.top;
    if (HasCaption(st)) c = st->metrics[3];
  }
  mmi->ptMaxSize = {w + 2 * f, h + 2 * f + c};
  mmi->ptMaxTrackSize = {w + 2 * f, h + 2 * f};
  mmi->ptMaxPosition = {-f, -(f + c)};
  // The right member of a placement is a width, so this is the room for three caption buttons plus
  // a fixed 45. The loop below raises it until the widest menu item fits on a row of its own.
  LONG minW = st->placement[0].right + st->placement[1].right + st->placement[3].right + 45;
  if (HasMenuItems(st)) {
    LONG extra = 2 * st->metrics[1];
    if (st->style & (0x100u | 0x200u)) extra += 2;
    if (st->style & 0x400u) extra += 2;
    for (int i = 0; i < st->itemCount; ++i)
      minW = std::max(minW, st->items[i].rect.right - st->items[i].rect.left + extra);
  }
  // The width only grows from what the caller passed in, while the height is set outright to the
  // caption and both frame edges.
  mmi->ptMinTrackSize.x = std::max(mmi->ptMinTrackSize.x, minW);
  mmi->ptMinTrackSize.y = st->metrics[3] + 2 * st->metrics[1];
  (void)ws;
}

// Records the new state, moves the keyboard hook, repaints the frame and passes the message on.
// The result of the previous procedure is dropped at the end, and 1 is returned so that the change
// goes through.
LRESULT NcActivate(NcFrameState* st, WNDPROC prev, WPARAM wp, LPARAM lp) {
  HWND hwnd = st->hwnd;
  DWORD ws = WinStyle(st);
  if (wp) {
    // A top-level window that is already active returns before any repaint and without calling the
    // previous procedure.
    if (!(ws & WS_CHILD) && st->activation == 2) return 0;
    st->activation = 2;
    if (!(ws & WS_CHILD)) InstallKeyboardHook(st);
  } else {
    HWND other = reinterpret_cast<HWND>(lp);
    // Losing activation to one of the window's own scroll bars does not count: the frame keeps its
    // active look and its keyboard hook.
    if (other && (other == st->scrollWnd[0] || other == st->scrollWnd[1])) return 1;
    st->activation = 1;
    RemoveKeyboardHook(st);
  }
  if (ws & WS_MINIMIZE) {
    if (IsMdiChild(st)) {
      // The title under a minimized MDI child is a separate window in the MDI client, owned by the
      // child. It is found through its owner, then shown and redrawn.
      for (HWND c = GetWindow(st->mdiClient, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetWindow(c, GW_OWNER) == hwnd) {
          SendMessageA(c, WM_SHOWWINDOW, TRUE, 0);
          InvalidateRect(c, nullptr, TRUE);
          break;
        }
      return 1;
    }
    return CallPrev(prev, hwnd, WM_NCACTIVATE, wp, lp);
  }
  if (st->laidOut && IsWindowVisible(hwnd)) {
    HDC dc = GetWindowDC(hwnd);
    if (HasStyle(st, WS_BORDER)) PaintFrame(st, dc);
    if (HasCaption(st)) {
      RestoreBlink(st);
      // Only the low byte goes back to normal. The exit marks in the high byte must survive,
      // because the code that opened the popup reads them after it closes.
      if (!st->sysInMenuBar) st->sysBoxState = (st->sysBoxState & 0xFF00) | kNormal;
      PaintCaption(st, dc);
    }
    ReleaseDC(hwnd, dc);
    if (!wp) EndMenuMode(st);
  }
  if (!(ws & WS_CHILD) && st->mdiClient && IsWindow(st->mdiClient)) SendMessageA(st->mdiClient, WM_NCACTIVATE, wp, lp);
  // The sends above can end in this window being destroyed. When the state no longer belongs to
  // the window, st must not be touched again.
  if (StateOf(hwnd) != st) return 1;
  CallPrev(prev, hwnd, WM_NCACTIVATE, wp, lp);
  return 1;
}

// The capture sends the following moves and the release to this window wherever the mouse goes;
// ButtonMouse relies on that to see the button left and entered again.
void PressButton(NcFrameState* st, int index) {
  SetCapture(st->hwnd);
  st->pressedButton = static_cast<int16_t>(index);
  st->buttonStates[index] = 2;
  PaintButton(st, index);
}

LRESULT NcButtonDown(NcFrameState* st, WNDPROC prev, UINT msg, WPARAM wp, LPARAM lp) {
  HWND hwnd = st->hwnd;
  int hit = static_cast<int>(wp);
  // Non-client messages carry screen coordinates. The casts to short keep negative values, which
  // occur on a monitor left of or above the primary one.
  POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
  bool dbl = msg == WM_NCLBUTTONDBLCLK;
  DWORD ws = WinStyle(st);
  if (hit != HTSYSMENU && hit != HTMENU && !st->childSysMenu) EndMenuMode(st);
  if (hit == HTREDUCE || hit == HTZOOM) {
    PressButton(st, hit == HTREDUCE ? 0 : (ws & WS_MAXIMIZE) ? 2 : 1);
    return 0;
  }
  // With the system box in the menu bar, slot 3 is a button in the caption. The hit test reports
  // it as plain HTCAPTION, so it is looked for here; releasing on it posts SC_CLOSE.
  if (st->sysInMenuBar && !(ws & WS_MINIMIZE) && hit == HTCAPTION && In(st->rcButton[3], p)) {
    SetFocus(hwnd);
    PressButton(st, 3);
    return 0;
  }
  if (dbl && hit == HTMENU && st->sysInMenuBar && In(st->rcSysBox, p)) {
    PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    return 0;
  }
  if (!(ws & WS_CHILD) && st->mdiClient) {
    BOOL maxed;
    HWND child = ActiveMdiChild(st, &maxed);
    // While an MDI child is maximized, the first menu item stands for the child's system box, so a
    // double click there closes the child and not the frame.
    if (dbl && hit == HTMENU && child && maxed && st->itemCount > 0 && In(st->items[0].rect, p)) {
      PostMessageA(child, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    }
    return CallPrev(prev, hwnd, msg, wp, lp);
  }
  if (hit == HTCAPTION) {
    if (dbl) {
      PostMessageA(hwnd, WM_SYSCOMMAND, (ws & (WS_MAXIMIZE | WS_MINIMIZE)) ? SC_RESTORE : SC_MAXIMIZE, 0);
      return 0;
    }
    // Swallowing the press keeps a maximized window from being dragged by its caption.
    if (ws & WS_MAXIMIZE) return 0;
  }
  return CallPrev(prev, hwnd, msg, wp, lp);
}

// Follows the button that PressButton captured. Captured messages are in client coordinates, so
// the client's origin is added to compare with the screen rectangle: with the client's left at
// 104, an x of -10 means 94.
void ButtonMouse(NcFrameState* st, UINT msg, WPARAM wp, LPARAM lp) {
  int b = st->pressedButton;
  POINT p{static_cast<short>(LOWORD(lp)) + st->rcClient.left, static_cast<short>(HIWORD(lp)) + st->rcClient.top};
  bool inside = In(st->rcButton[b], p);
  if (msg == WM_MOUSEMOVE) {
    if (!(wp & MK_LBUTTON)) return;
    uint16_t want = inside ? 2 : 1;
    if (st->buttonStates[b] != want) {
      st->buttonStates[b] = want;
      PaintButton(st, b);
    }
    return;
  }
  ReleaseCapture();
  // The press is over before anything is painted or posted, so later mouse messages are no longer
  // taken for this button.
  st->pressedButton = -1;
  if (!inside) {
    if (st->buttonStates[b] != 1) {
      st->buttonStates[b] = 1;
      PaintButton(st, b);
    }
    return;
  }
  st->buttonStates[b] = 1;
  PaintButton(st, b);
  static const UINT kCommands[4] = {SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE, SC_CLOSE};
  // The command is posted, so that this mouse message is finished before the window is resized or
  // closed. The table follows the slot numbers.
  PostMessageA(st->hwnd, WM_SYSCOMMAND, kCommands[b], b == 3 ? lp : 0);
}

// Runs after the window has answered a query for a bitmap menu item and replaces that answer while
// an MDI child is maximized: the first item takes the child's system-box picture and the last one
// a picture from the child's query 128 or a default. A null result is allowed; DrawItem then
// inverts the item's other picture.
void QueryFromMdiChild(NcFrameState* st, NcPaintQuery* q) {
  if (!q || q->kind != 512 || !st->mdiClient || (WinStyle(st) & WS_CHILD)) return;
  BOOL maxed;
  HWND child = ActiveMdiChild(st, &maxed);
  NcFrameState* cs = StateOf(child);
  if (!child || !maxed || !cs || st->itemCount == 0) return;
  uint16_t state = q->state, item = q->item;
  if (item == 0) {
    Query(cs, 16, 0, 0, 0, state);
    HBITMAP b = cs->ansBitmap;
    if (!b) b = state == 1 ? DefBitmap(16) : nullptr;
    st->ansBitmap = b;
  } else if (item == st->itemCount - 1) {
    Query(cs, 128, 0, 0, 0, state);
    HBITMAP b = cs->ansBitmap;
    if (!b) b = DefBitmap(state == 1 ? 21 : 22);
    st->ansBitmap = b;
  }
  st->query = *q;
}

LRESULT SysCommand(NcFrameState* st, WNDPROC prev, WPARAM wp, LPARAM lp) {
  HWND hwnd = st->hwnd;
  DWORD ws = WinStyle(st);
  if (ws & WS_MINIMIZE) return CallPrev(prev, hwnd, WM_SYSCOMMAND, wp, lp);
  // The system uses the low four bits of the command for itself, so they are masked off before
  // comparing.
  UINT cmd = static_cast<UINT>(wp & 0xFFF0);
  if (cmd == SC_KEYMENU) {
    if (OpenByKeyboard(st, 0, static_cast<int>(lp))) return 0;
    if (StateOf(hwnd) != st) return 0;
    return CallPrev(prev, hwnd, WM_SYSCOMMAND, wp, lp);
  }
  if (cmd == SC_MOUSEMENU) {
    if (!st->menuActive && HasMenuItems(st)) {
      // menuActive marks an open menu session, so WM_INITMENU is sent once when it starts and not
      // again for each move of the mouse.
      st->menuActive = 1;
      SendMessageA(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(st->keptMenu), 0);
    }
    if (StateOf(hwnd) == st) MouseInBar(st, POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
    return 0;
  }
  if ((ws & WS_CHILD) && (ws & (WS_VSCROLL | WS_HSCROLL))) {
    if (cmd == SC_MINIMIZE) {
      // The scroll styles are taken off just while the containers are moved for the minimized
      // window, then put back so that the window is unchanged for the previous procedure.
      SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(ws & ~(WS_VSCROLL | WS_HSCROLL)));
      MoveScrollWindows(st);
      SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(ws));
    } else if (cmd == SC_RESTORE) {
      for (HWND sb : st->scrollWnd)
        if (sb) SetWindowLongA(sb, 8, GetWindowLongA(sb, 8) | 0x8000);
    }
  }
  return CallPrev(prev, hwnd, WM_SYSCOMMAND, wp, lp);
}

// Sorts a command by origin. Identifiers from 0xF000 are system commands chosen in a popup and go
// on as WM_SYSCOMMAND; others first clear the menu bar and then reach the previous procedure.
LRESULT Command(NcFrameState* st, WNDPROC prev, WPARAM wp, LPARAM lp) {
  HWND hwnd = st->hwnd;
  UINT id = LOWORD(wp);
  if (id >= 0xF000) {
    st->current = kNoSelection;
    st->sysBoxState = kNormal;
    if (G().filterWnd == hwnd && G().filterHook) {
      UnhookWindowsHookEx(G().filterHook);
      G().filterHook = nullptr;
      G().filterWnd = nullptr;
    }
    // SC_CLOSE is posted because this call may come from inside TrackPopup, whose callers still
    // use the state; by the time it arrives, they have returned.
    if (id == SC_CLOSE)
      PostMessageA(hwnd, WM_SYSCOMMAND, id, lp);
    else
      SendMessageA(hwnd, WM_SYSCOMMAND, id, lp);
    return 0;
  }
  if (lp == 0 && HIWORD(wp) == 0 && st->trackedItem >= 0) {
    int t = st->trackedItem;
    st->trackedItem = -1;
    st->current = kNoSelection;
    RestoreBlink(st);
    // OpenMenuItem takes a state of normal after the popup has closed as the sign that a command
    // has already cleaned up the item, and then leaves the selection alone.
    if (t < st->itemCount) st->items[t].state = kNormal;
    HDC dc = GetWindowDC(hwnd);
    PaintMenuBar(st, dc);
    ReleaseDC(hwnd, dc);
  }
  // TrackPopup sends its command while trackedPopup is still set. Posting it again makes it arrive
  // after the popup has been put away; the second time this test fails and the command goes
  // through.
  if (st->trackedPopup) {
    PostMessageA(hwnd, WM_COMMAND, wp, lp);
    return 0;
  }
  return CallPrev(prev, hwnd, WM_COMMAND, wp, lp);
}

LRESULT SetText(NcFrameState* st, WNDPROC prev, WPARAM wp, LPARAM lp) {
  HWND hwnd = st->hwnd;
  DWORD ws = WinStyle(st);
  // The default handling of WM_SETTEXT draws the system's own caption. With the caption bits off
  // it stores the text without drawing; the style is put back afterwards and the library's caption
  // is painted.
  SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(ws & ~(WS_BORDER | WS_DLGFRAME)));
  LRESULT r = CallPrev(prev, hwnd, WM_SETTEXT, wp, lp);
  if (!IsWindow(hwnd)) return r;
  SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(ws));
  if (StateOf(hwnd) != st) return r;
  if ((ws & WS_VISIBLE) && HasCaption(st) && !(ws & WS_MINIMIZE)) {
    st->textLength = 0;
    Query(st, 8, 0, 0, 0, st->activation);
    MeasureCaption(st, st->ansFont);
    HDC dc = GetWindowDC(hwnd);
    PaintCaption(st, dc);
    ReleaseDC(hwnd, dc);
  }
  return r;
}

void RebuildColours(NcFrameState* st) {
  static const struct {
    int index, color;
  } kBrushes[] = {{3, COLOR_WINDOWFRAME}, {5, COLOR_ACTIVEBORDER}, {6, COLOR_INACTIVEBORDER}, {10, COLOR_ACTIVECAPTION},
                  {11, COLOR_INACTIVECAPTION}, {24, COLOR_MENU}, {27, COLOR_MENU}, {29, COLOR_HIGHLIGHT}};
  for (const auto& b : kBrushes) CPNCSETDEFAULT(HandleValue(CreateSolidBrush(GetSysColor(b.color))), b.index);
  CPNCSETDEFAULT(GetSysColor(COLOR_CAPTIONTEXT), 12);
  CPNCSETDEFAULT(GetSysColor(COLOR_INACTIVECAPTIONTEXT), 13);
  CPNCSETDEFAULT(GetSysColor(COLOR_MENUTEXT), 26);
  CPNCSETDEFAULT(GetSysColor(COLOR_HIGHLIGHTTEXT), 28);
  uint16_t s = st->sysBoxState & 0xFF;
  // A selected box asks for the same picture as an open one.
  Query(st, 16, 0, 0, 0, s == kSelected ? kOpen : s);
  if (st->sysBoxBitmap) DeleteObject(st->sysBoxBitmap);
  st->sysBoxBitmap = st->ansBitmap ? RecolourSysBox(st->ansBitmap) : nullptr;
}

}  // namespace

}  // namespace bevel

using namespace bevel;

// Grows a client rectangle to the window that holds it. With a frame of 4, a caption of 20, a menu
// of 18 and any of the 0xC40000 bits, {0, 0, 200, 100} becomes {-4, -42, 204, 104}. The caption
// height is added whatever the style says, so a caller without a caption must pass 0 in m[3].
PF_BEGIN_C

void WINAPI CPNCADJUSTWINDOWRECT(int, int, const LONG* m, int menu, DWORD style, RECT* r) {
  if (!m || !r) return;
  if (style & 0xC40000u) InflateRect(r, m[1], m[1]);
  if (menu) r->top -= m[4];
  r->top -= m[3];
  if (style & WS_HSCROLL) r->bottom += m[7];
  if (style & WS_VSCROLL) r->right += m[6];
}

LRESULT CALLBACK BevelFrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  NcFrameState* st = StateOf(hwnd);
  if (!st) return DefWindowProcA(hwnd, msg, wp, lp);
  const WNDPROC prev = st->prevProc;  // this message's previous procedure
  switch (msg) {
    case WM_NCCALCSIZE:
      if (WinStyle(st) & WS_MINIMIZE) return CallPrev(prev, hwnd, msg, wp, lp);
      if (lp) CalcSize(st, reinterpret_cast<RECT*>(lp));
      return 0;
    case WM_NCHITTEST:
      return HitTest(st, POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
    case WM_WINDOWPOSCHANGING: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
      DWORD ws = WinStyle(st);
      // A maximized MDI child is held to the position and size from MinMax at each change,
      // whatever the caller asked for.
      if (pos && IsMdiChild(st) && (ws & WS_MAXIMIZE)) {
        MINMAXINFO mmi{};
        MinMax(st, &mmi);
        pos->x = mmi.ptMaxPosition.x;
        pos->y = mmi.ptMaxPosition.y;
        pos->cx = mmi.ptMaxSize.x;
        pos->cy = mmi.ptMaxSize.y;
        return 0;
      }
      // The containers are separate windows and do not move by themselves. The target rectangle is
      // worked out in screen coordinates before the move, so that Layout can place them along with
      // it.
      if (pos && (ws & (WS_VSCROLL | WS_HSCROLL))) {
        if (pos->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) {
          bool show = pos->flags & SWP_SHOWWINDOW;
          for (HWND sb : st->scrollWnd)
            if (sb && (IsWindowVisible(sb) != 0) != show) ShowWindow(sb, show ? SW_SHOWNA : SW_HIDE);
        }
        RECT now;
        GetWindowRect(hwnd, &now);
        RECT r = now;
        if (!(pos->flags & SWP_NOMOVE)) {
          POINT o{pos->x, pos->y};
          if (ws & WS_CHILD) ClientToScreen(GetParent(hwnd), &o);
          OffsetRect(&r, o.x - r.left, o.y - r.top);
        }
        if (!(pos->flags & SWP_NOSIZE)) {
          r.right = r.left + pos->cx;
          r.bottom = r.top + pos->cy;
        } else {
          r.right = r.left + (now.right - now.left);
          r.bottom = r.top + (now.bottom - now.top);
        }
        Layout(st, r);
      }
      return CallPrev(prev, hwnd, msg, wp, lp);
    }
    case 0x35: {
      if (IsMdiChild(st)) return st->activation == 2 ? 1 : 0;
      CallPrev(prev, hwnd, msg, wp, lp);
      return 1;
    }
    case WM_NCACTIVATE: return NcActivate(st, prev, wp, lp);
    case WM_NCPAINT: PaintNonClient(st, reinterpret_cast<HRGN>(wp)); return 0;
    case WM_NCDESTROY:
      if (st->sysBoxBitmap) DeleteObject(st->sysBoxBitmap);
      st->sysBoxBitmap = nullptr;
      st->trackedPopup = nullptr;
      // The state is given up here, so nothing below may use st; the last call works because prev
      // was copied at the top.
      CPNCRELEASE(hwnd);
      return CallPrev(prev, hwnd, msg, wp, lp);
    case NCM_QUERYPAINT: {
      LRESULT r = CallPrev(prev, hwnd, msg, wp, lp);
      if (StateOf(hwnd) == st) QueryFromMdiChild(st, reinterpret_cast<NcPaintQuery*>(lp));
      return r;
    }
    case NCM_SHOWSYSMENU: ShowSystemMenu(st); return 0;
    case NCM_OPENMENUITEM: OpenMenuItem(st, reinterpret_cast<HMENU>(wp), static_cast<int>(lp)); return 0;
    case WM_SHOWWINDOW:
      if (wp && !st->laidOut) ForceFrame(hwnd);
      for (HWND sb : st->scrollWnd)
        if (sb && IsWindow(sb)) SendMessageA(sb, WM_SHOWWINDOW, wp, lp);
      if (!wp && StateOf(hwnd) == st) EndMenuMode(st);
      return CallPrev(prev, hwnd, msg, wp, lp);
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
      // TrackPopup has already given the window this message by calling its previous procedure
      // directly. The system sends it again when tracking starts, and passing that one on would
      // prepare the popup twice.
      if (st->menuActive && reinterpret_cast<HMENU>(wp) == st->trackedPopup && st->trackedPopup) return 0;
      return CallPrev(prev, hwnd, msg, wp, lp);
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      if (st->pressedButton >= 0) {
        ButtonMouse(st, msg, wp, lp);
        return 0;
      }
      if (st->trackedItem >= 0) {
        POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        ClientToScreen(hwnd, &p);
        if (msg == WM_MOUSEMOVE) {
          // The newer shell lets the selection follow the bare mouse; the older one needs the left
          // button held.
          if ((wp & MK_LBUTTON) || NewShell()) MouseInBar(st, p);
        } else {
          ButtonUpInBar(st, p);
        }
        return 0;
      }
      return CallPrev(prev, hwnd, msg, wp, lp);
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: return NcButtonDown(st, prev, msg, wp, lp);
    case WM_NCLBUTTONUP:
      // A release that reached the frame outside its client before the capture took it.
      if (st->pressedButton >= 0) {
        // ButtonMouse expects client coordinates and adds the client's origin itself, so it is
        // subtracted here from the screen point.
        POINT p{static_cast<short>(LOWORD(lp)) - st->rcClient.left, static_cast<short>(HIWORD(lp)) - st->rcClient.top};
        ButtonMouse(st, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
        return 0;
      }
      if (st->trackedItem >= 0) {
        ButtonUpInBar(st, POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
        return 0;
      }
      return CallPrev(prev, hwnd, msg, wp, lp);
    case WM_LBUTTONDOWN:
      EndMenuMode(st);
      return CallPrev(prev, hwnd, msg, wp, lp);
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      if (st->trackedPopup) return 0;
      return CallPrev(prev, hwnd, msg, wp, lp);
    case WM_KEYDOWN:
      if (st->current != kNoSelection && MenuKeys(st, static_cast<UINT>(wp))) return 0;
      // Handling the key may have destroyed the window, in which case prev must not be called for
      // it.
      if (StateOf(hwnd) != st) return 0;
      return CallPrev(prev, hwnd, msg, wp, lp);
    case WM_SYSKEYDOWN:
      if (wp == VK_MENU && !st->trackedPopup) {
        if (EndMenuMode(st)) return 0;
      }
      return CallPrev(prev, hwnd, msg, wp, lp);
    case WM_GETMINMAXINFO:
      if (lp) MinMax(st, reinterpret_cast<MINMAXINFO*>(lp));
      return CallPrev(prev, hwnd, msg, wp, lp);
    case WM_SYSCOMMAND: return SysCommand(st, prev, wp, lp);
    case WM_PARENTNOTIFY: {
      UINT ev = LOWORD(wp);
      if (ev == WM_LBUTTONDOWN || ev == WM_RBUTTONDOWN || ev == WM_MBUTTONDOWN) {
        POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        ClientToScreen(hwnd, &p);
        bool onOpenChild = false;
        // A click in the child whose system menu is open belongs to that menu; a click in another
        // child ends the menu mode.
        if (st->childSysMenu) {
          RECT r;
          GetWindowRect(st->childSysMenu, &r);
          onOpenChild = PtInRect(&r, p) != 0;
        }
        if (!onOpenChild) EndMenuMode(st);
      }
      return CallPrev(prev, hwnd, msg, wp, lp);
    }
    case WM_ENTERIDLE:
      if (wp == MSGF_DIALOGBOX) st->modalDialog = reinterpret_cast<HWND>(lp);
      return CallPrev(prev, hwnd, msg, wp, lp);
    case WM_ENTERMENULOOP:
      st->inMenuLoop = 1;
      return CallPrev(prev, hwnd, msg, wp, lp);
    case WM_EXITMENULOOP:
      // The key that ended the loop has its release still to come: it starts nothing.
      st->inMenuLoop = 0;
      st->keyboardHook &= 0x7FFF;
      return CallPrev(prev, hwnd, msg, wp, lp);
    case WM_ENABLE:
      if (wp) st->modalDialog = nullptr;
      return CallPrev(prev, hwnd, msg, wp, lp);
    case WM_COMMAND: return Command(st, prev, wp, lp);
    case WM_MENUSELECT:
      // Remembered for BevelMenuMsg: Right on an entry with a submenu opens that submenu, and on
      // other entries it moves to the next bar item.
      if (st->trackedPopup) G().itemHasPopup = lp && (HIWORD(wp) & MF_POPUP);
      return CallPrev(prev, hwnd, msg, wp, lp);
    case WM_SYSCOLORCHANGE:
      RebuildColours(st);
      return CallPrev(prev, hwnd, msg, wp, lp);
    case WM_SETTEXT: return SetText(st, prev, wp, lp);
    case WM_WINDOWPOSCHANGED: {
      LRESULT r = CallPrev(prev, hwnd, msg, wp, lp);
      auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
      // A child's containers are its siblings and follow it; a top-level window's are popups it
      // owns, which the window system keeps above it.
      if (StateOf(hwnd) == st && pos && !(pos->flags & SWP_NOZORDER) && (WinStyle(st) & WS_CHILD)) RaiseScrollWindows(st);
      return r;
    }
    case WM_CHILDACTIVATE: {
      // The previous procedure goes first, since activation can bring the child to the front;
      // raising the scroll bars before it would leave them covered.
      LRESULT r = CallPrev(prev, hwnd, msg, wp, lp);
      if (StateOf(hwnd) == st)
        for (HWND sb : st->scrollWnd)
          if (sb && IsWindow(sb)) SetWindowPos(sb, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      return r;
    }
  }
  return CallPrev(prev, hwnd, msg, wp, lp);
}

PF_END_C
