// Thread objects: creation (also suspended), the end of a thread and its exit code, suspension of
// running threads, recorded priorities, thread times, and the sleeps.
//
// Rules chosen here:
// - A thread handle is signalled when the thread has ended. Threads not made by CreateThread (the
//   main thread, threads of other libraries) get a thread object the first time they need one
//   (GetCurrentThread() resolved, for instance by DuplicateHandle); such a thread that ends without
//   ExitThread reports exit code 0.
// - SuspendThread on a running thread sends it the real-time signal kSuspendSignal; the handler
//   parks the thread on a futex until the suspend count is back to 0, using only atomics and the
//   futex system call. SuspendThread waits (at most two seconds) until the target has parked, so
//   on return the thread runs no more of its own code. Like the platform, it stops the thread
//   wherever it is, also inside a lock: a thread that suspends another thread of its own process
//   must not then need a lock the other one may hold (this includes the layer's own wait lock, so
//   waits in the suspending process can block until the thread is resumed).
// - TerminateThread ends the calling thread (as ExitThread) or a thread created suspended that never
//   ran; for any other running thread it fails with ERROR_NOT_SUPPORTED, because stopping C++ code
//   at an arbitrary point (pthread_cancel or a signal) leaves its locks held and its objects half
//   built; such threads must be asked to end.
// - Priorities are recorded and answered; host scheduling does not change.
#include <dlfcn.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "pfi/filetime.h"
#include "pfi/kobject.h"
#include "threadstate.h"

namespace pft {

namespace {

int SuspendSignal() { return SIGRTMIN + 4; }

long Futex(std::atomic<uint32_t>* word, int op, uint32_t val, const timespec* timeout) {
  return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), op, val, timeout, nullptr, 0);
}

uint64_t NowFileTime() { return pf::HostNowFileTime(); }

void ToFileTime(uint64_t v, LPFILETIME out) {
  if (!out) return;
  out->dwLowDateTime = static_cast<DWORD>(v);
  out->dwHighDateTime = static_cast<DWORD>(v >> 32);
}

uint64_t TimevalTo100ns(const timeval& tv) {
  return static_cast<uint64_t>(tv.tv_sec) * 10000000ull + static_cast<uint64_t>(tv.tv_usec) * 10;
}

}  // namespace

class ThreadObject : public pf::KObject {
 public:
  ThreadObject() : KObject(pf::KType::Thread) {}

  bool waitable() const override { return true; }
  bool signaled(DWORD) const override { return ended; }

  // Fixed once the thread runs.
  DWORD tid = 0;
  pid_t kernelTid = 0;
  bool created = false;  // by CreateThread
  LPTHREAD_START_ROUTINE start = nullptr;
  LPVOID param = nullptr;
  uint64_t creationTime = 0;

  // Guarded by WaitLock().
  bool ended = false;
  DWORD exitCode = STILL_ACTIVE;

  // Guarded by m.
  std::mutex m;
  std::condition_variable cv;  // the start handshake and the start gate
  bool tidKnown = false;
  bool inStartGate = false;    // created, not yet running its routine
  bool terminateBeforeStart = false;
  DWORD terminateCode = 0;
  bool signalsClosed = false;  // ending: no more suspend signals
  DWORD suspendCount = 0;
  int priority = THREAD_PRIORITY_NORMAL;
  uint64_t exitTime = 0, kernelTime = 0, userTime = 0;

  // Shared with the signal handler.
  std::atomic<uint32_t> runGate{0};    // 1 while the thread must stay parked
  std::atomic<uint32_t> parkCount{0};  // bumped by the handler each time it parks
  std::atomic<uint32_t> endedFlag{0};
};

namespace {

struct PerThread {
  std::shared_ptr<ThreadObject> self;
  ThreadLists lists;
  DWORD exitCode = 0;
  bool finished = false;
  ~PerThread();
};

thread_local PerThread t_per;

void Finish() {
  PerThread& pt = t_per;
  if (pt.finished) return;
  pt.finished = true;
  DWORD tid = GetCurrentThreadId();
  EndThreadObjects(tid);
  std::shared_ptr<ThreadObject> self = std::move(pt.self);
  if (!self) return;
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SuspendSignal());
  pthread_sigmask(SIG_BLOCK, &set, nullptr);  // a suspend signal sent from now on is never delivered
  rusage ru;
  bool haveUsage = getrusage(RUSAGE_THREAD, &ru) == 0;
  {
    std::lock_guard<std::mutex> g(self->m);
    self->signalsClosed = true;
    self->exitTime = NowFileTime();
    if (haveUsage) {
      self->userTime = TimevalTo100ns(ru.ru_utime);
      self->kernelTime = TimevalTo100ns(ru.ru_stime);
    }
  }
  self->endedFlag.store(1);
  Futex(&self->parkCount, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr);
  {
    std::lock_guard<std::mutex> g(pf::WaitLock());
    self->ended = true;
    self->exitCode = pt.exitCode;
  }
  pf::WaitStateChanged();
}

