// The class information of the test kit's C++ program: its classes, their bases and members
// against the DWARF of the same source (llvm-dwarfdump), and the class browser's outline of D.
#include <windows.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dbg/kernel.h"
#include "sym/classinfo.h"
#include "sym/classoutline.h"
#include "sym/modtable.h"
#include "sym/symread.h"

#include <gtest/gtest.h>
#include "pftest.h"

namespace {

// Per class of the DWARF: its size, its data members, its methods and its bases (name -> virtual).
struct CkClass {
  // Stays -1 when the dump gives the class no byte size, so the later comparison with the reader's
  // size fails instead of passing on a plausible 0.
  long size = -1;
  // Both are sets of names, so overloads of one method collapse into a single entry. The test
  // collects the reader's names into sets too, which makes the two sides comparable.
  std::set<std::string> data, methods;
  std::map<std::string, bool> bases;
  std::map<std::string, unsigned> slots;  // virtual methods: their position in the table
};

// Walks the dump line by line. A tag line sets the entry being described and its indent, and the
// attribute lines after it are credited to that entry until the next tag. Attributes outside a
// class are dropped.
std::map<std::string, CkClass> CkDwarfClasses(const std::string& dump) {
  std::map<std::string, CkClass> out;
  std::istringstream in(dump);
  // The closing quote is written \" inside these raw strings because a bare quote right after the
  // group's parenthesis would end the literal early. The regex still reads it as a plain quote.
  const std::regex tag(R"(^0x[0-9a-f]+:(\s*)(DW_TAG_\w+))"), name(R"(DW_AT_name\s+\("([^"]*)\"\))"),
      type(R"(DW_AT_type\s+\(0x[0-9a-f]+ "([^"]*)\"\))"), size(R"(DW_AT_byte_size\s+\((0x[0-9a-f]+)\))"),
      virt(R"(DW_AT_virtuality\s+\(DW_VIRTUALITY_virtual\))"),
      slot(R"(DW_AT_vtable_elem_location\s+\(DW_OP_constu 0x([0-9a-f]+)\))");
  // cls is empty outside a class and "?" between the class's tag and its name. method holds the
  // last named method, for the slot line that follows its name.
  std::string cls, current, method;
  size_t classIndent = 0, indent = 0;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, tag)) {
      current = m[2];
      indent = m[1].length();
      // A tag no deeper than the class's own ends the class; its members and bases are indented
      // further. This runs before the class test below, so a sibling class starts afresh.
      if (!cls.empty() && indent <= classIndent) cls.clear();
      if (current == "DW_TAG_structure_type" || current == "DW_TAG_class_type") cls = "?", classIndent = indent;
      continue;
    }
    if (cls.empty()) continue;
    if (std::regex_search(line, m, name)) {
      // The indent check keeps a child's name from being taken for the class's. Naming the class
      // adds nothing to the result, so a mere declaration with a name and no size, base or member
      // is not counted.
      if (cls == "?" && indent == classIndent) cls = m[1];
      else if (current == "DW_TAG_member") out[cls].data.insert(m[1]);
      else if (current == "DW_TAG_subprogram") out[cls].methods.insert(method = m[1]);
    } else if (std::regex_search(line, m, slot) && current == "DW_TAG_subprogram") {
      out[cls].slots[method] = unsigned(std::stoul(m[1], nullptr, 16));
    } else if (std::regex_search(line, m, size) && indent == classIndent && cls != "?") {
      // Demands the class's own indent, so a byte size given on a member does not overwrite that
      // of the class. Base 16 accepts the captured 0x prefix: "0x8" gives 8.
      out[cls].size = std::stol(m[1], nullptr, 16);
    } else if (std::regex_search(line, m, type) && current == "DW_TAG_inheritance") {
      out[cls].bases[m[1]] = false;
    } else if (std::regex_search(line, m, virt) && current == "DW_TAG_inheritance" && !out[cls].bases.empty()) {
      out[cls].bases.rbegin()->second = true;
    }
  }
  return out;
}

class ClassInfoKit : public ::testing::Test {
 protected:
  std::string exe, obj;
  // Called from SetUp, when the whole object exists, so a derived fixture's override picks the
  // program. A call from this class's constructor would not reach it.
  virtual std::string Program() const { return "objects"; }
  void SetUp() override {
    // A skip here keeps the test body from running, but GoogleTest still calls TearDown, which
    // must therefore cope with a setup that stopped before the Init calls.
    if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
    exe = std::string(KIT_DIR) + "/" + Program() + ".exe";
    obj = std::string(KIT_DIR) + "/" + Program() + ".obj";
    FileIO::Init();
    FileIO::SetCacheSize(64);
    Kernel::Init();
    ModTable::Init();
    // Starts at a nonzero value, so the check for 0 also proves that the call wrote the status.
    uint8_t status = 9;
    ASSERT_GE(ModTable::LoadSymbolFile(exe, 1, &status), 1);  // its modules
    ASSERT_EQ(status, 0);
    SymRead::SelectSymbolFile(uint16_t(ModTable::GetSymbolFile(1)));
    ModTable::SetCurrentModule(1);
  }
  void TearDown() override {
    // The symbol files, module table and class records live outside the fixture object, so they
    // have to be cleared here or the next test would start with this one's.
    SymRead::CloseAll();
    ModTable::Reset();
    ClassInfo::DropAll();
  }
  // Entries are numbered from 1 up to and including classCount. The order is kept as the record
  // has it, so the comparison below checks the sorting as well.
  static std::vector<std::string> Names(const ClassInfo::Rec& rec) {
    std::vector<std::string> names;
    for (uint16_t n = 1; n <= rec.classCount; ++n) names.push_back(ClassInfo::GetClassEntry(rec, n)->name);
    return names;
  }
};

TEST_F(ClassInfoKit, ClassesBasesAndMembersAgreeWithTheDwarf) {
  if (std::string(DWARFDUMP).empty()) GTEST_SKIP() << "llvm-dwarfdump is not installed";
  // The expectation is taken from the object file, while SetUp loaded the executable, so the two
  // sides come from separate files by separate readers.
  const std::map<std::string, CkClass> want = CkDwarfClasses(pftest::Run({DWARFDUMP, "--debug-info", obj}).out);
  ASSERT_EQ(want.size(), 4u);
  // The opened file was queued; the first drawing of a class view reads it.
  ASSERT_TRUE(ClassInfo::ProcessQueue());
  // The first call emptied the queue, so a second finds nothing to read.
  EXPECT_FALSE(ClassInfo::ProcessQueue());
  const ClassInfo::Rec* rec = ClassInfo::GetSelected();
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(Names(*rec), (std::vector<std::string>{"B", "D", "Flags", "V"}));
  for (uint16_t n = 1; n <= rec->classCount; ++n) {
    const ClassInfo::ClassEntry* e = ClassInfo::GetClassEntry(*rec, n);
    SCOPED_TRACE(e->name);
    // Checked before at(), which would throw for a name missing from the DWARF and lose the trace
    // of which class failed.
    ASSERT_TRUE(want.count(e->name));
    const CkClass& w = want.at(e->name);
    ASSERT_NE(e->node, nullptr);
    EXPECT_EQ(long(e->node->type.size), w.size);
    EXPECT_TRUE(e->qualifier.empty());
    std::map<std::string, bool> bases;
    for (const ClassInfo::BaseLink& b : e->node->bases) {
      std::string name;
      ASSERT_TRUE(ClassInfo::FindEntryByType(*rec, b.node, &name));
      // Only kind 1 counts as virtual; another value becomes false and shows up as a mismatch
      // against the DWARF.
      bases[name] = b.virtualKind == 1;
    }
    EXPECT_EQ(bases, w.bases);
    std::set<std::string> data, methods;
    const ClassInfo::MemberLists& lists = ClassInfo::GetMembers(e->node);
    // Compares addresses, not contents: the second call has to hand back the same lists, not an
    // equal copy.
    EXPECT_EQ(&lists, &ClassInfo::GetMembers(e->node));  // read once
    // Kind 4 is a method and whatever else the reader lists goes to data, so an entry of an
    // unexpected kind makes the data sets differ.
    for (const SymRead::MemberNode& m : lists.all) {
      std::string name;
      SymRead::GetSymbolName(m.node.symPos, true, 64, &name);
      (m.attr.memberKind == 4 ? methods : data).insert(name);
    }
    EXPECT_EQ(data, w.data);
    EXPECT_EQ(methods, w.methods);
  }
  // The hierarchy by derivation levels: B and Flags, then V, then D.
  ASSERT_EQ(rec->hierarchy.size(), 3u);
  EXPECT_EQ(rec->hierarchy[0].size(), 2u);
  ASSERT_EQ(rec->hierarchy[2].size(), 1u);
  EXPECT_EQ(rec->hierarchy[2][0], ClassInfo::FindNodeByName(*rec, "D"));
  EXPECT_EQ(ClassInfo::FindNodeByName(*rec, "V")->derived.size(), 1u);
}

class ClassInfoKitVirtual : public ClassInfoKit {
 protected:
  std::string Program() const override { return "virt"; }
};

// virt.exe's methods with their virtual properties: Shape's virtual methods introduce the
// table's slots, each carrying its byte offset in the table (the DWARF's position times four);
// Square's override them and carry none; the constructors are plain.
TEST_F(ClassInfoKitVirtual, MethodsIntroducingTableSlotsCarryTheirOffsets) {
  if (std::string(DWARFDUMP).empty()) GTEST_SKIP() << "llvm-dwarfdump is not installed";
  const std::map<std::string, CkClass> want = CkDwarfClasses(pftest::Run({DWARFDUMP, "--debug-info", obj}).out);
  ASSERT_EQ(want.at("Shape").slots.size(), 2u);
  ASSERT_TRUE(ClassInfo::ProcessQueue());
  const ClassInfo::Rec* rec = ClassInfo::GetSelected();
  ASSERT_NE(rec, nullptr);
  // Both maps go from "Class::method" to a description, so one comparison reports missing, surplus
  // and wrongly described methods together.
  std::map<std::string, std::string> got, expected;
  for (const char* cls : {"Shape", "Square"}) {
    for (const std::string& method : want.at(cls).methods) {
      auto slot = want.at(cls).slots.find(method);
      // A method of Shape at position 1 is expected as "introducing 4", one at position 0 as
      // "introducing 0". A method of Square with a position is just "virtual", and a method
      // without one is "plain".
      expected[std::string(cls) + "::" + method] = slot == want.at(cls).slots.end() ? "plain"
                                                   : std::string(cls) == "Shape" ? "introducing " + std::to_string(slot->second * 4)
                                                                                 : "virtual";
    }
    auto* node = ClassInfo::FindNodeByName(*rec, cls);
    ASSERT_NE(node, nullptr) << cls;
    for (const SymRead::MemberNode& m : ClassInfo::GetMembers(node).all) {
      if (m.attr.memberKind != 4) continue;
      std::string name;
      SymRead::GetSymbolName(m.node.symPos, true, 64, &name);
      // These are the decoded property numbers, not the raw bits of the attribute word: a word of
      // 0x10 decodes to 5, 0x04 to 4 and 0 to 1. Other values are spelled out, so that a failure
      // shows them.
      const uint8_t prop = m.attr.methodProp;
      got[std::string(cls) + "::" + name] = prop == 5 ? "introducing " + std::to_string(m.vtableSlot.offset)
                                            : prop == 4 ? "virtual" : prop == 1 ? "plain" : "property " + std::to_string(prop);
    }
  }
  EXPECT_EQ(got, expected);
}

TEST_F(ClassInfoKit, TheOutlineOfDListsItsBasesThenItselfOpenIntoItsGroups) {
  ASSERT_TRUE(ClassInfo::Read(uint16_t(ModTable::GetSymbolFile(1))));
  const ClassInfo::Rec* rec = ClassInfo::GetSelected();
  ASSERT_NE(rec, nullptr);
  ViewData::Outline tree;
  ViewData::BuildClassOutline(*rec, "D", &tree);
  struct Want {
    uint8_t kind, category;
    uint16_t depth;
    const char* text;
  };
  // The depth grows with derivation, B, V, D, and the groups lie one below D. The categories match
  // the decoded member kinds: 3 data, 4 method, 12 base, 13 virtual base.
  const Want visible[] = {
      {0, 13, 1, "B"}, {0, 12, 2, "V"}, {0, 12, 3, "D"}, {1, 3, 4, "Data members"}, {1, 4, 4, "Methods"},
  };
  ASSERT_EQ(ViewData::OutlineCount(tree), 5);
  for (uint16_t n = 1; n <= 5; ++n) {
    const ViewData::OutlineItem* i = ViewData::GetOutlineItem(tree, n);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->kind, visible[n - 1].kind) << n;
    EXPECT_EQ(i->category, visible[n - 1].category) << n;
    EXPECT_EQ(i->depth, visible[n - 1].depth) << n;
    EXPECT_EQ(i->text, visible[n - 1].text) << n;
  }
  EXPECT_EQ(ViewData::GetOutlineItem(tree, 6), nullptr);
  // The groups open into one line per member, each overload of scaled its own (and the constructor
  // the compiler made for the virtual base).
  ViewData::Expand(tree, 5);
  ViewData::Expand(tree, 4);
  std::vector<std::string> lines;
  for (uint16_t n = 1; n <= ViewData::OutlineCount(tree); ++n) lines.push_back(ViewData::GetOutlineItem(tree, n)->text);
  EXPECT_EQ(lines, (std::vector<std::string>{"B", "V", "D", "Data members", "int  d", "Methods", "scaled()",
                                             "scaled()", "D()"}));
  // Closing D hides its groups and their members, which takes the nine lines back to B, V and D.
  ViewData::Collapse(tree, 3);
  EXPECT_EQ(ViewData::OutlineCount(tree), 3);
  // B opens into its one data member.
  ViewData::Expand(tree, 1);
  ViewData::Expand(tree, 2);
  EXPECT_EQ(ViewData::GetOutlineItem(tree, 3)->text, "int  b");
  // The outline still holds D's lines here, so the count of 0 shows that building for an unknown
  // class also clears the old contents.
  ViewData::BuildClassOutline(*rec, "NoSuchClass", &tree);
  EXPECT_EQ(ViewData::OutlineCount(tree), 0);
}

}  // namespace
