// Progress bars ("msctls_progress32"): a range, a position and a step; drawn as blocks of the
// highlight colour (PBS_SMOOTH: one bar) inside a sunken edge, bottom up with PBS_VERTICAL.
#include <algorithm>

#include "commctl_init.h"

namespace {

using namespace pf::cc1;

// State of one bar, changed by the PBM_ messages and read back by Paint. A reversed range (low
// above high) is kept as given: the position still stays between the two limits, but nothing is
// drawn in the bar's colour.
struct Progress {
  HWND hwnd = nullptr;
  int low = 0, high = 100, pos = 0, step = 10;
  COLORREF bar = CLR_DEFAULT, bk = CLR_DEFAULT;
};

// Answers the old position; the new one is kept within the range (wide: a 32-bit range may
// reach the int limits).
LRESULT SetPos(Progress& p, long long pos) {
  int old = p.pos;
  // std::clamp needs its lower bound first, hence the min and max. With 0..50 a request for 80
  // becomes 50.
  p.pos = static_cast<int>(std::clamp<long long>(pos, std::min(p.low, p.high), std::max(p.low, p.high)));
  if (p.pos != old) InvalidateRect(p.hwnd, nullptr, TRUE);
  return old;
}

LRESULT SetRange(Progress& p, int low, int high) {
  // The old range is packed into two 16-bit halves, so a limit of 70000 comes back as 4464;
  // PBM_GETRANGE gives full values.
  LRESULT old = MAKELONG(static_cast<WORD>(p.low), static_cast<WORD>(p.high));
  p.low = low;
  p.high = high;
  SetPos(p, p.pos);
  // Needed even when the position did not move, because the same position fills another share of
  // the new range.
  InvalidateRect(p.hwnd, nullptr, TRUE);
  return old;
}

void Paint(Progress& p, HDC dc) {
  RECT r;
  GetClientRect(p.hwnd, &r);
  DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  HBRUSH bk = p.bk == CLR_DEFAULT ? GetSysColorBrush(COLOR_BTNFACE) : CreateSolidBrush(p.bk);
  FillRect(dc, &r, bk);
  // Only a brush made here is deleted; the system colour brushes are shared.
  if (p.bk != CLR_DEFAULT) DeleteObject(bk);
  InflateRect(&r, -1, -1);
  long long span = static_cast<long long>(p.high) - p.low;
  if (span <= 0 || r.right <= r.left || r.bottom <= r.top) return;
  DWORD style = static_cast<DWORD>(GetWindowLongA(p.hwnd, GWL_STYLE));
  bool vertical = (style & PBS_VERTICAL) != 0;
  int length = vertical ? r.bottom - r.top : r.right - r.left;
  // In 64 bits, since a full int range times the length overflows 32. For 0..50 at 45 and a length
  // of 196, 8820 / 50 fills 176 pixels.
  int filled = static_cast<int>((static_cast<long long>(p.pos) - p.low) * length / span);
  HBRUSH bar = p.bar == CLR_DEFAULT ? GetSysColorBrush(COLOR_HIGHLIGHT) : CreateSolidBrush(p.bar);
  int thick = vertical ? r.right - r.left : r.bottom - r.top;
  int block = (style & PBS_SMOOTH) ? length : std::max(2, thick * 2 / 3);
  int gap = (style & PBS_SMOOTH) ? 0 : 2;
  // A block is drawn whole once the fill passes its start. With blocks of 10, gaps of 2 and 176
  // filled, the last one covers 168 to 178.
  for (int at = 0; at < filled; at += block + gap) {
    int end = (style & PBS_SMOOTH) ? filled : std::min(at + block, length);
    if (!(style & PBS_SMOOTH) && at + block > filled && at + block > length) end = length;
    RECT b = vertical ? RECT{r.left, r.bottom - end, r.right, r.bottom - at} : RECT{r.left + at, r.top, r.left + end, r.bottom};
    FillRect(dc, &b, bar);
  }
  if (p.bar != CLR_DEFAULT) DeleteObject(bar);
}

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto p = Attach<Progress>(hwnd, msg);
  if (!p) return DefWindowProcA(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_NCDESTROY: Detach<Progress>(hwnd); return DefWindowProcA(hwnd, msg, wp, lp);
    // Paint fills the whole client area itself, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return Painted(hwnd, [&](HDC dc) { Paint(*p, dc); });
    case PBM_SETRANGE: return SetRange(*p, static_cast<WORD>(LOWORD(lp)), static_cast<WORD>(HIWORD(lp)));
    case PBM_SETRANGE32: return SetRange(*p, static_cast<int>(wp), static_cast<int>(lp));
    case PBM_GETRANGE: {
      if (lp) *reinterpret_cast<PBRANGE*>(lp) = {p->low, p->high};
      return wp ? p->low : p->high;
    }
    case PBM_SETPOS: return SetPos(*p, static_cast<int>(wp));
    // The cast to int keeps negative deltas negative, and the 64-bit sum cannot overflow before
    // SetPos clamps it.
    case PBM_DELTAPOS: return SetPos(*p, static_cast<long long>(p->pos) + static_cast<int>(wp));
    case PBM_GETPOS: return p->pos;
    case PBM_SETSTEP: {
      int old = p->step;
      p->step = static_cast<int>(wp);
      return old;
    }
    case PBM_STEPIT: {
      // Past the end the bar starts over from the beginning.
      int old = p->pos;
      long long next = static_cast<long long>(p->pos) + p->step, span = static_cast<long long>(p->high) - p->low;
      // Landing exactly on the end stays there. In 0..50, 45 plus 15 gives 60, which wraps to 10.
      if (span > 0 && next > p->high) next = p->low + (next - p->low) % span;
      // The mirror case for negative steps: 5 minus 15 gives -10, which wraps to 40.
      if (span > 0 && next < p->low) next = p->high - (p->low - next) % span;
      SetPos(*p, next);
      return old;
    }
    case PBM_SETBARCOLOR: return SwapColor(hwnd, p->bar, lp);
    case PBM_SETBKCOLOR: return SwapColor(hwnd, p->bk, lp);
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

namespace pf::cc1 {
void RegisterProgress() { RegisterControlClass(PROGRESS_CLASSA, ProgressProc, 0); }
}  // namespace pf::cc1
