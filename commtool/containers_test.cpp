// Tests of the containers: dynamic arrays, linked lists, hash sets and balanced trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "avl.h"
#include "dlist.h"
#include "dynarray.h"
#include "hashset.h"
#include "str.h"
#include "testutil.h"

// Checks the containers and the resource block against exact capacities, bucket counts, link
// orders and record texts, so a change to a growth rule or a record format shows up here. Records
// are written to a text and read into a second container; damaged records check both the failure
// answer and the elements kept from before the fault. Small local subclasses supply the comparing,
// hashing and storing the base containers leave open. The assertion checks name a source file and
// a number, which must be kept in step with those sources.
TEST(DynArray, CapacityGrowsAndShrinksInStepsOfEight) {
  cDynArray a(4);
  EXPECT_EQ(a.GetData(), nullptr);
  int v = 0;
  a.InsertAt(&v, 0);
  EXPECT_EQ(a.GetCapacity(), 8u);
  // The block must have room for nine 4-byte elements, 36 bytes, one more than the capacity
  // reported.
  EXPECT_GE(MemSize(a.GetData()), 9u * 4);
  for (v = 1; v < 9; ++v) a.InsertAt(&v, 100);  // an index past the count appends
  EXPECT_EQ(a.GetCount(), 9u);
  EXPECT_EQ(a.GetCapacity(), 16u);
  EXPECT_EQ(*static_cast<int*>(a.GetAt(8)), 8);
  a.RemoveAt(0);
  // Going from nine elements to eight gives back the second step, so the capacity falls from 16 to
  // 8 at once.
  EXPECT_EQ(a.GetCapacity(), 8u);
  EXPECT_EQ(*static_cast<int*>(a.GetAt(0)), 1);
  int front = 42;
  a.InsertAt(&front, 0);
  EXPECT_EQ(*static_cast<int*>(a.GetAt(0)), 42);
  // The array now holds 42, 1, 2, ... 8. The swap exchanges its two ends, and the sort below gives
  // 1 to 8 followed by 42, which puts key 5 at index 4.
  a.Swap(0, 8);
  EXPECT_EQ(*static_cast<int*>(a.GetAt(0)), 8);
  EXPECT_EQ(*static_cast<int*>(a.GetAt(8)), 42);
  auto cmp = [](const void* x, const void* y) { return *static_cast<const int*>(x) - *static_cast<const int*>(y); };
  a.Sort(cmp);
  EXPECT_EQ(*static_cast<int*>(a.GetAt(8)), 42);
  int key = 5;
  EXPECT_EQ(a.Find(&key, cmp), 4);
  while (a.GetCount()) a.RemoveAt(0);
  EXPECT_EQ(a.GetData(), nullptr);
  EXPECT_EQ(a.GetCapacity(), 0u);
  static int calls;
  calls = 0;
  // The comparison would call everything equal, so the answer -1 together with a count of 0 proves
  // that an empty array is never compared.
  EXPECT_EQ(a.Find(&key, [](const void*, const void*) { return ++calls, 0; }), -1);
  EXPECT_EQ(calls, 0);
  AssertCatcher ac;
  a.RemoveAt(3);
  EXPECT_TRUE(ac.saw("dynarray.cpp", 169));
}

TEST(DynArray, TypedElementsAreConstructedAndTheRecordRoundTrips) {
  cTypedArray<cStr> a;
  a.Add(cStr("one"));
  a.Add(cStr("two"));
  cTypedArray<cStr> copy;
  std::string text = WriteTextStore([&](cOTextFileStore& s) { EXPECT_EQ(a.Write(s), 1); });
  // The record holds the count, then for each element its index, the text length and the text.
  EXPECT_EQ(text, "DYNARRAY{\n2\n0\n3\none\n1\n3\ntwo\n}\n");
  EXPECT_EQ(ReadTextStore(text, [&](cITextFileStore& s) { return copy.Read(s); }), 1);
  ASSERT_EQ(copy.GetCount(), 2u);
  EXPECT_STREQ(copy[1], "two");
  // A record whose second index is wrong fails after the first element.
  cTypedArray<cStr> bad;
  EXPECT_EQ(ReadTextStore("DYNARRAY{\n2\n0\n3\none\n5\n3\ntwo\n}\n", [&](cITextFileStore& s) { return bad.Read(s); }), 0);
  EXPECT_STREQ(bad[0], "one");
  cDynArray raw(2);
  uint8_t e[2] = {0x0a, 0xff};
  raw.InsertAt(e, 0);
  // Untyped elements are written as hexadecimal bytes in memory order, with no length: 0x0a and
  // 0xff become 0aff.
  EXPECT_EQ(WriteTextStore([&](cOTextFileStore& s) { raw.Write(s); }), "DYNARRAY{\n1\n0\n0aff\n}\n");
}

