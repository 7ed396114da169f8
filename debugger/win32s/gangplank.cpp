// The default 16-bit companion of the thunk library.
#include <cstring>

#include "gangway.h"

namespace gangway {

using win32s::ClientRegs;
using win32s::LookDevice;
using win32s::LookMachine;

// Answers the thunk library's numbered calls in ordinary code, with a system machine for selectors
// and a look device working on that machine. Call unpacks the buffer for each function and passes
// the work to a private helper or does it on the spot. Address conversions use the machine's
// selector table, debug registers go through the device, and the debug screen is kept in memory. A
// result of 0 stands for a missing buffer, an unknown function or a failed call.
Gangplank::Gangplank() : look_(machine_) {}

uint32_t Gangplank::Call(void* buffer, uint32_t function) {
  switch (function) {
    case kCheckVersion:
      return kVersion;
    case kSelToFlat: {
      if (!buffer) return 0;
      uint32_t pointer;
      // Copied by memcpy, so the caller's buffer needs no particular alignment.
      std::memcpy(&pointer, buffer, 4);
      return SelToFlat(pointer);
    }
    case kFlatToSel: {
      if (!buffer) return 0;
      uint32_t flat;
      std::memcpy(&flat, buffer, 4);
      return FlatToSel(flat);
    }
    case kInitLook: {
      ClientRegs regs;
      regs.eax = 0;
      look_.Call(LookDevice::Entry::ProtectedMode, LookMachine::kSystemVm, regs);
      // The device's answer counts only with carry clear and its version in the low 16 bits of
      // eax; otherwise the reset below is not sent.
      if (regs.carry || (regs.eax & 0xFFFF) != LookDevice::kVersion) return 0;
      regs = ClientRegs{};
      regs.eax = 4;  // reset: the partner may register now
      look_.Call(LookDevice::Entry::ProtectedMode, LookMachine::kSystemVm, regs);
      return 1;
    }
    case kClearAllWatch:
      // Clearing loads four zero addresses and a zero control word by the same path as
      // kSetDebugRegs.
      return LoadDebugRegisters(WatchBlock{{0, 0, 0, 0}, 0});
    case kSetDebugRegs: {
      if (!buffer) return 0;
      WatchBlock block;
      std::memcpy(&block, buffer, sizeof block);
      return LoadDebugRegisters(block);
    }
    case kGetBaseAddress: {
      if (!buffer) return 0;
      uint16_t selector;
      std::memcpy(&selector, buffer, 2);
      return BaseAddress(selector);
    }
    case kResetKeyboard:
      ++keyboardResets_;
      return 1;
    case kCls:
      screen_.clear();
      line_.clear();
      return 1;
    case kWriteChar:
      if (!buffer) return 0;
      line_.push_back(*static_cast<const char*>(buffer));
      return 1;
    case kWriteLn:
      // A line reaches screen_ only here; the two write calls just extend line_, so a newline in
      // their text does not split it.
      screen_.push_back(line_);
      line_.clear();
      return 1;
    case kWriteString:
      if (!buffer) return 0;
      line_ += static_cast<const char*>(buffer);
      return 1;
  }
  return 0;
}

// A selector of the system machine's table, or one the look device handed out.
uint32_t Gangplank::BaseAddress(uint16_t selector) const {
  uint32_t base = 0;
  if (machine_.SelectorBase(LookMachine::kSystemVm, selector, base)) return base;
  auto gdt = look_.gdtSelectors().find(selector);
  return gdt == look_.gdtSelectors().end() ? 0 : gdt->second.base;
}

uint32_t Gangplank::SelToFlat(uint32_t pointer) const {
  if (pointer == 0) return 0;
  uint16_t selector = static_cast<uint16_t>(pointer >> 16);
  uint32_t base = 0;
  if (!machine_.SelectorBase(LookMachine::kSystemVm, selector, base)) {
    auto gdt = look_.gdtSelectors().find(selector);
    if (gdt == look_.gdtSelectors().end()) return 0;
    base = gdt->second.base;
  }
  // The high half is the selector and the low half the offset: 0x01270010 with a base of
  // 0x00450000 gives 0x00450010.
  return base + (pointer & 0xFFFF);
}

uint32_t Gangplank::FlatToSel(uint32_t flat) {
  if (flat == 0) return 0;
  // 0x00451234 splits into tile 0x00450000 and offset 0x1234, which goes into the low half of the
  // result.
  uint32_t tile = flat & 0xFFFF0000u;
  uint16_t selector = machine_.FindSelector(LookMachine::kSystemVm, tile);
  if (!selector) {
    selector = machine_.FreeSelectorNumber(LookMachine::kSystemVm);
    if (!selector) return 0;
    // The limit 0xFFFF covers the whole 64 KB tile, so this selector can serve every address in
    // it.
    machine_.SetSelector(LookMachine::kSystemVm, selector, tile, 0xFFFF);
  }
  return uint32_t(selector) << 16 | (flat & 0xFFFF);
}

uint32_t Gangplank::LoadDebugRegisters(const WatchBlock& block) {
  ClientRegs regs;
  regs.eax = 6;
  regs.ebx = block.address[0];
  regs.ecx = block.address[1];
  regs.edx = block.address[2];
  regs.esi = block.address[3];
  regs.edi = block.control;
  look_.Call(LookDevice::Entry::ProtectedMode, LookMachine::kSystemVm, regs);
  // The device reports failure through carry, turned here into 0 or 1.
  return regs.carry ? 0 : 1;
}

}  // namespace gangway
