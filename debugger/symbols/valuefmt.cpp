// Reading and storing the values of data nodes and the registers of the current thread.
#include "sym/valuefmt.h"

#include <cstring>

#include "dbg/exprsupport.h"
#include "dbg/kernel.h"
#include "dbg/stores.h"
#include "sym/typeinfo.h"

namespace ValueFmt {

// Reads a data node, which is a type plus an address or register, into a value record and writes
// an edited record back to the target. GetNodeValue picks a value class from the node's entry kind
// or type, then fetches what that class needs; StoreNodeValue acts on the class, place and access
// code left in the record, so a read has to come first. Register nodes use CodeView codes, which
// VfLocate resolves inside the current thread's register set for both reading and writing.
// Pointers are first reduced to a VfPtrForm, so type references and type records share one
// decoder.
bool CharPtrsAsStrings = false;

namespace {

using dbg::TargetAddrRec;
using TypeInfo::TypeRef;

// A register code's place: the 32-bit register of the set, the part of it (0 the whole register,
// 1 the low word, 2 bits 0-7, 3 bits 8-15), its read size, whether it is written and its slot in
// the session's register table (-1 none).
struct VfReg {
  uint32_t* whole = nullptr;
  uint16_t* selector = nullptr;
  int part = 0;
  uint16_t readSize = 0;
  bool writable = false;
  int slot = -1;
};

// The result points into r and is valid only as long as r is. An unknown code keeps the defaults,
// so read size 0 and writable false make reads give zero and writes change nothing.
VfReg VfLocate(RegSetRec& r, uint16_t code) {
  // EAX, ECX, EDX, EBX, ESP, EBP, ESI, EDI in CodeView order, with their table slots
  uint32_t* const regs[8] = {&r.eax, &r.ecx, &r.edx, &r.ebx, &r.esp, &r.ebp, &r.esi, &r.edi};
  // The table order differs from CodeView order: EDX is third in regs but has slot 3, and EBX is
  // fourth but has slot 1.
  static const int kSlots[8] = {0, 2, 3, 1, 7, 6, 4, 5};
  VfReg v;
  if (code >= 1 && code <= 8) {
    // Codes 1-4 and 5-8 name the low and high bytes of the same four registers: code 5 gives k = 0
    // and part 3, which is AH.
    const int k = (code - 1) % 4;
    v.whole = regs[k], v.part = code <= 4 ? 2 : 3, v.readSize = 1, v.writable = true, v.slot = kSlots[k];
  } else if (code >= 9 && code <= 16) {
    const int k = code - 9;
    // Codes 13 and 14 are SP and BP, which can be read but not written; ESP and EBP (21 and 22)
    // can be written.
    v.whole = regs[k], v.part = 1, v.readSize = 2, v.writable = code != 13 && code != 14, v.slot = kSlots[k];
  } else if (code >= 17 && code <= 24) {
    const int k = code - 17;
    v.whole = regs[k], v.readSize = 4, v.writable = true, v.slot = kSlots[k];
  } else if (code >= 25 && code <= 30) {
    SegRegEntry* const segs[6] = {&r.es, &r.cs, &r.ss, &r.ds, &r.fs, &r.gs};
    static const int kSegSlots[6] = {10, -1, -1, 9, 11, 12};
    v.selector = &segs[code - 25]->selector;
    // FS and GS get read size 0, so reading them yields 0, although their slots make them
    // writable.
    v.readSize = code <= 28 ? 2 : 0;
    v.slot = kSegSlots[code - 25];
    // CS and SS have no slot and are therefore read-only.
    v.writable = v.slot >= 0;
  } else if (code == 31) {
    v.whole = &r.eip, v.part = 1, v.readSize = 2;
  } else if (code == 32) {
    // With the read size left at 0, EFLAGS reads as zero, and it is not writable.
    v.whole = &r.eflags;
  } else if (code == 33) {
    v.whole = &r.eip, v.readSize = 4;
  }
  return v;
}

// Thread numbers start at 1. The result is null when there is no current thread; otherwise it is
// the stored set itself, so changes through it stay in the thread table.
RegSetRec* VfThreadRegs() {
  RegSetRec* r = nullptr;
  uint16_t count = 0;
  Threads::Count(&count);
  const uint16_t t = Threads::Current();
  if (t >= 1 && t <= count) Threads::GetThread(t, &r);
  return r;
}

uint8_t VfAddrTag() { return dbg::TargetEnvKind == 2 || dbg::TargetEnvKind == 3 ? dbg::AddrFlat : dbg::AddrSegmented; }

// The form of a pointer type: 0 a 16-bit offset completed by `segment`, 1 a 32-bit offset or a
// far pointer, 2 and above based on basedKind (0 a type, 1 self, 2 a segment, 3 a value, 4 the
// segment of a value, 5 the segment of a symbol's address) with its base address.
struct VfPtrForm {
  uint8_t form = 1;
  uint16_t segment = 0;
  uint8_t basedKind = 0;
  TargetAddrRec base;
};

// A type reference packs the based kind into the low byte of its segment field, so basedKind means
// something only for forms 2 and above; for form 0 the same field is the selector. The base
// address stays at its default here.
VfPtrForm VfFormOf(const TypeRef& t) {
  VfPtrForm f;
  f.form = t.ptrWide;
  f.segment = t.segment;
  f.basedKind = uint8_t(t.segment & 0xFF) > 5 ? 5 : uint8_t(t.segment & 0xFF);
  return f;
}
VfPtrForm VfFormOf(const SymRead::TypeDescRec& d) {
  VfPtrForm f;
  f.form = d.ptrModel;
  f.segment = d.segment;
  f.basedKind = d.basedKind > 5 ? 5 : d.basedKind;
  f.base = d.base;
  return f;
}

// For forms 0 and 1 an unreadable location gives an invalid address instead of a pointer made from
// bytes that were never read.
void VfReadPointer(const VfPtrForm& f, TargetAddrRec location, TargetAddrRec* target) {
  if (f.form <= 1) {
    if (Kernel::CheckCodeAccess(location, 1) != 0) {
      TargetArith::SetInvalid(*target);
      return;
    }
    if (f.form == 1) {
      Kernel::ReadAddr(location, target);
      return;
    }
    const uint8_t tag = VfAddrTag();
    uint32_t offset = 0;
    // A near pointer occupies 4 bytes in a flat environment and 2 in a segmented one. The segment
    // comes from the type either way: 0x00407010 with selector 0x2B becomes 2B:00407010.
    if (tag == dbg::AddrFlat) {
      Kernel::ReadLong(location, &offset);
    } else {
      uint16_t w = 0;
      Kernel::ReadWord(location, &w);
      offset = w;
    }
    *target = dbg::MakeAddr(tag, f.segment, offset);
    return;
  }
  uint32_t offset = 0;
  // For based pointers the width of the stored offset follows the tag of the location, not the
  // environment.
  if (location.tag == dbg::AddrFlat) {
    Kernel::ReadAddrWord(location, &offset);
  } else {
    uint16_t w = 0;
    Kernel::ReadAddrWord(location, &w);
    offset = w;
  }
  *target = dbg::MakeAddr(VfAddrTag(), 0, offset);
  // Kind 0 keeps segment 0 and kind 1 borrows the segment the pointer itself stands in. Kind 3
  // replaces the whole address with base plus offset, while the rest take only the segment of the
  // base.
  switch (f.basedKind) {
    case 0: break;
    case 1: target->segment = location.segment; break;
    case 3: TargetArith::AddrAddLong(*target, f.base, offset); break;
    default: target->segment = f.base.segment; break;
  }
}

void VfReadRegisterPointer(const VfPtrForm& f, uint16_t code, TargetAddrRec* target) {
  RegValueRec r;
  ReadRegisterValue(code, &r);
  *target = dbg::MakeAddr(VfAddrTag(), 0, 0);
  if (f.form == 1) {
    target->offset = r.value;
  } else if (f.form == 0) {
    target->offset = r.value & 0xFFFF;
    target->segment = f.segment;
  } else {
    switch (f.basedKind) {
      case 0: target->offset = r.value & 0xFFFF; break;
      case 1: {
        target->offset = r.value;
        // A register has no segment of its own to borrow, so a self-based 16-bit pointer takes the
        // selector in DS (code 28).
        if (r.size == 2) {
          RegValueRec ds;
          ReadRegisterValue(28, &ds);
          target->segment = uint16_t(ds.value);
        }
        break;
      }
      case 3:
        if (f.base.tag == dbg::AddrSegmented) TargetArith::AddrAddCard(*target, f.base, uint16_t(r.value));
        else TargetArith::AddrAddLong(*target, f.base, r.value);
        break;
      default:
        target->offset = r.value & 0xFFFF;
        target->segment = f.base.segment;
    }
  }
}

// The bound fields of a value from its type.
void VfFillTypeInfo(const TypeRef& t, ValueRec* v) {
  // These bounds are cut to 16 bits, so a low bound of -128 is kept as 0xFF80.
  if (t.kind >= 3 && t.kind <= 6) {
    v->low = uint16_t(t.low), v->high = uint16_t(t.high);
  } else if (t.kind == 7 || t.kind == 8) {
    v->low = uint32_t(t.low), v->high = uint32_t(t.high);
  } else if (t.kind == 32) {
    // Kind 32 packs two 16-bit numbers into low: 0x00050001 gives bound1 = 1 and bound2 = 5.
    v->bound1 = uint16_t(t.low), v->bound2 = uint16_t(uint64_t(t.low) >> 16);
    v->module = t.reserved;
    v->fieldListPos = t.fieldListPos;
  } else if (t.kind >= 17 && t.kind <= 19) {
    v->bound1 = uint16_t(t.low), v->bound2 = uint16_t(t.high);
    v->module = 0, v->fieldListPos = 0;
  }
}

// Kind 1 means the type is described by a record elsewhere. On false, d is left as the caller
// passed it.
bool VfRecord(const TypeRef& t, SymRead::TypeDescRec* d) {
  if (t.kind != 1) return false;
  SymRead::ReadType(t.recordPos, d);
  return true;
}

// The size of a part of a complex value of class 16, 17 or 18.
uint32_t VfPartSize(uint8_t valueClass) { return valueClass == 16 ? 4 : valueClass == 17 ? 8 : 10; }

TargetAddrRec VfAdd(TargetAddrRec a, uint32_t n) {
  TargetAddrRec r;
  TargetArith::AddrAddLong(r, a, n);
  return r;
}

}  // namespace

// The register code becomes the offset, so a variable in AH stands at offset 5. This identifies a
// register and must not be read as target memory.
dbg::TargetAddrRec RegisterPseudoAddr(uint16_t code) { return dbg::MakeAddr(VfAddrTag(), 0, code); }

void ReadRegisterValue(uint16_t code, RegValueRec* out) {
  *out = RegValueRec{};
  RegSetRec* r = VfThreadRegs();
  if (!r) return;
  VfReg reg = VfLocate(*r, code);
  out->size = reg.readSize;
  // This must come before the dereference below, because an unknown code has neither a selector
  // nor a register pointer.
  if (reg.readSize == 0) return;
  if (reg.selector) {
    out->value = *reg.selector;
    return;
  }
  const uint32_t w = *reg.whole;
  switch (reg.part) {
    case 1: out->value = w & 0xFFFF; break;
    case 2: out->value = w & 0xFF; break;
    case 3: out->value = (w >> 8) & 0xFF; break;
    default: out->value = w;
  }
}

// Changes the thread's own set, records the full register in the session table and sends the set
// to the target. The size in value is ignored; the code alone decides how many bits go in.
void WriteRegisterValue(uint16_t code, const RegValueRec& value) {
  RegSetRec* r = VfThreadRegs();
  if (!r) return;
  VfReg reg = VfLocate(*r, code);
  if (reg.writable) {
    uint32_t merged = 0;
    if (reg.selector) {
      *reg.selector = uint16_t(value.value);
      merged = *reg.selector;
    } else {
      // The reference merges in place: 0x12 written to AH of 0x11223344 leaves 0x11221244, and
      // that whole register is what the table receives.
      uint32_t& w = *reg.whole;
      switch (reg.part) {
        case 1: w = (w & 0xFFFF0000u) | (value.value & 0xFFFF); break;
        case 2: w = (w & 0xFFFFFF00u) | (value.value & 0xFF); break;
        case 3: w = (w & 0xFFFF00FFu) | ((value.value & 0xFF) << 8); break;
        default: w = value.value;
      }
      merged = w;
    }
    if (reg.slot >= 0) DbgCtx::SetRegister(uint8_t(reg.slot), merged);
  }
  // The set is sent even when the code was not writable; only a missing thread prevents it.
  Kernel::SetRegisters(Threads::Current(), r);
}

void ReadPointer(const TypeRef& type, dbg::TargetAddrRec location, dbg::TargetAddrRec* target) {
  VfReadPointer(VfFormOf(type), location, target);
}
void ReadPointer(const SymRead::TypeDescRec& type, dbg::TargetAddrRec location, dbg::TargetAddrRec* target) {
  VfReadPointer(VfFormOf(type), location, target);
}

// Returns whether the scanned words are all zero. The undefined flag reports bits set above the
// highest element in its word, so such a set is not empty.
bool SetSummary(dbg::TargetAddrRec where, uint32_t size, int64_t low, uint64_t high, bool* undefined) {
  // Element i (from low) is bit i mod 16 of the set's 16-bit word i div 16.
  *undefined = false;
  // Rounds an odd byte count up to whole words: 3 bytes give 2 words.
  const uint32_t words = (size + 1) / 2;
  if (words == 0) return true;
  const uint64_t span = high >= uint64_t(low) ? high - uint64_t(low) : 0;
  // The scan stops at the word of the highest element or at the end of the set, whichever comes
  // first: 0..255 needs words 0-15, 0..9 only word 0.
  const uint32_t last = uint32_t(std::min<uint64_t>(words - 1, span / 16));
  bool empty = true;
  for (uint32_t k = 0; k <= last; ++k) {
    uint16_t w = 0;
    Kernel::ReadWord(VfAdd(where, 2 * k), &w);
    if (w != 0) empty = false;
    // Checked only if the scan reached the highest element's word. For 0..9 top is 9, so the word
    // 0x1000 shifted right by 10 leaves 4 and bit 12 is reported. With top 15 nothing lies above.
    if (k == last && span / 16 == last) {
      const unsigned top = unsigned(span % 16);  // the highest element's bit
      if (top < 15 && (w >> (top + 1)) != 0) *undefined = true;
    }
  }
  return empty;
}

// The number n is a set element counted from 1 and matters only for class 24. Fields that a path
// does not fill keep what the caller had in them, so value is unchanged when the read is refused.
void GetNodeValue(const SymRead::DataNodeRec& node, uint16_t n, ValueRec* v) {
  v->invalid = 0;
  const TypeRef& t = node.type;
  SymRead::TypeDescRec rec;
  const bool hasRecord = VfRecord(t, &rec);
  bool fillBounds = false;
  // The entry kind is tested before the type, so it decides the class even when the type has a
  // record.
  if (node.entryKind == 2 || node.entryKind == 70) {
    TypeInfo::Classify(node.entryKind, &v->valueClass, &v->display);
  } else if (node.entryKind == 45) {
    TypeInfo::Classify(45, &v->valueClass, &v->display);
    v->firstLine = node.firstLine, v->lastLine = node.lastLine;
  } else if (t.kind == 66 || t.kind == 69) {
    TypeInfo::Classify(t.kind, &v->valueClass, &v->display);
    return;
  } else if (hasRecord) {
    TypeInfo::Classify(rec.kind, &v->valueClass, &v->display);
    if (CharPtrsAsStrings && rec.kind == 36 && (rec.targetType.kind == 3 || rec.targetType.kind == 4)) v->display = 1;
  } else if (t.kind == 43) {
    TypeInfo::Classify(43, &v->valueClass, &v->display);
    v->where = node.addr;
    // All 4 bytes are checked because the field is cut out of a whole 32-bit word.
    v->invalid = Kernel::CheckDataAccess(v->where, 4);
    if (dbg::ProgramLoaded && v->invalid == 0) {
      uint32_t word = 0;
      Kernel::ReadLong(v->where, &word);
      // Shifting a 32-bit value by 32 is undefined in C++, so full-width fields get their mask
      // directly. A length of 3 gives 7.
      const uint32_t mask = t.bitLength >= 32 ? 0xFFFFFFFFu : (1u << t.bitLength) - 1;
      v->value = (t.bitPos >= 32 ? 0 : word >> t.bitPos) & mask;
      v->high = mask;
      v->low = 0;
      // For the range -8..7 the bits 1101 have bit 3 set, so filling the upper bits gives -3.
      // Length 0 has no sign bit to test, and a 32-bit field already carries its sign.
      if (t.low < 0 && t.bitLength > 0 && t.bitLength < 32) {
        // a field of a signed type: its top bit is the sign
        if (v->value & (1u << (t.bitLength - 1))) v->value |= ~mask;
        v->low = uint32_t(int32_t(t.low));
        v->high = uint32_t(t.high);
        v->display = 4;
      }
    }
    return;
  } else {
    v->display = 4;
    if (CharPtrsAsStrings) TypeInfo::ClassifyRef(t, &v->valueClass, &v->display);
    else TypeInfo::Classify(t.kind, &v->valueClass, &v->display);
    fillBounds = true;
  }
  if (fillBounds) VfFillTypeInfo(t, v);

  if (node.inRegister) {
    // Returns before where is set, unlike the memory path below, which records the address even
    // with no program loaded.
    if (!dbg::ProgramLoaded) return;
    RegValueRec r;
    ReadRegisterValue(node.reg, &r);
    v->where = RegisterPseudoAddr(node.reg);
    v->invalid = 0;
    switch (v->valueClass) {
      case 0: v->value = r.value & 0xFF; break;
      case 1: case 6: case 15: v->value = r.value & 0xFFFF; break;
      case 2: v->value = r.value; break;
      case 8: case 34:
        VfReadRegisterPointer(hasRecord ? VfFormOf(rec) : VfFormOf(t), node.reg, &v->target);
        break;
      default: break;
    }
    return;
  }

  v->where = node.addr;
  if (!dbg::ProgramLoaded) return;
  const bool method = t.kind == 68 || (hasRecord && rec.kind == 68);
  // A method without a usable address has nothing to probe, so it passes on to the class switch
  // instead of being marked invalid.
  const bool noAccessCheck = (method && (TargetArith::IsZero(node.addr) || node.addr.tag == dbg::AddrInvalid)) ||
                             v->valueClass == 14;
  if (!noAccessCheck) {
    // A non-zero code also makes StoreNodeValue refuse the record later.
    v->invalid = Kernel::CheckDataAccess(v->where, 1);
    if (v->invalid != 0) return;
  }
  switch (v->valueClass) {
    case 0: {
      // The byte is widened without sign, so a signed char of -1 gives 255; older upper bits in
      // value are overwritten.
      uint16_t b = 0;
      Kernel::ReadByte(v->where, &b);
      v->value = b & 0xFF;
      break;
    }
    case 1:
    case 15: {
      uint16_t w = 0;
      Kernel::ReadWord(v->where, &w);
      v->value = w;
      break;
    }
    case 2: Kernel::ReadLong(v->where, &v->value); break;
    case 3: Kernel::ReadFarPtr(v->where, v->bytes); break;
    case 4: Kernel::ReadQuad(v->where, v->bytes); break;
    case 5: Kernel::ReadTenBytes(v->where, v->bytes); break;
    case 6: {
      if (t.kind == 17 || (t.kind == 32 && t.size == 1)) {
        uint16_t b = 0;
        Kernel::ReadByte(v->where, &b);
        v->value = b & 0xFF;
      } else {
        uint16_t w = 0;
        Kernel::ReadWord(v->where, &w);
        v->value = w;
      }
      break;
    }
    case 7: case 9: Kernel::ReadAddr(v->where, &v->target); break;
    case 8:
    case 34:
      if (hasRecord) ReadPointer(rec, v->where, &v->target);
      else ReadPointer(t, v->where, &v->target);
      break;
    // For these classes the value is the node's own address, so no memory is read.
    case 10: case 11: case 13: case 14: case 31: case 35: v->target = node.addr; break;
    case 16:
    case 17:
    case 18: {
      // The two parts lie back to back: class 18 reads 10 bytes at where and 10 more at where +
      // 10, filling bytes 0-19 of the buffer.
      const uint32_t part = VfPartSize(v->valueClass);
      Kernel::ReadBytes(v->where, v->bytes, part);
      Kernel::ReadBytes(VfAdd(v->where, part), v->bytes + part, part);
      break;
    }
    case 22: {
      if (hasRecord) {
        TypeRef elem = rec.elemType;
        if (elem.kind == 1) {
          SymRead::TypeDescRec e;
          SymRead::ReadType(elem.recordPos, &e);
          TypeInfo::Classify(e.kind, &v->elemClass, &v->elemDisplay);
        } else {
          TypeInfo::Classify(elem.kind, &v->elemClass, &v->elemDisplay);
        }
        // An element size of 0 gives a count of 0 instead of a division by zero; 20 bytes of
        // 4-byte elements give 5.
        v->count = uint16_t(rec.elemSize ? rec.size / rec.elemSize : 0);
      }
      break;
    }
    case 23: {
      int64_t low = 0;
      uint64_t high = 0;
      const TypeRef elem = hasRecord ? rec.elemType : TypeRef{};
      // Other element kinds leave the range at 0..0, so only the first word is examined.
      if (elem.kind == 3 || elem.kind == 4 || elem.kind == 5 || elem.kind == 6 || elem.kind == 17 || elem.kind == 32)
        low = elem.low, high = elem.high;
      bool undefined = false;
      v->empty = SetSummary(v->where, hasRecord ? rec.size : 0, low, high, &undefined);
      v->undefined = undefined;
      break;
    }
    case 24: {
      uint16_t w = 0;
      // Element 17 is bit 0 of the word at byte offset 2. n must be at least 1, or the shift count
      // turns negative.
      Kernel::ReadWord(VfAdd(v->where, uint32_t((n - 1) / 16) * 2), &w);
      v->member = (w >> ((n - 1) % 16)) & 1;
      break;
    }
    case 32: {
      v->target = node.addr;
      if (hasRecord && rec.kind == 64) {
        v->pmForm = rec.pmFormat, v->pmModel = rec.ptrModel, v->pmExtra1 = rec.pmIsFunction, v->pmExtra2 = rec.pmCallConv;
      } else {
        v->pmForm = 3, v->pmModel = 18, v->pmExtra1 = 0, v->pmExtra2 = 0;
      }
      break;
    }
    // These classes need no bytes here and keep their class, whereas an unhandled one is turned
    // into class 20.
    case 12: case 21: case 33: case 36: break;
    default: v->valueClass = 20; break;
  }
}

// Expects the record that GetNodeValue filled for the same node, since where and valueClass are
// taken from it unchecked.
void StoreNodeValue(const SymRead::DataNodeRec& node, uint16_t n, const ValueRec& v) {
  if (v.invalid != 0) return;
  const TypeRef& t = node.type;
  if (t.kind == 43) {
    uint32_t word = 0;
    Kernel::ReadLong(v.where, &word);
    const uint32_t mask = (t.bitLength >= 32 ? 0xFFFFFFFFu : (1u << t.bitLength) - 1) << t.bitPos;
    // Only the field's bits change: with length 3 at bit 5 the mask is 0xE0, so storing 0xFA into
    // 0xFFFFFF1F gives 0xFFFFFF5F.
    word = (word & ~mask) | ((v.value << t.bitPos) & mask);
    Kernel::WriteLong(v.where, &word);
    return;
  }
  if (node.inRegister) {
    RegValueRec r;
    switch (v.valueClass) {
      case 0: case 1: case 6: r.value = v.value & 0xFFFF; break;
      case 2: r.value = v.value; break;
      case 7: r.value = Kernel::AddrToLinear(v.target); break;
      case 8:
      case 34: {
        SymRead::TypeDescRec rec;
        const uint8_t form = VfRecord(t, &rec) ? rec.ptrModel : t.ptrWide;
        r.value = form == 1 ? Kernel::AddrToLinear(v.target) : (v.target.offset & 0xFFFF);
        break;
      }
      // Leaves before the register write, so nothing is sent to the target for classes that do not
      // fit a register.
      default: return;
    }
    WriteRegisterValue(node.reg, r);
    return;
  }
  switch (v.valueClass) {
    case 0: {
      // Storing 300 (0x12C) writes 0x2C and leaves the next byte alone.
      const uint16_t b = uint16_t(v.value & 0xFF);
      Kernel::WriteByte(v.where, &b);
      break;
    }
    case 1:
    case 15: {
      const uint16_t w = uint16_t(v.value);
      Kernel::WriteWord(v.where, &w);
      break;
    }
    case 2: Kernel::WriteLong(v.where, &v.value); break;
    case 3: Kernel::WriteFarPtr(v.where, v.bytes); break;
    case 4: Kernel::WriteQuad(v.where, v.bytes); break;
    case 5: Kernel::WriteTenBytes(v.where, v.bytes); break;
    case 6: {
      if (t.kind == 17 || TypeInfo::SizeOf(t) == 1) {
        const uint16_t b = uint16_t(v.value & 0xFF);
        Kernel::WriteByte(v.where, &b);
      } else {
        const uint16_t w = uint16_t(v.value);
        Kernel::WriteWord(v.where, &w);
      }
      break;
    }
    case 7: case 8: case 9: case 11: case 13: case 31: case 34: case 35: Kernel::WriteAddr(v.where, v.target); break;
    case 16:
    case 17:
    case 18: {
      const uint32_t part = VfPartSize(v.valueClass);
      dbg::TargetOps.writeMem(v.bytes, v.where, part);
      dbg::TargetOps.writeMem(v.bytes + part, VfAdd(v.where, part), part);
      break;
    }
    case 24: {
      // The word is read and written back so that its 15 other elements survive: adding element 18
      // turns 0x8001 at offset 2 into 0x8003.
      const TargetAddrRec at = VfAdd(v.where, uint32_t((n - 1) / 16) * 2);
      uint16_t w = 0;
      Kernel::ReadWord(at, &w);
      const uint16_t bit = uint16_t(1u << ((n - 1) % 16));
      w = v.member ? uint16_t(w | bit) : uint16_t(w & ~bit);
      Kernel::WriteWord(at, &w);
      break;
    }
    // Classes without a case are left unstored, and the caller is not told.
    default: break;
  }
}

}  // namespace ValueFmt
