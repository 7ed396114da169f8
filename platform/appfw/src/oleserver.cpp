// OLE servers: the server document with its object interfaces and in-place session, the server
// item, the in-place frame, and the class objects that make documents.
#include "appfw/oledoc.h"

#include <vector>

#include "olestrings.h"

#include "appfw/app.h"
#include "appfw/archive.h"
#include "appfw/bars.h"
#include "appfw/doctemplate.h"
#include "appfw/gdi.h"
#include "appfw/modulestate.h"
#include "appfw/view.h"

// Lets a document be embedded in another program's document and edited there. A class factory
// makes the document, directly or through a template. The container then drives it through nested
// COM interfaces that share the document's state: storage, client site, advise sinks and in-place
// session. Verbs go through the embedded item, which activates in place or falls back to the
// document's own window. A session is built up in two stages, in-place active and then UI active,
// and must be taken down in the reverse order, because the menu and tool cleanup still needs the
// frame pointers.
IMPLEMENT_DYNAMIC(COleServerItem, CDocItem)
IMPLEMENT_DYNAMIC(COleServerDoc, COleDocument)
IMPLEMENT_DYNCREATE(COleIPFrameWnd, CFrameWnd)
IMPLEMENT_DYNAMIC(COleObjectFactory, CCmdTarget)
IMPLEMENT_DYNAMIC(COleTemplateServer, COleObjectFactory)

namespace {

// The groups of an in-place menu resource, split at its top-level separators.
std::vector<std::vector<int>> OleSrvMenuGroups(HMENU menu) {
  // Starts with one empty group, so a null menu gives one group without entries. For popup, popup,
  // separator, popup the result is {0, 1}, {3}: the numbers are positions in the menu.
  std::vector<std::vector<int>> groups(1);
  if (!menu) return groups;
  int n = ::GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    // Pop-ups are tested first because GetMenuState puts a pop-up's item count in the high byte: 8
    // items give 0x800, the same bit as MF_SEPARATOR. Plain commands at the top level are left
    // out.
    if (::GetSubMenu(menu, i))
      groups.back().push_back(i);
    else if (::GetMenuState(menu, (UINT)i, MF_BYPOSITION) & MF_SEPARATOR)
      groups.emplace_back();
  }
  return groups;
}

}  // namespace

// ---- COleServerItem ---------------------------------------------------------------------------

COleServerItem::COleServerItem(COleServerDoc* pServerDoc, BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete) {
  if (pServerDoc) pServerDoc->AddItem(this);
}

COleServerDoc* COleServerItem::GetDocument() const { return static_cast<COleServerDoc*>(m_pDocument); }

COleServerItem::~COleServerItem() {
  // The document caches a bare pointer to its embedded item, which must not outlive the item.
  if (COleServerDoc* doc = GetDocument(); doc && doc->m_pEmbeddedItem == this) doc->m_pEmbeddedItem = nullptr;
}

// Only the content aspect has a size here; FALSE tells the caller that no size was set.
BOOL COleServerItem::OnGetExtent(DWORD nDrawAspect, CSize& rSize) {
  if (nDrawAspect != DVASPECT_CONTENT) return FALSE;
  rSize = m_sizeExtent;
  return TRUE;
}

BOOL COleServerItem::OnSetExtent(DWORD nDrawAspect, const CSize& size) {
  if (nDrawAspect != DVASPECT_CONTENT) return FALSE;
  m_sizeExtent = size;
  return TRUE;
}

void COleServerItem::OnDoVerb(LONG iVerb) {
  switch (iVerb) {
    case OLEIVERB_HIDE:
      OnHide();
      break;
    case OLEIVERB_OPEN:
      OnOpen();
      break;
    case OLEIVERB_SHOW:
    case OLEIVERB_PRIMARY:
    case OLEIVERB_UIACTIVATE:
    case OLEIVERB_INPLACEACTIVATE:
    // Verbs without a case of their own, such as a positive 1, are treated as a request to show.
    default:
      OnShow();
      break;
  }
}

void COleServerItem::OnShow() {
  COleServerDoc* doc = GetDocument();
  if (!doc) AfxThrowOleException(E_UNEXPECTED);
  // In-place activation fails without a client site or when the container declines it; the object
  // then opens in its own window.
  if (!doc->ActivateInPlace()) OnOpen();
}

void COleServerItem::OnOpen() {
  // In its own window: the document's frame shown.
  COleServerDoc* doc = GetDocument();
  if (!doc) AfxThrowOleException(E_UNEXPECTED);
  // The in-place session ends first, so that the view is back in its original frame, if it had
  // one, before that frame is shown.
  if (doc->IsInPlaceActive()) doc->OnDeactivate();
  doc->OnShowDocument(TRUE);
}

void COleServerItem::OnHide() {
  COleServerDoc* doc = GetDocument();
  // Hiding an item without a document is harmless and does nothing, while OnShow and OnOpen throw.
  if (!doc) return;
  if (doc->IsInPlaceActive())
    doc->OnDeactivate();
  else
    doc->OnShowDocument(FALSE);
}

void COleServerItem::NotifyChanged(DWORD nDrawAspect) {
  // Reaches the single sink set through IViewObject::SetAdvise. The -1 is the index for the whole
  // object.
  if (COleServerDoc* doc = GetDocument(); doc && doc->m_lpViewAdvise) doc->m_lpViewAdvise->OnViewChange(nDrawAspect, -1);
}

// ---- COleServerDoc ----------------------------------------------------------------------------

BEGIN_INTERFACE_MAP(COleServerDoc, COleDocument)
  INTERFACE_PART(COleServerDoc, IID_IPersist, PersistStorage)
  INTERFACE_PART(COleServerDoc, IID_IPersistStorage, PersistStorage)
  INTERFACE_PART(COleServerDoc, IID_IOleObject, OleObject)
  INTERFACE_PART(COleServerDoc, IID_IOleWindow, OleInPlaceObject)
  INTERFACE_PART(COleServerDoc, IID_IOleInPlaceObject, OleInPlaceObject)
  INTERFACE_PART(COleServerDoc, IID_IOleInPlaceActiveObject, OleInPlaceActiveObject)
  INTERFACE_PART(COleServerDoc, IID_IViewObject, ViewObject)
  INTERFACE_PART(COleServerDoc, IID_IViewObject2, ViewObject)
END_INTERFACE_MAP()

COleServerDoc::COleServerDoc() {
  // An embedded document lives in its container's storage.
  m_bCompoundFile = FALSE;
  // Each living document holds one application lock, given back at the end of the destructor.
  AfxOleLockApp();
}

COleServerDoc::~COleServerDoc() {
  // In a destructor the call resolves to this class's OnDeactivate, not to an override in a
  // derived class.
  if (m_pInPlaceFrame) OnDeactivate();
  // Entries may be null, because Unadvise blanks a slot instead of removing it.
  for (LPADVISESINK sink : m_advise)
    if (sink) sink->Release();
  m_advise.clear();
  if (m_lpViewAdvise) m_lpViewAdvise->Release();
  m_lpViewAdvise = nullptr;
  if (m_lpClientSite) m_lpClientSite->Release();
  m_lpClientSite = nullptr;
  if (m_pEmbeddedItem) {
    COleServerItem* item = m_pEmbeddedItem;
    // The pointer is cleared before the item is removed and deleted, so the item's destructor no
    // longer finds itself as the embedded item.
    m_pEmbeddedItem = nullptr;
    RemoveItem(item);
    if (item->m_bAutoDelete) delete item;
  }
  AfxOleUnlockApp();
}

