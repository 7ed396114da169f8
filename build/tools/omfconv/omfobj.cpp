// OMF objects: the neutral object written as 32-bit OMF records and read back, as well as the OMF
// objects and import modules the system's own object tools write.
//
// The form written: THEADR; LNAMES; one SEGDEF32 per section (the section's name, a class that
// says what it holds: CODE, DATA, CONST, BSS, or DWARF for the debugging sections the linker
// hands back to the host's linker); the group FLAT; a converter comment per segment with the
// COFF attributes OMF has no field for (exact alignment and flags, size, COMDAT selection and
// association, the key's offset, the checksum); the default-library comments and the other linker
// directives; EXTDEF and COMDEF for the names used, PUBDEF32 and LPUBDEF32 for the names defined;
// WKEXT, LZEXT and ALIAS for weak externals; then each section's data as LEDATA32 (or, for a COMDAT
// with a key, as COMDAT32 records naming that segment as their base), each followed by the FIXUPP32
// of its relocations; MODEND. The data holds the relocations' addends, as COFF keeps them.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

#include "model.h"
#include "pf/bytes.h"
#include "records.h"

namespace omfconv {

namespace {

// Record types the converter reads besides those the tools' table names.
using omf::kLIDATA, omf::kLIDATA32, omf::kCOMDEF, omf::kLEXTDEF, omf::kLEXTDEF32, omf::kLPUBDEF, omf::kLPUBDEF32,
    omf::kLCOMDEF, omf::kCEXTDEF, omf::kTYPDEF, omf::kLINNUM, omf::kLINNUM32, omf::kLINSYM, omf::kLINSYM32, omf::kLHEADR;
constexpr uint8_t kVERNUM = 0xCC, kVENDEXT = 0xCE;
// Comment classes.
constexpr uint8_t kClassDefaultLibrary = 0x9F, kClassOmfExtension = 0xA0, kClassWeakExtern = 0xA8,
                  kClassLazyExtern = 0xA9, kClass386 = 0xAA, kClassConverter = 0xE0;
// The first byte of a converter comment's body tells the two forms apart: a section's attributes,
// or the text of a linker directive.
constexpr uint8_t kConverterSection = 1, kConverterDirective = 2;
constexpr size_t kDataChunk = 1024;   // fixup locations are 10-bit offsets into the data record
constexpr size_t kRecordTarget = 1000;  // name lists are cut into records of about this size
// The largest value the two-byte index form can hold, 15 bits. The writer checks its counts
// against it before an index could be cut.
constexpr unsigned kMaxIndex = 0x7FFF;
// The most initialised data one segment may hold (uninitialised segments may be larger).
constexpr uint64_t kMaxData = 64u << 20;

// OMF index: one byte below 80h, else two with the high bit set.
void PutIndex(Bytes& b, unsigned v) {
  // 0x7F is written as 7F and 0x123 as 81 23. Nothing is checked here: a value above kMaxIndex
  // would lose its high bits, so callers must have tested their counts. Reader::Index is the
  // inverse.
  if (v < 0x80) {
    b.push_back(uint8_t(v));
  } else {
    b.push_back(uint8_t(0x80 | (v >> 8)));
    b.push_back(uint8_t(v));
  }
}
void PutU16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void PutU32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void PutName(Bytes& b, std::string_view name) {
  pf::ByteWriter w(b);
  omf::WriteOmfName(w, name);
}
// A communal length: one byte below 81h, else 81h, 84h or 88h and 2, 3 or 4 bytes.
void PutLength(Bytes& b, uint32_t v) {
  // 0x1234 is written as 81 34 12 and 0x12345 as 84 45 23 01. The prefix byte tells the reader how
  // many bytes follow, low byte first.
  if (v < 0x81) {
    b.push_back(uint8_t(v));
  } else if (v <= 0xFFFF) {
    b.push_back(0x81), PutU16(b, v);
  } else if (v <= 0xFFFFFF) {
    b.push_back(0x84), PutU16(b, v), b.push_back(uint8_t(v >> 16));
  } else {
    b.push_back(0x88), PutU32(b, v);
  }
}

// Frames finished content as OMF records at the end of one shared buffer. It keeps a reference, so
// the buffer must outlive it, and the order of the calls is the order of the records in the file.
class RecordOut {
 public:
  explicit RecordOut(Bytes& out) : out_(out) {}
  // Writes type, length, content and checksum. The length counts the checksum, hence the + 1, and
  // has 16 bits, so content must stay below 65535 bytes; the lists and data chunks of the writer
  // keep far under that.
  void Put(uint8_t type, const Bytes& content) {
    size_t at = out_.size();
    out_.push_back(type);
    PutU16(out_, uint32_t(content.size() + 1));
    out_.insert(out_.end(), content.begin(), content.end());
    uint8_t sum = 0;
    for (size_t i = at; i < out_.size(); ++i) sum = uint8_t(sum + out_[i]);
    // The negated sum makes the whole record add up to zero modulo 256: bytes that sum to F4 get
    // the checksum 0C.
    out_.push_back(uint8_t(-sum));
  }
  // The attribute byte and the class come before the body. The default 0x80 marks a comment that
  // tools should not purge.
  void Comment(uint8_t cls, const Bytes& body, uint8_t attributes = 0x80) {
    Bytes c{attributes, cls};
    c.insert(c.end(), body.begin(), body.end());
    Put(omf::kCOMENT, c);
  }

 private:
  Bytes& out_;
};

// Accumulates items of one record type and cuts records near the target size.
class ListOut {
 public:
  // The head is put in front of the items of each record the list is cut into, so every record can
  // be read alone, for example with the segment its publics belong to.
  ListOut(RecordOut& out, uint8_t type, Bytes head = {}) : out_(out), type_(type), head_(std::move(head)) {}
  // The last record is written when the list goes out of scope. Callers rely on this for record
  // order, so a list must end before a record that has to follow it is written, and its RecordOut
  // must outlive it.
  ~ListOut() { Flush(); }
  void Add(const Bytes& item) {
    // Flushes before the item is added, so an item is never split between records. One larger than
    // the target still goes out whole, in a record of its own.
    if (!body_.empty() && head_.size() + body_.size() + item.size() > kRecordTarget) Flush();
    body_.insert(body_.end(), item.begin(), item.end());
  }
  void Flush() {
    // A list with no items writes no record, not even its head.
    if (body_.empty()) return;
    Bytes c = head_;
    c.insert(c.end(), body_.begin(), body_.end());
    out_.Put(type_, c);
    body_.clear();
  }

