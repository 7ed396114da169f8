// Tests of the make utility's message table and its fatal, warning and output formats.
#include "test_capture.h"
#include "diagnostics.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tinker {
namespace {

using DiagnosticsTest = CapturedOutputTest;

// The message table, the layout of fatal errors and warnings, and the split between diagnostics
// and output are checked here. The fixture's tests compare the captured strings with whole
// messages, so a changed blank or line end shows up. The location belongs to the run's context and
// carries over from one call to the next within a test, which is why tests set or clear it before
// they format. The last test opens a run of its own to see a fatal error leave it as a RunEnd.
TEST(MessageTableTest, EveryNumberHasItsText) {
  // The texts are written out by hand: a list made from TINKER_MESSAGES would agree with the table
  // whatever was changed, and a moved message would go unnoticed.
  static const char* const kExpected[] = {
      "%s",
      "unknown error",
      "invalid parameter %s",
      "invalid option '%c' in parameter %s",
      "parameter %s requires a filename",
      "out of memory",
      "can't nest response files",
      "unmatched quotes in command file %s(%d)",
      "exceeded max nesting level for conditionals",
      "text found after !ELSE",
      "unexpected directive",
      "extension \"%s%s\" too long in rule",
      "error in macro substitution syntax: \"%s\"",
      "can't create response file %s",
      "can't create temporary file %s",
      "can't open include file %s",
      "can't open makefile %s",
      "can't open error file %s",
      "can't reopen %s for input",
      "illegal string expression",
      "environment problem",
      "could not find file \"%s\"",
      "directory not found",
      "access denied",
      "not enough memory for command",
      "can't execute command",
      "unknown error %d executing command",
      "command \"%s\" returned with error code %d",
      "don't know how to make %s",
      "%s ('%s')",
      "syntax error: \"%s\": %s",
      "too many rules or blocks for target %s",
      "illegal operator and/or operand in expression",
      "special macro '%s' is undefined in this context",
      "terminated by user",
      "unable to delete %s",
      "one or more files could not be deleted",
      "cycle in dependency tree for target %s",
      "cycle in macro definition %s",
      "exceeded max nesting level for include files",
      "exceeded max nesting level for dependents of %s",
      "exceeded max nesting level for macro %s",
  };
  // This one must stop the test, since the loop below indexes kExpected by message number.
  ASSERT_EQ(std::size(kExpected), static_cast<size_t>(MessageCount));
  for (int number = 0; number < MessageCount; ++number)
    EXPECT_STREQ(MessageText(number), kExpected[number]) << "message " << number;
  // The numbers lie just below the table, just past its last entry, and far outside.
  for (int number : {-1, static_cast<int>(MessageCount), 1000}) EXPECT_STREQ(MessageText(number), "unknown error") << number;
}

TEST_F(DiagnosticsTest, LocationPrefixOnlyWhileAMakefileLineIsKnown) {
  struct Case {
    const char* file;
    int line;
    const char* expected;
  } cases[] = {
      {nullptr, 0, "TINKER fatal error: can't open makefile X.MAK\nStopping.\n"},
      {"SUB.MAK", 12, "TINKER fatal error: SUB.MAK(12): can't open makefile X.MAK\nStopping.\n"},
      {"SUB.MAK", 0, "TINKER fatal error: can't open makefile X.MAK\nStopping.\n"},
  };
  for (const Case& c : cases) {
    SetMakefileLocation(c.file, c.line);
    EXPECT_EQ(FormatFatal(MsgCantOpenMakefile, "X.MAK"), c.expected);
  }
}

TEST_F(DiagnosticsTest, EverySettingOfTheLocationCountsAndTheNameFollowsIt) {
  // The counter is compared with its starting value, as earlier settings in the run may have
  // raised it.
  unsigned before = MakefileLocationChanges();
  std::string name = "A.MAK";
  SetMakefileLocation(name, 4);
  EXPECT_EQ(FormatWarning(MsgText, "x"), "TINKER warning: A.MAK(4): x\n");
  // The same location again still counts: whoever set it before can tell that it was set since.
  SetMakefileLocation(name, 4);
  EXPECT_EQ(MakefileLocationChanges(), before + 2);
  // A literal takes the overload for character pointers, the string above the other one; both must
  // count and both must replace the name.
  SetMakefileLocation("B.MAK", 5);
  EXPECT_EQ(FormatWarning(MsgText, "y"), "TINKER warning: B.MAK(5): y\n");
  // Changing the caller's string alters nothing until the location is set again, because the
  // context holds its own copy.
  name = "C.MAK";
  SetMakefileLocation(name, 6);
  EXPECT_EQ(FormatWarning(MsgText, "z"), "TINKER warning: C.MAK(6): z\n");
  ClearMakefileLocation();
  // Two settings of A.MAK, one each of B.MAK and C.MAK, and the clearing make five.
  EXPECT_EQ(MakefileLocationChanges(), before + 5);
  EXPECT_EQ(FormatWarning(MsgText, "w"), "TINKER warning: w\n");
}

TEST_F(DiagnosticsTest, FormatsWarningsAndArguments) {
  SetMakefileLocation("makefile", 3);
  EXPECT_EQ(FormatWarning(MsgSpecialUndefined, "$**"),
            "TINKER warning: makefile(3): special macro '$**' is undefined in this context\n");
  Warning(MsgSpecialUndefined, "$?");
  // The exact match shows that FormatWarning above wrote nothing and Warning wrote its text once.
  EXPECT_EQ(diagnostics, "TINKER warning: makefile(3): special macro '$?' is undefined in this context\n");
  ClearMakefileLocation();
  EXPECT_EQ(FormatFatal(MsgCommandFailed, "cl x.c", 2),
            "TINKER fatal error: command \"cl x.c\" returned with error code 2\nStopping.\n");
  EXPECT_EQ(FormatFatal(MsgLexical, "bad token", "@@"), "TINKER fatal error: bad token ('@@')\nStopping.\n");
  // 77 is past the end of the table, so message 1 stands in.
  EXPECT_EQ(FormatFatal(77), "TINKER fatal error: unknown error\nStopping.\n");
  // 5000 characters exceed the 256 of VFormat's first buffer and force its second pass.
  std::string longText(5000, 'x');
  EXPECT_EQ(FormatFatal(MsgText, longText.c_str()), "TINKER fatal error: " + longText + "\nStopping.\n");
}

TEST_F(DiagnosticsTest, PrintGoesToOutput) {
  Print("Target %s is up to date.\n", "all");
  PrintLine("echo hi");
  // Print adds no line end of its own, PrintLine does.
  EXPECT_EQ(output, "Target all is up to date.\necho hi\n");
  EXPECT_EQ(diagnostics, "");
}

// A fatal error ends the run, not the process: the message and the exit code come back to where
// the run started, and nothing is written before then.
TEST(FatalTest, EndsTheRunWithTheMessageAndExitCode) {
  tinker::Run run;
  RunScope scope(run);
  std::string written;
  // The writer is there to prove silence: it would catch a message written before the run's
  // starter has answered the error.
  SetDiagnosticWriter(Capture, &written);
  struct Case {
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*provoke)();
    int code;
    const char* message;
  };
  const Case cases[] = {
      {[] { Fatal(MsgDontKnowHow, kExitFatal, "x.obj"); }, 2,
       "TINKER fatal error: don't know how to make x.obj\nStopping.\n"},
      {[] { OutOfMemory(kExitNoMemory); }, 4, "TINKER fatal error: out of memory\nStopping.\n"},
  };
  for (const Case& c : cases) {
    try {
      c.provoke();
      // Reached only if the call returned, which would mean that the code after a fatal error
      // keeps running.
      ADD_FAILURE() << "the run went on";
    } catch (const RunEnd& end) {
      EXPECT_EQ(end.error.code, c.code);
      EXPECT_EQ(end.error.message, c.message);
    }
  }
  // Without an exit routine VFatalError only builds the text, so nothing may have reached the
  // writer.
  EXPECT_EQ(written, "");
}

}  // namespace
}  // namespace tinker
