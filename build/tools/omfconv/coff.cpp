// i386 COFF objects: read into the neutral object with every offset and count checked against the
// file, and written back from it.
#include <algorithm>
#include <cstring>
#include <map>

#include "model.h"
#include "pf/bytes.h"

namespace omfconv {

// A linear search in which the first match wins. Locals are passed over, so a local of the same
// name does not hide a global; -1 means there is none.
int32_t Object::FindGlobal(std::string_view name) const {
  for (size_t i = 0; i < symbols.size(); ++i)
    if (symbols[i].global && symbols[i].name == name) return int32_t(i);
  return -1;
}

namespace {

constexpr size_t kHeaderSize = 20, kSectionHeaderSize = 40, kSymbolSize = 18, kRelocSize = 10;

pf::Error Bad(std::string_view name, const std::string& what) {
  return pf::MakeError(std::string(name) + ": not a valid i386 COFF object: " + what, 1);
}

// The types whose field holds an address or distance to which a label's offset can be added. A
// section-number field is not among them: a label has the same section number wherever it lies in
// the section.
bool Additive(uint16_t type) {
  return type == coff::kRelDir32 || type == coff::kRelDir32NB || type == coff::kRelSecRel ||
         type == coff::kRelRel32 || type == coff::kRelDir16 || type == coff::kRelRel16;
}

// Adds `delta` to the relocated field (the stored addend).
bool AddToField(Section& s, const Reloc& r, uint32_t delta) {
  if (!delta || !Additive(r.type)) return true;
  size_t width = r.type == coff::kRelDir16 || r.type == coff::kRelRel16 ? 2 : 4;
  // Compares by subtraction, after making sure the data is at least `width` long, because offset +
  // width could wrap around for a huge offset.
  if (s.data.size() < width || r.offset > s.data.size() - width) return false;
  uint8_t* p = s.data.data() + r.offset;
  uint32_t v = 0;
  for (size_t i = 0; i < width; ++i) v |= uint32_t(p[i]) << (8 * i);
  // Wraps around at the field's width, which is what negative addends need: FFFFFFFCh (-4) plus
  // 10h gives 0Ch. For a two-byte field the upper half of the sum is not stored.
  v += delta;
  for (size_t i = 0; i < width; ++i) p[i] = uint8_t(v >> (8 * i));
  return true;
}

// Splits a directive section's text into its directives (blanks separate them, double quotes
// group).
std::vector<std::string> SplitDirectives(std::string_view text) {
  std::vector<std::string> out;
  std::string cur;
  // `any` records that a directive has begun, so that runs of blanks produce no empty entries.
  bool quoted = false, any = false;
  for (char c : text) {
    if (c == '"') {
      // Quotes stay in the directive's text; they just stop blanks from splitting it, so -a:"x y"
      // -b gives two directives.
      quoted = !quoted;
      cur += c;
      any = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0')) {
      if (any) out.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur += c;
      any = true;
    }
  }
  if (any) out.push_back(cur);
  return out;
}

}  // namespace

// Works in three passes whose order matters: sections first, since symbols refer to them by
// number; then symbols, which fill `targets`; then relocations, which are resolved through
// `targets`. Nothing from the file is used as a position or an index before it has been checked
// against the file's size or the table it points into.
pf::Result<Object> ReadCoff(std::span<const uint8_t> bytes, std::string_view name) {
  pf::ByteReader in(bytes.data(), bytes.size());
  if (!in.Has(kHeaderSize)) return Bad(name, "the file is shorter than a COFF header");
  uint16_t machine = in.U16();
  uint16_t sectionCount = in.U16();
  in.U32();  // time stamp
  uint32_t symtab = in.U32();
  uint32_t symbolCount = in.U32();
  uint16_t optionalSize = in.U16();
  in.U16();  // characteristics
  if (machine != coff::kMachineI386) {
    char b[64];
    std::snprintf(b, sizeof b, "machine type %04Xh is not i386", machine);
    return Bad(name, b);
  }
  if (!in.Skip(optionalSize) || !in.Has(size_t(sectionCount) * kSectionHeaderSize))
    return Bad(name, "the section table lies past the end of the file");
  // The division bounds the count first, so that the multiplication by 18 cannot overflow where
  // size_t has 32 bits.
  if (symbolCount > (bytes.size() / kSymbolSize) || !in.HasAt(symtab, size_t(symbolCount) * kSymbolSize))
    return Bad(name, "the symbol table lies past the end of the file");
  // The string table follows the symbols: its size (itself included), then the names.
  size_t strtab = size_t(symtab) + size_t(symbolCount) * kSymbolSize;
  std::string_view strings;
  // Without symbols or without room for the size field, `strings` stays empty, and any long name
  // is then refused by longName.
  if (symbolCount && in.HasAt(strtab, 4)) {
    uint32_t size = in.U32At(strtab);
    if (size < 4 || !in.HasAt(strtab, size)) return Bad(name, "the string table lies past the end of the file");
    strings = std::string_view(reinterpret_cast<const char*>(bytes.data() + strtab), size);
  }
  auto longName = [&](uint32_t offset, std::string& out) {
    // Offsets count from the start of the table, so those below 4 would point into its size field.
    // The name must also end with a NUL inside the table.
    if (offset < 4 || offset >= strings.size()) return false;
    size_t end = strings.find('\0', offset);
    if (end == std::string_view::npos) return false;
    out.assign(strings.substr(offset, end - offset));
    return true;
  };

  Object obj;
  // Where a section's relocations lie, kept per file section until the symbols are known.
  struct Raw {
    uint32_t relocPtr;
    uint32_t relocCount;
    bool dropped;
  };
  std::vector<Raw> raw;
  // With three sections of which the second is left out, the map reads 0, -1, 1.
  std::vector<int32_t> sectionMap(sectionCount, -1);  // file section (0-based) to object section
  for (unsigned i = 0; i < sectionCount; ++i) {
    const uint8_t* nameBytes = in.Bytes(8);
    uint32_t virtualSize = in.U32();
    in.U32();  // virtual address
    uint32_t rawSize = in.U32(), rawPtr = in.U32(), relocPtr = in.U32();
    in.U32();  // line numbers (clang writes none; the DWARF carries the lines)
    uint32_t relocCount = in.U16();
    in.U16();
    uint32_t characteristics = in.U32();
    if (in.failed()) return Bad(name, "the section table is cut short");
    (void)virtualSize;
    Section s;
    // A name that fills all eight bytes has no terminating NUL, hence the bounded length.
    std::string nm(reinterpret_cast<const char*>(nameBytes), strnlen(reinterpret_cast<const char*>(nameBytes), 8));
    // "/123" means the name at decimal offset 123 of the string table. A lone "/" and names
    // starting with "//" are kept as they stand.
    if (!nm.empty() && nm[0] == '/' && nm.size() > 1 && nm[1] != '/') {
      uint32_t offset = 0;
      for (size_t k = 1; k < nm.size(); ++k) {
        if (nm[k] < '0' || nm[k] > '9') return Bad(name, "section " + std::to_string(i + 1) + " has a bad long name");
        // At most seven digits fit behind the slash, so the number cannot overflow 32 bits.
        offset = offset * 10 + uint32_t(nm[k] - '0');
      }
      if (!longName(offset, nm)) return Bad(name, "section " + std::to_string(i + 1) + " names no string");
    }
    s.name = nm;
    s.characteristics = characteristics;
    // Uninitialised sections have a size but no data, so their length must be taken from here and
    // not from `data`.
    s.size = rawSize;
    if (!(characteristics & coff::kScnBss) && rawSize) {
      if (!in.HasAt(rawPtr, rawSize)) return Bad(name, "the data of section " + s.name + " lies past the end of the file");
      s.data.assign(bytes.begin() + rawPtr, bytes.begin() + rawPtr + rawSize);
    }
    if ((characteristics & coff::kScnRelocOverflow) && relocCount == 0xFFFF) {
      // The true count is in the first entry, which counts itself.
      if (!in.HasAt(relocPtr, kRelocSize)) return Bad(name, "the relocations of " + s.name + " lie past the end");
      relocCount = in.U32At(relocPtr);
      if (relocCount == 0) return Bad(name, "section " + s.name + " has a bad relocation count");
      relocPtr += kRelocSize;
      // An entry of 70001 thus means 70000 relocations, starting ten bytes after the given
      // position.
      --relocCount;
    }
    if (relocCount && !in.HasAt(relocPtr, size_t(relocCount) * kRelocSize))
      return Bad(name, "the relocations of section " + s.name + " lie past the end of the file");
    // The address-significance table holds symbol numbers of this file, which conversion
    // renumbers; it only serves identical-code folding, so it is left out.
    bool dropped = s.name == ".llvm_addrsig" || s.name == ".llvm.call-graph-profile";
    // The directives move to the object's own list, from which WriteCoff builds a new section.
    if (s.name == ".drectve") {
      for (auto& d : SplitDirectives(std::string_view(reinterpret_cast<const char*>(s.data.data()), s.data.size())))
        obj.directives.push_back(d);
      dropped = true;
    }
    // WriteCoff sets this flag again from the number of relocations it writes; a stale one would
    // misdescribe the count.
    s.characteristics &= ~coff::kScnRelocOverflow;
    raw.push_back({relocPtr, relocCount, dropped});
    if (!dropped) {
      sectionMap[i] = int32_t(obj.sections.size());
      obj.sections.push_back(std::move(s));
    }
  }

  // Symbols: each file symbol maps to an object symbol, to a section start (section symbols and
  // local labels), or to nothing (file names, debug entries).
  struct Target {
    enum { kNone, kSymbol, kSection } kind = kNone;
    uint32_t index = 0;
    uint32_t offset = 0;  // a local label's offset in its section
  };
  // Indexed by the file's symbol numbers, which count auxiliary records as well. The slots of
  // those records stay kNone, so a relocation naming one is refused.
  std::vector<Target> targets(symbolCount);
  std::vector<int32_t> pendingKey(sectionCount, 0);  // 1: the next symbol of this section is the COMDAT key
  struct Weak {
    uint32_t symbol, tag, search;
  };
  std::vector<Weak> weaks;
  for (uint32_t i = 0; i < symbolCount; ++i) {
    size_t at = size_t(symtab) + size_t(i) * kSymbolSize;
    pf::ByteReader s = in.Slice(at, kSymbolSize);
    const uint8_t* nameBytes = s.Bytes(8);
    uint32_t value = s.U32();
    int16_t section = s.I16();
    uint16_t type = s.U16();
    uint8_t storage = s.U8(), auxCount = s.U8();
    if (s.failed()) return Bad(name, "symbol " + std::to_string(i) + " is cut short");
    // `i` is below the count here, so the subtraction cannot wrap around.
    if (auxCount > symbolCount - i - 1) return Bad(name, "symbol " + std::to_string(i) + " has auxiliary records past the table");
    std::string nm;
    // Four zero bytes mark a long name: the other four are its offset in the string table, lowest
    // byte first.
    if (nameBytes[0] == 0 && nameBytes[1] == 0 && nameBytes[2] == 0 && nameBytes[3] == 0) {
      uint32_t offset = uint32_t(nameBytes[4]) | uint32_t(nameBytes[5]) << 8 | uint32_t(nameBytes[6]) << 16 |
                        uint32_t(nameBytes[7]) << 24;
      if (!longName(offset, nm)) return Bad(name, "symbol " + std::to_string(i) + " names no string");
    } else {
      nm.assign(reinterpret_cast<const char*>(nameBytes), strnlen(reinterpret_cast<const char*>(nameBytes), 8));
    }
    pf::ByteReader aux = in.Slice(at + kSymbolSize, size_t(auxCount) * kSymbolSize);
    // The symbol's own number has to be saved before the loop index skips its auxiliary records,
    // because relocations and weak externals refer to that number.
    uint32_t index = i;
    i += auxCount;
    if (section > 0 && section > int(sectionCount)) return Bad(name, "symbol " + nm + " names section " + std::to_string(section));
    int32_t mapped = section > 0 ? sectionMap[section - 1] : -1;
    // Its target stays kNone, so a relocation in a kept section that refers to it makes the file
    // fail instead of losing its target.
    if (section > 0 && mapped < 0) continue;  // a symbol of a section left out
    if (storage == coff::kClassFile || section == -2 || storage == coff::kClassFunction) continue;

    // The auxiliary record tells a section's own symbol from an ordinary static at offset 0 that
    // happens to bear the section's name. The test for section > 0 must precede the lookup, as
    // `mapped` is -1 otherwise.
    bool isSectionDef = storage == coff::kClassStatic && section > 0 && value == 0 && auxCount > 0 &&
                        nm == obj.sections[mapped].name;
    if (isSectionDef) {
      Section& sec = obj.sections[mapped];
      targets[index] = {Target::kSection, uint32_t(mapped), 0};
      if (sec.characteristics & coff::kScnComdat) {
        aux.U32();  // length
        aux.U16();
        aux.U16();
        sec.checksum = aux.U32();
        uint16_t number = aux.U16();
        uint8_t selection = aux.U8();
        if (aux.failed()) return Bad(name, "the COMDAT record of " + sec.name + " is cut short");
        if (selection < coff::kSelectNoDuplicates || selection > coff::kSelectLargest)
          return Bad(name, "section " + sec.name + " has COMDAT selection " + std::to_string(selection));
        sec.selection = selection;
        // An associative section lives or dies with the section it names, so it has no key of its
        // own; the other selections wait for the next symbol of the section. All sections are
        // mapped by now, so the number may point forward as well as back.
        if (selection == coff::kSelectAssociative) {
          // It follows another section: not none, not a missing one, not itself.
          if (number == 0 || number > sectionCount || sectionMap[number - 1] < 0 || number == section)
            return Bad(name, "section " + sec.name + " follows section " + std::to_string(number));
          sec.associated = sectionMap[number - 1];
        } else {
          pendingKey[section - 1] = 1;
        }
      }
      // Section symbols do not enter the object's symbol list; WriteCoff makes new ones.
      continue;
    }

    Symbol sym;
    sym.name = nm;
    sym.type = type;
    if (storage == coff::kClassWeakExternal) {
      uint32_t tag = aux.U32(), search = aux.U32();
      if (aux.failed() || tag >= symbolCount) return Bad(name, "weak external " + nm + " has no default");
      sym.kind = SymbolKind::kWeak;
      sym.weakSearch = search;
      // The default may be a symbol further on in the table, so its file number is noted here and
      // resolved once all symbols have been read.
      weaks.push_back({uint32_t(obj.symbols.size()), tag, search});
    } else if (storage == coff::kClassExternal) {
      // For an external the section number decides: a positive one is a definition, -1 an absolute
      // value. With no section, a nonzero value is the size of a common and zero means undefined.
      if (section > 0) {
        sym.kind = SymbolKind::kDefined, sym.section = mapped, sym.value = value;
      } else if (section == -1) {
        sym.kind = SymbolKind::kAbsolute, sym.value = value;
      } else if (value) {
        // A common's size: no 32-bit program holds one of 2 GB or more.
        if (value > 0x7FFFFFFF) return Bad(name, "common " + nm + " has a size of " + std::to_string(value) + " bytes");
        sym.kind = SymbolKind::kCommon, sym.value = value;
      } else {
        sym.kind = SymbolKind::kUndefined;
      }
    } else if (storage == coff::kClassStatic || storage == coff::kClassLabel) {
      sym.global = false;
      if (section > 0) sym.kind = SymbolKind::kDefined, sym.section = mapped, sym.value = value;
      else if (section == -1) sym.kind = SymbolKind::kAbsolute, sym.value = value;
      else return Bad(name, "local symbol " + nm + " is not defined");
    } else {
      return Bad(name, "symbol " + nm + " has storage class " + std::to_string(storage));
    }
    // A value equal to the size is allowed, since a label may mark the end of a section.
    if (sym.kind == SymbolKind::kDefined && sym.value > obj.sections[mapped].size)
      return Bad(name, "symbol " + nm + " lies past the end of its section");
    // The first symbol of a COMDAT section after its section symbol is the key. The state moves
    // from 1 (awaited) to 2 (found), so later symbols are not taken for it, and a 1 left after the
    // loop means the key is missing.
    bool key = section > 0 && pendingKey[section - 1] == 1;
    if (key) pendingKey[section - 1] = 2;
    // A key stays a symbol target even when it is local; turning it into section plus offset is
    // for ordinary labels.
    if (!sym.global && sym.kind == SymbolKind::kDefined && !key) {
      // A local label: references become its section plus its offset; the name stays as a
      // local symbol of its own.
      targets[index] = {Target::kSection, uint32_t(mapped), value};
    } else {
      targets[index] = {Target::kSymbol, uint32_t(obj.symbols.size()), 0};
    }
    // The size before the push_back is the index the symbol is about to get.
    if (key) obj.sections[mapped].key = int32_t(obj.symbols.size());
    obj.symbols.push_back(std::move(sym));
  }
  for (size_t i = 0; i < sectionCount; ++i)
    if (pendingKey[i] == 1) return Bad(name, "COMDAT section " + std::to_string(i + 1) + " has no symbol");
  for (const Section& s : obj.sections)
    if ((s.characteristics & coff::kScnComdat) && !s.selection) return Bad(name, "COMDAT section " + s.name + " has no COMDAT record");
  for (const Weak& w : weaks) {
    // The default has to be a symbol target. A section symbol or an ordinary local label, which
    // became a section target above, is refused.
    const Target& t = targets[w.tag];
    if (t.kind != Target::kSymbol) return Bad(name, "weak external " + obj.symbols[w.symbol].name + " has a bad default");
    obj.symbols[w.symbol].weakDefault = t.index;
  }

  // Relocations.
  for (unsigned i = 0; i < sectionCount; ++i) {
    if (raw[i].dropped) continue;
    Section& s = obj.sections[sectionMap[i]];
    for (uint32_t k = 0; k < raw[i].relocCount; ++k) {
      pf::ByteReader r = in.Slice(size_t(raw[i].relocPtr) + size_t(k) * kRelocSize, kRelocSize);
      Reloc rel;
      rel.offset = r.U32();
      uint32_t symbol = r.U32();
      rel.type = r.U16();
      if (r.failed()) return Bad(name, "a relocation of " + s.name + " is cut short");
      // This type changes nothing when linked, so the entry is dropped before its symbol is looked
      // at.
      if (rel.type == coff::kRelAbsolute) continue;
      size_t width = rel.type == coff::kRelSection || rel.type == coff::kRelDir16 || rel.type == coff::kRelRel16 ? 2 : 4;
      switch (rel.type) {
        case coff::kRelDir16: case coff::kRelRel16: case coff::kRelDir32: case coff::kRelDir32NB:
        case coff::kRelSection: case coff::kRelSecRel: case coff::kRelRel32:
          break;
        default: {
          char b[96];
          std::snprintf(b, sizeof b, "relocation type %04Xh in %s is not supported", rel.type, s.name.c_str());
          return pf::MakeError(std::string(name) + ": " + b, 1);
        }
      }
      // An uninitialised section has no data, so a relocation in one is refused here too.
      if (s.data.size() < width || rel.offset > s.data.size() - width)
        return Bad(name, "a relocation lies outside the data of " + s.name);
      if (symbol >= symbolCount || targets[symbol].kind == Target::kNone)
        return Bad(name, "a relocation in " + s.name + " names symbol " + std::to_string(symbol));
      const Target& t = targets[symbol];
      rel.toSection = t.kind == Target::kSection;
      rel.target = t.index;
      // Moves a label's offset into the addend: with the label at 20h and 4 in the field, the
      // field becomes 24h and the relocation names the section. For a symbol or a section's own
      // symbol the offset is 0 and the data is unchanged.
      if (!AddToField(s, rel, t.offset)) return Bad(name, "a relocation lies outside the data of " + s.name);
      s.relocs.push_back(rel);
    }
    // The stable sort leaves relocations at the same offset in their file order.
    std::stable_sort(s.relocs.begin(), s.relocs.end(), [](const Reloc& a, const Reloc& b) { return a.offset < b.offset; });
  }
  return obj;
}

// First numbers the symbols and fixes every file position, then writes the parts in that same
// order. The header and the section table hold positions computed in advance, so a change to what
// is written for a section needs the same change in the layout loop.
pf::Result<Bytes> WriteCoff(const Object& obj, std::string_view name) {
  Bytes out;
  pf::ByteWriter w(out);
  // The first four bytes are reserved for the table's size, so the first name gets offset 4.
  std::string strings(4, '\0');
  auto addString = [&](const std::string& s) {
    uint32_t offset = uint32_t(strings.size());
    strings += s;
    strings += '\0';
    return offset;
  };
  // A copy, because the directive section may be appended. It goes last, so the object's own
  // section indexes, which relocations and symbols use, stay valid.
  std::vector<Section> sections(obj.sections.begin(), obj.sections.end());
  if (!obj.directives.empty()) {
    Section d;
    d.name = ".drectve";
    d.characteristics = coff::kScnInfo | coff::kScnRemove | 0x00100000;
    std::string text;
    // The blank before each directive is what SplitDirectives separates them by when the object is
    // read again.
    for (auto& x : obj.directives) text += " " + x;
    d.data.assign(text.begin(), text.end());
    d.size = uint32_t(d.data.size());
    sections.push_back(std::move(d));
  }
  if (sections.size() > 0xFFFE) return pf::MakeError(std::string(name) + ": too many sections for a COFF object", 1);

  // Symbol order: each section's symbol (with its COMDAT record) and right after it the COMDAT's
  // key, then every other symbol.
  std::vector<uint32_t> sectionSymbol(sections.size());
  // UINT32_MAX marks a symbol that has no number yet; the second loop uses it to skip the keys
  // already placed.
  std::vector<uint32_t> symbolIndex(obj.symbols.size(), UINT32_MAX);
  struct Entry {
    bool isSection;
    uint32_t index;
  };
  std::vector<Entry> order;
  uint32_t next = 0;
  for (size_t i = 0; i < sections.size(); ++i) {
    sectionSymbol[i] = next;
    order.push_back({true, uint32_t(i)});
    // A section symbol takes two numbers, one for itself and one for its auxiliary record. With
    // two sections and no keys, the section symbols are 0 and 2 and the first other symbol is 4.
    next += 2;
    // The appended directive section has no counterpart in the object and therefore no key.
    int32_t key = i < obj.sections.size() ? obj.sections[i].key : -1;
    if (key >= 0 && symbolIndex[key] == UINT32_MAX) {
      symbolIndex[key] = next;
      order.push_back({false, uint32_t(key)});
      next += obj.symbols[key].kind == SymbolKind::kWeak ? 2 : 1;
    }
  }
  for (size_t i = 0; i < obj.symbols.size(); ++i) {
    if (symbolIndex[i] != UINT32_MAX) continue;
    symbolIndex[i] = next;
    order.push_back({false, uint32_t(i)});
    next += obj.symbols[i].kind == SymbolKind::kWeak ? 2 : 1;
  }

  // Layout: header, section table, then each section's data and relocations.
  size_t offset = kHeaderSize + sections.size() * kSectionHeaderSize;
  // Zero means that the section has no data or no relocations; a real position is at least 20,
  // behind the header.
  std::vector<uint32_t> dataPtr(sections.size()), relocPtr(sections.size());
  for (size_t i = 0; i < sections.size(); ++i) {
    const Section& s = sections[i];
    if (!s.uninitialised() && !s.data.empty()) {
      dataPtr[i] = uint32_t(offset);
      offset += s.data.size();
    }
    if (!s.relocs.empty()) {
      relocPtr[i] = uint32_t(offset);
      // From 65535 relocations on, one more entry is needed to carry the true count: 70000 of them
      // take 70001 entries, or 700010 bytes.
      offset += (s.relocs.size() + (s.relocs.size() >= 0xFFFF ? 1 : 0)) * kRelocSize;
    }
    if (offset > 0x7FFFFFFF) return pf::MakeError(std::string(name) + ": the object would exceed 2 GB", 1);
  }
  w.U16(coff::kMachineI386);
  w.U16(uint16_t(sections.size()));
  w.U32(0);
  // After the layout loop `offset` is the end of the last section's contents, which is where the
  // symbol table begins.
  w.U32(uint32_t(offset));
  // The count includes the auxiliary records, as the format requires.
  w.U32(next);
  w.U16(0);
  w.U16(0);
  for (size_t i = 0; i < sections.size(); ++i) {
    const Section& s = sections[i];
    char nm[9] = {};
    // A short name in place, unless it starts with "/" (which would read as a string-table offset).
    if (s.name.size() <= 8 && (s.name.empty() || s.name[0] != '/')) {
      std::memcpy(nm, s.name.data(), s.name.size());
    } else {
      uint32_t at = addString(s.name);
      // The slash and seven digits fill the eight-byte field; an eighth digit would be cut off and
      // the name would point elsewhere.
      if (at > 9999999) return pf::MakeError(std::string(name) + ": the string table is too large for section names", 1);
      std::snprintf(nm, sizeof nm, "/%u", at);
    }
    w.Bytes(nm, 8);
    w.U32(0);
    w.U32(0);
    w.U32(s.uninitialised() ? s.size : uint32_t(s.data.size()));
    w.U32(dataPtr[i]);
    w.U32(relocPtr[i]);
    w.U32(0);
    // Exactly 65535 already counts as overflow, because that value together with the flag is the
    // sign that the true count is in the first entry.
    bool overflow = s.relocs.size() >= 0xFFFF;
    w.U16(overflow ? 0xFFFF : uint16_t(s.relocs.size()));
    w.U16(0);
    w.U32(s.characteristics | (overflow ? coff::kScnRelocOverflow : 0));
  }
  for (size_t i = 0; i < sections.size(); ++i) {
    const Section& s = sections[i];
    // The layout loop's decision is reused here instead of being made again, so the data lands at
    // the position already written in the section table.
    if (dataPtr[i]) w.Bytes(s.data.data(), s.data.size());
    if (s.relocs.size() >= 0xFFFF) {
      // The count includes this entry, just as ReadCoff expects when it subtracts one.
      w.U32(uint32_t(s.relocs.size() + 1));
      w.U32(0);
      w.U16(0);
    }
    for (const Reloc& r : s.relocs) {
      // Checked before the lookup, since the target is used as an index into one of the two
      // numbering tables.
      if (r.toSection ? r.target >= sections.size() : r.target >= obj.symbols.size())
        return pf::MakeError(std::string(name) + ": a relocation names a missing target", 1);
      w.U32(r.offset);
      w.U32(r.toSection ? sectionSymbol[r.target] : symbolIndex[r.target]);
      w.U16(r.type);
    }
  }
  auto writeName = [&](const std::string& nm) {
    // A short name is NUL-padded in place; a longer one, or an empty one (whose eight zero bytes
    // would read as a string-table reference), lives in the string table.
    if (!nm.empty() && nm.size() <= 8) {
      char b[8] = {};
      std::memcpy(b, nm.data(), nm.size());
      w.Bytes(b, 8);
    } else {
      w.U32(0);
      w.U32(addString(nm));
    }
  };
  // Must write as many records for an entry as the numbering gave it: two for a section or a weak
  // external, one for any other symbol. Otherwise the relocations written above would name the
  // wrong symbols.
  for (const Entry& e : order) {
    if (e.isSection) {
      const Section& s = sections[e.index];
      writeName(s.name);
      w.U32(0);
      w.U16(uint16_t(e.index + 1));
      w.U16(0);
      w.U8(coff::kClassStatic);
      w.U8(1);
      w.U32(s.uninitialised() ? s.size : uint32_t(s.data.size()));
      // The field has 16 bits, so larger counts are held at 65535.
      w.U16(uint16_t(std::min<size_t>(s.relocs.size(), 0xFFFF)));
      w.U16(0);
      w.U32(s.checksum);
      // Section numbers in the file start at 1; zero stands for no associated section.
      w.U16(s.selection == coff::kSelectAssociative && s.associated >= 0 ? uint16_t(s.associated + 1) : 0);
      w.U8(s.selection);
      // The fields above take 15 bytes, and three more complete the 18-byte record.
      w.Fill(0, 3);
      continue;
    }
    const Symbol& sym = obj.symbols[e.index];
    writeName(sym.name);
    switch (sym.kind) {
      case SymbolKind::kDefined:
        if (sym.section < 0 || size_t(sym.section) >= obj.sections.size())
          return pf::MakeError(std::string(name) + ": symbol " + sym.name + " names a missing section", 1);
        w.U32(sym.value);
        w.U16(uint16_t(sym.section + 1));
        break;
      case SymbolKind::kAbsolute:
        w.U32(sym.value);
        // This is -1 in 16 bits, the section number that marks an absolute value.
        w.U16(0xFFFF);
        break;
      case SymbolKind::kCommon:
        w.U32(sym.value);
        w.U16(0);
        break;
      // Undefined symbols and weak externals both have no section and no value; a weak one is told
      // apart by its storage class and its auxiliary record.
      default:
        w.U32(0);
        w.U16(0);
        break;
    }
    w.U16(sym.type);
    if (sym.kind == SymbolKind::kWeak) {
      if (sym.weakDefault >= obj.symbols.size())
        return pf::MakeError(std::string(name) + ": weak external " + sym.name + " has no default", 1);
      w.U8(coff::kClassWeakExternal);
      w.U8(1);
      // The default is given by its number in this file, which was settled before any writing
      // began, so it may come later in the table.
      w.U32(symbolIndex[sym.weakDefault]);
      w.U32(sym.weakSearch);
      // Two 4-byte fields and ten zero bytes make up the 18-byte record.
      w.Fill(0, 10);
    } else {
      w.U8(sym.global ? coff::kClassExternal : coff::kClassStatic);
      w.U8(0);
    }
  }
  // The size can be filled in just now, because section and symbol names were still being added
  // while the tables were written. It counts its own four bytes, so a table without names has size
  // 4.
  uint32_t size = uint32_t(strings.size());
  for (int i = 0; i < 4; ++i) strings[i] = char(size >> (8 * i));
  w.Bytes(strings);
  // Write errors are looked at once, here at the end, so a failed writer must not be mistaken for
  // a finished object.
  if (w.failed()) return pf::MakeError(std::string(name) + ": the COFF object could not be written", 1);
  return out;
}

}  // namespace omfconv
