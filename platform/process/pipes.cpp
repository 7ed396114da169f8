// Anonymous pipes (CreatePipe, PeekNamedPipe) and the process's standard handles.
#define _GNU_SOURCE 1
#include "pipes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <pf/process.h>

namespace pf {

namespace {

std::mutex g_stdLock;
bool g_stdReady = false;
HANDLE g_std[3];

void InitStdLocked() {
  if (g_stdReady) return;
  g_stdReady = true;
  for (int fd = 0; fd < 3; ++fd) {
    if (fcntl(fd, F_GETFD) < 0) {
      g_std[fd] = nullptr;  // a process started without this descriptor has no such handle
      continue;
    }
    auto obj = std::make_shared<FdObject>(fd, true);
    obj->isConsole = isatty(fd) == 1;
    struct stat st;
    obj->isPipe = fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
    obj->access = fd == 0 ? GENERIC_READ : GENERIC_WRITE;
    g_std[fd] = AddHandle(obj);
  }
}

int SlotOf(DWORD n) {
  if (n == STD_INPUT_HANDLE) return 0;
  if (n == STD_OUTPUT_HANDLE) return 1;
  if (n == STD_ERROR_HANDLE) return 2;
  return -1;
}

// A write to a pipe whose reader is gone must fail with an error, as on the platform, instead of
// ending the process; children get the default action back before they start.
void IgnoreBrokenPipeSignal() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction old;
    if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);
  });
}

}  // namespace

std::shared_ptr<FdObject> StdHandleObject(int which) {
  HANDLE h;
  {
    std::lock_guard<std::mutex> g(g_stdLock);
    InitStdLocked();
    h = g_std[which];
  }
  if (!h || h == INVALID_HANDLE_VALUE) return nullptr;
  auto obj = LookupAs<FdObject>(h, KType::File);
  return obj;
}

}  // namespace pf

extern "C" {

BOOL WINAPI CreatePipe(PHANDLE readEnd, PHANDLE writeEnd, LPSECURITY_ATTRIBUTES sa, DWORD size) {
  if (!readEnd || !writeEnd) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    SetLastError(errno == EMFILE || errno == ENFILE ? ERROR_TOO_MANY_OPEN_FILES : ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  pf::IgnoreBrokenPipeSignal();
  // The size is a hint on the platform too; a larger buffer is asked for, a refusal is harmless.
  if (size > 65536) fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(size > (1u << 20) ? (1u << 20) : size));
  bool inherit = sa && sa->bInheritHandle;
  auto r = std::make_shared<pf::PipeEnd>(fds[0], inherit);
  auto w = std::make_shared<pf::PipeEnd>(fds[1], inherit);
  r->isPipe = w->isPipe = true;
  r->access = GENERIC_READ;
  w->access = GENERIC_WRITE;
  *readEnd = pf::AddHandle(r, inherit ? HANDLE_FLAG_INHERIT : 0);
  *writeEnd = pf::AddHandle(w, inherit ? HANDLE_FLAG_INHERIT : 0);
  return TRUE;
}

BOOL WINAPI PeekNamedPipe(HANDLE h, LPVOID buffer, DWORD bufferSize, LPDWORD bytesRead, LPDWORD totalAvail,
                          LPDWORD leftThisMessage) {
  auto obj = pf::LookupFd(h);
  if (!obj) return FALSE;
  struct stat st;
  if (fstat(obj->fd(), &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  int avail = 0;
  if (ioctl(obj->fd(), FIONREAD, &avail) != 0) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  if (avail == 0) {
    // Nothing buffered and no writer left: the pipe is broken, as a read would find.
    struct pollfd p = {obj->fd(), POLLIN, 0};
    if (poll(&p, 1, 0) == 1 && (p.revents & POLLHUP)) {
      SetLastError(ERROR_BROKEN_PIPE);
      return FALSE;
    }
  }
  DWORD copied = 0;
  if (buffer && bufferSize > 0 && avail > 0 && S_ISSOCK(st.st_mode)) {
    ssize_t got = recv(obj->fd(), buffer, bufferSize, MSG_PEEK | MSG_DONTWAIT);
    if (got > 0) copied = static_cast<DWORD>(got);
  } else if (buffer && bufferSize > 0 && avail > 0) {
    // Copy without consuming: duplicate the buffered bytes into a scratch pipe and read them there.
    int scratch[2];
    if (pipe2(scratch, O_CLOEXEC | O_NONBLOCK) == 0) {
      size_t want = bufferSize < static_cast<DWORD>(avail) ? bufferSize : static_cast<size_t>(avail);
      ssize_t t = tee(obj->fd(), scratch[1], want, SPLICE_F_NONBLOCK);
      if (t > 0) {
        ssize_t got = read(scratch[0], buffer, static_cast<size_t>(t));
        if (got > 0) copied = static_cast<DWORD>(got);
      }
      close(scratch[0]);
      close(scratch[1]);
    }
  }
  if (bytesRead) *bytesRead = copied;
  if (totalAvail) *totalAvail = static_cast<DWORD>(avail);
  if (leftThisMessage) *leftThisMessage = 0;  // byte pipes have no messages
  return TRUE;
}

HANDLE WINAPI GetStdHandle(DWORD n) {
  int slot = pf::SlotOf(n);
  if (slot < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_HANDLE_VALUE;
  }
  std::lock_guard<std::mutex> g(pf::g_stdLock);
  pf::InitStdLocked();
  return pf::g_std[slot];
}

BOOL WINAPI SetStdHandle(DWORD n, HANDLE h) {
  int slot = pf::SlotOf(n);
  if (slot < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(pf::g_stdLock);
  pf::InitStdLocked();
  pf::g_std[slot] = h;  // taken as given, as on the platform: it is checked when it is used
  return TRUE;
}

}  // extern "C"
