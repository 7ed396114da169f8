// dbgsym FILE [--lines] [--find NAME]... [--public SEG:OFFSET]...: the CodeView of a program or DLL
// as the debugger reads it: the file line, status and format, every module with its code segments
// and its procedures sorted by address, optionally its line table, and lookups of globals by name
// (through the name hash) and of publics by address.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sym/fileio.h"
#include "sym/symread.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: dbgsym FILE [--lines] [--find NAME]... [--public SEG:OFFSET]... [--nocache]\n");
    return 2;
  }
  bool lines = false;
  uint32_t cacheKb = 256;
  std::vector<std::string> finds, publics;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--lines")
      lines = true;
    else if (a == "--nocache")
      cacheKb = 0;
    else if (a == "--find" && i + 1 < argc)
      finds.push_back(argv[++i]);
    else if (a == "--public" && i + 1 < argc)
      publics.push_back(argv[++i]);
    else {
      fprintf(stderr, "dbgsym: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  FileIO::Init();
  FileIO::SetCacheSize(cacheKb);
  const char* file = argv[1];
  uint16_t modules = 0;
  int result = 0;
  SymRead::OpenSymbolFile(int(strlen(file)), file, 0, 1, 0, &modules, &result);
  if (result == 1) {
    printf("status 1: %s not found\n", file);
    return 1;
  }
  SymRead::SymFileRec* s = SymRead::Current();
  std::string name = s->displayName;
  size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  std::string padded = name;
  if (padded.size() < 22) padded.append(22 - padded.size(), ' ');
  printf("-- EXE file of %s : %s\n", padded.c_str(), s->path.c_str());
  printf("status %d format %u modules %u\n", result, unsigned(s->format), unsigned(modules));
  for (size_t i = 0; i < s->segments.size(); ++i)
    printf("segment %zu frame %u base %08X\n", i + 1, unsigned(s->segments[i].frame), s->segments[i].base);
  for (uint16_t m = 1; m <= modules; ++m) {
    SymRead::ModuleDesc d;
    if (!SymRead::ModuleInfo(m, &d)) continue;
    printf("module %u %s", unsigned(m), d.name.c_str());
    for (size_t k = 0; k < d.segs.size(); ++k) printf(" %04X:%08X+%X", d.segs[k].first, d.segs[k].second, d.sizes[k]);
    int32_t flags = SymRead::CompileFlags(m);
    if (flags != -1) printf(" flags %08X", uint32_t(flags));
    printf("\n");
    auto procs = SymRead::ModuleProcedures(m);
    std::stable_sort(procs.begin(), procs.end(), [](const auto& a, const auto& b) {
      return a.segment != b.segment ? a.segment < b.segment : a.offset < b.offset;
    });
    for (const auto& p : procs) {
      dbg::TargetAddrRec at = SymRead::TranslateSegment(p.segment, p.offset);
      printf("  proc %s %04X:%08X length %X at %08X%s\n", p.name.c_str(), p.segment, p.offset, p.length, at.offset,
             p.global ? " global" : "");
    }
    if (lines)
      for (const auto& r : SymRead::ModuleLines(m))
        printf("  line %s %04X:%08X %u\n", r.file.c_str(), r.segment, r.offset, unsigned(r.line));
  }
  for (const auto& f : finds) {
    uint16_t seg = 0;
    uint32_t off = 0;
    int kind = -1;
    if (SymRead::FindGlobalSymbol(0, f.c_str(), &seg, &off, &kind))
      printf("find %s: %s %04X:%08X\n", f.c_str(), kind == 1 ? "data" : "procedure", seg, off);
    else
      printf("find %s: not found\n", f.c_str());
  }
  for (const auto& p : publics) {
    unsigned seg = 0, off = 0;
    std::string pub;
    if (sscanf(p.c_str(), "%x:%x", &seg, &off) == 2 && SymRead::PublicByAddr(uint16_t(seg), off, &pub))
      printf("public %s: %s\n", p.c_str(), pub.c_str());
    else
      printf("public %s: none\n", p.c_str());
  }
  SymRead::CloseAll();
  return 0;
}
