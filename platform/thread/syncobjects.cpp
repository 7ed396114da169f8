// Events, semaphores and mutexes, unnamed (state in the object) or named (state in the per-user
// table of namedspace.h, so that other processes of the user open the same object).
//
// Named objects that a wait takes (auto-reset events, semaphores, mutexes) are taken when the wait
// looks at them, and the taking is only confirmed when the wait completes: another process cannot
// take the same unit between the look and the take. A wait pass that does not complete gives the
// reserved units back at once (waitPassFailed), whatever kinds of objects the wait mixes.
//
// PulseEvent releases the threads seen waiting on the event when it is called (all of them for a
// manual-reset event, one for an auto-reset event). FIXME: it reaches waiters of the calling
// process only; and a thread that gave up waiting on the event (time-out) may still count as
// waiting until it next calls one of this library's functions or waits on another of its objects.
#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "namedspace.h"
#include "pfi/kobject.h"
#include "threadstate.h"

namespace pft {

namespace {

bool Contains(const std::vector<DWORD>& v, DWORD tid) { return std::find(v.begin(), v.end(), tid) != v.end(); }
void Erase(std::vector<DWORD>& v, DWORD tid) { v.erase(std::remove(v.begin(), v.end(), tid), v.end()); }

// State change from a public function: waiters here look again, and in other processes for named.
void Changed(bool named) {
  if (named) NamedChanged();
  pf::WaitStateChanged();
}

// Common part of the three kinds: the optional named entry and the threads it is reserved for.
class SyncObject : public pf::KObject, public ThreadBound {
 public:
  SyncObject(pf::KType type, int named) : KObject(type), named_(named) {}
  ~SyncObject() override { NamedClose(named_); }
  bool waitable() const override { return true; }
  bool isNamed() const { return named_ >= 0; }
  NamedEntry& entry() const { return NamedAt(named_); }
  void waitPassFailed(DWORD tid) override { UnreserveLocked(tid); }

 protected:
  BoundRef self() { return std::static_pointer_cast<SyncObject>(shared_from_this()); }
  bool reservedFor(DWORD tid) const { return Contains(reserved_, tid); }
  void reserve(DWORD tid) {
    reserved_.push_back(tid);
    AddUnique(MyLists().reserved, self());
  }
  // Confirms a reservation made by signaled(); answers whether there was one.
  bool confirm(DWORD tid) {
    if (!reservedFor(tid)) return false;
    Erase(reserved_, tid);
    RemoveOne(MyLists().reserved, this);
    return true;
  }
  bool dropReservation(DWORD tid) {
    if (!reservedFor(tid)) return false;
    Erase(reserved_, tid);
    return true;
  }
  // A wait pass found this object not signalled: reservations of the pass go back.
  bool notSignaled(DWORD tid) const {
    UnreserveLocked(tid);
    return false;
  }

  int named_;
  std::vector<DWORD> reserved_;  // guarded by WaitLock
};

// ---- events ----

struct EventInit {
  bool manual, initial;
};

class EventObject : public SyncObject {
 public:
  EventObject(int named, bool manual, bool initial) : SyncObject(pf::KType::Event, named), manual_(manual), set_(initial) {}

  bool signaled(DWORD tid) const override { return const_cast<EventObject*>(this)->look(tid); }

  bool acquire(DWORD tid) override {
    if (isNamed()) {
      if (!confirm(tid) && !isManual()) consumePulse(tid);
    } else if (set_) {
      if (!manual_) set_ = false;
    } else {
      consumePulse(tid);
    }
    Erase(pulsed_, tid);
    StopWatchingLocked(tid);
    return false;
  }

  void unreserve(DWORD tid) override {
    if (!dropReservation(tid)) return;
    NamedLock g;
    entry().eventSet = 1;
    NamedGaveBack();  // see namedspace.h for who wakes this process's waiters
  }

  void stopWatching(DWORD tid) override {
    Erase(watchers_, tid);
    Erase(pulsed_, tid);
    Erase(candidates_, tid);
  }

  bool isManual() const {
    if (!isNamed()) return manual_;
    NamedLock g;
    return entry().manualReset != 0;
  }

  void set(bool on) {  // WaitLock held
    if (isNamed()) {
      NamedLock g;
      entry().eventSet = on ? 1 : 0;
    } else {
      set_ = on;
    }
  }

  void pulse() {  // WaitLock held
    if (isManual()) {
      for (DWORD t : watchers_)
        if (!Contains(pulsed_, t)) pulsed_.push_back(t);
    } else if (!watchers_.empty()) {
      pulseOne_ = true;
      candidates_ = watchers_;
    }
    set(false);
  }