 private:
  RecordOut& out_;
  uint8_t type_;
  Bytes head_, body_;
};

// The order of the tests matters: debugging sections are told by name before the flags are looked
// at, and read-only is tested after BSS. Reader::DerivedCharacteristics goes the other way for
// modules without converter comments.
const char* ClassOf(const Section& s) {
  if (s.name.rfind(".debug", 0) == 0) return "DWARF";
  if (s.characteristics & coff::kScnCode) return "CODE";
  if (s.characteristics & coff::kScnBss) return "BSS";
  if (!(s.characteristics & coff::kScnWrite)) return "CONST";
  return "DATA";
}

// The SEGDEF alignment for a COFF alignment: the smallest OMF one that is at least as strict.
uint8_t OmfAlign(uint32_t characteristics) {
  // The COFF field holds the power of two plus one: 0x00500000 gives code 5, so 1 << 4 = 16 bytes
  // and the OMF value 3, a paragraph.
  unsigned code = (characteristics & coff::kScnAlignMask) >> 20;
  if (code == 0) return 4 + 1;  // none given: COFF's default is 16 bytes, OMF's nearest dword...
  unsigned bytes = 1u << (code - 1);
  if (bytes <= 1) return 1;
  if (bytes <= 2) return 2;
  if (bytes <= 4) return 5;
  // No OMF value used here means 8 bytes, so 8 becomes 16, and likewise 32 to 128 become 256. The
  // exact alignment travels in the converter's comment.
  if (bytes <= 16) return 3;
  if (bytes <= 256) return 4;
  return 6;
}

// Maps the OMF alignments 1 to 6 to 1, 2, 16, 256, 4 and 4096 bytes; other values get 16. It does
// not undo OmfAlign: an 8-byte section comes back as 16 unless a converter comment restores its
// flags.
uint32_t CoffAlignFromOmf(unsigned a) {
  switch (a) {
    case 1: return 0x00100000;
    case 2: return 0x00200000;
    case 3: return 0x00500000;
    case 4: return 0x00900000;
    case 5: return 0x00300000;
    case 6: return 0x00D00000;
    default: return 0x00500000;
  }
}

// The OMF selection for a COFF one: no match, pick any, same size, exact match. The largest
// is picked as any; the converter's comment keeps the exact one.
uint8_t OmfSelection(uint8_t coffSelection) {
  switch (coffSelection) {
    case coff::kSelectNoDuplicates: return 0;
    case coff::kSelectSameSize: return 2;
    case coff::kSelectExactMatch: return 3;
    default: return 1;
  }
}

// Decides whether a section is written as COMDAT records or as a plain segment. An associative
// section follows another section and has no key of its own, and one without a leading symbol has
// no name to be known by, so both take the plain form, with the selection kept in the comment.
bool IsKeyedComdat(const Section& s) { return s.selection && s.selection != coff::kSelectAssociative && s.key >= 0; }

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  // The casts keep tolower defined for characters above 0x7F, which may be negative as plain char.
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

std::string Unquote(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != '"') out += c;
  return out;
}

// The line numbers of the code for LINNUM records: the statement rows of the DWARF line table
// (.debug_line, versions 2 to 4) in each unit's first file, as (line, offset) pairs per section.
// The table's addresses are relocated like everything else; a table this reader does not follow
// gives no line numbers (the DWARF itself goes to the host's linker whole).
std::vector<std::vector<std::pair<uint16_t, uint32_t>>> LineNumbers(const Object& obj) {
  // One list per section, empty where there are no lines, so the writer can index the result with
  // its section number even on the early returns.
  std::vector<std::vector<std::pair<uint16_t, uint32_t>>> out(obj.sections.size());
  const Section* lineSection = nullptr;
  // Should several sections bear the name, the last one is read.
  for (const Section& s : obj.sections)
    if (s.name == ".debug_line") lineSection = &s;
  if (!lineSection) return out;
  const Bytes& d = lineSection->data;
  // Finds the 32-bit relocation at exactly this offset in the line section. Null means the address
  // there cannot be tied to a section.
  auto relocAt = [&](size_t offset) -> const Reloc* {
    for (const Reloc& r : lineSection->relocs)
      if (r.offset == offset && r.type == coff::kRelDir32) return &r;
    return nullptr;
  };
  pf::ByteReader all(d);
  while (all.remaining() >= 4) {
    size_t unitStart = all.position();
    uint32_t length = all.U32();
    // A length of FFFFFFFF introduces the 64-bit DWARF form, which is not followed. Leaving the
    // loop keeps the rows gathered from earlier units.
    if (length == 0xFFFFFFFF || length < 2 || !all.Has(length)) break;
    pf::ByteReader u = all.Sub(length);
    uint16_t version = u.U16();
    uint32_t headerLength = u.U32();
    // The header length leads straight to the line program, so the directory and file tables
    // between are skipped without being parsed.
    size_t programStart = u.position() + headerLength;
    uint8_t minInst = u.U8();
    if (version >= 4) u.U8();  // maximum operations per instruction
    u.U8();                     // default is_stmt
    int8_t lineBase = u.I8();
    uint8_t lineRange = u.U8(), opcodeBase = u.U8();
    // Standard opcodes run from 1 to opcodeBase - 1, and the header gives the argument count of
    // each. They let the program step over opcodes it does not handle. A base of zero is refused
    // below, before the table could be used.
    std::vector<uint8_t> argCounts(opcodeBase ? opcodeBase - 1 : 0);
    for (auto& a : argCounts) a = u.U8();
    if (u.failed() || version < 2 || version > 4 || lineRange == 0 || opcodeBase == 0 || !u.Seek(programStart)) break;
    // Seven bits a byte, lowest first, with the top bit set while more follow: 81 01 gives 1 + 128
    // = 129. The shift limit stops an endless run of continuation bytes.
    auto uleb = [&]() {
      uint64_t v = 0;
      for (int shift = 0; shift < 64 && u.ok(); shift += 7) {
        uint8_t b = u.U8();
        v |= uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80)) break;
      }
      return v;
    };
    auto sleb = [&]() {
      uint64_t v = 0;
      int shift = 0;
      uint8_t b = 0;
      do {
        b = u.U8();
        if (shift < 64) v |= uint64_t(b & 0x7F) << shift;
        shift += 7;
      } while ((b & 0x80) && u.ok());
      // Bit 6 of the last byte is the sign, spread over the bits above it: 7F gives -1, and 3F
      // stays 63.
      if (shift < 64 && (b & 0x40)) v |= ~uint64_t(0) << shift;
      return static_cast<int64_t>(v);
    };
    // The state of the line program. No row is kept while the section is -1, that is, until an
    // address has been tied to a section.
    int32_t section = -1;
    uint64_t address = 0;
    int64_t line = 1;
    uint64_t file = 1;
    bool stmt = true;
    // Keeps the current state as a row where a LINNUM entry can hold it: a statement in the unit's
    // first file with a line from 1 to 65535 and an offset of 32 bits.
    auto row = [&]() {
      if (section < 0 || file != 1 || !stmt || line <= 0 || line > 0xFFFF || address > 0xFFFFFFFF) return;
      auto& list = out[section];
      if (!list.empty() && list.back().first == line) return;
      list.push_back({uint16_t(line), uint32_t(address)});
    };
    while (!u.atEnd() && u.ok()) {
      uint8_t op = u.U8();
      if (op >= opcodeBase) {
        // A special opcode moves address and line together and makes a row. With base 13, line
        // base -5 and range 14, opcode 75 gives 62: the address grows by 62 / 14 = 4 instructions
        // and the line by -5 + 62 % 14 = 1.
        unsigned adjusted = op - opcodeBase;
        address += (adjusted / lineRange) * minInst;
        line += lineBase + int(adjusted % lineRange);
        row();
      } else if (op == 0) {
        uint64_t n = uleb();
        // The length covers the sub-opcode and its operands, so zero is malformed, and reading
        // must not leave the unit.
        if (n == 0 || !u.Has(size_t(n))) break;
        size_t at = u.position();
        uint8_t sub = u.U8();
        if (sub == 1) {  // end of a sequence
          section = -1, address = 0, line = 1, file = 1, stmt = true;
        } else if (sub == 2 && n == 5) {  // the sequence's address: a relocated word
          uint32_t addend = u.U32();
          // Positions in the unit's reader start after its 4-byte length, and the address after
          // the sub-opcode byte. For a unit at 100 with the sub-opcode at 50, the relocation is
          // looked up at 100 + 4 + 50 + 1 = 155.
          const Reloc* r = relocAt(unitStart + 4 + at + 1);
          // Cleared first, so an address that cannot be resolved drops the rows that follow and
          // does not add them to the section before.
          section = -1;
          if (r && r->toSection && r->target < obj.sections.size()) {
            section = int32_t(r->target), address = addend;
          } else if (r && !r->toSection && r->target < obj.symbols.size() &&
                     obj.symbols[r->target].kind == SymbolKind::kDefined) {
            // A defined symbol is turned into its section plus its own offset, the same form a
            // section target gives.
            section = obj.symbols[r->target].section, address = uint64_t(obj.symbols[r->target].value) + addend;
          }
        }
        // Goes to the end by the stated length, whatever was read, so sub-opcodes that are not
        // handled are passed over too.
        u.Seek(at + size_t(n));
      } else if (op == 1) {
        row();
      } else if (op == 2) {
        address += uleb() * minInst;
      } else if (op == 3) {
        line += sleb();
      } else if (op == 4) {
        file = uleb();
      } else if (op == 6) {
        stmt = !stmt;
      } else if (op == 8) {
        // Advances the address as special opcode 255 would, but leaves the line alone and makes no
        // row: with base 13 and range 14, by 242 / 14 = 17 instructions.
        address += ((255 - opcodeBase) / lineRange) * minInst;
      } else if (op == 9) {
        // This operand is a plain 16-bit number, not a variable-length one, and is not scaled by
        // the instruction length.
        address += u.U16();
      } else {
        // The index is in range because the opcode is at least 1 and below opcodeBase here.
        for (unsigned k = 0; k < argCounts[op - 1]; ++k) uleb();
      }
    }
  }
  return out;
}

}  // namespace

