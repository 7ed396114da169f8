// Documents: views, titles and the save protocol.
#include "appfw/document.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "appfw/app.h"
#include "appfw/archive.h"
#include "appfw/doctemplate.h"
#include "appfw/exception.h"
#include "appfw/file.h"
#include "appfw/frame.h"
#include "appfw/view.h"

namespace {

// The file name of a path (what prompts and titles show).
CString DocumentFileTitle(const CString& path) {
  // Starts at -1 so that a path without any separator gives Mid(0), the whole string.
  int cut = -1;
  for (int i = 0; i < path.GetLength(); ++i)
    if (path[i] == '\\' || path[i] == '/' || path[i] == ':') cut = i;
  // For "C:\docs\a.txt" the last separator is at index 7, so Mid(8) gives "a.txt". A path that
  // ends in a separator gives an empty title.
  return path.Mid(cut + 1);
}

// The temporary file a save writes before it replaces the document's file: in the same folder,
// so that the replacement is a rename.
CString DocumentTempPath(const CString& path) { return path + ".~sv"; }

}  // namespace

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
  ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
  ON_COMMAND(ID_FILE_SAVE, OnFileSave)
  ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

CDocument::CDocument() = default;

// The views are detached directly, not through RemoveView, because that would reach
// OnChangedViewList and could start OnCloseDocument on a document already being destroyed. The
// views themselves are not deleted here.
CDocument::~CDocument() {
  // Views still attached no longer point here.
  for (CView* view : m_viewList) view->m_pDocument = nullptr;
  m_viewList.clear();
  if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

// A null title counts as an empty one. The new title reaches the frames through UpdateFrameCounts,
// which refreshes their captions.
void CDocument::SetTitle(LPCTSTR lpszTitle) {
  m_strTitle = lpszTitle ? lpszTitle : "";
  UpdateFrameCounts();
}

void CDocument::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU) {
  char full[MAX_PATH];
  // When the full path can't be formed, the name is kept as given, cut to MAX_PATH - 1 characters.
  if (!AfxFullPath(full, lpszPathName)) lstrcpynA(full, lpszPathName, MAX_PATH);
  m_strPathName = full;
  SetTitle(DocumentFileTitle(m_strPathName));
  if (bAddToMRU) {
    if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(m_strPathName);
  }
}

// A POSITION here is not a pointer but the view's index plus one, so that null can mean "no more
// views" while index 0 stays usable. The first view is therefore position 1.
POSITION CDocument::GetFirstViewPosition() const {
  return m_viewList.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<uintptr_t>(1));
}

// Returns the view at rPosition and moves rPosition on, to null after the last view. With two
// views the positions run 1, 2, null. Since a position is only an index, removing a view during a
// walk shifts the later ones under it.
CView* CDocument::GetNextView(POSITION& rPosition) const {
  // A null position wraps round to the largest size_t here; the test below catches it together
  // with positions past the end.
  size_t index = reinterpret_cast<uintptr_t>(rPosition) - 1;
  if (!rPosition || index >= m_viewList.size()) {
    rPosition = nullptr;
    return nullptr;
  }
  rPosition = index + 1 < m_viewList.size() ? reinterpret_cast<POSITION>(static_cast<uintptr_t>(index + 2)) : nullptr;
  return m_viewList[index];
}

void CDocument::AddView(CView* pView) {
  m_viewList.push_back(pView);
  pView->m_pDocument = this;
  OnChangedViewList();
}

// Does nothing for a view that is not in the list. Otherwise the document may delete itself before
// this returns, so callers must not touch it afterwards unless they know that it stays.
void CDocument::RemoveView(CView* pView) {
  auto it = std::find(m_viewList.begin(), m_viewList.end(), pView);
  if (it == m_viewList.end()) return;
  m_viewList.erase(it);
  // Cleared before OnChangedViewList, which can delete this document and so must come last.
  pView->m_pDocument = nullptr;
  OnChangedViewList();
}

