// cHashSet: chained hashing with the growth rule, iteration, re-keying and "HASHSET" records.
#include "hashset.h"

#include <cstring>

#include "dbgutil.h"
#include "pool.h"
#include "store.h"

// Keeps element pointers in an array of chains, where the hash of the key picks the chain and
// IsEqual decides within it. Locate does the search for Find, Insert and Remove, and Insert calls
// Resize once the count passes twice the number of buckets. Keys, hashing, copying and storing go
// through small overridable-looking hooks whose defaults treat an element as its own
// zero-terminated key. The base set frees cells but not elements; cStringSet adds the freeing of
// its texts.
static const char kSrcHashset[] = "hashset.cpp";
static const uint32_t kMaxBuckets = 0x1FFFFFFF;

namespace {
// Chain cells come from their own pool, made with the library's first use of a set.
cFixedPool& CellPool() {
  // The pool is not deleted, so sets destroyed during program exit can still give their cells
  // back.
  static cFixedPool* pool = new cFixedPool("sHashSetChunk", sizeof(sHashSetChunk), 100);
  return *pool;
}
}  // namespace

// Gives the next odd number not divisible by 3, 5 or 7, which spreads keys better than a round
// size: 24 goes through 25 and 27 to 29. The result need not be prime.
uint32_t NextHashSize(uint32_t n) {
  if (n % 2 == 0) n += 1;
  while (n % 3 == 0 || n % 5 == 0 || n % 7 == 0) n += 2;
  return n;
}

sHashSetChunk* cHashSet::NewCell() { return static_cast<sHashSetChunk*>(CellPool().Alloc(sizeof(sHashSetChunk))); }
void cHashSet::FreeCell(sHashSetChunk* cell) { CellPool().Free(cell, sizeof(sHashSetChunk)); }

uint32_t cHashSet::StringHash(const char* text) {
  uint32_t h = 0;
  // Doubles the sum before adding the next byte: ab gives 2 * 97 + 98 = 292. The cast through
  // signed char makes bytes above 127 count as negative whatever the compiler's plain char is.
  // Null hashes like empty text, to 0.
  for (const char* p = text; p && *p; ++p) h = 2 * h + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
  return h;
}

cHashSet::cHashSet(uint32_t minimumBuckets) : m_buckets(nullptr), m_bucketCount(0), m_count(0), m_growthLimit(0) {
  if (minimumBuckets > kMaxBuckets) minimumBuckets = kMaxBuckets;
  m_bucketCount = NextHashSize(minimumBuckets);
  m_growthLimit = 2 * m_bucketCount;
  m_buckets = static_cast<sHashSetChunk**>(MemAllocZero(m_bucketCount, sizeof(sHashSetChunk*)));
  if (!m_buckets) {
    AssertionFailed("Hash table allocation failed", kSrcHashset, 60);
    // One bucket keeps the modulo in Locate defined; the keys then share one chain until a resize
    // succeeds.
    m_bucketCount = 1;
    m_buckets = static_cast<sHashSetChunk**>(MemAllocZero(1, sizeof(sHashSetChunk*)));
  }
}

// No derived part exists yet while this runs, so CopyElement is the version of cHashSet, which
// shares the pointer instead of duplicating the element.
cHashSet::cHashSet(const cHashSet& other) : m_buckets(nullptr), m_bucketCount(0), m_count(0), m_growthLimit(0) {
  CopyFrom(other);
}

cHashSet& cHashSet::operator=(const cHashSet& other) {
  // Without this test a self-assignment would destroy the elements it is about to copy.
  if (&other == this) return *this;
  DestroyElements();
  FreeTable();
  CopyFrom(other);
  return *this;
}

// Copies go through CopyElement; each chain comes out in reverse order.
void cHashSet::CopyFrom(const cHashSet& other) {
  m_bucketCount = other.m_bucketCount;
  m_growthLimit = other.m_growthLimit;
  m_count = 0;
  m_buckets = static_cast<sHashSetChunk**>(MemAllocZero(m_bucketCount, sizeof(sHashSetChunk*)));
  if (!m_buckets) {
    // A count of zero makes Locate find nothing and Insert answer null, so the missing table is
    // not touched.
    m_bucketCount = 0;
    return;
  }
  for (uint32_t b = 0; b < other.m_bucketCount; ++b) {
    for (sHashSetChunk* c = other.m_buckets[b]; c; c = c->next) {
      sHashSetChunk* n = NewCell();
      if (!n) return;
      n->element = CopyElement(c->element);
      // Both tables have the same size, so an element keeps its bucket number and needs no new
      // hash.
      n->next = m_buckets[b];
      m_buckets[b] = n;
      ++m_count;
    }
  }
}

// Gives back cells and table but not the elements. The bucket count is left as it was, so a set
// that lives on needs a new table at once.
void cHashSet::FreeTable() {
  if (m_buckets) {
    for (uint32_t b = 0; b < m_bucketCount; ++b) {
      sHashSetChunk* c = m_buckets[b];
      while (c) {
        sHashSetChunk* next = c->next;
        FreeCell(c);
        c = next;
      }
    }
    MemFree(m_buckets);
  }
  m_buckets = nullptr;
  m_count = 0;
}

