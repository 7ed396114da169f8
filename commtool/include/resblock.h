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
  HGLOBAL Release();

 private:
  HMODULE Module() const;

  HGLOBAL m_loaded;
  HRSRC m_resource;
  HMODULE m_module;  // null: the module that carries this library
};

// The module this library is linked into (the editor library; for now also each test program that
// carries it): where its own resources are looked for.
HMODULE CommtoolModule();

// The editor library's no-drop cursor (its cursor 667), loaded once; the system's when missing.
HCURSOR NoDropCursor();
