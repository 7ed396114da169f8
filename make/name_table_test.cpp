// Tests of the case-insensitive sorted name table and its binary search.
#include "name_table.h"

#include <gtest/gtest.h>

namespace tinker {
namespace {

// Reading by KeyAt makes the table bring its name order up to date, so the result shows the sorted
// order and not the order of entry.
std::vector<std::string> Keys(const NameTable<int>& table) {
  std::vector<std::string> keys;
  for (size_t i = 0; i < table.Count(); ++i) keys.push_back(table.KeyAt(i));
  return keys;
}

int CompareInt(const void* key, const void* element) {
  int a = *static_cast<const int*>(key), b = *static_cast<const int*>(element);
  // The difference of the two comparisons is 1, 0 or -1; a plain a - b could overflow.
  return (a > b) - (a < b);
}

TEST(SearchPositionTest, FindsOrGivesTheInsertionPoint) {
  const int values[] = {10, 20, 30, 40, 50};
  struct Case {
    int key;
    size_t count;
    size_t expected;
  } cases[] = {
      {5, 0, 0},  {5, 5, 0},  {10, 5, 0},  {15, 5, 1}, {30, 5, 2}, {35, 5, 3},
      {50, 5, 4}, {60, 5, 5}, {60, 1, 1},  {5, 1, 0},  {20, 2, 1}, {25, 2, 2},
  };
  // A count below 5 searches just the front of the array, so 60 with a count of 1 belongs at 1,
  // and a count of 0 answers 0 without comparing.
  for (const Case& c : cases)
    EXPECT_EQ(SearchPosition(&c.key, values, c.count, sizeof(int), CompareInt), c.expected)
        << "key " << c.key << " count " << c.count;
}

TEST(CompareNoCaseTest, LettersCompareAsLowerCase) {
  EXPECT_EQ(CompareNoCase("FOO", "foo"), 0);
  EXPECT_LT(CompareNoCase("a", "B"), 0);
  EXPECT_GT(CompareNoCase("foo", "Fo"), 0);
  // '_' lies between the capitals and the small letters; letters compare as small ones.
  EXPECT_GT(CompareNoCase("A", "_"), 0);
}

TEST(CompareNoCaseTest, EqualityAndHashFoldOnlyAsciiLetters) {
  // Bytes next to the letters, and high bytes whose low seven bits are letters, must not fold.
  const std::string alphabet = std::string("@AZ[`az{09._\\") + "\xC1\xDA\xE1\xFA\x80\xFF";
  std::vector<std::string> names;
  // The lengths lie on both sides of the places where the reading of a name changes: below 4, from
  // 4 to 7, exactly 8, up to 16, and the long routines from 17 on.
  for (size_t length : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 12u, 15u, 16u, 17u, 24u}) {
    for (size_t start = 0; start < alphabet.size(); ++start) {
      std::string name;
      // The alphabet has 19 bytes and 5 shares no factor with 19, so the steps meet 19 different
      // bytes before one comes again, and the start puts each byte first once.
      for (size_t i = 0; i < length; ++i) name += alphabet[(start + i * 5) % alphabet.size()];
      names.push_back(name);
    }
  }
  auto folded = [](std::string name) {
    for (char& c : name)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return name;
  };
  for (const std::string& a : names) {
    for (const std::string& b : names) {
      bool same = folded(a) == folded(b);
      EXPECT_EQ(EqualNoCase(a, b), same) << a << " / " << b;
      if (same) {
        EXPECT_EQ(HashNoCase(a), HashNoCase(b)) << a << " / " << b;
      }
    }
    std::string upper = a;
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    EXPECT_TRUE(EqualNoCase(a, upper)) << a;
    EXPECT_EQ(HashNoCase(a), HashNoCase(upper)) << a;
  }
}

// Elements keep their places and addresses across every block boundary; copies, moves and a
// cleared sequence answer as a sequence built afresh.
TEST(StableVectorTest, ElementsStayInPlaceAcrossBlocks) {
  // Blocks begin at positions 0, 16, 48 and 112, so these counts stop just before, at and just
  // after a new block.
  for (size_t count : {0u, 1u, 15u, 16u, 17u, 47u, 48u, 49u, 111u, 112u, 1000u}) {
    StableVector<std::string> items;
    std::vector<const std::string*> addresses;
    for (size_t i = 0; i < count; ++i) {
      // The twenty added letters make the strings too long for the usual inline buffers, so
      // copying and destroying them handles heap memory.
      const std::string& made = items.emplace_back("item" + std::to_string(i) + std::string(20, 'x'));
      addresses.push_back(&made);
    }
    ASSERT_EQ(items.size(), count);
    EXPECT_EQ(items.empty(), count == 0);
    size_t at = 0;
    for (const std::string& item : items) {
      EXPECT_EQ(item, "item" + std::to_string(at) + std::string(20, 'x')) << count;
      EXPECT_EQ(&item, addresses[at]) << count << " " << at;
      EXPECT_EQ(&items[at], addresses[at]);
      ++at;
    }
    EXPECT_EQ(at, count);
    if (count) {
      EXPECT_EQ(&items.front(), addresses.front());
      EXPECT_EQ(&items.back(), addresses.back());
    }
    StableVector<std::string> copy(items);
    ASSERT_EQ(copy.size(), count);
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(copy[i], items[i]);
    StableVector<std::string> moved(std::move(copy));
    EXPECT_EQ(moved.size(), count);
    // Reading the moved-from sequence is well defined here, because its move constructor sets the
    // source back to empty.
    EXPECT_TRUE(copy.empty());
    if (count) {
      EXPECT_EQ(moved.back(), items.back());
    }
    items.clear();
    EXPECT_TRUE(items.empty());
    items.push_back("again");
    EXPECT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0], "again");
    // The target still holds one element, so the assignment has to destroy it and free its block
    // before taking over the other's.
    items = std::move(moved);
    EXPECT_EQ(items.size(), count);
  }
}

