// The program's own types read from a hand-made symbol file: the class information of the file,
// members of classes and their bases, qualified member names, class type names as scopes, arrays
// by type index, member pointers, virtual methods.
#include "exprclass.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cexpr.h"
#include "cvwrite.h"
#include "dbg/exprsupport.h"
#include "dbg/kernel.h"
#include "exprtestkit.h"
#include "sym/calllist.h"
#include "sym/classinfo.h"
#include "sym/expr.h"
#include "testvalue.h"
#include "sym/fileio.h"
#include "sym/symread.h"
#include "windows.h"

namespace exprclass_test {
namespace {

using XtBytes = CvWrite::Bytes;

enum : uint16_t {
  kBaseFields = 0x1000,  // the table pointer at 0, int b at 4, virtual int draw() introduced at entry 4,
                         // static int count
  kBase,                 // class Base, 8 bytes
  kDerivedFields,        // Base at 0, short d at 8, draw overridden, int size(), short arr[5] at 12
  kDerived,              // class Derived, 24 bytes
  kMethod,               // int Derived::()
  kArgs,                 // ()
  kShorts,               // short[5]
  kMemberPtr,            // int Derived::*
  kDerivedPtr,           // Derived* (near 32-bit)
  kOtherFields,          // int b at 0
  kOther,                // struct Other, 4 bytes
  kOtherMemberPtr,       // int Other::*
  kVDerivedFields,       // Base a virtual base (table pointer at 0, entry 1), int e at 4
  kVDerived,             // struct VD, 20 bytes
  kWFields,              // VD a virtual base (entry 1), Base an indirect one (entry 2), int w at 4
  kW,                    // struct W, 24 bytes: its table pointer, w, VD's part at 8, Base's at 16
  kNoCallProc,           // int () of a calling convention no call instruction serves
  kVDMemberPtr,          // int VD::*
  kOuterFields,          // nested struct Inner and class Deep, int x at 0, static int count,
                         // f overloaded (a plain and an introducing virtual one), ~Outer()
  kOuter,                // class Outer, 4 bytes
  kInnerFields,          // int y at 0
  kInner,                // struct Outer::Inner, 4 bytes
  kDeepFields,           // static int limit, int z at 0, virtual ~Deep() introduced at entry 0
  kDeep,                 // class Outer::Deep, 4 bytes
  kOuterFList,           // f's overloads
  kOuterMethod,          // int Outer::()
  kOuterPtr,             // Outer* (near 32-bit)
  kColorFields,          // red 0, green 1, blue 7
  kColor,                // enum Color
};

// The type records into the program's symbol file, numbered from 0x1000 in the order above.
void XtTypes() {
  auto add = [&](const XtBytes& body) { exprtest::Program().Type(body); };
  XtBytes bf;
  bf.u16(0x0204);
  bf.u16(0x040A).u16(kDerivedPtr).pad();
  bf.u16(0x0406).u16(0x0074).u16(3).u16(4).name("b").pad();
  bf.u16(0x040C).u16(3 | 4 << 2).u16(kMethod).u32(4).name("draw").pad();
  bf.u16(0x0407).u16(0x0074).u16(3).name("count").pad();  // static int count, never defined
  add(bf);
  add(XtBytes().u16(0x0004).u16(3).u16(kBaseFields).u16(0).u16(0).u16(0).u16(8).name("Base"));
  XtBytes df;
  df.u16(0x0204);
  df.u16(0x0400).u16(kBase).u16(3).u16(0).pad();
  df.u16(0x0406).u16(0x0011).u16(3).u16(8).name("d").pad();
  df.u16(0x040C).u16(3 | 1 << 2).u16(kMethod).name("draw").pad();
  df.u16(0x040C).u16(3).u16(kMethod).name("size").pad();
  df.u16(0x0406).u16(kShorts).u16(3).u16(12).name("arr").pad();
  add(df);
  add(XtBytes().u16(0x0004).u16(5).u16(kDerivedFields).u16(0).u16(0).u16(0).u16(24).name("Derived"));
  add(XtBytes().u16(0x0009).u16(0x0074).u16(kDerived).u16(kDerivedPtr).u8(0).u8(0).u16(0).u16(kArgs).u32(0));
  add(XtBytes().u16(0x0201).u16(0));
  add(XtBytes().u16(0x0003).u16(0x0011).u16(0x0074).u16(10).name(""));
  add(XtBytes().u16(0x0002).u16(10 | 0x40).u16(0x0074).u16(kDerived).u16(1));
  add(XtBytes().u16(0x0002).u16(10).u16(kDerived));
  XtBytes of;
  of.u16(0x0204);
  of.u16(0x0406).u16(0x0074).u16(3).u16(0).name("b").pad();
  add(of);
  add(XtBytes().u16(0x0005).u16(1).u16(kOtherFields).u16(0).u16(0).u16(0).u16(4).name("Other"));
  add(XtBytes().u16(0x0002).u16(10 | 0x40).u16(0x0074).u16(kOther).u16(1));
  XtBytes vf;
  vf.u16(0x0204);
  vf.u16(0x0401).u16(kBase).u16(kDerivedPtr).u16(3).u16(0).u16(1).pad();
  vf.u16(0x0406).u16(0x0074).u16(3).u16(4).name("e").pad();
  add(vf);
  add(XtBytes().u16(0x0005).u16(2).u16(kVDerivedFields).u16(0).u16(0).u16(0).u16(20).name("VD"));
  XtBytes wf;
  wf.u16(0x0204);
  wf.u16(0x0401).u16(kVDerived).u16(kDerivedPtr).u16(3).u16(0).u16(1).pad();
  wf.u16(0x0402).u16(kBase).u16(kDerivedPtr).u16(3).u16(0).u16(2).pad();
  wf.u16(0x0406).u16(0x0074).u16(3).u16(4).name("w").pad();
  add(wf);
  add(XtBytes().u16(0x0005).u16(3).u16(kWFields).u16(0).u16(0).u16(0).u16(24).name("W"));
  add(XtBytes().u16(0x0008).u16(0x0074).u8(12).u8(0).u16(0).u16(kArgs));
  add(XtBytes().u16(0x0002).u16(10 | 0x40).u16(0x0074).u16(kVDerived).u16(1));
  XtBytes uf;
  uf.u16(0x0204);
  uf.u16(0x0409).u16(kInner).name("Inner").pad();
  uf.u16(0x0409).u16(kDeep).name("Deep").pad();
  uf.u16(0x0406).u16(0x0074).u16(3).u16(0).name("x").pad();
  uf.u16(0x0407).u16(0x0074).u16(3).name("count").pad();
  uf.u16(0x0408).u16(2).u16(kOuterFList).name("f").pad();
  uf.u16(0x040C).u16(3).u16(kOuterMethod).name("~Outer").pad();
  add(uf);
  add(XtBytes().u16(0x0004).u16(6).u16(kOuterFields).u16(0).u16(0).u16(0).u16(4).name("Outer"));
  XtBytes nf;
  nf.u16(0x0204);
  nf.u16(0x0406).u16(0x0074).u16(3).u16(0).name("y").pad();
  add(nf);
  add(XtBytes().u16(0x0005).u16(1).u16(kInnerFields).u16(0).u16(0).u16(0).u16(4).name("Outer::Inner"));
  XtBytes ef;
  ef.u16(0x0204);
  ef.u16(0x0407).u16(0x0074).u16(3).name("limit").pad();
  ef.u16(0x0406).u16(0x0074).u16(3).u16(0).name("z").pad();
  ef.u16(0x040C).u16(3 | 4 << 2).u16(kOuterMethod).u32(0).name("~Deep").pad();
  add(ef);
  add(XtBytes().u16(0x0004).u16(3).u16(kDeepFields).u16(0).u16(0).u16(0).u16(4).name("Outer::Deep"));
  add(XtBytes().u16(0x0207).u16(3).u16(kOuterMethod).u16(3 | 4 << 2).u16(kMethod).u32(8));
  add(XtBytes().u16(0x0009).u16(0x0074).u16(kOuter).u16(kOuterPtr).u8(0).u8(0).u16(0).u16(kArgs).u32(0));
  add(XtBytes().u16(0x0002).u16(10).u16(kOuter));
  XtBytes cf;
  cf.u16(0x0204);
  cf.u16(0x0403).u16(3).u16(0).name("red").pad();
  cf.u16(0x0403).u16(3).u16(1).name("green").pad();
  cf.u16(0x0403).u16(3).u16(7).name("blue").pad();
  add(cf);
  add(XtBytes().u16(0x0007).u16(3).u16(0x0074).u16(kColorFields).u16(0).name("Color"));
}

// Globals of module "shapes.cpp": obj (a Derived at 0x402000), po (pointing to obj, 0x402100),
// mp (an int Derived::* holding 8, 0x402200) and omp (an int Other::*, 0x402210).
class ExprClassTypes : public ::testing::Test {
 protected:
  exprtest::MemTarget target;

