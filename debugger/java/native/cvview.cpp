// The NB09 block of a PE image: found through the debug directory's CodeView entry, its
// subsection directory entered into the per-module and global tables, the segment map, the line
// tables and the procedures of each module read once, the rest read on demand.
#include "cvview.h"

#include <algorithm>
#include <cstring>

#include "pf/bytes.h"

namespace sleuth {
namespace {

// Parses one PE image held in memory and answers symbol, source line and type questions from its
// CodeView data. Load has to succeed first: it checks the headers, notes where each subsection
// lies, builds the segment map and type offsets, then gathers lines and procedures. Address
// lookups turn an address into a section number and offset, name lookups turn a name into a hash;
// both end at a record's position in the image, which FromRecord decodes. String views handed out
// point into the stored image and live no longer than it. The two little-endian readers below give
// 0 when the bytes run short.
uint16_t U16(std::string_view s, size_t at) {
  return at + 2 <= s.size() ? uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8) : 0;
}
uint32_t U32(std::string_view s, size_t at) {
  return at + 4 <= s.size() ? uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 |
                                  uint32_t(uint8_t(s[at + 2])) << 16 | uint32_t(uint8_t(s[at + 3])) << 24
                            : 0;
}

bool SameName(std::string_view a, std::string_view b) { return a == b; }

}  // namespace

// Folds the name four bytes at a time, first byte lowest, rotating the sum left by 4 after each
// word. The mask clears bit 5 of every byte, so letters that differ in case hash alike and
// FindInTable has to compare the name itself. "main" gives the word 0x4E49414D, which rotates to
// 0xE49414D4; with no bytes left over that is the hash.
uint32_t CvView::NameHash(std::string_view name) {
  uint32_t sum = 0;
  size_t n = name.size(), i = 0;
  for (; i + 4 <= n; i += 4) {
    uint32_t w = uint32_t(uint8_t(name[i])) | uint32_t(uint8_t(name[i + 1])) << 8 |
                 uint32_t(uint8_t(name[i + 2])) << 16 | uint32_t(uint8_t(name[i + 3])) << 24;
    sum ^= w & 0xDFDFDFDFu;
    sum = (sum << 4) | (sum >> 28);
  }
  uint32_t last = 0;
  // The one to three bytes left over are packed in the same byte order, hence the walk from the
  // end, and are mixed in without a rotation.
  for (size_t k = n; k > i; --k) last = (last << 8) | (uint8_t(name[k - 1]) & 0xDFu);
  return sum ^ last;
}

// Reads a variable-length number and reports the bytes it took, which callers need to find what
// follows it. A size of 0 means the bytes were cut short, which tells that case from a true value
// of 0.
int64_t CvView::Numeric(std::string_view at, size_t* size) {
  uint16_t leaf = U16(at, 0);
  *size = 0;
  if (at.size() < 2) return 0;
  // Below 0x8000 the leaf is itself the value; from there on it names the width and sign of the
  // value behind it. The bytes 01 80 FE FF give -2 with a size of 4.
  if (leaf < 0x8000) return *size = 2, leaf;
  switch (leaf) {
    case 0x8000: if (at.size() < 3) return 0; *size = 3; return int8_t(at[2]);
    case 0x8001: if (at.size() < 4) return 0; *size = 4; return int16_t(U16(at, 2));
    case 0x8002: if (at.size() < 4) return 0; *size = 4; return U16(at, 2);
    case 0x8003: if (at.size() < 6) return 0; *size = 6; return int32_t(U32(at, 2));
    case 0x8004: if (at.size() < 6) return 0; *size = 6; return U32(at, 2);
    default: *size = 2; return 0;
  }
}

std::string CvView::Name(std::string_view at) {
  if (at.empty()) return {};
  size_t n = uint8_t(at[0]);
  // The length byte is clipped to what is left, so a truncated name comes back short instead of
  // reading past the view.
  return std::string(at.substr(1, std::min(n, at.size() - 1)));
}

