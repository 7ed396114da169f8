// Collections: growth of arrays, list and map walks, hashing, typed forms and serialisation.
#include <gtest/gtest.h>

#include "data_testutil.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "appfw/collections.h"

namespace {

// Reads the room an array has made (the protected members) to check its growth steps.
template <class ARRAY>
class CollTestRoom : public ARRAY {
public:
  // The this-> is needed because the base depends on the template parameter; without it the
  // compiler would not look for the member there.
  int Room() const { return this->m_nMaxSize; }
};

TEST(CollectionsTest, ArraysGrowByTheirStep) {
  struct Case {
    int growBy;
    std::vector<int> sizes;  // SetSize calls in turn
    std::vector<int> rooms;  // the room after each
  } cases[] = {
      // Default step: an eighth of the size, at least 4, at most 1024; the first allocation is exact.
      {0, {1, 2, 5, 6, 10, 100, 101, 9000, 9001}, {1, 5, 5, 9, 13, 100, 112, 9000, 10024}},
      // A step of its own: the first allocation is at least the step.
      {10, {1, 11, 12, 35}, {10, 20, 20, 35}},
      {1, {1, 2, 3}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    CollTestRoom<CDWordArray> a;
    // Sets the step while the array is still empty, so that the first allocation falls inside the
    // loop.
    a.SetSize(0, c.growBy);
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      a.SetSize(c.sizes[i]);
      EXPECT_EQ(a.GetSize(), c.sizes[i]);
      // Each room depends on the one before. In the default row, size 2 finds room 1 and adds the
      // minimum 4, giving 5; size 101 finds 100 and adds 100 / 8 = 12, giving 112; size 9001 finds
      // 9000, whose eighth of 1125 is cut to 1024, giving 10024. A jump beyond room plus step,
      // such as 10 to 100, takes just the size asked for.
      EXPECT_EQ(a.Room(), c.rooms[i]) << "step " << c.growBy << " size " << c.sizes[i];
    }
    a.SetSize(3);
    EXPECT_EQ(a.Room(), c.rooms.back());  // shrinking keeps the room
    a.FreeExtra();
    EXPECT_EQ(a.Room(), 3);
  }
}

TEST(CollectionsTest, ArrayEditing) {
  CStringArray a;
  EXPECT_EQ(a.Add("b"), 0);
  EXPECT_EQ(a.Add("d"), 1);
  a.InsertAt(0, "a");
  a.InsertAt(2, "c");
  // Index 4 equals the size at this point, so inserting at the end is allowed; the 2 asks for two
  // copies.
  a.InsertAt(4, "e", 2);
  ASSERT_EQ(a.GetSize(), 6);
  std::string joined;
  for (int i = 0; i < a.GetSize(); ++i) joined += (LPCTSTR)a[i];
  EXPECT_EQ(joined, "abcdee");
  // Takes out "b" and "c", leaving a, d, e, e. Growing to index 5 then leaves index 4 as the gap.
  a.RemoveAt(1, 2);
  EXPECT_STREQ(a.GetAt(1), "d");
  a.SetAtGrow(5, "z");  // the gap is empty strings
  EXPECT_EQ(a.GetSize(), 6);
  EXPECT_TRUE(a[4].IsEmpty());
  EXPECT_EQ(a.GetUpperBound(), 5);
  CStringArray b;
  b.Copy(a);
  // Append returns the index of the first element added, which is the old size.
  EXPECT_EQ(b.Append(a), 6);
  EXPECT_EQ(b.GetSize(), 12);
  a.ElementAt(0) = "changed";
  EXPECT_STREQ(b[0], "a");  // copies are values
  EXPECT_TRUE(DataTestThrows<CNotSupportedException>([&] { a.GetAt(6); }));
  // Index 5 exists, but a count of 2 would reach index 6, past the end; the whole range is
  // checked, not just its start.
  EXPECT_TRUE(DataTestThrows<CNotSupportedException>([&] { a.RemoveAt(5, 2); }));
  a.RemoveAll();
  EXPECT_TRUE(a.IsEmpty());
  // RemoveAll gives the memory back as well, unlike shrinking with SetSize.
  EXPECT_EQ(a.GetData(), nullptr);
}

TEST(CollectionsTest, ListsWalkBothWays) {
  CStringList list;
  list.AddTail("b");
  list.AddTail("c");
  // The position stays valid while other nodes are added, so it can still be used for InsertBefore
  // below.
  POSITION a = list.AddHead("a");
  list.InsertAfter(list.Find("c"), "d");
  list.InsertBefore(a, "start");
  std::string forward, backward;
  // GetNext returns the element at pos and then moves pos on, setting it to null after the last
  // one. That is why the loop has no step of its own.
  for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) forward += (LPCTSTR)list.GetNext(pos) + std::string(",");
  for (POSITION pos = list.GetTailPosition(); pos != nullptr;) backward += (LPCTSTR)list.GetPrev(pos) + std::string(",");
  EXPECT_EQ(forward, "start,a,b,c,d,");
  EXPECT_EQ(backward, "d,c,b,a,start,");
  EXPECT_EQ(list.GetCount(), 5);
  EXPECT_STREQ(list.GetAt(list.FindIndex(2)), "b");
  EXPECT_EQ(list.FindIndex(5), nullptr);
  EXPECT_EQ(list.Find("zz"), nullptr);
  // The second argument is the position after which the search begins. FindIndex(2) is "b" itself,
  // and no second "b" follows.
  EXPECT_EQ(list.Find("b", list.FindIndex(2)), nullptr);  // searching after the match
  EXPECT_STREQ(list.RemoveHead(), "start");
  EXPECT_STREQ(list.RemoveTail(), "d");
  // The list is a, b, c here; after this and the SetAt it is A, c.
  list.RemoveAt(list.Find("b"));
  list.SetAt(list.GetHeadPosition(), "A");
  EXPECT_STREQ(list.GetHead(), "A");
  EXPECT_STREQ(list.GetTail(), "c");
  CStringList other;
  other.AddTail("x");
  other.AddTail("y");
  // Adding a whole list at the head keeps its order, x before y, and leaves the source intact for
  // the AddTail that follows.
  list.AddHead(&other);
  list.AddTail(&other);
  forward.clear();
  for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) forward += (LPCTSTR)list.GetNext(pos);
  EXPECT_EQ(forward, "xyAcxy");
  list.RemoveAll();
  EXPECT_TRUE(DataTestThrows<CNotSupportedException>([&] { list.GetHead(); }));

  CPtrList ptrs;
  int x = 1, y = 2;
  ptrs.AddTail(&x);
  ptrs.AddTail(&y);
  EXPECT_EQ(ptrs.Find(&y), ptrs.GetTailPosition());
  EXPECT_EQ(ptrs.RemoveHead(), &x);
}