  void SetUp() override {
    FileIO::Init();
    FileIO::SetCacheSize(64);
    SymRead::ClearTypeCaches();
    exprtest::ClearProgram();
    CallList::Clear();
    XtTypes();
    ExprSyms::SetCurrentModule(6, 4);
    uint16_t m = exprtest::AddModule("shapes.cpp");
    auto global = [&](const char* name, uint16_t type, uint32_t at) {
      exprtest::AddGlobal(m, name, type, dbg::MakeAddr(dbg::AddrFlat, 0x2B, at));
    };
    global("obj", kDerived, 0x402000);
    global("po", kDerivedPtr, 0x402100);
    global("mp", kMemberPtr, 0x402200);
    global("omp", kOtherMemberPtr, 0x402210);
    global("vd", kVDerived, 0x402300);
    global("w", kW, 0x402500);
    global("nocall", kNoCallProc, 0x401100);
    global("vmp", kVDMemberPtr, 0x402220);
    exprtest::AddTypeName("Outer", kOuter);
    exprtest::AddTypeName("Derived", kDerived);
    exprtest::AddTypeName("Other", kOther);
    exprtest::AddTypeName("Color", kColor);
    module = m;
    exprtest::Scope(dbg::MakeAddr(dbg::AddrFlat, 0x1B, 0x401010));
    ASSERT_NE(SymRead::Current(), nullptr);
    target.PutLong(0x2B, 0x402000, 0x403000);  // the table pointer
    target.PutLong(0x2B, 0x402004, 0x11223344);  // b
    target.Put(0x2B, 0x402008, {0x66, 0x55});    // d
    target.Put(0x2B, 0x40200C, {1, 0, 2, 0, 3, 0, 4, 0, 5, 0});  // arr
    target.PutLong(0x2B, 0x402100, 0x402000);
    target.PutLong(0x2B, 0x402200, 4);
    target.PutLong(0x2B, 0x402220, 4);  // vmp: b's place in Base
    // vd: its virtual-base table (entry 1: Base lies 8 bytes past the table pointer), e, then Base
    target.PutLong(0x2B, 0x402300, 0x402400);
    target.PutLong(0x2B, 0x402304, 0x0E);
    target.PutLong(0x2B, 0x40230C, 0x0B);
    target.PutLong(0x2B, 0x402404, 8);
    // w: its table (VD 8 bytes past the table pointer, Base 16), w; VD's part with its own table
    // (Base 8 bytes past VD's table pointer) and e; Base's part with b
    target.PutLong(0x2B, 0x402500, 0x402600);
    target.PutLong(0x2B, 0x402504, 0x77);
    target.PutLong(0x2B, 0x402508, 0x402700);
    target.PutLong(0x2B, 0x40250C, 0xE2);
    target.PutLong(0x2B, 0x402514, 0xB2);
    target.PutLong(0x2B, 0x402604, 8);
    target.PutLong(0x2B, 0x402608, 16);
    target.PutLong(0x2B, 0x402704, 8);
  }
  void TearDown() override {
    exprtest::ClearProgram();
    ExprSyms::SetScope(dbg::FlatAddr(0));
  }

