// Type records of the current symbol file (sym/symread.h): type indices into short descriptors,
// type records into long descriptions, numeric leaves and field-list walks. Every value view
// decodes its type, so both descriptions are cached, keyed by symbol file and record position.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dbg/kernel.h"
#include "dbg/stores.h"
#include "sym/symread.h"

namespace SymRead {
namespace {

using StKey = std::pair<uint16_t, uint32_t>;  // (symbol file, record position)
// The file id is part of the key because record positions repeat from one symbol file to another.
// Entries stay until ClearTypeCaches or ForgetFileTypes drops them.
std::map<StKey, TypeRef> st_refs;
std::map<StKey, TypeDescRec> st_descs;

// The end of the field list being walked, and where the walk goes on.
uint32_t st_field_end = 0;
// FirstField sets this pair and NextField continues from it, so one field walk can be under way at
// a time. NextField seeks here before it reads, which lets callers read elsewhere between calls.
uint32_t st_field_next = 0;
// Where the walk of member types goes on (reads of other records in between do not disturb it).
uint32_t st_member_next = 0;
// Kept apart from the field pair so that a walk of member types does not disturb a walk of member
// names and values.
uint32_t st_member_end = 0;

constexpr uint16_t kLfModifier = 0x0001, kLfPointer = 0x0002, kLfArray = 0x0003, kLfClass = 0x0004,
                   kLfStructure = 0x0005, kLfUnion = 0x0006, kLfEnum = 0x0007, kLfProcedure = 0x0008,
                   kLfMFunction = 0x0009, kLfFieldList = 0x0204, kLfBitfield = 0x0206;
// Member leaves run from 0x400 to 0x40D. 0x407 has no constant and is handled by the default
// branches, as a leaf with a type index, an attribute and a name.
constexpr uint16_t kLfBClass = 0x400, kLfVBClass = 0x401, kLfIVBClass = 0x402, kLfEnumerate = 0x403,
                   kLfFriendFcn = 0x404, kLfIndex = 0x405, kLfMember = 0x406, kLfMethod = 0x408,
                   kLfNestType = 0x409, kLfVFuncTab = 0x40A, kLfFriendCls = 0x40B, kLfOneMethod = 0x40C,
                   kLfVFuncOff = 0x40D;

// 0 stands for "no current file" in the cache keys.
uint16_t StFileId() { return Current() ? Current()->fileId : 0; }

// The selector of the current thread's data or code segment while a program is loaded, else 0.
uint16_t StSegment(bool code) {
  uint16_t n = 0;
  Threads::Count(&n);
  uint16_t t = Threads::Current();
  // Thread numbers run from 1 to n. The check comes before GetThread because regs is dereferenced
  // without a further test.
  if (n == 0 || t < 1 || t > n) return 0;
  RegSetRec* regs = nullptr;
  Threads::GetThread(t, &regs);
  return code ? regs->cs.selector : regs->ds.selector;
}

// Kinds by the type field (bits 4-7) and size field (bits 0-2) of a primitive index.
const uint8_t kStPrimitive[8][8] = {
    {46, 47, 48, 71, 35, 27, 27, 28},  // 0x00 special
    {4, 6, 8, 28, 28, 28, 28, 28},     // 0x10 signed
    {3, 5, 7, 28, 28, 28, 28, 28},     // 0x20 unsigned
    {17, 18, 19, 28, 28, 28, 28, 28},  // 0x30 boolean
    {11, 12, 13, 28, 28, 28, 28, 28},  // 0x40 real
    {28, 14, 28, 15, 28, 28, 28, 28},  // 0x50 complex
    {28, 28, 28, 28, 28, 28, 28, 28},  // 0x60 special
    {4, 6, 6, 5, 8, 7, 10, 9},         // 0x70 really int
};
uint8_t StPrimitiveKind(uint16_t index) {
  // Index 0x0074 has type 7 and size 4, which gives kind 8. The type field can hold up to 15 but
  // the table has eight rows, so 8 and above give 28, the kind used here for whatever cannot be
  // decoded.
  unsigned type = (index >> 4) & 0xF, size = index & 7;
  return type < 8 ? kStPrimitive[type][size] : 28;
}

bool StIsMember(uint16_t leaf) { return leaf >= 0x400 && leaf <= 0x40D; }

// The name of a member leaf at the current position (empty for the leaves without one).
bool StHasName(uint16_t leaf) {
  switch (leaf) {
    case kLfBClass: case kLfVBClass: case kLfIVBClass: case kLfIndex: case kLfVFuncTab: case kLfFriendCls:
    case kLfVFuncOff:
      return false;
    default:
      return true;
  }
}
// Leaves that NextField and NextMemberType read through without returning them. They are the
// nameless leaves plus kLfMethod, which does have a name that must still be read to reach the next
// leaf.
bool StPassedOver(uint16_t leaf) {
  switch (leaf) {
    case kLfBClass: case kLfVBClass: case kLfIVBClass: case kLfIndex: case kLfMethod: case kLfVFuncTab:
    case kLfFriendCls: case kLfVFuncOff:
      return true;
    default:
      return false;
  }
}

// A byte above 0xF0 is padding whose low four bits give the distance from that byte to the next
// leaf: 0xF3 at p leads to p + 3. Any other byte already belongs to the next leaf, so the position
// goes back to it. The two cannot be confused, as the low byte of a member leaf is at most 0x0D.
void StSkipPad() {
  uint32_t p = CurrentPos();
  uint8_t c = FileIO::ReadChar(CurrentFile());
  if (c > 0xF0)
    SeekCurrent(p + (c & 0x0F));
  else
    SeekCurrent(p);
}

// Reads the fixed fields of a member leaf (after the leaf word): its type index where it has one
// (decoded into *type when asked), its value, and the method's virtual table offset.
void StMemberFields(uint16_t leaf, TypeRef* type, int64_t* value) {
  FileIO::FileRec* f = CurrentFile();
  *value = 0;
  // Both branches move the position by the same two bytes, because ReadTypeIndex comes back to the
  // byte after the index. Passing null merely saves the decoding.
  auto typeIndex = [&]() {
    if (type)
      ReadTypeIndex(type);
    else
      FileIO::Skip2(f);
  };
  switch (leaf) {
    case kLfOneMethod: {
      uint16_t attr = FileIO::ReadWord(f);
      typeIndex();
      // Method property 4 or 6 marks a method that introduces a virtual table slot, and then four
      // more bytes stand before the name. Attribute 0x0013 gives (0x13 >> 2) & 7 = 4, so they are
      // skipped.
      unsigned mprop = (attr >> 2) & 7;
      if (mprop == 4 || mprop == 6) FileIO::Skip(f, 4);
      return;
    }
    case kLfMethod:
      FileIO::Skip(f, 4);  // count and method list index
      return;
    case kLfEnumerate:
      FileIO::Skip2(f);
      ReadNumeric(value);
      return;
    default:
      break;
  }
  // The remaining leaves share one order: type index, a second index for virtual bases, the
  // attribute word, then the numeric leaves. The steps below must keep that order, or the name
  // that follows is read from the wrong place.
  typeIndex();
  if (leaf == kLfVBClass || leaf == kLfIVBClass) FileIO::Skip2(f);
  bool attribute = !(leaf == kLfFriendFcn || leaf == kLfIndex || leaf == kLfNestType || leaf == kLfVFuncTab ||
                     leaf == kLfFriendCls || leaf == kLfVFuncOff);
  if (attribute) FileIO::Skip2(f);
  if (leaf == kLfBClass || leaf == kLfMember) ReadNumeric(value);
  if (leaf == kLfVFuncOff) FileIO::Skip(f, 4);
  // Two numeric leaves follow here. They are read to move past them, since their width varies, and
  // *value stays 0.
  if (leaf == kLfVBClass || leaf == kLfIVBClass) {
    int64_t v = 0;
    ReadNumeric(&v);
    ReadNumeric(&v);
  }
}

// The base of a pointer based on a value: the record embeds the symbol whose address (or value)
// is the base. Frame variables are found through the current thread's frame pointer.
dbg::TargetAddrRec StFrameAddr(int32_t offset) {
  // Without a current thread these stay 0, and the address is then just the offset in segment 0.
  uint32_t ebp = 0;
  uint16_t ss = 0;
  uint16_t n = 0;
  Threads::Count(&n);
  if (n && Threads::Current() >= 1 && Threads::Current() <= n) {
    RegSetRec* regs = nullptr;
    Threads::GetThread(Threads::Current(), &regs);
    ebp = regs->ebp, ss = regs->ss.selector;
  }
  // The addition wraps in 32 bits, so negative offsets work: ebp 0x1000 with offset -4 gives
  // 0xFFC.
  return dbg::MakeAddr(dbg::AddrFlat, ss, ebp + uint32_t(offset));
}

// Expects the position at the symbol embedded in a pointer record. Kind 5 yields the segment the
// variable lies in, kind 4 the segment part of its value, and kind 3 the value itself. A symbol
// type not listed yields an empty address.
dbg::TargetAddrRec StBasedOnSymbol(uint8_t basedKind) {
  FileIO::FileRec* f = CurrentFile();
  FileIO::Skip2(f);  // the embedded symbol's length
  uint16_t sym = FileIO::ReadWord(f);
  dbg::TargetAddrRec at;
  uint16_t varType = 0;
  switch (sym) {
    case 0x0100:  // 16-bit frame variable
      // The cast through int16_t extends the sign: 0xFFFA is 6 bytes below the frame pointer, not
      // 65530 above it.
      at = StFrameAddr(int16_t(FileIO::ReadWord(f)));
      varType = FileIO::ReadWord(f);
      break;
    case 0x0200:  // 32-bit frame variable
      at = StFrameAddr(int32_t(FileIO::ReadLong(f)));
      varType = FileIO::ReadWord(f);
      break;
    case 0x0101: case 0x0102: case 0x0103: {  // 16-bit module, global or public variable
      uint16_t off = FileIO::ReadWord(f);
      uint16_t seg = FileIO::ReadWord(f);
      varType = FileIO::ReadWord(f);
      at = TranslateSegment(seg, off);
      break;
    }
    case 0x0201: case 0x0202: case 0x0203: {  // 32-bit module, global or public variable
      uint32_t off = FileIO::ReadLong(f);
      uint16_t seg = FileIO::ReadWord(f);
      varType = FileIO::ReadWord(f);
      at = TranslateSegment(seg, off);
      break;
    }
    default:
      return dbg::TargetAddrRec{};
  }
  // The variable's own segment is enough here, so its value is not read from the program.
  if (basedKind == 5) return dbg::MakeAddr(at.tag, at.segment, 0);
  // The variable's value: a segment word, or a 16:16 or 16:32 pointer by the variable's size.
  uint32_t back = CurrentPos();
  TypeRef vt;
  DecodeTypeIndex(varType, &vt);
  unsigned size = TypeInfo::SizeOf(vt);
  SeekCurrent(back);
  // A variable that is neither a 4-byte nor a 6-byte pointer is read as a plain segment word,
  // which also keeps the read within the buffer.
  if (size != 4 && size != 6) size = 2;
  uint8_t b[6] = {};
  Kernel::ReadBytes(at, b, size);
  if (size == 2) return dbg::MakeAddr(at.tag, uint16_t(b[0] | b[1] << 8), 0);
  // Both forms store the offset first. The bytes 34 12 78 56 are offset 0x1234 in segment 0x5678;
  // a 6-byte value has its offset in bytes 0 to 3 and its segment in bytes 4 and 5.
  uint32_t off = size == 4 ? uint32_t(b[0] | b[1] << 8)
                           : uint32_t(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24);
  uint16_t seg = size == 4 ? uint16_t(b[2] | b[3] << 8) : uint16_t(b[4] | b[5] << 8);
  if (basedKind == 4) off = 0;
  return dbg::MakeAddr(at.tag, seg, off);
}

uint8_t StPmFormat(uint16_t format) {
  switch (format) {
    case 0: case 1: case 5: case 8: case 11: return 1;
    case 6: case 9: case 12: return 2;
    case 2: case 7: case 10: case 13: return 3;
    default: return 0;
  }
}

// The size of one element of an array of the given kind (0 when unknown).
uint32_t StElementSize(const TypeRef& e, bool* sizeUnknown) {
  switch (e.kind) {
    case 3: case 4: case 17: case 20: case 23: return 1;
    case 5: case 6: case 18: case 21: case 24: case 26: return 2;
    case 7: case 8: case 11: case 19: case 22: case 27: case 29: case 30: return 4;
    case 9: case 10: case 12: return 8;
    case 13: return 10;
    case 32: {
      // The enumeration's values take the size of its underlying integer type, whose index
      // stands six bytes before the name in the enumeration record.
      uint32_t back = CurrentPos();
      // The six bytes are the type index itself, the field list index and the property word, two
      // bytes each. ResolveTypeRef sets namePos right after the property word, and this step
      // relies on that.
      SeekCurrent(e.namePos - 6);
      TypeRef under;
      ReadTypeIndex(&under);
      SeekCurrent(back);
      unsigned n = TypeInfo::SizeOf(under);
      return n ? n : e.size;
    }
    case 36: return e.ptrWide ? 4 : 2;
    case 1: {
      // Kind 1 carries just a record position, so the size has to come from the full description.
      // ReadType moves the file position, hence the save and restore.
      uint32_t back = CurrentPos();
      TypeDescRec d;
      ReadType(e.recordPos, &d);
      SeekCurrent(back);
      // Reported apart from the return value so that ReadType can tell an element of size 0 from a
      // kind whose size is not listed here. In the first case it clears the array's size too.
      if (d.size == 0) *sizeUnknown = true;
      return d.size;
    }
    default: return 0;
  }
}

}  // namespace

uint8_t CallConvOf(uint8_t callType) {
  static const uint8_t kConv[11] = {7, 6, 9, 8, 11, 10, 18, 1, 0, 1, 0};
  // The table covers call types 0 to 10. Larger values give 18, the same result as call type 6.
  return callType < 11 ? kConv[callType] : 18;
}

// Rounds the position up to the next place that has the same remainder modulo 4 as the start of
// the symbol data, which need not be a multiple of 4 in the file. With start 0x1002 the remainder
// is 2: 0x2001 goes to 0x2002, 0x2002 stays, and 0x2003 goes to 0x2006.
void AlignPosition() {
  if (!CurrentFile()) return;
  uint32_t r = Current()->start % 4;
  uint32_t p = CurrentPos();
  if (p % 4 > r) p += 4;
  SeekCurrent((p & ~3u) | r);
}

void ReadNumeric(int64_t* value) {
  FileIO::FileRec* f = CurrentFile();
  uint16_t w = FileIO::ReadWord(f);
  // Small values are stored directly in the word. From 0x8000 up the word is a prefix that tells
  // the form of the number behind it.
  if (w < 0x8000) {
    *value = w;
    return;
  }
  // The casts decide the sign: the word 0xFFFF gives -1 after 0x8001 and 65535 after 0x8002.
  switch (w) {
    case 0x8000: *value = int8_t(FileIO::ReadChar(f)); return;
    case 0x8001: *value = int16_t(FileIO::ReadWord(f)); return;
    case 0x8002: *value = FileIO::ReadWord(f); return;
    case 0x8003: *value = int32_t(FileIO::ReadLong(f)); return;
    case 0x8004: *value = FileIO::ReadLong(f); return;
    case 0x8009:    // LF_QUADWORD
    case 0x800A: {  // LF_UQUADWORD
      uint64_t lo = FileIO::ReadLong(f);
      uint64_t hi = FileIO::ReadLong(f);
      *value = int64_t(lo | hi << 32);
      return;
    }
    default: break;
  }
  // Reals, complex numbers and variable-length strings: the payload is skipped, the value is 0.
  static const std::pair<uint16_t, uint32_t> kStPayload[] = {{0x8005, 4},  {0x8006, 8},  {0x8007, 10},
                                                             {0x8008, 16}, {0x800B, 6},  {0x800C, 8},
                                                             {0x800D, 16}, {0x800E, 20}, {0x800F, 32}};
  *value = 0;
  // The payload must be stepped over exactly, because callers go on to read a name or another
  // number right behind it. A prefix not in the table skips nothing.
  for (const auto& [leaf, n] : kStPayload)
    if (leaf == w) FileIO::Skip(f, n);
  if (w == 0x8010) FileIO::Skip(f, FileIO::ReadWord(f));
}

// Finds a type record through the global types table. A result of 0 means there is no record: no
// current file, a primitive index, no table, or an index past the count. The file position is
// moved and not restored, so callers in the middle of a record save it first.
void TypePosition(uint16_t index, uint32_t* pos) {
  *pos = 0;
  SymFileRec* s = Current();
  if (!s || index < 0x1000 || !s->globalDir.globalTypes.pos) return;
  uint32_t i = uint32_t(index) - 0x1000;
  const Span& sp = s->globalDir.globalTypes;
  FileIO::FileRec* f = s->file;
  SeekCurrent(sp.pos + 4);
  uint32_t count = FileIO::ReadLong(f);
  if (i >= count) return;
  uint32_t table, base;
  // Format 5 stores the distance from the end of the count to the table, and record offsets count
  // from the end of the table. Other formats have the table right after the count, with offsets
  // from the start of the subsection. For a subsection at 0x400 with 3 types and a stored distance
  // of 4, format 5 gives table 0x40C and base 0x418; the others give 0x408 and 0x400.
  if (s->format == 5) {
    uint32_t countEnd = sp.pos + 8;
    uint32_t d = FileIO::ReadLong(f);
    table = countEnd + d;
    base = table + 4 * count;
  } else {
    table = sp.pos + 8;
    base = sp.pos;
  }
  SeekCurrent(table + 4 * i);
  SeekCurrent(base + FileIO::ReadLong(f));
  AlignPosition();
  *pos = CurrentPos();
}

// Turns an index into a short descriptor and leaves the file position where it was, so it can be
// called in the middle of a record.
void DecodeTypeIndex(uint16_t index, TypeRef* out) {
  *out = TypeRef{};
  if (index == 0) {
    out->kind = 46;
    return;
  }
  // Indices below 0x1000 have no record and describe themselves. Bits 8 to 10 are the pointer mode
  // and the low byte is the type: 0x0074 is plain kind 8, and 0x0274 is a wide pointer to kind 8.
  if (index < 0x1000) {
    uint16_t mode = index & 0x0700;
    uint8_t kind = StPrimitiveKind(index);
    if (mode == 0) {
      out->kind = kind;
      TypeInfo::SetBounds(*out);
      return;
    }
    switch (mode) {
      // Modes 0x100 and 0x400 hold an offset without a segment, so the current data segment is
      // supplied. Modes 0x200 and 0x300 carry their own segment, and none is set.
      case 0x100:
        out->kind = 36, out->ptrWide = 0, out->segment = StSegment(false);
        break;
      case 0x200:
      case 0x300:
        out->kind = 36, out->ptrWide = 1;
        break;
      case 0x400:
        out->kind = 36, out->ptrWide = 1, out->segment = StSegment(false);
        break;
      default:
        out->kind = 28;
        return;
    }
    out->targetKind = kind;
    return;
  }
  uint32_t back = CurrentPos();
  uint32_t pos = 0;
  TypePosition(index, &pos);
  if (pos == 0) {
    out->kind = 28;
  } else {
    ResolveTypeRef(pos, out);
  }
  SeekCurrent(back);
}

// Leaves the position right behind the two-byte index, whatever the decoding had to read.
void ReadTypeIndex(TypeRef* out) {
  uint16_t index = FileIO::ReadWord(CurrentFile());
  DecodeTypeIndex(index, out);
}

// Classes, pointers, arrays and other large types get just kind 1 and their record position;
// ReadType decodes them when the details are wanted. A structure that points to itself therefore
// resolves without recursion. The file position is not restored here, which DecodeTypeIndex does
// for its callers.
void ResolveTypeRef(uint32_t pos, TypeRef* out) {
  StKey key{StFileId(), pos};
  auto hit = st_refs.find(key);
  if (hit != st_refs.end()) {
    *out = hit->second;
    return;
  }
  FileIO::FileRec* f = CurrentFile();
  // The first two bytes of a record are its length; the leaf follows.
  SeekCurrent(pos + 2);
  uint16_t leaf = FileIO::ReadWord(f);
  TypeRef r;
  switch (leaf) {
    case kLfBitfield: {
      r.kind = 43;
      r.bitLength = FileIO::ReadChar(f);
      r.bitPos = FileIO::ReadChar(f);
      // the range of the field's values by its type: a field of a signed integer type holds
      // -2^(length-1) .. 2^(length-1)-1, any other 0 .. 2^length-1
      const uint16_t base = FileIO::ReadWord(f);
      const unsigned type = (base >> 4) & 0xF, size = base & 7;
      // Among the types of row 7 the even sizes are the signed ones. A base of 0x1000 or above has
      // a record of its own and gets the unsigned range.
      const bool isSigned = base < 0x1000 && (base & 0x0700) == 0 &&
                            (type == 1 || (type == 7 && (size == 0 || size == 2 || size == 4 || size == 6)));
      // The cap of 32 keeps the shifts below within 64 bits. A signed field of 3 bits gets -4 to
      // 3, an unsigned one 0 to 7, and a field of length 0 gets 0 to 0.
      const unsigned length = std::min<unsigned>(r.bitLength, 32);
      if (isSigned && length > 0) {
        r.low = -(int64_t(1) << (length - 1));
        r.high = (uint64_t(1) << (length - 1)) - 1;
      } else {
        r.low = 0;
        r.high = length ? (uint64_t(1) << length) - 1 : 0;
      }
      break;
    }
    case kLfProcedure:
      // Kind 2, unlike the general kind 1, lets ReadType see that a near pointer to this type
      // needs the code segment.
      r.kind = 2, r.recordPos = pos;
      break;
    case kLfEnum: {
      FileIO::Skip2(f);  // count
      // The underlying type is decoded just for its lower bound. The descriptor is then reset, so
      // that nothing else of the integer type remains in the enumeration's.
      ReadTypeIndex(&r);
      int64_t low = r.low;
      r = TypeRef{};
      r.low = low;
      r.kind = 32, r.size = 1, r.reserved = 0;
      uint16_t list = FileIO::ReadWord(f);
      uint32_t back = CurrentPos();
      TypePosition(list, &r.fieldListPos);
      SeekCurrent(back);
      FileIO::Skip2(f);  // property
      r.namePos = CurrentPos();
      FileIO::SkipName(f);
      AlignPosition();
      break;
    }
    case kLfMFunction:
      r.kind = 1, r.recordPos = pos;
      break;
    case kLfModifier:
      FileIO::Skip2(f);  // const and volatile are not kept
      // The descriptor of the type behind the modifier is stored under the modifier's own
      // position, so a const integer looks just like the integer.
      ReadTypeIndex(&r);
      break;
    default:
      r.kind = 1, r.recordPos = pos, r.namePos = 0;
      break;
  }
  st_refs[key] = r;
  *out = r;
}

// Reads the full description of the record at pos. The file position is moved unless the
// description comes from the cache, and the call can recurse for the class of a member pointer.
void ReadType(uint32_t pos, TypeDescRec* out) {
  StKey key{StFileId(), pos};
  auto hit = st_descs.find(key);
  if (hit != st_descs.end()) {
    *out = hit->second;
    return;
  }
  FileIO::FileRec* f = CurrentFile();
  TypeDescRec d;
  if (!f) {
    d.kind = 28;
    *out = d;
    return;
  }
  SeekCurrent(pos + 2);
  uint16_t leaf = FileIO::ReadWord(f);
  d.namePos = 0;
  // Cleared below for 16-bit near pointers and based pointers. Their segment or base comes from
  // the running program's registers, memory or segments, so a stored copy would go stale.
  bool cache = true;
  switch (leaf) {
    case kLfPointer: {
      d.kind = 36;
      uint16_t attr = FileIO::ReadWord(f);
      ReadTypeIndex(&d.targetType);
      // Bits 0 to 4 are the pointer type and bits 5 to 7 the mode. Attribute 0x002A is type 10
      // with mode 0x20: a 4-byte reference.
      unsigned ptrType = attr & 0x1F, ptrMode = attr & 0xE0;
      switch (ptrType) {
        case 0:
          d.ptrModel = 0;
          // Pointers to procedures get the code segment, others the data segment.
          d.segment = StSegment(d.targetType.kind == 2);
          d.size = 2;
          cache = false;
          break;
        case 1:
        case 2:
          d.ptrModel = 1, d.size = 4;
          break;
        case 3: {
          d.ptrModel = 2, d.basedKind = 2;
          // The record holds a segment number of the symbol file. It is translated to an address,
          // of which just the segment part matters as a base.
          uint16_t seg = FileIO::ReadWord(f);
          d.base = TranslateSegment(seg, 0);
          d.base.offset = 0;
          cache = false;
          break;
        }
        case 4:
        case 5:
        case 7:
          d.ptrModel = 2, d.basedKind = uint8_t(ptrType == 4 ? 3 : ptrType == 5 ? 4 : 5);
          // The embedded symbol starts right here, behind the target's type index, where
          // StBasedOnSymbol expects it.
          d.base = StBasedOnSymbol(d.basedKind);
          cache = false;
          break;
        case 8:
          d.ptrModel = 2, d.basedKind = 0;
          FileIO::Skip2(f);
          cache = false;
          break;
        case 9:
          d.ptrModel = 2, d.basedKind = 1;
          cache = false;
          break;
        case 10:
          d.ptrModel = 1;
          d.segment = StSegment(d.targetType.kind == 2);
          d.size = 4;
          break;
        default:
          d.kind = 28;
          break;
      }
      // An unknown pointer type must keep kind 28; the mode switch below would otherwise turn it
      // into a reference or member pointer.
      if (d.kind == 28) break;
      switch (ptrMode) {
        case 0x00: break;
        case 0x20: d.kind = 67; break;
        case 0x40:
        case 0x60: {
          d.kind = 64;
          uint16_t cls = FileIO::ReadWord(f);
          uint16_t format = FileIO::ReadWord(f);
          d.pmFormat = StPmFormat(format);
          // Formats 5 to 13 point to member functions and lower ones to data members. Data
          // pointers get calling convention 18, the value CallConvOf uses for an unknown call
          // type.
          d.pmIsFunction = format >= 5 && format <= 13 ? 1 : 0;
          d.pmCallConv = (format >= 8 && format <= 10) ? 0 : d.pmIsFunction ? 1 : 18;
          uint32_t clsPos = 0;
          TypePosition(cls, &clsPos);
          if (clsPos) {
            TypeDescRec c;
            ReadType(clsPos, &c);
            // The class's field list is kept with the pointer, so that the members it may select
            // can be found without resolving the class again.
            d.pmFieldListPos = c.fieldListPos;
          }
          break;
        }
        default: d.kind = 28; break;
      }
      break;
    }
    case kLfArray: {
      d.kind = 39;
      ReadTypeIndex(&d.elemType);
      ReadTypeIndex(&d.indexType);
      int64_t total = 0;
      ReadNumeric(&total);
      d.size = uint32_t(total);
      d.namePos = CurrentPos();
      bool unknown = false;
      d.elemSize = StElementSize(d.elemType, &unknown);
      if (unknown) d.size = 0;
      // The index type in the record is read to get past it, then replaced by kind 5 with bounds
      // computed from the sizes.
      d.indexType = TypeRef{};
      d.indexType.kind = 5;
      d.indexType.low = 0;
      // 40 bytes of 4-byte elements give an upper bound of 40 / 4 - 1 = 9. If the element size is
      // 0 while the total is known, the division is avoided and the bound is 1.
      if (d.size == 0)
        d.elemSize = 0;
      else
        d.indexType.high = d.elemSize ? d.size / d.elemSize - 1 : 1;
      break;
    }
    case kLfClass:
    case kLfStructure:
    case kLfUnion: {
      d.kind = leaf == kLfClass ? 65 : leaf == kLfStructure ? 37 : 38;
      d.memberCount = FileIO::ReadWord(f);
      uint16_t list = FileIO::ReadWord(f);
      uint32_t back = CurrentPos();
      // Looking up a list moves the file position, so it is put back before the property word is
      // read. Without a list, fieldListPos keeps its initial value.
      if (list >= 0x1000) TypePosition(list, &d.fieldListPos);
      SeekCurrent(back);
      d.cursorPos = d.fieldListPos;
      d.property = FileIO::ReadWord(f);
      // A union record lacks these two words. Reading them there would consume its length and the
      // start of its name.
      if (leaf != kLfUnion) {
        uint16_t derived = FileIO::ReadWord(f);
        uint16_t vshape = FileIO::ReadWord(f);
        back = CurrentPos();
        if (derived) TypePosition(derived, &d.derivedPos);
        if (vshape) TypePosition(vshape, &d.vshapePos);
        SeekCurrent(back);
      }
      int64_t length = 0;
      ReadNumeric(&length);
      d.size = uint32_t(length);
      d.namePos = CurrentPos();
      d.namePos2 = d.namePos;
      break;
    }
    case kLfProcedure:
      d.kind = 2;
      ReadTypeIndex(&d.returnType);
      d.callConv = CallConvOf(FileIO::ReadChar(f));
      FileIO::Skip1(f);
      d.paramCount = FileIO::ReadWord(f);
      // This is the position of the argument list's type index, not of the list itself;
      // ProcTypeText follows the index.
      d.argListPos = CurrentPos();
      break;
    case kLfMFunction:
      d.kind = 68;
      ReadTypeIndex(&d.returnType);
      ReadTypeIndex(&d.classType);
      ReadTypeIndex(&d.thisType);
      d.callConv = CallConvOf(FileIO::ReadChar(f));
      FileIO::Skip1(f);
      d.paramCount = FileIO::ReadWord(f);
      d.argListPos = CurrentPos();
      FileIO::Skip2(f);
      // The adjustment stands behind the argument list index, which is skipped here because
      // argListPos already marks it.
      d.thisAdjust = FileIO::ReadLong(f);
      break;
    case kLfFieldList:
    // A field list has no description of its own. Its contents are read with FirstField,
    // FirstMemberType or ReadFieldLeaves.
    case 0x0406:
      break;
    default:
      d.kind = 28;
      break;
  }
  if (cache) st_descs[key] = d;
  *out = d;
}

// Continues the walk begun by a successful FirstField, with the same symbol file still current.
// *cursor receives the position behind the leaf's fixed fields, where a named leaf has its name,
// and *value the enumerator's value or the member's offset, or 0 for leaves without one.
bool NextField(uint32_t* cursor, size_t capacity, std::string* name, int64_t* value) {
  FileIO::FileRec* f = CurrentFile();
  if (!f) return false;
  SeekCurrent(st_field_next);
  for (;;) {
    if (CurrentPos() >= st_field_end) return false;
    uint16_t leaf = FileIO::ReadWord(f);
    if (!StIsMember(leaf)) return false;
    StMemberFields(leaf, nullptr, value);
    *cursor = CurrentPos();
    if (*cursor >= st_field_end) return false;
    name->clear();
    if (StHasName(leaf)) {
      // The whole name is read even when capacity is smaller, because the next leaf is found from
      // its end. The cut comes afterwards.
      uint8_t n = FileIO::ReadChar(f);
      std::string text(n, '\0');
      FileIO::ReadBytes(f, n, text.data());
      *name = text.substr(0, capacity);
    }
    StSkipPad();
    // Stored before the test below, so that a passed-over leaf is not read again by a later call.
    st_field_next = CurrentPos();
    if (!StPassedOver(leaf)) return true;
  }
}

bool FirstField(uint32_t fieldListPos, uint32_t* cursor, size_t capacity, std::string* name, int64_t* value) {
  FileIO::FileRec* f = CurrentFile();
  if (!f || fieldListPos == 0) return false;
  SeekCurrent(fieldListPos);
  uint16_t length = FileIO::ReadWord(f);
  // The length does not count its own two bytes: a list at 0x500 with length 0x1E ends at 0x520.
  st_field_end = fieldListPos + length + 2;
  if (FileIO::ReadWord(f) != kLfFieldList) return false;
  st_field_next = CurrentPos();
  return NextField(cursor, capacity, name, value);
}

// Collects the leaves of a list in one pass and, unlike the walks above, follows index leaves into
// continuation lists. It keeps its own state, so a walk under way goes on undisturbed, though the
// file position moves. False means that a record was not a field list and nothing had been
// collected; a position of 0 gives true with an empty result.
bool ReadFieldLeaves(uint32_t fieldListPos, std::vector<FieldLeaf>* out) {
  out->clear();
  FileIO::FileRec* f = CurrentFile();
  std::vector<uint32_t> seen;  // the lists read, so that a loop of index leaves ends
  for (uint32_t pos = fieldListPos; f && pos != 0;) {
    if (std::find(seen.begin(), seen.end(), pos) != seen.end()) break;
    seen.push_back(pos);
    SeekCurrent(pos);
    const uint32_t end = pos + 2 + FileIO::ReadWord(f);
    if (FileIO::ReadWord(f) != kLfFieldList) return !out->empty();
    // Set by an index leaf to the list that continues this one. It stays 0 in the last list, which
    // ends the outer loop.
    uint32_t next = 0;
    while (CurrentPos() + 2 <= end) {
      FieldLeaf l;
      l.leaf = FileIO::ReadWord(f);
      if (!StIsMember(l.leaf)) break;
      switch (l.leaf) {
        case kLfBClass:
          l.typeIndex = FileIO::ReadWord(f), l.attr = FileIO::ReadWord(f);
          ReadNumeric(&l.offset);
          break;
        case kLfVBClass:
        case kLfIVBClass:
          l.typeIndex = FileIO::ReadWord(f), l.vbpType = FileIO::ReadWord(f), l.attr = FileIO::ReadWord(f);
          ReadNumeric(&l.offset);
          ReadNumeric(&l.tableIndex);
          break;
        case kLfEnumerate:
          l.attr = FileIO::ReadWord(f);
          ReadNumeric(&l.offset);
          break;
        case kLfMember:
          l.typeIndex = FileIO::ReadWord(f), l.attr = FileIO::ReadWord(f);
          ReadNumeric(&l.offset);
          break;
        case kLfMethod:
          // The index kept here is that of a method list, not of a single type; count tells how
          // many overloads it holds.
          l.count = FileIO::ReadWord(f), l.typeIndex = FileIO::ReadWord(f);
          break;
        case kLfOneMethod: {
          l.attr = FileIO::ReadWord(f), l.typeIndex = FileIO::ReadWord(f);
          const unsigned mprop = (l.attr >> 2) & 7;
          if (mprop == 4 || mprop == 6) l.tableIndex = FileIO::ReadLong(f);
          break;
        }
        case kLfVFuncOff:
          l.typeIndex = FileIO::ReadWord(f);
          l.offset = FileIO::ReadLong(f);
          break;
        case kLfIndex:
        {
          l.typeIndex = FileIO::ReadWord(f);
          // TypePosition moves the file position, and the rest of this list still has to be read
          // from here.
          const uint32_t here = CurrentPos();
          TypePosition(l.typeIndex, &next);
          SeekCurrent(here);
          break;
        }
        case kLfFriendFcn: case kLfNestType: case kLfVFuncTab: case kLfFriendCls:
          l.typeIndex = FileIO::ReadWord(f);
          break;
        default:  // static data member
          l.typeIndex = FileIO::ReadWord(f), l.attr = FileIO::ReadWord(f);
          break;
      }
      // A leaf whose fields run past the end of the list is dropped, while the leaves collected
      // before it are kept. The same test follows the name and padding.
      if (CurrentPos() > end) break;
      if (StHasName(l.leaf)) {
        const uint8_t n = FileIO::ReadChar(f);
        l.name.assign(n, '\0');
        FileIO::ReadBytes(f, n, l.name.data());
      }
      StSkipPad();
      if (CurrentPos() > end) break;
      // Index leaves just link the lists together, so callers see one continuous sequence.
      if (l.leaf != kLfIndex) out->push_back(std::move(l));
    }
    pos = next;
  }
  return true;
}

// Kind 28 comes back at the end of the list, and also for an enumerator, which has no type index
// of its own.
void NextMemberType(TypeRef* out) {
  FileIO::FileRec* f = CurrentFile();
  *out = TypeRef{};
  out->kind = 28;
  if (!f) return;
  SeekCurrent(st_member_next);
  for (;;) {
    *out = TypeRef{};
    out->kind = 28;
    if (CurrentPos() >= st_member_end) return;
    uint16_t leaf = FileIO::ReadWord(f);
    if (!StIsMember(leaf)) return;
    int64_t value = 0;
    // For these leaves the type is not decoded and the result stays kind 28. Virtual bases and
    // method groups do hold an index, but they are passed over below anyway.
    bool typed = leaf != kLfEnumerate && leaf != kLfVBClass && leaf != kLfIVBClass && leaf != kLfMethod;
    StMemberFields(leaf, typed ? out : nullptr, &value);
    if (StHasName(leaf)) FileIO::SkipName(f);
    StSkipPad();
    if (!typed) *out = TypeRef{}, out->kind = 28;
    st_member_next = CurrentPos();
    if (!StPassedOver(leaf)) return;
  }
}

// Starts a walk of member types at a field list record and returns the first one. A record of
// another leaf gives kind 28 and leaves st_member_next as it was.
void FirstMemberType(uint32_t pos, TypeRef* out) {
  FileIO::FileRec* f = CurrentFile();
  *out = TypeRef{};
  out->kind = 28;
  if (!f) return;
  SeekCurrent(pos);
  st_member_end = pos + 2 + FileIO::ReadWord(f);
  if (FileIO::ReadWord(f) != kLfFieldList) return;
  st_member_next = CurrentPos();
  NextMemberType(out);
}

void ClearTypeCaches() {
  st_refs.clear();
  st_descs.clear();
}
size_t TypeCacheEntries() { return st_refs.size() + st_descs.size(); }
// Positions mean nothing outside their own file. Entries left behind would give wrong types if the
// id were later used for another file.
void ForgetFileTypes(uint16_t fileId) {
  std::erase_if(st_refs, [&](const auto& e) { return e.first.first == fileId; });
  std::erase_if(st_descs, [&](const auto& e) { return e.first.first == fileId; });
}

// Searches the global symbols from the front for a type name. The match is exact, including case,
// and the first one wins; on failure *typeIndex is left untouched.
bool FindUserType(const char* name, uint16_t* typeIndex) {
  SymFileRec* s = Current();
  if (!s) return false;
  const Span& sp = s->globalDir.globalSym;
  FileIO::FileRec* f = s->file;
  for (uint32_t p = sp.pos; p + 4 <= sp.pos + sp.size;) {
    SeekCurrent(p);
    uint16_t len = FileIO::ReadWord(f);
    uint16_t type = FileIO::ReadWord(f);
    // A record's length counts the type word but not itself. A value below 2 cannot be a whole
    // record, so the scan stops there.
    if (len < 2) break;
    if (type == 0x0004) {
      uint16_t index = FileIO::ReadWord(f);
      uint8_t n = FileIO::ReadChar(f);
      std::string text(n, '\0');
      FileIO::ReadBytes(f, n, text.data());
      if (text == name) {
        *typeIndex = index;
        return true;
      }
    }
    p += uint32_t(len) + 2;
  }
  return false;
}

namespace {
// The text of a type for a signature: the name of a primitive kind, of a named record, or of a
// pointer's target followed by " *".
std::string StTypeText(const TypeRef& t, int depth) {
  TypeRef r = t;
  if (r.kind == 1 && r.recordPos) {
    TypeDescRec d;
    ReadType(r.recordPos, &d);
    if (d.namePos) {
      std::string name;
      GetSymbolName(d.namePos, true, 79, &name);
      if (!name.empty()) return name;
    }
    // The depth limit ends chains of pointers that lead back to themselves. Past it, the pointer
    // kind's own name is used.
    if ((d.kind == 36 || d.kind == 67) && depth < 8) {
      std::string target = StTypeText(d.targetType, depth + 1);
      return target + (d.kind == 36 ? " *" : " &");
    }
    // An unnamed record is described by its decoded kind, since kind 1 says no more than that
    // there is a record.
    r.kind = d.kind;
  }
  char text[40] = {};
  TypeInfo::NameOfKind(r.kind, 38, text);
  return text;
}
}  // namespace

// Builds a text such as "( A, B ) : R;" from a procedure's description. Without parameters it is
// "() : R;", and with an empty return text the part after the parenthesis is just ";". Kinds other
// than 68, 30 and 2 give false and an empty text.
bool ProcTypeText(const TypeDescRec& type, size_t capacity, std::string* out) {
  out->clear();
  if (type.kind != 68 && type.kind != 30 && type.kind != 2) return false;
  std::string text = "(";
  FileIO::FileRec* f = CurrentFile();
  if (type.paramCount != 0 && type.argListPos && f) {
    text += " ";
    uint32_t back = CurrentPos();
    SeekCurrent(type.argListPos);
    uint16_t listIndex = FileIO::ReadWord(f);
    uint32_t listPos = 0;
    TypePosition(listIndex, &listPos);
    if (listPos) {
      SeekCurrent(listPos + 2);
      uint16_t leaf = FileIO::ReadWord(f);
      uint16_t count = leaf == 0x0201 ? FileIO::ReadWord(f) : 0;
      // A list shorter than the declared parameter count is not used, and the text then shows "(
      // )".
      if (leaf == 0x0201 && count >= type.paramCount) {
        // The indices are read in one go before any is turned into text, because StTypeText can
        // move the file position away from the list.
        std::vector<uint16_t> args(type.paramCount);
        for (uint16_t& a : args) a = FileIO::ReadWord(f);
        for (size_t i = 0; i < args.size(); ++i) {
          TypeRef arg;
          DecodeTypeIndex(args[i], &arg);
          std::string argText = StTypeText(arg, 0);
          text += argText;
          if (i + 1 < args.size())
            text += ", ";
          else if (argText.empty() || argText.back() != ' ')
            text += " ";
        }
      }
    }
    SeekCurrent(back);
  }
  text += ")";
  std::string ret = StTypeText(type.returnType, 0);
  text += ret.empty() ? ";" : " : " + ret + ";";
  // The cut is made on the finished text, so a long signature loses its return type first.
  if (text.size() > capacity) text.resize(capacity);
  *out = text;
  return true;
}

}  // namespace SymRead
