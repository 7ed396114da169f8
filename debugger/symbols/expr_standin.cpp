// Stand-in expression interface (sym/expr_standin.h), with the steps of the compile and evaluate
// entries: compile errors unwind by an exception caught here.
#include "sym/expr_standin.h"

#include <cstring>
#include <string>

#include "cexpr.h"
#include "exprclass.h"
#include "exprsyms.h"
#include "exprtext.h"
#include "interpass.h"

namespace Expr {
namespace {
// Turns expression text into a compiled record and runs such a record on the stack machine. A
// syntax is selected first, then Compile makes the record, Evaluate runs it and Free releases it.
// After a success Compile leaves the interpass data in place, and Evaluate releases it once the
// code has run.
std::string ex_error;
}

void UseC() { ExprSyms::SetCurrentModule(0, ExprAddrKind == 3 ? 3 : 4); }
void UseModula2() { ExprSyms::SetCurrentModule(1, ExprAddrKind == 3 ? 3 : 4); }
void UsePascal() { ExprSyms::SetCurrentModule(3, ExprAddrKind == 3 ? 3 : 4); }
const char* LastError() { return ex_error.c_str(); }

void Compile(int high, const char* text, bool* ok, CompiledExprRec** out) {
  *out = nullptr;
  std::string t;
  for (int i = 0; text && i <= high && text[i]; ++i) t += text[i];
  ex_error.clear();
  // Empty text counts as success but gives no record, so a caller must test the record as well as
  // ok.
  if (t.empty()) {
    *ok = true;
    return;
  }
  ExprSyms::BeginParse();
  ExprMachine::InitInterpass();
  try {
    ExprMachine::InitCode();
    bool parsed = ExprSyms::ParseByLanguage(t.c_str());
    bool generated = false;
    if (parsed) CExpr::GenerateCode(&generated, out);
    ExprMachine::FreeCode();
    if (*out) {
      (*out)->text = new char[t.size() + 1];
      memcpy((*out)->text, t.c_str(), t.size() + 1);
    }
    ExprSyms::EndParse();
    *ok = parsed && generated;
  } catch (const CExpr::AbortError& e) {
    // The exception skipped the normal clean-up, so each stage is closed here, along with a record
    // the generator may already have stored.
    ex_error = e.what();
    ExprMachine::FreeCode();
    ExprMachine::FreeInterpass();
    ExprText::Stop();
    ExprSyms::EndParse();
    Free(out);
    *ok = false;
  }
}

void Evaluate(const CompiledExprRec* rec, ValueRec* value, bool* ok) {
  ExprMachine::EnterEvaluation();
  ExprMachine::ResetStack();
  bool ran = false;
  ExprMachine::Run(rec, &ran);
  ExprMachine::FreeInterpass();
  if (!ran) {
    *ok = false;
    ExprMachine::LeaveEvaluation();
    return;
  }
  ValueRec v;
  v.kind = rec ? rec->resultType.kind : 0;
  uint16_t size = rec ? CExpr::SizeOf(rec->resultType) : 0;
  uint8_t k = v.kind;
  ExprClass::Shape set;
  bool isSet = k == 1 && ExprClass::IsSet(rec->resultType, &set);
  if (isSet) size = uint16_t(set.size);
  if (isSet && size > sizeof v.bytes) {
    // a set too large for the value record: its words dropped, the value left empty
    ExprMachine::Drop(uint16_t((size + 1) / 2));
  } else if (!isSet && (k == 1 || k == 29 || k == 30 || k == 31 || k == 36 || k == 46)) {
    // addresses, procedures known by their address alone, and records, which the code leaves as
    // their address
    ExprMachine::PopAddress(&v.pointer);
  } else if (size == 1 && !isSet) {
    uint16_t b = 0;
    ExprMachine::PopByte(&b);
    v.bytes[0] = uint8_t(b);
  } else if (size > 0) {
    // The low word is on top of the stack: 12345678h pops as 5678h, then 1234h, and is stored as
    // 78 56 34 12. An odd size takes a whole last word, and a one-byte set also comes here and
    // pops a word.
    uint16_t w[5] = {};
    int words = (size + 1) / 2;
    for (int i = 0; i < words; ++i) ExprMachine::PopWord(&w[i]);
    for (int i = 0; i < words; ++i) {
      v.bytes[2 * i] = uint8_t(w[i]);
      v.bytes[2 * i + 1] = uint8_t(w[i] >> 8);
    }
  }
  // Tested after the pops and before value is written, so a failed run leaves the caller's value
  // as it was.
  if (ExprMachine::ErrorFlag()) {
    *ok = false;
    ExprMachine::LeaveEvaluation();
    return;
  }
  v.invalid = false;
  *value = v;
  *ok = true;
  ExprMachine::LeaveEvaluation();
}

void Free(CompiledExprRec** rec) {
  if (!rec || !*rec) return;
  delete[] (*rec)->code;
  delete[] (*rec)->data;
  delete[] (*rec)->text;
  delete *rec;
  *rec = nullptr;
}
}  // namespace Expr
