// Document templates, the document manager, the recent-file list and the path helpers they use.
#include "appfw/doctemplate.h"

#include <commdlg.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "appfw/app.h"
#include "appfw/document.h"
#include "appfw/frame.h"
#include "appfw/menu.h"
#include "appfw/modulestate.h"
#include "appfw/view.h"

namespace {

// The document string's fields are "\n"-separated; FALSE when there are fewer than index + 1.
BOOL TemplateField(const CString& full, int index, CString& out) {
  // For "a\nb\nc" and index 1 the loop finds the break at 1 and sets start to 2; the next break is
  // at 3, so the field is "b". An empty field still gives TRUE, which is why callers also test
  // IsEmpty.
  out.Empty();
  int start = 0;
  for (int i = 0; i < index; ++i) {
    int nl = full.Find('\n', start);
    if (nl < 0) return FALSE;
    start = nl + 1;
  }
  // start may equal the length when the string ends in a break: the last field is then present but
  // empty.
  if (start > full.GetLength()) return FALSE;
  int end = full.Find('\n', start);
  out = end < 0 ? full.Mid(start) : full.Mid(start, end - start);
  return TRUE;
}

// POSITION n names the (n - 1)-th element of a list kept in a vector.
template <typename T>
POSITION TemplateFirst(const std::vector<T*>& list) {
  // Counting from 1 keeps the first element's position distinct from null, which marks the end.
  return list.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<uintptr_t>(1));
}

// Returns the element at pos and moves pos on. With two elements, position 1 gives element 0 and
// becomes 2, which gives element 1 and becomes null. Positions are plain indexes, so removing an
// element during a walk shifts the ones after it.
template <typename T>
T* TemplateNext(const std::vector<T*>& list, POSITION& pos) {
  size_t index = reinterpret_cast<uintptr_t>(pos) - 1;
  // For a null pos the subtraction wraps to a huge index, which is not used because this test
  // returns first.
  if (!pos || index >= list.size()) {
    pos = nullptr;
    return nullptr;
  }
  pos = index + 1 < list.size() ? reinterpret_cast<POSITION>(static_cast<uintptr_t>(index + 2)) : nullptr;
  return list[index];
}

}  // namespace

// ---- Path helpers ----------------------------------------------------------------------------

BOOL AFXAPI AfxFullPath(LPTSTR lpszPathOut, LPCTSTR lpszFileIn) {
  LPSTR filePart = nullptr;
  // The output buffer must hold MAX_PATH characters. A result of MAX_PATH or more is the size
  // needed, not a length written, so it counts as failure.
  DWORD n = ::GetFullPathNameA(lpszFileIn, MAX_PATH, lpszPathOut, &filePart);
  if (n == 0 || n >= MAX_PATH) {
    // On failure the caller still gets a terminated string: the input as given, cut to fit.
    lstrcpynA(lpszPathOut, lpszFileIn, MAX_PATH);
    return FALSE;
  }
  return TRUE;
}

// Ignores case but resolves nothing: "a.txt" and "C:\a.txt" differ. Callers here pass the name
// through AfxFullPath first.
BOOL AFXAPI AfxComparePath(LPCTSTR lpszPath1, LPCTSTR lpszPath2) { return lstrcmpiA(lpszPath1, lpszPath2) == 0; }