void COleServerDoc::OnFinalRelease() {
  // Closing hands out and takes back references; starting from 1, a balanced pair can't reach zero
  // and enter this method again.
  m_dwRef = 1;  // nothing may end it again while it closes
  OnCloseDocument();
}

// The item is made on first use by OnGetEmbeddedItem and then kept. It may be null, so callers
// test the result.
COleServerItem* COleServerDoc::GetEmbeddedItem() {
  if (!m_pEmbeddedItem) {
    m_pEmbeddedItem = OnGetEmbeddedItem();
    // An item constructed with this document has already been added, and must not be added twice.
    if (m_pEmbeddedItem && m_pEmbeddedItem->m_pDocument != this) AddItem(m_pEmbeddedItem);
  }
  return m_pEmbeddedItem;
}

void COleServerDoc::TellSinks(int what) {
  // Walks a copy, because a sink may call Advise from its handler and a growing vector would
  // invalidate the iteration. The value 0 announces a save and 1 a close.
  std::vector<LPADVISESINK> sinks = m_advise;
  for (LPADVISESINK sink : sinks) {
    if (!sink) continue;
    if (what == 0) sink->OnSave();
    if (what == 1) sink->OnClose();
  }
}

void COleServerDoc::NotifyChanged() {
  SetModifiedFlag();
  if (COleServerItem* item = GetEmbeddedItem()) item->NotifyChanged();
}

void COleServerDoc::UpdateAllItems(COleServerItem* pSender, LPARAM, CObject*, DWORD nDrawAspect) {
  COleServerItem* item = GetEmbeddedItem();
  // The item that caused the change is skipped; a null sender notifies the embedded item.
  if (item && item != pSender) item->NotifyChanged(nDrawAspect);
}

void COleServerDoc::OnSaveEmbedding(LPSTORAGE lpStorage) {
  COleStreamFile contents;
  CFileException fe;
  if (!contents.CreateStream(lpStorage, "Contents", CFile::modeReadWrite | CFile::shareExclusive | CFile::modeCreate, &fe))
    AfxThrowOleException((SCODE)fe.m_lOsError);
  // With bNoFlushOnDelete an exception from Serialize doesn't make the archive's destructor write
  // again. In return, the explicit Close below is needed to get the last buffer into the stream.
  CArchive ar(&contents, CArchive::store | CArchive::bNoFlushOnDelete);
  ar.m_pDocument = this;
  Serialize(ar);
  ar.Close();
}

BOOL COleServerDoc::OnLoadEmbedding(LPSTORAGE lpStorage) {
  COleStreamFile contents;
  CFileException fe;
  // Opened before DeleteContents, so a storage without the stream leaves the present contents
  // untouched.
  if (!contents.OpenStream(lpStorage, "Contents", CFile::modeRead | CFile::shareExclusive, &fe))
    AfxThrowOleException((SCODE)fe.m_lOsError);
  DeleteContents();
  CArchive ar(&contents, CArchive::load | CArchive::bNoFlushOnDelete);
  ar.m_pDocument = this;
  Serialize(ar);
  ar.Close();
  // Filling the document may have marked it changed, although it now matches the storage.
  SetModifiedFlag(FALSE);
  return TRUE;
}

void COleServerDoc::OnSetHostNames(LPCTSTR, LPCTSTR lpszHostObj) { m_strHostObj = lpszHostObj; }

void COleServerDoc::OnClose(DWORD dwCloseOption) {
  if (m_pInPlaceFrame) OnDeactivate();
  // Of the close options only OLECLOSE_SAVEIFDIRTY saves here, and only through the container: the
  // client site is asked to run the save. This comes before the sinks hear of the close.
  if (dwCloseOption == OLECLOSE_SAVEIFDIRTY && IsModified() && m_lpClientSite) m_lpClientSite->SaveObject();
  OnShowDocument(FALSE);
  TellSinks(1);
}

void COleServerDoc::OnShowDocument(BOOL bShow) {
  POSITION pos = GetFirstViewPosition();
  CView* view = GetNextView(pos);
  // A view without a window counts as no frame, which lets the next step make one when showing.
  CFrameWnd* frame = view && view->m_hWnd ? view->GetParentFrame() : nullptr;
  if (bShow && !frame && GetDocTemplate()) {
    frame = GetDocTemplate()->CreateNewFrame(this, nullptr);
    if (frame) GetDocTemplate()->InitialUpdateFrame(frame, this, TRUE);
  }
  // During a session the view sits in the in-place frame, which isn't the document's own window
  // and isn't shown or hidden from here.
  if (!frame || frame == m_pInPlaceFrame) return;
  if (bShow) {
    frame->ActivateFrame(SW_SHOW);
    if (m_lpClientSite) m_lpClientSite->OnShowWindow(TRUE);
  } else if (frame->IsWindowVisible()) {
    // The site is told only when a visible frame really goes away, so a repeated hide sends no
    // second notice.
    frame->ShowWindow(SW_HIDE);
    if (m_lpClientSite) m_lpClientSite->OnShowWindow(FALSE);
  }
}

COleIPFrameWnd* COleServerDoc::CreateInPlaceFrame(CWnd* pParentWnd) {
  CDocTemplate* tmpl = GetDocTemplate();
  // The template may name its own frame class. It must derive from COleIPFrameWnd, because the
  // cast below isn't checked.
  CRuntimeClass* cls = tmpl && tmpl->m_pOleFrameClass ? tmpl->m_pOleFrameClass : RUNTIME_CLASS(COleIPFrameWnd);
  auto* frame = static_cast<COleIPFrameWnd*>(cls->CreateObject());
  if (!frame) return nullptr;
  // Set before Create, so message handlers that run during creation can already reach the
  // document.
  frame->m_pServerDoc = this;
  if (!frame->Create(nullptr, "", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, m_rectPos, pParentWnd)) return nullptr;
  // Its own accelerators (borrowed from the template, which keeps them).
  frame->m_hAccelTable = tmpl ? tmpl->m_hAccelInPlaceServer : nullptr;
  POSITION pos = GetFirstViewPosition();
  CView* view = GetNextView(pos);
  if (view && view->m_hWnd) {
    // The document's view moves from its invisible frame into the in-place frame.
    m_pOrigParent = view->GetParentFrame();
    // Moving the existing view keeps its state, and m_pOrigParent remembers where it must return
    // after the session.
    view->SetParent(frame);
    frame->SetActiveView(view, FALSE);
    view->ShowWindow(SW_SHOW);
  } else if (tmpl) {
    m_pOrigParent = nullptr;
    CCreateContext context;
    // The template's in-place view class is preferred, with the ordinary view class as the
    // fallback.
    context.m_pNewViewClass = tmpl->m_pOleViewClass ? tmpl->m_pOleViewClass : tmpl->m_pViewClass;
    context.m_pCurrentDoc = this;
    context.m_pNewDocTemplate = tmpl;
    CWnd* made = frame->CreateView(&context);
    if (auto* v = DYNAMIC_DOWNCAST(CView, made)) {
      frame->SetActiveView(v, FALSE);
      // A newly made view hasn't been initialized yet; the moved view above gets no such message.
      v->SendMessage(WM_INITIALUPDATE);
    }
  }
  frame->RecalcLayout();
  return frame;
}

