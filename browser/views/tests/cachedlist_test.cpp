// Cached lists over a forward-only list that counts its steps.
#include "cachedlist.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Item final : cCountedObject {
  explicit Item(int v) : value(v) {}
  int value;
};

class CountingList final : public tCachedList<Item, Item> {
 public:
  explicit CountingList(int n) {
    for (int i = 0; i < n; ++i) items.push_back(new Item(i));
    for (Item* i : items) i->AddRef();
  }
  ~CountingList() override {
    for (Item* i : items) i->Release();
  }
  std::vector<Item*> items;
  int firsts = 0, nexts = 0;

 protected:
  Item* First() override {
    ++firsts;
    return items.empty() ? nullptr : items[0];
  }
  Item* Next(Item* e) override {
    ++nexts;
    size_t at = static_cast<size_t>(e->value) + 1;
    return at < items.size() ? items[at] : nullptr;
  }
  Item* InterfaceOf(Item* e) override { return e; }
};

TEST(CachedList, SequentialAccessCostsOneStepEach) {
  CountingList list(50);
  cIfacePtr<Item> out;
  for (uint32_t i = 0; i < 50; ++i) {
    ASSERT_EQ(list.GetAt(i, &out), 1);
    EXPECT_EQ(out->value, static_cast<int>(i));
  }
  EXPECT_EQ(list.firsts, 1);
  EXPECT_EQ(list.nexts, 49);
  EXPECT_EQ(out->GetRefCount(), 2u);  // the list's and the holder's
}

TEST(CachedList, SeekPastTheEndFixesTheCountWithoutMovingTheCursor) {
  CountingList list(10);
  ASSERT_NE(list.Seek(3), nullptr);
  EXPECT_EQ(list.Seek(20), nullptr);
  EXPECT_EQ(list.nexts, 3 + 7);  // six steps to the last element, one finding the end
  EXPECT_EQ(list.GetCount(), 10u);
  EXPECT_EQ(list.nexts, 10);  // counted once, by the seek
  // A later seek of a smaller index continues from the cursor (still at 3).
  ASSERT_NE(list.Seek(5), nullptr);
  EXPECT_EQ(list.firsts, 1);
  EXPECT_EQ(list.nexts, 12);
  EXPECT_EQ(list.Seek(10), nullptr);  // known count: no walk
  EXPECT_EQ(list.nexts, 12);
  // Below the cursor: a restart from the first element.
  ASSERT_NE(list.Seek(1), nullptr);
  EXPECT_EQ(list.firsts, 2);
  EXPECT_EQ(list.nexts, 13);
  EXPECT_EQ(list.IsEmpty(), 0);
}

TEST(CachedList, AnEmptyList) {
  CountingList list(0);
  cIfacePtr<Item> out;
  EXPECT_EQ(list.GetAt(0, &out), 0);
  EXPECT_EQ(out.Get(), nullptr);
  EXPECT_EQ(list.GetCount(), 0u);
  EXPECT_EQ(list.IsEmpty(), 1);
  CountingList fresh(0);
  EXPECT_EQ(fresh.IsEmpty(), 1);
  EXPECT_EQ(fresh.GetCount(), 0u);
  EXPECT_EQ(fresh.firsts, 1);
  CountingList counted(4);
  EXPECT_EQ(counted.GetCount(), 4u);  // the cursor stays on the first element
  EXPECT_EQ(counted.IsEmpty(), 0);
  EXPECT_EQ(counted.Seek(0)->value, 0);
  EXPECT_EQ(counted.firsts, 1);
}

}  // namespace
