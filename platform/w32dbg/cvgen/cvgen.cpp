// cvgen: gives a linked PE32 image CodeView 4 (NB09) debug information made from its DWARF.
// The block goes into a new section whose start holds a debug directory entry of type 2, and is
// also found through the end-of-file signature record. Usage: cvgen IMAGE [OUTPUT]
#include "dwarf.h"
#include "cvgen.h"
#include "pefile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace cvtool {
namespace {

// ---- little-endian buffers ----
struct CvBuf {
  std::vector<uint8_t> b;
  size_t size() const { return b.size(); }
  void u8(uint32_t v) { b.push_back(uint8_t(v)); }
  void u16(uint32_t v) {
    u8(v);
    u8(v >> 8);
  }
  void u32(uint32_t v) {
    u16(v);
    u16(v >> 16);
  }
  void at32(size_t p, uint32_t v) {
    b[p] = uint8_t(v);
    b[p + 1] = uint8_t(v >> 8);
    b[p + 2] = uint8_t(v >> 16);
    b[p + 3] = uint8_t(v >> 24);
  }
  void at16(size_t p, uint32_t v) {
    b[p] = uint8_t(v);
    b[p + 1] = uint8_t(v >> 8);
  }
  void name(const std::string& s) {  // length-prefixed, at most 255 characters
    size_t n = std::min<size_t>(s.size(), 255);
    u8(uint32_t(n));
    b.insert(b.end(), s.begin(), s.begin() + long(n));
  }
  void bytes(const std::vector<uint8_t>& v) { b.insert(b.end(), v.begin(), v.end()); }
  void align4(uint8_t fill = 0) {
    while (b.size() % 4) u8(fill);
  }
  // Numeric leaf: values below 0x8000 stand as they are, others get LF_LONG or LF_ULONG.
  void numeric(int64_t v) {
    if (v >= 0 && v < 0x8000) {
      u16(uint32_t(v));
    } else if (v >= INT32_MIN && v < 0) {
      u16(0x8003);
      u32(uint32_t(v));
    } else {
      u16(0x8004);
      u32(uint32_t(v));
    }
  }
};

// The CodeView 4 name checksum: the name in 32-bit little-endian words, each masked with
// 0xDFDFDFDF (case folded), XORed into the sum which is then rotated left by 4; the trailing
// bytes, masked with 0xDF, make one last word that is XORed in.
uint32_t CvChecksum(const std::string& name) {
  uint32_t sum = 0;
  size_t n = name.size(), i = 0;
  for (; i + 4 <= n; i += 4) {
    uint32_t w = uint8_t(name[i]) | uint8_t(name[i + 1]) << 8 | uint8_t(name[i + 2]) << 16 |
                 uint32_t(uint8_t(name[i + 3])) << 24;
    sum ^= w & 0xDFDFDFDFu;
    sum = (sum << 4) | (sum >> 28);
  }
  uint32_t last = 0;
  for (size_t k = 0; i < n; ++i, ++k) last |= uint32_t(uint8_t(name[i]) & 0xDF) << (8 * k);
  return sum ^ last;
}

// ---- symbol records ----
struct CvSym {
  CvBuf rec;
  size_t lenAt = 0;
  void begin(uint16_t type) {
    lenAt = rec.size();
    rec.u16(0);
    rec.u16(type);
  }
  void end() {
    // Records are padded to 4 bytes; the length counts from after itself.
    rec.align4(0);
    rec.at16(lenAt, uint32_t(rec.size() - lenAt - 2));
  }
};

enum : uint16_t {
  S_COMPILE = 0x0001, S_REGISTER = 0x0002, S_UDT = 0x0004, S_END = 0x0006, S_BPREL32 = 0x0200, S_LDATA32 = 0x0201,
  S_GDATA32 = 0x0202, S_PUB32 = 0x0203, S_LPROC32 = 0x0204, S_GPROC32 = 0x0205, S_BLOCK32 = 0x0207,
  S_REGREL32 = 0x020C, S_PROCREF = 0x0400,
};

// ---- the converter ----
class Converter {
 public:
  Converter(const PeFile& pe, const DwInfo& dw) : pe_(pe), dw_(dw) {}

  std::vector<uint8_t> build() {
    for (size_t m = 0; m < dw_.units.size(); ++m)
      if (dw_.units[m].root) buildModule(m);  // a unit without its entry describes nothing
    buildPublics();
    return assemble();
  }
  // The variables left out, as "procedure::variable", a location list marked as such.
  const std::vector<std::string>& unconverted() const { return unconverted_; }

 private:
  std::vector<std::string> unconverted_;
  struct Module {
    std::string name;
    CvBuf symbols;  // after the 4-byte signature
    CvBuf src;
    uint32_t codeLo = 0xFFFFFFFF, codeHi = 0;
    int seg = 0;
    std::vector<std::string> files;
  };
  struct GlobalRef {
    std::string name;
    std::vector<uint8_t> rec;  // the record as it goes into the global symbols
    int seg = 0;
    uint32_t off = 0;
    bool addressed = false;
  };

  // Section number (1-based) and offset of a flat address.
  bool segOff(uint32_t addr, int& seg, uint32_t& off) const {
    uint32_t rva = addr - pe_.imageBase;
    for (size_t i = 0; i < pe_.sections.size(); ++i) {
      const PeSection& s = pe_.sections[i];
      uint32_t size = std::max(s.vsize, s.rawSize);
      if (rva >= s.va && rva < s.va + size) {
        seg = int(i + 1);
        off = rva - s.va;
        return true;
      }
    }
    return false;
  }

  // ---- types ----
  uint16_t primitive(const DwDie* d) {
    std::string n = d->str(DW_AT_name);
    unsigned size = unsigned(d->u(DW_AT_byte_size));
    unsigned enc = unsigned(d->u(DW_AT_encoding));
    if (enc == 0x04) return size == 4 ? 0x0040 : size == 8 ? 0x0041 : 0x0042;  // float, double, long double
    if (enc == 0x02) return 0x0030;                                               // bool
    bool isChar = n.find("char") != std::string::npos;
    bool uns = enc == 0x08 || enc == 0x07;
    if (isChar && size == 1) return uns && n.find("unsigned") != std::string::npos ? 0x0020 : 0x0010;
    switch (size) {
      case 1: return uns ? 0x0020 : 0x0010;
      case 2: return uns ? 0x0021 : 0x0011;
      case 4:
        if (n.find("long") != std::string::npos) return uns ? 0x0022 : 0x0012;
        return uns ? 0x0075 : 0x0074;
      case 8: return uns ? 0x0077 : 0x0076;
    }
    return 0;
  }

  uint16_t addType(CvBuf& body) {
    // A type record: length, then the leaf and its fields, padded with LF_PAD bytes.
    CvBuf r;
    r.u16(0);
    r.bytes(body.b);
    while (r.size() % 4) r.u8(0xF0 + uint8_t(4 - r.size() % 4));
    r.at16(0, uint32_t(r.size() - 2));
    types_.push_back(r.b);
    return uint16_t(0x1000 + types_.size() - 1);
  }

