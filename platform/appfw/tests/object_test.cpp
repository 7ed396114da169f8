// Run-time classes: names, kinds, dynamic creation by name.
#include <gtest/gtest.h>

#include "appfw/object.h"

namespace {

// Sets up a small class tree, CObject to CObjTestShape to CObjTestCircle with CObjTestOther as a
// sibling branch, so that kind checks and casts meet both a match and a mismatch. Each DECLARE
// macro pairs with an IMPLEMENT macro outside the class. The shape uses the DYNAMIC pair, which
// gives a kind and no creator; the other two use DYNCREATE, so they can also be made by name.
class CObjTestShape : public CObject {
  DECLARE_DYNAMIC(CObjTestShape)
};
IMPLEMENT_DYNAMIC(CObjTestShape, CObject)

class CObjTestCircle : public CObjTestShape {
  DECLARE_DYNCREATE(CObjTestCircle)
public:
  // Set only by this initializer, so reading 5 from an object created by name shows that its
  // constructor ran.
  int radius = 5;
};
IMPLEMENT_DYNCREATE(CObjTestCircle, CObjTestShape)

class CObjTestOther : public CObject {
  DECLARE_DYNCREATE(CObjTestOther)
};
IMPLEMENT_DYNCREATE(CObjTestOther, CObject)

TEST(RuntimeClassTest, KindsFollowTheBaseChain) {
  CObjTestCircle circle;
  CObject* p = &circle;
  EXPECT_EQ(p->GetRuntimeClass(), RUNTIME_CLASS(CObjTestCircle));
  EXPECT_STREQ(p->GetRuntimeClass()->m_lpszClassName, "CObjTestCircle");
  EXPECT_EQ(p->GetRuntimeClass()->m_nObjectSize, (int)sizeof(CObjTestCircle));
  EXPECT_TRUE(p->IsKindOf(RUNTIME_CLASS(CObjTestCircle)));
  EXPECT_TRUE(p->IsKindOf(RUNTIME_CLASS(CObjTestShape)));
  EXPECT_TRUE(p->IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(p->IsKindOf(RUNTIME_CLASS(CObjTestOther)));
  EXPECT_FALSE(p->IsSerializable());
  EXPECT_EQ(DYNAMIC_DOWNCAST(CObjTestShape, p), &circle);
  EXPECT_EQ(DYNAMIC_DOWNCAST(CObjTestOther, p), nullptr);
}

TEST(RuntimeClassTest, CreatesObjectsByClassAndName) {
  CObject* made = CRuntimeClass::CreateObject("CObjTestCircle");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CObjTestCircle)));
  EXPECT_EQ(static_cast<CObjTestCircle*>(made)->radius, 5);
  // CreateObject hands over a heap object, and the caller deletes it.
  delete made;
  EXPECT_EQ(CRuntimeClass::FromName("CObjTestOther"), RUNTIME_CLASS(CObjTestOther));
  EXPECT_EQ(CRuntimeClass::FromName("CObject"), RUNTIME_CLASS(CObject));
  // A class without a creator, and a name nobody registered, make nothing.
  EXPECT_EQ(RUNTIME_CLASS(CObjTestShape)->CreateObject(), nullptr);
  EXPECT_EQ(CRuntimeClass::CreateObject("CNoSuchClass"), nullptr);
  EXPECT_EQ(CRuntimeClass::FromName(nullptr), nullptr);
}

}  // namespace
