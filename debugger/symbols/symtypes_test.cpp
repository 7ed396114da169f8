// Type indices and type records: the primitive indices, a hand-made type table with every record
// form the reader describes, field-list walks, both caches, and the converted test program's
// structures checked against the DWARF they were made from (llvm-dwarfdump).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "dbg/kernel.h"
#include "dbg/stores.h"
#include "sym/modtable.h"
#include "sym/datatree.h"
#include "sym/objparts.h"
#include "sym/valuefmt.h"
#include "sym/symread.h"
#include "sym/typeinfo.h"
#include "cvprogram.h"
#include "cvwrite.h"

#include <gtest/gtest.h>

namespace {

using SymRead::TypeDescRec;
using TypeInfo::TypeRef;

// ---- a hand-made NB09 file holding only a global types subsection ----

using CvWrite::Bytes;
using CvWrite::Symbol;
using CvWrite::TypeRecord;

// NB09 at offset 0: signature, directory offset; the types subsection; the directory; the end
// signature. The type records are numbered from 0x1000 in order.
// The older formats (NB07, NB08) count the offsets from the subsection's start.
std::string StCodeView(const std::vector<std::string>& records, const char* signature = "NB09") {
  bool older = std::string(signature) != "NB09";
  Bytes types;
  types.u32(1).u32(uint32_t(records.size()));
  uint32_t at = older ? uint32_t(8 + 4 * records.size()) : 0;
  for (const auto& r : records) types.u32(at), at += uint32_t(r.size());
  for (const auto& r : records) types.b += r;
  return CvWrite::File({{0x12B, 0xFFFF, types.b}}, signature);
}

void StWrite(const std::string& path, const std::string& bytes) { ASSERT_TRUE(CvWrite::WriteFile(path, bytes)) << path; }

// The hand-made table. Index by index:
enum : uint16_t {
  kShorts = 0x1000,      // short[10], 20 bytes
  kNoShorts,             // short[], 0 bytes
  kQuads,                // long long[3], 24 bytes
  kFields,               // field list: a base class, members a and f, a virtual method m
  kUnion,                // union U
  kStruct,               // struct S, 8 bytes
  kEnumFields,           // red = 0, green = 1, then an index to the continuation
  kEnum,                 // enum Color : int
  kEnumMore,             // blue = 0x12345
  kPtrNear32,            // S* (near 32-bit)
  kRef,                  // S&
  kPtrNear16,            // S near* (16-bit)
  kMemberPtr,            // int S::*
  kProc,                 // int __stdcall (int, int)
  kArgs,                 // (int, int)
  kMethod,               // void S::(), this adjusted by 8
  kConstEnum,            // const Color
  kBits,                 // 3 bits at bit 5
  kEnums,                // Color[3], 12 bytes
  kStructs,              // S[3], 24 bytes
  kClass,                // class K with a derivation list and a virtual table shape
  kPtrBad,               // a pointer of the unknown form 6
  kShape,                // a virtual table shape
  kPtrSeg,               // S based on segment 2
  kTwinFields,           // two = 2, deux = 2, three = 3
  kTwins,                // enum Twins
};

std::vector<std::string> StTable() {
  std::vector<std::string> t;
  auto add = [&](const Bytes& body) { t.push_back(TypeRecord(body)); };
  add(Bytes().u16(0x0003).u16(0x0011).u16(0x0074).u16(20).name(""));
  add(Bytes().u16(0x0003).u16(0x0011).u16(0x0074).u16(0).name(""));
  add(Bytes().u16(0x0003).u16(0x0076).u16(0x0074).u16(24).name(""));
  Bytes fl;
  fl.u16(0x0204);
  fl.u16(0x0400).u16(kClass).u16(3).u16(0).pad();                            // base class at 0
  fl.u16(0x0406).u16(0x0074).u16(3).u16(0).name("a").pad();                  // int a at 0
  fl.u16(0x0406).u16(0x0040).u16(3).u16(0x8002).u16(4).name("f").pad();      // float f at 4
  fl.u16(0x040C).u16(3 | 4 << 2).u16(kMethod).u32(0x10).name("m").pad();     // introducing virtual
  add(fl);
  add(Bytes().u16(0x0006).u16(3).u16(kFields).u16(0x0010).u16(8).name("U"));
  add(Bytes().u16(0x0005).u16(3).u16(kFields).u16(0x0000).u16(0).u16(0).u16(8).name("S"));
  Bytes ef;
  ef.u16(0x0204);
  ef.u16(0x0403).u16(3).u16(0).name("red").pad();
  ef.u16(0x0403).u16(3).u16(1).name("green").pad();
  ef.u16(0x0405).u16(kEnumMore).pad();
  add(ef);
  add(Bytes().u16(0x0007).u16(3).u16(0x0074).u16(kEnumFields).u16(0).name("Color"));
  Bytes em;
  em.u16(0x0204);
  em.u16(0x0403).u16(3).u16(0x8003).u32(0x12345).name("blue").pad();
  add(em);
  add(Bytes().u16(0x0002).u16(10).u16(kStruct));
  add(Bytes().u16(0x0002).u16(10 | 0x20).u16(kStruct));
  add(Bytes().u16(0x0002).u16(0).u16(kStruct));
  add(Bytes().u16(0x0002).u16(10 | 0x40).u16(0x0074).u16(kStruct).u16(1));
  add(Bytes().u16(0x0008).u16(0x0074).u8(7).u8(0).u16(2).u16(kArgs));
  add(Bytes().u16(0x0201).u16(2).u16(0x0074).u16(0x0074));
  add(Bytes().u16(0x0009).u16(0x0003).u16(kStruct).u16(kPtrNear32).u8(4).u8(0).u16(0).u16(kArgs).u32(8));
  add(Bytes().u16(0x0001).u16(1).u16(kEnum));
  add(Bytes().u16(0x0206).u8(3).u8(5).u16(0x0074));
  add(Bytes().u16(0x0003).u16(kEnum).u16(0x0074).u16(12).name(""));
  add(Bytes().u16(0x0003).u16(kStruct).u16(0x0074).u16(24).name(""));
  add(Bytes().u16(0x0004).u16(0).u16(0).u16(0x0200).u16(kFields).u16(kShape).u16(0x8004).u32(70000).name("K"));
  add(Bytes().u16(0x0002).u16(6).u16(kStruct));
  add(Bytes().u16(0x000A).u16(1).u8(0));
  add(Bytes().u16(0x0002).u16(3).u16(kStruct).u16(2));
  Bytes tf;
  tf.u16(0x0204);
  tf.u16(0x0403).u16(3).u16(2).name("two").pad();
  tf.u16(0x0403).u16(3).u16(2).name("deux").pad();
  tf.u16(0x0403).u16(3).u16(3).name("three").pad();
  add(tf);
  add(Bytes().u16(0x0007).u16(3).u16(0x0074).u16(kTwinFields).u16(0).name("Twins"));
  return t;
}

class TypeTable : public ::testing::Test {
 protected:
  std::string path = "C:\\types.cv";
  void SetUp() override {
    FileIO::Init();
    FileIO::SetCacheSize(64);
    SymRead::ClearTypeCaches();
    StWrite(path, StCodeView(StTable()));
    Open(path, 1);
  }
  void TearDown() override {
    SymRead::CloseAll();
    Threads::Clear();
  }
  void Open(const std::string& p, uint16_t id) {
    uint16_t modules = 0;
    int result = -1;
    SymRead::OpenSymbolFile(int(p.size()), p.c_str(), 0, id, 0, &modules, &result);
    ASSERT_EQ(result, 0);
  }
  static uint32_t Pos(uint16_t index) {
    uint32_t p = 0;
    SymRead::TypePosition(index, &p);
    return p;
  }
  static TypeDescRec Desc(uint16_t index) {
    TypeDescRec d;
    SymRead::ReadType(Pos(index), &d);
    return d;
  }
  static TypeRef Ref(uint16_t index) {
    TypeRef r;
    SymRead::DecodeTypeIndex(index, &r);
    return r;
  }
  static std::string NameAt(uint32_t pos) {
    std::string n;
    SymRead::GetSymbolName(pos, true, 64, &n);
    return n;
  }
};

TEST(TypeIndex, PrimitiveIndicesGiveKindsBoundsAndSizes) {
  struct Row {
    uint16_t index;
    int kind;
    int64_t low;
    uint64_t high;
    unsigned size;
  };
  const Row rows[] = {
      {0x0000, 46, 0, 0, 0},
      {0x0003, 71, 0, 0, 0},
      {0x0005, 27, 0, 0, 0},
      {0x0020, 3, 0, 255, 1},
      {0x0010, 4, -128, 127, 1},
      {0x0011, 6, -32768, 32767, 2},
      {0x0021, 5, 0, 65535, 2},
      {0x0012, 8, INT32_MIN, INT32_MAX, 4},
      {0x0022, 7, 0, 4294967295u, 4},
      {0x0074, 8, INT32_MIN, INT32_MAX, 4},
      {0x0075, 7, 0, 4294967295u, 4},
      {0x0070, 4, -128, 127, 1},
      {0x0072, 6, -32768, 32767, 2},
      {0x0073, 5, 0, 65535, 2},
      {0x0076, 10, INT64_MIN, uint64_t(INT64_MAX), 8},
      {0x0077, 9, 0, UINT64_MAX, 8},
      {0x0030, 17, 0, 1, 1},
      {0x0032, 19, 0, 1, 4},
      {0x0040, 11, 0, 0, 4},
      {0x0041, 12, 0, 0, 8},
      {0x0042, 13, 0, 0, 10},
      {0x0051, 14, 0, 0, 0},
      {0x0053, 15, 0, 0, 0},
      {0x0013, 28, 0, 0, 0},
      {0x0064, 28, 0, 0, 0},
      {0x0090, 28, 0, 0, 0},
  };
  for (const Row& r : rows) {
    TypeRef t;
    SymRead::DecodeTypeIndex(r.index, &t);
    EXPECT_EQ(t.kind, r.kind) << std::hex << r.index;
    EXPECT_EQ(t.low, r.low) << std::hex << r.index;
    EXPECT_EQ(t.high, r.high) << std::hex << r.index;
    EXPECT_EQ(TypeInfo::SizeOf(t), r.size) << std::hex << r.index;
  }
}

TEST(TypeIndex, PrimitivePointersByMode) {
  // The data segment of the current thread completes near pointers while a program is loaded.
  Threads::Clear();
  TypeRef t;
  SymRead::DecodeTypeIndex(0x0474, &t);
  EXPECT_EQ(t.kind, 36);
  EXPECT_EQ(t.ptrWide, 1);
  EXPECT_EQ(t.targetKind, 8);
  EXPECT_EQ(t.segment, 0);
  EXPECT_EQ(TypeInfo::SizeOf(t), 4u);

  RegSetRec regs;
  regs.threadKey = 11;
  regs.ds.selector = 0x2B;
  uint32_t info[2] = {0, 0};
  FpuBlockRec fpu;
  Threads::AddThread(&regs, info, &fpu);
  Threads::SetCurrentByKey(11);
  struct Row {
    uint16_t index;
    int kind, wide, target;
    uint16_t segment;
    unsigned size;
  };
  const Row rows[] = {
      {0x0474, 36, 1, 8, 0x2B, 4},  // near 32-bit
      {0x0170, 36, 0, 4, 0x2B, 2},  // near 16-bit
      {0x0220, 36, 1, 3, 0, 4},     // far
      {0x0311, 36, 1, 6, 0, 4},     // huge
      {0x0403, 36, 1, 71, 0x2B, 4}, // void near 32-bit
      {0x0574, 28, 0, 0, 0, 0},     // unknown modes
      {0x0674, 28, 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SymRead::DecodeTypeIndex(r.index, &t);
    EXPECT_EQ(t.kind, r.kind) << std::hex << r.index;
    EXPECT_EQ(t.ptrWide, r.wide) << std::hex << r.index;
    EXPECT_EQ(t.targetKind, r.target) << std::hex << r.index;
    EXPECT_EQ(t.segment, r.segment) << std::hex << r.index;
    EXPECT_EQ(TypeInfo::SizeOf(t), r.size) << std::hex << r.index;
  }
  Threads::Clear();
}

TEST(TypeIndex, CallTypesAndValueClassesOfPointers) {
  const uint8_t conv[] = {7, 6, 9, 8, 11, 10, 18, 1, 0, 1, 0, 18, 18};
  for (uint8_t c = 0; c < sizeof conv; ++c) EXPECT_EQ(SymRead::CallConvOf(c), conv[c]) << int(c);
  // Without a current module the C column is used: a pointer to char shows characters, a
  // pointer to int signed numbers.
  uint8_t cls = 0, display = 9;
  TypeRef p;
  SymRead::DecodeTypeIndex(0x0470, &p);
  TypeInfo::ClassifyRef(p, &cls, &display);
  EXPECT_EQ(cls, 8);
  EXPECT_EQ(display, 1);
  SymRead::DecodeTypeIndex(0x0474, &p);
  TypeInfo::ClassifyRef(p, &cls, &display);
  EXPECT_EQ(display, 4);
  struct Row {
    int kind, cls, display;
  };
  const Row rows[] = {{3, 0, 1}, {23, 0, 2}, {7, 2, 5}, {8, 2, 4}, {12, 4, 6}, {43, 2, 5}, {26, 1, 4}, {71, 38, 4}};
  for (const Row& r : rows) {
    TypeInfo::Classify(r.kind, &cls, &display);
    EXPECT_EQ(cls, r.cls) << r.kind;
    EXPECT_EQ(display, r.display) << r.kind;
  }
  EXPECT_EQ(TypeInfo::KindOfName(19, "enum"), 1);
  EXPECT_EQ(TypeInfo::KindOfName(19, "Function"), 1);  // kind 2 is not a basic type name
  EXPECT_EQ(TypeInfo::KindOfName(19, "short"), 6);
  EXPECT_EQ(TypeInfo::KindOfName(19, "long"), 8);
  EXPECT_EQ(TypeInfo::KindOfName(19, ""), 1);
  EXPECT_EQ(TypeInfo::KindOfName(19, "void"), 1);
}

TEST_F(TypeTable, PositionsFollowTheOffsetTableAndComplexIndicesReadTheirRecords) {
  EXPECT_EQ(Pos(0x0074), 0u);
  EXPECT_EQ(Pos(kTwins + 1), 0u);
  // The first record follows the eight-byte head and the offset table.
  EXPECT_EQ(Pos(kShorts), 8u + 8u + 4u * (kTwins - 0x1000 + 1));
  TypeRef e = Ref(kEnum);
  EXPECT_EQ(e.kind, 32);
  EXPECT_EQ(e.low, INT32_MIN);
  EXPECT_EQ(e.size, 1);
  EXPECT_EQ(e.fieldListPos, Pos(kEnumFields));
  EXPECT_EQ(NameAt(e.namePos), "Color");
  TypeRef c = Ref(kConstEnum);  // const is dropped
  EXPECT_EQ(c.kind, 32);
  EXPECT_EQ(c.fieldListPos, e.fieldListPos);
  TypeRef b = Ref(kBits);
  EXPECT_EQ(b.kind, 43);
  EXPECT_EQ(b.bitLength, 3);
  EXPECT_EQ(b.bitPos, 5);
  EXPECT_EQ(b.low, -4);  // a field of an int: signed
  EXPECT_EQ(b.high, 3u);
  TypeRef p = Ref(kProc);
  EXPECT_EQ(p.kind, 2);
  EXPECT_EQ(p.recordPos, Pos(kProc));
  EXPECT_EQ(TypeInfo::SizeOf(p), 2u);  // near stdcall
  TypeRef s = Ref(kStruct);
  EXPECT_EQ(s.kind, 1);
  EXPECT_EQ(s.recordPos, Pos(kStruct));
  EXPECT_EQ(TypeInfo::SizeOf(s), 8u);
  // Reading a type index at the current position leaves the position after the index.
  FileIO::SetPos(SymRead::Current()->file, Pos(kPtrNear32) + 6);
  TypeRef t;
  SymRead::ReadTypeIndex(&t);
  EXPECT_EQ(t.kind, 1);
  uint32_t after = 0;
  FileIO::GetPos(SymRead::Current()->file, &after);
  EXPECT_EQ(after, Pos(kPtrNear32) + 8);
}

TEST_F(TypeTable, RecordsAreDescribedByTheirLeaves) {
  TypeDescRec d = Desc(kShorts);
  EXPECT_EQ(d.kind, 39);
  EXPECT_EQ(d.size, 20u);
  EXPECT_EQ(d.elemType.kind, 6);
  EXPECT_EQ(d.elemSize, 2u);
  EXPECT_EQ(d.indexType.kind, 5);
  EXPECT_EQ(d.indexType.low, 0);
  EXPECT_EQ(d.indexType.high, 9u);
  struct ArrayRow {
    uint16_t index;
    uint32_t size, elemSize;
    uint64_t high;
  };
  const ArrayRow arrays[] = {
      {kNoShorts, 0, 0, 0},
      {kQuads, 24, 8, 2},    // 64-bit integers are eight bytes each
      {kEnums, 12, 4, 2},    // enumerations take the size of their integer type
      {kStructs, 24, 8, 2},  // records take their record's size
  };
  for (const ArrayRow& r : arrays) {
    d = Desc(r.index);
    EXPECT_EQ(d.kind, 39) << std::hex << r.index;
    EXPECT_EQ(d.size, r.size) << std::hex << r.index;
    EXPECT_EQ(d.elemSize, r.elemSize) << std::hex << r.index;
    EXPECT_EQ(d.indexType.high, r.high) << std::hex << r.index;
  }

  d = Desc(kStruct);
  EXPECT_EQ(d.kind, 37);
  EXPECT_EQ(d.size, 8u);
  EXPECT_EQ(d.memberCount, 3);
  EXPECT_EQ(d.fieldListPos, Pos(kFields));
  EXPECT_EQ(d.cursorPos, d.fieldListPos);
  EXPECT_EQ(d.derivedPos, 0u);
  EXPECT_EQ(NameAt(d.namePos), "S");
  EXPECT_EQ(d.namePos2, d.namePos);
  d = Desc(kUnion);
  EXPECT_EQ(d.kind, 38);
  EXPECT_EQ(d.property, 0x10);
  EXPECT_EQ(d.size, 8u);
  EXPECT_EQ(NameAt(d.namePos), "U");
  d = Desc(kClass);
  EXPECT_EQ(d.kind, 65);
  EXPECT_EQ(d.fieldListPos, 0u);  // no complex field list index
  EXPECT_EQ(d.property, 0x0200);
  EXPECT_EQ(d.derivedPos, Pos(kFields));
  EXPECT_EQ(d.vshapePos, Pos(kShape));
  EXPECT_EQ(d.size, 70000u);
  EXPECT_EQ(NameAt(d.namePos), "K");

  d = Desc(kProc);
  EXPECT_EQ(d.kind, 2);
  EXPECT_EQ(d.returnType.kind, 8);
  EXPECT_EQ(d.callConv, 1);
  EXPECT_EQ(d.paramCount, 2);
  EXPECT_EQ(d.argListPos, Pos(kProc) + 10);
  // Signature texts: the arguments of the argument list, then the return type.
  char intName[20] = {}, voidName[20] = {};
  TypeInfo::NameOfKind(8, 19, intName);
  TypeInfo::NameOfKind(71, 19, voidName);
  std::string sig;
  const std::string full = std::string("( ") + intName + ", " + intName + " ) : " + intName + ";";
  EXPECT_TRUE(SymRead::ProcTypeText(d, 79, &sig));
  EXPECT_EQ(sig, full);
  EXPECT_TRUE(SymRead::ProcTypeText(Desc(kMethod), 79, &sig));
  EXPECT_EQ(sig, std::string("() : ") + voidName + ";");
  EXPECT_TRUE(SymRead::ProcTypeText(d, 6, &sig));
  EXPECT_EQ(sig, full.substr(0, 6));
  EXPECT_FALSE(SymRead::ProcTypeText(Desc(kStruct), 79, &sig));
  EXPECT_EQ(sig, "");
  d = Desc(kMethod);
  EXPECT_EQ(d.kind, 68);
  EXPECT_EQ(d.returnType.kind, 71);
  EXPECT_EQ(d.classType.kind, 1);
  EXPECT_EQ(d.classType.recordPos, Pos(kStruct));
  EXPECT_EQ(d.thisType.kind, 1);
  EXPECT_EQ(d.callConv, 11);
  EXPECT_EQ(d.thisAdjust, 8u);

  struct PtrRow {
    uint16_t index;
    int kind, model;
    uint32_t size;
  };
  const PtrRow ptrs[] = {{kPtrNear32, 36, 1, 4}, {kRef, 67, 1, 4}, {kPtrNear16, 36, 0, 2}, {kPtrBad, 28, 0, 0}};
  for (const PtrRow& r : ptrs) {
    d = Desc(r.index);
    EXPECT_EQ(d.kind, r.kind) << std::hex << r.index;
    EXPECT_EQ(d.ptrModel, r.model) << std::hex << r.index;
    EXPECT_EQ(d.size, r.size) << std::hex << r.index;
  }
  d = Desc(kPtrNear32);
  EXPECT_EQ(d.targetType.kind, 1);
  EXPECT_EQ(d.targetType.recordPos, Pos(kStruct));
  d = Desc(kMemberPtr);
  EXPECT_EQ(d.kind, 64);
  EXPECT_EQ(d.pmFormat, 1);
  EXPECT_EQ(d.pmIsFunction, 0);
  EXPECT_EQ(d.pmCallConv, 18);
  EXPECT_EQ(d.pmFieldListPos, Pos(kFields));
  d = Desc(kPtrSeg);
  EXPECT_EQ(d.ptrModel, 2);
  EXPECT_EQ(d.basedKind, 2);
  EXPECT_EQ(Desc(kShape).kind, 28);
  EXPECT_EQ(Desc(kFields).kind, 0);
}

TEST_F(TypeTable, OrdinalNamesBothWays) {
  const uint32_t color = Ref(kEnum).fieldListPos, twins = Ref(kTwins).fieldListPos;
  const struct {
    uint32_t fieldList;
    uint16_t value;
    const char* name;
  } names[] = {
      {0, 0, "FALSE"},  {0, 1, "TRUE"},    {0, 2, "illegal"},   {color, 0, "red"}, {color, 1, "green"},
      {color, 5, "illegal"}, {twins, 2, "two"}, {twins, 3, "three"}, {twins, 0xFFFF, "illegal"},
  };
  for (const auto& c : names) {
    std::string name = "old";
    SymRead::EnumNameOfValue(c.fieldList, c.value, &name);
    EXPECT_EQ(name, c.name) << c.fieldList << " " << c.value;
  }
  const struct {
    uint32_t fieldList;
    const char* name;
    int32_t value;
  } values[] = {
      {0, "TRUE", 1}, {0, "FALSE", 0}, {0, "false", -1}, {0, "TRUEX", -1}, {color, "green", 1},
      {color, "blue", -1},  // in the continuation the index leaf names, not in this list
      {twins, "deux", 2}, {twins, "three", 3}, {twins, "thre", -1}, {twins, "", -1},
  };
  for (const auto& c : values) EXPECT_EQ(SymRead::LookupEnumConst(c.fieldList, c.name), c.value) << c.name;
}

TEST_F(TypeTable, ElementLabelsAlongTheIndexType) {
  // No module is current: the labels follow the C display of each kind.
  auto index = [](uint8_t kind, int64_t low, uint32_t fieldList = 0) {
    TypeRef t;
    t.kind = kind;
    t.low = low;
    t.fieldListPos = fieldList;
    return t;
  };
  const uint32_t twins = Ref(kTwins).fieldListPos;
  const struct {
    TypeRef index;
    uint32_t n;
    size_t capacity;
    const char* label;
  } cases[] = {
      {index(5, 0), 1, 40, "0"},
      {index(5, 0), 2, 40, "1"},
      {index(5, 0xFFFF), 2, 40, "0"},  // two-byte arithmetic wraps
      {index(6, -2), 1, 40, "-2"},
      {index(3, 'A'), 2, 40, "'B'"},
      {index(4, 0xFF), 2, 40, "0"},  // one-byte arithmetic wraps; code 0 in octal
      {index(8, 0), 1, 40, "         0"},
      {index(7, 100), 65538, 40, "       101"},  // n - 1 counted in 16 bits
      {index(32, 2, twins), 1, 40, "two"},
      {index(32, 2, twins), 2, 40, "three"},
      {index(32, 2, twins), 3, 40, "illegal"},
      {index(17, 7), 1, 40, "FALSE"},  // a boolean's low bound is not added
      {index(17, 7), 2, 40, "TRUE"},
      {index(17, 7), 3, 40, "illegal"},
      {index(12, 0), 1, 40, "(unknown type)"},
      {index(12, 0), 1, 8, "(unknown"},
      {index(32, 2, twins), 2, 3, "thr"},
  };
  for (const auto& c : cases) {
    std::string label = "old";
    TypeInfo::FormatScalar(c.n, c.index, c.capacity, &label);
    EXPECT_EQ(label, c.label) << int(c.index.kind) << " " << c.n;
  }
}

TEST_F(TypeTable, FieldWalksReturnMembersAndPassOverBasesAndIndices) {
  TypeDescRec s = Desc(kStruct);
  uint32_t cursor = 0;
  std::string name;
  int64_t value = -1;
  std::vector<std::pair<std::string, int64_t>> got;
  for (bool ok = SymRead::FirstField(s.fieldListPos, &cursor, 32, &name, &value); ok;
       ok = SymRead::NextField(&cursor, 32, &name, &value)) {
    // Reading elsewhere between members does not disturb the walk.
    (void)Desc(kShorts);
    got.emplace_back(name, value);
  }
  const std::vector<std::pair<std::string, int64_t>> want = {{"a", 0}, {"f", 4}, {"m", 0}};
  EXPECT_EQ(got, want);

  // An enumeration split by an index leaf yields the members before the index; its continuation
  // list is walked on its own.
  got.clear();
  TypeRef e = Ref(kEnum);
  for (bool ok = SymRead::FirstField(e.fieldListPos, &cursor, 3, &name, &value); ok;
       ok = SymRead::NextField(&cursor, 3, &name, &value))
    got.emplace_back(name, value);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int64_t>>{{"red", 0}, {"gre", 1}}));
  ASSERT_TRUE(SymRead::FirstField(Pos(kEnumMore), &cursor, 32, &name, &value));
  EXPECT_EQ(name, "blue");
  EXPECT_EQ(value, 0x12345);
  EXPECT_FALSE(SymRead::NextField(&cursor, 32, &name, &value));
  EXPECT_FALSE(SymRead::FirstField(Pos(kStruct), &cursor, 32, &name, &value));  // not a field list

