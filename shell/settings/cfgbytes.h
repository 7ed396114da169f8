// Little-endian byte streams for the environment's configuration file: a writer that appends
// values byte by byte and a reader over a file's bytes (the shared pf::ByteReader) that remembers
// whether it ran short.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pf/bytes.h"

namespace atrium::CfgBytes {

class Writer {
 public:
  void U8(uint32_t v) { bytes_.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void Bytes(const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
  }
  // A zero-padded fixed-width field holding a string (cut to fit).
  void Fixed(const std::string& text, size_t width) {
    size_t n = text.size() < width ? text.size() : width;
    Bytes(text.data(), n);
    bytes_.insert(bytes_.end(), width - n, 0);
  }
  const std::vector<uint8_t>& Data() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// The configuration file's reads over the shared byte reader, with the file's own rule for a
// short file: every read past the end answers zeros and marks the stream short.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : bytes_(data, size) {}
  uint32_t U8() { return bytes_.U8(); }
  // The bytes of a word or a long one by one (a file ending inside one keeps its first bytes).
  uint32_t U16() {
    uint32_t lo = U8();
    return lo | (U8() << 8);
  }
  uint32_t U32() {
    uint32_t lo = U16();
    return lo | (U16() << 16);
  }
  // The bytes there are, zeros for the rest.
  void Bytes(void* out, size_t n) {
    uint8_t* p = static_cast<uint8_t*>(out);
    const size_t have = Left() < n ? Left() : n;
    bytes_.CopyTo(p, have);
    if (have < n) {
      std::memset(p + have, 0, n - have);
      bytes_.Fail();
    }
  }
  // A fixed-width field read as a string up to its first zero byte.
  std::string Fixed(size_t width) {
    std::string s(width, '\0');
    Bytes(s.data(), width);
    s.resize(std::strlen(s.c_str()));
    return s;
  }
  size_t Left() const { return bytes_.remaining(); }
  size_t Pos() const { return bytes_.position(); }
  bool Short() const { return bytes_.failed(); }

 private:
  pf::ByteReader bytes_;
};

}  // namespace atrium::CfgBytes
