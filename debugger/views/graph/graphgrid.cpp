// The graphic grid (graphgrid.h).
#include "graphgrid.h"

#include <algorithm>

namespace GraphGrid {
namespace {
// Counts boxes over all grids and is raised before use, so the first box gets serial 1. AddLine
// keys lines by these serials.
uint32_t g_ggSerial = 0;

// Keeps the low 16 bits, so coordinates out of range wrap: 40000 becomes -25536.
int16_t Gg16(int v) { return int16_t(uint16_t(v & 0xFFFF)); }
}  // namespace

std::unique_ptr<Grid> Create() { return std::make_unique<Grid>(); }

Box* NewBox(Grid& g, const std::string& name, BoxText* text) {
  auto box = std::make_unique<Box>();
  box->name = name.substr(0, 31);
  box->text = text;
  box->serial = ++g_ggSerial;
  // The grid owns the box, and the returned pointer survives growth of the vector. BoxAt finds it
  // only after InsertBox, which needs x and y set first.
  g.boxes.push_back(std::move(box));
  return g.boxes.back().get();
}

BoxText* NewText(Grid& g) {
  g.texts.push_back(std::make_unique<BoxText>());
  return g.texts.back().get();
}

void InsertBox(Grid& g, Box* box) {
  if (!box) return;
  auto& column = g.columns[box->x];
  // The first box at a position keeps it; a later one stays out of both indexes, though g.boxes
  // still owns it.
  if (column.count(box->y)) {
    if (column.empty()) g.columns.erase(box->x);
    return;
  }
  column[box->y] = box;
  // The same box under swapped keys. ForEachBoxIn calls rows.at, which throws if a box's y has no
  // row.
  g.rows[box->y][box->x] = box;
}

void NoteX(Grid& g, int x) {
  const int16_t v = Gg16(x);
  g.maxX = std::max(g.maxX, v);
  g.fMaxX = std::max(g.fMaxX, v);
  g.minX = std::min(g.minX, v);
  g.fMinX = std::min(g.fMinX, v);
}

void NoteY(Grid& g, int y) {
  const int16_t v = Gg16(y);
  g.maxY = std::max(g.maxY, v);
  g.fMaxY = std::max(g.fMaxY, v);
  g.minY = std::min(g.minY, v);
  g.fMinY = std::min(g.fMinY, v);
}

void AddLine(Grid& g, Box* from, Box* to, int x1, int y1, int x2, int y2) {
  if (!from || !to) return;
  const std::pair<uint32_t, uint32_t> key{from->serial, to->serial};
  // One line per ordered pair of boxes, and the first coordinates stay; 3 to 5 and 5 to 3 are
  // separate lines.
  if (g.lines.count(key)) return;
  g.lines[key] = Line{from, to, Gg16(x1), Gg16(y1), Gg16(x2), Gg16(y2)};
}

// Moves the two ends towards each other along one axis. With x1 = 0, x2 = 100, cellW = 10 and
// direction 0, dx is -100 and the ends become 10 and 90; an invisible end stays put.
void ClipLine(int& x1, int& y1, int& x2, int& y2, bool fromInvisible, bool toInvisible, int cellW, int cellH,
              int direction) {
  const int w1 = fromInvisible ? 0 : cellW, h1 = fromInvisible ? 0 : cellH;
  const int w2 = toInvisible ? 0 : cellW, h2 = toInvisible ? 0 : cellH;
  const int dx = x1 - x2, dy = y1 - y2;
  auto horizontal = [&] {
    if (dx < 0) x1 += w1, x2 -= w2;
    else x1 -= w1, x2 += w2;
  };
  auto vertical = [&] {
    if (dy < 0) y1 += h1, y2 -= h2;
    else y1 -= h1, y2 += h2;
  };
  if (direction == 0) {
    // Falls back on the other axis when the preferred distance is 0; two equal points are left
    // alone.
    if (dx != 0) horizontal();
    else if (dy != 0) vertical();
  } else if (direction == 1) {
    if (dy != 0) vertical();
    else if (dx != 0) horizontal();
  }
}

void ForEachBoxIn(const Grid& g, bool invisible, const std::function<void(Box&, bool, bool)>& visit, int x0, int y0,
                  int x1, int y1) {
  // The lower bound is clamped before the 16-bit cut, or 40000 would wrap to -25536 and start the
  // scan far too early. The upper bound is compared as an int and needs no clamp.
  for (auto c = g.columns.lower_bound(Gg16(std::clamp(x0, -32768, 32767))); c != g.columns.end() && c->first <= x1; ++c) {
    const auto& column = c->second;
    for (auto b = column.lower_bound(Gg16(std::clamp(y0, -32768, 32767))); b != column.end() && b->first <= y1; ++b) {
      Box& box = *b->second;
      if (box.invisible && !invisible) continue;
      auto up = std::next(b);
      // Joined means the next box in the column is exactly two cellH further: with cellH = 10,
      // boxes at y 0 and 20 are joined, 0 and 21 are not.
      const bool columnJoined = !box.invisible && up != column.end() && up->first == box.y + 2 * g.cellH;
      const auto& row = g.rows.at(box.y);
      auto right = row.upper_bound(box.x);
      const bool rowJoined = !box.invisible && right != row.end() && right->first == box.x + 2 * g.cellW;
      visit(box, columnJoined, rowJoined);
    }
  }
}

void ForEachBox(const Grid& g, bool invisible, const std::function<void(Box&, bool, bool)>& visit) {
  ForEachBoxIn(g, invisible, visit, -32768, -32768, 32767, 32767);
}

void ScanBoxesIn(const Grid& g, bool invisible, const std::function<void(Box&)>& visit, int x0, int y0, int x1, int y1) {
  ForEachBoxIn(g, invisible, [&](Box& b, bool, bool) { visit(b); }, x0, y0, x1, y1);
}

void ForEachLine(const Grid& g, const std::function<void(const Line&)>& visit) {
  for (const auto& [key, line] : g.lines) visit(line);
}

int FirstX(const Grid& g) { return g.columns.empty() ? 0 : g.columns.begin()->first; }
int LastX(const Grid& g) { return g.columns.empty() ? 0 : g.columns.rbegin()->first; }
int FirstY(const Grid& g) { return g.rows.empty() ? 0 : g.rows.begin()->first; }
int LastY(const Grid& g) { return g.rows.empty() ? 0 : g.rows.rbegin()->first; }

void Centre(Grid& g) {
  if (g.columns.empty()) return;
  const int32_t a = FirstX(g) + 32768, b = LastX(g);
  // Puts the middle of the range next to 0. For first 0 and last 100, a is 32768 and dx is (65435
  // >> 1) - 32768 = -51, so the ends land on -51 and 49.
  const int32_t dx = ((a - b + 32767) >> 1) - a;
  const int32_t c = FirstY(g) + 32768, d = LastY(g);
  const int32_t dy = ((c - d + 32767) >> 1) - c;
  for (auto& box : g.boxes) {
    box->x = Gg16(box->x + dx);
    box->y = Gg16(box->y + dy);
  }
  for (auto& [key, line] : g.lines) {
    line.x1 = Gg16(line.x1 + dx), line.x2 = Gg16(line.x2 + dx);
    line.y1 = Gg16(line.y1 + dy), line.y2 = Gg16(line.y2 + dy);
  }
  // The old keys no longer match the moved boxes, so both indexes are built anew. All boxes shift
  // alike, so no two of them can meet at one position.
  std::map<int16_t, std::map<int16_t, Box*>> columns, rows;
  for (const auto& [x, column] : g.columns)
    for (const auto& [y, box] : column) {
      columns[box->x][box->y] = box;
      rows[box->y][box->x] = box;
    }
  g.columns = std::move(columns);
  g.rows = std::move(rows);
}

Box* BoxAt(const Grid& g, int x, int y) {
  auto c = g.columns.find(Gg16(x));
  if (c == g.columns.end()) return nullptr;
  auto b = c->second.find(Gg16(y));
  return b == c->second.end() ? nullptr : b->second;
}

}  // namespace GraphGrid