void AFXAPI AfxAbbreviateName(LPTSTR lpszCanon, int cchMax, BOOL bAtLeastName) {
  // "C:\a\b\c\name.txt" becomes "C:\...\c\name.txt": directories after the root go, from the
  // left, until the whole fits in cchMax characters; the name alone when even that is too long.
  std::string path(lpszCanon);
  // A path that fits is left untouched. Beyond this point the buffer is known to hold more than
  // cchMax characters, so writing cchMax + 1 including the terminator stays inside it.
  if (static_cast<int>(path.size()) <= cchMax) return;
  size_t nameStart = path.find_last_of("\\/");
  std::string name = nameStart == std::string::npos ? path : path.substr(nameStart + 1);
  size_t rootEnd = 0;
  if (path.size() > 2 && path[1] == ':') {
    // The root is kept whole: "C:\" is 3 characters, a bare "C:" is 2.
    rootEnd = (path.size() > 2 && (path[2] == '\\' || path[2] == '/')) ? 3 : 2;
  } else if (path.rfind("\\\\", 0) == 0) {
    size_t server = path.find('\\', 2);
    size_t share = server == std::string::npos ? std::string::npos : path.find('\\', server + 1);
    // For "\\server\share\dir\f.txt" the root runs through the separator after the share,
    // "\\server\share\". Without that separator the root is empty.
    rootEnd = share == std::string::npos ? 0 : share + 1;
  }
  std::string root = path.substr(0, rootEnd);
  std::string rest = path.substr(rootEnd);
  // Drop leading directories of `rest` one at a time.
  for (;;) {
    // With "C:\a\b\c\name.txt" and cchMax 16, the candidates "C:\...\b\c\name.txt" (19) and
    // "C:\...\c\name.txt" (17) are too long. The rest is then the bare name, the loop ends, and
    // "C:\...\name.txt" (15) is used below.
    size_t sep = rest.find_first_of("\\/");
    if (sep == std::string::npos || sep + 1 >= rest.size()) break;
    rest = rest.substr(sep + 1);
    std::string candidate = root + "...\\" + rest;
    if (static_cast<int>(candidate.size()) <= cchMax && rest != name) {
      lstrcpynA(lpszCanon, candidate.c_str(), cchMax + 1);
      return;
    }
    if (rest == name) break;
  }
  std::string withRoot = root + "...\\" + name;
  if (static_cast<int>(withRoot.size()) <= cchMax) {
    lstrcpynA(lpszCanon, withRoot.c_str(), cchMax + 1);
  } else if (bAtLeastName) {
    // The name may exceed cchMax here. It still fits the buffer, since it is the tail of the path
    // that was there.
    lstrcpynA(lpszCanon, name.c_str(), static_cast<int>(name.size()) + 1);
  } else {
    lpszCanon[0] = 0;
  }
}

// ---- CDocTemplate ----------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass) {}

CDocTemplate::~CDocTemplate() {
  // The OLE menus and accelerators of SetServerInfo and SetContainerInfo.
  if (m_hMenuInPlaceServer) ::DestroyMenu(m_hMenuInPlaceServer);
  if (m_hMenuInPlace) ::DestroyMenu(m_hMenuInPlace);
  if (m_hAccelInPlaceServer) ::DestroyAcceleratorTable(m_hAccelInPlaceServer);
  if (m_hAccelInPlace) ::DestroyAcceleratorTable(m_hAccelInPlace);
}

BOOL CDocTemplate::ExtractDocString(const CString& strDoc, int index, CString& rString) {
  return TemplateField(strDoc, index, rString);
}

BOOL CDocTemplate::GetDocString(CString& rString, enum DocStringIndex index) const {
  return TemplateField(m_strDocStrings, static_cast<int>(index), rString);
}

void CDocTemplate::LoadTemplate() {
  // Loaded once; a second call keeps the strings already present.
  if (m_strDocStrings.IsEmpty()) m_strDocStrings.LoadString(m_nIDResource);
}

void CDocTemplate::AddDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = this; }

void CDocTemplate::RemoveDocument(CDocument* pDoc) {
  // The link is cleared only if it still points here, so a document that has moved to another
  // template keeps its new one.
  if (pDoc->m_pDocTemplate == this) pDoc->m_pDocTemplate = nullptr;
}

// Rates how well this template suits a path: already open here, own extension, or merely possible.
// CDocManager::OpenDocumentFile compares the ratings by their numeric order, so the order of the
// Confidence values matters.
CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCTSTR lpszPathName, CDocument*& rpDocMatch) {
  rpDocMatch = nullptr;
  POSITION pos = GetFirstDocPosition();
  while (pos) {
    CDocument* doc = GetNextDoc(pos);
    if (AfxComparePath(doc->GetPathName(), lpszPathName)) {
      rpDocMatch = doc;
      return yesAlreadyOpen;
    }
  }
  CString ext;
  if (GetDocString(ext, filterExt) && !ext.IsEmpty()) {
    const char* dot = strrchr(lpszPathName, '.');
    // The comparison starts at the dot, so the filterExt field must carry it: ".txt" matches
    // "C:\A.TXT", "txt" does not.
    if (dot && lstrcmpiA(dot, ext) == 0) return yesAttemptNative;
  }
  return yesAttemptForeign;
}

