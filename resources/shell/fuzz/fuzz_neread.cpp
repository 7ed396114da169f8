// Fuzz target: the 16-bit executable reader over any bytes, then the editing form and the
// executable rebuilt with its resources.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "atelier/container.h"

int PfFuzzAtelierNeRead(const uint8_t* data, size_t size) {
  atelier::CNEResourceFile file;
  if (!file.OpenFromBytes(std::vector<uint8_t>(data, data + size))) return 0;
  if (file.Load()) {
    auto rewritten = file.SaveToBytes();
    (void)rewritten;
  }
  return 0;
}
