// Hand-made DLL images for the import-library maker's tests: a minimal PE DLL with an export
// directory, and a minimal NE DLL with resident and non-resident name tables, written byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace omftest {

inline void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}
inline void PutText(std::vector<uint8_t>& b, size_t at, const std::string& s) {
  if (b.size() < at + s.size() + 1) b.resize(at + s.size() + 1);
  for (size_t i = 0; i < s.size(); ++i) b[at + i] = uint8_t(s[i]);
  b[at + s.size()] = 0;
}

// A PE DLL named `dllName` exporting `names` (in name-pointer order); without an export directory
// when `names` is empty and `withExports` is false.
inline std::vector<uint8_t> MakePeDll(const std::string& dllName, const std::vector<std::string>& names,
                                      bool withExports = true) {
  std::vector<uint8_t> b(0x400, 0);
  b[0] = 'M', b[1] = 'Z';
  Put16(b, 0x18, 0x40);
  Put32(b, 0x3C, 0x80);
  const size_t pe = 0x80;
  PutText(b, pe, "PE");
  Put16(b, pe + 4, 0x14C);     // machine
  Put16(b, pe + 6, 1);         // sections
  Put16(b, pe + 20, 0xE0);     // optional header size
  Put16(b, pe + 22, 0x2102);   // executable DLL
  const size_t opt = pe + 24;
  Put16(b, opt, 0x10B);        // PE32
  Put32(b, opt + 92, 16);      // data directories
  const uint32_t rva = 0x1000, raw = 0x200;
  const size_t section = opt + 0xE0;
  PutText(b, section, ".edata");
  // The export directory and everything it points at, laid out from the section's start.
  const uint32_t dir = 0, functions = 40, namePointers = functions + 4 * uint32_t(names.size());
  const uint32_t ordinals = namePointers + 4 * uint32_t(names.size());
  uint32_t strings = ordinals + 2 * uint32_t(names.size());
  std::vector<uint8_t> e(strings, 0);
  Put32(e, dir + 12, rva + strings);
  PutText(e, strings, dllName);
  strings += uint32_t(dllName.size()) + 1;
  Put32(e, dir + 16, 1);
  Put32(e, dir + 20, uint32_t(names.size()));
  Put32(e, dir + 24, uint32_t(names.size()));
  Put32(e, dir + 28, rva + functions);
  Put32(e, dir + 32, rva + namePointers);
  Put32(e, dir + 36, rva + ordinals);
  for (size_t i = 0; i < names.size(); ++i) {
    Put32(e, functions + 4 * i, 0x2000 + uint32_t(i));
    Put32(e, namePointers + 4 * i, rva + strings);
    Put16(e, ordinals + 2 * i, uint32_t(i));
    PutText(e, strings, names[i]);
    strings += uint32_t(names[i].size()) + 1;
  }
  if (withExports) {
    Put32(b, opt + 96, rva);
    Put32(b, opt + 100, uint32_t(e.size()));
  }
  Put32(b, section + 8, uint32_t(e.size()));  // virtual size
  Put32(b, section + 12, rva);
  Put32(b, section + 16, uint32_t((e.size() + 0x1FF) & ~0x1FFu));
  Put32(b, section + 20, raw);
  b.resize(raw);
  b.insert(b.end(), e.begin(), e.end());
  b.resize((b.size() + 0x1FF) & ~size_t(0x1FF));
  return b;
}

// An NE DLL: the module name and the resident names (by name), the description and the
// non-resident names (by ordinal); each table ends with a zero byte.
inline std::vector<uint8_t> MakeNeDll(const std::string& module, const std::vector<std::pair<std::string, int>>& resident,
                                      const std::string& description,
                                      const std::vector<std::pair<std::string, int>>& nonResident) {
  auto table = [](const std::string& first, const std::vector<std::pair<std::string, int>>& entries) {
    std::vector<uint8_t> t;
    auto add = [&](const std::string& n, int ordinal) {
      t.push_back(uint8_t(n.size()));
      t.insert(t.end(), n.begin(), n.end());
      t.push_back(uint8_t(ordinal));
      t.push_back(uint8_t(ordinal >> 8));
    };
    add(first, 0);
    for (auto& [n, o] : entries) add(n, o);
    t.push_back(0);
    return t;
  };
  std::vector<uint8_t> res = table(module, resident), nonres = table(description, nonResident);
  std::vector<uint8_t> b(0x40, 0);
  b[0] = 'M', b[1] = 'Z';
  Put16(b, 0x18, 0x40);
  Put32(b, 0x3C, 0x40);
  const size_t ne = 0x40;
  b.resize(ne + 0x40, 0);
  b[ne] = 'N', b[ne + 1] = 'E';
  Put16(b, ne + 0x26, 0x40);                          // resident names right after the header
  Put16(b, ne + 0x28, 0x40 + uint32_t(res.size()));   // module references after them
  b.insert(b.end(), res.begin(), res.end());
  Put32(b, ne + 0x2C, uint32_t(b.size()));
  Put16(b, ne + 0x20, uint32_t(nonres.size()));
  b.insert(b.end(), nonres.begin(), nonres.end());
  return b;
}

}  // namespace omftest