  // The members' types in the order of the walk.
  TypeRef t;
  SymRead::FirstMemberType(Pos(kFields), &t);
  EXPECT_EQ(t.kind, 8);
  SymRead::NextMemberType(&t);
  EXPECT_EQ(t.kind, 11);
  SymRead::NextMemberType(&t);
  EXPECT_EQ(t.kind, 1);
  EXPECT_EQ(t.recordPos, Pos(kMethod));
  SymRead::FirstMemberType(Pos(kEnumFields), &t);
  EXPECT_EQ(t.kind, 28);  // enumerates have no type
  SymRead::FirstMemberType(Pos(kStruct), &t);
  EXPECT_EQ(t.kind, 28);
}

TEST_F(TypeTable, CachesAnswerByFileAndPositionUntilTheFilesAreClosed) {
  size_t before = SymRead::TypeCacheEntries();
  TypeDescRec a = Desc(kStruct);
  size_t once = SymRead::TypeCacheEntries();
  EXPECT_GT(once, before);
  TypeDescRec b = Desc(kStruct);
  EXPECT_EQ(SymRead::TypeCacheEntries(), once);
  EXPECT_EQ(b.size, a.size);
  // Near and based pointers are read anew each time.
  (void)Desc(kPtrNear16);
  (void)Desc(kPtrSeg);
  EXPECT_EQ(SymRead::TypeCacheEntries(), once + 1);  // the structure record the target named

  // A second file with a union where the first has the structure: the same position answers
  // from each file's own records.
  std::vector<std::string> other = StTable();
  other[kStruct - 0x1000] = TypeRecord(Bytes().u16(0x0006).u16(1).u16(kFields).u16(0).u16(16).name("V"));
  StWrite("C:\\other.cv", StCodeView(other));
  Open("C:\\other.cv", 2);
  EXPECT_EQ(Desc(kStruct).kind, 38);
  EXPECT_EQ(Desc(kStruct).size, 16u);
  ASSERT_TRUE(SymRead::SelectSymbolFile(1));
  EXPECT_EQ(Desc(kStruct).kind, 37);

  SymRead::CloseAll();
  EXPECT_EQ(SymRead::TypeCacheEntries(), 0u);
  Open(path, 1);
  EXPECT_EQ(Desc(kStruct).kind, 37);
}

