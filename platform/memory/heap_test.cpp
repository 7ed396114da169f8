// Heaps: blocks belong to their heap, reallocation rules, limits of fixed-size heaps, destruction.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "pfi/kobject.h"

namespace {

// Tests heaps through the public Heap calls, from allocation and reallocation to limits and
// destruction. The fixture gives each of its tests a fresh growable heap and destroys it
// afterwards, which also releases blocks a test leaves behind. Tests outside the fixture create
// their own heaps, because they need a maximum size, destroy the heap midway or look at the
// process heap.
class HeapTest : public testing::Test {
 protected:
  void SetUp() override {
    heap_ = HeapCreate(0, 0, 0);
    ASSERT_NE(heap_, nullptr);
  }
  void TearDown() override {
    // TearDown also runs after a fatal failure in SetUp, when there is no heap to destroy.
    if (heap_) {
      EXPECT_TRUE(HeapDestroy(heap_));
    }
  }
  HANDLE heap_ = nullptr;
};

TEST_F(HeapTest, AllocReallocAndFreeKeepContentsAndSizes) {
  char* p = static_cast<char*>(HeapAlloc(heap_, HEAP_ZERO_MEMORY, 100));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0);
  EXPECT_EQ(HeapSize(heap_, 0, p), 100u);
  EXPECT_TRUE(HeapValidate(heap_, 0, p));
  memset(p, 'x', 100);

  // Zeroing covers only the bytes past the old size of 100; the first 100 must still hold 'x'.
  char* q = static_cast<char*>(HeapReAlloc(heap_, HEAP_ZERO_MEMORY, p, 1 << 20));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(HeapSize(heap_, 0, q), size_t(1) << 20);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(q[i], 'x');
  // Samples about 256 bytes instead of reading the whole megabyte. A step of 4099 shifts the
  // position within each 4096 bytes by 3 every time.
  for (int i = 100; i < (1 << 20); i += 4099) ASSERT_EQ(q[i], 0) << i;

  char* r = static_cast<char*>(HeapReAlloc(heap_, 0, q, 10));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(HeapSize(heap_, 0, r), 10u);
  EXPECT_EQ(r[9], 'x');

  EXPECT_TRUE(HeapFree(heap_, 0, r));
  // The heap looks the pointer up among its own blocks, so the stale address is refused without
  // being read.
  EXPECT_FALSE(HeapFree(heap_, 0, r)) << "double free";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(HeapSize(heap_, 0, r), static_cast<SIZE_T>(-1));
  EXPECT_TRUE(HeapFree(heap_, 0, nullptr));
}

