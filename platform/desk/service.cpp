// The desktop service's loop: accepting user-checked peers and answering their framed requests.
#include "service.h"

// Before the system headers: <sys/socket.h> has a PF_MAX of its own, and its copy must win quietly.
#include <windows.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "atom_table.h"
#include "desktop_dir.h"
#include "pfi/deskproto.h"

namespace pf::desk {

namespace {

// A peer that stops reading its answers is dropped rather than let the service's memory grow.
constexpr size_t kMaxPending = 4u << 20;
constexpr size_t kMaxConnections = 512;
constexpr int kStartGraceMs = 2000;

volatile sig_atomic_t g_stop = 0;
void OnStop(int) { g_stop = 1; }

void Log(const char* fmt, const char* detail, long number) {
  time_t now = time(nullptr);
  char stamp[32];
  struct tm tmv;
  strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", localtime_r(&now, &tmv));
  fprintf(stderr, "%s pfdeskd[%d]: ", stamp, static_cast<int>(getpid()));
  fprintf(stderr, fmt, detail, number);
  fputc('\n', stderr);
}

struct Connection {
  int fd = -1;
  std::string rx;
  std::string tx;
  bool closing = false;  // close once tx is written
  uint64_t serial = 0;   // stays with the peer while the vector moves
  bool channel = false;  // the window channel of process `pid`
  uint32_t pid = 0;
  uint32_t peerPid = 0;  // the process that connected, as the kernel names it
};

// The window system's shared state (see pfi/deskproto.h for the requests).
struct TopWindow {
  uint32_t hwnd, pid, tid;
  uint64_t conn;
};
struct PendingCall {
  uint64_t caller;     // connection waiting for the answer
  uint32_t callerId;   // its request id
  uint64_t target;     // connection asked to answer
};
struct HookWatcher {
  uint64_t conn;  // the watching process's window channel
  uint32_t tid;   // the watched thread, of another process
  uint32_t mask;  // hook types, bit 1 << type
};
constexpr size_t kMaxHookWatchers = 256;
struct ClipFormat {
  uint32_t format, flags;
  std::string data;
};
constexpr uint32_t kRangeSpan = kWindowRange * 4;
constexpr size_t kMaxRanges = (0x7FFF0000u - kFirstRangedHandle) / kRangeSpan;
constexpr size_t kMaxTopWindows = 65536;
// Every frame the service sends must be one its reader accepts (a body of at most kMaxBody): an
// answer carries 8 bytes before its text, a delivery 12 before the call body.
constexpr size_t kMaxAnswerText = kMaxBody - 8;
constexpr size_t kMaxCallBody = kMaxBody - 12;

class Service {
 public:
  explicit Service(const ServiceOptions& o) : opt_(o) {}
  int Run();

 private:
  bool Setup(int& exitCode);
  void Accept();
  void ReadFrom(Connection& c);
  void WriteTo(Connection& c);
  void Handle(Connection& c, const Frame& f);
  void Answer(Connection& c, const Frame& f, uint32_t error, uint32_t value, std::string_view text = {});
  void Queue(Connection& c, const std::string& frame);
  void AnswerId(uint64_t serial, uint16_t type, uint32_t id, uint32_t error, uint32_t value, std::string_view text);
  Connection* BySerial(uint64_t serial);
  // The window channel that owns a handle's range, or null.
  Connection* OwnerOf(uint32_t hwnd);
  bool HandleWindow(Connection& c, const Frame& f, const Request& req);
  // Hooks of one process on another's threads: the watch list, told to every window channel.
  void TellHookState(Connection* only);
  void HookEvent(Connection& c, const Request& req);
  // A peer went away: its windows, ranges, calls and clipboard hold go with it.
  void Dropped(Connection& c);
  // Checks a name sent by a peer as the client library would have.
  bool WireName(std::string_view text, AtomName& out, std::string& storage);

