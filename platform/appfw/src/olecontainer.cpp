// OLE containers: the compound-file document and its items, the client item with its site,
// advise sink and in-place site, and the container's frame as the in-place frame of its object.
#include "appfw/oledoc.h"

#include <vector>

#include "olestrings.h"

#include "appfw/app.h"
#include "appfw/archive.h"
#include "appfw/bars.h"
#include "appfw/doctemplate.h"
#include "appfw/gdi.h"
#include "appfw/view.h"

// Keeps a document's embedded OLE objects in numbered sub-storages of a temporary root storage and
// runs their in-place sessions inside the application's frame. Opening copies the file into that
// root, reads the item numbers from a contents stream, then loads an object for each number;
// saving writes both parts to a new file. Activation starts at the item's DoVerb, and the object
// calls back through the site, which moves the item's state and creates a frame hook for menus,
// borders and accelerators. Ending the session undoes this, and the object has to be released
// before its storage is destroyed.
IMPLEMENT_DYNAMIC(CDocItem, CCmdTarget)
IMPLEMENT_DYNAMIC(COleDocument, CDocument)
IMPLEMENT_DYNAMIC(COleClientItem, CDocItem)
IMPLEMENT_DYNAMIC(COleFrameHook, CCmdTarget)

namespace {

// Creating, loading, saving and destroying an item's storage all go through this name, so number 3
// is found again as "Embedding 3". A changed format would leave the items of existing files
// unreachable.
CString OleCntrItemName(DWORD number) {
  CString name;
  name.Format("Embedding %lu", (unsigned long)number);
  return name;
}

// The pop-ups of a menu split into groups at its top-level separators.
std::vector<std::vector<HMENU>> OleCntrMenuGroups(HMENU menu) {
  // Starts with one empty group, so a null menu still yields a group. A bar of File, Edit,
  // separator, Window, separator, Help gives {File, Edit}, {Window}, {Help}; top-level entries
  // that are neither pop-up nor separator are skipped.
  std::vector<std::vector<HMENU>> groups(1);
  if (!menu) return groups;
  int n = ::GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    HMENU sub = ::GetSubMenu(menu, i);
    if (sub)
      groups.back().push_back(sub);
    else if (::GetMenuState(menu, (UINT)i, MF_BYPOSITION) & MF_SEPARATOR)
      groups.emplace_back();
  }
  return groups;
}

}  // namespace

// ---- CDocItem ---------------------------------------------------------------------------------

CDocItem::CDocItem() = default;
CDocument* CDocItem::GetDocument() const { return m_pDocument; }
CDocItem::~CDocItem() {
  // The base destructor runs after the derived part is gone, so here the item is merely unlinked.
  // A document that died first has set m_pDocument to null, which keeps this from calling into it.
  if (m_pDocument) m_pDocument->RemoveItem(this);
}

// ---- COleDocument -----------------------------------------------------------------------------

COleDocument::COleDocument() = default;

COleDocument::~COleDocument() {
  // Works on a copy of the list, since releasing an object can call back into the item and from
  // there into the document.
  std::vector<CDocItem*> items = m_docItemList;
  for (CDocItem* item : items) {
    if (auto* client = DYNAMIC_DOWNCAST(COleClientItem, item)) client->Release();
    // Items are unlinked here, not deleted; an item that outlives the document must not find its
    // way back to it.
    item->m_pDocument = nullptr;
  }
  m_docItemList.clear();
  // The root goes last, after the items have let go of the sub-storages opened from it.
  if (m_lpRootStg) m_lpRootStg->Release();
  m_lpRootStg = nullptr;
}

// Null and an item already listed are ignored, so adding twice does not make the item appear
// twice. An item is not taken out of a document it belonged to before.
void COleDocument::AddItem(CDocItem* pItem) {
  if (!pItem) return;
  for (CDocItem* item : m_docItemList)
    if (item == pItem) return;
  m_docItemList.push_back(pItem);
  pItem->m_pDocument = this;
}

// Unlinks without deleting. For an item that is not in this list nothing changes, its document
// pointer included.
void COleDocument::RemoveItem(CDocItem* pItem) {
  for (auto it = m_docItemList.begin(); it != m_docItemList.end(); ++it)
    if (*it == pItem) {
      m_docItemList.erase(it);
      pItem->m_pDocument = nullptr;
      return;
    }
}

// A POSITION here is the index plus one, cast to a pointer, which leaves null free to mean the
// end.
POSITION COleDocument::GetStartPosition() const {
  return m_docItemList.empty() ? nullptr : reinterpret_cast<POSITION>((uintptr_t)1);
}

// With three items, position 1 returns the first and becomes 2, and position 3 returns the last
// and becomes null. Removing an item during a walk shifts the later ones down and the walk would
// skip one, so code that removes takes a copy of the list first.
CDocItem* COleDocument::GetNextItem(POSITION& pos) const {
  size_t index = reinterpret_cast<uintptr_t>(pos);
  // Also catches a position left over from a longer list: it ends the walk instead of reading past
  // the end.
  if (index == 0 || index > m_docItemList.size()) {
    pos = nullptr;
    return nullptr;
  }
  CDocItem* item = m_docItemList[index - 1];
  pos = index < m_docItemList.size() ? reinterpret_cast<POSITION>((uintptr_t)(index + 1)) : nullptr;
  return item;
}

// Steps over items of other classes. Null comes back only when the list is used up, so callers can
// use the result as their loop condition.
COleClientItem* COleDocument::GetNextClientItem(POSITION& pos) const {
  while (pos) {
    CDocItem* item = GetNextItem(pos);
    if (auto* client = DYNAMIC_DOWNCAST(COleClientItem, item)) return client;
  }
  return nullptr;
}

// A null window matches an active item in whatever view; otherwise the item has to be active in
// exactly that view.
COleClientItem* COleDocument::GetInPlaceActiveItem(CWnd* pWnd) {
  POSITION pos = GetStartPosition();
  while (COleClientItem* item = GetNextClientItem(pos))
    if (item->IsInPlaceActive() && (!pWnd || item->m_pView == pWnd)) return item;
  return nullptr;
}

DWORD COleDocument::GetNewItemNumber() {
  // Numbers already taken by loaded items are skipped.
  for (;;) {
    // The counter moves on even when the number turns out to be taken. With the counter at 2 and
    // items 2 and 3 present, the third pass returns 4 and leaves the counter at 5.
    DWORD n = m_dwNextItemNumber++;
    bool used = false;
    for (CDocItem* item : m_docItemList)
      if (auto* client = DYNAMIC_DOWNCAST(COleClientItem, item); client && client->m_dwItemNumber == n) used = true;
    if (!used) return n;
  }
}

// Replaces the working storage with an empty one. Items must have dropped their sub-storages
// before this, because these become unusable once the root they came from is released.
BOOL COleDocument::OpenScratchRoot() {
  if (m_lpRootStg) m_lpRootStg->Release();
  m_lpRootStg = nullptr;
  // Without a name the system picks a temporary file, and STGM_DELETEONRELEASE removes it with the
  // last release, so nothing has to be cleaned up on disk.
  HRESULT hr = ::StgCreateDocfile(nullptr, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_DELETEONRELEASE, 0,
                                  &m_lpRootStg);
  return SUCCEEDED(hr);
}

