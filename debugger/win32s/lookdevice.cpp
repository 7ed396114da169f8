// The look device's service tables and mailbox rules.
#include "lookdevice.h"

#include <mutex>

namespace win32s {
namespace {

void SetAx(ClientRegs& regs, uint16_t value) { regs.eax = (regs.eax & 0xFFFF0000u) | value; }

}  // namespace

LookDevice::LookDevice(LookHost& host)
    : host_(host), mailboxA_(kMailboxSize, 0), mailboxB_(kMailboxSize, 0) {}

void LookDevice::Call(Entry entry, uint16_t caller, ClientRegs& regs) {
  uint16_t service = static_cast<uint16_t>(regs.eax & 0xFFFF);
  if (service > 8) {
    regs.eax = 0xFFFFFFFFu;
    regs.carry = true;
    return;
  }
  regs.carry = false;
  switch (service) {  // the same on both entries
    case 0:
      SetAx(regs, kVersion);
      return;
    case 6:
      debug_.dr[0] = regs.ebx;
      debug_.dr[1] = regs.ecx;
      debug_.dr[2] = regs.edx;
      debug_.dr[3] = regs.esi;
      debug_.dr7 = regs.edi;
      debug_.dr6 = 0;
      return;
    case 7:
      return;
    case 8:
      regs.eax = debug_.dr6;
      return;
  }
  std::lock_guard<std::mutex> g(lock_);  // the mailboxes' critical section
  if (entry == Entry::ProtectedMode) {
    ProtectedModeService(service, caller, regs);
  } else {
    V86Service(service, caller, regs);
  }
}

void LookDevice::ProtectedModeService(uint16_t service, uint16_t caller, ClientRegs& regs) {
  uint32_t length = regs.ecx & 0xFFFF;
  switch (service) {
    case 1: {  // collect from mailbox B into ES:DI
      bool moved = false;
      if (flags_ & kFlagBFull) {
        uint32_t linear = 0;
        bool ok = host_.MapSelector(caller, regs.es, regs.edi & 0xFFFF, linear);
        if (CopyOut(linear, ok, mailboxB_, length)) {
          flags_ &= ~kFlagBFull;
          RestorePartner();
          moved = true;
        }
      }
      SetAx(regs, moved ? 1 : 0);
      break;
    }
    case 2: {  // deposit DS:SI into mailbox A
      bool moved = false;
      if (!(flags_ & kFlagAFull)) {
        uint32_t linear = 0;
        bool ok = host_.MapSelector(caller, regs.ds, regs.esi & 0xFFFF, linear);
        if (CopyIn(linear, ok, mailboxA_, length)) {
          flags_ |= kFlagAFull;
          RestorePartner();
          moved = true;
        }
      }
      SetAx(regs, moved ? 1 : 0);
      break;
    }
    case 3:
      SetAx(regs, partner_);
      break;
    case 4:
      // A reset forgets the partner: when its priority is still lowered it gets its settings back,
      // since no later deposit could find it to restore them.
      RestorePartner();
      flags_ = 0;
      partner_ = 0;
      armed_ = true;
      break;
    case 5: {  // exchange the interrupt 1 vectors
      regs.ds = pmInt1_.selector;
      regs.esi = pmInt1_.offset;
      v86Int1_ = FarPointer{regs.es, regs.edi};
      break;
    }
  }
}

void LookDevice::V86Service(uint16_t service, uint16_t caller, ClientRegs& regs) {
  uint32_t length = regs.ecx & 0xFFFF;
  switch (service) {
    case 1: {  // collect from mailbox A into ES:DI of the partner
      bool moved = false;
      if (flags_ & kFlagAFull) {
        bool ok = PartnerFound();
        uint32_t linear = ok ? host_.HighLinear(partner_) + regs.es * 16u + (regs.edi & 0xFFFF) : 0;
        if (CopyOut(linear, ok, mailboxA_, length)) {
          flags_ &= ~kFlagAFull;
          moved = true;
        }
      } else {
        LowerPartner();
      }
      SetAx(regs, moved ? 1 : 0);
      break;
    }
    case 2: {  // deposit DS:SI of the caller into mailbox B
      bool moved = false;
      if (flags_ & kFlagBFull) {
        LowerPartner();
      } else {
        bool ok = host_.HasVm(caller);
        uint32_t linear = ok ? host_.HighLinear(caller) + regs.ds * 16u + (regs.esi & 0xFFFF) : 0;
        if (CopyIn(linear, ok, mailboxB_, length)) {
          flags_ |= kFlagBFull;
          moved = true;
        }
      }
      SetAx(regs, moved ? 1 : 0);
      break;
    }
    case 3:
      if (armed_) {
        partner_ = static_cast<uint16_t>(regs.ebx & 0xFFFF);
        armed_ = false;
        SetAx(regs, 1);
      } else {
        SetAx(regs, 0);
      }
      break;
    case 4: {  // a GDT selector onto the first megabyte of the machine in BX
      uint16_t vm = static_cast<uint16_t>(regs.ebx & 0xFFFF);
      uint16_t selector = 0;
      if (host_.HasVm(vm)) {
        for (uint16_t s = nextSelector_; s >= 8; s = static_cast<uint16_t>(s + 8)) {
          if (!gdt_.count(s)) {
            selector = s;
            break;
          }
        }
        if (selector) {
          gdt_[selector] = GdtSelector{host_.HighLinear(vm), 0xFF, 0xB2};
          nextSelector_ = static_cast<uint16_t>(selector + 8);
        }
      }
      SetAx(regs, selector);
      break;
    }
    case 5:
      gdt_.erase(static_cast<uint16_t>(regs.ebx & 0xFFFF));
      break;
  }
}

// A mailbox takes at most its own size; an unmapped range moves nothing.
bool LookDevice::CopyIn(uint32_t linear, bool linearOk, std::vector<uint8_t>& box, uint32_t length) {
  if (!linearOk || length > kMailboxSize) return false;
  return host_.Read(linear, box.data(), length);
}

bool LookDevice::CopyOut(uint32_t linear, bool linearOk, const std::vector<uint8_t>& box, uint32_t length) {
  if (!linearOk || length > kMailboxSize) return false;
  return host_.Write(linear, box.data(), length);
}

bool LookDevice::PartnerFound() const { return partner_ != 0 && host_.HasVm(partner_); }

void LookDevice::LowerPartner() {
  if ((flags_ & kFlagLowered) || !PartnerFound()) return;
  saved_ = host_.GetTimeSlice(partner_);
  host_.SetTimeSlice(partner_, TimeSlice{saved_.status | kBackgroundExecution, 1, 1});
  flags_ |= kFlagLowered;
}

void LookDevice::RestorePartner() {
  if (!(flags_ & kFlagLowered)) return;
  if (PartnerFound()) host_.SetTimeSlice(partner_, saved_);
  flags_ &= ~kFlagLowered;
}

}  // namespace win32s
