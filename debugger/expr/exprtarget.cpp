// Target access of the expression machine: registers and their parts, the x87 registers, the
// stores and the block move, the data area on the target's stack, calls into the debugged
// program and the set operations.
#include <cstring>

#include "dbg/exprsupport.h"
#include "dbg/kernel.h"
#include "dbg/stores.h"
#include "dbg/viewmgr.h"
#include "exprmachine_int.h"
#include "realconv.h"

namespace ExprMachine {
namespace {

// Returns a copy, so GetRegister can take pointers into it without touching the thread's own
// record. Thread numbers start at 1; a number outside 1..count, or a thread without a record,
// yields a default RegSetRec and no error. SetRegister does not use this copy but reads the set
// through Kernel.
RegSetRec EtCurrentSet() {
  RegSetRec r;
  uint16_t count = 0;
  Threads::Count(&count);
  uint16_t t = CurrentThreadIndex();
  if (t >= 1 && t <= count) {
    RegSetRec* p = nullptr;
    Threads::GetThread(t, &p);
    if (p) r = *p;
  }
  return r;
}

// The 32-bit register that holds a register part, and the part: 0 whole, 1 low 16 bits, 2 bits 0-7,
// 3 bits 8-15; selectors are 16-bit wholes.
uint32_t* EtRegister(RegSetRec& r, uint16_t n, int* part, uint32_t* selCell) {
  static const int kBase[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  // The order matters because the part registers reuse this table: 24-31 are the low halves of
  // entries 0-7, 32-35 the low bytes of entries 0-3 and 36-39 their second bytes. For example, 37
  // gives entry 1, ebx, with part 3, so bits 8-15.
  uint32_t* regs32[10] = {&r.eax, &r.ebx, &r.ecx, &r.edx, &r.esi, &r.edi, &r.ebp, &r.esp, &r.eip, &r.eflags};
  *part = 0;
  if (n <= 7) return regs32[kBase[n]];
  if (n >= 8 && n <= 13) {
    // A selector is copied into the caller's cell, so writing through the returned pointer leaves
    // the register set unchanged. SetRegister therefore handles part 4 separately.
    SegRegEntry* segs[6] = {&r.cs, &r.ds, &r.es, &r.fs, &r.gs, &r.ss};
    *selCell = segs[n - 8]->selector;
    *part = 4;
    return selCell;
  }
  if (n == 14) return &r.eip;
  if (n == 15) return &r.eflags;
  if (n >= 24 && n <= 31) {
    *part = 1;
    return regs32[n - 24];
  }
  if (n >= 32 && n <= 35) {
    *part = 2;
    return regs32[n - 32];
  }
  *part = 3;
  // Only 36-39 may arrive here. The caller must have passed IsValidRegister first, since 16-23 or
  // numbers above 39 would index outside the table.
  return regs32[n - 36];
}

uint32_t EtReadPart(uint32_t v, int part) {
  switch (part) {
    case 1: return v & 0xFFFF;
    case 2: return v & 0xFF;
    case 3: return (v >> 8) & 0xFF;
    case 4: return v & 0xFFFF;
    default: return v;
  }
}
// Merges a part into the old register value and keeps the other bits. With old 0x12345678, value
// 0xAB and part 3, the result is 0x1234AB78. Parts 0 and 4 replace the whole value.
uint32_t EtWritePart(uint32_t old, uint32_t v, int part) {
  switch (part) {
    case 1: return (old & 0xFFFF0000u) | (v & 0xFFFF);
    case 2: return (old & 0xFFFFFF00u) | (v & 0xFF);
    case 3: return (old & 0xFFFF00FFu) | ((v & 0xFF) << 8);
    case 4: return v & 0xFFFF;
    default: return v;
  }
}

// The address-mode checks of a register access; false (with the error raised) when refused.
bool EtModeAllows(uint16_t n) {
  if (ExprAddrKind == 3) {
    // Address kind 3 refuses the whole 32-bit registers and also 11 and 12, which are fs and gs.
    // Numbers 14 and 15 stay allowed, and GetRegister cuts them to 16 bits.
    if (n <= 7 || n == 11 || n == 12) {
      RaiseError(kErrNot32Bit);
      return false;
    }
    return true;
  }
  if (ExprAddrKind == 4) return true;
  RaiseError(ExprAddrKind == 5 ? kErr64Bit : kErrUnknownSize);
  return false;
}

dbg::TargetAddrRec EtStackTop(const RegSetRec& r) { return dbg::MakeAddr(AddrTag(), r.ss.selector, r.esp); }

// The product is cut to 32 bits on return, so 2 to the power 32 comes back as 0. InsertBits
// replaces the result for that reason when its low bound reaches 32.
uint32_t EtPower(uint32_t base, uint32_t exponent) {
  uint64_t r = 1;
  for (uint32_t i = 0; i < exponent; ++i) r *= base;
  return uint32_t(r);
}

// Copies in ascending order through the kernel, one byte at a time, so source and destination may
// lie in different segments. Only the offsets advance. A count of 0 does nothing.
void EtCopyBytes(dbg::TargetAddrRec from, dbg::TargetAddrRec to, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    uint16_t b = 0;
    Kernel::ReadByte(from, &b);
    Kernel::WriteByte(to, &b);
    from.offset += 1;
    to.offset += 1;
  }
}

void EtPopRegNumber(uint16_t* n) { PopWord(n); }

}  // namespace

// The gap 16-23 belongs to the x87 registers, which go through GetFpuRegister and SetFpuRegister
// instead.
bool IsValidRegister(uint16_t n) { return n <= 15 || (n >= 24 && n <= 39); }

// On a bad number or a refused mode the error is raised and the output is left as the caller set
// it.
void GetRegister(uint16_t n, uint32_t* out) {
  if (!IsValidRegister(n)) {
    RaiseError(kErrInvalidRegister);
    return;
  }
  if (!EtModeAllows(n)) return;
  RegSetRec r = EtCurrentSet();
  int part;
  uint32_t sel = 0;
  uint32_t* cell = EtRegister(r, n, &part, &sel);
  uint32_t v = EtReadPart(*cell, part);
  if (ExprAddrKind == 3 && (n == 14 || n == 15)) v &= 0xFFFF;
  *out = v;
}

void SetRegister(uint32_t value, uint16_t n) {
  if (!IsValidRegister(n)) {
    RaiseError(kErrInvalidRegister);
    return;
  }
  if (!EtModeAllows(n)) return;
  if (ExprAddrKind == 3) value &= 0xFFFF;
  uint16_t t = CurrentThreadIndex();
  RegSetRec r;
  // The complete set is read, one field changed and the set written back, because the kernel call
  // takes whole sets. Starting from a fresh read keeps the other registers at their current
  // values.
  Kernel::GetRegisters(t, &r);
  int part;
  uint32_t sel = 0;
  uint32_t* cell = EtRegister(r, n, &part, &sel);
  if (part == 4) {
    // The pointer from EtRegister refers to the local copy here, so the selector has to be written
    // into the segment entry itself.
    SegRegEntry* segs[6] = {&r.cs, &r.ds, &r.es, &r.fs, &r.gs, &r.ss};
    segs[n - 8]->selector = uint16_t(value);
  } else {
    *cell = EtWritePart(*cell, value, part);
  }
  Kernel::SetRegisters(t, &r);
  DbgCtx::LoadFrameRegisters();
}

void GetFpuRegister(uint16_t n, double* out) {
  // An unknown number gives 0.0 without raising an error, unlike SetFpuRegister. A missing thread
  // or FPU block gives 0.0 as well.
  if (n < 16 || n > 23) {
    *out = 0.0;
    return;
  }
  uint16_t count = 0;
  Threads::Count(&count);
  uint16_t t = CurrentThreadIndex();
  *out = 0.0;
  if (t < 1 || t > count) return;
  FpuBlockRec* f = nullptr;
  Threads::GetFpuBlock(t, &f);
  // Each register takes ten bytes in the block, so number 18 starts at byte 20.
  if (f) RealConv::ExtendedToDouble(f->regs + 10 * (n - 16), out);
}

void SetFpuRegister(uint16_t n, double value) {
  uint8_t ten[10];
  RealConv::DoubleToExtended(value, ten);
  if (n < 16 || n > 23) {
    RaiseError(kErrUnknownFpuReg);
    return;
  }
  CurSel::SelEntry e;
  // The thread comes from the current selector entry, not from CurrentThreadIndex. Without a
  // current entry of kind 3 nothing is written and no error is raised.
  if (!CurSel::GetCurrent(6, &e) || e.kind != 3) return;
  FpuBlockRec f;
  Kernel::GetFpuRegisters(e.thread, &f);
  memcpy(f.regs + 10 * (n - 16), ten, 10);
  Kernel::SetFpuRegisters(e.thread, &f);
}

// Replaces bits low up to, but not including, end of the word and reduces the value to the bits
// that fit. With low 4, end 8, value 0x1A and word 0x1234, the value becomes 0xA and the word
// 0x12A4. An empty range changes neither.
void InsertBits(uint16_t low, uint16_t end, uint32_t* value, uint32_t* word) {
  if (end <= low) return;
  // The arithmetic is done in 64 bits so that an end of 32 still has a representable power of two.
  uint64_t m = uint64_t(1) << (end - low);
  uint64_t v = *value % m;
  uint64_t p = EtPower(2, low);
  if (low >= 32) p = uint64_t(1) << 32;
  uint64_t t = uint64_t(*word) % (uint64_t(1) << end);
  uint64_t r = t % p;
  *value = uint32_t(v);
  *word = uint32_t(v * p + (uint64_t(*word) - t + r));
}

void CheckAddress(dbg::TargetAddrRec) {}

// Registers are read anew on each push, so consecutive pushes continue from the thread's current
// esp and the caller's copy ends up matching it. The stack pointer is lowered before the write
// because the word belongs at the new top.
void PushTargetWord(uint16_t v, RegSetRec* regs) {
  uint16_t t = CurrentThreadIndex();
  Kernel::GetRegisters(t, regs);
  regs->esp -= 2;
  Kernel::SetRegisters(t, regs);
  Kernel::WriteWord(EtStackTop(*regs), &v);
}

void PushTargetOffset(uint32_t v, RegSetRec* regs) {
  uint16_t t = CurrentThreadIndex();
  Kernel::GetRegisters(t, regs);
  // The slot is 2 bytes for address kind 3 and 4 bytes otherwise; the write below must use the
  // same width.
  regs->esp -= ExprAddrKind == 3 ? 2 : 4;
  Kernel::SetRegisters(t, regs);
  if (ExprAddrKind == 3) {
    uint16_t w = uint16_t(v);
    Kernel::WriteWord(EtStackTop(*regs), &w);
  } else {
    Kernel::WriteLong(EtStackTop(*regs), &v);
  }
}

void PushDataArea(const uint8_t* data, uint16_t length, RegSetRec* regs, dbg::TargetAddrRec* base) {
  int words = (length + 1) / 2;
  // The stack grows downwards, so the last word goes first and the bytes end up in ascending order
  // from the base. An odd length is padded with a zero byte: 5 bytes take 3 words, the last
  // holding data[4] and 0.
  for (int i = words - 1; i >= 0; --i) {
    uint16_t lo = data[2 * i];
    uint16_t hi = 2 * i + 1 < length ? data[2 * i + 1] : 0;
    PushTargetWord(uint16_t(lo | hi << 8), regs);
  }
  *base = EtStackTop(*regs);
}

// Each store pops its value first, then the address or register number, and pushes the value back
// so that an assignment can itself be used as an operand. The bit field store pushes the trimmed
// value and the block move its destination address. After an error nothing is pushed, and operands
// already popped stay popped.
void Store(uint8_t op) {
  auto le16 = [](uint16_t v, uint8_t* b) {
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
  };
  switch (op) {
    case 0x0B: case 0x0F: {
      uint16_t v = 0;
      if (op == 0x0B) PopByte(&v); else PopWord(&v);
      dbg::TargetAddrRec a;
      if (!ErrorFlag()) PopAddress(&a);
      if (ErrorFlag()) return;
      CheckAddress(a);
      if (ErrorFlag()) return;
      if (op == 0x0B) {
        Kernel::WriteByte(a, &v);
      } else {
        uint8_t b[2];
        le16(v, b);
        Kernel::WriteWord(a, b);
      }
      PushWord(v);
      return;
    }
    case 0x0C: case 0x10: {
      uint16_t v = 0, n = 0;
      if (op == 0x0C) PopByte(&v); else PopWord(&v);
      if (!ErrorFlag()) EtPopRegNumber(&n);
      if (ErrorFlag()) return;
      SetRegister(v, n);
      if (!ErrorFlag()) PushWord(v);
      return;
    }
    case 0x0D: {
      uint16_t pos = 0, width = 0;
      uint32_t value = 0;
      dbg::TargetAddrRec a;
      PopWord(&pos);
      if (!ErrorFlag()) PopWord(&width);
      if (!ErrorFlag()) PopCard32(&value);
      if (!ErrorFlag()) PopAddress(&a);
      if (ErrorFlag()) return;
      CheckAddress(a);
      if (ErrorFlag()) return;
      uint8_t b[4];
      Kernel::ReadLong(a, b);
      uint32_t word = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
      // The sum is formed in 32 bits so that large operands cannot wrap, then limited to the
      // 32-bit word. Position 28 with width 8 gives 36, cut to 32, so four bits are replaced.
      uint32_t end = uint32_t(pos) + width;
      if (end > 32) end = 32;
      InsertBits(pos, uint16_t(end), &value, &word);
      // With zero width, or a position of 32 or more, no bit was stored, so the result is 0 and
      // the word is written back as read.
      if (end <= pos) value = 0;
      Kernel::WriteLong(a, &word);
      PushCard32(value);
      return;
    }
    case 0x11: case 0x12: {
      uint32_t off = 0;
      uint16_t sel = 0;
      // The stacked form of an address depends on the address kind: a long with offset and
      // selector, or a 32-bit offset with the selector word beneath it.
      if (ExprAddrKind == 3) {
        uint16_t w[2] = {0, 0};
        PopLong(w);
        off = w[0];
        sel = w[1];
      } else {
        PopCard32(&off);
        if (!ErrorFlag()) PopWord(&sel);
      }
      if (ErrorFlag()) return;
      dbg::TargetAddrRec value = dbg::MakeAddr(AddrTag(), sel, off);
      if (op == 0x11) {
        dbg::TargetAddrRec a;
        PopAddress(&a);
        if (ErrorFlag()) return;
        CheckAddress(a);
        if (ErrorFlag()) return;
        // Only the offset is stored, in 2 or 4 bytes; the selector takes part only in the address
        // pushed back.
        if (ExprAddrKind == 3) {
          uint8_t b[2];
          le16(uint16_t(off), b);
          Kernel::WriteWord(a, b);
        } else {
          Kernel::WriteLong(a, &off);
        }
      } else {
        uint16_t n = 0;
        EtPopRegNumber(&n);
        if (ErrorFlag()) return;
        SetRegister(ExprAddrKind == 3 ? (off & 0xFFFF) : off, n);
        if (ErrorFlag()) return;
      }
      PushAddress(value);
      return;
    }
    case 0x13: case 0x14: {
      uint32_t v = 0;
      PopCard32(&v);
      if (ErrorFlag()) return;
      if (op == 0x13) {
        dbg::TargetAddrRec a;
        PopAddress(&a);
        if (ErrorFlag()) return;
        CheckAddress(a);
        if (ErrorFlag()) return;
        Kernel::WriteLong(a, &v);
      } else {
        uint16_t n = 0;
        EtPopRegNumber(&n);
        if (ErrorFlag()) return;
        SetRegister(v, n);
        if (ErrorFlag()) return;
      }
      PushCard32(v);
      return;
    }
    case 0x15: case 0x16: case 0x17: {
      // Three, four or five words, that is 6, 8 or 10 bytes.
      int words = op == 0x15 ? 3 : op == 0x16 ? 4 : 5;
      uint16_t w[5] = {};
      if (op == 0x15) PopFarPtr(w); else if (op == 0x16) PopQuad(w); else PopTenBytes(w);
      dbg::TargetAddrRec a;
      if (!ErrorFlag()) PopAddress(&a);
      if (ErrorFlag()) return;
      CheckAddress(a);
      if (ErrorFlag()) return;
      uint8_t b[10];
      for (int i = 0; i < words; ++i) le16(w[i], b + 2 * i);
      if (op == 0x15) Kernel::WriteFarPtr(a, b);
      else if (op == 0x16) Kernel::WriteQuad(a, b);
      else Kernel::WriteTenBytes(a, b);
      if (op == 0x15) PushFarPtr(w); else if (op == 0x16) PushQuad(w); else PushTenBytes(w);
      return;
    }
    case 0x18: {
      uint16_t w[4] = {};
      uint16_t n = 0;
      PopQuad(w);
      if (!ErrorFlag()) EtPopRegNumber(&n);
      if (ErrorFlag()) return;
      uint8_t b[8];
      for (int i = 0; i < 4; ++i) le16(w[i], b + 2 * i);
      double d;
      // The eight bytes are reinterpreted as a double, not converted numerically; SetFpuRegister
      // then widens it to the ten-byte form.
      memcpy(&d, b, 8);
      SetFpuRegister(n, d);
      if (!ErrorFlag()) PushQuad(w);
      return;
    }
    case 0x19: {
      uint16_t count = 0;
      dbg::TargetAddrRec src, dst;
      // The count is on top, followed by the source and then the destination.
      PopWord(&count);
      if (!ErrorFlag()) PopAddress(&src);
      if (!ErrorFlag()) PopAddress(&dst);
      if (ErrorFlag()) return;
      CheckAddress(dst);
      if (ErrorFlag()) return;
      EtCopyBytes(src, dst, count);
      PushAddress(dst);
      return;
    }
    default: return;  // 0x0E
  }
}

// ---- calls ---------------------------------------------------------------------------------

bool IsStructCall(uint8_t op) { return op == 0x20 || op == 0x21 || op == 0x28 || op == 0x29; }

namespace {

void EtReserve(uint16_t size, RegSetRec* regs) {
  // Reserves by pushing zero words, always at least one. Size 7 takes 4 words, and size 8 takes 5,
  // one more than the structure needs.
  for (int i = 0; i < size / 2 + 1; ++i) PushTargetWord(0, regs);
}

// Structure operands: each is copied into a block reserved on the target's stack, and the block's
// offset replaces the operand's address among the items passed.
void EtCopyStructArgs(uint8_t op, uint16_t* argCount, uint16_t size, RegSetRec* regs) {
  // Only these two opcodes carry structure operands. For them the count is halved, because an
  // offset and selector pair is replaced by a single offset: 4 becomes 2.
  if (op != 0x20 && op != 0x28) return;
  *argCount = uint16_t(*argCount / 2);
  uint16_t c = *argCount;
  uint16_t off = 0, sel = 0;
  PopWord(&off);
  if (!ErrorFlag()) PopWord(&sel);
  if (ErrorFlag()) return;
  dbg::TargetAddrRec a = dbg::MakeAddr(AddrTag(), sel, off);
  EtReserve(size, regs);
  dbg::TargetAddrRec b = EtStackTop(*regs);
  dbg::TargetAddrRec a2, b2;
  if (c == 2) {
    PopWord(&off);
    if (!ErrorFlag()) PopWord(&sel);
    if (ErrorFlag()) return;
    a2 = dbg::MakeAddr(AddrTag(), sel, off);
    EtReserve(size, regs);
    b2 = EtStackTop(*regs);
    // The second operand's offset is pushed before the first's, which restores the order the two
    // operands had on the expression stack.
    PushOffset(b2.offset);
  }
  PushOffset(b.offset);
  EtCopyBytes(a, b, size);
  if (c == 2) EtCopyBytes(a2, b2, size);
}

// Result bytes of a plain call by its opcode: none, 8-bit, 16-bit, 32-bit, double, address.
int EtResultSize(uint8_t op) {
  // Near opcodes from 0x1A and far opcodes from 0x22 share the same six result kinds, so 0x25
  // gives index 3, 4 bytes. Structure calls must not come here, as their index would lie past the
  // table.
  int k = (op >= 0x22 ? op - 0x22 : op - 0x1A);
  static const int kSizes[6] = {0, 1, 2, 4, 8, -1};
  int h = kSizes[k];
  if (h < 0) h = ExprAddrKind == 3 ? 4 : 6;
  return h;
}

}  // namespace

// Runs a function of the debugged program on the current thread. It points cs:eip at the function,
// builds the stack frame, runs until the function returns, turns the result into an expression
// operand and puts the saved registers back. Errors while popping the leading operands return
// before the target has been changed; later ones still pass through the restoring code at the end.
void CallTarget(uint8_t op, const CompiledExprRec* rec, RegSetRec* saved, RegSetRec* work, uint16_t* wordSlot) {
  (void)rec;
  (void)wordSlot;
  uint16_t t = CurrentThreadIndex();
  Kernel::GetRegisters(t, saved);
  bool structCall = IsStructCall(op);
  bool farCall = op >= 0x22;
  dbg::TargetAddrRec dest;
  uint16_t size = 0;
  if (structCall) {
    PopAddress(&dest);
    if (!ErrorFlag()) PopWord(&size);
    if (ErrorFlag()) return;
  }
  uint16_t argCount = 0;
  dbg::TargetAddrRec f;
  PopWord(&argCount);
  if (!ErrorFlag()) PopAddress(&f);
  if (ErrorFlag()) return;

  Kernel::GetRegisters(t, work);
  work->cs.selector = f.segment;
  work->eip = f.offset;
  Kernel::SetRegisters(t, work);

  dbg::TargetAddrRec resultArea;
  if (structCall) {
    EtReserve(size, work);
    resultArea = EtStackTop(*work);
    EtCopyStructArgs(op, &argCount, size, work);
    // The selector goes first so that the offset lies below it, forming a far pointer in memory.
    // This pointer to the result area is pushed before the arguments.
    if (farCall) PushTargetWord(resultArea.segment, work);
    PushTargetOffset(resultArea.offset, work);
  }
  if (!ErrorFlag() && argCount > 0) {
    if (argCount > Count()) {
      RaiseError(kErrUnderflow);
    } else {
      // The deepest item is pushed first, so the top of the expression stack ends at the lowest
      // address. Peek leaves the items in place, and Drop removes them together once all are
      // copied.
      for (int i = argCount; i >= 1; --i) {
        uint16_t v = 0;
        Peek(&v, uint16_t(i));
        PushTargetWord(v, work);
      }
      Drop(argCount);
    }
  }
  bool switched = Session::WindowSwitchOn();
  uint8_t oldState = Session::RunState;
  if (!ErrorFlag()) {
    // The return address is the function's own entry, so one breakpoint there catches both the
    // return and any recursive call.
    if (farCall) PushTargetWord(f.segment, work);
    PushTargetOffset(f.offset, work);
    uint32_t level = work->esp;  // the return address lies here

    if (switched) Session::SuspendWindowSwitch();
    Session::RunState = 16;

    ExecHooks::StopInfo stop;
    // One instruction is executed before the breakpoint is planted, because the thread still
    // stands on the entry and would otherwise stop there at once.
    ExecHooks::Step(&stop);
    bool returned = false;
    if (stop.kind == 1) {
      uint8_t savedByte = 0;
      ExecHooks::InsertBreak(f, &savedByte);
      bool planted = true;
      for (;;) {
        ExecHooks::Go(&stop);
        if (stop.kind != 2) break;
        Kernel::GetRegisters(t, work);
        // A return has popped the return address, so esp lies above the level; a nested call
        // arrives with esp lower. With level 0x1000, a near return in 32-bit mode leaves at least
        // 0x1004.
        if (work->esp > level) {
          returned = true;
          break;
        }
        // The entry reached again by a deeper call: step off the breakpoint and run on.
        ExecHooks::RemoveBreak(f, savedByte);
        planted = false;
        ExecHooks::Step(&stop);
        if (stop.kind != 1) break;
        ExecHooks::InsertBreak(f, &savedByte);
        planted = true;
      }
      // The flag prevents a second removal when the step off the breakpoint failed. After a stop
      // of kind 4 the breakpoint is not removed either.
      if (planted && stop.kind != 4) ExecHooks::RemoveBreak(f, savedByte);
    }
    if (!returned) {
      RaiseError(kErrProtection);
    } else {
      Kernel::GetRegisters(t, work);
      if (structCall) {
        // The structure is copied out of the stack area to the caller's destination, whose address
        // becomes the result.
        EtCopyBytes(resultArea, dest, size);
        PushAddress(dest);
      } else {
        int h = EtResultSize(op);
        if (h == 1 || h == 2) {
          PushWord(uint16_t(work->eax));
        } else if (h == 4) {
          if (ExprAddrKind == 3) {
            // In this mode a 32-bit result is split over dx and ax; the high word is pushed first
            // so that the low word ends on top.
            PushWord(uint16_t(work->edx));
            PushWord(uint16_t(work->eax));
          } else {
            PushCard32(work->eax);
          }
        } else if (h == 6) {
          // A far call returns the segment in dx, while a near call returns only an offset, which
          // is taken relative to ds.
          PushWord(farCall ? uint16_t(work->edx) : work->ds.selector);
          PushCard32(work->eax);
        } else if (h == 8) {
          FpuBlockRec fpu;
          Kernel::GetFpuRegisters(t, &fpu);
          double d = 0;
          // The double result is read from the first register of the block.
          RealConv::ExtendedToDouble(fpu.regs, &d);
          uint8_t b[8];
          memcpy(b, &d, 8);
          PushReal8(b);
        }
      }
    }
  }
  bool failed = ErrorFlag();
  // Restoring the saved set discards everything pushed on the target's stack and returns the
  // thread to where it stood, whether or not the call succeeded.
  Kernel::SetRegisters(t, saved);
  Session::RunState = oldState;
  if (switched) Session::ResumeWindowSwitch();
  (void)failed;
  RequestRefresh(BitSet::Make32({3, 5, 7, 19}));
}

// ---- sets ----------------------------------------------------------------------------------

void SetOp(uint8_t op, uint16_t* wordSlot) {
  (void)wordSlot;
  switch (op) {
    case 0xB6: {
      uint16_t e = 0, s = 0;
      PopWord(&e);
      if (!ErrorFlag()) PopWord(&s);
      if (ErrorFlag()) return;
      if (e >= 16)
        RaiseError(kErrSetRange);
      else
        s = uint16_t(s | (1u << e));
      if (!ErrorFlag()) PushWord(s);
      return;
    }
    case 0xB7: {
      uint16_t h = 0, l = 0, s = 0;
      PopWord(&h);
      if (!ErrorFlag()) PopWord(&l);
      if (!ErrorFlag()) PopWord(&s);
      if (ErrorFlag()) return;
      // The 32-bit counter lets the loop end even when the upper bound is 65535. A lower bound
      // above the upper one adds nothing.
      for (uint32_t e = l; e <= h; ++e) {
        if (e >= 16) {
          RaiseError(kErrSetRange);
          // The loop goes on after the error, but the set is then not pushed.
          continue;
        }
        s = uint16_t(s | (1u << e));
      }
      if (!ErrorFlag()) PushWord(s);
      return;
    }
    case 0xB8: {
      uint16_t s = 0, e = 0;
      PopWord(&s);
      if (!ErrorFlag()) PopWord(&e);
      if (ErrorFlag()) return;
      if (e >= 16) {
        RaiseError(kErrSetRange);
        return;
      }
      PushWord((s >> e) & 1);
      return;
    }
    case 0xB9: case 0xBA: {
      // The set itself stays on the expression stack and is changed in place. Above it lie the
      // bounds, upper one on top, then the element or the end and start of a range.
      uint16_t hi = 0, lo = 0, h = 0, l = 0;
      PopWord(&hi);
      if (!ErrorFlag()) PopWord(&lo);
      if (!ErrorFlag()) PopWord(&h);
      if (op == 0xBA && !ErrorFlag()) PopWord(&l);
      if (ErrorFlag()) return;
      // A single element is treated as a range of one.
      if (op == 0xB9) l = h;
      for (uint32_t e = l; e <= h && !ErrorFlag(); ++e) {
        // Elements outside the set's bounds are refused before any word is touched.
        if (e > hi || e < lo) {
          RaiseError(kErrSetRange);
          return;
        }
        // The top word holds the 16 lowest elements. With lower bound 10, element 30 is 20 places
        // up: depth 2, bit 4.
        uint16_t depth = uint16_t((e - lo) / 16 + 1);
        uint16_t w = 0;
        Peek(&w, depth);
        if (ErrorFlag()) return;
        Poke(uint16_t(w | (1u << ((e - lo) % 16))), depth);
      }
      return;
    }
    case 0xBB: {
      uint16_t hi = 0, lo = 0;
      PopWord(&hi);
      if (!ErrorFlag()) PopWord(&lo);
      if (ErrorFlag()) return;
      uint16_t words = uint16_t((hi - lo) / 16 + 1);
      uint16_t e = 0, w = 0;
      // The element lies beneath the set's words. Bounds 0 to 39 need 3 words, so it is at depth
      // 4.
      Peek(&e, uint16_t(words + 1));
      if (ErrorFlag()) return;
      if (e > hi || e < lo) {
        RaiseError(kErrSetRange);
        return;
      }
      Peek(&w, uint16_t((e - lo) / 16 + 1));
      if (ErrorFlag()) return;
      // The set and the element are removed together, and a single 0 or 1 takes their place.
      Drop(uint16_t(words + 1));
      if (!ErrorFlag()) PushWord((w >> ((e - lo) % 16)) & 1);
      return;
    }
    default: return;
  }
}

}  // namespace ExprMachine
