// Fuzz target: the 32-bit executable reader over any bytes, then the editing form, a .RES of it and
// the executable rewritten with its resources.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "atelier/container.h"

int PfFuzzAtelierPeRead(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  (void)atelier::IsNEExecutable(bytes);
  atelier::CPEResourceFile file;
  if (!file.OpenFromBytes(std::move(bytes))) return 0;
  if (file.Load()) {
    atelier::CResFile res;
    for (atelier::CResourceEntry* e : file.EditEntries()) {
      auto b = atelier::StreamBytes(e->data);
      (void)res.AddEditEntry(e->type, e->name, b.data(), b.size(), e->memoryFlags);
    }
    auto out = res.SaveToBytes();
    (void)out;
    auto rewritten = file.SaveToBytes();
    (void)rewritten;
  }
  return 0;
}