BOOL COleDocument::OnNewDocument() {
  if (!CDocument::OnNewDocument()) return FALSE;
  // Only compound-file documents need the root at once; others get one from GetItemStorage when
  // the first item is created.
  if (m_bCompoundFile && !OpenScratchRoot()) {
    AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
    return FALSE;
  }
  return TRUE;
}

// Copies the file to the scratch root, reads the contents stream, then loads the objects. A file
// that cannot be opened leaves the present document untouched, because the old contents are
// dropped only after StgOpenStorage has succeeded.
BOOL COleDocument::OnOpenDocument(LPCTSTR lpszPathName) {
  if (!m_bCompoundFile) return CDocument::OnOpenDocument(lpszPathName);
  std::vector<OLECHAR> name = AfxOleWideText(lpszPathName);
  IStorage* file = nullptr;
  // Other readers may have the file open meanwhile, but nobody can write to it while it is being
  // copied.
  HRESULT hr = ::StgOpenStorage(name.data(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &file);
  if (FAILED(hr)) {
    CFileException fe(COleStreamFile::ScodeToCause(hr), (LONG)hr, lpszPathName);
    ReportSaveLoadException(lpszPathName, &fe, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
    return FALSE;
  }
  // Has to come before OpenScratchRoot: deleting the items destroys their elements in the old
  // root, which must still be open for that.
  DeleteContents();
  // The flag stays set while loading and is cleared after the last step, so a load that fails
  // halfway does not leave a document that looks unchanged.
  SetModifiedFlag();
  // The document works on a copy: the file itself is not held open.
  if (!OpenScratchRoot() || FAILED(file->CopyTo(0, nullptr, nullptr, m_lpRootStg))) {
    file->Release();
    AfxMessageBox(AFX_IDP_FAILED_TO_OPEN_DOC);
    return FALSE;
  }
  file->Release();
  try {
    COleStreamFile contents;
    CFileException fe;
    if (!contents.OpenStream(m_lpRootStg, "Contents", CFile::modeRead | CFile::shareExclusive, &fe))
      AfxThrowFileException(fe.m_cause, fe.m_lOsError, lpszPathName);
    CArchive ar(&contents, CArchive::load | CArchive::bNoFlushOnDelete);
    ar.m_pDocument = this;
    // Creates the items with nothing but their numbers; LoadItems needs these to find the
    // storages, hence the order.
    Serialize(ar);
    ar.Close();
    LoadItems(m_lpRootStg);
  } catch (CException* e) {
    // Items may be half loaded at this point, some with an object and some without; Delete copes
    // with both.
    DeleteContents();
    ReportSaveLoadException(lpszPathName, e, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
    e->Delete();
    return FALSE;
  }
  SetModifiedFlag(FALSE);
  return TRUE;
}

// Writes a count and the items, but not the objects' data, which SaveItems and LoadItems handle
// through the storages. An override has to call this, or the items would be missing after loading.
void COleDocument::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    std::vector<COleClientItem*> items;
    POSITION pos = GetStartPosition();
    // SaveItems skips items without an object by the same test. The two must agree, or the stream
    // would list a number that has no storage and LoadItems would throw.
    while (COleClientItem* item = GetNextClientItem(pos))
      if (item->m_lpObject) items.push_back(item);
    ar.WriteCount((DWORD)items.size());
    for (COleClientItem* item : items) ar.WriteObject(item);
  } else {
    DWORD n = ar.ReadCount();
    for (DWORD i = 0; i < n; ++i) {
      CObject* obj = ar.ReadObject(RUNTIME_CLASS(COleClientItem));
      // Loaded items are created without a document, so they are linked here; an object that is
      // not a client item is passed over.
      if (auto* item = DYNAMIC_DOWNCAST(COleClientItem, obj)) AddItem(item);
    }
  }
}

// Gives each item read by Serialize its storage and object. Throws at the first failure and leaves
// the cleanup to OnOpenDocument, which then empties the document.
void COleDocument::LoadItems(LPSTORAGE lpRootStg) {
  POSITION pos = GetStartPosition();
  while (COleClientItem* item = GetNextClientItem(pos)) {
    if (item->m_lpObject) continue;
    std::vector<OLECHAR> name = AfxOleWideText(OleCntrItemName(item->m_dwItemNumber));
    // Opened for writing although the file itself was opened for reading: this is the scratch
    // copy, and the object goes on using the storage for its own saves.
    HRESULT hr = lpRootStg->OpenStorage(name.data(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                        &item->m_lpStorage);
    if (FAILED(hr)) AfxThrowOleException(hr);
    hr = ::OleLoad(item->m_lpStorage, IID_IOleObject, &item->m_xOleClientSite, reinterpret_cast<void**>(&item->m_lpObject));
    // FinishCreate also refuses a successful result that came without an object; hr is then no
    // error code, so E_FAIL is thrown in its place.
    if (!item->FinishCreate(hr)) AfxThrowOleException(FAILED(hr) ? hr : E_FAIL);
    // Keeps the counter above the loaded numbers: after items 1 and 4 the next new item gets 5.
    if (m_dwNextItemNumber <= item->m_dwItemNumber) m_dwNextItemNumber = item->m_dwItemNumber + 1;
  }
}

// Writes a full copy of each object into another root. The items' own storages stay in use, so the
// document can go on working whether or not the save succeeds.
void COleDocument::SaveItems(LPSTORAGE lpRootStg) {
  POSITION pos = GetStartPosition();
  while (COleClientItem* item = GetNextClientItem(pos)) {
    if (!item->m_lpObject) continue;
    std::vector<OLECHAR> name = AfxOleWideText(OleCntrItemName(item->m_dwItemNumber));
    IStorage* stg = nullptr;
    HRESULT hr = lpRootStg->CreateStorage(name.data(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stg);
    if (FAILED(hr)) AfxThrowOleException(hr);
    IPersistStorage* ps = nullptr;
    hr = item->m_lpObject->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&ps));
    if (SUCCEEDED(hr)) {
      // FALSE tells the object that this is not the storage it was loaded from, so it has to write
      // everything and not just its changes.
      hr = ::OleSave(ps, stg, FALSE);
      ps->SaveCompleted(nullptr);  // the object goes on with the storage it has
      ps->Release();
    }
    // Released before the result is tested, so the throw below does not leak the storage.
    stg->Release();
    if (FAILED(hr)) AfxThrowOleException(hr);
  }
}

// The order is contents stream, item storages, closing the file, exchange. Until the exchange the
// target is not touched, and the modified flag is cleared only after it has worked.
BOOL COleDocument::OnSaveDocument(LPCTSTR lpszPathName) {
  if (!m_bCompoundFile) return CDocument::OnSaveDocument(lpszPathName);
  // A new compound file beside the old one, put in its place only when all of it was written.
  const CString target(lpszPathName);
  // The name is built from the target's full path, so "a.doc" is written as "a.doc.~sv" in the
  // same folder.
  const CString temp = target + ".~sv";
  std::vector<OLECHAR> name = AfxOleWideText(temp);
  IStorage* root = nullptr;
  // STGM_CREATE replaces a temporary file left by an earlier save. The storage is not transacted,
  // so no commit is needed before it is released.
  HRESULT hr = ::StgCreateDocfile(name.data(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root);
  if (FAILED(hr)) {
    CFileException fe(COleStreamFile::ScodeToCause(hr), (LONG)hr, target);
    ReportSaveLoadException(lpszPathName, &fe, TRUE, AFX_IDP_INVALID_FILENAME);
    return FALSE;
  }
  try {
    COleStreamFile contents;
    CFileException fe;
    if (!contents.CreateStream(root, "Contents", CFile::modeReadWrite | CFile::shareExclusive | CFile::modeCreate, &fe))
      AfxThrowFileException(fe.m_cause, fe.m_lOsError, target);
    CArchive ar(&contents, CArchive::store | CArchive::bNoFlushOnDelete);
    ar.m_pDocument = this;
    Serialize(ar);
    // The archive is closed before its stream, so that data still in its buffer reaches the
    // stream.
    ar.Close();
    contents.Close();
    SaveItems(root);
  } catch (CException* e) {
    // The file is open for exclusive use, so the root must let go of it before it can be deleted.
    root->Release();
    ::DeleteFileA(temp);
    ReportSaveLoadException(lpszPathName, e, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
    // Comes after the report, which still reads the exception.
    e->Delete();
    return FALSE;
  }
  // Closes the exclusively opened file; while it is held, it could not be moved over the target.
  root->Release();
  if (!PutSavedFileInPlace(temp, lpszPathName)) return FALSE;
  SetModifiedFlag(FALSE);
  return TRUE;
}

void COleDocument::DeleteContents() {
  // Both branches below shorten m_docItemList, so the loop runs over a copy. Client items are
  // deleted, while other items are just unlinked.
  std::vector<CDocItem*> items = m_docItemList;
  for (CDocItem* item : items) {
    if (auto* client = DYNAMIC_DOWNCAST(COleClientItem, item))
      client->Delete(TRUE);
    else
      RemoveItem(item);
  }
  CDocument::DeleteContents();
}

void COleDocument::OnCloseDocument() {
  // The items go before the views' frames: an in-place object leaves its container's windows.
  POSITION pos = GetStartPosition();
  while (COleClientItem* item = GetNextClientItem(pos))
    if (item->IsInPlaceActive()) item->Close(OLECLOSE_NOSAVE);
  CDocument::OnCloseDocument();
}

// The objects are not asked here. Their changes reach the document's flag through the advise sink
// and OnChange.
BOOL COleDocument::IsModified() { return CDocument::IsModified(); }

// ---- COleClientItem ---------------------------------------------------------------------------

BEGIN_INTERFACE_MAP(COleClientItem, CDocItem)
  INTERFACE_PART(COleClientItem, IID_IOleClientSite, OleClientSite)
  INTERFACE_PART(COleClientItem, IID_IAdviseSink, AdviseSink)
  INTERFACE_PART(COleClientItem, IID_IOleWindow, OleIPSite)
  INTERFACE_PART(COleClientItem, IID_IOleInPlaceSite, OleIPSite)
END_INTERFACE_MAP()

COleClientItem::COleClientItem(COleDocument* pContainerDoc) {
  // Null is allowed for items created while loading, which Serialize links to the document itself.
  if (pContainerDoc) pContainerDoc->AddItem(this);
}

// After Delete this finds the interfaces already null, so releasing twice does no harm.
COleClientItem::~COleClientItem() { Release(OLECLOSE_NOSAVE); }

void COleClientItem::GetClassID(CLSID* pClassID) const { *pClassID = m_clsid; }

// Creates the item's sub-storage, and throws a COleException when there is no document or no root
// to hold it.
void COleClientItem::GetItemStorage() {
  COleDocument* doc = GetDocument();
  if (!doc) AfxThrowOleException(OLE_E_NOSTORAGE);
  // A document that kept its data as a plain file gets its working storage with its first item.
  if (!doc->m_lpRootStg && !doc->OpenScratchRoot()) AfxThrowOleException(OLE_E_NOSTORAGE);
  // The number is given once and kept, so another attempt after a failed creation uses the same
  // storage name. Zero stands for not yet numbered.
  if (m_dwItemNumber == 0) m_dwItemNumber = doc->GetNewItemNumber();
  std::vector<OLECHAR> name = AfxOleWideText(OleCntrItemName(m_dwItemNumber));
  HRESULT hr = doc->m_lpRootStg->CreateStorage(name.data(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                               &m_lpStorage);
  if (FAILED(hr)) AfxThrowOleException(hr);
}

// Creates the storage, then the object in it. Storage errors arrive as exceptions and are turned
// into FALSE; an item that already holds an object refuses.
BOOL COleClientItem::CreateNewItem(REFCLSID clsid, OLERENDER render, CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
  (void)cfFormat;
  if (m_lpObject) return FALSE;
  try {
    GetItemStorage();
  } catch (COleException* e) {
    e->Delete();
    return FALSE;
  }
  HRESULT hr = ::OleCreate(clsid, IID_IOleObject, (DWORD)render, lpFormatEtc, &m_xOleClientSite, m_lpStorage,
                           reinterpret_cast<void**>(&m_lpObject));
  // Called for failures too, since it gives back the storage made above.
  if (!FinishCreate(hr)) return FALSE;
  m_clsid = clsid;
  return TRUE;
}

// Common end of CreateNewItem and LoadItems. On failure it removes the item's storage and leaves
// the item without an object; on success it connects the sinks, names the host and sets the loaded
// state.
BOOL COleClientItem::FinishCreate(HRESULT hr) {
  if (FAILED(hr) || !m_lpObject) {
    m_lpObject = nullptr;
    if (m_lpStorage) {
      COleDocument* doc = GetDocument();
      // An element has to be released before DestroyElement can remove it from the root.
      m_lpStorage->Release();
      m_lpStorage = nullptr;
      if (doc && doc->m_lpRootStg) {
        std::vector<OLECHAR> name = AfxOleWideText(OleCntrItemName(m_dwItemNumber));
        doc->m_lpRootStg->DestroyElement(name.data());
      }
    }
    return FALSE;
  }
  ::ReadClassStg(m_lpStorage, &m_clsid);
  // Not every object can draw itself; without this interface the item still works, but Draw
  // returns FALSE.
  if (FAILED(m_lpObject->QueryInterface(IID_IViewObject2, reinterpret_cast<void**>(&m_lpViewObject))))
    m_lpViewObject = nullptr;
  // Zero records that there is no connection, and ReleaseInterfaces then skips Unadvise.
  if (FAILED(m_lpObject->Advise(&m_xAdviseSink, &m_dwConnection))) m_dwConnection = 0;
  if (m_lpViewObject) m_lpViewObject->SetAdvise(DVASPECT_CONTENT, 0, &m_xAdviseSink);
  ::OleSetContainedObject(m_lpObject, TRUE);
  CWinApp* app = AfxGetApp();
  COleDocument* doc = GetDocument();
  SetHostNames(app ? AfxGetAppName() : "", doc ? (LPCTSTR)doc->GetTitle() : "");
  m_nItemState = loadedState;
  return TRUE;
}

void COleClientItem::SetHostNames(LPCTSTR lpszHost, LPCTSTR lpszHostObj) {
  if (!m_lpObject) return;
  // The vectors own the converted text and have to live until the call below has returned.
  std::vector<OLECHAR> host = AfxOleWideText(lpszHost);
  std::vector<OLECHAR> obj = AfxOleWideText(lpszHostObj);
  m_lpObject->SetHostNames(host.data(), obj.data());
}

BOOL COleClientItem::DoVerb(LONG nVerb, CView* pView, LPMSG lpMsg) {
  if (!m_lpObject) return FALSE;
  // Set before the call, because the object calls the site back from inside DoVerb:
  // CanInPlaceActivate, GetWindow and the clip rectangle depend on the view.
  m_pView = pView;
  CRect rect;
  OnGetItemPosition(rect);
  HRESULT hr = m_lpObject->DoVerb(nVerb, lpMsg, &m_xOleClientSite, -1, pView ? pView->m_hWnd : nullptr, &rect);
  if (!IsInPlaceActive()) m_pView = nullptr;  // kept only while the object is active in the view
  return SUCCEEDED(hr);
}

// For callers with no use for a result: failure is shown to the user. DoVerb returns just a BOOL,
// so the message is for the general E_FAIL and not the object's own code.
void COleClientItem::Activate(LONG nVerb, CView* pView, LPMSG lpMsg) {
  if (!DoVerb(nVerb, pView, lpMsg)) {
    COleException e(E_FAIL);
    e.ReportError();
  }
}

// Sends the request only. The state changes when the object answers through the site's
// OnUIDeactivate.
void COleClientItem::DeactivateUI() {
  if (m_nItemState == activeUIState && m_lpInPlaceObject) m_lpInPlaceObject->UIDeactivate();
}

void COleClientItem::Deactivate() {
  // The object answers through OnInPlaceDeactivate, where ExitInPlace releases m_lpInPlaceObject
  // and sets it to null, so the pointer must not be used after this call.
  if (IsInPlaceActive() && m_lpInPlaceObject) m_lpInPlaceObject->InPlaceDeactivate();
}

void COleClientItem::Close(DWORD dwCloseOption) {
  // Closing makes the object call back, and m_bClosing turns a nested Close into a no-op.
  if (!m_lpObject || m_bClosing) return;
  m_bClosing = TRUE;
  // The in-place session ends first, so the frame has its menu and borders back before the object
  // closes.
  Deactivate();
  m_lpObject->Close(dwCloseOption);
  // An item emptied in the meantime stays empty; otherwise the object counts as loaded but not
  // running in a window.
  if (m_nItemState != emptyState) m_nItemState = loadedState;
  m_bClosing = FALSE;
}

// Gives up what an in-place session collected: the hook, the active object and the in-place
// object. Pointers are set to null, so it can run once from OnInPlaceDeactivate and again from
// ReleaseInterfaces.
void COleClientItem::ExitInPlace() {
  if (m_pInPlaceFrame) {
    // Another item's GetWindowContext may have put its own hook on the same frame, and that one
    // must stay.
    if (m_pInPlaceFrame->m_pFrameWnd && m_pInPlaceFrame->m_pFrameWnd->m_pNotifyHook == m_pInPlaceFrame)
      m_pInPlaceFrame->m_pFrameWnd->m_pNotifyHook = nullptr;
    // The object may still hold references to the hook, which then outlives the session; without
    // this it could reach an item that is gone.
    m_pInPlaceFrame->m_pActiveItem = nullptr;
    m_pInPlaceFrame->InternalRelease();
    m_pInPlaceFrame = nullptr;
  }
  if (m_lpActiveObject) m_lpActiveObject->Release();
  m_lpActiveObject = nullptr;
  if (m_lpInPlaceObject) m_lpInPlaceObject->Release();
  m_lpInPlaceObject = nullptr;
}

// Connections are cut before the interfaces they run over are released. The storage goes last, as
// the object may use it until its own release.
void COleClientItem::ReleaseInterfaces() {
  ExitInPlace();
  if (m_lpObject && m_dwConnection) m_lpObject->Unadvise(m_dwConnection);
  m_dwConnection = 0;
  if (m_lpViewObject) {
    m_lpViewObject->SetAdvise(DVASPECT_CONTENT, 0, nullptr);
    m_lpViewObject->Release();
  }
  m_lpViewObject = nullptr;
  if (m_lpObject) {
    // The site is a part of this item, so the object must forget it before the item can go away.
    m_lpObject->SetClientSite(nullptr);
    m_lpObject->Release();
  }
  m_lpObject = nullptr;
  if (m_lpStorage) m_lpStorage->Release();
  m_lpStorage = nullptr;
}

// Empties the item but leaves it in the document with its number and its element in the root;
// Delete removes those as well.
void COleClientItem::Release(DWORD dwCloseOption) {
  if (m_lpObject) Close(dwCloseOption);
  ReleaseInterfaces();
  m_nItemState = emptyState;
  m_pView = nullptr;
}

void COleClientItem::Delete(BOOL bAutoDelete) {
  // Must come first: it closes the item's storage, which could not be destroyed while open.
  Release(OLECLOSE_NOSAVE);
  COleDocument* doc = GetDocument();
  if (doc) {
    if (doc->m_lpRootStg && m_dwItemNumber) {
      std::vector<OLECHAR> name = AfxOleWideText(OleCntrItemName(m_dwItemNumber));
      doc->m_lpRootStg->DestroyElement(name.data());
    }
    doc->RemoveItem(this);
  }
  // No member may be touched after this. With FALSE the caller keeps the unlinked item and has to
  // delete it.
  if (bAutoDelete) delete this;
}

// The number is all the stream needs, because it leads LoadItems to the storage that holds the
// object's data.
void COleClientItem::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_dwItemNumber;
  } else {
    ar >> m_dwItemNumber;
  }
}

BOOL COleClientItem::Draw(CDC* pDC, LPCRECT lpBounds, DWORD nDrawAspect) {
  if (!m_lpViewObject || !pDC || !lpBounds) return FALSE;
  RECTL bounds = *lpBounds;
  // The object draws inside its rectangle only.
  int saved = pDC->SaveDC();
  pDC->IntersectClipRect(lpBounds);
  HRESULT hr = m_lpViewObject->Draw(nDrawAspect, -1, nullptr, nullptr, nullptr, pDC->m_hDC, &bounds, nullptr, nullptr, 0);
  pDC->RestoreDC(saved);
  return SUCCEEDED(hr);
}

BOOL COleClientItem::GetExtent(LPSIZE lpSize, DWORD nDrawAspect) {
  if (!m_lpObject || !lpSize) return FALSE;
  // OLE measures extents in hundredths of a millimetre, so 2540 is one inch. Neither this method
  // nor SetExtent converts, and the caller's size is written only on success.
  SIZEL size{};
  if (FAILED(m_lpObject->GetExtent(nDrawAspect, &size))) return FALSE;
  *lpSize = size;
  return TRUE;
}

BOOL COleClientItem::SetExtent(const CSize& size, DWORD nDrawAspect) {
  if (!m_lpObject) return FALSE;
  SIZEL s = size;
  return SUCCEEDED(m_lpObject->SetExtent(nDrawAspect, &s));
}

// Tells the object where it lies and what part may show. A null rectangle is replaced by the
// item's own answer from OnGetItemPosition or OnGetClipRect.
BOOL COleClientItem::SetItemRects(LPCRECT lpPosRect, LPCRECT lpClipRect) {
  if (!m_lpInPlaceObject) return FALSE;
  CRect pos, clip;
  if (lpPosRect)
    pos = *lpPosRect;
  else
    OnGetItemPosition(pos);
  if (lpClipRect)
    clip = *lpClipRect;
  else
    OnGetClipRect(clip);
  return SUCCEEDED(m_lpInPlaceObject->SetObjectRects(&pos, &clip));
}

// A fixed place, 200 wide and 100 high, that also serves as the clip rectangle when the item has
// no view window.
void COleClientItem::OnGetItemPosition(CRect& rPosition) { rPosition.SetRect(10, 10, 210, 110); }

void COleClientItem::OnGetClipRect(CRect& rClipRect) {
  if (m_pView && m_pView->m_hWnd)
    m_pView->GetClientRect(&rClipRect);
  else
    OnGetItemPosition(rClipRect);
}

BOOL COleClientItem::OnGetWindowContext(CFrameWnd** ppMainFrame, CFrameWnd** ppDocFrame, LPOLEINPLACEFRAMEINFO lpFrameInfo) {
  CWnd* main = AfxGetMainWnd();
  CFrameWnd* frame = main ? DYNAMIC_DOWNCAST(CFrameWnd, main) : nullptr;
  // The main window may be missing or not be a frame; the frame around the view takes its place.
  if (!frame && m_pView) frame = m_pView->GetParentFrame();
  if (!frame) return FALSE;
  *ppMainFrame = frame;
  *ppDocFrame = nullptr;
  // No separate document frame is reported, so the object negotiates menus and borders with the
  // one frame.
  lpFrameInfo->fMDIApp = FALSE;
  lpFrameInfo->hwndFrame = frame->m_hWnd;
  HACCEL accel = nullptr;
  COleDocument* doc = GetDocument();
  // The template's in-place table comes first, the frame's own table is the fallback.
  // OnPreTranslateMessage looks at the template's table alone.
  if (doc && doc->GetDocTemplate()) accel = doc->GetDocTemplate()->m_hAccelInPlace;
  if (!accel) accel = frame->m_hAccelTable;
  lpFrameInfo->haccel = accel;
  // With no buffer the call returns the number of entries, which the object needs along with the
  // table.
  lpFrameInfo->cAccelEntries = accel ? (UINT)::CopyAcceleratorTableA(accel, nullptr, 0) : 0;
  return TRUE;
}

void COleClientItem::OnShowControlBars(CFrameWnd* pFrameWnd, BOOL bShow) {
  if (!pFrameWnd || !pFrameWnd->m_hWnd) return;
  // The frame's own tool bar: not the object's, which may be in the frame with the same id.
  for (HWND child = ::GetTopWindow(pFrameWnd->m_hWnd); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (::GetDlgCtrlID(child) != AFX_IDW_TOOLBAR) continue;
    // A window without a permanent framework object gives null here and is left alone; the owner
    // test below sorts out bars that belong to someone else.
    auto* bar = DYNAMIC_DOWNCAST(CControlBar, CWnd::FromHandlePermanent(child));
    if (bar && bar->GetOwner() == pFrameWnd) pFrameWnd->ShowControlBar(bar, bShow, FALSE);
  }
}

BOOL COleClientItem::CanActivate() { return m_pView != nullptr && m_pView->m_hWnd != nullptr; }

void COleClientItem::OnActivate() {
  // One item active in place per view.
  COleDocument* doc = GetDocument();
  if (!doc) return;
  POSITION pos = doc->GetStartPosition();
  // Called before this item is marked active. The others are closed with saving, so changes made
  // in them reach their storages through SaveObject.
  while (COleClientItem* other = doc->GetNextClientItem(pos))
    if (other != this && other->IsInPlaceActive() && other->m_pView == m_pView) other->Close(OLECLOSE_SAVEIFDIRTY);
}

void COleClientItem::OnActivateUI() {}

void COleClientItem::OnDeactivateUI(BOOL bUndoable) {
  (void)bUndoable;
  // Works only while the hook is still there, so OnUIDeactivate calls this before the session's
  // end drops it.
  if (m_pInPlaceFrame) OnShowControlBars(m_pInPlaceFrame->m_pFrameWnd, TRUE);
  // The object's window had the keyboard; without this, keys would not go back to the view.
  if (m_pView && m_pView->m_hWnd) ::SetFocus(m_pView->m_hWnd);
}

void COleClientItem::OnDeactivate() {}

void COleClientItem::OnShowItem() {
  if (m_pView && m_pView->m_hWnd) m_pView->Invalidate();
}

void COleClientItem::OnChange(OLE_NOTIFICATION nCode, DWORD dwParam) {
  (void)dwParam;
  COleDocument* doc = GetDocument();
  if (!doc) return;
  // Changes of state and closing repaint the views but do not mark the document as modified.
  if (nCode == OLE_CHANGED || nCode == OLE_SAVED) doc->SetModifiedFlag();
  doc->UpdateAllViews(nullptr);
}

// The object's wish is granted as it stands. It takes effect when SetItemRects hands the rectangle
// back to the object.
BOOL COleClientItem::OnChangeItemPosition(const CRect& rectPos) { return SetItemRects(&rectPos); }

// The site.
IMPLEMENT_INTERFACE_PART_UNKNOWN(COleClientItem, OleClientSite)

HRESULT COleClientItem::XOleClientSite::SaveObject() {
  METHOD_PROLOGUE(COleClientItem, OleClientSite)
  if (!pThis->m_lpObject || !pThis->m_lpStorage) return E_FAIL;
  IPersistStorage* ps = nullptr;
  HRESULT hr = pThis->m_lpObject->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&ps));
  if (FAILED(hr)) return hr;
  // TRUE means the storage is the one the object was loaded from. This saves into the scratch
  // root; the user's file changes only with OnSaveDocument.
  hr = ::OleSave(ps, pThis->m_lpStorage, TRUE);
  ps->SaveCompleted(nullptr);
  ps->Release();
  // Marks the document modified, because its file does not have the new data yet.
  if (SUCCEEDED(hr)) pThis->OnChange(OLE_SAVED, 0);
  return hr;
}

