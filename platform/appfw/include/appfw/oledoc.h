// OLE documents on the library: containers (COleDocument, COleClientItem and the container's
// frame as IOleInPlaceFrame), servers (COleServerDoc, COleServerItem, COleIPFrameWnd) and the
// class objects that make server documents (COleObjectFactory, COleTemplateServer).
//
// A container reaches its objects only through interfaces it queried (IOleObject, IViewObject2,
// IOleInPlaceObject, ...) and a server its container only through its site's and frame's
// interfaces, so a container and a server built apart (a program and a plug-in, each with its own
// copy of the library) meet by slot. In-process servers only.
#pragma once

#include <pf/oledoc.h>

#include "appfw/document.h"
#include "appfw/frame.h"
#include "appfw/olebase.h"

typedef DWORD DROPEFFECT;

class COleDocument;
class COleClientItem;
class COleServerDoc;
class COleServerItem;
class COleIPFrameWnd;
class COleFrameHook;
class CDocTemplate;
class CView;
class CControlBar;

// An item of an OLE document (a client item in a container, a server item in a server).
class APPFW_API CDocItem : public CCmdTarget {
  DECLARE_DYNAMIC(CDocItem)
public:
  CDocItem();
  ~CDocItem() override;
  CDocument* GetDocument() const;
  virtual BOOL IsBlank() const { return FALSE; }
  COleDocument* m_pDocument = nullptr;
};

// ---- Containers and servers share the document ----------------------------------------------

// A document whose items live in a compound file: the root storage holds a "Contents" stream (the
// document's own Serialize) and one sub-storage per embedded item. A new document works on a
// temporary compound file (deleted when the document closes); an opened one is copied into such a
// file, so the file on disk is never held open. Saving writes a new compound file beside the old
// one and puts it in place only when the whole save succeeded.
class APPFW_API COleDocument : public CDocument {
  DECLARE_DYNAMIC(COleDocument)
public:
  COleDocument();
  ~COleDocument() override;

  void EnableCompoundFile(BOOL bEnable = TRUE) { m_bCompoundFile = bEnable; }
  LPSTORAGE GetRootStorage() const { return m_lpRootStg; }

  // The items in the order they were added.
  virtual void AddItem(CDocItem* pItem);
  virtual void RemoveItem(CDocItem* pItem);
  POSITION GetStartPosition() const;
  CDocItem* GetNextItem(POSITION& pos) const;
  // Only the client items (NULL at the end).
  COleClientItem* GetNextClientItem(POSITION& pos) const;
  // The item active in place in the view, or NULL.
  virtual COleClientItem* GetInPlaceActiveItem(CWnd* pWnd);
  // A number for a new item's storage ("Embedding <n>").
  DWORD GetNewItemNumber();

  BOOL OnNewDocument() override;
  BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
  BOOL OnSaveDocument(LPCTSTR lpszPathName) override;
  void OnCloseDocument() override;
  void DeleteContents() override;
  BOOL IsModified() override;

  // The client items' records (their number and the derived class's own data): a document's
  // Serialize calls it after its own data. The items' classes are DECLARE_SERIAL; loading adds
  // each item to the document, and their objects are loaded from their storages afterwards.
  void Serialize(CArchive& ar) override;

  // Writes each client item's object into the storage (the items' numbers name their storages).
  virtual void SaveItems(LPSTORAGE lpRootStg);
  // Reads the items back after Serialize loaded their records.
  virtual void LoadItems(LPSTORAGE lpRootStg);

protected:
  BOOL m_bCompoundFile = TRUE;
  LPSTORAGE m_lpRootStg = nullptr;
  std::vector<CDocItem*> m_docItemList;
  DWORD m_dwNextItemNumber = 1;
  BOOL OpenScratchRoot();
  friend class COleClientItem;
};

// ---- Container side ----------------------------------------------------------------------------

// The container's side of one embedded object: its storage, the object's interfaces, its state,
// and the site, advise sink and in-place site it gives the object.
class APPFW_API COleClientItem : public CDocItem {
  DECLARE_DYNAMIC(COleClientItem)
public:
  enum ItemState { emptyState = 0, loadedState = 1, openState = 2, activeState = 3, activeUIState = 4 };

