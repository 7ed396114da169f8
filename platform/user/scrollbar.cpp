// Scroll bars: the values, geometry, painting and tracking loop shared by a window's own bars
// (drawn in its non-client area) and the "ScrollBar" control, and the scroll-bar functions.
//
// Rules:
//  - Values are kept here per window and bar (SB_HORZ, SB_VERT, and SB_CTL for controls); the
//    position stays within min .. max - (page - 1). Thumb tracking never moves the position: the
//    receiver of SB_THUMBTRACK / SB_THUMBPOSITION sets it.
//  - For SB_CTL the functions send the SBM_* messages to the control, as the platform does.
//  - A window bar whose range no longer scrolls is hidden by SetScrollInfo/SetScrollRange, or
//    disabled when SIF_DISABLENOSCROLL is given.
//  - The tracking loop is an ordinary nested loop over PeekMessageA. With the virtual clock an
//    empty queue ends it (nothing else can bring the button-up: the test has given its input).
#include <windows.h>

#include <algorithm>
#include <array>
#include <climits>
#include <map>
#include <mutex>

#include "pfi/clock.h"
#include "pfi/nonclient.h"
#include "pfi/scrollbar_engine.h"
#include "pfi/scrollbar_nc.h"
#include "pfi/window.h"

namespace pf::user::scroll {
namespace {

// Guards g_bars. It is not recursive, so it is held only around reads and writes of the map, never
// while a message is sent or a bar is painted: a handler may call straight back into these
// functions.
std::mutex g_lock;
std::map<HWND, std::array<Bar, 3>> g_bars;

// The control's bar starts with max 0, while the two window bars keep the range that Bar itself
// starts with.
std::array<Bar, 3> FreshBars() {
  std::array<Bar, 3> b{};
  b[SB_CTL].max = 0;
  return b;
}

// Finds or makes the bars of a live window (under g_lock). Records of destroyed windows go now
// and then (handles are never reused while the process runs).
std::array<Bar, 3>* BarsOf(HWND hwnd) {
  if (!IsWindow(hwnd)) return nullptr;
  auto it = g_bars.find(hwnd);
  if (it != g_bars.end()) return &it->second;
  // The sweep runs just before an insertion that finds 64, 128, 192 and so on records, so its cost
  // is spread out. It comes before the emplace, so the record about to be returned cannot be
  // erased by it.
  if (g_bars.size() >= 64 && (g_bars.size() & 63) == 0) {
    for (auto i = g_bars.begin(); i != g_bars.end();) i = IsWindow(i->first) ? std::next(i) : g_bars.erase(i);
  }
  // The pointer leads into the map: later insertions leave it valid, but a sweep may erase the
  // record, so it must not be used after g_lock is released.
  return &g_bars.emplace(hwnd, FreshBars()).first->second;
}

// A range may span every int value: its size, and what is scaled by it, are reckoned wide.
long long Span(const Bar& b) { return static_cast<long long>(b.max) - b.min + 1; }

// a * b / c rounded, as MulDiv does, without its int limits (|a * b| stays far below 2^63 here).
long long Scale(long long a, long long b, long long c) {
  if (c == 0) return 0;
  long long n = a * b;
  // Half the divisor is added with the sign of the quotient, so halves round away from zero: 7 / 2
  // gives (7 + 1) / 2 = 4 and -7 / 2 gives (-7 - 1) / 2 = -4.
  return (n + (((n < 0) != (c < 0)) ? -c / 2 : c / 2)) / c;
}

// The order matters: the page limit needs a range that is not reversed, and the position limit
// needs both. With 0..100 and page 10, a position of 95 becomes 91.
void Clamp(Bar& b) {
  if (b.max < b.min) b.max = b.min;
  if (b.page > Span(b)) b.page = static_cast<UINT>(std::min<long long>(Span(b), UINT_MAX));
  b.pos = std::clamp(b.pos, b.min, MaxPos(b));
}

}  // namespace

// Pages of 0 and 1 both allow the full range; page 10 on 0..100 gives 100 - 9 = 91. The outer max
// keeps the result from falling below min when the page exceeds the range, which the std::clamp
// calls here depend on.
int MaxPos(const Bar& b) {
  return static_cast<int>(std::max<long long>(b.min, b.max - std::max<long long>(static_cast<long long>(b.page) - 1, 0)));
}

// Hands out a copy, so callers can lay out, paint and send messages without the lock, but must
// read again after a handler may have changed the values. On false, *out is left untouched.
bool GetBar(HWND hwnd, int which, Bar* out) {
  if (which < SB_HORZ || which > SB_CTL) return false;
  std::lock_guard<std::mutex> g(g_lock);
  auto* bars = BarsOf(hwnd);
  if (!bars) return false;
  *out = (*bars)[which];
  return true;
}

// Takes over only the fields named in fMask, then clamps, so a new range or page can move the
// position too: at position 80 with no page, shrinking 0..100 to 0..50 leaves 50. Returns the
// position after clamping.
int SetBar(HWND hwnd, int which, const SCROLLINFO& si) {
  if (which < SB_HORZ || which > SB_CTL) return 0;
  std::lock_guard<std::mutex> g(g_lock);
  auto* bars = BarsOf(hwnd);
  if (!bars) return 0;
  Bar& b = (*bars)[which];
  if (si.fMask & SIF_RANGE) {
    b.min = si.nMin;
    b.max = si.nMax;
  }
  if (si.fMask & SIF_PAGE) b.page = si.nPage;
  if (si.fMask & SIF_POS) b.pos = si.nPos;
  Clamp(b);
  return b.pos;
}

// Replaces both disable bits at once. The value of which indexes the array directly, so it must
// already be SB_HORZ, SB_VERT or SB_CTL.
void SetBarDisabled(HWND hwnd, int which, UINT esbBits) {
  std::lock_guard<std::mutex> g(g_lock);
  if (auto* bars = BarsOf(hwnd)) (*bars)[which].disabled = esbBits & ESB_DISABLE_BOTH;
}

// Works in whatever coordinates bar is given in. Example: a vertical bar 16 wide from 0 to 100 has
// arrows of 16 and a track from 16 to 84. With 0..100, page 25 and position 38, the thumb is 68 *
// 25 / 101 = 17 long, its offset is 51 * 38 / 76 = 26 rounded, and it covers 42 to 59.
Layout MakeLayout(const RECT& bar, bool vertical, const Bar& b) {
  Layout l;
  l.vertical = vertical;
  l.bar = bar;
  int start = vertical ? bar.top : bar.left, end = vertical ? bar.bottom : bar.right;
  int cross = vertical ? bar.right - bar.left : bar.bottom - bar.top;
  int len = end - start;
  // Arrows are square until the bar gets too short, then they share it: a bar 20 long and 16
  // across gets two of 10 and no track.
  int arrow = std::min(cross, len / 2);
  auto span = [&](int a, int z) {
    return vertical ? RECT{bar.left, a, bar.right, z} : RECT{a, bar.top, z, bar.bottom};
  };
  l.lineUp = span(start, start + arrow);
  l.lineDown = span(end - arrow, end);
  l.trackStart = start + arrow;
  l.trackEnd = end - arrow;
  int track = l.trackEnd - l.trackStart;
  long long extent = static_cast<long long>(MaxPos(b)) - b.min;
  // No thumb is placed when there is nothing to scroll or both arrows are disabled. Callers detect
  // this with IsRectEmpty on the thumb. Leaving here also keeps a zero extent out of the offset
  // below.
  if (extent <= 0 || (b.disabled & ESB_DISABLE_BOTH) == ESB_DISABLE_BOTH) return l;
  // With a page the thumb is proportional but at least 8 pixels long; without one it is as long as
  // the bar is thick.
  int thumb = b.page ? static_cast<int>(std::max<long long>(Scale(track, b.page, Span(b)), 8)) : cross;
  if (thumb > track) return l;
  // During a drag the thumb follows trackPos, not the position. It is clamped again because a
  // handler may have changed the range since trackPos was stored.
  int p = std::clamp(b.tracking ? b.trackPos : b.pos, b.min, MaxPos(b));
  int off = static_cast<int>(Scale(track - thumb, static_cast<long long>(p) - b.min, extent));
  l.thumb = span(l.trackStart + off, l.trackStart + off + thumb);
  return l;
}

// The arrows are tested before the thumb, so they still answer when there is no thumb. The bare
// track then counts as no part, since there is no thumb to tell page up from page down.
Part HitPart(const Layout& l, POINT p) {
  if (!PtInRect(&l.bar, p)) return kNone;
  if (PtInRect(&l.lineUp, p)) return kLineUp;
  if (PtInRect(&l.lineDown, p)) return kLineDown;
  if (IsRectEmpty(&l.thumb)) return kNone;
  if (PtInRect(&l.thumb, p)) return kThumb;
  int c = l.vertical ? p.y : p.x;
  return c < (l.vertical ? l.thumb.top : l.thumb.left) ? kPageUp : kPageDown;
}

namespace {

// A filled triangle pointing along `dir` (0 up, 1 down, 2 left, 3 right) centred in r.
void Arrow(HDC dc, const RECT& r, int dir, COLORREF colour, int shift) {
  int w = r.right - r.left, h = r.bottom - r.top;
  // A 16 by 16 button gives 4 rows, 1, 3, 5 and 7 pixels long from the tip; the minimum of 2 keeps
  // a shape on tiny buttons.
  int n = std::max(2, std::min(w, h) / 4);  // rows of the triangle
  int cx = r.left + w / 2 + shift, cy = r.top + h / 2 + shift;
  HBRUSH br = CreateSolidBrush(colour);
  HGDIOBJ old = SelectObject(dc, br);
  for (int i = 0; i < n; ++i) {
    int half = i;  // row i is 2i+1 pixels long
    switch (dir) {
      case 0: PatBlt(dc, cx - half, cy - n / 2 + i, 2 * half + 1, 1, PATCOPY); break;
      case 1: PatBlt(dc, cx - half, cy + n / 2 - i, 2 * half + 1, 1, PATCOPY); break;
      case 2: PatBlt(dc, cx - n / 2 + i, cy - half, 1, 2 * half + 1, PATCOPY); break;
      default: PatBlt(dc, cx + n / 2 - i, cy - half, 1, 2 * half + 1, PATCOPY); break;
    }
  }
  // The brush must be out of the DC before it is deleted.
  SelectObject(dc, old);
  DeleteObject(br);
}

void Button(HDC dc, RECT r, bool pressed) {
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  if (pressed) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
  } else {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
  }
}

}  // namespace

