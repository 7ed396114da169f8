// The wire protocol's packets, fields and event sets, and the connection with its reader thread.
#include "jdwp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace jdwp {

namespace {

// Carries the debug protocol from single fields up to the live connection. ParsePacket and
// CommandPacket cut and build packets, In and Out handle the fields in them, and ParseComposite
// turns an event command's body into an EventSet. Connection::Open shakes hands and starts a
// thread in ReadLoop, which files replies by id for the waiting Command and queues event sets for
// PopEvents. Both sides share the replies, the events and the broken state under lock_, and Break
// wakes the waiters once the stream is unusable.
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

void PutBe32(std::vector<uint8_t>& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}

constexpr char kHandshake[] = "JDWP-Handshake";
// Leaves out the ending NUL, which is not sent: 14 bytes.
constexpr size_t kHandshakeSize = sizeof kHandshake - 1;

}  // namespace

Parse ParsePacket(const uint8_t* p, size_t n, Packet& out, size_t& used) {
  if (n < 4) return Parse::kNeedMore;
  pf::ByteReader r(p, n);
  const uint8_t* len = r.Bytes(4);
  uint32_t length = Be32(len);
  // The length counts the header too, so 11 is the smallest. Testing it before asking for more
  // bytes keeps a damaged length from making the caller buffer without end.
  if (length < kHeaderSize || length > kMaxPacket) return Parse::kMalformed;
  if (n < length) return Parse::kNeedMore;
  // This reader ends with the packet, so the bytes of a following one are out of its reach.
  pf::ByteReader body(p, length);
  body.Skip(4);
  const uint8_t* id = body.Bytes(4);
  out.id = Be32(id);
  out.flags = body.U8();
  // The same two bytes hold the error code in a reply, and the set and command in a command.
  const uint8_t* a = body.Bytes(2);
  if (!body.ok()) return Parse::kMalformed;
  if (out.reply()) {
    out.error = uint16_t(a[0] << 8 | a[1]);
    out.set = out.cmd = 0;
  } else {
    out.error = 0;
    out.set = a[0];
    out.cmd = a[1];
  }
  const uint8_t* data = body.Bytes(length - kHeaderSize);
  if (!body.ok()) return Parse::kMalformed;
  out.data.assign(data, data + (length - kHeaderSize));
  used = length;
  return Parse::kOk;
}

