// The editor framework every resource-editor plug-in is written on: the descriptor an editor
// fills, its document template, the document base that answers the shell's interfaces, the server
// item, the main view that holds the editor's own view, and the in-place frame with the editor's
// tool bar. A plug-in links this library and the entry code (resources/common/editorentry), and
// supplies FillEditorInfo and its document and view classes.
#pragma once

#include <appfw/appfw.h>
#include <appfw/oledoc.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "groundwork/interfaces.h"
#include "rewind/undobar.h"

// What an editor tells the framework about itself. Held in memory only, between the plug-in and
// the framework linked into it: the fields keep their order and widths, pointers are native.
struct RE_EDITORINFO {
  CLSID clsid;                 // the editor's OLE server
  UINT nIDResource;            // template resources: menu, accelerators, document strings
  CRuntimeClass* pDocClass;    // derived from RE_CDocument
  CRuntimeClass* pViewClass;   // created by RE_CMainView as its child
  UINT nIDToolBarBitmap;
  const UINT* pToolBarIDs;     // 0 is a separator
  int nToolBarIDs;
  UINT nIDPaletteBitmap;       // 0: no palette
  const UINT* pPaletteIDs;
  int nPaletteIDs;
  int nPaletteColumns;
  UINT nIDOleEmbedding;
  UINT nIDOleInPlace;
};
static_assert(sizeof(CLSID) == 16 && sizeof(UINT) == 4 && sizeof(int) == 4, "descriptor field widths");

// Each plug-in's own routine: stores its constants into the caller's record.
void FillEditorInfo(RE_EDITORINFO* info);

// The entry code's two entries (resources/common/editorentry), for a plug-in that declares its
// own export table: it exports them as "_EditorDllInitialize@0" and "_EditorDllTerminate@0".
int RE_EditorDllInitialize();
int RE_EditorDllTerminate();

// The editor's template: a document without a frame window of its own (the OLE server activates
// it in place), the editor's view and bars read from the descriptor by RE_CMainView.
class PFAPI RE_CDocTemplate : public CMultiDocTemplate {
  DECLARE_DYNAMIC(RE_CDocTemplate)

 public:
  RE_CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pViewClass, UINT nIDToolBarBitmap,
                  const UINT* pToolBarIDs, int nToolBarIDs, UINT nIDPaletteBitmap, const UINT* pPaletteIDs,
                  int nPaletteIDs, int nPaletteColumns);
  CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) override;

  CRuntimeClass* m_pEditorViewClass;
  UINT m_nIDToolBarBitmap;
  const UINT* m_pToolBarIDs;
  int m_nToolBarIDs;
  UINT m_nIDPaletteBitmap;
  const UINT* m_pPaletteIDs;
  int m_nPaletteIDs;
  int m_nPaletteColumns;
};

// The editor's floating palette: a popup of command buttons in columns below a caption strip,
// owned by the container's frame. At most one palette shows at a time (MakeCurrent).
class PFAPI RE_CPaletteBar : public CWnd {
 public:
  static constexpr int kLeftMargin = 3, kRightMargin = 3, kTopMargin = 11, kBottomMargin = 3;
  static constexpr int kButtonWidth = 23, kButtonHeight = 22;

  RE_CPaletteBar();
  ~RE_CPaletteBar() override;

  BOOL Create(CWnd* owner, int x, int y);
  BOOL LoadBitmap(UINT id);
  // The window its buttons' commands go to.
  void SetCommandWindow(CWnd* wnd) { m_pOwnerWnd = wnd; }
  void SetButtons(const UINT* ids, int count, int columns);
  void Resize(int count);
  CSize CalcSize(int count) const;
  int GetRows(int count) const { return m_nColumns > 0 ? (count + m_nColumns - 1) / m_nColumns : 0; }
  CRect GetItemRect(int index) const;
  int HitTest(int x, int y) const;
  int GetColumns() const { return m_nColumns; }
  int GetCount() const { return static_cast<int>(m_ids.size()); }
  BOOL IsPlaced() const { return m_bPlaced; }
  void ShowPaletteWindow(BOOL show);

