// Tests of the conditional stack and the directive actions.
#include "conditionals.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "macros.h"
#include "run_options.h"
#include "test_capture.h"

namespace tinker {
namespace conditionals_test {  // the file's helpers and tests keep their names to themselves
namespace {

// The tests drive the stack that Conditionals() hands out, first with bare steps through the
// fixture and then with whole directives through DoDirective. A fatal error is turned into a
// FatalExit by the exit routine the fixture installs, so a test can expect the throw and then
// compare the text gathered in diagnostics. The stack keeps its state between calls, so each step
// builds on those before it, and a test that needs an empty stack calls Reset first.
struct FatalExit : std::runtime_error {
  explicit FatalExit(int code) : std::runtime_error("fatal"), code(code) {}
  int code;
};

class ConditionalTest : public CapturedOutputTest {
 protected:
  void SetUp() override {
    CapturedOutputTest::SetUp();
    // VFatalError writes the message before it calls this routine, so diagnostics already holds
    // the text when the throw leaves it.
    SetExitRoutine([](int code) { throw FatalExit(code); });
  }
  // Applies conditional steps given as (value, sub-kind) and records which were active after each.
  std::string Steps(std::initializer_list<std::pair<bool, int>> steps) {
    std::string out;
    // One digit is added per step, so the result is as long as the list and a wrong digit points
    // at its step.
    for (auto [value, kind] : steps) {
      OrRaise(Conditionals().ConditionalStep(value, kind));
      out += Conditionals().IsActive() ? '1' : '0';
    }
    return out;
  }
};

TEST_F(ConditionalTest, BranchesAndNesting) {
  // The first branch is taken (1), so the two later branches stay off although their conditions
  // are true, !ELSE stays off too, and !ENDIF returns to the active outer level.
  EXPECT_EQ(Steps({{true, 1}, {true, 3}, {true, 3}, {false, 5}, {false, 6}}), "10001");
  // Here the opening condition fails, so the branch of kind 8 is taken and !ELSE finds the choice
  // already made: 0, 1, 0, then 1 outside.
  EXPECT_EQ(Steps({{false, 7}, {true, 8}, {false, 5}, {false, 6}}), "0101");
  // Inside an inactive region nothing becomes active.
  EXPECT_EQ(Steps({{false, 1}, {true, 1}, {false, 5}, {false, 6}, {false, 5}, {false, 6}}), "000011");
  // Balanced sequences end at level 0, the base slot, and not at the -1 that Reset sets.
  EXPECT_EQ(Conditionals().Level(), 0);
}

// A branch or an end with no !IF open is an error, not a reset of the stack; one left open is
// reported where it was written.
TEST_F(ConditionalTest, BranchesNeedAnOpenIf) {
  // These kinds continue or close a conditional; 1, 2 and 7 open one and so are left out.
  for (int kind : {3, 4, 5, 6, 8}) {
    diagnostics.clear();
    // Without this each round would start from whatever the kind before it left behind.
    Conditionals().Reset();
    EXPECT_THROW(OrRaise(Conditionals().ConditionalStep(true, kind)), FatalExit) << kind;
    // The search starts at the closing quote because the directive name in front of it differs by
    // kind.
    EXPECT_NE(diagnostics.find("\": no !IF is open for this directive"), std::string::npos) << diagnostics;
  }
  diagnostics.clear();
  Conditionals().Reset();
  SetMakefileLocation("SUB.MAK", 7);
  OrRaise(Conditionals().ConditionalStep(true, 1));
  SetMakefileLocation("SUB.MAK", 9);
  OrRaise(Conditionals().ConditionalStep(true, 7));
  OrRaise(Conditionals().ConditionalStep(true, 6));
  // With the current location cleared, the SUB.MAK(7) in the message can come only from the stored
  // opening.
  ClearMakefileLocation();
  EXPECT_THROW(OrRaise(Conditionals().CheckAllClosed()), FatalExit);
  EXPECT_EQ(diagnostics, "TINKER fatal error: SUB.MAK(7): syntax error: \"!IF\": no !ENDIF closes this conditional "
                         "before the end of the makefile\nStopping.\n");
  // The failed check left the level open; this !ENDIF closes it and the same check then passes.
  OrRaise(Conditionals().ConditionalStep(false, 6));
  diagnostics.clear();
  OrRaise(Conditionals().CheckAllClosed());
  EXPECT_EQ(diagnostics, "");
}

// Of the 32 slots the base level takes one, so 31 conditionals fit and the one after them is
// refused.
TEST_F(ConditionalTest, ThirtyTwoLevelsAreTooMany) {
  for (int i = 0; i < 31; ++i) OrRaise(Conditionals().ConditionalStep(true, 1));
  EXPECT_TRUE(Conditionals().IsActive());
  EXPECT_THROW(OrRaise(Conditionals().ConditionalStep(true, 1)), FatalExit);
  EXPECT_EQ(diagnostics, "TINKER fatal error: exceeded max nesting level for conditionals\nStopping.\n");
}

TEST_F(ConditionalTest, DirectiveActions) {
  ValueOrRaise(Macros().DefineMacro(0, kPrecedenceMakefile, "1", "X"));
  // The value is false and the branch still becomes active: this kind looks up the macro named in
  // the text.
  OrRaise(DoDirective(kDirectiveConditional, 2, "X", false, nullptr));  // !IFDEF X
  EXPECT_TRUE(Conditionals().IsActive());
  OrRaise(DoDirective(kDirectiveConditional, 5, "", false, nullptr));  // !ELSE
  OrRaise(DoDirective(kDirectiveBang, 1, "X", false, nullptr));        // !UNDEF in an inactive branch
  OrRaise(DoDirective(kDirectiveBang, 4, "not shown", false, nullptr));
  OrRaise(DoDirective(kDirectiveConditional, 6, "", false, nullptr));
  // X is looked up only after the !ENDIF, and finding it shows that the !UNDEF in the inactive
  // branch did nothing.
  EXPECT_NE(ValueOrRaise(Macros().FindMacro("X")), nullptr);
  OrRaise(DoDirective(kDirectiveBang, 4, "hello", false, nullptr));
  OrRaise(DoDirective(kDirectiveBang, 1, "X", false, nullptr));
  EXPECT_EQ(ValueOrRaise(Macros().FindMacro("X")), nullptr);
  // The exact match also proves that "not shown" was never printed.
  EXPECT_EQ(output, "hello\n");

  OrRaise(DoDirective(kDirectiveDot, 1, "", false, nullptr));
  OrRaise(DoDirective(kDirectiveDot, 3, "", false, nullptr));
  // The flags of the two dot directives add up instead of replacing each other.
  EXPECT_EQ(Options().MakeFlags(), "IS");
  OrRaise(DoDirective(kDirectiveDot, 4, ".c .obj", false, nullptr));
  OrRaise(DoDirective(kDirectiveDot, 4, ".cpp", false, nullptr));
  EXPECT_EQ(Targets().Suffixes(), (std::vector<std::string>{".c", ".obj", ".cpp"}));
  // Suffix lists are appended to, and an empty text is the one way used here to clear them.
  OrRaise(DoDirective(kDirectiveDot, 4, "", false, nullptr));
  EXPECT_TRUE(Targets().Suffixes().empty());

  struct Case {
    int kind, subKind;
    const char* text;
    const char* message;
  } fatal[] = {
      {kDirectiveConditional, 5, "junk", "text found after !ELSE"},
      {kDirectiveBang, 3, "stop here", "stop here"},
      {9, 1, "", "unexpected directive"},
  };
  for (const Case& c : fatal) {
    diagnostics.clear();
    EXPECT_THROW(OrRaise(DoDirective(c.kind, c.subKind, c.text, false, nullptr)), FatalExit);
    EXPECT_EQ(diagnostics, std::string("TINKER fatal error: ") + c.message + "\nStopping.\n");
  }
}

}  // namespace
}  // namespace conditionals_test
}  // namespace tinker
