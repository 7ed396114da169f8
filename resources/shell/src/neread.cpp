// The resources of 16-bit New Executables: the resource table that the new header points to (type
// records, each with its name records; names as length-prefixed texts in the table), every offset
// checked against the table and the file.
#include <pf/bytes.h>

#include "atelier/container.h"

namespace atelier {

const char kNeNotSaved[] =
    "Saving the resources of a 16-bit executable is not available yet; save them as a .RES file";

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

pf::Result<std::vector<uint8_t>> CNEResourceFile::WriteRaw() { return pf::MakeError(kNeNotSaved); }

}  // namespace atelier
