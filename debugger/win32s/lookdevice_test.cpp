// The look device's service table, mailboxes, partner priority, registration, selectors, vectors
// and debug registers, over a small simulated machine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lookdevice.h"
#include "lookmachine.h"

namespace win32s {
namespace {

using Entry = LookDevice::Entry;

constexpr uint16_t kSys = LookMachine::kSystemVm;
// Must not be 0, which the device takes to mean that no partner is registered.
constexpr uint16_t kDos = 5;          // the partner machine
constexpr uint16_t kDataSel = 0x0F;   // the system machine's data selector
constexpr uint32_t kData = 0x00400000;

// Joins a device to a simulated machine with two sides: the system machine, reaching 64 KB of data
// through one selector, and a partner machine addressed by segment and offset. The helpers turn a
// test's arguments into client registers and go through the device's public entry.
class LookDeviceTest : public ::testing::Test {
 protected:
  LookDeviceTest() : dev(m) {
    dosHigh = m.AddVm(kDos);
    EXPECT_TRUE(m.AddRegion(kData, 0x10000));
    // The limit is the last valid offset, so 0xFFFF covers exactly the 0x10000 bytes of the
    // region.
    m.SetSelector(kSys, kDataSel, kData, 0xFFFF);
  }

  // Takes the registers by value and returns what the device left in them, so a test can reuse its
  // own set. Whatever EAX the caller put in is replaced.
  ClientRegs Run(Entry e, uint16_t caller, uint32_t eax, ClientRegs r = {}) {
    r.eax = eax;
    dev.Call(e, caller, r);
    return r;
  }
  // The partner registers after a reset, as the debugger's two halves do at start.
  void Pair() {
    // The reset has to come first: it arms the device, and a registration is accepted only while
    // it is armed.
    EXPECT_FALSE(Run(Entry::ProtectedMode, kSys, 4).carry);
    ClientRegs r;
    r.ebx = kDos;
    EXPECT_EQ(Run(Entry::V86, kDos, 3, r).eax & 0xFFFF, 1u);
  }
  void PutSys(uint32_t offset, const std::string& s) {
    ASSERT_TRUE(m.Write(kData + offset, reinterpret_cast<const uint8_t*>(s.data()), uint32_t(s.size())));
  }
  void PutDos(uint16_t seg, uint16_t off, const std::string& s) {
    // Real-mode addressing above the machine's base: 3000:0004 lies at dosHigh + 0x30004.
    ASSERT_TRUE(m.Write(dosHigh + seg * 16u + off, reinterpret_cast<const uint8_t*>(s.data()), uint32_t(s.size())));
  }
  std::string Get(uint32_t linear, uint32_t n) {
    std::string s(n, '\0');
    EXPECT_TRUE(m.Read(linear, reinterpret_cast<uint8_t*>(s.data()), n));
    return s;
  }
  // One mailbox call: a deposit (service 2) reads DS:SI, a collect (service 1) writes ES:DI.
  uint32_t Mail(Entry e, uint16_t caller, uint32_t service, uint16_t seg, uint16_t off, uint32_t n) {
    ClientRegs r;
    (service == 2 ? r.ds : r.es) = seg;
    (service == 2 ? r.esi : r.edi) = off;
    r.ecx = n;
    // The answer is in AX only; the device leaves the upper half of EAX as it was.
    return Run(e, caller, service, r).eax & 0xFFFF;
  }
  // Mailbox A from the system machine's data offset `off` to the partner's 2000:0010.
  uint32_t DepositA(uint16_t off, uint32_t n) { return Mail(Entry::ProtectedMode, kSys, 2, kDataSel, off, n); }
  // 2000:0010 is linear dosHigh + 0x20010, where the tests look for the collected bytes.
  uint32_t CollectA(uint32_t n) { return Mail(Entry::V86, kDos, 1, 0x2000, 0x10, n); }
  uint32_t DepositB(uint16_t seg, uint16_t off, uint32_t n) { return Mail(Entry::V86, kDos, 2, seg, off, n); }
  uint32_t CollectB(uint16_t off, uint32_t n) { return Mail(Entry::ProtectedMode, kSys, 1, kDataSel, off, n); }

