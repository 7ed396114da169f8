// Collections: arrays, lists and maps, as templates and as the named classes of common element
// types. Lists and maps are walked with POSITION values (NULL after the last element).
//
// Arrays grow as SetSize says: a grow-by of 0 (the default) lets the array pick its step (an
// eighth of its size, at least 4 and at most 1024 elements); any other grow-by is the step. An
// index outside the array throws CNotSupportedException (the elements are never read or written
// out of bounds).
//
// Maps hash their keys into a table of 17 buckets unless InitHashTable asks for another size (a
// prime a little above the expected count is best); GetStartPosition / GetNextAssoc visit every
// pair once, bucket by bucket.
//
// Serialize writes the element count (CArchive::WriteCount) and the elements: numbers
// little-endian, strings, objects (CArchive::WriteObject), points, sizes, rectangles and times.
// Other element types need a SerializeElements of their own; without one, Serialize throws
// CNotSupportedException.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "appfw/archive.h"
#include "appfw/config.h"
#include "appfw/exception.h"
#include "appfw/object.h"
#include "appfw/string.h"

// ---- element helpers (a program may overload them for its own types) ----

template <class TYPE>
inline void AfxSerializeElement(CArchive& ar, TYPE& v) {
  using T = std::remove_cv_t<TYPE>;
  // Exactly one branch is compiled for each element type, picked by its type traits. The
  // unsupported cases throw at run time instead of stopping the build: Serialize is virtual, so it
  // is normally compiled for every collection, including those whose elements are never archived.
  if constexpr (std::is_same_v<T, bool>) {
    if (ar.IsStoring()) ar << v; else ar >> v;
  } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    // Sized by the type: 1, 2, 4 or 8 bytes.
    if constexpr (sizeof(T) == 1) {
      // Integers and enums travel through the unsigned type of their size, so the bit pattern
      // survives: a short of -2 is written as 0xFFFE and cast back to -2. The temporary is filled
      // from v even when loading, so v must already hold a value.
      BYTE b = (BYTE)v;
      if (ar.IsStoring()) ar << b; else { ar >> b; v = (T)b; }
    } else if constexpr (sizeof(T) == 2) {
      WORD w = (WORD)v;
      if (ar.IsStoring()) ar << w; else { ar >> w; v = (T)w; }
    } else if constexpr (sizeof(T) == 4) {
      DWORD d = (DWORD)v;
      if (ar.IsStoring()) ar << d; else { ar >> d; v = (T)d; }
    } else {
      ULONGLONG q = (ULONGLONG)v;
      if (ar.IsStoring()) ar << q; else { ar >> q; v = (T)q; }
    }
  } else if constexpr (std::is_floating_point_v<T>) {
    if (ar.IsStoring()) ar << v; else ar >> v;
  } else if constexpr (std::is_pointer_v<T>) {
    using P = std::remove_cv_t<std::remove_pointer_t<T>>;
    // P must be a complete class here, because is_base_of needs its definition to see whether it
    // derives from CObject.
    if constexpr (std::is_base_of_v<CObject, P>) {
      if (ar.IsStoring()) {
        ar.WriteObject(v);
      } else {
        // ReadObject is given no expected class, so the stored class is checked afterwards with
        // dynamic_cast. A null result passes the check and is stored as a null pointer; an object
        // that is not a P raises badClass before v is touched.
        CObject* pOb = ar.ReadObject(nullptr);
        if (pOb != nullptr && dynamic_cast<P*>(pOb) == nullptr) {
          AfxThrowArchiveException(CArchiveException::badClass, ar.GetErrorName());
        }
        v = static_cast<T>(pOb);
      }
    } else {
      AfxThrowNotSupportedException();  // a plain pointer has no contents to write
    }
  } else if constexpr (requires(CArchive& a, T& x) {
                         // Both operators must exist for the type. One that can be written but not
                         // read back falls through to the throwing branch.
                         a << x;
                         a >> x;
                       }) {
    if (ar.IsStoring()) ar << v; else ar >> v;
  } else {
    AfxThrowNotSupportedException();
  }
}

template <class TYPE>
inline void AFXAPI SerializeElements(CArchive& ar, TYPE* pElements, int nCount) {
  // Elements are handled one after another and no count is written here; the collections store
  // their own count first. They call this with TYPE spelled out, so a replacement has to be a
  // template or a specialization, as a plain function would not be considered. A count of 0
  // touches neither the archive nor pElements.
  for (int i = 0; i < nCount; ++i) AfxSerializeElement(ar, pElements[i]);
}

template <class TYPE, class ARG_TYPE>
inline BOOL AFXAPI CompareElements(const TYPE* pElement1, const ARG_TYPE* pElement2) {
  // Needs an operator== between the two types. Pointers are therefore compared by address, not by
  // what they point to. In a map, keys that compare equal here must also give the same HashKey
  // value, or a lookup would search the wrong bucket.
  return *pElement1 == *pElement2;
}

// Hash values of keys: numbers and pointers by their value without the low four bits, strings
// character by character (h = h * 33 + c).
template <class ARG_KEY>
inline UINT AFXAPI HashKey(ARG_KEY key) {
  using K = std::remove_cv_t<std::remove_reference_t<ARG_KEY>>;
  if constexpr (std::is_same_v<K, CString>) {
    // Hashing the characters makes a CString key and an LPCTSTR key with the same text land in the
    // same bucket, which the string maps rely on: they store one type and are searched with the
    // other.
    return HashKey<LPCTSTR>((LPCTSTR)key);
  } else if constexpr (std::is_pointer_v<K>) {
    // The narrowing to UINT can drop high address bits. That affects how well the keys spread, not
    // the result of a lookup, since the keys themselves are compared afterwards.
    return (UINT)((UINT_PTR)(const void*)key >> 4);
  } else {
    // Sixteen neighbouring numbers share one hash value: 32 to 47 all give 2. For example 0x1234
    // gives 0x123 = 291, which is bucket 2 of 17.
    return (UINT)((UINT_PTR)key >> 4);
  }
}

