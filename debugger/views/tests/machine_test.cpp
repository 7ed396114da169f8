// The machine views through their painted lines: the register, memory and assembly views on a
// scripted target for their edge cases, and on the test kit's program stopped at a breakpoint
// under the emulator back end, checked against xxd and llvm-objdump-14 of the same image.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "asmwin.h"
#include "cmdtable.h"
#include "dbgtext.h"
#include "dbg/kernel.h"
#include "dbg/stores.h"
#include "dbg/win32dbg.h"
#include "memwin.h"
#include "pftest.h"
#include "regwin.h"
#include "sym/disasm.h"
#include "sym/modtable.h"
#include "viewhost.h"

namespace {

int MtRunTool(const std::vector<std::string>& args, const std::string& outPath) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A scripted target: bytes by address (one segment or the flat space), the rest unreadable.
struct ScriptTarget {
  std::map<uint64_t, uint8_t> bytes;
  static uint64_t Key(const dbg::TargetAddrRec& a) { return (uint64_t(a.segment) << 32) | a.offset; }
  void Fill(dbg::TargetAddrRec at, const std::vector<uint8_t>& data) {
    for (size_t i = 0; i < data.size(); ++i) {
      bytes[Key(at)] = data[i];
      ++at.offset;
    }
  }
  void Install() {
    dbg::TargetOps.checkDataAccess = [this](dbg::TargetAddrRec a, uint32_t n) -> uint8_t {
      for (uint32_t i = 0; i < n; ++i, ++a.offset)
        if (!bytes.count(Key(a))) return 1;
      return 0;
    };
    dbg::TargetOps.checkCodeAccess = dbg::TargetOps.checkDataAccess;
    dbg::TargetOps.readMem = [this](dbg::TargetAddrRec a, void* dest, uint32_t n) {
      auto* d = static_cast<uint8_t*>(dest);
      for (uint32_t i = 0; i < n; ++i, ++a.offset) {
        auto it = bytes.find(Key(a));
        d[i] = it == bytes.end() ? 0 : it->second;
      }
    };
  }
};

struct MachineViews : ::testing::Test {
  dbg::TargetOpsTable saved;
  bool savedWin32 = true;
  uint8_t savedEnv = 0;
  void SetUp() override {
    saved = dbg::TargetOps;
    // A 32-bit Windows program with flat addresses, as the kit program is (a case that wants
    // another target sets it itself).
    savedWin32 = dbg::Win32Target;
    savedEnv = dbg::TargetEnvKind;
    dbg::Win32Target = true;
    dbg::TargetEnvKind = 3;
    ViewKinds::Reset();
    Kernel::Init();
    Disasm::Init();
    DbgViews::Init();
    // The assembly address stays for the program's life: the one an earlier case set is dropped,
    // so that an assembly view opens with none, as at the start.
    AsmWin::SetAddress(dbg::MakeAddr(dbg::AddrNil, 0, 0));
    dbg::ProgramLoaded = true;
  }
  void TearDown() override {
    dbg::ProgramLoaded = false;
    dbg::TargetOps = saved;
    dbg::Win32Target = savedWin32;
    dbg::TargetEnvKind = savedEnv;
    RegWin::SetRegisterSource(nullptr);
    RegWin::SetShowFloatingPoint(false);
    ViewKinds::Reset();
  }
  ViewRec* Make(int kind) {
    views.push_back(std::make_unique<ViewRec>());
    ViewRec* v = views.back().get();
    v->kind = kind;
    ViewKinds::CreateView(v);
    if (v->redraw) v->redraw(*v);
    return v;
  }
  std::vector<std::unique_ptr<ViewRec>> views;
};

TEST_F(MachineViews, RegisterLayoutsRadixAndFlags) {
  RegWin::SetRegisterSource([](RegWin::Registers* r) {
    for (int i = 0; i < 16; ++i) r->r[i] = 0x11111111u * uint32_t(i % 10);
    r->r[14] = 0x401020;
    r->r[15] = 1u << 10 | 1u << 6 | 1u;  // DN, Z, C
    const uint8_t one[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};  // 1.0
    memcpy(r->fp[0], one, 10);
    return true;
  });
  ViewRec* v = Make(9);
  if (!RegWin::Vertical()) RegWin::ToggleLayout();
  std::vector<std::string> lines = ViewHost::Paint(*v, 40);
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(v->lineCount, 19);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex("EAX=[0-9A-F]{8} ")));
  EXPECT_EQ(lines[14], "EIP=00401020 ");
  EXPECT_EQ(lines[16], " C PO NA ");  // bits 0, 2 and 4: carry set, parity and auxiliary clear
  EXPECT_EQ(lines[17], " Z PL NT ");
  EXPECT_EQ(lines[18], "DI DN NV ");
  EXPECT_EQ(v->width, 13);
  RegWin::DecimalMode();
  lines = ViewHost::Paint(*v, 40);
  EXPECT_EQ(v->width, 16);
  EXPECT_EQ(lines[14], "EIP=    4198432 ");
  RegWin::HexMode();
  RegWin::ToggleLayout();
  RegWin::SetShowFloatingPoint(true);
  ViewMgr::RefreshKinds(1u << 9);
  lines = ViewHost::Paint(*v, 40);
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0].substr(0, 13), "EAX=00000000 ");
  EXPECT_EQ(lines[0].size(), 52u);
  EXPECT_EQ(lines[4].substr(0, 6), "ST(0)=");
  EXPECT_NE(lines[4].find('1'), std::string::npos);
  EXPECT_EQ(ViewHost::Header(*v), "Flags:  C PO NA  Z PL NT DI DN NV (HEX) ");
  // Cells: register 5 is the second cell of line 2; the FP rows hit their register; the flags
  // lines of the vertical layout hit nothing.
  EXPECT_EQ(RegWin::HitCell(2, 14), 5);
  EXPECT_EQ(RegWin::HitCell(5, 3), 16);
  EXPECT_EQ(RegWin::HitCell(1, 52), -1);
  RegWin::ToggleLayout();
  ViewMgr::RefreshKinds(1u << 9);
  EXPECT_EQ(RegWin::HitCell(17, 0), 16);
  EXPECT_EQ(RegWin::HitCell(25, 0), -1);
  EXPECT_EQ(RegWin::FlagText(10, 0), "UP");
  EXPECT_EQ(RegWin::FlagText(3, 0xFFF), "");
  dbg::ProgramLoaded = false;
  EXPECT_EQ(ViewHost::Header(*v), "Unavailable.");
}

