// Golden runs of roster-drv: each script in golden/ runs in a fresh folder and its transcript
// must equal the .transcript beside it. ROSTER_UPDATE_GOLDEN=1 rewrites the transcripts (then
// read them before committing).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace roster_drv_test {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string RunScript(const std::string& name, const std::string& env) {
  std::string dir = "drv-" + name;
  std::string cmd = "mkdir -p " + dir + " && cd " + dir + " && " + env + " '" ROSTER_DRV "' < '" ROSTER_GOLDEN_DIR "/" + name + ".drv' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return "cannot start the driver";
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  if (rc != 0) out += "exit status " + std::to_string(rc) + "\n";
  return out;
}

void Check(const std::string& name, const std::string& env = "") {
  std::string got = RunScript(name, env);
  std::string goldenPath = std::string(ROSTER_GOLDEN_DIR) + "/" + name + ".transcript";
  if (const char* u = std::getenv("ROSTER_UPDATE_GOLDEN"); u && *u == '1') {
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
