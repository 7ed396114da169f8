// The C emit step and operand type check (cexpr.h): operand checks, the common type of arithmetic
// operators, the conversion nodes placed under the operands, pointer scaling and the result type.
// The program's own types (exprclass.h): structure, union and class records, arrays, pointers and
// member pointers by type index: members, block comparison and assignment, elements and pointer
// steps, members through member pointers, and the operators a class overloads with its own
// operator functions.
#include <cstring>
#include <string>

#include "cexpr.h"
#include "exprsyms.h"
#include "exprclass.h"

namespace CExpr {
namespace {

ExprTypeDesc ck_rememberedAddressType = ExprTypes::OfKind(23);

bool IsPointerLike(const ExprTypeDesc& t) { return t.kind == 36; }
bool IsRecord(const ExprTypeDesc& t) { return ExprClass::IsRecord(t); }
bool SameRecord(const ExprTypeDesc& a, const ExprTypeDesc& b) {
  return IsRecord(a) && IsRecord(b) && ExprClass::SameType(a, b);
}
// The target of a pointer: a kind it was built from, or a type of the program.
bool PointerTarget(const ExprTypeDesc& p, ExprTypeDesc* out) { return ExprClass::PointerTarget(p, out); }
// The 64-bit integers (kinds 9 and 10) are no scalars here: they load and store whole, but the
// machine has no 64-bit integer arithmetic, comparison or conversion for an operator.
bool IsScalar(const ExprTypeDesc& t) {
  return (t.kind >= 3 && t.kind <= 29 && t.kind != 26 && t.kind != 9 && t.kind != 10) || t.kind == 32 ||
         t.kind == 43 || IsPointerLike(t);
}
bool IsSizeable(const ExprTypeDesc& t) {
  uint8_t k = t.kind;
  return k == 1 || (k >= 3 && k <= 8) || k == 11 || k == 12 || (k >= 17 && k <= 19) || k == 23 || k == 24 ||
         k == 26 || (k >= 29 && k <= 34) || (k >= 36 && k <= 42) || k == 44;
}
bool IsCompatible(const ExprTypeDesc& t, uint8_t target) {
  uint8_t k = t.kind;
  bool byteSized = k == 3 || k == 4 || k == 23;
  bool wordSized = k == 5 || k == 6 || k == 24;
  bool longSized = k == 7 || k == 8 || k == 29 || k == 30 || k == 36 || k == 43;
  if (byteSized) return target == 3 || target == 4;
  if (wordSized) return target == 5 || target == 6;
  if (longSized) return target == 7 || target == 8 || target == 29 || target == 30 || target == 43 || target == 36;
  return k == target;
}
bool IsAssignable(const ExprTypeDesc& s, const ExprTypeDesc& t) {
  static const uint8_t kSources[] = {3, 4, 5, 6, 7, 8, 11, 12, 13, 23, 24, 29, 30, 36, 43};
  static const uint8_t kTargets[] = {3, 4, 5, 6, 7, 8, 11, 12, 13, 29, 30, 43};
  bool src = false, dst = IsPointerLike(t);
  for (uint8_t k : kSources) src = src || s.kind == k;
  for (uint8_t k : kTargets) dst = dst || t.kind == k;
  if (src) return dst;
  return s.kind == t.kind;
}

bool IsArithmetic(const ExprTypeDesc& t) {
  const uint8_t k = t.kind;
  return (k >= 3 && k <= 8) || (k >= 11 && k <= 13) || k == 17 || k == 23;
}

// The usual arithmetic conversions of a 32-bit C compiler: a real type wins (the longer one),
// every integer type narrower than int is promoted to int, and unsigned int wins over int.
ExprTypeDesc Balance32(const ExprTypeDesc& r, const ExprTypeDesc& l) {
  for (uint8_t real : {13, 12, 11})
    if (r.kind == real || l.kind == real) return r.kind == real ? r : l;
  if (r.kind == 7 || l.kind == 7) return ExprTypes::OfKind(7);
  return ExprTypes::OfKind(8);
}

ExprTypeDesc BalanceTypes(const ExprTypeDesc& r, const ExprTypeDesc& l) {
  if (ExprAddrKind == 4 && IsArithmetic(r) && IsArithmetic(l)) return Balance32(r, l);
  if (r.kind == 12) return r;
  if (l.kind == 12) return l;
  if (r.kind == 13) return r;
  if (l.kind == 13) return l;
  if (r.kind == 7 || r.kind == 29 || IsPointerLike(r)) return r;
  if (l.kind == 7 || l.kind == 29 || IsPointerLike(l)) return l;
  if (r.kind == 8) return r;
  if (l.kind == 8) return l;
  return r;
}

// The overload the last check found: 0 none, 1 a unary operator function, 2 a binary one.
int ck_overload = 0;
ExprSymRec ck_operatorSym;

const char* OperatorText(uint8_t code) {
  switch (code) {
    case 8: case 31: return "+";
    case 9: case 32: return "-";
    case 3: return "*";
    case 4: return "/";
    case 5: return "%";
    case 50: return "^";
    case 52: return "&";
    case 53: return "|";
    case 51: return "~";
    case 6: return "!";
    case 13: return ">";
    case 15: return "<";
    case 14: return ">=";
    case 16: return "<=";
    case 38: return "<<";
    case 37: return ">>";
    case 1: return "&&";
    case 10: return "||";
    default: Fail(15);
  }
}

bool IsClass(const ExprTypeDesc& t) { return ExprClass::IsClass(t); }

// An operator function of the right operand's class, the left operand (when there is one) being of
// the same class; false when the operands are not such objects, "No Overloaded operator" when the
// class has no such function.
bool FindOperatorOverload(const ExprTypeDesc& right, const ExprTypeDesc* left, uint8_t code) {
  if (!IsClass(right) || (left && !(IsClass(*left) && ExprClass::SameType(*left, right)))) return false;
  std::string name = std::string("operator") + OperatorText(code);
  ExprSymRec s;
  if (!ExprSyms::FindMember(right, name.c_str(), &s) || s.symClass != 5) Fail(31);
  ck_operatorSym = s;
  return true;
}

InterpassNode Peek(int depth) {
  InterpassNode n;
  Interpass::PeekNode(uint16_t(depth), &n);
  return n;
}

// A conversion node on the top operand.
void ConvertTop(const ExprTypeDesc& to) { Interpass::Emit(89, to); }
// A conversion node on the operand below the top: the top is taken off and put back.
void ConvertLeft(const ExprTypeDesc& to) {
  uint16_t right = Interpass::PopNode();
  Interpass::Emit(89, to);
  Interpass::PushNode(right);
}

// The base symbol of an operand: first-operand links down to a symbol or constant node.
ExprSymRec OperandBaseSymbol(int depth) {
  InterpassNode n = Peek(depth);
  for (int guard = 0; guard < 1000; ++guard) {
    if (n.code == 30) return n.sym;
    if (n.code == 74 || n.code == 75 || n.code == 77 || n.code == 78 || n.code == 79 || n.code == 80 ||
        n.code == 81 || n.code == 82 || n.code == 94) {
      ExprSymRec s;
      s.symClass = 0;
      return s;
    }
    if (n.operand[0] == 0) Fail(31);
    Interpass::Get(n.operand[0], &n);
  }
  Fail(31);
}

uint16_t TargetSize(uint8_t kind) {
  switch (kind) {
    case 3: case 4: case 17: case 23: return 1;
    case 5: case 6: case 24: case 26: return 2;
    case 7: case 8: case 11: case 29: case 30: case 31: case 43: return 4;
    case 12: return 8;
    case 13: return 10;
    default: return 1;
  }
}

bool IsPostfixStep(const InterpassNode& n) { return n.code == 34 || n.code == 36; }

ExprTypeDesc CheckOperands(uint8_t code) {
  ExprTypeDesc result;
  switch (code) {
    case 6: case 31: case 32: case 51: {
      ExprTypeDesc t = Peek(1).type;
      if (!IsScalar(t) && FindOperatorOverload(t, nullptr, code)) {
        ck_overload = 1;
        return ExprTypes::OfKind(ck_operatorSym.type.targetKind);
      }
      if (!IsScalar(t)) Fail(15);
      if (code == 6) return ExprTypes::OfKind(17);
      if (code == 32) {
        ExprTypeDesc r = t;
        if (t.kind == 5) r.kind = 6;
        else if (t.kind == 3) r.kind = 4;
        else if (t.kind == 7) r.kind = 8;
        else if (!(t.kind == 1 || t.kind == 4 || t.kind == 6 || t.kind == 8 || t.kind == 11 || t.kind == 12)) Fail(15);
        return r;
      }
      return t;
    }
    case 56: {
      ExprSymRec base = OperandBaseSymbol(1);
      if (base.symClass == 1 || base.symClass == 12) Fail(17);
      ck_rememberedAddressType = Peek(1).type;
      return ExprTypes::OfKind(29);
    }
    case 1: case 2: case 3: case 4: case 5: case 8: case 9: case 10: case 13: case 14: case 15: case 16:
    case 37: case 38: case 50: case 52: case 53: case 11: case 12:
    case 39: case 40: case 41: case 42: case 43: case 44: case 45: case 46: case 47: case 48: case 49: {
      ExprTypeDesc r = Peek(1).type, l = Peek(2).type;
      bool overloadable = !(code == 11 || code == 12 || (code >= 39 && code <= 49));
      if (overloadable && (!IsScalar(r) || !IsScalar(l)) && FindOperatorOverload(r, &l, code)) {
        ck_overload = 2;
        return ExprTypes::OfKind(ck_operatorSym.type.targetKind);
      }
      if (code >= 11 && code <= 16 && SameRecord(l, r)) return ExprTypes::OfKind(17);
      if (!IsScalar(r) || !IsScalar(l)) Fail(15);
      if ((code == 11 || code == 12 || (code >= 39 && code <= 49)) && IsPostfixStep(Peek(2))) Fail(8);
      if (code == 1 || code == 10) return ExprTypes::OfKind(17);
      if (code >= 11 && code <= 16) {
        if (ExprAddrKind == 4 && IsArithmetic(l) && IsArithmetic(r)) {
          // Both sides in their common type (so a real compares as a real).
          ExprTypeDesc common = Balance32(r, l);
          if (l.kind != common.kind) ConvertLeft(common);
          if (r.kind != common.kind) ConvertTop(common);
        } else if (l.kind != r.kind) {
          ConvertLeft(r);
        }
        return ExprTypes::OfKind(17);
      }
      if (code == 37 || code == 38 || code == 44 || code == 45) {
        if (r.kind != 6) ConvertTop(ExprTypes::OfKind(6));
        return l;
      }
      if (code >= 39 && code <= 49) {
        if (r.kind != l.kind) ConvertTop(l);
        return l;
      }
      result = BalanceTypes(r, l);
      if (l.kind != result.kind) ConvertLeft(result);
      if (r.kind != result.kind) ConvertTop(result);
      return result;
    }
    case 57: {
      ExprTypeDesc r = Peek(1).type, l = Peek(2).type;
      if (!IsAssignable(r, l) || (l.kind == 1 && !SameRecord(l, r))) Fail(15);
      if (IsPostfixStep(Peek(2))) Fail(8);
      if (r.kind != l.kind) ConvertTop(l);
      return l;
    }
    case 27: {
      ExprTypeDesc r = Peek(1).type, l = Peek(2).type;
      if (!(IsCompatible(r, 5) || IsCompatible(r, 7)) || !(IsCompatible(l, 5) || IsCompatible(l, 7))) Fail(15);
      ck_rememberedAddressType = r;
      return ExprTypes::OfKind(29);
    }
    case 55: {
      if (!IsSizeable(Peek(1).type)) Fail(18);
      return ExprTypes::OfKind(5);
    }
    case 33: case 34: case 35: case 36: {
      InterpassNode n = Peek(1);
      if (IsPostfixStep(n)) Fail(8);
      if (ExprClass::IsMemberPointer(n.type)) Fail(35);
      // a step needs a scalar (a record, an array or a 64-bit integer has no "+ 1")
      if (!IsScalar(n.type)) Fail(15);
      return n.type;
    }
    case 88: {
      ExprTypeDesc idx = Peek(1).type;
      if (idx.kind == 5 || idx.kind == 6) ConvertTop(ExprTypes::OfKind(7));
      else if (idx.kind != 7 && idx.kind != 8) Fail(15);
      ExprTypeDesc a = Peek(2).type, target;
      ExprClass::Shape array;
      if (ExprClass::ShapeOf(a, &array) && array.kind == 39) return array.element;
      if (PointerTarget(a, &target)) return target;
      Fail(15);
    }
    case 29: {
      ExprTypeDesc t = Peek(1).type, target;
      if (t.kind == 29) return ck_rememberedAddressType;
      if (PointerTarget(t, &target)) return target;
      Fail(33);
    }
    case 26:
      if (!IsRecord(Peek(2).type)) Fail(34);
      return Peek(1).type;
    case 64: {
      // object .* member pointer: the member pointer's class must be the object's class
      ExprTypeDesc mp = Peek(1).type, object = Peek(2).type;
      ExprClass::Shape pointer, record;
      if (!ExprClass::ShapeOf(mp, &pointer) || pointer.kind != 64) Fail(27);
      if (!ExprClass::ShapeOf(object, &record) || !(record.kind == 37 || record.kind == 38 || record.kind == 65))
        Fail(26);
      if (record.fieldList != pointer.fieldList) Fail(13);
      return pointer.element;  // with its bounds as the symbol reader set them
    }
    case 86: {
      ExprTypeDesc f = Peek(2).type;
      if (f.kind == 2) return ExprTypes::OfKind(f.targetKind);
      if (f.kind == 30 || f.kind == 46) return ExprTypes::OfKind(6);
      Fail(16);
    }
    case 18: case 84: case 85: return Peek(1).type;
    case 54: return Peek(2).type;
    case 62: return Peek(2).type;
    case 63: {
      // The conditional's value has the common type of its two arms (each arm is converted to it
      // when the code is made).
      ExprTypeDesc second = Peek(1).type;
      InterpassNode first = Peek(2), arm;
      if (first.operand[1] == 0) return second;
      Interpass::Get(first.operand[1], &arm);
      if (IsArithmetic(arm.type) && IsArithmetic(second) && arm.type.kind != second.kind)
        return BalanceTypes(second, arm.type);
      return second;
    }
    default: return Peek(1).type;
  }
}

}  // namespace

void ResetRememberedAddressType() { ck_rememberedAddressType = ExprTypes::OfKind(23); }

void Emit(uint8_t code) {
  ck_overload = 0;
  ExprTypeDesc result = CheckOperands(code);
  if (ck_overload) {
    // a call of the class's operator function instead of the operator
    if (ck_overload == 2) Interpass::Emit(91, result);
    Interpass::EmitSymbol(ck_operatorSym);
    Interpass::Emit(73, ck_operatorSym.type);
    Interpass::Emit(ck_overload == 2 ? 72 : 71, result);
    return;
  }
  ExprTypeDesc copy = result;
  if (copy.kind == 11) copy.kind = 12;
  ExprTypeDesc target;
  if ((code == 8 || code == 9) && PointerTarget(result, &target)) {
    // a pointer built from a kind steps by that kind's size, a pointer of the program by its
    // target type's
    uint16_t scale = result.byKind == 1 ? TargetSize(result.targetKind) : uint16_t(SizeOf(target));
    if (scale != 1) {
      Interpass::EmitInt32(scale);
      Interpass::Emit(3, result);
    }
  }
  Interpass::Emit(code, result);
  if (result.kind != copy.kind) Interpass::Emit(89, copy);
}

uint16_t SizeOf(const ExprTypeDesc& t) {
  switch (t.kind) {
    case 3: case 4: case 17: case 20: case 23: case 32: return 1;
    case 5: case 6: case 18: case 21: case 24: case 26: return 2;
    case 7: case 8: case 11: case 19: case 22: case 43: return 4;
    case 29: case 30: case 31: case 36: return ExprAddrKind == 3 ? 4 : 6;
    case 9: case 10: case 12: return 8;
    case 13: return 10;
    case 1: return uint16_t(ExprClass::SizeOf(t));
    default: return 0;
  }
}

}  // namespace CExpr
