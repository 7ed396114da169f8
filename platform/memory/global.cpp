// Global and local memory: fixed blocks named by their address, moveable blocks named by 32-bit
// handles with lock counts, discarding, reallocation and the memory status queries.
//
// Rules this allocator keeps (the platform's documented ones, with our choices where it leaves room):
//  - A fixed block's handle is its address. GlobalLock answers it unchanged; its lock count is always 0.
//  - A moveable block's handle is base + 8 * (slot + 1) inside an address range reserved PROT_NONE
//    below 4 GiB, so it fits in 32 bits, can never equal a heap address, and names its slot in O(1).
//    Freed slots are reused oldest first and only after many frees, so a stale handle is very likely
//    to be refused rather than to name someone else's new block.
//  - GlobalReAlloc moves a block only when the platform allows it: an unlocked moveable block always
//    may; a locked moveable block or a fixed block only when the call passes GMEM_MOVEABLE. Otherwise
//    it grows only in place (within the host allocation) or fails with ERROR_NOT_ENOUGH_MEMORY,
//    leaving the block as it was.
//  - GMEM_MODIFY changes attributes only: GMEM_DISCARDABLE on a moveable block; GMEM_MOVEABLE turns a
//    fixed block into a moveable one (the answer is the new handle, the data stays where it was).
//  - A reallocation of a moveable block to 0 bytes discards it (GlobalDiscard): the memory goes, the
//    handle stays, GlobalLock answers NULL with ERROR_DISCARDED until a reallocation gives it memory.
//    A locked block is not discarded (ERROR_INVALID_PARAMETER), as the platform requires a lock count
//    of zero for discarding.
//  - GlobalFree frees a locked block too, as documented; NULL is ignored and answers NULL.
//  - No single block exceeds 2 GiB - 1: a 32-bit process can never hold more.
#include <malloc.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include <deque>
#include <fstream>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include <windows.h>

#include "block_limit.h"

namespace {

using pf::mem::kMaxBlock;
constexpr size_t kReserveBytes = size_t(64) << 20;  // 8M moveable handles
constexpr uintptr_t kStride = 8;
constexpr size_t kReuseAfter = 4096;  // free slots kept back before the oldest is handed out again

// Attribute bits kept per block (in GMEM_ terms).
constexpr UINT kKeptFlags = GMEM_DISCARDABLE | GMEM_DDESHARE;

struct Fixed {
  size_t size;
  UINT flags;
};

struct Slot {
  void* data = nullptr;  // null while discarded
  size_t size = 0;
  UINT flags = 0;
  DWORD locks = 0;
  bool live = false;
};

uintptr_t ReserveHandleRange() {
  const int base = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
#ifdef MAP_32BIT
  void* p = mmap(nullptr, kReserveBytes, PROT_NONE, base | MAP_32BIT, -1, 0);
  if (p != MAP_FAILED) {
    uintptr_t v = reinterpret_cast<uintptr_t>(p);
    if (v + kReserveBytes <= 0xFFFFFFFFu) return v;
    munmap(p, kReserveBytes);
  }
#endif
  for (uintptr_t hint = 0x10000000; hint + kReserveBytes <= 0xF0000000u; hint += 0x08000000) {
    void* q = mmap(reinterpret_cast<void*>(hint), kReserveBytes, PROT_NONE, base | MAP_FIXED_NOREPLACE, -1, 0);
    if (q == reinterpret_cast<void*>(hint)) return hint;
    if (q != MAP_FAILED) munmap(q, kReserveBytes);  // an old kernel took the flag as a mere hint
  }
  return 0;
}

class GlobalHeap {
 public:
  static GlobalHeap& Get() {
    static GlobalHeap* heap = new GlobalHeap;  // never destroyed: blocks may be freed during exit
    return *heap;
  }

  HGLOBAL alloc(UINT flags, SIZE_T bytes) {
    if (flags & ~UINT(GMEM_VALID_FLAGS)) return fail<HGLOBAL>(ERROR_INVALID_PARAMETER, nullptr);
    if (bytes > kMaxBlock) return fail<HGLOBAL>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    const bool zero = flags & GMEM_ZEROINIT;
    if (!(flags & GMEM_MOVEABLE)) {
      void* p = allocData(bytes, zero);
      if (!p) return fail<HGLOBAL>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
      std::lock_guard<std::mutex> g(lock_);
      fixed_[p] = Fixed{bytes, flags & kKeptFlags};
      return p;
    }
    void* p = nullptr;
    if (bytes > 0) {  // a moveable block of 0 bytes starts out discarded
      p = allocData(bytes, zero);
      if (!p) return fail<HGLOBAL>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    }
    std::lock_guard<std::mutex> g(lock_);
    HGLOBAL h = newSlot(p, bytes, flags & kKeptFlags);
    if (!h) {
      free(p);
      return fail<HGLOBAL>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    }
    return h;
  }

