// Script object definitions from the object resources: ids, members, aliases and member slots.
#include <gtest/gtest.h>

#include <vector>

#include "pf/module.h"
#include "scobext.h"

namespace {

void* ScFactory(uint32_t) { return nullptr; }

TEST(ScObjects, ResourcesGiveIdsInOrderAndMembersTheirPlaces) {
  cScriptObjectTable table;
  const sScriptFactory testFactories[] = {{666, &ScFactory}, {0, nullptr}};
  const sScriptFactory test2Factories[] = {{777, &ScFactory}, {0, nullptr}};
  ASSERT_TRUE(table.RegisterObjectResource(pf::ThisModule(), 400, testFactories));
  ASSERT_TRUE(table.RegisterObjectResource(pf::ThisModule(), 410, test2Factories));
  EXPECT_FALSE(table.RegisterObjectResource(pf::ThisModule(), 400, nullptr));
  cScriptObjectDef* test = table.FindDefByName("TESTOBJECT");
  ASSERT_TRUE(test);
  EXPECT_EQ(test->objectId, 100u);
  EXPECT_EQ(test->typeId, 666);
  EXPECT_EQ(test->memberCount, 21);
  EXPECT_EQ(test->factory, &ScFactory);
  std::vector<uint32_t> ids;
  for (const auto& [id, m] : test->members) ids.push_back(id);
  ASSERT_EQ(ids.size(), 18u);
  EXPECT_EQ(ids.front(), 104u);
  EXPECT_EQ(ids.back(), 121u);
  EXPECT_STREQ(test->GetMemberSignature(105), "/i");  // Count at place 4
  EXPECT_EQ(test->GetMemberSignature(103), nullptr);   // an unnamed place
  cScriptObjectDef* test2 = table.FindDefById(101);
  ASSERT_TRUE(test2);
  EXPECT_EQ(test2->name, "TEST2OBJECT");
  ASSERT_TRUE(test2->members.count(105));
  EXPECT_EQ(test2->members.at(105).name, "T2Message");
  EXPECT_EQ(test2->members.at(105).signature, "");
  EXPECT_EQ(table.FindDefByTypeId(777), test2);
  EXPECT_EQ(table.GetMemberSlot(test, 104), 3);
  EXPECT_EQ(table.GetMemberSlot(test, 999), -1);
  EXPECT_EQ(table.GetMemberSlot(nullptr, 104), -1);
}

TEST(ScObjects, AParentsPlacesComeFirstAndDuplicateTypesAreReadPast) {
  cScriptObjectTable table;
  const sScriptFactory none[] = {{0, nullptr}};
  ASSERT_TRUE(table.RegisterObjectResource(pf::ThisModule(), 400, none));
  // A child of TESTOBJECT (21 places) with a member at place 3, an aliased name, a second
  // definition of type 666, and a nameless parent declaration.
  const uint8_t child[] = {'C', 'H', 'I', 'L', 'D', ',', 'K', 'i', 'd', 0, 0x84, 0x03, 0x9A, 0x02,  // 900, parent 666
                           0, 0, 0, 'M', 0, 0, 0xFF, 0xFF,
                           'D', 'U', 'P', 0, 0x9A, 0x02, 0, 0, 'X', 0, 0, 0xFF, 0xFF,
                           0, 0x85, 0x03, 0, 0, 5, 0,  // nameless type 901 with 5 places
                           0xFF, 0xFF};
  ASSERT_TRUE(table.ReadObjects(child, sizeof child));
  cScriptObjectDef* def = table.FindDefByTypeId(900);
  ASSERT_TRUE(def);
  EXPECT_EQ(def->alias, "Kid");
  EXPECT_EQ(table.GetMemberSlot(def, def->objectId + 4), 24);
  EXPECT_EQ(table.FindDefByName("DUP"), nullptr);
  ASSERT_TRUE(table.FindDefByTypeId(901));
  EXPECT_EQ(table.FindDefByTypeId(901)->memberCount, 5);
  EXPECT_EQ(table.FindDefByTypeId(901)->objectId, 0u);
}

}  // namespace
