// The multi-resource document, its template, frame and browser view (see multidoc.h).
#include "multidoc.h"

#include "atelier/filekinds.h"
#include "atelier/receiver.h"
#include "newdlgs.h"
#include "shellapp.h"
#include "shell_res.h"

namespace atelier {

IMPLEMENT_DYNAMIC(CShellTemplate, CMultiDocTemplate)

CDocument* CShellTemplate::OpenWithSettings(LPCTSTR path, int kind, int platform, BOOL mfc,
                                            const std::string& includePath, const std::string& defines) {
  m_nKind = kind;
  m_nPlatform = platform;
  m_bMfc = mfc;
  m_includePath = includePath;
  m_defines = defines;
  return OpenDocumentFile(path, TRUE);
}

CDocument* CShellTemplate::CreateNewDocument() {
  CDocument* doc = CMultiDocTemplate::CreateNewDocument();
  if (auto* shellDoc = dynamic_cast<CResourceShellDoc*>(doc)) {
    shellDoc->SetFileKind(m_nKind);
    shellDoc->SetPlatform(m_nPlatform);
    shellDoc->SetMfcSupport(m_bMfc);
  }
  return doc;
}

// ---- The document ----

IMPLEMENT_DYNCREATE(CMultiDocument, CResourceShellDoc)

BEGIN_MESSAGE_MAP(CMultiDocument, CResourceShellDoc)
  ON_COMMAND(ID_FILE_SAVE, OnFileSave)
  ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
  ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
  ON_COMMAND(ID_EDIT_DELETE_RESOURCE, OnDeleteResource)
  ON_COMMAND(ID_NEW_DIALOG, OnNewDialog)
  ON_COMMAND(ID_NEW_BITMAP, OnNewBitmap)
  ON_COMMAND(ID_NEW_ICON, OnNewIcon)
  ON_COMMAND(ID_NEW_CURSOR, OnNewCursor)
  ON_COMMAND(ID_NEW_MENU, OnNewMenu)
  ON_COMMAND(ID_NEW_FONT, OnNewFont)
  ON_COMMAND(ID_NEW_STRING_TABLE, OnNewStringTable)
  ON_COMMAND(ID_NEW_ACCELERATOR, OnNewAccelerator)
  ON_COMMAND(ID_NEW_VERSION, OnNewVersion)
  ON_COMMAND(ID_NEW_OTHER, OnNewCustomResource)
  ON_UPDATE_COMMAND_UI(ID_NEW_BITMAP, OnUpdateNewCommand)
  ON_UPDATE_COMMAND_UI(ID_NEW_ICON, OnUpdateNewCommand)
  ON_UPDATE_COMMAND_UI(ID_NEW_CURSOR, OnUpdateNewCommand)
  ON_UPDATE_COMMAND_UI(ID_NEW_FONT, OnUpdateNewCommand)
  ON_UPDATE_COMMAND_UI(ID_NEW_STRING_TABLE, OnUpdateNewCommand)
  ON_UPDATE_COMMAND_UI(ID_NEW_OTHER, OnUpdateNewCommand)
  ON_UPDATE_COMMAND_UI(ID_NEW_ACCELERATOR, OnUpdateNewCommand)
  ON_UPDATE_COMMAND_UI(ID_NEW_VERSION, OnUpdateNewCommand)
  ON_COMMAND(ID_SHELL_CUT, OnEditCut)
  ON_COMMAND(ID_SHELL_COPY, OnEditCopy)
  ON_COMMAND(ID_SHELL_PASTE, OnEditPaste)
  ON_UPDATE_COMMAND_UI(ID_SHELL_CUT, OnUpdateEditCut)
  ON_UPDATE_COMMAND_UI(ID_SHELL_COPY, OnUpdateEditCopy)
  ON_UPDATE_COMMAND_UI(ID_SHELL_PASTE, OnUpdateEditPaste)
  ON_COMMAND(ID_SHELL_UNDO, OnEditUndo)
  ON_COMMAND(ID_SHELL_REDO, OnEditRedo)
  ON_UPDATE_COMMAND_UI(ID_SHELL_UNDO, OnUpdateEditUndo)
  ON_UPDATE_COMMAND_UI(ID_SHELL_REDO, OnUpdateEditRedo)
END_MESSAGE_MAP()

namespace {

CShellTemplate* MdTemplateOf(CDocument* doc) { return dynamic_cast<CShellTemplate*>(doc->GetDocTemplate()); }

// The folder of a file is the current one while this lives; `full` is the file's absolute path.
struct CurrentFolderOf {
  explicit CurrentFolderOf(LPCTSTR path) : full(path) {
    GetCurrentDirectoryA(sizeof previous, previous);
    char absolute[MAX_PATH * 4] = {};
    if (DWORD n = GetFullPathNameA(path, sizeof absolute, absolute, nullptr); n && n < sizeof absolute) full = absolute;
    size_t slash = full.find_last_of("\\/");
    if (slash != std::string::npos) SetCurrentDirectoryA(full.substr(0, slash + 1).c_str());
  }
  ~CurrentFolderOf() { SetCurrentDirectoryA(previous); }
  CurrentFolderOf(const CurrentFolderOf&) = delete;
  CurrentFolderOf& operator=(const CurrentFolderOf&) = delete;
  char previous[MAX_PATH * 4] = {};
  std::string full;
};

}  // namespace

BOOL CMultiDocument::OnNewDocument() {
  if (!CResourceShellDoc::OnNewDocument()) return FALSE;
  if (CShellTemplate* t = MdTemplateOf(this)) {
    m_nFileKind = t->m_nKind;
    m_nPlatform = t->m_nPlatform;
    m_bMfcSupport = t->m_bMfc;
    m_includePath = t->m_includePath;
    m_defines = t->m_defines;
  }
  if (m_nFileKind != kKindScript && m_nFileKind != kKindRes) return FALSE;
  return MakeNewContents();
}

void CMultiDocument::AttachResourceID(CResourceItem* item, const RU_CNameOrOrdinal& name) {
  if (!m_pIDDictionary) return;
  RE_IResourceID* id = name.HasName() ? m_pIDDictionary->FindOrAdd(RE_IDKIND_STRING, name.NameText().c_str(), -1)
                                      : m_pIDDictionary->FindOrAdd(RE_IDKIND_NUMBER, nullptr, name.GetOrdinal());
  item->SetIDDictionary(m_pIDDictionary);
  item->SetResourceID(id);
}

CBrowserView* CMultiDocument::GetBrowserView() const {
  POSITION pos = GetFirstViewPosition();
  while (pos)
    if (auto* browser = DYNAMIC_DOWNCAST(CBrowserView, GetNextView(pos))) return browser;
  return nullptr;
}

CResourceItem* CMultiDocument::CreateResource(CResourceType* type) {
  if (!type) return nullptr;
  if (!CanModify()) {
    AfxMessageBox(IDS_READ_ONLY_CREATE, MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
  }
  CBrowserView* browser = GetBrowserView();
  CResourceItem* item = nullptr;
  bool made = false;
  {
    BeginWaitCursor();
    struct EndWait {
      CMultiDocument* doc;
      ~EndWait() { doc->EndWaitCursor(); }
    } endWait{this};
    // The editor open in place is closed first (its changes kept).
    if (browser)
      if (COleClientItem* active = GetInPlaceActiveItem(browser)) {
        active->Close(OLECLOSE_SAVEIFDIRTY);
        AfxGetApp()->OnIdle(-1);
      }
    item = type->GetSingleItem();
    if (!item) {
      if (!type->CanCreateItem()) return nullptr;
      try {
        item = type->CreateItem(this);
        if (!item->HasEditor()) AfxThrowUserException();
        RE_IResourceID* id = type->CreateNewID(m_pIDDictionary);
        item->SetIDDictionary(m_pIDDictionary);
        item->SetResourceID(id);
        if (m_nFileKind == kKindScript) {
          item->SetSourceFile(m_pMainScript);
          item->SetSourcePosition(kUnknownPosition, kUnknownPosition);
        }
        // The other editors learn of the new resource (a dialog's combo of bitmaps, ...).
        for (CResourceItem* other : ResourceItems())
          if (other != item && other->GetEditorDoc())
            other->GetEditorDoc()->OnResourceAdded(id, &type->GetCLSID(), item->GetEditorDoc());
        made = true;
      } catch (CException* e) {
        e->Delete();
        if (item) item->Delete();
        return nullptr;
      }
    }
  }
  if (made) {
    item->SetModified(TRUE);
    SetModifiedFlag(TRUE);
    RecordCreate(item, IDS_ACTION_CREATE_ITEM);
  }
  UpdateAllViews(nullptr);
  if (browser) {
    browser->SelectItem(item);
    browser->EditItem(item);
  }
  return item;
}

void CMultiDocument::NewOfType(int ordinal) { CreateResource(m_types.FindByType(RU_CNameOrOrdinal(ordinal))); }

void CMultiDocument::OnNewStringTable() { CreateResource(m_types.FindByType(RU_CNameOrOrdinal::Named("STRTABLE"))); }

void CMultiDocument::OnNewResource() {
  CCreateResourceDlg dialog(this, FALSE, AfxGetMainWnd());
  if (dialog.DoModal() == IDOK) CreateResource(dialog.m_pType);
}

void CMultiDocument::OnNewCustomResource() {
  CCreateResourceDlg dialog(this, TRUE, AfxGetMainWnd());
  if (dialog.DoModal() == IDOK) CreateResource(dialog.m_pType);
}

BOOL CMultiDocument::OnOpenDocument(LPCTSTR path) {
  int requested = 212;
  if (CShellTemplate* t = MdTemplateOf(this)) {
    m_nFileKind = t->m_nKind;
    requested = t->m_nPlatform;
    m_bMfcSupport = t->m_bMfc;
    m_includePath = t->m_includePath;
    m_defines = t->m_defines;
  }
  if (m_nFileKind == kKindScript) {
    // A script's platform is the one asked for; the compiler and the writer follow it.
    m_nPlatform = requested;
    // The script's folder is the current one while it compiles (its includes are found from there).
    CurrentFolderOf folder(path);
    return LoadScript(folder.full.c_str());
  }
  if (m_nFileKind != kKindRes && m_nFileKind != kKindExe) return FALSE;
  const DWORD attributes = GetFileAttributesA(path);
  m_bReadOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  ReleaseScriptState();
  if (!CreateDictionary(FALSE)) {
    AfxMessageBox(IDS_LOAD_FAILED, MB_OK);
    return FALSE;
  }
  if (!(m_nFileKind == kKindExe ? LoadExecutable(path) : LoadResFile(path))) return FALSE;
  m_pIDDictionary->SetModified(FALSE);
  // A resource of the extended form raised the platform while its editor read it (the user was
  // told): that holds, or the next save would write the resource in the standard form.
  if (m_nPlatform != 212) m_nPlatform = PlatformFromBitness(requested, IsWin32());
  return TRUE;
}

BOOL CMultiDocument::SaveFile(LPCTSTR path, int kind) {
  if (kind == kKindScript) {
    // The target's folder is current while the files are written ("resource.k" lies there).
    CurrentFolderOf folder(path);
    return SaveScript(folder.full.c_str());
  }
  if (kind == kKindRes && m_nFileKind == kKindScript) return SaveScriptAsRes(path);
  // A binary file or an executable is written back in its own form (the file kind a save
  // offers is the document's own).
  if (kind != m_nFileKind || (kind != kKindRes && kind != kKindExe)) {
    AfxMessageBox(IDS_SAVE_FAILED, MB_OK);
    return FALSE;
  }
  return SaveResFile(path);
}

void CMultiDocument::OnFileSave() {
  CollectModified();
  const bool ask = GetPathName().IsEmpty();
  DoSave(ask ? nullptr : static_cast<LPCTSTR>(GetPathName()), TRUE);
  if (ask) ReturnFocus();
}

void CMultiDocument::OnFileSaveAs() {
  DoSave(nullptr, TRUE);
  ReturnFocus();
}

void CMultiDocument::ReturnFocus() {
  // The file dialog gave the focus to its owner, the main window: back to the browser.
  POSITION pos = GetFirstViewPosition();
  while (pos)
    if (auto* browser = DYNAMIC_DOWNCAST(CBrowserView, GetNextView(pos))) {
      browser->SetFocus();
      return;
    }
}

void CMultiDocument::OnDeleteResource() {
  POSITION pos = GetFirstViewPosition();
  while (pos)
    if (auto* browser = DYNAMIC_DOWNCAST(CBrowserView, GetNextView(pos))) {
      if (CResourceItem* item = browser->GetSelectedItem()) DeleteResource(item);
      return;
    }
}

void CMultiDocument::OnFileClose() {
  if (!SaveModified()) return;
  OnCloseDocument();
}

// ---- The frame ----

IMPLEMENT_DYNCREATE(CMultiFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMultiFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_MOUSEACTIVATE()
  ON_WM_ACTIVATE()
END_MESSAGE_MAP()

int CMultiFrame::OnMouseActivate(CWnd*, UINT, UINT) {
  if (CPropertyWindow* properties = CPropertyWindow::GetPropertyWindow())
    if (int answer = properties->ConfirmActivation(m_hWnd)) return answer;
  return MA_ACTIVATE;
}

void CMultiFrame::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
  CFrameWnd::OnActivate(nState, pWndOther, bMinimized);
  if (nState == WA_INACTIVE || bMinimized) return;
  CPropertyWindow* properties = CPropertyWindow::GetPropertyWindow();
  if (properties && properties->m_hWnd && properties->IsVisible())
    ::SetWindowPos(properties->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

int CMultiFrame::OnCreate(LPCREATESTRUCT lpcs) {
  if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
  if (auto* app = dynamic_cast<CShellApp*>(AfxGetApp())) app->AddDocWindow(this);
  return 0;
}

void CMultiFrame::OnDestroy() {
  if (auto* app = dynamic_cast<CShellApp*>(AfxGetApp())) app->RemoveDocWindow(this);
  CFrameWnd::OnDestroy();
}

BOOL CMultiFrame::PreCreateWindow(CREATESTRUCT& cs) {
  if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
  // At most 360 x 200 dialog units, at the top left of the screen's free area.
  const LONG units = GetDialogBaseUnits();
  cs.cx = (360 * LOWORD(units)) / 4;
  cs.cy = (200 * HIWORD(units)) / 8;
  cs.x = 20;
  cs.y = 60;
  // Owned by the main window, as the property window is: activating one of them never lifts the
  // main window (and the property window with it) over a document window.
  if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd) cs.hwndParent = main->m_hWnd;
  return TRUE;
}

void CMultiFrame::OnUpdateFrameTitle(BOOL bAddToTitle) {
  CDocument* doc = GetActiveDocument();
  if (bAddToTitle && doc) SetWindowText(doc->GetTitle());
}

// ---- The browser view ----

IMPLEMENT_DYNCREATE(CBrowserView, CResourceShellView)

BEGIN_MESSAGE_MAP(CBrowserView, CResourceShellView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_KEYDOWN()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_COMMAND(ID_CLASS_WIZARD, OnClassWizard)
END_MESSAGE_MAP()

std::vector<CBrowserView::Row> CBrowserView::Rows() const {
  std::vector<Row> rows;
  auto* doc = static_cast<CResourceShellDoc*>(GetDocument());
  if (!doc) return rows;
  for (CResourceType* type : doc->Types().Types()) {
    if (type->Items().empty()) continue;
    rows.push_back({type, nullptr});
    for (CResourceItem* item : type->Items()) rows.push_back({type, item});
  }
  return rows;
}

int CBrowserView::LineHeight() const {
  return HIWORD(GetDialogBaseUnits()) + 2;
}

CResourceItem* CBrowserView::GetSelectedItem() { return m_pSelected; }

int CBrowserView::OnCreate(LPCREATESTRUCT lpcs) {
  if (CResourceShellView::OnCreate(lpcs) == -1) return -1;
  m_dropTarget.view = this;
  return m_dropTarget.Register(this) ? 0 : -1;
}

void CBrowserView::OnDestroy() {
  m_dropTarget.Revoke();
  CResourceShellView::OnDestroy();
}

void CBrowserView::SelectItem(CResourceItem* item) {
  m_pSelected = item;
  if (item) item->ShowProperties();
  Invalidate();
}

void CBrowserView::Layout(int width, int height) {
  // The item's editor takes the right part beside the list.
  const int left = width / 3;
  m_rectItem.SetRect(left + 8, 8, width - 8 > left + 16 ? width - 8 : left + 16, height - 8 > 16 ? height - 8 : 16);
}

void CBrowserView::OnInitialUpdate() {
  CResourceShellView::OnInitialUpdate();
  std::vector<Row> rows = Rows();
  for (const Row& r : rows)
    if (r.item) {
      m_pSelected = r.item;
      break;
    }
  if (m_pSelected) m_pSelected->ShowProperties();
  CRect client;
  GetClientRect(&client);
  Layout(client.Width(), client.Height());
}

void CBrowserView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) {
  std::vector<Row> rows = Rows();
  bool present = false;
  for (const Row& r : rows) present = present || r.item == m_pSelected;
  if (!present) m_pSelected = nullptr;
  CResourceShellView::OnUpdate(pSender, lHint, pHint);
  Invalidate();
}

void CBrowserView::OnDraw(CDC* pDC) {
  CResourceShellView::OnDraw(pDC);
  const int line = LineHeight();
  int y = 8;
  pDC->SetBkMode(TRANSPARENT);
  for (const Row& r : Rows()) {
    CString text;
    int x = 8;
    if (!r.item) {
      text = r.type->GetDisplayName();
    } else {
      CString fixed;
      text = r.type->GetFixedItemName(fixed) ? fixed : CString(r.item->GetName().GetText().c_str());
      // The row shows the resource's ID object (what a save stores), once typed on the page too.
      RE_IResourceID* id = fixed.IsEmpty() ? r.item->GetResourceID() : nullptr;
      if (id) {
        char* name = nullptr;
        if (id->GetDisplayText(&name) == S_OK && name) text = name;
        if (name) CoTaskMemFree(name);
      }
      x = 24;
    }
    if (r.item && r.item == m_pSelected) {
      CRect band(x - 2, y - 1, m_rectItem.left - 6, y + line - 1);
      pDC->FillSolidRect(&band, RGB(0, 0, 128));
      pDC->SetTextColor(RGB(255, 255, 255));
    } else {
      pDC->SetTextColor(RGB(0, 0, 0));
    }
    pDC->TextOut(x, y, text, text.GetLength());
    y += line;
  }
}

void CBrowserView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  std::vector<Row> rows = Rows();
  std::vector<CResourceItem*> items;
  for (const Row& r : rows)
    if (r.item) items.push_back(r.item);
  size_t at = 0;
  while (at < items.size() && items[at] != m_pSelected) ++at;
  if (nChar == VK_DOWN && at + 1 < items.size()) {
    m_pSelected = items[at + 1];
    m_pSelected->ShowProperties();
    Invalidate();
  } else if (nChar == VK_UP && at > 0 && at < items.size()) {
    m_pSelected = items[at - 1];
    m_pSelected->ShowProperties();
    Invalidate();
  } else if (nChar == VK_DELETE && m_pSelected) {
    if (auto* doc = DYNAMIC_DOWNCAST(CMultiDocument, GetDocument())) doc->DeleteResource(m_pSelected);
  } else if (nChar == VK_RETURN && m_pSelected) {
    if (FAILED(EditItem(m_pSelected))) AfxMessageBox(IDS_ITEM_NOT_CREATED, MB_OK);
  } else {
    CResourceShellView::OnKeyDown(nChar, nRepCnt, nFlags);
  }
}

void CBrowserView::OnLButtonDown(UINT, CPoint point) {
  SetFocus();
  const int row = (point.y - 8) / LineHeight();
  std::vector<Row> rows = Rows();
  if (point.y >= 8 && point.x < m_rectItem.left && row >= 0 && row < static_cast<int>(rows.size()) && rows[row].item) {
    m_pSelected = rows[row].item;
    m_pSelected->ShowProperties();
    Invalidate();
    UpdateWindow();
    if (WatchForDrag(point) && m_pSelected) BeginDrag();
  }
}

void CBrowserView::OnLButtonDblClk(UINT nFlags, CPoint point) {
  OnLButtonDown(nFlags, point);
  if (m_pSelected && point.x < m_rectItem.left && FAILED(EditItem(m_pSelected))) AfxMessageBox(IDS_ITEM_NOT_CREATED, MB_OK);
}

}  // namespace atelier

namespace atelier {

namespace {

// The display text of a symbol ("IDD_ABOUT", "\"NAME\"" or the number), or of the name the file
// gave when the editor holds no symbol.
std::string IdText(RE_IResourceID* id, const RU_CNameOrOrdinal& fallback) {
  if (id) {
    char* text = nullptr;
    std::string out;
    if (SUCCEEDED(id->GetDisplayText(&text)) && text) out = text;
    if (text) CoTaskMemFree(text);
    return out;
  }
  if (fallback.IsString()) return "\"" + fallback.NameText() + "\"";
  if (fallback.HasName()) return fallback.NameText();
  return std::to_string(fallback.GetOrdinal());
}

}  // namespace

void CBrowserView::OnClassWizard() {
  auto* doc = static_cast<CResourceShellDoc*>(GetDocument());
  if (!doc) return;
  // The wizard reads the file: the user's changes go to it first.
  doc->CollectModified();
  if (doc->IsModified() && !doc->GetPathName().IsEmpty() && !doc->DoSave(doc->GetPathName())) return;
  CResourceItem* item = nullptr;
  if (COleClientItem* active = doc->GetInPlaceActiveItem(this)) item = DYNAMIC_DOWNCAST(CResourceItem, active);
  if (!item) item = m_pSelected;
  if (!item) {
    SendClassWizardSignal();
    return;
  }
  const RU_CNameOrOrdinal& type = item->GetResourceType()->GetType();
  const int code = type.HasName() ? RESEDCD_SIGNAL3
                   : type.GetOrdinal() == 5 ? RESEDCD_STRINGS1
                   : type.GetOrdinal() == 4 ? RESEDCD_STRINGS2
                                            : RESEDCD_SIGNAL3;
  if (code == RESEDCD_SIGNAL3) {
    SendClassWizardSignal();
    return;
  }
  const std::string first = IdText(item->GetResourceID(), item->GetName());
  std::string second;
  if (RE_IResourceEditorDoc* editor = item->GetEditorDoc())
    if (RE_IResourceID* element = editor->GetSelectedItemID()) second = IdText(element, RU_CNameOrOrdinal());
  SendToEnvironment(code, first.c_str(), second.c_str());
}

}  // namespace atelier