  explicit COleClientItem(COleDocument* pContainerDoc = nullptr);
  ~COleClientItem() override;

  COleDocument* GetDocument() const { return static_cast<COleDocument*>(m_pDocument); }
  ItemState GetItemState() const { return m_nItemState; }
  BOOL IsInPlaceActive() const { return m_nItemState == activeState || m_nItemState == activeUIState; }
  CView* GetActiveView() const { return m_pView; }
  LPOLEOBJECT GetOleObject() const { return m_lpObject; }
  DWORD GetItemNumber() const { return m_dwItemNumber; }
  // The class of the object (CLSID_NULL without one).
  void GetClassID(CLSID* pClassID) const;

  // Creates the object of the class on the item's storage (OleCreate with this item's site).
  BOOL CreateNewItem(REFCLSID clsid, OLERENDER render = OLERENDER_DRAW, CLIPFORMAT cfFormat = 0,
                     LPFORMATETC lpFormatEtc = nullptr);
  // Runs a verb with the view as the in-place parent; FALSE (and a COleException reported by
  // ReportError) when the object refuses.
  virtual BOOL DoVerb(LONG nVerb, CView* pView, LPMSG lpMsg = nullptr);
  void Activate(LONG nVerb, CView* pView, LPMSG lpMsg = nullptr);
  // Ends the in-place session (UI first) and unloads to the loaded state, saving when asked.
  void Close(DWORD dwCloseOption = OLECLOSE_SAVEIFDIRTY);
  void Deactivate();
  void DeactivateUI();
  void SetHostNames(LPCTSTR lpszHost, LPCTSTR lpszHostObj);
  // Draws the object through its IViewObject2 into the rectangle.
  BOOL Draw(CDC* pDC, LPCRECT lpBounds, DWORD nDrawAspect = DVASPECT_CONTENT);
  // The object's extent in HIMETRIC; FALSE when it has none.
  BOOL GetExtent(LPSIZE lpSize, DWORD nDrawAspect = DVASPECT_CONTENT);
  BOOL SetExtent(const CSize& size, DWORD nDrawAspect = DVASPECT_CONTENT);
  // Tells the object where it is in the view (position and clip rectangles in view coordinates).
  BOOL SetItemRects(LPCRECT lpPosRect = nullptr, LPCRECT lpClipRect = nullptr);
  // Takes the item out of its document and ends it (the object is closed and released).
  virtual void Delete(BOOL bAutoDelete = TRUE);
  void Release(DWORD dwCloseOption = OLECLOSE_NOSAVE);
  void Serialize(CArchive& ar) override;

  // ---- What a container overrides ----
  // The storage of the item: by default "Embedding <n>" in the document's root storage.
  virtual void GetItemStorage();
  // The item's rectangle in its view's client coordinates.
  virtual void OnGetItemPosition(CRect& rPosition);
  virtual void OnGetClipRect(CRect& rClipRect);
  // The frames the object shares: the application's main frame and (MDI) the document's frame,
  // and the frame information the object gets (its accelerator table, fMDIApp FALSE).
  virtual BOOL OnGetWindowContext(CFrameWnd** ppMainFrame, CFrameWnd** ppDocFrame, LPOLEINPLACEFRAMEINFO lpFrameInfo);
  // The container's own bars go while the object shows its tools, and come back.
  virtual void OnShowControlBars(CFrameWnd* pFrameWnd, BOOL bShow);
  virtual BOOL CanActivate();
  virtual void OnActivate();
  virtual void OnActivateUI();
  virtual void OnDeactivateUI(BOOL bUndoable);
  virtual void OnDeactivate();
  virtual void OnShowItem();
  // The object changed (OLE_CHANGED, OLE_SAVED, OLE_CLOSED): by default the document is marked
  // modified and its views are told.
  enum OLE_NOTIFICATION { OLE_CHANGED, OLE_SAVED, OLE_CLOSED, OLE_RENAMED, OLE_CHANGED_STATE, OLE_CHANGED_ASPECT };
  virtual void OnChange(OLE_NOTIFICATION nCode, DWORD dwParam);
  // The object asks for a new position in the view; the default accepts it.
  virtual BOOL OnChangeItemPosition(const CRect& rectPos);
  // May the object have the border space it asks for? The default lets the frame decide
  // (COleFrameHook::OnRequestBorderSpace).
  // The in-place frame's border is the main frame's client area less its own bars.

