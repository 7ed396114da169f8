// The expression stack machine run on hand-built code against a target held in memory: the stack
// rules and errors, every typed opcode family and slot against a reference written from the
// width, signedness, shift and floor rules, the stack, selection and address operations, target
// access, calls into the program and sets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "dbg/exprsupport.h"
#include "dbg/stores.h"
#include "dbg/viewmgr.h"
#include "exprmachine.h"
#include "exprtestkit.h"
#include "realconv.h"
#include "sym/calllist.h"

namespace {

using exprtest::Hex;
using exprtest::ItemsText;
using exprtest::RunCode;

// Feeds short byte programs, written as hex text, to the expression machine through RunCode and
// compares the returned items, the error text and the state left in the target. Fixed programs go
// through ExpectCases; generated ones are built by PushCode and checked against the words that
// Reference and ItemsOf predict independently. The call tests replace the run-control hooks, so
// the "program" is a lambda editing the target's registers. The machine works on process-wide
// state such as the address kind, the hooks, the call list and the session, so the fixture clears
// part of it and a test sets whatever other mode it needs before running code.
class ExprMachineTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so memory and registers written by one
  // test do not reach the next.
  exprtest::MemTarget target;
  // The hook log is emptied last because the call tests compare the whole of Calls() with an
  // expected list, where an entry left from earlier would count as a mismatch.
  void SetUp() override {
    CurSel::Reset();
    DbgCtx::Reset();
    CallList::Clear();
    ExecHooks::InstallDefaults();
    ExecHooks::Calls().clear();
  }
  // Hooks set by a test capture its locals by reference or by a SimFunction pointer, so they must
  // be replaced once the test body has ended. The environment kind goes back to 3 because some
  // tests switch it to 0 or 1.
  void TearDown() override {
    dbg::TargetEnvKind = 3;
    ExecHooks::InstallDefaults();
  }
};

// One table row. The code is hex bytes; the items are four-digit hex words separated by blanks, in
// the form ItemsText gives.
struct CodeCase {
  const char* code;
  const char* items;  // deepest first
  const char* error;  // "" when the run succeeds
};

// Items are compared for failing rows too, because what stays on the stack after an error is part
// of the behaviour: most errors expect nothing, but the large-set range errors expect the set
// itself. EXPECT is used rather than ASSERT so that one bad row does not hide the rest, and the
// code text identifies the row.
void ExpectCases(const std::vector<CodeCase>& cases) {
  for (const CodeCase& c : cases) {
    exprtest::RunResult r = RunCode(Hex(c.code));
    // Looks at the first character of the error text: an empty string means the run must succeed.
    EXPECT_EQ(r.ok, *c.error == 0) << c.code;
    EXPECT_EQ(r.error, c.error) << c.code;
    EXPECT_EQ(ItemsText(r), c.items) << c.code;
  }
}

TEST_F(ExprMachineTest, StackRulesAndErrors) {
  // Opcode 01 pushes a byte and 00 a word, low byte first, each as one item. Results are cut to
  // the operand width: C8 + 64 is 12C, kept as 002C. The CD row maps 0, 1 and 2 to 1, 0 and 1, so
  // 2 counts as false there. The last row shows five opcodes that neither need an item nor leave
  // one; 5A and A7 are the real slots of the mod and left-shift families.
  ExpectCases({
      {"01 C8 01 64 2D", "002C", ""},
      {"00 FF FF 00 01 00 2E", "0000", ""},
      {"00 05 00 00 00 00 49", "", "Divide by zero"},
      {"", "", ""},
      {"E4 00 07 00 FF", "0007", ""},  // opcodes above 0xE3 are skipped
      {"CA", "", "Expr. stack underflow"},
      {"00 01 00 2D", "", "Expr. stack underflow"},  // the Byte add finds one item
      {"01 00 CD 01 01 CD 01 02 CD", "0001 0000 0001", ""},
      {"2B 2C 5A E0 A7", "", ""},
  });
  // The 130th item overflows; the 129 before it stay.
  std::string code;
  for (int i = 0; i < 130; ++i) code += "00 34 12 ";
  exprtest::RunResult r = RunCode(Hex(code));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "Expr. stack overflow");
  EXPECT_EQ(r.items.size(), 129u);
  // Every pop leaves 0xFFFF in the freed item.
  RunCode(Hex("00 11 11 00 22 22 CA"));
  // Two words were pushed and one dropped. Item counts from the bottom, so index 1 is the place
  // just freed above the surviving 0x1111.
  EXPECT_EQ(ExprMachine::Count(), 1);
  EXPECT_EQ(ExprMachine::Item(1), 0xFFFF);
  // A reset must overwrite the whole array, not just set the count to zero, so each place is read
  // back.
  ExprMachine::ResetStack();
  for (int i = 0; i < ExprMachine::kStackItems; ++i) ASSERT_EQ(ExprMachine::Item(i), 0xFFFF);
}

// ---- typed families against a reference ----------------------------------------------------

struct RefValue {
  // May hold more bits than the slot has; PushCode, Reference and ItemsOf each cut it to the
  // slot's width.
  uint32_t bits = 0;  // integer slots
  double real = 0;    // real slots
};

// A slot is the number added to a family's first opcode to choose the operand type: 0, 1 and 2 are
// 8, 16 and 32 bits, 3 to 5 are REAL4, REAL8 and REAL10, and 6 to 8 are the integer widths again.
// With add starting at 0x2D, 0x2E is therefore the 16-bit add. Which integer slots are signed
// depends on the family; see ArithSigned and CompareValue.
bool IsRealSlot(int s) { return s >= 3 && s <= 5; }
// Meant for integer slots; a real slot would fall through to 32.
int WidthOf(int s) { return (s == 0 || s == 6) ? 8 : (s == 1 || s == 7) ? 16 : 32; }

// Code that pushes a value of the slot's kind.
std::string PushCode(int slot, const RefValue& v) {
  char b[64];
  std::string out;
  // Emits one word literal, opcode 00 followed by the low and then the high byte.
  auto lit = [&](uint16_t w) {
    snprintf(b, sizeof b, "00 %02X %02X ", w & 0xFF, w >> 8);
    out += b;
  };
  if (slot == 0 || slot == 6) {
    snprintf(b, sizeof b, "01 %02X ", v.bits & 0xFF);
    return b;
  }
  if (slot == 1 || slot == 7) {
    lit(uint16_t(v.bits));
    return out;
  }
  // The high word is pushed first so that the low word ends on top: 0x12345678 becomes 00 34 12 00
  // 78 56.
  if (slot == 2 || slot == 8) {
    lit(uint16_t(v.bits >> 16));
    lit(uint16_t(v.bits));
    return out;
  }
  // Ten bytes fit the largest layout, REAL10. The word counts 2, 4 and 5 are the sizes of the
  // three real formats in stack items.
  uint8_t bytes[10] = {};
  int words = slot == 3 ? 2 : slot == 4 ? 4 : 5;
  if (slot == 3) RealConv::DoubleToFloat(v.real, bytes);
  if (slot == 4) memcpy(bytes, &v.real, 8);
  if (slot == 5) RealConv::DoubleToExtended(v.real, bytes);
  // Goes from the most significant word down, the same order as for 32-bit integers, so the lowest
  // word lies on top.
  for (int i = words - 1; i >= 0; --i) lit(uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8));
  return out;
}

