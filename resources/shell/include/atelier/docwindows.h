// Where the document windows go: the screen's free area beside the main window, and the
// rectangles of the Window menu's Cascade and Tile commands. No window is needed to compute them.
#pragma once

#include <windows.h>

#include <vector>

namespace atelier {

// The free part of the screen: the whole screen under the environment (its main window is
// invisible), else the largest of the four bands above, right of, below and left of the main
// window, each kept 5 pixels from the screen's edges and the main window; the first of equal ones.
struct FreeArea {
  RECT rect;
  long long size;  // width x height; negative for a band beyond the screen's edge
};
FreeArea ChooseFreeArea(bool underEnvironment, const RECT& mainWindow, int screenWidth, int screenHeight);

// The step between cascaded windows: caption + frame - 1 - border heights.
int CascadeStep(int captionHeight, int frameHeight, int borderHeight);

// Cascade: one size for all (the area less a step for each of up to four windows after the first),
// each window a step right and down of the one before, starting again at the area's edge.
std::vector<RECT> CascadeRects(const RECT& area, int count, int step);

// Tile: k = floor(sqrt(count)) columns (horizontal) or rows (vertical), the cells filled row by row
// (horizontal) or column by column (vertical); the last window reaches the area's right (horizontal)
// or bottom (vertical) edge.
std::vector<RECT> TileRects(const RECT& area, int count, bool horizontal);

}  // namespace atelier
