// The switch scanner, the library-name rule and the 32-bit linker and librarian tables of the
// NMAKE-style reader.
#include "linktables.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "roster.h"
#include "roster_options.h"
#include "rosterimport.h"

namespace mslink {

namespace linktables_detail {

// Translates the switches of foreign compiler, linker, librarian and resource compiler command
// lines into project options. RunTable cuts the text into words, Match takes the first row that
// fits, and the row's handler gets the rest of the word. Handlers write through Opt and Var, which
// find their records by g_host, set for the length of a run. The number they return steers
// RunTable: 0 counts as applied, 1, 3 and 4 warn, 2 passes without a further message, and 5 ends
// the run. Words that are not switches go to LibraryWord where the caller allows it.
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

// Lets handlers and small helpers such as Cpu and LinkBit reach the records without being handed
// the host. RunTable sets it and puts the former value back, so outside a run it is null.
Host* g_host = nullptr;  // the table run in progress
// A host can bring its own record, as for the options of a single file. Without one the current
// option set is changed directly.
tagALL_OPT& Opt() { return g_host && g_host->opt ? *g_host->opt : roster::Options().current->opt; }
tagALL_VAROPT& Var() { return g_host && g_host->var ? *g_host->var : roster::Options().current->var; }
// Writes one bit and keeps the others; b must be 0 to 31.
void SetBit(uint32_t& w, int b, bool on) { w = on ? (w | (1u << b)) : (w & ~(1u << b)); }

// The prefix kinds also accept a switch equal to the key, and the handler then gets an empty rest.
// The length test keeps a switch shorter than the key from matching.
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
  // The extension is dropped because most table names have none: "LLIBCEW.LIB" is looked up as
  // "LLIBCEW". The size test leaves a bare ".lib" as it is.
  if (base.size() > 4 && _stricmp(base.c_str() + base.size() - 4, ".lib") == 0) base.resize(base.size() - 4);
  int cls = LibraryClass(base.c_str());
  tagALL_OPT& o = Opt();
  const char* rt = nullptr;
  switch (cls) {
    // Class 0 is dropped without a message and still counts as applied.
    case 0: return 0;
    case 2:
      // Class 2 is dropped when bit 0 of the library flags is on; otherwise it falls through and
      // is added as a member, like a name the table does not know.
      if (o.libraryFlags & 1u) return 0;
      [[fallthrough]];
    case 1: return s.host->AddLibrary(base + ".lib") ? 0 : 1;
    // Classes 3 and 4 add no file: the library is replaced by a flag of the project, bit 2 or bit
    // 5.
    case 3: SetBit(o.libraryFlags, 2, true); return 0;
    case 4: SetBit(o.libraryFlags, 5, true); return 0;
    case 5:
      s.host->AddLibrary("scrnsave.lib");
      if (o.targetType >= 2 && o.targetType <= 4) s.host->AddLibrary("ntdll.lib");
      return 0;
    // Classes 6 to 9 and 10 to 13 run in parallel, so each pair shares a run-time library: 6 and
    // 10 give rtws.lib, 9 and 13 rtwl.lib.
    case 6: case 10: rt = "rtws.lib"; break;
    case 7: case 11: rt = "rtwc.lib"; break;
    case 8: case 12: rt = "rtwm.lib"; break;
    case 9: case 13: rt = "rtwl.lib"; break;
  }
  // Bit 5 is what NoDefault turns on. The text is read from left to right, so a run-time library
  // named before that switch is dropped unless the bit was already on.
  if (rt && (o.link.linkFlags & (1u << 5))) {
    // Just classes 6 to 9 are reported as translated; 10 to 13 are replaced without a note.
    if (cls >= 6 && cls <= 9) s.host->Report(0, "Translating MS library \"" + word + "\" into QN library \"" + rt + "\".");
    s.host->AddLibrary(rt);
  }
  return 0;
}

// For switches that are accepted without effect. It differs from a null handler in the rows, which
// makes RunTable warn that the argument is ignored.
int Silent(Scan&, const std::string&) { return 0; }
// Removes one enclosing pair of quotes. When the copy is refused the result is 1, so the user sees
// the switch reported as ignored. The size passed by the callers has to agree with the field.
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
// Does not change the target type. The switch is accepted when the project is a DLL already and
// reported as ignored when it is not.
int Dll(Scan&, const std::string&) { return rimp::IsDllType(Opt().targetType) ? 0 : 1; }
int Stub(Scan&, const std::string& r) {
  // The stub name is cut to 127 characters before it is stored.
  std::string v = r.substr(0, 127);
  return Var().SetText(varopt::kDefStub, v.c_str()) ? 0 : 1;
}
// The flag is turned on before the length is tested, so it stays on when the name is too long and
// dropped. The name itself is left in the host for the reader to use after the run.
int Implib(Scan& s, const std::string& r) {
  SetBit(Opt().link.linkFlags, 16, true);
  if (r.size() > 262) { s.host->Report(1, "Implib filename too long \"" + r + "\". Ignored."); return 0; }
  s.host->implibName = r;
  return 0;
}
int Out(Scan& s, const std::string& r) {
  std::string v;
  // The host expands the text first, and the length is tested on the expanded form. When the
  // expansion fails the text is taken as written.
  if (!s.host->ExpandText(r, v)) v = r;
  if (v.size() > 262) { s.host->Report(1, "Output filename too long \"" + v + "\". Ignored."); return 0; }
  s.host->outName = v;
  return 0;
}
// Compares with case. Another machine is an error that ends the whole run, not a warning.
int Machine(Scan& s, const std::string& r) {
  if (r == "I386" || r == "IX86") return 0;
  s.host->Report(2, "Invalid MACHINE (\"" + r + "\") specified. Only IX86 and I386 supported.");
  return 5;
}
// Prints nothing itself. RunTable recognises this handler by its address and writes the message
// with the full switch, which is not passed to the handler.
int Mac(Scan& s, const std::string&) { return 5; }
// Raises the target type for a version of 4.0 or more and leaves everything alone otherwise.
// "WINDOWS,4.0" on a DLL project gives 17, while "WINDOWS,3.51" or a missing version changes
// nothing. Other subsystems pass without a message.
int Subsystem(Scan&, const std::string& r) {
  // Both accepted words have seven letters, so the first seven characters decide.
  std::string head = r.substr(0, 7);
  if (_stricmp(head.c_str(), "WINDOWS") != 0 && _stricmp(head.c_str(), "CONSOLE") != 0) return 0;
  std::size_t comma = r.find(',');
  if (comma == std::string::npos || std::atof(r.c_str() + comma + 1) < 4.0) return 0;
  int t = Opt().targetType, to;
  // The new type is derived from the type the project has, not from the word in the switch: 16
  // replaces what is neither in the first list, nor a DLL, nor in the library list.
  if (t == 4 || t == 5 || t == 6 || t == 7 || t == 8 || t == 19 || t == 23) to = 19;
  else if (rimp::IsDllType(t)) to = 17;
  else if (t == 9 || t == 12 || t == 13 || t == 14 || t == 15 || t == 18 || t == 22) to = 18;
  else to = 16;
  // Without a change the option calls are skipped, so the set is not altered a second time when
  // the switch comes twice.
  if (to != t) {
    int set = static_cast<int>(roster::Options().currentIndex);
    Opt().targetType = to;
    ALTERPROJECTOPTIONS(to, set);
    UPDATEVARIABLEOPTIONS();
  }
  return 0;
}
int Warn(Scan&, const std::string& r) {
  // Bits 1 and 2 hold the level together: both off for an empty value or 0, bit 2 alone for 1,
  // both on for 2. Each branch writes both, so nothing of an earlier level remains.
  uint32_t& w = Opt().link.linkFlags2;
  if (r.empty() || r == "0") { SetBit(w, 1, false); SetBit(w, 2, false); return 0; }
  if (r == "1") { SetBit(w, 1, false); SetBit(w, 2, true); return 0; }
  if (r == "2") { SetBit(w, 1, true); SetBit(w, 2, true); return 0; }
  return 1;
}

// Keys are compared without case, apart from "?". A key that ends in ':' leaves the handler just
// the value: "STACK:8192" hands "8192" to Stack. Rows with a null handler are known switches that
// are reported as ignored.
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


// Segmented linker rows: values follow a ':' after the key.
std::string AfterColon(const std::string& r) {
  // The segmented keys are short forms without the colon, so the rest may begin with the remaining
  // letters of the switch: "ALIGNMENT:16" fits the key "ALIGN", leaves "MENT:16" and gives "16".
  // Without a colon the value is empty.
  std::size_t colon = r.find(':');
  return colon == std::string::npos ? std::string() : r.substr(colon + 1);
}
int SegAlign(Scan&, const std::string& r) { return LinkText(Opt().link.segmentAlign, 13, AfterColon(r)); }
int SegStack(Scan&, const std::string& r) { return LinkText(Opt().link.stackSize, 13, AfterColon(r)); }
// Returns 0 so that a handler can be a single return statement; second chooses linkFlags2 in place
// of linkFlags.
int LinkBit(int bit, bool on, bool second = false) {
  SetBit(second ? Opt().link.linkFlags2 : Opt().link.linkFlags, bit, on);
  return 0;
}
int SegDebug(Scan&, const std::string&) { return LinkBit(0, true); }
int SegLines(Scan&, const std::string&) { return LinkBit(1, true); }
int SegDosSeg(Scan&, const std::string&) { return LinkBit(10, true); }
int SegFarCall(Scan&, const std::string&) { return LinkBit(7, true); }
int SegNoFarCall(Scan&, const std::string&) { LinkBit(7, false); return 1; }
int SegCase(Scan&, const std::string&) { return LinkBit(6, true); }
int SegNoNulls(Scan&, const std::string&) { return LinkBit(11, true); }
int SegPackCode(Scan&, const std::string&) { return LinkBit(8, true); }
int SegNoPackCode(Scan&, const std::string&) { return LinkBit(8, false); }
int SegPackData(Scan&, const std::string&) { return LinkBit(9, true); }
int SegExePack(Scan&, const std::string&) { return LinkBit(3, true, true); }
int SegPackFar(Scan&, const std::string&) { return LinkBit(5, true, true); }
int SegNoPackFar(Scan&, const std::string&) { return LinkBit(5, false, true); }
int SegNoExeOnError(Scan&, const std::string&) { return LinkBit(1, true, true); }
int SegWarnings(Scan&, const std::string&) { return LinkBit(10, true, true); }
// The map file: bit 18 full contents, bit 17 the group list.
int SegMap(Scan&, const std::string&) { LinkBit(3, true); LinkBit(17, false); return LinkBit(18, false); }
// Differs from SegMap in bit 18 alone. Both write all three bits, so the last map switch on the
// line wins.
int SegMapFull(Scan&, const std::string&) { LinkBit(3, true); LinkBit(17, false); return LinkBit(18, true); }

// Keys are compared with case, so the switches must come in upper case. Prefix rows take the
// abbreviations the linker allows, such as "CO" for "CODEVIEW". A special form must stand before a
// shorter prefix that would also fit, as "PMTYPE" does before "PM".
const Row kLinker16[] = {
    {kExact, "?", nullptr},              {kPrefix, "ALIGN", SegAlign},       {kExact, "BATCH", nullptr},
    {kPrefix, "CO", SegDebug},           {kExact, "CPARMAXALLOC", nullptr},  {kExact, "DOSSEG", SegDosSeg},
    {kPrefix, "DSALLOC", nullptr},       {kExact, "DYNAMIC", nullptr},       {kExact, "EXEPACK", SegExePack},
    {kPrefix, "FARCALL", SegFarCall},    {kExact, "HELP", nullptr},          {kExact, "HIGH", nullptr},
    {kPrefix, "INFO", nullptr},          {kPrefix, "LINE", SegLines},        {kExact, "MAP", SegMap},
    {kExact, "MAP:ADDRESS", SegMap},     {kExact, "MAP:FULL", SegMapFull},   {kPrefix, "NOD", NoDefault},
    {kPrefix, "NOE", nullptr},           {kPrefix, "NOFARCALL", SegNoFarCall}, {kPrefix, "NOG", nullptr},
    {kPrefix, "NOI", SegCase},           {kPrefix, "NOL", Silent},           {kPrefix, "NONNULLS", SegNoNulls},
    {kPrefix, "NOPACKC", SegNoPackCode}, {kPrefix, "NOPACKF", SegNoPackFar}, {kExact, "NOFREEMEM", nullptr},
    {kExact, "OLDOVERLAY", nullptr},     {kExact, "ONERROR:NOEXE", SegNoExeOnError}, {kExact, "ON:N", SegNoExeOnError},
    {kPrefix, "OV", nullptr},            {kPrefix, "PACKC", SegPackCode},    {kPrefix, "PACKD", SegPackData},
    {kPrefix, "PACKF", SegPackFar},      {kExact, "PAUSE", nullptr},         {kExact, "PCODE", nullptr},
    {kExact, "PMTYPE", nullptr},         {kPrefix, "PM", nullptr},           {kPrefix, "Q", nullptr},
    {kPrefix, "SEG", nullptr},           {kPrefix, "STACK", SegStack},       {kExact, "TINY", nullptr},
    {kPrefix, "W", SegWarnings},
};

// Segmented librarian rows: bit 1 of the librarian flags ignores case.
int LibIgnoreCase(Scan&, const std::string&) { SetBit(Opt().lib.libFlags, 1, true); return 0; }
// The counterpart of LibIgnoreCase: it clears the bit, so the later of the two switches on a line
// decides.
int LibCase(Scan&, const std::string&) { SetBit(Opt().lib.libFlags, 1, false); return 0; }
int LibPageSize(Scan&, const std::string& r) {
  unsigned long n = std::strtoul(AfterColon(r).c_str(), nullptr, 10);
  // strtoul gives 0 for a missing or unreadable number, and the page size then keeps its value.
  // "PAGESIZE:32" sets 32.
  if (n != 0) Opt().lib.libPageSize = static_cast<uint32_t>(n);
  return 0;
}

// Null handlers and Silent mean the same here as in the linker tables: the first warns, the second
// passes quietly.
const Row kLibrarian16[] = {
    {kExact, "?", nullptr},   {kExact, "BATCH", nullptr},       {kExact, "HELP", nullptr},
    {kExact, "IGNORECASE", LibIgnoreCase}, {kPrefix, "NOE", nullptr}, {kPrefix, "NOI", LibCase},
    {kPrefix, "NOL", Silent}, {kPrefix, "PAGESIZE", LibPageSize},
};


// Compiler rows.
int Model(Scan& s, const std::string& rest, int model) {
  // The memory model belongs to the whole project, so within the options of a single file the
  // switch is refused with the file-level warning.
  if (s.host->fileLevel) return 4;
  tagALL_OPT& o = Opt();
  // With the old layout and bit 0 of the library flags on, medium is turned into large.
  // modelWarned lives in the host, so the warning comes once however often the switch is repeated.
  if (model == 2 && s.host->oldLayout && (o.libraryFlags & 1u)) {
    model = 4;
    if (!s.host->modelWarned) {
      s.host->Report(1, "Switching MFC 2 project from medium to large model");
      s.host->modelWarned = true;
    }
  }
  // Stored before the rest is looked at, so a bad letter behind the model does not undo it.
  o.model.memoryModel = model;
  if (!rest.empty()) {
    // The letter sets two bits: d clears both, u sets both, w sets bit 0 and clears bit 1. "ALw"
    // thus gives model 4 with bit 0 on. Without a letter the bits keep their values.
    char c = rest[0];
    if (c == 'd') { SetBit(o.model.modelFlags, 0, false); SetBit(o.model.modelFlags, 1, false); }
    else if (c == 'u') { SetBit(o.model.modelFlags, 0, true); SetBit(o.model.modelFlags, 1, true); }
    else if (c == 'w') { SetBit(o.model.modelFlags, 0, true); SetBit(o.model.modelFlags, 1, false); }
    else { s.host->Report(2, "Unexpected character. Argument unknown"); return 5; }
    // A second letter is reported, but the model and the first letter are already in effect and
    // the run goes on.
    if (rest.size() > 1) { s.host->Report(2, "Unexpected character. Argument unknown"); return 1; }
  }
  return 0;
}
int AT(Scan& s, const std::string& r) { return Model(s, r, 0); }
int AS(Scan& s, const std::string& r) { return Model(s, r, 1); }
int AM(Scan& s, const std::string& r) { return Model(s, r, 2); }
int AC(Scan& s, const std::string& r) { return Model(s, r, 3); }
int AL(Scan& s, const std::string& r) { return Model(s, r, 4); }
// Uses the same model as AL and turns success into 1, so that RunTable warns; the codes 4 and 5
// pass unchanged.
int AH(Scan& s, const std::string& r) { int x = Model(s, r, 4); return x == 0 ? 1 : x; }
// Od turns this bit on. O1, O2, Ox and the switches that enable a single optimization turn it off
// again, so their order on the command line matters: "/Od /Og" ends with it off.
constexpr int kNoOpt = 13;  // the second byte's bit 5
int Od(Scan&, const std::string&) { Opt().optimize.optimizeMode = 0; SetBit(Opt().optimize.optimizeFlags, kNoOpt, true); return 0; }
int Size(Scan&, const std::string&) { Opt().optimize.optimizeMode = 3; return 0; }
int O1(Scan&, const std::string&) { Opt().optimize.optimizeMode = 3; SetBit(Opt().optimize.optimizeFlags, kNoOpt, false); return 0; }
// Sets the mode alone. O2 below uses the same mode, but also clears the kNoOpt bit and turns on
// bit 11.
int Speed(Scan&, const std::string&) { Opt().optimize.optimizeMode = 4; return 0; }
int O2(Scan&, const std::string&) {
  Opt().optimize.optimizeMode = 4;
  SetBit(Opt().optimize.optimizeFlags, kNoOpt, false);
  SetBit(Opt().optimize.optimizeFlags, 11, true);
  return 0;
}
int Ox(Scan&, const std::string&) {
  // The two masks cover bits 0 to 11; the higher bits keep their values except kNoOpt, which is
  // cleared next. Bit 4 and bit 11 are among them, so a later Oy or Ob0 can take its own bit out
  // again.
  Opt().optimize.optimizeFlags |= 0xFFu | 0xF00u;
  SetBit(Opt().optimize.optimizeFlags, kNoOpt, false);
  Opt().optimize.optimizeMode = 1;
  return 0;
}
int Ob0(Scan&, const std::string&) { SetBit(Opt().optimize.optimizeFlags, 11, false); return 0; }
int Ob1(Scan&, const std::string&) { SetBit(Opt().optimize.optimizeFlags, 11, true); SetBit(Opt().optimize.optimizeFlags, kNoOpt, false); return 0; }
int Oe(Scan&, const std::string&) { SetBit(Opt().optimize.optimizeFlags, 9, true); SetBit(Opt().optimize.optimizeFlags, kNoOpt, false); return 0; }
int Og(Scan&, const std::string&) { SetBit(Opt().optimize.optimizeFlags, 5, true); SetBit(Opt().optimize.optimizeFlags, kNoOpt, false); return 0; }
// One switch stands for two option bits, 6 and 7, which are turned on together.
int Ol(Scan&, const std::string&) {
  SetBit(Opt().optimize.optimizeFlags, 6, true);
  SetBit(Opt().optimize.optimizeFlags, 7, true);
  SetBit(Opt().optimize.optimizeFlags, kNoOpt, false);
  return 0;
}
int Oy(Scan&, const std::string&) { SetBit(Opt().optimize.optimizeFlags, 4, false); return 0; }
int Op(Scan&, const std::string&) { SetBit(Opt().codeGen.codeFlags, 0, false); return 0; }
// The stored number is one less than the switch's from G2 on: G2 gives 1 and G5 gives 4, while G0
// gives 0.
int Cpu(int cpu) { Opt().codeGen.targetCpu = cpu; return 0; }
int G0(Scan&, const std::string&) { return Cpu(0); }
// There is no setting of its own for this processor, so it gets that of G0 together with a
// warning.
int G1(Scan&, const std::string&) { Cpu(0); return 1; }
int G2(Scan&, const std::string&) { return Cpu(1); }
int G3(Scan&, const std::string&) { return Cpu(2); }
int G4(Scan&, const std::string&) { return Cpu(3); }
int G5(Scan&, const std::string&) { return Cpu(4); }
// The stored value is the power of two: Zp1 gives 0, Zp2 gives 1, Zp4 gives 2 and Zp8 gives 3.
int Align0(Scan&, const std::string&) { Opt().codeGen.structAlign = 0; return 0; }
int Align1(Scan&, const std::string&) { Opt().codeGen.structAlign = 1; return 0; }
int Align2(Scan&, const std::string&) { Opt().codeGen.structAlign = 2; return 0; }
int Align3(Scan&, const std::string&) { Opt().codeGen.structAlign = 3; return 0; }
// clear tells whether bits 0 and 1 of the debug flags go off with the new kind; Yd and Z7 leave
// them as they are.
int DebugKind(int kind, bool clear) {
  Opt().debug.debugInfo = kind;
  if (clear) { SetBit(Opt().debug.debugFlags, 0, false); SetBit(Opt().debug.debugFlags, 1, false); }
  return 0;
}
int Zd(Scan&, const std::string&) { return DebugKind(1, true); }
// Apart from the debug kind it also defines _DEBUG, in the same text that Defines edits.
int Yd(Scan&, const std::string&) { DebugKind(2, false); ADDGIVENDEFINE(&Var(), "_DEBUG=1"); return 0; }
int Z7(Scan&, const std::string&) { return DebugKind(3, false); }
int Zi(Scan&, const std::string&) { return DebugKind(4, true); }
int Zr(Scan&, const std::string&) { SetBit(Opt().debug.debugFlags, 2, true); return 0; }
// Applies nothing in either case. The code just chooses between the file-level warning and the
// plain one.
int Runtime(Scan& s, const std::string&) { return s.host->fileLevel ? 4 : 1; }
// "W" alone means level 1, and "W0" to "W4" give their digit. Anything else is reported as
// ignored; "WX" does not get here because its exact row stands before the prefix row.
int Warning(Scan&, const std::string& r) {
  if (r.empty()) { Opt().output.warningMode = 1; return 0; }
  if (r.size() == 1 && r[0] >= '0' && r[0] <= '4') { Opt().output.warningMode = r[0] - '0'; return 0; }
  return 1;
}
int NoWarnings(Scan&, const std::string&) { Opt().output.warningMode = 0; return 0; }
int Defines(Scan& s, const std::string& rest) {
  // The value may be attached or be the next word: "-DFOO" and "-D FOO" give the same. Next moves
  // the scan on, so the value is not read as a word of its own afterwards.
  std::string v = rest.empty() ? s.Next() : rest;
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  tagALL_VAROPT& var = Var();
  std::size_t start = 0;
  // The test is <= so that a text ending in ';' gets one last, empty pass; empty entries are
  // skipped and the missing semicolon then ends the loop.
  while (start <= v.size()) {
    std::size_t semi = v.find(';', start);
    std::string entry = v.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
    std::size_t eq = entry.find('=');
    if (eq != std::string::npos) {
      std::string name = entry.substr(0, eq), value = entry.substr(eq + 1);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      entry = name + "=" + value;
    }
    if (!entry.empty()) {
      std::string name = entry.substr(0, entry.find('='));
      char* defs = var.Text(varopt::kDefines);
      // An earlier definition of the same name is taken out in place before the new one is put at
      // the end, so the last definition on the line wins and a name is not listed twice.
      RemoveGivenDefineStr(defs, name.c_str());
      std::string now = defs;
      now += (now.empty() ? "" : "; ") + entry;
      if (now.size() > 255 || !var.SetText(varopt::kDefines, now.c_str())) return 1;
    }
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  return 0;
}
// Quotes are dropped wherever they stand, then the text is split at semicolons, spaces and tabs.
// The resource compiler tables use this handler too, so both kinds of switches fill the same
// directory list.
int Includes(Scan& s, const std::string& given) {
  std::string rest = given.empty() ? s.Next() : given, v;
  for (char c : rest)
    if (c != '"') v += c;
  tagALL_VAROPT& var = Var();
  std::string list = var.Text(varopt::kIncludeDirs);
  std::size_t start = 0;
  while (start < v.size()) {
    std::size_t e = v.find_first_of("; \t", start);
    std::string entry = v.substr(start, e == std::string::npos ? std::string::npos : e - start);
    // The list keeps its first mention of a directory; a repeat, also in other case, is skipped.
    if (!entry.empty() && rimp::FindInList(entry.c_str(), list.c_str()) < 0) {
      std::string next = list + (list.empty() ? "" : ";") + entry;
      // The list is collected in a local string and stored once at the end, so this return leaves
      // the project's directories as they were.
      if (next.size() >= 1024) { s.host->Report(2, "Input string too long"); return 1; }
      list = next;
    }
    if (e == std::string::npos) break;
    start = e + 1;
  }
  var.SetText(varopt::kIncludeDirs, list.c_str());
  return 0;
}
int Undefine(Scan& s, const std::string& rest) {
  std::string name = rest.empty() ? s.Next() : rest;
  s.host->Report(1, "Define \"" + name + "\" ignored.");
  // The message was given here with the name alone; 2 keeps RunTable from adding a second one and
  // from counting the switch as applied.
  return 2;
}
int QuickWin(Scan& s, const std::string&) {
  // The switch changes the type of the whole project, so it is refused for a single file.
  if (s.host->fileLevel) return 4;
  // A project that already has type 5 is left alone, so repeating the switch does not set its
  // options anew.
  if (Opt().targetType != 5) {
    int set = static_cast<int>(roster::Options().currentIndex);
    SETPROJECTOPTIONS(5, set);
    UPDATEVARIABLEOPTIONS();
  }
  return 0;
}
// Resource compiler rows.
int RcDefines(Scan& s, const std::string& rest) {
  // Like Defines, but it works on a local copy that is stored at the end. When the text grows over
  // 255 characters the stored defines stay unchanged, including the entries that did fit.
  std::string v = rest.empty() ? s.Next() : rest;
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  tagALL_VAROPT& var = Var();
  std::string now = var.Text(varopt::kRcDefines);
  std::size_t start = 0;
  while (start <= v.size()) {
    std::size_t semi = v.find(';', start);
    std::string entry = v.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
    if (!entry.empty()) {
      // RemoveGivenDefineStr edits its text in place, so it gets a writable, terminated copy.
      std::vector<char> buf(now.begin(), now.end());
      buf.push_back('\0');
      RemoveGivenDefineStr(buf.data(), entry.substr(0, entry.find('=')).c_str());
      now = buf.data();
      now += (now.empty() ? "" : "; ") + entry;
      if (now.size() > 255) return 1;
    }
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  return var.SetText(varopt::kRcDefines, now.c_str()) ? 0 : 1;
}
int RcLanguage(Scan& s, const std::string& rest) {
  std::string v = rest.empty() ? s.Next() : rest;
  char* end = nullptr;
  // The number is read as hexadecimal with or without "0x": "409" and "0x409" both give 1033.
  unsigned long lang = std::strtoul(v.c_str(), &end, 16);
  // Needs a test of its own: for an empty text end points to the terminator, and the check below
  // would let it pass as 0.
  if (v.empty()) { s.host->Report(2, "Unexpected end of input"); return 1; }
  if (*end) { s.host->Report(2, "Invalid number"); return 1; }
  Opt().rc.rcLanguage = static_cast<uint16_t>(lang);
  return 0;
}

// Runs the linker table inside a run of the compiler table, with the same host. An error in the
// inner run becomes 5 and so ends the outer one too.
int Link(Scan& s, const std::string& rest) {
  if (s.host->fileLevel) return 4;
  int n = 0;
  return RunTable(*s.host, Linker32(&n), n, rest, true) ? 0 : 5;
}

// Keys are compared with case, since "W" and "w" or "Gd" and "GD" are different switches. The
// first fitting row wins, so one-letter prefixes such as "W" and "F" have to stay behind the
// longer switches they would swallow, such as "WX" and "Fo".
const Row kCompiler[] = {
    {kPrefix, "AS", AS}, {kPrefix, "AC", AC}, {kPrefix, "AM", AM}, {kPrefix, "AL", AL}, {kPrefix, "AH", AH},
    {kPrefix, "AT", AT}, {kExact, "O1", O1}, {kExact, "O2", O2}, {kExact, "Oa", nullptr}, {kExact, "Ob0", Ob0},
    {kExact, "Ob1", Ob1}, {kExact, "Ob2", Ob1}, {kExact, "Oc", nullptr}, {kExact, "Od", Od}, {kExact, "Oe", Oe},
    {kPrefix, "Of", nullptr}, {kExact, "Og", Og}, {kExact, "Oi", nullptr}, {kExact, "Ol", Ol}, {kExact, "On", Ox},
    {kExact, "Oo", nullptr}, {kPrefix, "Op", Op}, {kExact, "Oq", nullptr}, {kExact, "Or", nullptr}, {kExact, "Os", Size},
    {kExact, "Ot", Speed}, {kExact, "Ov", nullptr}, {kExact, "OV", nullptr}, {kExact, "Ow", nullptr}, {kExact, "Ox", Ox},
    {kExact, "Oz", Ox}, {kExact, "O", Speed}, {kPrefix, "Oy", Oy}, {kExact, "G0", G0}, {kExact, "G1", G1},
    {kExact, "G2", G2}, {kExact, "G3", G3}, {kExact, "GA", nullptr}, {kExact, "GD", nullptr}, {kPrefix, "GE", nullptr},
    {kExact, "Gq", nullptr}, {kExact, "Gc", nullptr}, {kExact, "Gd", nullptr}, {kExact, "Ge", nullptr}, {kExact, "Gf", nullptr},
    {kPrefix, "Gs", nullptr}, {kExact, "Gn", nullptr}, {kExact, "Gp", nullptr}, {kExact, "Gr", nullptr}, {kPrefix, "Gt", nullptr},
    {kExact, "GW", nullptr}, {kExact, "Gw", nullptr}, {kPrefix, "Gx", nullptr}, {kExact, "Gy", nullptr}, {kExact, "Zr", Zr},
    {kExact, "G4", G4}, {kExact, "G5", G5}, {kExact, "GB", nullptr}, {kExact, "Gz", nullptr}, {kExact, "Gh", nullptr},
    {kPrefix, "GX", nullptr}, {kExact, "GF", nullptr}, {kPrefix, "GR", nullptr}, {kPrefix, "Gi", nullptr}, {kPrefix, "Gm", nullptr},
    {kPrefix, "Fa", nullptr}, {kPrefix, "FA", nullptr}, {kPrefix, "Fc", nullptr}, {kPrefix, "Fd", nullptr}, {kPrefix, "Fe", nullptr},
    {kPrefix, "Fl", nullptr}, {kPrefix, "Fm", nullptr}, {kPrefix, "Fo", nullptr}, {kPrefix, "Fr", nullptr}, {kPrefix, "Fp", Silent},
    {kPrefix, "FR", nullptr}, {kPrefix, "Fs", nullptr}, {kExact, "vd0", nullptr}, {kExact, "vd1", nullptr}, {kExact, "vmb", nullptr},
    {kExact, "vmg", nullptr}, {kExact, "vmm", nullptr}, {kExact, "vms", nullptr}, {kExact, "vmv", nullptr}, {kExact, "Z7", Z7},
    {kExact, "Za", nullptr}, {kExact, "Zd", Zd}, {kExact, "Ze", nullptr}, {kExact, "Zg", nullptr}, {kExact, "Zi", Zi},
    {kExact, "Zl", nullptr}, {kExact, "Zp16", nullptr}, {kExact, "Zp1", Align0}, {kExact, "Zp2", Align1}, {kExact, "Zp4", Align2},
    {kExact, "Zp8", Align3}, {kExact, "Zs", nullptr}, {kExact, "FPa", nullptr}, {kExact, "FPc87", nullptr}, {kExact, "FPc", nullptr},
    {kExact, "FPi87", nullptr}, {kExact, "FPi", nullptr}, {kExact, "Sl", nullptr}, {kExact, "Sp", nullptr}, {kExact, "St", nullptr},
    {kExact, "Ss", nullptr}, {kExact, "MA", nullptr}, {kExact, "Ta", nullptr}, {kExact, "batch", nullptr}, {kExact, "Bm", nullptr},
    {kPrefix, "Yc", nullptr}, {kExact, "Yd", Yd}, {kPrefix, "Yu", nullptr}, {kPrefix, "YX", nullptr}, {kExact, "nologo", Silent},
    {kExact, "Mq", QuickWin}, {kExact, "ND", nullptr}, {kPrefix, "NM", nullptr}, {kExact, "NQ", nullptr}, {kPrefix, "NT", nullptr},
    {kExact, "NV", nullptr}, {kPrefix, "Tc", nullptr}, {kPrefix, "Tp", nullptr}, {kExact, "WX", nullptr}, {kExact, "Zn", nullptr},
    {kPrefix, "V", nullptr}, {kPrefix, "W", Warning}, {kExact, "w", NoWarnings}, {kExact, "c", Silent}, {kPrefix, "H", nullptr},
    {kExact, "J", nullptr}, {kExact, "f", Silent}, {kExact, "Lr", nullptr}, {kPrefix, "link", Link}, {kExact, "Ln", Runtime},
    {kExact, "Ld", Runtime}, {kExact, "Lw", Runtime}, {kPrefix, "F", Runtime}, {kExact, "MD", nullptr}, {kExact, "ML", Runtime},
    {kExact, "MLd", Runtime}, {kExact, "MT", Silent}, {kExact, "LD", Runtime}, {kExact, "MDd", nullptr}, {kExact, "MLd", Runtime},
    {kExact, "MTd", Silent}, {kExact, "LDd", Runtime}, {kExact, "EP", nullptr}, {kExact, "E", nullptr}, {kExact, "C", nullptr},
    {kPrefix, "D", Defines}, {kPrefix, "I", Includes}, {kExact, "P", nullptr}, {kPrefix, "U", Undefine}, {kExact, "u", nullptr},
    {kExact, "X", nullptr}, {kPrefix, "FI", nullptr},
};

// Resource compiler rows of the old layout: bit 0 of the target is the 32-bit target, bit 3 of
// the flags the verbose listing.
int RcTarget16(Scan&, const std::string&) { SetBit(Opt().rc.rcTarget, 0, false); return 0; }
int RcQuiet(Scan&, const std::string&) { SetBit(Opt().rc.rcFlags, 3, false); return 0; }

// Compared without case. The exact one-letter rows and the prefix rows do not hide each other: "r"
// fits "r" alone, while "d" takes "dNAME=1" with its value attached.
const Row kResource[] = {
    {kExactAnyCase, "r", nullptr},      {kExactAnyCase, "l", nullptr},   {kExactAnyCase, "e", nullptr},
    {kExactAnyCase, "m", nullptr},      {kExactAnyCase, "p", nullptr},   {kExactAnyCase, "t", Silent},
    {kExactAnyCase, "k", nullptr},      {kExactAnyCase, "31", RcTarget16}, {kExactAnyCase, "30", RcTarget16},
    {kExactAnyCase, "v", RcQuiet},      {kPrefixAnyCase, "d", RcDefines}, {kPrefixAnyCase, "fo", Silent},
    {kPrefixAnyCase, "fe", nullptr},    {kPrefixAnyCase, "i", Includes}, {kExactAnyCase, "x", nullptr},
    {kExactAnyCase, "z", nullptr},      {kExactAnyCase, "NOLOGO", Silent},
};

// Here "l" has a handler, and its row is exact, so the language has to be a separate word: "/l
// 409". Written as "/l409" it fits no row and is reported as ignored.
const Row kResource32[] = {
    {kExactAnyCase, "r", nullptr},   {kExactAnyCase, "v", RcQuiet},      {kPrefixAnyCase, "d", RcDefines},
    {kPrefixAnyCase, "fo", Silent},  {kExactAnyCase, "l", RcLanguage},   {kPrefixAnyCase, "i", Includes},
    {kExactAnyCase, "x", nullptr},   {kExactAnyCase, "c", nullptr},      {kExactAnyCase, "NOLOGO", Silent},
};

// Compared with case, unlike the 32-bit linker table. Machine, Out and Subsystem are shared with
// that table, so the librarian's output name lands in the same field of the host.
const Row kLibrarian32[] = {
    {kExact, "?", nullptr},          {kPrefix, "DEBUGTYPE:", nullptr}, {kPrefix, "DEF:", nullptr},
    {kPrefix, "EXPORT:", nullptr},   {kPrefix, "EXTRACT:", nullptr},   {kPrefix, "INCLUDE:", nullptr},
    {kPrefix, "LIST", nullptr},      {kPrefix, "MACHINE:", Machine},   {kPrefix, "NAME:", nullptr},
    {kExact, "NOLOGO", Silent},      {kPrefix, "OUT:", Out},           {kPrefix, "REMOVE:", nullptr},
    {kPrefix, "SUBSYSTEM:", Subsystem}, {kExact, "VERBOSE", nullptr},
};

}  // namespace linktables_detail

// Expects the name without ".lib" and compares without case. A name the table does not hold gives
// 1, the class of libraries that become members.
int LibraryClass(const char* name) {
  for (const auto& l : linktables_detail::kLibraries)
    if (_stricmp(l.name, name) == 0) return l.cls;
  return 1;
}
int LibraryTableSize() { return static_cast<int>(sizeof linktables_detail::kLibraries / sizeof linktables_detail::kLibraries[0]); }
// The index is not checked; it must be from 0 to LibraryTableSize() - 1. cls may be null when the
// class is not wanted.
const char* LibraryName(int index, int* cls) {
  if (cls) *cls = linktables_detail::kLibraries[index].cls;
  return linktables_detail::kLibraries[index].name;
}

// This and the functions below hand out tables of static storage: the pointer stays valid and must
// not be freed. The count is needed because the tables have no closing row.
const Row* Linker32(int* count) {
  *count = static_cast<int>(sizeof linktables_detail::kLinker32 / sizeof(Row));
  return linktables_detail::kLinker32;
}
const Row* Linker16(int* count) {
  *count = static_cast<int>(sizeof linktables_detail::kLinker16 / sizeof(Row));
  return linktables_detail::kLinker16;
}
const Row* Librarian16(int* count) {
  *count = static_cast<int>(sizeof linktables_detail::kLibrarian16 / sizeof(Row));
  return linktables_detail::kLibrarian16;
}
const Row* Resource(int* count) {
  *count = static_cast<int>(sizeof linktables_detail::kResource / sizeof(Row));
  return linktables_detail::kResource;
}
const Row* Librarian32(int* count) {
  *count = static_cast<int>(sizeof linktables_detail::kLibrarian32 / sizeof(Row));
  return linktables_detail::kLibrarian32;
}

const Row* Resource32(int* count) {
  *count = static_cast<int>(sizeof linktables_detail::kResource32 / sizeof(Row));
  return linktables_detail::kResource32;
}

const Row* Compiler(int* count) {
  *count = static_cast<int>(sizeof linktables_detail::kCompiler / sizeof(Row));
  return linktables_detail::kCompiler;
}

// Goes through the rows in order and returns the first that fits, which makes the order of a table
// part of its meaning. Null means an unknown switch.
const Row* Match(const Row* rows, int count, const std::string& sw) {
  for (int i = 0; i < count; ++i)
    if (linktables_detail::Matches(rows[i], sw)) return &rows[i];
  return nullptr;
}

// Gives a handler the value that stands in the word behind its switch and moves the position past
// it. For "-D FOO -c" it returns "FOO", and RunTable goes on at "-c".
std::string Scan::Next() {
  const std::string& t = *text;
  std::size_t i = position;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  // At the end of the text or before another switch there is no value. The position is not moved
  // then, so the following switch is still read on its own.
  if (i >= t.size() || t[i] == '-' || t[i] == '/') return std::string();
  std::size_t e = i;
  while (e < t.size() && t[e] != ' ' && t[e] != '\t') ++e;
  position = e;
  return t.substr(i, e - i);
}

// Reads text word by word and returns false when a word ended the run; what earlier words changed
// remains in effect. applied may be null and otherwise gets the number of words that returned 0,
// also after a stop.
bool RunTable(Host& host, const Row* rows, int count, const std::string& text, bool libraryWords, int* applied) {
  Scan scan{&host};
  scan.text = &text;
  // Runs can be nested, as Link does, so the former host is kept instead of assuming null.
  Host* outer = linktables_detail::g_host;
  linktables_detail::g_host = &host;
  // Puts the former host back on every way out, the early return in the switch included. Without
  // it Opt and Var would go on writing to the host of a finished run.
  struct Restore {
    Host* h;
    ~Restore() { linktables_detail::g_host = h; }
  } restore{outer};
  // A reference and not a copy: when a handler calls Next, the loop continues behind the word it
  // took.
  std::size_t& i = scan.position;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size()) break;
    std::size_t e = i;
    while (e < text.size() && text[e] != ' ' && text[e] != '\t') ++e;
    std::string word = text.substr(i, e - i);
    // Must be set before the handler runs, because Next starts looking from here.
    i = e;
    int r;
    bool isSwitch = word[0] == '-' || word[0] == '/';
    if (isSwitch) {
      std::string sw = word.substr(1);
      const Row* row = Match(rows, count, sw);
      // The handler gets what follows the key: "-DFOO=1" with the key "D" hands over "FOO=1". An
      // unknown switch and a row without a handler both count as 1, so they give the same warning.
      r = row && row->handler ? row->handler(scan, sw.substr(std::strlen(row->key))) : 1;
      // Machine returns 5 too but has reported its own error, so the handler's address tells the
      // two apart.
      if (r == 5 && row && row->handler == linktables_detail::Mac)
        host.Report(2, "Macintosh switches (\"" + sw + "\") not supported.");
    } else {
      // Where library words are not allowed, a word without '-' or '/' is reported as an ignored
      // name.
      r = libraryWords ? linktables_detail::LibraryWord(scan, word) : 1;
    }
    switch (r) {
      case 0: ++scan.applied; break;
      case 1: host.Report(1, (isSwitch ? "Argument \"" : "Name \"") + (isSwitch ? word.substr(1) : word) + "\" ignored."); break;
      case 3: host.Report(1, "Define \"" + word + "\" ignored."); break;
      case 4: host.Report(1, "File-level option \"" + word.substr(isSwitch ? 1 : 0) + "\" ignored."); break;
      case 5: if (applied) *applied = scan.applied; return false;
      // Code 2 ends up here: the handler has told the user already, and the word is not counted.
      default: break;
    }
  }
  if (applied) *applied = scan.applied;
  return true;
}

}  // namespace mslink
