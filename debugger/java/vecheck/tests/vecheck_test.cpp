// The engine's native half: the golden session of its front end on the kit's tp.exe under the
// emulator, its instruction-length decoder against llvm-objdump on every instruction of the kit's
// code, and its CodeView reader against winedump and against the debugger's own reader (dbgsym,
// and dbgcheck's locals at the same stops).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cvview.h"
#include "lendecode.h"
#include "omflink.h"
#include "pftest.h"

namespace vecheck_test {

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::string Kit(const std::string& name) { return std::string(KIT_DIR) + "/" + name; }

bool HaveKit() { return std::string(KIT_DIR).size() && !ReadFile(Kit("tp.exe")).empty(); }

std::string Tool(std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (pftest::HaveTool(n)) return n;
  return "";
}

sleuth::CvView Load(const std::string& image) {
  sleuth::CvView cv;
  EXPECT_EQ(cv.Load(ReadFile(image)), "") << image;
  return cv;
}

// The golden sessions: the front end's transcripts, kept beside the test.
void Golden(const std::string& name) {
  pftest::RunOptions o;
  o.err = pftest::RunOptions::kWithOut;
  pftest::RunResult r = pftest::Run({VECHECK_PATH, std::string(GOLDEN_DIR) + "/" + name + ".vck", KIT_DIR}, o);
  EXPECT_EQ(r.code, 0) << r.out;
  pftest::ExpectGolden(r.out, std::string(GOLDEN_DIR) + "/" + name + ".transcript");
}

TEST(Vecheck, GoldenSessionOnTp) {
  if (!HaveKit()) GTEST_SKIP() << "the test kit is not built (clang, lld)";
  if (Tool({"qemu-i386"}).empty() && !std::getenv("PF_QEMU_I386")) GTEST_SKIP() << "qemu-i386 is not installed";
  Golden("tp");
}

TEST(Vecheck, GoldenSessionOnVirtualFunctions) {
  if (!HaveKit() || ReadFile(Kit("virt.exe")).empty()) GTEST_SKIP() << "the test kit is not built (clang, lld)";
  if (Tool({"qemu-i386"}).empty() && !std::getenv("PF_QEMU_I386")) GTEST_SKIP() << "qemu-i386 is not installed";
  Golden("virt");
}

TEST(Vecheck, GoldenSessionSteppingOverVirtualCalls) {
  if (!HaveKit() || ReadFile(Kit("virt.exe")).empty()) GTEST_SKIP() << "the test kit is not built (clang, lld)";
  if (Tool({"qemu-i386"}).empty() && !std::getenv("PF_QEMU_I386")) GTEST_SKIP() << "qemu-i386 is not installed";
  Golden("virtsteps");
}

TEST(Vecheck, GoldenSessionLinkingAndPatching) {
  if (!HaveKit()) GTEST_SKIP() << "the test kit is not built (clang, lld)";
  if (Tool({"qemu-i386"}).empty() && !std::getenv("PF_QEMU_I386")) GTEST_SKIP() << "qemu-i386 is not installed";
  if (ReadFile(Kit("patch.obj")).empty()) GTEST_SKIP() << "nasm is not installed (no patch.obj)";
  Golden("patch");
}

TEST(Vecheck, GoldenSessionLinkedFunctions) {
  if (!HaveKit()) GTEST_SKIP() << "the test kit is not built (clang, lld)";
  if (Tool({"qemu-i386"}).empty() && !std::getenv("PF_QEMU_I386")) GTEST_SKIP() << "qemu-i386 is not installed";
  if (ReadFile(Kit("cond.obj")).empty()) GTEST_SKIP() << "nasm is not installed (no cond.obj)";
  Golden("linked");
}

// The linker against nasm: the bytes it writes for an object (nasm -f obj) equal the flat binary
// nasm makes of the same source with org at the link address and the externals as constants.
// The source has self-relative and segment-relative 32-bit fix-ups to externals and to its own
// segment, 16-bit and low-byte offsets, and a short jump.
const char kLinkSource[] = R"(
%ifdef BIN
        bits 32
        org 0x500000
extra   equ 0x401234
value   equ 0x403008
%else
        segment _TEXT public align=16 class=CODE use32
        extern extra
        extern value
        global twice
%endif
twice:  mov eax, [esp+4]
        call extra
        mov ecx, [value]
        mov edx, [here]
        add eax, value + 8
        jmp short there
        dd twice
        dw here
        db 0x10
there:  ret
here:   dd 5
)";