// Works from declarations to uses: names, segments, externals and publics get their 1-based
// indices from the order they are written in, and later records refer to them by number alone.
// Moving a block or adding a record between them changes what those numbers mean. Faults in the
// object are reported as errors, and the bytes made so far are dropped.
pf::Result<Bytes> WriteOmf(const Object& obj, std::string_view moduleName, std::string_view name) {
  auto fail = [&](const std::string& what) { return pf::MakeError(std::string(name) + ": " + what, 1); };
  // Section i is written as segment i + 1, and 0 stands for none.
  if (obj.sections.size() > kMaxIndex - 1) return fail("too many sections for an OMF object");
  Bytes out;
  RecordOut rec(out);
  {
    Bytes c;
    PutName(c, moduleName);
    rec.Put(omf::kTHEADR, c);
  }

  // Names.
  std::vector<std::string> lnames;
  std::unordered_map<std::string, unsigned> lnameIndex;
  // Gives the 1-based index of a name and adds it on first use, so a section name shared by many
  // sections is stored once. No call may come after the LNAMES records are written.
  auto lname = [&](const std::string& s) {
    auto it = lnameIndex.find(s);
    if (it != lnameIndex.end()) return it->second;
    lnames.push_back(s);
    return lnameIndex[s] = unsigned(lnames.size());
  };
  // Must be the first name: the segment definitions below use index 1 as their empty overlay name.
  lname("");
  unsigned flat = lname("FLAT");
  // A key name stays 0 for sections that are not keyed COMDATs.
  std::vector<unsigned> segName(obj.sections.size()), segClass(obj.sections.size()), keyName(obj.sections.size());
  for (size_t i = 0; i < obj.sections.size(); ++i) {
    segName[i] = lname(obj.sections[i].name);
    segClass[i] = lname(ClassOf(obj.sections[i]));
  }
  // A COMDAT is known by its key's name: two sections keyed by one name would make an object
  // no reader (ours included) accepts.
  std::unordered_map<std::string, size_t> keyedBy;
  for (size_t i = 0; i < obj.sections.size(); ++i) {
    if (!IsKeyedComdat(obj.sections[i])) continue;
    const std::string& key = obj.symbols[obj.sections[i].key].name;
    if (!keyedBy.emplace(key, i).second) return fail("COMDAT " + key + " is defined twice");
    keyName[i] = lname(key);
  }
  // A public is defined once in a module (a COFF object with two would not link either).
  {
    std::unordered_map<std::string, size_t> publics;
    for (size_t k = 0; k < obj.symbols.size(); ++k) {
      const Symbol& s = obj.symbols[k];
      if (s.global && (s.kind == SymbolKind::kDefined || s.kind == SymbolKind::kAbsolute) &&
          !publics.emplace(s.name, k).second)
        return fail("public " + s.name + " is defined twice");
    }
  }
  // Nor may a public of another section carry a global key's name.
  for (size_t k = 0; k < obj.symbols.size(); ++k) {
    const Symbol& s = obj.symbols[k];
    if (!s.global || s.kind != SymbolKind::kDefined) continue;
    auto it = keyedBy.find(s.name);
    // A key is itself a defined symbol of that name, so it is told from a clash by its symbol
    // index. A local key may share its name with a public of another section.
    if (it == keyedBy.end() || obj.sections[it->second].key == int32_t(k)) continue;
    if (obj.symbols[obj.sections[it->second].key].global) return fail("COMDAT " + s.name + " is also a public");
  }
  // Tested once every name has been added, and before the first name index is written.
  if (lnames.size() > kMaxIndex) return fail("too many names for an OMF object");
  {
    // The list ends with this block, which writes the last LNAMES record ahead of the segment
    // definitions that refer to it.
    ListOut list(rec, omf::kLNAMES);
    for (auto& n : lnames) {
      Bytes item;
      PutName(item, n);
      list.Add(item);
    }
  }

  // Segments, the group, the converter's comments.
  for (size_t i = 0; i < obj.sections.size(); ++i) {
    const Section& s = obj.sections[i];
    Bytes c;
    // Alignment in the top three bits, combination 2 (public) from bit 2, and bit 0 for a 32-bit
    // segment. With 16-byte alignment that is 60 | 08 | 01 = 69 hexadecimal.
    c.push_back(uint8_t(OmfAlign(s.characteristics) << 5 | 2 << 2 | 1));
    // A keyed COMDAT's bytes come in its COMDAT records, so its segment is declared empty. Its
    // true size stands in the converter's comment.
    PutU32(c, IsKeyedComdat(s) ? 0 : s.size);
    PutIndex(c, segName[i]);
    PutIndex(c, segClass[i]);
    PutIndex(c, 1);
    rec.Put(omf::kSEGDEF32, c);
  }
  {
    // The group lists no segments. It is there for fixups to name as their frame, as group 1,
    // which marks a plain address.
    Bytes c;
    PutIndex(c, flat);
    rec.Put(omf::kGRPDEF, c);
  }
  for (size_t i = 0; i < obj.sections.size(); ++i) {
    const Section& s = obj.sections[i];
    // Reader::Comment reads these fields in the same order and widths, so the two must change
    // together. All segments are defined by now, which lets an association point to a later one.
    Bytes c{kConverterSection};
    PutIndex(c, unsigned(i + 1));
    PutU32(c, s.characteristics);
    PutU32(c, s.size);
    c.push_back(s.selection);
    PutIndex(c, s.associated >= 0 ? unsigned(s.associated + 1) : 0);
    // The key is left out of the publics, and a COMDAT record has no field for its symbol's
    // offset, so the offset is kept here.
    PutU32(c, IsKeyedComdat(s) ? obj.symbols[s.key].value : 0);
    PutU32(c, s.checksum);
    rec.Comment(kClassConverter, c);
  }
  for (const std::string& d : obj.directives) {
    std::string_view v = d;
    // Both prefixes have 12 characters, which the substr below skips. The library name is stored
    // without quotes; the reader puts them back when the name has a blank.
    if (StartsWithNoCase(v, "/DEFAULTLIB:") || StartsWithNoCase(v, "-DEFAULTLIB:")) {
      std::string lib = Unquote(v.substr(12));
      rec.Comment(kClassDefaultLibrary, Bytes(lib.begin(), lib.end()), 0x40);
    } else {
      Bytes c{kConverterDirective};
      c.insert(c.end(), d.begin(), d.end());
      rec.Comment(kClassConverter, c);
    }
  }

  // External indices: every name used and not defined here, every defined name a relocation or a
  // weak external refers to (the linker resolves it to this module's own definition).
  std::vector<bool> needsExt(obj.symbols.size());
  for (size_t i = 0; i < obj.symbols.size(); ++i) {
    const Symbol& s = obj.symbols[i];
    if (s.kind == SymbolKind::kUndefined || s.kind == SymbolKind::kCommon || s.kind == SymbolKind::kWeak)
      needsExt[i] = true;
    // The weak external records pair two external indices, so the default needs one as well, even
    // when it is defined in this module.
    if (s.kind == SymbolKind::kWeak && s.weakDefault < obj.symbols.size()) needsExt[s.weakDefault] = true;
  }
  for (const Section& s : obj.sections)
    for (const Reloc& r : s.relocs)
      if (!r.toSection) {
        // Checked for all sections here, so the fixup code below can use the target as an index
        // without testing it again.
        if (r.target >= obj.symbols.size()) return fail("a relocation names a missing symbol");
        needsExt[r.target] = true;
      }
  std::vector<unsigned> extIndex(obj.symbols.size());
  {
    // EXTDEF, LEXTDEF and COMDEF entries share one numbering in file order. Numbers are handed out
    // in the same loop that adds the items, and the reader counts them the same way.
    unsigned next = 0;
    std::unique_ptr<ListOut> list;
    uint8_t listType = 0;
    for (size_t i = 0; i < obj.symbols.size(); ++i) {
      if (!needsExt[i]) continue;
      const Symbol& s = obj.symbols[i];
      if (s.kind == SymbolKind::kAbsolute && !s.global) return fail("a relocation refers to local absolute " + s.name);
      uint8_t type = s.kind == SymbolKind::kCommon ? uint8_t(kCOMDEF) : s.global ? uint8_t(omf::kEXTDEF) : uint8_t(kLEXTDEF);
      // Destroying the old list writes its record before an item of the new type is added.
      // Gathering each type in one list would make fewer records but break the numbering.
      if (type != listType) {
        list.reset();
        list = std::make_unique<ListOut>(rec, type);
        listType = type;
      }
      Bytes item;
      PutName(item, s.name);
      PutIndex(item, 0);
      if (type == kCOMDEF) {
        item.push_back(0x62);  // near
        PutLength(item, s.value);
      }
      list->Add(item);
      extIndex[i] = ++next;
      if (next > kMaxIndex) return fail("too many external names for an OMF object");
    }
  }

  // Publics, by segment.
  {
    // A record names its segment once, in its head, so symbols are grouped first. The map also
    // fixes the order: publics before locals, and absolute names, held as segment -1, before the
    // rest.
    std::map<std::pair<int, int32_t>, std::vector<size_t>> bySegment;  // (local, segment) -> symbols
    for (size_t i = 0; i < obj.symbols.size(); ++i) {
      const Symbol& s = obj.symbols[i];
      if (s.kind == SymbolKind::kDefined) {
        if (s.section < 0 || size_t(s.section) >= obj.sections.size()) return fail("symbol " + s.name + " has no section");
        // The COMDAT record itself defines the key. Written as a public too, it would be defined
        // twice when read back.
        if (obj.sections[s.section].key == int32_t(i) && IsKeyedComdat(obj.sections[s.section])) continue;
        bySegment[{s.global ? 0 : 1, s.section}].push_back(i);
      } else if (s.kind == SymbolKind::kAbsolute) {
        bySegment[{s.global ? 0 : 1, -1}].push_back(i);
      }
    }
    for (auto& [key, list] : bySegment) {
      Bytes head;
      PutIndex(head, 0);
      PutIndex(head, key.second < 0 ? 0 : unsigned(key.second + 1));
      // A segment index of zero is followed by a frame number, which absolute names must carry.
      if (key.second < 0) PutU16(head, 0);
      ListOut records(rec, key.first ? uint8_t(kLPUBDEF32) : uint8_t(omf::kPUBDEF32), head);
      for (size_t i : list) {
        Bytes item;
        PutName(item, obj.symbols[i].name);
        PutU32(item, obj.symbols[i].value);
        PutIndex(item, 0);
        records.Add(item);
      }
    }
  }

  // Weak externals.
  {
    Bytes weak, lazy;
    for (size_t i = 0; i < obj.symbols.size(); ++i) {
      const Symbol& s = obj.symbols[i];
      if (s.kind != SymbolKind::kWeak) continue;
      // An alias is a record of its own that gives both names as text. The other two kinds are
      // gathered as index pairs and written as one comment each.
      if (s.weakSearch == coff::kWeakAlias) {
        Bytes c;
        PutName(c, s.name);
        PutName(c, obj.symbols[s.weakDefault].name);
        rec.Put(omf::kALIAS, c);
        continue;
      }
      // Weak externals that must not search libraries go to WKEXT, the others to LZEXT.
      // Reader::Comment turns the class back into the search rule.
      Bytes& to = s.weakSearch == coff::kWeakNoLibrary ? weak : lazy;
      PutIndex(to, extIndex[i]);
      PutIndex(to, extIndex[s.weakDefault]);
    }
    if (!weak.empty()) rec.Comment(kClassWeakExtern, weak);
    if (!lazy.empty()) rec.Comment(kClassLazyExtern, lazy);
  }

  // Data, fixups and line numbers.
  const auto lines = LineNumbers(obj);
  for (size_t i = 0; i < obj.sections.size(); ++i) {
    const Section& s = obj.sections[i];
    const bool keyed = IsKeyedComdat(s);
    // The next relocation to write, shared by chunkEnd and the fixup loop. It only moves forward,
    // so the relocations must be in ascending offset order.
    size_t r = 0;
    auto chunkEnd = [&](size_t start) {
      size_t end = std::min(s.data.size(), start + kDataChunk);
      // A relocated field never straddles two records.
      for (size_t k = r; k < s.relocs.size() && s.relocs[k].offset < end; ++k) {
        size_t width = s.relocs[k].type == coff::kRelSection || s.relocs[k].type == coff::kRelDir16 ||
                               s.relocs[k].type == coff::kRelRel16 ? 2 : 4;
        // With a 4-byte field at 1022, the record that would run to 1024 ends at 1022, and the
        // field opens the next one at offset 0.
        if (s.relocs[k].offset + width > end) {
          end = s.relocs[k].offset;
          break;
        }
      }
      return end;
    };
    // A keyed section without data, such as an uninitialised one, still needs one record to name
    // its key; the reader refuses a COMDAT segment that no record claims.
    if (keyed && s.data.empty()) {
      Bytes c{uint8_t(obj.symbols[s.key].global ? 0 : 4), uint8_t(OmfSelection(s.selection) << 4), 0};
      PutU32(c, 0);
      PutIndex(c, 0);
      PutIndex(c, 0);
      PutIndex(c, unsigned(i + 1));
      PutIndex(c, keyName[i]);
      rec.Put(omf::kCOMDAT32, c);
      continue;
    }
    for (size_t start = 0; start < s.data.size();) {
      size_t end = chunkEnd(start);
      // Happens when a field at the very start of the chunk runs past the section's data. Going on
      // would repeat the same empty chunk for ever.
      if (end <= start) return fail("a relocation in " + s.name + " is longer than a data record");
      Bytes c;
      if (keyed) {
        uint8_t sel = OmfSelection(s.selection);
        // Bit 0 marks a continuation of the same COMDAT, set for all chunks but the first, and bit
        // 2 a key local to the module.
        c.push_back(uint8_t((start ? 1 : 0) | (obj.symbols[s.key].global ? 0 : 4)));
        c.push_back(uint8_t(sel << 4));  // explicit allocation in the segment named below
        c.push_back(0);                  // the segment's alignment
        PutU32(c, uint32_t(start));
        PutIndex(c, 0);
        PutIndex(c, 0);
        PutIndex(c, unsigned(i + 1));
        PutIndex(c, keyName[i]);
      } else {
        PutIndex(c, unsigned(i + 1));
        PutU32(c, uint32_t(start));
      }
      c.insert(c.end(), s.data.begin() + start, s.data.begin() + end);
      rec.Put(keyed ? omf::kCOMDAT32 : omf::kLEDATA32, c);
      Bytes f;
      for (; r < s.relocs.size() && s.relocs[r].offset < end; ++r) {
        const Reloc& x = s.relocs[r];
        // Below 1024, since a chunk is never longer than kDataChunk, so the offset fits its 10
        // bits.
        unsigned offset = unsigned(x.offset - start), location = 9, frame = 1;
        bool segmentRelative = true;
        // Location 9 is a 32-bit offset, 13 its image-relative form here, 1 a 16-bit offset and 2
        // a segment number. Frame 1, the group FLAT, makes an address; frame 5, the target's own
        // segment, makes an offset within the section. Reader::Finish tells the two apart by the
        // frame, so both switches must agree.
        switch (x.type) {
          case coff::kRelDir32: break;
          case coff::kRelRel32: segmentRelative = false; break;
          case coff::kRelDir32NB: location = 13; break;
          case coff::kRelSecRel: frame = 5; break;
          case coff::kRelSection: location = 2, frame = 5; break;
          case coff::kRelDir16: location = 1; break;
          case coff::kRelRel16: location = 1, segmentRelative = false; break;
          default: return fail("relocation type " + std::to_string(x.type) + " has no OMF form");
        }
        // The top bit marks a fixup, bit 6 a segment-relative one; then come the location and the
        // two high bits of the offset. An address at offset 0x123 gives 80 | 40 | 24 | 01 = E5,
        // then 23.
        f.push_back(uint8_t(0x80 | (segmentRelative ? 0x40 : 0) | location << 2 | offset >> 8));
        f.push_back(uint8_t(offset));
        unsigned targetMethod = x.toSection ? 4 : 6;  // segment or external, no displacement
        // A group-framed fixup gives 14 for a segment target and 16 for an external, followed by
        // the group index and the target's index. Frame 5 has no index of its own.
        f.push_back(uint8_t(frame << 4 | targetMethod));
        if (frame == 1) PutIndex(f, 1);
        if (x.toSection) {
          if (x.target >= obj.sections.size()) return fail("a relocation names a missing section");
          PutIndex(f, x.target + 1);
        } else {
          PutIndex(f, extIndex[x.target]);
        }
      }
      // Must come straight after its data record, because fixup offsets count from the start of
      // the last data written.
      if (!f.empty()) rec.Put(omf::kFIXUPP32, f);
      start = end;
    }
    // Its line numbers: LINNUM32 for a segment, LINSYM32 for a COMDAT.
    if (!lines[i].empty()) {
      Bytes head;
      // The head says what the lines belong to: for a COMDAT a flag byte and the key's name, for a
      // plain segment a group index of 0 and the segment index.
      if (keyed) {
        head.push_back(0);
        PutIndex(head, keyName[i]);
      } else {
        PutIndex(head, 0);
        PutIndex(head, unsigned(i + 1));
      }
      ListOut records(rec, keyed ? uint8_t(kLINSYM32) : uint8_t(kLINNUM32), head);
      for (auto& [line, offset] : lines[i]) {
        Bytes item;
        PutU16(item, line);
        PutU32(item, offset);
        records.Add(item);
      }
    }
  }
  // Module type 0: neither a main module nor one with a start address.
  rec.Put(omf::kMODEND, Bytes{0x00});
  return out;
}

