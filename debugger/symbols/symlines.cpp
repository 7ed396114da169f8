// The line index of the current module (sym/symread.h): per source file its code segments with
// their address ranges and the positions of their line entries in the symbol file. The first
// question about addresses or lines reads every entry once into tables searched by address and by
// line; stepping on from a found entry reads through the file's page cache.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "sym/modtable.h"
#include "sym/symread.h"

namespace SymRead {
namespace {

struct SnSeg {
  uint16_t frame = 0;
  uint32_t start = 0, end = 0;
  uint32_t segBase = 0;
  uint16_t pairCount = 0;
  uint32_t offsetsPos = 0, linesPos = 0;
};
struct SnFile {
  std::vector<SnSeg> segs;
  std::string upperName;
};

// A segment table with entries, in the order of the files and their segments.
struct SnRun {
  uint16_t file, seg;  // from 1
  uint32_t first;      // its first entry in the entry tables
};
// An entry by line: its line, its segment table and its place there.
struct SnLineKey {
  uint16_t line;
  uint32_t run, k;
  bool operator<(const SnLineKey& o) const { return std::tie(line, run, k) < std::tie(o.line, o.run, o.k); }
};
// The entries of every segment table, read once per module.
struct SnEntries {
  bool read = false;
  std::vector<SnRun> runs;
  std::vector<uint32_t> at;     // each entry's address (segment base added)
  std::vector<uint32_t> reach;  // the highest address of the run's entries up to this one
  std::vector<uint16_t> lines;
  std::vector<uint32_t> fileRuns;  // per file its first run; one more at the end
  std::vector<SnLineKey> byLine;
  // The first run whose range holds an address: the ranges are cut at every start and end into
  // pieces (piece i from bounds[i] up to bounds[i + 1]), and a tree over the pieces keeps per node
  // the first run covering all of its pieces. One for flat addresses (every run), one per frame.
  struct Stab {
    uint16_t frame = 0;
    std::vector<uint64_t> bounds;
    std::vector<uint32_t> tree;
  };
  Stab flat;
  std::vector<Stab> frames;
};

struct SnIndex {
  std::vector<SnFile> files;  // files[0] is file 1
  uint16_t mainFile = 1;
  uint16_t symbolFile = 0, module = 0;  // the cache key (module 0: none)
  uint8_t addrKind = dbg::AddrFlat;
  int64_t delta = 0;  // where the file was loaded less where it was linked to
  // The entry last found, for NextLine and LineAtOrAfter.
  uint16_t file = 1, seg = 1;
  uint32_t pos = 0;
  // The last FindAddrByLine question and its answer.
  bool askedValid = false;
  uint16_t askedFile = 0, askedLine = 0;
  dbg::TargetAddrRec answer;
  SnEntries entries;
};
SnIndex sn;

dbg::TargetAddrRec SnInvalid() {
  dbg::TargetAddrRec a;
  TargetArith::SetInvalid(a);
  return a;
}

uint32_t SnLinked(const dbg::TargetAddrRec& a) {
  if (a.tag != dbg::AddrFlat || sn.delta == 0) return a.offset;
  int64_t o = int64_t(a.offset) - sn.delta;
  return o < 0 ? a.offset : uint32_t(o);
}
dbg::TargetAddrRec SnActual(uint16_t frame, uint32_t offset) {
  if (sn.addrKind == dbg::AddrFlat) return dbg::FlatAddr(uint32_t(int64_t(offset) + sn.delta));
  return dbg::MakeAddr(sn.addrKind, frame, offset);
}

void SnBuild(uint16_t fileModule) {
  SymFileRec* s = Current();
  const Span& sp = s->moduleDir[fileModule].srcModule;
  if (!sp.pos || !sp.size) return;
  FileIO::FileRec* f = s->file;
  uint32_t base = sp.pos;
  FileIO::SetPos(f, base);
  uint16_t cFile = FileIO::ReadWord(f);
  FileIO::ReadWord(f);  // the module's segment count
  std::vector<uint32_t> fileAt(cFile);
  for (auto& a : fileAt) a = base + FileIO::ReadLong(f);
  for (uint16_t i = 0; i < cFile; ++i) {
    SnFile file;
    FileIO::SetPos(f, fileAt[i]);
    uint16_t cSeg = FileIO::ReadWord(f);
    FileIO::ReadWord(f);
    std::vector<uint32_t> tableAt(cSeg);
    for (auto& a : tableAt) a = base + FileIO::ReadLong(f);
    std::vector<std::pair<uint32_t, uint32_t>> ranges(cSeg);
    for (auto& r : ranges) {
      r.first = FileIO::ReadLong(f);
      r.second = FileIO::ReadLong(f);
    }
    uint8_t n = FileIO::ReadChar(f);
    std::string name(n, '\0');
    FileIO::ReadBytes(f, n, name.data());
    for (char& c : name) c = char(toupper(uint8_t(c)));
    file.upperName = name.substr(0, 259);
    for (uint16_t j = 0; j < cSeg; ++j) {
      SnSeg g;
      FileIO::SetPos(f, tableAt[j]);
      uint16_t segment = FileIO::ReadWord(f);
      g.pairCount = FileIO::ReadWord(f);
      g.offsetsPos = tableAt[j] + 4;
      g.linesPos = g.offsetsPos + 4u * g.pairCount;
      dbg::TargetAddrRec at = TranslateSegment(segment, 0);
      g.frame = at.tag == dbg::AddrFlat ? segment : at.segment;
      g.segBase = at.offset;
      g.start = ranges[j].first + g.segBase;
      g.end = ranges[j].second + g.segBase;
      file.segs.push_back(g);
    }
    sn.files.push_back(std::move(file));
  }
  sn.mainFile = 1;
  for (size_t i = 0; i < sn.files.size(); ++i) {
    const std::string& nm = sn.files[i].upperName;
    size_t dot = nm.find('.');
    if (dot != std::string::npos && dot + 1 < nm.size() && nm[dot + 1] == 'C') {
      sn.mainFile = uint16_t(i + 1);
      break;
    }
  }
}

// Reads every segment table's offsets and lines into the entry tables and sorts them by line and
// by address range; false when there is no file to read them from.
bool SnReadEntries() {
  SnEntries& e = sn.entries;
  if (e.read) return true;
  FileIO::FileRec* f = CurrentFile();
  if (!f) return false;
  e = SnEntries{};
  e.read = true;
  for (size_t i = 0; i < sn.files.size(); ++i) {
    e.fileRuns.push_back(uint32_t(e.runs.size()));
    for (size_t j = 0; j < sn.files[i].segs.size(); ++j) {
      const SnSeg& g = sn.files[i].segs[j];
      if (!g.pairCount) continue;
      uint32_t first = uint32_t(e.at.size());
      e.runs.push_back({uint16_t(i + 1), uint16_t(j + 1), first});
      FileIO::SetPos(f, g.offsetsPos);
      uint32_t reach = 0;
      for (uint16_t k = 0; k < g.pairCount; ++k) {
        uint32_t at = FileIO::ReadLong(f) + g.segBase;
        reach = k ? std::max(reach, at) : at;
        e.at.push_back(at);
        e.reach.push_back(reach);
      }
      FileIO::SetPos(f, g.linesPos);
      for (uint16_t k = 0; k < g.pairCount; ++k) {
        e.lines.push_back(FileIO::ReadWord(f));
        e.byLine.push_back({e.lines.back(), uint32_t(e.runs.size() - 1), k});
      }
    }
  }
  e.fileRuns.push_back(uint32_t(e.runs.size()));
  std::sort(e.byLine.begin(), e.byLine.end());
  // The ranges, inclusive of their ends; a range that ends before it starts holds nothing.
  std::vector<uint32_t> ranged;
  for (uint32_t r = 0; r < e.runs.size(); ++r) {
    const SnSeg& g = sn.files[e.runs[r].file - 1].segs[e.runs[r].seg - 1];
    if (g.start > g.end) continue;
    ranged.push_back(r);
    auto known = std::find_if(e.frames.begin(), e.frames.end(), [&](const SnEntries::Stab& x) { return x.frame == g.frame; });
    if (known == e.frames.end()) e.frames.push_back({g.frame, {}, {}});
  }
  auto build = [&](SnEntries::Stab& x, bool anyFrame) {
    for (uint32_t r : ranged) {
      const SnSeg& g = sn.files[e.runs[r].file - 1].segs[e.runs[r].seg - 1];
      if (anyFrame || g.frame == x.frame) x.bounds.push_back(g.start), x.bounds.push_back(uint64_t(g.end) + 1);
    }
    std::sort(x.bounds.begin(), x.bounds.end());
    x.bounds.erase(std::unique(x.bounds.begin(), x.bounds.end()), x.bounds.end());
    size_t pieces = x.bounds.empty() ? 0 : x.bounds.size() - 1;
    x.tree.assign(2 * pieces, UINT32_MAX);
    for (uint32_t r : ranged) {
      const SnSeg& g = sn.files[e.runs[r].file - 1].segs[e.runs[r].seg - 1];
      if (!anyFrame && g.frame != x.frame) continue;
      size_t lo = std::lower_bound(x.bounds.begin(), x.bounds.end(), uint64_t(g.start)) - x.bounds.begin() + pieces;
      size_t hi = std::lower_bound(x.bounds.begin(), x.bounds.end(), uint64_t(g.end) + 1) - x.bounds.begin() + pieces;
      for (; lo < hi; lo >>= 1, hi >>= 1) {
        if (lo & 1) x.tree[lo] = std::min(x.tree[lo], r), ++lo;
        if (hi & 1) --hi, x.tree[hi] = std::min(x.tree[hi], r);
      }
    }
  };
  build(e.flat, true);
  for (SnEntries::Stab& x : e.frames) build(x, false);
  return true;
}

// The first run whose range holds the offset, of the address's frame unless it is flat; -1 when
// none does.
int64_t SnFirstRun(const dbg::TargetAddrRec& addr, uint32_t want) {
  const SnEntries& e = sn.entries;
  const SnEntries::Stab* x = &e.flat;
  if (addr.tag != dbg::AddrFlat) {
    auto known = std::find_if(e.frames.begin(), e.frames.end(), [&](const SnEntries::Stab& y) { return y.frame == addr.segment; });
    if (known == e.frames.end()) return -1;
    x = &*known;
  }
  size_t piece = std::upper_bound(x->bounds.begin(), x->bounds.end(), uint64_t(want)) - x->bounds.begin();
  if (piece == 0 || piece >= x->bounds.size()) return -1;
  uint32_t first = UINT32_MAX;
  for (size_t i = piece - 1 + x->tree.size() / 2; i >= 1; i >>= 1) first = std::min(first, x->tree[i]);
  return first == UINT32_MAX ? -1 : int64_t(first);
}

}  // namespace

bool UseModule(uint16_t module) {
  const ModTable::SymModuleRec* m = module ? ModTable::Get(module) : nullptr;
  if (!m || !SelectSymbolFile(uint16_t(m->symbolFile))) return false;
  SymFileRec* s = Current();
  if (sn.module == module && sn.symbolFile == s->fileId && !sn.files.empty()) return true;
  sn = SnIndex{};
  if (m->fileModuleNo < 1 || m->fileModuleNo > s->moduleCount) return false;
  sn.delta = s->loadBase ? int64_t(s->loadBase) - int64_t(s->imageBase) : 0;
  SnBuild(m->fileModuleNo);
  if (sn.files.empty()) return false;
  sn.symbolFile = s->fileId;
  sn.module = module;
  sn.addrKind = m->addrKind;
  sn.askedValid = false;
  return true;
}

void ForgetModule() {
  sn.module = 0;
  sn.symbolFile = 0;
}

uint16_t LineFileCount() { return uint16_t(sn.files.size()); }
uint16_t MainFile() { return sn.mainFile; }
std::string LineFileName(uint16_t file) {
  return file >= 1 && file <= sn.files.size() ? sn.files[file - 1].upperName : std::string();
}

bool IsMainFile(uint16_t file) {
  return file >= 1 && file <= sn.files.size() && sn.mainFile <= sn.files.size() &&
         sn.files[file - 1].upperName == sn.files[sn.mainFile - 1].upperName;
}

void FindLineByAddr(dbg::TargetAddrRec addr, uint16_t* file, uint16_t* line, dbg::TargetAddrRec* exactAddr) {
  uint32_t want = SnLinked(addr);
  const SnEntries& e = sn.entries;
  // The first segment table, in file and segment order, whose range holds the address.
  int64_t run = SnReadEntries() ? SnFirstRun(addr, want) : -1;
  if (run >= 0) {
    const SnRun& r = e.runs[size_t(run)];
    const SnSeg& g = sn.files[r.file - 1].segs[r.seg - 1];
    // The first entry not below the address, in table order: the first whose running highest
    // address reaches it.
    auto from = e.reach.begin() + r.first, to = from + g.pairCount;
    uint32_t k = uint32_t(std::lower_bound(from, to, want) - from);
    const uint32_t* at = e.at.data() + r.first;
    sn.file = r.file;
    sn.seg = r.seg;
    if (k == g.pairCount) {
      // Past the last entry but inside the range: the last entry's line.
      *line = e.lines[r.first + k - 1];
      *file = r.file;
      *exactAddr = SnActual(g.frame, at[k - 1]);
      sn.pos = g.linesPos;
      return;
    }
    uint32_t taken = (at[k] == want || k == 0) ? k : k - 1;
    *line = e.lines[r.first + taken];
    *file = r.file;
    if (at[k] > want && k == 0) {
      *exactAddr = dbg::FlatAddr(0);
      exactAddr->tag = sn.addrKind;
    } else {
      *exactAddr = SnActual(g.frame, at[taken]);
    }
    sn.pos = g.offsetsPos + 4u * (taken + 1u);
    return;
  }
  *line = 0;
  *file = 1;
  *exactAddr = SnInvalid();
}

void FindAddrByLine(uint16_t file, uint16_t line, dbg::TargetAddrRec* addr) {
  if (sn.askedValid && sn.askedFile == file && sn.askedLine == line) {
    *addr = sn.answer;
    return;
  }
  *addr = SnInvalid();
  const SnEntries& e = sn.entries;
  // The first entry with the line in the given file (0: in any file, the first file first).
  if (SnReadEntries() && file <= sn.files.size()) {
    uint32_t fromRun = file ? e.fileRuns[file - 1] : 0, toRun = file ? e.fileRuns[file] : uint32_t(e.runs.size());
    auto it = std::lower_bound(e.byLine.begin(), e.byLine.end(), SnLineKey{line, fromRun, 0});
    if (it != e.byLine.end() && it->line == line && it->run < toRun) {
      const SnRun& r = e.runs[it->run];
      const SnSeg& g = sn.files[r.file - 1].segs[r.seg - 1];
      *addr = SnActual(g.frame, e.at[r.first + it->k]);
      sn.file = r.file;
      sn.seg = r.seg;
      sn.pos = g.offsetsPos + 4u * (it->k + 1u);
    }
  }
  sn.askedValid = true;
  sn.askedFile = file;
  sn.askedLine = line;
  sn.answer = *addr;
}

bool HasCodeAtLine(uint16_t file, uint16_t line) {
  dbg::TargetAddrRec a;
  FindAddrByLine(file, line, &a);
  return a.offset != 0xFFFFFFFFu;
}

void NextLine(uint16_t* file, uint16_t* line, dbg::TargetAddrRec* addr) {
  FileIO::FileRec* f = CurrentFile();
  if (sn.file < 1 || sn.file > sn.files.size()) {
    sn.file = 1;
  } else if (sn.seg < 1 || sn.seg > sn.files[sn.file - 1].segs.size()) {
    sn.seg = 1;
  } else if (f) {
    const SnSeg& g = sn.files[sn.file - 1].segs[sn.seg - 1];
    if (sn.pos >= g.offsetsPos && sn.pos < g.linesPos) {
      uint32_t k = (sn.pos - g.offsetsPos) / 4;
      FileIO::SetPos(f, sn.pos);
      uint32_t at = FileIO::ReadLong(f) + g.segBase;
      FileIO::SetPos(f, g.linesPos + 2 * k);
      *line = FileIO::ReadWord(f);
      *file = sn.file;
      *addr = SnActual(g.frame, at);
      sn.pos += 4;
      return;
    }
  }
  *line = 0;
  *file = 1;
  *addr = SnInvalid();
}

void LineAtOrAfter(dbg::TargetAddrRec addr, uint16_t* line) {
  *line = 0;
  FileIO::FileRec* f = CurrentFile();
  if (!f) return;
  uint32_t want = SnLinked(addr);
  // The current entry of the main source file.
  while (sn.file >= 1 && sn.file <= sn.files.size()) {
    const SnFile& file = sn.files[sn.file - 1];
    if (IsMainFile(sn.file) && sn.seg >= 1 && sn.seg <= file.segs.size()) break;
    sn.seg = 1;
    ++sn.file;
    if (sn.file <= sn.files.size()) sn.pos = sn.files[sn.file - 1].segs.empty() ? 0 : sn.files[sn.file - 1].segs[0].offsetsPos;
  }
  if (sn.file < 1 || sn.file > sn.files.size()) return;
  const SnSeg& g = sn.files[sn.file - 1].segs[sn.seg - 1];
  if (addr.tag != dbg::AddrFlat && g.frame != addr.segment) return;
  if (sn.pos < g.offsetsPos) sn.pos = g.offsetsPos;
  while (sn.pos < g.linesPos) {
    FileIO::SetPos(f, sn.pos);
    uint32_t at = FileIO::ReadLong(f) + g.segBase;
    uint32_t k = (sn.pos - g.offsetsPos) / 4;
    sn.pos += 4;
    if (at >= want) {
      FileIO::SetPos(f, g.linesPos + 2 * k);
      *line = FileIO::ReadWord(f);
      return;
    }
  }
}

}  // namespace SymRead