CDocument* CDocTemplate::CreateNewDocument() {
  if (!m_pDocClass) return nullptr;
  CObject* object = m_pDocClass->CreateObject();
  auto* doc = dynamic_cast<CDocument*>(object);
  if (!doc) {
    // An object of the wrong class is discarded; if CreateObject gave null, the delete does
    // nothing.
    delete object;
    return nullptr;
  }
  AddDocument(doc);
  return doc;
}

// Makes the frame and passes the view class, document and template to LoadFrame in a creation
// context. Null means failure, and the document is then still the caller's to clean up.
CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) {
  CCreateContext context;
  context.m_pCurrentFrame = pOther;
  context.m_pCurrentDoc = pDoc;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pNewDocTemplate = this;
  if (!m_pFrameClass) return nullptr;
  CObject* object = m_pFrameClass->CreateObject();
  auto* frame = dynamic_cast<CFrameWnd*>(object);
  if (!frame) {
    delete object;
    return nullptr;
  }
  if (auto* child = dynamic_cast<CMDIChildWnd*>(frame)) {
    if (auto* multi = dynamic_cast<CMultiDocTemplate*>(this)) {
      // The child frame gets the shared menu and accelerators before LoadFrame, so they are in
      // place while its window is created. The template remains their owner and destroys them in
      // its destructor.
      child->m_hMenuShared = multi->m_hMenuShared;
      child->m_hAccelShared = multi->m_hAccelTable;
    }
  }
  // A frame whose window fails deletes itself when the window goes; one that never got a window
  // is deleted here.
  if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
    if (!frame->m_hWnd) delete frame;
    return nullptr;
  }
  return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible) {
  pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

BOOL CDocTemplate::SaveAllModified() {
  POSITION pos = GetFirstDocPosition();
  while (pos) {
    // The first document that refuses, for instance because the user cancels, stops the walk, and
    // the rest are not asked.
    if (!GetNextDoc(pos)->SaveModified()) return FALSE;
  }
  return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL bEndSession) {
  // Closing a document takes it off the list: walk a copy.
  std::vector<CDocument*> docs;
  for (POSITION pos = GetFirstDocPosition(); pos;) docs.push_back(GetNextDoc(pos));
  for (CDocument* doc : docs) {
    // At session end the views are detached before the document closes.
    if (bEndSession) doc->DisconnectViews();
    doc->OnCloseDocument();
  }
}

BOOL CDocTemplate::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- CSingleDocTemplate -----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                       CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

CSingleDocTemplate::~CSingleDocTemplate() {
  // A document that outlives the template must not keep a pointer to it.
  if (m_pOnlyDoc) m_pOnlyDoc->m_pDocTemplate = nullptr;
}

POSITION CSingleDocTemplate::GetFirstDocPosition() const {
  // The position is just a non-null mark; GetNextDoc tests it but does not read the document from
  // it.
  return m_pOnlyDoc ? reinterpret_cast<POSITION>(m_pOnlyDoc) : nullptr;
}

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& rPos) const {
  CDocument* doc = rPos ? m_pOnlyDoc : nullptr;
  rPos = nullptr;
  return doc;
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc) {
  CDocTemplate::AddDocument(pDoc);
  m_pOnlyDoc = pDoc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc) {
  CDocTemplate::RemoveDocument(pDoc);
  if (m_pOnlyDoc == pDoc) m_pOnlyDoc = nullptr;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* pDocument) {
  CString name;
  // A missing or empty docName field falls back to the stock untitled text.
  if (!GetDocString(name, docName) || name.IsEmpty()) name.LoadString(AFX_IDS_UNTITLED);
  pDocument->SetTitle(name);
}

