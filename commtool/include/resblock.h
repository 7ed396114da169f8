// cResBlock: read access to one custom-data resource (type 10) of the editor library or of
// another module, found at construction, loaded and locked on demand, freed when it goes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "commtool.h"

class cResBlock {
 public:
  cResBlock(uint32_t id, HMODULE module);
  ~cResBlock();
  cResBlock(const cResBlock&) = delete;
  cResBlock& operator=(const cResBlock&) = delete;
  const void* Lock();
  void Free();
  uint32_t GetSize();
  const void* Release();

 private:
  const void* m_loaded;
  const void* m_resource;
  HMODULE m_module;
};

// FIXME: custom-data resources live in a table of the library until the layer's modules carry
// resources: a module's resources are registered at its start-up (null module: this library).
void RegisterCustomResource(HMODULE module, uint16_t id, const void* data, uint32_t size);