  HGLOBAL realloc(HGLOBAL h, SIZE_T bytes, UINT flags) {
    if (flags & ~UINT(GMEM_VALID_FLAGS | GMEM_MODIFY)) return fail<HGLOBAL>(ERROR_INVALID_PARAMETER, nullptr);
    std::lock_guard<std::mutex> g(lock_);
    if (Slot* s = slotOf(h)) return reallocMoveable(h, *s, bytes, flags);
    auto it = fixed_.find(h);
    if (it == fixed_.end()) return fail<HGLOBAL>(ERROR_INVALID_HANDLE, nullptr);
    if (flags & GMEM_MODIFY) {
      if (!(flags & GMEM_MOVEABLE)) return h;
      HGLOBAL nh = newSlot(h, it->second.size, (it->second.flags & ~UINT(GMEM_DISCARDABLE)) |
                                                   (flags & GMEM_DISCARDABLE));
      if (!nh) return fail<HGLOBAL>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
      fixed_.erase(it);
      return nh;
    }
    if (bytes > kMaxBlock) return fail<HGLOBAL>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    void* p = h;
    size_t old = it->second.size;
    if (!resizeData(p, old, bytes, flags & GMEM_MOVEABLE, flags & GMEM_ZEROINIT))
      return fail<HGLOBAL>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    Fixed info{bytes, it->second.flags};
    if (p != h) {
      fixed_.erase(it);
      fixed_[p] = info;
    } else {
      it->second = info;
    }
    return p;
  }

  HGLOBAL release(HGLOBAL h) {
    if (!h) return nullptr;
    void* victim = nullptr;
    {
      std::lock_guard<std::mutex> g(lock_);
      if (Slot* s = slotOf(h)) {
        victim = s->data;
        if (victim) byData_.erase(victim);
        *s = Slot{};
        freeSlots_.push_back(slotIndex(h));
      } else {
        auto it = fixed_.find(h);
        if (it == fixed_.end()) return fail<HGLOBAL>(ERROR_INVALID_HANDLE, h);
        victim = h;
        fixed_.erase(it);
      }
    }
    free(victim);
    return nullptr;
  }

  LPVOID lock(HGLOBAL h) {
    std::lock_guard<std::mutex> g(lock_);
    if (Slot* s = slotOf(h)) {
      if (!s->data) return fail<LPVOID>(ERROR_DISCARDED, nullptr);
      if (s->locks != 0xFFFFFFFFu) ++s->locks;
      return s->data;
    }
    if (fixed_.count(h)) return h;
    return fail<LPVOID>(ERROR_INVALID_HANDLE, nullptr);
  }

  BOOL unlock(HGLOBAL h) {
    std::lock_guard<std::mutex> g(lock_);
    if (Slot* s = slotOf(h)) {
      if (s->locks == 0) return fail<BOOL>(ERROR_NOT_LOCKED, FALSE);
      if (--s->locks > 0) return TRUE;
      SetLastError(NO_ERROR);
      return FALSE;
    }
    // A fixed block's lock count is always zero, so it is never "still locked".
    if (fixed_.count(h)) return fail<BOOL>(ERROR_NOT_LOCKED, FALSE);
    return fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  }

  SIZE_T size(HGLOBAL h) {
    std::lock_guard<std::mutex> g(lock_);
    if (Slot* s = slotOf(h)) return s->size;
    auto it = fixed_.find(h);
    if (it != fixed_.end()) return it->second.size;
    return fail<SIZE_T>(ERROR_INVALID_HANDLE, 0);
  }

  // Answers the attributes in GMEM_ terms, or GMEM_INVALID_HANDLE.
  UINT flags(HGLOBAL h) {
    std::lock_guard<std::mutex> g(lock_);
    if (Slot* s = slotOf(h)) {
      UINT f = s->flags | (s->locks > GMEM_LOCKCOUNT ? GMEM_LOCKCOUNT : s->locks);
      if (!s->data) f |= GMEM_DISCARDED;
      return f;
    }
    auto it = fixed_.find(h);
    if (it != fixed_.end()) return it->second.flags & ~UINT(GMEM_DISCARDABLE);
    return fail<UINT>(ERROR_INVALID_HANDLE, GMEM_INVALID_HANDLE);
  }

  HGLOBAL handle(LPCVOID p) {
    void* key = const_cast<void*>(p);
    std::lock_guard<std::mutex> g(lock_);
    if (fixed_.count(key)) return key;
    auto it = byData_.find(key);
    if (it != byData_.end()) return handleOf(it->second);
    if (slotOf(key)) return key;
    return fail<HGLOBAL>(ERROR_INVALID_HANDLE, nullptr);
  }

