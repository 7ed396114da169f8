// Symbol lookups of the current symbol file (sym/symread.h): the variables of a procedure's
// scope, a module's static and global data, variables by name, the symbol at an address,
// procedures by qualified name and type, user-defined types and execution-model records. The
// CodeView 4 symbol records are read in their 16-bit and 32-bit forms.
#include <cstring>
#include <string>

#include "dbg/stores.h"
#include "sym/modtable.h"
#include "sym/symread.h"

namespace SymRead {
namespace {

enum : uint16_t {
  kSlCompile = 0x0001, kSlRegister = 0x0002, kSlConstant = 0x0003, kSlUdt = 0x0004, kSlSSearch = 0x0005,
  kSlEnd = 0x0006,
  kSlBpRel16 = 0x0100, kSlLData16 = 0x0101, kSlGData16 = 0x0102, kSlPub16 = 0x0103, kSlLProc16 = 0x0104,
  kSlGProc16 = 0x0105, kSlThunk16 = 0x0106, kSlBlock16 = 0x0107, kSlWith16 = 0x0108, kSlCexModel16 = 0x010A,
  kSlBpRel32 = 0x0200, kSlLData32 = 0x0201, kSlGData32 = 0x0202, kSlPub32 = 0x0203, kSlLProc32 = 0x0204,
  kSlGProc32 = 0x0205, kSlThunk32 = 0x0206, kSlBlock32 = 0x0207, kSlCexModel32 = 0x020A, kSlRegRel32 = 0x020C,
};
constexpr uint16_t kSlEbp = 22;  // CodeView's EBP

bool SlIsProc(uint16_t t) { return t == kSlLProc16 || t == kSlGProc16 || t == kSlLProc32 || t == kSlGProc32; }
bool SlIsBlock(uint16_t t) { return t == kSlBlock16 || t == kSlBlock32; }
bool SlIsData(uint16_t t) { return t == kSlLData16 || t == kSlGData16 || t == kSlLData32 || t == kSlGData32; }
bool SlIsPublic(uint16_t t) { return t == kSlPub16 || t == kSlPub32; }
// The high byte tells the two forms apart: 0x0205 gives 0x0200 and is 32-bit, 0x0105 gives 0x0100
// and is not. The answer decides field widths and name positions wherever a record is decoded.
bool Sl32(uint16_t t) { return (t & 0xFF00) == 0x0200; }

// Leaves the file just past the word. SlAt and the record decoders count on this and read the
// following fields with plain ReadWord calls, so no other seek may come between.
uint16_t SlWord(uint32_t p) {
  FileIO::SetPos(CurrentFile(), p);
  return FileIO::ReadWord(CurrentFile());
}
uint32_t SlLong(uint32_t p) {
  FileIO::SetPos(CurrentFile(), p);
  return FileIO::ReadLong(CurrentFile());
}
// A name is stored as a length byte and that many characters, without a terminator. A length of 0
// gives an empty string.
std::string SlName(uint32_t p) {
  FileIO::SetPos(CurrentFile(), p);
  uint8_t n = FileIO::ReadChar(CurrentFile());
  std::string s(n, '\0');
  FileIO::ReadBytes(CurrentFile(), n, s.data());
  return s;
}
// Taken before a lookup and handed to SlRestorePos after it, so that the seeks in between don't
// disturb a reader of the same file. Without a current file the position is 0 and the restore does
// nothing.
uint32_t SlSavePos() {
  uint32_t p = 0;
  if (CurrentFile()) FileIO::GetPos(CurrentFile(), &p);
  return p;
}
void SlRestorePos(uint32_t p) {
  if (CurrentFile()) FileIO::SetPos(CurrentFile(), p);
}

// "?" any one character, "*" the rest: the wanted name is the pattern.
bool SlMatch(const std::string& pattern, const std::string& name) {
  // Case counts. "ab*" matches both "ab" and "abc", because the star is tested before the name's
  // length; "a?" doesn't match "a", since "?" needs a character. Pattern text after a star is
  // ignored.
  size_t i = 0;
  for (; i < pattern.size(); ++i) {
    if (pattern[i] == '*') return true;
    if (i >= name.size()) return false;
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return i == name.size();
}

struct SlRange {
  uint32_t from = 0, to = 0;
};
// Modules count from 1. A number outside the directory, or no current file, gives the empty range
// 0 to 0, on which SlAt fails at once. The end is exclusive.
SlRange SlModuleRange(uint16_t module) {
  SymFileRec* s = Current();
  if (!s || module < 1 || module > s->moduleCount) return {};
  const Span& sp = s->moduleDir[module].alignSym;
  return {sp.pos, sp.pos + sp.size};
}
SlRange SlGlobalRange() {
  SymFileRec* s = Current();
  if (!s) return {};
  return {s->globalDir.globalSym.pos, s->globalDir.globalSym.pos + s->globalDir.globalSym.size};
}

// One record: its position, length (with the length word) and type.
struct SlRec {
  uint32_t pos = 0, size = 0;
  uint16_t type = 0;
  // Skips the length word and the type word. A record at 100 with length word 14 has size 16, its
  // body at 104 and the next record at 116.
  uint32_t body() const { return pos + 4; }
  uint32_t next() const { return pos + size; }
};
// Reads a record's header, or returns false and leaves r as it was when no header fits before end.
// The walks use that false as their normal stop.
bool SlAt(uint32_t p, uint32_t end, SlRec* r) {
  if (p + 4 > end) return false;
  uint16_t len = SlWord(p);
  // The length word counts the type word but not itself, so a value under 2 can't be a record and
  // ends the walk; for the same reason the size is the length plus 2.
  if (len < 2) return false;
  r->pos = p;
  r->size = uint32_t(len) + 2;
  r->type = FileIO::ReadWord(CurrentFile());
  return true;
}

// The record after a procedure or block and its nested scope (after its matching S_END).
uint32_t SlPastScope(const SlRec& open, uint32_t end) {
  // The opening record counts as depth 1. For procedure, block, end, end the depth runs 1, 2, 1,
  // 0, and the position after the second end is returned. If the matching end is not found, the
  // result is the end of the range.
  int depth = 1;
  SlRec r;
  for (uint32_t p = open.next(); SlAt(p, end, &r); p = r.next()) {
    if (SlIsProc(r.type) || SlIsBlock(r.type) || r.type == kSlWith16 || r.type == kSlThunk16 || r.type == kSlThunk32)
      ++depth;
    else if (r.type == kSlEnd && --depth == 0)
      return r.next();
  }
  return end;
}

// The fields of data records (S_LDATA, S_GDATA, S_PUB of both forms).
struct SlData {
  uint32_t offset;
  uint16_t segment, type;
  uint32_t namePos;
};
// The reads must keep this order, as each goes on where the last one stopped. Offset, segment and
// type take 4+2+2 bytes in the 32-bit form and 2+2+2 in the 16-bit form, which puts the name at
// body+8 or body+6.
SlData SlDataOf(const SlRec& r) {
  SlData d;
  if (Sl32(r.type)) {
    d.offset = SlLong(r.body());
    d.segment = FileIO::ReadWord(CurrentFile());
    d.type = FileIO::ReadWord(CurrentFile());
    d.namePos = r.body() + 8;
  } else {
    d.offset = SlWord(r.body());
    d.segment = FileIO::ReadWord(CurrentFile());
    d.type = FileIO::ReadWord(CurrentFile());
    d.namePos = r.body() + 6;
  }
  return d;
}
// The fields of procedure records.
struct SlProc {
  uint32_t offset;
  uint16_t segment, type;
  uint8_t flags;
  uint32_t namePos;
};
SlProc SlProcOf(const SlRec& r) {
  SlProc d;
  bool wide = Sl32(r.type);
  // The offset field lies 24 bytes into the body in the 32-bit form and 18 in the 16-bit form; the
  // fields before it are not read.
  uint32_t at = r.body() + (wide ? 24 : 18);
  d.offset = wide ? SlLong(at) : SlWord(at);
  d.segment = FileIO::ReadWord(CurrentFile());
  d.type = FileIO::ReadWord(CurrentFile());
  d.flags = FileIO::ReadChar(CurrentFile());
  // The 5 covers segment, type and the flags byte (2+2+1). The name is therefore at body+33 in the
  // 32-bit form and body+25 in the 16-bit form.
  d.namePos = at + (wide ? 4 : 2) + 5;
  return d;
}

// The address comes from TranslateSegment, but one from a 16-bit record is tagged segmented
// whatever tag the translation chose.
dbg::TargetAddrRec SlAddr(uint16_t segment, uint32_t offset, bool wide) {
  dbg::TargetAddrRec a = TranslateSegment(segment, offset);
  if (!wide) a.tag = dbg::AddrSegmented;
  return a;
}

// The file position is the same after the call as before it, whatever decoding the type reads.
TypeRef SlType(uint16_t index) {
  TypeRef t;
  uint32_t back = SlSavePos();
  DecodeTypeIndex(index, &t);
  SlRestorePos(back);
  return t;
}

// The walks in progress.
struct SlWalk {
  // next is the first record not yet looked at, end the exclusive limit. Both are positions in the
  // symbol file that was current when the walk began.
  uint32_t next = 0, end = 0;
  bool globals = false;  // module data: now in the global symbols
  // Used by the walk over locals: frame is the address that frame-relative offsets are added to,
  // regs the register values for variables based on another register.
  dbg::TargetAddrRec frame;
  FrameRegs regs;
};
// There is one walk of each kind, shared by all callers: a new First call drops the walk of its
// kind still in progress. Locals and module data have separate state and may be stepped
// alternately.
SlWalk sl_locals, sl_data;
uint32_t sl_proc_next = 0, sl_proc_end = 0;

// Locals: one entry from the record at the walk's place; false at the end of the scope.
bool SlNextLocal(DataNodeRec* out) {
  SlRec r;
  while (SlAt(sl_locals.next, sl_locals.end, &r)) {
    *out = DataNodeRec{};
    switch (r.type) {
      // The body holds the type, the register number and then the name. Such a variable has no
      // address; inRegister tells the caller to use reg instead.
      case kSlRegister: {
        out->type = SlType(SlWord(r.body()));
        out->reg = SlWord(r.body() + 2);
        out->inRegister = 1;
        out->symPos = r.body() + 4;
        sl_locals.next = r.next();
        return true;
      }
      case kSlBpRel16:
      case kSlBpRel32: {
        bool wide = r.type == kSlBpRel32;
        // The 16-bit offset is sign-extended: 0xFFFC becomes -4, and the unsigned addition below
        // wraps, so a frame at 0x1000 gives 0x0FFC.
        int32_t off = wide ? int32_t(SlLong(r.body())) : int16_t(SlWord(r.body()));
        out->type = SlType(SlWord(r.body() + (wide ? 4 : 2)));
        out->addr = sl_locals.frame;
        out->addr.offset += uint32_t(off);
        out->symPos = r.body() + (wide ? 6 : 4);
        sl_locals.next = r.next();
        return true;
      }
      case kSlRegRel32: {
        // offset, type, register, name
        out->baseOffset = int32_t(SlLong(r.body()));
        out->type = SlType(SlWord(r.body() + 4));
        out->baseReg = SlWord(r.body() + 6);
        out->symPos = r.body() + 8;
        uint32_t base = 0;
        // A known register value wins. Without one, an EBP-based variable falls back to the frame
        // address; with any other base the address can't be worked out and is marked unknown,
        // though type, register and offset are still filled in.
        if (sl_locals.regs.get(out->baseReg, &base)) {
          out->addr = dbg::MakeAddr(sl_locals.frame.tag, sl_locals.frame.segment, base + uint32_t(out->baseOffset));
        } else if (out->baseReg == kSlEbp) {
          out->addr = sl_locals.frame;
          out->addr.offset += uint32_t(out->baseOffset);
        } else {
          out->addrUnknown = 1;
        }
        sl_locals.next = r.next();
        return true;
      }
      case kSlLData16:
      case kSlLData32: {
        SlData d = SlDataOf(r);
        out->type = SlType(d.type);
        out->addr = SlAddr(d.segment, d.offset, Sl32(r.type));
        out->symPos = d.namePos;
        sl_locals.next = r.next();
        return true;
      }
      // A nested block is given as a single entry with its address, length and source lines. The
      // variables inside it are not listed by this walk.
      case kSlBlock16:
      case kSlBlock32: {
        bool wide = r.type == kSlBlock32;
        uint32_t at = r.body() + 8;  // past the parent and end pointers
        uint32_t length = wide ? SlLong(at) : SlWord(at);
        at += wide ? 4 : 2;
        uint32_t offset = wide ? SlLong(at) : SlWord(at);
        uint16_t segment = SlWord(at + (wide ? 4 : 2));
        out->entryKind = 45;
        out->type.kind = 29;
        out->addr = SlAddr(segment, offset, wide);
        out->symPos = at + (wide ? 4 : 2) + 2;
        out->blockLength = length;
        uint16_t module = ModTable::CurrentModule() ? ModTable::Get(ModTable::CurrentModule())->fileModuleNo : 0;
        // Turns the exclusive end into the last address inside: offset 0x100 with length 0x20
        // gives 0x11F. The test for zero keeps the subtraction from wrapping to 0xFFFFFFFF.
        uint32_t last = offset + length;
        if (last != 0) --last;
        // With a current module the loop runs once, for that module. Without one it tries the
        // modules from 1 up and takes both lines from the first that knows the block's start.
        for (uint16_t m = module ? module : 1; m <= (module ? module : Current()->moduleCount); ++m) {
          if (FindLineByAddr(m, segment, offset, &out->firstLine, nullptr)) {
            FindLineByAddr(m, segment, last, &out->lastLine, nullptr);
            break;
          }
        }
        // Goes on behind the block's matching end. Stepping just to the next record would report
        // the inner variables as the outer scope's, and the inner end would stop the walk early.
        sl_locals.next = SlPastScope(r, sl_locals.end);
        return true;
      }
      case kSlCompile: case kSlConstant: case kSlUdt: case kSlSSearch: case kSlThunk16: case kSlWith16:
      case 0x010B: case 0x010C: case kSlThunk32: case 0x0400: case 0x0401: case 0x0402:
        sl_locals.next = r.next();
        continue;
      // Some further record types are passed over. Anything else, such as S_END or another
      // procedure, ends the scope; the walk's place stays on that record, so asking again gives
      // false again.
      default:
        if ((r.type >= 7 && r.type <= 14) || (r.type >= 0x0208 && r.type <= 0x020E)) {
          sl_locals.next = r.next();
          continue;
        }
        return false;
    }
  }
  return false;
}

// The module in whose symbols a position lies (0: none).
uint16_t SlModuleOf(uint32_t pos) {
  SymFileRec* s = Current();
  if (!s) return 0;
  for (uint16_t m = 1; m <= s->moduleCount; ++m) {
    const Span& sp = s->moduleDir[m].alignSym;
    if (pos >= sp.pos && pos < sp.pos + sp.size) return m;
  }
  return 0;
}

// Runs through the module's own symbols and then, once they end, through the global symbols of the
// file. The globals flag marks the second stage, so the next end of range is final.
bool SlNextModuleData(DataNodeRec* out) {
  for (;;) {
    SlRec r;
    if (!SlAt(sl_data.next, sl_data.end, &r)) {
      if (sl_data.globals) return false;
      SlRange g = SlGlobalRange();
      sl_data.globals = true;
      sl_data.next = g.from;
      sl_data.end = g.to;
      continue;
    }
    *out = DataNodeRec{};
    if (SlIsData(r.type) || SlIsPublic(r.type)) {
      // The walk moves on before the record is judged; otherwise the continue below would meet the
      // same record for ever.
      sl_data.next = r.next();
      SlData d = SlDataOf(r);
      out->type = SlType(d.type);
      // Entries whose type decodes to kind 46 are left out unless the ExtPub setting is on.
      if (out->type.kind == 46 && !DbgIni::ExtPub()) continue;
      out->addr = SlAddr(d.segment, d.offset, Sl32(r.type));
      out->symPos = d.namePos;
      return true;
    }
    // A procedure is listed only when it holds static data. Its entry stands for the whole
    // procedure, with recordPos naming the procedure's symbol record rather than a type record.
    if (SlIsProc(r.type)) {
      uint32_t past = SlPastScope(r, sl_data.end);
      bool statics = false;
      SlRec in;
      // Steps record by record and not scope by scope, so statics in nested blocks count too.
      for (uint32_t p = r.next(); p < past && SlAt(p, past, &in); p = in.next())
        if (in.type == kSlLData16 || in.type == kSlLData32) statics = true;
      // Skips the whole scope, with or without statics, so that data local to a procedure is not
      // given as the module's own.
      sl_data.next = past;
      if (!statics) continue;
      SlProc pr = SlProcOf(r);
      out->entryKind = 2;
      out->type.kind = 2;
      out->type.recordPos = r.pos;
      out->addr = SlAddr(pr.segment, pr.offset, Sl32(r.type));
      out->symPos = pr.namePos;
      return true;
    }
    sl_data.next = r.next();
  }
}

// Indexed by the CodeView register number: 17 is EAX and 22 is EBP, the same number as kSlEbp. The
// order of the entries must not change.
const char* const kSlRegisters[34] = {
    nullptr, "AL", "CL", "DL", "BL", "AH", "CH", "DH", "BH", "AX",  "CX",    "DX",
    "BX",    "SP", "BP", "SI", "DI", "EAX", "ECX", "EDX", "EBX", "ESP", "EBP", "ESI",
    "EDI",   "ES", "CS", "SS", "DS", "FS",  "GS",  "IP",  "FLAGS", "EIP"};

}  // namespace

// Number 0 and numbers from 34 up give an empty string; longer names are cut to capacity.
void RegisterName(uint16_t number, size_t capacity, std::string* out) {
  const char* n = number < 34 ? kSlRegisters[number] : nullptr;
  *out = n ? std::string(n).substr(0, capacity) : std::string();
}

// Starts the walk that NextProcedure continues. A module without symbols returns false before the
// shared walk state is touched.
bool FirstProcedure(uint16_t module, ProcEntry* out) {
  SlRange r = SlModuleRange(module);
  if (!r.from) return false;
  sl_proc_next = r.from;
  sl_proc_end = r.to;
  return NextProcedure(out);
}

bool NextProcedure(ProcEntry* out) {
  uint32_t back = SlSavePos();
  SlRec r;
  for (uint32_t p = sl_proc_next; SlAt(p, sl_proc_end, &r); p = r.next()) {
    if (!SlIsProc(r.type)) continue;
    SlProc pr = SlProcOf(r);
    *out = ProcEntry{};
    out->addr = SlAddr(pr.segment, pr.offset, Sl32(r.type));
    out->flagsZero = pr.flags == 0;
    out->namePos = pr.namePos;
    out->symbolPos = r.pos;
    SlRec in;
    // Looks ahead for an execution-model record and stops at the next procedure, so a model is
    // credited to the procedure it follows most closely. The search does not stop at S_END.
    for (uint32_t q = r.next(); SlAt(q, sl_proc_end, &in); q = in.next()) {
      if (SlIsProc(in.type)) break;
      if (in.type == kSlCexModel16 || in.type == kSlCexModel32) {
        out->execModelPos = in.pos;
        break;
      }
    }
    // Continues inside the procedure just returned, not behind its scope, so nested procedures are
    // reported as well.
    sl_proc_next = r.next();
    SlRestorePos(back);
    return true;
  }
  // Parks the walk at its end, so further calls also return false.
  sl_proc_next = sl_proc_end;
  SlRestorePos(back);
  return false;
}

bool ReadExecModel(uint32_t pos, dbg::TargetAddrRec* addr, uint8_t* model) {
  SlRec r;
  // The caller gives just a position, so the limit is merely one that lets the header be read; the
  // type test then decides whether this is an execution-model record.
  if (!CurrentFile() || !SlAt(pos, pos + 0x10000, &r)) return false;
  if (r.type != kSlCexModel16 && r.type != kSlCexModel32) return false;
  bool wide = r.type == kSlCexModel32;
  uint32_t offset = wide ? SlLong(r.body()) : SlWord(r.body());
  uint16_t segment = FileIO::ReadWord(CurrentFile());
  uint16_t m = FileIO::ReadWord(CurrentFile());
  *addr = SlAddr(segment, offset, wide);
  *model = m == 0 ? 0 : m == 0x20 ? 1 : m == 0x40 ? 2 : 3;
  // Unlike the lookups that restore the position, this one leaves the file at the record after the
  // one read.
  FileIO::SetPos(CurrentFile(), r.next());
  return true;
}

// out is input as well as output: its addr must hold the frame address on entry. That address is
// saved first because SlNextLocal clears the entry. procPos must be the position of a procedure
// record in some module's symbols, otherwise the call returns false and out is untouched.
bool FirstLocal(uint32_t procPos, DataNodeRec* out, const FrameRegs* regs) {
  SlRec r;
  uint16_t module = SlModuleOf(procPos);
  if (!module || !SlAt(procPos, SlModuleRange(module).to, &r) || !SlIsProc(r.type)) return false;
  sl_locals.frame = out->addr;
  sl_locals.regs = regs ? *regs : FrameRegs{};
  sl_locals.next = r.next();
  // The limit is the end of the module's symbols; the procedure's own S_END stops the walk before
  // that.
  sl_locals.end = SlModuleRange(module).to;
  uint32_t back = SlSavePos();
  bool ok = SlNextLocal(out);
  SlRestorePos(back);
  return ok;
}

bool NextLocal(DataNodeRec* out) {
  uint32_t back = SlSavePos();
  bool ok = SlNextLocal(out);
  SlRestorePos(back);
  return ok;
}

// Walks the procedure with its nested blocks and takes the first exact match in record order;
// unlike the global lookups it knows no wildcards. kind says how to read the result: 2 an address,
// 3 a frame offset, 4 a register, 5 an offset from the register in reg.
bool FindLocal(uint32_t procPos, size_t length, const char* name, int* kind, TypeRef* type,
               dbg::TargetAddrRec* addr, uint16_t* reg) {
  uint16_t module = SlModuleOf(procPos);
  SlRange range = SlModuleRange(module);
  if (!module || range.from == range.to) return false;
  // The name may end at a terminator or at length characters, whichever comes first.
  std::string wanted(name, strnlen(name, length));
  uint32_t back = SlSavePos();
  SlRec r;
  bool found = false;
  if (SlAt(procPos, range.to, &r) && SlIsProc(r.type)) {
    int depth = 1;
    for (uint32_t p = r.next(); !found && SlAt(p, range.to, &r); p = r.next()) {
      if (SlIsBlock(r.type)) {
        ++depth;
      } else if (r.type == kSlEnd) {
        if (--depth == 0) break;
      } else if (r.type == kSlBpRel16 || r.type == kSlBpRel32) {
        bool wide = r.type == kSlBpRel32;
        if (SlName(r.body() + (wide ? 6 : 4)) != wanted) continue;
        // The frame offset is returned as it is, in a flat address with no frame added: -4 comes
        // back as offset 0xFFFFFFFC, and the caller must add the base.
        int32_t off = wide ? int32_t(SlLong(r.body())) : int16_t(SlWord(r.body()));
        *kind = 3;
        *type = SlType(SlWord(r.body() + (wide ? 4 : 2)));
        *addr = dbg::MakeAddr(dbg::AddrFlat, 0, uint32_t(off));
        found = true;
      } else if (r.type == kSlRegRel32) {
        if (SlName(r.body() + 8) != wanted) continue;
        uint16_t base = SlWord(r.body() + 6);
        *kind = base == kSlEbp ? 3 : 5;
        *type = SlType(SlWord(r.body() + 4));
        *addr = dbg::MakeAddr(dbg::AddrFlat, 0, SlLong(r.body()));
        // An EBP-based variable is given as kind 3, just like a BP-relative one, and reg keeps the
        // caller's value.
        if (base != kSlEbp) *reg = base;
        found = true;
      } else if (r.type == kSlLData16 || r.type == kSlLData32) {
        SlData d = SlDataOf(r);
        if (SlName(d.namePos) != wanted) continue;
        *kind = 2;
        *type = SlType(d.type);
        *addr = SlAddr(d.segment, d.offset, Sl32(r.type));
        found = true;
      } else if (r.type == kSlRegister) {
        if (SlName(r.body() + 4) != wanted) continue;
        *kind = 4;
        *type = SlType(SlWord(r.body()));
        *reg = SlWord(r.body() + 2);
        found = true;
      }
    }
  }
  SlRestorePos(back);
  return found;
}

bool FirstModuleData(uint16_t module, DataNodeRec* out) {
  SlRange r = SlModuleRange(module);
  // Clears the globals flag of an earlier walk; left set, the walk would end after the module's
  // symbols. A module number out of range gives an empty first stage, and the walk begins with the
  // global symbols.
  sl_data = SlWalk{};
  sl_data.next = r.from;
  sl_data.end = r.to;
  uint32_t back = SlSavePos();
  bool ok = SlNextModuleData(out);
  SlRestorePos(back);
  return ok;
}

bool NextModuleData(DataNodeRec* out) {
  uint32_t back = SlSavePos();
  bool ok = SlNextModuleData(out);
  SlRestorePos(back);
  return ok;
}

// Searches the module's own symbols first and the hashed global symbols second, so a module's
// symbol hides a global one of the same name. kind becomes 1 for data and 0 for a procedure; the
// outputs are written only on a match.
bool FindGlobalSymbol(uint16_t module, const char* name, dbg::TargetAddrRec* addr, TypeRef* type, int* kind) {
  SymFileRec* s = Current();
  if (!s) return false;
  std::string wanted(name);
  uint32_t back = SlSavePos();
  bool found = false;
  auto take = [&](const SlRec& r) {
    if (SlIsData(r.type)) {
      SlData d = SlDataOf(r);
      if (!SlMatch(wanted, SlName(d.namePos))) return false;
      *kind = 1;
      *type = SlType(d.type);
      *addr = SlAddr(d.segment, d.offset, Sl32(r.type));
      return true;
    }
    if (SlIsProc(r.type)) {
      SlProc p = SlProcOf(r);
      if (!SlMatch(wanted, SlName(p.namePos))) return false;
      *kind = 0;
      uint32_t typePos = 0;
      TypePosition(p.type, &typePos);
      *type = TypeRef{};
      type->kind = 2;
      type->recordPos = typePos;
      *addr = SlAddr(p.segment, p.offset, Sl32(r.type));
      return true;
    }
    return false;
  };
  SlRange range = SlModuleRange(module);
  SlRec r;
  for (uint32_t p = range.from; !found && SlAt(p, range.to, &r);) {
    found = take(r);
    // A procedure that doesn't match is skipped with its whole scope, so its local statics are not
    // mistaken for module data.
    p = SlIsProc(r.type) && !found ? SlPastScope(r, range.to) : r.next();
  }
  const HashTableRef& h = s->nameHash;
  if (!found && h.present && h.buckets) {
    bool nb09 = s->format == 5;
    uint32_t hash = nb09 ? NameChecksum(name) : NameSum(name);
    uint32_t bucket = hash % h.buckets;
    // The bucket's slot in the offset table leads to its chain of entries. Format 5 has 4-byte
    // counts and a separate entry area; in other formats the count is the word at the same 4-byte
    // step, and the chain is placed relative to the offset table.
    uint32_t boff = SlLong(h.offsets + 4 * bucket);
    uint32_t count = nb09 ? SlLong(h.counts + 4 * bucket) : SlWord(h.counts + 4 * bucket);
    uint32_t at = nb09 ? h.entries + boff : h.offsets + boff - 4;
    uint32_t first = s->globalDir.globalSym.pos;
    SlRange g = SlGlobalRange();
    for (uint32_t i = 0; i < count && !found; ++i) {
      // Entries take 8 bytes in format 5, the symbol offset and then the hash, and 4 bytes
      // otherwise. Entry 3 is thus at 24 with its hash at 28, or at 12.
      uint32_t symOff = SlLong(at + (nb09 ? 8 : 4) * i);
      if (nb09 && SlLong(at + 8 * i + 4) != hash) continue;
      // Offsets count from the start of the global symbols in format 5 and from 16 bytes before it
      // otherwise: with symbols at 0x1000, offset 0x40 means 0x1040 or 0x1030.
      uint32_t p = nb09 ? first + symOff : first - 16 + symOff;
      if (!SlAt(p, g.to, &r)) continue;
      // Different names can share a bucket, so take still compares the name itself.
      if (r.type == kSlGData16 || r.type == kSlGData32 || r.type == kSlGProc16 || r.type == kSlGProc32) found = take(r);
    }
  }
  SlRestorePos(back);
  return found;
}

bool FindUserType(size_t length, const char* name, TypeRef* out) {
  std::string wanted(name, strnlen(name, length));
  SlRange g = SlGlobalRange();
  uint32_t back = SlSavePos();
  SlRec r;
  bool found = false;
  // Searches the global symbols only, in file order, and takes the first match; the wanted name
  // may hold wildcards. The type index comes first in the record, which puts the name at body+2.
  for (uint32_t p = g.from; !found && SlAt(p, g.to, &r); p = r.next()) {
    if (r.type != kSlUdt || !SlMatch(wanted, SlName(r.body() + 2))) continue;
    *out = SlType(SlWord(r.body()));
    found = true;
  }
  SlRestorePos(back);
  return found;
}

// Has two modes. With moduleScope, wanted.offset is a frame offset, compared with the BP-relative
// variables of the procedure at procPos; without it, wanted is an address looked for among the
// global data.
bool SymbolAtAddr(uint32_t procPos, bool moduleScope, bool useDataSegment, dbg::TargetAddrRec wanted,
                  size_t capacity, std::string* name) {
  // Replaces the wanted segment with the current thread's DS selector, or with 0 when there is no
  // valid current thread.
  if (useDataSegment) {
    uint16_t n = 0;
    Threads::Count(&n);
    if (n && Threads::Current() >= 1 && Threads::Current() <= n) {
      RegSetRec* regs = nullptr;
      Threads::GetThread(Threads::Current(), &regs);
      wanted.segment = regs->ds.selector;
    } else {
      wanted.segment = 0;
    }
  }
  uint32_t back = SlSavePos();
  bool found = false;
  SlRec r;
  SlRange range = moduleScope ? SlModuleRange(SlModuleOf(procPos)) : SlGlobalRange();
  uint32_t start = range.from;
  if (moduleScope) {
    // If procPos is not a procedure record the range is emptied, which skips the search below.
    if (!SlAt(procPos, range.to, &r) || !SlIsProc(r.type)) range = {};
    start = r.next();
  }
  if (range.from != range.to) {
    int depth = 1;
    for (uint32_t p = start; !found && SlAt(p, range.to, &r); p = r.next()) {
      // Procedures open a scope here only in the global search; in module mode the walk already
      // starts inside one, which the initial depth of 1 stands for.
      if (SlIsBlock(r.type) || (!moduleScope && SlIsProc(r.type))) {
        ++depth;
      } else if (r.type == kSlEnd) {
        if (--depth == 0) break;
      } else if (moduleScope && (r.type == kSlBpRel16 || r.type == kSlBpRel32)) {
        bool wide = r.type == kSlBpRel32;
        int32_t off = wide ? int32_t(SlLong(r.body())) : int16_t(SlWord(r.body()));
        if (uint32_t(off) != wanted.offset) continue;
        *name = SlName(r.body() + (wide ? 6 : 4)).substr(0, capacity);
        found = true;
      } else if (!moduleScope && SlIsData(r.type)) {
        SlData d = SlDataOf(r);
        dbg::TargetAddrRec a = SlAddr(d.segment, d.offset, Sl32(r.type));
        // Flat addresses are compared by offset alone; the segment counts only for the others.
        if (a.offset != wanted.offset || (a.tag != dbg::AddrFlat && a.segment != wanted.segment)) continue;
        *name = SlName(d.namePos).substr(0, capacity);
        found = true;
      }
    }
  }
  SlRestorePos(back);
  return found;
}

// kind 0 looks for data, any other value for procedures, and the type must agree as well as the
// name. Hashed global symbols come first, then every module's symbols in order, which also reaches
// static ones.
bool FindProcByName(size_t length, const char* name, uint16_t typeIndex, int kind, dbg::TargetAddrRec* addr,
                    uint32_t* namePos) {
  SymFileRec* s = Current();
  if (!s) return false;
  std::string wanted(name, strnlen(name, length));
  uint32_t back = SlSavePos();
  bool found = false;
  // Cuts a procedure's name at the first parenthesis or space, so "A::F(int)" is compared as
  // "A::F".
  auto plain = [](std::string n) {
    size_t cut = n.find_first_of("( ");
    return cut == std::string::npos ? n : n.substr(0, cut);
  };
  // a method's signature text, for procedures that name another record of the same signature
  std::string signature;
  if (kind == 2) {
    uint32_t pos = 0;
    TypePosition(typeIndex, &pos);
    TypeDescRec d;
    if (pos) ReadType(pos, &d);
    if (!pos || !ProcTypeText(d, 256, &signature)) signature.clear();
  }
  // Equal type indexes match at once. For kind 2, two different type records also match when their
  // signature texts are the same; an empty signature turns this second test off.
  auto sameType = [&](uint16_t type) {
    if (type == typeIndex) return true;
    if (kind != 2 || signature.empty()) return false;
    uint32_t pos = 0;
    TypePosition(type, &pos);
    if (!pos) return false;
    TypeDescRec d;
    ReadType(pos, &d);
    std::string text;
    return ProcTypeText(d, 256, &text) && text == signature;
  };
  auto take = [&](const SlRec& r) {
    if (kind != 0 && SlIsProc(r.type)) {
      SlProc p = SlProcOf(r);
      if (!SlMatch(wanted, plain(SlName(p.namePos))) || !sameType(p.type)) return false;
      *addr = SlAddr(p.segment, p.offset, Sl32(r.type));
      *namePos = p.namePos;
      uint32_t pub = 0;
      // If a public symbol exists at the same address, its name position replaces that of the
      // procedure record.
      if (PublicByAddr(p.segment, p.offset, &pub)) *namePos = pub;
      return true;
    }
    if (kind == 0 && SlIsData(r.type)) {
      SlData d = SlDataOf(r);
      if (d.type != typeIndex || !SlMatch(wanted, SlName(d.namePos))) return false;
      *addr = SlAddr(d.segment, d.offset, Sl32(r.type));
      *namePos = d.namePos;
      return true;
    }
    return false;
  };
  const HashTableRef& h = s->nameHash;
  SlRec r;
  if (h.present && h.buckets) {
    bool nb09 = s->format == 5;
    uint32_t hash = nb09 ? NameChecksum(wanted.c_str()) : NameSum(wanted.c_str());
    uint32_t bucket = hash % h.buckets;
    uint32_t boff = SlLong(h.offsets + 4 * bucket);
    uint32_t count = nb09 ? SlLong(h.counts + 4 * bucket) : SlWord(h.counts + 4 * bucket);
    uint32_t at = nb09 ? h.entries + boff : h.offsets + boff - 4;
    uint32_t first = s->globalDir.globalSym.pos;
    SlRange g = SlGlobalRange();
    for (uint32_t i = 0; i < count && !found; ++i) {
      uint32_t symOff = SlLong(at + (nb09 ? 8 : 4) * i);
      if (nb09 && SlLong(at + 8 * i + 4) != hash) continue;
      uint32_t p = nb09 ? first + symOff : first - 16 + symOff;
      if (!SlAt(p, g.to, &r)) continue;
      bool global = kind != 0 ? (r.type == kSlGProc16 || r.type == kSlGProc32)
                              : (r.type == kSlGData16 || r.type == kSlGData32);
      if (global) found = take(r);
    }
  }
  for (uint16_t m = 1; !found && m <= s->moduleCount; ++m) {
    SlRange range = SlModuleRange(m);
    for (uint32_t p = range.from; !found && SlAt(p, range.to, &r);) {
      found = take(r);
      p = SlIsProc(r.type) && !found ? SlPastScope(r, range.to) : r.next();
    }
  }
  SlRestorePos(back);
  return found;
}

bool ResolveMethod(DataNodeRec* node) {
  if (!node) return false;
  TypeDescRec d;
  // Only types of kind 68 or 1 have their record read. For others d keeps its defaults, and the
  // kind test after this decides.
  if (node->type.kind == 68 || node->type.kind == 1) {
    if (!node->type.recordPos) return false;
    ReadType(node->type.recordPos, &d);
  }
  if (d.kind != 68) return false;
  // An offset of 0xFFFFFFFF marks a method whose address is still to be found; any other offset is
  // kept, and no search is made.
  if (node->addr.offset != 0xFFFFFFFFu) return true;
  std::string className, member;
  if (d.classType.recordPos) {
    TypeDescRec c;
    ReadType(d.classType.recordPos, &c);
    GetSymbolName(c.namePos, true, 79, &className);
  }
  GetSymbolName(node->symPos, false, 79, &member);
  std::string full = className + "::" + member;
  // Keeps the joined name within 79 characters, the same limit that is passed for each of its
  // parts.
  if (full.size() > 79) full.resize(79);
  dbg::TargetAddrRec a;
  uint32_t namePos = 0;
  // Searches with kind 2, so a procedure whose type record differs but has the same signature text
  // is accepted.
  if (FindProcByName(full.size(), full.c_str(), node->methodType, 2, &a, &namePos)) {
    node->addr = a;
    node->symPos = namePos;
  } else {
    // The result is still true after a failed search: it says that the node is a method, not that
    // its address was found.
    TargetArith::SetZero(node->addr);
  }
  return true;
}

}  // namespace SymRead
