// The shell's document base, resource types, resource items and view base.
#include "atelier/shelldoc.h"

#include "atelier/filekinds.h"

#include <ctl3d.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "oleglue/oleglue.h"
#include "shell_res.h"
#include "tagbook/tagbook.h"

namespace atelier {

namespace {

constexpr CLSID kDialogEditor = {0xfcbb4c60, 0xd398, 0x101a, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x94, 0x02}};
constexpr CLSID kBitmapEditor = {0xaaffb040, 0xf851, 0x101a, {0xaf, 0xe9, 0x56, 0xf8, 0xea, 0x49, 0x11, 0xae}};
constexpr CLSID kIconEditor = {0x71c92480, 0x162b, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};
constexpr CLSID kCursorEditor = {0xff4e7720, 0x18b4, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};
constexpr CLSID kMenuEditor = {0x6df47e20, 0x1bc3, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};
constexpr CLSID kFontEditor = {0x7292a280, 0x22c2, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};
constexpr CLSID kAccelEditor = {0xe70e5300, 0x44b6, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};
constexpr CLSID kVersionEditor = {0x871eaa00, 0x5ab2, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};
constexpr CLSID kStringEditor = {0xa00b5ae0, 0x3a6e, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};
constexpr CLSID kHexEditor = {0x64da71a0, 0x4242, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};

struct SdStandardType {
  int ordinal;
  UINT nameId, idNameId;
  const CLSID* clsid;
};
const SdStandardType kStandardTypes[] = {
    {5, 517, 518, &kDialogEditor}, {2, 519, 520, &kBitmapEditor}, {14, 521, 522, &kIconEditor},
    {12, 523, 524, &kCursorEditor}, {4, 525, 526, &kMenuEditor}, {8, 527, 528, &kFontEditor},
    {9, 529, 530, &kAccelEditor}, {16, 563, 564, &kVersionEditor},
};

CString SdTypeText(const RU_CNameOrOrdinal& type) {
  return CString(type.HasName() ? type.NameText().c_str() : std::to_string(type.GetOrdinal()).c_str());
}

// A name the file system takes as one plain file name.
bool SdPlainFileName(const CString& name) {
  if (name.IsEmpty() || name == "." || name == "..") return false;
  for (int i = 0; i < name.GetLength(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || std::strchr("\\/:*?\"<>|", c)) return false;
  }
  return true;
}

}  // namespace

// ---- Types ----

CResourceType::CResourceType(CResourceTypeList* list, const RU_CNameOrOrdinal& type, const CLSID& clsid, UINT nameId,
                             UINT idNameId)
    : m_clsid(clsid), m_type(type), m_pList(list), m_nNameID(nameId), m_nIDNameID(idNameId) {
  if (m_pList) m_pList->Register(this);
}

CResourceType::~CResourceType() {
  if (m_pList) m_pList->Unregister(this);
}

CString CResourceType::GetDisplayName() const {
  CString text;
  if (m_nNameID == 0 || !text.LoadString(m_nNameID)) text = SdTypeText(m_type);
  return text;
}

CString CResourceType::GetDefaultIDName() const {
  CString text;
  if (m_nIDNameID != 0 && text.LoadString(m_nIDNameID)) return text;
  return "IDD_" + SdTypeText(m_type) + "_";
}

RE_IResourceID* CResourceType::CreateNewID(RE_IResourceIDDictionary* dictionary) const {
  return dictionary ? dictionary->CreateForResource(GetDefaultIDName(), 1, nullptr) : nullptr;
}

void CResourceType::AddItem(CResourceItem* item, CFile* positionFile) {
  DWORD index = static_cast<DWORD>(m_items.size());
  if (positionFile && positionFile->Read(&index, sizeof index) != sizeof index) AfxThrowFileException(CFileException::endOfFile);
  if (index >= m_items.size())
    m_items.push_back(item);
  else
    m_items.insert(m_items.begin() + index, item);
}

void CResourceType::PlaceItemAt(CResourceItem* item, size_t index) {
  auto it = std::find(m_items.begin(), m_items.end(), item);
  if (it == m_items.end()) return;
  m_items.erase(it);
  m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_items.size())), item);
}

void CResourceType::RemoveItem(CResourceItem* item) {
  for (auto it = m_items.begin(); it != m_items.end(); ++it)
    if (*it == item) {
      m_items.erase(it);
      return;
    }
}

void CResourceType::WriteItemIndex(CFile* file, CResourceItem* item) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i] == item) {
      DWORD index = static_cast<DWORD>(i);
      file->Write(&index, sizeof index);
      return;
    }
}

CResourceItem* CResourceType::ReadItemAt(CFile* file) const {
  DWORD index = 0;
  if (file->Read(&index, sizeof index) != sizeof index) AfxThrowFileException(CFileException::endOfFile);
  return index < m_items.size() ? m_items[index] : nullptr;
}

CResourceItem* CResourceType::CreateItem(CResourceShellDoc* doc, CFile* positionFile) {
  auto* item = new CResourceItem(doc, this);
  try {
    AddItem(item, positionFile);
    if (!item->CreateEditorObject(m_clsid)) AfxThrowMemoryException();
  } catch (CException* e) {
    e->Delete();
  }
  return item;
}

CStringResType::CStringResType(CResourceTypeList* list, const CLSID& clsid)
    : CResourceType(list, RU_CNameOrOrdinal::Named("STRTABLE"), clsid, 539, 539) {}

CString CStringResType::GetDisplayName() const {
  CString text;
  text.LoadString(539);
  return text;
}

BOOL CStringResType::CanCreateItem() {
  if (!m_pItem) return TRUE;
  AfxMessageBox(IDS_ONE_STRING_TABLE, MB_OK);
  return FALSE;
}

BOOL CStringResType::GetFixedItemName(CString& name) const {
  name.LoadString(539);
  return TRUE;
}

void CStringResType::AddItem(CResourceItem* item, CFile* positionFile) {
  m_pItem = item;
  CResourceType::AddItem(item, positionFile);
}

void CStringResType::RemoveItem(CResourceItem* item) {
  if (m_pItem == item) m_pItem = nullptr;
  CResourceType::RemoveItem(item);
}

CResourceTypeList::~CResourceTypeList() {
  while (!m_types.empty()) delete m_types.front();
}

void CResourceTypeList::Unregister(CResourceType* type) {
  for (auto it = m_types.begin(); it != m_types.end(); ++it)
    if (*it == type) {
      m_types.erase(it);
      return;
    }
}

CResourceType* CResourceTypeList::FindByType(const RU_CNameOrOrdinal& type) const {
  for (CResourceType* t : m_types)
    if (t->GetType().IsEqual(type)) return t;
  return nullptr;
}

CResourceType* CResourceTypeList::FindByCLSID(REFCLSID clsid) const {
  for (CResourceType* t : m_types)
    if (std::memcmp(&t->GetCLSID(), &clsid, sizeof(CLSID)) == 0) return t;
  return nullptr;
}

