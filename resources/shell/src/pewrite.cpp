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

namespace {

constexpr uint32_t kDiscardable = 0x02000000;

// One section of the new image, with where it was in the old one.
struct Placed {
  std::string name;
  uint32_t oldVa = 0, extent = 0, oldRaw = 0, oldRawSize = 0, rawSize = 0;
  uint32_t newVa = 0, newRaw = 0, characteristics = 0;
  bool resources = false;
  uint32_t Delta() const { return newVa - oldVa; }
  bool Moved() const { return !resources && newVa != oldVa; }
};

// The new image's sections: old addresses and file offsets mapped to the new ones.
class Layout {
 public:
  std::vector<Placed> sections;

  // The section (other than the rebuilt resources) that held an old RVA.
  const Placed* OldHolder(uint32_t rva) const {
    for (const Placed& s : sections)
      if (!s.resources && rva >= s.oldVa && rva - s.oldVa < s.extent) return &s;
    return nullptr;
  }
  bool InOldResources(uint32_t rva) const {
    for (const Placed& s : sections)
      if (s.resources && rva >= s.oldVa && rva - s.oldVa < s.extent) return true;
    return false;
  }
  // An old RVA at its new place; addresses outside the sections (the headers) stay.
  uint32_t Translate(uint32_t rva) const {
    const Placed* s = OldHolder(rva);
    return s ? rva + s->Delta() : rva;
  }
  // Where n bytes at a new RVA lie in the image; false outside every section's raw data.
  bool NewOffset(uint32_t rva, uint32_t n, size_t& at) const {
    for (const Placed& s : sections)
      if (rva >= s.newVa && rva - s.newVa < s.rawSize && n <= s.rawSize - (rva - s.newVa)) {
        at = size_t(s.newRaw) + (rva - s.newVa);
        return true;
      }
    return false;
  }
  // An old file offset into a section's raw data at its new offset.
  bool TranslateRaw(uint32_t raw, uint32_t& out, bool& inResources) const {
    for (const Placed& s : sections)
      if (s.oldRawSize && raw >= s.oldRaw && raw - s.oldRaw < s.oldRawSize) {
        inResources = s.resources;
        out = raw - s.oldRaw + s.newRaw;
        return true;
      }
    return false;
  }
  // True when a section other than the base relocations moved.
  bool ContentMoved() const {
    return std::any_of(sections.begin(), sections.end(), [](const Placed& s) { return s.Moved() && s.name != ".reloc"; });
  }
  // Moved sections that code or data may point into by address: everything but the base
  // relocations, the debug data and sections the loader discards.
  bool ReferencedSectionMoved() const {
    return std::any_of(sections.begin(), sections.end(), [](const Placed& s) {
      return s.Moved() && s.name != ".reloc" && s.name != ".debug" && !(s.characteristics & kDiscardable);
    });
  }
};

// Rewrites the import descriptors and both thunk tables of each: every RVA that pointed into a moved
// section follows it; entries imported by ordinal, and the bound addresses of a bound table, stay.
bool RepairImports(std::vector<uint8_t>& image, const Layout& layout, uint32_t directoryRva) {
  pf::ByteWriter w(image);
  auto thunks = [&](uint32_t tableRva) -> bool {
    pf::ByteReader r(image);
    for (size_t n = 0;; ++n) {
      size_t e = 0;
      if (!layout.NewOffset(tableRva + 4 * uint32_t(n), 4, e)) return false;
      uint32_t v = r.U32At(e);
      if (!v) return true;
      if (!(v & 0x80000000u)) w.PatchU32(e, layout.Translate(v));
      if (n > (1u << 20)) return false;
    }
  };
  for (size_t n = 0; n < (1u << 16); ++n) {
    size_t d = 0;
    if (!layout.NewOffset(directoryRva + 20 * uint32_t(n), 20, d)) return false;
    pf::ByteReader r(image);
    uint32_t lookup = r.U32At(d), stamp = r.U32At(d + 4), name = r.U32At(d + 12), address = r.U32At(d + 16);
    if (!stamp && !name && !lookup && !address) return true;
    uint32_t newLookup = lookup ? layout.Translate(lookup) : 0, newAddress = layout.Translate(address);
    if (lookup && !thunks(newLookup)) return false;
    // A bound table (time stamp set) holds addresses, not RVAs, while the lookup table is there.
    if (address != lookup && !(stamp && lookup) && !thunks(newAddress)) return false;
    w.PatchU32(d, newLookup);
    w.PatchU32(d + 12, layout.Translate(name));
    w.PatchU32(d + 16, newAddress);
  }
  return false;
}

// Points the debug directory's entries at their data's new places; data stored behind the old
// sections is carried to the end of the image.
bool RepairDebugDirectory(std::vector<uint8_t>& image, const std::vector<uint8_t>& old, const Layout& layout,
                          uint32_t directoryRva, uint32_t size, uint32_t oldEnd) {
  size_t at = 0;
  if (size / 28 == 0) return true;
  if (!layout.NewOffset(directoryRva, size / 28 * 28, at)) return false;
  pf::ByteReader in(old);
  for (uint32_t i = 0; i < size / 28; ++i) {
    size_t e = at + 28 * size_t(i);
    pf::ByteReader r(image);
    uint32_t dataSize = r.U32At(e + 16), address = r.U32At(e + 20), raw = r.U32At(e + 24);
    uint32_t newRaw = raw;
    if (raw >= oldEnd) {
      if (!in.HasAt(raw, dataSize)) return false;
      newRaw = static_cast<uint32_t>(image.size());
      image.insert(image.end(), old.begin() + raw, old.begin() + raw + dataSize);
    } else if (raw) {
      bool inResources = false;
      if (layout.TranslateRaw(raw, newRaw, inResources) && inResources) return false;
    }
    pf::ByteWriter w(image);
    w.PatchU32(e + 24, newRaw);
    if (address) w.PatchU32(e + 20, layout.Translate(address));
    if (!w.ok()) return false;
  }
  return true;
}

// Walks the base relocations: every 32-bit address that points into a moved section follows it, and
// a block describing a page of a moved section is moved with it. False for what cannot be repaired.
bool RepairReferences(std::vector<uint8_t>& image, const Layout& layout, uint32_t relocRva, uint32_t relocSize,
                      uint32_t imageBase) {
  size_t start = 0;
  if (!layout.NewOffset(relocRva, relocSize, start)) return false;
  for (uint32_t pos = 0; pos + 8 <= relocSize;) {
    pf::ByteReader r(image);
    uint32_t page = r.U32At(start + pos), blockSize = r.U32At(start + pos + 4);
    if (blockSize == 0) break;
    // A block describes one 4 KB page: at most 2048 entries.
    if (blockSize < 8 || blockSize > relocSize - pos || blockSize > 8 + 4096 * 2) return false;
    const Placed* holder = layout.OldHolder(page);
    uint32_t delta = holder ? holder->Delta() : 0;
    for (uint32_t e = 8; e + 2 <= blockSize; e += 2) {
      uint16_t entry = r.U16At(start + pos + e);
      uint16_t type = entry >> 12;
      if (type == 0) continue;
      if (type != 3) return false;  // only 32-bit absolute addresses are known here
      uint32_t location = page + (entry & 0xFFF);
      const Placed* at = layout.OldHolder(location);
      if (layout.InOldResources(location)) return false;  // those bytes are gone
      if (!at) continue;  // not inside a section: the loader finds nothing there either
      // Every location of a block must move by the same amount, in whole pages.
      if ((at ? at->Delta() : 0) != delta || (delta & 0xFFF)) return false;
      size_t offset = 0;
      if (!layout.NewOffset(location + delta, 4, offset)) continue;  // past the raw data: zeros
      uint32_t v = r.U32At(offset);
      const Placed* target = layout.OldHolder(v - imageBase);
      if (target && target->Moved()) pf::ByteWriter(image).PatchU32(offset, v + target->Delta());
    }
    if (delta) pf::ByteWriter(image).PatchU32(start + pos, page + delta);
    pos += blockSize;
  }
  return true;
}

}  // namespace

