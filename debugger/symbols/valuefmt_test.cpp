// Node values read and stored over a small target memory and one thread's registers: registers by
// CodeView code and the register table, bit fields, sizes that cut a stored value, sets, pointer
// forms and what is left alone with no program loaded or an address the target refuses.
#include "sym/valuefmt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "dbg/exprsupport.h"
#include "dbg/kernel.h"
#include "dbg/stores.h"
#include "dbg/win32dbg.h"

namespace {

using dbg::TargetAddrRec;
using SymRead::DataNodeRec;
using ValueFmt::RegValueRec;
using ValueFmt::ValueRec;

std::map<uint32_t, uint8_t> vf_mem;  // readable bytes by address
std::vector<RegSetRec> vf_sent;      // register sets sent to the target

void VfPut(uint32_t a, std::vector<uint8_t> bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) vf_mem[a + uint32_t(i)] = bytes[i];
}
void VfPut32(uint32_t a, uint32_t v) { VfPut(a, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }
uint32_t VfGet32(uint32_t a) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(vf_mem[a + i]) << (8 * i);
  return v;
}

class NodeValues : public ::testing::Test {
 protected:
  void SetUp() override {
    vf_mem.clear();
    vf_sent.clear();
    Kernel::Init();
    dbg::TargetEnvKind = 3;
    dbg::ProgramLoaded = true;
    auto check = [](TargetAddrRec a, uint32_t n) {
      for (uint32_t i = 0; i < n; ++i)
        if (!vf_mem.count(a.offset + i)) return uint8_t(dbg::kAccessNone);
      return uint8_t(dbg::kAccessOk);
    };
    dbg::TargetOps.checkDataAccess = check;
    dbg::TargetOps.checkCodeAccess = check;
    dbg::TargetOps.readMem = [](TargetAddrRec a, void* d, uint32_t n) {
      auto* out = static_cast<uint8_t*>(d);
      for (uint32_t i = 0; i < n; ++i) out[i] = vf_mem.count(a.offset + i) ? vf_mem[a.offset + i] : 0;
    };
    dbg::TargetOps.writeMem = [](const void* s, TargetAddrRec a, uint32_t n) {
      const auto* in = static_cast<const uint8_t*>(s);
      for (uint32_t i = 0; i < n; ++i) vf_mem[a.offset + i] = in[i];
    };
    dbg::TargetOps.setRegisters = [](uint16_t, const RegSetRec* r) { vf_sent.push_back(*r); };
    Threads::Clear();
    RegSetRec r;
    r.threadKey = 7;
    r.eax = 0x11223344, r.ebx = 0xB0B1B2B3, r.ecx = 0xC0C1C2C3, r.edx = 0xD0D1D2D3;
    r.esp = 0x0012FF00, r.ebp = 0x0012FF40, r.esi = 0x51515151, r.edi = 0xD1D1D1D1;
    r.eip = 0x00401234, r.eflags = 0x246;
    r.ds.selector = 0x2B, r.cs.selector = 0x23, r.fs.selector = 0x53;
    const uint32_t info[2] = {0, 0};
    Threads::AddThread(&r, info, nullptr);
    Threads::SetCurrentByKey(7);
    DbgCtx::Reset();
  }
  void TearDown() override {
    dbg::ProgramLoaded = false;
    Threads::Clear();
  }
  static RegSetRec Regs() {
    RegSetRec* r = nullptr;
    Threads::GetThread(Threads::Current(), &r);
    return r ? *r : RegSetRec{};
  }
  static DataNodeRec Node(uint8_t kind, uint32_t addr) {
    DataNodeRec n;
    n.type.kind = kind;
    TypeInfo::SetBounds(n.type);
    n.addr = dbg::FlatAddr(addr);
    return n;
  }
};

TEST_F(NodeValues, RegistersByCode) {
  const struct {
    uint16_t code;
    uint16_t size;
    uint32_t value;
  } cases[] = {
      {1, 1, 0x44},        {5, 1, 0x33},       {4, 1, 0xB3},       {8, 1, 0xB2},  {9, 2, 0x3344},
      {13, 2, 0xFF00},     {14, 2, 0xFF40},    {16, 2, 0xD1D1},    {17, 4, 0x11223344},
      {21, 4, 0x0012FF00}, {22, 4, 0x0012FF40}, {25, 2, 0},        {26, 2, 0x23}, {28, 2, 0x2B},
      {29, 0, 0},          {31, 2, 0x1234},    {32, 0, 0},         {33, 4, 0x00401234},
      {0, 0, 0},           {34, 0, 0},
  };
  for (const auto& c : cases) {
    RegValueRec r;
    r.size = 99, r.value = 99;
    ValueFmt::ReadRegisterValue(c.code, &r);
    EXPECT_EQ(r.size, c.size) << c.code;
    EXPECT_EQ(r.value, c.value) << c.code;
  }
}

