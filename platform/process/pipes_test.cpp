// Anonymous pipes and the standard handles.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include <windows.h>

#include "pfi/fdobject.h"
#include "pftest.h"

namespace {

// Gives -1 when the handle does not resolve to a descriptor object. The reference is dropped on
// return, so the number is good only while the open handle keeps the object alive.
int FdOf(HANDLE h) {
  auto obj = pf::LookupFd(h);
  return obj ? obj->fd() : -1;
}

TEST(Pipes, CarryBytesAndPeekWithoutConsuming) {
  HANDLE r = nullptr, w = nullptr;
  ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
  auto re = pf::LookupFd(r), we = pf::LookupFd(w);
  ASSERT_TRUE(re && we);
  EXPECT_TRUE(re->isPipe && we->isPipe);
  // Nothing of the layer leaks into children by itself.
  EXPECT_TRUE(fcntl(re->fd(), F_GETFD) & FD_CLOEXEC);
  EXPECT_TRUE(fcntl(we->fd(), F_GETFD) & FD_CLOEXEC);

  // Starting at 99 shows that the peek really stored its zero.
  DWORD got = 99, avail = 99, left = 99;
  // An empty pipe whose writer is still open is no error: poll reports no hang-up, so the call
  // succeeds.
  ASSERT_TRUE(PeekNamedPipe(r, nullptr, 0, &got, &avail, &left));
  EXPECT_EQ(avail, 0u);

  ASSERT_EQ(write(we->fd(), "hello", 5), 5);
  char buf[16] = {};
  // The copy is limited to min(3, 5) = 3 bytes, while the total still counts all 5 buffered ones.
  ASSERT_TRUE(PeekNamedPipe(r, buf, 3, &got, &avail, &left));
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(avail, 5u);
  EXPECT_EQ(left, 0u);
  EXPECT_EQ(std::string(buf, 3), "hel");

  // The peeked bytes are still there for the reader.
  ASSERT_EQ(read(re->fd(), buf, sizeof buf), 5);
  EXPECT_EQ(std::string(buf, 5), "hello");

  // Writer gone and nothing left: the pipe is broken.
  ASSERT_EQ(write(we->fd(), "z", 1), 1);
  // This reference shares the descriptor with the handle; both must go before the write end closes
  // and the reader can see a hang-up.
  we.reset();
  EXPECT_TRUE(CloseHandle(w));
  ASSERT_TRUE(PeekNamedPipe(r, nullptr, 0, nullptr, &avail, nullptr));  // data still buffered
  EXPECT_EQ(avail, 1u);
  ASSERT_EQ(read(re->fd(), buf, sizeof buf), 1);
  SetLastError(0);
  // With 0 bytes buffered the peek goes on to poll, whose POLLHUP becomes the broken-pipe error.
  // With 1 byte left, above, that check was skipped.
  EXPECT_FALSE(PeekNamedPipe(r, nullptr, 0, nullptr, &avail, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
  EXPECT_EQ(read(re->fd(), buf, sizeof buf), 0);
  re.reset();
  EXPECT_TRUE(CloseHandle(r));
}

TEST(Pipes, WritingToAPipeWithoutReaderFailsInsteadOfEndingTheProcess) {
  HANDLE r, w;
  // CreatePipe also sets SIGPIPE to ignored, without which the write below would kill the test
  // program.
  ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 4096));
  int wfd = FdOf(w);
  CloseHandle(r);
  EXPECT_EQ(write(wfd, "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  CloseHandle(w);
}

TEST(Pipes, BadArgumentsFailCleanly) {
  HANDLE h;
  SetLastError(0);
  EXPECT_FALSE(CreatePipe(nullptr, &h, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  SetLastError(0);
  EXPECT_FALSE(PeekNamedPipe(reinterpret_cast<HANDLE>(0x7777770), nullptr, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  pftest::TempDir dir;
  std::string file = dir.write("plain.txt", "abc");
  // A regular file passes the handle lookup and is refused by the file type check instead.
  HANDLE f = pf::NewFdHandle(open(file.c_str(), O_RDONLY | O_CLOEXEC), false);
  DWORD avail;
  SetLastError(0);
  EXPECT_FALSE(PeekNamedPipe(f, nullptr, 0, nullptr, &avail, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
  CloseHandle(f);
}

TEST(StdHandles, NameTheProcessDescriptorsAndCanBeReplaced) {
  const DWORD which[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  HANDLE orig[3];
  for (int i = 0; i < 3; ++i) {
    // Needs descriptors 0 to 2 open when the test program starts; a closed one yields a null
    // handle.
    orig[i] = GetStdHandle(which[i]);
    ASSERT_NE(orig[i], INVALID_HANDLE_VALUE);
    ASSERT_NE(orig[i], nullptr);
    EXPECT_EQ(FdOf(orig[i]), i);
    EXPECT_EQ(GetStdHandle(which[i]), orig[i]);  // the same handle every time
  }

  HANDLE r, w;
  ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
  ASSERT_TRUE(SetStdHandle(STD_OUTPUT_HANDLE, w));
  EXPECT_EQ(GetStdHandle(STD_OUTPUT_HANDLE), w);
  EXPECT_EQ(GetStdHandle(STD_ERROR_HANDLE), orig[2]);
  ASSERT_TRUE(SetStdHandle(STD_OUTPUT_HANDLE, INVALID_HANDLE_VALUE));
  EXPECT_EQ(GetStdHandle(STD_OUTPUT_HANDLE), INVALID_HANDLE_VALUE);
  // Put back before w is closed, so the slot is not left naming a closed handle.
  ASSERT_TRUE(SetStdHandle(STD_OUTPUT_HANDLE, orig[1]));
  CloseHandle(r);
  CloseHandle(w);

  // -13 lies just past STD_ERROR_HANDLE (-12).
  for (DWORD bad : {0u, static_cast<DWORD>(-13), 1u}) {
    SetLastError(0);
    EXPECT_EQ(GetStdHandle(bad), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(SetStdHandle(bad, orig[0]));
  }
}

}  // namespace
