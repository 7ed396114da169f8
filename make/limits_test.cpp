// Makefiles written to hurt: every lexer mode ends at the end of a line and of the file whatever
// comes last, and each limit of make_limits.h stops its input with its message, while the deepest
// input it accepts still runs on a thread with the stack the environment's threads have.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "command_line.h"
#include "diagnostics.h"
#include "lexer.h"
#include "make_limits.h"
#include "pfstack.h"
#include "pftest.h"
#include "run.h"

namespace tinker {
namespace {

void LimitsCapture(void* context, const char* text, size_t length) {
  static_cast<std::string*>(context)->append(text, length);
}

// Reads a text with the lexer alone up to its end of file or its lexical error; false when it
// gives more tokens than a text of that length can hold, that is when the lexer stands still.
bool LexesToAnEnd(const std::string& text, std::string& diagnostics) {
  Run run;
  RunScope scope(run);
  SetDiagnosticWriter(LimitsCapture, &diagnostics);
  Lexer lexer;
  lexer.StartText(text, "HOSTILE.MAK");
  // Every character gives at most a few tokens (each line end two, an escaped one three).
  const size_t most = 8 * text.size() + 16;
  for (size_t count = 0; count < most; ++count) {
    if (lexer.NextToken().kind == EndOfFile) return true;
    if (lexer.Failed()) {
      diagnostics += lexer.Failure().message;
      return true;
    }
  }
  return false;
}

TEST(MakeHostileInput, EveryLexerModeEndsWhateverEndsTheLineOrTheFile) {
  // A line that leaves the lexer in each of its modes just before the last characters.
  const char* const modeLines[] = {
      "",                 // line start
      "!",                // directive keyword
      "!IF 0\nx",         // skipped lines
      "!IF 0\n!",         // directive in skipped lines
      "A=$",              // macro reference
      "A=$(",             // macro reference in parentheses
      "A=$(B:",           // substitution
      "!IFDEF ",          // name after !IFDEF
      "A=",               // macro value
      "!IF ",             // expression
      "!IF [",            // program in brackets
      "!IF \"",           // string in an expression
      "!MESSAGE ",        // directive text
      ".SUFFIXES",        // dot directive
      ".SUFFIXES:",       // its list
      "{",                // search path in braces
      ".c",               // inference rule
      "t:\n\t",           // command
      "t:\n\tcmd <<\n",   // inline file
      "t",                // target names
      "t: ",              // dependents
  };
  // One character of each class the modes tell apart, alone and after each escape.
  const std::string classes = std::string(" \ta0_$^\\#!.:;=\"{}()[]<>@*?%~,/-") + "\x7f\x80\xff";
  const char* const escapes[] = {"", "^", "\\", "$", "^\\", "$(", "\\\\"};
  const char* const ends[] = {"", "\n", "\n\n", " \\\n"};
  for (const char* mode : modeLines) {
    for (char c : classes) {
      for (const char* escape : escapes) {
        for (const char* end : ends) {
          std::string text = std::string(mode) + escape + c + end;
          std::string diagnostics;
          EXPECT_TRUE(LexesToAnEnd(text, diagnostics)) << "stands still on: " << ::testing::PrintToString(text);
        }
      }
    }
  }
  // The line of five bytes: a value ending in the escape character and a backslash.
  std::string diagnostics;
  EXPECT_TRUE(LexesToAnEnd("A=^\\\\", diagnostics));
  EXPECT_TRUE(LexesToAnEnd("A=^\\\\\n", diagnostics));
}

struct LimitOutcome {
  int code = -1;
  std::string diagnostics, output;
};

class MakeLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetCurrentDirectoryA(sizeof previous_, previous_);
    ASSERT_TRUE(SetCurrentDirectoryA(tree.win().c_str()));
  }
  void TearDown() override { SetCurrentDirectoryA(previous_); }

  // A whole run of the makefile, with no command started, on a thread with the stack of the
  // environment's threads.
  LimitOutcome MakeOnSmallStack(const std::string& makefile) {
    tree.write("limit.mak", makefile);
    LimitOutcome outcome;
    bool started = pftest::RunOnStack(pftest::kThreadStack, [&] {
      RunHost host;
      host.diagnostics = LimitsCapture;
      host.diagnosticsContext = &outcome.diagnostics;
      host.output = LimitsCapture;
      host.outputContext = &outcome.output;
      host.childOutput = [](const char*, size_t) {};
      outcome.code = RunMake(std::vector<std::string>{"tinker", "/nologo", "/n", "/f", "limit.mak"}, host);
    });
    EXPECT_TRUE(started);
    return outcome;
  }

  pftest::TempDir tree;
  char previous_[MAX_PATH] = {};
};

// A chain of `count` targets, each depending on the next, the last built by a command.
std::string DependentChain(size_t count) {
  std::string text = "t0:";
  for (size_t i = 1; i < count; ++i) text += " t" + std::to_string(i) + "\nt" + std::to_string(i) + ":";
  return text + "\n\techo deepest\n";
}

