// cDynArray: capacity in steps of 8, a spare slot after the last element, "DYNARRAY" records.
#include "dynarray.h"

#include <cstdlib>
#include <cstring>

#include "dbgutil.h"
#include "store.h"

// Keeps elements of one fixed byte size in a single block that Reserve sizes in whole grow steps,
// both up and down. Insertion, removal and SetCount all go through Reserve, so any of them may
// move the block and leave element pointers stale. A non-empty block has one slot more than its
// capacity, and Swap uses the slot after the last element as its temporary.
static const char kSrcDynarray[] = "dynarray.cpp";

cDynArray::cDynArray(uint32_t elementSize)
    : m_elementSize(elementSize), m_growStep(8), m_count(0), m_capacity(0), m_data(nullptr) {}

cDynArray::cDynArray(const cDynArray& other)
    : m_elementSize(other.m_elementSize), m_growStep(other.m_growStep), m_count(0), m_capacity(0), m_data(nullptr) {
  if (!Reserve(other.m_count)) {
    AssertionFailed(nullptr, kSrcDynarray, 54);
    return;
  }
  if (other.m_count && !m_data) {
    AssertionFailed(nullptr, kSrcDynarray, 58);
    return;
  }
  m_count = other.m_count;
  // Elements are copied byte by byte, so a pointer inside an element ends up shared by both
  // arrays.
  for (uint32_t i = 0; i < m_count; ++i) cDynArray::ConstructAt(other.Slot(i), i);
}

cDynArray::~cDynArray() { MemFree(m_data); }

void cDynArray::SetAt(const void* source, uint32_t index) { memcpy(Slot(index), source, m_elementSize); }

void* cDynArray::ConstructAt(const void* source, uint32_t index) {
  memcpy(Slot(index), source, m_elementSize);
  return Slot(index);
}

// Slot(m_count) lies outside the live elements but inside the block, thanks to the extra slot. The
// value kept there lasts only until the next insertion or save.
void cDynArray::SaveToSpare(uint32_t index) { memcpy(Slot(m_count), Slot(index), m_elementSize); }
void cDynArray::RestoreFromSpare(uint32_t index) { memcpy(Slot(index), Slot(m_count), m_elementSize); }

int cDynArray::WriteElement(cOStore& store, const void* element) const {
  return store.WriteBytes(static_cast<const uint8_t*>(element), static_cast<int>(m_elementSize), 0);
}

int cDynArray::ReadElement(cIStore& store, void* element) {
  return store.ReadBytes(static_cast<uint8_t*>(element), static_cast<int>(m_elementSize), 0);
}

void* cDynArray::GetAt(uint32_t index) const {
  if (!m_data || index >= m_count) {
    AssertionFailed(nullptr, "dynarray.h", 164);
    return nullptr;
  }
  return Slot(index);
}

int cDynArray::Reserve(uint32_t n) {
  // Rounds up to a multiple of the step: with a step of 8, n = 9 gives 16 and n = 0 gives 0. The
  // sum is done in 64 bits because n = 0xFFFFFFFE rounds to 0x100000000, which would be cut to 0
  // in 32 bits.
  uint64_t rounded64 = (static_cast<uint64_t>(n) + m_growStep - 1) / m_growStep * m_growStep;
  uint32_t rounded = static_cast<uint32_t>(rounded64);
  if (rounded < n || rounded64 > 0xFFFFFFFFu) {
    AssertionFailed(nullptr, kSrcDynarray, 210);
    return 0;
  }
  // Only an equal capacity returns early; a smaller one goes on and shrinks the block.
  if (m_capacity == rounded) return 1;
  if (rounded > 0) {
    // The added one is the spare slot, so a capacity of 16 allocates 17 elements.
    uint64_t bytes = (static_cast<uint64_t>(rounded) + 1) * m_elementSize;
    void* block = bytes > SIZE_MAX ? nullptr : (m_data ? MemRealloc(m_data, bytes) : MemAlloc(bytes));
    if (!block) {
      AssertionFailed(nullptr, kSrcDynarray, 226);
      return 0;
    }
    // m_data changes only after success, so a failed resize leaves the old block and capacity in
    // use.
    m_data = static_cast<uint8_t*>(block);
  } else {
    MemFree(m_data);
    m_data = nullptr;
  }
  m_capacity = rounded;
  return 1;
}

void* cDynArray::InsertAt(const void* source, uint32_t index) {
  if (!Reserve(m_count + 1)) return nullptr;
  // The move takes the spare slot along, one element more than is live. With 3 elements and index
  // 1, slots 1 to 3 go to 2 to 4. An index past the end appends instead.
  if (index < m_count)
    memmove(Slot(index + 1), Slot(index), static_cast<size_t>(m_count - index + 1) * m_elementSize);
  else
    index = m_count;
  ++m_count;
  return ConstructAt(source, index);
}

int cDynArray::RemoveAt(uint32_t index) {
  if (index >= m_count) {
    AssertionFailed(nullptr, kSrcDynarray, 169);
    return 0;
  }
  --m_count;
  // The count is already lowered: removing index 1 of 5 moves the 3 elements after it down one
  // slot.
  if (index < m_count) memmove(Slot(index), Slot(index + 1), static_cast<size_t>(m_count - index) * m_elementSize);
  return Reserve(m_count);
}

int cDynArray::SetCount(uint32_t n) {
  if (!Reserve(n)) return 0;
  // Slots gained here are not initialised; the caller must fill them, as Read does.
  m_count = n;
  return 1;
}

void cDynArray::Swap(uint32_t a, uint32_t b) {
  if (a >= m_count || b >= m_count) {
    AssertionFailed(nullptr, kSrcDynarray, 296);
    return;
  }
  SaveToSpare(a);
  memcpy(Slot(a), Slot(b), m_elementSize);
  RestoreFromSpare(b);
}

// A linear search for the first match; compare gets the key first and the element second, and
// returns 0 when they are equal.
int cDynArray::Find(const void* key, int (*compare)(const void*, const void*)) const {
  if (!m_data) return -1;
  for (uint32_t i = 0; i < m_count; ++i)
    if (compare(key, Slot(i)) == 0) return static_cast<int>(i);
  return -1;
}

void cDynArray::Sort(int (*compare)(const void*, const void*)) {
  if (!m_data) return;
  qsort(m_data, m_count, m_elementSize, compare);
}

int cDynArray::Write(cOStore& store) const {
  if (!store.BeginRecord("DYNARRAY")) return 0;
  if (!store.WriteULong(m_count)) return 0;
  for (uint32_t i = 0; i < m_count; ++i) {
    if (!store.WriteULong(i)) return 0;
    if (!WriteElement(store, Slot(i))) return 0;
  }
  return store.EndRecord();
}

int cDynArray::Read(cIStore& store) {
  if (!store.BeginRecord("DYNARRAY")) return 0;
  unsigned long count;
  if (!store.ReadULong(&count)) return 0;
  if (!SetCount(static_cast<uint32_t>(count))) return 0;
  for (uint32_t i = 0; i < m_count; ++i) {
    unsigned long index;
    if (!store.ReadULong(&index)) return 0;
    // Write puts each element's index before it, so a mismatch shows that the reader has lost its
    // place in the record. The count is already set by then, so after a failure the array may hold
    // unread elements.
    if (index != i) return 0;
    if (!ReadElement(store, Slot(i))) return 0;
  }
  return store.EndRecord();
}
