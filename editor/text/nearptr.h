#pragma once

#include <cstddef>
#include <cstdint>

// A pointer held as a signed 32-bit distance from its own address. Line records, undo records and
// their texts of one buffer lie in one heap of less than 2 GB (ebufheap.h), so the links and texts
// of its records fit; a record is never copied (its distances would no longer hold) and is made
// in place. Reads and writes look like those of the plain pointer it stands for; a pointer out of
// reach is a fatal internal error.
[[noreturn]] void NearPtrOutOfReach();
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
  T* Get() const {
    return m_distance ? reinterpret_cast<T*>(reinterpret_cast<intptr_t>(this) + m_distance) : nullptr;
  }
  operator T*() const { return Get(); }
  T* operator->() const { return Get(); }
  friend bool operator==(const tNearPtr& a, const tNearPtr& b) { return a.Get() == b.Get(); }
  friend bool operator==(const tNearPtr& a, const T* b) { return a.Get() == b; }
  friend bool operator==(const tNearPtr& a, std::nullptr_t) { return a.m_distance == 0; }

 private:
  int32_t m_distance = 0;
};