struct Linked {
  sleuth::LinkResult result;
  std::map<uint32_t, std::vector<uint8_t>> written;
};

Linked Link(const std::vector<uint8_t>& object) {
  Linked out;
  uint32_t next = 0x500000;
  sleuth::LinkTarget t;
  t.allocate = [&](uint32_t size, bool) {
    uint32_t at = next;
    next += (size + 0xFFF) & ~0xFFFu;
    return at;
  };
  t.symbol = [](const std::string& name, bool) -> std::optional<uint32_t> {
    if (name == "extra") return 0x401234;
    if (name == "value") return 0x403008;
    return std::nullopt;
  };
  t.write = [&](uint32_t at, const std::vector<uint8_t>& b) {
    out.written[at] = b;
    return true;
  };
  out.result = sleuth::LinkObject(object, t);
  return out;
}

std::vector<uint8_t> Assemble(pftest::TempDir& dir, const std::string& source, const std::vector<std::string>& args) {
  dir.write("s.asm", source);
  std::vector<std::string> argv = {"nasm"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.insert(argv.end(), {"-o", dir.host("s.out"), dir.host("s.asm")});
  pftest::RunResult r = pftest::Run(argv, {.err = pftest::RunOptions::kWithOut});
  EXPECT_EQ(r.code, 0) << r.out;
  return ReadFile(dir.host("s.out"));
}

TEST(EngineLinker, WritesWhatNasmAssemblesFlat) {
  if (!pftest::HaveTool("nasm")) GTEST_SKIP() << "nasm is not installed";
  pftest::TempDir dir;
  std::vector<uint8_t> flat = Assemble(dir, kLinkSource, {"-f", "bin", "-DBIN"});
  std::vector<uint8_t> object = Assemble(dir, kLinkSource, {"-f", "obj"});
  Linked l = Link(object);
  ASSERT_EQ(l.result.error, 0);
  EXPECT_EQ(l.result.publicName, "twice");
  EXPECT_EQ(l.result.entry, 0x500000u);
  ASSERT_EQ(l.written.size(), 1u);
  EXPECT_EQ(l.written[0x500000], flat);
}

// A back-patch record (added before the module end) adds its value at its offset; line numbers
// of the code segment become program addresses.
TEST(EngineLinker, BackPatchesAndLineNumbers) {
  if (!pftest::HaveTool("nasm")) GTEST_SKIP() << "nasm is not installed";
  pftest::TempDir dir;
  std::vector<uint8_t> flat = Assemble(dir, kLinkSource, {"-f", "bin", "-DBIN"});
  std::vector<uint8_t> object = Assemble(dir, kLinkSource, {"-f", "obj", "-g"});
  // BAKPAT32: segment 1, dword items, (offset, value) = (the dword at "here", 7).
  const uint32_t here = uint32_t(flat.size() - 4);
  std::vector<uint8_t> bak = {0xB3, 11, 0, 1, 2};
  for (int i = 0; i < 4; ++i) bak.push_back(uint8_t(here >> (8 * i)));
  bak.insert(bak.end(), {7, 0, 0, 0, 0});
  ASSERT_EQ(object[object.size() - 5] & 0xFE, 0x8A);  // MODEND: type, length 2, its byte, checksum
  object.insert(object.end() - 5, bak.begin(), bak.end());
  Linked l = Link(object);
  ASSERT_EQ(l.result.error, 0);
  flat[here] += 7;
  EXPECT_EQ(l.written[0x500000], flat);
  ASSERT_FALSE(l.result.lines.empty());
  EXPECT_EQ(l.result.lines.front().first, 0x500000u);  // "twice:" is the first line with code
  for (auto& [address, line] : l.result.lines) {
    EXPECT_GE(address, 0x500000u);
    EXPECT_LT(address, 0x500000u + flat.size());
  }
}

// Objects the linker refuses, with its code, and nothing written into the program.
TEST(EngineLinker, Refusals) {
  if (!pftest::HaveTool("nasm")) GTEST_SKIP() << "nasm is not installed";
  struct Case {
    const char* what;
    std::string source;
    std::vector<std::string> args;
    int error;
  } cases[] = {
      {"two publics", "segment _TEXT class=CODE use32\nglobal a\nglobal b\na: ret\nb: ret\n", {}, sleuth::kLinkTwoPublics},
      {"an unknown external", "segment _TEXT class=CODE use32\nextern nowhere\ncall nowhere\n", {}, sleuth::kLinkExternalNotFound},
      {"a public not at the start", "segment _TEXT class=CODE use32\nglobal b\nnop\nb: ret\n", {}, sleuth::kLinkPublicNotAtStart},
      {"no code segment", "segment _DATA class=DATA use32\ndd 1\n", {}, sleuth::kLinkNoCode},
      {"line numbers of a data segment", "segment _TEXT class=CODE use32\nret\nsegment _DATA class=DATA use32\ndd 1\n", {"-g"},
       sleuth::kLinkLineSegment},
      {"an absolute segment", "segment ABS absolute=0x40\nsegment _TEXT class=CODE use32\nret\n", {}, sleuth::kLinkAbsolute},
  };
  pftest::TempDir dir;
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-f", "obj"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Linked l = Link(Assemble(dir, c.source, args));
    EXPECT_EQ(l.result.error, c.error) << c.what;
    EXPECT_TRUE(l.written.empty()) << c.what;
  }
  // Not an object, and an object cut short.
  EXPECT_EQ(Link({0x88, 2, 0, 0, 0}).result.error, sleuth::kLinkNoHeader);
  EXPECT_EQ(Link({0x80, 9, 0, 0}).result.error, sleuth::kLinkTooLong);
  // Iterated data is refused when it is flushed.
  std::vector<uint8_t> obj = Assemble(dir, "segment _TEXT class=CODE use32\nret\n", {"-f", "obj"});
  for (size_t i = 0; i + 3 < obj.size();) {
    if (obj[i] == 0xA0) obj[i] = 0xA2;
    i += 3 + size_t(obj[i + 1] | obj[i + 2] << 8);
  }
  EXPECT_EQ(Link(obj).result.error, sleuth::kLinkIterated);
}

