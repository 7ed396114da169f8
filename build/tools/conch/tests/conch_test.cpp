// The shell tool through toolhost: its internal commands with their exact reports and results,
// programs and interpreter commands it starts, and the outside assembler, absent and faked.
#include <gtest/gtest.h>

#include <optional>
#include <windows.h>

#include <string>

#include "fakeprogram.h"
#include "runprogram.h"

namespace conch_test {  // the file's helpers and tests keep their names to themselves
namespace {

const std::string kActivity = "\"Vantorix Command Line Emulator Version 7.00a1\" "
                              "\"Copyright (C) Vantorix Corporation. All rights reserved.\" 1792\n";

std::string Activity(const std::string& word) { return "activity \"" + word + "\" " + kActivity; }
std::string CmdLine(const std::string& text) { return "message cmdline null -1 -1 0 \"" + text + "\"\n"; }
std::string Error(const std::string& file, const std::string& text) {
  return "message error \"" + file + "\" -1 -1 0 \"" + text + "\"\n";
}
std::string Plain(const std::string& text) { return "message plain \"\" -1 -1 0 \"" + text + "\"\n"; }

class ConchTest : public testing::Test {
 protected:
  goldens::Ran Conch(const std::string& args) { return goldens::RunProgram("toolhost", args, dir.win()); }
  pftest::TempDir dir;
};

struct Golden {
  const char* args;
  std::string out;
  int code;
};

TEST_F(ConchTest, InternalCommandsReportExactly) {
  dir.write("a.txt", "A");
  dir.write("b.txt", "B");
  dir.write("sub/x.txt", "X");
  const Golden goldens[] = {
      {"echo hello  world", Activity("echo") + "message info \"\" -1 -1 0 \"hello world\"\nresult 0 0\n", 0},
      {"ECHO", Activity("ECHO") + "message info \"\" -1 -1 0 \"\"\nresult 0 0\n", 0},
      {"ren a.txt sub\\b.txt",
       Activity("ren") + CmdLine("ren a.txt sub\\\\b.txt") +
           Error("sub\\\\b.txt", "Destination may not specify directory or drive") + "result 4 1\n",
       1},
      {"ren a.txt", Activity("ren") + CmdLine("ren a.txt") + Error("", "Parameter missing") + "result 4 1\n", 1},
      {"rename a b c", Activity("rename") + CmdLine("rename a b c") + Error("", "Extra parameters") + "result 4 1\n", 1},
      {"ren missing.txt c.txt",
       Activity("ren") + CmdLine("ren missing.txt c.txt") + Error("missing.txt", "No such file") + "result 4 1\n", 1},
      {"ren a.txt b.txt", Activity("ren") + CmdLine("ren a.txt b.txt") + Error("b.txt", "File already exists") + "result 4 1\n",
       1},
      {"del nomatch*.zz", Activity("del") + CmdLine("del nomatch*.zz") + "result 4 1\n", 1},
      {"del", Activity("del") + CmdLine("del") + "result 4 1\n", 1},
      {"rem a  b", Activity("rem") + CmdLine("rem a b") + "result 0 0\n", 0},
      {"md", Activity("md") + CmdLine("md") + "result 0 0\n", 0},
      {"md x y", Activity("md") + CmdLine("md x y") + "result 4 1\n", 1},
      {"c:", Activity("c:") + "result 0 0\n", 0},
      {"cd nosuchdir", Activity("cd") + "result 4 1\n", 1},
      {"cd sub", Activity("cd") + "result 0 0\n", 0},
      {"cd sub more", Activity("cd") + "result 4 1\n", 1},
      {"averyverylongcommandword", Activity("averyverylong") + CmdLine("averyverylongcommandword") +
                                       Error("", "Command could not be performed") + "result 4 1\n", 1},
  };
  for (const auto& g : goldens) {
    goldens::Ran ran = Conch(g.args);
    EXPECT_EQ(ran.out, g.out) << g.args;
    EXPECT_EQ(ran.code, g.code) << g.args;
  }
  // Nothing of the refused commands changed a file.
  EXPECT_EQ(dir.read("a.txt"), "A");
  EXPECT_EQ(dir.read("b.txt"), "B");
}

TEST_F(ConchTest, RenameMkdirAndDeleteChangeFiles) {
  dir.write("a.txt", "A");
  dir.write("sub/x.txt", "X");
  EXPECT_EQ(Conch("ren a.txt c.txt").code, 0);
  EXPECT_FALSE(dir.exists("a.txt"));
  EXPECT_EQ(dir.read("c.txt"), "A");
  // The new name stays in the source's directory.
  EXPECT_EQ(Conch("ren sub\\x.txt y.txt").code, 0);
  EXPECT_EQ(dir.read("sub/y.txt"), "X");
  EXPECT_EQ(Conch("ren .\\c.txt d.txt").code, 0);
  EXPECT_EQ(dir.read("d.txt"), "A");

  EXPECT_EQ(Conch("md newdir").code, 0);
  EXPECT_EQ(Conch("md newdir").code, 0);  // already there
  DWORD attrs = GetFileAttributesA(dir.win("newdir").c_str());
  EXPECT_TRUE(attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY));

