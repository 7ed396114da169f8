// The class walks and the class information on a hand-made symbol file: classes of the global and
// the module symbols, typedefs of one name and two types, overloaded methods, static members
// without a data symbol, classes of bases only, a class declared inside a procedure, a base
// that is not one of the classes, and the records of two files.
#include <string>
#include <vector>

#include "cvwrite.h"
#include "pftest.h"
#include "sym/classinfo.h"
#include "sym/classoutline.h"
#include "sym/fileio.h"
#include "sym/symread.h"

#include <gtest/gtest.h>

namespace {

using CvWrite::Bytes;
using CvWrite::Symbol;
using CvWrite::TypeRecord;

// The type records, numbered from 0x1000 in this order.
enum : uint16_t {
  kAFields = 0x1000,  // int a at 0; static int count
  kA,                 // class A, 4 bytes
  kNoArgs,            // ()
  kIntArg,            // (int)
  kMInt,              // int A::() const
  kMIntInt,           // int A::(int)
  kMVoid,             // void A::()
  kMList,             // the three overloads of m, the second virtual
  kBFields,           // base A at 0; m three times
  kB,                 // struct B : A, 4 bytes
  kCFields,           // bases A at 0 and B at 4
  kC,                 // class C : A, B, 8 bytes
  kOtherA,            // another struct named A, 8 bytes, no fields
  kLocal,             // struct Local, no fields
};

std::string CiTypes() {
  std::vector<std::string> t;
  auto add = [&](const Bytes& body) { t.push_back(TypeRecord(body)); };
  add(Bytes().u16(0x0204).u16(0x0406).u16(0x0074).u16(3).u16(0).name("a").pad().u16(0x0407).u16(0x0074).u16(3).name("count").pad());
  add(Bytes().u16(0x0004).u16(2).u16(kAFields).u16(0).u16(0).u16(0).u16(4).name("A"));
  add(Bytes().u16(0x0201).u16(0));
  add(Bytes().u16(0x0201).u16(1).u16(0x0074));
  add(Bytes().u16(0x0009).u16(0x0074).u16(kA).u16(0).u8(11).u8(0).u16(0).u16(kNoArgs).u32(0));
  add(Bytes().u16(0x0009).u16(0x0074).u16(kA).u16(0).u8(11).u8(0).u16(1).u16(kIntArg).u32(0));
  add(Bytes().u16(0x0009).u16(0x0003).u16(kA).u16(0).u8(11).u8(0).u16(0).u16(kNoArgs).u32(0));
  add(Bytes().u16(0x0207).u16(3).u16(kMInt).u16(3 | (1 << 2)).u16(kMIntInt).u16(3).u16(kMVoid));
  add(Bytes().u16(0x0204).u16(0x0400).u16(kA).u16(3).u16(0).pad().u16(0x0408).u16(3).u16(kMList).name("m").pad());
  add(Bytes().u16(0x0005).u16(4).u16(kBFields).u16(0).u16(0).u16(0).u16(4).name("B"));
  add(Bytes().u16(0x0204).u16(0x0400).u16(kA).u16(3).u16(0).pad().u16(0x0400).u16(kB).u16(1).u16(4).pad());
  add(Bytes().u16(0x0004).u16(2).u16(kCFields).u16(0).u16(0).u16(0).u16(8).name("C"));
  add(Bytes().u16(0x0005).u16(0).u16(0).u16(0).u16(0).u16(0).u16(8).name("A"));
  add(Bytes().u16(0x0005).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).name("Local"));
  Bytes types;
  types.u32(1).u32(uint32_t(t.size()));
  uint32_t at = 0;
  for (const auto& r : t) types.u32(at), at += uint32_t(r.size());
  for (const auto& r : t) types.b += r;
  return types.b;
}

Bytes CiUdt(uint16_t type, const char* name) { return Bytes().u16(type).name(name); }

