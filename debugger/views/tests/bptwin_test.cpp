// The breakpoint view's lines and its refresh: the columns of a breakpoint's line (count and
// limit, what a hit does, condition, action and log texts cut to their columns), the header, and
// the one empty line of a view without breakpoints.
#include "bptwin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dbg/javabpt.h"
#include "dbg/kernel.h"
#include "dbg/session.h"
#include "sym/modtable.h"
#include "viewhost.h"

namespace {

TEST(BreakpointView, LineColumns) {
  ModTable::Init();
  // The columns: marker and state, location (25), address (12, right), a blank, count/limit (12),
  // act (4), condition, action and log text (20 each).
  const std::string location = "unknown module" + std::string(11, ' ') + "  [00401840] ";
  const std::string noCount(12, ' '), noTexts(60, ' ');
  struct Row {
    uint16_t limit, hits;
    uint8_t flags;
    const char* condition;
    const char* logText;
    bool lastHit;
    std::string want;
  } rows[] = {
      // A limit of 5 after 2 hits: the count in five places, "/", the limit, padded to 12.
      {5, 2, 0x05, "", "", false, " \x88" + location + "    2/5     " + "B   " + noTexts},
      // Limit 0 and 1: no count; the marker of the breakpoint hit last; a disabled one.
      {1, 7, 0x04, "", "", true, "\x89\x8A" + location + noCount + "B   " + noTexts},
      // The condition and the log text cut to 18 characters in columns of 20; the log text only
      // when the hit logs.
      {0, 0, 0x07, "counter > 1000000000", "a rather long log text", false,
       " \x88" + location + noCount + "BL  " + "counter > 10000000  " + std::string(20, ' ') + "a rather long log   "},
      {0, 0, 0x05, "", "not logged", false, " \x88" + location + noCount + "B   " + noTexts},
  };
  for (const Row& r : rows) {
    Breakpoints::BreakRec b;
    b.address = 0x401840;
    b.limit = r.limit;
    b.hits = r.hits;
    b.flags = r.flags;
    b.condition = r.condition;
    b.logText = r.logText;
    EXPECT_EQ(BptWin::LineText(b, r.lastHit), r.want) << r.want;
    EXPECT_EQ(BptWin::LineText(b, r.lastHit).size(), 2u + 25 + 12 + 1 + 12 + 4 + 20 + 20 + 20);
  }
  EXPECT_EQ(BptWin::HeaderText(),
            "Location                      Address   Count/Limit Act Condition           Action Expr.        Log String");
}

// Without breakpoints (no program) the view shows one empty line in place of its content.
TEST(BreakpointView, NoBreakpointsLeaveOneEmptyLine) {
  ViewKinds::Reset();
  Kernel::Init();
  DbgViews::Init();
  dbg::ProgramLoaded = false;
  JavaBptStore::Clear();
  auto v = std::make_unique<ViewRec>();
  v->kind = 14;
  ViewKinds::CreateView(v.get());
  ViewMgr::ShowContent(v.get());
  ASSERT_TRUE(v->redraw);
  v->redraw(*v);
  EXPECT_EQ(v->lineCount, 1);
  EXPECT_FALSE(v->contentShown);
  const std::vector<std::string> lines = ViewHost::Paint(*v, 5);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].find_first_not_of(' '), std::string::npos) << lines[0];
  EXPECT_EQ(ViewHost::Header(*v), "");
  ViewKinds::Reset();
}

// With no program loaded the view lists the breakpoints set in source windows, newest first,
// and Clear and Clear All take them off that list (the host told each time).
TEST(BreakpointView, WithoutAProgramTheSourceWindowsBreakpointsAreListedAndCleared) {
  ViewKinds::Reset();
  Kernel::Init();
  DbgViews::Init();
  dbg::ProgramLoaded = false;
  JavaBptStore::Clear();
  JavaBptStore::Add("C:\\work\\main.cpp", "", 9);
  JavaBptStore::Add("C:\\work\\shapes.cpp", "", 12);
  int changes = 0;
  BptWin::Host host;
  host.pendingChanged = [&changes] { ++changes; };
  BptWin::SetHost(host);
  auto v = std::make_unique<ViewRec>();
  v->kind = 14;
  ViewKinds::CreateView(v.get());
  ViewMgr::ShowContent(v.get());
  v->redraw(*v);
  ASSERT_EQ(v->lineCount, 2);
  ASSERT_TRUE(v->contentShown);
  EXPECT_EQ(ViewHost::Header(*v), BptWin::HeaderText());
  // The file's name and line, enabled, set to break, no address yet.
  EXPECT_EQ(BptWin::PendingLineText("C:\\work\\main.cpp", 9),
            " \x88" "main.cpp:9" + std::string(15, ' ') + std::string(12 + 1 + 12, ' ') + "B   " + std::string(60, ' '));
  const std::vector<std::string> lines = ViewHost::Paint(*v, 5);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[0].find("shapes.cpp:12"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("main.cpp:9"), std::string::npos) << lines[1];

  // Clear on the second line takes main.cpp's away.
  v->currentLine = 2;
  ViewKinds::SetCurrentView(v.get());
  BptWin::Delete();
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(JavaBptStore::Count(), 1u);
  EXPECT_EQ(JavaBptStore::Nth(0)->file, "C:\\work\\shapes.cpp");
  v->redraw(*v);
  EXPECT_EQ(v->lineCount, 1);
  EXPECT_TRUE(v->contentShown);

  // Clear All empties the list: one empty line.
  BptWin::DeleteAll();
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(JavaBptStore::Count(), 0u);
  v->redraw(*v);
  EXPECT_EQ(v->lineCount, 1);
  EXPECT_FALSE(v->contentShown);
  BptWin::DeleteAll();  // nothing left: nothing happens
  EXPECT_EQ(changes, 2);
  BptWin::SetHost({});
  ViewKinds::Reset();
}

}  // namespace
