// The real programs on real files: libraries of objects made by an independent assembler, built by
// the console program and by the tool DLL through toolhost, with their dictionaries, listings and
// extractions checked.
#include "lib_writer.h"
#include "omf_fixture.h"
#include "run_program.h"

using namespace omftest;

namespace {

const char kSourceA[] =
    "global _alpha, _beta\n"
    "section _TEXT class=CODE\n"
    "_alpha: ret\n"
    "_beta: ret\n";
// Module b only refers to _alpha, so the dictionary must still lead that name to module a.
const char kSourceB[] =
    "global _gamma\n"
    "extern _alpha\n"
    "section _TEXT class=CODE\n"
    "_gamma: call _alpha\n";
// 32-bit code: the assembler writes its publics with 32-bit records.
const char kSourceC[] =
    "global LongPublicNameOfModuleC, _delta\n"
    "section _TEXT32 use32 class=CODE\n"
    "LongPublicNameOfModuleC: mov eax, 1\n"
    "_delta: ret\n";

// Assembles a.obj, b.obj and c.obj into a temporary directory for each test; without nasm the
// tests are skipped rather than failed.
class ArchivistGolden : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("nasm")) GTEST_SKIP() << "nasm is not installed";
    ASSERT_TRUE(Assemble(dir, "a", kSourceA));
    ASSERT_TRUE(Assemble(dir, "b", kSourceB));
    ASSERT_TRUE(Assemble(dir, "c", kSourceC));
  }
  pftest::TempDir dir;
};

const char* const kPublics[] = {"_alpha", "_beta", "_gamma", "LongPublicNameOfModuleC", "_delta"};

TEST_F(ArchivistGolden, BuildListExtractWithTheConsoleProgram) {
  // The comma after "+c" closes the action list and the ';' after the listing ends the command
  // line, so the output library is never asked for. The '+' after the new library's name avoids
  // the create question, which is why the output stays empty.
  ProgramRun run = RunProgram(dir.host(), "archivist", {"x.lib", "+a", "+b", "+c,", "x.lst;"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "");
  Bytes lib = ReadFile(dir.host("x.lib"));
  // A module is entered in the dictionary under its name with '!' added. A public and its module
  // must give the same page, which the comparisons below rely on.
  for (const char* name : {"a!", "b!", "c!"}) EXPECT_GT(omf::LookupInLibrary(lib, name, false), 0) << name;
  EXPECT_EQ(omf::LookupInLibrary(lib, kPublics[0], false), omf::LookupInLibrary(lib, "a!", false));
  EXPECT_EQ(omf::LookupInLibrary(lib, "_gamma", false), omf::LookupInLibrary(lib, "b!", false));
  // The name is defined as "_delta"; without case sensitivity the capitals must find it too.
  EXPECT_EQ(omf::LookupInLibrary(lib, "_DELTA", false), omf::LookupInLibrary(lib, "c!", false));
  EXPECT_EQ(omf::LookupInLibrary(lib, "LongPublicNameOfModuleC", false), omf::LookupInLibrary(lib, "c!", false));
  EXPECT_EQ(omf::LookupInLibrary(lib, "_alpha_not", false), -1);

  // The name column is 32 wide: 26 blanks fill it after a six-letter name such as "_alpha", while
  // "_beta " brings one blank of its own.
  std::string p = std::string(32 - 6, ' ');
  EXPECT_EQ(dir.read("x.lst"),
            "\nPublics by name\t\tmodule\n"
            "_alpha" + p + " a\n"
            "_beta " + p + " a\n"
            "_delta" + p + " c\n"
            "_gamma" + p + " b\n"
            "LongPublicNameOfModuleC          c\n"
            "\n\nPublics by module\n"
            "a\n\t_alpha" + p + "  _beta\n"
            "\nb\n\t_gamma" + p + "\n"
            "\nc\n\t_delta" + p + "  LongPublicNameOfModuleC\n");

  dir.mkdir("out");
  // Running inside "out" keeps the extracted objects apart from the assembled ones, so the two
  // sets can be compared byte by byte.
  run = RunProgram(dir.host("out"), "archivist", {"..\\x.lib", "*a", "*b", "*c;"});
  ASSERT_EQ(run.status, 0) << run.output;
  for (const char* name : {"a.obj", "b.obj", "c.obj"})
    EXPECT_EQ(ReadFile(dir.host(std::string("out/") + name)), ReadFile(dir.host(name))) << name;
  // '*' alone asks for no rewrite, so the library must be unchanged.
  EXPECT_EQ(ReadFile(dir.host("x.lib")), lib);
}

// A library cut inside a module: the librarian names the file and what is wrong with it, and
// omfdump answers with a failure status for the records it cannot read.
TEST_F(ArchivistGolden, TruncatedLibraryIsNamedAndDumpFails) {
  ProgramRun run = RunProgram(dir.host(), "archivist", {"x.lib", "+a", "+b;"});
  ASSERT_EQ(run.status, 0) << run.output;
  Bytes lib = ReadFile(dir.host("x.lib"));
  // The complete library must dump without an error; otherwise the failure on the cut file below
  // would prove nothing.
  run = RunProgram(dir.host(), "omfdump", {"x.lib"});
  EXPECT_EQ(run.status, 0) << run.output;
  // With 16-byte pages the first module starts at offset 16, so 40 bytes keep the header and only
  // 24 bytes of that module.
  Bytes cut(lib.begin(), lib.begin() + 40);
  WriteFile(dir.host("cut.lib"), cut);
  run = RunProgram(dir.host(), "archivist", {"cut.lib", "+c;"});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("cut.lib"), std::string::npos) << run.output;
  // The message must describe the damage and not fall back on a general I/O error.
  EXPECT_EQ(run.output.find("Input/output error"), std::string::npos) << run.output;
  // Eight bytes from offset 16 are the start of the first module, cut off too early to be read as
  // whole records.
  WriteFile(dir.host("cut.obj"), Bytes(lib.begin() + 16, lib.begin() + 24));
  run = RunProgram(dir.host(), "omfdump", {"cut.obj"});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("omfdump: cut.obj: some records cannot be read"), std::string::npos) << run.output;
}

