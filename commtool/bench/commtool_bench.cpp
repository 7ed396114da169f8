// Speed of the library's strings, hash sets and AVL trees against the standard library on the
// same work: one million entries inserted, found, walked, stored and reloaded through the
// browser's block store file (a temporary file, removed at the end). Run:
// out/bin/commtool_bench [count]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench_compare.h"
#include "avl.h"
#include "hashset.h"
#include "storheap.h"
#include "storrun.h"
#include "str.h"

namespace {

using bench_compare::Compare;
using bench_compare::Now;

// One stream of a block store file made for the work: written through `out`, then read back
// through `in`. The file holds 32 MB of data blocks, enough for a million entries of each kind.
struct StoreStream {
  // Passes the address of m_root to the output stream; Reread later opens the input stream from
  // the value held there.
  explicit StoreStream(const char* path) : m_path(path) {
    if (!m_heap.Open(path, 0) || !out.Open(&m_heap, &m_root, kBrNoBlock)) {
      fprintf(stderr, "cannot make the store file %s\n", path);
      exit(2);
    }
  }
  ~StoreStream() {
    // Both streams work on m_heap, so they are closed before it, and the file is removed only
    // after the heap is closed.
    out.Close();
    in.Close();
    m_heap.Close();
    remove(m_path);
  }
  cBrIStreamStore& Reread() {
    // The short circuit matters: the input stream is opened only after the output stream has
    // closed successfully.
    if (!out.Close() || !in.Open(&m_heap, m_root)) {
      fprintf(stderr, "cannot write the store file %s\n", m_path);
      exit(2);
    }
    return in;
  }
  cBrOStreamStore out;
  cBrIStreamStore in;

 private:
  const char* m_path;
  cStoreHeap m_heap;
  uint32_t m_root = kBrNoBlock;
};

const char kStorePath[] = "commtool_bench.bro";

// Multiplying by an odd number maps indices one to one modulo 2^32, but setting the low bit joins
// each even product with the next odd one. That first happens between indices 0 and 244002641, far
// beyond the default count. Zero must not occur because the hash set holds keys as pointers, where
// null means no element.
uint32_t Key(uint32_t i) { return (i * 2654435761u) | 1u; }  // distinct, scattered, never 0

// The sAvlNode must stay the first member, since the tree's callbacks cast between its address and
// that of the whole Node.
struct Node {
  sAvlNode n;
  uint32_t key;
};

struct Tree : cAvlTree {
  std::vector<Node>* pool = nullptr;
  size_t next = 0;
  int Compare(const sAvlNode* node, const void* key) const override {
    // The result comes from comparisons and not from a subtraction, which would wrap for unsigned
    // keys more than half the range apart.
    uint32_t a = reinterpret_cast<const Node*>(node)->key, b = *static_cast<const uint32_t*>(key);
    return a < b ? -1 : a > b ? 1 : 0;
  }
  const void* KeyOf(const sAvlNode* node) const override { return &reinterpret_cast<const Node*>(node)->key; }
  int WriteNode(cOStore& s, const sAvlNode* node) const override {
    return s.WriteULong(reinterpret_cast<const Node*>(node)->key);
  }
  // Hands out pool entries in order and returns null when they run out, which makes Read fail. The
  // pool must be set before Read, but a tree that is only filled and written needs none.
  sAvlNode* ReadNode(cIStore& s) override {
    unsigned long k;
    if (!s.ReadULong(&k) || next >= pool->size()) return nullptr;
    Node& n = (*pool)[next++];
    // Wipes old links and balance, because Insert expects a node with none.
    n = Node{};
    n.key = static_cast<uint32_t>(k);
    return &n.n;
  }
  // The nodes belong to vectors in main, so the tree lets go of them without freeing; ResetNodes
  // alone would leave the three tree pointers set.
  void Forget() {
    ResetNodes(m_root);
    m_root = m_first = m_last = nullptr;
  }
};

// Elements are 32-bit numbers carried in the pointer value itself, so nothing is allocated or
// freed per element.
struct ValueStoreSet : cValueSet {
  ValueStoreSet() : cValueSet(101) {}
  int WriteElement(cOStore& s, const void* e) const override {
    return s.WriteULong(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(e)));
  }
  void* ReadElement(cIStore& s) override {
    unsigned long v;
    // Null stands for a failed read, so a stored 0 could not be told apart from it; Key never
    // produces one.
    return s.ReadULong(&v) ? reinterpret_cast<void*>(static_cast<uintptr_t>(v)) : nullptr;
  }
};

}  // namespace

