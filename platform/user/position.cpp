// Showing, moving, sizing and z-order, and the windows' painting state.
//
// Rules:
//  - SetWindowPos sends WM_WINDOWPOSCHANGING (unless SWP_NOSENDCHANGING; the procedure may change
//    the record), applies it, recomputes the client area through WM_NCCALCSIZE when the size or
//    frame changed, marks what must be painted, and sends WM_WINDOWPOSCHANGED, whose default
//    handling sends WM_MOVE and WM_SIZE.
//  - ShowWindow sends WM_SHOWWINDOW when the visibility changes and answers the previous
//    visibility; minimising and maximising keep the normal rectangle for the restore, which
//    SW_RESTORE, SW_SHOWNORMAL, SW_SHOWDEFAULT and SW_SHOWNOACTIVATE (without activating) give
//    back. A window created with WS_MAXIMIZE or WS_MINIMIZE takes that state once created, before
//    it is shown, and is not activated by it.
//    A top-level window shown or moved without SWP_NOACTIVATE (SW_SHOWNA, SW_SHOWNOACTIVATE,
//    SW_SHOWMINNOACTIVE, SW_MINIMIZE do not activate) becomes active before WM_WINDOWPOSCHANGED;
//    hiding or minimising the active window activates another one after it. HCBT_MINMAX may refuse
//    a minimise, maximise or restore. A minimised top-level window is parked at (-32000, -32000)
//    as with no task bar. A top-level window maximised takes the place and size its
//    WM_GETMINMAXINFO gives (by default the screen and its border), the size held to the largest
//    tracking size; a child maximised fills its parent's client area.
//  - A visible child moved (not sized) is drawn at its new place, and its parent where it stood.
//  - Owned windows stay above their owner: after any change of the top-level z-order, a window
//    below a window that owns it (directly or through other owned windows) moves up to just above
//    it, the moved ones in the order they had. So a window brought to the top brings the windows
//    it owns along above it, an owned window brought to the top brings its owner and the owner's
//    other owned windows along just below it, and the last one activated of several owned by one
//    window (a modal dialog over the main window's toolboxes) lies above the others. A change
//    asked with SWP_NOOWNERZORDER moves the window alone: its owner and the windows it owns stay
//    where they are (until a later change without the flag).
//  - Topmost windows lie above all others. A window owned by a topmost window is topmost too (made
//    so when it is created or its owner is made topmost), so that it can lie above its owner;
//    HWND_TOPMOST takes the windows a window owns into the band with it, HWND_NOTOPMOST takes its
//    owners out of it (the windows it owns, above it either way, keep theirs).
//  - Update regions and what marks a window for painting: paint.cpp.
#include <algorithm>

#include "pfi/paint.h"
#include "pfi/scripthook.h"
#include "pfi/window.h"
#include "remote.h"
#include "user_internal.h"

using namespace pf::user;