// Every instruction llvm-objdump finds in the code of the kit's images has the length the
// engine's decoder gives it, and every relative branch and call the same target.
TEST(EngineDecoder, AgreesWithObjdumpOnEveryInstruction) {
  if (!HaveKit()) GTEST_SKIP() << "the test kit is not built (clang, lld)";
  const std::string objdump = Tool({"llvm-objdump-14", "llvm-objdump"});
  if (objdump.empty()) GTEST_SKIP() << "llvm-objdump is not installed";
  const std::regex row(R"(^\s*([0-9a-f]+):\s((?:[0-9a-f]{2}[ \t])+)\s*(\S+)\s*(.*)$)");
  size_t checked = 0, branches = 0;
  for (const char* image : {"tp.exe", "hello.exe", "frames.exe", "objects.exe", "linked.exe", "usedll.exe", "kitdll.dll"}) {
    std::vector<uint8_t> bytes = ReadFile(Kit(image));
    sleuth::CvView cv;
    ASSERT_EQ(cv.Load(bytes), "") << image;
    pftest::RunResult r = pftest::Run({objdump, "-d", "--section=.text", Kit(image)});
    ASSERT_EQ(r.code, 0) << image;
    const sleuth::CvSection* text = nullptr;
    for (const sleuth::CvSection& s : cv.Sections())
      if (s.name == ".text") text = &s;
    ASSERT_TRUE(text) << image;
    const uint32_t imageBase = 0x400000 + (std::string(image) == "kitdll.dll" ? 0x10000000 - 0x400000 : 0);
    std::istringstream lines(r.out);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line)) {
      if (!std::regex_match(line, m, row)) continue;
      const uint32_t address = uint32_t(std::stoul(m[1], nullptr, 16));
      const uint32_t length = uint32_t(m[2].length() / 3);
      const uint32_t rva = address - imageBase;
      ASSERT_GE(rva, text->va) << image << ": " << line;
      const size_t at = text->rawOffset + (rva - text->va);
      ASSERT_LT(at, bytes.size());
      sleuth::Insn in = sleuth::DecodeInsn(bytes.data() + at, bytes.size() - at, address);
      EXPECT_EQ(in.length, length) << image << ": " << line;
      ++checked;
      const std::string mnemonic = m[3];
      if (in.kind == sleuth::Insn::kShortBranch || in.kind == sleuth::Insn::kNearBranch ||
          in.kind == sleuth::Insn::kDirectCall) {
        std::smatch t;
        const std::string operands = m[4];
        if (std::regex_search(operands, t, std::regex(R"(^0x([0-9a-f]+))"))) {
          EXPECT_EQ(in.target, uint32_t(std::stoul(t[1], nullptr, 16))) << image << ": " << line;
          ++branches;
        }
        EXPECT_TRUE(mnemonic[0] == 'j' || mnemonic.rfind("call", 0) == 0 || mnemonic.rfind("loop", 0) == 0)
            << image << ": " << line;
      }
      if (in.kind == sleuth::Insn::kReturn) {
        EXPECT_TRUE(mnemonic.rfind("ret", 0) == 0) << line;
      }
    }
  }
  EXPECT_GT(checked, 1000u);
  EXPECT_GT(branches, 50u);
}

