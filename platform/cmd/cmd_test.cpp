// Tests of the layer's command interpreter: the real program, started as "cmd.exe /c <line>" on
// a temporary tree, with its standard output, error output, files and exit code.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "pftest.h"

namespace {

// If the program can't be started, RunProgram returns this as constructed: empty texts and code 0.
// A test that expects code 0 and no output still passes those checks, and only the EXPECT_TRUE in
// RunProgram reports the failed start.
struct Outcome {
  std::string out, err;
  DWORD code = 0;
};

// Two directories keep the harness apart from what is tested. Commands work in tree, the current
// directory, while the child's standard streams are files in io, so patterns such as *.obj or a
// recursive delete never meet in.txt, out.txt or err.txt.
class CmdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char buffer[MAX_PATH + 1];
    GetCurrentDirectoryA(sizeof buffer, buffer);
    start = buffer;
    // The child is created without a directory of its own and so starts in this one, which lets
    // the command lines use relative names.
    ASSERT_TRUE(SetCurrentDirectoryA(tree.win().c_str()));
  }
  // gtest calls this before the fixture's members are destroyed, so the process has left tree by
  // the time its destructor runs.
  void TearDown() override { SetCurrentDirectoryA(start.c_str()); }

  // Runs `program line` with standard output and error into files of their own.
  Outcome RunProgram(const std::string& commandLine, const std::string& input = "") {
    Outcome outcome;
    // Written before the loop because in.txt is opened with OPEN_EXISTING. The two output files
    // use CREATE_ALWAYS, so a second run in the same test starts with empty ones.
    io.write("in.txt", input);
    HANDLE handles[3];
    const char* names[3] = {"in.txt", "out.txt", "err.txt"};
    for (int i = 0; i < 3; ++i) {
      handles[i] = CreateFileA(io.win(names[i]).c_str(), i == 0 ? GENERIC_READ : GENERIC_WRITE, FILE_SHARE_READ,
                               nullptr, i == 0 ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      EXPECT_NE(handles[i], INVALID_HANDLE_VALUE);
    }
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = handles[0];
    startup.hStdOutput = handles[1];
    startup.hStdError = handles[2];
    PROCESS_INFORMATION process;
    // CreateProcessA takes a non-const command line, so it gets a writable copy.
    std::string buffer = commandLine;
    bool started = CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                  &process);
    for (HANDLE h : handles) CloseHandle(h);
    EXPECT_TRUE(started) << commandLine << " error " << GetLastError();
    if (!started) return outcome;
    // There is no time limit, so a child that never exits hangs the test. The files are read only
    // after the wait, when the child has finished writing.
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &outcome.code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    outcome.out = io.read("out.txt");
    outcome.err = io.read("err.txt");
    return outcome;
  }
  // The line is appended without added quotes; a case that needs quoting must carry its own.
  Outcome Run(const std::string& line) { return RunProgram("cmd.exe /c " + line); }

  pftest::TempDir tree, io;
  std::string start;
};

TEST_F(CmdTest, InterpreterNamesStartTheLayersInterpreter) {
  for (const char* name : {"cmd.exe", "cmd", "CMD.EXE", "command.com", "C:\\WINDOWS\\SYSTEM32\\CMD.EXE"}) {
    Outcome o = RunProgram(std::string(name) + " /c echo hello");
    EXPECT_EQ(o.out, "hello\n") << name;
    EXPECT_EQ(o.code, 0u) << name;
  }
  // Switches ahead of /c are read; /s takes off the outer quotes.
  EXPECT_EQ(RunProgram("cmd /d /s /c \"echo quoted\"").out, "quoted\n");
  // Without /c the lines of standard input are run.
  Outcome o = RunProgram("cmd", "echo one\r\necho two\nexit 4\necho never\n");
  // The input mixes CRLF and LF endings and both must end a line without leaving a carriage return
  // in the output. The exit on the third line stops the reading, so the fourth prints nothing.
  EXPECT_EQ(o.out, "one\ntwo\n");
  EXPECT_EQ(o.code, 4u);
}