void CResourceTypeList::CreateStandardTypes() {
  for (const SdStandardType& s : kStandardTypes) new CResourceType(this, RU_CNameOrOrdinal(s.ordinal), *s.clsid, s.nameId, s.idNameId);
  new CStringResType(this, kStringEditor);
}

CResourceType* CResourceTypeList::TypeFor(const RU_CNameOrOrdinal& type) {
  if (CResourceType* t = FindByType(type)) return t;
  return new CResourceType(this, type, kHexEditor, 0, 0);
}

RU_CNameOrOrdinal ResourceTypeFromText(const char* text) {
  int number = 0;
  if (std::sscanf(text, "%d", &number) == 1) return RU_CNameOrOrdinal(number);
  return RU_CNameOrOrdinal::Named(text);
}

// ---- Memory flags ----

CString GetMemoryFlagsText(WORD flags) {
  struct Row {
    WORD bit;
    UINT set, clear;
  };
  static const Row kRows[] = {{0x0010, 553, 554}, {0x0020, 555, 556}, {0x0040, 557, 558}, {0x1000, 559, 0}};
  CString out;
  for (const Row& r : kRows) {
    UINT id = (flags & r.bit) ? r.set : r.clear;
    if (id == 0) continue;
    CString word;
    word.LoadString(id);
    if (!out.IsEmpty()) out += " ";
    out += word;
  }
  return out;
}

// ---- The Resource page ----

namespace {

// The memory flag each check box of the page stands for.
const struct {
  UINT control;
  WORD flag;
} kPageFlags[] = {{10005, 0x0040}, {10006, 0x0010}, {10007, 0x0020}, {10008, 0x1000}};

// The page every resource item shows in the property window: the ID field (the base page's) and
// the four memory flags.
class CResourcePropertyPage : public RE_CStdPropertyPage {
 public:
  CResourcePropertyPage() : RE_CStdPropertyPage(120, 629) {}
  CResourceItem* m_pItem = nullptr;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    RE_CStdPropertyPage::DoDataExchange(pDX);
    if (pDX->m_bSaveAndValidate || m_pItem == nullptr) return;
    const WORD flags = m_pItem->GetMemoryFlags();
    for (const auto& f : kPageFlags) {
      GetDlgItem(static_cast<int>(f.control))->EnableWindow(TRUE);
      CheckDlgButton(static_cast<int>(f.control), (flags & f.flag) ? BST_CHECKED : BST_UNCHECKED);
    }
  }
  // A click gives the item its flags with this one flipped.
  afx_msg void OnFlag(UINT id) {
    if (m_pItem == nullptr) return;
    for (const auto& f : kPageFlags)
      if (f.control == id) {
        const WORD flags = static_cast<WORD>(m_pItem->GetMemoryFlags() ^ f.flag);
        if (CResourceShellDoc* doc = m_pItem->GetShellDoc())
          doc->ChangeMemoryFlags(m_pItem, flags);
        else
          m_pItem->SetMemoryFlags(flags);
      }
    m_pItem->RefreshProperties();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CResourcePropertyPage, RE_CStdPropertyPage)
  ON_COMMAND_RANGE(10005, 10008, OnFlag)
END_MESSAGE_MAP()

// Made with the first live item, deleted with the last.
CResourcePropertyPage* g_resourcePage = nullptr;
int g_liveItems = 0;

}  // namespace

// ---- Items ----

IMPLEMENT_DYNAMIC(CResourceItem, COleClientItem)

BEGIN_INTERFACE_MAP(CResourceItem, COleClientItem)
  INTERFACE_PART(CResourceItem, IID_RE_IResourceItemSite, ItemSite)
  INTERFACE_PART(CResourceItem, IID_RE_IPropertyWindow, PropertyWindow)
END_INTERFACE_MAP()

CResourceItem::CResourceItem(CResourceShellDoc* doc, CResourceType* type) : COleClientItem(doc), m_pType(type) {
  if (g_liveItems++ == 0) g_resourcePage = new CResourcePropertyPage;
}

CResourceItem::~CResourceItem() {
  ClearProperties();
  if (g_resourcePage != nullptr && g_resourcePage->m_pItem == this) g_resourcePage->m_pItem = nullptr;
  if (--g_liveItems == 0) {
    delete g_resourcePage;
    g_resourcePage = nullptr;
  }
  if (m_pType) m_pType->RemoveItem(this);
  SetSourceFile(nullptr);
  SetSourceRecords(nullptr);
  EndPreview();
  RE_ReleaseInterface(reinterpret_cast<IUnknown**>(&m_pPreview));
  RE_ReleaseInterface(reinterpret_cast<IUnknown**>(&m_pPropertyObject));
  RE_ReleaseInterface(reinterpret_cast<IUnknown**>(&m_pEditorDoc));
}

CResourceShellDoc* CResourceItem::GetShellDoc() const { return static_cast<CResourceShellDoc*>(GetDocument()); }

BOOL CResourceItem::CreateEditorObject(REFCLSID clsid, OLERENDER render, CLIPFORMAT format, LPFORMATETC formatEtc) {
  if (!CreateNewItem(clsid, render, format, formatEtc) || !m_lpObject) return FALSE;
  auto* doc = static_cast<RE_IResourceEditorDoc*>(RE_QueryInterface(m_lpObject, IID_RE_IResourceEditorDoc));
  auto* prop = doc ? static_cast<RE_IPropertyObject*>(RE_QueryInterface(m_lpObject, IID_RE_IPropertyObject)) : nullptr;
  auto* preview = prop ? static_cast<RE_IResourcePreview*>(RE_QueryInterface(m_lpObject, IID_RE_IResourcePreview)) : nullptr;
  if (!doc || !prop || !preview) {
    RE_ReleaseInterface(reinterpret_cast<IUnknown**>(&doc));
    RE_ReleaseInterface(reinterpret_cast<IUnknown**>(&prop));
    RE_ReleaseInterface(reinterpret_cast<IUnknown**>(&preview));
    AfxMessageBox(IDS_NO_EDITOR_INTERFACE, MB_OK);
    return FALSE;
  }
  m_pEditorDoc = doc;
  m_pPropertyObject = prop;
  m_pPreview = preview;
  m_pEditorDoc->SetSite(&m_xItemSite, &m_xPropertyWindow);
  return TRUE;
}

// String tables have no ID of their own: the window shows "N/A" for them.
DWORD CResourceItem::PropertyFlags() const {
  CString fixed;
  return m_pType != nullptr && m_pType->GetFixedItemName(fixed) ? RE_PROP_NOID : 0;
}

void CResourceItem::ShowProperties() {
  CPropertyWindow* window = CPropertyWindow::GetPropertyWindow();
  if (window == nullptr || g_resourcePage == nullptr || m_pEditorDoc == nullptr || m_pPropertyObject == nullptr) return;
  g_resourcePage->m_pItem = this;
  RE_IPropertyPage* page = g_resourcePage->GetPageInterface();
  if (!window->HasPage(page)) {
    window->SetObject(m_pEditorDoc, m_pPropertyObject, 0, RE_IDC_RESOURCEID, PropertyFlags());
    window->AddPage(page);
  } else if (window->GetDocument() != m_pEditorDoc) {
    window->UpdateObject(m_pEditorDoc, m_pPropertyObject, 0, RE_IDC_RESOURCEID, PropertyFlags());
  }
}

