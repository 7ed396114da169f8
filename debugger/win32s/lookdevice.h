// The look device: the virtual device that copies data between a protected-mode program in the
// system virtual machine and a program in a virtual-8086 machine through two one-slot mailboxes,
// hands out GDT selectors onto another machine's memory, exchanges the interrupt 1 vectors and
// loads the 386 debug registers.
//
// There is no ring 0 here: the device is a model. The machine it serves (the virtual machines'
// memory, selector mapping and time-slice priorities) is the host's, behind LookHost; the debug
// registers, the selectors it allocates and the interrupt 1 vectors are kept in the model.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace win32s {

// The caller's registers as the device's API entries see them.
struct ClientRegs {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0;
  uint16_t ds = 0, es = 0;
  bool carry = false;
};

// Time-slice settings of one virtual machine.
struct TimeSlice {
  uint32_t status = 0;
  uint32_t foreground = 0;
  uint32_t background = 0;
  bool operator==(const TimeSlice&) const = default;
};

// Time-slice status bit: the machine runs in the background too.
constexpr uint32_t kBackgroundExecution = 0x2;

// What the device needs of the machine it runs in.
class LookHost {
 public:
  virtual ~LookHost() = default;
  // Whether a virtual machine with this identifier exists.
  virtual bool HasVm(uint16_t vm) const = 0;
  // The high linear address of a virtual machine (its first megabyte).
  virtual uint32_t HighLinear(uint16_t vm) const = 0;
  // The selector mapping of a protected-mode caller: false when the selector is not valid there.
  virtual bool MapSelector(uint16_t vm, uint16_t selector, uint32_t offset, uint32_t& linear) const = 0;
  // Linear memory; false when some byte of the range is not mapped (nothing is written then).
  virtual bool Read(uint32_t linear, uint8_t* to, uint32_t length) const = 0;
  virtual bool Write(uint32_t linear, const uint8_t* from, uint32_t length) = 0;
  virtual TimeSlice GetTimeSlice(uint16_t vm) const = 0;
  virtual void SetTimeSlice(uint16_t vm, const TimeSlice& settings) = 0;
};

class LookDevice {
 public:
  enum class Entry { ProtectedMode, V86 };

  static constexpr uint16_t kDeviceId = 0x60E1;
  static constexpr uint16_t kVersion = 1;
  static constexpr uint32_t kMailboxSize = 2048;
  static constexpr uint32_t kFlagBFull = 0x1;
  static constexpr uint32_t kFlagAFull = 0x2;
  static constexpr uint32_t kFlagLowered = 0x4;

  struct DebugRegisters {
    uint32_t dr[4] = {0, 0, 0, 0};
    uint32_t dr6 = 0;
    uint32_t dr7 = 0;
  };
  struct FarPointer {
    uint16_t selector = 0;
    uint32_t offset = 0;
    bool operator==(const FarPointer&) const = default;
  };
  struct GdtSelector {
    uint32_t base = 0;
    uint32_t limit = 0;  // in 4 KB pages
    uint8_t access = 0;
  };

  explicit LookDevice(LookHost& host);

  // One API call from the virtual machine `caller`, the service number in the client's AX.
  void Call(Entry entry, uint16_t caller, ClientRegs& regs);

  uint32_t flags() const { return flags_; }
  uint16_t partner() const { return partner_; }
  bool armed() const { return armed_; }
  const DebugRegisters& debugRegisters() const { return debug_; }
  // The processor's own: a debug exception sets DR6 bits, which service 8 answers.
  void SetDr6(uint32_t value) { debug_.dr6 = value; }
  const std::map<uint16_t, GdtSelector>& gdtSelectors() const { return gdt_; }
  FarPointer pmInt1() const { return pmInt1_; }
  FarPointer v86Int1() const { return v86Int1_; }
  void SetPmInt1(FarPointer v) { pmInt1_ = v; }

 private:
  void ProtectedModeService(uint16_t service, uint16_t caller, ClientRegs& regs);
  void V86Service(uint16_t service, uint16_t caller, ClientRegs& regs);
  bool CopyIn(uint32_t linear, bool linearOk, std::vector<uint8_t>& box, uint32_t length);
  bool CopyOut(uint32_t linear, bool linearOk, const std::vector<uint8_t>& box, uint32_t length);
  bool PartnerFound() const;
  void LowerPartner();
  void RestorePartner();

  LookHost& host_;
  std::mutex lock_;
  std::vector<uint8_t> mailboxA_;
  std::vector<uint8_t> mailboxB_;
  uint32_t flags_ = 0;
  uint16_t partner_ = 0;
  bool armed_ = false;
  TimeSlice saved_;
  DebugRegisters debug_;
  std::map<uint16_t, GdtSelector> gdt_;
  uint16_t nextSelector_ = 0x0108;
  FarPointer pmInt1_;
  FarPointer v86Int1_;
};

}  // namespace win32s
