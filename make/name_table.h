// A small map from names to values kept sorted by name without regard to ASCII letter case, and the
// binary search that also gives the insertion position.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "diagnostics.h"

namespace tinker {

// Compares ASCII letters as lower case; other bytes by value.
int CompareNoCase(std::string_view a, std::string_view b);

// Binary search of an ascending array: the index of an element that compares equal, else the index
// at which the key would be inserted. `compare` gets the key and an element's address.
using SearchCompare = int (*)(const void* key, const void* element);
size_t SearchPosition(const void* key, const void* array, size_t count, size_t elementSize,
                      SearchCompare compare);

// Folds ASCII letters to lower case into `out`, replacing its contents.
void FoldCase(std::string_view name, std::string& out);

// ASCII letters as lower case, other bytes unchanged.
inline unsigned char LowerAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// Whether two names are equal without regard to ASCII letter case.
inline bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && LowerAscii(static_cast<unsigned char>(a[i])) != LowerAscii(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// A hash of a name that ignores ASCII letter case.
inline uint64_t HashNoCase(std::string_view name) {
  uint64_t hash = 14695981039346656037ull;
  for (char c : name) hash = (hash ^ LowerAscii(static_cast<unsigned char>(c))) * 1099511628211ull;
  return hash ^ (hash >> 29);
}

// A map from names to values in which names meet without regard to ASCII letter case; lookups
// fold and hash the name as they go, so they never copy or allocate. Entries never move once
// made (references stay good while entries are added); the first spelling of a name is kept.
template <typename Value>
class FoldedMap {
 public:
  struct Entry {
    std::string key;
    Value value;
  };

  Value* Find(std::string_view key) {
    if (slots_.empty()) return nullptr;
    uint64_t hash = HashNoCase(key);
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.index == 0) return nullptr;
      if (slot.hash == static_cast<uint32_t>(hash) && EqualNoCase(entries_[slot.index - 1].key, key))
        return &entries_[slot.index - 1].value;
    }
  }
  const Value* Find(std::string_view key) const { return const_cast<FoldedMap*>(this)->Find(key); }
  bool Contains(std::string_view key) const { return Find(key) != nullptr; }

  // The value for the name, made from `make()` when the name is new; the flag tells which.
  template <typename Make>
  std::pair<Value*, bool> FindOrAdd(std::string_view key, Make make) {
    if ((entries_.size() + 1) * 4 > slots_.size() * 3) Grow();
    uint64_t hash = HashNoCase(key);
    size_t i = hash & mask_;
    for (;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.index == 0) break;
      if (slot.hash == static_cast<uint32_t>(hash) && EqualNoCase(entries_[slot.index - 1].key, key))
        return {&entries_[slot.index - 1].value, false};
    }
    entries_.push_back(Entry{std::string(key), make()});
    slots_[i] = Slot{static_cast<uint32_t>(hash), static_cast<uint32_t>(entries_.size())};
    return {&entries_.back().value, true};
  }
  Value& operator[](std::string_view key) {
    return *FindOrAdd(key, [] { return Value(); }).first;
  }

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear() {
    entries_.clear();
    slots_.clear();
    mask_ = 0;
  }
  // Entries in the order they were made.
  const std::deque<Entry>& Entries() const { return entries_; }
  std::deque<Entry>& Entries() { return entries_; }

 private:
  struct Slot {
    uint32_t hash = 0;
    uint32_t index = 0;  // position in entries_ + 1; 0: empty
  };
  void Grow() {
    size_t size = slots_.empty() ? 16 : slots_.size() * 2;
    std::vector<Slot> bigger(size);
    size_t mask = size - 1;
    for (size_t e = 0; e < entries_.size(); ++e) {
      uint64_t hash = HashNoCase(entries_[e].key);
      size_t i = hash & mask;
      while (bigger[i].index != 0) i = (i + 1) & mask;
      bigger[i] = Slot{static_cast<uint32_t>(hash), static_cast<uint32_t>(e + 1)};
    }
    slots_.swap(bigger);
    mask_ = mask;
  }

  std::deque<Entry> entries_;
  std::vector<Slot> slots_;
  size_t mask_ = 0;
};

// Keys are owned copies; values are owned by the table and replaced values are destroyed. The
// entries are kept in the order they came with a hash index beside them, and put in name order
// only when they are read by position, so that filling and looking up never move the entries.
template <typename Value>
class NameTable {
 public:
  static constexpr size_t kInitialCapacity = 32;

  NameTable() { Reserve(kInitialCapacity); }

  void Insert(Value value, std::string_view key) {
    try {
      auto [position, added] = index_.FindOrAdd(key, [this] { return keys_.size(); });
      if (!added) {
        values_[*position] = std::move(value);
        return;
      }
      if (keys_.size() == capacity_) Reserve(capacity_ * 2);
      keys_.emplace_back(key);
      values_.push_back(std::move(value));
      order_.clear();
    } catch (const std::bad_alloc&) {
      OutOfMemory(kExitFatal);
    }
  }

  bool Contains(std::string_view key) const { return index_.Contains(key); }

  const Value* Find(std::string_view key) const {
    const size_t* position = index_.Find(key);
    return position ? &values_[*position] : nullptr;
  }
  Value* Find(std::string_view key) {
    return const_cast<Value*>(static_cast<const NameTable*>(this)->Find(key));
  }

  size_t Count() const { return keys_.size(); }
  size_t Capacity() const { return capacity_; }
  // The entries in ascending name order.
  const std::string& KeyAt(size_t index) const { return keys_[Sorted(index)]; }
  const Value& ValueAt(size_t index) const { return values_[Sorted(index)]; }

 private:
  size_t Sorted(size_t index) const {
    if (order_.size() != keys_.size()) {
      try {
        order_.resize(keys_.size());
        for (size_t i = 0; i < order_.size(); ++i) order_[i] = i;
        // Keys are unique without regard to case, so this is a total order.
        std::sort(order_.begin(), order_.end(),
                  [this](size_t a, size_t b) { return CompareNoCase(keys_[a], keys_[b]) < 0; });
      } catch (const std::bad_alloc&) {
        OutOfMemory(kExitFatal);
      }
    }
    return order_[index];
  }
  void Reserve(size_t capacity) {
    try {
      keys_.reserve(capacity);
      values_.reserve(capacity);
      capacity_ = capacity;
    } catch (const std::bad_alloc&) {
      OutOfMemory(kExitFatal);
    }
  }

  std::vector<std::string> keys_;
  std::vector<Value> values_;
  FoldedMap<size_t> index_;  // key -> position
  mutable std::vector<size_t> order_;  // positions in name order; empty when out of date
  size_t capacity_ = 0;
};

}  // namespace tinker
