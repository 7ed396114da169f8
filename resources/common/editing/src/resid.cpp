// Resource IDs, symbol-name lists and archive strings.
#include <sundries/util.h>

#include <algorithm>
#include <cstring>

#include "reediting/resid.h"

namespace reedit {

// Kind 2 gives the number even when a name is set; the other kinds do so only when the name is
// empty.
std::string ResourceId::ScriptName() const {
  if (kind != 2 && !name.empty()) return name;
  return std::to_string(value);
}

// The record is always 72 bytes: kind (4), name (64), value (4). Names are cut to 63 bytes so that
// a terminating zero remains.
void ResourceId::WriteInfo(pf::ByteWriter& out) const {
  out.U32(static_cast<uint32_t>(kind));
  char buf[64] = {};
  std::memcpy(buf, name.data(), std::min<size_t>(name.size(), 63));
  out.Bytes(buf, 64);
  out.U32(static_cast<uint32_t>(value));
}

bool ResourceId::ReadInfo(pf::ByteReader& in, ResourceId& id) {
  id.kind = static_cast<int>(in.U32());
  // The name is read straight from the buffer, so all 64 bytes must be there first.
  if (!in.Has(64)) return in.Fail(), false;
  const char* p = reinterpret_cast<const char*>(in.current());
  id.name.assign(p, strnlen(p, 63));
  in.Skip(64);
  id.value = static_cast<int32_t>(in.U32());
  return in.ok() && id.kind >= 0 && id.kind <= 2;
}

NamesList::NamesList(const std::vector<uint8_t>* block) {
  // Too short for a count: present_ keeps its initial value and no names are read.
  if (!block || block->size() < 4) return;
  pf::ByteReader in(*block);
  uint32_t count = in.U32();
  present_ = true;
  // The count comes from the data, so the end of the block also stops the loop.
  for (uint32_t i = 0; i < count && !in.atEnd(); ++i) {
    std::string s;
    if (!RU_ReadText8(in, s)) break;
    names_.push_back(std::move(s));
  }
}

ResourceId NamesList::IdFor(int value) {
  std::string symbol = present_ ? Next() : std::string();
  return symbol.empty() ? ResourceId::Number(value) : ResourceId::Symbol(std::move(symbol), value);
}

void WriteArchiveString(pf::ByteWriter& out, std::string_view text) {
  // A length of 254 fits one byte; 255 needs the 16-bit form and 65535 the 32-bit one, as 0xFF and
  // 0xFFFF are markers.
  if (text.size() < 0xFF) {
    out.U8(static_cast<uint8_t>(text.size()));
  } else if (text.size() < 0xFFFF) {
    out.U8(0xFF);
    out.U16(static_cast<uint16_t>(text.size()));
  } else {
    out.U8(0xFF);
    out.U16(0xFFFF);
    out.U32(static_cast<uint32_t>(text.size()));
  }
  out.Bytes(text);
}

bool ReadArchiveString(pf::ByteReader& in, std::string& text) {
  uint32_t n = in.U8();
  if (n == 0xFF) {
    n = in.U16();
    if (n == 0xFFFF) n = in.U32();
  }
  // On failure text keeps its old contents.
  if (!in.ok() || !in.Has(n)) return in.Fail(), false;
  text.assign(reinterpret_cast<const char*>(in.current()), n);
  return in.Skip(n);
}

}  // namespace reedit
