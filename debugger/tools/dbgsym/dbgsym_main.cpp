// dbgsym FILE [--lines] [--find NAME]... [--public SEG:OFFSET]... [--proc ADDR]... [--ini DIR]
// [--type NAME]... [--nocache]: the CodeView of a program or DLL as the debugger reads it: the file line, status and
// format, the module table (every module with its language, steppable flag, code segments and its
// procedures sorted by address), optionally the line tables, and lookups of globals by name
// (through the name hash), of publics by address (with their undecorated names) and of the module
// and procedure of an address, and user-defined types by name (their description and members).
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "dbg/kernel.h"
#include "sym/demangle.h"
#include "sym/fileio.h"
#include "sym/modtable.h"
#include "sym/symread.h"
#include "sym/typeinfo.h"

namespace {

// Position 0 means the record has no name; it gives an empty string without a call to the symbol
// reader.
std::string DsName(uint32_t pos) {
  std::string n;
  if (pos) SymRead::GetSymbolName(pos, true, 64, &n);
  return n;
}

// The number stays in front of the text, so the output still tells kinds apart when no name is
// written. The buffer starts zeroed and is larger than the length of 19 passed on, so an untouched
// buffer reads as an empty string.
std::string DsKindName(int kind) {
  char text[24] = {};
  TypeInfo::NameOfKind(kind, 19, text);
  return std::to_string(kind) + " (" + text + ")";
}

// A user-defined type: its record's description, then each member with its value (offset or
// enumerated value) and the kind of its type.
void PrintType(const std::string& name) {
  uint16_t index = 0;
  if (!SymRead::FindUserType(name.c_str(), &index)) {
    printf("type %s: not found\n", name.c_str());
    return;
  }
  TypeInfo::TypeRef ref;
  SymRead::DecodeTypeIndex(index, &ref);
  printf("type %s: index %04X kind %s", name.c_str(), unsigned(index), DsKindName(ref.kind).c_str());
  // Stays 0 unless one of the two branches below finds a field list, and 0 ends the output after
  // the heading line.
  uint32_t fieldList = 0;
  // Kind 1 only refers to a type record, which has to be read for its name, size and field list;
  // kind 32 carries its name and field list in the reference itself. Other kinds print just the
  // index and kind.
  if (ref.kind == 1) {
    SymRead::TypeDescRec d;
    SymRead::ReadType(ref.recordPos, &d);
    printf(" record kind %s size %u members %u name \"%s\"", DsKindName(d.kind).c_str(), d.size,
           unsigned(d.memberCount), DsName(d.namePos).c_str());
    if (d.kind == 39) printf(" element kind %u size %u high %llu", unsigned(d.elemType.kind), d.elemSize,
                             static_cast<unsigned long long>(d.indexType.high));
    fieldList = d.fieldListPos;
  } else if (ref.kind == 32) {
    printf(" name \"%s\"", DsName(ref.namePos).c_str());
    fieldList = ref.fieldListPos;
  }
  printf("\n");
  if (!fieldList) return;
  uint32_t cursor = 0;
  std::string member;
  int64_t value = 0;
  std::vector<std::pair<std::string, int64_t>> members;
  // Names and values are collected in a full pass first, because the member types come from a
  // separate walk that does not use this cursor.
  for (bool ok = SymRead::FirstField(fieldList, &cursor, 64, &member, &value); ok;
       ok = SymRead::NextField(&cursor, 64, &member, &value))
    members.emplace_back(member, value);
  TypeInfo::TypeRef t;
  // One type step is made for each collected member, so the i-th type belongs to the i-th name.
  // The count of members ends this walk; the type calls are not asked whether more follow.
  for (size_t i = 0; i < members.size(); ++i) {
    if (i == 0)
      SymRead::FirstMemberType(fieldList, &t);
    else
      SymRead::NextMemberType(&t);
    printf("  member %s value %lld kind %s\n", members[i].first.c_str(), static_cast<long long>(members[i].second),
           DsKindName(t.kind).c_str());
  }
}

}  // namespace