  // The shared menu's container groups come from the document template's in-place container
  // menu (SetContainerInfo): top-level separators split it into the File, Window and Help groups.

  LPSTORAGE m_lpStorage = nullptr;
  LPOLEOBJECT m_lpObject = nullptr;
  LPVIEWOBJECT2 m_lpViewObject = nullptr;
  LPOLEINPLACEOBJECT m_lpInPlaceObject = nullptr;
  LPOLEINPLACEACTIVEOBJECT m_lpActiveObject = nullptr;
  HWND m_hWndServer = nullptr;
  DWORD m_dwConnection = 0;
  CView* m_pView = nullptr;
  COleFrameHook* m_pInPlaceFrame = nullptr;
  COleFrameHook* m_pInPlaceDoc = nullptr;
  ItemState m_nItemState = emptyState;
  DWORD m_dwItemNumber = 0;
  CLSID m_clsid{};
  HMENU m_hSharedMenu = nullptr;
  HOLEMENU m_hOleMenu = nullptr;
  BOOL m_bClosing = FALSE;

protected:
  BOOL FinishCreate(HRESULT hr);
  void ReleaseInterfaces();
  void ExitInPlace();

  BEGIN_INTERFACE_PART(OleClientSite, IOleClientSite)
    HRESULT STDMETHODCALLTYPE SaveObject() override;
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override;
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer**) override;
    HRESULT STDMETHODCALLTYPE ShowObject() override;
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override;
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override;
  END_INTERFACE_PART(OleClientSite)

  BEGIN_INTERFACE_PART(AdviseSink, IAdviseSink)
    void STDMETHODCALLTYPE OnDataChange(FORMATETC*, STGMEDIUM*) override;
    void STDMETHODCALLTYPE OnViewChange(DWORD, LONG) override;
    void STDMETHODCALLTYPE OnRename(IMoniker*) override;
    void STDMETHODCALLTYPE OnSave() override;
    void STDMETHODCALLTYPE OnClose() override;
  END_INTERFACE_PART(AdviseSink)

  BEGIN_INTERFACE_PART(OleIPSite, IOleInPlaceSite)
    HRESULT STDMETHODCALLTYPE GetWindow(HWND*) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override;
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override;
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override;
    HRESULT STDMETHODCALLTYPE OnUIActivate() override;
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame**, IOleInPlaceUIWindow**, LPRECT, LPRECT,
                                               LPOLEINPLACEFRAMEINFO) override;
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override;
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override;
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override;
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override;
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override;
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override;
  END_INTERFACE_PART(OleIPSite)

  DECLARE_INTERFACE_MAP()
  friend class COleDocument;
  friend class COleFrameHook;
};

// The container's frame window as the in-place object sees it (IOleInPlaceFrame): the shared
// menu's container groups, the border the object's tools take, the active object whose
// accelerators the frame's message translation offers first, the status line.
class APPFW_API COleFrameHook : public CCmdTarget {
  DECLARE_DYNAMIC(COleFrameHook)
public:
  COleFrameHook(CFrameWnd* pFrameWnd, COleClientItem* pItem);
  ~COleFrameHook() override;

  // The object's turn at a key message before the frame's own accelerators: TRUE when it took it.
  virtual BOOL OnPreTranslateMessage(MSG* pMsg);
  // Whether the frame grants border space (its NegotiateBorderSpace decides).
  virtual BOOL OnRequestBorderSpace(LPCBORDERWIDTHS lpBorderWidths);
  // The frame takes the border (its pane shrinks by it) when it agrees; NULL gives it back.
  virtual BOOL OnSetBorderSpace(LPCBORDERWIDTHS lpBorderWidths);