void CDocument::OnChangedViewList() {
  // A document whose last view went is closed.
  if (m_viewList.empty() && m_bAutoDelete) {
    // This can end in "delete this", so nothing after it may use a member; hence the immediate
    // return.
    OnCloseDocument();
    return;
  }
  UpdateFrameCounts();
}

// Numbers the frames that show this document and refreshes their titles. Several views can share
// one frame, as in a splitter, so the frames are first collected without duplicates. Views without
// a window and frames without FWS_ADDTOTITLE are left out.
void CDocument::UpdateFrameCounts() {
  std::vector<CFrameWnd*> frames;
  POSITION pos = GetFirstViewPosition();
  while (pos) {
    CView* view = GetNextView(pos);
    CFrameWnd* frame = view->m_hWnd ? view->GetParentFrame() : nullptr;
    if (!frame || !(frame->GetStyle() & FWS_ADDTOTITLE)) continue;
    bool seen = false;
    for (CFrameWnd* f : frames) seen = seen || f == frame;
    if (!seen) frames.push_back(frame);
  }
  int n = 0;
  // A single frame gets 0, meaning no number; three frames get 1, 2 and 3 in the order of their
  // first views. All numbers are set before the titles are refreshed in the next loop.
  for (CFrameWnd* f : frames) f->m_nWindow = frames.size() == 1 ? 0 : ++n;
  for (CFrameWnd* f : frames) f->OnUpdateFrameTitle(TRUE);
}

// pSender is left out because it normally made the change and already shows it; a null pSender
// updates every view.
void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
  POSITION pos = GetFirstViewPosition();
  while (pos) {
    CView* view = GetNextView(pos);
    if (view != pSender) view->OnUpdate(pSender, lHint, pHint);
  }
}

void CDocument::SendInitialUpdate() {
  POSITION pos = GetFirstViewPosition();
  while (pos) GetNextView(pos)->OnInitialUpdate();
}

// Lets the views go without calling OnChangedViewList, so an emptied list does not close the
// document here.
void CDocument::DisconnectViews() {
  for (CView* view : m_viewList) view->m_pDocument = nullptr;
  m_viewList.clear();
}

BOOL CDocument::OnNewDocument() {
  DeleteContents();
  m_strPathName.Empty();
  SetModifiedFlag(FALSE);
  return TRUE;
}

// On success the caller owns the file and hands it back through ReleaseFile. On failure the result
// is null and the reason is in pError.
CFile* CDocument::GetFile(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  CFile* file = new CFile;
  if (!file->Open(lpszFileName, nOpenFlags, pError)) {
    delete file;
    return nullptr;
  }
  return file;
}

// Closes and deletes the file. If Close throws, the delete is not reached, so the file is still
// valid for the catch blocks of the callers, which call this again with bAbort TRUE.
void CDocument::ReleaseFile(CFile* pFile, BOOL bAbort) {
  if (bAbort)
    pFile->Abort();
  else
    pFile->Close();
  delete pFile;
}

