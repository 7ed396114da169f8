// The tool-DLL shell with a real tool DLL (a console program built with pf_add_tool_dll), run
// through the runner and called directly: fresh static data per run, nested runs, exit routes,
// console output per run, progress and yield modes, the persistent buffer and the exports.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pftest.h"
#include "runhouse_binding.h"

namespace shell_test {  // the file's helpers and tests keep their names to themselves
namespace {

RunnerBinding& Runner() {
  static RunnerBinding binding;
  static bool loaded = binding.Load();
  EXPECT_TRUE(loaded);
  return binding;
}

// Everything the progress-side callbacks saw, in order ("P20", "Fa.c:0", "T...").
std::vector<std::string>* g_events = nullptr;
int g_cancelAfter = -1;  // answer "cancel" from this progress call on (0-based); -1 never
int g_progressCalls = 0;

int RecordProgress(LONG lines) {
  if (g_events) g_events->push_back("P" + std::to_string(lines));
  int call = g_progressCalls++;
  return g_cancelAfter >= 0 && call >= g_cancelAfter;
}
void RecordFile(const char* name, int level) {
  if (g_events) g_events->push_back("F" + std::string(name) + ":" + std::to_string(level));
}

class ShellTest : public testing::Test {
 protected:
  void SetUp() override {
    rh = &Runner();
    ASSERT_NE(rh->module, nullptr);
    g_reports = &reports;
    g_events = &events;
    g_cancelAfter = -1;
    g_progressCalls = 0;
    cb = RecordingCallbacks();
    cb.ReportProgress = &RecordProgress;
    cb.ReportFile = &RecordFile;
  }
  void TearDown() override {
    g_reports = nullptr;
    g_events = nullptr;
  }
  // Runs the fixture through the runner; answers the tool's own result.
  int Tool(std::vector<std::string> words, int* runCode = nullptr) {
    words.insert(words.begin(), "qnc");
    Args args(std::move(words));
    int rc = rh->RunDll(rh->FindDll("qnc"), args.argc(), args.argv(), &cb);
    if (runCode) *runCode = rc;
    EXPECT_TRUE(rc == 0 || rc == 4) << "runner answered " << rc;
    return rh->GetDllReturnCode();
  }
  std::string Output() const {
    std::string all;
    for (const auto& s : reports.output) all += s;
    return all;
  }
  RunnerBinding* rh = nullptr;
  Reports reports;
  std::vector<std::string> events;
  tToolCallbacks cb{};
};

TEST_F(ShellTest, EveryRunSeesTheStaticDataAsLoaded) {
  EXPECT_EQ(Tool({"count"}), 0);
  EXPECT_EQ(Tool({"count"}), 0);
  EXPECT_EQ(Tool({"count"}), 0);
  ASSERT_EQ(reports.output.size(), 3u);
  for (const auto& line : reports.output) EXPECT_EQ(line, "6 1 as loaded\n");
}

TEST_F(ShellTest, NestedRunGetsFreshDataAndTheOuterRunKeepsItsOwn) {
  EXPECT_EQ(Tool({"nest"}), 0);
  // The nested run wrote through its own callbacks, which the outer run printed to its console.
  ASSERT_EQ(reports.output.size(), 2u);
  EXPECT_EQ(reports.output[0], "nested: 6 1 as loaded\n");
  EXPECT_EQ(reports.output[1], "after 0: 100 7 outer\n");
  reports.output.clear();
  EXPECT_EQ(Tool({"count"}), 0);
  ASSERT_EQ(reports.output.size(), 1u);
  EXPECT_EQ(reports.output[0], "6 1 as loaded\n");
}

TEST_F(ShellTest, ExitInANestedRunEndsOnlyTheNestedRun) {
  EXPECT_EQ(Tool({"nest", "exit", "4"}), 0);
  EXPECT_EQ(Output(), "nested: nested result 4\nafter 4: 100 7 outer\n");
  reports = Reports{};
  EXPECT_EQ(Tool({"nest", "fatal", "R6Thread error"}), 0);
  EXPECT_EQ(Output(), "nested: nested result -1\nafter 4: 100 7 outer\n");
}

TEST_F(ShellTest, ExitAndReturnBecomeTheResult) {
  struct Case {
    std::vector<std::string> words;
    int tool, runner;
  };
  const Case cases[] = {
      {{"exit", "3"}, 3, 4}, {{"ret", "3"}, 3, 4}, {{"exit", "0"}, 0, 0}, {{"ret", "0"}, 0, 0}, {{"exit", "-2"}, -2, 4},
  };
  for (const auto& c : cases) {
    int runCode = -99;
    EXPECT_EQ(Tool(c.words, &runCode), c.tool) << c.words[0] << " " << c.words[1];
    EXPECT_EQ(runCode, c.runner) << c.words[0] << " " << c.words[1];
  }
  // The process is still here, and the DLL runs again as new.
  EXPECT_EQ(Tool({"count"}), 0);
  EXPECT_EQ(reports.output.back(), "6 1 as loaded\n");
}

TEST_F(ShellTest, TerminationRunsTheRunsExitProcedures) {
  EXPECT_EQ(Tool({"atexit"}), 0);
  EXPECT_EQ(Output(), "main\nbye\n");
  reports.output.clear();
  // An exit during termination gives its code.
  EXPECT_EQ(Tool({"atexit", "7"}), 7);
  EXPECT_EQ(Output(), "main\nbye\n");
  reports.output.clear();
  // Procedures of one run are not run again by the next.
  EXPECT_EQ(Tool({"count"}), 0);
  EXPECT_EQ(Output(), "6 1 as loaded\n");
}

// A static object first built during a run is destroyed at the run's end, once per run: the next
// run starts from the data as loaded and builds it again.
TEST_F(ShellTest, StaticObjectsBuiltInARunAreDestroyedAtItsEnd) {
  pftest::TempDir dir;
  std::string file = dir.win("destroyed.txt");
  auto destroyed = [&] {
    std::ifstream in(dir.host("destroyed.txt"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  EXPECT_EQ(Tool({"static", file}), 0);
  EXPECT_EQ(destroyed(), "destroyed 64\n");
  EXPECT_EQ(Tool({"static", file}), 0);
  EXPECT_EQ(destroyed(), "destroyed 64\ndestroyed 64\n");
  // Also when the run ends with exit.
  EXPECT_EQ(Tool({"static", file, "3"}), 3);
  EXPECT_EQ(destroyed(), "destroyed 64\ndestroyed 64\ndestroyed 64\n");
  EXPECT_EQ(Output(), "built 64\nbuilt 64\nbuilt 64\n");
}

TEST_F(ShellTest, FatalErrorsEndTheRunWithMinusOne) {
  struct Case {
    const char* text;
    const char* reported;
  };
  const Case cases[] = {
      {"R6Thread error while starting", "Thread error (out of memory?)"},
      {"R7Semaphore error 5", "Semaphore error (out of memory?)"},
      {"Thread error", "Thread error"},  // the known texts start after two characters
      {"R9 stack overflow", "R9 stack overflow"},
  };
  for (const auto& c : cases) {
    reports = Reports{};
    EXPECT_EQ(Tool({"fatal", c.text}), -1);
    ASSERT_EQ(reports.messages.size(), 1u) << c.text;
    EXPECT_EQ(reports.texts[0], c.reported);
    EXPECT_EQ(reports.messages[0].msgType, eMsgFatalError);
    EXPECT_EQ(reports.messages[0].version, TOOL_MSG_VERSION);
    EXPECT_EQ(reports.messages[0].lineNumber, -1);
    EXPECT_EQ(reports.messages[0].colNumber, -1);
    EXPECT_EQ(reports.messages[0].msgNumber, 0);
  }
  reports = Reports{};
  EXPECT_EQ(Tool({"throw"}), -1);
  ASSERT_EQ(reports.texts.size(), 1u);
  EXPECT_EQ(reports.texts[0], "thrown out of main");
}

TEST_F(ShellTest, ConsoleWritesBecomeOneReportEachAndFilesStayFiles) {
  pftest::TempDir dir;
  std::string file = dir.win("out.txt");
  EXPECT_EQ(Tool({"writes", dir.host("out.txt")}), 0);
  const std::vector<std::string> expected = {"printf 1\n", "fprintf err\n", "puts\n", "c", "d", "fputs", "fwrite"};
  EXPECT_EQ(reports.output, expected);
  EXPECT_EQ(dir.read("out.txt"), "to the file 2");
  // Without an output callback the writes are dropped.
  reports = Reports{};
  cb.ReportOutput = nullptr;
  EXPECT_EQ(Tool({"writes"}), 0);
  EXPECT_TRUE(reports.output.empty());
}

TEST_F(ShellTest, ProgressFollowsTheReportAndYieldModes) {
  struct Case {
    tReportMode report;
    tYieldMode yield;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {reportByFile, yieldNever, {"P20", "Fa.c:0"}},
      {reportByFile, yieldModerate, {"P20", "Fa.c:0"}},
      {reportByFile, yieldOften, {"P10", "P20", "P20", "Fa.c:0", "P5", "P-1"}},
      {reportAll, yieldOften, {"P10", "P20", "Fa.c:0", "P5", "P-1"}},
      {reportAll, yieldNever, {"P10", "P20", "Fa.c:0", "P5"}},
  };
  for (const auto& c : cases) {
    events.clear();
    reports = Reports{};
    cb.LineReportMode = c.report;
    cb.YieldMode = c.yield;
    EXPECT_EQ(Tool({"progress"}), 0);
    EXPECT_EQ(events, c.events) << "modes " << c.report << " " << c.yield;
    EXPECT_EQ(Output(), "answers 0 0 0 0\n");
  }
  // A cancel answer comes back from each call that called out.
  events.clear();
  reports = Reports{};
  g_cancelAfter = 0;
  cb.LineReportMode = reportAll;
  cb.YieldMode = yieldOften;
  EXPECT_EQ(Tool({"progress"}), 0);
  EXPECT_EQ(Output(), "answers 1 1 1 1\n");
}

TEST_F(ShellTest, PollsSeeTheCancelAnswerOnlyWhenYieldingOften) {
  g_cancelAfter = 3;
  cb.YieldMode = yieldOften;
  EXPECT_EQ(Tool({"poll", "10"}), 9);
  EXPECT_EQ(events.size(), 4u);
  events.clear();
  g_progressCalls = 0;
  cb.YieldMode = yieldModerate;
  EXPECT_EQ(Tool({"poll", "10"}), 0);
  EXPECT_TRUE(events.empty());
}

TEST_F(ShellTest, PersistentBufferSurvivesRuns) {
  rh->FreeAllDlls();  // the tool loaded afresh: its buffer starts empty, whatever ran before
  EXPECT_EQ(Tool({"buffer"}), 0);
  EXPECT_EQ(Tool({"buffer"}), 0);
  EXPECT_EQ(Tool({"count"}), 0);
  EXPECT_EQ(Tool({"buffer"}), 0);
  EXPECT_EQ(Output(), "buffer 1\nbuffer 2\n6 1 as loaded\nbuffer 3\n");
}

TEST_F(ShellTest, CommandLineIsReportedWithABlankAfterEachArgument) {
  EXPECT_EQ(Tool({"cmdline", "a", "b"}), 0);
  ASSERT_EQ(reports.messages.size(), 1u);
  EXPECT_EQ(reports.messages[0].msgType, eMsgToolCmdLine);
  EXPECT_EQ(reports.messages[0].fileName, nullptr);
  EXPECT_EQ(reports.messages[0].lineNumber, -1);
  const std::string& text = reports.texts[0];
  const std::string tail = "\\qnc.EXE cmdline a b ";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(ShellTest, ExportsAndTheCallbacksVersionCheck) {
  pftest::TempDir dir;
  std::string log = dir.host("boxes.log");
  setenv("PF_MSGBOX_LOG", log.c_str(), 1);
  HMODULE dll = LoadLibraryA(RunnerBinding::FixtureName("QNCND.DLL").c_str());
  ASSERT_NE(dll, nullptr);
  using Entry = int (*)(int, char**, tToolCallbacks*);
  using Version = int (*)(void);
  for (const char* name : {"DllEntry", "_DllEntry@12", "_QNCEntry"}) EXPECT_NE(GetProcAddress(dll, name), nullptr) << name;
  for (const char* name : {"DllVersion", "_DllVersion@0", "_QNCVersion"}) {
    auto v = reinterpret_cast<Version>(GetProcAddress(dll, name));
    ASSERT_NE(v, nullptr) << name;
    EXPECT_EQ(v(), 0);
  }
  for (const char* name : {"VurIrizoVersion", "_VurIrizoVersion@0", "_VurIrizoVersion"}) {
    auto v = reinterpret_cast<Version>(GetProcAddress(dll, name));
    ASSERT_NE(v, nullptr) << name;
    EXPECT_EQ(v(), 5);
  }
  auto entry = reinterpret_cast<Entry>(GetProcAddress(dll, "DllEntry"));
  cb.version = 2;
  Args args({"qnc", "count"});
  EXPECT_EQ(entry(args.argc(), args.argv(), &cb), 1);
  EXPECT_TRUE(reports.output.empty());
  EXPECT_EQ(entry(args.argc(), args.argv(), nullptr), 1);
  // Called directly with a sound record, the entry runs the program.
  cb.version = TOOL_CALLBACKS_VERSION;
  EXPECT_EQ(entry(args.argc(), args.argv(), &cb), 0);
  EXPECT_EQ(Output(), "6 1 as loaded\n");
  FreeLibrary(dll);
  unsetenv("PF_MSGBOX_LOG");
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Version Control|Fatal Error: IDE Using Improper Version of DLLSHELL"), std::string::npos)
      << text.str();
}

char* Translate(const char* name, int) {
  std::string t = std::string("X:\\") + name;
  char* copy = static_cast<char*>(std::malloc(t.size() + 1));
  std::memcpy(copy, t.c_str(), t.size() + 1);
  return copy;
}
int g_disposed = 0;
void Dispose(char* name) {
  ++g_disposed;
  std::free(name);
}

TEST_F(ShellTest, TranslationGoesThroughTheRunnersHooks) {
  auto reg = reinterpret_cast<decltype(&_RegisterTranslateCallback)>(GetProcAddress(rh->module, "RegisterTranslateCallback"));
  auto regDispose = reinterpret_cast<decltype(&_RegisterDisposeCallback)>(GetProcAddress(rh->module, "_RegisterDisposeCallback"));
  ASSERT_TRUE(reg && regDispose);
  // The runner's default hooks hand back a copy of the name.
  EXPECT_EQ(Tool({"translate", "a.c"}), 0);
  EXPECT_EQ(Output(), "translated a.c\n");
  reports = Reports{};
  reg(&Translate);
  regDispose(&Dispose);
  EXPECT_EQ(Tool({"translate", "a.c"}), 0);
  EXPECT_EQ(Output(), "translated X:\\a.c\n");
  EXPECT_EQ(g_disposed, 1);
  reg(nullptr);
  regDispose(nullptr);
}

TEST_F(ShellTest, FlagWordsAreReadAndTheirOneShotBitsCleared) {
  rh->SetCompilerFlags(COMPILER_FLAG_NEW_BUILD | COMPILER_FLAG_STATE_CHANGED | 8);
  auto setShell = reinterpret_cast<decltype(&_SetShellFlags)>(GetProcAddress(rh->module, "_SetShellFlags"));
  ASSERT_NE(setShell, nullptr);
  setShell(SHELL_FLAG_NEW_BUILD | 1);
  // qnc is a compiler row: the runner itself sets bit 2 at its first run in a directory.
  EXPECT_EQ(Tool({"flags"}), 0);
  EXPECT_EQ(Output(), "flags 11 5 8 1\n");
  rh->SetCompilerFlags(0);
  setShell(0);
}

TEST_F(ShellTest, OnWin32sTheToolSeesTheRunnersEnvironmentBlock) {
  static const char block[] = "TOOLVAR=from the block\0OTHER=1\0";
  auto setEnv = reinterpret_cast<decltype(&_SetRTLEnvironmentVariable)>(GetProcAddress(rh->module, "SetRTLEnvironmentVariable"));
  ASSERT_NE(setEnv, nullptr);
  setEnv(const_cast<char*>(block));
  EXPECT_EQ(Tool({"env", "TOOLVAR"}), 0);  // not on Win32s: the process environment
  setenv("PF_WINVER", "Win32s31", 1);
  EXPECT_EQ(Tool({"env", "TOOLVAR"}), 0);
  EXPECT_EQ(Tool({"env", "HOME"}), 0);
  unsetenv("PF_WINVER");
  EXPECT_EQ(Tool({"env", "TOOLVAR"}), 0);
  setEnv(nullptr);
  EXPECT_EQ(Output(), "env (none)\nenv from the block\nenv (none)\nenv (none)\n");
}

TEST_F(ShellTest, StreamsLeftOpenAreClosedWhenTheRunEnds) {
  pftest::TempDir dir;
  EXPECT_EQ(Tool({"leak", dir.host("left.txt")}), 0);
  // Closed, so its buffered text is in the file.
  EXPECT_EQ(dir.read("left.txt"), "left open");
}

TEST_F(ShellTest, UnloadProcedureRunsWhenTheDllGoes) {
  pftest::TempDir dir;
  EXPECT_EQ(Tool({"unload", dir.host("gone.txt")}), 0);
  EXPECT_FALSE(dir.exists("gone.txt"));
  rh->FreeAllDlls();
  EXPECT_EQ(dir.read("gone.txt"), "unloaded");
}

}  // namespace
}  // namespace shell_test
