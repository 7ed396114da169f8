// Writers of hand-made CodeView 4 symbol files (see cvwrite.h).
#include "cvwrite.h"

#include <windows.h>

#include <algorithm>

namespace CvWrite {

// Builds symbol files in memory, byte by byte, and writes them to disk. The field writers append
// to a growing buffer and return it, so that a record reads as one chain of calls. Records and
// tables are made as separate strings, which File joins and indexes with a directory. An offset
// that is not known yet is written as zero and patched once its target's position is reached.
// GeneratedLineTables makes line tables from a seed, and GeneratedLinesFile wraps them into a
// complete file.
Bytes& Bytes::u8(unsigned v) {
  b.push_back(char(v));
  return *this;
}
// The low byte goes first, so 0x1234 is stored as 34 12; bits above the sixteenth are dropped.
Bytes& Bytes::u16(unsigned v) { return u8(v & 0xFF).u8(v >> 8 & 0xFF); }
Bytes& Bytes::u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
// The length must fit its single byte, so a name may have at most 255 characters.
Bytes& Bytes::name(const std::string& s) {
  u8(unsigned(s.size()));
  b += s;
  return *this;
}
// Each pad byte's low digit counts the bytes left to the boundary, itself included: a size of 5
// gets F3 F2 F1, a size of 7 only F1.
Bytes& Bytes::pad() {
  while (b.size() % 4) u8(0xF0 + unsigned(4 - b.size() % 4));
  return *this;
}
Bytes& Bytes::align() {
  while (b.size() % 4) u8(0);
  return *this;
}

namespace {
// Overwrites four bytes that must already be there; the string does not grow.
void CwPatch32(std::string& s, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) s[at + size_t(k)] = char(v >> (8 * k) & 0xFF);
}
}  // namespace

std::string TypeRecord(const Bytes& body) {
  Bytes r;
  r.u16(0);
  r.b += body.b;
  r.pad();
  // The length is taken after padding and leaves out its own word: a body of 3 bytes makes 5,
  // padded to 8, so the length is 6.
  unsigned len = unsigned(r.b.size() - 2);
  r.b[0] = char(len & 0xFF), r.b[1] = char(len >> 8);
  return r.b;
}

Bytes& Symbol(Bytes& to, uint16_t type, const Bytes& body) {
  // The length counts the type word but not itself, so an empty body gives 2. Unlike a type
  // record, nothing is padded here.
  to.u16(unsigned(body.b.size() + 2)).u16(type);
  to.b += body.b;
  return to;
}

std::string ModuleDescription(uint16_t overlay, const std::vector<CodeSegment>& segments, const std::string& name,
                              uint16_t style) {
  Bytes d;
  d.u16(overlay).u16(0).u16(unsigned(segments.size())).u16(style);
  for (const CodeSegment& s : segments) d.u16(s.segment).u16(0).u32(s.offset).u32(s.size);
  d.name(name);
  return d.b;
}

std::string SourceModule(const std::vector<SourceFile>& files) {
  Bytes s;
  s.u16(unsigned(files.size())).u16(0);
  size_t fileOffsets = s.b.size();
  // One zero slot per file, patched below when that file's entry begins, since names and rows make
  // the entries vary in size.
  for (size_t i = 0; i < files.size(); ++i) s.u32(0);
  for (size_t fi = 0; fi < files.size(); ++fi) {
    const SourceFile& f = files[fi];
    CwPatch32(s.b, fileOffsets + 4 * fi, uint32_t(s.b.size()));
    s.u16(unsigned(f.blocks.size())).u16(0);
    size_t blockOffsets = s.b.size();
    for (size_t k = 0; k < f.blocks.size(); ++k) s.u32(0);
    for (const LineBlock& bl : f.blocks) s.u32(bl.start).u32(bl.end);
    s.name(f.name);
    s.align();
    for (size_t k = 0; k < f.blocks.size(); ++k) {
      const LineBlock& bl = f.blocks[k];
      CwPatch32(s.b, blockOffsets + 4 * k, uint32_t(s.b.size()));
      s.u16(bl.segment).u16(unsigned(bl.rows.size()));
      // All offsets come first, then all line numbers, not pairs. An odd number of rows therefore
      // ends two bytes off the boundary: 3 rows take 4 + 12 + 6 = 22 bytes, aligned to 24.
      for (const auto& r : bl.rows) s.u32(r.first);
      for (const auto& r : bl.rows) s.u16(r.second);
      s.align();
    }
  }
  return s.b;
}

