// The shell's start-up rules: the environment switch and the file name of the command line, the
// compiler settings file's [Environment] section, the project file's resource script, the help
// file and the platform names.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "atelier/startup.h"
#include "pftest.h"

namespace {

// A variable that is missing and one that holds an empty value both give a length of 0, so both
// read as "(unset)" here.
std::string Env(const char* name) {
  char value[1024] = {};
  DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n == 0 ? std::string("(unset)") : std::string(value, n);
}

// The cases fix the switch's letter case: /kELM and -KELMx count, while /KELm and /KEL are skipped
// as other switches. A switch after the file name belongs to the name. Quotes go when they enclose
// the whole rest, so "a" b.rc keeps its own, and a double blank inside a name stays.
TEST(ShellCommandLine, SwitchesComeFirstAndTheFileIsTheRestOfTheLine) {
  struct Case {
    const char* line;
    bool env;
    const char* file;
  } cases[] = {
      {"/KELM C:\\A B\\X.RC", true, "C:\\A B\\X.RC"},
      {"  /kELM", true, ""},
      {"-KELMx other.rc", true, "other.rc"},
      {"/KELm a.rc", false, "a.rc"},
      {"/KEL a.rc", false, "a.rc"},
      {"/x /KELM  two  blanks.rc", true, "two  blanks.rc"},
      {"/x /y", false, ""},
      {"file.rc /KELM", false, "file.rc /KELM"},
      {"\"C:\\my files\\a.rc\"", false, "C:\\my files\\a.rc"},
      {"/KELM \"C:\\my files\\a.rc\" ", true, "C:\\my files\\a.rc"},
      {"\"a\" b.rc", false, "\"a\" b.rc"},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    atelier::ShellCommandLine got = atelier::ParseShellCommandLine(c.line);
    EXPECT_EQ(got.byEnvironment, c.env);
    EXPECT_EQ(got.fileName, c.file);
  }
}

TEST(ShellIniEnvironment, TheEnvironmentSectionSetsVariablesBesideTheProgram) {
  pftest::TempDir dir;
  // PATH_BASE and INNER must exist before the load because the file's lines refer to them. GONE
  // starts with a value so that its removal shows, and IGNORED is cleared so that a value
  // inherited from outside cannot fail the test.
  SetEnvironmentVariableA("PATH_BASE", "C:\\OLD");
  SetEnvironmentVariableA("INNER", "a%PATH_BASE%b");
  SetEnvironmentVariableA("GONE", "still here");
  SetEnvironmentVariableA("IGNORED", nullptr);
  dir.write("bin/QN.INI",
            "[Other]\r\n"
            "ignored=1\r\n"
            "[ environment ]\r\n"
            "path = %PATH_BASE%;%@P%\\BIN\r\n"
            "; comment=1\r\n"
            "\r\n"
            "inner=<%INNER%>\r\n"
            "unset=x%NOT_SET_ANYWHERE%y\r\n"
            "single=50%\r\n"
            "gone\r\n"
            "\x1a"
            "[Environment2]\n"
            "ignored=2\n");
  std::string program = dir.win("bin\\ATELIER.EXE");
  EXPECT_EQ(atelier::LoadIniEnvironment(program.c_str(), "QN.INI"), 0);
  // %@P% gives the program's folder without a closing backslash, so the line's own \BIN follows
  // directly. The file writes the name as path, and Windows finds variables in any case.
  EXPECT_EQ(Env("PATH"), "C:\\OLD;" + dir.win("bin") + "\\BIN");
  EXPECT_EQ(Env("INNER"), "<ab>");  // the inner reference removed, not expanded
  // A reference to an unknown variable expands to nothing, while the lone percent sign of the next
  // check has no partner and stays.
  EXPECT_EQ(Env("UNSET"), "xy");
  EXPECT_EQ(Env("SINGLE"), "50%");
  // A line without an equals sign deletes the variable.
  EXPECT_EQ(Env("GONE"), "(unset)");
  EXPECT_EQ(Env("IGNORED"), "(unset)");
  EXPECT_EQ(atelier::LoadIniEnvironment(program.c_str(), "NOFILE.INI"), 1);
}

TEST(ShellIniEnvironment, PercentSignsThatKeepPairingEndTheExpansion) {
  // A value that brings its own percent signs back must not run forever.
  SetEnvironmentVariableA("LOOP", "%");
  std::string out = atelier::ExpandEnvVars("%LOOP%LOOP%LOOP%LOOP%", true, "");
  // The input is 21 characters long and each replacement puts one character in place of six, so a
  // longer result would mean that the text grew. A run that never ends would show as a hang here,
  // not as a failed check.
  EXPECT_LE(out.size(), 21u);
}

TEST(ShellProject, TheFirstScriptMemberOfTheProjectIsFound) {
  pftest::TempDir dir;
  // Six lines and a seventh that looks like a member stand before the real members. Reading
  // members too early would return SKIPPED.RC and break every case.
  const std::string head = "1\n2\n3\n4\n5\n6\n0 0 0 0 0 \"SKIPPED.RC\"\n";
  struct Case {
    const char* members;
    bool found;
    std::string script;
  } cases[] = {
      {"0 0 0 0 0 \"MAIN.C\"\n0 0 0 0 0 \"RES.RC\"\n", true, dir.win("p\\RES.RC")},
      {"1 0 0 0 0 \"A.RC\"\n0 0 0 0 0 D:\\X\\B.Rc\n", true, "D:\\X\\B.Rc"},
      {"0 0 0 0 0 \"MY RES.RC\"\n", false, ""},
      {"0 0 0 0 \"A.RC\"\n", false, ""},
      {"", false, ""},
  };
  // A relative name is completed with the project's folder and a full path is kept. The member
  // whose first number is 1 is passed over, and so are a quoted name with a blank and a line with
  // four numbers instead of five.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members);
    dir.write("p/app.prj", head + c.members);
    char script[MAX_PATH] = "untouched";
    BOOL found = atelier::FindScriptInProject(dir.win("p\\app.prj").c_str(), script);
    EXPECT_EQ(found != FALSE, c.found);
    // The buffer's content counts only after a find; what it holds after a failure is left open.
    if (c.found) {
      EXPECT_EQ(std::string(script), c.script);
    }
  }
  char script[MAX_PATH];
  EXPECT_FALSE(atelier::FindScriptInProject(dir.win("p\\none.prj").c_str(), script));
}