TEST(CollectionsTest, MapsLookUpAndVisitEveryPairOnce) {
  CMapStringToString map;
  EXPECT_EQ(map.GetStartPosition(), nullptr);
  // 200 keys in 31 buckets force at least one chain of seven or more, so lookup, removal and the
  // walk have to follow chains.
  map.InitHashTable(31);
  EXPECT_EQ(map.GetHashTableSize(), 31u);
  std::map<std::string, std::string> expect;
  for (int i = 0; i < 200; ++i) {
    CString k, v;
    k.Format("key%d", i);
    v.Format("value%d", i * i);
    map.SetAt(k, v);
    expect[(LPCTSTR)k] = (LPCTSTR)v;
  }
  // The index operator returns a reference to the stored value; for a key already present it adds
  // no pair, so the count stays 200.
  map["key7"] = "seven";  // replaces
  expect["key7"] = "seven";
  EXPECT_EQ(map.GetCount(), 200);
  CString value;
  EXPECT_TRUE(map.Lookup("key7", value));
  EXPECT_STREQ(value, "seven");
  EXPECT_FALSE(map.Lookup("KEY7", value));  // keys are exact
  EXPECT_TRUE(map.RemoveKey("key8"));
  EXPECT_FALSE(map.RemoveKey("key8"));
  expect.erase("key8");
  std::map<std::string, std::string> seen;
  for (POSITION pos = map.GetStartPosition(); pos != nullptr;) {
    CString k, v;
    map.GetNextAssoc(pos, k, v);
    // The walk has no promised order, so the pairs are gathered in a sorted map; emplace reports
    // false if a key turns up twice.
    EXPECT_TRUE(seen.emplace((LPCTSTR)k, (LPCTSTR)v).second) << "visited twice: " << (LPCTSTR)k;
  }
  EXPECT_EQ(seen, expect);
  // A new table size keeps the pairs.
  map.InitHashTable(7);
  // Found only if the pair was moved to the bucket that the new size gives it. The count is 199
  // since key8 is gone.
  EXPECT_TRUE(map.Lookup("key199", value));
  EXPECT_EQ(map.GetCount(), 199);

  // Strings hash as h * 33 + c; numbers and pointers by their value without the low four bits.
  EXPECT_EQ(HashKey<LPCTSTR>("ab"), (UINT)('a' * 33 + 'b'));
  // Dropping four bits gives sixteen neighbouring numbers the same hash: 0x1230 to 0x123F all
  // yield 0x123.
  EXPECT_EQ(HashKey<WORD>(0x1234), 0x123u);

  CMapWordToPtr words;
  int a = 0, b = 0;
  // By the rule above 5, 6 and 7 all hash to 0, so the lookups must compare the keys themselves: 6
  // has to be told from 5, and 7 must not be found.
  words[5] = &a;
  words.SetAt(6, &b);
  void* p = nullptr;
  EXPECT_TRUE(words.Lookup(6, p));
  EXPECT_EQ(p, &b);
  EXPECT_FALSE(words.Lookup(7, p));
  CMapPtrToPtr ptrs;
  ptrs[&a] = &b;
  EXPECT_TRUE(ptrs.Lookup(&a, p));
  EXPECT_EQ(p, &b);
  CMapStringToPtr names;
  names["x"] = &a;
  EXPECT_TRUE(names.Lookup(CString("x"), p));
  names.RemoveAll();
  EXPECT_TRUE(names.IsEmpty());
}