  ServiceOptions opt_;
  int lockFd_ = -1;
  int listenFd_ = -1;
  std::vector<Connection> conns_;
  AtomTable table_;
  uint64_t nextSerial_ = 1;
  std::vector<uint64_t> ranges_;  // range i: the connection that owns it (0: free)
  std::vector<TopWindow> top_;    // top first
  std::map<uint32_t, PendingCall> pending_;
  uint32_t nextDelivery_ = 1;
  std::string workArea_;
  uint64_t clipOpen_ = 0;  // connection that has the clipboard open
  uint32_t clipSeq_ = 1;
  uint32_t clipOwner_ = 0;
  std::vector<ClipFormat> clip_;
  std::vector<HookWatcher> watchers_;
};

bool Service::Setup(int& exitCode) {
  exitCode = 2;
  if (EnsurePrivateDir(opt_.desktopDir) != 0) {
    Log("desktop folder %s is not private to this user", opt_.desktopDir.c_str(), 0);
    return false;
  }
  std::string lockPath = ServiceLockPath(opt_.desktopDir);
  lockFd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd_ < 0) {
    Log("cannot open %s (errno %ld)", lockPath.c_str(), errno);
    return false;
  }
  // A service that is just exiting still holds the lock for a moment: wait for it a little.
  bool locked = false;
  for (int i = 0; i < 200 && !locked; ++i) {
    if (flock(lockFd_, LOCK_EX | LOCK_NB) == 0) locked = true;
    else usleep(10000);
  }
  if (!locked) {
    exitCode = 3;
    return false;
  }
  size_t slash = opt_.socketPath.rfind('/');
  if (slash == std::string::npos || EnsurePrivateDir(opt_.socketPath.substr(0, slash)) != 0) {
    Log("socket folder of %s is not private to this user", opt_.socketPath.c_str(), 0);
    return false;
  }
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (opt_.socketPath.size() >= sizeof addr.sun_path) return false;
  memcpy(addr.sun_path, opt_.socketPath.c_str(), opt_.socketPath.size() + 1);
  listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return false;
  // Holding the service lock, any socket file left here belongs to a service that died.
  unlink(opt_.socketPath.c_str());
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      chmod(opt_.socketPath.c_str(), 0600) != 0 || listen(listenFd_, 64) != 0) {
    Log("cannot listen on %s (errno %ld)", opt_.socketPath.c_str(), errno);
    return false;
  }
  std::string pid = std::to_string(getpid()) + "\n";
  if (ftruncate(lockFd_, 0) == 0 && write(lockFd_, pid.data(), pid.size()) < 0) {
    // The pid in the lock file is only informative.
  }
  exitCode = 0;
  return true;
}

void Service::Accept() {
  for (;;) {
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    ucred cred{};
    socklen_t len = sizeof cred;
    DWORD refusal = 0;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != geteuid()) {
      Log("refused a peer of user %s%ld", "", static_cast<long>(cred.uid));
      refusal = ERROR_ACCESS_DENIED;
    } else if (conns_.size() >= kMaxConnections) {
      refusal = ERROR_TOO_MANY_OPEN_FILES;
    }
    if (refusal) {
      std::string f = EncodeFrame(static_cast<uint16_t>(Kind::Refused), 0, AnswerBody(refusal, 0, {}));
      ssize_t n = send(fd, f.data(), f.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      (void)n;
      close(fd);
      continue;
    }
    Connection c;
    c.fd = fd;
    c.serial = nextSerial_++;
    c.peerPid = static_cast<uint32_t>(cred.pid);
    conns_.push_back(std::move(c));
  }
}

void Service::ReadFrom(Connection& c) {
  char buf[65536];
  for (;;) {
    ssize_t n = recv(c.fd, buf, sizeof buf, 0);
    if (n > 0 && c.closing) continue;  // only the pending answers are still of interest
    if (n > 0) {
      c.rx.append(buf, static_cast<size_t>(n));
      Frame f;
      Cut cut = Cut::NeedMore;
      while (!c.closing && (cut = CutFrame(c.rx, f)) == Cut::Frame) Handle(c, f);
      if (cut == Cut::Bad) c.closing = true;
      if (c.closing) {
        c.rx.clear();
        return;
      }
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n < 0 && errno == EINTR) continue;
    c.closing = true;  // end of stream or error
    c.tx.clear();
    return;
  }
}

