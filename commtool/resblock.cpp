#include "resblock.h"

#include <map>
#include <utility>

#include "dbgutil.h"

static const char kSrc[] = "resblock.cpp";

namespace {
struct Resource {
  const void* data;
  uint32_t size;
};
std::map<std::pair<HMODULE, uint16_t>, Resource>& Table() {
  static std::map<std::pair<HMODULE, uint16_t>, Resource> table;
  return table;
}
const Resource* FindCustom(HMODULE module, uint16_t id) {
  auto it = Table().find({module, id});
  return it == Table().end() ? nullptr : &it->second;
}
}  // namespace

void RegisterCustomResource(HMODULE module, uint16_t id, const void* data, uint32_t size) {
  Table()[{module, id}] = Resource{data, size};
}

cResBlock::cResBlock(uint32_t id, HMODULE module) : m_loaded(nullptr), m_resource(nullptr), m_module(module) {
  m_resource = FindCustom(module, static_cast<uint16_t>(id));
  if (!m_resource) AssertionFailed("Resource not found", kSrc, 15);
}

cResBlock::~cResBlock() {
  if (m_loaded) Free();
}

const void* cResBlock::Lock() {
  if (!m_loaded) {
    const Resource* r = static_cast<const Resource*>(m_resource);
    if (!r) {
      AssertionFailed("Resource not loaded", kSrc, 44);
    } else {
      m_loaded = r;
    }
  }
  const void* p = m_loaded ? static_cast<const Resource*>(m_loaded)->data : nullptr;
  if (!p) AssertionFailed("Resource not locked", kSrc, 49);
  return p;
}

void cResBlock::Free() {
  if (!m_loaded) {
    AssertionFailed("Resource not loaded", kSrc, 62);
    return;
  }
  m_loaded = nullptr;
}

uint32_t cResBlock::GetSize() {
  if (!m_loaded) return 0;
  uint32_t n = static_cast<const Resource*>(m_loaded)->size;
  if (n == 0) AssertionFailed("Empty resource", kSrc, 88);
  return n;
}

const void* cResBlock::Release() {
  const void* h = m_loaded;
  m_loaded = nullptr;
  return h;
}