// Command line in, standard output, error output and exit code out.
TEST_F(CmdTest, EchoExitAndSequencing) {
  // Spaces before an operator belong to the echoed text: "echo a & echo b" prints "a " with its
  // space, "echo a&&echo b" does not. A rem takes the whole rest of the line, & included, and exit
  // ends the line before && is looked at.
  struct Case {
    const char* line;
    const char* out;
    const char* err;
    DWORD code;
  } cases[] = {
      {"echo hello  world", "hello  world\n", "", 0},
      {"echo.", "\n", "", 0},
      {"echo.text", "text\n", "", 0},
      {"echo", "ECHO is on.\n", "", 0},
      {"echo off", "", "", 0},
      {"@echo on", "", "", 0},
      {"rem nothing & echo after", "", "", 0},
      {"exit 3", "", "", 3},
      {"exit /b 5", "", "", 5},
      {"echo a & echo b", "a \nb\n", "", 0},
      {"echo a&&echo b", "a\nb\n", "", 0},
      {"exit 2 && echo no", "", "", 2},
      {"/bin/false && echo no || echo yes", "yes\n", "", 0},
      {"/bin/false & echo next", "next\n", "", 0},
      {"/bin/false", "", "", 1},
      {"echo x & /bin/false", "x \n", "", 1},
      {"echo \"a & b\"", "\"a & b\"\n", "", 0},
      {"nosuch_program_t x", "",
       "'nosuch_program_t' is not recognized as an internal or external command,\noperable program or batch file.\n",
       9009 & 0xFF},
      {"dir", "", "'DIR' is not supported by this command interpreter.\n", 1},
  };
  for (const Case& c : cases) {
    // Each case gets a new interpreter, so "echo off" can't affect the cases after it.
    Outcome o = Run(c.line);
    EXPECT_EQ(o.out, c.out) << c.line;
    EXPECT_EQ(o.err, c.err) << c.line;
    // For an unknown program only the low eight bits of 9009 are expected: 9009 - 35 * 256 = 49.
    EXPECT_EQ(o.code, c.code) << c.line;
  }
}

TEST_F(CmdTest, RedirectionAndPipes) {
  // No space stands before >, so none ends up in the file. The later steps build on f.txt as left
  // here.
  EXPECT_EQ(Run("echo first> f.txt").code, 0u);
  EXPECT_EQ(tree.read("f.txt"), "first\n");
  EXPECT_EQ(Run("echo second>>f.txt").code, 0u);
  EXPECT_EQ(tree.read("f.txt"), "first\nsecond\n");
  EXPECT_EQ(Run("type f.txt > \"g h.txt\"").code, 0u);
  EXPECT_EQ(tree.read("g h.txt"), "first\nsecond\n");
  Outcome o = Run("/bin/cat < f.txt");
  EXPECT_EQ(o.out, "first\nsecond\n");
  o = Run("type nosuch.txt 2> e.txt");
  EXPECT_EQ(o.code, 1u);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(tree.read("e.txt"), "The system cannot find the file specified.\n");
  // The message moves from the error file to the output file.
  o = Run("type nosuch.txt 2>&1");
  EXPECT_EQ(o.out, "The system cannot find the file specified.\n");
  o = Run("echo gone > nul");
  EXPECT_EQ(o.out, "");
  // Pipes: output of one stage is the input of the next; the result is the last stage's.
  o = Run("type f.txt | /usr/bin/sort -r | /usr/bin/head -n 1");
  EXPECT_EQ(o.out, "second\n");
  EXPECT_EQ(o.code, 0u);
  // The echo succeeds, yet the code is 1, as /bin/false is the last stage.
  EXPECT_EQ(Run("echo x | /bin/false").code, 1u);
  EXPECT_EQ(Run("echo x >").code, 1u);
}

