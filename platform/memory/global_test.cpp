// Global and local memory: moveable handles, lock counts, reallocation, discarding and bad handles.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Exercises the Global and Local memory calls through googletest, checking return values,
// last-error codes and block contents. Fill writes a pattern that depends on each byte's position,
// and Filled or AllZero reads it back, so kept bytes can be told from zeroed or lost ones. A
// moveable block must be locked to get a pointer from its handle, while a fixed block's pointer is
// its handle and can be used at once. The reallocation rules run as a table of cases through one
// parameterised body; the other tests are self-contained.
bool AllZero(const void* p, size_t n) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

// Byte i is i * 7 + 1 modulo 256: 1, 8, 15 and so on. The first zero comes at i = 73 (512 modulo
// 256), so a filled block of up to 73 bytes holds no zero and cannot pass for zeroed memory.
void Fill(void* p, size_t n) {
  unsigned char* b = static_cast<unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 7 + 1);
}

// Needs the same formula as Fill. It checks a prefix, so a block that was shrunk or grown can be
// tested over the part that should have survived.
bool Filled(const void* p, size_t n) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i] != static_cast<unsigned char>(i * 7 + 1)) return false;
  return true;
}

TEST(GlobalMemory, MoveableZeroInitBlockLocksToZeroedBytesBehindA32BitHandle) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 100);
  ASSERT_NE(h, nullptr);
  EXPECT_LE(reinterpret_cast<uintptr_t>(h), 0xFFFFFFFFu);
  // Because the handle fits in 32 bits, going through a DWORD and back loses nothing.
  EXPECT_EQ(PF_DWORD_TO_HANDLE(HGLOBAL, PF_HANDLE_TO_DWORD(h)), h);
  EXPECT_TRUE(IsBadReadPtr(h, 1)) << "a moveable handle must not be usable as a pointer";
  EXPECT_EQ(GlobalSize(h), 100u);
  // GMEM_ZEROINIT acts at allocation and is not reported back; with no lock held, the whole flags
  // word is 0.
  EXPECT_EQ(GlobalFlags(h), 0u);

  void* p = GlobalLock(h);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(p, h);
  EXPECT_TRUE(AllZero(p, 100));
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 1u);
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, LockCountsNestAndTheLastUnlockReportsNoError) {
  HGLOBAL h = GlobalAlloc(GHND, 8);
  ASSERT_NE(h, nullptr);
  void* first = GlobalLock(h);
  EXPECT_EQ(GlobalLock(h), first);
  EXPECT_EQ(GlobalLock(h), first);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 3u);

  // Three locks need three unlocks: TRUE while the count drops to 2 and then 1, FALSE when it
  // reaches 0.
  EXPECT_TRUE(GlobalUnlock(h));
  EXPECT_TRUE(GlobalUnlock(h));
  // FALSE means either "now unlocked" or "failed", and only the last error tells them apart.
  // Planting another code first proves that the unlock itself wrote NO_ERROR.
  SetLastError(ERROR_GEN_FAILURE);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);

  // One unlock too many also returns FALSE, but with ERROR_NOT_LOCKED.
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
  GlobalFree(h);
}

TEST(GlobalMemory, FixedBlockIsItsOwnHandle) {
  void* p = GlobalAlloc(GPTR, 32);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(AllZero(p, 32));
  Fill(p, 32);  // writable at once, without locking
  EXPECT_EQ(GlobalLock(p), p);
  EXPECT_EQ(GlobalFlags(p), 0u) << "a fixed block's lock count stays 0";
  EXPECT_EQ(GlobalHandle(p), p);
  EXPECT_EQ(GlobalSize(p), 32u);
  EXPECT_FALSE(GlobalUnlock(p));
  EXPECT_EQ(GlobalFree(p), nullptr);
}