// ---- reading ----

namespace {

// One per segment definition, in file order, so segment index n is entry n - 1. The section number
// is stored because COMDAT records can add sections that have no segment.
struct SegInfo {
  std::string name, cls;
  unsigned align = 0;
  uint32_t length = 0;
  int32_t section = -1;
  bool hasDetail = false;
  bool comdatBase = false;  // a keyed COMDAT's own segment (from the converter's comment)
  uint32_t keyValue = 0;
  // Set by the first COMDAT record based on this segment, which takes over its section. A later
  // one with another key gets a new section.
  bool keyClaimed = false;
};

// One per external index, in file order over all the record types that declare externals. The
// symbol is filled in by Finish, since a definition may come later in the file.
struct ExtRef {
  std::string name;
  bool local = false;
  bool common = false;
  uint32_t size = 0;
  int32_t symbol = -1;
};

// A fixup as read, before its target is known. Finish turns it into a relocation once the
// externals have symbols. Of the frame only the method is kept.
struct PendingFixup {
  int32_t section;
  uint32_t offset;
  bool segmentRelative;
  unsigned location, frameMethod, targetMethod, targetIndex;
  uint32_t displacement;
};

// A frame or target that a FIXUPP record sets once for later fixups to use by number.
struct Thread {
  unsigned method = 0, index = 0;
  bool set = false;
};

// Reads one module, once. The record methods mostly gather tables by index; Finish then joins
// names, symbols and relocations, as records may refer to names that are defined further on.
class Reader {
 public:
  Reader(std::span<const uint8_t> bytes, std::string_view name) : bytes_(bytes), name_(name) {}
  pf::Result<OmfModule> Run();

