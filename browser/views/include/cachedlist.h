// Cached lists: a forward-only list of the source index (first element, next element) made
// countable and indexable. The list remembers the element its last access reached, so walking the
// rows of a list box in order costs one step per row; going backwards starts again from the first
// element. The count, once established, is kept for the list object's life: callers take a new
// list object after the database changed.
#pragma once

#include <cstdint>

#include "countptr.h"

// Element: the list's own element type; Iface: the counted interface an element shows callers.
template <class Element, class Iface>
class tCachedList : public cCountedObject {
 public:
  uint32_t GetCount() {
    if (!m_countKnown) {
      if (!m_cursor) {
        m_cursor = First();
        m_cursorIndex = 0;
      }
      uint32_t n = 0;
      if (m_cursor) {
        n = m_cursorIndex + 1;
        for (Element* e = Next(m_cursor); e; e = Next(e)) ++n;
      }
      m_count = n;
      m_countKnown = 1;
    }
    return m_count;
  }

  int IsEmpty() {
    if (m_cursor) return 0;
    if (m_countKnown) return 1;
    m_cursor = First();
    m_cursorIndex = 0;
    if (m_cursor) return 0;
    m_countKnown = 1;
    m_count = 0;
    return 1;
  }

  // 1 and `out` given the element's interface, or 0 with `out` untouched.
  int GetAt(uint32_t index, cIfacePtr<Iface>* out) {
    Element* e = Seek(index);
    if (!e) return 0;
    out->Assign(InterfaceOf(e));
    return 1;
  }

  // The element at the index, or null past the end (which fixes the count, the cursor staying).
  Element* Seek(uint32_t index) {
    if (m_countKnown && m_count <= index) return nullptr;
    if (!m_cursor || m_cursorIndex > index) {
      m_cursor = First();
      m_cursorIndex = 0;
      if (!m_cursor) {
        m_countKnown = 1;
        m_count = 0;
        return nullptr;
      }
    }
    Element* at = m_cursor;
    uint32_t i = m_cursorIndex;
    while (i < index) {
      Element* next = Next(at);
      if (!next) {
        m_countKnown = 1;
        m_count = i + 1;
        return nullptr;
      }
      at = next;
      ++i;
    }
    m_cursor = at;
    m_cursorIndex = i;
    return at;
  }

 protected:
  virtual Element* First() = 0;
  virtual Element* Next(Element* element) = 0;
  virtual Iface* InterfaceOf(Element* element) = 0;

 private:
  int32_t m_countKnown = 0;
  uint32_t m_count = 0;
  uint32_t m_cursorIndex = 0;
  Element* m_cursor = nullptr;
};
