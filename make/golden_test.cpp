// Golden tests of the `tinker` program: each case runs the real binary in a fresh folder with the
// files it needs and compares standard output, standard error, the exit code and files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pftest.h"

// Runs the make program as a child process and checks what it leaves behind. RunTinker is the one
// way to start it: it builds the child's environment and arguments, captures both output streams
// in files inside the test's folder and hands them back with the exit code in a Result. Tests that
// call it more than once in one folder depend on the order of their steps, because files and time
// stamps carry over from run to run. SetTime gives files fixed stamps where a result hangs on
// which file is newer.
extern char** environ;

namespace {

struct Result {
  std::string out, err;
  // Stays -1 when the program could not be started or was ended by a signal; a real exit status
  // lies in 0 to 255, so the two can't be confused.
  int code = -1;
};

// A file that can't be opened reads as an empty string, so a missing capture file looks the same
// as no output.
std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs tinker in `dir` with `arguments`; `environment` adds or replaces variables.
Result RunTinker(const pftest::TempDir& dir, const std::vector<std::string>& arguments,
           const std::map<std::string, std::string>& environment = {}) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    // Names the caller sets are left out here and added below, so that no name appears twice. TEMP
    // and TMP reach the child only when the caller passes them.
    if (!environment.count(name) && name != "TEMP" && name != "TMP") env.push_back(entry);
  }
  for (const auto& [name, value] : environment) env.push_back(name + "=" + value);
  std::vector<char*> envp;
  // The pointers lead into the strings of `env`, which must not grow or change from here until the
  // spawn; the same holds for `args` below.
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  // This is only argv[0]; the file that is started is TINKER_PROGRAM, without a search of PATH.
  std::vector<std::string> args = {"tinker"};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : args) argv.push_back(argument.data());
  argv.push_back(nullptr);

  std::string outPath = dir.host(".out"), errPath = dir.host(".err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the child in the order they are added, so both capture files are opened
  // after the folder change and their paths must be valid from inside that folder.
  posix_spawn_file_actions_addchdir_np(&actions, dir.host().c_str());
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  Result result;
  if (posix_spawn(&pid, TINKER_PROGRAM, &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  result.out = ReadHost(outPath);
  result.err = ReadHost(errPath);
  // Both captures go once they are read, so a later run or check in the same folder doesn't meet
  // them.
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return result;
}

// Sets a file's last write time to a DOS-exact moment: minutes after a fixed day.
void SetTime(const pftest::TempDir& dir, const std::string& name, int minutes) {
  // For example, 180 gives 03:00 on that day. `minutes` must stay below 1440, since hour 24 is not
  // a valid SYSTEMTIME.
  SYSTEMTIME time{};
  time.wYear = 2020;
  time.wMonth = 1;
  time.wDay = 1;
  time.wHour = static_cast<WORD>(minutes / 60);
  time.wMinute = static_cast<WORD>(minutes % 60);
  FILETIME file;
  SystemTimeToFileTime(&time, &file);
  // OPEN_EXISTING means the file must have been written before its time is set.
  HANDLE handle = CreateFileA(dir.win(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A failed assertion returns from this helper only; the calling test goes on.
  ASSERT_NE(handle, INVALID_HANDLE_VALUE) << name;
  SetFileTime(handle, nullptr, nullptr, &file);
  CloseHandle(handle);
}

// Expected on standard error, not standard output, when /nologo is not given.
const char kBanner[] =
    "\nTINKER  Program Maintenance Utility (Console) Version 7.50\nCopyright (c) The Atrium developers.\n"
    "All rights reserved.\n\n";

// Only `makefile` may be null; `out` and `err` are compared as strings, so a case without output
// needs "" there.
struct Case {
  const char* name;
  const char* makefile;  // written as MAKEFILE when not null
  std::vector<std::string> arguments;
  const char* out;
  const char* err;
  int code;
};

// Cases that need nothing but a makefile and the arguments.
const Case kCases[] = {
#include "testdata/golden_cases.inc"
};

// Each row gets its own folder, and the checks don't abort, so one failing row still lets the
// later ones run; the row's name tells them apart.
TEST(TinkerGolden, Table) {
  for (const Case& c : kCases) {
    pftest::TempDir dir;
    if (c.makefile) dir.write("MAKEFILE", c.makefile);
    Result result = RunTinker(dir, c.arguments);
    EXPECT_EQ(result.out, c.out) << c.name;
    EXPECT_EQ(result.err, c.err) << c.name;
    EXPECT_EQ(result.code, c.code) << c.name;
  }
}

TEST(TinkerGolden, ErrorFile) {
  pftest::TempDir dir;
  dir.write("MAKEFILE", "!ERROR stop\n");
  Result result = RunTinker(dir, {"/nologo", "/xerr.txt"});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(dir.read("err.txt"), "\nTINKER fatal error: MAKEFILE(1): stop\nStopping.\n");
  // The error file keeps the letter case it was given in the argument.
  EXPECT_FALSE(dir.exists("ERR.TXT"));
}

TEST(TinkerGolden, UsageAfterBanner) {
  pftest::TempDir dir;
  Result result = RunTinker(dir, {"/?"});
  EXPECT_EQ(result.err, kBanner);
  // A search backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(result.out.rfind("Usage:  TINKER [options] [/f makefile] [/x errfile] [macros] [targets]\n", 0), 0u);
  EXPECT_NE(result.out.find("/t        Change time stamps, but do not build\n"), std::string::npos);
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(RunTinker(dir, {"/HELP"}).out, result.out);
}

TEST(TinkerGolden, MissingMakefileNamedWithF) {
  pftest::TempDir dir;
  Result result = RunTinker(dir, {"/nologo", "/f", "make.mak"});
  EXPECT_EQ(result.err, "\nTINKER fatal error: can't open makefile make.mak\nStopping.\n");
  EXPECT_EQ(result.code, 2);
  // The name on disk is in capitals while the argument is in small letters, so this run also
  // checks that the lookup ignores case, and that /f takes its name without a blank.
  dir.write("MAKE.MAK", "!MESSAGE read\n");
  EXPECT_EQ(RunTinker(dir, {"/nologo", "/fmake.mak"}).out, "read\n");
}

// A NUL byte would cut the line it is in: the makefile, or an included one, is refused where it
// holds one.
TEST(TinkerGolden, NulByteIsAnError) {
  pftest::TempDir dir;
  dir.write("MAKEFILE", std::string("all:\n\techo one\n\techo t\0wo\n", 26));
  Result result = RunTinker(dir, {"/nologo", "/n"});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "\nTINKER fatal error: MAKEFILE(3): a NUL character (byte 0) is not allowed in a makefile ('\\0')\n"
            "Stopping.\n");
  EXPECT_EQ(result.code, 2);
  dir.write("MAKEFILE", "A = 1\n!INCLUDE Sub.Mak\n");
  dir.write("Sub.Mak", std::string("B = 2\n\0\n", 8));
  result = RunTinker(dir, {"/nologo", "/n"});
  EXPECT_EQ(result.err,
            "\nTINKER fatal error: Sub.Mak(2): a NUL character (byte 0) is not allowed in a makefile ('\\0')\n"
            "Stopping.\n");
}

// The message names the macro first, then the reason.
TEST(TinkerGolden, MacroValueTooLong) {
  pftest::TempDir dir;
  // Continued lines of pieces shorter than a token's longest text.
  std::string line = "LONG = ";
  for (int i = 0; i < 40; ++i) line += std::string(1900, static_cast<char>('a' + i % 26)) + " \\\n";
  dir.write("MAKEFILE", "X = 1\n" + line + "\n");
  Result result = RunTinker(dir, {"/nologo"});
  EXPECT_EQ(result.err, "\nTINKER fatal error: MAKEFILE(35): syntax error: \"LONG\": macro definition too long\nStopping.\n");
  EXPECT_EQ(result.code, 2);
}

// Targets built from dependents with set times: /n, /q, /a, /t and the up-to-date message.
TEST(TinkerGolden, TimeStampsDecide) {
  pftest::TempDir dir;
  dir.write("MAKEFILE", "out.txt: in.txt\n\techo building $@\n");
  dir.write("in.txt", "x");
  dir.write("out.txt", "old");
  SetTime(dir, "in.txt", 60);
  SetTime(dir, "out.txt", 120);
  EXPECT_EQ(RunTinker(dir, {"/nologo"}).out, "Target out.txt is up to date.\n");
  Result query = RunTinker(dir, {"/nologo", "/q"});
  EXPECT_EQ(query.code, 0);
  Result all = RunTinker(dir, {"/nologo", "/a", "/n"});
  EXPECT_EQ(all.out, "\techo building out.txt\n");
  EXPECT_EQ(RunTinker(dir, {"/nologo", "/d"}).out, "    in.txt\t[01-01-20 01:00:00]\nTarget out.txt is up to date.\n");
  // in.txt is now at 03:00 and out.txt at 02:00, so the target is out of date and /q answers 255.
  // Neither /q nor /n changes a file, which leaves that state for the /t run.
  SetTime(dir, "in.txt", 180);
  EXPECT_EQ(RunTinker(dir, {"/nologo", "/q"}).code, 255);
  EXPECT_EQ(RunTinker(dir, {"/nologo", "/n"}).out, "\techo building out.txt\n");
  // /t must come last: it makes out.txt the newer file without touching its content, and the final
  // /q then answers 0.
  Result touched = RunTinker(dir, {"/nologo", "/t"});
  EXPECT_EQ(touched.code, 0) << touched.err;
  EXPECT_EQ(dir.read("out.txt"), "old");
  EXPECT_EQ(RunTinker(dir, {"/nologo", "/q"}).code, 0);
}

TEST(TinkerGolden, SuffixOrderChoosesTheRule) {
  pftest::TempDir dir;
  dir.write("MAKEFILE",
            ".SUFFIXES:\n.SUFFIXES: .obj .cpp .c\n.c.obj:\n\tcc-rule $<\n.cpp.obj:\n\tcpp-rule $<\n");
  dir.write("a.c", "");
  dir.write("a.cpp", "");
  EXPECT_EQ(RunTinker(dir, {"/nologo", "/n", "a.obj"}).out, "\tcpp-rule a.cpp\n");
  // Only the order in the .SUFFIXES list changes; the rules stay in place and both sources exist,
  // so the list alone makes the choice.
  dir.write("MAKEFILE", ".SUFFIXES:\n.SUFFIXES: .obj .c .cpp\n.c.obj:\n\tcc-rule $<\n.cpp.obj:\n\tcpp-rule $<\n");
  EXPECT_EQ(RunTinker(dir, {"/nologo", "/n", "a.obj"}).out, "\tcc-rule a.c\n");
}

TEST(TinkerGolden, ErrorInIncludedMakefileNamesIt) {
  pftest::TempDir dir;
  std::string sub;
  for (int i = 1; i < 12; ++i) sub += "L" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  sub += "!ERROR stop in line 12\n";
  dir.write("SUB.MAK", sub);
  dir.write("MAKEFILE", "A = 1\n!INCLUDE SUB.MAK\n");
  Result result = RunTinker(dir, {"/nologo"});
  EXPECT_EQ(result.err, "\nTINKER fatal error: SUB.MAK(12): stop in line 12\nStopping.\n");
  EXPECT_EQ(result.code, 2);
}

TEST(TinkerGolden, ToolsIniIsRead) {
  pftest::TempDir dir;
  dir.write("TOOLS.INI", "[TINKER]\nFROMINI = ini value\n.SUFFIXES: .obj .c\n.c.obj:\n\tini-rule $<\n");
  dir.write("MAKEFILE", "!MESSAGE $(FROMINI)\n");
  dir.write("x.c", "");
  // INIT names the folder of TOOLS.INI. The makefile has neither a target nor a rule for x.obj, so
  // the listed command can only come from the ini file.
  Result result = RunTinker(dir, {"/nologo", "/n", "x.obj"}, {{"INIT", dir.win()}});
  EXPECT_EQ(result.out, "ini value\n\tini-rule x.c\n") << result.err;
  // With /r the macro has no value, so the message is just a line end.
  EXPECT_EQ(RunTinker(dir, {"/nologo", "/r", "/n"}).out, "\n");
}

TEST(TinkerGolden, CommandFailureStopsUnlessIgnored) {
  pftest::TempDir dir;
  dir.write("MAKEFILE", "all: one two\none:\n\tfalse\ntwo:\n\techo two\n");
  Result stopped = RunTinker(dir, {"/nologo"});
  // The output is the echoed command line alone: target `two` is never reached. The command's code
  // 1 becomes the program's own exit code 2.
  EXPECT_EQ(stopped.out, "\tfalse\n");
  EXPECT_EQ(stopped.err, "\nTINKER fatal error: command \"false\" returned with error code 1\nStopping.\n");
  EXPECT_EQ(stopped.code, 2);
  Result ignored = RunTinker(dir, {"/nologo", "/i"});
  EXPECT_EQ(ignored.out, "\tfalse\n\techo two\ntwo\n");
  EXPECT_EQ(ignored.code, 0);
}

TEST(TinkerGolden, InlineFileKept) {
  pftest::TempDir dir;
  dir.write("MAKEFILE", "X = 1\nall:\n\tcat <<in.txt\nline $(X)\n\nlast\n<<KEEP\n");
  Result result = RunTinker(dir, {"/nologo"});
  // The command shows the file's name in place of the inline marker, and the text has its macro
  // expanded and its empty line kept.
  EXPECT_EQ(result.out, "\tcat in.txt\nline 1\n\nlast\n") << result.err;
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(dir.read("in.txt"), "line 1\n\nlast\n");
}

// /k lets a failed nested make go on to the next command.
TEST(TinkerGolden, KeepGoingPastNestedMake) {
  pftest::TempDir dir;
  dir.write("MAKEFILE", "all:\n\t$(MAKE) /nologo /f SUB.MAK\n\techo after\n");
  dir.write("SUB.MAK", "x:\n\tfalse\n");
  std::string program = TINKER_PROGRAM;
  // The nested make is started by its bare name, so the program's folder goes first in PATH.
  // TINKER_PROGRAM must hold a slash for this cut to give a folder.
  std::map<std::string, std::string> path = {
      {"PATH", program.substr(0, program.rfind('/')) + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")}};
  Result going = RunTinker(dir, {"/nologo", "/k"}, path);
  // Outer and nested make write to the same captured file, so this also fixes the order in which
  // their lines reach it.
  EXPECT_EQ(going.out, "\ttinker /nologo /f SUB.MAK\n\tfalse\n\techo after\nafter\n") << going.err;
  EXPECT_EQ(going.code, 0);
  Result stopped = RunTinker(dir, {"/nologo"}, path);
  EXPECT_EQ(stopped.out, "\ttinker /nologo /f SUB.MAK\n\tfalse\n");
  // A search instead of an equality, because the nested make's own error text is in the same
  // stream.
  EXPECT_NE(stopped.err.find("TINKER fatal error: command \"tinker\" returned with error code 2\nStopping.\n"),
            std::string::npos)
      << stopped.err;
  EXPECT_EQ(stopped.code, 2);
}

// A real build with the host's compiler: two sources compiled and linked, then rebuilt only where
// a source changed, and a compile error stops the build.
TEST(TinkerGolden, CompileAndLink) {
  pftest::TempDir dir;
  dir.write("main.c", "int twice(int);\nint main(void) { return twice(21) == 42 ? 0 : 1; }\n");
  dir.write("twice.c", "int twice(int x) { return 2 * x; }\n");
  dir.write("MAKEFILE",
            "OBJS = main.o twice.o\n"
            "prog: $(OBJS)\n"
            "\tcc -o $@ $(OBJS)\n"
            ".SUFFIXES: .o .c\n"
            ".c.o:\n"
            "\tcc -c $<\n");
  Result first = RunTinker(dir, {"/nologo"});
  EXPECT_EQ(first.out, "\tcc -c main.c\n\tcc -c twice.c\n\tcc -o prog main.o twice.o\n") << first.err;
  EXPECT_EQ(first.code, 0);
  ASSERT_TRUE(dir.exists("prog"));
  // Set every stamp apart by minutes, then make one source newer.
  SetTime(dir, "main.c", 60);
  SetTime(dir, "twice.c", 60);
  SetTime(dir, "main.o", 120);
  SetTime(dir, "twice.o", 120);
  SetTime(dir, "prog", 180);
  EXPECT_EQ(RunTinker(dir, {"/nologo"}).out, "Target prog is up to date.\n");
  // twice.c at 04:00 is newer than twice.o at 02:00, while main.o still follows main.c: one
  // compile, then the link.
  SetTime(dir, "twice.c", 240);
  Result second = RunTinker(dir, {"/nologo"});
  EXPECT_EQ(second.out, "\tcc -c twice.c\n\tcc -o prog main.o twice.o\n") << second.err;
  // The second build gave its outputs the current time, so the stamps are put back in order:
  // objects 05:00, program 06:00, then the broken source 07:00.
  SetTime(dir, "main.o", 300);
  SetTime(dir, "twice.o", 300);
  SetTime(dir, "prog", 360);
  dir.write("twice.c", "this is not C\n");
  // Set after the write, which stamps the file anew.
  SetTime(dir, "twice.c", 420);
  Result broken = RunTinker(dir, {"/nologo"});
  EXPECT_EQ(broken.out.rfind("\tcc -c twice.c\n", 0), 0u) << broken.out;
  // The failed compile must keep the link from starting.
  EXPECT_EQ(broken.out.find("cc -o prog"), std::string::npos);
  EXPECT_NE(broken.err.find("TINKER fatal error: command \"cc\" returned with error code 1\nStopping.\n"),
            std::string::npos)
      << broken.err;
  EXPECT_EQ(broken.code, 2);
}

}  // namespace
