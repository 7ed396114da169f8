// CodeView symbol files (sym/symread.h), read through the buffered file layer.
#include "sym/symread.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "sym/classinfo.h"
#include "sym/demangle.h"

namespace SymRead {
namespace {

// Open files form a doubly linked list in opening order, from sr_first to sr_last through next and
// previous. sr_current is the record that the position-based readers below work on. It may be
// null, for instance after CloseSymbolFile closes the current file.
SymFileRec* sr_first = nullptr;
SymFileRec* sr_last = nullptr;
SymFileRec* sr_current = nullptr;
// The name cache: the last 50 names read from the current symbol file.
struct SrCached {
  // File position of the name's length byte. It is the whole key, with no file id beside it, so
  // entries mean something only while the same file stays current.
  uint32_t pos;
  std::string name;
};
std::vector<SrCached> sr_names;
// The slot to overwrite once the cache is full. It also advances while the cache is filling, so
// after the fiftieth entry it is back at 0, the oldest one.
size_t sr_names_next = 0;
// Must run whenever the current file changes or closes, since the same position in another file
// holds a different name. OpenSymbolFile, SelectSymbolFile and CloseSymbolFile call it.
void SrForgetNames() {
  sr_names.clear();
  sr_names_next = 0;
}
// The display name GetSymbolFileName found last; it is answered again when an id is not found.
std::string sr_last_name;
// Set by the string form of PublicByAddr on a hit, so that the position form can return where the
// name stands without a second search.
uint32_t sr_last_public_name_pos = 0;

constexpr uint16_t kSstModule = 0x120, kSstAlignSym = 0x125, kSstSrcModule = 0x127, kSstGlobalSym = 0x129,
                   kSstGlobalPub = 0x12A, kSstGlobalTypes = 0x12B, kSstSegMap = 0x12D;

// Null when no file is current, and also between SuspendFiles and ResumeFiles, when the record
// exists but its file is closed.
FileIO::FileRec* SrFile() { return sr_current ? sr_current->file : nullptr; }
// Leaves the file position just behind the word. Callers depend on this and go on with plain
// FileIO reads for the fields that follow.
uint16_t SrWordAt(uint32_t pos) {
  FileIO::SetPos(SrFile(), pos);
  return FileIO::ReadWord(SrFile());
}
uint32_t SrLongAt(uint32_t pos) {
  FileIO::SetPos(SrFile(), pos);
  return FileIO::ReadLong(SrFile());
}
// Names are stored as a length byte followed by that many characters. The length is at most 255,
// so the 256-byte buffer holds the longest one.
std::string SrNameAt(uint32_t pos) {
  FileIO::SetPos(SrFile(), pos);
  char buf[256] = {};
  uint8_t n = FileIO::ReadChar(SrFile());
  FileIO::ReadBytes(SrFile(), n, buf);
  return std::string(buf, n);
}

// The comparison is case-sensitive and covers the whole name: "a?c" matches "abc" but not "abcd".
// Pattern text behind a "*" is never looked at.
bool SrMatch(const char* pattern, const std::string& name) {
  // "?" any one character, "*" the rest.
  size_t i = 0;
  for (; pattern[i]; ++i) {
    // Tested before the length check, so that "abc*" also matches "abc" itself.
    if (pattern[i] == '*') return true;
    if (i >= name.size()) return false;
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return i == name.size();
}

// Reads the subsection directory in two passes: collect the entries to learn the highest module
// number, then size the per-module arrays and file the spans. The SrLongAt and SrWordAt calls go
// through sr_current, so s must already be the current record.
void SrReadTables(SymFileRec* s) {
  FileIO::FileRec* f = s->file;
  // The long behind the four signature characters is the directory's offset, counted from the
  // signature and not from the start of the file.
  uint32_t dir = s->start + SrLongAt(s->start + 4);
  uint16_t hdr = SrWordAt(dir);
  uint16_t entrySize = FileIO::ReadWord(f);
  uint32_t count = FileIO::ReadLong(f);
  (void)hdr, (void)entrySize;
  struct Raw {
    uint16_t type, module;
    uint32_t offset, size;
  };
  std::vector<Raw> raw;
  // Entries start behind a 16-byte header and take 12 bytes apiece. Both sizes can be fixed here
  // because LocateCodeView rejects a directory that states others.
  FileIO::SetPos(f, dir + 16);
  uint16_t highest = 0;
  // The end-of-file test stops the loop when the count promises more entries than the file has.
  for (uint32_t i = 0; i < count && !FileIO::AtEnd(f); ++i) {
    Raw r;
    r.type = FileIO::ReadWord(f);
    r.module = FileIO::ReadWord(f);
    r.offset = FileIO::ReadLong(f) + s->start;
    r.size = FileIO::ReadLong(f);
    // Skips the four bytes ahead of the first symbol record, so that SrWalk starts on a record.
    // The min keeps the unsigned size from wrapping: a size of 3 becomes 0.
    if (r.type == kSstAlignSym) r.offset += 4, r.size -= std::min<uint32_t>(r.size, 4);
    // Moves past the 16-byte header to the first symbol. SrReadHash steps back by the same 16
    // bytes to read that header, so the two must change together.
    if (r.type == kSstGlobalSym || r.type == kSstGlobalPub) r.offset += 16, r.size -= std::min<uint32_t>(r.size, 16);
    // 0xFFFF marks an entry that belongs to no module; counting it would blow up the arrays sized
    // below.
    if (r.module != 0xFFFF && r.module > highest) highest = r.module;
    raw.push_back(r);
  }
  // This is the highest module number, not the number of modules. With modules 1 and 3 it is 3,
  // the arrays get four slots so a module number indexes them directly, and slot 2 keeps an empty
  // span.
  s->moduleCount = highest;
  s->moduleDir.assign(size_t(highest) + 1, ModuleDirEntry{});
  // -1 means not looked up yet; CompileFlags fills the slot on demand.
  s->compileFlags.assign(size_t(highest) + 1, -1);
  s->lineIndex.assign(size_t(highest) + 1, ModuleLineIndex{});
  s->globalDir = GlobalDirEntry{};
  // Offsets and sizes of the subsections come from the file: each span is held to the file.
  uint32_t length = 0;
  FileIO::Length(f, &length);
  for (const Raw& r : raw) {
    // A skipped entry leaves its span at position 0, which the readers take as absent.
    if (r.offset >= length) continue;
    // In a file of 1000 bytes, an entry at 900 with size 400 is cut to 100. The check above
    // guarantees that the subtraction cannot wrap.
    Span sp{r.offset, std::min<uint32_t>(r.size, length - r.offset)};
    bool mod = r.module >= 1 && r.module <= highest;
    // If a module has several entries of one type, the last one in the directory wins.
    switch (r.type) {
      case kSstModule: if (mod) s->moduleDir[r.module].module = sp; break;
      case kSstAlignSym: if (mod) s->moduleDir[r.module].alignSym = sp; break;
      case kSstSrcModule: if (mod) s->moduleDir[r.module].srcModule = sp; break;
      case kSstGlobalSym: s->globalDir.globalSym = sp; break;
      case kSstGlobalPub: s->globalDir.globalPub = sp; break;
      case kSstGlobalTypes: s->globalDir.globalTypes = sp; break;
      case kSstSegMap: s->globalDir.segMap = sp; break;
      default: break;
    }
  }
  s->baseResidue = uint8_t(s->start % 4);
}

// Builds the table TranslateSegment uses, one entry per segment in map order. A map entry is 20
// bytes, six words and two longs, read straight through; the unused fields must still be read to
// keep the position in step.
void SrReadSegMap(SymFileRec* s, uint32_t sectionTable, uint16_t sections) {
  s->segments.clear();
  if (!s->globalDir.segMap.pos) return;
  FileIO::FileRec* f = s->file;
  FileIO::SetPos(f, s->globalDir.segMap.pos);
  uint16_t n = FileIO::ReadWord(f);
  FileIO::ReadWord(f);  // logical segment count
  for (uint16_t i = 0; i < n; ++i) {
    FileIO::ReadWord(f);  // flags
    FileIO::ReadWord(f);  // overlay
    FileIO::ReadWord(f);  // group
    uint16_t frame = FileIO::ReadWord(f);
    FileIO::ReadWord(f);  // segment name
    FileIO::ReadWord(f);  // class name
    uint32_t offset = FileIO::ReadLong(f);
    FileIO::ReadLong(f);  // size
    s->segments.push_back({frame, offset});
  }
  // In a PE file the frame is a 1-based section number, and the section's virtual address is added
  // to the base. This is a second loop because SrLongAt moves the file position, which the loop
  // above relies on.
  if (s->fileKind == 1) {
    for (auto& seg : s->segments) {
      if (seg.frame >= 1 && seg.frame <= sections) {
        // Section headers are 40 bytes with the virtual address at offset 12, so frame 2 reads at
        // sectionTable + 52.
        uint32_t va = SrLongAt(sectionTable + 40u * (seg.frame - 1u) + 12);
        seg.base += va;
      }
    }
  }
}

// Finds one of the two hash tables behind a symbol subsection: the name table or the address
// table. On any failed check the reference stays in its default state, and the lookups test its
// present flag first. Like SrReadTables, it needs s to be current.
void SrReadHash(SymFileRec* s, const Span& sp, bool names, HashTableRef* ref) {
  *ref = HashTableRef{};
  if (!sp.pos) return;
  uint32_t header = sp.pos - 16;
  uint16_t symHash = SrWordAt(header);
  uint16_t addrHash = FileIO::ReadWord(s->file);
  uint32_t cbSymbol = FileIO::ReadLong(s->file);
  uint32_t cbSymHash = FileIO::ReadLong(s->file);
  uint32_t cbAddrHash = FileIO::ReadLong(s->file);
  uint16_t fn = names ? symHash : addrHash;
  uint32_t size = names ? cbSymHash : cbAddrHash;
  // Accepts just the hash function numbers whose table layout the lookups can walk; for others the
  // file is used without that table.
  bool ok = names ? (fn == 2 || fn == 10) : (fn == 4 || fn == 12);
  if (!ok || size == 0) return;
  uint32_t fileLength = 0;
  FileIO::Length(s->file, &fileLength);
  // The symbols come first, then the name table, then the address table. With sp.pos 1000,
  // cbSymbol 500 and cbSymHash 200, the name table starts at 1500 and the address table at 1700.
  // The 64-bit sums keep sizes from the file from wrapping past the end check.
  const uint64_t table = uint64_t(sp.pos) + cbSymbol + (names ? 0 : cbSymHash);
  const uint64_t end = std::min<uint64_t>(table + size, fileLength);
  if (table + 4 > end) return;
  const uint16_t buckets = SrWordAt(uint32_t(table));
  // The bucket offsets follow the 16-bit count and a 16-bit pad, then the counts, then the entries.
  if (table + 4 + 8ull * buckets > end) return;
  ref->present = true;
  // For a table at 1500 with 10 buckets, the offsets start at 1504, the counts at 1544 and the
  // entries at 1584. Zero buckets pass too, so a lookup must rule that out before dividing.
  ref->buckets = buckets;
  ref->offsets = uint32_t(table) + 4;
  ref->counts = ref->offsets + 4u * ref->buckets;
  ref->entries = ref->counts + 4u * ref->buckets;
  ref->end = uint32_t(end);
}

// How many entries of `entrySize` bytes a bucket may walk from `at`: what its count says, but never
// past the table's end (the count comes from the file).
uint32_t SrBucketEntries(const HashTableRef& h, uint32_t at, uint32_t count, uint32_t entrySize) {
  // A start outside the table gives no entries, which also covers a bucket offset so large that
  // the 32-bit sum wrapped. It keeps the subtraction below from going negative.
  if (at < h.offsets || at >= h.end) return 0;
  // With 20 bytes left and 8-byte entries, at most 2 are walked, whatever the count says.
  return std::min<uint32_t>(count, (h.end - at) / entrySize);
}

// Returns the first record with this id in opening order, or null.
SymFileRec* SrFind(uint16_t id) {
  for (SymFileRec* s = sr_first; s; s = s->next)
    if (s->fileId == id) return s;
  return nullptr;
}

// Walks symbol records from..to; calls back with (pos, length, type); a false answer stops.
template <class F>
void SrWalk(uint32_t from, uint32_t to, F&& f) {
  // The position is set anew for each record, so the callback may read anywhere in the file. An
  // absent span has from and to both 0 and walks nothing.
  for (uint32_t p = from; p + 4 <= to;) {
    uint16_t len = SrWordAt(p);
    uint16_t type = FileIO::ReadWord(SrFile());
    // The length does not count its own two bytes but does count the type word, so less than 2 is
    // no record. For a length of 10 the next record is at p + 12.
    if (len < 2) break;
    if (!f(p, uint32_t(len) + 2, type)) break;
    p += uint32_t(len) + 2;
  }
}

}  // namespace

// The hash of NB09 name tables; it must match what the file stores bit for bit. Four characters at
// a time are taken as a little-endian word and XORed in, and the sum is rotated left by 4. "abcde"
// gives 0x44434241, rotated to 0x44342414, then XORed with 0x45 to 0x44342451.
uint32_t NameChecksum(const char* name) {
  uint32_t sum = 0;
  size_t n = strlen(name), i = 0;
  for (; i + 4 <= n; i += 4) {
    uint32_t w = uint8_t(name[i]) | uint8_t(name[i + 1]) << 8 | uint8_t(name[i + 2]) << 16 |
                 uint32_t(uint8_t(name[i + 3])) << 24;
    // Clearing bit 5 of each byte folds ASCII letters to upper case: 0x61 becomes 0x41. Other
    // characters with that bit are changed as well, which is part of the hash.
    sum ^= w & 0xDFDFDFDFu;
    sum = (sum << 4) | (sum >> 28);
  }
  uint32_t last = 0;
  // The one to three characters left over fill the word from its low byte and are XORed in without
  // a rotation.
  for (size_t k = 0; i < n; ++i, ++k) last |= uint32_t(uint8_t(name[i]) & 0xDF) << (8 * k);
  return sum ^ last;
}
// The hash of the formats before NB09: "ab" gives 65 + 66 = 131. "ba" gives the same, so the
// caller still has to compare names.
uint32_t NameSum(const char* name) {
  uint32_t sum = 0;
  for (const char* p = name; *p; ++p) sum += uint8_t(toupper(uint8_t(*p)));
  return sum;
}

// Looks for the CodeView data first through a PE image's debug directory, then through a distance
// stored in the file's last four bytes. The result stays 4 until signature and directory header
// have both been checked. *imageBase is written only when an accepted PE header is found, so the
// caller must have set it beforehand.
void LocateCodeView(FileIO::FileRec* f, int* result, uint32_t* start, uint8_t* fileKind, uint32_t* entry,
                    uint32_t* imageBase, uint32_t* sectionTable, uint16_t* sections) {
  *result = 4;
  *start = 0;
  *fileKind = 0;
  *entry = 0;
  *sectionTable = 0;
  *sections = 0;
  uint32_t length = 0;
  FileIO::Length(f, &length);
  auto word = [&](uint32_t at) {
    FileIO::SetPos(f, at);
    return FileIO::ReadWord(f);
  };
  auto dword = [&](uint32_t at) {
    FileIO::SetPos(f, at);
    return FileIO::ReadLong(f);
  };
  bool found = false;
  if (length >= 64 && word(0) == 0x5A4D) {
    uint32_t pe = dword(60);
    // Offset 60 of the DOS header points to the PE signature. The 64-bit sum keeps a huge pointer
    // from wrapping past the length check.
    if (uint64_t(pe) + 24 <= length && word(pe) == 0x4550 && word(pe + 2) == 0) {
      *fileKind = 1;
      uint16_t machine = word(pe + 4);
      uint16_t nsec = word(pe + 6);
      uint16_t optSize = word(pe + 20);
      uint32_t opt = pe + 24;
      // Accepts the 32-bit x86 machine types, for which the optional header offsets used below
      // hold.
      if ((machine == 0x14C || machine == 0x14D || machine == 0x14E) && nsec > 0) {
        *entry = dword(opt + 16);
        *imageBase = dword(opt + 28);
        uint32_t align = dword(opt + 32);
        uint32_t headers = dword(opt + 60);
        uint32_t ndirs = dword(opt + 92);
        uint32_t table = opt + optSize;
        // The section table and the debug directory are walked only within the file: their
        // counts and sizes come from the file.
        if (uint64_t(table) + 40ull * nsec > length) nsec = uint16_t((length - std::min<uint32_t>(table, length)) / 40);
        *sectionTable = table;
        *sections = nsec;
        // The debug directory is number 6, so more than six must be present; its 8-byte entry lies
        // at 96 + 6 * 8 in the optional header. A zero alignment would divide by zero below.
        if (table < headers && ndirs > 6 && align) {
          uint32_t rva = dword(opt + 96 + 48), size = dword(opt + 96 + 52);
          // Rounds down to the section alignment: 0x5010 with alignment 0x1000 gives 0x5000, which
          // is then compared with the sections' virtual addresses.
          uint32_t base = rva / align * align;
          for (uint16_t i = 0; i < nsec && !found; ++i) {
            uint32_t sh = table + 40u * i;
            if (dword(sh + 12) != base) continue;
            // File position of the directory: the section's raw data pointer plus the distance
            // into the section.
            const uint64_t at = uint64_t(dword(sh + 20)) + (rva - base);
            if (at >= length) continue;
            const uint64_t inFile = std::min<uint64_t>(size, length - at);
            const uint64_t inSection = std::min<uint64_t>(inFile, dword(sh + 16) > rva - base ? dword(sh + 16) - (rva - base) : 0);
            // Debug directory entries are 28 bytes. Type 2 is CodeView, and the long at 24 is the
            // file position of its data.
            for (uint64_t k = 0; k + 28 <= inSection; k += 28) {
              if (dword(at + k + 12) == 2) {
                *start = dword(at + k + 24);
                // Also ends the section loop, and keeps the trailer below from being tried.
                found = true;
                break;
              }
            }
          }
        }
      }
    }
  }
  if (!found && length >= 8) {
    // The distance counts back from the end of the file: with length 1000 and distance 300 the
    // data starts at 700. A PE file reached this way keeps its file kind of 1, so its segments are
    // still mapped through the section table.
    uint32_t dist = dword(length - 4);
    if (dist && dist <= length) {
      *start = length - dist;
      found = true;
    }
  }
  if (!found) return;
  char sig[4] = {};
  FileIO::SetPos(f, *start);
  FileIO::ReadBytes(f, 4, sig);
  if (sig[0] != 'N' || sig[1] != 'B' || sig[2] != '0' || sig[3] < '7' || sig[3] > '9') return;
  uint32_t dirOff = FileIO::ReadLong(f);
  if (dirOff == 0xFFFFFFFFu) return;
  // SrReadTables steps through the directory with these two sizes fixed, so nothing else may pass.
  // The second read continues right behind the first word.
  if (word(*start + dirOff) != 16 || FileIO::ReadWord(f) != 12) return;
  *result = 0;
}

// Opens a file, makes it current and reads its tables. Result 0 means symbols were read, 1 that
// the file could not be opened, 4 that no usable CodeView data was found. With 4 the record still
// joins the list and has to be closed like any other.
void OpenSymbolFile(int length, const char* name, uint16_t userValue, uint16_t fileId, int searchKind,
                    uint16_t* moduleCount, int* result) {
  (void)searchKind;
  // The name ends at its first zero or at the given length, whichever comes first. A negative
  // length counts as 0, as it would become huge when converted to size_t.
  std::string path(name, strnlen(name, size_t(std::max(length, 0))));
  FileIO::FileRec* f = nullptr;
  bool ok = false;
  FileIO::Open(&f, int(path.size()), path.c_str(), false, &ok);
  // No record is created here and *moduleCount is left as it was.
  if (!ok) {
    *result = 1;
    return;
  }
  FileIO::EnableCache(f);
  auto* s = new SymFileRec;
  s->file = f;
  s->fileId = fileId;
  s->userValue = userValue;
  s->displayName = std::string(name, std::min<size_t>(strnlen(name, size_t(std::max(length, 0))), 79));
  char full[MAX_PATH] = {};
  DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  // The full path, if Windows can supply one, is what ResumeFiles reopens, so it does not depend
  // on the current directory at that time.
  s->path = std::string(n ? full : path.c_str()).substr(0, 79);
  int res = 4;
  uint32_t sectionTable = 0;
  uint16_t sections = 0;
  LocateCodeView(f, &res, &s->start, &s->fileKind, &s->entryPoint, &s->imageBase, &sectionTable, &sections);
  s->previous = sr_last;
  if (sr_last)
    sr_last->next = s;
  else
    sr_first = s;
  sr_last = s;
  // Must come before the table readers below, which read through sr_current.
  sr_current = s;
  SrForgetNames();
  if (res == 0) {
    char sig[4];
    FileIO::SetPos(f, s->start);
    FileIO::ReadBytes(f, 4, sig);
    s->format = uint8_t(sig[3] - '0' - 4);  // NB07 3, NB08 4, NB09 5
    // The order matters: this call fills globalDir, from which the next three calls take their
    // spans.
    SrReadTables(s);
    SrReadSegMap(s, sectionTable, sections);
    SrReadHash(s, s->globalDir.globalPub, false, &s->addrHash);
    SrReadHash(s, s->globalDir.globalSym, true, &s->nameHash);
    // its classes are read when a class view next draws
    ClassInfo::QueueSymbolFile(fileId, s->path.empty() ? s->displayName : s->path);
  }
  *moduleCount = s->moduleCount;
  *result = res;
}

// An unknown id leaves the current file as it is. Selecting the file that is already current keeps
// the name cache.
bool SelectSymbolFile(uint16_t fileId) {
  SymFileRec* s = SrFind(fileId);
  if (s && s != sr_current) SrForgetNames();
  if (s) sr_current = s;
  return s != nullptr;
}
void CurrentSymbolFileId(uint16_t* fileId) { *fileId = sr_current ? sr_current->fileId : 0; }
// The capacity includes the closing zero: with 8, at most 7 characters are copied. With 0 or less
// nothing is written.
void GetSymbolFileName(uint16_t fileId, int capacity, char* out) {
  SymFileRec* s = SrFind(fileId);
  if (s) sr_last_name = s->displayName;
  if (capacity > 0) {
    size_t n = std::min<size_t>(sr_last_name.size(), size_t(capacity - 1));
    memcpy(out, sr_last_name.data(), n);
    out[n] = 0;
  }
}
void SetLoadBase(uint16_t fileId, uint32_t loadInfo, uint32_t loadBase) {
  if (SymFileRec* s = SrFind(fileId)) s->loadInfo = loadInfo, s->loadBase = loadBase;
}
void CloseSymbolFile(uint16_t fileId) {
  SymFileRec* s = SrFind(fileId);
  if (!s) return;
  bool ok;
  FileIO::Close(s->file, &ok);
  (s->previous ? s->previous->next : sr_first) = s->next;
  (s->next ? s->next->previous : sr_last) = s->previous;
  // No neighbour takes over as the current file; until another is selected or opened, the lookups
  // answer that nothing was found.
  if (sr_current == s) sr_current = nullptr;
  SrForgetNames();
  ForgetFileTypes(fileId);
  ClassInfo::DropFile(fileId);
  delete s;
}
std::vector<uint16_t> OpenFileIds() {
  std::vector<uint16_t> ids;
  for (SymFileRec* s = sr_first; s; s = s->next) ids.push_back(s->fileId);
  return ids;
}
// CloseSymbolFile searches from the head, so the head's id finds the head itself and the list
// shrinks with every pass.
void CloseAll() {
  while (sr_first) CloseSymbolFile(sr_first->fileId);
  ClearTypeCaches();
}
// Closes the files but keeps the records with their tables and read positions, so that ResumeFiles
// can go on without parsing again. Records already suspended are skipped, which keeps their saved
// position.
void SuspendFiles() {
  for (SymFileRec* s = sr_first; s; s = s->next) {
    if (!s->file) continue;
    FileIO::GetPos(s->file, &s->savedPos);
    bool ok;
    FileIO::Close(s->file, &ok);
    s->file = nullptr;
  }
}
// Reopens the files SuspendFiles closed and restores cache and position. The tables are not read
// again, so they still describe the file as it was when first opened.
void ResumeFiles() {
  for (SymFileRec* s = sr_first; s; s = s->next) {
    if (s->file) continue;
    bool ok = false;
    FileIO::Open(&s->file, int(s->path.size()), s->path.c_str(), false, &ok);
    if (ok) {
      FileIO::EnableCache(s->file);
      FileIO::SetPos(s->file, s->savedPos);
    }
  }
}
SymFileRec* Current() { return sr_current; }
FileIO::FileRec* CurrentFile() { return sr_current ? sr_current->file : nullptr; }
uint32_t CurrentPos() {
  uint32_t p = 0;
  FileIO::GetPos(CurrentFile(), &p);
  return p;
}
void SeekCurrent(uint32_t pos) { FileIO::SetPos(CurrentFile(), pos); }
uint32_t EntryPoint() { return sr_current ? sr_current->entryPoint : 0; }

// Modules are numbered from 1. On a false answer *out is an empty description.
bool ModuleInfo(uint16_t module, ModuleDesc* out) {
  *out = ModuleDesc{};
  if (!sr_current || module < 1 || module > sr_current->moduleCount) return false;
  const Span& sp = sr_current->moduleDir[module].module;
  if (!sp.pos) return false;
  FileIO::FileRec* f = SrFile();
  FileIO::SetPos(f, sp.pos);
  uint16_t overlay = FileIO::ReadWord(f);
  FileIO::ReadWord(f);  // library
  uint16_t nseg = FileIO::ReadWord(f);
  uint16_t style = FileIO::ReadWord(f);
  // Only the "CV" style describes its code segments; a module without one has no code address.
  if (style != 0x5643 || nseg == 0) return false;
  out->overlay = overlay;
  // Each segment takes 12 bytes. segs and sizes grow together, and FindLineByAddr relies on equal
  // indexes belonging together.
  for (uint16_t i = 0; i < nseg; ++i) {
    uint16_t seg = FileIO::ReadWord(f);
    FileIO::ReadWord(f);
    uint32_t off = FileIO::ReadLong(f);
    uint32_t size = FileIO::ReadLong(f);
    out->segs.emplace_back(seg, off);
    out->sizes.push_back(size);
  }
  // The name follows four words and the segments: with two segments, at 8 + 24 = 32 from the
  // start.
  out->name = SrNameAt(sp.pos + 8 + 12u * nseg);
  return true;
}

// Answers the 32-bit value from the module's first record of type 0x0001 and remembers it. A
// module without such a record stays at -1 and is walked again on the next call.
int32_t CompileFlags(uint16_t module) {
  if (!sr_current || module < 1 || module > sr_current->moduleCount) return -1;
  // A reference into the cache, so the assignment in the callback below stores the answer.
  int32_t& flags = sr_current->compileFlags[module];
  if (flags != -1) return flags;
  const Span& sp = sr_current->moduleDir[module].alignSym;
  SrWalk(sp.pos, sp.pos + sp.size, [&](uint32_t p, uint32_t, uint16_t type) {
    if (type != 0x0001) return true;
    flags = int32_t(SrLongAt(p + 4));
    return false;
  });
  return flags;
}

// Turns a symbol's segment and offset into a flat address at the linked image base: base 0x1000,
// offset 0x234 and image base 0x400000 give 0x401234. A segment outside the map is passed through
// unchanged with its offset. The loadBase set by SetLoadBase plays no part here.
dbg::TargetAddrRec TranslateSegment(uint16_t segment, uint32_t offset) {
  if (sr_current && segment >= 1 && segment <= sr_current->segments.size()) {
    const SegmentEntry& e = sr_current->segments[segment - 1];
    return dbg::MakeAddr(dbg::AddrFlat, 0, e.base + offset + sr_current->imageBase);
  }
  return dbg::MakeAddr(dbg::AddrFlat, segment, offset);
}

// Lists the module's procedures in the order of their records, whether local or global. An invalid
// module gives an empty list.
std::vector<ProcInfo> ModuleProcedures(uint16_t module) {
  std::vector<ProcInfo> out;
  if (!sr_current || module < 1 || module > sr_current->moduleCount) return out;
  const Span& sp = sr_current->moduleDir[module].alignSym;
  SrWalk(sp.pos, sp.pos + sp.size, [&](uint32_t p, uint32_t, uint16_t type) {
    // S_LPROC32/S_GPROC32, or the 16-bit forms with a 16-bit length and code offset
    const bool wide = type == 0x0204 || type == 0x0205;
    if (!wide && type != 0x0104 && type != 0x0105) return true;
    // Field offsets count from behind the record's length and type words. In the narrow form
    // length and code offset are words, as are two fields between them, which is why everything
    // after moves up by 8 bytes.
    const uint32_t body = p + 4;
    ProcInfo pi;
    pi.length = wide ? SrLongAt(body + 12) : SrWordAt(body + 12);
    pi.offset = wide ? SrLongAt(body + 24) : SrWordAt(body + 18);
    pi.segment = SrWordAt(body + (wide ? 28 : 20));
    // The flags are the single byte right before the name, so the upper half of the word read here
    // already belongs to the name's length.
    pi.flags = uint8_t(SrWordAt(body + (wide ? 32 : 24)) & 0xFF);
    pi.name = SrNameAt(body + (wide ? 33 : 25));
    pi.pos = p;
    pi.global = (type & 0xFF) == 0x05;
    out.push_back(pi);
    return true;
  });
  return out;
}

// Searches the module's own symbols first, then the file's global symbols through the name hash.
// Module 0 or one out of range skips the first step. The outputs are written on a hit; kind is 0
// for a procedure and 1 for data.
bool FindGlobalSymbol(uint16_t module, const char* name, uint16_t* segment, uint32_t* offset, int* kind) {
  if (!sr_current) return false;
  bool found = false;
  if (module >= 1 && module <= sr_current->moduleCount) {
    const Span& sp = sr_current->moduleDir[module].alignSym;
    // Counts the scopes open around the current record. Just depth 0 is compared, so locals inside
    // a procedure are never taken for module symbols.
    int depth = 0;
    SrWalk(sp.pos, sp.pos + sp.size, [&](uint32_t p, uint32_t, uint16_t type) {
      if (type == 0x0204 || type == 0x0205) {
        if (depth == 0 && SrMatch(name, SrNameAt(p + 4 + 33))) {
          *offset = SrLongAt(p + 4 + 24);
          *segment = SrWordAt(p + 4 + 28);
          *kind = 0;
          found = true;
          return false;
        }
        ++depth;
      } else if (type == 0x0207 || type == 0x0206) {
        ++depth;
      } else if (type == 0x0006) {
        // An end record without an open scope is ignored, so the unsigned-looking count never
        // drops below 0.
        if (depth) --depth;
      } else if ((type == 0x0201 || type == 0x0202) && depth == 0 && SrMatch(name, SrNameAt(p + 4 + 8))) {
        *offset = SrLongAt(p + 4);
        *segment = SrWordAt(p + 8);
        *kind = 1;
        found = true;
        return false;
      }
      return true;
    });
    if (found) return true;
  }
  const HashTableRef& h = sr_current->nameHash;
  if (!h.present || h.buckets == 0) return false;
  // The format decides the table layout: NB09 has 32-bit counts and 8-byte entries of symbol
  // offset and checksum, while the older ones have 16-bit counts and 4-byte entries with the
  // offset alone.
  bool nb09 = sr_current->format == 5;
  uint32_t hash = nb09 ? NameChecksum(name) : NameSum(name);
  uint32_t bucket = hash % h.buckets;
  uint32_t boff = SrLongAt(h.offsets + 4 * bucket);
  uint32_t count = nb09 ? SrLongAt(h.counts + 4 * bucket) : SrWordAt(h.counts + 4 * bucket);
  // Older bucket offsets count from the table's start, which is h.offsets - 4; those of NB09 count
  // from the entries area.
  uint32_t at = nb09 ? h.entries + boff : h.offsets + boff - 4;
  count = SrBucketEntries(h, at, count, nb09 ? 8 : 4);
  uint32_t first = sr_current->globalDir.globalSym.pos;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t symOff = SrLongAt(at + (nb09 ? 8 : 4) * i);
    // Skips entries of other names in the same bucket without reading their symbols.
    if (nb09 && SrLongAt(at + 8 * i + 4) != hash) continue;
    uint32_t p = nb09 ? first + symOff : first - 16 + symOff;
    uint16_t type = SrWordAt(p + 2);
    if (type == 0x0202 && SrMatch(name, SrNameAt(p + 4 + 8))) {
      *offset = SrLongAt(p + 4);
      *segment = SrWordAt(p + 8);
      *kind = 1;
      return true;
    }
    if (type == 0x0205 && SrMatch(name, SrNameAt(p + 4 + 33))) {
      *offset = SrLongAt(p + 4 + 24);
      *segment = SrWordAt(p + 4 + 28);
      *kind = 0;
      return true;
    }
  }
  return false;
}

// Finds the public symbol at exactly this address, not the nearest one below it. The table has one
// bucket per segment, so segment 1 is bucket 0.
bool PublicByAddr(uint16_t segment, uint32_t offset, std::string* name) {
  if (!sr_current) return false;
  const HashTableRef& h = sr_current->addrHash;
  if (!h.present || segment < 1 || segment > h.buckets) return false;
  bool nb09 = sr_current->format == 5;
  uint32_t bucket = segment - 1u;
  uint32_t boff = SrLongAt(h.offsets + 4 * bucket);
  uint32_t count = nb09 ? SrLongAt(h.counts + 4 * bucket) : SrWordAt(h.counts + 4 * bucket);
  uint32_t at = nb09 ? h.entries + boff : h.offsets + boff - 4;
  count = SrBucketEntries(h, at, count, nb09 ? 8 : 4);
  uint32_t subStart = sr_current->globalDir.globalPub.pos - 16;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t symOff = SrLongAt(at + (nb09 ? 8 : 4) * i);
    // In NB09 the entry's second long is the symbol's offset, which spares reading the records
    // that cannot match.
    if (nb09 && SrLongAt(at + 8 * i + 4) != offset) continue;
    uint32_t p = subStart + symOff;
    // The record itself decides. Entries of the older formats carry no address, so there this is
    // the only comparison.
    if (SrWordAt(p + 2) == 0x0203 && SrLongAt(p + 4) == offset && SrWordAt(p + 8) == segment) {
      sr_last_public_name_pos = p + 4 + 8;
      *name = SrNameAt(p + 4 + 8);
      return true;
    }
  }
  return false;
}