// Gives the whole length of one field list entry so that a walk can step to the next. 0 means an
// unknown leaf or an entry that is cut short, and a walk has to stop there because the next start
// is unknown. A 0x0406 entry with a two-byte offset and the name "abc" takes 6 + 2 + 1 + 3 = 12
// bytes.
size_t CvView::FieldLength(std::string_view e) {
  auto named = [&](size_t at) -> size_t {  // the entry's bytes up to its name, then the name
    return at < e.size() && at + 1 + uint8_t(e[at]) <= e.size() ? at + 1 + uint8_t(e[at]) : 0;
  };
  auto numeric = [&](size_t at) -> size_t {
    size_t n = 0;
    // substr throws when its start lies past the end, so that case is answered here as a truncated
    // number.
    if (at > e.size()) return 0;
    Numeric(e.substr(at), &n);
    return n;
  };
  size_t n = 0, n2 = 0, length = 0;
  switch (U16(e, 0)) {
    case 0x0400: length = (n = numeric(6)) ? 6 + n : 0; break;  // LF_BCLASS
    case 0x0401:
    case 0x0402:  // LF_VBCLASS, LF_IVBCLASS: two numeric offsets
      length = (n = numeric(8)) && (n2 = numeric(8 + n)) ? 8 + n + n2 : 0;
      break;
    case 0x0403: length = (n = numeric(4)) ? named(4 + n) : 0; break;  // LF_ENUMERATE
    case 0x0406: length = (n = numeric(6)) ? named(6 + n) : 0; break;  // LF_MEMBER
    case 0x0404: case 0x0407: case 0x0408: case 0x0409: length = named(6); break;
    case 0x0405: case 0x040B: length = 6; break;
    case 0x040A: length = 4; break;   // LF_VFUNCTAB
    case 0x040D: length = 10; break;  // LF_VFUNCOFF
    case 0x040C: {                    // LF_ONEMETHOD
      // Bits 2 to 4 of the attribute word hold the method property. Values 4 and 6 put a four-byte
      // table offset before the name, which moves the name from byte 10 to byte 6 when absent;
      // OneMethod makes the same split.
      const unsigned prop = (U16(e, 2) >> 2) & 7;
      length = named(prop == 4 || prop == 6 ? 10 : 6);
      break;
    }
    default: return 0;
  }
  // The fixed lengths set above were not compared with the bytes present, so this catches a
  // truncated entry of those kinds too.
  return length <= e.size() ? length : 0;
}

std::optional<CvView::Method> CvView::OneMethod(std::string_view e) {
  const size_t length = FieldLength(e);
  if (U16(e, 0) != 0x040C || !length) return std::nullopt;
  Method m;
  m.attr = U16(e, 2);
  m.type = U16(e, 4);
  const unsigned prop = (m.attr >> 2) & 7;
  if (prop == 4 || prop == 6) m.tableOffset = U32(e, 6);
  m.name = Name(e.substr(m.tableOffset < 0 ? 6 : 10));
  return m;
}

// Collects the 0x040C entries of a field list and steps over the other known kinds. Anything but a
// 0x0204 record gives an empty list, and an entry of unknown length ends the walk with what was
// found so far.
std::vector<CvView::Method> CvView::Methods(uint16_t fieldList) const {
  std::vector<Method> methods;
  std::string_view f = TypeRecord(fieldList);
  if (U16(f, 0) != 0x0204) return methods;
  for (size_t at = 2; at + 2 <= f.size();) {
    // A byte above 0xF0 is padding whose low four bits count the bytes to skip, itself included:
    // 0xF3 skips three. As 0xF0 is excluded, the skip is at least 1 and the loop moves on.
    if (uint8_t(f[at]) > 0xF0) {
      at += uint8_t(f[at]) & 0x0F;
      continue;
    }
    const size_t length = FieldLength(f.substr(at));
    if (!length) break;
    if (auto m = OneMethod(f.substr(at))) methods.push_back(*m);
    at += length;
  }
  return methods;
}

std::string_view CvView::Bytes(uint32_t at, uint32_t n) const {
  // The size is tested by subtraction after the start is known to be in range, so a huge start or
  // length cannot wrap around and pass.
  if (at > image_.size() || n > image_.size() - at) return {};
  return std::string_view(reinterpret_cast<const char*>(image_.data()) + at, n);
}