// The items a value of the slot's kind leaves on the stack.
std::string ItemsOf(int slot, const RefValue& v) {
  char b[64];
  if (slot == 0 || slot == 6 || slot == 1 || slot == 7) {
    // A byte takes a whole item whose upper half is zero, so 0xFFFFFF80 in slot 0 reads 0080.
    snprintf(b, sizeof b, "%04X", v.bits & (WidthOf(slot) == 8 ? 0xFF : 0xFFFF));
    return b;
  }
  if (slot == 2 || slot == 8) {
    snprintf(b, sizeof b, "%04X %04X", v.bits >> 16, v.bits & 0xFFFF);
    return b;
  }
  // Reals are turned into their raw words, so later comparisons are by bit pattern: 0.0 and -0.0
  // differ, and a NaN matches another NaN with the same bits, which a numeric comparison would
  // never allow.
  uint8_t bytes[10] = {};
  int words = slot == 3 ? 2 : slot == 4 ? 4 : 5;
  if (slot == 3) RealConv::DoubleToFloat(v.real, bytes);
  if (slot == 4) memcpy(bytes, &v.real, 8);
  if (slot == 5) RealConv::DoubleToExtended(v.real, bytes);
  std::string out;
  for (int i = words - 1; i >= 0; --i) {
    snprintf(b, sizeof b, "%s%04X", out.empty() ? "" : " ", bytes[2 * i] | bytes[2 * i + 1] << 8);
    out += b;
  }
  return out;
}

// The value as the machine sees it after it was pushed (reals pass through their layout).
double RealAsStored(int slot, double x) {
  // Pushing through REAL4 rounds the operand before the operation sees it. The sample 1e-300
  // becomes 0 here, so the reference must expect a division by it to be refused. REAL8 and REAL10
  // hold a double exactly.
  if (slot == 3) return double(float(x));
  return x;
}

// Operand value for division and modulo. Slots 7 and 2 are signed; 0, 1, 6 and 8 are unsigned, so
// FF in slot 6 is 255 while FFFF in slot 7 is -1. The 32-bit mask is written out because shifting
// a 32-bit 1 by 32 is undefined.
int64_t ArithSigned(int slot, uint32_t v) {
  switch (slot) {
    case 7: return int16_t(v);
    case 2: return int32_t(v);
    default: return v & (WidthOf(slot) == 32 ? 0xFFFFFFFFu : (1u << WidthOf(slot)) - 1);
  }
}
// Operand value for the relations, where the signed slots are 6, 7 and 8. This differs from
// ArithSigned: 0x80000000 in slot 2 compares as 2147483648 but divides as -2147483648, so the two
// functions must not be merged.
int64_t CompareValue(int slot, uint32_t v) {
  switch (slot) {
    case 0: return uint8_t(v);
    case 6: return int8_t(uint8_t(v));
    case 1: return uint16_t(v);
    case 7: return int16_t(v);
    case 2: return uint32_t(v);
    default: return int32_t(v);
  }
}

// Reference of a two-operand family: 0 add, 1 sub, 2 mul, 3 div, 4 mod, 5.. relations.
bool Reference(int family, int slot, RefValue l, RefValue r, std::string* items, std::string* error) {
  // Returns whether the machine should succeed. On success only items is written, on failure only
  // error, so the caller must pass both in empty.
  if (IsRealSlot(slot)) {
    double a = RealAsStored(slot, l.real), b = RealAsStored(slot, r.real);
    if (family >= 5) {
      int rel = family - 5;  // 0 =, 1 <>, 2 >, 3 >=, 4 <, 5 <=
      // With a NaN operand, <> is the one relation that holds; the other five give 0000.
      bool unordered = std::isnan(a) || std::isnan(b);
      bool t = rel == 0 ? a == b : rel == 1 ? (unordered || a != b) : rel == 2 ? a > b : rel == 3 ? a >= b
                                                                      : rel == 4 ? a < b : a <= b;
      *items = t ? "0001" : "0000";
      return true;
    }
    // -0.0 equals 0.0 in this test, so both zeros are refused as divisors. A NaN divisor is not.
    if (family == 3 && b == 0.0) {
      *error = "Divide by zero";
      return false;
    }
    // The arithmetic is done in double for all three real slots, and ItemsOf then converts the
    // result to the slot's layout. A REAL4 result is therefore rounded after the operation, not
    // during it.
    RefValue out;
    out.real = family == 0 ? a + b : family == 1 ? a - b : family == 2 ? a * b : a / b;
    *items = ItemsOf(slot, out);
    return true;
  }
  // Cutting to the width comes before the zero test below: 0x8000 in slot 0 is the byte 00, so
  // dividing by it must give the error.
  int w = WidthOf(slot);
  uint64_t mask = w == 32 ? 0xFFFFFFFFull : (1ull << w) - 1;
  uint32_t a = uint32_t(l.bits & mask), b = uint32_t(r.bits & mask);
  if (family >= 5) {
    int64_t x = CompareValue(slot, a), y = CompareValue(slot, b);
    int rel = family - 5;
    bool t = rel == 0 ? x == y : rel == 1 ? x != y : rel == 2 ? x > y : rel == 3 ? x >= y : rel == 4 ? x < y : x <= y;
    *items = t ? "0001" : "0000";
    return true;
  }
  if ((family == 3 || family == 4) && b == 0) {
    *error = "Divide by zero";
    return false;
  }
  // A 64-bit unsigned value keeps the full sum or product and lets a difference wrap; the mask at
  // the end keeps the low bits. In slot 0, 0 - 1 wraps and leaves FF.
  uint64_t v;
  if (family == 0) v = uint64_t(a) + b;
  else if (family == 1) v = uint64_t(a) - b;
  else if (family == 2) v = uint64_t(a) * b;
  else {
    int64_t x = ArithSigned(slot, a), y = ArithSigned(slot, b);
    // The quotient 2147483648 does not fit a signed 32-bit value, so the expected result is
    // spelled out: 80000000 for the division and 0 for the remainder.
    if (slot == 2 && x == INT32_MIN && y == -1) {
      v = family == 3 ? uint32_t(INT32_MIN) : 0;
    } else {
      // C++ division truncates toward zero and the remainder takes the sign of the dividend: -7 /
      // 2 is -3 and -7 % 2 is -1, which in slot 7 read FFFD and FFFF.
      v = uint64_t(family == 3 ? x / y : x % y);
    }
  }
  RefValue out;
  out.bits = uint32_t(v & mask);
  *items = ItemsOf(slot, out);
  return true;
}

// Fixed edge values plus six random ones. The generator is passed by reference so that successive
// calls draw different numbers, while the fixed seed in each test repeats the sequence on every
// run.
std::vector<RefValue> SampleValues(int slot, std::mt19937& rng) {
  std::vector<RefValue> v;
  if (IsRealSlot(slot)) {
    // The list covers both zeros, values beyond the REAL4 range at either end, a fraction that is
    // not exact in binary, and NaN.
    for (double d : {0.0, -0.0, 1.0, -1.0, 2.5, -3.75, 1e300, 1e-300, 0.1, double(NAN)}) {
      RefValue x;
      x.real = d;
      v.push_back(x);
    }
    std::uniform_real_distribution<double> dist(-1e6, 1e6);
    for (int i = 0; i < 6; ++i) {
      RefValue x;
      x.real = dist(rng);
      v.push_back(x);
    }
    return v;
  }
  // The values sit at the sign and size limits of the three widths. FFF9 and FFFFFFF9 are -7 in 16
  // and 32 bits, which shows the rounding direction. Wide values are also given to narrow slots,
  // so truncation is exercised.
  for (uint32_t b : {0u, 1u, 2u, 7u, 0x7Fu, 0x80u, 0xFFu, 0x7FFFu, 0x8000u, 0xFFF9u, 0xFFFFu, 0x7FFFFFFFu,
                     0x80000000u, 0xFFFFFFF9u, 0xFFFFFFFFu}) {
    RefValue x;
    x.bits = b;
    v.push_back(x);
  }
  for (int i = 0; i < 6; ++i) {
    RefValue x;
    x.bits = uint32_t(rng());
    v.push_back(x);
  }
  return v;
}