  static void pad(CvBuf& b) {
    while (b.size() % 4) b.u8(0xF0 + uint8_t(4 - b.size() % 4));
  }

  uint16_t typeOf(const DwDie* d) {
    if (!d) return 0x0003;  // void
    auto it = typeMap_.find(d->offset);
    if (it != typeMap_.end()) return it->second;
    // A type that refers back to itself other than through a structure (which reserves its index
    // first), or nests deeper than any program's types, is no type the debugger can show: void.
    if (typeDepth_ >= kMaxTypeDepth || !typesInProgress_.insert(d->offset).second) return 0x0003;
    ++typeDepth_;
    uint16_t t = makeType(d);
    --typeDepth_;
    typesInProgress_.erase(d->offset);
    typeMap_[d->offset] = t;
    return t;
  }

  const DwDie* ref(const DwDie* d, int at) const {
    if (!d || !d->has(at)) return nullptr;
    auto it = dw_.byOffset.find(d->u(at));
    return it == dw_.byOffset.end() ? nullptr : it->second;
  }

  uint16_t makeType(const DwDie* d) {
    switch (d->tag) {
      case DW_TAG_base_type:
        return primitive(d);
      case DW_TAG_typedef:
        return typeOf(ref(d, DW_AT_type));
      case DW_TAG_const_type:
      case DW_TAG_volatile_type: {
        uint16_t under = typeOf(ref(d, DW_AT_type));
        CvBuf b;
        b.u16(0x0001);  // LF_MODIFIER
        b.u16(d->tag == DW_TAG_const_type ? 1 : 2);
        b.u16(under);
        return addType(b);
      }
      case DW_TAG_pointer_type:
      case DW_TAG_reference_type: {
        const DwDie* to = ref(d, DW_AT_type);
        uint16_t under = to ? typeOf(to) : 0x0003;
        if (d->tag == DW_TAG_pointer_type && to && to->tag == DW_TAG_base_type && under < 0x100)
          return uint16_t(0x0400 | under);  // near 32-bit pointer to a primitive
        if (!to && d->tag == DW_TAG_pointer_type) return 0x0403;  // void*
        CvBuf b;
        b.u16(0x0002);  // LF_POINTER
        b.u16(10 | (d->tag == DW_TAG_reference_type ? 1u << 5 : 0));
        b.u16(under);
        return addType(b);
      }
      case DW_TAG_array_type: {
        uint16_t elem = typeOf(ref(d, DW_AT_type));
        uint64_t count = 0;
        for (auto& c : d->children)
          if (c->tag == DW_TAG_subrange_type)
            count = c->has(DW_AT_count) ? c->u(DW_AT_count) : c->u(DW_AT_upper_bound) + 1;
        const DwDie* et = ref(d, DW_AT_type);
        uint64_t esize = et ? sizeOf(et) : 0;
        CvBuf b;
        b.u16(0x0003);  // LF_ARRAY
        b.u16(elem);
        b.u16(0x0074);
        b.numeric(int64_t(count * esize));
        b.name("");
        return addType(b);
      }
      case DW_TAG_structure_type:
      case DW_TAG_class_type:
      case DW_TAG_union_type:
        return makeClass(d);
      case DW_TAG_enumeration_type: {
        CvBuf f;
        f.u16(0x0204);
        int n = 0;
        for (auto& c : d->children) {
          if (c->tag != DW_TAG_enumerator) continue;
          f.u16(0x0403);
          f.u16(3);
          f.numeric(c->attrs.count(DW_AT_const_value) ? c->attrs.at(DW_AT_const_value).s : 0);
          f.name(c->str(DW_AT_name));
          pad(f);
          ++n;
        }
        uint16_t fl = addType(f);
        CvBuf b;
        b.u16(0x0007);
        b.u16(uint32_t(n));
        b.u16(ref(d, DW_AT_type) ? typeOf(ref(d, DW_AT_type)) : 0x0074);
        b.u16(fl);
        b.u16(0);
        b.name(d->str(DW_AT_name));
        return addType(b);
      }
      case DW_TAG_subroutine_type:
        return procType(d, nullptr);
      default:
        return 0;
    }
  }

  uint64_t sizeOf(const DwDie* d) {
    for (int i = 0; d && i < 16; ++i) {
      if (d->has(DW_AT_byte_size)) return d->u(DW_AT_byte_size);
      if (d->tag == DW_TAG_pointer_type || d->tag == DW_TAG_reference_type) return 4;
      d = ref(d, DW_AT_type);
    }
    return 0;
  }

  uint16_t argList(const DwDie* d, bool skipThis, uint16_t& count) {
    CvBuf b;
    b.u16(0x0201);
    std::vector<uint16_t> args;
    for (auto& c : d->children) {
      if (c->tag != DW_TAG_formal_parameter) continue;
      if (skipThis && c->u(DW_AT_artificial)) continue;
      args.push_back(typeOf(ref(c.get(), DW_AT_type)));
    }
    b.u16(uint32_t(args.size()));
    for (uint16_t a : args) b.u16(a);
    count = uint16_t(args.size());
    return addType(b);
  }

  // LF_PROCEDURE, or LF_MFUNCTION for a member function (its class given).
  uint16_t procType(const DwDie* d, const DwDie* cls) {
    uint16_t ret = ref(d, DW_AT_type) ? typeOf(ref(d, DW_AT_type)) : 0x0003;
    uint16_t count = 0;
    uint16_t args = argList(d, cls != nullptr, count);
    CvBuf b;
    if (!cls) {
      b.u16(0x0008);
      b.u16(ret);
      b.u8(0);  // near C
      b.u8(0);
      b.u16(count);
      b.u16(args);
      return addType(b);
    }
    uint16_t clsType = typeOf(cls);
    const DwDie* thisParam = nullptr;
    for (auto& c : d->children)
      if (c->tag == DW_TAG_formal_parameter && c->u(DW_AT_artificial)) thisParam = c.get();
    b.u16(0x0009);
    b.u16(ret);
    b.u16(clsType);
    b.u16(thisParam ? typeOf(ref(thisParam, DW_AT_type)) : 0);
    b.u8(11);  // this call
    b.u8(0);
    b.u16(count);
    b.u16(args);
    b.u32(0);
    return addType(b);
  }

  // A bit-field member: an LF_BITFIELD of its length and its bit position in the storage unit
  // of its type's size that holds it, and the unit's offset. DWARF 4 gives the field's first bit
  // from the start of the structure (DW_AT_data_bit_offset); the older form gives the unit's
  // offset and the bits from the unit's highest bit to the field's (DW_AT_bit_offset).
  void bitField(const DwDie* member, uint16_t* type, int64_t* offset) {
    const DwDie* under = ref(member, DW_AT_type);
    const uint64_t unit = member->u(DW_AT_byte_size, under ? under->u(DW_AT_byte_size, 4) : 4);
    const uint64_t length = member->u(DW_AT_bit_size);
    uint64_t position = 0;
    if (member->has(DW_AT_data_bit_offset)) {
      const uint64_t bit = member->u(DW_AT_data_bit_offset);
      *offset = int64_t(unit ? bit / (8 * unit) * unit : 0);
      position = unit ? bit % (8 * unit) : bit;
    } else {
      const uint64_t fromTop = member->u(DW_AT_bit_offset);
      position = 8 * unit >= fromTop + length ? 8 * unit - fromTop - length : 0;
    }
    CvBuf b;
    b.u16(0x0206);  // LF_BITFIELD: length, position, type
    b.u8(uint8_t(length));
    b.u8(uint8_t(position));
    b.u16(*type);
    *type = addType(b);
  }