// Opens a file, or starts a new document for a null path, reusing the one document and the main
// frame if they exist. `created` decides the cleanup: what this call made is destroyed on failure,
// while a reused document and frame normally stay.
CDocument* CSingleDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible) {
  CDocument* doc = nullptr;
  CFrameWnd* frame = nullptr;
  BOOL created = FALSE;
  if (m_pOnlyDoc) {
    // The one document is reused: it is asked to save first.
    doc = m_pOnlyDoc;
    if (!doc->SaveModified()) return nullptr;
    // If the main window is not a frame this is null, and a frame is made below even for a reused
    // document.
    frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
  } else {
    doc = CreateNewDocument();
    created = TRUE;
  }
  if (!doc) {
    AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
    return nullptr;
  }
  if (!frame) {
    BOOL autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE;  // a failing frame must not take the document with it
    frame = CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
      AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
      // With automatic deletion switched off during frame creation, the document still exists here
      // and has to be deleted by hand.
      if (created) delete doc;
      return nullptr;
    }
  }
  if (!lpszPathName) {
    SetDefaultTitle(doc);
    // Set ahead of OnNewDocument, so the document's own code can already see that it is embedded.
    if (!bMakeVisible) doc->m_bEmbedded = TRUE;
    if (!doc->OnNewDocument()) {
      if (created) frame->DestroyWindow();
      return nullptr;
    }
  } else {
    BOOL wasModified = doc->IsModified();
    // The cleared flag serves as a probe: if it is still clear after a failed read, the old data
    // was not touched. Example: the user declines to save changes, then the new file cannot be
    // opened; the flag is still FALSE, so wasModified puts TRUE back and the changes still count
    // as unsaved.
    doc->SetModifiedFlag(FALSE);
    if (!doc->OnOpenDocument(lpszPathName)) {
      if (created) {
        frame->DestroyWindow();
      } else if (!doc->IsModified()) {
        doc->SetModifiedFlag(wasModified);  // the old contents are untouched
      } else {
        // The old contents were lost while reading: the document starts afresh.
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) frame->DestroyWindow();
      }
      return nullptr;
    }
    doc->SetPathName(lpszPathName);
  }
  CWinApp* app = AfxGetApp();
  // Done before the initial update, so the program has its main window by then. A main window set
  // earlier is kept.
  if (created && app && !app->m_pMainWnd) app->m_pMainWnd = frame;
  InitialUpdateFrame(frame, doc, bMakeVisible);
  return doc;
}

// ---- CMultiDocTemplate ------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                     CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

CMultiDocTemplate::~CMultiDocTemplate() {
  // The documents are not deleted here; they only lose their link to the template.
  for (CDocument* doc : m_docList) doc->m_pDocTemplate = nullptr;
  if (m_hMenuShared) ::DestroyMenu(m_hMenuShared);
  if (m_hAccelTable) ::DestroyAcceleratorTable(m_hAccelTable);
}

void CMultiDocTemplate::LoadTemplate() {
  CDocTemplate::LoadTemplate();
  // The test keeps a repeated call from loading the menu twice and losing the first handle. Menu
  // and accelerators are looked up separately, as they may come from different modules and either
  // may be absent.
  if (m_nIDResource && !m_hMenuShared) {
    HINSTANCE inst = AfxFindResourceHandle(MAKEINTRESOURCEA(m_nIDResource), RT_MENU);
    if (inst) m_hMenuShared = ::LoadMenuA(inst, MAKEINTRESOURCEA(m_nIDResource));
    inst = AfxFindResourceHandle(MAKEINTRESOURCEA(m_nIDResource), RT_ACCELERATOR);
    if (inst) m_hAccelTable = ::LoadAcceleratorsA(inst, MAKEINTRESOURCEA(m_nIDResource));
  }
}

POSITION CMultiDocTemplate::GetFirstDocPosition() const { return TemplateFirst(m_docList); }

CDocument* CMultiDocTemplate::GetNextDoc(POSITION& rPos) const { return TemplateNext(m_docList, rPos); }

void CMultiDocTemplate::AddDocument(CDocument* pDoc) {
  CDocTemplate::AddDocument(pDoc);
  m_docList.push_back(pDoc);
}

