// The handle table and the wait mechanism, with a test object kind.
#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

#include "pfi/kobject.h"

namespace {

// A counting object: signalled while its count is above zero; each wait takes one.
class Counter : public pf::KObject {
 public:
  explicit Counter(int n) : pf::KObject(pf::KType::Other), count(n) {}
  bool waitable() const override { return true; }
  bool signaled(DWORD) const override { return count > 0; }
  // Takes one without checking the count, so it relies on signaled() having been true just before;
  // otherwise the count would drop below zero.
  bool acquire(DWORD) override {
    --count;
    return false;
  }
  void add(int n) {
    {
      // The inner block frees the wait lock before WaitStateChanged() is called, with the new
      // count already stored.
      std::lock_guard<std::mutex> g(pf::WaitLock());
      count += n;
    }
    pf::WaitStateChanged();
  }
  int count;
};

TEST(Handles, ValuesFitIn32BitsAndCloseOnce) {
  HANDLE h = pf::AddHandle(std::make_shared<Counter>(0));
  ASSERT_NE(h, nullptr);
  // The upper bound is what lets the handle pass through a DWORD on the next line and come back
  // unchanged in a 64-bit build.
  EXPECT_LE(reinterpret_cast<uintptr_t>(h), 0xFFFFFFFFu);
  HANDLE back = PF_DWORD_TO_HANDLE(HANDLE, PF_HANDLE_TO_DWORD(h));
  EXPECT_EQ(back, h);
  EXPECT_TRUE(CloseHandle(h));
  // Cleared first, so the error checked below must come from the second close.
  SetLastError(0);
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(CloseHandle(nullptr));
  EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(0x12345679)));
}

TEST(Handles, DuplicateKeepsObjectAlive) {
  auto obj = std::make_shared<Counter>(2);
  HANDLE h = pf::AddHandle(obj);
  HANDLE dup = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &dup, 0, FALSE, DUPLICATE_SAME_ACCESS));
  EXPECT_NE(dup, h);
  CloseHandle(h);
  EXPECT_EQ(WaitForSingleObject(dup, 0), WAIT_OBJECT_0);
  CloseHandle(dup);
}

TEST(Waits, AnyAllTimeoutAndIndices) {
  auto a = std::make_shared<Counter>(0), b = std::make_shared<Counter>(1);
  HANDLE hs[2] = {pf::AddHandle(a), pf::AddHandle(b)};
  // Only b is signalled, so the answer is index 1, and the wait takes b's one. Both counts are
  // then zero, which makes the next wait time out.
  EXPECT_EQ(WaitForMultipleObjects(2, hs, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(b->count, 0);
  EXPECT_EQ(WaitForMultipleObjects(2, hs, FALSE, 20), static_cast<DWORD>(WAIT_TIMEOUT));
  b->add(1);
  EXPECT_EQ(WaitForMultipleObjects(2, hs, TRUE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(b->count, 1) << "a failed wait-all takes nothing";
  // b already has its one and the thread supplies a's, so the wait-all can finish and take both.
  std::thread t([&] { a->add(1); });
  EXPECT_EQ(WaitForMultipleObjects(2, hs, TRUE, INFINITE), WAIT_OBJECT_0);
  t.join();
  EXPECT_EQ(a->count, 0);
  EXPECT_EQ(b->count, 0);
  // hs[0] is still open here, so the failure comes from naming it twice and not from a closed
  // handle.
  HANDLE same[2] = {hs[0], hs[0]};
  EXPECT_EQ(WaitForMultipleObjects(2, same, TRUE, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForMultipleObjects(0, hs, FALSE, 0), WAIT_FAILED);
  CloseHandle(hs[0]);
  CloseHandle(hs[1]);
  EXPECT_EQ(WaitForSingleObject(hs[0], 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Waits, WakesWhenSignalledFromAnotherThread) {
  auto a = std::make_shared<Counter>(0);
  HANDLE h = pf::AddHandle(a);
  std::thread t([&] { a->add(1); });
  // Holds in either order: the count may be 1 before the wait starts or rise during it. The time
  // limit turns a missed wake-up into a failure instead of a hang.
  EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
  t.join();
  CloseHandle(h);
}

}  // namespace

namespace {

TEST(Handles, ProtectedHandlesRefuseToClose) {
  HANDLE h = pf::AddHandle(std::make_shared<Counter>(0), HANDLE_FLAG_PROTECT_FROM_CLOSE);
  DWORD flags = 0;
  ASSERT_TRUE(GetHandleInformation(h, &flags));
  EXPECT_EQ(flags, static_cast<DWORD>(HANDLE_FLAG_PROTECT_FROM_CLOSE));
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_NE(pf::LookupHandle(h), nullptr);
  // The mask selects both bits but the value holds only the inherit bit, so one call lifts the
  // protection and sets inheritance.
  ASSERT_TRUE(SetHandleInformation(h, HANDLE_FLAG_PROTECT_FROM_CLOSE | HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT));
  ASSERT_TRUE(GetHandleInformation(h, &flags));
  EXPECT_EQ(flags, static_cast<DWORD>(HANDLE_FLAG_INHERIT));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(GetHandleInformation(h, &flags));
}

TEST(Handles, ThreadOperationsOnOtherObjectsFail) {
  // Called directly on the object, with no handle involved: Counter does not override
  // resumeThread, so the base class answers.
  Counter c(0);
  SetLastError(0);
  EXPECT_EQ(c.resumeThread(), static_cast<DWORD>(-1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