// The global typedefs and two modules: the first declares A again and Local inside its procedure
// f, the second A again; without withA no typedef declares A (B's base).
std::string CiFile(bool withA) {
  Bytes globals;
  if (withA) Symbol(globals, 0x0004, CiUdt(kA, "A"));
  Symbol(globals, 0x0004, CiUdt(kB, "B"));
  Symbol(globals, 0x0004, CiUdt(kC, "C"));
  if (withA) Symbol(globals, 0x0004, CiUdt(kA, "A"));  // the same pair again: returned once
  if (withA) Symbol(globals, 0x0004, CiUdt(kOtherA, "A"));  // the name with another type
  Symbol(globals, 0x0004, CiUdt(0x0074, "Number"));    // not a class
  Bytes first, second;
  first.u32(1);
  if (withA) Symbol(first, 0x0004, CiUdt(kA, "A"));
  Symbol(first, 0x0205,
         Bytes().u32(0).u32(0).u32(0).u32(0x10).u32(0).u32(0x10).u32(0x20).u16(1).u16(0).u8(0).name("f"));
  Symbol(first, 0x0004, CiUdt(kLocal, "Local"));
  Symbol(first, 0x0006, Bytes());
  second.u32(1);
  if (withA) Symbol(second, 0x0004, CiUdt(kA, "A"));
  return CvWrite::File({{0x12B, 0xFFFF, CiTypes()},
                        {0x125, 1, first.b},
                        {0x125, 2, second.b},
                        {0x129, 0xFFFF, CvWrite::GlobalSymbols(globals.b, CvWrite::NameHashTable(1))}});
}

class ClassWalks : public ::testing::Test {
 protected:
  pftest::TempDir dir;
  void SetUp() override {
    FileIO::Init();
    SymRead::ClearTypeCaches();
    Write("c:\\ci\\classes.dbg", CiFile(true), 1);
  }
  void TearDown() override {
    SymRead::CloseAll();
    ClassInfo::DropAll();
  }
  void Write(const std::string& name, const std::string& bytes, uint16_t id) {
    const std::string path = dir.win(name.substr(name.rfind('\\') + 1));
    ASSERT_TRUE(CvWrite::WriteFile(path, bytes));
    uint16_t modules = 0;
    int result = -1;
    SymRead::OpenSymbolFile(int(path.size()), path.c_str(), 0, id, 0, &modules, &result);
    ASSERT_EQ(result, 0);
  }
  static uint32_t Pos(uint16_t index) {
    uint32_t p = 0;
    SymRead::TypePosition(index, &p);
    return p;
  }
  static SymRead::TypeDescRec Desc(uint16_t index) {
    SymRead::TypeDescRec d;
    SymRead::ReadType(Pos(index), &d);
    return d;
  }
  static std::string Name(uint32_t pos) {
    std::string s;
    SymRead::GetSymbolName(pos, true, 64, &s);
    return s;
  }
};

TEST_F(ClassWalks, EveryClassOfTheGlobalSymbolsOnceThenThoseOfEachModule) {
  struct Got {
    uint16_t type, module;
    size_t scopes;
    bool operator==(const Got&) const = default;
  };
  std::vector<Got> got;
  SymRead::ClassDesc c;
  for (bool more = SymRead::FirstClass(&c); more; more = SymRead::NextClass(&c)) {
    EXPECT_EQ(c.typePos, Pos(c.typeIndex));
    got.push_back({c.typeIndex, c.module, c.scopes.size()});
  }
  const std::vector<Got> want = {{kA, 0, 0}, {kB, 0, 0},     {kC, 0, 0}, {kOtherA, 0, 0},
                                 {kA, 1, 0}, {kLocal, 1, 1}, {kA, 2, 0}};
  EXPECT_EQ(got, want);
  // Local's scope is f's: its name and its code offset field.
  ASSERT_TRUE(SymRead::FirstClass(&c));
  while (c.typeIndex != kLocal) ASSERT_TRUE(SymRead::NextClass(&c));
  EXPECT_EQ(c.scopes[0].form, 4);
  EXPECT_EQ(Name(c.scopes[0].namePos), "f");
  SymRead::SeekCurrent(c.scopes[0].offsetPos);
  EXPECT_EQ(FileIO::ReadLong(SymRead::CurrentFile()), 0x20u);
  EXPECT_EQ(SymRead::ScopeLineText(SymRead::ScopeEntry{}), "{}");
  // No symbol file current: nothing.
  SymRead::CloseAll();
  EXPECT_FALSE(SymRead::FirstClass(&c));
}