// This specialization hashes the text. Without it an LPCTSTR would take the pointer branch above,
// and equal strings at different addresses would not find each other.
template <>
inline UINT AFXAPI HashKey<LPCTSTR>(LPCTSTR key) {
  // For "ab" the steps are 97, then 97 * 33 + 98 = 3299, which is bucket 1 of 17. NULL and the
  // empty string both give 0.
  UINT nHash = 0;
  if (key != nullptr) {
    while (*key) nHash = (nHash << 5) + nHash + (UINT)*key++;
  }
  return nHash;
}

// ---- CArray ----

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
public:
  // No memory is taken until the first SetSize with a size above 0.
  CArray() : m_pData(nullptr), m_nSize(0), m_nMaxSize(0), m_nGrowBy(0) {}
  // Runs the element destructors and frees the buffer. Elements that are plain pointers have no
  // destructor, so the objects they point to stay with whoever owns them.
  ~CArray() override { SetSize(0, -1); }

  int GetSize() const { return m_nSize; }
  int GetCount() const { return m_nSize; }
  BOOL IsEmpty() const { return m_nSize == 0; }
  // -1 for an empty array, so a loop running up to and including this bound does nothing.
  int GetUpperBound() const { return m_nSize - 1; }

  // New elements are default values; removed ones are destroyed. nGrowBy -1 keeps the step.
  void SetSize(int nNewSize, int nGrowBy = -1) {
    // The step stays in force for later calls, also after the array has been emptied.
    if (nGrowBy >= 0) m_nGrowBy = nGrowBy;
    if (nNewSize < 0) AfxThrowNotSupportedException();
    if (nNewSize == 0) {
      // The buffer is raw storage from operator new, so the elements have to be destroyed by hand
      // before it is released.
      Destroy(m_pData, m_nSize);
      ::operator delete(m_pData);
      m_pData = nullptr;
      m_nSize = m_nMaxSize = 0;
    } else if (m_pData == nullptr) {
      // The first allocation takes the larger of the size and the step. With a step of 0, one Add
      // on an empty array allocates a single slot; with a step of 50 it allocates 50.
      int alloc = nNewSize > m_nGrowBy ? nNewSize : m_nGrowBy;
      m_pData = Allocate(alloc);
      Construct(m_pData, nNewSize);
      m_nSize = nNewSize;
      m_nMaxSize = alloc;
    } else if (nNewSize <= m_nMaxSize) {
      // There is room already, so no element moves. Growing constructs the new slots and shrinking
      // destroys the dropped ones, while the capacity stays as it was.
      if (nNewSize > m_nSize) {
        Construct(m_pData + m_nSize, nNewSize - m_nSize);
      } else {
        Destroy(m_pData + nNewSize, m_nSize - nNewSize);
      }
      m_nSize = nNewSize;
    } else {
      int grow = m_nGrowBy;
      if (grow == 0) {
        // With the default step, a full array of 100 elements grows by 100 / 8 = 12 to 112 slots.
        // One of 10 elements would get 1, which is raised to 4, giving 14.
        grow = m_nSize / 8;
        grow = grow < 4 ? 4 : (grow > 1024 ? 1024 : grow);
      }
      int newMax = m_nMaxSize + grow;
      // A jump larger than the step gets exactly the size asked for.
      if (newMax < nNewSize) newMax = nNewSize;
      TYPE* p = Allocate(newMax);
      for (int i = 0; i < m_nSize; ++i) {
        // Each element is moved into the raw new slot and its old shell destroyed at once, so the
        // old buffer holds no live elements when it is released. Pointers and references to
        // elements taken earlier are invalid from here on.
        new (&p[i]) TYPE(std::move(m_pData[i]));
        m_pData[i].~TYPE();
      }
      ::operator delete(m_pData);
      m_pData = p;
      Construct(m_pData + m_nSize, nNewSize - m_nSize);
      m_nSize = nNewSize;
      m_nMaxSize = newMax;
    }
  }

  // Gives back the room beyond the elements.
  void FreeExtra() {
    // Covers the array that has no buffer too, as both numbers are 0 then.
    if (m_nSize == m_nMaxSize) return;
    // With no elements left the buffer becomes null, which sends the next SetSize down the
    // first-allocation path.
    TYPE* p = m_nSize > 0 ? Allocate(m_nSize) : nullptr;
    for (int i = 0; i < m_nSize; ++i) {
      new (&p[i]) TYPE(std::move(m_pData[i]));
      m_pData[i].~TYPE();
    }
    ::operator delete(m_pData);
    m_pData = p;
    m_nMaxSize = m_nSize;
  }
  void RemoveAll() { SetSize(0, -1); }

  // The element accessors pass their index through Checked. The reference they return lasts until
  // the array reallocates, shrinks past it or is emptied.
  const TYPE& GetAt(int nIndex) const { return m_pData[Checked(nIndex)]; }
  TYPE& GetAt(int nIndex) { return m_pData[Checked(nIndex)]; }
  void SetAt(int nIndex, ARG_TYPE newElement) { m_pData[Checked(nIndex)] = newElement; }
  const TYPE& ElementAt(int nIndex) const { return m_pData[Checked(nIndex)]; }
  TYPE& ElementAt(int nIndex) { return m_pData[Checked(nIndex)]; }
  // Gives the raw buffer without any index check, and null while nothing is allocated. Only the
  // first m_nSize slots hold constructed elements.
  const TYPE* GetData() const { return m_pData; }
  TYPE* GetData() { return m_pData; }
  const TYPE& operator[](int nIndex) const { return GetAt(nIndex); }
  TYPE& operator[](int nIndex) { return ElementAt(nIndex); }

  // Sets an element, growing the array to reach it.
  void SetAtGrow(int nIndex, ARG_TYPE newElement) {
    if (nIndex < 0) AfxThrowNotSupportedException();
    // Slots skipped on the way become default values: setting index 10 in an array of 3 leaves
    // indexes 3 to 9 default.
    if (nIndex >= m_nSize) {
      TYPE copy(newElement);  // the argument may be an element that moves
      SetSize(nIndex + 1, -1);
      m_pData[nIndex] = std::move(copy);
    } else {
      // Nothing is reallocated in this branch, so the argument can be assigned directly even if it
      // refers to an element of this array.
      m_pData[nIndex] = newElement;
    }
  }
  int Add(ARG_TYPE newElement) {
    int nIndex = m_nSize;
    SetAtGrow(nIndex, newElement);
    return nIndex;
  }
  // Appends the other array's elements; answers the index of the first one appended.
  int Append(const CArray& src) {
    int nOldSize = m_nSize;
    // Appending an array to itself goes through a copy. Otherwise SetSize would change src.m_nSize
    // as well, and the loop below would run past the original elements.
    if (&src == this) {
      CArray copy;
      copy.Copy(src);
      return Append(copy);
    }
    SetSize(m_nSize + src.m_nSize, -1);
    for (int i = 0; i < src.m_nSize; ++i) m_pData[nOldSize + i] = src.m_pData[i];
    return nOldSize;
  }
  void Copy(const CArray& src) {
    if (&src == this) return;
    // Existing elements are reused by assignment; SetSize adds or drops just the difference. The
    // grow step of the source is not taken over.
    SetSize(src.m_nSize, -1);
    for (int i = 0; i < src.m_nSize; ++i) m_pData[i] = src.m_pData[i];
  }

  // Inserts nCount copies at nIndex (past the end: the array grows up to it first).
  void InsertAt(int nIndex, ARG_TYPE newElement, int nCount = 1) {
    if (nIndex < 0 || nCount <= 0) {
      // Inserting nothing at a valid index is accepted as a no-op; a negative index or a negative
      // count throws.
      if (nCount == 0 && nIndex >= 0) return;
      AfxThrowNotSupportedException();
    }
    // Taken before SetSize, because newElement may refer to an element of this array that is about
    // to move.
    TYPE copy(newElement);
    if (nIndex >= m_nSize) {
      // Inserting 2 at index 5 of an array of 3 gives a size of 7: indexes 3 and 4 are default
      // values, 5 and 6 the new element.
      SetSize(nIndex + nCount, -1);
    } else {
      int nOldSize = m_nSize;
      SetSize(m_nSize + nCount, -1);
      // Runs from the last element down so that none is overwritten before it has moved. Inserting
      // 2 at index 1 of a, b, c moves c to 4 and b to 3, then the loop below fills 1 and 2.
      for (int i = nOldSize - 1; i >= nIndex; --i) m_pData[i + nCount] = std::move(m_pData[i]);
    }
    for (int i = 0; i < nCount; ++i) m_pData[nIndex + i] = copy;
  }
  void InsertAt(int nStartIndex, CArray* pNewArray) {
    if (pNewArray == nullptr || nStartIndex < 0) AfxThrowNotSupportedException();
    if (pNewArray->GetSize() == 0) return;
    // The copy allows pNewArray to be this array, whose contents shift during the insertion.
    CArray copy;
    copy.Copy(*pNewArray);
    // Opens a gap of the right length filled with the first element; the loop after it puts the
    // real elements in place.
    InsertAt(nStartIndex, copy.GetAt(0), copy.GetSize());
    for (int i = 0; i < copy.GetSize(); ++i) SetAt(nStartIndex + i, copy.GetAt(i));
  }
  void RemoveAt(int nIndex, int nCount = 1) {
    if (nIndex < 0 || nCount < 0 || nIndex + nCount > m_nSize) AfxThrowNotSupportedException();
    // Closes the gap from the front. Removing 2 at index 1 of a, b, c, d, e moves d to 1 and e to
    // 2; the two slots left over at the end are destroyed next. The capacity is kept, even when no
    // element remains.
    for (int i = nIndex; i + nCount < m_nSize; ++i) m_pData[i] = std::move(m_pData[i + nCount]);
    Destroy(m_pData + m_nSize - nCount, nCount);
    m_nSize -= nCount;
  }

  void Serialize(CArchive& ar) override {
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
      ar.WriteCount((DWORD)m_nSize);
    } else {
      DWORD n = ar.ReadCount();
      // The count must fit the int used for sizes. The current contents are still in place if this
      // throws.
      if (n > 0x7FFFFFFF) AfxThrowArchiveException(CArchiveException::badIndex, ar.GetErrorName());
      // Read in pieces: a damaged count ends at the end of the file, not in one huge allocation.
      SetSize(0, -1);
      int done = 0;
      while (done < (int)n) {
        // A count of 150000 is read as 65536, 65536 and 18928 elements. SetSize constructs each
        // piece before it is read, because loading assigns to existing elements.
        int piece = (int)n - done < 65536 ? (int)n - done : 65536;
        SetSize(done + piece, -1);
        SerializeElements<TYPE>(ar, m_pData + done, piece);
        done += piece;
      }
      return;
    }
    SerializeElements<TYPE>(ar, m_pData, m_nSize);
  }