  // A member's access in CodeView's numbering (1 private, 2 protected, 3 public) from DWARF's
  // (1 public, 2 protected, 3 private; by default private in a class, public otherwise).
  static unsigned cvAccess(const DwDie* cls, const DwDie* member) {
    const uint64_t dw = member->u(DW_AT_accessibility, cls->tag == DW_TAG_class_type ? 3 : 1);
    return dw >= 1 && dw <= 3 ? unsigned(4 - dw) : 3;
  }

  // The types of a function's parameters after `this`, as DWARF entries.
  std::vector<const DwDie*> parameterTypes(const DwDie* fn) const {
    std::vector<const DwDie*> types;
    for (auto& c : fn->children)
      if (c->tag == DW_TAG_formal_parameter && !c->u(DW_AT_artificial)) types.push_back(ref(c.get(), DW_AT_type));
    return types;
  }

  // Whether a virtual function of a class overrides one of a base's (the same name and parameter
  // types), rather than introducing a slot of its own.
  bool overridesBase(const DwDie* cls, const DwDie* fn, int depth = 0) const {
    if (!cls || depth > 32) return false;
    for (auto& c : cls->children) {
      if (c->tag != DW_TAG_inheritance) continue;
      const DwDie* base = ref(c.get(), DW_AT_type);
      if (!base) continue;
      for (auto& o : base->children)
        if (o->tag == DW_TAG_subprogram && o->u(DW_AT_virtuality) && o->str(DW_AT_name) == fn->str(DW_AT_name) &&
            parameterTypes(o.get()) == parameterTypes(fn))
          return true;
      if (overridesBase(base, fn, depth + 1)) return true;
    }
    return false;
  }

  // A method's attribute: its access and its method property in bits 2-4 (1 virtual, 4
  // introducing virtual, 5 pure virtual, 6 pure introducing virtual). A method introducing a slot
  // is followed by the slot's byte offset in the table (`introducedSlot`).
  unsigned methodAttr(const DwDie* cls, const DwDie* fn) const {
    const unsigned access = cvAccess(cls, fn);
    const uint64_t virtuality = fn->u(DW_AT_virtuality);  // 1 virtual, 2 pure virtual
    if (!virtuality) return access;
    const bool intro = !overridesBase(cls, fn);
    const unsigned prop = virtuality == 2 ? (intro ? 6 : 5) : (intro ? 4 : 1);
    return access | prop << 2;
  }
  static bool introducesSlot(unsigned attr) { return ((attr >> 2) & 7) == 4 || ((attr >> 2) & 7) == 6; }
  static uint32_t introducedSlot(const DwDie* fn) {
    return uint32_t(constuIn(fn, DW_AT_vtable_elem_location).value_or(0) * 4);
  }

  // The operand of the first DW_OP_constu in a location expression (none: nullopt).
  static std::optional<uint64_t> constuIn(const DwDie* d, int at) {
    auto it = d->attrs.find(at);
    if (it == d->attrs.end()) return std::nullopt;
    const std::vector<uint8_t>& bl = it->second.block;
    for (size_t i = 0; i < bl.size(); ++i) {
      if (bl[i] != 0x10) continue;  // DW_OP_constu
      uint64_t v = 0;
      for (int shift = 0; ++i < bl.size() && shift < 64; shift += 7) {
        v |= uint64_t(bl[i] & 0x7F) << shift;
        if (!(bl[i] & 0x80)) return v;
      }
      return std::nullopt;
    }
    return std::nullopt;
  }

  // The slots of a class's virtual-function table: one past the highest slot of its own virtual
  // functions and of those of the base that shares its table (the base at offset 0).
  unsigned vtableSlots(const DwDie* cls, int depth = 0) const {
    unsigned slots = 0;
    if (!cls || depth > 32) return 0;
    for (auto& c : cls->children) {
      if (c->tag == DW_TAG_subprogram) {
        if (auto slot = constuIn(c.get(), DW_AT_vtable_elem_location)) slots = std::max(slots, unsigned(*slot + 1));
      } else if (c->tag == DW_TAG_inheritance && !c->u(DW_AT_virtuality) && !c->u(DW_AT_data_member_location)) {
        slots = std::max(slots, vtableSlots(ref(c.get(), DW_AT_type), depth + 1));
      }
    }
    return slots;
  }

  // Where a class's virtual-base-table pointer lies: a direct base's that has one, else its own
  // after its virtual-function-table pointer and its direct bases (-1: it has no virtual base).
  int64_t vbptrOffset(const DwDie* cls, int depth = 0) const {
    if (!cls || depth > 32) return -1;
    bool hasVirtualBase = false;
    int64_t end = 0;
    for (auto& c : cls->children) {
      if (c->tag == DW_TAG_inheritance) {
        if (c->u(DW_AT_virtuality)) {
          hasVirtualBase = true;
          continue;
        }
        const DwDie* base = ref(c.get(), DW_AT_type);
        const int64_t at = int64_t(c->u(DW_AT_data_member_location));
        if (int64_t inBase = vbptrOffset(base, depth + 1); inBase >= 0) return at + inBase;
        if (base) end = std::max(end, at + int64_t(base->u(DW_AT_byte_size)));
      } else if (c->tag == DW_TAG_member && c->u(DW_AT_artificial)) {
        end = std::max<int64_t>(end, int64_t(c->u(DW_AT_data_member_location)) + 4);  // the table pointer
      }
    }
    return hasVirtualBase ? (end + 3) & ~int64_t(3) : -1;
  }

  // The shape of a virtual-function table of `slots` near 32-bit entries (LF_VTSHAPE) and the
  // pointer to it that a class's LF_VFUNCTAB names.
  uint16_t vtableShape(unsigned slots) {
    if (auto it = shapes_.find(slots); it != shapes_.end()) return it->second;
    CvBuf b;
    b.u16(0x000A);
    b.u16(slots);
    for (unsigned i = 0; i < slots; i += 2) b.u8(uint8_t(5 << 4 | (i + 1 < slots ? 5 : 0)));
    return shapes_[slots] = addType(b);
  }
  uint16_t vtablePointer(unsigned slots) {
    if (auto it = shapePointers_.find(slots); it != shapePointers_.end()) return it->second;
    const uint16_t shape = vtableShape(slots);
    CvBuf b;
    b.u16(0x0002);  // LF_POINTER, near 32-bit
    b.u16(10);
    b.u16(shape);
    return shapePointers_[slots] = addType(b);
  }

