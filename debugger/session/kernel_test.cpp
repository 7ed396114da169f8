// Tables of the kernel's pure parts: address arithmetic and comparisons, number and REAL text,
// the debug layer's number helpers, the text output and the replaceable target procedures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "dbg/addr.h"
#include "dbg/kernel.h"
#include "dbg/numformat.h"
#include "dbg/viewmgr.h"
#include "dbg/win32dbg.h"

namespace {

using dbg::MakeAddr;
using dbg::TargetAddrRec;

// Carries the fatal handler's message out of the kernel as an exception. Throwing leaves the
// failing routine at once, so nothing after its fatal call runs, and a test can compare the text.
struct KernelFatal : std::runtime_error {
  explicit KernelFatal(const char* m) : std::runtime_error(m) {}
};

class KernelTables : public ::testing::Test {
 protected:
  std::string out;
  void SetUp() override {
    Win32Dbg::SetFatalHandler([](int, const char* m) { throw KernelFatal(m); });
    Kernel::Init();
    // Only the low byte of a character counts. Code 30 is the kernel's line end and is captured as
    // a newline, which is why the expected texts contain \n.
    dbg::TargetOps.putChar = [this](uint32_t ch) { out += (ch & 0xFF) == 30 ? '\n' : char(ch & 0xFF); };
    TargetArith::Init();
    NumFormat::Init();
    // While no program is loaded the access checks answer 0 without calling their target
    // procedure, so a test that needs them must set the flag itself.
    dbg::ProgramLoaded = false;
  }
  // The handler and the two mode variables are globals shared by all tests in the binary, so they
  // go back to fixed values whatever a test left in them.
  void TearDown() override {
    Win32Dbg::SetFatalHandler(nullptr);
    dbg::TargetEnvKind = 1;
    dbg::ProcessorMode = 0;
  }
  // Returns the text of the fatal error raised by f, or an empty string when f returns normally.
  // Comparing with the expected text therefore also fails when no error was raised. Exceptions of
  // other types pass through.
  static std::string Fatal(const std::function<void()>& f) {
    try {
      f();
    } catch (const KernelFatal& e) {
      return e.what();
    }
    return "";
  }
};

TEST_F(KernelTables, RealModeAndFlatAdditionAndSubtraction) {
  dbg::TargetEnvKind = 0;
  TargetAddrRec r;
  // 0xFFF0 + 0x20 is 0x10010. The carry out of the 16-bit offset is worth 64 KB, or 0x1000
  // paragraphs, so segment 0x1234 becomes 0x2234 and 0x10 stays in the offset.
  TargetArith::AddrArith(0, MakeAddr(3, 0x1234, 0xFFF0), MakeAddr(3, 0, 0x20), r);
  EXPECT_EQ(r.segment, 0x2234);
  EXPECT_EQ(r.offset, 0x10u);
  // The offset 0x10 is smaller than 0x20, so the subtraction has to borrow from the segment. Only
  // the linear result is fixed, 0x22350 - 0x20 = 0x22330; how it splits into segment and offset is
  // left open.
  TargetArith::AddrArith(1, MakeAddr(3, 0x2234, 0x10), MakeAddr(3, 0, 0x20), r);
  TargetAddrRec n = r;
  TargetArith::Normalize(n);
  EXPECT_EQ(uint32_t(n.segment) * 16 + n.offset, 0x2234u * 16 + 0x10 - 0x20);
  // Normalising moves whole paragraphs from the offset into the segment, but the segment stops at
  // 0xFFFF. From 0xFFF0 it can rise by 0xF, which takes 0xF0 bytes and leaves 0x200 - 0xF0 = 0x110
  // in the offset.
  TargetAddrRec big = MakeAddr(3, 0xFFF0, 0x200);
  TargetArith::Normalize(big);
  EXPECT_EQ(big.segment, 0xFFFF);
  EXPECT_EQ(big.offset, 0x200u - 0xF * 16);

  dbg::TargetEnvKind = 3;
  TargetArith::AddrArith(0, dbg::FlatAddr(0x401000), dbg::FlatAddr(0x10), r);
  EXPECT_EQ(r.offset, 0x401010u);
  // The flat sum is exactly 2^32 and would wrap to 0, so it is a fatal error and not a silent
  // wrap.
  EXPECT_EQ(Fatal([] {
              TargetAddrRec x;
              TargetArith::AddrArith(0, dbg::FlatAddr(0xFFFFFFF0u), dbg::FlatAddr(0x10), x);
            }),
            "address addition error");
  EXPECT_EQ(Fatal([] {
              TargetAddrRec x;
              TargetArith::AddrArith(0, MakeAddr(3, 1, 2), dbg::FlatAddr(0x10), x);
            }),
            "address tags differ in add");
  // The offsets alone, 2 - 1, need no borrow, so it is the differing segments 1 and 2 that make
  // the subtraction fail outside real mode.
  EXPECT_EQ(Fatal([] {
              TargetAddrRec x;
              TargetArith::AddrArith(1, MakeAddr(3, 1, 2), MakeAddr(3, 2, 1), x);
            }),
            "address subtraction error");
  EXPECT_EQ(Fatal([] { TargetArith::SizeOf(2); }), "invalid address tag in sizeof");
  // Zero operands take the other side's kind.
  TargetArith::AddrArith(0, dbg::FlatAddr(0), MakeAddr(3, 5, 6), r);
  EXPECT_EQ(r.tag, 3);
  // Unlike AddrArith, adding a signed integer wraps without a fatal error: 0x1000 - 0x8000 gives
  // 0xFFFF9000. An error here would throw and end the test.
  TargetArith::AddrAddInt(r, dbg::FlatAddr(0x1000), -32768);
  EXPECT_EQ(r.offset, 0x1000u - 32768u);
  // 0x100000 does not fit in 16 bits, so it shows that the whole 32-bit amount is added.
  TargetArith::AddrAddLong(r, dbg::FlatAddr(0x1000), 0x100000);
  EXPECT_EQ(r.offset, 0x101000u);
}

TEST_F(KernelTables, ComparisonsOrderZeroNilRealAndHighest) {
  dbg::TargetEnvKind = 3;
  TargetAddrRec zero = dbg::FlatAddr(0), nil, high = dbg::FlatAddr(5), invalid, a = dbg::FlatAddr(0x1000),
                b = dbg::FlatAddr(0x2000);
  TargetArith::SetNil(nil);
  TargetArith::SetHighest(high);
  TargetArith::SetInvalid(invalid);
  // One comparison: code 4 asks whether x is below y, 0 whether it is above and 2 whether they are
  // equal. The rows fix the order zero and nil below an ordinary address and highest above it. An
  // invalid address equals itself but is neither below nor above an ordinary one.
  struct Row {
    TargetAddrRec x;
    int op;
    TargetAddrRec y;
    bool want;
  } rows[] = {
      {a, 4, b, true},     {a, 0, b, false},     {a, 2, a, true},      {a, 5, b, true},      {b, 1, a, true},
      {a, 3, a, true},     {zero, 4, a, true},   {nil, 4, a, true},    {a, 4, high, true},   {high, 0, b, true},
      {zero, 2, zero, true}, {nil, 2, nil, true}, {high, 2, high, true}, {zero, 4, zero, false},
      {invalid, 2, invalid, true}, {invalid, 4, a, false}, {a, 0, invalid, false}, {zero, 2, a, false},
  };
  int i = 0;
  for (const auto& r : rows) EXPECT_EQ(TargetArith::AddrRelop(r.x, r.op, r.y), r.want) << "row " << i++;
  // Both operands are ordinary non-zero addresses here. Zero, nil and highest can be compared with
  // other addresses, but two ordinary ones of different kinds are a fatal error.
  EXPECT_EQ(Fatal([&] { TargetArith::AddrRelop(a, 4, MakeAddr(3, 1, 1)); }), "address compare tags differ");
  EXPECT_TRUE(TargetArith::IsNil(dbg::FlatAddr(0xFFFFFFFFu)));
  // Real mode compares normalised addresses: 1000:0100 is 1010:0000.
  dbg::TargetEnvKind = 0;
  EXPECT_TRUE(TargetArith::AddrRelop(MakeAddr(3, 0x1000, 0x100), 1, MakeAddr(3, 0x1010, 0)));
  EXPECT_FALSE(TargetArith::AddrRelop(MakeAddr(3, 0x1000, 0x100), 2, MakeAddr(3, 0x1010, 0)));
}

TEST_F(KernelTables, IntegerHelpersTable) {
  uint16_t mn = 0, mx = 0;
  // The limits of a signed byte come back as bit patterns in 16-bit cells without sign extension:
  // the minimum is 0x80, not 0xFF80.
  TargetArith::ByteLimits(true, &mn, &mx);
  EXPECT_EQ(mn, 0x80);
  EXPECT_EQ(mx, 0x7F);
  uint16_t q0[4], q1[4];
  // A quad is four 16-bit words with the lowest first, so index 3 holds the sign bit. That word is
  // what separates the signed from the unsigned limits.
  TargetArith::QuadLimits(false, q0, q1);
  EXPECT_EQ(q1[3], 0xFFFF);
  TargetArith::QuadLimits(true, q0, q1);
  EXPECT_EQ(q0[3], 0x8000);
  EXPECT_EQ(q1[3], 0x7FFF);
  int16_t b = 0;
  // Operation 1 subtracts, and the byte result is sign-extended into the 16-bit cell: 3 - 5 is
  // stored as -2, not as 0xFE.
  TargetArith::ByteAddSub(1, 3, 5, &b);
  EXPECT_EQ(b, -2);
  // The sum 0x101 does not fit a byte and comes out as 1, the same as reading 0xFF as -1 and
  // adding 2.
  TargetArith::ByteAddSub(0, 0xFF, 2, &b);
  EXPECT_EQ(b, 1);
  int32_t x = -7, y = 2, o = 0;
  // Operation 4 is the remainder, and it takes the sign of the dividend: -7 = 2 * -3 - 1, so the
  // result is -1 and not +1.
  TargetArith::LongArith(4, &x, &y, &o);
  EXPECT_EQ(o, -1);
  x = INT32_MAX, y = 1;
  // Addition wraps in 32 bits, so one more than the largest value is the smallest, with no error
  // raised.
  TargetArith::LongArith(0, &x, &y, &o);
  EXPECT_EQ(o, INT32_MIN);
  // The bounds are read as signed bytes: 0xF0 to 0x10 means -16 to 16. 0xFE is -2 and lies inside,
  // 0x50 is 80 and lies outside. Read as unsigned, the low bound would exceed the high one and
  // nothing would match.
  EXPECT_TRUE(TargetArith::ByteInRange(0xFE, 0xF0, 0x10));
  EXPECT_TRUE(TargetArith::ByteInRange(0x05, 0xF0, 0x10));
  EXPECT_FALSE(TargetArith::ByteInRange(0x50, 0xF0, 0x10));
  EXPECT_TRUE(TargetArith::WordInRange(5, 1, 9));
  // Words are signed too: 0x8000 is -32768, below the low bound 0xF000, which is -4096.
  EXPECT_FALSE(TargetArith::WordInRange(0x8000, 0xF000, 0x10));
}

TEST_F(KernelTables, RealTextTable) {
  // A value, the requested width n and the expected text. Width 10 gives 2 decimals, 12 gives 4,
  // and 30 stops at 14 decimals and fills up with 8 leading blanks. An exponent of three digits
  // makes the text longer instead of being cut. Infinity, NaN and the denormal 5e-324 have no
  // digits and print the same fixed text.
  struct Row {
    double x;
    int n;
    const char* text;
  } rows[] = {
      {1.5, 10, "1.50E-00"},
      {2.5, 10, "2.50E+00"},
      {0.0, 10, "0.00E+00"},
      {-0.000125, 12, "-1.2500E-04"},
      {2.5, 30, "        2.50000000000000E+00"},
      {1e100, 10, "1.00E+100"},
      {HUGE_VAL, 10, "not a REAL"},
      {NAN, 10, "not a REAL"},
      {5e-324, 10, "not a REAL"},
  };
  for (const auto& r : rows) {
    char buf[64] = {};
    // The size argument is the highest index of the buffer, not its length, hence 63 for 64 bytes.
    NumFormat::RealToText(&r.x, r.n, 63, buf);
    EXPECT_STREQ(buf, r.text) << r.x;
  }
}

// Uses printf as an independent check of the digits, over large, small, negative and exact values
// and three widths.
TEST_F(KernelTables, RealDigitsAgreeWithPrintf) {
  const double values[] = {3.14159, 123456.75, 0.001953125, 9.87654321e-7, 6.02214076e23, -42.0, 7.0, 0.3,
                           1.234e-200, 99.5};
  for (double v : values) {
    for (int n : {10, 14, 22}) {
      // Repeats the width rule of RealToText: at least 10, less 8 places for the rest of the
      // number, at most 14 decimals. Widths 10, 14 and 22 give 2, 6 and 14. A change of that rule
      // must be made here as well, or the mantissas will differ in length.
      int f = std::min(std::max(n, 10) - 8, 14);
      char ours[64] = {}, ref[64];
      NumFormat::RealToText(&v, n, 63, ours);
      snprintf(ref, sizeof ref, "%.*E", f, v);
      std::string o = ours, p = ref;
      // Leading blanks are padding that the printf format does not produce, so they go before the
      // comparison.
      o.erase(0, o.find_first_not_of(' '));
      // The mantissa and the exponent's digits agree; the sign of the exponent is the debugger's own
      // for 1 <= |x| < 2.
      EXPECT_EQ(o.substr(0, o.find('E')), p.substr(0, p.find('E'))) << v << " n=" << n;
      // Adding 2 steps over both the E and the sign in our text, while the reference keeps its
      // sign and loses it through abs. For 1.234e-200 both sides give 200.
      EXPECT_EQ(std::stoi(o.substr(o.find('E') + 2)), std::abs(std::stoi(p.substr(p.find('E') + 1)))) << v;
    }
  }
}

TEST_F(KernelTables, NumberTextTable) {
  char buf[64];
  // Clears the buffer before each conversion, so nothing of a longer earlier text can show up
  // behind a shorter one.
  auto byte = [&](int kind, bool marker, uint8_t v) {
    memset(buf, 0, sizeof buf);
    NumFormat::ByteToText(kind, marker, v, 63, buf);
    return std::string(buf);
  };
  EXPECT_EQ(byte(1, false, 0x41), "'A'");
  // A byte that cannot be printed has two forms: with the marker a quoted backslash and its
  // number, without it the bare number. A printable one is shown as a quoted character.
  EXPECT_EQ(byte(1, true, 0x07), "'\\7'");
  EXPECT_EQ(byte(1, false, 0x07), "7");
  EXPECT_EQ(byte(4, false, 0xFF), "-1");
  EXPECT_EQ(byte(0, false, 5), "00000101");
  // The high byte is written first, and a blank separates the two groups of eight binary digits.
  NumFormat::WordToText(0, false, 0x0102, 63, buf);
  EXPECT_STREQ(buf, "00000001 00000010");
  const uint8_t v[4] = {0x78, 0x56, 0x34, 0x12};
  // The value is read from memory in little-endian order, and the digit count selects how much is
  // shown: four hex digits give only the low word 5678, eight give all of 12345678. The buffer
  // still holds the longer binary text, so the match also shows that a terminator is written when
  // there is room.
  NumFormat::LongToText(2, false, v, 4, 63, buf);
  EXPECT_STREQ(buf, "5678");
  NumFormat::LongToText(2, false, v, 8, 63, buf);
  EXPECT_STREQ(buf, "12345678");
  // INT32_MIN has no positive counterpart in 32 bits, so a conversion that simply negates the
  // value would break on it. Zero is the other edge: it must still give one digit.
  int32_t m = INT32_MIN, z = 0;
  NumFormat::IntToText(&m, 63, buf);
  EXPECT_STREQ(buf, "-2147483648");
  NumFormat::IntToText(&z, 63, buf);
  EXPECT_STREQ(buf, "0");
  TargetAddrRec nil;
  TargetArith::SetNil(nil);
  NumFormat::AddrToText(true, nil, 63, buf);
  EXPECT_STREQ(buf, "NIL");
  NumFormat::AddrToText(true, dbg::FlatAddr(0x0040A000), 63, buf);
  EXPECT_STREQ(buf, "0040A000h");
  // A segmented address shows four offset digits, so 0x12345 appears as 2345 and its high part is
  // not visible.
  NumFormat::AddrToText(false, MakeAddr(3, 0x1F, 0x12345), 63, buf);
  EXPECT_STREQ(buf, "001F:2345");
  // Bounded: a highest index of 3 keeps 4 characters and no terminator.
  memset(buf, '#', sizeof buf);
  NumFormat::AddrToText(false, dbg::FlatAddr(0x12345678), 3, buf);
  EXPECT_EQ(std::string(buf, 5), "1234#");
}

TEST_F(KernelTables, DebugLayerNumbersTable) {
  // The width counts like a highest index: 2 pads Z to three characters and 3 pads -1 to four.
  // Zero adds no padding. Digits above 9 are capital letters, up to Z for 35 in base 36.
  struct Row {
    bool isSigned;
    uint32_t v;
    int base;
    bool minus;
    int width;
    const char* text;
  } rows[] = {
      {true, 0x80000000u, 10, true, 0, "-2147483648"},
      {true, 0x80000000u, 16, true, 0, "-80000000"},
      {false, 0x80000000u, 2, false, 0, "10000000000000000000000000000000"},
      {true, 0xFFFFFFFFu, 10, true, 3, "  -1"},
      {false, 255, 16, false, 0, "FF"},
      {false, 35, 36, false, 2, "  Z"},
  };
  for (const auto& r : rows) {
    char buf[64] = {};
    Win32Dbg::FormatNumber(r.isSigned, r.v, r.base, r.minus, r.width, buf, 63);
    EXPECT_STREQ(buf, r.text) << r.text;
  }
  char small[3];
  Win32Dbg::FormatNumber(false, 12345, 10, false, 0, small, 3);
  EXPECT_EQ(std::string(small, 3), "123");
  char b[16] = {};
  // The smallest 16-bit value takes six characters with its sign, and the conversion must not lose
  // it by negating in 16 bits.
  Win32Dbg::IntToText(-32768, 0, b, 15);
  EXPECT_STREQ(b, "-32768");

  // Blanks may stand before the sign and between the sign and the digits, and hex digits may be
  // lower case. Parsing takes the whole text or fails: a digit outside the base (9 in base 8), a
  // trailing letter, or no digit at all is refused. So is 80000000 in hex, which exceeds the
  // largest signed value instead of turning negative.
  struct Parse {
    const char* text;
    int base;
    bool ok;
    int32_t value;
  } parses[] = {
      {"  - 12", 10, true, -12}, {"+ff", 16, true, 255}, {"7fffffff", 16, true, 0x7FFFFFFF},
      {"80000000", 16, false, 0}, {"19", 8, false, 0},  {"  ", 10, false, 0}, {"-", 10, false, 0},
      {"zz", 36, true, 36 * 35 + 35}, {"12x", 10, false, 0},
  };
  for (const auto& p : parses) {
    int32_t got = 0;
    EXPECT_EQ(Win32Dbg::ParseNumber(int(strlen(p.text)), p.text, p.base, &got), p.ok) << p.text;
    // The value is compared only after a successful parse; what a failed one leaves in the cell is
    // not fixed by these tables.
    if (p.ok) {
      EXPECT_EQ(got, p.value) << p.text;
    }
  }
  int16_t s = 0;
  bool ok = false;
  // The limits are those of a signed 16-bit integer, so -32768 is accepted and 32768, one above
  // the maximum, is refused.
  Win32Dbg::ParseInt16(6, "-32768", &s, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(s, -32768);
  Win32Dbg::ParseInt16(5, "32768", &s, &ok);
  EXPECT_FALSE(ok);
  Win32Dbg::InitTargetCaps();
  // The length 7 is given on both sides because the block contains zero bytes, and a plain C
  // string would end at the first of them.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Win32Dbg::TargetCaps()), 7), std::string("\1\0\0\0\0\2\2", 7));
}

TEST_F(KernelTables, TextOutputAndMessages) {
  // The first number is the highest index of the text, which may end earlier at its terminator.
  // The last is the exact field width: AB is filled to five characters and ABCDEFG is cut to five.
  Kernel::WritePadded(10, "AB", 5);
  Kernel::WriteChar('|');
  Kernel::WritePadded(10, "ABCDEFG", 5);
  Kernel::WriteLn();
  // The address, number and fixed messages each end their own line, so no WriteLn stands between
  // them.
  Kernel::WriteMsgAddr(112, MakeAddr(3, 0x1F, 0x12345));
  Kernel::WriteMsgNum(84, 7);
  Kernel::WriteFixedMsg(2);
  // A highest index of 2 writes three characters, abc.
  Kernel::WriteString(2, "abcdef");
  Kernel::WriteLn();
  EXPECT_EQ(out, "AB   |ABCDE\n-- address: 001F:2345\nBBclear breakpoint, entry 7\nfile of\nabc\n");
}

TEST_F(KernelTables, TargetProceduresAreReplacedOneByOneAndChecksWaitForAProgram) {
  int calls = 0;
  // Counts its calls and returns a value that cannot be mistaken for the 0 of an unchecked access,
  // so the test can tell whether the kernel really came through here.
  dbg::TargetOps.checkDataAccess = [&](TargetAddrRec, uint32_t) -> uint8_t {
    ++calls;
    return 4;
  };
  EXPECT_EQ(Kernel::CheckDataAccess(dbg::FlatAddr(1), 4), 0);
  EXPECT_EQ(Kernel::CheckCodeAccess(dbg::FlatAddr(1), 4), 0);
  EXPECT_EQ(calls, 0);
  dbg::ProgramLoaded = true;
  EXPECT_EQ(Kernel::CheckDataAccess(dbg::FlatAddr(1), 4), 4);
  EXPECT_EQ(calls, 1);
  // The code check still holds its own procedure.
  EXPECT_EQ(Kernel::CheckCodeAccess(dbg::FlatAddr(1), 4), 4);
  EXPECT_EQ(calls, 1);
  dbg::ProgramLoaded = false;

  uint8_t mem[16] = {0x78, 0x56, 0x34, 0x12};
  std::vector<uint32_t> writes;
  // The simulated memory is indexed by offset alone, so flat and segmented addresses with the same
  // offset reach the same bytes.
  dbg::TargetOps.readMem = [&](TargetAddrRec a, void* d, uint32_t n) { memcpy(d, mem + a.offset, n); };
  dbg::TargetOps.writeMem = [&](const void* s, TargetAddrRec a, uint32_t n) {
    memcpy(mem + a.offset, s, n);
    writes.push_back(a.offset);
  };
  TargetAddrRec got;
  // The kind of the address read from decides how the four stored bytes are split. From a flat
  // address they form one 32-bit offset, 0x12345678. From a segmented one the low word is the
  // offset 0x5678 and the high word the segment 0x1234.
  Kernel::ReadAddr(dbg::FlatAddr(0), &got);
  EXPECT_EQ(got.tag, dbg::AddrFlat);
  EXPECT_EQ(got.offset, 0x12345678u);
  EXPECT_EQ(got.segment, 0);
  Kernel::ReadAddr(MakeAddr(3, 0, 0), &got);
  EXPECT_EQ(got.segment, 0x1234);
  EXPECT_EQ(got.offset, 0x5678u);

  dbg::BreakListEntry list[3];
  for (int i = 0; i < 3; ++i) list[i].addr = dbg::FlatAddr(uint32_t(8 + i));
  mem[8] = 0xA, mem[9] = 0xB, mem[10] = 0xC;
  // Inserting saves each replaced byte in its list entry before 0xCC, the x86 breakpoint
  // instruction, takes its place. Removing can only restore what was saved here.
  MemBreak::InsertList(3, 2, list);
  EXPECT_EQ(mem[9], 0xCC);
  EXPECT_EQ(list[1].saved, 0xB);
  // Drops the writes made by the insertion, so that only the order of the removal is compared.
  writes.clear();
  MemBreak::RemoveList(3, 2, list);
  // Entries are removed from last to first. That matters when two entries share an address: if
  // they went in front to back, the second saved a 0xCC, and only the reverse order puts the
  // program's own byte back last.
  EXPECT_EQ(writes, (std::vector<uint32_t>{10, 9, 8}));
  EXPECT_EQ(mem[8], 0xA);
}

TEST_F(KernelTables, PortsAreSimulatedAndReadFFUntilWritten) {
  TargetMem::InstallWin32();
  PortIO::Reset();
  uint16_t cell = 0;
  Kernel::ReadPortByte(0x60, &cell);
  EXPECT_EQ(cell, 0xFF);
  cell = 0x1234;
  // A word write fills two neighbouring ports with the low byte first: 0x3F8 gets 0x34 and 0x3F9
  // gets 0x12.
  Kernel::WritePortWord(0x3F8, &cell);
  uint16_t back = 0;
  Kernel::ReadPortWord(0x3F8, &back);
  EXPECT_EQ(back, 0x1234);
  // The cell still holds 0x1234 from the word read. A byte read sets all 16 bits, so the old high
  // byte is gone and 0x12 remains.
  Kernel::ReadPortByte(0x3F9, &back);
  EXPECT_EQ(back, 0x12);
}

}  // namespace

namespace {

// A request is cut into pieces of at most 2028 bytes, rounded down to whole elements. With
// elements of 152 bytes, 13 fit (1976 bytes) and 14 would need 2128. The last piece carries the
// rest, 5000 - 2 * 1976 = 1048. When there is nothing to send and nothing to receive, no piece
// goes out.
TEST(RemoteRequests, AreCutIntoPiecesOfWholeElements) {
  struct Row {
    uint16_t send, reply;
    bool expect;
    uint16_t element;
    std::vector<std::pair<uint16_t, uint16_t>> pieces;  // (send, reply) per piece
    std::vector<uint32_t> offsets;
  } rows[] = {
      {5000, 0, false, 1, {{2028, 0}, {2028, 0}, {944, 0}}, {0x1000, 0x1000 + 2028, 0x1000 + 4056}},
      {0, 5000, true, 152, {{0, 1976}, {0, 1976}, {0, 1048}}, {0x1000, 0x1000 + 1976, 0x1000 + 3952}},
      {152, 0, false, 152, {{152, 0}}, {0x1000}},
      {96, 96, true, 96, {{96, 0}}, {0x1000}},  // something to send: the reply length is not used
      {0, 0, true, 16, {}, {}},
  };
  // Both buffers are larger than the longest request of 5000 bytes, so the pointers advanced for
  // later pieces stay inside them.
  std::vector<uint8_t> data(6000, 0xAB), reply(6000);
  for (const auto& r : rows) {
    // The list of transmitted pieces is global and only grows, so it is emptied before each
    // request.
    RemoteReq::Transmitted().clear();
    RemoteReq::Send(r.send, 13, dbg::FlatAddr(0x1000), r.reply, data.data(), reply.data(), r.expect, r.element);
    const auto& got = RemoteReq::Transmitted();
    ASSERT_EQ(got.size(), r.pieces.size()) << r.send << "/" << r.reply;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].sendBytes, r.pieces[i].first);
      EXPECT_EQ(got[i].replyBytes, r.pieces[i].second);
      EXPECT_EQ(got[i].addr.offset, r.offsets[i]);
      // The data pointer moves in step with the target address, also for requests that only
      // receive.
      EXPECT_EQ(got[i].data, data.data() + (r.offsets[i] - 0x1000));
      EXPECT_EQ(got[i].command, 13);
    }
  }

  // A breakpoint planted by the remote agent: the byte 0xCC sent, the replaced byte as the reply.
  RemoteReq::Transmitted().clear();
  uint8_t saved = 0x5A;
  MemBreak::RemoteInsert(dbg::MakeAddr(dbg::AddrSegmented, 0x1F, 0x20), &saved);
  ASSERT_EQ(RemoteReq::Transmitted().size(), 1u);
  // Refers into the global list, so the list must not be cleared while bp is in use.
  const RemoteReq::Piece& bp = RemoteReq::Transmitted()[0];
  EXPECT_EQ(bp.command, 19);
  EXPECT_EQ(bp.sendBytes, 1);
  EXPECT_EQ(bp.replyBytes, 0);
  EXPECT_FALSE(bp.replyExpected);
  EXPECT_EQ(*static_cast<const uint8_t*>(bp.data), 0xCC);
  // The piece carries the address of the caller's byte as its place for the reply. No agent
  // answers in the test, so the byte keeps its value 0x5A.
  EXPECT_EQ(bp.reply, &saved);
  EXPECT_EQ(bp.addr.segment, 0x1F);
  EXPECT_EQ(bp.addr.offset, 0x20u);
  EXPECT_EQ(saved, 0x5A);
}

}  // namespace

