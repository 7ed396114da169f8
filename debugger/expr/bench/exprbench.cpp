// Benchmark of the expression evaluator (not a test): a breakpoint condition (a member through a
// pointer, an element and a comparison) compiled once and evaluated 1,000,000 times against the target
// held in memory, beside the same reads made directly through the kernel's target interface;
// 10,000 expressions compiled; and a name found only in the last of 1,000 modules read from a
// symbol file as the kernel loads one, searched with FindGlobalSymbol module by module and by the
// compiler. Prints the times and the ratio of the compiler's search to FindGlobalSymbol.
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <string>

#include "cvwrite.h"
#include "dbg/kernel.h"
#include "dbglink.h"
#include "exprsyms.h"
#include "exprtestkit.h"
#include "sym/expr.h"
#include "testvalue.h"
#include "sym/fileio.h"
#include "sym/modtable.h"
#include "sym/symread.h"

namespace {
double EbSeconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

constexpr int kEbModules = 1000, kEbNames = 20;

// The benchmark's modules as a symbol file: module m's own symbols hold its globals gM_G (segment
// 2) and procedures fM_G (segment 1, 16 bytes each, one line each), the global symbols the
// globals again with their name hash; the last module also has the static "lastone", in no hash.
std::string EbSymbolFile() {
  std::vector<CvWrite::Subsection> subs;
  CvWrite::Bytes globals;
  std::vector<std::pair<uint32_t, std::string>> hashed;
  for (int m = 1; m <= kEbModules; ++m) {
    uint16_t mod = uint16_t(m);
    uint32_t code = 0x1000 + uint32_t(m * 400);
    CvWrite::Bytes syms;
    syms.u32(1);
    CvWrite::LineBlock lines{1, {}};
    for (int g = 0; g < kEbNames; ++g) {
      std::string gname = "g" + std::to_string(m) + "_" + std::to_string(g);
      CvWrite::Bytes data;
      data.u32(uint32_t(m * 80 + g * 4)).u16(2).u16(0x0074).name(gname);
      CvWrite::Symbol(syms, 0x0202, data);
      hashed.emplace_back(uint32_t(globals.b.size()), gname);
      CvWrite::Symbol(globals, 0x0202, data);
      uint32_t at = code + uint32_t(g * 16);
      CvWrite::Symbol(syms, 0x0205,
                      CvWrite::Bytes().u32(0).u32(0).u32(0).u32(16).u32(0).u32(16).u32(at).u16(1).u16(0).u8(0).name(
                          "f" + std::to_string(m) + "_" + std::to_string(g)));
      CvWrite::Symbol(syms, 0x0006, CvWrite::Bytes());
      lines.rows.emplace_back(at, uint16_t(g + 1));
    }
    if (m == kEbModules) CvWrite::Symbol(syms, 0x0201, CvWrite::Bytes().u32(0x2000).u16(2).u16(0x0074).name("lastone"));
    std::string file = "module" + std::to_string(m) + ".c";
    subs.push_back({0x120, mod, CvWrite::ModuleDescription(0, {{1, code, uint32_t(kEbNames * 16)}}, file)});
    subs.push_back({0x125, mod, syms.b});
    subs.push_back({0x127, mod, CvWrite::SourceModule({{file, {lines}}})});
  }
  CvWrite::NameHashTable hash(1024);
  for (const auto& [at, name] : hashed) {
    uint32_t sum = SymRead::NameChecksum(name.c_str());
    hash[sum % hash.size()].emplace_back(at, sum);
  }
  subs.push_back({0x129, 0xFFFF, CvWrite::GlobalSymbols(globals.b, hash)});
  return CvWrite::File(subs);
}
}  // namespace

