// Track bars ("msctls_trackbar32"): a thumb over a channel between a minimum and a maximum, with
// tick marks (every TBM_SETTICFREQ with TBS_AUTOTICKS, else the first and last and those set with
// TBM_SETTIC) and an optional selection range. Keys and the mouse move the thumb and report to the
// parent with WM_HSCROLL (TBS_VERT: WM_VSCROLL) and the TB_* codes, TB_ENDTRACK when done.
#include <algorithm>
#include <vector>

#include "commctl_init.h"

namespace {

using namespace pf::cc1;

// In pixels. The margin of 8 exceeds half the thumb's width, 5, so the thumb stays inside the
// window at both ends of the channel.
constexpr int kThumbWidth = 11, kThumbLength = 21, kMargin = 8;

// State of one track bar. Messages change the values here; Channel, Coord and Thumb work out the
// geometry from them and the window size each time, so nothing needs updating on a resize. User
// input goes through SetPos and then Report, while the TBM_* setters change the state without
// telling the parent.
struct Trackbar {
  HWND hwnd = nullptr;
  int min = 0, max = 100, pos = 0, line = 1, page = 20, freq = 1;
  int selStart = 0, selEnd = 0;
  // Ticks set by TBM_SETTIC, kept sorted; the two at the ends of the range are not stored here.
  std::vector<int> tics;
  bool dragging = false;
  // Distance from the thumb's centre to the point where it was grabbed, so that it does not jump
  // at the first move.
  int dragOffset = 0;
};

// Read from the window each time, so a style changed after creation takes effect.
DWORD Style(const Trackbar& t) { return static_cast<DWORD>(GetWindowLongA(t.hwnd, GWL_STYLE)); }
bool Vertical(const Trackbar& t) { return (Style(t) & TBS_VERT) != 0; }

// The channel along the long side; the thumb's centre runs from its start to its end.
RECT Channel(const Trackbar& t) {
  RECT cr;
  GetClientRect(t.hwnd, &cr);
  DWORD style = Style(t);
  int cross = Vertical(t) ? cr.right : cr.bottom;
  // Leaves room for ticks on the side away from the channel. In a bar 40 high the centre is at 14
  // by default, at 26 with TBS_TOP and at 20 with TBS_BOTH.
  int centre = (style & TBS_BOTH) ? cross / 2 : (style & TBS_TOP) ? cross - kThumbLength / 2 - 4 : kThumbLength / 2 + 4;
  if (Vertical(t)) return RECT{centre - 2, kMargin, centre + 2, cr.bottom - kMargin};
  return RECT{kMargin, centre - 2, cr.right - kMargin, centre + 2};
}

// Maps a value to a pixel along the channel: with a range of 0 to 100 and a channel from 8 to 208,
// 25 lands at 8 + 25 * 200 / 100 = 58. The product is 64-bit, as a wide range times the length
// would overflow an int.
int Coord(const Trackbar& t, int value) {
  RECT c = Channel(t);
  int a = Vertical(t) ? c.top : c.left, b = Vertical(t) ? c.bottom : c.right;
  // An empty or reversed range would divide by zero or run backwards; everything then sits at the
  // start.
  if (t.max <= t.min) return a;
  return a + static_cast<int>((static_cast<long long>(value) - t.min) * (b - a) / (static_cast<long long>(t.max) - t.min));
}

// The reverse of Coord, rounded to the nearest value by adding half the length: in that same
// channel pixel 59 gives (51 * 100 + 100) / 200 = 26. Points beyond the ends are clamped to the
// range.
int ValueAt(const Trackbar& t, int coord) {
  RECT c = Channel(t);
  int a = Vertical(t) ? c.top : c.left, b = Vertical(t) ? c.bottom : c.right;
  // A window too short to have a channel.
  if (b <= a) return t.min;
  long long v = t.min + (static_cast<long long>(coord - a) * (static_cast<long long>(t.max) - t.min) + (b - a) / 2) / (b - a);
  // std::max keeps the upper bound from falling below the lower, which std::clamp does not allow.
  return static_cast<int>(std::clamp<long long>(v, t.min, std::max(t.min, t.max)));
}

// The rectangle is centred on the position, and the + 1 makes up for halving an odd size: at 58 it
// runs from 53 to 64, 11 pixels wide. Painting, hit testing and tick placement share it.
RECT Thumb(const Trackbar& t) {
  RECT c = Channel(t);
  int at = Coord(t, t.pos);
  if (Vertical(t)) {
    int mid = (c.left + c.right) / 2;
    return RECT{mid - kThumbLength / 2, at - kThumbWidth / 2, mid + kThumbLength / 2 + 1, at + kThumbWidth / 2 + 1};
  }
  int mid = (c.top + c.bottom) / 2;
  return RECT{at - kThumbWidth / 2, mid - kThumbLength / 2, at + kThumbWidth / 2 + 1, mid + kThumbLength / 2 + 1};
}

constexpr long long kMaxAutoTics = 65536;

// Lists the ticks to draw and count: the minimum, those in between, the maximum. A range of 0 to
// 100 with a frequency of 20 gives 0, 20, 40, 60, 80 and 100.
std::vector<int> TicValues(const Trackbar& t) {
  std::vector<int> out;
  if (Style(t) & TBS_NOTICKS) return out;
  out.push_back(t.min);
  if (Style(t) & TBS_AUTOTICKS) {
    // In wide arithmetic (a range may span every int); ranges far wider than any channel get
    // every n-th tick only, so that the list stays small.
    long long step = std::max(t.freq, 1);
    long long span = static_cast<long long>(t.max) - t.min;
    // Rounded up so the limit holds: a span of 1000000 with frequency 1 gets a step of 16.
    if (span / step > kMaxAutoTics) step = (span + kMaxAutoTics - 1) / kMaxAutoTics;
    // Stops short of the maximum, which is added once below.
    for (long long v = t.min + step; v < t.max; v += step) out.push_back(static_cast<int>(v));
  } else {
    out.insert(out.end(), t.tics.begin(), t.tics.end());
  }
  out.push_back(t.max);
  return out;
}

// Wide, so that a step past either end of a range near the int limits stays a step.
void SetPos(Trackbar& t, long long wanted, bool redraw = true) {
  int pos = static_cast<int>(std::clamp<long long>(wanted, t.min, std::max(t.min, t.max)));
  // No change means no repaint; callers that changed the range have to invalidate for themselves.
  if (pos == t.pos) return;
  t.pos = pos;
  if (redraw) InvalidateRect(t.hwnd, nullptr, TRUE);
}

void Report(Trackbar& t, WORD code) {
  HWND parent = GetParent(t.hwnd);
  // The position is cut to 16 bits to fit the message; a parent with a wider range can ask the bar
  // in lParam with TBM_GETPOS.
  if (parent)
    SendMessageA(parent, Vertical(t) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(t.pos)),
                 reinterpret_cast<LPARAM>(t.hwnd));
}