 private:
  // The position given is that of the last record header read, so an error found in Finish shows
  // the end record and not the record at fault.
  pf::Error Bad(const std::string& what) const {
    char at[32];
    std::snprintf(at, sizeof at, " (record at %08zX)", recordAt_);
    return pf::MakeError(std::string(name_) + ": not a valid OMF object: " + what + at, 1);
  }
  pf::Result<void> Record(uint8_t type, pf::ByteReader& c);
  pf::Result<void> Comment(pf::ByteReader& c);
  pf::Result<void> Fixups(pf::ByteReader& c, bool wide);
  pf::Result<void> Data(int32_t section, uint32_t offset, std::span<const uint8_t> data);
  pf::Result<void> Iterated(pf::ByteReader& c, bool wide, Bytes& out, int depth);
  pf::Result<void> Finish();
  // The inverse of PutIndex: 81 23 gives 0x123. Zero means none, and callers test the range
  // against their own table.
  unsigned Index(pf::ByteReader& c) {
    unsigned first = c.U8();
    return first & 0x80 ? (first & 0x7F) << 8 | c.U8() : first;
  }
  // A NUL byte cannot stand in a COFF name (short names are padded with NULs, long ones end at
  // the first): such a module is refused once its record is read.
  std::string Name(pf::ByteReader& c) {
    std::string name(omf::ReadOmfName(c));
    if (name.find('\0') != std::string::npos) nulInName_ = true;
    return name;
  }
  int32_t SectionOfSegment(unsigned seg) {
    if (seg == 0 || seg > segs_.size()) return -1;
    return segs_[seg - 1].section;
  }
  // The caller must also add an entry to written_, which is indexed by section and has to grow in
  // step with the object's sections.
  int32_t NewSection(const SegInfo& seg, uint32_t characteristics) {
    Section s;
    s.name = seg.name;
    s.characteristics = characteristics;
    mod_.object.sections.push_back(std::move(s));
    return int32_t(mod_.object.sections.size() - 1);
  }
  uint32_t DerivedCharacteristics(const SegInfo& seg) const;

