// The text of a value: numbers, reals, addresses, quoted target strings, names of ordinal values
// and procedures, line ranges and the fixed texts.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dbg/kernel.h"
#include "dbg/numformat.h"
#include "realconv.h"
#include "sym/modtable.h"
#include "sym/symread.h"
#include "sym/valuefmt.h"

namespace ValueFmt {
namespace {

// Turns a decoded value or a type node into the text shown for it. FormatValue picks a conversion
// by the value's class, calls the string, complex, procedure and ordinal helpers where needed, and
// cuts the result to the caller's capacity; ResultText passes it an adjusted copy. TypeText,
// ArrayTypeText and the pointer helper call one another to follow chains of type records read
// through SymRead. The current module's language decides between C and Pascal forms, so the right
// module must be current before a call.
constexpr int kVtHigh = 63;  // the number texts' highest index

std::string VtAddr(dbg::TargetAddrRec a) {
  // The converters take a highest index, not a size: 63 allows indexes 0 to 63, and the
  // zero-filled 65th byte still ends the text. The other number buffers here follow the same rule.
  char t[kVtHigh + 2] = {};
  NumFormat::AddrToText(true, a, kVtHigh, t);
  return t;
}

// The source language of the current module (0 C, 6 and 7 C++, 3 Pascal show character pointers
// as strings).
uint8_t VtLanguage() {
  const uint16_t m = ModTable::CurrentModule();
  return m ? ModTable::GetLanguage(m) : 0;
}

}  // namespace

void StringText(dbg::TargetAddrRec a, uint16_t limit, std::string* out) {
  if (a.segment == 0 && a.offset == 0) {
    *out = "NULL";
    return;
  }
  if (Kernel::CheckDataAccess(a, 1) != 0) {
    *out = "invalid address";
    return;
  }
  // At most 13 characters are copied, but the uncut limit still matters at the end. With limit 14,
  // a 20-character string shows 13 characters and "..", while limit 5 shows five and a closing
  // quote.
  const unsigned n = limit < 13 ? limit : 13;
  *out = "\"";
  // Starts nonzero so that a limit of 0, which never enters the loop, is not mistaken for a
  // terminator that was read.
  uint16_t ch = 1;
  unsigned copied = 0;
  while (copied < n) {
    Kernel::ReadByte(a, &ch);
    ch &= 0xFF;
    if (ch == 0) break;
    *out += char(ch);
    ++copied;
    TargetArith::AddrAddLong(a, a, 1);
  }
  if (ch == 0 || limit <= 13) *out += '"';
  else *out += "..";
}

void ComplexText(const ValueRec& v, std::string* out) {
  double re = 0, im = 0;
  // The two parts lie back to back, so the imaginary part's offset is the size of one real: 4 for
  // class 16, 8 for class 17, and 10 for the remaining extended form, which needs 20 bytes in all.
  if (v.valueClass == 16) {
    RealConv::FloatToDouble(v.bytes, &re);
    RealConv::FloatToDouble(v.bytes + 4, &im);
  } else if (v.valueClass == 17) {
    std::memcpy(&re, v.bytes, 8);
    std::memcpy(&im, v.bytes + 8, 8);
  } else {
    RealConv::ExtendedToDouble(v.bytes, &re);
    RealConv::ExtendedToDouble(v.bytes + 10, &im);
  }
  char a[kVtHigh + 2] = {}, b[kVtHigh + 2] = {};
  NumFormat::RealToText(&re, 5, kVtHigh, a);
  NumFormat::RealToText(&im, 5, kVtHigh, b);
  *out = std::string(a) + "," + b;
}

void ProcNameAt(dbg::TargetAddrRec a, std::string* module, std::string* proc) {
  module->clear();
  proc->clear();
  uint32_t index = 0;
  uint16_t p = ModTable::kNoProc;
  ModTable::FindProc(a, &index, &p);
  // Both names are still empty on this return and the next; FormatValue takes an empty module name
  // as the sign to show the plain address.
  if (p == ModTable::kNoProc || !ModTable::IsValid(index)) return;
  if (!TargetArith::AddrRelop(ModTable::GetProcStart(index, p), 2, a)) return;
  *module = ModTable::GetFileName(index);
  *proc = ModTable::GetProcName(uint16_t(index & 0xFFFF), p);
}

void OrdinalText(const ValueRec& v, std::string* out) {
  out->clear();
  // The lookup below gets a position but no module, so the symbols must be selected first. Module
  // 0 uses whatever is selected already, and a failed selection leaves the text empty.
  if (v.module != 0 && !SymRead::SelectModuleSymbols(v.module)) return;
  SymRead::EnumNameOfValue(v.fieldListPos, uint16_t(v.value), out);
}

size_t ReadTargetString(dbg::TargetAddrRec a, std::string* out) {
  out->clear();
  while (out->size() < kMaxTargetString) {
    // Access is checked again for each byte, so a string running into unreadable memory yields the
    // part before it. A result of 0 means either an empty string or an unreadable start.
    if (Kernel::CheckDataAccess(a, 1) != 0) break;
    uint16_t ch = 0;
    Kernel::ReadByte(a, &ch);
    if ((ch & 0xFF) == 0) break;
    *out += char(ch);
    TargetArith::AddrAddLong(a, a, 1);
  }
  return out->size();
}

void FormatValue(const ValueRec& v, size_t capacity, std::string* out) {
  char t[kVtHigh + 2] = {};
  std::string text;
  bool whole = false;  // not cut at the capacity
  if (v.invalid != 0) {
    text = "invalid address";
  } else {
    switch (v.valueClass) {
      case 0: NumFormat::ByteToText(v.display, true, uint8_t(v.value), kVtHigh, t), text = t; break;
      case 1:
      case 15: NumFormat::WordToText(v.display, true, uint16_t(v.value), kVtHigh, t), text = t; break;
      case 2: {
        // Lays the value out lowest byte first whatever the host's byte order: 0x12345678 becomes
        // 78 56 34 12.
        const uint8_t four[4] = {uint8_t(v.value), uint8_t(v.value >> 8), uint8_t(v.value >> 16), uint8_t(v.value >> 24)};
        NumFormat::LongToText(v.display, true, four, 8, kVtHigh, t);
        text = t;
        break;
      }
      case 3: NumFormat::PascalRealToText(v.bytes, 0, kVtHigh, t), text = t; break;
      case 4: {
        uint64_t u = 0;
        std::memcpy(&u, v.bytes, 8);
        // The same eight bytes are an integer or a double depending on the display: with all bits
        // set, display 4 gives -1 and display 5 gives 18446744073709551615. Other displays read
        // them as a double.
        if (v.display == 4 || v.display == 5) {
          std::snprintf(t, sizeof t, v.display == 4 ? "%" PRId64 : "%" PRIu64, v.display == 4 ? int64_t(u) : u);
          // Cutting an integer's last digits would leave a different, believable number, so this
          // text may exceed the capacity.
          whole = true;
        } else {
          double d = 0;
          std::memcpy(&d, v.bytes, 8);
          NumFormat::RealToText(&d, 0, kVtHigh, t);
        }
        text = t;
        break;
      }
      case 5: NumFormat::LongRealToText(v.bytes, 0, kVtHigh, t), text = t; break;
      case 6: OrdinalText(v, &text); break;
      case 7: case 8: case 10: case 13: case 14: case 31: case 34: {
        const uint8_t lang = VtLanguage();
        // The limit of 14 is one above StringText's own 13, which is what lets a longer string end
        // in ".." instead of a closing quote.
        if ((lang == 0 || lang == 6 || lang == 7 || lang == 3) && v.display == 1) StringText(v.target, 14, &text);
        else text = VtAddr(v.target);
        break;
      }
      case 9: {
        std::string module, proc;
        ProcNameAt(v.target, &module, &proc);
        text = module.empty() ? VtAddr(v.target) : module + "." + (proc.empty() ? "???" : proc);
        break;
      }
      case 11: case 21: case 33: case 35: break;
      case 12:
        if (v.firstLine && v.lastLine) text = "lines " + std::to_string(v.firstLine) + "-" + std::to_string(v.lastLine);
        break;
      case 16: case 17: case 18: ComplexText(v, &text); break;
      // The count serves as the limit, so a character array without a terminator stops at its own
      // length.
      case 19: StringText(v.target, uint16_t(v.count), &text); break;
      case 22:
        if (v.elemClass == 0 && v.elemDisplay == 1) StringText(v.where, v.count, &text);
        break;
      case 23: text = v.undefined ? "undefined" : v.empty ? "empty" : ""; break;
      case 24: text = v.member ? "in SET" : "not in SET"; break;
      case 36: text = "not instantiated"; break;
      case 38: text = "void"; break;
      case 32: break;  // member pointers: the class information's text, not built here
      default: text = "unknown value"; break;
    }
  }
  if (!whole && text.size() > capacity) text.resize(capacity);
  *out = std::move(text);
}

void ResultText(const ValueRec& value, size_t capacity, std::string* out) {
  ValueRec v = value;
  const uint8_t c = v.valueClass;
  // Must run before the class is overwritten: class 22 keeps its address in another field, and
  // class 7 prints the target.
  if (c == 22) v.target = v.where;
  // Display 2 keeps the class 7 branch from choosing a string, so these values all show as
  // addresses. That includes classes 11, 21 and 33, for which FormatValue gives no text, and class
  // 9, which loses its procedure name.
  if ((c >= 7 && c <= 9) || c == 11 || c == 21 || c == 22 || c == 33) v.valueClass = 7, v.display = 2;
  std::string text;
  FormatValue(v, capacity, &text);
  // Blanks are stripped after the cut, so leading padding counts against the capacity. A text of
  // blanks alone becomes empty.
  const size_t lead = text.find_first_not_of(' ');
  *out = lead == std::string::npos ? std::string() : text.substr(lead);
}

}  // namespace ValueFmt

