// Owned texts of the engine's records (VEStrRef with the top bit set), shared by its Java and
// native halves.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "sleuth.h"

namespace sleuth {

constexpr uint32_t kOwned = 0x80000000u;

// Owned texts: a reference is the top bit and the slot's number (slot 0 is never used).
class Texts {
 public:
  VEStrRef Add(const std::string& s) {
    std::lock_guard<std::mutex> g(lock_);
    uint32_t slot;
    if (!free_.empty()) {
      slot = free_.back();
      free_.pop_back();
      slots_[slot] = s;
    } else {
      slot = uint32_t(slots_.size());
      slots_.push_back(s);
    }
    return kOwned | slot;
  }
  void Free(VEStrRef& ref) {
    std::lock_guard<std::mutex> g(lock_);
    uint32_t slot = ref & ~kOwned;
    if ((ref & kOwned) && slot && slot < slots_.size()) {
      slots_[slot].clear();
      slots_[slot].shrink_to_fit();
      free_.push_back(slot);
    }
    ref = 0;
  }
  std::string Get(VEStrRef ref) {
    std::lock_guard<std::mutex> g(lock_);
    uint32_t slot = ref & ~kOwned;
    return (ref & kOwned) && slot < slots_.size() ? slots_[slot] : std::string();
  }

 private:
  std::mutex lock_;
  std::vector<std::string> slots_{std::string()};
  std::vector<uint32_t> free_;
};

// Frees a call-list entry's texts and data context.
inline void FreeCallEntry(Texts& texts, VECallEntryRec& e) {
  texts.Free(e.method);
  texts.Free(e.className);
  texts.Free(e.modulePath);
  delete e.context;
  e.context = nullptr;
}

}  // namespace sleuth
