// A debugged console program gets the console a windowed program's start gives it: its output
// goes to the console window's pipe, not to the debugger's own output, while the debugging events
// stay as they are.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <windows.h>

#include "pf/w32dbg.h"
#include "pfi/consolehost.h"

namespace {

struct Seen {
  int calls = 0;
  pf::ConsoleStart start;
};
Seen g_seen;

bool RecordingHost(const pf::ConsoleStart& start) {
  ++g_seen.calls;
  g_seen.start = start;
  return true;  // the test owns the two ends now
}

// The kit's program debugged to its end; answers the exit code, or -1 when it could not start.
struct DebugRun {
  bool started = false;
  DWORD exitCode = 0;
  std::vector<std::string> debugStrings;
};

DebugRun DebugKitProgram(STARTUPINFOA* si, DWORD flags) {
  DebugRun run;
#ifdef PF_W32DBG_KIT_DIR
  std::string exe = std::string(PF_W32DBG_KIT_DIR) + "/hello.exe";
  std::string cmd = "hello.exe";
  PROCESS_INFORMATION pi{};
  if (!w32dbg::CreateProcessA(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS | flags,
                              nullptr, nullptr, si, &pi))
    return run;
  run.started = true;
  for (;;) {
    DEBUG_EVENT ev{};
    if (!w32dbg::WaitForDebugEvent(&ev, INFINITE)) break;
    if (ev.dwDebugEventCode == OUTPUT_DEBUG_STRING_EVENT) {
      std::string text(ev.u.DebugString.nDebugStringLength, '\0');
      SIZE_T got = 0;
      w32dbg::ReadProcessMemory(pi.hProcess, ev.u.DebugString.lpDebugStringData, text.data(), text.size(), &got);
      text.resize(got);
      while (!text.empty() && text.back() == '\0') text.pop_back();
      run.debugStrings.push_back(text);
    }
    const bool last = ev.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT;
    if (last) run.exitCode = ev.u.ExitProcess.dwExitCode;
    w32dbg::ContinueDebugEvent(ev.dwProcessId, ev.dwThreadId, DBG_CONTINUE);
    if (last) break;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
#else
  (void)si;
  (void)flags;
#endif
  return run;
}

std::string ReadToEnd(int fd) {
  std::string all;
  char buf[512];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    all.append(buf, static_cast<size_t>(n));
  }
  return all;
}

class DebuggedConsole : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef PF_W32DBG_KIT_DIR
    GTEST_SKIP() << "the kit is not built (no clang and lld)";
#endif
    previous_ = pf::GetConsoleHost();
    pf::SetConsoleHost(&RecordingHost);
    g_seen = Seen();
  }
  void TearDown() override {
    pf::SetConsoleHost(previous_);
    if (g_seen.calls) {
      close(g_seen.start.input);
      close(g_seen.start.output);
    }
  }
  pf::ConsoleHostProc previous_ = nullptr;
};

TEST_F(DebuggedConsole, OutputGoesToItsConsoleWindowAndTheEventsStay) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  DebugRun run = DebugKitProgram(&si, 0);
  if (!run.started) GTEST_SKIP() << "the emulator could not start the kit's program";
  ASSERT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.start.title, "hello.exe");
  // The debugger's thread waits for debug events: the window has a thread of its own, and it
  // leaves the keyboard to the debugger.
  EXPECT_TRUE(g_seen.start.ownThread);
  EXPECT_EQ(g_seen.start.show, SW_SHOWNOACTIVATE);
  EXPECT_EQ(g_seen.start.process, nullptr);
  EXPECT_TRUE(g_seen.start.crlfInput);
  EXPECT_EQ(ReadToEnd(g_seen.start.output), "hello\n");
  EXPECT_EQ(run.exitCode, 7u);
  EXPECT_EQ(run.debugStrings, std::vector<std::string>{"hi"});
}

TEST_F(DebuggedConsole, StartUpDataAndFlagsDecideAsWithoutDebugging) {
  STARTUPINFOA titled{};
  titled.cb = sizeof titled;
  titled.lpTitle = const_cast<char*>("Kit");
  titled.dwFlags = STARTF_USESHOWWINDOW;
  titled.wShowWindow = SW_SHOWNORMAL;
  DebugRun run = DebugKitProgram(&titled, 0);
  if (!run.started) GTEST_SKIP() << "the emulator could not start the kit's program";
  ASSERT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.start.title, "Kit");
  EXPECT_EQ(g_seen.start.show, SW_SHOWNORMAL);
  EXPECT_EQ(ReadToEnd(g_seen.start.output), "hello\n");
  close(g_seen.start.input);
  close(g_seen.start.output);
  g_seen = Seen();

  // No console window: the program's own standard handles, a hidden start, a detached one.
  STARTUPINFOA handles{};
  handles.cb = sizeof handles;
  handles.dwFlags = STARTF_USESTDHANDLES;
  STARTUPINFOA hidden{};
  hidden.cb = sizeof hidden;
  hidden.dwFlags = STARTF_USESHOWWINDOW;
  hidden.wShowWindow = SW_HIDE;
  STARTUPINFOA plain{};
  plain.cb = sizeof plain;
  struct Case {
    STARTUPINFOA* si;
    DWORD flags;
  } cases[] = {{&handles, 0}, {&hidden, 0}, {&plain, DETACHED_PROCESS}, {&plain, CREATE_NO_WINDOW}};
  for (const Case& c : cases) {
    DebugRun quiet = DebugKitProgram(c.si, c.flags);
    EXPECT_TRUE(quiet.started);
    EXPECT_EQ(quiet.exitCode, 7u);
    EXPECT_EQ(g_seen.calls, 0) << "flags " << c.flags << ", start-up flags " << c.si->dwFlags;
  }
}

}  // namespace