TEST(TypeBasedPointers, TheBaseComesFromTheEmbeddedSymbolsValueOrAddress) {
  FileIO::Init();
  Kernel::Init();
  SymRead::ClearTypeCaches();
  // A variable at 1:1000 holding the far pointer 5678:1234 (a 32-bit long read as 16:16).
  auto based = [](unsigned form) {
    Bytes sym;
    sym.u16(0x0201).u32(0x1000).u16(1).u16(0x0012).name("base");
    Bytes body;
    body.u16(0x0002).u16(form).u16(0x0074).u16(unsigned(sym.b.size())).b += sym.b;
    return TypeRecord(body);
  };
  StWrite("C:\\based.cv", StCodeView({based(4), based(5), based(7)}));
  uint16_t modules = 0;
  int result = -1;
  SymRead::OpenSymbolFile(11, "C:\\based.cv", 0, 1, 0, &modules, &result);
  ASSERT_EQ(result, 0);
  std::vector<uint32_t> reads;
  dbg::TargetOps.readMem = [&](dbg::TargetAddrRec a, void* d, uint32_t n) {
    reads.push_back(a.offset);
    const uint8_t value[4] = {0x34, 0x12, 0x78, 0x56};
    memcpy(d, value, std::min<uint32_t>(n, 4));
  };
  struct Row {
    uint16_t index;
    uint8_t basedKind;
    uint16_t segment;
    uint32_t offset;
    size_t reads;
  };
  const Row rows[] = {{0x1000, 3, 0x5678, 0x1234, 1}, {0x1001, 4, 0x5678, 0, 1}, {0x1002, 5, 1, 0, 0}};
  for (const Row& r : rows) {
    reads.clear();
    uint32_t pos = 0;
    SymRead::TypePosition(r.index, &pos);
    SymRead::TypeDescRec d;
    SymRead::ReadType(pos, &d);
    EXPECT_EQ(d.kind, 36) << std::hex << r.index;
    EXPECT_EQ(d.ptrModel, 2);
    EXPECT_EQ(d.basedKind, r.basedKind);
    EXPECT_EQ(d.base.segment, r.segment) << std::hex << r.index;
    EXPECT_EQ(d.base.offset, r.offset) << std::hex << r.index;
    EXPECT_EQ(reads.size(), r.reads);
    if (!reads.empty()) {
      EXPECT_EQ(reads[0], 0x1000u);
    }
    // Read anew each time: the value may have changed.
    SymRead::ReadType(pos, &d);
    EXPECT_EQ(reads.size(), 2 * r.reads);
  }
  SymRead::CloseAll();
  Kernel::Init();
}