  uint16_t makeClass(const DwDie* d) {
    bool fwd = d->u(DW_AT_declaration) != 0;
    uint16_t leaf = d->tag == DW_TAG_union_type ? 0x0006 : d->tag == DW_TAG_class_type ? 0x0004 : 0x0005;
    // Reserve the index first, so members that point back at the class find it.
    types_.push_back({});
    uint16_t self = uint16_t(0x1000 + types_.size() - 1);
    typeMap_[d->offset] = self;
    uint16_t fieldList = 0;
    int count = 0;
    if (!fwd) {
      CvBuf f;
      f.u16(0x0204);
      for (auto& c : d->children) {
        const unsigned access = cvAccess(d, c.get());
        if (c->tag == DW_TAG_inheritance) {
          uint16_t base = typeOf(ref(c.get(), DW_AT_type));
          if (c->u(DW_AT_virtuality)) {
            // LF_VBCLASS: base, virtual-base pointer type, attributes, the pointer's offset in
            // the object and the base's index in the table (the expression's byte offset into it).
            f.u16(0x0401);
            f.u16(base);
            f.u16(0x0474);  // pointer to the virtual-base table (near 32-bit to int)
            f.u16(access);
            f.numeric(std::max<int64_t>(vbptrOffset(d), 0));
            f.numeric(int64_t(constuIn(c.get(), DW_AT_data_member_location).value_or(4) / 4));
          } else {
            f.u16(0x0400);
            f.u16(base);
            f.u16(access);
            f.numeric(int64_t(c->u(DW_AT_data_member_location)));
          }
          pad(f);
          ++count;
        } else if (c->tag == DW_TAG_member && c->u(DW_AT_artificial) && d->has(DW_AT_containing_type) &&
                   c->str(DW_AT_name).rfind("_vptr", 0) == 0) {
          // The class's own virtual-function-table pointer: LF_VFUNCTAB (at the object's start).
          f.u16(0x040A);
          f.u16(vtablePointer(std::max(vtableSlots(d), 1u)));
          ++count;
        } else if (c->tag == DW_TAG_member) {
          uint16_t type = typeOf(ref(c.get(), DW_AT_type));
          int64_t offset = int64_t(c->u(DW_AT_data_member_location));
          if (c->has(DW_AT_bit_size)) bitField(c.get(), &type, &offset);
          f.u16(0x0406);
          f.u16(type);
          f.u16(access);
          f.numeric(offset);
          f.name(c->str(DW_AT_name));
          pad(f);
          ++count;
        } else if (c->tag == DW_TAG_subprogram) {
          const std::string name = c->str(DW_AT_name);
          std::vector<const DwDie*> overloads;
          for (auto& o : d->children)
            if (o->tag == DW_TAG_subprogram && o->str(DW_AT_name) == name) overloads.push_back(o.get());
          if (overloads.size() == 1) {
            const unsigned attr = methodAttr(d, c.get());
            f.u16(0x040C);  // LF_ONEMETHOD
            f.u16(attr);
            f.u16(procType(c.get(), d));
            if (introducesSlot(attr)) f.u32(introducedSlot(c.get()));
            f.name(name);
            pad(f);
            ++count;
          } else if (overloads.front() == c.get()) {
            // Overloads: one LF_METHOD naming an LF_METHODLIST of (attribute, type) pairs.
            CvBuf list;
            list.u16(0x0207);
            for (const DwDie* o : overloads) {
              const unsigned attr = methodAttr(d, o);
              list.u16(attr);
              list.u16(procType(o, d));
              if (introducesSlot(attr)) list.u32(introducedSlot(o));
            }
            f.u16(0x0408);
            f.u16(uint32_t(overloads.size()));
            f.u16(addType(list));
            f.name(name);
            pad(f);
            count += int(overloads.size());
          }
        }
      }
      fieldList = addType(f);
    }
    CvBuf b;
    b.u16(leaf);
    b.u16(uint32_t(count));
    b.u16(fieldList);
    b.u16(fwd ? 0x80 : 0);
    if (leaf != 0x0006) {
      b.u16(0);  // derivation list
      // The shape of its virtual-function table (a class with only virtual bases has none, though
      // the DWARF names a containing type for it too).
      const unsigned slots = fwd ? 0 : vtableSlots(d);
      b.u16(slots ? vtableShape(slots) : 0);
    }
    b.numeric(int64_t(d->u(DW_AT_byte_size)));
    b.name(d->str(DW_AT_name));
    CvBuf r;
    r.u16(0);
    r.bytes(b.b);
    while (r.size() % 4) r.u8(0xF0 + uint8_t(4 - r.size() % 4));
    r.at16(0, uint32_t(r.size() - 2));
    types_[self - 0x1000] = r.b;
    return self;
  }

  // ---- symbols ----
  // Where a variable lives for the whole of its scope, as far as CodeView 4 can say it.
  struct Place {
    enum Kind { kNone, kFrame, kRegRel, kRegister, kStatic, kList } kind = kNone;
    int32_t offset = 0;  // kFrame: from EBP; kRegRel: from the register
    uint16_t reg = 0;    // CodeView register number (kRegRel, kRegister)
    uint32_t addr = 0;   // kStatic
  };

  // The CodeView numbers of the i386 DWARF registers 0-7 (EAX ECX EDX EBX ESP EBP ESI EDI).
  static uint16_t cvRegister(unsigned dwarfReg) { return dwarfReg < 8 ? uint16_t(17 + dwarfReg) : 0; }
  static constexpr uint16_t kCvEbp = 22;

  static bool sleb(const std::vector<uint8_t>& bl, size_t& i, int32_t& out) {
    uint64_t v = 0;
    int shift = 0;
    uint8_t c = 0;
    do {
      if (i >= bl.size() || shift > 63) return false;
      c = bl[i++];
      v |= uint64_t(c & 0x7F) << shift;
      shift += 7;
    } while (c & 0x80);
    if ((c & 0x40) && shift < 64) v |= ~uint64_t(0) << shift;
    out = static_cast<int32_t>(static_cast<int64_t>(v));
    return true;
  }

  // A procedure's frame base: the register DW_OP_fbreg offsets count from (0: none CodeView
  // can name).
  static uint16_t frameBase(const DwDie* proc) {
    auto it = proc->attrs.find(DW_AT_frame_base);
    if (it == proc->attrs.end() || it->second.block.size() != 1) return 0;
    uint8_t op = it->second.block[0];
    return op >= 0x50 && op <= 0x57 ? cvRegister(op - 0x50) : 0;  // DW_OP_regN
  }

