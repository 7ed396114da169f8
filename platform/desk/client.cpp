// The process's connection to its desktop service: finding the desktop, starting the service on
// demand, and one request/answer exchange at a time.
// <windows.h> first: <sys/socket.h> has a PF_MAX of its own, and its copy must win quietly.
#include <windows.h>

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "atom_table.h"
#include "desktop_dir.h"
#include "pfi/config.h"
#include "pfi/desk.h"
#include "pfi/deskproto.h"
#include "tables.h"

namespace pf::desk {

namespace {

constexpr int kStartTimeoutMs = 5000;
constexpr int kAnswerTimeoutMs = 10000;
constexpr int kDefaultIdleMs = 10000;

struct Connection {
  // FIXME: a process that forks (without exec) while another thread is inside a request inherits
  // this lock held; its child then blocks on its first desktop call.
  std::mutex lock;
  int fd = -1;
  pid_t owner = 0;  // the process that opened fd; a forked child opens its own
  uint32_t nextId = 1;
  DWORD servicePid = 0;
  std::string rx;
};

Connection& Conn() {
  static Connection* c = new Connection;  // never destroyed: other statics may call in at exit
  return *c;
}

std::string DesktopDir() {
  std::string dir = pf::Setting("PF_DESKTOP");
  if (dir.empty()) dir = pf::HomeDir() + "/desktop";
  if (dir[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) dir = std::string(cwd) + "/" + dir;
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

int IdleMs() {
  std::string v = pf::Setting("PF_DESK_IDLE_MS");
  if (v.empty()) return kDefaultIdleMs;
  char* end = nullptr;
  long ms = strtol(v.c_str(), &end, 10);
  if (*end != '\0' || ms < 0 || ms > 86400000) return kDefaultIdleMs;
  return static_cast<int>(ms);
}

std::string ServiceProgram() {
  std::string exe = pf::Setting("PF_DESKD");
  if (!exe.empty()) return exe;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ServiceProgram), &info) == 0 || !info.dli_fname) return {};
  std::string lib = info.dli_fname;
  size_t slash = lib.rfind('/');
  return (slash == std::string::npos ? std::string(".") : lib.substr(0, slash)) + "/pfdeskd";
}

void CloseFd(Connection& c) {
  if (c.fd >= 0) close(c.fd);
  c.fd = -1;
  c.rx.clear();
  c.servicePid = 0;
}

bool SendAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

enum class Outcome { Answered, Broken, Refused };

// Sends one request and reads frames until its answer. Pushes from the service are skipped.
Outcome Exchange(Connection& c, uint16_t kind, uint32_t value, std::string_view text, Reply& out) {
  uint32_t id = c.nextId++;
  if (c.nextId == 0) c.nextId = 1;
  if (!SendAll(c.fd, EncodeFrame(kind, id, RequestBody(value, text)))) return Outcome::Broken;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
  for (;;) {
    Frame f;
    Cut cut = Cut::NeedMore;
    while ((cut = CutFrame(c.rx, f)) == Cut::Frame) {
      if (f.type == static_cast<uint16_t>(Kind::Refused)) {
        auto a = ParseAnswer(f.body);
        out.error = a ? a->error : ERROR_ACCESS_DENIED;
        return Outcome::Refused;
      }
      if (f.type >= kFirstPush && f.type <= kLastPush) {
        // Pushes go to the window channel only; this connection never asked for any.
        continue;
      }
      if (f.type != (kind | kAnswerBit) || f.id != id) return Outcome::Broken;
      auto a = ParseAnswer(f.body);
      if (!a) return Outcome::Broken;
      out.error = a->error;
      out.value = a->value;
      out.text.assign(a->text);
      return Outcome::Answered;
    }
    if (cut == Cut::Bad) return Outcome::Broken;
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    deadline - std::chrono::steady_clock::now()).count());
    if (left <= 0) return Outcome::Broken;
    pollfd p{c.fd, POLLIN, 0};
    int n = poll(&p, 1, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Outcome::Broken;
    char buf[65536];
    ssize_t got = recv(c.fd, buf, sizeof buf, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return Outcome::Broken;
    c.rx.append(buf, static_cast<size_t>(got));
  }
}

int TryConnect(const std::string& socketPath) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (socketPath.size() >= sizeof addr.sun_path) return -1;
  memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  for (;;) {
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
    if (errno != EINTR) break;
  }
  close(fd);
  return -1;
}

