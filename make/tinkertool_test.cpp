// The make utility as a tool DLL: makefiles run in process through the tool runner, their output
// reported through the callbacks and their exit codes as results; through toolhost and directly.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pftest.h"
#include "runhouse.h"

namespace {

void WriteFile(const pftest::TempDir& dir, const std::string& name, const std::string& text) {
  std::ofstream(dir.host(name), std::ios::binary) << text;
}

// toolhost's report lines and exit code for one run in `dir`.
struct HostRun {
  std::string out;
  int code = -1;
};

HostRun RunToolhost(const pftest::TempDir& dir, const std::string& arguments) {
  HostRun run;
  std::vector<std::string> argv = {TOOLHOST_PROGRAM};
  for (const std::string& word : pftest::Words(arguments)) argv.push_back(word);
  pftest::RunOptions o;
  o.cwd = dir.host();
  o.err = pftest::RunOptions::kWithOut;
  pftest::RunResult r = pftest::Run(argv, o);
  run.code = r.code;
  run.out = r.out;
  return run;
}

TEST(TinkerTool, MakefileRunsThroughToolhost) {
  pftest::TempDir dir;
  WriteFile(dir, "a.mak", "X = one\nall: b\n\techo all $(X)\nb:\n\t@echo b done\n");
  HostRun run = RunToolhost(dir, "tinker /nologo /f a.mak");
  EXPECT_EQ(run.out,
            "output \"\\n\"\n"
            "activity \"echo\" \"Vantorix Command Line Emulator Version 7.00a1\" \"Copyright (C) Vantorix Corporation. All rights reserved.\" 1792\n"
            "message info \"\" -1 -1 0 \"b done\"\n"
            "output \"\\techo all one\\n\"\n"
            "activity \"echo\" \"Vantorix Command Line Emulator Version 7.00a1\" \"Copyright (C) Vantorix Corporation. All rights reserved.\" 1792\n"
            "message info \"\" -1 -1 0 \"all one\"\n"
            "result 0 0\n")
      << run.out;
  EXPECT_EQ(run.code, 0);
}

TEST(TinkerTool, ExitCodesAreResults) {
  pftest::TempDir dir;
  WriteFile(dir, "bad.mak", "all:\n\t@exit 3\n");
  // The whole command line as one argument, as the build client passes it.
  HostRun run = RunToolhost(dir, "tinker '/nologo /f bad.mak'");
  EXPECT_EQ(run.out,
            "output \"\\n\"\n"
            "activity \"exit\" \"Vantorix Command Line Emulator Version 7.00a1\" \"Copyright (C) Vantorix Corporation. All rights reserved.\" 1792\n"
            "message cmdline null -1 -1 0 \"exit 3\"\n"
            "message error \"\" -1 -1 0 \"Command could not be performed\"\n"
            // The make's fatal error reaches the build as a message; only "Stopping." stays output.
            "message fatal \"\" -1 -1 0 \"command \\\"exit\\\" returned with error code 3\"\n"
            "output \"Stopping.\\n\"\n"
            "result 4 2\n");
  EXPECT_EQ(run.code, 2);

  run = RunToolhost(dir, "tinker /nologo /f missing.mak");
  EXPECT_NE(run.out.find("can't open makefile missing.mak"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("result 4 2\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.code, 2);

  run = RunToolhost(dir, "tinker /nologo /q /f bad.mak");
  EXPECT_EQ(run.code, 255) << run.out;
}

// A failed command's tool that reported no error of its own gets one, so that the build counts
// it; the make's fatal errors while a makefile is read name the makefile and line.
TEST(TinkerTool, FailuresAlwaysReachTheBuildAsErrors) {
  pftest::TempDir dir;
  WriteFile(dir, "quiet.mak", "all:\n\tsh -c 'exit 4'\n\techo never\n");
  HostRun run = RunToolhost(dir, "tinker /nologo /f quiet.mak");
  // The shell tool says its command could not be performed: that is the tool's error.
  EXPECT_NE(run.out.find("message error \"\" -1 -1 0 \"Command could not be performed\"\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("never"), std::string::npos) << run.out;
  EXPECT_EQ(run.code, 2);

  WriteFile(dir, "bad.mak", "X = 1\n!ENDIF\nall:\n");
  run = RunToolhost(dir, "tinker /nologo /f bad.mak");
  EXPECT_NE(run.out.find("message fatal \"bad.mak\" 2 -1 0 \"syntax error: \\\"!ENDIF\\\": no !IF is open for this directive\"\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.code, 2);

  // A compiler row's tool (the shell's fixture in the runner's test folder, which takes the
  // command's text as one word it does not know) that ends with 2 and reports no message.
  std::string fixture = std::string("C:") + RUNHOUSE_FIXTURE_DIR + "/QNCND.DLL";
  for (char& c : fixture)
    if (c == '/') c = '\\';
  WriteFile(dir, "tool.mak", "all:\n\tqnc exit 3\n");
  run = RunToolhost(dir, "-l 'qnc=" + fixture + "' tinker /nologo /f tool.mak");
  // Its console line comes first (the build does not show a tool's console otherwise).
  EXPECT_NE(run.out.find("message plain \"\" -1 -1 0 \"unknown command exit 3\"\n"
                         "message error \"\" -1 -1 0 \"command \\\"qnc\\\" failed with error code 2 and reported no error\"\n"
                         "message fatal \"\" -1 -1 0 \"command \\\"qnc\\\" returned with error code 2\"\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.code, 2);

  // A failed tool whose console says why in the diagnostic form: that line is the error (a tool's
  // name in the file's place names no file), and no note is added.
  WriteFile(dir, "said.mak", "all:\n\tqnc LINK : error cannot open x.obj\n");
  run = RunToolhost(dir, "-l 'qnc=" + fixture + "' tinker /nologo /f said.mak");
  EXPECT_NE(run.out.find("message error \"\" -1 -1 0 \"cannot open x.obj\"\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("reported no error"), std::string::npos) << run.out;
  EXPECT_EQ(run.code, 2);
}

// toolhost's reports split into runs, each ending with its result line.
std::vector<std::string> Runs(const std::string& out) {
  std::vector<std::string> runs;
  size_t start = 0;
  for (size_t at = 0; (at = out.find("result ", at)) != std::string::npos;) {
    if (at != 0 && out[at - 1] != '\n') {
      ++at;
      continue;
    }
    size_t end = out.find('\n', at);
    end = end == std::string::npos ? out.size() : end + 1;
    runs.push_back(out.substr(start, end - start));
    start = at = end;
  }
  return runs;
}

// Runs in one process through toolhost, the DLL loaded once: each run, whatever the one before
// it defined, ended with or was stopped in, reports exactly what a run in a fresh process does.
TEST(TinkerTool, EveryRunInOneProcessMatchesAFreshProcess) {
  pftest::TempDir dir;
  WriteFile(dir, "a.mak", "X = one\nall: b\n\techo all $(X) [$(Y)]\nb:\n\t@echo b done\n");
  WriteFile(dir, "c.mak", "all:\n\techo step one\n\t@echo step two\n");
  const std::string defined = RunToolhost(dir, "tinker /nologo /f a.mak Y=first").out;
  const std::string plain = RunToolhost(dir, "tinker /nologo /f a.mak").out;
  const std::string failed = RunToolhost(dir, "tinker /nologo /f missing.mak").out;
  ASSERT_NE(defined.find("[first]"), std::string::npos) << defined;
  ASSERT_NE(plain.find("[]"), std::string::npos) << plain;

  // The same run twice.
  HostRun twice = RunToolhost(dir, "tinker /nologo /f a.mak Y=first --next tinker /nologo /f a.mak Y=first");
  EXPECT_EQ(Runs(twice.out), (std::vector<std::string>{defined, defined}));
  EXPECT_EQ(twice.code, 0);

  // A run after a run with a macro of the command line and after a failed run.
  HostRun afterFailure = RunToolhost(
      dir, "tinker /nologo /f a.mak Y=first --next tinker /nologo /f missing.mak --next tinker /nologo /f a.mak");
  EXPECT_EQ(Runs(afterFailure.out), (std::vector<std::string>{defined, failed, plain}));
  EXPECT_EQ(afterFailure.code, 0);

  // Runs that failed while the makefile was read and while the targets were walked, each followed
  // by a plain run.
  WriteFile(dir, "syntax.mak", "X = defined before the error\n!ENDIF\nall:\n");
  WriteFile(dir, "cycle.mak", "Y = cycle\nall: a\na: all\n\techo never\n");
  const std::string syntax = RunToolhost(dir, "tinker /nologo /f syntax.mak").out;
  const std::string cycle = RunToolhost(dir, "tinker /nologo /f cycle.mak").out;
  ASSERT_NE(syntax.find("no !IF is open for this directive"), std::string::npos) << syntax;
  ASSERT_NE(cycle.find("cycle in dependency tree for target all"), std::string::npos) << cycle;
  HostRun afterEach = RunToolhost(dir,
                                  "tinker /nologo /f syntax.mak --next tinker /nologo /f a.mak --next "
                                  "tinker /nologo /f cycle.mak --next tinker /nologo /f a.mak");
  EXPECT_EQ(Runs(afterEach.out), (std::vector<std::string>{syntax, plain, cycle, plain}));
  EXPECT_EQ(afterEach.code, 0);

  // A run stopped by the runner's cancel flag after its first command, then a plain run.
  // The cancel comes with the first command's echo line; the command itself still runs.
  HostRun cancelled = RunToolhost(dir, "-c 'echo step one' tinker /nologo /f c.mak --next tinker /nologo /f a.mak");
  std::vector<std::string> runs = Runs(cancelled.out);
  ASSERT_EQ(runs.size(), 2u) << cancelled.out;
  EXPECT_NE(runs[0].find("step one"), std::string::npos) << runs[0];
  EXPECT_EQ(runs[0].find("step two"), std::string::npos) << runs[0];
  // Stopped by the build's cancel: no error of the make's, the text stays console output.
  EXPECT_NE(runs[0].find("TINKER fatal error: terminated by user\\n"), std::string::npos) << runs[0];
  EXPECT_EQ(runs[0].find("message fatal"), std::string::npos) << runs[0];
  EXPECT_NE(runs[0].find(" 2\n"), std::string::npos) << runs[0];
  EXPECT_EQ(runs[1], plain);
  EXPECT_EQ(cancelled.code, 0);
}

std::string g_reported;
void Collect(const char* text) { g_reported += text ? text : "(null)"; }
// Commands run as tools in process: the shell tool's echo comes as an informational message, the
// make's fatal errors as fatal-error messages.
void CollectMessage(const tToolMsg* msg) {
  if (msg && msg->msgType == eMsgInfo) g_reported += std::string(msg->msgText ? msg->msgText : "") + "\n";
  if (msg && msg->msgType == eMsgFatalError) g_reported += std::string("fatal: ") + (msg->msgText ? msg->msgText : "") + "\n";
}

int RunInProcess(const std::vector<std::string>& words) {
  tToolCallbacks callbacks{};
  callbacks.version = TOOL_CALLBACKS_VERSION;
  callbacks.ReportOutput = &Collect;
  callbacks.ReportMessage = &CollectMessage;
  std::vector<std::string> copy = words;
  std::vector<char*> argv;
  for (std::string& word : copy) argv.push_back(word.data());
  argv.push_back(nullptr);
  g_reported.clear();
  int rc = _RunDll(_FindDll("tinker"), static_cast<int>(copy.size()), argv.data(), &callbacks);
  return rc == RUNDLL_OK || rc == RUNDLL_TOOL_FAILED ? _GetDllReturnCode() : -100 - rc;
}

// A second run in the same process starts from the state at load: the first run's command-line
// macro, its fatal end and its inline-file list leave nothing behind.
TEST(TinkerTool, RunsInOneProcessStartFresh) {
  pftest::TempDir dir;
  WriteFile(dir, "a.mak", "all:\n\t@echo [$(X)]\n");
  char previous[MAX_PATH];
  GetCurrentDirectoryA(sizeof previous, previous);
  ASSERT_TRUE(SetCurrentDirectoryA(dir.win("").c_str()));

  EXPECT_EQ(RunInProcess({"tinker", "/nologo /f a.mak X=first"}), 0);
  EXPECT_EQ(g_reported, "\n[first]\n");
  EXPECT_EQ(RunInProcess({"tinker", "/nologo", "/f", "nothere.mak"}), 2);
  EXPECT_EQ(g_reported, "\nfatal: can't open makefile nothere.mak\nStopping.\n");
  EXPECT_EQ(RunInProcess({"tinker", "/nologo", "/f", "a.mak"}), 0);
  EXPECT_EQ(g_reported, "\n[]\n");

  SetCurrentDirectoryA(previous);
  _FreeAllDlls();
  // The layer's libraries that only the tool brought in stay: the reaper threads of the programs
  // it started may still be finishing inside them.
  void* kept = dlopen("libpfkernel.so", RTLD_LAZY | RTLD_NOLOAD);
  EXPECT_NE(kept, nullptr);
  if (kept) dlclose(kept);
}

}  // namespace