  // The place of a variable from its DW_AT_location: a single DW_OP_fbreg, DW_OP_bregN, DW_OP_regN
  // or DW_OP_addr expression; a location list or any longer expression is not converted.
  static Place placeOf(const DwDie* d, uint16_t frameReg) {
    Place p;
    auto it = d->attrs.find(DW_AT_location);
    if (it == d->attrs.end()) return p;
    const DwValue& v = it->second;
    if (v.form == 0x17 || v.form == 0x06) {  // sec_offset or data4: a location list
      p.kind = Place::kList;
      return p;
    }
    const auto& bl = v.block;
    if (bl.empty()) return p;
    uint8_t op = bl[0];
    size_t i = 1;
    int32_t off = 0;
    if (op == 0x03 && bl.size() == 5) {  // DW_OP_addr
      p.kind = Place::kStatic;
      p.addr = bl[1] | bl[2] << 8 | bl[3] << 16 | uint32_t(bl[4]) << 24;
    } else if (op == 0x91 && frameReg && sleb(bl, i, off) && i == bl.size()) {  // DW_OP_fbreg
      p.kind = frameReg == kCvEbp ? Place::kFrame : Place::kRegRel;
      p.offset = off;
      p.reg = frameReg;
    } else if (op >= 0x70 && op <= 0x77 && sleb(bl, i, off) && i == bl.size()) {  // DW_OP_bregN
      p.reg = cvRegister(op - 0x70);
      p.kind = p.reg == kCvEbp ? Place::kFrame : Place::kRegRel;
      p.offset = off;
    } else if (op >= 0x50 && op <= 0x57 && bl.size() == 1) {  // DW_OP_regN
      p.kind = Place::kRegister;
      p.reg = cvRegister(op - 0x50);
    }
    return p;
  }

  static bool staticAddress(const DwDie* d, uint32_t& addr) {
    auto it = d->attrs.find(DW_AT_location);
    if (it == d->attrs.end() || it->second.block.size() != 5 || it->second.block[0] != 0x03) return false;  // DW_OP_addr
    const auto& b = it->second.block;
    addr = b[1] | b[2] << 8 | b[3] << 16 | uint32_t(b[4]) << 24;
    return true;
  }

  // The entry that names and types d: its abstract origin when it has one (the concrete copy of
  // an inlined function or of its variables), else d itself.
  const DwDie* origin(const DwDie* d) const {
    const DwDie* o = ref(d, DW_AT_abstract_origin);
    return o ? o : d;
  }

  std::string qualifiedName(const DwDie* d) const {
    std::string n = d->str(DW_AT_name);
    const DwDie* decl = ref(d, DW_AT_specification);
    if (decl) {
      n = decl->str(DW_AT_name);
      for (const DwDie* p = decl->parent; p && p->tag != DW_TAG_compile_unit; p = p->parent)
        if (!p->str(DW_AT_name).empty()) n = p->str(DW_AT_name) + "::" + n;
    }
    return n;
  }

  void dataSym(CvBuf& out, uint16_t kind, uint32_t off, int seg, uint16_t type, const std::string& name) {
    CvSym s;
    s.begin(kind);
    s.rec.u32(off);
    s.rec.u16(uint32_t(seg));
    s.rec.u16(type);
    s.rec.name(name);
    s.end();
    out.bytes(s.rec.b);
  }

  // Writes a scope's variables and blocks into the module's symbols; frameReg is the procedure's
  // frame base register.
  void scopeBody(Module& m, const DwDie* scope, size_t parentAt, uint16_t frameReg, const std::string& procName) {
    for (auto& c : scope->children) {
      if (c->tag == DW_TAG_formal_parameter || c->tag == DW_TAG_variable) {
        const DwDie* named = origin(c.get());
        uint16_t t = typeOf(ref(named, DW_AT_type));
        Place p = placeOf(c.get(), frameReg);
        CvSym s;
        switch (p.kind) {
          case Place::kFrame:
            s.begin(S_BPREL32);
            s.rec.u32(uint32_t(p.offset));
            s.rec.u16(t);
            break;
          case Place::kRegRel:
            s.begin(S_REGREL32);
            s.rec.u32(uint32_t(p.offset));
            s.rec.u16(t);
            s.rec.u16(p.reg);
            break;
          case Place::kRegister:
            s.begin(S_REGISTER);
            s.rec.u16(t);
            s.rec.u16(p.reg);
            break;
          case Place::kStatic: {
            int seg = 0;
            uint32_t so = 0;
            if (segOff(p.addr, seg, so)) dataSym(m.symbols, S_LDATA32, so, seg, t, named->str(DW_AT_name));
            continue;
          }
          case Place::kList:
          case Place::kNone:
            // A variable with a location (not an optimised-out one) that CodeView cannot hold.
            if (c->has(DW_AT_location)) unconverted_.push_back(procName + "::" + named->str(DW_AT_name) +
                                                                (p.kind == Place::kList ? " (location list)" : ""));
            continue;
        }
        s.rec.name(named->str(DW_AT_name));
        s.end();
        m.symbols.bytes(s.rec.b);
      } else if (c->tag == DW_TAG_lexical_block && c->has(DW_AT_low_pc)) {
        uint32_t lo = uint32_t(c->u(DW_AT_low_pc));
        uint32_t len = highPc(c.get()) - lo;
        int seg = 0;
        uint32_t so = 0;
        segOff(lo, seg, so);
        size_t at = m.symbols.size() + 4;  // offsets count the module's 4-byte signature
        CvSym s;
        s.begin(S_BLOCK32);
        s.rec.u32(uint32_t(parentAt));
        size_t endField = s.rec.size();
        s.rec.u32(0);
        s.rec.u32(len);
        s.rec.u32(so);
        s.rec.u16(uint32_t(seg));
        s.rec.name("");
        s.end();
        size_t recAt = m.symbols.size();
        m.symbols.bytes(s.rec.b);
        scopeBody(m, c.get(), at, frameReg, procName);
        m.symbols.at32(recAt + endField, uint32_t(m.symbols.size() + 4));
        endScope(m.symbols);
      }
    }
  }

  static void endScope(CvBuf& out) {
    CvSym e;
    e.begin(S_END);
    e.end();
    out.bytes(e.rec.b);
  }

  uint32_t highPc(const DwDie* d) const {
    auto it = d->attrs.find(DW_AT_high_pc);
    if (it == d->attrs.end()) return uint32_t(d->u(DW_AT_low_pc));
    // DWARF 4 gives the high address as a length unless it is an address form.
    return it->second.form == 0x01 ? uint32_t(it->second.u) : uint32_t(d->u(DW_AT_low_pc) + it->second.u);
  }

