// The runtime's object rules, start counts, GUID texts, the task allocator and the class table.
#include <gtest/gtest.h>

#include <string>

#include "pf/com.h"
#include "comtest.h"
#include "pftest.h"

namespace {

using comtest::N;
using comtest::O;
using comtest::W;

// Scope guard for tests that need COM started on their thread. SUCCEEDED also takes S_FALSE, so a
// thread that is already started still passes. The destructor balances the start even when an
// ASSERT leaves the test early, which keeps the thread's start count right for the tests that
// follow.
struct ComThread {
  ComThread() { EXPECT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
  ~ComThread() { CoUninitialize(); }
};

// These three ids differ only in their last byte, so a comparison that stopped short of the full
// 16 bytes would mix them up.
const IID kIID_IA = {0x11111111, 0x2222, 0x4333, {0x84, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x01}};
const IID kIID_IB = {0x11111111, 0x2222, 0x4333, {0x84, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x02}};
const CLSID kLocal = {0x11111111, 0x2222, 0x4333, {0x84, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x10}};
// This class and kIID_ICounter are created from the separate module pfcomtest_server, so both
// values must stay equal to the ones that module answers to.
const CLSID kServerClass = {0x5A1B2C3D, 0x0001, 0x4000, {0x80, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};
const IID kIID_ICounter = {0x5A1B2C3D, 0x0002, 0x4000, {0x80, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};

struct IA : IUnknown {
  virtual int STDMETHODCALLTYPE A() = 0;
};
struct IB : IUnknown {
  virtual int STDMETHODCALLTYPE B() = 0;
};
// Called across the module boundary through its virtual table: Next must stay the first method
// after the three of IUnknown, with the same signature as in the server.
struct ICounter : IUnknown {
  virtual int STDMETHODCALLTYPE Next() = 0;
};

// An object with a main interface and a nested part for the second, as the class library builds
// them; with an outer unknown it is aggregated and every part delegates to the outer object.
class TwoFaced final : public IUnknown {
 public:
  // The members are built in declaration order, a_ and b_ before outer_, so the parts start with
  // this as owner and get the real one in the body, once outer_ is set. The outer pointer is
  // stored without AddRef: a counted one would make outer and inner keep each other alive.
  explicit TwoFaced(IUnknown* outer, int* alive) : a_(this), b_(this), outer_(outer ? outer : this), alive_(alive) {
    ++*alive_;
    a_.SetOwner(outer_);
    b_.SetOwner(outer_);
  }
  ~TwoFaced() { --*alive_; }
  // This is the object's own unknown, which does not delegate even when aggregated. Asking for
  // IUnknown returns this and raises refs_; asking for IA or IB returns a part, whose AddRef lands
  // on the owner instead.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualGUID(riid, IID_IUnknown)) return pf::com::Give(this, ppv);
    if (IsEqualGUID(riid, kIID_IA)) return pf::com::Give(&a_, ppv);
    if (IsEqualGUID(riid, kIID_IB)) return pf::com::Give(&b_, ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because refs_ is gone once the object has deleted itself.
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  ULONG refs() const { return refs_; }

 private:
  // The part supplies A alone. Its three IUnknown methods come from DelegatingPart and go to the
  // owner set in the constructor, so the part has no count or lifetime of its own.
  struct PartA : pf::com::DelegatingPart<IA> {
    using DelegatingPart::DelegatingPart;
    int STDMETHODCALLTYPE A() override { return 1; }
  } a_;
  struct PartB : pf::com::DelegatingPart<IB> {
    using DelegatingPart::DelegatingPart;
    int STDMETHODCALLTYPE B() override { return 2; }
  } b_;
  IUnknown* outer_;
  int* alive_;
  // The creator holds the first reference, so whoever calls new must call Release once.
  ULONG refs_ = 1;
};

// The count runs 1 after new, 2 with a, 3 with b, 5 with both unknowns, back to 3, then 1 and 0.
// The alive counter shows that the destructor ran at the last Release and not before.
TEST(ComObjects, QueryAddsAReferenceIdentityHoldsAndRefusalNullsTheOutPointer) {
  int alive = 0;
  auto* obj = new TwoFaced(nullptr, &alive);
  IA* a = nullptr;
  ASSERT_EQ(S_OK, obj->QueryInterface(kIID_IA, reinterpret_cast<void**>(&a)));
  EXPECT_EQ(2u, obj->refs());
  EXPECT_EQ(1, a->A());
  IB* b = nullptr;
  // The second interface is asked for through the first, which shows that a part's query reaches
  // the whole object and not just the part.
  ASSERT_EQ(S_OK, a->QueryInterface(kIID_IB, reinterpret_cast<void**>(&b)));
  EXPECT_EQ(3u, obj->refs());
  EXPECT_EQ(2, b->B());
  // The unknown reached from either part is the same pointer.
  IUnknown *u1 = nullptr, *u2 = nullptr;
  a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u1));
  b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u2));
  EXPECT_EQ(u1, u2);
  EXPECT_EQ(static_cast<IUnknown*>(obj), u1);
  u1->Release();
  u2->Release();
  // The pointer starts non-null so that the check below proves the refused query wrote null to it.
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NOINTERFACE, b->QueryInterface(kLocal, &none));
  EXPECT_EQ(nullptr, none);
  EXPECT_EQ(3u, obj->refs());
  a->Release();
  b->Release();
  EXPECT_EQ(1, alive);
  obj->Release();
  EXPECT_EQ(0, alive);
}