// The out pointer is cleared even on refusal, as COM callers expect. Without a moniker others
// cannot link to the embedded object.
HRESULT COleClientItem::XOleClientSite::GetMoniker(DWORD, DWORD, IMoniker** ppmk) {
  if (ppmk) *ppmk = nullptr;
  return E_NOTIMPL;
}

HRESULT COleClientItem::XOleClientSite::GetContainer(IOleContainer** ppContainer) {
  if (ppContainer) *ppContainer = nullptr;
  return E_NOINTERFACE;
}

HRESULT COleClientItem::XOleClientSite::ShowObject() {
  METHOD_PROLOGUE(COleClientItem, OleClientSite)
  pThis->OnShowItem();
  return S_OK;
}

// Called when the object's own window opens or closes. An item active in place keeps that state,
// since the in-place callbacks look after it.
HRESULT COleClientItem::XOleClientSite::OnShowWindow(BOOL fShow) {
  METHOD_PROLOGUE(COleClientItem, OleClientSite)
  if (!pThis->IsInPlaceActive()) pThis->m_nItemState = fShow ? openState : loadedState;
  pThis->OnChange(OLE_CHANGED_STATE, (DWORD)pThis->m_nItemState);
  return S_OK;
}

HRESULT COleClientItem::XOleClientSite::RequestNewObjectLayout() { return E_NOTIMPL; }