TEST_F(ClassWalks, BasesAndMembersOneNodeAnOverload) {
  std::vector<SymRead::BaseClassNode> bases;
  ASSERT_TRUE(SymRead::BaseClasses(Desc(kC), &bases));
  ASSERT_EQ(bases.size(), 2u);
  EXPECT_EQ(bases[0].typeIndex, kA);
  EXPECT_EQ(Name(bases[0].namePos), "A");
  EXPECT_EQ(bases[1].typeIndex, kB);
  EXPECT_EQ(bases[1].offset, 4u);
  EXPECT_EQ(bases[1].attr.access, 1);
  EXPECT_EQ(bases[1].attr.memberKind, 12);
  ASSERT_TRUE(SymRead::BaseClasses(Desc(kA), &bases));
  EXPECT_TRUE(bases.empty());
  EXPECT_FALSE(SymRead::BaseClasses(Desc(kLocal), &bases));  // no field list

  // B: its base (a node of kind 66) and its three overloads of m, each with its type.
  std::vector<SymRead::MemberNode> members;
  SymRead::MemberNode m;
  for (bool more = SymRead::FirstMember(Desc(kB), &m); more; more = SymRead::NextMember(&m)) members.push_back(m);
  ASSERT_EQ(members.size(), 4u);
  EXPECT_EQ(members[0].node.type.kind, 66);
  const uint16_t types[] = {kMInt, kMIntInt, kMVoid};
  const uint8_t props[] = {1, 4, 1};
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(members[k].attr.memberKind, 4);
    EXPECT_EQ(members[k].node.methodType, types[k - 1]);
    EXPECT_EQ(members[k].node.symPos, members[1].node.symPos);
    EXPECT_EQ(members[k].node.addr.offset, 0xFFFFFFFFu);  // completed by the method lookup
    EXPECT_EQ(members[k].attr.methodProp, props[k - 1]);
    EXPECT_EQ(members[k].offset, 0xFFFFu);
  }
  EXPECT_EQ(Name(members[1].node.symPos), "m");
  EXPECT_EQ(members[2].isVirtual, 1);  // a further overload carries its virtual flag
  // A: its data member at its offset, its static member without a data symbol at the zero address.
  members.clear();
  for (bool more = SymRead::FirstMember(Desc(kA), &m); more; more = SymRead::NextMember(&m)) members.push_back(m);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].attr.memberKind, 3);
  EXPECT_EQ(members[0].attr.access, 3);
  EXPECT_EQ(members[0].offset, 0u);
  EXPECT_EQ(members[1].attr.memberKind, 2);
  EXPECT_EQ(members[1].node.addr.offset, 0u);
  EXPECT_EQ(members[1].node.addr.segment, 0u);
  EXPECT_EQ(Name(members[1].node.symPos), "count");
}

