// The menu outline's geometry and gesture rules.
#include "tables/outline.h"

#include <cstdlib>

namespace tables {

namespace {

// Flattens the menu tree into rows, parents before children, leaving out the children of collapsed
// popups; hit tests scan those rows, so lay out again once the tree or its expansion changes.
void Layout(CMenuItem* item, int x, int& y, const std::function<void(const CMenuItem&, int&, int&)>& measure,
            std::vector<OutlineRow>& rows) {
  OutlineRow row{item, x, y, 0, 0};
  measure(*item, row.width, row.height);
  rows.push_back(row);
  y += row.height;
  if (item->IsPopup() && item->expanded)
    for (const auto& child : item->children) Layout(child.get(), x + kOutlineIndent, y, measure, rows);
}

}  // namespace

std::vector<OutlineRow> LayoutOutline(CMenuItem* bar, const std::function<void(const CMenuItem&, int&, int&)>& measure) {
  std::vector<OutlineRow> rows;
  int y = kOutlineOriginY;
  Layout(bar, kOutlineOriginX, y, measure, rows);
  return rows;
}

bool HitOutline(const std::vector<OutlineRow>& rows, int px, int py, CMenuItem*& item, int& zone) {
  for (const OutlineRow& r : rows) {
    // The icon column adds to the measured width; right and bottom edges are exclusive, so
    // touching rows never both match.
    if (px >= r.x && px < r.x + r.width + kOutlineIconColumn && py >= r.y && py < r.y + r.height) {
      item = r.item;
      zone = px < r.x + kOutlineIconColumn ? 1 : 2;
      return true;
    }
  }
  return false;
}

// Moving 5 on both axes starts nothing; 6 on either does.
bool OutlineDragStarts(int dx, int dy) { return std::abs(dx) > 5 || std::abs(dy) > 5; }

bool OutlineDropAllowed(const CMenuItem& dragged, const CMenuItem& target) {
  if (!dragged.IsSeparator()) return true;
  if (target.IsMenuBar()) return false;
  // Separators are refused on end markers at depth 1 or 2, but accepted at depth 3.
  return !(target.IsEndMarker() && target.Depth() >= 1 && target.Depth() <= 2);
}

}  // namespace tables
