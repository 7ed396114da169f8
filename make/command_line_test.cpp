// Tests of the command line: switch letters, MAKEFLAGS, bad switches and response files.
#include "command_line.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "macros.h"
#include "pftest.h"
#include "run_options.h"
#include "test_capture.h"

namespace tinker {
namespace command_line_test {  // the file's helpers and tests keep their names to themselves
namespace {

// Checks command-line parsing by comparing the resulting MAKEFLAGS text, or the fatal message,
// with the expected one. The fixture installs an exit routine that throws, so that a fatal error
// unwinds into Flags instead of ending the test program. Flags starts each case from empty
// options, targets and macros, and the tests then look at that same shared state for file names,
// targets and macro values.
struct FatalExit : std::runtime_error {
  explicit FatalExit(int code) : std::runtime_error("fatal"), code(code) {}
  int code;
};

class CommandLineTest : public CapturedOutputTest {
 protected:
  void SetUp() override {
    CapturedOutputTest::SetUp();
    SetExitRoutine([](int code) { throw FatalExit(code); });
    Reset();
  }
  void TearDown() override {
    CapturedOutputTest::TearDown();
    // Takes the throwing routine out again, so that it does not stay in force after this test.
    SetExitRoutine(nullptr);
    Reset();
  }
  static void Reset() {
    Options() = RunOptions();
    Targets() = TargetTables();
    Macros().Clear();
  }
  // MAKEFLAGS after the arguments, or the fatal message.
  std::string Flags(std::vector<std::string> arguments) {
    // The reset comes before parsing and not after it, so a test can still look at the options,
    // targets and macros of its last call.
    Reset();
    diagnostics.clear();
    try {
      OrRaise(ParseArguments(arguments));
    } catch (const FatalExit&) {
      return diagnostics;
    }
    return Options().MakeFlags();
  }
};

// The results show how switches combine: /q1 also turns on N and S, so it gives "NQ1S", and /noini
// gives an empty text because it sets no flag letter. The failing cases fix where the quoted part
// of a bad argument begins.
TEST_F(CommandLineTest, SwitchesAndMakeflags) {
  struct Case {
    std::vector<std::string> arguments;
    const char* result;
  } cases[] = {
      {{"/i", "/k", "/s"}, "IKS"},
      {{"/q1"}, "NQ1S"},
      {{"-an"}, "AN"},
      {{"/anologo"}, "AL"},
      {{"/Nologo"}, "L"},
      {{"/noini"}, ""},
      {{"/BCDEPRT"}, "BCDEPRT"},
      {{"/q2"}, "TINKER fatal error: invalid parameter q2\nStopping.\n"},
      {{"/z"}, "TINKER fatal error: invalid parameter /z\nStopping.\n"},
      {{"/az"}, "TINKER fatal error: invalid parameter az\nStopping.\n"},
      {{"/f"}, "TINKER fatal error: parameter /f requires a filename\nStopping.\n"},
      {{"@"}, "TINKER fatal error: parameter @ requires a filename\nStopping.\n"},
      {{"@nothere.rsp"}, "TINKER fatal error: can't create response file NOTHERE.RSP\nStopping.\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Flags(c.arguments), c.result);
  EXPECT_TRUE(Options().targets.empty());
  // The name keeps the case the user wrote.
  Flags({"/fMake.mak", "X = 1", "all"});
  EXPECT_EQ(Options().makefileName.value_or(""), "Make.mak");
  EXPECT_EQ(Options().targets, std::vector<std::string>{"all"});
  // The blanks around the equals sign belong neither to the name nor to the value.
  EXPECT_EQ(ValueOrRaise(Macros().MacroValueCopy("X")).value_or("-"), "1");
  Flags({"/f", "make.mak"});
  EXPECT_EQ(Options().makefileName.value_or(""), "make.mak");
  Flags({"/noini"});
  EXPECT_TRUE(Options().skipSettingsIni);
}

// Covers both sources of a response text, a file and an environment variable, and the two errors
// for nesting and unmatched quotes.
TEST_F(CommandLineTest, ResponseFiles) {
  pftest::TempDir dir;
  std::string longTarget(3000, 't');
  // One file holds several rules: the backslash joins the first two lines, the x after the closing
  // quote is dropped, and the empty line ends the file, so "six" must not appear among the
  // targets.
  dir.write("a.rsp", "/n one \\\ntwo \"three four\"x five\n" + longTarget + "\n\nsix\n");
  dir.write("nested.rsp", "@a.rsp\n");
  dir.write("quotes.rsp", "a\nb \"c\n");
  // The response files are named without a directory, so they are found through the current one.
  SetCurrentDirectoryA(dir.win().c_str());
  EXPECT_EQ(Flags({"@a.rsp"}), "N");
  EXPECT_EQ(Options().targets, (std::vector<std::string>{"one", "two", "three four", "five", longTarget}));
  EXPECT_EQ(Flags({"@nested.rsp"}), "TINKER fatal error: can't nest response files\nStopping.\n");
  // The (2) is the number of the line with the single quote; the line before it was parsed without
  // error.
  EXPECT_EQ(Flags({"@quotes.rsp"}), "TINKER fatal error: unmatched quotes in command file QUOTES.RSP(2)\nStopping.\n");
  SetEnvironmentVariableA("TINKERARGS", "/s target");
  EXPECT_EQ(Flags({"@tinkerargs"}), "S");
  EXPECT_EQ(Options().targets, std::vector<std::string>{"target"});
  // Removes the variable so that later tests in the same process do not find it.
  SetEnvironmentVariableA("TINKERARGS", nullptr);
}

}  // namespace
}  // namespace command_line_test
}  // namespace tinker