TEST(ComObjects, AggregatedPartsCountOnTheOuterObject) {
  int outerAlive = 0, innerAlive = 0;
  auto* outer = new TwoFaced(nullptr, &outerAlive);
  auto* inner = new TwoFaced(outer, &innerAlive);
  IA* a = nullptr;
  // The query goes to the inner object's own unknown, which picks the inner a_; the reference that
  // comes with it is taken through the part and so counts on the outer.
  ASSERT_EQ(S_OK, inner->QueryInterface(kIID_IA, reinterpret_cast<void**>(&a)));
  EXPECT_EQ(1u, inner->refs());  // the part's reference went to the outer object
  EXPECT_EQ(2u, outer->refs());
  IUnknown* u = nullptr;
  // Asked through the part, the same kind of query is answered by the outer object, so a client
  // holding a cannot tell that there is an inner object.
  a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u));
  EXPECT_EQ(static_cast<IUnknown*>(outer), u);  // the identity is the outer object's
  EXPECT_EQ(3u, outer->refs());
  u->Release();
  a->Release();
  EXPECT_EQ(1u, outer->refs());
  outer->Release();
  EXPECT_EQ(0, outerAlive);
  EXPECT_EQ(1, innerAlive);  // the outer object's owner releases the inner unknown itself
  inner->Release();
  EXPECT_EQ(0, innerAlive);
}