std::vector<uint8_t> CommandPacket(uint32_t id, uint8_t set, uint8_t cmd, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> b;
  b.reserve(kHeaderSize + data.size());
  // The length includes the header: 5 bytes of data give 16.
  PutBe32(b, uint32_t(kHeaderSize + data.size()));
  PutBe32(b, id);
  b.push_back(0);
  b.push_back(set);
  b.push_back(cmd);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

uint16_t In::U16() {
  const uint8_t* p = r_.Bytes(2);
  return p ? uint16_t(p[0] << 8 | p[1]) : 0;
}
uint32_t In::U32() {
  const uint8_t* p = r_.Bytes(4);
  return p ? Be32(p) : 0;
}
uint64_t In::U64() {
  // Two statements fix the order, high half first; within one expression the order of the two
  // reads would be unspecified.
  uint64_t hi = U32();
  uint64_t lo = U32();
  return hi << 32 | lo;
}
uint64_t In::Sized(int n) {
  // A width outside 1 to 8 does not fit the result and fails the reader, as a short read does.
  if (n < 1 || n > 8) {
    r_.Fail();
    return 0;
  }
  const uint8_t* p = r_.Bytes(size_t(n));
  if (!p) return 0;
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}
std::string In::String() {
  uint32_t n = U32();
  std::string_view v = r_.View(n);
  return std::string(v);
}

Out& Out::U32(uint32_t v) {
  PutBe32(b_, v);
  return *this;
}
Out& Out::U64(uint64_t v) {
  U32(uint32_t(v >> 32));
  return U32(uint32_t(v));
}
Out& Out::Sized(int n, uint64_t v) {
  // Writes the low n bytes, highest first: n = 2 shifts by 8, then 0. Higher bits are dropped.
  for (int s = (n - 1) * 8; s >= 0; s -= 8) b_.push_back(uint8_t(v >> s));
  return *this;
}
Out& Out::String(const std::string& s) {
  U32(uint32_t(s.size()));
  b_.insert(b_.end(), s.begin(), s.end());
  return *this;
}

// The order of the reads is the wire layout, and WriteLocation must keep the same one.
Location ReadLocation(In& in) {
  Location l;
  l.tag = in.U8();
  l.type = in.Type();
  l.method = in.Method();
  l.index = in.U64();
  return l;
}
void WriteLocation(Out& out, const Location& l) { out.U8(l.tag).Type(l.type).Method(l.method).U64(l.index); }

// Void takes no bytes and gives 0; an unknown tag gives -1.
int ValueWidth(uint8_t tag, const IdSizes& sizes) {
  switch (tag) {
    case 'Z': case 'B': return 1;
    case 'C': case 'S': return 2;
    case 'I': case 'F': return 4;
    case 'J': case 'D': return 8;
    case 'V': return 0;
    case 'L': case '[': case 's': case 't': case 'g': case 'l': case 'c': return sizes.object;
    default: return -1;
  }
}

// Bits are not sign-extended: a byte of 0xFF is kept as 255, so a caller wanting a signed number
// must convert it.
Value ReadUntagged(In& in, uint8_t tag) {
  Value v;
  v.tag = tag;
  switch (tag) {
    case 'Z': case 'B': v.bits = in.U8(); break;
    case 'C': case 'S': v.bits = in.U16(); break;
    case 'I': case 'F': v.bits = in.U32(); break;
    case 'J': case 'D': v.bits = in.U64(); break;
    case 'V': break;
    case 'L': case '[': case 's': case 't': case 'g': case 'l': case 'c': v.bits = in.Object(); break;
    default: in.Fail();
  }
  return v;
}
Value ReadValue(In& in) { return ReadUntagged(in, in.U8()); }

void WriteValue(Out& out, const Value& v) {
  out.U8(v.tag);
  switch (v.tag) {
    case 'Z': case 'B': out.U8(uint8_t(v.bits)); break;
    case 'C': case 'S': out.Sized(2, v.bits); break;
    case 'I': case 'F': out.U32(uint32_t(v.bits)); break;
    case 'J': case 'D': out.U64(v.bits); break;
    case 'V': break;
    // Every remaining tag is written as an object id; unlike ReadUntagged, nothing is refused
    // here.
    default: out.Object(v.bits);
  }
}

bool ParseComposite(const std::vector<uint8_t>& data, const IdSizes& sizes, EventSet& out) {
  In in(data, sizes);
  out.policy = in.U8();
  uint32_t count = in.U32();
  // The test bounds the loop by the data at hand: with 10 bytes left, a count of 11 is refused.
  if (!in.ok() || count > in.remaining()) return false;  // each event takes a byte at least
  out.events.clear();
  for (uint32_t i = 0; i < count && in.ok(); ++i) {
    Event e;
    e.kind = in.U8();
    e.request = in.U32();
    switch (e.kind) {
      case kEventVmStart: case kEventThreadStart: case 7 /* thread death */:
        e.thread = in.Object();
        break;
      case kEventSingleStep: case kEventBreakpoint: case 40: case 41:
        e.thread = in.Object();
        e.location = ReadLocation(in);
        break;
      case 42:  // method exit with its value
        e.thread = in.Object();
        e.location = ReadLocation(in);
        // The value is dropped but must be read, because the next event starts right behind it.
        ReadValue(in);
        break;
      case 43: case 44: case 45: case 46:  // monitor events
        e.thread = in.Object();
        in.U8();
        in.Object();
        e.location = ReadLocation(in);
        if (e.kind == 45) in.U64();
        if (e.kind == 46) in.U8();
        break;
      case kEventException:
        e.thread = in.Object();
        e.location = ReadLocation(in);
        in.U8();
        e.exception = in.Object();
        ReadLocation(in);  // where it is caught (zero when it is not)
        break;
      case kEventClassPrepare:
        e.thread = in.Object();
        e.refTag = in.U8();
        e.type = in.Type();
        e.signature = in.String();
        in.U32();
        break;
      case 9:  // class unload
        e.signature = in.String();
        break;
      case 20: case 21:  // field access and modification
        e.thread = in.Object();
        e.location = ReadLocation(in);
        in.U8();
        in.Type();
        in.Field();
        in.U8();
        in.Object();
        if (e.kind == 21) ReadValue(in);
        break;
      case kEventVmDeath:
        break;
      default:
        // Events carry no length, so after an unknown kind the start of the next one cannot be
        // found.
        return false;
    }
    if (in.ok()) out.events.push_back(std::move(e));
  }
  return in.ok();
}

// A manual-reset event, at first unset: it stays set until reset, so a wait that begins late still
// sees it.
Connection::Connection() { signal_ = CreateEventA(nullptr, TRUE, FALSE, nullptr); }

Connection::~Connection() {
  // The reader thread sets the signal, so it must be joined before the handle is closed.
  Close();
  if (signal_) CloseHandle(signal_);
}

pf::Result<bool> Connection::Open(uint16_t port, DWORD timeoutMs) {
  // Also joins an earlier reader; assigning to a thread that is still joinable would end the
  // process.
  Close();
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return pf::MakeError(std::string("no socket: ") + std::strerror(errno));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    int e = errno;
    close(fd);
    return pf::MakeError(std::string("cannot reach the virtual machine's agent: ") + std::strerror(e));
  }
  int one = 1;
  // Sends small commands at once instead of holding them back to be merged.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE.
  if (send(fd, kHandshake, kHandshakeSize, MSG_NOSIGNAL) != ssize_t(kHandshakeSize)) {
    close(fd);
    return pf::MakeError("the virtual machine's agent took no handshake");
  }
  // The agent answers the same fourteen bytes; anything else is not a debug agent.
  char got[kHandshakeSize];
  size_t have = 0;
  // One deadline covers the whole answer, so a peer that sends single bytes cannot stretch the
  // wait.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (have < kHandshakeSize) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, int(left)) <= 0) break;
    // Asks only for the missing bytes, so packets sent right behind the handshake stay in the
    // socket for ReadLoop.
    ssize_t n = recv(fd, got + have, kHandshakeSize - have, 0);
    if (n <= 0) break;
    have += size_t(n);
  }
  if (have != kHandshakeSize || std::memcmp(got, kHandshake, kHandshakeSize) != 0) {
    close(fd);
    return pf::MakeError("the peer on the debug port is not a Java debug agent (wrong handshake)");
  }
  {
    std::lock_guard<std::mutex> g(lock_);
    fd_ = fd;
    broken_ = false;
    replies_.clear();
    events_.clear();
  }
  // Clears what the end of an earlier connection left set. It must come before the new reader
  // starts, or it could wipe out that reader's signal.
  ResetEvent(signal_);
  reader_ = std::thread([this] { ReadLoop(); });
  return true;
}

