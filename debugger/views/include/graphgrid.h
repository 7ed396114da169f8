// The drawing of the graphic data display: a sparse plane of boxes at integer grid positions,
// indexed by column and by row, and the straight lines between pairs of boxes. A box can hold a
// nested grid of its own. The builders (datagraphic.h, graphbuild.h) fill a grid; the graphic
// window scales, draws and hit-tests it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace GraphGrid {

struct Grid;
struct Box;

// The texts shown in and beside a box. Category: 0 pointer, 1 record, 2 array, 3 set, 4 pointer
// whose target cannot be read, 5 nested graphic, 6 scalar.
struct BoxText {
  std::string text;  // at most 259 characters
  Box* owner = nullptr;
  uint8_t category = 6;
  std::string valueText;  // pointers: 11 characters; scalars: at most 18
  std::string typeText;   // pointers, records, arrays, sets: at most 29
};

struct Box {
  int16_t x = 0, y = 0;
  std::string name;  // at most 31 characters
  BoxText* text = nullptr;
  bool invisible = false;
  bool nested = false;
  std::unique_ptr<Grid> nestedGrid;
  uint32_t serial = 0;  // the box's identity (creation order), the lines' key
};

struct Line {
  Box* from = nullptr;
  Box* to = nullptr;
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct Grid {
  // columns: x -> (y -> box); rows: y -> (x -> box)
  std::map<int16_t, std::map<int16_t, Box*>> columns, rows;
  std::map<std::pair<uint32_t, uint32_t>, Line> lines;
  int16_t cellW = 0, cellH = 0;
  // largest x, largest y, smallest x, smallest y, then the frontier's four
  int16_t maxX = -340, maxY = -160, minX = -340, minY = -160;
  int16_t fMaxX = -340, fMaxY = -160, fMinX = -340, fMinY = -160;
  // every box and text made for this grid (inserted or not), owned here
  std::vector<std::unique_ptr<Box>> boxes;
  std::vector<std::unique_ptr<BoxText>> texts;
};

// A new grid with the tree form's starting extents (x -340, y -160).
std::unique_ptr<Grid> Create();
// A box owned by the grid, named (cut to 31 characters), with its text record.
Box* NewBox(Grid& g, const std::string& name, BoxText* text);
BoxText* NewText(Grid& g);
// Enters the box at its (x, y); nothing when the position is taken.
void InsertBox(Grid& g, Box* box);
// Widen the extents (the frontier's too).
void NoteX(Grid& g, int x);
void NoteY(Grid& g, int y);
// A line between two boxes; a pair already present keeps its first line.
void AddLine(Grid& g, Box* from, Box* to, int x1, int y1, int x2, int y2);
// Moves the endpoints of a line from the boxes' positions to their edges (direction 0:
// horizontal first, 1: vertical first); an invisible box contributes no offset.
void ClipLine(int& x1, int& y1, int& x2, int& y2, bool fromInvisible, bool toInvisible, int cellW, int cellH,
              int direction);
// The boxes with x and y in the ranges, column by column and upward in a column, invisible ones
// only when asked; with whether the next box in the column and in the row touches it.
void ForEachBoxIn(const Grid& g, bool invisible, const std::function<void(Box&, bool, bool)>& visit, int x0, int y0,
                  int x1, int y1);
void ForEachBox(const Grid& g, bool invisible, const std::function<void(Box&, bool, bool)>& visit);
void ScanBoxesIn(const Grid& g, bool invisible, const std::function<void(Box&)>& visit, int x0, int y0, int x1, int y1);
void ForEachLine(const Grid& g, const std::function<void(const Line&)>& visit);
int FirstX(const Grid& g);
int LastX(const Grid& g);
int FirstY(const Grid& g);
int LastY(const Grid& g);
// Shifts everything so that the drawing's midpoint lies at the origin.
void Centre(Grid& g);
// The box at a position (null when none).
Box* BoxAt(const Grid& g, int x, int y);

}  // namespace GraphGrid