// The track goes first, then the held page area, the arrows and the thumb, each over what lies
// below. MakeLayout knows nothing of enabled, so a disabled window still gets a thumb rectangle,
// and the tests of all keep it from being drawn.
void PaintBar(HDC dc, const RECT& bar, bool vertical, const Bar& b, bool enabled, HBRUSH trackBrush, Part pressed) {
  if (IsRectEmpty(&bar)) return;
  Layout l = MakeLayout(bar, vertical, b);
  bool all = !enabled || (b.disabled & ESB_DISABLE_BOTH) == ESB_DISABLE_BOTH;
  RECT track = vertical ? RECT{bar.left, l.trackStart, bar.right, l.trackEnd}
                        : RECT{l.trackStart, bar.top, l.trackEnd, bar.bottom};
  FillRect(dc, &track, trackBrush ? trackBrush : GetSysColorBrush(COLOR_SCROLLBAR));
  // While a page area is held, the stretch between its arrow and the thumb is darkened.
  if (!IsRectEmpty(&l.thumb) && !all && (pressed == kPageUp || pressed == kPageDown)) {
    RECT held = track;
    if (vertical) {
      if (pressed == kPageUp) held.bottom = l.thumb.top; else held.top = l.thumb.bottom;
    } else {
      if (pressed == kPageUp) held.right = l.thumb.left; else held.left = l.thumb.right;
    }
    FillRect(dc, &held, GetSysColorBrush(COLOR_3DDKSHADOW));
  }
  const RECT* arrows[2] = {&l.lineUp, &l.lineDown};
  for (int i = 0; i < 2; ++i) {
    // Each arrow can be disabled alone; such an arrow is greyed and never drawn pressed, while the
    // rest of the bar stays usable.
    bool off = all || (b.disabled & (i == 0 ? ESB_DISABLE_LTUP : ESB_DISABLE_RTDN));
    PaintArrowButton(dc, *arrows[i], vertical ? i : 2 + i, pressed == (i == 0 ? kLineUp : kLineDown) && !off, !off);
  }
  if (!IsRectEmpty(&l.thumb) && !all) Button(dc, l.thumb, false);
}

