// The program's own types and the class member search (exprclass.h).
#include "exprclass.h"

#include <cstring>
#include <string>
#include <vector>

#include "cexpr.h"
#include "sym/classinfo.h"
#include "sym/fileio.h"
#include "sym/symread.h"

namespace ExprClass {
namespace {

// The class at pos as the class information of the current symbol file has it.
bool XcClass(uint32_t pos, ClassInfo::ClassRec* out) {
  return ClassInfo::GetClass(pos, out);
}
bool XcIsBase(const ClassInfo::Member& m) { return m.memberKind == ClassInfo::kBase; }
bool XcIsVirtualBase(const ClassInfo::Member& m) {
  return m.memberKind == ClassInfo::kVirtualBase || m.memberKind == ClassInfo::kIndirectVirtualBase;
}

uint32_t XcPosOf(uint16_t index) {
  uint32_t pos = 0;
  SymRead::TypePosition(index, &pos);
  return pos;
}

void XcSymName(ExprSymRec* s, const std::string& name) {
  memset(s->name, 0, sizeof s->name);
  strncpy(s->name, name.c_str(), 32);
}

// The name a search looks for: a plain member name, or, inside a class type name, the name as
// that class scopes it. A member function's name is compared up to its "(", and a destructor's
// ("~" after the last "::") matches only a destructor.
struct XcWanted {
  std::string name;   // as written after the last "::" of a qualified text, or the plain name
  std::string scope;  // the qualified name of the class type name the search runs inside; "" when none
  bool Destructor() const { return !name.empty() && name[0] == '~'; }
};

std::string XcUpToParen(const std::string& s) { return s.substr(0, s.find('(')); }

bool XcMatches(const XcWanted& w, const ClassInfo::ClassRec& cls, const ClassInfo::Member& m) {
  if (m.name.empty()) return false;
  if (w.Destructor() != m.IsDestructor()) return false;
  if (w.scope.empty()) return m.name == w.name;
  std::string wanted = ClassInfo::ScopedName(w.scope, w.name);
  std::string full = ClassInfo::ScopedMemberName(cls, m);
  if (m.memberKind == ClassInfo::kMethod) full = XcUpToParen(full);
  // the member as its declaring class names it, then as the class the search runs inside names it
  // (a member of a base class)
  return full == wanted || ClassInfo::ScopedName(w.scope, m.name) == wanted;
}

// Where a part of an object lies: at `offset` in the object, or, inside a virtual base, at
// `offset` in that base's part, which the object's virtual-base table places: the table pointer
// at `tableAt` in the object and the base's entry at `entry` in the table.
struct XcPart {
  uint32_t offset = 0;
  bool inVirtual = false;
  uint32_t tableAt = 0, entry = 0;
};

// The place of a virtual base (a virtual or indirect virtual base link of a class part at `part`):
// the table entries are of the address size, the link's index counting them.
XcPart XcVirtualPart(const XcPart& part, const ClassInfo::Member& link) {
  XcPart v;
  v.inVirtual = true;
  v.tableAt = part.offset + uint32_t(link.offset);
  v.entry = link.tableIndex * (ExprAddrKind == 3 ? 2u : 4u);
  return v;
}

// The record of the class at pos, or of one of its bases, named `wanted`, and where it lies in the
// object. Plain bases are searched before virtual ones; a virtual base within a virtual base is
// reached through the outer class's own link to it (an indirect virtual base), not through the
// inner base's table.
bool XcFindClass(uint32_t pos, const std::string& wanted, XcPart* part, uint32_t* found, int depth) {
  ClassInfo::ClassRec cls;
  if (depth > 16 || !XcClass(pos, &cls)) return false;
  if (cls.name == wanted) {
    *found = pos;
    return true;
  }
  for (const ClassInfo::Member& m : cls.members) {
    if (!XcIsBase(m)) continue;
    XcPart at = *part;
    at.offset += uint32_t(m.offset);
    if (XcFindClass(XcPosOf(m.type), wanted, &at, found, depth + 1)) {
      *part = at;
      return true;
    }
  }
  if (part->inVirtual) return false;
  for (const ClassInfo::Member& m : cls.members) {
    if (!XcIsVirtualBase(m)) continue;
    XcPart at = XcVirtualPart(*part, m);
    if (XcFindClass(XcPosOf(m.type), wanted, &at, found, depth + 1)) {
      *part = at;
      return true;
    }
  }
  return false;
}

// The virtual-table pointer's offset in a class object and the entry offset of a virtual method
// named `name` that the class or a base introduced; false when none introduces it.
bool XcVirtualPlace(uint32_t pos, const std::string& name, uint32_t base, uint32_t* tableAt, uint32_t* entry,
                    int depth) {
  ClassInfo::ClassRec cls;
  if (depth > 16 || !XcClass(pos, &cls)) return false;
  for (const ClassInfo::Member& m : cls.members) {
    if (m.name == name && m.IntroducesEntry()) {
      *tableAt = base;
      *entry = m.tableIndex;
      return true;
    }
  }
  for (const ClassInfo::Member& m : cls.members)
    if (XcIsBase(m) && XcVirtualPlace(XcPosOf(m.type), name, base + uint32_t(m.offset), tableAt, entry, depth + 1))
      return true;
  return false;
}

// The member `w` of the class part at pos (at `base` in the object) or of its bases; *declaring
// receives the name of the class that declares it.
bool XcFindIn(uint32_t pos, const XcWanted& w, uint32_t base, ExprSymRec* out, std::string* declaring,
              int depth) {
  ClassInfo::ClassRec cls;
  if (depth > 16 || !XcClass(pos, &cls)) return false;
  for (const ClassInfo::Member& m : cls.members) {
    if (!XcMatches(w, cls, m)) continue;
    ExprSymRec s;
    XcSymName(&s, m.name);
    switch (m.memberKind) {
      case ClassInfo::kData:
        s.symClass = 4;
        s.type = FromTypeIndex(m.type);
        s.location = dbg::MakeAddr(ExprAddrKind == 3 ? dbg::AddrSegmented : dbg::AddrFlat, 0,
                                   base + uint32_t(m.offset));
        break;
      case ClassInfo::kStaticData: {
        // a static member lives at the address of its global symbol "Class::name"
        std::string global = ClassInfo::ScopedName(cls.name, m.name);
        TypeInfo::TypeRef t;
        int kind = 0;
        // one without storage of its own has no value to show
        if (!SymRead::FindGlobalSymbol(0, global.c_str(), &s.location, &t, &kind)) CExpr::Fail(38);
        s.symClass = 4;
        s.flags = 2;
        s.type = FromTypeIndex(m.type);
        break;
      }
      case ClassInfo::kMethod: {
        std::string full = ClassInfo::ScopedName(cls.name, m.name);
        uint32_t namePos = 0;
        if (!SymRead::FindProcByName(full.size(), full.c_str(), m.type, 1, &s.start, &namePos)) {
          // the procedure's record may carry a type index of its own for the method's type
          TypeInfo::TypeRef procType;
          int procKind = -1;
          dbg::TargetAddrRec at;
          if (SymRead::FindGlobalSymbol(0, full.c_str(), &at, &procType, &procKind) && procKind == 0) s.start = at;
        }
        s.symClass = 5;
        s.type = FromTypeIndex(m.type);
        s.location = s.start;
        if (m.IsVirtualMethod()) {
          uint32_t tableAt = 0, entry = m.tableIndex;
          if (!XcVirtualPlace(pos, m.name, base, &tableAt, &entry, 0)) tableAt = base;
          s.isVirtual = 1;
          s.virtualInfo[0] = uint16_t(tableAt);
          s.virtualInfo[1] = uint16_t(entry);
          s.virtualInfo[2] = 0;
        } else if (s.start.offset == 0 && s.start.segment == 0) {
          // a method without code of its own (expanded where it is called)
          CExpr::Fail(36);
        }
        break;
      }
      case ClassInfo::kNestedType: {
        // a class type name (7) or a structure's or union's (8)
        s.type = FromTypeIndex(m.type);
        Shape shape;
        if (!ShapeOf(s.type, &shape) || !(shape.kind == 37 || shape.kind == 38 || shape.kind == 65)) continue;
        s.symClass = shape.kind == 65 ? 7 : 8;
        break;
      }
      default:
        continue;
    }
    *out = s;
    *declaring = cls.name;
    return true;
  }
  // the members of the base classes, each at the base's offset in the object
  for (const ClassInfo::Member& m : cls.members)
    if (XcIsBase(m) && XcFindIn(XcPosOf(m.type), w, base + uint32_t(m.offset), out, declaring, depth + 1))
      return true;
  // the data members of virtual bases, direct or indirect: the base lies where the object's
  // virtual-base table says (the table pointer at its offset in the object; the base's entry holds
  // its distance from the table pointer). A member that lies in a virtual base of the virtual base
  // is taken from this class's own link to that inner base, an indirect virtual base.
  XcPart here;
  here.offset = base;
  for (const ClassInfo::Member& m : cls.members) {
    if (!XcIsVirtualBase(m)) continue;
    ExprSymRec s;
    std::string cls2;
    if (!XcFindIn(XcPosOf(m.type), w, 0, &s, &cls2, depth + 1)) continue;
    if (s.symClass == 4 && !(s.flags & 2)) {
      if (s.isVirtual) continue;
      XcPart v = XcVirtualPart(here, m);
      s.isVirtual = 2;
      s.virtualInfo[0] = uint16_t(v.tableAt);
      s.virtualInfo[1] = uint16_t(v.entry);
    }
    *out = s;
    *declaring = cls2;
    return true;
  }
  return false;
}

// The member `name` of the class part `part` of the object (at pos): inside a virtual base, a data
// member is reached through the object's virtual-base table.
bool XcFindInPart(uint32_t pos, const std::string& name, const XcPart& part, ExprSymRec* out,
                  std::string* declaring) {
  ExprSymRec s;
  if (!XcFindIn(pos, XcWanted{name, ""}, part.offset, &s, declaring, 0)) return false;
  if (part.inVirtual && s.symClass == 4 && !(s.flags & 2)) {
    if (s.isVirtual) return false;  // in a virtual base of the virtual base
    s.isVirtual = 2;
    s.virtualInfo[0] = uint16_t(part.tableAt);
    s.virtualInfo[1] = uint16_t(part.entry);
  }
  *out = s;
  return true;
}

}  // namespace

ExprTypeDesc FromRecord(uint32_t pos) {
  ExprTypeDesc t;
  SymRead::TypeDescRec d;
  if (!pos || !SymRead::CurrentFile()) {
    t.kind = 28;
    return t;
  }
  uint32_t back = SymRead::CurrentPos();
  SymRead::ReadType(pos, &d);
  SymRead::SeekCurrent(back);
  switch (d.kind) {
    case 36: case 67: {
      t.kind = 36;
      if (d.ptrModel == 2) {
        t.pointerMode = 2;
        t.basedKind = d.basedKind;
        t.base = d.base;
      }
      else t.pointerMode = (ExprAddrKind == 3 ? d.size == 4 : d.size == 6) ? 1 : 0;
      if (d.targetType.kind == 1) {
        t.byKind = kFromSymbolFile;
        t.index = d.targetType.recordPos;
      } else {
        t.byKind = 1;
        t.targetKind = d.targetType.kind;
      }
      return t;
    }
    case 2: case 68:
      t.kind = 2;
      t.index = d.callConv;
      t.targetKind = d.returnType.kind == 1 ? 0 : d.returnType.kind;
      return t;
    default:
      t.kind = 1;
      t.byKind = kFromSymbolFile;
      t.index = pos;
      return t;
  }
}

ExprTypeDesc FromTypeRef(const TypeInfo::TypeRef& r) {
  ExprTypeDesc t;
  switch (r.kind) {
    case 32:
      // an enumeration keeps its field list, where its constants are named
      t.kind = 32;
      t.low = int32_t(r.low);
      t.high = int32_t(r.high);
      t.index = r.fieldListPos;
      return t;
    case 1: return FromRecord(r.recordPos);
    case 2: return FromRecord(r.recordPos);
    case 36:
      t.kind = 36;
      t.byKind = 1;
      t.targetKind = r.targetKind;
      t.pointerMode = ExprAddrKind == 3 ? r.ptrWide : 0;
      return t;
    case 43:
      t.kind = 43;
      t.bitWidth = r.bitLength;
      t.bitPos = r.bitPos;
      t.low = int32_t(r.low);  // below 0: a field of a signed type
      t.high = int32_t(r.high);
      return t;
    default:
      t.kind = r.kind;
      t.low = int32_t(r.low);
      t.high = int32_t(r.high);
      return t;
  }
}

ExprTypeDesc FromTypeIndex(uint16_t index) {
  TypeInfo::TypeRef r;
  uint32_t back = SymRead::CurrentPos();
  SymRead::DecodeTypeIndex(index, &r);
  SymRead::SeekCurrent(back);
  return FromTypeRef(r);
}

bool ShapeOf(const ExprTypeDesc& t, Shape* out) {
  *out = Shape{};
  if (t.kind != 1) return false;
  if (t.byKind == kFromSymbolFile) {
    SymRead::TypeDescRec d;
    if (!SymRead::CurrentFile()) return false;
    uint32_t back = SymRead::CurrentPos();
    SymRead::ReadType(t.index, &d);
    SymRead::SeekCurrent(back);
    out->kind = d.kind;
    out->size = d.size;
    if (d.kind == 39) {
      out->element = FromTypeRef(d.elemType);
      out->elemSize = d.elemSize;
    } else if (d.kind == 64) {
      out->element = FromTypeRef(d.targetType);
      out->fieldList = d.pmFieldListPos;
      out->size = ExprAddrKind == 3 ? 2 : 4;
    } else if (d.kind == 37 || d.kind == 38 || d.kind == 65) {
      out->fieldList = d.fieldListPos;
    }
    return out->kind != 0 && out->kind != 28;
  }
  return false;
}

bool IsSet(const ExprTypeDesc& t, Shape* out) {
  Shape s;
  if (!ShapeOf(t, &s) || s.kind != 26) return false;
  if (out) *out = s;
  return true;
}

bool IsRecord(const ExprTypeDesc& t) {
  Shape s;
  return ShapeOf(t, &s) && (s.kind == 37 || s.kind == 38 || s.kind == 65);
}
bool IsClass(const ExprTypeDesc& t) {
  Shape s;
  return ShapeOf(t, &s) && s.kind == 65;
}
bool IsArray(const ExprTypeDesc& t) {
  Shape s;
  return ShapeOf(t, &s) && s.kind == 39;
}
bool IsMemberPointer(const ExprTypeDesc& t) {
  Shape s;
  return t.kind == 64 || (ShapeOf(t, &s) && s.kind == 64);
}
bool SameType(const ExprTypeDesc& a, const ExprTypeDesc& b) {
  return a.kind == 1 && b.kind == 1 && a.byKind == b.byKind && a.index == b.index;
}

bool PointerTarget(const ExprTypeDesc& p, ExprTypeDesc* out) {
  if (p.kind != 36) return false;
  if (p.byKind == 1) {
    *out = ExprTypes::OfKind(p.targetKind);
    return true;
  }
  if (p.byKind == kFromSymbolFile) {
    *out = FromRecord(p.index);
    return out->kind != 28;
  }
  return false;
}

uint32_t SizeOf(const ExprTypeDesc& t) {
  Shape s;
  return ShapeOf(t, &s) ? s.size : 0;
}

bool FindMember(const ExprTypeDesc& object, const char* name, ExprSymRec* out) {
  ExprTypeDesc record = object;
  if (object.kind == 36 && !PointerTarget(object, &record)) return false;
  if (record.kind != 1) return false;
  if (record.byKind != kFromSymbolFile) return false;
  std::string text = name;
  size_t cut = text.rfind("::");
  uint32_t back = SymRead::CurrentPos();
  std::string declaring;
  bool ok = false;
  if (cut == std::string::npos) {
    ok = XcFindIn(record.index, XcWanted{text, ""}, 0, out, &declaring, 0);
  } else {
    // "Base::m": the member as the named class (this one or a base, plain or virtual) has it
    XcPart part;
    uint32_t found = 0;
    std::string member = text.substr(cut + 2);
    if (XcFindClass(record.index, text.substr(0, cut), &part, &found, 0)) {
      ok = XcFindInPart(found, member, part, out, &declaring);
      if (!ok && part.inVirtual && XcFindIn(found, XcWanted{member, ""}, 0, out, &declaring, 0)) {
        // declared in a virtual base of that virtual base: that base as the object reaches it
        XcPart inner;
        ok = XcFindClass(record.index, declaring, &inner, &found, 0) &&
             XcFindInPart(found, member, inner, out, &declaring);
      }
    }
  }
  SymRead::SeekCurrent(back);
  return ok;
}

bool FindInTypeName(const ExprSymRec& typeName, const char* name, bool throughThis, ExprSymRec* out) {
  if (typeName.symClass == 8) CExpr::Fail(37);
  const ExprTypeDesc& record = typeName.type;
  ClassInfo::ClassRec cls;
  if (typeName.symClass != 7 || record.kind != 1 || record.byKind != kFromSymbolFile ||
      !SymRead::CurrentFile() || !XcClass(record.index, &cls))
    return false;
  uint32_t back = SymRead::CurrentPos();
  std::string declaring;
  bool ok = XcFindIn(record.index, XcWanted{name, cls.name}, 0, out, &declaring, 0);
  SymRead::SeekCurrent(back);
  if (ok && !throughThis) {
    if (out->symClass == 4 && !(out->flags & 2)) CExpr::Fail(37);
    // a virtual method without code of its own has no object to read its table from
    if (out->symClass == 5 && out->start.offset == 0 && out->start.segment == 0) CExpr::Fail(36);
  }
  return ok;
}

bool MemberPointerVirtualBase(const ExprTypeDesc& memberPointer, uint32_t* tableAt, uint32_t* entry) {
  Shape mp;
  if (!ShapeOf(memberPointer, &mp) || mp.kind != 64 || !mp.fieldList || !SymRead::CurrentFile()) return false;
  for (const ClassInfo::Member& m : ClassInfo::FieldListMembers(mp.fieldList)) {
    if (!XcIsVirtualBase(m)) continue;
    XcPart v = XcVirtualPart(XcPart{}, m);
    *tableAt = v.tableAt;
    *entry = v.entry;
    return true;
  }
  return false;
}

int32_t LookupEnumConst(const ExprTypeDesc& enumType, const char* name) {
  if (!name || !SymRead::CurrentFile()) return -1;
  uint32_t fieldList = 0;
  if (enumType.kind == 32) {
    fieldList = enumType.index;
  } else if (enumType.kind == 1 && enumType.byKind == kFromSymbolFile && enumType.index) {
    SymRead::TypeDescRec d;
    uint32_t back = SymRead::CurrentPos();
    SymRead::ReadType(enumType.index, &d);
    SymRead::SeekCurrent(back);
    if (d.kind != 32) return -1;
    fieldList = d.fieldListPos;
  }
  if (!fieldList) return -1;
  uint32_t back = SymRead::CurrentPos();
  uint32_t cursor = 0;
  std::string member;
  int64_t value = 0;
  int32_t found = -1;
  for (bool more = SymRead::FirstField(fieldList, &cursor, 255, &member, &value); more;
       more = SymRead::NextField(&cursor, 255, &member, &value))
    if (member == name) {
      found = int32_t(value);
      break;
    }
  SymRead::SeekCurrent(back);
  return found;
}

}  // namespace ExprClass
