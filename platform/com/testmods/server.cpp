// Test module "pfcomtest_server": an in-process server of one class whose objects count themselves;
// DllCanUnloadNow answers S_OK once no object and no lock is left.
#include <atomic>

#include "pf/com.h"

namespace {

const CLSID kClass = {0x5A1B2C3D, 0x0001, 0x4000, {0x80, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};
const IID kIID_ICounter = {0x5A1B2C3D, 0x0002, 0x4000, {0x80, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};
// Raised and lowered by Counter's constructor and destructor, so it follows object lifetimes
// rather than reference counts.
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

// Next sits in the vtable slot after the three IUnknown methods; callers compiled against this
// layout depend on that order.
struct ICounter : IUnknown {
  virtual int STDMETHODCALLTYPE Next() = 0;
};

class Counter final : public ICounter {
 public:
  Counter() { ++g_objects; }
  ~Counter() { --g_objects; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, kIID_ICounter)) return pf::com::Give(this, ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because refs_ no longer exists after delete this.
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  int STDMETHODCALLTYPE Next() override { return ++value_; }

 private:
  // Starts at 1: the creator owns a reference, which CreateInstance gives back.
  ULONG refs_ = 1;
  // Pre-incremented per object, so the first Next on each Counter returns 101.
  int value_ = 100;
};

class Factory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IClassFactory)) return pf::com::Give(this, ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The factory is a static object, so the counts are constants and Release never deletes it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* c = new Counter;
    HRESULT hr = c->QueryInterface(riid, ppv);
    // Drops the creation reference. After a successful QueryInterface the caller's reference
    // remains; after a failed one the count goes from 1 to 0 and the Counter is deleted.
    c->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    lock ? ++g_locks : --g_locks;
    return S_OK;
  }
};

Factory g_factory;

}  // namespace

extern "C" PFAPI HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  *ppv = nullptr;
  if (!IsEqualGUID(rclsid, kClass)) return CLASS_E_CLASSNOTAVAILABLE;
  // An unsupported riid yields E_NOINTERFACE and a null *ppv.
  return g_factory.QueryInterface(riid, ppv);
}

extern "C" PFAPI HRESULT DllCanUnloadNow() { return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE; }

// A block of task memory allocated here, to be freed by the caller.
extern "C" PFAPI void* TestAllocText(const char* text) {
  size_t n = 0;
  while (text[n]) ++n;
  auto* p = static_cast<char*>(CoTaskMemAlloc(n + 1));
  // The bound i <= n copies the terminator too: "ab" gives n = 2 and three bytes.
  for (size_t i = 0; i <= n; ++i) p[i] = text[i];
  return p;
}
extern "C" PFAPI void TestFree(void* p) { CoTaskMemFree(p); }