void PaintArrowButton(HDC dc, const RECT& r, int dir, bool pressed, bool enabled) {
  Button(dc, r, pressed);
  if (!enabled) {
    // The highlight copy, one pixel down and right, must come before the grey one, which covers
    // all but its edge and so gives the etched look.
    Arrow(dc, r, dir, GetSysColor(COLOR_BTNHIGHLIGHT), 1);
    Arrow(dc, r, dir, GetSysColor(COLOR_GRAYTEXT), 0);
  } else {
    Arrow(dc, r, dir, GetSysColor(COLOR_BTNTEXT), pressed ? 1 : 0);
  }
}

void PaintSizeBox(HDC dc, const RECT& r, bool grip) {
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  if (!grip) return;
  // Three diagonal ridges in the bottom-right corner.
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ old = SelectObject(dc, dark);
  // In a 16 pixel box size is 14, so the ridges start 14, 10 and 6 pixels from the corner, each
  // made of two dark lines and a light one. In small boxes the checks below drop ridges and lines
  // that would have no length.
  int size = std::min(r.right - r.left, r.bottom - r.top) - 2;
  for (int k = 0; k < 3; ++k) {
    int d = size - k * 4;
    if (d <= 1) break;
    for (int line = 0; line < 3; ++line) {
      SelectObject(dc, line == 2 ? light : dark);
      int dd = d - line;
      if (dd <= 0) continue;
      MoveToEx(dc, r.right - 1, r.bottom - 1 - dd, nullptr);
      LineTo(dc, r.right - 1 - dd, r.bottom - 1);
    }
  }
  SelectObject(dc, old);
  DeleteObject(light);
  DeleteObject(dark);
}