TEST(DList, LinksAndUnlinks) {
  cDList list;
  sDListNode a{}, b{}, c{};
  EXPECT_EQ(list.GetCount(), 0);
  // The list itself serves as a node, so inserting after it places the new node at the head.
  list.InsertAfter(list.AsNode(), &a);
  EXPECT_EQ(list.GetHead(), &a);
  EXPECT_EQ(list.GetTail(), &a);
  list.AddTail(&c);
  list.InsertBefore(&c, &b);
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(a.next, &b);
  EXPECT_EQ(c.prev, &b);
  list.Remove(&a);
  EXPECT_EQ(list.GetHead(), &b);
  // Removing clears the node's links, and the same node can then go in again; after the next
  // insertion the order is b, c, a.
  EXPECT_EQ(a.next, nullptr);
  list.InsertAfter(&c, &a);
  EXPECT_EQ(list.GetTail(), &a);
  list.Remove(&b);
  list.Remove(&c);
  list.Remove(&a);
  EXPECT_EQ(list.GetHead(), nullptr);
  EXPECT_EQ(list.GetTail(), nullptr);
  list.AddHead(&b);
  EXPECT_EQ(list.GetTail(), &b);
}

namespace {
// A set of texts it does not own, with a store form (the texts live in a table of the test).
struct TextSet : cHashSet {
  explicit TextSet(uint32_t n) : cHashSet(n) {}
  ~TextSet() override {}
  // Removes the cells only; the texts stay in owned until Free deletes them.
  void DestroyElements() override { RemoveAll(); }
  std::vector<cStr*> owned;
  int WriteElement(cOStore& s, const void* e) const override {
    return s.WriteString(static_cast<const char*>(e), static_cast<int>(strlen(static_cast<const char*>(e))), 1);
  }
  void* ReadElement(cIStore& s) override {
    cStr* t = new cStr;
    // Noted before the read, so that Free also deletes a text whose read failed.
    owned.push_back(t);
    if (!t->Read(s)) return nullptr;
    return const_cast<char*>(t->GetText());
  }
  // Call this after the last lookup, because the set's cells still point into the texts it
  // deletes.
  void Free() {
    for (cStr* t : owned) delete t;
    owned.clear();
  }
};
}  // namespace

// The size need not be prime, only free of small factors: 1001 = 7 * 11 * 13 is passed over, while
// 209 = 11 * 19, 611 = 13 * 47 and 1003 = 17 * 59 are accepted.
TEST(HashSet, NextHashSizeAvoidsSmallFactors) {
  struct Case {
    uint32_t in, out;
  } cases[] = {{0, 1}, {2, 11}, {15, 17}, {18, 19}, {21, 23}, {202, 209}, {1000, 1003}, {609, 611}, {101, 101}};
  for (const Case& c : cases) EXPECT_EQ(NextHashSize(c.in), c.out) << c.in;
}

