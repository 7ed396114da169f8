// The statement-range scanner: its reports over small hand-made ranges, and its decoding of real
// compiler output against llvm-objdump-14 (every instruction's length, and every control
// transfer's kind and target).
#include "dbg/instrscan.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "dbg/kernel.h"
#include "pftest.h"

namespace {

// Two separate checks run here. The fixture test replaces the target's memory procedures with ones
// over this sparse byte map, so ScanRange reads hand-written code through the usual kernel calls
// while its callback fills a list of reports to compare. The oracle test skips the target and
// calls Decode directly: it compiles a C source, turns the disassembler's listing into bytes and
// instruction starts, and compares length, flow and target at each start. An address missing from
// the map counts as unreadable.
std::map<uint32_t, uint8_t> is_mem;

// One missing byte refuses the whole range, which makes the scanner shrink its read window: for
// three bytes of code it halves 256 down to 2, then searches between 2 and 4 and settles on 3.
uint8_t Check(dbg::TargetAddrRec a, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (!is_mem.count(a.offset + i)) return dbg::kAccessNone;
  return dbg::kAccessOk;
}

// One call of the scanner's callback. For event 1 the offset is the target of the transfer; for
// event 2 it is the address of the instruction itself, as the target is not known from the code.
struct Report {
  int event;
  uint32_t offset;
  bool call;
  bool operator==(const Report& o) const { return event == o.event && offset == o.offset && call == o.call; }
};

// The order in SetUp matters: Kernel::Init puts refusing defaults into the whole table, so the
// map's procedures must be installed after it.
class Scanner : public ::testing::Test {
 protected:
  void SetUp() override {
    is_mem.clear();
    Kernel::Init();
    dbg::TargetOps.checkDataAccess = Check;
    dbg::TargetOps.checkCodeAccess = Check;
    dbg::TargetOps.readMem = [](dbg::TargetAddrRec a, void* d, uint32_t n) {
      auto* out = static_cast<uint8_t*>(d);
      // Looks with count before indexing, because operator[] would insert the missing address and
      // so make it readable from then on.
      for (uint32_t i = 0; i < n; ++i) out[i] = is_mem.count(a.offset + i) ? is_mem[a.offset + i] : 0;
    };
    // Without a loaded program the kernel answers every access check with 0 and never asks Check.
    dbg::ProgramLoaded = true;
    InstrScan::Init();
    InstrScan::SetCallback([this](int e, uint32_t o, bool c) { reports.push_back({e, o, c}); });
  }
  // These are globals that outlive the fixture. The callback holds this fixture's pointer, so it
  // must go before the object does.
  void TearDown() override {
    dbg::ProgramLoaded = false;
    dbg::RunMode = 0;
    InstrScan::SetCallback(nullptr);
  }
  void Put(uint32_t at, std::vector<uint8_t> bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) is_mem[at + uint32_t(i)] = bytes[i];
  }
  std::vector<Report> reports;
};

