// The editor's template, server item, main view and in-place frame.
#include "groundwork/groundwork.h"

// ---- Template ----

IMPLEMENT_DYNAMIC(RE_CDocTemplate, CMultiDocTemplate)

RE_CDocTemplate::RE_CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pViewClass,
                                 UINT nIDToolBarBitmap, const UINT* pToolBarIDs, int nToolBarIDs, UINT nIDPaletteBitmap,
                                 const UINT* pPaletteIDs, int nPaletteIDs, int nPaletteColumns)
    : CMultiDocTemplate(nIDResource, pDocClass, RUNTIME_CLASS(RE_CMDIFrame), RUNTIME_CLASS(RE_CMainView)),
      m_pEditorViewClass(pViewClass),
      m_nIDToolBarBitmap(nIDToolBarBitmap),
      m_pToolBarIDs(pToolBarIDs),
      m_nToolBarIDs(nToolBarIDs),
      m_nIDPaletteBitmap(nIDPaletteBitmap),
      m_pPaletteIDs(pPaletteIDs),
      m_nPaletteIDs(nPaletteIDs),
      m_nPaletteColumns(nPaletteColumns) {}

// A new document and no frame: the server activates it in place in the shell's view.
CDocument* RE_CDocTemplate::OpenDocumentFile(LPCTSTR, BOOL) {
  CDocument* doc = CreateNewDocument();
  if (!doc) {
    AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
    return nullptr;
  }
  return doc;
}

// ---- Server item ----

RE_CServerItem::RE_CServerItem(COleServerDoc* doc) : COleServerItem(doc, TRUE) { m_sizeExtent = CSize(3000, 3000); }

BOOL RE_CServerItem::OnDraw(CDC*, CSize&) { return TRUE; }

BOOL RE_CServerItem::OnGetExtent(DWORD, CSize& rSize) {
  rSize = CSize(3000, 3000);
  return TRUE;
}

// ---- Main view ----

IMPLEMENT_DYNCREATE(RE_CMainView, CView)

BEGIN_MESSAGE_MAP(RE_CMainView, CView)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_SETFOCUS()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

int RE_CMainView::OnCreate(LPCREATESTRUCT lpcs) {
  if (CView::OnCreate(lpcs) == -1) return -1;
  auto* tmpl = DYNAMIC_DOWNCAST(RE_CDocTemplate, GetDocument() ? GetDocument()->GetDocTemplate() : nullptr);
  if (!tmpl || !tmpl->m_pEditorViewClass) return 0;
  auto* view = static_cast<CView*>(tmpl->m_pEditorViewClass->CreateObject());
  if (!view) return -1;
  CCreateContext context;
  context.m_pCurrentDoc = GetDocument();
  context.m_pNewDocTemplate = tmpl;
  CRect r;
  GetClientRect(&r);
  if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, r, this, AFX_IDW_PANE_FIRST, &context)) return -1;
  m_pEditorView = view;

  // The palette, owned by the frame above the container's window for this object.
  if (tmpl->m_nIDPaletteBitmap == 0) return 0;
  auto* doc = DYNAMIC_DOWNCAST(RE_CDocument, GetDocument());
  if (!doc) return 0;
  RE_CPaletteBar* palette = doc->GetPaletteBar();
  if (!palette) {
    palette = doc->CreatePaletteBar();
    CWnd* owner = GetParent() ? GetParent()->GetTopLevelParent() : nullptr;
    if (!palette || !palette->Create(owner, 0, 0) || !palette->LoadBitmap(tmpl->m_nIDPaletteBitmap)) {
      delete palette;
      return -1;
    }
    palette->SetButtons(tmpl->m_pPaletteIDs, tmpl->m_nPaletteIDs, tmpl->m_nPaletteColumns);
    doc->SetPaletteBar(palette);
  }
  palette->SetCommandWindow(GetParent());
  return 0;
}

void RE_CMainView::OnInitialUpdate() {
  CView::OnInitialUpdate();
  if (m_pEditorView) m_pEditorView->SendMessage(WM_INITIALUPDATE);
}

void RE_CMainView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  if (m_pEditorView && m_pEditorView->m_hWnd) m_pEditorView->MoveWindow(0, 0, cx, cy);
}

// The editor's view and the tool bar cover the client area. Erasing it would paint over them
// (and their children) on every change of the document, since the view does not clip its children.
BOOL RE_CMainView::OnEraseBkgnd(CDC*) { return TRUE; }

void RE_CMainView::OnSetFocus(CWnd* pOld) {
  if (m_pEditorView && m_pEditorView->m_hWnd) {
    m_pEditorView->SetFocus();
    return;
  }
  CView::OnSetFocus(pOld);
}

// ---- In-place frame ----

IMPLEMENT_DYNCREATE(RE_CInPlaceFrame, COleIPFrameWnd)

BOOL RE_CInPlaceFrame::OnCreateControlBars(CWnd* pWndFrame, CWnd*) {
  auto* doc = m_pServerDoc;
  auto* tmpl = DYNAMIC_DOWNCAST(RE_CDocTemplate, doc ? doc->GetDocTemplate() : nullptr);
  if (!tmpl || tmpl->m_nIDToolBarBitmap == 0 || tmpl->m_nToolBarIDs <= 0) return TRUE;
  auto* editorDoc = DYNAMIC_DOWNCAST(RE_CDocument, doc);
  m_pToolBar.reset(editorDoc ? editorDoc->CreateUndoToolBar() : new UR_CToolBar(nullptr));
  if (!m_pToolBar || !m_pToolBar->Create(pWndFrame, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY) ||
      !m_pToolBar->LoadBitmap(tmpl->m_nIDToolBarBitmap) ||
      !m_pToolBar->SetButtons(tmpl->m_pToolBarIDs, tmpl->m_nToolBarIDs))
    return FALSE;
  m_pToolBar->SetOwner(this);
  m_bars.push_back(m_pToolBar.get());
  return TRUE;
}

// ---- Frame ----

IMPLEMENT_DYNCREATE(RE_CMDIFrame, CFrameWnd)

BOOL RE_CMDIFrame::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  HINSTANCE inst = AfxFindResourceHandle(MAKEINTRESOURCEA(nIDResource), RT_MENU);
  if (inst && ::FindResourceA(inst, MAKEINTRESOURCEA(nIDResource), RT_MENU))
    return CFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext);
  m_nIDHelp = nIDResource;
  CString full;
  if (full.LoadString(nIDResource)) {
    // The document's name, the first part of the template's string "\nDialog\nDialog".
    int end = full.Find('\n');
    m_strTitle = end < 0 ? full : full.Left(end);
  }
  if (!Create(nullptr, m_strTitle, dwDefaultStyle, rectDefault, pParentWnd, nullptr, 0, pContext)) return FALSE;
  LoadAccelTable(MAKEINTRESOURCEA(nIDResource));
  return TRUE;
}
