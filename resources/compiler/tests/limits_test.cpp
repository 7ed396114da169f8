// Scripts written to hurt: each limit of kiln_limits.h stops its input with its message at the
// place it was passed, and the deepest input it accepts compiles on a thread with the stack the
// environment's threads have.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiln.h"
#include "pfstack.h"
#include "pftest.h"

namespace {

struct LimitsRun {
  pf::Result<int> result = pf::MakeError("not run");
};

// One compile of the engine in this process, on a thread with a 1 MB stack.
LimitsRun LimitsCompile(const pftest::TempDir& dir, const std::string& script) {
  dir.write("limit.rc", script);
  LimitsRun run;
  bool started = pftest::RunOnStack(pftest::kThreadStack, [&] {
    std::vector<std::string> words{"kiln", "-32", "-o" + dir.win("limit.res"), dir.win("limit.rc")};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    tToolCallbacks reports{};
    reports.version = TOOL_CALLBACKS_VERSION;
    kiln::Kiln compiler;
    compiler.toolBuild = true;
    compiler.pCallbacks = &reports;
    run.result = compiler.Compile(static_cast<int>(words.size()), argv.data());
  });
  EXPECT_TRUE(started);
  return run;
}

std::string Repeat(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

// Only a line's first error is shown, but a line that fails again and again (a macro expanding
// into thousands of statements that each name a missing file) still ends the run.
TEST(KilnLimits, ALineFailingOverAndOverEndsTheRun) {
  pftest::TempDir dir;
  std::string line;
  for (int i = 1; i <= 5000; ++i) line += std::to_string(i) + " RCDATA \"missing.bin\" ";
  LimitsRun run = LimitsCompile(dir, line + "\n");
  ASSERT_FALSE(run.result.ok());
  EXPECT_NE(run.result.error().message.find("too many errors"), std::string::npos) << run.result.error().message;
  // A few failing statements on one line give the first error only, as before.
  LimitsRun few = LimitsCompile(dir, "1 RCDATA \"missing.bin\" 2 RCDATA \"missing.bin\"\n");
  ASSERT_FALSE(few.result.ok());
  EXPECT_EQ(few.result.error().message.find("too many errors"), std::string::npos) << few.result.error().message;
}

TEST(KilnLimits, NestingUpToEachLimitCompilesAndDeeperStopsWithItsMessage) {
  struct Case {
    const char* name;
    std::string (*script)(int depth);
    int deepest;  // the deepest the limit accepts
    const char* message;
    int line;  // where the message places it
  };
  const Case cases[] = {
      {"parentheses in #if",
       [](int n) { return "#if " + Repeat("(", n) + "1" + Repeat(")", n) + "\n1 RCDATA BEGIN 1 END\n#endif\n"; },
       kiln::kMaxExpressionNesting - 1, "expression nested too deeply (more than 256 levels)", 1},
      {"parentheses in a statement's number",
       [](int n) { return "\n1 RCDATA BEGIN " + Repeat("(", n) + "1" + Repeat(")", n) + " END\n"; },
       kiln::kMaxExpressionNesting - 1, "expression nested too deeply (more than 256 levels)", 2},
      {"conditional operators",
       [](int n) { return "#if " + Repeat("1 ? ", n) + "1" + Repeat(" : 0", n) + "\n#endif\n1 RCDATA BEGIN 1 END\n"; },
       kiln::kMaxExpressionNesting - 1, "expression nested too deeply (more than 256 levels)", 1},
      {"unary operators",
       [](int n) { return "#if " + Repeat("~ ", n) + "1\n#endif\n1 RCDATA BEGIN 1 END\n"; },
       kiln::kMaxExpressionNesting - 1, "expression nested too deeply (more than 256 levels)", 1},
      {"popups of a MENU",
       [](int n) {
         return "1 MENU\nBEGIN\n" + Repeat("POPUP \"p\"\nBEGIN\n", n) + "MENUITEM \"x\", 1\n" + Repeat("END\n", n) + "END\n";
       },
       kiln::kMaxMenuNesting - 1, "menu nested too deeply (more than 64 levels)", 3 + 2 * kiln::kMaxMenuNesting},
      {"popups of a MENUEX",
       [](int n) {
         return "1 MENUEX\nBEGIN\n" + Repeat("POPUP \"p\"\nBEGIN\n", n) + "MENUITEM \"x\", 1\n" + Repeat("END\n", n) +
                "END\n";
       },
       kiln::kMaxMenuNesting - 1, "menu nested too deeply (more than 64 levels)", 3 + 2 * kiln::kMaxMenuNesting},
      {"macro calls in arguments",
       [](int n) { return "#define F(x) x\n\n1 RCDATA BEGIN " + Repeat("F(", n) + "1" + Repeat(")", n) + " END\n"; },
       kiln::kMaxMacroArgumentNesting + 1, "macro arguments nested too deeply (more than 128 levels)", 3},
  };
  pftest::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LimitsRun deepest = LimitsCompile(dir, c.script(c.deepest));
    ASSERT_TRUE(deepest.result.ok()) << deepest.result.error().message;
    EXPECT_EQ(0, *deepest.result);
    LimitsRun deeper = LimitsCompile(dir, c.script(c.deepest + 1));
    ASSERT_FALSE(deeper.result.ok());
    EXPECT_EQ(1, deeper.result.error().code);
    EXPECT_EQ(dir.win("limit.rc") + "(" + std::to_string(c.line) + "): " + c.message, deeper.result.error().message);
    // Far past the limit it is the same message, and no crash.
    LimitsRun wayPast = LimitsCompile(dir, c.script(c.deepest * 20));
    ASSERT_FALSE(wayPast.result.ok());
    EXPECT_NE(std::string::npos, wayPast.result.error().message.find(c.message)) << wayPast.result.error().message;
  }
}

TEST(KilnLimits, ExpansionOfOneLineStopsAtItsLimit) {
  // Each definition doubles the last: the 24th would stream 160 million characters.
  std::string doubling = "#define A0 \"0123456789\"\n";
  for (int i = 1; i <= 24; ++i)
    doubling += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" + std::to_string(i - 1) + "\n";
  pftest::TempDir dir;
  LimitsRun within = LimitsCompile(dir, doubling + "1 RCDATA BEGIN A4 END\n");
  ASSERT_TRUE(within.result.ok()) << within.result.error().message;
  LimitsRun past = LimitsCompile(dir, doubling + "1 RCDATA BEGIN A24 END\n");
  ASSERT_FALSE(past.result.ok());
  EXPECT_EQ(dir.win("limit.rc") + "(26): macro expansion too long (more than 1048576 characters in one line)",
            past.result.error().message);
  // The nested calls of the largest script the limit lets through (16,000 levels in 48 KB) stop
  // at the nesting limit instead of costing time and memory with the square of the depth.
  LimitsRun calls = LimitsCompile(dir, "#define F(x) x\n1 RCDATA BEGIN " + Repeat("F(", 16000) + "1" + Repeat(")", 16000) + " END\n");
  ASSERT_FALSE(calls.result.ok());
}

}  // namespace