// The position returned points at the name's length byte, the form GetSymbolName and
// GetQualifiedName expect.
bool PublicByAddr(uint16_t segment, uint32_t offset, uint32_t* namePos) {
  std::string name;
  if (!PublicByAddr(segment, offset, &name)) return false;
  *namePos = sr_last_public_name_pos;
  return true;
}

// Position 0 stands for no name and gives an empty string. The cache holds names as stored in the
// file, so calls with different raw or capacity values can share an entry.
void GetSymbolName(uint32_t namePos, bool raw, size_t capacity, std::string* out) {
  out->clear();
  if (namePos == 0 || !sr_current) return;
  std::string name;
  bool found = false;
  for (const auto& c : sr_names)
    if (c.pos == namePos) name = c.name, found = true;
  if (!found) {
    name = SrNameAt(namePos);
    if (sr_names.size() < 50)
      sr_names.push_back({namePos, name});
    else
      sr_names[sr_names_next] = {namePos, name};
    sr_names_next = (sr_names_next + 1) % 50;
  }
  Demangle::Parts parts;
  int kind = Demangle::Undecorate(name.size(), name.c_str(), &parts, capacity);
  *out = (kind != 0 && !raw) ? parts.memberName : parts.fullName;
}

// Read by GetQualifiedName alone; GetSymbolName goes by its raw argument instead.
uint8_t UndecorateNames = 0;
uint8_t UndecorateFull = 0;