  uint8_t language = 6;
  uint16_t module = 0;
  CompiledExprRec* Compile(const std::string& text, std::string* error, uint8_t addrKind = 4) {
    exprtest::Ready();
    CompiledExprRec* rec = nullptr;
    bool ok = false;
    ExprSyms::SetCurrentModule(language, addrKind);
    Expr::Compile(int(text.size()) - 1, text.c_str(), &ok, &rec);
    if (!ok) *error = std::string("error: ") + Expr::LastError();
    return ok ? rec : nullptr;
  }
  std::string Eval(const std::string& text) {
    std::string error;
    CompiledExprRec* rec = Compile(text, &error);
    if (!rec) return error;
    exprtest::TestValue v;
    bool done = false;
    exprtest::Evaluate(rec, &v, &done);
    Expr::Free(&rec);
    if (!done) return std::string("run error: ") + ExprMachine::ErrorText();
    uint32_t low = uint32_t(v.bytes[0] | v.bytes[1] << 8 | v.bytes[2] << 16 | uint32_t(v.bytes[3]) << 24);
    char b[64];
    snprintf(b, sizeof b, "kind %d 0x%X", v.kind, low);
    return b;
  }
  std::string Code(const std::string& text, uint8_t addrKind) {
    std::string error;
    CompiledExprRec* rec = Compile(text, &error, addrKind);
    if (!rec) return error;
    std::string out = exprtest::CodeText(rec);
    Expr::Free(&rec);
    return out;
  }
};

TEST_F(ExprClassTypes, MembersElementsAndMemberPointersReadTheObject) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"obj.d", "kind 6 0x5566"},
      {"obj.b", "kind 8 0x11223344"},  // the base's member at the base's offset
      {"obj.Base::b", "kind 8 0x11223344"},
      {"po->b", "kind 8 0x11223344"},
      {"(*po).d", "kind 6 0x5566"},
      {"obj.arr[3]", "kind 6 0x4"},  // an array by type index: short elements
      {"po->arr[0] + 1", "kind 8 0x2"},
      {"obj.*mp", "kind 8 0x11223344"},  // mp holds 4: b
      {"po->*mp", "kind 8 0x11223344"},
      {"sizeof(obj)", "kind 5 0x18"},
      {"sizeof(obj.arr)", "kind 5 0xA"},
      {"vd.e", "kind 8 0xE"},
      {"vd.b", "kind 8 0xB"},  // in the virtual base, found through the table
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.text), c.want) << c.text;
}

// Members of virtual bases, by their plain names and qualified by a class: each base part is found
// through the object's own virtual-base table, a virtual base of a virtual base through the
// object's link to it (an indirect virtual base), never through the inner base's table.
TEST_F(ExprClassTypes, MembersOfVirtualBasesPlainAndQualified) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"vd.Base::b", "kind 8 0xB"},
      {"vd.VD::b", "kind 8 0xB"},
      {"vd.VD::e", "kind 8 0xE"},
      {"w.w", "kind 8 0x77"},
      {"w.e", "kind 8 0xE2"},
      {"w.b", "kind 8 0xB2"},
      {"w.VD::e", "kind 8 0xE2"},
      {"w.Base::b", "kind 8 0xB2"},
      {"w.VD::b", "kind 8 0xB2"},  // declared in Base: Base's part as w places it
      {"w.W::b", "kind 8 0xB2"},
      {"w.Base::b + w.VD::e", "kind 8 0x194"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.text), c.want) << c.text;
  EXPECT_EQ(Eval("w.Base::b = 0x1234"), "kind 8 0x1234");
  EXPECT_EQ(target.Long(0x2B, 0x402514), 0x1234u);
  EXPECT_EQ(target.Long(0x2B, 0x40230C), 0x0Bu);  // vd's own Base untouched
  EXPECT_EQ(Eval("vd.Base::b = 0x55"), "kind 8 0x55");
  EXPECT_EQ(target.Long(0x2B, 0x40230C), 0x55u);
  EXPECT_NE(Eval("w.Other::b").find("Identifier Not Found"), std::string::npos);
  EXPECT_NE(Eval("w.Base::e").find("Identifier Not Found"), std::string::npos);
  // the table's entries are of the address size: entry 1 is read as a word at 2 in a segmented
  // program, as a long at 4 in a flat one, and added to the table pointer's place
  std::string seg = Code("vd.Base::b", 3), flat = Code("vd.Base::b", 4);
  EXPECT_NE(seg.find("00 02 00 2E 06 2E"), std::string::npos) << seg;
  EXPECT_NE(flat.find("00 00 00 04 00 2F 07 2F"), std::string::npos) << flat;
}

