// The disassembler against ndisasm: the code sections of the test kit's programs in 32-bit code
// and a table of 16-bit instruction forms. Every instruction has ndisasm's length, and its
// mnemonic agrees after one normalising map of the spellings (condition-code synonyms, the
// opcode map's own names, prefixes written as words).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pftest.h"

#include "dbg/kernel.h"
#include "dbg/win32dbg.h"
#include "sym/disasm.h"
#include "sym/modtable.h"

namespace {

std::map<uint32_t, uint8_t> do_mem;

struct Listed {
  uint32_t at = 0;
  uint16_t length = 0;
  std::string text;
};

// ndisasm's listing: "ADDRESS  BYTES  TEXT", the rest of a long instruction's bytes on lines of
// their own ("         -BYTES").
std::vector<Listed> DoNdisasm(const std::string& file, int bits, uint32_t origin) {
  char org[16];
  snprintf(org, sizeof org, "0x%X", origin);
  const pftest::RunResult r = pftest::Run({"ndisasm", "-b", std::to_string(bits), "-o", org, file});
  std::vector<Listed> out;
  const std::regex row(R"(^([0-9A-F]{8})  ([0-9A-F]+)\s+(.*)$)"), more(R"(^\s+-([0-9A-F]+)\s*$)");
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_match(line, m, row)) {
      out.push_back({uint32_t(std::stoul(m[1], nullptr, 16)), uint16_t(m[2].length() / 2), m[3]});
    } else if (std::regex_match(line, m, more) && !out.empty()) {
      out.back().length += uint16_t(m[1].length() / 2);
    }
  }
  return out;
}

// The first word of an instruction text, lower case, with our spellings mapped to ndisasm's.
std::string DoMnemonic(const std::string& text) {
  std::istringstream words(text);
  std::string w;
  words >> w;
  for (char& c : w) c = char(tolower(static_cast<unsigned char>(c)));
  // Condition codes: ndisasm writes one name of each pair.
  static const std::map<std::string, std::string> conditions = {
      {"e", "z"},   {"ne", "nz"}, {"b", "c"},  {"nae", "c"}, {"nb", "nc"}, {"ae", "nc"}, {"be", "na"},
      {"nbe", "a"}, {"l", "l"},   {"nge", "l"}, {"ge", "nl"}, {"le", "ng"}, {"nle", "g"}, {"p", "pe"},
      {"np", "po"}};
  for (const char* head : {"j", "set", "cmov"}) {
    const std::string h = head;
    if (w.size() > h.size() && w.rfind(h, 0) == 0 && w != "jmp" && w != "jcxz" && w != "jecxz") {
      auto it = conditions.find(w.substr(h.size()));
      if (it != conditions.end()) w = h + it->second;
    }
  }
  static const std::map<std::string, std::string> spellings = {
      {"int3", "int"},      // the breakpoint instruction is "INT 3" here
      {"movb", "mov"},      // 82: the opcode map's name for the byte move form
      {"repe", "rep"},      // ndisasm writes REPE as "repe" for CMPS/SCAS, "rep" otherwise
      {"fstcw", "fnstcw"},  // D9 /7 without a wait prefix
      {"fstsw", "fnstsw"},
      {"fnstsw", "fnstsw"},
      {"retn", "ret"},
      {"finit", "fninit"},  // DB E3 without a wait prefix
      {"xlat", "xlatb"},
      {"pushad", "pusha"},  // 60 and 61 in 32-bit code
      {"popad", "popa"},
  };
  if (auto it = spellings.find(w); it != spellings.end()) w = it->second;
  return w;
}

class DisassemblerOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pftest::HaveTool("ndisasm")) GTEST_SKIP() << "ndisasm is missing (scripts/dev setup installs nasm)";
    do_mem.clear();
    Kernel::Init();
    dbg::TargetOps.checkDataAccess = [](dbg::TargetAddrRec a, uint32_t n) -> uint8_t {
      for (uint32_t i = 0; i < n; ++i)
        if (!do_mem.count(a.offset + i)) return dbg::kAccessNone;
      return dbg::kAccessOk;
    };
    dbg::TargetOps.checkCodeAccess = dbg::TargetOps.checkDataAccess;
    dbg::TargetOps.readMem = [](dbg::TargetAddrRec a, void* d, uint32_t n) {
      for (uint32_t i = 0; i < n; ++i) static_cast<uint8_t*>(d)[i] = do_mem.count(a.offset + i) ? do_mem[a.offset + i] : 0;
    };
    ModTable::Init();
    Disasm::Init();
    Disasm::Options() = 0;
    dbg::ProgramLoaded = true;
    kind = dbg::TargetEnvKind;
  }
  void TearDown() override {
    dbg::ProgramLoaded = false;
    dbg::TargetEnvKind = kind;
  }
  // Decodes every instruction ndisasm found at `origin` (in `segment` for 16-bit code); the
  // differences in length and in mnemonic, one line each.
  void Compare(const std::vector<Listed>& theirs, bool sixteen, uint16_t segment, const char* label, size_t* count,
               std::ostringstream* lengths, std::ostringstream* mnemonics) {
    for (const Listed& l : theirs) {
      Disasm::X86DecodeState s;
      s.start = sixteen ? dbg::MakeAddr(dbg::AddrSegmented, segment, l.at) : dbg::FlatAddr(l.at);
      Disasm::Init();
      Disasm::DecodeX86(s);
      ++*count;
      if (s.length != l.length) {
        *lengths << label << " " << std::hex << l.at << ": ndisasm " << std::dec << l.length << " (" << l.text << "), ours " << s.length
                 << " (" << s.line << ")\n";
        continue;
      }
      // ndisasm's "db" is a byte it does not decode: the text is not compared there.
      if (l.text.rfind("db ", 0) == 0) continue;
      if (DoMnemonic(s.line) != DoMnemonic(l.text))
        *mnemonics << label << " " << std::hex << l.at << std::dec << ": ndisasm '" << l.text << "', ours '" << s.line << "'\n";
    }
  }
  uint8_t kind = 0;
};

