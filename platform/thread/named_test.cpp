// Named events, semaphores and mutexes: the same name opens the same object, kinds do not mix,
// names go with their last handle, and the objects are shared with another process of the user.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "pfi/kobject.h"
#include "pftest.h"


namespace {

TEST(Named, SecondCreateOpensTheSameObject) {
  HANDLE e1 = CreateEventA(nullptr, TRUE, FALSE, "pf-event");
  ASSERT_NE(e1, nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  // The second creation's own arguments are ignored: it is the same manual-reset, reset event.
  HANDLE e2 = CreateEventA(nullptr, FALSE, TRUE, "pf-event");
  ASSERT_NE(e2, nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_NE(e1, e2);
  EXPECT_EQ(WaitForSingleObject(e2, 0), (DWORD)WAIT_TIMEOUT);
  SetEvent(e1);
  EXPECT_EQ(WaitForSingleObject(e2, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e2, 0), WAIT_OBJECT_0);  // manual reset
  HANDLE e3 = OpenEventA(EVENT_ALL_ACCESS, FALSE, "Global\\pf-event");  // the prefixes name the same space
  ASSERT_NE(e3, nullptr);
  ResetEvent(e3);
  EXPECT_EQ(WaitForSingleObject(e1, 0), (DWORD)WAIT_TIMEOUT);

  HANDLE s1 = CreateSemaphoreA(nullptr, 0, 1, "pf-sem");
  HANDLE s2 = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, "pf-sem");
  ASSERT_NE(s2, nullptr);
  EXPECT_TRUE(ReleaseSemaphore(s2, 1, nullptr));
  EXPECT_FALSE(ReleaseSemaphore(s1, 1, nullptr));  // the maximum of the shared count
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_TOO_MANY_POSTS);
  EXPECT_EQ(WaitForSingleObject(s1, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s2, 0), (DWORD)WAIT_TIMEOUT);

  HANDLE m1 = CreateMutexA(nullptr, TRUE, "pf-mutex");
  HANDLE m2 = CreateMutexA(nullptr, FALSE, "pf-mutex");
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  DWORD other = 0;
  std::thread([&] { other = WaitForSingleObject(m2, 0); }).join();
  EXPECT_EQ(other, (DWORD)WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(m2));  // the same mutex, owned by this thread
  EXPECT_FALSE(ReleaseMutex(m1));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_OWNER);

  for (HANDLE h : {e1, e2, e3, s1, s2, m1, m2}) CloseHandle(h);
}