// Reads the name from the file directly, without looking in the name cache or adding to it.
void GetQualifiedName(uint32_t namePos, size_t capacity, std::string* out) {
  out->clear();
  if (namePos == 0 || !sr_current) return;
  std::string name = SrNameAt(namePos);
  Demangle::Parts parts;
  int kind = Demangle::Undecorate(name.size(), name.c_str(), &parts, capacity);
  // Decoded names: the member alone, or with scope and arguments when the names are undecorated
  // (also with the full declaration option: the arguments already stand in the full name).
  *out = kind != 0 && !UndecorateNames ? parts.memberName : parts.fullName;
}

// Collects rows from three nested levels: the module block lists file blocks, and each file block
// lists line tables, one per segment. Offsets at both levels count from the start of the module
// block. Rows come out in table order, which SrLineIndex uses to settle ties.
std::vector<LineRow> ModuleLines(uint16_t module) {
  std::vector<LineRow> rows;
  if (!sr_current || module < 1 || module > sr_current->moduleCount) return rows;
  const Span& sp = sr_current->moduleDir[module].srcModule;
  if (!sp.pos) return rows;
  // Every count and offset of the block comes from the file: each is held to the block's size, and
  // the rows to what the block can hold (a pair is six bytes), so tables that point into each
  // other cannot multiply them.
  const uint64_t base = sp.pos, end = base + sp.size;
  const size_t maxRows = sp.size / 6;
  auto inside = [&](uint64_t at, uint64_t bytes) { return at >= base && at + bytes <= end; };
  if (!inside(base, 4)) return rows;
  uint16_t cFile = SrWordAt(uint32_t(base));
  if (!inside(base + 4, 4ull * cFile)) return rows;
  for (uint16_t fi = 0; fi < cFile; ++fi) {
    uint64_t fb = base + SrLongAt(uint32_t(base + 4 + 4u * fi));
    // A bad offset drops this file block alone; the others are still read.
    if (!inside(fb, 4)) continue;
    uint16_t cSeg = SrWordAt(uint32_t(fb));
    // A file block holds a 4-byte head, then for each segment a 4-byte offset and 8 more bytes,
    // then the name. With two segments the name is at 28; the extra 1 is its length byte.
    if (!inside(fb + 4, 12ull * cSeg + 1)) continue;
    std::string fname = SrNameAt(uint32_t(fb + 4 + 12u * cSeg));
    for (uint16_t si = 0; si < cSeg; ++si) {
      uint64_t lb = base + SrLongAt(uint32_t(fb + 4 + 4u * si));
      if (!inside(lb, 4)) continue;
      uint16_t seg = SrWordAt(uint32_t(lb));
      uint16_t pairs = SrWordAt(uint32_t(lb + 2));
      // A pair is a 4-byte offset and a 2-byte line, so 4 pairs need 24 bytes. A table that does
      // not fit ends the reading, and the rows gathered so far are returned.
      if (!inside(lb + 4, 6ull * pairs) || rows.size() + pairs > maxRows) return rows;
      // The offsets, then the lines of the pairs, each read straight through.
      std::vector<uint32_t> offsets(pairs);
      FileIO::SetPos(SrFile(), uint32_t(lb + 4));
      for (uint16_t k = 0; k < pairs; ++k) offsets[k] = FileIO::ReadLong(SrFile());
      // Continues where the offsets ended, so nothing between the two loops may move the file
      // position.
      for (uint16_t k = 0; k < pairs; ++k) rows.push_back({fname, seg, offsets[k], FileIO::ReadWord(SrFile())});
    }
  }
  return rows;
}

