// The editor document base and the interfaces it answers for the shell.
#include <cstring>

#include "groundwork/groundwork.h"
#include "oleglue/oleglue.h"
#include "sundries/util.h"

extern "C" {
const IID IID_RE_IResourceEditorDoc = {0x95c23f60, 0xfb83, 0x101a, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};
const IID IID_RE_IResourcePreview = {0xc236bb40, 0x7002, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};
const IID IID_RE_IResourceItemSite = {0xae9819c0, 0xf231, 0x101a, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};
}

namespace {

// A wait cursor around a call the shell makes, and the stream wrapped as a class-library file
// for it (the stream stays the caller's).
class GwCall {
 public:
  explicit GwCall(IStream* stream) {
    if (AfxGetApp()) AfxGetApp()->DoWaitCursor(1);
    if (stream) {
      stream->AddRef();
      file_.Attach(stream);
    }
  }
  ~GwCall() {
    if (file_.GetStream()) file_.Detach()->Release();
    if (AfxGetApp()) AfxGetApp()->DoWaitCursor(-1);
  }
  CFile* file() { return &file_; }

 private:
  COleStreamFile file_;
};

// A string resource as task memory (empty for 0 or a missing string).
char* GwTaskString(UINT id) {
  CString text;
  if (id != 0) text.LoadString(id);
  return RE_TaskStrDup(text);
}

// Library exceptions stop at the interface: the caller gets a failure code.
template <typename F>
HRESULT GwGuard(F&& f) {
  try {
    return f();
  } catch (CException* e) {
    HRESULT hr = COleException::Process(e);
    e->Delete();
    return hr;
  }
}

}  // namespace

IMPLEMENT_DYNAMIC(RE_CDocument, COleServerDoc)

BEGIN_INTERFACE_MAP(RE_CDocument, COleServerDoc)
  INTERFACE_PART(RE_CDocument, IID_RE_IResourceEditorDoc, EditorDoc)
  INTERFACE_PART(RE_CDocument, IID_RE_IPropertyObject, PropertyObject)
  INTERFACE_PART(RE_CDocument, IID_RE_IResourcePreview, Preview)
END_INTERFACE_MAP()

RE_CDocument::RE_CDocument() = default;

RE_CDocument::~RE_CDocument() {
  delete m_pPalette;
  if (m_pIDObject) {
    m_pIDObject->RemoveUser(&m_xPropertyObject);
    m_pIDObject->Release();
  }
  if (m_pDictionary) m_pDictionary->Release();
  if (m_pAttachedObject) m_pAttachedObject->Release();
}

void RE_CDocument::SetResourceModified(BOOL modified) {
  m_bModified = modified;
  SetModifiedFlag(modified);
}

void RE_CDocument::SetResourceIDObject(RE_IResourceID* id) {
  if (id != m_pIDObject) {
    if (m_pIDObject) {
      m_pIDObject->RemoveUser(&m_xPropertyObject);
      m_pIDObject->Release();
    }
    m_pIDObject = id;
    if (m_pIDObject) {
      m_pIDObject->AddRef();
      m_pIDObject->AddUser(&m_xPropertyObject);
    }
  }
  if (m_pSite) m_pSite->NotifyChanged();
  SetResourceModified(TRUE);
}

void RE_CDocument::GetMemoryFlagsText(CString& out) {
  out.Empty();
  char* text = nullptr;
  if (m_pSite && m_pSite->GetMemoryFlagsText(m_wMemoryFlags, &text) == S_OK && text) out = text;
  RE_TaskFree(text);
}

BOOL RE_CDocument::Is32Bit() { return m_pSite && m_pSite->Is32Bit() == S_OK; }
BOOL RE_CDocument::IsExtendedFormat() { return m_pSite && m_pSite->IsExtendedFormat() == S_OK; }
HRESULT RE_CDocument::RequireExtendedFormat() { return m_pSite ? m_pSite->RequireExtendedFormat() : E_FAIL; }
BOOL RE_CDocument::UsesExternalFiles() { return m_pSite && m_pSite->UsesExternalFiles() == S_OK; }

