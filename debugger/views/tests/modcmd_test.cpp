// The register, memory and port modification commands on a scripted target: what each writes
// by register, address kind and display format, what it refuses and what it logs.
#include "modcmd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dbg/kernel.h"
#include "dbg/viewmgr.h"
#include "memwin.h"
#include "realconv.h"
#include "regwin.h"
#include "sym/disasm.h"
#include "viewhost.h"

namespace {

struct ModifyCommands : ::testing::Test {
  dbg::TargetOpsTable saved;
  bool savedWin32 = true;
  uint8_t savedEnv = 0;
  // The target: flat memory bytes, one thread's registers.
  std::map<uint32_t, uint8_t> memory;
  RegSetRec regs;
  FpuBlockRec fpu;
  int regWrites = 0;
  // The host: the answers the prompts give (none left: cancelled), the value the expression has.
  std::vector<std::string> answers;
  std::vector<int> asked;
  ModCmd::Value value;
  int released = 0;
  std::string log;

  void SetUp() override {
    saved = dbg::TargetOps;
    savedWin32 = dbg::Win32Target;
    savedEnv = dbg::TargetEnvKind;
    dbg::Win32Target = true;
    dbg::TargetEnvKind = 3;
    ViewKinds::Reset();
    Kernel::Init();
    Disasm::Init();
    DbgViews::Init();
    dbg::ProgramLoaded = true;
    dbg::TargetOps.putChar = [this](uint32_t c) { log.push_back(c == dbg::kEndOfLine ? '\n' : char(c)); };
    dbg::TargetOps.checkDataAccess = [this](dbg::TargetAddrRec a, uint32_t n) -> uint8_t {
      for (uint32_t i = 0; i < n; ++i)
        if (!memory.count(a.offset + i)) return 1;
      return 0;
    };
    dbg::TargetOps.readMem = [this](dbg::TargetAddrRec a, void* d, uint32_t n) {
      for (uint32_t i = 0; i < n; ++i) static_cast<uint8_t*>(d)[i] = memory[a.offset + i];
    };
    dbg::TargetOps.writeMem = [this](const void* s, dbg::TargetAddrRec a, uint32_t n) {
      for (uint32_t i = 0; i < n; ++i) memory[a.offset + i] = static_cast<const uint8_t*>(s)[i];
    };
    dbg::TargetOps.getRegisters = [this](uint16_t, RegSetRec* d) { *d = regs; };
    dbg::TargetOps.setRegisters = [this](uint16_t, const RegSetRec* s) {
      regs = *s;
      ++regWrites;
    };
    dbg::TargetOps.getFpuRegisters = [this](uint16_t, FpuBlockRec* d) { *d = fpu; };
    dbg::TargetOps.setFpuRegisters = [this](uint16_t, const FpuBlockRec* s) { fpu = *s; };
    ModCmd::Host host;
    host.ask = [this](int prompt, const std::string&, std::string* answer) {
      asked.push_back(prompt);
      if (answers.empty()) return false;
      *answer = answers.front();
      answers.erase(answers.begin());
      return true;
    };
    host.compile = [this](const std::string&, uint8_t* kind) {
      *kind = value.kind;
      return true;
    };
    host.evaluate = [this](ModCmd::Value* out) {
      *out = value;
      return true;
    };
    host.release = [this] { ++released; };
    ModCmd::SetHost(host);
    ModCmd::Install();
  }
  void TearDown() override {
    ModCmd::SetHost({});
    dbg::ProgramLoaded = false;
    dbg::TargetOps = saved;
    dbg::Win32Target = savedWin32;
    dbg::TargetEnvKind = savedEnv;
    ViewKinds::Reset();
  }
  void Number(uint8_t kind, uint32_t n) {
    value = ModCmd::Value{};
    value.kind = kind;
    for (int i = 0; i < 4; ++i) value.bytes[i] = uint8_t(n >> (8 * i));
  }
  void Real(uint8_t kind, double d) {
    value = ModCmd::Value{};
    value.kind = kind;
    if (kind == 11) RealConv::DoubleToFloat(d, value.bytes);
    else if (kind == 12) memcpy(value.bytes, &d, 8);
    else RealConv::DoubleToExtended(d, value.bytes);
  }
  // Selects register `reg` through the register view's hit procedures.
  ViewRec* RegisterView() {
    views.push_back(std::make_unique<ViewRec>());
    ViewRec* v = views.back().get();
    v->kind = 9;
    ViewKinds::CreateView(v);
    if (v->redraw) v->redraw(*v);
    return v;
  }
  std::vector<std::unique_ptr<ViewRec>> views;
};

TEST_F(ModifyCommands, RegistersByAddressKindAndKind) {
  RegWin::SetShowFloatingPoint(true);
  ViewRec* v = RegisterView();
  struct Row {
    uint8_t env;  // 3 flat, 1 segmented
    int reg;
    uint8_t kind;
    uint32_t number;
    uint32_t before, after;  // the register (a selector for 8-13)
    const char* log;
  } rows[] = {
      {3, 0, 8, 0x12345, 0xABCD0000u, 0x12345, "ROmodify, register EAX\n"},
      {1, 0, 8, 0x12345, 0xABCD0000u, 0xABCD2345u, "ROmodify, register EAX\n"},
      {3, 14, 7, 0x401000, 0x401020, 0x401000, "ROmodify, register EIP\n"},
      {1, 11, 5, 0x33, 0x3B, 0x3B, "ROmodify, register FS \n"},  // FS is kept in segmented code
      {3, 11, 5, 0x33, 0x3B, 0x33, "ROmodify, register FS \n"},
      {3, 0, 6, 0xFFFFFFFFu, 0, 0xFFFF, "ROmodify, register EAX\n"},  // a two-byte int: its 16 bits
      {3, 0, 12, 0, 7, 7, "-- error: Types incompatible\n"},
      {3, 0, 36, 0x1000, 7, 7, "-- error: Types incompatible\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.log);
    dbg::TargetEnvKind = r.env;
    regs = RegSetRec{};
    SegRegEntry* segments[6] = {&regs.cs, &regs.ds, &regs.es, &regs.fs, &regs.gs, &regs.ss};
    if (r.reg >= 8 && r.reg <= 13) segments[r.reg - 8]->selector = uint16_t(r.before);
    else if (r.reg == 14) regs.eip = r.before;
    else regs.eax = r.before;
    // The register's cell: vertical layout, one register a line.
    if (!RegWin::Vertical()) RegWin::ToggleLayout();
    v->hits.selectRow(*v, r.reg);
    ASSERT_EQ(RegWin::SelectedRegister(), r.reg);
    Number(r.kind, r.number);
    answers = {"x"};
    log.clear();
    ModCmd::ModifyRegister();
    const uint32_t now = r.reg >= 8 && r.reg <= 13 ? segments[r.reg - 8]->selector : r.reg == 14 ? regs.eip : regs.eax;
    EXPECT_EQ(now, r.after);
    EXPECT_NE(log.find(r.log), std::string::npos) << log;
  }
  // A floating-point register takes a real (as the 80-bit form) and refuses an integer.
  v->hits.selectRow(*v, 16 + 3);
  ASSERT_EQ(RegWin::SelectedRegister(), 19);
  Real(12, 2.5);
  answers = {"2.5"};
  log.clear();
  ModCmd::ModifyRegister();
  uint8_t want[10];
  RealConv::DoubleToExtended(2.5, want);
  EXPECT_EQ(memcmp(fpu.regs + 30, want, 10), 0);
  EXPECT_NE(log.find("ROmodify, register ST(3)\n"), std::string::npos) << log;
  Number(8, 2);
  answers = {"2"};
  memset(fpu.regs, 0, sizeof fpu.regs);
  log.clear();
  ModCmd::ModifyRegister();
  EXPECT_EQ(fpu.regs[39], 0);
  EXPECT_NE(log.find("Types incompatible"), std::string::npos);
  // Every compiled expression was freed; a cancelled prompt writes nothing and remembers nothing.
  EXPECT_EQ(released, int(sizeof rows / sizeof rows[0]) + 2);
  const int writes = regWrites;
  answers.clear();
  ModCmd::ModifyRegister();
  EXPECT_EQ(regWrites, writes);
  EXPECT_EQ(ModCmd::RegisterText(), "2");
  RegWin::SetShowFloatingPoint(false);
}

TEST_F(ModifyCommands, MemoryElementsByDisplayFormat) {
  views.push_back(std::make_unique<ViewRec>());
  ViewRec* v = views.back().get();
  v->kind = 7;
  ViewKinds::CreateView(v);
  const dbg::TargetAddrRec at = dbg::FlatAddr(0x3000);
  struct Row {
    int format;
    uint8_t kind;
    double real;  // for the real kinds
    uint32_t number;
    std::vector<uint8_t> want;  // empty: refused with "Types incompatible"
  } rows[] = {
      {MemWin::Byte, 8, 0, 300, {0x2C, 0xEE}},
      {MemWin::Byte, 12, 1.5, 0, {}},
      {MemWin::Text, 36, 0, 0x401234, {0x34, 0xEE}},  // a pointer: its offset's low byte
      {MemWin::Word, 3, 0, 0x1FF, {0xFF, 0x00, 0xEE}},  // one byte widened with zero
      {MemWin::Integer, 8, 0, 0x12345, {0x45, 0x23, 0xEE}},
      {MemWin::Longint, 6, 0, 0xFFFF, {0xFF, 0xFF, 0x00, 0x00, 0xEE}},  // -1 of a two-byte int
      {MemWin::Longint, 8, 0, 0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF, 0xEE}},
      {MemWin::Address, 36, 0, 0x401234, {0x34, 0x12, 0x40, 0x00, 0xEE}},
      {MemWin::LongReal, 8, 0, 7, {}},
      {MemWin::ShortReal, 8, 0, 7, {}},
      {MemWin::ExtReal, 8, 0, 7, {}},
      {MemWin::Byte, 71, 0, 0, {}},  // void
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.format * 100 + r.kind);
    for (uint32_t i = 0; i < 12; ++i) memory[0x3000 + i] = 0xEE;
    MemWin::SetFormat(r.format);
    MemWin::SetAddress(at);
    if (r.kind == 12) Real(12, r.real);
    else Number(r.kind, r.number);
    if (r.kind == 36) value.pointer = dbg::FlatAddr(r.number);
    answers = {"e"};
    log.clear();
    ModCmd::ModifyMemory();
    if (r.want.empty()) {
      EXPECT_NE(log.find("-- error: Types incompatible\n"), std::string::npos) << log;
      EXPECT_EQ(memory[0x3000], 0xEE);
      continue;
    }
    for (size_t i = 0; i < r.want.size(); ++i) EXPECT_EQ(memory[0x3000 + uint32_t(i)], r.want[i]) << i;
    EXPECT_NE(log.find("ROmodify, address "), std::string::npos) << log;
  }
  // The reals convert into the format's own form.
  const struct {
    int format;
    uint8_t kind;
  } reals[] = {{MemWin::ShortReal, 12}, {MemWin::ShortReal, 13}, {MemWin::LongReal, 11},
               {MemWin::LongReal, 13}, {MemWin::ExtReal, 11}, {MemWin::ExtReal, 12}};
  for (const auto& r : reals) {
    MemWin::SetFormat(r.format);
    Real(r.kind, 2.5);
    answers = {"2.5"};
    ModCmd::ModifyMemory();
    uint8_t got[10];
    for (int i = 0; i < 10; ++i) got[i] = memory[0x3000 + uint32_t(i)];
    double d = 0;
    if (r.format == MemWin::ShortReal) RealConv::FloatToDouble(got, &d);
    else if (r.format == MemWin::LongReal) memcpy(&d, got, 8);
    else RealConv::ExtendedToDouble(got, &d);
    EXPECT_EQ(d, 2.5) << r.format << " " << int(r.kind);
  }
  // An element that cannot be read whole: "Invalid address" before any prompt.
  memory.clear();
  for (uint32_t i = 0; i < 8; ++i) memory[0x3000 + i] = 0;
  MemWin::SetFormat(MemWin::ExtReal);
  asked.clear();
  log.clear();
  ModCmd::ModifyMemory();
  EXPECT_TRUE(asked.empty());
  EXPECT_NE(log.find("Invalid address"), std::string::npos) << log;
  EXPECT_EQ(ModCmd::MemoryText(), "2.5");
}