// Walks the same file blocks as ModuleLines but takes the names alone, so files without line rows
// appear too. Names are in table order and repeats are kept.
std::vector<std::string> SourceFileNames(uint16_t module) {
  std::vector<std::string> names;
  if (!sr_current || module < 1 || module > sr_current->moduleCount) return names;
  const Span& sp = sr_current->moduleDir[module].srcModule;
  if (!sp.pos) return names;
  const uint64_t end = uint64_t(sp.pos) + sp.size;
  if (sp.size < 4) return names;
  uint16_t cFile = SrWordAt(sp.pos);
  if (sp.pos + 4 + 4ull * cFile > end) return names;
  for (uint16_t fi = 0; fi < cFile; ++fi) {
    uint64_t fb = uint64_t(sp.pos) + SrLongAt(sp.pos + 4 + 4u * fi);
    if (fb + 4 > end) continue;
    uint16_t cSeg = SrWordAt(uint32_t(fb));
    if (fb + 4 + 12ull * cSeg + 1 > end) continue;
    names.push_back(SrNameAt(uint32_t(fb + 4 + 12u * cSeg)));
  }
  return names;
}

namespace {
// A file name as lstrcmpiA compares it: up to its first zero, each character in lower case.
std::string SrFoldedName(const char* name) {
  std::string folded(name);
  if (!folded.empty()) CharLowerBuffA(folded.data(), DWORD(folded.size()));
  return folded;
}

// The module's line index, read from the line table the first time it is asked for.
const ModuleLineIndex& SrLineIndex(uint16_t module) {
  // The caller must have checked the module number. The index lives in the file's record, so the
  // reference returned is good until that file is closed.
  ModuleLineIndex& x = sr_current->lineIndex[module];
  if (x.built) return x;
  // Set before reading, so a module without lines is not read again on every lookup.
  x.built = true;
  ModuleDesc d;
  x.described = ModuleInfo(module, &d);
  if (x.described) {
    x.segs = std::move(d.segs);
    x.sizes = std::move(d.sizes);
  }
  // The lines of a module without a description are still found by line.
  std::vector<LineRow> rows = ModuleLines(module);
  x.rows.reserve(rows.size());
  for (const LineRow& r : rows) {
    // A new file number starts whenever the name changes from one row to the next, so a name can
    // get several. Rows from a.c, b.c, a.c give three files; names then holds two, and nameOf maps
    // them 0, 1, 0.
    if (x.files.empty() || x.files.back() != r.file) x.files.push_back(r.file);
    x.rows.push_back({r.offset, r.segment, r.line, uint16_t(x.files.size() - 1)});
  }
  // Both stable, so that rows of one key keep table order: the address lookup answers the last
  // of them, the line lookup the first.
  x.byLine = x.rows;
  std::stable_sort(x.byLine.begin(), x.byLine.end(), [](const ModuleLineIndex::Row& a, const ModuleLineIndex::Row& b) {
    return a.line != b.line ? a.line < b.line : a.offset < b.offset;
  });
  // The copy for byLine was taken before this sort; taken afterwards, its ties would no longer be
  // in table order.
  std::stable_sort(x.rows.begin(), x.rows.end(), [](const ModuleLineIndex::Row& a, const ModuleLineIndex::Row& b) {
    return a.segment != b.segment ? a.segment < b.segment : a.offset < b.offset;
  });
  x.rows.shrink_to_fit();
  // Names that differ only in case are one file; the rows of each such file stay in byLine order.
  for (const std::string& f : x.files) x.names.push_back(SrFoldedName(f.c_str()));
  // Both the removal of repeats below and the binary searches over names need this order.
  std::sort(x.names.begin(), x.names.end());
  x.names.erase(std::unique(x.names.begin(), x.names.end()), x.names.end());
  for (const std::string& f : x.files)
    x.nameOf.push_back(uint16_t(std::lower_bound(x.names.begin(), x.names.end(), SrFoldedName(f.c_str())) - x.names.begin()));
  x.byNameLine = x.byLine;
  // Being stable on rows already sorted by line and offset, this yields the order name, line,
  // offset that FindAddrByLine searches.
  std::stable_sort(x.byNameLine.begin(), x.byNameLine.end(), [&x](const ModuleLineIndex::Row& a, const ModuleLineIndex::Row& b) {
    return x.nameOf[a.file] < x.nameOf[b.file];
  });
  return x;
}
}  // namespace

