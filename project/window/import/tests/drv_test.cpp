// Golden runs of import-drv: each script in golden/ runs in a fresh folder and its transcript
// must equal the .transcript beside it. PF_UPDATE_GOLDEN=1 rewrites the transcripts (then
// read them before committing).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <filesystem>

#include "pfi/paths.h"
#include "pftest.h"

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
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  if (std::filesystem::is_directory(files))
    std::filesystem::copy(files, dir, std::filesystem::copy_options::recursive);
  pftest::RunOptions o;
  o.cwd = dir;
  o.in = std::string(IMPORT_GOLDEN_DIR) + "/" + name + ".drv";
  o.err = pftest::RunOptions::kWithOut;
  pftest::RunResult r = pftest::Run({IMPORT_DRV}, o);
  if (r.code < 0 && !r.signal) return "cannot start the driver";
  // (The status as the shell's wait status gave it, as the kept transcripts have it.)
  if (r.code != 0) r.out += "exit status " + std::to_string(r.signal ? r.signal : r.code << 8) + "\n";
  return r.out;
}

void Touch(const std::string& path) { std::ofstream(path, std::ios::app).flush(); }

void Check(const std::string& name) {
  std::string got = RunScript(name);
  std::string goldenPath = std::string(IMPORT_GOLDEN_DIR) + "/" + name + ".transcript";
  if (pftest::UpdatingGoldens()) std::ofstream(goldenPath, std::ios::binary) << got;
  EXPECT_EQ(got, Slurp(goldenPath)) << name;
}

TEST(ImportDriver, EntryPointModesAndStatusTexts) { Check("entry"); }
TEST(ImportDriver, LinkerSwitchesAndTheAuxiliaryMakefile) { Check("link"); }
TEST(ImportDriver, CompilerSwitchesAndPerFileRecords) { Check("compiler"); }

#ifdef TINKER_EXE
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}
// The auxiliary makefiles of the linker script, run by the make tool without executing: once the
// linker's outputs exist, they copy them to the places the foreign switches named.
std::string Tinker(const std::string& dir, const std::string& makefile) {
  pftest::RunOptions o;
  o.cwd = dir;
  o.err = pftest::RunOptions::kWithOut;
  std::string out = pftest::Run({TINKER_EXE, "/n", "/f", makefile}, o).out;
  // Only the command lines (the tool's banner comes first).
  std::string commands;
  std::istringstream lines(out);
  for (std::string l; std::getline(lines, l);)
    if (!l.empty() && l[0] == '\t') commands += l + "\n";
  return commands;
}

TEST(ImportDriver, AuxiliaryMakefilesCopyTheLinkerOutputs) {
  RunScript("link");
  std::filesystem::create_directories("imp-link/Debug");
  Touch("imp-link/Debug/P.exe");
  Touch("imp-link/Debug/D.lib");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  std::string dir = pf::ToWindows(std::string(cwd) + "/imp-link");
  EXPECT_EQ(Tinker("imp-link", "P_.mak"), "\tcopy \"" + dir + "\\Debug\\P.exe\" \"" + dir + "\\Debug\\app.exe\"\n");
  EXPECT_EQ(Tinker("imp-link", "D_.mak"), "\tcopy \"" + dir + "\\Debug\\D.lib\" \"" + dir + "\\lib$\\D.lib\"\n\tdel " + dir +
                                              "\\Debug\\D.lib\n");
}

// The auxiliary makefiles of Borland target projects whose own names differ from the nodes':
// the renamed DLL's project copies its DLL and moves its import library to the foreign names,
// the single target's project (the user's) copies its program.
TEST(ImportDriver, BorlandAuxiliaryMakefilesCopyTheTargets) {
  RunScript("borland");
  RunScript("collapse");
  for (const char* file : {"imp-borland/tools1.dll", "imp-borland/tools1.lib", "imp-collapse/greet.exe"}) Touch(file);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  auto dir = [&](const char* sub) { return pf::ToWindows(std::string(cwd) + "/" + sub); };
  std::string b = dir("imp-borland"), c = dir("imp-collapse");
  EXPECT_EQ(Tinker("imp-borland", "tools1_.mak"), "\tcopy \"" + b + "\\tools1.dll\" \"" + b + "\\tools.dll\"\n\tcopy \"" + b +
                                                      "\\tools1.lib\" \"" + b + "\\tools.lib\"\n\tdel " + b + "\\tools1.lib\n");
  EXPECT_EQ(Tinker("imp-collapse", "greet_.mak"), "\tcopy \"" + c + "\\greet.exe\" \"" + c + "\\hello.exe\"\n");
}