TEST(Named, KindsNamesAndLifetime) {
  HANDLE e = CreateEventA(nullptr, FALSE, FALSE, "pf-shared-name");
  ASSERT_NE(e, nullptr);
  const std::string tooLong(MAX_PATH + 1, 'n');
  struct Case {
    const char* what;
    std::function<HANDLE()> call;
    DWORD error;
  } cases[] = {
      {"semaphore over an event's name", [] { return CreateSemaphoreA(nullptr, 0, 1, "pf-shared-name"); },
       ERROR_INVALID_HANDLE},
      {"mutex over an event's name", [] { return CreateMutexA(nullptr, FALSE, "pf-shared-name"); },
       ERROR_INVALID_HANDLE},
      {"open a semaphore by an event's name", [] { return OpenSemaphoreA(SYNCHRONIZE, FALSE, "pf-shared-name"); },
       ERROR_INVALID_HANDLE},
      {"open a missing name", [] { return OpenMutexA(SYNCHRONIZE, FALSE, "pf-no-such-name"); }, ERROR_FILE_NOT_FOUND},
      {"open without a name", [] { return OpenEventA(SYNCHRONIZE, FALSE, nullptr); }, ERROR_INVALID_PARAMETER},
      {"a backslash inside the name", [] { return CreateEventA(nullptr, FALSE, FALSE, "pf\\x"); },
       ERROR_PATH_NOT_FOUND},
      {"a name longer than MAX_PATH", [&] { return CreateEventA(nullptr, FALSE, FALSE, tooLong.c_str()); },
       ERROR_FILENAME_EXCED_RANGE},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(c.call(), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }

  // Names are case-sensitive, and any other character is part of the name.
  HANDLE other = CreateEventA(nullptr, FALSE, FALSE, "PF-SHARED-NAME");
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  HANDLE odd = CreateSemaphoreA(nullptr, 0, 256, "$$dnammoc$tset$$ /:*?");
  EXPECT_NE(odd, nullptr);

  // The name goes with the last handle.
  CloseHandle(e);
  SetLastError(0);
  EXPECT_EQ(OpenEventA(SYNCHRONIZE, FALSE, "pf-shared-name"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  HANDLE again = CreateSemaphoreA(nullptr, 0, 1, "pf-shared-name");  // free for another kind now
  EXPECT_NE(again, nullptr);
  for (HANDLE h : {other, odd, again}) CloseHandle(h);
}

TEST(Named, WaitForAllGivesBackWhatItLookedAt) {
  // Named objects that a wait takes come first, so the wait looks at them before the empty one.
  HANDLE sem = CreateSemaphoreA(nullptr, 1, 5, "pf-all-sem");
  HANDLE ev = CreateEventA(nullptr, FALSE, TRUE, "pf-all-event");
  HANDLE mx = CreateMutexA(nullptr, FALSE, "pf-all-mutex");
  HANDLE empty = CreateSemaphoreA(nullptr, 0, 1, nullptr);
  HANDLE hs[4] = {sem, ev, mx, empty};
  EXPECT_EQ(WaitForMultipleObjects(4, hs, TRUE, 30), (DWORD)WAIT_TIMEOUT);
  // Nothing stayed taken: another thread gets each of them.
  DWORD got[3] = {};
  std::thread([&] {
    for (int i = 0; i < 3; ++i) got[i] = WaitForSingleObject(hs[i], 0);
    ReleaseMutex(mx);
    ReleaseSemaphore(sem, 1, nullptr);
    SetEvent(ev);
  }).join();
  for (DWORD g : got) EXPECT_EQ(g, WAIT_OBJECT_0);

  std::thread t([&] { ReleaseSemaphore(empty, 1, nullptr); });
  EXPECT_EQ(WaitForMultipleObjects(4, hs, TRUE, 10000), WAIT_OBJECT_0);
  t.join();
  LONG prev = -1;
  EXPECT_TRUE(ReleaseSemaphore(sem, 1, &prev));
  EXPECT_EQ(prev, 0);
  EXPECT_EQ(WaitForSingleObject(ev, 0), (DWORD)WAIT_TIMEOUT);  // auto reset: taken once
  EXPECT_TRUE(ReleaseMutex(mx));                               // owned by the wait
  for (HANDLE h : hs) CloseHandle(h);
}

// A waitable object that counts the passes of each waiting thread; signalled once opened.
class PassCounter : public pf::KObject {
 public:
  PassCounter() : KObject(pf::KType::Other) {}
  bool waitable() const override { return true; }
  bool signaled(DWORD tid) const override {  // WaitLock held
    ++passes[tid];
    looked.notify_all();
    return open;
  }
  mutable std::map<DWORD, int> passes;
  mutable std::condition_variable looked;  // waited on with WaitLock
  bool open = false;
};

TEST(Named, AFailedWaitForAllWakesNoOtherWaiter) {
  // Two threads wait for a named semaphore together with an object that is not signalled. Each
  // failed pass gives the semaphore unit back; that must not wake the other thread, or the two
  // wake each other for as long as they wait. Each of them looks once, then once more when opened;
  // the test gives them time to wake each other before it opens. Changes made just before (the
  // previous round's close, this round's create) may still reach the waiters through the watcher,
  // rightly, when it runs late on a busy machine: a pass or two more, never the endless exchange.
  // A new semaphore each round: a release would wake waiters, rightly, through the watcher.
  for (int round = 0; round < 50; ++round) {
    HANDLE sem = CreateSemaphoreA(nullptr, 2, 2, ("pf-quiet-sem-" + std::to_string(round)).c_str());
    ASSERT_NE(sem, nullptr);
    auto counter = std::make_shared<PassCounter>();
    HANDLE probe = pf::AddHandle(counter);
    HANDLE hs[2] = {sem, probe};
    DWORD results[2] = {};
    std::thread a([&] { results[0] = WaitForMultipleObjects(2, hs, TRUE, INFINITE); });
    std::thread b([&] { results[1] = WaitForMultipleObjects(2, hs, TRUE, INFINITE); });
    {
      std::unique_lock<std::mutex> lk(pf::WaitLock());
      counter->looked.wait(lk, [&] { return counter->passes.size() == 2; });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
      std::lock_guard<std::mutex> lk(pf::WaitLock());
      counter->open = true;
    }
    pf::WaitStateChanged();
    a.join();
    b.join();
    EXPECT_EQ(results[0], WAIT_OBJECT_0);
    EXPECT_EQ(results[1], WAIT_OBJECT_0);
    for (auto& [tid, n] : counter->passes) {
      EXPECT_GE(n, 2) << "round " << round;
      EXPECT_LE(n, 4) << "round " << round;
    }
    CloseHandle(probe);
    CloseHandle(sem);
    if (HasFailure()) break;
  }
}

// The other process's side of the cross-process test (run by it, skipped otherwise).
TEST(NamedChild, DISABLED_Role) {
  if (!getenv("PF_THREAD_CHILD")) GTEST_SKIP();
  HANDLE s = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, "pf-xp-sem");
  HANDLE e = OpenEventA(EVENT_ALL_ACCESS, FALSE, "pf-xp-event");
  HANDLE m = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "pf-xp-mutex");
  ASSERT_TRUE(s && e && m);
  ASSERT_EQ(WaitForSingleObject(m, 10000), WAIT_OBJECT_0);
  ASSERT_TRUE(ReleaseSemaphore(s, 1, nullptr));  // tells the parent that the mutex is ours
  ASSERT_EQ(WaitForSingleObject(e, 10000), WAIT_OBJECT_0);
  // Ends at once, as a crash would: no handle is closed and the mutex is not released.
  _exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST(Named, SharedWithAnotherProcess) {
  HANDLE s = CreateSemaphoreA(nullptr, 0, 1, "pf-xp-sem");
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, "pf-xp-event");
  HANDLE m = CreateMutexA(nullptr, FALSE, "pf-xp-mutex");
  ASSERT_TRUE(s && e && m);

  std::string home = "PF_TEST_TREE=" + pftest::Tree();
  std::string exe = "/proc/self/exe";
  std::vector<std::string> envs;
  for (char** p = environ; *p; ++p)
    if (strncmp(*p, "PF_TEST_TREE=", 13) != 0) envs.push_back(*p);
  envs.push_back(home);
  envs.push_back("PF_THREAD_CHILD=1");
  std::vector<char*> envp;
  for (auto& v : envs) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string filter = "--gtest_filter=NamedChild.DISABLED_Role";
  std::string disabled = "--gtest_also_run_disabled_tests";
  char* argv[] = {exe.data(), filter.data(), disabled.data(), nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()), 0);

  // Woken by the other process's release, not by polling.
  EXPECT_EQ(WaitForSingleObject(s, 20000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(m, 0), (DWORD)WAIT_TIMEOUT);  // owned over there
  SetEvent(e);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(WaitForSingleObject(m, 20000), WAIT_ABANDONED_0);  // its owner process died
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));
  for (HANDLE h : {s, e, m}) CloseHandle(h);
}

}  // namespace