namespace ValueFmt {
namespace {

std::string VtKindName(int kind) {
  char t[40] = {};
  TypeInfo::NameOfKind(kind, int(sizeof t) - 2, t);
  return t;
}

std::string VtQualifiedName(uint32_t namePos) {
  std::string name;
  if (namePos) SymRead::GetQualifiedName(namePos, 256, &name);
  return name;
}

const char* VtPointerMode(uint8_t mode) {
  // Near, far and based are left out for these two target kinds; dbgcheck sets kind 3 when it
  // installs the Win32 target.
  if (dbg::TargetEnvKind == 2 || dbg::TargetEnvKind == 3) return "";
  return mode == 0 ? "near " : mode == 1 ? "far " : "based ";
}

bool VtCLike() {
  const uint8_t lang = VtLanguage();
  return lang == 0 || lang == 6 || lang == 7;
}

// The name of the element type at the end of an array chain (a record's kind and name, or a kind).
std::string VtElementName(const TypeInfo::TypeRef& elem) {
  if (elem.kind != 1) {
    std::string name = VtKindName(elem.kind);
    if (elem.namePos) name += (name.empty() ? "" : " ") + VtQualifiedName(elem.namePos);
    return name;
  }
  SymRead::TypeDescRec d;
  SymRead::ReadType(elem.recordPos, &d);
  SymRead::DataNodeRec n;
  // Wrapping the element in a node lets TypeText name it. If the array walk stopped at its bound
  // of 20 dimensions, the next dimension is itself an array record and goes back through
  // ArrayTypeText.
  n.type = elem;
  std::string text;
  TypeText(n, &text);
  return text;
}

}  // namespace

void ArrayTypeText(const SymRead::TypeDescRec& array, std::string* out) {
  out->clear();
  std::vector<SymRead::TypeDescRec> dims{array};
  TypeInfo::TypeRef elem = array.elemType;
  while (elem.kind == 1 && dims.size() < 20) {
    SymRead::TypeDescRec d;
    SymRead::ReadType(elem.recordPos, &d);
    // The test comes before elem moves on, so elem still refers to the first record that is not an
    // array, and that record supplies the element name.
    if (d.kind != 39 && d.kind != 40 && d.kind != 41) break;
    dims.push_back(d);
    elem = d.elemType;
  }
  const bool cLike = VtCLike();
  std::string text;
  for (const SymRead::TypeDescRec& d : dims) {
    // Each dimension's size covers everything inside it. For 3 by 4 items of 4 bytes, the outer
    // gives 48 / 16 = 3 and the inner 16 / 4 = 4. An element size of 0 counts as no elements.
    const uint32_t count = d.elemSize ? d.size / d.elemSize : 0;
    text += "[";
    std::string label;
    if (!cLike) {
      TypeInfo::FormatScalar(1, d.indexType, 40, &label);
      text += label + "..";
    }
    if (cLike ? count >= 1 : true) {
      // For a count of 3, Pascal asks for entries 1 and 3 as its bounds, while C asks only for
      // entry 4, one past the last, which reads as the size 3 when the index starts at 0. A C
      // count of 0 leaves "[]".
      TypeInfo::FormatScalar(cLike ? count + 1 : count, d.indexType, 40, &label);
      text += label;
    }
    text += "]";
  }
  const std::string element = VtElementName(elem);
  *out = cLike ? element + " " + text : text + " OF " + element;
}

// The text of a pointer, member pointer or reference type record: its mode and kind name with its
// target in front, the target's name or, for a target that is itself such a record (which has no
// name: a "char **"), that record's own text; the levels are bounded (a record can name itself).
static std::string VtPointerRecordText(const SymRead::TypeDescRec& d, int depth) {
  const std::string text = VtPointerMode(d.ptrModel) + VtKindName(d.kind);
  if (d.targetType.kind == 36 || d.targetType.kind == 64 || d.targetType.kind == 67) {
    // a pointer of the primitive kinds ("char *"), as a node of that type reads
    SymRead::DataNodeRec inner;
    inner.type = d.targetType;
    std::string targetText;
    // TypeText answers these kinds without reading a record, so this call cannot loop and needs no
    // depth.
    TypeText(inner, &targetText);
    return targetText + " " + text;
  }
  if (d.targetType.kind != 1) return VtKindName(d.targetType.kind) + " " + text;
  SymRead::TypeDescRec target;
  SymRead::ReadType(d.targetType.recordPos, &target);
  // At depth 8 the chain is no longer followed; the target then falls through to its kind and
  // qualified name, which ends a record that refers to itself.
  if ((target.kind == 36 || target.kind == 64 || target.kind == 67) && depth < 8)
    return VtPointerRecordText(target, depth + 1) + " " + text;
  return VtKindName(target.kind) + " " + VtQualifiedName(target.namePos) + " " + text;
}

void TypeText(const SymRead::DataNodeRec& node, std::string* out) {
  const TypeInfo::TypeRef& t = node.type;
  // The entry kind is tested before the type, so for these entries the type is never looked at.
  if (node.entryKind == 2 || node.entryKind == 45 || node.entryKind == 68) {
    *out = VtKindName(node.entryKind);
    return;
  }
  switch (t.kind) {
    case 36: {
      *out = VtKindName(36);
      if (!out->empty()) *out = VtKindName(t.targetKind) + " " + VtPointerMode(t.ptrWide) + *out;
      return;
    }
    case 67: *out = VtKindName(t.targetKind) + VtKindName(67); return;
    case 64: {
      const std::string target = VtKindName(t.targetKind);
      *out = target + (target.empty() ? "" : " ") + VtKindName(64);
      return;
    }
    case 66: case 69: *out = VtKindName(t.kind); return;
    case 1: {
      SymRead::TypeDescRec d;
      SymRead::ReadType(t.recordPos, &d);
      std::string text = VtKindName(d.kind), part;
      if (d.kind == 39 || d.kind == 40 || d.kind == 41) {
        ArrayTypeText(d, &part);
      } else if (d.kind == 36 || d.kind == 64 || d.kind == 67) {
        // Replaces the kind name already in text, since the helper's result ends with that name;
        // part stays empty and nothing is joined on.
        text = VtPointerRecordText(d, 0);
      } else {
        part = VtQualifiedName(d.namePos);
      }
      *out = text.empty() ? part : part.empty() ? text : text + " " + part;
      return;
    }
    default: {
      std::string text = VtKindName(t.kind);
      // A named type shows its name; only an unnamed kind 43 shows its bit length, so a length of
      // 3 adds ":3".
      if (t.namePos) text += (text.empty() ? "" : " ") + VtQualifiedName(t.namePos);
      else if (t.kind == 43) text += ":" + std::to_string(t.bitLength);
      *out = text;
    }
  }
}

}  // namespace ValueFmt