// A member pointer of a class with virtual bases: before its offset is added the object's address
// is moved to the virtual base by the distance the object's virtual-base table gives (vd's table
// says Base lies 8 bytes past the table pointer at 0), the member pointer's place put aside
// meanwhile; a class without virtual bases adds the offset at once.
TEST_F(ExprClassTypes, MemberPointerOfAClassWithVirtualBases) {
  EXPECT_EQ(Eval("vd.*vmp"), "kind 8 0xB");  // b in vd's Base part, not e at offset 4 of vd
  EXPECT_EQ(Eval("vd.*vmp = 0x66"), "kind 8 0x66");
  EXPECT_EQ(target.Long(0x2B, 0x40230C), 0x66u);
  EXPECT_EQ(target.Long(0x2B, 0x402304), 0x0Eu);
  const std::string seg =
      "00 02 00 E2 "                 // the member pointer's place saved
      "C4 00 00 00 2E 06 00 00 00 BE "  // the object's address copied, its table pointer read
      "00 02 00 2E 06 2E "           // the base's entry (1, of two bytes) read and added
      "00 00 00 2E "                 // counted from the table pointer's place at 0
      "00 02 00 E3 "                 // the member pointer's place back
      "06 2E 07";                    // its offset added, the member loaded
  std::string code = Code("vd.*vmp", 3);
  ASSERT_GE(code.size(), seg.size()) << code;
  EXPECT_EQ(code.substr(code.size() - seg.size()), seg) << code;
  const std::string flat =
      "00 03 00 E2 C5 00 00 00 00 00 00 2F 07 00 00 00 C8 C8 "
      "00 00 00 00 04 00 2F 07 2F 00 00 00 00 00 00 2F 00 03 00 E3 07 2F 07";
  code = Code("vd.*vmp", 4);
  ASSERT_GE(code.size(), flat.size()) << code;
  EXPECT_EQ(code.substr(code.size() - flat.size()), flat) << code;
  EXPECT_EQ(Code("obj.*mp", 4).find("E2"), std::string::npos);
}

TEST_F(ExprClassTypes, StoresThroughMembersAndElements) {
  EXPECT_EQ(Eval("obj.arr[4] = 0x77"), "kind 6 0x77");
  EXPECT_EQ(target.Byte(0x2B, 0x402014), 0x77);
  EXPECT_EQ(target.Byte(0x2B, 0x402015), 0x00);
  EXPECT_EQ(Eval("po->*mp = 9"), "kind 8 0x9");
  EXPECT_EQ(target.Long(0x2B, 0x402004), 9u);
  EXPECT_EQ(target.Byte(0x2B, 0x402008), 0x66);  // d, past b, untouched
}

TEST_F(ExprClassTypes, WrongMembersAndMemberPointersFail) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"obj.e", "Identifier Not Found"},
      {"obj.Other::b", "Identifier Not Found"},  // not a base of Derived
      {"obj.*omp", "Identifier Not Found"},      // a member pointer of another class
      {"obj.*obj", "Not a Class member pointer"},
      {"mp.b", "Not a Record"},
      {"++mp", "Illegal Pointer operation"},
  };
  for (const Case& c : cases) {
    std::string got = Eval(c.text);
    EXPECT_NE(got.find(c.message), std::string::npos) << c.text << ": " << got;
  }
}

// Modula-2 selectors on the same types: "." members, "[" elements (a list of indexes selects one
// element per index), "^" through a pointer.
TEST_F(ExprClassTypes, Modula2ElementsAndMembers) {
  language = 1;
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"obj.arr[3]", "kind 6 0x4"},
      {"po^.arr[1] + obj.d", "kind 6 0x5568"},
      {"obj.b", "kind 8 0x11223344"},
      {"obj.arr[1, 2]", "Type incompatibility"},  // a short has no elements
      {"obj.arr[2", "']' Expected"},
      {"obj.d[0]", "Type incompatibility"},
  };
  for (const Case& c : cases) {
    std::string got = Eval(c.text);
    EXPECT_NE(got.find(c.want), std::string::npos) << c.text << ": " << got;
  }
  EXPECT_EQ(Eval("obj.arr[0] := 0A0BH"), "kind 6 0xA0B");
  EXPECT_EQ(target.Long(0x2B, 0x40200C), 0x00020A0Bu);
}

// A virtual method is called through the object's table (calls are made in 16-bit programs): the
// object's address as the first argument (its offset alone: the module's memory model is not known,
// and passes data pointers as offsets), then the table pointer read at offset 0 of the object and
// the method's entry read at offset 4 of the table.
TEST_F(ExprClassTypes, VirtualMethodCallReadsTheTable) {
  std::string code = Code("obj.draw()", 3);
  const std::string tail =
      "00 00 00 2E 06 00 00 00 BE "  // the table pointer at 0
      "00 04 00 2E 06 00 00 00 BE "  // the entry at 4
      "00 01 00 1D";                 // one argument word, a near call giving a long
  ASSERT_GE(code.size(), tail.size()) << code;
  EXPECT_EQ(code.substr(code.size() - tail.size()), tail) << code;
  EXPECT_EQ(code.substr(15, 6), "BE CA ") << code;  // the object's selector dropped
  // a method that is not virtual and has no code in the program was expanded inline
  std::string plain = Code("obj.size()", 3);
  EXPECT_NE(plain.find("Inline function"), std::string::npos) << plain;
  EXPECT_EQ(Code("obj.draw()", 4), "error: obj.draw(\x1E) : Function calls not allowed");
}

