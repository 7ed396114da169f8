// The data graphic builder (datagraphic.h).
#include "datagraphic.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <set>

#include "graphbuild.h"

namespace DataGraphic {
namespace {
using GraphGrid::Box;
using GraphGrid::BoxText;
using GraphGrid::Grid;

// Bit 1 of the value lets items spread across, bit 2 down. Each layout used clears its bit for the
// children, and at 0 a record or array goes into a grid of its own.
constexpr unsigned kDgFull = 3;  // both layout options
// Build counts itself in, so the outer graphic and one level inside it are built; a third call
// returns null and the box stays plain.
constexpr int kDgMaxNesting = 2;
constexpr size_t kDgElements = 11;  // elements of an array shown before "..." and the last

// How a build ends early: 1 memory, 2 stack.
struct DgExhausted {
  int code;
};

// State shared by the whole build. `entered` counts levels entered and not yet left, so Create can
// climb back after an exception; `visited` points to the set of the innermost running Build.
struct DgState {
  std::unique_ptr<Grid> current;
  bool exists = false;
  int nesting = 0;
  int entered = 0;
  std::set<uint64_t>* visited = nullptr;
  size_t budget = size_t(64) << 20, used = 0;
  int depthLimit = 2000, depth = 0;
};
DgState dg;

bool DgPointer(uint8_t kind) { return kind == 8 || kind == 34; }
bool DgRecord(uint8_t kind) { return kind == 12 || kind == 21 || kind == 33; }

// Packs the address into one key for the visited set: tag 1, segment 2, offset 10h gives
// 0001000200000010h.
uint64_t DgKey(const dbg::TargetAddrRec& a) { return uint64_t(a.tag) << 48 | uint64_t(a.segment) << 32 | a.offset; }

std::string DgCut(const std::string& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

// Bounds the recursion of DgPlaceItem. A throwing constructor gets no destructor call, so the
// count is taken back by hand before the throw.
struct DgDepth {
  DgDepth() {
    if (++dg.depth > dg.depthLimit) {
      --dg.depth;
      throw DgExhausted{2};
    }
  }
  ~DgDepth() { --dg.depth; }
};

struct DgMade {
  Box* box = nullptr;
  bool elsewhere = false;  // a pointer whose target is drawn already
};

// Makes the box but neither positions nor inserts it; the caller does both. The category set here
// decides how DgPlaceItem goes on: 0 is a pointer that may be followed, 1 to 3 are shapes with
// contents, the rest stand alone.
DgMade DgMakeBox(Source& s, Grid& g, const Item& item, bool visitedCheck) {
  // Charged before anything is allocated, so an exhausted budget throws first. The name counts
  // twice because both the box and its text get it.
  Charge(sizeof(Box) + sizeof(BoxText) + 2 * item.name.size() + item.type.size() + item.value.size());
  BoxText* text = GraphGrid::NewText(g);
  DgMade made;
  made.box = GraphGrid::NewBox(g, item.name, text);
  text->owner = made.box;
  text->text = DgCut(item.name, 259);
  if (DgPointer(item.kind)) {
    text->category = 0;
    text->typeText = DgCut(item.type, 29);
    // Null is judged by offset and segment without the tag, and before Readable is asked, so a
    // null pointer keeps category 0 and is not shown as unreadable.
    if (!item.invalid && item.target.offset == 0 && item.target.segment == 0) {
      text->valueText = "NIL";
    } else if (item.invalid || item.target.tag == dbg::AddrInvalid || !s.Readable(item.target)) {
      text->category = 4;
    } else if (visitedCheck && dg.visited) {
      // The insert both tests and records: the first pointer to a target goes on to draw it, a
      // later one only gets the arrow. This also ends circular chains.
      if (!dg.visited->insert(DgKey(item.target)).second) {
        text->text = DgCut(text->text + "-->", 259);
        made.elsewhere = true;
      }
    }
    if (text->valueText.empty()) {
      // "[", the segment in 4 columns, ":", the offset's low 16 bits in 4 digits, "]"
      char v[16];
      // Segment 1Fh with offset 12345h shows as "[  1F:2345]".
      std::snprintf(v, sizeof v, "[%4X:%04X]", unsigned(item.target.segment), unsigned(item.target.offset & 0xFFFF));
      text->valueText = v;
    }
  } else if (DgRecord(item.kind) || item.kind == 22 || item.kind == 23) {
    text->category = DgRecord(item.kind) ? 1 : item.kind == 22 ? 2 : 3;
    text->typeText = DgCut(item.type, 29);
  } else {
    text->category = 6;
    std::string v = item.kind == 35 ? item.name : item.value;
    const size_t lead = v.find_first_not_of(' ');
    v = lead == std::string::npos ? std::string() : v.substr(lead);
    text->valueText = DgCut(v, 18);
  }
  return made;
}

void DgInsert(Grid& g, Box* box) { GraphGrid::InsertBox(g, box); }

// The name is cut to 30 before the closing bar is added, so the bar always fits in 31 characters.
// Call it only once the nested grid exists, since category 5 replaces the old one.
void DgMark(Box* box) {
  box->text->text = DgCut("|" + box->text->text + "|", 259);
  box->name = DgCut("|" + box->name, 30) + "|";
  box->text->category = 5;
}

// Both boxes must have their positions by now, as the end points are taken from them here.
void DgLine(Grid& g, Box* from, Box* to, int direction) {
  if (!from || !to) return;
  Charge(sizeof(GraphGrid::Line) + 32);
  int x1 = from->x, y1 = from->y, x2 = to->x, y2 = to->y;
  GraphGrid::ClipLine(x1, y1, x2, y2, from->invisible, to->invisible, 2, 1, direction);
  GraphGrid::AddLine(g, from, to, x1, y1, x2, y2);
}

// The pointers among the current level's items, by the type text t of what led here.
struct DgPointers {
  int self = 0, side = 0;
  uint32_t selfIndex = 0, sideIndex = 0;
};

// A pointer whose type text equals t counts as a link to the same kind of element (self), another
// pointer to a structure as a side branch; other pointers are ignored. Indexes stay 0 when nothing
// is found, which DgColumn reads as nothing to skip, since children count from 1.
DgPointers DgClassify(Source& s, const std::string& t) {
  DgPointers p;
  const uint32_t n = s.Count();
  for (uint32_t i = 1; i <= n; ++i) {
    Item item;
    if (!s.GetItem(i, &item) || !DgPointer(item.kind)) continue;
    if (item.type == t) {
      if (p.self++ == 0) p.selfIndex = i;
    } else if (item.pointsToStructure) {
      if (p.side++ == 0) p.sideIndex = i;
    }
  }
  return p;
}

Box* DgPlaceItem(Source& s, Grid& g, int dir, unsigned opts, bool root, int x, int y, int tx, int ty, Box* parentBox,
                 bool pointerTarget, bool line, Box* lineEnd);
void DgPlaceRecord(Source& s, Grid& g, Box* recBox, int x, int y, unsigned opts, int dir, bool root, const std::string& t);
void DgPlaceArray(Source& s, Grid& g, Box* arrBox, const Item& array, int x, int y, unsigned opts);

// Build starts from the source's current item, so the box's own item must still be selected.
void DgNestedGraphic(Source& s, Box* box) {
  std::unique_ptr<Grid> sub = Build(s);
  if (!sub) return;
  DgMark(box);
  box->nested = true;
  box->nestedGrid = std::move(sub);
}

// Needs the source back on the item itself, not inside it; callers therefore leave the level first
// and enter it again afterwards, to match the LeaveLevel still to come.
void DgNestedPointerGraph(Source& s, Grid& g, Box* box) {
  DgInsert(g, box);
  auto grid = GraphGrid::Create();
  grid->maxX = grid->maxY = grid->minX = grid->minY = 0;
  grid->fMaxX = grid->fMaxY = grid->fMinX = grid->fMinY = 0;
  if (!GraphBuild::Build(s, box, *grid)) return;  // the box keeps its plain form
  DgMark(box);
  box->nested = true;
  box->nestedGrid = std::move(grid);
}

// Places the current level's children i (not `skip`) in a column from (x, y) down by 2.
Box* DgColumn(Source& s, Grid& g, int dir, unsigned opts, int x, int& y, Box* parentBox, uint32_t skip1, uint32_t skip2,
              int* lastY) {
  // y comes back as the next free row, lastY as the last one used: three children from y 10 take
  // rows 10, 8 and 6, leaving y at 4 and lastY at 6. With no child placed, lastY is untouched and
  // the result is null.
  Box* first = nullptr;
  const uint32_t n = s.Count();
  for (uint32_t i = 1; i <= n; ++i) {
    if (i == skip1 || i == skip2) continue;
    s.Select(i);
    Box* b = DgPlaceItem(s, g, dir, opts, false, x, y, x, y, parentBox, false, false, nullptr);
    if (!first) first = b;
    if (lastY) *lastY = y;
    y -= 2;
  }
  return first;
}

int DgRowEnd(const Grid& g, int y, int x) {
  auto row = g.rows.find(int16_t(y));
  if (row == g.rows.end() || row->second.empty()) return x;
  return std::max<int>(x, row->second.rbegin()->first);
}

// Runs with the target's level entered and picks a layout by the pointers found there: plain data,
// a chain, a chain with one side branch, or a separate pointer graph. The target starts 10 to the
// right (dir 0) or 8 below (dir 1).
void DgPlacePointerTarget(Source& s, Grid& g, Box* box, int x, int y, int dir, unsigned opts, const std::string& t) {
  const int px = x, py = y;
  if (dir == 0) x += 10;
  else y -= 8;
  GraphGrid::NoteX(g, x);
  GraphGrid::NoteY(g, y);
  const DgPointers p = DgClassify(s, t);
  const uint32_t n = s.Count();
  if (p.self == 0 && p.side == 0) {
    if (n == 1) {
      DgInsert(g, box);
      s.Select(1);
      DgPlaceItem(s, g, dir, opts, false, x, y, x, y, box, true, true, nullptr);
    } else {
      // Gets the pointer's own position, because DgPlaceRecord makes the step of 10 or 8 itself
      // and also inserts the box; passing x and y would step twice.
      DgPlaceRecord(s, g, box, px, py, kDgFull, dir, false, t);
    }
    if (dir == 0) GraphGrid::NoteY(g, g.fMinY - 2);
    else GraphGrid::NoteX(g, g.fMaxX + 4);
    return;
  }
  if (p.self == 1 && p.side == 0) {
    DgInsert(g, box);
    if (dir == 0) {
      // the chain grows to the right: the element's fields below its link
      g.fMaxX = int16_t(x);
      g.fMinY = int16_t(y);
      int cy = y - 2;
      DgColumn(s, g, 0, kDgFull, x, cy, box, p.selfIndex, 0, nullptr);
      s.Select(p.selfIndex);
      // The fields are placed before the link, so g.fMaxX already covers them and the next element
      // starts to the right of the widest. Every further element is one more recursion, held by
      // the depth limit.
      DgPlaceItem(s, g, 0, kDgFull, false, x, y, g.fMaxX, y, box, false, true, nullptr);
    } else {
      g.fMinY = int16_t(y);
      int cy = y;
      Box* first = DgColumn(s, g, 1, kDgFull, x, cy, box, p.selfIndex, 0, nullptr);
      s.Select(p.selfIndex);
      // the line goes to the element's first field, or to the link itself when it is alone
      DgPlaceItem(s, g, 1, kDgFull, false, x, cy, x, g.fMinY, box, false, true, first);
    }
    return;
  }
  if (p.self == 1 && p.side == 1 && opts == kDgFull) {
    DgInsert(g, box);
    g.fMinY = int16_t(y);
    int cy = y - 2, lastY = y;
    Box* first = DgColumn(s, g, dir, kDgFull, x, cy, box, p.selfIndex, p.sideIndex, &lastY);
    // The side pointer takes the row under the last field: with y 20 and two fields at 18 and 16
    // it lands on 14.
    const int sideY = first ? lastY - 2 : y - 2;
    s.Select(p.sideIndex);
    // The side branch runs in the other direction and is drawn before the link, so the rest of the
    // chain can start beyond what it took up.
    Box* side = DgPlaceItem(s, g, 1 - dir, kDgFull, false, x, sideY, x, sideY, box, false, false, nullptr);
    bool sideFirst = true;
    for (uint32_t i = 1; i < p.sideIndex; ++i)
      if (i != p.selfIndex) sideFirst = false;
    // With just the two pointers in the element DgColumn placed nothing, so the vertical line ends
    // at the side pointer's box.
    if (sideFirst && n == 2) first = side;
    s.Select(p.selfIndex);
    if (dir == 0) {
      DgPlaceItem(s, g, 0, kDgFull, false, x, y, DgRowEnd(g, y, x), y, box, false, true, nullptr);
    } else {
      DgPlaceItem(s, g, 1, kDgFull, false, x, sideY - 2, x, g.minY, box, false, true, first);
    }
    return;
  }
  // any other shape: a pointer graph in the pointer's box
  LeaveLevel(s);
  DgNestedPointerGraph(s, g, box);
  EnterLevel(s);
}

// Places the source's selected item, which must be set before the call. The box goes to (x, y),
// while its contents or target are laid out from (tx, ty), which lets a chain keep its link in
// place and push the next element further out. Returns null if the item can't be read.
Box* DgPlaceItem(Source& s, Grid& g, int dir, unsigned opts, bool root, int x, int y, int tx, int ty, Box* parentBox,
                 bool pointerTarget, bool line, Box* lineEnd) {
  DgDepth depth;
  Item item;
  if (!s.GetItem(s.Current(), &item)) return nullptr;
  const DgMade made = DgMakeBox(s, g, item, true);
  Box* box = made.box;
  box->x = int16_t(x);
  box->y = int16_t(y);
  BoxText* text = box->text;
  const uint8_t cat = text->category;
  const bool nestedShape = (cat == 1 || cat == 2 || cat == 3) && opts == 0;
  // A value reached through a pointer is labelled with its type instead of its name.
  if (!root && pointerTarget && line && (cat == 6 || cat == 4 || nestedShape)) {
    box->name = DgCut(item.type, 31);
    text->text = DgCut(item.type, 259);
  }
  if (line && parentBox) DgLine(g, parentBox, lineEnd ? lineEnd : box, dir);
  switch (cat) {
    case 1:
    case 2:
    case 3: {
      // No layout is left, so the contents go into a grid inside the box.
      if (opts == 0) {
        DgInsert(g, box);
        DgNestedGraphic(s, box);
        break;
      }
      if (EnterLevel(s) != 0) break;
      if (cat == 1) DgPlaceRecord(s, g, box, tx, ty, opts, dir, root, item.type);
      else if (cat == 2) DgPlaceArray(s, g, box, item, tx, ty, opts);
      else DgInsert(g, box);
      LeaveLevel(s);
      break;
    }
    case 0:
      if (made.elsewhere) {
        box->name = DgCut(box->name + "-->", 31);
        DgInsert(g, box);
      } else if (text->valueText == "NIL") {
        DgInsert(g, box);
      } else if (EnterLevel(s) != 0) {
        // A level that was not entered must not be left, so LeaveLevel stands only in the other
        // branch.
        DgInsert(g, box);
      } else {
        DgPlacePointerTarget(s, g, box, tx, ty, dir, opts, item.type);
        LeaveLevel(s);
      }
      break;
    default:
      DgInsert(g, box);
      break;
  }
  return box;
}

void DgPlaceRecord(Source& s, Grid& g, Box* recBox, int x, int y, unsigned opts, int dir, bool root, const std::string& t) {
  const DgPointers p = DgClassify(s, t);
  // Links to its own type or several structure pointers don't fit a plain column, so the record
  // becomes a pointer graph in its box.
  if (p.self > 0 || p.side > 1) {
    LeaveLevel(s);
    DgNestedPointerGraph(s, g, recBox);
    EnterLevel(s);
    return;
  }
  DgInsert(g, recBox);
  // The fields use up the downward layout: from 3 the children get 1, so an array field runs
  // across and its records, at 0, are nested.
  const unsigned childOpts = opts & ~2u;
  const uint32_t n = s.Count();
  if (p.side == 1) {
    int cy = y - 2;
    DgColumn(s, g, dir, childOpts, x, cy, recBox, 0, 0, nullptr);
    return;
  }
  if (root) y -= 2;
  else if (dir == 1) y -= 8;
  else x += 10;
  GraphGrid::NoteX(g, x);
  GraphGrid::NoteY(g, y);
  int cy = y;
  for (uint32_t i = 1; i <= n; ++i) {
    s.Select(i);
    // Sideways, each field gets a line from the record; downwards, only the first, as the others
    // follow beneath it. The root's fields have none.
    const bool line = !root && (i == 1 || dir != 1);
    DgPlaceItem(s, g, 0, childOpts, false, x, cy, x, cy, recBox, false, line, nullptr);
    cy -= 2;
  }
}

void DgPlaceArray(Source& s, Grid& g, Box* arrBox, const Item& array, int x, int y, unsigned opts) {
  // Text is read by address through QuotedString and shown as the box's name, with no boxes for
  // the characters.
  if (array.charArray) {
    arrBox->name = DgCut(QuotedString(s, array), 31);
    DgInsert(g, arrBox);
    return;
  }
  DgInsert(g, arrBox);
  const uint32_t last = s.Count();
  if (last == 0) return;
  Item first;
  s.GetItem(1, &first);
  int orientation;
  // Pointers and records run across (0), leaving room below each for its contents; simple values
  // run down (1).
  if (opts == kDgFull) orientation = DgPointer(first.kind) || DgRecord(first.kind) ? 0 : 1;
  else orientation = opts == 1 ? 0 : 1;
  bool lineFirst = false;
  // When the grid already reaches past the array's box, the elements move clear of it and a line
  // ties the first to the box. With the step in advance, that first one lies 8 lower (6 + 2) or 10
  // to the right (6 + 4).
  if (orientation == 1 ? arrBox->x != g.fMaxX : arrBox->y != g.fMinY) {
    if (orientation == 1) {
      x = g.fMaxX + 4;
      y -= 6;
    } else {
      y = g.fMinY - 2;
      x += 6;
    }
    lineFirst = true;
  }
  // Clears the direction just used, so an array of arrays alternates: 3 running across leaves 2,
  // whose inner array runs down and leaves 0.
  const unsigned elementOpts = opts & ~(1u << orientation);
  const int elementDir = orientation == 1 ? 0 : 1;
  auto advance = [&] {
    if (orientation == 1) y -= 2;
    else x += 4;
  };
  auto place = [&](uint32_t i, bool line) {
    advance();
    s.Select(i);
    Box* b = DgPlaceItem(s, g, elementDir, elementOpts, false, x, y, x, y, arrBox, false, line, nullptr);
    // Elements other than simple values get the array's text in front of their own, so their box
    // name tells which array they belong to.
    if (b && b->text->category != 6) b->name = DgCut(arrBox->text->text + " " + b->text->text, 31);
  };
  // An array of 20 shows elements 1 to 11, "..." and element 20.
  const uint32_t upto = std::min<uint32_t>(last, uint32_t(kDgElements));
  for (uint32_t i = 1; i <= upto; ++i) place(i, lineFirst && i == 1);
  if (upto < last) {
    advance();
    Charge(sizeof(Box));
    // Shares the array's text record, so only a Box is charged.
    Box* more = GraphGrid::NewBox(g, "...", arrBox->text);
    more->x = int16_t(x);
    more->y = int16_t(y);
    DgInsert(g, more);
    place(last, false);
  }
}
}  // namespace

// A running total for one Create, nested grids included; nothing is given back when a box goes.
// Reaching the budget exactly still passes.
void Charge(size_t bytes) {
  dg.used += bytes;
  if (dg.used > dg.budget) throw DgExhausted{1};
}

// Only a successful Enter is counted, so callers must pair LeaveLevel with a result of 0.
uint16_t EnterLevel(Source& source) {
  const uint16_t code = source.Enter();
  if (code == 0) ++dg.entered;
  return code;
}

uint16_t LeaveLevel(Source& source) {
  const uint16_t code = source.Leave();
  if (code == 0) --dg.entered;
  else source.ReportLeaveFailure(code);
  return code;
}

// Both limits outlast Create, which resets only the amounts used.
void SetMemoryBudget(size_t bytes) { dg.budget = bytes; }
void SetDepthLimit(int levels) { dg.depthLimit = levels; }

GraphGrid::Box* MakeBox(Source& source, GraphGrid::Grid& g, const Item& item, bool visitedCheck) {
  return DgMakeBox(source, g, item, visitedCheck).box;
}

// Takes at most 14 characters; a control character, a zero or an unreadable one ends the text.
// Closes with a quote when the text is complete and with ".." when more follows: "HELLO" of length
// 5 closes, 14 printable characters of a length of 20 end in ".." unless the next is zero.
std::string QuotedString(Source& source, const Item& item) {
  if (item.invalid) return "\"..";
  std::string text = "\"";
  uint8_t c = 0;
  size_t taken = 0;
  bool read = false;
  while (taken < 14 && taken < item.length) {
    dbg::TargetAddrRec a = item.addr;
    a.offset += uint32_t(taken);
    if (!source.ReadChar(a, &c)) c = 0;
    read = true;
    if (c < 32 || c == 127) break;
    text += char(c);
    ++taken;
  }
  if (read && c >= 32 && c != 127 && taken < item.length) {
    // stopped at the limit: the character after the last taken ends the reading
    dbg::TargetAddrRec a = item.addr;
    a.offset += uint32_t(taken);
    if (!source.ReadChar(a, &c)) c = 0;
  }
  const bool more = read && c != 0 && item.length >= taken + 1;
  return text + (more ? ".." : "\"");
}

// Each grid has its own visited set, so a target drawn in the outer grid may be drawn again inside
// a nested one.
std::unique_ptr<Grid> Build(Source& source) {
  if (++dg.nesting > kDgMaxNesting) {
    --dg.nesting;
    return nullptr;
  }
  struct Unnest {
    ~Unnest() { --dg.nesting; }
  } unnest;
  auto grid = GraphGrid::Create();
  grid->cellW = 2;
  grid->cellH = 1;
  std::set<uint64_t> visited;
  std::set<uint64_t>* saved = dg.visited;
  dg.visited = &visited;
  // Declared after `visited`, so it is destroyed first and dg.visited never points to a dead set,
  // even when an exception passes through.
  struct Restore {
    std::set<uint64_t>* saved;
    ~Restore() { dg.visited = saved; }
  } restore{saved};
  const uint32_t current = source.Current();
  DgPlaceItem(source, *grid, 0, kDgFull, true, grid->minX, grid->maxY, grid->minX, grid->maxY, nullptr, false, false,
              nullptr);
  source.Select(current);
  GraphGrid::Centre(*grid);
  return grid;
}

// Frees the previous graphic first, so its pointers end here. The new grid stays owned by this
// module; *out is null on failure.
Outcome Create(Source& source, GraphGrid::Grid** out) {
  dg.nesting = 0;
  Release();
  dg.entered = 0;
  dg.used = 0;
  dg.depth = 0;
  Outcome result;
  const uint32_t current = source.Current();
  std::unique_ptr<Grid> grid;
  try {
    grid = Build(source);
  } catch (const DgExhausted& e) {
    result.code = e.code;
  } catch (const std::bad_alloc&) {
    result.code = 1;
  }
  if (result.code != 0) {
    grid.reset();
    while (dg.entered > 0 && source.Leave() == 0) --dg.entered;
    // Comes after the levels are left, because the saved index belongs to the level where Create
    // began.
    source.Select(current);
    result.title = "Warning";
    result.text = result.code == 1 ? "Not enough memory to create this graphic" : "Not enough stack to create this graphic";
  }
  dg.current = std::move(grid);
  dg.exists = dg.current != nullptr;
  if (out) *out = dg.current.get();
  return result;
}

void Release() {
  dg.current.reset();
  dg.exists = false;
}

const GraphGrid::Grid* Current() { return dg.current.get(); }

}  // namespace DataGraphic
