// A PE32 image read whole: headers, sections and their contents (see pefile.h).
#include "pefile.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <fstream>
#include <iterator>
#include <string_view>
#include <algorithm>

namespace cvtool {

// Parses a 32-bit PE image held whole in memory. Loading from a path only reads the file and
// passes its bytes on to loadBytes, which checks the headers, then walks the section table and the
// COFF symbols. The lookups by section work on what that left behind, so they need a successful
// load first.
uint32_t PeFile::u32(size_t at) const {
  if (at + 4 > bytes.size()) return 0;
  // The top byte is widened before the shift, since 0x80 or more shifted by 24 would not fit a
  // signed int.
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}

uint16_t PeFile::u16(size_t at) const {
  if (at + 2 > bytes.size()) return 0;
  return uint16_t(bytes[at] | bytes[at + 1] << 8);
}

pf::Status PeFile::load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return pf::Error{"cannot open " + path};
  return loadBytes(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), path);
}

namespace {
// A fixed 8-byte name field: the text up to its first NUL.
std::string ShortName(pf::ByteReader& r) {
  const std::string_view field = r.View(8);
  return std::string(field.substr(0, field.find('\0')));
}
}  // namespace

// An error can leave the object part-filled, with the new bytes and the sections that came before
// the bad header.
pf::Status PeFile::loadBytes(std::vector<uint8_t> data, const std::string& path) {
  bytes = std::move(data);
  sections.clear();
  symbols.clear();
  pf::ByteReader file(bytes);
  if (bytes.size() < 0x40 || file.U8() != 'M' || file.U8() != 'Z') return pf::Error{path + " is not an executable"};
  peAt = file.U32At(0x3C);
  // The signature, the file header and the part of the optional header read here.
  pf::ByteReader head = file.Slice(peAt, 0x18 + 96);
  // The first two reads advance through signature and machine, so their order matters; U16At takes
  // an offset from peAt.
  if (!head.ok() || head.U32() != 0x4550 || head.U16() != 0x14C || head.U16At(0x18) != 0x10B)
    return pf::Error{path + " is not a 32-bit x86 PE image"};
  unsigned nsec = head.U16At(6);
  symbolTableAt = head.U32At(12);
  numberOfSymbols = head.U32At(16);
  unsigned optSize = head.U16At(0x14);
  optAt = peAt + 0x18;
  imageBase = head.U32At(0x18 + 28);
  sectionAlign = head.U32At(0x18 + 32);
  fileAlign = head.U32At(0x18 + 36);
  sizeOfHeaders = head.U32At(0x18 + 60);
  // The COFF string table follows the symbols; a name runs to its NUL or to the end of the file.
  size_t strings = symbolTableAt ? symbolTableAt + size_t(numberOfSymbols) * 18 : 0;
  // Offsets count from the table's start: with symbols at 0x400 and 10 entries, the table is at
  // 0x4B4 and offset 4 reads at 0x4B8. Without a symbol table, or past the file's end, the name is
  // empty.
  auto stringAt = [&](uint32_t off) {
    if (!strings || strings + off >= bytes.size()) return std::string();
    pf::ByteReader rest = file.Slice(strings + off, bytes.size() - strings - off);
    const std::string_view text = rest.View(rest.remaining());
    return std::string(text.substr(0, text.find('\0')));
  };
  // The declared optional header size places the section table, not the 96 bytes read above.
  size_t at = optAt + optSize;
  for (unsigned i = 0; i < nsec; ++i, at += 40) {
    pf::ByteReader header = file.Slice(at, 40);
    if (!header.ok()) return pf::Error{"section table cut short"};
    PeSection s;
    s.name = ShortName(header);
    if (s.name.size() > 1 && s.name[0] == '/') {
      // A long name: "/" and the decimal offset of the name in the string table.
      uint64_t off = 0;
      for (size_t k = 1; k < s.name.size(); ++k) {
        if (s.name[k] < '0' || s.name[k] > '9')
          return pf::Error{"section " + std::to_string(i + 1) + ": name \"" + s.name +
                           "\" is neither a name nor a string-table offset"};
        // The 8-byte field leaves room for seven digits, so off cannot exceed 9999999.
        off = off * 10 + unsigned(s.name[k] - '0');
      }
      s.name = stringAt(uint32_t(std::min<uint64_t>(off, UINT32_MAX)));
    }
    s.vsize = header.U32At(8);
    s.va = header.U32At(12);
    s.rawSize = header.U32At(16);
    s.rawPtr = header.U32At(20);
    s.flags = header.U32At(36);
    s.headerAt = at;
    sections.push_back(s);
  }
  for (uint32_t i = 0; strings && i < numberOfSymbols; ++i) {
    pf::ByteReader entry = file.Slice(symbolTableAt + size_t(i) * 18, 18);
    // A short entry ends the walk without an error, which also bounds a huge symbol count.
    if (!entry.ok()) break;
    PeSymbol sym;
    // Four zero bytes mark a long name, whose string-table offset is in the next four.
    if (entry.U32At(0) == 0) {
      sym.name = stringAt(entry.U32At(4));
    } else {
      sym.name = ShortName(entry);
    }
    sym.value = entry.U32At(8);
    sym.section = int16_t(entry.U16At(12));
    sym.type = entry.U16At(14);
    sym.storage = entry.U8At(16);
    uint8_t aux = entry.U8At(17);
    symbols.push_back(sym);
    // Auxiliary records fill slots of the same table: entry 5 with two of them is followed by
    // entry 8. Positions in symbols therefore differ from COFF symbol indexes.
    i += aux;
  }
  return pf::Ok();
}

// The first match wins; the pointer goes stale when the image is loaded again.
const PeSection* PeFile::section(const std::string& name) const {
  for (auto& s : sections)
    if (s.name == name) return &s;
  return nullptr;
}

std::vector<uint8_t> PeFile::contents(const PeSection& s) const {
  // File padding is cut off and no zero tail is added: vsize 0x123 with rawSize 0x200 gives 0x123
  // bytes, vsize 0x3000 gives 0x200.
  size_t n = std::min<size_t>(s.vsize ? s.vsize : s.rawSize, s.rawSize);
  if (s.rawPtr + n > bytes.size()) return {};
  return std::vector<uint8_t>(bytes.begin() + s.rawPtr, bytes.begin() + s.rawPtr + n);
}

}  // namespace cvtool