void Connection::Close() {
  int fd;
  {
    std::lock_guard<std::mutex> g(lock_);
    fd = fd_;
  }
  // Shutdown wakes the reader from recv. The descriptor is closed only after the join, so its
  // number cannot be reused while the reader still has it.
  if (fd >= 0) shutdown(fd, SHUT_RDWR);
  // lock_ is not held here, because the reader takes it on its way out.
  if (reader_.joinable()) reader_.join();
  std::lock_guard<std::mutex> g(lock_);
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  broken_ = true;
}

bool Connection::broken() const {
  std::lock_guard<std::mutex> g(lock_);
  return broken_;
}

// The caller must not hold lock_, which is not recursive.
void Connection::Break() {
  {
    std::lock_guard<std::mutex> g(lock_);
    broken_ = true;
  }
  replied_.notify_all();
  SetEvent(signal_);
}

void Connection::ReadLoop() {
  std::vector<uint8_t> pending;
  uint8_t buffer[65536];
  for (;;) {
    ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.insert(pending.end(), buffer, buffer + n);
    size_t at = 0;
    // One recv may bring several packets or part of one: of 25 bytes holding packets of 11 and 20,
    // the first is taken and 14 bytes wait for more.
    for (;;) {
      Packet p;
      size_t used = 0;
      Parse r = ParsePacket(pending.data() + at, pending.size() - at, p, used);
      if (r == Parse::kNeedMore) break;
      if (r == Parse::kMalformed) {
        // After a bad length no later packet boundary can be found, so the connection is given up.
        Break();
        return;
      }
      at += used;
      if (p.reply()) {
        std::lock_guard<std::mutex> g(lock_);
        replies_[p.id] = std::move(p);
        // Several commands may be waiting, so all are woken and each looks for its own id.
        replied_.notify_all();
      } else if (p.set == kEvent && p.cmd == 100) {
        EventSet set;
        if (!ParseComposite(p.data, sizes, set)) {
          Break();
          return;
        }
        std::lock_guard<std::mutex> g(lock_);
        events_.push_back(std::move(set));
        // Set under the lock, so that PopEvents cannot reset the signal between the queueing and
        // this call.
        SetEvent(signal_);
      }
      // Commands from the VM other than events do not exist in the protocol; they are ignored.
    }
    pending.erase(pending.begin(), pending.begin() + long(at));
  }
  Break();
}