// The generated makefile of an imported project compiles exactly the foreign sources (the
// excluded one not), with the switches the import carried over, per file where the foreign
// makefile gave a source its own.
TEST(ImportDriver, GeneratedMakefileBuildsTheForeignSources) {
  std::string transcript = RunScript("compiler");
  // Every switch not carried over is reported once.
  for (const char* dropped : {"Argument \"MLd\" ignored.", "Argument \"Gm\" ignored.", "Argument \"Zp16\" ignored.",
                              "Define \"\"UNDONE\"\" ignored.", "File-level option \"MLd\" ignored."})
    EXPECT_EQ(Count(transcript, dropped), 1u) << dropped;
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


// The generated makefiles of the projects imported from a Borland makefile compile exactly the
// foreign sources of each target with the switches carried over (a source's own ones where it
// has them), link the foreign libraries, and every switch not carried over was reported.
TEST(ImportDriver, BorlandGeneratedMakefilesBuildTheForeignTargets) {
  std::string transcript = RunScript("borland");
  std::string app = Tinker("imp-borland", "app.MAK");
  std::vector<std::string> compiles, resources, links;
  std::istringstream lines(app);
  for (std::string l; std::getline(lines, l);) {
    if (l.rfind("\tQN ", 0) == 0) compiles.push_back(l);
    if (l.rfind("\tDAZ ", 0) == 0) resources.push_back(l);
    if (l.rfind("\tLINK ", 0) == 0) links.push_back(l);
  }
  ASSERT_EQ(compiles.size(), 2u) << app;
  EXPECT_NE(compiles[0].find(" app.cpp"), std::string::npos);
  EXPECT_NE(compiles[1].find(" fast.cpp"), std::string::npos);
  // The project's switches: -W (entry code), -v (debug information, _DEBUG), -D and -I of the
  // node macros and the predefined macros; fast.cpp adds its own -Og and -DFAST.
  for (const std::string& c : compiles) {
    EXPECT_NE(c.find(" -WA "), std::string::npos) << c;
    EXPECT_NE(c.find(" -g "), std::string::npos) << c;
    EXPECT_NE(c.find(" -D_DEBUG=1 -D_RTLDLL -DSTRICT -DAPPVER=2 -D__MSDOS__=1 "), std::string::npos) << c;
    EXPECT_NE(c.find(" -IC:\\BC5\\INCLUDE -Iinclude "), std::string::npos) << c;
  }
  EXPECT_EQ(compiles[0].find("FAST"), std::string::npos);
  EXPECT_NE(compiles[1].find(" -DFAST "), std::string::npos);
  EXPECT_NE(compiles[1].find(" -o+cse "), std::string::npos);
  ASSERT_EQ(resources.size(), 1u) << app;
  EXPECT_NE(resources[0].find(" app.rc "), std::string::npos);
  ASSERT_EQ(links.size(), 1u) << app;
  EXPECT_NE(links[0].find("/CO "), std::string::npos);  // -v
  EXPECT_EQ(links[0].find("/M"), std::string::npos);    // -x
  std::string makefile = Slurp("imp-borland/app.MAK");
  EXPECT_NE(makefile.find("LIBS\t\t= tools.lib lib\\util.lib "), std::string::npos);
  EXPECT_EQ(Count(makefile, "import32"), 0u);
  std::string dll = Tinker("imp-borland", "tools1.MAK");
  EXPECT_EQ(Count(dll, "\tQN "), 1u) << dll;
  EXPECT_NE(dll.find(" -WD "), std::string::npos) << dll;
  EXPECT_NE(dll.find("TOOLS_BUILD"), std::string::npos) << dll;
  EXPECT_NE(dll.find(" tools.cpp"), std::string::npos) << dll;
  EXPECT_NE(dll.find("/BAS:0x400000 "), std::string::npos) << dll;
  // The switches not carried over, once for each target that reads them.
  EXPECT_EQ(Count(transcript, "Argument \"H\" ignored."), 2u);
  EXPECT_EQ(Count(transcript, "Argument \"H=suite.csm\" ignored."), 2u);
  EXPECT_EQ(Count(transcript, "Argument \"V4.0\" ignored."), 2u);
  EXPECT_EQ(Count(transcript, "Argument \"aa\" ignored."), 1u);
}
#endif
TEST(ImportDriver, NmakeStructureConfigurationsAndMembers) { Check("nmake"); }
TEST(ImportDriver, BorlandTargetsBecomeSubProjects) { Check("borland"); }
TEST(ImportDriver, BorlandSingleTargetFillsTheUsersProject) { Check("collapse"); }
TEST(ImportDriver, BorlandFailuresAndLibraryTargets) { Check("bcerrors"); }

}  // namespace import_drv_test
