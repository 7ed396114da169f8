// The line-text heap of an edit buffer: line records, line texts and undo records come from large
// chunks of global memory by bump allocation; freed pieces go on a free list ordered by size
// (largest first, a newly freed block ahead of older ones of its size) and are reused by best fit.
// Nothing goes back to the system piece by piece: FreeAll releases every chunk at once.
//
// The chunks lie one after another in one reserved range of address space of at most 2 GB, whose
// pages are committed as chunks need them: any two addresses of one heap are less than 2 GB apart,
// so a line record can hold its links and its text as 32-bit distances (udeline.h). A released
// range keeps its first pages, zeroed, for the next heap, so a buffer made for a small file costs no
// system call.
//
// A large file's text may lie in the range as the file itself: a view of the file (pf/fileview.h)
// placed after the chunks, followed by a zero byte, whose bytes line records point into as they
// point into a load block. Its pieces go on the free list as any block does; a piece written is
// the buffer's own copy, never the file's.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <map>

class cBufferHeap {
 public:
  cBufferHeap() = default;
  ~cBufferHeap() { FreeAll(); }
  cBufferHeap(const cBufferHeap&) = delete;
  cBufferHeap& operator=(const cBufferHeap&) = delete;

  // A block of n bytes (n at least 1), or null when memory ran out.
  void* Alloc(uint32_t n);
  // A block of n bytes aligned for a record of pointers (line and undo records): taken from the
  // free list only as an exact, aligned block, else from the current chunk after skipping up to
  // seven bytes of padding.
  void* AllocRecord(uint32_t n, uint32_t align = alignof(void*));  // align 4 or 8
  // Puts a block of the size it was asked for on the free list; blocks under 8 bytes are dropped.
  void Free(void* p, uint32_t n);
  // Obtains one new chunk of the data size and makes it the current chunk: 1, or 0 on failure.
  int AllocHeapSpace(uint32_t size);
  // Releases every chunk, newest first; the heap is empty again.
  int FreeAll();
  uint32_t GetTotalSize() const;
  uint32_t GetTotalFree() const { return m_freeBytes; }
  bool IsEmpty() const { return m_current == nullptr; }

  // The free list from the largest block down, as sizes (for inspection).
  template <class Fn>
  void ForEachFree(Fn fn) const {
    for (auto it = m_free.rbegin(); it != m_free.rend(); ++it)
      for (char* b : it->second.blocks) fn(b, it->first);
  }

  // The data size of a new chunk for a request of n bytes.
  static uint32_t ChunkSizeFor(uint32_t n);
  // The bytes of address space a heap may span.
  static constexpr uint32_t kRangeBytes = 0x7FFF0000u;
  // Bytes of memory of its own the heap holds now (chunks and their headers, page-rounded; a file's
  // view once it was put into memory; while it is the file's, its pages count as the file's even
  // where written, which made them the process's own).
  uint64_t CommittedBytes() const;

  // The first `size` bytes of the file behind `file` seen in place in the range, followed by a zero
  // byte (one text the heap hands out no part of); null when the file cannot be seen safely in
  // place (another program has it open for writing, say: the caller reads it instead). At most one
  // view a heap; it ends with FreeAll.
  char* MapFile(HANDLE file, uint64_t size);
  // Whether the heap holds a file's view, and whether that still shows the file's own pages.
  bool HoldsFileView() const { return m_view != 0; }
  bool FileViewMapped() const;
  // The view's bytes into memory of the heap's own now (before the file itself is written), at the
  // same addresses; false when they could not be kept.
  bool TakeFileViewIntoMemory();
  // A chunk of its own of n bytes (on 8 bytes) that bump allocation does not use afterwards, for
  // records placed by their caller; its pages are the process's only once written. Null when
  // memory ran out.
  char* ReserveArea(uint32_t n);
  // Whether an address lies in the heap's range.
  bool Holds(const void* p) const {
    return m_range && static_cast<const char*>(p) >= m_range && static_cast<const char*>(p) < m_range + kRangeBytes;
  }
  // Bytes the current chunk has left for a bump allocation.
  uint32_t CurrentRoom() const { return m_current ? m_current->size - m_current->used : 0; }

 private:
  struct sChunk {
    HGLOBAL handle;
    sChunk* next;
    uint32_t used;
    uint32_t size;
  };
  static char* DataOf(sChunk* c) { return reinterpret_cast<char*>(c) + sizeof(sChunk); }
  char* TakeFree(uint32_t n);
  char* Bump(uint32_t n, uint32_t align);

  // The heap's range of address space: its base, the bytes handed to chunks, the bytes committed.
  char* m_range = nullptr;
  uint64_t m_rangeUsed = 0;
  uint64_t m_committed = 0;
  // A file's view in the range: the layer's number for it, where it lies, its bytes, and how much
  // of the range the chunks before it used.
  int m_view = 0;
  char* m_viewAt = nullptr;
  uint64_t m_viewBytes = 0;
  uint64_t m_usedBeforeView = 0;
  bool TakeRange();

  sChunk* m_current = nullptr;
  // The free list indexed by size: each size's blocks newest first, with the number of them a
  // record may take (aligned for pointers), so that a record request passes over a size whose
  // blocks are all unaligned at once. Every block also carries its size in its first four bytes,
  // as the free-block header.
  struct sSizeList {
    std::deque<char*> blocks;
    uint32_t aligned = 0;   // on 8 bytes
    uint32_t aligned4 = 0;  // on 4 bytes (these included)
  };
  static bool Aligned(const char* p) { return reinterpret_cast<uintptr_t>(p) % alignof(void*) == 0; }
  static bool Aligned4(const char* p) { return (reinterpret_cast<uintptr_t>(p) & 3u) == 0; }
  // Counts a block in or out of its size's list.
  static void CountIn(sSizeList& list, const char* p, int by) {
    if (Aligned(p)) list.aligned += static_cast<uint32_t>(by);
    if (Aligned4(p)) list.aligned4 += static_cast<uint32_t>(by);
  }
  std::map<uint32_t, sSizeList> m_free;
  uint32_t m_freeBytes = 0;
  // How many free blocks aligned on 4 bytes there are of each small size: a record request passes
  // over a list without such blocks of its size without a search of the map.
  static constexpr uint32_t kCountedSizes = 128;
  uint32_t m_freeOfSize[kCountedSizes] = {};
  void CountFree(const char* p, uint32_t n, int by) {
    if (n < kCountedSizes && Aligned4(p)) m_freeOfSize[n] += static_cast<uint32_t>(by);
  }
};