 private:
  GlobalHeap() : base_(ReserveHandleRange()) {}

  template <class T>
  static T fail(DWORD err, T value) {
    SetLastError(err);
    return value;
  }

  static void* allocData(size_t bytes, bool zero) {
    size_t n = bytes ? bytes : 1;  // every block has its own address, even an empty one
    return zero ? calloc(1, n) : malloc(n);
  }

  // Resizes a block's memory. Grows in place when the host allocation already has the room;
  // otherwise moves only if `mayMove`. Zero-fills the grown part when asked.
  static bool resizeData(void*& p, size_t oldSize, size_t bytes, bool mayMove, bool zero) {
    if (bytes > malloc_usable_size(p)) {
      if (!mayMove) return false;
      void* q = ::realloc(p, bytes);
      if (!q) return false;
      p = q;
    }
    if (zero && bytes > oldSize) memset(static_cast<char*>(p) + oldSize, 0, bytes - oldSize);
    return true;
  }

  HGLOBAL reallocMoveable(HGLOBAL h, Slot& s, SIZE_T bytes, UINT flags) {
    if (flags & GMEM_MODIFY) {
      s.flags = (s.flags & ~UINT(GMEM_DISCARDABLE)) | (flags & GMEM_DISCARDABLE);
      return h;
    }
    if (bytes > kMaxBlock) return fail<HGLOBAL>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    if (bytes == 0) {
      if (s.locks > 0) return fail<HGLOBAL>(ERROR_INVALID_PARAMETER, nullptr);
      if (s.data) {
        byData_.erase(s.data);
        free(s.data);
      }
      s.data = nullptr;
      s.size = 0;
      return h;
    }
    if (!s.data) {  // revive a discarded block
      void* p = allocData(bytes, flags & GMEM_ZEROINIT);
      if (!p) return fail<HGLOBAL>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
      s.data = p;
      s.size = bytes;
      byData_[p] = slotIndex(h);
      return h;
    }
    void* p = s.data;
    const bool mayMove = s.locks == 0 || (flags & GMEM_MOVEABLE);
    if (!resizeData(p, s.size, bytes, mayMove, flags & GMEM_ZEROINIT))
      return fail<HGLOBAL>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    if (p != s.data) {
      byData_.erase(s.data);
      byData_[p] = slotIndex(h);
      s.data = p;
    }
    s.size = bytes;
    return h;
  }

  HGLOBAL handleOf(size_t slot) const { return reinterpret_cast<HGLOBAL>(base_ + (slot + 1) * kStride); }
  size_t slotIndex(HGLOBAL h) const { return (reinterpret_cast<uintptr_t>(h) - base_) / kStride - 1; }

  Slot* slotOf(LPCVOID h) {
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    if (!base_ || v <= base_ || v >= base_ + kReserveBytes || (v - base_) % kStride) return nullptr;
    size_t i = (v - base_) / kStride - 1;
    if (i >= slots_.size() || !slots_[i].live) return nullptr;
    return &slots_[i];
  }

  HGLOBAL newSlot(void* data, size_t bytes, UINT flags) {
    if (!base_) return nullptr;
    size_t i;
    if (freeSlots_.size() > kReuseAfter || (!freeSlots_.empty() && slots_.size() + 1 >= kReserveBytes / kStride)) {
      i = freeSlots_.front();
      freeSlots_.pop_front();
    } else if (slots_.size() + 1 < kReserveBytes / kStride) {
      i = slots_.size();
      slots_.emplace_back();
    } else {
      return nullptr;
    }
    slots_[i] = Slot{data, bytes, flags, 0, true};
    if (data) byData_[data] = i;
    return handleOf(i);
  }

