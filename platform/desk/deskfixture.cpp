// Test helpers for the desktop: fresh desktops, the probe process, raw connections.
#include "deskfixture.h"

#include <windows.h>

#include <errno.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "desktop_dir.h"
#include "pfi/desk.h"


namespace desktest {

// Gives tests a desktop of their own and two ways to reach it from outside the normal client: a
// probe run as a second process, and a socket that sends hand-made frames without the client's
// handshake. The fixture steers the client through environment variables and clears its in-process
// state whenever the desktop changes. A started probe must be passed to FinishProbe, which closes
// its pipe and reaps it.
void DeskTest::SetUp() {
  // Long enough that a probe's atoms are still there when the test connects after it.
  setenv("PF_DESK_IDLE_MS", "3000", 1);
  // A service program named by the caller's environment or an earlier test must not carry over.
  unsetenv("PF_DESKD");
  UseDesktop(tmp_.host("desk"));
}

void DeskTest::TearDown() {
  pf::desk::ResetForTests();
  unsetenv("PF_DESKTOP");
  unsetenv("PF_DESK_IDLE_MS");
  unsetenv("PF_DESKD");
}

// The reset matters because the client reads PF_DESKTOP only when it opens a connection; an open
// one would keep talking to the old desktop.
void DeskTest::UseDesktop(const std::string& folder) {
  pf::desk::ResetForTests();
  desktop_ = folder;
  setenv("PF_DESKTOP", folder.c_str(), 1);
}

std::string DeskTest::socketPath() const {
  std::string s;
  pf::desk::SocketPathFor(desktop_, s);
  return s;
}

Probe StartProbe(const std::vector<std::string>& args) {
  std::string exe = pftest::ProgramDir() + "/pfdesk_probe";
  std::vector<char*> argv;
  argv.push_back(exe.data());
  // The argument array needs writable pointers, and these strings must live until the spawn call
  // returns.
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipefd[2];
  Probe p;
  if (pipe(pipefd) != 0) return p;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
  posix_spawn_file_actions_addclose(&fa, pipefd[0]);
  if (posix_spawn(&p.pid, exe.c_str(), &fa, nullptr, argv.data(), environ) != 0) p.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  // The parent's write end has to go, or FinishProbe would never see end of file.
  close(pipefd[1]);
  p.out = pipefd[0];
  return p;
}

std::vector<std::string> FinishProbe(Probe p) {
  std::string text;
  char buf[4096];
  ssize_t n;
  // Reads to end of file before waiting: a probe with more output than the pipe holds would
  // otherwise block while we wait for it.
  while ((n = read(p.out, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) text.append(buf, static_cast<size_t>(n));
  }
  close(p.out);
  int status = 0;
  if (p.pid > 0) waitpid(p.pid, &status, 0);
  std::vector<std::string> lines;
  size_t start = 0;
  // Only text ended by a newline counts, so "ab\ncd" gives the single line "ab".
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return lines;
}

std::vector<std::string> RunProbe(const std::vector<std::string>& args) { return FinishProbe(StartProbe(args)); }

bool WaitForExit(pid_t pid, int timeoutMs) {
  // waitpid works only for children; a pidfd becomes readable when any process ends. ESRCH means
  // it has already gone.
  int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return errno == ESRCH;
  pollfd p{fd, POLLIN, 0};
  int n;
  do {
    n = poll(&p, 1, timeoutMs);
  } while (n < 0 && errno == EINTR);
  close(fd);
  return n > 0;
}

RawConnection::RawConnection(const std::string& socketPath) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (socketPath.size() >= sizeof addr.sun_path) return;
  memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd_);
    fd_ = -1;
  }
}

RawConnection::~RawConnection() {
  if (fd_ >= 0) close(fd_);
}

bool RawConnection::Send(const std::string& bytes) {
  // MSG_NOSIGNAL turns a closed peer into a false answer instead of a SIGPIPE that would end the
  // test program.
  return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

bool RawConnection::Read(pf::desk::Frame& out, int timeoutMs) {
  for (;;) {
    // Looks at buffered bytes first, since one recv may bring several frames. The timeout applies
    // to each wait, not to the whole frame.
    pf::desk::Cut cut = pf::desk::CutFrame(rx_, out);
    if (cut == pf::desk::Cut::Frame) return true;
    if (cut == pf::desk::Cut::Bad) return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char buf[4096];
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return false;
    rx_.append(buf, static_cast<size_t>(n));
  }
}

}  // namespace desktest
