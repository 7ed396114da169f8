// The one-resource document, frame and view (see oneres.h).
#include "oneres.h"

#include "shell_res.h"

namespace atelier {

// ---- The document ----

IMPLEMENT_DYNCREATE(COneResDoc, CResourceShellDoc)

BEGIN_MESSAGE_MAP(COneResDoc, CResourceShellDoc)
  ON_COMMAND(ID_FILE_SAVE, OnFileSave)
  ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
  ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
END_MESSAGE_MAP()

int COneResDoc::TypeOfKind(int kind) {
  // Gives the standard resource type number for a file kind. 0 means that the kind has no single
  // resource to edit, and CreateItem then fails.
  switch (kind) {
    case kKindIcon: return 14;    // the icon group
    case kKindCursor: return 12;  // the cursor group
    case kKindBitmap: return 2;
    case kKindFont: return 8;
    default: return 0;
  }
}

COneResView* COneResDoc::FindShellView() const {
  for (POSITION pos = GetFirstViewPosition(); pos;)
    if (auto* view = DYNAMIC_DOWNCAST(COneResView, GetNextView(pos))) return view;
  return nullptr;
}

// On success m_pItem is an item with an editor; on failure DropItem has removed whatever was made.
// The exception thrown for a missing editor shares the catch block with those from the type's
// CreateItem, so there is one path for cleaning up.
BOOL COneResDoc::CreateItem() {
  const int type = TypeOfKind(m_nFileKind);
  CResourceType* resType = type ? m_types.FindByType(RU_CNameOrOrdinal(type)) : nullptr;
  if (!resType) return FALSE;
  try {
    m_pItem = resType->CreateItem(this);
    if (!m_pItem->HasEditor()) {
      // An editor that is not there at all (one without its interfaces has said so, 504).
      if (!m_pItem->GetOleObject()) AfxMessageBox(IDS_ITEM_NOT_CREATED, MB_OK);
      AfxThrowUserException();
    }
  } catch (CException* e) {
    e->Delete();
    DropItem();
  }
  return m_pItem != nullptr;
}

// m_pItem is cleared before Delete, so code that looks at the document while the item is going
// finds none. Calling it without an item does nothing.
void COneResDoc::DropItem() {
  if (!m_pItem) return;
  CResourceItem* item = m_pItem;
  m_pItem = nullptr;
  item->Delete();
}

void COneResDoc::DeleteContents() {
  m_pItem = nullptr;  // the items go with the document's contents
  CResourceShellDoc::DeleteContents();
}

BOOL COneResDoc::OnNewDocument() {
  // The base call comes first: the framework's new-document step empties the document through
  // DeleteContents, which would clear an m_pItem set earlier.
  if (!CResourceShellDoc::OnNewDocument()) return FALSE;
  // The item's object is made new (an empty resource of its editor).
  if (!CreateItem()) return FALSE;
  COneResView* view = FindShellView();
  // A document whose item cannot be shown in the view counts as not created, so the item is
  // dropped again.
  if (!view || view->EditItem(m_pItem) != S_OK) {
    DropItem();
    return FALSE;
  }
  return TRUE;
}

BOOL COneResDoc::OnOpenDocument(LPCTSTR path) {
  COneResView* view = FindShellView();
  if (!CreateItem()) return FALSE;
  CFileException fe;
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &fe)) {
    DropItem();
    ReportSaveLoadException(path, &fe, FALSE, AFX_IDP_INVALID_FILENAME);
    return FALSE;
  }
  // Turns TRUE only when reading, loading and activating have all succeeded. A short read, a
  // failed stream or a refused load leaves it FALSE, and the item is dropped below.
  BOOL open = FALSE;
  try {
    const ULONGLONG length = file.GetLength();
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (!bytes.empty() && file.Read(bytes.data(), static_cast<UINT>(bytes.size())) != bytes.size())
      AfxThrowFileException(CFileException::endOfFile);
    IStream* stream = nullptr;
    // TRUE hands the memory to the stream, which frees it on its last Release.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) AfxThrowMemoryException();
    const bool written = SetStreamBytes(stream, bytes.data(), bytes.size());
    const HRESULT hr = written ? m_pItem->LoadFromFile(stream, static_cast<DWORD>(bytes.size())) : E_OUTOFMEMORY;
    stream->Release();
    if (SUCCEEDED(hr)) {
      // Loading is no change by the user, so the item starts out unmodified; the document's own
      // flag is cleared at the end, after the activation.
      m_pItem->SetModified(FALSE);
      open = view && view->EditItem(m_pItem) == S_OK;
    }
  } catch (CException* e) {
    e->Delete();
  }
  file.Close();
  if (!open) {
    DropItem();
    return FALSE;
  }
  // FALSE keeps the path out of the recent file list at this point.
  SetPathName(path, FALSE);
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL COneResDoc::SaveFile(LPCTSTR path, int) {
  if (!m_pItem) return FALSE;
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) AfxThrowMemoryException();
  // Only 0 means the editor wrote its file.
  const HRESULT hr = m_pItem->ExportToFile(stream);
  // The bytes are copied out before Release, which may free the stream's memory.
  std::vector<uint8_t> bytes = hr == S_OK ? StreamBytes(stream) : std::vector<uint8_t>();
  stream->Release();
  if (hr != S_OK) {
    ReportSaveLoadException(path, nullptr, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
    return FALSE;
  }
  // The file is replaced only by a complete copy.
  auto r = ReplaceFileSafely(path, bytes);
  if (!r) {
    AfxMessageBox(CString(r.error().message.c_str()), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  return TRUE;
}

void COneResDoc::OnFileSave() {
  CollectModified();
  // A document without a path passes null, which makes DoSave ask for a file name.
  DoSave(GetPathName().IsEmpty() ? nullptr : static_cast<LPCTSTR>(GetPathName()), TRUE);
}

void COneResDoc::OnFileSaveAs() { DoSave(nullptr, TRUE); }

void COneResDoc::OnFileClose() {
  // FALSE means that the user cancelled or the save failed; the document then stays open.
  if (!SaveModified()) return;
  OnCloseDocument();
}

// ---- The frame ----

IMPLEMENT_DYNCREATE(COneResFrame, CMultiFrame)

void COneResFrame::OnUpdateFrameTitle(BOOL bAddToTitle) {
  // FromHandlePermanent finds only windows that already have a lasting CWnd object. A missing
  // pane, or one that is not a view, ends as null and leaves the title alone.
  auto* pane = dynamic_cast<CView*>(CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST)));
  if (CDocument* doc = pane ? pane->GetDocument() : nullptr; bAddToTitle && doc) SetWindowText(doc->GetTitle());
}

