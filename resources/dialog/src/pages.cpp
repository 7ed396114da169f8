// The dialog editor's property pages and the property object of its controls.
#include "pages.h"

#include "customctl.h"

#include <groundwork/hexview.h>
#include <oleglue/oleglue.h>
#include <sundries/optioncombo.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "editor.h"
#include "paneler/styles.h"

namespace pm = paneler;

namespace {

constexpr int kTextEdit = 12019, kHelpEdit = 12099, kClassEdit = 12024, kXEdit = 12100, kYEdit = 12101;
constexpr int kMenuCombo = 12022, kImageCombo = 12021, kChoicesEdit = 12125;
constexpr int kCustomStyle = 12121, kCustomTitle = 12122;
constexpr int kUserClassEdit = 12118, kStyleBitsEdit = 12119, kSizeEdit = 12126, kDataPlace = 12127;
constexpr UINT kMaxDataSize = 1024;
constexpr UINT kRefuseSize = 0x7FFF;  // the page's own note: show message 762 now
constexpr int kFontSize = 12075, kFontFace = 12076, kSetFont = 12073, kResetFont = 12074, kLook3D = 12102;
// The menu editor, whose resources the dialog's Menu list offers.
// {6DF47E20-1BC3-101B-AFE9-04021C007002}
constexpr CLSID kMenuEditor = {0x6df47e20, 0x1bc3, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};
// The icon editor, whose resources an icon picture's Image list offers.
// {71C92480-162B-101B-AFE9-04021C007002}
constexpr CLSID kIconEditor = {0x71c92480, 0x162b, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};

// An ID object of the resource file as the model's ID.
pm::ResourceId ModelId(RE_IResourceID* id) {
  pm::ResourceId out;
  out.kind = static_cast<int>(id->GetKind());
  out.value = static_cast<int>(id->GetValue());
  char* name = nullptr;
  if (out.kind != RE_IDKIND_NUMBER && id->GetName(&name) == S_OK && name) out.name = name;
  RE_TaskFree(name);
  return out;
}

// A style typed as exactly eight hexadecimal digits.
bool ParseStyleBits(const char* text, uint32_t& style) {
  uint32_t value = 0;
  int digits = 0;
  for (const char* p = text; *p; ++p, ++digits) {
    const char c = *p;
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else return false;
    value = value << 4 | static_cast<uint32_t>(v);
  }
  if (digits != 8) return false;
  style = value;
  return true;
}

// Every option combo box of the pages; each takes its entries from the CBLIST of its id.
constexpr int kOptionCombos[] = {12089, 12090, 12091, 12092, 12093, 12094, 12095, 12096, 12097,
                                 12141, 12142, 12144, 12165, 13032, 13037, 13046, 13050};

}  // namespace

// ---- The creation data's hex view ----

// The bytes of a control's creation data, 8 a line, over a stream of their own; an edited byte
// goes straight into the control's data. The page owns the view.
class CExtraDataView : public CHexView {
 public:
  CExtraDataView() : CHexView(8) { CreateStreamOnHGlobal(nullptr, TRUE, &m_pStream); }
  ~CExtraDataView() override {
    if (m_pStream) m_pStream->Release();
  }
  // The view shows the element's creation data from now on.
  void Show(CDialogEditorDoc* doc, pm::CDialogItem* item) {
    m_pDoc = doc;
    m_pItem = item;
    if (!m_pStream) return;
    const std::vector<uint8_t>& bytes = item->CreationData().bytes();
    ULARGE_INTEGER zero{};
    m_pStream->SetSize(zero);
    LARGE_INTEGER start{};
    m_pStream->Seek(start, STREAM_SEEK_SET, nullptr);
    ULONG written = 0;
    if (!bytes.empty()) m_pStream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    m_caret.Clamp(static_cast<int>(bytes.size()));
    if (m_hWnd) {
      OnUpdate(nullptr, HINT_HEX_LENGTH, nullptr);
      Invalidate();
    }
  }
  void GetStream(COleStreamFile& file) override {
    if (m_pStream) file.Attach(m_pStream);  // lent: the view detaches it again
  }
  void OnByteChanged(int index, BYTE value) override { SetByte(index, value); }
  // An edited byte written into the element's data; not an undo step.
  void SetByte(int index, BYTE value) {
    if (!m_pItem || !m_pDoc) return;
    std::vector<uint8_t>& bytes = m_pItem->CreationData().bytes();
    if (index < 0 || static_cast<size_t>(index) >= bytes.size()) return;
    bytes[static_cast<size_t>(index)] = value;
    m_pDoc->ResourceEdited();
  }

