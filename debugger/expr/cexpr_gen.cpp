// The code generator (cexpr.h): walks the node tree from the root and emits stack-machine code,
// with the typed operators, symbol access, loads, stores and conversions of the value types the
// evaluator knows.
#include <cstring>
#include <vector>

#include "cexpr.h"
#include "exprclass.h"
#include "exprsyms.h"

namespace CExpr {
namespace {

enum GnMode { kGnValue, kGnPlace };

std::vector<uint8_t> gn_code;
std::vector<uint8_t> gn_data;

void GnByte(uint8_t b) {
  if (!(gn_code.size() + 1 < 118)) Fail(32);
  gn_code.push_back(b);
}
void GnWord(uint16_t w) {
  if (!(gn_code.size() + 1 < 118)) Fail(32);
  gn_code.push_back(uint8_t(w));
  gn_code.push_back(uint8_t(w >> 8));
}
void LitWord(uint16_t v) {
  GnByte(0x00);
  GnWord(v);
}
void LitAddr(dbg::TargetAddrRec a) {
  GnByte(0x02);
  GnWord(a.segment);
  if (ExprAddrKind == 3) {
    GnWord(uint16_t(a.offset));
  } else {
    GnWord(uint16_t(a.offset));
    GnWord(uint16_t(a.offset >> 16));
  }
}
void LitQuad(double v) {
  uint8_t b[8];
  memcpy(b, &v, 8);
  for (int i = 3; i >= 0; --i) LitWord(uint16_t(b[2 * i] | b[2 * i + 1] << 8));
}
void RegValue(uint16_t reg) {
  GnByte(0x03);
  GnWord(reg);
  bool cut = ExprAddrKind == 3 ? (reg != 14 && reg != 15)
                               : ((reg >= 24 && reg <= 31) || (reg >= 8 && reg <= 13) || (reg >= 32 && reg <= 39));
  if (cut) {
    GnByte(0xBE);
    GnByte(0xCA);
  }
}

InterpassNode Node(uint16_t n) {
  InterpassNode x;
  Interpass::Get(n, &x);
  return x;
}

int WordsOf(const ExprTypeDesc& t) {
  ExprClass::Shape set;
  if (ExprClass::IsSet(t, &set)) return int((set.size + 1) / 2);
  switch (t.kind) {
    case 7: case 8: case 11: case 43: return 2;
    case 1:  // a record is generated as its address
    case 29: case 30: case 31: case 36: return ExprAddrKind == 3 ? 2 : 3;
    case 9: case 10: case 12: case 53: case 54: return 4;
    case 13: return 5;
    default: return 1;
  }
}

int ArithSlot(uint8_t k) {
  switch (k) {
    case 3: case 17: case 20: case 23: case 32: return 0;
    case 5: case 18: case 21: case 24: case 26: return 1;
    case 8: case 19: case 22: return 2;
    case 11: return 3;
    case 12: return 4;
    case 13: return 5;
    case 4: return 6;
    case 6: return 7;
    default: return 8;  // 7, 43 and the address kinds' other operators use slot 2 below
  }
}
int BitSlot(uint8_t k) {
  switch (k) {
    case 3: case 4: case 17: case 20: case 23: case 32: return 0;
    case 5: case 6: case 18: case 21: case 24: case 26: return 1;
    case 11: return 3;
    case 12: return 4;
    case 13: return 5;
    default: return 2;
  }
}
int CompareSlot(uint8_t k) {
  switch (k) {
    case 11: return 3;
    case 12: return 4;
    case 13: return 5;
    case 4: return 6;
    case 6: return 7;
    case 8: return 8;
    case 5: case 18: case 21: case 24: case 26: return 1;
    case 7: case 19: case 22: case 29: case 36: case 39: case 40: case 41: case 43: return 2;
    default: return 0;
  }
}

void TypedOp(uint8_t code, const ExprTypeDesc& t) {
  uint8_t k = t.kind;
  bool addr = k == 29 || k == 36;
  switch (code) {
    case 8: case 9:
      if (addr) {
        if (ExprAddrKind == 3) GnByte(code == 8 ? 0xDC : 0xDD);
        else GnByte(code == 8 ? 0xDE : 0xDF);
        return;
      }
      GnByte(uint8_t((code == 8 ? 0x2D : 0x36) + (k == 29 || k == 36 ? 2 : ArithSlot(k))));
      return;
    case 3: GnByte(uint8_t(0x3F + (addr ? 2 : ArithSlot(k)))); return;
    case 2: case 4: GnByte(uint8_t(0x48 + (addr ? 2 : ArithSlot(k)))); return;
    case 5: {
      int s = addr ? 2 : ArithSlot(k);
      if (s >= 3 && s <= 5) Fail(15);
      GnByte(uint8_t(0x57 + s));
      return;
    }
    case 32: GnByte(uint8_t(0x51 + BitSlot(k))); return;
    case 11: case 12: case 13: case 14: case 15: case 16: {
      static const uint8_t kBase[6] = {0x60, 0x69, 0x72, 0x7B, 0x84, 0x8D};
      GnByte(uint8_t(kBase[code - 11] + CompareSlot(k)));
      return;
    }
    case 52: case 53: case 51: case 50: {
      int s = BitSlot(k);
      if (s > 2) Fail(15);
      uint8_t base = code == 52 ? 0x98 : code == 53 ? 0x9B : code == 51 ? 0x9E : 0xA1;
      GnByte(uint8_t(base + s));
      return;
    }
    case 38: case 37: {
      int s = addr ? 2 : ArithSlot(k);
      if (s >= 3 && s <= 5) Fail(15);
      GnByte(uint8_t((code == 38 ? 0xA4 : 0xAD) + s));
      return;
    }
    case 1: GnByte(0xCB); return;
    case 10: GnByte(0xCC); return;
    case 6: GnByte(0xCD); return;
    default: return;
  }
}

// The value 0 of a type, for the truth byte of a logical operand.
void Zero(const ExprTypeDesc& t) {
  int words = WordsOf(t);
  if (t.kind == 11) {
    LitWord(0);
    LitWord(0);
    return;
  }
  for (int i = 0; i < words; ++i) LitWord(0);
}

// The operand of "&&", "||" and "!" as a truth byte: compared with zero at its own type.
void TruthByte(const ExprTypeDesc& t) {
  if (t.kind == 17) return;
  Zero(t);
  GnByte(uint8_t(0x69 + CompareSlot(t.kind)));
}

int Group(uint8_t k) {
  // A 32-bit program's plain char is signed, as its compiler has it.
  if (k == 3 && ExprAddrKind == 4) return 2;
  switch (k) {
    case 3: case 17: case 23: case 32: return 1;  // unsigned bytes
    case 4: return 2;
    case 5: case 24: case 26: return 3;
    case 6: return 4;
    case 7: case 39: case 43: case 44: return 5;
    case 8: return 6;
    case 29: case 30: case 36: return 7;
    case 11: return 8;
    case 12: return 9;
    case 13: return 10;
    default: return 0;
  }
}

void ToDouble(int g) {
  bool flat = ExprAddrKind == 4;
  switch (g) {
    case 1: GnByte(0xCE); GnByte(0xD7); break;
    case 2: GnByte(0xCF); GnByte(0xD6); break;
    case 3: GnByte(0xD7); break;
    case 4: GnByte(0xD6); break;
    case 5: GnByte(0xD8); break;
    case 7:
      if (flat) {
        GnByte(0xC8);
        GnByte(0xCA);
      }
      GnByte(0xD8);
      break;
    case 6: GnByte(0xD9); break;
    case 8: GnByte(0xD2); break;
    case 10: GnByte(0xD5); break;
    default: break;
  }
}

void ToLong(int g) {
  switch (g) {
    case 4: GnByte(0xD0); break;
    case 3: GnByte(0xD1); break;
    case 1: GnByte(0xCE); GnByte(0xD1); break;
    case 2: GnByte(0xCF); GnByte(0xD0); break;
    case 8: GnByte(0xD2); GnByte(0xDB); break;
    case 9: GnByte(0xDB); break;
    case 10: GnByte(0xD5); GnByte(0xDB); break;
    case 7:
      if (ExprAddrKind == 4) {
        GnByte(0xC8);
        GnByte(0xCA);
      }
      break;
    default: break;
  }
}

void Convert(const ExprTypeDesc& from, const ExprTypeDesc& to) {
  int g = Group(from.kind);
  bool flat = ExprAddrKind == 4;
  switch (to.kind) {
    case 12: ToDouble(g); return;
    case 11:
      if (g == 9) GnByte(0xD4);
      else if (g != 8) {
        ToDouble(g);
        GnByte(0xD4);
      }
      return;
    case 13:
      if (g == 9) GnByte(0xD3);
      else if (g != 10) {
        ToDouble(g);
        GnByte(0xD3);
      }
      return;
    case 7: case 8: case 39: case 43: case 44: ToLong(g); return;
    case 29: case 30: case 36:
      if (!flat) {
        ToLong(g);
      } else if ((g >= 1 && g <= 6) || (g >= 8 && g <= 10)) {
        // A zero selector goes below the 32-bit offset: the literal is brought under the two
        // words by two rotations.
        ToLong(g);
        LitWord(0);
        GnByte(0xC8);
        GnByte(0xC8);
      }
      return;
    case 5: case 6: case 24: case 26:
      if (g == 1) GnByte(0xCE);
      else if (g == 2) GnByte(0xCF);
      else if (g == 5 || g == 6 || (g == 7 && !flat)) {
        GnByte(0xBE);
        GnByte(0xCA);
      } else if (g == 7) {
        GnByte(0xC8);
        GnByte(0xC8);
        GnByte(0xCA);
        GnByte(0xCA);
      } else if (g == 8) {
        GnByte(0xD2);
        GnByte(0xDA);
      } else if (g == 9) {
        GnByte(0xDA);
      } else if (g == 10) {
        GnByte(0xD5);
        GnByte(0xDA);
      }
      return;
    case 3: case 4: case 17: case 23: case 32:
      if (g == 5 || g == 6 || (g == 7 && !flat)) {
        GnByte(0xBE);
        GnByte(0xCA);
      } else if (g == 7) {
        GnByte(0xC8);
        GnByte(0xC8);
        GnByte(0xCA);
        GnByte(0xCA);
      } else if (g >= 8) {
        // a real becomes a byte as it becomes a word (the byte is the word's low half)
        if (g == 8) GnByte(0xD2);
        if (g == 10) GnByte(0xD5);
        GnByte(0xDA);
      }
      return;
    default: return;
  }
}

void AddOffset(uint32_t offset);

// Loads the offset of a pointer at the address on the stack and puts the selector below it.
void LoadOffsetWithSelector(uint16_t selector) {
  GnByte(ExprAddrKind == 3 ? 0x06 : 0x07);
  LitWord(selector);
  if (ExprAddrKind == 3) {
    GnByte(0xBE);
  } else {
    // the selector goes below the offset's two words
    GnByte(0xC8);
    GnByte(0xC8);
  }
}

// A based pointer at the address on the stack: its offset joined to the pointer's base.
void LoadBased(const ExprTypeDesc& t) {
  bool seg = ExprAddrKind == 3;
  switch (t.basedKind) {
    case 1:
      // on its own segment: the offset read from a copy of the address replaces the address's
      // offset, the selector stays
      GnByte(seg ? 0xC4 : 0xC5);
      GnByte(seg ? 0x06 : 0x07);
      if (seg) {
        GnByte(0xBE);
        GnByte(0xCA);
      } else {
        GnByte(0xBF);
        GnByte(0xCA);
        GnByte(0xCA);
      }
      return;
    case 2: case 4: case 5: LoadOffsetWithSelector(t.base.segment); return;
    case 3:
      // on a value: the offset is added to the base address
      if (seg) {
        GnByte(0x06);
        LitAddr(t.base);
        GnByte(0xC8);
        GnByte(0x2E);
      } else {
        LitAddr(t.base);
        GnByte(0xC0);
        LoadOffsetWithSelector(0);
        GnByte(0xDE);
      }
      return;
    default: LoadOffsetWithSelector(0); return;
  }
}

// The load of 1 to 10 bytes by their size.
uint8_t LoadOfSize(uint32_t size) {
  return size == 1 ? 0x05 : size == 2 ? 0x06 : size <= 4 ? 0x07 : size <= 6 ? 0x08 : size <= 8 ? 0x09 : 0x0A;
}

// A set of the program at the address on the stack: its words, the lowest elements' word on top.
// Sets up to 10 bytes load with the load of their size; a larger set in pieces of 10 bytes, the
// highest first, its address kept on the auxiliary stack between the pieces.
void LoadSet(uint32_t size) {
  if (size <= 10) {
    GnByte(LoadOfSize(size));
    return;
  }
  uint16_t aw = ExprAddrKind == 3 ? 2 : 3;
  LitWord(aw);
  GnByte(0xE2);
  for (uint32_t piece = (size - 1) / 10 + 1; piece-- > 0;) {
    LitWord(aw);
    GnByte(0xE3);
    if (piece > 0) {
      GnByte(aw == 2 ? 0xC4 : 0xC5);
      LitWord(aw);
      GnByte(0xE2);
      AddOffset(10 * piece);
    }
    GnByte(LoadOfSize(size - 10 * piece < 10 ? size - 10 * piece : 10));
  }
}

void Load(const ExprTypeDesc& t) {
  ExprClass::Shape set;
  if (ExprClass::IsSet(t, &set)) {
    LoadSet(set.size);
    return;
  }
  switch (t.kind) {
    case 5: case 6: case 18: case 21: case 24: case 26: case 44: case 48: case 64: GnByte(0x06); return;
    case 3: case 4: case 17: case 20: case 23: case 32: GnByte(0x05); return;
    case 7: case 8: case 11: case 19: case 22: GnByte(0x07); return;
    case 29: case 30: case 31: GnByte(ExprAddrKind == 3 ? 0x07 : 0x08); return;
    // the 64-bit integers load as the double does: their four words
    case 9: case 10: case 12: case 53: case 54: GnByte(0x09); return;
    case 13: GnByte(0x0A); return;
    case 43:
      GnByte(0x07);
      LitWord(uint16_t(32 - (t.bitPos + t.bitWidth)));
      GnByte(0xAC);
      LitWord(uint16_t(32 - t.bitWidth));
      GnByte(0xB5);
      if (t.low < 0) {
        // a field of a signed type (its bounds below 0): up again and back down by the signed
        // shift, which keeps its sign (the bits below the field are 0 now, so each step's
        // division is exact)
        LitWord(uint16_t(32 - t.bitWidth));
        GnByte(0xAC);
        LitWord(uint16_t(32 - t.bitWidth));
        GnByte(0xAF);
      }
      return;
    case 36:
      if (t.pointerMode == 1) {
        GnByte(ExprAddrKind == 3 ? 0x07 : 0x08);
      } else if (t.pointerMode == 2) {
        LoadBased(t);
      } else {
        // a near pointer: its offset, completed with a zero selector
        LoadOffsetWithSelector(0);
      }
      return;
    default: return;
  }
}

bool IsRegisterTarget(const InterpassNode& n) {
  return n.code == 30 && (n.sym.symClass == 12 || (n.sym.symClass == 4 && (n.sym.flags & 4)));
}

void Store(const ExprTypeDesc& t, bool reg, bool fpuReg) {
  ExprClass::Shape set;
  if (ExprClass::IsSet(t, &set)) {
    // a set's words are stored as they were loaded, by its size
    uint32_t n = set.size;
    if (n > 10) Fail(15);
    GnByte(n == 1 ? 0x0B : n == 2 ? 0x0F : n <= 4 ? 0x13 : n <= 6 ? 0x15 : n <= 8 ? 0x16 : 0x17);
    return;
  }
  switch (t.kind) {
    case 3: case 4: case 17: case 20: case 23: case 32: GnByte(reg ? 0x0C : 0x0B); return;
    case 5: case 6: case 18: case 21: case 24: case 26: case 44: case 48: GnByte(reg ? 0x10 : 0x0F); return;
    case 7: case 8: case 19: case 22: case 27: GnByte(reg ? 0x14 : 0x13); return;
    case 29: case 30: case 31: GnByte(ExprAddrKind == 3 ? 0x13 : 0x15); return;
    case 43:
      LitWord(t.bitWidth);
      LitWord(t.bitPos);
      GnByte(0x0D);
      return;
    case 11:
      if (fpuReg) {
        GnByte(0xD2);
        GnByte(0x18);
      } else {
        GnByte(0x13);
      }
      return;
    case 12: GnByte(fpuReg ? 0x18 : 0x16); return;
    case 9: case 10: case 53: case 54: GnByte(0x16); return;
    case 13:
      if (fpuReg) {
        GnByte(0xD5);
        GnByte(0x18);
      } else {
        GnByte(0x17);
      }
      return;
    case 36:
      if (t.pointerMode == 1) GnByte(ExprAddrKind == 3 ? 0x13 : 0x15);
      else GnByte(reg ? 0x12 : 0x11);
      return;
    case 1:
      LitWord(SizeOf(t));
      GnByte(0x19);
      return;
    default:
      LitWord(SizeOf(t));
      GnByte(0x19);
      return;
  }
}

void Gen(uint16_t n, GnMode mode);
void GenCall(const InterpassNode& node);

// The lowest and the highest element of a set of the program as two literal words.
void SetBounds(const ExprClass::Shape& set) {
  LitWord(uint16_t(set.element.low));
  LitWord(uint16_t(set.element.high));
}

// The evaluator's register number of a CodeView register code (1-8 the byte registers, 9-16 the
// word registers, 17-24 the doubleword registers, 25-30 the segment registers, 31 IP, 32 the
// flags); kNoRegister for 0, 33 and above.
constexpr uint16_t kNoRegister = 0xFFFF;
uint16_t CvRegister(uint8_t cv) {
  // EAX ECX EDX EBX ESP EBP ESI EDI in the evaluator's order EAX EBX ECX EDX ESI EDI EBP ESP
  static const uint8_t kDword[8] = {0, 2, 3, 1, 7, 6, 4, 5};
  static const uint8_t kSeg[6] = {10, 8, 13, 9, 11, 12};  // ES CS SS DS FS GS
  if (cv >= 1 && cv <= 4) return uint16_t(32 + kDword[cv - 1]);      // AL CL DL BL
  if (cv >= 5 && cv <= 8) return uint16_t(36 + kDword[cv - 5]);      // AH CH DH BH
  if (cv >= 9 && cv <= 16) return uint16_t(24 + kDword[cv - 9]);     // AX .. DI
  if (cv >= 17 && cv <= 24) return kDword[cv - 17];
  if (cv >= 25 && cv <= 30) return kSeg[cv - 25];
  if (cv == 31) return 14;
  if (cv == 32) return 15;
  return kNoRegister;
}

void GenSymbol(const InterpassNode& node, GnMode mode) {
  const ExprSymRec& s = node.sym;
  switch (s.symClass) {
    case 1: {
      uint8_t k = s.type.kind;
      if (k == 29 || k == 36) LitAddr(s.addrValue);
      else if (k == 11 || k == 12) LitQuad(s.realValue);
      else LitWord(s.value);
      return;
    }
    case 11: LitWord(s.value); return;
    case 4: {
      if (s.flags & 4) {
        // a register variable: its register, mapped from the symbol information's numbering
        uint16_t reg = CvRegister(s.regNumber);
        if (reg == kNoRegister) Fail(19);
        if (mode == kGnPlace) LitWord(reg);
        else RegValue(reg);
        return;
      }
      if (s.flags & 2) {
        LitAddr(s.location);
      } else if (s.flags & 8) {
        // addressed from a register: the stack segment, the register's value plus the offset
        uint16_t reg = CvRegister(s.regNumber);
        if (reg == kNoRegister || reg > 7) Fail(19);
        RegValue(13);
        RegValue(reg);
        if (ExprAddrKind == 3) {
          LitWord(uint16_t(s.location.offset));
        } else {
          LitWord(uint16_t(s.location.offset >> 16));
          LitWord(uint16_t(s.location.offset));
        }
        GnByte(ExprAddrKind == 3 ? 0x2E : 0x2F);
      } else {
        RegValue(13);
        if (ExprAddrKind == 3) {
          LitWord(uint16_t(s.location.offset));
        } else {
          LitWord(uint16_t(s.location.offset >> 16));
          LitWord(uint16_t(s.location.offset));
        }
        LitWord(s.moduleNumber);
        LitWord(s.procNumber);
        GnByte(0x2A);
        GnByte(ExprAddrKind == 3 ? 0x2E : 0x2F);
      }
      if (s.flags & 1) Load(ExprTypes::OfKind(29));
      if (mode == kGnValue && s.type.kind != 64) Load(s.type);
      return;
    }
    case 5: case 10: LitAddr(s.start); return;
    case 12:
      if (mode == kGnPlace) {
        LitWord(s.value);
      } else if (s.value >= 16 && s.value <= 23) {
        GnByte(0x04);
        GnWord(s.value);
      } else {
        RegValue(s.value);
      }
      return;
    case 2: case 6: case 9: Fail(19);
    default: return;
  }
}

void GenStep(const ExprTypeDesc& t) {
  switch (t.kind) {
    case 7: case 8: case 43: LitWord(0); LitWord(1); return;
    case 12: LitQuad(1.0); return;
    case 11: LitQuad(1.0); GnByte(0xD4); return;
    case 13: LitQuad(1.0); GnByte(0xD3); return;
    case 36: {
      // the size of the target, of a kind or of a type of the program, as an offset; in a flat
      // program the step is an address (a zero selector below the offset), as the address
      // addition takes it
      uint32_t size = 1;
      ExprTypeDesc target;
      if (t.byKind && ExprClass::PointerTarget(t, &target) && SizeOf(target)) size = SizeOf(target);
      LitWord(uint16_t(size >> 16));
      LitWord(uint16_t(size));
      if (ExprAddrKind == 4) {
        LitWord(0);
        GnByte(0xC8);
        GnByte(0xC8);
      }
      return;
    }
    default: LitWord(1); return;
  }
}

// The current value of a place just generated: a register target is read, else the address is
// copied and loaded.
// A float that an operator's result widened to double for its value (a conversion node over a
// float): as a place it is the float's, loaded and stored as a float.
bool IsWidenedFloat(const InterpassNode& n) {
  return n.code == 89 && n.type.kind == 12 && Node(n.operand[0]).type.kind == 11;
}

void ValueOfPlace(const InterpassNode& target) {
  if (IsRegisterTarget(target)) {
    GenSymbol(target, kGnValue);
    return;
  }
  GnByte(ExprAddrKind == 3 ? 0xC4 : 0xC5);
  if (IsWidenedFloat(target)) {
    ExprTypeDesc f = Node(target.operand[0]).type;
    Load(f);
    Convert(f, target.type);
    return;
  }
  Load(target.type);
}

bool IsFpuTarget(const InterpassNode& n) { return n.code == 30 && n.sym.symClass == 12 && n.sym.value >= 16 && n.sym.value <= 23; }

// Stores the value of type t on the stack into the target's place below it, leaving the value.
void StoreInto(const InterpassNode& target, const ExprTypeDesc& t) {
  if (IsWidenedFloat(target)) {
    ExprTypeDesc f = Node(target.operand[0]).type;
    Convert(t, f);
    Store(f, false, false);
    Convert(f, t);
    return;
  }
  Store(t, IsRegisterTarget(target), IsFpuTarget(target));
}

// A record of 1, 2 or 4 bytes compared or passed by its value: the kind its bytes load as; 0 for
// any other type (other records are used as their address).
uint8_t SmallRecordKind(const ExprTypeDesc& t) {
  if (t.kind != 1 || !ExprClass::IsRecord(t)) return 0;
  switch (SizeOf(t)) {
    case 1: return 3;
    case 2: return 5;
    case 4: return 7;
    default: return 0;
  }
}

// An argument passed as an address that loses its selector in a near-data module: an ADDRESS, a
// record passed as its address, a pointer that is not far.
bool PassedAsOffset(const ExprTypeDesc& t) {
  if (t.kind == 29) return true;
  if (t.kind == 36) return t.pointerMode != 1;
  return t.kind == 1 && !SmallRecordKind(t);
}

// The words an argument leaves on the stack.
int ArgumentWordsOf(const ExprTypeDesc& t) {
  if (uint8_t k = SmallRecordKind(t)) return WordsOf(ExprTypes::OfKind(k));
  return WordsOf(t) - (ExprSyms::NearData() && PassedAsOffset(t) ? 1 : 0);
}

// The words the arguments of a call leave on the stack (each argument by its type).
int ArgumentWords(uint16_t n) {
  int words = 0;
  while (n) {
    InterpassNode a = Node(n);
    if (a.code != 84 && a.code != 85) break;
    words += ArgumentWordsOf(Node(a.operand[1]).type);
    n = a.operand[0];
  }
  return words;
}

// The value of one argument: a small record as its bytes, an address as its offset alone in a
// near-data module.
void GenArgument(uint16_t n) {
  Gen(n, kGnValue);
  ExprTypeDesc t = Node(n).type;
  if (uint8_t k = SmallRecordKind(t)) {
    Load(ExprTypes::OfKind(k));
  } else if (ExprSyms::NearData() && PassedAsOffset(t)) {
    GnByte(ExprAddrKind == 3 ? 0xBE : 0xC8);
    GnByte(0xCA);
  }
}

uint8_t CallOp(uint16_t convention, const ExprTypeDesc& ret) {
  bool nearCall = convention == 1 || convention == 2 || convention == 7 || convention == 9 || convention == 11;
  bool farCall = convention == 0 || convention == 3 || convention == 6 || convention == 8 || convention == 10;
  if (!nearCall && !farCall) Fail(23);
  int k;
  switch (ret.kind) {
    case 0: k = 0; break;
    case 3: case 4: case 17: case 20: case 23: case 32: k = 1; break;
    case 5: case 6: case 18: case 21: case 24: case 26: k = 2; break;
    case 7: case 8: case 11: case 19: case 22: case 43: k = 3; break;
    case 12: k = 4; break;
    case 29: case 30: case 31: case 36: k = nearCall ? 5 : (ExprAddrKind == 3 ? 4 : 5); break;
    default: Fail(23);
  }
  return uint8_t((nearCall ? 0x1A : 0x22) + k);
}

// Adds a constant offset to the address on the stack.
void AddOffset(uint32_t offset) {
  if (ExprAddrKind == 3) {
    LitWord(uint16_t(offset));
    GnByte(0x2E);
  } else {
    LitWord(uint16_t(offset >> 16));
    LitWord(uint16_t(offset));
    GnByte(0x2F);
  }
}

// The code address of a virtual method of the object whose address is on the stack (consumed): the
// table pointer read from the object, the method's entry read from the table.
void MethodAddress(const ExprSymRec& method) {
  ExprTypeDesc nearPointer = ExprTypes::OfKind(36);
  AddOffset(method.virtualInfo[0]);  // the table pointer in the object
  Load(nearPointer);
  AddOffset(method.virtualInfo[1]);  // the method's entry in the table
  Load(nearPointer);
}

void GenCall(const InterpassNode& node) {
  InterpassNode fn = Node(node.operand[0]);
  Gen(node.operand[1], kGnValue);
  int words = ArgumentWords(node.operand[1]);
  if (fn.code == 26 && Node(fn.operand[1]).sym.symClass == 5) {
    // a method: the object's address is the implicit first argument (its offset alone in a flat
    // program and in a near-data segmented one), then the method's address
    ExprSymRec method = Node(fn.operand[1]).sym;
    Gen(fn.operand[0], kGnPlace);
    if (ExprAddrKind != 3) {
      GnByte(0xC8);
      GnByte(0xCA);
      words += 2;
    } else if (ExprSyms::NearData()) {
      GnByte(0xBE);
      GnByte(0xCA);
      words += 1;
    } else {
      words += 2;
    }
    if (method.isVirtual) {
      Gen(fn.operand[0], kGnPlace);
      MethodAddress(method);
    } else {
      LitAddr(method.start);
    }
    LitWord(uint16_t(words));
    GnByte(CallOp(uint16_t(fn.type.index), ExprTypes::OfKind(fn.type.targetKind)));
    return;
  }
  Gen(node.operand[0], kGnValue);
  LitWord(uint16_t(words));
  if (fn.type.kind == 30 || fn.type.kind == 46) {
    GnByte(CallOp(3, ExprTypes::OfKind(6)));
  } else if (fn.type.kind == 2) {
    GnByte(CallOp(uint16_t(fn.type.index), ExprTypes::OfKind(fn.type.targetKind)));
  } else {
    Fail(23);
  }
}

void Gen(uint16_t n, GnMode mode) {
  if (n == 0) return;
  InterpassNode node = Node(n);
  uint8_t c = node.code;
  switch (c) {
    case 30: GenSymbol(node, mode); return;
    case 31: Gen(node.operand[0], kGnValue); return;
    case 32: case 51:
      Gen(node.operand[0], kGnValue);
      TypedOp(c, node.type);
      return;
    case 6: {
      Gen(node.operand[0], kGnValue);
      TruthByte(Node(node.operand[0]).type);
      GnByte(0xCD);
      return;
    }
    case 1: case 10: {
      Gen(node.operand[0], kGnValue);
      TruthByte(Node(node.operand[0]).type);
      Gen(node.operand[1], kGnValue);
      TruthByte(Node(node.operand[1]).type);
      GnByte(c == 1 ? 0xCB : 0xCC);
      return;
    }
    case 56: Gen(node.operand[0], kGnPlace); return;
    case 2: case 3: case 4: case 5: case 8: case 9: case 37: case 38: case 50: case 52: case 53:
      Gen(node.operand[0], kGnValue);
      Gen(node.operand[1], kGnValue);
      if ((c == 8 || c == 9) && (node.type.kind == 36 || node.type.kind == 29) && ExprAddrKind == 4) {
        // the offset to add travels as an address of the flat form
        TypedOp(c, node.type);
        return;
      }
      TypedOp(c, c == 37 || c == 38 ? Node(node.operand[0]).type : node.type);
      return;
    case 11: case 12: case 13: case 14: case 15: case 16:
      if (uint8_t k = SmallRecordKind(Node(node.operand[0]).type)) {
        // records of 1, 2 or 4 bytes: their values compared as unsigned bytes, words or longs
        ExprTypeDesc asValue = ExprTypes::OfKind(k);
        Gen(node.operand[0], kGnValue);
        Load(asValue);
        Gen(node.operand[1], kGnValue);
        Load(asValue);
        TypedOp(c, asValue);
        return;
      }
      Gen(node.operand[0], kGnValue);
      Gen(node.operand[1], kGnValue);
      if (Node(node.operand[0]).type.kind == 1) {
        // records: their bytes compared as blocks ("==" equal, every other comparison unequal)
        LitWord(SizeOf(Node(node.operand[0]).type));
        GnByte(c == 11 ? 0x96 : 0x97);
        return;
      }
      TypedOp(c, Node(node.operand[0]).type);
      return;
    case 26: {
      if (Node(node.operand[1]).sym.flags & 2) {
        // a static member: at its own address, whatever the object
        LitAddr(Node(node.operand[1]).sym.location);
        if (mode == kGnValue) Load(node.type);
        return;
      }
      // the object's address, advanced by the member's offset
      Gen(node.operand[0], kGnPlace);
      const ExprSymRec& member = Node(node.operand[1]).sym;
      if (member.symClass == 5) {
        // a method: the object's address (its offset alone when near in the module's memory
        // model), then the method's code address; a virtual one's read from the object's table
        if (member.isVirtual) {
          GnByte(ExprAddrKind == 3 ? 0xC4 : 0xC5);
          MethodAddress(member);
          return;
        }
        if (ExprSyms::NearData()) {
          GnByte(ExprAddrKind == 3 ? 0xBE : 0xC8);
          GnByte(0xCA);
        }
        LitAddr(member.start);
        return;
      }
      if (member.symClass == 4 && member.isVirtual == 2) {
        // in a virtual base: the base's distance from the table pointer read from the object's
        // virtual-base table and added to the table pointer's place
        GnByte(ExprAddrKind == 3 ? 0xC4 : 0xC5);
        AddOffset(member.virtualInfo[0]);
        Load(ExprTypes::OfKind(36));
        AddOffset(member.virtualInfo[1]);
        GnByte(ExprAddrKind == 3 ? 0x06 : 0x07);
        GnByte(ExprAddrKind == 3 ? 0x2E : 0x2F);
        AddOffset(member.virtualInfo[0]);
      }
      uint32_t offset = Node(node.operand[1]).sym.location.offset;
      if (ExprAddrKind == 3) {
        LitWord(uint16_t(offset));
        GnByte(0x2E);
      } else {
        LitWord(uint16_t(offset >> 16));
        LitWord(uint16_t(offset));
        GnByte(0x2F);
      }
      if (mode == kGnValue) Load(node.type);
      return;
    }
    case 64: {
      // the object's address advanced by the member offset the member pointer holds
      Gen(node.operand[0], kGnPlace);
      Gen(node.operand[1], kGnPlace);
      uint32_t tableAt = 0, entry = 0;
      if (ExprClass::MemberPointerVirtualBase(Node(node.operand[1]).type, &tableAt, &entry)) {
        // a class with virtual bases: the member pointer's place is put aside while the object's
        // address is moved to its virtual base by the distance its virtual-base table gives
        // (read from the table the object points to, counted from the table pointer's place)
        uint16_t words = ExprAddrKind == 3 ? 2 : 3;
        LitWord(words);
        GnByte(0xE2);
        GnByte(ExprAddrKind == 3 ? 0xC4 : 0xC5);
        AddOffset(tableAt);
        Load(ExprTypes::OfKind(36));
        AddOffset(entry);
        GnByte(ExprAddrKind == 3 ? 0x06 : 0x07);
        GnByte(ExprAddrKind == 3 ? 0x2E : 0x2F);
        AddOffset(tableAt);
        LitWord(words);
        GnByte(0xE3);
      }
      if (ExprAddrKind == 3) {
        GnByte(0x06);
        GnByte(0x2E);
      } else {
        GnByte(0x07);
        GnByte(0x2F);
      }
      if (mode == kGnValue) Load(node.type);
      return;
    }
    case 57: {
      InterpassNode target = Node(node.operand[0]);
      Gen(node.operand[0], kGnPlace);
      Gen(node.operand[1], kGnValue);
      StoreInto(target, node.type);
      return;
    }
    case 39: case 40: case 41: case 42: case 43: case 44: case 45: case 46: case 47: case 48: case 49: {
      static const uint8_t kPlain[11] = {8, 9, 3, 4, 5, 37, 38, 52, 53, 50, 51};
      InterpassNode target = Node(node.operand[0]);
      Gen(node.operand[0], kGnPlace);
      ValueOfPlace(target);
      Gen(node.operand[1], kGnValue);
      TypedOp(kPlain[c - 39], node.type);
      StoreInto(target, node.type);
      return;
    }
    case 33: case 35: case 34: case 36: {
      InterpassNode target = Node(node.operand[0]);
      bool reg = IsRegisterTarget(target);
      int aw = reg ? 1 : (ExprAddrKind == 3 ? 2 : 3);
      Gen(node.operand[0], kGnPlace);
      if (c == 33 || c == 35) {
        ValueOfPlace(target);
        GenStep(node.type);
        TypedOp(c == 33 ? 8 : 9, node.type);
        StoreInto(target, node.type);
        return;
      }
      // postfix: keep the old value under the store
      GnByte(aw == 1 ? 0xC3 : aw == 2 ? 0xC4 : 0xC5);
      LitWord(uint16_t(aw));
      GnByte(0xE2);
      ValueOfPlace(target);
      LitWord(uint16_t(aw));
      GnByte(0xE3);
      ValueOfPlace(target);
      GenStep(node.type);
      TypedOp(c == 34 ? 8 : 9, node.type);
      StoreInto(target, node.type);
      for (int i = 0; i < WordsOf(node.type); ++i) GnByte(0xCA);
      (void)mode;
      return;
    }
    case 29:
      Gen(node.operand[0], kGnValue);
      if (mode == kGnValue) Load(node.type);
      return;
    case 88: {
      InterpassNode array = Node(node.operand[0]);
      Gen(node.operand[0], array.type.kind == 36 ? kGnValue : kGnPlace);
      Gen(node.operand[1], kGnValue);
      uint16_t size = SizeOf(node.type);
      LitWord(size ? size : 1);
      GnByte(0xD1);
      GnByte(0x47);
      GnByte(ExprAddrKind == 3 ? 0xDC : 0x35);
      if (mode == kGnValue) Load(node.type);
      return;
    }
    case 54: case 89: {
      uint16_t operand = c == 54 ? node.operand[1] : node.operand[0];
      if (mode == kGnPlace && c == 89 && IsWidenedFloat(node)) {
        Gen(operand, kGnPlace);
        return;
      }
      Gen(operand, kGnValue);
      Convert(Node(operand).type, node.type);
      return;
    }
    case 62: {
      Gen(node.operand[0], kGnValue);
      Gen(node.operand[1], kGnValue);
      LitWord(uint16_t(WordsOf(Node(node.operand[1]).type)));
      GnByte(0xE2);
      return;
    }
    case 63: {
      // Each arm in the conditional's own type: the two saved groups are then of one size.
      uint16_t w = uint16_t(WordsOf(node.type));
      InterpassNode first = Node(node.operand[0]);
      // The condition as a word under the saved groups.
      Gen(first.operand[0], kGnValue);
      TruthByte(Node(first.operand[0]).type);
      Gen(first.operand[1], kGnValue);
      Convert(Node(first.operand[1]).type, node.type);
      LitWord(w);
      GnByte(0xE2);
      Gen(node.operand[1], kGnValue);
      Convert(Node(node.operand[1]).type, node.type);
      LitWord(w);
      GnByte(0xE2);
      LitWord(w);
      GnByte(0xE1);
      return;
    }
    case 27: {
      Gen(node.operand[0], kGnValue);
      InterpassNode off = Node(node.operand[1]);
      Gen(node.operand[1], kGnValue);
      if (ExprAddrKind == 3 && off.code == 30 && off.sym.symClass == 12 && off.sym.value == 14) {
        GnByte(0xBE);
        GnByte(0xCA);
      }
      return;
    }
    case 55: {
      // the size of the operand as stored (a float widened for its value is still a float)
      InterpassNode operand = Node(node.operand[0]);
      LitWord(SizeOf(IsWidenedFloat(operand) ? Node(operand.operand[0]).type : operand.type));
      return;
    }
    case 84:
      GenArgument(node.operand[1]);
      Gen(node.operand[0], kGnValue);
      return;
    case 85:
      Gen(node.operand[0], kGnValue);
      GenArgument(node.operand[1]);
      return;
    case 86: GenCall(node); return;
    case 71: case 72: {
      // an operator function of a class: the object's address is the first argument, a binary
      // operator's right operand the second
      if (ExprAddrKind != 3) Fail(43);
      InterpassNode call = Node(node.operand[c == 72 ? 1 : 0]);
      InterpassNode fn = Node(call.operand[1]);
      int words = 2;
      if (c == 72) {
        InterpassNode right = Node(call.operand[0]);
        Gen(node.operand[0], kGnPlace);
        Gen(right.operand[0], kGnValue);
        int rw = WordsOf(Node(right.operand[0]).type);
        if (rw == 1) {
          GnByte(0xC8);
          GnByte(0xC8);
        } else if (rw == 2) {
          GnByte(0xBF);
        } else {
          Fail(28);
        }
        words += rw;
      } else {
        Gen(call.operand[0], kGnPlace);
      }
      if (fn.sym.isVirtual) {
        Gen(c == 72 ? node.operand[0] : call.operand[0], kGnPlace);
        MethodAddress(fn.sym);
      } else {
        LitAddr(fn.sym.start);
      }
      LitWord(uint16_t(words));
      GnByte(CallOp(uint16_t(fn.type.index), ExprTypes::OfKind(fn.type.targetKind)));
      return;
    }
    case 17: {
      // set membership: the element, then the set; a one-word set tests with SetIn, a set of the
      // program with its bounds and BigSetIn
      Gen(node.operand[0], kGnValue);
      Gen(node.operand[1], kGnValue);
      ExprClass::Shape set;
      if (Node(node.operand[1]).type.kind == 26) {
        GnByte(0xB8);
      } else if (ExprClass::IsSet(Node(node.operand[1]).type, &set)) {
        SetBounds(set);
        GnByte(0xBB);
      }
      return;
    }
    case 95: {
      // a typed set constructor: the set's words cleared, then its elements included
      ExprClass::Shape set;
      if (!ExprClass::IsSet(node.type, &set)) Fail(15);
      for (uint32_t i = 0; i < (set.size + 1) / 2; ++i) LitWord(0);
      uint8_t last = Node(node.operand[0]).code;
      if (last == 96 || last == 97) Gen(node.operand[0], kGnValue);
      return;
    }
    case 96: case 97: {
      ExprClass::Shape set;
      if (!ExprClass::IsSet(node.type, &set)) Fail(15);
      // the earlier elements (the first element's is the type's node)
      uint16_t earlier = c == 96 ? node.operand[0] : node.operand[2];
      bool chain = Node(earlier).code == 96 || Node(earlier).code == 97;
      if (c == 96) {
        if (chain) Gen(earlier, kGnValue);
        Gen(node.operand[1], kGnValue);
        SetBounds(set);
        GnByte(0xB9);
      } else {
        Gen(node.operand[0], kGnValue);
        Gen(node.operand[1], kGnValue);
        SetBounds(set);
        GnByte(0xBA);
        if (chain) Gen(earlier, kGnValue);
      }
      return;
    }
    case 92:
      LitWord(0);
      Gen(node.operand[0], kGnValue);
      return;
    case 93:
      Gen(node.operand[0], kGnValue);
      Gen(node.operand[1], kGnValue);
      GnByte(0xB6);
      return;
    case 94:
      Gen(node.operand[0], kGnValue);
      Gen(node.operand[1], kGnValue);
      GnByte(0xB7);
      Gen(node.operand[2], kGnValue);
      return;
    case 74: case 75: case 79: LitWord(node.word); return;
    case 80: case 81:
      LitWord(uint16_t(node.value32 >> 16));
      LitWord(uint16_t(node.value32));
      return;
    case 77: LitAddr(node.addr); return;
    case 78: LitQuad(node.real); return;
    case 82: {
      uint16_t off = uint16_t(gn_data.size());
      for (size_t i = 0; node.text[i] && i < 79 && gn_data.size() < 256; ++i) gn_data.push_back(uint8_t(node.text[i]));
      gn_data.push_back(0);
      GnByte(0xBC);
      GnWord(off);
      return;
    }
    default: return;
  }
}

}  // namespace

void GenerateCode(bool* ok, CompiledExprRec** out) {
  gn_code.clear();
  gn_data.clear();
  *out = nullptr;
  *ok = false;
  uint16_t root = Interpass::Count();
  Gen(root, kGnValue);
  if (!gn_code.empty()) {
    CompiledExprRec* rec = new CompiledExprRec;
    rec->codeLength = uint16_t(gn_code.size());
    rec->code = new uint8_t[gn_code.size()];
    memcpy(rec->code, gn_code.data(), gn_code.size());
    if (!gn_data.empty()) {
      rec->dataLength = uint16_t(gn_data.size());
      rec->data = new uint8_t[gn_data.size()];
      memcpy(rec->data, gn_data.data(), gn_data.size());
    }
    InterpassNode r;
    Interpass::Get(root, &r);
    rec->resultType = r.type;
    *out = rec;
  }
  *ok = true;
}

}  // namespace CExpr
