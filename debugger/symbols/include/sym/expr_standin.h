// Stand-in for the expression interface of the symbol side until it is built: compile a text into
// a compiled expression, evaluate it into a value record, free it, and select the syntax.
#pragma once

#include <cstdint>

#include "dbg/addr.h"
#include "exprmachine.h"

struct ValueRec {
  uint8_t kind = 0;        // the result type's kind
  uint8_t bytes[10] = {};  // the value, little-endian; a pointer's target in `pointer`
  dbg::TargetAddrRec pointer;
  dbg::TargetAddrRec at;   // where the value lives (not known for computed values)
  bool invalid = true;
};

namespace Expr {
void Compile(int high, const char* text, bool* ok, CompiledExprRec** out);
void Evaluate(const CompiledExprRec* rec, ValueRec* value, bool* ok);
void Free(CompiledExprRec** rec);
void UseC();
void UseModula2();
void UsePascal();
// The error text of the last failed compilation (shown in the views).
const char* LastError();
}  // namespace Expr
