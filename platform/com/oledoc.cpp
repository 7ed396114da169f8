// OLE documents in one process: creating and loading objects on storages, saving them, the
// shared-menu descriptors that send the object's menu commands to the object's window, and the
// accelerator translation of in-place objects.
#include <map>
#include <mutex>
#include <vector>

#include "pf/oledoc.h"
#include "pfi/menu.h"

// The IIDs here differ in their first field and share the rest: 0x00000112 gives
// {00000112-0000-0000-C000-000000000046}. The extern "C" gives the constants external linkage,
// which a plain const at namespace scope would not have.
#define PF_DEFINE_OLE_GUID(name, l) \
  extern "C" PFAPI const GUID name = {l, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}

PF_DEFINE_OLE_GUID(IID_IAdviseSink, 0x0000010F);
PF_DEFINE_OLE_GUID(IID_IParseDisplayName, 0x0000011A);
PF_DEFINE_OLE_GUID(IID_IOleContainer, 0x0000011B);
PF_DEFINE_OLE_GUID(IID_IOleClientSite, 0x00000118);
PF_DEFINE_OLE_GUID(IID_IOleObject, 0x00000112);
PF_DEFINE_OLE_GUID(IID_IOleWindow, 0x00000114);
PF_DEFINE_OLE_GUID(IID_IOleInPlaceUIWindow, 0x00000115);
PF_DEFINE_OLE_GUID(IID_IOleInPlaceFrame, 0x00000116);
PF_DEFINE_OLE_GUID(IID_IOleInPlaceActiveObject, 0x00000117);
PF_DEFINE_OLE_GUID(IID_IOleInPlaceObject, 0x00000113);
PF_DEFINE_OLE_GUID(IID_IOleInPlaceSite, 0x00000119);
PF_DEFINE_OLE_GUID(IID_IViewObject, 0x0000010D);
PF_DEFINE_OLE_GUID(IID_IViewObject2, 0x00000127);
PF_DEFINE_OLE_GUID(IID_IPersist, 0x0000010C);
PF_DEFINE_OLE_GUID(IID_IPersistStorage, 0x0000010A);

// ---- Objects in storages ----

namespace {

// Hands the new object to the caller as `riid`, or releases it.
HRESULT OleDocAnswer(IUnknown* object, REFIID riid, LPVOID* ppvObj) {
  // QueryInterface adds the caller's reference, and the Release then drops the one from creation.
  // If the interface is refused, that Release gives up the creator's hold on the object.
  HRESULT hr = object->QueryInterface(riid, ppvObj);
  object->Release();
  if (FAILED(hr)) *ppvObj = nullptr;
  return hr;
}

// The object's misc status for content: whether it wants its site before its storage.
bool OleDocSiteFirst(IUnknown* object) {
  IOleObject* ole = nullptr;
  // An object without IOleObject, or one whose status call fails, counts as wanting its storage
  // first.
  if (FAILED(object->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole))) || !ole) return false;
  DWORD status = 0;
  bool first = SUCCEEDED(ole->GetMiscStatus(DVASPECT_CONTENT, &status)) && (status & OLEMISC_SETCLIENTSITEFIRST);
  ole->Release();
  return first;
}

HRESULT OleDocSetSite(IUnknown* object, LPOLECLIENTSITE site) {
  // With no site there is nothing to set, so an object without IOleObject can still be created.
  // With a site, a missing IOleObject is an error.
  if (!site) return S_OK;
  IOleObject* ole = nullptr;
  HRESULT hr = object->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole));
  if (FAILED(hr)) return hr;
  hr = ole->SetClientSite(site);
  ole->Release();
  return hr;
}

// Creates the object and gives it its storage with `persist` (InitNew or Load) and its site in
// the order the object asks for.
template <class Persist>
HRESULT OleDocMake(REFCLSID clsid, LPOLECLIENTSITE site, LPSTORAGE stg, IUnknown** out, Persist persist) {
  *out = nullptr;
  IUnknown* object = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object));
  if (FAILED(hr)) return hr;
  // This has to be asked before `persist` runs, because the answer decides on which side of it the
  // site is set.
  bool siteFirst = OleDocSiteFirst(object);
  if (siteFirst && FAILED(hr = OleDocSetSite(object, site))) {
    object->Release();
    return hr;
  }
  IPersistStorage* ps = nullptr;
  // An object without IPersistStorage cannot be given its storage, so the failure goes to the
  // cleanup below.
  hr = object->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&ps));
  if (SUCCEEDED(hr)) {
    hr = persist(ps);
    ps->Release();
  }
  if (SUCCEEDED(hr) && !siteFirst) hr = OleDocSetSite(object, site);
  if (FAILED(hr)) {
    // The object was told about the site: take it back before letting the object go.
    IOleObject* ole = nullptr;
    if (site && SUCCEEDED(object->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole)))) {
      ole->SetClientSite(nullptr);
      ole->Release();
    }
    object->Release();
    return hr;
  }
  *out = object;
  return S_OK;
}

}  // namespace