// Host paths and switches on the console program's command line.
TEST_F(ArchivistGolden, HostPathsAndUnknownSwitches) {
  dir.mkdir("libs");
  // A leading '/' has two meanings on this line: "/c" must be taken as a switch and the temporary
  // directory's full paths as names.
  ProgramRun run = RunProgram(dir.host(), "archivist", {"/c", dir.host("libs/h.lib"), "+" + dir.host("a.obj") + ";"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_GT(omf::LookupInLibrary(ReadFile(dir.host("libs/h.lib")), "a!", false), 0);
  run = RunProgram(dir.host(), "archivist", {"/zz", "y.lib", "+a;"});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("Unknown switch '/zz'"), std::string::npos) << run.output;
  // Neither the named library nor one made from the switch's own letters may appear after the
  // refusal.
  EXPECT_FALSE(dir.exists("y.lib"));
  EXPECT_FALSE(dir.exists("zz.lib"));
}

// Runs the same engine through toolhost, whose output shows the callbacks as text lines; the test
// is skipped where the host or the DLL was not built.
TEST_F(ArchivistGolden, ReplaceAndDeleteThroughTheToolDll) {
  if (!Built("toolhost") || !Built("archivist.so")) GTEST_SKIP() << "the tool-DLL host is not built";
  ProgramRun run = RunProgram(dir.host(), "toolhost", {"lib", "x.lib", "+a", "+b;"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("activity \"LIB READ\" \"Vantorixland Librarian Version 7.6B3nd\""), std::string::npos);
  // Both objects are announced before the build starts, because all inputs are loaded first.
  EXPECT_NE(run.output.find("file \"a.obj\" 1\nfile \"b.obj\" 1\nactivity \"LIB BUILD\""), std::string::npos);
  EXPECT_NE(run.output.find("result 0 0"), std::string::npos);
  Bytes before = ReadFile(dir.host("x.lib"));

  // c is not in the library yet, so the delete half of "-+" only warns and the add half still
  // takes effect; a is deleted in the same run.
  run = RunProgram(dir.host(), "toolhost", {"lib", "x.lib", "-+c.obj", "-a;"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("message warning \"x.lib\" -1 -1 0 \"'c.obj' not found, can't delete or extract it\""),
            std::string::npos)
      << run.output;
  // The backup must hold the library as it was before this second run.
  EXPECT_EQ(ReadFile(dir.host("x.bak")), before);
  Bytes lib = ReadFile(dir.host("x.lib"));
  EXPECT_EQ(omf::LookupInLibrary(lib, "a!", false), -1);
  EXPECT_EQ(omf::LookupInLibrary(lib, "_alpha", false), -1);
  EXPECT_GT(omf::LookupInLibrary(lib, "_delta", false), 0);

  // Errors come back as messages and result 1; the prompts go to the console output.
  run = RunProgram(dir.host(), "toolhost", {"lib", "x.lib", "+*a;"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("message error \"x.lib\" -1 -1 0 \"The combinations '+*' or '*+' are not allowed.  \""),
            std::string::npos)
      << run.output;
  // With no words at all the run begins by asking for the library, and it ends with result 1.
  run = RunProgram(dir.host(), "toolhost", {"lib"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("output \"library file        (.lib) \""), std::string::npos) << run.output;
}

}  // namespace
