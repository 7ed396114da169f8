// Script object definitions from the object resources: ids, members, aliases and member slots.
#include <gtest/gtest.h>

#include <vector>

#include "apphost.h"
#include "args.h"
#include "countptr.h"
#include "macroman.h"
#include "pf/module.h"
#include "pftest.h"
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

// The kit's count of a script object and the native object's own: one native reference while
// the kit holds any; the last release gives it back and forgets a native object that went away.
TEST(ScObjects, AnObjectReferenceKeepsOneNativeReferenceWhileTheKitHoldsAny) {
  auto* first = new cCountedObject;
  auto* second = new cCountedObject;
  first->AddRef();
  second->AddRef();
  sScriptObjectRef ref(nullptr, first);
  EXPECT_EQ(first->GetRefCount(), 2u);
  EXPECT_EQ(ref.AddRef(), 2u);
  EXPECT_EQ(first->GetRefCount(), 2u);
  EXPECT_EQ(ref.Release(), 1u);
  EXPECT_EQ(ref.Release(), 0u);
  EXPECT_EQ(first->GetRefCount(), 1u);
  EXPECT_EQ(ref.instance, first);  // still alive elsewhere: kept
  EXPECT_EQ(ref.Release(), 0u);    // already 0: nothing given back twice
  EXPECT_EQ(ref.AddRef(), 1u);     // taken again
  EXPECT_EQ(first->GetRefCount(), 2u);
  ref.Replace(second);
  EXPECT_EQ(first->GetRefCount(), 1u);
  EXPECT_EQ(second->GetRefCount(), 2u);
  EXPECT_EQ(ref.count, 1u);
  first->Release();
  second->Release();  // the reference now holds the last one
  EXPECT_EQ(ref.Release(), 0u);
  EXPECT_EQ(ref.instance, nullptr);
}

// A native object whose method hands out another object.
struct ScChild : cCountedObject {};
struct iScParent : iUnknown {
  virtual iUnknown* Child() = 0;  // 3
};
struct ScParent : cCountedObject, iScParent {
  int32_t QueryInterface(uint16_t id, void** out) override { return cCountedObject::QueryInterface(id, out); }
  uint32_t AddRef() override { return cCountedObject::AddRef(); }
  uint32_t Release() override { return cCountedObject::Release(); }
  iUnknown* Child() override { return child; }
  iUnknown* child = nullptr;
};

// The application answers 18 with its macro manager, whose first face is not the registry's:
// a method call still finds the registry's classes and wraps the object it returns.
TEST(ScObjects, DynamicCallsFindTheClassRegistryOfTheMacroManager) {
  pftest::TempDir dir;
  cMacroManager manager(dir.win(""));
  struct ScApp : iUnknown {
    explicit ScApp(cMacroManager* m) : manager(m) { SetAppObject(this); }
    ~ScApp() { SetAppObject(nullptr); }
    int32_t QueryInterface(uint16_t id, void** out) override {
      if (id == kIidMacroManager) return manager->QueryInterface(id, out);
      *out = nullptr;
      return kQuillUnknownId;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    cMacroManager* manager;
  } app(&manager);
  cScriptClass childClass("TEST2OBJECT");
  manager.GetScriptRegistry()->AddClass(&childClass);
  auto* parent = new ScParent;
  auto* child = new ScChild;
  parent->AddRef();
  child->AddRef();
  parent->child = child;
  cArgs a;
  a.AddInt(0);
  EXPECT_EQ(a.CallMethod(static_cast<iScParent*>(parent), 3, "/[TEST2OBJECT]", 1), 1);
  uintptr_t o = 0;
  ASSERT_EQ(a.GetObject(0, o), 1);
  auto* object = reinterpret_cast<cScriptObject*>(o);
  EXPECT_EQ(object->GetClass(), &childClass);
  EXPECT_EQ(object->GetNative(), static_cast<iUnknown*>(child));
  delete object;
  EXPECT_EQ(manager.RefCount(), 0u);
  parent->Release();
  child->Release();
}

}  // namespace