// The class information of the symbol file: each class's members in field-list order (each
// overload of a method one member), its base links with their offsets and virtual-base table
// indexes, and the names a member is shown and compared by.
TEST_F(ExprClassTypes, ClassInformationOfTheSymbolFile) {
  uint16_t fileId = 0;
  SymRead::CurrentSymbolFileId(&fileId);
  EXPECT_EQ(fileId, 1);
  auto pos = [](uint16_t index) {
    uint32_t p = 0;
    SymRead::TypePosition(index, &p);
    return p;
  };
  struct Row {
    uint8_t kind;
    const char* name;
    uint16_t type;
    int64_t offset;
    uint32_t tableIndex;
    const char* memberName;  // ScopedMemberName: with the class scope
  };
  struct Case {
    uint16_t cls;
    uint8_t kind;
    const char* name;
    std::vector<Row> members;
  } cases[] = {
      {kOuter, 65, "Outer", {
          {ClassInfo::kNestedType, "Inner", kInner, 0, 0, "Outer::Inner"},
          {ClassInfo::kNestedType, "Deep", kDeep, 0, 0, "Outer::Deep"},
          {ClassInfo::kData, "x", 0x0074, 0, 0, "Outer::x"},
          {ClassInfo::kStaticData, "count", 0x0074, 0, 0, "Outer::count"},
          {ClassInfo::kMethod, "f", kOuterMethod, 0, 0, "Outer::f()"},
          {ClassInfo::kMethod, "f", kMethod, 0, 8, "Outer::f()"},  // its table entry at 8
          {ClassInfo::kMethod, "~Outer", kOuterMethod, 0, 0, "Outer::~Outer()"}}},
      {kInner, 37, "Outer::Inner", {{ClassInfo::kData, "y", 0x0074, 0, 0, "Outer::Inner::y"}}},
      {kBase, 65, "Base", {
          {ClassInfo::kOther, "", kDerivedPtr, 0, 0, ""},  // the virtual-table pointer
          {ClassInfo::kData, "b", 0x0074, 4, 0, "Base::b"},
          {ClassInfo::kMethod, "draw", kMethod, 0, 4, "Base::draw()"},
          {ClassInfo::kStaticData, "count", 0x0074, 0, 0, "Base::count"}}},
      {kDerived, 65, "Derived", {
          {ClassInfo::kBase, "", kBase, 0, 0, ""},
          {ClassInfo::kData, "d", 0x0011, 8, 0, "Derived::d"},
          {ClassInfo::kMethod, "draw", kMethod, 0, 0, "Derived::draw()"},
          {ClassInfo::kMethod, "size", kMethod, 0, 0, "Derived::size()"},
          {ClassInfo::kData, "arr", kShorts, 12, 0, "Derived::arr"}}},
      {kW, 37, "W", {
          {ClassInfo::kVirtualBase, "", kVDerived, 0, 1, ""},
          {ClassInfo::kIndirectVirtualBase, "", kBase, 0, 2, ""},
          {ClassInfo::kData, "w", 0x0074, 4, 0, "W::w"}}},
  };
  for (const Case& c : cases) {
    ClassInfo::ClassRec cls;
    ASSERT_TRUE(ClassInfo::GetClass(pos(c.cls), &cls)) << c.name;
    EXPECT_EQ(cls.kind, c.kind) << c.name;
    EXPECT_EQ(cls.name, c.name);
    ASSERT_EQ(cls.members.size(), c.members.size()) << c.name;
    for (size_t i = 0; i < c.members.size(); ++i) {
      const ClassInfo::Member& m = cls.members[i];
      const Row& r = c.members[i];
      std::string at = std::string(c.name) + " member " + std::to_string(i);
      EXPECT_EQ(m.memberKind, r.kind) << at;
      EXPECT_EQ(m.name, r.name) << at;
      EXPECT_EQ(m.type, r.type) << at;
      EXPECT_EQ(m.offset, r.offset) << at;
      EXPECT_EQ(m.tableIndex, r.tableIndex) << at;
      EXPECT_EQ(ClassInfo::ScopedMemberName(cls, m), r.memberName) << at;
    }
  }
  // method properties: Base::draw introduces its entry, Derived::draw overrides it, Outer's first
  // f is a plain method; only "~Outer" is a destructor
  ClassInfo::ClassRec base, derived, outer;
  ASSERT_TRUE(ClassInfo::GetClass(pos(kBase), &base));
  ASSERT_TRUE(ClassInfo::GetClass(pos(kDerived), &derived));
  ASSERT_TRUE(ClassInfo::GetClass(pos(kOuter), &outer));
  EXPECT_TRUE(base.members[2].IsVirtualMethod() && base.members[2].IntroducesEntry());
  EXPECT_TRUE(derived.members[2].IsVirtualMethod() && !derived.members[2].IntroducesEntry());
  EXPECT_FALSE(outer.members[4].IsVirtualMethod());
  EXPECT_TRUE(outer.members[5].IntroducesEntry());
  EXPECT_TRUE(outer.members[6].IsDestructor());
  EXPECT_FALSE(outer.members[4].IsDestructor() || outer.members[0].IsDestructor());
  // the method properties one by one: plain, virtual, static, friend, introducing, pure, pure
  // introducing; a data member with a method's attribute is no method
  const bool virtualByProperty[8] = {false, true, false, false, true, true, true, false};
  const bool introducingByProperty[8] = {false, false, false, false, true, false, true, false};
  for (unsigned prop = 0; prop < 8; ++prop) {
    ClassInfo::Member m;
    m.memberKind = ClassInfo::kMethod;
    m.attr = uint16_t(3 | prop << 2);
    EXPECT_EQ(m.IsVirtualMethod(), virtualByProperty[prop]) << prop;
    EXPECT_EQ(m.IntroducesEntry(), introducingByProperty[prop]) << prop;
    m.memberKind = ClassInfo::kData;
    EXPECT_FALSE(m.IsVirtualMethod() || m.IntroducesEntry()) << prop;
  }
  // not a class, structure or union: an array, a member pointer, no record at all
  ClassInfo::ClassRec none;
  EXPECT_FALSE(ClassInfo::GetClass(pos(kShorts), &none));
  EXPECT_FALSE(ClassInfo::GetClass(pos(kMemberPtr), &none));
  EXPECT_FALSE(ClassInfo::GetClass(0, &none));
  // a member pointer names its class by the class's field list: VD's virtual base link
  std::vector<ClassInfo::Member> vd = ClassInfo::FieldListMembers(pos(kVDerivedFields));
  ASSERT_EQ(vd.size(), 2u);
  EXPECT_EQ(vd[0].memberKind, ClassInfo::kVirtualBase);
  EXPECT_EQ(vd[0].type, kBase);
  EXPECT_EQ(vd[0].offset, 0);
  EXPECT_EQ(vd[0].tableIndex, 1u);
  // a name that already holds its scope stays as it is; methods get their "()" once
  ClassInfo::Member op;
  op.memberKind = ClassInfo::kMethod;
  op.name = "Base::reset(int)";
  EXPECT_EQ(ClassInfo::ScopedMemberName(outer, op), "Base::reset(int)");
  op.name = "Base::reset";
  EXPECT_EQ(ClassInfo::ScopedMemberName(outer, op), "Base::reset()");
  struct Q {
    const char* scope;
    const char* name;
    const char* joined;
  } qualified[] = {{"", "x", "x"}, {"Outer", "x", "Outer::x"}, {"Outer::Inner", "y", "Outer::Inner::y"},
                   {"Outer", "~Outer", "Outer::~Outer"}};
  for (const Q& q : qualified) EXPECT_EQ(ClassInfo::ScopedName(q.scope, q.name), q.joined);
  // with no symbol file current there is no class information
  SymRead::CloseAll();
  EXPECT_FALSE(ClassInfo::GetClass(pos(kOuter), &none));
}