// Returns an empty string on success, else the reason for refusal. The section, segment, type and
// procedure tables are appended to and not cleared here, so each view is meant for one Load.
std::string CvView::Load(std::vector<uint8_t> image) {
  image_ = std::move(image);
  pf::ByteReader r(image_);
  if (r.U16() != 0x5A4D) return "not an executable image";
  r.Seek(60);
  uint32_t pe = r.U32();
  if (!r.ok() || pe >= image_.size() || !r.Seek(pe) || r.U32() != 0x00004550) return "not a PE image";
  uint16_t machine = r.U16();
  if (machine < 0x14C || machine > 0x14E) return "not a 32-bit x86 image";
  uint16_t nsec = r.U16();
  r.Skip(12);
  uint16_t optSize = r.U16();
  r.Skip(2);
  const size_t opt = r.position();
  if (!r.ok() || nsec == 0) return "no sections";
  r.Seek(opt + 16);
  entry_ = r.U32();
  r.Seek(opt + 28);
  base_ = r.U32();
  r.Seek(opt + 32);
  uint32_t align = r.U32();
  r.Seek(opt + 60);
  uint32_t headers = r.U32();
  r.Seek(opt + 92);
  uint32_t dirs = r.U32();
  uint32_t dbgRva = 0;
  // Entry 6 of the data directory is the debug directory. An image with fewer entries leaves the
  // address 0 and is refused further down.
  if (dirs > 6) {
    r.Seek(opt + 96 + 6 * 8);
    dbgRva = r.U32();
    r.U32();
  }
  // The section table starts after the optional header's stated size, not after a fixed one.
  const size_t secAt = opt + optSize;
  if (!r.ok() || secAt >= headers) return "damaged headers";
  r.Seek(secAt);
  for (uint16_t i = 0; i < nsec; ++i) {
    CvSection s;
    const char* n = reinterpret_cast<const char*>(r.current());
    if (!r.Has(40)) return "damaged section table";
    // A section name of eight characters has no terminator, so the length is bounded at 8.
    s.name.assign(n, strnlen(n, 8));
    r.Skip(8);
    s.size = r.U32();
    s.va = r.U32();
    s.rawSize = r.U32();
    s.rawOffset = r.U32();
    r.Skip(12);
    s.flags = r.U32();
    sections_.push_back(s);
  }
  if (!dbgRva || !align) return "no debug directory";
  // The debug directory lies in the section that starts at its address rounded down to the
  // section alignment.
  uint32_t dirOff = 0;
  bool found = false;
  for (const CvSection& s : sections_)
    if (s.va == dbgRva / align * align) {
      // Turns the address into a file position: a directory at 0x5010 in a section at 0x5000 whose
      // data starts at 0x2400 in the file lies at 0x2410.
      dirOff = s.rawOffset + (dbgRva - s.va);
      found = true;
      break;
    }
  if (!found) return "no debug directory";
  uint32_t cv = 0;
  // Entries are 28 bytes, with the type at 12 and the file position of the data at 24. The
  // directory's size is not kept, so the walk ends at the CodeView entry, at a type of 0 or above
  // 16, or at the end of the image.
  for (uint32_t e = dirOff; e + 28 <= image_.size(); e += 28) {
    r.Seek(e + 12);
    uint32_t type = r.U32();
    if (type == 0 && !r.ok()) break;
    r.Seek(e + 24);
    uint32_t raw = r.U32();
    if (type == 2) {
      cv = raw;
      break;
    }
    if (type == 0 || type > 16) break;
  }
  if (!cv || !r.Seek(cv) || r.U32() != 0x3930424E) return "no NB09 CodeView information";
  uint32_t dir = r.U32();
  // Positions inside the CodeView block count from its signature, so cv is added to each of them.
  if (dir == 0xFFFFFFFF || !r.Seek(cv + dir)) return "no subsection directory";
  uint16_t hsize = r.U16(), esize = r.U16();
  uint32_t count = r.U32();
  if (!r.ok() || hsize != 16 || esize != 12) return "damaged subsection directory";
  r.Seek(cv + dir + 16);
  struct Entry {
    uint16_t type, mod;
    uint32_t off, size;
  };
  std::vector<Entry> entries;
  for (uint32_t i = 0; i < count && r.Has(12); ++i) {
    // Braced initializers are evaluated left to right, which ties the four reads to the field
    // order; function arguments would not promise that.
    Entry e{r.U16(), r.U16(), r.U32(), r.U32()};
    // The sum is taken in 64 bits so that it cannot wrap. Entries reaching outside the image are
    // dropped here, and the readers built straight on slot offsets further down depend on that.
    if (uint64_t(cv) + e.off + e.size > image_.size()) continue;
    entries.push_back(e);
  }
  for (const Entry& e : entries) {
    // The module count is the highest module number seen before the first 0x12A entry; 0xFFFF
    // marks an entry that belongs to no module. A higher number turning up later fails the range
    // test below and gets no slot.
    if (e.type == 0x12A) break;
    if (e.mod != 0xFFFF) modules_ = std::max<int>(modules_, e.mod);
  }
  // Three rows of one slot per module: names (0x120), symbols (0x125), lines (0x127). With 5
  // modules, the symbols of module 3 sit at 1 * 5 + 3 - 1 = 7, which ModuleSymbols reaches as 5 +
  // 2, since callers count modules from 0.
  perModule_.assign(size_t(modules_) * 3, Slot{});
  for (const Entry& e : entries) {
    Slot s{cv + e.off, e.size};
    int k = e.type == 0x120 ? 0 : e.type == 0x125 ? 1 : e.type == 0x127 ? 2 : -1;
    if (k >= 0 && e.mod >= 1 && e.mod <= modules_) {
      if (k == 1 && s.size >= 4) s.offset += 4, s.size -= 4;  // the signature
      perModule_[size_t(k) * size_t(modules_) + e.mod - 1] = s;
      continue;
    }
    // Slots 0, 1 and 3 are the symbol tables searched by name, 1 being the publics; 2 holds the
    // types, 4 the file index and 5 the segment map. A repeated type replaces the earlier slot.
    int g = e.type == 0x129 ? 0 : e.type == 0x12A ? 1 : e.type == 0x12B ? 2 : e.type == 0x134 ? 3
          : e.type == 0x133 ? 4 : e.type == 0x12D ? 5 : -1;
    if (g >= 0) global_[g] = s;
  }
  // The segment map.
  if (global_[5].size >= 4) {
    pf::ByteReader m(image_.data() + global_[5].offset, global_[5].size);
    uint16_t n = m.U16();
    m.U16();
    for (uint16_t i = 0; i < n && m.Has(20); ++i) {
      m.Skip(6);
      uint16_t frame = m.U16();
      m.Skip(4);
      uint32_t off = m.U32();
      m.U32();
      // The frame is a section number counted from 1. Frames naming no section are left out, so
      // symbols in them have no base and the lookups pass them by.
      if (frame >= 1 && frame <= sections_.size()) segments_.push_back({frame, sections_[frame - 1].va + off});
    }
  }
  // The type offsets: flags, count, then the offsets of the records that follow the array.
  if (global_[2].size >= 8) {
    pf::ByteReader t(image_.data() + global_[2].offset, global_[2].size);
    t.U32();
    uint32_t n = t.U32();
    if (t.ok() && n <= t.remaining() / 4) {
      // Eight bytes of header and the offset array come before the records: a table at 0x1000 with
      // 3 types has its records at 0x1014. Entry i of the result belongs to type 0x1000 + i.
      const uint32_t records = global_[2].offset + 8 + 4 * n;
      for (uint32_t i = 0; i < n; ++i) typeOffsets_.push_back(records + t.U32());
    }
  }
  files_.assign(size_t(modules_), {});
  for (int m = 0; m < modules_; ++m) {
    ReadLines(m);
    ReadProcs(m);
  }
  // ProcAt does a binary search with this same ordering, so the sort has to follow the last
  // ReadProcs.
  std::sort(procs_.begin(), procs_.end(), [](const CvProc& a, const CvProc& b) {
    return a.segment != b.segment ? a.segment < b.segment : a.start < b.start;
  });
  return {};
}