namespace pf::user {
thread_local std::vector<PositionChange>* t_positionBatch = nullptr;

namespace {
HWND OwnerOf(HWND h) {
  WindowRef o = FindWindowRef(h);
  return o ? o->owner : nullptr;
}

bool OwnedBy(HWND h, HWND owner) {
  int depth = 0;
  for (HWND o = OwnerOf(h); o && depth < 64; o = OwnerOf(o), ++depth)
    if (o == owner) return true;
  return false;
}
}  // namespace

void KeepOwnedAbove(std::vector<HWND>& order) {
  // Each pass over a position lifts the windows below it that it owns; a lifted window is looked
  // at again in its new place (it may own windows that now lie below it).
  std::size_t steps = order.size() * order.size() + 16;
  for (std::size_t i = 0; i < order.size() && steps > 0; ++i, --steps) {
    std::vector<HWND> lift;
    for (std::size_t j = i + 1; j < order.size();) {
      if (OwnedBy(order[j], order[i]) && !OwnedBy(order[i], order[j])) {
        lift.push_back(order[j]);
        order.erase(order.begin() + static_cast<long>(j));
      } else {
        ++j;
      }
    }
    if (lift.empty()) continue;
    order.insert(order.begin() + static_cast<long>(i), lift.begin(), lift.end());
    --i;  // the first lifted window is looked at next
  }
}

bool IsTopmostWindow(HWND h) {
  WindowRef o = FindWindowRef(h);
  return o && (o->exStyle & WS_EX_TOPMOST);
}

void SetTopmostFlag(HWND h, bool on) {
  WindowRef o = FindWindowRef(h);
  if (!o) return;
  if (on)
    o->exStyle |= WS_EX_TOPMOST;
  else
    o->exStyle &= ~WS_EX_TOPMOST;
}

void KeepTopmostBand(std::vector<HWND>& order) {
  for (HWND h : order) {
    if (IsTopmostWindow(h)) continue;
    int depth = 0;
    for (HWND o = OwnerOf(h); o && depth < 64; o = OwnerOf(o), ++depth)
      if (IsTopmostWindow(o)) {
        SetTopmostFlag(h, true);
        break;
      }
  }
  std::stable_partition(order.begin(), order.end(), IsTopmostWindow);
}

void BringOwnerGroup(std::vector<HWND>& order, HWND hwnd) {
  HWND root = hwnd;
  for (int depth = 0; OwnerOf(root) && depth < 64; ++depth) root = OwnerOf(root);
  if (root == hwnd) return;
  auto at = std::find(order.begin(), order.end(), hwnd);
  if (at == order.end()) return;
  std::vector<HWND> group;
  for (auto it = at + 1; it != order.end();) {
    if (*it == root || OwnedBy(*it, root)) {
      group.push_back(*it);
      it = order.erase(it);
    } else {
      ++it;
    }
  }
  at = std::find(order.begin(), order.end(), hwnd);
  order.insert(at + 1, group.begin(), group.end());
}

bool TopOfBandIgnoringOwned(HWND hwnd, const std::vector<HWND>& order, bool topmost) {
  for (HWND t : order) {
    WindowRef o = FindWindowRef(t);
    if (!o) continue;
    if ((o->exStyle & WS_EX_TOPMOST) && !topmost) continue;
    if (t == hwnd) return true;
    if (!OwnedBy(t, hwnd)) return false;
  }
  return false;
}

// The minimised, maximised or restored state a show command gives: the window's style changes and
// `place` tells whether it moves to `target`. False when the window went away meanwhile (its
// WM_GETMINMAXINFO handling destroyed it).
bool MinMaxState(HWND hwnd, const WindowRef& w, int cmd, RECT& target, bool& place) {
  place = false;
  // A top-level window's maximised place and size are its own to give (WM_GETMINMAXINFO), the
  // size held to its largest tracking size.
  MINMAXINFO mmi{};
  const bool maximizingTop = cmd == SW_MAXIMIZE && !w->parent && !(w->style & WS_MAXIMIZE);
  if (maximizingTop) {
    mmi.ptMaxSize = {GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
    mmi.ptMaxPosition = {-4, -4};
    mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    if (!IsWindow(hwnd)) return false;
  }
  {
    std::lock_guard<std::recursive_mutex> g(UserLock());
    bool minimized = (w->style & WS_MINIMIZE) != 0, maximized = (w->style & WS_MAXIMIZE) != 0;
    switch (cmd) {
      case SW_MINIMIZE:
      case SW_SHOWMINIMIZED:
      case SW_SHOWMINNOACTIVE:
      case SW_FORCEMINIMIZE:
        if (!minimized) {
          if (!maximized) w->normal = w->window;
          w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
          target = w->parent ? RECT{0, 0, 160, 24} : RECT{-32000, -32000, -32000 + 160, -32000 + 24};
          place = true;
        }
        break;
      case SW_MAXIMIZE:
        if (!maximized) {
          if (!minimized) w->normal = w->window;
          w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
          if (w->parent) {
            RECT pc;
            GetClientRect(w->parent, &pc);
            RECT in = NonClientInsets(w->style, w->exStyle, false);
            target = {-in.left, -in.top, pc.right + in.right, pc.bottom + in.bottom};
          } else if (maximizingTop) {
            const LONG cx = std::min(mmi.ptMaxSize.x, mmi.ptMaxTrackSize.x);
            const LONG cy = std::min(mmi.ptMaxSize.y, mmi.ptMaxTrackSize.y);
            target = {mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + cx, mmi.ptMaxPosition.y + cy};
          } else {
            target = {-4, -4, ScreenWidth() + 4, ScreenHeight() + 4};
          }
          place = true;
        }
        break;
      case SW_RESTORE:
      case SW_SHOWNORMAL:
      case SW_SHOWDEFAULT:
      case SW_SHOWNOACTIVATE:  // the restore, without activating
        if (minimized || maximized) {
          w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
          target = w->normal;
          place = true;
        }
        break;
    }
  }
  return true;
}

void MinMaxAtCreation(HWND hwnd) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) return;
  int cmd;
  {
    std::lock_guard<std::recursive_mutex> g(UserLock());
    if (!(w->style & (WS_MAXIMIZE | WS_MINIMIZE))) return;
    cmd = (w->style & WS_MINIMIZE) ? SW_MINIMIZE : SW_MAXIMIZE;
    w->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);  // the state is taken below, as ShowWindow takes it
  }
  RECT target{};
  bool place = false;
  if (!MinMaxState(hwnd, w, cmd, target, place) || !place) return;
  SetWindowPos(hwnd, nullptr, target.left, target.top, target.right - target.left, target.bottom - target.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}
}  // namespace pf::user

