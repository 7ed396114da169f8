// File views: a file's bytes at a chosen place in a reservation, kept exactly as they were when
// another process overwrites, replaces or truncates the file; refused while the file is open for
// writing; zeros instead of a fault where the lease was lost; ended with the reservation.
#include "pf/fileview.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "pftest.h"

namespace {

// Bytes that differ from page to page, so a page taken from the wrong place shows.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i / 4096 + i) % 26);
  return s;
}

class FileViews : public ::testing::Test {
 protected:
  pftest::TempDir dir;
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t reserved = 64u << 20;
  char* base = nullptr;
  HANDLE file = INVALID_HANDLE_VALUE;
  std::string path;

  void SetUp() override {
    base = static_cast<char*>(VirtualAlloc(nullptr, reserved, MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(base, nullptr);
  }
  void TearDown() override {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (base) VirtualFree(base, 0, MEM_RELEASE);
  }
  void Open(const std::string& name, const std::string& content) {
    path = dir.write(name, content);
    file = CreateFileA(dir.win(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
  }
  std::string Seen(const char* at, size_t n) const { return std::string(at, n); }
  // The descriptor of this process holding a read lease on the file, or -1.
  int LeaseHolder() const {
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      if (std::filesystem::read_symlink(e.path(), ec) != std::filesystem::path(path)) continue;
      int fd = std::stoi(e.path().filename().string());
      if (fcntl(fd, F_GETLEASE) == F_RDLCK) return fd;
    }
    return -1;
  }
};

TEST_F(FileViews, TheBytesStayAsTheyWereWhatEverAnotherProcessDoesToTheFile) {
  for (const char* tool : {"truncate", "dd", "cp"})
    if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  const std::string content = Pattern(3 * 1024 * 1024 + 123);
  struct {
    const char* what;
    std::vector<std::string> argv;  // {FILE} and {OTHER} replaced
    std::string after;              // the file's size afterwards, as a check that the tool ran
    bool triedAgain;                // the tool does not wait (O_NONBLOCK): told to try again once
  } cases[] = {
      {"cut short", {"dd", "if=/dev/null", "of={FILE}", "bs=1", "seek=100", "status=none"}, "100", false},
      {"overwritten in place", {"dd", "if={OTHER}", "of={FILE}", "bs=4096", "count=3", "conv=notrunc", "status=none"},
       std::to_string(content.size()), false},
      {"replaced by a copy", {"cp", "{OTHER}", "{FILE}"}, "5", false},
      {"emptied by a tool that does not wait", {"truncate", "-s", "0", "{FILE}"}, "0", true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    Open("view.txt", content);
    const std::string other = dir.write("other.txt", "other");
    char* at = base + 16 * page;
    const int view = pf::MapFileView(file, at, content.size());
    ASSERT_NE(view, 0);
    EXPECT_EQ(pf::GetFileViewState(view), pf::FileViewState::kMapped);
    EXPECT_EQ(Seen(at, 4096), content.substr(0, 4096));  // one page read before, the rest not
    std::vector<std::string> argv = c.argv;
    for (std::string& a : argv) {
      if (a.find("{FILE}") != std::string::npos) a.replace(a.find("{FILE}"), 6, path);
      if (a.find("{OTHER}") != std::string::npos) a.replace(a.find("{OTHER}"), 7, other);
    }
    pftest::RunOptions quick;
    quick.timeoutSeconds = 30;  // the host holds a writer back for 45 s when no one answers
    quick.err = pftest::RunOptions::kWithOut;
    pftest::RunResult run = pftest::Run(argv, quick);
    if (c.triedAgain) {
      EXPECT_FALSE(run.ok());
      EXPECT_NE(run.out.find("temporarily unavailable"), std::string::npos) << run.out;
      run = pftest::Run(argv, quick);
    }
    ASSERT_TRUE(run.ok()) << run.out;
    EXPECT_EQ(std::to_string(std::filesystem::file_size(path)), c.after);
    EXPECT_EQ(pf::GetFileViewState(view), pf::FileViewState::kCopied);
    ASSERT_TRUE(Seen(at, content.size()) == content);
    // The tail of the last page reads as zeros, and the view may be written (its own copy).
    const size_t tail = page - content.size() % page;
    EXPECT_EQ(Seen(at + content.size(), tail), std::string(tail, '\0'));
    at[0] = '#';
    EXPECT_EQ(at[0], '#');
    EXPECT_EQ(LeaseHolder(), -1);
    pf::EndFileView(view);
    EXPECT_EQ(pf::GetFileViewState(view), pf::FileViewState::kNone);
    EXPECT_TRUE(IsBadReadPtr(at, 1));
    CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
  }
}

TEST_F(FileViews, WritesIntoTheViewNeverReachTheFile) {
  const std::string content = Pattern(2 * page + 10);
  Open("own.txt", content);
  const int view = pf::MapFileView(file, base, content.size());
  ASSERT_NE(view, 0);
  std::memset(base + page, 'Z', page);
  EXPECT_EQ(dir.read("own.txt"), content);
  // Taken into memory by the caller: the written page and the others stay; the lease is gone.
  EXPECT_TRUE(pf::CopyFileView(view));
  EXPECT_EQ(LeaseHolder(), -1);
  EXPECT_EQ(Seen(base, page), content.substr(0, page));
  EXPECT_EQ(Seen(base + page, page), std::string(page, 'Z'));
  EXPECT_EQ(Seen(base + 2 * page, 10), content.substr(2 * page, 10));
  pf::EndFileView(view);
}

TEST_F(FileViews, TheHandleItWasMadeFromLetsTheFileGoWhenClosed) {
  const std::string content = Pattern(page + 1);
  Open("closed.txt", content);
  const int view = pf::MapFileView(file, base, content.size());
  ASSERT_NE(view, 0);
  // Its share modes (no delete) held while the handle is open, and no longer once it is closed.
  EXPECT_FALSE(DeleteFileA(dir.win("closed.txt").c_str()));
  CloseHandle(file);
  file = INVALID_HANDLE_VALUE;
  EXPECT_TRUE(DeleteFileA(dir.win("closed.txt").c_str()));
  EXPECT_EQ(Seen(base, content.size()), content);
  pf::EndFileView(view);
}

TEST_F(FileViews, ThisProcessWritingTheFileKeepsTheViewToo) {
  const std::string content = Pattern(3 * page);
  Open("mine.txt", content);
  const int view = pf::MapFileView(file, base, content.size());
  ASSERT_NE(view, 0);
  // The open breaks the lease of the same thread: the view is kept before the open goes on.
  HANDLE writer = CreateFileA(dir.win("mine.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  DWORD put = 0;
  ASSERT_TRUE(WriteFile(writer, "new", 3, &put, nullptr));
  CloseHandle(writer);
  EXPECT_EQ(dir.read("mine.txt"), "new");
  EXPECT_EQ(pf::GetFileViewState(view), pf::FileViewState::kCopied);
  EXPECT_EQ(Seen(base, content.size()), content);
  pf::EndFileView(view);
}

TEST_F(FileViews, OnlyTheFirstThreadMakesViews) {
  const std::string content = Pattern(page);
  Open("thread.txt", content);
  int view = -1;
  std::thread other([&] { view = pf::MapFileView(file, base, content.size()); });
  other.join();
  EXPECT_EQ(view, 0);
  EXPECT_TRUE(IsBadReadPtr(base, 1));
}

TEST_F(FileViews, AFileOpenForWritingOrAWrongPlaceIsRefused) {
  const std::string content = Pattern(3 * page);
  Open("busy.txt", content);
  struct {
    const char* what;
    char* at;
    size_t size;
  } wrong[] = {
      {"not on a page", base + 1, content.size()},
      {"past the reservation", base + reserved - page, content.size()},
      {"longer than the file", base, content.size() + 1},
      {"empty", base, 0},
  };
  for (auto& w : wrong) {
    EXPECT_EQ(pf::MapFileView(file, w.at, w.size), 0) << w.what;
  }
  HANDLE writer = CreateFileA(dir.win("busy.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(pf::MapFileView(file, base, content.size()), 0);
  EXPECT_TRUE(IsBadReadPtr(base, 1));  // the range as it was
  CloseHandle(writer);
  // Once the writer is gone the view can be made.
  const int view = pf::MapFileView(file, base, content.size());
  EXPECT_NE(view, 0);
  pf::EndFileView(view);
}

TEST_F(FileViews, PagesALostLeaseLeftWithoutTheFileReadAsZeros) {
  if (!pftest::HaveTool("truncate")) GTEST_SKIP() << "truncate is not installed";
  const std::string content = Pattern(4 * page);
  Open("lost.txt", content);
  const int view = pf::MapFileView(file, base, content.size());
  ASSERT_NE(view, 0);
  EXPECT_EQ(base[0], content[0]);
  // As when the process was stopped past the host's wait: the lease is gone and the file shrank.
  const int fd = LeaseHolder();
  ASSERT_GE(fd, 0);
  ASSERT_EQ(fcntl(fd, F_SETLEASE, F_UNLCK), 0);
  ASSERT_TRUE(pftest::Run({"truncate", "-s", std::to_string(page), path}).ok());
  EXPECT_EQ(Seen(base, page), content.substr(0, page));
  EXPECT_EQ(Seen(base + page, 3 * page), std::string(3 * page, '\0'));
  EXPECT_EQ(pf::GetFileViewState(view), pf::FileViewState::kDamaged);
  pf::EndFileView(view);
}

TEST_F(FileViews, ReleasingTheReservationEndsItsViews) {
  if (!pftest::HaveTool("truncate")) GTEST_SKIP() << "truncate is not installed";
  const std::string content = Pattern(2 * page);
  Open("released.txt", content);
  const int view = pf::MapFileView(file, base + page, content.size());
  ASSERT_NE(view, 0);
  ASSERT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
  base = nullptr;
  EXPECT_EQ(pf::GetFileViewState(view), pf::FileViewState::kNone);
  EXPECT_EQ(LeaseHolder(), -1);
  ASSERT_TRUE(pftest::Run({"truncate", "-s", "0", path}).ok());
}

}  // namespace