 protected:
  void PostNcDestroy() override {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_GETDLGCODE) return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTARROWS;
    return CHexView::WindowProc(message, wParam, lParam);
  }

 private:
  IStream* m_pStream = nullptr;
  CDialogEditorDoc* m_pDoc = nullptr;
  pm::CDialogItem* m_pItem = nullptr;
};

// ---- The pages ----

CItemFormView::CItemFormView(UINT templateId, UINT captionId) : RE_CStdPropertyPage(templateId, captionId) {}
CItemFormView::~CItemFormView() {
  if (m_pExtraView && m_pExtraView->m_hWnd && !::IsWindow(m_pExtraView->m_hWnd)) m_pExtraView->Detach();
  // A combo whose window went with an earlier page window is only let go.
  for (auto& combo : m_combos)
    if (combo->m_hWnd && !::IsWindow(combo->m_hWnd)) combo->Detach();
}

BOOL CItemFormView::InitialUpdate() {
  // The option combos of this template, before the page's first exchange: those of an earlier
  // window of the page let go, those of this window kept.
  for (auto it = m_combos.begin(); it != m_combos.end();) {
    if ((*it)->m_hWnd && ::IsWindow((*it)->m_hWnd) && ::GetParent((*it)->m_hWnd) == m_hWnd) {
      ++it;
      continue;
    }
    (*it)->Detach();
    it = m_combos.erase(it);
  }
  for (int id : kOptionCombos) {
    if (!GetDlgItem(id) || Combo(id)) continue;
    auto combo = std::make_unique<RE_OptionsComboBox>();
    if (combo->Init(this, static_cast<UINT>(id))) m_combos.push_back(std::move(combo));
  }
  if (CWnd* place = GetDlgItem(kDataPlace)) {
    // The hex view over the place the template keeps for it, in this window of the page.
    if (m_pExtraView && m_pExtraView->m_hWnd && !::IsWindow(m_pExtraView->m_hWnd)) m_pExtraView->Detach();
    if (!m_pExtraView) m_pExtraView = std::make_unique<CExtraDataView>();
    if (!m_pExtraView->m_hWnd) {
      CRect r;
      place->GetWindowRect(&r);
      ScreenToClient(&r);
      r.DeflateRect(2, 2);
      place->ShowWindow(SW_HIDE);  // only its place is wanted
      if (m_pExtraView->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP, r, this, 0, nullptr))
        m_pExtraView->OnInitialUpdate();
    }
  }
  return RE_CStdPropertyPage::InitialUpdate();
}

BOOL CItemFormView::GetDataSize(UINT& size) {
  CString text;
  GetDlgItemText(kSizeEdit, text);
  const char* p = static_cast<const char*>(text);
  while (*p == ' ') ++p;
  UINT value = 0;
  int digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
    value = value * 10 + static_cast<UINT>(*p - '0');
    if (value > kMaxDataSize) return FALSE;
  }
  while (*p == ' ') ++p;
  if (!digits || *p) return FALSE;
  size = value;
  return TRUE;
}

// The data cut or lengthened with zeros to `size` bytes, none at 0; not an undo step.
void CItemFormView::SetDataSize(UINT size) {
  std::vector<uint8_t> bytes = m_pItem->CreationData().bytes();
  if (bytes.size() == size) return;
  bytes.resize(size, 0);
  m_pDoc->SetItemCreationData(m_pItem, bytes);
  if (m_pExtraView) m_pExtraView->Show(m_pDoc, m_pItem);
}