// Answers the line whose code covers the address. The address must lie in one of the module's code
// segments, so a module without a description always gives false.
bool FindLineByAddr(uint16_t module, uint16_t segment, uint32_t offset, uint16_t* line, std::string* file) {
  if (!sr_current || module < 1 || module > sr_current->moduleCount) return false;
  const ModuleLineIndex& x = SrLineIndex(module);
  if (!x.described) return false;
  bool inside = false;
  for (size_t i = 0; i < x.segs.size(); ++i)
    if (x.segs[i].first == segment && offset >= x.segs[i].second && offset - x.segs[i].second < x.sizes[i]) inside = true;
  if (!inside) return false;
  // The last row of the segment at or before the offset: the one before the first row after it.
  auto after = std::upper_bound(x.rows.begin(), x.rows.end(), std::make_pair(segment, offset),
                                [](const std::pair<uint16_t, uint32_t>& key, const ModuleLineIndex::Row& r) {
                                  return key.first != r.segment ? key.first < r.segment : key.second < r.offset;
                                });
  // With rows at 0x10 and 0x18, offset 0x1A takes the row at 0x18. An offset before the segment's
  // first row would land on a lower segment's last row, which the segment test turns away.
  if (after == x.rows.begin() || std::prev(after)->segment != segment) return false;
  const ModuleLineIndex::Row& best = *std::prev(after);
  *line = best.line;
  // The file name is optional; callers that want just the line pass null.
  if (file) *file = x.files[best.file];
  return true;
}

