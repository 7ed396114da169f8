// A small map from names to values kept sorted by name without regard to ASCII letter case, and the
// binary search that also gives the insertion position.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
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

// Eight bytes of a name with ASCII capitals made small, the other bytes unchanged.
inline uint64_t FoldEight(uint64_t x) {
  uint64_t low = x & 0x7F7F7F7F7F7F7F7Full;
  uint64_t atLeastA = low + 0x3F3F3F3F3F3F3F3Full;  // high bit set from 'A' on
  uint64_t aboveZ = low + 0x2525252525252525ull;    // high bit set after 'Z'
  uint64_t capital = (atLeastA ^ aboveZ) & ~x & 0x8080808080808080ull;
  return x | (capital >> 2);
}

// Eight bytes from `at`.
inline uint64_t LoadEight(const char* at) {
  uint64_t x;
  std::memcpy(&x, at, 8);
  return x;
}

// The bytes of a name shorter than eight, the rest zero.
inline uint64_t LoadShort(const char* at, size_t count) {
  if (count >= 4) {
    // Two loads that may overlap; the bytes they share are the same.
    uint32_t head, tail;
    std::memcpy(&head, at, 4);
    std::memcpy(&tail, at + count - 4, 4);
    return head | static_cast<uint64_t>(tail) << (8 * (count - 4));
  }
  if (count == 0) return 0;
  return static_cast<uint64_t>(static_cast<unsigned char>(at[0])) |
         static_cast<uint64_t>(static_cast<unsigned char>(at[count / 2])) << (8 * (count / 2)) |
         static_cast<uint64_t>(static_cast<unsigned char>(at[count - 1])) << (8 * (count - 1));
}

// Whether two words of names are equal without regard to ASCII letter case.
inline bool SameFolded(uint64_t x, uint64_t y) { return x == y || FoldEight(x) == FoldEight(y); }

// EqualNoCase for two names of the same size, more than sixteen bytes.
bool EqualNoCaseLong(const char* a, const char* b, size_t size);

// Whether two names are equal without regard to ASCII letter case. Names of eight bytes or more
// are read in pieces of eight, the last piece reaching back over the one before.
inline bool EqualNoCase(std::string_view a, std::string_view b) {
  const size_t size = a.size();
  if (size != b.size()) return false;
  if (size < 8) return SameFolded(LoadShort(a.data(), size), LoadShort(b.data(), size));
  if (size > 16) return EqualNoCaseLong(a.data(), b.data(), size);
  return SameFolded(LoadEight(a.data()), LoadEight(b.data())) &&
         SameFolded(LoadEight(a.data() + size - 8), LoadEight(b.data() + size - 8));
}

