// The clock: virtual time moves only when advanced, listeners hear of it, the tick count wraps,
// and the real clock is never set.
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <windows.h>

#include <string>
#include <vector>

#include "pfi/clock.h"
#include "time_testutil.h"


namespace {

using pf::clock::ToU64;

using pftest::St;

// Checks the clock through both its own interface and the platform calls built on it. The
// fixture's tests pick a mode, act, and compare ticks, wall time and performance counter; the mode
// is process-wide, so it is put back after each of them. The environment setting is read only once
// per process, so it is tested in a child: one test starts this program again with PF_CLOCK set
// and a filter that selects the other.
class ClockTest : public testing::Test {
 protected:
  // Runs even when an assertion ends a test early, so virtual time does not leak into the next
  // one. Listeners are not cleared here; a test must remove its own.
  void TearDown() override { pf::clock::UseReal(); }
};

TEST_F(ClockTest, VirtualTimeMovesOnlyWhenAdvanced) {
  ASSERT_TRUE(pf::clock::UseVirtual(St(2021, 7, 15, 12, 0, 0, 250), 5000));
  EXPECT_TRUE(pf::clock::IsVirtual());
  LARGE_INTEGER freq, c0, c1;
  ASSERT_TRUE(QueryPerformanceFrequency(&freq));
  ASSERT_TRUE(QueryPerformanceCounter(&c0));
  FILETIME f0, f1;
  GetSystemTimeAsFileTime(&f0);

  for (int i = 0; i < 1000; ++i) ASSERT_EQ(GetTickCount(), 5000u);  // however long the loop takes
  SYSTEMTIME st;
  GetSystemTime(&st);
  EXPECT_EQ(st.wHour, 12);
  EXPECT_EQ(st.wMilliseconds, 250);
  // St left the weekday at 0; the 4 (Thursday) is worked out from the date.
  EXPECT_EQ(st.wDayOfWeek, 4);

  ASSERT_TRUE(pf::clock::Advance(1500));
  EXPECT_EQ(GetTickCount(), 6500u);
  EXPECT_EQ(timeGetTime(), 6500u);
  EXPECT_EQ(GetTickCount64(), 6500u);
  ASSERT_TRUE(QueryPerformanceCounter(&c1));
  // 1500 ms at 10,000,000 counts per second is 15,000,000 counts, the same number as the FILETIME
  // difference below, since both units are 100 ns.
  EXPECT_EQ(c1.QuadPart - c0.QuadPart, 1500 * freq.QuadPart / 1000);
  GetSystemTimeAsFileTime(&f1);
  EXPECT_EQ(ToU64(f1) - ToU64(f0), 15000000u);
  GetSystemTime(&st);
  // 0.250 s plus 1.500 s gives second 1 and 750 ms.
  EXPECT_EQ(st.wSecond, 1);
  EXPECT_EQ(st.wMilliseconds, 750);
}

TEST_F(ClockTest, TickCountWrapsAt32Bits) {
  ASSERT_TRUE(pf::clock::UseVirtual(St(2000, 1, 1)));
  // Starts at 0xFFFFFF9B, 101 ms before the wrap; advancing by 200 reaches 2^32 + 99.
  ASSERT_TRUE(pf::clock::SetTicks(0xFFFFFFFFULL - 100));
  const DWORD before = GetTickCount();
  EXPECT_EQ(before, 0xFFFFFF9Bu);
  pf::clock::Advance(200);
  const DWORD after = GetTickCount();
  EXPECT_EQ(after, 99u);
  EXPECT_EQ(DWORD(after - before), 200u) << "unsigned differences survive the wrap";
  EXPECT_EQ(GetTickCount64(), 0x100000000ULL + 99);
  EXPECT_EQ(timeGetTime(), 99u);
}

TEST_F(ClockTest, ListenersHearEachAdvanceInOrder) {
  ASSERT_TRUE(pf::clock::UseVirtual(St(2000, 1, 1), 100));
  std::vector<std::string> calls;
  int late = 0;
  const int a = pf::clock::AddListener([&](ULONGLONG t) { calls.push_back("a" + std::to_string(t)); });
  int b = 0;
  // The lambda captures b by reference because the id is known only once AddListener returns. It
  // is set by the time Advance first runs the lambda.
  b = pf::clock::AddListener([&](ULONGLONG t) {
    calls.push_back("b" + std::to_string(t));
    EXPECT_EQ(GetTickCount(), t) << "the clock has moved before listeners run";
    pf::clock::RemoveListener(b);  // a one-shot listener removes itself
    late = pf::clock::AddListener([&](ULONGLONG t2) { calls.push_back("c" + std::to_string(t2)); });
  });
  pf::clock::Advance(10);
  pf::clock::Advance(5);
  pf::clock::RemoveListener(a);
  pf::clock::Advance(1);
  pf::clock::RemoveListener(late);
  pf::clock::Advance(1);
  // In the first Advance b removes itself and adds c, which is still reached in that walk. The
  // second calls a and c, the third only c, and the fourth nobody.
  EXPECT_EQ(calls, (std::vector<std::string>{"a110", "b110", "c110", "a115", "c115", "c116"}));
}

TEST_F(ClockTest, SettingTheTimeChangesOnlyTheVirtualClock) {
  ASSERT_TRUE(pf::clock::UseVirtual(St(2000, 1, 1), 777));
  const SYSTEMTIME later = St(2010, 5, 6, 7, 8, 9, 10);
  ASSERT_TRUE(SetSystemTime(&later));
  SYSTEMTIME st;
  GetSystemTime(&st);
  EXPECT_EQ(st.wYear, 2010);
  EXPECT_EQ(st.wMilliseconds, 10);
  EXPECT_EQ(GetTickCount(), 777u) << "setting the date does not move the ticks";
  const SYSTEMTIME bad = St(2010, 13, 1);
  // Cleared so that an error code left by an earlier call cannot satisfy the check.
  SetLastError(0);
  EXPECT_FALSE(SetSystemTime(&bad));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(SetSystemTime(nullptr));

  pf::clock::UseReal();
  EXPECT_FALSE(pf::clock::IsVirtual());
  FILETIME before, after;
  GetSystemTimeAsFileTime(&before);
  SetLastError(0);
  EXPECT_FALSE(SetSystemTime(&later));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRIVILEGE_NOT_HELD));
  EXPECT_FALSE(SetLocalTime(&later));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRIVILEGE_NOT_HELD));
  GetSystemTimeAsFileTime(&after);
  // The difference is unsigned, so a clock set back would show as a huge value and fail as well.
  EXPECT_LT(ToU64(after) - ToU64(before), 60ULL * 10000000) << "the host clock was left alone";
  EXPECT_FALSE(pf::clock::Advance(10));
  EXPECT_FALSE(pf::clock::SetTicks(0));
}

