// Tests of the syntax-error texts: set listings, quoting, depth-2 wording and the value stack.
#include "syntax_errors.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "test_capture.h"
#include "token_kinds.h"

namespace tinker {
namespace syntax_errors_test {  // the file's helpers and tests keep their names to themselves
namespace {

// Checks the listing text directly from hand-made details, then drives a TokenStream over a real
// lexer to see the whole message and the exit code. The stream tests replace the exit routine with
// one that throws, so a fatal error returns to the test with its code, and the captured
// diagnostics are compared afterwards.
TEST(SyntaxErrorText, FixedForms) {
  // Exist is written first but expected last: the listing follows the kinds' numbers, not the
  // order given here.
  TokenSet start = {Exist, Mmac2, Mmac1, Sub, Not, Comp, Lpar, Onum, Inum, Hnum, StrBeg, Lbkt, Defined};
  TokenSet one = {NewLine};
  TokenSet two = {NewLine, Colon};
  struct Case {
    ErrorDetails details;
    const char* rule;
    const char* text;
  } cases[] = {
      {{"", EndOfFile, 0, &start, 1}, "bang expression 1",
       "\"EOF\" missing { Mmac2 Mmac1 Sub Not Comp Lpar Onum Inum Hnum StrBeg Lbkt Defined Exist } in bang "
       "expression 1"},
      {{"x", Targ1, NewLine, nullptr, 1}, "macro definition", "\"x\" missing NewLine in macro definition"},
      {{"a\tb\n", Dep, 0, &one, 1}, nullptr, "\"a\\tb\\n\" missing NewLine"},
      {{"y", Dep, 0, &one, 2}, "target block", "\"y\"; \"y\" not NewLine in target block"},
      {{"y", Dep, 0, &two, 2}, "target block", "\"y\"; \"y\" not in { NewLine Colon } in target block"},
      {{"z", Dep, 0, nullptr, 2}, "r", "\"z\" in r"},
  };
  for (const Case& c : cases) EXPECT_EQ(SyntaxErrorText(c.details, c.rule), c.text);
}

struct FatalExit : std::runtime_error {
  explicit FatalExit(int code) : std::runtime_error("fatal"), code(code) {}
  int code;
};

class StreamTest : public CapturedOutputTest {
 protected:
  void SetUp() override {
    CapturedOutputTest::SetUp();
    SetExitRoutine([](int code) { throw FatalExit(code); });
  }
  void TearDown() override {
    CapturedOutputTest::TearDown();
    // Keeps the throwing routine from outlasting the fixture.
    SetExitRoutine(nullptr);
  }
};

TEST_F(StreamTest, DecisionFailureAtTheSecondToken) {
  Lexer lexer;
  lexer.StartText("a: b\n", "MAKEFILE");
  TokenStream stream(lexer);
  // Targ1 fits the first token, so the failure falls on the colon, where only a double colon is
  // accepted.
  TokenSet first = {Targ1}, second = {Colon2};
  try {
    stream.DecisionFailed("target block", first, &second);
    // Reached only if the fatal error did not throw.
    FAIL();
  } catch (const FatalExit& exit) {
    EXPECT_EQ(exit.code, 2);
  }
  EXPECT_EQ(diagnostics, "TINKER fatal error: MAKEFILE(1): syntax error: \"\\na : \": \": \" found where a double colon "
                         "\"::\" was expected; \": \"; \": \" not Colon2 in target block\nStopping.\n");
}

TEST_F(StreamTest, ValueStackOverflowEndsWithMinusOne) {
  Lexer lexer;
  lexer.StartText("", "MAKEFILE");
  TokenStream stream(lexer);
  int code = 0;
  try {
    // Runs 401 times: 400 entries fit, and the last push raises the depth to 401 and overflows.
    for (int i = 0; i <= kValueStackSize; ++i) stream.Push("src\\parser.c", 7);
  } catch (const FatalExit& exit) {
    code = exit.code;
  }
  EXPECT_EQ(code, -1);
  // The exact match also shows that the numbered fatal message stayed silent.
  EXPECT_EQ(diagnostics, "fatal: attrib/AST stack overflow src\\parser.c(7)!\n");
}

}  // namespace
}  // namespace syntax_errors_test
}  // namespace tinker
