// The runtime's start, the GUID texts, the task allocator and the class-object table.
#include <sys/random.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "pf/com.h"
#include "comstate.h"

// The platform's interface identifiers.
#define PF_DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  extern "C" PFAPI const GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}
// The extern "C" inside the macro gives each const object external linkage; a plain
// namespace-scope const would be private to this translation unit in C++.
PF_DEFINE_GUID(IID_NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
PF_DEFINE_GUID(CLSID_NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
PF_DEFINE_GUID(IID_IUnknown, 0x00000000, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
PF_DEFINE_GUID(IID_IClassFactory, 0x00000001, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
PF_DEFINE_GUID(IID_IMalloc, 0x00000002, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
PF_DEFINE_GUID(IID_ILockBytes, 0x0000000A, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
PF_DEFINE_GUID(IID_IStorage, 0x0000000B, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
PF_DEFINE_GUID(IID_IStream, 0x0000000C, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
PF_DEFINE_GUID(IID_IEnumSTATSTG, 0x0000000D, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
PF_DEFINE_GUID(IID_IEnumFORMATETC, 0x00000103, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
PF_DEFINE_GUID(IID_IDataObject, 0x0000010E, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
PF_DEFINE_GUID(IID_IDropSource, 0x00000121, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
PF_DEFINE_GUID(IID_IDropTarget, 0x00000122, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
PF_DEFINE_GUID(IID_ISequentialStream, 0x0C733A30, 0x2A1C, 0x11CE, 0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D);

namespace {

// Both counts are per thread, so initializing one thread does nothing for another. Each successful
// OleInitialize raises both of them, which keeps t_oleInits part of t_coInits as long as the calls
// are paired.
thread_local int t_coInits = 0;
thread_local int t_oleInits = 0;

}  // namespace

namespace pf::com {
bool ThreadInitialized() { return t_coInits > 0; }
bool ThreadOleInitialized() { return t_oleInits > 0; }
}  // namespace pf::com

// ---- Start ----

STDAPI CoInitializeEx(LPVOID, DWORD dwCoInit) {
  // Single-threaded apartments only: the layer has no marshalling between threads.
  if (dwCoInit & COINIT_APARTMENTTHREADED) {
  } else {
    // A thread already initialized here is in an apartment, so asking for the other model is a
    // change of mode; on a fresh thread it is just an unsupported argument.
    return t_coInits > 0 ? RPC_E_CHANGED_MODE : E_INVALIDARG;
  }
  // The first call on a thread returns S_OK and a second one S_FALSE. Both are successes and both
  // count, so each needs its own CoUninitialize.
  return t_coInits++ == 0 ? S_OK : S_FALSE;
}

STDAPI CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

STDAPI_(void) CoUninitialize(void) {
  // A surplus call is ignored, so the count cannot go below zero and spoil a later initialization.
  if (t_coInits == 0) return;
  // The count is already zero while the libraries are asked whether they can go, so a server that
  // calls back into CoGetClassObject on this thread gets CO_E_NOTINITIALIZED.
  if (--t_coInits == 0) CoFreeUnusedLibraries();
}

STDAPI OleInitialize(LPVOID reserved) {
  HRESULT hr = CoInitialize(reserved);
  // S_FALSE passes this test, so nested calls are counted too and the caller still sees S_FALSE.
  if (FAILED(hr)) return hr;
  ++t_oleInits;
  return hr;
}

STDAPI_(void) OleUninitialize(void) {
  // Without a matching OleInitialize nothing is undone; otherwise this call would use up a count
  // that belongs to a plain CoInitialize.
  if (t_oleInits == 0) return;
  --t_oleInits;
  CoUninitialize();
}

// ---- GUIDs ----

STDAPI CoCreateGuid(GUID* pguid) {
  if (!pguid) return E_INVALIDARG;
  uint8_t b[16];
  size_t got = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
  // on from where it stopped. The caller's GUID is untouched until all 16 bytes are there.
  while (got < sizeof b) {
    ssize_t n = getrandom(b + got, sizeof b - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return E_FAIL;
    }
    got += size_t(n);
  }
  pguid->Data1 = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  pguid->Data2 = uint16_t(b[4] << 8 | b[5]);
  // The top four bits are replaced by the version: random bytes AB CD become 4BCD.
  pguid->Data3 = uint16_t(((b[6] << 8 | b[7]) & 0x0FFF) | 0x4000);  // version 4: random
  std::memcpy(pguid->Data4, b + 8, 8);
  // The top two bits become binary 10, so FF turns into BF and 00 into 80.
  pguid->Data4[0] = uint8_t((pguid->Data4[0] & 0x3F) | 0x80);  // the standard variant
  return S_OK;
}

namespace {

constexpr int kGuidChars = 38;

// Writes 38 characters and a terminator, so `out` must have room for 39. The callers check or
// allocate that room.
void FormatGuid(REFGUID g, OLECHAR* out) {
  static const char hex[] = "0123456789ABCDEF";
  int p = 0;
  // Emits the highest hex digit first and keeps leading zeros: 0x2A1C with 4 digits is shifted by
  // 12, 8, 4 and 0 and gives 2A1C.
  auto put = [&](uint32_t v, int digits) {
    for (int i = digits - 1; i >= 0; --i) out[p++] = OLECHAR(hex[(v >> (4 * i)) & 15]);
  };
  out[p++] = '{';
  put(g.Data1, 8);
  out[p++] = '-';
  put(g.Data2, 4);
  out[p++] = '-';
  put(g.Data3, 4);
  out[p++] = '-';
  put(g.Data4[0], 2);
  put(g.Data4[1], 2);
  out[p++] = '-';
  for (int i = 2; i < 8; ++i) put(g.Data4[i], 2);
  out[p++] = '}';
  out[p] = 0;
}

// Accepts just the braced 38-character form, with digits in either case. The fields are stored as
// they are read, so on failure `g` may be partly filled; CLSIDFromString therefore parses into a
// local.
bool ParseGuid(LPCOLESTR s, GUID* g) {
  // Stops at the first terminator, so a short string is not read past its end. It also makes the
  // fixed positions tested next, up to index 38, valid to read.
  for (int i = 0; i < kGuidChars; ++i)
    if (!s[i]) return false;
  if (s[kGuidChars] != 0 || s[0] != '{' || s[37] != '}' || s[9] != '-' || s[14] != '-' || s[19] != '-' ||
      s[24] != '-')
    return false;
  auto digit = [](OLECHAR c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  auto get = [&](int at, int digits, uint32_t* v) {
    *v = 0;
    for (int i = 0; i < digits; ++i) {
      int d = digit(s[at + i]);
      if (d < 0) return false;
      *v = *v << 4 | uint32_t(d);
    }
    return true;
  };
  uint32_t v;
  if (!get(1, 8, &v)) return false;
  g->Data1 = v;
  if (!get(10, 4, &v)) return false;
  g->Data2 = uint16_t(v);
  if (!get(15, 4, &v)) return false;
  g->Data3 = uint16_t(v);
  // Where each Data4 byte's two digits start. The step from 22 to 25 jumps over the dash at 24.
  static const int at[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!get(at[i], 2, &v)) return false;
    g->Data4[i] = uint8_t(v);
  }
  return true;
}

}  // namespace

STDAPI_(int) StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
  // A buffer of fewer than 39 characters is left unwritten and 0 is returned; on success the count
  // includes the terminator.
  if (!lpsz || cchMax < kGuidChars + 1) return 0;
  FormatGuid(rguid, lpsz);
  return kGuidChars + 1;
}

// The text comes from the task allocator, so the caller owns it and releases it with
// CoTaskMemFree.
STDAPI StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) {
  if (!lplpsz) return E_INVALIDARG;
  *lplpsz = static_cast<LPOLESTR>(CoTaskMemAlloc((kGuidChars + 1) * sizeof(OLECHAR)));
  if (!*lplpsz) return E_OUTOFMEMORY;
  FormatGuid(rclsid, *lplpsz);
  return S_OK;
}

STDAPI StringFromIID(REFIID riid, LPOLESTR* lplpsz) { return StringFromCLSID(riid, lplpsz); }

STDAPI CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
  if (!pclsid) return E_INVALIDARG;
  // A null string is a success that yields the all-zero id, while malformed text yields the same
  // id with CO_E_CLASSSTRING. Callers have to look at the result to tell them apart.
  if (!lpsz) {
    *pclsid = CLSID_NULL;
    return S_OK;
  }
  GUID g;
  if (!ParseGuid(lpsz, &g)) {
    *pclsid = CLSID_NULL;
    return CO_E_CLASSSTRING;
  }
  *pclsid = g;
  return S_OK;
}

STDAPI IIDFromString(LPCOLESTR lpsz, LPIID lpiid) { return CLSIDFromString(lpsz, lpiid); }

// ---- The task allocator ----

namespace {

// One allocator for the process: every module that asks gets the same object, so a block from one
// module may be freed by another. Blocks carry their size in front of them.
class TaskAllocator final : public IMalloc {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IMalloc)) return pf::com::Give(this, ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }   // lives as long as the process
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  void* STDMETHODCALLTYPE Alloc(SIZE_T cb) override {
    // Without this test a huge request would wrap round when the header is added and get a tiny
    // block. A request of zero bytes still yields a distinct, non-null pointer.
    if (cb > SIZE_MAX - kHead) return nullptr;
    auto* p = static_cast<uint8_t*>(std::malloc(cb + kHead));
    if (!p) return nullptr;
    std::memcpy(p, &cb, sizeof cb);
    std::lock_guard<std::mutex> lock(mu_);
    // The table is keyed by the pointer the caller sees, past the header. Realloc, Free, GetSize
    // and DidAlloc recognize blocks by it.
    live_.emplace(p + kHead, cb);
    return p + kHead;
  }
  void* STDMETHODCALLTYPE Realloc(void* pv, SIZE_T cb) override {
    if (!pv) return Alloc(cb);
    if (cb == 0) {
      Free(pv);
      return nullptr;
    }
    if (cb > SIZE_MAX - kHead) return nullptr;
    // The lock spans the realloc call. Once the old block is given up, another thread's malloc may
    // return the same address, and its entry must not be added before the old one is erased,
    // because emplace does not overwrite.
    std::lock_guard<std::mutex> lock(mu_);
    auto it = live_.find(pv);
    if (it == live_.end()) return nullptr;  // not ours: the block stays as it was
    auto* p = static_cast<uint8_t*>(std::realloc(static_cast<uint8_t*>(pv) - kHead, cb + kHead));
    // On failure the old block is still valid and its table entry is unchanged, so the caller
    // keeps it.
    if (!p) return nullptr;
    // Erased before the new entry goes in: if the block grew in place the key is the same, and
    // emplace would keep the old size.
    live_.erase(it);
    live_.emplace(p + kHead, cb);
    return p + kHead;
  }
  void STDMETHODCALLTYPE Free(void* pv) override {
    if (!pv) return;
    {
      std::lock_guard<std::mutex> lock(mu_);
      auto it = live_.find(pv);
      if (it == live_.end()) return;  // not a block of ours: left alone rather than corrupting the heap
      // The entry goes before the memory does. In the other order, a concurrent Alloc could
      // receive this address while the old entry still stood, and its own entry would be lost.
      live_.erase(it);
    }
    std::free(static_cast<uint8_t*>(pv) - kHead);
  }
  SIZE_T STDMETHODCALLTYPE GetSize(void* pv) override {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = live_.find(pv);
    // Null and unknown pointers both answer -1, the largest SIZE_T.
    return it == live_.end() ? SIZE_T(-1) : it->second;
  }
  int STDMETHODCALLTYPE DidAlloc(void* pv) override {
    if (!pv) return -1;
    std::lock_guard<std::mutex> lock(mu_);
    return live_.count(pv) ? 1 : 0;
  }
  void STDMETHODCALLTYPE HeapMinimize() override {}

 private:
  // A multiple of 16 keeps the caller's pointer as aligned as malloc's result on platforms that
  // align to 16 bytes. The same offset must be subtracted before realloc or free.
  static constexpr size_t kHead = 16;
  std::mutex mu_;
  std::unordered_map<void*, size_t> live_;
};

TaskAllocator& Allocator() {
  static TaskAllocator* a = new TaskAllocator;  // never destroyed: blocks may be freed at exit
  return *a;
}

}  // namespace

STDAPI CoGetMalloc(DWORD dwMemContext, LPMALLOC* ppMalloc) {
  if (!ppMalloc) return E_INVALIDARG;
  if (dwMemContext != MEMCTX_TASK) {
    *ppMalloc = nullptr;
    return E_INVALIDARG;
  }
  *ppMalloc = &Allocator();
  return S_OK;
}

STDAPI_(LPVOID) CoTaskMemAlloc(SIZE_T cb) { return Allocator().Alloc(cb); }
STDAPI_(LPVOID) CoTaskMemRealloc(LPVOID pv, SIZE_T cb) { return Allocator().Realloc(pv, cb); }
STDAPI_(void) CoTaskMemFree(LPVOID pv) { Allocator().Free(pv); }

// ---- Class objects ----

namespace {

struct Registration {
  DWORD cookie;
  CLSID clsid;
  IUnknown* object;
  DWORD flags;
  // Set once a single-use registration has been handed out; it stays in the table until revoked
  // but is skipped from then on.
  bool used;
};

struct ServerModule {
  HMODULE module;
  // Null when the module does not export DllCanUnloadNow; CoFreeUnusedLibraries then keeps the
  // module loaded.
  LPFNCANUNLOADNOW canUnload;
};

struct ClassTable {
  // Recursive because foreign code runs while it is held, such as AddRef and DllCanUnloadNow, and
  // may call back into these functions on the same thread.
  std::recursive_mutex mu;
  std::vector<Registration> registrations;
  DWORD nextCookie = 1;
  std::vector<ServerModule> modules;
};

ClassTable& Classes() {
  static ClassTable* t = new ClassTable;
  return *t;
}

std::string Narrow(const OLECHAR* s) {
  std::string out;
  for (; *s; ++s) out += char(*s < 0x80 ? *s : '?');
  return out;
}

// The module named by HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32. A name without a folder is taken
// from the program's folder: never from the current directory, where a planted file could stand in.
HRESULT LoadServer(REFCLSID rclsid, LPFNGETCLASSOBJECT* entry) {
  OLECHAR text[kGuidChars + 1];
  FormatGuid(rclsid, text);
  std::string key = "CLSID\\" + Narrow(text) + "\\InprocServer32";
  char value[MAX_PATH + 1] = {};
  // One byte less than the buffer, so the zeroed last byte still ends the text when the value
  // fills the rest.
  LONG size = sizeof value - 1;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), value, &size) != ERROR_SUCCESS || !value[0])
    return REGDB_E_CLASSNOTREG;
  std::string path = value;
  // A colon counts as a folder too, so a name with a drive letter is used as written.
  bool hasFolder = path.find_first_of("\\/:") != std::string::npos;
  if (!hasFolder) {
    char program[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
    std::string folder(program, n);
    size_t slash = folder.find_last_of("\\/");
    if (slash == std::string::npos) return CO_E_DLLNOTFOUND;
    // The slash is kept: for a program C:\App\main.exe and the value srv.dll the path is
    // C:\App\srv.dll.
    path = folder.substr(0, slash + 1) + path;
  }
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) return CO_E_DLLNOTFOUND;
  auto get = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
  if (!get) {
    FreeLibrary(module);
    return CO_E_ERRORINDLL;
  }
  auto canUnload = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module, "DllCanUnloadNow"));
  ClassTable& t = Classes();
  std::lock_guard<std::recursive_mutex> lock(t.mu);
  bool known = false;
  // LoadLibraryA adds a reference on every call, even for a module already loaded. The surplus one
  // is dropped so that a single FreeLibrary later is enough to unload it.
  for (auto& m : t.modules)
    if (m.module == module) {
      known = true;
      FreeLibrary(module);  // one reference per module in the table
    }
  if (!known) t.modules.push_back({module, canUnload});
  *entry = get;
  return S_OK;
}

}  // namespace

STDAPI CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD dwClsContext, DWORD flags, LPDWORD lpdwRegister) {
  if (!pUnk || !lpdwRegister) return E_INVALIDARG;
  *lpdwRegister = 0;
  if (!pf::com::ThreadInitialized()) return CO_E_NOTINITIALIZED;
  if (!(dwClsContext & (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_HANDLER))) return E_INVALIDARG;
  ClassTable& t = Classes();
  std::lock_guard<std::recursive_mutex> lock(t.mu);
  pUnk->AddRef();
  // Cookies start at 1, which leaves the 0 stored above to mean that nothing was registered.
  DWORD cookie = t.nextCookie++;
  // The same class may be registered more than once; CoGetClassObject takes the first usable entry
  // in order of registration.
  t.registrations.push_back({cookie, rclsid, pUnk, flags, false});
  *lpdwRegister = cookie;
  return S_OK;
}

STDAPI CoRevokeClassObject(DWORD dwRegister) {
  IUnknown* object = nullptr;
  {
    ClassTable& t = Classes();
    std::lock_guard<std::recursive_mutex> lock(t.mu);
    for (auto it = t.registrations.begin(); it != t.registrations.end(); ++it)
      if (it->cookie == dwRegister) {
        object = it->object;
        t.registrations.erase(it);
        break;
      }
  }
  if (!object) return CO_E_OBJNOTREG;
  // Released after the lock is given up, since the last Release can run the object's own teardown
  // code.
  object->Release();
  return S_OK;
}

STDAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_INVALIDARG;
  *ppv = nullptr;
  if (!pf::com::ThreadInitialized()) return CO_E_NOTINITIALIZED;
  // In-process servers only: a class reachable only out of process is not registered here.
  if (!(dwClsContext & CLSCTX_INPROC)) return REGDB_E_CLASSNOTREG;
  IUnknown* found = nullptr;
  {
    ClassTable& t = Classes();
    std::lock_guard<std::recursive_mutex> lock(t.mu);
    // Registered objects come before the registry, so a program can supply a class without any
    // registry entry.
    for (auto& r : t.registrations) {
      if (!IsEqualGUID(r.clsid, rclsid) || (r.flags & REGCLS_SUSPENDED)) continue;
      if ((r.flags & (REGCLS_MULTIPLEUSE | REGCLS_MULTI_SEPARATE)) == 0) {
        if (r.used) continue;  // a single-use object serves one caller
        // Tested and set under the same lock, so two threads cannot both be given a single-use
        // object.
        r.used = true;
      }
      found = r.object;
      // This reference keeps the object alive if another thread revokes it between the unlock and
      // QueryInterface.
      found->AddRef();
      break;
    }
  }
  if (found) {
    // A failure here is final: the registry is not tried when a registered object lacks the
    // interface.
    HRESULT hr = found->QueryInterface(riid, ppv);
    found->Release();
    return hr;
  }
  LPFNGETCLASSOBJECT entry = nullptr;
  HRESULT hr = LoadServer(rclsid, &entry);
  if (FAILED(hr)) return hr;
  hr = entry(rclsid, riid, ppv);
  if (FAILED(hr)) *ppv = nullptr;
  return hr;
}

STDAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_INVALIDARG;
  *ppv = nullptr;
  // An aggregated object hands its outer object only its own unknown.
  if (pUnkOuter && !IsEqualGUID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(pUnkOuter, riid, ppv);
  // The factory was needed for this one call; the new object holds its own references.
  factory->Release();
  if (FAILED(hr)) *ppv = nullptr;
  return hr;
}

STDAPI_(void) CoFreeUnusedLibraries(void) {
  ClassTable& t = Classes();
  std::vector<HMODULE> unload;
  {
    std::lock_guard<std::recursive_mutex> lock(t.mu);
    for (auto it = t.modules.begin(); it != t.modules.end();) {
      // Modules are asked under the lock but collected and freed after it, because FreeLibrary
      // runs the module's own shutdown code.
      if (it->canUnload && it->canUnload() == S_OK) {
        unload.push_back(it->module);
        it = t.modules.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (HMODULE m : unload) FreeLibrary(m);
}
