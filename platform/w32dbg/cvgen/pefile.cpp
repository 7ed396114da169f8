#include "pefile.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <fstream>
#include <iterator>

namespace cvtool {

uint32_t PeFile::u32(size_t at) const {
  if (at + 4 > bytes.size()) return 0;
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}

uint16_t PeFile::u16(size_t at) const {
  if (at + 2 > bytes.size()) return 0;
  return uint16_t(bytes[at] | bytes[at + 1] << 8);
}

bool PeFile::load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  return loadBytes(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), path, error);
}

bool PeFile::loadBytes(std::vector<uint8_t> data, const std::string& path, std::string& error) {
  bytes = std::move(data);
  sections.clear();
  symbols.clear();
  if (bytes.size() < 0x40 || bytes[0] != 'M' || bytes[1] != 'Z') {
    error = path + " is not an executable";
    return false;
  }
  peAt = u32(0x3C);
  if (size_t(peAt) + 0x18 + 96 > bytes.size() || u32(peAt) != 0x4550 || u16(peAt + 4) != 0x14C || u16(peAt + 0x18) != 0x10B) {
    error = path + " is not a 32-bit x86 PE image";
    return false;
  }
  unsigned nsec = u16(peAt + 6);
  symbolTableAt = u32(peAt + 12);
  numberOfSymbols = u32(peAt + 16);
  unsigned optSize = u16(peAt + 0x14);
  optAt = peAt + 0x18;
  imageBase = u32(optAt + 28);
  sectionAlign = u32(optAt + 32);
  fileAlign = u32(optAt + 36);
  sizeOfHeaders = u32(optAt + 60);
  size_t strings = symbolTableAt ? symbolTableAt + size_t(numberOfSymbols) * 18 : 0;
  auto stringAt = [&](uint32_t off) {
    std::string s;
    for (size_t i = strings + off; strings && i < bytes.size() && bytes[i]; ++i) s += char(bytes[i]);
    return s;
  };
  size_t at = optAt + optSize;
  for (unsigned i = 0; i < nsec; ++i, at += 40) {
    if (at + 40 > bytes.size()) {
      error = "section table cut short";
      return false;
    }
    PeSection s;
    char name[9] = {};
    memcpy(name, &bytes[at], 8);
    s.name = name;
    if (s.name.size() > 1 && s.name[0] == '/') {
      // A long name: "/" and the decimal offset of the name in the string table.
      uint64_t off = 0;
      for (size_t k = 1; k < s.name.size(); ++k) {
        if (s.name[k] < '0' || s.name[k] > '9') {
          error = "section " + std::to_string(i + 1) + ": name \"" + s.name + "\" is neither a name nor a string-table offset";
          return false;
        }
        off = off * 10 + unsigned(s.name[k] - '0');
      }
      s.name = stringAt(uint32_t(std::min<uint64_t>(off, UINT32_MAX)));
    }
    s.vsize = u32(at + 8);
    s.va = u32(at + 12);
    s.rawSize = u32(at + 16);
    s.rawPtr = u32(at + 20);
    s.flags = u32(at + 36);
    s.headerAt = at;
    sections.push_back(s);
  }
  for (uint32_t i = 0; strings && i < numberOfSymbols; ++i) {
    size_t p = symbolTableAt + size_t(i) * 18;
    if (p + 18 > bytes.size()) break;
    PeSymbol sym;
    if (u32(p) == 0) {
      sym.name = stringAt(u32(p + 4));
    } else {
      char n[9] = {};
      memcpy(n, &bytes[p], 8);
      sym.name = n;
    }
    sym.value = u32(p + 8);
    sym.section = int16_t(u16(p + 12));
    sym.type = u16(p + 14);
    sym.storage = bytes[p + 16];
    uint8_t aux = bytes[p + 17];
    symbols.push_back(sym);
    i += aux;
  }
  return true;
}

const PeSection* PeFile::section(const std::string& name) const {
  for (auto& s : sections)
    if (s.name == name) return &s;
  return nullptr;
}

std::vector<uint8_t> PeFile::contents(const PeSection& s) const {
  size_t n = std::min<size_t>(s.vsize ? s.vsize : s.rawSize, s.rawSize);
  if (s.rawPtr + n > bytes.size()) return {};
  return std::vector<uint8_t>(bytes.begin() + s.rawPtr, bytes.begin() + s.rawPtr + n);
}

}  // namespace cvtool