class CCollTestItem : public CObject {
  DECLARE_SERIAL(CCollTestItem)
public:
  LONG m_n = 0;
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) ar << m_n; else ar >> m_n;
  }
};
// Without VERSIONABLE_SCHEMA only files written with schema 3 load.
IMPLEMENT_SERIAL(CCollTestItem, CObject, 3)

TEST(CollectionsTest, TypedFormsAndSerialisation) {
  // The typed forms hand out CCollTestItem pointers without casts at the call. The three
  // collections point to the same three objects and own none of them.
  CTypedPtrArray<CObArray, CCollTestItem*> items;
  CTypedPtrList<CObList, CCollTestItem*> list;
  CTypedPtrMap<CMapStringToOb, CString, CCollTestItem*> byName;
  for (int i = 0; i < 3; ++i) {
    CCollTestItem* it = new CCollTestItem;
    it->m_n = 10 + i;
    items.Add(it);
    list.AddTail(it);
    CString name;
    name.Format("n%d", i);
    byName[name] = it;
  }
  EXPECT_EQ(items[1]->m_n, 11);
  EXPECT_EQ(list.GetTail()->m_n, 12);
  CCollTestItem* found = nullptr;
  EXPECT_TRUE(byName.Lookup("n2", found));
  EXPECT_EQ(found, items[2]);

  CStringArray strings;
  strings.Add("one");
  strings.Add("two");
  CWordArray words;
  words.Add(0x0102);
  CMapStringToString pairs;
  pairs["k"] = "v";
  CMemFile mem;
  {
    // One archive must serve both items and list, because the table of objects already written
    // belongs to the archive. With an archive for each, the list would store the objects a second
    // time.
    CArchive ar(&mem, CArchive::store);
    items.Serialize(ar);
    list.Serialize(ar);  // the same objects again: written as references
    strings.Serialize(ar);
    words.Serialize(ar);
    pairs.Serialize(ar);
  }
  mem.SeekToBegin();
  CTypedPtrArray<CObArray, CCollTestItem*> items2;
  CTypedPtrList<CObList, CCollTestItem*> list2;
  CStringArray strings2;
  CWordArray words2;
  CMapStringToString pairs2;
  {
    CArchive ar(&mem, CArchive::load);
    // Loads in the order of storing; each collection must meet the bytes its counterpart wrote.
    items2.Serialize(ar);
    list2.Serialize(ar);
    strings2.Serialize(ar);
    words2.Serialize(ar);
    pairs2.Serialize(ar);
  }
  ASSERT_EQ(items2.GetSize(), 3);
  ASSERT_EQ(list2.GetCount(), 3);
  EXPECT_EQ(items2[0]->m_n, 10);
  EXPECT_EQ(list2.GetHead(), items2[0]);  // one object for both references
  EXPECT_STREQ(strings2[1], "two");
  EXPECT_EQ(words2[0], 0x0102);
  CString v;
  EXPECT_TRUE(pairs2.Lookup("k", v));
  EXPECT_STREQ(v, "v");
  // Deletes each object once through the arrays. The lists and the map still hold the same
  // addresses and must not be used to delete them again.
  for (int i = 0; i < 3; ++i) {
    delete items[i];
    delete items2[i];
  }
  // A damaged count ends at the end of the file.
  CMemFile bad;
  {
    CArchive ar(&bad, CArchive::store);
    // Claims 0x7FFFFFF0 elements of four bytes, close to 8 GB, while the file holds data for one.
    // The load must stop with an archive exception, not one about memory.
    ar.WriteCount(0x7FFFFFF0);
    ar << (DWORD)1;
  }
  bad.SeekToBegin();
  CDWordArray big;
  {
    CArchive ar(&bad, CArchive::load);
    EXPECT_TRUE(DataTestThrows<CArchiveException>([&] { big.Serialize(ar); }));
  }
  // A collection of plain pointers has nothing to write.
  CPtrArray raw;
  // Only the address matters here; a pointer without a class gives the archive nothing to store or
  // to rebuild on load.
  raw.Add(&v);
  CMemFile mem2;
  // Declared after mem2 and therefore destroyed before it, so the file is still there when the
  // archive closes.
  CArchive ar(&mem2, CArchive::store);
  EXPECT_TRUE(DataTestThrows<CNotSupportedException>([&] { raw.Serialize(ar); }));
}

}  // namespace

