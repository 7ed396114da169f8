// The accelerator editor's plug-in: the editor descriptor, the document on the framework, the
// view (the table as a three-column list: ID, key, type), and by number the entry's property-object
// methods and the table's methods for the menu editor. The model is tables::CAccelDoc;
// `FillEditorInfo` with the table descriptor also serves hosts without the framework (rehost).
#include <pf/com.h>
#include <pf/module.h>

#include <algorithm>
#include <cstring>

#include "keycapture.h"
#include "plughost.h"
#include "preview.h"
#include "tables/accel.h"

namespace {

using namespace tables;

// {E70E5300-44B6-101B-AFE9-04021C007002}
const CLSID kClsidAccel = {0xe70e5300, 0x44b6, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};
const UINT kToolBar[9] = {57643, 57644, 0, 57635, 57634, 57637, 0, 50000, 50001};
constexpr UINT kListId = 25020;
// The transfer interface of drags between accelerator views (the entry's clipboard block).
// {BEA593E0-4963-101B-AFE9-04021C007002}
const IID kAccelTransfer = {0xbea593e0, 0x4963, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};

RE_IEditorDocument* CreateDocument(reedit::RE_IResourceItemSite* site, reedit::RE_IPropertyWindow* window) {
  return new CAccelDoc(site, window);
}

char* TaskString(const std::string& text) {
  char* out = static_cast<char*>(CoTaskMemAlloc(text.size() + 1));
  if (out) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

// The entry's property-object methods.
const ResourceId* PropertyGetID(const CAccelItem* item) { return &item->id; }
char* PropertyGetCaption(const CAccelItem* item) { return TaskString(item->doc->PropertyCaption()); }
int PropertyGetIDKind(const CAccelItem*) { return 2; }
int PropertyGetFlags(const CAccelItem*) { return 1; }
HRESULT PropertySetID(CAccelItem* item, const ResourceId* id) {
  if (!id) return E_POINTER;
  item->doc->SetIDObject(item, *id);
  return S_OK;
}

// The table's methods for the menu editor: a command's key text (task memory) and its removal.
HRESULT AccelGetKeyText(CAccelDoc* doc, unsigned command, char** text) {
  std::string key;
  if (!text) return E_POINTER;
  *text = nullptr;
  if (!doc->GetKeyText(static_cast<uint16_t>(command), key)) return S_FALSE;
  *text = TaskString(key);
  return *text ? S_OK : E_OUTOFMEMORY;
}
HRESULT AccelRemoveKey(CAccelDoc* doc, unsigned command) {
  doc->RemoveKey(static_cast<uint16_t>(command));
  return S_OK;
}

}  // namespace

class CAccelEditorDoc : public CTableDoc {
  DECLARE_DYNCREATE(CAccelEditorDoc)

 public:
  CAccelEditorDoc() { SetModel(std::make_unique<CAccelDoc>(this, this)); }
  // The resource's name in the property window's caption and in the lists of an ID's users.
  void GetCaption(CString& caption) override { caption.LoadString(3210); }
  CAccelDoc* Accel() const { return static_cast<CAccelDoc*>(Model()); }
  tables::UndoStack* GetUndo() override { return &Accel()->undo(); }
  void DiscardHints() override { (void)Accel()->TakeHints(); }
  // The shell's preview: the headings and the entries as the list shows them.
  HRESULT DrawPreview(HDC dc, const RECT* rect) override {
    if (!dc || !rect) return E_INVALIDARG;
    DrawAccelPreview(CDC::FromHandle(dc), CRect(*rect), *Accel());
    return S_OK;
  }