PF_BEGIN_C

BOOL WINAPI SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  WINDOWPOS wp{hwnd, after, x, y, cx, cy, flags};
  {
    std::lock_guard<std::recursive_mutex> g(UserLock());
    if (flags & SWP_NOMOVE) wp.x = w->window.left, wp.y = w->window.top;
    if (flags & SWP_NOSIZE) wp.cx = w->window.right - w->window.left, wp.cy = w->window.bottom - w->window.top;
  }
  if (!(flags & SWP_NOSENDCHANGING)) SendMessageA(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  flags = wp.flags;
  bool sized = false, moved = false, shown = false, hidden = false;
  RECT before{};
  {
    std::lock_guard<std::recursive_mutex> g(UserLock());
    RECT old = w->window;
    before = old;
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) {
      int ncx = std::max(wp.cx, 0), ncy = std::max(wp.cy, 0);
      w->window = {wp.x, wp.y, wp.x + ncx, wp.y + ncy};
    }
    moved = w->window.left != old.left || w->window.top != old.top;
    sized = (w->window.right - w->window.left) != (old.right - old.left) ||
            (w->window.bottom - w->window.top) != (old.bottom - old.top);
    if ((flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) {
      w->style |= WS_VISIBLE;
      shown = true;
    }
    if ((flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) {
      w->style &= ~WS_VISIBLE;
      hidden = true;
    }
  }
  if (!(flags & SWP_NOZORDER)) {
    std::lock_guard<std::recursive_mutex> g(UserLock());
    if (after == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    if (after == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
    std::vector<HWND> sib = ChildrenOf(w->parent);
    if (!w->parent && after == HWND_TOPMOST) {
      // The windows it owns follow it into the band (a topmost window's owned windows are topmost).
      for (HWND o : sib)
        if (OwnedBy(o, hwnd)) SetTopmostFlag(o, true);
    }
    if (!w->parent && after == HWND_NOTOPMOST) {
      // Out of the band, so are its owners; the windows it owns keep their band (above it either
      // way: a drop-down list owned by a dialog stays over the other windows).
      int depth = 0;
      for (HWND o = w->owner; o && depth < 64; o = OwnerOf(o), ++depth) SetTopmostFlag(o, false);
    }
    sib.erase(std::remove(sib.begin(), sib.end(), hwnd), sib.end());
    size_t at = 0;
    if (after == HWND_BOTTOM) {
      at = sib.size();
    } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
      at = 0;
    } else {
      auto it = std::find(sib.begin(), sib.end(), after);
      at = it == sib.end() ? 0 : static_cast<size_t>(it - sib.begin()) + 1;
    }
    // Top-level windows keep the topmost band above the others.
    if (!w->parent) {
      size_t band = 0;
      while (band < sib.size()) {
        WindowRef o = FindWindowRef(sib[band]);
        if (!o || !(o->exStyle & WS_EX_TOPMOST)) break;
        ++band;
      }
      if (w->exStyle & WS_EX_TOPMOST)
        at = std::min(at, band);
      else
        at = std::max(at, band);
    }
    sib.insert(sib.begin() + static_cast<long>(std::min(at, sib.size())), hwnd);
    if (!w->parent) {
      // SWP_NOOWNERZORDER moves the window alone: its owner and the windows it owns stay.
      const bool ownerOrder = !(flags & SWP_NOOWNERZORDER);
      // An owned window brought to the top brings its owner and the owner's other owned windows
      // up with it, just below it, in the order they had.
      if (ownerOrder && w->owner && (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST))
        BringOwnerGroup(sib, hwnd);
      KeepTopmostBand(sib);
      if (ownerOrder) KeepOwnedAbove(sib);
    }
    if (w->parent) {
      WindowRef p = FindWindowRef(w->parent);
      if (p) p->children = sib;
    } else {
      ReplaceTopLevelOrder(sib);
    }
  }
  if (sized || (flags & SWP_FRAMECHANGED)) {
    RECT r;
    {
      std::lock_guard<std::recursive_mutex> g(UserLock());
      r = w->window;
    }
    NCCALCSIZE_PARAMS params{};
    params.rgrc[0] = r;
    params.lppos = &wp;
    SendMessageA(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
    RECT c = params.rgrc[0];
    std::lock_guard<std::recursive_mutex> g(UserLock());
    c.left = std::max(c.left, r.left);
    c.top = std::max(c.top, r.top);
    c.right = std::max(c.left, std::min(c.right, r.right));
    c.bottom = std::max(c.top, std::min(c.bottom, r.bottom));
    w->client = {c.left - r.left, c.top - r.top, c.right - r.left, c.bottom - r.top};
  }
  if (!(flags & SWP_NOREDRAW) && (shown || sized || (flags & SWP_FRAMECHANGED))) InvalidateWindowTree(hwnd);
  // A visible child moved is drawn at its new place, and its parent where it stood.
  if (!(flags & SWP_NOREDRAW) && moved && !sized && !shown && !hidden && (w->style & WS_CHILD) &&
      (w->style & WS_VISIBLE)) {
    InvalidateWindowTree(hwnd);
    InvalidateUncovered(hwnd, before);
  }
  if (hidden) {
    ValidateWindowTree(hwnd);
    // What the child covered in its parent and the siblings below it is drawn again.
    if (!(flags & SWP_NOREDRAW)) InvalidateUncovered(hwnd, before);
  }
  {
    std::lock_guard<std::recursive_mutex> g(UserLock());
    wp.x = w->window.left;
    wp.y = w->window.top;
    wp.cx = w->window.right - w->window.left;
    wp.cy = w->window.bottom - w->window.top;
    if (!moved) wp.flags |= SWP_NOMOVE;
    if (!sized) wp.flags |= SWP_NOSIZE;
  }
  if (shown || hidden) NoteWindow(shown ? WindowNote::Shown : WindowNote::Hidden, hwnd);
  if (!(flags & SWP_NOACTIVATE) && !hidden && !(w->style & WS_CHILD) && (w->style & WS_VISIBLE))
    ActivateWindow(hwnd, WA_ACTIVE);
  if (!IsWindow(hwnd)) return TRUE;
  if (t_positionBatch) {  // a deferred batch: told once every window of it has moved
    t_positionBatch->push_back({wp, hidden});
    return TRUE;
  }
  SendMessageA(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  if (hidden) WindowHidden(hwnd);
  return TRUE;
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL WINAPI ShowWindow(HWND hwnd, int cmd) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    if (pf::user::IsRemoteHandle(hwnd)) return pf::user::RemoteShowWindow(hwnd, cmd);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  bool activate = false, minimize = false;
  switch (cmd) {
    case SW_SHOWNORMAL:
    case SW_SHOW:
    case SW_SHOWMAXIMIZED:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
    case SW_SHOWMINIMIZED:
      activate = !(w->style & WS_CHILD);
      break;
  }
  switch (cmd) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
      minimize = true;
      break;
  }
  {
    bool minimized = (w->style & WS_MINIMIZE) != 0, maximized = (w->style & WS_MAXIMIZE) != 0;
    bool changes = minimize ? !minimized
                 : cmd == SW_MAXIMIZE ? !maximized
                 : (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL || cmd == SW_SHOWDEFAULT || cmd == SW_SHOWNOACTIVATE) &&
                       (minimized || maximized);
    if (changes && CallHooks(WH_CBT, HCBT_MINMAX, reinterpret_cast<WPARAM>(hwnd), cmd)) return wasVisible;
  }
  UINT swp = SWP_NOZORDER | (activate ? 0 : SWP_NOACTIVATE);
  bool show = cmd != SW_HIDE;
  if (show && !wasVisible) SendMessageA(hwnd, WM_SHOWWINDOW, TRUE, 0);
  if (!show && wasVisible) SendMessageA(hwnd, WM_SHOWWINDOW, FALSE, 0);
  if (!IsWindow(hwnd)) return wasVisible;
  RECT target{};
  bool place = false;
  if (!MinMaxState(hwnd, w, cmd, target, place)) return wasVisible;
  swp |= show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
  if (place)
    SetWindowPos(hwnd, nullptr, target.left, target.top, target.right - target.left, target.bottom - target.top,
                 swp | SWP_FRAMECHANGED);
  else
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, swp | SWP_NOMOVE | SWP_NOSIZE);
  if (minimize && !activate && IsWindow(hwnd)) ActivateOther(hwnd);
  // A minimised window has no focus, active or not: its keys come as WM_SYSKEYDOWN.
  if (minimize && IsWindow(hwnd)) FocusLeaves(hwnd);
  return wasVisible;
}

PF_END_C
