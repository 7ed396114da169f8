// The data graphic builder: the drawing of the data item current in a data tree as boxes joined
// by lines. Records are columns of fields, arrays rows or columns of at most 11 elements (then
// "..." and the last), pointer chains chains; pointer structures of any other shape are drawn as
// a layered pointer graph nested in the pointer's box (graphbuild.h). One graphic exists at a
// time.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "graphgrid.h"
#include "graphsource.h"

namespace DataGraphic {

// How a build ended: 0 made, 1 out of memory, 2 out of stack (the graphic is dropped and the
// tree brought back to its level).
struct Outcome {
  int code = 0;
  std::string title, text;  // the warning shown for codes 1 and 2
};

// Builds the graphic of the source's current item, after releasing the previous one. The grid
// stays the module's until the next Create (or Release).
Outcome Create(Source& source, GraphGrid::Grid** out);
void Release();
const GraphGrid::Grid* Current();

// One graphic (also a nested one) of the current item; none beyond two levels of nesting.
std::unique_ptr<GraphGrid::Grid> Build(Source& source);

// The name of a character array's box: a double quote, at most 14 of its characters, then two
// dots when more follow, else a closing quote.
std::string QuotedString(Source& source, const Item& item);

// The memory a build may take (bytes of boxes, texts and lines, counted as they are made); a
// build that needs more ends with code 1. The stack depth of the placement likewise ends it with
// code 2.
void SetMemoryBudget(size_t bytes);
void SetDepthLimit(int levels);

// Used by the pointer graph: the box and texts of an item at (0, 0), with or without the check
// of the targets already drawn.
GraphGrid::Box* MakeBox(Source& source, GraphGrid::Grid& g, const Item& item, bool visitedCheck);
// Counts memory a build takes (ends it with code 1 past the budget).
void Charge(size_t bytes);
// Entering and leaving a level of the source, counted so that an ended build can leave them; a
// failure to leave is reported by its code.
uint16_t EnterLevel(Source& source);
uint16_t LeaveLevel(Source& source);

}  // namespace DataGraphic