std::optional<uint32_t> CvView::SegmentBase(uint16_t segment) const {
  for (auto& [frame, base] : segments_)
    if (frame == segment) return base;
  return std::nullopt;
}

// Gives the section number, counted from 1, of an address in a code or data section, or 0 for
// none. The larger of the memory and file sizes is used as the section's extent.
uint16_t CvView::SegmentOf(uint32_t rva, bool code) const {
  for (size_t i = 0; i < sections_.size(); ++i) {
    const CvSection& s = sections_[i];
    const bool isCode = (s.flags & 0x20) != 0, isData = (s.flags & 0xC0) != 0;
    if ((code ? isCode : isData) && rva >= s.va && rva - s.va < std::max(s.size, s.rawSize)) return uint16_t(i + 1);
  }
  return 0;
}

// The length word does not count itself but does count the kind: a length of 10 at 0x200 puts an
// 8-byte body at 0x204 and the next record at 0x20C. Lengths below 2 are refused, so each step of
// a walk moves forward. On failure the outputs are left alone.
bool CvView::Record(uint32_t at, uint16_t* kind, std::string_view* body, uint32_t* next) const {
  std::string_view head = Bytes(at, 4);
  if (head.size() < 4) return false;
  uint16_t len = U16(head, 0);
  if (len < 2) return false;
  std::string_view all = Bytes(at + 2, len);
  if (all.size() < len) return false;
  *kind = U16(all, 0);
  *body = all.substr(2);
  *next = at + 2 + len;
  return true;
}

