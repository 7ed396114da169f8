// The frames of the layer's network sessions, as the session reader takes them from a peer: a
// 32-bit little-endian length (kHangupFrame: the peer hangs up, no data follow), that many bytes
// of message, and a 32-byte keyed code over the receiver's sequence number (64 bits,
// little-endian), the length and the message. The reader and the frames' fuzz target share these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pf::net {

constexpr uint32_t kHangupFrame = 0xFFFFFFFFu;
constexpr uint32_t kMaxFrame = 0x10000;  // a session message is at most 65535 bytes (ncb_length)
constexpr size_t kFrameHeadSize = 4;
constexpr size_t kFrameCodeSize = 32;

enum class FrameKind { Message, Hangup, Refused };

struct FrameHead {
  FrameKind kind = FrameKind::Refused;
  uint32_t size = 0;  // bytes of message that follow the head
};

// What a frame's head announces; Refused for a length no session message can have.
__attribute__((visibility("default"))) FrameHead ParseFrameHead(const uint8_t* head);

// Whether `code` is the session key's code of the frame (head, message) with sequence number
// `seq`.
__attribute__((visibility("default"))) bool FrameCodeMatches(const std::vector<uint8_t>& key, uint64_t seq,
                                                             const uint8_t* head, const uint8_t* message,
                                                             size_t size, const uint8_t* code);

// The frames of a received byte stream, read in order as the session reader reads them: whole
// frames whose codes match go to `messages` (a hang-up ends the stream with `hungUp` set); the
// first refused, cut or unmatched frame ends it. Answers the bytes taken.
__attribute__((visibility("default"))) size_t ReadFrames(const std::vector<uint8_t>& key, uint64_t* seq,
                                                         const uint8_t* bytes, size_t size,
                                                         std::vector<std::vector<uint8_t>>* messages, bool* hungUp);

}  // namespace pf::net