void COleServerDoc::DestroyInPlaceFrame(COleIPFrameWnd* pFrameWnd) {
  if (!pFrameWnd) return;
  CView* view = pFrameWnd->GetActiveView();
  // The view must leave before the frame is destroyed, since destroying a window destroys its
  // children. A view made just for this session has no original parent and goes with the frame.
  if (view && m_pOrigParent && ::IsWindow(m_pOrigParent->m_hWnd)) {
    // Back to the invisible frame between sessions.
    pFrameWnd->SetActiveView(nullptr, FALSE);
    view->SetParent(m_pOrigParent);
    m_pOrigParent->SetActiveView(view, FALSE);
    m_pOrigParent->RecalcLayout();
  }
  m_pOrigParent = nullptr;
  // Bars may be children of the container's frame and wouldn't disappear with this window, so they
  // are destroyed one by one.
  for (CControlBar* bar : pFrameWnd->m_bars)
    if (bar->m_hWnd) bar->DestroyWindow();
  pFrameWnd->m_bars.clear();
  pFrameWnd->m_pServerDoc = nullptr;
  pFrameWnd->DestroyWindow();
}

// Merges the container's menus with the template's in-place menu. The widths array has six counts:
// even places are filled by the container, odd places by this method.
BOOL COleServerDoc::BuildSharedMenu() {
  m_hSharedMenu = ::CreateMenu();
  OLEMENUGROUPWIDTHS widths{};
  if (FAILED(m_lpFrame->InsertMenus(m_hSharedMenu, &widths))) {
    ::DestroyMenu(m_hSharedMenu);
    m_hSharedMenu = nullptr;
    return FALSE;
  }
  // The object's Edit, Object and Help groups go after the container's File, Window and Help
  // groups' places.
  CDocTemplate* tmpl = GetDocTemplate();
  HMENU source = tmpl ? tmpl->m_hMenuInPlaceServer : nullptr;
  std::vector<std::vector<int>> groups = OleSrvMenuGroups(source);
  int at = 0;
  for (int g = 0; g < 3; ++g) {
    // Skips the container's group to reach the place of the object's next one. With container
    // counts 1, 1, 1 and object groups of 2, 1 and 1 pop-ups, the object's pop-ups land at
    // positions 1 and 2, then 4, then 6.
    at += widths.width[g * 2];
    widths.width[g * 2 + 1] = 0;
    // A menu resource with fewer than three groups leaves the remaining object counts at zero,
    // while the container's counts still move the position.
    if (g >= (int)groups.size()) continue;
    for (int index : groups[(size_t)g]) {
      HMENU popup = ::GetSubMenu(source, index);
      char text[128] = {};
      ::GetMenuStringA(source, (UINT)index, text, sizeof text, MF_BYPOSITION);
      ::InsertMenuA(m_hSharedMenu, (UINT)at, MF_BYPOSITION | MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), text);
      // Remembered because the handle now hangs in two menus, and DestroySharedMenu has to take it
      // out of this one.
      m_serverPopups.push_back(popup);
      ++at;
      ++widths.width[g * 2 + 1];
    }
  }
  // The descriptor is made after the loop, when the counts are final; OLE uses them to tell whose
  // pop-up a menu message belongs to.
  m_hOleMenu = ::OleCreateMenuDescriptor(m_hSharedMenu, &widths);
  m_lpFrame->SetMenu(m_hSharedMenu, m_hOleMenu, m_pInPlaceFrame->m_hWnd);
  return TRUE;
}

void COleServerDoc::DestroySharedMenu() {
  // Also covers a session where InsertMenus failed and no shared menu was kept.
  if (!m_hSharedMenu) return;
  // The container's frame stops using the menu before it is taken apart.
  m_lpFrame->SetMenu(nullptr, nullptr, nullptr);
  // The pop-ups belong to the template and the container: they leave without being destroyed.
  for (HMENU popup : m_serverPopups)
    for (int i = ::GetMenuItemCount(m_hSharedMenu) - 1; i >= 0; --i)
      if (::GetSubMenu(m_hSharedMenu, i) == popup) ::RemoveMenu(m_hSharedMenu, (UINT)i, MF_BYPOSITION);
  m_serverPopups.clear();
  // The container removes its own pop-ups here. DestroyMenu destroys the submenus still attached,
  // so both sides must have detached theirs by then.
  m_lpFrame->RemoveMenus(m_hSharedMenu);
  if (m_hOleMenu) ::OleDestroyMenuDescriptor(m_hOleMenu);
  m_hOleMenu = nullptr;
  ::DestroyMenu(m_hSharedMenu);
  m_hSharedMenu = nullptr;
}

BOOL COleServerDoc::ActivateInPlace() { return ActivateInPlaceWith(TRUE); }