// The code section of a PE image: its bytes and its address.
// The code sections of a PE image (at their addresses) or of a COFF object (each of its .text
// sections at 0x10000 on).
struct DoCode {
  std::string bytes;
  uint32_t address = 0;
};
std::vector<DoCode> DoTextSections(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u16 = [&](size_t at) { return at + 2 <= image.size() ? uint32_t(uint8_t(image[at])) | uint32_t(uint8_t(image[at + 1])) << 8 : 0u; };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  std::vector<DoCode> out;
  size_t coff = 0;
  bool pe = false;
  if (image.size() >= 0x40 && image.compare(0, 2, "MZ") == 0) {
    coff = u32(0x3C) + 4;
    pe = coff + 20 <= image.size() && image.compare(coff - 4, 4, std::string("PE\0\0", 4)) == 0;
    if (!pe) return out;
  } else if (u16(0) != 0x14C) {
    return out;
  }
  const uint32_t sections = u16(coff + 2), optional = u16(coff + 16);
  const uint32_t base = pe ? u32(coff + 20 + 28) : 0;
  uint32_t next = 0x10000;
  for (uint32_t i = 0; i < sections; ++i) {
    const size_t h = coff + 20 + optional + 40 * i;
    if (h + 40 > image.size()) break;
    if (image.compare(h, 5, ".text") != 0) continue;
    const uint32_t size = u32(h + 8), va = u32(h + 12), rawSize = u32(h + 16), raw = u32(h + 20);
    const uint32_t n = pe && size < rawSize ? size : rawSize;
    if (n == 0 || raw + n > image.size()) continue;
    out.push_back({image.substr(raw, n), pe ? base + va : next});
    next += (n + 0xFFF) & ~0xFFFu;
  }
  return out;
}

TEST_F(DisassemblerOracle, TheKitProgramsCodeAgreesWithNdisasm) {
  if (std::string(KIT_DIR).empty()) GTEST_SKIP() << "the test kit is not built";
  pftest::TempDir dir;
  dbg::TargetEnvKind = 3;
  size_t count = 0;
  std::ostringstream lengths, mnemonics;
  // The programs and the objects they were linked from (x87.obj: the compiler's x87 code).
  for (const char* program : {"hello.exe", "frames.exe", "objects.exe", "usedll.exe", "kitdll.dll", "x87.obj", "shapes.obj",
                              "objects.obj", "frames.obj"}) {
    const std::vector<DoCode> code = DoTextSections(std::string(KIT_DIR) + "/" + program);
    ASSERT_FALSE(code.empty()) << program;
    for (const DoCode& c : code) {
      do_mem.clear();
      for (size_t i = 0; i < c.bytes.size(); ++i) do_mem[c.address + uint32_t(i)] = uint8_t(c.bytes[i]);
      const std::string file = dir.write(std::string(program) + ".text", c.bytes);
      Compare(DoNdisasm(file, 32, c.address), false, 0, program, &count, &lengths, &mnemonics);
    }
  }
  std::cout << "ndisasm: " << count << " instructions of the kit's programs\n";
  ASSERT_GT(count, 1000u);
  EXPECT_EQ(lengths.str(), "");
  EXPECT_EQ(mnemonics.str(), "");
}