  CFrameWnd* m_pFrameWnd;
  HWND m_hWnd;
  COleClientItem* m_pActiveItem;
  LPOLEINPLACEACTIVEOBJECT m_lpActiveObject = nullptr;
  CRect m_rectBorder{0, 0, 0, 0};
  HMENU m_hMenuSaved = nullptr;

  BEGIN_INTERFACE_PART(OleInPlaceFrame, IOleInPlaceFrame)
    HRESULT STDMETHODCALLTYPE GetWindow(HWND*) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override;
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override;
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override;
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override;
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override;
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override;
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override;
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override;
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override;
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override;
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override;
  END_INTERFACE_PART(OleInPlaceFrame)
  DECLARE_INTERFACE_MAP()
};

// ---- Server side -------------------------------------------------------------------------------

// What the server shows of its document in the container: its drawing and its extent (HIMETRIC).
class APPFW_API COleServerItem : public CDocItem {
  DECLARE_DYNAMIC(COleServerItem)
public:
  explicit COleServerItem(COleServerDoc* pServerDoc = nullptr, BOOL bAutoDelete = TRUE);
  ~COleServerItem() override;
  COleServerDoc* GetDocument() const;

  // Draws the item with the DC's mapping set so that rSize (the extent) fills the bounds.
  virtual BOOL OnDraw(CDC* pDC, CSize& rSize) = 0;
  virtual BOOL OnGetExtent(DWORD nDrawAspect, CSize& rSize);
  virtual BOOL OnSetExtent(DWORD nDrawAspect, const CSize& size);
  // A verb of the container: SHOW and the activation verbs activate in place (OPEN when the
  // container cannot), HIDE hides.
  virtual void OnDoVerb(LONG iVerb);
  virtual void OnShow();
  virtual void OnOpen();
  virtual void OnHide();
  // Tells the container that the item changed (its advise sinks' OnViewChange).
  void NotifyChanged(DWORD nDrawAspect = DVASPECT_CONTENT);

  CSize m_sizeExtent{3000, 3000};
  BOOL m_bAutoDelete;
};

// A server's document: the object the container holds (IOleObject, IPersistStorage, IViewObject2,
// IOleInPlaceObject, IOleInPlaceActiveObject as nested parts). In-place activation makes the
// template's in-place frame a child of the container's view at the item's rectangle, moves the
// document's view into it (and back into its own invisible frame when the session ends), merges
// the in-place menu's groups into the container's shared menu and shows the frame's tool bars in
// the container's frame, or in the in-place frame when the container refuses the border space.
class APPFW_API COleServerDoc : public COleDocument {
  DECLARE_DYNAMIC(COleServerDoc)
public:
  COleServerDoc();
  ~COleServerDoc() override;

  COleServerItem* GetEmbeddedItem();
  // The container let the last reference go: the document closes (and is deleted with it).
  void OnFinalRelease() override;
  BOOL IsInPlaceActive() const { return m_pInPlaceFrame != nullptr; }
  COleIPFrameWnd* GetInPlaceFrame() const { return m_pInPlaceFrame; }
  LPOLECLIENTSITE GetClientSite() const { return m_lpClientSite; }
  // The item's rectangle in the container's view (from the window context).
  void GetItemPosition(LPRECT lpPosRect) const { *lpPosRect = m_rectPos; }
  void GetItemClipRect(LPRECT lpClipRect) const { *lpClipRect = m_rectClip; }
  // Tells the container the document changed (it redraws the item).
  void NotifyChanged();
  void UpdateAllItems(COleServerItem* pSender, LPARAM lHint = 0L, CObject* pHint = nullptr,
                      DWORD nDrawAspect = DVASPECT_CONTENT);

