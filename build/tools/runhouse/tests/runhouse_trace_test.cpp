// The tool runner with "DebugTrace" switched on in its settings file before it is loaded: the
// "About to spawn" and "Done with spawn" lines and the 256-character limit of the first.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "pftest.h"
#include "runhouse_binding.h"

namespace runhouse_trace_test {  // the file's helpers and tests keep their names to themselves
namespace {

// "DebugTrace" is switched on before the runner is loaded (it reads its settings when it starts)
// and off again once the runner is freed, so that later runs in this process are not traced.
class RunhouseTraceTest : public testing::Test {
 protected:
  void SetUp() override {
    if (GetModuleHandleA("runhouse.DLL") != nullptr) {
      // Another case of this program (run before, in any order) has the runner loaded: the case
      // runs in a fresh process of this program, where it starts afresh, and its result is this.
      ASSERT_EQ(getenv("RUNHOUSE_TRACE_FRESH"), nullptr) << "the runner must start afresh";
      pftest::RunOptions o;
      o.env = {"RUNHOUSE_TRACE_FRESH=1"};
      o.err = pftest::RunOptions::kWithOut;
      pftest::RunResult r = pftest::Run(
          {"/proc/self/exe", std::string("--gtest_filter=") + testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() +
                                 "." + testing::UnitTest::GetInstance()->current_test_info()->name()},
          o);
      EXPECT_EQ(r.code, 0) << r.out;
      elsewhere = true;
      return;
    }
    ASSERT_TRUE(WritePrivateProfileStringA("Debug", "DebugTrace", "1", "runhouse.INI"));
    ASSERT_TRUE(runner.Load());
  }
  void TearDown() override {
    if (elsewhere) return;
    runner.Unload();
    EXPECT_TRUE(WritePrivateProfileStringA("Debug", "DebugTrace", nullptr, "runhouse.INI"));
  }
  RunnerBinding runner;
  bool elsewhere = false;  // the case ran in a process of its own
};

std::string ToolPath(RunnerBinding& rh, const char* tool) {
  tToolRow* row = rh.FindDll(tool);
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(row->module, path, sizeof path);
  std::string dir(path, n);
  dir.resize(dir.find_last_of('\\') + 1);
  return dir + row->toolName + ".EXE";
}

TEST_F(RunhouseTraceTest, TraceLinesAroundARun) {
  if (elsewhere) return;
  RunnerBinding& rh = runner;
  Reports reports;
  g_reports = &reports;
  ASSERT_EQ(rh.LoadDll(rh.FindDll("qn")), RUNDLL_OK);
  const std::string exe = ToolPath(rh, "qn");
  const std::string prefix = "About to spawn " + exe + " using ret";

  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  std::string fill(256 - prefix.size() - 1, 'x');  // " " + fill reaches exactly 256
  const Case cases[] = {
      {{"p"}, "About to spawn " + exe},
      {{"p", "ret"}, prefix},
      {{"p", "ret", "0", "a b"}, prefix + " 0 a b"},
      {{"p", "ret", fill}, prefix + " " + fill},
      {{"p", "ret", fill + "y", "z"}, prefix},  // the argument that does not fit ends the text
      {{"p", "ret", "0", fill, "z"}, prefix + " 0"},
  };
  for (const Case& c : cases) {
    reports = Reports{};
    Args args(c.args);
    tToolCallbacks cb = RecordingCallbacks();
    EXPECT_EQ(rh.RunDll(rh.FindDll("qn"), args.argc(), args.argv(), &cb), RUNDLL_OK);
    ASSERT_EQ(reports.texts.size(), 2u);
    EXPECT_EQ(reports.texts[0], c.expected);
    EXPECT_LE(reports.texts[0].size(), 256u);
    EXPECT_EQ(reports.texts[1], "Done with spawn of " + exe);
    for (const tToolMsg& m : reports.messages) {
      EXPECT_EQ(m.version, 2);
      EXPECT_EQ(m.msgType, eMsgInfo);
      EXPECT_EQ(m.lineNumber, -1);
      EXPECT_EQ(m.colNumber, -1);
    }
  }

  // A failure before the run gives only its fatal message.
  reports = Reports{};
  Args args({"p", "ret", "0"});
  tToolCallbacks cb = RecordingCallbacks();
  EXPECT_EQ(rh.RunDll(rh.FindDll("javac"), args.argc(), args.argv(), &cb), RUNDLL_NOT_LOADED);
  ASSERT_EQ(reports.texts.size(), 2u);  // the message and the line saying the DLL is not installed
  EXPECT_EQ(reports.messages[0].msgType, eMsgFatalError);
  g_reports = nullptr;
  rh.FreeAllDlls();
}

}  // namespace
}  // namespace runhouse_trace_test
