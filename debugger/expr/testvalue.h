// The tests' view of an evaluated result: its kind, the value's ten bytes (a number little-endian,
// a real, a set) and the address it holds or stands at, from the expression interface's value
// record.
#pragma once

#include <cstdint>

#include "sym/expr.h"

namespace exprtest {
struct TestValue {
  uint8_t kind = 0;
  uint8_t valueClass = 0;
  uint8_t bytes[10] = {};
  dbg::TargetAddrRec pointer;
  ValueFmt::ValueRec value;
};

inline void Evaluate(CompiledExprRec* rec, TestValue* out, bool* ok) {
  ValueFmt::ValueRec v;
  Expr::Evaluate(rec, ok, &v);
  if (!*ok) return;
  TestValue t;
  t.kind = rec->resultType.kind;
  t.valueClass = v.valueClass;
  for (int i = 0; i < 10; ++i) t.bytes[i] = v.bytes[i];
  t.pointer = v.valueClass == 19 || v.valueClass == 22 ? v.where : v.target;
  t.value = v;
  *out = t;
}
}  // namespace exprtest