// Runs every pair of samples, 21 x 21 for an integer slot and 16 x 16 for a real one. ASSERT ends
// the test at the first mismatch, with the failing code as its message.
TEST_F(ExprMachineTest, EveryTwoOperandFamilyAndSlotAgainstTheReference) {
  std::mt19937 rng(7);
  struct Family {
    int base, ref;
  };
  // Each pair is a family's first opcode and its number in Reference. The six relations from 0x60
  // on map to 5..10, in the order =, <>, >, >=, <, <=.
  const Family families[] = {{0x2D, 0}, {0x36, 1}, {0x3F, 2}, {0x48, 3}, {0x57, 4}, {0x60, 5},
                             {0x69, 6}, {0x72, 7}, {0x7B, 8}, {0x84, 9}, {0x8D, 10}};
  for (const Family& f : families) {
    for (int slot = 0; slot < 9; ++slot) {
      // Modulo is not defined for reals; the opcode 5A in that range is checked elsewhere to leave
      // the stack alone.
      if (f.ref == 4 && IsRealSlot(slot)) continue;
      std::vector<RefValue> values = SampleValues(slot, rng);
      for (const RefValue& l : values) {
        for (const RefValue& r : values) {
          std::string items, error;
          bool ok = Reference(f.ref, slot, l, r, &items, &error);
          char op[8];
          snprintf(op, sizeof op, "%02X", f.base + slot);
          // The left operand is pushed first, so the right one is on top when the operation runs.
          // Swapping them would still pass for add and multiply but not for the others.
          std::string code = PushCode(slot, l) + PushCode(slot, r) + op;
          exprtest::RunResult got = RunCode(Hex(code));
          ASSERT_EQ(got.ok, ok) << code;
          ASSERT_EQ(got.error, error) << code;
          // After a division by zero both operands must be gone and no result pushed.
          ASSERT_EQ(ItemsText(got), ok ? items : "") << code;
        }
      }
    }
  }
}