TEST_F(TypeTable, OlderFormatsFindTheSameRecords) {
  std::vector<std::pair<uint16_t, uint32_t>> nb09;
  for (uint16_t i : {kShorts, kStruct, kEnum, kClass, kPtrSeg}) nb09.emplace_back(i, Desc(i).size);
  for (const char* sig : {"NB08", "NB07"}) {
    SymRead::CloseAll();
    StWrite("C:\\older.cv", StCodeView(StTable(), sig));
    Open("C:\\older.cv", 3);
    EXPECT_EQ(SymRead::Current()->format, sig[3] == '8' ? 4 : 3);
    EXPECT_EQ(Pos(kShorts), 8u + 8u + 4u * (kTwins - 0x1000 + 1)) << sig;
    for (const auto& [index, size] : nb09) EXPECT_EQ(Desc(index).size, size) << sig << std::hex << index;
    EXPECT_EQ(NameAt(Desc(kStruct).namePos), "S");
  }
}

TEST(TypeNumeric, NumericLeavesAndTheirPayloads) {
  FileIO::Init();
  struct Row {
    std::string bytes;
    int64_t value;
    uint32_t length;
  };
  auto le = [](std::initializer_list<int> v) {
    std::string s;
    for (int c : v) s.push_back(char(c));
    return s;
  };
  const Row rows[] = {
      {le({0x34, 0x12}), 0x1234, 2},
      {le({0x00, 0x80, 0xFE}), -2, 3},
      {le({0x01, 0x80, 0x00, 0x80}), -32768, 4},
      {le({0x02, 0x80, 0x00, 0x80}), 32768, 4},
      {le({0x03, 0x80, 0xFF, 0xFF, 0xFF, 0xFF}), -1, 6},
      {le({0x04, 0x80, 0xFF, 0xFF, 0xFF, 0xFF}), 4294967295LL, 6},
      {le({0x09, 0x80, 1, 0, 0, 0, 2, 0, 0, 0}), 0x200000001LL, 10},
      {le({0x06, 0x80, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}), 0, 10},  // a double is skipped
      {le({0x10, 0x80, 3, 0, 'a', 'b', 'c'}), 0, 7},
  };
  for (const Row& r : rows) {
    // Each value sits in a type table's first record so it is read through the symbol file.
    std::vector<std::string> t = {std::string("\x08\x00", 2) + r.bytes + std::string(8, '\0')};
    StWrite("C:\\num.cv", StCodeView(t));
    uint16_t modules = 0;
    int result = -1;
    SymRead::OpenSymbolFile(9, "C:\\num.cv", 0, 1, 0, &modules, &result);
    ASSERT_EQ(result, 0);
    uint32_t p = 0;
    SymRead::TypePosition(0x1000, &p);
    FileIO::SetPos(SymRead::Current()->file, p + 2);
    int64_t v = -99;
    SymRead::ReadNumeric(&v);
    uint32_t after = 0;
    FileIO::GetPos(SymRead::Current()->file, &after);
    EXPECT_EQ(v, r.value) << r.bytes.size();
    EXPECT_EQ(after - p - 2, r.length) << r.bytes.size();
    SymRead::CloseAll();
  }
}

// A hand-made NB09 file with one module in the 16-bit symbol forms and global symbols with a
// name hash of ten buckets, one of whose entries carries a wrong checksum.
struct SlFile {
  uint32_t procPos = 0;
  std::string bytes;
};

