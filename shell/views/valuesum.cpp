// Value checksums (see valuesum.h).
#include "valuesum.h"

#include <new>
#include <vector>

namespace atrium::ValueSum {
namespace {

// Each byte is joined with the carry as high byte, added to the rotating sum, which then turns
// right one bit, and mixed into the exclusive sum. From OfBytes' seeds the single byte 0x01 gives
// 0x7071, rotated 0xB838, exclusive 0x1292, so the result is 0x1292B838.
uint32_t VsRun(uint16_t rotating, uint16_t exclusive, uint16_t carry, const BYTE* bytes, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i) {
    uint16_t v = static_cast<uint16_t>(carry * 256 + bytes[i]);
    uint16_t sum = static_cast<uint16_t>(rotating + v);
    rotating = static_cast<uint16_t>((sum >> 1) | (sum << 15));
    exclusive = static_cast<uint16_t>(exclusive ^ rotating);
    carry = static_cast<uint16_t>((static_cast<uint16_t>(v - exclusive) >> 8) & 0xFF);
  }
  return (static_cast<uint32_t>(exclusive) << 16) | rotating;
}

}  // namespace

uint32_t OfBytes(const BYTE* bytes, uint16_t n) { return VsRun(0x7070, 0xAAAA, 0, bytes, n); }

// The sum does not hold the last carry, so this restarts it at 0xA5; the result need not equal
// OfBytes over the joined bytes.
uint32_t Extend(const uint32_t& sum, const BYTE four[4]) {
  return VsRun(static_cast<uint16_t>(sum & 0xFFFF), static_cast<uint16_t>(sum >> 16), 0xA5, four, 4);
}

uint32_t OfTarget(uint32_t address, uint16_t n, bool& readable, const BYTE* bytes, TargetReader reader) {
  if (n == 0) return 0;
  if (bytes) {
    readable = true;
    return OfBytes(bytes, n);
  }
  // A buffer that cannot be had counts as memory that cannot be read.
  std::vector<BYTE> buffer;
  try {
    buffer.resize(n);
  } catch (const std::bad_alloc&) {
    readable = false;
    return 0;
  }
  // A null reader counts as unreadable memory.
  readable = reader && reader(address, buffer.data(), n);
  return readable ? OfBytes(buffer.data(), n) : 0;
}

}  // namespace atrium::ValueSum