  std::span<const uint8_t> bytes_;
  std::string_view name_;
  size_t recordAt_ = 0;
  OmfModule mod_;
  bool ended_ = false, marker386_ = false, sawHeader_ = false;
  // The module carries the converter's comments: a 32-bit offset framed by its target's segment
  // is then a section-relative offset (the DWARF's); in other modules, as OMF linkers for flat
  // images read it, an address.
  bool converterForm_ = false;
  bool nulInName_ = false;
  std::vector<std::string> lnames_;
  std::vector<SegInfo> segs_;
  std::vector<ExtRef> exts_;
  struct Public {
    std::string name;
    bool local;
    unsigned segment;
    uint32_t value;
  };
  std::vector<Public> publics_;
  struct WeakPair {
    unsigned weak, def, search;
  };
  std::vector<WeakPair> weaks_;
  std::vector<std::pair<std::string, std::string>> aliases_;
  std::map<std::string, int32_t> comdats_;  // name -> section
  std::vector<int32_t> comdatKeys_;         // section -> pending key symbol name index in keyNames_
  std::vector<std::pair<int32_t, std::pair<std::string, bool>>> keys_;  // section, (name, local)
  std::vector<PendingFixup> fixups_;
  std::vector<bool> written_;  // per section: data was given
  int32_t lastSection_ = -1;
  uint32_t lastOffset_ = 0;
  bool lastIterated_ = false;
  // Four threads of each kind. They keep their setting from one FIXUPP record to the next until
  // they are set again.
  Thread frames_[4], targets_[4];
};

// Guesses COFF flags from the segment's class, without regard to case. A class that merely
// contains CODE counts as code, and an unknown one becomes writable data. A converter comment,
// when there is one, later replaces the result with the exact flags.
uint32_t Reader::DerivedCharacteristics(const SegInfo& seg) const {
  std::string cls = seg.cls;
  for (char& ch : cls) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  uint32_t align = CoffAlignFromOmf(seg.align);
  if (cls == "DWARF") return coff::kScnData | coff::kScnRead | coff::kScnDiscardable | 0x00100000;
  if (cls.find("CODE") != std::string::npos) return coff::kScnCode | coff::kScnExecute | coff::kScnRead | align;
  if (cls == "BSS" || cls == "STACK") return coff::kScnBss | coff::kScnRead | coff::kScnWrite | align;
  if (cls == "CONST") return coff::kScnData | coff::kScnRead | align;
  return coff::kScnData | coff::kScnRead | coff::kScnWrite | align;
}

// Cuts the bytes into records and gives Record a reader limited to one record's content, so a
// malformed record cannot run into its neighbour. Reading stops at the end record, and Finish runs
// only after that.
pf::Result<OmfModule> Reader::Run() {
  pf::ByteReader in(bytes_.data(), bytes_.size());
  while (!ended_) {
    recordAt_ = in.position();
    if (in.atEnd()) return Bad("the module has no end record");
    if (!in.Has(3)) return Bad("a record header is cut short");
    uint8_t type = in.U8();
    uint16_t length = in.U16();
    if (type == omf::kLIBHDR) return Bad("a library where an object was expected");
    if (!sawHeader_ && type != omf::kTHEADR && type != kLHEADR) return Bad("the file does not start with a module header");
    // A length of zero has no room even for the checksum and would make length - 1 wrap.
    if (length == 0 || !in.Has(length)) return Bad("a record runs past the end of the file");
    pf::ByteReader c = in.Sub(length - 1);
    in.Skip(1);  // checksum (many tools write zero; not checked)
    PF_TRY(Record(type, c));
    if (c.failed()) return Bad("a record is cut short");
    if (nulInName_) return Bad("a name holds a NUL byte");
  }
  // Anything after the module end but padding belongs to another module.
  for (size_t k = in.position(); k < bytes_.size(); ++k)
    if (bytes_[k] != 0) return Bad("the file holds more than one module; convert a library instead");
  PF_TRY(Finish());
  return std::move(mod_);
}


pf::Result<void> Reader::Record(uint8_t type, pf::ByteReader& c) {
  // Odd record types carry 32-bit offsets, even ones 16-bit. The 386 marker comment widens the
  // even ones after it as well, so its place in the file matters.
  const bool wide = (type & 1) || marker386_;
  Object& obj = mod_.object;
  switch (type) {
    case omf::kTHEADR:
    case kLHEADR:
      if (sawHeader_) return Bad("a second module header before the module end");
      sawHeader_ = true;
      mod_.name = Name(c);
      return {};
    case omf::kCOMENT:
      return Comment(c);
    case omf::kLNAMES:
    case omf::kLLNAMES:
      while (!c.atEnd() && c.ok()) lnames_.push_back(Name(c));
      return {};
    case omf::kSEGDEF:
    case omf::kSEGDEF32: {
      SegInfo seg;
      uint8_t acbp = c.U8();
      seg.align = acbp >> 5;
      // Alignment 0 is an absolute segment, whose frame number and offset come before the length.
      if (seg.align == 0) {
        c.U16();
        c.U8();
      }
      seg.length = wide ? c.U32() : c.U16();
      if (acbp & 2) {
        if (wide) return Bad("a 32-bit segment of 4 GB");
        // The flag stands for a length of exactly 64 KB, which does not fit the 16-bit field.
        seg.length = 0x10000;
      }
      unsigned nameIdx = Index(c), classIdx = Index(c);
      Index(c);
      if (c.failed()) return Bad("a segment definition is cut short");
      // Index 0 is allowed for the class, which is then empty, but not for the segment's name.
      if (nameIdx == 0 || nameIdx > lnames_.size() || classIdx > lnames_.size())
        return Bad("a segment definition names a missing name");
      seg.name = lnames_[nameIdx - 1];
      seg.cls = classIdx ? lnames_[classIdx - 1] : std::string();
      // The segment names of 32-bit OMF compilers, as the host's linker names them.
      static const std::pair<const char*, const char*> kNames[] = {
          {"_TEXT", ".text"}, {"_DATA", ".data"}, {"CONST", ".rdata"}, {"_BSS", ".bss"}};
      std::string sectionName = seg.name;
      for (auto& [from, to] : kNames)
        if (seg.name == from) sectionName = to;
      // The renamed copy is used for the section alone: a "_TEXT" segment makes a ".text" section,
      // while the table keeps "_TEXT" for messages.
      SegInfo named = seg;
      named.name = sectionName;
      seg.section = NewSection(named, DerivedCharacteristics(seg));
      obj.sections[seg.section].size = seg.length;
      segs_.push_back(seg);
      written_.push_back(false);
      if (segs_.size() > kMaxIndex) return Bad("too many segments");
      return {};
    }
    case omf::kGRPDEF:
      Index(c);
      while (!c.atEnd() && c.ok()) {
        c.U8();
        Index(c);
      }
      return {};
    case omf::kEXTDEF:
    case kLEXTDEF:
    case kLEXTDEF32:
      while (!c.atEnd() && c.ok()) {
        ExtRef e;
        e.name = Name(c);
        e.local = type != omf::kEXTDEF;
        Index(c);
        exts_.push_back(std::move(e));
      }
      return {};
    case kCEXTDEF:
      while (!c.atEnd() && c.ok()) {
        unsigned idx = Index(c);
        Index(c);
        // These externals are given by their place in the name list and not as text. They take a
        // number in the same sequence as the others.
        if (idx == 0 || idx > lnames_.size()) return Bad("a COMDAT external names a missing name");
        exts_.push_back({lnames_[idx - 1]});
      }
      return {};
    case kCOMDEF:
    case kLCOMDEF:
      while (!c.atEnd() && c.ok()) {
        ExtRef e;
        e.name = Name(c);
        e.local = type == kLCOMDEF;
        e.common = true;
        Index(c);
        uint8_t dataType = c.U8();
        // The inverse of PutLength. An unknown prefix fails the reader, as the number of bytes to
        // skip would not be known.
        auto length = [&]() -> uint64_t {
          uint8_t b = c.U8();
          if (b < 0x81) return b;
          if (b == 0x81) return c.U16();
          if (b == 0x84) return c.U24();
          if (b == 0x88) return c.U32();
          c.Fail();
          return 0;
        };
        uint64_t size = length();
        // A far communal gives a count and an element size, so 10 elements of 4 bytes make 40. Two
        // 32-bit values multiply within 64 bits, so the range test below sees the true product.
        if (dataType == 0x61) size *= length();
        if (size == 0 || size > 0x7FFFFFFF) return Bad("communal " + e.name + " has a bad size");
        e.size = uint32_t(size);
        exts_.push_back(std::move(e));
      }
      return {};
    case omf::kPUBDEF:
    case omf::kPUBDEF32:
    case kLPUBDEF:
    case kLPUBDEF32: {
      Index(c);  // group
      unsigned seg = Index(c);
      if (seg == 0) c.U16();  // frame of an absolute name
      if (seg > segs_.size()) return Bad("a public definition names a missing segment");
      while (!c.atEnd() && c.ok()) {
        Public p;
        p.name = Name(c);
        p.value = wide ? c.U32() : c.U16();
        Index(c);
        p.local = type == kLPUBDEF || type == kLPUBDEF32;
        p.segment = seg;
        publics_.push_back(std::move(p));
      }
      return {};
    }
    case omf::kLEDATA:
    case omf::kLEDATA32:
    case kLIDATA:
    case kLIDATA32: {
      unsigned seg = Index(c);
      uint32_t offset = wide ? c.U32() : c.U16();
      if (c.failed()) return Bad("a data record is cut short");
      int32_t section = SectionOfSegment(seg);
      if (section < 0) return Bad("a data record names a missing segment");
      Bytes data;
      bool iterated = type == kLIDATA || type == kLIDATA32;
      if (iterated) {
        while (!c.atEnd() && c.ok()) PF_TRY(Iterated(c, wide, data, 0));
      } else {
        data.assign(c.current(), c.current() + c.remaining());
        c.Skip(c.remaining());
      }
      // A COMDAT's own segment is exempt, since it may be declared empty. Other segments must hold
      // their data; the sum is done in 64 bits so that a large offset cannot wrap.
      if (uint64_t(offset) + data.size() > segs_[seg - 1].length && !segs_[seg - 1].comdatBase)
        return Bad("data past the end of segment " + segs_[seg - 1].name);
      PF_TRY(Data(section, offset, data));
      // Remembered for the fixup records that follow, which carry offsets into this record but do
      // not name its segment.
      lastSection_ = section, lastOffset_ = offset, lastIterated_ = iterated;
      return {};
    }
    case omf::kCOMDAT:
    case omf::kCOMDAT32: {
      uint8_t flags = c.U8(), attributes = c.U8();
      c.U8();  // alignment
      uint32_t offset = wide ? c.U32() : c.U16();
      Index(c);  // type
      unsigned allocation = attributes & 0x0F, selection = attributes >> 4, baseSeg = 0;
      // Allocation 0 means the record names its segment, and a segment index of 0 is followed by a
      // frame number. Other allocations leave both out, so reading them would shift the fields
      // after.
      if (allocation == 0) {
        Index(c);
        baseSeg = Index(c);
        if (baseSeg == 0) c.U16();
      }
      unsigned nameIdx = Index(c);
      if (c.failed()) return Bad("a COMDAT record is cut short");
      if (nameIdx == 0 || nameIdx > lnames_.size()) return Bad("a COMDAT names a missing name");
      if (baseSeg > segs_.size()) return Bad("a COMDAT names a missing segment");
      if (selection > 3 || allocation > 4) return Bad("a COMDAT has an unknown selection or allocation");
      const std::string& key = lnames_[nameIdx - 1];
      int32_t section;
      auto it = comdats_.find(key);
      // A continuation adds to the section its first record set up. Without that flag a known name
      // is a second definition.
      if (flags & 1) {
        if (it == comdats_.end()) return Bad("COMDAT " + key + " continues a record that is not there");
        section = it->second;
      } else {
        if (it != comdats_.end()) return Bad("COMDAT " + key + " is defined twice");
        SegInfo* base = baseSeg ? &segs_[baseSeg - 1] : nullptr;
        // With a converter comment the section already has its flags, size and selection, and the
        // first key takes it over as it is. Otherwise a new section is made, with the base
        // segment's name and flags or, without a base, from the allocation and flags.
        if (base && base->comdatBase && !base->keyClaimed) {
          base->keyClaimed = true;
          section = base->section;
        } else {
          uint32_t characteristics;
          SegInfo named;
          if (base) {
            characteristics = obj.sections[base->section].characteristics;
            named.name = obj.sections[base->section].name;
          } else {
            bool code = allocation == 1 || allocation == 3 || (flags & 8);
            characteristics = code ? coff::kScnCode | coff::kScnExecute | coff::kScnRead | 0x00500000
                                   : coff::kScnData | coff::kScnRead | coff::kScnWrite | 0x00300000;
            named.name = code ? ".text" : ".data";
          }
          section = NewSection(named, characteristics | coff::kScnComdat);
          written_.push_back(false);
          // Indexed by the OMF selection, which was checked to be at most 3. It undoes
          // OmfSelection except where that merged several COFF selections into pick any.
          static const uint8_t kSelect[] = {coff::kSelectNoDuplicates, coff::kSelectAny, coff::kSelectSameSize,
                                            coff::kSelectExactMatch};
          obj.sections[section].selection = kSelect[selection];
        }
        comdats_[key] = section;
        // The key's symbol is made in Finish, after the publics, so that a clash with a public can
        // be found.
        keys_.push_back({section, {key, (flags & 4) != 0}});
      }
      Bytes data;
      bool iterated = flags & 2;
      if (iterated) {
        while (!c.atEnd() && c.ok()) PF_TRY(Iterated(c, wide, data, 0));
      } else {
        data.assign(c.current(), c.current() + c.remaining());
        c.Skip(c.remaining());
      }
      PF_TRY(Data(section, offset, data));
      lastSection_ = section, lastOffset_ = offset, lastIterated_ = iterated;
      return {};
    }
    case omf::kFIXUPP:
    case omf::kFIXUPP32:
      return Fixups(c, wide);
    case omf::kMODEND:
    case omf::kMODEND32:
      // Ends the loop in Run. A start address in the record is skipped.
      ended_ = true;
      c.Skip(c.remaining());
      return {};
    case omf::kALIAS:
      while (!c.atEnd() && c.ok()) {
        // Declarators are evaluated from left to right, so the alias is read before its
        // substitute. As arguments of one call, the two reads would have no fixed order.
        std::string alias = Name(c), substitute = Name(c);
        aliases_.push_back({alias, substitute});
      }
      return {};
    case kTYPDEF:
    case kLINNUM:
    case kLINNUM32:
    case kLINSYM:
    case kLINSYM32:
    case kVERNUM:
    case kVENDEXT:
      // Types and line numbers: the DWARF segments carry what the host's linker needs.
      c.Skip(c.remaining());
      return {};
    case omf::kLIBHDR:
      return Bad("a library where an object was expected");
    default: {
      char b[64];
      std::snprintf(b, sizeof b, "record type %02Xh is not supported", type);
      return Bad(b);
    }
  }
}

// Handles the comment classes that carry meaning and skips the rest, since tools may add comments
// of their own.
pf::Result<void> Reader::Comment(pf::ByteReader& c) {
  c.U8();  // attributes
  uint8_t cls = c.U8();
  if (c.failed()) return Bad("a comment is cut short");
  auto rest = [&]() {
    std::string s(reinterpret_cast<const char*>(c.current()), c.remaining());
    c.Skip(c.remaining());
    return s;
  };
  switch (cls) {
    case kClassDefaultLibrary: {
      std::string lib = rest();
      if (!lib.empty()) {
        // Quotes keep a name with a blank together as one directive: my lib becomes
        // /DEFAULTLIB:"my lib".
        bool blank = lib.find(' ') != std::string::npos;
        mod_.object.directives.push_back("/DEFAULTLIB:" + (blank ? "\"" + lib + "\"" : lib));
      }
      return {};
    }
    case kClass386:
      marker386_ = true;
      c.Skip(c.remaining());
      return {};
    case kClassOmfExtension: {
      uint8_t subtype = c.U8();
      if (subtype == 1) {
        if (mod_.isImport) return Bad("more than one import definition in a module");
        // The flag decides what ends the record: an ordinal number, or the name in the DLL. That
        // name may be empty, which ShortImport takes as the symbol's own.
        uint8_t byOrdinal = c.U8();
        mod_.import.symbol = Name(c);
        mod_.import.dll = Name(c);
        if (byOrdinal) {
          mod_.import.byOrdinal = true;
          mod_.import.ordinal = c.U16();
        } else {
          mod_.import.entry = Name(c);
        }
        if (c.failed() || mod_.import.symbol.empty() || mod_.import.dll.empty())
          return Bad("an import definition is cut short");
        mod_.isImport = true;
      } else if (subtype == 2) {
        uint8_t flags = c.U8();
        std::string exported = Name(c), internal = Name(c);
        // An export is handed on as a linker directive: the exported name Foo, the internal name
        // bar and ordinal 5 give /EXPORT:Foo=bar,@5.
        std::string d = "/EXPORT:" + exported;
        if (!internal.empty()) d += "=" + internal;
        if (flags & 0x80) d += ",@" + std::to_string(c.U16());
        if (c.failed() || exported.empty()) return Bad("an export definition is cut short");
        mod_.object.directives.push_back(d);
      }
      c.Skip(c.remaining());
      return {};
    }
    case kClassWeakExtern:
    case kClassLazyExtern:
      while (!c.atEnd() && c.ok()) {
        unsigned weak = Index(c), def = Index(c);
        // Kept as external indices and resolved in Finish, when the externals have symbols.
        weaks_.push_back({weak, def, cls == kClassWeakExtern ? coff::kWeakNoLibrary : coff::kWeakSearchLibrary});
      }
      return {};
    case kClassConverter: {
      // Holds for the whole module and is looked at in Finish, so fixups read before the first
      // such comment are treated the same.
      converterForm_ = true;
      uint8_t subtype = c.U8();
      if (subtype == kConverterSection) {
        unsigned seg = Index(c);
        uint32_t characteristics = c.U32(), size = c.U32();
        uint8_t selection = c.U8();
        unsigned assoc = Index(c);
        uint32_t keyValue = c.U32(), checksum = c.U32();
        if (c.failed()) return Bad("a section comment is cut short");
        // Both segments must already be defined, which is why the writer puts these comments after
        // the last segment definition.
        if (seg == 0 || seg > segs_.size() || assoc > segs_.size()) return Bad("a section comment names a missing segment");
        if (selection > coff::kSelectLargest || bool(characteristics & coff::kScnComdat) != (selection != 0))
          return Bad("a section comment has a bad COMDAT selection");
        SegInfo& s = segs_[seg - 1];
        Section& sec = mod_.object.sections[s.section];
        // The overflow flag describes how a COFF file stores a large relocation count, not the
        // section itself, so it is not carried over.
        sec.characteristics = characteristics & ~coff::kScnRelocOverflow;
        sec.size = size;
        sec.selection = selection;
        sec.checksum = checksum;
        if (selection == coff::kSelectAssociative) {
          // A section that follows itself or nothing would have no COMDAT to be kept or dropped
          // with.
          if (assoc == 0 || assoc == seg) return Bad("an associative section follows no section");
          sec.associated = segs_[assoc - 1].section;
        }
        s.hasDetail = true;
        // From here on the segment must be claimed by a COMDAT record, or Finish refuses the
        // module.
        s.comdatBase = selection && selection != coff::kSelectAssociative;
        s.keyValue = keyValue;
        // Raises the declared length, never lowers it.
        if (size > s.length) s.length = size;

      } else if (subtype == kConverterDirective) {
        mod_.object.directives.push_back(rest());
      }
      c.Skip(c.remaining());
      return {};
    }
    default:
      c.Skip(c.remaining());
      return {};
  }
}

// Expands one block, which holds either bytes or further blocks, and appends it repeat times.
// Repeat 3 with the bytes 41 42 gives 41 42 41 42 41 42; the same block inside an outer one with
// repeat 2 gives it twice. Reads one block a call, so callers loop to the end of the record.
pf::Result<void> Reader::Iterated(pf::ByteReader& c, bool wide, Bytes& out, int depth) {
  // Limits the recursion, as the nesting depth is set by the input.
  if (depth > 16) return Bad("iterated data nested too deep");
  uint32_t repeat = wide ? c.U32() : c.U16();
  uint16_t blocks = c.U16();
  if (c.failed()) return Bad("an iterated data block is cut short");
  Bytes one;
  if (blocks == 0) {
    uint8_t n = c.U8();
    const uint8_t* p = c.Bytes(n);
    if (!p) return Bad("an iterated data block is cut short");
    one.assign(p, p + n);
  } else {
    for (unsigned b = 0; b < blocks; ++b) PF_TRY(Iterated(c, wide, one, depth + 1));
  }
  // Tested before copying and in 64 bits: a few bytes of input can ask for gigabytes, and nested
  // repeats multiply.
  if (uint64_t(one.size()) * repeat + out.size() > kMaxData) return Bad("iterated data larger than 64 MB");
  if (one.empty()) return {};  // a repeat of nothing adds nothing (and a repeat count may be 4 billion)
  for (uint32_t k = 0; k < repeat; ++k) out.insert(out.end(), one.begin(), one.end());
  return {};
}

// Places bytes at an offset and grows the section as needed. Records may come in any order: gaps
// are filled with zeros, and where two overlap the later one wins. The cap is checked before the
// resize, so a huge offset in a small file cannot claim memory.
pf::Result<void> Reader::Data(int32_t section, uint32_t offset, std::span<const uint8_t> data) {
  Section& s = mod_.object.sections[section];
  uint64_t end = uint64_t(offset) + data.size();
  if (end > kMaxData) return Bad("data past 64 MB in " + s.name);
  if (s.data.size() < end) s.data.resize(size_t(end));
  std::copy(data.begin(), data.end(), s.data.begin() + offset);
  // The size only grows here, so a size declared beyond the data is kept, and Finish fills the
  // rest.
  if (s.size < end) s.size = uint32_t(end);
  written_[section] = true;
  return {};
}

// A record mixes two kinds of entry, told apart by the top bit of the first byte: clear sets a
// thread for later use, set is a fixup. Their lengths depend on their contents, so one wrongly
// read field would spoil the rest of the record.
pf::Result<void> Reader::Fixups(pf::ByteReader& c, bool wide) {
  while (!c.atEnd() && c.ok()) {
    uint8_t b = c.U8();
    if (!(b & 0x80)) {
      bool frame = b & 0x40;
      unsigned method = (b >> 2) & 7, thread = b & 3;
      unsigned index = 0;
      if (frame) {
        if (method == 3) return Bad("a frame thread by frame number");
        // Frame methods 0 to 2 name a segment, group or external by index. The higher ones take
        // the frame from elsewhere and have no index to read.
        if (method < 3) index = Index(c);
        frames_[thread] = {method, index, true};
      } else {
        // A target thread holds the two low bits of the method; whether there is a displacement is
        // said by each fixup that uses it.
        method &= 3;
        if (method == 3) return Bad("a target thread by frame number");
        index = Index(c);
        targets_[thread] = {method, index, true};
      }
      continue;
    }
    uint8_t low = c.U8();
    PendingFixup f;
    f.segmentRelative = b & 0x40;
    f.location = (b >> 2) & 0x0F;
    uint32_t dataOffset = uint32_t(b & 3) << 8 | low;
    uint8_t fix = c.U8();
    unsigned frame = (fix >> 4) & 7;
    bool targetByThread = fix & 8, noDisplacement = fix & 4;
    if (fix & 0x80) {
      if (!frames_[frame & 3].set) return Bad("a fixup uses a frame thread that was never set");
      f.frameMethod = frames_[frame & 3].method;
    } else {
      f.frameMethod = frame;
      if (frame == 3) return Bad("a fixup with a frame number");
      // The index is read to keep the position right but not stored, as Finish needs only the
      // method.
      if (frame < 3) Index(c);
    }
    if (targetByThread) {
      if (!targets_[fix & 3].set) return Bad("a fixup uses a target thread that was never set");
      // Bit 2 of the method records that no displacement follows, the same form the explicit
      // target gets below.
      f.targetMethod = targets_[fix & 3].method | (noDisplacement ? 4 : 0);
      f.targetIndex = targets_[fix & 3].index;
    } else {
      f.targetMethod = (fix & 3) | (noDisplacement ? 4 : 0);
      if ((fix & 3) == 3) return Bad("a fixup with a target frame number");
      f.targetIndex = Index(c);
    }
    f.displacement = noDisplacement ? 0 : wide ? c.U32() : c.U16();
    if (c.failed()) return Bad("a fixup is cut short");
    if (lastSection_ < 0) return Bad("a fixup with no data record before it");
    // Offsets there refer to the block before it is repeated, so they would not match the expanded
    // bytes.
    if (lastIterated_) return Bad("fixups in iterated data are not supported");
    f.section = lastSection_;
    f.offset = lastOffset_ + dataOffset;
    fixups_.push_back(f);
  }
  return {};
}

// The steps depend on each other: section sizes are settled first, since symbols and fixups are
// checked against them; then come publics and COMDAT keys, the externals that look them up, weak
// names and aliases, and last the relocations, which need each external's symbol.
pf::Result<void> Reader::Finish() {
  Object& obj = mod_.object;
  if (mod_.isImport) {
    // The caller takes the import path and ignores the object, so code or data here would be lost
    // unnoticed.
    if (!segs_.empty() || !publics_.empty()) return Bad("an import module with code or data");
    return {};
  }
  // Data: initialised sections get their full size.
  for (size_t i = 0; i < obj.sections.size(); ++i) {
    Section& s = obj.sections[i];
    if (written_[i]) {
      // A BSS segment that was given bytes stays uninitialised if they are all zero. Otherwise it
      // becomes initialised data, or the bytes would be lost when the data is cleared below.
      if (s.characteristics & coff::kScnBss) {
        bool allZero = std::all_of(s.data.begin(), s.data.end(), [](uint8_t v) { return v == 0; });
        if (!allZero) s.characteristics = (s.characteristics & ~coff::kScnBss) | coff::kScnData;
      }
    }
    if (s.characteristics & coff::kScnBss) {
      s.data.clear();
    } else {
      // Checked before the resize, since the size can come straight from a segment definition or
      // comment without any data behind it.
      if (s.size > kMaxData) return Bad("segment " + s.name + " holds more than 64 MB of data");
      if (s.data.size() < s.size) s.data.resize(s.size);
      s.size = uint32_t(s.data.size());
    }
  }
  for (const SegInfo& seg : segs_)
    if (seg.comdatBase && !seg.keyClaimed) return Bad("segment " + seg.name + " is a COMDAT with no COMDAT record");
  for (const Section& s : obj.sections)
    if (s.name == ".drectve" || s.name == ".llvm_addrsig")
      return Bad("segment " + s.name + " has a name the host's linker reserves");

  // Symbols: definitions, COMDAT keys, then the names used.
  std::unordered_map<std::string, int32_t> globals, locals;
  // Returns an index and not a reference, because adding a symbol can move the whole list. The
  // maps keep the first symbol of a name; local names may repeat.
  auto add = [&](Symbol s) {
    int32_t index = int32_t(obj.symbols.size());
    if (s.global) globals.emplace(s.name, index);
    else locals.emplace(s.name, index);  // the first of a name
    obj.symbols.push_back(std::move(s));
    return index;
  };
  auto global = [&](const std::string& name) {
    auto it = globals.find(name);
    return it == globals.end() ? -1 : it->second;
  };
  for (const Public& p : publics_) {
    Symbol s;
    s.name = p.name;
    s.global = !p.local;
    if (p.segment == 0) {
      s.kind = SymbolKind::kAbsolute;
    } else {
      s.kind = SymbolKind::kDefined;
      s.section = SectionOfSegment(p.segment);
    }
    s.value = p.value;
    if (s.global && global(s.name) >= 0) return Bad("public " + s.name + " is defined twice");
    add(std::move(s));
  }
  // Maps sections to key offsets given by converter comments. A COMDAT from other tools has no
  // entry, and its key stays at offset 0.
  std::unordered_map<int32_t, uint32_t> keyValues;  // a COMDAT segment's section -> its key's offset
  for (const SegInfo& seg : segs_)
    if (seg.comdatBase) keyValues[seg.section] = seg.keyValue;
  for (auto& [section, key] : keys_) {
    Symbol s;
    s.name = key.first;
    s.global = !key.second;
    s.kind = SymbolKind::kDefined;
    s.section = section;
    auto kv = keyValues.find(section);
    if (kv != keyValues.end()) s.value = kv->second;
    if (s.global && global(s.name) >= 0) return Bad("COMDAT " + s.name + " is also a public");
    obj.sections[section].key = add(std::move(s));
  }
  for (ExtRef& e : exts_) {
    // A local external can refer only to a definition of the same module, so a missing one is an
    // error and not an undefined symbol.
    if (e.local && !e.common) {
      auto it = locals.find(e.name);
      if (it == locals.end()) return Bad("local external " + e.name + " is not defined in the module");
      e.symbol = it->second;
      continue;
    }
    // An external that names a symbol already known shares it, so several indices can lead to one
    // symbol.
    e.symbol = global(e.name);
    if (e.symbol >= 0) {
      // A plain external first and a communal of the same name later makes the shared symbol
      // common. A real definition is left alone.
      if (e.common && obj.symbols[e.symbol].kind == SymbolKind::kUndefined) {
        obj.symbols[e.symbol].kind = SymbolKind::kCommon;
        obj.symbols[e.symbol].value = e.size;
      }
      continue;
    }
    Symbol s;
    s.name = e.name;
    s.kind = e.common ? SymbolKind::kCommon : SymbolKind::kUndefined;
    s.value = e.common ? e.size : 0;
    e.symbol = add(std::move(s));
  }
  for (const WeakPair& w : weaks_) {
    if (w.weak == 0 || w.weak > exts_.size() || w.def == 0 || w.def > exts_.size())
      return Bad("a weak external names a missing external");
    Symbol& s = obj.symbols[exts_[w.weak - 1].symbol];
    // Only a name that is still undefined becomes weak; a definition or a communal in the module
    // takes precedence.
    if (s.kind != SymbolKind::kUndefined) continue;  // defined here after all
    s.kind = SymbolKind::kWeak;
    s.weakDefault = uint32_t(exts_[w.def - 1].symbol);
    s.weakSearch = w.search;
  }
  for (auto& [alias, substitute] : aliases_) {
    int32_t a = global(alias);
    // Neither name of an alias needs an external record, so missing ones are added here. The
    // search by name sees those added for earlier aliases too.
    if (a < 0) {
      Symbol s;
      s.name = alias;
      a = add(std::move(s));
    }
    if (obj.symbols[a].kind != SymbolKind::kUndefined) continue;
    int32_t sub = global(substitute);
    if (sub < 0) {
      Symbol s;
      s.name = substitute;
      sub = add(std::move(s));
    }
    // A weak symbol whose default is itself could never be resolved.
    if (sub == a) return Bad("alias " + alias + " names itself");
    obj.symbols[a].kind = SymbolKind::kWeak;
    obj.symbols[a].weakDefault = uint32_t(sub);
    obj.symbols[a].weakSearch = coff::kWeakAlias;
  }
  for (Symbol& s : obj.symbols) {
    if (s.kind != SymbolKind::kDefined) continue;
    // An offset equal to the size is allowed, as a label may mark the end of a section.
    if (s.value > obj.sections[s.section].size) return Bad(s.name + " lies past the end of its segment");
    if (obj.sections[s.section].characteristics & coff::kScnCode) s.type = 0x20;
  }

  // Relocations.
  for (const PendingFixup& f : fixups_) {
    Reloc r;
    r.offset = f.offset;
    // A frame given by a group or an external means a plain address. With the target's own frame,
    // a 32-bit offset is section-relative in the converter's modules and an address in others.
    bool groupFrame = f.frameMethod == 1 || f.frameMethod == 2;
    if (!f.segmentRelative) {
      if (f.location == 9 || f.location == 13) r.type = coff::kRelRel32;
      else if (f.location == 1 || f.location == 5) r.type = coff::kRelRel16;
      else return Bad("a self-relative fixup of location type " + std::to_string(f.location));
    } else if (f.location == 9) {
      r.type = groupFrame || !converterForm_ ? coff::kRelDir32 : coff::kRelSecRel;
    } else if (f.location == 13) {
      r.type = coff::kRelDir32NB;
    } else if (f.location == 1 || f.location == 5) {
      r.type = coff::kRelDir16;
    } else if (f.location == 2) {
      r.type = coff::kRelSection;
    } else {
      return Bad("a fixup of location type " + std::to_string(f.location) + " (16-bit pointers and bytes are not supported)");
    }
    // Masks off the no-displacement bit, so 4 and 0 are both a segment and 6 and 2 both an
    // external.
    switch (f.targetMethod & 3) {
      case 0: {
        int32_t section = SectionOfSegment(f.targetIndex);
        if (section < 0) return Bad("a fixup names a missing segment");
        r.toSection = true;
        r.target = uint32_t(section);
        break;
      }
      case 2:
        if (f.targetIndex == 0 || f.targetIndex > exts_.size()) return Bad("a fixup names a missing external");
        r.target = uint32_t(exts_[f.targetIndex - 1].symbol);
        break;
      default:
        return Bad("a fixup whose target is a group");
    }
    Section& s = obj.sections[f.section];
    size_t width = r.type == coff::kRelSection || r.type == coff::kRelDir16 || r.type == coff::kRelRel16 ? 2 : 4;
    // Written as a subtraction so a large offset cannot wrap: with 10 bytes and a width of 4,
    // offsets up to 6 pass. The size test before it keeps the subtraction from going below zero,
    // and uninitialised sections, which have no data, fail it.
    if (s.data.size() < width || r.offset > s.data.size() - width) return Bad("a fixup outside its data in " + s.name);
    // COFF keeps the addend in the data, so a displacement is added to the bytes already there,
    // low byte first, wrapping at the field's width: 10 in the data and 8 in the fixup leave 18. A
    // section number has no addend to adjust.
    if (f.displacement && r.type != coff::kRelSection) {
      uint8_t* p = s.data.data() + r.offset;
      uint32_t v = 0;
      for (size_t i = 0; i < width; ++i) v |= uint32_t(p[i]) << (8 * i);
      v += f.displacement;
      for (size_t i = 0; i < width; ++i) p[i] = uint8_t(v >> (8 * i));
    }
    s.relocs.push_back(r);
  }
  // Fixups may come in any order, but WriteOmf walks relocations by ascending offset. The stable
  // sort keeps the file's order for those at one offset.
  for (Section& s : obj.sections)
    std::stable_sort(s.relocs.begin(), s.relocs.end(), [](const Reloc& a, const Reloc& b) { return a.offset < b.offset; });
  return {};
}

}  // namespace

pf::Result<OmfModule> ReadOmfModule(std::span<const uint8_t> bytes, std::string_view name) {
  // A reader serves one module: its tables are never reset, and Run moves the result out.
  Reader reader(bytes, name);
  return reader.Run();
}

}  // namespace omfconv
