// The kernel handle table, the last-error value and the wait functions.
#include "pfi/kobject.h"
#include "pfi/handlecloses.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <vector>

namespace pf {

KObject::~KObject() = default;

// Default for objects that are not threads: the failure value of SuspendThread, with the error
// set.
DWORD KObject::suspendThread() {
  SetLastError(ERROR_INVALID_HANDLE);
  return static_cast<DWORD>(-1);
}

DWORD KObject::resumeThread() {
  SetLastError(ERROR_INVALID_HANDLE);
  return static_cast<DWORD>(-1);
}

namespace {

constexpr uintptr_t kFirstSlotValue = 0x40;  // leaves room below for never-valid small values

// A null object marks a free slot; slots are never removed, so the handle values of the others
// stay put.
struct Slot {
  KRef object;
  DWORD flags = 0;
};

// The lock covers all the members. live counts the slots in use, while slots also holds the free
// ones.
struct HandleTable {
  std::mutex lock;
  std::vector<Slot> slots;
  std::vector<size_t> freeSlots;
  size_t live = 0;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // never destroyed: handles may be closed at exit
  return *table;
}

// Entry 0 resolves the pseudo handle -1 and entry 1 resolves -2.
std::atomic<PseudoResolver> g_pseudo[2];
std::atomic<uint64_t> g_closes{0};  // counted while the table's lock is held

// Arithmetic only: 0x48 gives (0x48 - 0x40) / 4 = slot 2. Callers must still check the slot
// against the table under its lock.
bool SlotOf(HANDLE h, size_t& slot) {
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  if (v < kFirstSlotValue || v > 0xFFFFFFFFu || (v & 3) != 0) return false;
  slot = (v - kFirstSlotValue) / 4;
  return true;
}

}  // namespace

HANDLE AddHandle(KRef object, DWORD flags) {
  if (!object) return nullptr;
  HandleTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  size_t slot;
  if (!t.freeSlots.empty()) {
    // The slot freed last is used first, so the value of a closed handle can soon name a new
    // object.
    slot = t.freeSlots.back();
    t.freeSlots.pop_back();
    t.slots[slot] = Slot{std::move(object), flags};
  } else {
    slot = t.slots.size();
    t.slots.push_back(Slot{std::move(object), flags});
  }
  ++t.live;
  return reinterpret_cast<HANDLE>(kFirstSlotValue + slot * 4);
}

// Answers a reference of its own, so the object lives on even if another thread closes the handle
// meanwhile. Null means no such handle; the last error is left to the caller.
KRef LookupHandle(HANDLE h) {
  LONG_PTR v = reinterpret_cast<LONG_PTR>(h);
  if (v == -1 || v == -2) {
    // The resolver runs without the table's lock, so it may use handles itself.
    PseudoResolver fn = g_pseudo[v == -1 ? 0 : 1].load();
    return fn ? fn() : nullptr;
  }
  size_t slot;
  if (!SlotOf(h, slot)) return nullptr;
  HandleTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  if (slot >= t.slots.size()) return nullptr;
  return t.slots[slot].object;
}

bool GetHandleFlags(HANDLE h, DWORD& flags) {
  size_t slot;
  if (!SlotOf(h, slot)) return false;
  HandleTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  if (slot >= t.slots.size() || !t.slots[slot].object) return false;
  flags = t.slots[slot].flags;
  return true;
}

bool SetHandleFlags(HANDLE h, DWORD mask, DWORD flags) {
  size_t slot;
  if (!SlotOf(h, slot)) return false;
  HandleTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  if (slot >= t.slots.size() || !t.slots[slot].object) return false;
  DWORD known = HANDLE_FLAG_INHERIT | HANDLE_FLAG_PROTECT_FROM_CLOSE;
  // Only known bits named in mask change: a mask of HANDLE_FLAG_INHERIT with flags 0 clears
  // inheritance and keeps close protection.
  t.slots[slot].flags = (t.slots[slot].flags & ~(mask & known)) | (flags & mask & known);
  return true;
}

bool CloseHandleSlot(HANDLE h) {
  size_t slot;
  if (!SlotOf(h, slot)) return false;
  // Declared outside the locked block so that onHandleClosed, and the destructor if this was the
  // last reference, run with the lock released. Either could otherwise block for good by using the
  // table.
  KRef victim;
  {
    HandleTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    if (slot >= t.slots.size() || !t.slots[slot].object) return false;
    // A protected handle fails just like an unknown one, and CloseHandle reports
    // ERROR_INVALID_HANDLE for both.
    if (t.slots[slot].flags & HANDLE_FLAG_PROTECT_FROM_CLOSE) return false;
    victim = std::move(t.slots[slot].object);
    t.slots[slot] = Slot{};
    t.freeSlots.push_back(slot);
    --t.live;
    g_closes.fetch_add(1, std::memory_order_release);
  }
  victim->onHandleClosed();
  return true;  // the object itself goes when its last user lets go of `victim`
}

uint64_t HandleCloses() { return g_closes.load(std::memory_order_acquire); }

size_t HandleCount() {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  return t.live;
}

void SetPseudoResolver(Pseudo which, PseudoResolver fn) { g_pseudo[static_cast<int>(which)].store(fn); }

namespace {
// One condition variable serves all waits: any change wakes every waiter, and each looks at its
// own objects again.
std::condition_variable& WaitCond() {
  static std::condition_variable* cv = new std::condition_variable;
  return *cv;
}
}  // namespace

// WaitLoop holds this lock from testing the objects until it sleeps. A state changed under the
// same lock and then announced with WaitStateChanged therefore cannot slip by unnoticed in
// between.
std::mutex& WaitLock() {
  static std::mutex* m = new std::mutex;
  return *m;
}

void WaitStateChanged() { WaitCond().notify_all(); }

namespace {

// The objects behind a wait's handles; false (with the error set) for a bad list.
bool WaitObjects(DWORD count, const HANDLE* handles, BOOL waitAll, std::vector<KRef>& objs) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  objs.assign(count, nullptr);
  for (DWORD i = 0; i < count; ++i) {
    // The references in objs keep the objects alive for the whole wait, even if their handles are
    // closed.
    objs[i] = LookupHandle(handles[i]);
    if (!objs[i] || !objs[i]->waitable()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    if (waitAll) {
      // Compares objects, not handle values, so two duplicated handles to one object are caught as
      // well.
      for (DWORD j = 0; j < i; ++j) {
        if (objs[j] == objs[i]) {  // the platform refuses the same object twice in a wait-all
          SetLastError(ERROR_INVALID_PARAMETER);
          return false;
        }
      }
    }
  }
  return true;
}

// The one wait loop: any or all of `objs`, or else `alt` (when given, answered as index
// objs.size()). Objects are acquired only when the wait is satisfied by them, so a group that is
// only partly signalled takes nothing from anyone.
DWORD WaitLoop(const std::vector<KRef>& objs, BOOL waitAll, const KRef& alt, DWORD millis) {
  const DWORD count = static_cast<DWORD>(objs.size());
  const DWORD tid = GetCurrentThreadId();
  // Worked out for INFINITE too, but that case sleeps without a deadline.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
  std::unique_lock<std::mutex> lk(WaitLock());
  for (;;) {
    if (waitAll) {
      bool all = true;
      for (auto& o : objs) all = all && o->signaled(tid);
      if (all) {
        bool abandoned = false;
        DWORD firstAbandoned = 0;
        for (DWORD i = 0; i < count; ++i) {
          // acquire has to stand before the test of abandoned: the other way round, objects after
          // the first abandoned one would never be acquired.
          if (objs[i]->acquire(tid) && !abandoned) {
            abandoned = true;
            firstAbandoned = i;
          }
        }
        return abandoned ? WAIT_ABANDONED_0 + firstAbandoned : WAIT_OBJECT_0;
      }
    } else {
      // The lowest signalled index wins, and only that object is acquired.
      for (DWORD i = 0; i < count; ++i) {
        if (objs[i]->signaled(tid)) {
          return objs[i]->acquire(tid) ? WAIT_ABANDONED_0 + i : WAIT_OBJECT_0 + i;
        }
      }
    }
    // Looked at only after the group has failed to satisfy the wait, so the group wins when both
    // are ready. With three objects the answer is WAIT_OBJECT_0 + 3.
    if (alt && alt->signaled(tid)) return alt->acquire(tid) ? WAIT_ABANDONED_0 + count : WAIT_OBJECT_0 + count;
    // Comes before the timeout tests, so even a poll with millis 0 tells each object that a pass
    // failed.
    for (auto& o : objs) o->waitPassFailed(tid);
    if (alt) alt->waitPassFailed(tid);
    if (millis == 0) return WAIT_TIMEOUT;
    if (millis == INFINITE) {
      WaitCond().wait(lk);
    } else {
      if (std::chrono::steady_clock::now() >= deadline) return WAIT_TIMEOUT;
      WaitCond().wait_until(lk, deadline);  // then look at the objects once more before giving up
    }
  }
}

}  // namespace

DWORD WaitForObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD millis) {
  std::vector<KRef> objs;
  if (!WaitObjects(count, handles, waitAll, objs)) return WAIT_FAILED;
  return WaitLoop(objs, waitAll, nullptr, millis);
}

