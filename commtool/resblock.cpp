// Read access to one custom-data resource of a loaded module (see resblock.h).
#include "resblock.h"

#include "dbgutil.h"

// Finds a custom-data resource by id, loads it on the first Lock and gives access to its bytes and
// size. The constructor only locates the resource; Lock must succeed in loading it before GetSize
// or Free has anything to work on. A null module stands for the module this library is linked
// into, and failures are reported through AssertionFailed.
static const char kSrcResblock[] = "resblock.cpp";

namespace {
// Any object of the library: its address names the module the library is linked into.
const char g_anchor = 0;
}  // namespace

HMODULE CommtoolModule() {
  static const HMODULE self = [] {
    HMODULE h = nullptr;
    // The flags make the call take an address instead of a name and leave the module's reference
    // count alone, so no FreeLibrary is owed.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            &g_anchor, &h))
      h = GetModuleHandleA(nullptr);
    return h;
  }();
  return self;
}

cResBlock::cResBlock(uint32_t id, HMODULE module) : m_loaded(nullptr), m_resource(nullptr), m_module(module) {
  m_resource = FindResourceA(m_module ? m_module : CommtoolModule(), MAKEINTRESOURCEA(id & 0xFFFF), RT_RCDATA);
  if (!m_resource) AssertionFailed("Resource not found", kSrcResblock, 15);
}

cResBlock::~cResBlock() {
  if (m_loaded) Free();
}

const void* cResBlock::Lock() {
  // A repeated Lock reuses the handle, so one Free is enough.
  if (!m_loaded) {
    m_loaded = m_resource ? LoadResource(Module(), m_resource) : nullptr;
    if (!m_loaded) AssertionFailed("Resource not loaded", kSrcResblock, 44);
  }
  const void* p = m_loaded ? LockResource(m_loaded) : nullptr;
  if (!p) AssertionFailed("Resource not locked", kSrcResblock, 49);
  return p;
}

void cResBlock::Free() {
  if (!m_loaded) {
    AssertionFailed("Resource not loaded", kSrcResblock, 62);
    return;
  }
  // The 32-bit call answers FALSE once the data is released.
  if (FreeResource(m_loaded)) AssertionFailed("Resource not freed", kSrcResblock, 68);
  m_loaded = nullptr;
}

uint32_t cResBlock::GetSize() {
  if (!m_loaded) return 0;
  uint32_t n = SizeofResource(Module(), m_resource);
  if (n == 0) AssertionFailed("Empty resource", kSrcResblock, 88);
  return n;
}

// Passes the handle to the caller; with m_loaded cleared, the destructor no longer frees it.
HGLOBAL cResBlock::Release() {
  HGLOBAL h = m_loaded;
  m_loaded = nullptr;
  return h;
}

HMODULE cResBlock::Module() const { return m_module ? m_module : CommtoolModule(); }

HCURSOR NoDropCursor() {
  static const HCURSOR cursor = [] {
    HCURSOR own = LoadCursorA(CommtoolModule(), MAKEINTRESOURCEA(667));
    // Falls back to the system's "no" cursor when the module has none of its own.
    return own ? own : LoadCursorA(nullptr, IDC_NO);
  }();
  return cursor;
}
