// The editor library's own heap, set up by entry point 4 before any static object of the library
// is built: 16 pools of fixed-size blocks (16 to 256 bytes, in steps of 16) over the C runtime
// heap, which serves larger blocks. Every `new` of the library and the allocator interface
// (application interface 27) go through it; the process's allocator stays untouched, since the
// library binds its allocation operators to its own definitions.
//
// Each block carries a 16-byte header with a mark, its pool and its size; a block without the mark
// (one the runtime heap made before the pools were set up) goes back to the runtime heap. Under
// the address sanitizer the pools are not used, so that the checker sees every block.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>

#include "dbgutil.h"
#include "unknown.h"

// gcc names its address sanitizer with a macro, clang with a feature test.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILL_CLANG_ASAN 1
#endif
#endif
#ifndef QUILL_CLANG_ASAN
#define QUILL_CLANG_ASAN 0
#endif

namespace {

class cPoolHeap final : public iDllAllocator {
 public:
  constexpr cPoolHeap() {}
  int32_t QueryInterface(uint16_t id, void** out) override {
    if (id == IID_IUNKNOWN || id == kAllocIid) {
      *out = static_cast<iUnknown*>(this);
      AddRef();
      return CT_S_OK;
    }
    *out = nullptr;
    return CT_E_NOINTERFACE;
  }
  uint32_t AddRef() override { return m_refs.fetch_add(1) + 1; }
  uint32_t Release() override { return m_refs.fetch_sub(1) - 1; }

  void* Alloc(size_t size) override {
    if (!size) return nullptr;
    if (!kUsePools) return malloc(size);
    unsigned pool = PoolOf(size);
    sHeader* h = nullptr;
    if (pool < kPools) {
      std::lock_guard<std::mutex> hold(m_lock);
      if (sFree* f = m_free[pool]) {
        m_free[pool] = f->next;
        h = reinterpret_cast<sHeader*>(f);
      }
    }
    if (!h) h = static_cast<sHeader*>(malloc(sizeof(sHeader) + (pool < kPools ? (pool + 1) * kStep : size)));
    if (!h) return nullptr;
    h->mark = kMark;
    h->pool = pool;
    h->size = size;
    return h + 1;
  }
  void* Realloc(void* block, size_t size) override {
    if (!block) return Alloc(size);
    if (!size) {
      Free(block);
      return nullptr;
    }
    if (!kUsePools) return realloc(block, size);
    size_t old = Size(block);
    void* fresh = Alloc(size);
    if (!fresh) return nullptr;
    memcpy(fresh, block, old < size ? old : size);
    Free(block);
    return fresh;
  }
  void Free(void* block) override {
    if (!block) return;
    if (!kUsePools) return free(block);
    sHeader* h = static_cast<sHeader*>(block) - 1;
    if (h->mark != kMark) return free(block);
    h->mark = 0;
    uint32_t pool = h->pool;
    if (pool < kPools) {
      std::lock_guard<std::mutex> hold(m_lock);
      sFree* f = reinterpret_cast<sFree*>(h);  // the free-list link overlays the header
      f->next = m_free[pool];
      m_free[pool] = f;
      return;
    }
    free(h);
  }
  size_t Size(void* block) override {
    if (!block) return 0;
    if (!kUsePools) return malloc_usable_size(block);
    sHeader* h = static_cast<sHeader*>(block) - 1;
    return h->mark == kMark ? h->size : malloc_usable_size(block);
  }

 private:
  static constexpr uint16_t kAllocIid = 27;
  static constexpr unsigned kPools = 16;
  static constexpr unsigned kStep = 16;
  static constexpr uint32_t kMark = 0x51484C42u;
#if defined(__SANITIZE_ADDRESS__) || QUILL_CLANG_ASAN
  static constexpr bool kUsePools = false;
#else
  static constexpr bool kUsePools = true;
#endif
  struct alignas(16) sHeader {
    uint32_t mark;
    uint32_t pool;
    size_t size;
  };
  struct sFree {
    sFree* next;
  };
  static unsigned PoolOf(size_t size) { return size <= kPools * kStep ? static_cast<unsigned>((size - 1) / kStep) : kPools; }

  std::atomic<uint32_t> m_refs{0};
  std::mutex m_lock;
  sFree* m_free[kPools] = {};
};

cPoolHeap g_poolHeap;
bool g_poolHeapSet = false;

}  // namespace

// Makes the pool heap the library's current heap (once).
void QuillInstallPoolHeap() {
  if (g_poolHeapSet) return;
  g_poolHeapSet = true;
  SetAllocator(&g_poolHeap);
}
