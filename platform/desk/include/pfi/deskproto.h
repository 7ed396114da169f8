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

#include "pf/export.h"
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
// Window handles the service hands out per range: a process asks for another when one is used up.
constexpr uint32_t kWindowRange = 0x4000;
constexpr uint32_t kFirstRangedHandle = 0x00400000;

// Frame kinds. Numbers are part of the protocol: never reuse one.
enum class Kind : uint16_t {
  Hello = 0x0001,         // value: protocol version; text: the client's pid in decimal.
                          // answer value: service pid; text: protocol version in decimal
  AtomAdd = 0x0010,       // text: name; answer value: atom
  AtomFind = 0x0011,      // text: name; answer value: atom
  AtomGetName = 0x0012,   // value: atom; answer text: name
  AtomDelete = 0x0013,    // value: atom
  RegisterName = 0x0014,  // text: name; answer value: number (registered messages, clipboard formats)
  // 0x0100-0x01FF: the window system. Its requests go over a process's window channel (the
  // connection that sent WinChannel); a process has at most one.
  WinChannel = 0x0100,    // value: pid, the caller's own (another is refused: ERROR_ACCESS_DENIED).
                          // Makes this connection the process's window channel
  WinRange = 0x0101,      // answer value: first handle of a range of kWindowRange handles (step 4)
  WinAdd = 0x0102,        // value: top-level window; text: thread id in decimal
  WinRemove = 0x0103,     // value: window
  WinList = 0x0104,       // answer text: (u32 window, u32 pid, u32 tid) per top-level window, top first
  WinRaise = 0x0105,      // value: window, moved to the top of the list
  WinCall = 0x0110,       // value: window; text: call body, handed on to the window's process as a
                          // WinDeliver push; answered with the text of its WinAnswer
                          // (0x0111 is not used: posts are calls answered once queued)
  WinAnswer = 0x0112,     // value: delivery number; text: the answer body for the caller
  HookWatch = 0x0130,     // value: a thread of another process; text: u32 mask of hook types
                          // (bit 1 << WH_GETMESSAGE, 1 << WH_CALLWNDPROC; 0 ends the watch).
                          // Every window channel is told the watched threads (HookState)
  HookEvent = 0x0131,     // value: the thread of the caller that took or handled the message;
                          // text: the hook event (u32 type, u32 hook wParam, u32 window,
                          // u32 message, u64 wParam, u64 lParam, u32 time, i32 x, i32 y); handed
                          // to every watcher of that thread as a HookDeliver push (dropped for a
                          // watcher whose unread pushes pile up)
  WorkArea = 0x0120,      // value 1: set (text: 4 x i32), 0: get (answer text: 4 x i32, or empty)
  ClipOpen = 0x0200,      // answer value: clipboard sequence; ERROR_ACCESS_DENIED when another has it
  ClipClose = 0x0201,
  ClipGet = 0x0202,       // answer value: sequence; text: clipboard state (u32 owner window, u32 count, then per
                          // format: u32 format, u32 flags (1: delayed), u32 size, data)
  ClipPut = 0x0203,       // text: clipboard state, replacing it (open by this channel); answer: sequence
  ClipRender = 0x0204,    // value: format; text: its data, filling a delayed format
  WinDeliver = 0x4100,    // push: u32 delivery number, u32 sender pid,
                          // u32 window, call body
  HookState = 0x4101,     // push: (u32 thread, u32 mask) per watched thread of any process
  HookDeliver = 0x4102,   // push: u32 pid of the process whose thread it is, u32 thread, the event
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

// Little-endian fields of request and answer texts.
struct PFAPI WireWriter {
  std::string out;
  WireWriter& U32(uint32_t v);
  WireWriter& U64(uint64_t v);
  WireWriter& Bytes(std::string_view v) { out.append(v); return *this; }
};
// Reads fields in order; `ok` turns false (and stays false) once a field runs past the end.
struct PFAPI WireReader {
  explicit WireReader(std::string_view t) : text(t) {}
  uint32_t U32();
  uint64_t U64();
  std::string_view Bytes(size_t n);
  std::string_view Rest();
  std::string_view text;
  size_t at = 0;
  bool ok = true;
};

// Splits frames off the front of a receive buffer.
enum class Cut { Frame, NeedMore, Bad };
// Removes one complete frame from `buffer` into `out` (Frame), or says more bytes are needed, or that
// the header is not one of ours (a body over kMaxBody, nonzero flags).
Cut CutFrame(std::string& buffer, Frame& out);

}  // namespace pf::desk
