// The graphic data display on the kit's program of linked data stopped under the emulator back
// end: the data view's Graphic Data Structure command draws a circular list, an array of twelve
// and a binary tree from the program's memory, and leaves the view as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "datagraphic.h"
#include "datawin.h"
#include "kit_session.h"
#include "graphgrid.h"

namespace {

struct GraphKit : ::testing::Test {
  pftest::TempDir dir;
  std::unique_ptr<ViewRec> view;
  int shown = 0;
  std::vector<std::string> warnings;
  void SetUp() override {
    if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
    kitsession::Start();
    DataWin::SetGraphicHost({[this](const GraphGrid::Grid* g) { shown += g != nullptr; },
                             [this](const std::string& title, const std::string& text) { warnings.push_back(title + ": " + text); }});
    ASSERT_TRUE(kitsession::Load(dir, "linked.exe"));
    bool ok = false;
    ASSERT_TRUE(Breakpoints::Toggle("linked.cpp", 54, &ok));
    ASSERT_EQ(Session::Go().kind, Session::Stop::Breakpoint);
    view = kitsession::OpenDataView();
  }
  void TearDown() override {
    DataWin::SetGraphicHost({});
    Session::EndProgram();
    // As at the end of a session: the view rebuilt with no program forgets its levels.
    if (view) view->redraw(*view);
    ViewKinds::Reset();
  }
  // The line of the locals named so.
  uint16_t LineOf(const std::string& name) {
    const std::vector<std::string> lines = ViewHost::Paint(*view, 40);
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].substr(1, name.size() + 1) == name + " ") return uint16_t(i + 1);
    return 0;
  }
  const GraphGrid::Grid* Graph(const std::string& name) {
    view->currentLine = LineOf(name);
    EXPECT_NE(view->currentLine, 0) << name;
    DataWin::Graphic();
    return DataGraphic::Current();
  }
};

// "name=value" of every box in column order, upward in a column.
std::vector<std::string> Boxes(const GraphGrid::Grid& g) {
  std::vector<std::string> out;
  GraphGrid::ForEachBox(g, false, [&](GraphGrid::Box& b, bool, bool) {
    out.push_back(b.name + (b.text && b.text->category == 6 ? "=" + b.text->valueText : ""));
  });
  return out;
}

TEST_F(GraphKit, TheCircularListIsAChainWithItsBackLink) {
  const std::vector<std::string> before = ViewHost::Paint(*view, 40);
  const GraphGrid::Grid* g = Graph("ring");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(Boxes(*g), (std::vector<std::string>{"ring", "value=1", "next", "value=2", "next", "value=3", "next-->"}));
  EXPECT_EQ(g->lines.size(), 3u);
  EXPECT_EQ(ViewHost::Paint(*view, 40), before);  // the view as it was
  EXPECT_EQ(ViewHost::Header(*view), "start");
}

TEST_F(GraphKit, TheArrayOfTwelveShowsElevenDotsAndTheLast) {
  const GraphGrid::Grid* g = Graph("counts");
  ASSERT_NE(g, nullptr);
  std::vector<std::string> want{"[11]=110", "..."};
  for (int i = 10; i >= 0; --i) want.push_back("[" + std::to_string(i) + "]=" + std::to_string(10 * i));
  want.push_back("counts");
  EXPECT_EQ(Boxes(*g), want);  // upward: the last element lowest
}

TEST_F(GraphKit, TheTreeIsALayeredPointerGraph) {
  const GraphGrid::Grid* g = Graph("tree");
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(Boxes(*g), (std::vector<std::string>{"|tree|"}));
  const GraphGrid::Box* box = GraphGrid::BoxAt(*g, GraphGrid::FirstX(*g), GraphGrid::FirstY(*g));
  ASSERT_TRUE(box && box->nestedGrid);
  const GraphGrid::Grid& inner = *box->nestedGrid;
  // levels: the pointer, the root node, its two children, the grandchild
  std::vector<std::vector<std::string>> columns;
  for (const auto& [x, column] : inner.columns) {
    std::vector<std::string> names;
    for (auto it = column.rbegin(); it != column.rend(); ++it)
      names.push_back(it->second->name + (it->second->text->category == 6 ? "=" + it->second->text->valueText : ""));
    columns.push_back(names);
  }
  ASSERT_EQ(columns.size(), 4u);
  EXPECT_EQ(columns[0], (std::vector<std::string>{"tree"}));
  EXPECT_EQ(columns[1], (std::vector<std::string>{"key=5", "left", "right"}));
  EXPECT_EQ(columns[2].size(), 6u);
  EXPECT_EQ(columns[3], (std::vector<std::string>{"key=7", "left", "right"}));
  EXPECT_EQ(inner.lines.size(), 4u);
}

}  // namespace
