// A reader of the debugging entries the compiler writes for i386 (see dwarf.h).
#include "dwarf.h"

#include <functional>

namespace cvtool {

// Turns the debugging sections of an object into a tree of entries per unit plus a table of line
// rows. DwInfo::read walks .debug_info unit by unit: it loads the unit's abbreviations, uses them
// to decode each entry's attributes, then runs the line program the root entry points to. Bytes
// are fetched through a cursor whose error flag is tested after the fact, not at each read.
// Finished entries are looked up by attribute number, with a default for absent ones.
uint64_t DwDie::u(int at, uint64_t def) const {
  auto it = attrs.find(at);
  return it == attrs.end() ? def : it->second.u;
}

// An absent attribute and one holding an empty string give the same result; callers that must tell
// them apart need has().
std::string DwDie::str(int at) const {
  auto it = attrs.find(at);
  return it == attrs.end() ? std::string() : it->second.str;
}

namespace {

// Little-endian reader over a borrowed vector, which must outlive it. Once a read runs off the
// end, bad stays set and further reads there yield 0, so loops that stop at a zero byte or on bad
// still finish.
struct DwCursor {
  const std::vector<uint8_t>& b;
  size_t p;
  bool bad = false;
  uint8_t u8() {
    if (p >= b.size()) {
      bad = true;
      return 0;
    }
    return b[p++];
  }
  uint16_t u16() { return uint16_t(u8() | u8() << 8); }
  uint32_t u32() {
    uint32_t v = u8();
    v |= uint32_t(u8()) << 8;
    v |= uint32_t(u8()) << 16;
    v |= uint32_t(u8()) << 24;
    return v;
  }
  uint64_t u64() {
    uint64_t lo = u32();
    return lo | uint64_t(u32()) << 32;
  }
  uint64_t uleb() {
    uint64_t v = 0;
    int shift = 0;
    for (;;) {
      uint8_t c = u8();
      // Seven bits per byte, lowest group first: 0x80 0x01 gives 0 | 1 << 7 = 128. Groups beyond
      // 64 bits are consumed but dropped, since a shift that wide is undefined.
      if (shift < 64) v |= uint64_t(c & 0x7F) << shift;
      shift += 7;
      if (!(c & 0x80) || bad) break;
    }
    return v;
  }
  int64_t sleb() {
    // Built unsigned: a value of 64 bits (or more groups than fit) never shifts into the sign.
    uint64_t v = 0;
    int shift = 0;
    uint8_t c;
    do {
      c = u8();
      if (shift < 64) v |= uint64_t(c & 0x7F) << shift;
      shift += 7;
    } while ((c & 0x80) && !bad);
    // Bit 0x40 of the last byte is the sign. The single byte 0x7F leaves v = 0x7F and shift = 7,
    // and filling the bits above makes it -1.
    if (shift < 64 && (c & 0x40)) v |= ~uint64_t(0) << shift;
    return static_cast<int64_t>(v);
  }
  std::string cstr() {
    std::string s;
    while (!bad) {
      uint8_t c = u8();
      if (!c) break;
      s += char(c);
    }
    return s;
  }
};

struct DwAbbrev {
  int tag = 0;
  bool children = false;
  // Kept in file order, because attribute values in an entry follow each other with no labels.
  std::vector<std::pair<int, int>> specs;  // attribute, form
  std::vector<int64_t> implicit;
};

}  // namespace

// Stops at the first unit it can't read, with the reason in error; units finished before that stay
// in the list.
bool DwInfo::read(const std::vector<uint8_t>& info, const std::vector<uint8_t>& abbrev,
                  const std::vector<uint8_t>& strs, const std::vector<uint8_t>& line, std::string& error) {
  DwCursor c{info, 0};
  // 11 bytes is the unit header: length 4, version 2, abbreviation offset 4, address size 1.
  while (c.p + 11 <= info.size()) {
    size_t unitStart = c.p;
    uint32_t len = c.u32();
    if (len == 0xFFFFFFFF) {
      error = "64-bit DWARF is not read";
      return false;
    }
    // The length doesn't count its own four bytes, so it is added once the cursor has passed them.
    size_t unitEnd = c.p + len;
    uint16_t version = c.u16();
    if (version < 2 || version > 4) {
      error = "DWARF version " + std::to_string(version) + " is not read";
      return false;
    }
    uint32_t abbrevOff = c.u32();
    uint8_t addrSize = c.u8();
    if (addrSize != 4) {
      error = "only 32-bit addresses are read";
      return false;
    }
    // The unit's abbreviations.
    std::map<uint64_t, DwAbbrev> abbrevs;
    DwCursor a{abbrev, abbrevOff};
    for (;;) {
      uint64_t code = a.uleb();
      if (!code || a.bad) break;
      DwAbbrev ab;
      ab.tag = int(a.uleb());
      ab.children = a.u8() != 0;
      for (;;) {
        int at = int(a.uleb()), form = int(a.uleb());
        // A pair of zeros ends the list. A truncated table ends it too, as reads past the end
        // return 0.
        if (!at && !form) break;
        ab.specs.push_back({at, form});
        // One entry per spec, 0 where unused, so that implicit and specs share the index k. Form
        // 0x21 stores its value here and takes no bytes in the entry.
        ab.implicit.push_back(form == 0x21 ? a.sleb() : 0);
      }
      abbrevs[code] = std::move(ab);
    }
    DwUnit unit;
    // Open entries, innermost last; the top is the parent of the next entry read.
    std::vector<DwDie*> stack;
    while (c.p < unitEnd && !c.bad) {
      uint64_t off = c.p;
      uint64_t code = c.uleb();
      if (!code) {
        // Code 0 closes the current list of children.
        if (!stack.empty()) stack.pop_back();
        continue;
      }
      auto it = abbrevs.find(code);
      if (it == abbrevs.end()) {
        error = "unknown abbreviation in .debug_info";
        return false;
      }
      auto die = std::make_unique<DwDie>();
      die->offset = off;
      die->tag = it->second.tag;
      for (size_t k = 0; k < it->second.specs.size(); ++k) {
        auto [at, form] = it->second.specs[k];
        DwValue v;
        v.form = form;
        // A std::function rather than a plain lambda, since form 0x16 reads the real form from the
        // data and calls back in.
        std::function<void(int)> readForm = [&](int f) {
          switch (f) {
            case 0x01: v.u = c.u32(); break;                        // addr
            // Fixed-size data doesn't say whether it is signed, so both readings are kept: 0xFF
            // gives u = 255 and s = -1.
            case 0x0b: v.u = c.u8(); v.s = int8_t(v.u); break;      // data1
            case 0x05: v.u = c.u16(); v.s = int16_t(v.u); break;    // data2
            case 0x06: v.u = c.u32(); v.s = int32_t(v.u); break;    // data4
            case 0x07: v.u = c.u64(); v.s = int64_t(v.u); break;    // data8
            case 0x0d: v.s = c.sleb(); v.u = uint64_t(v.s); break;  // sdata
            case 0x0f: v.u = c.uleb(); break;                       // udata
            case 0x08: v.str = c.cstr(); break;                     // string
            case 0x0e: {                                            // strp
              uint32_t o = c.u32();
              // A separate cursor leaves c in place. An offset past the end gives an empty string
              // and doesn't mark the unit as damaged.
              DwCursor sc{strs, o};
              v.str = sc.cstr();
              break;
            }
            // These references count from the unit's start. Adding unitStart makes them section
            // offsets, the keys of byOffset: 0x2b in a unit at 0x100 becomes 0x12b.
            case 0x11: v.u = unitStart + c.u8(); break;  // ref1
            case 0x12: v.u = unitStart + c.u16(); break;
            case 0x13: v.u = unitStart + c.u32(); break;
            case 0x14: v.u = unitStart + c.u64(); break;
            case 0x15: v.u = unitStart + c.uleb(); break;
            case 0x10: v.u = c.u32(); break;  // ref_addr
            case 0x17: v.u = c.u32(); break;  // sec_offset
            case 0x0c: v.u = c.u8(); break;   // flag
            case 0x19: v.u = 1; break;        // flag_present
            case 0x21: v.s = it->second.implicit[k]; v.u = uint64_t(v.s); break;
            case 0x0a: {
              size_t n = c.u8();
              for (size_t i = 0; i < n; ++i) v.block.push_back(c.u8());
              break;
            }
            case 0x03: {
              size_t n = c.u16();
              for (size_t i = 0; i < n; ++i) v.block.push_back(c.u8());
              break;
            }
            case 0x04: {
              size_t n = c.u32();
              // Testing bad stops a corrupt length at the end of the section instead of filling
              // memory.
              for (size_t i = 0; i < n && !c.bad; ++i) v.block.push_back(c.u8());
              break;
            }
            case 0x09:
            case 0x18: {  // block, exprloc
              size_t n = c.uleb();
              for (size_t i = 0; i < n && !c.bad; ++i) v.block.push_back(c.u8());
              break;
            }
            case 0x16: readForm(int(c.uleb())); break;  // indirect
            default:
              // The size of an unknown form is unknown too, so nothing after it could be decoded.
              c.bad = true;
          }
        };
        readForm(form);
        die->attrs[at] = std::move(v);
      }
      // Taken before die is moved from; the entry itself stays at the same heap address, so the
      // pointers in byOffset and stack hold.
      DwDie* raw = die.get();
      byOffset[off] = raw;
      if (stack.empty()) {
        raw->parent = nullptr;
        unit.root = std::move(die);
      } else {
        raw->parent = stack.back();
        stack.back()->children.push_back(std::move(die));
      }
      if (it->second.children) stack.push_back(raw);
      if (!unit.root) break;
    }
    if (c.bad) {
      error = "damaged .debug_info";
      return false;
    }
    c.p = unitEnd;
    // The line program of the unit (version 2 to 4).
    if (unit.root && unit.root->has(DW_AT_stmt_list)) {
      DwCursor l{line, size_t(unit.root->u(DW_AT_stmt_list))};
      uint32_t llen = l.u32();
      size_t lend = l.p + llen;
      uint16_t lver = l.u16();
      uint32_t hlen = l.u32();
      // The header length counts from here to the first opcode, so jumping there later skips
      // header fields not read below.
      size_t progStart = l.p + hlen;
      uint8_t minInst = l.u8();
      if (lver >= 4) l.u8();  // maximum operations per instruction
      uint8_t defStmt = l.u8();
      (void)defStmt;
      int8_t lineBase = int8_t(l.u8());
      uint8_t lineRange = l.u8();
      uint8_t opBase = l.u8();
      // A line range of 0 would divide by zero: such a line program is not read.
      if (lineRange == 0) l.bad = true;
      std::vector<uint8_t> opLens(opBase, 0);
      // Operand counts, indexed by opcode. There is none for opcode 0, hence the start at 1.
      for (int i = 1; i < opBase; ++i) opLens[i] = l.u8();
      // Directory 0 is the compilation directory; the table in the header numbers from 1.
      std::vector<std::string> dirs{unit.root->str(DW_AT_comp_dir)};
      for (;;) {
        std::string d = l.cstr();
        if (d.empty()) break;
        dirs.push_back(d);
      }
      // File numbers also start at 1, so slot 0 is a filler.
      unit.files.push_back("");
      for (;;) {
        std::string f = l.cstr();
        if (f.empty()) break;
        uint64_t dir = l.uleb();
        l.uleb();
        l.uleb();
        if (!f.empty() && f[0] != '/' && dir < dirs.size() && !dirs[dir].empty()) f = dirs[dir] + "/" + f;
        unit.files.push_back(f);
      }
      l.p = progStart;
      DwLineRow st;
      auto reset = [&] {
        st = DwLineRow{};
        st.file = 1;
        st.line = 1;
      };
      reset();
      // A damaged line program ends the loop but isn't an error: the unit keeps the rows gathered
      // so far.
      while (l.p < lend && !l.bad) {
        uint8_t op = l.u8();
        if (op >= opBase) {
          // One opcode moves both address and line, then emits a row. With opBase 13, lineBase -5,
          // lineRange 14 and minInst 1, opcode 75 gives adj 62: address += 4, line += -5 + 6 = 1.
          int adj = op - opBase;
          st.address += uint32_t((adj / lineRange) * minInst);
          st.line += unsigned(lineBase + adj % lineRange);
          unit.rows.push_back(st);
        } else if (op == 0) {
          uint64_t n = l.uleb();
          // The length covers the sub-opcode, so next is fixed before reading it; unhandled
          // sub-opcodes are skipped whole.
          size_t next = l.p + n;
          uint8_t sub = l.u8();
          if (sub == 1) {
            st.endSequence = true;
            unit.rows.push_back(st);
            reset();
          } else if (sub == 2) {
            st.address = l.u32();
          }
          l.p = next;
        } else {
          switch (op) {
            case 1: unit.rows.push_back(st); break;
            case 2: st.address += uint32_t(l.uleb() * minInst); break;
            case 3: st.line += unsigned(l.sleb()); break;
            case 4: st.file = unsigned(l.uleb()); break;
            case 5: l.uleb(); break;
            case 6: break;
            case 7: break;
            // Advances the address as special opcode 255 would, without touching the line or
            // adding a row.
            case 8: st.address += uint32_t(((255 - opBase) / lineRange) * minInst); break;
            // The one advance not scaled by minInst.
            case 9: st.address += l.u16(); break;
            case 10:
            case 11: break;
            case 12: l.uleb(); break;
            default:
              // Here op is below opBase, so the index is in range, and the header's count lets an
              // unknown opcode be stepped over.
              for (int i = 0; i < opLens[op]; ++i) l.uleb();
          }
        }
      }
    }
    units.push_back(std::move(unit));
  }
  return true;
}

}  // namespace cvtool