// Elements are not freed here; a derived set that owns them must do that in its own destructor.
cHashSet::~cHashSet() { FreeTable(); }

// IsEqual and Hash belong together: keys that compare equal must also hash equal, or Locate
// searches the wrong chain.
bool cHashSet::IsEqual(const void* keyA, const void* keyB) const {
  return strcmp(static_cast<const char*>(keyA), static_cast<const char*>(keyB)) == 0;
}
const void* cHashSet::KeyOf(const void* element) const { return element; }
uint32_t cHashSet::Hash(const void* key) const { return StringHash(static_cast<const char*>(key)); }
void* cHashSet::CopyElement(void* element) { return element; }
void* cHashSet::ReadElement(cIStore&) { return nullptr; }
int cHashSet::WriteElement(cOStore&, const void*) const { return 0; }

// Even when nothing is found, the bucket is filled in, and Insert uses it to place the new cell
// without hashing again.
sHashSetLocation cHashSet::Locate(const void* key) const {
  sHashSetLocation loc{0, nullptr, nullptr};
  if (!m_bucketCount) return loc;
  loc.bucket = Hash(key) % m_bucketCount;
  sHashSetChunk* prev = nullptr;
  for (sHashSetChunk* c = m_buckets[loc.bucket]; c; prev = c, c = c->next) {
    if (IsEqual(KeyOf(c->element), key)) {
      loc.cell = c;
      loc.prev = prev;
      return loc;
    }
  }
  return loc;
}

void* cHashSet::Find(const void* key) const {
  sHashSetLocation loc = Locate(key);
  return loc.cell ? loc.cell->element : nullptr;
}

// Answers the stored element, which is the older one when the key is already present; the caller's
// element is then not taken over. Null means no table or no memory for a cell.
void* cHashSet::Insert(void* element) {
  if (!m_bucketCount) return nullptr;
  sHashSetLocation loc = Locate(KeyOf(element));
  if (loc.cell) return loc.cell->element;
  sHashSetChunk* cell = NewCell();
  if (!cell) return nullptr;
  cell->element = CopyElement(element);
  cell->next = m_buckets[loc.bucket];
  m_buckets[loc.bucket] = cell;
  ++m_count;
  // Resize relinks the cells without moving them, so the pointer returned below stays good.
  if (m_growthLimit != 0 && m_count > m_growthLimit) Resize(0);
  return cell->element;
}

// The stored element is handed back, not freed, so its owner must deal with it.
void* cHashSet::Remove(const void* element) {
  sHashSetLocation loc = Locate(KeyOf(element));
  if (!loc.cell) return nullptr;
  --m_count;
  if (loc.prev)
    loc.prev->next = loc.cell->next;
  else
    m_buckets[loc.bucket] = loc.cell->next;
  void* stored = loc.cell->element;
  FreeCell(loc.cell);
  return stored;
}

// Drops the cells but keeps the table at its present size; the elements are not freed.
void cHashSet::RemoveAll() {
  if (m_count == 0) return;
  for (uint32_t b = 0; b < m_bucketCount; ++b) {
    sHashSetChunk* c = m_buckets[b];
    while (c) {
      sHashSetChunk* next = c->next;
      FreeCell(c);
      c = next;
    }
    m_buckets[b] = nullptr;
  }
  m_count = 0;
}

void* cHashSet::First(sHashSetCursor& cursor) const {
  // Next starts at the bucket after this one, so -1 leads it to bucket 0.
  cursor.bucket = -1;
  cursor.cell = nullptr;
  cursor.prev = nullptr;
  return Next(cursor);
}

// Reads the link in the cursor's cell, so that cell must still be in the set when the walk goes
// on. Order follows buckets and chains, not insertion, and a resize changes it.
void* cHashSet::Next(sHashSetCursor& cursor) const {
  if (cursor.cell && cursor.cell->next) {
    cursor.prev = cursor.cell;
    cursor.cell = cursor.cell->next;
    return cursor.cell->element;
  }
  for (int64_t b = static_cast<int64_t>(cursor.bucket) + 1; b < m_bucketCount; ++b) {
    if (m_buckets[b]) {
      cursor.bucket = static_cast<int32_t>(b);
      cursor.cell = m_buckets[b];
      cursor.prev = nullptr;
      return cursor.cell->element;
    }
  }
  // Parking the cursor after the last bucket makes further calls answer null again.
  cursor.bucket = static_cast<int32_t>(m_bucketCount);
  cursor.cell = nullptr;
  cursor.prev = nullptr;
  return nullptr;
}

