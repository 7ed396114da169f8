// Arithmetic and comparison of tagged target addresses, and the target's fixed-width integer
// helpers. Real-mode targets combine normalised segment:offset pairs; protected and flat targets
// combine addresses of one kind only and refuse offsets that overflow.
#include "dbg/addr.h"
#include "dbg/win32dbg.h"

namespace dbg {
// Decides how two tagged addresses are added, subtracted and compared, and supplies limits and
// wrapping arithmetic for the target's integers. TargetEnvKind and ProcessorMode choose the rules
// through ProtectedRules, so both must be set before addresses are combined. The AddrAdd functions
// build a second operand with the first one's tag and go through AddrArith, while AddrRelop goes
// through the comparison functions. Under protected rules, mixing tags ends in a fatal stop unless
// a special value settles the result first. Init must run before the unsigned long and quad limits
// are read.
uint8_t TargetEnvKind = 1;
uint8_t ProcessorMode = 0;
}  // namespace dbg

namespace TargetArith {

namespace {
uint16_t ta_long_min[2], ta_long_max[2], ta_quad_min[4], ta_quad_max[4];

// The endless loop keeps the noreturn promise even if FatalError comes back, so callers may end
// without returning a value.
[[noreturn]] void TaStop(const char* text) {
  Win32Dbg::FatalError(0, text);
  for (;;) {
  }
}
}  // namespace

void Init() {
  for (auto& w : ta_long_min) w = 0;
  for (auto& w : ta_long_max) w = 0xFFFF;
  for (auto& w : ta_quad_min) w = 0;
  for (auto& w : ta_quad_max) w = 0xFFFF;
}

bool ProtectedRules() {
  return dbg::TargetEnvKind == 2 || dbg::TargetEnvKind == 3 || (dbg::TargetEnvKind == 1 && dbg::ProcessorMode == 2);
}

void SetZero(TargetAddrRec& a) {
  a.tag = (dbg::TargetEnvKind == 2 || dbg::TargetEnvKind == 3) ? dbg::AddrFlat : dbg::AddrSegmented;
  a.segment = 0;
  a.offset = 0;
}
void SetNil(TargetAddrRec& a) { a = dbg::MakeAddr(dbg::AddrNil, 0, 0xFFFFFFFFu); }
void SetInvalid(TargetAddrRec& a) { a = dbg::MakeAddr(dbg::AddrInvalid, 0xFFFF, 0xFFFFFFFFu); }
// Reads the incoming tag before replacing it, so the caller must set one first. A segmented
// address becomes FFFF:000F, which is 0xFFFF0 + 0xF = 0xFFFFF, the last byte of the first
// megabyte.
void SetHighest(TargetAddrRec& a) {
  if (a.tag == dbg::AddrSegmented) {
    a.segment = 0xFFFF;
    a.offset = 0x0000000F;
  } else {
    a.segment = 0;
    a.offset = 0xFFFFFFFFu;
  }
  a.tag = dbg::AddrHighest;
}
// Offset 0xFFFFFFFF makes a segmented or flat address nil whatever its segment; invalid and
// highest can carry that offset too, but their tags keep them out.
bool IsNil(TargetAddrRec a) {
  return a.tag == dbg::AddrNil || ((a.tag == dbg::AddrSegmented || a.tag == dbg::AddrFlat) && a.offset == 0xFFFFFFFFu);
}
bool IsZero(const TargetAddrRec& a) { return a.segment == 0 && a.offset == 0; }

// Only segmented and flat tags have a limit, so callers must settle nil, invalid and highest
// first.
uint32_t MaxOffset(uint8_t tag) {
  if (tag == dbg::AddrSegmented) return 0xFFFF;
  if (tag == dbg::AddrFlat) return 0xFFFFFFFFu;
  TaStop("invalid address tag in maxoffset");
}
uint16_t SizeOf(uint8_t tag) {
  if (tag == dbg::AddrSegmented) return 2;
  if (tag == dbg::AddrFlat) return 4;
  TaStop("invalid address tag in sizeof");
}

// Moves whole paragraphs from offset to segment, leaving the offset below 16: 1234:0056 becomes
// 1239:0006. Under protected rules a segment is not a paragraph number, so the address stays as it
// is.
void Normalize(TargetAddrRec& a) {
  if (ProtectedRules() || a.offset < 16) return;
  uint32_t p = (a.offset & 0xFFFF) / 16;
  if (a.segment + p <= 0xFFFF) {
    a.segment = static_cast<uint16_t>(a.segment + p);
    a.offset = a.offset % 16;
  } else {
    // The segment can only climb to FFFF, so the rest stays in the offset: FFF0:0200 moves 0xF
    // paragraphs and becomes FFFF:0110.
    a.offset -= (0xFFFFu - a.segment) * 16u;
    a.segment = 0xFFFF;
  }
}

namespace {
void TaAdd(TargetAddrRec a, TargetAddrRec b, TargetAddrRec& r) {
  if (!ProtectedRules()) {
    uint32_t sum = (a.offset & 0xFFFF) + (b.offset & 0xFFFF);
    uint32_t seg = a.segment;
    if (sum > 0xFFFF) {
      sum -= 0x10000;
      // A carry out of the offset is worth 64K, or 0x1000 paragraphs: 1000:FFF0 plus 0000:0020
      // gives 2000:0010.
      seg += 0x1000;
    }
    seg += b.segment;
    r = dbg::MakeAddr(a.tag, static_cast<uint16_t>(seg), sum);
    return;
  }
  // Zero is accepted under any tag, so it must be handled before the tags are compared.
  if (IsZero(a)) {
    r = b;
    return;
  }
  if (IsZero(b)) {
    r = a;
    return;
  }
  if (a.tag != b.tag) TaStop("address tags differ in add");
  if (a.tag != dbg::AddrSegmented && a.tag != dbg::AddrFlat) TaStop("invalid address tag add");
  uint64_t sum = uint64_t(a.offset) + b.offset;
  if (sum > MaxOffset(a.tag)) TaStop("address addition error");
  if (a.tag == dbg::AddrSegmented && b.segment != 0) TaStop("address addition error");
  r = a;
  r.offset = static_cast<uint32_t>(sum);
}

void TaSub(TargetAddrRec a, TargetAddrRec b, TargetAddrRec& r) {
  if (!ProtectedRules()) {
    TargetAddrRec x = a;
    uint32_t off, seg;
    if ((b.offset & 0xFFFF) > (x.offset & 0xFFFF)) {
      // Normalising brings ordinary offsets below 16, so borrowing one paragraph covers the
      // difference: 1000:0005 minus 0000:0008 gives offset 5 + 16 - 8 = 13 and segment 0FFF.
      Normalize(x);
      Normalize(b);
      off = (x.offset & 0xFFFF) + 16 - (b.offset & 0xFFFF);
      seg = x.segment - 1u;
    } else {
      off = (x.offset & 0xFFFF) - (b.offset & 0xFFFF);
      seg = x.segment;
    }
    seg -= b.segment;
    r = dbg::MakeAddr(a.tag, static_cast<uint16_t>(seg), off & 0xFFFFu);
    return;
  }
  if (IsZero(b)) {
    r = a;
    return;
  }
  if (a.tag != b.tag) TaStop("address tags differ in subtract");
  if (a.tag != dbg::AddrSegmented && a.tag != dbg::AddrFlat) TaStop("invalid address tag subtract");
  if (a.tag == dbg::AddrSegmented && b.segment > a.segment) TaStop("address subtraction error");
  r = a;
  r.offset = a.offset - b.offset;
  if (a.tag == dbg::AddrSegmented) r.segment = static_cast<uint16_t>(a.segment - b.segment);
}
}  // namespace

// Operands are taken by value, so result may be the same variable as either of them.
void AddrArith(int op, TargetAddrRec a, TargetAddrRec b, TargetAddrRec& result) {
  if (op == 0)
    TaAdd(a, b, result);
  else if (op == 1)
    TaSub(a, b, result);
  else
    result = a;
}

void AddrAddInt(TargetAddrRec& result, TargetAddrRec a, int16_t n) {
  TargetAddrRec b = dbg::MakeAddr(a.tag, 0, 0);
  if (n >= 0) {
    b.offset = static_cast<uint32_t>(n);
    AddrArith(0, a, b, result);
  } else {
    // Widened before negation, because -32768 has no positive counterpart in 16 bits.
    b.offset = static_cast<uint32_t>(-int32_t(n));
    AddrArith(1, a, b, result);
  }
}
void AddrAddCard(TargetAddrRec& result, TargetAddrRec a, uint16_t n) {
  AddrArith(0, a, dbg::MakeAddr(a.tag, 0, n), result);
}
void AddrAddLong(TargetAddrRec& result, TargetAddrRec a, uint32_t n) {
  AddrArith(0, a, dbg::MakeAddr(a.tag, 0, n), result);
}

namespace {
bool TaBothSpecial(const TargetAddrRec& x, const TargetAddrRec& y) {
  return (IsZero(x) && IsZero(y)) || (IsNil(x) && IsNil(y)) ||
         (x.tag == dbg::AddrHighest && y.tag == dbg::AddrHighest);
}
}  // namespace

// Zero and nil match by content, whatever tag carries them; like highest, they are settled before
// the check that stops on differing tags.
bool AddrEqual(TargetAddrRec& x, TargetAddrRec& y) {
  if (x.tag == dbg::AddrInvalid && y.tag == dbg::AddrInvalid) return true;
  if (IsZero(x) && IsZero(y)) return true;
  if (IsNil(x) && IsNil(y)) return true;
  if (x.tag == dbg::AddrHighest && y.tag == dbg::AddrHighest) return true;
  if (IsZero(x) || IsZero(y) || IsNil(x) || IsNil(y) || x.tag == dbg::AddrHighest || y.tag == dbg::AddrHighest)
    return false;
  if (x.tag != y.tag) TaStop("address compare tags differ");
  if (x.tag == dbg::AddrSegmented) return x.segment == y.segment && x.offset == y.offset;
  if (x.tag == dbg::AddrFlat) return x.offset == y.offset;
  TaStop("invalid address tag compare");
}

bool AddrLess(TargetAddrRec& x, TargetAddrRec& y) {
  if (TaBothSpecial(x, y)) return false;
  // Nil carries the largest offset yet ranks below ordinary addresses, so it has to be caught
  // before offsets are compared.
  if (IsZero(x) || IsNil(x) || y.tag == dbg::AddrHighest) return true;
  if (IsZero(y) || IsNil(y) || x.tag == dbg::AddrHighest) return false;
  if (x.tag != y.tag) TaStop("address compare tags differ");
  if (x.tag == dbg::AddrSegmented) return x.segment < y.segment || (x.segment == y.segment && x.offset < y.offset);
  if (x.tag == dbg::AddrFlat) return x.offset < y.offset;
  return false;
}

bool AddrGreater(TargetAddrRec& x, TargetAddrRec& y) {
  if (TaBothSpecial(x, y)) return false;
  if (x.tag == dbg::AddrHighest || IsZero(y) || IsNil(y)) return true;
  if (IsZero(x) || IsNil(x)) return false;
  if (x.tag != y.tag) TaStop("address compare tags differ");
  if (x.tag == dbg::AddrSegmented) return y.segment < x.segment || (y.segment == x.segment && y.offset < x.offset);
  if (x.tag == dbg::AddrFlat) return y.offset < x.offset;
  TaStop("invalid address tag compare");
}

// The comparisons are called with the operands swapped: operator 0 asks whether b is less than a,
// meaning a > b. By the same reading 1 is >=, 2 is ==, 3 is <=, 4 is < and 5 is !=.
bool AddrRelop(TargetAddrRec a, int op, TargetAddrRec b) {
  // Under real-mode rules, ordering needs one form for each address, so 1000:0010 and 1001:0000
  // tie here. Operators 2 and 5 compare the pairs as stored and see them as different.
  if (op == 0 || op == 1 || op == 3 || op == 4) {
    Normalize(a);
    Normalize(b);
    if (a.tag == dbg::AddrInvalid || b.tag == dbg::AddrInvalid) return false;
  }
  switch (op) {
    case 0: return AddrLess(b, a);
    case 1: return AddrEqual(b, a) || AddrLess(b, a);
    case 2: return AddrEqual(b, a);
    case 3: return AddrEqual(b, a) || AddrGreater(b, a);
    case 4: return AddrGreater(b, a);
    case 5: return !AddrEqual(b, a);
    default: return false;
  }
}

void ByteLimits(bool isSigned, uint16_t* min, uint16_t* max) {
  *min = isSigned ? 0x80 : 0;
  *max = isSigned ? 0x7F : 0xFF;
}
void WordLimits(bool isSigned, uint16_t* min, uint16_t* max) {
  *min = isSigned ? 0x8000 : 0;
  *max = isSigned ? 0x7FFF : 0xFFFF;
}
void LongLimits(bool isSigned, uint16_t min[2], uint16_t max[2]) {
  if (isSigned) {
    // Words run from low to high, so the minimum reads as 0x80000000.
    min[0] = 0, min[1] = 0x8000, max[0] = 0xFFFF, max[1] = 0x7FFF;
  } else {
    for (int i = 0; i < 2; ++i) min[i] = ta_long_min[i], max[i] = ta_long_max[i];
  }
}
void QuadLimits(bool isSigned, uint16_t min[4], uint16_t max[4]) {
  if (isSigned) {
    for (int i = 0; i < 4; ++i) min[i] = 0, max[i] = 0xFFFF;
    min[3] = 0x8000;
    max[3] = 0x7FFF;
  } else {
    for (int i = 0; i < 4; ++i) min[i] = ta_quad_min[i], max[i] = ta_quad_max[i];
  }
}
void ByteAddSub(int op, uint16_t x, uint16_t y, int16_t* out) {
  if (op == 0) *out = static_cast<int16_t>((x + y) % 256);
  // The C++ remainder keeps the sign, so 3 - 5 gives -2 and not 254.
  if (op == 1) *out = static_cast<int16_t>((int32_t(x) - int32_t(y)) % 256);
}
void WordAddSub(int op, uint16_t x, uint16_t y, uint16_t* out) {
  if (op == 0) *out = static_cast<uint16_t>(x + y);
  if (op == 1) *out = static_cast<uint16_t>(x - y);
}
void LongArith(int op, const int32_t* x, const int32_t* y, int32_t* out) {
  // Unsigned arithmetic makes overflow wrap, where signed overflow would be undefined.
  uint32_t a = static_cast<uint32_t>(*x), b = static_cast<uint32_t>(*y);
  switch (op) {
    case 0: *out = static_cast<int32_t>(a + b); break;
    case 1: *out = static_cast<int32_t>(a - b); break;
    case 2: *out = static_cast<int32_t>(a * b); break;
    case 3: *out = *x / *y; break;
    case 4: *out = *x % *y; break;
    default: *out = *x; break;
  }
}
bool ByteInRange(uint8_t v, uint8_t low, uint8_t high) {
  if (low <= high) return low <= v && v <= high;
  // A low bound above the high one means a range that wraps: F0 to 0F accepts F8 and 05 but not
  // 80.
  return low <= v || v <= high;
}
bool WordInRange(uint16_t v, uint16_t low, uint16_t high) {
  if (low <= high) return low <= v && v <= high;
  return low <= v || v <= high;
}

}  // namespace TargetArith

namespace Kernel {
uint32_t OffsetOf(dbg::TargetAddrRec a) { return a.offset; }
void SetOffset(dbg::TargetAddrRec& a, uint32_t value) { a.offset = value; }
uint32_t AddrToLinear(dbg::TargetAddrRec a) {
  // Packs the pair instead of computing a real-mode address: 1234:0056 becomes 0x12340056, which
  // LinearToAddr splits again.
  if (a.tag == dbg::AddrSegmented) return uint32_t(a.segment) * 65536u + (a.offset & 0xFFFF);
  return a.offset;
}
void LinearToAddr(uint32_t value, dbg::TargetAddrRec& a) {
  a = dbg::MakeAddr(dbg::AddrSegmented, static_cast<uint16_t>(value >> 16), value & 0xFFFF);
}
}  // namespace Kernel