std::vector<std::vector<SourceFile>> GeneratedLineTables(uint32_t seed, int modules, int maxRows) {
  // A small linear congruential generator, so that every platform makes the same tables.
  uint64_t state = seed * 6364136223846793005ull + 1442695040888963407ull;
  // Every call advances the state, even for a bound of 0, so adding, dropping or reordering a draw
  // changes all tables after it.
  auto next = [&](uint32_t below) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return below ? uint32_t((state >> 33) % below) : 0u;
  };
  static const char* const kExt[] = {".H", ".c", ".CPP", ".h"};
  std::vector<std::vector<SourceFile>> out;
  for (int m = 1; m <= modules; ++m) {
    std::vector<SourceFile> files(1 + next(4));
    // Segment 0 marks that the module has no block yet. Starting afresh per module keeps a copied
    // block from carrying another module's addresses.
    LineBlock last{0, {}};
    for (size_t fi = 0; fi < files.size(); ++fi) {
      SourceFile& f = files[fi];
      f.name = "src\\m" + std::to_string(m) + "_" + std::to_string(fi) + kExt[next(4)];
      f.blocks.resize(1 + next(3));
      for (LineBlock& bl : f.blocks) {
        if (last.segment && next(5) == 0) {
          // The rows of the block before in another segment: rows of one line at one offset in
          // several segments.
          bl = last;
          bl.segment = uint16_t(bl.segment % 3 + 1);
          last = bl;
          continue;
        }
        bl.segment = uint16_t(1 + next(3));
        uint32_t base = 0x1000u * uint32_t(m), at = base + next(0x200);
        uint16_t line = uint16_t(1 + next(40));
        size_t n = next(uint32_t(maxRows) + 1);
        for (size_t k = 0; k < n; ++k) {
          uint32_t pick = next(10);
          if (pick == 0) {
            // The step is cut to the distance from base: at base + 0x10, a draw of 0x30 goes back
            // only 0x10, so rows never fall below the module's code.
            at -= std::min(at - base, next(0x40));  // a step back
          } else if (pick > 1) {
            at += 1 + next(12);  // pick 1 repeats the address
          }
          line = next(4) == 0 ? uint16_t(1 + next(60)) : uint16_t(line + next(3));
          bl.rows.emplace_back(at, line);
        }
        // A block without rows starts from a range of the single address base.
        uint32_t lo = base, hi = base;
        if (!bl.rows.empty()) {
          lo = hi = bl.rows[0].first;
          for (const auto& r : bl.rows) lo = std::min(lo, r.first), hi = std::max(hi, r.first);
        }
        // Draws 3 to 5 reach the default, so about half the new blocks get a range that covers all
        // their rows.
        switch (next(6)) {
          case 0: bl.start = lo + next(8), bl.end = hi - std::min(hi, next(8)); break;  // narrower, maybe empty
          case 1: bl.start = lo - std::min(lo, next(0x20)), bl.end = hi + next(0x20); break;
          case 2: bl.start = hi + 1 + next(4), bl.end = lo; break;  // ends before it starts
          default: bl.start = lo, bl.end = hi + next(4); break;
        }
        last = bl;
      }
    }
    out.push_back(std::move(files));
  }
  return out;
}

std::string GeneratedLinesFile(const std::vector<std::vector<SourceFile>>& modules, bool flat) {
  std::vector<Subsection> subs;
  for (size_t m = 1; m <= modules.size(); ++m) {
    // Must agree with the base in GeneratedLineTables, or the rows would lie outside the module's
    // declared code.
    uint32_t base = 0x1000u * uint32_t(m);
    std::string name = "m" + std::to_string(m) + ".obj";
    subs.push_back({0x120, uint16_t(m), ModuleDescription(0, {{1, base, 0x1000}, {2, base, 0x1000}, {3, base, 0x1000}}, name)});
    if (flat) {
      Bytes syms;
      syms.u32(1);
      Symbol(syms, 0x0205, Bytes().u32(0).u32(0).u32(0).u32(16).u32(0).u32(16).u32(base).u16(1).u16(0).u8(0).name("p" + std::to_string(m)));
      Symbol(syms, 0x0006, Bytes());
      subs.push_back({0x125, uint16_t(m), syms.b});
    }
    subs.push_back({0x127, uint16_t(m), SourceModule(modules[m - 1])});
  }
  return File(subs);
}

std::string GlobalSymbols(const std::string& records, const NameHashTable& hash) {
  Bytes h;
  h.u16(unsigned(hash.size())).u16(0);
  uint32_t off = 0;
  // Offsets count from the first entry, at 8 bytes per entry: buckets of 2, 0 and 1 entries start
  // at 0, 16 and 16.
  for (const auto& bucket : hash) h.u32(off), off += uint32_t(8 * bucket.size());
  for (const auto& bucket : hash) h.u32(uint32_t(bucket.size()));
  for (const auto& bucket : hash)
    for (const auto& [at, checksum] : bucket) h.u32(at).u32(checksum);
  Bytes g;
  // symbol hash 10 (checksums), no address hash
  g.u16(10).u16(0).u32(uint32_t(records.size())).u32(uint32_t(h.b.size())).u32(0);
  g.b += records + h.b;
  return g.b;
}

std::string File(const std::vector<Subsection>& subsections, const char* signature, std::vector<uint32_t>* starts) {
  Bytes f;
  f.b = signature;
  f.u32(0);  // the directory's offset, filled below
  std::vector<uint32_t> at;
  for (const Subsection& s : subsections) {
    // Noted before padding; the directory likewise gives the unpadded size.
    at.push_back(uint32_t(f.b.size()));
    f.b += s.bytes;
    f.pad();
  }
  // Position 4 follows a signature of four characters, which any other signature passed in must
  // also have.
  CwPatch32(f.b, 4, uint32_t(f.b.size()));
  f.u16(16).u16(12).u32(uint32_t(subsections.size())).u32(0).u32(0);
  for (size_t i = 0; i < subsections.size(); ++i)
    f.u16(subsections[i].type).u16(subsections[i].module).u32(at[i]).u32(uint32_t(subsections[i].bytes.size()));
  f.b += signature;
  // The added 4 counts this field itself, so the distance equals the whole file's length.
  f.u32(uint32_t(f.b.size() + 4));
  if (starts) *starts = at;
  return f.b;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  // The global qualifier picks the Windows call over this function. A short write counts as
  // failure too, and the handle is closed either way.
  bool ok = ::WriteFile(h, bytes.data(), DWORD(bytes.size()), &done, nullptr) && done == bytes.size();
  CloseHandle(h);
  return ok;
}

}  // namespace CvWrite