 private:
  bool look(DWORD tid) {
    if (Contains(pulsed_, tid) || (pulseOne_ && Contains(candidates_, tid))) return true;
    if (isNamed()) {
      if (reservedFor(tid)) return true;
      bool taken = false;
      {
        NamedLock g;
        NamedEntry& e = entry();
        if (e.eventSet) {
          if (e.manualReset) return true;
          e.eventSet = 0;
          taken = true;
        }
      }
      if (taken) {
        reserve(tid);
        return true;
      }
    } else if (set_) {
      return true;
    }
    if (!Contains(watchers_, tid)) watchers_.push_back(tid);
    AddUnique(MyLists().pulseWatch, self());
    return notSignaled(tid);
  }

  void consumePulse(DWORD tid) {
    if (pulseOne_ && Contains(candidates_, tid)) {
      pulseOne_ = false;
      candidates_.clear();
    }
  }

  bool manual_;
  bool set_;
  std::vector<DWORD> watchers_;    // threads whose last look found the event reset
  std::vector<DWORD> pulsed_;      // released by a pulse of a manual-reset event
  std::vector<DWORD> candidates_;  // one of these is released by a pulse of an auto-reset event
  bool pulseOne_ = false;
};

// ---- semaphores ----

struct SemaphoreInit {
  LONG initial, maximum;
};

class SemaphoreObject : public SyncObject {
 public:
  SemaphoreObject(int named, LONG initial, LONG maximum)
      : SyncObject(pf::KType::Semaphore, named), count_(initial), max_(maximum) {}

  bool signaled(DWORD tid) const override { return const_cast<SemaphoreObject*>(this)->look(tid); }

  bool acquire(DWORD tid) override {
    if (isNamed()) {
      confirm(tid);
    } else if (count_ > 0) {
      --count_;
    }
    StopWatchingLocked(tid);
    return false;
  }

  void unreserve(DWORD tid) override {
    if (!dropReservation(tid)) return;
    NamedLock g;
    ++entry().count;
    NamedGaveBack();  // see namedspace.h for who wakes this process's waiters
  }

  // WaitLock held. Answers 0 or the error.
  DWORD release(LONG n, LONG* previous) {
    if (isNamed()) {
      NamedLock g;
      NamedEntry& e = entry();
      if (n > e.maximum - e.count) return ERROR_TOO_MANY_POSTS;
      *previous = e.count;
      e.count += n;
      return 0;
    }
    if (n > max_ - count_) return ERROR_TOO_MANY_POSTS;
    *previous = count_;
    count_ += n;
    return 0;
  }

 private:
  bool look(DWORD tid) {
    if (!isNamed()) return count_ > 0 || notSignaled(tid);
    if (reservedFor(tid)) return true;
    {
      NamedLock g;
      NamedEntry& e = entry();
      if (e.count <= 0) return notSignaled(tid);
      --e.count;
    }
    reserve(tid);
    return true;
  }

  LONG count_;
  LONG max_;
};

// ---- mutexes ----

class MutexObject : public SyncObject {
 public:
  MutexObject(int named, DWORD owner) : SyncObject(pf::KType::Mutex, named), owner_(owner), recursion_(owner ? 1 : 0) {}

  bool signaled(DWORD tid) const override { return const_cast<MutexObject*>(this)->look(tid); }

  bool acquire(DWORD tid) override {
    bool abandoned = false;
    if (isNamed()) {
      NamedLock g;
      NamedEntry& e = entry();
      if (confirm(tid)) {
        e.recursion = 1;
        abandoned = e.abandoned != 0;
        e.abandoned = 0;
      } else {
        ++e.recursion;
      }
    } else if (owner_ == tid) {
      ++recursion_;
    } else {
      owner_ = tid;
      recursion_ = 1;
      abandoned = abandoned_;
      abandoned_ = false;
    }
    AddUnique(MyLists().owned, self());
    StopWatchingLocked(tid);
    return abandoned;
  }

  void unreserve(DWORD tid) override {
    if (!dropReservation(tid)) return;
    NamedLock g;
    NamedEntry& e = entry();
    if (ownedBy(e, tid) && e.recursion == 0) clearOwner(e);
    NamedGaveBack();  // see namedspace.h for who wakes this process's waiters
  }

  void abandonBy(DWORD tid) override {
    if (isNamed()) {
      NamedLock g;
      NamedEntry& e = entry();
      if (!ownedBy(e, tid)) return;
      clearOwner(e);
      e.abandoned = 1;
      NamedChanged();
      return;
    }
    if (owner_ != tid) return;
    owner_ = 0;
    recursion_ = 0;
    abandoned_ = true;
  }

  // WaitLock held. Answers 0 or the error; `freed` tells whether the last recursion was released.
  DWORD release(DWORD tid, bool& freed) {
    if (isNamed()) {
      NamedLock g;
      NamedEntry& e = entry();
      if (!ownedBy(e, tid) || e.recursion <= 0) return ERROR_NOT_OWNER;
      freed = --e.recursion == 0;
      if (freed) clearOwner(e);
      return 0;
    }
    if (owner_ != tid || recursion_ <= 0) return ERROR_NOT_OWNER;
    freed = --recursion_ == 0;
    if (freed) owner_ = 0;
    return 0;
  }