void CResourceItem::RefreshProperties() {
  CPropertyWindow* window = CPropertyWindow::GetPropertyWindow();
  if (window == nullptr || g_resourcePage == nullptr || !window->HasPage(g_resourcePage->GetPageInterface()) ||
      window->GetDocument() != m_pEditorDoc || m_pEditorDoc == nullptr)
    return;
  window->UpdateObject(m_pEditorDoc, m_pPropertyObject, 0, RE_IDC_RESOURCEID, PropertyFlags());
}

void CResourceItem::ClearProperties() {
  CPropertyWindow* window = CPropertyWindow::GetPropertyWindow();
  if (window == nullptr || g_resourcePage == nullptr || m_pEditorDoc == nullptr) return;
  if (window->HasPage(g_resourcePage->GetPageInterface()) && window->GetDocument() == m_pEditorDoc) window->SetNoSelection();
}

// ---- The property window as the editors reach it ----

IMPLEMENT_INTERFACE_PART_UNKNOWN(CResourceItem, PropertyWindow)

namespace {
HRESULT PwOk(BOOL done) { return done ? S_OK : S_FALSE; }
}  // namespace

HRESULT CResourceItem::XPropertyWindow::ShowAndActivate() {
  if (CPropertyWindow* w = CPropertyWindow::GetPropertyWindow()) {
    w->Show(TRUE);
    w->SetFocus();
  }
  return S_OK;
}
HRESULT CResourceItem::XPropertyWindow::TypeChar(UINT ch) {
  if (CPropertyWindow* w = CPropertyWindow::GetPropertyWindow()) w->TypeIntoFocusField(ch);
  return S_OK;
}
BOOL CResourceItem::XPropertyWindow::IsVisible() {
  CPropertyWindow* w = CPropertyWindow::GetPropertyWindow();
  return w != nullptr && w->IsVisible();
}
HRESULT CResourceItem::XPropertyWindow::Show(BOOL show) {
  if (CPropertyWindow* w = CPropertyWindow::GetPropertyWindow()) w->Show(show);
  return S_OK;
}
HRESULT CResourceItem::XPropertyWindow::SetRedraw(BOOL redraw) {
  if (CPropertyWindow* w = CPropertyWindow::GetPropertyWindow()) w->SetRedraw(redraw);
  return S_OK;
}
DWORD CResourceItem::XPropertyWindow::SetIDFieldFlags(DWORD flags) {
  if (CPropertyWindow* w = CPropertyWindow::GetPropertyWindow()) w->SetIDFieldFlags(flags);
  return S_OK;
}
RE_IResourceEditorDoc* CResourceItem::XPropertyWindow::GetDocument() {
  CPropertyWindow* w = CPropertyWindow::GetPropertyWindow();
  return w != nullptr ? w->GetDocument() : nullptr;
}
RE_IPropertyObject* CResourceItem::XPropertyWindow::GetPropertyObject() {
  CPropertyWindow* w = CPropertyWindow::GetPropertyWindow();
  return w != nullptr ? w->GetPropertyObject() : nullptr;
}
HRESULT CResourceItem::XPropertyWindow::SetNoSelection() {
  if (CPropertyWindow* w = CPropertyWindow::GetPropertyWindow()) w->SetNoSelection();
  return S_OK;
}
HRESULT CResourceItem::XPropertyWindow::SetMultipleSelection() {
  if (CPropertyWindow* w = CPropertyWindow::GetPropertyWindow()) w->SetMultipleSelection();
  return S_OK;
}
HRESULT CResourceItem::XPropertyWindow::SetObject(RE_IResourceEditorDoc* doc, RE_IPropertyObject* object, UINT focusID,
                                                  UINT idControlID, DWORD objectFlags) {
  if (CPropertyWindow* w = CPropertyWindow::GetPropertyWindow()) w->SetObject(doc, object, focusID, idControlID, objectFlags);
  return S_OK;
}
HRESULT CResourceItem::XPropertyWindow::UpdateObject(RE_IResourceEditorDoc* doc, RE_IPropertyObject* object, UINT focusID,
                                                     UINT idControlID, DWORD objectFlags) {
  if (CPropertyWindow* w = CPropertyWindow::GetPropertyWindow()) w->UpdateObject(doc, object, focusID, idControlID, objectFlags);
  return S_OK;
}
HRESULT CResourceItem::XPropertyWindow::HasPage(RE_IPropertyPage* page) {
  CPropertyWindow* w = CPropertyWindow::GetPropertyWindow();
  return PwOk(w != nullptr && w->HasPage(page));
}
HRESULT CResourceItem::XPropertyWindow::AddPage(RE_IPropertyPage* page) {
  if (CPropertyWindow* w = CPropertyWindow::GetPropertyWindow()) w->AddPage(page);
  return S_OK;
}
HRESULT CResourceItem::XPropertyWindow::Lock() {
  CPropertyWindow* w = CPropertyWindow::GetPropertyWindow();
  return PwOk(w != nullptr && w->Lock());
}
HRESULT CResourceItem::XPropertyWindow::Unlock() {
  if (CPropertyWindow* w = CPropertyWindow::GetPropertyWindow()) w->Unlock();
  return S_OK;
}
RE_IPropertyPage* CResourceItem::XPropertyWindow::GetCurrentPage() {
  CPropertyWindow* w = CPropertyWindow::GetPropertyWindow();
  return w != nullptr ? w->GetCurrentPage() : nullptr;
}
HRESULT CResourceItem::XPropertyWindow::SelectPageByCaption(const char* caption) {
  if (CPropertyWindow* w = CPropertyWindow::GetPropertyWindow()) w->SelectPageByCaption(caption);
  return S_OK;
}

RE_IResourceID* CResourceItem::GetResourceID() const {
  return m_pPropertyObject ? m_pPropertyObject->GetResourceID() : nullptr;
}

HWND CResourceItem::GetItemWindow() const {
  if (m_pView && m_pView->m_hWnd) return m_pView->m_hWnd;
  CResourceShellDoc* doc = GetShellDoc();
  POSITION pos = doc ? doc->GetFirstViewPosition() : nullptr;
  CView* view = pos ? doc->GetNextView(pos) : nullptr;
  return view ? view->m_hWnd : nullptr;
}