// The steps share one tree and depend on their order; moving one changes what later ones find.
TEST_F(CmdTest, FilesAndFolders) {
  tree.write("a.obj", "A");
  tree.write("b.obj", "B");
  tree.write("c.c", "C");
  EXPECT_EQ(Run("md out\\deep\\er").code, 0u);
  EXPECT_TRUE(tree.exists("out/deep/er"));
  Outcome o = Run("mkdir out");
  EXPECT_EQ(o.code, 1u);
  EXPECT_EQ(o.err, "A subdirectory or file out already exists.\n");

  o = Run("copy a.obj out");
  EXPECT_EQ(o.out, "        1 file(s) copied.\n");
  EXPECT_EQ(tree.read("out/a.obj"), "A");
  // Only the two .obj files directly in tree count, not the copy already in out.
  o = Run("copy /y *.obj out\\deep");
  EXPECT_EQ(o.out, "        2 file(s) copied.\n");
  EXPECT_EQ(tree.read("out/deep/b.obj"), "B");
  EXPECT_EQ(Run("copy a.obj+b.obj+c.c all.txt").code, 0u);
  EXPECT_EQ(tree.read("all.txt"), "ABC");
  o = Run("copy nosuch.obj x");
  EXPECT_EQ(o.code, 1u);
  EXPECT_EQ(o.err, "The system cannot find the file specified.\n");
  EXPECT_EQ(o.out, "        0 file(s) copied.\n");
  EXPECT_EQ(Run("copy a.obj a.obj").err, "The file cannot be copied onto itself.\n");

  EXPECT_EQ(Run("ren all.txt all.lst").code, 0u);
  EXPECT_TRUE(tree.exists("all.lst"));
  // The folder comes from the first argument alone, so a.obj becomes a.o inside out. A path in the
  // new name is a syntax error, as the next check shows.
  EXPECT_EQ(Run("ren out\\*.obj *.o").code, 0u);
  EXPECT_TRUE(tree.exists("out/a.o"));
  EXPECT_EQ(Run("ren c.c out\\c.c").err, "The syntax of the command is incorrect.\n");
  // Fails because all.lst exists from the earlier rename.
  EXPECT_EQ(Run("ren c.c all.lst").code, 1u);

  EXPECT_EQ(Run("del /q *.obj").code, 0u);
  EXPECT_FALSE(tree.exists("a.obj"));
  EXPECT_FALSE(tree.exists("b.obj"));
  EXPECT_TRUE(tree.exists("c.c"));
  // A missing file gives a message but still exit code 0, unlike copy and type.
  o = Run("erase nosuch.obj");
  EXPECT_EQ(o.code, 0u);
  EXPECT_EQ(o.err, "Could Not Find " + tree.win("nosuch.obj") + "\n");
  tree.write("ro.txt", "r");
  // chmod needs the host form of the path, while the expected messages use the Windows form.
  chmod(tree.host("ro.txt").c_str(), 0444);
  o = Run("del ro.txt");
  EXPECT_EQ(o.code, 1u);
  EXPECT_EQ(o.err, tree.win("ro.txt") + "\nAccess is denied.\n");
  EXPECT_EQ(Run("del /f ro.txt").code, 0u);
  EXPECT_FALSE(tree.exists("ro.txt"));

  o = Run("rd out");
  EXPECT_EQ(o.code, 1u);
  EXPECT_EQ(o.err, "The directory is not empty.\n");
  EXPECT_EQ(Run("rmdir /s /q out").code, 0u);
  EXPECT_FALSE(tree.exists("out"));
  EXPECT_EQ(Run("rd out").err, "The system cannot find the file specified.\n");
}