// Raises the session to the wanted stage. With FALSE it stops at a visible in-place frame; a later
// call with TRUE finds that frame, skips the negotiation and adds only the UI. TRUE as the result
// means the wanted stage is reached, including when it already was.
BOOL COleServerDoc::ActivateInPlaceWith(BOOL bUIActivate) {
  if (!m_lpClientSite) return FALSE;
  if (!m_pInPlaceFrame) {
    if (FAILED(m_lpClientSite->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&m_lpInPlaceSite)))) {
      m_lpInPlaceSite = nullptr;
      return FALSE;
    }
    // S_FALSE is a refusal too, so only S_OK continues.
    if (m_lpInPlaceSite->CanInPlaceActivate() != S_OK) {
      m_lpInPlaceSite->Release();
      m_lpInPlaceSite = nullptr;
      return FALSE;
    }
    // From here on the site believes the object is active, so the failure path below must send
    // OnInPlaceDeactivate.
    m_lpInPlaceSite->OnInPlaceActivate();
    HWND parent = nullptr;
    m_frameInfo = OLEINPLACEFRAMEINFO{};
    // The structure's size has to be filled in before the container receives it.
    m_frameInfo.cb = sizeof(OLEINPLACEFRAMEINFO);
    if (FAILED(m_lpInPlaceSite->GetWindow(&parent)) ||
        FAILED(m_lpInPlaceSite->GetWindowContext(&m_lpFrame, &m_lpDocFrame, &m_rectPos, &m_rectClip, &m_frameInfo)) ||
        !m_lpFrame || !(m_pInPlaceFrame = CreateInPlaceFrame(CWnd::FromHandle(parent)))) {
      // GetWindowContext may have handed out references before a later step failed. The pointers
      // are null between sessions, so a failure before that call releases nothing.
      if (m_lpFrame) m_lpFrame->Release();
      if (m_lpDocFrame) m_lpDocFrame->Release();
      m_lpFrame = nullptr;
      m_lpDocFrame = nullptr;
      m_lpInPlaceSite->OnInPlaceDeactivate();
      m_lpInPlaceSite->Release();
      m_lpInPlaceSite = nullptr;
      return FALSE;
    }
    m_pInPlaceFrame->m_frameInfo = m_frameInfo;
    // A borrowed pointer: the frame window adds no reference, and the document holds its own until
    // the window has been destroyed.
    m_pInPlaceFrame->m_lpFrame = m_lpFrame;
    m_pInPlaceFrame->RepositionFrame(&m_rectPos, &m_rectClip);
    m_pInPlaceFrame->ShowWindow(SW_SHOW);
  }
  if (m_bUIActive || !bUIActivate) return TRUE;
  m_lpInPlaceSite->OnUIActivate();
  // Set before the frame calls, so that OnDeactivateUI undoes the work if the session ends from
  // here on.
  m_bUIActive = TRUE;
  std::vector<OLECHAR> wide = AfxOleWideText(GetTitle());
  m_lpFrame->SetActiveObject(&m_xOleInPlaceActiveObject, wide.data());
  if (m_lpDocFrame) m_lpDocFrame->SetActiveObject(&m_xOleInPlaceActiveObject, wide.data());
  // The result isn't used: a container that declines the shared menu still gets an active object.
  BuildSharedMenu();
  // The tools: in the container's frame when it grants the border, else in the in-place frame.
  OnResizeBorder(nullptr, m_lpFrame, TRUE);
  // Focus comes last, once the menus and tools are in place.
  if (CView* view = m_pInPlaceFrame->GetActiveView()) view->SetFocus();
  return TRUE;
}

// Places the tools. The first attempt uses the container's frame; if that is refused,
// m_bBarsInFrame is set and later calls only lay out the in-place frame. Requests for a document
// window, with bFrame FALSE, are ignored.
void COleServerDoc::OnResizeBorder(LPCRECT, LPOLEINPLACEUIWINDOW lpUIWindow, BOOL bFrame) {
  COleIPFrameWnd* f = m_pInPlaceFrame;
  if (!f || !bFrame || !lpUIWindow) return;
  if (f->m_bBarsInFrame) {
    f->RecalcLayout();
    return;
  }
  if (!f->m_bBarsCreated) {
    // The bars are first made as children of the container's frame window, where the border would
    // be granted.
    f->m_pBarParent = CWnd::FromHandle(m_frameInfo.hwndFrame);
    f->m_bBarsCreated = TRUE;
    f->OnCreateControlBars(f->m_pBarParent, nullptr);
  }
  int height = f->BarsHeight();
  if (height == 0) {
    // Without bars there is nothing to place, so no border space is claimed.
    lpUIWindow->SetBorderSpace(nullptr);
    return;
  }
  // The order is left, top, right, bottom: space is asked for along the top edge only.
  BORDERWIDTHS widths = {0, height, 0, 0};
  if (lpUIWindow->RequestBorderSpace(&widths) == S_OK && lpUIWindow->SetBorderSpace(&widths) == S_OK) {
    CRect border;
    lpUIWindow->GetBorder(&border);
    // With a border of (0, 0, 800, 600) and bars 28 high, the bars receive (0, 0, 800, 28).
    f->PlaceBars(CRect(border.left, border.top, border.right, border.top + height));
    return;
  }
  // Refused: the bars go into the in-place frame, above the view.
  for (CControlBar* bar : f->m_bars)
    if (bar->m_hWnd) bar->DestroyWindow();
  // The destroyed bars must leave the list before OnCreateControlBars fills it again with the
  // in-place frame as parent.
  f->m_bars.clear();
  f->m_bBarsInFrame = TRUE;
  f->m_pBarParent = f;
  f->OnCreateControlBars(f, nullptr);
  f->RecalcLayout();
}

void COleServerDoc::OnDeactivateUI(BOOL bUndoable) {
  if (!m_bUIActive) return;
  // Cleared first, so a call back from the container during the next steps returns at once.
  m_bUIActive = FALSE;
  m_lpFrame->SetActiveObject(nullptr, nullptr);
  if (m_lpDocFrame) m_lpDocFrame->SetActiveObject(nullptr, nullptr);
  DestroySharedMenu();
  if (COleIPFrameWnd* f = m_pInPlaceFrame) {
    // Bars in the container's frame leave it; bars in the in-place frame stay with it.
    if (!f->m_bBarsInFrame) {
      for (CControlBar* bar : f->m_bars)
        if (bar->m_hWnd) bar->DestroyWindow();
      f->m_bars.clear();
      // The next UI activation then makes the bars anew. Bars inside the in-place frame keep the
      // flag and are reused.
      f->m_bBarsCreated = FALSE;
    }
  }
  // The site hears of it last, when menus, tools and active object are already gone.
  m_lpInPlaceSite->OnUIDeactivate(bUndoable);
}

void COleServerDoc::OnDeactivate() {
  if (!m_pInPlaceFrame) return;
  // The UI goes first: it still needs m_lpFrame, the in-place frame and the site.
  OnDeactivateUI(FALSE);
  COleIPFrameWnd* frame = m_pInPlaceFrame;
  // With the member cleared, a second OnDeactivate triggered while the window is being destroyed
  // does nothing.
  m_pInPlaceFrame = nullptr;
  DestroyInPlaceFrame(frame);
  if (m_lpFrame) m_lpFrame->Release();
  if (m_lpDocFrame) m_lpDocFrame->Release();
  m_lpFrame = nullptr;
  m_lpDocFrame = nullptr;
  LPOLEINPLACESITE site = m_lpInPlaceSite;
  // The site may call back during OnInPlaceDeactivate, so the member is cleared and the local
  // pointer keeps the last reference for the call.
  m_lpInPlaceSite = nullptr;
  site->OnInPlaceDeactivate();
  site->Release();
}

void COleServerDoc::OnDocWindowActivate(BOOL) {}
void COleServerDoc::OnFrameWindowActivate(BOOL) {}

// Both rectangles must be non-null; the COM entry point checks this before calling.
void COleServerDoc::OnSetItemRects(LPCRECT lpPosRect, LPCRECT lpClipRect) {
  m_rectPos = *lpPosRect;
  m_rectClip = *lpClipRect;
  if (m_pInPlaceFrame) m_pInPlaceFrame->RepositionFrame(lpPosRect, lpClipRect);
}

// The storage parts.
IMPLEMENT_INTERFACE_PART_UNKNOWN(COleServerDoc, PersistStorage)

HRESULT COleServerDoc::XPersistStorage::GetClassID(CLSID* pClassID) {
  METHOD_PROLOGUE(COleServerDoc, PersistStorage)
  if (!pClassID) return E_INVALIDARG;
  return pThis->m_xOleObject.GetUserClassID(pClassID);
}

HRESULT COleServerDoc::XPersistStorage::IsDirty() {
  METHOD_PROLOGUE(COleServerDoc, PersistStorage)
  return pThis->IsModified() ? S_OK : S_FALSE;
}

