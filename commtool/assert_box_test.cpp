// The internal-error box shows once per process: this program's first report is the one shown.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "dbgutil.h"
#include "pfi/journal.h"
#include "str.h"

TEST(InternalErrorBox, FirstReportShowsTheBoxAndLaterOnesAreOnlyLogged) {
  // The process's first report is made in a fresh process of this program (the "threadsafe"
  // style starts one), whatever cases ran before in this one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        pf::ClearJournal("msgbox");
        cStr s;
        s.SetLength(-1);  // str line 118
        AssertionFailed("second", "filespec.cpp", 10);
        auto boxes = pf::JournalEntries("msgbox");
        const char* want = "Error|Internal error: 131412:76\nSaving your work and exiting is recommended.|1010";
        if (boxes.size() != 1) {
          std::fprintf(stderr, "boxes: %zu\n", boxes.size());
          std::_Exit(1);
        }
        if (boxes[0] != want) {
          std::fprintf(stderr, "box: %s\n", boxes[0].c_str());
          std::_Exit(2);
        }
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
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
        SetFatalAssertionEnd([](unsigned code) { ExitProcess(code); });  // as the main program sets it
        pf::user::QueueMessageBoxAnswer(IDNO);
        FatalAssertion("broken", "fatal.cpp", 12);
      },
      ::testing::ExitedWithCode(1), "");
}

// The library never ends the process itself: with no end set, or an end that comes back, the
// failure reaches the caller as an exception with the exit code, after the box.
TEST(FatalAssertion, WithoutAnEndTheFailureReachesTheCaller) {
  static int ended = 0;
  const FatalAssertionEnd returning = [](unsigned code) { ended = static_cast<int>(code); };
  for (FatalAssertionEnd end : {FatalAssertionEnd(nullptr), returning}) {
    ended = 0;
    const FatalAssertionEnd before = SetFatalAssertionEnd(end);
    pf::user::QueueMessageBoxAnswer(IDNO);
    unsigned code = 0;
    try {
      FatalAssertion("broken", "fatal.cpp", 12);
    } catch (const FatalAssertionFailure& failure) {
      code = failure.code;
    }
    SetFatalAssertionEnd(before);
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(ended, end ? 1 : 0);
  }
}