protected:
  // The buffer is raw storage for m_nMaxSize elements of which the first m_nSize are constructed,
  // so m_nSize never exceeds m_nMaxSize. It is null exactly while m_nMaxSize is 0.
  TYPE* m_pData;
  int m_nSize;
  int m_nMaxSize;
  int m_nGrowBy;

private:
  // Hands the index back so that it can stand inside the subscript expression. On an empty array
  // any index fails the test.
  int Checked(int nIndex) const {
    if (nIndex < 0 || nIndex >= m_nSize) AfxThrowNotSupportedException();
    return nIndex;
  }
  static TYPE* Allocate(int n) {
    // The nothrow form lets a failed allocation be reported as the framework's memory exception
    // instead of std::bad_alloc. The memory comes back without constructed elements; Construct or
    // a placement new must follow.
    void* p = ::operator new(sizeof(TYPE) * (size_t)n, std::nothrow);
    if (p == nullptr) AfxThrowMemoryException();
    return static_cast<TYPE*>(p);
  }
  static void Construct(TYPE* p, int n) {
    // The parentheses value-initialize, so numbers start at 0 and pointers at null.
    for (int i = 0; i < n; ++i) new (&p[i]) TYPE();
  }
  static void Destroy(TYPE* p, int n) {
    for (int i = 0; i < n; ++i) p[i].~TYPE();
  }
};