TEST_F(NodeValues, RegisterWritesMergeAndAreRecordedInTheTable) {
  const struct {
    uint16_t code;
    uint32_t value;
    uint32_t RegSetRec::*reg;  // the register that changes (none for the unwritten ones)
    uint32_t merged;
    int slot;  // -1: nothing recorded
  } cases[] = {
      {5, 0x12, &RegSetRec::eax, 0x11221244, 0},       // AH: bits 8-15 only
      {1, 0x1FF, &RegSetRec::eax, 0x112233FF, 0},      // AL: the low byte of the value
      {11, 0xABCD, &RegSetRec::edx, 0xD0D1ABCD, 3},    // DX
      {22, 0x0012FE00, &RegSetRec::ebp, 0x0012FE00, 6},  // EBP
      {21, 0x0012FD00, &RegSetRec::esp, 0x0012FD00, 7},  // ESP
      {20, 0x77, &RegSetRec::ebx, 0x77, 1},            // EBX
      {13, 0x1111, nullptr, 0, -1},                    // SP is not written
      {33, 0x1111, nullptr, 0, -1},                    // nor EIP
  };
  for (const auto& c : cases) {
    SetUp();
    const RegSetRec before = Regs();
    ValueFmt::WriteRegisterValue(c.code, RegValueRec{4, c.value});
    RegSetRec after = Regs();
    ASSERT_EQ(vf_sent.size(), 1u) << c.code;  // the set goes to the target in every case
    if (c.reg) {
      EXPECT_EQ(after.*c.reg, c.merged) << c.code;
      EXPECT_EQ(vf_sent[0].*c.reg, c.merged) << c.code;
      after.*c.reg = before.*c.reg;
    }
    // every other register keeps its value
    for (auto r : {&RegSetRec::eax, &RegSetRec::ebx, &RegSetRec::ecx, &RegSetRec::edx, &RegSetRec::esi,
                   &RegSetRec::edi, &RegSetRec::ebp, &RegSetRec::esp, &RegSetRec::eip})
      EXPECT_EQ(after.*r, before.*r) << c.code;
    for (uint8_t slot = 0; slot < DbgCtx::kRegisterSlots; ++slot) {
      uint32_t v = 0;
      EXPECT_EQ(DbgCtx::GetRegister(slot, &v), slot == c.slot) << c.code << " slot " << int(slot);
      if (slot == c.slot) {
        EXPECT_EQ(v, c.merged) << c.code;
      }
    }
  }
  // A segment register: its 16 bits, recorded in its slot.
  SetUp();
  ValueFmt::WriteRegisterValue(28, RegValueRec{2, 0x12345});
  EXPECT_EQ(Regs().ds.selector, 0x2345);
  uint32_t v = 0;
  ASSERT_TRUE(DbgCtx::GetRegister(9, &v));
  EXPECT_EQ(v, 0x2345u);
}

TEST_F(NodeValues, BitFieldReadAndStoreTouchOnlyItsBits) {
  VfPut32(0x403000, 0xFFFFFFFF);
  DataNodeRec n = Node(43, 0x403000);
  n.type.bitLength = 3, n.type.bitPos = 5;
  ValueRec v;
  v.low = 55;
  ValueFmt::GetNodeValue(n, 1, &v);
  EXPECT_EQ(v.valueClass, 2);
  EXPECT_EQ(v.invalid, 0);
  EXPECT_EQ(v.value, 7u);
  EXPECT_EQ(v.high, 7u);
  EXPECT_EQ(v.low, 0u);
  v.value = 0;
  ValueFmt::StoreNodeValue(n, 1, v);
  EXPECT_EQ(VfGet32(0x403000), 0xFFFFFF1Fu);
  v.value = 0xFA;  // only the field's 3 bits (010) go in
  ValueFmt::StoreNodeValue(n, 1, v);
  EXPECT_EQ(VfGet32(0x403000), 0xFFFFFF5Fu);
  // A field at the top of its word.
  n.type.bitLength = 4, n.type.bitPos = 28;
  ValueFmt::GetNodeValue(n, 1, &v);
  EXPECT_EQ(v.value, 0xFu);
}