TEST(ShellHelpFile, TheVersionPicksTheNameAndTheHelpPathOrTheParentFolderTheFile) {
  pftest::TempDir dir;
  dir.write("help2/ATELIER32.HLP", "");
  dir.write("help1/ATELIER.HLP", "");
  const std::string path = dir.win("none") + ";" + dir.win("help1") + ";" + dir.win("help2");
  // help1 comes earlier in the path but holds just ATELIER.HLP, so the search has to go on to
  // help2. The folder that does not exist is passed over.
  EXPECT_EQ(atelier::ChooseHelpFile(0x035F, path, "C:\\X\\BIN\\ATELIER.EXE"), dir.win("help2\\ATELIER32.HLP"));
  EXPECT_EQ(atelier::ChooseHelpFile(0x030A, path, "C:\\X\\BIN\\ATELIER.EXE"), dir.win("help1\\ATELIER.HLP"));
  // With an empty path the name is built from the parent of the program's folder, without the test
  // creating that file. A program in the root folder has no such parent, and the answer is empty.
  EXPECT_EQ(atelier::ChooseHelpFile(0x035F, "", "C:\\X\\BIN\\ATELIER32.EXE"), "C:\\X\\HELP\\ATELIER32.HLP");
  EXPECT_EQ(atelier::ChooseHelpFile(0x035F, "", "C:\\ATELIER.EXE"), "");
}

TEST(ShellPlatforms, NamesAndCodes) {
  EXPECT_EQ(atelier::PlatformFromName("windows nt"), 211);
  EXPECT_EQ(atelier::PlatformFromName("Windows 3.1"), 210);
  EXPECT_EQ(atelier::PlatformFromName("WINDOWS 95"), 212);
  // An unknown name gives 0 and an unknown code gives an empty string, not a null pointer, which
  // EXPECT_STREQ would tell apart.
  EXPECT_EQ(atelier::PlatformFromName("Windows 98"), 0);
  EXPECT_STREQ(atelier::PlatformName(211), "Windows NT");
  EXPECT_STREQ(atelier::PlatformName(213), "");
}

}  // namespace
