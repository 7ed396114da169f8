// The bounds-checked byte reader and the explicit byte writer every reader and writer of outside
// bytes uses: a position over (pointer, size), little-endian fields, counted and terminated strings,
// and a sticky error. A read past the end fails, returns zero (or empty), leaves the position where
// it was and keeps the reader failed, so a record can be read field by field and checked once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pf {

class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}
  explicit ByteReader(std::string_view bytes) : ByteReader(bytes.data(), bytes.size()) {}
  explicit ByteReader(const std::vector<uint8_t>& bytes) : ByteReader(bytes.data(), bytes.size()) {}

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  size_t position() const { return pos_; }
  size_t remaining() const { return size_ - pos_; }
  bool atEnd() const { return pos_ == size_; }
  const uint8_t* current() const { return data_ + pos_; }

  // The sticky error: set by the first read that did not fit, and by Fail().
  bool ok() const { return !failed_; }
  bool failed() const { return failed_; }
  // Where the first failing read started.
  size_t failedAt() const { return failedAt_; }
  void Fail() { MarkFailed(); }

  // True when n more bytes are there; a false answer does not set the error.
  bool Has(size_t n) const { return n <= size_ - pos_; }

  bool Seek(size_t position) {
    if (position > size_) return MarkFailed();
    pos_ = position;
    return true;
  }
  bool Skip(size_t n) {
    if (!Has(n)) return MarkFailed();
    pos_ += n;
    return true;
  }

  uint8_t U8() {
    if (!Has(1)) return MarkFailed(), 0;
    return data_[pos_++];
  }
  uint16_t U16() {
    if (!Has(2)) return MarkFailed(), 0;
    uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  uint32_t U24() {
    if (!Has(3)) return MarkFailed(), 0;
    uint32_t v = uint32_t(data_[pos_]) | (uint32_t(data_[pos_ + 1]) << 8) | (uint32_t(data_[pos_ + 2]) << 16);
    pos_ += 3;
    return v;
  }
  uint32_t U32() {
    if (!Has(4)) return MarkFailed(), 0;
    uint32_t v = uint32_t(data_[pos_]) | (uint32_t(data_[pos_ + 1]) << 8) | (uint32_t(data_[pos_ + 2]) << 16) |
                 (uint32_t(data_[pos_ + 3]) << 24);
    pos_ += 4;
    return v;
  }
  uint64_t U64() {
    if (!Has(8)) return MarkFailed(), 0;
    uint64_t lo = U32();
    uint64_t hi = U32();
    return lo | (hi << 32);
  }
  int8_t I8() { return static_cast<int8_t>(U8()); }
  int16_t I16() { return static_cast<int16_t>(U16()); }
  int32_t I32() { return static_cast<int32_t>(U32()); }

  // A 16- or 32-bit field by its width in bytes (2 or 4).
  uint32_t UWidth(int width) { return width == 4 ? U32() : U16(); }

  // n bytes in place; null (and failed) when they are not all there.
  const uint8_t* Bytes(size_t n) {
    if (!Has(n)) return MarkFailed(), nullptr;
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }
  bool CopyTo(void* out, size_t n) {
    const uint8_t* p = Bytes(n);
    if (!p) return false;
    if (n) std::memcpy(out, p, n);
    return true;
  }
  std::string_view View(size_t n) {
    const uint8_t* p = Bytes(n);
    return p ? std::string_view(reinterpret_cast<const char*>(p), n) : std::string_view();
  }

  // A string after its length byte (16-bit length for CountedString16).
  std::string_view CountedString() {
    size_t start = pos_;
    if (!Has(1)) return MarkFailed(), std::string_view();
    size_t n = data_[pos_];
    if (!Has(1 + n)) {
      MarkFailed();
      pos_ = start;
      return std::string_view();
    }
    ++pos_;
    return View(n);
  }
  std::string_view CountedString16() {
    size_t start = pos_;
    if (!Has(2)) return MarkFailed(), std::string_view();
    size_t n = size_t(data_[pos_]) | (size_t(data_[pos_ + 1]) << 8);
    if (!Has(2 + n)) {
      MarkFailed();
      pos_ = start;
      return std::string_view();
    }
    pos_ += 2;
    return View(n);
  }
  // A string up to its NUL byte, which is read and not returned; no NUL before the end fails.
  std::string_view TerminatedString() {
    const void* nul = pos_ < size_ ? std::memchr(data_ + pos_, 0, size_ - pos_) : nullptr;
    if (!nul) return MarkFailed(), std::string_view();
    size_t n = static_cast<const uint8_t*>(nul) - (data_ + pos_);
    std::string_view s(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n + 1;
    return s;
  }
  // A string of 16-bit units up to a zero unit, returned as its units.
  std::u16string TerminatedString16() {
    std::u16string out;
    size_t start = pos_;
    for (;;) {
      if (!Has(2)) {
        pos_ = start;
        MarkFailed();
        return std::u16string();
      }
      char16_t c = static_cast<char16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
      pos_ += 2;
      if (c == 0) return out;
      out.push_back(c);
    }
  }

  // Reads at an offset from the start, for formats laid out by offset tables; the position stays
  // where it is. Out of bounds: zero (or false), and the reader is failed.
  bool HasAt(size_t offset, size_t n) const { return offset <= size_ && n <= size_ - offset; }
  const uint8_t* At(size_t offset) const { return data_ + offset; }
  uint8_t U8At(size_t offset) {
    if (!HasAt(offset, 1)) return MarkFailed(), 0;
    return data_[offset];
  }
  uint16_t U16At(size_t offset) {
    if (!HasAt(offset, 2)) return MarkFailed(), 0;
    return static_cast<uint16_t>(data_[offset] | (data_[offset + 1] << 8));
  }
  uint32_t U32At(size_t offset) {
    if (!HasAt(offset, 4)) return MarkFailed(), 0;
    return uint32_t(data_[offset]) | (uint32_t(data_[offset + 1]) << 8) | (uint32_t(data_[offset + 2]) << 16) |
           (uint32_t(data_[offset + 3]) << 24);
  }
  // A NUL-terminated text wholly inside the input; false (the error untouched) when there is none.
  bool TextAt(size_t offset, std::string* out) const {
    if (offset >= size_) return false;
    const void* end = std::memchr(data_ + offset, 0, size_ - offset);
    if (!end) return false;
    out->assign(reinterpret_cast<const char*>(data_ + offset), static_cast<const uint8_t*>(end) - (data_ + offset));
    return true;
  }

  // A reader over the next n bytes, which this reader steps over; failed and empty when they are
  // not all there.
  ByteReader Sub(size_t n) {
    const uint8_t* p = Bytes(n);
    if (!p) {
      ByteReader bad;
      bad.MarkFailed();
      return bad;
    }
    return ByteReader(p, n);
  }
  // A reader over bytes [offset, offset + n) of the whole input, checked against its size.
  ByteReader Slice(size_t offset, size_t n) const {
    if (offset > size_ || n > size_ - offset) {
      ByteReader bad;
      bad.MarkFailed();
      return bad;
    }
    return ByteReader(data_ + offset, n);
  }

 private:
  bool MarkFailed() {
    if (!failed_) {
      failed_ = true;
      failedAt_ = pos_;
    }
    return false;
  }

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t pos_ = 0;
  size_t failedAt_ = 0;
  bool failed_ = false;
};

// Writes fields little-endian into a growing buffer. A field that cannot be written as asked (a
// counted string longer than its length field, a patch outside what was written) sets the sticky
// error and writes nothing.
class ByteWriter {
 public:
  ByteWriter() = default;
  explicit ByteWriter(std::vector<uint8_t>& target) : out_(&target) {}
  // A writer may point at its own buffer: copies would share it.
  ByteWriter(const ByteWriter&) = delete;
  ByteWriter& operator=(const ByteWriter&) = delete;
  // The bytes written, handed over; the writer is empty afterwards.
  std::vector<uint8_t> Take() { return std::exchange(*out_, {}); }

  std::vector<uint8_t>& bytes() { return *out_; }
  const std::vector<uint8_t>& bytes() const { return *out_; }
  size_t size() const { return out_->size(); }
  bool ok() const { return !failed_; }
  bool failed() const { return failed_; }
  void Fail() { failed_ = true; }

  void U8(uint8_t v) { out_->push_back(v); }
  void U16(uint16_t v) {
    uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    out_->insert(out_->end(), b, b + 2);
  }
  void U24(uint32_t v) {
    uint8_t b[3] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)};
    out_->insert(out_->end(), b, b + 3);
  }
  void U32(uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    out_->insert(out_->end(), b, b + 4);
  }
  void U64(uint64_t v) {
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
  }
  void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void UWidth(int width, uint32_t v) { width == 4 ? U32(v) : U16(static_cast<uint16_t>(v)); }

  void Bytes(const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (n) out_->insert(out_->end(), p, p + n);
  }
  void Bytes(std::string_view s) { Bytes(s.data(), s.size()); }
  void Fill(uint8_t value, size_t n) { out_->insert(out_->end(), n, value); }
  // Zero bytes up to the next multiple of `alignment` (a power of two or any positive number).
  void Align(size_t alignment) {
    if (alignment > 1 && out_->size() % alignment) Fill(0, alignment - out_->size() % alignment);
  }

  bool CountedString(std::string_view s) {
    if (s.size() > 0xFF) return failed_ = true, false;
    U8(static_cast<uint8_t>(s.size()));
    Bytes(s);
    return true;
  }
  bool CountedString16(std::string_view s) {
    if (s.size() > 0xFFFF) return failed_ = true, false;
    U16(static_cast<uint16_t>(s.size()));
    Bytes(s);
    return true;
  }
  void TerminatedString(std::string_view s) {
    Bytes(s);
    U8(0);
  }
  void TerminatedString16(std::u16string_view s) {
    for (char16_t c : s) U16(static_cast<uint16_t>(c));
    U16(0);
  }

  // Overwrites a field written before (a length or an offset known only later).
  bool PatchU16(size_t at, uint16_t v) {
    if (at > out_->size() || out_->size() - at < 2) return failed_ = true, false;
    (*out_)[at] = uint8_t(v);
    (*out_)[at + 1] = uint8_t(v >> 8);
    return true;
  }
  bool PatchU32(size_t at, uint32_t v) {
    if (at > out_->size() || out_->size() - at < 4) return failed_ = true, false;
    for (int i = 0; i < 4; ++i) (*out_)[at + i] = uint8_t(v >> (8 * i));
    return true;
  }

 private:
  std::vector<uint8_t> own_;
  std::vector<uint8_t>* out_ = &own_;
  bool failed_ = false;
};

}  // namespace pf
