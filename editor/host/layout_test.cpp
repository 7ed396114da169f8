// The class-hierarchy graph layout: where boxes and lines go for trees, shared bases and labels
// of different sizes, and that a cleared layout lets go of every entity.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "layout.h"
#include "layout_testkit.h"
#include "testutil.h"

namespace {

// Labels measure 10 pixels a letter and 20 high (boxes of 10·n + 10 by 30); names starting with
// "?" cannot be measured; names starting with "0" measure 0 wide; names starting with "T"
// measure 100 high.
bool TestMeasure(const char* label, HFONT, SIZE* out) {
  if (label[0] == '?') return false;
  const int n = static_cast<int>(std::strlen(label));
  *out = SIZE{label[0] == '0' ? 0 : 10 * n, label[0] == 'T' ? 100 : 20};
  return true;
}

struct sExpectBox {
  const char* name;
  RECT rect;
};

class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { layout.SetMeasure(TestMeasure); }
  bool Run() { return layout.Run(&graph.roots, fonts); }
  RECT BoxOf(const std::string& name) {
    cLayoutNode* node = layout.Find(graph.Get(name));
    EXPECT_NE(node, nullptr) << name;
    return node ? node->Box() : RECT{-1, -1, -1, -1};
  }
  void ExpectBoxes(const std::vector<sExpectBox>& expected) {
    for (const sExpectBox& e : expected) {
      const RECT r = BoxOf(e.name);
      EXPECT_EQ(r.left, e.rect.left) << e.name;
      EXPECT_EQ(r.top, e.rect.top) << e.name;
      EXPECT_EQ(r.right, e.rect.right) << e.name;
      EXPECT_EQ(r.bottom, e.rect.bottom) << e.name;
    }
  }
  const cLayoutEdge* EdgeBetween(const std::string& parent, const std::string& child) {
    for (const cLayoutEdge* e : layout.Edges()) {
      cStr p, c;
      if (e->GetParentName(p) && e->GetChildName(c) && parent == static_cast<const char*>(p) &&
          child == static_cast<const char*>(c))
        return e;
    }
    return nullptr;
  }

  cLayoutTestGraph graph;
  HFONT fonts[2] = {reinterpret_cast<HFONT>(0x11), reinterpret_cast<HFONT>(0x22)};
  cGraphLayout layout;
};

TEST_F(LayoutTest, IndependentRootsStackDownTheFirstColumn) {
  // Unmeasurable labels get the 150 x 50 box.
  graph.Root("?A");
  graph.Root("?B");
  graph.Root("?C");
  graph.Derive("?A", "?A1");
  graph.Derive("?A", "?A2");
  EXPECT_TRUE(Run());
  // The second root goes below the first one's whole subtree (two children stacked to y 120).
  ExpectBoxes({{"?A1", {210, 10, 360, 60}},
               {"?A2", {210, 70, 360, 120}},
               {"?A", {30, 40, 180, 90}},
               {"?B", {30, 130, 180, 180}},
               {"?C", {30, 190, 180, 240}}});
  ASSERT_NE(layout.Root(), nullptr);
  EXPECT_EQ(layout.Root()->ChildEdges().size(), 3u);
  EXPECT_EQ(layout.Boxes().size(), 5u);
  // Only the lines between drawn boxes are in the edge layer, each from the parent's right
  // middle to just left of the child's middle.
  ASSERT_EQ(layout.Edges().size(), 2u);
  const cLayoutEdge* e = EdgeBetween("?A", "?A2");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Line().start.x, 180);
  EXPECT_EQ(e->Line().start.y, 65);
  EXPECT_EQ(e->Line().end.x, 209);
  EXPECT_EQ(e->Line().end.y, 95);
  EXPECT_EQ(e->Line().bounds.left, 180);
  EXPECT_EQ(e->Line().bounds.top, 65);
  EXPECT_EQ(e->Line().bounds.right, 209);
  EXPECT_EQ(e->Line().bounds.bottom, 95);
  for (const cLayoutEdge* edge : layout.Edges()) EXPECT_FALSE(edge->Parent()->IsRoot());
}

TEST_F(LayoutTest, ASingleRootAnswersFalseAndAFailingListKeepsWhatWasBuilt) {
  graph.Root("A");
  EXPECT_FALSE(Run());
  layout.Clear();
  graph.Root("B");
  graph.Root("C");
  graph.roots.failAt = 1;
  EXPECT_FALSE(Run());
  // The box made before the failure stays, sized but never placed.
  ASSERT_EQ(layout.Boxes().size(), 1u);
  EXPECT_EQ(layout.Find(graph.Get("B")), nullptr);
  ExpectBoxes({{"A", {0, 0, 20, 30}}});
}

TEST_F(LayoutTest, SiblingsShareTheWidestColumnAndUnmeasurableLabelsGetTheDefault) {
  graph.Root("P");
  graph.Derive("P", "0zero");  // measures 0 wide: 150 x 50
  graph.Derive("P", "WideWideWideWideWide");  // 210 x 30
  graph.Derive("P", "S");  // 20 x 30
  // One entity at the top: the answer is false whatever lies below it.
  EXPECT_FALSE(Run());
  ExpectBoxes({{"0zero", {80, 10, 290, 60}},
               {"WideWideWideWideWide", {80, 70, 290, 100}},
               {"S", {80, 110, 290, 140}},
               // Centred between its first and last child: (35 + 125) / 2 = 80.
               {"P", {30, 65, 50, 95}}});
  // A parent column does not widen its grandchildren's column.
  graph.Derive("S", "x");
  layout.Clear();
  Run();
  ExpectBoxes({{"x", {320, 110, 340, 140}}});
}