HRESULT COleServerDoc::XPersistStorage::InitNew(IStorage* pStg) {
  METHOD_PROLOGUE(COleServerDoc, PersistStorage)
  if (!pStg) return E_INVALIDARG;
  // AddRef comes before Release, so passing the storage already held can't destroy it in between.
  pStg->AddRef();
  if (pThis->m_lpRootStg) pThis->m_lpRootStg->Release();
  pThis->m_lpRootStg = pStg;
  pThis->m_bEmbedded = TRUE;
  return S_OK;
}

HRESULT COleServerDoc::XPersistStorage::Load(IStorage* pStg) {
  METHOD_PROLOGUE(COleServerDoc, PersistStorage)
  if (!pStg) return E_INVALIDARG;
  try {
    // The contents are read first. On failure the storage held so far stays in place and
    // m_bEmbedded isn't changed.
    pThis->OnLoadEmbedding(pStg);
  } catch (CException* e) {
    SCODE sc = COleException::Process(e);
    // A failed HRESULT is negative as a LONG, for example 0x80030002, and is more exact than the
    // general code. A positive system error such as 2 leaves the code from Process in place.
    if (auto* fe = DYNAMIC_DOWNCAST(CFileException, e); fe && fe->m_lOsError < 0) sc = (SCODE)fe->m_lOsError;
    e->Delete();
    return sc;
  }
  pStg->AddRef();
  if (pThis->m_lpRootStg) pThis->m_lpRootStg->Release();
  pThis->m_lpRootStg = pStg;
  pThis->m_bEmbedded = TRUE;
  return S_OK;
}

HRESULT COleServerDoc::XPersistStorage::Save(IStorage* pStg, BOOL fSameAsLoad) {
  METHOD_PROLOGUE(COleServerDoc, PersistStorage)
  (void)fSameAsLoad;
  if (!pStg) return E_INVALIDARG;
  try {
    // Writes into pStg without adopting it, whatever fSameAsLoad says; a new storage is taken over
    // only in SaveCompleted.
    pThis->OnSaveEmbedding(pStg);
  } catch (CException* e) {
    SCODE sc = COleException::Process(e);
    if (auto* fe = DYNAMIC_DOWNCAST(CFileException, e); fe && fe->m_lOsError < 0) sc = (SCODE)fe->m_lOsError;
    e->Delete();
    return sc;
  }
  // Reached only after a successful write, so a failed save leaves the document marked as changed
  // and sends no OnSave.
  pThis->SetModifiedFlag(FALSE);
  pThis->TellSinks(0);
  return S_OK;
}

HRESULT COleServerDoc::XPersistStorage::SaveCompleted(IStorage* pStgNew) {
  METHOD_PROLOGUE(COleServerDoc, PersistStorage)
  if (pStgNew) {
    pStgNew->AddRef();
    if (pThis->m_lpRootStg) pThis->m_lpRootStg->Release();
    pThis->m_lpRootStg = pStgNew;
  }
  return S_OK;
}

HRESULT COleServerDoc::XPersistStorage::HandsOffStorage() {
  METHOD_PROLOGUE(COleServerDoc, PersistStorage)
  if (pThis->m_lpRootStg) pThis->m_lpRootStg->Release();
  // The container wants the storage back. Until SaveCompleted, Load or InitNew supplies one, the
  // document holds none.
  pThis->m_lpRootStg = nullptr;
  return S_OK;
}

// The object.
IMPLEMENT_INTERFACE_PART_UNKNOWN(COleServerDoc, OleObject)

HRESULT COleServerDoc::XOleObject::SetClientSite(IOleClientSite* pClientSite) {
  METHOD_PROLOGUE(COleServerDoc, OleObject)
  if (pClientSite) pClientSite->AddRef();
  // The new site has its reference by now, so setting the same site again is harmless.
  if (pThis->m_lpClientSite) pThis->m_lpClientSite->Release();
  pThis->m_lpClientSite = pClientSite;
  return S_OK;
}

HRESULT COleServerDoc::XOleObject::GetClientSite(IOleClientSite** ppClientSite) {
  METHOD_PROLOGUE(COleServerDoc, OleObject)
  if (!ppClientSite) return E_INVALIDARG;
  *ppClientSite = pThis->m_lpClientSite;
  if (*ppClientSite) (*ppClientSite)->AddRef();
  return S_OK;
}

HRESULT COleServerDoc::XOleObject::SetHostNames(LPCOLESTR szContainerApp, LPCOLESTR szContainerObj) {
  METHOD_PROLOGUE(COleServerDoc, OleObject)
  pThis->OnSetHostNames(AfxOleNarrowText(szContainerApp), AfxOleNarrowText(szContainerObj));
  return S_OK;
}

HRESULT COleServerDoc::XOleObject::Close(DWORD dwSaveOption) {
  METHOD_PROLOGUE(COleServerDoc, OleObject)
  pThis->InternalAddRef();  // the object stays while it closes
  // Closing calls the site and the sinks, which may drop their references to the object. Nothing
  // may touch pThis after the InternalRelease that follows, since it can be the last one.
  pThis->OnClose(dwSaveOption);
  pThis->InternalRelease();
  return S_OK;
}

HRESULT COleServerDoc::XOleObject::SetMoniker(DWORD, IMoniker*) { return E_NOTIMPL; }
HRESULT COleServerDoc::XOleObject::GetMoniker(DWORD, DWORD, IMoniker** ppmk) {
  if (ppmk) *ppmk = nullptr;
  return E_NOTIMPL;
}
HRESULT COleServerDoc::XOleObject::InitFromData(IDataObject*, BOOL, DWORD) { return E_NOTIMPL; }
HRESULT COleServerDoc::XOleObject::GetClipboardData(DWORD, IDataObject** pp) {
  if (pp) *pp = nullptr;
  return E_NOTIMPL;
}

HRESULT COleServerDoc::XOleObject::DoVerb(LONG iVerb, LPMSG, IOleClientSite* pActiveSite, LONG, HWND,
                                          LPCRECT lprcPosRect) {
  METHOD_PROLOGUE(COleServerDoc, OleObject)
  if (pActiveSite && !pThis->m_lpClientSite) SetClientSite(pActiveSite);
  // Kept as the position for the in-place frame, though GetWindowContext overwrites it when a new
  // session starts.
  if (lprcPosRect) pThis->m_rectPos = *lprcPosRect;
  COleServerItem* item = pThis->GetEmbeddedItem();
  if (!item) return E_UNEXPECTED;
  // The standard verbs are negative and DISCARDUNDOSTATE (-6) is the lowest one known here, so -7
  // is refused while 0 and positive verbs go on to the item.
  if (iVerb < OLEIVERB_DISCARDUNDOSTATE) return E_NOTIMPL;
  if (iVerb == OLEIVERB_DISCARDUNDOSTATE) return S_OK;
  pThis->InternalAddRef();
  HRESULT hr = S_OK;
  try {
    if (iVerb == OLEIVERB_INPLACEACTIVATE) {
      // Active in place without the UI: the frame and the view, no menus or tools.
      if (!pThis->ActivateInPlaceWith(FALSE)) hr = E_FAIL;
    } else {
      item->OnDoVerb(iVerb);
    }
  } catch (CException* e) {
    hr = COleException::Process(e);
    // OnShow and OnOpen throw E_UNEXPECTED for an item without a document; the caller sees it as a
    // plain failure.
    if (hr == E_UNEXPECTED) hr = E_FAIL;
    e->Delete();
  }
  pThis->InternalRelease();
  return hr;
}

