// Console control handlers over SIGINT/SIGQUIT, and the small console calls: title, modes, writes.
//
// The signal handler only writes the event number into a pipe; a watcher thread, started at the
// first registration, reads it and runs the handlers there. Handlers therefore run on a thread of
// their own, as on the platform, and may do anything an ordinary thread may do.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pfi/codepage.h"
#include "pfi/consolehost.h"
#include "pfi/fdobject.h"

namespace {

std::mutex g_lock;  // handler list, ignore flag, title, modes
std::vector<PHANDLER_ROUTINE> g_handlers;
bool g_ignoreCtrlC = false;
std::string g_title;
std::map<std::weak_ptr<pf::FdObject>, DWORD, std::owner_less<>> g_modes;

int g_pipe[2] = {-1, -1};
std::once_flag g_started;

void OnSignal(int sig) {
  const int saved = errno;
  const unsigned char ev = sig == SIGQUIT ? CTRL_BREAK_EVENT : CTRL_C_EVENT;
  // Non-blocking: a flood of key presses drops events instead of hanging the signal handler.
  ssize_t ignored = ::write(g_pipe[1], &ev, 1);
  (void)ignored;
  errno = saved;
}

// No handler took the event: end the process the way a Ctrl+C ends a host program, so that
// whoever waits for it sees a Ctrl+C death (the layer reads that as STATUS_CONTROL_C_EXIT).
[[noreturn]] void DefaultAction() {
  fflush(nullptr);
  signal(SIGINT, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGINT);
  _exit(128 + SIGINT);
}

void Dispatch(DWORD ev) {
  std::vector<PHANDLER_ROUTINE> handlers;
  {
    std::lock_guard<std::mutex> g(g_lock);
    if (ev == CTRL_C_EVENT && g_ignoreCtrlC) return;
    handlers = g_handlers;
  }
  for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
    if ((*it)(ev)) return;
  }
  DefaultAction();
}

