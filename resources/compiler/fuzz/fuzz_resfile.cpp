// Fuzz target: the .RES reader over any bytes, in both forms.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "resfile.h"

int PfFuzzResFile(const uint8_t* data, size_t size) {
  std::vector<unsigned char> bytes(data, data + size);
  for (bool form16 : {false, true}) {
    std::vector<resfile::Entry> entries;
    std::string error;
    resfile::Parse(bytes, form16, entries, error);
  }
  return 0;
}