SlFile SlBuild() {
  SlFile out;
  Bytes mod;  // the module's symbols, after the signature
  mod.u32(1);
  uint32_t procAt = uint32_t(mod.b.size());
  Symbol(mod, 0x0104, Bytes().u32(0).u32(0).u32(0).u16(0x40).u16(0).u16(0x40).u16(0x100).u16(1).u16(0).u8(0).name("f16"));
  Symbol(mod, 0x0100, Bytes().u16(uint16_t(-4)).u16(0x0011).name("x"));
  Symbol(mod, 0x0002, Bytes().u16(0x0074).u16(17).name("r"));
  Symbol(mod, 0x0107, Bytes().u32(0).u32(0).u16(8).u16(0x110).u16(1).name(""));
  Symbol(mod, 0x0100, Bytes().u16(uint16_t(-8)).u16(0x0011).name("inner"));
  Symbol(mod, 0x0006, Bytes());
  Symbol(mod, 0x0101, Bytes().u16(0x20).u16(2).u16(0x0074).name("st"));
  Symbol(mod, 0x0006, Bytes());
  Symbol(mod, 0x0103, Bytes().u16(0x30).u16(2).u16(0).name("nopub"));
  Bytes recs;
  uint32_t gvAt = uint32_t(recs.b.size());
  Symbol(recs, 0x0102, Bytes().u16(0x40).u16(2).u16(0x0074).name("gv"));
  uint32_t gwAt = uint32_t(recs.b.size());
  Symbol(recs, 0x0102, Bytes().u16(0x44).u16(2).u16(0x0074).name("gw"));
  // The name hash of ten buckets.
  const uint16_t buckets = 10;
  CvWrite::NameHashTable table(buckets);
  uint32_t gv = SymRead::NameChecksum("gv"), gw = SymRead::NameChecksum("gw");
  table[gv % buckets].emplace_back(gvAt, gv);
  table[gw % buckets].emplace_back(gwAt, gw ^ 1);
  std::vector<uint32_t> starts;
  out.bytes = CvWrite::File({{0x125, 1, mod.b}, {0x129, 0xFFFF, CvWrite::GlobalSymbols(recs.b, table)}}, "NB09", &starts);
  out.procPos = starts[0] + procAt;
  return out;
}

class SixteenBitSymbols : public ::testing::Test {
 protected:
  SlFile file = SlBuild();
  void SetUp() override {
    FileIO::Init();
    StWrite("C:\\sym16.cv", file.bytes);
    uint16_t modules = 0;
    int result = -1;
    SymRead::OpenSymbolFile(11, "C:\\sym16.cv", 0, 1, 0, &modules, &result);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(modules, 1);
  }
  void TearDown() override {
    SymRead::CloseAll();
    DbgIni::LoadText("");
  }
  static std::string Name(uint32_t pos) {
    std::string n;
    SymRead::GetSymbolName(pos, true, 64, &n);
    return n;
  }
};

TEST_F(SixteenBitSymbols, LocalsBlocksAndLookupsInTheSixteenBitForms) {
  SymRead::DataNodeRec n;
  n.addr = dbg::MakeAddr(dbg::AddrSegmented, 0x30, 0x1000);
  std::vector<std::string> got;
  for (bool ok = SymRead::FirstLocal(file.procPos, &n); ok; ok = SymRead::NextLocal(&n)) {
    char line[80];
    snprintf(line, sizeof line, "%s kind %d reg %d entry %d addr %04X:%X len %u", Name(n.symPos).c_str(),
             int(n.type.kind), n.inRegister ? int(n.reg) : -1, int(n.entryKind), unsigned(n.addr.segment),
             unsigned(n.addr.offset), n.blockLength);
    got.push_back(line);
    n = SymRead::DataNodeRec{};
    n.addr = dbg::MakeAddr(dbg::AddrSegmented, 0x30, 0x1000);
  }
  const std::vector<std::string> want = {
      "x kind 6 reg -1 entry 0 addr 0030:FFC len 0",
      "r kind 8 reg 17 entry 0 addr 0000:0 len 0",
      " kind 29 reg -1 entry 45 addr 0001:110 len 8",
      "st kind 8 reg -1 entry 0 addr 0002:20 len 0",
  };
  EXPECT_EQ(got, want);

  struct Find {
    const char* name;
    bool found;
    int kind;
    int32_t offset;
    uint16_t reg;
  };
  const Find finds[] = {{"inner", true, 3, -8, 0}, {"x", true, 3, -4, 0}, {"r", true, 4, 0, 17},
                        {"st", true, 2, 0x20, 0}, {"gv", false, 0, 0, 0}, {"in", false, 0, 0, 0}};
  for (const Find& f : finds) {
    int kind = -1;
    TypeInfo::TypeRef t;
    dbg::TargetAddrRec a;
    uint16_t reg = 0;
    bool ok = SymRead::FindLocal(file.procPos, strlen(f.name), f.name, &kind, &t, &a, &reg);
    EXPECT_EQ(ok, f.found) << f.name;
    if (!ok) continue;
    EXPECT_EQ(kind, f.kind) << f.name;
    if (kind == 4)
      EXPECT_EQ(reg, f.reg);
    else
      EXPECT_EQ(int32_t(a.offset), f.offset) << f.name;
  }
  std::string at;
  EXPECT_TRUE(SymRead::SymbolAtAddr(file.procPos, true, false, dbg::FlatAddr(uint32_t(-8)), 64, &at));
  EXPECT_EQ(at, "inner");
  EXPECT_FALSE(SymRead::SymbolAtAddr(file.procPos, true, false, dbg::FlatAddr(uint32_t(-12)), 64, &at));

  SymRead::ProcEntry e;
  ASSERT_TRUE(SymRead::FirstProcedure(1, &e));
  EXPECT_EQ(Name(e.namePos), "f16");
  EXPECT_EQ(e.addr.offset, 0x100u);
  EXPECT_EQ(e.addr.tag, dbg::AddrSegmented);
  EXPECT_TRUE(e.flagsZero);
  EXPECT_FALSE(SymRead::NextProcedure(&e));
}

TEST_F(SixteenBitSymbols, ModuleDataAndTheNameHash) {
  auto walk = [&]() {
    std::vector<std::string> names;
    SymRead::DataNodeRec n;
    for (bool ok = SymRead::FirstModuleData(1, &n); ok; ok = SymRead::NextModuleData(&n))
      names.push_back(Name(n.symPos) + (n.entryKind == 2 ? "()" : "") + " " + std::to_string(n.type.kind));
    return names;
  };
  EXPECT_EQ(walk(), (std::vector<std::string>{"f16() 2", "gv 8", "gw 8"}));
  DbgIni::LoadText("EXTPUB");
  EXPECT_EQ(walk(), (std::vector<std::string>{"f16() 2", "nopub 46", "gv 8", "gw 8"}));

  dbg::TargetAddrRec a;
  TypeInfo::TypeRef t;
  int kind = -1;
  ASSERT_TRUE(SymRead::FindGlobalSymbol(0, "gv", &a, &t, &kind));
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(a.offset, 0x40u);
  // Its hash entry's checksum differs: the record is not examined.
  EXPECT_FALSE(SymRead::FindGlobalSymbol(0, "gw", &a, &t, &kind));
  EXPECT_FALSE(SymRead::FindGlobalSymbol(1, "st", &a, &t, &kind));  // statics of procedures stay local
  std::string at;
  EXPECT_TRUE(SymRead::SymbolAtAddr(0, false, false, dbg::MakeAddr(dbg::AddrSegmented, 2, 0x44), 64, &at));
  EXPECT_EQ(at, "gw");
  EXPECT_FALSE(SymRead::SymbolAtAddr(0, false, false, dbg::MakeAddr(dbg::AddrSegmented, 3, 0x44), 64, &at));
}

// ---- one module's records walked from outside: memory models and address kinds ----

// An NB09 file (not an executable) with one module whose symbols are the records given.
// With a style, an sstModule of that style with one code segment comes first.
std::string SsModuleFile(const std::vector<std::pair<uint16_t, Bytes>>& records, std::vector<uint32_t>* offsets,
                         uint16_t style = 0, uint16_t segments = 1) {
  Bytes mod;
  mod.u32(1);
  for (const auto& [type, body] : records) {
    offsets->push_back(uint32_t(mod.b.size()));
    Symbol(mod, type, body);
  }
  std::vector<CvWrite::Subsection> subs;
  if (style) {
    std::vector<CvWrite::CodeSegment> segs;
    for (uint16_t k = 0; k < segments; ++k) segs.push_back({1, 0x10u * k, 0x20});
    subs.push_back({0x120, 1, CvWrite::ModuleDescription(3, segs, "m.c", style)});
  }
  subs.push_back({0x125, 1, mod.b});
  return CvWrite::File(subs);
}

TEST(ModuleScan, MemoryModelsFromTheCompileFlags) {
  // Flags as CompileFlags gives them: machine byte, then language, then the model bits.
  struct Case {
    uint32_t secondWord;
    int model;
  };
  const Case cases[] = {{0x000, 2}, {0x020, 4}, {0x100, 3}, {0x120, 5}, {0x240, 6}, {0x800, 7},
                        {0x820, 9}, {0x900, 8}, {0x920, 10}, {0x040, 0}, {0x200, 0}, {0xFE0, 0}};
  for (const Case& c : cases) {
    // The other bits (machine, language, p-code, floating point, the pad) do not matter.
    for (uint32_t other : {0u, 0xF01FFFFFu}) {
      int32_t flags = int32_t(c.secondWord << 16 | other);
      EXPECT_EQ(SymRead::MemoryModelOfFlags(flags), c.model) << std::hex << c.secondWord << " " << other;
    }
  }
  EXPECT_EQ(SymRead::MemoryModelOfFlags(-1), 0);
}

