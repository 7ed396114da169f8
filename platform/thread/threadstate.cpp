// The per-thread lists of owned mutexes, reservations and pulse watches, and what happens to them
// when a wait ends without taking, or when the thread ends.
#include "threadstate.h"

#include <algorithm>

namespace pft {

// Equality is shared_ptr identity, so adding the same object twice keeps one entry, and the single
// erase in RemoveOne then removes it completely.
void AddUnique(std::vector<BoundRef>& list, const BoundRef& item) {
  for (auto& b : list)
    if (b == item) return;
  list.push_back(item);
}

void RemoveOne(std::vector<BoundRef>& list, const ThreadBound* item) {
  auto it = std::find_if(list.begin(), list.end(), [&](const BoundRef& b) { return b.get() == item; });
  if (it != list.end()) list.erase(it);
}

void UnreserveLocked(DWORD tid) {
  ThreadLists& l = MyLists();
  if (l.reserved.empty()) return;
  std::vector<BoundRef> r;
  // Empties the thread's list before the callbacks run, while the local vector keeps each object
  // alive through its call.
  r.swap(l.reserved);
  for (auto& b : r) b->unreserve(tid);
}

void StopWatchingLocked(DWORD tid) {
  ThreadLists& l = MyLists();
  if (l.pulseWatch.empty()) return;
  std::vector<BoundRef> w;
  w.swap(l.pulseWatch);
  for (auto& b : w) b->stopWatching(tid);
}

void OutsideWait() {
  ThreadLists& l = MyLists();
  if (l.reserved.empty() && l.pulseWatch.empty()) return;
  // Declared outside the locked block so that the references are dropped after WaitLock is
  // released; a last reference then destroys its object without the lock held.
  std::vector<BoundRef> r, w;
  {
    std::lock_guard<std::mutex> g(pf::WaitLock());
    DWORD tid = GetCurrentThreadId();
    r.swap(l.reserved);
    w.swap(l.pulseWatch);
    for (auto& b : r) b->unreserve(tid);
    for (auto& b : w) b->stopWatching(tid);
  }
  pf::WaitStateChanged();
}

void EndThreadObjects(DWORD tid) {
  ThreadLists& l = MyLists();
  std::vector<BoundRef> o, r, w;
  {
    std::lock_guard<std::mutex> g(pf::WaitLock());
    o.swap(l.owned);
    r.swap(l.reserved);
    w.swap(l.pulseWatch);
    for (auto& b : r) b->unreserve(tid);
    for (auto& b : w) b->stopWatching(tid);
    for (auto& b : o) b->abandonBy(tid);
  }
  // Abandoned mutexes and returned reservations can let other threads' waits proceed, whereas
  // dropped pulse watches alone wake nobody. A second call finds empty lists and does nothing.
  if (!o.empty() || !r.empty()) pf::WaitStateChanged();
}

}  // namespace pft
