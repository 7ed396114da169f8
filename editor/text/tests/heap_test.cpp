// The line-text heap: chunk sizes, best fit from the size-ordered free list, splitting, release.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "ebufheap.h"

namespace {

std::vector<std::pair<char*, uint32_t>> FreeList(const cBufferHeap& heap) {
  std::vector<std::pair<char*, uint32_t>> out;
  heap.ForEachFree([&](char* b, uint32_t n) { out.emplace_back(b, n); });
  return out;
}

TEST(BufferHeap, FirstChunkSizeFollowsTheRequest) {
  struct {
    uint32_t request, chunk;
  } cases[] = {{1, 16384}, {64, 16384}, {16320, 16384}, {16384, 16448}, {20000, 20032}, {20032, 20096}};
  for (auto& c : cases) {
    cBufferHeap heap;
    ASSERT_NE(heap.Alloc(c.request), nullptr);
    EXPECT_EQ(heap.GetTotalSize(), c.chunk) << c.request;
    EXPECT_EQ(heap.GetTotalFree(), 0u);
  }
  EXPECT_EQ(cBufferHeap::ChunkSizeFor(4294967216u), 4294967280u);
}

TEST(BufferHeap, BestFitPrefersExactNewestAndSmallestOldest) {
  cBufferHeap heap;
  char* b100 = static_cast<char*>(heap.Alloc(100));
  char* b50a = static_cast<char*>(heap.Alloc(50));
  char* b50b = static_cast<char*>(heap.Alloc(50));
  char* b20 = static_cast<char*>(heap.Alloc(20));
  heap.Free(b20, 20);
  heap.Free(b50b, 50);
  heap.Free(b50a, 50);
  heap.Free(b100, 100);
  EXPECT_EQ(heap.GetTotalFree(), 220u);
  // An exact request takes the first block of its size (the newest).
  EXPECT_EQ(heap.Alloc(50), b50a);
  heap.Free(b50a, 50);
  // 30 takes the smallest block that holds it, the one furthest down; the 20-byte rest goes ahead
  // of the older 20-byte block.
  EXPECT_EQ(heap.Alloc(30), b50b);
  auto list = FreeList(heap);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0], std::make_pair(b100, 100u));
  EXPECT_EQ(list[1], std::make_pair(b50a, 50u));
  EXPECT_EQ(list[2], std::make_pair(b50b + 30, 20u));
  EXPECT_EQ(list[3], std::make_pair(b20, 20u));
  // Nothing on the list is big enough: the request comes from the chunk.
  char* fresh = static_cast<char*>(heap.Alloc(101));
  EXPECT_TRUE(fresh != b100 && fresh != b50a);
  EXPECT_EQ(heap.GetTotalSize(), 16384u);
}

TEST(BufferHeap, RemaindersOfNineSplitAndOfEightStay) {
  struct {
    uint32_t block, request, freeAfter;
  } cases[] = {{50, 42, 0}, {51, 42, 9}, {58, 50, 0}, {100, 42, 58}};
  for (auto& c : cases) {
    cBufferHeap heap;
    void* b = heap.Alloc(c.block);
    heap.Free(b, c.block);
    EXPECT_EQ(heap.Alloc(c.request), b);
    EXPECT_EQ(heap.GetTotalFree(), c.freeAfter) << c.block << " for " << c.request;
  }
}