// A class type name scopes the names of its members, nested types and base classes' members:
// "Outer::count", "Outer::Deep::limit", "Derived::count". A nested structure's type name scopes
// nothing; a data member that lives in an object is not reached through the class name alone.
TEST_F(ExprClassTypes, ClassTypeNamesScopeTheirMembers) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"Outer::count", "Outer::count\x1E : Static var not initialized"},
      {"::Outer::count", "::Outer::count\x1E : Static var not initialized"},
      {"Outer::Deep::limit", "Outer::Deep::limit\x1E : Static var not initialized"},
      {"Derived::count", "Derived::count\x1E : Static var not initialized"},  // Base's
      {"Outer::f", "Outer::f\x1E : Inline function"},  // the first overload, up to its "("
      {"Derived::size", "Derived::size\x1E : Inline function"},
      {"Outer::Inner::y", "Outer::Inner::y\x1E : Illegal Scoping"},
      {"Outer::Inner::nothere", "Outer::Inner::nothere : Illegal Scoping"},
      {"Outer::x", "Outer::x\x1E : Illegal Scoping"},
      {"Derived::b", "Derived::b\x1E : Illegal Scoping"},
      {"Outer::Deep::z", "Outer::Deep::z\x1E : Illegal Scoping"},
      {"Outer::nothere", "Outer::\x1Enothere : Identifier Not Found"},
      {"Outer::Base", "Outer::\x1E" "Base : Identifier Not Found"},  // no member of Outer
      {"Outer", "Outer\x1E : Error In Factor"},
      {"Outer + 1", "Outer +\x1E 1 : Error In Factor"},
      {"Outer::1", "Outer::1\x1E : Error In Factor"},
      {"obj.Inner", "obj.\x1EInner : Identifier Not Found"},
      // a destructor's name matches only the destructor, and is called
      {"Outer::~Outer()", "Outer::~Outer\x1E() : Inline function"},
      {"Outer::Deep::~Deep()", "Outer::Deep::~Deep\x1E() : Inline function"},  // virtual, no code
      {"Derived::draw", "Derived::draw\x1E : Inline function"},
      {"Outer::~Deep()", "Outer::\x1E~Deep() : Identifier Not Found"},
      {"Outer::~x()", "Outer::\x1E~x() : Identifier Not Found"},
      {"Outer::~1", "Outer::~1\x1E : Identifier Expected"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.text), std::string("error: ") + c.error) << c.text;
  // the qualified forms through an object are untouched
  EXPECT_EQ(Eval("obj.Base::b"), "kind 8 0x11223344");
  EXPECT_EQ(Eval("obj.Derived::d"), "kind 6 0x5566");
}

