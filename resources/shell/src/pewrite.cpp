// Saving the resources of a 32-bit executable: a new resource section laid out from the file list
// (named entries sorted, then ordinals ascending, every language 1033), the sections behind it
// moved, the data directories that point into them repaired. The whole image is built in memory
// and written over the executable only when it is complete; a file this cannot handle is refused
// and stays as it was.
#include <pf/bytes.h>

#include <algorithm>
#include <cstring>

#include "atelier/container.h"

namespace atelier {

const char kSectionsCannotBeModified[] = "This file contains sections that cannot be modified";

namespace {

uint32_t RoundUp(uint32_t v, uint32_t a) { return a ? (v + a - 1) / a * a : v; }

// Directory order: names first, byte by byte as unsigned values, then ordinals ascending.
bool Before(const RU_CNameOrOrdinal& a, const RU_CNameOrOrdinal& b) {
  if (a.HasName() != b.HasName()) return a.HasName();
  if (a.HasName()) {
    const std::string &x = a.NameText(), &y = b.NameText();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
      return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
    });
  }
  return static_cast<uint16_t>(a.GetOrdinal()) < static_cast<uint16_t>(b.GetOrdinal());
}

bool SameKey(const RU_CNameOrOrdinal& a, const RU_CNameOrOrdinal& b) { return !Before(a, b) && !Before(b, a); }

}  // namespace

void CResourceSectionBuilder::Add(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name,
                                  std::vector<uint8_t> bytes) {
  auto t = std::find_if(types_.begin(), types_.end(), [&](const TypeNode& n) { return SameKey(n.key, type); });
  if (t == types_.end()) {
    auto at = std::find_if(types_.begin(), types_.end(), [&](const TypeNode& n) { return Before(type, n.key); });
    t = types_.insert(at, TypeNode{type, {}});
  }
  // Equal names keep the order they came in.
  auto at = std::find_if(t->names.begin(), t->names.end(), [&](const NameNode& n) { return Before(name, n.key); });
  t->names.insert(at, NameNode{name, std::move(bytes)});
}

bool CResourceSectionBuilder::Build(uint32_t sectionRva, uint32_t timeStamp, std::vector<uint8_t>& out) {
  out.clear();
  if (types_.empty()) return false;
  uint32_t T = static_cast<uint32_t>(types_.size()), N = 0;
  for (const auto& t : types_) N += static_cast<uint32_t>(t.names.size());
  uint32_t typeDir = 16 + 8 * T;
  uint32_t nameDir = typeDir;
  for (const auto& t : types_) nameDir += 16 + 8 * static_cast<uint32_t>(t.names.size());
  uint32_t dataEntry = nameDir + 24 * N;
  uint32_t free = dataEntry + 16 * N;
  out.assign(free, 0);
  pf::ByteWriter w(out);
  auto grow = [&](size_t n) {
    if (out.size() < n) out.resize(n, 0);
  };
  auto header = [&](uint32_t at, uint16_t named, uint16_t ids) {
    w.PatchU32(at + 4, timeStamp);
    w.PatchU16(at + 12, named);
    w.PatchU16(at + 14, ids);
  };
  auto nameString = [&](const RU_CNameOrOrdinal& key) -> uint32_t {
    if (!key.HasName()) return static_cast<uint32_t>(static_cast<uint16_t>(key.GetOrdinal()));
    uint32_t at = free;
    const std::string& s = key.NameText();
    grow(at + 2 + 2 * s.size());
    w.PatchU16(at, static_cast<uint16_t>(s.size()));
    for (size_t i = 0; i < s.size(); ++i) w.PatchU16(at + 2 + 2 * i, static_cast<unsigned char>(s[i]));
    free = RoundUp(static_cast<uint32_t>(at + 2 + 2 * s.size()), 4);
    return 0x80000000u | at;
  };
  uint16_t rootNamed = 0, rootIds = 0;
  uint32_t rootEntry = 16;
  for (const auto& t : types_) {
    w.PatchU32(rootEntry, nameString(t.key));
    w.PatchU32(rootEntry + 4, 0x80000000u | typeDir);
    (t.key.HasName() ? rootNamed : rootIds)++;
    rootEntry += 8;
    uint16_t named = 0, ids = 0;
    uint32_t entry = typeDir + 16;
    for (const auto& n : t.names) {
      w.PatchU32(entry, nameString(n.key));
      w.PatchU32(entry + 4, 0x80000000u | nameDir);
      (n.key.HasName() ? named : ids)++;
      entry += 8;
      // The language level: one entry, 1033.
      w.PatchU32(nameDir + 16, 1033);
      w.PatchU32(nameDir + 20, dataEntry);
      uint32_t size = static_cast<uint32_t>(n.bytes.size());
      w.PatchU32(dataEntry, sectionRva + free);
      w.PatchU32(dataEntry + 4, size);
      dataEntry += 16;
      grow(free + size);
      if (size) std::memcpy(out.data() + free, n.bytes.data(), size);
      free += RoundUp(size, 4);
      header(nameDir, 0, 1);
      nameDir += 24;
    }
    header(typeDir, named, ids);
    typeDir = entry;
  }
  header(0, rootNamed, rootIds);
  return w.ok();
}