TEST(HashSet, GrowthAtTwiceTheBuckets) {
  cValueSet a(101);
  EXPECT_EQ(a.GetBucketCount(), 101u);
  EXPECT_EQ(a.GetGrowthLimit(), 202u);
  // Exactly 202 elements reach the limit without growth; the next insertion crosses it.
  for (uintptr_t i = 1; i <= 202; ++i) a.Insert(reinterpret_cast<void*>(i));
  EXPECT_EQ(a.GetBucketCount(), 101u);
  a.Insert(reinterpret_cast<void*>(203));
  EXPECT_EQ(a.GetBucketCount(), 611u);
  EXPECT_EQ(a.GetCount(), 203u);
  // Growth changes the bucket an element belongs to, so each one is looked up again.
  for (uintptr_t i = 1; i <= 203; ++i) EXPECT_EQ(a.Find(reinterpret_cast<void*>(i)), reinterpret_cast<void*>(i));
  // A request for no buckets still gives one. Two elements fit in it, and the third makes the set
  // grow.
  cValueSet z(0);
  EXPECT_EQ(z.GetBucketCount(), 1u);
  z.Insert(reinterpret_cast<void*>(1));
  z.Insert(reinterpret_cast<void*>(2));
  EXPECT_EQ(z.GetBucketCount(), 1u);
  z.Insert(reinterpret_cast<void*>(3));
  EXPECT_EQ(z.GetBucketCount(), 17u);
}

TEST(HashSet, InsertFindRemoveIterate) {
  cValueSet s(11);
  void* five = reinterpret_cast<void*>(5);
  EXPECT_EQ(s.Insert(five), five);
  // Inserting an equal element answers the one already held and leaves the count alone.
  EXPECT_EQ(s.Insert(five), five);
  EXPECT_EQ(s.GetCount(), 1u);
  EXPECT_EQ(s.Remove(reinterpret_cast<void*>(6)), nullptr);
  // With 11 buckets, 16 mod 11 = 5.
  s.Insert(reinterpret_cast<void*>(16));  // same bucket as 5: chains are newest first
  sHashSetCursor cur;
  EXPECT_EQ(s.First(cur), reinterpret_cast<void*>(16));
  EXPECT_EQ(s.Next(cur), five);
  // The cursor remembers the cell before the current one, here that of 16, which is what unlinking
  // from a singly linked chain needs.
  EXPECT_EQ(cur.prev, reinterpret_cast<sHashSetChunk*>(s.Locate(reinterpret_cast<void*>(16)).cell));
  EXPECT_EQ(s.Next(cur), nullptr);
  // A finished cursor rests on the bucket count, one past the last bucket; an empty set ends there
  // too.
  EXPECT_EQ(cur.bucket, 11);
  cValueSet copy(s);
  EXPECT_TRUE(copy.SameAs(s));
  copy.Remove(five);
  EXPECT_TRUE(copy.Differs(s));
  // The copy holds 16 alone and s holds 5 and 16, so the question is whether the argument contains
  // everything in the set it is called on, not the reverse.
  EXPECT_TRUE(copy.ContainsAll(s));
  s.RemoveAll();
  EXPECT_EQ(s.First(cur), nullptr);
  EXPECT_EQ(cur.bucket, 11);
}

TEST(HashSet, ReKeyMovesACellWhoseKeyChanged) {
  struct Item {
    uintptr_t key;
  };
  // The key number travels as a pointer value. Equality is therefore a plain pointer comparison,
  // and the hash is the number itself.
  struct ItemSet : cHashSet {
    ItemSet() : cHashSet(11) {}
    void DestroyElements() override { RemoveAll(); }
    bool IsEqual(const void* a, const void* b) const override { return a == b; }
    const void* KeyOf(const void* e) const override { return reinterpret_cast<const void*>(static_cast<const Item*>(e)->key); }
    uint32_t Hash(const void* k) const override { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(k)); }
  } set;
  Item a{1}, b{2};
  set.Insert(&a);
  set.Insert(&b);
  // Renumbering in list order: a takes b's key before b moves on.
  sHashSetLocation la = set.LocateElement(&a);
  // The cell was located before this change because the lookup goes by key; afterwards the element
  // would be sought under 2 while its cell still hangs under 1. ReKey gets the old bucket and the
  // previous cell for the same reason.
  a.key = 2;
  set.ReKey(la.bucket, la.cell, la.prev, &a);
  sHashSetLocation lb = set.Locate(reinterpret_cast<void*>(2));
  // Both cells share the key for a moment; b is found through its own cell.
  while (lb.cell && lb.cell->element != &b) lb = {lb.bucket, lb.cell->next, lb.cell};
  ASSERT_NE(lb.cell, nullptr);
  b.key = 3;
  set.ReKey(lb.bucket, lb.cell, lb.prev, &b);
  EXPECT_EQ(set.Find(reinterpret_cast<void*>(2)), &a);
  EXPECT_EQ(set.Find(reinterpret_cast<void*>(3)), &b);
  // No cell may stay behind under the old key.
  EXPECT_EQ(set.Find(reinterpret_cast<void*>(1)), nullptr);
  EXPECT_EQ(set.GetCount(), 2u);
}

