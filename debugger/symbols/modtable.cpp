// The table of symbolic modules and the debug INI file (sym/modtable.h).
#include "sym/modtable.h"

#include "dbg/viewmgr.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <list>

#include "dbg/kernel.h"
#include "dbg/win32dbg.h"
#include "sym/symread.h"

namespace DbgIni {
namespace {
// The words of one INI keyword, in upper case: those holding * or ? in wild, in file order, the
// others in plain, kept sorted so that DiMatch can search by halves.
struct PatternList {
  std::vector<std::string> wild, plain;
};
PatternList di_nostep, di_ignore;
bool di_extpub = false;

std::string DiUpper(std::string s) {
  for (char& c : s) c = char(toupper(uint8_t(c)));
  return s;
}
// 0 match, <0 the pattern orders before the name, >0 after.
int DiCompare(const std::string& pattern, const std::string& name) {
  // The star test stands before the end-of-pattern and end-of-name tests, so a star also matches
  // an empty rest: "MOD*" matches "MOD". What follows a star is not compared. A ? needs a real
  // character: "MO?" matches "MOD", but against "MO" it gives 1.
  for (size_t i = 0;; ++i) {
    if (i == pattern.size() && i == name.size()) return 0;
    if (i < pattern.size() && pattern[i] == '*') return 0;
    if (i == pattern.size()) return -1;
    if (i == name.size()) return 1;
    if (pattern[i] == '?' || pattern[i] == name[i]) continue;
    return uint8_t(pattern[i]) < uint8_t(name[i]) ? -1 : 1;
  }
}
bool DiMatch(const PatternList& l, const std::string& name) {
  // The stored words are in upper case, so raising the name makes the match independent of case.
  std::string n = DiUpper(name);
  for (const auto& p : l.wild)
    if (DiCompare(p, n) == 0) return true;
  return std::binary_search(l.plain.begin(), l.plain.end(), n);
}
// The word must already be in upper case. Inserting at the upper bound keeps plain sorted;
// appending there would break the binary search in DiMatch.
void DiAdd(PatternList& l, const std::string& word) {
  if (word.find_first_of("*?") != std::string::npos)
    l.wild.push_back(word);
  else
    l.plain.insert(std::upper_bound(l.plain.begin(), l.plain.end(), word), word);
}
}  // namespace

// Splits the text at blanks and control characters, then reads the words as keyword and argument
// pairs. Both lists are emptied first, so each call replaces the patterns of the one before and an
// empty text leaves none.
void LoadText(const std::string& text) {
  di_nostep = PatternList{};
  di_ignore = PatternList{};
  std::vector<std::string> words;
  std::string w;
  for (char c : text) {
    if (uint8_t(c) <= 32) {
      if (!w.empty()) words.push_back(DiUpper(w)), w.clear();
      continue;
    }
    w += c;
    // A word is closed at 259 characters; the characters after that start a new word.
    if (w.size() == 259) words.push_back(DiUpper(w)), w.clear();
  }
  if (!w.empty()) words.push_back(DiUpper(w));
  for (size_t i = 0; i < words.size(); ++i) {
    // EXTPUB stands alone and takes no argument, so the next word is read as a keyword again.
    if (words[i] == "EXTPUB") {
      di_extpub = true;
      continue;
    }
    // A keyword that ends the text without an argument is dropped.
    if (i + 1 >= words.size()) break;
    if (words[i] == "NOSTEP")
      DiAdd(di_nostep, words[i + 1]);
    else if (words[i] == "IGNORE")
      DiAdd(di_ignore, words[i + 1]);
    // Steps over the argument, also after a keyword that is not known, so that the argument is not
    // taken for a keyword itself.
    ++i;
  }
}

// Tries the directories of a list separated by semicolons, in order. The first QDBC.INI that opens
// is the only one read; when none opens, an empty text clears the pattern lists.
void Load(const std::string& dirs) {
  size_t at = 0;
  while (at <= dirs.size()) {
    size_t semi = dirs.find(';', at);
    std::string dir = dirs.substr(at, semi == std::string::npos ? std::string::npos : semi - at);
    // One past the end after the last directory, which ends the loop; a position equal to the size
    // still gets one pass, with an empty directory.
    at = semi == std::string::npos ? dirs.size() + 1 : semi + 1;
    if (dir.empty()) continue;
    if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
    std::string path = dir + "QDBC.INI";
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) continue;
    std::string text;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) text.append(buf, got);
    CloseHandle(h);
    LoadText(text);
    return;
  }
  LoadText("");
}