PerThread::~PerThread() { Finish(); }

std::shared_ptr<ThreadObject> CurrentThreadObject() {
  PerThread& pt = t_per;
  if (!pt.self && !pt.finished) {
    auto obj = std::make_shared<ThreadObject>();
    obj->tid = GetCurrentThreadId();
    obj->kernelTid = static_cast<pid_t>(syscall(SYS_gettid));
    obj->creationTime = NowFileTime();  // FIXME: adopted threads report when they were adopted
    obj->tidKnown = true;
    pt.self = obj;
  }
  return pt.self;
}

pf::KRef ResolveCurrentThread() { return CurrentThreadObject(); }

void SuspendHandler(int, siginfo_t* info, void*) {
  int savedErrno = errno;
  auto* t = static_cast<ThreadObject*>(info->si_value.sival_ptr);
  if (info->si_code == SI_QUEUE && info->si_pid == getpid() && t) {
    t->parkCount.fetch_add(1);
    Futex(&t->parkCount, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr);
    while (t->runGate.load() == 1) Futex(&t->runGate, FUTEX_WAIT_PRIVATE, 1, nullptr);
  }
  errno = savedErrno;
}

void InstallSuspendHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = SuspendHandler;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigfillset(&sa.sa_mask);
    sigaction(SuspendSignal(), &sa, nullptr);
  });
}

bool SendSuspend(ThreadObject* t) {
  siginfo_t info;
  memset(&info, 0, sizeof info);
  info.si_signo = SuspendSignal();
  info.si_code = SI_QUEUE;
  info.si_pid = getpid();
  info.si_uid = getuid();
  info.si_value.sival_ptr = t;
  return syscall(SYS_rt_tgsigqueueinfo, getpid(), t->kernelTid, SuspendSignal(), &info) == 0;
}

struct StartBundle {
  std::shared_ptr<ThreadObject> obj;
};

void* ThreadMain(void* arg) {
  std::unique_ptr<StartBundle> bundle(static_cast<StartBundle*>(arg));
  std::shared_ptr<ThreadObject> obj = bundle->obj;
  bundle.reset();
  PerThread& pt = t_per;
  pt.self = obj;
  bool terminated;
  {
    std::unique_lock<std::mutex> lk(obj->m);
    obj->tid = GetCurrentThreadId();
    obj->kernelTid = static_cast<pid_t>(syscall(SYS_gettid));
    obj->tidKnown = true;
    obj->cv.notify_all();
    obj->cv.wait(lk, [&] { return obj->suspendCount == 0 || obj->terminateBeforeStart; });
    obj->inStartGate = false;
    terminated = obj->terminateBeforeStart;
    if (terminated) pt.exitCode = obj->terminateCode;
  }
  if (!terminated) {
    // Ends the thread's objects also when ExitThread unwinds the stack from deep inside the routine.
    struct EndGuard {
      ~EndGuard() { Finish(); }
    } guard;
    pt.exitCode = obj->start(obj->param);
  } else {
    Finish();
  }
  return nullptr;
}

std::shared_ptr<ThreadObject> LookupThread(HANDLE h) {
  // Other libraries make thread-like objects of their own (a started process's primary thread).
  auto t = std::dynamic_pointer_cast<ThreadObject>(pf::LookupHandle(h));
  if (!t) SetLastError(ERROR_INVALID_HANDLE);
  return t;
}

bool ValidPriority(int p) {
  switch (p) {
    case THREAD_PRIORITY_IDLE:
    case THREAD_PRIORITY_LOWEST:
    case THREAD_PRIORITY_BELOW_NORMAL:
    case THREAD_PRIORITY_NORMAL:
    case THREAD_PRIORITY_ABOVE_NORMAL:
    case THREAD_PRIORITY_HIGHEST:
    case THREAD_PRIORITY_TIME_CRITICAL:
      return true;
    default:
      return false;
  }
}

