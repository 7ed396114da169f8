// Console control handlers (signals, handler thread, chain order, default end) and console calls.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "pfi/fdobject.h"

namespace {

// What the handlers saw: (handler name, event, thread id), in call order.
struct Call {
  char who;
  DWORD event;
  DWORD thread;
};

// Guards g_calls, which handlers append to on the watcher thread while the test thread clears,
// waits on and copies it.
std::mutex g_lock;
std::condition_variable g_changed;
std::vector<Call> g_calls;

// Logs the call before handing `answer` back to the dispatcher, so g_calls keeps the order of the
// chain. FALSE passes the event on to the handler registered before this one; TRUE ends the walk.
BOOL Record(char who, DWORD event, BOOL answer) {
  std::lock_guard<std::mutex> g(g_lock);
  g_calls.push_back({who, event, GetCurrentThreadId()});
  g_changed.notify_all();
  return answer;
}

BOOL WINAPI PassA(DWORD e) { return Record('a', e, FALSE); }
BOOL WINAPI TakeB(DWORD e) { return Record('b', e, TRUE); }
BOOL WINAPI PassC(DWORD e) { return Record('c', e, FALSE); }
BOOL WINAPI TakeAll(DWORD e) { return Record('t', e, TRUE); }
// Leaves no record and is missing from TearDown's list: it is registered only inside the death
// test's child process.
BOOL WINAPI PassOnly(DWORD) { return FALSE; }

// Waits (with a real time-out) until `n` handler calls have been recorded; answers the calls.
std::vector<Call> WaitForCalls(size_t n) {
  // The count runs from SetUp, not from the previous wait, so a second wait asks for the total. A
  // time-out also returns, with fewer calls than asked, which is why the tests check the result
  // before indexing into it.
  std::unique_lock<std::mutex> g(g_lock);
  g_changed.wait_for(g, std::chrono::seconds(10), [&] { return g_calls.size() >= n; });
  return g_calls;
}

std::string Who(const std::vector<Call>& calls) {
  std::string s;
  for (const auto& c : calls) s += c.who;
  return s;
}

class CtrlHandlerTest : public testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard<std::mutex> g(g_lock);
    g_calls.clear();
  }
  void TearDown() override {
    // The handler list belongs to the process and accepts duplicates, and one removal takes out
    // one entry. Repeating until the call fails keeps a handler from leaking into the next test,
    // even when an assertion ended this one early.
    for (PHANDLER_ROUTINE h : {PassA, TakeB, PassC, TakeAll}) {
      while (SetConsoleCtrlHandler(h, FALSE)) {
      }
    }
    // A null handler with FALSE clears the ignore-Ctrl+C flag and leaves the list alone.
    SetConsoleCtrlHandler(nullptr, FALSE);
  }
};

TEST_F(CtrlHandlerTest, SigintRunsTheChainLastFirstOnAnotherThread) {
  ASSERT_TRUE(SetConsoleCtrlHandler(PassA, TRUE));
  ASSERT_TRUE(SetConsoleCtrlHandler(TakeB, TRUE));
  ASSERT_TRUE(SetConsoleCtrlHandler(PassC, TRUE));
  ASSERT_EQ(kill(getpid(), SIGINT), 0);
  auto calls = WaitForCalls(2);
  ASSERT_EQ(Who(calls), "cb");  // b answered TRUE: a is never asked
  for (const auto& c : calls) {
    EXPECT_EQ(c.event, static_cast<DWORD>(CTRL_C_EVENT));
    EXPECT_NE(c.thread, GetCurrentThreadId());
  }
  // One watcher thread runs the whole chain, so both calls carry the same thread id.
  EXPECT_EQ(calls[0].thread, calls[1].thread);

  // Removing takes a handler out of the chain; Ctrl+Break comes as its own event.
  ASSERT_TRUE(SetConsoleCtrlHandler(TakeB, FALSE));
  ASSERT_TRUE(SetConsoleCtrlHandler(PassC, FALSE));
  ASSERT_TRUE(SetConsoleCtrlHandler(TakeAll, TRUE));
  ASSERT_TRUE(SetConsoleCtrlHandler(PassC, TRUE));  // chain now: a, t, c
  ASSERT_EQ(kill(getpid(), SIGQUIT), 0);
  // The first two calls are still recorded, so the break adds c (passes) and t (takes) to make
  // four; a, the oldest, is not reached.
  calls = WaitForCalls(4);
  ASSERT_EQ(Who(calls), "cbct");
  EXPECT_EQ(calls[2].event, static_cast<DWORD>(CTRL_BREAK_EVENT));
  EXPECT_EQ(calls[3].event, static_cast<DWORD>(CTRL_BREAK_EVENT));
}