// The first line expects S_OK, so the thread must arrive here with no start outstanding. The count
// goes 1, 2, stays 2 on the refused mode, then 3 with OleInitialize, and the first three stops
// bring it back to 0.
TEST(ComStart, CountsPerThreadAndOnlySingleThreadedApartments) {
  EXPECT_EQ(S_OK, CoInitialize(nullptr));
  EXPECT_EQ(S_FALSE, CoInitialize(nullptr));
  // A refused start adds nothing to the count and so must not be paired with CoUninitialize.
  EXPECT_EQ(RPC_E_CHANGED_MODE, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  EXPECT_EQ(S_FALSE, OleInitialize(nullptr));
  OleUninitialize();
  CoUninitialize();
  CoUninitialize();
  CoUninitialize();  // one too many: harmless
  void* p = nullptr;
  EXPECT_EQ(CO_E_NOTINITIALIZED, CoCreateInstance(kLocal, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p));
  // With no start outstanding there is no mode to conflict with, so the multithreaded request is
  // refused as a bad argument and not as a changed mode.
  EXPECT_EQ(E_INVALIDARG, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
}

TEST(ComGuids, TextsMatchPythonsUuidAndMalformedTextIsRefused) {
  GUID g[4];
  std::string texts;
  for (GUID& x : g) {
    ASSERT_EQ(S_OK, CoCreateGuid(&x));
    LPOLESTR s = nullptr;
    ASSERT_EQ(S_OK, StringFromCLSID(x, &s));
    texts += N(s) + " ";
    // A GUID text has 38 characters: two braces, 32 hex digits and four hyphens. With the
    // terminator that makes 39, which is also the count StringFromGUID2 returns.
    OLECHAR buf[39];
    EXPECT_EQ(39, StringFromGUID2(x, buf, 39));
    EXPECT_EQ(N(s), N(buf));
    CLSID back;
    EXPECT_EQ(S_OK, CLSIDFromString(s, &back));
    EXPECT_TRUE(IsEqualGUID(x, back));
    // StringFromCLSID hands out task memory that the caller owns.
    CoTaskMemFree(s);
  }
  EXPECT_FALSE(IsEqualGUID(g[0], g[1]));
  // One element short: there is no room for the terminator, and the answer is 0 instead of a cut
  // text.
  OLECHAR small[38];
  EXPECT_EQ(0, StringFromGUID2(g[0], small, 38));
  if (!pftest::HaveTool("python3")) GTEST_SKIP() << "python3 is not installed";
  // Python reads each text as a UUID, says it is version 4 of the standard variant, and prints it
  // back in the same form.
  std::vector<std::string> argv = {"python3", "-c",
                                   "import sys, uuid\n"
                                   "for t in sys.argv[1:]:\n"
                                   "  u = uuid.UUID(t)\n"
                                   "  print('{' + str(u).upper() + '}', u.version, u.variant == uuid.RFC_4122)\n"};
  // With -c, Python puts "-c" itself in sys.argv[0], so the texts start at index 1, where the
  // script's slice begins.
  for (auto& w : pftest::Words(texts)) argv.push_back(w);
  pftest::RunResult r = pftest::Run(argv);
  ASSERT_TRUE(r.ok());
  std::string want;
  // Python's print puts one space between its arguments, which gives lines of the form "{...} 4
  // True".
  for (auto& w : pftest::Words(texts)) want += w + " 4 True\n";
  EXPECT_EQ(want, r.out);
  // A fixed value, byte for byte as the platform lays it out.
  const GUID known = {0x654B6C20, 0x0DAE, 0x101B, {0xAF, 0xE9, 0x04, 0x02, 0x1C, 0x00, 0x70, 0x02}};
  OLECHAR buf[39];
  StringFromGUID2(known, buf, 39);
  EXPECT_EQ("{654B6C20-0DAE-101B-AFE9-04021C007002}", N(buf));
  CLSID lower;
  // Hex digits are read in either case, though the texts produced above are upper case.
  EXPECT_EQ(S_OK, CLSIDFromString(O(W("{654b6c20-0dae-101b-afe9-04021c007002}")), &lower));
  EXPECT_TRUE(IsEqualGUID(known, lower));
  // Among the refused texts are one without braces, one a digit short, one a digit long, one with
  // a plus for a hyphen, one with G as a digit and one without the closing brace. CLSIDFromString
  // and IIDFromString must agree on every entry.
  for (const char* bad : {"", "654B6C20-0DAE-101B-AFE9-04021C007002", "{654B6C20-0DAE-101B-AFE9-04021C00700}",
                          "{654B6C20-0DAE-101B-AFE9-04021C0070022}", "{654B6C20+0DAE-101B-AFE9-04021C007002}",
                          "{654B6C2G-0DAE-101B-AFE9-04021C007002}", "{654B6C20-0DAE-101B-AFE9-04021C007002"}) {
    CLSID c;
    EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromString(O(W(bad)), &c)) << bad;
    IID i;
    EXPECT_EQ(CO_E_CLASSSTRING, IIDFromString(O(W(bad)), &i)) << bad;
  }
}

TEST(ComTaskAllocator, OneAllocatorForTheProcessAcrossModules) {
  IMalloc *m1 = nullptr, *m2 = nullptr;
  ASSERT_EQ(S_OK, CoGetMalloc(MEMCTX_TASK, &m1));
  ASSERT_EQ(S_OK, CoGetMalloc(MEMCTX_TASK, &m2));
  EXPECT_EQ(m1, m2);
  EXPECT_EQ(E_INVALIDARG, CoGetMalloc(2, &m2));
  void* p = m1->Alloc(10);
  // GetSize must give the size asked for, 10, and not a figure rounded up to the heap's block
  // size.
  EXPECT_EQ(10u, m1->GetSize(p));
  EXPECT_EQ(1, m1->DidAlloc(p));
  int local = 0;
  EXPECT_EQ(0, m1->DidAlloc(&local));
  // Growing from 10 to 5000 bytes may move the block, so p has to take the returned address.
  p = CoTaskMemRealloc(p, 5000);
  EXPECT_EQ(5000u, m1->GetSize(p));
  CoTaskMemFree(p);
  CoTaskMemFree(nullptr);
  m1->Release();

  // A text allocated by a module is freed here, and one allocated here is freed by the module.
  HMODULE server = LoadLibraryA("pfcomtest_server.DLL");
  ASSERT_NE(nullptr, server);
  // The compiler cannot check these casts: both signatures must match what the module exports.
  auto alloc = reinterpret_cast<void* (*)(const char*)>(GetProcAddress(server, "TestAllocText"));
  auto freeIt = reinterpret_cast<void (*)(void*)>(GetProcAddress(server, "TestFree"));
  ASSERT_TRUE(alloc && freeIt);
  char* text = static_cast<char*>(alloc("undo"));
  EXPECT_STREQ("undo", text);
  // Four letters and the terminator make 5. The allocator was released above, so it is fetched
  // again here, and a failed fetch yields 0 and fails the comparison.
  EXPECT_EQ(5u, CoGetMalloc(MEMCTX_TASK, &m1) == S_OK ? m1->GetSize(text) : 0);
  CoTaskMemFree(text);
  // The address serves only as a value to look up. It was known while the text lived and is
  // unknown now, so the module's block belonged to this same allocator.
  EXPECT_EQ(0, m1->DidAlloc(text));
  void* mine = CoTaskMemAlloc(32);
  freeIt(mine);
  EXPECT_EQ(0, m1->DidAlloc(mine));
  FreeLibrary(server);
}

// A factory that lives on a test's stack: Release counts down but does not delete, so refs can be
// read after the runtime has let go.
class LocalFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IClassFactory)) return pf::com::Give(this, ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  // The new object starts with one reference and the query adds the caller's, so Release drops the
  // creator's; if the query failed, that Release destroys the object. With an outer object, IA's
  // reference would count on the outer and this Release would destroy the inner one under the
  // caller, which is why aggregation must ask for IUnknown.
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    ++made;
    auto* obj = new TwoFaced(outer, &alive);
    HRESULT hr = obj->QueryInterface(riid, ppv);
    obj->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
  ULONG refs = 1;
  int made = 0;
  int alive = 0;
};

