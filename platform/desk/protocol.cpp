// Encoding and decoding of the desktop service's frames (explicit little-endian fields).
#include "pfi/deskproto.h"

namespace pf::desk {

namespace {
// Turns frames and their bodies into bytes and back, low byte first whatever the host's order. A
// sender wraps a finished body with EncodeFrame; a receiver collects bytes in a buffer, lets
// CutFrame take whole frames off its front, then parses each body. The Get helpers check no
// bounds, so their callers test the size first.
void PutU16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
void PutU32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
uint16_t GetU16(std::string_view s, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}
uint32_t GetU32(std::string_view s, size_t at) {
  uint32_t v = 0;
  // Starts at the highest byte: 01 C0 00 00 gives 0xC001. The unsigned cast stops C0 from
  // sign-extending.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
  return v;
}
}  // namespace

std::string EncodeFrame(uint16_t type, uint32_t id, std::string_view body, uint16_t flags) {
  std::string s;
  s.reserve(kHeaderSize + body.size());
  PutU16(s, type);
  PutU16(s, flags);
  PutU32(s, id);
  PutU32(s, static_cast<uint32_t>(body.size()));
  s.append(body);
  return s;
}

std::string RequestBody(uint32_t value, std::string_view text) {
  std::string s;
  PutU32(s, value);
  s.append(text);
  return s;
}

std::string AnswerBody(uint32_t error, uint32_t value, std::string_view text) {
  std::string s;
  PutU32(s, error);
  PutU32(s, value);
  s.append(text);
  return s;
}

std::optional<Request> ParseRequest(std::string_view body) {
  if (body.size() < 4) return std::nullopt;
  return Request{GetU32(body, 0), body.substr(4)};
}

std::optional<Answer> ParseAnswer(std::string_view body) {
  if (body.size() < 8) return std::nullopt;
  return Answer{GetU32(body, 0), GetU32(body, 4), body.substr(8)};
}

WireWriter& WireWriter::U32(uint32_t v) {
  PutU32(out, v);
  return *this;
}

WireWriter& WireWriter::U64(uint64_t v) {
  PutU32(out, static_cast<uint32_t>(v));
  PutU32(out, static_cast<uint32_t>(v >> 32));
  return *this;
}

uint32_t WireReader::U32() {
  // Subtracting is sound because reads never move `at` past the end; at + n in Bytes could wrap
  // for a huge n.
  if (!ok || text.size() - at < 4) {
    ok = false;
    return 0;
  }
  uint32_t v = GetU32(text, at);
  at += 4;
  return v;
}

uint64_t WireReader::U64() {
  // Separate statements fix the order, low half first as U64 writes it.
  uint64_t lo = U32();
  uint64_t hi = U32();
  return ok ? (hi << 32) | lo : 0;
}

std::string_view WireReader::Bytes(size_t n) {
  if (!ok || text.size() - at < n) {
    ok = false;
    return {};
  }
  std::string_view v = text.substr(at, n);
  at += n;
  return v;
}

std::string_view WireReader::Rest() {
  if (!ok) return {};
  std::string_view v = text.substr(at);
  at = text.size();
  return v;
}

Cut CutFrame(std::string& buffer, Frame& out) {
  if (buffer.size() < kHeaderSize) return Cut::NeedMore;
  std::string_view v(buffer);
  uint16_t flags = GetU16(v, 2);
  uint32_t length = GetU32(v, 8);
  // Judged before waiting for the body, so an oversized length is Bad at once instead of NeedMore
  // for bytes that would pile up.
  if (flags != 0 || length > kMaxBody) return Cut::Bad;
  if (buffer.size() < kHeaderSize + length) return Cut::NeedMore;
  out.type = GetU16(v, 0);
  out.flags = flags;
  out.id = GetU32(v, 4);
  out.body.assign(buffer, kHeaderSize, length);
  // Comes last because v views this buffer. Bytes of the next frame move to the front for the next
  // call.
  buffer.erase(0, kHeaderSize + length);
  return Cut::Frame;
}

}  // namespace pf::desk