// Carries out one keyboard or paging step. The position is updated before the parent hears of it,
// so a handler that asks for it gets the new one. At 95 of 100 a page of 20 ends at 100, and the
// code is reported even if nothing moved.
void Move(Trackbar& t, WORD code) {
  switch (code) {
    case TB_LINEUP: SetPos(t, static_cast<long long>(t.pos) - t.line); break;
    case TB_LINEDOWN: SetPos(t, static_cast<long long>(t.pos) + t.line); break;
    case TB_PAGEUP: SetPos(t, static_cast<long long>(t.pos) - t.page); break;
    case TB_PAGEDOWN: SetPos(t, static_cast<long long>(t.pos) + t.page); break;
    case TB_TOP: SetPos(t, t.min); break;
    case TB_BOTTOM: SetPos(t, t.max); break;
  }
  Report(t, code);
}

void Paint(Trackbar& t, HDC dc) {
  RECT cr;
  GetClientRect(t.hwnd, &cr);
  FillSys(dc, cr, COLOR_BTNFACE);
  RECT c = Channel(t);
  // BF_ADJUST shrinks c to the inside of the edge, so the fills below do not paint over it.
  DrawEdge(dc, &c, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  FillSys(dc, c, COLOR_WINDOW);
  DWORD style = Style(t);
  // A selection that is empty or reversed is not drawn.
  if ((style & TBS_ENABLESELRANGE) && t.selEnd > t.selStart) {
    RECT s = c;
    if (Vertical(t)) {
      s.top = Coord(t, t.selStart);
      s.bottom = Coord(t, t.selEnd);
    } else {
      s.left = Coord(t, t.selStart);
      s.right = Coord(t, t.selEnd);
    }
    FillSys(dc, s, COLOR_HIGHLIGHT);
  }
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
  HGDIOBJ old = SelectObject(dc, pen);
  // Ticks are placed from the thumb's sides, so the rectangle is needed even when TBS_NOTHUMB
  // leaves the thumb out.
  RECT th = Thumb(t);
  for (int v : TicValues(t)) {
    int at = Coord(t, v);
    // Ticks go below or to the right by default, above or to the left with TBS_TOP, and on both
    // sides with TBS_BOTH.
    bool before = (style & TBS_BOTH) || (style & TBS_TOP), after = (style & TBS_BOTH) || !(style & TBS_TOP);
    if (Vertical(t)) {
      if (after) { MoveToEx(dc, th.right + 2, at, nullptr); LineTo(dc, th.right + 5, at); }
      if (before) { MoveToEx(dc, th.left - 5, at, nullptr); LineTo(dc, th.left - 2, at); }
    } else {
      if (after) { MoveToEx(dc, at, th.bottom + 2, nullptr); LineTo(dc, at, th.bottom + 5); }
      if (before) { MoveToEx(dc, at, th.top - 5, nullptr); LineTo(dc, at, th.top - 2); }
    }
  }
  // The pen must be out of the device context before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
  if (!(style & TBS_NOTHUMB)) {
    FillSys(dc, th, COLOR_BTNFACE);
    DrawEdge(dc, &th, EDGE_RAISED, BF_RECT);
  }
  if (GetFocus() == t.hwnd) {
    RECT f = cr;
    DrawFocusRect(dc, &f);
  }
}

LRESULT CALLBACK TrackbarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto t = Attach<Trackbar>(hwnd, msg);
  if (!t) return DefWindowProcA(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_NCDESTROY: Detach<Trackbar>(hwnd); return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return Painted(hwnd, [&](HDC dc) { Paint(*t, dc); });
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    // Makes a dialog leave the arrow keys to the bar instead of moving the focus with them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
      WORD code;
      switch (wp) {
        case VK_LEFT:
        case VK_UP: code = TB_LINEUP; break;
        case VK_RIGHT:
        case VK_DOWN: code = TB_LINEDOWN; break;
        case VK_PRIOR: code = TB_PAGEUP; break;
        case VK_NEXT: code = TB_PAGEDOWN; break;
        case VK_HOME: code = TB_TOP; break;
        case VK_END: code = TB_BOTTOM; break;
        default: return DefWindowProcA(hwnd, msg, wp, lp);
      }
      Move(*t, code);
      return 0;
    }
    case WM_KEYUP:
      // The same keys that WM_KEYDOWN acts on, so TB_ENDTRACK closes just the moves started there.
      if (wp == VK_LEFT || wp == VK_UP || wp == VK_RIGHT || wp == VK_DOWN || wp == VK_PRIOR || wp == VK_NEXT ||
          wp == VK_HOME || wp == VK_END)
        Report(*t, TB_ENDTRACK);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      SetFocus(hwnd);
      POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      RECT th = Thumb(*t);
      int along = Vertical(*t) ? p.y : p.x;
      // Keeps moves and the release coming to this window when the pointer leaves it.
      SetCapture(hwnd);
      if (PtInRect(&th, p)) {
        t->dragging = true;
        // Grabbed at 61 with the centre at 58, the offset is 3; dragging to 81 then asks for the
        // value at pixel 78.
        t->dragOffset = along - Coord(*t, t->pos);
      } else {
        // A press beside the thumb moves one page towards the pointer; the smaller coordinate is
        // the smaller value in both orientations.
        Move(*t, along < Coord(*t, t->pos) ? TB_PAGEUP : TB_PAGEDOWN);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (t->dragging) {
        int along = Vertical(*t) ? static_cast<short>(HIWORD(lp)) : static_cast<short>(LOWORD(lp));
        int v = ValueAt(*t, along - t->dragOffset);
        // Several pixels may map to one value; the parent is told only when the value changes.
        if (v != t->pos) {
          SetPos(*t, v);
          Report(*t, TB_THUMBTRACK);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      // Released before the reports go out, so a parent's handler does not run with the mouse
      // still captured.
      if (GetCapture() == hwnd) ReleaseCapture();
      if (t->dragging) {
        t->dragging = false;
        Report(*t, TB_THUMBPOSITION);
      }
      // Sent after a page click as well as after a drag, where it follows TB_THUMBPOSITION.
      Report(*t, TB_ENDTRACK);
      return 0;
    case TBM_GETPOS: return t->pos;
    case TBM_GETRANGEMIN: return t->min;
    case TBM_GETRANGEMAX: return t->max;
    case TBM_SETPOS: SetPos(*t, static_cast<int>(lp), wp != 0); return 0;
    case TBM_SETRANGE:
      // Both ends are packed into lParam as signed 16-bit numbers; wider ranges need the separate
      // minimum and maximum messages.
      t->min = static_cast<short>(LOWORD(lp));
      t->max = static_cast<short>(HIWORD(lp));
      // Pulls the position into the new range: 80 becomes 50 when the maximum drops to 50.
      SetPos(*t, t->pos, wp != 0);
      // Needed even if the position stayed the same, since the thumb and ticks now sit elsewhere
      // on the channel.
      if (wp) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
      (msg == TBM_SETRANGEMIN ? t->min : t->max) = static_cast<int>(lp);
      SetPos(*t, t->pos, wp != 0);
      if (wp) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBM_SETTIC:
      if (static_cast<int>(lp) < t->min || static_cast<int>(lp) > t->max) return FALSE;
      t->tics.push_back(static_cast<int>(lp));
      // Keeps TBM_GETTIC's indexes in order of value, whatever order the ticks were added in.
      std::sort(t->tics.begin(), t->tics.end());
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TBM_GETTIC: return wp < t->tics.size() ? t->tics[wp] : -1;
    case TBM_CLEARTICS: t->tics.clear(); if (wp) InvalidateRect(hwnd, nullptr, TRUE); return 0;
    // Counts the two ends too: without TBS_AUTOTICKS or added ticks the answer is 2.
    case TBM_GETNUMTICS: return (Style(*t) & TBS_NOTICKS) ? 0 : static_cast<LRESULT>(TicValues(*t).size());
    // At least 1, as a frequency of 0 would give no step between ticks.
    case TBM_SETTICFREQ: t->freq = std::max(1, static_cast<int>(wp)); InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case TBM_SETSEL:
      t->selStart = static_cast<short>(LOWORD(lp));
      t->selEnd = static_cast<short>(HIWORD(lp));
      if (wp) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBM_SETSELSTART: t->selStart = static_cast<int>(lp); if (wp) InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case TBM_SETSELEND: t->selEnd = static_cast<int>(lp); if (wp) InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case TBM_GETSELSTART: return t->selStart;
    case TBM_GETSELEND: return t->selEnd;
    case TBM_CLEARSEL: t->selStart = t->selEnd = 0; if (wp) InvalidateRect(hwnd, nullptr, TRUE); return 0;
    // Returns the previous size, so that a caller can put it back later.
    case TBM_SETPAGESIZE: { int old = t->page; t->page = static_cast<int>(lp); return old; }
    case TBM_GETPAGESIZE: return t->page;
    case TBM_SETLINESIZE: { int old = t->line; t->line = static_cast<int>(lp); return old; }
    case TBM_GETLINESIZE: return t->line;
    case TBM_GETTHUMBRECT: if (lp) *reinterpret_cast<RECT*>(lp) = Thumb(*t); return 0;
    case TBM_GETCHANNELRECT: if (lp) *reinterpret_cast<RECT*>(lp) = Channel(*t); return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

namespace pf::cc1 {
void RegisterTrackbar() { RegisterControlClass(TRACKBAR_CLASSA, TrackbarProc); }
}  // namespace pf::cc1
