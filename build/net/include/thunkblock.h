// Parameter blocks of the build network's thunk libraries: u16 and u32 values little-endian, and
// addresses as the 32-bit token of a pin (see PfThunkPin), the high half first. A block pins the
// addresses it carries for as long as it lives.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "pf/netconn.h"

class ThunkBlock {
 public:
  ThunkBlock() = default;
  ~ThunkBlock() {
    for (DWORD t : pins_) PfThunkUnpin(t);
  }
  ThunkBlock(const ThunkBlock&) = delete;
  ThunkBlock& operator=(const ThunkBlock&) = delete;

  ThunkBlock& U16(uint32_t v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
  }
  ThunkBlock& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  ThunkBlock& Pointer(const void* p) {
    DWORD t = PfThunkPin(p);
    if (t) pins_.push_back(t);
    return U16(t >> 16).U16(t & 0xFFFF);
  }
  ThunkBlock& Raw(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
    return *this;
  }
  uint8_t* data() { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }
  uint16_t ReadU16(size_t at) const { return static_cast<uint16_t>(bytes_[at] | (bytes_[at + 1] << 8)); }

  // Reads a pointer of a block as the dispatcher sees it.
  static void* PointerAt(const uint8_t* block, size_t at) {
    DWORD t = (static_cast<DWORD>(block[at] | (block[at + 1] << 8)) << 16) | (block[at + 2] | (block[at + 3] << 8));
    return PfThunkAddress(t);
  }

 private:
  std::vector<uint8_t> bytes_;
  std::vector<DWORD> pins_;
};
