// The version information editor's plug-in: the editor descriptor, the document on the framework
// and the version view, one owner-drawn list (the header row with the fixed file information, then
// a row per language block) whose values are edited in place; Tab, Shift+Tab, Up and Down move the
// editor from field to field and row to row. The model is tables::CVersionDoc; `FillEditorInfo`
// with the table descriptor also serves hosts without the framework (rehost).
#include <pf/module.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "plughost.h"
#include "preview.h"
#include "tables/version.h"

namespace {

using namespace tables;

// {871EAA00-5AB2-101B-AFE9-04021C007002}
const CLSID kClsidVersion = {0x871eaa00, 0x5ab2, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};
const UINT kToolBar[9] = {57643, 57644, 0, 57635, 57634, 57637, 0, 51000, 51001};
constexpr UINT kCmdNextField = 51002, kCmdPreviousField = 51003;
constexpr UINT kEditId = 1000;
constexpr COLORREF kGrey = RGB(192, 192, 192);
// The block-transfer interface of drags between version views (the block record).
// {A5FAB820-642F-101B-AFE9-04021C007002}
const IID kBlockTransfer = {0xa5fab820, 0x642f, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};

RE_IEditorDocument* CreateDocument(reedit::RE_IResourceItemSite* site, reedit::RE_IPropertyWindow* window) {
  return new CVersionDoc(site, window);
}

// A block's title: "language, character set" as the editor's string 3504 has it.
std::string TitleOf(const char* language, const char* charset) {
  CString title;
  AfxFormatString2(title, 3504, language, charset);
  return static_cast<const char*>(title);
}

std::string BlockTitle(const CVarInfoBlock& b) {
  return TitleOf(VersionNameOf(kLanguageNames, b.language), VersionNameOf(kCharsetNames, b.codePage));
}

}  // namespace

class CVersionView;

class CVersionEditorDoc : public CTableDoc {
  DECLARE_DYNCREATE(CVersionEditorDoc)

 public:
  CVersionEditorDoc() { SetModel(std::make_unique<CVersionDoc>(this, this)); }
  // The resource's name in the property window's caption and in the lists of an ID's users.
  void GetCaption(CString& caption) override { caption.LoadString(3405); }
  CVersionDoc* Version() const { return static_cast<CVersionDoc*>(Model()); }
  tables::UndoStack* GetUndo() override { return &Version()->undo(); }
  void DiscardHints() override { (void)Version()->TakeHints(); }
  // The shell's preview: the header row and the blocks as the view draws them.
  HRESULT DrawPreview(HDC dc, const RECT* rect) override {
    if (!dc || !rect) return E_INVALIDARG;
    DrawVersionPreview(CDC::FromHandle(dc), CRect(*rect), *Version(), TitleOf);
    return S_OK;
  }
  CVersionView* m_pView = nullptr;

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  // A save while a value is being typed takes the typed text (a version number that does not
  // parse keeps the old value).
  HRESULT SaveResourceData(CFile* file, IStream* stream) override;

  // The pages: the fixed file information's (3403) while the header row is current, a language
  // block's (3406) while the block is. Their lists and boxes change the resource at once.
  CTablePage* PageFor(int pageId) override {
    if (pageId == 3403) return AddOwnPage(3403, 3435, pageId);
    if (pageId == 3406) return AddOwnPage(3406, 3438, pageId);
    return nullptr;
  }
  void ShowProperties() override { Version()->UpdateProperties(); }
  void ExchangePage(CTablePage* page, CDataExchange* pDX) override;
  bool PageCommand(CTablePage* page, UINT id, UINT code) override;

 private:
  // The page's controls as the resource now is (the subtype list follows the type).
  void LoadPage(CTablePage* page);
  // A box or list choice applied to the resource (true when it was one of the page's).
  bool PageChoice(CTablePage* page, UINT id, UINT code);
};

IMPLEMENT_DYNCREATE(CVersionEditorDoc, CTableDoc)