pf::Result<std::vector<uint8_t>> CPEResourceFile::WriteRaw() {
  auto original = OriginalBytes();
  if (!original) return std::move(original).error();
  const std::vector<uint8_t> old = std::move(original).value();
  auto refuse = [] { return pf::MakeError(kSectionsCannotBeModified); };
  pf::ByteReader in(old);
  if (!in.Has(64) || in.U16At(0) != 0x5A4D) return pf::MakeError(kNotExecutable);
  uint32_t pe = in.U32At(60);
  if (in.U32At(pe) != 0x00004550 || !in.ok()) return pf::MakeError(kNotPortable);
  const size_t fh = size_t(pe) + 4, oh = fh + 20, table = oh + 224;
  uint16_t sections = in.U16At(fh + 2);
  if (in.U16At(fh + 16) != 224 || in.U16At(oh) != 0x10B || !in.HasAt(table, size_t(sections) * 40 + 40) || !in.ok())
    return refuse();
  const uint32_t timeStamp = in.U32At(fh + 4), imageBase = in.U32At(oh + 28);
  const uint32_t sectionAlign = in.U32At(oh + 32), fileAlign = in.U32At(oh + 36);
  const uint32_t sizeOfHeaders = in.U32At(oh + 60);
  // Alignments are powers of two, the file's at most 64 KB (the format's bound).
  auto powerOfTwo = [](uint32_t v) { return v && !(v & (v - 1)); };
  if (!powerOfTwo(sectionAlign) || !powerOfTwo(fileAlign) || fileAlign > 0x10000 || sizeOfHeaders > old.size() ||
      sizeOfHeaders < table + 40u * sections)
    return refuse();

  std::vector<uint8_t> image(old.begin(), old.begin() + sizeOfHeaders);
  pf::ByteWriter w(image);
  auto dirAt = [&](int i) { return oh + 96 + 8 * size_t(i); };
  std::vector<uint8_t> sectionTable;  // the new headers
  Layout layout;
  uint32_t rawPos = 0, virtPos = sectionAlign, oldEnd = 0;
  bool seen = false;

  // Puts a section at the next raw position and virtual address, its raw data padded to the file
  // alignment.
  auto place = [&](std::vector<uint8_t> header, const uint8_t* data, uint32_t rawSize, bool resources) {
    pf::ByteReader h(header);
    Placed p;
    p.name.assign(reinterpret_cast<const char*>(header.data()), strnlen(reinterpret_cast<const char*>(header.data()), 8));
    p.oldVa = h.U32At(12);
    p.oldRaw = h.U32At(20);
    p.rawSize = rawSize;
    p.oldRawSize = h.U32At(16);
    p.characteristics = h.U32At(36);
    p.resources = resources;
    uint32_t virtualSize = h.U32At(8);
    p.extent = std::max(virtualSize, h.U32At(16));
    p.newVa = virtPos;
    p.newRaw = rawSize ? rawPos : 0;
    pf::ByteWriter hw(header);
    hw.PatchU32(20, p.newRaw);
    hw.PatchU32(12, virtPos);
    hw.PatchU32(16, rawSize);
    sectionTable.insert(sectionTable.end(), header.begin(), header.end());
    if (rawSize) {
      image.resize(rawPos, 0);
      image.insert(image.end(), data, data + rawSize);
      rawPos = RoundUp(rawPos + rawSize, fileAlign);
    }
    virtPos += RoundUp(virtualSize ? virtualSize : rawSize, sectionAlign);
    layout.sections.push_back(std::move(p));
  };
  auto placeResources = [&](std::vector<uint8_t> header) {
    seen = true;
    const uint32_t oldExtent = std::max(pf::ByteReader(header).U32At(8), pf::ByteReader(header).U32At(16));
    const uint32_t oldRawSize = pf::ByteReader(header).U32At(16);
    CResourceSectionBuilder builder;
    for (CResourceEntry* e : FileEntries()) builder.Add(e->type, e->name, StreamBytes(e->data));
    std::vector<uint8_t> section;
    if (!builder.Build(virtPos, timeStamp, section)) {
      w.PatchU32(dirAt(2), 0);
      w.PatchU32(dirAt(2) + 4, 0);
      return;
    }
    w.PatchU32(dirAt(2), virtPos);
    w.PatchU32(dirAt(2) + 4, static_cast<uint32_t>(section.size()));
    uint32_t rounded = RoundUp(static_cast<uint32_t>(section.size()), fileAlign);
    if (pf::ByteReader(header).U32At(8)) pf::ByteWriter(header).PatchU32(8, rounded);
    section.resize(rounded, 0);
    place(std::move(header), section.data(), rounded, true);
    layout.sections.back().extent = oldExtent;
    layout.sections.back().oldRawSize = oldRawSize;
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
      placeResources(header);
      continue;
    }
    if (!seen) {
      // Sections before the resources keep their places: code refers to them.
      if (va != virtPos || (rawSize && raw != rawPos)) return refuse();
      place(header, old.data() + raw, rawSize, false);
      continue;
    }
    // Behind the resources: sections whose inner references are not known here stay refused.
    for (const char* fixed : {".bss", ".edata", ".rdata", ".tls"})
      if (std::strncmp(name, fixed, 8) == 0) return refuse();
    place(header, old.data() + raw, rawSize, false);
  }
  if (!seen) {
    // A new last section; its header needs room before the first section's data.
    if (table + 40u * (sections + 1) > sizeOfHeaders) return refuse();
    std::vector<uint8_t> header(40, 0);
    std::memcpy(header.data(), ".rsrc", 5);
    pf::ByteWriter(header).PatchU32(36, 0x40000040);
    placeResources(header);
  }
  image.resize(rawPos, 0);

  // The data directories that point into moved sections follow them (the resources were set
  // above; the certificate table is a file offset).
  for (int i = 0; i < 16; ++i) {
    if (i == 2 || i == 4) continue;
    uint32_t address = in.U32At(dirAt(i)), size = in.U32At(dirAt(i) + 4);
    if (address && size) w.PatchU32(dirAt(i), layout.Translate(address));
  }
  pf::ByteReader dirs(image);
  if (layout.ContentMoved()) {
    uint32_t imports = dirs.U32At(dirAt(1)), importSize = dirs.U32At(dirAt(1) + 4);
    if (imports && importSize && !RepairImports(image, layout, imports)) return refuse();
    // Addresses into moved sections are found through the base relocations; without them (or with
    // relocations stripped) such a move would leave stale addresses behind.
    uint32_t reloc = dirs.U32At(dirAt(5)), relocSize = dirs.U32At(dirAt(5) + 4);
    bool stripped = in.U16At(fh + 18) & 0x0001;
    if (reloc && relocSize && !stripped) {
      if (!RepairReferences(image, layout, reloc, relocSize, imageBase)) return refuse();
    } else if (layout.ReferencedSectionMoved()) {
      return refuse();
    }
  }
  uint32_t debug = dirs.U32At(dirAt(6)), debugSize = dirs.U32At(dirAt(6) + 4);
  if (debug && debugSize && !RepairDebugDirectory(image, old, layout, debug, debugSize, oldEnd)) return refuse();

  // Bytes behind the last section are not carried: the certificate table and the symbol table
  // among them.
  w.PatchU32(dirAt(4), 0);
  w.PatchU32(dirAt(4) + 4, 0);
  if (in.U32At(fh + 8) >= oldEnd) {
    w.PatchU32(fh + 8, 0);
    w.PatchU32(fh + 12, 0);
  }
  w.PatchU16(fh + 2, static_cast<uint16_t>(layout.sections.size()));
  w.PatchU32(oh + 56, virtPos);
  std::memset(image.data() + table, 0, 40u * std::max<size_t>(sections, layout.sections.size()));
  if (!sectionTable.empty()) std::memcpy(image.data() + table, sectionTable.data(), sectionTable.size());
  if (!in.ok() || !w.ok()) return refuse();
  return image;
}

}  // namespace atelier