// ---- CList ----

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
protected:
  // Every element lives in its own node, and a POSITION is that node's address. Unlike array
  // elements, a node never moves, so positions and references stay valid until that element is
  // removed.
  struct CNode {
    CNode* pNext;
    CNode* pPrev;
    TYPE data;
  };

public:
  explicit CList(int nBlockSize = 10) : m_pNodeHead(nullptr), m_pNodeTail(nullptr), m_nCount(0), m_nBlockSize(nBlockSize) {}
  ~CList() override { RemoveAll(); }

  int GetCount() const { return m_nCount; }
  int GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }

  // The head and tail of an empty list throw CNotSupportedException.
  TYPE& GetHead() { return Need(m_pNodeHead)->data; }
  const TYPE& GetHead() const { return Need(m_pNodeHead)->data; }
  TYPE& GetTail() { return Need(m_pNodeTail)->data; }
  const TYPE& GetTail() const { return Need(m_pNodeTail)->data; }

  TYPE RemoveHead() {
    CNode* node = Need(m_pNodeHead);
    // The value is moved out first because Unlink deletes the node.
    TYPE value(std::move(node->data));
    Unlink(node);
    return value;
  }
  TYPE RemoveTail() {
    CNode* node = Need(m_pNodeTail);
    TYPE value(std::move(node->data));
    Unlink(node);
    return value;
  }

  POSITION AddHead(ARG_TYPE newElement) { return InsertBetween(nullptr, m_pNodeHead, newElement); }
  POSITION AddTail(ARG_TYPE newElement) { return InsertBetween(m_pNodeTail, nullptr, newElement); }
  void AddHead(CList* pNewList) {
    // Walked backwards so the other list keeps its order at the front.
    CList copy;
    // Copying the source first also makes it possible to add a list to itself; walking it directly
    // while it grows would not end.
    for (CNode* n = pNewList->m_pNodeHead; n != nullptr; n = n->pNext) copy.AddTail(n->data);
    for (CNode* n = copy.m_pNodeTail; n != nullptr; n = n->pPrev) AddHead(n->data);
  }
  void AddTail(CList* pNewList) {
    CList copy;
    for (CNode* n = pNewList->m_pNodeHead; n != nullptr; n = n->pNext) copy.AddTail(n->data);
    for (CNode* n = copy.m_pNodeHead; n != nullptr; n = n->pNext) AddTail(n->data);
  }
  void RemoveAll() {
    // The next pointer is read before the node is deleted. Every POSITION into the list is invalid
    // afterwards; objects behind pointer elements are not deleted.
    CNode* n = m_pNodeHead;
    while (n != nullptr) {
      CNode* next = n->pNext;
      delete n;
      n = next;
    }
    m_pNodeHead = m_pNodeTail = nullptr;
    m_nCount = 0;
  }

  // NULL for an empty list, so a loop that tests the position before calling GetNext does not run
  // at all.
  POSITION GetHeadPosition() const { return (POSITION)m_pNodeHead; }
  POSITION GetTailPosition() const { return (POSITION)m_pNodeTail; }
  // The element at rPosition; rPosition moves to the next (or previous) one, NULL at the end.
  TYPE& GetNext(POSITION& rPosition) {
    // The position is advanced before the element is returned. A caller who kept the old position
    // can therefore remove that element and go on walking. Calling this with NULL throws.
    CNode* n = Node(rPosition);
    rPosition = (POSITION)n->pNext;
    return n->data;
  }
  const TYPE& GetNext(POSITION& rPosition) const {
    CNode* n = Node(rPosition);
    rPosition = (POSITION)n->pNext;
    return n->data;
  }
  TYPE& GetPrev(POSITION& rPosition) {
    CNode* n = Node(rPosition);
    rPosition = (POSITION)n->pPrev;
    return n->data;
  }
  const TYPE& GetPrev(POSITION& rPosition) const {
    CNode* n = Node(rPosition);
    rPosition = (POSITION)n->pPrev;
    return n->data;
  }
  TYPE& GetAt(POSITION position) { return Node(position)->data; }
  const TYPE& GetAt(POSITION position) const { return Node(position)->data; }
  void SetAt(POSITION pos, ARG_TYPE newElement) { Node(pos)->data = newElement; }
  void RemoveAt(POSITION position) { Unlink(Node(position)); }
  POSITION InsertBefore(POSITION position, ARG_TYPE newElement) {
    // NULL means the front here, while InsertAfter takes it as the end.
    if (position == nullptr) return AddHead(newElement);
    CNode* n = Node(position);
    return InsertBetween(n->pPrev, n, newElement);
  }
  POSITION InsertAfter(POSITION position, ARG_TYPE newElement) {
    if (position == nullptr) return AddTail(newElement);
    CNode* n = Node(position);
    return InsertBetween(n, n->pNext, newElement);
  }
  // The first element equal to searchValue after startAfter (from the head when NULL).
  POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const {
    // Passing back the last hit continues the search behind it, so repeated calls find every equal
    // element. The search is linear and uses CompareElements.
    CNode* n = startAfter == nullptr ? m_pNodeHead : Node(startAfter)->pNext;
    for (; n != nullptr; n = n->pNext) {
      if (CompareElements<TYPE, std::remove_cv_t<std::remove_reference_t<ARG_TYPE>>>(&n->data, &searchValue)) return (POSITION)n;
    }
    return nullptr;
  }
  // The position of the nIndex-th element (from 0), or NULL.
  POSITION FindIndex(int nIndex) const {
    // After this test the walk cannot run off the end. It takes nIndex steps from the head, so
    // stepping through a list by index costs far more than GetNext.
    if (nIndex < 0 || nIndex >= m_nCount) return nullptr;
    CNode* n = m_pNodeHead;
    while (nIndex-- > 0) n = n->pNext;
    return (POSITION)n;
  }

  void Serialize(CArchive& ar) override {
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
      ar.WriteCount((DWORD)m_nCount);
      for (CNode* n = m_pNodeHead; n != nullptr; n = n->pNext) SerializeElements<TYPE>(ar, &n->data, 1);
    } else {
      DWORD count = ar.ReadCount();
      for (DWORD i = 0; i < count; ++i) {
        // Starts as a default value, since AfxSerializeElement reads the element even when
        // loading. Loaded elements are appended; what the list held before stays in front of them.
        TYPE value{};
        SerializeElements<TYPE>(ar, &value, 1);
        AddTail(value);
      }
    }
  }