TEST_F(ExprMachineTest, OneOperandShiftAndConversionOpsAgainstTheReference) {
  std::mt19937 rng(11);
  // Negate slots 0..5.
  for (int slot = 0; slot < 6; ++slot) {
    for (const RefValue& v : SampleValues(slot, rng)) {
      // Integers are negated by unsigned subtraction from 0, which wraps: 01 gives FF in slot 0,
      // and 80 stays 80. For reals the sign is flipped after the REAL4 rounding.
      RefValue want;
      if (IsRealSlot(slot))
        want.real = -RealAsStored(slot, v.real);
      else
        want.bits = uint32_t(0) - v.bits;
      char op[8];
      snprintf(op, sizeof op, "%02X", 0x51 + slot);
      exprtest::RunResult got = RunCode(Hex(PushCode(slot, v) + op));
      ASSERT_TRUE(got.ok);
      ASSERT_EQ(ItemsText(got), ItemsOf(slot, want)) << slot;
    }
  }
  // Bitwise families, slots 0..2.
  for (int slot = 0; slot < 3; ++slot) {
    for (const RefValue& a : SampleValues(slot, rng)) {
      for (const RefValue& b : SampleValues(slot, rng)) {
        // The results are and, or, not and xor, in the order of the opcode bases below. Not takes
        // one operand, so for k == 2 only b is pushed; an extra item would remain and fail the
        // comparison.
        RefValue r[4];
        r[0].bits = a.bits & b.bits;
        r[1].bits = a.bits | b.bits;
        r[2].bits = ~b.bits;
        r[3].bits = a.bits ^ b.bits;
        const int bases[4] = {0x98, 0x9B, 0x9E, 0xA1};
        for (int k = 0; k < 4; ++k) {
          char op[8];
          snprintf(op, sizeof op, "%02X", bases[k] + slot);
          std::string code = (k == 2 ? "" : PushCode(slot, a)) + PushCode(slot, b) + op;
          exprtest::RunResult got = RunCode(Hex(code));
          ASSERT_TRUE(got.ok) << code;
          ASSERT_EQ(ItemsText(got), ItemsOf(slot, r[k])) << code;
        }
      }
    }
  }
  // Shifts: slots 0, 1, 2, 6, 7, 8; signed right shifts divide toward zero.
  for (int slot : {0, 1, 2, 6, 7, 8}) {
    int w = WidthOf(slot);
    uint64_t mask = w == 32 ? 0xFFFFFFFFull : (1ull << w) - 1;
    for (const RefValue& v : SampleValues(slot, rng)) {
      // Counts at and past each width must give defined results, although the processor and C++ do
      // not shift that far. 1000 does not fit a byte, so a machine that looked at the low byte
      // alone would still be caught by the narrower cases around it.
      for (uint16_t count : {0, 1, 3, 5, 7, 8, 15, 16, 31, 32, 40, 1000}) {
        uint32_t x = uint32_t(v.bits & mask);
        RefValue left, right;
        // Shifting in 64 bits and masking drops the bits that leave the slot; a count of the full
        // width or more gives 0.
        left.bits = count >= w ? 0 : uint32_t((uint64_t(x) << count) & mask);
        // Right shift is signed for slots 7 and 2 and logical for 0, 1, 6 and 8, the same split as
        // in division. Dividing by a power of two rounds toward zero, unlike an arithmetic shift:
        // -7 by 1 gives -3, not -4, and -1 by 5 gives 0. The limit of 63 keeps 1 << count inside
        // int64_t; from 32 up the quotient is already 0.
        if (slot == 7 || slot == 2) {
          int64_t sx = slot == 7 ? int16_t(x) : int32_t(x);
          int64_t q = count >= 63 ? 0 : sx / (int64_t(1) << count);
          right.bits = uint32_t(q & int64_t(mask));
        } else {
          right.bits = count >= w ? 0 : x >> count;
        }
        char c[32];
        snprintf(c, sizeof c, "00 %02X %02X ", count & 0xFF, count >> 8);
        for (int dir = 0; dir < 2; ++dir) {
          char op[8];
          snprintf(op, sizeof op, "%02X", (dir == 0 ? 0xA4 : 0xAD) + slot);
          std::string code = PushCode(slot, v) + c + op;
          exprtest::RunResult got = RunCode(Hex(code));
          ASSERT_TRUE(got.ok) << code;
          ASSERT_EQ(ItemsText(got), ItemsOf(slot, dir == 0 ? left : right)) << code;
        }
      }
    }
  }
  // Fixed rows whose results can be checked by hand, so that a mistake shared by Reference and the
  // machine would still show. 81 shifted left by one is 102, cut to 02. FFF9 / 2 is FFFD in slot 7
  // but 65529 / 2 = 7FFC in slot 1. The last three widen a byte with its sign, a word with its
  // sign, and a word with zeros.
  ExpectCases({
      {"00 FD FF 00 01 00 B4", "FFFF", ""},        // -3 >> 1 in slot 7 gives -1
      {"00 FF FF 00 FF FF 00 05 00 AF", "0000 0000", ""},  // -1 >> 5 in slot 2 gives 0
      {"01 81 00 01 00 A4", "0002", ""},
      {"00 F9 FF 00 02 00 4F", "FFFD", ""},        // slot 7: -7 / 2
      {"00 F9 FF 00 02 00 5E", "FFFF", ""},        // slot 7: -7 mod 2
      {"00 F9 FF 00 02 00 49", "7FFC", ""},        // slot 1
      {"00 00 80 00 00 00 00 00 00 00 01 00 74", "0001", ""},  // slot 2 Gt: unsigned
      {"00 00 80 00 00 00 00 00 00 00 01 00 7A", "0000", ""},  // slot 8 Gt: signed
      {"01 FF 01 01 8A", "0001", ""},              // slot 6 Lt: -1 < 1
      {"01 FF 01 01 84", "0000", ""},
      {"01 80 CF", "FF80", ""},
      {"00 FF FF D0", "FFFF FFFF", ""},
      {"00 FF FF D1", "0000 FFFF", ""},
  });
  // Conversions between integers and reals, toward zero, and the top-bit-only overflow value.
  struct Conv {
    double in;
    uint16_t to16;
    uint32_t to32;
  };
  // 40000 fits 32 bits but not a signed 16-bit value, so only the first conversion gives 8000. For
  // -32768 the same 8000 is the true result, so the overflow value cannot be told from it.
  for (Conv c : {Conv{-0.5, 0, 0}, {2.5, 2, 2}, {-2.5, 0xFFFE, 0xFFFFFFFE}, {40000.0, 0x8000, 40000},
                 {1e10, 0x8000, 0x80000000}, {NAN, 0x8000, 0x80000000}, {-32768.0, 0x8000, 0xFFFF8000}}) {
    RefValue v;
    v.real = c.in;
    RefValue w16, w32;
    w16.bits = c.to16;
    w32.bits = c.to32;
    EXPECT_EQ(ItemsText(RunCode(Hex(PushCode(4, v) + "DA"))), ItemsOf(1, w16)) << c.in;
    EXPECT_EQ(ItemsText(RunCode(Hex(PushCode(4, v) + "DB"))), ItemsOf(2, w32)) << c.in;
  }
  struct ToReal {
    const char* code;
    double want;
  };
  // The same bits are read as unsigned and as signed: FFFFFFFF is 4294967295 through D8 and -1
  // through D9; D7 and D6 do likewise for a word.
  for (ToReal t : {ToReal{"00 FF FF 00 FF FF D8", 4294967295.0}, {"00 FF FF 00 FF FF D9", -1.0},
                   {"00 FF FF D6", -1.0}, {"00 FF FF D7", 65535.0}}) {
    RefValue v;
    v.real = t.want;
    EXPECT_EQ(ItemsText(RunCode(Hex(t.code))), ItemsOf(4, v)) << t.code;
  }
  // Real layouts: REAL4 <-> REAL8 <-> REAL10 pass through double.
  RefValue third;
  third.real = 1.0 / 3.0;
  RefValue third4;
  // One third loses digits in REAL4. PushCode(3, ...) has already rounded it, so widening with D2
  // must give this value and not the original; going through REAL10 and back must lose nothing.
  third4.real = double(float(1.0 / 3.0));
  EXPECT_EQ(ItemsText(RunCode(Hex(PushCode(4, third) + "D4"))), ItemsOf(3, third4));
  EXPECT_EQ(ItemsText(RunCode(Hex(PushCode(3, third) + "D2"))), ItemsOf(4, third4));
  EXPECT_EQ(ItemsText(RunCode(Hex(PushCode(4, third) + "D3 D5"))), ItemsOf(4, third));
  // REAL8 1.0 / 1e-320 is infinity; divided by -0.0 is refused.
  RefValue one, tiny, negZero, inf;
  one.real = 1.0;
  // A tiny divisor that is not zero must pass the zero check: the quotient exceeds the REAL8 range
  // and becomes infinity without an error.
  tiny.real = 1e-320;
  negZero.real = -0.0;
  inf.real = INFINITY;
  EXPECT_EQ(ItemsText(RunCode(Hex(PushCode(4, one) + PushCode(4, tiny) + "4C"))), ItemsOf(4, inf));
  EXPECT_EQ(RunCode(Hex(PushCode(4, one) + PushCode(4, negZero) + "4C")).error, "Divide by zero");
}

TEST_F(ExprMachineTest, StackSelectionAndAuxiliaryStack) {
  // In the BD rows the top item is a condition: zero keeps the upper value 7, anything else (here
  // 2) the lower value 5. C8 and C9 bring the deepest of three or five items to the top. E2 moves
  // a counted group to the auxiliary stack, E3 brings one back, and E1 uses the condition left on
  // the main stack to return the first group if it is nonzero and the second if it is zero.
  ExpectCases({
      {"00 05 00 00 07 00 00 00 00 BD", "0007", ""},
      {"00 05 00 00 07 00 00 02 00 BD", "0005", ""},
      {"00 01 00 00 02 00 00 03 00 C8", "0002 0003 0001", ""},
      {"00 09 00 00 01 00 00 02 00 00 03 00 00 04 00 C9", "0001 0002 0003 0004 0009", ""},
      {"00 01 00 00 02 00 00 03 00 00 04 00 BF", "0003 0004 0001 0002", ""},
      {"00 01 00 00 02 00 00 03 00 C5", "0001 0002 0003 0001 0002 0003", ""},
      {"00 01 00 00 02 00 BE", "0002 0001", ""},
      {"00 01 00 C4", "", "Expr. stack underflow"},
      // condition; first group saved; second group saved; select
      {"00 01 00 00 0A 00 00 0B 00 00 0C 00 00 03 00 E2 00 14 00 00 15 00 00 16 00 00 03 00 E2 00 03 00 E1",
       "000A 000B 000C", ""},
      {"00 00 00 00 0A 00 00 0B 00 00 0C 00 00 03 00 E2 00 14 00 00 15 00 00 16 00 00 03 00 E2 00 03 00 E1",
       "0014 0015 0016", ""},
      {"00 01 00 00 02 00 00 03 00 00 03 00 E2 00 03 00 E3", "0001 0002 0003", ""},
      {"00 03 00 E3", "", "Expr. stack underflow"},
  });
  // Checks that no group is left behind on the auxiliary stack after the table's last run.
  EXPECT_EQ(ExprMachine::AuxCount(), 0);
  std::string code;
  // Twelve words are saved in two groups of six. The first group fits, and the error comes with
  // five items of the second already moved, 6 + 5 = 11, so the move goes item by item and is not
  // undone.
  for (int i = 0; i < 12; ++i) code += "00 01 00 ";
  code += "00 06 00 E2 00 06 00 E2";
  exprtest::RunResult r = RunCode(Hex(code));
  EXPECT_EQ(r.error, "Expr. stack overflow");
  EXPECT_EQ(ExprMachine::AuxCount(), 11);
}