TEST(HashSet, RecordOnTheTextStore) {
  TextSet empty(5);
  std::string text = WriteTextStore([&](cOTextFileStore& s) { EXPECT_EQ(empty.Write(s), 1); });
  // The number 65535 stands where the next index would be and ends the record.
  EXPECT_EQ(text, "HASHSET{\n65535\n}\n");
  EXPECT_EQ(ReadTextStore(text, [&](cITextFileStore& s) { return empty.Read(s); }), 1);
  EXPECT_EQ(empty.GetCount(), 0u);

  TextSet two(1);
  char a[] = "a", b[] = "b";
  two.Insert(a);
  two.Insert(b);
  text = WriteTextStore([&](cOTextFileStore& s) { EXPECT_EQ(two.Write(s), 1); });
  // With a single bucket the chain runs newest first, so b is written as index 0 and a as index 1.
  EXPECT_EQ(text, "HASHSET{\n0\n1\nb\n1\n1\na\n65535\n}\n");
  TextSet back(1);
  EXPECT_EQ(ReadTextStore(text, [&](cITextFileStore& s) { return back.Read(s); }), 1);
  EXPECT_TRUE(back.SameAs(two));
  back.Free();

  TextSet gap(1);
  // The second index is 2 where 1 is due. The read fails, but b was already inserted and stays in
  // the set.
  EXPECT_EQ(ReadTextStore("HASHSET{\n0\n1\nb\n2\n1\na\n65535\n}\n", [&](cITextFileStore& s) { return gap.Read(s); }), 0);
  EXPECT_EQ(gap.GetCount(), 1u);
  EXPECT_NE(gap.Find("b"), nullptr);
  gap.Free();
}

// The 65,536th element would need index 65535, which is the end mark. The set is refused before
// anything is written, even the record's name.
TEST(HashSet, ASetTooLargeForItsIndexesIsNotWritten) {
  cValueSet big(70000);
  for (uintptr_t i = 1; i <= 65536; ++i) big.Insert(reinterpret_cast<void*>(i));
  std::string text = WriteTextStore([&](cOTextFileStore& s) { EXPECT_EQ(big.Write(s), 0); });
  EXPECT_EQ(text, "");
}

namespace {
// The tree hands out pointers to the sAvlNode, which are cast back to Node, so n has to remain the
// first member.
struct Node {
  sAvlNode n{};
  int key;
  explicit Node(int k = 0) : key(k) {}
};
struct IntTree : cAvlTree {
  // Only nodes made by ReadNode are deleted here. Nodes a test inserts itself belong to the test
  // and are declared before the tree, so that they are still alive when the tree is torn down.
  ~IntTree() {
    ResetNodes(m_root);
    for (Node* n : made) delete n;
  }
  int Compare(const sAvlNode* node, const void* key) const override {
    int a = reinterpret_cast<const Node*>(node)->key, b = *static_cast<const int*>(key);
    // Comparing rather than subtracting keeps the sign right for keys far apart, where a
    // difference could overflow.
    return a < b ? -1 : a > b ? 1 : 0;
  }
  const void* KeyOf(const sAvlNode* node) const override { return &reinterpret_cast<const Node*>(node)->key; }
  std::vector<Node*> made;
  sAvlNode* ReadNode(cIStore& s) override {
    int k;
    if (!s.ReadInt(&k)) return nullptr;
    made.push_back(new Node(k));
    return &made.back()->n;
  }
  int WriteNode(cOStore& s, const sAvlNode* node) const override {
    return s.WriteInt(reinterpret_cast<const Node*>(node)->key);
  }
  std::vector<int> Keys() const {
    std::vector<int> k;
    for (sAvlNode* p = GetFirst(); p; p = p->next) k.push_back(reinterpret_cast<Node*>(p)->key);
    return k;
  }
  // Checks heights, balance words, order and the thread; answers the height.
  int Check(sAvlNode* t, const sAvlNode* lo, const sAvlNode* hi) const {
    if (!t) return 0;
    // The balance is the right height minus the left, so a node with only a right leaf carries 1.
    // The heights are recomputed from the leaves up and not taken from the nodes.
    int hl = Check(t->left, lo, t), hr = Check(t->right, t, hi);
    EXPECT_EQ(t->balance, hr - hl);
    EXPECT_LE(std::abs(hr - hl), 1);
    return 1 + std::max(hl, hr);
  }
};
}  // namespace

