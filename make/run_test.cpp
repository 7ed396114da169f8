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

void CaptureRunText(void* context, const char* text, size_t length) {
  static_cast<std::string*>(context)->append(text, length);
}

struct RunOutcome {
  int code = -1;
  std::string diagnostics, output;
};

class WholeRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetCurrentDirectoryA(sizeof previous_, previous_);
    ASSERT_TRUE(SetCurrentDirectoryA(tree.win().c_str()));
  }
  void TearDown() override { SetCurrentDirectoryA(previous_); }

  RunOutcome Make(std::vector<std::string> arguments) {
    RunOutcome outcome;
    RunHost host;
    host.diagnostics = CaptureRunText;
    host.diagnosticsContext = &outcome.diagnostics;
    host.output = CaptureRunText;
    host.outputContext = &outcome.output;
    arguments.insert(arguments.begin(), "tinker");
    arguments.insert(arguments.begin() + 1, "/nologo");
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
  };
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
  };
  const RunOutcome good = [&] {
    tree.write("good.mak", "all:\n\t@echo [$(X)]\n");
    return Make({"/f", "good.mak"});
  }();
  ASSERT_EQ(good.code, 0) << good.diagnostics;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.makefile) tree.write("bad.mak", c.makefile);
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.begin(), "X=leftover");
    RunOutcome bad = Make(arguments);
    EXPECT_EQ(bad.code, c.code) << bad.diagnostics;
    if (c.message) {
      std::string ending = c.message;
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
  RunHost host;
  host.diagnostics = CaptureRunText;
  host.diagnosticsContext = &outcome.diagnostics;
  host.output = CaptureRunText;
  host.outputContext = &outcome.output;
  host.cancelled = [] { return true; };
  outcome.code = RunMake(std::vector<std::string>{"tinker", "/nologo", "/f", "c.mak"}, host);
  EXPECT_EQ(outcome.code, 2);
  EXPECT_EQ(outcome.diagnostics, "\nTINKER fatal error: terminated by user\nStopping.\n");
  EXPECT_EQ(outcome.output.find("never"), std::string::npos) << outcome.output;
}

}  // namespace
}  // namespace tinker
