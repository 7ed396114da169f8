// The engine's instruction-length decoder for 32-bit x86 code, with what the line step needs to
// know of each instruction: its length, whether it branches (short or near relative, with its
// target), calls (direct or through a register or memory), jumps indirectly or returns.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sleuth {

struct Insn {
  enum Kind : uint8_t {
    kPlain,
    kShortBranch,   // Jcc rel8, JMP rel8, LOOP forms, JCXZ
    kNearBranch,    // JMP rel32, Jcc rel32
    kDirectCall,    // CALL rel32
    kFarCall,       // CALL ptr16:32
    kIndirectCall,  // FF /2, FF /3
    kIndirectJump,  // FF /4, FF /5
    kReturn,        // C3, C2, CB, CA, CF
  };
  uint32_t length = 0;  // 0: not decodable from the bytes given
  Kind kind = kPlain;
  uint32_t target = 0;  // branches and direct calls: the destination
  bool memoryOperand = false;
};

// Decodes the instruction at `address` from `bytes` (at most `size` of them).
Insn DecodeInsn(const uint8_t* bytes, size_t size, uint32_t address);

}  // namespace sleuth