TEST(GlobalMemory, GlobalHandleMapsPointersBackToHandles) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 40);
  void* p = GlobalLock(h);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(GlobalHandle(p), h);
  EXPECT_EQ(GlobalHandle(h), h);
  EXPECT_EQ(GlobalFlags(h) & GMEM_DDESHARE, static_cast<UINT>(GMEM_DDESHARE));
  GlobalUnlock(h);
  EXPECT_EQ(GlobalHandle(p), h) << "the mapping does not depend on the lock";

  int onStack = 0;
  SetLastError(0);
  EXPECT_EQ(GlobalHandle(&onStack), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GlobalHandle(static_cast<char*>(p) + 1), nullptr) << "only a block's first byte names it";
  GlobalFree(h);
  // The stale address is only looked up here, not read through.
  EXPECT_EQ(GlobalHandle(p), nullptr);
}

// Reallocation: which blocks may move, contents kept, the grown part zeroed on request.
struct ReallocCase {
  // Used as the test's name suffix, so it must be unique in the table and made of characters
  // googletest accepts in names.
  const char* name;
  UINT allocFlags;
  // Whether the lock taken to fill the block is still held during the reallocation; it has no
  // effect for fixed blocks.
  bool locked;
  UINT reallocFlags;
  SIZE_T newSize;
  bool mustSucceed;  // otherwise it may fail (with the block untouched) or succeed in place
};

class GlobalReAllocTest : public testing::TestWithParam<ReallocCase> {};

TEST_P(GlobalReAllocTest, KeepsContentsAndMovesOnlyWhenAllowed) {
  const ReallocCase& c = GetParam();
  const SIZE_T oldSize = 64;
  HGLOBAL h = GlobalAlloc(c.allocFlags, oldSize);
  ASSERT_NE(h, nullptr);
  // Locking a fixed block gives back its own address, so both kinds share this path.
  void* before = GlobalLock(h);
  Fill(before, oldSize);
  const bool moveable = c.allocFlags & GMEM_MOVEABLE;
  if (moveable && !c.locked) GlobalUnlock(h);

  HGLOBAL r = GlobalReAlloc(h, c.newSize, c.reallocFlags);
  // NULL is accepted only for cases that are not bound to succeed. The block must then be
  // unchanged at its old address, which is why `before` can still be read.
  if (!r) {
    EXPECT_FALSE(c.mustSucceed);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(GlobalSize(h), oldSize);
    EXPECT_TRUE(Filled(before, oldSize)) << "a failed reallocation leaves the block alone";
    if (moveable && c.locked) GlobalUnlock(h);
    GlobalFree(h);
    return;
  }
  // A fixed block's handle is its address, so it may change when the block moves; only a moveable
  // one must answer the same handle.
  if (moveable) {
    EXPECT_EQ(r, h) << "a moveable block keeps its handle";
  }
  EXPECT_EQ(GlobalSize(r), c.newSize);
  // For a locked case this is a second lock on top of the first, hence the two unlocks at the end.
  void* after = GlobalLock(r);
  ASSERT_NE(after, nullptr);
  // A moveable block may move when unlocked, or when GMEM_MOVEABLE is passed; a fixed one only
  // with that flag. MoveableShrinks is locked and passes 0, so its address must stay the same.
  const bool mayMove = (moveable && !c.locked) || (c.reallocFlags & GMEM_MOVEABLE);
  if (!mayMove) {
    EXPECT_EQ(after, before);
  }
  // Only the bytes common to both sizes survive: 64 when growing to kBig, 10 when shrinking to 10.
  EXPECT_TRUE(Filled(after, oldSize < c.newSize ? oldSize : c.newSize));
  if ((c.reallocFlags & GMEM_ZEROINIT) && c.newSize > oldSize) {
    EXPECT_TRUE(AllZero(static_cast<char*>(after) + oldSize, c.newSize - oldSize));
  }
  if (moveable) {
    GlobalUnlock(r);
    if (c.locked) GlobalUnlock(r);
  }
  EXPECT_EQ(GlobalFree(r), nullptr);
}

constexpr SIZE_T kBig = 1 << 20;  // far past any host allocation's spare room

