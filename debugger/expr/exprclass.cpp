// The program's own types and the class member search (exprclass.h).
#include "exprclass.h"

#include <cstring>
#include <vector>

#include "cexpr.h"
#include "sym/fileio.h"
#include "sym/progtypes_standin.h"
#include "sym/symread.h"

namespace ExprClass {
namespace {

// Leaves of the 16-bit-index field lists.
constexpr uint16_t kXcFieldList = 0x0204, kXcMethodList = 0x0207;
constexpr uint16_t kXcBClass = 0x400, kXcVBClass = 0x401, kXcIVBClass = 0x402, kXcEnumerate = 0x403,
                   kXcFriendFcn = 0x404, kXcIndex = 0x405, kXcMember = 0x406, kXcStMember = 0x407,
                   kXcMethod = 0x408, kXcNestType = 0x409, kXcVFuncTab = 0x40A, kXcFriendCls = 0x40B,
                   kXcOneMethod = 0x40C, kXcVFuncOff = 0x40D;

FileIO::FileRec* XcFile() { return SymRead::Current() ? SymRead::Current()->file : nullptr; }
uint32_t XcPos() {
  uint32_t p = 0;
  FileIO::GetPos(XcFile(), &p);
  return p;
}
void XcSeek(uint32_t p) { FileIO::SetPos(XcFile(), p); }
std::string XcName() {
  uint8_t n = FileIO::ReadChar(XcFile());
  std::string s(n, '\0');
  if (n) FileIO::ReadBytes(XcFile(), n, s.data());
  return s;
}
void XcSkipPad() {
  uint32_t p = XcPos();
  uint8_t c = FileIO::ReadChar(XcFile());
  XcSeek(c > 0xF0 ? p + (c & 0x0F) : p);
}
bool XcIntroducing(uint16_t attr) {
  unsigned mprop = (attr >> 2) & 7;
  return mprop == 4 || mprop == 6;
}
bool XcVirtual(uint16_t attr) {
  unsigned mprop = (attr >> 2) & 7;
  return mprop == 1 || mprop == 4 || mprop == 6;
}

// One member of a field list as the search needs it.
struct XcField {
  uint16_t leaf = 0;
  uint16_t type = 0;  // the member's type; methods: their first method's type
  uint16_t attr = 0;
  int64_t offset = 0;  // data members and base classes
  uint32_t vtableOffset = 0;  // introducing virtual methods: the entry's offset in the table
  uint16_t count = 0, methodList = 0;
  std::string name;
};

// The members of a field list, continuation lists followed.
std::vector<XcField> XcFields(uint32_t listPos) {
  std::vector<XcField> out;
  FileIO::FileRec* f = XcFile();
  for (int lists = 0; f && listPos && lists < 64; ++lists) {
    XcSeek(listPos);
    uint32_t end = listPos + 2 + FileIO::ReadWord(f);
    if (FileIO::ReadWord(f) != kXcFieldList) break;
    listPos = 0;
    while (XcPos() + 2 <= end) {
      XcField m;
      m.leaf = FileIO::ReadWord(f);
      switch (m.leaf) {
        case kXcBClass:
          m.type = FileIO::ReadWord(f);
          m.attr = FileIO::ReadWord(f);
          SymRead::ReadNumeric(&m.offset);
          break;
        case kXcVBClass: case kXcIVBClass: {
          // offset: the virtual-base table pointer's place in the object; vtableOffset: the
          // base's entry number in that table
          int64_t entry = 0;
          m.type = FileIO::ReadWord(f);
          FileIO::Skip(f, 4);  // the base pointer's type, the attribute
          SymRead::ReadNumeric(&m.offset);
          SymRead::ReadNumeric(&entry);
          m.vtableOffset = uint32_t(entry);
          break;
        }
        case kXcEnumerate:
          m.attr = FileIO::ReadWord(f);
          SymRead::ReadNumeric(&m.offset);
          m.name = XcName();
          break;
        case kXcFriendFcn: case kXcNestType:
          m.type = FileIO::ReadWord(f);
          m.name = XcName();
          break;
        case kXcIndex: {
          uint16_t next = FileIO::ReadWord(f);
          SymRead::TypePosition(next, &listPos);
          break;
        }
        case kXcMember:
          m.type = FileIO::ReadWord(f);
          m.attr = FileIO::ReadWord(f);
          SymRead::ReadNumeric(&m.offset);
          m.name = XcName();
          break;
        case kXcStMember:
          m.type = FileIO::ReadWord(f);
          m.attr = FileIO::ReadWord(f);
          m.name = XcName();
          break;
        case kXcMethod:
          m.count = FileIO::ReadWord(f);
          m.methodList = FileIO::ReadWord(f);
          m.name = XcName();
          break;
        case kXcVFuncTab: case kXcFriendCls:
          m.type = FileIO::ReadWord(f);
          break;
        case kXcOneMethod:
          m.attr = FileIO::ReadWord(f);
          m.type = FileIO::ReadWord(f);
          if (XcIntroducing(m.attr)) m.vtableOffset = FileIO::ReadLong(f);
          m.name = XcName();
          break;
        case kXcVFuncOff:
          m.type = FileIO::ReadWord(f);
          m.vtableOffset = FileIO::ReadLong(f);
          break;
        default:
          return out;  // a leaf this list cannot hold: the rest is not read
      }
      XcSkipPad();
      out.push_back(m);
      if (listPos) break;
    }
  }
  return out;
}

// The first method of a method list: its attribute, type and table entry offset.
void XcFirstOfList(uint16_t list, XcField* m) {
  uint32_t pos = 0;
  SymRead::TypePosition(list, &pos);
  FileIO::FileRec* f = XcFile();
  if (!pos || !f) return;
  XcSeek(pos + 2);
  if (FileIO::ReadWord(f) != kXcMethodList) return;
  m->attr = FileIO::ReadWord(f);
  m->type = FileIO::ReadWord(f);
  if (XcIntroducing(m->attr)) m->vtableOffset = FileIO::ReadLong(f);
}

bool XcRecord(uint32_t pos, SymRead::TypeDescRec* d) {
  if (!pos || !XcFile()) return false;
  uint32_t back = XcPos();
  SymRead::ReadType(pos, d);
  XcSeek(back);
  return d->kind == 37 || d->kind == 38 || d->kind == 65;
}

std::string XcRecordName(const SymRead::TypeDescRec& d) {
  if (!d.namePos) return "";
  uint32_t back = XcPos();
  XcSeek(d.namePos);
  std::string s = XcName();
  XcSeek(back);
  return s;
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

// Where a part of an object lies: at `offset` in the object, or, inside a virtual base, at
// `offset` in that base's part, which the object's virtual-base table places: the table pointer
// at `tableAt` in the object and the base's entry at `entry` in the table.
struct XcPart {
  uint32_t offset = 0;
  bool inVirtual = false;
  uint32_t tableAt = 0, entry = 0;
};

// The place of a virtual base (a VB or IVB link of a class part at `part`): the table entries are
// of the address size, the link's index counting them.
XcPart XcVirtualPart(const XcPart& part, const XcField& link) {
  XcPart v;
  v.inVirtual = true;
  v.tableAt = part.offset + uint32_t(link.offset);
  v.entry = link.vtableOffset * (ExprAddrKind == 3 ? 2u : 4u);
  return v;
}

// The record of the class at pos, or of one of its bases, named `wanted`, and where it lies in the
// object. Plain bases are searched before virtual ones; a virtual base within a virtual base is
// reached through the outer class's own link to it (an indirect virtual base), not through the
// inner base's table.
bool XcFindClass(uint32_t pos, const std::string& wanted, XcPart* part, uint32_t* found, int depth) {
  SymRead::TypeDescRec d;
  if (depth > 16 || !XcRecord(pos, &d)) return false;
  if (XcRecordName(d) == wanted) {
    *found = pos;
    return true;
  }
  std::vector<XcField> fields = XcFields(d.fieldListPos);
  for (const XcField& m : fields) {
    if (m.leaf != kXcBClass) continue;
    XcPart at = *part;
    at.offset += uint32_t(m.offset);
    if (XcFindClass(XcPosOf(m.type), wanted, &at, found, depth + 1)) {
      *part = at;
      return true;
    }
  }
  if (part->inVirtual) return false;
  for (const XcField& m : fields) {
    if (m.leaf != kXcVBClass && m.leaf != kXcIVBClass) continue;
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
  SymRead::TypeDescRec d;
  if (depth > 16 || !XcRecord(pos, &d)) return false;
  std::vector<XcField> fields = XcFields(d.fieldListPos);
  for (XcField m : fields) {
    if (m.name != name) continue;
    if (m.leaf == kXcMethod) XcFirstOfList(m.methodList, &m);
    if ((m.leaf == kXcOneMethod || m.leaf == kXcMethod) && XcIntroducing(m.attr)) {
      *tableAt = base;
      *entry = m.vtableOffset;
      return true;
    }
  }
  for (const XcField& m : fields)
    if (m.leaf == kXcBClass &&
        XcVirtualPlace(XcPosOf(m.type), name, base + uint32_t(m.offset), tableAt, entry, depth + 1))
      return true;
  return false;
}

// The member `name` of the class part at pos (at `base` in the object) or of its bases; *declaring
// receives the name of the class that declares it.
bool XcFindIn(uint32_t pos, const std::string& name, uint32_t base, ExprSymRec* out, std::string* declaring,
              int depth) {
  SymRead::TypeDescRec d;
  if (depth > 16 || !XcRecord(pos, &d)) return false;
  std::string cls = XcRecordName(d);
  std::vector<XcField> fields = XcFields(d.fieldListPos);
  for (XcField m : fields) {
    if (m.name != name) continue;
    ExprSymRec s;
    XcSymName(&s, name);
    switch (m.leaf) {
      case kXcMember:
        s.symClass = 4;
        s.type = FromTypeIndex(m.type);
        s.location = dbg::MakeAddr(ExprAddrKind == 3 ? dbg::AddrSegmented : dbg::AddrFlat, 0,
                                   base + uint32_t(m.offset));
        break;
      case kXcStMember: {
        // a static member lives at the address of its global symbol "Class::name"
        std::string global = cls + "::" + name;
        TypeInfo::TypeRef t;
        int kind = 0;
        // one without storage of its own has no value to show
        if (!SymRead::FindGlobalSymbol(0, global.c_str(), &s.location, &t, &kind)) CExpr::Fail(38);
        s.symClass = 4;
        s.flags = 2;
        s.type = FromTypeIndex(m.type);
        break;
      }
      case kXcMethod: case kXcOneMethod: {
        if (m.leaf == kXcMethod) XcFirstOfList(m.methodList, &m);
        std::string full = cls + "::" + name;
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
        if (XcVirtual(m.attr)) {
          uint32_t tableAt = 0, entry = m.vtableOffset;
          if (!XcVirtualPlace(pos, name, base, &tableAt, &entry, 0)) tableAt = base;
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
      default:
        continue;
    }
    *out = s;
    *declaring = cls;
    return true;
  }
  // the members of the base classes, each at the base's offset in the object
  for (const XcField& m : fields)
    if (m.leaf == kXcBClass &&
        XcFindIn(XcPosOf(m.type), name, base + uint32_t(m.offset), out, declaring, depth + 1))
      return true;
  // the data members of virtual bases, direct or indirect: the base lies where the object's
  // virtual-base table says (the table pointer at its offset in the object; the base's entry holds
  // its distance from the table pointer). A member that lies in a virtual base of the virtual base
  // is taken from this class's own link to that inner base, an indirect virtual base.
  XcPart here;
  here.offset = base;
  for (const XcField& m : fields) {
    if (m.leaf != kXcVBClass && m.leaf != kXcIVBClass) continue;
    ExprSymRec s;
    std::string cls2;
    if (!XcFindIn(XcPosOf(m.type), name, 0, &s, &cls2, depth + 1)) continue;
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
  if (!XcFindIn(pos, name, part.offset, &s, declaring, 0)) return false;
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
  if (!pos || !XcFile()) {
    t.kind = 28;
    return t;
  }
  uint32_t back = XcPos();
  SymRead::ReadType(pos, &d);
  XcSeek(back);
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
  uint32_t back = XcPos();
  SymRead::DecodeTypeIndex(index, &r);
  XcSeek(back);
  return FromTypeRef(r);
}

bool ShapeOf(const ExprTypeDesc& t, Shape* out) {
  *out = Shape{};
  if (t.kind != 1) return false;
  if (t.byKind == kFromSymbolFile) {
    SymRead::TypeDescRec d;
    if (!XcFile()) return false;
    uint32_t back = XcPos();
    SymRead::ReadType(t.index, &d);
    XcSeek(back);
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
  const ProgTypes::Record* r = ProgTypes::Get(t.index);
  if (!r) return false;
  out->kind = r->kind;
  out->size = r->size;
  if (r->kind == 26) out->element = r->element;
  return true;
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
  if (p.index && ProgTypes::Get(p.index)) {
    *out = ProgTypes::TypeOf(p.index);
    return true;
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
  if (record.byKind != kFromSymbolFile) {
    // a record described by hand
    const ProgTypes::Record* r = ProgTypes::Get(record.index);
    if (!r || !(r->kind == 37 || r->kind == 38 || r->kind == 65)) return false;
    for (const ProgTypes::Member& m : r->members) {
      if (m.name != name) continue;
      ExprSymRec s;
      XcSymName(&s, m.name);
      if (m.type.kind == 2) {
        s.symClass = 5;
        s.start = m.start;
        if (s.start.offset == 0 && s.start.segment == 0) CExpr::Fail(36);  // a method without code
      } else {
        s.symClass = 4;
        s.location = dbg::MakeAddr(ExprAddrKind == 3 ? dbg::AddrSegmented : dbg::AddrFlat, 0, m.offset);
      }
      s.type = m.type;
      *out = s;
      return true;
    }
    return false;
  }
  std::string text = name;
  size_t cut = text.rfind("::");
  uint32_t back = XcPos();
  std::string declaring;
  bool ok = false;
  if (cut == std::string::npos) {
    ok = XcFindIn(record.index, text, 0, out, &declaring, 0);
  } else {
    // "Base::m": the member as the named class (this one or a base, plain or virtual) has it
    XcPart part;
    uint32_t found = 0;
    std::string member = text.substr(cut + 2);
    if (XcFindClass(record.index, text.substr(0, cut), &part, &found, 0)) {
      ok = XcFindInPart(found, member, part, out, &declaring);
      if (!ok && part.inVirtual && XcFindIn(found, member, 0, out, &declaring, 0)) {
        // declared in a virtual base of that virtual base: that base as the object reaches it
        XcPart inner;
        ok = XcFindClass(record.index, declaring, &inner, &found, 0) &&
             XcFindInPart(found, member, inner, out, &declaring);
      }
    }
  }
  XcSeek(back);
  return ok;
}

bool MemberPointerVirtualBase(const ExprTypeDesc& memberPointer, uint32_t* tableAt, uint32_t* entry) {
  Shape mp;
  if (!ShapeOf(memberPointer, &mp) || mp.kind != 64 || !mp.fieldList || !XcFile()) return false;
  uint32_t back = XcPos();
  std::vector<XcField> fields = XcFields(mp.fieldList);
  XcSeek(back);
  for (const XcField& m : fields) {
    if (m.leaf != kXcVBClass && m.leaf != kXcIVBClass) continue;
    XcPart v = XcVirtualPart(XcPart{}, m);
    *tableAt = v.tableAt;
    *entry = v.entry;
    return true;
  }
  return false;
}

}  // namespace ExprClass
