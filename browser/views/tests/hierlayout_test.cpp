// The class graph's layout: one box per class and one line per base link inside the graph, every
// class right of its bases, no two boxes on one another, lines from a box's left edge to its
// base's right edge; and the line distance in 64-bit integers near long lines.
#include "hierlayout.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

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
    if (std::string(c.what) != "a cycle") EXPECT_LT(b.column, d.column) << b.name << " of " << d.name;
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
