// The internal-error box shows once per process: this program's first report is the one shown.
#include <gtest/gtest.h>

#include "dbgutil.h"
#include "pfi/journal.h"
#include "str.h"

TEST(InternalErrorBox, FirstReportShowsTheBoxAndLaterOnesAreOnlyLogged) {
  pf::ClearJournal("msgbox");
  cStr s;
  s.SetLength(-1);  // str line 118
  AssertionFailed("second", "filespec.cpp", 10);
  auto boxes = pf::JournalEntries("msgbox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Error|Internal error: 131412:76\nSaving your work and exiting is recommended.|1010");
}

namespace {
int g_inner = 0;
void ReentrantHook(const char* text, const char* file, long line) {
  ++g_inner;
  AssertionFailed("inside", "hook.cpp", 1);  // ignored: a report is in progress
}
}  // namespace

TEST(InternalErrorBox, AReportFromInsideTheHookIsIgnored) {
  LogHook old = SetLogHook(ReentrantHook);
  g_inner = 0;
  AssertionFailed("outer", "x.cpp", 2);
  SetLogHook(old);
  EXPECT_EQ(g_inner, 1);
}

#include "pfi/msgbox_driver.h"

TEST(FatalAssertion, AsksWhetherToTrapAndEndsWithExitCode1) {
  EXPECT_EXIT(
      {
        pf::user::QueueMessageBoxAnswer(IDNO);
        FatalAssertion("broken", "fatal.cpp", 12);
      },
      ::testing::ExitedWithCode(1), "");
}