// The two rows that grow to kBig without permission to move accept either outcome, since extending
// in place depends on the room behind the block. The lambda turns each row's name into the test
// name.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlobalReAllocTest,
    testing::Values(ReallocCase{"MoveableUnlockedGrows", GMEM_MOVEABLE, false, GMEM_ZEROINIT, kBig, true},
                    ReallocCase{"MoveableLockedStaysPut", GMEM_MOVEABLE, true, GMEM_ZEROINIT, kBig, false},
                    ReallocCase{"MoveableLockedMayMoveWhenAsked", GMEM_MOVEABLE, true, GMEM_MOVEABLE | GMEM_ZEROINIT,
                                kBig, true},
                    ReallocCase{"MoveableShrinks", GMEM_MOVEABLE, true, 0, 10, true},
                    ReallocCase{"FixedStaysPut", GMEM_FIXED, false, GMEM_ZEROINIT, kBig, false},
                    ReallocCase{"FixedMayMoveWhenAsked", GMEM_FIXED, false, GMEM_MOVEABLE | GMEM_ZEROINIT, kBig, true},
                    ReallocCase{"FixedShrinksInPlace", GMEM_FIXED, false, 0, 10, true}),
    [](const testing::TestParamInfo<ReallocCase>& i) { return std::string(i.param.name); });

TEST(GlobalMemory, FixedBlockThatMovesLeavesItsOldAddressInvalid) {
  void* p = GlobalAlloc(GMEM_FIXED, 16);
  // Here GMEM_MOVEABLE only permits a new address. Without GMEM_MODIFY it does not turn the block
  // into a moveable one.
  void* q = GlobalReAlloc(p, kBig, GMEM_MOVEABLE);
  ASSERT_NE(q, nullptr);
  // Growth may also happen in place, and then p is still the live block and the checks on a stale
  // handle would not apply.
  if (q != p) {
    EXPECT_EQ(GlobalSize(p), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  EXPECT_EQ(GlobalHandle(q), q) << "still a fixed block";
  GlobalFree(q);
}

TEST(GlobalMemory, ModifyChangesAttributesOnly) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 20);
  EXPECT_EQ(GlobalReAlloc(h, 999, GMEM_MODIFY | GMEM_DISCARDABLE), h);
  EXPECT_EQ(GlobalSize(h), 20u) << "the size is ignored with GMEM_MODIFY";
  EXPECT_EQ(GlobalFlags(h) & GMEM_DISCARDABLE, static_cast<UINT>(GMEM_DISCARDABLE));
  // Modifying without GMEM_DISCARDABLE clears it: the attribute is replaced by what is passed, not
  // added to.
  EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MODIFY), h);
  EXPECT_EQ(GlobalFlags(h) & GMEM_DISCARDABLE, 0u);
  GlobalFree(h);

  // A fixed block becomes moveable: a new handle, the same memory.
  void* p = GlobalAlloc(GMEM_FIXED, 12);
  Fill(p, 12);
  // With GMEM_MODIFY the size 0 is ignored, so the 12 bytes are kept rather than discarded.
  HGLOBAL m = GlobalReAlloc(p, 0, GMEM_MODIFY | GMEM_MOVEABLE);
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m, p);
  // The data stays at p, so existing pointers keep working, but p now maps to m and is no longer a
  // handle itself.
  EXPECT_EQ(GlobalLock(m), p);
  EXPECT_EQ(GlobalHandle(p), m);
  EXPECT_TRUE(Filled(p, 12));
  GlobalUnlock(m);
  EXPECT_EQ(GlobalFree(m), nullptr);
  EXPECT_EQ(GlobalFree(p), p) << "the old fixed handle is gone";
}

