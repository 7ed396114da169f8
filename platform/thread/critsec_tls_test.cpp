// Critical sections, thread-local slots and interlocked operations.
#include <gtest/gtest.h>
#include <windows.h>

#include <thread>
#include <vector>

namespace {

// The section knows its owner by thread id and lets the owner in again, so a try from the calling
// thread would succeed even while it is held. A fresh thread shows whether it is really free. It
// leaves at once if it got in, and the join comes before the result is read.
BOOL TryFromOtherThread(CRITICAL_SECTION* cs) {
  BOOL got = FALSE;
  std::thread t([&] {
    got = TryEnterCriticalSection(cs);
    if (got) LeaveCriticalSection(cs);
  });
  t.join();
  return got;
}

TEST(CriticalSections, RecursiveEntryNeedsAsManyLeaves) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));  // the owner may enter again
  EXPECT_FALSE(TryFromOtherThread(&cs));
  LeaveCriticalSection(&cs);
  EXPECT_FALSE(TryFromOtherThread(&cs));  // still held once
  // The depth went to 2 with the second entry and to 1 with the first leave; only this leave
  // brings it to 0 and frees the lock word.
  LeaveCriticalSection(&cs);
  EXPECT_TRUE(TryFromOtherThread(&cs));
  // A leave by a thread that does not hold it changes nothing.
  EnterCriticalSection(&cs);
  // The owner id does not match in the new thread, so the leave returns before it touches the
  // depth.
  std::thread([&] { LeaveCriticalSection(&cs); }).join();
  EXPECT_FALSE(TryFromOtherThread(&cs));
  LeaveCriticalSection(&cs);
  DeleteCriticalSection(&cs);
  EXPECT_EQ(sizeof(CRITICAL_SECTION), 16 + 2 * sizeof(void*));
}

TEST(CriticalSections, ExcludeEachOtherUnderContention) {
  CRITICAL_SECTION cs = {};  // a zero-filled record is a free section
  ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 100));
  long counter = 0;  // plain: only the section protects it
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      for (int n = 0; n < 20000; ++n) {
        // Entering twice takes the recursive path under contention as well: the depth runs 1, 2,
        // 1, 0, and other threads can get in only after the outer leave.
        EnterCriticalSection(&cs);
        EnterCriticalSection(&cs);
        ++counter;
        LeaveCriticalSection(&cs);
        LeaveCriticalSection(&cs);
      }
    });
  for (auto& t : threads) t.join();
  // 4 threads times 20000 passes; a lost update would leave the sum short.
  EXPECT_EQ(counter, 80000);
  DeleteCriticalSection(&cs);
}

TEST(ThreadLocalSlots, ValuesArePerThreadAndNewSlotsStartEmpty) {
  DWORD slot = TlsAlloc();
  ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
  int mine = 1, theirs = 2;
  ASSERT_TRUE(TlsSetValue(slot, &mine));
  // Starts as a non-null pointer, so the null expected below can only come from the slot read in
  // the new thread.
  LPVOID seenThere = &mine, afterSet = nullptr;
  std::thread([&] {
    seenThere = TlsGetValue(slot);
    TlsSetValue(slot, &theirs);
    afterSet = TlsGetValue(slot);
  }).join();
  EXPECT_EQ(seenThere, nullptr);
  EXPECT_EQ(afterSet, &theirs);
  // A stored null and a failure both read as null, so a successful TlsGetValue must clear the last
  // error; a stale error is planted to show that it does.
  SetLastError(ERROR_ACCESS_DENIED);
  EXPECT_EQ(TlsGetValue(slot), &mine);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);

  // A slot freed and allocated again reads as empty, also in the thread that had set it.
  ASSERT_TRUE(TlsFree(slot));
  EXPECT_FALSE(TlsSetValue(slot, &mine));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  DWORD again = TlsAlloc();
  ASSERT_EQ(again, slot);  // the lowest free slot
  EXPECT_EQ(TlsGetValue(again), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  TlsFree(again);
}

TEST(ThreadLocalSlots, RunOutCleanlyAndRefuseBadIndices) {
  std::vector<DWORD> slots;
  for (DWORD s; (s = TlsAlloc()) != TLS_OUT_OF_INDEXES;) slots.push_back(s);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_ITEMS);
  EXPECT_GE(slots.size(), 64u);
  for (DWORD s : slots) EXPECT_TRUE(TlsFree(s));
  // The first index was valid until the loop above freed it, so a freed slot must be refused just
  // like an index that was never handed out.
  for (DWORD bad : {slots.front(), (DWORD)PF_TLS_SLOTS, TLS_OUT_OF_INDEXES}) {
    SetLastError(0);
    EXPECT_EQ(TlsGetValue(bad), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(TlsFree(bad));
  }
}

TEST(Interlocked, ResultsOfEachOperation) {
  volatile LONG v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&v, 10), 5);  // the old value
  EXPECT_EQ(v, 15);
  EXPECT_EQ(InterlockedExchange(&v, -1), 15);
  // The new value comes before the comparand: v is -1, not 0, so 7 is not stored.
  EXPECT_EQ(InterlockedCompareExchange(&v, 7, 0), -1);  // no match: unchanged
  EXPECT_EQ(v, -1);
  EXPECT_EQ(InterlockedCompareExchange(&v, 7, -1), -1);
  EXPECT_EQ(v, 7);
  volatile LONG top = 0x7fffffff;
  EXPECT_EQ(InterlockedIncrement(&top), (LONG)0x80000000);  // wraps as the platform's does

  int a = 0, b = 0;
  PVOID volatile p = &a;
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &b, nullptr), &a);
  EXPECT_EQ(p, &a);
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &b, &a), &a);
  EXPECT_EQ(p, &b);
  EXPECT_EQ(InterlockedExchangePointer(&p, nullptr), &b);
  EXPECT_EQ(p, nullptr);
}

TEST(Interlocked, IncrementsFromManyThreadsAreNotLost) {
  volatile LONG v = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      for (int n = 0; n < 50000; ++n) InterlockedIncrement(&v);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(v, 200000);
}

}  // namespace
