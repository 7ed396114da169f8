// A client of the remote debugging protocol over a local socket (see gdbremote.h).
#include "gdbremote.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace w32dbg {

namespace {
// PF_W32DBG_TRACE=1 prints the packets on standard error (for diagnosing a back end).
bool GdbTrace() {
  static const bool on = [] {
    const char* v = getenv("PF_W32DBG_TRACE");
    return v && *v == '1';
  }();
  return on;
}
int GdbHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string HexBytes(const void* data, size_t n) {
  static const char* digits = "0123456789abcdef";
  const uint8_t* b = static_cast<const uint8_t*>(data);
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    out += digits[b[i] >> 4];
    out += digits[b[i] & 15];
  }
  return out;
}

bool UnhexBytes(const std::string& hex, size_t pos, void* out, size_t n) {
  if (hex.size() < pos + 2 * n) return false;
  uint8_t* b = static_cast<uint8_t*>(out);
  for (size_t i = 0; i < n; ++i) {
    int hi = GdbHexDigit(hex[pos + 2 * i]), lo = GdbHexDigit(hex[pos + 2 * i + 1]);
    if (hi < 0 || lo < 0) {
      // Registers the stub cannot read come as "xx".
      b[i] = 0;
      continue;
    }
    b[i] = uint8_t(hi << 4 | lo);
  }
  return true;
}

uint32_t HexNumber(const std::string& s, size_t pos, size_t* end) {
  uint32_t v = 0;
  while (pos < s.size() && GdbHexDigit(s[pos]) >= 0) v = v << 4 | uint32_t(GdbHexDigit(s[pos++]));
  if (end) *end = pos;
  return v;
}

GdbLink::~GdbLink() { close(); }

void GdbLink::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buf_.clear();
  stops_.clear();
}

bool GdbLink::connect(const std::string& path, int timeoutMs) {
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  if (path.size() >= sizeof sa.sun_path) return false;
  memcpy(sa.sun_path, path.c_str(), path.size() + 1);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
      fd_ = fd;
      return true;
    }
    ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

bool GdbLink::writeAll(const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t r = ::send(fd_, s.data() + done, s.size() - done, MSG_NOSIGNAL);
    if (r <= 0) return false;
    done += size_t(r);
  }
  return true;
}

bool GdbLink::send(const std::string& cmd) {
  if (fd_ < 0) return false;
  unsigned sum = 0;
  for (unsigned char c : cmd) sum += c;
  char tail[4];
  snprintf(tail, sizeof tail, "#%02x", sum & 0xFF);
  if (GdbTrace()) fprintf(stderr, "%lld w32dbg -> %.200s\n", (long long)std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count(), cmd.c_str());
  return writeAll("$" + cmd + tail);
}

bool GdbLink::IsStopReply(const std::string& p) {
  return p.size() >= 3 && (p[0] == 'T' || p[0] == 'S' || p[0] == 'W' || p[0] == 'X') && GdbHexDigit(p[1]) >= 0 &&
         GdbHexDigit(p[2]) >= 0;
}

bool GdbLink::receive(std::string& out, int timeoutMs) {
  if (!stops_.empty()) {
    out = std::move(stops_.front());
    stops_.pop_front();
    return true;
  }
  return readPacket(out, timeoutMs);
}

