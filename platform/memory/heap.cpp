// Private heaps and the process heap: each heap knows its own blocks, so a foreign or freed pointer is
// refused instead of corrupting memory, and destroying a heap frees every block it still holds.
//
// Heap handles live in the kernel handle table (kind Heap), so they fit in 32 bits and are looked up
// in O(1). Choices where the platform leaves room:
//  - A heap with a maximum size is not growable: its blocks together may not exceed the maximum
//    rounded up to whole pages, and no single block may exceed 0x7FFF8 bytes, as documented.
//  - HEAP_GENERATE_EXCEPTIONS is accepted, but failures answer NULL: the layer raises no structured
//    exceptions. HEAP_NO_SERIALIZE is accepted; every heap is serialised anyway.
//  - The process heap cannot be destroyed (FALSE, ERROR_INVALID_HANDLE).
#include <malloc.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <mutex>
#include <new>
#include <unordered_map>

#include "pfi/kobject.h"

#include "block_limit.h"

namespace {

using pf::mem::kMaxBlock;
constexpr size_t kMaxFixedHeapBlock = 0x7FFF8;
constexpr DWORD kCreateFlags = HEAP_NO_SERIALIZE | HEAP_GROWABLE | HEAP_GENERATE_EXCEPTIONS | HEAP_CREATE_ENABLE_EXECUTE;
constexpr DWORD kAllocFlags = HEAP_NO_SERIALIZE | HEAP_GENERATE_EXCEPTIONS | HEAP_ZERO_MEMORY;
constexpr DWORD kReAllocFlags = kAllocFlags | HEAP_REALLOC_IN_PLACE_ONLY;

class Heap : public pf::KObject {
 public:
  Heap(SIZE_T maximum, bool isProcessHeap) : KObject(pf::KType::Heap), isProcessHeap_(isProcessHeap) {
    if (maximum) {
      size_t page = size_t(sysconf(_SC_PAGESIZE));
      limit_ = (maximum + page - 1) / page * page;
    }
  }
  ~Heap() override { destroy(); }

  bool isProcessHeap() const { return isProcessHeap_; }

  void destroy() {
    std::lock_guard<std::mutex> g(lock_);
    for (auto& b : blocks_) free(b.first);
    blocks_.clear();
    used_ = 0;
    destroyed_ = true;
  }

  void* alloc(SIZE_T bytes, bool zero) {
    std::lock_guard<std::mutex> g(lock_);
    if (destroyed_ || !fits(0, bytes)) return nullptr;
    size_t n = bytes ? bytes : 1;
    void* p = zero ? calloc(1, n) : malloc(n);
    if (!p) return nullptr;
    try {
      blocks_[p] = bytes;
    } catch (const std::bad_alloc&) {
      free(p);
      return nullptr;
    }
    used_ += bytes;
    return p;
  }

  // Answers the block's new address; sets `known` false when `p` is not a block of this heap.
  void* realloc(void* p, SIZE_T bytes, bool zero, bool inPlaceOnly, bool& known) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = blocks_.find(p);
    known = it != blocks_.end();
    if (!known) return nullptr;
    size_t old = it->second;
    if (!fits(old, bytes)) return nullptr;
    void* q = p;
    if (bytes > malloc_usable_size(p)) {
      if (inPlaceOnly) return nullptr;
      q = ::realloc(p, bytes);
      if (!q) return nullptr;
    }
    if (zero && bytes > old) memset(static_cast<char*>(q) + old, 0, bytes - old);
    if (q != p) {
      auto node = blocks_.extract(it);  // re-keying the same node allocates nothing
      node.key() = q;
      node.mapped() = bytes;
      blocks_.insert(std::move(node));
    } else {
      it->second = bytes;
    }
    used_ = used_ - old + bytes;
    return q;
  }

