// The console a started console program gets, by one rule for the ordinary start and the debugger's:
// a console parent's child shares the parent's standard handles; a windowed parent's child, or one
// started with CREATE_NEW_CONSOLE, gets a console window; handles in the start-up data win; a
// detached, windowless or hidden start gets no window; a window learns the program's exit code on
// both paths. The kit's console program writes "hello" to its standard output, says "hi" to the
// debugger and ends with 7.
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
  return true;  // the test owns the two ends and the handle now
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

struct KitRun {
  bool started = false;
  DWORD exitCode = 0;
  std::vector<std::string> debugStrings;  // the debugger's start only
};

enum class Path { Ordinary, Debugger };

std::string KitProgram() {
#ifdef PF_W32DBG_KIT_DIR
  return std::string(PF_W32DBG_KIT_DIR) + "/hello.exe";
#else
  return std::string();
#endif
}

KitRun RunKitProgram(Path path, STARTUPINFOA* si, DWORD flags) {
  KitRun run;
  std::string exe = KitProgram();
  std::string cmd = "hello.exe";
  PROCESS_INFORMATION pi{};
  if (path == Path::Ordinary) {
    if (!::CreateProcessA(exe.c_str(), cmd.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr, si, &pi)) return run;
    run.started = true;
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
    GetExitCodeProcess(pi.hProcess, &run.exitCode);
  } else {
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
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return run;
}

// An anonymous pipe of the layer; the test reads the read end to its end.
struct LayerPipe {
  HANDLE read = nullptr, write = nullptr;
  LayerPipe() { EXPECT_TRUE(CreatePipe(&read, &write, nullptr, 0)); }
  ~LayerPipe() {
    if (write) CloseHandle(write);
    if (read) CloseHandle(read);
  }
  std::string Drain() {
    CloseHandle(write);
    write = nullptr;
    std::string all;
    char buf[512];
    DWORD got = 0;
    while (ReadFile(read, buf, sizeof buf, &got, nullptr) && got) all.append(buf, got);
    return all;
  }
};

class ChildConsoles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (KitProgram().empty()) GTEST_SKIP() << "the kit is not built (no clang and lld)";
    previousHost_ = pf::GetConsoleHost();
    pf::SetConsoleHost(&RecordingHost);
    g_seen = Seen();
  }
  void TearDown() override {
    pf::SetConsoleHost(previousHost_);
    AllocConsole();  // a console program again, as the test program started
    CloseSeen();
  }
  static void CloseSeen() {
    if (!g_seen.calls) return;
    close(g_seen.start.input);
    close(g_seen.start.output);
    if (g_seen.start.process) CloseHandle(g_seen.start.process);
    g_seen = Seen();
  }
  pf::ConsoleHostProc previousHost_ = nullptr;
};

TEST_F(ChildConsoles, TheParentsKindTheFlagsAndTheStartUpDataDecideOnBothPaths) {
  enum Where { Window, Parent, Given };
  enum StartUp { Plain, Handles, Hidden, Titled };
  struct Case {
    const char* what;
    bool windowedParent;
    DWORD flags;
    StartUp startUp;
    Where output;
  } cases[] = {
      {"a console parent's child shares its console", false, 0, Plain, Parent},
      {"a windowed parent's child gets a console window", true, 0, Plain, Window},
      {"the start-up data's title captions the window", true, 0, Titled, Window},
      {"CREATE_NEW_CONSOLE gives a console parent's child a window", false, CREATE_NEW_CONSOLE, Plain, Window},
      {"DETACHED_PROCESS gives a windowed parent's child none", true, DETACHED_PROCESS, Plain, Parent},
      {"CREATE_NO_WINDOW gives a windowed parent's child none", true, CREATE_NO_WINDOW, Plain, Parent},
      {"a hidden start gets no window", true, 0, Hidden, Parent},
      {"handles in the start-up data win over a window", true, 0, Handles, Given},
      {"handles in the start-up data win over CREATE_NEW_CONSOLE", false, CREATE_NEW_CONSOLE, Handles, Given},
      {"handles in the start-up data win over a shared console", false, 0, Handles, Given},
  };
  const HANDLE ownOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  for (Path path : {Path::Ordinary, Path::Debugger}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(path == Path::Ordinary ? "ordinary start: " : "debugger's start: ") + c.what);
      // A windowed program has no console of its own; a console program that frees its console is one.
      ASSERT_TRUE(c.windowedParent ? FreeConsole() : AllocConsole());
      // The parent's own output, and the handles the start-up data may give, are pipes the test reads.
      LayerPipe parent, given;
      ASSERT_TRUE(SetStdHandle(STD_OUTPUT_HANDLE, parent.write));
      STARTUPINFOA si{};
      si.cb = sizeof si;
      if (c.startUp == Handles) {
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        si.hStdOutput = si.hStdError = given.write;
      } else if (c.startUp == Hidden) {
        si.dwFlags = STARTF_USESHOWWINDOW;
        si.wShowWindow = SW_HIDE;
      } else if (c.startUp == Titled) {
        si.lpTitle = const_cast<char*>("Kit");
      }
      KitRun run = RunKitProgram(path, &si, c.flags);
      SetStdHandle(STD_OUTPUT_HANDLE, ownOutput);
      if (!run.started) GTEST_SKIP() << "the emulator could not start the kit's program";
      EXPECT_EQ(run.exitCode, 7u);
      if (path == Path::Debugger) {
        EXPECT_EQ(run.debugStrings, std::vector<std::string>{"hi"});
      }
      const std::string toParent = parent.Drain(), toGiven = given.Drain();
      ASSERT_EQ(g_seen.calls, c.output == Window ? 1 : 0);
      const std::string toWindow = c.output == Window ? ReadToEnd(g_seen.start.output) : std::string();
      EXPECT_EQ(toWindow, c.output == Window ? "hello\n" : "");
      EXPECT_EQ(toParent, c.output == Parent ? "hello\n" : "");
      EXPECT_EQ(toGiven, c.output == Given ? "hello\n" : "");
      if (c.output == Window) {
        EXPECT_EQ(g_seen.start.title, c.startUp == Titled ? "Kit" : "hello.exe");
        EXPECT_TRUE(g_seen.start.crlfInput);
        // The debugger's thread waits for debug events and drives the program: its window has a
        // thread of its own, leaves the keyboard to the debugger and takes no process handle (the
        // exit comes as a debug event).
        EXPECT_EQ(g_seen.start.ownThread, path == Path::Debugger);
        EXPECT_EQ(g_seen.start.show, path == Path::Debugger ? SW_SHOWNOACTIVATE : SW_SHOWNORMAL);
        EXPECT_EQ(g_seen.start.process != nullptr, path == Path::Ordinary);
        // Either way the window learns the exit code: from the handle, or from the exit event.
        DWORD code = 0;
        if (path == Path::Ordinary) {
          EXPECT_TRUE(GetExitCodeProcess(g_seen.start.process, &code));
        } else {
          ASSERT_TRUE(g_seen.start.exitNote);
          EXPECT_TRUE(g_seen.start.exitNote->Wait(&code));
        }
        EXPECT_EQ(code, 7u);
      }
      CloseSeen();
    }
  }
}

}  // namespace