int Connection::Command(uint8_t set, uint8_t cmd, const std::vector<uint8_t>& data, std::vector<uint8_t>* reply) {
  // Held while sending, so packets of two threads do not mix; the wait below releases it for the
  // reader.
  std::unique_lock<std::mutex> g(lock_);
  if (broken_ || fd_ < 0) return -1;
  uint32_t id = nextId_++;
  std::vector<uint8_t> packet = CommandPacket(id, set, cmd, data);
  size_t sent = 0;
  while (sent < packet.size()) {
    ssize_t n = send(fd_, packet.data() + sent, packet.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Break takes the lock itself.
      g.unlock();
      Break();
      return -1;
    }
    sent += size_t(n);
  }
  // A method the program runs for an evaluation takes what it takes; any other reply comes at
  // once from a sound agent, so one that does not come in time means the agent is gone or damaged.
  bool invocation = (set == kClassType && (cmd == 3 || cmd == 4)) || (set == kObjectReference && cmd == 6);
  // True on a broken connection as well, or a method invocation, which has no time limit, would
  // wait forever.
  auto ready = [&] { return broken_ || replies_.count(id) != 0; };
  if (invocation) {
    replied_.wait(g, ready);
  } else if (!replied_.wait_for(g, std::chrono::milliseconds(kReplyTimeoutMs), ready)) {
    g.unlock();
    Break();
    return -1;
  }
  auto it = replies_.find(id);
  // Woken by the break with no reply. A reply filed before the break is still returned.
  if (it == replies_.end()) return -1;
  Packet p = std::move(it->second);
  replies_.erase(it);
  if (reply) *reply = std::move(p.data);
  return p.error;
}

bool Connection::PopEvents(EventSet& out) {
  std::lock_guard<std::mutex> g(lock_);
  if (events_.empty()) {
    // On a broken connection the signal stays set, so a waiter keeps noticing the end.
    if (!broken_) ResetEvent(signal_);
    return false;
  }
  out = std::move(events_.front());
  events_.pop_front();
  // Reset only with the last set taken; sets queued before a break are still handed out.
  if (events_.empty() && !broken_) ResetEvent(signal_);
  return true;
}

}  // namespace jdwp
