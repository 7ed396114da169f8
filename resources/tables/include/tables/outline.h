// The menu outline's geometry, which its view draws and hit-tests by: rows depth first from the
// origin, an indent per level, the icon column, collapsed popups hiding their children; and the
// rules of its mouse gestures.
#pragma once

#include <functional>
#include <vector>

#include "tables/menu.h"

namespace tables {

constexpr int kOutlineOriginX = 10, kOutlineOriginY = 10, kOutlineIndent = 16, kOutlineIconColumn = 20;

struct OutlineRow {
  CMenuItem* item;
  int x, y;           // the icon's place; the row's text is drawn at x + 20
  int width, height;  // the row's measured size
};

// The rows as the view draws them; `measure` gives a row's width and height (its fonts).
std::vector<OutlineRow> LayoutOutline(CMenuItem* bar, const std::function<void(const CMenuItem&, int&, int&)>& measure);
// The row under a point: its item and zone 1 (the icon, left of x + 20) or 2 (the text); false
// for none. A row's box is (x, y, x + width + 20, y + height).
bool HitOutline(const std::vector<OutlineRow>& rows, int px, int py, CMenuItem*& item, int& zone);
// A press starts a drag once the mouse moved more than 5 pixels in x or in y.
bool OutlineDragStarts(int dx, int dy);
// A dragged separator is not dropped on the menu bar nor on an end marker of depth 1 or 2.
bool OutlineDropAllowed(const CMenuItem& dragged, const CMenuItem& target);

}  // namespace tables