// Checks that the peer runs as this user and speaks our protocol. Answers 0, ERROR_ACCESS_DENIED or
// ERROR_PIPE_NOT_CONNECTED.
DWORD Handshake(Connection& c) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(c.fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return ERROR_PIPE_NOT_CONNECTED;
  if (cred.uid != geteuid()) return ERROR_ACCESS_DENIED;
  Reply r;
  Outcome o = Exchange(c, static_cast<uint16_t>(Kind::Hello), kProtocolVersion, std::to_string(getpid()), r);
  if (o == Outcome::Refused) return r.error ? r.error : ERROR_ACCESS_DENIED;
  if (o != Outcome::Answered || r.error != 0) return ERROR_PIPE_NOT_CONNECTED;
  c.servicePid = r.value;
  return 0;
}

// Starts the service detached from this process (it outlives us and is never our child to reap),
// and waits until it listens or gives up.
void StartService(const std::string& desktop, const std::string& socketPath) {
  std::string exe = ServiceProgram();
  if (exe.empty() || access(exe.c_str(), X_OK) != 0) return;
  std::string idle = std::to_string(IdleMs());
  std::string logPath = ServiceLogPath(desktop);
  int logFd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) {
    if (logFd >= 0) close(logFd);
    return;
  }
  // Everything the child needs is prepared before fork: after it only plain system calls run.
  const char* argv[] = {exe.c_str(), "--desktop", desktop.c_str(), "--socket", socketPath.c_str(),
                        "--idle-ms", idle.c_str(), "--ready-fd", "3", nullptr};
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (fork() != 0) _exit(0);
    int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
    // Move the descriptors we keep above the ones we are about to fill in.
    int readyHigh = fcntl(ready[1], F_DUPFD_CLOEXEC, 10);
    int logHigh = logFd >= 0 ? fcntl(logFd, F_DUPFD_CLOEXEC, 10) : -1;
    if (devnull < 0 || readyHigh < 0) _exit(127);
    dup2(devnull, 0);
    dup2(devnull, 1);
    dup2(logHigh >= 0 ? logHigh : devnull, 2);
    dup2(readyHigh, 3);
    // Nothing else of the starter leaks into the service.
    if (syscall(SYS_close_range, 4u, ~0u, 0u) != 0) {
      for (int fd = 4; fd < 65536; ++fd) close(fd);
    }
    execv(argv[0], const_cast<char* const*>(argv));
    _exit(127);
  }
  close(ready[1]);
  if (logFd >= 0) close(logFd);
  if (pid > 0) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    // The service writes one byte once it listens; end of file means it gave up (another service
    // already holds the desktop, or setup failed).
    pollfd p{ready[0], POLLIN, 0};
    int n;
    do {
      n = poll(&p, 1, kStartTimeoutMs);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
      char b;
      ssize_t r = read(ready[0], &b, 1);
      (void)r;
    }
  }
  close(ready[0]);
}

DWORD Open(Connection& c) {
  std::string desktop = DesktopDir();
  if (DWORD err = EnsurePrivateDir(desktop)) return err == ERROR_ACCESS_DENIED ? err : ERROR_PIPE_NOT_CONNECTED;
  std::string socketPath;
  if (DWORD err = SocketPathFor(desktop, socketPath)) return err;
  for (int attempt = 0; attempt < 3; ++attempt) {
    c.fd = TryConnect(socketPath);
    if (c.fd < 0) {
      // Only one starter at a time: whoever gets the lock first starts the service, the others
      // find it listening when they get the lock.
      int lockFd = open(StartLockPath(desktop).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (lockFd < 0) return ERROR_PIPE_NOT_CONNECTED;
      while (flock(lockFd, LOCK_EX) != 0 && errno == EINTR) {
      }
      c.fd = TryConnect(socketPath);
      if (c.fd < 0) {
        StartService(desktop, socketPath);
        c.fd = TryConnect(socketPath);
      }
      close(lockFd);
    }
    if (c.fd < 0) continue;
    c.owner = getpid();
    DWORD err = Handshake(c);
    if (err == 0) return 0;
    CloseFd(c);
    if (err == ERROR_ACCESS_DENIED) return err;
    // Otherwise the service was exiting as we connected: try again.
  }
  return ERROR_PIPE_NOT_CONNECTED;
}

// A request the service could not take in one frame: refused here, so the connection stays.
bool TooLarge(std::string_view text) {
  if (text.size() <= kMaxBody - 4) return false;
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return true;
}

}  // namespace