TEST_F(ExprMachineTest, AddressArithmeticScopeBasesAndBlockCompare) {
  // In this mode an address literal is a 16-bit selector and a 16-bit offset, pushed as two items.
  // Crossing a segment moves the selector by 8 and the offset by 65535: 1000 + 20000 is 21000,
  // less 2 x FFFF leaves 1002, and 0010 becomes 0020. Going below zero works backwards: -1 + 65535
  // is FFFE in selector 0008.
  ExprAddrKind = 3;
  dbg::TargetEnvKind = 1;
  ExpectCases({
      {"02 10 00 FF FF 00 00 00 00 01 00 DC", "0018 0001", ""},   // offset 0xFFFF + 1: next selector
      {"02 10 00 00 00 00 00 00 00 01 00 DD", "0008 FFFE", ""},   // 0 - 1
      {"02 10 00 00 10 00 02 00 00 00 00 DC", "0020 1002", ""},   // + 0x20000: two steps of 65535
      {"02 10 00 00 10 02 20 00 00 00 DE", "0010 1000 0020 0000", ""},  // flat-only: nothing
  });
  dbg::TargetEnvKind = 0;  // real-mode selectors step by 0x1000 and are range-checked
  ExpectCases({
      {"02 00 10 FF FF 00 00 00 00 01 00 DC", "2000 0001", ""},
      {"02 00 F0 FF FF 00 00 00 00 01 00 DC", "", "Invalid address"},
  });
  // The offset is now 32 bits, so an address takes three items and arithmetic changes the offset
  // without touching the selector. DE and DF, which did nothing in the 16-bit mode, now add and
  // subtract the two offsets.
  ExprAddrKind = 4;
  dbg::TargetEnvKind = 3;
  ExpectCases({
      {"02 2B 00 00 10 00 00 00 00 00 00 10 00 DC", "002B 0000 1010", ""},
      {"02 2B 00 00 10 00 00 02 2B 00 20 00 00 00 DE", "002B 0000 1020", ""},
      {"02 2B 00 00 10 00 00 02 2B 00 20 00 00 00 DF", "002B 0000 0FE0", ""},
      {"00 01 00 00 02 00 2A", "", "Scope not found"},
  });
  // Opcode 2A looks up the pair of words among the active calls and pushes the 32-bit offset of
  // the matching base, without its selector. Before these entries exist the same code fails with
  // "Scope not found".
  CallList::Push(3, 9, dbg::MakeAddr(4, 0x23, 0x0012FF00));
  CallList::Push(1, 2, dbg::MakeAddr(4, 0x23, 0x0012FE00));
  ExpectCases({
      {"00 03 00 00 09 00 2A", "0012 FF00", ""},
      {"00 01 00 00 02 00 2A", "0012 FE00", ""},
  });
  // The blocks first differ at the third byte, so count 2 compares equal and count 3 does not. A
  // count of 0 compares equal. 96 gives 1 for equal blocks, 97 for different ones.
  target.Put(0x2B, 0x1000, {1, 2, 3, 4});
  target.Put(0x2B, 0x2000, {1, 2, 9, 4});
  const char* a = "02 2B 00 00 10 00 00 ";
  const char* b = "02 2B 00 00 20 00 00 ";
  for (auto [count, op, want] : {std::tuple{"00 00 00 ", "96", "0001"}, {"00 00 00 ", "97", "0000"},
                                 {"00 02 00 ", "96", "0001"}, {"00 03 00 ", "96", "0000"},
                                 {"00 04 00 ", "97", "0001"}, {"00 02 00 ", "97", "0000"}}) {
    EXPECT_EQ(ItemsText(RunCode(Hex(std::string(a) + b + count + op))), want) << count << op;
  }
}

// ---- target access -------------------------------------------------------------------------

TEST_F(ExprMachineTest, LoadsStoresAndBitFields) {
  target.PutLong(0x2B, 0x1000, 0xFFFFFF00);
  const std::string addr = "02 2B 00 00 10 00 00 ";
  // The items are the address, a 32-bit value, the field width and its lowest bit. 1F cut to 4
  // bits is F; shifted to bit 3 it is 78, so FFFFFF00 becomes FFFFFF78. The value pushed back is
  // the cut one.
  exprtest::RunResult r = RunCode(Hex(addr + "00 00 00 00 1F 00 00 04 00 00 03 00 0D"));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(ItemsText(r), "0000 000F");
  EXPECT_EQ(target.Long(0x2B, 0x1000), 0xFFFFFF78u);
  target.PutLong(0x2B, 0x1000, 0x12345678);
  // A one-bit field at position 31 reaches the top of the word; the other 31 bits must keep their
  // values.
  RunCode(Hex(addr + "00 00 00 00 01 00 00 01 00 00 1F 00 0D"));
  EXPECT_EQ(target.Long(0x2B, 0x1000), 0x92345678u);
  RunCode(Hex(addr + "00 FF FF 00 FF FF 00 00 00 00 05 00 0D"));  // width 0 leaves the word
  EXPECT_EQ(target.Long(0x2B, 0x1000), 0x92345678u);

  target.Put(0x2B, 0x3000, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA});
  const std::string a3 = "02 2B 00 00 30 00 00 ";
  // CodeCase keeps plain pointers into the temporary strings built here. They live until the end
  // of this whole statement, so the table must be passed directly; storing it in a variable first
  // would leave the pointers dangling. The loads take 1, 2, 4, 6, 8 and 10 bytes, and the word
  // from the lowest address ends on top.
  ExpectCases({
      {(a3 + "05").c_str(), "0011", ""},
      {(a3 + "06").c_str(), "2211", ""},
      {(a3 + "07").c_str(), "4433 2211", ""},
      {(a3 + "08").c_str(), "6655 4433 2211", ""},
      {(a3 + "09").c_str(), "8877 6655 4433 2211", ""},
      {(a3 + "0A").c_str(), "AA99 8877 6655 4433 2211", ""},
  });
  // Stores write and push the value back; a block move copies byte by byte.
  RunCode(Hex("02 2B 00 00 40 00 00 00 CD AB 0F"));
  EXPECT_EQ(target.Byte(0x2B, 0x4000), 0xCD);
  EXPECT_EQ(target.Byte(0x2B, 0x4001), 0xAB);
  r = RunCode(Hex("02 2B 00 00 50 00 00 " + a3 + "00 05 00 19"));
  EXPECT_EQ(ItemsText(r), "002B 0000 5000");
  // The source bytes are 11, 22, 33 and so on, so each position has its own value; the byte after
  // the fifth must remain untouched.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(target.Byte(0x2B, 0x5000 + i), 0x11 * (i + 1));
  EXPECT_EQ(target.Byte(0x2B, 0x5005), 0);
  // With a count of 0 the destination address is still left as the result, but no write may reach
  // the target, so the number of writes is compared.
  size_t writes = target.Writes();
  r = RunCode(Hex("02 2B 00 00 60 00 00 " + a3 + "00 00 00 19"));
  EXPECT_EQ(ItemsText(r), "002B 0000 6000");
  EXPECT_EQ(target.Writes(), writes);
  // A pointer store writes the offset only.
  r = RunCode(Hex("02 2B 00 00 70 00 00 02 33 00 78 56 34 12 11"));
  EXPECT_EQ(ItemsText(r), "0033 1234 5678");
  EXPECT_EQ(target.Long(0x2B, 0x7000), 0x12345678u);
  // The selector 0033 is pushed back with the pointer, but the byte after the four offset bytes
  // remains 0, so it was not written.
  EXPECT_EQ(target.Byte(0x2B, 0x7004), 0);
}

