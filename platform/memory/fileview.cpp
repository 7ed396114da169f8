// File views (pf/fileview.h): a private mapping of a file under a read lease, put into memory of
// its own at the same addresses when the lease breaks.
//
// The views are slots of one fixed table, so that the two signal handlers can find a view without
// taking a lock or allocating. The lease's signal goes to the thread that made the view; its
// handler copies the view a megabyte at a time into fresh anonymous pages that are then moved over
// the view's own (mremap), and lets the lease go: only after that does the kernel let the other
// program's open or truncation go on. A SIGBUS inside a view (the lease was lost while this
// process could not answer, and the file shrank) gets a zero page in place of the missing one.
#include "pf/fileview.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sched.h>

#include <windows.h>

#include "pfi/fdobject.h"
#include "reserve.h"

namespace fileview_local {

enum : int {
  kFree,
  kSetting,  // being made: a lease break now only marks it
  kBroken,   // the lease broke while it was being made
  kMapped,
  kBusy,     // being put into memory
  kCopied,
  kEnding,
};

struct sViewSlot {
  std::atomic<int> state{kFree};
  std::atomic<int> fd{-1};
  std::atomic<bool> damaged{false};
  char* at = nullptr;
  size_t length = 0;  // whole pages
  // The file as it was when the view was made: a change seen at the lease break means the lease
  // was lost before (the process was stopped) and the other program already wrote.
  off_t fileSize = 0;
  struct timespec fileTime {};
};

constexpr int kSlots = 256;
sViewSlot g_slots[kSlots];
std::atomic<int> g_live{0};

size_t ViewPageSize() {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

int LeaseSignal() { return SIGRTMIN + 5; }

// Raw system calls: the handlers use nothing a sanitizer or the C library might wrap.
void* RawMap(void* at, size_t n, int prot, int flags, int fd) {
  return reinterpret_cast<void*>(syscall(SYS_mmap, at, n, prot, flags, fd, 0));
}
bool RawFailed(void* p) { return reinterpret_cast<intptr_t>(p) < 0 && reinterpret_cast<intptr_t>(p) > -4096; }

void CopyBytes(char* to, const char* from, size_t n) {
  // A plain loop of words: safe in a signal handler whatever memcpy is bound to.
  size_t i = 0;
  for (; i + sizeof(uint64_t) <= n; i += sizeof(uint64_t)) {
    uint64_t w;
    __builtin_memcpy(&w, from + i, sizeof w);
    __builtin_memcpy(to + i, &w, sizeof w);
  }
  for (; i < n; ++i) to[i] = from[i];
}

// Puts the view's pages into anonymous memory holding the same bytes, a megabyte at a time.
bool PutIntoMemory(sViewSlot& s) {
  constexpr size_t kStep = 1u << 20;
  for (size_t off = 0; off < s.length; off += kStep) {
    const size_t n = s.length - off < kStep ? s.length - off : kStep;
    void* fresh = RawMap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1);
    if (RawFailed(fresh)) return false;
    CopyBytes(static_cast<char*>(fresh), s.at + off, n);
    void* moved = reinterpret_cast<void*>(
        syscall(SYS_mremap, fresh, n, n, MREMAP_MAYMOVE | MREMAP_FIXED, s.at + off));
    if (RawFailed(moved)) {
      syscall(SYS_munmap, fresh, n);
      return false;
    }
  }
  return true;
}

bool FileChanged(const sViewSlot& s) {
  struct stat st;
  if (fstat(s.fd.load(), &st) != 0) return true;
  return st.st_size != s.fileSize || st.st_mtim.tv_sec != s.fileTime.tv_sec ||
         st.st_mtim.tv_nsec != s.fileTime.tv_nsec;
}

// A mapped view into memory and its lease let go (the caller made it kBusy).
void Keep(sViewSlot& s) {
  if (FileChanged(s)) s.damaged.store(true);
  if (!PutIntoMemory(s)) s.damaged.store(true);
  fcntl(s.fd.load(), F_SETLEASE, F_UNLCK);
  s.state.store(kCopied, std::memory_order_release);
}

void OnLeaseBreak(int, siginfo_t* info, void*) {
  const int saved = errno;
  const int fd = info ? info->si_fd : -1;
  for (sViewSlot& s : g_slots) {
    if (fd < 0 || s.fd.load(std::memory_order_acquire) != fd) continue;
    int st = s.state.load(std::memory_order_acquire);
    if (st == kSetting) {
      if (s.state.compare_exchange_strong(st, kBroken)) fcntl(fd, F_SETLEASE, F_UNLCK);
    } else if (st == kMapped) {
      if (s.state.compare_exchange_strong(st, kBusy)) Keep(s);
    }
  }
  errno = saved;
}

struct sigaction g_previousBus;
std::mutex g_installLock;

void OnBus(int sig, siginfo_t* info, void* context) {
  const uintptr_t addr = reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr);
  for (sViewSlot& s : g_slots) {
    const int st = s.state.load(std::memory_order_acquire);
    if (st != kMapped && st != kBusy && st != kSetting && st != kBroken) continue;
    const uintptr_t from = reinterpret_cast<uintptr_t>(s.at);
    if (addr < from || addr >= from + s.length) continue;
    const uintptr_t page = addr & ~(uintptr_t{ViewPageSize()} - 1);
    void* p = RawMap(reinterpret_cast<void*>(page), ViewPageSize(), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1);
    if (!RawFailed(p)) {
      s.damaged.store(true);
      return;  // the access is made again and reads zeros
    }
  }
  // Not a view's: what was there before handles it.
  const struct sigaction& old = g_previousBus;
  if ((old.sa_flags & SA_SIGINFO) && old.sa_sigaction) {
    old.sa_sigaction(sig, info, context);
    return;
  }
  if (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN) {
    old.sa_handler(sig);
    return;
  }
  signal(sig, SIG_DFL);  // the access faults again, now with the default action
}