  static void MakeCurrent(RE_CPaletteBar* palette);
  static void HideAll() { MakeCurrent(nullptr); }
  static RE_CPaletteBar* GetCurrent();
  // Where a palette of `size` goes first: 25 pixels right of and 15 below the top-right corner of
  // `mainView`, brought onto a screen of `screen` (negative edges to 0, edges beyond it pulled in
  // to 10 pixels inside).
  static CPoint FirstPlacement(const CRect& mainView, CSize size, CSize screen);

 protected:
  CWnd* m_pOwnerWnd = nullptr;
  int m_nColumns = 2;
  BOOL m_bPlaced = FALSE;
  std::vector<UINT> m_ids;
  HBITMAP m_hBitmap = nullptr;
  BOOL m_bDragging = FALSE;
  CPoint m_grab;
  int m_nPressed = -1;

  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  DECLARE_MESSAGE_MAP()
};

// The server item: the resource as the container draws it, 3000 x 3000 HIMETRIC.
class PFAPI RE_CServerItem : public COleServerItem {
 public:
  explicit RE_CServerItem(COleServerDoc* doc);
  BOOL OnDraw(CDC* pDC, CSize& rSize) override;
  BOOL OnGetExtent(DWORD nDrawAspect, CSize& rSize) override;
};

// The base of every editor's document. The shell calls it through RE_IResourceEditorDoc and
// RE_IResourcePreview; the editor overrides the operations below.
class RE_CMainView;

class PFAPI RE_CDocument : public COleServerDoc {
  DECLARE_DYNAMIC(RE_CDocument)

 public:
  RE_CDocument();
  ~RE_CDocument() override;

  RE_IResourceItemSite* GetSite() const { return m_pSite; }
  RE_IResourceItemSite* GetShellSite() const { return m_pSite; }
  RE_IResourceIDDictionary* GetIDDictionary() const { return m_pDictionary; }

  // Questions to the shell about the resource file, through the site.
  void GetMemoryFlagsText(CString& out);
  BOOL Is32Bit();
  BOOL IsExtendedFormat();
  HRESULT RequireExtendedFormat();
  BOOL UsesExternalFiles();
  // A proposed external file name with the extension string `extensionId`; FALSE when the name
  // was set already or the file keeps no external files.
  BOOL GetDefaultFileName(UINT extensionId, CString& out);
  void MakeExportFileName(UINT extensionId, CString& out);
  void GetFullPath(const char* name, CString& out);
  // Dialog controls of the external file name: filled and enabled when the file keeps external
  // files, else "N/A" and disabled.
  void InitFileNameControls(CWnd* dialog, int editId, int buttonId, CString& text);
  // A new external file name from a property page: TRUE when taken; an empty, invalid or used name
  // is reported (2502, 2501, 2500) and fails the exchange.
  BOOL ChangeFileName(const char* name, UINT extensionId, CDataExchange* exchange);
  RE_CMainView* GetMainView() const;
  RE_IPropertyWindow* GetPropertyWindow() const { return m_pPropertyWindow; }
  BOOL IsResourceModified() const { return m_bModified; }
  void SetResourceModified(BOOL modified);
  WORD GetResourceMemoryFlags() const { return m_wMemoryFlags; }
  // The resource changed: marked modified, and the container told through the server item.
  void ResourceEdited();