  void procedure(Module& m, size_t modIndex, const DwDie* d, const DwUnit& u) {
    uint32_t lo = uint32_t(d->u(DW_AT_low_pc));
    uint32_t hi = highPc(d);
    int seg = 0;
    uint32_t off = 0;
    if (!segOff(lo, seg, off)) return;
    const DwDie* src = origin(d);  // an out-of-line copy of an inlined function is described there
    const DwDie* decl = ref(src, DW_AT_specification);
    const DwDie* cls = decl && decl->parent && decl->parent->tag != DW_TAG_compile_unit ? decl->parent : nullptr;
    uint16_t type = cls ? procType(decl, cls) : procType(src, nullptr);
    bool external = src->u(DW_AT_external) || (decl && decl->u(DW_AT_external));
    // The end of the prologue: the second line row of the procedure, when there is one.
    uint32_t dbgStart = 0;
    std::vector<uint32_t> rows;
    for (auto& r : u.rows)
      if (!r.endSequence && r.address >= lo && r.address < hi) rows.push_back(r.address);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.size() > 1) dbgStart = rows[1] - lo;
    std::string name = qualifiedName(src);
    size_t at = m.symbols.size() + 4;
    CvSym s;
    s.begin(external ? S_GPROC32 : S_LPROC32);
    s.rec.u32(0);  // parent
    size_t endField = s.rec.size();
    s.rec.u32(0);  // end
    s.rec.u32(0);  // next
    s.rec.u32(hi - lo);
    s.rec.u32(dbgStart);
    s.rec.u32(hi - lo ? hi - lo - 1 : 0);
    s.rec.u32(off);
    s.rec.u16(uint32_t(seg));
    s.rec.u16(type);
    s.rec.u8(0);
    s.rec.name(name);
    s.end();
    size_t recAt = m.symbols.size();
    m.symbols.bytes(s.rec.b);
    scopeBody(m, d, at, frameBase(d), name);
    m.symbols.at32(recAt + endField, uint32_t(m.symbols.size() + 4));
    endScope(m.symbols);
    if (external) {
      // The global symbols get a reference to the procedure and a copy of its record.
      GlobalRef g;
      g.name = name;
      CvSym r;
      r.begin(S_PROCREF);
      r.rec.u32(CvChecksum(name));
      r.rec.u32(uint32_t(at));
      r.rec.u16(uint32_t(modIndex + 1));
      r.end();
      g.rec = r.rec.b;
      globals_.push_back(g);
      GlobalRef copy;
      copy.name = name;
      copy.rec.assign(s.rec.b.begin(), s.rec.b.end());
      CvSym e;
      e.begin(S_END);
      e.end();
      copy.rec.insert(copy.rec.end(), e.rec.b.begin(), e.rec.b.end());
      copy.seg = seg;
      copy.off = off;
      copy.addressed = true;
      globals_.push_back(copy);
    }
  }

  void buildModule(size_t index) {
    const DwUnit& u = dw_.units[index];
    Module m;
    m.name = u.root->str(DW_AT_name);
    // S_COMPILE: machine 80386 (3), language (6 for C++, 1 for C), 32-bit flat model.
    unsigned lang = unsigned(u.root->u(DW_AT_language));
    bool cpp = lang == 0x04 || lang == 0x1a || lang == 0x21;
    CvSym c;
    c.begin(S_COMPILE);
    c.rec.u8(3);
    c.rec.u8(cpp ? 1 : 0);  // language: 0 C, 1 C++
    c.rec.u16(1u << 11);  // Mode32; ambient data and code near
    c.rec.name(u.root->str(0x25));  // producer
    c.end();
    m.symbols.bytes(c.rec.b);
    for (auto& ch : u.root->children) {
      const DwDie* d = ch.get();
      if (d->tag == DW_TAG_subprogram && d->has(DW_AT_low_pc)) {
        procedure(m, index, d, u);
        uint32_t lo = uint32_t(d->u(DW_AT_low_pc)), hi = highPc(d);
        m.codeLo = std::min(m.codeLo, lo);
        m.codeHi = std::max(m.codeHi, hi);
      } else if (d->tag == DW_TAG_variable) {
        uint32_t addr = 0;
        int seg = 0;
        uint32_t off = 0;
        const DwDie* decl = ref(d, DW_AT_specification);
        const DwDie* named = decl ? decl : d;
        if (!staticAddress(d, addr) || !segOff(addr, seg, off)) continue;
        uint16_t t = typeOf(ref(named, DW_AT_type));
        if (named->u(DW_AT_external)) {
          GlobalRef g;
          g.name = named->str(DW_AT_name);
          CvBuf b;
          dataSym(b, S_GDATA32, off, seg, t, g.name);
          g.rec = b.b;
          g.seg = seg;
          g.off = off;
          g.addressed = true;
          globals_.push_back(g);
        } else {
          dataSym(m.symbols, S_LDATA32, off, seg, t, named->str(DW_AT_name));
          GlobalRef st;
          st.name = named->str(DW_AT_name);
          CvBuf b;
          dataSym(b, S_LDATA32, off, seg, t, st.name);
          st.rec = b.b;
          st.seg = seg;
          st.off = off;
          st.addressed = true;
          statics_.push_back(st);
        }
      } else if ((d->tag == DW_TAG_typedef || d->tag == DW_TAG_structure_type || d->tag == DW_TAG_class_type) &&
                 !d->str(DW_AT_name).empty() && !d->u(DW_AT_declaration)) {
        GlobalRef g;
        g.name = d->str(DW_AT_name);
        CvSym s;
        s.begin(S_UDT);
        s.rec.u16(typeOf(d));
        s.rec.name(g.name);
        s.end();
        g.rec = s.rec.b;
        globals_.push_back(g);
      }
    }
    if (m.codeLo < m.codeHi) {
      uint32_t off = 0;
      segOff(m.codeLo, m.seg, off);
    }
    buildSource(m, u);
    modules_.push_back(std::move(m));
  }

