// Fuzz target: the 16-bit executable reader over any bytes, then the editing form.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "atelier/container.h"

int PfFuzzAtelierNeRead(const uint8_t* data, size_t size) {
  atelier::CNEResourceFile file;
  if (!file.OpenFromBytes(std::vector<uint8_t>(data, data + size))) return 0;
  (void)file.Load();
  return 0;
}