// The advise sink.
IMPLEMENT_INTERFACE_PART_UNKNOWN(COleClientItem, AdviseSink)

void COleClientItem::XAdviseSink::OnDataChange(FORMATETC*, STGMEDIUM*) {
  METHOD_PROLOGUE(COleClientItem, AdviseSink)
  pThis->OnChange(OLE_CHANGED, DVASPECT_CONTENT);
}
void COleClientItem::XAdviseSink::OnViewChange(DWORD aspect, LONG) {
  METHOD_PROLOGUE(COleClientItem, AdviseSink)
  pThis->OnChange(OLE_CHANGED, aspect);
}
void COleClientItem::XAdviseSink::OnRename(IMoniker*) {}
void COleClientItem::XAdviseSink::OnSave() {
  METHOD_PROLOGUE(COleClientItem, AdviseSink)
  pThis->OnChange(OLE_SAVED, 0);
}
// Arrives when the object has shut down. An item already emptied by Release must not be turned
// back to loaded.
void COleClientItem::XAdviseSink::OnClose() {
  METHOD_PROLOGUE(COleClientItem, AdviseSink)
  if (pThis->m_nItemState != emptyState) pThis->m_nItemState = loadedState;
  pThis->OnChange(OLE_CLOSED, 0);
}

// The in-place site.
IMPLEMENT_INTERFACE_PART_UNKNOWN(COleClientItem, OleIPSite)