void InstallHandlers() {
  std::lock_guard<std::mutex> hold(g_installLock);
  static bool leaseInstalled = false;
  if (!leaseInstalled) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = &OnLeaseBreak;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigfillset(&sa.sa_mask);
    // Faults while copying must still reach their handlers.
    sigdelset(&sa.sa_mask, SIGBUS);
    sigdelset(&sa.sa_mask, SIGSEGV);
    sigaction(LeaseSignal(), &sa, nullptr);
    leaseInstalled = true;
  }
  // The bus handler again whenever another took its place since (it chains to that one).
  struct sigaction now;
  if (sigaction(SIGBUS, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) && now.sa_sigaction == &OnBus) return;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = &OnBus;
  sa.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGBUS, &sa, &g_previousBus);
}

sViewSlot* SlotOf(int view) { return view >= 1 && view <= kSlots ? &g_slots[view - 1] : nullptr; }

// Back to reserved, inaccessible pages (when the view was made) and the file let go; the slot is
// free again.
void Finish(sViewSlot& s, bool unmap = true) {
  if (unmap) RawMap(s.at, s.length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1);
  const int fd = s.fd.exchange(-1);
  if (fd >= 0) {
    fcntl(fd, F_SETLEASE, F_UNLCK);
    close(fd);
  }
  s.damaged.store(false);
  s.state.store(kFree, std::memory_order_release);
  g_live.fetch_sub(1);
}

// Waits out a handler putting the view into memory, then marks it ending: answers whether it was live.
bool BeginEnd(sViewSlot& s) {
  for (;;) {
    int st = s.state.load(std::memory_order_acquire);
    if (st == kFree || st == kEnding || st == kSetting || st == kBroken) return false;
    if (st == kBusy) {
      sched_yield();
      continue;
    }
    if (s.state.compare_exchange_weak(st, kEnding)) return true;
  }
}

}  // namespace fileview_local

using namespace fileview_local;