STDAPI OleCreate(REFCLSID rclsid, REFIID riid, DWORD renderopt, LPFORMATETC pFormatEtc, LPOLECLIENTSITE pClientSite,
                 LPSTORAGE pStg, LPVOID* ppvObj) {
  (void)pFormatEtc;
  if (!ppvObj) return E_INVALIDARG;
  *ppvObj = nullptr;
  if (!pStg) return E_INVALIDARG;
  // Only these two render options are accepted; others are refused before an object is created or
  // the storage is written to.
  if (renderopt != OLERENDER_NONE && renderopt != OLERENDER_DRAW) return DV_E_FORMATETC;
  IUnknown* object = nullptr;
  // The class goes into the storage once the object exists, before it is given the storage.
  HRESULT hr = OleDocMake(rclsid, pClientSite, pStg, &object, [&](IPersistStorage* ps) {
    // OleLoad later reads this class back to know which object to create. If it can't be written,
    // InitNew is not called and OleDocMake releases the object.
    HRESULT written = WriteClassStg(pStg, rclsid);
    return FAILED(written) ? written : ps->InitNew(pStg);
  });
  if (FAILED(hr)) return hr;
  return OleDocAnswer(object, riid, ppvObj);
}

STDAPI OleLoad(LPSTORAGE pStg, REFIID riid, LPOLECLIENTSITE pClientSite, LPVOID* ppvObj) {
  if (!ppvObj) return E_INVALIDARG;
  *ppvObj = nullptr;
  if (!pStg) return E_INVALIDARG;
  CLSID clsid;
  HRESULT hr = ReadClassStg(pStg, &clsid);
  if (FAILED(hr)) return hr;
  // A storage that carries no class reads back as CLSID_NULL, which no object can be created from.
  if (IsEqualGUID(clsid, CLSID_NULL)) return REGDB_E_CLASSNOTREG;
  IUnknown* object = nullptr;
  hr = OleDocMake(clsid, pClientSite, pStg, &object, [&](IPersistStorage* ps) { return ps->Load(pStg); });
  if (FAILED(hr)) return hr;
  return OleDocAnswer(object, riid, ppvObj);
}

// Writes the object's class and then its data, the two things OleLoad needs. SaveCompleted is not
// called here, so that step of the IPersistStorage protocol remains with the caller.
STDAPI OleSave(LPPERSISTSTORAGE pPS, LPSTORAGE pStg, BOOL fSameAsLoad) {
  if (!pPS || !pStg) return E_INVALIDARG;
  CLSID clsid;
  HRESULT hr = pPS->GetClassID(&clsid);
  if (FAILED(hr)) return hr;
  hr = WriteClassStg(pStg, clsid);
  if (FAILED(hr)) return hr;
  return pPS->Save(pStg, fSameAsLoad);
}

// Objects are created in this process by OleDocMake, so one that exists counts as running and
// there is no server to start.
STDAPI OleRun(LPUNKNOWN pUnknown) { return pUnknown ? S_OK : E_INVALIDARG; }

STDAPI_(BOOL) OleIsRunning(LPOLEOBJECT pObject) { return pObject != nullptr; }

// The contained flag is ignored; only the pointer is checked.
STDAPI OleSetContainedObject(LPUNKNOWN pUnknown, BOOL) { return pUnknown ? S_OK : E_INVALIDARG; }

// ---- Shared menus ----

namespace {

// Which parts of a combined menu belong to the object, worked out once by OleCreateMenuDescriptor.
// Pop-ups added to the menu afterwards are not in it.
struct OleMenuDescriptor {
  HMENU combined;
  std::vector<HMENU> objectPopups;  // the top-level pop-ups of the object's groups
  std::vector<UINT> objectItems;    // positions of the object's top-level items
};

// A frame window that carries a descriptor: its window procedure before ours, the object's window.
struct OleMenuHook {
  // Null means the frame has not been subclassed yet; OleSetMenuDescriptor relies on this to
  // install our procedure just once.
  WNDPROC previous = nullptr;
  HWND object = nullptr;
  HOLEMENU descriptor = nullptr;
  // False while the hook merely passes messages on, after its descriptor was removed or destroyed.
  bool active = false;
};

// Guards the two tables below and the handle counter. The mutex and the tables are allocated and
// not destroyed, so a frame that still gets messages during process exit finds them intact.
std::mutex& OleMenuLock() {
  static auto* m = new std::mutex;
  return *m;
}
std::map<HWND, OleMenuHook>& OleMenuHooks() {
  static auto* t = new std::map<HWND, OleMenuHook>;
  return *t;
}
std::map<HOLEMENU, OleMenuDescriptor>& OleMenuDescriptors() {
  static auto* t = new std::map<HOLEMENU, OleMenuDescriptor>;
  return *t;
}
// Handles are keys into the descriptor table, not pointers. The counter moves on with each
// descriptor, so a destroyed handle is not soon given to another.
uintptr_t g_nextOleMenu = 0x00C10004;

// Looks for a command id in the menu and its submenus. The depth limit ends the search even if a
// menu were to contain itself.
bool OleMenuHolds(HMENU menu, UINT id, int depth = 0) {
  if (!menu || depth > 16) return false;
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    HMENU sub = GetSubMenu(menu, i);
    if (sub) {
      if (OleMenuHolds(sub, id, depth + 1)) return true;
    } else if (GetMenuItemID(menu, i) == id) {
      return true;
    }
  }
  return false;
}

