// The bridge's table of the bitmaps it loads: at most 32 handles, each stored once, deleted at
// shut-down newest first.
#pragma once

#include <windows.h>

namespace liaison {

class cGdiTable {
 public:
  static constexpr int kSlots = 32;  // nGdiArraySz
  enum class eAdd { kStored, kPresent, kNull, kFull };

  eAdd Add(HGDIOBJ handle) {
    if (!handle) return eAdd::kNull;
    for (int i = 0; i < m_count; ++i)
      if (m_slots[i] == handle) return eAdd::kPresent;
    if (m_count >= kSlots) return eAdd::kFull;
    m_slots[m_count++] = handle;
    return eAdd::kStored;
  }
  // Hands every stored handle to `remove`, last stored first, until the table is empty.
  template <class F>
  void DeleteAll(F remove) {
    while (m_count > 0) remove(m_slots[--m_count]);
  }
  int Count() const { return m_count; }  // iGdiArrayOffset

 private:
  HGDIOBJ m_slots[kSlots] = {};
  int m_count = 0;
};

}  // namespace liaison