bool GdbLink::readPacket(std::string& out, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Drop acknowledgements and anything before a packet start.
    size_t start = buf_.find('$');
    if (start != std::string::npos) {
      size_t hash = buf_.find('#', start);
      if (hash != std::string::npos && buf_.size() >= hash + 3) {
        std::string body = buf_.substr(start + 1, hash - start - 1);
        buf_.erase(0, hash + 3);
        if (!noAck) writeAll("+");
        // Run-length encoding: X*N repeats X (N - 29) more times.
        out.clear();
        for (size_t i = 0; i < body.size(); ++i) {
          if (body[i] == '*' && i + 1 < body.size() && !out.empty()) {
            out.append(size_t(body[i + 1] - 29), out.back());
            ++i;
          } else if (body[i] == '}' && i + 1 < body.size()) {
            out += char(body[i + 1] ^ 0x20);
            ++i;
          } else {
            out += body[i];
          }
        }
        if (GdbTrace()) fprintf(stderr, "%lld w32dbg <- %.200s\n", (long long)std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count(), out.c_str());
        return true;
      }
    } else {
      buf_.clear();
    }
    int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    if (left < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    int r = ::poll(&p, 1, left);
    if (r < 0) broken_ = true;
    if (r <= 0) return false;
    char tmp[8192];
    ssize_t n = ::recv(fd_, tmp, sizeof tmp, 0);
    if (n <= 0) {
      broken_ = true;
      return false;
    }
    buf_.append(tmp, size_t(n));
  }
}

namespace {
// Whether a reply has the form the request's answers take: memory and registers come as hex
// digits, the setting commands answer "OK"; errors ("Exx") and the empty "not supported" answer
// fit every request. Other requests take any reply.
bool GdbFits(const std::string& cmd, const std::string& reply) {
  if (reply.empty() || (reply.size() == 3 && reply[0] == 'E' && GdbHexDigit(reply[1]) >= 0 && GdbHexDigit(reply[2]) >= 0))
    return true;
  const char kind = cmd.empty() ? 0 : cmd[0];
  if (kind == 'g' || kind == 'm') {
    for (char c : reply)
      if (GdbHexDigit(c) < 0 && c != 'x') return false;
    return true;
  }
  if (kind == 'G' || kind == 'M' || kind == 'H' || kind == 'Z' || kind == 'z') return reply == "OK";
  return true;
}
}  // namespace

bool GdbLink::request(const std::string& cmd, std::string& reply, int timeoutMs) {
  if (!send(cmd)) return false;
  const bool wantsStop = cmd == "?";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // qemu's user-mode stub runs its packet loop on each stopped thread: when another thread stops
  // while a request is on its way, the request can be lost. After a stop reply the answer gets a
  // short while; then the request goes again (they are all idempotent), and a resent request is
  // followed by a query whose answer marks the end of any late duplicate.
  constexpr int kGraceMs = 300, kResends = 3;
  bool stopCame = false;
  int resends = 0;
  for (;;) {
    int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    if (left < 0) left = 0;
    const int wait = stopCame && resends < kResends ? std::min(left, kGraceMs) : left;
    if (!readPacket(reply, wait)) {
      if (broken_ || !stopCame || resends >= kResends || wait == left) return false;
      if (GdbTrace()) fprintf(stderr, "w32dbg: no answer after another thread's stop: %.20s sent again\n", cmd.c_str());
      ++resends;
      if (!send(cmd)) return false;
      continue;
    }
    if (wantsStop) return true;
    if (IsStopReply(reply)) {
      // Another thread stopped meanwhile: its stop is the next one the caller waits for.
      if (GdbTrace()) fprintf(stderr, "w32dbg: stop reply queued while waiting for %.20s\n", cmd.c_str());
      stops_.push_back(reply);
      stopCame = true;
      continue;
    }
    if (!GdbFits(cmd, reply)) {
      if (GdbTrace()) fprintf(stderr, "w32dbg: late reply dropped while waiting for %.20s\n", cmd.c_str());
      continue;
    }
    if (resends) resync();
    return true;
  }
}

void GdbLink::resync() {
  if (!send("qC")) return;
  std::string p;
  while (readPacket(p, 2000)) {
    if (IsStopReply(p)) {
      stops_.push_back(p);
      continue;
    }
    // The current thread's answer ("QC..."), or the empty one of a stub without it.
    if (p.empty() || p.rfind("QC", 0) == 0) return;
    if (GdbTrace()) fprintf(stderr, "w32dbg: duplicate answer dropped\n");
  }
}

}  // namespace w32dbg
