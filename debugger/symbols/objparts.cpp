// Object parts: the inherited and own members of an object, through plain and virtual bases.
#include "sym/objparts.h"

#include <algorithm>

#include "dbg/kernel.h"
#include "sym/fileio.h"
#include "sym/typeinfo.h"

namespace ObjParts {
namespace {

using dbg::TargetAddrRec;

constexpr uint16_t kOpBClass = 0x400, kOpVBClass = 0x401, kOpIVBClass = 0x402, kOpEnumerate = 0x403,
                   kOpMember = 0x406, kOpStMember = 0x407, kOpMethod = 0x408, kOpOneMethod = 0x40C;

bool OpClassRecord(uint32_t pos, SymRead::TypeDescRec* d) {
  if (pos == 0) return false;
  SymRead::ReadType(pos, d);
  return d->kind == 65 || d->kind == 37 || d->kind == 38;
}

uint32_t OpRecordOf(uint16_t typeIndex) {
  uint32_t pos = 0;
  SymRead::TypePosition(typeIndex, &pos);
  return pos;
}

// The type index of the first overload of a method list (0 when the index names no list; a
// method of one overload may name its member-function type instead).
uint16_t OpFirstOverload(uint16_t listIndex) {
  constexpr uint16_t kMethodList = 0x0207, kMFunction = 0x0009;
  const uint32_t pos = OpRecordOf(listIndex);
  if (!pos) return 0;
  FileIO::FileRec* f = SymRead::CurrentFile();
  SymRead::SeekCurrent(pos);
  const uint32_t end = pos + 2 + FileIO::ReadWord(f);
  const uint16_t leaf = FileIO::ReadWord(f);
  if (leaf == kMFunction) return listIndex;
  if (leaf != kMethodList || SymRead::CurrentPos() + 4 > end) return 0;
  FileIO::ReadWord(f);  // attributes
  return FileIO::ReadWord(f);
}

// One walk over an object: the virtual bases met so far and the first failing access code.
struct OpWalk {
  bool hideMethods = true;
  std::vector<uint32_t> virtualBases;
  uint8_t failed = 0;
};

// The address of a virtual base part: the virtual-base pointer at part + its offset, the entry
// of the base in the table it points to (offset-sized in flat programs, 16 bits otherwise), the
// base lying at the pointer's own place plus that entry.
bool OpVirtualBaseAddr(TargetAddrRec part, const SymRead::FieldLeaf& l, OpWalk* w, TargetAddrRec* out) {
  TargetAddrRec ptrAt;
  TargetArith::AddrAddLong(ptrAt, part, uint32_t(l.offset));
  const bool flat = part.tag == dbg::AddrFlat;
  const uint32_t entrySize = flat ? 4 : 2;
  if (uint8_t code = Kernel::CheckDataAccess(ptrAt, entrySize)) return w->failed = code, false;
  uint32_t table = 0;
  Kernel::ReadAddrWord(ptrAt, &table);
  TargetAddrRec tableAt = dbg::MakeAddr(part.tag, part.segment, 0);
  Kernel::SetOffset(tableAt, table);
  TargetArith::AddrAddLong(tableAt, tableAt, uint32_t(entrySize * uint64_t(l.tableIndex)));
  if (uint8_t code = Kernel::CheckDataAccess(tableAt, entrySize)) return w->failed = code, false;
  int32_t entry = 0;
  if (flat) {
    Kernel::ReadLong(tableAt, &entry);
  } else {
    int16_t e16 = 0;
    Kernel::ReadWord(tableAt, &e16);
    entry = e16;
  }
  TargetArith::AddrAddLong(*out, ptrAt, uint32_t(entry));
  return true;
}

void OpOwnMembers(uint32_t classPos, const SymRead::TypeDescRec& cls, TargetAddrRec part, bool viaVirtual,
                  const std::vector<SymRead::FieldLeaf>& leaves, OpWalk* w, std::vector<Part>* out) {
  const std::string className = ClassName(classPos);
  for (const SymRead::FieldLeaf& l : leaves) {
    Part p;
    p.name = l.name;
    p.declaringClass = className;
    p.leaf = l.leaf;
    p.attr = l.attr;
    p.viaVirtualBase = viaVirtual;
    switch (l.leaf) {
      case kOpMember:
        SymRead::DecodeTypeIndex(l.typeIndex, &p.node.type);
        p.node.addr = part;
        if (cls.kind != 38 && l.offset != 0xFFFF) TargetArith::AddrAddLong(p.node.addr, part, uint32_t(l.offset));
        break;
      case kOpStMember: {
        SymRead::DecodeTypeIndex(l.typeIndex, &p.node.type);
        const std::string full = className + "::" + l.name;
        uint32_t namePos = 0;
        if (!SymRead::FindProcByName(full.size(), full.c_str(), l.typeIndex, 0, &p.node.addr, &namePos))
          TargetArith::SetInvalid(p.node.addr);
        break;
      }
      case kOpEnumerate:
        p.node.type.kind = 70;
        p.node.addr = dbg::MakeAddr(part.tag, 0, uint32_t(l.offset));
        break;
      case kOpOneMethod:
      case kOpMethod: {
        if (w->hideMethods) continue;
        // an overloaded method is shown once, as its first overload
        const uint16_t type = l.leaf == kOpOneMethod ? l.typeIndex : OpFirstOverload(l.typeIndex);
        if (type) SymRead::DecodeTypeIndex(type, &p.node.type);
        else p.node.type.kind = 68;
        p.node.methodType = type;
        // its code: the procedure of the class's name and its name with that signature; none
        // (the zero address) for a method the compiler made inline
        const std::string full = className + "::" + l.name;
        uint32_t namePos = 0;
        if (!type || !SymRead::FindProcByName(full.size(), full.c_str(), type, 2, &p.node.addr, &namePos))
          p.node.addr = dbg::MakeAddr(part.tag, 0, 0);
        break;
      }
      default:
        continue;
    }
    out->push_back(std::move(p));
  }
}

// The inherited members of a class part at `part`: per direct base its inherited, then its own.
bool OpBaseParts(const std::vector<SymRead::FieldLeaf>& leaves, TargetAddrRec part, bool viaVirtual, OpWalk* w,
                 std::vector<Part>* out) {
  for (const SymRead::FieldLeaf& l : leaves) {
    if (l.leaf != kOpBClass && l.leaf != kOpVBClass && l.leaf != kOpIVBClass) continue;
    const uint32_t basePos = OpRecordOf(l.typeIndex);
    SymRead::TypeDescRec base;
    if (!OpClassRecord(basePos, &base)) continue;
    const bool isVirtual = l.leaf != kOpBClass;
    TargetAddrRec at;
    if (isVirtual) {
      if (std::find(w->virtualBases.begin(), w->virtualBases.end(), basePos) != w->virtualBases.end()) continue;
      w->virtualBases.push_back(basePos);
      if (!OpVirtualBaseAddr(part, l, w, &at)) return false;
    } else {
      TargetArith::AddrAddLong(at, part, uint32_t(l.offset));
    }
    std::vector<SymRead::FieldLeaf> baseLeaves;
    SymRead::ReadFieldLeaves(base.fieldListPos, &baseLeaves);
    if (!OpBaseParts(baseLeaves, at, viaVirtual || isVirtual, w, out)) return false;
    OpOwnMembers(basePos, base, at, viaVirtual || isVirtual, baseLeaves, w, out);
  }
  return true;
}

}  // namespace

std::string ClassName(uint32_t classPos) {
  SymRead::TypeDescRec d;
  if (!OpClassRecord(classPos, &d)) return "";
  std::string name;
  SymRead::GetSymbolName(d.namePos, true, 256, &name);
  return name;
}

bool Parts(uint32_t classPos, dbg::TargetAddrRec object, bool hideMethods, std::vector<Part>* out, uint8_t* accessCode) {
  out->clear();
  if (accessCode) *accessCode = 0;
  SymRead::TypeDescRec cls;
  if (!OpClassRecord(classPos, &cls)) return false;
  std::vector<SymRead::FieldLeaf> leaves;
  SymRead::ReadFieldLeaves(cls.fieldListPos, &leaves);
  OpWalk w;
  w.hideMethods = hideMethods;
  if (!OpBaseParts(leaves, object, false, &w, out)) {
    // The static form: one parent-class node per direct base, without address.
    out->clear();
    for (const SymRead::FieldLeaf& l : leaves) {
      if (l.leaf != kOpBClass && l.leaf != kOpVBClass && l.leaf != kOpIVBClass) continue;
      Part p;
      p.node.entryKind = 73;
      p.node.type.kind = 69;
      p.node.type.recordPos = OpRecordOf(l.typeIndex);
      TargetArith::SetInvalid(p.node.addr);
      p.name = ClassName(p.node.type.recordPos);
      p.leaf = l.leaf;
      p.attr = l.attr;
      p.viaVirtualBase = l.leaf != kOpBClass;
      out->push_back(std::move(p));
    }
    if (accessCode) *accessCode = w.failed;
  }
  OpOwnMembers(classPos, cls, object, false, leaves, &w, out);
  return true;
}

}  // namespace ObjParts