BOOL RE_CDocument::GetDefaultFileName(UINT extensionId, CString& out) {
  if (m_bFileNameSet || !UsesExternalFiles()) return FALSE;
  CString extension;
  extension.LoadString(extensionId);
  char* name = nullptr;
  HRESULT hr = m_pSite->GetDefaultFileName(extension, &name);
  if (hr == S_OK && name) out = name;
  RE_TaskFree(name);
  return hr == S_OK;
}

void RE_CDocument::MakeExportFileName(UINT extensionId, CString& out) {
  out.Empty();
  CString extension;
  extension.LoadString(extensionId);
  char* name = nullptr;
  if (m_pSite && m_pSite->MakeExportFileName(extension, &name) == S_OK && name) out = name;
  RE_TaskFree(name);
}

void RE_CDocument::GetFullPath(const char* name, CString& out) {
  char* dir = nullptr;
  if (m_pSite) m_pSite->GetResourceDirectory(&dir);
  std::string full;
  RU_MakeFullPath(name ? name : "", dir ? dir : "", full);
  RE_TaskFree(dir);
  out = full.c_str();
}

void RE_CDocument::InitFileNameControls(CWnd* dialog, int editId, int buttonId, CString& text) {
  const BOOL external = UsesExternalFiles();
  if (external) {
    if (!GetFileName(text)) text.Empty();
  } else {
    text.LoadString(2503);
  }
  if (!dialog) return;
  if (CWnd* edit = dialog->GetDlgItem(editId)) edit->EnableWindow(external);
  if (CWnd* button = dialog->GetDlgItem(buttonId)) button->EnableWindow(external);
}

BOOL RE_CDocument::ChangeFileName(const char* name, UINT extensionId, CDataExchange* exchange) {
  if (!UsesExternalFiles()) return FALSE;
  if (!name || !*name) {
    AfxMessageBox(2502, MB_OK);
    if (exchange) exchange->Fail();
    return FALSE;
  }
  CString extension;
  extension.LoadString(extensionId);
  std::string fixed = name;
  RU_AddDefaultExtension(fixed, static_cast<LPCTSTR>(extension));
  CString upper = fixed.c_str();
  upper.MakeUpper();
  CString current;
  // File names are the same whatever the case of their letters: the page's name, upper-cased,
  // still names the file the script named.
  if (!GetFileName(current) || current.CompareNoCase(upper) == 0) return FALSE;
  CString full;
  GetFullPath(upper, full);
  if (RU_CheckPath(full) != 0) {
    CString message;
    AfxFormatString1(message, 2501, upper);
    AfxMessageBox(message, MB_OK);
    if (exchange) exchange->Fail();
    return FALSE;
  }
  if (m_pSite && m_pSite->IsFileNameUsed(upper)) {
    CString message;
    AfxFormatString1(message, 2500, upper);
    AfxMessageBox(message, MB_OK);
    if (exchange) exchange->Fail();
    return FALSE;
  }
  SetFileName(upper);
  m_bFileNameSet = TRUE;
  return TRUE;
}

RE_CMainView* RE_CDocument::GetMainView() const {
  POSITION pos = GetFirstViewPosition();
  while (pos)
    if (auto* view = DYNAMIC_DOWNCAST(RE_CMainView, GetNextView(pos))) return view;
  return nullptr;
}

void RE_CDocument::ResourceEdited() {
  SetResourceModified(TRUE);
  UpdateAllViews(nullptr);
  NotifyChanged();
}

COleServerItem* RE_CDocument::OnGetEmbeddedItem() { return new RE_CServerItem(this); }

UR_CToolBar* RE_CDocument::CreateUndoToolBar() { return new UR_CToolBar(nullptr); }

void RE_CDocument::ShowPalette(BOOL show) {
  if (show)
    RE_CPaletteBar::MakeCurrent(m_pPalette);
  else
    RE_CPaletteBar::HideAll();
}

void RE_CDocument::EnsureContent() {
  if (m_bContentSet) return;
  m_bContentSet = TRUE;
  InitNewResource();
}