// The alternative is checked apart from the list, so it does not count towards
// MAXIMUM_WAIT_OBJECTS and may even be one of the listed objects.
DWORD WaitForAllOr(DWORD count, const HANDLE* handles, HANDLE alt, DWORD millis) {
  std::vector<KRef> objs;
  if (!WaitObjects(count, handles, TRUE, objs)) return WAIT_FAILED;
  KRef other = LookupHandle(alt);
  if (!other || !other->waitable()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return WaitLoop(objs, TRUE, other, millis);
}

}  // namespace pf

namespace {
// Each thread has its own last error, so a failure in one does not disturb another.
thread_local DWORD t_lastError = 0;
thread_local DWORD t_threadId = 0;
}  // namespace

extern "C" {

DWORD WINAPI GetLastError(void) { return t_lastError; }
void WINAPI SetLastError(DWORD code) { t_lastError = code; }

DWORD WINAPI GetCurrentThreadId(void) {
  // Asked of the kernel once per thread and then kept; 0 means not asked yet.
  if (t_threadId == 0) t_threadId = static_cast<DWORD>(syscall(SYS_gettid));
  return t_threadId;
}

DWORD WINAPI GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }
HANDLE WINAPI GetCurrentProcess(void) { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }
HANDLE WINAPI GetCurrentThread(void) { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)); }

