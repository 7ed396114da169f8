// cAvlTree: classic AVL insertion and removal over caller-owned nodes, with the key-order thread.
// The scratch state of one insert or remove lives in a per-call record.
#include "avl.h"

#include "dbgutil.h"
#include "store.h"

// Keeps caller-owned nodes in a height-balanced tree and, at the same time, in a doubly linked
// list in key order. Insert and Remove descend recursively from the root, passing each parent's
// link by reference so that a rotation can replace the subtree's top, and the returned flag tells
// the level above whether the height changed. The list links are changed only after the tree step
// succeeds. Balance is the right height minus the left, kept between -1 and 1. A node's key must
// not change while it is linked, because Remove finds the node by descending with that key.
static const char kSrcAvl[] = "avl.cpp";

// Insert takes its list neighbours from pred and succ; RemoveAt leaves both alone, since Remove
// reads the neighbours from the node's own links.
struct cAvlTree::Walk {
  sAvlNode* node;
  const void* key;
  sAvlNode* pred;
  sAvlNode* succ;
  bool failed;
};

namespace {

// Called once the left subtree of p has lost a level; true means p's subtree became shorter too,
// so the level above must rebalance in turn.
bool BalanceLeftShrunk(sAvlNode*& p) {
  sAvlNode* t = p;
  switch (t->balance) {
    case -1:
      t->balance = 0;
      return true;
    case 0:
      t->balance = 1;
      return false;
    default: {
      sAvlNode* r = t->right;
      if (r->balance >= 0) {
        t->right = r->left;
        r->left = t;
        p = r;
        // An even r keeps the height: with t's left at height 1 and both of r's subtrees at 2, the
        // total is 4 before and after, so rebalancing stops.
        if (r->balance == 0) {
          t->balance = 1;
          r->balance = -1;
          return false;
        }
        t->balance = 0;
        r->balance = 0;
        return true;
      }
      sAvlNode* rl = r->left;
      r->left = rl->right;
      rl->right = r;
      t->right = rl->left;
      rl->left = t;
      // rl's left subtree went to t and its right to r, so the side given the shorter one leans
      // away: rl at 1 leaves t at -1 and r at 0.
      t->balance = rl->balance == 1 ? -1 : 0;
      r->balance = rl->balance == -1 ? 1 : 0;
      rl->balance = 0;
      p = rl;
      return true;
    }
  }
}

// Mirror image of BalanceLeftShrunk, with the same meaning of the result.
bool BalanceRightShrunk(sAvlNode*& p) {
  sAvlNode* t = p;
  switch (t->balance) {
    case 1:
      t->balance = 0;
      return true;
    case 0:
      t->balance = -1;
      return false;
    default: {
      sAvlNode* l = t->left;
      if (l->balance <= 0) {
        t->left = l->right;
        l->right = t;
        p = l;
        if (l->balance == 0) {
          t->balance = -1;
          l->balance = 1;
          return false;
        }
        t->balance = 0;
        l->balance = 0;
        return true;
      }
      sAvlNode* lr = l->right;
      l->right = lr->left;
      lr->left = l;
      t->left = lr->right;
      lr->right = t;
      t->balance = lr->balance == -1 ? 1 : 0;
      l->balance = lr->balance == 1 ? -1 : 0;
      lr->balance = 0;
      p = lr;
      return true;
    }
  }
}

// Unlinks the rightmost node of a subtree into *out; answers whether the subtree shrank.
bool RemoveMax(sAvlNode*& p, sAvlNode** out) {
  if (!p->right) {
    *out = p;
    // p is the parent's link, so this unhooks the node; having no right child, it can be replaced
    // by its left subtree.
    p = p->left;
    return true;
  }
  if (RemoveMax(p->right, out)) return BalanceRightShrunk(p);
  return false;
}

}  // namespace

sAvlNode* cAvlTree::ReadNode(cIStore&) { return nullptr; }
int cAvlTree::WriteNode(cOStore&, const sAvlNode*) const { return 0; }

// Equal keys: a visited node at a lower address sorts after the moving node.
bool cAvlTree::GoesLeft(const sAvlNode* visited, const Walk& w) const {
  int c = Compare(visited, w.key);
  if (c > 0) return true;
  if (c < 0) return false;
  // The address breaks ties, giving equal keys one fixed order, so RemoveAt can reach the exact
  // node among duplicates.
  return visited < w.node;
}