namespace {

constexpr UINT kIdcFileOS = 26006, kIdcFileType = 26007, kIdcSubtype = 26008, kIdcLanguage = 26016,
               kIdcCharset = 26017;
// The flag boxes, their bits and the model's words for them.
struct FlagBox {
  UINT id;
  uint32_t bit;
  const char* name;
};
const FlagBox kFlagBoxes[5] = {{26002, 0x04, "patched"},
                               {26003, 0x02, "prerelease"},
                               {26014, 0x01, "debug"},
                               {26004, 0x08, "private"},
                               {26005, 0x20, "special"}};

// A drop-down list filled with a name table's display names in table order, each row's value its
// item data.
void FillList(CTablePage* page, UINT id, const NameTable& table) {
  CWnd* list = page->Control(id);
  if (!list) return;
  list->SendMessage(WM_SETREDRAW, FALSE);
  list->SendMessage(CB_RESETCONTENT);
  for (size_t i = 0; i < table.count; ++i) {
    const LRESULT at = list->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(table.rows[i].display));
    list->SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(table.rows[i].value));
  }
  list->SendMessage(WM_SETREDRAW, TRUE);
}

// The last item whose value is `value` selected; with none the selection stays.
void SelectValue(CTablePage* page, UINT id, uint32_t value) {
  CWnd* list = page->Control(id);
  if (!list) return;
  for (LRESULT i = list->SendMessage(CB_GETCOUNT) - 1; i >= 0; --i)
    if (static_cast<uint32_t>(list->SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(i))) == value) {
      list->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(i));
      return;
    }
}

bool SelectedValue(CTablePage* page, UINT id, uint32_t& value) {
  CWnd* list = page->Control(id);
  const LRESULT at = list ? list->SendMessage(CB_GETCURSEL) : CB_ERR;
  if (at == CB_ERR) return false;
  value = static_cast<uint32_t>(list->SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(at)));
  return true;
}

}  // namespace

void CVersionEditorDoc::ExchangePage(CTablePage* page, CDataExchange* pDX) {
  if (!pDX->m_bSaveAndValidate) LoadPage(page);  // saving: the lists and boxes applied their changes at once
}

void CVersionEditorDoc::LoadPage(CTablePage* page) {
  const CVersionDoc& v = *Version();
  if (page->PageId() == 3403) {
    const FixedInfo& f = v.fixed();
    if (CWnd* os = page->Control(kIdcFileOS); os && os->SendMessage(CB_GETCOUNT) == 0) {
      FillList(page, kIdcFileOS, kOsNames);
      FillList(page, kIdcFileType, kTypeNames);
    }
    for (const FlagBox& box : kFlagBoxes) page->SetCheck(box.id, (f[kFlags] & box.bit) != 0);
    SelectValue(page, kIdcFileOS, f[kFileOS]);
    SelectValue(page, kIdcFileType, f[kFileType]);
    // Subtypes only for drivers (3) and fonts (4).
    const NameTable* subtypes = f[kFileType] == 3 ? &kDriverSubtypes : f[kFileType] == 4 ? &kFontSubtypes : nullptr;
    if (subtypes) {
      FillList(page, kIdcSubtype, *subtypes);
      SelectValue(page, kIdcSubtype, f[kFileSubtype]);
    } else if (CWnd* list = page->Control(kIdcSubtype)) {
      list->SendMessage(CB_RESETCONTENT);
    }
    page->EnableControl(kIdcSubtype, subtypes != nullptr);
    return;
  }
  if (page->PageId() == 3406 && v.current()) {
    if (CWnd* language = page->Control(kIdcLanguage); language && language->SendMessage(CB_GETCOUNT) == 0) {
      FillList(page, kIdcLanguage, kLanguageNames);
      FillList(page, kIdcCharset, kCharsetNames);
    }
    SelectValue(page, kIdcLanguage, v.current()->language);
    SelectValue(page, kIdcCharset, v.current()->codePage);
  }
}

