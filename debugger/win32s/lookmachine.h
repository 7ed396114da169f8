// A machine for the look device to serve: virtual machines with their first megabyte at a high
// linear address, a local selector table per machine, time-slice settings, and flat regions of
// linear memory (the system machine's protected-mode memory).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "lookdevice.h"

namespace win32s {

class LookMachine final : public LookHost {
 public:
  static constexpr uint32_t kVmSize = 0x100000;
  static constexpr uint16_t kSystemVm = 1;

  // The system machine exists from the start, with no selectors and no memory of its own.
  LookMachine();

  // A new virtual-8086 machine; its memory is zero. The answer is its high linear address.
  uint32_t AddVm(uint16_t vm);
  // Linear memory at `linear` (zero-filled); false when it overlaps memory already there.
  bool AddRegion(uint32_t linear, uint32_t size);

  // The selector table of machine `vm`: a selector's base and its limit (the last valid offset).
  void SetSelector(uint16_t vm, uint16_t selector, uint32_t base, uint32_t limit);
  void FreeSelector(uint16_t vm, uint16_t selector);
  bool SelectorBase(uint16_t vm, uint16_t selector, uint32_t& base) const;
  // A free selector of machine `vm` (table index from 1, local table, privilege 3); 0 when full.
  uint16_t FreeSelectorNumber(uint16_t vm) const;
  // The selector of machine `vm` whose base is `base`, 0 when none.
  uint16_t FindSelector(uint16_t vm, uint32_t base) const;

  bool HasVm(uint16_t vm) const override;
  uint32_t HighLinear(uint16_t vm) const override;
  bool MapSelector(uint16_t vm, uint16_t selector, uint32_t offset, uint32_t& linear) const override;
  bool Read(uint32_t linear, uint8_t* to, uint32_t length) const override;
  bool Write(uint32_t linear, const uint8_t* from, uint32_t length) override;
  TimeSlice GetTimeSlice(uint16_t vm) const override;
  void SetTimeSlice(uint16_t vm, const TimeSlice& settings) override;

 private:
  struct Selector {
    uint32_t base = 0;
    uint32_t limit = 0;
  };
  struct Vm {
    uint32_t high = 0;
    TimeSlice slice;
    std::map<uint16_t, Selector> selectors;
  };
  const std::vector<uint8_t>* Region(uint32_t linear, uint32_t length, uint32_t& at) const;

  std::map<uint16_t, Vm> vms_;
  std::map<uint32_t, std::vector<uint8_t>> regions_;  // by first linear address
  uint32_t nextHigh_ = 0x80000000u;
};

}  // namespace win32s