void Service::WriteTo(Connection& c) {
  while (!c.tx.empty()) {
    ssize_t n = send(c.fd, c.tx.data(), c.tx.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      c.tx.erase(0, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    } else {
      c.closing = true;
      c.tx.clear();
      return;
    }
  }
}

void Service::Answer(Connection& c, const Frame& f, uint32_t error, uint32_t value, std::string_view text) {
  Queue(c, EncodeFrame(static_cast<uint16_t>(f.type | kAnswerBit), f.id, AnswerBody(error, value, text)));
}

void Service::Queue(Connection& c, const std::string& frame) {
  if (c.closing) return;
  c.tx += frame;
  if (c.tx.size() > kMaxPending) {
    c.closing = true;
    c.tx.clear();
  }
}

void Service::AnswerId(uint64_t serial, uint16_t type, uint32_t id, uint32_t error, uint32_t value,
                       std::string_view text) {
  if (Connection* c = BySerial(serial))
    Queue(*c, EncodeFrame(static_cast<uint16_t>(type | kAnswerBit), id, AnswerBody(error, value, text)));
}

Connection* Service::BySerial(uint64_t serial) {
  for (Connection& c : conns_)
    if (c.serial == serial) return c.closing ? nullptr : &c;
  return nullptr;
}

Connection* Service::OwnerOf(uint32_t hwnd) {
  if (hwnd < kFirstRangedHandle) return nullptr;
  size_t i = (hwnd - kFirstRangedHandle) / kRangeSpan;
  if (i >= ranges_.size() || !ranges_[i]) return nullptr;
  return BySerial(ranges_[i]);
}

void Service::Dropped(Connection& c) {
  for (uint64_t& r : ranges_)
    if (r == c.serial) r = 0;
  std::erase_if(top_, [&](const TopWindow& t) { return t.conn == c.serial; });
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->second.target == c.serial) {
      // Nobody will answer: the caller learns the window is gone.
      AnswerId(it->second.caller, static_cast<uint16_t>(Kind::WinCall), it->second.callerId,
               ERROR_INVALID_WINDOW_HANDLE, 0, {});
      it = pending_.erase(it);
    } else if (it->second.caller == c.serial) {
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  if (clipOpen_ == c.serial) clipOpen_ = 0;
  if (std::erase_if(watchers_, [&](const HookWatcher& w) { return w.conn == c.serial; })) TellHookState(nullptr);
}

void Service::TellHookState(Connection* only) {
  WireWriter w;
  for (const HookWatcher& h : watchers_) w.U32(h.tid).U32(h.mask);
  const std::string frame = EncodeFrame(static_cast<uint16_t>(Kind::HookState), 0, w.out);
  if (only) return Queue(*only, frame);
  for (Connection& c : conns_)
    if (c.channel && !c.closing) Queue(c, frame);
}

// The thread named must be one of the sending process's own (the kernel's pid for the peer), so a
// program cannot speak for another's messages.
void Service::HookEvent(Connection& c, const Request& req) {
  struct stat st{};
  const std::string task = "/proc/" + std::to_string(c.pid) + "/task/" + std::to_string(req.value);
  if (req.value == 0 || stat(task.c_str(), &st) != 0) return;
  WireWriter w;
  w.U32(c.pid).U32(req.value).Bytes(req.text);
  const std::string frame = EncodeFrame(static_cast<uint16_t>(Kind::HookDeliver), 0, w.out);
  for (const HookWatcher& h : watchers_) {
    if (h.tid != req.value || h.conn == c.serial) continue;
    Connection* to = BySerial(h.conn);
    // A watcher that does not keep up loses events rather than its window channel.
    if (to && to->tx.size() + frame.size() <= kMaxPending / 2) Queue(*to, frame);
  }
}

bool Service::HandleWindow(Connection& c, const Frame& f, const Request& req) {
  Kind kind = static_cast<Kind>(f.type);
  if (kind == Kind::WinChannel) {
    if (c.channel) return Answer(c, f, ERROR_ALREADY_EXISTS, 0), true;
    // The id other processes learn as a window's owner and a message's sender is the kernel's
    // for this peer: a process claiming another's is refused.
    if (req.value != c.peerPid) {
      Log("refused a window channel claiming process %s%ld", "", static_cast<long>(req.value));
      return Answer(c, f, ERROR_ACCESS_DENIED, 0), true;
    }
    c.channel = true;
    c.pid = c.peerPid;
    Answer(c, f, 0, 0);
    if (!watchers_.empty()) TellHookState(&c);
    return true;
  }
  if (f.type < 0x0100 || f.type > 0x02FF) return false;
  // Everything else of the window system needs the channel: answers and pushes go to it.
  if (!c.channel) return Answer(c, f, ERROR_INVALID_FUNCTION, 0), true;
  switch (kind) {
    case Kind::WinRange: {
      size_t i = 0;
      while (i < ranges_.size() && ranges_[i]) ++i;
      if (i >= kMaxRanges) return Answer(c, f, ERROR_NOT_ENOUGH_MEMORY, 0), true;
      if (i == ranges_.size()) ranges_.push_back(0);
      ranges_[i] = c.serial;
      Answer(c, f, 0, kFirstRangedHandle + static_cast<uint32_t>(i) * kRangeSpan);
      return true;
    }
    case Kind::WinAdd: {
      Connection* owner = OwnerOf(req.value);
      if (owner != &c) return Answer(c, f, ERROR_INVALID_WINDOW_HANDLE, 0), true;
      std::erase_if(top_, [&](const TopWindow& t) { return t.hwnd == req.value; });
      if (top_.size() >= kMaxTopWindows) return Answer(c, f, ERROR_NOT_ENOUGH_MEMORY, 0), true;
      uint32_t tid = static_cast<uint32_t>(strtoul(std::string(req.text).c_str(), nullptr, 10));
      top_.insert(top_.begin(), TopWindow{req.value, c.pid, tid, c.serial});
      Answer(c, f, 0, 0);
      return true;
    }
    case Kind::WinRemove:
    case Kind::WinRaise: {
      auto it = std::find_if(top_.begin(), top_.end(), [&](const TopWindow& t) { return t.hwnd == req.value; });
      if (it == top_.end() || (it->conn != c.serial && kind == Kind::WinRemove))
        return Answer(c, f, ERROR_INVALID_WINDOW_HANDLE, 0), true;
      TopWindow t = *it;
      top_.erase(it);
      if (kind == Kind::WinRaise) top_.insert(top_.begin(), t);
      Answer(c, f, 0, 0);
      return true;
    }
    case Kind::WinList: {
      WireWriter w;
      for (const TopWindow& t : top_) w.U32(t.hwnd).U32(t.pid).U32(t.tid);
      Answer(c, f, 0, static_cast<uint32_t>(top_.size()), w.out);
      return true;
    }
    case Kind::WinCall: {
      Connection* owner = OwnerOf(req.value);
      if (!owner) return Answer(c, f, ERROR_INVALID_WINDOW_HANDLE, 0), true;
      if (req.text.size() > kMaxCallBody) return Answer(c, f, ERROR_NOT_ENOUGH_MEMORY, 0), true;
      uint32_t delivery = nextDelivery_++;
      if (nextDelivery_ == 0) nextDelivery_ = 1;
      pending_[delivery] = PendingCall{c.serial, f.id, owner->serial};
      WireWriter w;
      w.U32(delivery).U32(c.pid).U32(req.value).Bytes(req.text);
      Queue(*owner, EncodeFrame(static_cast<uint16_t>(Kind::WinDeliver), 0, w.out));
      return true;
    }
    case Kind::WinAnswer: {
      auto it = pending_.find(req.value);
      // Only the process that was asked may answer; a late answer finds nothing to do.
      if (it != pending_.end() && it->second.target == c.serial) {
        if (req.text.size() > kMaxAnswerText)
          AnswerId(it->second.caller, static_cast<uint16_t>(Kind::WinCall), it->second.callerId, ERROR_NOT_ENOUGH_MEMORY, 0, {});
        else
          AnswerId(it->second.caller, static_cast<uint16_t>(Kind::WinCall), it->second.callerId, 0, 0, req.text);
        pending_.erase(it);
      }
      Answer(c, f, 0, 0);
      return true;
    }
    case Kind::HookWatch: {
      WireReader r(req.text);
      const uint32_t mask = r.U32();
      if (!r.ok || req.value == 0) return Answer(c, f, ERROR_INVALID_PARAMETER, 0), true;
      auto it = std::find_if(watchers_.begin(), watchers_.end(),
                             [&](const HookWatcher& h) { return h.conn == c.serial && h.tid == req.value; });
      if (mask == 0) {
        if (it != watchers_.end()) watchers_.erase(it);
      } else if (it != watchers_.end()) {
        it->mask = mask;
      } else {
        if (watchers_.size() >= kMaxHookWatchers) return Answer(c, f, ERROR_NOT_ENOUGH_MEMORY, 0), true;
        watchers_.push_back(HookWatcher{c.serial, req.value, mask});
      }
      // Told before the answer: whatever the watcher sends after it finds the watch in place.
      TellHookState(nullptr);
      Answer(c, f, 0, 0);
      return true;
    }
    case Kind::HookEvent:
      HookEvent(c, req);
      Answer(c, f, 0, 0);
      return true;
    case Kind::WorkArea:
      if (req.value == 1) {
        if (req.text.size() != 16) return Answer(c, f, ERROR_INVALID_PARAMETER, 0), true;
        workArea_.assign(req.text);
      }
      Answer(c, f, 0, 0, workArea_);
      return true;
    case Kind::ClipOpen:
      if (clipOpen_ && clipOpen_ != c.serial && BySerial(clipOpen_)) return Answer(c, f, ERROR_ACCESS_DENIED, clipSeq_), true;
      clipOpen_ = c.serial;
      Answer(c, f, 0, clipSeq_);
      return true;
    case Kind::ClipClose:
      if (clipOpen_ == c.serial) clipOpen_ = 0;
      Answer(c, f, 0, clipSeq_);
      return true;
    case Kind::ClipGet: {
      WireWriter w;
      w.U32(clipOwner_).U32(static_cast<uint32_t>(clip_.size()));
      for (const ClipFormat& e : clip_)
        w.U32(e.format).U32(e.flags).U32(static_cast<uint32_t>(e.data.size())).Bytes(e.data);
      Answer(c, f, 0, clipSeq_, w.out);
      return true;
    }
    case Kind::ClipPut: {
      if (clipOpen_ != c.serial) return Answer(c, f, ERROR_CLIPBOARD_NOT_OPEN, clipSeq_), true;
      WireReader r(req.text);
      uint32_t owner = r.U32();
      uint32_t count = r.U32();
      std::vector<ClipFormat> formats;
      for (uint32_t i = 0; r.ok && i < count; ++i) {
        ClipFormat e;
        e.format = r.U32();
        e.flags = r.U32();
        e.data.assign(r.Bytes(r.U32()));
        if (r.ok) formats.push_back(std::move(e));
      }
      if (!r.ok || r.at != req.text.size()) return Answer(c, f, ERROR_INVALID_PARAMETER, clipSeq_), true;
      if (req.text.size() > kMaxAnswerText) return Answer(c, f, ERROR_NOT_ENOUGH_MEMORY, clipSeq_), true;
      clip_ = std::move(formats);
      clipOwner_ = owner;
      if (++clipSeq_ == 0) clipSeq_ = 1;
      Answer(c, f, 0, clipSeq_);
      return true;
    }
    case Kind::ClipRender: {
      // The owner filling in a format it promised; the clipboard's sequence stays.
      if (OwnerOf(clipOwner_) != &c) return Answer(c, f, ERROR_ACCESS_DENIED, clipSeq_), true;
      size_t state = 8;  // what ClipGet will answer: it must still fit in one frame
      for (const ClipFormat& e : clip_) state += 12 + e.data.size();
      for (ClipFormat& e : clip_)
        if (e.format == req.value && (e.flags & 1)) {
          if (state - e.data.size() + req.text.size() > kMaxAnswerText) return Answer(c, f, ERROR_NOT_ENOUGH_MEMORY, clipSeq_), true;
          e.flags &= ~1u;
          e.data.assign(req.text);
          return Answer(c, f, 0, clipSeq_), true;
        }
      Answer(c, f, ERROR_INVALID_PARAMETER, clipSeq_);
      return true;
    }
    default:
      Answer(c, f, ERROR_INVALID_FUNCTION, 0);
      return true;
  }
}

bool Service::WireName(std::string_view text, AtomName& out, std::string& storage) {
  if (text.size() > kMaxAtomName) {
    out = AtomName{ERROR_INVALID_PARAMETER, 0, {}};
    return false;
  }
  storage.assign(text);
  if (storage.find('\0') != std::string::npos) {
    out = AtomName{ERROR_INVALID_NAME, 0, {}};
    return false;
  }
  out = ParseAtomName(storage.c_str());
  return out.error == 0;
}

void Service::Handle(Connection& c, const Frame& f) {
  if (f.type & kAnswerBit || (f.type >= kFirstPush && f.type <= kLastPush)) {
    c.closing = true;  // peers send requests only
    return;
  }
  auto req = ParseRequest(f.body);
  if (!req) {
    c.closing = true;
    return;
  }
  if (HandleWindow(c, f, *req)) return;
  AtomName name;
  std::string storage;
  switch (static_cast<Kind>(f.type)) {
    case Kind::Hello:
      if (req->value != kProtocolVersion) {
        Answer(c, f, ERROR_NOT_SUPPORTED, static_cast<uint32_t>(getpid()), std::to_string(kProtocolVersion));
      } else {
        Answer(c, f, 0, static_cast<uint32_t>(getpid()), std::to_string(kProtocolVersion));
      }
      return;
    case Kind::AtomAdd:
    case Kind::AtomFind: {
      if (!WireName(req->text, name, storage)) return Answer(c, f, name.error, 0);
      if (name.integer) return Answer(c, f, 0, name.integer);
      AtomTable::Result r = static_cast<Kind>(f.type) == Kind::AtomAdd ? table_.Add(name.text) : table_.Find(name.text);
      return Answer(c, f, r.error, r.atom);
    }
    case Kind::RegisterName: {
      if (!WireName(req->text, name, storage)) return Answer(c, f, name.error, 0);
      if (name.integer) return Answer(c, f, ERROR_INVALID_PARAMETER, 0);
      AtomTable::Result r = table_.Register(name.text);
      return Answer(c, f, r.error, r.atom);
    }
    case Kind::AtomGetName: {
      if (req->value == 0 || req->value > 0xFFFF) return Answer(c, f, ERROR_INVALID_PARAMETER, 0);
      ATOM atom = static_cast<ATOM>(req->value);
      if (atom < kFirstStringAtom) return Answer(c, f, 0, atom, IntegerAtomName(atom));
      std::string text;
      if (!table_.Name(atom, text)) return Answer(c, f, ERROR_INVALID_HANDLE, 0);
      return Answer(c, f, 0, atom, text);
    }
    case Kind::AtomDelete: {
      if (req->value > 0xFFFF) return Answer(c, f, ERROR_INVALID_HANDLE, req->value);
      ATOM atom = static_cast<ATOM>(req->value);
      if (atom < kFirstStringAtom) return Answer(c, f, 0, 0);
      DWORD err = table_.Delete(atom);
      return Answer(c, f, err, err ? atom : 0);
    }
    default:
      // A newer client asking for something this service does not know.
      return Answer(c, f, ERROR_INVALID_FUNCTION, 0);
  }
}

int Service::Run() {
  int exitCode;
  if (!Setup(exitCode)) return exitCode;
  if (opt_.readyFd >= 0) {
    ssize_t n = write(opt_.readyFd, "1", 1);
    (void)n;
    close(opt_.readyFd);
  }

  sigset_t blocked, waitMask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGINT);
  sigprocmask(SIG_BLOCK, &blocked, &waitMask);
  sigdelset(&waitMask, SIGTERM);
  sigdelset(&waitMask, SIGINT);
  struct sigaction sa{};
  sa.sa_handler = OnStop;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  using Clock = std::chrono::steady_clock;
  // The starter connects only after it has read the ready byte: give it time even with a short
  // idle period.
  int startExtra = opt_.idleMs < kStartGraceMs ? kStartGraceMs - opt_.idleMs : 0;
  Clock::time_point idleSince = Clock::now() + std::chrono::milliseconds(startExtra);
  std::vector<pollfd> fds;
  while (!g_stop) {
    fds.clear();
    fds.push_back({listenFd_, POLLIN, 0});
    for (const Connection& c : conns_) {
      fds.push_back({c.fd, static_cast<short>(c.tx.empty() ? POLLIN : (POLLIN | POLLOUT)), 0});
    }
    timespec timeout{};
    timespec* tp = nullptr;
    if (conns_.empty()) {
      auto left = std::chrono::milliseconds(opt_.idleMs) -
                  std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - idleSince);
      if (left.count() <= 0) {
        // Idle long enough; a peer that is just connecting keeps the service alive.
        pollfd p{listenFd_, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) break;
        left = std::chrono::milliseconds(0);
      }
      timeout.tv_sec = static_cast<time_t>(left.count() / 1000);
      timeout.tv_nsec = static_cast<long>((left.count() % 1000) * 1000000);
      tp = &timeout;
    }
    int n = ppoll(fds.data(), fds.size(), tp, &waitMask);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Connections first: fds[i + 1] is conns_[i] until Accept appends.
    for (size_t i = 0; i < conns_.size() && i + 1 < fds.size(); ++i) {
      Connection& c = conns_[i];
      short ev = fds[i + 1].revents;
      if (ev & (POLLIN | POLLHUP | POLLERR)) ReadFrom(c);
      if (!c.tx.empty()) WriteTo(c);
    }
    if (fds[0].revents & POLLIN) Accept();
    bool hadClients = !conns_.empty();
    for (size_t i = 0; i < conns_.size();) {
      Connection& c = conns_[i];
      if (c.closing && c.tx.empty()) {
        Dropped(c);
        close(c.fd);
        conns_.erase(conns_.begin() + static_cast<long>(i));
      } else {
        ++i;
      }
    }
    if (hadClients && conns_.empty()) idleSince = Clock::now();
  }

  // Unlink while still holding the service lock, so that a successor never loses its own socket.
  unlink(opt_.socketPath.c_str());
  // A socket folder of its own under /tmp (long desktop names) goes too; rmdir leaves it if some
  // other file appeared in it.
  std::string socketDir = opt_.socketPath.substr(0, opt_.socketPath.rfind('/'));
  if (socketDir != opt_.desktopDir) rmdir(socketDir.c_str());
  close(listenFd_);
  for (Connection& c : conns_) close(c.fd);
  conns_.clear();
  close(lockFd_);
  return 0;
}

}  // namespace

int RunService(const ServiceOptions& options) {
  Service s(options);
  return s.Run();
}

}  // namespace pf::desk
