// OLE documents: objects created, saved and loaded on storages, shared-menu descriptors on a
// frame window, accelerators offered to the container's frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comtest.h"
#include "pf/oledoc.h"

namespace {

// The tests call OLE's container-side functions against small fake COM objects and compare what
// those objects recorded. The class factory makes a DocObject for OleCreate or OleLoad, and the
// object appends calls to g_log, so their order can be checked as well as their results. NullSite
// counts references, which shows whether an object let go of its container. The menu tests send
// messages to a frame window and read g_commands to see which window got them. Both logs are
// globals that outlive a test, so the fixtures clear them in SetUp.
const CLSID kDocObject = {0x7b2d0001, 0x2222, 0x4333, {0x84, 0x44, 0x55, 0x55, 0x66, 0x66, 0x77, 0x01}};
const CLSID kUnregistered = {0x7b2d00ff, 0x2222, 0x4333, {0x84, 0x44, 0x55, 0x55, 0x66, 0x66, 0x77, 0xff}};

std::vector<std::string> g_log;

// An embeddable object that keeps a text in its storage's "Contents" stream and logs its calls.
struct DocObject final : IOleObject, IPersistStorage {
  ULONG refs = 1;
  std::string text;
  // Counted reference: taken in SetClientSite, dropped when the site is replaced or, at the
  // latest, in the destructor.
  IOleClientSite* site = nullptr;
  DWORD misc = 0;
  ~DocObject() {
    if (site) site->Release();
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    // Both bases derive from IUnknown, so a plain conversion would be ambiguous. COM also requires
    // the same pointer for repeated requests for IUnknown, hence the fixed choice of the
    // IOleObject side.
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IOleObject))
      return pf::com::Give(static_cast<IOleObject*>(this), ppv);
    if (IsEqualGUID(riid, IID_IPersistStorage) || IsEqualGUID(riid, IID_IPersist))
      return pf::com::Give(static_cast<IPersistStorage*>(this), ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count goes into a local because the return below runs after delete this, when refs is
    // gone.
    ULONG n = --refs;
    if (n == 0) {
      g_log.push_back("deleted");
      delete this;
    }
    return n;
  }
  // IOleObject
  HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* s) override {
    g_log.push_back(s ? "SetClientSite" : "SetClientSite(null)");
    // The new site is counted before the old one is released, so setting the same site again
    // cannot drop its count to zero in between.
    if (s) s->AddRef();
    if (site) site->Release();
    site = s;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** out) override {
    *out = site;
    if (site) site->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DoVerb(LONG, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return OLEOBJ_E_NOVERBS; }
  HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* c) override {
    *c = kDocObject;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { return OLE_S_USEREG; }
  HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* status) override {
    *status = misc;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }
  // IPersistStorage
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* c) override {
    *c = kDocObject;
    return S_OK;
  }
  // S_OK means changed and S_FALSE would mean unchanged, so the object reports that it needs
  // saving whenever it is asked.
  HRESULT STDMETHODCALLTYPE IsDirty() override { return S_OK; }
  // Sets the text in memory and writes nothing to the storage; that waits for Save. The storage
  // pointer is not kept, so HandsOffStorage has nothing to release.
  HRESULT STDMETHODCALLTYPE InitNew(IStorage*) override {
    g_log.push_back("InitNew");
    text = "new";
    return S_OK;
  }
  // When the stream cannot be opened, its error is returned and text stays as it was. Otherwise at
  // most 63 bytes are read, and the count received sets the length, since Save writes no
  // terminator.
  HRESULT STDMETHODCALLTYPE Load(IStorage* stg) override {
    g_log.push_back("Load");
    IStream* s = nullptr;
    HRESULT hr = stg->OpenStream(comtest::O(comtest::W("Contents")), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s);
    if (FAILED(hr)) return hr;
    char buf[64] = {};
    ULONG got = 0;
    s->Read(buf, sizeof buf - 1, &got);
    s->Release();
    text.assign(buf, got);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Save(IStorage* stg, BOOL) override {
    g_log.push_back("Save");
    IStream* s = nullptr;
    // STGM_CREATE replaces an existing stream, so a shorter text leaves no tail of a longer one
    // behind.
    HRESULT hr = stg->CreateStream(comtest::O(comtest::W("Contents")), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                   0, 0, &s);
    if (FAILED(hr)) return hr;
    s->Write(text.data(), (ULONG)text.size(), nullptr);
    s->Release();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SaveCompleted(IStorage*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE HandsOffStorage() override { return S_OK; }
};

// Copied into an object when the factory makes it, so a test has to set it before calling
// OleCreate or OleLoad.
DWORD g_nextMisc = 0;

// Lives as a member of the fixture, so its reference counts are constants and Release deletes
// nothing. TearDown revokes the registration before the fixture goes away.
struct DocFactory : IClassFactory {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return pf::com::Answer(this, riid, ppv, {&IID_IClassFactory});
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* obj = new DocObject;
    obj->misc = g_nextMisc;
    // A successful QueryInterface gives the caller a reference, and the Release takes back the one
    // from new. If the interface is not supported, that Release is the last one and logs
    // "deleted".
    HRESULT hr = obj->QueryInterface(riid, ppv);
    obj->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

// The count is real, but reaching zero deletes nothing, so tests can read refs after the object is
// gone: 1 means that the fixture alone still holds the site.
struct NullSite : IOleClientSite {
  ULONG refs = 1;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return pf::com::Answer(this, riid, ppv, {&IID_IOleClientSite});
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE SaveObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** c) override {
    *c = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }
};

class OleDocuments : public ::testing::Test {
 protected:
  // OLE comes first because the calls after it need COM initialised. A failed ASSERT skips the
  // test body, but TearDown still runs, hence its null checks.
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    ASSERT_EQ(S_OK, CoRegisterClassObject(kDocObject, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie));
    ASSERT_EQ(S_OK, CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes));
    ASSERT_EQ(S_OK, StgCreateDocfileOnILockBytes(bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root));
    g_log.clear();
    g_nextMisc = 0;
  }
  void TearDown() override {
    // The docfile is built on bytes, so it goes first, and both are released while OLE is still
    // initialised.
    if (root) root->Release();
    if (bytes) bytes->Release();
    CoRevokeClassObject(cookie);
    OleUninitialize();
  }
  // The caller releases the result. ASSERT cannot leave a function that returns a value, so EXPECT
  // is used and a failure yields null.
  IStorage* Sub(const char* name) {
    IStorage* s = nullptr;
    EXPECT_EQ(S_OK, root->CreateStorage(comtest::O(comtest::W(name)), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                        0, 0, &s));
    return s;
  }
  DocFactory factory;
  DWORD cookie = 0;
  ILockBytes* bytes = nullptr;
  IStorage* root = nullptr;
  NullSite site;
};