TEST_F(MakeLimitsTest, DependentChainsUpToTheLimitAreWalkedAndDeeperOnesStop) {
  LimitOutcome deepest = MakeOnSmallStack(DependentChain(kMaxDependentDepth));
  EXPECT_EQ(deepest.code, 0) << deepest.diagnostics;
  EXPECT_NE(deepest.output.find("echo deepest"), std::string::npos) << deepest.output;

  const std::string last = "t" + std::to_string(kMaxDependentDepth);
  LimitOutcome deeper = MakeOnSmallStack(DependentChain(kMaxDependentDepth + 1));
  EXPECT_EQ(deeper.code, 2);
  EXPECT_EQ(deeper.diagnostics, "\nTINKER fatal error: exceeded max nesting level for dependents of " + last +
                                    "\nStopping.\n");
  // A cycle is still reported as a cycle, however long.
  LimitOutcome cycle = MakeOnSmallStack(DependentChain(100) + "t99: t0\n");
  EXPECT_EQ(cycle.code, 2);
  EXPECT_EQ(cycle.diagnostics, "\nTINKER fatal error: cycle in dependency tree for target t0\nStopping.\n");
}

TEST_F(MakeLimitsTest, IncludesNestUpToTheLimitAndAMakefileIncludingItselfStops) {
  // inc1 includes inc2, ..., the last one defines the macro the command shows.
  for (size_t i = 1; i <= kMaxIncludeDepth; ++i) {
    std::string next = i == kMaxIncludeDepth ? "DEEP=reached\n" : "!INCLUDE inc" + std::to_string(i + 1) + ".mak\n";
    tree.write("inc" + std::to_string(i) + ".mak", next);
  }
  LimitOutcome deepest = MakeOnSmallStack("!INCLUDE inc1.mak\nall:\n\techo $(DEEP)\n");
  EXPECT_EQ(deepest.code, 0) << deepest.diagnostics;
  EXPECT_NE(deepest.output.find("echo reached"), std::string::npos) << deepest.output;

  struct Case {
    const char* name;
    const char* makefile;
    const char* message;
  } cases[] = {
      {"itself", "# first line\n!INCLUDE limit.mak\nall:\n",
       "\nTINKER fatal error: limit.mak(2): exceeded max nesting level for include files\nStopping.\n"},
      // limit.mak and other.mak include each other: the 33rd include is limit.mak's own.
      {"through another", "all:\ninclude other.mak\n",
       "\nTINKER fatal error: limit.mak(2): exceeded max nesting level for include files\nStopping.\n"},
  };
  tree.write("other.mak", "!INCLUDE limit.mak\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LimitOutcome outcome = MakeOnSmallStack(c.makefile);
    EXPECT_EQ(outcome.code, 2);
    const std::string ending = c.message;
    ASSERT_GE(outcome.diagnostics.size(), ending.size()) << outcome.diagnostics;
    EXPECT_EQ(outcome.diagnostics.substr(outcome.diagnostics.size() - ending.size()), ending) << outcome.diagnostics;
  }
}

TEST_F(MakeLimitsTest, DoublingDefinitionsStopAtTheExpansionLimit) {
  // Each definition doubles the last: the 24th would be 160 MB of text.
  std::string doubling = "A0=0123456789\n";
  for (int i = 1; i <= 24; ++i)
    doubling += "A" + std::to_string(i) + "=$(A" + std::to_string(i - 1) + ")$(A" + std::to_string(i - 1) + ")\n";
  struct Case {
    const char* name;
    std::string use;
  } cases[] = {
      {"in a command", "all:\n\techo $(A24)\n"},
      {"in a dependent list", "all: $(A24)\n"},
      {"in a definition read at once", "B=$(A24)\nall:\n\techo $(B)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LimitOutcome outcome = MakeOnSmallStack(doubling + c.use);
    EXPECT_EQ(outcome.code, 2);
    EXPECT_NE(outcome.diagnostics.find("macro definition too long\nStopping.\n"), std::string::npos)
        << outcome.diagnostics;
  }
  // Below the limit the same definitions expand in full.
  LimitOutcome within = MakeOnSmallStack(doubling + "all:\n\techo $(A4)\n");
  EXPECT_EQ(within.code, 0) << within.diagnostics;
  std::string expanded;
  for (int i = 0; i < 16; ++i) expanded += "0123456789";
  EXPECT_NE(within.output.find("echo " + expanded + "\n"), std::string::npos);
}

}  // namespace
}  // namespace tinker

namespace tinker {
namespace {

// Each macro takes the last through a substitution, which expands that one's value first: one
// more level of nested expansion per definition.
std::string SubstitutionChain(size_t count) {
  std::string text = "A0=x\n";
  for (size_t i = 1; i < count; ++i)
    text += "A" + std::to_string(i) + "=$(A" + std::to_string(i - 1) + ":x=x)\n";
  return text + "all:\n\techo $(A" + std::to_string(count - 1) + ")\n";
}

TEST_F(MakeLimitsTest, NestedExpansionsUpToTheLimitExpandAndDeeperOnesStop) {
  LimitOutcome deepest = MakeOnSmallStack(SubstitutionChain(kMaxMacroNesting));
  EXPECT_EQ(deepest.code, 0) << deepest.diagnostics;
  EXPECT_NE(deepest.output.find("echo x\n"), std::string::npos) << deepest.output;
  LimitOutcome deeper = MakeOnSmallStack(SubstitutionChain(kMaxMacroNesting * 2));
  EXPECT_EQ(deeper.code, 2);
  EXPECT_NE(deeper.diagnostics.find("exceeded max nesting level for macro A"), std::string::npos) << deeper.diagnostics;
}

}  // namespace
}  // namespace tinker