bool CVersionEditorDoc::PageCommand(CTablePage* page, UINT id, UINT code) {
  if (!PageChoice(page, id, code)) return false;
  LoadPage(page);
  return true;
}

bool CVersionEditorDoc::PageChoice(CTablePage* page, UINT id, UINT code) {
  if (code == BN_CLICKED)
    for (const FlagBox& box : kFlagBoxes)
      if (id == box.id) {
        PageEdit(std::string("flag ") + box.name);
        return true;
      }
  if (code != CBN_SELCHANGE) return false;
  uint32_t value = 0;
  const auto number = [&] { return std::to_string(value); };
  switch (id) {
    case kIdcFileOS:
      if (SelectedValue(page, id, value)) PageEdit("os " + number());
      return true;
    case kIdcFileType:
      if (!SelectedValue(page, id, value)) return true;
      PageEdit("type " + number());
      // Only drivers and fonts have subtypes.
      if (value != 3 && value != 4 && Version()->fixed()[kFileSubtype] != 0) PageEdit("subtype 0");
      return true;
    case kIdcSubtype: {
      const uint32_t type = Version()->fixed()[kFileType];
      if ((type == 3 || type == 4) && SelectedValue(page, id, value)) PageEdit("subtype " + number());
      return true;
    }
    case kIdcLanguage:
      if (SelectedValue(page, id, value)) PageEdit("language " + number());
      return true;
    case kIdcCharset:
      if (SelectedValue(page, id, value)) PageEdit("codepage " + number());
      return true;
  }
  return false;
}

// The row geometry: h the regular font's character height, the label column at 5 and the value
// column at 20 average widths + 5.
using VersionGeometry = VersionRowGeometry;

// A row's fields: header 1 file version, 2 product version; a block's 1 to 12 its texts (line i
// holds the member kTextMembers[i]).
int HitTestRow(bool header, int y, const VersionGeometry& g) {
  if (header) return y >= 3 * g.h && y < 4 * g.h ? 1 : y >= 4 * g.h && y < 5 * g.h ? 2 : 0;
  const int line = y - (g.h + 2);
  if (line < 0) return 0;
  const int i = line / g.h;
  return i < 12 ? kTextMembers[i].field : 0;
}

int LineOfField(int field) {
  for (int i = 0; i < 12; ++i)
    if (kTextMembers[i].field == field) return i;
  return -1;
}

int NextFieldOf(bool header, int field, bool forward) {
  if (header) return forward ? (field == 1 ? 2 : 0) : (field == 2 ? 1 : 0);
  const int line = LineOfField(field) + (forward ? 1 : -1);
  return line >= 0 && line < 12 ? kTextMembers[line].field : 0;
}

// The small editor over a value: a frame of one pixel round an edit control.
class CInPlaceEdit : public CWnd {
 public:
  BOOL m_bModified = FALSE;
  CEdit m_edit;