void Watch() {
  for (;;) {
    unsigned char ev;
    ssize_t n = ::read(g_pipe[0], &ev, 1);
    if (n == 1) {
      Dispatch(ev);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

bool StartWatcher() {
  std::call_once(g_started, [] {
    if (pipe2(g_pipe, O_CLOEXEC) != 0) return;
    fcntl(g_pipe[1], F_SETFL, fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
    std::thread(Watch).detach();
    struct sigaction sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGQUIT, &sa, nullptr);
  });
  return g_pipe[1] >= 0;
}

bool IsConsoleObject(const pf::FdObject& obj) { return obj.isConsole || isatty(obj.fd()) == 1; }

DWORD DefaultMode(const pf::FdObject& obj) {
  const bool input = obj.fd() == STDIN_FILENO || ((obj.access & GENERIC_READ) && !(obj.access & GENERIC_WRITE));
  return input ? (ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)
               : (ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT);
}

std::shared_ptr<pf::FdObject> LookupConsole(HANDLE h) {
  auto obj = pf::LookupFd(h);
  if (obj && !IsConsoleObject(*obj)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return obj;
}

void ForgetClosedHandles() {
  for (auto it = g_modes.begin(); it != g_modes.end();) {
    it = it->first.expired() ? g_modes.erase(it) : std::next(it);
  }
}

DWORD ErrorOfWrite(int err) {
  switch (err) {
    case EPIPE: return ERROR_NO_DATA;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOSPC: return ERROR_DISK_FULL;
    default: return ERROR_WRITE_FAULT;
  }
}

// Writes all of `data`; answers how many bytes went out. A reader that has gone away is an error
// of this call (ERROR_NO_DATA), not a SIGPIPE that ends the process.
size_t WriteAll(int fd, const char* data, size_t size, int& err) {
  sigset_t pipeSet, old;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  size_t done = 0;
  err = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      err = n < 0 ? errno : EIO;
      break;
    }
  }
  if (err == EPIPE) {
    // Take back the SIGPIPE this thread just earned, unless one was already pending before.
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) && !sigismember(&old, SIGPIPE)) {
      timespec zero{0, 0};
      sigtimedwait(&pipeSet, nullptr, &zero);
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return done;
}

}  // namespace

PF_BEGIN_C

BOOL WINAPI SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
  if (!StartWatcher()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(g_lock);
  if (!handler) {
    g_ignoreCtrlC = add != FALSE;
    return TRUE;
  }
  if (add) {
    g_handlers.push_back(handler);
    return TRUE;
  }
  for (auto it = g_handlers.rbegin(); it != g_handlers.rend(); ++it) {
    if (*it == handler) {
      g_handlers.erase(std::next(it).base());
      return TRUE;
    }
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

BOOL WINAPI GenerateConsoleCtrlEvent(DWORD event, DWORD group) {
  if ((event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) ||
      (group != 0 && group != static_cast<DWORD>(getpid()))) {
    // FIXME: events for other process groups (children started with their own group) are not
    // delivered; only this process can be signalled.
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!StartWatcher()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  const unsigned char ev = static_cast<unsigned char>(event);
  if (::write(g_pipe[1], &ev, 1) != 1) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI SetConsoleTitleA(LPCSTR title) {
  if (!title) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(g_lock);
  g_title = title;
  return TRUE;
}

DWORD WINAPI GetConsoleTitleA(LPSTR buffer, DWORD size) {
  if (!buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::lock_guard<std::mutex> g(g_lock);
  const size_t n = g_title.size() < size - 1 ? g_title.size() : size - 1;
  std::memcpy(buffer, g_title.data(), n);
  buffer[n] = '\0';
  SetLastError(ERROR_SUCCESS);  // tells an empty title from a failure
  return static_cast<DWORD>(n);
}

// The program's standard handles stay as they are; what changes is whether the console programs it
// starts share them (it has a console) or get a console window (it has none).
BOOL WINAPI AllocConsole(void) {
  pf::SetOwnConsole(true);
  return TRUE;
}
BOOL WINAPI FreeConsole(void) {
  pf::SetOwnConsole(false);
  return TRUE;
}

BOOL WINAPI GetConsoleMode(HANDLE h, LPDWORD mode) {
  auto obj = LookupConsole(h);
  if (!obj) return FALSE;
  if (!mode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(g_lock);
  auto it = g_modes.find(std::weak_ptr<pf::FdObject>(obj));
  *mode = it == g_modes.end() ? DefaultMode(*obj) : it->second;
  return TRUE;
}

BOOL WINAPI SetConsoleMode(HANDLE h, DWORD mode) {
  auto obj = LookupConsole(h);
  if (!obj) return FALSE;
  std::lock_guard<std::mutex> g(g_lock);
  ForgetClosedHandles();
  g_modes[std::weak_ptr<pf::FdObject>(obj)] = mode;
  return TRUE;
}

BOOL WINAPI WriteConsoleA(HANDLE h, const VOID* buffer, DWORD count, LPDWORD written, LPVOID) {
  if (written) *written = 0;
  // FIXME: any descriptor handle is written to, where the platform refuses handles that are not
  // consoles; programs whose output is redirected then still show their text.
  auto obj = pf::LookupFd(h);
  if (!obj) return FALSE;
  if (!buffer && count > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (count == 0) return TRUE;
  const char* text = static_cast<const char*>(buffer);
  std::lock_guard<std::mutex> io(obj->ioLock);
  int err = 0;
  if (isatty(obj->fd()) == 1) {
    // A terminal shows UTF-8; count the characters whose bytes all went out.
    std::string utf8;
    std::vector<size_t> ends;
    ends.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
      utf8 += pf::AnsiToUtf8(std::string_view(text + i, 1));
      ends.push_back(utf8.size());
    }
    const size_t done = WriteAll(obj->fd(), utf8.data(), utf8.size(), err);
    DWORD chars = 0;
    while (chars < count && ends[chars] <= done) ++chars;
    if (written) *written = chars;
  } else {
    const size_t done = WriteAll(obj->fd(), text, count, err);
    if (written) *written = static_cast<DWORD>(done);
  }
  if (err) {
    SetLastError(ErrorOfWrite(err));
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI SetConsoleTextAttribute(HANDLE h, WORD) {
  // FIXME: colours are accepted and not shown; the terminal keeps its own.
  return pf::LookupFd(h) ? TRUE : FALSE;
}

PF_END_C
