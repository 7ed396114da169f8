// Kernel objects behind HANDLE values: one table per process, reference-counted objects, and the
// single wait mechanism (one lock and one condition) that every waitable object kind plugs into.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace pf {

enum class KType {
  File,       // a file, pipe end, console or device opened on a descriptor
  Find,       // a FindFirstFileA search
  Process,
  Thread,
  Event,
  Semaphore,
  Mutex,
  Heap,
  Mapping,
  Other,
};

// Base of every object a kernel HANDLE names. Objects live while a handle or a user holds them.
class PFAPI KObject : public std::enable_shared_from_this<KObject> {
 public:
  explicit KObject(KType type) : type_(type) {}
  virtual ~KObject();
  KObject(const KObject&) = delete;
  KObject& operator=(const KObject&) = delete;

  KType type() const { return type_; }

  // Waitable protocol. Both are called with WaitLock() held.
  virtual bool waitable() const { return false; }
  virtual bool signaled(DWORD tid) const { return false; }
  // Takes the object for thread `tid` (resets an auto event, counts a semaphore down, owns a mutex).
  // Answers true when the object was abandoned by its previous owner.
  virtual bool acquire(DWORD tid) { return false; }

  // A pass of a wait by thread `tid` looked at the object (signaled) and then did not complete:
  // whatever signaled() set aside for the thread goes back. Called with WaitLock() held.
  virtual void waitPassFailed(DWORD tid) {}

  // Called when a handle to the object is closed (before the handle slot is freed).
  virtual void onHandleClosed() {}

  // Thread operations, for every object that stands for a thread (whichever library made it).
  // They answer the previous suspend count, or (DWORD)-1 with the last error set.
  virtual DWORD suspendThread();
  virtual DWORD resumeThread();

 private:
  KType type_;
};

using KRef = std::shared_ptr<KObject>;

// Handle table. Values are small multiples of 4 that fit in 32 bits. Each handle carries its own
// HANDLE_FLAG_INHERIT and HANDLE_FLAG_PROTECT_FROM_CLOSE flags.
PFAPI HANDLE AddHandle(KRef object, DWORD flags = 0);
PFAPI KRef LookupHandle(HANDLE h);
// Frees a handle slot; a protected handle is not closed (answers false, ERROR_INVALID_HANDLE).
PFAPI bool CloseHandleSlot(HANDLE h);
// The handle's flags; false for an invalid handle.
PFAPI bool GetHandleFlags(HANDLE h, DWORD& flags);
PFAPI bool SetHandleFlags(HANDLE h, DWORD mask, DWORD flags);
// Number of live handles (for tests of handle leaks).
PFAPI size_t HandleCount();

template <class T>
std::shared_ptr<T> LookupAs(HANDLE h, KType type) {
  KRef r = LookupHandle(h);
  if (!r || r->type() != type) return nullptr;
  return std::static_pointer_cast<T>(r);
}

// Pseudo handles: GetCurrentProcess() is (HANDLE)-1 and GetCurrentThread() is (HANDLE)-2; the
// libraries that own those kinds register how to resolve them.
enum class Pseudo { CurrentProcess = 0, CurrentThread = 1 };
using PseudoResolver = KRef (*)();
PFAPI void SetPseudoResolver(Pseudo which, PseudoResolver fn);

// The one lock around every waitable object's state, and the condition that waiters sleep on.
PFAPI std::mutex& WaitLock();
// Wakes every waiter to look again; call after changing an object's state (lock held or not).
PFAPI void WaitStateChanged();

// Waits for handles as WaitForMultipleObjects does; used by the platform's own wait loops too.
PFAPI DWORD WaitForObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD millis);
// Waits until every one of `handles` is signalled (WAIT_OBJECT_0, each acquired) or else `alt`
// is (WAIT_OBJECT_0 + count, only `alt` acquired); WAIT_TIMEOUT or WAIT_FAILED as above.
PFAPI DWORD WaitForAllOr(DWORD count, const HANDLE* handles, HANDLE alt, DWORD millis);

}  // namespace pf