  // Activates in place with UI (the container's verb); FALSE when the container cannot.
  virtual BOOL ActivateInPlace();
  // The same, or without the UI part (OLEIVERB_INPLACEACTIVATE: no menus, tools or active object).
  BOOL ActivateInPlaceWith(BOOL bUIActivate);
  // Ends the UI part (menus, tools, active object) and the whole in-place session.
  virtual void OnDeactivateUI(BOOL bUndoable);
  virtual void OnDeactivate();
  virtual void OnDocWindowActivate(BOOL bActivate);
  virtual void OnFrameWindowActivate(BOOL bActivate);
  // The container's border changed: the tools are placed again.
  virtual void OnResizeBorder(LPCRECT lpRectBorder, LPOLEINPLACEUIWINDOW lpUIWindow, BOOL bFrame);
  virtual void OnSetItemRects(LPCRECT lpPosRect, LPCRECT lpClipRect);
  virtual void OnSetHostNames(LPCTSTR lpszHost, LPCTSTR lpszHostObj);
  virtual void OnClose(DWORD dwCloseOption);
  virtual void OnShowDocument(BOOL bShow);
  // Writes the document into the storage (its Serialize into "Contents").
  virtual void OnSaveEmbedding(LPSTORAGE lpStorage);
  virtual BOOL OnLoadEmbedding(LPSTORAGE lpStorage);
  virtual COleServerItem* OnGetEmbeddedItem() = 0;
  virtual COleIPFrameWnd* CreateInPlaceFrame(CWnd* pParentWnd);
  virtual void DestroyInPlaceFrame(COleIPFrameWnd* pFrameWnd);

  LPOLECLIENTSITE m_lpClientSite = nullptr;
  LPOLEINPLACESITE m_lpInPlaceSite = nullptr;
  LPOLEINPLACEFRAME m_lpFrame = nullptr;
  LPOLEINPLACEUIWINDOW m_lpDocFrame = nullptr;
  OLEINPLACEFRAMEINFO m_frameInfo{};
  CRect m_rectPos{0, 0, 0, 0};
  CRect m_rectClip{0, 0, 0, 0};
  COleIPFrameWnd* m_pInPlaceFrame = nullptr;
  CFrameWnd* m_pOrigParent = nullptr;  // the invisible frame the view lives in between sessions
  BOOL m_bUIActive = FALSE;
  HMENU m_hSharedMenu = nullptr;
  HOLEMENU m_hOleMenu = nullptr;
  std::vector<HMENU> m_serverPopups;  // the pop-ups inserted into the shared menu
  std::vector<LPADVISESINK> m_advise;
  LPADVISESINK m_lpViewAdvise = nullptr;
  CString m_strHostObj;
  COleServerItem* m_pEmbeddedItem = nullptr;

protected:
  BOOL BuildSharedMenu();
  void DestroySharedMenu();
  void TellSinks(int what);

  BEGIN_INTERFACE_PART(PersistStorage, IPersistStorage)
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override;
    HRESULT STDMETHODCALLTYPE IsDirty() override;
    HRESULT STDMETHODCALLTYPE InitNew(IStorage*) override;
    HRESULT STDMETHODCALLTYPE Load(IStorage*) override;
    HRESULT STDMETHODCALLTYPE Save(IStorage*, BOOL) override;
    HRESULT STDMETHODCALLTYPE SaveCompleted(IStorage*) override;
    HRESULT STDMETHODCALLTYPE HandsOffStorage() override;
  END_INTERFACE_PART(PersistStorage)

  BEGIN_INTERFACE_PART(OleObject, IOleObject)
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite*) override;
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite**) override;
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override;
    HRESULT STDMETHODCALLTYPE Close(DWORD) override;
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override;
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override;
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override;
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override;
    HRESULT STDMETHODCALLTYPE DoVerb(LONG, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) override;
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override;
    HRESULT STDMETHODCALLTYPE Update() override;
    HRESULT STDMETHODCALLTYPE IsUpToDate() override;
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID*) override;
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override;
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL*) override;
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL*) override;
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD*) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override;
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override;
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD*) override;
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override;
  END_INTERFACE_PART(OleObject)

  BEGIN_INTERFACE_PART(OleInPlaceObject, IOleInPlaceObject)
    HRESULT STDMETHODCALLTYPE GetWindow(HWND*) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override;
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override;
    HRESULT STDMETHODCALLTYPE UIDeactivate() override;
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT, LPCRECT) override;
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override;
  END_INTERFACE_PART(OleInPlaceObject)

  BEGIN_INTERFACE_PART(OleInPlaceActiveObject, IOleInPlaceActiveObject)
    HRESULT STDMETHODCALLTYPE GetWindow(HWND*) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override;
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG) override;
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override;
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override;
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override;
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override;
  END_INTERFACE_PART(OleInPlaceActiveObject)

  BEGIN_INTERFACE_PART(ViewObject, IViewObject2)
    HRESULT STDMETHODCALLTYPE Draw(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, HDC, LPCRECTL, LPCRECTL,
                                   BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) override;
    HRESULT STDMETHODCALLTYPE GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE**) override;
    HRESULT STDMETHODCALLTYPE Freeze(DWORD, LONG, void*, DWORD*) override;
    HRESULT STDMETHODCALLTYPE Unfreeze(DWORD) override;
    HRESULT STDMETHODCALLTYPE SetAdvise(DWORD, DWORD, IAdviseSink*) override;
    HRESULT STDMETHODCALLTYPE GetAdvise(DWORD*, DWORD*, IAdviseSink**) override;
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD, LONG, DVTARGETDEVICE*, LPSIZEL) override;
  END_INTERFACE_PART(ViewObject)

  DECLARE_INTERFACE_MAP()
  friend class COleIPFrameWnd;
};

