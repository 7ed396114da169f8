// Golden runs of roster-drv: each script in golden/ runs in a fresh folder and its transcript
// must equal the .transcript beside it. PF_UPDATE_GOLDEN=1 rewrites the transcripts (then
// read them before committing).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include "pftest.h"
#include <filesystem>

namespace roster_drv_test {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string RunScript(const std::string& name, const std::string& env) {
  std::string dir = "drv-" + name;
  std::filesystem::create_directories(dir);
  pftest::RunOptions o;
  o.cwd = dir;
  o.in = std::string(ROSTER_GOLDEN_DIR) + "/" + name + ".drv";
  o.err = pftest::RunOptions::kWithOut;
  if (!env.empty()) o.env.push_back(env);
  pftest::RunResult r = pftest::Run({ROSTER_DRV}, o);
  if (r.code < 0 && !r.signal) return "cannot start the driver";
  // (The status as the shell's wait status gave it, as the kept transcripts have it.)
  if (r.code != 0) r.out += "exit status " + std::to_string(r.signal ? r.signal : r.code << 8) + "\n";
  return r.out;
}

void Check(const std::string& name, const std::string& env = "") {
  std::string got = RunScript(name, env);
  std::string goldenPath = std::string(ROSTER_GOLDEN_DIR) + "/" + name + ".transcript";
  if (pftest::UpdatingGoldens()) {
    std::ofstream(goldenPath, std::ios::binary) << got;
  }
  EXPECT_EQ(got, Slurp(goldenPath)) << name;
}

TEST(RosterDriver, OptionSetsPresetsMenusAndDefines) { Check("options"); }
TEST(RosterDriver, SwitchTextsOfEveryToolKind) { Check("switches"); }
TEST(RosterDriver, OptionFilesWrittenReadRefusedAndDefaulted) { Check("optfile"); }
TEST(RosterDriver, WindowsNinetyFiveDefaults) { Check("win95", "PF_WINVER=95"); }
TEST(RosterDriver, MembersAndProjectFiles) { Check("project"); }
TEST(RosterDriver, ModuleDefinitionFiles) { Check("deffile"); }
TEST(RosterDriver, ProjectCreatedUpdatedAndItsMakefileReadBack) { Check("update"); }
TEST(RosterDriver, JavaMakefilesOfBothCompilers) { Check("java"); }
TEST(RosterDriver, SubProjectsScansAndBuildOrder) { Check("scans"); }
TEST(RosterDriver, RecentProjectsClassPathAndWriteChecks) { Check("recent"); }

}  // namespace roster_drv_test