TEST_F(CtrlHandlerTest, NullTrueIgnoresCtrlCButNotBreak) {
  ASSERT_TRUE(SetConsoleCtrlHandler(TakeAll, TRUE));
  ASSERT_TRUE(SetConsoleCtrlHandler(nullptr, TRUE));
  ASSERT_EQ(kill(getpid(), SIGINT), 0);
  // Events are handled in order, so once the break has been seen the Ctrl+C was already dropped.
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0));
  auto calls = WaitForCalls(1);
  ASSERT_EQ(calls.size(), 1u);
  // A Ctrl+C that got past the ignore flag would have been recorded first and would show up at
  // index 0.
  EXPECT_EQ(calls[0].event, static_cast<DWORD>(CTRL_BREAK_EVENT));

  // Only the flag changes here; TakeAll is still registered and receives the next Ctrl+C.
  ASSERT_TRUE(SetConsoleCtrlHandler(nullptr, FALSE));
  // The process's own id is accepted as a group just like 0; any other group is refused, as
  // RefusedCalls checks with id + 1.
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, GetCurrentProcessId()));
  calls = WaitForCalls(2);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].event, static_cast<DWORD>(CTRL_C_EVENT));
}

TEST_F(CtrlHandlerTest, RefusedCalls) {
  SetLastError(0);
  EXPECT_FALSE(SetConsoleCtrlHandler(PassA, FALSE));  // never added
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_FALSE(GenerateConsoleCtrlEvent(CTRL_CLOSE_EVENT, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, GetCurrentProcessId() + 1));
}

TEST(CtrlHandlerDeathTest, NoHandlerTakingTheEventEndsTheProcessAsCtrlC) {
  // This style starts the test program afresh for the child. A bare fork would copy the watcher's
  // "already started" state but not its thread, so nothing would read the event if an earlier test
  // had started it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // PassOnly declines, so the default action restores SIG_DFL and raises SIGINT. The pause loop
  // only keeps the child alive until then. KilledBySignal demands a real signal death; an exit
  // with code 130 would not match.
  EXPECT_EXIT(
      {
        SetConsoleCtrlHandler(PassOnly, TRUE);
        kill(getpid(), SIGINT);
        for (;;) pause();
      },
      testing::KilledBySignal(SIGINT), "");
}

TEST(ConsoleTitle, KeptInMemory) {
  ASSERT_TRUE(SetConsoleTitleA("Build - hello.mak"));
  char buf[64];
  EXPECT_EQ(GetConsoleTitleA(buf, sizeof(buf)), 17u);
  EXPECT_STREQ(buf, "Build - hello.mak");
  char small[6];
  // Six bytes hold five characters and the terminator; the returned count leaves the terminator
  // out.
  EXPECT_EQ(GetConsoleTitleA(small, sizeof(small)), 5u);
  EXPECT_STREQ(small, "Build");
  EXPECT_EQ(GetConsoleTitleA(small, 0), 0u);
  EXPECT_FALSE(SetConsoleTitleA(nullptr));
  EXPECT_TRUE(AllocConsole());
  EXPECT_TRUE(FreeConsole());
  EXPECT_TRUE(AllocConsole());  // a console program again, as the test program started
}

struct Pipe {
  int fd[2];
  Pipe() { EXPECT_EQ(pipe2(fd, O_CLOEXEC), 0); }
  // Closes only the read end, because the tests pass fd[1] to NewFdHandle and close that handle
  // instead. A test that closes fd[0] itself must set it to -1, or the number would be closed
  // twice.
  ~Pipe() {
    if (fd[0] >= 0) close(fd[0]);
  }
};

