#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// A pointer held as a signed 32-bit distance from its own address. Line records, undo records and
// their texts of one buffer lie in one heap of less than 2 GB (ebufheap.h), so the links and texts
// of its records fit; a record is never copied (its distances would no longer hold) and is made
// in place. Reads and writes look like those of the plain pointer it stands for; a pointer out of
// reach is a fatal internal error.
//
// A line record's link may also hold an odd mark instead of a distance (records lie on 4 bytes, so
// a real distance between them is never odd): the neighbour lies in a load block whose records are
// not made yet (udeline.h). Reading such a link makes them and answers the line.
[[noreturn]] void NearPtrOutOfReach();
struct sLineRec;
sLineRec* ResolvePendingLine(const void* link, int32_t mark);
template <class T>
class tNearPtr {
 public:
  tNearPtr() = default;
  tNearPtr(const tNearPtr&) = delete;
  tNearPtr& operator=(const tNearPtr& other) { return *this = other.Get(); }
  tNearPtr& operator=(T* p) {
    if (!p) {
      m_distance = 0;
      return *this;
    }
    const intptr_t d = reinterpret_cast<intptr_t>(p) - reinterpret_cast<intptr_t>(this);
    if (d != static_cast<int32_t>(d) || d == 0) NearPtrOutOfReach();
    m_distance = static_cast<int32_t>(d);
    return *this;
  }
  tNearPtr& operator=(std::nullptr_t) {
    m_distance = 0;
    return *this;
  }
  [[gnu::always_inline]] T* Get() const {
    if constexpr (std::is_same_v<T, sLineRec>) {
      if (m_distance & 1) [[unlikely]]
        return ResolvePendingLine(this, m_distance);
    }
    return m_distance ? reinterpret_cast<T*>(reinterpret_cast<intptr_t>(this) + m_distance) : nullptr;
  }
  operator T*() const { return Get(); }
  T* operator->() const { return Get(); }
  friend bool operator==(const tNearPtr& a, const tNearPtr& b) { return a.Get() == b.Get(); }
  friend bool operator==(const tNearPtr& a, const T* b) { return a.Get() == b; }
  friend bool operator==(const tNearPtr& a, std::nullptr_t) { return a.m_distance == 0; }
  // The stored value itself (a distance, or a line record's mark), without resolving a mark.
  int32_t Raw() const { return m_distance; }
  void SetMark(int32_t mark) { m_distance = mark; }

 private:
  int32_t m_distance = 0;
};
