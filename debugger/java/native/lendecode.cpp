// Instruction lengths of 32-bit x86 code by the opcode maps: prefixes, the one-byte and the 0F
// two-byte opcodes (with the 0F 38 and 0F 3A three-byte ones), ModRM, SIB, displacements and
// immediates. Operand- and address-size prefixes change the sizes for one instruction.
#include "lendecode.h"

namespace sleuth {
namespace {

// Immediate kinds of an opcode.
enum Imm : uint8_t { kNone, kI8, kIz, kI16, kI16I8, kPtr, kMoffs };

// What follows an opcode in the instruction: whether a ModRM byte comes next, and which kind of
// immediate closes it. Both maps return this, and DecodeInsn turns it into a byte count once the
// prefixes are known.
struct Op {
  bool modrm;
  Imm imm;
};

// The one-byte map.
Op OneByte(uint8_t b) {
  // Below 40 the arithmetic opcodes repeat in blocks of eight, so the low three bits pick the
  // operand form. 03 has low bits 3 and takes a ModRM byte, 05 has low bits 5 and takes a full
  // immediate. Low bits 6 and 7 fall through to the last return and have no operands.
  if (b < 0x40 && (b & 7) < 4) return {true, kNone};  // ALU r/m forms
  if (b < 0x40 && (b & 7) == 4) return {false, kI8};  // ALU AL, imm8
  if (b < 0x40 && (b & 7) == 5) return {false, kIz};  // ALU eAX, imm
  switch (b) {
    case 0x62: case 0x63: return {true, kNone};
    case 0x68: return {false, kIz};
    case 0x69: return {true, kIz};
    case 0x6A: return {false, kI8};
    case 0x6B: return {true, kI8};
    case 0x80: case 0x82: case 0x83: return {true, kI8};
    case 0x81: return {true, kIz};
    case 0x9A: case 0xEA: return {false, kPtr};
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: return {false, kMoffs};
    case 0xA8: return {false, kI8};
    case 0xA9: return {false, kIz};
    case 0xC0: case 0xC1: return {true, kI8};
    case 0xC2: case 0xCA: return {false, kI16};
    case 0xC4: case 0xC5: return {true, kNone};
    case 0xC6: return {true, kI8};
    case 0xC7: return {true, kIz};
    case 0xC8: return {false, kI16I8};
    case 0xCD: case 0xD4: case 0xD5: return {false, kI8};
    case 0xE8: case 0xE9: return {false, kIz};
    case 0xEB: return {false, kI8};
    // F6 and F7 are listed without an immediate because that depends on the reg field of the ModRM
    // byte, which is not read yet; DecodeInsn adds it for the TEST forms.
    case 0xF6: case 0xF7: case 0xFE: case 0xFF: return {true, kNone};
    default: break;
  }
  if (b >= 0x70 && b <= 0x7F) return {false, kI8};
  if (b >= 0x84 && b <= 0x8F) return {true, kNone};
  if (b >= 0xB0 && b <= 0xB7) return {false, kI8};
  if (b >= 0xB8 && b <= 0xBF) return {false, kIz};
  if (b >= 0xD0 && b <= 0xD3) return {true, kNone};
  if (b >= 0xD8 && b <= 0xDF) return {true, kNone};  // x87
  if (b >= 0xE0 && b <= 0xE7) return {false, kI8};   // LOOP forms, JCXZ, IN/OUT imm8
  return {false, kNone};
}

// The 0F map.
Op TwoByte(uint8_t b) {
  // The switch has to come before the ranges, since it holds their exceptions: 70 to 73 carry an
  // imm8 and 77 has no ModRM byte, though all of them lie inside the 40 to 7F range below.
  switch (b) {
    case 0x00: case 0x01: case 0x02: case 0x03: case 0x0D: return {true, kNone};
    case 0x70: case 0x71: case 0x72: case 0x73: return {true, kI8};
    case 0x77: return {false, kNone};
    case 0xA4: case 0xAC: case 0xBA: case 0xC2: case 0xC4: case 0xC5: case 0xC6: return {true, kI8};
    case 0xA3: case 0xA5: case 0xAB: case 0xAD: case 0xAE: case 0xAF: return {true, kNone};
    default: break;
  }
  if (b >= 0x10 && b <= 0x2F) return {true, kNone};
  if (b >= 0x40 && b <= 0x7F) return {true, kNone};
  if (b >= 0x80 && b <= 0x8F) return {false, kIz};  // Jcc rel32
  if (b >= 0x90 && b <= 0x9F) return {true, kNone};  // SETcc
  if (b >= 0xB0 && b <= 0xBF) return {true, kNone};
  if (b >= 0xC0 && b <= 0xC7) return {true, kNone};
  if (b >= 0xD0) return {true, kNone};
  return {false, kNone};
}

}  // namespace

// Walks the bytes in encoding order, with i as the count consumed so far. The length stays 0 until
// the whole instruction is known to fit, so each early return means "not decodable", even if
// memoryOperand is already set. Example: 8B 44 24 08 is opcode, ModRM (mod 1, rm 4), SIB and
// disp8, giving length 4.
Insn DecodeInsn(const uint8_t* p, size_t size, uint32_t address) {
  Insn out;
  size_t i = 0;
  bool opsize16 = false, addr16 = false;
  auto have = [&](size_t n) { return i + n <= size; };
  // Prefixes may repeat and come in any order. The loop stops after 14 of them, which leaves room
  // for an opcode byte within the processor's limit of 15 bytes.
  for (; i < size && i < 14; ++i) {
    uint8_t b = p[i];
    if (b == 0x66) {
      opsize16 = true;
    } else if (b == 0x67) {
      addr16 = true;
    } else if (b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0x64 || b == 0x65 || b == 0xF0 ||
               b == 0xF2 || b == 0xF3) {
    } else {
      break;
    }
  }
  if (!have(1)) return out;
  uint8_t op = p[i++];
  Op o;
  bool two = false;
  uint8_t op2 = 0;
  if (op == 0x0F) {
    if (!have(1)) return out;
    two = true;
    op2 = p[i++];
    if (op2 == 0x38 || op2 == 0x3A) {
      if (!have(1)) return out;
      // The third opcode byte is skipped unread: these maps are treated alike, with a ModRM byte
      // each and an imm8 only under 0F 3A.
      ++i;
      o = {true, op2 == 0x3A ? kI8 : kNone};
    } else {
      o = TwoByte(op2);
    }
  } else {
    o = OneByte(op);
  }
  uint8_t reg = 0;
  if (o.modrm) {
    if (!have(1)) return out;
    uint8_t m = p[i++];
    uint8_t mod = m >> 6, rm = m & 7;
    reg = (m >> 3) & 7;
    if (mod != 3) out.memoryOperand = true;
    // 16-bit addressing has no SIB byte, and its address without a base register is rm 6 with a
    // disp16, where the 32-bit form uses rm 5 with a disp32.
    if (addr16) {
      if (mod == 1) i += 1;
      else if (mod == 2 || (mod == 0 && rm == 6)) i += 2;
    } else if (mod != 3) {
      if (rm == 4) {
        if (!have(1)) return out;
        uint8_t sib = p[i++];
        // A SIB base of 5 under mod 0 means no base register but a disp32. Under mod 1 or 2 the
        // displacement is counted by the lines below instead.
        if (mod == 0 && (sib & 7) == 5) i += 4;
      }
      if (mod == 1) i += 1;
      else if (mod == 2 || (mod == 0 && rm == 5)) i += 4;
    }
    // TEST r/m, imm: only /0 and /1 of F6 and F7 carry an immediate.
    if (!two && (op == 0xF6 || op == 0xF7) && reg < 2) o.imm = op == 0xF6 ? kI8 : kIz;
  }
  // Displacements and immediates are only counted here, not read. The branch targets are read from
  // this position after the check against size.
  const size_t immAt = i;
  switch (o.imm) {
    case kNone: break;
    case kI8: i += 1; break;
    case kIz: i += opsize16 ? 2 : 4; break;
    case kI16: i += 2; break;
    case kI16I8: i += 3; break;
    case kPtr: i += opsize16 ? 4 : 6; break;
    // The direct-offset MOV forms hold an address, so their width follows the address-size prefix
    // and not the operand-size one.
    case kMoffs: i += addr16 ? 2 : 4; out.memoryOperand = true; break;
  }
  if (i > size) return out;
  out.length = uint32_t(i);
  // Relative targets count from the end of the instruction. E8 10 00 00 00 at 1000h has length 5,
  // so next is 1005h and the target 1015h; EB FE at 1000h leads back to 1000h.
  const uint32_t next = address + out.length;
  auto rel8 = [&] { return next + uint32_t(int32_t(int8_t(p[immAt]))); };
  auto relz = [&] {
    // With an operand-size prefix the displacement is 16 bits, and the processor cuts the new
    // instruction pointer to 16 bits as well.
    if (opsize16) return (next + uint32_t(int32_t(int16_t(uint16_t(p[immAt] | p[immAt + 1] << 8))))) & 0xFFFF;
    return next + (uint32_t(p[immAt]) | uint32_t(p[immAt + 1]) << 8 | uint32_t(p[immAt + 2]) << 16 |
                   uint32_t(p[immAt + 3]) << 24);
  };
  if (two) {
    if (op2 >= 0x80 && op2 <= 0x8F) out.kind = Insn::kNearBranch, out.target = relz();
    return out;
  }
  if ((op >= 0x70 && op <= 0x7F) || op == 0xEB || (op >= 0xE0 && op <= 0xE3)) {
    out.kind = Insn::kShortBranch;
    out.target = rel8();
  } else if (op == 0xE9) {
    out.kind = Insn::kNearBranch;
    out.target = relz();
  } else if (op == 0xE8) {
    out.kind = Insn::kDirectCall;
    out.target = relz();
  } else if (op == 0x9A) {
    out.kind = Insn::kFarCall;
  } else if (op == 0xFF && (reg == 2 || reg == 3)) {
    out.kind = Insn::kIndirectCall;
  } else if (op == 0xFF && (reg == 4 || reg == 5)) {
    out.kind = Insn::kIndirectJump;
  } else if (op == 0xC3 || op == 0xC2 || op == 0xCB || op == 0xCA || op == 0xCF) {
    out.kind = Insn::kReturn;
  }
  return out;
}

}  // namespace sleuth
