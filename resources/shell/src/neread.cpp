// The resources of 16-bit New Executables: the resource table that the new header points to (type
// records, each with its name records; names as length-prefixed texts in the table), every offset
// checked against the table and the file.
#include <pf/bytes.h>

#include <map>

#include "atelier/container.h"

namespace atelier {

const char kNotNewExecutable[] = "This file is not a 16-bit executable; its resources cannot be saved into it in this form";
const char kNeCannotHold[] = "The resources do not fit the resource table of a 16-bit executable";

namespace {

pf::Error Damaged() { return pf::MakeError("The resource table of this 16-bit executable is damaged"); }

// A type or name ID: bit 15 set, an ordinal; else the offset of a name within the table.
bool DecodeId(const pf::ByteReader& table, uint16_t id, RU_CNameOrOrdinal& out) {
  if (id & 0x8000) {
    out.SetOrdinal(id & 0x7FFF);
    return true;
  }
  pf::ByteReader r = table.Slice(id, table.size() >= id ? table.size() - id : 0);
  std::string_view name = r.CountedString();
  if (!r.ok()) return false;
  out = RU_CNameOrOrdinal::Named(name);
  return true;
}

}  // namespace

pf::Result<void> CNEResourceFile::ReadRaw() {
  ShowStatus("Reading NE header...");
  const std::vector<uint8_t>& disk = Disk();
  pf::ByteReader in(disk);
  is32_ = false;
  if (!in.Has(64) || in.U16At(0) != 0x5A4D) return pf::MakeError(kNotExecutable);
  uint32_t ne = in.U32At(60);
  if (!in.HasAt(ne, 64) || in.U16At(ne) != 0x454E) return pf::MakeError(kNotExecutable);
  uint16_t tableAt = in.U16At(ne + 0x24), residentAt = in.U16At(ne + 0x26);
  uint16_t length = static_cast<uint16_t>(residentAt - tableAt);
  if (length == 0) return {};
  if (!in.HasAt(size_t(ne) + tableAt, length)) return Damaged();
  pf::ByteReader table = in.Slice(size_t(ne) + tableAt, length);
  uint16_t shift = table.U16();
  if (shift > 15) return Damaged();
  for (;;) {
    uint16_t typeId = table.U16();
    if (!table.ok()) return Damaged();
    if (typeId == 0) break;
    uint16_t count = table.U16();
    table.U32();
    RU_CNameOrOrdinal type;
    if (!table.ok() || !table.Has(size_t(count) * 12) || !DecodeId(table, typeId, type)) return Damaged();
    for (uint16_t i = 0; i < count; ++i) {
      uint64_t offset = uint64_t(table.U16()) << shift, size = uint64_t(table.U16()) << shift;
      uint16_t flags = table.U16(), nameId = table.U16();
      table.U32();  // handle, usage
      RU_CNameOrOrdinal name;
      if (!DecodeId(table, nameId, name) || !in.HasAt(offset, size)) return Damaged();
      if (FileList().Find(type, name)) {
        CountUnkept(type, name);
        continue;
      }
      auto e = AddFileEntry(type, name, in.At(offset), size, flags);
      if (!e) return std::move(e).error();
    }
  }
  return {};
}

// Rebuilds the executable: everything up to the end of the segment data as it was, a new resource
// table in place of the old one (the header offsets behind it and the segments moved by its change
// in size, in whole sectors), then the resource data, preloaded resources first.
pf::Result<std::vector<uint8_t>> CNEResourceFile::WriteRaw() {
  auto original = OriginalBytes();
  if (!original) return std::move(original).error();
  const std::vector<uint8_t> old = std::move(original).value();
  ShowStatus("Reading NE header...");
  pf::ByteReader in(old);
  if (!in.Has(64) || in.U16At(0) != 0x5A4D) return pf::MakeError(kNotExecutable);
  const uint32_t ne = in.U32At(60);
  // A 32-bit executable (or anything else) must not be rewritten as a 16-bit one.
  if (!in.HasAt(ne, 64) || in.U16At(ne) != 0x454E) return pf::MakeError(kNotNewExecutable);
  const uint16_t shift = in.U16At(ne + 0x32);
  if (shift > 15) return Damaged();
  const uint32_t unit = 1u << shift;
  const uint16_t tableField = in.U16At(ne + 0x24), segmentField = in.U16At(ne + 0x22);
  const size_t tableAt = size_t(ne) + tableField;
  const uint16_t oldLength = static_cast<uint16_t>(in.U16At(ne + 0x26) - tableField);
  const uint16_t segments = in.U16At(ne + 0x1C);
  const size_t segmentTable = size_t(ne) + segmentField;
  // The segment table must lie before the resource table, which it does in every linker's layout:
  // its own offset is not shifted.
  if (segments && (segmentField > tableField || !in.HasAt(segmentTable, size_t(segments) * 8))) return Damaged();
  if (!in.HasAt(tableAt, oldLength)) return Damaged();

  // The new table: the types in order of first use, their names in list order, every distinct
  // name text stored once.
  struct Type {
    RU_CNameOrOrdinal key;
    uint16_t id = 0;
    std::vector<CResourceEntry*> entries;
  };
  std::vector<Type> types;
  std::vector<uint8_t> names;
  std::map<std::string, uint32_t> nameAt;
  auto addName = [&](const std::string& text) -> pf::Result<uint32_t> {
    if (text.size() > 255) return pf::MakeError(kNeCannotHold);
    auto found = nameAt.find(text);
    if (found != nameAt.end()) return found->second;
    uint32_t at = static_cast<uint32_t>(names.size());
    names.push_back(static_cast<uint8_t>(text.size()));
    names.insert(names.end(), text.begin(), text.end());
    nameAt[text] = at;
    return at;
  };
  std::vector<CResourceEntry*> entries = FileEntries();
  std::map<CResourceEntry*, uint32_t> nameOffset;  // area offsets of named resources
  std::map<size_t, uint32_t> typeOffset;           // area offsets of named types
  for (CResourceEntry* e : entries) {
    size_t t = 0;
    for (; t < types.size(); ++t)
      if (types[t].key.HasName() == e->type.HasName() &&
          (e->type.HasName() ? types[t].key.NameText() == e->type.NameText()
                             : types[t].key.GetOrdinal() == e->type.GetOrdinal()))
        break;
    if (t == types.size()) {
      types.push_back({e->type, 0, {}});
      if (e->type.HasName()) {
        auto at = addName(e->type.NameText());
        if (!at) return std::move(at).error();
        typeOffset[t] = at.value();
      } else {
        if (e->type.GetOrdinal() < 0 || e->type.GetOrdinal() > 0x7FFF) return pf::MakeError(kNeCannotHold);
      }
    }
    types[t].entries.push_back(e);
    if (e->name.HasName()) {
      auto at = addName(e->name.NameText());
      if (!at) return std::move(at).error();
      nameOffset[e] = at.value();
    } else if (e->name.GetOrdinal() < 0 || e->name.GetOrdinal() > 0x7FFF) {
      return pf::MakeError(kNeCannotHold);
    }
  }
  const uint32_t base = 8 * uint32_t(types.size()) + 12 * uint32_t(entries.size()) + 4;
  uint32_t newLength = base + static_cast<uint32_t>(names.size()) + 1;
  // A name's ID is its offset in the table, below 0x8000 (bit 15 marks an ordinal).
  if (!names.empty() && base + names.size() > 0x7FFF) return pf::MakeError(kNeCannotHold);
  if (newLength != oldLength) {
    // The difference in whole units: a shrinking table keeps the rest as padding.
    int64_t d = int64_t(newLength) - oldLength, r = d % int64_t(unit);
    if (r < 0) newLength = static_cast<uint32_t>(newLength - r);
    else if (r > 0) newLength += static_cast<uint32_t>(unit - r);
  }
  if (newLength > 0xFFFF) return pf::MakeError(kNeCannotHold);

  // The end of the segment data: the segment stored last, with its relocation records.
  size_t segmentEnd = tableAt + oldLength;
  uint16_t lastSector = 0;
  for (uint16_t i = 0; i < segments; ++i) {
    size_t at = segmentTable + 8 * size_t(i);
    uint16_t sector = in.U16At(at), length = in.U16At(at + 2), flags = in.U16At(at + 4);
    if (!sector || sector <= lastSector) continue;
    lastSector = sector;
    size_t end = (size_t(sector) << shift) + (length ? length : 0x10000);
    if (flags & 0x0100) {
      if (!in.HasAt(end, 2)) return Damaged();
      end += 2 + 8 * size_t(in.U16At(end));
    }
    if (end > old.size() || end < tableAt + oldLength) return Damaged();
    segmentEnd = end;
  }
  const int32_t d = int32_t(newLength) - int32_t(oldLength);
  const int32_t ds = d / int32_t(unit);  // d is a whole number of units
  // The non-resident names lie at a file offset: behind the resource table they move with it, and
  // they must lie within what is carried over.
  const uint32_t nonResident = in.U32At(ne + 0x2C);
  if (nonResident && uint64_t(nonResident) + in.U16At(ne + 0x20) > segmentEnd) return Damaged();

  std::vector<uint8_t> image;
  if (d) {
    image.assign(old.begin(), old.begin() + tableAt);
    image.resize(tableAt + newLength, 0);
    image.insert(image.end(), old.begin() + tableAt + oldLength, old.begin() + segmentEnd);
  } else {
    image.assign(old.begin(), old.begin() + segmentEnd);
  }
  pf::ByteWriter w(image);
  pf::ByteReader cur(image);
  if (d) {
    for (size_t field : {0x04, 0x26, 0x28, 0x2A}) {
      int32_t v = int32_t(cur.U16At(ne + field)) + d;
      if (v < 0 || v > 0xFFFF) return Damaged();
      w.PatchU16(ne + field, static_cast<uint16_t>(v));
    }
    if (nonResident >= tableAt + oldLength) w.PatchU32(ne + 0x2C, static_cast<uint32_t>(int64_t(nonResident) + d));
    auto shiftSector = [&](size_t at) -> bool {
      uint16_t v = cur.U16At(at);
      if (!v) return true;
      int32_t moved = int32_t(v) + ds;
      if (moved <= 0 || moved > 0xFFFF) return false;
      w.PatchU16(at, static_cast<uint16_t>(moved));
      return true;
    };
    if (!shiftSector(ne + 0x38)) return Damaged();
    for (uint16_t i = 0; i < segments; ++i)
      if (!shiftSector(segmentTable + 8 * size_t(i))) return Damaged();
  }

  // The data: preloaded resources first, each at a whole unit.
  auto pad = [&] { image.resize((image.size() + unit - 1) / unit * unit, 0); };
  pad();
  size_t preloadEnd = image.size();
  std::map<CResourceEntry*, std::pair<uint32_t, uint32_t>> placed;  // units: offset, length
  for (int pass = 0; pass < 2; ++pass) {
    for (CResourceEntry* e : entries) {
      if (bool(e->memoryFlags & 0x0040) != (pass == 0)) continue;
      std::vector<uint8_t> bytes = StreamBytes(e->data);
      uint64_t units = (uint64_t(bytes.size()) + unit - 1) >> shift, start = image.size() >> shift;
      if (units > 0xFFFF || start > 0xFFFF) return pf::MakeError(kNeCannotHold);
      placed[e] = {static_cast<uint32_t>(start), static_cast<uint32_t>(units)};
      image.insert(image.end(), bytes.begin(), bytes.end());
      pad();
      if (pass == 0) preloadEnd = image.size();
    }
  }
  pf::ByteReader after(image);
  uint16_t fastStart = after.U16At(ne + 0x38), fastLength = after.U16At(ne + 0x3A);
  if (fastStart || fastLength) {
    int64_t length = int64_t(preloadEnd >> shift) - fastStart;
    if (length < 0 || length > 0xFFFF) return Damaged();
    w.PatchU16(ne + 0x3A, static_cast<uint16_t>(length));
  }

  // The table itself.
  std::vector<uint8_t> table;
  pf::ByteWriter t(table);
  t.U16(shift);
  for (size_t i = 0; i < types.size(); ++i) {
    const Type& type = types[i];
    t.U16(type.key.HasName() ? static_cast<uint16_t>(base + typeOffset[i])
                             : static_cast<uint16_t>(0x8000 | type.key.GetOrdinal()));
    t.U16(static_cast<uint16_t>(type.entries.size()));
    t.U32(0);
    for (CResourceEntry* e : type.entries) {
      auto [start, units] = placed[e];
      t.U16(static_cast<uint16_t>(start));
      t.U16(static_cast<uint16_t>(units));
      t.U16(e->memoryFlags);
      t.U16(e->name.HasName() ? static_cast<uint16_t>(base + nameOffset[e])
                              : static_cast<uint16_t>(0x8000 | e->name.GetOrdinal()));
      t.U32(0);
    }
  }
  t.U16(0);
  t.Bytes(names.data(), names.size());
  t.U8(0);
  if (table.size() > newLength) return pf::MakeError(kNeCannotHold);
  std::copy(table.begin(), table.end(), image.begin() + tableAt);
  if (!in.ok() || !w.ok() || !after.ok()) return Damaged();
  return image;
}

}  // namespace atelier