HRESULT COleClientItem::XOleIPSite::GetWindow(HWND* phwnd) {
  METHOD_PROLOGUE(COleClientItem, OleIPSite)
  if (!phwnd) return E_INVALIDARG;
  *phwnd = pThis->m_pView ? pThis->m_pView->m_hWnd : nullptr;
  // A window is needed as the parent for the object's window, so an item without a view reports
  // failure.
  return *phwnd ? S_OK : E_FAIL;
}

HRESULT COleClientItem::XOleIPSite::ContextSensitiveHelp(BOOL) { return S_OK; }

// S_FALSE is a refusal and not an error; the object may then open in a window of its own.
HRESULT COleClientItem::XOleIPSite::CanInPlaceActivate() {
  METHOD_PROLOGUE(COleClientItem, OleIPSite)
  return pThis->CanActivate() ? S_OK : S_FALSE;
}

HRESULT COleClientItem::XOleIPSite::OnInPlaceActivate() {
  METHOD_PROLOGUE(COleClientItem, OleIPSite)
  if (!pThis->m_lpObject) return E_UNEXPECTED;
  pThis->OnActivate();
  // An interface kept from before is used again, which avoids overwriting a counted pointer.
  if (!pThis->m_lpInPlaceObject &&
      FAILED(pThis->m_lpObject->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&pThis->m_lpInPlaceObject))))
    pThis->m_lpInPlaceObject = nullptr;
  pThis->m_nItemState = activeState;
  return S_OK;
}