// Message 762, the field given the focus with its text selected.
void CItemFormView::RefuseDataSize() {
  AfxMessageBox(762, MB_OK | MB_ICONEXCLAMATION);
  if (CWnd* edit = GetDlgItem(kSizeEdit)) {
    edit->SetFocus();
    edit->SendMessage(EM_SETSEL, 0, -1);
  }
}

void CItemFormView::OnSizeKillFocus() {
  if (m_bCheckingSize || !m_pItem || !m_pDoc) return;
  UINT size = 0;
  if (GetDataSize(size)) {
    SetDataSize(size);
    return;
  }
  // Not while a mouse button is down or another program is active: a click elsewhere brings no
  // box (the next save still refuses the size). The box comes once the focus has moved.
  DWORD process = 0;
  HWND foreground = ::GetForegroundWindow();
  if (foreground) ::GetWindowThreadProcessId(foreground, &process);
  const bool buttons = ::GetKeyState(VK_LBUTTON) < 0 || ::GetKeyState(VK_RBUTTON) < 0 || ::GetKeyState(VK_MBUTTON) < 0;
  if (!buttons && foreground && process == ::GetCurrentProcessId())
    PostMessage(WM_COMMAND, MAKEWPARAM(kSizeEdit, kRefuseSize), 0);
}

RE_OptionsComboBox* CItemFormView::Combo(int id) const {
  for (const auto& c : m_combos)
    if (c->m_hWnd && ::GetDlgCtrlID(c->m_hWnd) == id) return c.get();
  return nullptr;
}

void CItemFormView::ShowStyles() {
  pm::PageStyleView v = pm::PageStylesOf(m_pItem->GetTemplate(), m_pItem->GetStyle(), m_pItem->GetExStyle());
  for (const pm::PageCheck& c : v.checks) {
    CWnd* control = GetDlgItem(c.id);
    if (!control) continue;
    CheckDlgButton(c.id, c.checked ? BST_CHECKED : BST_UNCHECKED);
    control->EnableWindow(c.enabled);
  }
  for (const pm::PageChoice& c : v.choices) {
    RE_OptionsComboBox* combo = Combo(c.comboId);
    if (!combo) continue;
    combo->EnableWindow(c.enabled);
    if (c.enabled && c.itemId) combo->SelectValue(static_cast<WORD>(c.itemId));
    if (!c.enabled) combo->SetCurSel(-1);
  }
}