  BOOL Create(CWnd* list) {
    return CWnd::Create(nullptr, "", WS_CHILD | WS_CLIPSIBLINGS, CRect(0, 0, 10, 10), list, 0xFFFF);
  }
  void SetText(const std::string& text) {
    m_edit.SetWindowText(text.c_str());
    m_edit.SetSel(0, -1);
    m_bModified = FALSE;
  }
  std::string GetText() {
    CString text;
    m_edit.GetWindowText(text);
    return static_cast<LPCTSTR>(text);
  }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    if (!m_edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(1, 1, 2, 2), this, kEditId)) return -1;
    m_edit.SetFont(TableFont(0));
    return 0;
  }
  afx_msg void OnSize(UINT, int cx, int cy) {
    if (m_edit.m_hWnd) m_edit.MoveWindow(1, 1, std::max(0, cx - 2), std::max(0, cy - 2));
  }
  afx_msg void OnPaint() {
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    CBrush grey(RGB(128, 128, 128)), white(RGB(255, 255, 255));
    dc.FillRect(CRect(r.left, r.top, r.right, r.top + 1), &grey);
    dc.FillRect(CRect(r.left, r.top, r.left + 1, r.bottom), &grey);
    dc.FillRect(CRect(r.left, r.bottom - 1, r.right, r.bottom), &white);
    dc.FillRect(CRect(r.right - 1, r.top, r.right, r.bottom), &white);
  }
  afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  afx_msg void OnSetFocus(CWnd*) {
    if (m_edit.m_hWnd) m_edit.SetFocus();
  }
  afx_msg void OnEditChange() { m_bModified = TRUE; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CInPlaceEdit, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SETFOCUS()
  ON_EN_CHANGE(kEditId, OnEditChange)
END_MESSAGE_MAP()

class CVersionListBox : public CListBox {
 public:
  CVersionEditorDoc* doc = nullptr;
  VersionGeometry g;
  CInPlaceEdit* m_pEditor = nullptr;
  int m_nEditRow = -1;  // the row being edited (0 the header)
  int m_nEditField = 0;

  ~CVersionListBox() override { delete m_pEditor; }

  bool IsHeader(int row) const { return row == 0; }
  CVarInfoBlock* BlockOf(int row) const {
    CVersionDoc* v = doc->Version();
    return row >= 1 && static_cast<size_t>(row) <= v->blocks().size() ? v->blocks()[static_cast<size_t>(row) - 1].get() : nullptr;
  }
  int RowHeight(int row) const { return IsHeader(row) ? 5 * g.h + 10 : 13 * g.h + 12; }

  // The value of a field as the editor starts with it, and its place relative to the row.
  std::string FieldText(int row, int field, CPoint& at) const {
    CVersionDoc* v = doc->Version();
    if (IsHeader(row)) {
      at = CPoint(g.value, (field == 1 ? 3 : 4) * g.h);
      const FixedInfo& f = v->fixed();
      return field == 1 ? FormatVersion(f[kFileVersionMS], f[kFileVersionLS])
                        : FormatVersion(f[kProductVersionMS], f[kProductVersionLS]);
    }
    const int line = LineOfField(field);
    at = CPoint(g.value, g.h + 2 + line * g.h);
    CVarInfoBlock* b = BlockOf(row);
    return b && line >= 0 ? b->texts[static_cast<size_t>(line)] : std::string();
  }

  void MeasureItem(LPMEASUREITEMSTRUCT m) override { m->itemHeight = static_cast<UINT>(RowHeight(static_cast<int>(m->itemID))); m->itemWidth = 1000; }

  void DrawItem(LPDRAWITEMSTRUCT item) override {
    if (!doc || item->itemID == static_cast<UINT>(-1)) return;
    CDC* dc = CDC::FromHandle(item->hDC);
    const int row = static_cast<int>(item->itemID);
    CRect frame = item->rcItem;
    frame.DeflateRect(1, 1);
    frame.bottom -= 2;
    if (item->itemAction & ODA_DRAWENTIRE) {
      dc->FillSolidRect(&item->rcItem, kGrey);
      CRect c(item->rcItem.left + 2, item->rcItem.top + 2, item->rcItem.right, item->rcItem.bottom - 5);
      dc->SetBkMode(TRANSPARENT);
      dc->SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
      if (IsHeader(row)) {
        DrawHeader(dc, c);
      } else if (CVarInfoBlock* b = BlockOf(row)) {
        DrawBlock(dc, c, *b);
      }
      DrawVersionSeparator(dc, c.left + 2, c.right - 2, c.bottom + 3);
    }
    if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
      if (item->itemState & ODS_SELECTED) {
        dc->DrawFocusRect(&frame);
      } else {
        CBrush grey(kGrey);
        dc->FrameRect(&frame, &grey);
      }
    }
  }

  void DrawHeader(CDC* dc, const CRect& c) { DrawVersionHeader(dc, c, g, doc->Version()->fixed()); }

  void DrawBlock(CDC* dc, const CRect& c, const CVarInfoBlock& b) { DrawVersionBlock(dc, c, g, b, BlockTitle(b).c_str()); }

  // Opens the editor over the field being edited.
  void BeginEdit() {
    if (!m_pEditor) {
      m_pEditor = new CInPlaceEdit;
      if (!m_pEditor->Create(this)) {
        delete m_pEditor;
        m_pEditor = nullptr;
        return;
      }
    }
    if (m_nEditField == 0 || m_nEditRow < 0) return;
    CRect r;
    if (GetItemRect(m_nEditRow, &r) == LB_ERR) return;
    CPoint at;
    const std::string text = FieldText(m_nEditRow, m_nEditField, at);
    const int top = r.top + at.y - 3;
    m_pEditor->MoveWindow(r.left + at.x, top, std::max(10, static_cast<int>(r.right - 10 - (r.left + at.x))), g.h + 10);
    m_pEditor->SetText(text);
    m_pEditor->ShowWindow(SW_SHOW);
    m_pEditor->UpdateWindow();
    m_pEditor->SetFocus();
  }

  // The typed text to the model: FALSE for a version number that does not parse.
  BOOL CommitEdit() {
    if (!m_pEditor || !m_pEditor->m_bModified || m_nEditField == 0) return TRUE;
    const std::string text = m_pEditor->GetText();
    CVersionDoc* v = doc->Version();
    if (IsHeader(m_nEditRow)) {
      uint32_t high = 0, low = 0;
      if (!ParseVersion(text, high, low)) return FALSE;
      m_nEditField == 1 ? v->SetFileVersion(high, low) : v->SetProductVersion(high, low);
    } else if (CVarInfoBlock* b = BlockOf(m_nEditRow)) {
      v->SetText(b, LineOfField(m_nEditField), text);
    }
    m_pEditor->m_bModified = FALSE;
    doc->ModelTouched();
    return TRUE;
  }

  BOOL ValidateEdit() {
    if (m_pEditor && m_pEditor->IsWindowVisible() && !CommitEdit()) {
      AfxMessageBox(3439, MB_OK);
      m_pEditor->SetFocus();
      return FALSE;
    }
    return TRUE;
  }

  void HideEditor() {
    if (m_pEditor && m_pEditor->m_hWnd) m_pEditor->ShowWindow(SW_HIDE);
  }

  void SetEditField(int row, int field) {
    if (row == m_nEditRow && field == m_nEditField) return;
    HideEditor();
    m_nEditRow = row;
    m_nEditField = field;
    BeginEdit();
  }

  // The row becomes the selection and its block the document's current one.
  void SelectRow(int row) {
    SetCurSel(row);
    doc->Version()->SelectElement(row);
  }

  void MoveField(bool forward) {
    if (!ValidateEdit()) return;
    int row = GetCurSel();
    if (row < 0) row = 0;
    int field = 0;
    if (m_nEditField == 0 || m_nEditRow != row) {
      field = forward ? (IsHeader(row) ? 1 : 3) : (IsHeader(row) ? 2 : 12);
    } else {
      field = NextFieldOf(IsHeader(row), m_nEditField, forward);
      if (field == 0) {
        const int next = row + (forward ? 1 : -1);
        if (next < 0 || next >= GetCount()) {
          ::MessageBeep(MB_OK);
          return;
        }
        row = next;
        field = forward ? (IsHeader(row) ? 1 : 3) : (IsHeader(row) ? 2 : 12);
      }
    }
    if (row != GetCurSel()) SelectRow(row);
    SetEditField(row, field);
  }

 protected:
  afx_msg void OnLButtonDown(UINT, CPoint point) {
    if (GetCount() == 0 || !ValidateEdit()) return;
    int y = 0, row = -1;
    CRect client;
    GetClientRect(&client);
    for (int i = GetTopIndex(); i < GetCount() && y < client.bottom; ++i) {
      const int height = RowHeight(i);
      if (point.y >= y && point.y < y + height) {
        row = i;
        break;
      }
      y += height;
    }
    if (row < 0) return;
    if (row != GetCurSel()) SelectRow(row);
    CRect r;
    GetItemRect(row, &r);
    SetEditField(row, HitTestRow(IsHeader(row), point.y - r.top, g));
    SetFocus();
    if (m_pEditor && m_pEditor->IsWindowVisible()) m_pEditor->SetFocus();
    // A block row is dragged by a move of 2 pixels or more.
    if (!IsHeader(row) && TableWatchForDrag(this, point, BlockDragStarts)) StartDrag();
  }
  static bool BlockDragStarts(int dx, int dy) { return std::abs(dx) >= 2 || std::abs(dy) >= 2; }
  void StartDrag();
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CVersionListBox, CListBox)
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