TEST_F(HeapTest, InPlaceOnlyReallocationNeverMoves) {
  char* p = static_cast<char*>(HeapAlloc(heap_, 0, 64));
  memset(p, 'a', 64);
  SetLastError(0);
  // 1 MiB is more than the 64-byte block can hold where it is, so the call fails before changing
  // anything.
  EXPECT_EQ(HeapReAlloc(heap_, HEAP_REALLOC_IN_PLACE_ONLY, p, 1 << 20), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(HeapSize(heap_, 0, p), 64u);
  // Only the recorded size changes, so the pointer stays the same.
  EXPECT_EQ(HeapReAlloc(heap_, HEAP_REALLOC_IN_PLACE_ONLY, p, 16), p) << "shrinking is always in place";
  EXPECT_EQ(p[15], 'a');
  HeapFree(heap_, 0, p);
}

TEST_F(HeapTest, BlocksOfOtherHeapsAndForeignPointersAreRefused) {
  HANDLE other = HeapCreate(0, 4096, 0);
  void* theirs = HeapAlloc(other, 0, 8);
  int local = 0;
  // One pointer is a live block of another heap, the other was never allocated. Both are missing
  // from this heap's own table, so each call fails alike.
  for (void* p : {theirs, static_cast<void*>(&local)}) {
    EXPECT_FALSE(HeapFree(heap_, 0, p));
    EXPECT_FALSE(HeapValidate(heap_, 0, p));
    EXPECT_EQ(HeapSize(heap_, 0, p), static_cast<SIZE_T>(-1));
    EXPECT_EQ(HeapReAlloc(heap_, 0, p, 16), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  EXPECT_TRUE(HeapValidate(heap_, 0, nullptr));
  EXPECT_TRUE(HeapValidate(other, 0, theirs));
  EXPECT_TRUE(HeapDestroy(other));
}

TEST(Heap, DestroyFreesItsBlocksAndTheHandle) {
  const size_t handles = pf::HandleCount();
  HANDLE h = HeapCreate(HEAP_NO_SERIALIZE | HEAP_GENERATE_EXCEPTIONS, 0, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_LE(reinterpret_cast<uintptr_t>(h), 0xFFFFFFFFu);
  for (int i = 0; i < 100; ++i) ASSERT_NE(HeapAlloc(h, 0, 1000 + i), nullptr);  // never freed one by one
  EXPECT_TRUE(HeapDestroy(h));
  // An unchanged count shows that destroying the heap also gave back its handle slot.
  EXPECT_EQ(pf::HandleCount(), handles);
  SetLastError(0);
  EXPECT_EQ(HeapAlloc(h, 0, 1), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(HeapDestroy(h));
  EXPECT_FALSE(HeapValidate(h, 0, nullptr));
  // The sanitizer build's leak check would report the 100 blocks if destruction kept them.
}

TEST(Heap, FixedSizeHeapStopsAtItsMaximum) {
  HANDLE h = HeapCreate(0, 0, 64 * 1024);
  ASSERT_NE(h, nullptr);
  void* a = HeapAlloc(h, 0, 40 * 1024);
  ASSERT_NE(a, nullptr);
  // 40 + 40 = 80 KiB would pass the 64 KiB limit.
  EXPECT_EQ(HeapAlloc(h, 0, 40 * 1024), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  // The old size is taken off first: 40 - 40 + 80 = 80 KiB, still too much. The refused call
  // leaves `a` valid, so it can be freed next.
  EXPECT_EQ(HeapReAlloc(h, 0, a, 80 * 1024), nullptr);
  EXPECT_TRUE(HeapFree(h, 0, a));
  EXPECT_NE(HeapAlloc(h, 0, 40 * 1024), nullptr) << "freed room is usable again";
  EXPECT_TRUE(HeapDestroy(h));

  HANDLE big = HeapCreate(0, 0, 4 << 20);
  // 0x80000 is 524288, 8 more than the block limit of 524280, so it is refused although the 4 MiB
  // heap is empty.
  EXPECT_EQ(HeapAlloc(big, 0, 0x80000), nullptr) << "no block past 0x7FFF8 in a fixed-size heap";
  EXPECT_NE(HeapAlloc(big, 0, 0x7FFF8), nullptr);
  EXPECT_TRUE(HeapDestroy(big));
}

TEST(Heap, CreationAndProcessHeapRules) {
  SetLastError(0);
  // The initial size may not exceed a nonzero maximum.
  EXPECT_EQ(HeapCreate(0, 8192, 4096), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  HANDLE ph = GetProcessHeap();
  ASSERT_NE(ph, nullptr);
  EXPECT_EQ(GetProcessHeap(), ph);
  void* p = HeapAlloc(ph, HEAP_ZERO_MEMORY, 10);
  ASSERT_NE(p, nullptr);
  // The refusal must leave the heap working, which the HeapFree after it confirms.
  EXPECT_FALSE(HeapDestroy(ph));
  EXPECT_TRUE(HeapFree(ph, 0, p));

  EXPECT_EQ(HeapAlloc(reinterpret_cast<HANDLE>(0x7777), 0, 1), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(HeapAlloc(nullptr, 0, 1), nullptr);
}

}  // namespace
