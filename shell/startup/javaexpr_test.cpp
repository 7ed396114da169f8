// The texts of the Java session's expressions: how long expressions and values are cut for the
// data tips, the notes and the watch window.
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "javaexpr.h"
#include "shell.h"

namespace {

using atrium::JavaDbg::FitValue;
using atrium::JavaDbg::ShownExpression;
using atrium::JavaDbg::TipText;

TEST(JavaExpressionTexts, LongExpressionsAndValuesAreCutWithAnEllipsis) {
  const std::string e63(63, 'e'), e64(64, 'e'), e70(70, 'e');
  EXPECT_EQ(ShownExpression(e63), e63) << "63 characters are shown whole";
  EXPECT_EQ(ShownExpression(e64), std::string(59, 'e') + "...");
  EXPECT_EQ(ShownExpression(e70), std::string(59, 'e') + "...");
  struct {
    size_t length, size;
    std::string shown;
  } values[] = {{63, 64, std::string(63, 'v')},
                {64, 64, std::string(59, 'v') + "..."},
                {100, 64, std::string(59, 'v') + "..."},
                {255, 256, std::string(255, 'v')},
                {300, 256, std::string(251, 'v') + "..."},
                {9, 4, "vvv"}};
  for (const auto& c : values) EXPECT_EQ(FitValue(std::string(c.length, 'v'), c.size), c.shown) << c.length << " in " << c.size;
  // A tip: the expression and the value of a 64-byte text.
  EXPECT_EQ(TipText("i", "3"), "i = 3");
  EXPECT_EQ(TipText(e70, std::string(100, 'v')), std::string(59, 'e') + "... = " + std::string(59, 'v') + "...");
}

// Whether an expression can be evaluated follows the program's stop, not the run lock: a data
// tip's evaluation holds the lock for as long as its compiler runs, and meanwhile the next tip, the
// watch window and Evaluate Expression still find the program standing.
TEST(JavaExpressions, TheProgramsStopDecidesWhetherEvaluationIsPossible) {
  struct {
    const char* file;
    int line;
    bool loaded, unavailable;
  } cases[] = {{"C:\\w\\Walk.java", 10, true, false},
               {"", 0, true, true},  // the program runs (or stands where no source is known)
               {"C:\\w\\Walk.java", 10, false, true}};  // no program loaded
  for (const auto& c : cases) {
    atrium::g.programLoaded = c.loaded ? 1 : 0;
    atrium::JavaDbg::SetStop(c.file, c.line);
    std::promise<void> held, done;
    std::thread evaluation([&] {
      std::lock_guard<std::recursive_mutex> lock(atrium::JavaDbg::RunLock());
      held.set_value();
      done.get_future().wait();
    });
    held.get_future().wait();
    EXPECT_EQ(atrium::JavaDbg::IsUnavailable(), c.unavailable) << "stop \"" << c.file << "\", loaded " << c.loaded;
    done.set_value();
    evaluation.join();
  }
  atrium::JavaDbg::SetStop("", 0);
  atrium::g.programLoaded = 0;
}

}  // namespace