TEST_F(ExprMachineTest, RegistersAndTheirPartsByAddressKind) {
  // The register values have different bytes throughout, so a load from the wrong part is visible:
  // number 20 gives the low byte 44 of EAX, 24 the next byte 33, and 19 the low word of EBX. Loads
  // are widened with zeros to two items.
  target.Regs().eax = 0x11223344;
  target.Regs().ebx = 0xAABBCCDD;
  target.Regs().eip = 0x00401234;
  target.Regs().ds.selector = 0x2B;
  ExpectCases({
      {"03 20 00", "0000 0044", ""},
      {"03 24 00", "0000 0033", ""},
      {"03 19 00", "0000 CCDD", ""},
      {"03 01 00", "AABB CCDD", ""},
      {"03 09 00", "0000 002B", ""},
      {"03 10 00", "", "Invalid Register"},
      {"03 28 00", "", "Invalid Register"},
  });
  // Storing a part must merge it: writing AB as the second byte of EAX keeps 1122 and 44 around
  // it, and the word store that follows keeps the upper half 1122.
  exprtest::RunResult r = RunCode(Hex("00 24 00 01 AB 0C"));
  EXPECT_EQ(ItemsText(r), "00AB");
  EXPECT_EQ(target.Regs().eax, 0x1122AB44u);
  // Sampled before the store, since a register write must reload the frame registers exactly once.
  uint32_t loads = DbgCtx::LoadFrameRegistersCount();
  r = RunCode(Hex("00 18 00 00 34 12 10"));
  EXPECT_EQ(target.Regs().eax, 0x11221234u);
  EXPECT_EQ(DbgCtx::LoadFrameRegistersCount(), loads + 1);

  // In the 16-bit mode the full 32-bit registers are refused, while the instruction pointer is
  // read through its low word, 1234 of 00401234.
  ExprAddrKind = 3;
  ExpectCases({
      {"03 00 00", "", "Illegal access, not in 32 bit mode"},
      {"03 0C 00", "", "Illegal access, not in 32 bit mode"},
      {"03 0E 00", "0000 1234", ""},
      {"03 18 00", "0000 1234", ""},
  });
  // The 32-bit value 00012345 is cut to 2345 and also replaces the old upper half of EIP, unlike
  // the merging word store above.
  r = RunCode(Hex("00 0E 00 00 01 00 00 45 23 14"));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(target.Regs().eip, 0x2345u);
  // A refused store must have no side effect, so both the registers and the reload counter are
  // recorded before it.
  RegSetRec before = target.Regs();
  loads = DbgCtx::LoadFrameRegistersCount();
  r = RunCode(Hex("00 00 00 00 00 00 00 07 00 14"));
  EXPECT_EQ(r.error, "Illegal access, not in 32 bit mode");
  EXPECT_EQ(target.Regs().eax, before.eax);
  EXPECT_EQ(DbgCtx::LoadFrameRegistersCount(), loads);
  ExprAddrKind = 5;
  EXPECT_EQ(RunCode(Hex("03 18 00")).error, "64 bit mode not supported");
  ExprAddrKind = 0;
  EXPECT_EQ(RunCode(Hex("03 18 00")).error, "Unknown application size");
  EXPECT_EQ(RunCode(Hex("00 18 00 00 01 00 10")).error, "Unknown application size");
  ExprAddrKind = 4;
}

TEST_F(ExprMachineTest, FloatingPointRegisters) {
  // The register image is 10 bytes per register, so this fills the second one. Numbers 10 to 17
  // name the eight registers. Loading 18 gives 0.0 without an error, while storing to it fails, as
  // the last check shows.
  RealConv::DoubleToExtended(2.5, target.Fpu().regs + 10 * 1);
  RefValue v;
  v.real = 2.5;
  EXPECT_EQ(ItemsText(RunCode(Hex("04 11 00"))), ItemsOf(4, v));
  v.real = 0.0;
  EXPECT_EQ(ItemsText(RunCode(Hex("04 18 00"))), ItemsOf(4, v));
  RefValue seven;
  seven.real = 7.0;
  std::string store = "00 10 00 " + PushCode(4, seven) + "18";
  // Without a register-view selection naming a thread nothing is written, and nothing fails.
  exprtest::RunResult r = RunCode(Hex(store));
  EXPECT_TRUE(r.ok);
  // Starts at 1 so that reading back 0.0 proves the conversion ran and the register is unchanged.
  double d = 1;
  RealConv::ExtendedToDouble(target.Fpu().regs, &d);
  EXPECT_EQ(d, 0.0);
  // The store takes effect once selection 6 names a thread; the current one is used so that the
  // write reaches the target read below.
  CurSel::SelEntry e;
  e.kind = 3;
  e.thread = Threads::Current();
  CurSel::SetCurrent(6, e);
  r = RunCode(Hex(store));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(ItemsText(r), ItemsOf(4, seven));
  RealConv::ExtendedToDouble(target.Fpu().regs, &d);
  EXPECT_EQ(d, 7.0);
  EXPECT_EQ(RunCode(Hex("00 18 00 " + PushCode(4, seven) + "18")).error, "Unknown floating point register");
}

TEST_F(ExprMachineTest, DataAreaLiesOnTheTargetStackDuringTheRun) {
  // Five bytes are rounded up to six to keep the stack even, so the area starts at esp - 6 and the
  // last byte is a zero filler. BC 02 00 makes the address of byte 2, which 05 loads as 63, 'c'.
  // Loading register 7 then shows that the stack pointer is lowered while the code runs.
  uint32_t esp = target.Regs().esp;
  exprtest::RunResult r = RunCode(Hex("BC 02 00 05 03 07 00"), {'a', 'b', 'c', 'd', 'e'});
  ASSERT_TRUE(r.ok);
  char want[32];
  snprintf(want, sizeof want, "0063 %04X %04X", (esp - 6) >> 16, (esp - 6) & 0xFFFF);
  EXPECT_EQ(ItemsText(r), want);
  EXPECT_EQ(target.Byte(0x23, esp - 6), 'a');
  EXPECT_EQ(target.Byte(0x23, esp - 2), 'e');
  EXPECT_EQ(target.Byte(0x23, esp - 1), 0);
  EXPECT_EQ(target.Regs().esp, esp);  // the program resumes at its own stack pointer
}

// ---- calls -----------------------------------------------------------------------------------

