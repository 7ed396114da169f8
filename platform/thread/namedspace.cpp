// The shared table of named synchronisation objects: one mapped file per user, a robust
// process-shared lock, per-process reference counts and a futex that wakes other processes.
#include "namedspace.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "pfi/config.h"
#include "pfi/kobject.h"

namespace pft {

namespace {

// Bump when the layout changes: a table of another layout is never read.
constexpr uint32_t kMagic = 0x50464E53;  // "PFNS"
constexpr uint32_t kVersion = 1;

struct ProcessSlot {
  uint32_t pid;   // 0 when free
  uint32_t pad;
  uint64_t start;
};

struct SharedTable {
  uint32_t magic;
  uint32_t version;
  uint32_t size;
  uint32_t generation;  // futex word: bumped on every change
  pthread_mutex_t lock;
  ProcessSlot procs[kProcessSlots];
  uint16_t refs[kProcessSlots][kNamedSlots];
  NamedEntry entries[kNamedSlots];
};

SharedTable* g_table = nullptr;
int g_slot = -1;
uint32_t g_attachedPid = 0;
std::mutex g_attachLock;

long Futex(uint32_t* word, int op, uint32_t val, const timespec* timeout) {
  return syscall(SYS_futex, word, op, val, timeout, nullptr, 0);
}

// Start time of a process in clock ticks since boot (field 22 of its stat file), 0 when gone.
uint64_t ProcessStart(uint32_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%u/stat", pid);
  FILE* f = fopen(path, "re");
  if (!f) return 0;
  char buf[1024];
  size_t n = fread(buf, 1, sizeof buf - 1, f);
  fclose(f);
  buf[n] = 0;
  const char* p = strrchr(buf, ')');  // the command name may hold spaces and parentheses
  if (!p) return 0;
  p += 2;  // field 3, the state
  for (int field = 3; field < 22 && *p; ++field) {
    p = strchr(p, ' ');
    if (!p) return 0;
    ++p;
  }
  return strtoull(p, nullptr, 10);
}

void LockTable() {
  int r = pthread_mutex_lock(&g_table->lock);
  // A process died holding the lock; every change under it is a few plain stores, so the table
  // is still usable.
  if (r == EOWNERDEAD) pthread_mutex_consistent(&g_table->lock);
}

void FreeIfUnreferenced(int e) {
  for (int s = 0; s < kProcessSlots; ++s)
    if (g_table->refs[s][e]) return;
  memset(&g_table->entries[e], 0, sizeof(NamedEntry));
}

// Drops the slots of processes that ended without closing their objects (lock held). Mutexes they
// owned become abandoned. Answers whether anything changed.
bool ReapDeadProcesses() {
  bool changed = false;
  for (int s = 0; s < kProcessSlots; ++s) {
    ProcessSlot& ps = g_table->procs[s];
    if (ps.pid == 0 || s == g_slot) continue;
    if (OwnerProcessAlive(ps.pid, ps.start)) continue;
    for (int e = 0; e < kNamedSlots; ++e) {
      NamedEntry& ne = g_table->entries[e];
      if (ne.kind == NamedKind::Mutex && ne.ownerPid == ps.pid && ne.ownerStart == ps.start) {
        ne.ownerPid = ne.ownerTid = 0;
        ne.ownerStart = 0;
        ne.recursion = 0;
        ne.abandoned = 1;
      }
      if (g_table->refs[s][e]) {
        g_table->refs[s][e] = 0;
        FreeIfUnreferenced(e);
      }
    }
    ps.pid = 0;
    ps.start = 0;
    changed = true;
  }
  return changed;
}

void WakeLocalWaiters() {
  { std::lock_guard<std::mutex> g(pf::WaitLock()); }  // a waiter between its check and its sleep holds it
  pf::WaitStateChanged();
}

// Generation bumps of this process that need no wake-up of its own waiters (see NamedGaveBack),
// not yet accounted for by the watcher. The lock makes a bump and its count one step for the watcher.
std::mutex g_bumpLock;
uint32_t g_quietBumps = 0;  // guarded by g_bumpLock

void Bump(bool quiet) {
  if (!g_table) return;
  {
    std::lock_guard<std::mutex> g(g_bumpLock);
    __atomic_add_fetch(&g_table->generation, 1, __ATOMIC_RELEASE);
    if (quiet) ++g_quietBumps;
  }
  Futex(&g_table->generation, FUTEX_WAKE, INT_MAX, nullptr);
}

// The generation now and how many of the bumps since the last call were quiet ones of ours.
uint32_t TakeGeneration(uint32_t& quiet) {
  std::lock_guard<std::mutex> g(g_bumpLock);
  quiet = g_quietBumps;
  g_quietBumps = 0;
  return __atomic_load_n(&g_table->generation, __ATOMIC_ACQUIRE);
}

void WatcherLoop() {
  uint32_t quiet;
  uint32_t seen = TakeGeneration(quiet);
  for (;;) {
    timespec limit{1, 0};
    long r = Futex(&g_table->generation, FUTEX_WAIT, seen, &limit);
    if (r != 0 && errno == ETIMEDOUT) {
      bool changed;
      {
        NamedLock g;
        changed = ReapDeadProcesses();
      }
      if (changed) NamedChanged();
    }
    // `seen` moves only to a value read before the wake-up below, so a change made meanwhile ends
    // the next futex wait at once instead of being lost.
    const uint32_t now = TakeGeneration(quiet);
    if (now == seen) continue;
    const bool others = now - seen > quiet;
    seen = now;
    if (others) WakeLocalWaiters();
  }
}

bool AttachLocked() {
  std::string path = pf::HomeDir() + "/named-objects";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  flock(fd, LOCK_EX);  // one process lays the table out; the others wait for it
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && (st.st_size >= (off_t)sizeof(SharedTable) ||
                                    ftruncate(fd, sizeof(SharedTable)) == 0);
  void* p = ok ? mmap(nullptr, sizeof(SharedTable), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  if (p == MAP_FAILED) {
    flock(fd, LOCK_UN);
    close(fd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  SharedTable* t = static_cast<SharedTable*>(p);
  if (t->magic != kMagic) {
    memset(t, 0, sizeof(SharedTable));
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&t->lock, &a);
    pthread_mutexattr_destroy(&a);
    t->version = kVersion;
    t->size = sizeof(SharedTable);
    __atomic_store_n(&t->magic, kMagic, __ATOMIC_RELEASE);
  }
  flock(fd, LOCK_UN);
  close(fd);
  if (t->version != kVersion || t->size != sizeof(SharedTable)) {
    munmap(p, sizeof(SharedTable));
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  g_table = t;
  {
    NamedLock g;
    ReapDeadProcesses();
    for (int s = 0; s < kProcessSlots && g_slot < 0; ++s) {
      if (t->procs[s].pid == 0) {
        g_slot = s;
        t->procs[s].pid = SelfPid();
        t->procs[s].start = SelfStart();
        memset(t->refs[s], 0, sizeof t->refs[s]);
      }
    }
  }
  if (g_slot < 0) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return false;
  }
  std::thread(WatcherLoop).detach();
  return true;
}

}  // namespace

NamedLock::NamedLock() { LockTable(); }
NamedLock::~NamedLock() { pthread_mutex_unlock(&g_table->lock); }

uint32_t SelfPid() { return static_cast<uint32_t>(getpid()); }

uint64_t SelfStart() {
  static uint64_t start = ProcessStart(SelfPid());
  return start;
}

bool OwnerProcessAlive(uint32_t pid, uint64_t start) {
  if (pid == SelfPid()) return true;
  if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
  return ProcessStart(pid) == start;
}

bool NamedAttach() {
  std::lock_guard<std::mutex> g(g_attachLock);
  if (g_table && g_attachedPid == SelfPid()) return true;
  // FIXME: a child made by fork() without exec starts with no named objects of its own here.
  g_table = nullptr;
  g_slot = -1;
  if (!AttachLocked()) return false;
  g_attachedPid = SelfPid();
  return true;
}

int NamedOpen(NamedKind kind, const std::string& name, bool create, bool& existed,
              void (*init)(NamedEntry&, const void*), const void* initArg) {
  if (!NamedAttach()) return -1;
  NamedLock g;
  // A name left by a process that died is gone before anyone asks for it again.
  if (ReapDeadProcesses()) NamedChanged();
  int freeIndex = -1;
  for (int e = 0; e < kNamedSlots; ++e) {
    NamedEntry& ne = g_table->entries[e];
    if (ne.kind == NamedKind::Free) {
      if (freeIndex < 0) freeIndex = e;
      continue;
    }
    if (name != ne.name) continue;
    if (ne.kind != kind) {
      SetLastError(ERROR_INVALID_HANDLE);
      return -1;
    }
    if (g_table->refs[g_slot][e] == UINT16_MAX) {
      SetLastError(ERROR_TOO_MANY_OPEN_FILES);
      return -1;
    }
    ++g_table->refs[g_slot][e];
    existed = true;
    return e;
  }
  if (!create) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return -1;
  }
  if (freeIndex < 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return -1;
  }
  NamedEntry& ne = g_table->entries[freeIndex];
  memset(&ne, 0, sizeof ne);
  ne.kind = kind;
  memcpy(ne.name, name.data(), name.size());
  init(ne, initArg);
  g_table->refs[g_slot][freeIndex] = 1;
  existed = false;
  return freeIndex;
}

void NamedClose(int index) {
  if (!g_table || index < 0) return;
  NamedLock g;
  if (g_table->refs[g_slot][index]) --g_table->refs[g_slot][index];
  FreeIfUnreferenced(index);
}

NamedEntry& NamedAt(int index) { return g_table->entries[index]; }

void NamedChanged() { Bump(false); }
void NamedGaveBack() { Bump(true); }

bool NormaliseName(const char* name, std::string& out) {
  std::string n(name);
  for (const char* prefix : {"Global\\", "Local\\"}) {
    size_t len = strlen(prefix);
    if (n.compare(0, len, prefix) == 0) {
      n.erase(0, len);
      break;
    }
  }
  if (n.find('\\') != std::string::npos) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (n.size() > static_cast<size_t>(kNameMax)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  out = std::move(n);
  return true;
}

}  // namespace pft