TEST_F(MachineViews, MemoryFormatsPlaceholdersAndTabs) {
  ScriptTarget t;
  const dbg::TargetAddrRec segEnd = dbg::MakeAddr(dbg::AddrSegmented, 0x1000, 0xFFF8);
  t.Fill(segEnd, {0x41, 0x09, 0x42, 0x7F, 0x10, 0x20, 0x30, 0x40});
  t.Install();
  dbg::Win32Target = false;
  dbg::TargetEnvKind = 1;  // 16:16 protected: an offset past 0xFFFF is outside the segment
  ViewRec* v = Make(7);
  MemWin::SetFormat(MemWin::Byte);
  MemWin::SetAddress(segEnd);
  ViewMgr::RefreshKinds(1u << 7);
  std::vector<std::string> lines = ViewHost::Paint(*v, 2);
  ASSERT_EQ(lines.size(), 2u);
  const std::string sep(1, MemWin::kSeparator);
  EXPECT_EQ(lines[0], "1000:FFF8" + sep + " 41 09 42 7F 10 20 30 40 XX XX XX XX XX XX XX XX");
  EXPECT_EQ(lines[1], "XXXX:XXXX" + sep + std::string(" XX").substr(0, 3) + " XX XX XX XX XX XX XX XX XX XX XX XX XX XX XX");
  MemWin::SetFormat(MemWin::Text);
  lines = ViewHost::Paint(*v, 1);
  EXPECT_EQ(lines[0], "1000:FFF8" + sep + " A " + std::string(1, MemWin::kUnprintable) + " B " +
                          std::string(1, MemWin::kUnprintable) + " " + std::string(1, MemWin::kUnprintable) +
                          "   0 @ X X X X X X X X");
  // The column widths of the eleven formats and the extended reals' 20-byte lines.
  const int widths[11] = {4, 3, 5, 7, 6, 23, 10, 2, 15, 24, 12};
  for (int f = 0; f < 11; ++f) EXPECT_EQ(MemWin::ColumnWidth(f), widths[f]) << f;
  MemWin::SetFormat(MemWin::ExtReal);
  EXPECT_EQ(MemWin::BytesPerLine(), 20);
  EXPECT_EQ(v->width, 10 + 24 * 2 + 1);
  lines = ViewHost::Paint(*v, 1);
  EXPECT_EQ(lines[0].size(), 10u + 48u);
  EXPECT_EQ(ViewHost::Header(*v).substr(0, 10), "Ext. Real" + sep);
  // Once the program is gone the view shows neither its addresses nor its header.
  dbg::ProgramLoaded = false;
  ViewMgr::RefreshKinds(1u << 7);
  for (const std::string& line : ViewHost::Paint(*v, 3)) EXPECT_EQ(line, "");
  EXPECT_EQ(ViewHost::Header(*v), "");
  dbg::ProgramLoaded = true;
  dbg::Win32Target = true;
  dbg::TargetEnvKind = 3;
}

