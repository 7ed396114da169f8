// The multi-resource document, its template, frame and browser view (see multidoc.h).
#include "multidoc.h"

#include "atelier/filekinds.h"
#include "atelier/receiver.h"
#include "docfiles.h"
#include "newdlgs.h"
#include "oleglue/oleglue.h"
#include "resdb.h"
#include "shellapp.h"
#include "shell_res.h"

namespace atelier {

// Carries a resource file from opening to saving and shows its resources for editing. The template
// holds the settings of the next load, and the document copies them, tries its database first and
// otherwise reads the script, binary file or executable itself. A pop-up frame hosts the browser
// view, which lists types and items on the left and previews or edits the selected one on the
// right. An item can also get a window of its own, which closes when its editor leaves in-place
// editing. Commands that create, delete or save go through the document.
IMPLEMENT_DYNAMIC(CShellTemplate, CMultiDocTemplate)

CDocument* CShellTemplate::OpenWithSettings(LPCTSTR path, int kind, int platform, BOOL mfc,
                                            const std::string& includePath, const std::string& defines) {
  // The framework creates the document itself, so the settings wait here for CreateNewDocument,
  // OnNewDocument and OnOpenDocument to read them. They must be set before OpenDocumentFile, and
  // they stay in force for later documents of this template until they are set again.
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
    // Set this early because the frame is created before OnNewDocument or OnOpenDocument runs, and
    // it can already ask the document for these values.
    shellDoc->SetFileKind(m_nKind);
    shellDoc->SetPlatform(m_nPlatform);
    shellDoc->SetMfcSupport(m_bMfc);
  }
  return doc;
}

void CShellTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible) {
  if (m_bStandardUpdate)
    CMultiDocTemplate::InitialUpdateFrame(pFrame, pDoc, bMakeVisible);
  else if (pFrame) {
    // The window's own view is its active one (an editor shown in place before this may have
    // taken the place), so that its commands reach this document.
    if (auto* pane = dynamic_cast<CView*>(CWnd::FromHandlePermanent(::GetDlgItem(pFrame->m_hWnd, AFX_IDW_PANE_FIRST))))
      if (pFrame->GetActiveView() != pane) pFrame->SetActiveView(pane, FALSE);
    // The views get their initial update, but the frame is not shown or activated here, whatever
    // bMakeVisible says.
    pFrame->InitialUpdateFrame(pDoc, FALSE);
  }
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
  ON_COMMAND(ID_EDIT_RESOURCE_IDS, OnEditResourceIDs)
  ON_UPDATE_COMMAND_UI(ID_EDIT_RESOURCE_IDS, OnUpdateEditResourceIDs)
END_MESSAGE_MAP()

namespace {

// Null when the document has no template or one of another class; the callers then keep the
// document's own settings.
CShellTemplate* MdTemplateOf(CDocument* doc) { return dynamic_cast<CShellTemplate*>(doc->GetDocTemplate()); }

// The folder of a file is the current one while this lives; `full` is the file's absolute path.
struct CurrentFolderOf {
  // The path is made absolute before the folder changes, so a relative path is still resolved
  // against the old folder. The current folder belongs to the whole process, so nested objects
  // must end in reverse order, as scopes do.
  explicit CurrentFolderOf(LPCTSTR path) : full(AbsolutePath(path)) {
    GetCurrentDirectoryA(sizeof previous, previous);
    size_t slash = full.find_last_of("\\/");
    // The separator is kept because "C:\" is the root of the drive, while "C:" alone would mean
    // the current folder on that drive.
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
  // Only a script or a binary resource file can start empty; an executable has to exist already.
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

// Item windows add views of another class to the document, so the list is searched for the first
// browser. The result is null when the document has none, and callers must allow for that.
CBrowserView* CMultiDocument::GetBrowserView() const {
  POSITION pos = GetFirstViewPosition();
  while (pos)
    if (auto* browser = DYNAMIC_DOWNCAST(CBrowserView, GetNextView(pos))) return browser;
  return nullptr;
}

// Makes a new item of the type, or takes the existing one when the type allows just a single item,
// then selects it and opens its editor. The modified flag and the undo record apply to a newly
// made item alone. Null comes back for a null type, a read-only document, a type that cannot
// create items, or a failed creation.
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
    // Ends the wait cursor on each way out of this block, including the early returns, and before
    // the new item's editor opens below.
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
        // An item without an editor is treated like any other failure: the throw leads to the
        // handler below, which deletes the half-made item.
        if (!item->HasEditor()) AfxThrowUserException();
        RE_IResourceID* id = type->CreateNewID(m_pIDDictionary);
        item->SetIDDictionary(m_pIDDictionary);
        item->SetResourceID(id);
        // Only a script has source text, and the new resource has no place in it yet, so both
        // positions are marked unknown.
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
        // The item is still null when CreateItem itself threw, hence the test.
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
    // Selection comes after UpdateAllViews, when the browser has already checked its old selection
    // against the new list.
    browser->SelectItem(item);
    browser->EditItem(item);
  }
  return item;
}

// A lookup that finds no type gives null, which CreateResource answers by doing nothing.
void CMultiDocument::NewOfType(int ordinal) { CreateResource(m_types.FindByType(RU_CNameOrOrdinal(ordinal))); }

void CMultiDocument::OnNewStringTable() { CreateResource(m_types.FindByType(RU_CNameOrOrdinal::Named("STRTABLE"))); }

HRESULT CMultiDocument::SelectResourceFromBlock(HGLOBAL block) {
  IStream* stream = nullptr;
  if (!block || FAILED(CreateStreamOnHGlobal(block, TRUE, &stream))) return E_FAIL;  // the stream frees the block
  // The bytes are copied out first, because releasing the stream also frees the block. From here
  // on the caller's handle is no longer valid.
  const std::vector<uint8_t> bytes = StreamBytes(stream);
  stream->Release();
  RU_CNameOrOrdinal typeName;
  RE_IDINFO info{};
  if (!ReadResourceSelection(bytes, typeName, info)) {
    // The name in the info is allocated by the reader and has to be freed on this path as well as
    // at the end.
    RE_TaskFree(info.name);
    return E_FAIL;
  }
  // The value 1 is a success code that says nothing was opened. A match replaces it with the
  // result of EditItem, and with several matches the last result counts.
  HRESULT answer = 1;
  CBrowserView* browser = GetBrowserView();
  if (CResourceType* type = m_types.FindByType(typeName); type && browser) {
    // The loop runs over a copy, so opening an editor cannot disturb it by changing the type's own
    // list.
    const std::vector<CResourceItem*> items = type->Items();
    for (CResourceItem* item : items)
      if (RE_IResourceID* id = item->GetResourceID(); id && id->IsEqualToInfo(&info) == S_OK) answer = browser->EditItem(item);
  }
  RE_TaskFree(info.name);
  return answer;
}

void CMultiDocument::OpenResourceWindow(CResourceItem* item) {
  auto* app = dynamic_cast<CShellApp*>(AfxGetApp());
  CItemFrameTemplate* t = app ? app->m_pItemTemplate : nullptr;
  // The window has to exist before the item can be edited, since its view is what the editor is
  // activated in. When editing fails the user gets a message.
  CFrameWnd* frame = t ? t->CreateItemFrame(this, TRUE) : nullptr;
  if (!frame) return;
  auto* view = dynamic_cast<CResourceItemView*>(CWnd::FromHandlePermanent(::GetDlgItem(frame->m_hWnd, AFX_IDW_PANE_FIRST)));
  if (view && view->EditItem(item) != S_OK) AfxMessageBox(IDS_ITEM_NOT_CREATED, MB_OK);
}

void CMultiDocument::OnNewResource() {
  CCreateResourceDlg dialog(this, FALSE, AfxGetMainWnd());
  if (dialog.DoModal() == IDOK) CreateResource(dialog.m_pType);
}

void CMultiDocument::OnNewCustomResource() {
  CCreateResourceDlg dialog(this, TRUE, AfxGetMainWnd());
  if (dialog.DoModal() == IDOK) CreateResource(dialog.m_pType);
}

BOOL CMultiDocument::OnOpenDocument(LPCTSTR path) {
  // Used when no shell template supplies a platform.
  int requested = 212;
  if (CShellTemplate* t = MdTemplateOf(this)) {
    m_nFileKind = t->m_nKind;
    requested = t->m_nPlatform;
    m_bMfcSupport = t->m_bMfc;
    m_includePath = t->m_includePath;
    m_defines = t->m_defines;
  }
  // A script's platform is the one asked for (the compiler and the writer follow it); a binary
  // file's or an executable's starts there and the load fits it to the file's bitness.
  m_nPlatform = requested;
  if (m_nFileKind == kKindScript || m_nFileKind == kKindRes || m_nFileKind == kKindExe) {
    const DWORD attributes = GetFileAttributesA(path);
    // A file whose attributes cannot be read does not count as read-only; the load that follows
    // deals with a missing file.
    m_bReadOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    // The database is tried first. When it does not fill the document, control falls through and
    // the file itself is read, starting from released script state.
    if (LoadDatabase(path, requested)) return TRUE;
  }
  if (m_nFileKind == kKindScript) {
    // The script's folder is the current one while it compiles (its includes are found from there).
    CurrentFolderOf folder(path);
    // The absolute path is passed on because the current folder has changed, and a relative path
    // would now point elsewhere.
    return LoadScript(folder.full.c_str());
  }
  if (m_nFileKind != kKindRes && m_nFileKind != kKindExe) return FALSE;
  ReleaseScriptState();
  if (!CreateDictionary(FALSE)) {
    AfxMessageBox(IDS_LOAD_FAILED, MB_OK);
    return FALSE;
  }
  if (!(m_nFileKind == kKindExe ? LoadExecutable(path) : LoadResFile(path))) return FALSE;
  // Loading fills the dictionary and may mark it changed; a document just opened must not look
  // edited.
  m_pIDDictionary->SetModified(FALSE);
  // The load's progress text gives way to the idle prompt.
  static_cast<CShellApp*>(AfxGetApp())->ShowStatusMessage(AFX_IDS_IDLEMESSAGE);
  // The platform is the load's: the one asked for at the file's bitness, or Windows 95 when an
  // editor met a resource of the extended form (the next save keeps that form).
  return TRUE;
}

BOOL CMultiDocument::SaveFile(LPCTSTR path, int kind) {
  if (!SaveFileOfKind(path, kind)) return FALSE;
  // The database follows every save in the document's own kind.
  if (kind == m_nFileKind) SaveDatabase(path);
  return TRUE;
}

BOOL CMultiDocument::SaveFileOfKind(LPCTSTR path, int kind) {
  if (kind == kKindScript) {
    // The target's folder is current while the files are written ("resource.k" lies there).
    CurrentFolderOf folder(path);
    return SaveScript(folder.full.c_str());
  }
  // This case has to come before the check below, which would reject it because the kinds differ.
  if (kind == kKindRes && m_nFileKind == kKindScript) return SaveScriptAsRes(path);
  // A binary file or an executable is written back in its own form (the file kind a save
  // offers is the document's own).
  if (kind != m_nFileKind || (kind != kKindRes && kind != kKindExe)) {
    AfxMessageBox(IDS_SAVE_FAILED, MB_OK);
    return FALSE;
  }
  return SaveResFile(path);
}

// Returns TRUE only when the database filled the document. With a result of kFailed the user is
// told and the partial contents are dropped; with any other result the document is just released,
// and OnOpenDocument goes on to read the file.
BOOL CMultiDocument::LoadDatabase(LPCTSTR path, int requested) {
  CurrentFolderOf folder(path);
  ReleaseScriptState();
  // A script's platform is the one asked for, as when the script is read.
  if (m_nFileKind == kKindScript) m_nPlatform = requested;
  CResourceDatabase database(this);
  // Starting from kFailed means that an exception thrown by Load is handled like a failure it
  // reports.
  CResourceDatabase::LoadResult result = CResourceDatabase::kFailed;
  try {
    result = database.Load(DatabasePathFor(folder.full), folder.full);
  } catch (CException* e) {
    e->Delete();
  }
  // The platform asked for holds as when the file is read: a binary file keeps its bitness, and a
  // document raised to Windows 95 by its resources stays so.
  if (result == CResourceDatabase::kFilled && m_nFileKind == kKindScript) m_nPlatform = requested;
  else if (result == CResourceDatabase::kFilled && m_nPlatform != 212) m_nPlatform = PlatformFromBitness(requested, IsWin32());
  if (result == CResourceDatabase::kFilled && m_nFileKind == kKindExe) {
    // Every save writes the resources into the program as it is on disk.
    auto bytes = ReadWholeFile(folder.full);
    if (bytes)
      m_programBytes = std::move(bytes).value();
    else
      result = CResourceDatabase::kFailed;
  }
  if (result == CResourceDatabase::kFilled) {
    // FALSE keeps the path out of the recent file list here.
    SetPathName(folder.full.c_str(), FALSE);
    m_pIDDictionary->SetModified(FALSE);
    SetModifiedFlag(FALSE);
    static_cast<CShellApp*>(AfxGetApp())->ShowStatusMessage(AFX_IDS_IDLEMESSAGE);
    return TRUE;
  }
  if (result == CResourceDatabase::kFailed) {
    AfxMessageBox(AFX_IDP_FAILED_TO_OPEN_DOC, MB_OK | MB_ICONEXCLAMATION);
    DeleteContents();
  }
  ReleaseScriptState();
  return FALSE;
}

void CMultiDocument::SaveDatabase(LPCTSTR path) {
  CurrentFolderOf folder(path);
  try {
    CResourceDatabase(this).Save(DatabasePathFor(folder.full), folder.full);
  } catch (CException* e) {
    e->Delete();
    // The resource file is already saved at this point, so the failure is not reported. Removing
    // the database keeps a partly written one from being loaded next time; the file itself is read
    // instead.
    DeleteFileA(DatabasePathFor(folder.full).c_str());
  }
  static_cast<CShellApp*>(AfxGetApp())->ShowStatusMessage(AFX_IDS_IDLEMESSAGE);
}

void CMultiDocument::OnFileSave() {
  // Editors hold changes of their own, which must reach the document before it is written.
  CollectModified();
  // Remembered before saving, because a successful save gives the document a path and the test
  // would then come out differently.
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
      // Only the first browser's selection counts, and without a selection nothing happens.
      if (CResourceItem* item = browser->GetSelectedItem()) DeleteResource(item);
      return;
    }
}

void CMultiDocument::OnFileClose() {
  // FALSE means that the user cancelled or the save failed, so the document stays open.
  if (!SaveModified()) return;
  OnCloseDocument();
}

// ---- The frame ----

IMPLEMENT_DYNCREATE(CMultiFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMultiFrame, CFrameWnd)
  ON_WM_GETMINMAXINFO()
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_MOUSEACTIVATE()
  ON_WM_ACTIVATE()
END_MESSAGE_MAP()

int CMultiFrame::OnMouseActivate(CWnd*, UINT, UINT) {
  // The property window may object to the change of window, and its nonzero answer then replaces
  // the normal activation.
  if (CPropertyWindow* properties = CPropertyWindow::GetPropertyWindow())
    if (int answer = properties->ConfirmActivation(m_hWnd)) return answer;
  return MA_ACTIVATE;
}

void CMultiFrame::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
  CFrameWnd::OnActivate(nState, pWndOther, bMinimized);
  if (nState == WA_INACTIVE || bMinimized) return;
  CPropertyWindow* properties = CPropertyWindow::GetPropertyWindow();
  // Brings the property window back above the frame just activated, without taking the activation
  // from it.
  if (properties && properties->m_hWnd && properties->IsVisible())
    ::SetWindowPos(properties->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Builds the status bar and tool bar around the view that the base class has just created. Any
// failure returns -1, which makes the framework destroy the window. The application learns of the
// window last, so it is told only of finished ones; OnDestroy takes it off again.
int CMultiFrame::OnCreate(LPCREATESTRUCT lpcs) {
  if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
  static const UINT kMessagePane[] = {ID_SEPARATOR};
  if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
      !m_wndStatusBar.SetIndicators(kMessagePane, 1))
    return -1;
  // The document's undo tool bar; a window without one is not made.
  auto* doc = dynamic_cast<CResourceShellDoc*>(static_cast<CCreateContext*>(lpcs->lpCreateParams)
                                                   ? static_cast<CCreateContext*>(lpcs->lpCreateParams)->m_pCurrentDoc
                                                   : nullptr);
  m_pToolBar.reset(doc ? doc->CreateUndoToolBar() : new UR_CToolBar(nullptr));
  int buttons = 0;
  // The button list and the bitmap come from virtual methods, so COneResFrame gets its shorter bar
  // through this same code.
  const UINT* ids = ToolBarButtons(buttons);
  if (!m_pToolBar || !m_pToolBar->Create(this, 0x50002810, AFX_IDW_TOOLBAR) || !m_pToolBar->LoadBitmap(ToolBarBitmap()) ||
      !m_pToolBar->SetButtons(ids, buttons))
    return -1;
  if (auto* view = dynamic_cast<CView*>(CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST))))
    SetActiveView(view, FALSE);
  // The bars were added after the view took its place, so the client area has to be divided again.
  RecalcLayout();
  if (auto* app = dynamic_cast<CShellApp*>(AfxGetApp())) app->AddDocWindow(this);
  return 0;
}