protected:
  // Both are null when the list is empty, and both point to the same node when it holds one
  // element.
  CNode* m_pNodeHead;
  CNode* m_pNodeTail;
  int m_nCount;
  int m_nBlockSize;

private:
  static CNode* Need(CNode* n) {
    if (n == nullptr) AfxThrowNotSupportedException();
    return n;
  }
  static CNode* Node(POSITION pos) {
    // These are the two values that cannot be a node. Any other position is taken as it is, so it
    // has to come from this list and its element must still be there.
    if (pos == nullptr || pos == BEFORE_START_POSITION) AfxThrowNotSupportedException();
    return reinterpret_cast<CNode*>(pos);
  }
  POSITION InsertBetween(CNode* prev, CNode* next, ARG_TYPE value) {
    // The value is copied into the node before any link changes, so it may refer to an element of
    // this list. A null neighbour means that end of the list: with both null the new node becomes
    // head and tail at once.
    CNode* n = new CNode{next, prev, TYPE(value)};
    if (prev != nullptr) prev->pNext = n; else m_pNodeHead = n;
    if (next != nullptr) next->pPrev = n; else m_pNodeTail = n;
    ++m_nCount;
    return (POSITION)n;
  }
  void Unlink(CNode* n) {
    // The mirror of InsertBetween: a missing neighbour means the head or tail pointer has to move
    // instead.
    if (n->pPrev != nullptr) n->pPrev->pNext = n->pNext; else m_pNodeHead = n->pNext;
    if (n->pNext != nullptr) n->pNext->pPrev = n->pPrev; else m_pNodeTail = n->pPrev;
    delete n;
    --m_nCount;
  }
};

// ---- CMap ----

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
protected:
  // One pair in a bucket's chain. nHashValue holds the bucket number, not the full hash;
  // GetNextAssoc uses it to go on to the next bucket, so it must be renewed whenever the table
  // size changes.
  struct CAssoc {
    CAssoc* pNext;
    UINT nHashValue;  // the bucket
    KEY key;
    VALUE value;
  };