  // The General page (3203): the ID through the window's ID field, the key, its modifiers and type.
  void ShowProperties() override { Accel()->UpdateProperties(); }
  CTablePage* PageFor(int pageId) override { return pageId == 3203 ? AddOwnPage(3203, 3217, pageId) : nullptr; }
  std::optional<ResourceId> ItemID() override {
    if (const CAccelItem* e = Accel()->current()) return e->id;
    return std::nullopt;
  }
  void ExchangePage(CTablePage* page, CDataExchange* pDX) override;
  bool PageCommand(CTablePage* page, UINT id, UINT code) override;

 private:
  void LoadPage(CTablePage* page);
};

IMPLEMENT_DYNCREATE(CAccelEditorDoc, CTableDoc)

namespace {
constexpr UINT kIdcKey = 25011, kIdcAscii = 25009, kIdcVirtual = 25010, kIdcNextTyped = 25008;
// The modifier boxes, the flag each shows and the page's request that flips it.
struct AkModifier {
  UINT box;
  uint8_t flag;
  const char* request;
};
const AkModifier kModifiers[4] = {
    {25002, kControl, "ctrl"}, {25003, kShift, "shift"}, {25004, kAlt, "alt"}, {25005, kNoInvert, "noinvert"}};
}  // namespace

void CAccelEditorDoc::LoadPage(CTablePage* page) {
  const CAccelItem* e = Accel()->current();
  if (!e) return;
  if (CWnd* key = page->Control(kIdcKey); key && key->SendMessage(CB_GETCOUNT) == 0) {
    key->SetRedraw(FALSE);
    for (const VirtualKey& vk : kVirtualKeys) key->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(vk.name));
    key->SetRedraw(TRUE);
  }
  page->SetControlText(kIdcKey, e->FormatKey());
  for (const AkModifier& m : kModifiers) {
    page->SetCheck(m.box, (e->flags & m.flag) != 0);
    page->EnableControl(m.box, m.flag == kNoInvert || e->IsVirtual());
  }
  page->SetCheck(kIdcAscii, !e->IsVirtual());
  page->SetCheck(kIdcVirtual, e->IsVirtual());
}

// Loading shows the current entry; saving applies a changed Key text (a refused one keeps the
// user on the field with the editor's message).
void CAccelEditorDoc::ExchangePage(CTablePage* page, CDataExchange* pDX) {
  const CAccelItem* e = Accel()->current();
  if (!e) return;
  if (!pDX->m_bSaveAndValidate) return LoadPage(page);
  std::string typed = page->ControlText(kIdcKey);
  if (typed.size() > 64) typed.resize(64);
  if (typed != e->FormatKey() && PageEdit("key " + typed) != 0) {
    pDX->PrepareCtrl(static_cast<int>(kIdcKey));
    pDX->Fail();
  }
}

// The modifier boxes flip their flag ("Set key"), the type buttons change the type, Next Typed...
// runs the key-capture window centred on the button.
bool CAccelEditorDoc::PageCommand(CTablePage* page, UINT id, UINT code) {
  if (!Accel()->current() || code != BN_CLICKED) return false;
  for (const AkModifier& m : kModifiers) {
    if (id == m.box) {
      PageEdit(m.request);
      LoadPage(page);
      return true;
    }
  }
  if (id == kIdcAscii || id == kIdcVirtual) {
    PageEdit(id == kIdcAscii ? "ascii" : "virtual");
    LoadPage(page);
    return true;
  }
  if (id == kIdcNextTyped) {
    CRect r;
    page->Control(kIdcNextTyped)->GetWindowRect(&r);
    const CaptureOutcome o = RunKeyCapture(page, r.CenterPoint());
    if (o.what == CaptureOutcome::Captured) PageChange([&] { Accel()->SetKey(o.key, o.flags); });
    LoadPage(page);
    return true;
  }
  return false;
}

// A row an entry: the ID (clipped before the key column), the key text, "VIRTUAL" or "ASCII".
class CAccelListBox : public CTableListBox {
 public:
  CAccelDoc* doc = nullptr;

