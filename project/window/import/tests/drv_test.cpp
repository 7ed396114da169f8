// Golden runs of import-drv: each script in golden/ runs in a fresh folder and its transcript
// must equal the .transcript beside it. IMPORT_UPDATE_GOLDEN=1 rewrites the transcripts (then
// read them before committing).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace import_drv_test {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string RunScript(const std::string& name) {
  std::string dir = "imp-" + name;
  std::string cmd = "rm -rf " + dir + " && mkdir -p " + dir + " && cd " + dir + " && '" IMPORT_DRV "' < '" IMPORT_GOLDEN_DIR "/" + name + ".drv' 2>&1";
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

void Check(const std::string& name) {
  std::string got = RunScript(name);
  std::string goldenPath = std::string(IMPORT_GOLDEN_DIR) + "/" + name + ".transcript";
  if (const char* u = std::getenv("IMPORT_UPDATE_GOLDEN"); u && *u == '1') std::ofstream(goldenPath, std::ios::binary) << got;
  EXPECT_EQ(got, Slurp(goldenPath)) << name;
}

TEST(ImportDriver, EntryPointModesAndStatusTexts) { Check("entry"); }
TEST(ImportDriver, NmakeStructureConfigurationsAndMembers) { Check("nmake"); }

}  // namespace import_drv_test