  // sstSrcModule: the unit's main file first, then every other file with line rows.
  void buildSource(Module& m, const DwUnit& u) {
    std::map<unsigned, std::vector<std::pair<uint32_t, unsigned>>> byFile;
    for (auto& r : u.rows) {
      if (r.endSequence || !r.line) continue;
      int seg = 0;
      uint32_t off = 0;
      if (!segOff(r.address, seg, off)) continue;
      byFile[r.file].push_back({off, r.line});
    }
    std::vector<unsigned> order;
    std::string mainName = u.root->str(DW_AT_name);
    for (auto& [f, rows] : byFile)
      if (f < u.files.size() && u.files[f] == mainName) order.push_back(f);
    for (auto& [f, rows] : byFile)
      if (std::find(order.begin(), order.end(), f) == order.end()) order.push_back(f);
    if (order.empty() || !m.seg) return;
    int seg = m.seg;
    uint32_t modLo = 0;
    segOff(m.codeLo, seg, modLo);
    uint32_t modHi = modLo + (m.codeHi - m.codeLo);
    CvBuf& s = m.src;
    s.u16(uint32_t(order.size()));
    s.u16(1);
    size_t fileTable = s.size();
    for (size_t i = 0; i < order.size(); ++i) s.u32(0);
    s.u32(modLo);
    s.u32(modHi ? modHi - 1 : 0);
    s.u16(uint32_t(seg));
    s.align4();
    for (size_t i = 0; i < order.size(); ++i) {
      auto rows = byFile[order[i]];
      std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.first < b.first; });
      s.at32(fileTable + 4 * i, uint32_t(s.size()));
      std::string name = order[i] < u.files.size() ? u.files[order[i]] : "";
      m.files.push_back(name);
      s.u16(1);
      s.u16(0);
      size_t lineBase = s.size();
      s.u32(0);
      s.u32(rows.front().first);
      s.u32(rows.back().first);
      s.name(name);
      s.align4();
      s.at32(lineBase, uint32_t(s.size()));
      s.u16(uint32_t(seg));
      s.u16(uint32_t(rows.size()));
      for (auto& r : rows) s.u32(r.first);
      for (auto& r : rows) s.u16(r.second);
      s.align4();
    }
  }

  void buildPublics() {
    for (auto& sym : pe_.symbols) {
      if (sym.storage != 2 || sym.section <= 0 || size_t(sym.section) > pe_.sections.size()) continue;
      const PeSection& sec = pe_.sections[size_t(sym.section) - 1];
      if (sec.name.rfind(".debug", 0) == 0) continue;
      GlobalRef p;
      p.name = sym.name;
      CvBuf b;
      dataSym(b, S_PUB32, sym.value, sym.section, 0, sym.name);
      p.rec = b.b;
      p.seg = sym.section;
      p.off = sym.value;
      p.addressed = true;
      publics_.push_back(p);
    }
  }

  // A global symbol table: header, records, name hash (10) and address hash (12). Name-hash
  // entries hold offsets from the first record; address-hash entries from the subsection's
  // start, 16 bytes before it.
  std::vector<uint8_t> globalTable(const std::vector<GlobalRef>& syms) {
    CvBuf records;
    std::vector<uint32_t> offs;
    for (auto& g : syms) {
      offs.push_back(uint32_t(records.size()));
      records.bytes(g.rec);
    }
    const uint32_t nBuckets = std::max<uint32_t>(1, uint32_t(syms.size() / 4 + 1));
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> buckets(nBuckets);
    for (size_t i = 0; i < syms.size(); ++i) {
      uint32_t h = CvChecksum(syms[i].name);
      buckets[h % nBuckets].push_back({offs[i], h});
    }
    CvBuf nameHash;
    nameHash.u16(nBuckets);
    nameHash.u16(0);
    uint32_t running = 0;
    for (auto& b : buckets) {
      nameHash.u32(running);
      running += uint32_t(b.size() * 8);
    }
    for (auto& b : buckets) nameHash.u32(uint32_t(b.size()));
    for (auto& b : buckets)
      for (auto& [o, h] : b) {
        nameHash.u32(o);
        nameHash.u32(h);
      }
    uint32_t nSeg = uint32_t(pe_.sections.size());
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> segs(nSeg);
    for (size_t i = 0; i < syms.size(); ++i)
      if (syms[i].addressed && syms[i].seg >= 1 && uint32_t(syms[i].seg) <= nSeg)
        segs[size_t(syms[i].seg) - 1].push_back({syms[i].off, offs[i] + 16});
    CvBuf addrHash;
    addrHash.u16(nSeg);
    addrHash.u16(0);
    running = 0;
    for (auto& s : segs) {
      std::sort(s.begin(), s.end());
      addrHash.u32(running);
      running += uint32_t(s.size() * 8);
    }
    for (auto& s : segs) addrHash.u32(uint32_t(s.size()));
    for (auto& s : segs)
      for (auto& [addr, o] : s) {
        addrHash.u32(o);
        addrHash.u32(addr);
      }
    CvBuf out;
    out.u16(10);
    out.u16(12);
    out.u32(uint32_t(records.size()));
    out.u32(uint32_t(nameHash.size()));
    out.u32(uint32_t(addrHash.size()));
    out.bytes(records.b);
    out.bytes(nameHash.b);
    out.bytes(addrHash.b);
    return out.b;
  }

  std::vector<uint8_t> assemble() {
    struct Entry {
      uint16_t type, mod;
      std::vector<uint8_t> data;
    };
    std::vector<Entry> subs;
    for (size_t i = 0; i < modules_.size(); ++i) {
      Module& m = modules_[i];
      CvBuf mod;
      mod.u16(0);  // overlay
      mod.u16(0);  // library
      mod.u16(m.seg ? 1 : 0);
      mod.u16(0x5643);  // "CV"
      if (m.seg) {
        uint32_t off = 0;
        int seg = 0;
        segOff(m.codeLo, seg, off);
        mod.u16(uint32_t(seg));
        mod.u16(0);
        mod.u32(off);
        mod.u32(m.codeHi - m.codeLo);
      }
      mod.name(m.name);
      subs.push_back({0x120, uint16_t(i + 1), mod.b});
    }
    for (size_t i = 0; i < modules_.size(); ++i) {
      CvBuf sym;
      sym.u32(1);
      sym.bytes(modules_[i].symbols.b);
      subs.push_back({0x125, uint16_t(i + 1), sym.b});
      if (!modules_[i].src.b.empty()) subs.push_back({0x127, uint16_t(i + 1), modules_[i].src.b});
    }
    subs.push_back({0x129, 0xFFFF, globalTable(globals_)});
    subs.push_back({0x12A, 0xFFFF, globalTable(publics_)});
    subs.push_back({0x134, 0xFFFF, globalTable(statics_)});
    // Global types: flags, count, offsets (the first record at offset 0), records.
    CvBuf types;
    types.u32(0x00000001);
    types.u32(uint32_t(types_.size()));
    uint32_t at = 0;
    for (auto& t : types_) {
      types.u32(at);
      at += uint32_t(t.size());
    }
    for (auto& t : types_) types.bytes(t);
    subs.push_back({0x12B, 0xFFFF, types.b});
    // Segment map: one entry per section, frame = section number, offset 0.
    CvBuf segmap;
    segmap.u16(uint32_t(pe_.sections.size()));
    segmap.u16(uint32_t(pe_.sections.size()));
    for (size_t i = 0; i < pe_.sections.size(); ++i) {
      const PeSection& s = pe_.sections[i];
      uint16_t flags = 0x0100 | 0x0008;  // selector, 32-bit address
      if (s.flags & 0x40000000) flags |= 0x1;
      if (s.flags & 0x80000000) flags |= 0x2;
      if (s.flags & 0x20000000) flags |= 0x4;
      segmap.u16(flags);
      segmap.u16(0);
      segmap.u16(0);
      segmap.u16(uint32_t(i + 1));
      segmap.u16(0xFFFF);
      segmap.u16(0xFFFF);
      segmap.u32(0);
      segmap.u32(std::max(s.vsize, s.rawSize));
    }
    subs.push_back({0x12D, 0xFFFF, segmap.b});
    // File index: for each module its source files.
    CvBuf fi, names;
    uint32_t refs = 0;
    for (auto& m : modules_) refs += uint32_t(m.files.size());
    fi.u16(uint32_t(modules_.size()));
    fi.u16(refs);
    uint32_t start = 0;
    for (auto& m : modules_) {
      fi.u16(start);
      start += uint32_t(m.files.size());
    }
    for (auto& m : modules_) fi.u16(uint32_t(m.files.size()));
    for (auto& m : modules_)
      for (auto& f : m.files) {
        fi.u32(uint32_t(names.size()));
        names.name(f);
      }
    fi.bytes(names.b);
    subs.push_back({0x133, 0xFFFF, fi.b});

    CvBuf out;
    out.u8('N');
    out.u8('B');
    out.u8('0');
    out.u8('9');
    out.u32(0);
    std::vector<std::pair<uint32_t, uint32_t>> where;
    for (auto& s : subs) {
      out.align4();
      where.push_back({uint32_t(out.size()), uint32_t(s.data.size())});
      out.bytes(s.data);
    }
    out.align4();
    out.at32(4, uint32_t(out.size()));
    out.u16(16);
    out.u16(12);
    out.u32(uint32_t(subs.size()));
    out.u32(0);
    out.u32(0);
    for (size_t i = 0; i < subs.size(); ++i) {
      out.u16(subs[i].type);
      out.u16(subs[i].mod);
      out.u32(where[i].first);
      out.u32(where[i].second);
    }
    return out.b;
  }

  const PeFile& pe_;
  const DwInfo& dw_;
  std::vector<Module> modules_;
  std::vector<GlobalRef> globals_, publics_, statics_;
  std::map<unsigned, uint16_t> shapes_, shapePointers_;  // by slot count
  std::vector<std::vector<uint8_t>> types_;
  std::map<uint64_t, uint16_t> typeMap_;
  static constexpr int kMaxTypeDepth = 200;  // types made inside one another at once
  std::set<uint64_t> typesInProgress_;
  int typeDepth_ = 0;
};

