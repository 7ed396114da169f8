// Starting processes: the program search, command lines, environment blocks, current folders,
// standard handles, waits, exit codes and termination. The child is pfproc_child (child_main.cpp).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "childproc.h"
#include "pfi/config.h"
#include "pfi/fdobject.h"
#include "pfi/journal.h"
#include "pfi/paths.h"
#include "pftest.h"

namespace {

std::string ChildHost() { return pftest::ProgramDir() + "/pfproc_child"; }
std::string ChildWin() { return pf::ToWindows(ChildHost()); }
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string ReadAll(HANDLE h) {
  auto obj = pf::LookupFd(h);
  std::string out;
  char buf[4096];
  ssize_t n;
  while (obj && (n = read(obj->fd(), buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

struct Result {
  bool started = false;
  DWORD error = 0;
  std::string out;
  DWORD exitCode = 0;
};

// Runs a command line with standard output and error on one pipe, waits, and collects the result.
Result RunChild(const char* app, const std::string& cmdline, const char* envBlock = nullptr, const char* dir = nullptr,
           DWORD flags = 0) {
  Result res;
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE r, w;
  if (!CreatePipe(&r, &w, &sa, 0)) return res;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = nullptr;
  si.hStdOutput = w;
  si.hStdError = w;
  PROCESS_INFORMATION pi = {};
  std::string line = cmdline;
  res.started = CreateProcessA(app, cmdline.empty() ? nullptr : line.data(), nullptr, nullptr, TRUE, flags,
                               const_cast<char*>(envBlock), dir, &si, &pi);
  res.error = res.started ? 0 : GetLastError();
  CloseHandle(w);
  if (res.started) {
    res.out = ReadAll(r);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &res.exitCode));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  CloseHandle(r);
  return res;
}

std::string ValueOf(const std::string& out, const std::string& key) {
  for (const std::string& l : Lines(out)) {
    if (l.compare(0, key.size() + 1, key + "=") == 0) return l.substr(key.size() + 1);
  }
  return "<missing " + key + ">";
}

std::vector<std::string> EnvLines(const std::string& out) {
  std::vector<std::string> env;
  for (const std::string& l : Lines(out)) {
    if (l.compare(0, 4, "env:") == 0) env.push_back(l.substr(4));
  }
  return env;
}

TEST(Process, ChildWritesToAPipeAndEndsWithItsExitCode) {
  size_t handles = pf::HandleCount();
  std::string line = Quoted(ChildWin()) + "   report  7 ";
  Result r = RunChild(nullptr, line);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exitCode, 7u);
  // The child answers exactly the text it was given, blanks included.
  EXPECT_EQ(ValueOf(r.out, "cmdline"), line);
  EXPECT_EQ(ValueOf(r.out, "startup"), "256,0");

  Result e = RunChild(nullptr, Quoted(ChildWin()) + " exit 300");
  ASSERT_TRUE(e.started);
  EXPECT_EQ(e.exitCode, 300u & 0xFF);  // the host keeps eight bits of an exit code
  EXPECT_EQ(pf::HandleCount(), handles);

  auto journal = pf::JournalEntries("process");
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal[journal.size() - 2], line);
}

TEST(Process, ArgumentsAreTheRuntimeSplittingAndNeverAShell) {
  std::string line = Quoted(ChildWin()) + " args a \"b c\" d\\\"e \"\" ;echo x |y >out $(z) caf\xE9";
  Result r = RunChild(nullptr, line);
  ASSERT_TRUE(r.started);
  std::vector<std::string> want = {"[" + ChildWin() + "]", "[args]", "[a]", "[b c]", "[d\"e]", "[]", "[;echo]",
                                   "[x]", "[|y]", "[>out]", "[$(z)]", "[caf\xC3\xA9]"};
  EXPECT_EQ(Lines(r.out), want);
  pftest::TempDir none;
  EXPECT_FALSE(none.exists("out"));
}

TEST(Process, ApplicationNameAndCommandLineTogether) {
  // The application name chooses the program; argv[0] is still the command line's first token.
  Result r = RunChild(ChildWin().c_str(), "whatever.exe args x");
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{"[whatever.exe]", "[args]", "[x]"}));

  // Without a command line the application name is the command line.
  Result alone = RunChild(ChildWin().c_str(), "");
  ASSERT_TRUE(alone.started);
  EXPECT_EQ(alone.exitCode, 100u);
}

