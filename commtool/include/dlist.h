// cDList: the intrusive doubly linked list. Every node begins with next and prev pointers; the
// list's first field is its head, so the list itself can stand in for the node before the first.
#pragma once

#include "commtool.h"

struct sDListNode {
  sDListNode* next;
  sDListNode* prev;
};

class cDList {
 public:
  cDList() : m_head(nullptr), m_tail(nullptr) {}
  cDList& AddHead(sDListNode* node);
  void AddTail(sDListNode* node);
  sDListNode* InsertBefore(sDListNode* existing, sDListNode* node);
  sDListNode* InsertAfter(sDListNode* after, sDListNode* node);
  sDListNode* Remove(sDListNode* node);
  int GetCount() const;
  sDListNode* GetHead() const { return m_head; }
  sDListNode* GetTail() const { return m_tail; }
  // The list seen as the node before its first node (InsertAfter at the head).
  sDListNode* AsNode() { return reinterpret_cast<sDListNode*>(this); }

 private:
  sDListNode* m_head;
  sDListNode* m_tail;
};
