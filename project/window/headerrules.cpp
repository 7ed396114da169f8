// The column header strip's rules (headerrules.h).
#include "headerrules.h"

namespace headerrules {

// The range is half-open: with a right edge at 100 and a grip of 4, x from 96 to 99 hits and 100
// does not.
bool OnGrip(const ColumnLayout& layout, int column, int x, int gripWidth) {
  if (!layout.Visible(column)) return false;
  int right = layout.RightEdge(column);
  return x >= right - gripWidth && x < right;
}

std::vector<bool> MenuItemStates(const ColumnLayout& layout) {
  std::vector<bool> out(static_cast<std::size_t>(layout.Count()));
  // A negative order marks a column that is switched off.
  for (int c = 0; c < layout.Count(); ++c) out[static_cast<std::size_t>(c)] = layout.Order(c) < 0;
  return out;
}

bool ChooseColumn(ColumnLayout& layout, UINT command) {
  if (command < kColumnCommandBase || command >= kColumnCommandBase + static_cast<UINT>(layout.Count())) return false;
  layout.MoveColumn(static_cast<int>(command - kColumnCommandBase), 32767);
  return true;
}

// Movement along either axis is enough, in either direction.
bool StartsDrag(POINT press, POINT now, int frameX, int frameY) {
  int dx = now.x > press.x ? now.x - press.x : press.x - now.x;
  int dy = now.y > press.y ? now.y - press.y : press.y - now.y;
  return dx >= frameX || dy >= frameY;
}

int DropPosition(const ColumnLayout& layout, int column, int left, int width) {
  const int p = layout.Order(column);
  const int l = layout.OrderAt(left);
  const int r = layout.OrderAt(left + width);
  const int m = layout.OrderAt(left + width / 2);
  int to;
  // While the middle is still over the column's own position, it stays put, whatever the ends
  // touch.
  if (m == p)
    to = m;
  else if (r == p + 1)
    to = r;
  else if (l == p - 1)
    to = l;
  else if (l + 1 == r)
    to = r > p ? l : r;
  else
    to = m;
  if (to < 0) to = 0;
  if (to > layout.VisibleCount() - 1) to = layout.VisibleCount() - 1;
  return to;
}

bool DropHeader(ColumnLayout& layout, int column, const RECT& rect, int height, bool pointInStrip) {
  bool overlaps = rect.bottom >= 0 && rect.top < height;
  if (overlaps && pointInStrip) {
    int to = DropPosition(layout, column, rect.left, rect.right - rect.left);
    // An unchanged position skips the move but still returns true, since the header stayed in the
    // strip.
    if (to != layout.Order(column)) layout.MoveColumn(column, to);
    return true;
  }
  layout.HideColumn(column);
  return false;
}

bool DropWidth(ColumnLayout& layout, int column, int x, int startX) {
  // The width runs from the column's left edge, not from startX: edge 50 and x 120 give 70. Zero
  // is accepted.
  int width = x - layout.LeftEdge(column);
  if (width < 0 || x == startX) return false;
  layout.SetWidthPixels(column, width);
  return true;
}

int BestWidth(const std::vector<int>& textWidths) {
  int best = 0;
  for (int w : textWidths)
    if (w > best) best = w;
  return best > 0 ? best + 14 : 0;
}

}  // namespace headerrules