namespace {
// Buttons other than separators take the bitmap's images in this order, so this list and the tool
// bar picture have to change together.
const UINT kMultiButtons[] = {ID_FILE_SAVE,     ID_SEPARATOR,  ID_SHELL_UNDO,   ID_SHELL_REDO,       ID_SEPARATOR,
                              ID_SHELL_CUT,     ID_SHELL_COPY, ID_SHELL_PASTE,  ID_SEPARATOR,        ID_EDIT_RESOURCE_IDS,
                              ID_SEPARATOR,     ID_NEW_BITMAP, ID_NEW_CURSOR,   ID_NEW_DIALOG,       ID_NEW_ICON,
                              ID_NEW_MENU,      ID_NEW_FONT,   ID_NEW_STRING_TABLE, ID_NEW_ACCELERATOR, ID_NEW_VERSION};
const UINT kOneResButtons[] = {ID_FILE_SAVE, ID_SEPARATOR, ID_SHELL_UNDO, ID_SHELL_REDO, ID_SEPARATOR, ID_EDIT_RESOURCE_IDS};
}  // namespace

UINT CMultiFrame::ToolBarBitmap() const { return IDB_MULTIDOC_TOOLBAR; }

const UINT* CMultiFrame::ToolBarButtons(int& count) const {
  count = static_cast<int>(std::size(kMultiButtons));
  return kMultiButtons;
}

