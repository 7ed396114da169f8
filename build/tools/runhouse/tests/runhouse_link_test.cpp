// The runner linked to the program, as the build client links it: the declarations of its header
// bind, and its debug switches are read at the first run, from the folders the program set up.
#include <gtest/gtest.h>
#include <windows.h>

#include "runhouse.h"
#include "runhouse_binding.h"

namespace {

TEST(RunhouseLinkTest, SwitchesComeFromTheProgramsWindowsDirectory) {
  // Written after main set up the test's own layer home: a runner that had read its switches at
  // attach would have read them elsewhere (and settled the layer home too early).
  ASSERT_TRUE(WritePrivateProfileStringA("Debug", "DebugTrace", "1", "runhouse.INI"));

  RunnerBinding::UseTestTools(&_FindDll);
  Reports reports;
  g_reports = &reports;
  Args args({"p", "ret", "3"});
  tToolCallbacks cb = RecordingCallbacks();
  EXPECT_EQ(_RunDll(_FindDll("qn"), args.argc(), args.argv(), &cb), RUNDLL_TOOL_FAILED);
  EXPECT_EQ(_GetDllReturnCode(), 3);
  ASSERT_EQ(reports.texts.size(), 2u);
  EXPECT_EQ(reports.texts[0].rfind("About to spawn ", 0), 0u);
  EXPECT_EQ(reports.texts[1].rfind("Done with spawn of ", 0), 0u);
  g_reports = nullptr;
  _FreeAllDlls();
}

}  // namespace