// A refused address (Set Disassembly Address on unreadable code) is reported as an error whose
// text is the request's message, the one the host shows in its status field.
TEST_F(MachineViews, AnInvalidAddressIsReportedWithItsText) {
  ScriptTarget t;
  t.Install();
  ViewMgr::ClearRequest();
  DbgText::SetCustomMessage(5, "stale");
  EXPECT_FALSE(AsmWin::SetAddressCommand(dbg::FlatAddr(0x1234)));
  const ViewMgr::DisplayRequest& r = ViewMgr::PendingRequest();
  ASSERT_TRUE(r.pending);
  EXPECT_TRUE(r.error);
  char text[DbgText::kMessageWidth + 1] = {};
  DbgText::GetMessage(r.reason, DbgText::kMessageWidth, text);
  EXPECT_STREQ(text, "Invalid address");
  ViewMgr::ClearRequest();
}

// Set Live Memory Expression: the memory views follow the expression at every rebuild (after each
// stop) until an address is set by hand; an evaluation without an address leaves the address; a
// cancelled prompt keeps the expression there is, an invalid one says so.
TEST_F(MachineViews, TheLiveMemoryExpressionMovesTheAddressUntilOneIsSetByHand) {
  ScriptTarget t;
  t.Fill(dbg::FlatAddr(0x402000), {1, 2, 3, 4});
  t.Fill(dbg::FlatAddr(0x403000), {5, 6, 7, 8});
  t.Install();
  ViewRec* v = Make(7);
  MemWin::SetFormat(MemWin::Byte);
  MemWin::SetAddress(dbg::FlatAddr(0x402000));
  uint32_t target = 0x403000;
  bool gives = true;
  DbgViews::Asked answer = DbgViews::Asked::Address;
  DbgViews::SetLivePrompt([&](DbgViews::LiveEvaluator* evaluate, std::string* text) {
    *text = "p";
    *evaluate = [&](uint16_t, dbg::TargetAddrRec* out) {
      if (gives) *out = dbg::FlatAddr(target);
      return gives;
    };
    return answer;
  });
  ASSERT_TRUE(DbgOps::Run(DbgViews::kMemSetLive));
  EXPECT_TRUE(MemWin::HasLiveExpression());
  EXPECT_EQ(MemWin::MemoryAddress().offset, 0x403000u);
  EXPECT_EQ(ViewHost::Paint(*v, 1)[0].substr(0, 22), " 00403000" + std::string(1, MemWin::kSeparator) + " 05 06 07 08");
  // The next stop: the expression gives another address, then none.
  target = 0x402000;
  ViewMgr::RefreshKinds(1u << 7);
  EXPECT_EQ(MemWin::MemoryAddress().offset, 0x402000u);
  gives = false;
  ViewMgr::RefreshKinds(1u << 7);
  EXPECT_EQ(MemWin::MemoryAddress().offset, 0x402000u);
  // A cancelled prompt changes nothing; an address set by hand releases the expression.
  answer = DbgViews::Asked::Cancelled;
  DbgOps::Run(DbgViews::kMemSetLive);
  EXPECT_TRUE(MemWin::HasLiveExpression());
  EXPECT_TRUE(MemWin::SetAddressCommand(dbg::FlatAddr(0x403000), "0x403000"));
  EXPECT_FALSE(MemWin::HasLiveExpression());
  gives = true;
  ViewMgr::RefreshKinds(1u << 7);
  EXPECT_EQ(MemWin::MemoryAddress().offset, 0x403000u);
  // The program's end releases it too.
  answer = DbgViews::Asked::Address;
  DbgOps::Run(DbgViews::kMemSetLive);
  EXPECT_TRUE(MemWin::HasLiveExpression());
  DbgViews::AfterEnd();
  EXPECT_FALSE(MemWin::HasLiveExpression());
  DbgViews::SetLivePrompt(nullptr);
}

