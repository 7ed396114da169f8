// Fuzz target: the container's .RES reader over any bytes, then the writer over what it kept.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "atelier/container.h"

int PfFuzzAtelierResFile(const uint8_t* data, size_t size) {
  atelier::CResFile file;
  if (!file.OpenFromBytes(std::vector<uint8_t>(data, data + size))) return 0;
  if (file.Load()) {
    auto out = file.SaveToBytes();
    (void)out;
  }
  return 0;
}