// In place: the palette goes where it was last, or first beside the main view, and shows.
BOOL RE_CDocument::ActivateInPlace() {
  EnsureContent();
  if (!COleServerDoc::ActivateInPlace()) return FALSE;
  if (m_pPalette && m_pPalette->m_hWnd) {
    CRect place = m_rectPalette;
    if (place.IsRectEmpty()) {
      CRect view;
      POSITION pos = GetFirstViewPosition();
      CView* main = pos ? GetNextView(pos) : nullptr;
      if (main && main->m_hWnd) main->GetWindowRect(&view);
      CRect bar;
      m_pPalette->GetWindowRect(&bar);
      CPoint at = RE_CPaletteBar::FirstPlacement(view, bar.Size(),
                                                 CSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
      place = CRect(at, bar.Size());
    }
    m_pPalette->SetWindowPos(nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_pPalette->ShowPaletteWindow(TRUE);
    RE_CPaletteBar::MakeCurrent(m_pPalette);
  }
  return TRUE;
}

// Leaving in place: the palette's place is kept for the next session and the palette goes.
void RE_CDocument::OnDeactivate() {
  if (m_pPalette) {
    if (m_pPalette->m_hWnd) m_pPalette->GetWindowRect(&m_rectPalette);
    delete m_pPalette;
    m_pPalette = nullptr;
  }
  COleServerDoc::OnDeactivate();
}

void RE_CDocument::OnChangedViewList() {
  if (m_bEmbedded) {
    UpdateFrameCounts();
    return;
  }
  COleServerDoc::OnChangedViewList();
}

// ---- RE_IResourceEditorDoc ----

IMPLEMENT_INTERFACE_PART_UNKNOWN(RE_CDocument, EditorDoc)

RE_IResourceIDDictionary* RE_CDocument::XEditorDoc::GetIDDictionary() {
  METHOD_PROLOGUE(RE_CDocument, EditorDoc)
  return pThis->m_pDictionary;
}

HRESULT RE_CDocument::XEditorDoc::HasExternalFile() {
  METHOD_PROLOGUE(RE_CDocument, EditorDoc)
  return pThis->HasExternalFile() ? S_OK : S_FALSE;
}

HRESULT RE_CDocument::XEditorDoc::GetFileFilter(char** pattern, char** description) {
  METHOD_PROLOGUE(RE_CDocument, EditorDoc)
  if (!pattern || !description) return E_POINTER;
  UINT p = 0, d = 0;
  pThis->GetFileFilter(p, d);
  *pattern = GwTaskString(p);
  *description = GwTaskString(d);
  return S_OK;
}

HRESULT RE_CDocument::XEditorDoc::GetFileName(char** name) {
  METHOD_PROLOGUE(RE_CDocument, EditorDoc)
  if (!name) return E_POINTER;
  CString text;
  if (!pThis->GetFileName(text)) return S_FALSE;
  *name = RE_TaskStrDup(text);
  return *name ? S_OK : E_OUTOFMEMORY;
}

RE_IResourceID* RE_CDocument::XEditorDoc::GetSelectedItemID() {
  METHOD_PROLOGUE(RE_CDocument, EditorDoc)
  return pThis->GetSelectedItemID();
}

HRESULT RE_CDocument::XEditorDoc::SetIDDictionary(RE_IResourceIDDictionary* dictionary) {
  METHOD_PROLOGUE(RE_CDocument, EditorDoc)
  if (dictionary) dictionary->AddRef();
  if (pThis->m_pDictionary) pThis->m_pDictionary->Release();
  pThis->m_pDictionary = dictionary;
  return S_OK;
}

HRESULT RE_CDocument::XEditorDoc::SetSite(RE_IResourceItemSite* site, RE_IPropertyWindow* window) {
  METHOD_PROLOGUE(RE_CDocument, EditorDoc)
  pThis->m_pSite = site;
  pThis->m_pPropertyWindow = window;
  return S_OK;
}

HRESULT RE_CDocument::XEditorDoc::SetFileName(const char* name) {
  METHOD_PROLOGUE(RE_CDocument, EditorDoc)
  pThis->m_bFileNameSet = TRUE;
  pThis->SetFileName(name ? name : "");
  return S_OK;
}

HRESULT RE_CDocument::XEditorDoc::SaveToFile(IStream* stream) {
  METHOD_PROLOGUE(RE_CDocument, EditorDoc)
  return GwGuard([&] {
    GwCall call(stream);
    pThis->EnsureContent();
    return pThis->SaveToFile(call.file(), stream);
  });
}

HRESULT RE_CDocument::XEditorDoc::SaveResourceData(IStream* stream) {
  METHOD_PROLOGUE(RE_CDocument, EditorDoc)
  return GwGuard([&] {
    GwCall call(stream);
    pThis->EnsureContent();
    return pThis->SaveResourceData(call.file(), stream);
  });
}

HRESULT RE_CDocument::XEditorDoc::WriteScript(IStream* stream) {
  METHOD_PROLOGUE(RE_CDocument, EditorDoc)
  return GwGuard([&] {
    GwCall call(stream);
    pThis->EnsureContent();
    return pThis->WriteScript(call.file(), stream);
  });
}

HRESULT RE_CDocument::XEditorDoc::ResourceChanged() {
  METHOD_PROLOGUE(RE_CDocument, EditorDoc)
  GwCall call(nullptr);
  pThis->OnResourceChanged();
  return S_OK;
}

HRESULT RE_CDocument::XEditorDoc::LoadFromFile(IStream* stream, ULONG size) {
  METHOD_PROLOGUE(RE_CDocument, EditorDoc)
  return GwGuard([&] {
    GwCall call(stream);
    pThis->m_bContentSet = TRUE;
    return pThis->LoadFromFile(call.file(), stream, size);
  });
}

HRESULT RE_CDocument::XEditorDoc::LoadResourceData(IStream* stream, ULONG size, const void* symbols) {
  METHOD_PROLOGUE(RE_CDocument, EditorDoc)
  return GwGuard([&] {
    GwCall call(stream);
    pThis->m_bContentSet = TRUE;
    return pThis->LoadResourceData(call.file(), stream, size, symbols);
  });
}

BOOL RE_CDocument::XEditorDoc::SaveState(IStream* stream) {
  METHOD_PROLOGUE(RE_CDocument, EditorDoc)
  try {
    GwCall call(stream);
    pThis->EnsureContent();
    return pThis->SaveState(call.file(), stream);
  } catch (CException* e) {
    e->Delete();
    return FALSE;
  }
}

BOOL RE_CDocument::XEditorDoc::LoadState(IStream* stream, ULONG size) {
  METHOD_PROLOGUE(RE_CDocument, EditorDoc)
  try {
    GwCall call(stream);
    pThis->m_bContentSet = TRUE;
    return pThis->LoadState(call.file(), stream, size);
  } catch (CException* e) {
    e->Delete();
    return FALSE;
  }
}

HRESULT RE_CDocument::XEditorDoc::ShowPalette(BOOL show) {
  METHOD_PROLOGUE(RE_CDocument, EditorDoc)
  pThis->ShowPalette(show);
  return S_OK;
}

BOOL RE_CDocument::XEditorDoc::CanEdit() {
  METHOD_PROLOGUE(RE_CDocument, EditorDoc)
  return pThis->CanEdit();
}

HRESULT RE_CDocument::XEditorDoc::OnResourceAdded(RE_IResourceID* id, const CLSID* editor, RE_IResourceEditorDoc* doc) {
  METHOD_PROLOGUE(RE_CDocument, EditorDoc)
  pThis->OnResourceAdded(id, editor, doc);
  return S_OK;
}

HRESULT RE_CDocument::XEditorDoc::OnResourceRemoved(RE_IResourceID* id, const CLSID* editor) {
  METHOD_PROLOGUE(RE_CDocument, EditorDoc)
  pThis->OnResourceRemoved(id, editor);
  return S_OK;
}

HRESULT RE_CDocument::XEditorDoc::SetMemoryFlags(WORD flags) {
  METHOD_PROLOGUE(RE_CDocument, EditorDoc)
  pThis->m_wMemoryFlags = flags;
  pThis->SetResourceModified(TRUE);
  return S_OK;
}

HRESULT RE_CDocument::XEditorDoc::GetMemoryFlags(WORD* flags) {
  METHOD_PROLOGUE(RE_CDocument, EditorDoc)
  if (!flags) return E_POINTER;
  *flags = pThis->m_wMemoryFlags;
  return S_OK;
}

HRESULT RE_CDocument::XEditorDoc::IsModified() {
  METHOD_PROLOGUE(RE_CDocument, EditorDoc)
  return pThis->m_bModified ? S_OK : S_FALSE;
}

HRESULT RE_CDocument::XEditorDoc::SetModified(BOOL modified) {
  METHOD_PROLOGUE(RE_CDocument, EditorDoc)
  pThis->SetResourceModified(modified);
  return S_OK;
}

HRESULT RE_CDocument::XEditorDoc::SetAttachedObject(IUnknown* object) {
  METHOD_PROLOGUE(RE_CDocument, EditorDoc)
  if (object) object->AddRef();
  if (pThis->m_pAttachedObject) pThis->m_pAttachedObject->Release();
  pThis->m_pAttachedObject = object;
  return S_OK;
}

IUnknown* RE_CDocument::XEditorDoc::GetAttachedObject() {
  METHOD_PROLOGUE(RE_CDocument, EditorDoc)
  return pThis->m_pAttachedObject;
}

BOOL RE_CDocument::XEditorDoc::OnQueryNewPalette() {
  METHOD_PROLOGUE(RE_CDocument, EditorDoc)
  return pThis->OnQueryNewPalette();
}

HRESULT RE_CDocument::XEditorDoc::OnPaletteChanged(HWND changer) {
  METHOD_PROLOGUE(RE_CDocument, EditorDoc)
  pThis->OnPaletteChanged(CWnd::FromHandle(changer));
  return S_OK;
}

HRESULT RE_CDocument::XEditorDoc::Reserved(DWORD value) {
  METHOD_PROLOGUE(RE_CDocument, EditorDoc)
  GwCall call(nullptr);
  return static_cast<HRESULT>(pThis->Reserved(value));
}

// ---- RE_IResourcePreview ----

IMPLEMENT_INTERFACE_PART_UNKNOWN(RE_CDocument, Preview)

HRESULT RE_CDocument::XPreview::CreatePreview(HWND parent, const RECT* rect) {
  METHOD_PROLOGUE(RE_CDocument, Preview)
  RECT r = rect ? *rect : RECT{};
  pThis->EnsureContent();
  return pThis->CreatePreview(parent, &r);
}

HRESULT RE_CDocument::XPreview::MovePreview(const RECT* rect) {
  METHOD_PROLOGUE(RE_CDocument, Preview)
  RECT r = rect ? *rect : RECT{};
  return pThis->MovePreview(&r);
}

HRESULT RE_CDocument::XPreview::DrawPreview(HDC dc, const RECT* rect) {
  METHOD_PROLOGUE(RE_CDocument, Preview)
  RECT r = rect ? *rect : RECT{};
  pThis->EnsureContent();
  return pThis->DrawPreview(dc, &r);
}

HRESULT RE_CDocument::XPreview::DestroyPreview() {
  METHOD_PROLOGUE(RE_CDocument, Preview)
  return pThis->DestroyPreview();
}

// ---- RE_IPropertyObject: the resource as the property window edits it ----

IMPLEMENT_INTERFACE_PART_UNKNOWN(RE_CDocument, PropertyObject)

RE_IResourceID* RE_CDocument::XPropertyObject::GetResourceID() {
  METHOD_PROLOGUE(RE_CDocument, PropertyObject)
  return pThis->m_pIDObject;
}

RE_IResourceIDGroup* RE_CDocument::XPropertyObject::GetIDGroup() { return nullptr; }

HRESULT RE_CDocument::XPropertyObject::GetCaption(char** caption) {
  METHOD_PROLOGUE(RE_CDocument, PropertyObject)
  if (!caption) return E_POINTER;
  CString text;
  pThis->GetCaption(text);
  *caption = RE_TaskStrDup(text);
  return *caption ? S_OK : E_OUTOFMEMORY;
}

int RE_CDocument::XPropertyObject::GetRange() { return 1; }

HRESULT RE_CDocument::XPropertyObject::AllowsStringID() {
  METHOD_PROLOGUE(RE_CDocument, PropertyObject)
  return pThis->AllowsStringID() ? S_OK : S_FALSE;
}

HRESULT RE_CDocument::XPropertyObject::SetResourceID(RE_IResourceID* id) {
  METHOD_PROLOGUE(RE_CDocument, PropertyObject)
  pThis->SetResourceIDObject(id);
  return S_OK;
}

HRESULT RE_CDocument::XPropertyObject::ReturnFocus() {
  METHOD_PROLOGUE(RE_CDocument, PropertyObject)
  return pThis->m_pSite ? pThis->m_pSite->ReturnFocus() : S_OK;
}

HRESULT RE_CDocument::XPropertyObject::ShowObject() { return S_OK; }