// Returns whether the subtree at link grew taller. The node's left, right and balance are not set
// here, so they must come in as null and 0.
bool cAvlTree::InsertAt(sAvlNode*& link, Walk& w) {
  if (!link) {
    link = w.node;
    return true;
  }
  sAvlNode* t = link;
  if (t == w.node) {
    AssertionFailed(nullptr, kSrcAvl, 120);
    // The false result stops rebalancing on every level above, so meeting the node again leaves
    // the tree as it was.
    w.failed = true;
    return false;
  }
  if (GoesLeft(t, w)) {
    // The last node where the descent turned left is the successor, and the last where it turned
    // right is the predecessor.
    w.succ = t;
    if (!InsertAt(t->left, w)) return false;
    if (t->balance == 1) {
      t->balance = 0;
      return false;
    }
    if (t->balance == 0) {
      t->balance = -1;
      return true;
    }
    sAvlNode* l = t->left;
    if (l->balance == -1) {
      t->left = l->right;
      l->right = t;
      t->balance = 0;
      link = l;
    } else {
      sAvlNode* lr = l->right;
      l->right = lr->left;
      lr->left = l;
      t->left = lr->right;
      lr->right = t;
      // If lr leaned left (-1), its shorter right subtree is now under t, so t becomes 1 and l 0;
      // a freshly inserted lr at 0 leaves both even.
      t->balance = lr->balance == -1 ? 1 : 0;
      l->balance = lr->balance == 1 ? -1 : 0;
      link = lr;
    }
    link->balance = 0;
    return false;
  }
  w.pred = t;
  if (!InsertAt(t->right, w)) return false;
  if (t->balance == -1) {
    t->balance = 0;
    return false;
  }
  if (t->balance == 0) {
    t->balance = 1;
    return true;
  }
  sAvlNode* r = t->right;
  if (r->balance == 1) {
    t->right = r->left;
    r->left = t;
    t->balance = 0;
    link = r;
  } else {
    sAvlNode* rl = r->left;
    r->left = rl->right;
    rl->right = r;
    t->right = rl->left;
    rl->left = t;
    t->balance = rl->balance == 1 ? -1 : 0;
    r->balance = rl->balance == -1 ? 1 : 0;
    link = rl;
  }
  link->balance = 0;
  return false;
}

void cAvlTree::Insert(sAvlNode* node) {
  Walk w{node, KeyOf(node), nullptr, nullptr, false};
  InsertAt(m_root, w);
  if (w.failed) return;
  node->next = w.succ;
  if (w.succ)
    w.succ->prev = node;
  else
    m_last = node;
  node->prev = w.pred;
  if (w.pred)
    w.pred->next = node;
  else
    m_first = node;
}

bool cAvlTree::RemoveAt(sAvlNode*& link, Walk& w) {
  sAvlNode* t = link;
  if (!t) {
    w.failed = true;
    return false;
  }
  if (t == w.node) {
    if (!t->right) {
      link = t->left;
      return true;
    }
    if (!t->left) {
      link = t->right;
      return true;
    }
    sAvlNode* m = nullptr;
    bool shrunk = RemoveMax(t->left, &m);
    // Read t->left only after RemoveMax, which may have rebalanced that subtree or emptied it when
    // m was its only node.
    m->left = t->left;
    m->right = t->right;
    // m takes over t's balance from before the removal, and BalanceLeftShrunk then accounts for
    // the lost level.
    m->balance = t->balance;
    link = m;
    return shrunk ? BalanceLeftShrunk(link) : false;
  }
  if (GoesLeft(t, w)) {
    if (RemoveAt(t->left, w)) return BalanceLeftShrunk(link);
    return false;
  }
  if (RemoveAt(t->right, w)) return BalanceRightShrunk(link);
  return false;
}

sAvlNode* cAvlTree::Remove(sAvlNode* node) {
  Walk w{node, KeyOf(node), nullptr, nullptr, false};
  RemoveAt(m_root, w);
  if (w.failed) {
    AssertionFailed(nullptr, kSrcAvl, 240);
    return nullptr;
  }
  sAvlNode* prev = node->prev;
  sAvlNode* next = node->next;
  if (next)
    next->prev = prev;
  else
    m_last = prev;
  if (prev)
    prev->next = next;
  else
    m_first = next;
  // Cleared links and balance are what InsertAt relies on, so the node can be inserted again at
  // once.
  node->next = node->prev = node->left = node->right = nullptr;
  node->balance = 0;
  return node;
}

sAvlNode* cAvlTree::Find(const void* key) const {
  sAvlNode* t = m_root;
  while (t) {
    int c = Compare(t, key);
    // Among equal keys this is the one met first from the root, not necessarily the first in list
    // order.
    if (c == 0) return t;
    t = c > 0 ? t->left : t->right;
  }
  return nullptr;
}

// Children are visited before the links to them are cleared. The tree's own root, first and last
// pointers are left for the caller to reset.
void cAvlTree::ResetNodes(sAvlNode* n) {
  if (!n) return;
  ResetNodes(n->left);
  ResetNodes(n->right);
  n->next = n->prev = n->left = n->right = nullptr;
  n->balance = 0;
}

// Two nodes are stored as 0, node, 1, node, -1; an empty tree is just the -1.
int cAvlTree::Write(cOStore& store) const {
  if (!store.BeginRecord("AVLTREE")) return 0;
  long index = 0;
  for (const sAvlNode* n = m_first; n; n = n->next, ++index) {
    if (!store.WriteLong(index)) return 0;
    if (!WriteNode(store, n)) return 0;
  }
  if (!store.WriteLong(-1)) return 0;
  return store.EndRecord();
}

int cAvlTree::Read(cIStore& store) {
  if (!store.BeginRecord("AVLTREE")) return 0;
  long count = 0;
  for (;;) {
    long index;
    if (!store.ReadLong(&index)) return 0;
    if (index == -1) return store.EndRecord();
    if (index != count) return store.Fail();
    sAvlNode* n = ReadNode(store);
    if (!n) return 0;
    // Nodes are added to whatever the tree already holds, and those inserted before a later
    // failure stay in it.
    Insert(n);
    ++count;
  }
}