namespace {

// SetTimer replaces a timer with the same window and id, so the owner must not use this id for its
// own.
constexpr UINT_PTR kTrackTimer = 0xFFF5;  // the loop's own timer on the tracked window

// State of one press. The bar's values, the capture and the timer belong to owner, messages go to
// notify, and ctl travels in lParam (null for a window's own bar). The part is fixed at the press;
// last follows the cursor in screen coordinates, as barScreen does.
struct Tracker {
  HWND owner, notify, ctl;
  int which;
  bool vertical;
  RECT barScreen;
  RepaintFn repaint;
  UINT msg;
  Part part = kNone;
  int grab = 0;  // where the thumb was taken, from its leading edge
  POINT last{};

  Layout Now() const {
    Bar b;
    GetBar(owner, which, &b);
    return MakeLayout(barScreen, vertical, b);
  }
  // Only the low 16 bits of the position fit in the message: 70000 arrives as 4464. A receiver
  // with a larger range must ask GetScrollInfo for SIF_TRACKPOS. The handler runs before this
  // returns and may change the bar or destroy the window.
  void Send(int code, int pos = 0) const {
    SendMessageA(notify, msg, MAKEWPARAM(code, static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(ctl));
  }
  // Meant for arrows and page areas only; a thumb would come out as SB_PAGEDOWN.
  int LineCode() const { return part == kLineUp ? SB_LINEUP : part == kLineDown ? SB_LINEDOWN : part == kPageUp ? SB_PAGEUP : SB_PAGEDOWN; }

  // The position the thumb at the cursor stands for.
  void Drag(POINT p) {
    Bar b;
    if (!GetBar(owner, which, &b)) return;
    Bar shown = b;
    shown.tracking = false;
    // Only the thumb's length and the ends of the track are used from this layout, and neither
    // depends on the position.
    Layout l = MakeLayout(barScreen, vertical, shown);
    if (IsRectEmpty(&l.thumb)) return;
    int thumb = vertical ? l.thumb.bottom - l.thumb.top : l.thumb.right - l.thumb.left;
    int room = l.trackEnd - l.trackStart - thumb;
    // The inverse of the offset in MakeLayout. With a track from 16 to 84, a thumb of 17 and a
    // grab of 5, a cursor at 47 gives offset 26 of 51, and with positions 0..76 that is 26 * 76 /
    // 51 = 39 rounded.
    int off = std::clamp((vertical ? p.y : p.x) - grab - l.trackStart, 0, std::max(room, 0));
    long long wide = room > 0 ? b.min + Scale(off, static_cast<long long>(MaxPos(b)) - b.min, room) : b.min;
    int pos = static_cast<int>(std::clamp<long long>(wide, b.min, MaxPos(b)));
    // Mouse moves too small to reach another position send nothing.
    if (pos == b.trackPos && b.tracking) return;
    // Stored before the repaint and the message, because both the painter and a handler calling
    // GetScrollInfo read it from the record.
    SetTrack(pos, true);
    if (repaint) repaint(owner, which, kThumb);
    Send(SB_THUMBTRACK, pos);
  }
  void SetTrack(int pos, bool on) const {
    std::lock_guard<std::mutex> g(g_lock);
    if (auto* bars = BarsOf(owner)) {
      (*bars)[which].trackPos = pos;
      (*bars)[which].tracking = on;
    }
  }
  // A held arrow or page area repeats while the cursor stays on it.
  void Repeat() {
    // The layout is taken afresh because the last message may have moved the thumb. Paging thus
    // stops once the thumb arrives under the cursor, and pauses while the cursor is off the part.
    Layout l = Now();
    if (HitPart(l, last) != part) return;
    Send(LineCode());
    if (repaint) repaint(owner, which, part);
  }
};

}  // namespace

// Runs the whole press and returns only when it has ended. False means the press hit nothing
// usable, and then no capture was taken and no message sent.
bool Track(HWND owner, int which, bool vertical, const RECT& barScreen, POINT screen, HWND notify, HWND ctl,
           RepaintFn repaint) {
  if (!IsWindowEnabled(owner)) return false;
  Tracker t{owner, notify, ctl, which, vertical, barScreen, repaint, static_cast<UINT>(vertical ? WM_VSCROLL : WM_HSCROLL)};
  Bar b;
  if (!GetBar(owner, which, &b)) return false;
  if ((b.disabled & ESB_DISABLE_BOTH) == ESB_DISABLE_BOTH) return false;
  Layout l = MakeLayout(barScreen, vertical, b);
  t.part = HitPart(l, screen);
  t.last = screen;
  if (t.part == kNone) return false;
  if ((t.part == kLineUp && (b.disabled & ESB_DISABLE_LTUP)) || (t.part == kLineDown && (b.disabled & ESB_DISABLE_RTDN)))
    return false;
  // Capture brings mouse messages from outside the bar too, and losing it is one of the ways the
  // loop ends.
  SetCapture(owner);
  if (t.part == kThumb) {
    // Keeping the distance from the thumb's leading edge stops the thumb from jumping to the
    // cursor on the first move.
    t.grab = (vertical ? screen.y - l.thumb.top : screen.x - l.thumb.left);
    t.SetTrack(b.pos, true);  // SB_THUMBTRACK comes with the first move
    if (repaint) repaint(owner, which, kThumb);
  } else {
    // An arrow or page area acts once at the press; the timer brings the repeats, the first after
    // kRepeatDelay and the later ones at kRepeatInterval.
    SetTimer(owner, kTrackTimer, kRepeatDelay, nullptr);
    if (repaint) repaint(owner, which, t.part);
    t.Send(t.LineCode());
  }
  bool first = true;
  while (true) {
    // Checked on every pass, since a handler run from this loop may release the capture or destroy
    // the window.
    if (GetCapture() != owner || !IsWindow(owner)) break;
    MSG m;
    if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (pf::clock::IsVirtual()) break;
      WaitMessage();
      continue;
    }
    if (m.message == WM_QUIT) {
      // The quit message has been taken off the queue, so it is posted again for the outer message
      // loop to end on.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    // A message filter hook may consume the message, which is then neither tracked nor dispatched.
    if (CallMsgFilterA(&m, MSGF_SCROLLBAR)) continue;
    bool done = false;
    switch (m.message) {
      case WM_MOUSEMOVE:
      case WM_NCMOUSEMOVE:
        // m.pt is in screen coordinates for client and non-client messages alike, so it compares
        // directly with barScreen.
        t.last = m.pt;
        if (t.part == kThumb) t.Drag(m.pt);
        break;
      case WM_LBUTTONUP:
      case WM_NCLBUTTONUP:
        t.last = m.pt;
        // The release may lie beyond the last move seen, so the thumb is brought there before the
        // loop ends.
        if (t.part == kThumb) t.Drag(m.pt);
        done = true;
        break;
      case WM_TIMER:
        if (m.hwnd == owner && m.wParam == kTrackTimer) {
          if (first) {
            SetTimer(owner, kTrackTimer, kRepeatInterval, nullptr);
            first = false;
          }
          t.Repeat();
          break;
        }
        // Other timers, including the owner's, keep running during the press.
        DispatchMessageA(&m);
        break;
      case WM_KEYDOWN:
        // Escape ends the tracking and is not passed on; other keys fall through to normal
        // dispatch.
        if (m.wParam == VK_ESCAPE) {
          done = true;
          break;
        }
        [[fallthrough]];
      default:
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    if (done) break;
  }
  if (IsWindow(owner)) KillTimer(owner, kTrackTimer);
  if (t.part == kThumb) {
    Bar now;
    GetBar(owner, which, &now);
    // Sent while tracking is still on, so a handler asking for SIF_TRACKPOS gets the dragged
    // position. Once tracking is off the thumb is drawn at the stored position, so it falls back
    // if the receiver did not set a new one.
    t.Send(SB_THUMBPOSITION, now.trackPos);
    t.SetTrack(now.trackPos, false);
  }
  // Another window may have taken the capture meanwhile; it must keep it.
  if (GetCapture() == owner) ReleaseCapture();
  // Comes after tracking is switched off, so that this paint shows the resting thumb and no
  // pressed part.
  if (repaint && IsWindow(owner)) repaint(owner, which, kNone);
  t.Send(SB_ENDSCROLL);
  return true;
}

}  // namespace pf::user::scroll

using namespace pf::user::scroll;

namespace {

// The rectangle of a window's bar in window coordinates (empty when the style has none), from the
// layout that hit testing uses too; SB_BOTH names the corner box between two bars.
RECT WindowBarRect(HWND hwnd, int which) {
  pf::user::FrameLayout l = pf::user::LayoutOf(hwnd);
  return which == SB_VERT ? l.vScroll : which == SB_HORZ ? l.hScroll : l.sizeBox;
}

void PaintOneWindowBar(HWND hwnd, HDC dc, int which, Part pressed) {
  RECT r = WindowBarRect(hwnd, which);
  if (IsRectEmpty(&r)) return;
  Bar b;
  if (!GetBar(hwnd, which, &b)) return;
  PaintBar(dc, r, which == SB_VERT, b, IsWindowEnabled(hwnd) != FALSE, nullptr, pressed);
}

// Paints at once through a window DC, which covers the non-client area. It is also the repaint
// callback that TrackWindowScrollBar gives to Track.
void RepaintWindowBar(HWND hwnd, int which, Part pressed) {
  if (!IsWindowVisible(hwnd)) return;
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  PaintOneWindowBar(hwnd, dc, which, pressed);
  ReleaseDC(hwnd, dc);
}

// The style bit alone decides whether a window has the bar; its values are kept even while it is
// hidden.
bool HasBar(HWND hwnd, int which) {
  DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  return (style & (which == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
}

// False once a page covers the range: 0..100 with page 101 leaves 0 as the only position.
bool Scrolls(const Bar& b) { return MaxPos(b) > b.min; }

// After new values: a window bar that no longer scrolls is hidden (or disabled), one that does
// again is shown (and enabled).
void AfterRangeChange(HWND hwnd, int which, bool disableNoScroll) {
  Bar b;
  if (!GetBar(hwnd, which, &b)) return;
  if (Scrolls(b)) {
    // Arrows are enabled again only when the caller passed SIF_DISABLENOSCROLL; otherwise a state
    // set by EnableScrollBar stays.
    if (disableNoScroll && b.disabled) {
      SetBarDisabled(hwnd, which, ESB_ENABLE_BOTH);
    }
    if (!HasBar(hwnd, which)) ShowScrollBar(hwnd, which, TRUE);
  } else if (disableNoScroll) {
    SetBarDisabled(hwnd, which, ESB_DISABLE_BOTH);
  } else if (HasBar(hwnd, which)) {
    ShowScrollBar(hwnd, which, FALSE);
  }
}

}  // namespace

void PaintWindowScrollBars(HWND hwnd, HDC windowDC) {
  if (!hwnd || !windowDC) return;
  PaintOneWindowBar(hwnd, windowDC, SB_VERT, kNone);
  PaintOneWindowBar(hwnd, windowDC, SB_HORZ, kNone);
}

// Other hit codes, and bars the style lacks, return false at once. The layout is in window
// coordinates, so it is moved by the window's corner: a bar at x 180 in a window at 100 is tracked
// at 280.
bool TrackWindowScrollBar(HWND hwnd, int hitCode, POINT screen) {
  int which = hitCode == HTVSCROLL ? SB_VERT : hitCode == HTHSCROLL ? SB_HORZ : -1;
  if (which < 0 || !HasBar(hwnd, which)) return false;
  RECT r = WindowBarRect(hwnd, which), wr;
  GetWindowRect(hwnd, &wr);
  OffsetRect(&r, wr.left, wr.top);
  return Track(hwnd, which, which == SB_VERT, r, screen, hwnd, nullptr, RepaintWindowBar);
}

PF_BEGIN_C

int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw) {
  if (!lpsi || !IsWindow(hwnd)) {
    SetLastError(lpsi ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (nBar == SB_CTL) return static_cast<int>(SendMessageA(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(lpsi)));
  if (nBar != SB_HORZ && nBar != SB_VERT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int pos = SetBar(hwnd, nBar, *lpsi);
  // Only a new range or page can change whether the bar scrolls, so setting just the position
  // never shows or hides it.
  if (lpsi->fMask & (SIF_RANGE | SIF_PAGE)) AfterRangeChange(hwnd, nBar, (lpsi->fMask & SIF_DISABLENOSCROLL) != 0);
  // The style is asked again here because the step above may have just hidden the bar.
  if (redraw && HasBar(hwnd, nBar)) RepaintWindowBar(hwnd, nBar, kNone);
  return pos;
}

BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi) {
  if (!lpsi || !IsWindow(hwnd)) {
    SetLastError(lpsi ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (nBar == SB_CTL) return SendMessageA(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpsi)) != 0;
  Bar b;
  if ((nBar != SB_HORZ && nBar != SB_VERT) || !GetBar(hwnd, nBar, &b)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A mask that asks for nothing known fails, without setting a last error.
  if (!(lpsi->fMask & SIF_ALL)) return FALSE;
  if (lpsi->fMask & SIF_RANGE) {
    lpsi->nMin = b.min;
    lpsi->nMax = b.max;
  }
  if (lpsi->fMask & SIF_PAGE) lpsi->nPage = b.page;
  if (lpsi->fMask & SIF_POS) lpsi->nPos = b.pos;
  // Given in full width, unlike the 16 bits in the message. Outside a drag it is simply the
  // position.
  if (lpsi->fMask & SIF_TRACKPOS) lpsi->nTrackPos = b.tracking ? b.trackPos : b.pos;
  return TRUE;
}

int WINAPI SetScrollPos(HWND hwnd, int nBar, int pos, BOOL redraw) {
  if (nBar == SB_CTL) return static_cast<int>(SendMessageA(hwnd, SBM_SETPOS, pos, redraw));
  Bar b;
  if ((nBar != SB_HORZ && nBar != SB_VERT) || !GetBar(hwnd, nBar, &b)) return 0;
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, pos, 0};
  SetBar(hwnd, nBar, si);
  if (redraw && HasBar(hwnd, nBar)) RepaintWindowBar(hwnd, nBar, kNone);
  // The copy was read before the change, so this is the previous position, whereas SetScrollInfo
  // returns the new one.
  return b.pos;
}

int WINAPI GetScrollPos(HWND hwnd, int nBar) {
  if (nBar == SB_CTL) return static_cast<int>(SendMessageA(hwnd, SBM_GETPOS, 0, 0));
  Bar b;
  // A failure returns 0, which may also be a real position.
  if ((nBar != SB_HORZ && nBar != SB_VERT) || !GetBar(hwnd, nBar, &b)) return 0;
  return b.pos;
}

BOOL WINAPI SetScrollRange(HWND hwnd, int nBar, int minPos, int maxPos, BOOL redraw) {
  if (nBar == SB_CTL) {
    SendMessageA(hwnd, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, minPos, maxPos);
    return IsWindow(hwnd);
  }
  SCROLLINFO si{sizeof si, SIF_RANGE, minPos, maxPos, 0, 0, 0};
  // Checked here because the position SetScrollInfo returns cannot tell failure from success. The
  // mask has no SIF_DISABLENOSCROLL, so with no page set a range such as 0..0 hides the bar.
  if (!IsWindow(hwnd) || (nBar != SB_HORZ && nBar != SB_VERT)) return FALSE;
  SetScrollInfo(hwnd, nBar, &si, redraw);
  return TRUE;
}

BOOL WINAPI GetScrollRange(HWND hwnd, int nBar, LPINT minPos, LPINT maxPos) {
  if (!minPos || !maxPos) return FALSE;
  if (nBar == SB_CTL) {
    SendMessageA(hwnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(minPos), reinterpret_cast<LPARAM>(maxPos));
    return IsWindow(hwnd);
  }
  Bar b;
  if ((nBar != SB_HORZ && nBar != SB_VERT) || !GetBar(hwnd, nBar, &b)) {
    *minPos = *maxPos = 0;
    return FALSE;
  }
  *minPos = b.min;
  *maxPos = b.max;
  return TRUE;
}

BOOL WINAPI ShowScrollBar(HWND hwnd, int wBar, BOOL show) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (wBar == SB_CTL) {
    ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
    return TRUE;
  }
  DWORD bits = wBar == SB_HORZ ? WS_HSCROLL : wBar == SB_VERT ? WS_VSCROLL : wBar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : 0;
  if (!bits) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  DWORD wanted = show ? (style | bits) : (style & ~bits);
  // A style that already fits costs no frame change. Otherwise SWP_FRAMECHANGED has the frame
  // worked out anew, as the bar takes or gives back client space, while the other flags keep size,
  // place, order and activation.
  if (wanted != style) {
    SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(wanted));
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  return TRUE;
}

BOOL WINAPI EnableScrollBar(HWND hwnd, UINT wSBflags, UINT wArrows) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (wSBflags == SB_CTL) return SendMessageA(hwnd, SBM_ENABLE_ARROWS, wArrows, 0) != 0;
  bool changed = false;
  for (int which : {SB_HORZ, SB_VERT}) {
    if (wSBflags != SB_BOTH && static_cast<int>(wSBflags) != which) continue;
    Bar b;
    if (!GetBar(hwnd, which, &b)) continue;
    // Bars already in the wanted state are skipped, so the result is TRUE only if at least one
    // really changed. With SB_BOTH each bar is judged separately, even one that is not shown.
    if (b.disabled == (wArrows & ESB_DISABLE_BOTH)) continue;
    SetBarDisabled(hwnd, which, wArrows);
    changed = true;
    if (HasBar(hwnd, which)) RepaintWindowBar(hwnd, which, kNone);
  }
  return changed;
}

PF_END_C