namespace {

TEST(CollectionsTest, TemplateFormsOfOtherTypes) {
  CArray<CPoint, CPoint> points;
  points.Add(CPoint(1, 2));
  points.Add(CPoint(-3, 4));
  // The fourth parameter is only how values are passed in; the map stores a CString and so keeps
  // its own copy of the text.
  CMap<int, int, CString, LPCTSTR> names;
  names[7] = "seven";
  names.SetAt(-1, "minus one");
  CMap<CString, const CString&, int, int> counts;
  counts[CString("a")] = 1;
  // "b" is not there yet: the index operator creates it, and the result 2 checked below requires
  // new values to start at zero.
  counts[CString("b")] += 2;
  CList<int, int> numbers;
  numbers.AddTail(5);
  numbers.AddHead(4);
  EXPECT_NE(numbers.Find(5), nullptr);
  int n = 0;
  EXPECT_TRUE(counts.Lookup(CString("b"), n));
  EXPECT_EQ(n, 2);

  CMemFile mem;
  {
    CArchive ar(&mem, CArchive::store);
    points.Serialize(ar);
    // Maps with CString keys or values must write the text itself, since a CString object holds
    // just a pointer to its characters.
    names.Serialize(ar);
    counts.Serialize(ar);
    numbers.Serialize(ar);
  }
  mem.SeekToBegin();
  CArray<CPoint, CPoint> points2;
  CMap<int, int, CString, LPCTSTR> names2;
  CMap<CString, const CString&, int, int> counts2;
  CList<int, int> numbers2;
  {
    CArchive ar(&mem, CArchive::load);
    points2.Serialize(ar);
    names2.Serialize(ar);
    counts2.Serialize(ar);
    numbers2.Serialize(ar);
  }
  ASSERT_EQ(points2.GetSize(), 2);
  EXPECT_EQ(points2[1], CPoint(-3, 4));
  CString s;
  // A negative key has to survive both hashing and the trip through the file.
  EXPECT_TRUE(names2.Lookup(-1, s));
  EXPECT_STREQ(s, "minus one");
  // n still holds 2 from the earlier lookup, so reading 1 shows that it was replaced.
  EXPECT_TRUE(counts2.Lookup(CString("a"), n));
  EXPECT_EQ(n, 1);
  // 4 was added at the head after 5, so this order shows that the list kept its sequence and not
  // merely its contents.
  EXPECT_EQ(numbers2.GetHead(), 4);
  EXPECT_EQ(numbers2.GetTail(), 5);
}

}  // namespace