TEST_F(ClockTest, RealClockFollowsTheHost) {
  pf::clock::UseReal();
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  const long long hostSeconds = (long long)time(nullptr);
  const long long ours = (long long)(ToU64(ft) / 10000000) - 11644473600LL;
  EXPECT_LE(std::llabs(ours - hostSeconds), 5);

  LARGE_INTEGER freq, a, b;
  ASSERT_TRUE(QueryPerformanceFrequency(&freq));
  EXPECT_EQ(freq.QuadPart, 10000000);
  ASSERT_TRUE(QueryPerformanceCounter(&a));
  const ULONGLONG t0 = GetTickCount64();
  ASSERT_TRUE(QueryPerformanceCounter(&b));
  EXPECT_GE(b.QuadPart, a.QuadPart);
  EXPECT_GE(GetTickCount64(), t0);
  EXPECT_GT(t0, 0u);
  EXPECT_FALSE(QueryPerformanceCounter(nullptr));
  EXPECT_FALSE(QueryPerformanceFrequency(nullptr));
}

// Run in a child of the test program, started by the next test with PF_CLOCK set.
TEST(ClockEnvironment, StartsVirtualFromTheEnvironment) {
  const char* setting = getenv("PF_CLOCK");
  // Skips in an ordinary run, where the variable is not set to this exact value.
  if (!setting || std::string(setting) != "virtual:2001-02-03T04:05:06") GTEST_SKIP() << "run by the next test";
  // The first clock call in the child, and so the one that reads PF_CLOCK.
  EXPECT_TRUE(pf::clock::IsVirtual());
  SYSTEMTIME st;
  GetSystemTime(&st);
  EXPECT_EQ(st.wYear, 2001);
  EXPECT_EQ(st.wDay, 3);
  EXPECT_EQ(st.wSecond, 6);
  EXPECT_EQ(GetTickCount64(), pf::clock::kDefaultVirtualTicks);
}

TEST(ClockEnvironment, ChildWithVirtualSettingPasses) {
  std::vector<std::string> env = {"PF_CLOCK=virtual:2001-02-03T04:05:06"};
  // Copies the rest of the environment but drops an inherited PF_CLOCK, so the child sees just
  // one.
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("PF_CLOCK=", 0) != 0) env.push_back(*e);
  std::vector<char*> envp;
  // These pointers refer into the strings of env, which must not change or grow until the child
  // has been started.
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe";
  std::string filter = "--gtest_filter=ClockEnvironment.StartsVirtualFromTheEnvironment";
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // A child killed by a signal has no exit status to compare, so a normal exit is required first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
