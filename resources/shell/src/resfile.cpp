// Binary resource files. The 32-bit form starts with an empty 32-byte record; each record is data
// size, header size, type, name, padding to 4, data version, memory flags, language, version and
// characteristics, then the data padded to 4. The 16-bit form has no leading record and no
// padding: type, name, memory flags, data size, data.
#include <pf/bytes.h>

#include <cstring>

#include "atelier/container.h"
#include "sundries/util.h"

namespace atelier {

const char kInvalidResourceItem[] = "Resource item size is invalid; this is not a valid resource file.";

namespace {

constexpr uint8_t kEmptyRecord[32] = {0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00,
                                      0x00, 0xFF, 0xFF, 0x00, 0x00, 0,    0,    0,    0,    0,    0,
                                      0,    0,    0,    0,    0,    0,    0,    0,    0,    0};

pf::Error Invalid() { return pf::MakeError(kInvalidResourceItem, 551); }

}  // namespace

pf::Result<void> CResFile::ReadRaw() {
  const std::vector<uint8_t>& disk = Disk();
  pf::ByteReader in(disk.data(), disk.size());
  is32_ = disk.size() >= 32 && std::memcmp(disk.data(), kEmptyRecord, 32) == 0;
  if (is32_) in.Skip(32);
  auto fail = [&]() -> pf::Result<void> {
    FileList().RemoveAll();
    return Invalid();
  };
  while (!in.atEnd()) {
    size_t start = in.position();
    RU_CNameOrOrdinal type, name;
    uint32_t dataSize = 0;
    uint16_t flags = 0, language = 0;
    if (is32_) {
      dataSize = in.U32();
      uint32_t headerSize = in.U32();
      type.Read(in, true);
      name.Read(in, true);
      RU_AlignReader(in, 0);
      in.U32();  // data version
      flags = in.U16();
      language = in.U16();
      in.U32();  // version
      in.U32();  // characteristics
      if (in.failed()) return fail();
      // A header holding more than these fields: its data starts where the header says.
      if (headerSize < in.position() - start || headerSize > disk.size() - start) return fail();
      in.Seek(start + headerSize);
    } else {
      type.Read(in, false);
      name.Read(in, false);
      flags = in.U16();
      dataSize = in.U32();
      if (in.failed()) return fail();
    }
    if (dataSize > kMaxItemSize) return fail();
    const uint8_t* data = in.Bytes(dataSize);
    if (!data) return fail();
    if (is32_ && !in.atEnd() && !RU_AlignReader(in, 0)) return fail();
    CountUnkept(type, name);
    auto entry = AddFileEntry(type, name, data, dataSize, flags);
    if (!entry) return std::move(entry).error();
    entry.value()->language = language;
  }
  return {};
}

pf::Result<std::vector<uint8_t>> CResFile::WriteRaw() {
  std::vector<uint8_t> out;
  pf::ByteWriter w(out);
  if (is32_) w.Bytes(kEmptyRecord, sizeof kEmptyRecord);
  for (CResourceEntry* e : FileEntries()) {
    std::vector<uint8_t> data = StreamBytes(e->data);
    if (is32_) {
      size_t p = w.size();
      w.U32(static_cast<uint32_t>(data.size()));
      w.U32(0);
      e->type.Write(w, true);
      e->name.Write(w, true);
      RU_AlignWriter(w, 0);
      w.U32(0);  // data version
      w.U16(e->memoryFlags);
      w.U16(0);  // language: neutral
      w.U32(0);  // version
      w.U32(0);  // characteristics
      w.PatchU32(p + 4, static_cast<uint32_t>(w.size() - p));
      w.Bytes(data.data(), data.size());
      RU_AlignWriter(w, 0);
    } else {
      e->type.Write(w, false);
      e->name.Write(w, false);
      w.U16(e->memoryFlags);
      w.U32(static_cast<uint32_t>(data.size()));
      w.Bytes(data.data(), data.size());
    }
  }
  return out;
}

}  // namespace atelier