TEST(ModuleScan, AddressKindsFromTheFirstProcedure) {
  FileIO::Init();
  const Bytes proc = Bytes().u32(0).u32(0).u32(0).u16(0x40).u16(0).u16(0x40).u16(0x100).u16(1).u16(0).u8(0).name("p");
  const Bytes compile = Bytes().u8(3).u8(1).u16(0x0920).name("cc");
  struct Case {
    const char* what;
    std::vector<std::pair<uint16_t, Bytes>> records;
    int searchTo;  // the record an S_SSEARCH first in the list points to, -1 none
    int kind;
  };
  const Case cases[] = {
      {"16-bit procedure", {{0x0001, compile}, {0x0105, proc}}, -1, 3},
      {"16-bit thunk", {{0x0106, proc}, {0x0205, proc}}, -1, 3},
      {"32-bit thunk", {{0x0001, compile}, {0x0206, proc}, {0x0104, proc}}, -1, 4},
      {"no procedure, not an executable", {{0x0001, compile}, {0x0006, Bytes()}}, -1, 3},
      // The search record leads past a 32-bit procedure to a 16-bit one.
      {"search record followed", {{0x0005, Bytes().u32(0).u16(1)}, {0x0204, proc}, {0x0104, proc}}, 2, 3},
      // A search record that points outside the module is passed over.
      {"search record outside", {{0x0005, Bytes().u32(0x7000).u16(1)}, {0x0204, proc}}, -1, 4},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> offsets;
    std::string bytes = SsModuleFile(c.records, &offsets);
    if (c.searchTo >= 0) {
      // Patch the search record's offset (counted from the subsection's start).
      uint32_t at = 8 + offsets[0] + 4, to = offsets[size_t(c.searchTo)];
      for (int k = 0; k < 4; ++k) bytes[at + k] = char(to >> (8 * k) & 0xFF);
    }
    StWrite("C:\\scan.cv", bytes);
    uint16_t modules = 0;
    int result = -1;
    SymRead::OpenSymbolFile(10, "C:\\scan.cv", 0, 1, 0, &modules, &result);
    ASSERT_EQ(result, 0) << c.what;
    EXPECT_EQ(SymRead::ModuleAddrKind(1), c.kind) << c.what;
    EXPECT_EQ(SymRead::ModuleAddrKind(2), 3) << c.what;  // no such module
    bool hasCompile = c.records.front().first == 0x0001;
    EXPECT_EQ(SymRead::MemoryModelOfFlags(SymRead::CompileFlags(1)), hasCompile ? 10 : 0) << c.what;
    SymRead::CloseAll();
  }
}

TEST(ModuleScan, OnlyTheCodeViewStyleDescribesAModule) {
  FileIO::Init();
  struct Case {
    uint16_t style, segments;
    bool described;
  };
  const Case cases[] = {{0x5643, 1, true}, {0x5643, 2, true}, {0x5643, 0, false}, {0x4356, 1, false}};
  for (const Case& c : cases) {
    std::vector<uint32_t> offsets;
    StWrite("C:\\desc.cv", SsModuleFile({{0x0006, Bytes()}}, &offsets, c.style, c.segments));
    uint16_t modules = 0;
    int result = -1;
    SymRead::OpenSymbolFile(10, "C:\\desc.cv", 0, 1, 0, &modules, &result);
    ASSERT_EQ(result, 0);
    SymRead::ModuleDesc d;
    d.name = "stale";
    d.overlay = 9;
    EXPECT_EQ(SymRead::ModuleInfo(1, &d), c.described) << std::hex << c.style << " " << c.segments;
    if (c.described) {
      EXPECT_EQ(d.name, "m.c");
      EXPECT_EQ(d.overlay, 3);
      ASSERT_EQ(d.segs.size(), c.segments);
      EXPECT_EQ(d.segs.back().second, 0x10u * (c.segments - 1));
    } else {
      EXPECT_EQ(d.name, "");
      EXPECT_EQ(d.overlay, 0);
      EXPECT_TRUE(d.segs.empty());
    }
    SymRead::CloseAll();
  }
}

// ---- objects of a diamond: D derives from V and W, both with the virtual base B ----

enum : uint16_t {
  kObFieldsB = 0x1000, kObB, kObFieldsV, kObV, kObFieldsW, kObW, kObFieldsD, kObD, kObInts, kObPtrD,
  // structures nested in a member of one name: S3 { S2 n; }, S2 { S1 n; }, S1 { S0 n; }, S0 { int x; }
  kObFieldsS0, kObS0, kObFieldsS1, kObS1, kObFieldsS2, kObS2, kObFieldsS3, kObS3, kObDoubles, kObS1s,
  // pointers to pointers: char ** and D **
  kObPtrPtrChar, kObPtrPtrD,
};

std::vector<std::string> ObTable() {
  std::vector<std::string> t;
  auto add = [&](const Bytes& body) { t.push_back(TypeRecord(body)); };
  auto structure = [&](uint16_t count, uint16_t fields, uint16_t size, const char* name) {
    add(Bytes().u16(0x0005).u16(count).u16(fields).u16(0).u16(0).u16(0).u16(size).name(name));
  };
  add(Bytes().u16(0x0204).u16(0x0406).u16(0x0074).u16(3).u16(0).name("b").pad());
  structure(1, kObFieldsB, 4, "B");
  for (const char* n : {"v", "w"}) {
    Bytes f;
    f.u16(0x0204);
    f.u16(0x0401).u16(kObB).u16(0x0474).u16(3).u16(0).u16(1).pad();  // B through the pointer at 0, entry 1
    f.u16(0x0406).u16(0x0074).u16(3).u16(4).name(n).pad();
    add(f);
    structure(2, uint16_t(t.size() - 1 + 0x1000), 12, n[0] == 'v' ? "V" : "W");
  }
  Bytes fd;
  fd.u16(0x0204);
  fd.u16(0x0400).u16(kObV).u16(3).u16(0).pad();
  fd.u16(0x0400).u16(kObW).u16(3).u16(8).pad();
  fd.u16(0x0406).u16(0x0074).u16(3).u16(16).name("d").pad();
  add(fd);
  structure(3, kObFieldsD, 24, "D");
  add(Bytes().u16(0x0003).u16(0x0074).u16(0x0074).u16(40).name(""));  // int[10]
  add(Bytes().u16(0x0002).u16(10).u16(kObD));                        // D* (near 32-bit)
  add(Bytes().u16(0x0204).u16(0x0406).u16(0x0074).u16(3).u16(0).name("x").pad());
  structure(1, kObFieldsS0, 4, "S0");
  for (uint16_t inner : {kObS0, kObS1, kObS2}) {
    add(Bytes().u16(0x0204).u16(0x0406).u16(inner).u16(3).u16(0).name("n").pad());
    structure(1, uint16_t(t.size() - 1 + 0x1000), 4, inner == kObS0 ? "S1" : inner == kObS1 ? "S2" : "S3");
  }
  add(Bytes().u16(0x0003).u16(0x0041).u16(0x0074).u16(16).name(""));  // double[2]
  add(Bytes().u16(0x0003).u16(kObS1).u16(0x0074).u16(12).name(""));    // S1[3]
  add(Bytes().u16(0x0002).u16(10).u16(0x0470));                       // char ** (to a char *)
  add(Bytes().u16(0x0002).u16(10).u16(kObPtrD));                      // D **
  return t;
}

std::map<uint32_t, uint8_t> ob_mem;

class ObjectTable : public TypeTable {
 protected:
  void SetUp() override {
    FileIO::Init();
    FileIO::SetCacheSize(64);
    SymRead::ClearTypeCaches();
    path = "C:\\objects.cv";
    StWrite(path, StCodeView(ObTable()));
    Open(path, 1);
    ob_mem.clear();
    Kernel::Init();
    savedEnv = dbg::TargetEnvKind;
    dbg::TargetEnvKind = 3;  // a Win32 program: flat addresses
    dbg::ProgramLoaded = true;
    dbg::TargetOps.checkDataAccess = [](dbg::TargetAddrRec a, uint32_t n) {
      for (uint32_t i = 0; i < n; ++i)
        if (!ob_mem.count(a.offset + i)) return uint8_t(dbg::kAccessNone);
      return uint8_t(dbg::kAccessOk);
    };
    dbg::TargetOps.readMem = [](dbg::TargetAddrRec a, void* d, uint32_t n) {
      for (uint32_t i = 0; i < n; ++i) static_cast<uint8_t*>(d)[i] = ob_mem.count(a.offset + i) ? ob_mem[a.offset + i] : 0;
    };
  }
  void TearDown() override {
    dbg::TargetEnvKind = savedEnv;
    dbg::ProgramLoaded = false;
    TypeTable::TearDown();
  }
  uint8_t savedEnv = 0;
  static void Put32(uint32_t a, uint32_t v) {
    for (int i = 0; i < 4; ++i) ob_mem[a + i] = uint8_t(v >> (8 * i));
  }
  // An object of D at 0x410000: V's part with its table pointer at 0, W's at 8, d at 16, B at 20.
  static void PutObject() {
    for (uint32_t i = 0; i < 24; ++i) ob_mem[0x410000 + i] = 0;
    Put32(0x410000, 0x420000);
    Put32(0x420000, 0), Put32(0x420004, 20);
    Put32(0x410008, 0x420010);
    Put32(0x420010, 0), Put32(0x420014, 12);
  }
  static std::vector<std::pair<std::string, uint32_t>> Walk(uint8_t* code) {
    std::vector<ObjParts::Part> parts;
    EXPECT_TRUE(ObjParts::Parts(Pos(kObD), dbg::FlatAddr(0x410000), true, &parts, code));
    std::vector<std::pair<std::string, uint32_t>> got;
    for (const auto& p : parts)
      got.emplace_back(p.declaringClass + "::" + p.name + (p.viaVirtualBase ? " (virtual)" : "") +
                           (p.node.entryKind == 73 ? " (parent)" : ""),
                       p.node.addr.tag == dbg::AddrInvalid ? 0 : p.node.addr.offset);
    return got;
  }
};

