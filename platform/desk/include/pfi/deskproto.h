// The desktop service's wire protocol: framed messages over a Unix-domain stream socket.
//
// Every frame is a 12-byte header, little-endian, then `length` bytes of body:
//    u16 type   request kind; answers carry the request's type | kAnswerBit; server pushes use
//               the range kFirstPush..kLastPush; kRefused ends a connection the service will not serve
//    u16 flags  zero for now (room for later kinds: "more follows", "sent message")
//    u32 id     chosen by the client for a request and echoed in its answer; 0 in pushes
//    u32 length body size, at most kMaxBody
// Request bodies: u32 value, then text bytes (the rest of the body).
// Answer bodies:  u32 error (0 = success, else the error code the client reports), u32 value, then
//                 text bytes.
// A client may have one request outstanding at a time per connection for now; pushes (for the
// window system: sent and posted messages, clipboard changes) may arrive between answers and are
// told apart by their type.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pf::desk {

constexpr uint32_t kProtocolVersion = 1;
constexpr size_t kHeaderSize = 12;
constexpr uint32_t kMaxBody = 1u << 20;
constexpr uint16_t kAnswerBit = 0x8000;
constexpr uint16_t kFirstPush = 0x4000;
constexpr uint16_t kLastPush = 0x7FFF;

// Frame kinds. Numbers are part of the protocol: never reuse one.
enum class Kind : uint16_t {
  Hello = 0x0001,         // value: protocol version; text: the client's pid in decimal.
                          // answer value: service pid; text: protocol version in decimal
  AtomAdd = 0x0010,       // text: name; answer value: atom
  AtomFind = 0x0011,      // text: name; answer value: atom
  AtomGetName = 0x0012,   // value: atom; answer text: name
  AtomDelete = 0x0013,    // value: atom
  RegisterName = 0x0014,  // text: name; answer value: number (registered messages, clipboard formats)
  // 0x0100-0x01FF: top-level window registry, FindWindow, cross-process messages (window system).
  // 0x0200-0x02FF: the shared clipboard.
  Refused = 0xFFFF,       // service to client: value: error code; the connection is closed after it
};

struct Frame {
  uint16_t type = 0;
  uint16_t flags = 0;
  uint32_t id = 0;
  std::string body;
};

// Header and body in one buffer.
std::string EncodeFrame(uint16_t type, uint32_t id, std::string_view body, uint16_t flags = 0);
std::string RequestBody(uint32_t value, std::string_view text);
std::string AnswerBody(uint32_t error, uint32_t value, std::string_view text);

struct Request {
  uint32_t value = 0;
  std::string_view text;
};
struct Answer {
  uint32_t error = 0;
  uint32_t value = 0;
  std::string_view text;
};
// Views into `body`; empty when the body is too short for its fixed fields.
std::optional<Request> ParseRequest(std::string_view body);
std::optional<Answer> ParseAnswer(std::string_view body);

// Splits frames off the front of a receive buffer.
enum class Cut { Frame, NeedMore, Bad };
// Removes one complete frame from `buffer` into `out` (Frame), or says more bytes are needed, or that
// the header is not one of ours (a body over kMaxBody, nonzero flags).
Cut CutFrame(std::string& buffer, Frame& out);

}  // namespace pf::desk
