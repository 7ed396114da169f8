// The string table editor's plug-in: the editor descriptor, the document on the framework and
// the view, an owner-drawn list of the strings in ID order under the headers "Symbol:", "Value:"
// and "Text:". The model is tables::CStringDoc; `FillEditorInfo` with the table descriptor also
// serves hosts without the framework (rehost).
#include <ctl3d.h>
#include <pf/module.h>

#include <algorithm>
#include <cstring>

#include "plughost.h"
#include "preview.h"
#include "sundries/util.h"
#include "tables/strings.h"

namespace {

using namespace tables;

// {A00B5AE0-3A6E-101B-AFE9-04021C007002}
const CLSID kClsidStrings = {0xa00b5ae0, 0x3a6e, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};
const UINT kToolBar[10] = {57643, 57644, 0, 57635, 57634, 57637, 0, 47000, 47001, 47002};
constexpr UINT kListId = 22004;
// The string-transfer interface of drags between string views (the string's clipboard block).
// {CF216640-4A1C-101B-AFE9-04021C007002}
const IID kStringTransfer = {0xcf216640, 0x4a1c, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};

RE_IEditorDocument* CreateDocument(reedit::RE_IResourceItemSite* site, reedit::RE_IPropertyWindow* window) {
  return new CStringDoc(site, window);
}

}  // namespace

class CStringEditorDoc : public CTableDoc {
  DECLARE_DYNCREATE(CStringEditorDoc)

 public:
  CStringEditorDoc() { SetModel(std::make_unique<CStringDoc>(this, this)); }
  // The resource's name in the property window's caption and in the lists of an ID's users.
  void GetCaption(CString& caption) override { caption.LoadString(2601); }
  CStringDoc* Strings() const { return static_cast<CStringDoc*>(Model()); }
  tables::UndoStack* GetUndo() override { return &Strings()->undo(); }
  void DiscardHints() override { (void)Strings()->TakeHints(); }
  // Find... runs the Find dialog, then searches from the current string.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  // The General page (2605): the ID through the window's ID field, the text in script form.
  void ShowProperties() override { Strings()->UpdateProperties(); }
  CTablePage* PageFor(int pageId) override { return pageId == 2605 ? AddOwnPage(2605, 2610, pageId) : nullptr; }
  std::optional<ResourceId> ItemID() override {
    if (const CStringItem* s = Strings()->current()) return s->id;
    return std::nullopt;
  }
  int ItemRange() override { return RE_RANGE_RESOURCE; }
  DWORD IDFieldFlags() override { return 1; }
  // The shell's preview: the headings and the strings as the list shows them.
  HRESULT DrawPreview(HDC dc, const RECT* rect) override {
    if (!dc || !rect) return E_INVALIDARG;
    DrawStringPreview(CDC::FromHandle(dc), CRect(*rect), *Strings());
    return S_OK;
  }
  void ExchangePage(CTablePage* page, CDataExchange* pDX) override {
    const CStringItem* s = Strings()->current();
    if (!s) return;
    if (!pDX->m_bSaveAndValidate) {
      std::string text;
      RU_EscapeRCString(s->text, text);
      if (CWnd* edit = page->Control(kTextId)) edit->SendMessage(EM_LIMITTEXT, kMaxText);
      page->SetControlText(kTextId, text);
      return;
    }
    const std::string typed = page->ControlText(kTextId);
    if (typed.size() > kMaxText) {
      AfxMessageBox("Enter no more than 255 characters.", MB_OK | MB_ICONEXCLAMATION);
      pDX->PrepareEditCtrl(static_cast<int>(kTextId));
      pDX->Fail();
    }
    std::string raw;
    RU_UnescapeRCString(typed, raw);
    if (raw != s->text) PageEdit("text " + typed);
  }

 private:
  static constexpr UINT kTextId = 22001, kMaxText = 255;
};

IMPLEMENT_DYNCREATE(CStringEditorDoc, CTableDoc)

// The Find dialog (2606, with the 3-D look): the find text and Match Case, the document's last ones to begin with.
class CFindStringDlg : public CDialog {
 public:
  CFindStringDlg(CWnd* parent, const std::string& text, bool matchCase)
      : CDialog(2606, parent), m_strText(text.c_str()), m_bMatchCase(matchCase ? TRUE : FALSE) {}
  CString m_strText;
  BOOL m_bMatchCase;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    Ctl3dSubclassDlg(m_hWnd, CTL3D_ALL);
    if (CWnd* edit = GetDlgItem(22002)) {
      edit->SendMessage(EM_SETSEL, 0, -1);
      edit->SetFocus();
    }
    return FALSE;
  }
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, 22002, m_strText);
    DDX_Check(pDX, 22003, m_bMatchCase);
  }
};