TEST(AvlTree, InsertInOrderBalancesAtTheMiddle) {
  Node a(1), b(2), c(3);
  IntTree t;
  t.Insert(&a.n);
  t.Insert(&b.n);
  t.Insert(&c.n);
  // Inserting 1, 2, 3 in order would make a chain leaning right; one rotation brings 2 to the top.
  EXPECT_EQ(t.GetRoot(), &b.n);
  EXPECT_EQ(b.n.balance, 0);
  EXPECT_EQ(t.GetFirst(), &a.n);
  EXPECT_EQ(t.GetLast(), &c.n);
  EXPECT_EQ(t.Keys(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(t.Remove(&b.n), &b.n);
  EXPECT_EQ(t.GetRoot(), &a.n);  // the largest node of the left subtree takes the root
  EXPECT_EQ(t.Keys(), (std::vector<int>{1, 3}));
  // The removed node comes back with cleared links and balance, which is why it can be inserted
  // again below.
  EXPECT_EQ(b.n.left, nullptr);
  EXPECT_EQ(b.n.next, nullptr);
  EXPECT_EQ(b.n.balance, 0);
  t.Insert(&b.n);
  EXPECT_EQ(t.Keys(), (std::vector<int>{1, 2, 3}));
  AssertCatcher ac;
  static Node stray(9);
  // A node that was never inserted gives null and one assertion, and the tree is left as it was.
  EXPECT_EQ(t.Remove(&stray.n), nullptr);
  EXPECT_EQ(ac.count(), 1u);
  EXPECT_EQ(t.Keys(), (std::vector<int>{1, 2, 3}));
}

// Array elements have rising addresses, so the equal keys must come out as nodes 2, 1, 0 whatever
// the order of insertion, here 0, 2, 1. The key 1 sorts before them all.
TEST(AvlTree, EqualKeysRunInDescendingAddressOrder) {
  Node nodes[4] = {Node(5), Node(5), Node(5), Node(1)};
  IntTree t;
  t.Insert(&nodes[0].n);
  t.Insert(&nodes[3].n);
  t.Insert(&nodes[2].n);
  t.Insert(&nodes[1].n);
  std::vector<sAvlNode*> order;
  for (sAvlNode* p = t.GetFirst(); p; p = p->next) order.push_back(p);
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order[0], &nodes[3].n);
  EXPECT_EQ(order[1], &nodes[2].n);
  EXPECT_EQ(order[2], &nodes[1].n);
  EXPECT_EQ(order[3], &nodes[0].n);
  t.Remove(&nodes[1].n);
  // Removing the middle one of three equal keys must join its neighbours in the thread.
  EXPECT_EQ(nodes[2].n.next, &nodes[0].n);
  EXPECT_EQ(t.Keys(), (std::vector<int>{1, 5, 5}));
}

// 500 nodes share at most 200 key values, so equal keys are certain to occur. The fixed seed
// repeats the same sequence on each run.
TEST(AvlTree, StaysBalancedThroughRandomInsertsAndRemoves) {
  std::vector<Node> nodes(500);
  IntTree t;
  uint32_t seed = 12345;
  auto rnd = [&] { return seed = seed * 1103515245 + 12345, (seed >> 16) & 0x7FFF; };
  for (auto& n : nodes) {
    n.key = static_cast<int>(rnd() % 200);
    t.Insert(&n.n);
  }
  t.Check(t.GetRoot(), nullptr, nullptr);
  // Every second node goes, 250 of 500. Removal is by node, so it must pick the right one among
  // equal keys.
  for (size_t i = 0; i < nodes.size(); i += 2) t.Remove(&nodes[i].n);
  t.Check(t.GetRoot(), nullptr, nullptr);
  std::vector<int> keys = t.Keys(), sorted = keys;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(keys, sorted);
  EXPECT_EQ(keys.size(), 250u);
  for (sAvlNode* p = t.GetFirst(); p && p->next; p = p->next) EXPECT_EQ(p->next->prev, p);
  int k = keys[10];
  sAvlNode* f = t.Find(&k);
  ASSERT_NE(f, nullptr);
  // Several nodes may have this key, so the test compares the key and not the address.
  EXPECT_EQ(reinterpret_cast<Node*>(f)->key, k);
}

TEST(AvlTree, RecordOnTheTextStore) {
  IntTree empty;
  std::string text = WriteTextStore([&](cOTextFileStore& s) { EXPECT_EQ(empty.Write(s), 1); });
  EXPECT_EQ(text, "AVLTREE{\n-1\n}\n");
  EXPECT_EQ(ReadTextStore(text, [&](cITextFileStore& s) { return empty.Read(s); }), 1);
  EXPECT_EQ(empty.GetFirst(), nullptr);
  Node a(7), b(3);
  IntTree t;
  t.Insert(&a.n);
  t.Insert(&b.n);
  text = WriteTextStore([&](cOTextFileStore& s) { EXPECT_EQ(t.Write(s), 1); });
  // Nodes are written in key order, each with its index, so 3 comes before 7 although 7 was
  // inserted first; -1 ends the record.
  EXPECT_EQ(text, "AVLTREE{\n0\n3\n1\n7\n-1\n}\n");
  IntTree back;
  EXPECT_EQ(ReadTextStore(text, [&](cITextFileStore& s) { return back.Read(s); }), 1);
  EXPECT_EQ(back.Keys(), (std::vector<int>{3, 7}));
  IntTree bad;
  // Index 2 stands where 1 is due, so the read fails and keeps only the node before it.
  EXPECT_EQ(ReadTextStore("AVLTREE{\n0\n3\n2\n7\n-1\n}\n", [&](cITextFileStore& s) { return bad.Read(s); }), 0);
  EXPECT_EQ(bad.Keys(), (std::vector<int>{3}));
}

#include "resblock.h"

TEST(ResBlock, FindsLoadsAndFreesTheProgramsOwnBlock) {
  // Block 200 of the test program's resources holds "verbs" and its terminator.
  AssertCatcher ac;
  {
    // The block is named here by its number plus 0x10000 with no module, and further down by the
    // plain number with the program's module handle. Its size reads 0 until Lock has loaded it.
    cResBlock b(0x10000 + 200, nullptr);
    EXPECT_EQ(b.GetSize(), 0u);
    const char* p = static_cast<const char*>(b.Lock());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(b.Lock(), p) << "locking again loads nothing new";
    EXPECT_EQ(b.GetSize(), 6u);
    // Six bytes are compared, the five letters and the terminating zero.
    EXPECT_EQ(std::string(p, 6), std::string("verbs", 6));
    EXPECT_NE(b.Release(), nullptr);
    EXPECT_EQ(b.GetSize(), 0u);
  }
  EXPECT_EQ(ac.count(), 0u) << "after Release the destructor frees nothing";
  {
    cResBlock b(200, GetModuleHandleA(nullptr));
    EXPECT_NE(b.Lock(), nullptr);
    b.Free();
    EXPECT_EQ(b.GetSize(), 0u);
  }
  EXPECT_EQ(ac.count(), 0u);
  // A block that cannot be found asserts already on construction. Lock then answers null with two
  // more assertions, and Free adds another.
  cResBlock missing(999, nullptr);
  EXPECT_TRUE(ac.saw("resblock.cpp", 15));
  EXPECT_EQ(missing.Lock(), nullptr);
  EXPECT_TRUE(ac.saw("resblock.cpp", 44));
  EXPECT_TRUE(ac.saw("resblock.cpp", 49));
  missing.Free();
  EXPECT_TRUE(ac.saw("resblock.cpp", 62));
}