// A function of the program simulated by the run control: one step leaves the entry, the run checks
// what the call pushed and returns to the entry (its own return address) with the given results.
struct SimFunction {
  // Must be set before Install. The hooks capture the object's address, so it has to outlive the
  // last run that uses them.
  exprtest::MemTarget* target = nullptr;
  // Has to match the function offset in the test's code: the entry doubles as the return address,
  // and the breakpoint that ends the call is placed there.
  uint32_t entry = 0x2000;
  // 2 for a near 16-bit call, 4 for a far 16-bit or a flat near one. A wrong value leaves ESP at a
  // level that does not match a return.
  uint32_t returnBytes = 2;  // size of the return address to pop
  uint32_t eax = 0, edx = 0;
  bool fault = false;
  std::vector<uint8_t> stackSeen;  // the bytes at SS:ESP when the function ran
  void Install() {
    // Leaving the entry by one step comes first because the breakpoint goes on that same address
    // and would otherwise stop the function before it ran.
    ExecHooks::Installed().step = [this](ExecHooks::StopInfo* s) {
      target->Regs().eip += 1;
      s->kind = 1;
    };
    ExecHooks::Installed().go = [this](ExecHooks::StopInfo* s) {
      RegSetRec& r = target->Regs();
      stackSeen.clear();
      // Taken before the return address is popped, so index 0 is the first byte of the return
      // address.
      for (uint32_t i = 0; i < 12; ++i) stackSeen.push_back(target->Byte(r.ss.selector, r.esp + i));
      // Stops away from the entry and spoils EAX, so the test can see that a failed call restores
      // the registers as well.
      if (fault) {
        r.eip = 0xDEAD;
        r.eax = 0x5555;
        s->kind = 3;
        return;
      }
      // Pops only the return address; the arguments stay, and putting the registers back is left
      // to the machine.
      r.esp += returnBytes;
      r.eip = entry;
      r.eax = eax;
      r.edx = edx;
      // Changes a register that carries no result, so that a missing restore shows up in SameRegs.
      r.ecx = 0x99999999;
      s->kind = 2;
    };
    ExecHooks::Installed().insertBreak = [](dbg::TargetAddrRec, uint8_t* saved) { *saved = 0x55; };
    ExecHooks::Installed().removeBreak = [](dbg::TargetAddrRec, uint8_t) {};
  }
};

// Compares the general registers, the instruction pointer, the flags and the selectors of CS and
// SS. DS is not compared.
bool SameRegs(const RegSetRec& a, const RegSetRec& b) {
  return a.eax == b.eax && a.ebx == b.ebx && a.ecx == b.ecx && a.edx == b.edx && a.esi == b.esi && a.edi == b.edi &&
         a.ebp == b.ebp && a.esp == b.esp && a.eip == b.eip && a.eflags == b.eflags &&
         a.cs.selector == b.cs.selector && a.ss.selector == b.ss.selector;
}

TEST_F(ExprMachineTest, SixteenBitCallPushesArgumentsRunsAndRestores) {
  ExprAddrKind = 3;
  dbg::TargetEnvKind = 1;
  target.Regs().esp = 0x8000;
  target.Regs().eip = 0x1111;
  target.Regs().cs.selector = 0x0F;
  target.Regs().eax = 0xA0A0;
  SimFunction f;
  f.target = &target;
  f.eax = 0x0002;
  f.edx = 0x0001;
  f.Install();
  RegSetRec before = target.Regs();
  // Both session values get a known start so the test can see them change for the run and come
  // back afterwards.
  Session::SetWindowSwitch(true);
  Session::RunState = 3;
  bool switchDuringRun = true;
  uint8_t stateDuringRun = 0;
  // Replaces the step hook of f.Install with one that also samples the session while the program
  // runs. The later Install calls put the plain hook back.
  ExecHooks::Installed().step = [&](ExecHooks::StopInfo* s) {
    switchDuringRun = Session::WindowSwitchOn();
    stateDuringRun = Session::RunState;
    target.Regs().eip += 1;
    s->kind = 1;
  };
  // Arguments 0x1234 then 0x5678 (last pushed is the first word passed), the function 0017:2000,
  // two items, a near call with a 32-bit result.
  exprtest::RunResult r = RunCode(Hex("00 78 56 00 34 12 02 17 00 00 20 00 02 00 1D"));
  ASSERT_TRUE(r.ok) << r.error;
  // A 32-bit result in this mode is DX:AX, high word first: 0001 and 0002.
  EXPECT_EQ(ItemsText(r), "0001 0002");
  EXPECT_TRUE(SameRegs(target.Regs(), before));
  // The function found its return address (its own entry) on top, then the arguments in order.
  ASSERT_EQ(f.stackSeen.size(), 12u);
  // A near call pushes only the 16-bit offset. The arguments follow in the opposite order of their
  // pushes in the code, 1234 before 5678.
  EXPECT_EQ(f.stackSeen[0] | f.stackSeen[1] << 8, 0x2000);
  EXPECT_EQ(f.stackSeen[2] | f.stackSeen[3] << 8, 0x1234);
  EXPECT_EQ(f.stackSeen[4] | f.stackSeen[5] << 8, 0x5678);
  EXPECT_FALSE(switchDuringRun);
  EXPECT_EQ(stateDuringRun, 16);
  EXPECT_TRUE(Session::WindowSwitchOn());
  EXPECT_EQ(Session::RunState, 3);
  std::vector<std::string> calls = ExecHooks::Calls();
  // The breakpoint exists only while the program runs free: it is set after the step and removed
  // right after the stop.
  EXPECT_EQ(calls, (std::vector<std::string>{"step", "break 0017:00002000", "go", "unbreak 0017:00002000"}));

  // A far call: the return address is selector and offset; a word result comes from AX.
  f.returnBytes = 4;
  f.eax = 0xBEEF;
  f.Install();
  r = RunCode(Hex("02 17 00 00 20 00 00 00 24"));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(ItemsText(r), "BEEF");
  EXPECT_EQ(f.stackSeen[0] | f.stackSeen[1] << 8, 0x2000);
  EXPECT_EQ(f.stackSeen[2] | f.stackSeen[3] << 8, 0x0017);
  EXPECT_TRUE(SameRegs(target.Regs(), before));

  // A stop other than the return is a protection fault; the registers are restored.
  f.fault = true;
  f.Install();
  r = RunCode(Hex("00 34 12 02 17 00 00 20 00 01 00 1D"));
  EXPECT_EQ(r.error, "Protection fault");
  EXPECT_EQ(ItemsText(r), "");
  EXPECT_TRUE(SameRegs(target.Regs(), before));
  // The switch belongs to the session and not to the fixture, so it is turned off by hand for the
  // tests that follow.
  Session::SetWindowSwitch(false);
}

TEST_F(ExprMachineTest, FlatCallResultsAndTheReturnRecognisedByTheStackLevel) {
  SimFunction f;
  f.target = &target;
  f.returnBytes = 4;
  f.eax = 0xCAFEF00D;
  f.Install();
  exprtest::RunResult r = RunCode(Hex("02 1B 00 00 20 00 00 00 00 00 1D"));
  ASSERT_TRUE(r.ok) << r.error;
  // In flat mode the whole 32-bit result is in EAX, pushed as two items, high word first; EDX is
  // not used as it is in the 16-bit call.
  EXPECT_EQ(ItemsText(r), "CAFE F00D");  // one Long from EAX
  r = RunCode(Hex("02 1B 00 00 20 00 00 00 00 00 1C"));
  EXPECT_EQ(ItemsText(r), "F00D");  // a word result is one item
  r = RunCode(Hex("02 1B 00 00 20 00 00 00 00 00 1A"));
  EXPECT_EQ(ItemsText(r), "");
  // A double comes from ST(0).
  RealConv::DoubleToExtended(-4.25, target.Fpu().regs);
  r = RunCode(Hex("02 1B 00 00 20 00 00 00 00 00 1E"));
  RefValue v;
  v.real = -4.25;
  EXPECT_EQ(ItemsText(r), ItemsOf(4, v));

  // The entry reached by a deeper call first (stack below the return address) is not the return.
  int hits = 0;
  // The first stop is at the entry but with ESP 8 lower, as in a nested call, so it must not count
  // as the return. The second adds those 8 back plus 4 for the return address, leaving ESP just
  // above it, and the machine accepts it with EAX 42, 002A.
  ExecHooks::Installed().go = [&](ExecHooks::StopInfo* s) {
    RegSetRec& regs = target.Regs();
    ++hits;
    if (hits == 1) {
      regs.esp -= 8;  // a recursive call of the function
    } else {
      regs.esp += 8 + 4;
      regs.eax = 42;
    }
    regs.eip = 0x2000;
    s->kind = 2;
  };
  // The earlier calls of this test are in the log too and would spoil the exact comparison below.
  ExecHooks::Calls().clear();
  r = RunCode(Hex("02 1B 00 00 20 00 00 00 00 00 1D"));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(ItemsText(r), "0000 002A");
  EXPECT_EQ(hits, 2);
  // The full cycle runs twice: after the false return the machine steps off the entry again before
  // it sets the breakpoint anew.
  EXPECT_EQ(ExecHooks::Calls(), (std::vector<std::string>{"step", "break 001B:00002000", "go", "unbreak 001B:00002000",
                                                          "step", "break 001B:00002000", "go",
                                                          "unbreak 001B:00002000"}));
}