BOOL WINAPI CloseHandle(HANDLE h) {
  if (!pf::CloseHandleSlot(h)) {
    // Pseudo handles always reach this point, because -1 and -2 are not multiples of four and
    // SlotOf turns them down.
    LONG_PTR v = reinterpret_cast<LONG_PTR>(h);
    if (v == -1 || v == -2) return TRUE;  // closing a pseudo handle does nothing
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI DuplicateHandle(HANDLE srcProcess, HANDLE src, HANDLE dstProcess, LPHANDLE dst, DWORD access,
                            BOOL inherit, DWORD options) {
  // Only handles within this process can be duplicated: other processes are reached by their ids.
  LONG_PTR sp = reinterpret_cast<LONG_PTR>(srcProcess), dp = reinterpret_cast<LONG_PTR>(dstProcess);
  if (sp != -1 && static_cast<DWORD>(sp) != 0 && pf::LookupHandle(srcProcess) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  (void)dp;
  // Resolves pseudo handles too, so duplicating GetCurrentThread() gives a real handle to the
  // object behind it.
  pf::KRef obj = pf::LookupHandle(src);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The new slot shares the object but not the source's flags: only inheritance is set, as asked,
  // and close protection is not carried over.
  if (dst) *dst = pf::AddHandle(obj, inherit ? HANDLE_FLAG_INHERIT : 0);
  if (options & DUPLICATE_CLOSE_SOURCE) pf::CloseHandleSlot(src);
  return TRUE;
}

BOOL WINAPI GetHandleInformation(HANDLE h, LPDWORD flags) {
  DWORD f = 0;
  if (!flags || !pf::GetHandleFlags(h, f)) {
    // A null pointer is a bad parameter; anything else that fails here is a bad handle.
    SetLastError(flags ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *flags = f;
  return TRUE;
}

BOOL WINAPI SetHandleInformation(HANDLE h, DWORD mask, DWORD flags) {
  if (!pf::SetHandleFlags(h, mask, flags)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// A wait for one is a wait-any on a list of one, so success answers WAIT_OBJECT_0 and an abandoned
// object WAIT_ABANDONED_0.
DWORD WINAPI WaitForSingleObject(HANDLE h, DWORD millis) { return pf::WaitForObjects(1, &h, FALSE, millis); }

DWORD WINAPI WaitForMultipleObjects(DWORD n, const HANDLE* hs, BOOL all, DWORD millis) {
  return pf::WaitForObjects(n, hs, all, millis);
}

}  // extern "C"