void CMultiDocTemplate::RemoveDocument(CDocument* pDoc) {
  CDocTemplate::RemoveDocument(pDoc);
  // A document that is not on the list is ignored.
  auto it = std::find(m_docList.begin(), m_docList.end(), pDoc);
  if (it != m_docList.end()) m_docList.erase(it);
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* pDocument) {
  CString name;
  if (GetDocString(name, docName) && !name.IsEmpty()) {
    char number[16];
    // The number follows the count of new documents started so far: with docName "Doc" and a count
    // of 2 the title is "Doc3". Sixteen characters are ample for a 32-bit number.
    wsprintfA(number, "%u", m_nUntitledCount + 1);
    name += number;
  } else {
    name.LoadString(AFX_IDS_UNTITLED);
  }
  pDocument->SetTitle(name);
}

// Each call makes a new document and frame; finding a file that is already open is left to
// CDocManager::OpenDocumentFile.
CDocument* CMultiDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible) {
  CDocument* doc = CreateNewDocument();
  if (!doc) {
    AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
    return nullptr;
  }
  BOOL autoDelete = doc->m_bAutoDelete;
  // As in the single template, a failing frame must not delete the document, because the error
  // path below does so itself.
  doc->m_bAutoDelete = FALSE;
  CFrameWnd* frame = CreateNewFrame(doc, nullptr);
  doc->m_bAutoDelete = autoDelete;
  if (!frame) {
    AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
    delete doc;
    return nullptr;
  }
  if (!lpszPathName) {
    SetDefaultTitle(doc);
    if (!bMakeVisible) doc->m_bEmbedded = TRUE;
    if (!doc->OnNewDocument()) {
      frame->DestroyWindow();
      return nullptr;
    }
    // Counted only after success, so a failed new document does not use up its number. Opened
    // files do not count.
    ++m_nUntitledCount;
  } else {
    if (!doc->OnOpenDocument(lpszPathName)) {
      frame->DestroyWindow();
      return nullptr;
    }
    doc->SetPathName(lpszPathName);
  }
  InitialUpdateFrame(frame, doc, bMakeVisible);
  return doc;
}

// ---- CDocManager ------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDocManager, CObject)

CDocManager::CDocManager() = default;

CDocManager::~CDocManager() {
  // Templates without m_bAutoDelete belong to someone else and are only dropped from the list.
  for (CDocTemplate* tmpl : m_templateList)
    if (tmpl->m_bAutoDelete) delete tmpl;
  m_templateList.clear();
}

void CDocManager::AddDocTemplate(CDocTemplate* pTemplate) {
  // A template listed twice would be deleted twice by the destructor, so a repeat is ignored, as
  // is null.
  if (!pTemplate || std::find(m_templateList.begin(), m_templateList.end(), pTemplate) != m_templateList.end()) return;
  // Loaded before it is listed, so the strings that matching and the file dialog read are in
  // place.
  pTemplate->LoadTemplate();
  m_templateList.push_back(pTemplate);
}

POSITION CDocManager::GetFirstDocTemplatePosition() const { return TemplateFirst(m_templateList); }

CDocTemplate* CDocManager::GetNextDocTemplate(POSITION& pos) const { return TemplateNext(m_templateList, pos); }

// Asks the templates to rate the full path and lets the best one open it. A document already open
// ends the search at once.
CDocument* CDocManager::OpenDocumentFile(LPCTSTR lpszFileName) {
  char path[MAX_PATH];
  AfxFullPath(path, lpszFileName);
  CDocTemplate::Confidence best = CDocTemplate::noAttempt;
  CDocTemplate* bestTemplate = nullptr;
  CDocument* open = nullptr;
  POSITION pos = GetFirstDocTemplatePosition();
  while (pos) {
    CDocTemplate* tmpl = GetNextDocTemplate(pos);
    CDocument* match = nullptr;
    CDocTemplate::Confidence c = tmpl->MatchDocType(path, match);
    // Strictly greater, so the earliest template wins a tie. With ratings foreign, native, native
    // the second template is chosen.
    if (c > best) {
      best = c;
      bestTemplate = tmpl;
    }
    if (c == CDocTemplate::yesAlreadyOpen) {
      open = match;
      break;
    }
  }
  if (open) {
    // An open document is shown instead of being read again.
    POSITION vp = open->GetFirstViewPosition();
    if (vp) {
      CView* view = open->GetNextView(vp);
      CFrameWnd* frame = view->GetParentFrame();
      if (frame) frame->ActivateFrame();
      auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
      // For an MDI child the main window is brought forward as well; when both are the same frame
      // it is activated once. A document without views is returned with no activation.
      if (main && main != frame) main->ActivateFrame();
    }
    return open;
  }
  if (!bestTemplate) {
    AfxMessageBox(AFX_IDP_FAILED_TO_OPEN_DOC);
    return nullptr;
  }
  return bestTemplate->OpenDocumentFile(path);
}