// Registers the pseudo-handle resolver when the library loads.
struct Registration {
  Registration() { pf::SetPseudoResolver(pf::Pseudo::CurrentThread, ResolveCurrentThread); }
} g_registration;

}  // namespace

ThreadLists& MyLists() { return t_per.lists; }

}  // namespace pft

using pft::ThreadObject;

extern "C" {

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID param,
                           DWORD flags, LPDWORD threadId) {
  pft::OutsideWait();
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto obj = std::make_shared<ThreadObject>();
  obj->created = true;
  obj->start = start;
  obj->param = param;
  obj->creationTime = pft::NowFileTime();
  obj->inStartGate = true;
  obj->suspendCount = (flags & CREATE_SUSPENDED) ? 1 : 0;

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  // The size asked for is a minimum: the host's default stack is larger than the platform's, and
  // is kept unless more is asked for.
  size_t hostDefault = 0;
  pthread_attr_getstacksize(&attr, &hostDefault);
  if (stackSize > hostDefault) {
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    pthread_attr_setstacksize(&attr, (stackSize + page - 1) / page * page);
  }
  auto* bundle = new pft::StartBundle{obj};
  pthread_t pt;
  int rc = pthread_create(&pt, &attr, pft::ThreadMain, bundle);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete bundle;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  {
    std::unique_lock<std::mutex> lk(obj->m);
    obj->cv.wait(lk, [&] { return obj->tidKnown; });
  }
  HANDLE h = pf::AddHandle(obj);
  if (threadId) *threadId = obj->tid;
  return h;
}

void WINAPI ExitThread(DWORD code) {
  pft::CurrentThreadObject();
  pft::t_per.exitCode = code;
  // Unwinds the stack, running destructors, up to the thread's start. A thread the host started
  // (not CreateThread) hands the code to whoever joins it, too.
  pthread_exit(reinterpret_cast<void*>(static_cast<uintptr_t>(code)));
}

