// The column header strip's rules over the file list's column layout: the grip of a header, the
// column menu's item states, when a press becomes a drag, where a dragged header lands (or that
// it leaves the strip and hides its column), and what a width drag or a fit sets.
#pragma once

#include <windows.h>

#include <vector>

#include "columnlayout.h"

namespace headerrules {

constexpr UINT kColumnCommandBase = 53812;

// True when x lies on the grip of `column`: its last `gripWidth` pixels.
PFAPI bool OnGrip(const ColumnLayout& layout, int column, int x, int gripWidth);
// Enabled flag of each column's menu item: only switched-off columns can be chosen.
PFAPI std::vector<bool> MenuItemStates(const ColumnLayout& layout);
// A menu command: the chosen column is shown again at the end. False for other commands.
PFAPI bool ChooseColumn(ColumnLayout& layout, UINT command);
// A press becomes a column drag once the mouse moved at least a frame width (or height) away.
PFAPI bool StartsDrag(POINT press, POINT now, int frameX, int frameY);
// The display position a dragged header of `column` lands on, its rectangle starting at `left`.
PFAPI int DropPosition(const ColumnLayout& layout, int column, int left, int width);
// A header dropped at `rect` (strip coordinates) on a strip `height` high: moved (true) when it
// still overlaps the strip and `pointInStrip`, else its column is hidden (false).
PFAPI bool DropHeader(ColumnLayout& layout, int column, const RECT& rect, int height, bool pointInStrip);
// The end of a width drag at x (strip coordinates) that started at startX: true when the width
// changed.
PFAPI bool DropWidth(ColumnLayout& layout, int column, int x, int startX);
// Fitting a column to its entries: the widest text plus 14, 0 without rows or texts.
PFAPI int BestWidth(const std::vector<int>& textWidths);

}  // namespace headerrules
