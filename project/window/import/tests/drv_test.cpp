// Golden runs of import-drv: each script in golden/ runs in a fresh folder and its transcript
// must equal the .transcript beside it. IMPORT_UPDATE_GOLDEN=1 rewrites the transcripts (then
// read them before committing).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace import_drv_test {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string RunScript(const std::string& name) {
  std::string dir = "imp-" + name;
  // Files a script needs beyond those it writes lie in NAME.files beside it.
  std::string files = std::string(IMPORT_GOLDEN_DIR) + "/" + name + ".files";
  std::string cmd = "rm -rf " + dir + " && mkdir -p " + dir + " && { [ ! -d '" + files + "' ] || cp -r '" + files + "/.' " + dir +
                    "/; } && cd " + dir + " && '" IMPORT_DRV "' < '" IMPORT_GOLDEN_DIR "/" + name + ".drv' 2>&1";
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
TEST(ImportDriver, LinkerSwitchesAndTheAuxiliaryMakefile) { Check("link"); }
TEST(ImportDriver, CompilerSwitchesAndPerFileRecords) { Check("compiler"); }

#ifdef TINKER_EXE
// The auxiliary makefiles of the linker script, run by the make tool without executing: once the
// linker's outputs exist, they copy them to the places the foreign switches named.
std::string Tinker(const std::string& dir, const std::string& makefile) {
  std::string cmd = "cd " + dir + " && '" TINKER_EXE "' /n /f " + makefile + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  std::size_t n;
  while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (p) pclose(p);
  // Only the command lines (the tool's banner comes first).
  std::string commands;
  std::istringstream lines(out);
  for (std::string l; std::getline(lines, l);)
    if (!l.empty() && l[0] == '\t') commands += l + "\n";
  return commands;
}

TEST(ImportDriver, AuxiliaryMakefilesCopyTheLinkerOutputs) {
  RunScript("link");
  std::system("cd imp-link && mkdir -p Debug && touch Debug/P.exe Debug/D.lib");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  std::string dir = std::string("C:") + cwd + "/imp-link";
  for (char& c : dir)
    if (c == '/') c = '\\';
  EXPECT_EQ(Tinker("imp-link", "P_.mak"), "\tcopy \"" + dir + "\\Debug\\P.exe\" \"" + dir + "\\Debug\\app.exe\"\n");
  EXPECT_EQ(Tinker("imp-link", "D_.mak"), "\tcopy \"" + dir + "\\Debug\\D.lib\" \"" + dir + "\\lib$\\D.lib\"\n\tdel " + dir +
                                              "\\Debug\\D.lib\n");
}

// The generated makefile of an imported project compiles exactly the foreign sources (the
// excluded one not), with the switches the import carried over, per file where the foreign
// makefile gave a source its own.
TEST(ImportDriver, GeneratedMakefileBuildsTheForeignSources) {
  RunScript("compiler");
  std::string commands = Tinker("imp-compiler", "C.MAK");
  std::vector<std::string> compiles, links;
  std::istringstream lines(commands);
  for (std::string l; std::getline(lines, l);) {
    if (l.rfind("\tQN ", 0) == 0) compiles.push_back(l);
    if (l.rfind("\tLINK ", 0) == 0) links.push_back(l);
  }
  ASSERT_EQ(compiles.size(), 2u) << commands;
  EXPECT_NE(compiles[0].find(" a.cpp"), std::string::npos);
  EXPECT_NE(compiles[1].find(" b.cpp"), std::string::npos);
  EXPECT_EQ(commands.find("c.cpp"), std::string::npos);
  // a.cpp: its own /Zp8 and /O2; b.cpp: the project's /Zp1, /Zi and /G5.
  EXPECT_NE(compiles[0].find(" -a8 "), std::string::npos) << compiles[0];
  EXPECT_NE(compiles[0].find(" -o+time "), std::string::npos) << compiles[0];
  EXPECT_NE(compiles[1].find(" -a1 "), std::string::npos) << compiles[1];
  EXPECT_NE(compiles[1].find(" -5 "), std::string::npos) << compiles[1];
  EXPECT_NE(compiles[1].find(" -C "), std::string::npos) << compiles[1];
  ASSERT_EQ(links.size(), 1u) << commands;
  EXPECT_NE(links[0].find("/ENTRY:start"), std::string::npos) << links[0];
  EXPECT_NE(links[0].find("/BAS:0x400000"), std::string::npos) << links[0];
  EXPECT_NE(links[0].find("/M "), std::string::npos) << links[0];
}
#endif
TEST(ImportDriver, NmakeStructureConfigurationsAndMembers) { Check("nmake"); }
TEST(ImportDriver, BorlandTargetsBecomeSubProjects) { Check("borland"); }
TEST(ImportDriver, BorlandSingleTargetFillsTheUsersProject) { Check("collapse"); }

}  // namespace import_drv_test
