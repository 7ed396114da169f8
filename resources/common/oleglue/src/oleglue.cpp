// Task-memory texts and interface helpers, exported by ordinal.
#include "oleglue/oleglue.h"

#include <pf/module.h>

#include <cstring>

// Copies and frees texts with the COM task allocator, and wraps interface queries and releases so
// that NULL input is harmless. The allocator is fetched for each call and released after it, so a
// text copied in one module can be freed in another. RE_QueryInterface hands its caller a
// reference, which RE_ReleaseInterface gives back.
STDAPI_(char*) RE_TaskStrDup(const char* text) {
  IMalloc* malloc = nullptr;
  if (text == nullptr || FAILED(CoGetMalloc(MEMCTX_TASK, &malloc))) return nullptr;
  const size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(malloc->Alloc(size));
  if (copy != nullptr) std::memcpy(copy, text, size);
  malloc->Release();
  return copy;
}

STDAPI_(void) RE_TaskFree(void* p) {
  IMalloc* malloc = nullptr;
  if (FAILED(CoGetMalloc(MEMCTX_TASK, &malloc))) return;
  malloc->Free(p);
  malloc->Release();
}

STDAPI_(void*) RE_QueryInterface(IUnknown* p, REFIID iid) {
  void* out = nullptr;
  if (p == nullptr) return nullptr;
  HRESULT hr = p->QueryInterface(iid, &out);
  if (hr == S_OK) return out;
  // S_FALSE counts as not supported; a pointer handed out with it is given back.
  if (SUCCEEDED(hr) && out != nullptr) static_cast<IUnknown*>(out)->Release();
  return nullptr;
}

STDAPI_(void) RE_ReleaseInterface(IUnknown** pp) {
  if (pp == nullptr || *pp == nullptr) return;
  // The variable is cleared before the release, so code run by the object's destruction finds NULL
  // there.
  IUnknown* held = *pp;
  *pp = nullptr;
  held->Release();
}

PF_EXPORTS_BEGIN
PF_EXPORT(101, "RE_TaskStrDup", RE_TaskStrDup)
PF_EXPORT(102, "RE_TaskFree", RE_TaskFree)
PF_EXPORT(201, "RE_QueryInterface", RE_QueryInterface)
PF_EXPORT(202, "RE_ReleaseInterface", RE_ReleaseInterface)
PF_EXPORTS_END