// Finds a pop-up by handle at any level down to the depth limit; the menu itself counts as a
// match.
bool OleMenuHoldsPopup(HMENU menu, HMENU popup, int depth = 0) {
  if (!menu || depth > 16) return false;
  if (menu == popup) return true;
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i)
    if (HMENU sub = GetSubMenu(menu, i); sub && OleMenuHoldsPopup(sub, popup, depth + 1)) return true;
  return false;
}

// Whether a command or pop-up of the frame's menu belongs to the object's groups (and where the
// object's window is).
HWND OleMenuTarget(HWND frame, UINT message, WPARAM wParam, LPARAM lParam, WNDPROC* previous) {
  // The lock covers just the lookup. The window handle is returned by value and the message is
  // sent after the lock is released, because the receiver may call back into OleSetMenuDescriptor,
  // which takes the same non-recursive mutex.
  std::lock_guard<std::mutex> g(OleMenuLock());
  auto it = OleMenuHooks().find(frame);
  if (it == OleMenuHooks().end()) return nullptr;
  *previous = it->second.previous;
  // `previous` is filled in before this test, so an inactive hook still passes its messages along
  // the chain.
  if (!it->second.active) return nullptr;
  auto d = OleMenuDescriptors().find(it->second.descriptor);
  if (d == OleMenuDescriptors().end()) return nullptr;
  const OleMenuDescriptor& desc = d->second;
  HWND object = it->second.object;
  switch (message) {
    case WM_COMMAND:
      // Menu commands have lParam 0, and so do accelerator commands, which are therefore routed by
      // their id in the same way.
      if (lParam != 0) return nullptr;  // a control's notification
      for (HMENU popup : desc.objectPopups)
        if (OleMenuHolds(popup, LOWORD(wParam))) return object;
      return nullptr;
    case WM_INITMENUPOPUP:
      if (HIWORD(lParam)) return nullptr;  // the system menu
      for (HMENU popup : desc.objectPopups)
        if (OleMenuHoldsPopup(popup, reinterpret_cast<HMENU>(wParam))) return object;
      return nullptr;
    case WM_MENUSELECT: {
      HMENU menu = reinterpret_cast<HMENU>(lParam);
      UINT flags = HIWORD(wParam);
      // Windows sends a null menu handle when the menu closes; that message stays with the frame.
      if (!menu) return nullptr;
      // For an item that opens a pop-up, the low word of wParam is a position rather than a
      // command id, so at the top level it is compared with the object's positions. Selections
      // deeper down are matched by the menu they are in.
      if (menu == desc.combined && (flags & MF_POPUP)) {
        for (UINT pos : desc.objectItems)
          if (pos == LOWORD(wParam)) return object;
        return nullptr;
      }
      for (HMENU popup : desc.objectPopups)
        if (OleMenuHoldsPopup(popup, menu)) return object;
      return nullptr;
    }
    default:
      return nullptr;
  }
}

LRESULT CALLBACK OleMenuFrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC previous = nullptr;
  HWND object = OleMenuTarget(hwnd, message, wParam, lParam, &previous);
  // A message for the object goes to its window instead of the frame's procedure. If that window
  // is already gone, the frame handles the message itself.
  if (object && IsWindow(object)) return SendMessageA(object, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    std::lock_guard<std::mutex> g(OleMenuLock());
    // Window handles can be reused, so the entry must go with its window. `previous` was copied
    // out earlier and can still be called below.
    OleMenuHooks().erase(hwnd);
  }
  return previous ? CallWindowProcA(previous, hwnd, message, wParam, lParam) : DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