// A half-open range of image positions, starting at the first record as Load has already skipped
// the signature. An unknown module, or one without symbols, gives an empty range.
std::pair<uint32_t, uint32_t> CvView::ModuleSymbols(int module) const {
  if (module < 0 || module >= modules_) return {0, 0};
  const Slot& s = perModule_[size_t(modules_) + size_t(module)];
  return {s.offset, s.offset + s.size};
}

std::optional<CvSymbol> CvView::SymbolAt(uint32_t record, int module) const { return FromRecord(record, module); }

std::optional<CvSymbol> CvView::FromRecord(uint32_t at, int module) const {
  uint16_t kind;
  std::string_view b;
  uint32_t next;
  if (!Record(at, &kind, &b, &next)) return std::nullopt;
  CvSymbol s;
  s.record = at;
  s.module = module;
  switch (kind) {
    case kS_PROCREF: {
      uint32_t off = U32(b, 4);
      uint16_t mod = U16(b, 8);
      if (b.size() < 10 || mod < 1 || mod > modules_) return std::nullopt;
      auto [lo, hi] = ModuleSymbols(mod - 1);
      // The reference counts the module's 4-byte signature.
      if (off < 4 || lo + off - 4 >= hi) return std::nullopt;
      // The result carries the procedure's own record and module, not those of the reference, so a
      // caller can go on from there to the records of its locals.
      return FromRecord(lo + off - 4, mod - 1);
    }
    case kS_GPROC32:
    case kS_LPROC32:
      // Offsets count from after the kind word: length at 12, start at 24, segment at 28, type at
      // 30, name at 33. Procedures get kind 0 and data symbols kind 1.
      if (b.size() < 35) return std::nullopt;
      s.kind = 0;
      s.length = U32(b, 12);
      s.offset = U32(b, 24);
      s.segment = U16(b, 28);
      s.type = U16(b, 30);
      s.name = Name(b.substr(33));
      return s;
    case kS_LDATA32:
    case kS_GDATA32:
    case kS_PUB32:
      if (b.size() < 11) return std::nullopt;
      s.kind = 1;
      s.offset = U32(b, 0);
      s.segment = U16(b, 4);
      s.type = U16(b, 6);
      s.name = Name(b.substr(8));
      if (kind == kS_PUB32) s.module = -1;
      return s;
    default:
      return std::nullopt;
  }
}

// The name hash of a symbol table: bucket count, pad, bucket offsets, bucket counts, then the
// (record offset, hash) pairs; record offsets count from the first record. A bucket entry is
// taken only when its record carries the name asked for: another name of the same hash would
// give the wrong symbol.
std::optional<CvSymbol> CvView::FindInTable(const Slot& table, std::string_view name, uint32_t hash) const {
  if (table.size < 16) return std::nullopt;
  std::string_view t = Bytes(table.offset, table.size);
  uint32_t cbSym = U32(t, 4), cbHash = U32(t, 8);
  if (U16(t, 0) != 10 || uint64_t(16) + cbSym + cbHash > t.size()) return std::nullopt;
  const uint32_t records = table.offset + 16;
  std::string_view h = t.substr(16 + cbSym, cbHash);
  uint16_t n = U16(h, 0);
  if (n == 0 || 4 + size_t(n) * 8 > h.size()) return std::nullopt;
  uint32_t bucket = hash % n;
  // With 3 buckets and a hash falling in bucket 1, the start is read at 8, the count at 20, and
  // the pairs begin at 28. The start is a byte distance from the first pair.
  uint32_t start = U32(h, 4 + 4 * bucket), count = U32(h, 4 + 4 * n + 4 * bucket);
  const size_t pairs = 4 + size_t(n) * 8;
  for (uint32_t i = 0; i < count; ++i) {
    size_t at = pairs + start + 8 * size_t(i);
    if (at + 8 > h.size()) break;
    if (U32(h, at + 4) != hash) continue;
    uint32_t off = U32(h, at);
    if (off >= cbSym) continue;
    std::optional<CvSymbol> s = FromRecord(records + off, -1);
    if (s && SameName(s->name, name)) return s;
  }
  return std::nullopt;
}