HRESULT COleClientItem::XOleIPSite::OnUIActivate() {
  METHOD_PROLOGUE(COleClientItem, OleIPSite)
  pThis->m_nItemState = activeUIState;
  pThis->OnActivateUI();
  return S_OK;
}

HRESULT COleClientItem::XOleIPSite::GetWindowContext(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc,
                                                     LPRECT lprcPosRect, LPRECT lprcClipRect,
                                                     LPOLEINPLACEFRAMEINFO lpFrameInfo) {
  METHOD_PROLOGUE(COleClientItem, OleIPSite)
  if (!ppFrame || !ppDoc || !lprcPosRect || !lprcClipRect || !lpFrameInfo) return E_INVALIDARG;
  *ppFrame = nullptr;
  *ppDoc = nullptr;
  CFrameWnd* main = nullptr;
  CFrameWnd* docFrame = nullptr;
  lpFrameInfo->cb = sizeof(OLEINPLACEFRAMEINFO);
  // Both out pointers are already null here, so a failure hands the object nothing to release.
  if (!pThis->OnGetWindowContext(&main, &docFrame, lpFrameInfo)) return E_FAIL;
  // The hook is made once per session; further calls return the same one with a new reference for
  // the caller.
  if (!pThis->m_pInPlaceFrame) {
    pThis->m_pInPlaceFrame = new COleFrameHook(main, pThis);
    main->m_pNotifyHook = pThis->m_pInPlaceFrame;
  }
  *ppFrame = &pThis->m_pInPlaceFrame->m_xOleInPlaceFrame;
  (*ppFrame)->AddRef();
  CRect pos, clip;
  pThis->OnGetItemPosition(pos);
  pThis->OnGetClipRect(clip);
  *lprcPosRect = pos;
  *lprcClipRect = clip;
  return S_OK;
}

HRESULT COleClientItem::XOleIPSite::Scroll(SIZE) { return S_OK; }

HRESULT COleClientItem::XOleIPSite::OnUIDeactivate(BOOL fUndoable) {
  METHOD_PROLOGUE(COleClientItem, OleIPSite)
  if (pThis->m_nItemState == activeUIState) pThis->m_nItemState = activeState;
  if (pThis->m_pInPlaceFrame) {
    // The object's tools are gone: the frame has its whole client area again.
    COleFrameHook* hook = pThis->m_pInPlaceFrame;
    if (hook->m_lpActiveObject) hook->m_lpActiveObject->Release();
    hook->m_lpActiveObject = nullptr;
    // Emptied before RecalcLayout, so that the layout does not reserve the object's border again.
    hook->m_rectBorder.SetRectEmpty();
    if (hook->m_pFrameWnd && ::IsWindow(hook->m_hWnd)) hook->m_pFrameWnd->RecalcLayout();
  }
  pThis->OnDeactivateUI(fUndoable);
  return S_OK;
}

HRESULT COleClientItem::XOleIPSite::OnInPlaceDeactivate() {
  METHOD_PROLOGUE(COleClientItem, OleIPSite)
  pThis->m_nItemState = loadedState;
  // Needs no view, whereas the repaint below does; that is why m_pView is cleared last.
  pThis->ExitInPlace();
  pThis->OnDeactivate();
  // The view is the item's only while it is active there (views go before their documents).
  if (pThis->m_pView && pThis->m_pView->m_hWnd) pThis->m_pView->Invalidate();
  pThis->m_pView = nullptr;
  return S_OK;
}

HRESULT COleClientItem::XOleIPSite::DiscardUndoState() { return S_OK; }

HRESULT COleClientItem::XOleIPSite::DeactivateAndUndo() {
  // Undoing is left to the object; the container's part is to end its user interface.
  METHOD_PROLOGUE(COleClientItem, OleIPSite)
  if (pThis->m_lpInPlaceObject) pThis->m_lpInPlaceObject->UIDeactivate();
  return S_OK;
}

HRESULT COleClientItem::XOleIPSite::OnPosRectChange(LPCRECT lprcPosRect) {
  METHOD_PROLOGUE(COleClientItem, OleIPSite)
  if (!lprcPosRect) return E_INVALIDARG;
  return pThis->OnChangeItemPosition(CRect(*lprcPosRect)) ? S_OK : E_FAIL;
}

// ---- COleFrameHook ----------------------------------------------------------------------------

