// The simulated machine under the look device.
#include "lookmachine.h"

#include <cstring>

namespace win32s {

// The system machine exists from the start but gets no memory here; callers add regions and
// selectors for it.
LookMachine::LookMachine() { vms_[kSystemVm].slice = TimeSlice{kBackgroundExecution, 100, 50}; }

// Adding a machine twice is harmless: the second call returns the same base and leaves its time
// slice and memory alone.
uint32_t LookMachine::AddVm(uint16_t vm) {
  auto it = vms_.find(vm);
  if (it != vms_.end()) return it->second.high;
  uint32_t high = nextHigh_;
  while (!AddRegion(high, kVmSize)) high += kVmSize;
  // The next search starts past this block; the probing above also steps over regions that were
  // added by hand.
  nextHigh_ = high + kVmSize;
  Vm& v = vms_[vm];
  v.high = high;
  v.slice = TimeSlice{0, 100, 50};
  return high;
}

bool LookMachine::AddRegion(uint32_t linear, uint32_t size) {
  // The sum is taken in 64 bits, as it would wrap in 32. A region may end exactly at 4 GB.
  if (size == 0 || uint64_t(linear) + size > 0x100000000ull) return false;
  for (const auto& [first, bytes] : regions_) {
    // Half-open ranges: two regions may touch, but sharing even one byte refuses the new one.
    if (uint64_t(linear) < uint64_t(first) + bytes.size() && uint64_t(first) < uint64_t(linear) + size) return false;
  }
  regions_[linear] = std::vector<uint8_t>(size, 0);
  return true;
}

void LookMachine::SetSelector(uint16_t vm, uint16_t selector, uint32_t base, uint32_t limit) {
  // Indexing creates the machine if it is not there yet, so HasVm answers true for it afterwards.
  vms_[vm].selectors[selector] = Selector{base, limit};
}

void LookMachine::FreeSelector(uint16_t vm, uint16_t selector) {
  auto it = vms_.find(vm);
  if (it != vms_.end()) it->second.selectors.erase(selector);
}

// On failure base is left untouched, so callers have to look at the result first.
bool LookMachine::SelectorBase(uint16_t vm, uint16_t selector, uint32_t& base) const {
  auto it = vms_.find(vm);
  if (it == vms_.end()) return false;
  auto s = it->second.selectors.find(selector);
  if (s == it->second.selectors.end()) return false;
  base = s->second.base;
  return true;
}

// Finds the lowest unused number but does not reserve it: until SetSelector is called, the next
// call returns the same one. An unknown machine gets the first number; 0 means none is left.
uint16_t LookMachine::FreeSelectorNumber(uint16_t vm) const {
  auto it = vms_.find(vm);
  for (uint32_t index = 1; index < 8192; ++index) {
    // The low three bits are always set, so index 1 gives 0x000F and index 8191 gives 0xFFFF.
    uint16_t selector = static_cast<uint16_t>(index << 3 | 0x7);
    if (it == vms_.end() || !it->second.selectors.count(selector)) return selector;
  }
  return 0;
}

// The base has to match exactly and the limit is ignored; 0 means not found.
uint16_t LookMachine::FindSelector(uint16_t vm, uint32_t base) const {
  auto it = vms_.find(vm);
  if (it == vms_.end()) return 0;
  for (const auto& [selector, s] : it->second.selectors) {
    if (s.base == base) return selector;
  }
  return 0;
}

bool LookMachine::HasVm(uint16_t vm) const { return vms_.count(vm) != 0; }

uint32_t LookMachine::HighLinear(uint16_t vm) const {
  auto it = vms_.find(vm);
  // The 0 for an unknown machine looks like an address, so the device asks HasVm first.
  return it == vms_.end() ? 0 : it->second.high;
}

// Checks only the starting offset, with the limit included. The length is unknown here; Read and
// Write check it against the region.
bool LookMachine::MapSelector(uint16_t vm, uint16_t selector, uint32_t offset, uint32_t& linear) const {
  auto it = vms_.find(vm);
  if (it == vms_.end()) return false;
  auto s = it->second.selectors.find(selector);
  if (s == it->second.selectors.end() || offset > s->second.limit) return false;
  linear = s->second.base + offset;
  return true;
}

const std::vector<uint8_t>* LookMachine::Region(uint32_t linear, uint32_t length, uint32_t& at) const {
  // This finds the first region starting after linear, so the one before it is the only candidate.
  // A range running across two touching regions is refused.
  auto it = regions_.upper_bound(linear);
  if (it == regions_.begin()) return nullptr;
  --it;
  uint64_t end = uint64_t(it->first) + it->second.size();
  if (uint64_t(linear) + length > end) return nullptr;
  at = linear - it->first;
  return &it->second;
}

bool LookMachine::Read(uint32_t linear, uint8_t* to, uint32_t length) const {
  uint32_t at = 0;
  const std::vector<uint8_t>* r = Region(linear, length, at);
  if (!r) return false;
  // With no bytes to move, memcpy is skipped, so the pointer is not used.
  if (length) std::memcpy(to, r->data() + at, length);
  return true;
}

bool LookMachine::Write(uint32_t linear, const uint8_t* from, uint32_t length) {
  uint32_t at = 0;
  // Region is shared with the const Read; dropping const is valid because this method is not const
  // and the regions are its own.
  auto* r = const_cast<std::vector<uint8_t>*>(Region(linear, length, at));
  if (!r) return false;
  if (length) std::memcpy(r->data() + at, from, length);
  return true;
}

TimeSlice LookMachine::GetTimeSlice(uint16_t vm) const {
  auto it = vms_.find(vm);
  return it == vms_.end() ? TimeSlice{} : it->second.slice;
}

void LookMachine::SetTimeSlice(uint16_t vm, const TimeSlice& settings) {
  auto it = vms_.find(vm);
  // An unknown machine is ignored and, unlike in SetSelector, not created.
  if (it != vms_.end()) it->second.slice = settings;
}

}  // namespace win32s
