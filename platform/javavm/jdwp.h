// The Java debug wire protocol as the kernel speaks it: big-endian packets over one loopback TCP
// connection to the virtual machine's agent. The packet and event readers take the VM's bytes as
// outside input: every field is read through pf::ByteReader, and a packet that is short, too long
// or inconsistent is an error, never a crash.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pf/bytes.h"
#include "pf/result.h"

namespace jdwp {

// Command sets and commands used.
enum : uint8_t {
  kVirtualMachine = 1, kReferenceType = 2, kClassType = 3, kMethod = 6, kObjectReference = 9,
  kStringReference = 10, kThreadReference = 11, kThreadGroupReference = 12, kArrayReference = 13,
  kClassLoaderReference = 14, kEventRequest = 15, kStackFrame = 16, kClassObjectReference = 17,
  kEvent = 64,
};
enum : uint8_t {
  kEventSingleStep = 1, kEventBreakpoint = 2, kEventException = 4, kEventThreadStart = 6,
  kEventClassPrepare = 8, kEventVmStart = 90, kEventVmDeath = 99,
};

constexpr uint32_t kHeaderSize = 11;
// A packet larger than this is taken as damaged (the VM's largest replies are far smaller).
constexpr uint32_t kMaxPacket = 16u << 20;
// How long a command waits for its reply (method invocations wait without limit).
constexpr int kReplyTimeoutMs = 60000;

struct Packet {
  uint32_t id = 0;
  uint8_t flags = 0;
  uint16_t error = 0;        // replies
  uint8_t set = 0, cmd = 0;  // commands
  std::vector<uint8_t> data;
  bool reply() const { return (flags & 0x80) != 0; }
};

enum class Parse { kOk, kNeedMore, kMalformed };
// One packet from the front of (p, n): kOk with `used` bytes taken, kNeedMore when the packet is not
// all there yet, kMalformed when its length field cannot be right.
Parse ParsePacket(const uint8_t* p, size_t n, Packet& out, size_t& used);
std::vector<uint8_t> CommandPacket(uint32_t id, uint8_t set, uint8_t cmd, const std::vector<uint8_t>& data);

struct IdSizes {
  int field = 8, method = 8, object = 8, type = 8, frame = 8;
};

// Big-endian fields over the bounds-checked reader; a failed read keeps the reader failed.
class In {
 public:
  In(const std::vector<uint8_t>& data, const IdSizes& sizes) : r_(data), sizes_(sizes) {}
  uint8_t U8() { return r_.U8(); }
  uint16_t U16();
  uint32_t U32();
  uint64_t U64();
  int32_t I32() { return static_cast<int32_t>(U32()); }
  uint64_t Sized(int n);
  uint64_t Object() { return Sized(sizes_.object); }
  uint64_t Type() { return Sized(sizes_.type); }
  uint64_t Method() { return Sized(sizes_.method); }
  uint64_t Field() { return Sized(sizes_.field); }
  uint64_t Frame() { return Sized(sizes_.frame); }
  std::string String();
  bool ok() const { return r_.ok(); }
  void Fail() { r_.Fail(); }
  size_t remaining() const { return r_.remaining(); }

 private:
  pf::ByteReader r_;
  IdSizes sizes_;
};

class Out {
 public:
  explicit Out(const IdSizes& sizes) : sizes_(sizes) {}
  Out& U8(uint8_t v) { return b_.push_back(v), *this; }
  Out& U32(uint32_t v);
  Out& U64(uint64_t v);
  Out& Sized(int n, uint64_t v);
  Out& Object(uint64_t v) { return Sized(sizes_.object, v); }
  Out& Type(uint64_t v) { return Sized(sizes_.type, v); }
  Out& Method(uint64_t v) { return Sized(sizes_.method, v); }
  Out& Field(uint64_t v) { return Sized(sizes_.field, v); }
  Out& Frame(uint64_t v) { return Sized(sizes_.frame, v); }
  Out& String(const std::string& s);
  const std::vector<uint8_t>& bytes() const { return b_; }

 private:
  std::vector<uint8_t> b_;
  IdSizes sizes_;
};

struct Location {
  uint8_t tag = 1;
  uint64_t type = 0, method = 0, index = 0;
  bool operator==(const Location& o) const { return type == o.type && method == o.method && index == o.index; }
};
Location ReadLocation(In& in);
void WriteLocation(Out& out, const Location& l);

// A tagged value: the tag letter of its type and its bits (an object id for references).
struct Value {
  uint8_t tag = 'V';
  uint64_t bits = 0;
  bool reference() const { return tag == 'L' || tag == '[' || tag == 's' || tag == 't' || tag == 'g' || tag == 'l' || tag == 'c'; }
};
// The width of an untagged value of this tag (0 for an unknown tag).
int ValueWidth(uint8_t tag, const IdSizes& sizes);
Value ReadValue(In& in);                     // tag, then the value
Value ReadUntagged(In& in, uint8_t tag);     // the value alone
void WriteValue(Out& out, const Value& v);   // tag, then the value

struct Event {
  uint8_t kind = 0;
  uint32_t request = 0;
  uint64_t thread = 0;
  Location location;           // step, breakpoint, exception
  uint8_t refTag = 0;          // class prepare
  uint64_t type = 0;           // class prepare
  std::string signature;       // class prepare
  uint64_t exception = 0;      // exception
};
struct EventSet {
  uint8_t policy = 0;
  std::vector<Event> events;
};
// The body of an Event.Composite command; false when it is damaged. Events of kinds the kernel
// never asks for are skipped when their layout is known, and make the set damaged otherwise.
bool ParseComposite(const std::vector<uint8_t>& data, const IdSizes& sizes, EventSet& out);

// One connection to a VM's agent. A reader thread takes the packets off the socket: replies go to
// the commands that wait for them, event sets into a queue whose arrival sets `signal()`.
class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Connects to 127.0.0.1:port and checks the handshake. Loopback only.
  pf::Result<bool> Open(uint16_t port, DWORD timeoutMs);
  void Close();

  // Sends a command and waits for its reply: the reply's error code (0 success), or -1 when the
  // connection broke, its reply was damaged, or it did not come in time (the connection is then
  // taken as broken).
  int Command(uint8_t set, uint8_t cmd, const std::vector<uint8_t>& data, std::vector<uint8_t>* reply = nullptr);
  // The next event set, if one is queued.
  bool PopEvents(EventSet& out);
  // Set when an event set is queued or the connection has ended; the kernel resets it.
  HANDLE signal() const { return signal_; }
  bool broken() const;
  IdSizes sizes;

 private:
  void ReadLoop();
  void Break();
  int fd_ = -1;
  HANDLE signal_ = nullptr;
  std::thread reader_;
  mutable std::mutex lock_;
  std::condition_variable replied_;
  std::map<uint32_t, Packet> replies_;
  std::deque<EventSet> events_;
  uint32_t nextId_ = 1;
  bool broken_ = true;
};

}  // namespace jdwp
