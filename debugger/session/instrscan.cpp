// The statement-range scanner (dbg/instrscan.h).
#include "dbg/instrscan.h"

#include <algorithm>
#include <cstring>

#include "dbg/kernel.h"

namespace InstrScan {
namespace {

Callback is_callback;

// The read window: up to 256 bytes of the program's code.
uint8_t is_window[256];
uint32_t is_windowStart = 0;
uint32_t is_windowSize = 0;

// The bytes at an address for one instruction (at most 16): from the window, refilled when the
// address lies outside it. Answers how many could be read.
size_t Fetch(uint32_t address, uint8_t* out) {
  if (address < is_windowStart || address + 16 > is_windowStart + is_windowSize) {
    is_windowStart = address;
    is_windowSize = 0;
    uint32_t size = 256;
    const uint32_t left = 0xFFFFFFFFu - address + 1;
    if (left && left < size) size = left;
    while (size >= 2 && Kernel::CheckDataAccess(dbg::FlatAddr(address), size) != 0) size /= 2;
    // Near the end of readable memory the window takes every byte up to it.
    if (size >= 2 && size < 256) {
      uint32_t lo = size, hi = std::min<uint32_t>(2 * size, 256);
      while (hi - lo > 1) {
        const uint32_t mid = (lo + hi) / 2;
        if (Kernel::CheckDataAccess(dbg::FlatAddr(address), mid) == 0) lo = mid;
        else hi = mid;
      }
      size = lo;
    }
    if (size >= 2) {
      Kernel::ReadBytes(dbg::FlatAddr(address), is_window, size);
      is_windowSize = size;
    }
  }
  const uint32_t at = address - is_windowStart;
  if (at >= is_windowSize) {
    // No window: byte by byte, as far as the memory can be read.
    size_t k = 0;
    for (; k < 16 && Kernel::CheckDataAccess(dbg::FlatAddr(address + uint32_t(k)), 1) == 0; ++k) {
      uint16_t byte = 0;
      Kernel::ReadByte(dbg::FlatAddr(address + uint32_t(k)), &byte);
      out[k] = uint8_t(byte);
    }
    return k;
  }
  const size_t n = std::min<size_t>(16, is_windowSize - at);
  std::memcpy(out, is_window + at, n);
  return n;
}

bool In(uint8_t op, uint8_t lo, uint8_t hi) { return op >= lo && op <= hi; }

// Two-byte opcodes (after 0x0F) with a ModRM byte, and those with an 8-bit immediate after it.
bool TwoByteModRm(uint8_t op) {
  return In(op, 0x00, 0x03) || op == 0x0D || In(op, 0x10, 0x2F) || In(op, 0x40, 0x76) || In(op, 0x78, 0x7F) ||
         In(op, 0x90, 0x9F) || op == 0xA3 || op == 0xA4 || op == 0xA5 || In(op, 0xAB, 0xAF) || In(op, 0xB0, 0xC7) ||
         In(op, 0xD0, 0xFF);
}
bool TwoByteImm8(uint8_t op) { return In(op, 0x70, 0x73) || op == 0xA4 || op == 0xAC || op == 0xBA || In(op, 0xC2, 0xC6); }

}  // namespace

Decoded Decode(const uint8_t* b, size_t n, uint32_t address) {
  Decoded d;
  size_t i = 0;
  bool op32 = true, addr32 = true;
  bool failed = false;
  auto next = [&]() -> uint8_t {
    if (i >= n) {
      failed = true;
      return 0;
    }
    return b[i++];
  };
  auto skip = [&](size_t k) {
    if (i + k > n) failed = true;
    i += k;
  };
  auto signedAt = [&](size_t at, size_t size) -> int32_t {
    if (at + size > n) return 0;
    if (size == 1) return int8_t(b[at]);
    if (size == 2) return int16_t(b[at] | b[at + 1] << 8);
    return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
  };
  uint8_t reg = 0;
  auto modrm = [&]() {
    const uint8_t m = next();
    const uint8_t mod = m >> 6, rm = m & 7;
    reg = (m >> 3) & 7;
    if (mod == 3) return;
    if (addr32) {
      if (rm == 4) {
        const uint8_t sib = next();
        if (mod == 0 && (sib & 7) == 5) skip(4);
      }
      if (mod == 1) skip(1);
      else if (mod == 2) skip(4);
      else if (rm == 5) skip(4);
    } else {
      if (mod == 1) skip(1);
      else if (mod == 2) skip(2);
      else if (rm == 6) skip(2);
    }
  };
  // A relative target: from the end of the instruction; with 16-bit operands within 64 KB.
  auto relative = [&](size_t size) {
    const size_t at = i;
    skip(size);
    const uint32_t end = address + uint32_t(i);
    const uint32_t t = uint32_t(int64_t(end) + signedAt(at, size));
    d.target = op32 ? t : ((end & 0xFFFF0000u) | (t & 0xFFFFu));
    d.flow = 1;
  };
  const size_t immz = 0;  // marker: the operand-sized immediate
  auto imm = [&](size_t size) { skip(size == immz ? (op32 ? 4 : 2) : size); };

  // Prefixes, in any order.
  for (int k = 0; k < 14 && i < n; ++k) {
    const uint8_t p = b[i];
    if (p == 0xF0 || p == 0xF2 || p == 0xF3 || p == 0x26 || p == 0x2E || p == 0x36 || p == 0x3E || p == 0x64 || p == 0x65) {
      ++i;
    } else if (p == 0x66) {
      op32 = false;
      ++i;
    } else if (p == 0x67) {
      addr32 = false;
      ++i;
    } else {
      break;
    }
  }
  const uint8_t op = next();
  if (op == 0x0F) {
    const uint8_t op2 = next();
    if (op2 == 0x38) {
      next();
      modrm();
    } else if (op2 == 0x3A) {
      next();
      modrm();
      skip(1);
    } else if (In(op2, 0x80, 0x8F)) {
      relative(op32 ? 4 : 2);
    } else if (TwoByteModRm(op2)) {
      modrm();
      if (TwoByteImm8(op2)) skip(1);
    } else if (op2 == 0x0F) {
      modrm();  // the later processors' 3DNow! form: an opcode byte after the operands
      skip(1);
    }
  } else if (op < 0x40 && (op & 7) <= 3) {
    modrm();
  } else if (op < 0x40 && (op & 7) == 4) {
    imm(1);
  } else if (op < 0x40 && (op & 7) == 5) {
    imm(immz);
  } else if (op == 0x62 || op == 0x63 || In(op, 0x84, 0x8F) || op == 0xC4 || op == 0xC5 || In(op, 0xD0, 0xD3) ||
             In(op, 0xD8, 0xDF) || op == 0xFE) {
    modrm();
  } else if (op == 0x69 || op == 0x81 || op == 0xC7) {
    modrm();
    imm(immz);
  } else if (op == 0x6B || op == 0x80 || op == 0x82 || op == 0x83 || op == 0xC0 || op == 0xC1 || op == 0xC6) {
    modrm();
    imm(1);
  } else if (op == 0x6A || op == 0xA8 || In(op, 0xB0, 0xB7) || op == 0xD4 || op == 0xD5 || In(op, 0xE4, 0xE7)) {
    imm(1);
  } else if (op == 0x68 || op == 0xA9 || In(op, 0xB8, 0xBF)) {
    imm(immz);
  } else if (In(op, 0xA0, 0xA3)) {
    skip(addr32 ? 4 : 2);
  } else if (op == 0xC8) {
    skip(3);
  } else if (op == 0xCD) {
    const uint8_t vector = next();
    // The coprocessor emulation interrupts carry the instruction they stand for.
    if (In(vector, 0x34, 0x3B)) {
      modrm();
    } else if (vector == 0x3C) {
      next();
      modrm();
    }
  } else if (op == 0xF6 || op == 0xF7) {
    modrm();
    if (reg == 0 || reg == 1) imm(op == 0xF6 ? 1 : immz);
  } else if (In(op, 0x70, 0x7F) || In(op, 0xE0, 0xE3)) {
    relative(1);
  } else if (op == 0xE8) {
    relative(op32 ? 4 : 2);
    d.call = true;
  } else if (op == 0xE9) {
    relative(op32 ? 4 : 2);
    d.unconditional = true;
  } else if (op == 0xEB) {
    relative(1);
    d.unconditional = true;
  } else if (op == 0x9A || op == 0xEA) {
    const size_t at = i;
    skip((op32 ? 4 : 2) + 2);
    d.flow = 1;
    d.target = op32 ? uint32_t(signedAt(at, 4)) : uint32_t(uint16_t(signedAt(at, 2)));
    d.call = op == 0x9A;
    d.unconditional = op == 0xEA;
  } else if (op == 0xC2 || op == 0xCA) {
    skip(2);
    d.flow = 2;
    d.unconditional = true;
  } else if (op == 0xC3 || op == 0xCB || op == 0xCF) {
    d.flow = 2;
    d.unconditional = true;
  } else if (op == 0xF4) {
    d.unconditional = true;
  } else if (op == 0xFF) {
    modrm();
    if (reg == 2 || reg == 3) {
      d.flow = 2;
      d.call = true;
    } else if (reg == 4 || reg == 5) {
      d.flow = 2;
      d.unconditional = true;
    }
  }
  d.length = failed || i > 15 ? 0 : uint16_t(i);
  return d;
}

void SetCallback(Callback callback) { is_callback = std::move(callback); }

void Init() {
  is_windowStart = 0;
  is_windowSize = 0;
}

bool ScanRange(uint32_t start, uint32_t end, uint32_t* after) {
  if (after) *after = start;
  if (end < start || Kernel::CheckDataAccess(dbg::FlatAddr(start), 1) != 0) return true;
  // The program's code may have changed since the last scan (a breakpoint byte, a new image).
  Init();
  bool unconditional = false;
  uint32_t at = start;
  for (;;) {
    uint8_t bytes[16];
    const size_t n = Fetch(at, bytes);
    const Decoded d = Decode(bytes, n, at);
    if (d.length == 0) break;
    const bool reported = !(dbg::RunMode == 8 && d.call);
    if (reported && is_callback) {
      if (d.flow == 1 && (d.target < start || d.target > end)) is_callback(1, d.target, d.call);
      if (d.flow == 2) is_callback(2, at, d.call);
    }
    unconditional |= d.unconditional;
    const uint32_t following = at + d.length;
    if (following < at) break;  // the end of the address space
    at = following;
    if (at > end) break;
  }
  if (after) *after = at;
  return unconditional;
}

}  // namespace InstrScan