  bool release(void* p) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = blocks_.find(p);
    if (it == blocks_.end()) return false;
    used_ -= it->second;
    blocks_.erase(it);
    free(p);
    return true;
  }

  bool size(const void* p, SIZE_T& out) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = blocks_.find(const_cast<void*>(p));
    if (it == blocks_.end()) return false;
    out = it->second;
    return true;
  }

  bool owns(const void* p) {
    std::lock_guard<std::mutex> g(lock_);
    return blocks_.count(const_cast<void*>(p)) != 0;
  }

  bool alive() {
    std::lock_guard<std::mutex> g(lock_);
    return !destroyed_;
  }

 private:
  // Whether a block of `old` bytes may become `bytes` under the heap's limits.
  bool fits(size_t old, size_t bytes) const {
    if (bytes > kMaxBlock) return false;
    if (!limit_) return true;
    return bytes <= kMaxFixedHeapBlock && used_ - old + bytes <= limit_;
  }

  const bool isProcessHeap_;
  size_t limit_ = 0;  // 0: growable
  std::mutex lock_;
  std::unordered_map<void*, size_t> blocks_;
  size_t used_ = 0;
  bool destroyed_ = false;
};

std::shared_ptr<Heap> HeapOf(HANDLE h) {
  auto heap = pf::LookupAs<Heap>(h, pf::KType::Heap);
  if (!heap || !heap->alive()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return heap;
}

BOOL Fail(DWORD err) {
  SetLastError(err);
  return FALSE;
}

}  // namespace

PF_BEGIN_C

HANDLE WINAPI HeapCreate(DWORD flOptions, SIZE_T dwInitialSize, SIZE_T dwMaximumSize) {
  if ((flOptions & ~kCreateFlags) || (dwMaximumSize && dwInitialSize > dwMaximumSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    HANDLE h = pf::AddHandle(std::make_shared<Heap>(dwMaximumSize, false));
    if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return h;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

BOOL WINAPI HeapDestroy(HANDLE hHeap) {
  auto heap = HeapOf(hHeap);
  if (!heap) return FALSE;
  if (heap->isProcessHeap()) return Fail(ERROR_INVALID_HANDLE);
  heap->destroy();  // blocks go now, even while another thread still holds a reference
  pf::CloseHandleSlot(hHeap);
  return TRUE;
}

HANDLE WINAPI GetProcessHeap(void) {
  // Protected: a CloseHandle on the process heap is refused rather than losing the heap.
  static HANDLE processHeap = pf::AddHandle(std::make_shared<Heap>(0, true), HANDLE_FLAG_PROTECT_FROM_CLOSE);
  return processHeap;
}

LPVOID WINAPI HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes) {
  auto heap = HeapOf(hHeap);
  if (!heap) return nullptr;
  if (dwFlags & ~kAllocFlags) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  void* p = heap->alloc(dwBytes, dwFlags & HEAP_ZERO_MEMORY);
  if (!p) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return p;
}

LPVOID WINAPI HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes) {
  auto heap = HeapOf(hHeap);
  if (!heap) return nullptr;
  if ((dwFlags & ~kReAllocFlags) || !lpMem) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool known = false;
  void* p = heap->realloc(lpMem, dwBytes, dwFlags & HEAP_ZERO_MEMORY, dwFlags & HEAP_REALLOC_IN_PLACE_ONLY, known);
  if (!p) SetLastError(known ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER);
  return p;
}

BOOL WINAPI HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem) {
  auto heap = HeapOf(hHeap);
  if (!heap) return FALSE;
  if (!lpMem) return TRUE;  // freeing nothing succeeds, as free(NULL) does
  return heap->release(lpMem) ? TRUE : Fail(ERROR_INVALID_PARAMETER);
}

SIZE_T WINAPI HeapSize(HANDLE hHeap, DWORD dwFlags, LPCVOID lpMem) {
  auto heap = HeapOf(hHeap);
  if (!heap) return SIZE_T(-1);
  SIZE_T n = 0;
  if (!lpMem || !heap->size(lpMem, n)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SIZE_T(-1);
  }
  return n;
}

BOOL WINAPI HeapValidate(HANDLE hHeap, DWORD dwFlags, LPCVOID lpMem) {
  auto heap = HeapOf(hHeap);
  if (!heap) return FALSE;
  // With no block named the whole heap is checked; its bookkeeping cannot disagree with itself.
  if (!lpMem) return TRUE;
  return heap->owns(lpMem) ? TRUE : Fail(ERROR_INVALID_PARAMETER);
}

PF_END_C