// A search fixture: scripts named "pftool" that run the child, in folders of the search order.
class Search : public ::testing::Test {
 protected:
  void SetUp() override {
    oldDir_ = pf::CurrentDir();
    const char* p = getenv("PATH");
    oldPath_ = p ? p : "";
    ASSERT_EQ(pf::SetCurrentDir(cur_.win()), 0u);
    SetEnvironmentVariableA("PATH", (onPath_.win() + ";" + cur_.win() + "\\nothing").c_str());
    systemDir_ = pf::WindowsDirHost() + "/system";
  }
  void TearDown() override {
    pf::SetCurrentDir(oldDir_);
    setenv("PATH", oldPath_.c_str(), 1);
    unlink((systemDir_ + "/pftool").c_str());
  }
  // Writes an executable script `name` in host folder `dir` that prints its arguments.
  static void Tool(const std::string& dir, const std::string& name = "pftool") {
    std::string path = dir + "/" + name;
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fprintf(f, "#!%s args\n", ChildHost().c_str());
    fclose(f);
    chmod(path.c_str(), 0755);
  }
  // The host file the script ran from (the interpreter's second argument), or the error.
  static std::string Which(const char* app, const std::string& line) {
    Result r = RunChild(app, line);
    if (!r.started) return "error " + std::to_string(r.error);
    auto lines = Lines(r.out);
    return lines.size() > 2 ? lines[2].substr(1, lines[2].size() - 2) : "?";
  }

  pftest::TempDir cur_, onPath_;
  std::string oldDir_, oldPath_, systemDir_;
};

TEST_F(Search, FindsProgramsWithAndWithoutExe) {
  Tool(onPath_.host());
  std::string viaPath = onPath_.host() + "/pftool";
  for (const char* line : {"pftool", "pftool.exe", "PFTOOL.EXE a", "pftool. x", "\"pftool\" y"})
    EXPECT_EQ(Which(nullptr, line), viaPath) << line;
  EXPECT_EQ(Which(nullptr, "nosuchtool"), "error 2");
  // The host's own PATH form (':'-separated host folders) is understood too.
  setenv("PATH", ("/nonexistent:" + onPath_.host()).c_str(), 1);
  EXPECT_EQ(Which(nullptr, "pftool"), viaPath);
  SetEnvironmentVariableA("PATH", onPath_.win().c_str());
  EXPECT_EQ(Which(nullptr, "pftool.bat"), "error 2");  // only .exe and .com name bare host files

  // Earlier folders win: the system folder before PATH, the current folder before the system one.
  Tool(systemDir_);
  EXPECT_EQ(Which(nullptr, "pftool"), systemDir_ + "/pftool");
  Tool(cur_.host());
  EXPECT_EQ(Which(nullptr, "pftool"), cur_.host() + "/pftool");
}

TEST_F(Search, FindsTheProgramsOwnFolderFirstAndTakesPathsAsGiven) {
  // The test program's folder holds the child.
  Result r = RunChild(nullptr, "pfproc_child.exe exit 9");
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exitCode, 9u);

  // A name with a folder is not searched for.
  Tool(onPath_.host());
  EXPECT_EQ(Which(nullptr, onPath_.win("pftool.EXE") + " z"), onPath_.host() + "/pftool");
  EXPECT_EQ(Which(nullptr, ".\\pftool"), "error 2");
  EXPECT_EQ(Which(nullptr, cur_.win("missing\\pftool.exe")), "error 3");
  // An application name is taken relative to the current folder, without search or ".exe".
  EXPECT_EQ(Which("pftool", "pftool"), "error 2");
  Tool(cur_.host());
  EXPECT_EQ(Which("pftool", "pftool"), cur_.host() + "/pftool");
  EXPECT_EQ(Which("PFTOOL.exe", "pftool"), cur_.host() + "/pftool");
}