  // The editor's operations; `file` wraps `stream` for the call.
  virtual BOOL AllowsStringID() { return TRUE; }
  virtual void GetCaption(CString& caption) { caption.Empty(); }
  // The resource's own ID (referenced while held).
  virtual void SetResourceIDObject(RE_IResourceID* id);
  RE_IResourceID* GetResourceIDObject() const { return m_pIDObject; }
  virtual RE_IResourceID* GetSelectedItemID() { return nullptr; }
  virtual void OnResourceChanged() { SetResourceModified(TRUE); }
  // A resource the shell made anew: nothing was ever loaded into the document. The base marks it
  // modified; an editor then builds its default content. It runs once, before the document is
  // first opened, saved, written or previewed (`EnsureContent`).
  virtual HRESULT InitNewResource() {
    OnResourceChanged();
    return S_OK;
  }
  // The default content of a new resource, unless it was made already or the document was loaded.
  void EnsureContent();
  virtual HRESULT LoadFromFile(CFile* file, IStream* stream, ULONG size) { return LoadResourceData(file, stream, size, nullptr); }
  virtual HRESULT LoadResourceData(CFile* file, IStream* stream, ULONG size, const void* symbols) = 0;
  virtual BOOL HasExternalFile() { return FALSE; }
  virtual void GetFileFilter(UINT& pattern, UINT& description) { pattern = description = 0; }
  virtual BOOL GetFileName(CString&) { return FALSE; }
  virtual void SetFileName(LPCTSTR) {}
  virtual HRESULT SaveToFile(CFile*, IStream*) { return TRUE; }
  virtual HRESULT SaveResourceData(CFile* file, IStream* stream) = 0;
  virtual HRESULT WriteScript(CFile* file, IStream* stream) = 0;
  virtual DWORD Reserved(DWORD) { return 0; }
  virtual BOOL SaveState(CFile*, IStream*) { return TRUE; }
  virtual BOOL LoadState(CFile*, IStream*, ULONG) { return TRUE; }
  // show: this document's palette shows and every other hides; hide: all hide.
  virtual void ShowPalette(BOOL show);
  virtual RE_CPaletteBar* CreatePaletteBar() { return new RE_CPaletteBar; }
  // The editor's tool bar (its frame owns it): by default one bound to no undo manager, so its
  // Undo and Redo buttons drop nothing down; an editor with an undo manager answers a bar bound
  // to it.
  virtual UR_CToolBar* CreateUndoToolBar();
  RE_CPaletteBar* GetPaletteBar() const { return m_pPalette; }
  void SetPaletteBar(RE_CPaletteBar* palette) { m_pPalette = palette; }
  BOOL ActivateInPlace() override;
  void OnDeactivate() override;
  virtual BOOL CanEdit() { return TRUE; }
  virtual void OnResourceAdded(RE_IResourceID*, const CLSID*, RE_IResourceEditorDoc*) {}
  virtual void OnResourceRemoved(RE_IResourceID*, const CLSID*) {}
  virtual BOOL OnQueryNewPalette() { return FALSE; }
  virtual void OnPaletteChanged(CWnd*) {}
  virtual HRESULT CreatePreview(HWND, const RECT*) { return 0; }
  virtual HRESULT MovePreview(const RECT*) { return 0; }
  virtual HRESULT DrawPreview(HDC, const RECT*) { return 0; }
  virtual HRESULT DestroyPreview() { return 0; }

  COleServerItem* OnGetEmbeddedItem() override;
  // An embedded document lives as long as its object, not as long as its view: each in-place
  // session makes the view anew and takes it down with the in-place frame.
  void OnChangedViewList() override;

 protected:
  BOOL m_bFileNameSet = FALSE;
  // Loaded from the shell's bytes or state, or given its default content.
  BOOL m_bContentSet = FALSE;
  BOOL m_bModified = FALSE;
  RE_IResourceID* m_pIDObject = nullptr;
  RE_IResourceIDDictionary* m_pDictionary = nullptr;
  IUnknown* m_pAttachedObject = nullptr;
  WORD m_wMemoryFlags = 0x1010;
  RE_CPaletteBar* m_pPalette = nullptr;
  CRect m_rectPalette{0, 0, 0, 0};
  RE_IResourceItemSite* m_pSite = nullptr;
  RE_IPropertyWindow* m_pPropertyWindow = nullptr;