namespace {

TEST(ViewRefresh, RedrawsOpenKindsOfTheMaskInKindOrderAndKeepsTheCurrentView) {
  ViewKinds::Reset();
  std::vector<std::string> order;
  // Registers a view whose redraw notes its name, with a star when the view is the current one at
  // that moment. The views stay the property of the test, which deletes them at the end.
  auto make = [&](int kind, const char* name) {
    auto* v = new ViewRec;
    v->kind = kind;
    v->redraw = [&order, name](ViewRec& self) {
      order.push_back(std::string(name) + (ViewKinds::CurrentView() == &self ? "*" : ""));
    };
    ViewKinds::Add(v);
    return v;
  };
  ViewRec* log = make(2, "log");
  ViewRec* src1 = make(6, "src1");
  ViewRec* errors = make(1, "errors");
  ViewRec* regs = make(9, "regs");
  ViewRec* src2 = make(6, "src2");
  ViewRec* mem = make(7, "mem");
  ViewKinds::SetCurrentView(mem);
  // Redraw follows the kind number, not the order of the mask or of opening, and views of one kind
  // keep the order in which they were added. Each view is made current for its own redraw, hence
  // the stars. Kind 1 is skipped although it is open and in the mask; kind 7 is not in the mask.
  ViewMgr::RefreshKinds(BitSet::Make32({9, 6, 1, 2}));
  EXPECT_EQ(order, (std::vector<std::string>{"log*", "src1*", "src2*", "regs*"}));
  EXPECT_EQ(ViewKinds::CurrentView(), mem);
  // Refreshing sets bit 0 of dirty. The redraw procedures here do not clear it, so it can still be
  // seen afterwards.
  EXPECT_EQ(src2->dirty, 1u);
  EXPECT_EQ(mem->dirty, 0u);
  order.clear();
  ViewMgr::RefreshKinds(BitSet::Make32({1}));
  EXPECT_TRUE(order.empty());
  // A kind with no open view is left out even when the mask names it.
  ViewKinds::Remove(regs);
  ViewMgr::RefreshKinds(BitSet::Make32({9}));
  EXPECT_TRUE(order.empty());
  for (ViewRec* v : {log, src1, errors, regs, src2, mem}) delete v;
  ViewKinds::Reset();
}

}  // namespace