pf::Result<std::vector<uint8_t>> CPEResourceFile::WriteRaw() {
  std::vector<uint8_t> old;
  if (Disk().empty()) {
    auto bytes = ReadWholeFile(Path());
    if (!bytes) return std::move(bytes).error();
    old = std::move(bytes).value();
  } else {
    old = Disk();
  }
  auto refuse = [] { return pf::MakeError(kSectionsCannotBeModified); };
  pf::ByteReader in(old);
  if (!in.Has(64) || in.U16At(0) != 0x5A4D) return pf::MakeError(kNotExecutable);
  uint32_t pe = in.U32At(60);
  if (in.U32At(pe) != 0x00004550 || !in.ok()) return pf::MakeError(kNotPortable);
  const size_t fh = size_t(pe) + 4, oh = fh + 20, table = oh + 224;
  uint16_t sections = in.U16At(fh + 2);
  if (in.U16At(fh + 16) != 224 || in.U16At(oh) != 0x10B || !in.HasAt(table, size_t(sections) * 40 + 40) || !in.ok())
    return refuse();
  const uint32_t timeStamp = in.U32At(fh + 4), sectionAlign = in.U32At(oh + 32), fileAlign = in.U32At(oh + 36);
  const uint32_t sizeOfHeaders = in.U32At(oh + 60);
  if (!sectionAlign || !fileAlign || sizeOfHeaders > old.size() || sizeOfHeaders < table + 40u * sections)
    return refuse();

  std::vector<uint8_t> image(old.begin(), old.begin() + sizeOfHeaders);
  pf::ByteWriter w(image);
  auto dirAt = [&](int i) { return oh + 96 + 8 * size_t(i); };
  std::vector<uint8_t> sectionTable;  // the new headers
  uint32_t rawPos = 0, virtPos = sectionAlign, oldEnd = 0;
  bool seen = false;
  uint16_t count = 0;

  auto place = [&](std::vector<uint8_t> header, const uint8_t* data, uint32_t rawSize) {
    pf::ByteWriter h(header);
    uint32_t virtualSize = pf::ByteReader(header).U32At(8);
    h.PatchU32(20, rawSize ? rawPos : 0);
    h.PatchU32(12, virtPos);
    h.PatchU32(16, rawSize);
    sectionTable.insert(sectionTable.end(), header.begin(), header.end());
    if (rawSize) {
      image.resize(rawPos, 0);
      image.insert(image.end(), data, data + rawSize);
      rawPos += rawSize;
    }
    virtPos += RoundUp(virtualSize ? virtualSize : rawSize, sectionAlign);
    ++count;
  };
  auto placeResources = [&](std::vector<uint8_t> header) -> bool {
    seen = true;
    CResourceSectionBuilder builder;
    for (CResourceEntry* e : FileEntries()) builder.Add(e->type, e->name, StreamBytes(e->data));
    std::vector<uint8_t> section;
    if (!builder.Build(virtPos, timeStamp, section)) {
      w.PatchU32(dirAt(2), 0);
      w.PatchU32(dirAt(2) + 4, 0);
      return true;
    }
    w.PatchU32(dirAt(2), virtPos);
    w.PatchU32(dirAt(2) + 4, static_cast<uint32_t>(section.size()));
    uint32_t rounded = RoundUp(static_cast<uint32_t>(section.size()), fileAlign);
    if (pf::ByteReader(header).U32At(8)) pf::ByteWriter(header).PatchU32(8, rounded);
    section.resize(rounded, 0);
    place(std::move(header), section.data(), rounded);
    return true;
  };

  for (uint16_t i = 0; i < sections; ++i) {
    std::vector<uint8_t> header(old.begin() + table + 40 * i, old.begin() + table + 40 * i + 40);
    pf::ByteReader h(header);
    char name[9] = {};
    std::memcpy(name, header.data(), 8);
    uint32_t va = h.U32At(12), rawSize = h.U32At(16), raw = h.U32At(20);
    if (i == 0) rawPos = raw;
    if (rawSize && (raw > old.size() || rawSize > old.size() - raw)) return refuse();
    if (rawSize) oldEnd = std::max(oldEnd, raw + RoundUp(rawSize, fileAlign));
    if (std::strncmp(name, ".rsrc", 8) == 0) {
      if (seen) return refuse();
      if (!placeResources(header)) return refuse();
      continue;
    }
    if (!seen) {
      // Sections before the resources keep their places: code refers to them.
      if (va != virtPos || (rawSize && raw != rawPos)) return refuse();
      place(header, old.data() + raw, rawSize);
      continue;
    }
    // Behind the resources only the base relocations move: nothing refers into them.
    if (std::strncmp(name, ".reloc", 8) != 0) return refuse();
    uint32_t displacement = va - virtPos;
    if (in.U32At(dirAt(5) + 4)) w.PatchU32(dirAt(5), in.U32At(dirAt(5)) - displacement);
    place(header, old.data() + raw, rawSize);
  }
  if (!seen) {
    // A new last section; its header needs room before the first section's data.
    if (table + 40u * (sections + 1) > sizeOfHeaders) return refuse();
    std::vector<uint8_t> header(40, 0);
    std::memcpy(header.data(), ".rsrc", 5);
    pf::ByteWriter(header).PatchU32(36, 0x40000040);
    placeResources(header);
  }
  // Debug data stored behind the sections would be lost: refuse rather than drop it.
  uint32_t debugRva = in.U32At(dirAt(6)), debugSize = in.U32At(dirAt(6) + 4);
  if (debugRva && debugSize) {
    for (uint16_t i = 0; i < sections; ++i) {
      pf::ByteReader h(old.data() + table + 40 * i, 40);
      uint32_t va = h.U32At(12), vs = std::max(h.U32At(8), h.U32At(16)), raw = h.U32At(20);
      if (debugRva < va || debugRva - va >= vs) continue;
      uint32_t at = raw + (debugRva - va);
      for (uint32_t e = 0; e + 28 <= debugSize; e += 28) {
        uint32_t ptr = in.U32At(at + e + 24);
        if (ptr >= oldEnd) return refuse();
      }
    }
  }
  // Bytes behind the last section go: the certificate table among them.
  w.PatchU32(dirAt(4), 0);
  w.PatchU32(dirAt(4) + 4, 0);
  w.PatchU16(fh + 2, count);
  w.PatchU32(oh + 56, virtPos);
  std::memset(image.data() + table, 0, 40u * std::max<uint16_t>(sections, count));
  std::memcpy(image.data() + table, sectionTable.data(), sectionTable.size());
  if (!in.ok() || !w.ok()) return refuse();
  return image;
}

}  // namespace atelier