TEST_F(MachineViews, AssemblyTableAnchorMarkersCodeBytesAndScrolling) {
  ScriptTarget t;
  // 5-byte instructions (mov eax, imm32) from offset 0, and from 0x10000 with a 10-byte one at
  // 0x10064.
  std::vector<uint8_t> code;
  for (int i = 0; i < 0x100 / 5 + 1; ++i) code.insert(code.end(), {0xB8, 1, 2, 3, 4});
  for (int i = 0; i < 2000; ++i) code.insert(code.end(), {0xB8, 1, 2, 3, 4});
  t.Fill(dbg::FlatAddr(0), code);
  code.clear();
  for (int i = 0; i < 20; ++i) code.insert(code.end(), {0xB8, 1, 2, 3, 4});
  code.insert(code.end(), {0xC7, 0x05, 0x00, 0x30, 0x40, 0x00, 0x01, 0x00, 0x00, 0x00});
  for (int i = 0; i < 200; ++i) code.insert(code.end(), {0xB8, 1, 2, 3, 4});
  t.Fill(dbg::FlatAddr(0x10000), code);
  t.Install();
  ViewRec* v = Make(8);
  v->lastLine = 20;
  AsmWin::SetExecAddress(dbg::FlatAddr(42));
  // Anchor 42 inside the lead-in's instruction at 40: the table starts at offset 0 and the next
  // line starts at the anchor, which is the current line.
  AsmWin::SetAddress(dbg::FlatAddr(42));
  EXPECT_EQ(AsmWin::Line(1)->address.offset, 0u);
  EXPECT_EQ(AsmWin::Line(9)->address.offset, 40u);
  EXPECT_EQ(AsmWin::Line(10)->address.offset, 42u);
  EXPECT_EQ(v->currentLine, 10);
  // Anchor 40 inside the table: only the cursor moves, to the anchor's line; the previous
  // address (42) is marked 0x83 and the execution address 0x82.
  AsmWin::SetAddress(dbg::FlatAddr(40));
  EXPECT_EQ(v->currentLine, 9);
  AsmWin::SetAddress(dbg::FlatAddr(42));
  AsmWin::SetAddress(dbg::FlatAddr(40));
  AsmWin::SetExecAddress(AsmWin::Line(11)->address);
  std::vector<std::string> lines = ViewHost::Paint(*v, 12);
  ASSERT_GE(lines.size(), 10u);
  // The breakpoint column comes first (no breakpoints here), then the stop markers.
  EXPECT_EQ(lines[10].substr(0, 2), std::string(" ") + AsmWin::kMarkExec);
  EXPECT_EQ(lines[9].substr(0, 2), std::string(" ") + AsmWin::kMarkPrevious);
  EXPECT_EQ(lines[8].substr(0, 2), "  ");
  // Code bytes: 7 or more are followed by three blanks, fewer pad the column to 24.
  AsmWin::ToggleCodeBytes();
  AsmWin::SetAddress(dbg::FlatAddr(0x10064));
  const int at = AsmWin::LineOf(dbg::FlatAddr(0x10064));
  EXPECT_EQ(at, 13);
  ASSERT_GT(at, 0);
  EXPECT_EQ(AsmWin::Line(at)->length, 10);
  ViewRec probe = *v;
  probe.firstLine = uint16_t(at - 1);
  lines = ViewHost::Paint(probe, 2);
  const std::string bytes10 = "C7 05 00 30 40 00 01 00 00 00    ";
  EXPECT_NE(lines[1].find(bytes10), std::string::npos) << lines[1];
  EXPECT_NE(lines[0].find("B8 01 02 03 04 " + std::string(24 - 15, ' ')), std::string::npos) << lines[0];
  AsmWin::ToggleCodeBytes();
  // The cursor on line 100: the table moves on and the same instruction stays under the cursor.
  const dbg::TargetAddrRec under = AsmWin::Line(100)->address;
  v->firstLine = 81;
  v->lastLine = 100;
  v->currentLine = 100;
  AsmWin::MoveCursor(*v, 100);
  ASSERT_NE(AsmWin::Line(v->currentLine), nullptr);
  EXPECT_EQ(AsmWin::Line(v->currentLine)->address.offset, under.offset);
  EXPECT_LT(v->currentLine, 100);
  // No program: the view shows an empty line.
  dbg::ProgramLoaded = false;
  ViewMgr::RefreshKinds(1u << 8);
  EXPECT_EQ(ViewHost::Paint(*v, 5), std::vector<std::string>{""});
}

