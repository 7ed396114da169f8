// The expression interface (sym/expr.h) over the expression evaluator's parsers, code generator
// and stack machine. Compile errors unwind to the recovery point here by an exception.
#include "sym/expr.h"

#include <cstring>
#include <string>

#include "cexpr.h"
#include "dbg/kernel.h"
#include "exprclass.h"
#include "exprsyms.h"
#include "exprtext.h"
#include "interpass.h"
#include "sym/typeinfo.h"

namespace Expr {
namespace {
struct ExprState {
  std::string error;
  uint8_t syntax = 0;
  MenuCheck menuCheck = nullptr;
};
ExprState& Ex() {
  static ExprState s;
  return s;
}

void ExSelect(uint8_t syntax) {
  Ex().syntax = syntax;
  ExprSyms::SetCurrentModule(syntax, ExprAddrKind == 3 ? 3 : 4);
  CheckLanguageMenu();
}

// The kind the result is classified by: a record's own kind (structure, union, class, array,
// set, member pointer), a procedure type turned into a procedure value for good.
uint8_t ExResultKind(CompiledExprRec* rec) {
  uint8_t kind = rec->resultType.kind;
  if (kind == 2) {
    rec->resultType.kind = 30;
    return 30;
  }
  if (kind != 1) return kind;
  ExprClass::Shape shape;
  if (!ExprClass::ShapeOf(rec->resultType, &shape) || shape.kind == 0) return 1;
  return shape.kind;
}

uint16_t ExPopItem(bool lowByte) {
  uint16_t w = 0;
  if (lowByte) ExprMachine::PopByte(&w);
  else ExprMachine::PopWord(&w);
  return w;
}

// n 16-bit items, the deepest first in the bytes (the machine pushes values low word last).
void ExPopItems(int n, uint8_t* bytes) {
  uint16_t w[10] = {};
  for (int i = 0; i < n && i < 10; ++i) ExprMachine::PopWord(&w[i]);
  for (int i = 0; i < n && i < 10; ++i) {
    bytes[2 * i] = uint8_t(w[i]);
    bytes[2 * i + 1] = uint8_t(w[i] >> 8);
  }
}
}  // namespace

void UseC() { ExSelect(0); }
void UseModula2() { ExSelect(1); }
void UsePascal() { ExSelect(3); }
uint8_t Syntax() { return Ex().syntax; }
void SetMenuCheck(MenuCheck check) { Ex().menuCheck = check; }
void CheckLanguageMenu() {
  if (!Ex().menuCheck) return;
  Ex().menuCheck(401, Ex().syntax == 0);
  Ex().menuCheck(402, Ex().syntax == 1);
  Ex().menuCheck(403, Ex().syntax == 3);
}
const char* LastError() { return Ex().error.c_str(); }

void Compile(int high, const char* text, bool* ok, CompiledExprRec** out) {
  *out = nullptr;
  std::string t;
  for (int i = 0; text && i <= high && text[i]; ++i) t += text[i];
  Ex().error.clear();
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
    // the caller gets a record only with success
    if (!*ok) Free(out);
  } catch (const CExpr::AbortError& e) {
    Ex().error = e.what();
    ExprMachine::FreeCode();
    ExprMachine::FreeInterpass();
    ExprText::Stop();
    ExprSyms::EndParse();
    Free(out);
    *ok = false;
  }
}

