// Walking one module's symbol records from outside the reader (sym/symread.h): the current
// symbol range of a module of the module table, records read one at a time, and what a
// module's compile flags and first procedure say about its memory model and address kind.
#include <algorithm>

#include "sym/modtable.h"
#include "sym/symread.h"

namespace SymRead {
namespace {

struct SsRange {
  uint16_t module = 0;    // module of the module table
  uint16_t fileModule = 0;  // its number in the symbol file
  int kind = 0;           // 1 module symbols, 3 global symbols, 4 global publics
  uint32_t start = 0, end = 0, pos = 0;
};
SsRange ss_range;

}  // namespace

bool SelectModuleSymbols(uint16_t module) {
  ss_range = SsRange{};
  ss_range.module = module;
  const ModTable::SymModuleRec* m =
      module >= 1 && module <= ModTable::LastModule() ? ModTable::Get(module) : nullptr;
  if (!m || !SelectSymbolFile(uint16_t(m->symbolFile))) return false;
  SymFileRec* s = Current();
  if (s->format == 0) return false;  // opened without CodeView
  ss_range.fileModule = m->fileModuleNo;
  Span sp;
  if (m->fileModuleNo >= 1 && m->fileModuleNo <= s->moduleCount && s->moduleDir[m->fileModuleNo].alignSym.size)
    sp = s->moduleDir[m->fileModuleNo].alignSym, ss_range.kind = 1;
  else if (s->globalDir.globalSym.size)
    sp = s->globalDir.globalSym, ss_range.kind = 3;
  else if (s->globalDir.globalPub.size)
    sp = s->globalDir.globalPub, ss_range.kind = 4;
  else
    return false;
  ss_range.start = ss_range.pos = sp.pos;
  ss_range.end = sp.pos + sp.size;
  return true;
}

int SymbolRangeKind() { return ss_range.kind; }
uint32_t SymbolRangeStart() { return ss_range.start; }
uint32_t SymbolRangeEnd() { return ss_range.end; }
uint32_t SymbolPos() { return ss_range.pos; }
void SetSymbolPos(uint32_t pos) { ss_range.pos = pos; }

bool NextSymbol(uint16_t* length, uint16_t* type) {
  FileIO::FileRec* f = CurrentFile();
  if (!f || !ss_range.kind || ss_range.pos + 4 > ss_range.end) return false;
  FileIO::SetPos(f, ss_range.pos);
  uint16_t len = FileIO::ReadWord(f);
  uint16_t t = FileIO::ReadWord(f);
  if (len < 2) return false;  // a broken record would never advance the walk
  *length = uint16_t(std::min<uint32_t>(uint32_t(len) + 2, 0xFFFF));
  *type = t;
  return true;
}

int MemoryModelOfFlags(int32_t flags) {
  if (flags == -1) return 0;
  // The second word of machine and flag bytes: ambient data (bits 5-7), ambient code (8-10),
  // 32-bit (11).
  switch ((uint32_t(flags) >> 16) & 0x0FE0) {
    case 0x000: return 2;
    case 0x020: return 4;
    case 0x100: return 3;
    case 0x120: return 5;
    case 0x240: return 6;
    case 0x800: return 7;
    case 0x820: return 9;
    case 0x900: return 8;
    case 0x920: return 10;
    default: return 0;
  }
}

int ModuleMemoryModel() { return ss_range.fileModule ? MemoryModelOfFlags(CompileFlags(ss_range.fileModule)) : 0; }

int ModuleAddrKind(uint16_t module) {
  SymFileRec* s = Current();
  if (!s) return 3;
  int fallback = s->fileKind == 1 ? 4 : 3;
  if (module < 1 || module > s->moduleCount) return fallback;
  const Span& sp = s->moduleDir[module].alignSym;
  FileIO::FileRec* f = s->file;
  // The records' start: the subsection begins 4 bytes (its signature) before the first record.
  uint32_t base = sp.pos >= 4 ? sp.pos - 4 : 0, end = sp.pos + sp.size;
  bool followed = false;
  for (uint32_t p = sp.pos; p + 4 <= end;) {
    FileIO::SetPos(f, p);
    uint16_t len = FileIO::ReadWord(f);
    uint16_t type = FileIO::ReadWord(f);
    if (len < 2) break;
    if (type >= 0x0104 && type <= 0x0106) return 3;
    if (type >= 0x0204 && type <= 0x0206) return 4;
    if (type == 0x0005 && !followed) {
      // S_SSEARCH: the offset of the module's first procedure, from the subsection's start.
      followed = true;
      uint32_t to = base + FileIO::ReadLong(f);
      if (to > p && to + 4 <= end) {
        p = to;
        continue;
      }
    }
    p += uint32_t(len) + 2;
  }
  return fallback;
}

}  // namespace SymRead