BEGIN_INTERFACE_MAP(COleFrameHook, CCmdTarget)
  INTERFACE_PART(COleFrameHook, IID_IOleWindow, OleInPlaceFrame)
  INTERFACE_PART(COleFrameHook, IID_IOleInPlaceUIWindow, OleInPlaceFrame)
  INTERFACE_PART(COleFrameHook, IID_IOleInPlaceFrame, OleInPlaceFrame)
END_INTERFACE_MAP()

COleFrameHook::COleFrameHook(CFrameWnd* pFrameWnd, COleClientItem* pItem)
    : m_pFrameWnd(pFrameWnd), m_hWnd(pFrameWnd ? pFrameWnd->m_hWnd : nullptr), m_pActiveItem(pItem) {}

COleFrameHook::~COleFrameHook() {
  if (m_lpActiveObject) m_lpActiveObject->Release();
  // The window handle is tested before m_pFrameWnd is followed, because the frame object may have
  // gone together with its window. That is what the copy of the handle in m_hWnd is for.
  if (m_pFrameWnd && ::IsWindow(m_hWnd) && m_pFrameWnd->m_pNotifyHook == this) m_pFrameWnd->m_pNotifyHook = nullptr;
}

// Lets keys reach the object before the frame. TRUE means the message was used up; messages other
// than keyboard ones return at once.
BOOL COleFrameHook::OnPreTranslateMessage(MSG* pMsg) {
  if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
  // The object's accelerators first, then the container's in-place table.
  if (m_lpActiveObject && m_lpActiveObject->TranslateAccelerator(pMsg) == S_OK) return TRUE;
  COleDocument* doc = m_pActiveItem ? m_pActiveItem->GetDocument() : nullptr;
  HACCEL accel = doc && doc->GetDocTemplate() ? doc->GetDocTemplate()->m_hAccelInPlace : nullptr;
  return accel && ::TranslateAcceleratorA(m_hWnd, accel, pMsg);
}

BOOL COleFrameHook::OnRequestBorderSpace(LPCBORDERWIDTHS lpBorderWidths) {
  if (!m_pFrameWnd || !::IsWindow(m_hWnd)) return FALSE;
  // The four members are widths at the left, top, right and bottom, not corners: {0, 28, 0, 0}
  // asks for 28 pixels along the top. This call only asks and stores nothing.
  CRect wanted(*lpBorderWidths);
  return m_pFrameWnd->NegotiateBorderSpace(CFrameWnd::borderRequest, &wanted);
}

BOOL COleFrameHook::OnSetBorderSpace(LPCBORDERWIDTHS lpBorderWidths) {
  // Null is taken as four zero widths.
  CRect wanted = lpBorderWidths ? CRect(*lpBorderWidths) : CRect(0, 0, 0, 0);
  if (!m_pFrameWnd || !::IsWindow(m_hWnd) || !m_pFrameWnd->NegotiateBorderSpace(CFrameWnd::borderSet, &wanted))
    return FALSE;
  m_rectBorder = wanted;
  // Four zeros show the container's own tool bars, any other widths hide them: {0, 28, 0, 0} makes
  // room for the object's bar in place of them.
  if (m_pActiveItem) m_pActiveItem->OnShowControlBars(m_pFrameWnd, wanted.IsRectNull());
  if (m_pFrameWnd) m_pFrameWnd->RecalcLayout();
  return TRUE;
}

IMPLEMENT_INTERFACE_PART_UNKNOWN(COleFrameHook, OleInPlaceFrame)

HRESULT COleFrameHook::XOleInPlaceFrame::GetWindow(HWND* phwnd) {
  METHOD_PROLOGUE(COleFrameHook, OleInPlaceFrame)
  if (!phwnd) return E_INVALIDARG;
  *phwnd = pThis->m_hWnd;
  return S_OK;
}

HRESULT COleFrameHook::XOleInPlaceFrame::ContextSensitiveHelp(BOOL) { return S_OK; }

HRESULT COleFrameHook::XOleInPlaceFrame::GetBorder(LPRECT lprectBorder) {
  METHOD_PROLOGUE(COleFrameHook, OleInPlaceFrame)
  if (!lprectBorder) return E_INVALIDARG;
  if (!pThis->m_pFrameWnd || !::IsWindow(pThis->m_hWnd)) return E_FAIL;
  return pThis->m_pFrameWnd->NegotiateBorderSpace(CFrameWnd::borderGet, lprectBorder) ? S_OK : E_FAIL;
}

// Asking for nothing is granted; a request that does not fit gets the code that tells the object
// to do without tools.
HRESULT COleFrameHook::XOleInPlaceFrame::RequestBorderSpace(LPCBORDERWIDTHS pborderwidths) {
  METHOD_PROLOGUE(COleFrameHook, OleInPlaceFrame)
  if (!pborderwidths) return S_OK;
  return pThis->OnRequestBorderSpace(pborderwidths) ? S_OK : INPLACE_E_NOTOOLSPACE;
}

HRESULT COleFrameHook::XOleInPlaceFrame::SetBorderSpace(LPCBORDERWIDTHS pborderwidths) {
  METHOD_PROLOGUE(COleFrameHook, OleInPlaceFrame)
  return pThis->OnSetBorderSpace(pborderwidths) ? S_OK : INPLACE_E_NOTOOLSPACE;
}

HRESULT COleFrameHook::XOleInPlaceFrame::SetActiveObject(IOleInPlaceActiveObject* pActiveObject, LPCOLESTR) {
  METHOD_PROLOGUE(COleFrameHook, OleInPlaceFrame)
  if (pActiveObject) pActiveObject->AddRef();
  if (pThis->m_lpActiveObject) pThis->m_lpActiveObject->Release();
  pThis->m_lpActiveObject = pActiveObject;
  if (COleClientItem* item = pThis->m_pActiveItem) {
    // Hook and item each hold a reference of their own, as they release their pointers at
    // different times.
    if (pActiveObject) pActiveObject->AddRef();
    if (item->m_lpActiveObject) item->m_lpActiveObject->Release();
    item->m_lpActiveObject = pActiveObject;
    HWND server = nullptr;
    if (pActiveObject && SUCCEEDED(pActiveObject->GetWindow(&server))) item->m_hWndServer = server;
  }
  return S_OK;
}

// Puts the container's pop-ups into the object's empty menu. They are shared and not copied, so
// RemoveMenus has to take them out before that menu is destroyed.
HRESULT COleFrameHook::XOleInPlaceFrame::InsertMenus(HMENU hmenuShared, LPOLEMENUGROUPWIDTHS lpMenuWidths) {
  METHOD_PROLOGUE(COleFrameHook, OleInPlaceFrame)
  if (!hmenuShared || !lpMenuWidths) return E_INVALIDARG;
  COleDocument* doc = pThis->m_pActiveItem ? pThis->m_pActiveItem->GetDocument() : nullptr;
  HMENU source = doc && doc->GetDocTemplate() ? doc->GetDocTemplate()->m_hMenuInPlace : nullptr;
  // RemoveMenus chooses its source in the same way; the two must stay alike, or the pop-ups would
  // not be recognised there.
  if (!source && pThis->m_pFrameWnd) source = pThis->m_pFrameWnd->m_hMenuDefault;
  std::vector<std::vector<HMENU>> groups = OleCntrMenuGroups(source);
  // File, Window and Help: the container's groups 0, 2 and 4, in that order in the menu.
  for (int g = 0; g < 3; ++g) {
    // The container owns the even widths and the object the odd ones. File, Edit | Window | Help
    // gives widths 2, 1 and 1 at 0, 2 and 4; a missing group counts as 0, and groups after the
    // third are not used.
    lpMenuWidths->width[g * 2] = 0;
    if (g >= (int)groups.size()) continue;
    for (HMENU popup : groups[(size_t)g]) {
      // The groups hold handles alone, so the caption is looked up by finding the pop-up's
      // position in the source menu.
      char text[128] = {};
      int n = ::GetMenuItemCount(source);
      for (int i = 0; i < n; ++i)
        if (::GetSubMenu(source, i) == popup) ::GetMenuStringA(source, (UINT)i, text, sizeof text, MF_BYPOSITION);
      ::AppendMenuA(hmenuShared, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), text);
      ++lpMenuWidths->width[g * 2];
    }
  }
  return S_OK;
}