TEST(GlobalMemory, DiscardKeepsTheHandleUntilReallocatedAgain) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 50);
  // Holds a lock so that the discard below has to be refused.
  GlobalLock(h);
  EXPECT_EQ(GlobalDiscard(h), nullptr) << "a locked block is not discarded";
  EXPECT_EQ(GlobalSize(h), 50u);
  GlobalUnlock(h);

  EXPECT_EQ(GlobalDiscard(h), h);
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_EQ(GlobalFlags(h) & GMEM_DISCARDED, static_cast<UINT>(GMEM_DISCARDED));
  // The handle is still valid but has no memory behind it, so locking fails with ERROR_DISCARDED
  // rather than ERROR_INVALID_HANDLE.
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISCARDED));

  // The discarded block has size 0, so all 30 bytes count as new and must be zero, although the
  // block once held 50.
  EXPECT_EQ(GlobalReAlloc(h, 30, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
  EXPECT_EQ(GlobalFlags(h) & GMEM_DISCARDED, 0u);
  void* p = GlobalLock(h);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(AllZero(p, 30));
  GlobalUnlock(h);
  GlobalFree(h);

  // A moveable allocation of zero bytes is not a failure: it yields a handle that starts out
  // discarded.
  HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(GlobalFlags(empty) & GMEM_DISCARDED, static_cast<UINT>(GMEM_DISCARDED));
  EXPECT_EQ(GlobalFree(empty), nullptr);
}

TEST(GlobalMemory, FreeingALockedBlockFreesIt) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 10);
  // The lock is left in place on purpose: a lock count does not keep a block from being freed.
  GlobalLock(h);
  EXPECT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(GlobalFlags(h), static_cast<UINT>(GMEM_INVALID_HANDLE));
}