TEST(ConsoleMode, RecordedPerConsoleHandle) {
  Pipe p;
  HANDLE pipeEnd = pf::NewFdHandle(p.fd[1], false);
  DWORD mode = 0;
  SetLastError(0);
  EXPECT_FALSE(GetConsoleMode(pipeEnd, &mode));  // a pipe is not a console
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(SetConsoleMode(nullptr, 0));

  // Duplicates give each handle a descriptor of its own, so closing one handle doesn't pull the
  // descriptor from under another.
  HANDLE in = pf::NewFdHandle(dup(p.fd[0]), false);
  HANDLE out = pf::NewFdHandle(dup(p.fd[1]), false);
  // The flag lets a pipe end pass as a console without a terminal. The access bits then choose the
  // default mode: read without write means input, anything else output, unless the descriptor is
  // stdin.
  pf::LookupFd(in)->isConsole = true;
  pf::LookupFd(in)->access = GENERIC_READ;
  pf::LookupFd(out)->isConsole = true;
  pf::LookupFd(out)->access = GENERIC_WRITE;
  ASSERT_TRUE(GetConsoleMode(in, &mode));
  EXPECT_EQ(mode, static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
  ASSERT_TRUE(GetConsoleMode(out, &mode));
  EXPECT_EQ(mode, static_cast<DWORD>(ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT));
  ASSERT_TRUE(SetConsoleMode(in, ENABLE_PROCESSED_INPUT));
  ASSERT_TRUE(GetConsoleMode(in, &mode));
  EXPECT_EQ(mode, static_cast<DWORD>(ENABLE_PROCESSED_INPUT));
  EXPECT_FALSE(GetConsoleMode(in, nullptr));
  EXPECT_TRUE(SetConsoleTextAttribute(out, FOREGROUND_RED | FOREGROUND_INTENSITY));
  EXPECT_FALSE(SetConsoleTextAttribute(nullptr, 0));
  for (HANDLE h : {pipeEnd, in, out}) CloseHandle(h);
}

TEST(ConsoleWrite, WritesToTheDescriptor) {
  Pipe p;
  HANDLE h = pf::NewFdHandle(p.fd[1], false);
  // Starts at a value no call here produces, so the checks prove that the call stored its count.
  DWORD written = 99;
  ASSERT_TRUE(WriteConsoleA(h, "caf\xE9\n", 5, &written, nullptr));
  EXPECT_EQ(written, 5u);
  ASSERT_TRUE(WriteConsoleA(h, "", 0, &written, nullptr));
  EXPECT_EQ(written, 0u);
  char buf[16] = {};
  ASSERT_EQ(read(p.fd[0], buf, sizeof(buf)), 5);
  EXPECT_EQ(std::string(buf, 5), "caf\xE9\n");  // a pipe gets the bytes as they are

  // A reader that went away is an error of the call, not the end of the process.
  close(p.fd[0]);
  p.fd[0] = -1;
  SetLastError(0);
  EXPECT_FALSE(WriteConsoleA(h, "x", 1, &written, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_DATA));
  // A null buffer is refused only when the count is above zero.
  EXPECT_FALSE(WriteConsoleA(h, nullptr, 1, &written, nullptr));
  CloseHandle(h);
  EXPECT_FALSE(WriteConsoleA(h, "x", 1, &written, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(ConsoleWrite, TerminalGetsUtf8) {
  // The master side reads back what a terminal on the slave side would be sent. O_NOCTTY keeps the
  // pair from becoming the controlling terminal of the test process.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  HANDLE h = pf::NewFdHandle(slave, false);
  DWORD written = 0;
  // Six ANSI characters become nine UTF-8 bytes (3 + 2 + 1 + 3), yet `written` counts characters.
  // The text has no newline, since terminal output processing may expand one to two bytes.
  ASSERT_TRUE(WriteConsoleA(h, "caf\xE9 \x80", 6, &written, nullptr));
  EXPECT_EQ(written, 6u);
  DWORD mode = 0;
  EXPECT_TRUE(GetConsoleMode(h, &mode));  // a terminal is a console
  char buf[32] = {};
  ssize_t n = read(master, buf, sizeof(buf));
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "caf\xC3\xA9 \xE2\x82\xAC");
  CloseHandle(h);
  close(master);
}

}  // namespace
