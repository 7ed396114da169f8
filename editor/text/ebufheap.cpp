// The line-text heap of an edit buffer (see ebufheap.h).
#include "ebufheap.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

#include "dbgutil.h"
#include "pf/fileview.h"

namespace ebufheap_local {
constexpr const char* kSource = "ebufheap";
constexpr uint32_t kMinChunk = 16384;
// Pages are committed a megabyte at a time; a released range keeps that much for the next heap.
constexpr uint64_t kCommitStep = 1u << 20;
constexpr size_t kSpareRanges = 4;
// Free blocks of its size a record request looks at before it takes fresh memory.
constexpr int kRecordLook = 16;

struct sSpareRange {
  char* base;
  uint64_t committed;  // zero-filled
};

// Ranges given back by heaps, for the next heaps (a buffer per file in find in files).
struct sSpares {
  std::mutex lock;
  std::vector<sSpareRange> ranges;
};
sSpares& Spares() {
  static sSpares* spares = new sSpares;
  return *spares;
}

bool TakeSpare(char** base, uint64_t* committed) {
  sSpares& s = Spares();
  std::lock_guard<std::mutex> hold(s.lock);
  if (s.ranges.empty()) return false;
  *base = s.ranges.back().base;
  *committed = s.ranges.back().committed;
  s.ranges.pop_back();
  return true;
}

// Gives a range back: its committed pages past the first step go back to the system, the rest
// is zeroed and kept for another heap while there is room, else the whole range is released.
void ReturnRange(char* base, uint64_t used, uint64_t committed) {
  if (committed > kCommitStep) {
    VirtualFree(base + kCommitStep, static_cast<SIZE_T>(committed - kCommitStep), MEM_DECOMMIT);
    committed = kCommitStep;
  }
  std::memset(base, 0, static_cast<size_t>(used < committed ? used : committed));
  sSpares& s = Spares();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.ranges.size() < kSpareRanges) {
      s.ranges.push_back({base, committed});
      return;
    }
  }
  VirtualFree(base, 0, MEM_RELEASE);
}
}  // namespace ebufheap_local

uint32_t cBufferHeap::ChunkSizeFor(uint32_t n) {
  uint32_t size = n >= 4294967216u ? 4294967280u : n + 64 - (n % 64);
  return size < ebufheap_local::kMinChunk ? ebufheap_local::kMinChunk : size;
}

bool cBufferHeap::TakeRange() {
  using namespace ebufheap_local;
  if (!m_range && !TakeSpare(&m_range, &m_committed)) {
    m_range = static_cast<char*>(VirtualAlloc(nullptr, kRangeBytes, MEM_RESERVE, PAGE_READWRITE));
    m_committed = 0;
  }
  return m_range != nullptr;
}

char* cBufferHeap::MapFile(HANDLE file, uint64_t size) {
  using namespace ebufheap_local;
  if (m_view || size == 0 || size > kRangeBytes / 2 || !TakeRange()) return nullptr;
  // The view starts on a megabyte past the chunks' pages (and past the first megabyte, which a
  // released range keeps zeroed for the next heap); the pages before it are committed, as the
  // range's pages below its committed end always are.
  const uint64_t at = std::max(m_committed, kCommitStep);
  if (at > m_committed) {
    if (!VirtualAlloc(m_range + m_committed, static_cast<SIZE_T>(at - m_committed), MEM_COMMIT, PAGE_READWRITE))
      return nullptr;
    m_committed = at;
  }
  const int view = pf::MapFileView(file, m_range + at, static_cast<size_t>(size));
  if (!view) return nullptr;
  // The zero after the text: the rest of the view's last page reads as zeros, and when the text
  // fills that page the pages after it are committed (zero-filled) up to the next megabyte.
  const uint64_t end = at + size + 1;
  const uint64_t to = std::min<uint64_t>((end + kCommitStep - 1) / kCommitStep * kCommitStep, kRangeBytes);
  if (!VirtualAlloc(m_range + at + size, static_cast<SIZE_T>(to - at - size), MEM_COMMIT, PAGE_READWRITE)) {
    pf::EndFileView(view);
    return nullptr;
  }
  m_view = view;
  m_viewAt = m_range + at;
  m_viewBytes = size;
  m_usedBeforeView = m_rangeUsed;
  m_rangeUsed = end;
  m_committed = to;
  return m_viewAt;
}

bool cBufferHeap::FileViewMapped() const {
  return m_view && pf::GetFileViewState(m_view) == pf::FileViewState::kMapped;
}

bool cBufferHeap::TakeFileViewIntoMemory() { return !m_view || pf::CopyFileView(m_view); }

uint64_t cBufferHeap::CommittedBytes() const {
  if (!FileViewMapped()) return m_committed;
  // The view's own pages are the file's, not the heap's.
  const uint64_t viewEnd = static_cast<uint64_t>(m_viewAt - m_range) + m_viewBytes;
  const uint64_t pages = (viewEnd & ~uint64_t{4095}) - static_cast<uint64_t>(m_viewAt - m_range);
  return m_committed - pages;
}

