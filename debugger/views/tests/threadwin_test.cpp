// The thread view's Java form through its painted lines and header: the engine's threads as name
// and group columns with the current one marked, an unchanged list left unpainted, the view
// frozen without a list, and "No threads" in a native session without a program.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dbg/kernel.h"
#include "threadwin.h"
#include "viewhost.h"

namespace {

struct ThreadViews : ::testing::Test {
  bool javaSession = true;
  ThreadWin::JavaThreads list;
  std::unique_ptr<ViewRec> view;
  void SetUp() override {
    ViewKinds::Reset();
    Kernel::Init();
    DbgViews::Init();
    ThreadWin::SetJavaSource({[this] { return javaSession; }, [this] { return list; }, {}});
    view = std::make_unique<ViewRec>();
    view->kind = 18;
    ViewKinds::CreateView(view.get());
  }
  void TearDown() override {
    ThreadWin::SetJavaSource({});
    ViewKinds::Reset();
  }
  std::vector<std::string> Refresh() {
    ViewMgr::RefreshKinds(1u << 18);
    return ViewHost::Paint(*view, 40);
  }
};

std::string TvPad(const std::string& s, size_t n) { return s + std::string(n - s.size(), ' '); }

TEST_F(ThreadViews, JavaThreadsWithTheCurrentOneMarked) {
  list = {0, {{"Reference Handler", "system"}, {"main", "main"}, {"Common-Cleaner", "InnocuousThreadGroup"}}, 1};
  const std::vector<std::string> lines = Refresh();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], " " + TvPad("Reference Handler", 41) + TvPad("system", 20));
  EXPECT_EQ(lines[1], "\x82" + TvPad("main", 41) + TvPad("main", 20));
  EXPECT_EQ(lines[2], " " + TvPad("Common-Cleaner", 41) + "InnocuousThreadGroup");
  EXPECT_EQ(ViewHost::Header(*view), " description                              status");
  EXPECT_NE(view->dirty, 0u);
  // The same list again: nothing to paint.
  list.code = 3;
  ViewMgr::RefreshKinds(1u << 18);
  EXPECT_EQ(view->dirty, 0u);
  EXPECT_EQ(ViewHost::Paint(*view, 40), lines);
}

// The Show commands of the Java form hand the current line's thread to the session, and the
// view goes to the window the command names (Data the data view, Call Chain the call view);
// Freeze and Thaw leave a Java program's threads alone.
TEST_F(ThreadViews, JavaShowCommandsHandTheCurrentThreadOver) {
  std::vector<size_t> shown;
  std::vector<unsigned> sent;
  ThreadWin::SetJavaSource({[this] { return javaSession; }, [this] { return list; },
                            [&](size_t i) { shown.push_back(i); return true; }});
  ThreadWin::SetCommandSender([&](unsigned id) { sent.push_back(id); });
  list = {0, {{"Reference Handler", "system"}, {"main", "main"}}, 1};
  ASSERT_EQ(Refresh().size(), 2u);
  struct Case {
    void (*command)();
    uint16_t line;
    std::vector<size_t> shown;
    std::vector<unsigned> sent;
  } cases[] = {
      {ThreadWin::ShowAll, 2, {1}, {}},
      {ThreadWin::ShowData, 2, {1}, {208}},
      {ThreadWin::ShowCallChain, 1, {0}, {207}},
      {ThreadWin::ShowSource, 3, {}, {}},  // past the threads listed
      {ThreadWin::Freeze, 2, {}, {}},
      {ThreadWin::ThawOthers, 2, {}, {}},
  };
  for (const Case& c : cases) {
    shown.clear();
    sent.clear();
    view->currentLine = c.line;
    c.command();
    EXPECT_EQ(shown, c.shown) << c.line;
    EXPECT_EQ(sent, c.sent) << c.line;
  }
  ThreadWin::SetCommandSender(nullptr);
}

TEST_F(ThreadViews, NoListAndNativeSession) {
  struct Case {
    const char* name;
    bool java;
    int code;
    std::vector<std::string> lines;
    bool ended = false;
  } cases[] = {
      {"running", true, 16, {"No threads"}},
      {"ended", true, 1, {"No threads"}},
      // a native session without a program loaded
      {"native session", false, 0, {"No threads"}},
      // the program has ended, its session not yet: nothing of it stays, not even a message
      {"ended, the session standing", true, 20, {""}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    javaSession = true;
    list = {0, {{"main", "main"}}, 0};
    ASSERT_EQ(Refresh().size(), 1u);
    javaSession = c.java;
    list = {c.code, {}, 0, c.ended};
    EXPECT_EQ(Refresh(), c.lines);
  }
  javaSession = true;
  list = {0, {{"main", "main"}}, 0};
  EXPECT_EQ(Refresh().size(), 1u);
  EXPECT_TRUE(view->contentShown);
}

}  // namespace