UINT COneResFrame::ToolBarBitmap() const { return IDB_ONERES_TOOLBAR; }

const UINT* COneResFrame::ToolBarButtons(int& count) const {
  count = static_cast<int>(std::size(kOneResButtons));
  return kOneResButtons;
}

void CMultiFrame::OnDestroy() {
  // The application drops its reference while the frame still has its window.
  if (auto* app = dynamic_cast<CShellApp*>(AfxGetApp())) app->RemoveDocWindow(this);
  CFrameWnd::OnDestroy();
}

BOOL CMultiFrame::PreCreateWindow(CREATESTRUCT& cs) {
  if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
  // A pop-up window of its own with the document's title (owned by the main window, below).
  cs.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | FWS_ADDTOTITLE;
  // The next place of the cascade in the screen's free area, at most 360 x 200 dialog units (a
  // host without the shell's application puts it at (20, 60)).
  const LONG units = GetDialogBaseUnits();
  // A dialog unit is a quarter of the base width and an eighth of the base height: with base units
  // of 8 by 16 the limit is 720 x 400 pixels.
  const int maxWidth = (360 * LOWORD(units)) / 4, maxHeight = (200 * HIWORD(units)) / 8;
  RECT place{20, 60, 20 + maxWidth, 60 + maxHeight};
  if (auto* app = dynamic_cast<CShellApp*>(AfxGetApp())) {
    place = app->GetNextWindowRect(this);
    // Started by the environment: inside what it leaves free of the screen.
    RECT area{};
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (app->EnvironmentFreeAreaOf(screen, area)) place = atelier::FitIntoArea(place, area);
  }
  // Limiting comes after fitting. It moves only the right and bottom edges inwards, so a place
  // inside the area stays inside.
  place = atelier::LimitWindowSize(place, maxWidth, maxHeight);
  cs.x = place.left;
  cs.y = place.top;
  cs.cx = place.right - place.left;
  cs.cy = place.bottom - place.top;
  // Owned by the main window, as the property window is: activating one of them never lifts the
  // main window (and the property window with it) over a document window.
  if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd) cs.hwndParent = main->m_hWnd;
  return TRUE;
}