// 16-bit code: the ModRM forms of 16-bit addressing with their displacements, segment and size
// prefixes, 32-bit operands and addresses in 16-bit code, jumps, far pointers, string
// instructions and x87 forms. The size prefixes stand in the order this disassembler reads them
// (0x67 before 0x66; in the other order the second is an opcode of its own, where ndisasm
// takes both); forms ndisasm does not decode in 16-bit code (a word MOVSX, BSWAP of
// a 16-bit register) are left out.
TEST_F(DisassemblerOracle, SixteenBitFormsAgreeWithNdisasm) {
  pftest::TempDir dir;
  dbg::TargetEnvKind = 1;
  const std::vector<std::vector<uint8_t>> forms = {
      {0x8B, 0x00}, {0x8B, 0x06, 0x34, 0x12}, {0x8B, 0x46, 0x02}, {0x8B, 0x86, 0x00, 0x80}, {0x8B, 0x47, 0xFE},
      {0x89, 0x1E, 0x00, 0x10}, {0x26, 0x8B, 0x07}, {0x2E, 0xA1, 0x00, 0x01}, {0x66, 0x8B, 0xC1},
      {0x67, 0x8B, 0x04, 0x24}, {0x67, 0x66, 0x8B, 0x44, 0xB3, 0x10}, {0xC7, 0x06, 0x00, 0x10, 0x34, 0x12},
      {0xC6, 0x46, 0xFE, 0x05}, {0x81, 0xC3, 0x00, 0x01}, {0x83, 0xEC, 0x08}, {0x80, 0x3E, 0x00, 0x20, 0x41},
      {0xE8, 0x00, 0x00}, {0xE9, 0x10, 0x00}, {0xEB, 0xFE}, {0x74, 0x02}, {0x0F, 0x84, 0x00, 0x01},
      {0xEA, 0x00, 0x00, 0x00, 0xF0}, {0x9A, 0x78, 0x56, 0x34, 0x12}, {0xFF, 0x1E, 0x00, 0x20}, {0xFF, 0x2F},
      {0xC2, 0x04, 0x00}, {0xCA, 0x02, 0x00}, {0xCB}, {0xCD, 0x21}, {0xF3, 0xA4}, {0xF3, 0xA6}, {0xF2, 0xAE},
      {0xA5}, {0x66, 0xA5}, {0xAC}, {0x6C}, {0xE4, 0x60}, {0xEC}, {0xEE}, {0x9C}, {0x60}, {0x61}, {0x1E},
      {0x07}, {0x0F, 0xA0}, {0xC8, 0x04, 0x00, 0x00}, {0xC9}, {0xD1, 0xE0}, {0xD3, 0xF8}, {0xC0, 0xE1, 0x04},
      {0xF7, 0x36, 0x00, 0x10}, {0xF6, 0xE3}, {0x69, 0xC0, 0x10, 0x00}, {0x6B, 0xC0, 0x10}, {0x8D, 0x46, 0xFC},
      {0xC4, 0x5E, 0x04}, {0xC5, 0x36, 0x00, 0x10}, {0x8E, 0xD8}, {0x8C, 0xC0}, {0x0F, 0xB6, 0x46, 0x04},
      {0x0F, 0xA3, 0xC8}, {0x0F, 0xBA, 0xE0, 0x03}, {0x0F, 0xAF, 0xC3}, {0x0F, 0x01, 0x16, 0x00, 0x10},
      {0x0F, 0x00, 0xD8}, {0x0F, 0x20, 0xC0}, {0x0F, 0x22, 0xD8}, {0xD9, 0x07}, {0xDD, 0x46, 0xF8}, {0xDE, 0xC1},
      {0xD8, 0xC9}, {0xDF, 0xE0}, {0xDB, 0xE3}, {0xF0, 0x87, 0x07}, {0x86, 0xC4}, {0x90}, {0x98}, {0x99},
      {0xD7}, {0xE2, 0xFC}, {0xE3, 0x02}, {0xA8, 0x01}, {0xA9, 0x00, 0x80}, {0x3C, 0x7F}, {0x04, 0x01}, {0x15, 0x01, 0x00},
      {0x0F, 0xC1, 0x07}, {0x0F, 0xB1, 0x0F}, {0x0F, 0xC7, 0x0F}, {0xF4}, {0xFA}, {0xFB}, {0xCC},
      // Last: ndisasm takes WAIT as a prefix of what follows it.
      {0x9B},
  };
  // One after another from offset 0x100 of segment 0x1234, as code lies in memory.
  std::string bytes;
  for (const auto& f : forms) bytes.append(f.begin(), f.end());
  for (size_t i = 0; i < bytes.size(); ++i) do_mem[0x100 + uint32_t(i)] = uint8_t(bytes[i]);
  const std::string file = dir.write("forms16.bin", bytes);
  size_t count = 0;
  std::ostringstream lengths, mnemonics;
  Compare(DoNdisasm(file, 16, 0x100), true, 0x1234, "16-bit", &count, &lengths, &mnemonics);
  EXPECT_EQ(count, forms.size());
  EXPECT_EQ(lengths.str(), "");
  EXPECT_EQ(mnemonics.str(), "");
}

}  // namespace
