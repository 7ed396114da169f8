// What the parts of the expression machine share inside the library: the run's register copies
// and data base, and the operation groups that do their own stack traffic.
#pragma once

#include <cstdint>

#include "exprmachine.h"

namespace ExprMachine {

struct RunRegs {
  RegSetRec work;            // the set the machine changes
  RegSetRec saved;           // read at the start of every call and written back at its end
  dbg::TargetAddrRec dataBase;
};
RunRegs& CurrentRun();

uint16_t CurrentThreadIndex();
uint8_t AddrTag();  // the tag of an address of the current mode
// The stores and the block move (0x0B..0x19).
void Store(uint8_t op);
void CheckAddress(dbg::TargetAddrRec a);
void PushDataArea(const uint8_t* data, uint16_t length, RegSetRec* regs, dbg::TargetAddrRec* base);
void GetFpuRegister(uint16_t n, double* out);
// Calls (0x1A..0x29) and the set operations (0xB6..0xBB).
void CallTarget(uint8_t op, const CompiledExprRec* rec, RegSetRec* saved, RegSetRec* work, uint16_t* wordSlot);
bool IsStructCall(uint8_t op);
void SetOp(uint8_t op, uint16_t* wordSlot);
// Adds view kinds to the refresh that waits for the end of the outermost evaluation.
void RequestRefresh(uint32_t mask);

}  // namespace ExprMachine
