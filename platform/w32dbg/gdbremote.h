// A client of the remote debugging protocol over a local (Unix) socket: packets with checksums,
// acknowledgements until no-ack mode is agreed, and hex helpers.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace w32dbg {

class GdbLink {
 public:
  ~GdbLink();
  // Connects to the socket at `path`, retrying while the stub is still starting.
  bool connect(const std::string& path, int timeoutMs);
  void close();
  int fd() const { return fd_; }
  // Sends a packet and waits for its reply. A stop reply that comes first (another thread of the
  // program stopped while this one was asked) is queued for `receive`, and a reply of the wrong
  // form for the request (a late answer to an earlier one) is dropped; "?" takes a stop reply as
  // its answer. A request unanswered shortly after such a stop reply is sent again.
  bool request(const std::string& cmd, std::string& reply, int timeoutMs = 20000);
  // Sends a packet whose reply comes later (resuming commands) or never (kill).
  bool send(const std::string& cmd);
  // Reads one packet, a queued stop reply first; false on time-out or a closed link.
  bool receive(std::string& out, int timeoutMs);
  // A stop reply is queued (the next `receive` gives it without waiting).
  bool stopQueued() const { return !stops_.empty(); }
  // Whether a packet is a stop reply ("T05...", "S05", "W00", "X09").
  static bool IsStopReply(const std::string& packet);
  bool noAck = false;
  // The stub closed the link (or it failed); a time-out leaves this false.
  bool broken() const { return broken_; }

 private:
  bool writeAll(const std::string& s);
  bool readPacket(std::string& out, int timeoutMs);
  // Reads until the answer of a current-thread query: late duplicates of a resent request go.
  void resync();
  int fd_ = -1;
  bool broken_ = false;
  std::string buf_;
  std::deque<std::string> stops_;
};

std::string HexBytes(const void* data, size_t n);
bool UnhexBytes(const std::string& hex, size_t pos, void* out, size_t n);
uint32_t HexNumber(const std::string& s, size_t pos = 0, size_t* end = nullptr);

}  // namespace w32dbg
