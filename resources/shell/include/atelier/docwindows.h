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

// Where each new document window goes: four places down the free area's diagonal, a step apart,
// each the area less three steps in size. The cascade starts again whenever the free area
// changes; asking again for the window placed last answers its place again; when that window
// goes before another is placed, its place is the next one's.
class CascadePlacement {
 public:
  RECT Next(const void* window, const RECT& area, int step);
  void Removed(const void* window);

 private:
  RECT m_lastArea{};
  RECT m_lastPlaced{};
  int m_index = 0;
  const void* m_lastWindow = nullptr;
};

// A new window's rectangle at most maxWidth x maxHeight, from its top left corner.
RECT LimitWindowSize(const RECT& r, int maxWidth, int maxHeight);

// The part of `start` the environment leaves free when it started the shell: below its main
// window, and clear of its tool bars — one wider than high cuts the area's top (when its top lies
// above the area's middle) or bottom, another its left or right edge likewise, in the order given.
RECT EnvironmentFreeArea(const RECT& start, const RECT& environment, const std::vector<RECT>& toolBars);

// `r` brought into `area`: narrowed to the area's width and height, then moved right or down when
// it starts before the area and left or up when it ends beyond it.
RECT FitIntoArea(const RECT& r, const RECT& area);

}  // namespace atelier