  static bool ownedBy(const NamedEntry& e, DWORD tid) {
    return e.ownerPid == SelfPid() && e.ownerTid == tid && e.ownerStart == SelfStart();
  }
  static void setOwner(NamedEntry& e, DWORD tid) {
    e.ownerPid = SelfPid();
    e.ownerTid = tid;
    e.ownerStart = SelfStart();
  }
  static void clearOwner(NamedEntry& e) {
    e.ownerPid = e.ownerTid = 0;
    e.ownerStart = 0;
    e.recursion = 0;
  }

 private:
  bool look(DWORD tid) {
    if (!isNamed()) return owner_ == 0 || owner_ == tid || notSignaled(tid);
    if (reservedFor(tid)) return true;
    {
      NamedLock g;
      NamedEntry& e = entry();
      if (ownedBy(e, tid)) return true;
      if (e.ownerPid != 0 && !OwnerProcessAlive(e.ownerPid, e.ownerStart)) {
        clearOwner(e);
        e.abandoned = 1;
      }
      if (e.ownerPid != 0) return notSignaled(tid);
      setOwner(e, tid);
      e.recursion = 0;  // reserved, not yet owned
    }
    reserve(tid);
    return true;
  }

  DWORD owner_;
  LONG recursion_;
  bool abandoned_ = false;
};

// ---- creation and opening by name ----

std::mutex g_namesLock;
std::map<std::string, std::weak_ptr<SyncObject>>& Names() {
  static auto* m = new std::map<std::string, std::weak_ptr<SyncObject>>;
  return *m;
}

NamedKind KindOf(pf::KType t) {
  switch (t) {
    case pf::KType::Event: return NamedKind::Event;
    case pf::KType::Semaphore: return NamedKind::Semaphore;
    default: return NamedKind::Mutex;
  }
}

// Finds or makes the process's one object for a name. `make` builds a new object over a table
// index; `init` fills a new table entry. Sets the last error to ERROR_ALREADY_EXISTS or 0.
template <class Make>
std::shared_ptr<SyncObject> OpenNamed(pf::KType type, const char* rawName, bool create, void (*init)(NamedEntry&, const void*),
                                      const void* initArg, bool& existed, Make make) {
  std::string name;
  if (!NormaliseName(rawName, name)) return nullptr;
  std::lock_guard<std::mutex> g(g_namesLock);
  auto& names = Names();
  auto it = names.find(name);
  if (it != names.end()) {
    if (auto obj = it->second.lock()) {
      if (obj->type() != type) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
      }
      existed = true;
      return obj;
    }
  }
  int index = NamedOpen(KindOf(type), name, create, existed, init, initArg);
  if (index < 0) return nullptr;
  std::shared_ptr<SyncObject> obj = make(index);
  names[name] = obj;
  return obj;
}

HANDLE Finish(const std::shared_ptr<SyncObject>& obj, bool existed) {
  if (!obj) return nullptr;
  HANDLE h = pf::AddHandle(obj);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

template <class T>
std::shared_ptr<T> Lookup(HANDLE h, pf::KType type) {
  auto obj = pf::LookupAs<T>(h, type);
  if (!obj) SetLastError(ERROR_INVALID_HANDLE);
  return obj;
}

}  // namespace

}  // namespace pft

using namespace pft;

extern "C" {

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manual, BOOL initial, LPCSTR name) {
  OutsideWait();
  if (!name) return Finish(std::make_shared<EventObject>(-1, manual != 0, initial != 0), false);
  EventInit init{manual != 0, initial != 0};
  bool existed = false;
  auto obj = OpenNamed(
      pf::KType::Event, name, true,
      [](NamedEntry& e, const void* a) {
        auto* i = static_cast<const EventInit*>(a);
        e.manualReset = i->manual;
        e.eventSet = i->initial;
      },
      &init, existed, [&](int index) { return std::make_shared<EventObject>(index, manual != 0, initial != 0); });
  return Finish(obj, existed);
}

HANDLE WINAPI OpenEventA(DWORD, BOOL, LPCSTR name) {
  OutsideWait();
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool existed = false;
  auto obj = OpenNamed(pf::KType::Event, name, false, nullptr, nullptr, existed,
                       [](int index) { return std::make_shared<EventObject>(index, false, false); });
  if (obj) SetLastError(ERROR_SUCCESS);
  return obj ? pf::AddHandle(obj) : nullptr;
}