TEST_F(CmdTest, DirectoryChangesAndConditions) {
  tree.write("sub/here.txt", "x");
  // The file has no line end, so the path printed by the bare cd follows the x directly.
  Outcome o = Run("cd sub && type here.txt && cd");
  EXPECT_EQ(o.out, "x" + tree.win("sub") + "\n");
  o = Run("cd nosuch || echo failed");
  EXPECT_EQ(o.err, "The system cannot find the path specified.\n");
  EXPECT_EQ(o.out, "failed\n");
  EXPECT_EQ(Run("cd nosuch").code, 1u);

  // A false condition skips the whole rest of the line, also past &. "errorlevel N" holds for
  // codes of N or more: after /bin/false, 1 is true and 2 is false, and the untaken if leaves the
  // code at 1.
  struct Case {
    const char* line;
    const char* out;
    DWORD code;
  } cases[] = {
      {"if exist sub\\here.txt echo yes", "yes\n", 0},
      {"if exist sub\\*.txt echo yes & echo also", "yes \nalso\n", 0},
      {"if not exist sub\\here.txt echo yes & echo also", "", 0},
      {"if not exist none.txt echo no", "no\n", 0},
      {"if \"a\"==\"a\" echo same", "same\n", 0},
      {"if a == b echo same", "", 0},
      {"if /i ABC==abc echo same", "same\n", 0},
      {"if not \"a\"==\"b\" echo differ", "differ\n", 0},
      {"/bin/false & if errorlevel 1 echo failed", "failed\n", 0},
      {"/bin/false & if errorlevel 2 echo failed", "", 1},
      {"if not errorlevel 1 echo fine", "fine\n", 0},
      {"if defined PATH echo set", "set\n", 0},
      {"if exist", "", 1},
  };
  for (const Case& c : cases) {
    Outcome o = Run(c.line);
    EXPECT_EQ(o.out, c.out) << c.line;
    EXPECT_EQ(o.code, c.code) << c.line;
  }
}

TEST_F(CmdTest, VariablesAndBatchFiles) {
  SetEnvironmentVariableA("CMDTEST_V", "value");
  // An undefined name stays as typed, percent signs included, and so does a lone percent sign.
  Outcome o = Run("echo %CMDTEST_V% %CMDTEST_NONE% 100%");
  EXPECT_EQ(o.out, "value %CMDTEST_NONE% 100%\n");
  // A space before & would become part of the value. The second set lists by prefix, showing the
  // inherited variable beside the new one.
  o = Run("set CMDTEST_W=two words& set CMDTEST_");
  EXPECT_EQ(o.out, "CMDTEST_V=value\nCMDTEST_W=two words\n");
  o = Run("set CMDTEST_NONE");
  EXPECT_EQ(o.err, "Environment variable CMDTEST_NONE not defined\n");
  EXPECT_EQ(o.code, 1u);
  // The variable lives in the test process, so it is removed to keep it from later tests.
  SetEnvironmentVariableA("CMDTEST_V", nullptr);

  tree.write("build.bat",
             "@echo off\r\n"
             ":label\r\n"
             "rem a comment\r\n"
             "echo %0 got %1 and %2, all: %*\r\n"
             "echo 50%% done > half.txt\r\n"
             "if \"%3\"==\"\" exit /b 6\r\n"
             "echo not reached\r\n");
  o = Run("build one two");
  // %0 is the full path although the line says just "build". With two arguments %3 is empty, so
  // exit /b 6 runs.
  EXPECT_EQ(o.out, tree.win("build.bat") + " got one and two, all: one two\n");
  EXPECT_EQ(tree.read("half.txt"), "50% done \n");
  EXPECT_EQ(o.code, 6u);
  o = Run("\"" + tree.win("build.bat") + "\" a b c & echo after");
  // Here %3 is c, so the last line of the batch file is reached, and control then returns to the
  // calling line for "echo after".
  EXPECT_EQ(o.out, tree.win("build.bat") + " got a and b, all: a b c\nnot reached\nafter\n");
}

}  // namespace