uint32_t CvAlign(uint32_t v, uint32_t a) { return a ? (v + a - 1) / a * a : v; }

// Adds the block as a new section with a debug directory entry at its start, updates the
// headers and appends the end-of-file signature record.
bool CvEmbed(PeFile& pe, const std::vector<uint8_t>& cv, std::string& error) {
  std::vector<uint8_t>& f = pe.bytes;
  size_t secTable = pe.sections.empty() ? pe.optAt + pe.u16(pe.peAt + 0x14) : pe.sections.back().headerAt + 40;
  uint32_t firstRaw = 0xFFFFFFFF;
  for (auto& s : pe.sections)
    if (s.rawPtr) firstRaw = std::min(firstRaw, s.rawPtr);
  if (secTable + 40 > std::min<size_t>(pe.sizeOfHeaders, firstRaw)) {
    error = "no room for another section header";
    return false;
  }
  // The alignments and section ends come from the file: the new section must still land inside
  // a 32-bit image and a file of a sane size.
  auto powerOfTwo = [](uint32_t v) { return v && !(v & (v - 1)); };
  if (!powerOfTwo(pe.fileAlign) || pe.fileAlign < 512 || pe.fileAlign > 65536 || !powerOfTwo(pe.sectionAlign) ||
      pe.sectionAlign < pe.fileAlign) {
    error = "the image's section or file alignment is out of range";
    return false;
  }
  uint64_t vaEnd64 = 0;
  for (auto& s : pe.sections) vaEnd64 = std::max<uint64_t>(vaEnd64, uint64_t(s.va) + std::max(s.vsize, s.rawSize));
  if (vaEnd64 + pe.sectionAlign + cv.size() + 64 > 0x80000000ull || f.size() + pe.fileAlign + cv.size() + 64 > 0x80000000ull) {
    error = "the image is too large for another section";
    return false;
  }
  uint32_t vaEnd = uint32_t(vaEnd64);
  uint32_t va = CvAlign(vaEnd, pe.sectionAlign);
  uint32_t raw = CvAlign(uint32_t(f.size()), pe.fileAlign);
  const uint32_t dirSize = 28, cvAt = 32;
  uint32_t dataSize = cvAt + uint32_t(cv.size());
  uint32_t rawSize = CvAlign(dataSize, pe.fileAlign);
  f.resize(raw, 0);
  CvBuf sec;
  sec.u32(0);  // characteristics
  sec.u32(0);  // time stamp
  sec.u16(0);
  sec.u16(0);
  sec.u32(2);  // CodeView
  sec.u32(uint32_t(cv.size()));
  sec.u32(va + cvAt);
  sec.u32(raw + cvAt);
  while (sec.size() < cvAt) sec.u8(0);
  sec.bytes(cv);
  while (sec.size() < rawSize) sec.u8(0);
  f.insert(f.end(), sec.b.begin(), sec.b.end());
  // The signature record: "NB09" and the distance from the file's end back to the block.
  uint32_t endAfter = uint32_t(f.size()) + 8;
  CvBuf sig;
  sig.u8('N');
  sig.u8('B');
  sig.u8('0');
  sig.u8('9');
  sig.u32(endAfter - (raw + cvAt));
  f.insert(f.end(), sig.b.begin(), sig.b.end());
  // Section header.
  CvBuf h;
  const char name[8] = {'.', 'c', 'v', 'n', 'b', '0', '9', 0};
  for (char c : name) h.u8(uint8_t(c));
  h.u32(dataSize);
  h.u32(va);
  h.u32(rawSize);
  h.u32(raw);
  h.u32(0);
  h.u32(0);
  h.u16(0);
  h.u16(0);
  h.u32(0x42000040);  // initialised data, discardable, readable
  std::copy(h.b.begin(), h.b.end(), f.begin() + long(secTable));
  auto put16 = [&](size_t at, uint32_t v) {
    f[at] = uint8_t(v);
    f[at + 1] = uint8_t(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, v);
    put16(at + 2, v >> 16);
  };
  put16(pe.peAt + 6, uint32_t(pe.sections.size() + 1));
  put32(pe.optAt + 56, CvAlign(va + dataSize, pe.sectionAlign));
  if (pe.u32(pe.optAt + 92) <= 6) {
    error = "the image has no debug data directory";
    return false;
  }
  put32(pe.optAt + 96 + 6 * 8, va);
  put32(pe.optAt + 96 + 6 * 8 + 4, dirSize);
  return true;
}

}  // namespace

bool CvConvert(PeFile& pe, const std::string& name, std::string& err, std::vector<std::string>* unconverted) {
  if (pe.section(".cvnb09")) {
    err = name + " already has CodeView information";
    return false;
  }
  const PeSection *info = pe.section(".debug_info"), *abbrev = pe.section(".debug_abbrev"),
                  *str = pe.section(".debug_str"), *line = pe.section(".debug_line");
  if (!info || !abbrev) {
    err = name + " has no DWARF debug information";
    return false;
  }
  DwInfo dw;
  if (!dw.read(pe.contents(*info), pe.contents(*abbrev), str ? pe.contents(*str) : std::vector<uint8_t>{},
               line ? pe.contents(*line) : std::vector<uint8_t>{}, err)) {
    err = name + ": " + err;
    return false;
  }
  Converter conv(pe, dw);
  std::vector<uint8_t> cv = conv.build();
  if (unconverted) *unconverted = conv.unconverted();
  if (!CvEmbed(pe, cv, err)) {
    err = name + ": " + err;
    return false;
  }
  return true;
}

}  // namespace cvtool