namespace {
class AccessCache : public ::testing::Test {
 protected:
  void SetUp() override {
    Kernel::Init();
    TargetArith::Init();
    // The tests below look at the recorded requests by number and position, so none may be left
    // over from an earlier test.
    RemoteReq::Transmitted().clear();
  }
  void TearDown() override {
    dbg::TargetEnvKind = 1;
    dbg::RemoteKind = 0;
    dbg::ProcessorMode = 0;
    TargetMem::CacheClear();
  }
};

TEST_F(AccessCache, RangeLookupsMoveHitsToTheFrontAndAFullCacheReplacesTheLast) {
  TargetMem::CacheClear();
  // Starts at a value no lookup can return, so the check for 0 proves that a miss sets the index
  // too.
  uint16_t index = 999;
  EXPECT_FALSE(TargetMem::CacheFindRange(0x1000, 4, &index));
  EXPECT_EQ(index, 0);
  for (uint32_t i = 0; i < TargetMem::kCacheEntries; ++i) {
    // A miss returns the entry to fill, the first free one, so the index follows i until the cache
    // is full. CacheInsert must get the index of the miss just before it.
    ASSERT_FALSE(TargetMem::CacheFindRange(0x10000 * (i + 1), 16, &index));
    ASSERT_EQ(index, i < 1 ? 0 : i) << i;
    TargetMem::CacheInsert(0x10000 * (i + 1), 16, index);
  }
  // The newest range is at the front; the one it displaced took the free entry.
  EXPECT_EQ(TargetMem::CacheAt(0).key, 0x1000000u);
  // Inserting puts the new range in front and moves the old front entry to the given index. The
  // last insert, 0x1000000, therefore sent 0xFF0000 from entry 0 to entry 255.
  EXPECT_EQ(TargetMem::CacheAt(255).key, 0xFF0000u);
  struct Row {
    uint32_t address;
    uint16_t size;
    bool hit;
  };
  const Row rows[] = {
      {0x20000, 16, true},  // same start, same size
      {0x20004, 8, true},   // inside
      {0x2000C, 4, true},   // ends at the end
      {0x2000C, 5, false},  // runs past it
      {0x1FFFF, 2, false},  // starts before it
  };
  // A range hits when it lies wholly inside a stored one. The stored range ends at 0x20010, so 4
  // bytes from 0x2000C just fit and 5 do not. Misses change nothing at the front, so the order of
  // the rows does not matter.
  for (const Row& r : rows) {
    EXPECT_EQ(TargetMem::CacheFindRange(r.address, r.size, &index), r.hit) << std::hex << r.address;
    if (r.hit) {
      EXPECT_EQ(TargetMem::CacheAt(0).key, 0x20000u);
    }
  }
  // The cache is full and nothing matched: the last entry is replaced.
  ASSERT_FALSE(TargetMem::CacheFindRange(0x7000000, 4, &index));
  EXPECT_EQ(index, 255);
  // Noted before the insert, because the old front entry then takes this place and the key cannot
  // be found out any more. All entries are searched afterwards, as the range must not survive
  // anywhere.
  uint32_t last = TargetMem::CacheAt(255).key;
  TargetMem::CacheInsert(0x7000000, 4, index);
  EXPECT_EQ(TargetMem::CacheAt(0).key, 0x7000000u);
  bool lastKept = false;
  for (uint16_t i = 0; i < TargetMem::kCacheEntries; ++i) lastKept |= TargetMem::CacheAt(i).key == last;
  EXPECT_FALSE(lastKept);
  EXPECT_TRUE(TargetMem::CacheFindRange(0x7000000, 4, &index));

  // The exact lookup needs the same key and a size at least the one asked.
  EXPECT_TRUE(TargetMem::CacheFindExact(0x30000, 16, &index));
  EXPECT_EQ(TargetMem::CacheAt(0).key, 0x30000u);
  EXPECT_FALSE(TargetMem::CacheFindExact(0x30000, 17, &index));
  EXPECT_FALSE(TargetMem::CacheFindExact(0x30004, 4, &index));
}

TEST_F(AccessCache, EachConfigurationInstallsItsChecks) {
  // One configuration and one access, with the expected results of the code and the data check,
  // where 0 means accessible. In real mode the limit is linear 0x100000: FFFF:0010 is already
  // there, and 16 bytes from FFFF:0008 run up to 0x100007. A null address is refused for code
  // only.
  struct Row {
    uint8_t env, remote;
    dbg::TargetAddrRec addr;
    uint32_t size;
    uint8_t code, data;
    bool cacheOn;
  };
  using dbg::MakeAddr;
  const Row rows[] = {
      // No program loaded yet: the range must fit below the highest offset.
      {1, 3, MakeAddr(dbg::AddrFlat, 0, 0x1000), 4, 0, 0, false},
      {1, 3, MakeAddr(dbg::AddrFlat, 0, 0xFFFFFFFE), 4, 4, 4, false},
      // Real mode: null code addresses, and ranges that leave the megabyte's segments.
      {0, 0, MakeAddr(dbg::AddrSegmented, 0, 0), 1, 1, 0, false},
      {0, 0, MakeAddr(dbg::AddrSegmented, 0x1234, 0x10), 16, 0, 0, false},
      {0, 0, MakeAddr(dbg::AddrSegmented, 0xFFFF, 0x0008), 4, 0, 0, false},
      {0, 0, MakeAddr(dbg::AddrSegmented, 0xFFFF, 0x0010), 1, 3, 3, false},
      {0, 0, MakeAddr(dbg::AddrSegmented, 0xFFFF, 0x0008), 16, 3, 3, false},
      // A remote agent: the transport answers nothing, so nothing is accessible.
      {1, 1, MakeAddr(dbg::AddrFlat, 0, 0x1000), 4, 4, 4, true},
      {2, 0, MakeAddr(dbg::AddrFlat, 0, 0x1000), 4, 4, 4, false},
  };
  dbg::ProgramLoaded = true;
  for (const Row& r : rows) {
    dbg::TargetEnvKind = r.env;
    dbg::RemoteKind = r.remote;
    dbg::TargetLayerOn = true;
    // The configuration variables must be set before these calls, because initialising chooses the
    // installed procedures from them. Changing a variable alone would leave the previous row's
    // checks in place.
    TargetArith::Init();
    TargetMem::Init();
    EXPECT_EQ(Kernel::CheckCodeAccess(r.addr, r.size), r.code) << int(r.env) << " " << std::hex << r.addr.offset;
    EXPECT_EQ(Kernel::CheckDataAccess(r.addr, r.size), r.data) << int(r.env) << " " << std::hex << r.addr.offset;
    EXPECT_EQ(TargetMem::CacheEnabled(), r.cacheOn) << int(r.env);
  }
  // The remote checks asked with request 22; a real-mode address resolves segment-relative.
  bool asked = false;
  for (const auto& p : RemoteReq::Transmitted()) asked |= p.command == 22;
  EXPECT_TRUE(asked);
  dbg::TargetEnvKind = 0;
  TargetArith::Init();
  TargetMem::Init();
  dbg::TargetAddrRec out;
  // The sum 0xFFF0 + 0x20 carries into the segment as in the address arithmetic, so 1234:FFF0
  // resolves to 2234:0010.
  Kernel::ResolveAddr(dbg::MakeAddr(dbg::AddrSegmented, 0x1234, 0xFFF0), 0, 0x20, &out);
  EXPECT_EQ(out.segment, 0x2234);
  EXPECT_EQ(out.offset, 0x0010u);
  dbg::ProgramLoaded = false;
}

TEST_F(AccessCache, RegisterProceduresByConfigurationAndTheRemoteLayouts) {
  Threads::Clear();
  StopRec stop;
  stop.regs.eip = 0x401234;
  stop.regs.ds.selector = 0x2B;
  stop.fpu.control = 0x37F;
  TargetRegs::KeepStopRegisters(stop);
  // A remote agent: registers come from the last stop, writes go out as requests 15 and 13.
  dbg::Win32Target = true;
  dbg::TargetEnvKind = 1;
  dbg::RemoteKind = 1;
  TargetRegs::Init();
  // Kept once more after Init, so that the values read back do not depend on what Init does to the
  // stored copies.
  TargetRegs::KeepStopRegisters(stop);
  RegSetRec r;
  Kernel::GetRegisters(5, &r);
  EXPECT_EQ(r.eip, 0x401234u);
  // Only some fields are changed. The rest still come from the stop, which is why eip and ds are
  // found in the serialised block further down.
  r.handle = 0x11223344;
  r.stopCode = -4;
  r.eax = 0xA1A2A3A4;
  r.eflags = 0x246;
  r.ss.selector = 0x53;
  Kernel::SetRegisters(1, &r);
  FpuBlockRec f;
  f.tag = 0xFFFF;
  f.regs[79] = 0x40;
  Kernel::SetFpuRegisters(1, &f);
  ASSERT_EQ(RemoteReq::Transmitted().size(), 2u);
  const RemoteReq::Piece& regs = RemoteReq::Transmitted()[0];
  EXPECT_EQ(regs.command, 15);
  EXPECT_EQ(regs.sendBytes, 152);
  EXPECT_TRUE(TargetArith::IsNil(regs.addr));
  // The layout is checked on a fresh serialisation of the same record and not through the pointer
  // in the recorded piece, whose buffer need not outlive the call.
  uint8_t want[152];
  TargetRegs::SerializeRegs(r, want);
  // Puts four little-endian bytes together. The top byte is widened to unsigned first, because
  // shifting it by 24 as an int could run into the sign bit.
  auto at32 = [&](int o) { return uint32_t(want[o] | want[o + 1] << 8 | want[o + 2] << 16 | uint32_t(want[o + 3]) << 24); };
  EXPECT_EQ(at32(0), 0x11223344u);
  EXPECT_EQ(at32(8), uint32_t(-4));
  EXPECT_EQ(at32(40), 0xA1A2A3A4u);  // eax after the 40-byte head
  EXPECT_EQ(at32(72), 0x401234u);    // eip
  EXPECT_EQ(at32(76), 0x246u);
  // The segment entries start at byte 80 and take 12 bytes each. Six of them end at 152, the size
  // of the whole block; ss is at 80 + 60 = 140.
  EXPECT_EQ(want[80 + 5 * 12], 0x53);  // ss, the sixth segment entry
  EXPECT_EQ(want[80 + 1 * 12], 0x2B);  // ds
  const RemoteReq::Piece& fpu = RemoteReq::Transmitted()[1];
  EXPECT_EQ(fpu.command, 13);
  EXPECT_EQ(fpu.sendBytes, 96);
  uint8_t fb[96];
  TargetRegs::SerializeFpu(f, fb);
  EXPECT_EQ(fb[4], 0xFF);
  // The 80 register bytes follow a head of 16, so regs[79] lands in the last byte of the block, 16
  // + 79 = 95.
  EXPECT_EQ(fb[95], 0x40);
  // The writes are kept as the last stop's copies.
  EXPECT_EQ(TargetRegs::CurrentRegs()->eax, 0xA1A2A3A4u);
  EXPECT_EQ(TargetRegs::CurrentFpu()->tag, 0xFFFF);

  uint8_t caps[7] = {};
  TargetRegs::GetTargetCaps(caps);
  EXPECT_EQ(std::vector<uint8_t>(caps, caps + 7), (std::vector<uint8_t>{1, 0, 0, 0, 0, 2, 2}));
  EXPECT_EQ(TargetRegs::NoCoprocessor(), 0);

  // Ports act only while no Win32 program is loaded.
  TargetRegs::InitPorts();
  PortIO::Reset();
  uint16_t cell = 0x77;
  dbg::TargetEnvKind = 3;
  Kernel::WritePortByte(0x80, &cell);
  uint16_t back = 0;
  Kernel::ReadPortByte(0x80, &back);
  EXPECT_EQ(back, 0);
  dbg::TargetEnvKind = 1;
  Kernel::ReadPortByte(0x80, &back);
  // Reading 0xFF, the value of an unwritten port, proves that the write under kind 3 was dropped;
  // otherwise 0x77 would appear here.
  EXPECT_EQ(back, 0xFF);
  Kernel::WritePortByte(0x80, &cell);
  Kernel::ReadPortByte(0x80, &back);
  EXPECT_EQ(back, 0x77);
}

}  // namespace