// Names after ".": a module's symbol, a procedure's local and an enumeration's constant; the
// names of operator and conversion functions and of destructors, which are functions to call.
TEST_F(ExprClassTypes, DotQualifiedNamesOperatorNamesAndDestructors) {
  EXPECT_EQ(ExprClass::LookupEnumConst(ExprClass::FromTypeIndex(kColor), "blue"), 7);
  EXPECT_EQ(ExprClass::LookupEnumConst(ExprClass::FromTypeIndex(kColor), "pink"), -1);
  EXPECT_EQ(ExprClass::LookupEnumConst(ExprClass::FromTypeIndex(kDerived), "b"), -1);
  uint16_t run = exprtest::AddProc(module, "run", dbg::MakeAddr(dbg::AddrFlat, 0x1B, 0x401400), 0x40);
  exprtest::AddLocal(module, run, "count", exprtest::KindType(8), -4);
  exprtest::AddProc(module, "operator+", dbg::MakeAddr(dbg::AddrFlat, 0x1B, 0x401500), 0x10, 8);
  exprtest::AddProc(module, "operator int", dbg::MakeAddr(dbg::AddrFlat, 0x1B, 0x401510), 0x10, 8);
  exprtest::AddProc(module, "~Widget", dbg::MakeAddr(dbg::AddrFlat, 0x1B, 0x401520), 0x10);
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {"Color.green", "kind 32 0x1"},  // a constant of the enumeration's type
      {"Color.blue + 1", "kind 8 0x8"},
      {"Color.pink", "error: Color.\x1Epink : Identifier Not Found"},
      {"Color.1", "error: Color.1\x1E : Identifier Expected"},
      {"shapes.obj.b", "kind 8 0x11223344"},
      {"shapes.po->d", "kind 6 0x5566"},
      {"shapes.nothere", "error: shapes.\x1Enothere : Identifier Not Found"},
      {"shapes.Derived::d", "error: shapes.Derived::d\x1E : Illegal Scoping"},
      {"run.nothere", "error: run.\x1Enothere : Identifier Not Found"},
      // operator and conversion functions are found by their composed names and are called
      {"operator+(1, 2)", "error: operator+(\x1E" "1, 2) : Function calls not allowed"},
      {"operator+", "error: operator+\x1E : '(' Expected"},
      {"operator-(1)", "error: \x1Eoperator-(1) : Identifier Not Found"},
      {"operator int()", "error: operator int(\x1E) : Function calls not allowed"},
      {"operator int(1)", "error: operator int(\x1E" "1) : ')' Expected"},
      {"::operator+(1, 2)", "error: ::operator+(\x1E" "1, 2) : Function calls not allowed"},
      // a destructor's name at the start; "~" before any other operand is still the complement
      {"~Widget()", "error: ~Widget(\x1E) : Function calls not allowed"},
      {"~Widget(1)", "error: ~Widget(\x1E" "1) : ')' Expected"},
      {"~Widget", "error: ~Widget\x1E : '(' Expected"},
      {"~5", "kind 8 0xFFFFFFFA"},
      {"~obj.b", "kind 8 0xEEDDCCBB"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.text), c.result) << c.text;
  // a procedure's local compiles as that local (its frame is found when it is evaluated)
  std::string code = Code("run.count", 4);
  EXPECT_EQ(code.find("error"), std::string::npos) << code;
}

// In a method of Outer a nested type is found as a member of the current object; its structure's
// name scopes nothing there either.
TEST_F(ExprClassTypes, NestedTypeNamesInAMethod) {
  uint16_t method = exprtest::AddProc(module, "Outer::run", dbg::MakeAddr(dbg::AddrFlat, 0x1B, 0x401200), 0x100);
  exprtest::AddLocal(module, method, "this", kOuterPtr, 8);
  CallList::Push(module, method, dbg::MakeAddr(dbg::AddrFlat, 0x23, 0x12FE00));
  exprtest::Scope(dbg::MakeAddr(dbg::AddrFlat, 0x1B, 0x401210));
  target.PutLong(0x23, 0x12FE08, 0x402800);
  target.PutLong(0x2B, 0x402800, 0x99);
  EXPECT_EQ(Eval("x"), "kind 8 0x99");
  EXPECT_EQ(Eval("Inner::y"), "error: Inner::y\x1E : Illegal Scoping");
  EXPECT_EQ(Eval("Deep::limit"), "error: Deep::limit\x1E : Static var not initialized");
  // a virtual destructor of the object is called through its table: "(" and ")" must follow
  EXPECT_EQ(Eval("Deep::~Deep"), "error: Deep::~Deep\x1E : '(' Expected");
  EXPECT_EQ(Eval("Deep::~Deep(1)"), "error: Deep::~Deep(\x1E" "1) : ')' Expected");
  EXPECT_EQ(Eval("Deep::~Deep()"), "error: Deep::~Deep(\x1E) : Function calls not allowed");
  std::string code = Code("Deep::~Deep()", 3);
  EXPECT_EQ(code.find("error"), std::string::npos) << code;
  CallList::Clear();
}