// Looks for exactly this line; a line without code gives false and not the next one that has some.
bool FindAddrByLine(uint16_t module, const char* file, uint16_t line, uint16_t* segment, uint32_t* offset) {
  if (!sr_current || module < 1 || module > sr_current->moduleCount) return false;
  const ModuleLineIndex& x = SrLineIndex(module);
  // The line's rows, lowest offset first (of one offset, whichever segment, the first in the
  // table); with a file name, those of its file (any case) only.
  if (!file || !*file) {
    auto it = std::lower_bound(x.byLine.begin(), x.byLine.end(), line,
                               [](const ModuleLineIndex::Row& r, uint16_t l) { return r.line < l; });
    if (it == x.byLine.end() || it->line != line) return false;
    *segment = it->segment;
    *offset = it->offset;
    return true;
  }
  // Must be folded just as SrLineIndex folds its names, or the search in the sorted list would
  // miss.
  std::string folded = SrFoldedName(file);
  auto name = std::lower_bound(x.names.begin(), x.names.end(), folded);
  if (name == x.names.end() || *name != folded) return false;
  const uint16_t id = uint16_t(name - x.names.begin());
  auto it = std::lower_bound(x.byNameLine.begin(), x.byNameLine.end(), std::make_pair(id, line),
                             [&x](const ModuleLineIndex::Row& r, const std::pair<uint16_t, uint16_t>& key) {
                               return x.nameOf[r.file] != key.first ? x.nameOf[r.file] < key.first : r.line < key.second;
                             });
  // The search gives the first row not below the key, which may belong to the next line or the
  // next file, so both parts are checked.
  if (it == x.byNameLine.end() || x.nameOf[it->file] != id || it->line != line) return false;
  *segment = it->segment;
  *offset = it->offset;
  return true;
}

}  // namespace SymRead