TEST_F(Search, FilesThatCannotRunAreRefused) {
  cur_.write("readme.txt", "just text\n");
  cur_.write("notes", "MZ not for this host\n");
  chmod(cur_.host("notes").c_str(), 0755);
  EXPECT_EQ(Which(nullptr, "readme.txt"), "error 193");
  EXPECT_EQ(Which(nullptr, "notes.exe"), "error 193");
  cur_.mkdir("folder.exe");
  EXPECT_EQ(Which(nullptr, "folder"), "error 2");

  struct Case {
    const char* line;
    UINT answer;
  } cases[] = {{"readme.txt", ERROR_BAD_FORMAT}, {"nosuchtool x", ERROR_FILE_NOT_FOUND},
               {"C:\\nosuchfolder\\x\\tool.exe", ERROR_PATH_NOT_FOUND}};
  for (const Case& c : cases) EXPECT_EQ(WinExec(c.line, 1), c.answer) << c.line;
  EXPECT_GT(WinExec((Quoted(ChildWin()) + " exit 0").c_str(), 1), 31u);
}

TEST(Process, ChildRunsInTheFolderGiven) {
  pftest::TempDir dir;
  dir.mkdir("Sub Folder");
  char real[4096];
  ASSERT_NE(realpath(dir.host("Sub Folder").c_str(), real), nullptr);
  // The folder is a Windows path, found without regard to case.
  std::string winDir = dir.win("SUB FOLDER");
  Result r = RunChild(nullptr, Quoted(ChildWin()) + " report", nullptr, winDir.c_str());
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(ValueOf(r.out, "cwd"), real);

  Result bad = RunChild(nullptr, Quoted(ChildWin()) + " report", nullptr, dir.win("missing").c_str());
  EXPECT_FALSE(bad.started);
  EXPECT_EQ(bad.error, static_cast<DWORD>(ERROR_DIRECTORY));
}

// A batch file given to CreateProcessA runs in the command interpreter with its arguments as
// given (%1 as written, quotes and all; %~1 without them): one the interpreter would read as more
// than text (an '&' or '|' in it) reaches the batch file whole and runs nothing else; one it would
// change even quoted is refused.
TEST(Process, BatchFilesRunInTheCommandInterpreter) {
  if (access((pftest::ProgramDir() + "/pfcmd").c_str(), X_OK) != 0) GTEST_SKIP() << "the layer's interpreter is not built";
  pftest::TempDir dir;
  dir.write("Show Args.BAT", "@echo off\r\necho [%1] [%2]\r\n");
  dir.write("fixed.bat", "@echo ran\r\n");
  dir.write("bare.bat", "@echo off\r\necho [%~1] [%~2] %1\r\n");
  dir.write("exit3.cmd", "@exit 3\r\n");
  struct Case {
    const char* app;  // relative to the folder, or null
    const char* line;  // "@" stands for the folder
    DWORD error;
    const char* out;
    DWORD exitCode;
  } cases[] = {
      {nullptr, "\"@\\Show Args.BAT\" one \"two words\"", 0, "[one] [\"two words\"]\n", 0},
      {nullptr, "\"@\\bare.bat\" \"a b\" \"two words\"", 0, "[a b] [two words] \"a b\"\n", 0},
      {"fixed.bat", "fixed.bat a&b c|d", 0, "ran\n", 0},
      {nullptr, "@\\exit3.cmd", 0, "", 3},
      {nullptr, "\"@\\Show Args.BAT\" 100%", ERROR_INVALID_PARAMETER, "", 0},
      {nullptr, "\"@\\Show Args.BAT\" \"say \\\"hi\\\"\"", ERROR_INVALID_PARAMETER, "", 0},
  };
  const std::string folder = dir.win();
  for (const Case& c : cases) {
    std::string line = c.line;
    if (size_t at = line.find('@'); at != std::string::npos) line.replace(at, 1, folder);
    std::string app = c.app ? folder + "\\" + c.app : std::string();
    Result r = RunChild(c.app ? app.c_str() : nullptr, line, nullptr, folder.c_str());
    EXPECT_EQ(r.error, c.error) << line;
    if (c.error) continue;
    EXPECT_EQ(r.out, c.out) << line;
    EXPECT_EQ(r.exitCode, c.exitCode) << line;
  }
}