int cBufferHeap::AllocHeapSpace(uint32_t size) {
  using namespace ebufheap_local;
  TakeRange();
  // Chunks follow each other, each starting on an 8-byte boundary for its records.
  const uint64_t start = (m_rangeUsed + 7) & ~uint64_t{7};
  const uint64_t end = start + sizeof(sChunk) + static_cast<uint64_t>(size) + 4;
  if (!m_range || end > kRangeBytes) {
    AssertionFailed("AllocHeapSpace: GlobalAlloc failed", kSource, __LINE__);
    return 0;
  }
  if (end > m_committed) {
    uint64_t to = (end + kCommitStep - 1) / kCommitStep * kCommitStep;
    if (to > kRangeBytes) to = kRangeBytes;
    if (!VirtualAlloc(m_range + m_committed, static_cast<SIZE_T>(to - m_committed), MEM_COMMIT, PAGE_READWRITE)) {
      AssertionFailed("AllocHeapSpace: GlobalLock failed", kSource, __LINE__);
      return 0;
    }
    m_committed = to;
  }
  auto* c = reinterpret_cast<sChunk*>(m_range + start);
  c->handle = nullptr;
  c->next = m_current;
  c->used = 0;
  c->size = size;
  m_current = c;
  m_rangeUsed = end;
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
  CountIn(it->second, block, -1);
  if (it->second.blocks.empty()) m_free.erase(it);
  m_freeBytes -= size;
  CountFree(block, size, -1);
  if (size - n > 8) Free(block + n, size - n);
  return block;
}

char* cBufferHeap::Bump(uint32_t n, uint32_t align) {
  // The padding up to the next multiple of align (1, 4 or 8: a power of two, so a mask will do;
  // a division here cost a tenth of a large file's load).
  auto pad = [&](sChunk* c) -> uint32_t {
    uintptr_t at = reinterpret_cast<uintptr_t>(DataOf(c)) + c->used;
    return static_cast<uint32_t>((uintptr_t{0} - at) & (align - 1));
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

char* cBufferHeap::ReserveArea(uint32_t n) {
  if (n > 0xFFFFFF00u || !AllocHeapSpace(n + 8)) return nullptr;
  char* data = DataOf(m_current);
  char* at = data + ((uintptr_t{0} - reinterpret_cast<uintptr_t>(data)) & 7u);
  m_current->used = m_current->size;
  return at;
}

void* cBufferHeap::Alloc(uint32_t n) {
  if (n == 0) n = 1;
  if (char* b = TakeFree(n)) return b;
  return Bump(n, 1);
}

void* cBufferHeap::AllocRecord(uint32_t n, uint32_t align) {
  using ebufheap_local::kRecordLook;
  const bool none = m_free.empty() || (n < kCountedSizes && m_freeOfSize[n] == 0);
  auto it = none ? m_free.end() : m_free.find(n);
  if (it != m_free.end()) {
    std::deque<char*>& blocks = it->second.blocks;
    // Blocks are counted by alignment, so that a size whose blocks are all unaligned texts is passed
    // over at once; otherwise the newest few are looked at (texts freed in between would make a
    // walk down the whole list for every record).
    const bool pointers = align >= alignof(void*);
    if (pointers ? it->second.aligned : it->second.aligned4) {
      const uintptr_t mask = pointers ? alignof(void*) - 1 : 3;
      int looked = 0;
      for (auto b = blocks.begin(); b != blocks.end() && looked < kRecordLook; ++b, ++looked) {
        if ((reinterpret_cast<uintptr_t>(*b) & mask) == 0) {
          char* block = *b;
          blocks.erase(b);
          CountIn(it->second, block, -1);
          if (blocks.empty()) m_free.erase(it);
          m_freeBytes -= n;
          CountFree(block, n, -1);
          std::memset(block, 0, n);
          return block;
        }
      }
    }
  }
  // Chunks come zero-filled and bump allocation never hands out a byte twice.
  return Bump(n, align);
}

void cBufferHeap::Free(void* p, uint32_t n) {
  if (!p || n < 8) return;
  std::memcpy(p, &n, sizeof n);
  uint32_t none = 0;
  std::memcpy(static_cast<char*>(p) + 4, &none, sizeof none);
  sSizeList& list = m_free[n];
  list.blocks.push_front(static_cast<char*>(p));
  CountIn(list, static_cast<char*>(p), 1);
  m_freeBytes += n;
  CountFree(static_cast<char*>(p), n, 1);
}

int cBufferHeap::FreeAll() {
  // A file's view ends first (its pages are inaccessible reserved pages again, and lie past the
  // first megabyte, which alone the range keeps).
  if (m_view) pf::EndFileView(m_view);
  if (m_range) ebufheap_local::ReturnRange(m_range, m_view ? m_usedBeforeView : m_rangeUsed, m_committed);
  m_view = 0;
  m_viewAt = nullptr;
  m_viewBytes = m_usedBeforeView = 0;
  m_range = nullptr;
  m_rangeUsed = m_committed = 0;
  m_current = nullptr;
  m_free.clear();
  m_freeBytes = 0;
  std::fill(std::begin(m_freeOfSize), std::end(m_freeOfSize), 0u);
  return 1;
}

uint32_t cBufferHeap::GetTotalSize() const {
  // A file's view counts as one block with its zero.
  uint32_t total = m_view ? static_cast<uint32_t>(m_viewBytes + 1) : 0;
  for (sChunk* c = m_current; c; c = c->next) total += c->size;
  return total;
}
