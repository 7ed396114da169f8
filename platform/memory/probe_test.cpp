// Pointer probes over real mappings: live, read-only, guard (PROT_NONE) and unmapped pages.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <windows.h>

#include <cstring>

namespace {

// Five pages: read-write, read-only, guard, unmapped, read-write.
class ProbeTest : public testing::Test {
 protected:
  void SetUp() override {
    page_ = size_t(sysconf(_SC_PAGESIZE));
    // One mapping gives five adjacent pages, so a range can run from one kind of page straight
    // into the next.
    void* m = mmap(nullptr, 5 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(m, MAP_FAILED);
    base_ = static_cast<char*>(m);
    // Filled while page 1 is still writable: after the mprotect below, this store would fault.
    memset(page(1), 'r', page_);  // no terminator in the read-only page
    ASSERT_EQ(mprotect(page(1), page_, PROT_READ), 0);
    ASSERT_EQ(mprotect(page(2), page_, PROT_NONE), 0);
    ASSERT_EQ(munmap(page(3), page_), 0);
  }
  void TearDown() override {
    // Pages 0 to 2 and page 4 go separately: page 3 was given back in SetUp, and a mapping made
    // since may have taken its place.
    munmap(base_, 3 * page_);
    munmap(page(4), page_);
  }
  char* page(int i) const { return base_ + size_t(i) * page_; }

  size_t page_ = 0;
  char* base_ = nullptr;
};

TEST_F(ProbeTest, ReadAndWriteProbesFollowThePageRights) {
  struct Case {
    const char* what;
    const char* p;
    size_t n;
    BOOL badRead;
    BOOL badWrite;
  };
  // In "live into read-only" the range starts 8 bytes before the end of page 0, so 8 bytes fall in
  // each page: both can be read, but the write probe stops at the read-only mapping. In the
  // wrapping case n - 1 exceeds the room above page 0, so both probes answer before looking at
  // memory.
  const Case cases[] = {
      {"live page", page(0), page_, FALSE, FALSE},
      {"read-only page", page(1), 16, FALSE, TRUE},
      {"live into read-only", page(0) + page_ - 8, 16, FALSE, TRUE},
      {"guard page", page(2), 1, TRUE, TRUE},
      {"last byte before the guard", page(1) + page_ - 1, 1, FALSE, TRUE},
      {"read-only into guard", page(1) + page_ - 1, 2, TRUE, TRUE},
      {"unmapped page", page(3), 4, TRUE, TRUE},
      {"live page after the hole", page(4), page_, FALSE, FALSE},
      {"across guard and hole", page(0), 5 * page_, TRUE, TRUE},
      {"null", nullptr, 1, TRUE, TRUE},
      {"size 0 of null", nullptr, 0, FALSE, FALSE},
      {"size 0 of guard", page(2), 0, FALSE, FALSE},
      {"wraps the address space", page(0), ~size_t(0), TRUE, TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsBadReadPtr(c.p, c.n), c.badRead);
    EXPECT_EQ(IsBadWritePtr(const_cast<char*>(c.p), c.n), c.badWrite);
  }
  char stackBuffer[64];
  EXPECT_FALSE(IsBadReadPtr(stackBuffer, sizeof stackBuffer));
  EXPECT_FALSE(IsBadWritePtr(stackBuffer, sizeof stackBuffer));
}

TEST_F(ProbeTest, StringProbeStopsAtTheTerminatorOrTheLimit) {
  char* end = page(0) + page_;  // the read-only page follows, then the guard
  memset(page(0), 'a', page_);
  // The last four bytes of page 0 hold "abc" and its zero. The probe's first piece ends with the
  // page, and the zero found there ends the search long before the limit of 100.
  char* s = end - 4;
  memcpy(s, "abc", 4);
  EXPECT_FALSE(IsBadStringPtrA(s, 100));

  // A text without terminator running into the guard page is bad, unless the limit stops first.
  memset(page(0), 'b', page_);
  struct Case {
    const char* what;
    const char* p;
    UINT_PTR max;
    BOOL bad;
  };
  // Pages 0 and 1 now form one text without a zero. From page 1, a limit of page_ leaves nothing
  // to read at the guard; page_ + 1 leaves one character, and reading it fails.
  const Case cases[] = {
      {"runs into guard", page(0), UINT_PTR(-1), TRUE},
      {"limit ends in read-only page", page(0), page_ + 10, FALSE},
      {"limit ends exactly at the guard", page(1), page_, FALSE},
      {"one past into the guard", page(1), page_ + 1, TRUE},
      {"starts in the guard", page(2), 1, TRUE},
      {"unmapped", page(3), 1, TRUE},
      {"null", nullptr, 5, TRUE},
      {"limit 0", page(2), 0, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsBadStringPtrA(c.p, c.max), c.bad);
  }
}

LONG_PTR SomeCode() { return 42; }

TEST_F(ProbeTest, CodeProbe) {
  EXPECT_FALSE(IsBadCodePtr(reinterpret_cast<FARPROC>(&SomeCode)));
  EXPECT_TRUE(IsBadCodePtr(reinterpret_cast<FARPROC>(page(2))));
  EXPECT_TRUE(IsBadCodePtr(nullptr));
}

TEST(MemoryMacros, CopyMoveFillZero) {
  char buf[16] = "abcdefgh";
  // Bytes 0 to 5 move to 2 to 7; the zero at index 8 still ends the text.
  MoveMemory(buf + 2, buf, 6);  // overlapping
  EXPECT_STREQ(buf, "ababcdef");
  char out[16];
  CopyMemory(out, buf, sizeof buf);
  EXPECT_STREQ(out, "ababcdef");
  // The length comes before the fill value, the reverse of memset.
  FillMemory(out, 3, 'z');
  EXPECT_EQ(std::string(out, 4), "zzzb");
  ZeroMemory(out, sizeof out);
  RtlZeroMemory(buf, sizeof buf);
  for (char c : out) EXPECT_EQ(c, 0);
  EXPECT_EQ(buf[15], 0);
}

}  // namespace