// Runs each job first on the library's structure and then on the standard one, and prints the
// table at the end. Later jobs use what earlier ones built: the searches need both strings filled,
// and the find, iterate and tree store jobs need the filled containers.
int main(int argc, char** argv) {
  // An argument that is not a number gives 0. The x1M labels are fixed text and stay the same for
  // other counts.
  const uint32_t count = argc > 1 ? static_cast<uint32_t>(strtoul(argv[1], nullptr, 10)) : 1000000u;
  // Results flow into a volatile so the compiler cannot drop the loops as having no effect.
  volatile size_t sink = 0;

  // Strings: building by appends, then searching.
  cStr built;
  std::string sbuilt;
  Compare("cStr append x1M", [&] {
    for (uint32_t i = 0; i < count; ++i) built.Append(i % 7 == 0 ? "needle" : "hay");
  }, [&] {
    for (uint32_t i = 0; i < count; ++i) sbuilt.append(i % 7 == 0 ? "needle" : "hay");
  });
  Compare("cStr find x1000", [&] {
    // The built text has six "hay" between two "needle", while the pattern asks for seven, so each
    // search fails and runs through to the end of the text.
    for (int r = 0; r < 1000; ++r) sink = sink + static_cast<size_t>(built.Find("needlehayhayhayhayhayhayhayneedle", r));
  }, [&] {
    for (int r = 0; r < 1000; ++r) sink = sink + sbuilt.find("needlehayhayhayhayhayhayhayneedle", static_cast<size_t>(r));
  });
  Compare("cStr FindChar scan", [&] {
    // No 'z' occurs in the text, so every call scans all of it from r onwards.
    for (int r = 0; r < 20; ++r) sink = sink + static_cast<size_t>(built.FindChar('z', r));
  }, [&] {
    for (int r = 0; r < 20; ++r) sink = sink + sbuilt.find('z', static_cast<size_t>(r));
  });

  // Hash sets.
  ValueStoreSet set;
  std::unordered_set<uint32_t> uset;
  Compare("cHashSet insert x1M", [&] {
    for (uint32_t i = 0; i < count; ++i) set.Insert(reinterpret_cast<void*>(static_cast<uintptr_t>(Key(i))));
  }, [&] {
    for (uint32_t i = 0; i < count; ++i) uset.insert(Key(i));
  });
  Compare("cHashSet find x1M", [&] {
    for (uint32_t i = 0; i < count; ++i) sink = sink + (set.Find(reinterpret_cast<void*>(static_cast<uintptr_t>(Key(i)))) != nullptr);
  }, [&] {
    for (uint32_t i = 0; i < count; ++i) sink = sink + uset.count(Key(i));
  });
  Compare("cHashSet iterate", [&] {
    sHashSetCursor c;
    for (void* e = set.First(c); e; e = set.Next(c)) sink = sink + reinterpret_cast<uintptr_t>(e);
  }, [&] {
    for (uint32_t v : uset) sink = sink + v;
  });
  // One record holds at most 65535 elements, so the million travel in sets of 62500.
  const uint32_t part = 62500;
  Compare("cHashSet store+reload", [&] {
    // The stream is made inside the timed work, so creating, closing and removing the file count
    // on both sides.
    StoreStream st(kStorePath);
    cBrOStreamStore& out = st.out;
    for (uint32_t base = 0; base < count; base += part) {
      ValueStoreSet piece;
      // The second bound cuts the last piece short: a count of 100000 gives pieces of 62500 and
      // 37500.
      for (uint32_t i = base; i < base + part && i < count; ++i) piece.Insert(reinterpret_cast<void*>(static_cast<uintptr_t>(Key(i))));
      piece.Write(out);
    }
    cBrIStreamStore& in = st.Reread();
    ValueStoreSet back;
    for (uint32_t base = 0; base < count; base += part) back.Read(in);
    sink = sink + back.GetCount();
  }, [&] {
    StoreStream st(kStorePath);
    cBrOStreamStore& out = st.out;
    for (uint32_t base = 0; base < count; base += part) {
      std::unordered_set<uint32_t> piece;
      for (uint32_t i = base; i < base + part && i < count; ++i) piece.insert(Key(i));
      out.BeginRecord("HASHSET");
      unsigned idx = 0;
      for (uint32_t v : piece) {
        out.WriteUInt(idx++);
        out.WriteULong(v);
      }
      // 65535 marks the end of the record; a piece's indices stop at 62499, so none can be
      // mistaken for it.
      out.WriteUInt(65535);
      out.EndRecord();
    }
    cBrIStreamStore& in = st.Reread();
    std::unordered_set<uint32_t> back;
    // Steps exactly like the writing loop, so there is one read for each record written: 16 for a
    // million entries.
    for (uint32_t base = 0; base < count; base += part) {
      in.BeginRecord("HASHSET");
      for (;;) {
        unsigned idx;
        in.ReadUInt(&idx);
        if (idx == 65535) break;
        unsigned long v;
        in.ReadULong(&v);
        back.insert(static_cast<uint32_t>(v));
      }
      in.EndRecord();
    }
    sink = sink + back.size();
  });

  // AVL trees.
  std::vector<Node> nodes(count), reloaded(count);
  Tree tree;
  std::map<uint32_t, uint32_t> map;
  Compare("cAvlTree insert x1M", [&] {
    for (uint32_t i = 0; i < count; ++i) {
      // The key has to be set before Insert, which reads it through KeyOf to find the place.
      nodes[i].key = Key(i);
      tree.Insert(&nodes[i].n);
    }
  }, [&] {
    for (uint32_t i = 0; i < count; ++i) map.emplace(Key(i), i);
  });
  Compare("cAvlTree find x1M", [&] {
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t k = Key(i);
      sink = sink + (tree.Find(&k) != nullptr);
    }
  }, [&] {
    for (uint32_t i = 0; i < count; ++i) sink = sink + map.count(Key(i));
  });
  Compare("cAvlTree iterate in order", [&] {
    // Follows the key-order list links, so no climbing through the tree is needed.
    for (sAvlNode* n = tree.GetFirst(); n; n = n->next) sink = sink + reinterpret_cast<Node*>(n)->key;
  }, [&] {
    for (auto& kv : map) sink = sink + kv.first;
  });
  Compare("cAvlTree store+reload", [&] {
    StoreStream st(kStorePath);
    tree.Write(st.out);
    cBrIStreamStore& in = st.Reread();
    Tree back;
    back.pool = &reloaded;
    back.Read(in);
    // next counts the pool entries handed out, which is the number of nodes read back.
    sink = sink + back.next;
    back.Forget();
  }, [&] {
    StoreStream st(kStorePath);
    cBrOStreamStore& out = st.out;
    // Same layout as cAvlTree::Write: a running index before each key, then -1, so both sides
    // store the same data.
    out.BeginRecord("AVLTREE");
    long idx = 0;
    for (auto& kv : map) {
      out.WriteLong(idx++);
      out.WriteULong(kv.first);
    }
    out.WriteLong(-1);
    out.EndRecord();
    cBrIStreamStore& in = st.Reread();
    std::map<uint32_t, uint32_t> back;
    in.BeginRecord("AVLTREE");
    for (;;) {
      long i;
      in.ReadLong(&i);
      if (i == -1) break;
      unsigned long v;
      in.ReadULong(&v);
      // The keys were written in ascending order, so the end is the right hint and each insertion
      // takes amortized constant time.
      back.emplace_hint(back.end(), static_cast<uint32_t>(v), 0);
    }
    in.EndRecord();
    sink = sink + back.size();
  });
  tree.Forget();

  bench_compare::PrintRows(28);
  printf("(%u entries; ratio = ours / std)\n", count);
  // Using the sum in the exit status gives it one more visible use; the status is 1 only if the
  // sum happens to be 42.
  return sink == 42 ? 1 : 0;
}
