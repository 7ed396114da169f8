// The interpass node store between the parse and the code generation: numbered nodes in creation
// order whose operator nodes refer to their operands by number, the node stack from which an
// appended operator takes its operands, and the list of temporary value buffers of an evaluation.
// Store errors stop the whole compilation (CExpr::AbortEvaluation).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "dbg/addr.h"
#include "exprmachine.h"

// The symbol record a name node carries.
struct ExprSymRec {
  char name[33] = {};
  ExprTypeDesc type;
  uint8_t flags = 0;     // bit 0 reference, bit 1 static at an absolute address, bit 2 in a register,
                         // bit 3 addressed from a register (regNumber, location.offset from it)
  uint8_t symClass = 0;  // ExprSymClass
  uint16_t value = 0;    // constants, enumeration constants, registers (the register number)
  dbg::TargetAddrRec addrValue;  // ADDRESS and pointer constants
  double realValue = 0;          // real constants
  dbg::TargetAddrRec location;   // variables: static address, frame offset or member offset
  uint16_t procNumber = 0, moduleNumber = 0;
  uint8_t regNumber = 0;         // register variables, in the symbol information's numbering
  dbg::TargetAddrRec start;      // procedures and addresses in code
  uint8_t isVirtual = 0;
  uint16_t virtualInfo[3] = {};
};

struct InterpassNode {
  ExprTypeDesc type;
  uint8_t code = 0;
  uint16_t operand[3] = {0, 0, 0};  // first, second, third; 0 means none
  // Payloads of constant and symbol nodes.
  uint16_t word = 0;
  ExprSymRec sym;
  dbg::TargetAddrRec addr;
  double real = 0;
  uint32_t value32 = 0;
  char text[80] = {};
};

namespace CExpr {
// A fatal compile error: the code and the fixed text, caught at the compile entry.
struct AbortError : std::runtime_error {
  int code;
  AbortError(int c, const std::string& text) : std::runtime_error(text), code(c) {}
};
[[noreturn]] void AbortEvaluation(int code, const char* text);
}  // namespace CExpr

namespace Interpass {
void PushNode(uint16_t n);
uint16_t PopNode();
void PeekNode(uint16_t depth, InterpassNode* out);
uint16_t StackCount();

void Append(uint8_t code, const ExprTypeDesc& type);
void Emit(uint8_t code, const ExprTypeDesc& type);
void EmitWord(uint8_t code, const ExprTypeDesc& type, uint16_t value);
void EmitSymbol(const ExprSymRec& sym);
void EmitAddress(dbg::TargetAddrRec a);
void EmitInt32(int32_t v);
void EmitCard32(uint32_t v);
void EmitReal(const double* v);
void EmitString(int high, const char* text);
void EmitLeaf(const ExprTypeDesc& type);
uint16_t Count();
void Get(uint16_t n, InterpassNode* out);

// The number of operands the store takes for a code: 0, 1, 2, 3; -1 for a payload node, -2 for
// the codes that make no node.
int Arity(uint8_t code);

// Temporaries: the list always ends with one empty entry; Allocate fills it with a buffer of the
// size and appends a new empty entry.
void* AllocateTemp(uint16_t size);
size_t TempCount();  // entries, the empty last one included
}  // namespace Interpass

namespace ExprMachine {
void InitCode();
void FreeCode();
void InitInterpass();
void FreeInterpass();
}  // namespace ExprMachine

// The predefined type descriptors the store gives its constant nodes.
namespace ExprTypes {
ExprTypeDesc OfKind(uint8_t kind);
ExprTypeDesc PointerTo(uint8_t targetKind);
}  // namespace ExprTypes