namespace {

// Records what the views and the kernel do as plain text: kernel output in out, redraws by view
// name in redrawn, and posted positions as a message number and a line in posted.
class ViewRun : public ::testing::Test {
 protected:
  std::string out;
  std::vector<std::string> redrawn, posted;
  std::vector<ViewRec> views;
  void SetUp() override {
    Kernel::Init();
    NumFormat::Init();
    TargetArith::Init();
    dbg::TargetOps.putChar = [this](uint32_t ch) { out += (ch & 0xFF) == 30 ? '\n' : char(ch & 0xFF); };
    ViewKinds::Reset();
    // Open gives out pointers into this vector and ViewKinds keeps them. The reserve prevents a
    // reallocation that would leave them dangling, so a test may open at most 32 views.
    views.reserve(32);
    ViewMgr::SetPostPosition([this](uint32_t m, uint32_t line) { posted.push_back(std::to_string(m) + " " + std::to_string(line)); });
  }
  // The procedures set by the fixture and its tests capture the fixture or locals of a test. They
  // are removed here because the globals holding them live longer.
  void TearDown() override {
    ViewKinds::Reset();
    ViewMgr::SetPostPosition(nullptr);
    ViewMgr::SetCallLine(nullptr);
    ViewMgr::SetStateTextProc(nullptr);
    ViewOut::SetCharProc(nullptr);
    dbg::ProgramLoaded = false;
    dbg::RunStatus = 1;
  }
  // Opens a view that notes its name when redrawn, with a question mark added when the redraw came
  // through redrawIfCurrent. Without a window the view cannot be made current.
  ViewRec* Open(int kind, const std::string& name, bool window = true) {
    views.push_back(ViewRec{});
    ViewRec* v = &views.back();
    v->kind = kind;
    v->hasWindow = window;
    v->redraw = [this, name](ViewRec&) { redrawn.push_back(name); };
    v->redrawIfCurrent = [this, name](ViewRec&) { redrawn.push_back(name + "?"); };
    ViewKinds::Add(v);
    return v;
  }
};

TEST_F(ViewRun, TheRunStateChoosesTheKindsRedrawn) {
  Open(2, "log");
  Open(7, "memory");
  Open(9, "registers");
  ViewRec* modules = Open(3, "modules");
  Open(6, "source 1");
  Open(6, "source 2");
  ViewRec* calls = Open(4, "calls", false);
  struct Row {
    bool loaded;
    int status;
    std::vector<std::string> want;
  };
  // Memory and registers are redrawn only with a program loaded, and modules are left out while
  // one is loaded with status 1. Within each row the views follow the kind number, so calls (4)
  // comes before the sources (6).
  const Row rows[] = {
      {false, 1, {"log", "modules", "calls", "source 1", "source 2"}},
      {true, 1, {"log", "calls", "source 1", "source 2", "memory", "registers"}},
      {true, 0, {"log", "modules", "calls", "source 1", "source 2", "memory", "registers"}},
  };
  for (const Row& r : rows) {
    redrawn.clear();
    dbg::ProgramLoaded = r.loaded;
    dbg::RunStatus = r.status;
    ViewMgr::UpdateForRunState(false);
    EXPECT_EQ(redrawn, r.want) << r.loaded << r.status;
  }
  // The bits pile up over the three updates because nothing here clears them, so the value shows
  // every mark a view received and not just the last one.
  EXPECT_EQ(modules->dirty, 1u | 1u << 8 | 1u << 10);
  EXPECT_EQ(calls->dirty, 1u | 1u << 2);
  // Without a call chain the stop position is posted with line 0; with one, the line of entry 1.
  EXPECT_EQ(posted.back(), std::to_string(0x83B) + " 0");
  ViewMgr::SetCallLine([](uint16_t* line) {
    *line = 42;
    return true;
  });
  ViewKinds::SetCurrentView(views.data());
  ViewMgr::ShowExecPosition();
  EXPECT_EQ(posted.back(), std::to_string(0x83A) + " 42");
  // Redraw-if-current: kinds from 3 on, views that can be made current.
  redrawn.clear();
  ViewMgr::RedrawIfCurrent();
  // The log is missing because its kind is 2, and calls because it has no window. Each view is
  // made current in turn, yet the log is current again afterwards.
  EXPECT_EQ(redrawn, (std::vector<std::string>{"modules?", "source 1?", "source 2?", "memory?", "registers?"}));
  EXPECT_EQ(ViewKinds::CurrentView(), views.data());
  redrawn.clear();
  ViewMgr::RefreshKinds(1u << 1);
  EXPECT_TRUE(redrawn.empty());
}

TEST_F(ViewRun, StopTextsRequestsAndViewOutput) {
  std::string state;
  ViewMgr::SetStateTextProc([&](const std::string& s) { state = s; });
  struct Row {
    int code;
    const char* text;
  };
  // Code 49 lies just past the last one with a text and gives an empty string.
  const Row rows[] = {{0, "normal"}, {30, "protection fault"}, {35, "breakpoint triggered"}, {48, "parity error"}, {49, ""}};
  for (const Row& r : rows) {
    ViewMgr::ShowStopText(r.code);
    EXPECT_EQ(state, r.text) << r.code;
  }
  Open(2, "log");
  ViewMgr::RequestShowText(true, 9, "no symbol");
  EXPECT_EQ(out, "-- error: no symbol\n");
  EXPECT_EQ(redrawn, (std::vector<std::string>{"log"}));
  EXPECT_TRUE(ViewMgr::PendingRequest().pending);
  EXPECT_EQ(ViewMgr::PendingRequest().reason, 35);
  out.clear();
  ViewMgr::RequestShowAddr(dbg::MakeAddr(dbg::AddrSegmented, 0x1F, 0x2345));
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the output.
  EXPECT_EQ(out.rfind("-- address: ", 0), 0u);
  EXPECT_NE(out.find("001F:2345"), std::string::npos) << out;
  EXPECT_TRUE(ViewMgr::PendingRequest().address);
  ViewMgr::ClearRequest();
  EXPECT_FALSE(ViewMgr::PendingRequest().pending);

  // Set returns the previous state, so a caller can put back what it found: first 0, then the 1
  // set by the call before.
  EXPECT_EQ(BusyCursor::Set(1), 0);
  EXPECT_EQ(BusyCursor::Set(0), 1);

  std::string line;
  ViewOut::SetCharProc([&](void*, char c) { line += c; });
  struct Put {
    std::function<void()> put;
    const char* want;
  };
  // The number before the text is its highest index, the flag aligns right, and the last number is
  // the width. Index 1 takes only ab before padding to four. Padded text is cut to its width, but
  // a number is not: 12345 in width 3 keeps all its digits.
  const Put puts[] = {
      {[] { ViewOut::PutPadded(nullptr, 19, "42", true, 6); }, "    42"},
      {[] { ViewOut::PutPadded(nullptr, 19, "42", false, 6); }, "42    "},
      {[] { ViewOut::PutPadded(nullptr, 19, "abcdefgh", false, 3); }, "abc"},
      {[] { ViewOut::PutPadded(nullptr, 1, "abcdefgh", true, 4); }, "  ab"},
      {[] { ViewOut::PutCard(nullptr, 12345, 3); }, "12345"},
      {[] { ViewOut::PutCard(nullptr, 7, 3); }, "  7"},
      {[] { ViewOut::PutString(nullptr, 2, "abcdef"); }, "abc"},
      {[] { ViewOut::PutFill(nullptr, 2); }, "\x7F\x7F"},
  };
  for (const Put& p : puts) {
    line.clear();
    p.put();
    EXPECT_EQ(line, p.want);
  }
  // The kernel's output goes to the current view context.
  ViewOut::Init();
  line.clear();
  Kernel::WriteString(1, "ok");
  EXPECT_EQ(line, "ok");
}

TEST_F(ViewRun, PlaceholderMessagesAndOpenKinds) {
  ViewRec* threads = Open(18, "threads");
  ViewRec* src1 = Open(6, "source 1");
  EXPECT_TRUE(threads->contentShown);
  threads->width = 120;
  // Showing a message puts a one-line placeholder in the view and replaces its width 120 by 31.
  // The old width is kept for ShowContent.
  ViewMgr::ShowMessage(threads, 13);
  EXPECT_FALSE(threads->contentShown);
  EXPECT_EQ(threads->width, 31);
  EXPECT_EQ(threads->lineCount, 1);
  EXPECT_EQ(ViewMgr::KindMessage(18), 13);
  EXPECT_STREQ(ViewMgr::PlaceholderText(ViewMgr::KindMessage(18)), "No threads");
  // The second message must not save the placeholder's width, or ShowContent would bring back 31
  // instead of 120.
  ViewMgr::ShowMessage(threads, 14);  // already a placeholder: only the number changes
  EXPECT_EQ(threads->width, 31);
  EXPECT_EQ(ViewMgr::KindMessage(18), 14);
  ViewMgr::ShowContent(threads);
  EXPECT_TRUE(threads->contentShown);
  EXPECT_EQ(threads->width, 120);
  EXPECT_STREQ(ViewMgr::PlaceholderText(23), "No classes in program");
  // Number 24 lies past the last text and gives an empty string.
  EXPECT_STREQ(ViewMgr::PlaceholderText(24), "");

  int repaints = 0;
  ViewMgr::SetRepaintMarkers([&] { ++repaints; });
  EXPECT_FALSE(ViewMgr::HasSeveralViews(6));
  ViewRec* src2 = Open(6, "source 2");
  EXPECT_TRUE(ViewMgr::HasSeveralViews(6));
  // Both views of the kind get bit 8, but the markers are repainted once for the whole call and
  // not once per view. The later call for kind 18 with bit 2 repaints nothing.
  ViewMgr::MarkKindDirty(6, 8);
  EXPECT_EQ(src1->dirty & (1u << 8), 1u << 8);
  EXPECT_EQ(src2->dirty & (1u << 8), 1u << 8);
  EXPECT_EQ(repaints, 1);
  ViewMgr::MarkKindDirty(18, 2);
  EXPECT_EQ(repaints, 1);
  // The procedure captures a local counter and has to be removed before the test returns.
  ViewMgr::SetRepaintMarkers(nullptr);

  // A kind stays open when its views go; the reset empties the set and a closed kind's views
  // keep their state.
  ViewKinds::Remove(threads);
  EXPECT_NE(ViewKinds::OpenKinds() & (1u << 18), 0u);
  ViewMgr::ResetOpenKinds();
  EXPECT_EQ(ViewKinds::OpenKinds(), 0u);
  // Kind 6 is no longer in the open set, so the message is ignored although the view itself still
  // exists.
  ViewMgr::ShowMessage(src1, 3);
  EXPECT_TRUE(src1->contentShown);
}

}  // namespace