TEST(Process, EnvironmentBlockOrInheritedEnvironment) {
  const char block[] = "zeta=last\0PFT_ONE=1\0Alpha=caf\xE9 au lait\0\0";
  Result r = RunChild(nullptr, Quoted(ChildWin()) + " report", block);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(EnvLines(r.out), (std::vector<std::string>{"Alpha=caf\xE9 au lait", "PFT_ONE=1", "zeta=last"}));

  SetEnvironmentVariableA("PFT_INHERITED", "yes");
  Result inh = RunChild(nullptr, Quoted(ChildWin()) + " report");
  SetEnvironmentVariableA("PFT_INHERITED", nullptr);
  ASSERT_TRUE(inh.started);
  auto env = EnvLines(inh.out);
  EXPECT_NE(std::find(env.begin(), env.end(), "PFT_INHERITED=yes"), env.end());
  // The start-up variables are the child's own business: they do not stay in its environment.
  EXPECT_EQ(inh.out.find("PF_CMDLINE"), std::string::npos);
}

TEST(Process, StillActiveWhileRunningThenTheExitCode) {
  HANDLE inR, inW;
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  ASSERT_TRUE(CreatePipe(&inR, &inW, &sa, 0));
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = inR;
  PROCESS_INFORMATION pi = {};
  std::string line = Quoted(ChildWin()) + " hold";
  ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi));
  CloseHandle(inR);
  EXPECT_NE(pi.dwProcessId, 0u);
  EXPECT_EQ(GetProcessId(pi.hProcess), pi.dwProcessId);

  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 30), static_cast<DWORD>(WAIT_TIMEOUT));
  HANDLE both[2] = {pi.hProcess, pi.hThread};
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  // OpenProcess on the child gives another handle to the same process.
  HANDLE again = OpenProcess(PROCESS_ALL_ACCESS, FALSE, pi.dwProcessId);
  ASSERT_NE(again, nullptr);

  CloseHandle(inW);  // the child reads to the end of its input and exits 0
  EXPECT_EQ(WaitForSingleObject(again, 20000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 0u);
  for (HANDLE h : {again, pi.hThread, pi.hProcess}) CloseHandle(h);
}

TEST(Process, TerminateEndsTheChildWithTheGivenCode) {
  HANDLE inR, inW;
  ASSERT_TRUE(CreatePipe(&inR, &inW, nullptr, 0));
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = inR;
  PROCESS_INFORMATION pi = {};
  std::string line = Quoted(ChildWin()) + " hold";
  ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi));
  ASSERT_TRUE(TerminateProcess(pi.hProcess, 42));
  EXPECT_EQ(WaitForSingleObject(pi.hThread, 20000), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 42u);
  SetLastError(0);
  EXPECT_FALSE(TerminateProcess(pi.hProcess, 1));  // already ended
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  for (HANDLE h : {inR, inW, pi.hThread, pi.hProcess}) CloseHandle(h);

  SetLastError(0);
  EXPECT_FALSE(TerminateProcess(inR, 1));  // closed, and never a process
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// A tied child goes with the thread that started it; an untied one stays.
TEST(Process, TiedChildEndsWithTheThreadThatStartedIt) {
  HANDLE inR, inW;
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  ASSERT_TRUE(CreatePipe(&inR, &inW, &sa, 0));
  PROCESS_INFORMATION tied = {}, free = {};
  std::thread starter([&] {
    for (auto [flags, pi] : {std::pair{DWORD(PF_CREATE_TIED_TO_PARENT), &tied}, std::pair{DWORD(0), &free}}) {
      STARTUPINFOA si = {};
      si.cb = sizeof si;
      si.dwFlags = STARTF_USESTDHANDLES;
      si.hStdInput = inR;
      std::string line = Quoted(ChildWin()) + " hold";
      EXPECT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr, &si, pi));
    }
  });
  starter.join();
  ASSERT_NE(tied.hProcess, nullptr);
  ASSERT_NE(free.hProcess, nullptr);
  EXPECT_EQ(WaitForSingleObject(tied.hProcess, 20000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(free.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  CloseHandle(inW);  // the untied child reads to the end of its input and exits
  EXPECT_EQ(WaitForSingleObject(free.hProcess, 20000), WAIT_OBJECT_0);
  for (HANDLE h : {inR, tied.hThread, tied.hProcess, free.hThread, free.hProcess}) CloseHandle(h);
}

TEST(Process, SuspendedChildRunsOnlyWhenResumed) {
  HANDLE r, w;
  ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  si.wShowWindow = 7;
  si.hStdOutput = w;
  PROCESS_INFORMATION pi = {};
  std::string line = Quoted(ChildWin()) + " report 5";
  ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr, &si,
                             &pi));
  CloseHandle(w);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 50), static_cast<DWORD>(WAIT_TIMEOUT));
  DWORD avail = 1;
  ASSERT_TRUE(PeekNamedPipe(r, nullptr, 0, nullptr, &avail, nullptr));
  EXPECT_EQ(avail, 0u);
  EXPECT_EQ(pf::ResumeChildThread(pi.hProcess), static_cast<DWORD>(-1));  // a process, not its thread
  EXPECT_EQ(pf::ResumeChildThread(pi.hThread), 1u);
  EXPECT_EQ(pf::ResumeChildThread(pi.hThread), 0u);
  std::string out = ReadAll(r);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(code, 5u);
  EXPECT_EQ(ValueOf(out, "startup"), "257,7");
  for (HANDLE h : {r, pi.hThread, pi.hProcess}) CloseHandle(h);
}