TEST_F(OleDocuments, CreateSaveAndLoadAnObjectOnItsStorage) {
  IStorage* item = Sub("Item 1");
  IOleObject* obj = nullptr;
  ASSERT_EQ(S_OK, OleCreate(kDocObject, IID_IOleObject, OLERENDER_DRAW, nullptr, &site, item, reinterpret_cast<void**>(&obj)));
  // With misc at 0 the object does not ask for its site first, so the storage is initialised
  // before the site is set.
  EXPECT_EQ((std::vector<std::string>{"InitNew", "SetClientSite"}), g_log);
  CLSID written{};
  ASSERT_EQ(S_OK, ReadClassStg(item, &written));
  EXPECT_TRUE(IsEqualGUID(written, kDocObject));
  // DocObject does not answer IRunnableObject, so it counts as running once it exists and OleRun
  // has nothing to start.
  EXPECT_TRUE(OleIsRunning(obj));
  EXPECT_EQ(S_OK, OleRun(obj));

  // The cast works because an in-process object is handed out directly here, not through a proxy.
  // The text differs from the "new" of InitNew, so finding it after OleLoad proves that it came
  // from the stream.
  static_cast<DocObject*>(obj)->text = "lines 3";
  IPersistStorage* ps = nullptr;
  ASSERT_EQ(S_OK, obj->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&ps)));
  EXPECT_EQ(S_OK, OleSave(ps, item, TRUE));
  ps->Release();
  obj->SetClientSite(nullptr);
  obj->Release();
  EXPECT_EQ("deleted", g_log.back());
  EXPECT_EQ(1u, site.refs);

  // An object that asks for its site first gets it before its storage.
  g_log.clear();
  g_nextMisc = OLEMISC_SETCLIENTSITEFIRST;
  ASSERT_EQ(S_OK, OleLoad(item, IID_IOleObject, &site, reinterpret_cast<void**>(&obj)));
  EXPECT_EQ((std::vector<std::string>{"SetClientSite", "Load"}), g_log);
  EXPECT_EQ("lines 3", static_cast<DocObject*>(obj)->text);
  obj->SetClientSite(nullptr);
  obj->Release();
  item->Release();
}

