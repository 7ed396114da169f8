// The call view's Java form through its painted lines and header: the engine's calls as columns,
// the view frozen while the program runs, empty without a Java program; the native header's
// status texts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "callwin.h"
#include "dbg/kernel.h"
#include "viewhost.h"

namespace {

struct CallViews : ::testing::Test {
  bool javaSession = true;
  CallWin::JavaChain chain;
  std::unique_ptr<ViewRec> view;
  void SetUp() override {
    ViewKinds::Reset();
    Kernel::Init();
    DbgViews::Init();
    CallWin::SetJavaSource({[this] { return javaSession; }, [this] { return chain; }, {}, {}});
    view = std::make_unique<ViewRec>();
    view->kind = 4;
    ViewKinds::CreateView(view.get());
  }
  void TearDown() override {
    CallWin::SetJavaSource({});
    ViewKinds::Reset();
  }
  std::vector<std::string> Refresh() {
    ViewMgr::RefreshKinds(1u << 4);
    return ViewHost::Paint(*view, 40);
  }
};

TEST_F(CallViews, JavaCallsAreListedInnermostFirstInTheirColumns) {
  chain.state = CallWin::JavaState::Stopped;
  chain.calls = {{"sum", "demo.Loop", 0x1c}, {"main", "demo.Loop", 0}, {"aMethodNameLongerThanTwenty", "x.Y", 0}};
  const std::vector<std::string> lines = Refresh();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(view->lineCount, 3);
  EXPECT_EQ(view->currentLine, 1);
  EXPECT_EQ(lines[0], "\x82sum                  demo.Loop" + std::string(21, ' ') + " 0000001C");
  EXPECT_EQ(lines[1], " main                 demo.Loop" + std::string(21, ' ') + " 00000000");
  // Each column keeps its width: a longer name is cut at 20 characters.
  EXPECT_EQ(lines[2], " aMethodNameLongerTha x.Y" + std::string(27, ' ') + " 00000000");
  EXPECT_EQ(ViewHost::Header(*view), " method               class                          pc");
}

TEST_F(CallViews, StatesOtherThanStoppedShowNoCalls) {
  struct Case {
    const char* name;
    bool java;
    CallWin::JavaState state;
    bool frozen;
    std::string header;
    std::string placeholder = "No call chain";
  } cases[] = {
      {"running", true, CallWin::JavaState::Running, true, ""},
      {"no Java program", true, CallWin::JavaState::None, false,
       " method               class                          pc"},
      // a native session without a program loaded
      {"native session", false, CallWin::JavaState::Stopped, true, ""},
      // the program has ended, its session not yet: nothing of it stays, not even a message
      {"ended", true, CallWin::JavaState::Ended, true, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A stop first, so the case shows what it leaves of a listed chain.
    javaSession = true;
    chain = {CallWin::JavaState::Stopped, {{"main", "Hello", 0}}};
    ASSERT_EQ(Refresh().size(), 1u);
    javaSession = c.java;
    chain.state = c.state;
    const std::vector<std::string> lines = Refresh();
    EXPECT_TRUE(CallWin::Calls().empty());
    EXPECT_EQ(!view->contentShown, c.frozen);
    if (c.frozen) {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0], c.placeholder);
    } else {
      EXPECT_TRUE(lines.empty());
    }
    EXPECT_EQ(ViewHost::Header(*view), c.header);
  }
  // Stopped again, the frozen view shows its calls again.
  javaSession = true;
  chain = {CallWin::JavaState::Stopped, {{"main", "Hello", 0}}};
  EXPECT_EQ(Refresh().size(), 1u);
  EXPECT_TRUE(view->contentShown);
}

// In a Java session the Show commands act on the current line's Java call: Source and Data hand
// its index to the session (All both), Code Address shows its address; Functions, Assembly and
// the memory have nothing to act on. The index is the current line's, counted from the innermost.
TEST_F(CallViews, JavaShowCommandsActOnTheCurrentCall) {
  std::vector<std::string> asked;
  bool answer = true;
  CallWin::SetJavaSource({[this] { return javaSession; }, [this] { return chain; },
                          [&](size_t i) { asked.push_back("source " + std::to_string(i)); return answer; },
                          [&](size_t i) { asked.push_back("data " + std::to_string(i)); return answer; }});
  chain = {CallWin::JavaState::Stopped, {{"add", "demo.Adder", 0}, {"main", "HELLOJ", 0x24}}};
  ASSERT_EQ(Refresh().size(), 2u);
  struct Case {
    const char* name;
    void (*command)();
    uint16_t line;
    std::vector<std::string> want;
  } cases[] = {
      {"Source on the innermost call", CallWin::ShowSource, 1, {"source 0"}},
      {"Data on the outer call", CallWin::ShowData, 2, {"data 1"}},
      {"All on the outer call", CallWin::ShowAll, 2, {"source 1", "data 1"}},
      {"a line past the calls", CallWin::ShowSource, 3, {}},
      {"Functions", CallWin::ShowFunctions, 1, {}},
      {"Assembly", CallWin::ShowAssembly, 1, {}},
      {"memory", CallWin::ShowMemory, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    asked.clear();
    view->currentLine = c.line;
    c.command();
    EXPECT_EQ(asked, c.want);
  }
  // Code Address of the outer call shows its address as a note.
  ViewMgr::ClearRequest();
  view->currentLine = 2;
  CallWin::ShowCodeAddress();
  EXPECT_TRUE(ViewMgr::PendingRequest().address);
  EXPECT_EQ(ViewMgr::PendingRequest().addr.offset, 0x24u);
  ViewMgr::ClearRequest();
}

TEST(CallViewStatus, HeaderNamesTheStopStatusAndTheCallChainsTrouble) {
  const struct {
    int status;
    uint16_t chain;
    const char* text;
  } cases[] = {
      {35, 0, "Status: breakpoint triggered"},
      {0, 0, "Status: normal"},
      {48, 0, "Status: parity error"},
      {49, 0, "Status: error in status"},
      {-1, 0, "Status: error in status"},
      {36, 8, "Status: line step, Cannot build call chain"},
      {30, 10, "Status: protection fault, Call list too long (>32)"},
      {35, 7, "Status: breakpoint triggered, Invalid PROCESS descriptor"},
      // build errors 1 to 6 carry no text
      {35, 3, "Status: breakpoint triggered"},
  };
  for (const auto& c : cases) EXPECT_EQ(CallWin::StatusText(c.status, c.chain), c.text) << c.status << " " << c.chain;
}

}  // namespace
