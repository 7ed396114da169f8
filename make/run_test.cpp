// Whole runs of the engine library in the test's own process: each fatal error comes back as the
// run's exit code with its message, the process goes on, and the next run starts from nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "command_line.h"
#include "pftest.h"
#include "run.h"

namespace tinker {
namespace {

// Drives RunMake on makefiles in a temporary folder and checks the exit code and the text that
// comes back. A run's streams reach a RunOutcome through the writer here, whose context is the
// string to append to. The table test follows each failing run with a good one and compares that
// with a good run made before any failure. The cancellation tests build their own host and stop
// the run through its query. The fixture makes the temporary folder current, so file names in
// arguments and makefiles are relative to it.
void CaptureRunText(void* context, const char* text, size_t length) {
  static_cast<std::string*>(context)->append(text, length);
}

struct RunOutcome {
  // Starts as a code that no test here expects, so an outcome that was never filled in cannot pass
  // for a success.
  int code = -1;
  std::string diagnostics, output;
};

class WholeRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before the change, because the current directory belongs to the whole process and
    // TearDown has to give it back to later tests.
    GetCurrentDirectoryA(sizeof previous_, previous_);
    ASSERT_TRUE(SetCurrentDirectoryA(tree.win().c_str()));
  }
  // Runs before the fixture's members are destroyed, so the process has left the folder by the
  // time `tree` goes; Windows does not remove a directory that is a process's current one.
  void TearDown() override { SetCurrentDirectoryA(previous_); }

  // A host whose run's text lands in `outcome`.
  static RunHost CapturingHost(RunOutcome& outcome) {
    // The host holds bare pointers to the outcome's strings, so the outcome must stay in place
    // until the run has returned.
    RunHost host;
    host.diagnostics = CaptureRunText;
    host.diagnosticsContext = &outcome.diagnostics;
    host.output = CaptureRunText;
    host.outputContext = &outcome.output;
    return host;
  }

  RunOutcome Make(std::vector<std::string> arguments) {
    RunOutcome outcome;
    RunHost host = CapturingHost(outcome);
    // The program name goes in first and the switch behind it: {"/f", "good.mak"} becomes
    // {"tinker", "/nologo", "/f", "good.mak"}.
    arguments.insert(arguments.begin(), "tinker");
    arguments.insert(arguments.begin() + 1, "/nologo");
    // Drops what the commands print; a null sink would let them write to the test's own standard
    // output.
    host.childOutput = [](const char*, size_t) {};
    outcome.code = RunMake(arguments, host);
    return outcome;
  }

  pftest::TempDir tree;
  char previous_[MAX_PATH] = {};
};

