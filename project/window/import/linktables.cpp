// The switch scanner, the library-name rule and the 32-bit linker and librarian tables of the
// NMAKE-style reader.
#include "linktables.h"

#include <cstring>
#include <string>
#include <vector>

#include "roster.h"
#include "roster_options.h"
#include "rosterimport.h"

namespace mslink {

namespace linktables_detail {

struct LibName {
  const char* name;
  int cls;
};

// Microsoft library names with the class that decides what importing them does.
const LibName kLibraries[] = {
    {"CLIBC7", 0}, {"CLIBCA", 0}, {"CLIBCE", 0}, {"CNOCRTDW", 0}, {"CNOCRTW", 0}, {"COMMDLG", 0}, {"CRTCOM", 0},
    {"GRAPHICS", 0}, {"LIBW", 0}, {"LLIBC7", 0}, {"LLIBCA", 0}, {"LLIBCE", 0}, {"LNOCRTDW", 0}, {"LNOCRTW", 0},
    {"MLIBC7", 0}, {"MLIBCA", 0}, {"MLIBCE", 0}, {"MNOCRTDW", 0}, {"MNOCRTW", 0}, {"MOVETR", 0}, {"OLDNAMES", 0},
    {"PCDM", 0}, {"PGCHART", 0}, {"SHELL", 0}, {"SLIBC7", 0}, {"SLIBCA", 0}, {"SLIBCE", 0}, {"SNOCRTDW", 0},
    {"SNOCRTW", 0}, {"STRESS", 0}, {"WIN87EM", 0}, {"WINMEM32", 0}, {"BINMODE", 0}, {"CHKSTK", 0}, {"COMMODE", 0},
    {"FP10.OBJ", 0}, {"GDI32", 0}, {"KERNEL32", 0}, {"LARGEINT", 0}, {"LIBC", 0}, {"LIBCMT", 0}, {"MSVCRT", 0},
    {"NEWMODE.OBJ", 0}, {"OLDNAMES", 0}, {"SETARGV.OBJ", 0}, {"USER32", 0}, {"VDMDBG", 0}, {"WIN32API.CSV", 0},
    {"WSETARGV.OBJ", 0}, {"LAFXCW", 0}, {"LAFXCWD", 0}, {"LAFXDW", 0}, {"LAFXDWD", 0}, {"MAFXCW", 0},
    {"MAFXCWD", 0}, {"MFC250", 0}, {"MFC250D", 0}, {"MFCD250", 0}, {"MFCD250D", 0}, {"MFCO250", 0},
    {"MFCO250D", 0}, {"MFCOLEUI", 0}, {"MFC30", 0}, {"MFC30D", 0}, {"MFCANS32", 0}, {"MFCD30", 0}, {"MFCD30D", 0},
    {"MFCO30", 0}, {"MFCO30D", 0}, {"MFCUIA32", 0}, {"MFCUIW32", 0}, {"NAFXCW", 0}, {"NAFXCWD", 0},
    {"NAFXDW", 0}, {"NAFXDWD", 0},
    {"ADVAPI32", 2}, {"COMDLG32", 2}, {"SHELL32", 2}, {"WINSPOOL", 2},
    {"COMPOBJ", 3}, {"OLE2", 3}, {"OLE2DISP", 3}, {"OLE2NLS", 3}, {"OLECLI", 3}, {"OLESVR", 3}, {"STORAGE", 3},
    {"TYPELIB", 3}, {"OLE32", 3}, {"OLEAUT32", 3}, {"UUID", 3}, {"OLECLI32", 3}, {"OLESVR32", 3},
    {"ODBC", 4}, {"ODBC32", 4}, {"ODBCCP32", 4},
    {"SCRNSAVE", 5},
    {"SLIBCAW", 6}, {"SLIBCAWQ", 6}, {"SLIBCEW", 6}, {"SLIBCEWQ", 6},
    {"CLIBCAW", 7}, {"CLIBCAWQ", 7}, {"CLIBCEW", 7}, {"CLIBCEWQ", 7},
    {"MLIBCAW", 8}, {"MLIBCAWQ", 8}, {"MLIBCEW", 8}, {"MLIBCEWQ", 8},
    {"LLIBCAW", 9}, {"LLIBCAWQ", 9}, {"LLIBCEW", 9}, {"LLIBCEWQ", 9},
    {"SDLLCAW", 10}, {"SDLLCEW", 10}, {"CDLLCAW", 11}, {"CDLLCEW", 11},
    {"MDLLCAW", 12}, {"MDLLCEW", 12}, {"LDLLCAW", 13}, {"LDLLCEW", 13},
};

tagALL_OPT& Opt() { return roster::Options().current->opt; }
void SetBit(uint32_t& w, int b, bool on) { w = on ? (w | (1u << b)) : (w & ~(1u << b)); }

bool Matches(const Row& r, const std::string& sw) {
  std::size_t n = std::strlen(r.key);
  switch (r.matcher) {
    case kExact: return sw == r.key;
    case kPrefix: return sw.size() >= n && sw.compare(0, n, r.key) == 0;
    case kExactAnyCase: return _stricmp(sw.c_str(), r.key) == 0;
    case kPrefixAnyCase: return sw.size() >= n && _strnicmp(sw.c_str(), r.key, n) == 0;
  }
  return false;
}

// A library word of the linker or librarian: dropped, added as a member or turning on a flag.
int LibraryWord(Scan& s, const std::string& word) {
  if (word.size() >= 3978) {
    s.host->Report(2, "Library name overflow (\"" + word + "\").");
    return 5;
  }
  std::string base = word;
  if (base.size() > 4 && _stricmp(base.c_str() + base.size() - 4, ".lib") == 0) base.resize(base.size() - 4);
  int cls = LibraryClass(base.c_str());
  tagALL_OPT& o = Opt();
  const char* rt = nullptr;
  switch (cls) {
    case 0: return 0;
    case 2:
      if (o.libraryFlags & 1u) return 0;
      [[fallthrough]];
    case 1: return s.host->AddLibrary(base + ".lib") ? 0 : 1;
    case 3: SetBit(o.libraryFlags, 2, true); return 0;
    case 4: SetBit(o.libraryFlags, 5, true); return 0;
    case 5:
      s.host->AddLibrary("scrnsave.lib");
      if (o.targetType >= 2 && o.targetType <= 4) s.host->AddLibrary("ntdll.lib");
      return 0;
    case 6: case 10: rt = "rtws.lib"; break;
    case 7: case 11: rt = "rtwc.lib"; break;
    case 8: case 12: rt = "rtwm.lib"; break;
    case 9: case 13: rt = "rtwl.lib"; break;
  }
  if (rt && (o.link.linkFlags & (1u << 5))) {
    if (cls >= 6 && cls <= 9) s.host->Report(0, "Translating MS library \"" + word + "\" into QN library \"" + rt + "\".");
    s.host->AddLibrary(rt);
  }
  return 0;
}

int Silent(Scan&, const std::string&) { return 0; }
int LinkText(char* field, std::size_t size, const std::string& rest) {
  std::string v = rest;
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  return roster::CopyField(field, size, v.c_str()) ? 0 : 1;
}
int Align(Scan&, const std::string& r) { return LinkText(Opt().link.segmentAlign, 13, r); }
int Base(Scan&, const std::string& r) { return LinkText(Opt().link.baseAddress, 13, r); }
int Stack(Scan&, const std::string& r) { return LinkText(Opt().link.stackSize, 13, r); }
int Version(Scan&, const std::string& r) { return LinkText(Opt().link.exeVersion, 13, r); }
int Entry(Scan&, const std::string& r) { return LinkText(Opt().link.entryPoint, 30, r); }
int Debug(Scan&, const std::string&) { SetBit(Opt().link.linkFlags, 0, true); return 0; }
int Map(Scan&, const std::string&) { SetBit(Opt().link.linkFlags, 3, true); return 0; }
int NoDefault(Scan&, const std::string&) { SetBit(Opt().link.linkFlags, 5, true); return 0; }
int Fixed(Scan&, const std::string&) { SetBit(Opt().link.linkFlags, 15, true); return 0; }
int Dll(Scan&, const std::string&) { return rimp::IsDllType(Opt().targetType) ? 0 : 1; }
int Stub(Scan&, const std::string& r) {
  std::string v = r.substr(0, 127);
  return roster::Options().current->var.SetText(varopt::kDefStub, v.c_str()) ? 0 : 1;
}
int Implib(Scan& s, const std::string& r) {
  SetBit(Opt().link.linkFlags, 16, true);
  if (r.size() > 262) { s.host->Report(1, "Implib filename too long \"" + r + "\". Ignored."); return 0; }
  s.host->implibName = r;
  return 0;
}
int Out(Scan& s, const std::string& r) {
  std::string v;
  if (!s.host->ExpandText(r, v)) v = r;
  if (v.size() > 262) { s.host->Report(1, "Output filename too long \"" + v + "\". Ignored."); return 0; }
  s.host->outName = v;
  return 0;
}
int Machine(Scan& s, const std::string& r) {
  if (r == "I386" || r == "IX86") return 0;
  s.host->Report(2, "Invalid MACHINE (\"" + r + "\") specified. Only IX86 and I386 supported.");
  return 5;
}
int Mac(Scan& s, const std::string&) { return 5; }
int Subsystem(Scan&, const std::string& r) {
  std::string head = r.substr(0, 7);
  if (_stricmp(head.c_str(), "WINDOWS") != 0 && _stricmp(head.c_str(), "CONSOLE") != 0) return 0;
  std::size_t comma = r.find(',');
  if (comma == std::string::npos || std::atof(r.c_str() + comma + 1) < 4.0) return 0;
  int t = Opt().targetType, to;
  if (t == 4 || t == 5 || t == 6 || t == 7 || t == 8 || t == 19 || t == 23) to = 19;
  else if (rimp::IsDllType(t)) to = 17;
  else if (t == 9 || t == 12 || t == 13 || t == 14 || t == 15 || t == 18 || t == 22) to = 18;
  else to = 16;
  if (to != t) {
    int set = static_cast<int>(roster::Options().currentIndex);
    Opt().targetType = to;
    ALTERPROJECTOPTIONS(to, set);
    UPDATEVARIABLEOPTIONS();
  }
  return 0;
}
int Warn(Scan&, const std::string& r) {
  uint32_t& w = Opt().link.linkFlags2;
  if (r.empty() || r == "0") { SetBit(w, 1, false); SetBit(w, 2, false); return 0; }
  if (r == "1") { SetBit(w, 1, false); SetBit(w, 2, true); return 0; }
  if (r == "2") { SetBit(w, 1, true); SetBit(w, 2, true); return 0; }
  return 1;
}

const Row kLinker32[] = {
    {kExact, "?", nullptr},
    {kPrefixAnyCase, "ALIGN:", Align},
    {kPrefixAnyCase, "BASE:", Base},
    {kPrefixAnyCase, "COMMENT:", nullptr},
    {kExactAnyCase, "DEBUG", Debug},
    {kPrefixAnyCase, "DEBUGTYPE:", nullptr},
    {kPrefixAnyCase, "DEF:", Silent},
    {kPrefixAnyCase, "DEFAULTLIB:", nullptr},
    {kExactAnyCase, "DLL", Dll},
    {kPrefixAnyCase, "ENTRY:", Entry},
    {kPrefixAnyCase, "EXETYPE:", nullptr},
    {kPrefixAnyCase, "EXPORT:", nullptr},
    {kExactAnyCase, "FIXED", Fixed},
    {kPrefixAnyCase, "FORCE", nullptr},
    {kPrefixAnyCase, "HEAP:", nullptr},
    {kPrefixAnyCase, "IMPLIB:", Implib},
    {kPrefixAnyCase, "INCLUDE:", nullptr},
    {kPrefixAnyCase, "INCREMENTAL:", Silent},
    {kPrefixAnyCase, "MAC:", Mac},
    {kPrefixAnyCase, "MACDATA:", Mac},
    {kPrefixAnyCase, "MACHINE:", Machine},
    {kPrefixAnyCase, "MACRES:", Mac},
    {kPrefixAnyCase, "MAP", Map},
    {kPrefixAnyCase, "NODEFAULTLIB", NoDefault},
    {kExactAnyCase, "NOENTRY", nullptr},
    {kExactAnyCase, "NOLOGO", Silent},
    {kPrefixAnyCase, "OPT:", nullptr},
    {kPrefixAnyCase, "ORDER:", nullptr},
    {kPrefixAnyCase, "OUT:", Out},
    {kPrefixAnyCase, "PDB:", Silent},
    {kExactAnyCase, "PROFILE", nullptr},
    {kExactAnyCase, "RELEASE", nullptr},
    {kPrefixAnyCase, "SECTION:", nullptr},
    {kPrefixAnyCase, "STACK:", Stack},
    {kPrefixAnyCase, "STUB:", Stub},
    {kPrefixAnyCase, "SUBSYSTEM:", Subsystem},
    {kExactAnyCase, "VERBOSE", Silent},
    {kPrefixAnyCase, "VERSION:", Version},
    {kPrefixAnyCase, "VXD", nullptr},
    {kPrefixAnyCase, "WARN", Warn},
};

const Row kLibrarian32[] = {
    {kExact, "?", nullptr},          {kPrefix, "DEBUGTYPE:", nullptr}, {kPrefix, "DEF:", nullptr},
    {kPrefix, "EXPORT:", nullptr},   {kPrefix, "EXTRACT:", nullptr},   {kPrefix, "INCLUDE:", nullptr},
    {kPrefix, "LIST", nullptr},      {kPrefix, "MACHINE:", Machine},   {kPrefix, "NAME:", nullptr},
    {kExact, "NOLOGO", Silent},      {kPrefix, "OUT:", Out},           {kPrefix, "REMOVE:", nullptr},
    {kPrefix, "SUBSYSTEM:", Subsystem}, {kExact, "VERBOSE", nullptr},
};

}  // namespace linktables_detail

int LibraryClass(const char* name) {
  for (const auto& l : linktables_detail::kLibraries)
    if (_stricmp(l.name, name) == 0) return l.cls;
  return 1;
}
int LibraryTableSize() { return static_cast<int>(sizeof linktables_detail::kLibraries / sizeof linktables_detail::kLibraries[0]); }
const char* LibraryName(int index, int* cls) {
  if (cls) *cls = linktables_detail::kLibraries[index].cls;
  return linktables_detail::kLibraries[index].name;
}

const Row* Linker32(int* count) {
  *count = static_cast<int>(sizeof linktables_detail::kLinker32 / sizeof(Row));
  return linktables_detail::kLinker32;
}
const Row* Librarian32(int* count) {
  *count = static_cast<int>(sizeof linktables_detail::kLibrarian32 / sizeof(Row));
  return linktables_detail::kLibrarian32;
}

const Row* Match(const Row* rows, int count, const std::string& sw) {
  for (int i = 0; i < count; ++i)
    if (linktables_detail::Matches(rows[i], sw)) return &rows[i];
  return nullptr;
}

bool RunTable(Host& host, const Row* rows, int count, const std::string& text, bool libraryWords, int* applied) {
  Scan scan{&host};
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size()) break;
    std::size_t e = i;
    while (e < text.size() && text[e] != ' ' && text[e] != '\t') ++e;
    std::string word = text.substr(i, e - i);
    i = e;
    int r;
    bool isSwitch = word[0] == '-' || word[0] == '/';
    if (isSwitch) {
      std::string sw = word.substr(1);
      const Row* row = Match(rows, count, sw);
      r = row && row->handler ? row->handler(scan, sw.substr(std::strlen(row->key))) : 1;
      if (r == 5 && row && row->handler == linktables_detail::Mac)
        host.Report(2, "Macintosh switches (\"" + sw + "\") not supported.");
    } else {
      r = libraryWords ? linktables_detail::LibraryWord(scan, word) : 1;
    }
    switch (r) {
      case 0: ++scan.applied; break;
      case 1: host.Report(1, (isSwitch ? "Argument \"" : "Name \"") + (isSwitch ? word.substr(1) : word) + "\" ignored."); break;
      case 3: host.Report(1, "Define \"" + word + "\" ignored."); break;
      case 4: host.Report(1, "File-level option \"" + word.substr(isSwitch ? 1 : 0) + "\" ignored."); break;
      case 5: if (applied) *applied = scan.applied; return false;
      default: break;
    }
  }
  if (applied) *applied = scan.applied;
  return true;
}

}  // namespace mslink