class CVersionView : public CView, public ITableDropHost {
  DECLARE_DYNCREATE(CVersionView)

 public:
  CVersionEditorDoc* Doc() const { return static_cast<CVersionEditorDoc*>(m_pDocument); }
  CVersionListBox m_list;
  CTableDropTarget m_dropTarget;
  bool m_bDragHere = false;  // a drag that started in this view runs

  // Blocks dragged between version views: a copy, or a move from another view, is appended
  // ("Drop create"); a block moved to another view leaves here ("Drag delete").
  DROPEFFECT OnTableDragOver(COleDataObject* data, DWORD keys, CPoint) override {
    std::vector<uint8_t> record;
    if (!TableTransferred(data, kBlockTransfer, record)) return DROPEFFECT_NONE;
    TableDropFrame(this, &m_list, true);
    return (keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
  }
  void OnTableDragLeave() override { TableDropFrame(this, &m_list, false); }
  BOOL OnTableDrop(COleDataObject* data, DROPEFFECT effect, CPoint) override {
    TableDropFrame(this, &m_list, false);
    std::vector<uint8_t> record;
    if (TableTransferred(data, kBlockTransfer, record) && (effect == DROPEFFECT_COPY || !m_bDragHere) &&
        Doc()->Version()->DropCreate(record))
      Doc()->ModelTouched();
    m_bDragHere = false;
    return TRUE;
  }
  void StartDrag() {
    CVarInfoBlock* block = Doc()->Version()->current();
    if (!block) return;
    std::vector<uint8_t> record;
    pf::ByteWriter out(record);
    block->Serialize(out);
    m_bDragHere = true;
    const DROPEFFECT effect = TableDoDragDrop(kBlockTransfer, record);
    if (effect == DROPEFFECT_MOVE && m_bDragHere && Doc()->Version()->blocks().size() > 1) {
      Doc()->Version()->DeleteCurrentBlock("Drag delete");
      Doc()->ModelTouched();
    }
    m_bDragHere = false;
  }

  void OnDraw(CDC*) override {}
  // The view's grey background stays out of the list box and its in-place editor: an erase of the
  // view (every change of the document reaches it) would otherwise paint over the editor's frame
  // and the list's scroll bar, which nothing repaints.
  BOOL PreCreateWindow(CREATESTRUCT& cs) override {
    cs.style |= WS_CLIPCHILDREN;
    return CView::PreCreateWindow(cs);
  }
  void OnInitialUpdate() override { Refill(); }
  void OnUpdate(CView*, LPARAM, CObject*) override { Refill(); }

  void Refill() {
    if (!m_list.m_hWnd || !Doc()) return;
    CVersionDoc* v = Doc()->Version();
    const int rows = static_cast<int>(v->blocks().size()) + 1;
    if (m_list.GetCount() != rows) {
      m_list.HideEditor();
      m_list.m_nEditRow = -1;
      m_list.m_nEditField = 0;
      m_list.ResetContent();
      for (int i = 0; i < rows; ++i) m_list.AddString("");
    }
    m_list.SetCurSel(v->IndexOf(v->current()));
    m_list.Invalidate();
  }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    if (CView::OnCreate(cs) == -1) return -1;
    m_list.doc = Doc();
    TEXTMETRICA normal{};
    TableFont(1, &normal);
    m_list.g.h = normal.tmHeight;
    m_list.g.value = 20 * normal.tmAveCharWidth + 5;
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL | LBS_DISABLENOSCROLL | LBS_NOINTEGRALHEIGHT |
                        LBS_OWNERDRAWVARIABLE | LBS_NOTIFY;
    if (!m_list.Create(style, CRect(0, 0, 0, 0), this, 0xFFFF)) return -1;
    if (Doc()) Doc()->m_pView = this;
    m_dropTarget.host = this;
    return m_dropTarget.Register(this) ? 0 : -1;
  }
  afx_msg void OnDestroy() {
    m_dropTarget.Revoke();
    m_list.CommitEdit();
    if (Doc() && Doc()->m_pView == this) Doc()->m_pView = nullptr;
    CView::OnDestroy();
  }
  afx_msg void OnSize(UINT type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    if (m_list.m_hWnd) m_list.MoveWindow(5, 5, std::max(0, cx - 10), std::max(0, cy - 10));
  }
  afx_msg BOOL OnEraseBkgnd(CDC* dc) {
    CRect r;
    GetClientRect(&r);
    dc->FillSolidRect(&r, kGrey);
    return TRUE;
  }
  afx_msg void OnSetFocus(CWnd*) {
    if (Doc()) Doc()->ShowProperties();
    if (m_list.m_hWnd) m_list.SetFocus();
  }
  DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CVersionView, CView)

