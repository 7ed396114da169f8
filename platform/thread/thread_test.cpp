// Thread objects: suspended start, exit codes, suspension of running threads, priorities, pseudo
// handles of threads the layer did not create, termination rules and bad handles.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>

namespace {

// Lets a test see whether the thread routine ran. It lives on the test's stack, so a test that
// shares it has to wait for the thread to end before returning.
struct Flag {
  std::atomic<int> value{0};
};

DWORD WINAPI SetFlagAndReturn7(LPVOID p) {
  static_cast<Flag*>(p)->value = 1;
  return 7;
}

TEST(Threads, CreatedSuspendedRunsOnlyAfterResume) {
  Flag flag;
  DWORD id = 0;
  HANDLE h = CreateThread(nullptr, 0, SetFlagAndReturn7, &flag, CREATE_SUSPENDED, &id);
  ASSERT_NE(h, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(GetThreadId(h), id);
  // The time-out shows that a thread which has not started is not signalled, and the flag read
  // after it shows that its routine has not begun.
  EXPECT_EQ(WaitForSingleObject(h, 50), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(flag.value.load(), 0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(h, &code));
  EXPECT_EQ(code, (DWORD)STILL_ACTIVE);

  // The counts nest: one more suspension needs one more resume.
  EXPECT_EQ(SuspendThread(h), 1u);
  // Both calls answer the count from before the change: suspending went from 1 to 2, this resume
  // goes from 2 to 1, and only the resume that finds 1 lets the thread run.
  EXPECT_EQ(ResumeThread(h), 2u);
  EXPECT_EQ(WaitForSingleObject(h, 20), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(flag.value.load(), 0);
  EXPECT_EQ(ResumeThread(h), 1u);

  EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(flag.value.load(), 1);
  ASSERT_TRUE(GetExitCodeThread(h, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);  // stays signalled
  EXPECT_TRUE(CloseHandle(h));
}

// Sets the flag from its destructor, so a true flag proves that the stack frame holding it was
// unwound.
struct Unwound {
  std::atomic<bool>* flag;
  ~Unwound() { *flag = true; }
};

std::atomic<bool> g_unwound{false};

// The guard sits one call below the thread routine, so ending the thread here has to unwind a
// frame other than the routine's own.
void ExitDeep(DWORD code) {
  Unwound u{&g_unwound};
  ExitThread(code);
}

// The exit code travels in the pointer argument itself, so nothing has to outlive the creator's
// call.
DWORD WINAPI ExitsThroughExitThread(LPVOID p) {
  ExitDeep(static_cast<DWORD>(reinterpret_cast<uintptr_t>(p)));
  return 1;  // never reached
}

// Turns the wait's outcome into the exit code: 5 when the event was signalled, 6 for any other
// result. The wait has no limit, so the creator must set the event or the thread stays forever.
DWORD WINAPI WaitsForEvent(LPVOID p) { return WaitForSingleObject(static_cast<HANDLE>(p), INFINITE) == 0 ? 5 : 6; }

TEST(Threads, ExitCodes) {
  // ExitThread from inside nested calls: its code, with the destructors on the way run.
  HANDLE h = CreateThread(nullptr, 0, ExitsThroughExitThread, reinterpret_cast<LPVOID>(uintptr_t{42}), 0, nullptr);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(h, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_TRUE(g_unwound.load());
  CloseHandle(h);

  // STILL_ACTIVE while it runs, the routine's result after.
  HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  h = CreateThread(nullptr, 64 * 1024, WaitsForEvent, ev, 0, nullptr);
  ASSERT_NE(h, nullptr);
  // The event is still unset, so the routine cannot have returned, whether or not it has reached
  // its wait yet.
  EXPECT_TRUE(GetExitCodeThread(h, &code));
  EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
  SetEvent(ev);
  ASSERT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(h, &code));
  EXPECT_EQ(code, 5u);
  CloseHandle(h);
  CloseHandle(ev);
}

// The test changes `request` and the thread answers through `answered`, which makes it visible
// from outside whether the thread is running.
struct Spinner {
  std::atomic<bool> stop{false};
  std::atomic<long> request{0};
  HANDLE answered;
};

DWORD WINAPI SpinAndAnswer(LPVOID p) {
  auto* s = static_cast<Spinner*>(p);
  // Starts equal to the initial `request`, so nothing is answered before the first change. Only a
  // difference counts: two changes between two looks would give one answer.
  long seen = 0;
  while (!s->stop) {
    long r = s->request.load();
    if (r != seen) {
      seen = r;
      SetEvent(s->answered);
    }
  }
  return 0;
}

TEST(Threads, SuspendingARunningThreadStopsItUntilResumed) {
  Spinner s;
  // Auto-reset, so each successful wait uses up its answer and the next wait can succeed only on a
  // newer one.
  s.answered = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE h = CreateThread(nullptr, 0, SpinAndAnswer, &s, 0, nullptr);
  ASSERT_NE(h, nullptr);
  s.request = 1;
  ASSERT_EQ(WaitForSingleObject(s.answered, 10000), WAIT_OBJECT_0);  // it runs

  EXPECT_EQ(SuspendThread(h), 0u);
  EXPECT_EQ(SuspendThread(h), 1u);
  // Written while the thread is suspended and not lost: the thread still has 1 in `seen`, so it
  // finds the difference and answers once the count is back to 0.
  s.request = 2;
  EXPECT_EQ(WaitForSingleObject(s.answered, 100), (DWORD)WAIT_TIMEOUT);  // parked: no answer
  EXPECT_EQ(ResumeThread(h), 2u);
  EXPECT_EQ(WaitForSingleObject(s.answered, 50), (DWORD)WAIT_TIMEOUT);  // still suspended once
  EXPECT_EQ(ResumeThread(h), 1u);
  EXPECT_EQ(WaitForSingleObject(s.answered, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(ResumeThread(h), 0u);  // not suspended: nothing changes

  // The thread reads `s` on this stack frame, so it must have ended before the test returns.
  s.stop = true;
  EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
  CloseHandle(h);
  CloseHandle(s.answered);
}

TEST(Threads, PrioritiesAreRecordedAndChecked) {
  HANDLE self = GetCurrentThread();
  for (int p : {THREAD_PRIORITY_IDLE, THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_NORMAL,
                THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST, THREAD_PRIORITY_TIME_CRITICAL}) {
    EXPECT_TRUE(SetThreadPriority(self, p)) << p;
    EXPECT_EQ(GetThreadPriority(self), p);
  }
  // 3 falls in the gap between THREAD_PRIORITY_HIGHEST (2) and THREAD_PRIORITY_TIME_CRITICAL (15).
  EXPECT_FALSE(SetThreadPriority(self, 3));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetThreadPriority(self), THREAD_PRIORITY_TIME_CRITICAL);  // unchanged by the refusal
  // Later tests may run on this same thread, so the normal priority is put back.
  EXPECT_TRUE(SetThreadPriority(self, THREAD_PRIORITY_NORMAL));
}

TEST(Threads, ForeignThreadGetsARealHandleThatEndsWithIt) {
  HANDLE dup = nullptr;
  DWORD tid = 0;
  std::thread t([&] {
    tid = GetCurrentThreadId();
    // The pseudo handle means whichever thread uses it, so the duplication has to happen inside
    // the thread it should name.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &dup, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
  });
  // `dup` and `tid` are plain variables written by the other thread; the join makes them readable
  // here.
  t.join();
  ASSERT_NE(dup, nullptr);
  EXPECT_NE(dup, GetCurrentThread());
  EXPECT_EQ(GetThreadId(dup), tid);
  EXPECT_EQ(WaitForSingleObject(dup, 10000), WAIT_OBJECT_0);
  // A value other than the expected 0, so the check below proves that the call wrote the code.
  DWORD code = 99;
  EXPECT_TRUE(GetExitCodeThread(dup, &code));
  EXPECT_EQ(code, 0u);
  CloseHandle(dup);

  // The calling thread through its pseudo handle.
  EXPECT_EQ(GetThreadId(GetCurrentThread()), GetCurrentThreadId());
  EXPECT_TRUE(GetExitCodeThread(GetCurrentThread(), &code));
  EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
}

TEST(Threads, TerminateOnlyWhatIsSafe) {
  Flag flag;
  HANDLE h = CreateThread(nullptr, 0, SetFlagAndReturn7, &flag, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(TerminateThread(h, 33));  // never ran: ends without running its routine
  ASSERT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(h, &code));
  EXPECT_EQ(code, 33u);
  EXPECT_EQ(flag.value.load(), 0);
  CloseHandle(h);

  HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  h = CreateThread(nullptr, 0, WaitsForEvent, ev, 0, nullptr);
  EXPECT_FALSE(TerminateThread(h, 1));  // running code is asked to end, not killed
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SUPPORTED);
  // The refused termination left the thread intact: it finishes its wait and ends with its own 5,
  // not the 1 passed above.
  SetEvent(ev);
  EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(h, &code));
  EXPECT_EQ(code, 5u);
  CloseHandle(h);
  CloseHandle(ev);
}

TEST(Threads, BadArgumentsFailCleanly) {
  HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE bogus = reinterpret_cast<HANDLE>(uintptr_t{0x7ff0});
  DWORD code;
  // Three kinds of wrong handle: null, a value that was never handed out here, and an open handle
  // to an object that is not a thread.
  for (HANDLE h : {static_cast<HANDLE>(nullptr), bogus, ev}) {
    // Clears the error left by the previous round, which would otherwise satisfy the next check.
    SetLastError(0);
    EXPECT_FALSE(GetExitCodeThread(h, &code));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    // Failure is -1 because 0 is a valid answer, the count of a thread that was not suspended.
    EXPECT_EQ(SuspendThread(h), (DWORD)-1);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_EQ(ResumeThread(h), (DWORD)-1);
    EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_ERROR_RETURN);
    EXPECT_FALSE(SetThreadPriority(h, 0));
    EXPECT_FALSE(TerminateThread(h, 0));
  }
  EXPECT_FALSE(GetExitCodeThread(GetCurrentThread(), nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  CloseHandle(ev);
}

// Joins the two halves into one count of 100-nanosecond ticks. The cast comes before the shift,
// since shifting a 32-bit value by 32 is undefined; high 1 and low 5 give 4294967301.
ULONGLONG Ticks(const FILETIME& f) { return (ULONGLONG)f.dwHighDateTime << 32 | f.dwLowDateTime; }

TEST(Threads, ThreadTimes) {
  Flag flag;
  HANDLE h = CreateThread(nullptr, 0, SetFlagAndReturn7, &flag, CREATE_SUSPENDED, nullptr);
  FILETIME c, e, k, u;
  ASSERT_TRUE(GetThreadTimes(h, &c, &e, &k, &u));
  EXPECT_GT(Ticks(c), 116444736000000000ull);  // after 1970 in the platform's epoch
  // The exit time reads as zero as long as the thread has not ended, even though its creation time
  // is already set.
  EXPECT_EQ(Ticks(e), 0u);
  ResumeThread(h);
  ASSERT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
  ASSERT_TRUE(GetThreadTimes(h, &c, &e, &k, &u));
  // Equality is allowed because a short thread can start and end within one step of the clock.
  EXPECT_GE(Ticks(e), Ticks(c));
  EXPECT_FALSE(GetThreadTimes(h, &c, nullptr, &k, &u));
  CloseHandle(h);
  EXPECT_TRUE(GetThreadTimes(GetCurrentThread(), &c, &e, &k, &u));
}

}  // namespace