int main(int argc, char** argv) {
  long evaluations = argc > 1 ? atol(argv[1]) : 1000000;
  long compiles = argc > 2 ? atol(argv[2]) : 10000;
  exprtest::MemTarget target;
  target.PutLong(0, 0x402000, 0x403000);  // a pointer to an array of longs
  for (int i = 0; i < 8; ++i) target.PutLong(0, 0x403000 + 4 * uint32_t(i), uint32_t(i * 3));
  ExprSyms::SetCurrentModule(0, 4);
  // The program's symbols, a symbol file in the temporary folder: a structure with the pointer v
  // at offset 4, and the global pp pointing to one at 0x404000 whose v is the pointer to the longs.
  char tmp[MAX_PATH] = {};
  GetTempPathA(sizeof tmp, tmp);
  const std::string programPath = std::string(tmp) + "exprbench-" + std::to_string(GetCurrentProcessId()) + ".prg";
  exprtest::SetProgramPath(programPath);
  uint16_t node = exprtest::AddRecord(37, 8, {{"v", exprtest::PointerType(exprtest::KindType(7)), 4}}, "node");
  uint16_t mod = exprtest::AddModule("bench.c");
  exprtest::AddProgramGlobal(mod, "pp", exprtest::PointerType(node), dbg::FlatAddr(0x405000));
  if (!exprtest::LoadProgram()) {
    fprintf(stderr, "exprbench: cannot read the program's symbols %s\n", programPath.c_str());
    return 1;
  }
  target.PutLong(0, 0x405000, 0x404000);
  target.PutLong(0, 0x404004, 0x403000);
  const char* condition = argc > 4 ? argv[4] : "pp->v[3] > 5";
  CompiledExprRec* rec = nullptr;
  bool ok = false;
  Expr::Compile(int(strlen(condition)) - 1, condition, &ok, &rec);
  if (!ok || !rec) {
    fprintf(stderr, "exprbench: %s\n", Expr::LastError());
    return 1;
  }
  long hits = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (long i = 0; i < evaluations; ++i) {
    exprtest::TestValue v;
    bool done = false;
    exprtest::Evaluate(rec, &v, &done);
    hits += done && v.bytes[0];
  }
  double evalTime = EbSeconds(t0);
  long directHits = 0;
  t0 = std::chrono::steady_clock::now();
  for (long i = 0; i < evaluations; ++i) {
    uint8_t b[4];
    Kernel::ReadLong(dbg::FlatAddr(0x405000), b);
    uint32_t p = uint32_t(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24);
    Kernel::ReadLong(dbg::FlatAddr(p + 4), b);
    p = uint32_t(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24);
    Kernel::ReadLong(dbg::FlatAddr(p + 12), b);
    directHits += int32_t(uint32_t(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24)) > 5;
  }
  double directTime = EbSeconds(t0);
  Expr::Free(&rec);

  const char* texts[] = {"1+2*3", "eax + ebx * 2 - (ecx >> 3)", "((char*)0x402000)[5] == 'A'",
                         "al = 5", "sizeof(int) + 7 % 3", "eax > 2 ? 1.5 : 2.5"};
  t0 = std::chrono::steady_clock::now();
  long compiled = 0;
  for (long i = 0; i < compiles; ++i) {
    const char* t = texts[i % 6];
    CompiledExprRec* r = nullptr;
    bool k = false;
    Expr::Compile(int(strlen(t)) - 1, t, &k, &r);
    compiled += k;
    Expr::Free(&r);
  }
  double compileTime = EbSeconds(t0);
  exprtest::ClearProgram();
  DeleteFileA(programPath.c_str());
  // A name only in the last of 1,000 modules (each with 20 globals and 20 procedures).
  long searches = argc > 3 ? atol(argv[3]) : 200;
  const char* lastName = "lastone";
  // The name compiled `searches` times; the seconds taken, the compilations that found it.
  auto compileName = [&](long* found) {
    *found = 0;
    auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < searches; ++i) {
      DbgLink::Calls().clear();
      CompiledExprRec* r = nullptr;
      bool k = false;
      Expr::Compile(int(strlen(lastName)) - 1, lastName, &k, &r);
      *found += k;
      Expr::Free(&r);
    }
    return EbSeconds(start);
  };
  // The modules from a symbol file, loaded as the kernel loads a program's: opened and read into the
  // module table, then moved to the image's address.
  std::string symPath = std::string(tmp) + "exprbench-" + std::to_string(GetCurrentProcessId()) + ".sym";
  if (!CvWrite::WriteFile(symPath, EbSymbolFile())) {
    fprintf(stderr, "exprbench: cannot write %s\n", symPath.c_str());
    return 1;
  }
  FileIO::Init();
  FileIO::SetCacheSize(256);  // the debugger's default page cache (its CACHE option)
  ModTable::Init();
  auto putChar = dbg::TargetOps.putChar;
  dbg::TargetOps.putChar = [](uint32_t) {};  // the module list's caption
  uint8_t status = 9;
  uint16_t loaded = ModTable::LoadSymbolFile(symPath, 1, &status);
  dbg::TargetOps.putChar = putChar;
  bool failed = true;
  if (loaded) ModTable::RelocateModule(1, 0x400000, &failed);
  if (loaded != kEbModules || failed) {
    fprintf(stderr, "exprbench: %s gave status %u and %u modules\n", symPath.c_str(), unsigned(status),
            unsigned(loaded));
    return 1;
  }
  long globalFound = 0;
  t0 = std::chrono::steady_clock::now();
  for (long i = 0; i < searches; ++i) {
    bool hit = false;
    for (uint16_t m = 1; m <= ModTable::LastModule() && !hit; ++m) {
      if (!SymRead::SelectSymbolFile(uint16_t(ModTable::GetSymbolFile(m)))) continue;
      dbg::TargetAddrRec addr;
      TypeInfo::TypeRef type;
      int kind = -1;
      hit = SymRead::FindGlobalSymbol(ModTable::GetFileModuleNo(m), lastName, &addr, &type, &kind);
    }
    globalFound += hit;
  }
  double globalTime = EbSeconds(t0);
  ExprSyms::SetScope(dbg::FlatAddr(0x10));
  long fileFound = 0;
  double fileSearchTime = compileName(&fileFound);
  SymRead::CloseAll();
  ModTable::Reset();
  DeleteFileA(symPath.c_str());

  printf("condition \"%s\": %ld evaluations in %.3f s (%.0f ns each), %ld true\n", condition, evaluations, evalTime,
         evalTime * 1e9 / double(evaluations), hits);
  printf("the same three reads through the target interface: %.3f s (%.0f ns each), %ld true\n", directTime,
         directTime * 1e9 / double(evaluations), directHits);
  printf("%ld expressions compiled in %.3f s (%.1f us each), %ld accepted\n", compiles, compileTime,
         compileTime * 1e6 / double(compiles), compiled);
  printf("FindGlobalSymbol over the same modules read from a symbol file: %.3f s (%.1f us each), %ld found\n",
         globalTime, globalTime * 1e6 / double(searches), globalFound);
  printf("\"%s\" compiled with the symbol file's modules: %.3f s (%.1f us each), %ld found\n", lastName,
         fileSearchTime, fileSearchTime * 1e6 / double(searches), fileFound);
  printf("the compiler's search against FindGlobalSymbol over the modules: %.2f\n", fileSearchTime / globalTime);
  return 0;
}