TEST(BufferHeap, SmallBlocksAreDroppedAndOldChunksNotReused) {
  cBufferHeap heap;
  void* small = heap.Alloc(7);
  heap.Free(small, 7);
  heap.Free(nullptr, 64);
  EXPECT_EQ(heap.GetTotalFree(), 0u);
  EXPECT_TRUE(FreeList(heap).empty());
  // 16000 bytes leave 377 in the first chunk; 1000 more need a new chunk, and later small
  // requests come from the new chunk only.
  char* a = static_cast<char*>(heap.Alloc(16000));
  char* b = static_cast<char*>(heap.Alloc(1000));
  EXPECT_EQ(heap.GetTotalSize(), 2u * 16384);
  char* c = static_cast<char*>(heap.Alloc(10));
  EXPECT_EQ(c, b + 1000);
  EXPECT_TRUE(a != nullptr);
  heap.Free(b, 1000);
  EXPECT_EQ(heap.FreeAll(), 1);
  EXPECT_EQ(heap.GetTotalSize(), 0u);
  EXPECT_EQ(heap.GetTotalFree(), 0u);
  EXPECT_TRUE(heap.IsEmpty());
  // The heap is usable again after the release.
  EXPECT_NE(heap.Alloc(64), nullptr);
  EXPECT_EQ(heap.GetTotalSize(), 16384u);
}

TEST(BufferHeap, RecordsAreAlignedAndReuseOnlyAlignedBlocks) {
  cBufferHeap heap;
  heap.Alloc(3);
  void* r = heap.AllocRecord(40);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(r) % alignof(void*), 0u);
  heap.Free(r, 40);
  EXPECT_EQ(heap.AllocRecord(40), r);
  // A misaligned 40-byte text block is left for texts.
  char* text = static_cast<char*>(heap.Alloc(41)) + 1;
  heap.Free(text, 40);
  void* r2 = heap.AllocRecord(40);
  EXPECT_NE(r2, text);
  EXPECT_EQ(heap.GetTotalFree(), 40u);
}

TEST(BufferHeap, RecordsOnFourBytesTakeOnlyBlocksOnFourBytes) {
  cBufferHeap heap;
  char* base = static_cast<char*>(heap.AllocRecord(128));  // on 8 bytes
  // Blocks of 20 bytes at offsets 1 (on no boundary), 4 (on 4 only) and 8 (on 8).
  char* odd = base + 1;
  char* four = base + 28;
  char* eight = base + 8 + 48;
  ASSERT_EQ(reinterpret_cast<uintptr_t>(four) % 8, 4u);
  heap.Free(odd, 20);
  EXPECT_NE(heap.AllocRecord(20, 4), odd);  // from the chunk
  heap.Free(four, 20);
  EXPECT_NE(heap.AllocRecord(20, 8), four);  // a pointer record needs 8
  EXPECT_EQ(heap.AllocRecord(20, 4), four);
  heap.Free(eight, 20);
  EXPECT_EQ(heap.AllocRecord(20, 4), eight);
  // The unaligned block is still there, for texts.
  EXPECT_EQ(heap.GetTotalFree(), 20u);
  EXPECT_EQ(heap.Alloc(20), odd);
}

TEST(BufferHeap, MemoryOfAReleasedHeapComesBackZeroFilled) {
  // More than the megabyte a released range keeps, so both the kept and the given-back pages are
  // handed out again.
  constexpr uint32_t kBlock = 60000, kBlocks = 60;
  {
    cBufferHeap used;
    for (uint32_t i = 0; i < kBlocks; ++i) {
      void* b = used.Alloc(kBlock);
      ASSERT_NE(b, nullptr);
      std::memset(b, 0xAB, kBlock);
    }
    EXPECT_EQ(used.FreeAll(), 1);
    for (uint32_t i = 0; i < kBlocks; ++i) std::memset(used.Alloc(kBlock), 0xCD, kBlock);
  }
  for (int round = 0; round < 2; ++round) {
    cBufferHeap fresh;
    for (uint32_t i = 0; i < kBlocks; ++i) {
      const char* b = static_cast<const char*>(i % 2 ? fresh.Alloc(kBlock) : fresh.AllocRecord(kBlock));
      ASSERT_NE(b, nullptr);
      bool zero = true;
      for (uint32_t k = 0; k < kBlock && zero; ++k) zero = b[k] == 0;
      EXPECT_TRUE(zero) << "block " << i << " of round " << round;
      std::memset(const_cast<char*>(b), 0xEF, kBlock);
    }
  }
}

}  // namespace