HRESULT CResourceItem::LoadResData(IStream* stream, DWORD size, const void* symbols) {
  return m_pEditorDoc ? m_pEditorDoc->LoadResourceData(stream, size, symbols) : E_FAIL;
}
HRESULT CResourceItem::SaveResData(IStream* stream) { return m_pEditorDoc ? m_pEditorDoc->SaveResourceData(stream) : E_FAIL; }
BOOL ReadResourceSelection(const std::vector<uint8_t>& block, RU_CNameOrOrdinal& type, RE_IDINFO& info) {
  info = RE_IDINFO{0, nullptr, -1};
  pf::ByteReader in(block);
  if (!type.Read(in, true) || in.remaining() < RE_IDINFO_RECORD_SIZE) return FALSE;
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return FALSE;
  const bool written = SetStreamBytes(stream, block.data() + in.position(), RE_IDINFO_RECORD_SIZE);
  const HRESULT hr = written ? RE_ReadIDInfo(stream, &info) : E_FAIL;
  stream->Release();
  return SUCCEEDED(hr);
}

void CResourceItem::BeginPreview(HWND window, const RECT* rect) {
  if (!m_pPreview) return;
  m_pPreview->CreatePreview(window, rect);
  m_bPreviewActive = TRUE;
}
void CResourceItem::DrawPreview(HDC dc, const RECT* rect) {
  if (m_pPreview) m_pPreview->DrawPreview(dc, rect);
}
void CResourceItem::MovePreview(const RECT* rect) {
  if (m_pPreview && m_bPreviewActive) m_pPreview->MovePreview(rect);
}
void CResourceItem::EndPreview() {
  if (!m_bPreviewActive) return;
  m_bPreviewActive = FALSE;
  if (m_pPreview) m_pPreview->DestroyPreview();
}
HRESULT CResourceItem::LoadFromFile(IStream* stream, DWORD size) {
  return m_pEditorDoc ? m_pEditorDoc->LoadFromFile(stream, size) : E_FAIL;
}
HRESULT CResourceItem::ExportToFile(IStream* stream) { return m_pEditorDoc ? m_pEditorDoc->SaveToFile(stream) : E_FAIL; }
WORD CResourceItem::GetMemoryFlags() const {
  WORD flags = 0;
  if (m_pEditorDoc) m_pEditorDoc->GetMemoryFlags(&flags);
  return flags;
}
HRESULT CResourceItem::SetMemoryFlags(WORD flags) { return m_pEditorDoc ? m_pEditorDoc->SetMemoryFlags(flags) : E_FAIL; }
BOOL CResourceItem::IsModified() const { return m_pEditorDoc && m_pEditorDoc->IsModified() == S_OK; }
HRESULT CResourceItem::SetModified(BOOL modified) { return m_pEditorDoc ? m_pEditorDoc->SetModified(modified) : E_FAIL; }
void CResourceItem::SetSourceFile(RE_ISourceFile* file) {
  if (file) file->AddRef();
  if (m_pSourceFile) m_pSourceFile->Release();
  m_pSourceFile = file;
}

void CResourceItem::SetSourceRecords(RE_IRecordList* records) {
  if (records) records->AddRef();
  if (m_pSourceRecords) m_pSourceRecords->Release();
  m_pSourceRecords = records;
}

HRESULT CResourceItem::WriteScript(IStream* stream) { return m_pEditorDoc ? m_pEditorDoc->WriteScript(stream) : E_FAIL; }

void CResourceItem::SetIDDictionary(RE_IResourceIDDictionary* dictionary) {
  if (m_pEditorDoc) m_pEditorDoc->SetIDDictionary(dictionary);
}

void CResourceItem::SetResourceID(RE_IResourceID* id) {
  if (m_pPropertyObject) m_pPropertyObject->SetResourceID(id);
}

BOOL CResourceItem::CanEdit() const { return m_pEditorDoc && m_pEditorDoc->CanEdit(); }

BOOL CResourceItem::GetFileName(CString& name) const {
  char* text = nullptr;
  if (!m_pEditorDoc || m_pEditorDoc->GetFileName(&text) != S_OK || !text) return FALSE;
  name = text;
  RE_TaskFree(text);
  return TRUE;
}

CString CResourceItem::DefaultFileName(const char* extension) const {
  CResourceShellDoc* doc = GetShellDoc();
  const CString prefix = doc ? doc->ExternalPrefix() : CString();
  const CString ext = extension ? extension : "";
  long value = 0;
  CString name;
  bool named = false;
  if (RE_IResourceID* id = GetResourceID()) {
    if (id->GetKind() != 2) {
      char* text = nullptr;
      if (id->GetName(&text) == S_OK && text) {
        name = text;
        named = true;
      }
      RE_TaskFree(text);
    }
    value = id->GetValue();
  } else if (m_name.HasName()) {
    name = m_name.NameText().c_str();
    named = true;
  } else {
    value = m_name.GetOrdinal();
  }
  if (named) {
    name.MakeUpper();
    if (name.Left(3) == "ID_")
      name = name.Mid(3);
    else if (name.GetLength() >= 4 && name.Left(2) == "ID" && name[3] == '_')
      name = name.Mid(4);
    name = name.Left(8);
    // Only a plain file name is taken; anything else gets the numbered form.
    if (SdPlainFileName(name)) {
      CString candidate = prefix + name + ext;
      if (!doc || !doc->IsFileNameUsed(this, candidate)) return candidate;
    }
  }
  for (long n = value < 0 ? 0 : value;; ++n) {
    CString candidate;
    candidate.Format("%sFILE%04ld%s", (LPCTSTR)prefix, n, (LPCTSTR)ext);
    if (!doc || !doc->IsFileNameUsed(this, candidate)) return candidate;
  }
}

void CResourceItem::OnGetItemPosition(CRect& rPosition) {
  auto* view = DYNAMIC_DOWNCAST(CResourceShellView, m_pView);
  if (view) {
    view->GetItemRect(&rPosition);
    return;
  }
  COleClientItem::OnGetItemPosition(rPosition);
}

// The editor's menus and tools go to the document window that holds the item's view, not to the
// main window: its in-place container table (Esc) comes with it.
BOOL CResourceItem::OnGetWindowContext(CFrameWnd** ppMainFrame, CFrameWnd** ppDocFrame, LPOLEINPLACEFRAMEINFO lpFrameInfo) {
  CFrameWnd* frame = m_pView ? m_pView->GetParentFrame() : nullptr;
  if (!frame || !frame->m_hWnd) return FALSE;
  *ppMainFrame = frame;
  *ppDocFrame = nullptr;
  lpFrameInfo->fMDIApp = FALSE;
  lpFrameInfo->hwndFrame = frame->m_hWnd;
  CDocTemplate* tmpl = GetDocument() ? GetDocument()->GetDocTemplate() : nullptr;
  HACCEL accel = tmpl ? tmpl->m_hAccelInPlace : nullptr;
  const int entries = accel ? ::CopyAcceleratorTableA(accel, nullptr, 0) : 0;
  lpFrameInfo->haccel = entries > 0 ? accel : nullptr;
  lpFrameInfo->cAccelEntries = entries > 0 ? static_cast<UINT>(entries) : 0;
  return TRUE;
}

void CResourceItem::OnDeactivate() {
  COleClientItem::OnDeactivate();
  if (CResourceShellDoc* doc = GetShellDoc()) doc->UpdateAllViews(nullptr, HINT_ITEM_DEACTIVATED, this);
}