BOOL CDocManager::SaveAllModified() {
  POSITION pos = GetFirstDocTemplatePosition();
  while (pos) {
    // One refusal in any template ends the whole round with FALSE, leaving the caller to abandon
    // closing.
    if (!GetNextDocTemplate(pos)->SaveAllModified()) return FALSE;
  }
  return TRUE;
}

void CDocManager::CloseAllDocuments(BOOL bEndSession) {
  POSITION pos = GetFirstDocTemplatePosition();
  while (pos) GetNextDocTemplate(pos)->CloseAllDocuments(bEndSession);
}

int CDocManager::GetOpenDocumentCount() {
  int n = 0;
  POSITION pos = GetFirstDocTemplatePosition();
  while (pos) {
    CDocTemplate* tmpl = GetNextDocTemplate(pos);
    POSITION dp = tmpl->GetFirstDocPosition();
    while (dp) {
      // The document itself is not needed; the call only moves dp on.
      tmpl->GetNextDoc(dp);
      ++n;
    }
  }
  return n;
}

// Shows the system's open or save dialog with fileName as the proposal. fileName changes only on
// TRUE; cancelling and a dialog error both give FALSE.
BOOL CDocManager::DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                                   CDocTemplate* pTemplate) {
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  CWnd* main = AfxGetMainWnd();
  ofn.hwndOwner = main ? main->m_hWnd : nullptr;
  ofn.Flags = OFN_HIDEREADONLY | lFlags | (bOpenFileDialog ? 0 : OFN_OVERWRITEPROMPT);
  CString title;
  title.LoadString(nIDSTitle);
  // One filter per template (or the given one), then all files; the first template's extension
  // is the default one.
  std::string filter;
  CString defaultExt;
  // Appends a description and a pattern, each ended by a null: ".txt" adds "*.txt". Templates
  // lacking either field are left out, so they get no entry in the list.
  auto addFilter = [&](CDocTemplate* tmpl, bool first) {
    CString name, ext;
    if (!tmpl->GetDocString(name, CDocTemplate::filterName) || name.IsEmpty()) return;
    if (!tmpl->GetDocString(ext, CDocTemplate::filterExt) || ext.IsEmpty()) return;
    // The dialog wants the extension without its dot: ".txt" becomes "txt".
    if (first && ext[0] == '.') defaultExt = ext.Mid(1);
    filter += static_cast<LPCSTR>(name);
    filter += '\0';
    filter += '*';
    filter += static_cast<LPCSTR>(ext);
    filter += '\0';
  };
  if (pTemplate) {
    addFilter(pTemplate, true);
  } else {
    bool first = true;
    for (CDocTemplate* tmpl : m_templateList) {
      addFilter(tmpl, first);
      // Cleared even if the first template added nothing, so a later template does not supply the
      // default extension.
      first = false;
    }
  }
  CString all;
  if (!all.LoadString(AFX_IDS_ALLFILTER)) all = "All Files (*.*)";
  filter += static_cast<LPCSTR>(all);
  filter += '\0';
  filter += "*.*";
  filter += '\0';
  // This second null ends the whole list. The embedded nulls are why characters are appended one
  // by one to a std::string.
  filter += '\0';
  // The structure only borrows these buffers: filter, defaultExt, title and buffer must live,
  // unchanged by this code, until the dialog returns.
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  if (!defaultExt.IsEmpty()) ofn.lpstrDefExt = defaultExt;
  if (!title.IsEmpty()) ofn.lpstrTitle = title;
  char buffer[MAX_PATH];
  lstrcpynA(buffer, fileName, MAX_PATH);
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = MAX_PATH;
  BOOL ok = bOpenFileDialog ? ::GetOpenFileNameA(&ofn) : ::GetSaveFileNameA(&ofn);
  if (ok) fileName = buffer;
  return ok;
}