// The frame of a server document while it is active in place: a child of the container's view
// at the item's rectangle. Its own accelerator table (the template's in-place resource) is tried
// first, then the container's frame table through OleTranslateAccelerator. Its tool bars are
// made by OnCreateControlBars in the container's frame (or in this frame when the container
// refuses border space).
class APPFW_API COleIPFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(COleIPFrameWnd)
public:
  COleIPFrameWnd();
  ~COleIPFrameWnd() override;

  // Makes the frame's bars with pWndFrame as their parent (the container's frame window, or this
  // frame). The bars' commands come to this frame. TRUE on success.
  virtual BOOL OnCreateControlBars(CWnd* pWndFrame, CWnd* pWndDoc);
  // Places the frame at the item's rectangle in the container's view.
  virtual void RepositionFrame(LPCRECT lpPosRect, LPCRECT lpClipRect);
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void RecalcLayout(BOOL bNotify = TRUE) override;

  // The bars the frame made (shown in the border space of the container's frame, or in here).
  std::vector<CControlBar*> m_bars;
  CWnd* m_pBarParent = nullptr;  // the window holding the bars
  BOOL m_bBarsInFrame = FALSE;   // the container refused border space: the bars are in this frame
  BOOL m_bBarsCreated = FALSE;
  OLEINPLACEFRAMEINFO m_frameInfo{};
  LPOLEINPLACEFRAME m_lpFrame = nullptr;  // borrowed from the document
  COleServerDoc* m_pServerDoc = nullptr;

  // The height the bars need at the top of their parent.
  int BarsHeight() const;
  // Places the bars along the top of the rectangle of their parent.
  void PlaceBars(const CRect& area);
};

// A class object that makes objects of a runtime class for a class identifier (IClassFactory).
class APPFW_API COleObjectFactory : public CCmdTarget {
  DECLARE_DYNAMIC(COleObjectFactory)
public:
  COleObjectFactory(REFCLSID clsid, CRuntimeClass* pRuntimeClass, BOOL bMultiInstance, LPCTSTR lpszProgID);
  ~COleObjectFactory() override;

  // Registers the class object with the runtime: a single-instance server serves every request
  // from this one object (REGCLS_MULTIPLEUSE), a multi-instance one a single request.
  BOOL Register();
  void Revoke();
  BOOL IsRegistered() const { return m_dwRegister != 0; }
  REFCLSID GetClassID() const { return m_clsid; }
  // Writes HKEY_CLASSES_ROOT\CLSID\{clsid} (the readable name, InprocServer32 = the module's
  // path, ProgID) and HKEY_CLASSES_ROOT\<ProgID>\CLSID in the layer's registry.
  virtual BOOL UpdateRegistry(LPCTSTR lpszProgID = nullptr);

  // A new object (with its first reference): the runtime class's object by default.
  virtual CCmdTarget* OnCreateObject();