// The file is opened before the old contents are dropped, so a file that can't be opened leaves
// the document as it was. A failure after that point leaves it empty.
BOOL CDocument::OnOpenDocument(LPCTSTR lpszPathName) {
  CFileException fe;
  CFile* file = GetFile(lpszPathName, CFile::modeRead | CFile::shareDenyWrite, &fe);
  if (!file) {
    ReportSaveLoadException(lpszPathName, &fe, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
    return FALSE;
  }
  DeleteContents();
  SetModifiedFlag();  // the contents are in flux while they are read
  try {
    // The archive is local to the try block, so unwinding destroys it before the catch block
    // releases the file under it. bNoFlushOnDelete keeps that destruction from flushing after an
    // error.
    CArchive ar(file, CArchive::load | CArchive::bNoFlushOnDelete);
    ar.m_pDocument = this;
    // An empty file is accepted as an empty document; Serialize would otherwise fail trying to
    // read from it.
    if (file->GetLength() != 0) Serialize(ar);
    ar.Close();
    ReleaseFile(file, FALSE);
  } catch (CException* e) {
    ReleaseFile(file, TRUE);
    DeleteContents();
    ReportSaveLoadException(lpszPathName, e, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
    e->Delete();
    return FALSE;
  }
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCTSTR lpszPathName) {
  // The document goes to a file of its own first and replaces the old file only when all of it
  // was written: a failed save leaves the old file as it was.
  const CString target(lpszPathName);
  const CString temp = DocumentTempPath(target);
  CFileException fe;
  CFile* file = GetFile(temp, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, &fe);
  if (!file) {
    // The error should name the document's file, which the user knows, and not the temporary one.
    fe.m_strFileName = target;
    ReportSaveLoadException(lpszPathName, &fe, TRUE, AFX_IDP_INVALID_FILENAME);
    return FALSE;
  }
  try {
    CArchive ar(file, CArchive::store | CArchive::bNoFlushOnDelete);
    ar.m_pDocument = this;
    Serialize(ar);
    // Closing writes out what the archive still buffers, so it must happen inside the try block
    // and before the file is closed: a full disk may show up only here.
    ar.Close();
    ReleaseFile(file, FALSE);
  } catch (CException* e) {
    ReleaseFile(file, TRUE);
    ::DeleteFileA(temp);
    ReportSaveLoadException(lpszPathName, e, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
    e->Delete();
    return FALSE;
  }
  // The file must be closed by now, as it was opened with shareExclusive and could not be renamed
  // while open. The modified flag is cleared only once the replacement has succeeded.
  if (!PutSavedFileInPlace(temp, lpszPathName)) return FALSE;
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::PutSavedFileInPlace(LPCTSTR lpszSaved, LPCTSTR lpszPathName) {
  if (::MoveFileExA(lpszSaved, lpszPathName, MOVEFILE_REPLACE_EXISTING)) return TRUE;
  ::DeleteFileA(lpszSaved);
  CFileException moveError(CFileException::accessDenied, static_cast<LONG>(::GetLastError()), lpszPathName);
  ReportSaveLoadException(lpszPathName, &moveError, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
  return FALSE;
}

// Shows one message for a failed load or save. A file exception supplies its own text; other
// exceptions, a null e or an empty text fall back to nIDPDefault with the file's name filled in.
// The exception is not deleted here, so the caller still has to do that.
void CDocument::ReportSaveLoadException(LPCTSTR lpszPathName, CException* e, BOOL bSaving, UINT nIDPDefault) {
  (void)bSaving;
  CString prompt;
  if (e) {
    if (dynamic_cast<CUserException*>(e)) return;  // already reported
    if (auto* fe = dynamic_cast<CFileException*>(e)) {
      if (fe->m_strFileName.IsEmpty()) fe->m_strFileName = lpszPathName;
      char text[512] = {};
      if (fe->GetErrorMessage(text, sizeof text) && text[0]) prompt = text;
    }
  }
  if (prompt.IsEmpty()) AfxFormatString1(prompt, nIDPDefault, DocumentFileTitle(CString(lpszPathName ? lpszPathName : "")));
  AfxMessageBox(prompt, MB_ICONEXCLAMATION, nIDPDefault);
}

void CDocument::OnCloseDocument() {
  // The views' frames go first; the document is deleted after them when it deletes itself.
  BOOL autoDelete = m_bAutoDelete;
  // Switched off while the views go: otherwise removing the last one would make OnChangedViewList
  // call this method again and delete the document in the middle of the loop.
  m_bAutoDelete = FALSE;
  while (!m_viewList.empty()) {
    CView* view = m_viewList.front();
    CFrameWnd* frame = view->m_hWnd ? view->GetParentFrame() : nullptr;
    if (frame) {
      PreCloseFrame(frame);
      frame->DestroyWindow();
    } else if (view->m_hWnd) {
      view->DestroyWindow();
    }
    // Destroying the window may already have taken the view off the list, and perhaps deleted it,
    // so only its address is compared. If it is still in front it is removed here, which makes
    // sure that the loop ends.
    if (!m_viewList.empty() && m_viewList.front() == view) RemoveView(view);
  }
  m_bAutoDelete = autoDelete;
  DeleteContents();
  if (m_bAutoDelete) delete this;
}

void CDocument::DeleteContents() {}

// FALSE means that closing must stop: the user chose Cancel, or chose Yes and the save failed or
// was cancelled. Choosing No returns TRUE and leaves the changes unsaved.
BOOL CDocument::SaveModified() {
  if (!IsModified()) return TRUE;
  CString name;
  if (m_strPathName.IsEmpty()) {
    name = m_strTitle;
    if (name.IsEmpty()) name.LoadString(AFX_IDS_UNTITLED);
  } else {
    name = DocumentFileTitle(m_strPathName);
  }
  CString prompt;
  AfxFormatString1(prompt, AFX_IDP_ASK_TO_SAVE, name);
  switch (AfxMessageBox(prompt, MB_YESNOCANCEL, AFX_IDP_ASK_TO_SAVE)) {
    case IDCANCEL: return FALSE;
    case IDYES: return DoFileSave();
    default: return TRUE;
  }
}

BOOL CDocument::CanCloseFrame(CFrameWnd* pFrame) {
  // Another frame still shows the document: nothing is lost by closing this one.
  POSITION pos = GetFirstViewPosition();
  while (pos) {
    CView* view = GetNextView(pos);
    if (view->m_hWnd && view->GetParentFrame() != pFrame) return TRUE;
  }
  return SaveModified();
}

void CDocument::PreCloseFrame(CFrameWnd*) {}

BOOL CDocument::DoFileSave() {
  DWORD attrib = ::GetFileAttributesA(m_strPathName);
  // A document never saved, a file gone or a read-only file is saved under a new name.
  if (m_strPathName.IsEmpty() || attrib == INVALID_FILE_ATTRIBUTES || (attrib & FILE_ATTRIBUTE_READONLY))
    return DoSave(nullptr);
  return DoSave(m_strPathName);
}

// Saves to lpszPathName, or asks for a name when that is null or empty. With bReplace the document
// takes the new name afterwards; without it the file is written as a copy and the document keeps
// its own path.
BOOL CDocument::DoSave(LPCTSTR lpszPathName, BOOL bReplace) {
  CString newName(lpszPathName ? lpszPathName : "");
  if (newName.IsEmpty()) {
    CDocTemplate* tmpl = GetDocTemplate();
    newName = m_strPathName;
    if (bReplace && newName.IsEmpty()) {
      // The title without characters a file name should not have, with the template's extension.
      newName = m_strTitle;
      int bad = newName.FindOneOf(" #%;/\\");
      // The name is cut at the first such character, not just stripped of it: "Sales #2" has a
      // space at index 5 and becomes "Sales" before the extension is added.
      if (bad != -1) newName = newName.Left(bad);
      CString ext;
      if (tmpl && tmpl->GetDocString(ext, CDocTemplate::filterExt) && !ext.IsEmpty()) newName += ext;
    }
    CWinApp* app = AfxGetApp();
    if (!app || !app->DoPromptFileName(newName, AFX_IDS_SAVEFILE, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, FALSE, tmpl))
      return FALSE;
  }
  if (!OnSaveDocument(newName)) return FALSE;
  if (bReplace) SetPathName(newName);
  return TRUE;
}

void CDocument::Serialize(CArchive& ar) { CCmdTarget::Serialize(ar); }

// The document's own message map comes first and its template second, so a handler in the document
// wins over one in the template.
BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CDocument::OnFileClose() {
  if (!SaveModified()) return;
  OnCloseDocument();
}

void CDocument::OnFileSave() { DoFileSave(); }

void CDocument::OnFileSaveAs() { DoSave(nullptr); }
