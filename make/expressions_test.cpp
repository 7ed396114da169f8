// Tests of directive expressions: precedence and association, kinds of operands, DEFINED, EXIST,
// bracketed programs and the fatal operand errors.
#include "expressions.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "diagnostics.h"
#include "macros.h"
#include "pftest.h"
#include "test_capture.h"
#include "token_kinds.h"

namespace tinker {
namespace expressions_test {  // the file's helpers and tests keep their names to themselves
namespace {

// Runs condition texts through the real lexer and token stream and checks the value or the fatal
// message. Evaluate wraps a text as an "!if" line, skips the first two tokens and calls
// ConditionExpression, with SimpleReferences resolving macros from the shared table. SetUp
// installs an exit routine that throws FatalExit, which Evaluate catches and reports as -1. Tests
// that search the captured diagnostics clear them before each case.
struct FatalExit : std::runtime_error {
  explicit FatalExit(int code) : std::runtime_error("fatal"), code(code) {}
  int code;
};
// Unwinds out of the evaluator to the catch in Evaluate, so the test process goes on.
void ThrowOnExit(int code) { throw FatalExit(code); }

// References of one name, with an optional closing parenthesis, as the reader would expand them.
struct SimpleReferences : ExpressionContext {
  // The kind of the first token decides whether an Mrpar has to follow. The name may arrive in
  // several tokens, so they are joined before the lookup.
  pf::Result<std::string> ExpandReference(TokenStream& stream) override {
    bool parens = stream.Take().kind == Mmac2;
    std::string name;
    while (stream.LA(1) == Msym || stream.LA(1) == Mmod) name += stream.Take().text;
    if (parens && !stream.Consume(Mrpar, "macro invocation")) return stream.Failure();
    return Macros().ExpandNamedMacro(name);
  }
};

class ExpressionTest : public CapturedOutputTest {
 protected:
  void SetUp() override {
    CapturedOutputTest::SetUp();
    SetExitRoutine(ThrowOnExit);
  }
  // The value of the expression of "!if TEXT"; -1 after a fatal error.
  int Evaluate(const std::string& expression) {
    Lexer lexer;
    lexer.StartText("!if " + expression + "\n", "MAKEFILE");
    TokenStream stream(lexer);
    EXPECT_TRUE(stream.Consume(Bang, nullptr));
    EXPECT_TRUE(stream.Consume(If, nullptr));
    SimpleReferences context;
    try {
      int value = ConditionExpression(stream, context).value();
      // The evaluator stops at the first token it cannot use, so a correct value alone does not
      // show that the whole text was read.
      EXPECT_EQ(stream.LA(1), NewLine) << expression;
      return value;
    } catch (const FatalExit& exit) {
      EXPECT_EQ(exit.code, kExitFatal);
      // Cannot be mistaken for a value, since ConditionExpression answers a byte.
      return -1;
    }
  }
};

// Most cases compare inside the expression, because a result outside 0 to 255 comes back as 1;
// "0XfF" and "256" check the two sides of that limit.
TEST_F(ExpressionTest, OperatorsPrecedenceAndKinds) {
  ValueOrRaise(Macros().DefineMacro(0, kPrecedenceMakefile, "DEBUG", "CFG"));
  ValueOrRaise(Macros().DefineMacro(0, kPrecedenceMakefile, "", "EMPTY"));
  ValueOrRaise(Macros().DefineMacro(0, kPrecedenceMakefile, " -12abc", "N"));
  ValueOrRaise(Macros().DefineMacro(0, kPrecedenceMakefile, "0x10", "H"));
  struct Case {
    const char* expression;
    int value;
  } cases[] = {
      {"\"$(CFG)\" == \"debug\"", 1},
      {"\"$(CFG)\" != \"debug\"", 0},
      {"\"a b\" == \"a  b\"", 0},
      {"1 + 2 * 3 == 7", 1},
      {"10 - 2 - 3 == 5", 1},
      {"1 || 0 && 0", 0},
      {"010 == 8", 1},
      {"0x10 == 16", 1},
      {"0XfF", 255},
      {"\"\"", 1},
      {"!\"\"", 0},
      {"!0", 1},
      {"-1 == 0 - 1", 1},
      {"~0 == -1", 1},
      {"(2 + 3) * 2 == 10", 1},
      {"(1 == 1) + 1 == 2", 1},
      {"-(1 + 1) == -2", 1},
      {"7 / 2 == 3 && -7 / 2 == -3", 1},
      {"1 << 33 == 2", 1},
      {"-8 >> 1 == -4", 1},
      {"6 & 3 | 8 ^ 1", 11},
      {"3 < 4 && 4 <= 4 && 5 > 4 && 4 >= 5", 0},
      {"2147483647 + 1 == -2147483647 - 1", 1},
      {"99999999999 == 2147483647", 1},
      {"$(N) == -12", 1},
      {"$(H) == 0", 1},
      {"$(UNDEFINED) == 0", 1},
      {"256", 1},
      {"defined(CFG) && defined( EMPTY ) && !defined(NONE)", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Evaluate(c.expression), c.value) << c.expression << diagnostics;
}

// The quotient case builds INT32_MIN by subtraction. A string alone is true, yet "a" && 1 is fatal
// because Combine refuses mixed kinds.
TEST_F(ExpressionTest, WrongOperandsAndUndefinedQuotientsAreFatal) {
  for (const char* expression : {"\"a\" < \"b\"", "\"a\" == 1", "1 + \"a\"", "-\"a\"", "~\"a\"", "1 / 0",
                                 "(0 - 2147483647 - 1) / -1", "\"a\" && 1"}) {
    // Otherwise the message of an earlier case would satisfy the search.
    diagnostics.clear();
    EXPECT_EQ(Evaluate(expression), -1) << expression;
    EXPECT_NE(diagnostics.find("): illegal operator and/or operand in expression\nStopping.\n"), std::string::npos)
        << expression;
  }
}

TEST_F(ExpressionTest, ExistLooksAtTheFileSystem) {
  pftest::TempDir dir;
  dir.write("here file.txt", "x");
  // The quoted name below needs both steps: $H becomes "here", then the quotes go while the blank
  // inside them stays.
  ValueOrRaise(Macros().DefineMacro(0, kPrecedenceMakefile, "here", "H"));
  // The lexer ends the test's text at its first ")", so a reference must not use parentheses.
  EXPECT_EQ(Evaluate("exist(\"" + dir.win() + "\\$H file.txt\")"), 1);
  EXPECT_EQ(Evaluate("exist( " + dir.win() + "\\missing.txt )"), 0);
}

TEST_F(ExpressionTest, BracketedProgramGivesItsExitCode) {
  // Static because ProgramRunner is a plain function pointer: the lambda converts to one only
  // without captures.
  static std::string seen;
  SetProgramRunner([](const std::string& program, const std::optional<std::string>& arguments) {
    seen = program + "|" + arguments.value_or("<none>");
    return program == "prog" ? 3 : -1;
  });
  EXPECT_EQ(Evaluate("[prog  arg one  ] == 3"), 1);
  EXPECT_EQ(seen, "prog|arg one");
  EXPECT_EQ(Evaluate("[missing] == -1"), 1);
  EXPECT_EQ(seen, "missing|<none>");
  seen.clear();
  // Empty brackets give 0 without calling the runner, so `seen` stays empty.
  EXPECT_EQ(Evaluate("[] == 0"), 1);
  EXPECT_EQ(seen, "");
}

// The first check caches the folder's listing. RunProgram drops it, so the check for made.h lists
// the folder again; the old listing would not contain that file.
TEST_F(ExpressionTest, FilesABracketedProgramWritesAreSeenByLaterChecks) {
  static pftest::TempDir* dir = nullptr;
  pftest::TempDir here;
  dir = &here;
  here.write("a.c", "x");
  SetProgramRunner([](const std::string&, const std::optional<std::string>&) {
    dir->write("made.h", "x");
    return 0;
  });
  // The first check reads the folder; the program then writes a file of an extension not looked at yet.
  EXPECT_EQ(Evaluate("exist( " + here.win() + "\\a.c )"), 1);
  EXPECT_EQ(Evaluate("[generate] == 0"), 1);
  EXPECT_EQ(Evaluate("exist( " + here.win() + "\\made.h )"), 1);
  // The runner writes through `dir`, which points at a local folder object, so both are reset
  // before that object goes.
  SetProgramRunner(nullptr);
  dir = nullptr;
}

// Uses the built-in runner and needs `sh` to be found; a program that cannot be started gives -1.
TEST_F(ExpressionTest, RealProgramExitCodes) {
  EXPECT_EQ(Evaluate("[sh -c \"exit 3\"] == 3"), 1);
  EXPECT_EQ(Evaluate("[no-such-program-here] == -1"), 1);
}

// Each text fails in a different place: "!-1" in Atomic, "1 +" in Unary, "(1" at the closing
// parenthesis. The messages spell out the start sets, so changing kAtomStart or kExpressionStart
// changes the expected texts.
TEST_F(ExpressionTest, SyntaxErrorsNameTheirRule) {
  struct Case {
    const char* expression;
    const char* message;
  } cases[] = {
      {"!-1", "\"-\" missing { Mmac2 Mmac1 Lpar Onum Inum Hnum StrBeg Lbkt Defined Exist } in unary/atomic "
              "expression"},
      {"1 +", "\"\\n\" missing { Mmac2 Mmac1 Sub Not Comp Lpar Onum Inum Hnum StrBeg Lbkt Defined Exist } in "
              "unary expression"},
      {"(1", "\"\\n\" missing Rpar in unary/atomic expression"},
  };
  for (const Case& c : cases) {
    diagnostics.clear();
    EXPECT_EQ(Evaluate(c.expression), -1);
    EXPECT_NE(diagnostics.find(c.message), std::string::npos) << c.expression << ": " << diagnostics;
  }
}

}  // namespace
}  // namespace expressions_test
}  // namespace tinker
