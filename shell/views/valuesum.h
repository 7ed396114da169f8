// Value checksums with which the data, watch and register views notice that a shown value changed:
// 32 bits, the high half the running exclusive-or sum, the low half the running rotating sum.
#pragma once

#include <windows.h>

#include <cstdint>

namespace atrium::ValueSum {
// The checksum of n bytes (n is at least 1).
uint32_t OfBytes(const BYTE* bytes, uint16_t n);
// The checksum continued with four more bytes; `sum` itself is not changed.
uint32_t Extend(const uint32_t& sum, const BYTE four[4]);
// Reads the target memory through this procedure: true when all n bytes could be read.
using TargetReader = bool (*)(uint32_t address, BYTE* out, uint16_t n);
// The checksum of n bytes at a target address, or of the given bytes when not null. n = 0
// answers 0 and leaves `readable` alone; unreadable memory answers 0 with readable false.
uint32_t OfTarget(uint32_t address, uint16_t n, bool& readable, const BYTE* bytes, TargetReader reader);
}  // namespace atrium::ValueSum