// Moves a cell to the chain of its element's changed key. Bucket and prev must describe its old
// place, since the new key no longer leads there; the count stays the same.
void cHashSet::ReKey(uint32_t bucket, sHashSetChunk* cell, sHashSetChunk* prev, void* element) {
  if (!cell) {
    AssertionFailed(nullptr, kSrcHashset, 290);
    return;
  }
  if (prev)
    prev->next = cell->next;
  else
    m_buckets[bucket] = cell->next;
  // Only the bucket is looked for: another element may briefly share the new key.
  uint32_t nb = Hash(KeyOf(element)) % m_bucketCount;
  cell->next = m_buckets[nb];
  m_buckets[nb] = cell;
}

// Walks this set and looks each key up in the other, stopping at the first one missing there. An
// empty set therefore answers true.
bool cHashSet::ContainsAll(const cHashSet& other) const {
  sHashSetCursor cur;
  for (void* e = First(cur); e; e = Next(cur))
    if (!other.Find(KeyOf(e))) return false;
  return true;
}

void cHashSet::Resize(uint32_t requested) {
  if (m_bucketCount >= kMaxBuckets) {
    // A limit of 0 tells Insert to stop asking for growth; the chains just get longer.
    m_growthLimit = 0;
    return;
  }
  if (requested > kMaxBuckets) requested = kMaxBuckets;
  // With 17 buckets the limit is 34, so the 35th element asks for 3 * 35 = 105, which becomes 107
  // buckets and a new limit of 214. The upper bound keeps the tripled count within the maximum.
  if (requested == 0) {
    if (m_count < 6)
      requested = 17;
    else if (m_count >= 0x0AAAAAAA)
      requested = kMaxBuckets;
    else
      requested = 3 * m_count;
  }
  uint32_t newCount = NextHashSize(requested);
  uint32_t newLimit = newCount >= kMaxBuckets ? 0 : 2 * newCount;
  sHashSetChunk** table = static_cast<sHashSetChunk**>(MemAllocZero(newCount, sizeof(sHashSetChunk*)));
  // The old limit stays too, so the next new element tries to grow again.
  if (!table) {
    // The set stays usable with its old buckets.
    AssertionFailed("Hash table resize allocation failed", kSrcHashset, 356);
    return;
  }
  for (uint32_t b = 0; b < m_bucketCount; ++b) {
    sHashSetChunk* c = m_buckets[b];
    while (c) {
      sHashSetChunk* next = c->next;
      const void* key = KeyOf(c->element);
      uint32_t nb = Hash(key) % newCount;
      // Two equal keys in one set are reported, but both cells are still moved.
      for (sHashSetChunk* d = table[nb]; d; d = d->next)
        if (IsEqual(KeyOf(d->element), key)) AssertionFailed(nullptr, kSrcHashset, 372);
      c->next = table[nb];
      table[nb] = c;
      c = next;
    }
  }
  MemFree(m_buckets);
  m_buckets = table;
  m_bucketCount = newCount;
  m_growthLimit = newLimit;
}

int cHashSet::Write(cOStore& store) const {
  // Indexes travel in 16 bits and 65535 ends the record: a larger set cannot be stored whole,
  // so it is refused rather than cut short on reading.
  if (m_count > 65535) return store.Fail();
  // The record is a run of index and element pairs closed by an end mark.
  if (!store.BeginRecord("HASHSET")) return 0;
  sHashSetCursor cur;
  unsigned index = 0;
  for (void* e = First(cur); e; e = Next(cur), ++index) {
    if (!store.WriteUInt(index)) return 0;
    if (!WriteElement(store, e)) return 0;
  }
  // The low 16 bits of -1 are 65535, the end mark that Read looks for. The highest index of an
  // accepted set is 65534, so the two cannot be confused.
  if (!store.WriteUInt(static_cast<unsigned>(-1))) return 0;
  return store.EndRecord();
}

// Adds to what the set already holds. On failure the elements read so far remain in it.
int cHashSet::Read(cIStore& store) {
  if (!store.BeginRecord("HASHSET")) return 0;
  unsigned read = 0;
  for (;;) {
    unsigned index;
    if (!store.ReadUInt(&index)) return 0;
    index &= 0xFFFF;
    if (index == 65535) return store.EndRecord();
    // Indexes must count up from 0 without gaps; a different number means the record is damaged.
    if (index != (read & 0xFFFF)) return store.Fail();
    void* e = ReadElement(store);
    if (!e) return 0;
    Insert(e);
    ++read;
  }
}

// The texts must go here, since the base destructor releases only cells and table. It then finds
// empty chains and frees just the table.
cStringSet::~cStringSet() { DestroyElements(); }

void cStringSet::DestroyElements() {
  for (uint32_t b = 0; b < m_bucketCount; ++b) {
    sHashSetChunk* c = m_buckets[b];
    while (c) {
      sHashSetChunk* next = c->next;
      // The set owns its texts, which must come from the allocator that MemFree serves.
      MemFree(c->element);
      FreeCell(c);
      c = next;
    }
    m_buckets[b] = nullptr;
  }
  m_count = 0;
}