// The editor's object reports a change of its contents: the views hear it as the editor's change.
void CResourceItem::OnChange(OLE_NOTIFICATION nCode, DWORD dwParam) {
  COleClientItem::OnChange(nCode, dwParam);
  if (nCode == OLE_CHANGED)
    if (CResourceShellDoc* doc = GetShellDoc()) doc->UpdateAllViews(nullptr, HINT_ITEM_CHANGED, this);
}

// ---- The site the editor gets ----

IMPLEMENT_INTERFACE_PART_UNKNOWN(CResourceItem, ItemSite)

HRESULT CResourceItem::XItemSite::NotifyChanged() {
  METHOD_PROLOGUE(CResourceItem, ItemSite)
  if (CResourceShellDoc* doc = pThis->GetShellDoc()) doc->UpdateAllViews(nullptr, HINT_ITEM_CHANGED, pThis);
  return S_OK;
}

HRESULT CResourceItem::XItemSite::FillResourceCombo(HWND combo, const CLSID* editor, RE_IResourceID* current) {
  METHOD_PROLOGUE(CResourceItem, ItemSite)
  ::SendMessageA(combo, WM_SETREDRAW, FALSE, 0);
  ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  auto add = [&](const char* text, void* data) -> LRESULT {
    LRESULT at = ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (at >= 0) ::SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(data));
    return at;
  };
  if (add("[none]", nullptr) < 0) return E_OUTOFMEMORY;
  LRESULT selected = -1;
  CResourceShellDoc* doc = pThis->GetShellDoc();
  for (CResourceItem* item : doc ? doc->ResourceItems() : std::vector<CResourceItem*>{}) {
    if (!editor || std::memcmp(&item->GetResourceType()->GetCLSID(), editor, sizeof(CLSID)) != 0) continue;
    RE_IResourceID* id = item->GetResourceID();
    if (!id) continue;
    char* text = nullptr;
    id->GetDisplayText(&text);
    LRESULT at = add(text ? text : "", id);
    RE_TaskFree(text);
    if (at < 0) return E_OUTOFMEMORY;
    if (id == current) selected = at;
  }
  if (selected < 0 && current) {
    char* text = nullptr;
    current->GetDisplayText(&text);
    selected = add(text ? text : "", current);
    RE_TaskFree(text);
    if (selected < 0) return E_OUTOFMEMORY;
  }
  if (selected >= 0) ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  ::SendMessageA(combo, WM_SETREDRAW, TRUE, 0);
  return S_OK;
}

