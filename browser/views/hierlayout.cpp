// The layout of the class hierarchy graph: boxes, lines and columns (see hierlayout.h).
#include "hierlayout.h"

#include <algorithm>
#include <functional>
#include <map>

namespace hierlayout_local {

constexpr int kMargin = 10;
constexpr int kMinCellWidth = 150;  // the layout's column cell at least
constexpr int kBoxPadX = 6;
constexpr int kBoxPadY = 3;
constexpr int kDeepest = 256;  // a cycle of bases never goes deeper

// The containers below are of this file's own types: the editor library exports the template
// code it instantiates, and the tools it runs in the process must not bind to it.
struct NameOrder {
  bool operator()(const std::string& a, const std::string& b) const { return a < b; }
};
struct BaseList {
  std::vector<int> of;
};

}  // namespace hierlayout_local

sHierLayout LayOutHierarchy(const std::vector<sHierNode>& nodes, const std::function<int(const std::string&)>& textWidth,
                            int textHeight, int spacingX, int spacingY) {
  using namespace hierlayout_local;
  sHierLayout out;
  const int n = static_cast<int>(nodes.size());
  std::map<std::string, int, NameOrder> index;
  for (int i = 0; i < n; ++i) index.emplace(nodes[i].name, i);
  // The bases of each node inside the graph, once each.
  std::vector<BaseList> links(n);
  for (int i = 0; i < n; ++i)
    for (const std::string& b : nodes[i].bases) {
      auto found = index.find(b);
      if (found == index.end() || found->second == i) continue;
      std::vector<int>& of = links[i].of;
      if (std::find(of.begin(), of.end(), found->second) == of.end()) of.push_back(found->second);
    }
  auto bases = [&](int i) -> const std::vector<int>& { return links[i].of; };
  // Columns: the longest chain of bases above each node (a node on a cycle stops where it meets
  // itself again).
  std::vector<int> column(n, -1);
  std::vector<char> onPath(n, 0);
  std::function<int(int, int)> depth = [&](int i, int level) -> int {
    if (column[i] >= 0) return column[i];
    if (onPath[i] || level > kDeepest) return 0;
    onPath[i] = 1;
    int d = 0;
    for (int b : bases(i)) d = std::max(d, depth(b, level + 1) + 1);
    onPath[i] = 0;
    column[i] = d;
    return d;
  };
  for (int i = 0; i < n; ++i) depth(i, 0);
  // A class without bases stands just left of its nearest derived class, so that its lines reach
  // into the next column and pass behind no other box.
  for (int i = 0; i < n; ++i) {
    if (!bases(i).empty()) continue;
    int nearest = -1;
    for (int d = 0; d < n; ++d)
      if (std::find(bases(d).begin(), bases(d).end(), i) != bases(d).end())
        nearest = nearest < 0 ? column[d] : std::min(nearest, column[d]);
    if (nearest > 0) column[i] = nearest - 1;
  }
  int columns = 0;
  for (int i = 0; i < n; ++i) columns = std::max(columns, column[i] + 1);
  // Rows: the graph grows as a tree from its roots (the classes without bases, by name). A class
  // first reached from a base starts at that base's row, and each further derived class below
  // the rows the one before it took with all of its own; a base with derived classes moves down
  // to the middle of its first and last, never up. So a class with one derived class stands in
  // its row and the line between them is straight. A class reached again from a further base
  // keeps its place; the classes of a cycle that no root reaches start trees of their own.
  std::vector<std::vector<int>> derived(n);
  for (int i = 0; i < n; ++i)
    for (int b : bases(i)) derived[b].push_back(i);
  auto byName = [&](int a, int b) { return nodes[a].name < nodes[b].name; };
  for (std::vector<int>& d : derived) std::stable_sort(d.begin(), d.end(), byName);
  std::vector<double> row(n, 0.0);
  std::vector<char> placed(n, 0);
  std::function<double(int, double, int)> place = [&](int i, double at, int level) -> double {
    placed[i] = 1;
    row[i] = at;
    double bottom = at + 1, next = at;
    int first = -1, last = -1;
    if (level < kDeepest)
      for (int d : derived[i]) {
        if (placed[d]) continue;
        next = place(d, next, level + 1);
        bottom = std::max(bottom, next);
        if (first < 0) first = d;
        last = d;
      }
    if (first >= 0) row[i] = std::max(row[i], (row[first] + row[last]) / 2);
    return bottom;
  };
  std::vector<int> roots;
  for (int i = 0; i < n; ++i)
    if (bases(i).empty()) roots.push_back(i);
  std::stable_sort(roots.begin(), roots.end(), byName);
  double rows = 0;
  for (int r : roots)
    if (!placed[r]) rows = place(r, rows, 0);
  for (int i = 0; i < n; ++i)
    if (!placed[i]) rows = place(i, rows, 0);
  int widest = 0;
  for (int i = 0; i < n; ++i) widest = std::max(widest, textWidth(nodes[i].name) + 2 * kBoxPadX);
  out.cellWidth = std::max(kMinCellWidth, widest) + spacingX;
  const int boxHeight = textHeight + 2 * kBoxPadY;
  out.cellHeight = boxHeight + spacingY;
  out.boxes.resize(n);
  for (int i = 0; i < n; ++i) {
    sHierBox& b = out.boxes[i];
    b.name = nodes[i].name;
    b.node = i;
    b.column = column[i];
    b.row = static_cast<int>(row[i]);
    b.left = kMargin + column[i] * out.cellWidth;
    b.top = kMargin + static_cast<int>(row[i] * out.cellHeight + 0.5);
    b.right = b.left + textWidth(nodes[i].name) + 2 * kBoxPadX;
    b.bottom = b.top + boxHeight;
  }
  for (int i = 0; i < n; ++i)
    for (int base : bases(i)) {
      sHierLine line;
      line.derived = i;
      line.base = base;
      line.x1 = out.boxes[i].left;
      line.y1 = (out.boxes[i].top + out.boxes[i].bottom) / 2;
      line.x2 = out.boxes[base].right;
      line.y2 = (out.boxes[base].top + out.boxes[base].bottom) / 2;
      out.lines.push_back(line);
    }
  out.width = 2 * kMargin + columns * out.cellWidth;
  out.height = 2 * kMargin + static_cast<int>(rows * out.cellHeight + 0.5);
  return out;
}

