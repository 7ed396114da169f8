// Fuzz target: the font file reader over any bytes, as a .FNT image and as a .FON module.
#include <cstddef>
#include <cstdint>
#include <string>

#include "design.h"

int PfFuzzFontFile(const uint8_t* data, size_t size) {
  std::string error;
  pf::font::ReadFnt(data, size, &error);
  pf::font::ReadFontResourceFile(data, size, &error);
  return 0;
}