// Prefixes, operand and address sizes, SIB and displacement forms, immediates of the group
// opcodes: hand-picked encodings with their lengths (the kit's code does not have them all).
TEST(EngineDecoder, EncodingsTheCompilerRarelyWrites) {
  struct Case {
    std::vector<uint8_t> bytes;
    uint32_t length;
  } cases[] = {
      {{0x66, 0xB8, 0x34, 0x12}, 4},                                  // mov ax, imm16
      {{0x66, 0x05, 0x01, 0x00}, 4},                                  // add ax, imm16
      {{0x67, 0x8B, 0x46, 0x10}, 4},                                  // mov eax, [bp+16]
      {{0x67, 0x8B, 0x06, 0x34, 0x12}, 5},                            // mov eax, [0x1234] (16-bit)
      {{0x8B, 0x04, 0x25, 0x00, 0x10, 0x40, 0x00}, 7},                // mov eax, [0x401000] via SIB
      {{0x8B, 0x44, 0x24, 0x08}, 4},                                  // mov eax, [esp+8]
      {{0x8B, 0x84, 0x24, 0x00, 0x01, 0x00, 0x00}, 7},                // mov eax, [esp+0x100]
      {{0xF6, 0x45, 0x08, 0x01}, 4},                                  // test byte [ebp+8], 1
      {{0xF7, 0x45, 0x08, 0x01, 0x00, 0x00, 0x00}, 7},                // test dword [ebp+8], 1
      {{0xF7, 0x5D, 0x08}, 3},                                        // neg dword [ebp+8]
      {{0xC8, 0x10, 0x00, 0x00}, 4},                                  // enter 16, 0
      {{0xC2, 0x08, 0x00}, 3},                                        // ret 8
      {{0x9A, 1, 2, 3, 4, 5, 6}, 7},                                  // call far ptr16:32
      {{0xA1, 0x00, 0x30, 0x40, 0x00}, 5},                            // mov eax, [moffs32]
      {{0x64, 0xA1, 0x18, 0x00, 0x00, 0x00}, 6},                      // mov eax, fs:[0x18]
      {{0x0F, 0xBA, 0xE0, 0x05}, 4},                                  // bt eax, 5
      {{0x0F, 0xA4, 0xC2, 0x04}, 4},                                  // shld edx, eax, 4
      {{0x66, 0x0F, 0x3A, 0x0F, 0xC1, 0x08}, 6},                      // palignr xmm0, xmm1, 8
      {{0xF3, 0x0F, 0x10, 0x45, 0xF8}, 5},                            // movss xmm0, [ebp-8]
      {{0xDD, 0x9D, 0x00, 0xFF, 0xFF, 0xFF}, 6},                      // fstp qword [ebp-256]
      {{0xF0, 0x0F, 0xB1, 0x0A}, 4},                                  // lock cmpxchg [edx], ecx
      {{0x69, 0xC0, 0x10, 0x27, 0x00, 0x00}, 6},                      // imul eax, eax, 10000
      {{0x6B, 0xC0, 0x0A}, 3},                                        // imul eax, eax, 10
      {{0x0F, 0x85, 0x10, 0x00, 0x00, 0x00}, 6},                      // jne rel32
      {{0xE3, 0x02}, 2},                                              // jecxz
  };
  for (const Case& c : cases) {
    sleuth::Insn in = sleuth::DecodeInsn(c.bytes.data(), c.bytes.size(), 0x401000);
    EXPECT_EQ(in.length, c.length) << "first byte " << std::hex << int(c.bytes[0]) << " " << int(c.bytes[1]);
  }
  // Cut short: no length rather than a read past the bytes.
  const uint8_t cut[] = {0x8B, 0x84, 0x24, 0x00};
  EXPECT_EQ(sleuth::DecodeInsn(cut, sizeof cut, 0).length, 0u);
}