HRESULT COleServerDoc::XOleObject::EnumVerbs(IEnumOLEVERB** pp) {
  if (pp) *pp = nullptr;
  // Tells the caller to read the verbs from the registry instead.
  return OLE_S_USEREG;
}
HRESULT COleServerDoc::XOleObject::Update() { return S_OK; }
HRESULT COleServerDoc::XOleObject::IsUpToDate() { return S_OK; }

HRESULT COleServerDoc::XOleObject::GetUserClassID(CLSID* pClsid) {
  METHOD_PROLOGUE(COleServerDoc, OleObject)
  if (!pClsid) return E_INVALIDARG;
  *pClsid = CLSID_NULL;
  // Without a storage the answer stays CLSID_NULL, still with S_OK. GetClassID uses this method
  // too.
  if (pThis->m_lpRootStg) ::ReadClassStg(pThis->m_lpRootStg, pClsid);
  return S_OK;
}

HRESULT COleServerDoc::XOleObject::GetUserType(DWORD, LPOLESTR* psz) {
  if (psz) *psz = nullptr;
  return OLE_S_USEREG;
}

HRESULT COleServerDoc::XOleObject::SetExtent(DWORD dwDrawAspect, SIZEL* psizel) {
  METHOD_PROLOGUE(COleServerDoc, OleObject)
  if (!psizel) return E_INVALIDARG;
  if (dwDrawAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  COleServerItem* item = pThis->GetEmbeddedItem();
  return item && item->OnSetExtent(dwDrawAspect, CSize(psizel->cx, psizel->cy)) ? S_OK : E_FAIL;
}

HRESULT COleServerDoc::XOleObject::GetExtent(DWORD dwDrawAspect, SIZEL* psizel) {
  METHOD_PROLOGUE(COleServerDoc, OleObject)
  if (!psizel) return E_INVALIDARG;
  // Only the icon aspect is turned away here; other aspects reach the item, whose default refuses
  // all but content, giving E_FAIL.
  if (dwDrawAspect == DVASPECT_ICON) return DV_E_DVASPECT;
  COleServerItem* item = pThis->GetEmbeddedItem();
  CSize size;
  if (!item || !item->OnGetExtent(dwDrawAspect, size)) return E_FAIL;
  *psizel = size;
  return S_OK;
}

HRESULT COleServerDoc::XOleObject::Advise(IAdviseSink* pAdvSink, DWORD* pdwConnection) {
  METHOD_PROLOGUE(COleServerDoc, OleObject)
  if (!pAdvSink || !pdwConnection) return E_INVALIDARG;
  pAdvSink->AddRef();
  // The connection number is the slot's position plus one, so the first sink gets 1 and 0 can mean
  // no connection.
  pThis->m_advise.push_back(pAdvSink);
  *pdwConnection = (DWORD)pThis->m_advise.size();
  return S_OK;
}

HRESULT COleServerDoc::XOleObject::Unadvise(DWORD dwConnection) {
  METHOD_PROLOGUE(COleServerDoc, OleObject)
  if (dwConnection == 0 || dwConnection > pThis->m_advise.size() || !pThis->m_advise[dwConnection - 1])
    return OLE_E_NOCONNECTION;
  pThis->m_advise[dwConnection - 1]->Release();
  // The slot is blanked, not erased. Erasing slot 1 of 3 would shift the others and make the
  // numbers held by their owners point at the wrong sinks.
  pThis->m_advise[dwConnection - 1] = nullptr;
  return S_OK;
}

HRESULT COleServerDoc::XOleObject::EnumAdvise(IEnumSTATDATA** pp) {
  if (pp) *pp = nullptr;
  return E_NOTIMPL;
}

HRESULT COleServerDoc::XOleObject::GetMiscStatus(DWORD dwAspect, DWORD* pdwStatus) {
  if (!pdwStatus) return E_INVALIDARG;
  *pdwStatus = 0;
  return dwAspect == DVASPECT_ICON ? DV_E_DVASPECT : S_OK;
}

HRESULT COleServerDoc::XOleObject::SetColorScheme(LOGPALETTE*) { return E_NOTIMPL; }

// In place.
IMPLEMENT_INTERFACE_PART_UNKNOWN(COleServerDoc, OleInPlaceObject)

HRESULT COleServerDoc::XOleInPlaceObject::GetWindow(HWND* phwnd) {
  METHOD_PROLOGUE(COleServerDoc, OleInPlaceObject)
  if (!phwnd) return E_INVALIDARG;
  *phwnd = pThis->m_pInPlaceFrame ? pThis->m_pInPlaceFrame->m_hWnd : nullptr;
  // Outside a session there is no window, which is reported as a failure with a null handle.
  return *phwnd ? S_OK : E_FAIL;
}
HRESULT COleServerDoc::XOleInPlaceObject::ContextSensitiveHelp(BOOL) { return S_OK; }
HRESULT COleServerDoc::XOleInPlaceObject::InPlaceDeactivate() {
  METHOD_PROLOGUE(COleServerDoc, OleInPlaceObject)
  pThis->InternalAddRef();
  pThis->OnDeactivate();
  pThis->InternalRelease();
  return S_OK;
}
HRESULT COleServerDoc::XOleInPlaceObject::UIDeactivate() {
  METHOD_PROLOGUE(COleServerDoc, OleInPlaceObject)
  pThis->OnDeactivateUI(FALSE);
  return S_OK;
}
HRESULT COleServerDoc::XOleInPlaceObject::SetObjectRects(LPCRECT lprcPosRect, LPCRECT lprcClipRect) {
  METHOD_PROLOGUE(COleServerDoc, OleInPlaceObject)
  if (!lprcPosRect || !lprcClipRect) return E_INVALIDARG;
  pThis->OnSetItemRects(lprcPosRect, lprcClipRect);
  return S_OK;
}
HRESULT COleServerDoc::XOleInPlaceObject::ReactivateAndUndo() { return INPLACE_E_NOTUNDOABLE; }

IMPLEMENT_INTERFACE_PART_UNKNOWN(COleServerDoc, OleInPlaceActiveObject)

HRESULT COleServerDoc::XOleInPlaceActiveObject::GetWindow(HWND* phwnd) {
  METHOD_PROLOGUE(COleServerDoc, OleInPlaceActiveObject)
  return pThis->m_xOleInPlaceObject.GetWindow(phwnd);
}
HRESULT COleServerDoc::XOleInPlaceActiveObject::ContextSensitiveHelp(BOOL) { return S_OK; }
HRESULT COleServerDoc::XOleInPlaceActiveObject::TranslateAccelerator(LPMSG lpmsg) {
  METHOD_PROLOGUE(COleServerDoc, OleInPlaceActiveObject)
  if (!lpmsg || !pThis->m_pInPlaceFrame) return S_FALSE;
  return pThis->m_pInPlaceFrame->PreTranslateMessage(lpmsg) ? S_OK : S_FALSE;
}
HRESULT COleServerDoc::XOleInPlaceActiveObject::OnFrameWindowActivate(BOOL fActivate) {
  METHOD_PROLOGUE(COleServerDoc, OleInPlaceActiveObject)
  pThis->OnFrameWindowActivate(fActivate);
  return S_OK;
}
HRESULT COleServerDoc::XOleInPlaceActiveObject::OnDocWindowActivate(BOOL fActivate) {
  METHOD_PROLOGUE(COleServerDoc, OleInPlaceActiveObject)
  pThis->OnDocWindowActivate(fActivate);
  return S_OK;
}
HRESULT COleServerDoc::XOleInPlaceActiveObject::ResizeBorder(LPCRECT prcBorder, IOleInPlaceUIWindow* pUIWindow,
                                                             BOOL fFrameWindow) {
  METHOD_PROLOGUE(COleServerDoc, OleInPlaceActiveObject)
  pThis->OnResizeBorder(prcBorder, pUIWindow, fFrameWindow);
  return S_OK;
}
HRESULT COleServerDoc::XOleInPlaceActiveObject::EnableModeless(BOOL) { return S_OK; }

// Drawing.
IMPLEMENT_INTERFACE_PART_UNKNOWN(COleServerDoc, ViewObject)

HRESULT COleServerDoc::XViewObject::Draw(DWORD dwDrawAspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC hdcDraw,
                                         LPCRECTL lprcBounds, LPCRECTL, BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) {
  METHOD_PROLOGUE(COleServerDoc, ViewObject)
  if (dwDrawAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!hdcDraw || !lprcBounds) return E_INVALIDARG;
  COleServerItem* item = pThis->GetEmbeddedItem();
  if (!item) return E_UNEXPECTED;
  CSize extent;
  // An override may decline or report an empty size; the stored extent is used then, because the
  // mapping divides by it.
  if (!item->OnGetExtent(DVASPECT_CONTENT, extent) || extent.cx == 0 || extent.cy == 0) extent = item->m_sizeExtent;
  CDC dc;
  dc.Attach(hdcDraw);
  int saved = dc.SaveDC();
  // The item draws in its extent's units; the bounds receive them.
  dc.SetMapMode(MM_ANISOTROPIC);
  // The window and viewport extents take effect only in a scalable mode, so SetMapMode has to come
  // first.
  dc.SetWindowOrg(0, 0);
  dc.SetWindowExt(extent.cx, extent.cy);
  dc.SetViewportOrg(lprcBounds->left, lprcBounds->top);
  // For an extent of 5000 x 3000 and bounds (10, 20, 210, 140), the viewport is 200 x 120 at (10,
  // 20), and the item's point (2500, 1500) lands at (110, 80).
  dc.SetViewportExt(lprcBounds->right - lprcBounds->left, lprcBounds->bottom - lprcBounds->top);
  BOOL ok = item->OnDraw(&dc, extent);
  // Undoes the mapping and whatever the item selected, since the device context belongs to the
  // caller.
  dc.RestoreDC(saved);
  // Without Detach the CDC destructor would delete the caller's device context.
  dc.Detach();
  return ok ? S_OK : VIEW_E_DRAW;
}

HRESULT COleServerDoc::XViewObject::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** pp) {
  if (pp) *pp = nullptr;
  return S_FALSE;
}
HRESULT COleServerDoc::XViewObject::Freeze(DWORD, LONG, void*, DWORD* pdw) {
  if (pdw) *pdw = 0;
  return E_NOTIMPL;
}
HRESULT COleServerDoc::XViewObject::Unfreeze(DWORD) { return OLE_E_NOCONNECTION; }
HRESULT COleServerDoc::XViewObject::SetAdvise(DWORD, DWORD, IAdviseSink* pAdvSink) {
  METHOD_PROLOGUE(COleServerDoc, ViewObject)
  if (pAdvSink) pAdvSink->AddRef();
  if (pThis->m_lpViewAdvise) pThis->m_lpViewAdvise->Release();
  // There is one view sink: a new one replaces the old, and null ends the notifications.
  pThis->m_lpViewAdvise = pAdvSink;
  return S_OK;
}
HRESULT COleServerDoc::XViewObject::GetAdvise(DWORD* pAspects, DWORD* pAdvf, IAdviseSink** ppAdvSink) {
  METHOD_PROLOGUE(COleServerDoc, ViewObject)
  if (pAspects) *pAspects = DVASPECT_CONTENT;
  if (pAdvf) *pAdvf = 0;
  if (ppAdvSink) {
    *ppAdvSink = pThis->m_lpViewAdvise;
    // The caller receives its own reference and must release it.
    if (*ppAdvSink) (*ppAdvSink)->AddRef();
  }
  return S_OK;
}
HRESULT COleServerDoc::XViewObject::GetExtent(DWORD dwDrawAspect, LONG, DVTARGETDEVICE*, LPSIZEL lpsizel) {
  METHOD_PROLOGUE(COleServerDoc, ViewObject)
  return pThis->m_xOleObject.GetExtent(dwDrawAspect, lpsizel);
}