public:
  // CTypedPtrMap uses these names to declare temporaries of the stored types.
  typedef KEY BASE_KEY;
  typedef VALUE BASE_VALUE;

  // The table itself is not allocated until a key is added or InitHashTable is called.
  explicit CMap(int nBlockSize = 10) : m_pHashTable(nullptr), m_nHashTableSize(17), m_nCount(0), m_nBlockSize(nBlockSize) {}
  ~CMap() override { RemoveAll(); }

  int GetCount() const { return m_nCount; }
  int GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }

  // Does not add the key, unlike operator[], and leaves rValue unchanged when the key is missing.
  BOOL Lookup(ARG_KEY key, VALUE& rValue) const {
    CAssoc* a = Find(key);
    if (a == nullptr) return FALSE;
    rValue = a->value;
    return TRUE;
  }
  // The value of key, made (as a default value) when the key is new.
  VALUE& operator[](ARG_KEY key) {
    CAssoc* a = Find(key);
    // A reference returned here stays good while other pairs come and go, and through
    // InitHashTable, which relinks the pairs instead of copying them.
    if (a != nullptr) return a->value;
    if (m_pHashTable == nullptr) InitHashTable(m_nHashTableSize, TRUE);
    UINT bucket = HashKey<ARG_KEY>(key) % m_nHashTableSize;
    // The new pair goes to the front of its chain. The table does not grow with the count: 1700
    // pairs in 17 buckets make chains of about 100, so large maps should call InitHashTable.
    a = new CAssoc{m_pHashTable[bucket], bucket, KEY(key), VALUE()};
    m_pHashTable[bucket] = a;
    ++m_nCount;
    return a->value;
  }
  void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
  BOOL RemoveKey(ARG_KEY key) {
    if (m_pHashTable == nullptr) return FALSE;
    UINT bucket = HashKey<ARG_KEY>(key) % m_nHashTableSize;
    // pp points at the link that leads to the pair, either the bucket itself or the previous
    // pair's pNext, so the first pair needs no special case.
    for (CAssoc** pp = &m_pHashTable[bucket]; *pp != nullptr; pp = &(*pp)->pNext) {
      if (CompareElements<KEY, std::remove_cv_t<std::remove_reference_t<ARG_KEY>>>(&(*pp)->key, &key)) {
        CAssoc* a = *pp;
        *pp = a->pNext;
        delete a;
        --m_nCount;
        return TRUE;
      }
    }
    return FALSE;
  }
  void RemoveAll() {
    if (m_pHashTable != nullptr) {
      for (UINT i = 0; i < m_nHashTableSize; ++i) {
        CAssoc* a = m_pHashTable[i];
        while (a != nullptr) {
          CAssoc* next = a->pNext;
          delete a;
          a = next;
        }
      }
      delete[] m_pHashTable;
    }
    // The table goes but m_nHashTableSize stays, so the next insertion allocates the same number
    // of buckets. Objects behind pointer keys or values are not deleted.
    m_pHashTable = nullptr;
    m_nCount = 0;
  }

  // The marker stands for "before the first pair"; GetNextAssoc turns it into a real pair on its
  // first call.
  POSITION GetStartPosition() const { return m_nCount == 0 ? nullptr : BEFORE_START_POSITION; }
  void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const {
    CAssoc* a = reinterpret_cast<CAssoc*>(rNextPosition);
    if (a == nullptr || m_pHashTable == nullptr) AfxThrowNotSupportedException();
    if (rNextPosition == BEFORE_START_POSITION) {
      a = nullptr;
      for (UINT i = 0; i < m_nHashTableSize && a == nullptr; ++i) a = m_pHashTable[i];
      // Reached when the map was emptied by removing its keys after GetStartPosition was called.
      if (a == nullptr) AfxThrowNotSupportedException();
    }
    CAssoc* next = a->pNext;
    // At the end of a chain the scan goes on with the following bucket: after the last pair of
    // bucket 5 it looks at 6, 7 and so on. next stays null when no pair is left. As the position
    // has already moved on, the pair just returned may be removed; removing the one after it would
    // leave the position pointing at freed memory.
    for (UINT i = a->nHashValue + 1; next == nullptr && i < m_nHashTableSize; ++i) next = m_pHashTable[i];
    rNextPosition = (POSITION)next;
    rKey = a->key;
    rValue = a->value;
  }

  UINT GetHashTableSize() const { return m_nHashTableSize; }
  // Sets the number of buckets (pairs already in the map are moved into the new table).
  void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE) {
    // A size of 0 would make the modulo that picks the bucket divide by zero.
    if (hashSize == 0) hashSize = 17;
    CAssoc** old = m_pHashTable;
    UINT oldSize = m_nHashTableSize;
    m_nHashTableSize = hashSize;
    m_pHashTable = nullptr;
    // Without a table, bAllocNow = FALSE just records the size for the first insertion. An
    // existing table is always replaced at once, because its pairs need somewhere to go.
    if (bAllocNow || old != nullptr) {
      m_pHashTable = new CAssoc*[hashSize]();
    }
    if (old != nullptr) {
      for (UINT i = 0; i < oldSize; ++i) {
        CAssoc* a = old[i];
        while (a != nullptr) {
          CAssoc* next = a->pNext;
          // Each pair is hashed again for the new size. Pairs are pushed to the front of their
          // chains, so the walking order changes and a walk in progress should not be continued.
          UINT bucket = HashKey<ARG_KEY>(a->key) % m_nHashTableSize;
          a->nHashValue = bucket;
          a->pNext = m_pHashTable[bucket];
          m_pHashTable[bucket] = a;
          a = next;
        }
      }
      delete[] old;
    }
  }

  void Serialize(CArchive& ar) override {
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
      ar.WriteCount((DWORD)m_nCount);
      // Without a table the count just written is 0, so the record is complete.
      if (m_pHashTable == nullptr) return;
      for (UINT i = 0; i < m_nHashTableSize; ++i) {
        for (CAssoc* a = m_pHashTable[i]; a != nullptr; a = a->pNext) {
          SerializeElements<KEY>(ar, &a->key, 1);
          SerializeElements<VALUE>(ar, &a->value, 1);
        }
      }
    } else {
      DWORD count = ar.ReadCount();
      for (DWORD i = 0; i < count; ++i) {
        KEY key{};
        VALUE value{};
        SerializeElements<KEY>(ar, &key, 1);
        SerializeElements<VALUE>(ar, &value, 1);
        // Keys are hashed again while loading, so the saving map may have had another table size.
        // Pairs already in the map stay, and a key that occurs again gets the loaded value.
        SetAt(key, value);
      }
    }
  }