// winedump's reading of the NB09 block: every procedure (segment, offset, length) and every
// frame variable counted from EBP, as the engine's reader finds them.
TEST(EngineCodeView, AgreesWithWinedump) {
  if (!HaveKit()) GTEST_SKIP() << "the test kit is not built (clang, lld)";
  std::string winedump = Tool({"winedump"});
  if (winedump.empty() && pftest::HaveTool("/usr/lib/wine/winedump")) winedump = "/usr/lib/wine/winedump";
  if (winedump.empty()) GTEST_SKIP() << "winedump (wine64-tools) is not installed";
  for (const char* image : {"tp.exe", "objects.exe", "hello.exe"}) {
    pftest::RunResult r = pftest::Run({winedump, "dump", "-j", "debug", Kit(image)});
    ASSERT_EQ(r.code, 0) << image;
    // Theirs: "Global-Proc V1: 'twice' (0001:00000000#18)", then "BP-relative V1: 'v' @8 type:74".
    std::multiset<std::string> theirs, ours;
    const std::regex proc(R"((?:Global|Local)-Proc V1: '([^']*)' \(([0-9a-f]{4}):([0-9a-f]{8})#([0-9a-f]+)\))");
    const std::regex bprel(R"(BP-relative V1: '([^']*)' @(-?[0-9a-f]+) type:([0-9a-f]+))");
    std::istringstream lines(r.out);
    std::string line, current;
    std::smatch m;
    bool inModules = false;
    while (std::getline(lines, line)) {
      if (line.find("Module #") != std::string::npos || line.find("sstAlignSym") != std::string::npos) inModules = true;
      if (line.find("sstGlobalSym") != std::string::npos) inModules = false;  // the procedure copies
      if (!inModules) continue;
      if (std::regex_search(line, m, proc)) {
        current = m[1];
        theirs.insert("proc " + current + " " + std::to_string(std::stoul(m[2], nullptr, 16)) + ":" +
                      std::to_string(std::stoul(m[3], nullptr, 16)) + " " + std::to_string(std::stoul(m[4], nullptr, 16)));
      } else if (std::regex_search(line, m, bprel)) {
        theirs.insert("bprel " + current + "::" + std::string(m[1]) + " " + std::to_string(std::stol(m[2])) +
                      " " + std::to_string(std::stoul(m[3], nullptr, 16)));
      }
    }
    sleuth::CvView cv = Load(Kit(image));
    for (const sleuth::CvProc& p : cv.Procedures()) {
      auto s = cv.SymbolAt(p.record, p.module);
      ASSERT_TRUE(s);
      ours.insert("proc " + s->name + " " + std::to_string(p.segment) + ":" + std::to_string(p.start) + " " +
                  std::to_string(p.length));
      uint16_t kind;
      std::string_view b;
      uint32_t next, end = cv.ModuleSymbols(p.module).second;
      int depth = 0;
      for (uint32_t at = p.record; at < end && cv.Record(at, &kind, &b, &next); at = next) {
        if (kind == sleuth::kS_GPROC32 || kind == sleuth::kS_LPROC32 || kind == sleuth::kS_BLOCK32) ++depth;
        else if (kind == sleuth::kS_END && --depth <= 0) break;
        else if (kind == sleuth::kS_BPREL32) {
          int32_t off = int32_t(uint32_t(uint8_t(b[0])) | uint32_t(uint8_t(b[1])) << 8 | uint32_t(uint8_t(b[2])) << 16 |
                                uint32_t(uint8_t(b[3])) << 24);
          unsigned type = unsigned(uint8_t(b[4]) | uint8_t(b[5]) << 8);
          ours.insert("bprel " + s->name + "::" + sleuth::CvView::Name(b.substr(6)) + " " + std::to_string(off) + " " +
                      std::to_string(type));
        }
      }
    }
    EXPECT_GT(theirs.size(), 5u) << image << "\n" << r.out.substr(0, 2000);
    EXPECT_EQ(ours, theirs) << image;
  }
}

