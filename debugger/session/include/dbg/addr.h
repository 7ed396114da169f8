// Tagged target addresses and the fixed-width integer helpers of the target: every address of
// the debugged program that the debugger holds is a TargetAddrRec, and all arithmetic and
// comparison on such addresses goes through TargetArith.
#pragma once

#include <cstdint>

namespace dbg {

enum AddrTagKind : uint8_t { AddrNil = 0, AddrHighest = 1, AddrInvalid = 2, AddrSegmented = 3, AddrFlat = 4 };

struct TargetAddrRec {
  uint8_t tag = AddrFlat;
  uint32_t offset = 0;
  uint16_t segment = 0;
};

inline TargetAddrRec MakeAddr(uint8_t tag, uint16_t segment, uint32_t offset) {
  TargetAddrRec a;
  a.tag = tag;
  a.segment = segment;
  a.offset = offset;
  return a;
}
inline TargetAddrRec FlatAddr(uint32_t offset) { return MakeAddr(AddrFlat, 0, offset); }

// Session settings read by the address rules (owned by the session and option code).
// TargetEnvKind: 0 real mode, 1 16-bit protected Windows (also while no Win32 program is loaded),
// 2 Win32 behind the remote agent, 3 Win32 on this machine.
extern uint8_t TargetEnvKind;
// Processor mode byte of the target information: 0 real mode, 1 and 2 protected modes.
extern uint8_t ProcessorMode;

}  // namespace dbg

namespace TargetArith {

using dbg::TargetAddrRec;

void Init();
bool ProtectedRules();

void SetZero(TargetAddrRec& a);
void SetNil(TargetAddrRec& a);
void SetInvalid(TargetAddrRec& a);
void SetHighest(TargetAddrRec& a);
bool IsNil(TargetAddrRec a);
bool IsZero(const TargetAddrRec& a);
uint32_t MaxOffset(uint8_t tag);
uint16_t SizeOf(uint8_t tag);

void AddrArith(int op, TargetAddrRec a, TargetAddrRec b, TargetAddrRec& result);
void AddrAddInt(TargetAddrRec& result, TargetAddrRec a, int16_t n);
void AddrAddCard(TargetAddrRec& result, TargetAddrRec a, uint16_t n);
void AddrAddLong(TargetAddrRec& result, TargetAddrRec a, uint32_t n);
// Relational codes: 0 >, 1 >=, 2 =, 3 <=, 4 <, 5 <>.
bool AddrRelop(TargetAddrRec a, int op, TargetAddrRec b);
bool AddrLess(TargetAddrRec& x, TargetAddrRec& y);
bool AddrGreater(TargetAddrRec& x, TargetAddrRec& y);
bool AddrEqual(TargetAddrRec& x, TargetAddrRec& y);
void Normalize(TargetAddrRec& a);

// Limits as 16-bit cells (low word first for the wider ones).
void ByteLimits(bool isSigned, uint16_t* min, uint16_t* max);
void WordLimits(bool isSigned, uint16_t* min, uint16_t* max);
void LongLimits(bool isSigned, uint16_t min[2], uint16_t max[2]);
void QuadLimits(bool isSigned, uint16_t min[4], uint16_t max[4]);
void ByteAddSub(int op, uint16_t x, uint16_t y, int16_t* out);
void WordAddSub(int op, uint16_t x, uint16_t y, uint16_t* out);
void LongArith(int op, const int32_t* x, const int32_t* y, int32_t* out);
bool ByteInRange(uint8_t v, uint8_t low, uint8_t high);
bool WordInRange(uint16_t v, uint16_t low, uint16_t high);

}  // namespace TargetArith

namespace Kernel {
uint32_t OffsetOf(dbg::TargetAddrRec a);
void SetOffset(dbg::TargetAddrRec& a, uint32_t value);
uint32_t AddrToLinear(dbg::TargetAddrRec a);
void LinearToAddr(uint32_t value, dbg::TargetAddrRec& a);
}  // namespace Kernel