BOOL CStringEditorDoc::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (nID != tables::kCmdFindString || pHandlerInfo) return CTableDoc::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  const bool available = Strings()->current() && !Strings()->strings().empty();
  if (nCode == static_cast<int>(CN_UPDATE_COMMAND_UI)) {
    static_cast<CCmdUI*>(pExtra)->Enable(available);
    return TRUE;
  }
  if (nCode != CN_COMMAND) return FALSE;
  if (!available) return TRUE;
  RE_CMainView* main = GetMainView();
  CFindStringDlg dialog(main ? main->GetTopLevelParent() : nullptr, Strings()->findText(), Strings()->matchCase());
  if (dialog.DoModal() != IDOK) return TRUE;
  RunEdit(std::string(dialog.m_bMatchCase ? "findcase " : "find ") + static_cast<LPCTSTR>(dialog.m_strText));
  return TRUE;
}

// One row a string: the symbol (clipped before the value column), the value, the escaped text;
// a blue line above the first string of each block of 16 but the first row.
class CStringListBox : public CTableListBox {
 public:
  CStringDoc* doc = nullptr;

  void DrawItem(LPDRAWITEMSTRUCT item) override {
    if (!doc || item->itemID == static_cast<UINT>(-1) || item->itemID >= doc->strings().size()) return;
    CDC* dc = CDC::FromHandle(item->hDC);
    const CStringItem& s = *doc->strings()[item->itemID];
    COLORREF text = 0;
    TableFillRow(dc, item, text);
    CFont* old = dc->SelectObject(TableFont(0));
    DrawStringRow(dc, item->rcItem, s, second, third, item->itemID > 0 && s.value() % 16 == 0);
    dc->SelectObject(old);
    if (item->itemState & ODS_FOCUS) dc->DrawFocusRect(&item->rcItem);
  }
};

const char* const kStringHeadings[3] = {"Symbol:", "Value:", "Text:"};

class CStringView : public CTableListView {
  DECLARE_DYNCREATE(CStringView)

 public:
  CStringView() : CTableListView(m_strings, kStringHeadings, 25, 35, kListId, true) {}

 protected:
  CStringListBox m_strings;
  CStringDoc* Strings() const { return static_cast<CStringEditorDoc*>(m_pDocument)->Strings(); }
  int RowCount() override {
    m_strings.doc = Strings();
    return static_cast<int>(Strings()->strings().size());
  }
  int CurrentRow() override { return Strings()->CurrentIndex(); }
  const IID& TransferIID() override { return kStringTransfer; }
  std::vector<uint8_t> CurrentBlock() override {
    return Strings()->current() ? StringClipboardBlock(*Strings()->current()) : std::vector<uint8_t>();
  }
  bool DropBlock(const std::vector<uint8_t>& block) override { return Strings()->DropString(block); }
  void RemoveDragged() override { Strings()->RemoveDraggedString(); }
};

IMPLEMENT_DYNCREATE(CStringView, CTableListView)

void FillEditorInfo(RE_EDITORINFO* info) {
  *info = RE_EDITORINFO{};
  info->clsid = kClsidStrings;
  info->nIDResource = 2600;
  info->pDocClass = RUNTIME_CLASS(CStringEditorDoc);
  info->pViewClass = RUNTIME_CLASS(CStringView);
  info->nIDToolBarBitmap = 2602;
  info->pToolBarIDs = kToolBar;
  info->nToolBarIDs = 10;
  info->nIDOleInPlace = 2603;
}

extern "C" PFAPI void FillEditorInfo(reedit::RE_EDITORINFO* info) {
  *info = reedit::RE_EDITORINFO{};
  std::memcpy(info->clsid, &kClsidStrings, 16);
  info->templateId = 2600;
  info->createDocument = CreateDocument;
  info->toolBarBitmap = 2602;
  info->toolBarCommands = reinterpret_cast<const uint32_t*>(kToolBar);
  info->toolBarCount = 10;
  info->menuId = 2603;
  info->inPlaceMenuId = 2603;
}

PF_EXPORTS_BEGIN
PF_EXPORT_DECORATED(0, "_EditorDllInitialize@0", RE_EditorDllInitialize)
PF_EXPORT_DECORATED(0, "_EditorDllTerminate@0", RE_EditorDllTerminate)
PF_EXPORTS_END