void CItemFormView::DoDataExchange(CDataExchange* pDX) {
  RE_CStdPropertyPage::DoDataExchange(pDX);
  if (!m_pItem || !m_pDoc) return;
  const bool extended = m_pDoc->IsExtendedFormat() != FALSE;
  CWnd* help = GetDlgItem(kHelpEdit);
  if (!pDX->m_bSaveAndValidate) {
    m_bLoading = true;
    if (GetDlgItem(kTextEdit)) {
      // Set only when it differs: a refresh while the user types keeps the caret where it is.
      CString shown;
      GetDlgItemText(kTextEdit, shown);
      if (m_pItem->GetText() != static_cast<const char*>(shown)) SetDlgItemText(kTextEdit, m_pItem->GetText().c_str());
    }
    if (help) {
      // Help IDs belong to the extended format; elsewhere the field shows "N/A".
      help->EnableWindow(extended);
      if (extended) {
        SetDlgItemInt(kHelpEdit, m_pItem->GetHelpID(), FALSE);
      } else {
        SetDlgItemText(kHelpEdit, "N/A");
      }
    }
    if (m_pItem->IsDialog() && GetDlgItem(kClassEdit)) {
      SetDlgItemText(kClassEdit, m_pDoc->Model().dialogClass.c_str());
      SetDlgItemInt(kXEdit, static_cast<UINT>(m_pDoc->Model().dialogX), TRUE);
      SetDlgItemInt(kYEdit, static_cast<UINT>(m_pDoc->Model().dialogY), TRUE);
    }
    if (m_pItem->IsDialog() && GetDlgItem(kMenuCombo)) ShowResources(kMenuCombo, kMenuEditor, m_pDoc->Model().menuId);
    if (!m_pItem->IsDialog() && GetDlgItem(kImageCombo)) ShowImages();
    if (GetDlgItem(kCustomTitle) && m_pItem->GetTemplate() && m_pItem->GetTemplate()->customInfo())
      SetDlgItemText(kCustomTitle, m_pItem->GetTemplate()->customInfo()->title.c_str());
    if (GetDlgItem(kUserClassEdit)) {
      SetDlgItemText(kUserClassEdit, m_pItem->GetClassName().c_str());
      char bits[16];
      std::snprintf(bits, sizeof bits, "%08lX", static_cast<unsigned long>(m_pItem->GetStyle()));
      SetDlgItemText(kStyleBitsEdit, bits);
    }
    if (GetDlgItem(kSizeEdit)) {
      if (m_pExtraView) m_pExtraView->Show(m_pDoc, m_pItem);
      SetDlgItemInt(kSizeEdit, static_cast<UINT>(m_pItem->CreationData().GetSize()), FALSE);
    }
    if (GetDlgItem(kChoicesEdit)) {
      SetDlgItemText(kChoicesEdit, m_pItem->GetChoicesText(ChoicesMessage()).c_str());
      m_bChoicesChanged = false;
    }
    if (m_pItem->IsDialog() && GetDlgItem(kFontFace)) {
      // The dialog's font, "System" for the system font, and its 3-D look.
      const pm::CDialogDoc& m = m_pDoc->Model();
      SetDlgItemText(kFontFace, m.pointSize ? m.face.c_str() : "System");
      SetDlgItemText(kFontSize, m.pointSize ? std::to_string(m.pointSize).c_str() : "");
      CheckDlgButton(kLook3D, m.use3D ? BST_CHECKED : BST_UNCHECKED);
    }
    ShowStyles();
    m_bLoading = false;
    return;
  }
  if (m_pItem->IsDialog() && GetDlgItem(kClassEdit)) {
    // The class name and the position, each an undoable change when it changed.
    int x = m_pDoc->Model().dialogX, y = m_pDoc->Model().dialogY;
    DDX_Text(pDX, kXEdit, x);
    DDX_Text(pDX, kYEdit, y);
    CString name;
    GetDlgItemText(kClassEdit, name);
    m_pDoc->SetDialogClassName(static_cast<const char*>(name));
    m_pDoc->SetDialogPos(x, y);
  }
  if (GetDlgItem(kUserClassEdit)) {
    // The style is checked before anything is applied: a bad one changes nothing.
    CString bitsText, cls;
    GetDlgItemText(kStyleBitsEdit, bitsText);
    uint32_t style = 0;
    if (!ParseStyleBits(static_cast<const char*>(bitsText), style)) {
      AfxMessageBox(755, MB_OK | MB_ICONEXCLAMATION);
      pDX->PrepareEditCtrl(kStyleBitsEdit);
      pDX->Fail();
    }
    GetDlgItemText(kUserClassEdit, cls);
    m_pDoc->SetItemClassName(m_pItem, static_cast<const char*>(cls));
    m_pDoc->SetItemStyleBits(m_pItem, style);
  }
  if (GetDlgItem(kSizeEdit)) {
    UINT size = 0;
    if (!GetDataSize(size)) {
      m_bCheckingSize = true;
      RefuseDataSize();
      m_bCheckingSize = false;
      pDX->Fail();
    }
    SetDataSize(size);
  }
  if (GetDlgItem(kChoicesEdit) && m_bChoicesChanged) {
    // The choices, one a line, as one undoable change.
    m_bChoicesChanged = false;
    CString text;
    GetDlgItemText(kChoicesEdit, text);
    m_pDoc->SetItemChoices(m_pItem, ChoicesMessage(), static_cast<const char*>(text));
  }
  if (help && extended) {
    UINT value = m_pItem->GetHelpID();
    DDX_Text(pDX, kHelpEdit, value);
    m_pDoc->SetItemHelpID(m_pItem, value);
  }
}