void CDocManager::OnFileNew() {
  if (m_templateList.empty()) {
    AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
    return;
  }
  // The first template that offers itself for File New (its third field), else the first one.
  CDocTemplate* chosen = m_templateList.front();
  POSITION pos = GetFirstDocTemplatePosition();
  while (pos) {
    CDocTemplate* tmpl = GetNextDocTemplate(pos);
    CString name;
    // An empty field means the template does not offer itself. The fallback still applies if none
    // does.
    if (tmpl->GetDocString(name, CDocTemplate::fileNewName) && !name.IsEmpty()) {
      chosen = tmpl;
      break;
    }
  }
  chosen->OpenDocumentFile(nullptr);
}

void CDocManager::OnFileOpen() {
  CString name;
  if (!DoPromptFileName(name, AFX_IDS_OPENFILE, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, TRUE, nullptr)) return;
  // The name goes to the application object, not straight to this class's OpenDocumentFile.
  if (CWinApp* app = AfxGetApp()) app->OpenDocumentFile(name);
}

// ---- CRecentFileList ----------------------------------------------------------------------------------

CRecentFileList::CRecentFileList(UINT nStart, LPCTSTR lpszSection, LPCTSTR lpszEntryFormat, int nSize,
                                 int nMaxDispLen)
    : m_nSize(nSize > 0 ? nSize : 1),
      m_arrNames(new CString[static_cast<size_t>(nSize > 0 ? nSize : 1)]),
      m_strSectionName(lpszSection),
      m_strEntryFormat(lpszEntryFormat),
      m_nStart(nStart),
      m_nMaxDisplayLength(nMaxDispLen) {}

CRecentFileList::~CRecentFileList() { delete[] m_arrNames; }

// Puts a path at the front. From [A, B, C], adding C gives [C, A, B], while adding D gives [D, A,
// B] and drops C. The path is copied to `full` before anything shifts, so one of the list's own
// entries may be passed in.
void CRecentFileList::Add(LPCTSTR lpszPathName) {
  char full[MAX_PATH];
  AfxFullPath(full, lpszPathName);
  // Without a match the last slot is the one given up; it is simply empty while the list is not
  // full.
  int at = m_nSize - 1;
  for (int i = 0; i < m_nSize; ++i) {
    if (AfxComparePath(m_arrNames[i], full)) {
      at = i;
      break;
    }
  }
  for (int i = at; i > 0; --i) m_arrNames[i] = m_arrNames[i - 1];
  m_arrNames[0] = full;
}

void CRecentFileList::Remove(int nIndex) {
  if (nIndex < 0 || nIndex >= m_nSize) return;
  // Closing the gap matters: UpdateMenu stops at the first empty entry, so a hole would hide those
  // after it.
  for (int i = nIndex; i < m_nSize - 1; ++i) m_arrNames[i] = m_arrNames[i + 1];
  m_arrNames[m_nSize - 1].Empty();
}

// nCurDir is the length of lpszCurDir including its final backslash. With "C:\work\" (8),
// "C:\work\a.txt" shows as "a.txt", but "C:\work\sub\a.txt" keeps its folders. An index out of
// range or an empty slot gives FALSE.
BOOL CRecentFileList::GetDisplayName(CString& strName, int nIndex, LPCTSTR lpszCurDir, int nCurDir,
                                     BOOL bAtLeastName) const {
  if (nIndex < 0 || nIndex >= m_nSize || m_arrNames[nIndex].IsEmpty()) return FALSE;
  const CString& path = m_arrNames[nIndex];
  CString shown = path;
  // A file of the current folder shows without the folder.
  if (lpszCurDir && nCurDir > 0 && path.GetLength() > nCurDir && _strnicmp(path, lpszCurDir, nCurDir) == 0 &&
      path.Mid(nCurDir).FindOneOf("\\/") < 0)
    shown = path.Mid(nCurDir);
  // Shortening comes before the '&' doubling, so the added characters do not count towards the
  // limit and a pair cannot be split. A limit of 0 or less means no shortening.
  if (m_nMaxDisplayLength > 0) {
    char buf[MAX_PATH];
    lstrcpynA(buf, shown, MAX_PATH);
    AfxAbbreviateName(buf, m_nMaxDisplayLength, bAtLeastName);
    shown = buf;
  }
  // '&' in a name would underline the next character.
  CString escaped;
  for (int i = 0; i < shown.GetLength(); ++i) {
    // "R&D.txt" becomes "R&&D.txt", which the menu shows with a single '&'.
    if (shown[i] == '&') escaped += '&';
    escaped += shown[i];
  }
  strName = escaped;
  return TRUE;
}