// Mask bits 1, 2 and 4 choose slots 0, 1 and 3, searched in that order, so a name present in
// several tables comes from the earliest one chosen. A mask of 3 leaves slot 3 out.
std::optional<CvSymbol> CvView::FindByName(std::string_view name, int mask) const {
  const uint32_t hash = NameHash(name);
  const int order[3] = {0, 1, 3};
  for (int k = 0; k < 3; ++k) {
    if (!(mask & (1 << k))) continue;
    if (auto s = FindInTable(global_[order[k]], name, hash)) return s;
  }
  return std::nullopt;
}

std::optional<CvSymbol> CvView::ProcAt(uint32_t rva) const {
  uint16_t seg = SegmentOf(rva, true);
  auto base = SegmentBase(seg);
  if (!seg || !base) return std::nullopt;
  uint32_t off = rva - *base;
  auto it = std::upper_bound(procs_.begin(), procs_.end(), std::make_pair(seg, off),
                             [](const std::pair<uint16_t, uint32_t>& k, const CvProc& p) {
                               return k.first != p.segment ? k.first < p.segment : k.second < p.start;
                             });
  // The search finds the first procedure starting above the offset, so the candidate is the one
  // before it; at the very beginning there is none.
  if (it == procs_.begin()) return std::nullopt;
  --it;
  // The candidate may belong to another segment or end before the address. A length of 0 counts as
  // one byte, so such a procedure is still found at its start.
  if (it->segment != seg || off - it->start >= std::max<uint32_t>(it->length, 1)) return std::nullopt;
  return FromRecord(it->record, it->module);
}

// The address hash of the publics: per segment the (record offset, segment offset) pairs sorted
// by offset; record offsets count from the subsection's start.
std::optional<CvSymbol> CvView::PublicAt(uint32_t rva) const {
  const Slot& table = global_[1];
  uint16_t seg = SegmentOf(rva, false);
  auto base = SegmentBase(seg);
  if (table.size < 16 || !seg || !base) return std::nullopt;
  std::string_view t = Bytes(table.offset, table.size);
  uint32_t cbSym = U32(t, 4), cbHash = U32(t, 8), cbAddr = U32(t, 12);
  if (U16(t, 2) != 12 || uint64_t(16) + cbSym + cbHash + cbAddr > t.size()) return std::nullopt;
  std::string_view a = t.substr(16 + cbSym + cbHash, cbAddr);
  uint16_t n = U16(a, 0);
  if (seg > n || 4 + size_t(n) * 8 > a.size()) return std::nullopt;
  uint32_t start = U32(a, 4 + 4 * (seg - 1)), count = U32(a, 4 + 4 * n + 4 * (seg - 1));
  const size_t pairs = 4 + size_t(n) * 8 + start;
  const uint32_t off = rva - *base;
  // With pairs at 0x10, 0x30 and 0x50 and an offset of 0x3C, lo ends at 2 and the pair before it,
  // 0x30, is taken.
  uint32_t lo = 0, hi = count;  // the last pair at or below the offset
  while (lo < hi) {
    uint32_t mid = (lo + hi) / 2;
    if (U32(a, pairs + 8 * size_t(mid) + 4) <= off) lo = mid + 1;
    else hi = mid;
  }
  if (lo == 0) return std::nullopt;
  uint32_t rec = U32(a, pairs + 8 * size_t(lo - 1));
  return FromRecord(table.offset + rec, -1);
}

std::vector<CvSymbol> CvView::GlobalData() const {
  std::vector<CvSymbol> out;
  // Slot 3 is listed before slot 0. Symbols whose segment has no base are left out, because the
  // engine's global list uses the base without testing it.
  for (int g : {3, 0}) {
    const Slot& table = global_[g];
    if (table.size < 16) continue;
    std::string_view t = Bytes(table.offset, table.size);
    const uint32_t end = table.offset + 16 + std::min<uint32_t>(U32(t, 4), table.size - 16);
    uint16_t kind;
    std::string_view b;
    for (uint32_t at = table.offset + 16, next; at < end && Record(at, &kind, &b, &next); at = next)
      if (kind == kS_LDATA32 || kind == kS_GDATA32)
        if (auto s = FromRecord(at, -1); s && SegmentBase(s->segment)) out.push_back(*s);
  }
  return out;
}