// The 128-bit product of two words folded to one: every bit of either reaches the low half.
// Odd constants of the hash whose every byte has its high bit set: a word of ASCII letters never
// cancels one.
constexpr uint64_t kHashFirst = 0xA0761D6478BD642Full, kHashSecond = 0xE7037ED1A0B428DBull;
constexpr uint64_t kHashSeed = 0x8EBC6AF09C88C6E3ull;
inline uint64_t FoldedProduct(uint64_t x, uint64_t y) {
  const unsigned __int128 product = static_cast<unsigned __int128>(x) * y;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

// The final product of HashNoCase for a name longer than sixteen bytes: its words before the last
// two go into the seed two at a time.
uint64_t HashNoCaseLong(std::string_view name, uint64_t seed);

// A hash of a name that ignores ASCII letter case: the name is read in words of eight bytes (its
// last word reaching back over the one before), and two words at a time go into one product. A
// name of eight bytes or fewer is one word, multiplied by itself turned half way round.
inline uint64_t HashNoCase(std::string_view name) {
  const size_t size = name.size();
  const char* text = name.data();
  const uint64_t seed = kHashSeed ^ size;
  if (size > 16) return HashNoCaseLong(name, seed);
  uint64_t a, b;
  if (size <= 8) {
    a = FoldEight(size == 8 ? LoadEight(text) : LoadShort(text, size));
    b = std::rotr(a, 32);
  } else {
    a = FoldEight(LoadEight(text));
    b = FoldEight(LoadEight(text + size - 8));
  }
  return FoldedProduct(a ^ kHashFirst, b ^ kHashSecond ^ seed);
}

// The part of HashNoCase that the hash indexes below keep and look up by: a name looked up in
// several of them is hashed once.
inline uint32_t SlotHash(std::string_view name) { return static_cast<uint32_t>(HashNoCase(name)); }

// A sequence whose elements never move once made (references stay good while it grows). The
// elements sit in blocks that double in size (16, 32, 64... elements), so an element is found from
// its position with a few operations, and a small table costs one small block.
template <typename T>
class StableVector {
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "blocks come from the plain allocator");

 public:
  StableVector() = default;
  StableVector(const StableVector& other) {
    for (const T& item : other) push_back(item);
  }
  StableVector(StableVector&& other) noexcept
      : blocks_(std::move(other.blocks_)), bases_(std::move(other.bases_)), size_(other.size_),
        capacity_(other.capacity_) {
    other.blocks_.clear();
    other.bases_.clear();
    other.size_ = 0;
    other.capacity_ = 0;
  }
  StableVector& operator=(const StableVector& other) {
    if (this != &other) {
      StableVector copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  StableVector& operator=(StableVector&& other) noexcept {
    if (this != &other) {
      clear();
      blocks_ = std::move(other.blocks_);
      bases_ = std::move(other.bases_);
      size_ = other.size_;
      capacity_ = other.capacity_;
      other.blocks_.clear();
      other.bases_.clear();
      other.size_ = 0;
      other.capacity_ = 0;
    }
    return *this;
  }
  ~StableVector() { clear(); }

  T& operator[](size_t at) { return *reinterpret_cast<T*>(bases_[BlockOf(at)] + at * sizeof(T)); }
  const T& operator[](size_t at) const { return const_cast<StableVector&>(*this)[at]; }
  T& front() { return (*this)[0]; }
  const T& front() const { return (*this)[0]; }
  T& back() { return (*this)[size_ - 1]; }
  const T& back() const { return (*this)[size_ - 1]; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (size_ == capacity_) {
      // The block list grows before the block is made, so a failure leaves nothing behind.
      blocks_.reserve(blocks_.size() + 1);
      bases_.reserve(blocks_.size() + 1);
      T* made = static_cast<T*>(::operator new(sizeof(T) * (kFirst << blocks_.size())));
      bases_.push_back(reinterpret_cast<uintptr_t>(made) - capacity_ * sizeof(T));
      blocks_.push_back(made);
      capacity_ = Start(blocks_.size());
    }
    T* made = ::new (static_cast<void*>(&(*this)[size_])) T(std::forward<Args>(args)...);
    ++size_;
    return *made;
  }
  void push_back(const T& item) { emplace_back(item); }
  void push_back(T&& item) { emplace_back(std::move(item)); }

  void clear() {
    for (size_t at = 0; at < size_; ++at) (*this)[at].~T();
    for (T* block : blocks_) ::operator delete(static_cast<void*>(block));
    blocks_.clear();
    bases_.clear();
    size_ = 0;
    capacity_ = 0;
  }

  template <typename Owner, typename Item>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = Item*;
    using reference = Item&;
    Iterator(Owner* owner, size_t at) : owner_(owner), at_(at) {}
    Item& operator*() const { return (*owner_)[at_]; }
    Item* operator->() const { return &(*owner_)[at_]; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++at_;
      return before;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    Owner* owner_;
    size_t at_;
  };
  using iterator = Iterator<StableVector, T>;
  using const_iterator = Iterator<const StableVector, const T>;
  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, size_); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size_); }

 private:
  static constexpr size_t kFirst = 16;  // elements of the first block
  // Block b holds kFirst << b elements, from position kFirst * (2^b - 1) on.
  static size_t BlockOf(size_t at) { return static_cast<size_t>(std::bit_width(at / kFirst + 1)) - 1; }
  static size_t Start(size_t block) { return kFirst * ((size_t{1} << block) - 1); }

  std::vector<T*> blocks_;
  // By block: the address its first element would have if the blocks were one array (block b's
  // address less Start(b) elements, as a number), so that an element's address is one addition.
  std::vector<uintptr_t> bases_;
  size_t size_ = 0;
  size_t capacity_ = 0;  // the elements the blocks made hold
};

