// The store records of the two list kinds: "DLIST" for cDList and "OLIST" for cOList. The record
// holds, for each element in list order, its index (0, 1, 2, ...) as a long, then the element's
// own contents; -1 ends it. Reading appends the elements read and stops with false at a missing
// tag, an index out of sequence (keeping the elements read before it) or a failing element.
#pragma once

#include <functional>

#include "dlist.h"
#include "olist.h"
#include "store.h"

int WriteDListRecord(cOStore& store, const cDList& list, const std::function<int(cOStore&, sDListNode*)>& writeElement);
// A cDList does not own its nodes: `discardElement` takes back a node whose read failed.
int ReadDListRecord(cIStore& store, cDList& list, const std::function<sDListNode*()>& makeElement,
                    const std::function<int(cIStore&, sDListNode*)>& readElement,
                    const std::function<void(sDListNode*)>& discardElement);
int WriteOListRecord(cOStore& store, cOList& list, const std::function<int(cOStore&, cOListNode*)>& writeElement);
int ReadOListRecord(cIStore& store, cOList& list, const std::function<cOListNode*()>& makeElement,
                    const std::function<int(cIStore&, cOListNode*)>& readElement);