TEST_F(Scanner, ReportsEveryWayOutOfARange) {
  struct Case {
    const char* what;
    std::vector<uint8_t> code;  // at 0x1000
    int runMode;
    bool unconditional;
    std::vector<Report> expected;
  };
  // Displacements count from the end of the instruction. In the first case the jump ends at 0x1003
  // and 0xFD is -3, which gives 0x1000; in the last one jb ends at 0x1004 and 0x10 gives 0x1014.
  const std::vector<Case> cases = {
      // nop; jmp short back to the start: stays inside, says nothing
      {"loop in itself", {0x90, 0xEB, 0xFD}, 9, true, {}},
      // call rel32 to 0x2000, then nop: reported in step into, not in step over
      {"call, step into", {0xE8, 0xFB, 0x0F, 0x00, 0x00, 0x90}, 9, false, {{1, 0x2000, true}}},
      {"call, step over", {0xE8, 0xFB, 0x0F, 0x00, 0x00, 0x90}, 8, false, {}},
      // ret 4: at its own address
      {"ret 4", {0x90, 0xC2, 0x04, 0x00}, 8, true, {{2, 0x1001, false}}},
      // jne to 0x1100 (0F 85 rel32), mov eax,[ebp-8], jmp [eax*4+0x3000]
      {"conditional and table jump",
       {0x0F, 0x85, 0xFA, 0x00, 0x00, 0x00, 0x8B, 0x45, 0xF8, 0xFF, 0x24, 0x85, 0x00, 0x30, 0x00, 0x00},
       8,
       true,
       {{1, 0x1100, false}, {2, 0x1009, false}}},
      // call [eax] in step into (an indirect call), jb short forward out of the range
      {"indirect call", {0xFF, 0x10, 0x72, 0x10}, 9, false, {{2, 0x1000, true}, {1, 0x1014, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cases differ in length, so bytes left from a longer one would stay readable behind a shorter
    // one.
    is_mem.clear();
    reports.clear();
    Put(0x1000, c.code);
    dbg::RunMode = c.runMode;
    uint32_t after = 0;
    // The end is inclusive: it is the address of the last code byte, and the scan must stop one
    // past it.
    const uint32_t end = 0x1000 + uint32_t(c.code.size()) - 1;
    EXPECT_EQ(InstrScan::ScanRange(0x1000, end, &after), c.unconditional);
    EXPECT_EQ(after, end + 1);
    EXPECT_EQ(reports, c.expected);
  }
  // Unreadable code: nothing reported, the answer true.
  is_mem.clear();
  reports.clear();
  uint32_t after = 0;
  EXPECT_TRUE(InstrScan::ScanRange(0x5000, 0x5010, &after));
  EXPECT_TRUE(reports.empty());
}

// Code of two compilers at several optimisation levels: every instruction llvm-objdump-14 finds
// has the same length here, every branch, call and return is classed as objdump names it, and a
// direct one's target is the address objdump prints.
TEST(ScannerOracle, CompiledCodeDecodesAsObjdumpSees) {
  const std::string clang = "/usr/bin/clang-14", gcc = "/usr/bin/gcc", objdump = "/usr/bin/llvm-objdump-14";
  // Only these two tools are required; gcc merely adds builds when it is present.
  if (access(clang.c_str(), X_OK) != 0 || access(objdump.c_str(), X_OK) != 0)
    GTEST_SKIP() << "clang-14 or llvm-objdump-14 is missing (scripts/dev setup installs them)";
  pftest::TempDir dir;
  dir.write("code.c", R"(
#include <stdarg.h>
struct P { double x, y; float w; long long id; };
typedef int (*fn)(int);
double lo(double a, double b) { return a < b ? a : b; }
int fact(int n) { return n <= 1 ? 1 : n * fact(n - 1); }
int apply(fn f, int k) { return f ? f(k) + apply(0, k) : k; }
double mix(struct P* p, int n) {
  double s = 0;
  for (int i = 0; i < n; ++i) s += p[i].x * p[i].y / (p[i].w + 1.5f) + (double)p[i].id;
  return s > 1e10 ? 1e10 : s;
}
long long mul(long long a, long long b) { return a * b / (b | 1) % 977; }
int table(int k) {
  switch (k) { case 0: return 7; case 1: return 9; case 2: return 12; case 3: return 40; case 4: return 2;
               case 5: return 77; case 6: return 1; default: return -1; }
}
int sum(int n, ...) { va_list a; va_start(a, n); int s = 0; while (n--) s += va_arg(a, int); va_end(a); return s; }
int pick(int a, int b, int c) { return a > b ? (b > c ? b : c) : (a < c ? a : c); }
unsigned char sat(int v) { return v < 0 ? 0 : v > 255 ? 255 : (unsigned char)v; }
void fill(char* d, int n, char v) { while (n-- > 0) *d++ = v; }
short narrow(short a, short b) { return (short)(a * b + (a >> 2)); }
)");
  // Each entry is the start of a command line, with the source and output names added later. The
  // optimisation level must stay second to last, since the failure text picks it by that place.
  std::vector<std::vector<std::string>> builds;
  for (const char* o : {"-O0", "-O1", "-O2", "-Os"}) builds.push_back({clang, "--target=i686-pc-windows-msvc", o, "-c"});
  if (access(gcc.c_str(), X_OK) == 0)
    for (const char* o : {"-O0", "-O2", "-O3"}) builds.push_back({gcc, "-m32", "-fno-pie", "-march=i686", o, "-c"});
  // Takes address, bytes and instruction text. The text is optional because a long instruction's
  // bytes can run on to a line of their own.
  const std::regex row(R"(^\s*([0-9a-f]+):\s+([0-9a-f]{2}(?: [0-9a-f]{2})*)\s*(?:\t(.*))?$)");
  const std::regex direct(R"(^(j[a-z]+|loop[a-z]*|call[lw]?|jmp[lw]?)\s+0x([0-9a-f]+))");
  size_t instructions = 0, transfers = 0, agree = 0;
  std::ostringstream differ;
  for (size_t b = 0; b < builds.size(); ++b) {
    std::vector<std::string> argv = builds[b];
    const std::string object = dir.host("code" + std::to_string(b) + ".o");
    argv.insert(argv.end(), {dir.host("code.c"), "-o", object});
    pftest::RunOptions quiet;
    quiet.err = pftest::RunOptions::kWithOut;
    if (!pftest::Run(argv, quiet).ok()) {
      if (argv[0] == gcc) continue;  // gcc without its 32-bit support: that build is left out
      FAIL() << "the compiler failed";
    }
    pftest::RunResult listed = pftest::Run({objdump, "-d", "-j", ".text", object});
    ASSERT_TRUE(listed.ok());
    std::map<uint32_t, uint8_t> code;
    // For each instruction start, its length in bytes and its text.
    std::map<uint32_t, std::pair<uint16_t, std::string>> starts;
    std::istringstream lines(listed.out);
    for (std::string line; std::getline(lines, line);) {
      std::smatch m;
      if (!std::regex_match(line, m, row)) continue;
      const uint32_t at = uint32_t(std::stoul(m[1], nullptr, 16));
      std::istringstream bytes(m[2].str());
      uint16_t n = 0;
      for (std::string h; bytes >> h; ++n) code[at + n] = uint8_t(std::stoul(h, nullptr, 16));
      // A row without text continues the instruction before it, so its bytes are added to the
      // highest start so far.
      if (m[3].matched) starts[at] = {n, m[3].str()};
      else if (!starts.empty()) starts.rbegin()->second.first += n;
    }
    for (const auto& [at, what] : starts) {
      uint8_t bytes[16] = {};
      // Hands over up to 16 bytes, which usually run into the next instructions, so Decode has to
      // find the length itself.
      size_t n = 0;
      while (n < 16 && code.count(at + uint32_t(n))) bytes[n] = code[at + uint32_t(n)], ++n;
      const InstrScan::Decoded d = InstrScan::Decode(bytes, n, at);
      const std::string& text = what.second;
      std::smatch m;
      const bool isRet = text.rfind("ret", 0) == 0 || text.rfind("lret", 0) == 0 || text.rfind("iret", 0) == 0;
      const bool isCall = text.rfind("call", 0) == 0;
      const bool isJump = text[0] == 'j' || text.rfind("loop", 0) == 0;
      // The listing marks an indirect operand with an asterisk.
      const bool indirect = (isCall || isJump) && text.find('*') != std::string::npos;
      std::string why;
      if (d.length != what.first) why = "length " + std::to_string(d.length);
      else if (isRet && (d.flow != 2 || !d.unconditional)) why = "not a return";
      else if (indirect && (d.flow != 2 || d.call != isCall)) why = "not an indirect transfer";
      else if (!indirect && (isCall || isJump)) {
        // The objects are not linked, but both sides compute from the same stored displacement: a
        // five-byte call at 0x10 with displacement zero must give 0x15.
        if (!std::regex_search(text, m, direct) || d.flow != 1 || d.call != isCall) why = "not a direct transfer";
        else if (d.target != uint32_t(std::stoul(m[2], nullptr, 16))) why = "target " + std::to_string(d.target);
      } else if (!isRet && !isCall && !isJump && d.flow != 0) {
        why = "a transfer that is none";
      }
      ++instructions;
      transfers += isRet || isCall || isJump;
      if (why.empty()) ++agree;
      else differ << builds[b][0] << " " << builds[b][builds[b].size() - 2] << " at " << std::hex << at << std::dec << ": " << text << " — ours: " << why << "\n";
    }
  }
  std::cout << "scanner: " << agree << " of " << instructions << " instructions (" << transfers << " transfers) in " << builds.size() << " builds\n";
  // Guards against an empty success: if the row pattern matched nothing, 0 of 0 would agree.
  ASSERT_GT(instructions, 1000u);
  ASSERT_GT(transfers, 100u);
  EXPECT_EQ(agree, instructions) << differ.str();
}

}  // namespace