TEST(GlobalMemory, BadHandlesFailCleanly) {
  HGLOBAL freedMoveable = GlobalAlloc(GMEM_MOVEABLE, 4);
  GlobalFree(freedMoveable);
  void* freedFixed = GlobalAlloc(GMEM_FIXED, 4);
  GlobalFree(freedFixed);
  // Live heap memory that did not come from GlobalAlloc, so being readable must not be enough to
  // pass as a handle.
  std::unique_ptr<int> foreign(new int(0));
  int onStack = 0;
  const HGLOBAL bad[] = {freedMoveable, freedFixed, foreign.get(), &onStack, reinterpret_cast<HGLOBAL>(0x12345678),
                         reinterpret_cast<HGLOBAL>(1)};
  for (HGLOBAL h : bad) {
    SCOPED_TRACE(testing::Message() << h);
    // Clears the code left by the previous handle, so the first check cannot pass on a stale
    // error.
    SetLastError(0);
    EXPECT_EQ(GlobalFree(h), h) << "a failed free answers the handle";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalFlags(h), static_cast<UINT>(GMEM_INVALID_HANDLE));
    EXPECT_EQ(GlobalReAlloc(h, 8, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  // For GlobalFree a NULL result means success, so freeing NULL succeeds.
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
  EXPECT_EQ(GlobalLock(nullptr), nullptr);
}

TEST(GlobalMemory, BadFlagsAndSizesAreRefused) {
  SetLastError(0);
  EXPECT_EQ(GlobalAlloc(0x8000, 4), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The cast comes before the shift because 1 << 40 would overflow an int. The flags are valid
  // here, so the error concerns memory, not the parameter.
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, SIZE_T(1) << 40), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(LocalAlloc(GMEM_DDESHARE, 4), nullptr) << "local memory has no share flag";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(LocalMemory, SharesTheAllocatorAndTranslatesItsFlags) {
  HLOCAL h = LocalAlloc(LHND | LMEM_DISCARDABLE, 24);
  ASSERT_NE(h, nullptr);
  void* p = LocalLock(h);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(AllZero(p, 24));
  // The 1 is the lock count from LocalLock above. Each family reports the same block with its own
  // discardable constant.
  EXPECT_EQ(LocalFlags(h), static_cast<UINT>(LMEM_DISCARDABLE | 1));
  EXPECT_EQ(GlobalFlags(h), static_cast<UINT>(GMEM_DISCARDABLE | 1));
  EXPECT_EQ(LocalHandle(p), h);
  EXPECT_EQ(LocalSize(h), 24u);
  // FALSE is the success answer here, as the count goes from 1 to 0.
  EXPECT_FALSE(LocalUnlock(h));
  EXPECT_EQ(LocalReAlloc(h, 48, LMEM_MOVEABLE), h);
  EXPECT_EQ(GlobalSize(h), 48u);
  EXPECT_EQ(GlobalFree(h), nullptr) << "a local handle is a global one";

  void* fixed = LocalAlloc(LPTR, 5);
  EXPECT_TRUE(AllZero(fixed, 5));
  EXPECT_EQ(LocalFree(fixed), nullptr);
  // Getting the handle back means the free failed, so a second free is refused.
  EXPECT_EQ(LocalFree(fixed), fixed);
  EXPECT_EQ(LocalFlags(fixed), static_cast<UINT>(LMEM_INVALID_HANDLE));
}

// The build client's workers free blocks that another thread allocated and filled.
TEST(GlobalMemory, BlocksMayBeFreedOnOtherThreads) {
  constexpr int kThreads = 4, kPerThread = 2000;
  std::mutex m;
  std::vector<HGLOBAL> posted;
  std::atomic<int> bad{0};
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t) {
    producers.emplace_back([&] {
      for (int i = 0; i < kPerThread; ++i) {
        // Odd i gives a moveable block and even i a fixed one. Sizes run from 16 to 65, so the 16
        // filled bytes always fit.
        HGLOBAL h = GlobalAlloc(i % 2 ? GHND : GPTR, 16 + i % 50);
        void* p = GlobalLock(h);
        Fill(p, 16);
        GlobalUnlock(h);
        std::lock_guard<std::mutex> g(m);
        // Posting hands the block over: the producer has already unlocked it and must not touch it
        // again.
        posted.push_back(h);
      }
    });
  }
  std::vector<std::thread> consumers;
  std::atomic<int> freed{0};
  for (int t = 0; t < kThreads; ++t) {
    consumers.emplace_back([&] {
      // Stops on the number freed, not on an empty list, which may only mean the producers are
      // behind. Each popped block must therefore raise `freed` once, even a bad one, or the loop
      // would not end.
      while (freed.load() < kThreads * kPerThread) {
        HGLOBAL h = nullptr;
        {
          // The inner scope releases the mutex before the thread yields or works on the block.
          std::lock_guard<std::mutex> g(m);
          if (!posted.empty()) {
            h = posted.back();
            posted.pop_back();
          }
        }
        if (!h) {
          std::this_thread::yield();
          continue;
        }
        void* p = GlobalLock(h);
        if (!p || !Filled(p, 16)) ++bad;
        GlobalUnlock(h);
        if (GlobalFree(h) != nullptr) ++bad;
        ++freed;
      }
    });
  }
  // All threads must be joined before the result is read and before the locals they capture by
  // reference go away.
  for (auto& t : producers) t.join();
  for (auto& t : consumers) t.join();
  EXPECT_EQ(bad.load(), 0);
}

TEST(GlobalMemory, StatusDescribesTheMachine) {
  MEMORYSTATUS s;
  // Fills the structure with garbage so that a field left unwritten shows up: dwMemoryLoad would
  // be 0xCCCCCCCC, far above 100.
  memset(&s, 0xCC, sizeof s);
  GlobalMemoryStatus(&s);
  EXPECT_EQ(s.dwLength, sizeof(MEMORYSTATUS));
  EXPECT_LE(s.dwMemoryLoad, 100u);
  EXPECT_GT(s.dwTotalPhys, 0u);
  EXPECT_LE(s.dwAvailPhys, s.dwTotalPhys);
  EXPECT_LE(s.dwTotalPhys, 0xFFFFFFFFu);
  EXPECT_LE(s.dwAvailVirtual, s.dwTotalVirtual);
  EXPECT_GT(GlobalCompact(0), 0u);
  GlobalMemoryStatus(nullptr);  // no crash
}

}  // namespace