// The lines keep the module each instruction was in; when the program ends its modules leave the
// list before the lines are made again, and a paint in between names no module (it used to stop
// the program with "Index out of module list").
TEST_F(MachineViews, AssemblyLinesOfModulesNoLongerListed) {
  ScriptTarget t;
  std::vector<uint8_t> code;
  for (int i = 0; i < 40; ++i) code.insert(code.end(), {0xB8, 1, 2, 3, 4});
  t.Fill(dbg::FlatAddr(0x1000), code);
  t.Install();
  ViewRec* v = Make(8);
  v->lastLine = 10;
  v->contentShown = true;
  AsmWin::SetAddress(dbg::FlatAddr(0x1014));
  ASSERT_NE(AsmWin::Line(v->currentLine), nullptr);
  const_cast<AsmWin::AsmLineRec*>(AsmWin::Line(v->currentLine))->module = uint16_t(ModTable::LastModule() + 2);
  std::string header;
  ASSERT_NO_THROW(header = ViewHost::Header(*v));
  EXPECT_EQ(header.rfind("Unknown procedure", 0), 0u) << header;
  dbg::TargetAddrRec a{};
  uint16_t module = 7;
  ASSERT_TRUE(AsmWin::GetLine(v->currentLine, &a, &module));
  EXPECT_EQ(module, 0);
  EXPECT_EQ(a.offset, 0x1014u);
}