// Exit code 2 is a usage error and 1 a file that was not found. Everything else ends with 0,
// including a file with another nonzero status and lookups that find nothing, so a caller has to
// read the output to tell these apart.
int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: dbgsym FILE [--lines] [--find NAME]... [--public SEG:OFFSET]... [--proc ADDR]... "
                    "[--type NAME]... [--ini DIRS] [--nocache] [--bench]\n");
    return 2;
  }
  // Only --bench sets quiet, which drops the module listing; the status lines, segments and
  // requested lookups are still printed.
  bool lines = false, bench = false, quiet = false;
  uint32_t cacheKb = 256;
  std::vector<std::string> finds, publics, procs, types;
  std::string iniDirs;
  for (int i = 2; i < argc; ++i) {
    // An option that takes a value matches only if another argument follows. A trailing "--find"
    // therefore falls through to the last branch and is reported as unknown.
    std::string a = argv[i];
    if (a == "--lines")
      lines = true;
    else if (a == "--bench")
      bench = quiet = true;
    else if (a == "--nocache")
      cacheKb = 0;
    else if (a == "--find" && i + 1 < argc)
      finds.push_back(argv[++i]);
    else if (a == "--public" && i + 1 < argc)
      publics.push_back(argv[++i]);
    else if (a == "--type" && i + 1 < argc)
      types.push_back(argv[++i]);
    else if (a == "--proc" && i + 1 < argc)
      procs.push_back(argv[++i]);
    else if (a == "--ini" && i + 1 < argc)
      iniDirs = argv[++i];
    else {
      fprintf(stderr, "dbgsym: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  FileIO::Init();
  // Set before the file is opened, so that the load runs with the chosen size too: 256 by default,
  // 0 with --nocache.
  FileIO::SetCacheSize(cacheKb);
  Kernel::Init();
  // Kind 3 is a Win32 target.
  dbg::TargetEnvKind = 3;
  ModTable::Init();
  DbgIni::Load(iniDirs);
  const char* file = argv[1];
  // The load time of the benchmark starts here and ends at t1, covering the opening, the module
  // table and the relocation.
  auto t0 = std::chrono::steady_clock::now();
  uint16_t modules = 0;
  int result = 0;
  SymRead::OpenSymbolFile(int(strlen(file)), file, 0, 1, 0, &modules, &result);
  // Only status 1 stops here. Any other nonzero status still gets its status and format line, but
  // no modules are loaded for it.
  if (result == 1) {
    printf("status 1: %s not found\n", file);
    return 1;
  }
  SymRead::SymFileRec* s = SymRead::Current();
  std::string name = s->displayName;
  size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  std::string padded = name;
  // Pads to 22 columns: "hello.exe" has 9 characters and gets 13 spaces, while a name of 22 or
  // more stays as it is.
  if (padded.size() < 22) padded.append(22 - padded.size(), ' ');
  printf("-- EXE file of %s : %s\n", padded.c_str(), s->path.c_str());
  printf("status %d format %u modules %u\n", result, unsigned(s->format), unsigned(modules));
  for (size_t i = 0; i < s->segments.size(); ++i)
    printf("segment %zu frame %u base %08X\n", i + 1, unsigned(s->segments[i].frame), s->segments[i].base);
  uint16_t added = result == 0 ? ModTable::LoadSymbols(1, modules, nullptr) : 0;
  bool failed = false;
  // Done before the listing and the address lookups, which both work on the addresses in the
  // module table.
  if (added) ModTable::RelocateModule(1, s->imageBase, &failed);
  auto t1 = std::chrono::steady_clock::now();
  if (!quiet) printf("module table: %u modules\n", unsigned(ModTable::LastModule()));
  // Modules are numbered from 1 and LastModule is itself a valid number, hence the inclusive
  // bound.
  for (uint16_t m = 1; m <= ModTable::LastModule() && !quiet; ++m) {
    // The table's number m and fileModuleNo are separate numberings: the module table is asked by
    // m, the line tables of the symbol reader by fileModuleNo.
    const ModTable::SymModuleRec* r = ModTable::Get(m);
    printf("module %u %s language %u%s file module %u", unsigned(m), r->name.c_str(), unsigned(r->language),
           ModTable::IsSteppable(m) ? " steppable" : "", unsigned(r->fileModuleNo));
    // Start and size are both hexadecimal: 0x1A3 bytes at 0x401000 print as 00401000+1A3.
    for (const auto& seg : r->segments) printf(" %08X+%X", seg.start.offset, seg.size);
    printf("\n");
    for (const auto& p : r->procs) printf("  proc %08X %s\n", p.start.offset, p.name.c_str());
    if (lines)
      for (const auto& row : SymRead::ModuleLines(r->fileModuleNo))
        printf("  line %s %04X:%08X %u\n", row.file.c_str(), row.segment, row.offset, unsigned(row.line));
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
    // Both parts are read as hexadecimal, so "1:2F0" is segment 1, offset 0x2F0. Text that does
    // not give two numbers is reported as none, just like an address without a public.
    if (sscanf(p.c_str(), "%x:%x", &seg, &off) == 2 && SymRead::PublicByAddr(uint16_t(seg), off, &pub))
    {
      Demangle::Parts parts;
      int kind = Demangle::Undecorate(pub.size(), pub.c_str(), &parts);
      printf("public %s: %s kind %d member %s full %s\n", p.c_str(), pub.c_str(), kind, parts.memberName.c_str(),
             parts.fullName.c_str());
    }
    else
      printf("public %s: none\n", p.c_str());
  }
  // Kind names in the first module's language (global types belong to no module).
  if (!types.empty() && ModTable::LastModule() >= 1) ModTable::SetCurrentModule(1);
  for (const auto& t : types) PrintType(t);
  for (const auto& p : procs) {
    // Base 0 lets the prefix choose the radix: "0x401000" and "4198400" are the same address, and
    // a leading 0 means octal.
    uint32_t addr = uint32_t(strtoul(p.c_str(), nullptr, 0));
    uint32_t index = 0;
    uint16_t proc = 0;
    ModTable::FindProc(dbg::FlatAddr(addr), &index, &proc);
    // The low 16 bits of the index hold the module number. With 0 the line lookup below is skipped
    // before the module is dereferenced.
    uint16_t m = uint16_t(index & 0xFFFF);
    uint16_t line = 0;
    std::string file;
    // Line tables work with offsets in a segment, so the flat base of segment 1 is taken off: with
    // a base of 0x401000, address 0x401234 is looked up as offset 0x234.
    bool haveLine = m && SymRead::FindLineByAddr(ModTable::Get(m)->fileModuleNo, 1,
                                                 addr - SymRead::TranslateSegment(1, 0).offset, &line, &file);
    printf("proc %s: module %u procedure %u %s", p.c_str(), unsigned(m), unsigned(proc),
           ModTable::GetProcName(m, proc).c_str());
    if (haveLine) printf(" line %u", unsigned(line));
    printf("\n");
  }
  if (bench) {
    // Every line address through FindProc and FindLineByAddr, every global through the name hash.
    auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    size_t procCount = 0, lineCount = 0, lineHits = 0, globals = 0, globalHits = 0;
    // Pairs of module table number and segment offset, gathered before the clock starts so that
    // building the list is not part of the measured lookups.
    std::vector<std::pair<uint16_t, uint32_t>> addrs;
    for (uint16_t m = 1; m <= ModTable::LastModule(); ++m) {
      procCount += ModTable::Get(m)->procs.size();
      for (const auto& row : SymRead::ModuleLines(ModTable::Get(m)->fileModuleNo)) addrs.emplace_back(m, row.offset);
    }
    // The reverse of the --proc conversion: FindProc needs flat addresses, so the base of segment
    // 1 is added to each line offset.
    uint32_t codeBase = SymRead::TranslateSegment(1, 0).offset;
    auto t2 = std::chrono::steady_clock::now();
    for (const auto& [m, off] : addrs) {
      uint32_t index = 0;
      uint16_t proc = 0;
      ModTable::FindProc(dbg::FlatAddr(codeBase + off), &index, &proc);
      // The comparison adds 1 or 0, so this counts the line addresses that fall in a procedure.
      lineCount += proc != ModTable::kNoProc;
    }
    auto t3 = std::chrono::steady_clock::now();
    // The same addresses again, this time without the base, since FindLineByAddr takes a segment
    // and an offset.
    for (const auto& [m, off] : addrs) {
      uint16_t line = 0;
      lineHits += SymRead::FindLineByAddr(ModTable::Get(m)->fileModuleNo, 1, off, &line, nullptr);
    }
    auto t4 = std::chrono::steady_clock::now();
    // Every line of every source file by module number and file name.
    std::vector<std::tuple<uint16_t, std::string, uint16_t>> fileLines;
    for (uint16_t m = 1; m <= ModTable::LastModule(); ++m)
      for (const auto& row : SymRead::ModuleLines(ModTable::Get(m)->fileModuleNo))
        fileLines.emplace_back(ModTable::Get(m)->fileModuleNo, row.file, row.line);
    auto t4a = std::chrono::steady_clock::now();
    size_t byLineHits = 0;
    // Here fm is already the file's module number, unlike m in the address loops, and goes to the
    // reader without a detour through the table.
    for (const auto& [fm, file, line] : fileLines) {
      uint16_t seg = 0;
      uint32_t off = 0;
      byLineHits += SymRead::FindAddrByLine(fm, file.c_str(), line, &seg, &off);
    }
    auto t4b = std::chrono::steady_clock::now();
    // The names are those of the procedures in the module table; one found in two modules is
    // looked up and counted twice.
    std::vector<std::string> names;
    for (uint16_t m = 1; m <= ModTable::LastModule(); ++m)
      for (const auto& p : ModTable::Get(m)->procs) names.push_back(p.name);
    auto t4c = std::chrono::steady_clock::now();
    for (const auto& n : names) {
      uint16_t seg = 0;
      uint32_t off = 0;
      int kind = 0;
      ++globals;
      globalHits += SymRead::FindGlobalSymbol(0, n.c_str(), &seg, &off, &kind);
    }
    auto t5 = std::chrono::steady_clock::now();
    printf("bench modules %u procedures %zu line addresses %zu globals %zu cache %u KB\n",
           unsigned(ModTable::LastModule()), procCount, addrs.size(), globals, cacheKb);
    // The gaps between t1 and t2, t4 and t4a, and t4b and t4c are spent gathering input and appear
    // in none of the times.
    printf("load %.1f ms\nFindProc of every line address %.1f ms (%zu found)\n", ms(t0, t1), ms(t2, t3), lineCount);
    printf("FindLineByAddr of every line address %.1f ms (%zu found)\n", ms(t3, t4), lineHits);
    printf("FindAddrByLine of every file and line %.1f ms (%zu of %zu found)\n", ms(t4a, t4b), byLineHits, fileLines.size());
    printf("FindGlobalSymbol of every global %.1f ms (%zu found)\n", ms(t4c, t5), globalHits);
    printf("disk reads %u\n", FileIO::DiskReads());
  }
  // Closed only after the last lookup and the disk read count, which still depend on the reader's
  // open file.
  SymRead::CloseAll();
  return 0;
}