BOOL CMultiFrame::NegotiateBorderSpace(UINT nBorderCmd, LPRECT lpRectBorder) {
  // An editor active in place cannot put its own tool bars around this frame; the other border
  // commands go to the base class.
  if (nBorderCmd == borderSet) return FALSE;
  return CFrameWnd::NegotiateBorderSpace(nBorderCmd, lpRectBorder);
}

void CMultiFrame::OnGetMinMaxInfo(MINMAXINFO* info) {
  // The maximised place the system proposed the first time, for every document window; under the
  // environment a maximised window fills what the environment leaves free of it.
  static RECT proposed{};
  static bool known = false;
  if (!known) {
    // Copied before the structure is changed below. Later calls reuse this first proposal, for
    // whichever document window they come.
    proposed = RECT{info->ptMaxPosition.x, info->ptMaxPosition.y, info->ptMaxPosition.x + info->ptMaxSize.x,
                    info->ptMaxPosition.y + info->ptMaxSize.y};
    known = true;
  }
  RECT area{};
  auto* app = dynamic_cast<CShellApp*>(AfxGetApp());
  // An empty area is ignored, so the window cannot be maximised to nothing; the base class then
  // decides.
  if (app && app->EnvironmentFreeAreaOf(proposed, area) && area.right > area.left && area.bottom > area.top) {
    info->ptMaxPosition = POINT{area.left, area.top};
    info->ptMaxSize = POINT{area.right - area.left, area.bottom - area.top};
    return;
  }
  CFrameWnd::OnGetMinMaxInfo(info);
}

void CMultiFrame::OnUpdateFrameTitle(BOOL bAddToTitle) {
  CDocument* doc = GetActiveDocument();
  // The base class is not called, so the caption is the document's title without the application's
  // name.
  if (bAddToTitle && doc) SetWindowText(doc->GetTitle());
}

// ---- The browser view ----

IMPLEMENT_DYNCREATE(CBrowserView, CResourceShellView)

