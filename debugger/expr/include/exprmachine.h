// The expression stack machine: compiled expressions (byte code with an optional data area) run
// on a stack of 129 16-bit items against the debugged program's memory and registers, calling its
// functions where the code asks. One machine per program; runs never overlap.
#pragma once

#include <cstdint>

#include "dbg/addr.h"
#include "dbg/win32dbg.h"

// The type descriptor every value of the evaluator carries: the type kind first.
struct ExprTypeDesc {
  uint8_t kind = 0;
  uint8_t pointerMode = 0;  // kind 36: 1 far, 2 based, others near
  uint32_t index = 0;       // kind 1: a type of the program's symbol information
  uint8_t targetKind = 0;   // a pointer built by the parser: the target's kind, and byKind = 1
  uint8_t byKind = 0;
  uint16_t bitWidth = 0;    // kind 43
  uint16_t bitPos = 0;
  int32_t low = 0, high = 0;  // bounds
  // a based pointer (pointerMode 2): 0 based on nothing (a zero selector), 1 on its own location's
  // selector, 2 on a fixed segment and 4, 5 on a segment taken from a value or a symbol (the
  // selector of `base`), 3 on a value (the offset is added to `base`)
  uint8_t basedKind = 0;
  dbg::TargetAddrRec base;
};

struct CompiledExprRec {
  ExprTypeDesc resultType;
  uint16_t codeLength = 0;
  uint8_t* code = nullptr;
  uint16_t dataLength = 0;
  uint8_t* data = nullptr;
  char* text = nullptr;
};

// Width of addresses and offsets: 3 segmented 16:16, 4 flat 32-bit; 5 is refused; anything else is
// an unknown program size.
extern uint8_t ExprAddrKind;

namespace ExprMachine {

constexpr int kStackItems = 129;
constexpr int kAuxItems = 11;

// Error numbers of the machine's message table.
enum : int {
  kErrUnderflow = 0,
  kErrOverflow = 1,
  kErrProtection = 2,
  kErrSetRange = 3,
  kErrInvalidAddress = 4,
  kErrDivideByZero = 5,
  kErrInvalidRegister = 6,
  kErrNot32Bit = 7,
  kErr64Bit = 8,
  kErrUnknownSize = 9,
  kErrUnknownFpuReg = 10,
  kErrScopeNotFound = 11,
};

void ResetStack();
void Run(const CompiledExprRec* rec, bool* ok);
void RaiseError(int n);
bool ErrorFlag();
const char* ErrorText();  // up to 80 characters
const char* MessageText(int n);

// Operand stack.
uint16_t Count();
uint16_t Item(int index);  // index 0 is the deepest item
void PopWord(uint16_t* out);
void PopByte(uint16_t* out);
void PopLong(uint16_t out[2]);  // [0] low word, [1] high word
void PopFarPtr(uint16_t out[3]);
void PopQuad(uint16_t out[4]);
void PopTenBytes(uint16_t out[5]);
void PopInt32(int32_t* out);
void PopCard32(uint32_t* out);
void PopReal4(uint16_t out[2]);
void PopReal8(uint16_t out[4]);
void PopReal10(uint16_t out[5]);
void PopAddress(dbg::TargetAddrRec* out);
void PushWord(uint16_t v);
void PushLong(const uint16_t v[2]);
void PushFarPtr(const uint16_t v[3]);
void PushQuad(const uint16_t v[4]);
void PushTenBytes(const uint16_t v[5]);
void PushInt32(int32_t v);
void PushCard32(uint32_t v);
void PushReal4(const uint8_t v[4]);
void PushReal8(const uint8_t v[8]);
void PushReal10(const uint8_t v[10]);
void PushAddress(dbg::TargetAddrRec a);
void PushOffset(uint32_t v);
void Drop(uint16_t n);
void Peek(uint16_t* out, uint16_t depth);
void Poke(uint16_t v, uint16_t depth);
void ReadCodeByte(uint16_t* out, const CompiledExprRec* rec, uint16_t* pc);
void ReadCodeWord(uint16_t* out, const CompiledExprRec* rec, uint16_t* pc);
void ReadCodeLong(uint32_t* out, const CompiledExprRec* rec, uint16_t* pc);

// Auxiliary stack of the conditional selection.
void AuxPush(uint16_t v);
uint16_t AuxPop();
uint16_t AuxCount();

// Registers (expression register numbers 0..15, 24..39; 16..23 the x87 registers).
bool IsValidRegister(uint16_t n);
void GetRegister(uint16_t n, uint32_t* out);
void SetRegister(uint32_t value, uint16_t n);
void SetFpuRegister(uint16_t n, double value);
// Writes the field value into bits low..end-1 of the word; the value is cut to end - low bits.
void InsertBits(uint16_t low, uint16_t end, uint32_t* value, uint32_t* word);
// Pushes onto the target's own stack (ESP lowered by 2, or by the offset size).
void PushTargetWord(uint16_t v, RegSetRec* regs);
void PushTargetOffset(uint32_t v, RegSetRec* regs);

// The view kinds a call into the program asked to refresh; the refresh waits until the outermost
// evaluation has ended (Expr::Evaluate, or Run itself when it is called alone).
void EnterEvaluation();
void LeaveEvaluation();

}  // namespace ExprMachine
