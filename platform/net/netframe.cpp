// The session frames' head and code checks (netframe.h).
#include "netframe.h"

#include "netauth.h"

namespace pf::net {

// Splits a received byte stream into session frames and checks each one's code before its message
// is handed on. ReadFrames cuts at the length ParseFrameHead reads, has FrameCodeMatches recompute
// the code, and only then advances the caller's sequence number and the offset. A failing frame
// leaves both where they were.
FrameHead ParseFrameHead(const uint8_t* head) {
  const uint32_t len = static_cast<uint32_t>(head[0]) | static_cast<uint32_t>(head[1]) << 8 |
                       static_cast<uint32_t>(head[2]) << 16 | static_cast<uint32_t>(head[3]) << 24;
  FrameHead h;
  if (len == kHangupFrame) {
    h.kind = FrameKind::Hangup;
  } else if (len < kMaxFrame) {
    h.kind = FrameKind::Message;
    h.size = len;
  }
  return h;
}

bool FrameCodeMatches(const std::vector<uint8_t>& key, uint64_t seq, const uint8_t* head, const uint8_t* message,
                      size_t size, const uint8_t* code) {
  uint8_t s[8];
  // Little-endian by shifts, whatever the host's byte order: 258 becomes 02 01 and six zeros.
  for (int i = 0; i < 8; ++i) s[i] = static_cast<uint8_t>(seq >> (8 * i));
  const Mac want = Hmac(key, {{s, 8}, {head, kFrameHeadSize}, {message, size}});
  return MacEqual(want.data(), code);
}

size_t ReadFrames(const std::vector<uint8_t>& key, uint64_t* seq, const uint8_t* bytes, size_t size,
                  std::vector<std::vector<uint8_t>>* messages, bool* hungUp) {
  size_t at = 0;
  *hungUp = false;
  while (size - at >= kFrameHeadSize) {
    const uint8_t* head = bytes + at;
    const FrameHead h = ParseFrameHead(head);
    if (h.kind == FrameKind::Refused) break;
    // The message and the code must both be there, counted without overflow.
    if (size - at - kFrameHeadSize < h.size || size - at - kFrameHeadSize - h.size < kFrameCodeSize) break;
    const uint8_t* message = head + kFrameHeadSize;
    if (!FrameCodeMatches(key, *seq, head, message, h.size, message + h.size)) break;
    // Counts hang-ups too; a frame whose code fails must not move it, or the next code would be
    // computed over the wrong number.
    ++*seq;
    at += kFrameHeadSize + h.size + kFrameCodeSize;
    if (h.kind == FrameKind::Hangup) {
      *hungUp = true;
      break;
    }
    messages->emplace_back(message, message + h.size);
  }
  return at;
}

}  // namespace pf::net