BEGIN_MESSAGE_MAP(CBrowserView, CResourceShellView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_KEYDOWN()
  ON_WM_RBUTTONDOWN()
  ON_COMMAND(ID_EDIT_RESOURCE, OnEditResource)
  ON_COMMAND(ID_EDIT_IN_SEPARATE_WINDOW, OnEditInSeparateWindow)
  ON_COMMAND(ID_DELETE_SELECTED_RESOURCE, OnDeleteSelected)
  ON_UPDATE_COMMAND_UI(ID_EDIT_RESOURCE, OnUpdateEditResource)
  ON_UPDATE_COMMAND_UI(ID_EDIT_IN_SEPARATE_WINDOW, OnUpdateEditResource)
  ON_UPDATE_COMMAND_UI(ID_DELETE_SELECTED_RESOURCE, OnUpdateDeleteSelected)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_COMMAND(ID_CLASS_WIZARD, OnClassWizard)
END_MESSAGE_MAP()

std::vector<CBrowserView::Row> CBrowserView::Rows() const {
  // Each type that has items gives a heading row with a null item, followed by one row for each
  // item. Two items of one type and one of another give five rows. Painting and mouse hits both
  // index this order, and the list is rebuilt on each call, so it holds no stale items.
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
  // The system font's height plus 2 pixels; painting and hit testing have to share this value.
  return HIWORD(GetDialogBaseUnits()) + 2;
}

CResourceItem* CBrowserView::GetSelectedItem() { return m_pSelected; }

int CBrowserView::OnCreate(LPCREATESTRUCT lpcs) {
  if (CResourceShellView::OnCreate(lpcs) == -1) return -1;
  // The target needs its view before registration, because drops can arrive from then on.
  m_dropTarget.view = this;
  return m_dropTarget.Register(this) ? 0 : -1;
}

void CBrowserView::SelectItem(CResourceItem* item) { Choose(item); }

void CBrowserView::Choose(CResourceItem* item) {
  // The selection changes even while an editor is in place, but the preview does not, because the
  // editor occupies the same rectangle.
  m_pSelected = item;
  if (item) item->ShowProperties();
  if (!HasInPlaceItem()) SelectForPreview(item, FALSE);
  Invalidate();
}

BOOL CBrowserView::HasInPlaceItem() {
  auto* doc = static_cast<COleDocument*>(GetDocument());
  return doc && doc->GetInPlaceActiveItem(this) != nullptr;
}

// Moves the preview from one item to another, ending the old one before the new one begins. A null
// item just ends it. With force set, the same item is previewed afresh, which is needed after its
// editor has left the rectangle.
void CBrowserView::SelectForPreview(CResourceItem* item, BOOL force) {
  if (force || item != m_pPreviewItem) {
    if (m_pPreviewItem) m_pPreviewItem->EndPreview();
    if (item) item->BeginPreview(m_hWnd, &m_rectItem);
    InvalidateRect(&m_rectItem);
  }
  m_pPreviewItem = item;
}

// Has to be called while the item still exists, since its preview is ended here. OnUpdate, by
// contrast, only forgets pointers that are no longer in the list.
void CBrowserView::OnItemRemoved(CResourceItem* item) {
  if (m_pPreviewItem == item) {
    item->EndPreview();
    m_pPreviewItem = nullptr;
    Invalidate();
  }
  if (m_pSelected == item) m_pSelected = nullptr;
}

HRESULT CBrowserView::EditItem(CResourceItem* item) {
  // The preview gives up the rectangle before the editor takes it. If editing fails, the selected
  // item is previewed again, which need not be the item passed in.
  SelectForPreview(nullptr, FALSE);
  const HRESULT hr = CResourceShellView::EditItem(item);
  if (hr != S_OK && !HasInPlaceItem()) SelectForPreview(m_pSelected, TRUE);
  return hr;
}

void CBrowserView::OnDestroy() {
  // The drop registration and the preview both depend on the window, so they end before the base
  // class handles its destruction.
  m_dropTarget.Revoke();
  if (m_pPreviewItem) m_pPreviewItem->EndPreview();
  m_pPreviewItem = nullptr;
  CResourceShellView::OnDestroy();
}

void CBrowserView::Layout(int width, int height) {
  // The item's editor takes the right part beside the list.
  const int left = width / 3;
  // A client area of 300 x 200 gives the rectangle 108, 8, 292, 192. In a very small window the
  // lower bounds keep it 8 pixels wide and high, so it is never inverted.
  m_rectItem.SetRect(left + 8, 8, width - 8 > left + 16 ? width - 8 : left + 16, height - 8 > 16 ? height - 8 : 16);
  if (m_pPreviewItem) m_pPreviewItem->MovePreview(&m_rectItem);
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
  // The rectangle must be set before the first preview, which is handed its address.
  Layout(client.Width(), client.Height());
  if (!HasInPlaceItem()) SelectForPreview(m_pSelected, FALSE);
}

void CBrowserView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) {
  std::vector<Row> rows = Rows();
  bool present = false;
  // Pointers are compared but not followed, because the item may already be deleted. A heading row
  // matches a null selection, which then simply stays null.
  for (const Row& r : rows) present = present || r.item == m_pSelected;
  if (!present) m_pSelected = nullptr;
  bool previewed = false;
  for (const Row& r : rows) previewed = previewed || r.item == m_pPreviewItem;
  if (!previewed) m_pPreviewItem = nullptr;  // gone with its item
  // An item that left in-place editing is previewed again.
  if (lHint == HINT_ITEM_DEACTIVATED && m_pSelected && !HasInPlaceItem()) SelectForPreview(m_pSelected, TRUE);
  CResourceShellView::OnUpdate(pSender, lHint, pHint);
  Invalidate();
}

void CBrowserView::OnDraw(CDC* pDC) {
  CResourceShellView::OnDraw(pDC);
  const int line = LineHeight();
  // The top margin of 8 is subtracted again in ItemAt and OnLButtonDown, so the three have to
  // agree.
  int y = 8;
  pDC->SetBkMode(TRANSPARENT);
  for (const Row& r : Rows()) {
    CString text;
    int x = 8;
    if (!r.item) {
      text = r.type->GetDisplayName();
    } else {
      CString fixed;
      // A type with a fixed item name shows that name and skips the ID; otherwise the name from
      // the file is the fallback when the ID gives no text.
      text = r.type->GetFixedItemName(fixed) ? fixed : CString(r.item->GetName().GetText().c_str());
      // The row shows the resource's ID object (what a save stores), once typed on the page too.
      RE_IResourceID* id = fixed.IsEmpty() ? r.item->GetResourceID() : nullptr;
      if (id) {
        char* name = nullptr;
        if (id->GetDisplayText(&name) == S_OK && name) text = name;
        // The text was allocated for the caller and has been copied by now.
        if (name) CoTaskMemFree(name);
      }
      x = 24;
    }
    if (r.item && r.item == m_pSelected) {
      // The highlight stops 6 pixels short of the item's rectangle, so it does not paint over the
      // preview or editor.
      CRect band(x - 2, y - 1, m_rectItem.left - 6, y + line - 1);
      pDC->FillSolidRect(&band, RGB(0, 0, 128));
      pDC->SetTextColor(RGB(255, 255, 255));
    } else {
      pDC->SetTextColor(RGB(0, 0, 0));
    }
    pDC->TextOut(x, y, text, text.GetLength());
    y += line;
  }
  // The selected resource's look, while its editor is not in place here.
  if (m_pSelected && !HasInPlaceItem()) m_pSelected->DrawPreview(pDC->GetSafeHdc(), &m_rectItem);
}