// ---- The view ----

IMPLEMENT_DYNCREATE(COneResView, CResourceShellView)

BEGIN_MESSAGE_MAP(COneResView, CResourceShellView)
  ON_COMMAND(ID_CLOSE_EDITING, OnCloseEditing)
END_MESSAGE_MAP()

HRESULT COneResView::EditItem(CResourceItem* item) {
  // Items that cannot be edited are refused before the view changes, so m_pItem and the frame stay
  // as they were.
  if (!item || !item->HasEditor() || !item->CanEdit()) return E_FAIL;
  m_pItem = item;
  // The window shows when its item does.
  if (CFrameWnd* frame = GetParentFrame(); frame && !frame->IsWindowVisible()) frame->ShowWindow(SW_SHOW);
  CRect client;
  GetClientRect(&client);
  // The frame is shown and the rectangle computed before Activate, so m_rectItem already fits the
  // client area when the item goes active.
  Layout(client.Width(), client.Height());
  item->Activate(OLEIVERB_SHOW, this);
  // The item's state after Activate decides the answer: an editor that did not become active in
  // place counts as a failure, and the document drops the item.
  return item->IsInPlaceActive() ? S_OK : E_FAIL;
}

// Leaves a margin of 5 pixels on each side: a client area of 400 by 300 gives the rectangle from
// (5, 5) to (395, 295).
void COneResView::Layout(int width, int height) { m_rectItem.SetRect(5, 5, width - 5, height - 5); }

}  // namespace atelier
