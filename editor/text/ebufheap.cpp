#include "ebufheap.h"

#include <cstring>

#include "dbgutil.h"

namespace ebufheap_local {
constexpr const char* kSource = "ebufheap";
constexpr uint32_t kMinChunk = 16384;
}  // namespace ebufheap_local

uint32_t cBufferHeap::ChunkSizeFor(uint32_t n) {
  uint32_t size = n >= 4294967216u ? 4294967280u : n + 64 - (n % 64);
  return size < ebufheap_local::kMinChunk ? ebufheap_local::kMinChunk : size;
}

int cBufferHeap::AllocHeapSpace(uint32_t size) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(size) + sizeof(sChunk) + 4);
  if (!h) {
    AssertionFailed("AllocHeapSpace: GlobalAlloc failed", ebufheap_local::kSource, __LINE__);
    return 0;
  }
  auto* c = static_cast<sChunk*>(GlobalLock(h));
  if (!c) {
    GlobalFree(h);
    AssertionFailed("AllocHeapSpace: GlobalLock failed", ebufheap_local::kSource, __LINE__);
    return 0;
  }
  c->handle = h;
  c->next = m_current;
  c->used = 0;
  c->size = size;
  m_current = c;
  return 1;
}

char* cBufferHeap::TakeFree(uint32_t n) {
  if (m_free.empty() || m_free.rbegin()->first < n) return nullptr;
  auto it = m_free.find(n);
  char* block;
  uint32_t size;
  if (it != m_free.end()) {
    // An exact fit: the first one on the list, which is the newest of that size.
    block = it->second.blocks.front();
    it->second.blocks.pop_front();
    size = n;
  } else {
    // The smallest block that holds n; of several, the one furthest down (the oldest).
    it = m_free.upper_bound(n);
    block = it->second.blocks.back();
    it->second.blocks.pop_back();
    size = it->first;
  }
  if (Aligned(block)) --it->second.aligned;
  if (it->second.blocks.empty()) m_free.erase(it);
  m_freeBytes -= size;
  if (size - n > 8) Free(block + n, size - n);
  return block;
}

char* cBufferHeap::Bump(uint32_t n, uint32_t align) {
  auto pad = [&](sChunk* c) -> uint32_t {
    if (align <= 1) return 0;
    uintptr_t at = reinterpret_cast<uintptr_t>(DataOf(c)) + c->used;
    return static_cast<uint32_t>((align - at % align) % align);
  };
  if (!m_current || static_cast<uint64_t>(m_current->used) + pad(m_current) + n > m_current->size) {
    if (!AllocHeapSpace(ChunkSizeFor(align > 1 ? n + align : n))) {
      AssertionFailed("xalloc: AllocHeapSpace failed", ebufheap_local::kSource, __LINE__);
      return nullptr;
    }
  }
  uint32_t p = pad(m_current);
  if (static_cast<uint64_t>(m_current->used) + p + n > m_current->size) {
    AssertionFailed("Out of memory", ebufheap_local::kSource, __LINE__);
    return nullptr;
  }
  char* block = DataOf(m_current) + m_current->used + p;
  m_current->used += p + n;
  return block;
}

void* cBufferHeap::Alloc(uint32_t n) {
  if (n == 0) n = 1;
  if (char* b = TakeFree(n)) return b;
  return Bump(n, 1);
}

void* cBufferHeap::AllocRecord(uint32_t n) {
  auto it = m_free.empty() ? m_free.end() : m_free.find(n);
  if (it != m_free.end() && it->second.aligned) {
    std::deque<char*>& blocks = it->second.blocks;
    for (auto b = blocks.begin(); b != blocks.end(); ++b) {
      if (Aligned(*b)) {
        char* block = *b;
        blocks.erase(b);
        --it->second.aligned;
        if (blocks.empty()) m_free.erase(it);
        m_freeBytes -= n;
        std::memset(block, 0, n);
        return block;
      }
    }
  }
  // Chunks come zero-filled and bump allocation never hands out a byte twice.
  return Bump(n, alignof(void*));
}

void cBufferHeap::Free(void* p, uint32_t n) {
  if (!p || n < 8) return;
  std::memcpy(p, &n, sizeof n);
  uint32_t none = 0;
  std::memcpy(static_cast<char*>(p) + 4, &none, sizeof none);
  sSizeList& list = m_free[n];
  list.blocks.push_front(static_cast<char*>(p));
  if (Aligned(static_cast<char*>(p))) ++list.aligned;
  m_freeBytes += n;
}

int cBufferHeap::FreeAll() {
  sChunk* c = m_current;
  while (c) {
    sChunk* next = c->next;
    HGLOBAL h = c->handle;
    GlobalUnlock(h);
    GlobalFree(h);
    c = next;
  }
  m_current = nullptr;
  m_free.clear();
  m_freeBytes = 0;
  return 1;
}

uint32_t cBufferHeap::GetTotalSize() const {
  uint32_t total = 0;
  for (sChunk* c = m_current; c; c = c->next) total += c->size;
  return total;
}