// The hash index of a table of names kept elsewhere: positions by name, without regard to ASCII
// letter case. `key(position)` answers the name stored at a position.
class FoldedSlots {
 public:
  // The position of the name, or -1.
  template <typename Key>
  long Find(std::string_view name, Key key) const {
    if (slots_.empty()) return -1;
    return Find(name, SlotHash(name), key);
  }
  // The same with the name's SlotHash, worked out once by a caller that looks the name up in
  // several tables.
  template <typename Key>
  long Find(std::string_view name, uint32_t hash, Key key) const {
    if (slots_.empty()) return -1;
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.index == 0) return -1;
      if (slot.hash == hash && EqualNoCase(key(slot.index - 1), name)) return static_cast<long>(slot.index - 1);
    }
  }
  // The position of the name; when it is not there, `next` (the position the caller is about to
  // fill) is entered for it and `added` is set.
  template <typename Key>
  size_t FindOrAdd(std::string_view name, size_t next, Key key, bool& added) {
    return FindOrAdd(name, SlotHash(name), next, key, added);
  }
  template <typename Key>
  size_t FindOrAdd(std::string_view name, uint32_t hash, size_t next, Key key, bool& added) {
    if ((count_ + 1) * 4 > slots_.size() * 3) Grow(count_ + 1);
    size_t i = hash & mask_;
    for (;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.index == 0) break;
      if (slot.hash == hash && EqualNoCase(key(slot.index - 1), name)) {
        added = false;
        return slot.index - 1;
      }
    }
    slots_[i] = Slot{hash, static_cast<uint32_t>(next + 1)};
    ++count_;
    added = true;
    return next;
  }
  void clear() {
    slots_.clear();
    mask_ = 0;
    count_ = 0;
  }
  bool Empty() const { return slots_.empty(); }
  // Room for `count` names without growing on the way.
  void Reserve(size_t count) {
    if ((count + 1) * 4 > slots_.size() * 3) Grow(count + 1);
  }

 private:
  struct Slot {
    uint32_t hash = 0;
    uint32_t index = 0;  // position + 1; 0: empty
  };
  // A slot keeps the low half of its name's hash, which is all a mask of fewer than 2^32 slots
  // takes: the names themselves are not read again.
  // At least doubles, to the smallest size that holds `count` names.
  void Grow(size_t count) {
    size_t size = slots_.empty() ? 16 : slots_.size() * 2;
    while (count * 4 > size * 3) size *= 2;
    std::vector<Slot> bigger(size);
    size_t mask = size - 1;
    for (const Slot& old : slots_) {
      if (old.index == 0) continue;
      size_t i = old.hash & mask;
      while (bigger[i].index != 0) i = (i + 1) & mask;
      bigger[i] = old;
    }
    slots_.swap(bigger);
    mask_ = mask;
  }

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
};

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
    if (slots_.Empty()) return nullptr;
    return Find(key, SlotHash(key));
  }
  // The same with the key's SlotHash.
  Value* Find(std::string_view key, uint32_t hash) {
    // The entry whose key was read last is the one found, when one is.
    Entry* last = nullptr;
    long at = slots_.Find(key, hash, [this, &last](size_t i) -> std::string_view {
      last = &entries_[i];
      return last->key;
    });
    return at < 0 ? nullptr : &last->value;
  }
  const Value* Find(std::string_view key) const { return const_cast<FoldedMap*>(this)->Find(key); }
  bool Contains(std::string_view key) const { return Find(key) != nullptr; }

  // The value for the name, made from `make()` when the name is new; the flag tells which.
  template <typename Make>
  std::pair<Value*, bool> FindOrAdd(std::string_view key, Make make) {
    return FindOrAdd(key, SlotHash(key), make);
  }
  template <typename Make>
  std::pair<Value*, bool> FindOrAdd(std::string_view key, uint32_t hash, Make make) {
    bool added = false;
    Entry* last = nullptr;
    slots_.FindOrAdd(key, hash, entries_.size(), [this, &last](size_t i) -> std::string_view {
      last = &entries_[i];
      return last->key;
    }, added);
    if (added) {
      try {
        last = &entries_.emplace_back(std::string(key), make());
      } catch (...) {
        // The slot names a position that was never filled: start the index again.
        Rebuild();
        throw;
      }
    }
    return {&last->value, added};
  }
  Value& operator[](std::string_view key) {
    return *FindOrAdd(key, [] { return Value(); }).first;
  }

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear() {
    entries_.clear();
    slots_.clear();
  }
  // Entries in the order they were made.
  const StableVector<Entry>& Entries() const { return entries_; }
  StableVector<Entry>& Entries() { return entries_; }

 private:
  auto KeyOf() const {
    return [this](size_t at) -> std::string_view { return entries_[at].key; };
  }
  void Rebuild() {
    slots_.clear();
    bool added = false;
    for (size_t i = 0; i < entries_.size(); ++i) slots_.FindOrAdd(entries_[i].key, i, KeyOf(), added);
  }

  StableVector<Entry> entries_;
  FoldedSlots slots_;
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
      bool added = false;
      size_t position = index_.FindOrAdd(key, keys_.size(), KeyOf(), added);
      if (!added) {
        values_[position] = std::move(value);
        return;
      }
      // The position entered is filled at once (a failure here ends the run).
      if (keys_.size() == capacity_) Reserve(capacity_ * 2);
      keys_.emplace_back(key);
      values_.push_back(std::move(value));
      order_.clear();
    } catch (const std::bad_alloc&) {
      NoMemory();
    }
  }

  // The value of the key; a new key is entered with `value` and sets `added`.
  Value& FindOrInsert(std::string_view key, Value value, bool& added) {
    return FindOrInsert(key, SlotHash(key), std::move(value), added);
  }
  // The same with the key's SlotHash.
  Value& FindOrInsert(std::string_view key, uint32_t hash, Value value, bool& added) {
    return values_[FindOrInsertPosition(key, hash, std::move(value), added)];
  }
  // The same, answering the place the key was entered in (see KeyEntered).
  size_t FindOrInsertPosition(std::string_view key, uint32_t hash, Value value, bool& added) {
    try {
      size_t position = index_.FindOrAdd(key, hash, keys_.size(), KeyOf(), added);
      if (!added) return position;
      if (keys_.size() == capacity_) Reserve(capacity_ * 2);
      keys_.emplace_back(key);
      values_.push_back(std::move(value));
      order_.clear();
      return position;
    } catch (const std::bad_alloc&) {
      NoMemory();
    }
  }
  // Room in the index for `more` keys besides those entered, without growing on the way.
  void ReserveFor(size_t more) {
    try {
      index_.Reserve(keys_.size() + more);
    } catch (const std::bad_alloc&) {
      NoMemory();
    }
  }
  // The place the key was entered in, or -1.
  long PositionOf(std::string_view key, uint32_t hash) const { return index_.Find(key, hash, KeyOf()); }

  bool Contains(std::string_view key) const { return index_.Find(key, KeyOf()) >= 0; }
  bool Contains(std::string_view key, uint32_t hash) const { return index_.Find(key, hash, KeyOf()) >= 0; }

  const Value* Find(std::string_view key) const {
    long position = index_.Find(key, KeyOf());
    return position < 0 ? nullptr : &values_[static_cast<size_t>(position)];
  }
  const Value* Find(std::string_view key, uint32_t hash) const {
    long position = index_.Find(key, hash, KeyOf());
    return position < 0 ? nullptr : &values_[static_cast<size_t>(position)];
  }
  Value* Find(std::string_view key) {
    return const_cast<Value*>(static_cast<const NameTable*>(this)->Find(key));
  }

  size_t Count() const { return keys_.size(); }
  size_t Capacity() const { return capacity_; }
  // The key entered in the given place (0 for the first entered).
  const std::string& KeyEntered(size_t position) const { return keys_[position]; }
  const Value& ValueEntered(size_t position) const { return values_[position]; }
  Value& ValueEntered(size_t position) { return values_[position]; }
  // The entries in ascending name order.
  const std::string& KeyAt(size_t index) const { return keys_[Sorted(index)]; }
  const Value& ValueAt(size_t index) const { return values_[Sorted(index)]; }

 private:
  auto KeyOf() const {
    return [this](size_t at) -> std::string_view { return keys_[at]; };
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
        NoMemory();
      }
    }
    return order_[index];
  }
  void Reserve(size_t capacity) { capacity_ = capacity; }
  // A table of a whole run cannot hand a failure back through every lookup: the allocator's
  // exception goes on to the start of the run, which answers it with the fatal code.
  [[noreturn]] static void NoMemory() {
    Context().noMemoryExitCode = kExitFatal;
    throw;
  }

  // Entries stay where they are made (no copying as the table grows); the capacity is the room
  // the table counts with.
  StableVector<std::string> keys_;
  StableVector<Value> values_;
  FoldedSlots index_;  // key -> position
  mutable std::vector<size_t> order_;  // positions in name order; empty when out of date
  size_t capacity_ = 0;
};

}  // namespace tinker
