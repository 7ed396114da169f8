// What the thread library keeps per thread, and the protocol between threads and the objects they
// own (mutexes) or hold on loan during a wait (named objects taken before the wait completes).
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "pfi/kobject.h"

namespace pft {

// An object that keeps per-thread state: mutexes record their owner, named objects the threads
// they are reserved for, events the threads seen waiting for a pulse.
class ThreadBound {
 public:
  virtual ~ThreadBound() = default;
  // The thread `tid` ends while owning the object (WaitLock held).
  virtual void abandonBy(DWORD tid) {}
  // Gives back what a wait pass of `tid` reserved and did not take (WaitLock held).
  virtual void unreserve(DWORD tid) {}
  // The thread `tid` is not waiting on the object any more (WaitLock held).
  virtual void stopWatching(DWORD tid) {}
};

using BoundRef = std::shared_ptr<ThreadBound>;

// Per-thread lists; only the thread itself touches its own lists, always with WaitLock held.
struct ThreadLists {
  std::vector<BoundRef> owned;       // mutexes owned (each once, whatever the recursion)
  std::vector<BoundRef> reserved;    // named objects taken for a wait that has not completed
  std::vector<BoundRef> pulseWatch;  // events that saw this thread waiting (for PulseEvent)
};

ThreadLists& MyLists();
void AddUnique(std::vector<BoundRef>& list, const BoundRef& item);
void RemoveOne(std::vector<BoundRef>& list, const ThreadBound* item);

// Called where the calling thread is certainly not inside a wait (entry of the library's own
// functions): gives back whatever a wait that ended without taking it left reserved.
void OutsideWait();
// With WaitLock held, from a wait pass that found an object not signalled: the pass takes nothing,
// so reservations made earlier in it go back.
void UnreserveLocked(DWORD tid);
// With WaitLock held, when a wait of the thread completed.
void StopWatchingLocked(DWORD tid);

// The end of a thread: abandons the mutexes it owns and drops reservations. Idempotent.
void EndThreadObjects(DWORD tid);

}  // namespace pft
