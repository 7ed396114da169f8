// The x86 and x87 disassembler (sym/disasm.h): prefixes and the read-ahead window, the line
// builder, operand decoding, the one-byte and second-page opcode maps and the x87 escapes.
#include "sym/disasm.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "dbg/kernel.h"
#include "dbg/numformat.h"
#include "dbg/win32dbg.h"
#include "sym/modtable.h"
#include "sym/symread.h"

namespace Disasm {
namespace {

using dbg::TargetAddrRec;
using State = X86DecodeState;

// Bit mask handed out by reference through Options; ShowSymbols tests the kShowSymbols bit each
// time an operand is named, so a change takes effect from the next operand printed.
uint8_t dx_options = 0;
// The first 16 bytes fetched for the instruction decoded last. Byte fills it and CodeBytes exposes
// it; entries past the instruction's length still hold bytes of earlier instructions.
uint8_t dx_code[16] = {};

// The read-ahead window.
struct DxWindow {
  // The window covers offsets from start up to, but not including, limit. A limit offset of 0
  // means that no window is held and bytes are read one at a time.
  TargetAddrRec start, limit;
  // bytes[0] belongs to start, so a byte is found at its offset minus start's offset.
  uint8_t bytes[128] = {};
} dx_window;

// The one-entry procedure cache and the module whose symbols were selected last.
struct DxProcCache {
  // The key, in normalized form. The lookup must normalize its address in the same way before
  // comparing.
  TargetAddrRec addr;
  // The module index as ModTable returned it; users take its low 16 bits as the module number,
  // with 0 meaning no module.
  uint32_t module = 0;
  uint16_t proc = ModTable::kNoProc;
  bool valid = false;
} dx_proc;
// Module number last passed to SymRead::SelectModuleSymbols, 0 for none. It is right only while
// nobody else changes that selection; ForgetSelectedModule exists to drop it.
uint16_t dx_selected = 0;

// ---- The line builder (at most 79 characters) ----

constexpr uint16_t kDxMax = 79;

// Appends one character and closes the string again, so the text is terminated after each step.
// Characters beyond the limit are dropped silently, and the buffer must hold kDxMax + 1 bytes.
void DxChar(char* line, uint16_t& n, char c) {
  if (n < kDxMax) {
    line[n++] = c;
    line[n] = 0;
  }
}
// Appends as much of t as fits. The terminator is written even when nothing was added, and n must
// already be the length of the text in line.
void DxText(char* line, uint16_t& n, const char* t) {
  while (*t && n < kDxMax) line[n++] = *t++;
  line[n] = 0;
}
void Ch(State& s, char c) { DxChar(s.line, s.lineLength, c); }
void Tx(State& s, const char* t) { DxText(s.line, s.lineLength, t); }
// digits is a minimum width, padded with zeros: 0x1F with 4 gives 001F. A larger value prints in
// full, at most 8 digits, which b has room for.
void Hex(State& s, uint32_t v, int digits) {
  char b[12];
  std::snprintf(b, sizeof b, "%0*X", digits, unsigned(v));
  Tx(s, b);
}
// The value is widened before it is negated, so the most negative one works too: -32768 becomes
// 32768 and prints as -8000.
void SignedHex16(State& s, int16_t v) {
  Ch(s, v < 0 ? '-' : '+');
  Hex(s, v < 0 ? uint32_t(-int32_t(v)) : uint32_t(v), 4);
}
// Negation is done in unsigned arithmetic because negating the most negative int32_t would
// overflow. That value prints as -80000000, and -8 as -00000008.
void SignedHex32(State& s, int32_t v) {
  Ch(s, v < 0 ? '-' : '+');
  Hex(s, v < 0 ? 0u - uint32_t(v) : uint32_t(v), 8);
}
// The width follows the value and not the operand size: 0x1234 gives " (1234)", 0x12345 gives "
// (00012345)".
void ParenHex(State& s, uint32_t v) {
  Tx(s, " (");
  Hex(s, v, v <= 0xFFFF ? 4 : 8);
  Ch(s, ')');
}
// count characters of the table from start; nothing when the slice runs past the table or the
// line would pass its limit.
void Slice(State& s, const char* table, size_t start, size_t count) {
  // Unlike DxText, which cuts, this is all or nothing: a table entry is shown whole or left out.
  if (start + count > std::strlen(table) || s.lineLength + count > kDxMax) return;
  for (size_t i = 0; i < count; ++i) Ch(s, table[start + i]);
}
// The table holds two characters a name, eight byte registers first and then eight word registers.
// Number 3 with wide set starts at (8 + 3) * 2 = 22, which is BX; an operand size of 32 puts an E
// before it. Without wide the same number gives BL and opSize has no effect.
void Reg(State& s, uint8_t number, bool wide, uint16_t opSize) {
  if (wide && opSize == 32) Ch(s, 'E');
  Slice(s, "ALCLDLBLAHCHDHBHAXCXDXBXSPBPSIDI", (size_t(wide) * 8 + (number & 7)) * 2, 2);
}
void SegReg(State& s, uint16_t number) {
  if (number == 20 || number == 21) number = uint16_t(number - 16);
  Slice(s, "ESCSSSDSFSGS????", size_t(number & 7) * 2, 2);
}

// ---- Fetching ----

uint8_t Byte(State& s) {
  // Every instruction byte passes through here, so that the position, the length and the saved
  // code bytes stay in step. The byte comes from the window when it covers the address; otherwise
  // the window is first moved to begin at this address. Bytes in the window are reused until an
  // address outside it is asked for or Init empties it.
  TargetAddrRec a = s.current;
  // A different address kind or segment counts as outside the window, since offsets can be
  // compared only within one segment.
  const bool below = a.tag != dx_window.start.tag || a.segment != dx_window.start.segment || a.offset < dx_window.start.offset;
  // A limit of 0 makes every address count as beyond, so after a failed refill the next byte tries
  // to build a window again.
  const bool beyond = dx_window.limit.offset == 0 ? true : a.offset >= dx_window.limit.offset;
  if (below || beyond || dx_window.limit.tag != a.tag) {
    dx_window.start = a;
    dx_window.limit = a;
    // Bytes left up to the highest offset of this address kind, so the window does not run past
    // the end of the segment. 64 bits keep the + 1 from wrapping to 0 when the whole 32-bit range
    // is left.
    const uint64_t left = uint64_t(TargetArith::MaxOffset(a.tag)) - a.offset + 1;
    // Ask for up to 128 bytes and halve the request while the range is not accessible: near the
    // end of a readable area 128 may become 64, then 32. It can come down to 0.
    uint32_t n = left < 128 ? uint32_t(left) : 128;
    while (n != 0 && Kernel::CheckDataAccess(a, n) != 0) n /= 2;
    // Small ranges are not worth a window, and n - 2 would leave it empty or negative; they take
    // the single-byte path below.
    if (n > 2) {
      // The window serves two bytes fewer than were read: with 128 bytes from 1000h the limit is
      // 107Eh. Even a window reaching the highest offset thus ends below it, so the limit cannot
      // wrap round to 0, which would mean no window.
      dx_window.limit.offset = a.offset + n - 2;
      Kernel::ReadBytes(a, dx_window.bytes, n);
    } else {
      dx_window.limit.offset = 0;
    }
  }
  uint8_t b;
  if (dx_window.limit.offset != 0) {
    b = dx_window.bytes[a.offset - dx_window.start.offset];
  } else {
    // ReadByte delivers into a 16-bit cell; the low half is the code byte.
    uint16_t cell = 0;
    Kernel::ReadByte(a, &cell);
    b = uint8_t(cell);
  }
  // From here on current is the address of the next byte. The relative jumps depend on this, as
  // they take it for the end of the instruction.
  TargetArith::AddrAddCard(s.current, s.current, 1);
  // Storing stops after 16 bytes but the length goes on counting, so the length stays true to the
  // bytes consumed.
  if (s.length < sizeof dx_code) dx_code[s.length] = b;
  ++s.length;
  return b;
}
// Low byte first. It is read in a statement of its own because the two operands of | may be
// evaluated in either order, and each call moves the position.
uint16_t Word(State& s) {
  uint16_t lo = Byte(s);
  return uint16_t(lo | Byte(s) << 8);
}
uint32_t Dword(State& s) {
  uint32_t lo = Word(s);
  return lo | uint32_t(Word(s)) << 16;
}
// Splits the ModRM byte and, where 32-bit addressing calls for one, also takes the SIB byte that
// follows it. For example 45h is 01 000 101: mod 1, reg 0, rm 5. It must run exactly once for an
// instruction and before any displacement or immediate is fetched.
void ModRM(State& s) {
  uint8_t b = Byte(s);
  s.mod = uint8_t(b >> 6);
  s.reg = uint8_t((b >> 3) & 7);
  s.rm = uint8_t(b & 7);
  // Cleared so that fields of an earlier instruction do not linger when there is no SIB byte.
  s.scale = s.index = s.base = 0;
  // In 32-bit addressing rm 4 announces a SIB byte instead of naming ESP; with mod 3 it is the
  // plain register, and 16-bit addressing has no SIB byte.
  if (s.addrSize == 32 && s.rm == 4 && s.mod != 3) {
    uint8_t sib = Byte(s);
    s.scale = uint8_t(sib >> 6);
    s.index = uint8_t((sib >> 3) & 7);
    s.base = uint8_t(sib & 7);
  }
}

// ---- Symbols ----

bool ShowSymbols() { return dx_options & kShowSymbols; }

// Finds the module and procedure of an address, remembering the last answer. The operands of one
// instruction ask for the same address, so one entry already spares repeated searches. A failed
// search is remembered as well, until another address is asked for or Init runs.
void FindProcCached(TargetAddrRec a, uint32_t* module, uint16_t* proc) {
  TargetAddrRec n = a;
  TargetArith::Normalize(n);
  if (dx_proc.valid && TargetArith::AddrEqual(n, dx_proc.addr)) {
    *module = dx_proc.module;
    *proc = dx_proc.proc;
    return;
  }
  // The search gets the address as it was passed; the normalized copy serves only as the key.
  ModTable::FindProc(a, module, proc);
  dx_proc.addr = n;
  dx_proc.module = *module;
  dx_proc.proc = *proc;
  dx_proc.valid = true;
}

// Changes the selected symbols only when the module differs from the last one. Callers rule out
// module 0 first, because 0 is also the value for nothing selected.
void SelectModule(uint16_t module) {
  if (module == dx_selected) return;
  dx_selected = module;
  SymRead::SelectModuleSymbols(module);
}

// Looks for a symbol with this value in the scope of the procedure that holds the instruction.
// Kind 0 is used for displacements from BP or EBP, kind 1 for addresses and constants. False tells
// the caller to print the plain number: symbols are off, the instruction lies in no known module
// or procedure, the procedure kind or the language is excluded, or no name was found.
bool SymbolAt(int kind, TargetAddrRec value, std::string* name, TargetAddrRec instr) {
  if (!ShowSymbols()) return false;
  uint32_t index = 0;
  uint16_t proc = ModTable::kNoProc;
  FindProcCached(instr, &index, &proc);
  const uint16_t module = uint16_t(index & 0xFFFF);
  if (module == 0 || proc == ModTable::kNoProc) return false;
  if (ModTable::GetProcKind(module, proc) == 3 || ModTable::GetLanguage(module) == 2) return false;
  SelectModule(module);
  const uint32_t procPos = ModTable::GetProcSymbol(module, proc);
  return SymRead::SymbolAtAddr(procPos, kind == 0, false, value, 127, name) && !name->empty();
}

// Prints "name (value)" when a symbol fits and the bare number otherwise. The scope is that of the
// instruction at s.start, not of the value. Immediates come through here as well, so a constant
// equal to a symbol's value is shown with that name.
void TargetName(State& s, TargetAddrRec value, bool wide) {
  if (ShowSymbols()) {
    uint32_t index = 0;
    ModTable::FindByAddr(s.start, &index);
    if ((index & 0xFFFF) != 0) {
      SelectModule(uint16_t(index & 0xFFFF));
      std::string name;
      if (SymbolAt(1, value, &name, s.start)) {
        Tx(s, name.c_str());
        ParenHex(s, value.offset);
        return;
      }
    }
  }
  // Without a name the digits follow the operand's width, 4 or 8, and not the value.
  Hex(s, value.offset, wide ? 8 : 4);
}

// Prints a jump or call target. Inside a procedure that starts at 0100, target 1234:0105 gives
// "name+0005 (1234:0105)"; without a known module it is the address alone. Here the symbols are
// those of the target's module, which may differ from the instruction's.
void CodeLocation(State& s, TargetAddrRec target, bool sixteen) {
  bool named = false;
  if (ShowSymbols()) {
    uint32_t index = 0;
    uint16_t proc = ModTable::kNoProc;
    FindProcCached(target, &index, &proc);
    const uint16_t module = uint16_t(index & 0xFFFF);
    if (module != 0) {
      SelectModule(module);
      if (proc != ModTable::kNoProc) {
        TargetAddrRec start = ModTable::GetProcStart(module, proc);
        // A procedure that starts above the target would give a negative distance, so the target
        // then counts as unnamed.
        if (start.offset <= target.offset) {
          std::string name = ModTable::GetProcName(module, proc);
          if (name.size() > 79) name.resize(79);
          Tx(s, name.c_str());
          if (target.offset > start.offset) {
            Ch(s, '+');
            Hex(s, (target.offset - start.offset) & 0xFFFF, 4);
          }
          named = true;
        }
      } else {
        // No procedure holds the target, but its module is known: show the source file name and
        // the distance from the module's base. The distance is left out at the base itself or when
        // no base is known.
        Tx(s, ModTable::GetFileName(module).c_str());
        TargetAddrRec base;
        if (ModTable::GetBaseAddr(module, &base) && base.offset != target.offset) {
          Ch(s, '+');
          Hex(s, (target.offset - base.offset) & 0xFFFF, 4);
        }
        named = true;
      }
    }
  }
  if (named) Tx(s, " (");
  // The segment is shown only when 16-bit form is asked for and the address is not flat; otherwise
  // 8 digits of offset stand alone.
  if (sixteen && target.tag != dbg::AddrFlat) {
    Hex(s, target.segment, 4);
    Ch(s, ':');
    Hex(s, target.offset & 0xFFFF, 4);
  } else {
    Hex(s, target.offset, 8);
  }
  if (named) Ch(s, ')');
}

// ---- Effective addresses ----

uint32_t RegValue(uint8_t n) {
  const RegSetRec* r = TargetRegs::CurrentRegs();
  if (!r) return 0;
  const uint32_t v[8] = {r->eax, r->ecx, r->edx, r->ebx, r->esp, r->ebp, r->esi, r->edi};
  return v[n & 7];
}
// Selector by segment number in the same order as SegReg: ES, CS, SS, DS, FS, GS. Numbers above 5
// and a missing register set give 0.
uint16_t SegValue(uint16_t n) {
  const RegSetRec* r = TargetRegs::CurrentRegs();
  if (!r) return 0;
  const uint16_t v[6] = {r->es.selector, r->cs.selector, r->ss.selector, r->ds.selector, r->fs.selector, r->gs.selector};
  return n < 6 ? v[n] : 0;
}

// The effective address and value of the memory operand, into the extra text.
void ShowEffective(State& s, TargetAddrRec ea, bool wide, uint16_t defaultSeg, uint16_t override) {
  // Adds "[address]=value" to s.extra, for instance a word operand with its four hex digits. Only
  // the offset of ea must be ready; the segment is filled in here. The text goes after whatever
  // s.extra already holds.
  if (!s.showEffective) return;
  // 0xFFFF stands for no override, as 0 is a real segment number, ES. An override wins over the
  // default of the addressing form.
  ea.segment = SegValue(override != 0xFFFF ? override : defaultSeg);
  uint16_t n = uint16_t(std::strlen(s.extra));
  char addr[24] = {};
  NumFormat::AddrToText(false, ea, 22, addr);
  DxText(s.extra, n, "[");
  DxText(s.extra, n, addr);
  DxText(s.extra, n, "]=");
  // A byte operand shows 1 byte, a wide one 4 or 2 by the current operand size. RmOperand lowers
  // that size for word sources, so it must still be lowered here.
  const uint32_t size = !wide ? 1 : s.opSize == 32 ? 4 : 2;
  if (Kernel::CheckCodeAccess(ea, size) != 0) {
    // Two question marks for each byte that cannot be read: a doubleword shows eight.
    for (uint32_t i = 0; i < size; ++i) DxText(s.extra, n, "??");
    return;
  }
  uint8_t b[4] = {};
  Kernel::ReadBytes(ea, b, size);
  char text[24] = {};
  if (size == 1)
    NumFormat::ByteToText(2, false, b[0], 22, text);
  else if (size == 2)
    NumFormat::WordToText(2, false, uint16_t(b[0] | b[1] << 8), 22, text);
  else
    NumFormat::LongToText(2, false, b, 8, 22, text);
  DxText(s.extra, n, text);
}

// ---- Operands ----

void SegPrefix(State& s, uint16_t* shown) {
  *shown = 0xFFFF;
  // Prints the override before the operand and marks it used. Clearing segPresent matters:
  // DecodeX86 appends an override that no operand has taken to the end of the line.
  if (s.segPresent) {
    SegReg(s, s.segOverride);
    Ch(s, ':');
    *shown = s.segOverride;
    s.segPresent = false;
  }
}

// Prints a 16-bit memory operand and works out its address alongside the text. The displacement is
// fetched first because the name lookup needs it; the registers are printed before it. Offsets are
// cut to 16 bits, as the processor wraps within the segment.
void Mem16(State& s, bool wide, uint16_t override) {
  int16_t disp = 0;
  if (s.mod == 1) disp = int16_t(int8_t(Byte(s)));
  if (s.mod == 2) disp = int16_t(Word(s));
  TargetAddrRec ea = dbg::MakeAddr(dbg::AddrSegmented, 0, 0);
  // DS is the default segment; forms that use BP change it to SS below.
  uint16_t seg = 3;
  // BP plus a displacement is how parameters and locals are reached, so the displacement is looked
  // up as a frame offset. It is passed as an unsigned 16-bit value: -4 goes in as FFFC. A hit
  // prints "[name (BP-0004)]" and finishes the operand; a miss falls through to the plain form.
  if (s.rm == 6 && s.mod != 0) {
    std::string name;
    TargetAddrRec frame = dbg::MakeAddr(dbg::AddrSegmented, 0, uint32_t(uint16_t(disp)));
    if (SymbolAt(0, frame, &name, s.start)) {
      Ch(s, '[');
      Tx(s, name.c_str());
      Tx(s, " (BP");
      SignedHex16(s, disp);
      Tx(s, ")]");
      ea.offset = uint16_t(RegValue(5) + disp);
      ShowEffective(s, ea, wide, 2, override);
      return;
    }
  }
  Ch(s, '[');
  static const char* const kPairs[8] = {"BX+SI", "BX+DI", "BP+SI", "BP+DI", "SI", "DI", "BP", "BX"};
  // With mod 0, rm 6 does not mean BP but a 16-bit address in the code, which stays in DS.
  if (s.mod == 0 && s.rm == 6) {
    uint16_t direct = Word(s);
    TargetName(s, dbg::MakeAddr(dbg::AddrSegmented, 0, direct), false);
    ea.offset = direct;
  } else {
    Tx(s, kPairs[s.rm]);
    // Register numbers for RegValue that match kPairs, with 8 for no second register: rm 0 is 3
    // and 6, BX and SI. The two tables and kPairs must be changed together.
    static const uint8_t kFirst[8] = {3, 3, 5, 5, 6, 7, 5, 3}, kSecond[8] = {6, 7, 6, 7, 8, 8, 8, 8};
    uint32_t sum = RegValue(kFirst[s.rm]) & 0xFFFF;
    if (kSecond[s.rm] < 8) sum += RegValue(kSecond[s.rm]) & 0xFFFF;
    // The sum wraps at 64K: FFFF plus 2 gives 0001.
    ea.offset = sum & 0xFFFF;
    if (s.rm == 2 || s.rm == 3 || s.rm == 6) seg = 2;
  }
  if (s.mod == 1 || s.mod == 2) {
    SignedHex16(s, disp);
    ea.offset = uint16_t(ea.offset + disp);
  }
  Ch(s, ']');
  ShowEffective(s, ea, wide, seg, override);
}

// The 32-bit counterpart of Mem16. With a SIB byte the index comes in brackets of its own: index
// ESI, scale 2, base EBX and displacement 8 print as "[ESI*4][EBX+00000008]". The segment defaults
// to DS and becomes SS when the base is ESP or EBP.
void Mem32(State& s, bool wide, uint16_t override) {
  int32_t disp = 0;
  const bool sib = s.rm == 4;
  // The SIB byte came with the ModRM byte; a displacement follows it.
  if (s.mod == 1) disp = int8_t(Byte(s));
  if (s.mod == 2) disp = int32_t(Dword(s));
  TargetAddrRec ea = dbg::FlatAddr(0);
  uint16_t seg = 3;
  // rm 5 with a displacement is EBP-relative, so the displacement may name a parameter or local.
  // Nothing but the displacement has been consumed, so the plain form below can still be printed
  // on a miss.
  if (s.rm == 5 && s.mod != 0) {
    std::string name;
    if (SymbolAt(0, dbg::FlatAddr(uint32_t(disp)), &name, s.start)) {
      Ch(s, '[');
      Tx(s, name.c_str());
      Tx(s, " (EBP");
      SignedHex32(s, disp);
      Tx(s, ")]");
      ea.offset = RegValue(5) + uint32_t(disp);
      ShowEffective(s, ea, wide, 2, override);
      return;
    }
  }
  Ch(s, '[');
  static const char* const kRegs[8] = {"EAX", "ECX", "EDX", "EBX", "ESP", "EBP", "ESI", "EDI"};
  // With mod 0, rm 5 stands for a 32-bit address in the code instead of EBP.
  if (s.mod == 0 && s.rm == 5) {
    uint32_t direct = Dword(s);
    TargetName(s, dbg::FlatAddr(direct), true);
    ea.offset = direct;
  } else if (sib) {
    // Index 4 means no index, since ESP cannot be one; the first pair of brackets is then left
    // out.
    if (s.index != 4) {
      Tx(s, kRegs[s.index]);
      if (s.scale) {
        Ch(s, '*');
        Ch(s, "1248"[s.scale]);
      }
      Tx(s, "][");
      // The shift applies the factor printed above: scale 2 multiplies by 4.
      ea.offset = RegValue(s.index) << s.scale;
      seg = s.index == 4 || s.index == 5 ? 2 : 3;
    }
    // Base 5 with mod 0 means no base register but a 32-bit displacement, fetched here because the
    // mod field announced none.
    if (s.mod == 0 && s.base == 5) {
      int32_t d = int32_t(Dword(s));
      SignedHex32(s, d);
      ea.offset += uint32_t(d);
      if (s.index == 4) seg = 3;
    } else {
      Tx(s, kRegs[s.base]);
      ea.offset += RegValue(s.base);
      seg = s.base == 4 || s.base == 5 ? 2 : 3;
    }
  } else {
    Tx(s, kRegs[s.rm]);
    ea.offset = RegValue(s.rm);
    seg = s.rm == 4 || s.rm == 5 ? 2 : 3;
  }
  // For mod 0 nothing is added here, as its direct address or displacement was already dealt with
  // above.
  if (s.mod == 1 || s.mod == 2) {
    SignedHex32(s, disp);
    ea.offset += uint32_t(disp);
  }
  Ch(s, ']');
  ShowEffective(s, ea, wide, seg, override);
}

// The r/m operand; size16 names a wide register by its 16-bit name (MOVZX and MOVSX of words).
void RmOperand(State& s, bool wide, bool size16 = false) {
  // Prints the operand that mod and rm describe, a register or memory; ModRM must have run. The
  // override is taken first because its text stands before the bracket, and it is passed on for
  // the effective address.
  uint16_t shown = 0xFFFF;
  SegPrefix(s, &shown);
  const uint16_t saved = s.opSize;
  // The lowered size affects both the register name and the number of bytes shown from memory. It
  // is put back at the end because operands printed later still need the real one.
  if (size16) s.opSize = 16;
  if (s.mod == 3)
    Reg(s, s.rm, wide, s.opSize);
  else if (s.addrSize == 16)
    Mem16(s, wide, shown);
  else
    Mem32(s, wide, shown);
  s.opSize = saved;
}

// Fetches and prints an immediate; it must be called after the r/m operand, whose displacement
// comes earlier in the code. A byte is printed as encoded, without sign extension, and size is
// then ignored. Wide values go through TargetName with the instruction's own address kind and
// segment.
void Immediate(State& s, bool wide, uint16_t size) {
  if (!wide) {
    Hex(s, Byte(s), 2);
  } else if (size == 16) {
    uint16_t v = Word(s);
    TargetName(s, dbg::MakeAddr(s.start.tag, s.start.segment, v), false);
  } else {
    uint32_t v = Dword(s);
    TargetName(s, dbg::MakeAddr(s.start.tag, s.start.segment, v), true);
  }
}

// The accumulator moves hold an address without a ModRM byte. Its width follows the address size,
// not the operand size.
void MemOffset(State& s) {
  uint16_t shown = 0xFFFF;
  SegPrefix(s, &shown);
  Ch(s, '[');
  Immediate(s, true, s.addrSize);
  Ch(s, ']');
}

// The operand kinds OperandPair takes: r/m, general register, segment register, accumulator,
// immediate and the direct address of the accumulator moves.
enum Kind { kRm = 0, kReg = 1, kSreg = 2, kAcc = 3, kImm = 4, kMoffs = 5 };

void OperandPair(State& s, int first, int second, bool w1, bool w2) {
  if (first == kRm || ((first == kReg || first == kSreg) && second == kRm)) {
    // One ModRM byte describes both operands, so it is read before either is printed. The reg
    // operand needs no further bytes and may be printed before or after the r/m one.
    ModRM(s);
    if (first == kRm) {
      RmOperand(s, w1);
      Ch(s, ',');
      if (second == kReg)
        Reg(s, s.reg, w2, s.opSize);
      else if (second == kSreg)
        SegReg(s, s.reg);
      else if (second == kImm)
        Immediate(s, w2, s.opSize);
      else
        Tx(s, "???");
    } else {
      if (first == kReg)
        Reg(s, s.reg, w1, s.opSize);
      else
        SegReg(s, s.reg);
      Ch(s, ',');
      RmOperand(s, w2);
    }
    return;
  }
  if (first == kAcc) {
    Reg(s, 0, w1, s.opSize);
    Ch(s, ',');
    if (second == kImm)
      Immediate(s, w1, s.opSize);
    else if (second == kMoffs)
      MemOffset(s);
    else
      Tx(s, "???");
    return;
  }
  if (first == kMoffs) {
    MemOffset(s);
    Ch(s, ',');
    if (second == kAcc)
      Reg(s, 0, w2, s.opSize);
    else
      Tx(s, "???");
    return;
  }
  Tx(s, "???");
}

// The displacement counts from the end of the instruction, where current stands once it has been
// read. EB FE at 0100 ends at 0102, and -2 leads back to 0100.
void ShortTarget(State& s) {
  int8_t d = int8_t(Byte(s));
  TargetAddrRec t = s.current;
  // In 16-bit form the target wraps within 64K: 0002 minus 5 gives FFFD.
  t.offset = s.addrSize == 16 ? uint32_t((s.current.offset + d) & 0xFFFF) : s.current.offset + uint32_t(int32_t(d));
  CodeLocation(s, t, s.addrSize == 16);
}
// The same reckoning with a 16- or 32-bit displacement; current is copied only after the
// displacement was fetched, for it must be past it.
void NearTarget(State& s) {
  TargetAddrRec t;
  if (s.addrSize == 16) {
    int16_t d = int16_t(Word(s));
    t = s.current;
    t.offset = (s.current.offset + uint32_t(int32_t(d))) & 0xFFFF;
  } else {
    int32_t d = int32_t(Dword(s));
    t = s.current;
    t.offset = s.current.offset + uint32_t(d);
  }
  CodeLocation(s, t, s.addrSize == 16);
}
void FarPointer(State& s) {
  // The offset's width is the operand size's, as the processor takes it (66 9A: a 16:16 pointer
  // in 32-bit code).
  uint32_t off = s.opSize == 16 ? Word(s) : Dword(s);
  // The selector follows the offset in the code, so this order is fixed.
  uint16_t seg = Word(s);
  TargetAddrRec t = s.start;
  t.offset = off;
  t.segment = seg;
  CodeLocation(s, t, s.addrSize == 16);
}

// ---- x87 ----

void StReg(State& s, uint8_t n) {
  // n must be 0 to 7, which an rm field is, as it is turned into one digit.
  Tx(s, "ST(");
  Ch(s, char('0' + n));
  Ch(s, ')');
}

// Decodes an x87 instruction from its escape byte D8 to DF. With a memory operand the escape and
// the reg field choose the name: DD 45 F8 is row 5, column 0, "FLD   QWORD PTR ", followed by the
// operand. With mod 3 there is no memory operand and the switch chooses by escape, reg and rm. The
// INT forms of OneByte use it too, so it must not rely on s.opcode.
void Esc(State& s, uint8_t escape) {
  ModRM(s);
  static const char* const kMem[8][8] = {
      {"FADD  DWORD PTR ", "FMUL  DWORD PTR ", "FCOM  DWORD PTR ", "FCOMP DWORD PTR ", "FSUB  DWORD PTR ",
       "FSUBR DWORD PTR ", "FDIV  DWORD PTR ", "FDIVR DWORD PTR "},
      {"FLD  DWORD PTR ", "??????", "FST  DWORD PTR ", "FSTP DWORD PTR ", "FLDENV ", "FLDCW ", "FSTENV ", "FSTCW "},
      {"FIADD DWORD PTR ", "FIMUL DWORD PTR ", "FICOM DWORD PTR ", "FICOMP DWORD PTR ", "FISUB DWORD PTR ",
       "FISUBR DWORD PTR ", "FIDIV DWORD PTR ", "FIDIVR DWORD PTR "},
      {"FILD  DWORD PTR ", "??????", "FIST  DWORD PTR ", "FISTP DWORD PTR ", "??????", "FLD   TWORD PTR ", "??????",
       "FSTP  TWORD PTR "},
      {"FADD  QWORD PTR ", "FMUL  QWORD PTR ", "FCOM  QWORD PTR ", "FCOMP QWORD PTR ", "FSUB  QWORD PTR ",
       "FSUBR QWORD PTR ", "FDIV  QWORD PTR ", "FDIVR QWORD PTR "},
      {"FLD   QWORD PTR ", "??????", "FST   QWORD PTR ", "FSTP  QWORD PTR ", "FRSTOR ", "??????", "FSAVE ", "FSTSW "},
      {"FIADD WORD PTR ", "FIMUL WORD PTR ", "FICOM WORD PTR ", "FICOMP WORD PTR ", "FISUB WORD PTR ",
       "FISUBR WORD PTR ", "FIDIV WORD PTR ", "FIDIVR WORD PTR "},
      {"FILD  WORD PTR ", "??????", "FIST  WORD PTR ", "FISTP WORD PTR ", "FBLD  BYTE PTR ", "FILD  QWORD PTR ",
       "FBSTP BYTE PTR ", "FISTP QWORD PTR "},
  };
  const int e = escape - 0xD8;
  if (s.mod != 3) {
    Tx(s, kMem[e][s.reg]);
    RmOperand(s, true);
    return;
  }
  const uint8_t i = s.rm;
  // Shown for combinations that have no name here; the ModRM byte has been consumed all the same.
  const char* q = "??????";
  switch (e) {
    case 0: {
      static const char* const k[8] = {"FADD  ST, ", "FMUL  ST, ", "FCOM ", "FCOMP ", "FSUB  ST, ", "FSUBR ST, ",
                                       "FDIV  ST, ", "FDIVR ST, "};
      Tx(s, k[s.reg]);
      StReg(s, i);
      return;
    }
    case 1: {
      // Here reg 4 to 7 hold whole instructions without an operand, chosen by rm: D9 E8 is reg 5,
      // rm 0, FLD1. The empty rows contain null pointers, so reg 0, 1 and 3 must be handled before
      // the table is used.
      static const char* const kByRm[8][8] = {
          {}, {}, {"FNOP", "??????", "??????", "??????", "??????", "??????", "??????", "??????"}, {},
          {"FCHS", "FABS", "??????", "??????", "FTST", "FXAM", "??????", "??????"},
          {"FLD1", "FLDL2T", "FLDL2E", "FLDPI", "FLDLG2", "FLDLN2", "FLDZ", "??????"},
          {"F2XM1", "FYL2X", "FPTAN", "FPATAN", "FXTRACT", "FPREM1", "FDECSTP", "FINCSTP"},
          {"FPREM", "FYL2XP1", "FSQRT", "FSINCOS", "FRNDINT", "FSCALE", "FSIN", "FCOS"},
      };
      if (s.reg == 0 || s.reg == 1 || s.reg == 3) {
        Tx(s, s.reg == 0 ? "FLD     " : s.reg == 1 ? "FXCH    " : "FSTP    ");
        StReg(s, i);
      } else {
        Tx(s, kByRm[s.reg][i]);
      }
      return;
    }
    case 2: {
      // The floating conditional moves of the later processors, as compilers emit them.
      static const char* const k[4] = {"FCMOVB ST, ", "FCMOVE ST, ", "FCMOVBE ST, ", "FCMOVU ST, "};
      if (s.reg < 4) {
        Tx(s, k[s.reg]);
        StReg(s, i);
      } else {
        // DA E9 is the one compare in the upper half: reg 5, rm 1.
        Tx(s, s.reg == 5 && i == 1 ? "FUCOMPP" : q);
      }
      return;
    }
    case 3: {
      // The two null entries are sorted out before printing: reg 4 holds control instructions
      // chosen by rm, such as DB E3 for FINIT, and reg 7 has no name.
      static const char* const k[8] = {"FCMOVNB ST, ", "FCMOVNE ST, ", "FCMOVNBE ST, ", "FCMOVNU ST, ",
                                       nullptr,        "FUCOMI ST, ",  "FCOMI ST, ",    nullptr};
      if (k[s.reg]) {
        Tx(s, k[s.reg]);
        StReg(s, i);
      } else if (s.reg == 4) {
        Tx(s, i == 2 ? "FCLEX" : i == 3 ? "FINIT" : i == 4 ? "FSETPM" : q);
      } else {
        Tx(s, q);
      }
      return;
    }
    case 4: {
      // Results go to ST(i) here. The plain and reversed forms of subtract and divide stand the
      // other way round than under D8, so the two tables must not be merged.
      static const char* const k[8] = {"FADD  ", "FMUL  ", "FCOM  ", "FCOMP ", "FSUBR ", "FSUB  ", "FDIVR ", "FDIV  "};
      Tx(s, k[s.reg]);
      StReg(s, i);
      // The compares, reg 2 and 3, take one operand; the arithmetic forms name ST as their source.
      if (s.reg != 2 && s.reg != 3) Tx(s, ", ST");
      return;
    }
    case 5: {
      static const char* const k[8] = {"FFREE ", "FXCH  ", "FST   ", "FSTP  ", "FUCOM ", "FUCOMP ", nullptr, nullptr};
      if (k[s.reg]) {
        Tx(s, k[s.reg]);
        StReg(s, i);
      } else {
        Tx(s, q);
      }
      return;
    }
    case 6: {
      static const char* const k[8] = {"FADDP ", "FMULP ", "FCOMP ", nullptr, "FSUBRP ", "FSUBP ", "FDIVRP ", "FDIVP "};
      // The null entry in the table is covered by this test: DE D9, reg 3 and rm 1, is FCOMPP,
      // which has no operand.
      if (s.reg == 3) {
        Tx(s, i == 1 ? "FCOMPP" : q);
      } else {
        Tx(s, k[s.reg]);
        StReg(s, i);
        if (s.reg != 2) Tx(s, ", ST");
      }
      return;
    }
    default: {
      static const char* const k[8] = {"FFREEP ", "FXCH  ", "FSTP  ", "FSTP  ", nullptr, "FUCOMIP ST, ", "FCOMIP ST, ",
                                       nullptr};
      if (k[s.reg]) {
        Tx(s, k[s.reg]);
        StReg(s, i);
      } else {
        // DF E0 stores the status word in AX and is the one named form with reg 4.
        Tx(s, s.reg == 4 && i == 0 ? "FNSTSW  AX" : q);
      }
      return;
    }
  }
}

// ---- The one-byte map ----

const char kAlu[] = "ADDOR ADCSBBANDSUBXORCMP";

void Alu(State& s, int n) {
  Slice(s, kAlu, size_t(n) * 3, 3);
  Tx(s, "   ");
}

// Prints one instruction of the first opcode page. The row, low bits and width bit must be set
// from the opcode beforehand. Regular blocks are picked out by range and the rest by the switch.
// Operand helpers fetch their bytes as they print, so the calls must follow the order of the bytes
// in the code.
void OneByte(State& s) {
  const uint8_t op = uint8_t(s.opcode);
  const bool w = s.widthBit != 0;
  if (op < 0x40) {
    // The first six opcodes of each row repeat the same operand forms: 2B is row 5, SUB, with low
    // bits 3, so a wide register comes first and r/m second.
    if (s.lowBits <= 5) {
      Alu(s, s.row);
      switch (s.lowBits) {
        case 0: OperandPair(s, kRm, kReg, false, false); break;
        case 1: OperandPair(s, kRm, kReg, true, true); break;
        case 2: OperandPair(s, kReg, kRm, false, false); break;
        case 3: OperandPair(s, kReg, kRm, true, true); break;
        case 4: OperandPair(s, kAcc, kImm, false, false); break;
        default: OperandPair(s, kAcc, kImm, true, true); break;
      }
      return;
    }
    switch (op) {
      case 0x06: case 0x0E: case 0x16: case 0x1E:
        Tx(s, "PUSH  ");
        // The row number is also the segment number: 1E >> 3 is 3, DS.
        SegReg(s, uint16_t(op >> 3));
        return;
      case 0x07: case 0x17: case 0x1F:
        Tx(s, "POP   ");
        SegReg(s, uint16_t(op >> 3));
        return;
      case 0x27: case 0x2F: case 0x37: case 0x3F:
        // Rows 4 to 7 give the four decimal adjustments, 27 for DAA up to 3F for AAS.
        Slice(s, "DAADASAAAAAS", size_t(s.row - 4) * 3, 3);
        return;
      default:  // a segment override (or 0F) where an opcode stands
        Tx(s, "???");
        return;
    }
  }
  if (op < 0x60) {
    // Rows 8 to 11, eight opcodes each with the register in the low bits: 53 is row 10, low bits
    // 3, PUSH of BX or EBX.
    Slice(s, "INC   DEC   PUSH  POP   ", size_t(s.row - 8) * 6, 6);
    Reg(s, uint8_t(s.lowBits), true, s.opSize);
    return;
  }
  if (op >= 0x70 && op <= 0x7F) {
    // Four characters a name: 75 starts at 5 * 4 = 20, JNE. The spaces that follow keep JNBE apart
    // from its target.
    Slice(s, "JO  JNO JB  JNB JE  JNE JBE JNBEJS  JNS JP  JNP JL  JGE JLE JG  ", size_t(op - 0x70) * 4, 4);
    Tx(s, "  ");
    ShortTarget(s);
    return;
  }
  // 90 is left out of this range because it prints as NOP below.
  if (op >= 0x91 && op <= 0x97) {
    Tx(s, "XCHG  AX,");
    Reg(s, uint8_t(op & 7), true, s.opSize);
    return;
  }
  if (op >= 0xB0 && op <= 0xB7) {
    Tx(s, "MOV   ");
    Reg(s, uint8_t(op & 7), false, s.opSize);
    Ch(s, ',');
    Immediate(s, false, 8);
    return;
  }
  if (op >= 0xB8 && op <= 0xBF) {
    Tx(s, "MOV   ");
    Reg(s, uint8_t(op & 7), true, s.opSize);
    Ch(s, ',');
    Immediate(s, true, s.opSize);
    return;
  }
  if (op >= 0xD8 && op <= 0xDF) {
    Esc(s, op);
    return;
  }
  switch (op) {
    case 0x60: Tx(s, s.opSize == 32 ? "PUSHAD" : "PUSHA"); return;
    case 0x61: Tx(s, s.opSize == 32 ? "POPAD" : "POPA"); return;
    case 0x62: Tx(s, "BOUND "); OperandPair(s, kReg, kRm, true, true); return;
    case 0x63: Tx(s, "ARPL  "); OperandPair(s, kRm, kReg, true, true); return;
    case 0x64: case 0x65: case 0x66: case 0x67: Tx(s, "???"); return;
    case 0x68: Tx(s, "PUSH  "); Immediate(s, true, s.opSize); return;
    case 0x69: case 0x6B:
      Tx(s, "IMUL  ");
      // The three-operand form: the immediate stands after the r/m operand's displacement, so the
      // pair must be finished first. 6B carries a byte, 69 a full-size value.
      OperandPair(s, kReg, kRm, true, true);
      Ch(s, ',');
      Immediate(s, op == 0x69, s.opSize);
      return;
    case 0x6A: Tx(s, "PUSH  "); Immediate(s, false, 8); return;
    case 0x6C: Tx(s, "INSB"); return;
    case 0x6D: Tx(s, "INSW"); return;
    case 0x6E: Tx(s, "OUTSB"); return;
    case 0x6F: Tx(s, s.opSize == 32 ? "OUTSD" : "OUTSW"); return;
    // The reg field names the operation, so ModRM is read before the mnemonic is printed. 83 pairs
    // a wide operand with a byte immediate: in 32-bit code 83 EC 10 has reg 5 and rm 4 and prints
    // "SUB   ESP,10".
    case 0x80: case 0x81: case 0x83:
      ModRM(s);
      Alu(s, s.reg);
      RmOperand(s, op != 0x80);
      Ch(s, ',');
      Immediate(s, op == 0x81, s.opSize);
      return;
    case 0x82:
      ModRM(s);
      Tx(s, "MOVB  ");
      RmOperand(s, false);
      Ch(s, ',');
      Immediate(s, false, 8);
      return;
    case 0x84: case 0x85: Tx(s, "TEST  "); OperandPair(s, kRm, kReg, w, w); return;
    case 0x86: case 0x87: Tx(s, "XCHG  "); OperandPair(s, kRm, kReg, w, w); return;
    case 0x88: case 0x89: Tx(s, "MOV   "); OperandPair(s, kRm, kReg, w, w); return;
    case 0x8A: case 0x8B: Tx(s, "MOV   "); OperandPair(s, kReg, kRm, w, w); return;
    case 0x8C: Tx(s, "MOV   "); OperandPair(s, kRm, kSreg, true, true); return;
    case 0x8D: Tx(s, "LEA   "); OperandPair(s, kReg, kRm, true, true); return;
    case 0x8E: Tx(s, "MOV   "); OperandPair(s, kSreg, kRm, true, true); return;
    case 0x8F: {
      ModRM(s);
      if (s.reg == 0) {
        Tx(s, "POP   ");
        RmOperand(s, true);
      } else {
        // The operand's bytes are still read, its text is not shown.
        State scratch = s;
        RmOperand(scratch, true);
        // Position and length are taken back from the copy so that the next instruction starts in
        // the right place. segPresent is too, or an override consumed by the copy would be printed
        // at the end of the line.
        s.current = scratch.current;
        s.length = scratch.length;
        s.segPresent = scratch.segPresent;
        Tx(s, "??");
      }
      return;
    }
    case 0x90: Tx(s, "NOP"); return;
    case 0x98: Tx(s, s.opSize == 32 ? "CWDE" : "CBW"); return;
    case 0x99: Tx(s, s.opSize == 32 ? "CDQ" : "CWD"); return;
    case 0x9A: Tx(s, "CALL  "); FarPointer(s); return;
    case 0x9B: Tx(s, "WAIT"); return;
    case 0x9C: Tx(s, s.opSize == 32 ? "PUSHFD" : "PUSHF"); return;
    case 0x9D: Tx(s, s.opSize == 32 ? "POPFD" : "POPF"); return;
    case 0x9E: Tx(s, "SAHF"); return;
    case 0x9F: Tx(s, "LAHF"); return;
    case 0xA0: case 0xA1: Tx(s, "MOV   "); OperandPair(s, kAcc, kMoffs, w, w); return;
    case 0xA2: case 0xA3: Tx(s, "MOV   "); OperandPair(s, kMoffs, kAcc, w, w); return;
    case 0xA4: Tx(s, "MOVSB "); return;
    case 0xA6: Tx(s, "CMPSB "); return;
    case 0xAA: Tx(s, "STOSB "); return;
    case 0xAC: Tx(s, "LODSB "); return;
    case 0xAE: Tx(s, "SCASB "); return;
    case 0xA5: Tx(s, s.opSize == 32 ? "MOVSD " : "MOVSW "); return;
    case 0xA7: Tx(s, s.opSize == 32 ? "CMPSD " : "CMPSW "); return;
    case 0xAB: Tx(s, s.opSize == 32 ? "STOSD " : "STOSW "); return;
    case 0xAD: Tx(s, s.opSize == 32 ? "LODSD " : "LODSW "); return;
    case 0xAF: Tx(s, s.opSize == 32 ? "SCASD " : "SCASW "); return;
    case 0xA8: case 0xA9: Tx(s, "TEST  "); OperandPair(s, kAcc, kImm, w, w); return;
    case 0xC0: case 0xC1: {
      static const char* const k[8] = {"ROL   ", "ROR   ", "RCL   ", "RCR   ", "SHL   ", "SHR   ", "???   ", "SAR   "};
      ModRM(s);
      Tx(s, k[s.reg]);
      RmOperand(s, w);
      Ch(s, ',');
      // The shift count is a byte whatever the operand's width.
      Immediate(s, false, 8);
      return;
    }
    case 0xC2: case 0xCA: {
      Tx(s, op == 0xC2 ? "RET   " : "RETF  ");
      uint16_t v = Word(s);
      TargetName(s, dbg::MakeAddr(s.start.tag, s.start.segment, v), false);
      return;
    }
    case 0xC3: Tx(s, "RET   "); return;
    case 0xCB: Tx(s, "RETF  "); return;
    case 0xC4: Tx(s, "LES   "); OperandPair(s, kReg, kRm, true, true); return;
    case 0xC5: Tx(s, "LDS   "); OperandPair(s, kReg, kRm, true, true); return;
    case 0xC6: Tx(s, "MOV   "); OperandPair(s, kRm, kImm, false, false); return;
    case 0xC7: Tx(s, "MOV   "); OperandPair(s, kRm, kImm, true, true); return;
    case 0xC8: {
      Tx(s, "ENTER ");
      // The frame size, a word, comes before the nesting level, a byte.
      Hex(s, Word(s), 4);
      Ch(s, ',');
      Hex(s, Byte(s), 2);
      return;
    }
    case 0xC9: Tx(s, "LEAVE"); return;
    case 0xCC: Tx(s, "INT   3"); return;
    case 0xCD: {
      Tx(s, "INT   ");
      uint8_t n = Byte(s);
      Hex(s, n, 2);
      // Floating-point emulators replace the escape bytes D8 to DF by interrupts 34 to 3B, and the
      // ModRM byte follows as usual. CD 35 is thus decoded as D9, shown after the interrupt
      // itself, and its operand bytes count toward the length.
      if (n >= 0x34 && n <= 0x3B) {
        Tx(s, " ; ");
        Esc(s, uint8_t(0xD8 + (n - 0x34)));
      } else if (n == 0x3C) {
        Tx(s, " ; ");
        uint8_t b = Byte(s);
        static const uint16_t kSeg[4] = {0, 1, 2, 0};
        // Entered as if a prefix had been decoded, so that RmOperand prints it with the memory
        // operand.
        s.segPresent = true;
        s.segOverride = kSeg[b >> 6];
        Esc(s, uint8_t(0xD8 + (b & 7)));
      } else if (n == 0x3D) {
        Tx(s, " ; FWAIT");
      }
      return;
    }
    case 0xCE: Tx(s, "INTO"); return;
    case 0xCF: Tx(s, "IRET"); return;
    case 0xD0: case 0xD1: case 0xD2: case 0xD3:
      ModRM(s);
      Slice(s, "ROLRORRCLRCRSHLSHRSHLSAR", size_t(s.reg) * 3, 3);
      Tx(s, "   ");
      RmOperand(s, w);
      // D0 and D1 shift by one, D2 and D3 by CL; no count byte follows in either case.
      Tx(s, op < 0xD2 ? ",1" : ",CL");
      return;
    case 0xD4: case 0xD5:
      // The byte after the opcode is the number base; the usual names are shown for base ten, 0A.
      // It is consumed in the other case too.
      Tx(s, Byte(s) == 0x0A ? (op == 0xD4 ? "AAM" : "AAD") : "???");
      return;
    case 0xD6: Tx(s, "???"); return;
    case 0xD7: Tx(s, "XLAT"); return;
    case 0xE0: Tx(s, "LOOPNE"); ShortTarget(s); return;
    case 0xE1: Tx(s, "LOOPE "); ShortTarget(s); return;
    case 0xE2: Tx(s, "LOOP  "); ShortTarget(s); return;
    case 0xE3: Tx(s, "JCXZ  "); ShortTarget(s); return;
    case 0xE4: case 0xE5: Tx(s, "IN    "); Reg(s, 0, w, s.opSize); Ch(s, ','); Immediate(s, false, 8); return;
    case 0xE6: case 0xE7: Tx(s, "OUT   "); Immediate(s, false, 8); Ch(s, ','); Reg(s, 0, w, s.opSize); return;
    case 0xE8: Tx(s, "CALL  "); NearTarget(s); return;
    case 0xE9: Tx(s, "JMP   "); NearTarget(s); return;
    case 0xEA: Tx(s, "JMP   "); FarPointer(s); return;
    case 0xEB: Tx(s, "JMP   "); ShortTarget(s); return;
    case 0xEC: Tx(s, "IN    AL,DX"); return;
    case 0xED: Tx(s, "IN    AX,DX"); return;
    case 0xEE: Tx(s, "OUT   DX,AL"); return;
    case 0xEF: Tx(s, "OUT   DX,AX"); return;
    case 0xF0: Tx(s, "LOCK"); return;
    case 0xF1: Tx(s, "???"); return;
    case 0xF2: Tx(s, "REPNZ"); return;
    case 0xF3: Tx(s, "REP"); return;
    case 0xF4: Tx(s, "HLT"); return;
    case 0xF5: Tx(s, "CMC"); return;
    case 0xF6: case 0xF7:
      ModRM(s);
      Slice(s, "TEST????NOT NEG MUL IMULDIV IDIV", size_t(s.reg) * 4, 4);
      Tx(s, "  ");
      RmOperand(s, w);
      // In this group TEST alone carries an immediate. Leaving it out would make the length too
      // short and put the next instruction in the wrong place.
      if (s.reg == 0) {
        Ch(s, ',');
        Immediate(s, w, s.opSize);
      }
      return;
    case 0xF8: Tx(s, "CLC"); return;
    case 0xF9: Tx(s, "STC"); return;
    case 0xFA: Tx(s, "CLI"); return;
    case 0xFB: Tx(s, "STI"); return;
    case 0xFC: Tx(s, "CLD"); return;
    case 0xFD: Tx(s, "STD"); return;
    case 0xFE: case 0xFF:
      ModRM(s);
      // The reg field chooses the operation. FE has just INC and DEC, while FF goes on with calls,
      // jumps and PUSH: FF 25 has reg 4, and (4 - 2) * 4 = 8 is JMP.
      if (s.reg < 2)
        Tx(s, s.reg == 0 ? "INC " : "DEC ");
      else if (op == 0xFE)
        Tx(s, "????");
      else
        Slice(s, "CALLCALLJMP JMP PUSH????", size_t(s.reg - 2) * 4, 4);
      Tx(s, "  ");
      RmOperand(s, w);
      return;
    default:
      Tx(s, "???");
      return;
  }
}

// ---- The second page ----

const char kDxConditions[] = "O  NO B  NB Z  NZ BE NBES  NS P  NP L  NL LE NLE";

// Gives the digit for control registers 0, 2 and 3; other numbers add nothing to the name.
void ControlDigit(State& s, uint8_t reg) {
  if (reg == 0 || reg == 2 || reg == 3) Ch(s, char('0' + reg));
}

// Prints an instruction whose opcode follows an 0F byte; s.opcode is that second byte. It is laid
// out like OneByte and follows the same rule that operands are fetched in the order of their
// bytes.
void SecondPage(State& s) {
  const uint8_t op = uint8_t(s.opcode);
  if (op >= 0x80 && op <= 0x8F) {
    Slice(s, "JO  JNO JB  JNB JZ  JNZ JBE JNBEJS  JNS JP  JNP JL  JNL JLE JNLE", size_t(op - 0x80) * 4, 4);
    Tx(s, "  ");
    // The jumps of this page have a full-size displacement, unlike the byte ones at 70 to 7F.
    NearTarget(s);
    return;
  }
  if (op >= 0x90 && op <= 0x9F) {
    ModRM(s);
    Tx(s, "SET");
    Slice(s, kDxConditions, size_t(op - 0x90) * 3, 3);
    if (s.lineLength > 0 && s.line[s.lineLength - 1] != ' ') Ch(s, ' ');  // SETNBE, SETNLE
    RmOperand(s, false);
    return;
  }
  if (op >= 0x40 && op <= 0x4F) {
    // The conditional moves of the later processors (compilers use them): without them a listing
    // would lose the instruction boundaries after the first one.
    Tx(s, "CMOV");
    // Names shorter than three letters are padded in the table; the padding is removed so that
    // CMOV and the condition form one word, as in "CMOVNE"-style names.
    std::string cond(kDxConditions + size_t(op - 0x40) * 3, 3);
    while (!cond.empty() && cond.back() == ' ') cond.pop_back();
    Tx(s, cond.c_str());
    Ch(s, ' ');
    while (s.lineLength < 6) Ch(s, ' ');
    OperandPair(s, kReg, kRm, true, true);
    return;
  }
  if (op >= 0xC8 && op <= 0xCF) {
    Tx(s, "BSWAP ");
    Reg(s, uint8_t(op & 7), true, s.opSize);
    return;
  }
  switch (op) {
    case 0x00:
      ModRM(s);
      if (s.reg < 7) Slice(s, "SLDTSTR LLDTLTR VERRVERW????", size_t(s.reg) * 4, 4);
      Tx(s, "  ");
      RmOperand(s, true);
      return;
    case 0x01:
      ModRM(s);
      Slice(s, "SGDTSIDTLGDTLIDTSMSW????LMSWINVL", size_t(s.reg) * 4, 4);
      // The table slot has four characters, so INVLPG gets its last two here in place of the
      // padding.
      Tx(s, s.reg == 7 ? "PG" : "  ");
      RmOperand(s, true);
      return;
    case 0x02: Tx(s, "LAR   "); OperandPair(s, kReg, kRm, true, true); return;
    case 0x03: Tx(s, "LSL   "); OperandPair(s, kReg, kRm, true, true); return;
    case 0x06: Tx(s, "CLTS  "); return;
    case 0x08: Tx(s, "INVD  "); return;
    case 0x09: Tx(s, "WBINVD"); return;
    // Moves from the control, debug and test registers. The reg field numbers the special register
    // and rm a general one; mod is not looked at, as there is no memory form.
    case 0x20: case 0x21: case 0x24:
      ModRM(s);
      Tx(s, "MOV   ");
      Reg(s, s.rm, true, s.opSize);
      Tx(s, op == 0x20 ? ",CR" : op == 0x21 ? ",DR" : ",TR");
      if (op == 0x20)
        ControlDigit(s, s.reg);
      else
        Ch(s, char('0' + s.reg));
      return;
    case 0x22: case 0x23: case 0x26:
      ModRM(s);
      Tx(s, "MOV   ");
      Tx(s, op == 0x22 ? "CR" : op == 0x23 ? "DR" : "TR");
      if (op == 0x22)
        ControlDigit(s, s.reg);
      else
        Ch(s, char('0' + s.reg));
      Ch(s, ',');
      Reg(s, s.rm, true, s.opSize);
      return;
    case 0x30: Tx(s, "WRMSR "); return;
    case 0x31: Tx(s, "RDTSC "); return;
    case 0x32: Tx(s, "RDMSR "); return;
    case 0xA0: Tx(s, "PUSH  FS"); return;
    case 0xA8: Tx(s, "PUSH  GS"); return;
    case 0xA1: Tx(s, "POP   FS"); return;
    case 0xA9: Tx(s, "POP   GS"); return;
    case 0xA2: Tx(s, "CPUID "); return;
    case 0xA3: Tx(s, "BT    "); OperandPair(s, kRm, kReg, true, true); return;
    case 0xAB: Tx(s, "BTS   "); OperandPair(s, kRm, kReg, true, true); return;
    case 0xB3: Tx(s, "BTR   "); OperandPair(s, kRm, kReg, true, true); return;
    case 0xBB: Tx(s, "BTC   "); OperandPair(s, kRm, kReg, true, true); return;
    case 0xA4: case 0xAC:
      Tx(s, op == 0xA4 ? "SHLD  " : "SHRD  ");
      OperandPair(s, kRm, kReg, true, true);
      Ch(s, ',');
      Immediate(s, false, 8);
      return;
    case 0xA5: case 0xAD:
      Tx(s, op == 0xA5 ? "SHLD  " : "SHRD  ");
      OperandPair(s, kRm, kReg, true, true);
      Tx(s, ",CL");
      return;
    case 0xA6: case 0xA7: case 0xB0: case 0xB1:
      Tx(s, "CMPXCHG ");
      OperandPair(s, kRm, kReg, s.widthBit != 0, s.widthBit != 0);
      return;
    case 0xAA: Tx(s, "RSM   "); return;
    case 0xAF: Tx(s, "IMUL  "); OperandPair(s, kReg, kRm, true, true); return;
    case 0xB2: Tx(s, "LSS   "); OperandPair(s, kReg, kRm, true, true); return;
    case 0xB4: Tx(s, "LFS   "); OperandPair(s, kReg, kRm, true, true); return;
    case 0xB5: Tx(s, "LGS   "); OperandPair(s, kReg, kRm, true, true); return;
    // The destination has the operand size and the source is narrower, so OperandPair with its
    // single size does not fit. In 32-bit code 0F B7 C3 prints "MOVZX EAX,BX".
    case 0xB6: case 0xBE: case 0xB7: case 0xBF: {
      Tx(s, op == 0xB6 || op == 0xB7 ? "MOVZX " : "MOVSX ");
      ModRM(s);
      Reg(s, s.reg, true, s.opSize);
      Ch(s, ',');
      const bool word = op == 0xB7 || op == 0xBF;
      RmOperand(s, word, word);
      return;
    }
    case 0xBA:
      ModRM(s);
      // The bit operations with an immediate bit number occupy reg 4 to 7; the byte after the
      // operand is read for these alone.
      if (s.reg >= 4) Slice(s, "BT  BTS BTR BTC ", size_t(s.reg - 4) * 4, 4);
      Tx(s, "  ");
      RmOperand(s, true);
      if (s.reg >= 4) {
        Ch(s, ',');
        Immediate(s, false, 8);
      }
      return;
    case 0xBC: Tx(s, "BSF   "); OperandPair(s, kReg, kRm, true, true); return;
    case 0xBD: Tx(s, "BSR   "); OperandPair(s, kReg, kRm, true, true); return;
    case 0xC0: case 0xC1: Tx(s, "XADD  "); OperandPair(s, kRm, kReg, s.widthBit != 0, s.widthBit != 0); return;
    case 0x1F:
      // The multi-byte no-operation compilers pad with: its operand only gives its length.
      ModRM(s);
      Tx(s, s.reg == 0 ? "NOP   " : "???   ");
      RmOperand(s, true);
      return;
    case 0xC7:
      ModRM(s);
      Tx(s, "CMPXCHG8B QWORD PTR ");
      RmOperand(s, true);
      return;
    default:
      Tx(s, "???   ");
      return;
  }
}

void FreshLine(State& s) {
  s.line[0] = 0;
  s.lineLength = 0;
}

}  // namespace

// Returns the mask itself, so a caller can both read and set the options.
uint8_t& Options() { return dx_options; }

// Returns the caches to their empty state. With start and limit equal no address can lie in the
// window, so the next Byte reads from the target again. Procedure and module selection are
// forgotten with it.
void Init() {
  TargetArith::SetHighest(dx_window.start);
  TargetArith::SetHighest(dx_window.limit);
  dx_proc = DxProcCache{};
  TargetArith::SetZero(dx_proc.addr);
  dx_selected = 0;
}

// The next lookup then selects its module's symbols anew even if it is the same module; needed
// after other code has changed the selection in SymRead.
void ForgetSelectedModule() { dx_selected = 0; }

// Points into the shared buffer, which the next decoding overwrites; the valid count is the
// instruction's length, up to 16.
const uint8_t* CodeBytes() { return dx_code; }

// Decodes the instruction at s.start into s.line and s.length. The caller sets start and
// showEffective; s.extra is not cleared here. Prefixes are looked for in a fixed order, then the
// opcode is split up and one of the two page functions prints it. A prefix met outside that order
// is taken as the opcode.
void DecodeX86(X86DecodeState& s) {
  s.current = s.start;
  s.length = 0;
  FreshLine(s);
  // Segmented addresses mean 16-bit code, others 32-bit; the 67 and 66 prefixes switch away from
  // this default for one instruction.
  s.defaultSize = s.start.tag == dbg::AddrSegmented ? 16 : 32;
  s.addrSize = s.opSize = s.defaultSize;
  s.segPresent = false;
  s.repeat = 0;
  s.secondPage = false;
  uint8_t b = Byte(s);
  if (b == 0x0F) {
    s.secondPage = true;
    b = Byte(s);
  }
  if (b == 0xF0) {
    Tx(s, "LOCK  ");
    b = Byte(s);
  }
  if (b == 0xF2 || b == 0xF3) {
    s.repeat = b;
    // The byte after the prefix is read before the suffix is printed, because it decides the name:
    // F2 AE gives "REPNE SCASB ", F3 AE "REPE  SCASB " and F3 A4 "REP   MOVSB ". Each form fills
    // six columns.
    b = Byte(s);
    Tx(s, "REP");
    const bool strCompare = b == 0xA6 || b == 0xA7 || b == 0xAE || b == 0xAF;
    Tx(s, strCompare ? (s.repeat == 0xF2 ? "NE" : "E ") : "  ");
    Ch(s, ' ');
  }
  if (b == 0x67) {
    s.addrSize = s.addrSize == 16 ? 32 : 16;
    b = Byte(s);
  }
  if (b == 0x66) {
    s.opSize = s.opSize == 16 ? 32 : 16;
    b = Byte(s);
  }
  if (b == 0x0F && !s.secondPage) {
    s.secondPage = true;
    b = Byte(s);
  }
  const bool override = b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0x64 || b == 0x65;
  // On the second page 26 is an opcode, a move to a test register, and must not be taken for an ES
  // prefix.
  if (override && !(b == 0x26 && s.secondPage)) {
    static const uint16_t kSegOf[6] = {0, 1, 2, 3, 4, 5};
    const int k = b == 0x26 ? 0 : b == 0x2E ? 1 : b == 0x36 ? 2 : b == 0x3E ? 3 : b == 0x64 ? 4 : 5;
    s.segPresent = true;
    s.segOverride = kSegOf[k];
    b = Byte(s);
  }
  s.opcode = b;
  // For 8B the row is 17, the low bits 3 and the width bit 1. Not every opcode uses all three, and
  // the page functions decide which apply.
  s.row = uint16_t(b >> 3);
  s.lowBits = uint16_t(b & 7);
  s.widthBit = uint8_t(b & 1);
  if (s.secondPage)
    SecondPage(s);
  else
    OneByte(s);
  // An override that no operand has printed, as with the string instructions, is shown at the end
  // of the line so that it is not lost.
  if (s.segPresent) {
    Ch(s, ' ');
    SegReg(s, s.segOverride);
    Ch(s, ':');
    s.segPresent = false;
  }
}

// Fills the columns of one listing line. Null column pointers are skipped, but length must be
// valid. Each High value is the longest text allowed, so its buffer needs one byte more; longer
// text is cut.
void InstructionAt(dbg::TargetAddrRec a, uint16_t* length, char* addrColumn, uint16_t addrHigh, char* insColumn,
                   uint16_t insHigh, bool showEffective, char* extra, uint16_t extraHigh) {
  X86DecodeState s;
  s.start = a;
  s.showEffective = showEffective;
  if (addrColumn) {
    char text[24] = {};
    NumFormat::AddrToText(false, a, 22, text);
    std::string col = std::string(text) + " \x81";
    size_t n = col.size() < size_t(addrHigh) ? col.size() : size_t(addrHigh);
    std::memcpy(addrColumn, col.data(), n);
    addrColumn[n] = 0;
  }
  const char* insText;
  // Only the first byte is checked here; Byte copes with an instruction that reaches the end of
  // accessible memory. An unreadable address gets length 1, so that a listing can still move on.
  if (Kernel::CheckDataAccess(a, 1) != 0) {
    *length = 1;
    insText = "???   no code";
  } else {
    DecodeX86(s);
    *length = s.length;
    insText = s.line;
  }
  if (insColumn) {
    size_t n = std::strlen(insText);
    if (n > insHigh) n = insHigh;
    std::memcpy(insColumn, insText, n);
    insColumn[n] = 0;
  }
  if (showEffective && extra) {
    size_t n = std::strlen(s.extra);
    if (n > extraHigh) n = extraHigh;
    std::memcpy(extra, s.extra, n);
    extra[n] = 0;
  }
}

}  // namespace Disasm