TEST_F(ModifyCommands, PortsOfTheSimulatedBank) {
  dbg::TargetEnvKind = 1;  // the ports answer while no Win32 program is loaded
  TargetRegs::InitPorts();
  PortIO::Reset();
  EXPECT_EQ(ModCmd::Port(), 0x378);
  answers = {"3F8", "41"};
  ModCmd::OutByte();
  EXPECT_EQ(ModCmd::Port(), 0x3F8);  // the port offered next time is the one used last
  EXPECT_EQ(PortIO::InByte(0x3F8), 0x41);
  answers = {"3F8"};
  log.clear();
  ModCmd::InByte();
  EXPECT_NE(log.find("-- note: BYTE = 41\nROin byte\n"), std::string::npos) << log;
  answers = {"200", "FF"};
  ModCmd::OutWord();
  answers = {"200"};
  log.clear();
  ModCmd::InWord();
  EXPECT_NE(log.find("-- note: WORD = 00FF\nROin word\n"), std::string::npos) << log;
  // A text that is no hexadecimal word writes nothing and says why.
  answers = {"12345", "00"};
  log.clear();
  ModCmd::OutByte();
  EXPECT_NE(log.find("Not a hexadecimal word: 12345"), std::string::npos) << log;
  EXPECT_EQ(log.find("MOout byte"), std::string::npos);
  EXPECT_EQ(ModCmd::Port(), 0x200);
}

}  // namespace

