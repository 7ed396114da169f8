// The line index of the current module (sym/symread.h): per source file its code segments with
// their address ranges and the positions of their line entries in the symbol file. Offsets and line
// numbers are read through the file's page cache when a question is asked.
#include <cctype>
#include <cstring>
#include <string>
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
  FileIO::FileRec* f = CurrentFile();
  for (size_t i = 0; f && i < sn.files.size(); ++i) {
    for (size_t j = 0; j < sn.files[i].segs.size(); ++j) {
      const SnSeg& g = sn.files[i].segs[j];
      if (addr.tag != dbg::AddrFlat && addr.segment != g.frame) continue;
      if (want < g.start || want > g.end) continue;
      FileIO::SetPos(f, g.offsetsPos);
      uint32_t prev = 0;
      for (uint16_t k = 0; k < g.pairCount; ++k) {
        uint32_t at = FileIO::ReadLong(f) + g.segBase;
        if (at < want) {
          prev = at;
          continue;
        }
        uint16_t taken = (at == want || k == 0) ? k : uint16_t(k - 1);
        FileIO::SetPos(f, g.linesPos + 2u * taken);
        *line = FileIO::ReadWord(f);
        *file = uint16_t(i + 1);
        uint32_t exact = taken == k ? at : prev;
        *exactAddr = (at > want && k == 0) ? dbg::FlatAddr(0) : SnActual(g.frame, exact);
        if (at > want && k == 0) exactAddr->tag = sn.addrKind;
        sn.file = uint16_t(i + 1);
        sn.seg = uint16_t(j + 1);
        sn.pos = g.offsetsPos + 4u * (taken + 1u);
        return;
      }
      // Past the last entry but inside the range: the last entry's line.
      if (g.pairCount) {
        uint16_t taken = uint16_t(g.pairCount - 1);
        FileIO::SetPos(f, g.linesPos + 2u * taken);
        *line = FileIO::ReadWord(f);
        *file = uint16_t(i + 1);
        *exactAddr = SnActual(g.frame, prev);
        sn.file = uint16_t(i + 1);
        sn.seg = uint16_t(j + 1);
        sn.pos = g.linesPos;
        return;
      }
    }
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
  FileIO::FileRec* f = CurrentFile();
  size_t from = file ? file - 1u : 0, to = file ? std::min<size_t>(file, sn.files.size()) : sn.files.size();
  bool found = false;
  for (size_t i = from; f && !found && i < to; ++i) {
    for (size_t j = 0; !found && j < sn.files[i].segs.size(); ++j) {
      const SnSeg& g = sn.files[i].segs[j];
      FileIO::SetPos(f, g.linesPos);
      for (uint16_t k = 0; k < g.pairCount; ++k) {
        if (FileIO::ReadWord(f) != line) continue;
        FileIO::SetPos(f, g.offsetsPos + 4u * k);
        *addr = SnActual(g.frame, FileIO::ReadLong(f) + g.segBase);
        sn.file = uint16_t(i + 1);
        sn.seg = uint16_t(j + 1);
        sn.pos = g.offsetsPos + 4u * (k + 1u);
        found = true;
        break;
      }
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
