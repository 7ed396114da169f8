// cOList: the circular owning list. The list object is its own sentinel: its links point to the
// last and first nodes, and a walk ends when it comes back to the list. Appending links a node
// before the head (at the end); DeleteAll destroys and frees every node.
#pragma once

class cOListNode {
 public:
  cOListNode() : next(this), prev(this) {}
  virtual ~cOListNode() {}
  cOListNode(const cOListNode&) = delete;
  cOListNode& operator=(const cOListNode&) = delete;
  cOListNode* next;
  cOListNode* prev;
};

class cOList : public cOListNode {
 public:
  cOList() {}
  ~cOList() override { DeleteAll(); }
  void Append(cOListNode* node);
  cOListNode* Remove(cOListNode* node);
  void DeleteAll();
  cOListNode* First() { return next == this ? nullptr : next; }
  // The node after `node`, null at the end.
  cOListNode* Next(cOListNode* node) { return node->next == this ? nullptr : node->next; }
  int GetCount() const;
};