// ---- COleIPFrameWnd ---------------------------------------------------------------------------

COleIPFrameWnd::COleIPFrameWnd() = default;
COleIPFrameWnd::~COleIPFrameWnd() = default;

BOOL COleIPFrameWnd::OnCreateControlBars(CWnd*, CWnd*) { return TRUE; }

// Follows the position rectangle only; the clip rectangle isn't used here.
void COleIPFrameWnd::RepositionFrame(LPCRECT lpPosRect, LPCRECT) {
  if (!m_hWnd || !lpPosRect) return;
  MoveWindow(lpPosRect->left, lpPosRect->top, lpPosRect->right - lpPosRect->left, lpPosRect->bottom - lpPosRect->top);
  RecalcLayout();
}

BOOL COleIPFrameWnd::PreTranslateMessage(MSG* pMsg) {
  // Only keyboard messages can be accelerators; everything else goes on to normal dispatch.
  if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
  // The frame's own table first, then the container's frame table.
  if (m_hAccelTable && ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg)) return TRUE;
  // The container's table is tried only while a frame pointer is set, and S_OK means that the
  // container took the key.
  if (m_lpFrame && ::OleTranslateAccelerator(m_lpFrame, &m_frameInfo, pMsg) == S_OK) return TRUE;
  return FALSE;
}

void COleIPFrameWnd::RecalcLayout(BOOL bNotify) { CFrameWnd::RecalcLayout(bNotify); }

int COleIPFrameWnd::BarsHeight() const {
  int height = 0;
  for (CControlBar* bar : m_bars) {
    if (!bar->m_hWnd) continue;
    // PlaceBars measures with the same arguments, so the height requested from the container
    // equals the height later filled.
    CSize size = bar->CalcFixedLayout(TRUE, TRUE);
    height += size.cy;
  }
  return height;
}