namespace pf {

int MapFileView(HANDLE file, void* at, size_t size) {
  const size_t page = ViewPageSize();
  const uintptr_t from = reinterpret_cast<uintptr_t>(at);
  if (!at || size == 0 || from % page != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const size_t length = (size + page - 1) / page * page;
  if (!pf::memory::InsideReservation(from, from + length)) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return 0;
  }
  // The host tells a lease's break to one thread, which must outlive the view: the process's first.
  if (syscall(SYS_gettid) != getpid()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  std::shared_ptr<FdObject> object = LookupFd(file);
  if (!object) return 0;
  // An open of its own of the same file: a duplicate would share the handle's open file, and with
  // it the records of the handle's share modes, which must end when the handle is closed.
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", object->fd());
  const int fd = (fcntl(object->fd(), F_GETFL) & O_ACCMODE) == O_RDONLY ? open(self, O_RDONLY | O_CLOEXEC) : -1;
  if (fd < 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  struct stat st;
  if ((fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<uint64_t>(st.st_size) < size) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  InstallHandlers();
  int view = 0;
  for (int i = 0; i < kSlots && !view; ++i) {
    int freeState = kFree;
    if (g_slots[i].state.compare_exchange_strong(freeState, kSetting)) view = i + 1;
  }
  if (!view) {
    close(fd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  g_live.fetch_add(1);
  sViewSlot& s = g_slots[view - 1];
  s.at = static_cast<char*>(at);
  s.length = length;
  s.fileSize = st.st_size;
  s.fileTime = st.st_mtim;
  s.damaged.store(false);
  s.fd.store(fd, std::memory_order_release);
  // The break is told to this thread, which writes what is written into the view.
  struct f_owner_ex owner {F_OWNER_TID, static_cast<pid_t>(syscall(SYS_gettid))};
  bool ok = fcntl(fd, F_SETSIG, LeaseSignal()) == 0 && fcntl(fd, F_SETOWN_EX, &owner) == 0 &&
            fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
  // A change between the size the caller read and the lease is a file not to view.
  struct stat leased;
  ok = ok && fstat(fd, &leased) == 0 && leased.st_size == st.st_size && leased.st_mtim.tv_sec == st.st_mtim.tv_sec &&
       leased.st_mtim.tv_nsec == st.st_mtim.tv_nsec;
  bool mapped = false;
  if (ok) {
    void* p = mmap(at, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd, 0);
    mapped = p != MAP_FAILED;
    if (!mapped) {
      // The range lost what it held: inaccessible again, as a reservation's page is.
      RawMap(at, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1);
    }
  }
  int setting = kSetting;
  if (mapped && s.state.compare_exchange_strong(setting, kMapped, std::memory_order_acq_rel)) return view;
  // Refused, failed, or broken while being made.
  Finish(s, mapped);
  SetLastError(ERROR_SHARING_VIOLATION);
  return 0;
}

FileViewState GetFileViewState(int view) {
  sViewSlot* s = SlotOf(view);
  if (!s) return FileViewState::kNone;
  const int st = s->state.load(std::memory_order_acquire);
  if (st == kFree || st == kSetting || st == kBroken || st == kEnding) return FileViewState::kNone;
  if (s->damaged.load()) return FileViewState::kDamaged;
  return st == kCopied ? FileViewState::kCopied : FileViewState::kMapped;
}

bool CopyFileView(int view) {
  sViewSlot* s = SlotOf(view);
  if (!s) return false;
  for (;;) {
    int st = s->state.load(std::memory_order_acquire);
    if (st == kCopied) return !s->damaged.load();
    if (st == kBusy) {
      sched_yield();
      continue;
    }
    if (st != kMapped) return false;
    if (s->state.compare_exchange_weak(st, kBusy)) break;
  }
  Keep(*s);
  return !s->damaged.load();
}

void EndFileView(int view) {
  sViewSlot* s = SlotOf(view);
  if (s && BeginEnd(*s)) Finish(*s);
}

}  // namespace pf

void pf::memory::EndViewsIn(uintptr_t from, uintptr_t to) {
  if (g_live.load() == 0) return;
  for (sViewSlot& s : g_slots) {
    const int st = s.state.load(std::memory_order_acquire);
    if (st != kMapped && st != kCopied && st != kBusy) continue;
    const uintptr_t at = reinterpret_cast<uintptr_t>(s.at);
    if (at + s.length <= from || at >= to) continue;
    if (BeginEnd(s)) Finish(s);
  }
}
