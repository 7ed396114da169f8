// Events, semaphores and mutexes in one process: counts and their limits, waits with time-outs,
// one against all waiters, ownership, abandonment, and waits on several objects.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(Semaphores, MaximumOneRefusesASecondRelease) {
  HANDLE s = CreateSemaphoreA(nullptr, 0, 1, nullptr);
  ASSERT_NE(s, nullptr);
  LONG prev = -1;
  EXPECT_TRUE(ReleaseSemaphore(s, 1, &prev));
  EXPECT_EQ(prev, 0);
  prev = -1;
  EXPECT_FALSE(ReleaseSemaphore(s, 1, &prev));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_TOO_MANY_POSTS);
  EXPECT_EQ(prev, -1);
  // The count stayed at one: exactly one wait succeeds.
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), (DWORD)WAIT_TIMEOUT);
  CloseHandle(s);
}

TEST(Semaphores, CountsUpToTheMaximum) {
  HANDLE s = CreateSemaphoreA(nullptr, 2, 128, nullptr);
  LONG prev = 0;
  EXPECT_TRUE(ReleaseSemaphore(s, 5, &prev));
  EXPECT_EQ(prev, 2);
  EXPECT_FALSE(ReleaseSemaphore(s, 122, &prev));  // 7 + 122 > 128: refused whole
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_TOO_MANY_POSTS);
  EXPECT_TRUE(ReleaseSemaphore(s, 121, &prev));
  EXPECT_EQ(prev, 7);
  EXPECT_TRUE(ReleaseSemaphore(s, 0x7fffffff, nullptr) == FALSE);  // no overflow past the maximum
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_TOO_MANY_POSTS);
  EXPECT_FALSE(ReleaseSemaphore(s, 0, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  CloseHandle(s);

  struct Case {
    LONG initial, maximum;
  } bad[] = {{0, 0}, {2, 1}, {-1, 5}, {0, -3}};
  for (const Case& c : bad) {
    SetLastError(0);
    EXPECT_EQ(CreateSemaphoreA(nullptr, c.initial, c.maximum, nullptr), nullptr) << c.initial << "/" << c.maximum;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  }
}

TEST(Semaphores, TimedWaitTimesOutThenSucceedsAfterReleaseFromAnotherThread) {
  HANDLE s = CreateSemaphoreA(nullptr, 0, 1, nullptr);
  EXPECT_EQ(WaitForSingleObject(s, 50), (DWORD)WAIT_TIMEOUT);
  std::thread t([&] { ReleaseSemaphore(s, 1, nullptr); });
  EXPECT_EQ(WaitForSingleObject(s, INFINITE), WAIT_OBJECT_0);
  t.join();
  CloseHandle(s);
}

// Waiter threads that each wait once on `ev` and then release `done`.
struct Waiters {
  HANDLE ev, done;
  std::vector<std::thread> threads;
  Waiters(HANDLE e, int n) : ev(e), done(CreateSemaphoreA(nullptr, 0, 100, nullptr)) {
    for (int i = 0; i < n; ++i)
      threads.emplace_back([this] {
        if (WaitForSingleObject(ev, 120000) == WAIT_OBJECT_0) ReleaseSemaphore(done, 1, nullptr);
      });
  }
  ~Waiters() {
    for (auto& t : threads) t.join();
    CloseHandle(done);
  }
  // The waiters released: `expected` of them are waited for (the bound only keeps a broken event
  // from hanging the test), then a short look catches any further one there should not be.
  int released(int expected) {
    int n = 0;
    while (n < expected && WaitForSingleObject(done, 120000) == WAIT_OBJECT_0) ++n;
    return n + releasedWithin(50);
  }
  // The waiters that came out within `ms`.
  int releasedWithin(DWORD ms) {
    int n = 0;
    while (WaitForSingleObject(done, ms) == WAIT_OBJECT_0) ++n;
    return n;
  }
};

TEST(Events, AutoResetReleasesOneWaiterManualResetAll) {
  {
    HANDLE ev = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    Waiters w(ev, 3);
    EXPECT_TRUE(SetEvent(ev));
    EXPECT_EQ(w.released(1), 1);
    EXPECT_EQ(WaitForSingleObject(ev, 0), (DWORD)WAIT_TIMEOUT);  // the release reset it
    SetEvent(ev);
    EXPECT_EQ(w.released(1), 1);
    SetEvent(ev);
    EXPECT_EQ(w.released(1), 1);
    CloseHandle(ev);
  }
  {
    HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    Waiters w(ev, 3);
    EXPECT_TRUE(SetEvent(ev));
    EXPECT_EQ(w.released(3), 3);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);  // stays set
    EXPECT_TRUE(ResetEvent(ev));
    EXPECT_EQ(WaitForSingleObject(ev, 0), (DWORD)WAIT_TIMEOUT);
    CloseHandle(ev);
  }
}