// The compilers' fixed messages, each produced by a text that raises it, the shown text compared
// whole: the expression with character 30 at the error index, cut to 21 characters, " : " and the
// message (23 and 24 alone). The texts of the table are written out here as the messages read.
// 7 "Rvalue Expected" comes from a structure's type name where a value is wanted, 37 "Illegal
// Scoping" from a member reached through a nested structure's type name. Not raised by any of the
// compilers, and so without a row: 21 "No assignment in PMD", 24 "Not
// enough heap to evaluate" (nothing reports it), 25 "'::' Expected" (a class name without "::"
// after it is "Error In Factor"), 28 "Function: Argument mismatch", 30 "Invalid Register" (the
// machine's own table has it for register access), 39 "Variable not found" and 40 "Function not
// found". 20 "Invalid Address" comes from a pointer to a class whose place the target refuses to
// be read.
TEST_F(ExprClassTypes, EveryFixedMessageFromATextThatRaisesIt) {
  const char* const texts[44] = {
      "Illegal character", "String unterminated", "Constant out of range", "')' Expected",
      "'}' Expected", "']' Expected", "'(' Expected", "Rvalue Expected", "Lvalue Expected",
      "' Expected", "':' Expected", "Identifier Expected", "Error In Factor", "Identifier Not Found",
      "Structured Type Expected", "Type incompatibility", "Not a function or procedure",
      "Not addressable type", "Not sizeable type", "Identifier not a value", "Invalid Address",
      "No assignment in PMD", "Extra characters at end", "Internal error: see manual",
      "Not enough heap to evaluate", "'::' Expected", "Not a Class", "Not a Class member pointer",
      "Function: Argument mismatch", "Command not supported", "Invalid Register",
      "No Overloaded operator", "Expr. too long", "Not a Pointer", "Not a Record",
      "Illegal Pointer operation", "Inline function", "Illegal Scoping", "Static var not initialized",
      "Variable not found", "Function not found", "Illegal access, not in 16 bit mode",
      "Illegal access, not in 32 bit mode", "Function calls not allowed",
  };
  for (int n = 0; n < 44; ++n) EXPECT_STREQ(CExpr::Message(n), texts[n]) << n;

  std::string tooLong = "1";
  for (int i = 0; i < 29; ++i) tooLong += "+1";
  struct Case {
    int message;
    uint8_t language;  // 6 C++, 1 Modula-2, 3 Pascal
    uint8_t addrKind;
    std::string text;
    std::string shown;  // before " : "; empty for the messages shown alone
  } cases[] = {
      {0, 6, 4, "09", "0\x1E" "9"},
      {0, 1, 4, "1 ! 2", "1 !\x1E 2"},
      {1, 6, 4, "'", "'\x1E"},
      {1, 1, 4, "\"ab", "\"ab\x1E"},
      {2, 6, 4, "4294967296", "429496729\x1E" "6"},
      {2, 3, 4, "70000", "70000\x1E"},
      {3, 6, 4, "(1", "(1\x1E"},
      {3, 1, 4, "(1", "(1\x1E"},
      {4, 1, 4, "{1, 2", "{1, 2\x1E"},
      {5, 6, 4, "obj.arr[1", "obj.arr[1\x1E"},
      {6, 6, 4, "int 5", "int 5\x1E"},
      {6, 1, 4, "SIZE 1", "SIZE 1\x1E"},
      {8, 6, 4, "5 = 1", "5 =\x1E 1"},
      {9, 6, 4, "'ab'", "'a\x1E" "b'"},
      {10, 6, 4, "1 ? 2", "1 ? 2\x1E"},
      {11, 6, 4, "obj.1", "obj.1\x1E"},
      {11, 1, 4, "obj.1", "obj.1\x1E"},
      {12, 6, 4, "1 +", "1 +\x1E"},
      {12, 1, 4, "1 + )", "1 + )\x1E"},
      {13, 6, 4, "a b", "\x1E" "a b"},
      {13, 1, 4, "1 + nothere", "1 + \x1E" "nothere"},
      {14, 1, 4, "eax.b", "eax.b\x1E"},
      {15, 6, 4, "1[2]", "1[2]\x1E"},
      {15, 1, 4, "TRUE + 1", "TRUE + 1\x1E"},
      {16, 6, 3, "ax()", "ax()\x1E"},
      {17, 6, 4, "&al", "&al\x1E"},
      {18, 6, 4, "sizeof(long double)", "sizeof(long double)\x1E"},
      {19, 6, 4, "shapes", "shapes\x1E"},
      {22, 6, 4, "al bl", "al bl\x1E"},
      {23, 6, 3, "nocall()", ""},
      {26, 6, 4, "eax .* mp", "eax .* mp\x1E"},
      {27, 6, 4, "obj.*obj", "obj.*obj\x1E"},
      {29, 6, 4, "new al", "new\x1E al"},
      {31, 6, 4, "obj + obj", "obj + obj\x1E"},
      {31, 6, 4, "-obj", "-obj\x1E"},
      {32, 6, 4, tooLong, tooLong.substr(0, 21)},
      {33, 6, 4, "*eax", "*eax\x1E"},
      {34, 6, 4, "eax.b", "eax.b\x1E"},
      {35, 6, 4, "++mp", "++mp\x1E"},
      {38, 6, 4, "obj.count", "obj.count\x1E"},
      {38, 1, 4, "obj.count", "obj.count\x1E"},
      {41, 6, 4, "ip", "ip\x1E"},
      {41, 3, 4, "IP", "IP\x1E"},
      {42, 6, 3, "eax", "eax\x1E"},
      {42, 1, 3, "FS", "FS\x1E"},
      {43, 6, 4, "nocall()", "nocall(\x1E)"},
      {20, 6, 4, "po->d", "po->\x1E" "d"},
      {36, 6, 3, "obj.size()", "obj.size\x1E()"},
      {7, 6, 4, "-Other", "-Other\x1E"},
      {37, 6, 4, "Outer::Inner::y", "Outer::Inner::y\x1E"},
  };
  // the target refuses to read the place of "po"
  dbg::ProgramLoaded = true;
  auto check = dbg::TargetOps.checkDataAccess;
  dbg::TargetOps.checkDataAccess = [](dbg::TargetAddrRec a, uint32_t n) -> uint8_t {
    return a.offset >= 0x402100 && a.offset < 0x402110 ? 0 : uint8_t(n);
  };
  bool seen[44] = {};
  for (const Case& c : cases) {
    language = c.language;
    std::string error;
    CompiledExprRec* rec = Compile(c.text, &error, c.addrKind);
    Expr::Free(&rec);
    std::string want = c.shown.empty() ? texts[c.message] : c.shown.substr(0, 21) + " : " + texts[c.message];
    EXPECT_EQ(error, "error: " + want) << c.message << " " << c.text;
    seen[c.message] = true;
  }
  dbg::ProgramLoaded = false;
  dbg::TargetOps.checkDataAccess = check;
  for (int n : {21, 24, 25, 28, 30, 39, 40}) seen[n] = true;
  for (int n = 0; n < 44; ++n) EXPECT_TRUE(seen[n]) << "no row for message " << n;
}

}  // namespace
}  // namespace exprclass_test