TEST_F(ExprMachineTest, RefreshAfterACallWaitsForTheOutermostEvaluation) {
  SimFunction f;
  f.target = &target;
  f.returnBytes = 4;
  f.eax = 7;
  f.Install();
  ViewKinds::Reset();
  // A memory view whose redraw evaluates its own live expression.
  ViewRec memView;
  memView.kind = 7;
  std::string liveSeen;
  int redraws = 0;
  // The redraw starts a nested evaluation on the same machine. Run in the middle of the outer
  // code, it would disturb the items waiting on the stack.
  memView.redraw = [&](ViewRec&) {
    ++redraws;
    liveSeen = ItemsText(RunCode(Hex("00 09 00")));
  };
  ViewKinds::Add(&memView);
  // Opens an outer evaluation by hand, so that RunCode is not the outermost one and the refresh
  // has to wait for LeaveEvaluation.
  ExprMachine::EnterEvaluation();
  // Call, then more work after the call: the refresh must not disturb the stack in between.
  exprtest::RunResult r = RunCode(Hex("00 05 00 02 1B 00 00 20 00 00 00 00 00 1D CA CA 00 01 00 2E"));
  EXPECT_EQ(redraws, 0);
  ExprMachine::LeaveEvaluation();
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(ItemsText(r), "0006");
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(liveSeen, "0009");
  // Run alone refreshes at its end.
  RunCode(Hex("02 1B 00 00 20 00 00 00 00 00 1A"));
  EXPECT_EQ(redraws, 2);
  // The registry was given the address of a local view, so it must be emptied before that view
  // goes out of scope.
  ViewKinds::Reset();
}

TEST_F(ExprMachineTest, StructureResultsAndOperands) {
  SimFunction f;
  f.target = &target;
  f.returnBytes = 2;
  ExprAddrKind = 3;
  dbg::TargetEnvKind = 1;
  target.Regs().esp = 0x8000;
  target.Regs().ss.selector = 0x47;
  // The function fills the result block whose offset it was given and reads its structure operand.
  uint16_t seenOperand = 0;
  ExecHooks::Installed().step = [&](ExecHooks::StopInfo* s) { s->kind = 1; };
  ExecHooks::Installed().insertBreak = [](dbg::TargetAddrRec, uint8_t* saved) { *saved = 0; };
  ExecHooks::Installed().removeBreak = [](dbg::TargetAddrRec, uint8_t) {};
  ExecHooks::Installed().go = [&](ExecHooks::StopInfo* s) {
    RegSetRec& r = target.Regs();
    uint16_t sel = r.ss.selector;
    uint32_t sp = r.esp;
    // The stack holds the 2-byte return address, then the offset of the operand's copy, then the
    // offset of the result block. Both offsets are relative to SS, so the machine must have copied
    // the operand there from selector 0050 before the call.
    uint16_t copyOff = uint16_t(target.Byte(sel, sp + 2) | target.Byte(sel, sp + 3) << 8);
    uint16_t resultOff = uint16_t(target.Byte(sel, sp + 4) | target.Byte(sel, sp + 5) << 8);
    seenOperand = uint16_t(target.Byte(sel, copyOff) | target.Byte(sel, copyOff + 1) << 8);
    // The function writes to the block on the stack; the bytes appear at the real destination only
    // if the machine copies them there after the return.
    target.Put(sel, resultOff, {0xA1, 0xA2, 0xA3, 0xA4});
    r.esp += 2;
    s->kind = 2;
  };
  target.Put(0x50, 0x100, {0x34, 0x12, 0x78, 0x56});
  // The operand's 16:16 address, count 2, the function, size 4, the destination: 0x20 (near, with
  // structure operands).
  exprtest::RunResult r = RunCode(Hex("00 50 00 00 00 01 02 17 00 00 20 00 02 00 00 04 00 02 50 00 00 02 20"));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(seenOperand, 0x1234);
  EXPECT_EQ(ItemsText(r), "0050 0200");
  EXPECT_EQ(target.Long(0x50, 0x200), 0xA4A3A2A1u);
  EXPECT_EQ(target.Regs().esp, 0x8000u);
}

// ---- sets ------------------------------------------------------------------------------------

TEST_F(ExprMachineTest, SmallAndLargeSets) {
  // A small set is one word with bit n for element n: adding 3 to 0001 gives 0009, and the range
  // 2..4 gives 001C. A range whose start exceeds its end adds nothing and is no error. In a large
  // set the lowest elements lie in the top item, so 14..18 sets bits 14 and 15 there (C000) and
  // bits 0 to 2 in the next (0007). Elements count from the lower bound, and a range error leaves
  // the large set on the stack.
  ExpectCases({
      {"00 01 00 00 03 00 B6", "0009", ""},
      {"00 01 00 00 10 00 B6", "", "Set element out of range"},
      {"00 00 00 00 02 00 00 04 00 B7", "001C", ""},
      {"00 00 00 00 05 00 00 04 00 B7", "0000", ""},
      {"00 0F 00 00 00 80 B8", "0001", ""},
      {"00 0E 00 00 00 80 B8", "0000", ""},
      {"00 10 00 00 00 80 B8", "", "Set element out of range"},
      // a 48-element set (0..47): three words; element 17 is bit 1 of the second word from the top
      {"00 00 00 00 00 00 00 00 00 00 11 00 00 00 00 00 2F 00 B9", "0000 0002 0000", ""},
      {"00 00 00 00 00 00 00 00 00 00 30 00 00 00 00 00 2F 00 B9", "0000 0000 0000", "Set element out of range"},
      {"00 00 00 00 00 00 00 00 00 00 0E 00 00 12 00 00 00 00 00 2F 00 BA", "0000 0007 C000", ""},
      // element below the set: 17 in the set, then the test
      {"00 11 00 00 00 00 00 02 00 00 00 00 00 00 00 00 2F 00 BB", "0001", ""},
      {"00 12 00 00 00 00 00 02 00 00 00 00 00 00 00 00 2F 00 BB", "0000", ""},
      // a set whose base type starts at 10: element 5 lies below it
      {"00 00 00 00 05 00 00 0A 00 00 19 00 B9", "0000", "Set element out of range"},
  });
}

}  // namespace
