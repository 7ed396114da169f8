// Fuzz target: the environment's configuration file "QOV32.CFG" as the main program reads it at
// start-up, then written back from what was read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "options.h"

int PfFuzzOptionsFile(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  atrium::Options::SetDefaults();
  if (atrium::Options::Parse(bytes)) atrium::Options::Serialise();
  return 0;
}
