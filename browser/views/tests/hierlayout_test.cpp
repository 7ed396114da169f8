// The class graph's layout: one box per class and one line per base link inside the graph, every
// class right of its bases, no two boxes on one another, lines from a box's left edge to its
// base's right edge; the line distance in 64-bit integers near long lines (against a Python
// transcription in unbounded integers); the vertical bar's scaling past 32767.
#include "hierlayout.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pftest.h"

namespace {

int Width(const std::string& s) { return 7 * static_cast<int>(s.size()); }

struct GraphCase {
  const char* what;
  std::vector<sHierNode> nodes;
  size_t lines;  // base links inside the graph, each once
};

const GraphCase kGraphs[] = {
    {"empty", {}, 0},
    {"a chain", {{"A", {}}, {"B", {"A"}}, {"C", {"B"}}}, 2},
    {"two bases", {{"Shape", {}}, {"Named", {}}, {"Circle", {"Shape", "Named"}}}, 2},
    {"a diamond", {{"Top", {}}, {"Left", {"Top"}}, {"Right", {"Top"}}, {"Bottom", {"Left", "Right"}}}, 4},
    {"bases outside the graph, itself and twice", {{"A", {"Outside", "A"}}, {"B", {"A", "A"}}}, 1},
    {"a cycle", {{"P", {"Q"}}, {"Q", {"P"}}, {"R", {"P"}}}, 3},
    {"a root far left of its derived class",
     {{"Base", {}}, {"Mid", {"Base"}}, {"Deep", {"Mid"}}, {"Mixin", {}}, {"Leaf", {"Deep", "Mixin"}}},
     4},
};

class Layout : public testing::TestWithParam<GraphCase> {};

TEST_P(Layout, OneBoxPerClassOneLinePerLinkBasesLeftOfTheirClasses) {
  const GraphCase& c = GetParam();
  const sHierLayout l = LayOutHierarchy(c.nodes, Width, 13, 30, 7);
  ASSERT_EQ(l.boxes.size(), c.nodes.size());
  EXPECT_EQ(l.lines.size(), c.lines);
  std::map<std::string, int> at;
  for (size_t i = 0; i < l.boxes.size(); ++i) {
    EXPECT_EQ(l.boxes[i].name, c.nodes[i].name);
    at[l.boxes[i].name] = static_cast<int>(i);
    EXPECT_LE(l.boxes[i].right, l.width);
    EXPECT_LE(l.boxes[i].bottom, l.height);
    EXPECT_GE(l.boxes[i].right - l.boxes[i].left, Width(c.nodes[i].name));
  }
  for (size_t i = 0; i < l.boxes.size(); ++i)
    for (size_t j = i + 1; j < l.boxes.size(); ++j) {
      const sHierBox &a = l.boxes[i], &b = l.boxes[j];
      const bool apart = a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
      EXPECT_TRUE(apart) << a.name << " and " << b.name << " overlap";
    }
  for (const sHierLine& line : l.lines) {
    const sHierBox &d = l.boxes[line.derived], &b = l.boxes[line.base];
    EXPECT_EQ(line.x1, d.left);
    EXPECT_EQ(line.x2, b.right);
    EXPECT_TRUE(line.y1 > d.top && line.y1 < d.bottom);
    EXPECT_TRUE(line.y2 > b.top && line.y2 < b.bottom);
    // Outside a cycle, a base stands in a column left of its class.
    if (std::string(c.what) != "a cycle") {
      EXPECT_LT(b.column, d.column) << b.name << " of " << d.name;
    }
  }
  if (std::string(c.what) == "a root far left of its derived class") {
    // The mixin stands just left of its one derived class, its line passing behind no box.
    EXPECT_EQ(l.boxes[at["Mixin"]].column + 1, l.boxes[at["Leaf"]].column);
  }
}

INSTANTIATE_TEST_SUITE_P(Graphs, Layout, testing::ValuesIn(kGraphs), [](const testing::TestParamInfo<GraphCase>& info) {
  std::string name;
  for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

// Within d of a line when the scaled distance is at most d² times the scale. The long lines'
// scale times 36 does not fit 32 bits; the answers are the exact ones.
TEST(LineDistance, ExactNearLongLines) {
  struct Case {
    sHierLine line;
    int x, y, d;
    bool within;
  };
  const Case kCases[] = {
      {{0, 0, 0, 0, 30000, 0}, 15000, 6, 6, true},     // beside the middle, at the distance
      {{0, 0, 0, 0, 30000, 0}, 15000, 6, 5, false},    // one short
      {{0, 0, 0, 0, 30000, 0}, 30004, 0, 6, true},     // past the end, within
      {{0, 0, 0, 0, 30000, 0}, 30007, 0, 6, false},    // past the end, too far
      {{0, 0, 0, 0, 30000, 0}, -3, 4, 5, true},        // before the start: 3-4-5
      {{0, 0, 0, 0, 30000, 30000}, 15004, 14996, 6, true},   // a diagonal: 4·√2 away
      {{0, 0, 0, 0, 30000, 30000}, 15005, 14995, 7, false},  // 5·√2 ≈ 7.07 away
      {{0, 0, 5, 5, 5, 5}, 8, 9, 5, true},              // a line of no length: 3-4-5 from its point
  };
  for (const Case& c : kCases) {
    const long long scaled = HierLineDistance2Scaled(c.line, c.x, c.y);
    const long long limit = static_cast<long long>(c.d) * c.d * HierLineScale(c.line);
    EXPECT_EQ(scaled <= limit, c.within) << c.x << "," << c.y << " within " << c.d;
  }
}

}  // namespace

namespace {

// The hit-testing distance's edge cases: on a long line far from both ends, beyond an end, 6
// pixels away (measured, not hit), 7 pixels away (neither), a line of no length.
TEST(LineHitDistance, EdgeCases) {
  struct Case {
    int x1, y1, x2, y2, px, py;
    uint32_t distance;
    bool hit;
  };
  const Case kCases[] = {
      {0, 0, 32767, 0, 16000, 0, 0, true},                 // on a long line, far from both ends
      {0, 0, 32767, 0, 32768, 0, kHierLineNone, false},    // beyond an end along the line
      {0, 0, 32767, 0, -1, 0, kHierLineNone, false},       // before the start
      {100, 100, 100, 400, 106, 250, 36, false},           // 6 pixels away: measured, not hit
      {100, 100, 100, 400, 107, 250, kHierLineNone, false},  // 7 pixels away: neither
      {100, 100, 100, 400, 102, 250, 4, true},             // 2 pixels away: hit
      {5, 5, 5, 5, 5, 5, kHierLineNone, false},            // a line of no length is never hit
      // Near 32767 on both axes: 36 × len2 no longer fits 32 bits.
      {0, 0, 32767, 32767, 16380, 16386, 18, false},
      {0, 0, 32767, 32767, 16383, 16385, 2, true},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(HierLineDistance(c.x1, c.y1, c.x2, c.y2, c.px, c.py), c.distance)
        << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2 << " at " << c.px << "," << c.py;
    EXPECT_EQ(HierLineHit(c.x1, c.y1, c.x2, c.y2, c.px, c.py), c.hit);
  }
}

// Random segments with coordinates up to 32767 and points near them: the distance equals a
// transcription of the same steps in unbounded integers (which catches a wrap-around), and lies
// within one of the exact squared perpendicular distance when it is measured (the division
// rounds down; the halving of a long line's cross product adds a few thousandths).
TEST(LineHitDistance, AgreesWithUnboundedArithmetic) {
  if (!pftest::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
  pftest::TempDir dir;
  std::mt19937 random(134);
  std::uniform_int_distribution<int> coord(0, 32767), aside(-12, 12);
  std::string input;
  struct Segment {
    int v[6];
  };
  std::vector<Segment> cases;
  for (int i = 0; i < 4000; ++i) {
    Segment s{};
    s.v[0] = coord(random);
    s.v[1] = coord(random);
    s.v[2] = coord(random);
    s.v[3] = coord(random);
    if (i % 4 == 0) s.v[3] = s.v[1];  // horizontal and long
    // A point at a random place along the segment, moved a few pixels off it.
    const double t = std::uniform_real_distribution<double>(-0.05, 1.05)(random);
    s.v[4] = static_cast<int>(s.v[0] + t * (s.v[2] - s.v[0])) + aside(random);
    s.v[5] = static_cast<int>(s.v[1] + t * (s.v[3] - s.v[1])) + aside(random);
    cases.push_back(s);
    for (int k = 0; k < 6; ++k) input += std::to_string(s.v[k]) + (k < 5 ? " " : "\n");
  }
  const std::string in = dir.write("cases.txt", input);
  pftest::RunOptions options;
  options.in = in;
  const pftest::RunResult run =
      pftest::Run({"python3", std::string(BRVIEWS_TESTS_DIR) + "/linedist.py"}, options);
  ASSERT_TRUE(run.ok());
  std::istringstream answers(run.out);
  int measured = 0;
  for (const Segment& s : cases) {
    uint64_t steps = 0;
    std::string exact;
    ASSERT_TRUE(answers >> steps >> exact);
    const uint32_t got = HierLineDistance(s.v[0], s.v[1], s.v[2], s.v[3], s.v[4], s.v[5]);
    EXPECT_EQ(got, steps) << s.v[0] << " " << s.v[1] << " " << s.v[2] << " " << s.v[3] << " " << s.v[4] << " " << s.v[5];
    if (got == kHierLineNone || exact == "none") continue;
    ++measured;
    const size_t slash = exact.find('/');
    const long double num = std::stold(exact.substr(0, slash)), den = std::stold(exact.substr(slash + 1));
    EXPECT_LE(std::fabs(static_cast<long double>(got) - num / den), 1.01L) << exact;
  }
  EXPECT_GT(measured, 100);  // the points near the lines were measured, not only refused
}

// The vertical bar of a document taller than its range: positions scale into 0..32767, the
// bottom reads back as the limit exactly, and a short document is not scaled.
TEST(VerticalBarScaling, ScalesPastTheBarRange) {
  struct Case {
    int position, limit, bar, readBack;
  };
  const Case kCases[] = {
      {0, 100000, 0, 0},
      {100000, 100000, 32767, 100000},
      {50000, 100000, 16383, 49998},
      {32767, 32767, 32767, 32767},  // at the range: the identity
      {1234, 5000, 1234, 1234},
      {65534, 65534, 32767, 65534},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(HierBarFromPosition(c.position, c.limit), c.bar) << c.position << " of " << c.limit;
    EXPECT_EQ(HierPositionFromBar(c.bar, c.limit), c.readBack) << c.bar << " of " << c.limit;
  }
}

}  // namespace

namespace {

// Tiles: a picture 1.1 printable widths wide prints on one column when its remainder fits the
// margin strip and on two when it does not; one of whole printable widths keeps its last column
// (no remainder is no reason to drop one); an empty picture prints nothing.
TEST(PrintTiling, ColumnsAndRowsFollowTheMarginRule) {
  struct Case {
    int pictureX, pictureY, pageX, pageY;
    int columns, rows;
  };
  const Case kCases[] = {
      {0, 0, 768, 1008, 0, 0},          // no boxes: no pages
      {500, 300, 768, 1008, 1, 1},      // fits one page
      {679, 300, 768, 1008, 1, 1},      // 1.1 widths (printable 618), remainder 61 < 150
      {800, 300, 768, 1008, 2, 1},      // remainder 182 >= 150
      {1300, 1900, 768, 1008, 2, 2},    // a 2 by 2 tiling (widths: remainder 64 in the strip)
      {1300, 2000, 768, 1008, 2, 3},    // heights: remainder 84 >= 50, a third row
      {1236, 1916, 768, 1008, 2, 2},    // exactly two printable widths and heights: none cut off
  };
  for (const Case& c : kCases) {
    const sHierTiling t = HierTilePages(c.pictureX, c.pictureY, c.pageX, c.pageY, 30, 10);
    EXPECT_EQ(t.marginX, 150);
    EXPECT_EQ(t.marginY, 50);
    EXPECT_EQ(t.columns, c.columns) << c.pictureX << "x" << c.pictureY;
    EXPECT_EQ(t.rows, c.rows) << c.pictureX << "x" << c.pictureY;
  }
}

// A 2 by 2 tiling prints column by column, (1,1) (1,2) (2,1) (2,2), and every page has the cutting
// marks at its inner corners only; a one-page print has none.
TEST(PrintTiling, PagesGoColumnByColumnWithMarksAtInnerCorners) {
  const sHierTiling t = HierTilePages(1300, 1900, 768, 1008, 30, 10);
  ASSERT_EQ(t.Pages(), 4);
  struct Page {
    int column, row;
    unsigned marks;
  };
  const Page kPages[] = {
      {0, 0, kHierMarkTopRight | kHierMarkBottomLeft | kHierMarkBottomRight},
      {0, 1, kHierMarkTopLeft | kHierMarkTopRight | kHierMarkBottomRight},
      {1, 0, kHierMarkTopLeft | kHierMarkBottomLeft | kHierMarkBottomRight},
      {1, 1, kHierMarkTopLeft | kHierMarkTopRight | kHierMarkBottomLeft},
  };
  for (int page = 1; page <= 4; ++page) {
    int column = -1, row = -1;
    HierTileOfPage(t, page, &column, &row);
    EXPECT_EQ(column, kPages[page - 1].column) << "page " << page;
    EXPECT_EQ(row, kPages[page - 1].row) << "page " << page;
    EXPECT_EQ(HierTileMarks(t, column, row), kPages[page - 1].marks) << "page " << page;
  }
  const sHierTiling one = HierTilePages(500, 300, 768, 1008, 30, 10);
  EXPECT_EQ(HierTileMarks(one, 0, 0), 0u);
}

}  // namespace

namespace {

// The rows of the graph: a class with one derived class and that class stand level (their line
// is straight), a base with several derived classes stands at the middle of its first and last
// (never above its first), and the trees of the roots follow one another by name.
TEST(LayoutRows, OneDerivedClassStandsLevelSeveralAreCentredOnTheirBase) {
  struct Case {
    const char* what;
    std::vector<sHierNode> nodes;
    std::vector<std::pair<std::string, std::string>> level;    // derived, base: a straight line
    std::vector<std::pair<std::string, std::string>> between;  // base centred on first and last
    std::vector<std::string> order;                            // top to bottom within column 0
  };
  const Case cases[] = {
      {"a chain", {{"A", {}}, {"B", {"A"}}, {"C", {"B"}}}, {{"B", "A"}, {"C", "B"}}, {}, {"A"}},
      {"the global scope above a class with two derived classes",
       {{"::", {}}, {"Shape", {}}, {"Circle", {"Shape"}}, {"Square", {"Shape"}}},
       {},
       {{"Shape", "Circle"}},
       {"::", "Shape"}},
      {"a one-child base under a three-child base",
       {{"Animal", {}}, {"Bird", {"Animal"}}, {"Cat", {"Animal"}}, {"Dog", {"Animal"}}, {"Puppy", {"Dog"}}},
       {{"Puppy", "Dog"}, {"Cat", "Animal"}},
       {},
       {"Animal"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const sHierLayout l = LayOutHierarchy(c.nodes, Width, 13, 30, 7);
    std::map<std::string, const sHierBox*> box;
    for (const sHierBox& b : l.boxes) box[b.name] = &b;
    for (const auto& [d, b] : c.level) {
      EXPECT_EQ(box[d]->top, box[b]->top) << d << " and " << b;
      for (const sHierLine& line : l.lines)
        if (l.boxes[line.derived].name == d && l.boxes[line.base].name == b) EXPECT_EQ(line.y1, line.y2);
    }
    for (const auto& [b, first] : c.between) {
      int lowest = box[first]->top, highest = box[first]->top;
      for (const sHierNode& n : c.nodes)
        for (const std::string& base : n.bases)
          if (base == b) {
            lowest = std::min(lowest, box[n.name]->top);
            highest = std::max(highest, box[n.name]->top);
          }
      EXPECT_GT(highest, lowest);
      EXPECT_NEAR(box[b]->top, (lowest + highest) / 2.0, 1.0) << b;
    }
    for (size_t i = 1; i < c.order.size(); ++i) EXPECT_LT(box[c.order[i - 1]]->bottom, box[c.order[i]]->top + 1);
  }
}

}  // namespace