protected:
  // Null until the first pair or an explicit InitHashTable; while it is null, m_nCount is 0.
  CAssoc** m_pHashTable;
  UINT m_nHashTableSize;
  int m_nCount;
  int m_nBlockSize;

private:
  CAssoc* Find(ARG_KEY key) const {
    if (m_pHashTable == nullptr) return nullptr;
    UINT bucket = HashKey<ARG_KEY>(key) % m_nHashTableSize;
    for (CAssoc* a = m_pHashTable[bucket]; a != nullptr; a = a->pNext) {
      // Keys of one bucket can differ, so the key itself decides, not the hash.
      if (CompareElements<KEY, std::remove_cv_t<std::remove_reference_t<ARG_KEY>>>(&a->key, &key)) return a;
    }
    return nullptr;
  }
};

// ---- the named collections ----

class APPFW_API CByteArray : public CArray<BYTE, BYTE> {
  DECLARE_SERIAL(CByteArray)
public:
  CByteArray();
  ~CByteArray() override;
};

class APPFW_API CWordArray : public CArray<WORD, WORD> {
  DECLARE_SERIAL(CWordArray)
public:
  CWordArray();
  ~CWordArray() override;
};

class APPFW_API CDWordArray : public CArray<DWORD, DWORD> {
  DECLARE_SERIAL(CDWordArray)
public:
  CDWordArray();
  ~CDWordArray() override;
};

class APPFW_API CUIntArray : public CArray<UINT, UINT> {
  DECLARE_DYNAMIC(CUIntArray)
public:
  CUIntArray();
  ~CUIntArray() override;
};

class APPFW_API CPtrArray : public CArray<void*, void*> {
  // Storing a non-empty array writes the count and then throws, as void* elements have no class
  // that could be written.
  DECLARE_DYNAMIC(CPtrArray)
public:
  CPtrArray();
  ~CPtrArray() override;
};

class APPFW_API CObArray : public CArray<CObject*, CObject*> {
  // The array holds pointers and does not delete the objects, neither on removal nor in its
  // destructor. Objects created by loading therefore belong to the caller.
  DECLARE_SERIAL(CObArray)
public:
  CObArray();
  ~CObArray() override;
};

class APPFW_API CStringArray : public CArray<CString, const CString&> {
  DECLARE_SERIAL(CStringArray)
public:
  CStringArray();
  ~CStringArray() override;
};

class APPFW_API CPtrList : public CList<void*, void*> {
  DECLARE_DYNAMIC(CPtrList)
public:
  explicit CPtrList(int nBlockSize = 10);
  ~CPtrList() override;
};

class APPFW_API CObList : public CList<CObject*, CObject*> {
  DECLARE_SERIAL(CObList)
public:
  explicit CObList(int nBlockSize = 10);
  ~CObList() override;
};

class APPFW_API CStringList : public CList<CString, const CString&> {
  DECLARE_SERIAL(CStringList)
public:
  explicit CStringList(int nBlockSize = 10);
  ~CStringList() override;
};

class APPFW_API CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {
  DECLARE_DYNAMIC(CMapWordToPtr)
public:
  explicit CMapWordToPtr(int nBlockSize = 10);
  ~CMapWordToPtr() override;
};

class APPFW_API CMapPtrToWord : public CMap<void*, void*, WORD, WORD> {
  DECLARE_DYNAMIC(CMapPtrToWord)
public:
  explicit CMapPtrToWord(int nBlockSize = 10);
  ~CMapPtrToWord() override;
};

class APPFW_API CMapPtrToPtr : public CMap<void*, void*, void*, void*> {
  DECLARE_DYNAMIC(CMapPtrToPtr)
public:
  explicit CMapPtrToPtr(int nBlockSize = 10);
  ~CMapPtrToPtr() override;
};

class APPFW_API CMapWordToOb : public CMap<WORD, WORD, CObject*, CObject*> {
  DECLARE_SERIAL(CMapWordToOb)
public:
  explicit CMapWordToOb(int nBlockSize = 10);
  ~CMapWordToOb() override;
};

class APPFW_API CMapStringToPtr : public CMap<CString, LPCTSTR, void*, void*> {
  // Keys are passed as LPCTSTR but kept as CString, so the map has its own text and the caller's
  // buffer need not outlive the call.
  DECLARE_DYNAMIC(CMapStringToPtr)
public:
  explicit CMapStringToPtr(int nBlockSize = 10);
  ~CMapStringToPtr() override;
};

class APPFW_API CMapStringToOb : public CMap<CString, LPCTSTR, CObject*, CObject*> {
  DECLARE_SERIAL(CMapStringToOb)
public:
  explicit CMapStringToOb(int nBlockSize = 10);
  ~CMapStringToOb() override;
};

class APPFW_API CMapStringToString : public CMap<CString, LPCTSTR, CString, LPCTSTR> {
  DECLARE_SERIAL(CMapStringToString)
public:
  explicit CMapStringToString(int nBlockSize = 10);
  ~CMapStringToString() override;
};

// ---- typed pointer collections over the pointer and object collections ----