TEST_F(WholeRunTest, EveryKindOfFatalErrorEndsOnlyTheRun) {
  struct Case {
    const char* name;
    const char* makefile;  // written as BAD.MAK when not null
    std::vector<std::string> arguments;
    int code;
    const char* message;  // what the diagnostics end with
    const char* otherName = nullptr;  // a second file the case needs
    const char* otherText = nullptr;
  };
  std::string nestedIfs, deepChain, nestedMacros;
  for (int i = 0; i < 40; ++i) nestedIfs += "!IF 1\n";
  for (int i = 0; i < 40; ++i) nestedIfs += "!ENDIF\n";
  nestedIfs += "all:\n";
  // Links t0 to t1 and so on up to t310, the only target with a command; the error is expected at
  // t300.
  for (int i = 0; i < 310; ++i) deepChain += "t" + std::to_string(i) + ": t" + std::to_string(i + 1) + "\n";
  deepChain += "t310:\n\techo\n";
  nestedMacros = "A0 = x\n";
  // Each macro refers to the one before it, and x=x leaves the text as it was, so only the depth
  // grows. Expansion starts at A70 and is expected to fail at A6, the 65th macro on the way down.
  for (int i = 0; i < 70; ++i) nestedMacros += "A" + std::to_string(i + 1) + " = $(A" + std::to_string(i) + ":x=x)\n";
  nestedMacros += "all:\n\techo $(A70:x=y)\n";
  const std::string longName(300, 'x'), longCommand(3000, 'x');
  const std::string longNameFile = "all:\n\t" + longName + " a\n", longCommandFile = "all:\n\techo " + longCommand + "\n";
  const Case cases[] = {
      {"no makefile", nullptr, {"/f", "none.mak"}, 2, "TINKER fatal error: can't open makefile none.mak\nStopping.\n"},
      {"bad switch", nullptr, {"/z"}, 2, "TINKER fatal error: invalid parameter /z\nStopping.\n"},
      {"switch without name", nullptr, {"/f"}, 2, "TINKER fatal error: parameter /f requires a filename\nStopping.\n"},
      {"unknown target", "all: x.obj\n", {"/f", "bad.mak"}, 2,
       "TINKER fatal error: don't know how to make x.obj\nStopping.\n"},
      {"failed command", "all:\n\t@exit 3\n", {"/f", "bad.mak"}, 2,
       "TINKER fatal error: command \"exit\" returned with error code 3\nStopping.\n"},
      {"macro cycle", "A = $(B)\nB = $(A)\nall:\n\techo $(A)\n", {"/f", "bad.mak"}, 2, "\nStopping.\n"},
      {"dependency cycle", "all: a\na: all\n", {"/f", "bad.mak"}, 2,
       "TINKER fatal error: cycle in dependency tree for target all\nStopping.\n"},
      {"bad expression", "!IF 1 +\n!ENDIF\nall:\n", {"/f", "bad.mak"}, 2,
       "in unary expression\nStopping.\n"},
      {"missing include", "!INCLUDE nothere.inc\nall:\n", {"/f", "bad.mak"}, 2,
       "can't open include file nothere.inc\nStopping.\n"},
      {"usage", nullptr, {"/?"}, 0, nullptr},
      {"nested response files", nullptr, {"@a.rsp"}, 2, "TINKER fatal error: can't nest response files\nStopping.\n",
       "a.rsp", "@b.rsp\n"},
      {"unmatched quotes", nullptr, {"@q.rsp"}, 2,
       "TINKER fatal error: unmatched quotes in command file Q.RSP(1)\nStopping.\n", "q.rsp", "\"abc\n"},
      {"no error file", nullptr, {"/x", "nodir\\e.txt", "/f", "good.mak"}, 2,
       "TINKER fatal error: can't open error file nodir\\e.txt\nStopping.\n"},
      {"conditionals too deep", nestedIfs.c_str(), {"/f", "bad.mak"}, 2,
       "TINKER fatal error: bad.mak(32): exceeded max nesting level for conditionals\nStopping.\n"},
      {"lexical error", "!IF 0\n!ELSE junk\n!ENDIF\nall:\n", {"/f", "bad.mak"}, 2,
       "TINKER fatal error: bad.mak(2): invalid token ('j')\nStopping.\n"},
      {"syntax error", "!ENDIF\nall:\n", {"/f", "bad.mak"}, 2,
       "TINKER fatal error: bad.mak(1): syntax error: \"!ENDIF\": no !IF is open for this directive\nStopping.\n"},
      {"extension too long", ".abcdefghijklmnopq.obj:\n\techo\nall:\n", {"/f", "bad.mak"}, 2,
       "TINKER fatal error: bad.mak(3): extension \".abcdefghijklmnopq\" too long in rule\nStopping.\n"},
      {"inline file not created", "all:\n\ttype <<nodir\\x.txt\nhello\n<<\n", {"/f", "bad.mak"}, 2,
       "TINKER fatal error: can't create temporary file nodir\\x.txt\nStopping.\n"},
      {"two command blocks", "a:\n\techo x\na:\n\techo y\n", {"/f", "bad.mak"}, 2,
       "TINKER fatal error: bad.mak(6): too many rules or blocks for target a\nStopping.\n"},
      {"includes too deep", "!INCLUDE bad.mak\nall:\n", {"/f", "bad.mak"}, 2,
       "TINKER fatal error: bad.mak(1): exceeded max nesting level for include files\nStopping.\n"},
      {"dependents too deep", deepChain.c_str(), {"/f", "bad.mak"}, 2,
       "TINKER fatal error: exceeded max nesting level for dependents of t300\nStopping.\n"},
      {"macros too deep", nestedMacros.c_str(), {"/f", "bad.mak"}, 2,
       "TINKER fatal error: exceeded max nesting level for macro A6\nStopping.\n"},
      {"error directive", "!ERROR boom\nall:\n", {"/f", "bad.mak"}, 2,
       "TINKER fatal error: bad.mak(1): boom\nStopping.\n"},
      {"program not found", "all:\n\tnothere_prog.exe\n", {"/f", "bad.mak"}, 2,
       "TINKER fatal error: could not find file \"nothere_prog.exe\"\nStopping.\n"},
      {"illegal expression", "!IF \"a\" + 1\n!ENDIF\nall:\n", {"/f", "bad.mak"}, 2,
       "TINKER fatal error: bad.mak(1): illegal operator and/or operand in expression\nStopping.\n"},
      {"command name too long", longNameFile.c_str(), {"/f", "bad.mak"}, 2, " a\": command name too long\nStopping.\n"},
      {"command line too long", longCommandFile.c_str(), {"/f", "bad.mak"}, 2,
       "xxx\": command line too long\nStopping.\n"},
  };
  // Written and run before any failing case, so the baseline cannot carry traces of one. The "no
  // error file" row names good.mak as well.
  const RunOutcome good = [&] {
    tree.write("good.mak", "all:\n\t@echo [$(X)]\n");
    return Make({"/f", "good.mak"});
  }();
  // Stops here on failure, since two equally broken runs would compare as equal below.
  ASSERT_EQ(good.code, 0) << good.diagnostics;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.makefile) tree.write("bad.mak", c.makefile);
    if (c.otherName) tree.write(c.otherName, c.otherText);
    std::vector<std::string> arguments = c.arguments;
    // Make puts its two arguments in front, so the run sees this macro definition third, ahead of
    // the case's own arguments.
    arguments.insert(arguments.begin(), "X=leftover");
    RunOutcome bad = Make(arguments);
    EXPECT_EQ(bad.code, c.code) << bad.diagnostics;
    if (c.message) {
      std::string ending = c.message;
      // Sizes are unsigned: with a text shorter than the ending, the subtraction below would wrap
      // round and substr would throw.
      ASSERT_GE(bad.diagnostics.size(), ending.size()) << bad.diagnostics;
      EXPECT_EQ(bad.diagnostics.substr(bad.diagnostics.size() - ending.size()), ending) << bad.diagnostics;
      // Written once.
      EXPECT_EQ(bad.diagnostics.find("Stopping."), bad.diagnostics.rfind("Stopping."));
    }
    // The run after it knows nothing of it.
    RunOutcome again = Make({"/f", "good.mak"});
    EXPECT_EQ(again.code, good.code);
    EXPECT_EQ(again.output, good.output);
    EXPECT_EQ(again.diagnostics, good.diagnostics);
  }
}