// Replaces the placeholder item by one item per recent file. The handler belongs on the first
// command id, and the m_nSize ids from there on must be reserved for the list, since items with
// these ids are deleted and made anew.
void CRecentFileList::UpdateMenu(CCmdUI* pCmdUI) {
  HMENU menu = pCmdUI->m_pMenu ? pCmdUI->m_pMenu->m_hMenu : nullptr;
  // The placeholder's text has to be saved before the first rebuild deletes the item; it is shown
  // again, disabled, when the list is empty.
  if (m_strOriginal.IsEmpty() && menu) {
    char text[256] = {};
    ::GetMenuStringA(menu, pCmdUI->m_nID, text, sizeof text, MF_BYCOMMAND);
    m_strOriginal = text;
  }
  if (m_arrNames[0].IsEmpty()) {
    if (!m_strOriginal.IsEmpty()) pCmdUI->SetText(m_strOriginal);
    pCmdUI->Enable(FALSE);
    return;
  }
  if (!menu) return;
  for (int i = 0; i < m_nSize; ++i) ::DeleteMenu(menu, pCmdUI->m_nID + static_cast<UINT>(i), MF_BYCOMMAND);
  char curDir[MAX_PATH + 1];
  int nCurDir = static_cast<int>(::GetCurrentDirectoryA(MAX_PATH, curDir));
  // GetDisplayName needs the final backslash: with "C:\work" alone, "C:\work2.txt" would pass as a
  // file of that folder and show as "2.txt". A root such as "C:\" already ends in one.
  if (nCurDir > 0 && curDir[nCurDir - 1] != '\\') {
    curDir[nCurDir++] = '\\';
    curDir[nCurDir] = 0;
  }
  CString name;
  for (int i = 0; i < m_nSize; ++i) {
    if (!GetDisplayName(name, i, curDir, nCurDir)) break;
    char label[16];
    // The digit after '&' is the item's shortcut. With m_nStart 0 the items run 1 to 9 and the
    // tenth gets 0.
    wsprintfA(label, "&%d ", static_cast<int>((static_cast<UINT>(i) + 1 + m_nStart) % 10));
    CString text = CString(label) + name;
    ::InsertMenuA(menu, pCmdUI->m_nIndex++, MF_STRING | MF_BYPOSITION, pCmdUI->m_nID++, text);
  }
  // The loop leaves the index one past the last new item. Stepping back puts it on that item, so
  // the caller's walk over the menu continues with the one after it.
  pCmdUI->m_nIndex--;
  // The number of items has changed, so the limit of that walk is refreshed too.
  pCmdUI->m_nIndexMax = static_cast<UINT>(::GetMenuItemCount(menu));
  pCmdUI->m_bEnableChanged = TRUE;
}

void CRecentFileList::ReadList() {
  CWinApp* app = AfxGetApp();
  if (!app) return;
  for (int i = 0; i < m_nSize; ++i) {
    char entry[64];
    // Entries are numbered from 1: a format of "File%d" gives "File1", "File2" and so on. The
    // format must take exactly one integer, and the result must fit 64 characters.
    wsprintfA(entry, m_strEntryFormat, i + 1);
    m_arrNames[i] = app->GetProfileString(m_strSectionName, entry, "");
  }
}

void CRecentFileList::WriteList() {
  CWinApp* app = AfxGetApp();
  if (!app) return;
  for (int i = 0; i < m_nSize; ++i) {
    char entry[64];
    wsprintfA(entry, m_strEntryFormat, i + 1);
    // An empty slot is written as null, not as an empty string, which removes the entry; a path
    // from an earlier, longer list then does not return at the next ReadList.
    app->WriteProfileString(m_strSectionName, entry, m_arrNames[i].IsEmpty() ? nullptr : static_cast<LPCSTR>(m_arrNames[i]));
  }
}