HRESULT CResourceItem::XItemSite::GetComboResource(HWND combo, RE_IResourceID** selected) {
  LRESULT at = ::SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (at < 0 || !selected) return S_FALSE;
  *selected = reinterpret_cast<RE_IResourceID*>(::SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  return S_OK;
}

HRESULT CResourceItem::XItemSite::GetDefaultFileName(const char* extension, char** name) {
  METHOD_PROLOGUE(CResourceItem, ItemSite)
  if (!name) return E_POINTER;
  *name = RE_TaskStrDup(pThis->DefaultFileName(extension));
  return *name ? S_OK : E_OUTOFMEMORY;
}

BOOL CResourceItem::XItemSite::IsFileNameUsed(const char* name) {
  METHOD_PROLOGUE(CResourceItem, ItemSite)
  CResourceShellDoc* doc = pThis->GetShellDoc();
  return doc && doc->IsFileNameUsed(pThis, name);
}

HRESULT CResourceItem::XItemSite::UsesExternalFiles() {
  METHOD_PROLOGUE(CResourceItem, ItemSite)
  CResourceShellDoc* doc = pThis->GetShellDoc();
  return doc && doc->GetFileKind() == kKindScript ? S_OK : S_FALSE;
}

HRESULT CResourceItem::XItemSite::MakeExportFileName(const char* extension, char** name) {
  METHOD_PROLOGUE(CResourceItem, ItemSite)
  CResourceShellDoc* doc = pThis->GetShellDoc();
  if (!name || !doc) return E_POINTER;
  *name = RE_TaskStrDup(doc->ExternalPrefix() + doc->NextExportFileName(extension));
  return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT CResourceItem::XItemSite::GetResourceFilePath(char** path) {
  METHOD_PROLOGUE(CResourceItem, ItemSite)
  CResourceShellDoc* doc = pThis->GetShellDoc();
  if (!path) return E_POINTER;
  *path = RE_TaskStrDup(doc ? doc->GetPathName() : CString());
  return *path ? S_OK : E_OUTOFMEMORY;
}

HRESULT CResourceItem::XItemSite::FindEditorDocument(RE_IResourceID* id, const CLSID* editor, RE_IResourceEditorDoc** out) {
  METHOD_PROLOGUE(CResourceItem, ItemSite)
  CResourceShellDoc* doc = pThis->GetShellDoc();
  for (CResourceItem* item : doc ? doc->ResourceItems() : std::vector<CResourceItem*>{}) {
    if (!editor || std::memcmp(&item->GetResourceType()->GetCLSID(), editor, sizeof(CLSID)) != 0) continue;
    if (id && item->GetResourceID() != id) continue;
    if (out) *out = item->GetEditorDoc();
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT CResourceItem::XItemSite::GetMemoryFlagsText(WORD flags, char** text) {
  if (!text) return E_POINTER;
  *text = RE_TaskStrDup(atelier::GetMemoryFlagsText(flags));
  return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT CResourceItem::XItemSite::ReturnFocus() {
  METHOD_PROLOGUE(CResourceItem, ItemSite)
  if (HWND view = pThis->GetItemWindow()) ::SetFocus(view);
  return S_OK;
}

HRESULT CResourceItem::XItemSite::GetResourceTypeText(char** text) {
  METHOD_PROLOGUE(CResourceItem, ItemSite)
  if (!text) return E_POINTER;
  *text = RE_TaskStrDup(SdTypeText(pThis->m_pType->GetType()));
  return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT CResourceItem::XItemSite::ActivateItem() {
  METHOD_PROLOGUE(CResourceItem, ItemSite)
  CResourceShellDoc* doc = pThis->GetShellDoc();
  POSITION pos = doc ? doc->GetFirstViewPosition() : nullptr;
  while (pos)
    if (auto* view = DYNAMIC_DOWNCAST(CResourceShellView, doc->GetNextView(pos))) return view->EditItem(pThis);
  return E_FAIL;
}

HRESULT CResourceItem::XItemSite::Is32Bit() {
  METHOD_PROLOGUE(CResourceItem, ItemSite)
  CResourceShellDoc* doc = pThis->GetShellDoc();
  return doc && doc->IsWin32() ? S_OK : S_FALSE;
}

HRESULT CResourceItem::XItemSite::IsExtendedFormat() {
  METHOD_PROLOGUE(CResourceItem, ItemSite)
  CResourceShellDoc* doc = pThis->GetShellDoc();
  return doc && doc->IsWin95() ? S_OK : S_FALSE;
}

HRESULT CResourceItem::XItemSite::RequireExtendedFormat() {
  METHOD_PROLOGUE(CResourceItem, ItemSite)
  if (CResourceShellDoc* doc = pThis->GetShellDoc()) doc->ForceWin95();
  return S_OK;
}

HRESULT CResourceItem::XItemSite::GetResourceDirectory(char** directory) {
  METHOD_PROLOGUE(CResourceItem, ItemSite)
  CResourceShellDoc* doc = pThis->GetShellDoc();
  if (!directory) return E_POINTER;
  *directory = RE_TaskStrDup(doc ? doc->GetResourceDirectory() : CString());
  return *directory ? S_OK : E_OUTOFMEMORY;
}

HWND CResourceItem::XItemSite::GetViewWindow() {
  METHOD_PROLOGUE(CResourceItem, ItemSite)
  return pThis->GetItemWindow();
}

// ---- Document ----

IMPLEMENT_DYNAMIC(CResourceShellDoc, COleDocument)

CResourceShellDoc::CResourceShellDoc() { m_types.CreateStandardTypes(); }

CResourceShellDoc::~CResourceShellDoc() = default;

void CResourceShellDoc::ForceWin95() {
  if (m_nPlatform == 211) AfxMessageBox(IDS_WIN95_DETECTED, MB_OK);
  m_nPlatform = 212;
}

std::vector<CResourceItem*> CResourceShellDoc::ResourceItems() const {
  std::vector<CResourceItem*> out;
  POSITION pos = GetStartPosition();
  while (pos)
    if (auto* item = DYNAMIC_DOWNCAST(CResourceItem, GetNextItem(pos))) out.push_back(item);
  return out;
}

CString CResourceShellDoc::NextExportFileName(const char* extension) {
  CString name;
  name.Format("FILE%04u%s", m_nFileCounter++, extension ? extension : "");
  return name;
}

// The name the resource's symbol gives (or the numbered form), unused by the other items.
BOOL CResourceShellDoc::MakeItemExportFileName(CResourceItem* item, const char* extension, CString& out) {
  out = item ? item->DefaultFileName(extension) : NextExportFileName(extension);
  return TRUE;
}

CString CResourceShellDoc::GetResourceDirectory() const {
  CString path = GetPathName();
  int slash = path.ReverseFind('\\');
  if (slash >= 0) return path.Left(slash + 1);
  char dir[MAX_PATH] = {};
  DWORD n = GetCurrentDirectoryA(sizeof dir, dir);
  CString out(n > 0 && n < sizeof dir ? dir : "");
  if (!out.IsEmpty() && out[out.GetLength() - 1] != '\\') out += "\\";
  return out;
}

CString CResourceShellDoc::ExternalPrefix() const {
  DWORD attributes = GetFileAttributesA(GetResourceDirectory() + "RES");
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? CString("RES\\") : CString();
}

BOOL CResourceShellDoc::IsFileNameUsed(const CResourceItem* except, const char* name) const {
  for (CResourceItem* item : ResourceItems()) {
    if (item == except) continue;
    CString used;
    if (item->GetFileName(used) && used.CompareNoCase(name ? name : "") == 0) return TRUE;
  }
  return FALSE;
}

void CResourceShellDoc::SetTitle(LPCTSTR lpszTitle) {
  CString kind, title;
  DescribeFile(m_nFileKind, m_nPlatform, m_bMfcSupport, kind);
  AfxFormatString2(title, IDS_TITLE_WITH_KIND, lpszTitle ? lpszTitle : "", kind);
  COleDocument::SetTitle(title);
}

void CResourceShellDoc::CollectModified() {
  for (CResourceItem* item : ResourceItems())
    if (item->IsModified()) SetModifiedFlag(TRUE);
}

BOOL CResourceShellDoc::SaveModified() {
  CollectModified();
  if (!IsModified()) return TRUE;
  CString name = GetTitle();
  int bracket = name.Find('[');
  if (bracket >= 0) name = name.Left(bracket);
  name.TrimRight();  // the blank before the kind's bracket
  if (name.IsEmpty()) name.LoadString(AFX_IDS_UNTITLED);
  CString prompt;
  AfxFormatString1(prompt, AFX_IDP_ASK_TO_SAVE, name);
  switch (AfxMessageBox(prompt, MB_YESNOCANCEL, AFX_IDP_ASK_TO_SAVE)) {
    case IDCANCEL: return FALSE;
    case IDYES: return DoSave(GetPathName());
    default: return TRUE;
  }
}

CString CResourceShellDoc::ProposedFileName() const {
  CString title = GetTitle();
  int bracket = title.Find('[');
  if (bracket >= 0) title = title.Left(bracket);
  title = title.Left(8);
  int cut = title.FindOneOf(" #%;/\\");
  if (cut >= 0) title = title.Left(cut);
  CString ext;
  DefaultExtension(m_nFileKind, ext);
  return title + ext;
}

namespace {
constexpr UINT kTypeBox = 1136;  // the save dialog's file types
constexpr UINT kNameBox = 1152;  // and its file name
}  // namespace

CShellSaveDialog::CShellSaveDialog(CWnd* parent, LPCTSTR fileName)
    : CFileDialog(FALSE, nullptr, fileName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, nullptr, parent) {
  m_ofn.Flags &= ~static_cast<DWORD>(OFN_EXPLORER | OFN_SHOWHELP);
}

BOOL CShellSaveDialog::OnInitDialog() {
  Ctl3dSubclassDlg(m_hWnd, 0xFFFF);
  return CFileDialog::OnInitDialog();
}

BOOL CShellSaveDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const BOOL handled = CFileDialog::OnCommand(wParam, lParam);
  if (LOWORD(wParam) == kTypeBox && HIWORD(wParam) == CBN_SELCHANGE) TypeChanged();
  return handled;
}

// The chosen type's extension replaces the name's (the part from its last '.', not looking back
// past a '\\'), or is appended to a name without one; it is the dialog's default extension too.
void CShellSaveDialog::TypeChanged() {
  char type[128] = "";
  if (HWND box = ::GetDlgItem(m_hWnd, kTypeBox)) {
    const LRESULT at = ::SendMessageA(box, CB_GETCURSEL, 0, 0);
    if (at >= 0 && ::SendMessageA(box, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0) < static_cast<LRESULT>(sizeof type))
      ::SendMessageA(box, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(type));
  }
  CString extension;
  DefaultExtension(KindFromDescription(type), extension);
  m_strDefExt = extension.GetLength() > 1 ? extension.Mid(1) : CString();
  m_ofn.lpstrDefExt = m_strDefExt.IsEmpty() ? nullptr : static_cast<LPCTSTR>(m_strDefExt);
  CString name;
  GetDlgItemText(kNameBox, name);
  if (name.IsEmpty()) return;
  const int dot = name.ReverseFind('.');
  const int slash = name.ReverseFind('\\');
  if (dot > slash) name = name.Left(dot);
  SetDlgItemText(kNameBox, name + extension);
}

BOOL CResourceShellDoc::DoSave(LPCTSTR lpszPathName, BOOL bReplace) {
  int kind = m_nFileKind;
  CString name = lpszPathName ? lpszPathName : "";
  const bool given = !name.IsEmpty();
  if (!given) {
    CString proposed = GetPathName();
    if (proposed.IsEmpty() && bReplace) proposed = ProposedFileName();
    CString start = proposed;
    int slash = proposed.ReverseFind('\\');
    if (slash >= 0) {
      SetCurrentDirectoryA(proposed.Left(slash + 1));
      start = proposed.Mid(slash + 1);
    }
    CShellSaveDialog dialog(AfxGetMainWnd(), start);
    std::string filter;
    dialog.m_ofn.nMaxCustFilter = 0;
    BuildFilterForKind(kind, dialog.m_ofn, filter);
    dialog.m_ofn.nFilterIndex = 1;
    CString title;
    title.LoadString(bReplace ? AFX_IDS_SAVEFILE : 61444);  // "Save As" or "Save Copy As"
    dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() != IDOK) return FALSE;
    name = dialog.GetPathName();
    kind = KindFromFilterEntry(dialog.m_ofn);
    // A name ending in the extension of another kind of file: the kind it names when this save
    // offers it (a binary file named ".rc" is written as a script), else nothing is written.
    int named = 0;
    if (KindFromPath(name, &named) && named != kind) {
      const auto offered = [this](int k) {
        const bool scriptOrRes = m_nFileKind == kKindScript || m_nFileKind == kKindRes;
        return k == m_nFileKind || (scriptOrRes && (k == kKindScript || k == kKindRes));
      };
      if (!offered(named)) {
        CString message;
        message.Format("Cannot save as \"%s\": its extension is that of another kind of file (%s).\n"
                       "Choose a name that fits the file type \"%s\".",
                       static_cast<LPCTSTR>(name.Mid(name.ReverseFind('\\') + 1)), KindDescription(named),
                       KindDescription(kind));
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
      }
      kind = named;
    }
  }
  BeginWaitCursor();
  BOOL saved = FALSE;
  // Only a file this save made is removed after a failure (the writes leave an existing one whole).
  const bool existed = GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES;
  try {
    saved = SaveFile(name, kind);
  } catch (CException* e) {
    e->Delete();
  }
  EndWaitCursor();
  if (!saved) {
    if (!given && !existed) DeleteFileA(name);
    return FALSE;
  }
  if (bReplace && kind == m_nFileKind) {
    SetModifiedFlag(FALSE);
    if (m_nFileKind != kKindScript)
      for (CResourceItem* item : ResourceItems()) item->SetModified(FALSE);
    SetPathName(name, TRUE);
  }
  return TRUE;
}

BOOL CResourceShellDoc::LoadExecutable(LPCTSTR path) {
  auto bytes = ReadWholeFile(path);
  if (!bytes) {
    AfxMessageBox(CString(bytes.error().message.c_str()), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  std::unique_ptr<CResourceFile> file;
  if (IsNEExecutable(bytes.value()))
    file = std::make_unique<CNEResourceFile>();
  else
    file = std::make_unique<CPEResourceFile>();
  if (!LoadResourceFile(std::move(file), path)) return FALSE;
  // Every save writes the resources into the program as it was read.
  m_programBytes = std::move(bytes).value();
  RememberFileAsRead(m_programBytes);
  return TRUE;
}

void CResourceShellDoc::RememberFileAsRead(std::vector<uint8_t> bytes) {
  m_writtenAsRead = PackResources(true);
  m_fileAsRead = std::move(bytes);
}

atelier::CResourceProgress StatusProgress(UINT messageId) {
  CString message;
  message.LoadString(messageId);
  return atelier::CResourceProgress(
      [](const std::string& text) {
        CWnd* main = AfxGetMainWnd();
        if (!main || !main->m_hWnd) return;
        main->SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (CWnd* bar = main->GetDlgItem(AFX_IDW_STATUS_BAR)) bar->UpdateWindow();
      },
      static_cast<LPCTSTR>(message));
}

BOOL CResourceShellDoc::LoadResFile(LPCTSTR path) {
  if (!LoadResourceFile(std::make_unique<CResFile>(), path)) return FALSE;
  auto bytes = ReadWholeFile(path);
  if (bytes) RememberFileAsRead(std::move(bytes).value());
  return TRUE;
}

BOOL CResourceShellDoc::LoadResourceFile(std::unique_ptr<CResourceFile> file, LPCTSTR path) {
  auto r = file->OpenForRead(path);
  if (r) r = file->Load();
  if (!r) {
    AfxMessageBox(CString(r.error().message.c_str()), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  if (auto* pe = dynamic_cast<CPEResourceFile*>(file.get()); pe && pe->HadNoResources())
    AfxMessageBox("Warning: the file contains no resources", MB_OK | MB_ICONINFORMATION);
  // The platform asked for holds for a file of its bitness (Windows 95 stays Windows 95), and
  // is set before the editors read the resources: an extended resource then raises a document
  // opened for Windows NT only, with its warning, never one opened for Windows 95.
  m_nPlatform = PlatformFromBitness(m_nPlatform, file->Is32());
  atelier::CResourceProgress progress = StatusProgress(IDS_LOADING_RESOURCE);
  for (CResourceEntry* e : file->EditEntries()) {
    progress.Step(e->type, e->name);
    CResourceType* type = m_types.TypeFor(e->type);
    CResourceItem* item = type->CreateItem(this);
    if (!item->HasEditor()) {
      item->Delete();
      AfxMessageBox(IDS_LOAD_FAILED, MB_OK);
      return FALSE;
    }
    item->SetName(e->name);
    AttachResourceID(item, e->name);
    std::vector<uint8_t> bytes = StreamBytes(e->data);
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) AfxThrowMemoryException();
    ULONG written = 0;
    if (!bytes.empty()) stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    HRESULT hr = item->LoadResData(stream, static_cast<DWORD>(bytes.size()), nullptr);
    stream->Release();
    if (FAILED(hr)) {
      AfxMessageBox(IDS_LOAD_FAILED, MB_OK);
      return FALSE;
    }
    item->SetMemoryFlags(e->memoryFlags);
    item->SetModified(FALSE);
  }
  SetPathName(path, FALSE);
  SetModifiedFlag(FALSE);
  return TRUE;
}

RU_CNameOrOrdinal CResourceShellDoc::StoredNameOf(const CResourceItem* item) {
  // A type whose one resource has a fixed name (the string table) keeps the container's name.
  CString fixed;
  if (item->GetResourceType() && item->GetResourceType()->GetFixedItemName(fixed))
    return item->GetName().GetOrdinal() == -1 && !item->GetName().HasName() ? RU_CNameOrOrdinal(1) : item->GetName();
  RE_IResourceID* id = item->GetResourceID();
  if (!id) return item->GetName();
  if (id->GetKind() == RE_IDKIND_STRING) {
    char* text = nullptr;
    RU_CNameOrOrdinal name = item->GetName();
    if (id->GetName(&text) == S_OK && text) name = RU_CNameOrOrdinal::Named(text);
    RE_TaskFree(text);
    return name;
  }
  return RU_CNameOrOrdinal(static_cast<int>(id->GetValue()));
}

BOOL CResourceShellDoc::GiveResources(CResourceFile& out, bool quiet) {
  if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd) main->SendMessage(WM_SETMESSAGESTRING, IDS_GETTING_RESOURCES, 0);
  CResourceProgress progress = StatusProgress(IDS_PREPARING_RESOURCE);
  for (CResourceType* type : m_types.Types()) {
    for (CResourceItem* item : type->Items()) {
      const RU_CNameOrOrdinal name = StoredNameOf(item);
      progress.Step(type->GetType(), name);
      IStream* stream = nullptr;
      if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) AfxThrowMemoryException();
      HRESULT hr = item->SaveResData(stream);
      std::vector<uint8_t> bytes = SUCCEEDED(hr) ? StreamBytes(stream) : std::vector<uint8_t>();
      stream->Release();
      if (FAILED(hr)) {
        if (!quiet) AfxMessageBox(IDS_SAVE_FAILED, MB_OK);
        return FALSE;
      }
      auto added = out.AddEditEntry(type->GetType(), name, bytes.data(), bytes.size(), item->GetMemoryFlags());
      if (!added) {
        if (!quiet) AfxMessageBox(CString(added.error().message.c_str()), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
      }
    }
  }
  return TRUE;
}

std::optional<std::vector<uint8_t>> CResourceShellDoc::PackResources(bool quiet) {
  // A container lives for one save: the editors' bytes go into a fresh one each time, so nothing
  // a previous save packed is written again or taken from under the open resources.
  std::unique_ptr<CResourceFile> file;
  auto fail = [quiet](const std::string& message) {
    if (!quiet) AfxMessageBox(CString(message.c_str()), MB_OK | MB_ICONEXCLAMATION);
    return std::optional<std::vector<uint8_t>>();
  };
  if (m_nFileKind == kKindExe) {
    if (IsNEExecutable(m_programBytes))
      file = std::make_unique<CNEResourceFile>();
    else
      file = std::make_unique<CPEResourceFile>();
    if (auto r = file->OpenFromBytes(m_programBytes); !r) return fail(r.error().message);
  } else {
    file = std::make_unique<CResFile>();
    file->Set32(IsWin32() != FALSE);
    if (!file->CreateStorage()) return fail("Out of memory");
  }
  if (!GiveResources(*file, quiet)) return std::nullopt;
  auto bytes = file->SaveToBytes();
  if (!bytes) return fail(bytes.error().message);
  return std::move(bytes).value();
}

BOOL CResourceShellDoc::SaveResFile(LPCTSTR path) {
  std::optional<std::vector<uint8_t>> bytes = PackResources(false);
  if (!bytes) return FALSE;
  // Nothing changed since the file was read: it is written as it was read.
  const std::vector<uint8_t>& out = m_writtenAsRead && m_fileAsRead && *bytes == *m_writtenAsRead ? *m_fileAsRead : *bytes;
  if (auto r = ReplaceFileSafely(static_cast<LPCTSTR>(path), out); !r) {
    AfxMessageBox(CString(r.error().message.c_str()), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  // The names the file now holds are the items' own.
  for (CResourceItem* item : ResourceItems()) {
    item->SetName(StoredNameOf(item));
    item->SetModified(FALSE);
  }
  SetModifiedFlag(FALSE);
  return TRUE;
}

// ---- View ----

IMPLEMENT_DYNAMIC(CResourceShellView, CView)

BEGIN_MESSAGE_MAP(CResourceShellView, CView)
  ON_WM_SETFOCUS()
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_COMMAND(ID_CLOSE_EDITING, OnCloseEditing)
END_MESSAGE_MAP()

HRESULT CResourceShellView::EditItem(CResourceItem* item) {
  if (!item || !item->HasEditor()) return E_FAIL;
  if (!item->CanEdit()) return S_FALSE;
  item->Activate(OLEIVERB_SHOW, this);
  return item->IsInPlaceActive() ? S_OK : E_FAIL;
}

void CResourceShellView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) {
  if (lHint == 0) CView::OnUpdate(pSender, lHint, pHint);
}

void CResourceShellView::OnDraw(CDC* pDC) {
  const CRect& r = m_rectItem;
  const int w = r.Width(), h = r.Height();
  CBrush black(RGB(0, 0, 0)), grey(RGB(128, 128, 128)), white(RGB(255, 255, 255));
  CBrush* old = pDC->SelectObject(&black);
  pDC->PatBlt(r.left - 1, r.top - 1, 1, h, PATCOPY);
  pDC->PatBlt(r.left - 1, r.top - 1, w, 1, PATCOPY);
  pDC->SelectObject(&grey);
  pDC->PatBlt(r.left - 2, r.top - 2, 1, h + 2, PATCOPY);
  pDC->PatBlt(r.left - 2, r.top - 2, w + 2, 1, PATCOPY);
  pDC->SelectObject(&white);
  pDC->PatBlt(r.right, r.top - 2, 1, h + 2, PATCOPY);
  pDC->PatBlt(r.left - 2, r.bottom, w + 3, 1, PATCOPY);
  pDC->SelectObject(old);
}

void CResourceShellView::OnSetFocus(CWnd* pOldWnd) {
  auto* doc = static_cast<COleDocument*>(GetDocument());
  COleClientItem* item = doc ? doc->GetInPlaceActiveItem(this) : nullptr;
  if (item && item->GetItemState() == COleClientItem::activeUIState) {
    if (item->m_hWndServer) {
      ::SetFocus(item->m_hWndServer);
      return;
    }
  }
  SetFocusToContent(pOldWnd);
}

BOOL CResourceShellView::PreCreateWindow(CREATESTRUCT& cs) {
  if (!CView::PreCreateWindow(cs)) return FALSE;
  cs.style |= WS_CLIPCHILDREN;
  return TRUE;
}

void CResourceShellView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  if (nType == SIZE_MINIMIZED) return;
  Layout(cx, cy);
  auto* doc = static_cast<COleDocument*>(GetDocument());
  if (COleClientItem* item = doc ? doc->GetInPlaceActiveItem(this) : nullptr) item->SetItemRects();
}

BOOL CResourceShellView::OnEraseBkgnd(CDC* pDC) {
  CRect r;
  GetClientRect(&r);
  pDC->FillSolidRect(&r, RGB(192, 192, 192));
  return TRUE;
}

void CResourceShellView::OnCloseEditing() {
  auto* doc = static_cast<COleDocument*>(GetDocument());
  if (COleClientItem* item = doc ? doc->GetInPlaceActiveItem(this) : nullptr) item->Close(OLECLOSE_SAVEIFDIRTY);
}

}  // namespace atelier
