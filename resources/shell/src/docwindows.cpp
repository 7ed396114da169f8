// Placement of the document windows (see atelier/docwindows.h).
#include "atelier/docwindows.h"

#include <cmath>

namespace atelier {

// Computes where document windows go, as plain rectangle arithmetic: the largest strip around a
// main window, cascaded and tiled rectangles inside an area, and the part of the screen that an
// environment and its tool bars leave free. CascadePlacement holds the state between calls: the
// last window, its rectangle, the area and the cascade index. The multi-resource frame ends its
// own placement with two of these steps, FitIntoArea and then LimitWindowSize.
FreeArea ChooseFreeArea(bool underEnvironment, const RECT& w, int sw, int sh) {
  if (underEnvironment) return {RECT{0, 0, sw, sh}, static_cast<long long>(sw) * sh};
  const RECT bands[] = {
      {5, 5, sw - 5, w.top - 5},
      {w.right + 5, 5, sw - 5, sh - 5},
      {5, w.bottom + 5, sw - 5, sh - 5},
      {5, 5, w.left - 5, sh - 5},
  };
  FreeArea best{};
  bool first = true;
  for (const RECT& b : bands) {
    long long size = static_cast<long long>(b.right - b.left) * (b.bottom - b.top);
    // The first band is taken whatever its size: around a window that fills the screen the sizes
    // are negative, and the empty start value of 0 would otherwise win.
    if (first || size > best.size) best = {b, size};
    first = false;
  }
  return best;
}

int CascadeStep(int captionHeight, int frameHeight, int borderHeight) { return captionHeight + frameHeight - 1 - borderHeight; }

std::vector<RECT> CascadeRects(const RECT& a, int count, int d) {
  std::vector<RECT> out;
  if (count <= 0) return out;
  const int m = count < 4 ? count : 4;
  // Room is left for m - 1 steps: 400 wide, 6 windows and d = 20 give m = 4 and cx = 340, so the
  // fourth window, at 60, ends on the right edge.
  const LONG cx = (a.right - a.left) - (m - 1) * d, cy = (a.bottom - a.top) - (m - 1) * d;
  LONG left = a.left, top = a.top;
  for (int i = 0; i < count; ++i) {
    out.push_back(RECT{left, top, left + cx, top + cy});
    left += d;
    if (left + d > a.right) left = a.left;
    top += d;
    if (top + d > a.bottom) top = a.top;
  }
  return out;
}

std::vector<RECT> TileRects(const RECT& a, int n, bool horizontal) {
  std::vector<RECT> out;
  if (n <= 0) return out;
  int k = static_cast<int>(std::floor(std::sqrt(static_cast<double>(n))));
  while ((k + 1) * (k + 1) <= n) ++k;  // exact for perfect squares
  while (k * k > n) --k;
  // Rounded up so that every window has a cell: n = 7 gives k = 2 and other = 4, and the last
  // window widens over the empty eighth cell.
  const int other = (n + k - 1) / k;
  const int columns = horizontal ? k : other, rows = horizontal ? other : k;
  const LONG cw = (a.right - a.left) / columns, ch = (a.bottom - a.top) / rows;
  for (int i = 0; i < n; ++i) {
    const int col = horizontal ? i % k : i / k, row = horizontal ? i / k : i % k;
    RECT r{a.left + col * cw, a.top + row * ch, a.left + (col + 1) * cw, a.top + (row + 1) * ch};
    if (i == n - 1) (horizontal ? r.right : r.bottom) = horizontal ? a.right : a.bottom;
    out.push_back(r);
  }
  return out;
}

RECT CascadePlacement::Next(const void* window, const RECT& area, int step) {
  // Asking again about the same window must not advance the cascade.
  if (window && window == m_lastWindow) return m_lastPlaced;
  if (!EqualRect(&area, &m_lastArea)) {
    m_lastArea = area;
    m_index = 0;
  }
  const LONG left = area.left + m_index * step, top = area.top + m_index * step;
  m_lastPlaced = RECT{left, top, left + (area.right - area.left) - 3 * step, top + (area.bottom - area.top) - 3 * step};
  m_lastWindow = window;
  m_index = (m_index + 1) % 4;
  return m_lastPlaced;
}

void CascadePlacement::Removed(const void* window) {
  if (!window || window != m_lastWindow) return;
  m_lastWindow = nullptr;
  // One step back modulo 4 without going negative: 0 becomes 3.
  m_index = (m_index + 3) % 4;
}

RECT LimitWindowSize(const RECT& r, int maxWidth, int maxHeight) {
  RECT out = r;
  if (out.right - out.left > maxWidth) out.right = out.left + maxWidth;
  if (out.bottom - out.top > maxHeight) out.bottom = out.top + maxHeight;
  return out;
}

RECT EnvironmentFreeArea(const RECT& start, const RECT& environment, const std::vector<RECT>& toolBars) {
  RECT a = start;
  a.top = environment.bottom;
  for (const RECT& bar : toolBars) {
    if (bar.right - bar.left > bar.bottom - bar.top) {
      // The middle is taken from the area as already narrowed, so the order of the bars can
      // matter.
      if (bar.top < (a.top + a.bottom) / 2) {
        if (bar.bottom > a.top) a.top = bar.bottom;
      } else if (bar.top < a.bottom) {
        a.bottom = bar.top;
      }
    } else {
      if (bar.left < (a.left + a.right) / 2) {
        if (bar.right > a.left) a.left = bar.right;
      } else if (bar.left < a.right) {
        a.right = bar.left;
      }
    }
  }
  return a;
}

RECT FitIntoArea(const RECT& r, const RECT& area) {
  LONG width = r.right - r.left, height = r.bottom - r.top;
  if (width > area.right - area.left) width = area.right - area.left;
  if (height > area.bottom - area.top) height = area.bottom - area.top;
  LONG left = r.left, top = r.top;
  if (left < area.left) left = area.left;
  // The width was cut to the area's first, so this shift cannot push the left edge out again.
  if (left + width > area.right) left = area.right - width;
  if (top < area.top) top = area.top;
  if (top + height > area.bottom) top = area.bottom - height;
  return RECT{left, top, left + width, top + height};
}

}  // namespace atelier