static BOOL ChangeEvent(HANDLE h, int what) {
  OutsideWait();
  auto ev = Lookup<EventObject>(h, pf::KType::Event);
  if (!ev) return FALSE;
  {
    std::lock_guard<std::mutex> g(pf::WaitLock());
    if (what == 2) ev->pulse();
    else ev->set(what == 1);
  }
  Changed(ev->isNamed());
  return TRUE;
}

BOOL WINAPI SetEvent(HANDLE h) { return ChangeEvent(h, 1); }
BOOL WINAPI ResetEvent(HANDLE h) { return ChangeEvent(h, 0); }
BOOL WINAPI PulseEvent(HANDLE h) { return ChangeEvent(h, 2); }

HANDLE WINAPI CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initial, LONG maximum, LPCSTR name) {
  OutsideWait();
  if (maximum <= 0 || initial < 0 || initial > maximum) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!name) return Finish(std::make_shared<SemaphoreObject>(-1, initial, maximum), false);
  SemaphoreInit init{initial, maximum};
  bool existed = false;
  auto obj = OpenNamed(
      pf::KType::Semaphore, name, true,
      [](NamedEntry& e, const void* a) {
        auto* i = static_cast<const SemaphoreInit*>(a);
        e.count = i->initial;
        e.maximum = i->maximum;
      },
      &init, existed, [&](int index) { return std::make_shared<SemaphoreObject>(index, 0, 0); });
  return Finish(obj, existed);
}

HANDLE WINAPI OpenSemaphoreA(DWORD, BOOL, LPCSTR name) {
  OutsideWait();
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool existed = false;
  auto obj = OpenNamed(pf::KType::Semaphore, name, false, nullptr, nullptr, existed,
                       [](int index) { return std::make_shared<SemaphoreObject>(index, 0, 0); });
  if (obj) SetLastError(ERROR_SUCCESS);
  return obj ? pf::AddHandle(obj) : nullptr;
}

BOOL WINAPI ReleaseSemaphore(HANDLE h, LONG count, LPLONG previous) {
  OutsideWait();
  auto sem = Lookup<SemaphoreObject>(h, pf::KType::Semaphore);
  if (!sem) return FALSE;
  if (count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LONG prev = 0;
  DWORD err;
  {
    std::lock_guard<std::mutex> g(pf::WaitLock());
    err = sem->release(count, &prev);
  }
  if (err) {
    SetLastError(err);
    return FALSE;
  }
  if (previous) *previous = prev;
  Changed(sem->isNamed());
  return TRUE;
}

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
  OutsideWait();
  const DWORD me = GetCurrentThreadId();
  std::shared_ptr<SyncObject> obj;
  bool existed = false;
  if (!name) {
    obj = std::make_shared<MutexObject>(-1, initialOwner ? me : 0);
  } else {
    struct Init {
      bool own;
      DWORD tid;
    } init{initialOwner != 0, me};
    obj = OpenNamed(
        pf::KType::Mutex, name, true,
        [](NamedEntry& e, const void* a) {
          auto* i = static_cast<const Init*>(a);
          if (i->own) {
            MutexObject::setOwner(e, i->tid);
            e.recursion = 1;
          }
        },
        &init, existed, [&](int index) { return std::make_shared<MutexObject>(index, 0); });
  }
  if (!obj) return nullptr;
  if (initialOwner && !existed) {  // the initial owner of an existing mutex is ignored
    std::lock_guard<std::mutex> g(pf::WaitLock());
    AddUnique(MyLists().owned, std::static_pointer_cast<MutexObject>(obj));
  }
  return Finish(obj, existed);
}

HANDLE WINAPI OpenMutexA(DWORD, BOOL, LPCSTR name) {
  OutsideWait();
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool existed = false;
  auto obj = OpenNamed(pf::KType::Mutex, name, false, nullptr, nullptr, existed,
                       [](int index) { return std::make_shared<MutexObject>(index, 0); });
  if (obj) SetLastError(ERROR_SUCCESS);
  return obj ? pf::AddHandle(obj) : nullptr;
}

BOOL WINAPI ReleaseMutex(HANDLE h) {
  OutsideWait();
  auto mx = Lookup<MutexObject>(h, pf::KType::Mutex);
  if (!mx) return FALSE;
  const DWORD me = GetCurrentThreadId();
  BoundRef drop;  // let go of the owned-list reference after the lock
  DWORD err;
  {
    std::lock_guard<std::mutex> g(pf::WaitLock());
    bool freed = false;
    err = mx->release(me, freed);
    if (!err && freed) {
      auto& owned = MyLists().owned;
      for (auto& b : owned)
        if (b.get() == static_cast<ThreadBound*>(mx.get())) drop = b;
      RemoveOne(owned, mx.get());
    }
  }
  if (err) {
    SetLastError(err);
    return FALSE;
  }
  Changed(mx->isNamed());
  return TRUE;
}

}  // extern "C"
