// cAvlTree: a height-balanced tree of caller-owned nodes, threaded in key order. Equal keys are
// kept, in descending order of their nodes' addresses.
#pragma once

#include <cstdint>

#include "commtool.h"

// Forms the base of a tree that knows nothing of its keys: a concrete tree supplies Compare and
// KeyOf, which have no body here. The left and right links form the tree, while next and prev form
// the thread, so a caller can start at GetFirst and follow next without descending.
class cIStore;
class cOStore;

struct sAvlNode {
  sAvlNode* next;
  sAvlNode* prev;
  sAvlNode* left;
  sAvlNode* right;
  int16_t balance;
};

class cAvlTree {
 public:
  cAvlTree() : m_root(nullptr), m_first(nullptr), m_last(nullptr) {}

  virtual sAvlNode* ReadNode(cIStore& store);
  virtual int WriteNode(cOStore& store, const sAvlNode* node) const;
  virtual int Compare(const sAvlNode* node, const void* key) const = 0;
  virtual const void* KeyOf(const sAvlNode* node) const = 0;

  void Insert(sAvlNode* node);
  sAvlNode* Remove(sAvlNode* node);
  sAvlNode* Find(const void* key) const;
  static void ResetNodes(sAvlNode* subtreeRoot);
  int Write(cOStore& store) const;
  int Read(cIStore& store);

  sAvlNode* GetRoot() const { return m_root; }
  sAvlNode* GetFirst() const { return m_first; }
  sAvlNode* GetLast() const { return m_last; }

 protected:
  // Protected and not virtual, so a tree cannot be deleted through a cAvlTree pointer.
  ~cAvlTree() {}
  struct Walk;
  bool GoesLeft(const sAvlNode* visited, const Walk& w) const;
  bool InsertAt(sAvlNode*& link, Walk& w);
  bool RemoveAt(sAvlNode*& link, Walk& w);

  sAvlNode* m_root;
  sAvlNode* m_first;
  sAvlNode* m_last;
};
