// Type signatures as the kit reads them, the packed type arrays, the argument slots of calls and
// the layouts of structure types.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kitsig.h"

namespace {

// Renders a parameter list as one string, so a whole parse can be compared with a literal: entries
// are separated by spaces, "/" marks the return value, the type is decimal with its by-reference
// flag included, a name follows a colon, and "-" stands for a null slot. "&i" thus reads 1027,
// which is 3 | 0x400.
std::string KsDescribe(const tKitParamList& list) {
  std::string out;
  for (const auto& p : list) {
    if (!out.empty()) out += " ";
    out += p ? (p->isReturn ? "/" : "") + std::to_string(p->type) + (p->name.empty() ? "" : ":" + p->name) : "-";
  }
  return out;
}

TEST(KsSignatures, EntriesTheirTypesFlagsNamesAndSeparators) {
  struct {
    const char* text;
    bool ok;
    const char* entries;
    int separator;
  } const cases[] = {
      {"&[s:TESTSTRUCT]", true, "1039:TESTSTRUCT", 0},  // 15 | 0x400
      {"/[TEST2OBJECT]", true, "/13:TEST2OBJECT", 0},
      {"ii,ii", true, "3 3 3 3", 2},
      {"&i&i", true, "1027 1027", 0},
      {"*ic1w1sn", true, "3 11 11 8 8", 0},
      {"/sl", true, "/8 3", 0},
      {"[x:Y]", true, "0:x:Y", 0},  // a colon after another letter: no kit type
      {"iq", false, "", 0},
      {"[NOEND", false, "", 0},
  };
  for (const auto& c : cases) {
    cKitSignature sig(c.text);
    tKitParamList list;
    EXPECT_EQ(sig.ParseAll(&list), c.ok) << c.text;
    // The failing cases expect an empty string: in "iq" the readable "i" before the error must not
    // stay in the list.
    EXPECT_EQ(KsDescribe(list), c.entries) << c.text;
    EXPECT_EQ(sig.SeparatorIndex(), c.separator) << c.text;
  }
}

TEST(KsSignatures, TypeArraysCarryTheNamesOfObjectsAndStructures) {
  sKitTypeArray array;
  // Only a return value, which never enters the array, so there is nothing to build.
  EXPECT_FALSE(cKitSignature("/s").TypeArray(nullptr, &array));
  ASSERT_TRUE(cKitSignature("&[TEST2OBJECT]").TypeArray(nullptr, &array));
  ASSERT_EQ(array.bytes.size(), 2 + sizeof(void*));
  // The u16 is stored low byte first: 13 | 0x400 is 0x040D, giving 0D then 04.
  EXPECT_EQ(array.bytes[0], 0x0D);
  EXPECT_EQ(array.bytes[1], 0x04);
  uintptr_t address = 0;
  // The address starts at byte 2, behind the u16, and is put together bytewise, low byte first.
  // The signature object is already gone here; the text stays readable because the array owns its
  // names.
  for (size_t b = 0; b < sizeof address; ++b) address |= static_cast<uintptr_t>(array.bytes[2 + b]) << (8 * b);
  EXPECT_STREQ(reinterpret_cast<const char*>(address), "TEST2OBJECT");
  // The return value is left out; plain entries take two bytes each.
  ASSERT_TRUE(cKitSignature("/iw&s").TypeArray(nullptr, &array));
  // The array is reused, so the earlier bytes must be replaced, not appended to. "w" gives 0x0002
  // and "&s" gives 0x0408.
  EXPECT_EQ(array.bytes, (std::vector<uint8_t>{0x02, 0x00, 0x08, 0x04}));
}

// Arguments start at slot 0, 1 or 2 for modes 0, 1 and 2, and reserved slots without a value stay
// null: "si" in mode 2 gives "- - 8 3". A leading comma takes no slot.
TEST(KsSignatures, ArgumentSlotsByCallMode) {
  struct {
    const char* text;
    int mode;
    const char* slots;
  } const cases[] = {
      {"ii", 0, "3 3"},        {"/ii", 1, "/3 3"},        {"ii", 1, "- 3 3"},
      {"/si", 2, "/8 - 3"},    {"si", 2, "- - 8 3"},      {",ii", 0, "3 3"},
  };
  for (const auto& c : cases) {
    tKitParamList slots;
    EXPECT_TRUE(cKitSignature(c.text).ArgumentSlots(&slots, c.mode)) << c.text;
    EXPECT_EQ(KsDescribe(slots), c.slots) << c.text << " mode " << c.mode;
  }
  tKitParamList slots;
  EXPECT_FALSE(cKitSignature("iq").ArgumentSlots(&slots, 0));
}

// Adds members in declaration order, since each offset depends on the layout so far. In the second
// case both flags share the unit at offset 4 as bits 0 and 1, so the size is 12, while memberBytes
// counts each flag in full: 4 * 4 = 16.
TEST(KsStructures, MembersGetTheirOffsetsAndTheStructureItsSize) {
  struct sMember {
    const char* name;
    const char* type;
    uint32_t offset, sharedIndex;
    int32_t shared;
  };
  struct {
    uint32_t packing;
    std::vector<sMember> members;
    uint32_t memberBytes, size;
    bool complex;
  } const cases[] = {
      // Strings are held by address: eight bytes at an eight-byte unit.
      {2, {{"ix", "!i", 0, 0, 0}, {"iy", "!i", 4, 0, 0}, {"lval", "!l", 8, 0, 0}, {"sval", "!s", 16, 0, 0}}, 20, 24, true},
      {2, {{"ix", "!i", 0, 0, 0}, {"Bool1", "!i1", 4, 0, 1}, {"Bool2", "!i1", 4, 1, 1}, {"iy", "!i", 8, 0, 0}}, 16, 12, true},
      // Plain 2-byte members at packing 2 stay simple.
      {2, {{"a", "w1", 0, 0, 1}}, 2, 2, true},
      {2, {{"a", "!i", 0, 0, 0}, {"p", "&i", 8, 0, 0}}, 12, 16, true},
      {4, {{"c1", "c1", 0, 0, 1}, {"c2", "c1", 1, 0, 1}, {"i", "i", 4, 0, 0}}, 8, 8, true},
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    const auto& c = cases[k];
    cScriptStructSet set;
    cScriptStructDef* def = set.CreateStructDef("S", c.packing);
    ASSERT_TRUE(def);
    for (const sMember& m : c.members) EXPECT_TRUE(def->AddMember(m.name, m.type)) << k << " " << m.name;
    // Stops here on a wrong count, because the loop below indexes both lists together.
    ASSERT_EQ(def->Members().size(), c.members.size());
    for (size_t i = 0; i < c.members.size(); ++i) {
      EXPECT_EQ(def->Members()[i].offset, c.members[i].offset) << k << " " << c.members[i].name;
      EXPECT_EQ(def->Members()[i].sharedIndex, c.members[i].sharedIndex) << k << " " << c.members[i].name;
      EXPECT_EQ(def->Members()[i].shared, c.members[i].shared) << k << " " << c.members[i].name;
    }
    EXPECT_EQ(def->MemberBytes(), c.memberBytes) << k;
    EXPECT_EQ(def->Size(), c.size) << k;
    EXPECT_EQ(def->IsComplex(), c.complex) << k;
    EXPECT_EQ(set.FindStructDef("S"), def);
  }
  cScriptStructSet set;
  EXPECT_EQ(set.CreateStructDef(nullptr, 2), nullptr);
  // A packing of 3 is not kept; the definition falls back to 2.
  cScriptStructDef* def = set.CreateStructDef("T", 3);
  EXPECT_EQ(def->Packing(), 2u);
  EXPECT_FALSE(def->AddMember("x", nullptr));
  EXPECT_FALSE(def->AddMember("y", "q"));
  // Two refused additions still leave one member, of size 0, so a false result does not mean that
  // the list is unchanged.
  ASSERT_EQ(def->Members().size(), 1u);
  EXPECT_EQ(def->Members()[0].size, 0u);
  EXPECT_EQ(set.FindStructDef("U"), nullptr);
}

}  // namespace
