// Reserved address space: commits inside a reservation, decommitted pages reading as zeros again,
// and the refusals of ranges and releases the platform refuses.
#include <gtest/gtest.h>
#include <unistd.h>
#include <windows.h>

#include <cstring>

namespace {

TEST(VirtualMemory, ReserveCommitDecommitRelease) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  const size_t size = 1u << 30;  // a gigabyte of address space costs no memory
  char* base = static_cast<char*>(VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(base, nullptr);
  // The protection given with a plain reserve is checked but not applied: the pages stay
  // inaccessible until a commit.
  EXPECT_TRUE(IsBadWritePtr(base, 1));
  EXPECT_TRUE(IsBadReadPtr(base + size - 1, 1));

  char* mid = base + 100 * page;
  // The start rounds down to mid, and the end, mid + 5 bytes + 2 pages, rounds up to mid + 3
  // pages: three pages are committed and the rounded start is returned.
  ASSERT_EQ(VirtualAlloc(mid + 5, 2 * page, MEM_COMMIT, PAGE_READWRITE), mid);  // whole pages from mid
  EXPECT_FALSE(IsBadWritePtr(mid, 3 * page));
  EXPECT_TRUE(IsBadWritePtr(mid + 3 * page, 1));
  EXPECT_EQ(mid[0], 0);
  std::memset(mid, 'x', 3 * page);

  // Decommitted pages come back zero-filled.
  ASSERT_TRUE(VirtualFree(mid + page, page, MEM_DECOMMIT));
  EXPECT_TRUE(IsBadReadPtr(mid + page, 1));
  EXPECT_FALSE(IsBadReadPtr(mid, 1));
  // The decommit put a fresh mapping in place of the middle page only, so it reads as zero while
  // its neighbours keep their 'x'.
  ASSERT_EQ(VirtualAlloc(mid + page, page, MEM_COMMIT, PAGE_READWRITE), mid + page);
  EXPECT_EQ(mid[0], 'x');
  EXPECT_EQ(mid[page], 0);
  EXPECT_EQ(mid[2 * page], 'x');

  // The calls run while the array is being filled, in the order listed. None may change the
  // reservation, which the release further down still needs.
  struct Refusal {
    const char* what;
    bool done;
    DWORD error;
  } refusals[] = {
      {"commit past the end", VirtualAlloc(base + size - page, 2 * page, MEM_COMMIT, PAGE_READWRITE) != nullptr,
       ERROR_INVALID_ADDRESS},
      {"commit outside any reservation", VirtualAlloc(base - 16 * page, page, MEM_COMMIT, PAGE_READWRITE) != nullptr,
       ERROR_INVALID_ADDRESS},
      {"unknown protection", VirtualAlloc(nullptr, page, MEM_RESERVE, 0x40) != nullptr, ERROR_INVALID_PARAMETER},
      {"release inside", VirtualFree(mid, 0, MEM_RELEASE) != FALSE, ERROR_INVALID_ADDRESS},
      {"release with a size", VirtualFree(base, size, MEM_RELEASE) != FALSE, ERROR_INVALID_PARAMETER},
  };
  for (const Refusal& r : refusals) {
    EXPECT_FALSE(r.done) << r.what;
  }
  // Cleared first, so the error read below comes from this call and not from a refusal above.
  SetLastError(0);
  EXPECT_EQ(VirtualAlloc(base + size, page, MEM_COMMIT, PAGE_READWRITE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));

  ASSERT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
  EXPECT_TRUE(IsBadReadPtr(mid, 1));
  EXPECT_FALSE(VirtualFree(base, 0, MEM_RELEASE));  // released once only
}

TEST(VirtualMemory, ReserveAndCommitAtOnce) {
  // The size rounds up to whole pages, 10000 to 12288 with 4096-byte pages, and all of them are
  // usable without a separate commit.
  char* p = static_cast<char*>(VirtualAlloc(nullptr, 10000, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[9999], 0);
  p[9999] = 1;
  EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
}

}  // namespace
