// The intrusive doubly linked list (see dlist.h).
#include "dlist.h"

// Links the caller's nodes through their own next and prev pointers, so the list allocates and
// frees nothing. A null prev marks the head and a null next the tail, and insertion or removal at
// an end moves m_head or m_tail. Membership isn't checked: a node must be unlinked before it is
// added again.
cDList& cDList::AddHead(sDListNode* node) {
  node->prev = nullptr;
  node->next = m_head;
  if (m_head)
    m_head->prev = node;
  else
    m_tail = node;
  m_head = node;
  return *this;
}

void cDList::AddTail(sDListNode* node) {
  node->next = nullptr;
  node->prev = m_tail;
  if (m_tail)
    m_tail->next = node;
  else
    m_head = node;
  m_tail = node;
}

sDListNode* cDList::InsertBefore(sDListNode* existing, sDListNode* node) {
  if (!existing || existing == m_head) {
    AddHead(node);
    return node;
  }
  node->next = existing;
  node->prev = existing->prev;
  // existing->prev can't be null here, since the head was handled above.
  existing->prev->next = node;
  existing->prev = node;
  return node;
}

sDListNode* cDList::InsertAfter(sDListNode* after, sDListNode* node) {
  // The list itself, seen as a node, stands for the place before the head, as null does.
  if (!after || after == AsNode()) {
    AddHead(node);
    return node;
  }
  node->prev = after;
  node->next = after->next;
  if (after->next)
    after->next->prev = node;
  else
    m_tail = node;
  after->next = node;
  return node;
}

sDListNode* cDList::Remove(sDListNode* node) {
  if (node->prev)
    node->prev->next = node->next;
  else
    m_head = node->next;
  if (node->next)
    node->next->prev = node->prev;
  else
    m_tail = node->prev;
  node->next = nullptr;
  node->prev = nullptr;
  return node;
}

int cDList::GetCount() const {
  int n = 0;
  for (sDListNode* p = m_head; p; p = p->next) ++n;
  return n;
}