void CvView::ReadProcs(int module) {
  auto [lo, hi] = ModuleSymbols(module);
  uint16_t kind;
  std::string_view b;
  for (uint32_t at = lo, next; at < hi && Record(at, &kind, &b, &next); at = next)
    if ((kind == kS_GPROC32 || kind == kS_LPROC32) && b.size() >= 30)
      procs_.push_back({U32(b, 24), U32(b, 12), U16(b, 28), module, at});
}

// sstSrcModule: file count, segment count, file offsets, the module's ranges and segments; per
// file its segment count, the offsets of its line blocks, its ranges and name; per block the
// segment, the pair count, the offsets and the line numbers.
void CvView::ReadLines(int module) {
  const Slot& s = perModule_[2 * size_t(modules_) + size_t(module)];
  if (s.size < 4) return;
  std::string_view m = Bytes(s.offset, s.size);
  uint16_t nfiles = U16(m, 0);
  for (uint16_t f = 0; f < nfiles; ++f) {
    uint32_t fo = U32(m, 4 + 4 * size_t(f));
    if (fo + 4 > m.size()) continue;
    CvSourceFile file;
    // The file's position in the image serves as its identity. Damaged files are skipped, so an
    // index into the list need not match the file's number in the table.
    file.entry = s.offset + fo;
    uint16_t nseg = U16(m, fo);
    // Each segment takes 4 bytes for its block offset and 8 for its range, so with two segments
    // the name lies 28 bytes after the file's start.
    size_t nameAt = fo + 4 + 12 * size_t(nseg);
    if (nameAt >= m.size()) continue;
    file.name = Name(m.substr(nameAt));
    for (uint16_t k = 0; k < nseg; ++k) {
      CvLineBlock blk;
      uint32_t bo = U32(m, fo + 4 + 4 * size_t(k));
      blk.start = U32(m, fo + 4 + 4 * size_t(nseg) + 8 * size_t(k));
      blk.end = U32(m, fo + 4 + 4 * size_t(nseg) + 8 * size_t(k) + 4);
      if (bo + 4 > m.size()) continue;
      blk.segment = U16(m, bo);
      uint16_t n = U16(m, bo + 2);
      // Each pair takes 4 bytes of offset and 2 of line number, stored as two separate arrays.
      // Checking the whole block first keeps both vectors the same length, which matters as the
      // engine uses one index for both.
      if (bo + 4 + size_t(n) * 6 > m.size()) continue;
      for (uint16_t i = 0; i < n; ++i) {
        blk.offsets.push_back(U32(m, bo + 4 + 4 * size_t(i)));
        blk.lines.push_back(U16(m, bo + 4 + 4 * size_t(n) + 2 * size_t(i)));
      }
      file.blocks.push_back(std::move(blk));
    }
    files_[size_t(module)].push_back(std::move(file));
  }
}

const std::vector<CvSourceFile>& CvView::SourceFiles(int module) const {
  // A shared empty list lets the function return a reference for an unknown module too.
  static const std::vector<CvSourceFile> none;
  return module >= 0 && module < modules_ ? files_[size_t(module)] : none;
}

std::string CvView::ModuleName(int module) const {
  if (module < 0 || module >= modules_) return {};
  const Slot& s = perModule_[size_t(module)];
  std::string_view m = Bytes(s.offset, s.size);
  // The name follows an 8-byte header and 12 bytes per segment: with two segments it starts at 32.
  size_t at = 8 + 12 * size_t(U16(m, 4));
  return at < m.size() ? Name(m.substr(at)) : std::string();
}

std::vector<std::pair<int, std::string>> CvView::FileIndex() const {
  std::vector<std::pair<int, std::string>> out;
  const Slot& s = global_[4];
  if (s.size < 4) return out;
  std::string_view f = Bytes(s.offset, s.size);
  uint16_t nmod = U16(f, 0), nref = U16(f, 2);
  // Two arrays of 16-bit values, each module's first reference and its count, come before the
  // 32-bit name offsets. With 3 modules and 5 references the offsets start at 16 and the names at
  // 36.
  const size_t refs = 4 + 4 * size_t(nmod), names = refs + 4 * size_t(nref);
  if (names > f.size()) return out;
  for (uint16_t m = 0; m < nmod; ++m) {
    uint16_t first = U16(f, 4 + 2 * size_t(m)), count = U16(f, 4 + 2 * size_t(nmod) + 2 * size_t(m));
    for (uint16_t i = 0; i < count && first + i < nref; ++i) {
      size_t at = names + U32(f, refs + 4 * size_t(first + i));
      if (at < f.size()) out.push_back({int(m), Name(f.substr(at))});
    }
  }
  return out;
}