  // Must stay declared before dev, which keeps a reference to it: members are built in this order
  // and destroyed in reverse.
  LookMachine m;
  LookDevice dev;
  uint32_t dosHigh = 0;
};

TEST_F(LookDeviceTest, ServiceNumbersZeroToEightAreValidOnBothEntries) {
  struct Case {
    uint32_t eax;
    // Only AX selects the service, so 0xABCD0000 is service 0 and valid, while 0x12340009 is
    // service 9 and refused.
    bool valid;
  } cases[] = {{0, true},           {7, true},   {8, true},  {9, false},        {0x10, false},
               {0xFFFF, false},     {0xABCD0000u, true},   {0x12340009u, false}};
  for (Entry e : {Entry::ProtectedMode, Entry::V86}) {
    for (const Case& c : cases) {
      ClientRegs r;
      r.carry = true;  // a valid service clears it
      r = Run(e, e == Entry::V86 ? kDos : kSys, c.eax, r);
      SCOPED_TRACE(testing::Message() << "entry " << int(e) << " eax " << std::hex << c.eax);
      EXPECT_EQ(r.carry, !c.valid);
      if (!c.valid) {
        // A refusal fills the whole of EAX, not just AX.
        EXPECT_EQ(r.eax, 0xFFFFFFFFu);
      }
    }
    ClientRegs v = Run(e, kSys, 0xABCD0000u);
    EXPECT_EQ(v.eax, 0xABCD0001u) << "service 0 answers the version in AX";
  }
}

TEST_F(LookDeviceTest, MailboxAKeepsTheFirstDepositUntilCollected) {
  Pair();
  PutSys(0x100, "first message");
  PutSys(0x200, "SECOND MESSAGE");
  EXPECT_EQ(DepositA(0x100, 13), 1u);
  EXPECT_EQ(dev.flags() & LookDevice::kFlagAFull, LookDevice::kFlagAFull);
  EXPECT_EQ(DepositA(0x200, 14), 0u) << "a full mailbox refuses";
  EXPECT_EQ(CollectA(13), 1u);
  // The refused second deposit must not have touched the waiting bytes.
  EXPECT_EQ(Get(dosHigh + 0x20010, 13), "first message");
  EXPECT_EQ(dev.flags() & LookDevice::kFlagAFull, 0u);
  EXPECT_EQ(DepositA(0x200, 14), 1u) << "emptied, it takes the next one";
  EXPECT_EQ(CollectA(14), 1u);
  EXPECT_EQ(Get(dosHigh + 0x20010, 14), "SECOND MESSAGE");
}

TEST_F(LookDeviceTest, MailboxBKeepsTheFirstDepositAndARefusalLowersThePartner) {
  Pair();
  const TimeSlice before = m.GetTimeSlice(kDos);
  PutDos(0x3000, 0x4, "from v86");
  PutDos(0x3000, 0x40, "overwrite");
  // An empty collect from the protected-mode side changes no priority; only the virtual-8086
  // side's waiting does.
  EXPECT_EQ(CollectB(0x800, 8), 0u) << "empty";
  EXPECT_EQ(DepositB(0x3000, 0x4, 8), 1u);
  EXPECT_EQ(DepositB(0x3000, 0x40, 9), 0u);
  // Having found B full, the device keeps the partner's status bits, adds background execution and
  // sets both priorities to 1.
  EXPECT_EQ(m.GetTimeSlice(kDos), (TimeSlice{before.status | kBackgroundExecution, 1, 1}));
  EXPECT_EQ(CollectB(0x800, 8), 1u);
  EXPECT_EQ(Get(kData + 0x800, 8), "from v86");
  EXPECT_EQ(m.GetTimeSlice(kDos), before) << "the collect restores the partner";
  EXPECT_EQ(dev.flags(), 0u);
}

TEST_F(LookDeviceTest, EmptyCollectLowersThePartnerOnceAndTheNextDepositRestoresIt) {
  Pair();
  // Differs from what AddVm assigns, so the later comparison proves that saved values came back
  // and not defaults. The 0x10 shows that other status bits survive the lowering.
  const TimeSlice before{0x10, 75, 25};
  m.SetTimeSlice(kDos, before);
  EXPECT_EQ(CollectA(4), 0u);
  EXPECT_EQ(dev.flags(), LookDevice::kFlagLowered);
  EXPECT_EQ(m.GetTimeSlice(kDos), (TimeSlice{0x10 | kBackgroundExecution, 1, 1}));
  // The lowered flag stops a second save; without it the saved settings would be overwritten with
  // the lowered 1 and 1.
  EXPECT_EQ(CollectA(4), 0u) << "waiting again keeps the saved settings";
  PutSys(0, "ping");
  EXPECT_EQ(DepositA(0, 4), 1u);
  EXPECT_EQ(m.GetTimeSlice(kDos), before);
  EXPECT_EQ(dev.flags(), LookDevice::kFlagAFull);
}

TEST_F(LookDeviceTest, ResetGivesALoweredPartnerItsSettingsBack) {
  Pair();
  const TimeSlice before = m.GetTimeSlice(kDos);
  EXPECT_EQ(CollectA(4), 0u);
  // The device restores the time slice before it clears the partner number, as it could not find
  // the machine afterwards.
  Run(Entry::ProtectedMode, kSys, 4);
  EXPECT_EQ(dev.flags(), 0u);
  EXPECT_EQ(dev.partner(), 0u);
  EXPECT_EQ(m.GetTimeSlice(kDos), before);
}

TEST_F(LookDeviceTest, RegisteringTwiceWithoutResetKeepsTheFirstPartner) {
  Pair();
  EXPECT_EQ(Run(Entry::ProtectedMode, kSys, 3).eax & 0xFFFF, kDos);
  ClientRegs r;
  // No machine 9 exists; registration stores the number without looking it up, so it can be
  // accepted after a reset.
  r.ebx = 9;
  // Refused because the registration in Pair used up the armed state.
  EXPECT_EQ(Run(Entry::V86, kDos, 3, r).eax & 0xFFFF, 0u);
  EXPECT_EQ(dev.partner(), kDos);
  Run(Entry::ProtectedMode, kSys, 4);
  EXPECT_TRUE(dev.armed());
  EXPECT_EQ(Run(Entry::V86, kDos, 3, r).eax & 0xFFFF, 1u);
  EXPECT_EQ(Run(Entry::ProtectedMode, kSys, 3).eax & 0xFFFF, 9u);
}

TEST_F(LookDeviceTest, CopiesThatDoNotFitMoveNothing) {
  Pair();
  struct Case {
    const char* what;
    uint16_t sel;
    uint16_t off;
    // The last row passes the selector check, since 0xFFFE is within the limit, but its four bytes
    // end at 0x00410002, past the region's end at 0x00410000, so the read fails.
    uint32_t length;
  } cases[] = {
      {"longer than the mailbox", kDataSel, 0, 2049},
      {"selector not mapped", 0x1F, 0, 4},
      {"beyond the selector's memory", kDataSel, 0xFFFE, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClientRegs r;
    r.ds = c.sel;
    r.esi = c.off;
    r.ecx = c.length;
    EXPECT_EQ(Run(Entry::ProtectedMode, kSys, 2, r).eax & 0xFFFF, 0u);
    // A failed copy must leave the mailbox free, or the full-size deposit below would be refused.
    EXPECT_EQ(dev.flags() & LookDevice::kFlagAFull, 0u);
  }
  EXPECT_EQ(DepositA(0, 2048), 1u) << "the full size fits";
  // 0x10800 masked to 16 bits is 0x800, or 2048, the most a mailbox holds.
  EXPECT_EQ(CollectA(0x10000 + 2048), 1u) << "the length is the low 16 bits of ECX";
}

TEST_F(LookDeviceTest, DebugRegistersLoadFromTheClientRegisters) {
  for (Entry e : {Entry::ProtectedMode, Entry::V86}) {
    dev.SetDr6(0x4001);
    ClientRegs r;
    // Service 8 answers in all of EAX, so no mask is used here.
    EXPECT_EQ(Run(e, kSys, 8, r).eax, 0x4001u);
    r.ebx = 0x1000;
    r.ecx = 0x2000;
    r.edx = 0x3000;
    r.esi = 0x4000;
    r.edi = 0x000D0303;
    Run(e, kSys, 6, r);
    const auto& d = dev.debugRegisters();
    EXPECT_EQ(d.dr[0], 0x1000u);
    EXPECT_EQ(d.dr[1], 0x2000u);
    EXPECT_EQ(d.dr[2], 0x3000u);
    EXPECT_EQ(d.dr[3], 0x4000u);
    EXPECT_EQ(d.dr7, 0x000D0303u);
    // Loading the registers also clears DR6, so the next service 8 answers 0.
    EXPECT_EQ(d.dr6, 0u);
    EXPECT_EQ(Run(e, kSys, 8, ClientRegs{}).eax, 0u);
  }
}

TEST_F(LookDeviceTest, GdtSelectorsCoverAMachinesFirstMegabyte) {
  ClientRegs r;
  r.ebx = kDos;
  uint16_t a = Run(Entry::V86, kDos, 4, r).eax & 0xFFFF;
  uint16_t b = Run(Entry::V86, kDos, 4, r).eax & 0xFFFF;
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  // Allocation moves upward from 0x0108 in steps of 8, so these are 0x0108 and 0x0110.
  EXPECT_NE(a, b);
  const auto& gdt = dev.gdtSelectors();
  ASSERT_EQ(gdt.count(a), 1u);
  EXPECT_EQ(gdt.at(a).base, dosHigh);
  // Counted in 4 KB pages with the last one included: 0xFF means 256 pages, which is 1 MB.
  EXPECT_EQ(gdt.at(a).limit, 0xFFu);
  EXPECT_EQ(gdt.at(a).access, 0xB2);
  r.ebx = 77;
  EXPECT_EQ(Run(Entry::V86, kDos, 4, r).eax & 0xFFFF, 0u) << "no such machine";
  // For service 5, BX carries the selector to free and no longer a machine number.
  r.ebx = a;
  Run(Entry::V86, kDos, 5, r);
  EXPECT_EQ(gdt.count(a), 0u);
  EXPECT_EQ(gdt.count(b), 1u);
}

TEST_F(LookDeviceTest, InterruptOneVectorsAreExchanged) {
  // The device has no service that loads this vector, so the test plants it directly.
  dev.SetPmInt1({0x28, 0x00012345});
  ClientRegs r;
  r.es = 0xF000;
  r.edi = 0xFF53;
  r = Run(Entry::ProtectedMode, kSys, 5, r);
  // The protected-mode vector comes back in DS:ESI, while the one passed in ES:EDI is stored as
  // the virtual-8086 vector.
  EXPECT_EQ(r.ds, 0x28);
  EXPECT_EQ(r.esi, 0x00012345u);
  EXPECT_EQ(dev.v86Int1(), (LookDevice::FarPointer{0xF000, 0xFF53}));
}

}  // namespace
}  // namespace win32s