  BEGIN_INTERFACE_PART(EditorDoc, RE_IResourceEditorDoc)
    RE_IResourceIDDictionary* STDMETHODCALLTYPE GetIDDictionary() override;
    HRESULT STDMETHODCALLTYPE HasExternalFile() override;
    HRESULT STDMETHODCALLTYPE GetFileFilter(char** pattern, char** description) override;
    HRESULT STDMETHODCALLTYPE GetFileName(char** name) override;
    RE_IResourceID* STDMETHODCALLTYPE GetSelectedItemID() override;
    HRESULT STDMETHODCALLTYPE SetIDDictionary(RE_IResourceIDDictionary* dictionary) override;
    HRESULT STDMETHODCALLTYPE SetSite(RE_IResourceItemSite* site, RE_IPropertyWindow* window) override;
    HRESULT STDMETHODCALLTYPE SetFileName(const char* name) override;
    HRESULT STDMETHODCALLTYPE SaveToFile(IStream* stream) override;
    HRESULT STDMETHODCALLTYPE SaveResourceData(IStream* stream) override;
    HRESULT STDMETHODCALLTYPE WriteScript(IStream* stream) override;
    HRESULT STDMETHODCALLTYPE ResourceChanged() override;
    HRESULT STDMETHODCALLTYPE LoadFromFile(IStream* stream, ULONG size) override;
    HRESULT STDMETHODCALLTYPE LoadResourceData(IStream* stream, ULONG size, const void* symbols) override;
    BOOL STDMETHODCALLTYPE SaveState(IStream* stream) override;
    BOOL STDMETHODCALLTYPE LoadState(IStream* stream, ULONG size) override;
    HRESULT STDMETHODCALLTYPE ShowPalette(BOOL show) override;
    BOOL STDMETHODCALLTYPE CanEdit() override;
    HRESULT STDMETHODCALLTYPE OnResourceAdded(RE_IResourceID* id, const CLSID* editor, RE_IResourceEditorDoc* doc) override;
    HRESULT STDMETHODCALLTYPE OnResourceRemoved(RE_IResourceID* id, const CLSID* editor) override;
    HRESULT STDMETHODCALLTYPE SetMemoryFlags(WORD flags) override;
    HRESULT STDMETHODCALLTYPE GetMemoryFlags(WORD* flags) override;
    HRESULT STDMETHODCALLTYPE IsModified() override;
    HRESULT STDMETHODCALLTYPE SetModified(BOOL modified) override;
    HRESULT STDMETHODCALLTYPE SetAttachedObject(IUnknown* object) override;
    IUnknown* STDMETHODCALLTYPE GetAttachedObject() override;
    BOOL STDMETHODCALLTYPE OnQueryNewPalette() override;
    HRESULT STDMETHODCALLTYPE OnPaletteChanged(HWND changer) override;
    HRESULT STDMETHODCALLTYPE Reserved(DWORD value) override;
  END_INTERFACE_PART(EditorDoc)

  BEGIN_INTERFACE_PART(Preview, RE_IResourcePreview)
    HRESULT STDMETHODCALLTYPE CreatePreview(HWND parent, const RECT* rect) override;
    HRESULT STDMETHODCALLTYPE MovePreview(const RECT* rect) override;
    HRESULT STDMETHODCALLTYPE DrawPreview(HDC dc, const RECT* rect) override;
    HRESULT STDMETHODCALLTYPE DestroyPreview() override;
  END_INTERFACE_PART(Preview)

  BEGIN_INTERFACE_PART(PropertyObject, RE_IPropertyObject)
    RE_IResourceID* STDMETHODCALLTYPE GetResourceID() override;
    RE_IResourceIDGroup* STDMETHODCALLTYPE GetIDGroup() override;
    HRESULT STDMETHODCALLTYPE GetCaption(char** caption) override;
    int STDMETHODCALLTYPE GetRange() override;
    HRESULT STDMETHODCALLTYPE AllowsStringID() override;
    HRESULT STDMETHODCALLTYPE SetResourceID(RE_IResourceID* id) override;
    HRESULT STDMETHODCALLTYPE ReturnFocus() override;
    HRESULT STDMETHODCALLTYPE ShowObject() override;
  END_INTERFACE_PART(PropertyObject)

  DECLARE_INTERFACE_MAP()
};

// The view the template creates: it holds the editor's own view as a child filling it.
class PFAPI RE_CMainView : public CView {
  DECLARE_DYNCREATE(RE_CMainView)

 public:
  CView* GetEditorView() const { return m_pEditorView; }
  void OnDraw(CDC*) override {}
  void OnInitialUpdate() override;

 protected:
  CView* m_pEditorView = nullptr;
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnSetFocus(CWnd* pOld);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()
};

// The in-place frame: the editor's tool bar from the descriptor (0 a separator).
class PFAPI RE_CInPlaceFrame : public COleIPFrameWnd {
  DECLARE_DYNCREATE(RE_CInPlaceFrame)

 public:
  BOOL OnCreateControlBars(CWnd* pWndFrame, CWnd* pWndDoc) override;

 protected:
  std::unique_ptr<UR_CToolBar> m_pToolBar;
};

// The frame the template names: the editor's window of its own when the document is opened
// rather than activated in place (the shell never does; the test host does). The template's ID
// names the document's strings, so the frame has a menu only where a menu of that ID exists.
class PFAPI RE_CMDIFrame : public CFrameWnd {
  DECLARE_DYNCREATE(RE_CMDIFrame)

 public:
  BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                 CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
};
