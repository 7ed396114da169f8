// The splits of the pane tree: bar geometry, drag limits, hit tests, the order in which children
// move, and how the tree closes up when a pane goes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "panemgr.h"
#include "testutil.h"

namespace {

// Checks the splits' arithmetic and tree handling without real windows or views. Test leaves
// record the rectangles and paints they receive, and a test owner records the bars it is asked to
// draw. Both are turned into strings, so that a failed comparison shows the coordinates. The
// splits own the leaves put into them, so the tests delete a split and not its leaves, except
// where a leaf's departure is what is being tested.
std::string Rc(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// Keeps inverted and solid bars in one list, so a test can check their order as well as their
// places.
class TestOwner final : public cPaneOwner {
 public:
  void DrawBar(const RECT& bar, bool invert) override { calls.push_back((invert ? "invert " : "bar ") + Rc(bar)); }
  std::vector<std::string> calls;
};

// A leaf standing for a view pane: a status bar of barHeight, an activation stamp.
class TestPane final : public cPaneNode {
 public:
  TestPane(cPaneOwner* owner, std::string name, std::vector<std::string>* log = nullptr, int barHeight = 0)
      : cPaneNode(owner), name(std::move(name)), log(log), barHeight(barHeight) {}
  // Leaves the tree here as a real view pane does; the base destructor would otherwise report the
  // parent that is still set.
  ~TestPane() override { LeaveTree(); }
  void GetRect(RECT& out) override { out = rect; }
  void SetRect(const RECT& r, bool) override {
    rect = r;
    // The log is optional and may be shared by several panes, which then shows who moved first.
    if (log) log->push_back(name + " " + Rc(r));
  }
  cPaneNode* FindPaneOfView(PlugView* view) override { return view == this->view ? this : nullptr; }
  cPaneNode* PaneAt(POINT p) override { return PtInRect(&rect, p) ? this : nullptr; }
  // The same rule as in the real pane: an equal stamp still wins and raises the threshold for the
  // next one.
  cPaneNode* MostRecentPane(uint32_t& s) override {
    if (stamp < s) return nullptr;
    s = stamp;
    return this;
  }
  cSplitNode* SplitterAt(POINT) override { return nullptr; }
  bool AccessoryClick(POINT) override { return false; }
  void ReplaceChild(cPaneNode*, cPaneNode*) override {}
  cPaneNode* OtherChild(cPaneNode*) override { return nullptr; }
  void GetLimits(RECT& out) override { out = PaneLimits(rect, barHeight); }
  void Paint() override {
    if (log) log->push_back(name + " paint");
  }
  void Recalc(bool) override {}
  void NotifyViews() override {}

  std::string name;
  std::vector<std::string>* log;
  int barHeight;
  RECT rect{};
  uint32_t stamp = 0;
  PlugView* view = nullptr;
};

// The third case checks that the rectangle's origin counts: 100 * 0.5 + 20 + 0.5 gives a split
// line of 70, so the bar covers 68 to 73.
TEST(PaneSplitTest, BarsCutTheRectangleAtTheRatio) {
  TestOwner owner;
  struct sCase {
    bool stacked;
    RECT rect;
    const char *first, *bar, *second;
  } cases[] = {
      {true, {0, 0, 100, 405}, "0,0,100,201", "0,201,100,206", "0,206,100,405"},
      {false, {0, 0, 405, 100}, "0,0,201,100", "201,0,206,100", "206,0,405,100"},
      {true, {10, 20, 110, 120}, "10,20,110,68", "10,68,110,73", "10,73,110,120"},
  };
  for (const sCase& c : cases) {
    auto* a = new TestPane(&owner, "a");
    auto* b = new TestPane(&owner, "b");
    cSplitNode* split = c.stacked ? static_cast<cSplitNode*>(new cStackSplit(c.rect, a, b))
                                  : static_cast<cSplitNode*>(new cSideSplit(c.rect, a, b));
    EXPECT_EQ(Rc(a->rect), c.first);
    EXPECT_EQ(Rc(split->Bar()), c.bar);
    EXPECT_EQ(Rc(b->rect), c.second);
    EXPECT_EQ(split->IsStacked(), c.stacked ? 1 : 0);
    EXPECT_EQ(a->Parent(), split);
    EXPECT_EQ(split->Owner(), &owner);
    delete split;
  }
}

// The drags go beyond both ends. In the stacked case the first pane needs 30 + 18 = 48 pixels, and
// the second may start no lower than 405 - 48 = 357, which leaves the bar 48 to 53 at one end and
// 352 to 357 at the other. Side by side the status bar does not count, so the limits are 30 and
// 375.
TEST(PaneSplitTest, DraggedBarsLeaveEachPaneItsMinimumAndTheRatioStays) {
  struct sCase {
    const char* what;
    bool stacked;
    POINT to;
    const char *bar, *first, *second;
  } cases[] = {
      // Panes of a stacked split keep 30 pixels and their 18-pixel status bar.
      {"stacked, up to the top", true, {50, 0}, "0,48,100,53", "0,0,100,48", "0,53,100,405"},
      {"stacked, down past the bottom", true, {50, 1000}, "0,352,100,357", "0,0,100,352", "0,357,100,405"},
      {"stacked, in between", true, {50, 100}, "0,98,100,103", "0,0,100,98", "0,103,100,405"},
      {"side by side, to the left", false, {-5, 50}, "30,0,35,100", "0,0,30,100", "35,0,405,100"},
      {"side by side, to the right", false, {500, 50}, "370,0,375,100", "0,0,370,100", "375,0,405,100"},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestOwner owner;
    auto* a = new TestPane(&owner, "a", nullptr, 18);
    auto* b = new TestPane(&owner, "b", nullptr, 18);
    cSplitNode* split = c.stacked ? static_cast<cSplitNode*>(new cStackSplit({0, 0, 100, 405}, a, b))
                                  : static_cast<cSplitNode*>(new cSideSplit({0, 0, 405, 100}, a, b));
    // Taken before the drag, which moves the bar.
    const std::string startBar = Rc(split->Bar());
    cSplitterTracker tracker(split);
    tracker.BeginDrag({50, 203}, 0);
    tracker.DragChanged(c.to, 0, 3);
    tracker.EndDrag(c.to, 0);
    EXPECT_EQ(Rc(split->Bar()), c.bar);
    EXPECT_EQ(Rc(a->rect), c.first);
    EXPECT_EQ(Rc(b->rect), c.second);
    // The inverted bar is drawn, erased and drawn where it went, erased, then the bar is painted.
    const std::vector<std::string> drawn{"invert " + startBar, "invert " + startBar, "invert " + std::string(c.bar),
                                         "invert " + std::string(c.bar), "bar " + std::string(c.bar)};
    EXPECT_EQ(owner.calls, drawn);
    // A later resize keeps the ratio the drag left.
    const double ratio = split->Ratio();
    // SetRect alone moves nothing; Recalc(true) then places the bar from the stored ratio.
    split->SetRect(c.stacked ? RECT{0, 0, 100, 810} : RECT{0, 0, 810, 100}, true);
    split->Recalc(true);
    EXPECT_DOUBLE_EQ(split->Ratio(), ratio);
    const int cut = c.stacked ? split->Bar().top + 2 : split->Bar().left + 2;
    // At twice the size the cut doubles as well: a ratio of 50 / 405 puts it at 100 of 810. One
    // pixel is allowed for rounding.
    EXPECT_NEAR(cut, static_cast<int>(810 * ratio + 0.5), 1);
    delete split;
  }
}

// Each pane's limits have a left edge beyond the right one, here 168 against 30 for the left pane.
// UnionRect counts such rectangles as empty, so the side split answers all zeros. The stack's line
// may then go up to 0 + 2, which puts the bar at 0 to 5.
TEST(PaneSplitTest, ASplitAboveHasNoLimitsSoTheBarGoesToTheTop) {
  TestOwner owner;
  auto* left = new TestPane(&owner, "left");
  auto* right = new TestPane(&owner, "right");
  auto* bottom = new TestPane(&owner, "bottom");
  auto* side = new cSideSplit({0, 0, 400, 201}, left, right);
  // The stack is a local object, but its children must come from the heap, because its destructor
  // deletes them.
  cStackSplit stack({0, 0, 400, 405}, side, bottom);
  RECT limits{1, 1, 1, 1};
  side->GetLimits(limits);
  EXPECT_EQ(Rc(limits), "0,0,0,0");
  stack.BeginDrag({10, 203});
  stack.EndDrag({10, 0});
  EXPECT_EQ(Rc(stack.Bar()), "0,0,400,5");
  EXPECT_EQ(Rc(bottom->rect), "0,5,400,405");
}

TEST(PaneSplitTest, HitTestsAndTheMostRecentPane) {
  TestOwner owner;
  auto* left = new TestPane(&owner, "left");
  auto* right = new TestPane(&owner, "right");
  auto* bottom = new TestPane(&owner, "bottom");
  auto* side = new cSideSplit({0, 0, 400, 201}, left, right);
  cStackSplit stack({0, 0, 400, 405}, side, bottom);
  // The stack's bar covers y 201 to 206 and the side split's bar x 198 to 203. The remaining
  // points lie inside a pane and outside the whole rectangle, where no bar is found.
  EXPECT_EQ(stack.SplitterAt({50, 203}), &stack);
  EXPECT_EQ(stack.SplitterAt({200, 100}), side);
  EXPECT_EQ(stack.SplitterAt({50, 100}), nullptr);
  EXPECT_EQ(stack.SplitterAt({50, 500}), nullptr);
  EXPECT_EQ(stack.PaneAt({300, 100}), right);
  EXPECT_EQ(stack.PaneAt({300, 300}), bottom);
  EXPECT_EQ(stack.PaneAt({300, 203}), nullptr);
  EXPECT_EQ(stack.OtherChild(side), bottom);
  // Only compared, never dereferenced, so any distinct address will do.
  auto* view = reinterpret_cast<PlugView*>(0x1234);
  bottom->view = view;
  EXPECT_EQ(stack.FindPaneOfView(view), bottom);

  struct sCase {
    uint32_t left, right, bottom;
    TestPane* expected;
  } cases[] = {
      {5, 9, 7, right},
      {5, 5, 5, bottom},  // ties go to the later pane
      {9, 1, 1, left},
      {0, 0, 0, bottom},
  };
  for (const sCase& c : cases) {
    left->stamp = c.left;
    right->stamp = c.right;
    bottom->stamp = c.bottom;
    // Starts at 0 for each case; a stamp left from the previous case would shut out panes with
    // lower ones.
    uint32_t stamp = 0;
    EXPECT_EQ(stack.MostRecentPane(stamp), c.expected);
  }
}

// Building the split already logs both panes' first rectangles, so the log is cleared before each
// drag.
TEST(PaneSplitTest, TheChildThatMakesRoomMovesFirst) {
  TestOwner owner;
  std::vector<std::string> log;
  auto* a = new TestPane(&owner, "a", &log);
  auto* b = new TestPane(&owner, "b", &log);
  cStackSplit split({0, 0, 100, 405}, a, b);
  // Down: the second child shrinks first.
  log.clear();
  split.BeginDrag({0, 203});
  // The line goes to 300, so the second pane will start at 303, clear of the first, which still
  // ends at 201. The second therefore moves first.
  split.EndDrag({0, 300});
  EXPECT_EQ(log, (std::vector<std::string>{"b 0,303,100,405", "a 0,0,100,298", "a paint", "b paint"}));
  // Up: the first child shrinks first.
  log.clear();
  split.BeginDrag({0, 298});
  // Now the second pane is to start at 103 while the first still reaches down to 298, so the first
  // has to give way.
  split.EndDrag({0, 100});
  EXPECT_EQ(log, (std::vector<std::string>{"a 0,0,100,98", "b 0,103,100,405", "a paint", "b paint"}));
}

TEST(PaneSplitTest, APaneThatGoesLeavesItsSiblingInItsSplitsPlace) {
  AssertCatcher caught;
  TestOwner owner;
  auto* left = new TestPane(&owner, "left");
  auto* right = new TestPane(&owner, "right");
  auto* bottom = new TestPane(&owner, "bottom");
  auto* side = new cSideSplit({0, 0, 400, 201}, left, right);
  auto* stack = new cStackSplit({0, 0, 400, 405}, side, bottom);
  // Also deletes the side split: the right pane takes its slot in the stack, and the pointer in
  // side must not be used after this.
  delete left;
  EXPECT_EQ(stack->First(), right);
  EXPECT_EQ(right->Parent(), stack);
  delete stack;  // the rest of the tree goes with it
  // No report means that the discarded side split and the remaining panes were all unlinked before
  // they were destroyed.
  EXPECT_TRUE(caught.reports().empty());

  // A split destroyed while still linked to a parent is reported.
  TestPane holder(&owner, "holder");
  auto* linked = new cSideSplit({0, 0, 100, 100}, new TestPane(&owner, "x"), new TestPane(&owner, "y"));
  // Sets the link in one direction only; the holder knows nothing of the split, and nothing clears
  // the pointer before the base destructor sees it.
  linked->SetParent(&holder);
  delete linked;
  EXPECT_TRUE(caught.saw("paneobj", 7));
}

}  // namespace
