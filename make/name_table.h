// A small map from names to values kept sorted by name without regard to ASCII letter case, and the
// binary search that also gives the insertion position.
#pragma once

#include <algorithm>
#include <cstddef>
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
      auto found = index_.find(Folded(key));
      if (found != index_.end()) {
        values_[found->second] = std::move(value);
        return;
      }
      if (keys_.size() == capacity_) Reserve(capacity_ * 2);
      keys_.emplace_back(key);
      values_.push_back(std::move(value));
      index_.emplace(folded_, keys_.size() - 1);
      order_.clear();
    } catch (const std::bad_alloc&) {
      OutOfMemory(kExitFatal);
    }
  }

  bool Contains(std::string_view key) const { return index_.find(Folded(key)) != index_.end(); }

  const Value* Find(std::string_view key) const {
    auto found = index_.find(Folded(key));
    return found == index_.end() ? nullptr : &values_[found->second];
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
  // The key folded into a buffer kept from lookup to lookup, so that lookups allocate nothing.
  const std::string& Folded(std::string_view key) const {
    FoldCase(key, folded_);
    return folded_;
  }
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
      index_.reserve(capacity);
      capacity_ = capacity;
    } catch (const std::bad_alloc&) {
      OutOfMemory(kExitFatal);
    }
  }

  std::vector<std::string> keys_;
  std::vector<Value> values_;
  std::unordered_map<std::string, size_t> index_;  // folded key -> position
  mutable std::string folded_;
  mutable std::vector<size_t> order_;  // positions in name order; empty when out of date
  size_t capacity_ = 0;
};

}  // namespace tinker