void CBrowserView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  std::vector<Row> rows = Rows();
  std::vector<CResourceItem*> items;
  for (const Row& r : rows)
    if (r.item) items.push_back(r.item);
  // Headings are left out, so the arrows step from item to item across types. With no selection
  // this index ends at the list's size, and the tests below then send the arrow keys to the base
  // class.
  size_t at = 0;
  while (at < items.size() && items[at] != m_pSelected) ++at;
  if (nChar == VK_DOWN && at + 1 < items.size()) {
    Choose(items[at + 1]);
  } else if (nChar == VK_UP && at > 0 && at < items.size()) {
    Choose(items[at - 1]);
  } else if (nChar == VK_DELETE && m_pSelected) {
    if (auto* doc = DYNAMIC_DOWNCAST(CMultiDocument, GetDocument())) doc->DeleteResource(m_pSelected);
  } else if (nChar == VK_RETURN && m_pSelected) {
    if (FAILED(EditItem(m_pSelected))) AfxMessageBox(IDS_ITEM_NOT_CREATED, MB_OK);
  } else {
    CResourceShellView::OnKeyDown(nChar, nRepCnt, nFlags);
  }
}

CResourceItem* CBrowserView::ItemAt(CPoint point) const {
  // Division rounds towards zero, so y = 3 would also give row 0; the separate test for y >= 8
  // excludes the margin. With 18-pixel lines, y = 30 gives row 1. A heading row returns null, like
  // a miss.
  const int row = (point.y - 8) / LineHeight();
  std::vector<Row> rows = Rows();
  if (point.y >= 8 && point.x < m_rectItem.left && row >= 0 && row < static_cast<int>(rows.size())) return rows[row].item;
  return nullptr;
}

BOOL CBrowserView::IsLoaded(CResourceItem* item) {
  // The loaded state means that the item is neither open nor active, so the edit commands are off
  // while its editor is running.
  return item && item->HasEditor() && item->GetItemState() == COleClientItem::loadedState;
}

// The context menu (the first pop-up of menu 104) at the pointer, its commands to the frame; a
// row under the pointer is chosen first.
void CBrowserView::OnRButtonDown(UINT, CPoint point) {
  SetFocus();
  if (CResourceItem* item = ItemAt(point)) Choose(item);
  CMenu menu;
  if (!menu.LoadMenu(IDR_BROWSER_CONTEXT)) return;
  CMenu* popup = menu.GetSubMenu(0);
  CFrameWnd* frame = GetParentFrame();
  if (!popup || !frame) return;
  CPoint screen = point;
  ClientToScreen(&screen);
  popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, frame);
}

void CBrowserView::OnEditResource() {
  if (IsLoaded(m_pSelected) && FAILED(EditItem(m_pSelected))) AfxMessageBox(IDS_ITEM_NOT_CREATED, MB_OK);
}