// A run that its host cancels before the first command.
TEST_F(WholeRunTest, CancelledRunStartsNoCommand) {
  tree.write("c.mak", "all:\n\t@echo never\n");
  RunOutcome outcome;
  RunHost host = CapturingHost(outcome);
  // True from the first question on, and the question comes before each command, so not even the
  // first one starts.
  host.cancelled = [] { return true; };
  outcome.code = RunMake(std::vector<std::string>{"tinker", "/nologo", "/f", "c.mak"}, host);
  EXPECT_EQ(outcome.code, 2);
  EXPECT_EQ(outcome.diagnostics, "\nTINKER fatal error: terminated by user\nStopping.\n");
  EXPECT_EQ(outcome.output.find("never"), std::string::npos) << outcome.output;
}

// A run its host cancels half-way, after its first command changed folder and wrote an inline file
// that is not to be kept: the run ends there, its clean-up puts the folder back and deletes the
// file, and the run after it is the same as one in a fresh process.
TEST_F(WholeRunTest, RunCancelledHalfWayLeavesNothingBehind) {
  tree.mkdir("sub");
  tree.write("half.mak",
             "X = first\n"
             "all:\n"
             "\tcd sub\n"
             "\t@type <<inline.txt\n"
             "$(X)\n"
             "<<NOKEEP\n"
             "\t@echo never\n");
  // Run once before the cancelled run and once after it, so the two outcomes can be compared.
  tree.write("good.mak", "all:\n\t@echo [$(X)]\n");
  const RunOutcome fresh = Make({"/f", "good.mak"});
  ASSERT_EQ(fresh.code, 0) << fresh.diagnostics;

  // The host takes plain function pointers, so its lambdas cannot capture; they reach these
  // statics instead. Both are reset by hand because statics keep their values if the test is
  // repeated in one process.
  static int asked;
  asked = 0;
  RunOutcome outcome;
  RunHost host = CapturingHost(outcome);
  static std::string typed;
  typed.clear();
  host.childOutput = [](const char* text, size_t length) { typed.append(text, length); };
  // The count goes 1, 2, 3: false for cd, false for type, true before echo.
  host.cancelled = [] { return ++asked > 2; };  // the third command is never started
  char before[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof before, before);
  outcome.code = RunMake(std::vector<std::string>{"tinker", "/nologo", "/f", "half.mak"}, host);
  EXPECT_EQ(outcome.code, 2);
  EXPECT_EQ(outcome.diagnostics, "\nTINKER fatal error: terminated by user\nStopping.\n");
  // One question for each of the three commands, and none after the answer that ended the run.
  EXPECT_EQ(asked, 3);
  EXPECT_NE(typed.find("first"), std::string::npos) << typed;  // the inline file was there
  EXPECT_EQ(typed.find("never"), std::string::npos) << typed;
  char after[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof after, after);
  // The engine runs inside the test's process, so a cd that was not undone would show here.
  EXPECT_STREQ(after, before);
  // The inline file's name is relative and the run changed folder before using it, so both folders
  // are checked.
  EXPECT_FALSE(tree.exists("sub/inline.txt"));
  EXPECT_FALSE(tree.exists("inline.txt"));

  RunOutcome again = Make({"/f", "good.mak"});
  EXPECT_EQ(again.code, fresh.code);
  EXPECT_EQ(again.output, fresh.output);
  EXPECT_EQ(again.diagnostics, fresh.diagnostics);
}

}  // namespace
}  // namespace tinker
