// The class and member walks over the current symbol file (sym/classinfo.h): the typedef records
// of the global and module symbols, the base classes of a class, its field list member by member.
#include <cstring>
#include <map>
#include <utility>

#include "sym/classinfo.h"
#include "sym/fileio.h"
#include "sym/symread.h"

namespace SymRead {
namespace {

// Reads classes out of the current symbol file through two cursors held in file-wide state: one
// steps over symbol records to find class typedefs, the other over the field list of one class.
// FirstClass and NextClass move the first through the global symbols and then the modules;
// FirstMember and NextMember move the second. So one walk of each kind can run at a time, on a
// current file that stays the same. Each step seeks to its saved position first, which lets a
// caller read elsewhere in the file between steps.
enum : uint16_t {
  kCeUdt = 0x0004, kCeEnd = 0x0006,
  kCeLProc16 = 0x0104, kCeGProc16 = 0x0105, kCeThunk16 = 0x0106, kCeBlock16 = 0x0107, kCeWith16 = 0x0108,
  kCeLProc32 = 0x0204, kCeGProc32 = 0x0205, kCeThunk32 = 0x0206, kCeBlock32 = 0x0207, kCeWith32 = 0x0208,
};
enum : uint16_t {
  kCeClass = 0x0004, kCeStructure = 0x0005, kCeUnion = 0x0006, kCeMFunction = 0x0009,
  kCeFieldList = 0x0204, kCeMethodList = 0x0207,
  kCeBClass = 0x400, kCeVBClass = 0x401, kCeIVBClass = 0x402, kCeEnumerate = 0x403, kCeFriendFcn = 0x404,
  kCeIndex = 0x405, kCeMember = 0x406, kCeStMember = 0x407, kCeMethod = 0x408, kCeNestType = 0x409,
  kCeVFuncTab = 0x40A, kCeFriendCls = 0x40B, kCeOneMethod = 0x40C, kCeVFuncOff = 0x40D,
};
constexpr size_t kCeNameMax = 512, kCePrefixMax = 259;

FileIO::FileRec* CeFile() { return CurrentFile(); }
uint16_t CeWord() { return FileIO::ReadWord(CeFile()); }
uint32_t CeLong() { return FileIO::ReadLong(CeFile()); }
void CeSkipName() {
  uint8_t n = FileIO::ReadChar(CeFile());
  SeekCurrent(CurrentPos() + n);
}
std::string CeNameAt(uint32_t pos) {
  uint32_t back = CurrentPos();
  SeekCurrent(pos);
  uint8_t n = FileIO::ReadChar(CeFile());
  std::string s(n, '\0');
  if (n) FileIO::ReadBytes(CeFile(), n, s.data());
  SeekCurrent(back);
  return s;
}
// Steps over the padding between field list leaves. A byte above 0xF0 gives in its low four bits
// the distance from itself to the next leaf: 0xF3 at position 100 moves to 103. Any other byte
// already belongs to the next leaf, so the position goes back to it.
void CeSkipPad() {
  uint32_t p = CurrentPos();
  uint8_t c = FileIO::ReadChar(CeFile());
  SeekCurrent(c > 0xF0 ? p + (c & 0x0F) : p);
}
int64_t CeNumeric() {
  int64_t v = 0;
  ReadNumeric(&v);
  return v;
}

// ---- The class walk ----

struct CeClassWalk {
  uint32_t pos = 0, end = 0;
  int rangeKind = 0;  // 3 global symbols, 1 a module's
  uint16_t module = 0;
  std::vector<ScopeEntry> scopes;  // innermost last
  // The (name, type index) pairs returned from the global symbols.
  std::map<std::pair<std::string, uint16_t>, bool> seen;
};
CeClassWalk ce_walk;

// Points the walk at one module's symbols, or leaves it as it was when the module has none. Scopes
// left open in one module must not name the classes of the next, so the stack is emptied.
bool CeModuleRange(uint16_t module) {
  SymFileRec* s = Current();
  const Span& sp = s->moduleDir[module].alignSym;
  if (!sp.size) return false;
  ce_walk.pos = sp.pos;
  ce_walk.end = sp.pos + sp.size;
  ce_walk.rangeKind = 1;
  ce_walk.module = module;
  ce_walk.scopes.clear();
  return true;
}

// Where a scope record keeps its code offset and name: the offset field so many bytes after the
// type word, the name so many bytes after that.
bool CeScopeOf(uint16_t type, uint32_t body, ScopeEntry* out) {
  struct Shape {
    uint16_t type;
    uint8_t form, toOffset, toName;
  };
  static const Shape shapes[] = {
      {kCeLProc16, 3, 18, 7}, {kCeGProc16, 3, 18, 7}, {kCeLProc32, 4, 24, 9}, {kCeGProc32, 4, 24, 9},
      {kCeThunk16, 3, 12, 7}, {kCeThunk32, 4, 12, 9}, {kCeBlock16, 3, 10, 4}, {kCeWith16, 3, 10, 4},
      {kCeBlock32, 4, 12, 6}, {kCeWith32, 4, 12, 6},
  };
  for (const Shape& s : shapes)
    if (s.type == type) {
      out->form = s.form;
      // For a kCeLProc32 record the code offset lies 24 bytes into the body and the name 9 bytes
      // after that, so 33 bytes into the body.
      out->offsetPos = body + s.toOffset;
      out->module = ce_walk.module;
      out->namePos = out->offsetPos + s.toName;
      return true;
    }
  return false;
}

}  // namespace

// The kind comes from the leaf alone. The attribute word gives the access in bits 0 and 1, the
// method property in bits 2 to 4 and three flags in bits 5 to 7.
void DecodeMemberAttr(uint16_t leaf, uint16_t attr, MemberAttr* out) {
  *out = MemberAttr{};
  switch (leaf) {
    case kCeBClass: out->memberKind = 12; break;
    case kCeVBClass: out->memberKind = 13; break;
    case kCeIVBClass: out->memberKind = 14; break;
    case kCeEnumerate: out->memberKind = 7; break;
    case kCeFriendFcn: out->memberKind = 5; break;
    case kCeMember: out->memberKind = 3; break;
    case kCeStMember: out->memberKind = 2; break;
    case kCeMethod: case kCeOneMethod: out->memberKind = 4; break;
    case kCeNestType: out->memberKind = 8; break;
    case kCeFriendCls: out->memberKind = 6; break;
    default: out->memberKind = 1; break;
  }
  out->access = uint8_t(attr & 3);
  if (out->memberKind == 4) {
    // Renumbers the raw property, and the member walk tests the new numbers. An attribute word of
    // 0x0013 gives access 3 and raw property 4, which becomes 5, one of the two values that come
    // with a table slot.
    static const uint8_t props[8] = {1, 4, 2, 3, 5, 6, 7, 0};
    out->methodProp = props[(attr >> 2) & 7];
  }
  out->memberFlags = uint8_t(((attr >> 5) & 1) | (((attr >> 6) & 1) << 1) | (((attr >> 7) & 1) << 2));
}

// Resets the whole walk, including the pairs already returned. A file without global symbols gives
// no classes, even when its modules have symbols, and the zero rangeKind then makes NextClass
// return false as well.
bool FirstClass(ClassDesc* out) {
  ce_walk = CeClassWalk{};
  SymFileRec* s = Current();
  if (!s || !CurrentFile() || s->format == 0 || !s->globalDir.globalSym.size) return false;
  ce_walk.pos = s->globalDir.globalSym.pos;
  ce_walk.end = ce_walk.pos + s->globalDir.globalSym.size;
  ce_walk.rangeKind = 3;
  return NextClass(out);
}

bool NextClass(ClassDesc* out) {
  SymFileRec* s = Current();
  if (!s || !CurrentFile() || !ce_walk.rangeKind) return false;
  for (;;) {
    if (ce_walk.pos + 4 > ce_walk.end) {
      uint16_t m = ce_walk.module;
      bool found = false;
      while (!found && ++m <= s->moduleCount) found = CeModuleRange(m);
      if (!found) {
        ce_walk.rangeKind = 0;
        return false;
      }
      continue;
    }
    SeekCurrent(ce_walk.pos);
    uint16_t len = CeWord();
    uint16_t type = CeWord();
    if (len < 2) {
      ce_walk.pos = ce_walk.end;  // a broken record ends this range
      continue;
    }
    const uint32_t body = ce_walk.pos + 4;
    // The length does not count its own word, so a record of length 10 takes 12 bytes. Moving on
    // before the record is examined lets each continue below go straight to the next one.
    ce_walk.pos += uint32_t(len) + 2;
    ScopeEntry scope;
    if (type == kCeEnd) {
      if (ce_walk.rangeKind == 1 && !ce_walk.scopes.empty()) ce_walk.scopes.pop_back();
      continue;
    }
    if (CeScopeOf(type, body, &scope)) {
      if (ce_walk.rangeKind == 1) ce_walk.scopes.push_back(scope);
      continue;
    }
    if (type != kCeUdt) continue;
    SeekCurrent(body);
    uint16_t index = CeWord();
    std::string name;
    GetSymbolName(body + 2, true, kCeNameMax, &name);
    uint32_t pos = 0;
    TypePosition(index, &pos);
    if (!pos) continue;
    SeekCurrent(pos + 2);
    uint16_t leaf = CeWord();
    if (leaf != kCeClass && leaf != kCeStructure && leaf != kCeUnion) continue;
    if (ce_walk.rangeKind == 3) {
      // The same name and type index is returned once from the global symbols; the same name with
      // another index is a separate class. Typedefs in module symbols are not checked for repeats.
      auto key = std::make_pair(name, index);
      if (ce_walk.seen.count(key)) continue;
      ce_walk.seen[key] = true;
    }
    *out = ClassDesc{};
    ReadType(pos, &out->type);
    out->typeIndex = index;
    out->typePos = pos;
    out->udtNamePos = body + 2;
    out->module = ce_walk.rangeKind == 1 ? ce_walk.module : 0;
    if (out->module) out->scopes.assign(ce_walk.scopes.rbegin(), ce_walk.scopes.rend());
    return true;
  }
}

// Empties the set of returned pairs but leaves the walk's position alone. Called in the middle of
// the global symbols, it would let repeated pairs through.
void ClassNameTreeFree() { ce_walk.seen.clear(); }

// Collects the bases at the front of the field list, up to the first leaf that is neither
// kCeBClass nor kCeVBClass. Without a field list it returns false and an empty result; a field
// list without bases returns true.
bool BaseClasses(const TypeDescRec& cls, std::vector<BaseClassNode>* out) {
  out->clear();
  if (!cls.fieldListPos || !CurrentFile()) return false;
  uint32_t back = CurrentPos();
  SeekCurrent(cls.fieldListPos);
  uint32_t end = cls.fieldListPos + 2 + CeWord();
  if (CeWord() != kCeFieldList) {
    SeekCurrent(back);
    return false;
  }
  while (CurrentPos() + 2 <= end) {
    uint32_t at = CurrentPos();
    uint16_t leaf = CeWord();
    if (leaf != kCeBClass && leaf != kCeVBClass) {
      SeekCurrent(at);
      break;
    }
    BaseClassNode b;
    b.typeIndex = CeWord();
    if (leaf == kCeVBClass) b.vbptrType = CeWord();
    uint16_t attr = CeWord();
    DecodeMemberAttr(leaf, attr, &b.attr);
    b.isVirtualBase = leaf == kCeVBClass;
    b.offset = uint32_t(CeNumeric());
    if (leaf == kCeVBClass) b.vbOffset = uint32_t(CeNumeric());
    CeSkipPad();
    out->push_back(b);
  }
  // The types are looked up in a second pass, since these reads move the file position and the
  // first pass needs it to stay in the field list.
  for (BaseClassNode& b : *out) {
    TypePosition(b.typeIndex, &b.typePos);
    if (b.typePos) {
      // past the length, leaf, count, field list, property, derivation list and shape words
      SeekCurrent(b.typePos + 14);
      CeNumeric();
      b.namePos = CurrentPos();
    }
    if (b.isVirtualBase) {
      uint32_t vp = 0;
      TypePosition(b.vbptrType, &vp);
      if (vp) ReadType(vp, &b.vbptrDesc);
    }
  }
  SeekCurrent(back);
  return true;
}

// ---- The member walk ----

namespace {
struct CeMemberWalk {
  uint32_t pos = 0, end = 0;
  std::string prefix;
  uint16_t overloadsLeft = 0;
  uint32_t overloadPos = 0, overloadEnd = 0;
  uint32_t methodNamePos = 0;
};
CeMemberWalk ce_members;

void CeResetNode(MemberNode* out) {
  *out = MemberNode{};
  out->node.entryKind = 73;
  TargetArith::SetZero(out->node.addr);
  TargetArith::SetZero(out->vtableSlot);
  out->node.type.kind = 28;
}
void CeInvalid(dbg::TargetAddrRec* a) { a->offset = 0xFFFFFFFFu; }

// A method has no offset within the object, so offset gets 0xFFFF and the address an offset of all
// ones. This also clears isVirtual, so a caller that sets the flag must do so afterwards, as
// CeNextOverload does.
void CeMethodType(uint16_t index, MemberNode* out) {
  DecodeTypeIndex(index, &out->node.type);
  out->node.methodType = index;
  CeInvalid(&out->node.addr);
  out->isVirtual = 0;
  out->offset = 0xFFFF;
}

// One overload read at the current position (an LF_ONEMETHOD or a method list's entry).
void CeOneOverload(uint16_t leaf, MemberNode* out) {
  uint16_t attr = CeWord();
  uint16_t index = CeWord();
  DecodeMemberAttr(leaf, attr, &out->attr);
  // The table slot is present for properties 5 and 7 alone: such an overload takes 8 bytes,
  // another 4. Whatever follows is read from where this stops.
  if (out->attr.methodProp == 5 || out->attr.methodProp == 7) out->vtableSlot.offset = CeLong();
  CeMethodType(index, out);
}

// The next overload of the method whose list the walk is in.
bool CeNextOverload(MemberNode* out) {
  CeResetNode(out);
  SeekCurrent(ce_members.overloadPos);
  CeOneOverload(kCeMethod, out);
  out->isVirtual = out->attr.methodProp >= 4 && out->attr.methodProp <= 7;
  out->node.symPos = ce_members.methodNamePos;
  ce_members.overloadPos = CurrentPos();
  --ce_members.overloadsLeft;
  return true;
}
}  // namespace

bool FirstMember(const TypeDescRec& cls, MemberNode* out) {
  ce_members = CeMemberWalk{};
  if (!cls.fieldListPos || !CurrentFile()) return false;
  std::string raw;
  if (cls.namePos) GetSymbolName(cls.namePos, true, kCeNameMax, &raw);
  ce_members.prefix = (raw + "::").substr(0, kCePrefixMax);
  SeekCurrent(cls.fieldListPos);
  ce_members.end = cls.fieldListPos + 2 + CeWord();
  if (CeWord() != kCeFieldList) return false;
  ce_members.pos = CurrentPos();
  return NextMember(out);
}

bool NextMember(MemberNode* out) {
  if (!CurrentFile() || !ce_members.end) return false;
  // Overloads still owed from the last method come first. If the method list ends before its count
  // is reached, the rest are dropped and the walk goes on in the field list.
  if (ce_members.overloadsLeft) {
    if (ce_members.overloadPos + 4 <= ce_members.overloadEnd) return CeNextOverload(out);
    ce_members.overloadsLeft = 0;
  }
  for (;;) {
    CeResetNode(out);
    if (ce_members.pos + 2 > ce_members.end) return false;
    SeekCurrent(ce_members.pos);
    uint16_t leaf = CeWord();
    DecodeMemberAttr(leaf, 0, &out->attr);
    out->attr.memberKind = 1;
    switch (leaf) {
      case kCeBClass:
        // Kind 66 marks entries that GetMembers leaves out of its lists. The leaf is still read to
        // its end, because its own fields are what tell where the next one starts.
        out->node.type.kind = 66;
        SeekCurrent(CurrentPos() + 4);
        CeNumeric();
        break;
      case kCeVBClass: case kCeIVBClass:
        out->node.type.kind = 66;
        SeekCurrent(CurrentPos() + 6);
        CeNumeric();
        CeNumeric();
        break;
      case kCeEnumerate: {
        uint16_t attr = CeWord();
        DecodeMemberAttr(leaf, attr, &out->attr);
        TargetArith::SetZero(out->node.addr);
        // An enumerator's value is kept in offset as 32 bits, so -1 becomes 0xFFFFFFFF.
        out->offset = uint32_t(CeNumeric());
        out->node.symPos = CurrentPos();
        CeSkipName();
        break;
      }
      case kCeFriendFcn: {
        uint16_t index = CeWord();
        DecodeTypeIndex(index, &out->node.type);
        out->attr = MemberAttr{5, 0, 1, 0};
        out->offset = 0xFFFF;
        out->node.symPos = CurrentPos();
        SeekCurrent(out->node.symPos);
        CeSkipName();
        break;
      }
      case kCeIndex:
        CeWord();
        break;
      case kCeMember: {
        uint16_t index = CeWord();
        uint16_t attr = CeWord();
        DecodeMemberAttr(leaf, attr, &out->attr);
        out->offset = uint32_t(CeNumeric());
        uint32_t namePos = CurrentPos();
        DecodeTypeIndex(index, &out->node.type);
        TargetArith::AddrAddLong(out->node.addr, out->node.addr, out->offset);
        out->node.symPos = namePos;
        SeekCurrent(namePos);
        CeSkipName();
        break;
      }
      case kCeStMember: {
        uint16_t index = CeWord();
        uint16_t attr = CeWord();
        DecodeMemberAttr(leaf, attr, &out->attr);
        uint32_t namePos = CurrentPos();
        std::string member = CeNameAt(namePos);
        DecodeTypeIndex(index, &out->node.type);
        out->offset = 0xFFFF;
        out->node.symPos = namePos;
        // The leaf of a static member holds no address, so the symbols are searched by full name
        // and type: count in class Point is sought as "Point::count". If nothing is found, the
        // address is zero.
        std::string full = (ce_members.prefix + member).substr(0, kCePrefixMax);
        dbg::TargetAddrRec a;
        uint32_t symPos = 0;
        if (FindProcByName(full.size(), full.c_str(), index, 0, &a, &symPos))
          out->node.addr = a;
        else
          TargetArith::SetZero(out->node.addr);
        SeekCurrent(namePos);
        CeSkipName();
        break;
      }
      case kCeMethod: {
        uint16_t count = CeWord();
        uint16_t list = CeWord();
        uint32_t namePos = CurrentPos();
        uint32_t listPos = 0;
        TypePosition(list, &listPos);
        uint16_t listLeaf = 0;
        uint32_t listEnd = 0;
        if (listPos) {
          SeekCurrent(listPos);
          listEnd = listPos + 2 + CeWord();
          listLeaf = CeWord();
        }
        // The first overload is read now and the others are left for later calls. With a count of
        // 3, this call returns one and the next two calls return the rest, under the same name.
        if (listLeaf == kCeMethodList && count >= 1 && CurrentPos() + 4 <= listEnd) {
          CeOneOverload(kCeMethod, out);
          out->node.symPos = namePos;
          if (count > 1) {
            ce_members.overloadsLeft = uint16_t(count - 1);
            ce_members.overloadPos = CurrentPos();
            ce_members.overloadEnd = listEnd;
            ce_members.methodNamePos = namePos;
          }
        } else if (listLeaf == kCeMFunction && count == 1) {
          // With a count of 1 the index may name the member function type itself instead of a
          // list. No attribute word exists then, so 0 is decoded.
          DecodeMemberAttr(leaf, 0, &out->attr);
          CeMethodType(list, out);
          out->node.symPos = namePos;
        } else {
          out->node.type.kind = 68;
          out->node.symPos = 0;
          out->attr.memberKind = 1;
        }
        SeekCurrent(namePos);
        CeSkipName();
        break;
      }
      case kCeNestType:
        out->node.type.kind = 66;
        CeWord();
        CeSkipName();
        break;
      case kCeVFuncTab: case kCeFriendCls:
        out->node.type.kind = 66;
        CeWord();
        break;
      case kCeOneMethod: {
        CeOneOverload(leaf, out);
        out->node.symPos = CurrentPos();
        CeSkipName();
        break;
      }
      case kCeVFuncOff:
        out->node.type.kind = 66;
        SeekCurrent(CurrentPos() + 6);
        break;
      default:
        // a leaf no field list holds: its length is unknown, the rest of the list cannot be read
        out->offset = 0xFFFF;
        // The node for this leaf is still returned; the next call finds the list at its end and
        // returns false.
        ce_members.pos = ce_members.end;
        return true;
    }
    // The padding has to be passed before the position is saved, or the next call would take it
    // for a leaf.
    CeSkipPad();
    ce_members.pos = CurrentPos();
    return true;
  }
}

std::string ScopeLineText(const ScopeEntry& scope) {
  if (!scope.offsetPos || !CurrentFile()) return "{}";
  uint32_t back = CurrentPos();
  SeekCurrent(scope.offsetPos);
  uint32_t offset = scope.form == 3 ? CeWord() : CeLong();
  uint16_t segment = CeWord();
  SeekCurrent(back);
  uint16_t line = 0;
  std::string file;
  FindLineByAddr(scope.module, segment, offset, &line, &file);
  SeekCurrent(back);
  return line ? "{line " + std::to_string(line) + "}" : "{}";
}

}  // namespace SymRead