  void DrawItem(LPDRAWITEMSTRUCT item) override {
    if (!doc || item->itemID == static_cast<UINT>(-1) || item->itemID >= doc->entries().size()) return;
    CDC* dc = CDC::FromHandle(item->hDC);
    const CAccelItem& e = *doc->entries()[item->itemID];
    COLORREF text = 0;
    TableFillRow(dc, item, text);
    CFont* old = dc->SelectObject(TableFont(0));
    DrawAccelRow(dc, item->rcItem, e, second, third);
    dc->SelectObject(old);
    if (item->itemState & ODS_FOCUS) dc->DrawFocusRect(&item->rcItem);
  }
};

const char* const kAccelHeadings[3] = {"ID:", "Key:", "Type:"};

class CAccelView : public CTableListView {
  DECLARE_DYNCREATE(CAccelView)

 public:
  CAccelView() : CTableListView(m_entries, kAccelHeadings, 25, 55, kListId, false) {}

 protected:
  CAccelListBox m_entries;
  CAccelDoc* Accel() const { return static_cast<CAccelEditorDoc*>(m_pDocument)->Accel(); }
  int RowCount() override {
    m_entries.doc = Accel();
    return static_cast<int>(Accel()->entries().size());
  }
  int CurrentRow() override { return Accel()->CurrentIndex(); }
  const IID& TransferIID() override { return kAccelTransfer; }
  std::vector<uint8_t> CurrentBlock() override {
    return Accel()->current() ? AccelClipboardBlock(*Accel()->current()) : std::vector<uint8_t>();
  }
  bool DropBlock(const std::vector<uint8_t>& block) override {
    CAccelItem item;
    if (!ReadAccelClipboardBlock(block, item)) return false;
    Accel()->AddEntry(item.id, item.key, item.flags);
    return true;
  }
  void RemoveDragged() override {
    if (Accel()->current()) Accel()->RemoveEntry(Accel()->current(), false);
  }
};

IMPLEMENT_DYNCREATE(CAccelView, CTableListView)

void FillEditorInfo(RE_EDITORINFO* info) {
  *info = RE_EDITORINFO{};
  info->clsid = kClsidAccel;
  info->nIDResource = 3204;
  info->pDocClass = RUNTIME_CLASS(CAccelEditorDoc);
  info->pViewClass = RUNTIME_CLASS(CAccelView);
  info->nIDToolBarBitmap = 3200;
  info->pToolBarIDs = kToolBar;
  info->nToolBarIDs = 9;
  info->nIDOleInPlace = 3201;
}

extern "C" PFAPI void FillEditorInfo(reedit::RE_EDITORINFO* info) {
  *info = reedit::RE_EDITORINFO{};
  std::memcpy(info->clsid, &kClsidAccel, 16);
  info->templateId = 3204;
  info->createDocument = CreateDocument;
  info->toolBarBitmap = 3200;
  info->toolBarCommands = reinterpret_cast<const uint32_t*>(kToolBar);
  info->toolBarCount = 9;
  info->menuId = 3201;
  info->inPlaceMenuId = 3201;
}

PF_EXPORTS_BEGIN
PF_EXPORT_DECORATED(0, "_EditorDllInitialize@0", RE_EditorDllInitialize)
PF_EXPORT_DECORATED(0, "_EditorDllTerminate@0", RE_EditorDllTerminate)
PF_EXPORT_ORDINAL_ONLY(104, PropertyGetID)
PF_EXPORT_ORDINAL_ONLY(106, PropertyGetCaption)
PF_EXPORT_ORDINAL_ONLY(107, PropertyGetIDKind)
PF_EXPORT_ORDINAL_ONLY(108, PropertyGetFlags)
PF_EXPORT_ORDINAL_ONLY(109, PropertySetID)
PF_EXPORT_ORDINAL_ONLY(115, AccelGetKeyText)
PF_EXPORT_ORDINAL_ONLY(117, AccelRemoveKey)
PF_EXPORTS_END