// A field of a signed type (its type reference's range below 0) reads with its top bit as the
// sign and shows in signed decimal; the same bits of an unsigned field read as they are.
TEST_F(NodeValues, SignedBitFieldsReadTheirSign) {
  struct Row {
    uint32_t word;
    int64_t low;  // the field's range: -8..7 signed, 0..15 unsigned
    uint64_t high;
    uint32_t value;
    uint8_t display;
    const char* text;
  } rows[] = {
      {0x0000000D << 8, -8, 7, uint32_t(-3), 4, "-3"},
      {0x00000005 << 8, -8, 7, 5, 4, "5"},
      {0x00000008 << 8, -8, 7, uint32_t(-8), 4, "-8"},
      {0x0000000D << 8, 0, 15, 13, 5, "13"},
  };
  for (const Row& r : rows) {
    VfPut32(0x403000, r.word | 0xF00000FF);  // the other bits set
    DataNodeRec n = Node(43, 0x403000);
    n.type.bitLength = 4, n.type.bitPos = 8;
    n.type.low = r.low, n.type.high = r.high;
    ValueRec v;
    ValueFmt::GetNodeValue(n, 1, &v);
    EXPECT_EQ(v.value, r.value) << r.text;
    EXPECT_EQ(v.display, r.display) << r.text;
    EXPECT_EQ(int32_t(v.low), int32_t(r.low)) << r.text;
    EXPECT_EQ(v.high, uint32_t(r.high)) << r.text;
    std::string text;
    ValueFmt::FormatValue(v, 40, &text);
    EXPECT_EQ(text.substr(text.find_first_not_of(' ')), r.text);
  }
}