TEST_F(ObjectTable, EachVirtualBaseOnceThroughItsTableEntry) {
  PutObject();
  uint8_t code = 99;
  const std::vector<std::pair<std::string, uint32_t>> want = {
      {"B::b (virtual)", 0x410014}, {"V::v", 0x410004}, {"W::w", 0x41000C}, {"D::d", 0x410010}};
  EXPECT_EQ(Walk(&code), want);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ObjParts::ClassName(Pos(kObW)), "W");
  std::vector<ObjParts::Part> none;
  EXPECT_FALSE(ObjParts::Parts(Pos(kObInts), dbg::FlatAddr(0x410000), true, &none));  // not a class
}

TEST_F(ObjectTable, UnreadableTablesGiveTheStaticForm) {
  PutObject();
  for (uint32_t i = 0; i < 4; ++i) ob_mem.erase(0x420014 + i);  // W's table entry for B
  uint8_t code = 0;
  // B is met first through V, so W's table is never needed: the walk still succeeds.
  EXPECT_EQ(Walk(&code).size(), 4u);
  EXPECT_EQ(code, 0);
  for (uint32_t i = 0; i < 4; ++i) ob_mem.erase(0x420004 + i);  // V's entry too
  const std::vector<std::pair<std::string, uint32_t>> want = {
      {"::V (parent)", 0}, {"::W (parent)", 0}, {"D::d", 0x410010}};
  EXPECT_EQ(Walk(&code), want);
  EXPECT_NE(code, 0);
}

// A data tree rooted in nodes of its own (as the inspector's is): a pointer entered to the object
// it points to and on into the object's parts, an array's single node moving with the index,
// repeated levels of one member name, the refusals, and hex display by kind.
TEST_F(ObjectTable, DataTreeLevelsPathsAndRefusals) {
  PutObject();
  dbg::TargetOps.checkCodeAccess = dbg::TargetOps.checkDataAccess;  // pointers are read with it
  Put32(0x430000, 0x410000);  // p: a D* to the object
  Put32(0x430004, 0);         // null: a D* that is null
  for (uint32_t i = 0; i < 40; ++i) ob_mem[0x430010 + i] = uint8_t(i);
  auto node = [](const char* name, uint16_t type, uint32_t at) {
    DataTree::Node n;
    n.name = n.title = name;
    SymRead::DecodeTypeIndex(type, &n.rec.type);
    n.rec.addr = dbg::FlatAddr(at);
    return n;
  };
  DataTree::Tree tree;
  tree.AddInspectorNode(node("p", kObPtrD, 0x430000));
  tree.AddInspectorNode(node("null", kObPtrD, 0x430004));
  tree.AddInspectorNode(node("a", kObInts, 0x430010));
  tree.AddInspectorNode(node("s", kObS3, 0x430010));
  tree.AddInspectorNode(node("gone", kObPtrD, 0x500000));  // its pointer cannot be read
  ASSERT_EQ(tree.Depth(), 1u);
  EXPECT_EQ(tree.Top().title, "inspector");
  EXPECT_EQ(tree.Top().count, 5u);

  // Through the pointer to the object, then its parts at the object's addresses.
  ASSERT_EQ(tree.Expand(1), 0);
  EXPECT_EQ(tree.PathText(), "p");
  DataTree::Node got;
  ASSERT_TRUE(tree.GetNode(1, &got));
  EXPECT_EQ(got.kind, 36);
  EXPECT_EQ(got.rec.addr.offset, 0x410000u);
  ASSERT_EQ(tree.Expand(1), 0);
  EXPECT_EQ(tree.PathText(), "*(p)");
  EXPECT_EQ(tree.Top().secondTitle, "D");
  std::vector<std::pair<std::string, uint32_t>> parts;
  for (uint16_t n = 1; n <= tree.Top().count; ++n) {
    ASSERT_TRUE(tree.GetNode(n, &got));
    parts.emplace_back(got.name, got.rec.addr.offset);
  }
  EXPECT_EQ(parts, (std::vector<std::pair<std::string, uint32_t>>{
                       {"B::b", 0x410014}, {"V::v", 0x410004}, {"W::w", 0x41000C}, {"D::d", 0x410010}}));
  EXPECT_EQ(tree.Expand(1), DataTree::kNotStructured);  // an int has no parts
  EXPECT_EQ(tree.Depth(), 3u);
  tree.Up();
  tree.Up();
  EXPECT_EQ(tree.Depth(), 1u);
  EXPECT_EQ(tree.Top().selected, 1);

  EXPECT_EQ(tree.Expand(2), DataTree::kAddrInvalid);  // null
  EXPECT_EQ(tree.Expand(5), DataTree::kAddrInvalid);  // unreadable
  EXPECT_EQ(tree.Depth(), 1u);

  // The array: one node, its address base + (n - 1) * 4, named by the index from 0.
  ASSERT_EQ(tree.Expand(3), 0);
  EXPECT_EQ(tree.Top().count, 10u);
  EXPECT_EQ(tree.Top().nodes.size(), 1u);
  ASSERT_TRUE(tree.GetNode(4, &got));
  EXPECT_EQ(got.name, "[3]");
  EXPECT_EQ(got.rec.addr.offset, 0x43001Cu);
  EXPECT_FALSE(tree.GetNode(11, &got));
  EXPECT_EQ(tree.PathText(), "a");
  // hex display of an element: the level's one node, so every element
  EXPECT_EQ(tree.ToggleHex(4), 0);
  ASSERT_TRUE(tree.GetNode(9, &got));
  EXPECT_EQ(got.rec.type.kind, 25);
  tree.Up();

  // s.n.n.n: repeated levels of one member name count as {3}.
  ASSERT_EQ(tree.Expand(4), 0);
  for (int level = 0; level < 3; ++level) ASSERT_EQ(tree.Expand(1), 0) << level;
  EXPECT_EQ(tree.PathText(), "s.n{3}");
  ASSERT_TRUE(tree.GetNode(1, &got));
  EXPECT_EQ(got.name, "S0::x");
  tree.Up();
  EXPECT_EQ(tree.PathText(), "s.n{2}");
  tree.Clear();
  EXPECT_EQ(tree.Depth(), 0u);
  EXPECT_FALSE(tree.GetNode(1, &got));

  // Hex display by kind: char 23, int 25 and back; a double and a pointer are refused.
  struct {
    uint16_t type;
    uint16_t answer;
    uint8_t hexKind;
  } const cases[] = {{0x0070, 0, 23}, {0x0074, 0, 25}, {0x0041, DataTree::kNotStructured, 0},
                     {kObPtrD, DataTree::kNotStructured, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    DataTree::Tree t;
    t.AddInspectorNode(node("v", c.type, 0x430010));
    const uint8_t own = t.Top().nodes[0].rec.type.kind;
    EXPECT_EQ(t.ToggleHex(1), c.answer);
    if (c.answer) continue;
    EXPECT_EQ(t.Top().nodes[0].rec.type.kind, c.hexKind);
    EXPECT_EQ(t.ToggleHex(1), 0);
    EXPECT_EQ(t.Top().nodes[0].rec.type.kind, own);
  }
  DataTree::Tree inspector;
  inspector.AddInspectorNode(node("p", kObPtrD, 0x430000));
  inspector.AddInspectorNode(node("a", kObInts, 0x430010));
  EXPECT_TRUE(inspector.RemoveInspectorNode(1));
  ASSERT_TRUE(inspector.GetNode(1, &got));
  EXPECT_EQ(got.name, "a");
  EXPECT_EQ(got.seq, 1);
  EXPECT_FALSE(inspector.RemoveInspectorNode(2));
}

// Next and previous element along the nearest array level: on the array's level itself, and from
// inside an element (the same levels built for the next element), with the ends refused.
TEST_F(ObjectTable, DataTreeStepsAlongArrayElements) {
  for (uint32_t i = 0; i < 12; ++i) ob_mem[0x440000 + i] = uint8_t(i);
  DataTree::Node s1s;
  s1s.name = s1s.title = "s1s";
  SymRead::DecodeTypeIndex(kObS1s, &s1s.rec.type);
  s1s.rec.addr = dbg::FlatAddr(0x440000);
  DataTree::Tree tree;
  tree.AddInspectorNode(s1s);
  uint16_t line = 0;
  EXPECT_EQ(tree.StepElement(1, 1, &line), DataTree::kNotElement);
  ASSERT_EQ(tree.Expand(1), 0);
  EXPECT_EQ(tree.StepElement(1, 2, &line), 0);
  EXPECT_EQ(line, 3);
  EXPECT_EQ(tree.StepElement(1, 3, &line), DataTree::kEndOfArray);
  EXPECT_EQ(tree.StepElement(-1, 1, &line), DataTree::kStartOfArray);
  // s1s[1].n: one level below the element
  ASSERT_EQ(tree.Expand(2), 0);
  ASSERT_EQ(tree.Expand(1), 0);
  EXPECT_EQ(tree.PathText(), "s1s[1].n");
  size_t up = 0;
  ASSERT_TRUE(tree.ArrayDepth(&up));
  EXPECT_EQ(up, 2u);
  DataTree::Node x;
  ASSERT_TRUE(tree.GetNode(1, &x));
  EXPECT_EQ(x.rec.addr.offset, 0x440004u);
  EXPECT_EQ(tree.StepElement(1, 1, &line), 0);
  EXPECT_EQ(tree.PathText(), "s1s[2].n");
  ASSERT_TRUE(tree.GetNode(1, &x));
  EXPECT_EQ(x.rec.addr.offset, 0x440008u);
  EXPECT_EQ(tree.StepElement(1, 1, &line), DataTree::kEndOfArray);
  EXPECT_EQ(tree.StepElement(-1, 1, &line), 0);
  EXPECT_EQ(tree.StepElement(-1, 1, &line), 0);
  EXPECT_EQ(tree.PathText(), "s1s[0].n");
  EXPECT_EQ(tree.StepElement(-1, 1, &line), DataTree::kStartOfArray);
}

// The prologue's frame: before the push of EBP, right after it, and a procedure without it.
TEST(DataTreeFrame, ThePrologueGivesTheFrameAndLocalsNotStoredYet) {
  struct {
    uint8_t firstByte;
    uint32_t eip;
    bool notSetUp;
    uint32_t frame;
  } const cases[] = {{0x55, 0x401000, true, 0x3FFC}, {0x55, 0x401001, true, 0x4000},
                     {0x83, 0x401000, true, 0x7777}, {0x55, 0x401003, false, 0x7777}};
  for (const auto& c : cases) {
    uint32_t frame = 0x7777;
    EXPECT_EQ(DataTree::PrologueFrame(0x401000, c.firstByte, c.eip, 0x4000, &frame), c.notSetUp);
    EXPECT_EQ(frame, c.frame);
  }
}

TEST_F(ObjectTable, TypeTexts) {
  auto text = [](uint16_t index) {
    SymRead::DataNodeRec n;
    SymRead::DecodeTypeIndex(index, &n.type);
    std::string t;
    ValueFmt::TypeText(n, &t);
    return t;
  };
  // No module is current: the C names of the kinds.
  EXPECT_EQ(text(kObInts), "long [10]");
  EXPECT_EQ(text(kObD), "struct D");
  EXPECT_EQ(text(kObPtrD), "struct D *");
  EXPECT_EQ(text(0x0474), "long *");
  // a pointer to a pointer keeps what the inner one points to
  EXPECT_EQ(text(kObPtrPtrChar), "char * *");
  EXPECT_EQ(text(kObPtrPtrD), "struct D * *");
  EXPECT_EQ(text(0x0070), "char");
  SymRead::DataNodeRec bits;
  bits.type.kind = 43, bits.type.bitLength = 3;
  std::string t;
  ValueFmt::TypeText(bits, &t);
  EXPECT_EQ(t, "bitfield:3");
  SymRead::DataNodeRec block;
  block.entryKind = 45;
  ValueFmt::TypeText(block, &t);
  EXPECT_EQ(t, "Nested block");
}

}  // namespace

