// The store records of the two list kinds (see listrec.h).
#include "listrec.h"

#include "hashstr.h"

// Each step doubles the hash and adds the character as a signed value, wrapping modulo 2^32: "ab"
// gives 97 * 2 + 98 = 292. A null or empty text hashes to 0.
uint32_t HashString(const char* text) {
  uint32_t h = 0;
  for (const char* p = text; p && *p; ++p) h = h * 2 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
  return h;
}

// ---- cOList ----

void cOList::Append(cOListNode* node) {
  // The list object itself is the ring's end marker, so an empty list needs no special case: prev
  // is then the list, and prev->next sets the list's own next. The old tail must be linked before
  // prev is overwritten.
  node->next = this;
  node->prev = prev;
  prev->next = node;
  prev = node;
}

cOListNode* cOList::Remove(cOListNode* node) {
  node->prev->next = node->next;
  node->next->prev = node->prev;
  // Linking the node to itself makes a second Remove harmless. The caller now owns the node.
  node->next = node->prev = node;
  return node;
}

void cOList::DeleteAll() {
  while (next != this) delete Remove(next);
}

int cOList::GetCount() const {
  int n = 0;
  for (const cOListNode* p = next; p != this; p = p->next) ++n;
  return n;
}

// ---- records ----

namespace {

// Writes the tag, then each element behind its index, then -1: two elements a and b give 0 a 1 b
// -1. A failed write stops the walk and leaves the record unended.
template <class Walk>
int ListRecWrite(cOStore& store, const char* tag, Walk walk) {
  if (!store.BeginRecord(tag)) return 0;
  long index = 0;
  if (!walk([&](auto writeOne) { return store.WriteLong(index++) && writeOne(); })) return 0;
  if (!store.WriteLong(-1)) return 0;
  return store.EndRecord();
}

template <class Make, class ReadOne, class Append, class Discard>
int ListRecRead(cIStore& store, const char* tag, Make make, ReadOne readOne, Append append, Discard discard) {
  if (!store.BeginRecord(tag)) return 0;
  for (long expected = 0;; ++expected) {
    long n = 0;
    if (!store.ReadLong(&n)) return 0;
    if (n == -1) return store.EndRecord();
    // Indices must run 0, 1, 2 without gaps. Elements appended before a failure stay in the list.
    if (n != expected) return store.Fail();
    auto* element = make();
    if (!element) return 0;
    if (!readOne(store, element)) {
      // The element is not in the list yet, so nobody else would free it.
      discard(element);
      return 0;
    }
    append(element);
  }
}

}  // namespace

int WriteDListRecord(cOStore& store, const cDList& list, const std::function<int(cOStore&, sDListNode*)>& writeElement) {
  return ListRecWrite(store, "DLIST", [&](auto each) {
    // The next link is read after writeElement returns, so the callback must not unlink or free
    // the node.
    for (sDListNode* n = list.GetHead(); n; n = n->next)
      if (!each([&] { return writeElement(store, n); })) return false;
    return true;
  });
}

int ReadDListRecord(cIStore& store, cDList& list, const std::function<sDListNode*()>& makeElement,
                    const std::function<int(cIStore&, sDListNode*)>& readElement,
                    const std::function<void(sDListNode*)>& discardElement) {
  return ListRecRead(store, "DLIST", makeElement, readElement, [&](sDListNode* n) { list.AddTail(n); },
                     [&](sDListNode* n) { discardElement(n); });
}

int WriteOListRecord(cOStore& store, cOList& list, const std::function<int(cOStore&, cOListNode*)>& writeElement) {
  return ListRecWrite(store, "OLIST", [&](auto each) {
    for (cOListNode* n = list.First(); n; n = list.Next(n))
      if (!each([&] { return writeElement(store, n); })) return false;
    return true;
  });
}

int ReadOListRecord(cIStore& store, cOList& list, const std::function<cOListNode*()>& makeElement,
                    const std::function<int(cIStore&, cOListNode*)>& readElement) {
  // A half-read node is freed with plain delete, so makeElement must return nodes made with new.
  return ListRecRead(store, "OLIST", makeElement, readElement, [&](cOListNode* n) { list.Append(n); },
                     [](cOListNode* n) { delete n; });
}