// The engine's reader over virt.exe's classes: each method with its virtual property, a method
// introducing a slot of the virtual-function table with the slot's byte offset, against the
// table positions of the DWARF of the same source (llvm-dwarfdump).
TEST(EngineCodeView, MethodsIntroducingTableSlotsCarryTheirOffsets) {
  if (!HaveKit() || ReadFile(Kit("virt.exe")).empty()) GTEST_SKIP() << "the test kit is not built (clang, lld)";
  const std::string dwarfdump = Tool({"llvm-dwarfdump-14", "llvm-dwarfdump"});
  if (dwarfdump.empty()) GTEST_SKIP() << "llvm-dwarfdump is not installed";
  // The DWARF's virtual methods: "class::name" -> the position in the table.
  std::map<std::string, unsigned> slots;
  std::istringstream dwarf(pftest::Run({dwarfdump, "--debug-info", Kit("virt.obj")}).out);
  const std::regex name(R"re(DW_AT_name\s+\("(\w+)"\))re"), linkage(R"re(DW_AT_linkage_name\s+\("\?(\w+)@(\w+)@@)re"),
      slot(R"re(DW_AT_vtable_elem_location\s+\(DW_OP_constu 0x([0-9a-f]+)\))re");
  std::string method;
  std::smatch m;
  for (std::string line; std::getline(dwarf, line);) {
    if (line.find("DW_TAG_") != std::string::npos) method.clear();
    if (std::regex_search(line, m, linkage)) method = m[2].str() + "::" + m[1].str();
    else if (std::regex_search(line, m, slot) && !method.empty()) slots[method] = unsigned(std::stoul(m[1], nullptr, 16));
  }
  ASSERT_EQ(slots.size(), 4u);
  sleuth::CvView cv = Load(Kit("virt.exe"));
  std::map<std::string, std::string> got, expected;
  for (const auto& [method, slot] : slots)
    expected[method] = method.rfind("Shape::", 0) == 0 ? "introducing " + std::to_string(slot * 4) : "virtual";
  for (const char* cls : {"Shape", "Square"}) {
    std::string_view record = cv.TypeRecord(cv.FindClass(cls));
    ASSERT_GE(record.size(), 6u) << cls;
    const uint16_t fields = uint16_t(uint8_t(record[4]) | uint8_t(record[5]) << 8);
    for (const sleuth::CvView::Method& f : cv.Methods(fields)) {
      const unsigned prop = (f.attr >> 2) & 7;
      if (prop == 0) continue;  // the constructor
      got[std::string(cls) + "::" + f.name] = prop == 4 ? "introducing " + std::to_string(f.tableOffset)
                                              : prop == 1 && f.tableOffset < 0 ? "virtual" : "property " + std::to_string(prop);
    }
  }
  EXPECT_EQ(got, expected);
}