namespace {

// The module table of a 16-bit program: its procedures (the 16-bit procedure records) in address
// order at their segment:offset with their calling form, found by a segmented address, and their
// frame variables; a flat program's beside it keeps flat addresses.
TEST(ModuleTableProcedures, SixteenBitProceduresAreReadAtTheirSegmentAndOffset) {
  Kernel::Init();
  TargetArith::Init();
  FileIO::Init();
  SymRead::ClearTypeCaches();
  dbg::TargetEnvKind = 1;
  dbg::ProcessorMode = 2;
  CvWrite::ProgramFile p;
  p.SixteenBit();
  uint16_t calc = p.Module("calc.c");
  const uint16_t late = p.Proc(calc, "late", 0x2100, 0x40, 0, 0x17);
  p.ProcFlags(calc, late, 0x04);  // a far return
  uint16_t mix = p.Proc(calc, "mix", 0x2000, 0x40, 0, 0x17);
  p.Local(calc, mix, "n", 0x0011, -6);
  ASSERT_TRUE(p.Load("C:\\sixteen.sym"));
  ASSERT_EQ(ModTable::LastModule(), 1);
  ASSERT_EQ(ModTable::GetProcCount(1), 2);
  struct Row {
    uint16_t proc;
    const char* name;
    uint32_t start;
    uint8_t kind;  // by the record's flags byte: 1 (near) when it is 0, else 0
  } rows[] = {{0, "mix", 0x2000, 1}, {1, "late", 0x2100, 0}};  // in address order
  for (const Row& r : rows) {
    dbg::TargetAddrRec at = ModTable::GetProcStart(1, r.proc);
    EXPECT_EQ(at.tag, dbg::AddrSegmented) << r.name;
    EXPECT_EQ(at.segment, 0x17) << r.name;
    EXPECT_EQ(at.offset, r.start) << r.name;
    EXPECT_EQ(ModTable::GetProcName(1, r.proc), r.name);
    EXPECT_EQ(ModTable::GetProcKind(1, r.proc), r.kind) << r.name;
  }
  uint32_t index = 0;
  uint16_t proc = ModTable::kNoProc;
  ModTable::FindProc(dbg::MakeAddr(dbg::AddrSegmented, 0x17, 0x2010), &index, &proc);
  EXPECT_EQ(index & 0xFFFF, 1u);
  EXPECT_EQ(proc, 0);
  ModTable::FindProc(dbg::MakeAddr(dbg::AddrSegmented, 0x18, 0x2010), &index, &proc);
  EXPECT_EQ(index & 0xFFFF, 0u);  // another segment: no module
  {
    // In real mode an address is normalised first (0x17:2110 becomes 0x228:0000) and is still
    // found, as is another segment:offset of the same place.
    dbg::TargetEnvKind = 0;
    ModTable::FindProc(dbg::MakeAddr(dbg::AddrSegmented, 0x17, 0x2110), &index, &proc);
    EXPECT_EQ(index & 0xFFFF, 1u);
    EXPECT_EQ(proc, 1);
    ModTable::FindProc(dbg::MakeAddr(dbg::AddrSegmented, 0x218, 0x0005), &index, &proc);  // 0x17:2015
    EXPECT_EQ(index & 0xFFFF, 1u);
    EXPECT_EQ(proc, 0);
    ModTable::FindProc(dbg::MakeAddr(dbg::AddrSegmented, 0x17, 0x2200), &index, &proc);  // past its code
    EXPECT_EQ(index & 0xFFFF, 0u);
    dbg::TargetEnvKind = 1;
  }
  int kind = 0;
  TypeInfo::TypeRef type;
  dbg::TargetAddrRec addr;
  uint16_t reg = 0;
  ASSERT_TRUE(SymRead::FindLocal(ModTable::GetProcSymbol(1, 0), 1, "n", &kind, &type, &addr, &reg));
  EXPECT_EQ(kind, 3);
  EXPECT_EQ(int32_t(addr.offset), -6);
  EXPECT_EQ(type.kind, 6);

  // the flat image: flat addresses
  SymRead::CloseAll();
  CvWrite::ProgramFile flat;
  uint16_t main = flat.Module("main.c");
  flat.Proc(main, "main", 0x401000, 0x10);
  ASSERT_TRUE(flat.Load("C:\\flat.sym"));
  EXPECT_EQ(ModTable::GetProcStart(1, 0).tag, dbg::AddrFlat);
  EXPECT_EQ(ModTable::GetProcStart(1, 0).offset, 0x401000u);
  SymRead::CloseAll();
  ModTable::Init();
  dbg::TargetEnvKind = 0;
  dbg::ProcessorMode = 0;
}

}  // namespace