bool Call(uint16_t kind, uint32_t value, std::string_view text, Reply& out) {
  if (OwnDesktop()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  if (TooLarge(text)) return false;
  Connection& c = Conn();
  std::lock_guard<std::mutex> g(c.lock);
  if (c.fd >= 0 && c.owner != getpid()) {
    // Inherited through fork: the parent's stream is not ours to read.
    close(c.fd);
    c.fd = -1;
    c.rx.clear();
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (c.fd < 0) {
      if (DWORD err = Open(c)) {
        SetLastError(err);
        return false;
      }
    }
    out = Reply();
    Outcome o = Exchange(c, kind, value, text, out);
    if (o == Outcome::Answered) return true;
    CloseFd(c);
    if (o == Outcome::Refused) {
      SetLastError(out.error ? out.error : ERROR_ACCESS_DENIED);
      return false;
    }
  }
  SetLastError(ERROR_PIPE_NOT_CONNECTED);
  return false;
}

namespace {

struct Channel {
  std::mutex lock;
  int fd = -1;
  pid_t owner = 0;
  uint32_t nextId = 1;
  std::map<uint32_t, AnswerFn> waiting;
  PushHandler handler;
};

Channel& Chan() {
  static Channel* c = new Channel;  // never destroyed: the reader thread may outlive statics
  return *c;
}

// Fails every waiting request of a channel that broke.
void ChannelBroke(Channel& ch, int fd) {
  std::map<uint32_t, AnswerFn> failed;
  {
    std::lock_guard<std::mutex> g(ch.lock);
    if (ch.fd != fd) return;
    close(fd);
    ch.fd = -1;
    failed.swap(ch.waiting);
  }
  Reply none;
  none.error = ERROR_PIPE_NOT_CONNECTED;
  for (auto& [id, fn] : failed) fn(false, none);
}

void ReadChannel(int fd, std::string rx) {
  Channel& ch = Chan();
  char buf[65536];
  for (;;) {
    Frame f;
    Cut cut;
    while ((cut = CutFrame(rx, f)) == Cut::Frame) {
      if (f.type >= kFirstPush && f.type <= kLastPush) {
        PushHandler h;
        {
          std::lock_guard<std::mutex> g(ch.lock);
          h = ch.handler;
        }
        if (h) h(f.type, std::move(f.body));
        continue;
      }
      if (f.type == static_cast<uint16_t>(Kind::Refused) || !(f.type & kAnswerBit)) return ChannelBroke(ch, fd);
      AnswerFn fn;
      {
        std::lock_guard<std::mutex> g(ch.lock);
        auto it = ch.waiting.find(f.id);
        if (it != ch.waiting.end()) {
          fn = std::move(it->second);
          ch.waiting.erase(it);
        }
      }
      auto a = ParseAnswer(f.body);
      if (!a) return ChannelBroke(ch, fd);
      if (fn) {
        Reply r;
        r.error = a->error;
        r.value = a->value;
        r.text.assign(a->text);
        fn(true, r);
      }
    }
    if (cut == Cut::Bad) return ChannelBroke(ch, fd);
    ssize_t got = recv(fd, buf, sizeof buf, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return ChannelBroke(ch, fd);
    rx.append(buf, static_cast<size_t>(got));
  }
}

// Opens the channel (under ch.lock); answers 0 or the error.
DWORD OpenChannel(Channel& ch) {
  Connection c;
  if (DWORD err = Open(c)) return err;
  Reply r;
  if (Exchange(c, static_cast<uint16_t>(Kind::WinChannel), static_cast<uint32_t>(getpid()), {}, r) != Outcome::Answered ||
      r.error) {
    CloseFd(c);
    return ERROR_PIPE_NOT_CONNECTED;
  }
  ch.fd = c.fd;
  ch.owner = getpid();
  std::thread(ReadChannel, c.fd, std::move(c.rx)).detach();
  return 0;
}

}  // namespace

void SetChannelHandler(PushHandler handler) {
  Channel& ch = Chan();
  std::lock_guard<std::mutex> g(ch.lock);
  ch.handler = std::move(handler);
}

bool ChannelOpen() {
  Channel& ch = Chan();
  std::lock_guard<std::mutex> g(ch.lock);
  return ch.fd >= 0 && ch.owner == getpid();
}

bool ChannelRequest(uint16_t kind, uint32_t value, std::string_view text, AnswerFn done) {
  if (OwnDesktop()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  if (TooLarge(text)) return false;
  Channel& ch = Chan();
  std::unique_lock<std::mutex> g(ch.lock);
  if (ch.fd >= 0 && ch.owner != getpid()) {
    // Inherited through fork: the reader thread stayed with the parent.
    close(ch.fd);
    ch.fd = -1;
    ch.waiting.clear();
  }
  if (ch.fd < 0) {
    if (DWORD err = OpenChannel(ch)) {
      SetLastError(err);
      return false;
    }
  }
  uint32_t id = ch.nextId++;
  if (ch.nextId == 0) ch.nextId = 1;
  ch.waiting[id] = std::move(done);
  int fd = ch.fd;
  if (!SendAll(fd, EncodeFrame(kind, id, RequestBody(value, text)))) {
    g.unlock();
    ChannelBroke(ch, fd);  // answers this request (and the others) as failed
    return true;
  }
  return true;
}

bool ChannelCall(uint16_t kind, uint32_t value, std::string_view text, Reply& out) {
  struct Wait {
    std::mutex m;
    std::condition_variable cv;
    bool done = false, ok = false;
    Reply r;
  };
  auto w = std::make_shared<Wait>();
  if (!ChannelRequest(kind, value, text, [w](bool ok, const Reply& r) {
        std::lock_guard<std::mutex> g(w->m);
        w->done = true;
        w->ok = ok;
        w->r = r;
        w->cv.notify_all();
      }))
    return false;
  std::unique_lock<std::mutex> g(w->m);
  if (!w->cv.wait_for(g, std::chrono::milliseconds(kAnswerTimeoutMs), [&] { return w->done; }) || !w->ok) {
    SetLastError(ERROR_PIPE_NOT_CONNECTED);
    return false;
  }
  out = w->r;
  return true;
}

bool OwnDesktop() { return pf::Setting("PF_DESKTOP") == "none"; }

UINT RegisterName(const char* name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  AtomName n = ParseAtomName(name);
  if (n.error == 0 && n.integer) n.error = ERROR_INVALID_PARAMETER;
  if (n.error) {
    SetLastError(n.error);
    return 0;
  }
  if (OwnDesktop()) {
    LockedTable& t = OwnGlobalTable();
    std::lock_guard<std::mutex> g(t.lock);
    AtomTable::Result r = t.table.Register(n.text);
    if (r.error) SetLastError(r.error);
    return r.atom;
  }
  Reply r;
  if (!Call(static_cast<uint16_t>(Kind::RegisterName), 0, n.text, r)) return 0;
  if (r.error) {
    SetLastError(r.error);
    return 0;
  }
  return r.value;
}

DWORD ServicePid() {
  Connection& c = Conn();
  {
    std::lock_guard<std::mutex> g(c.lock);
    if (c.fd >= 0 && c.owner == getpid()) return c.servicePid;
  }
  Reply r;
  if (!Call(static_cast<uint16_t>(Kind::Hello), kProtocolVersion, std::to_string(getpid()), r)) return 0;
  return r.value;
}

void Disconnect() {
  Connection& c = Conn();
  std::lock_guard<std::mutex> g(c.lock);
  CloseFd(c);
}

void ResetForTests() {
  Disconnect();
  for (LockedTable* t : {&LocalTable(), &OwnGlobalTable()}) {
    std::lock_guard<std::mutex> g(t->lock);
    t->table.Clear();
  }
}

}  // namespace pf::desk