// One converted file read by both readers: the debugger's (dbgsym) and the engine's list the
// same procedures at the same addresses, and the same structure sizes (classes with virtual
// bases and with virtual-function tables among them).
TEST(EngineCodeView, BothReadersAgree) {
  if (!HaveKit()) GTEST_SKIP() << "the test kit is not built (clang, lld)";
  const char* const types[] = {"Packed", "D", "V", "B", "Shape", "Square", "Origin"};
  for (const char* image : {"tp.exe", "objects.exe", "virt.exe"}) {
    sleuth::CvView cv = Load(Kit(image));
    std::vector<std::string> args = {DBGSYM_PATH, Kit(image)};
    for (const char* t : types) args.insert(args.end(), {"--type", t});
    pftest::RunResult r = pftest::Run(args);
    ASSERT_EQ(r.code, 0) << r.out;
    std::set<std::string> theirs, ours;
    std::istringstream lines(r.out);
    std::string line;
    std::smatch m;
    const std::regex proc(R"(^  proc ([0-9A-F]{8}) (\S+)$)");
    const std::regex type(R"(^type (\S+): index ([0-9A-F]{4}) .* size (\d+) members (\d+))");
    while (std::getline(lines, line)) {
      if (std::regex_match(line, m, proc)) theirs.insert("proc " + std::string(m[2]) + " " + std::string(m[1]));
      if (std::regex_search(line, m, type))
        theirs.insert("type " + std::string(m[1]) + " " + std::string(m[3]));
    }
    for (const sleuth::CvProc& p : cv.Procedures()) {
      auto s = cv.SymbolAt(p.record, p.module);
      char addr[16];
      snprintf(addr, sizeof addr, "%08X", 0x400000 + *cv.SegmentBase(p.segment) + p.start);
      ours.insert("proc " + s->name + " " + addr);
    }
    for (const char* t : types)
      if (uint16_t i = cv.FindClass(t)) ours.insert("type " + std::string(t) + " " + std::to_string(cv.TypeSize(i)));
    EXPECT_GT(theirs.size(), 3u) << r.out;
    EXPECT_EQ(ours, theirs) << image << "\n" << r.out;
  }
}

// The same stops of tp.exe under the debugger's headless front end (dbgcheck, the debugger's own
// reader) and under the engine's (vecheck): both list the same locals at the same addresses with
// the same values, frame-pointer and stack-pointer relative ones alike. The debugger shows a
// nested block as an item of its own (main's loop and its i), where the engine's frame list
// takes every record of the procedure: there the engine lists the debugger's locals and more.
TEST(EngineCodeView, BothReadersListTheSameLocals) {
  if (!HaveKit()) GTEST_SKIP() << "the test kit is not built (clang, lld)";
  if (Tool({"qemu-i386"}).empty() && !std::getenv("PF_QEMU_I386")) GTEST_SKIP() << "qemu-i386 is not installed";
  const int stops = 7;  // main in its loop and twice, three times each, then wide
  pftest::TempDir dir;
  std::string kit = "C:" + std::string(KIT_DIR);
  for (char& c : kit)
    if (c == '/') c = '\\';
  std::string theirs = "start " + kit + "\\tp.exe\nload\nbp tp.cpp:25\nbp tp.cpp:30\nbp tp.cpp:38\n";
  std::string ours = "app tp.exe\nstart\nindex tp.cpp\nbreak 25\nbreak 30\nbreak 38\n";
  for (int i = 0; i < stops; ++i) theirs += "go\nlocals\n", ours += "go\nlocals\n";
  pftest::RunResult a = pftest::Run({DBGCHECK_PATH, "--commands", dir.write("d.cmds", theirs + "quit\n")});
  pftest::RunResult b = pftest::Run({VECHECK_PATH, dir.write("v.vck", ours), KIT_DIR});
  ASSERT_EQ(a.code, 0) << a.out;
  ASSERT_EQ(b.code, 0) << b.out;
  // Per stop: "name address value" of each int local, and whether a block was listed.
  struct Stop {
    std::set<std::string> locals;
    bool block = false;
  };
  auto stopsOf = [](const std::string& out, const std::regex& head, const std::regex& item, bool hex) {
    std::vector<Stop> list;
    std::istringstream lines(out);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line)) {
      if (std::regex_search(line, head)) list.emplace_back();
      else if (list.empty()) continue;
      else if (line.rfind("  block ", 0) == 0) list.back().block = true;
      else if (std::regex_match(line, m, item) && m[1] != "[return]")
        list.back().locals.insert(std::string(m[1]) + " " + std::string(m[2]) + " " +
                                  std::to_string(std::stoll(m[3], nullptr, hex ? 16 : 10)));
    }
    return list;
  };
  auto d = stopsOf(a.out, std::regex("^locals of "), std::regex(R"(^  (\S+) int at 0x([0-9A-F]{8}).* = 0x([0-9A-F]+)$)"), true);
  auto v = stopsOf(b.out, std::regex("^VEGetDataList frame"), std::regex(R"(^  (\S+) +type 0074 at ([0-9A-F]{8}) = (-?\d+)$)"), false);
  ASSERT_EQ(d.size(), size_t(stops)) << a.out;
  ASSERT_EQ(v.size(), size_t(stops)) << b.out;
  int exact = 0;
  for (int i = 0; i < stops; ++i) {
    EXPECT_FALSE(d[i].locals.empty()) << "stop " << i << "\n" << a.out;
    if (!d[i].block) {
      EXPECT_EQ(v[i].locals, d[i].locals) << "stop " << i << "\n" << a.out << "\n" << b.out;
      ++exact;
    } else {
      EXPECT_TRUE(std::includes(v[i].locals.begin(), v[i].locals.end(), d[i].locals.begin(), d[i].locals.end()))
          << "stop " << i << "\n" << a.out << "\n" << b.out;
    }
  }
  EXPECT_EQ(exact, 4);  // twice three times and wide
}