STDAPI_(HOLEMENU) OleCreateMenuDescriptor(HMENU hmenuCombined, LPOLEMENUGROUPWIDTHS lpMenuWidths) {
  if (!hmenuCombined || !lpMenuWidths) return nullptr;
  OleMenuDescriptor desc;
  desc.combined = hmenuCombined;
  int count = GetMenuItemCount(hmenuCombined);
  int pos = 0;
  // The six widths alternate between the container (groups 0, 2, 4) and the object (1, 3, 5).
  // Widths {1, 2, 1, 0, 1, 1} give the object positions 1, 2 and 5.
  for (int group = 0; group < 6; ++group) {
    LONG width = lpMenuWidths->width[group];
    if (width < 0) return nullptr;
    for (LONG i = 0; i < width; ++i, ++pos) {
      if (pos >= count) return nullptr;  // the widths name more items than the menu has
      if (group % 2 == 1) {
        desc.objectItems.push_back((UINT)pos);
        // A top-level item without a pop-up is recorded by position alone.
        if (HMENU sub = GetSubMenu(hmenuCombined, pos)) desc.objectPopups.push_back(sub);
      }
    }
  }
  std::lock_guard<std::mutex> g(OleMenuLock());
  HOLEMENU h = reinterpret_cast<HOLEMENU>(g_nextOleMenu);
  g_nextOleMenu += 4;
  OleMenuDescriptors()[h] = std::move(desc);
  return h;
}

STDAPI OleSetMenuDescriptor(HOLEMENU holemenu, HWND hwndFrame, HWND hwndActiveObject, LPOLEINPLACEFRAME,
                            LPOLEINPLACEACTIVEOBJECT) {
  if (!IsWindow(hwndFrame)) return E_INVALIDARG;
  std::lock_guard<std::mutex> g(OleMenuLock());
  auto& hooks = OleMenuHooks();
  // A null descriptor takes the menu routing off the frame; a frame without a hook is already in
  // that state.
  if (!holemenu) {
    auto it = hooks.find(hwndFrame);
    if (it == hooks.end()) return S_OK;
    it->second.active = false;
    it->second.descriptor = nullptr;
    it->second.object = nullptr;
    // Ours is still the frame's procedure: put the one before back. Otherwise someone subclassed
    // the frame after us and ours stays in the chain, passing everything on.
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwndFrame, GWLP_WNDPROC)) == OleMenuFrameProc) {
      SetWindowLongPtrA(hwndFrame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.previous));
      hooks.erase(it);
    }
    return S_OK;
  }
  // The handles are checked before hooks[hwndFrame], which would otherwise leave an empty entry
  // behind on failure.
  if (!OleMenuDescriptors().count(holemenu)) return E_INVALIDARG;
  if (!IsWindow(hwndActiveObject)) return E_INVALIDARG;
  OleMenuHook& hook = hooks[hwndFrame];
  // A frame already hooked keeps its `previous`. Subclassing it again could store our own
  // procedure there, and the frame would then call itself without end.
  if (!hook.previous) {
    hook.previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwndFrame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&OleMenuFrameProc)));
  }
  hook.descriptor = holemenu;
  hook.object = hwndActiveObject;
  hook.active = true;
  return S_OK;
}

STDAPI OleDestroyMenuDescriptor(HOLEMENU holemenu) {
  std::lock_guard<std::mutex> g(OleMenuLock());
  // Hooks that use this descriptor are switched off but stay installed; OleSetMenuDescriptor with
  // a null handle takes them out. The menu itself is not destroyed.
  for (auto& [frame, hook] : OleMenuHooks())
    if (hook.descriptor == holemenu) {
      hook.active = false;
      hook.descriptor = nullptr;
    }
  return OleMenuDescriptors().erase(holemenu) ? S_OK : E_INVALIDARG;
}

// ---- Accelerators ----

STDAPI_(BOOL) IsAccelerator(HACCEL hAccel, int cAccelEntries, LPMSG lpMsg, WORD* lpwCmd) {
  // The entry count is checked for being positive and not used further; the match is made against
  // the table behind the handle.
  if (!hAccel || cAccelEntries <= 0 || !lpMsg) return FALSE;
  WORD cmd = 0;
  if (!pf::user::MatchAccelerator(hAccel, *lpMsg, &cmd)) return FALSE;
  if (lpwCmd) *lpwCmd = cmd;
  return TRUE;
}

STDAPI OleTranslateAccelerator(LPOLEINPLACEFRAME lpFrame, LPOLEINPLACEFRAMEINFO lpFrameInfo, LPMSG lpmsg) {
  if (!lpFrame || !lpFrameInfo || !lpmsg) return E_INVALIDARG;
  WORD cmd = 0;
  // S_FALSE tells the caller the message is still unhandled, which is also the result for a null
  // table. On a match, the frame's own answer is returned.
  if (!IsAccelerator(lpFrameInfo->haccel, (int)lpFrameInfo->cAccelEntries, lpmsg, &cmd)) return S_FALSE;
  return lpFrame->TranslateAccelerator(lpmsg, cmd);
}