void CBrowserView::OnEditInSeparateWindow() {
  auto* doc = DYNAMIC_DOWNCAST(CMultiDocument, GetDocument());
  if (!doc || !IsLoaded(m_pSelected)) return;
  // An item window is opened for editing alone, so a read-only document refuses here.
  if (!doc->CanModify()) {
    AfxMessageBox(IDS_ITEM_READ_ONLY, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (m_pSelected->CanEdit()) doc->OpenResourceWindow(m_pSelected);
}

void CBrowserView::OnDeleteSelected() {
  auto* doc = DYNAMIC_DOWNCAST(CMultiDocument, GetDocument());
  if (doc && doc->CanModify() && m_pSelected) doc->DeleteResource(m_pSelected);
}

void CBrowserView::OnUpdateEditResource(CCmdUI* pCmdUI) { pCmdUI->Enable(IsLoaded(m_pSelected)); }

void CBrowserView::OnUpdateDeleteSelected(CCmdUI* pCmdUI) {
  auto* doc = DYNAMIC_DOWNCAST(CMultiDocument, GetDocument());
  // These are the conditions that OnDeleteSelected tests again before it acts.
  pCmdUI->Enable(doc && doc->CanModify() && m_pSelected != nullptr);
}

void CBrowserView::OnLButtonDown(UINT, CPoint point) {
  SetFocus();
  const int row = (point.y - 8) / LineHeight();
  std::vector<Row> rows = Rows();
  if (point.y >= 8 && point.x < m_rectItem.left && row >= 0 && row < static_cast<int>(rows.size()) && rows[row].item) {
    Choose(rows[row].item);
    // Paints the new highlight at once, before a drag can start.
    UpdateWindow();
    if (WatchForDrag(point) && m_pSelected) BeginDrag();
  }
}

void CBrowserView::OnLButtonDblClk(UINT nFlags, CPoint point) {
  // The first step is that of a single click, so a row under the pointer is selected before it is
  // opened.
  OnLButtonDown(nFlags, point);
  const bool onRow = point.x < m_rectItem.left && ItemAt(point) != nullptr;
  // A double click on an item's row or on the preview opens the selection; one on a heading or on
  // empty list space does nothing more.
  if (!m_pSelected || (!onRow && !m_rectItem.PtInRect(point))) return;
  // The resource in place in another view (its item window): that window comes forward.
  if (COleClientItem* active = m_pSelected->IsInPlaceActive() ? m_pSelected : nullptr) {
    if (CView* view = active->GetActiveView(); view && view != this) {
      if (CFrameWnd* frame = view->GetParentFrame()) frame->ActivateFrame();
      return;
    }
  }
  if (FAILED(EditItem(m_pSelected))) AfxMessageBox(IDS_ITEM_NOT_CREATED, MB_OK);
}

}  // namespace atelier

namespace atelier {

namespace {

// The display text of a symbol ("IDD_ABOUT", "\"NAME\"" or the number), or of the name the file
// gave when the editor holds no symbol.
std::string IdText(RE_IResourceID* id, const RU_CNameOrOrdinal& fallback) {
  // An ID that yields no text gives an empty string, not the fallback. Without an ID, a string
  // name is put in quotes, another name is returned as it is, and an ordinal such as 12 becomes
  // "12".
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
  // A save that fails or is cancelled stops the command. A document that has no path yet is not
  // saved here.
  if (doc->IsModified() && !doc->GetPathName().IsEmpty() && !doc->DoSave(doc->GetPathName())) return;
  CResourceItem* item = nullptr;
  // The item being edited in place goes before the selected one, as the two can differ.
  if (COleClientItem* active = doc->GetInPlaceActiveItem(this)) item = DYNAMIC_DOWNCAST(CResourceItem, active);
  if (!item) item = m_pSelected;
  if (!item) {
    SendClassWizardSignal();
    return;
  }
  const RU_CNameOrOrdinal& type = item->GetResourceType()->GetType();
  // Only the type ordinals 5 and 4 lead to a message with names; a named type or any other ordinal
  // sends the plain signal.
  const int code = type.HasName() ? RESEDCD_SIGNAL3
                   : type.GetOrdinal() == 5 ? RESEDCD_STRINGS1
                   : type.GetOrdinal() == 4 ? RESEDCD_STRINGS2
                                            : RESEDCD_SIGNAL3;
  if (code == RESEDCD_SIGNAL3) {
    SendClassWizardSignal();
    return;
  }
  const std::string first = IdText(item->GetResourceID(), item->GetName());
  // Stays empty when the item has no editor or nothing is selected in it.
  std::string second;
  if (RE_IResourceEditorDoc* editor = item->GetEditorDoc())
    if (RE_IResourceID* element = editor->GetSelectedItemID()) second = IdText(element, RU_CNameOrOrdinal());
  SendToEnvironment(code, first.c_str(), second.c_str());
}

}  // namespace atelier

namespace atelier {

// ---- The item window ----

CFrameWnd* CItemFrameTemplate::CreateItemFrame(CDocument* doc, BOOL makeVisible) {
  const BOOL autoDelete = doc->m_bAutoDelete;
  doc->m_bAutoDelete = FALSE;  // a failure must not take the document with it
  CFrameWnd* frame = CreateNewFrame(doc, nullptr);
  // Restored before the test, so both the failure and the success path leave the document's
  // setting as it was.
  doc->m_bAutoDelete = autoDelete;
  if (!frame) {
    AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
    return nullptr;
  }
  ++m_nUntitledCount;
  InitialUpdateFrame(frame, doc, makeVisible);
  return frame;
}

IMPLEMENT_DYNCREATE(CResourceItemView, CResourceShellView)

HRESULT CResourceItemView::EditItem(CResourceItem* item) {
  // Kept for OnUpdate, which compares it with the item that leaves in-place editing.
  m_pItem = item;
  if (!item || !item->HasEditor()) return E_FAIL;
  CRect client;
  GetClientRect(&client);
  // The rectangle has to be current before the item is activated in this view.
  Layout(client.Width(), client.Height());
  item->Activate(OLEIVERB_SHOW, this);
  // The activation gives no result here, so the item's state afterwards decides between success
  // and failure.
  if (!item->IsInPlaceActive()) return E_FAIL;
  if (CFrameWnd* frame = GetParentFrame()) frame->DelayRecalcLayout(TRUE);
  return S_OK;
}

// A margin of 5 pixels on each side: 300 x 200 gives 5, 5, 295, 195.
void CResourceItemView::Layout(int width, int height) { m_rectItem.SetRect(5, 5, width - 5, height - 5); }

// The close is posted, not sent, so the notification finishes before the frame goes. The item in
// the hint must be this window's own, so the end of another item's editing leaves the window open.
void CResourceItemView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) {
  // The window goes when its editor leaves in-place editing.
  if (lHint == HINT_ITEM_DEACTIVATED && m_pItem && pHint == m_pItem)
    if (CFrameWnd* frame = GetParentFrame()) frame->PostMessage(WM_CLOSE);
  CResourceShellView::OnUpdate(pSender, lHint, pHint);
}

}  // namespace atelier
