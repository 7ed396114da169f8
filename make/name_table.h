// A small map from names to values kept sorted by name without regard to ASCII letter case, and the
// binary search that also gives the insertion position.
#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <string_view>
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

// Keys are owned copies; values are owned by the table and replaced values are destroyed.
template <typename Value>
class NameTable {
 public:
  static constexpr size_t kInitialCapacity = 32;

  NameTable() { Reserve(kInitialCapacity); }

  void Insert(Value value, std::string_view key) {
    try {
      if (keys_.size() == capacity_) Reserve(capacity_ * 2);
      size_t position = Position(key);
      if (position < keys_.size() && CompareNoCase(key, keys_[position]) == 0) {
        values_[position] = std::move(value);
        return;
      }
      keys_.insert(keys_.begin() + static_cast<std::ptrdiff_t>(position), std::string(key));
      values_.insert(values_.begin() + static_cast<std::ptrdiff_t>(position), std::move(value));
    } catch (const std::bad_alloc&) {
      OutOfMemory(kExitFatal);
    }
  }

  bool Contains(std::string_view key) const { return Find(key) != nullptr; }

  const Value* Find(std::string_view key) const {
    size_t position = Position(key);
    if (position < keys_.size() && CompareNoCase(key, keys_[position]) == 0) return &values_[position];
    return nullptr;
  }
  Value* Find(std::string_view key) {
    return const_cast<Value*>(static_cast<const NameTable*>(this)->Find(key));
  }

  size_t Count() const { return keys_.size(); }
  size_t Capacity() const { return capacity_; }
  const std::string& KeyAt(size_t index) const { return keys_[index]; }
  const Value& ValueAt(size_t index) const { return values_[index]; }

 private:
  static int CompareKey(const void* key, const void* element) {
    return CompareNoCase(*static_cast<const std::string_view*>(key),
                         *static_cast<const std::string*>(element));
  }
  size_t Position(std::string_view key) const {
    return SearchPosition(&key, keys_.data(), keys_.size(), sizeof(std::string), CompareKey);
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
  size_t capacity_ = 0;
};

}  // namespace tinker