  dir.write("o/a.obj", "1");
  dir.write("o/b.obj", "2");
  dir.write("o/keep.obj", "3");
  dir.write("o/other.c", "4");
  ASSERT_TRUE(SetFileAttributesA(dir.win("o\\keep.obj").c_str(), FILE_ATTRIBUTE_READONLY));
  goldens::Ran ran = Conch("del o\\*.obj");
  EXPECT_EQ(ran.out, Activity("del") + CmdLine("del o\\\\*.obj") + "result 0 0\n");
  EXPECT_FALSE(dir.exists("o/a.obj"));
  EXPECT_FALSE(dir.exists("o/b.obj"));
  EXPECT_TRUE(dir.exists("o/keep.obj"));  // read-only files are left
  EXPECT_TRUE(dir.exists("o/other.c"));
  SetFileAttributesA(dir.win("o\\keep.obj").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(ConchTest, ProgramsAndInterpreterCommandsRunAndTheirOutputIsReported) {
  dir.write("a.txt", "hello");
  goldens::Ran ran = Conch("type a.txt");
  EXPECT_EQ(ran.out, Activity("type") + CmdLine("type a.txt") + Plain("hello") + "result 0 0\n");
  ran = Conch("copy a.txt b.txt");
  EXPECT_EQ(ran.code, 0);
  EXPECT_EQ(dir.read("b.txt"), "hello");
  dir.mkdir("empty");
  EXPECT_EQ(Conch("rd empty").code, 0);
  EXPECT_FALSE(dir.exists("empty"));
  ran = Conch("set");
  EXPECT_EQ(ran.code, 0);
  EXPECT_NE(ran.out.find("message plain \"\" -1 -1 0 \""), std::string::npos);
  // A program of ours, found along the search path, with its exit code as the result.
  ran = Conch("striker");
  EXPECT_EQ(ran.out, Activity("striker") + CmdLine("striker") + Plain("") + Plain("STRIKER 1 0") + "result 0 0\n");
  ran = Conch("cmdbox onlyadir");
  EXPECT_EQ(ran.out, Activity("cmdbox") + CmdLine("cmdbox onlyadir") + Error("", "Command could not be performed") +
                         "result 4 1\n");
  EXPECT_EQ(ran.code, 1);
}

// What a program writes to its standard output and error reaches the build line by line: lines
// of the diagnostic form as errors and warnings at their place, the others as plain lines. A
// program that failed after reporting an error of that form gets no "could not be performed".
TEST_F(ConchTest, ProgramOutputIsReportedLineByLine) {
  goldens::FakePrograms fakes;
  fakes.Add("syntaxy", "echo 'checking a.c'\necho './x.sh: 3: Syntax error: \"(\" unexpected' >&2\nprintf 'no end'\nexit 2\n");
  goldens::Ran ran = Conch("syntaxy");
  EXPECT_EQ(ran.out, Activity("syntaxy") + CmdLine("syntaxy") + Plain("checking a.c") +
                         Plain("./x.sh: 3: Syntax error: \\\"(\\\" unexpected") + Plain("no end") +
                         Error("", "Command could not be performed") + "result 4 2\n");
  EXPECT_EQ(ran.code, 2);

  fakes.Add("diags", "printf 'a.c(12) : error undefined name\\r\\nsub\\\\b.c(3): warning C4101: unused\\n'\n"
                     "printf 'x.c(7) : fatal error cannot open\\n(not) : error no line\\n'\nexit 1\n");
  ran = Conch("diags");
  EXPECT_EQ(ran.out, Activity("diags") + CmdLine("diags") +
                         "message error \"a.c\" 12 -1 0 \"undefined name\"\n"
                         "message warning \"sub\\\\b.c\" 3 -1 0 \"C4101: unused\"\n"
                         "message fatal \"x.c\" 7 -1 0 \"cannot open\"\n" +
                         Plain("(not) : error no line") + "result 4 1\n");
}

// A program started by the tool gets each argument as the tool was given it: blanks, quotes and a
// backslash before the closing quote (a folder such as C:\My Dir\) included.
TEST_F(ConchTest, ArgumentsReachTheProgramWhole) {
  goldens::FakePrograms fakes;
  fakes.Add("args", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > ran.txt\n");
  goldens::Ran ran = Conch("args \"C:\\My Dir\\\\\" plain \"say \\\"hi\\\"\" C:\\end\\ \"\"");
  EXPECT_EQ(ran.code, 0);
  EXPECT_EQ(dir.read("ran.txt"), "[C:\\My Dir\\]\n[plain]\n[say \"hi\"]\n[C:\\end\\]\n[]\n");
}

TEST_F(ConchTest, NoAssemblerInstalled) {
  const Golden goldens[] = {
      {"masm a.asm;", Activity("masm") + Error("", "There is no identifiable version of MASM installed") + "result 4 1\n", 1},
      {"masm386 a.asm;",
       Activity("masm386") + Error("", "There is no identifiable version of either MASM 6.xx or MASM386 installed") +
           "result 4 1\n",
       1},
  };
  for (const auto& g : goldens) {
    goldens::Ran ran = Conch(g.args);
    EXPECT_EQ(ran.out, g.out) << g.args;
    EXPECT_EQ(ran.code, g.code) << g.args;
  }
}

// A stand-in for the assembler: a script on the search path that prints the banner of the version
// it is given and diagnostics for a source named "bad", reading its arguments from MASM.
class FakeAssemblerTest : public ConchTest {
 protected:
  void Install(const std::string& name, const std::string& version) {
    fakes.Add(name, "echo \"Microsoft (R) Macro Assembler Version " + version + "\"\n"
                    "echo \"Copyright notice of the assembler.\"\n"
                    "echo \"$MASM\" > \"" + fakes.dir().host("args-" + name) + "\"\n"
                    "case \"$MASM\" in *bad*)\n"
                    "  echo \"bad.asm(12) : error A2008: syntax error : in instruction\"\n"
                    "  echo \"bad.asm(14) : warning A4011: multiple .MODEL directives found\"\n"
                    "  exit 3;;\n"
                    "esac\n"
                    "exit 0\n");
  }
  std::string Args(const std::string& name) { return fakes.dir().read("args-" + name); }
  void SetUp() override {
    for (int i = 0; i < 2; ++i) {
      char value[MAX_PATH] = "";
      DWORD n = GetEnvironmentVariableA(kTempNames[i], value, sizeof value);
      savedTemp[i] = n > 0 && n < sizeof value ? std::optional<std::string>(value) : std::nullopt;
      SetEnvironmentVariableA(kTempNames[i], temp.win().c_str());
    }
  }
  void TearDown() override {
    // The temporary folder goes with the case: TEMP and TMP name what they named before (a later
    // case's temporary files would otherwise go to a folder that no longer exists).
    for (int i = 0; i < 2; ++i) SetEnvironmentVariableA(kTempNames[i], savedTemp[i] ? savedTemp[i]->c_str() : nullptr);
    // Every temporary file of the runs is gone.
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((temp.win() + "\\*").c_str(), &found);
    int files = 0;
    if (search != INVALID_HANDLE_VALUE) {
      do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    EXPECT_EQ(files, 0);
  }
  static constexpr const char* kTempNames[2] = {"TEMP", "TMP"};
  std::optional<std::string> savedTemp[2];
  goldens::FakePrograms fakes;
  pftest::TempDir temp;
};

const std::string kBanner = "message plain \"\" -1 -1 0 \"Microsoft (R) Macro Assembler Version 6.11\"\n"
                            "message plain \"\" -1 -1 0 \"Copyright notice of the assembler.\"\n";

TEST_F(FakeAssemblerTest, DiagnosticsBecomeMessagesAndTheExitCodeTheResult) {
  Install("masm", "6.11");
  goldens::Ran ran = Conch("masm /c good.asm");
  EXPECT_EQ(ran.out, Activity("masm") + kBanner + "result 0 0\n");
  EXPECT_EQ(Args("masm"), "/c good.asm\n");
  ran = Conch("masm /c bad.asm");
  EXPECT_EQ(ran.out, Activity("masm") + kBanner +
                         "message error \"bad.asm\" 12 -1 2008 \"syntax error : in instruction\"\n"
                         "message warning \"bad.asm\" 14 -1 4011 \"multiple .MODEL directives found\"\n"
                         "result 4 3\n");
  EXPECT_EQ(ran.code, 3);
  // masm386 without MASM386 takes a MASM of version 6.
  ran = Conch("masm386 /c good.asm");
  EXPECT_EQ(ran.out, Activity("masm386") + kBanner + "result 0 0\n");
}

TEST_F(FakeAssemblerTest, ArgumentLimitsFollowTheVersion) {
  Install("masm", "5.10");
  std::string args129(129, 'a');
  goldens::Ran ran = Conch("masm " + args129);
  EXPECT_EQ(ran.out, Activity("masm") +
                         Error("", "MASM 5.xx will not accept more than 128 characters of command line parameters") +
                         "result 4 1\n");
  ran = Conch("masm386 x.asm");
  EXPECT_EQ(ran.out, Activity("masm386") + Error("", "There is no identifiable version of MASM 6.xx installed") +
                         "result 4 1\n");
}

TEST_F(FakeAssemblerTest, DebugSwitchNamesTheAssemblerUsed) {
  Install("masm", "6.11");
  Install("masm386", "6.11");
  ASSERT_TRUE(WritePrivateProfileStringA("Debug", "DebugMasmCommunication", "1", "conch.INI"));
  goldens::Ran ran = Conch("masm386 /c good.asm");
  EXPECT_EQ(ran.out, Activity("masm386") + "message info \"\" -1 -1 0 \"Using MASM386 version 6.11\"\n" + kBanner +
                         "result 0 0\n");
  EXPECT_EQ(Args("masm386"), "/c good.asm\n");
  std::string args257(257, 'a');
  ran = Conch("masm " + args257);
  EXPECT_EQ(ran.out, Activity("masm") + "message info \"\" -1 -1 0 \"Using MASM version 6.11\"\n" +
                         Error("", "MASM will not accept more than 256 characters of command line parameters") +
                         "result 4 1\n");
  WritePrivateProfileStringA("Debug", "DebugMasmCommunication", nullptr, "conch.INI");
}

}  // namespace
}  // namespace conch_test