// strnlen stops at len or at an earlier NUL, so the name needs no terminator within its len
// characters.
bool IsIgnored(int len, const char* name) { return DiMatch(di_ignore, std::string(name, strnlen(name, size_t(len)))); }
bool IsNoStep(int len, const char* name) { return DiMatch(di_nostep, std::string(name, strnlen(name, size_t(len)))); }
bool ExtPub() { return di_extpub; }
}  // namespace DbgIni

namespace ModTable {
namespace {
// Module records by number. Slots 0 and kNone are the head and tail of a doubly linked list
// through next and prev; the modules fill slots 1 to mt_count without gaps, and RemoveSymbolFile
// closes the gap it makes.
std::vector<SymModuleRec> mt_slots(kNone + 1);
std::vector<bool> mt_used(kNone + 1, false);
uint16_t mt_count = 0;
// The address kind of module 1. LoadSymbols skips later modules of another kind, so the table
// holds one kind at a time.
uint8_t mt_addr_kind = dbg::AddrFlat;
struct MtCacheEntry {
  uint16_t module;
  uint16_t source;
};
// The modules FindByAddr found lately, at most 10. It holds module numbers, so it must be emptied
// whenever modules are renumbered or moved to other addresses.
std::vector<MtCacheEntry> mt_cache;
// Gives GetProcName something lasting to refer to when there is no such procedure.
const std::string mt_empty;
uint16_t mt_current = 0;

// Accepts 0 and kNone, the two list ends, besides the loaded modules.
void MtCheck(uint16_t m) { Win32Dbg::Require(m <= mt_count || m == kNone, 0, "Index out of module list"); }

// An address as a number that orders the addresses of the program: in real mode the physical
// address (segment * 16 + offset), so that a normalised address (its offset below 16) still falls
// between a segment's start and end; else the selector above the offset.
uint64_t MtOrder(const dbg::TargetAddrRec& a) {
  // Two spellings of one real-mode address give the same number: 1000:0014 and 1001:0004 are both
  // 0x10014.
  if (a.tag == dbg::AddrSegmented && !TargetArith::ProtectedRules())
    return uint64_t(a.segment) * 16u + (a.offset & 0xFFFF);
  return Kernel::AddrToLinear(a);
}

// True when a segment of the module holds the address. Flat addresses are compared with any form;
// otherwise the two tags must agree.
bool MtContains(const SymModuleRec& r, const dbg::TargetAddrRec& a) {
  for (const auto& s : r.segments) {
    if (s.size == 0) continue;
    if (s.start.tag != a.tag && !(s.start.tag == dbg::AddrFlat || a.tag == dbg::AddrFlat)) continue;
    uint64_t lo = MtOrder(s.start), x = MtOrder(a);
    // The end is exclusive, so adjoining segments do not both claim an address. The absent flag
    // hides a module only when it belongs to an overlay; an absent module of overlay 0 is still
    // found.
    if (x >= lo && x < lo + s.size) return (r.flags & 1) == 0 || r.overlay == 0 ? true : false;
  }
  return false;
}

// Inserts procedures in start order with a moving cursor: a new record goes before records with
// the same start.
void MtSortedInsert(std::list<ProcEntryRec>& l, std::list<ProcEntryRec>::iterator& cursor, ProcEntryRec rec) {
  // The cursor stays on the last inserted record, so input that is nearly in order needs few
  // steps. With starts 10 and 30 and the cursor on 30, a start of 20 finds 10 before it and goes
  // in between. The cursor has no meaning while the list is empty; the first insertion sets it.
  uint32_t x = Kernel::AddrToLinear(rec.readStart);
  auto start = [](const ProcEntryRec& p) { return Kernel::AddrToLinear(p.readStart); };
  if (l.empty()) {
    cursor = l.insert(l.end(), rec);
    return;
  }
  auto it = cursor;
  if (start(*it) < x) {
    auto nx = std::next(it);
    while (nx != l.end() && start(*nx) < x) it = nx++;
    cursor = l.insert(std::next(it), rec);
  } else {
    while (it != l.begin() && start(*std::prev(it)) >= x) --it;
    cursor = l.insert(it, rec);
  }
}
}  // namespace

void Init() { Reset(); }

void Reset() {
  for (auto& s : mt_slots) s = SymModuleRec{};
  std::fill(mt_used.begin(), mt_used.end(), false);
  // The two list ends count as used for good and are linked to each other, which is the empty list
  // that LoadSymbols appends to.
  mt_used[0] = mt_used[kNone] = true;
  mt_slots[0].next = kNone;
  mt_slots[kNone].prev = 0;
  mt_count = 0;
  mt_current = 0;
  mt_cache.clear();
}

uint16_t LastModule() { return mt_count; }
// Null for a slot that is not in use. Module 0 answers the head slot, not null, so callers that
// want a real module must exclude it.
const SymModuleRec* Get(uint16_t module) {
  MtCheck(module);
  return mt_used[module] ? &mt_slots[module] : nullptr;
}

// The language code is the position of the extension in kExt: "X.CPP" gives 6. A missing or
// unknown extension gives 0, the same as "C".
uint8_t LanguageOfName(const std::string& name) {
  size_t dot = name.find_last_of('.');
  size_t slash = name.find_last_of("\\/");
  // A dot before the last slash belongs to a directory name and is no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return 0;
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = char(toupper(uint8_t(c)));
  static const char* const kExt[] = {"C", "MOD", "ASM", "PAS", "FOR", "BAS", "CPP", "CXX"};
  for (uint8_t i = 0; i < 8; ++i)
    if (ext == kExt[i]) return i;
  return 0;
}

// Appends the modules of an opened symbol file to the table and answers how many were added.
// Modules that are ignored, have no name or no source file, or differ from the table in address
// kind are passed over, so a module's number here can differ from its number in the file, which
// fileModuleNo keeps.
uint16_t LoadSymbols(uint32_t symbolFile, uint16_t moduleCount, const std::function<void(const std::string&)>& report) {
  Kernel::WriteFixedMsg(8);
  uint16_t before = mt_count;
  for (uint16_t i = 1; i <= moduleCount; ++i) {
    uint16_t s = uint16_t(mt_count + 1);
    if (s >= kNone) return 0;
    SymRead::ModuleDesc d;
    if (!SymRead::ModuleInfo(i, &d)) continue;
    std::vector<std::string> sources = SymRead::SourceFileNames(i);
    uint8_t kind = uint8_t(SymRead::ModuleAddrKind(i));
    if (DbgIni::IsIgnored(int(d.name.size()), d.name.c_str()) || d.name.empty() || sources.empty() ||
        (s > 1 && kind != mt_addr_kind))
      continue;
    if (report) report("Reading symbolic information: " + d.name + "...");
    // The first module of an empty table sets the kind that all later ones must have.
    if (s == 1) mt_addr_kind = kind;
    SymModuleRec rec;
    rec.symbolFile = symbolFile;
    rec.fileModuleNo = i;
    rec.name = d.name;
    rec.overlay = d.overlay;
    rec.addrKind = kind;
    rec.flags = 3;  // absent until relocated, steppable
    for (size_t k = 0; k < d.segs.size(); ++k) {
      SegmentRec sr;
      sr.segment = d.segs[k].first;
      sr.readStart = SymRead::TranslateSegment(d.segs[k].first, d.segs[k].second);
      // The segment number of the symbol file is put back over whatever the translation left
      // there; the offset stays translated.
      sr.readStart.segment = d.segs[k].first;
      if (kind == 3) sr.readStart.tag = dbg::AddrSegmented;  // a 16-bit module's segment:offset
      // Until RelocateModule runs, the working address equals the address as read.
      sr.start = sr.readStart;
      sr.size = d.sizes[k];
      rec.segments.push_back(sr);
    }
    for (const auto& n : sources) rec.sources.push_back({n, 0});
    rec.language = LanguageOfName(sources.front());
    std::list<ProcEntryRec> sorted;
    std::list<ProcEntryRec>::iterator cursor;
    uint32_t lastStart = 0;
    bool any = false;
    for (const auto& p : SymRead::ModuleProcedures(i)) {
      dbg::TargetAddrRec at = SymRead::TranslateSegment(p.segment, p.offset);
      if (any && at.offset == lastStart) break;
      ProcEntryRec e;
      e.readStart = at;
      e.readStart.segment = p.segment;
      if (kind == 3) e.readStart.tag = dbg::AddrSegmented;
      e.start = e.readStart;
      // the calling form the call list walks by: 1 (near) for a procedure without flags, else 0
      e.kind = p.flags == 0 ? 1 : 0;
      e.symbol = p.pos;
      e.name = p.name;
      MtSortedInsert(sorted, cursor, e);
      lastStart = at.offset;
      any = true;
    }
    rec.procs.assign(sorted.begin(), sorted.end());
    // The new module goes in before the tail: its prev is taken from the tail first, since the
    // tail is then pointed at the new slot. mt_count grows last, once the slot is filled and
    // linked.
    rec.prev = mt_slots[kNone].prev;
    rec.next = kNone;
    mt_slots[s] = std::move(rec);
    mt_used[s] = true;
    mt_slots[mt_slots[s].prev].next = s;
    mt_slots[kNone].prev = s;
    mt_count = s;
  }
  // A module is steppable when NOSTEP does not name it and it has code.
  for (uint16_t m = uint16_t(before + 1); m <= mt_count; ++m) {
    SymModuleRec& r = mt_slots[m];
    // GetTotalSize reads the segments from the slot, so this pass can only run once the records
    // are in the table.
    bool step = !DbgIni::IsNoStep(int(r.name.size()), r.name.c_str()) && GetTotalSize(m) != 0;
    r.flags = uint8_t((r.flags & ~2) | (step ? 2 : 0));
  }
  return uint16_t(mt_count - before);
}

// The key names the symbol file from here on: it goes to SymRead and into each module's
// symbolFile. A status other than 0 means that the open failed and no module was added.
uint16_t LoadSymbolFile(const std::string& name, uint32_t key, uint8_t* status) {
  uint16_t count = 0;
  int result = 0;
  std::string n = name.substr(0, 259);
  SymRead::OpenSymbolFile(int(n.size()), n.c_str(), 0, uint16_t(key), 1, &count, &result);
  *status = uint8_t(result);
  if (result != 0) return 0;
  return LoadSymbols(key, count, nullptr);
}

// Moves all modules of a symbol file to the address where its image was loaded and marks those
// outside overlays present. Key 0 is refused through failed.
void RelocateModule(uint32_t symbolFile, uint32_t loadBase, bool* failed) {
  *failed = symbolFile == 0;
  if (*failed) return;
  mt_cache.clear();
  SymRead::SetLoadBase(uint16_t(symbolFile), 0, loadBase);
  MarkFileAbsent(symbolFile, false);
  uint32_t imageBase = SymRead::SelectSymbolFile(uint16_t(symbolFile)) ? SymRead::Current()->imageBase : 0;
  // With an image base of 0x400000 and a load base of 0x500000 the delta is 0x100000, so a start
  // read as 0x401000 becomes 0x501000. A load base of 0 means no shift.
  int64_t delta = loadBase ? int64_t(loadBase) - int64_t(imageBase) : 0;
  for (uint16_t m = 1; m <= mt_count; ++m) {
    SymModuleRec& r = mt_slots[m];
    if (r.symbolFile != symbolFile) continue;
    // Computed from readStart, never from the old start, so relocating a second time does not add
    // up the shifts. The result is flat even when the address read was segmented.
    for (auto& s : r.segments) s.start = dbg::FlatAddr(uint32_t(int64_t(s.readStart.offset) + delta));
    for (auto& p : r.procs) p.start = dbg::FlatAddr(uint32_t(int64_t(p.readStart.offset) + delta));
    // FindProcInModule needs ascending starts. The stable sort keeps procedures with equal starts
    // in their order.
    std::stable_sort(r.procs.begin(), r.procs.end(),
                     [](const ProcEntryRec& a, const ProcEntryRec& b) { return a.start.offset < b.start.offset; });
  }
}

// Takes a symbol file's modules out of the table, moves the later ones down and closes the file.
// Later modules get new numbers, so module numbers and indexes held elsewhere no longer fit.
void RemoveSymbolFile(uint32_t symbolFile, bool* failed) {
  *failed = symbolFile == 0;
  if (*failed) return;
  uint16_t first = 0;
  for (uint16_t m = mt_slots[0].next; m != kNone; m = mt_slots[m].next) {
    if (mt_slots[m].symbolFile == symbolFile) {
      first = m;
      break;
    }
  }
  Win32Dbg::Require(first != 0, 0, "No module for this overlay");
  // LoadSymbols appends the modules of a file one after another, so they form one run of numbers
  // from first to last.
  uint16_t last = first;
  while (mt_slots[last].next != kNone && mt_slots[mt_slots[last].next].symbolFile == symbolFile) last = mt_slots[last].next;
  uint16_t before = mt_slots[first].prev, after = mt_slots[last].next;
  uint16_t run = uint16_t(last - first + 1);
  for (uint16_t m = first; m <= last; ++m) {
    mt_slots[m] = SymModuleRec{};
    mt_used[m] = false;
  }
  mt_slots[before].next = after;
  mt_slots[after].prev = before;
  // Links are corrected before the records move. With modules 1 to 5 and 2 to 3 removed, run is 2:
  // module 1 is first linked to 4, which becomes 2, then slot 4 moves to 2 and slot 5 to 3. The
  // tail number kNone must stay as it is.
  auto renumber = [&](uint16_t& link) {
    if (link != kNone && link > last) link = uint16_t(link - run);
  };
  for (uint16_t m = 0; m <= mt_count; ++m) {
    if (!mt_used[m]) continue;
    renumber(mt_slots[m].next);
    renumber(mt_slots[m].prev);
  }
  // The tail slot lies outside the loop over 0 to mt_count, so its link is corrected on its own.
  renumber(mt_slots[kNone].prev);
  // Ascending order matters: each record moves into a slot that is already free.
  for (uint16_t m = uint16_t(last + 1); m <= mt_count; ++m) {
    mt_slots[m - run] = std::move(mt_slots[m]);
    mt_used[m - run] = true;
    mt_slots[m] = SymModuleRec{};
    mt_used[m] = false;
  }
  mt_count = uint16_t(mt_count - run);
  mt_cache.clear();
  SymRead::CloseSymbolFile(uint16_t(symbolFile));
}

void MarkFileAbsent(uint32_t symbolFile, bool absent) {
  for (uint16_t m = 1; m <= mt_count; ++m) {
    SymModuleRec& r = mt_slots[m];
    // Modules of an overlay keep their flag here; SetAbsentByOverlay changes it for them.
    if (r.symbolFile == symbolFile && r.overlay == 0) r.flags = uint8_t(absent ? (r.flags | 1) : (r.flags & ~1));
  }
}

// Answers an index with the module in the low 16 bits and the source number in the high 16: module
// 5 with source 1 is 0x00010005. The source is always given as 1; FindSourceOfAddr finds the real
// one. 0 means that no module holds the address.
void FindByAddr(dbg::TargetAddrRec a, uint32_t* index) {
  TargetArith::Normalize(a);
  for (size_t i = 0; i < mt_cache.size(); ++i) {
    uint16_t m = mt_cache[i].module;
    // A remembered module is tested again, so an entry is only a hint about where to look first.
    if (m <= mt_count && mt_used[m] && MtContains(mt_slots[m], a)) {
      std::swap(mt_cache[0], mt_cache[i]);
      *index = mt_cache[0].module | uint32_t(mt_cache[0].source) << 16;
      return;
    }
  }
  for (uint16_t m = mt_slots[0].next; m != kNone; m = mt_slots[m].next) {
    if (GetTotalSize(m) == 0 || !MtContains(mt_slots[m], a)) continue;
    uint16_t source = 1;
    // Only modules outside overlays are remembered. New entries go in front, and the eleventh
    // pushes out the last.
    if (mt_slots[m].overlay == 0) {
      mt_cache.insert(mt_cache.begin(), {m, source});
      if (mt_cache.size() > 10) mt_cache.pop_back();
    }
    *index = m | uint32_t(source) << 16;
    return;
  }
  *index = 0;
}

// Answers the last procedure that starts at or below the address, without looking at lengths: with
// starts 0x100, 0x180 and 0x200, address 0x1A0 gives 1. An address below the first start gives 0,
// and one past the last start gives the last procedure. The module number is not checked here.
void FindProcInModule(dbg::TargetAddrRec a, uint16_t module, uint16_t* proc) {
  const SymModuleRec& r = mt_slots[module];
  if (r.procs.empty()) {
    *proc = kNoProc;
    return;
  }
  // procedures by their starts in address order (a 16-bit module's are segment:offset)
  const uint64_t x = MtOrder(a);
  auto at = [&](size_t n) { return MtOrder(r.procs[n].start); };
  size_t p = 0;
  while (p + 1 < r.procs.size() && x >= at(p + 1) && at(p) < at(p + 1)) ++p;
  *proc = uint16_t(p);
}

void FindProc(dbg::TargetAddrRec a, uint32_t* index, uint16_t* proc) {
  FindByAddr(a, index);
  uint16_t m = uint16_t(*index & 0xFFFF);
  if (m == 0) {
    *proc = kNoProc;
    return;
  }
  FindProcInModule(a, m, proc);
}

// Compares without regard to case; the lowest module number wins, and 0 means none.
void FindByName(const std::string& name, uint16_t* module) {
  *module = 0;
  for (uint16_t m = 1; m <= mt_count; ++m)
    if (mt_used[m] && lstrcmpiA(mt_slots[m].name.c_str(), name.c_str()) == 0) {
      *module = m;
      return;
    }
}

bool IsSteppable(uint16_t module) { return module <= mt_count && mt_used[module] && (mt_slots[module].flags & 2); }

// The number is not checked, so callers pass a slot number they know to be good. The sum is 64
// bits wide.
uint64_t GetTotalSize(uint16_t module) {
  uint64_t n = 0;
  for (const auto& s : mt_slots[module].segments) n += s.size;
  return n;
}

// The reference points into the module's record and holds only until the table changes.
const std::string& GetProcName(uint16_t module, uint16_t proc) {
  if (module > mt_count || !mt_used[module] || proc >= mt_slots[module].procs.size()) return mt_empty;
  return mt_slots[module].procs[proc].name;
}

void SetCurrentModule(uint16_t module) { mt_current = module; }
// Answers 0 when the chosen number lies beyond the table, as after modules were removed.
uint16_t CurrentModule() { return mt_current <= mt_count ? mt_current : 0; }

namespace {
ProjectModuleSink mt_projectSink = nullptr;
}  // namespace

void SetProjectModuleSink(ProjectModuleSink sink) { mt_projectSink = sink; }

// Hands every module to the sink, one record each, under the wait cursor; does nothing while no
// sink is set.
void FillProjectModuleList() {
  if (!mt_projectSink) return;
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  for (uint16_t m = 1; m <= mt_count; ++m) {
    if (!mt_used[m]) continue;
    const SymModuleRec& r = mt_slots[m];
    ProjectModule rec;
    rec.module = m;
    rec.source = r.sources.empty() ? r.name : r.sources.front().name;
    // Zeroed, so the name is an empty string if the call writes nothing.
    char file[260] = {};
    SymRead::GetSymbolFileName(uint16_t(r.symbolFile), sizeof file, file);
    rec.symbolFile = file;
    rec.absent = (r.flags & 1) != 0;
    mt_projectSink(rec);
  }
  SetCursor(old);
}

// kNone passes MtCheck but lies above mt_count, so both list ends answer false. The source half of
// the index is not checked.
bool IsValid(uint32_t index) {
  uint16_t m = uint16_t(index & 0xFFFF);
  MtCheck(m);
  return m != 0 && m <= mt_count && mt_used[m];
}
bool SameIndex(uint32_t a, uint32_t b) { return a == b; }
// Indexes are plain numbers, so there is nothing to give back.
void Release(uint32_t) {}

// Walks the list together with Next. Both answer source 1 of a module, and at the end kNone alone,
// with nothing in the high half.
uint32_t First() {
  uint16_t m = mt_slots[0].next;
  return m == kNone ? kNone : (m | 1u << 16);
}
uint32_t Next(uint32_t index) {
  uint16_t m = uint16_t(index & 0xFFFF);
  if (m == kNone || !IsValid(index)) return kNone;
  uint16_t n = mt_slots[m].next;
  return n == kNone ? kNone : (n | 1u << 16);
}

std::string GetFileName(uint32_t index) { return IsValid(index) ? mt_slots[index & 0xFFFF].name : std::string(); }

std::string GetSourceName(uint32_t index) {
  if (!IsValid(index)) return "";
  const SymModuleRec& r = mt_slots[index & 0xFFFF];
  if (r.sources.empty()) return "";
  size_t s = index >> 16;
  // A source number of 0, as FindByFileModule leaves it, or one past the list falls back to the
  // first source.
  if (s < 1 || s > r.sources.size()) s = 1;
  return r.sources[s - 1].name.empty() ? r.name : r.sources[s - 1].name;
}

// Makes the source list longer when needed; entries added in between have no name, and
// GetSourceName answers the module name for them. The state starts again at 0.
void SetSourceName(uint32_t index, const std::string& name) {
  if (!IsValid(index)) return;
  SymModuleRec& r = mt_slots[index & 0xFFFF];
  size_t s = index >> 16;
  if (s < 1) s = 1;
  if (r.sources.size() < s) r.sources.resize(s);
  r.sources[s - 1].name = name.substr(0, 259);
  r.sources[s - 1].state = 0;
  // Only the first source decides the language, as in LoadSymbols.
  if (s == 1) r.language = LanguageOfName(name);
}

uint8_t GetSourceState(uint32_t index) {
  if (!IsValid(index)) return 0;
  const SymModuleRec& r = mt_slots[index & 0xFFFF];
  size_t s = index >> 16;
  // Unlike GetSourceName there is no fallback: source 0 or one past the list answers 0.
  return s >= 1 && s <= r.sources.size() ? r.sources[s - 1].state : 0;
}
void SetSourceState(uint32_t index, uint8_t state) {
  if (!IsValid(index)) return;
  SymModuleRec& r = mt_slots[index & 0xFFFF];
  size_t s = index >> 16;
  if (s >= 1 && s <= r.sources.size()) r.sources[s - 1].state = state;
}

const std::vector<SegmentRec>* GetSegments(uint32_t index) {
  return IsValid(index) ? &mt_slots[index & 0xFFFF].segments : nullptr;
}
uint16_t GetSegmentCount(uint32_t index) {
  return IsValid(index) ? uint16_t(mt_slots[index & 0xFFFF].segments.size()) : 0;
}
// Segments count from 0; a bad index or number gives the zero address.
dbg::TargetAddrRec GetSegmentAddr(uint32_t index, uint16_t n) {
  dbg::TargetAddrRec a;
  TargetArith::SetZero(a);
  if (IsValid(index) && n < mt_slots[index & 0xFFFF].segments.size()) a = mt_slots[index & 0xFFFF].segments[n].start;
  return a;
}
uint16_t GetSegmentSize(uint32_t index, uint16_t n) {
  if (!IsValid(index) || n >= mt_slots[index & 0xFFFF].segments.size()) return 0;
  // Only the low 16 bits of the size: 0x12345 gives 0x2345. GetTotalSize adds up the full sizes.
  return uint16_t(mt_slots[index & 0xFFFF].segments[n].size & 0xFFFF);
}
// On false, out is left untouched.
bool GetBaseAddr(uint32_t index, dbg::TargetAddrRec* out) {
  if (!IsValid(index) || mt_slots[index & 0xFFFF].segments.empty()) return false;
  *out = mt_slots[index & 0xFFFF].segments[0].start;
  return true;
}
uint32_t GetSymbolFile(uint32_t index) { return IsValid(index) ? mt_slots[index & 0xFFFF].symbolFile : 0; }
uint16_t GetFileModuleNo(uint32_t index) { return IsValid(index) ? mt_slots[index & 0xFFFF].fileModuleNo : 0; }
uint16_t GetOverlay(uint32_t index) { return IsValid(index) ? mt_slots[index & 0xFFFF].overlay : 0; }
uint8_t GetLanguage(uint32_t index) { return IsValid(index) ? mt_slots[index & 0xFFFF].language : 0; }
void SetLanguage(uint32_t index, uint8_t language) {
  if (IsValid(index)) mt_slots[index & 0xFFFF].language = language;
}
uint16_t GetProcCount(uint32_t index) { return IsValid(index) ? uint16_t(mt_slots[index & 0xFFFF].procs.size()) : 0; }

namespace {
// Procedures count from 0. The pointer leads into the module's record and must not be kept across
// a change of the table.
const ProcEntryRec* MtProc(uint32_t index, uint16_t n) {
  if (!IsValid(index) || n >= mt_slots[index & 0xFFFF].procs.size()) return nullptr;
  return &mt_slots[index & 0xFFFF].procs[n];
}
dbg::TargetAddrRec MtNil() {
  dbg::TargetAddrRec a;
  TargetArith::SetNil(a);
  return a;
}
}  // namespace

uint8_t GetProcKind(uint32_t index, uint16_t n) {
  const ProcEntryRec* p = MtProc(index, n);
  // LoadSymbols gives out only 0 and 1, so 3 tells a missing procedure apart.
  return p ? p->kind : 3;
}
dbg::TargetAddrRec GetProcStart(uint32_t index, uint16_t n) {
  const ProcEntryRec* p = MtProc(index, n);
  return p ? p->start : MtNil();
}
// The start as read from the symbol file, which relocation leaves alone.
dbg::TargetAddrRec GetProcOrigStart(uint32_t index, uint16_t n) {
  const ProcEntryRec* p = MtProc(index, n);
  return p ? p->readStart : MtNil();
}
uint32_t GetProcSymbol(uint32_t index, uint16_t n) {
  const ProcEntryRec* p = MtProc(index, n);
  return p ? p->symbol : 0;
}
bool GetProcRecord(uint32_t index, uint16_t n, ProcEntryRec* out) {
  const ProcEntryRec* p = MtProc(index, n);
  if (p) *out = *p;
  return p != nullptr;
}

void* GetBreakpoints(uint32_t index) {
  uint16_t m = uint16_t(index & 0xFFFF);
  // Module 0 is allowed here, unlike in the other queries by index: the head slot carries a list
  // of its own.
  if (m == 0) return mt_slots[0].breakpoints;
  return IsValid(index) ? mt_slots[m].breakpoints : nullptr;
}
void SetBreakpoints(uint32_t index, void* head) {
  uint16_t m = uint16_t(index & 0xFFFF);
  if (m == 0)
    mt_slots[0].breakpoints = head;
  else if (IsValid(index))
    mt_slots[m].breakpoints = head;
}

// Overrides the choice LoadSymbols made from NOSTEP and the code size, until the module is loaded
// anew.
void SetSteppable(uint32_t index, bool on) {
  if (!IsValid(index)) return;
  uint8_t& f = mt_slots[index & 0xFFFF].flags;
  f = uint8_t(on ? f | 2 : f & ~2);
}
bool IsAbsent(uint32_t index) { return IsValid(index) && (mt_slots[index & 0xFFFF].flags & 1); }
void SetAbsent(uint32_t index, bool absent) {
  if (!IsValid(index)) return;
  uint8_t& f = mt_slots[index & 0xFFFF].flags;
  f = uint8_t(absent ? f | 1 : f & ~1);
}
uint16_t GetLastLine(uint32_t index) { return IsValid(index) ? mt_slots[index & 0xFFFF].lastLine : 0; }

uint8_t GetAddrKind(uint32_t index) {
  if (IsValid(index)) return mt_slots[index & 0xFFFF].addrKind;
  // Without a module the kind follows the target: flat for a loaded program whose environment kind
  // is 2 or more, else segmented.
  return dbg::ProgramLoaded && dbg::TargetEnvKind >= 2 ? uint8_t(dbg::AddrFlat) : uint8_t(dbg::AddrSegmented);
}
uint8_t CurrentAddrKind() { return GetAddrKind(CurrentModule()); }

void FindByFileModule(uint32_t symbolFile, uint16_t fileModule, uint32_t* index) {
  *index = 0;
  // Searches downwards, so the module added last wins. The index has source 0.
  for (uint16_t m = mt_count; m >= 1; --m)
    if (mt_used[m] && mt_slots[m].symbolFile == symbolFile && mt_slots[m].fileModuleNo == fileModule) {
      *index = m;
      return;
    }
}

// Compares only the file part, without case, so "C:\SRC\A.C" finds "a.c" from any directory. The
// first match in module order wins; source 2 of module 3 gives 0x00020003.
void FindBySource(const std::string& name, uint32_t* index) {
  *index = 0;
  auto filePart = [](const std::string& n) {
    size_t cut = n.find_last_of("\\/:");
    return cut == std::string::npos ? n : n.substr(cut + 1);
  };
  std::string want = filePart(name);
  for (uint16_t m = 1; m <= mt_count; ++m) {
    if (!mt_used[m]) continue;
    const auto& src = mt_slots[m].sources;
    for (size_t s = 0; s < src.size(); ++s)
      if (lstrcmpiA(filePart(src[s].name).c_str(), want.c_str()) == 0) {
        *index = m | uint32_t(s + 1) << 16;
        return;
      }
  }
}

// Sets the source half of an index from the line table; the module half must be filled in
// beforehand. On false the index stays as it was.
bool FindSourceOfAddr(dbg::TargetAddrRec a, uint32_t* index) {
  uint16_t m = uint16_t(*index & 0xFFFF);
  // The module is made the current one of the symbol reader first, because the line query takes no
  // module.
  if (!IsValid(m) || !SymRead::UseModule(m)) return false;
  uint16_t file = 0, line = 0;
  dbg::TargetAddrRec exact;
  SymRead::FindLineByAddr(a, &file, &line, &exact);
  if (line == 0) return false;
  // The module's source list follows its line table's files.
  std::string name = SymRead::LineFileName(file);
  const auto& src = mt_slots[m].sources;
  for (size_t s = 0; s < src.size(); ++s) {
    // Only the stored name is raised to upper case; the line table's name is compared as it comes.
    // When no name agrees, the line table's file number serves as the source number.
    std::string upper = src[s].name;
    for (char& c : upper) c = char(toupper(uint8_t(c)));
    if (upper == name) {
      *index = m | uint32_t(s + 1) << 16;
      return true;
    }
  }
  *index = m | uint32_t(file) << 16;
  return true;
}

// Overlay 0 would take in all the modules outside overlays.
void SetAbsentByOverlay(uint16_t overlay, bool absent) {
  for (uint16_t m = 1; m <= mt_count; ++m)
    if (mt_used[m] && mt_slots[m].overlay == overlay) mt_slots[m].flags = uint8_t(absent ? mt_slots[m].flags | 1 : mt_slots[m].flags & ~1);
  // The views are refreshed even when no module belonged to the overlay.
  ViewMgr::RefreshKinds(1u << 3);
}

}  // namespace ModTable