// Name look-ups go through the format's name hash, and an entry is taken only when its name is
// the one asked for: "MAIN" hashes as "main" (the hash folds case) but is not main.
TEST(EngineCodeView, NameLookupsCompareTheName) {
  if (!HaveKit()) GTEST_SKIP() << "the test kit is not built (clang, lld)";
  sleuth::CvView cv = Load(Kit("tp.exe"));
  ASSERT_EQ(sleuth::CvView::NameHash("main"), sleuth::CvView::NameHash("MAIN"));
  auto main = cv.FindByName("main", 1);
  ASSERT_TRUE(main);
  EXPECT_EQ(main->kind, 0);
  EXPECT_EQ(main->module, 0);
  EXPECT_FALSE(cv.FindByName("MAIN", 7));
  // The procedure of an address inside it, the public at a data address.
  auto inside = cv.ProcAt(*cv.SegmentBase(main->segment) + main->offset + 5);
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->name, "main");
  auto total = cv.FindByName("g_total", 1);
  ASSERT_TRUE(total);
  auto pub = cv.PublicAt(*cv.SegmentBase(total->segment) + total->offset);
  ASSERT_TRUE(pub);
  EXPECT_EQ(pub->name, "?g_total@@3HA");
  // Statics come from the static table only when asked for.
  EXPECT_TRUE(cv.FindByName("kt_ready", 4));
  EXPECT_FALSE(cv.FindByName("kt_ready", 3));
}

// Images the reader refuses: no view, and why.
TEST(EngineCodeView, RefusesImagesWithoutNb09) {
  std::vector<uint8_t> none;
  sleuth::CvView a;
  EXPECT_NE(a.Load(none), "");
  std::vector<uint8_t> mz(512, 0);
  mz[0] = 'M';
  mz[1] = 'Z';
  mz[60] = 0xF0;
  mz[61] = 0x01;  // the new header past the end
  sleuth::CvView b;
  EXPECT_EQ(b.Load(mz), "not a PE image");
  if (!HaveKit()) return;
  // A kit image with the debug directory entry's type changed from 2 (CodeView).
  std::vector<uint8_t> img = ReadFile(Kit("tp.exe"));
  sleuth::CvView ok;
  ASSERT_EQ(ok.Load(img), "");
  for (const sleuth::CvSection& s : ok.Sections())
    if (s.name == ".cvnb09") img[s.rawOffset + 12] = 3;
  sleuth::CvView c;
  EXPECT_EQ(c.Load(img), "no NB09 CodeView information");
}

}  // namespace vecheck_test
