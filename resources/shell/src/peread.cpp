// The resources of 32-bit executables: the section named ".rsrc" and its directory tree of types,
// names and languages, one file-list entry per leaf. Every offset, RVA and size is checked against
// the section and the file, and the tree is at most three levels deep.
#include <pf/bytes.h>

#include <cstring>

#include "atelier/container.h"

namespace atelier {

// Locates the resource section of an executable image and turns the leaves of its directory tree
// into file entries. ReadRaw checks the signatures, walks the section headers and hands the first
// matching section to a TreeReader, which recurses and passes each leaf to CPEResourceFile::Add.
// The type and name met on the way down are kept in the reader, so a leaf is filed under the path
// that led to it. One failed check anywhere in the tree fails the whole read.
const char kNotExecutable[] = "Error: this is not an executable file";
const char kNotPortable[] = "Error: this is not a Portable Executable file";
const char kNoResources[] = "Warning: the file contains no resources";

namespace {

struct Section {
  size_t raw = 0, rawSize = 0;
  uint32_t rva = 0;
};

class TreeReader {
 public:
  TreeReader(pf::ByteReader& file, const Section& s, CPEResourceFile& owner) : file_(file), s_(s), owner_(owner) {}

  bool Directory(uint32_t offset, int level) {
    if (level > 3) return false;
    if (!Inside(offset, 16)) return false;
    pf::ByteReader dir = file_.Slice(s_.raw + offset, s_.rawSize - offset);
    // The two counts, named and numbered entries, are added because both kinds share one array of
    // 8-byte entries: 2 named and 3 numbered need 40 bytes.
    dir.Skip(12);
    uint32_t count = uint32_t(dir.U16()) + dir.U16();
    if (!dir.Has(size_t(count) * 8)) return false;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t id = dir.U32(), target = dir.U32();
      RU_CNameOrOrdinal value;
      if (!Decode(id, value)) return false;
      if (level == 1) type_ = value;
      else if (level == 2) name_ = value;
      else language_ = static_cast<uint16_t>(value.HasName() ? 0 : value.GetOrdinal());
      // The high bit marks a subdirectory, so 0x80000030 is a directory at section offset 0x30.
      // Refusing one at level 3 also ends the recursion when offsets form a loop.
      if (target & 0x80000000u) {
        if (level == 3 || !Directory(target & 0x7FFFFFFFu, level + 1)) return false;
      } else if (!Leaf(target)) {
        return false;
      }
    }
    return true;
  }

 private:
  // Subtracting only after offset is known to fit avoids wrap-around: with rawSize 100, offset 90
  // and n 16, the test is 16 <= 10 and fails.
  bool Inside(uint64_t offset, uint64_t n) const { return offset <= s_.rawSize && n <= s_.rawSize - offset; }

  bool Decode(uint32_t id, RU_CNameOrOrdinal& out) {
    if (!(id & 0x80000000u)) {
      out.SetOrdinal(static_cast<int>(id & 0xFFFF));
      return true;
    }
    uint32_t at = id & 0x7FFFFFFFu;
    if (!Inside(at, 2)) return false;
    pf::ByteReader r = file_.Slice(s_.raw + at, s_.rawSize - at);
    uint16_t n = r.U16();
    if (!r.Has(size_t(n) * 2)) return false;
    std::string text;
    // Only the low byte of each 16-bit unit is kept, as names are held here as single-byte text.
    for (uint16_t i = 0; i < n; ++i) text.push_back(static_cast<char>(r.U16() & 0xFF));
    out = RU_CNameOrOrdinal::Named(text);
    return true;
  }

  bool Leaf(uint32_t offset) {
    if (!Inside(offset, 16)) return false;
    pf::ByteReader e = file_.Slice(s_.raw + offset, 16);
    uint32_t rva = e.U32(), size = e.U32();
    // The first test keeps the subtraction from wrapping. An RVA of 0x4100 in a section at RVA
    // 0x4000 and file offset 0x1200 is read at 0x1300.
    if (rva < s_.rva || !Inside(uint64_t(rva) - s_.rva, size)) return false;
    const uint8_t* data = file_.At(s_.raw + (rva - s_.rva));
    // A further leaf with the same type and name, such as another language, is only counted; the
    // first one in tree order is kept.
    if (owner_.RepeatsEarlier(type_, name_)) return owner_.Add(type_, name_, nullptr, 0, 0, false);
    return owner_.Add(type_, name_, data, size, language_, true);
  }

  pf::ByteReader& file_;
  const Section& s_;
  CPEResourceFile& owner_;
  RU_CNameOrOrdinal type_{-1}, name_{-1};
  uint16_t language_ = 0;
};

}  // namespace

bool IsNEExecutable(const std::vector<uint8_t>& bytes) {
  pf::ByteReader r(bytes);
  if (r.U16At(0) != 0x5A4D) return false;
  uint32_t at = r.U32At(60);
  return r.ok() && r.U16At(at) == 0x454E && r.ok();
}

bool CPEResourceFile::RepeatsEarlier(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name) {
  return FileList().Find(type, name) != nullptr;
}

bool CPEResourceFile::Add(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name, const uint8_t* data,
                          size_t size, uint16_t language, bool keep) {
  if (!keep) {
    CountUnkept(type, name);
    return true;
  }
  auto e = AddFileEntry(type, name, data, size, 0);
  if (e) e.value()->language = language;
  return e.ok();
}

pf::Result<void> CPEResourceFile::ReadRaw() {
  const std::vector<uint8_t>& disk = Disk();
  pf::ByteReader in(disk);
  is32_ = true;
  if (!in.Has(64) || in.U16At(0) != 0x5A4D) return pf::MakeError(kNotExecutable);
  uint32_t pe = in.U32At(60);
  if (in.U32At(pe) != 0x00004550 || !in.ok()) return pf::MakeError(kNotPortable);
  if (!in.Seek(size_t(pe) + 4)) return pf::MakeError(kNotPortable);
  pf::ByteReader header = in.Sub(20);
  uint16_t sections = header.U16At(2), optional = header.U16At(16);
  if (!header.ok() || !in.Skip(optional) || !in.Has(size_t(sections) * 40)) return pf::MakeError(kNotPortable);
  for (uint16_t i = 0; i < sections; ++i) {
    pf::ByteReader sh = in.Sub(40);
    char name[9] = {};
    std::memcpy(name, sh.data(), 8);
    if (std::strncmp(name, ".rsrc", 8) != 0) continue;
    Section s;
    s.rva = sh.U32At(12);
    s.rawSize = sh.U32At(16);
    s.raw = sh.U32At(20);
    // Inside() compares with rawSize alone, so this check is what keeps the tree's reads within
    // the file.
    if (s.raw > disk.size() || s.rawSize > disk.size() - s.raw) return pf::MakeError(kNotPortable);
    TreeReader tree(in, s, *this);
    if (!tree.Directory(0, 1)) {
      // Drops the leaves added before the failure, so no partial list remains.
      FileList().RemoveAll();
      return pf::MakeError(kNotPortable);
    }
    return {};
  }
  // A missing resource section is a warning, not an error: the read succeeds with an empty result.
  ShowStatus(kNoResources);
  noResources_ = true;
  return {};
}

}  // namespace atelier