void COleIPFrameWnd::PlaceBars(const CRect& area) {
  int y = area.top;
  for (CControlBar* bar : m_bars) {
    if (!bar->m_hWnd) continue;
    CSize size = bar->CalcFixedLayout(TRUE, TRUE);
    bar->SetWindowPos(nullptr, area.left, y, area.Width(), size.cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Bars are stacked downwards in list order: with heights 26 and 30 from top 0 they start at 0
    // and 26, which fills a total of 56.
    y += size.cy;
  }
}

// ---- COleObjectFactory ------------------------------------------------------------------------

BEGIN_INTERFACE_MAP(COleObjectFactory, CCmdTarget)
  INTERFACE_PART(COleObjectFactory, IID_IClassFactory, ClassFactory)
END_INTERFACE_MAP()

COleObjectFactory::COleObjectFactory(REFCLSID clsid, CRuntimeClass* pRuntimeClass, BOOL bMultiInstance, LPCTSTR lpszProgID)
    : m_clsid(clsid), m_pRuntimeClass(pRuntimeClass), m_bMultiInstance(bMultiInstance), m_lpszProgID(lpszProgID) {}

COleObjectFactory::~COleObjectFactory() { Revoke(); }

BOOL COleObjectFactory::Register() {
  // Zero in m_dwRegister stands for not registered, so repeated calls don't register the class
  // object twice.
  if (m_dwRegister) return TRUE;
  HRESULT hr = ::CoRegisterClassObject(m_clsid, &m_xClassFactory, CLSCTX_INPROC_SERVER,
                                       m_bMultiInstance ? REGCLS_SINGLEUSE : REGCLS_MULTIPLEUSE, &m_dwRegister);
  if (FAILED(hr)) m_dwRegister = 0;
  return SUCCEEDED(hr);
}

void COleObjectFactory::Revoke() {
  if (!m_dwRegister) return;
  ::CoRevokeClassObject(m_dwRegister);
  m_dwRegister = 0;
}

CCmdTarget* COleObjectFactory::OnCreateObject() {
  if (!m_pRuntimeClass) return nullptr;
  CObject* obj = m_pRuntimeClass->CreateObject();
  auto* target = dynamic_cast<CCmdTarget*>(obj);
  // An object of another kind can't be handed out through COM, so it is deleted here instead of
  // leaking.
  if (!target) delete obj;
  return target;
}

BOOL COleObjectFactory::UpdateRegistry(LPCTSTR lpszProgID) {
  // An explicit argument takes precedence over the name given at construction.
  LPCTSTR progId = lpszProgID ? lpszProgID : m_lpszProgID;
  LPOLESTR text = nullptr;
  if (FAILED(::StringFromCLSID(m_clsid, &text))) return FALSE;
  CString clsid = AfxOleNarrowText(text);
  ::CoTaskMemFree(text);
  char module[MAX_PATH] = {};
  ::GetModuleFileNameA(AfxGetInstanceHandle(), module, sizeof module);
  auto set = [](const CString& key, LPCTSTR value) {
    HKEY h = nullptr;
    if (::RegCreateKeyExA(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) != ERROR_SUCCESS) return false;
    // The null value name writes the key's default value, and the length includes the terminating
    // zero: "abc" is stored with 4 bytes.
    LONG r = ::RegSetValueExA(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), (DWORD)lstrlenA(value) + 1);
    ::RegCloseKey(h);
    return r == ERROR_SUCCESS;
  };
  CString base = "CLSID\\" + clsid;
  // Each step runs only if the one before it succeeded. Keys already written stay when a later one
  // fails.
  bool ok = set(base, progId ? progId : "") && set(base + "\\InprocServer32", module);
  // The two links between name and class identifier are written only for a non-empty name.
  if (ok && progId && *progId) ok = set(base + "\\ProgID", progId) && set(CString(progId) + "\\CLSID", clsid);
  return ok;
}

IMPLEMENT_INTERFACE_PART_UNKNOWN(COleObjectFactory, ClassFactory)

HRESULT COleObjectFactory::XClassFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) {
  METHOD_PROLOGUE(COleObjectFactory, ClassFactory)
  if (!ppvObject) return E_INVALIDARG;
  *ppvObject = nullptr;
  // The outer object needs the inner object's own IUnknown, so an aggregated creation may ask for
  // nothing else.
  if (pUnkOuter && !IsEqualGUID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  CCmdTarget* obj = nullptr;
  try {
    obj = pThis->OnCreateObject();
  } catch (CException* e) {
    SCODE sc = COleException::Process(e);
    e->Delete();
    return sc;
  }
  if (!obj) return E_OUTOFMEMORY;
  if (pUnkOuter) {
    LPUNKNOWN inner = obj->SetOuterUnknown(pUnkOuter);
    if (!inner) {
      obj->InternalRelease();
      return CLASS_E_NOAGGREGATION;
    }
    *ppvObject = inner;  // the object's first reference
    return S_OK;
  }
  // On success this adds the caller's reference. On failure the InternalRelease below drops the
  // only one, and the new object goes away.
  HRESULT hr = (HRESULT)obj->InternalQueryInterface(&riid, ppvObject);
  obj->InternalRelease();  // the creation's reference: the caller's answer keeps the object
  return hr;
}

HRESULT COleObjectFactory::XClassFactory::LockServer(BOOL fLock) {
  METHOD_PROLOGUE(COleObjectFactory, ClassFactory)
  if (fLock) {
    ++pThis->m_nLocks;
    AfxOleLockApp();
  } else if (pThis->m_nLocks > 0) {
    --pThis->m_nLocks;
    AfxOleUnlockApp();
  }
  return S_OK;
}

// ---- COleTemplateServer -----------------------------------------------------------------------

COleTemplateServer::COleTemplateServer() : COleObjectFactory(CLSID_NULL, nullptr, FALSE, nullptr) {}

void COleTemplateServer::ConnectTemplate(REFCLSID clsid, CDocTemplate* pDocTemplate, BOOL bMultiInstance) {
  m_clsid = clsid;
  m_pDocTemplate = pDocTemplate;
  m_bMultiInstance = bMultiInstance;
  // The runtime class is recorded too, although OnCreateObject of this class works through the
  // template.
  m_pRuntimeClass = pDocTemplate ? pDocTemplate->m_pDocClass : nullptr;
}

CCmdTarget* COleTemplateServer::OnCreateObject() {
  if (!m_pDocTemplate) return nullptr;
  // A null path asks for a new document and FALSE keeps its frame invisible. In-place activation
  // later borrows the view from that frame.
  CDocument* doc = m_pDocTemplate->OpenDocumentFile(nullptr, FALSE);
  if (!doc) return nullptr;
  auto* server = DYNAMIC_DOWNCAST(COleServerDoc, doc);
  if (!server) {
    // A document that isn't a server can't be embedded; it is closed through its own method so
    // that its frame and views go with it.
    doc->OnCloseDocument();
    return nullptr;
  }
  server->m_bEmbedded = TRUE;
  return server;
}