template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS {
public:
  // These wrappers add casts and nothing that exists at run time. The cast is unchecked, so
  // whatever was stored through the base class must really be a TYPE.
  TYPE GetAt(int nIndex) const { return (TYPE)BASE_CLASS::GetAt(nIndex); }
  // The stored pointer slot itself is viewed as a TYPE, so assigning to the result changes the
  // array. This needs the stored pointer and a TYPE to have the same bits, which for an object
  // array means that CObject lies at the start of the class.
  TYPE& ElementAt(int nIndex) { return (TYPE&)BASE_CLASS::ElementAt(nIndex); }
  void SetAt(int nIndex, TYPE ptr) { BASE_CLASS::SetAt(nIndex, ptr); }
  void SetAtGrow(int nIndex, TYPE newElement) { BASE_CLASS::SetAtGrow(nIndex, newElement); }
  int Add(TYPE newElement) { return BASE_CLASS::Add(newElement); }
  int Append(const CTypedPtrArray& src) { return BASE_CLASS::Append(src); }
  void Copy(const CTypedPtrArray& src) { BASE_CLASS::Copy(src); }
  // Hides the base overload that inserts a whole array; that one has to be called with the base
  // class named.
  void InsertAt(int nIndex, TYPE newElement, int nCount = 1) { BASE_CLASS::InsertAt(nIndex, newElement, nCount); }
  TYPE operator[](int nIndex) const { return (TYPE)BASE_CLASS::operator[](nIndex); }
  TYPE& operator[](int nIndex) { return (TYPE&)BASE_CLASS::operator[](nIndex); }
};

template <class BASE_CLASS, class TYPE>
class CTypedPtrList : public BASE_CLASS {
public:
  explicit CTypedPtrList(int nBlockSize = 10) : BASE_CLASS(nBlockSize) {}
  // The reference forms view the stored slot as TYPE, as in CTypedPtrArray, while the const forms
  // convert the pointer by value.
  TYPE& GetHead() { return (TYPE&)BASE_CLASS::GetHead(); }
  TYPE GetHead() const { return (TYPE)BASE_CLASS::GetHead(); }
  TYPE& GetTail() { return (TYPE&)BASE_CLASS::GetTail(); }
  TYPE GetTail() const { return (TYPE)BASE_CLASS::GetTail(); }
  TYPE RemoveHead() { return (TYPE)BASE_CLASS::RemoveHead(); }
  TYPE RemoveTail() { return (TYPE)BASE_CLASS::RemoveTail(); }
  TYPE& GetNext(POSITION& rPosition) { return (TYPE&)BASE_CLASS::GetNext(rPosition); }
  TYPE GetNext(POSITION& rPosition) const { return (TYPE)BASE_CLASS::GetNext(rPosition); }
  TYPE& GetPrev(POSITION& rPosition) { return (TYPE&)BASE_CLASS::GetPrev(rPosition); }
  TYPE GetPrev(POSITION& rPosition) const { return (TYPE)BASE_CLASS::GetPrev(rPosition); }
  TYPE& GetAt(POSITION position) { return (TYPE&)BASE_CLASS::GetAt(position); }
  TYPE GetAt(POSITION position) const { return (TYPE)BASE_CLASS::GetAt(position); }
  void SetAt(POSITION pos, TYPE newElement) { BASE_CLASS::SetAt(pos, newElement); }
  POSITION AddHead(TYPE newElement) { return BASE_CLASS::AddHead(newElement); }
  POSITION AddTail(TYPE newElement) { return BASE_CLASS::AddTail(newElement); }
  // Takes a list of the same typed class, so elements of another type cannot slip in through it.
  void AddHead(CTypedPtrList* pNewList) { BASE_CLASS::AddHead(pNewList); }
  void AddTail(CTypedPtrList* pNewList) { BASE_CLASS::AddTail(pNewList); }
  POSITION InsertBefore(POSITION position, TYPE newElement) { return BASE_CLASS::InsertBefore(position, newElement); }
  POSITION InsertAfter(POSITION position, TYPE newElement) { return BASE_CLASS::InsertAfter(position, newElement); }
};

template <class BASE_CLASS, class KEY, class VALUE>
class CTypedPtrMap : public BASE_CLASS {
public:
  explicit CTypedPtrMap(int nBlockSize = 10) : BASE_CLASS(nBlockSize) {}
  BOOL Lookup(KEY key, VALUE& rValue) const {
    // The base class wants a reference to its own value type, to which a VALUE cannot bind, so the
    // result goes through a temporary and is converted. rValue keeps its old value when the key is
    // missing.
    typename BASE_CLASS::BASE_VALUE v{};
    BOOL found = BASE_CLASS::Lookup(key, v);
    if (found) rValue = (VALUE)v;
    return found;
  }
  // Adds a missing key as the base does, and the reference views the stored slot as VALUE, so both
  // types must have the same size and representation.
  VALUE& operator[](KEY key) { return (VALUE&)BASE_CLASS::operator[](key); }
  void SetAt(KEY key, VALUE newValue) { BASE_CLASS::SetAt(key, newValue); }
  BOOL RemoveKey(KEY key) { return BASE_CLASS::RemoveKey(key); }
  void GetNextAssoc(POSITION& rPosition, KEY& rKey, VALUE& rValue) const {
    // The base fills these temporaries and advances rPosition; if it throws, rKey and rValue are
    // left alone.
    typename BASE_CLASS::BASE_KEY k{};
    typename BASE_CLASS::BASE_VALUE v{};
    BASE_CLASS::GetNextAssoc(rPosition, k, v);
    rKey = (KEY)k;
    rValue = (VALUE)v;
  }
};