// The kit's program by its Windows path.
std::string KitProgram() {
  std::string p = std::string("C:") + KIT_DIR + "/hello.exe";
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

// The file offset of a virtual address of a PE image (its section table).
long FileOffset(const std::string& image, uint32_t va) {
  std::ifstream in(image, std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u16 = [&](size_t o) { return uint32_t(uint8_t(b[o])) | uint32_t(uint8_t(b[o + 1])) << 8; };
  auto u32 = [&](size_t o) { return u16(o) | u16(o + 2) << 16; };
  const size_t pe = u32(0x3C);
  const uint32_t sections = u16(pe + 6), optional = u16(pe + 20), imageBase = u32(pe + 24 + 28);
  const size_t table = pe + 24 + optional;
  for (uint32_t i = 0; i < sections; ++i) {
    const size_t s = table + 40 * i;
    const uint32_t vaddr = imageBase + u32(s + 12), vsize = u32(s + 8), raw = u32(s + 20);
    if (va >= vaddr && va < vaddr + vsize) return long(raw + (va - vaddr));
  }
  return -1;
}

TEST_F(MachineViews, TheKitProgramStoppedAtABreakpoint) {
  if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
  const bool haveXxd = access("/usr/bin/xxd", X_OK) == 0, haveObjdump = access("/usr/bin/llvm-objdump-14", X_OK) == 0;
  if (!haveXxd || !haveObjdump) GTEST_SKIP() << "xxd or llvm-objdump-14 is missing (scripts/dev setup installs them)";
  Win32Dbg::Init();
  TraceBuf::Init();
  std::string cmd = KitProgram();
  StopRec start;
  Win32Dbg::StartProgram(cmd.c_str(), &start);
  ASSERT_EQ(start.stopCode, 0);
  dbg::ProgramLoaded = true;
  dbg::Win32Target = true;
  dbg::TargetEnvKind = 3;
  TargetMem::InstallWin32();
  TargetRegs::InitPointers();
  const dbg::TargetAddrRec add = dbg::FlatAddr(0x401020);
  uint8_t saved = 0;
  MemBreak::Insert(add, &saved);
  StopRec rec;
  Win32Dbg::GoAndReport(&rec);
  ASSERT_EQ(rec.stopCode, -4);
  MemBreak::Remove(add, saved);
  TargetRegs::KeepStopRegisters(rec);

  ViewRec* regs = Make(9);
  ViewRec* mem = Make(7);
  ViewRec* code = Make(8);
  code->lastLine = 30;
  if (!RegWin::Vertical()) RegWin::ToggleLayout();
  std::vector<std::string> r = ViewHost::Paint(*regs, 40);
  ASSERT_EQ(r.size(), 19u);
  EXPECT_EQ(r[14], "EIP=00401020 ");

  AsmWin::SetExecAddress(dbg::FlatAddr(rec.regs.eip));
  AsmWin::SetAddress(dbg::FlatAddr(rec.regs.eip));
  const int first = AsmWin::LineOf(add);
  ASSERT_GT(first, 0);
  std::vector<std::string> a = ViewHost::Paint(*code, 100);
  ASSERT_GE(int(a.size()), first);
  EXPECT_EQ(a[size_t(first - 1)][1], AsmWin::kMarkExec);

  const std::string image = std::string(KIT_DIR) + "/hello.exe";
  pftest::TempDir dir;
  if (haveObjdump) {
    ASSERT_EQ(MtRunTool({"/usr/bin/llvm-objdump-14", "-d", "--no-show-raw-insn", image}, dir.host("objdump.txt")), 0);
    // The instruction addresses of the listing from the breakpoint on: each line's address and
    // length against the next address objdump gives.
    std::istringstream in(dir.read("objdump.txt"));
    std::vector<uint32_t> addrs;
    std::string line;
    const std::regex row("^ *([0-9a-f]+):\\s.*");
    std::smatch m;
    while (std::getline(in, line))
      if (std::regex_match(line, m, row)) addrs.push_back(uint32_t(std::stoul(m[1], nullptr, 16)));
    size_t k = 0;
    while (k < addrs.size() && addrs[k] < 0x401020) ++k;
    int checked = 0;
    for (int n = first; n < 100 && k + 1 < addrs.size() && checked < 60; ++n, ++k, ++checked) {
      const AsmWin::AsmLineRec* l = AsmWin::Line(n);
      ASSERT_NE(l, nullptr);
      EXPECT_EQ(l->address.offset, addrs[k]) << n;
      EXPECT_EQ(l->address.offset + l->length, addrs[k + 1]) << n;
    }
    EXPECT_EQ(checked, 60);
  } else {
    ADD_FAILURE() << "llvm-objdump-14 is missing (scripts/dev setup installs it)";
  }

  // The memory view: the .rdata bytes in three formats against xxd of the image.
  const uint32_t data = 0x402000;
  const long offset = FileOffset(image, data);
  ASSERT_GT(offset, 0);
  MemWin::SetFormat(MemWin::Byte);
  MemWin::SetAddress(dbg::FlatAddr(data));
  std::vector<std::string> bytesLines = ViewHost::Paint(*mem, 4);
  MemWin::SetFormat(MemWin::Word);
  std::vector<std::string> words = ViewHost::Paint(*mem, 4);
  MemWin::SetFormat(MemWin::Text);
  std::vector<std::string> texts = ViewHost::Paint(*mem, 4);
  ASSERT_EQ(bytesLines.size(), 4u);
  EXPECT_EQ(bytesLines[0].substr(0, 9), " 00402000");
  if (haveXxd) {
    ASSERT_EQ(MtRunTool({"/usr/bin/xxd", "-s", std::to_string(offset), "-l", "64", "-c", "16", "-p", image},
                      dir.host("xxd.txt")),
              0);
    std::istringstream in(dir.read("xxd.txt"));
    for (int n = 0; n < 4; ++n) {
      std::string hex;
      std::getline(in, hex);
      std::string want, wantWords, wantText;
      for (int i = 0; i < 16; ++i) {
        const std::string byte = hex.substr(size_t(2 * i), 2);
        for (char& c : const_cast<std::string&>(byte)) c = char(toupper(c));
        want += " " + byte;
        const int value = std::stoi(byte, nullptr, 16);
        wantText += std::string(" ") + (value < 32 || value == 127 ? MemWin::kUnprintable : char(value));
      }
      for (int i = 0; i < 16; i += 2) wantWords += " " + want.substr(size_t(3 * i + 4), 2) + want.substr(size_t(3 * i + 1), 2);
      EXPECT_EQ(bytesLines[size_t(n)].substr(10), want) << n;
      EXPECT_EQ(words[size_t(n)].substr(10), wantWords) << n;
      EXPECT_EQ(texts[size_t(n)].substr(10), wantText) << n;
    }
  } else {
    ADD_FAILURE() << "xxd is missing (scripts/dev setup installs it)";
  }
  Win32Dbg::TerminateDebuggee();
  dbg::ProgramLoaded = false;
}

}  // namespace