BOOL WINAPI TerminateThread(HANDLE h, DWORD code) {
  pft::OutsideWait();
  auto t = pft::LookupThread(h);
  if (!t) return FALSE;
  if (t->tid == GetCurrentThreadId()) ExitThread(code);
  std::lock_guard<std::mutex> g(t->m);
  if (t->signalsClosed) return TRUE;  // it has ended already; its exit code stays
  if (t->inStartGate) {
    t->terminateBeforeStart = true;
    t->terminateCode = code;
    t->cv.notify_all();
    return TRUE;
  }
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

BOOL WINAPI GetExitCodeThread(HANDLE h, LPDWORD code) {
  auto t = pft::LookupThread(h);
  if (!t) return FALSE;
  if (!code) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(pf::WaitLock());
  *code = t->ended ? t->exitCode : STILL_ACTIVE;
  return TRUE;
}

DWORD WINAPI GetThreadId(HANDLE h) {
  auto t = pft::LookupThread(h);
  return t ? t->tid : 0;
}

DWORD WINAPI SuspendThread(HANDLE h) {
  pft::OutsideWait();
  auto t = pft::LookupThread(h);
  if (!t) {
    if (pf::KRef other = pf::LookupHandle(h)) return other->suspendThread();
    return static_cast<DWORD>(-1);
  }
  pft::InstallSuspendHandler();
  const bool self = t->tid == GetCurrentThreadId();
  DWORD prev;
  uint32_t parksBefore = 0;
  bool sent = false;
  {
    std::lock_guard<std::mutex> g(t->m);
    if (t->signalsClosed) {
      SetLastError(ERROR_ACCESS_DENIED);
      return static_cast<DWORD>(-1);
    }
    prev = t->suspendCount;
    if (prev >= MAXIMUM_SUSPEND_COUNT) {
      SetLastError(ERROR_SIGNAL_REFRESHED);
      return static_cast<DWORD>(-1);
    }
    ++t->suspendCount;
    if (prev == 0 && !t->inStartGate) {
      t->runGate.store(1);
      parksBefore = t->parkCount.load();
      // Sent with the lock held: the thread cannot finish its end (which takes the lock) meanwhile,
      // so its kernel id still names it.
      if (!self) sent = pft::SendSuspend(t.get());
    }
  }
  if (self && prev == 0 && !t->inStartGate) {
    pft::SendSuspend(t.get());  // parks right here until another thread resumes us
  } else if (sent) {
    // Wait until the thread has parked, been resumed meanwhile, or ended.
    for (int i = 0; i < 200; ++i) {
      if (t->parkCount.load() != parksBefore || t->runGate.load() == 0 || t->endedFlag.load()) break;
      timespec step{0, 10 * 1000 * 1000};
      pft::Futex(&t->parkCount, FUTEX_WAIT_PRIVATE, parksBefore, &step);
    }
  }
  return prev;
}

DWORD WINAPI ResumeThread(HANDLE h) {
  pft::OutsideWait();
  auto t = pft::LookupThread(h);
  if (!t) {
    // Another library's thread (a started process's primary thread) answers for itself.
    if (pf::KRef other = pf::LookupHandle(h)) return other->resumeThread();
    return static_cast<DWORD>(-1);
  }
  std::lock_guard<std::mutex> g(t->m);
  DWORD prev = t->suspendCount;
  if (prev == 0) return 0;
  if (--t->suspendCount == 0) {
    if (t->inStartGate) {
      t->cv.notify_all();
    } else {
      t->runGate.store(0);
      pft::Futex(&t->runGate, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr);
    }
  }
  return prev;
}

BOOL WINAPI SetThreadPriority(HANDLE h, int priority) {
  auto t = pft::LookupThread(h);
  if (!t) return FALSE;
  if (!pft::ValidPriority(priority)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(t->m);
  t->priority = priority;
  return TRUE;
}

int WINAPI GetThreadPriority(HANDLE h) {
  auto t = pft::LookupThread(h);
  if (!t) return THREAD_PRIORITY_ERROR_RETURN;
  std::lock_guard<std::mutex> g(t->m);
  return t->priority;
}

BOOL WINAPI GetThreadTimes(HANDLE h, LPFILETIME creation, LPFILETIME exitTime, LPFILETIME kernel, LPFILETIME user) {
  auto t = pft::LookupThread(h);
  if (!t) return FALSE;
  if (!creation || !exitTime || !kernel || !user) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  uint64_t k = 0, u = 0, ex = 0;
  bool ended;
  {
    std::lock_guard<std::mutex> g(t->m);
    ended = t->signalsClosed;
    k = t->kernelTime;
    u = t->userTime;
    ex = t->exitTime;
  }
  if (!ended) {
    rusage ru;
    if (t->tid == GetCurrentThreadId() && getrusage(RUSAGE_THREAD, &ru) == 0) {
      u = pft::TimevalTo100ns(ru.ru_utime);
      k = pft::TimevalTo100ns(ru.ru_stime);
    } else {
      char path[64];
      snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(t->kernelTid));
      if (FILE* f = fopen(path, "re")) {
        char buf[1024];
        size_t n = fread(buf, 1, sizeof buf - 1, f);
        fclose(f);
        buf[n] = 0;
        unsigned long long ut = 0, st = 0;
        const char* p = strrchr(buf, ')');
        // After the name: state, then fields 4..13, then utime (14) and stime (15) in clock ticks.
        if (p && sscanf(p + 2, "%*c %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu %llu", &ut, &st) == 2) {
          uint64_t tick = 10000000ull / static_cast<uint64_t>(sysconf(_SC_CLK_TCK));
          u = ut * tick;
          k = st * tick;
        }
      }
    }
  }
  pft::ToFileTime(t->creationTime, creation);
  pft::ToFileTime(ended ? ex : 0, exitTime);
  pft::ToFileTime(k, kernel);
  pft::ToFileTime(u, user);
  return TRUE;
}

DWORD WINAPI SleepEx(DWORD millis, BOOL alertable) {
  // FIXME: the layer has no queue of asynchronous procedure calls yet, so an alertable sleep never
  // ends early with WAIT_IO_COMPLETION.
  pft::OutsideWait();
  if (millis == 0) {
    sched_yield();
    return 0;
  }
  if (millis == INFINITE) {
    for (;;) pause();
  }
  timespec until;
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += millis / 1000;
  until.tv_nsec += static_cast<long>(millis % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
  return 0;
}

void WINAPI Sleep(DWORD millis) { SleepEx(millis, FALSE); }

BOOL WINAPI SwitchToThread(void) {
  sched_yield();
  return TRUE;
}

}  // extern "C"