TEST(Events, InitialStateAndPulse) {
  HANDLE on = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(on, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(PulseEvent(on));  // no waiters: only resets
  EXPECT_EQ(WaitForSingleObject(on, 0), (DWORD)WAIT_TIMEOUT);
  CloseHandle(on);

  for (BOOL manual : {TRUE, FALSE}) {
    HANDLE ev = CreateEventA(nullptr, manual, FALSE, nullptr);
    Waiters w(ev, 2);
    // Pulse until both waiters came out; each pulse releases only threads already waiting (the
    // bound only keeps a broken pulse from hanging the test).
    int got = 0;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
         got < 2 && std::chrono::steady_clock::now() < end;) {
      PulseEvent(ev);
      got += w.releasedWithin(20);
    }
    EXPECT_EQ(got, 2) << manual;
    EXPECT_EQ(WaitForSingleObject(ev, 0), (DWORD)WAIT_TIMEOUT);
    CloseHandle(ev);
  }
}

TEST(Mutexes, RecursiveOwnershipAndReleaseByOthers) {
  HANDLE m = CreateMutexA(nullptr, TRUE, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // owner again: depth 2
  auto otherTries = [&](DWORD wait) {
    DWORD r = 0, err = 0;
    BOOL released = TRUE;
    std::thread t([&] {
      released = ReleaseMutex(m);
      err = GetLastError();
      r = WaitForSingleObject(m, wait);
      if (r == WAIT_OBJECT_0) ReleaseMutex(m);
    });
    t.join();
    EXPECT_FALSE(released);
    EXPECT_EQ(err, (DWORD)ERROR_NOT_OWNER);
    return r;
  };
  EXPECT_EQ(otherTries(0), (DWORD)WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(otherTries(0), (DWORD)WAIT_TIMEOUT);  // one level still held
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(otherTries(10000), WAIT_OBJECT_0);
  EXPECT_FALSE(ReleaseMutex(m));  // no longer ours
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_OWNER);
  CloseHandle(m);
}

TEST(Mutexes, OwnerEndingAbandonsIt) {
  HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
  HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread t([&] { ASSERT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); });
  t.join();
  HANDLE both[2] = {ev, m};
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 10000), WAIT_ABANDONED_0 + 1);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // ours now, recursively; no longer abandoned
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));

  // The same for a named mutex whose initial owner is a created thread. Its handle comes back as
  // the thread's exit code (handles fit in 32 bits).
  HANDLE h = CreateThread(
      nullptr, 0,
      [](LPVOID) -> DWORD { return PF_HANDLE_TO_DWORD(CreateMutexA(nullptr, TRUE, "pf-abandoned-by-creator")); },
      nullptr, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
  DWORD creatorsHandle = 0;
  ASSERT_TRUE(GetExitCodeThread(h, &creatorsHandle));
  HANDLE named = OpenMutexA(SYNCHRONIZE, FALSE, "pf-abandoned-by-creator");
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(WaitForSingleObject(named, 10000), WAIT_ABANDONED_0);
  EXPECT_TRUE(ReleaseMutex(named));
  CloseHandle(named);
  EXPECT_TRUE(CloseHandle(PF_DWORD_TO_HANDLE(HANDLE, creatorsHandle)));
  CloseHandle(h);
  CloseHandle(m);
  CloseHandle(ev);
}

TEST(Waits, AnyAnswersTheLowestSignalledIndexAllTakesNothingUntilAll) {
  HANDLE a = CreateSemaphoreA(nullptr, 0, 5, nullptr);
  HANDLE b = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  HANDLE c = CreateSemaphoreA(nullptr, 1, 5, nullptr);
  HANDLE hs[3] = {a, b, c};
  EXPECT_EQ(WaitForMultipleObjects(3, hs, FALSE, 0), WAIT_OBJECT_0 + 1);
  ResetEvent(b);
  EXPECT_EQ(WaitForMultipleObjects(3, hs, FALSE, 0), WAIT_OBJECT_0 + 2);  // took c's unit
  EXPECT_EQ(WaitForMultipleObjects(3, hs, FALSE, 30), (DWORD)WAIT_TIMEOUT);

  ReleaseSemaphore(c, 1, nullptr);
  SetEvent(b);
  EXPECT_EQ(WaitForMultipleObjects(3, hs, TRUE, 30), (DWORD)WAIT_TIMEOUT);  // a is still empty
  LONG prev = -1;
  ReleaseSemaphore(c, 1, &prev);
  EXPECT_EQ(prev, 1);  // the failed wait for all took nothing from c

  std::thread t([&] { ReleaseSemaphore(a, 1, nullptr); });
  EXPECT_EQ(WaitForMultipleObjects(3, hs, TRUE, 10000), WAIT_OBJECT_0);
  t.join();
  ReleaseSemaphore(a, 1, &prev);
  EXPECT_EQ(prev, 0);
  ReleaseSemaphore(c, 1, &prev);
  EXPECT_EQ(prev, 1);  // one of the two units taken

  // Threads mix with the other kinds.
  HANDLE th = CreateThread(nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, 0, nullptr);
  ResetEvent(b);
  HANDLE mixed[2] = {b, th};
  EXPECT_EQ(WaitForMultipleObjects(2, mixed, FALSE, 10000), WAIT_OBJECT_0 + 1);
  for (HANDLE h : {a, b, c, th}) CloseHandle(h);
}

TEST(Events, BadHandles) {
  HANDLE s = CreateSemaphoreA(nullptr, 0, 1, nullptr);
  HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  EXPECT_FALSE(SetEvent(s));  // a semaphore is not an event
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_FALSE(ReleaseSemaphore(e, 1, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_FALSE(ReleaseMutex(e));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_FALSE(ResetEvent(nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  CloseHandle(s);
  CloseHandle(e);
}

}  // namespace
