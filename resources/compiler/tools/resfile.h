// Reading .RES files of either form resource by resource, for the dumper and the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace resfile {

struct Entry {
  std::string type, name;  // "5" for an ordinal, "\"TEXT\"" for a text
  uint16_t flags = 0, language = 0;
  uint32_t dataVersion = 0, version = 0, characteristics = 0;
  std::vector<unsigned char> data;
};

// The 32-bit form (with its empty first entry, which is kept) or the 16-bit form. False with a
// reason in `error` when the bytes do not hold a well-formed file.
bool Parse(const std::vector<unsigned char>& bytes, bool form16, std::vector<Entry>& out, std::string& error);

// One line per resource: type, name, language, memory flags, version/characteristics and data.
std::string Line(const Entry& e, bool form16, bool digest);

}  // namespace resfile