HRESULT COleFrameHook::XOleInPlaceFrame::SetMenu(HMENU hmenuShared, HOLEMENU holemenu, HWND hwndActiveObject) {
  METHOD_PROLOGUE(COleFrameHook, OleInPlaceFrame)
  if (!::IsWindow(pThis->m_hWnd)) return E_FAIL;
  if (hmenuShared) {
    // Saved on the first call only. A second SetMenu in the same session would otherwise save the
    // shared menu as the one to restore.
    if (!pThis->m_hMenuSaved) pThis->m_hMenuSaved = ::GetMenu(pThis->m_hWnd);
    ::SetMenu(pThis->m_hWnd, hmenuShared);
    ::OleSetMenuDescriptor(holemenu, pThis->m_hWnd, hwndActiveObject, &pThis->m_xOleInPlaceFrame, pThis->m_lpActiveObject);
  } else {
    HMENU restore = pThis->m_hMenuSaved ? pThis->m_hMenuSaved : (pThis->m_pFrameWnd ? pThis->m_pFrameWnd->m_hMenuDefault : nullptr);
    ::SetMenu(pThis->m_hWnd, restore);
    // Cleared so that the next session saves the menu the frame has then.
    pThis->m_hMenuSaved = nullptr;
    ::OleSetMenuDescriptor(nullptr, pThis->m_hWnd, nullptr, nullptr, nullptr);
  }
  ::DrawMenuBar(pThis->m_hWnd);
  return S_OK;
}

// Takes the container's pop-ups out of the shared menu. RemoveMenu detaches without destroying,
// and the search runs from the end because each removal moves the later entries down.
HRESULT COleFrameHook::XOleInPlaceFrame::RemoveMenus(HMENU hmenuShared) {
  METHOD_PROLOGUE(COleFrameHook, OleInPlaceFrame)
  if (!hmenuShared) return E_INVALIDARG;
  COleDocument* doc = pThis->m_pActiveItem ? pThis->m_pActiveItem->GetDocument() : nullptr;
  HMENU source = doc && doc->GetDocTemplate() ? doc->GetDocTemplate()->m_hMenuInPlace : nullptr;
  if (!source && pThis->m_pFrameWnd) source = pThis->m_pFrameWnd->m_hMenuDefault;
  // The container's pop-ups leave the shared menu without being destroyed.
  for (const std::vector<HMENU>& group : OleCntrMenuGroups(source))
    for (HMENU popup : group)
      for (int i = ::GetMenuItemCount(hmenuShared) - 1; i >= 0; --i)
        if (::GetSubMenu(hmenuShared, i) == popup) ::RemoveMenu(hmenuShared, (UINT)i, MF_BYPOSITION);
  return S_OK;
}

HRESULT COleFrameHook::XOleInPlaceFrame::SetStatusText(LPCOLESTR pszStatusText) {
  METHOD_PROLOGUE(COleFrameHook, OleInPlaceFrame)
  if (!pThis->m_pFrameWnd || !::IsWindow(pThis->m_hWnd)) return E_FAIL;
  pThis->m_pFrameWnd->SetMessageText(AfxOleNarrowText(pszStatusText));
  return S_OK;
}

HRESULT COleFrameHook::XOleInPlaceFrame::EnableModeless(BOOL) { return S_OK; }

// The 1 in the high word marks the command as coming from an accelerator. With the frame's window
// gone, the key is reported as not handled.
HRESULT COleFrameHook::XOleInPlaceFrame::TranslateAccelerator(LPMSG, WORD wID) {
  METHOD_PROLOGUE(COleFrameHook, OleInPlaceFrame)
  if (!::IsWindow(pThis->m_hWnd)) return S_FALSE;
  // Posted: the command may end the in-place session, whose windows are still translating the
  // key that is its accelerator.
  ::PostMessageA(pThis->m_hWnd, WM_COMMAND, MAKEWPARAM(wID, 1), 0);
  return S_OK;
}

// ---- The template's container and server resources --------------------------------------------

namespace {
// Zero and a resource that is not found both give null, which the users of these handles treat as
// having no menu of their own.
HMENU OleCntrLoadMenu(UINT id) {
  if (!id) return nullptr;
  HINSTANCE inst = AfxFindResourceHandle(MAKEINTRESOURCEA(id), RT_MENU);
  return inst ? ::LoadMenuA(inst, MAKEINTRESOURCEA(id)) : nullptr;
}
HACCEL OleCntrLoadAccel(UINT id) {
  if (!id) return nullptr;
  HINSTANCE inst = AfxFindResourceHandle(MAKEINTRESOURCEA(id), RT_ACCELERATOR);
  return inst ? ::LoadAcceleratorsA(inst, MAKEINTRESOURCEA(id)) : nullptr;
}
}  // namespace

// Can be called again: the menu and table of the earlier call are destroyed before new ones are
// loaded.
void CDocTemplate::SetServerInfo(UINT nIDOleEmbedding, UINT nIDOleInPlaceServer, CRuntimeClass* pOleFrameClass,
                                 CRuntimeClass* pOleViewClass) {
  m_nIDServerResource = nIDOleEmbedding;
  m_nIDServerResourceInPlace = nIDOleInPlaceServer;
  m_pOleFrameClass = pOleFrameClass;
  m_pOleViewClass = pOleViewClass;
  if (m_hMenuInPlaceServer) ::DestroyMenu(m_hMenuInPlaceServer);
  if (m_hAccelInPlaceServer) ::DestroyAcceleratorTable(m_hAccelInPlaceServer);
  m_hMenuInPlaceServer = OleCntrLoadMenu(nIDOleInPlaceServer);
  m_hAccelInPlaceServer = OleCntrLoadAccel(nIDOleInPlaceServer);
}

// The hook reads these handles afresh on each call. Replacing them during an in-place session
// would destroy pop-ups that are still in the shared menu, so this belongs before an item is
// activated.
void CDocTemplate::SetContainerInfo(UINT nIDOleInPlaceContainer) {
  m_nIDContainerResourceInPlace = nIDOleInPlaceContainer;
  if (m_hMenuInPlace) ::DestroyMenu(m_hMenuInPlace);
  if (m_hAccelInPlace) ::DestroyAcceleratorTable(m_hAccelInPlace);
  m_hMenuInPlace = OleCntrLoadMenu(nIDOleInPlaceContainer);
  m_hAccelInPlace = OleCntrLoadAccel(nIDOleInPlaceContainer);
}
