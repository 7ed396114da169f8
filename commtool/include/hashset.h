// cHashSet: a set of element pointers found by key through chained hashing. Bucket counts are odd
// and free of the factors 3, 5 and 7; the table grows once the count passes twice the buckets.
#pragma once

#include <cstdint>

#include "commtool.h"

class cIStore;
class cOStore;

struct sHashSetChunk {
  void* element;
  sHashSetChunk* next;
};

struct sHashSetCursor {
  int32_t bucket;  // -1 before the first call
  sHashSetChunk* cell;
  sHashSetChunk* prev;
};

struct sHashSetLocation {
  uint32_t bucket;
  sHashSetChunk* cell;
  sHashSetChunk* prev;
};

uint32_t NextHashSize(uint32_t n);

class cHashSet {
 public:
  explicit cHashSet(uint32_t minimumBuckets);
  cHashSet(const cHashSet& other);
  cHashSet& operator=(const cHashSet& other);
  virtual ~cHashSet();

  virtual void DestroyElements() = 0;
  virtual bool IsEqual(const void* keyA, const void* keyB) const;
  virtual const void* KeyOf(const void* element) const;
  virtual uint32_t Hash(const void* key) const;
  virtual void* CopyElement(void* element);
  virtual void* ReadElement(cIStore& store);
  virtual int WriteElement(cOStore& store, const void* element) const;

  sHashSetLocation Locate(const void* key) const;
  void* Find(const void* key) const;
  void* Insert(void* element);
  void* Remove(const void* element);
  void RemoveAll();
  void* First(sHashSetCursor& cursor) const;
  void* Next(sHashSetCursor& cursor) const;
  sHashSetLocation LocateElement(const void* element) const { return Locate(KeyOf(element)); }
  void ReKey(uint32_t bucket, sHashSetChunk* cell, sHashSetChunk* prev, void* element);
  bool ContainsAll(const cHashSet& other) const;
  bool SameAs(const cHashSet& other) const { return m_count == other.m_count && ContainsAll(other); }
  bool Differs(const cHashSet& other) const { return !SameAs(other); }
  void Resize(uint32_t requested);
  int Write(cOStore& store) const;
  int Read(cIStore& store);

  uint32_t GetCount() const { return m_count; }
  uint32_t GetBucketCount() const { return m_bucketCount; }
  uint32_t GetGrowthLimit() const { return m_growthLimit; }

  // The text hash: h = 2h + c for every byte taken as a signed character.
  static uint32_t StringHash(const char* text);

 protected:
  static sHashSetChunk* NewCell();
  static void FreeCell(sHashSetChunk* cell);
  void CopyFrom(const cHashSet& other);
  void FreeTable();

  sHashSetChunk** m_buckets;
  uint32_t m_bucketCount;
  uint32_t m_count;
  uint32_t m_growthLimit;
};

// Elements that are 32-bit values or pointers and their own keys; the set owns nothing.
class cValueSet : public cHashSet {
 public:
  explicit cValueSet(uint32_t minimumBuckets) : cHashSet(minimumBuckets) {}
  ~cValueSet() override {}
  void DestroyElements() override { RemoveAll(); }
  bool IsEqual(const void* a, const void* b) const override { return a == b; }
  const void* KeyOf(const void* element) const override { return element; }
  uint32_t Hash(const void* key) const override {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key));
  }
};

// Texts from the library's allocator, owned by the set.
class cStringSet : public cHashSet {
 public:
  explicit cStringSet(uint32_t minimumBuckets) : cHashSet(minimumBuckets) {}
  ~cStringSet() override;
  void DestroyElements() override;
};
