// The disassembler's texts and lengths, instruction by instruction, over a small target memory:
// modes and prefixes, ModRM and SIB forms, the opcode map's own names, x87 escapes and emulator
// interrupts, unreadable code and the effective-address display; and its instruction lengths over
// real compiler output against llvm-objdump-14.
#include "sym/disasm.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pftest.h"

#include "dbg/kernel.h"
#include "dbg/win32dbg.h"
#include "sym/modtable.h"

namespace {

std::map<uint32_t, uint8_t> dt_mem;

uint8_t DtCheck(dbg::TargetAddrRec a, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (!dt_mem.count(a.offset + i)) return dbg::kAccessNone;
  return dbg::kAccessOk;
}

class Disassembler : public ::testing::Test {
 protected:
  void SetUp() override {
    dt_mem.clear();
    Kernel::Init();
    dbg::TargetOps.checkDataAccess = DtCheck;
    dbg::TargetOps.checkCodeAccess = DtCheck;
    dbg::TargetOps.readMem = [](dbg::TargetAddrRec a, void* d, uint32_t n) {
      auto* out = static_cast<uint8_t*>(d);
      for (uint32_t i = 0; i < n; ++i) out[i] = dt_mem.count(a.offset + i) ? dt_mem[a.offset + i] : 0;
    };
    ModTable::Init();
    Disasm::Init();
    Disasm::Options() = 0;
    dbg::ProgramLoaded = true;  // the access checks ask the target only while a program is loaded
  }
  void TearDown() override { dbg::ProgramLoaded = false; }
  // Decodes bytes placed at the address (16:16 at 1234:offset when sixteen).
  static std::string Decode(const std::vector<uint8_t>& bytes, bool sixteen, uint16_t* length,
                            uint32_t at = 0x1000) {
    for (size_t i = 0; i < bytes.size(); ++i) dt_mem[at + uint32_t(i)] = bytes[i];
    Disasm::X86DecodeState s;
    s.start = sixteen ? dbg::MakeAddr(dbg::AddrSegmented, 0x1234, at) : dbg::FlatAddr(at);
    Disasm::Init();  // every decode reads the memory anew
    Disasm::DecodeX86(s);
    *length = s.length;
    for (size_t i = 0; i < bytes.size(); ++i) dt_mem.erase(at + uint32_t(i));
    return s.line;
  }
};

TEST_F(Disassembler, TextsAndLengthsOfTheInstructionForms) {
  struct Row {
    std::vector<uint8_t> bytes;
    bool sixteen;
    const char* text;
    uint16_t length;
  } rows[] = {
      // Modes and the size prefixes.
      {{0x8B, 0x00}, true, "MOV   AX,[BX+SI]", 2},
      {{0x8B, 0x06}, false, "MOV   EAX,[ESI]", 2},
      {{0x66, 0x8B, 0x06}, false, "MOV   AX,[ESI]", 3},
      {{0x67, 0x8B, 0x00}, false, "MOV   EAX,[BX+SI]", 3},
      {{0x66, 0x60}, false, "PUSHA", 2},
      {{0x60}, false, "PUSHAD", 1},
      // Repeat, lock and segment prefixes.
      {{0xF3, 0xA6}, false, "REPE  CMPSB ", 2},
      {{0xF2, 0xA6}, false, "REPNE CMPSB ", 2},
      {{0xF3, 0xA4}, false, "REP   MOVSB ", 2},
      {{0xF2, 0xA4}, false, "REP   MOVSB ", 2},
      {{0xF0, 0xF3, 0xA4}, false, "LOCK  REP   MOVSB ", 3},
      {{0xF3, 0xF0}, false, "REP   LOCK", 2},
      {{0x26, 0xA4}, false, "MOVSB  ES:", 2},
      {{0x66, 0x26, 0xA5}, false, "MOVSW  ES:", 3},
      {{0x64, 0x64, 0x90}, false, "??? FS:", 2},
      {{0x26, 0x8B, 0xC0}, true, "MOV   AX,ES:AX", 3},
      // 16-bit memory forms and displacements.
      {{0x8B, 0x06, 0x34, 0x12}, true, "MOV   AX,[1234]", 4},
      {{0x8B, 0x46, 0x02}, true, "MOV   AX,[BP+0002]", 3},
      {{0x8B, 0x46, 0x80}, true, "MOV   AX,[BP-0080]", 3},
      {{0x8B, 0x46, 0xFF}, true, "MOV   AX,[BP-0001]", 3},
      {{0x8B, 0x86, 0x00, 0x80}, true, "MOV   AX,[BP-8000]", 4},
      // 32-bit SIB forms.
      {{0x8B, 0x44, 0xB3, 0x10}, false, "MOV   EAX,[ESI*4][EBX+00000010]", 4},
      {{0x8B, 0x04, 0x24}, false, "MOV   EAX,[ESP]", 3},
      {{0x8B, 0x04, 0xB5, 0x10, 0x00, 0x00, 0x00}, false, "MOV   EAX,[ESI*4][+00000010]", 7},
      {{0x8B, 0x04, 0xE3}, false, "MOV   EAX,[EBX]", 3},  // index 4: no index group whatever the scale
      {{0x8B, 0x04, 0x2B}, false, "MOV   EAX,[EBP][EBX]", 3},
      {{0x8B, 0x45, 0xF8}, false, "MOV   EAX,[EBP-00000008]", 3},
      {{0x8B, 0x05, 0x00, 0x30, 0x40, 0x00}, false, "MOV   EAX,[00403000]", 6},
      {{0xA1, 0x00, 0x30, 0x40, 0x00}, false, "MOV   EAX,[00403000]", 5},
      {{0xA3, 0x00, 0x30, 0x40, 0x00}, false, "MOV   [00403000],EAX", 5},
      // The opcode map's own choices.
      {{0x82, 0xC0, 0x05}, false, "MOVB  AL,05", 3},
      {{0x83, 0xC0, 0xFF}, true, "ADD   AX,FF", 3},
      {{0x81, 0xEC, 0x10, 0x00, 0x00, 0x00}, false, "SUB   ESP,00000010", 6},
      {{0x0F, 0x20, 0xD8}, false, "MOV   EAX,CR3", 3},
      {{0x0F, 0x22, 0xD8}, false, "MOV   CR3,EAX", 3},
      {{0xD4, 0x0A}, false, "AAM", 2},
      {{0xD4, 0x08}, false, "???", 2},
      {{0xFE, 0xD0}, false, "????  AL", 2},
      {{0xFF, 0xD0}, false, "CALL  EAX", 2},
      {{0x0F, 0xBA, 0xE0, 0x05}, false, "BT    EAX,05", 4},
      {{0x0F, 0xBA, 0xC0}, false, "  EAX", 3},
      {{0x0F, 0xB7, 0xC0}, false, "MOVZX EAX,AX", 3},
      {{0x0F, 0xBE, 0xC1}, false, "MOVSX EAX,CL", 3},
      {{0x0F, 0x94, 0xC0}, false, "SETZ  AL", 3},
      {{0x0F, 0x45, 0xC1}, false, "CMOVNZ EAX,ECX", 3},
      {{0x0F, 0x47, 0x45, 0xF8}, false, "CMOVNBE EAX,[EBP-00000008]", 4},
      {{0x0F, 0x44, 0xC1}, false, "CMOVZ EAX,ECX", 3},
      {{0x0F, 0xB1, 0x0A}, false, "CMPXCHG [EDX],ECX", 3},
      {{0xC1, 0xF0, 0x02}, false, "???   EAX,02", 3},
      {{0xD1, 0xF0}, false, "SHL   EAX,1", 2},
      {{0xF7, 0xC1, 0x01, 0x00, 0x00, 0x00}, false, "TEST  ECX,00000001", 6},
      {{0x69, 0xC0, 0x10, 0x00, 0x00, 0x00}, false, "IMUL  EAX,EAX,00000010", 6},
      {{0xC2, 0x08, 0x00}, false, "RET   0008", 3},
      {{0xC8, 0x10, 0x00, 0x01}, false, "ENTER 0010,01", 4},
      {{0xCC}, false, "INT   3", 1},
      {{0xEC}, false, "IN    AL,DX", 1},
      // Jumps and calls.
      {{0xE8, 0xFB, 0xFF, 0xFF, 0xFF}, false, "CALL  00001000", 5},
      {{0x74, 0x02}, false, "JE    00001004", 2},
      {{0x0F, 0x84, 0x00, 0x01, 0x00, 0x00}, false, "JZ    00001106", 6},
      {{0xE2, 0xFE}, false, "LOOP  00001000", 2},
      {{0xEA, 0x78, 0x56, 0x34, 0x12}, true, "JMP   1234:5678", 5},
      // Far pointers: the offset as wide as the operand size (shown in the form of the code).
      {{0x66, 0xEA, 0x78, 0x56, 0x34, 0x12, 0x00, 0x10}, true, "JMP   1000:5678", 8},
      {{0x66, 0x9A, 0x78, 0x56, 0x34, 0x12}, false, "CALL  00005678", 6},
      {{0x67, 0x9A, 0x78, 0x56, 0x34, 0x12, 0x00, 0x10}, false, "CALL  12345678", 8},
      // x87 and the emulator interrupts.
      {{0xD8, 0xC1}, false, "FADD  ST, ST(1)", 2},
      {{0xDC, 0xC1}, false, "FADD  ST(1), ST", 2},
      {{0xDE, 0xC1}, false, "FADDP ST(1), ST", 2},
      {{0xD9, 0xE8}, false, "FLD1", 2},
      {{0xD9, 0xE3}, false, "??????", 2},
      {{0xDB, 0xE3}, false, "FINIT", 2},
      {{0xDE, 0xD9}, false, "FCOMPP", 2},
      {{0xDE, 0xD8}, false, "??????", 2},
      {{0xDA, 0xE9}, false, "FUCOMPP", 2},
      {{0xDA, 0xEA}, false, "??????", 2},
      // The later processors' floating compares into the flags and conditional moves.
      {{0xDB, 0xE9}, false, "FUCOMI ST, ST(1)", 2},
      {{0xDB, 0xF2}, false, "FCOMI ST, ST(2)", 2},
      {{0xDF, 0xE9}, false, "FUCOMIP ST, ST(1)", 2},
      {{0xDF, 0xF1}, false, "FCOMIP ST, ST(1)", 2},
      {{0xDA, 0xC1}, false, "FCMOVB ST, ST(1)", 2},
      {{0xDA, 0xD9}, false, "FCMOVU ST, ST(1)", 2},
      {{0xDB, 0xC8}, false, "FCMOVNE ST, ST(0)", 2},
      {{0xDB, 0xD3}, false, "FCMOVNBE ST, ST(3)", 2},
      {{0xDF, 0xE1}, false, "??????", 2},
      // The multi-byte no-operation and the conditions of three letters.
      {{0x0F, 0x1F, 0x00}, false, "NOP   [EAX]", 3},
      {{0x0F, 0x1F, 0x44, 0x00, 0x00}, false, "NOP   [EAX][EAX+00000000]", 5},
      {{0x0F, 0x1F, 0x80, 0x00, 0x00, 0x00, 0x00}, false, "NOP   [EAX+00000000]", 7},
      {{0x0F, 0x97, 0xC0}, false, "SETNBE AL", 3},
      {{0x0F, 0x9F, 0xC1}, false, "SETNLE CL", 3},
      {{0xDF, 0xE0}, false, "FNSTSW  AX", 2},
      {{0xD9, 0x07}, true, "FLD  DWORD PTR [BX]", 2},
      {{0xDD, 0x3E, 0x34, 0x12}, true, "FSTSW [1234]", 4},
      {{0xD9, 0x08}, true, "??????[BX+SI]", 2},
      {{0xCD, 0x35, 0x07}, true, "INT   35 ; FLD  DWORD PTR [BX]", 3},
      {{0xCD, 0x3C, 0x01, 0x07}, true, "INT   3C ; FLD  DWORD PTR ES:[BX]", 4},
      {{0xCD, 0x3D}, true, "INT   3D ; FWAIT", 2},
      {{0xCD, 0x21}, true, "INT   21", 2},
  };
  for (const Row& r : rows) {
    uint16_t length = 0;
    std::string text = Decode(r.bytes, r.sixteen, &length);
    EXPECT_EQ(text, r.text) << std::hex << int(r.bytes[0]) << " " << (r.bytes.size() > 1 ? int(r.bytes[1]) : -1);
    EXPECT_EQ(length, r.length) << r.text;
  }
}

TEST_F(Disassembler, ShortJumpsWrapInsideTheSegment) {
  uint16_t length = 0;
  EXPECT_EQ(Decode({0xEB, 0xF0}, true, &length, 0x0000), "JMP   1234:FFF2");
  EXPECT_EQ(Decode({0xEB, 0x10}, false, &length, 0x0000), "JMP   00000012");
}

TEST_F(Disassembler, UnreadableCodeTheWindowAndTheEffectiveAddress) {
  uint16_t length = 0;
  char addr[16], ins[80], extra[80];
  Disasm::InstructionAt(dbg::FlatAddr(0x5000), &length, addr, 15, ins, 79, false, extra, 79);
  EXPECT_STREQ(ins, "???   no code");
  EXPECT_EQ(length, 1);
  EXPECT_STREQ(addr, "00005000 \x81");

  // Code near the end of what is readable: the window shrinks, each instruction still whole.
  const uint8_t code[] = {0x55, 0x89, 0xE5, 0x8B, 0x45, 0x08, 0x5D, 0xC3};
  for (uint32_t i = 0; i < sizeof code; ++i) dt_mem[0x6000 + i] = code[i];
  const char* want[] = {"PUSH  EBP", "MOV   EBP,ESP", "MOV   EAX,[EBP+00000008]", "POP   EBP", "RET   "};
  dbg::TargetAddrRec at = dbg::FlatAddr(0x6000);
  for (const char* w : want) {
    Disasm::InstructionAt(at, &length, addr, 15, ins, 79, false, extra, 79);
    EXPECT_STREQ(ins, w);
    at.offset += length;
  }
  EXPECT_EQ(at.offset, 0x6008u);

  // The memory operand's address and value from the last stop's registers.
  StopRec stop;
  stop.regs.esi = 0x2000;
  stop.regs.ds.selector = 0x2B;
  TargetRegs::KeepStopRegisters(stop);
  for (uint32_t i = 0; i < 4; ++i) dt_mem[0x2000 + i] = uint8_t(0x78 - 0x22 * i);
  dt_mem[0x7000] = 0x8B;
  dt_mem[0x7001] = 0x06;
  Disasm::InstructionAt(dbg::FlatAddr(0x7000), &length, addr, 15, ins, 79, true, extra, 79);
  EXPECT_STREQ(ins, "MOV   EAX,[ESI]");
  EXPECT_EQ(std::string(extra).substr(std::string(extra).find(']')), "]=12345678");
  dt_mem[0x7001] = 0x04;
  dt_mem[0x7002] = 0x36;  // [ESI+ESI]: unreadable
  Disasm::Init();
  Disasm::InstructionAt(dbg::FlatAddr(0x7000), &length, addr, 15, ins, 79, true, extra, 79);
  EXPECT_EQ(std::string(extra).substr(std::string(extra).find(']')), "]=????????");
}

// Code of two compilers at several optimisation levels, x87 floating point included: every
// instruction llvm-objdump-14 finds has the same length here, so a listing never goes out of step.
TEST_F(Disassembler, InstructionLengthsOfCompiledCodeAgreeWithObjdump) {
  const std::string clang = "/usr/bin/clang-14", gcc = "/usr/bin/gcc", objdump = "/usr/bin/llvm-objdump-14";
  if (access(clang.c_str(), X_OK) != 0 || access(objdump.c_str(), X_OK) != 0)
    GTEST_SKIP() << "clang-14 or llvm-objdump-14 is missing (scripts/dev setup installs them)";
  pftest::TempDir dir;
  dir.write("code.c", R"(
#include <stdarg.h>
struct P { double x, y; float w; long long id; };
double lo(double a, double b) { return a < b ? a : b; }
int above(float x, float y) { return x > y || x != x; }
double mix(struct P* p, int n) {
  double s = 0;
  for (int i = 0; i < n; ++i) s += p[i].x * p[i].y / (p[i].w + 1.5f) + (double)p[i].id;
  return s > 1e10 ? 1e10 : s;
}
long long mul(long long a, long long b) { return a * b / (b | 1) % 977; }
unsigned long long shifts(unsigned long long a, int n) { return (a << n) ^ (a >> (n & 7)); }
void xorcpy(char* d, const char* p, int n) { for (int i = 0; i < n; ++i) d[i] = p[i] ^ (char)i; }
int table(int k) {
  switch (k) { case 0: return 7; case 1: return 9; case 2: return 12; case 3: return 40; case 4: return 2;
               case 5: return 77; case 6: return 1; default: return -1; }
}
int sum(int n, ...) { va_list a; va_start(a, n); int s = 0; while (n--) s += va_arg(a, int); va_end(a); return s; }
float fl(float a, int b, unsigned c, short d, unsigned char e) { return a * b + c - d / (e + 1.0f); }
int cmp(double a, double b) { return (a < b) - (a > b) + (a == b) * 2 + (a <= b) * 4 + (a >= b) * 8; }
long double ld(long double a, long double b) { return a * b - a / (b + 1); }
int bits(unsigned x) { return __builtin_popcount(x) + __builtin_ctz(x | 1) + __builtin_clz(x | 1); }
)");
  struct Build {
    std::vector<std::string> argv;
  };
  std::vector<Build> builds;
  // The compiler tool's own target (its floating point on the x87, with the later processors'
  // compares and moves), and gcc's x87 code.
  for (const char* o : {"-O0", "-O1", "-O2", "-Os"}) builds.push_back({{clang, "--target=i686-pc-windows-msvc", o, "-c"}});
  if (access(gcc.c_str(), X_OK) == 0)
    for (const char* o : {"-O0", "-O2", "-O3"})
      builds.push_back({{gcc, "-m32", "-fno-pie", "-march=i686", "-mfpmath=387", o, "-c"}});
  // "ADDRESS: BYTES<tab>INSTRUCTION", or the rest of a long instruction's bytes on a line of its own.
  const std::regex row(R"(^\s*([0-9a-f]+):\s+([0-9a-f]{2}(?: [0-9a-f]{2})*)\s*(?:\t(.*))?$)");
  size_t instructions = 0, agree = 0;
  std::ostringstream differ;
  // A Win32 program's flat addresses, as a debugging session sets them.
  const uint8_t kind = dbg::TargetEnvKind;
  dbg::TargetEnvKind = 3;
  for (size_t b = 0; b < builds.size(); ++b) {
    std::vector<std::string> argv = builds[b].argv;
    const std::string object = dir.host("code" + std::to_string(b) + ".o");
    argv.insert(argv.end(), {dir.host("code.c"), "-o", object});
    pftest::RunOptions quiet;
    quiet.err = pftest::RunOptions::kWithOut;
    pftest::RunResult built = pftest::Run(argv, quiet);
    if (!built.ok()) {
      // gcc without its 32-bit support: that build is left out, the others still count.
      if (argv[0] == gcc) continue;
      FAIL() << built.out;
    }
    pftest::RunResult listed = pftest::Run({objdump, "-d", "-j", ".text", object});
    ASSERT_TRUE(listed.ok());
    // The section's bytes and where each instruction starts, as objdump sees them.
    std::map<uint32_t, std::pair<uint16_t, std::string>> starts;
    dt_mem.clear();
    std::istringstream lines(listed.out);
    for (std::string line; std::getline(lines, line);) {
      std::smatch m;
      if (!std::regex_match(line, m, row)) continue;
      const uint32_t at = static_cast<uint32_t>(std::stoul(m[1], nullptr, 16));
      std::istringstream bytes(m[2].str());
      uint16_t n = 0;
      for (std::string h; bytes >> h; ++n) dt_mem[0x10000 + at + n] = static_cast<uint8_t>(std::stoul(h, nullptr, 16));
      if (m[3].matched) starts[at] = {n, m[3].str()};
      else if (!starts.empty()) starts.rbegin()->second.first += n;  // the rest of a long one's bytes
    }
    for (const auto& [at, what] : starts) {
      Disasm::X86DecodeState st;
      st.start = dbg::FlatAddr(0x10000 + at);
      Disasm::Init();
      Disasm::DecodeX86(st);
      ++instructions;
      if (st.length == what.first) {
        ++agree;
      } else {
        differ << builds[b].argv[0].substr(9) << " " << builds[b].argv[builds[b].argv.size() - 2] << " at " << std::hex << at << std::dec
               << ": objdump " << what.first << " (" << what.second << "), ours " << st.length << " (" << st.line
               << ")\n";
      }
    }
  }
  dbg::TargetEnvKind = kind;
  std::cout << "lengths: " << agree << " of " << instructions << " instructions in " << builds.size() << " builds\n";
  ASSERT_GT(instructions, 1000u);
  EXPECT_EQ(agree, instructions) << differ.str();
}

}  // namespace