// The steps share one storage, so their order matters: OleLoad expects no class because the calls
// before it failed without writing one.
TEST_F(OleDocuments, CreationFailuresLeaveNothingBehind) {
  IStorage* item = Sub("Item 2");
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(REGDB_E_CLASSNOTREG, OleCreate(kUnregistered, IID_IOleObject, OLERENDER_DRAW, nullptr, &site, item, &out));
  EXPECT_EQ(nullptr, out);
  CLSID written{};
  // The result is not checked: if no class is read, written keeps its zeros, and those equal
  // CLSID_NULL.
  ReadClassStg(item, &written);
  EXPECT_TRUE(IsEqualGUID(written, CLSID_NULL)) << "the storage names no class of an object that was never made";
  EXPECT_EQ(DV_E_FORMATETC, OleCreate(kDocObject, IID_IOleObject, OLERENDER_FORMAT, nullptr, &site, item, &out));
  EXPECT_EQ(E_INVALIDARG, OleCreate(kDocObject, IID_IOleObject, OLERENDER_DRAW, nullptr, &site, nullptr, &out));
  // Loading a storage without a class, or one whose object lacks the interface asked for.
  EXPECT_EQ(REGDB_E_CLASSNOTREG, OleLoad(item, IID_IOleObject, &site, &out));
  // Cleared so that the "deleted" checked below can come from the next call alone.
  g_log.clear();
  EXPECT_EQ(E_NOINTERFACE, OleCreate(kDocObject, IID_IViewObject2, OLERENDER_DRAW, nullptr, &site, item, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ("deleted", g_log.back());
  EXPECT_EQ(1u, site.refs) << "the object that was let go still held the site";
  item->Release();
}

// ---- Shared menus and accelerators ----

std::vector<std::string> g_commands;
HWND g_frame = nullptr;

// One procedure serves both windows and logs by window: "object:201" means that command 201
// arrived at the object's window.
LRESULT CALLBACK MenuTestProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  std::string name = h == g_frame ? "frame" : "object";
  if (msg == WM_COMMAND) g_commands.push_back(name + ":" + std::to_string(LOWORD(wp)));
  if (msg == WM_INITMENUPOPUP) g_commands.push_back(name + ":popup");
  return DefWindowProcA(h, msg, wp, lp);
}

// Keeps the ids passed to TranslateAccelerator and otherwise gives fixed answers. The test makes
// it on the stack, so its reference counts are constants.
struct RecordingFrame : IOleInPlaceFrame {
  std::vector<WORD> commands;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return pf::com::Answer(this, riid, ppv, {&IID_IOleWindow, &IID_IOleInPlaceUIWindow, &IID_IOleInPlaceFrame});
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetWindow(HWND*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD id) override {
    commands.push_back(id);
    return S_OK;
  }
};

class SharedMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = MenuTestProc;
    wc.lpszClassName = "OleMenuTest";
    RegisterClassA(&wc);
    frame = CreateWindowExA(0, "OleMenuTest", "frame", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    g_frame = frame;
    object = CreateWindowExA(0, "OleMenuTest", "object", WS_CHILD, 0, 0, 100, 100, frame, nullptr, nullptr, nullptr);
    // File (the container's group 0), Edit and View (the object's group 1), Window (group 2).
    shared = CreateMenu();
    const char* names[] = {"&File", "&Edit", "&View", "&Window"};
    for (int i = 0; i < 4; ++i) {
      HMENU pop = CreatePopupMenu();
      // The ids give popup and level: for Edit, i is 1, so its own item is 201 and the one a level
      // deeper is 202.
      AppendMenuA(pop, MF_STRING, 100 * (i + 1) + 1, "item");
      HMENU deeper = CreatePopupMenu();
      AppendMenuA(deeper, MF_STRING, 100 * (i + 1) + 2, "deeper");
      AppendMenuA(pop, MF_POPUP, reinterpret_cast<UINT_PTR>(deeper), "more");
      AppendMenuA(shared, MF_POPUP, reinterpret_cast<UINT_PTR>(pop), names[i]);
    }
    // From here the menu belongs to the frame window, so DestroyWindow in TearDown destroys it
    // with its submenus. The child window goes the same way.
    SetMenu(frame, shared);
    g_commands.clear();
  }
  void TearDown() override {
    DestroyWindow(frame);
    UnregisterClassA("OleMenuTest", nullptr);
  }
  // A zero high word and a zero lParam mark a menu choice. SendMessageA returns after the message
  // is handled, so the log is complete by then.
  void Command(UINT id) { SendMessageA(frame, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  HWND frame = nullptr, object = nullptr;
  HMENU shared = nullptr;
};

TEST_F(SharedMenus, CommandsOfTheObjectsGroupsGoToTheObjectsWindow) {
  // The six groups alternate between container and object. Here group 0 takes position 0 of the
  // menu bar, group 1 positions 1 and 2, and group 2 position 3.
  OLEMENUGROUPWIDTHS widths = {{1, 2, 1, 0, 0, 0}};
  HOLEMENU desc = OleCreateMenuDescriptor(shared, &widths);
  ASSERT_NE(nullptr, desc);
  ASSERT_EQ(S_OK, OleSetMenuDescriptor(desc, frame, object, nullptr, nullptr));
  Command(101);  // File > item
  Command(201);  // Edit > item
  // 302 sits in a popup inside View, so the lookup has to go below the top level to find whose it
  // is.
  Command(302);  // View > more > deeper
  Command(402);  // Window > more > deeper
  Command(999);  // on no menu: the frame's
  SendMessageA(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(GetSubMenu(shared, 1)), MAKELPARAM(1, FALSE));
  SendMessageA(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(GetSubMenu(shared, 0)), MAKELPARAM(0, FALSE));
  EXPECT_EQ((std::vector<std::string>{"frame:101", "object:201", "object:302", "frame:402", "frame:999", "object:popup",
                                      "frame:popup"}),
            g_commands);

  // Taken off: everything is the frame's again; the descriptor can be destroyed once.
  g_commands.clear();
  // A null descriptor takes the routing off the frame, and this comes before the destroy call so
  // that the frame is not left with a dead handle.
  ASSERT_EQ(S_OK, OleSetMenuDescriptor(nullptr, frame, nullptr, nullptr, nullptr));
  Command(201);
  EXPECT_EQ((std::vector<std::string>{"frame:201"}), g_commands);
  EXPECT_EQ(S_OK, OleDestroyMenuDescriptor(desc));
  EXPECT_EQ(E_INVALIDARG, OleDestroyMenuDescriptor(desc));

  // Widths naming more items than the menu has describe nothing.
  OLEMENUGROUPWIDTHS tooMany = {{1, 9, 0, 0, 0, 0}};
  // The widths add up to 10, and the bar has 4 popups.
  EXPECT_EQ(nullptr, OleCreateMenuDescriptor(shared, &tooMany));
}

TEST_F(SharedMenus, AcceleratorsOfTheFramesTableGoToTheFrame) {
  // Without FVIRTKEY the entries are characters, to be matched against WM_CHAR and not against key
  // codes.
  ACCEL entries[] = {{0, 'n', 57600}, {0, 'q', 57665}};
  HACCEL table = CreateAcceleratorTableA(entries, 2);
  ASSERT_NE(nullptr, table);
  RecordingFrame recorder;
  OLEINPLACEFRAMEINFO info{sizeof(OLEINPLACEFRAMEINFO), FALSE, frame, table, 2};
  MSG n{frame, WM_CHAR, 'n', 0, 0, {0, 0}};
  MSG x{frame, WM_CHAR, 'x', 0, 0, {0, 0}};
  // A key going up is not a character message, so it matches nothing even though q is in the
  // table.
  MSG up{frame, WM_KEYUP, 'Q', 0, 0, {0, 0}};
  EXPECT_EQ(S_OK, OleTranslateAccelerator(&recorder, &info, &n));
  EXPECT_EQ(S_FALSE, OleTranslateAccelerator(&recorder, &info, &x));
  EXPECT_EQ(S_FALSE, OleTranslateAccelerator(&recorder, &info, &up));
  EXPECT_EQ((std::vector<WORD>{57600}), recorder.commands);
  WORD cmd = 0;
  MSG q{frame, WM_CHAR, 'q', 0, 0, {0, 0}};
  EXPECT_TRUE(IsAccelerator(table, 2, &q, &cmd));
  EXPECT_EQ(57665, cmd);
  // A count of 0 leaves no entries to search. After the table is destroyed, its handle matches
  // nothing either.
  EXPECT_FALSE(IsAccelerator(table, 0, &q, &cmd));
  DestroyAcceleratorTable(table);
  EXPECT_FALSE(IsAccelerator(table, 2, &q, &cmd));
}

}  // namespace