// The shell lists the file's resources of an editor ("[none]" first, each entry's data its ID
// object); the element's own is selected, or added as a last entry when the file has no resource
// of that ID. The element names its resource by a model ID, not by one of the shell's ID objects,
// so the entry is found here.
void CItemFormView::ShowResources(int comboId, const CLSID& editor, const std::optional<pm::ResourceId>& current) {
  int& own = m_ownEntries[comboId];
  own = -1;
  RE_IResourceItemSite* site = m_pDoc->GetSite();
  CWnd* combo = GetDlgItem(comboId);
  if (!site || !combo) return;
  HWND h = combo->m_hWnd;
  site->FillResourceCombo(h, &editor, nullptr);
  const int count = static_cast<int>(::SendMessageA(h, CB_GETCOUNT, 0, 0));
  int selected = -1;
  for (int i = 0; i < count && selected < 0; ++i) {
    auto* id = reinterpret_cast<RE_IResourceID*>(::SendMessageA(h, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
    if (!id) {
      if (!current) selected = i;
      continue;
    }
    if (current && ModelId(id).ScriptName() == current->ScriptName()) selected = i;
  }
  if (selected < 0 && current) {
    const std::string text = current->kind == RE_IDKIND_STRING ? "\"" + current->name + "\"" : current->ScriptName();
    selected = static_cast<int>(::SendMessageA(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    if (selected >= 0) ::SendMessageA(h, CB_SETITEMDATA, static_cast<WPARAM>(selected), 0);
    own = selected;
  }
  ::SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// The resource chosen in a list ShowResources filled: FALSE when nothing new was chosen.
BOOL CItemFormView::ChosenResource(int comboId, std::optional<pm::ResourceId>& chosen) {
  RE_IResourceItemSite* site = m_pDoc->GetSite();
  CWnd* combo = GetDlgItem(comboId);
  if (!site || !combo) return FALSE;
  const int at = static_cast<int>(::SendMessageA(combo->m_hWnd, CB_GETCURSEL, 0, 0));
  auto own = m_ownEntries.find(comboId);
  if (at < 0 || (own != m_ownEntries.end() && at == own->second)) return FALSE;  // the element's own again
  RE_IResourceID* id = nullptr;
  if (site->GetComboResource(combo->m_hWnd, &id) != S_OK) return FALSE;
  chosen = id ? std::optional<pm::ResourceId>(ModelId(id)) : std::nullopt;
  return TRUE;
}

// The initialisation message a list box's or combo box's choices are sent with.
uint32_t CItemFormView::ChoicesMessage() const {
  return m_pItem->GetTemplate() && m_pItem->GetTemplate()->kind() == pm::Kind::ComboBox ? 0x0403 : 0x0401;
}

void CItemFormView::ShowImages() {
  // Only an icon picture names an image.
  CWnd* combo = GetDlgItem(kImageCombo);
  const bool image = m_pItem->GetTemplate() && m_pItem->GetTemplate()->HasImageText(m_pItem->GetStyle());
  combo->EnableWindow(image);
  if (!image) {
    combo->SendMessage(CB_RESETCONTENT);
    return;
  }
  std::optional<pm::ResourceId> current;
  if (const pm::ResourceId* id = m_pItem->GetImageID()) current = *id;
  ShowResources(kImageCombo, kIconEditor, current);
}

BOOL CItemFormView::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (m_pItem && m_pDoc && !m_bLoading) {
    if (id == kTextEdit && code == EN_CHANGE) {
      // The caption follows each keystroke.
      CString text;
      GetDlgItemText(kTextEdit, text);
      m_pDoc->SetItemText(m_pItem, static_cast<const char*>(text));
      return TRUE;
    }
    if (id == kSizeEdit && code == EN_KILLFOCUS) {
      OnSizeKillFocus();
      return TRUE;
    }
    if (id == kSizeEdit && code == kRefuseSize) {
      m_bCheckingSize = true;
      RefuseDataSize();
      m_bCheckingSize = false;
      return TRUE;
    }
    if (id == kChoicesEdit && code == EN_CHANGE) {
      m_bChoicesChanged = true;
      return TRUE;
    }
    std::optional<pm::ResourceId> chosen;
    if (id == kMenuCombo && code == CBN_SELCHANGE && m_pItem->IsDialog()) {
      if (ChosenResource(kMenuCombo, chosen)) m_pDoc->SetDialogMenu(chosen);
      return TRUE;
    }
    if (id == kImageCombo && code == CBN_SELCHANGE && !m_pItem->IsDialog()) {
      if (ChosenResource(kImageCombo, chosen)) m_pDoc->SetItemImage(m_pItem, chosen);
      return TRUE;
    }
    if (code == BN_CLICKED && m_pItem->IsDialog()) {
      // The Look page's font buttons and 3-D look; the page follows through the document.
      switch (id) {
        case kSetFont: m_pDoc->ChooseDialogFont(); return TRUE;
        case kResetFont: m_pDoc->ResetDialogFont(); return TRUE;
        case kLook3D: m_pDoc->Set3DLook(IsDlgButtonChecked(kLook3D) == BST_CHECKED); return TRUE;
        default: break;
      }
    }
    if (code == BN_CLICKED && id == kCustomStyle) {
      RunCustomStyleDialog(m_pDoc, this, m_pItem);
      return TRUE;
    }
    if (code == BN_CLICKED) {
      const bool checked = GetDlgItem(id) && IsDlgButtonChecked(id) == BST_CHECKED;
      if (m_pDoc->ApplyPageCommand(m_pItem, id, checked)) return TRUE;
    }
  }
  return RE_CStdPropertyPage::OnCommand(wParam, lParam);
}

// ---- The property object of a control ----

BEGIN_INTERFACE_MAP(CItemProperties, CCmdTarget)
  INTERFACE_PART(CItemProperties, IID_RE_IPropertyObject, Object)
END_INTERFACE_MAP()
IMPLEMENT_INTERFACE_PART_UNKNOWN(CItemProperties, Object)

void CItemProperties::Take(RE_IResourceID* id) {
  if (id == m_pID) return;
  if (m_pID) {
    m_pID->RemoveUser(&m_xObject);
    m_pID->Release();
  }
  m_pID = id;
  if (m_pID) {
    m_pID->AddRef();
    m_pID->AddUser(&m_xObject);
  }
}

// The control's ID as the file's dictionary holds it.
RE_IResourceID* CItemProperties::XObject::GetResourceID() {
  METHOD_PROLOGUE(CItemProperties, Object)
  if (!pThis->m_pDoc) return nullptr;
  RE_IResourceIDDictionary* dictionary = pThis->m_pDoc->GetIDDictionary();
  const pm::ResourceId* id = pThis->m_pItem->GetID();
  if (!dictionary || !id) {
    pThis->Take(nullptr);
    return nullptr;
  }
  pThis->Take(dictionary->FindOrAdd(static_cast<ULONG>(id->kind), id->name.c_str(), id->value));
  return pThis->m_pID;
}

HRESULT CItemProperties::XObject::GetCaption(char** caption) {
  METHOD_PROLOGUE(CItemProperties, Object)
  if (!caption) return E_POINTER;
  *caption = RE_TaskStrDup(pThis->m_pItem ? pThis->m_pItem->GetPropertyCaption().c_str() : "");
  return *caption ? S_OK : E_OUTOFMEMORY;
}

HRESULT CItemProperties::XObject::SetResourceID(RE_IResourceID* id) {
  METHOD_PROLOGUE(CItemProperties, Object)
  if (!id) return E_INVALIDARG;
  if (!pThis->m_pDoc) return E_FAIL;
  pThis->m_pDoc->SetItemID(pThis->m_pItem, ModelId(id));
  return S_OK;
}

HRESULT CItemProperties::XObject::ReturnFocus() {
  METHOD_PROLOGUE(CItemProperties, Object)
  if (pThis->m_pDoc) pThis->m_pDoc->FocusEditor();
  return S_OK;
}