void Evaluate(CompiledExprRec* rec, bool* ok, ValueFmt::ValueRec* v) {
  *ok = false;
  if (!rec) return;
  ExprMachine::EnterEvaluation();
  ExprMachine::ResetStack();
  bool ran = false;
  ExprMachine::Run(rec, &ran);
  ExprMachine::FreeInterpass();
  if (!ran) {
    ExprMachine::LeaveEvaluation();
    return;
  }
  ValueFmt::ValueRec r = *v;
  ExprClass::Shape set;
  const bool isSet = ExprClass::IsSet(rec->resultType, &set);
  const uint8_t kind = isSet ? 26 : ExResultKind(rec);
  TypeInfo::Classify(kind, &r.valueClass, &r.display);
  const ExprTypeDesc& type = rec->resultType;
  if (kind == 43 && type.low < 0) r.display = 4;  // a field of a signed type, in signed decimal
  if (isSet && set.size > 2) {
    // a set wider than one word: its words into bytes, as far as they go
    const int words = int((set.size + 1) / 2);
    if (set.size <= sizeof r.bytes) ExPopItems(words, r.bytes);
    else ExprMachine::Drop(uint16_t(words));
  } else {
    switch (r.valueClass) {
      case 0: r.value = ExPopItem(true); break;
      case 1: r.value = ExPopItem(false); break;
      case 2: {
        uint16_t w[2] = {};
        ExprMachine::PopLong(w);
        r.value = uint32_t(w[0]) | uint32_t(w[1]) << 16;
        break;
      }
      case 4: ExPopItems(4, r.bytes); break;
      case 5: ExPopItems(5, r.bytes); break;
      case 6:
        r.value = ExPopItem(CExpr::SizeOf(type) == 1);
        // an enumeration names its constants through its field list (kept in the descriptor's
        // index), in the current module; a truth value has none
        r.module = 0;
        r.fieldListPos = type.kind == 32 ? type.index : 0;
        r.bound1 = uint16_t(type.low);
        r.bound2 = uint16_t(type.kind == 32 ? uint32_t(type.low) >> 16 : uint32_t(type.high));
        break;
      case 7: case 8: case 9: case 11: case 13: case 14: case 21: case 33: case 35:
        // the evaluator leaves every pointer, near ones included, as a whole address
        ExprMachine::PopAddress(&r.target);
        break;
      case 19: {
        ExprMachine::PopAddress(&r.where);
        uint16_t length = 0, offset = 0;
        if (Kernel::CheckDataAccess(r.where, 4) == 0) {
          Kernel::ReadWord(r.where, &length);
          dbg::TargetAddrRec at = r.where;
          at.offset += 2;
          Kernel::ReadWord(at, &offset);
        }
        r.count = length;
        r.target = dbg::MakeAddr(ExprAddrKind == 3 ? dbg::AddrSegmented : dbg::AddrFlat, r.where.segment, offset);
        break;
      }
      case 22: {
        ExprMachine::PopAddress(&r.where);
        ExprClass::Shape array;
        if (ExprClass::ShapeOf(type, &array)) {
          uint8_t elemKind = array.element.kind;
          if (elemKind == 1) {
            ExprClass::Shape elem;
            if (ExprClass::ShapeOf(array.element, &elem) && elem.kind) elemKind = elem.kind;
          }
          TypeInfo::Classify(elemKind, &r.elemClass, &r.elemDisplay);
        }
        break;
      }
      case 32: ExprMachine::PopAddress(&r.target); break;
      default: break;
    }
  }
  if (ExprMachine::ErrorFlag()) {
    ExprMachine::LeaveEvaluation();
    return;
  }
  // a number's bytes as well, little-endian, for the callers that show a value's raw bytes (a
  // set wider than a word has only those)
  if (!(isSet && set.size > 2) && (r.valueClass <= 2 || r.valueClass == 6))
    for (int i = 0; i < 4; ++i) r.bytes[i] = uint8_t(r.value >> (8 * i));
  r.invalid = 0;
  *v = r;
  *ok = true;
  ExprMachine::LeaveEvaluation();
}

bool EvaluateText(const std::string& text, std::string* shown) {
  CompiledExprRec* rec = nullptr;
  bool ok = false;
  Compile(int(text.size()) - 1, text.c_str(), &ok, &rec);
  std::string raw;
  if (ok && rec) {
    ValueFmt::ValueRec v;
    Evaluate(rec, &ok, &v);
    if (ok) ValueFmt::ResultText(v, 80, &raw);
    else raw = ExprMachine::ErrorText();
  } else {
    ok = false;
    raw = LastError();
  }
  Free(&rec);
  shown->clear();
  for (char ch : raw)
    if (static_cast<unsigned char>(ch) >= 32) *shown += ch;
  return ok;
}

bool IsTrue(CompiledExprRec* rec) {
  ValueFmt::ValueRec v;
  bool ok = false;
  Evaluate(rec, &ok, &v);
  return ok && Truth(v);
}

bool Truth(const ValueFmt::ValueRec& v) {
  auto anyBit = [&](int n) {
    for (int i = 0; i < n; ++i)
      if (v.bytes[i]) return true;
    return false;
  };
  switch (v.valueClass) {
    case 0: case 1: case 2: case 6: return v.value != 0;
    case 4: return anyBit(8);
    case 5: return anyBit(10);
    case 7: case 8: case 9: case 13: case 14: case 33:
      // a flat address is its offset: the selector beside it says nothing about null
      if (v.target.tag == dbg::AddrFlat) return v.target.offset != 0;
      return v.target.segment != 0 && v.target.offset != 0;
    default: return false;
  }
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