BEGIN_MESSAGE_MAP(CVersionView, CView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_SETFOCUS()
END_MESSAGE_MAP()

void CVersionListBox::StartDrag() {
  if (auto* view = static_cast<CVersionView*>(GetParent())) view->StartDrag();
}

// Next and previous field are the view's; everything else the model's.
BOOL CVersionEditorDoc::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if ((nID == kCmdNextField || nID == kCmdPreviousField) && m_pView && !pHandlerInfo) {
    if (nCode == CN_COMMAND) m_pView->m_list.MoveField(nID == kCmdNextField);
    return nCode == CN_COMMAND;
  }
  // Other commands take the typed text first, as a click elsewhere would.
  if (nCode == CN_COMMAND && !pHandlerInfo && m_pView && !m_pView->m_list.ValidateEdit()) return TRUE;
  return CTableDoc::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

HRESULT CVersionEditorDoc::SaveResourceData(CFile* file, IStream* stream) {
  if (m_pView) m_pView->m_list.CommitEdit();
  return CTableDoc::SaveResourceData(file, stream);
}

void FillEditorInfo(RE_EDITORINFO* info) {
  *info = RE_EDITORINFO{};
  info->clsid = kClsidVersion;
  info->nIDResource = 3404;
  info->pDocClass = RUNTIME_CLASS(CVersionEditorDoc);
  info->pViewClass = RUNTIME_CLASS(CVersionView);
  info->nIDToolBarBitmap = 3400;
  info->pToolBarIDs = kToolBar;
  info->nToolBarIDs = 9;
  info->nIDOleInPlace = 3401;
}

extern "C" PFAPI void FillEditorInfo(reedit::RE_EDITORINFO* info) {
  *info = reedit::RE_EDITORINFO{};
  std::memcpy(info->clsid, &kClsidVersion, 16);
  info->templateId = 3404;
  info->createDocument = CreateDocument;
  info->toolBarBitmap = 3400;
  info->toolBarCommands = reinterpret_cast<const uint32_t*>(kToolBar);
  info->toolBarCount = 9;
  info->menuId = 3401;
  info->inPlaceMenuId = 3401;
}

PF_EXPORTS_BEGIN
PF_EXPORT_DECORATED(0, "_EditorDllInitialize@0", RE_EditorDllInitialize)
PF_EXPORT_DECORATED(0, "_EditorDllTerminate@0", RE_EditorDllTerminate)
PF_EXPORTS_END