TEST_F(ClassWalks, MemberAttributesFromTheLeafAndTheWord) {
  struct Row {
    uint16_t leaf, attr;
    uint8_t kind, access, prop, flags;
  };
  const Row rows[] = {
      {0x0400, 0x0003, 12, 3, 0, 0}, {0x0401, 0x0001, 13, 1, 0, 0}, {0x0402, 0x0002, 14, 2, 0, 0},
      {0x0403, 0x0003, 7, 3, 0, 0},  {0x0406, 0x00E3, 3, 3, 0, 7},  {0x0407, 0x0020, 2, 0, 0, 1},
      {0x0408, 0x0000, 4, 0, 1, 0},  {0x040C, 0x0004, 4, 0, 4, 0},  {0x0408, 0x0008, 4, 0, 2, 0},
      {0x0408, 0x000C, 4, 0, 3, 0},  {0x040C, 0x0010, 4, 0, 5, 0},  {0x040C, 0x0014, 4, 0, 6, 0},
      {0x040C, 0x0018, 4, 0, 7, 0},  {0x040C, 0x001C, 4, 0, 0, 0},  {0x0405, 0x0003, 1, 3, 0, 0},
      {0x040D, 0x0000, 1, 0, 0, 0},  {0x0409, 0x0000, 8, 0, 0, 0},  {0x040B, 0x0000, 6, 0, 0, 0},
      {0x0404, 0x0000, 5, 0, 0, 0},  {0x0500, 0x0000, 1, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SymRead::MemberAttr a;
    SymRead::DecodeMemberAttr(r.leaf, r.attr, &a);
    EXPECT_EQ(a.memberKind, r.kind) << std::hex << r.leaf;
    EXPECT_EQ(a.access, r.access) << std::hex << r.leaf;
    EXPECT_EQ(a.methodProp, r.prop) << std::hex << r.leaf << " " << r.attr;
    EXPECT_EQ(a.memberFlags, r.flags) << std::hex << r.leaf << " " << r.attr;
  }
}

TEST_F(ClassWalks, TheClassInformationOfAFileAndItsQualifiers) {
  ASSERT_TRUE(ClassInfo::Read(1));
  const ClassInfo::Rec* rec = ClassInfo::GetSelected();
  ASSERT_NE(rec, nullptr);
  // Sorted by name; the module's Local qualified by its procedure.
  std::vector<std::string> names, qualifiers;
  for (uint16_t n = 1; n <= rec->classCount; ++n) {
    names.push_back(ClassInfo::GetClassEntry(*rec, n)->name);
    qualifiers.push_back(ClassInfo::GetClassEntry(*rec, n)->qualifier);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"A", "A", "A", "A", "B", "C", "Local"}));
  EXPECT_EQ(qualifiers.back(), "f::");
  EXPECT_EQ(ClassInfo::GetClassEntry(*rec, 0), nullptr);
  EXPECT_EQ(ClassInfo::GetClassEntry(*rec, 8), nullptr);
  // A plain name matches classes without a qualifier, a scoped one those with one.
  EXPECT_EQ(ClassInfo::GetClassEntry(*rec, ClassInfo::FindClassByName(*rec, "Local")), nullptr);
  EXPECT_EQ(ClassInfo::GetClassEntry(*rec, ClassInfo::FindClassByName(*rec, "(f::)Local"))->name, "Local");
  EXPECT_EQ(ClassInfo::GetClassEntry(*rec, ClassInfo::FindClassByName(*rec, "(f*)L?cal"))->name, "Local");
  EXPECT_EQ(ClassInfo::GetClassEntry(*rec, ClassInfo::FindClassByName(*rec, "B*"))->name, "B");
  EXPECT_EQ(ClassInfo::FindClassByName(*rec, "Z"), 0);
  // C's bases in field-list order, B derived from A and C from both.
  ClassInfo::ClassNode* c = ClassInfo::FindNodeByType(*rec, Pos(kC));
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->bases.size(), 2u);
  EXPECT_EQ(c->bases[0].node, ClassInfo::FindNodeByType(*rec, Pos(kA)));
  EXPECT_EQ(c->bases[1].node, ClassInfo::FindNodeByType(*rec, Pos(kB)));
  EXPECT_EQ(c->bases[1].offset, 4u);
  EXPECT_EQ(ClassInfo::FindNodeByType(*rec, Pos(kA))->derived.size(), 2u);
  // The outline of C: A (depth 1), A and B (B derived from A: depth 2), C (depth 3).
  ViewData::Outline tree;
  ViewData::BuildClassOutline(*rec, "C", &tree);
  std::vector<std::string> items;
  std::vector<uint16_t> depths;
  for (uint16_t n = 1; n <= ViewData::OutlineCount(tree); ++n) {
    items.push_back(ViewData::GetOutlineItem(tree, n)->text);
    depths.push_back(ViewData::GetOutlineItem(tree, n)->depth);
  }
  EXPECT_EQ(items, (std::vector<std::string>{"A", "A", "B", "C"}));
  EXPECT_EQ(depths, (std::vector<uint16_t>{1, 1, 2, 3}));
  // C's own item opens into nothing: it has bases only.
  EXPECT_TRUE(ViewData::GetOutlineItem(tree, 4)->children.empty());
}