TEST_F(NodeValues, ScalarsReadWidenedAndStoredInTheirSize) {
  const struct {
    uint8_t kind;
    std::vector<uint8_t> bytes;
    uint8_t valueClass;
    uint32_t value;  // read
    uint32_t store;  // then stored
    std::vector<uint8_t> after;
  } cases[] = {
      {4, {0xFF, 0xEE}, 0, 255, 300, {0x2C, 0xEE}},         // a signed char: -1; 300 keeps its low byte
      {3, {0x41, 0xEE}, 0, 0x41, 0x1FF, {0xFF, 0xEE}},
      {17, {0x01, 0xEE}, 6, 1, 0x100, {0x00, 0xEE}},        // a 1-byte boolean
      {6, {0x34, 0x12, 0xEE}, 1, 0x1234, 0x12345, {0x45, 0x23, 0xEE}},
      {8, {1, 2, 3, 4, 0xEE}, 2, 0x04030201, 0xCAFEF00D, {0x0D, 0xF0, 0xFE, 0xCA, 0xEE}},
  };
  for (const auto& c : cases) {
    SetUp();
    VfPut(0x404000, c.bytes);
    const DataNodeRec n = Node(c.kind, 0x404000);
    ValueRec v;
    v.value = 0xFFFFFFFF;  // whatever the record held before
    ValueFmt::GetNodeValue(n, 1, &v);
    EXPECT_EQ(v.valueClass, c.valueClass) << int(c.kind);
    EXPECT_EQ(v.value, c.value) << int(c.kind);
    EXPECT_EQ(v.where.offset, 0x404000u);
    v.value = c.store;
    ValueFmt::StoreNodeValue(n, 1, v);
    for (size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(vf_mem[0x404000 + uint32_t(i)], c.after[i]) << int(c.kind) << " byte " << i;
  }
}

TEST_F(NodeValues, RegisterVariables) {
  DataNodeRec n = Node(4, 0);
  n.inRegister = 1, n.reg = 5;  // a char in AH
  ValueRec v;
  ValueFmt::GetNodeValue(n, 1, &v);
  EXPECT_EQ(v.valueClass, 0);
  EXPECT_EQ(v.value, 0x33u);
  EXPECT_EQ(v.where.tag, dbg::AddrFlat);
  EXPECT_EQ(v.where.segment, 0);
  EXPECT_EQ(v.where.offset, 5u);  // the register pseudo-address
  v.value = 0x12;
  ValueFmt::StoreNodeValue(n, 1, v);
  EXPECT_EQ(Regs().eax, 0x11221244u);
  // A pointer in ESI.
  n = Node(36, 0);
  n.type.ptrWide = 1;
  n.inRegister = 1, n.reg = 23;
  ValueFmt::GetNodeValue(n, 1, &v);
  EXPECT_EQ(v.valueClass, 8);
  EXPECT_EQ(v.target.offset, 0x51515151u);
  v.target = dbg::FlatAddr(0x00405000);
  ValueFmt::StoreNodeValue(n, 1, v);
  EXPECT_EQ(Regs().esi, 0x00405000u);
  // In the 16-bit environment a register variable stands at a segmented pseudo-address.
  dbg::TargetEnvKind = 1;
  n = Node(6, 0);
  n.inRegister = 1, n.reg = 9;
  ValueFmt::GetNodeValue(n, 1, &v);
  EXPECT_EQ(v.where.tag, dbg::AddrSegmented);
  EXPECT_EQ(v.value, 0x1244u);  // AX, with the AH stored above
}

TEST_F(NodeValues, NothingReadWithoutAProgramOrFromARefusedAddress) {
  VfPut(0x404000, {0x01, 0x02});
  dbg::ProgramLoaded = false;
  DataNodeRec n = Node(6, 0x404000);
  ValueRec v;
  v.value = 0xAAAA;
  ValueFmt::GetNodeValue(n, 1, &v);
  EXPECT_EQ(v.where.offset, 0x404000u);
  EXPECT_EQ(v.value, 0xAAAAu);
  n.inRegister = 1, n.reg = 17;
  ValueRec r;
  r.where = dbg::FlatAddr(0x99);
  ValueFmt::GetNodeValue(n, 1, &r);
  EXPECT_EQ(r.where.offset, 0x99u);
  EXPECT_EQ(r.value, 0u);
  dbg::ProgramLoaded = true;
  // An address the target refuses: the access code, nothing read, nothing stored.
  n = Node(8, 0x409000);
  v = ValueRec{};
  v.value = 0x5555;
  ValueFmt::GetNodeValue(n, 1, &v);
  EXPECT_NE(v.invalid, 0);
  EXPECT_EQ(v.value, 0x5555u);
  ValueFmt::StoreNodeValue(n, 1, v);
  EXPECT_EQ(vf_mem.count(0x409000), 0u);
  // Kinds without a value of their own.
  n = Node(49, 0x404000);  // BCD
  ValueFmt::GetNodeValue(n, 1, &v);
  EXPECT_EQ(v.valueClass, 20);
}

TEST_F(NodeValues, PointerForms) {
  VfPut32(0x406000, 0x00407010);
  VfPut32(0x406004, 0x0000ABCD);
  const struct {
    uint8_t ptrWide;
    uint16_t segment;  // near forms: the selector; based: the based kind in the low byte
    uint32_t at;
    uint8_t tag;
    uint16_t wantSegment;
    uint32_t wantOffset;
  } cases[] = {
      {1, 0, 0x406000, dbg::AddrFlat, 0, 0x00407010},
      {0, 0x2B, 0x406000, dbg::AddrFlat, 0x2B, 0x00407010},  // a near pointer in the 32-bit program
      {2, 0, 0x406004, dbg::AddrFlat, 0, 0xABCD},            // based on a type
      {1, 0, 0x409000, dbg::AddrInvalid, 0, 0},              // its place cannot be read
  };
  for (const auto& c : cases) {
    TypeInfo::TypeRef t;
    t.kind = 36, t.ptrWide = c.ptrWide, t.segment = c.segment;
    TargetAddrRec target;
    ValueFmt::ReadPointer(t, dbg::FlatAddr(c.at), &target);
    EXPECT_EQ(target.tag, c.tag) << int(c.ptrWide);
    if (c.tag == dbg::AddrInvalid) continue;
    EXPECT_EQ(target.segment, c.wantSegment) << int(c.ptrWide);
    EXPECT_EQ(target.offset, c.wantOffset) << int(c.ptrWide);
  }
}

TEST_F(NodeValues, SetsAndTheirElements) {
  const struct {
    std::vector<uint8_t> bytes;
    int64_t low;
    uint64_t high;
    bool empty, undefined;
  } cases[] = {
      {std::vector<uint8_t>(32, 0), 0, 255, true, false},
      {[] { std::vector<uint8_t> b(32, 0); b['A' / 8] = 1 << ('A' % 8); return b; }(), 0, 255, false, false},
      {{0x00, 0x10}, 0, 9, false, true},  // bit 12 of a set of 0..9
      {{0xFF, 0x03}, 0, 9, false, false},
      {{0x00, 0x00}, 0, 9, true, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SetUp();
    VfPut(0x408000, cases[i].bytes);
    bool undefined = !cases[i].undefined;
    EXPECT_EQ(ValueFmt::SetSummary(dbg::FlatAddr(0x408000), uint32_t(cases[i].bytes.size()), cases[i].low,
                                   cases[i].high, &undefined),
              cases[i].empty)
        << i;
    EXPECT_EQ(undefined, cases[i].undefined) << i;
  }
  // Element 17 is bit 0 of the second word; storing an element changes that bit only.
  VfPut(0x408000, {0x00, 0x00, 0x01, 0x80});
  DataNodeRec n = Node(70, 0x408000);
  ValueRec v;
  ValueFmt::GetNodeValue(n, 17, &v);
  EXPECT_EQ(v.valueClass, 24);
  EXPECT_TRUE(v.member);
  ValueFmt::GetNodeValue(n, 18, &v);
  EXPECT_FALSE(v.member);
  v.member = true;
  ValueFmt::StoreNodeValue(n, 18, v);
  EXPECT_EQ(vf_mem[0x408002], 0x03);
  EXPECT_EQ(vf_mem[0x408003], 0x80);
}

TEST_F(NodeValues, NumberTextsAgreeWithPrintf) {
  const uint32_t values[] = {0, 1, 7, 42, 255, 256, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 123456789};
  for (uint32_t x : values) {
    char want[32];
    std::string got;
    ValueRec v;
    v.valueClass = 2, v.value = x;
    v.display = 4;
    ValueFmt::FormatValue(v, 40, &got);
    std::snprintf(want, sizeof want, "%8d", int32_t(x));
    EXPECT_EQ(got, want) << x;
    v.display = 5;
    ValueFmt::FormatValue(v, 40, &got);
    std::snprintf(want, sizeof want, "%8u", x);
    EXPECT_EQ(got, want) << x;
    v.display = 2;
    ValueFmt::FormatValue(v, 40, &got);
    std::snprintf(want, sizeof want, "%08X", x);  // the number text of 8 digits has no room for the marker
    EXPECT_EQ(got, want) << x;
    v.valueClass = 1, v.value = x & 0xFFFF, v.display = 4;
    ValueFmt::FormatValue(v, 40, &got);
    std::snprintf(want, sizeof want, "%d", int16_t(x));
    EXPECT_EQ(got, want) << x;
    v.valueClass = 0, v.value = x & 0xFF, v.display = 5;
    ValueFmt::FormatValue(v, 40, &got);
    std::snprintf(want, sizeof want, "%u", x & 0xFF);
    EXPECT_EQ(got, want) << x;
  }
  // 64-bit integers are written whole, whatever the capacity.
  ValueRec q;
  q.valueClass = 4;
  std::memset(q.bytes, 0xFF, 8);
  std::string got;
  q.display = 4;
  ValueFmt::FormatValue(q, 3, &got);
  EXPECT_EQ(got, "-1");
  q.display = 5;
  ValueFmt::FormatValue(q, 3, &got);
  EXPECT_EQ(got, "18446744073709551615");
}

TEST_F(NodeValues, TextsOfStringsAndOtherClasses) {
  VfPut(0x40A000, {'h', 'e', 'l', 'l', 'o', 0});
  const char* twenty = "abcdefghijklmnopqrst";
  for (int i = 0; i <= 20; ++i) VfPut(0x40B000 + uint32_t(i), {uint8_t(i < 20 ? twenty[i] : 0)});
  VfPut(0x40C000, {'f', 'i', 'v', 'e', '!', 'm', 'o', 'r', 'e'});
  auto ptr = [](uint32_t to, uint8_t display) {
    ValueRec v;
    v.valueClass = 8, v.display = display, v.target = dbg::FlatAddr(to);
    return v;
  };
  ValueRec chars;  // a char[5] at 0x40C000
  chars.valueClass = 22, chars.elemClass = 0, chars.elemDisplay = 1, chars.count = 5;
  chars.where = dbg::FlatAddr(0x40C000);
  ValueRec invalid;
  invalid.valueClass = 38, invalid.invalid = 1;
  ValueRec block;
  block.valueClass = 12, block.firstLine = 12, block.lastLine = 30;
  ValueRec openBlock = block;
  openBlock.lastLine = 0;
  ValueRec boolean;
  boolean.valueClass = 6, boolean.value = 1;
  ValueRec set, element, bcd;
  set.valueClass = 23, set.empty = true;
  element.valueClass = 24, element.member = true;
  bcd.valueClass = 26;
  const struct {
    ValueRec v;
    const char* text;
  } cases[] = {
      {ptr(0x40A000, 1), "\"hello\""},
      {ptr(0x40A000, 4), "0040A000h"},
      {ptr(0x40B000, 1), "\"abcdefghijklm.."},
      {ptr(0, 1), "NULL"},
      {ptr(0x4FF000, 1), "invalid address"},
      {chars, "\"five!\""},
      {invalid, "invalid address"},
      {block, "lines 12-30"},
      {openBlock, ""},
      {boolean, "TRUE"},
      {set, "empty"},
      {element, "in SET"},
      {bcd, "unknown value"},
  };
  for (const auto& c : cases) {
    std::string got = "old";
    ValueFmt::FormatValue(c.v, 80, &got);
    EXPECT_EQ(got, c.text);
  }
}

// What Evaluate Expression shows: records, objects, functions, procedure values and pointers as
// the address they hold or stand at, an array (a character array too) as the address it starts
// at, numbers and names by their value text.
TEST_F(NodeValues, EvaluatedValuesShowRecordsArraysAndPointersAsAddresses) {
  VfPut(0x40C000, {'f', 'i', 'v', 'e', 0});
  auto at = [](uint8_t valueClass, uint32_t target, uint32_t where = 0) {
    ValueRec v;
    v.valueClass = valueClass, v.display = 1, v.target = dbg::FlatAddr(target), v.where = dbg::FlatAddr(where);
    return v;
  };
  ValueRec chars = at(22, 0, 0x40C000);
  chars.elemClass = 0, chars.elemDisplay = 1, chars.count = 5;
  ValueRec number;
  number.valueClass = 2, number.display = 4, number.value = uint32_t(-20);
  ValueRec boolean;
  boolean.valueClass = 6, boolean.value = 1;
  const struct {
    ValueRec v;
    const char* text;
  } cases[] = {
      {at(21, 0x12FF10), "0012FF10h"},         // a record
      {at(33, 0x12FF20), "0012FF20h"},         // an object
      {at(22, 0x99, 0x12FF30), "0012FF30h"},   // an array: where it starts, not its target field
      {chars, "0040C000h"},                     // a character array too
      {at(8, 0x40C000), "0040C000h"},          // a character pointer
      {at(11, 0x401000), "00401000h"},         // a function
      {number, "-20"},
      {boolean, "TRUE"},
  };
  for (const auto& c : cases) {
    std::string got = "old";
    ValueFmt::ResultText(c.v, 80, &got);
    EXPECT_EQ(got, c.text) << int(c.v.valueClass);
  }
}

TEST_F(NodeValues, TargetStringsEndAtTheFirstUnreadableByte) {
  // No NUL before the end of readable memory: the copy stops there instead of running on.
  for (uint32_t i = 0; i < 100; ++i) VfPut(0x40D000 + i, {'x'});
  std::string s;
  EXPECT_EQ(ValueFmt::ReadTargetString(dbg::FlatAddr(0x40D000), &s), 100u);
  EXPECT_EQ(s, std::string(100, 'x'));
  // A string without end in readable memory stops at the bound.
  for (uint32_t i = 0; i < ValueFmt::kMaxTargetString + 10; ++i) vf_mem[0x500000 + i] = 'y';
  EXPECT_EQ(ValueFmt::ReadTargetString(dbg::FlatAddr(0x500000), &s), ValueFmt::kMaxTargetString);
  EXPECT_EQ(ValueFmt::ReadTargetString(dbg::FlatAddr(0x4FF000), &s), 0u);
  EXPECT_TRUE(s.empty());
}

}  // namespace