  CLSID m_clsid;
  CRuntimeClass* m_pRuntimeClass;
  BOOL m_bMultiInstance;
  LPCTSTR m_lpszProgID;
  DWORD m_dwRegister = 0;
  long m_nLocks = 0;

protected:
  BEGIN_INTERFACE_PART(ClassFactory, IClassFactory)
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, void**) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override;
  END_INTERFACE_PART(ClassFactory)
  DECLARE_INTERFACE_MAP()
};

// The class object of a document template: each object is a new document of the template
// (OpenDocumentFile(NULL, FALSE)), embedded.
class APPFW_API COleTemplateServer : public COleObjectFactory {
  DECLARE_DYNAMIC(COleTemplateServer)
public:
  COleTemplateServer();
  void ConnectTemplate(REFCLSID clsid, CDocTemplate* pDocTemplate, BOOL bMultiInstance);
  CCmdTarget* OnCreateObject() override;
  CDocTemplate* m_pDocTemplate = nullptr;
};

// ---- Data transfer -----------------------------------------------------------------------------

// A data object the program fills (IDataObject as a nested part): the data cached by format, or
// nothing at all for a source known by an interface of its own (a derived class's map adds it).
class APPFW_API COleDataSource : public CCmdTarget {
  DECLARE_DYNAMIC(COleDataSource)
public:
  COleDataSource();
  ~COleDataSource() override;
  // Takes the global memory (the source frees it).
  void CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc = nullptr);
  void CacheData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc = nullptr);
  void Empty();
  // The drag loop from the current mouse position: the effect the target chose (DROPEFFECT_NONE
  // when the drag was cancelled or nobody took it). Without a drop source the usual one (Esc or
  // the other button pressed too cancels, letting go of the button of the drag drops).
  DROPEFFECT DoDragDrop(DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                        LPCRECT lpRectStartDrag = nullptr, LPDROPSOURCE pDropSource = nullptr);
  LPDATAOBJECT GetDataObject() { return &m_xDataObject; }

protected:
  LPDATAOBJECT m_lpCache;  // the layer's data object holding the media

  BEGIN_INTERFACE_PART(DataObject, IDataObject)
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC*, STGMEDIUM*) override;
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override;
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC*) override;
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override;
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override;
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override;
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override;
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override;
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override;
  END_INTERFACE_PART(DataObject)
  DECLARE_INTERFACE_MAP()
};

// The receiving side of a data object: queries and copies of its data.
class APPFW_API COleDataObject {
public:
  COleDataObject();
  ~COleDataObject();
  void Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease = TRUE);
  LPDATAOBJECT Detach();
  void Release();
  // The object itself (with a reference when asked), for queries of interfaces of its own.
  LPDATAOBJECT GetIDataObject(BOOL bAddRef);
  BOOL IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);
  BOOL GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc = nullptr);
  // A copy the caller frees (GlobalFree), or NULL.
  HGLOBAL GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);
  // The data as a file the caller deletes (a memory copy of global memory, or the stream), or NULL.
  CFile* GetFileData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);

  LPDATAOBJECT m_lpDataObject = nullptr;
  BOOL m_bAutoRelease = TRUE;

  COleDataObject(const COleDataObject&) = delete;
  COleDataObject& operator=(const COleDataObject&) = delete;
};

// A window's drop target (IDropTarget as a nested part): the virtuals get the window, the data
// and the point in the window's client coordinates. The defaults refuse every drop.
class APPFW_API COleDropTarget : public CCmdTarget {
  DECLARE_DYNAMIC(COleDropTarget)
public:
  COleDropTarget();
  ~COleDropTarget() override;
  BOOL Register(CWnd* pWnd);
  virtual void Revoke();
  virtual DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
  virtual DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
  virtual void OnDragLeave(CWnd* pWnd);
  virtual BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);

  HWND m_hWnd = nullptr;

protected:
  COleDataObject m_dataObject;  // the data of the drag in progress
  DWORD m_dwLastEffect = DROPEFFECT_NONE;
  CPoint ClientPoint(POINTL pt) const;

  BEGIN_INTERFACE_PART(DropTarget, IDropTarget)
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD*) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD*) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD*) override;
  END_INTERFACE_PART(DropTarget)
  DECLARE_INTERFACE_MAP()
};