TEST(FoldedMapTest, FindsNamesWithoutCaseAndKeepsEntriesInPlace) {
  FoldedMap<int> map;
  std::vector<int*> made;
  for (int i = 0; i < 1000; ++i) made.push_back(&map["Name" + std::to_string(i)]);
  // The values are written through pointers gathered while the map was growing; an entry that had
  // moved would miss its value.
  for (int i = 0; i < 1000; ++i) *made[static_cast<size_t>(i)] = i;
  for (int i = 0; i < 1000; ++i) {
    int* found = map.Find("nAME" + std::to_string(i));
    ASSERT_NE(found, nullptr) << i;
    EXPECT_EQ(found, made[static_cast<size_t>(i)]);
    EXPECT_EQ(*found, i);
  }
  EXPECT_EQ(map.Find("Name1000"), nullptr);
  EXPECT_EQ(map.size(), 1000u);
  EXPECT_EQ(map.Entries().front().key, "Name0");
}

TEST(NameTableTest, KeepsKeysSortedWithoutRegardToCase) {
  NameTable<int> table;
  table.Insert(1, "B");
  table.Insert(2, "a");
  table.Insert(3, "C");
  EXPECT_EQ(Keys(table), (std::vector<std::string>{"a", "B", "C"}));
  EXPECT_TRUE(table.Contains("c"));
  EXPECT_FALSE(table.Contains("d"));

  // This meets the stored "B", so the value is replaced and the count and first spelling stay.
  table.Insert(7, "b");
  EXPECT_EQ(table.Count(), 3u);
  EXPECT_EQ(Keys(table), (std::vector<std::string>{"a", "B", "C"}));
  ASSERT_NE(table.Find("B"), nullptr);
  EXPECT_EQ(*table.Find("B"), 7);
}

TEST(NameTableTest, ReplacingAValueKeepsTheStoredKeyAndFreesTheOldValue) {
  NameTable<std::shared_ptr<int>> table;
  auto first = std::make_shared<int>(1);
  std::weak_ptr<int> watch = first;
  table.Insert(std::move(first), "FOO");
  table.Insert(std::make_shared<int>(2), "Foo");
  // The table was the sole owner after the move, so the weak pointer expires only if replacing the
  // value really destroyed the old one.
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(table.Count(), 1u);
  EXPECT_EQ(table.KeyAt(0), "FOO");
  EXPECT_EQ(*table.ValueAt(0), 2);
}

TEST(NameTableTest, GrowsByDoublingAndStaysOrdered) {
  NameTable<int> table;
  EXPECT_EQ(table.Capacity(), 32u);
  // Keys go in from 32 down to 0 with the case of their letter alternating, so neither the order
  // of entry nor a comparison by byte value would give the order expected below.
  for (int i = 32; i >= 0; --i) {
    char key[8];
    std::snprintf(key, sizeof key, i % 2 ? "K%02d" : "k%02d", i);
    table.Insert(i, key);
    EXPECT_EQ(table.Capacity(), table.Count() <= 32 ? 32u : 64u);
  }
  ASSERT_EQ(table.Count(), 33u);
  for (size_t i = 0; i < table.Count(); ++i) EXPECT_EQ(table.ValueAt(i), static_cast<int>(i));
  for (size_t i = 1; i < table.Count(); ++i) EXPECT_LT(CompareNoCase(table.KeyAt(i - 1), table.KeyAt(i)), 0);
}

}  // namespace
}  // namespace tinker
