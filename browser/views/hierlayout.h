// The layout of the class hierarchy graph: one box per class and one line per base link, every
// class one column right of its deepest base and a class without bases one column left of its
// nearest derived class (the first column when it has none). The rows grow as a tree from the
// classes without bases: a class's first derived class stands in its row, the others below, and
// a class with several derived classes moves down to the middle of its first and last; the line
// from a class with one derived class is straight.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct sHierNode {
  std::string name;
  std::vector<std::string> bases;  // base names; those not in the graph are left out
};

struct sHierBox {
  std::string name;
  int node = 0;  // index of the node it shows
  int column = 0;
  int row = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
};

// A base link: from the derived class's box (its left edge) to the base's box (its right edge).
struct sHierLine {
  int derived = 0;  // box indexes
  int base = 0;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct sHierLayout {
  std::vector<sHierBox> boxes;  // in the order of the nodes
  std::vector<sHierLine> lines;
  int width = 0, height = 0;    // the extent, margins included
  int cellWidth = 0, cellHeight = 0;
};

// `textWidth` measures a name; `textHeight` is the box font's line height; `spacingX` and
// `spacingY` the gaps between columns and rows.
sHierLayout LayOutHierarchy(const std::vector<sHierNode>& nodes, const std::function<int(const std::string&)>& textWidth,
                            int textHeight, int spacingX, int spacingY);

// The squared distance from a point to a line of the graph scaled by the line's squared length
// (1 for a line of no length), in 64-bit integers: a point is within `d` of the segment when the
// answer is at most d * d * that length. Exact for coordinates within ±32767 (a long line's
// squared length times 36 overflows 32 bits, not 64).
long long HierLineScale(const sHierLine& line);
long long HierLineDistance2Scaled(const sHierLine& line, int x, int y);

// The graph's hit-testing distance from a point to a base link: none (0xFFFFFFFF) when the point
// projects outside the segment, when the line has no length or when it is more than 6 pixels
// away; else the squared perpendicular distance (0 to 36). Computed in 64-bit integers, so a
// point beside a line with coordinates near 32767 is measured exactly.
constexpr uint32_t kHierLineNone = 0xFFFFFFFFu;
uint32_t HierLineDistance(int x1, int y1, int x2, int y2, int px, int py);
// A press at the point hits the line (a distance below 7, about 2.6 pixels).
bool HierLineHit(int x1, int y1, int x2, int y2, int px, int py);

// The vertical scroll bar of a document taller than the bar's range (0..32767): the bar position
// of a scroll position, and the scroll position a bar position reads back as. Below the range both
// are the identity; the bottom bar position reads back as the limit itself.
constexpr int kHierBarRange = 32767;
int HierBarFromPosition(int position, int limit);
int HierPositionFromBar(int bar, int limit);

// Printing a graph larger than a page as a grid of tiles, numbered column by column. The margin
// is per axis the larger of the layout's spacing and the standard class-box cell (150 by 50);
// each page prints its tile's printable part (the page less the margin) and, in the margin
// strips, the start of the neighbouring tiles.
struct sHierTiling {
  int marginX = 0, marginY = 0;
  int printableX = 0, printableY = 0;
  int columns = 0, rows = 0;
  int Pages() const { return columns * rows; }
};
// `pageX`/`pageY` is the page and `pictureX`/`pictureY` the graph, in the graph's units. A last
// column (row) whose remainder fits the margin strip of the one before is left out. No pages for
// an empty picture.
sHierTiling HierTilePages(int pictureX, int pictureY, int pageX, int pageY, int spacingX, int spacingY);
// The tile of a page (from 1): its column and row.
void HierTileOfPage(const sHierTiling& tiling, int page, int* column, int* row);
// The corners of a tile that carry a cutting mark (the corners of the whole picture do not).
enum : unsigned { kHierMarkTopLeft = 1, kHierMarkTopRight = 2, kHierMarkBottomLeft = 4, kHierMarkBottomRight = 8 };
unsigned HierTileMarks(const sHierTiling& tiling, int column, int row);

// The graph's scroll line on one axis: the standard class-box cell (150 by 50) and the spacing.
inline int HierScrollLine(int spacing, bool across) { return (across ? 150 : 50) + spacing; }