long long HierLineScale(const sHierLine& line) {
  const long long dx = static_cast<long long>(line.x2) - line.x1, dy = static_cast<long long>(line.y2) - line.y1;
  return std::max(1LL, dx * dx + dy * dy);
}

long long HierLineDistance2Scaled(const sHierLine& line, int x, int y) {
  const long long dx = static_cast<long long>(line.x2) - line.x1, dy = static_cast<long long>(line.y2) - line.y1;
  const long long px = static_cast<long long>(x) - line.x1, py = static_cast<long long>(y) - line.y1;
  const long long len2 = dx * dx + dy * dy;
  if (len2 == 0) return (px * px + py * py);
  const long long t = px * dx + py * dy;  // the projection, scaled by len2
  if (t <= 0) return (px * px + py * py) * len2;
  if (t >= len2) {
    const long long qx = static_cast<long long>(x) - line.x2, qy = static_cast<long long>(y) - line.y2;
    return (qx * qx + qy * qy) * len2;
  }
  const long long cross = px * dy - py * dx;
  return cross * cross;
}

uint32_t HierLineDistance(int x1, int y1, int x2, int y2, int px, int py) {
  const int64_t dx = static_cast<int64_t>(x2) - x1, dy = static_cast<int64_t>(y2) - y1;
  const int64_t vx = static_cast<int64_t>(px) - x1, vy = static_cast<int64_t>(py) - y1;
  const int64_t len2 = dx * dx + dy * dy;
  const int64_t dot = dx * vx + dy * vy;
  if (dot < 0 || dot > len2) return kHierLineNone;
  int64_t cross = dy * vx - dx * vy;
  // The halving keeps cross² small; in 64 bits it only repeats the rounding of the 32-bit form.
  uint64_t scale = static_cast<uint64_t>(len2);
  while ((cross > 45056 || cross < -45056) && scale != 0) {
    cross >>= 1;
    scale >>= 2;
  }
  if (scale == 0) return kHierLineNone;
  const uint64_t cross2 = static_cast<uint64_t>(cross * cross);
  if (36 * scale < cross2) return kHierLineNone;
  return static_cast<uint32_t>(cross2 / scale);
}

bool HierLineHit(int x1, int y1, int x2, int y2, int px, int py) { return HierLineDistance(x1, y1, x2, y2, px, py) < 7; }

int HierBarFromPosition(int position, int limit) {
  if (limit <= kHierBarRange) return position;
  return static_cast<int>(static_cast<double>(position) / limit * 32767.0);
}

int HierPositionFromBar(int bar, int limit) {
  if (limit <= kHierBarRange) return bar;
  return static_cast<int>(static_cast<double>(bar) / 32767.0 * limit);
}

sHierTiling HierTilePages(int pictureX, int pictureY, int pageX, int pageY, int spacingX, int spacingY) {
  sHierTiling t;
  t.marginX = std::max(spacingX, 150);
  t.marginY = std::max(spacingY, 50);
  t.printableX = pageX - t.marginX;
  t.printableY = pageY - t.marginY;
  if (pictureX <= 0 || pictureY <= 0 || t.printableX <= 0 || t.printableY <= 0) return t;
  t.columns = (pictureX + t.printableX - 1) / t.printableX;
  t.rows = (pictureY + t.printableY - 1) / t.printableY;
  // The last column (row) prints the remainder inside the margin strip when it fits there. A
  // picture of whole printable widths has no remainder: its last column stays.
  const int restX = pictureX % t.printableX, restY = pictureY % t.printableY;
  if (t.columns > 1 && restX != 0 && restX < t.marginX) --t.columns;
  if (t.rows > 1 && restY != 0 && restY < t.marginY) --t.rows;
  return t;
}

void HierTileOfPage(const sHierTiling& tiling, int page, int* column, int* row) {
  const int i = page - 1;
  *column = tiling.rows ? i / tiling.rows : 0;
  *row = tiling.rows ? i % tiling.rows : 0;
}

unsigned HierTileMarks(const sHierTiling& tiling, int column, int row) {
  const bool first = column == 0, last = column == tiling.columns - 1;
  const bool top = row == 0, bottom = row == tiling.rows - 1;
  unsigned marks = 0;
  if (!(top && first)) marks |= kHierMarkTopLeft;
  if (!(top && last)) marks |= kHierMarkTopRight;
  if (!(bottom && first)) marks |= kHierMarkBottomLeft;
  if (!(bottom && last)) marks |= kHierMarkBottomRight;
  return marks;
}
