// cvdump: lists the CodeView 4 (NB09) information of a PE image, one fact a line:
//   module INDEX NAME SEG:OFFSET LENGTH
//   proc NAME SEG:OFFSET LENGTH TYPE        (S_GPROC32 and S_LPROC32 of the module symbols)
//   bprel PROC NAME OFFSET TYPE             (S_BPREL32 inside a procedure)
//   regrel PROC NAME REGISTER OFFSET TYPE   (S_REGREL32: CodeView register number, offset from it)
//   register PROC NAME REGISTER TYPE        (S_REGISTER)
//   data NAME SEG:OFFSET TYPE               (S_LDATA32 and S_GDATA32)
//   line FILE SEG:OFFSET LINE               (line pairs of sstSrcModule)
//   public NAME SEG:OFFSET                  (S_PUB32 of sstGlobalPub)
//   type INDEX LEAF                         (records of sstGlobalTypes)
//   section NUMBER NAME ADDRESS              (from the image's headers, to make addresses flat)
// Addresses are section numbers and offsets as stored. The block is found through the debug
// directory (entry of type 2) or, failing that, the end-of-file signature record.
#include "pefile.h"

#include <algorithm>
#include <cstdio>
#include <string>

using cvtool::PeFile;

namespace {

struct CvdReader {
  const std::vector<uint8_t>& b;
  size_t base;
  uint32_t u32(size_t at) const {
    at += base;
    return at + 4 <= b.size() ? b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24 : 0;
  }
  uint16_t u16(size_t at) const {
    at += base;
    return at + 2 <= b.size() ? uint16_t(b[at] | b[at + 1] << 8) : 0;
  }
  std::string name(size_t at) const {
    at += base;
    if (at >= b.size()) return "";
    size_t n = b[at];
    if (at + 1 + n > b.size()) return "";
    return std::string(b.begin() + long(at + 1), b.begin() + long(at + 1 + n));
  }
};

// The file offset of the NB09 block, or 0.
size_t CvdLocate(const PeFile& pe) {
  uint32_t ndirs = pe.u32(pe.optAt + 92);
  if (ndirs > 6) {
    uint32_t rva = pe.u32(pe.optAt + 96 + 48), size = pe.u32(pe.optAt + 96 + 52);
    for (auto& s : pe.sections) {
      if (rva < s.va || rva >= s.va + std::max(s.vsize, s.rawSize)) continue;
      size_t at = s.rawPtr + (rva - s.va);
      // The directory's size comes from the file: walk it within the section's bytes only.
      size_t inSection = s.rawSize > rva - s.va ? s.rawSize - (rva - s.va) : 0;
      size_t walk = std::min<size_t>(size, inSection);
      if (at >= pe.bytes.size()) continue;
      walk = std::min(walk, pe.bytes.size() - at);
      for (size_t k = 0; k + 28 <= walk; k += 28)
        if (pe.u32(at + k + 12) == 2) return pe.u32(at + k + 24);
    }
  }
  size_t n = pe.bytes.size();
  if (n >= 8 && pe.bytes[n - 8] == 'N' && pe.bytes[n - 7] == 'B') {
    uint32_t dist = pe.u32(n - 4);
    if (dist <= n) return n - dist;
  }
  return 0;
}

void CvdSymbols(const CvdReader& r, size_t from, size_t to, const char* dataKind) {
  std::string proc;
  int depth = 0;
  for (size_t p = from; p + 4 <= to;) {
    uint16_t len = r.u16(p), type = r.u16(p + 2);
    if (len < 2) break;
    switch (type) {
      case 0x0204:
      case 0x0205:
        if (depth == 0) proc = r.name(p + 4 + 33);
        printf("proc %s %04x:%08x %x %04x\n", r.name(p + 4 + 33).c_str(), r.u16(p + 4 + 28), r.u32(p + 4 + 24),
               r.u32(p + 4 + 12), r.u16(p + 4 + 30));
        ++depth;
        break;
      case 0x0207:
        ++depth;
        break;
      case 0x0006:
        if (depth) --depth;
        break;
      case 0x0200:
        printf("bprel %s %s %d %04x\n", proc.c_str(), r.name(p + 4 + 6).c_str(), int32_t(r.u32(p + 4)),
               r.u16(p + 4 + 4));
        break;
      case 0x020C:
        printf("regrel %s %s %u %d %04x\n", proc.c_str(), r.name(p + 4 + 8).c_str(), r.u16(p + 4 + 6),
               int32_t(r.u32(p + 4)), r.u16(p + 4 + 4));
        break;
      case 0x0002:
        printf("register %s %s %u %04x\n", proc.c_str(), r.name(p + 4 + 4).c_str(), r.u16(p + 4 + 2), r.u16(p + 4));
        break;
      case 0x0201:
      case 0x0202:
        printf("%s %s %04x:%08x %04x\n", dataKind, r.name(p + 4 + 8).c_str(), r.u16(p + 4 + 4), r.u32(p + 4),
               r.u16(p + 4 + 6));
        break;
      case 0x0203:
        printf("public %s %04x:%08x\n", r.name(p + 4 + 8).c_str(), r.u16(p + 4 + 4), r.u32(p + 4));
        break;
      default:
        break;
    }
    p += 2 + len;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: cvdump IMAGE\n");
    return 2;
  }
  PeFile pe;
  const pf::Status loaded = pe.load(argv[1]);
  if (!loaded.ok()) {
    fprintf(stderr, "cvdump: %s\n", loaded.error().message.c_str());
    return 1;
  }
  size_t at = CvdLocate(pe);
  if (!at || at + 8 > pe.bytes.size() || pe.bytes[at] != 'N' || pe.bytes[at + 1] != 'B' || pe.bytes[at + 2] != '0' ||
      pe.bytes[at + 3] != '9') {
    fprintf(stderr, "cvdump: %s has no NB09 information\n", argv[1]);
    return 1;
  }
  for (size_t i = 0; i < pe.sections.size(); ++i)
    printf("section %zu %s %08x\n", i + 1, pe.sections[i].name.c_str(), pe.imageBase + pe.sections[i].va);
  CvdReader r{pe.bytes, at};
  uint32_t dir = r.u32(4);
  uint16_t hdr = r.u16(dir), entry = r.u16(dir + 2);
  uint32_t count = r.u32(dir + 4);
  if (hdr != 16 || entry != 12) {
    fprintf(stderr, "cvdump: unexpected directory header\n");
    return 1;
  }
  // Every count below comes from the file: each walk stays within the bytes that hold it.
  const size_t block = pe.bytes.size() - at;
  if (dir + size_t(hdr) + size_t(count) * entry > block) {
    fprintf(stderr, "cvdump: the directory's %u entries run past the end of the file\n", count);
    return 1;
  }
  for (uint32_t i = 0; i < count; ++i) {
    size_t e = dir + hdr + size_t(i) * entry;
    uint16_t sub = r.u16(e), mod = r.u16(e + 2);
    uint32_t lfo = r.u32(e + 4), cb = r.u32(e + 8);
    if (size_t(lfo) + cb > block) {
      fprintf(stderr, "cvdump: subsection %04x runs past the end of the file\n", sub);
      return 1;
    }
    const size_t end = size_t(lfo) + cb;
    auto inside = [&](size_t from, size_t bytes) { return from >= lfo && from + bytes <= end; };
    switch (sub) {
      case 0x120: {
        uint16_t cSeg = r.u16(lfo + 4);
        std::string name = r.name(lfo + 8 + 12 * cSeg);
        if (cSeg)
          printf("module %u %s %04x:%08x %x\n", mod, name.c_str(), r.u16(lfo + 8), r.u32(lfo + 12), r.u32(lfo + 16));
        else
          printf("module %u %s\n", mod, name.c_str());
        break;
      }
      case 0x125:
        CvdSymbols(r, lfo + 4, end, "data");
        break;
      case 0x127: {
        uint16_t cFile = r.u16(lfo);
        if (!inside(lfo, 4 + 4 * size_t(cFile))) break;
        for (uint16_t f = 0; f < cFile; ++f) {
          size_t fb = lfo + r.u32(lfo + 4 + 4 * f);
          if (!inside(fb, 4)) continue;
          uint16_t cSeg = r.u16(fb);
          if (!inside(fb, 4 + 12 * size_t(cSeg))) continue;
          std::string fname = r.name(fb + 4 + 12 * cSeg);
          for (uint16_t s = 0; s < cSeg; ++s) {
            size_t lb = lfo + r.u32(fb + 4 + 4 * s);
            if (!inside(lb, 4)) continue;
            uint16_t seg = r.u16(lb), pairs = r.u16(lb + 2);
            if (!inside(lb, 4 + 6 * size_t(pairs))) continue;
            for (uint16_t k = 0; k < pairs; ++k)
              printf("line %s %04x:%08x %u\n", fname.c_str(), seg, r.u32(lb + 4 + 4 * k),
                     r.u16(lb + 4 + 4 * pairs + 2 * k));
          }
        }
        break;
      }
      case 0x129:
      case 0x12A:
      case 0x134: {
        uint32_t cbSym = r.u32(lfo + 4);
        CvdSymbols(r, lfo + 16, std::min<size_t>(lfo + 16 + size_t(cbSym), end), sub == 0x134 ? "static" : "global");
        break;
      }
      case 0x12B: {
        uint32_t n = r.u32(lfo + 4);
        if (!inside(lfo, 8 + 4 * size_t(n))) break;
        size_t recs = lfo + 8 + 4 * size_t(n);
        for (uint32_t t = 0; t < n; ++t) printf("type %04x %04x\n", 0x1000 + t, r.u16(recs + r.u32(lfo + 8 + 4 * t) + 2));
        break;
      }
      default:
        break;
    }
  }
  return 0;
}