TEST_F(LayoutTest, AParentMovesDownToItsChildrenButNeverUp) {
  struct sCase {
    const char* what;
    std::vector<const char*> children;
    RECT parent;
  } cases[] = {
      // One child: the parent stays where it was placed.
      {"one child", {"?c1"}, {30, 10, 120, 160}},
      // Two children whose middle (65) is above the parent's centre (85): it stays.
      {"children above the centre", {"?c1", "?c2"}, {30, 10, 120, 160}},
      // Four children, middle (35 + 215) / 2 = 125: moved down by 40.
      {"children below the centre", {"?c1", "?c2", "?c3", "?c4"}, {30, 50, 120, 200}},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.what);
    cLayoutTestGraph g;
    g.Root("Tall");  // 40 x 100 measured: 90 x 150
    for (const char* child : c.children) g.Derive("Tall", child);
    cGraphLayout l;
    l.SetMeasure(TestMeasure);
    l.Run(&g.roots, fonts);
    const RECT r = l.Find(g.Get("Tall"))->Box();
    EXPECT_EQ(r.left, c.parent.left);
    EXPECT_EQ(r.top, c.parent.top);
    EXPECT_EQ(r.right, c.parent.right);
    EXPECT_EQ(r.bottom, c.parent.bottom);
    // The children's column starts right of the parent's box.
    EXPECT_EQ(l.Find(g.Get("?c1"))->Box().left, 150);
    EXPECT_EQ(l.Find(g.Get("?c1"))->Box().top, 10);
  }
}

TEST_F(LayoutTest, AClassReachedTwiceHasOneBoxAndACrossLine) {
  // D derives from B and from E; B and C derive from A, E from C.
  graph.Root("?A");
  graph.Derive("?A", "?B");
  graph.Derive("?A", "?C");
  graph.Derive("?B", "?D");
  graph.Derive("?C", "?E");
  graph.Derive("?E", "?D");
  Run();
  EXPECT_EQ(layout.Boxes().size(), 5u);
  cLayoutNode* d = layout.Find(graph.Get("?D"));
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->ParentEdges().size(), 2u);
  EXPECT_TRUE(d->ParentEdges()[0]->IsPrimary());
  EXPECT_FALSE(d->ParentEdges()[1]->IsPrimary());
  // D is placed beside B, its first parent, then pushed right of E (at 390..540) by 30.
  ExpectBoxes({{"?B", {210, 10, 360, 60}},
               {"?C", {210, 70, 360, 120}},
               {"?E", {390, 70, 540, 120}},
               {"?D", {570, 10, 720, 60}},
               {"?A", {30, 40, 180, 90}}});
  // B's subtree follows the pushed box.
  EXPECT_EQ(layout.Find(graph.Get("?B"))->Subtree().right, 720);
  const cLayoutEdge* cross = EdgeBetween("?E", "?D");
  ASSERT_NE(cross, nullptr);
  EXPECT_EQ(cross->Line().start.x, 540);
  EXPECT_EQ(cross->Line().start.y, 95);
  EXPECT_EQ(cross->Line().end.x, 569);
  EXPECT_EQ(cross->Line().end.y, 35);
  EXPECT_EQ(layout.Edges().size(), 5u);

  // The plain diamond: both parents in one column, so D stays beside B and the line from C is
  // drawn from C's right middle.
  cLayoutTestGraph g;
  g.Root("?A");
  g.Derive("?A", "?B");
  g.Derive("?A", "?C");
  g.Derive("?B", "?D");
  g.Derive("?C", "?D");
  cGraphLayout l;
  l.SetMeasure(TestMeasure);
  l.Run(&g.roots, fonts);
  const RECT r = l.Find(g.Get("?D"))->Box();
  EXPECT_EQ(r.left, 390);
  EXPECT_EQ(r.top, 10);
  ASSERT_EQ(l.Find(g.Get("?D"))->ParentEdges().size(), 2u);
  const cLayoutEdge* fromC = l.Find(g.Get("?D"))->ParentEdges()[1];
  EXPECT_EQ(fromC->Line().start.x, 360);
  EXPECT_EQ(fromC->Line().start.y, 95);
}

TEST_F(LayoutTest, KindEightTakesTheSecondFontAndClearLetsGoOfEveryEntity) {
  graph.Add("K", 8);
  graph.Root("K");
  graph.Root("N");
  graph.Derive("K", "N2");
  graph.Derive("N", "N2");
  Run();
  EXPECT_EQ(layout.Find(graph.Get("K"))->GetFont(), fonts[1]);
  EXPECT_EQ(layout.Find(graph.Get("N"))->GetFont(), fonts[0]);
  for (auto& e : graph.entities) EXPECT_EQ(e->refs, 1u) << e->name;
  layout.Clear();
  EXPECT_EQ(layout.Root(), nullptr);
  EXPECT_TRUE(layout.Boxes().empty());
  EXPECT_TRUE(layout.Edges().empty());
  for (auto& e : graph.entities) EXPECT_EQ(e->refs, 0u) << e->name;
  // A cleared layout runs again from scratch.
  Run();
  EXPECT_EQ(layout.Boxes().size(), 3u);
}

TEST(LayoutAnchorTest, TheRootHasNoAnchorsAndNoLabel) {
  AssertCatcher caught;
  cLayoutNode root(nullptr, nullptr, true);
  POINT p{5, 5};
  EXPECT_FALSE(root.GetLeftAnchor(p));
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  EXPECT_FALSE(root.GetRightAnchor(p));
  EXPECT_TRUE(caught.saw("layout", 657));
  EXPECT_TRUE(caught.saw("layout", 683));
  cStr label;
  EXPECT_FALSE(root.GetLabel(label));
}

}  // namespace