TEST_F(ClassWalks, RecordsOfTwoFilesAndABaseThatIsNoClass) {
  Write("c:\\ci\\nobase.dbg", CiFile(false), 2);
  // The queue holds both files (the last opened first); reading it makes records of both.
  EXPECT_TRUE(ClassInfo::QueuePending());
  EXPECT_TRUE(ClassInfo::ProcessQueue());
  EXPECT_FALSE(ClassInfo::QueuePending());
  ASSERT_EQ(ClassInfo::ListClasses().size(), 2u);
  // The second file's B names a base A that no typedef declares: its record is empty.
  ClassInfo::Select(2);
  ASSERT_NE(ClassInfo::GetSelected(), nullptr);
  EXPECT_EQ(ClassInfo::GetSelected()->classCount, 0);
  ClassInfo::Select(1);
  EXPECT_EQ(ClassInfo::GetSelected()->classCount, 7);
  // Reading a file again replaces its record; closing it drops it.
  EXPECT_TRUE(ClassInfo::Read(1));
  EXPECT_EQ(ClassInfo::ListClasses().size(), 2u);
  EXPECT_EQ(ClassInfo::ListClasses().back().second, 1);
  SymRead::CloseSymbolFile(1);
  EXPECT_EQ(ClassInfo::ListClasses().size(), 1u);
  EXPECT_EQ(ClassInfo::GetSelected(), nullptr);
  ClassInfo::Select(5);
  EXPECT_EQ(ClassInfo::GetSelected(), nullptr);
}

TEST_F(ClassWalks, MemberNamesWithTheirClassAsTheOptionsAsk) {
  std::vector<SymRead::MemberNode> a, b;
  SymRead::MemberNode m;
  for (bool more = SymRead::FirstMember(Desc(kA), &m); more; more = SymRead::NextMember(&m)) a.push_back(m);
  for (bool more = SymRead::FirstMember(Desc(kB), &m); more; more = SymRead::NextMember(&m)) b.push_back(m);
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 4u);
  struct Row {
    const SymRead::MemberNode* node;
    bool withClass;
    uint8_t showClass, classLast;
    bool pascal;
    const char* name;
  };
  const Row rows[] = {
      {&a[0], false, 0, 0, false, "a"},          {&a[0], true, 0, 0, false, "A::a"},
      {&a[0], false, 1, 0, false, "A::a"},       {&a[0], false, 1, 1, false, "a::A"},
      {&a[0], true, 0, 0, true, "A.a"},          {&a[1], true, 0, 0, false, "count"},  // static data
      {&b[1], false, 0, 0, false, "m()"},        {&b[1], true, 0, 0, false, "A::m()"},
      {&b[0], true, 0, 0, false, ""},            // a base class: no member name
  };
  const uint8_t names = SymRead::UndecorateNames, full = SymRead::UndecorateFull;
  for (const Row& r : rows) {
    SymRead::UndecorateNames = r.showClass;
    SymRead::UndecorateFull = r.classLast;
    EXPECT_EQ(ClassInfo::MemberName(*r.node, "A", r.withClass, r.pascal), r.name);
  }
  SymRead::UndecorateNames = names;
  SymRead::UndecorateFull = full;
  EXPECT_EQ(ClassInfo::MemberName(a[0], "", true), "a");  // no class
  SymRead::MemberNode local = a[0];
  local.node.entryKind = 0;  // no class member
  EXPECT_EQ(ClassInfo::MemberName(local, "A", true), "");
}

TEST(ClassNames, QualifiedAndMemberNames) {
  EXPECT_EQ(ClassInfo::QualifiedName("", "x"), "x");
  EXPECT_EQ(ClassInfo::QualifiedName("Outer", "x"), "(Outer)x");
  struct Split {
    const char* text;
    const char* name;
    const char* scope;
  } splits[] = {{"(Outer)x", "x", "Outer"}, {"x", "x", ""}, {"(a::b)c", "c", "a::b"}, {"(open", "(open", ""}};
  for (const Split& s : splits) {
    std::string name, scope;
    ClassInfo::SplitQualified(s.text, &name, &scope);
    EXPECT_EQ(name, s.name) << s.text;
    EXPECT_EQ(scope, s.scope) << s.text;
  }
  EXPECT_EQ(ClassInfo::ScopedName("Outer::Inner", "y"), "Outer::Inner::y");
  EXPECT_EQ(ClassInfo::ScopedName("", "y"), "y");
}

}  // namespace