  const uintptr_t base_;
  std::mutex lock_;
  std::vector<Slot> slots_;
  std::deque<size_t> freeSlots_;
  std::unordered_map<void*, size_t> byData_;  // a moveable block's memory -> its slot
  std::unordered_map<void*, Fixed> fixed_;
};

// LMEM_DISCARDABLE is a wider mask than GMEM_DISCARDABLE; the other bits agree.
UINT LocalToGlobal(UINT f) {
  UINT g = f & ~UINT(LMEM_DISCARDABLE);
  if (f & LMEM_DISCARDABLE) g |= GMEM_DISCARDABLE;
  return g;
}

UINT GlobalToLocal(UINT f) {
  if (f == GMEM_INVALID_HANDLE) return LMEM_INVALID_HANDLE;
  UINT l = f & ~UINT(GMEM_DISCARDABLE | GMEM_DDESHARE);
  if (f & GMEM_DISCARDABLE) l |= LMEM_DISCARDABLE;
  return l;
}

struct HostMemory {
  unsigned long long total = 0, avail = 0, swapTotal = 0, swapFree = 0;
};

HostMemory ReadHostMemory() {
  HostMemory m;
  std::ifstream in("/proc/meminfo");
  std::string key;
  unsigned long long kb;
  std::string unit;
  while (in >> key >> kb) {
    std::getline(in, unit);
    if (key == "MemTotal:") m.total = kb * 1024;
    else if (key == "MemAvailable:") m.avail = kb * 1024;
    else if (key == "SwapTotal:") m.swapTotal = kb * 1024;
    else if (key == "SwapFree:") m.swapFree = kb * 1024;
  }
  return m;
}

// A 32-bit program sees sizes past 4 GiB as -1, as the platform reports an overflow.
SIZE_T Clamp32(unsigned long long v) { return v > 0xFFFFFFFFull ? SIZE_T(0xFFFFFFFFu) : SIZE_T(v); }

constexpr unsigned long long kUserSpace = 0x7FFE0000ull;  // a 32-bit process's 2 GiB, less the guard

}  // namespace

PF_BEGIN_C

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  try {
    return GlobalHeap::Get().alloc(uFlags, dwBytes);
  } catch (const std::bad_alloc&) {  // the bookkeeping itself ran out of memory
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}
HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
  try {
    return GlobalHeap::Get().realloc(hMem, dwBytes, uFlags);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}
HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) { return GlobalHeap::Get().release(hMem); }
LPVOID WINAPI GlobalLock(HGLOBAL hMem) { return GlobalHeap::Get().lock(hMem); }
BOOL WINAPI GlobalUnlock(HGLOBAL hMem) { return GlobalHeap::Get().unlock(hMem); }
SIZE_T WINAPI GlobalSize(HGLOBAL hMem) { return GlobalHeap::Get().size(hMem); }
UINT WINAPI GlobalFlags(HGLOBAL hMem) { return GlobalHeap::Get().flags(hMem); }
HGLOBAL WINAPI GlobalHandle(LPCVOID pMem) { return GlobalHeap::Get().handle(pMem); }

SIZE_T WINAPI GlobalCompact(DWORD dwMinFree) {
  // Nothing to compact on this host; the answer is the largest block that could be had now.
  HostMemory m = ReadHostMemory();
  return m.avail < kMaxBlock ? SIZE_T(m.avail) : SIZE_T(kMaxBlock);
}

void WINAPI GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer) {
  if (!lpBuffer) return;
  HostMemory m = ReadHostMemory();
  MEMORYSTATUS s{};
  s.dwLength = sizeof(MEMORYSTATUS);
  s.dwMemoryLoad = m.total ? DWORD((m.total - (m.avail < m.total ? m.avail : m.total)) * 100 / m.total) : 0;
  s.dwTotalPhys = Clamp32(m.total);
  s.dwAvailPhys = Clamp32(m.avail);
  s.dwTotalPageFile = Clamp32(m.total + m.swapTotal);
  s.dwAvailPageFile = Clamp32(m.avail + m.swapFree);
  s.dwTotalVirtual = SIZE_T(kUserSpace);
  // FIXME: the free part of the 2 GiB a 32-bit process would have is estimated from host memory,
  // not from this process's own address space use.
  s.dwAvailVirtual = SIZE_T(m.avail < kUserSpace ? m.avail : kUserSpace);
  *lpBuffer = s;
}

HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) {
  if (uFlags & ~UINT(LMEM_VALID_FLAGS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return GlobalAlloc(LocalToGlobal(uFlags), uBytes);
}
HLOCAL WINAPI LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags) {
  if (uFlags & ~UINT(LMEM_VALID_FLAGS | LMEM_MODIFY)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return GlobalReAlloc(hMem, uBytes, LocalToGlobal(uFlags));
}
HLOCAL WINAPI LocalFree(HLOCAL hMem) { return GlobalHeap::Get().release(hMem); }
LPVOID WINAPI LocalLock(HLOCAL hMem) { return GlobalHeap::Get().lock(hMem); }
BOOL WINAPI LocalUnlock(HLOCAL hMem) { return GlobalHeap::Get().unlock(hMem); }
SIZE_T WINAPI LocalSize(HLOCAL hMem) { return GlobalHeap::Get().size(hMem); }
UINT WINAPI LocalFlags(HLOCAL hMem) { return GlobalToLocal(GlobalHeap::Get().flags(hMem)); }
HLOCAL WINAPI LocalHandle(LPCVOID pMem) { return GlobalHeap::Get().handle(pMem); }
SIZE_T WINAPI LocalCompact(UINT uMinFree) { return GlobalCompact(uMinFree); }

PF_END_C