// The memory view's watch commands on the session's watchpoint list: the element of the display
// format under the memory address, watched for reads and writes; clearing one that is not there
// and running out of debug registers are reported.
TEST_F(ModifyCommands, MemoryViewWatchpoints) {
  views.push_back(std::make_unique<ViewRec>());
  ViewRec* v = views.back().get();
  v->kind = 7;
  ViewKinds::CreateView(v);
  for (uint32_t i = 0; i < 64; ++i) memory[0x3000 + i] = uint8_t(i);
  const uint8_t savedMode = dbg::WatchMode;
  Watchpoints::ClearAll();
  struct Row {
    int format;
    uint32_t address;
    uint16_t size;
  } const rows[] = {{MemWin::Byte, 0x3001, 1}, {MemWin::Longint, 0x3008, 4}, {MemWin::LongReal, 0x3010, 8},
                    {MemWin::ExtReal, 0x3020, 10}};
  dbg::WatchMode = 1;  // software watchpoints: any size
  for (const Row& r : rows) {
    MemWin::SetFormat(r.format);
    MemWin::SetAddress(dbg::FlatAddr(r.address));
    log.clear();
    ModCmd::AddWatchRange();
    const WatchRec* w = Watchpoints::Last();
    ASSERT_NE(w, nullptr) << r.format;
    EXPECT_EQ(w->addr.offset, r.address);
    EXPECT_EQ(w->size, r.size) << r.format;
    EXPECT_EQ(w->kind, 2);  // read or write
    EXPECT_STREQ(w->expression, "(memory)");
    EXPECT_NE(log.find("add watch range at "), std::string::npos) << log;
  }
  EXPECT_EQ(Watchpoints::Count(), 4);
  // Clearing: the one at the memory address only, then nothing there.
  MemWin::SetAddress(dbg::FlatAddr(0x3008));
  log.clear();
  ModCmd::ClearWatch();
  EXPECT_EQ(Watchpoints::Count(), 3);
  EXPECT_NE(log.find("clear watch at "), std::string::npos) << log;
  EXPECT_EQ(log.find("-- error:"), std::string::npos) << log;
  log.clear();
  ModCmd::ClearWatch();
  EXPECT_EQ(Watchpoints::Count(), 3);
  EXPECT_NE(log.find("-- error: No breakpoint to clear\n"), std::string::npos) << log;
  log.clear();
  ModCmd::ClearAllWatches();
  EXPECT_EQ(Watchpoints::Count(), 0);
  EXPECT_NE(log.find("all watchpoints\n"), std::string::npos) << log;
  // Hardware watchpoints: the four debug registers run out.
  dbg::WatchMode = 2;
  MemWin::SetFormat(MemWin::Byte);
  std::string last;
  for (uint32_t a = 0x3000; a < 0x3006; ++a) {
    MemWin::SetAddress(dbg::FlatAddr(a));
    log.clear();
    ModCmd::AddWatchRange();
    last = log;
  }
  EXPECT_EQ(Watchpoints::Count(), 4);
  EXPECT_NE(last.find("-- error: Too many watchpoints\n"), std::string::npos) << last;
  EXPECT_EQ(last.find("add watch range at "), std::string::npos) << last;
  Watchpoints::ClearAll();
  // An element the program cannot read (past the end of its memory, or straddling it) is refused
  // with a message and watched neither by software nor by a debug register.
  for (const uint8_t mode : {uint8_t(1), uint8_t(2)}) {
    dbg::WatchMode = mode;
    for (const uint32_t a : {0x9000u, 0x303Eu}) {
      MemWin::SetFormat(MemWin::Longint);
      MemWin::SetAddress(dbg::FlatAddr(a));
      log.clear();
      ModCmd::AddWatchRange();
      EXPECT_EQ(Watchpoints::Count(), 0) << a;
      EXPECT_NE(log.find("-- error: Address not valid\n"), std::string::npos) << a << log;
      EXPECT_EQ(log.find("add watch range at "), std::string::npos) << log;
    }
  }
  // No program: nothing is set.
  dbg::ProgramLoaded = false;
  ModCmd::AddWatchRange();
  EXPECT_EQ(Watchpoints::Count(), 0);
  dbg::WatchMode = savedMode;
}