// Types below 0x1000 are basic ones without a record. The view starts at the leaf, past the length
// word; an empty view makes the leaf read as 0, which callers treat as no known kind.
std::string_view CvView::TypeRecord(uint16_t t) const {
  if (t < 0x1000 || size_t(t - 0x1000) >= typeOffsets_.size()) return {};
  uint32_t at = typeOffsets_[t - 0x1000];
  std::string_view len = Bytes(at, 2);
  if (len.size() < 2) return {};
  return Bytes(at + 2, U16(len, 0));
}

// Codes: 1 pointer, 2 array, 3 class, 4 structure, 5 union, 6 enumeration, 0 bit field. Everything
// else, basic types included, gives 9.
int CvView::ClassCode(uint16_t t) const {
  std::string_view r = TypeRecord(t);
  switch (U16(r, 0)) {
    case 0x0002: return 1;
    case 0x0003: return 2;
    case 0x0004: return 3;
    case 0x0005: return 4;
    case 0x0006: return 5;
    case 0x0007: return 6;
    case 0x0206: return 0;
    default: return 9;
  }
}

uint32_t CvView::TypeSize(uint16_t t) const {
  if (t < 0x1000) {
    // A non-zero mode in bits 8 to 10 makes a basic type a pointer, so its size depends on the
    // mode alone: 0x0474 takes 4 bytes whatever it points to.
    if (t & 0x0700) return (t & 0x0700) == 0x0100 ? 2 : (t & 0x0700) == 0x0500 ? 6 : (t & 0x0700) == 0x0600 ? 8 : 4;
    // Without a mode, bits 4 to 7 give the kind and the low three bits the size code: 0x0012 is
    // kind 1 with code 2, so 1 << 2 = 4 bytes.
    const uint32_t type = (t >> 4) & 0xF, size = t & 7;
    switch (type) {
      case 1: case 2: case 3: return size <= 3 ? 1u << size : 0;  // signed, unsigned, boolean
      case 4: return size == 0 ? 4 : size == 1 ? 8 : size == 2 ? 10 : size == 3 ? 16 : size == 4 ? 6 : 0;
      case 5: return size == 0 ? 8 : size == 1 ? 16 : size == 2 ? 20 : 0;
      case 7: {
        static const uint32_t really[8] = {1, 2, 2, 2, 4, 4, 8, 8};
        return really[size];
      }
      default: return 0;
    }
  }
  std::string_view r = TypeRecord(t);
  size_t n = 0;
  switch (U16(r, 0)) {
    case 0x0001: return TypeSize(U16(r, 4));  // modifier
    case 0x0002: return 4;
    // The start is clamped because substr throws past the end; a record that is too short then
    // yields 0.
    case 0x0003: return uint32_t(Numeric(r.substr(std::min<size_t>(r.size(), 6)), &n));
    case 0x0004:
    case 0x0005: return uint32_t(Numeric(r.substr(std::min<size_t>(r.size(), 12)), &n));
    case 0x0006: return uint32_t(Numeric(r.substr(std::min<size_t>(r.size(), 8)), &n));
    case 0x0007: return TypeSize(U16(r, 4));
    default: return 0;
  }
}

// Searches the type records in order and returns the first class or structure of exactly this
// name. 0 can stand for not found, since types with records start at 0x1000.
uint16_t CvView::FindClass(std::string_view name) const {
  for (size_t i = 0; i < typeOffsets_.size(); ++i) {
    std::string_view r = TypeRecord(uint16_t(0x1000 + i));
    uint16_t leaf = U16(r, 0);
    if (leaf != 0x0004 && leaf != 0x0005) continue;
    size_t n = 0;
    if (r.size() < 12) continue;
    Numeric(r.substr(12), &n);
    if (n && 12 + n < r.size() && Name(r.substr(12 + n)) == name) return uint16_t(0x1000 + i);
  }
  return 0;
}

}  // namespace sleuth