TEST(ComClasses, RegisteredObjectsFirstSingleUseServesOnceRevokeReleases) {
  ComThread com;
  LocalFactory f;
  DWORD multi = 0, single = 0;
  ASSERT_EQ(S_OK, CoRegisterClassObject(kLocal, &f, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &multi));
  // One reference is the test's own and one is held by the class table until the registration is
  // revoked.
  EXPECT_EQ(2u, f.refs);
  IA* a = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(kLocal, nullptr, CLSCTX_INPROC_SERVER, kIID_IA, reinterpret_cast<void**>(&a)));
  EXPECT_EQ(1, a->A());
  a->Release();
  EXPECT_EQ(0, f.alive);
  ASSERT_EQ(S_OK, CoCreateInstance(kLocal, nullptr, CLSCTX_ALL, kIID_IA, reinterpret_cast<void**>(&a)));
  a->Release();
  EXPECT_EQ(2, f.made);
  // Aggregation: the outer object asks for the inner's unknown only.
  int outerAlive = 0;
  auto* outer = new TwoFaced(nullptr, &outerAlive);
  void* p = reinterpret_cast<void*>(1);
  // The factory has no such check, so this answer comes from CoCreateInstance itself.
  EXPECT_EQ(CLASS_E_NOAGGREGATION, CoCreateInstance(kLocal, outer, CLSCTX_INPROC_SERVER, kIID_IA, &p));
  EXPECT_EQ(nullptr, p);
  IUnknown* inner = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(kLocal, outer, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&inner)));
  // The inner object goes first because its pointer to the outer is not counted.
  inner->Release();
  outer->Release();
  EXPECT_EQ(S_OK, CoRevokeClassObject(multi));
  EXPECT_EQ(1u, f.refs);
  EXPECT_EQ(CO_E_OBJNOTREG, CoRevokeClassObject(multi));

  ASSERT_EQ(S_OK, CoRegisterClassObject(kLocal, &f, CLSCTX_INPROC_SERVER, REGCLS_SINGLEUSE, &single));
  IClassFactory* got = nullptr;
  EXPECT_EQ(S_OK, CoGetClassObject(kLocal, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&got)));
  got->Release();
  // The one use was spent by the call above, so the class is no longer found. Its cookie stays
  // valid, and the revoke below still succeeds and gives back the table's reference.
  EXPECT_EQ(REGDB_E_CLASSNOTREG,
            CoGetClassObject(kLocal, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&got)));
  EXPECT_EQ(S_OK, CoRevokeClassObject(single));
  EXPECT_EQ(1u, f.refs);
}

