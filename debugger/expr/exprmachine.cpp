// The expression stack machine (exprmachine.h): the operand stack and its pops and pushes, the
// error state and message table, the interpreter loop with its table-driven operand fetch and
// result push, and the typed arithmetic, comparison, conversion, stack, selection and address
// operations. Target access, calls and sets are in exprtarget.cpp.
#include <cmath>
#include <cstring>

#include "dbg/kernel.h"
#include "dbg/stores.h"
#include "dbg/viewmgr.h"
#include "exprmachine_int.h"
#include "realconv.h"
#include "sym/calllist.h"

// Interprets the byte code of a compiled expression on a stack of 16-bit items, where wider values
// take several items with the low word on top. For each opcode, Run lets EmFetch pop the operands
// named by a table row, EmExecute compute, and EmPushResult push the result; opcodes whose row
// entries are empty do that part themselves. RaiseError sets a flag that ends the run at the next
// check. ExprAddrKind fixes the size of an address: two items for 3, three for 4. Run clears the
// error flag but not the stack, so ResetStack empties it beforehand and the caller pops the result
// afterwards.
uint8_t ExprAddrKind = 4;

namespace ExprMachine {
namespace {

// ---- state ---------------------------------------------------------------------------------

uint16_t em_stack[kStackItems];
// Index of the first free item, so the top is em_stack[em_count - 1]. Items at or above it are set
// back to 0xFFFF when popped.
uint16_t em_count = 0;
// A second stack that holds words set aside by opcodes 0xE1 to 0xE3 while the operand stack goes
// on working.
uint16_t em_aux[kAuxItems];
uint16_t em_auxCount = 0;
bool em_error = false;
char em_errorText[81] = "";
RunRegs em_run;
int em_evalDepth = 0;
// Refresh bits gathered while evaluations are running; LeaveEvaluation hands them on once the
// outermost one has ended.
uint32_t em_pendingRefresh = 0;

// RaiseError and MessageText index this by error number, so the order of the entries must match
// the kErr constants. An entry holds at most 35 characters plus the terminator.
const char kEmMessages[12][36] = {
    "Expr. stack underflow",
    "Expr. stack overflow",
    "Protection fault",
    "Set element out of range",
    "Invalid address",
    "Divide by zero",
    "Invalid Register",
    "Illegal access, not in 32 bit mode",
    "64 bit mode not supported",
    "Unknown application size",
    "Unknown floating point register",
    "Scope not found",
};

// The 32-bit set with every bit 0..31, built once from the single range 0..31.
uint32_t EmBuildSet(int ranges, const int (*pairs)[2]) {
  uint32_t s = 0;
  // The b < 32 test keeps the shift inside the width of the word, since shifting a 32-bit value by
  // 32 is undefined.
  for (int i = 0; i < ranges; ++i)
    for (int b = pairs[i][0]; b <= pairs[i][1] && b < 32; ++b) s |= uint32_t(1) << b;
  return s;
}
const int kEmAllBits[1][2] = {{0, 31}};
const uint32_t em_fullSet32 = EmBuildSet(1, kEmAllBits);

// ---- operand and result kinds of the fetch and push tables ----------------------------------

enum EmKind : uint8_t { kNone, kByte, kWord, kLong, kFar, kQuad, kTen, kR4, kR8, kR10, kAddr, kBool };

struct EmRow {
  uint8_t fetch[3];  // top first
  uint8_t result;
};

// Operand kind of a slot of a nine-slot family.
const uint8_t kEmSlotKind[9] = {kByte, kWord, kLong, kR4, kR8, kR10, kByte, kWord, kLong};

// One row per opcode tells EmFetch what to pop and EmPushResult what to push. A row and the
// matching code in EmExecute must change together: an operand that the row fetches must not be
// popped again there, and a result pushed there must have kNone here.
struct EmTables {
  EmRow rows[256];
  EmTables() {
    // kNone is 0, so an opcode that gets no row below fetches nothing and pushes nothing.
    memset(rows, 0, sizeof rows);
    auto set = [&](int op, uint8_t f0, uint8_t f1, uint8_t f2, uint8_t res) { rows[op] = {{f0, f1, f2}, res}; };
    set(0x00, kNone, kNone, kNone, kWord);
    set(0x01, kNone, kNone, kNone, kByte);
    set(0x02, kNone, kNone, kNone, kAddr);
    set(0x03, kNone, kNone, kNone, kLong);
    set(0x04, kNone, kNone, kNone, kR8);
    const uint8_t loads[6] = {kByte, kWord, kLong, kFar, kQuad, kTen};
    for (int i = 0; i < 6; ++i) set(0x05 + i, kAddr, kNone, kNone, loads[i]);
    // Four families of nine opcodes each: add, subtract, multiply, divide. The position inside a
    // family picks the operand type, so 0x37 is 0x36 + 1, a subtraction of words.
    for (int base : {0x2D, 0x36, 0x3F, 0x48})
      for (int s = 0; s < 9; ++s) set(base + s, kEmSlotKind[s], kEmSlotKind[s], kNone, kEmSlotKind[s]);
    // The byte and 32-bit negations fetch nothing here because EmExecute pops their operand
    // itself; the result is still pushed through the table.
    for (int s = 0; s < 6; ++s) set(0x51 + s, (s == 0 || s == 2) ? uint8_t(kNone) : kEmSlotKind[s], kNone, kNone, kEmSlotKind[s]);
    // Modulo has no real forms. Slots 3 to 5 keep an empty row and EmExecute returns early for
    // them, so the stack is left as it was.
    for (int s : {0, 1, 2, 6, 7, 8}) set(0x57 + s, kEmSlotKind[s], kEmSlotKind[s], kNone, kEmSlotKind[s]);
    // Six comparison families, starting at 0x60 and nine apart. Whatever the operand type, the
    // result is a single item holding 0 or 1.
    for (int base = 0x60; base <= 0x8D; base += 9)
      for (int s = 0; s < 9; ++s) set(base + s, kEmSlotKind[s], kEmSlotKind[s], kNone, kBool);
    set(0x96, kWord, kAddr, kAddr, kBool);
    set(0x97, kWord, kAddr, kAddr, kBool);
    const uint8_t bits[3] = {kByte, kWord, kLong};
    // And, or and exclusive or exist for byte, word and 32-bit operands only. The complements at
    // 0x9E to 0xA0 lie between the last two families.
    for (int base : {0x98, 0x9B, 0xA1})
      for (int s = 0; s < 3; ++s) set(base + s, bits[s], bits[s], kNone, bits[s]);
    set(0x9E, kNone, kNone, kNone, kByte);
    set(0x9F, kWord, kNone, kNone, kWord);
    set(0xA0, kLong, kNone, kNone, kLong);
    for (int base : {0xA4, 0xAD}) {
      // slots 0, 1, 2 and 6, 7, 8: the Byte forms fetch the count only, the 32-bit forms nothing.
      set(base + 0, kWord, kNone, kNone, kByte);
      set(base + 1, kWord, kWord, kNone, kWord);
      set(base + 2, kNone, kNone, kNone, kLong);
      set(base + 6, kWord, kNone, kNone, kByte);
      set(base + 7, kWord, kWord, kNone, kWord);
      set(base + 8, kNone, kNone, kNone, kNone);
    }
    set(0xBC, kNone, kNone, kNone, kAddr);
    set(0xBD, kNone, kNone, kNone, kWord);
    const uint8_t swaps[5] = {kWord, kLong, kFar, kQuad, kTen};
    // The result is kNone because EmSwap has two values to push and a row can name only one.
    for (int i = 0; i < 5; ++i) set(0xBE + i, swaps[i], swaps[i], kNone, kNone);
    set(0xCB, kByte, kByte, kNone, kByte);
    set(0xCC, kByte, kByte, kNone, kByte);
    set(0xCD, kByte, kNone, kNone, kByte);
    set(0xCE, kByte, kNone, kNone, kWord);
    set(0xCF, kByte, kNone, kNone, kWord);
    set(0xD0, kWord, kNone, kNone, kLong);
    set(0xD1, kWord, kNone, kNone, kLong);
    set(0xD2, kR4, kNone, kNone, kR8);
    set(0xD3, kR8, kNone, kNone, kR10);
    set(0xD4, kR8, kNone, kNone, kR4);
    set(0xD5, kR10, kNone, kNone, kR8);
    set(0xD6, kWord, kNone, kNone, kR8);
    set(0xD7, kWord, kNone, kNone, kR8);
    set(0xD8, kLong, kNone, kNone, kR8);
    set(0xD9, kLong, kNone, kNone, kR8);
    set(0xDA, kR8, kNone, kNone, kWord);
    set(0xDB, kR8, kNone, kNone, kLong);
  }
};
const EmTables em_tables;

// Working slots of one run: index 0 is the first operand popped (the right one), 1 the left one.
struct EmSlots {
  // The counters in EmFetch run separately for each kind, so an index counts operands of the same
  // kind. For 0x96 the length is w[0] and the two addresses are a[0] and a[1], though they are the
  // second and third operands popped.
  uint16_t b[3], w[3];
  uint32_t l[3];
  uint16_t fp[3][3], q[3][4], t[3][5];
  double r[3];
  dbg::TargetAddrRec a[3];
  // The result half. An opcode must fill the field that its row names, because the slots live for
  // the whole run and would otherwise push what an earlier opcode left there.
  uint16_t rb, rw, rbool;
  uint32_t rl;
  uint16_t rfp[3], rq[4], rt[5];
  double rr;
  dbg::TargetAddrRec ra;
};

// Takes the words lowest first and lays them out low byte first, then copies the bytes as they
// are. This relies on a host that stores doubles in little-endian order.
double EmWordsToDouble(const uint16_t w[4]) {
  uint8_t b[8];
  for (int i = 0; i < 4; ++i) {
    b[2 * i] = uint8_t(w[i]);
    b[2 * i + 1] = uint8_t(w[i] >> 8);
  }
  double d;
  memcpy(&d, b, 8);
  return d;
}
void EmWordsToBytes(const uint16_t* w, int n, uint8_t* b) {
  for (int i = 0; i < n; ++i) {
    b[2 * i] = uint8_t(w[i]);
    b[2 * i + 1] = uint8_t(w[i] >> 8);
  }
}

// Stops at the first kNone or at the first failed pop. Reals of all three widths are turned into
// doubles and share one counter, so the arithmetic needs a single real path and a ten-byte operand
// is worked on with no more than double precision.
void EmFetch(uint8_t op, EmSlots& s) {
  const EmRow& row = em_tables.rows[op];
  int nb = 0, nw = 0, nl = 0, nf = 0, nq = 0, nt = 0, nr = 0, na = 0;
  for (int i = 0; i < 3 && !em_error; ++i) {
    switch (row.fetch[i]) {
      case kNone: return;
      case kByte: PopByte(&s.b[nb++]); break;
      case kWord: PopWord(&s.w[nw++]); break;
      case kLong: PopCard32(&s.l[nl++]); break;
      case kFar: PopFarPtr(s.fp[nf++]); break;
      case kQuad: PopQuad(s.q[nq++]); break;
      case kTen: PopTenBytes(s.t[nt++]); break;
      case kR4: {
        // Zeroed first because the conversion below runs even if the pop fails; the value is then
        // dropped, since Run stops on the error flag.
        uint16_t w[2] = {0, 0};
        PopReal4(w);
        uint8_t b[4];
        EmWordsToBytes(w, 2, b);
        RealConv::FloatToDouble(b, &s.r[nr++]);
        break;
      }
      case kR8: {
        uint16_t w[4] = {0, 0, 0, 0};
        PopReal8(w);
        s.r[nr++] = EmWordsToDouble(w);
        break;
      }
      case kR10: {
        uint16_t w[5] = {0, 0, 0, 0, 0};
        PopReal10(w);
        uint8_t b[10];
        EmWordsToBytes(w, 5, b);
        RealConv::ExtendedToDouble(b, &s.r[nr++]);
        break;
      }
      case kAddr: PopAddress(&s.a[na++]); break;
      default: break;
    }
  }
}

// Bytes and truth values still take one whole 16-bit item. Opcodes above 0xDB push their own
// results, if they have one, so nothing is done for them here.
void EmPushResult(uint8_t op, EmSlots& s) {
  if (op > 0xDB) return;
  switch (em_tables.rows[op].result) {
    case kByte: PushWord(s.rb & 0xFF); break;
    case kWord: PushWord(s.rw); break;
    case kLong: PushCard32(s.rl); break;
    case kFar: PushFarPtr(s.rfp); break;
    case kQuad: PushQuad(s.rq); break;
    case kTen: PushTenBytes(s.rt); break;
    case kR4: {
      uint8_t b[4];
      RealConv::DoubleToFloat(s.rr, b);
      PushReal4(b);
      break;
    }
    case kR8: {
      uint8_t b[8];
      memcpy(b, &s.rr, 8);
      PushReal8(b);
      break;
    }
    case kR10: {
      uint8_t b[10];
      RealConv::DoubleToExtended(s.rr, b);
      PushReal10(b);
      break;
    }
    case kAddr: PushAddress(s.ra); break;
    case kBool: PushWord(s.rbool ? 1 : 0); break;
    default: break;
  }
}

// ---- typed operations ----------------------------------------------------------------------

void EmArith(int family, int slot, EmSlots& s) {
  // family: 0 add, 1 subtract, 2 multiply, 3 divide, 4 modulo
  if (slot == 3 || slot == 4 || slot == 5) {
    if (family == 4) return;
    double l = s.r[1], r = s.r[0];
    if (family == 3 && r == 0.0) {
      RaiseError(kErrDivideByZero);
      return;
    }
    // RealConv::Arith has its own operation numbers, in which divide is 5, so family cannot be
    // passed straight through.
    static const int kCodes[4] = {0, 1, 2, 5};
    RealConv::Arith(kCodes[family], l, r, &s.rr);
    return;
  }
  if (slot == 0 || slot == 6) {
    uint32_t l = s.b[1] & 0xFF, r = s.b[0] & 0xFF;
    if ((family == 3 || family == 4) && r == 0) {
      RaiseError(kErrDivideByZero);
      return;
    }
    uint32_t v = family == 0 ? l + r : family == 1 ? l - r : family == 2 ? l * r : family == 3 ? l / r : l % r;
    // The result wraps to a byte: 200 + 100 is 300, which is stored as 44.
    s.rb = uint16_t(v & 0xFF);
    return;
  }
  if (slot == 1 || slot == 7) {
    uint32_t l = s.w[1], r = s.w[0];
    if ((family == 3 || family == 4) && r == 0) {
      RaiseError(kErrDivideByZero);
      return;
    }
    uint32_t v;
    if (family == 0) v = l + r;
    else if (family == 1) v = l - r;
    else if (family == 2) v = l * r;
    else if (slot == 1) v = family == 3 ? l / r : l % r;
    else {
      // Slot 7 divides as signed and slot 1 as unsigned. The work is done in 32 bits, so -32768 /
      // -1 gives 32768 without overflow and is cut to 0x8000 below.
      int32_t sl = int16_t(l), sr = int16_t(r);
      v = uint32_t(family == 3 ? sl / sr : sl % sr);
    }
    s.rw = uint16_t(v);
    return;
  }
  uint32_t l = s.l[1], r = s.l[0];
  if ((family == 3 || family == 4) && r == 0) {
    RaiseError(kErrDivideByZero);
    return;
  }
  if (family == 0) s.rl = l + r;
  else if (family == 1) s.rl = l - r;
  else if (family == 2) s.rl = uint32_t(uint64_t(l) * r);
  else if (slot == 8) s.rl = family == 3 ? l / r : l % r;
  else {
    int32_t sl = int32_t(l), sr = int32_t(r);
    // The quotient of INT32_MIN and -1 does not fit in 32 bits and the division would be undefined
    // in C++. The result is therefore given directly: the quotient wraps back to INT32_MIN and the
    // remainder is 0.
    if (sl == INT32_MIN && sr == -1)
      s.rl = family == 3 ? l : 0;
    else
      s.rl = uint32_t(family == 3 ? sl / sr : sl % sr);
  }
}

// rel: 0 >, 1 >=, 2 =, 3 <=, 4 <, 5 <>
bool EmRelate(int64_t l, int rel, int64_t r) {
  switch (rel) {
    case 0: return l > r;
    case 1: return l >= r;
    case 2: return l == r;
    case 3: return l <= r;
    case 4: return l < r;
    default: return l != r;
  }
}

// Widens both integer operands to 64 bits, so that one EmRelate serves signed and unsigned types
// alike. The byte 0xFF becomes 255 in slot 0 but -1 in slot 6. Slots 3 to 5 hold reals and go to
// RealConv::Compare, with the left operand first.
void EmCompare(int rel, int slot, EmSlots& s) {
  int64_t l, r;
  switch (slot) {
    case 0: l = s.b[1] & 0xFF; r = s.b[0] & 0xFF; break;
    case 6: l = int8_t(s.b[1] & 0xFF); r = int8_t(s.b[0] & 0xFF); break;
    case 1: l = s.w[1]; r = s.w[0]; break;
    case 7: l = int16_t(s.w[1]); r = int16_t(s.w[0]); break;
    case 2: l = s.l[1]; r = s.l[0]; break;
    case 8: l = int32_t(s.l[1]); r = int32_t(s.l[0]); break;
    default: s.rbool = RealConv::Compare(s.r[1], rel, s.r[0]) ? 1 : 0; return;
  }
  s.rbool = EmRelate(l, rel, r) ? 1 : 0;
}

// Shifts one bit at a time; signed right shifts divide by 2 toward zero each step.
uint32_t EmShift(bool left, int slot, uint32_t v, uint16_t count) {
  int width = (slot == 0 || slot == 6) ? 8 : (slot == 1 || slot == 7) ? 16 : 32;
  uint32_t mask = width == 32 ? 0xFFFFFFFFu : (uint32_t(1) << width) - 1;
  v &= mask;
  // After 32 steps a value of any of these widths has reached 0, so capping the count at 40
  // changes no result and keeps a count such as 65535 from looping that long.
  int steps = count > 40 ? 40 : count;
  for (int i = 0; i < steps; ++i) {
    if (left) {
      v = (v << 1) & mask;
    } else if (slot == 7) {
      // Division rounds toward zero where an arithmetic shift rounds down: -5 shifted by 2 goes to
      // -2 and then -1, not to -2.
      v = uint16_t(int16_t(v) / 2);
    } else if (slot == 2) {
      v = uint32_t(int32_t(v) / 2);
    } else {
      v >>= 1;
    }
  }
  return v & mask;
}

// The count lies on top of the value. Each width gets them differently: the byte forms have the
// count fetched and pop the value here, the word forms have both fetched, and the 32-bit forms pop
// both here. Slot 8 also pushes its own result, because its row names none.
void EmShiftOp(uint8_t op, EmSlots& s) {
  bool left = op < 0xAD;
  int slot = op - (left ? 0xA4 : 0xAD);
  uint16_t count = 0;
  if (slot == 0 || slot == 6) {
    count = s.w[0];
    uint16_t v = 0;
    PopByte(&v);
    if (em_error) return;
    s.rb = uint16_t(EmShift(left, slot, v, count));
  } else if (slot == 1 || slot == 7) {
    s.rw = uint16_t(EmShift(left, slot, s.w[1], s.w[0]));
  } else {
    PopWord(&count);
    uint32_t v = 0;
    if (!em_error) PopCard32(&v);
    if (em_error) return;
    uint32_t r = EmShift(left, slot, v, count);
    if (slot == 8)
      PushCard32(r);
    else
      s.rl = r;
  }
}

// ---- stack, selection and address operations -----------------------------------------------

void EmPopItems(int n, uint16_t* out) {  // out[0] = the top item
  // Stops at the first underflow and leaves the rest of out unset, so callers must test em_error
  // before using it.
  for (int i = 0; i < n && !em_error; ++i) PopWord(&out[i]);
}
void EmPushItems(int n, const uint16_t* in) {  // in[0] = the top item; pushed deepest first
  for (int i = n - 1; i >= 0 && !em_error; --i) PushWord(in[i]);
}

void EmSwap(uint8_t op, EmSlots& s) {
  switch (op) {
    // w[0] was on top, so pushing it first puts it underneath. The wider cases work the same way.
    case 0xBE: PushWord(s.w[0]); PushWord(s.w[1]); break;
    case 0xBF: PushCard32(s.l[0]); PushCard32(s.l[1]); break;
    case 0xC0: PushFarPtr(s.fp[0]); PushFarPtr(s.fp[1]); break;
    case 0xC1: PushQuad(s.q[0]); PushQuad(s.q[1]); break;
    default: PushTenBytes(s.t[0]); PushTenBytes(s.t[1]); break;
  }
}

// Copies the top n items as one block, keeping their order; with n = 2 it doubles a 32-bit value.
// n may be at most 5, the size of the buffer.
void EmDup(int n) {
  uint16_t v[5];
  EmPopItems(n, v);
  if (em_error) return;
  EmPushItems(n, v);
  EmPushItems(n, v);
}

// Selector step of 16:16 huge pointers and the range check of a real-mode target.
uint16_t EmSelectorUnit() { return dbg::TargetEnvKind == 0 ? 0x1000 : 8; }
bool EmCheckSelector(int64_t sel, uint16_t* out) {
  // Only with TargetEnvKind 0 is a selector outside 0..0xFFFF an error. In other environments the
  // low 16 bits are kept.
  if (dbg::TargetEnvKind == 0 && (sel < 0 || sel > 0xFFFF)) {
    RaiseError(kErrInvalidAddress);
    return false;
  }
  *out = uint16_t(sel);
  return true;
}

void EmAddrAddLong() {
  uint32_t k = 0;
  PopCard32(&k);
  dbg::TargetAddrRec a;
  if (!em_error) PopAddress(&a);
  if (em_error) return;
  if (ExprAddrKind == 3) {
    uint64_t t = uint64_t(a.offset & 0xFFFF) + k;
    uint32_t off = uint32_t(t % 65535);
    uint64_t steps = t / 65535;
    uint16_t sel;
    if (!EmCheckSelector(int64_t(uint32_t(a.segment + steps * EmSelectorUnit())), &sel)) return;
    a.segment = sel;
    a.offset = off;
  } else {
    // Only the offset moves and it wraps at 32 bits, so a negative distance works as an unsigned
    // one: 0x401000 plus 0xFFFFFFFC gives 0x400FFC.
    a.offset += k;
  }
  PushAddress(a);
}

// Takes a 32-bit amount, low word on top, from the selector and offset pair beneath it. With an
// ExprAddrKind other than 3 it returns before popping anything. The selector is pushed before the
// offset, the layout that PopAddress expects for this kind.
void EmHugeDiff() {
  if (ExprAddrKind != 3) return;
  uint16_t l = 0, h = 0, o = 0, sel = 0;
  PopWord(&l);
  if (!em_error) PopWord(&h);
  if (!em_error) PopWord(&o);
  if (!em_error) PopWord(&sel);
  if (em_error) return;
  uint32_t off;
  uint32_t hh = h;
  if (o >= l) {
    off = uint32_t(o - l);
  } else {
    off = uint32_t(o) + 65535 - l;
    hh += 1;
  }
  uint16_t ns;
  // The unsigned subtraction is read back as signed, so going below selector 0 shows up as a
  // negative number. With TargetEnvKind 0, selector 0x0500 less one step of 0x1000 is -0xB00 and
  // raises the invalid address error.
  if (!EmCheckSelector(int64_t(int32_t(uint32_t(sel) - hh * EmSelectorUnit())), &ns)) return;
  PushWord(ns);
  PushWord(uint16_t(off));
}

// Adds or subtracts the offsets only; the selector of the deeper, left address is kept. With an
// ExprAddrKind other than 4 the stack is left untouched.
void EmFlatAddrOp(bool add) {
  if (ExprAddrKind != 4) return;
  dbg::TargetAddrRec b, a;
  PopAddress(&b);
  if (!em_error) PopAddress(&a);
  if (em_error) return;
  a.offset = add ? a.offset + b.offset : a.offset - b.offset;
  PushAddress(a);
}

// Pops a procedure number and then its module, and looks for that pair on the call list up to
// index 64. The first match wins when a procedure is listed more than once. The frame offset is
// pushed in one item or two, depending on ExprAddrKind.
void EmScopeBase() {
  uint16_t proc = 0, module = 0;
  PopWord(&proc);
  if (!em_error) PopWord(&module);
  if (em_error) return;
  for (uint16_t i = CallList::FirstIndex(); i <= 64; ++i) {
    if (CallList::GetModule(i) == module && CallList::GetProc(i) == proc) {
      PushOffset(CallList::GetFrameAddr(i).offset);
      return;
    }
  }
  RaiseError(kErrScopeNotFound);
}

void EmBlockCompare(uint8_t op, EmSlots& s) {
  uint16_t n = s.w[0];
  dbg::TargetAddrRec a = s.a[0], b = s.a[1];
  bool eq = op == 0x96;
  // Starts with the answer for blocks without a difference, 1 for 0x96 and 0 for 0x97, and the
  // loop ends as soon as a differing byte flips it. A length of 0 therefore compares as equal.
  uint16_t result = eq ? 1 : 0;
  while (n > 0 && result == (eq ? 1 : 0)) {
    uint16_t x = 0, y = 0;
    Kernel::ReadByte(a, &x);
    Kernel::ReadByte(b, &y);
    bool same = (x & 0xFF) == (y & 0xFF);
    result = eq ? (same ? 1 : 0) : (same ? 0 : 1);
    --n;
    TargetArith::AddrAddCard(a, a, 1);
    TargetArith::AddrAddCard(b, b, 1);
  }
  s.rbool = result;
}

void EmSaveRestore(uint8_t op) {
  uint16_t n = 0;
  PopWord(&n);
  if (em_error) return;
  if (op == 0xE2) {
    // Popping here and pushing there reverses the block, and 0xE3 reverses it again. Items 1 2 3
    // with 3 on top are saved as 3 2 1 and come back as 1 2 3.
    for (uint16_t i = 0; i < n && !em_error; ++i) {
      uint16_t v = 0;
      PopWord(&v);
      if (!em_error) AuxPush(v);
    }
  } else if (op == 0xE3) {
    for (uint16_t i = 0; i < n && !em_error; ++i) {
      uint16_t v = AuxPop();
      if (!em_error) PushWord(v);
    }
  } else {
    // Chooses between two saved blocks of n words each. A non-zero condition drops the block saved
    // last and restores the one saved first; zero restores the last and drops the first. Both
    // blocks leave the second stack either way, so it stays balanced.
    uint16_t c = 0;
    PopWord(&c);
    if (em_error) return;
    if (c != 0) {
      for (uint16_t i = 0; i < n && !em_error; ++i) AuxPop();
      for (uint16_t i = 0; i < n && !em_error; ++i) {
        uint16_t v = AuxPop();
        if (!em_error) PushWord(v);
      }
    } else {
      for (uint16_t i = 0; i < n && !em_error; ++i) {
        uint16_t v = AuxPop();
        if (!em_error) PushWord(v);
      }
      for (uint16_t i = 0; i < n && !em_error; ++i) AuxPop();
    }
  }
}

void EmLoad(uint8_t op, EmSlots& s) {
  dbg::TargetAddrRec a = s.a[0];
  uint8_t b[10] = {};
  switch (op) {
    case 0x05: {
      uint16_t v = 0;
      Kernel::ReadByte(a, &v);
      s.rb = v & 0xFF;
      return;
    }
    case 0x06: Kernel::ReadWord(a, b); s.rw = uint16_t(b[0] | b[1] << 8); return;
    case 0x07: Kernel::ReadLong(a, b); s.rl = uint32_t(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24); return;
    case 0x08: Kernel::ReadFarPtr(a, b); break;
    case 0x09: Kernel::ReadQuad(a, b); break;
    default: Kernel::ReadTenBytes(a, b); break;
  }
  // The three wider loads share one step that joins the bytes into words, low byte first, in the
  // result field that the opcode's row pushes.
  uint16_t* dest = op == 0x08 ? s.rfp : op == 0x09 ? s.rq : s.rt;
  int n = op == 0x08 ? 3 : op == 0x09 ? 4 : 5;
  for (int i = 0; i < n; ++i) dest[i] = uint16_t(b[2 * i] | b[2 * i + 1] << 8);
}

void EmExecute(uint8_t op, const CompiledExprRec* rec, uint16_t* pc, EmSlots& s) {
  // In a regular family the quotient by nine is the operation and the remainder the type: 0x37 is
  // 10 past 0x2D, which gives family 1, subtract, and slot 1, word.
  if (op >= 0x2D && op <= 0x50) {
    EmArith((op - 0x2D) / 9, (op - 0x2D) % 9, s);
    return;
  }
  if (op >= 0x57 && op <= 0x5F) {
    int slot = op - 0x57;
    if (slot >= 3 && slot <= 5) return;
    EmArith(4, slot, s);
    return;
  }
  if (op >= 0x60 && op <= 0x95) {
    // Translates the order of the opcode families into the relation codes of EmRelate. 0x6A is 10
    // past 0x60, so family 1 becomes code 5, not equal, on slot 1.
    static const int kRel[6] = {2, 5, 0, 1, 4, 3};  // Eq, Ne, Gt, Ge, Lt, Le
    EmCompare(kRel[(op - 0x60) / 9], (op - 0x60) % 9, s);
    return;
  }
  // Stores, and the target calls below, have empty rows, so EmFetch and EmPushResult do nothing
  // for them. Taking operands and leaving a result is up to Store and CallTarget.
  if (op >= 0x0B && op <= 0x19) {
    Store(op);
    return;
  }
  if (op >= 0x1A && op <= 0x29) {
    CallTarget(op, rec, &em_run.saved, &em_run.work, &s.rw);
    return;
  }
  if ((op >= 0xA4 && op <= 0xA6) || (op >= 0xAA && op <= 0xAF) || (op >= 0xB3 && op <= 0xB5)) {
    EmShiftOp(op, s);
    return;
  }
  switch (op) {
    case 0x00: ReadCodeWord(&s.rw, rec, pc); break;
    case 0x01: ReadCodeByte(&s.rb, rec, pc); break;
    case 0x02: {
      uint16_t sel = 0;
      ReadCodeWord(&sel, rec, pc);
      uint32_t off = 0;
      // The selector is followed by a 16-bit offset for kind 3 and a 32-bit one otherwise, so the
      // instruction is five or seven bytes long. ExprAddrKind must be the same as when the code
      // was generated, or every later opcode is read from the wrong place.
      if (ExprAddrKind == 3) {
        uint16_t w = 0;
        ReadCodeWord(&w, rec, pc);
        off = w;
      } else {
        ReadCodeLong(&off, rec, pc);
      }
      s.ra = dbg::MakeAddr(AddrTag(), sel, off);
      break;
    }
    case 0x03: {
      uint16_t n = 0;
      ReadCodeWord(&n, rec, pc);
      GetRegister(n, &s.rl);
      break;
    }
    case 0x04: {
      uint16_t n = 0;
      ReadCodeWord(&n, rec, pc);
      GetFpuRegister(n, &s.rr);
      break;
    }
    case 0x05: case 0x06: case 0x07: case 0x08: case 0x09: case 0x0A: EmLoad(op, s); break;
    case 0x2A: EmScopeBase(); break;
    case 0x51: {
      uint16_t v = 0;
      PopByte(&v);
      if (!em_error) s.rb = uint16_t((0x100 - (v & 0xFF)) & 0xFF);
      break;
    }
    case 0x52: s.rw = uint16_t(0x10000 - s.w[0]); break;
    case 0x53: {
      uint32_t v = 0;
      PopCard32(&v);
      if (!em_error) s.rl = uint32_t(0) - v;
      break;
    }
    case 0x54: case 0x55: case 0x56: s.rr = -s.r[0]; break;
    case 0x96: case 0x97: EmBlockCompare(op, s); break;
    case 0x98: s.rb = uint16_t(s.b[1] & s.b[0] & 0xFF); break;
    case 0x99: s.rw = uint16_t(s.w[1] & s.w[0]); break;
    case 0x9A: s.rl = s.l[1] & s.l[0]; break;
    case 0x9B: s.rb = uint16_t((s.b[1] | s.b[0]) & 0xFF); break;
    case 0x9C: s.rw = uint16_t(s.w[1] | s.w[0]); break;
    case 0x9D: s.rl = s.l[1] | s.l[0]; break;
    case 0x9E: {
      uint16_t v = 0;
      PopByte(&v);
      if (!em_error) s.rb = uint16_t(~v & 0xFF);
      break;
    }
    case 0x9F: s.rw = uint16_t(~s.w[0]); break;
    case 0xA0: s.rl = s.l[0] ^ em_fullSet32; break;
    case 0xA1: s.rb = uint16_t((s.b[1] ^ s.b[0]) & 0xFF); break;
    case 0xA2: s.rw = uint16_t(s.w[1] ^ s.w[0]); break;
    case 0xA3: s.rl = s.l[1] ^ s.l[0]; break;
    case 0xB6: case 0xB7: case 0xB8: case 0xB9: case 0xBA: case 0xBB: SetOp(op, &s.rw); break;
    case 0xBC: {
      uint16_t off = 0;
      ReadCodeWord(&off, rec, pc);
      // Turns an offset from the code into an address inside the data area that Run placed on the
      // target's stack for this run.
      TargetArith::AddrAddCard(s.ra, em_run.dataBase, off);
      break;
    }
    case 0xBD: {
      // The condition is on top, then the value for zero, then the value for non-zero. Both values
      // were computed before this point, and each is one item wide; wider ones can be chosen with
      // 0xE1.
      uint16_t c = 0, b = 0, a = 0;
      PopWord(&c);
      if (!em_error) PopWord(&b);
      if (!em_error) PopWord(&a);
      if (!em_error) s.rw = c ? a : b;
      break;
    }
    case 0xBE: case 0xBF: case 0xC0: case 0xC1: case 0xC2: EmSwap(op, s); break;
    case 0xC3: EmDup(1); break;
    case 0xC4: EmDup(2); break;
    case 0xC5: EmDup(3); break;
    case 0xC6: EmDup(4); break;
    case 0xC7: EmDup(5); break;
    case 0xC8: {
      // Brings the third item to the top: a b c with c on top becomes b c a.
      uint16_t v[3];  // v[0] = c (top), v[1] = b, v[2] = a
      EmPopItems(3, v);
      if (em_error) break;
      PushWord(v[1]);
      PushWord(v[0]);
      PushWord(v[2]);
      break;
    }
    case 0xC9: {
      // The same rotation with two-item values: w X Y becomes X Y w, and X and Y keep their word
      // order.
      uint16_t v[5];  // v[0], v[1] = Y; v[2], v[3] = X; v[4] = w
      EmPopItems(5, v);
      if (em_error) break;
      PushWord(v[3]);
      PushWord(v[2]);
      PushWord(v[1]);
      PushWord(v[0]);
      PushWord(v[4]);
      break;
    }
    case 0xCA: {
      uint16_t v = 0;
      PopWord(&v);
      break;
    }
    // Both operands have already been evaluated and popped, so nothing is skipped here on account
    // of the left one.
    case 0xCB: s.rb = ((s.b[1] & 0xFF) && (s.b[0] & 0xFF)) ? 1 : 0; break;
    case 0xCC: s.rb = ((s.b[1] & 0xFF) || (s.b[0] & 0xFF)) ? 1 : 0; break;
    // The low bit alone decides: 0 gives 1 and 1 gives 0. The operand has to be a 0 or 1 truth
    // byte.
    case 0xCD: s.rb = uint16_t(((s.b[0] & 0xFF) + 1) % 2); break;
    case 0xCE: s.rw = s.b[0] & 0xFF; break;
    // Sign-extends, so 0xFE becomes 0xFFFE, where 0xCE would give 0x00FE.
    case 0xCF: s.rw = uint16_t(int16_t(int8_t(s.b[0] & 0xFF))); break;
    case 0xD0: s.rl = uint32_t(int32_t(int16_t(s.w[0]))); break;
    case 0xD1: s.rl = s.w[0]; break;
    // The change of width happens in the fetch and push of the table row; between them the value
    // is a plain double.
    case 0xD2: case 0xD3: case 0xD4: case 0xD5: s.rr = s.r[0]; break;
    case 0xD6: RealConv::ShortToDouble(int16_t(s.w[0]), &s.rr); break;
    case 0xD7: s.rr = double(s.w[0]); break;
    case 0xD8: s.rr = double(s.l[0]); break;
    case 0xD9: RealConv::LongToDouble(int32_t(s.l[0]), &s.rr); break;
    case 0xDA: {
      int16_t v = 0;
      RealConv::DoubleToShort(s.r[0], &v);
      s.rw = uint16_t(v);
      break;
    }
    case 0xDB: {
      int32_t v = 0;
      RealConv::DoubleToLong(s.r[0], &v);
      s.rl = uint32_t(v);
      break;
    }
    case 0xDC: EmAddrAddLong(); break;
    case 0xDD: EmHugeDiff(); break;
    case 0xDE: EmFlatAddrOp(true); break;
    case 0xDF: EmFlatAddrOp(false); break;
    case 0xE1: case 0xE2: case 0xE3: EmSaveRestore(op); break;
    default: break;  // opcodes without effect
  }
}

}  // namespace

// ---- state and errors ----------------------------------------------------------------------

RunRegs& CurrentRun() { return em_run; }

// Clears both stacks and the error flag, but leaves the last error text readable.
void ResetStack() {
  for (uint16_t& v : em_stack) v = 0xFFFF;
  em_count = 0;
  em_auxCount = 0;
  em_error = false;
}

// A number outside the table still sets the flag, with an empty text. A second error replaces the
// text of the first.
void RaiseError(int n) {
  em_error = true;
  const char* m = n >= 0 && n < 12 ? kEmMessages[n] : "";
  size_t len = strlen(m);
  if (len > 35) len = 35;
  memcpy(em_errorText, m, len);
  em_errorText[len] = 0;
}
bool ErrorFlag() { return em_error; }
const char* ErrorText() { return em_errorText; }
const char* MessageText(int n) { return n >= 0 && n < 12 ? kEmMessages[n] : ""; }

uint16_t Count() { return em_count; }
uint16_t Item(int index) { return index >= 0 && index < kStackItems ? em_stack[index] : 0xFFFF; }

uint16_t CurrentThreadIndex() { return Threads::Current(); }
uint8_t AddrTag() { return ExprAddrKind == 3 ? dbg::AddrSegmented : dbg::AddrFlat; }

// ---- pops and pushes -----------------------------------------------------------------------

void PopWord(uint16_t* out) {
  if (em_count == 0) {
    RaiseError(kErrUnderflow);
    return;
  }
  --em_count;
  *out = em_stack[em_count];
  em_stack[em_count] = 0xFFFF;
}
void PopByte(uint16_t* out) {
  uint16_t v = 0;
  PopWord(&v);
  if (!em_error) *out = v & 0xFF;
}
namespace {
// Does not put back what it has popped: on underflow the items already taken are gone and the rest
// of out is unset.
void EmPopN(uint16_t* out, int n) {
  for (int i = 0; i < n; ++i) {
    if (em_count == 0) {
      RaiseError(kErrUnderflow);
      return;
    }
    PopWord(&out[i]);
  }
}
void EmPushN(const uint16_t* v, int n) {  // v[0] is the lowest word; pushed highest first
  // Pushing the highest word first leaves the lowest on top: 0x12345678 goes in as 0x1234 and then
  // 0x5678, and EmPopN returns it lowest word first. An overflow halfway leaves the words already
  // pushed.
  for (int i = n - 1; i >= 0; --i) {
    if (em_count >= kStackItems) {
      RaiseError(kErrOverflow);
      return;
    }
    em_stack[em_count++] = v[i];
  }
}
}  // namespace
void PopLong(uint16_t out[2]) { EmPopN(out, 2); }
void PopFarPtr(uint16_t out[3]) { EmPopN(out, 3); }
void PopQuad(uint16_t out[4]) { EmPopN(out, 4); }
void PopTenBytes(uint16_t out[5]) { EmPopN(out, 5); }
void PopInt32(int32_t* out) {
  uint16_t w[2];
  EmPopN(w, 2);
  if (!em_error) *out = int32_t(uint32_t(w[0]) | uint32_t(w[1]) << 16);
}
void PopCard32(uint32_t* out) {
  uint16_t w[2];
  EmPopN(w, 2);
  // The output is written only on success, so the caller keeps its own starting value after an
  // underflow.
  if (!em_error) *out = uint32_t(w[0]) | uint32_t(w[1]) << 16;
}
void PopReal4(uint16_t out[2]) { EmPopN(out, 2); }
void PopReal8(uint16_t out[4]) { EmPopN(out, 4); }
void PopReal10(uint16_t out[5]) { EmPopN(out, 5); }
void PopAddress(dbg::TargetAddrRec* out) {
  if (ExprAddrKind == 3) {
    uint16_t off = 0, sel = 0;
    PopWord(&off);
    if (!em_error) PopWord(&sel);
    if (!em_error) *out = dbg::MakeAddr(dbg::AddrSegmented, sel, off);
  } else if (ExprAddrKind == 4) {
    uint32_t off = 0;
    uint16_t sel = 0;
    PopCard32(&off);
    if (!em_error) PopWord(&sel);
    if (!em_error) *out = dbg::MakeAddr(dbg::AddrFlat, sel, off);
  } else {
    // Other kinds have no stack form. Nothing is popped and only the tag is set, which matches
    // PushAddress pushing nothing for them.
    out->tag = ExprAddrKind == 5 ? 5 : dbg::AddrInvalid;
  }
}

void PushWord(uint16_t v) { EmPushN(&v, 1); }
void PushLong(const uint16_t v[2]) { EmPushN(v, 2); }
void PushFarPtr(const uint16_t v[3]) { EmPushN(v, 3); }
void PushQuad(const uint16_t v[4]) { EmPushN(v, 4); }
void PushTenBytes(const uint16_t v[5]) { EmPushN(v, 5); }
void PushInt32(int32_t v) { PushCard32(uint32_t(v)); }
void PushCard32(uint32_t v) {
  uint16_t w[2] = {uint16_t(v), uint16_t(v >> 16)};
  EmPushN(w, 2);
}
namespace {
void EmPushBytes(const uint8_t* b, int words) {
  uint16_t w[5];
  for (int i = 0; i < words; ++i) w[i] = uint16_t(b[2 * i] | b[2 * i + 1] << 8);
  EmPushN(w, words);
}
}  // namespace
void PushReal4(const uint8_t v[4]) { EmPushBytes(v, 2); }
void PushReal8(const uint8_t v[8]) { EmPushBytes(v, 4); }
void PushReal10(const uint8_t v[10]) { EmPushBytes(v, 5); }
void PushAddress(dbg::TargetAddrRec a) {
  if (ExprAddrKind == 3) {
    uint16_t w[2] = {uint16_t(a.offset), a.segment};
    EmPushN(w, 2);
  } else if (ExprAddrKind == 4) {
    uint16_t w[3] = {uint16_t(a.offset), uint16_t(a.offset >> 16), a.segment};
    EmPushN(w, 3);
  }
}
void PushOffset(uint32_t v) {
  if (ExprAddrKind == 3)
    PushWord(uint16_t(v));
  else
    PushCard32(v);
}

void Drop(uint16_t n) {
  // Checked before anything is removed, so a count that is too large leaves the stack whole.
  if (n > em_count) {
    RaiseError(kErrUnderflow);
    return;
  }
  for (uint16_t i = 0; i < n; ++i) em_stack[--em_count] = 0xFFFF;
}
void Peek(uint16_t* out, uint16_t depth) {
  // Depth 1 is the top item; 0 is an error, not another name for the top.
  if (depth == 0 || depth > em_count) {
    RaiseError(kErrUnderflow);
    return;
  }
  *out = em_stack[em_count - depth];
}
void Poke(uint16_t v, uint16_t depth) {
  if (depth == 0 || depth > em_count) {
    RaiseError(kErrUnderflow);
    return;
  }
  em_stack[em_count - depth] = v;
}

void ReadCodeByte(uint16_t* out, const CompiledExprRec* rec, uint16_t* pc) {
  *out = rec->code[*pc];
  *pc = uint16_t(*pc + 1);
}
void ReadCodeWord(uint16_t* out, const CompiledExprRec* rec, uint16_t* pc) {
  *out = uint16_t(rec->code[*pc] | rec->code[*pc + 1] << 8);
  *pc = uint16_t(*pc + 2);
}
void ReadCodeLong(uint32_t* out, const CompiledExprRec* rec, uint16_t* pc) {
  const uint8_t* p = rec->code + *pc;
  *out = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  *pc = uint16_t(*pc + 4);
}

void AuxPush(uint16_t v) {
  if (em_auxCount >= kAuxItems) {
    RaiseError(kErrOverflow);
    return;
  }
  em_aux[em_auxCount++] = v;
}
uint16_t AuxPop() {
  if (em_auxCount == 0) {
    RaiseError(kErrUnderflow);
    // The 0 is only a filler: callers have to test the error flag before using it.
    return 0;
  }
  return em_aux[--em_auxCount];
}
uint16_t AuxCount() { return em_auxCount; }

// ---- refresh after calls -------------------------------------------------------------------

void RequestRefresh(uint32_t mask) { em_pendingRefresh |= mask; }
void EnterEvaluation() { ++em_evalDepth; }
void LeaveEvaluation() {
  if (em_evalDepth > 0) --em_evalDepth;
  if (em_evalDepth == 0 && em_pendingRefresh) {
    // The mask is copied and cleared before the call, so an evaluation started by the refresh does
    // not repeat it, and bits requested meanwhile wait for the next time the depth returns to 0.
    uint32_t mask = em_pendingRefresh;
    em_pendingRefresh = 0;
    ViewMgr::RefreshKinds(mask);
  }
}

// ---- the interpreter loop ------------------------------------------------------------------

void Run(const CompiledExprRec* rec, bool* ok) {
  EnterEvaluation();
  uint16_t thread = CurrentThreadIndex();
  em_run.work = RegSetRec();
  Kernel::GetRegisters(thread, &em_run.work);
  uint32_t espBefore = em_run.work.esp;
  bool lowered = false;
  // Without a data area the base stays at the target's current stack pointer; with one,
  // PushDataArea is given both the registers and the base to update.
  em_run.dataBase = dbg::MakeAddr(AddrTag(), em_run.work.ss.selector, em_run.work.esp);
  if (rec && rec->data && rec->dataLength > 0) {
    PushDataArea(rec->data, rec->dataLength, &em_run.work, &em_run.dataBase);
    lowered = true;
  }
  em_error = false;
  uint16_t pc = 0;
  EmSlots s{};
  // A null record counts as code of length 0: the loop does not run, nothing is pushed and ok
  // becomes true.
  int length = rec ? int(rec->codeLength) : 0;
  while (!em_error && int(pc) <= length - 1) {
    uint8_t op = rec->code[pc];
    pc = uint16_t(pc + 1);
    EmFetch(op, s);
    if (em_error) break;
    EmExecute(op, rec, &pc, s);
    // Leaving before the push keeps a half-computed result off the stack.
    if (em_error) break;
    EmPushResult(op, s);
  }
  if (lowered) {
    // The program resumes with the stack pointer at which it stopped.
    RegSetRec r;
    // The registers are read afresh instead of writing back the copy from the start, so changes
    // made to them during the run survive and only esp is put back.
    Kernel::GetRegisters(thread, &r);
    r.esp = espBefore;
    Kernel::SetRegisters(thread, &r);
  }
  *ok = !em_error;
  // Comes last, after the stack pointer is restored, because leaving the outermost evaluation may
  // refresh views.
  LeaveEvaluation();
}

}  // namespace ExprMachine