TEST(Process, ChildInheritsTheStandardHandlesSetByDefault) {
  HANDLE r, w;
  ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
  HANDLE oldOut = GetStdHandle(STD_OUTPUT_HANDLE), oldErr = GetStdHandle(STD_ERROR_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, w);
  SetStdHandle(STD_ERROR_HANDLE, w);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::string line = Quoted(ChildWin()) + " cat";
  BOOL ok = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  SetStdHandle(STD_OUTPUT_HANDLE, oldOut);
  SetStdHandle(STD_ERROR_HANDLE, oldErr);
  CloseHandle(w);
  ASSERT_TRUE(ok);
  // Standard input was not set up, so the child reads an empty input.
  EXPECT_EQ(ReadAll(r), "done");
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
  for (HANDLE h : {r, pi.hThread, pi.hProcess}) CloseHandle(h);
}

TEST(Process, CreationFlags) {
  struct Case {
    DWORD flags;
    DWORD error;  // 0: the child runs
  } cases[] = {
      {CREATE_NEW_CONSOLE | HIGH_PRIORITY_CLASS, 0},
      {DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | CREATE_DEFAULT_ERROR_MODE, 0},
      {CREATE_NO_WINDOW | IDLE_PRIORITY_CLASS, 0},
      {DEBUG_PROCESS, ERROR_NOT_SUPPORTED},
      {DEBUG_ONLY_THIS_PROCESS, ERROR_NOT_SUPPORTED},
      {CREATE_UNICODE_ENVIRONMENT, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    Result r = RunChild(nullptr, Quoted(ChildWin()) + " exit 4", nullptr, nullptr, c.flags);
    EXPECT_EQ(r.error, c.error) << std::hex << c.flags;
    if (c.error == 0) {
      EXPECT_EQ(r.exitCode, 4u) << std::hex << c.flags;
    }
  }
}

TEST(Process, BadRequestsFailWithTheDocumentedCodes) {
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  char line[] = "nosuchprogram.exe";
  SetLastError(0);
  EXPECT_FALSE(CreateProcessA(nullptr, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // "cmd.exe" is the layer's own interpreter when it is built (its tests are in platform/cmd).

  DWORD code;
  EXPECT_FALSE(GetExitCodeProcess(reinterpret_cast<HANDLE>(0x4444440), &code));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(OpenProcess(PROCESS_ALL_ACCESS, FALSE, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Process, CurrentProcessAndItsCommandLine) {
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(GetCurrentProcess(), &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_EQ(GetProcessId(GetCurrentProcess()), GetCurrentProcessId());
  EXPECT_EQ(WaitForSingleObject(GetCurrentProcess(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  HANDLE self = OpenProcess(PROCESS_ALL_ACCESS, FALSE, GetCurrentProcessId());
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(GetProcessId(self), GetCurrentProcessId());
  CloseHandle(self);

  // Started by the test runner, not by the layer: the host arguments joined with the platform's
  // quoting, the program as a Windows path.
  std::string line = GetCommandLineA();
  EXPECT_EQ(GetCommandLineA(), GetCommandLineA());
  std::string me = pf::ToWindows(pftest::ProgramDir() + "/pfproc_tests");
  EXPECT_EQ(line.compare(0, me.size(), me), 0) << line;

  STARTUPINFOA si;
  GetStartupInfoA(&si);
  EXPECT_EQ(si.cb, sizeof si);
  EXPECT_EQ(si.dwFlags, 0u);
  GetStartupInfoA(nullptr);
}

TEST(Process, ExitCodesOfChildrenEndedBySignals) {
  struct Case {
    int siCode, status;
    DWORD code;
  } cases[] = {{CLD_EXITED, 0, 0}, {CLD_EXITED, 255, 255}, {CLD_KILLED, SIGSEGV, 0xC0000005},
               {CLD_DUMPED, SIGFPE, 0xC0000094}, {CLD_KILLED, SIGINT, 0xC000013A}, {CLD_KILLED, SIGTERM, 0xC000000F}};
  for (const Case& c : cases) EXPECT_EQ(pf::ExitCodeFromHost(c.siCode, c.status), c.code) << c.status;
}


// 32-bit Windows console images run under the emulator through the PE runner, with their output
// on the handles given and their exit code; a windowed image is refused with ERROR_NOT_SUPPORTED,
// other "MZ" files with ERROR_BAD_EXE_FORMAT, without anything started.
#ifdef PFPROC_KIT_DIR
class WindowsImages : public testing::Test {
 protected:
  void SetUp() override {
    if (access((std::string(PFPROC_KIT_DIR) + "/hello.exe").c_str(), R_OK) != 0 || !pftest::HaveTool("qemu-i386"))
      GTEST_SKIP() << "the kit or qemu-i386 is missing";
  }
  // A copy of the kit's program with the 16-bit word at `offset` of its PE optional header set.
  std::string PatchedCopy(const char* name, size_t offset, uint16_t value) {
    std::string bytes;
    {
      FILE* f = fopen((std::string(PFPROC_KIT_DIR) + "/hello.exe").c_str(), "rb");
      char buf[65536];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
      fclose(f);
    }
    uint32_t at = static_cast<unsigned char>(bytes[60]) | (static_cast<unsigned char>(bytes[61]) << 8);
    size_t where = at + 24 + offset;
    bytes[where] = static_cast<char>(value & 0xFF);
    bytes[where + 1] = static_cast<char>(value >> 8);
    dir_.write(name, bytes);
    return dir_.win(name);
  }
  pftest::TempDir dir_;
};

TEST_F(WindowsImages, ConsoleImageRunsUnderTheEmulator) {
  const std::string exe = pf::ToWindows(std::string(PFPROC_KIT_DIR) + "/hello.exe");
  Result r = RunChild(nullptr, Quoted(exe));
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.out, "hello\n");
  EXPECT_EQ(r.exitCode, 7u);
  // Named with its application name and a command line of its own.
  r = RunChild(exe.c_str(), "hello.exe");
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.out, "hello\n");
  EXPECT_EQ(r.exitCode, 7u);
}

TEST_F(WindowsImages, ImagesTheEmulatorCannotRunAreRefused) {
  const size_t kSubsystem = 68;
  struct Case {
    std::string path;
    DWORD error;
  } cases[] = {
      {PatchedCopy("windowed.exe", kSubsystem, 2), ERROR_NOT_SUPPORTED},   // a program with windows
      {PatchedCopy("native.exe", kSubsystem, 1), ERROR_BAD_EXE_FORMAT},    // no subsystem the emulator runs
      {PatchedCopy("pe32plus.exe", 0, 0x20b), ERROR_BAD_EXE_FORMAT},       // a 64-bit image
  };
  dir_.write("short.exe", "MZ");
  for (const Case& c : cases) {
    Result r = RunChild(c.path.c_str(), Quoted(c.path));
    EXPECT_FALSE(r.started) << c.path;
    EXPECT_EQ(r.error, c.error) << c.path;
  }
  Result r = RunChild(dir_.win("short.exe").c_str(), "short.exe");
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.error, static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
  EXPECT_EQ(WinExec(Quoted(cases[0].path).c_str(), SW_SHOW), 0u);  // "out of resources": no better answer
}
#endif

}  // namespace

// Whether a program is built on the layer (it takes Windows paths) or is the host's (it takes
// host paths): by the libraries it needs; -1 for a program that is nowhere.
TEST(Process, ProgramsOfTheLayerAreToldFromTheHostsOwn) {
  EXPECT_EQ(pf_is_layer_program(pf::ToWindows(ChildHost()).c_str()), 1);
  EXPECT_EQ(pf_is_layer_program("C:\\bin\\sh"), 0);
  EXPECT_EQ(pf_is_layer_program("C:\\no\\such\\program.exe"), -1);
  EXPECT_EQ(pf_is_layer_program(nullptr), -1);
}