TEST(ComClasses, UnregisteredAndOutOfProcessClassesAreNotRegistered) {
  ComThread com;
  LocalFactory f;
  DWORD cookie = 0;
  // The class is registered in process, so the two refusals below come from the context asked for
  // and not from an unknown id.
  ASSERT_EQ(S_OK, CoRegisterClassObject(kLocal, &f, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie));
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(kLocal, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &p));
  EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(kLocal, nullptr, CLSCTX_REMOTE_SERVER, IID_IUnknown, &p));
  EXPECT_EQ(nullptr, p);
  CoRevokeClassObject(cookie);
  const CLSID nobody = {0x0BADF00D, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(nobody, nullptr, CLSCTX_ALL, IID_IUnknown, &p));
}

// Writes the default value of CLSID\{...}\InprocServer32, the key where COM looks up an in-process
// server. The length leaves out the terminator. ASSERT needs a function returning void, and a
// failure leaves this helper but not the calling test.
void SetServerKey(const CLSID& clsid, const char* module) {
  OLECHAR text[39];
  StringFromGUID2(clsid, text, 39);
  std::string key = "CLSID\\" + N(text) + "\\InprocServer32";
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, module, DWORD(strlen(module))));
}

TEST(ComClasses, RegistryServerLoadsAndUnloadsWhenUnused) {
  ComThread com;
  SetServerKey(kServerClass, "pfcomtest_server.DLL");  // no folder: the program's folder
  ICounter* c = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(kServerClass, nullptr, CLSCTX_INPROC_SERVER, kIID_ICounter, reinterpret_cast<void**>(&c)));
  // Each counter object starts on its own: c gives 101 and then 102, while c2, made later from the
  // same module, gives 101 again.
  EXPECT_EQ(101, c->Next());
  EXPECT_NE(nullptr, GetModuleHandleA("pfcomtest_server"));
  CoFreeUnusedLibraries();  // an object is alive: the module stays
  EXPECT_EQ(102, c->Next());
  ICounter* c2 = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(kServerClass, nullptr, CLSCTX_INPROC_SERVER, kIID_ICounter, reinterpret_cast<void**>(&c2)));
  EXPECT_EQ(101, c2->Next());
  c2->Release();
  // Both objects must be gone before the next call, since a living one keeps the module loaded, as
  // the earlier call showed.
  c->Release();
  CoFreeUnusedLibraries();
  EXPECT_EQ(nullptr, GetModuleHandleA("pfcomtest_server"));

  // A class the module does not serve, and a module that is not there.
  const CLSID other = {0x5A1B2C3D, 0x0009, 0x4000, {0x80, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};
  SetServerKey(other, "pfcomtest_server.DLL");
  void* p = nullptr;
  // Here the module loads but does not know the class. The missing file further down gives a
  // different code, so callers can tell the two failures apart.
  EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, CoCreateInstance(other, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p));
  const CLSID missing = {0x5A1B2C3D, 0x000A, 0x4000, {0x80, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};
  SetServerKey(missing, "nosuchserver.DLL");
  EXPECT_EQ(CO_E_DLLNOTFOUND, CoCreateInstance(missing, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p));
  CoFreeUnusedLibraries();
}

}  // namespace
