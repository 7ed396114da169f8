// The menu editor's plug-in: the editor descriptor, the standard-menu templates of the module, the
// document on the framework, the outline view (one row per item indented by depth, an icon that
// opens and closes popups) and the test menu (a small window whose menu bar is the edited menu).
// The model is tables::CMenuEditorDoc; `FillEditorInfo` with the table descriptor also serves
// hosts without the framework (rehost).
#include <pf/module.h>
#include <pf/resource.h>

#include <algorithm>
#include <cstring>

#include "keycapture.h"
#include "oleglue/oleglue.h"
#include "plughost.h"
#include "preview.h"
#include "sundries/optioncombo.h"
#include "sundries/util.h"
#include "tables/accel.h"
#include "tables/menu.h"
#include "tables/outline.h"
#include "tables/strings.h"

namespace {

using namespace tables;

// {6DF47E20-1BC3-101B-AFE9-04021C007002}
const CLSID kClsidMenu = {0x6df47e20, 0x1bc3, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};
const UINT kToolBar[10] = {57643, 57644, 0, 57635, 57634, 57637, 0, 43002, 43003, 43004};
const uint32_t kPalette[1] = {43005};

bool LoadTemplate(unsigned id, std::vector<uint8_t>& bytes) {
  HMODULE self = pf::ThisModule();
  HRSRC found = FindResourceA(self, MAKEINTRESOURCEA(id), "BARWRIGHT");
  if (!found) return false;
  const uint8_t* data = static_cast<const uint8_t*>(LockResource(LoadResource(self, found)));
  if (!data) return false;
  bytes.assign(data, data + SizeofResource(self, found));
  return true;
}

RE_IEditorDocument* CreateDocument(reedit::RE_IResourceItemSite* site, reedit::RE_IPropertyWindow* window) {
  return new CMenuEditorDoc(site, window, LoadTemplate);
}

// The outline row's keyword and text (the text in script form).
void RowTexts(const CMenuItem& item, std::string& keyword, std::string& text) {
  text.clear();
  if (item.IsMenuBar()) {
    keyword = "MENU";
  } else if (item.IsEndMarker()) {
    keyword = "End of popup";
  } else if (item.IsSeparator()) {
    keyword = "SEPARATOR";
  } else {
    keyword = item.IsPopup() ? "POPUP" : "MENUITEM";
    RU_EscapeRCString(item.text, text);
  }
}

// Appends the item to a live menu (every test entry has command 0); popups open `limit` levels.
void AppendToMenu(HMENU menu, const CMenuItem& item, int depth, int limit) {
  if (item.IsEndMarker()) return;
  const UINT flags = static_cast<UINT>(item.flags) & (kMfGrayed | kMfDisabled | kMfChecked | kMfMenuBarBreak | kMfMenuBreak | kMfHelp);
  if (item.IsSeparator()) {
    // On the menu bar a separator is the palette's own entry, a vertical line.
    ::AppendMenuA(menu, depth == 1 ? MF_OWNERDRAW | MF_DISABLED : MF_SEPARATOR, 0, nullptr);
    return;
  }
  if (!item.IsPopup()) {
    ::AppendMenuA(menu, flags | MF_STRING, 0, item.text.c_str());
    return;
  }
  HMENU sub = nullptr;
  if (limit > 0) {
    sub = ::CreatePopupMenu();
    for (const auto& child : item.children) AppendToMenu(sub, *child, depth + 1, limit - 1);
  }
  ::AppendMenuA(menu, flags | MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), item.text.c_str());
}

// The drag of an item between outlines: the item in its archive form behind the item-transfer
// interface.
// {8D1DAE40-1CA2-101B-AFE9-04021C007002}
const IID IID_IMenuItemTransfer = {0x8d1dae40, 0x1ca2, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};

// Whether the item dragged now (in any outline of the process) is a separator.
bool g_draggingSeparator = false;

std::vector<uint8_t> ArchiveOf(const CMenuItem& item) {
  pf::ByteWriter out;
  ArchiveItem(out, item);
  return out.Take();
}

}  // namespace

class CMenuPalette;

class CMenuResourceDoc : public CTableDoc {
  DECLARE_DYNCREATE(CMenuResourceDoc)

 public:
  CMenuResourceDoc() { SetModel(std::make_unique<CMenuEditorDoc>(this, this, LoadTemplate)); }
  ~CMenuResourceDoc() override;
  // The resource's name in the property window's caption and in the lists of an ID's users.
  void GetCaption(CString& caption) override { caption.LoadString(2003); }
  CMenuEditorDoc* Menu() const { return static_cast<CMenuEditorDoc*>(Model()); }
  tables::UndoStack* GetUndo() override { return &Menu()->undo(); }
  void DiscardHints() override { (void)Menu()->TakeHints(); }

  BOOL ActivateInPlace() override;
  void OnDeactivate() override;
  void ShowPalette(BOOL show) override;
  void RebuildTestMenu();
  // Check Duplicate IDs: the menu's commands as one ID group, whose dialog offers new IDs for
  // those that share a value; each new ID is a "Set id" step.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
    if (nID == kCmdCheckIds && nCode == CN_COMMAND && !pHandlerInfo) {
      CheckDuplicateIds();
      return TRUE;
    }
    return CTableDoc::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  }
  void CheckDuplicateIds();
  // The shell's preview: the menu bar with its first popups open.
  HRESULT DrawPreview(HDC dc, const RECT* rect) override {
    if (!dc || !rect || !Menu()->menuBar()) return E_INVALIDARG;
    DrawMenuPreview(CDC::FromHandle(dc), CRect(*rect), *Menu()->menuBar());
    return S_OK;
  }

  // The pages: General of an item or separator (2010), Connect (2014), General of a popup (2011)
  // and of the menu bar (2004).
  CTablePage* PageFor(int pageId) override;
  void ShowProperties() override { Menu()->UpdateProperties(); }
  void ExchangePage(CTablePage* page, CDataExchange* pDX) override;
  bool PageCommand(CTablePage* page, UINT id, UINT code) override;
  std::optional<ResourceId> ItemID() override { return Menu()->CurrentId(); }
  // A popup of the extended form may have no ID: "[None]" may be typed for it.
  DWORD ObjectFlags() override { return Menu()->CurrentIdMayBeNone() ? RE_PROP_NONEALLOWED : 0; }

 protected:
  void LoadGeneral(CTablePage* page, const CMenuItem& item);
  void LoadConnect(CTablePage* page);
  void SetFlags(CMenuItem* item, int32_t flags) {
    if (flags != item->flags) PageChange([&] { Menu()->SetItemFlags(item, flags, true); });
  }

  RE_OptionsComboBox m_break;
  CMenuPalette* m_pTestMenu = nullptr;
  CRect m_rectTestMenu{0, 0, 0, 0};
};

// The test menu: the edited menu as this window's menu bar (top-level entries, their submenus
// built when the menu opens); a click in the client area shows the whole menu as a popup.
class CMenuPalette : public CWnd {
 public:
  CMenuResourceDoc* doc = nullptr;

  BOOL Create(CWnd* owner) {
    const CString cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW),
                                            reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    const LONG units = ::GetDialogBaseUnits();
    // The client size enlarged for the sizing frame, the caption and a menu bar.
    CRect r(0, 0, 20 * LOWORD(units) + 2 * ::GetSystemMetrics(SM_CXFRAME),
            20 * HIWORD(units) / 8 + 2 * ::GetSystemMetrics(SM_CYFRAME) + ::GetSystemMetrics(SM_CYCAPTION) +
                ::GetSystemMetrics(SM_CYMENU));
    const DWORD style = WS_POPUP | WS_CAPTION | WS_THICKFRAME;
    return CreateEx(0, cls, "Test menu", style, 0, 0, r.Width(), r.Height(), owner ? owner->GetSafeHwnd() : nullptr, nullptr);
  }

  // The menu line from the menu bar's children, popups `limit` levels deep.
  void Rebuild(int limit) {
    if (!m_hWnd || !doc) return;
    HMENU menu = ::GetMenu(m_hWnd);
    const bool had = menu != nullptr;
    if (!menu) menu = ::CreateMenu();
    while (::GetMenuItemCount(menu) > 0) ::DeleteMenu(menu, 0, MF_BYPOSITION);
    for (const auto& child : doc->Menu()->menuBar()->children) AppendToMenu(menu, *child, 1, limit);
    if (had) {
      ::DrawMenuBar(m_hWnd);
    } else {
      ::SetMenu(m_hWnd, menu);
    }
  }

 protected:
  afx_msg void OnPaint() {
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    dc.SetBkMode(TRANSPARENT);
    CFont* old = dc.SelectObject(TableFont(1));
    dc.DrawText("Click to test as popup", &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(old);
  }
  afx_msg void OnInitMenu(CMenu*) { Rebuild(1000); }
  afx_msg void OnLButtonDown(UINT, CPoint point) {
    if (!doc) return;
    HMENU popup = ::CreatePopupMenu();
    for (const auto& child : doc->Menu()->menuBar()->children) AppendToMenu(popup, *child, 1, 1000);
    ClientToScreen(&point);
    ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_LEFTBUTTON, point.x, point.y, 0, m_hWnd, nullptr);
    ::DestroyMenu(popup);
  }
  afx_msg int OnMouseActivate(CWnd*, UINT, UINT) { return MA_NOACTIVATE; }
  int m_nSeparatorHeight = 16;
  // The menu-bar separator: 1 pixel wide, as high as the system font, a black vertical line.
  afx_msg void OnMeasureItem(int, LPMEASUREITEMSTRUCT mis) {
    if (mis->CtlType != ODT_MENU) return;
    TEXTMETRICA tm{};
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(SYSTEM_FONT));
    ::GetTextMetricsA(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    mis->itemWidth = 1;
    mis->itemHeight = static_cast<UINT>(tm.tmHeight);
    m_nSeparatorHeight = tm.tmHeight;
  }
  afx_msg void OnDrawItem(int, LPDRAWITEMSTRUCT dis) {
    if (dis->CtlType != ODT_MENU) return;
    // The bar's line may be higher than the entry: the line is centred in it.
    const RECT& r = dis->rcItem;
    const int height = std::min<int>(m_nSeparatorHeight, r.bottom - r.top);
    const int top = r.top + (r.bottom - r.top - height) / 2;
    HGDIOBJ old = ::SelectObject(dis->hDC, ::GetStockObject(BLACK_PEN));
    ::MoveToEx(dis->hDC, r.left, top, nullptr);
    ::LineTo(dis->hDC, r.left, top + height);
    ::SelectObject(dis->hDC, old);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMenuPalette, CWnd)
  ON_WM_MEASUREITEM()
  ON_WM_DRAWITEM()
  ON_WM_PAINT()
  ON_WM_INITMENU()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEACTIVATE()
END_MESSAGE_MAP()

IMPLEMENT_DYNCREATE(CMenuResourceDoc, CTableDoc)

namespace {
constexpr UINT kIdcText = 19010, kIdcSeparator = 19001, kIdcChecked = 19002, kIdcGrayed = 19003, kIdcHelp = 19005,
               kIdcDisabled = 19013, kIdcBreak = 19022, kIdcHelpId = 19023, kIdcPrompt = 19011, kIdcKey = 19021,
               kIdcNextKey = 19019, kIdcNoKey = 19020;
constexpr UINT kBreakNone = 19006, kBreakBar = 19012, kBreakColumn = 19007;
// The check boxes of the General pages and the flag each one flips.
const std::pair<UINT, int32_t> kFlagBoxes[4] = {
    {kIdcGrayed, kMfGrayed}, {kIdcDisabled, kMfDisabled}, {kIdcChecked, kMfChecked}, {kIdcHelp, kMfHelp}};
}  // namespace

CTablePage* CMenuResourceDoc::PageFor(int pageId) {
  switch (pageId) {
    case 2010: return AddOwnPage(2010, 2010, pageId);
    case 2014: return AddOwnPage(2014, 2012, pageId);
    case 2011: return AddOwnPage(2011, 2010, pageId);
    case 2004: return AddOwnPage(2004, 2010, pageId);
    default: return nullptr;
  }
}

void CMenuResourceDoc::LoadGeneral(CTablePage* page, const CMenuItem& item) {
  const bool separator = item.IsSeparator(), hasText = !separator && !item.IsMenuBar();
  for (const auto& [box, flag] : kFlagBoxes) page->SetCheck(box, !separator && (item.flags & flag));
  page->SetCheck(kIdcSeparator, separator);
  if (HWND combo = ::GetDlgItem(page->m_hWnd, kIdcBreak)) {
    if (m_break.m_hWnd != combo) {
      if (m_break.m_hWnd) m_break.Detach();
      m_break.Init(page, kIdcBreak);
    }
    m_break.SelectValue(static_cast<WORD>((item.flags & kMfMenuBarBreak) ? kBreakBar
                                          : (item.flags & kMfMenuBreak)  ? kBreakColumn
                                                                         : kBreakNone));
  }
  std::string text = "N/A";
  if (hasText) RU_EscapeRCString(item.text, text);
  page->SetControlText(kIdcText, text);
  page->EnableControl(kIdcText, hasText);
  if (page->PageId() == 2010) {
    for (UINT box : {kIdcGrayed, kIdcDisabled, kIdcChecked}) page->ShowControl(box, !separator);
    page->EnableControl(kIdcHelp, !separator);
  }
  if (page->PageId() == 2011) {
    const bool extended = IsExtendedFormat();
    page->SetControlText(kIdcHelpId, extended ? std::to_string(item.helpId) : std::string("N/A"));
    page->EnableControl(kIdcHelpId, extended);
  }
}

void CMenuResourceDoc::LoadConnect(CTablePage* page) {
  const CMenuItem* item = Menu()->current();
  if (!item) return;
  const ConnectPage connect = Menu()->Connect();
  page->SetControlText(kIdcPrompt, connect.prompt);
  page->EnableControl(kIdcPrompt, connect.promptEnabled);
  page->SetControlText(kIdcKey, item->IsSeparator() ? std::string() : connect.key);
  page->EnableControl(kIdcNextKey, connect.keyButtons);
  page->EnableControl(kIdcNoKey, connect.keyButtons);
}

// Loading shows the current item; saving applies a changed text (General) or prompt (Connect),
// each one step of the editor's undo (the prompt one of the string table's).
void CMenuResourceDoc::ExchangePage(CTablePage* page, CDataExchange* pDX) {
  CMenuItem* item = Menu()->current();
  if (!item || item->IsEndMarker()) return;
  if (!pDX->m_bSaveAndValidate) {
    if (page->PageId() == 2014) {
      LoadConnect(page);
    } else {
      LoadGeneral(page, *item);
    }
    return;
  }
  if (page->PageId() == 2014) {
    const ConnectPage connect = Menu()->Connect();
    const std::string typed = page->ControlText(kIdcPrompt);
    if (connect.promptEnabled && typed != connect.prompt) {
      PageEdit("prompt " + typed);
      TouchOtherDocument(kStringEditorClsid);
    }
    return;
  }
  if (!item->IsSeparator() && !item->IsMenuBar()) {
    const std::string typed = page->ControlText(kIdcText);
    std::string raw;
    RU_UnescapeRCString(typed, raw);
    if (raw != item->text) PageEdit("text " + typed);
  }
  if (page->PageId() == 2011 && IsExtendedFormat()) {
    const std::string typed = page->ControlText(kIdcHelpId);
    char* end = nullptr;
    const unsigned long value = std::strtoul(typed.c_str(), &end, 10);
    if (typed.empty() || *end != 0) {
      AfxMessageBox("Please enter a number.", MB_OK);
      pDX->PrepareEditCtrl(static_cast<int>(kIdcHelpId));
      pDX->Fail();
    }
    item->helpId = static_cast<uint32_t>(value);
  }
}

// The check boxes, the Break choices and the Connect page's buttons act at once.
bool CMenuResourceDoc::PageCommand(CTablePage* page, UINT id, UINT code) {
  CMenuItem* item = Menu()->current();
  if (!item || !item->IsSelectable()) return false;
  for (const auto& [box, flag] : kFlagBoxes) {
    if (id == box && code == BN_CLICKED) {
      SetFlags(item, item->flags ^ flag);
      return true;
    }
  }
  if (id == kIdcSeparator && code == BN_CLICKED) {
    const bool on = page->IsDlgButtonChecked(static_cast<int>(kIdcSeparator)) != 0;
    if (on != item->IsSeparator()) PageChange([&] { Menu()->SetSeparator(item, on); });
    ShowProperties();  // the pages and the ID field as the item now is ("N/A" for a separator)
    return true;
  }
  if ((id == kBreakNone || id == kBreakBar || id == kBreakColumn) && code == 0) {
    int32_t flags = item->flags & ~(kMfMenuBarBreak | kMfMenuBreak);
    if (id == kBreakBar) flags |= kMfMenuBarBreak;
    if (id == kBreakColumn) flags |= kMfMenuBreak;
    SetFlags(item, flags);
    return true;
  }
  if (page->PageId() != 2014 || code != BN_CLICKED) return false;
  if (id == kIdcNextKey) {
    CRect r;
    page->Control(kIdcNextKey)->GetWindowRect(&r);
    const CaptureOutcome o = RunKeyCapture(page, r.CenterPoint());
    if (o.what == CaptureOutcome::Captured && Menu()->SetConnectKey(o.key, o.flags)) TouchOtherDocument(kAccelEditorClsid);
    LoadConnect(page);
    return true;
  }
  if (id == kIdcNoKey) {
    if (PageEdit("nokey") == 0) TouchOtherDocument(kAccelEditorClsid);
    LoadConnect(page);
    return true;
  }
  return false;
}

namespace {

// A command of the menu as a member of the menu's ID group: its ID through the document's
// dictionary, its text as the caption, a new ID set as the model's "Set id" step. The members
// live on the stack while the group's dialog runs.
class CMenuIdMember : public RE_IPropertyObject {
 public:
  CMenuIdMember(CMenuResourceDoc* doc, CMenuItem* item) : doc_(doc), item_(item) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_RE_IPropertyObject)) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  RE_IResourceID* STDMETHODCALLTYPE GetResourceID() override {
    RE_IResourceIDDictionary* dictionary = doc_->Dictionary();
    if (!item_->id || !dictionary) return nullptr;
    const ResourceId& id = *item_->id;
    if (id.kind == RE_IDKIND_SYMBOL) return dictionary->FindOrAdd(RE_IDKIND_SYMBOL, id.name.c_str(), id.value);
    return dictionary->FindOrAdd(RE_IDKIND_NUMBER, nullptr, id.value);
  }
  RE_IResourceIDGroup* STDMETHODCALLTYPE GetIDGroup() override { return nullptr; }
  HRESULT STDMETHODCALLTYPE GetCaption(char** caption) override {
    if (!caption) return E_POINTER;
    std::string text;
    RU_EscapeRCString(item_->text, text);
    *caption = RE_TaskStrDup(text.c_str());
    return *caption ? S_OK : E_OUTOFMEMORY;
  }
  int STDMETHODCALLTYPE GetRange() override { return RE_RANGE_COMMAND; }
  HRESULT STDMETHODCALLTYPE AllowsStringID() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetResourceID(RE_IResourceID* id) override {
    if (!id) return E_INVALIDARG;
    ResourceId next = ResourceId::Number(id->GetValue());
    char* name = nullptr;
    if (id->GetKind() == RE_IDKIND_SYMBOL && id->GetName(&name) == S_OK && name && *name)
      next = ResourceId::Symbol(name, id->GetValue());
    RE_TaskFree(name);
    bool set = false;
    doc_->PageChange([&] { set = doc_->Menu()->SetItemIDStep(item_, next); });
    return set ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE ReturnFocus() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }

 private:
  CMenuResourceDoc* doc_;
  CMenuItem* item_;
};

}  // namespace

void CMenuResourceDoc::CheckDuplicateIds() {
  RE_IResourceIDGroup* group = nullptr;
  if (FAILED(RE_CreateResourceIDGroup(&group)) || !group) return;
  std::vector<std::unique_ptr<CMenuIdMember>> members;
  for (CMenuItem* item : Menu()->IdItems()) {
    members.push_back(std::make_unique<CMenuIdMember>(this, item));
    group->Add(members.back().get());
  }
  // The editor keeps the focus the dialog took.
  HWND focus = ::GetFocus();
  const HRESULT changed = group->ResolveDuplicates();
  for (auto& member : members) group->Remove(member.get());
  group->Release();
  if (focus && ::IsWindow(focus)) ::SetFocus(focus);
  if (changed == S_OK) ShowProperties();
}

CMenuResourceDoc::~CMenuResourceDoc() {
  if (m_pTestMenu) {
    if (m_pTestMenu->m_hWnd) m_pTestMenu->DestroyWindow();
    delete m_pTestMenu;
  }
}

// In place the test menu shows beside the view, where it was left or first 25 pixels right of and
// 15 below the view's top-right corner.
BOOL CMenuResourceDoc::ActivateInPlace() {
  if (!CTableDoc::ActivateInPlace()) return FALSE;
  if (!m_pTestMenu) {
    POSITION pos = GetFirstViewPosition();
    CView* main = pos ? GetNextView(pos) : nullptr;
    CWnd* owner = main ? main->GetTopLevelParent() : nullptr;
    auto* palette = new CMenuPalette;
    palette->doc = this;
    if (!palette->Create(owner)) {
      delete palette;
      return TRUE;
    }
    m_pTestMenu = palette;
    CRect bar;
    palette->GetWindowRect(&bar);
    CRect place = m_rectTestMenu;
    if (place.IsRectEmpty()) {
      CRect view;
      if (main && main->m_hWnd) main->GetWindowRect(&view);
      const CPoint at = RE_CPaletteBar::FirstPlacement(view, bar.Size(),
                                                       CSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
      place = CRect(at, bar.Size());
    }
    palette->SetWindowPos(nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    palette->Rebuild(1);
  }
  m_pTestMenu->ShowWindow(SW_SHOWNOACTIVATE);
  return TRUE;
}

void CMenuResourceDoc::OnDeactivate() {
  if (m_pTestMenu) {
    if (m_pTestMenu->m_hWnd) {
      m_pTestMenu->GetWindowRect(&m_rectTestMenu);
      m_pTestMenu->DestroyWindow();
    }
    delete m_pTestMenu;
    m_pTestMenu = nullptr;
  }
  CTableDoc::OnDeactivate();
}

void CMenuResourceDoc::ShowPalette(BOOL show) {
  CTableDoc::ShowPalette(show);
  if (m_pTestMenu && m_pTestMenu->m_hWnd) m_pTestMenu->ShowWindow(show ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void CMenuResourceDoc::RebuildTestMenu() {
  if (m_pTestMenu) m_pTestMenu->Rebuild(1);
}

class COutlineView : public CScrollView, public ITableDropHost {
  DECLARE_DYNCREATE(COutlineView)

 public:
  CMenuResourceDoc* Doc() const { return static_cast<CMenuResourceDoc*>(m_pDocument); }

  // Keyword in the normal font, text in the bold one: width keyword + text + 3 (with a text) + 2,
  // height the taller + 2.
  void MeasureRow(CDC* dc, const CMenuItem& item, int& width, int& height) {
    std::string keyword, text;
    RowTexts(item, keyword, text);
    CFont* old = dc->SelectObject(TableFont(1));
    const CSize k = dc->GetTextExtent(keyword.c_str(), static_cast<int>(keyword.size()));
    dc->SelectObject(TableFont(0));
    const CSize t = text.empty() ? CSize(0, 0) : dc->GetTextExtent(text.c_str(), static_cast<int>(text.size()));
    dc->SelectObject(old);
    width = k.cx + (text.empty() ? 0 : t.cx + 3) + 2;
    height = std::max(k.cy, t.cy) + 2;
  }

  std::vector<OutlineRow> Rows(CDC* dc) {
    return LayoutOutline(Doc()->Menu()->menuBar(), [&](const CMenuItem& item, int& w, int& h) { MeasureRow(dc, item, w, h); });
  }

  void OnDraw(CDC* dc) override {
    if (!Doc()) return;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
    for (const OutlineRow& row : Rows(dc)) {
      std::string keyword, text;
      RowTexts(*row.item, keyword, text);
      const int x = row.x + kOutlineIconColumn;
      CFont* old = dc->SelectObject(TableFont(1));
      const int kw = dc->GetTextExtent(keyword.c_str(), static_cast<int>(keyword.size())).cx;
      dc->TextOut(x + 1, row.y + 1, keyword.c_str(), static_cast<int>(keyword.size()));
      dc->SelectObject(TableFont(0));
      if (!text.empty()) dc->TextOut(x + kw + 4, row.y + 1, text.c_str(), static_cast<int>(text.size()));
      dc->SelectObject(old);
      if (row.item == Doc()->Menu()->current()) {
        CBrush frame(::GetSysColor(COLOR_WINDOWTEXT));
        CRect box(x, row.y, x + row.width, row.y + row.height);
        dc->FrameRect(&box, &frame);
      }
      DrawIcon(dc, *row.item, row.x, row.y);
    }
  }

  void OnInitialUpdate() override {
    CScrollView::OnInitialUpdate();
    Recompute();
  }
  void OnUpdate(CView*, LPARAM, CObject*) override {
    Recompute();
    Invalidate();
    if (Doc()) Doc()->RebuildTestMenu();
  }

 protected:
  CTableDropTarget m_dropTarget;
  bool m_bDragHere = false;  // a drag that started in this view runs
  bool m_bMarker = false;
  CPoint m_marker;

  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    if (CScrollView::OnCreate(cs) == -1) return -1;
    m_dropTarget.host = this;
    return m_dropTarget.Register(this) ? 0 : -1;
  }
  afx_msg void OnDestroy() {
    m_dropTarget.Revoke();
    for (HICON& icon : m_icons) {
      if (icon) ::DestroyIcon(icon);
      icon = nullptr;
    }
    CScrollView::OnDestroy();
  }

  // The icons: 2006 closed popup, 2007 open popup, 2008 the flash, 2009 leaf.
  HICON m_icons[4] = {};
  HICON Icon(UINT id) {
    HICON& icon = m_icons[id - 2006];
    if (!icon)
      icon = static_cast<HICON>(::LoadImageA(pf::ThisModule(), MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 16, 0));
    return icon;
  }
  void DrawIcon(CDC* dc, const CMenuItem& item, int x, int y) {
    const UINT id = item.IsLeaf() ? 2009 : item.expanded ? 2007 : 2006;
    if (HICON icon = Icon(id)) ::DrawIconEx(dc->GetSafeHdc(), x, y, icon, 16, 16, 0, nullptr, DI_NORMAL);
  }

  // The extent: the widest row and the rows' heights (collapsed ones counted) + 10.
  void Recompute() {
    if (!Doc() || !m_hWnd) return;
    CClientDC dc(this);
    int width = 0, height = 10;
    std::function<void(const CMenuItem&)> count = [&](const CMenuItem& item) {
      int w = 0, h = 0;
      MeasureRow(&dc, item, w, h);
      width = std::max(width, w + kOutlineIconColumn + kOutlineIndent * std::max(0, item.Depth()) + kOutlineOriginX);
      height += h;
      for (const auto& child : item.children) count(*child);
    };
    count(*Doc()->Menu()->menuBar());
    const int row = 16;
    SetScrollSizes(MM_TEXT, CSize(std::max(width, 1), std::max(height, 1)), CSize(std::max(width / 4, 1), 4 * row),
                   CSize(std::max(width / 16, 1), row));
  }

  void Select(CMenuItem* item) {
    if (!item) return;
    Doc()->Menu()->SetCurrentItem(item);
    Invalidate();
  }

  // The row under a client point, with its zone (1 the icon, 2 the text) and its row.
  CMenuItem* Hit(CPoint point, int& zone, OutlineRow& row) {
    CClientDC dc(this);
    OnPrepareDC(&dc);
    dc.DPtoLP(&point);
    const std::vector<OutlineRow> rows = Rows(&dc);
    CMenuItem* item = nullptr;
    if (!HitOutline(rows, point.x, point.y, item, zone)) return nullptr;
    for (const OutlineRow& r : rows)
      if (r.item == item) row = r;
    return item;
  }

  // Drag and drop: the marker, a 15 x 4 inverted bar at the target row's box left, bottom - 6.
  void ShowMarker(bool show, CPoint at = CPoint()) {
    CClientDC dc(this);
    OnPrepareDC(&dc);
    if (m_bMarker) dc.PatBlt(m_marker.x, m_marker.y, 15, 4, DSTINVERT);
    m_bMarker = show;
    m_marker = at;
    if (m_bMarker) dc.PatBlt(m_marker.x, m_marker.y, 15, 4, DSTINVERT);
  }

  // The target under a point for a drag with `keys`: the effect (none when refused) and the row.
  DROPEFFECT DropEffectAt(CPoint point, DWORD keys, CMenuItem*& target, OutlineRow& row) {
    int zone = 0;
    target = Hit(point, zone, row);
    if (!target) return DROPEFFECT_NONE;
    CMenuItem separator(nullptr, kMfSeparator);
    CMenuItem plain(nullptr, 0);
    if (!OutlineDropAllowed(g_draggingSeparator ? separator : plain, *target)) return DROPEFFECT_NONE;
    return (keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
  }

  DROPEFFECT OnTableDragOver(COleDataObject* data, DWORD keys, CPoint point) override {
    std::vector<uint8_t> archive;
    CMenuItem* target = nullptr;
    OutlineRow row{};
    const DROPEFFECT effect =
        TableTransferred(data, IID_IMenuItemTransfer, archive) ? DropEffectAt(point, keys, target, row) : DROPEFFECT_NONE;
    if (effect == DROPEFFECT_NONE) {
      ShowMarker(false);
    } else {
      ShowMarker(true, CPoint(row.x, row.y + row.height - 6));
    }
    return effect;
  }

  void OnTableDragLeave() override { ShowMarker(false); }

  BOOL OnTableDrop(COleDataObject* data, DROPEFFECT effect, CPoint point) override {
    ShowMarker(false);
    std::vector<uint8_t> archive;
    CMenuItem* target = nullptr;
    OutlineRow row{};
    if (!TableTransferred(data, IID_IMenuItemTransfer, archive) || DropEffectAt(point, 0, target, row) == DROPEFFECT_NONE)
      return FALSE;
    CMenuEditorDoc* menu = Doc()->Menu();
    if (effect == DROPEFFECT_MOVE && m_bDragHere) {
      const std::vector<uint8_t> before = ArchiveOf(*menu->menuBar());
      menu->DropItem(menu->current(), target, false);
      if (ArchiveOf(*menu->menuBar()) != before) Doc()->ModelTouched();
    } else if (menu->PasteItem(archive, target, "Drop copy")) {
      Doc()->ModelTouched();
    }
    // The source of a move inside this view keeps its item where it went.
    m_bDragHere = false;
    return TRUE;
  }

  // A press on a row's text: a move of more than 5 pixels drags the current item.
  void WatchForDrag(CPoint press) {
    CMenuItem* item = Doc()->Menu()->current();
    if (item && item->IsSelectable() && TableWatchForDrag(this, press, OutlineDragStarts)) StartDrag(item);
  }

  void StartDrag(CMenuItem* item) {
    g_draggingSeparator = item->IsSeparator();
    m_bDragHere = true;
    const DROPEFFECT effect = TableDoDragDrop(IID_IMenuItemTransfer, ArchiveOf(*item));
    // Moved into another window: the item leaves this menu.
    if (effect == DROPEFFECT_MOVE && m_bDragHere) {
      Doc()->Menu()->RemoveItem(item, true, "Delete");
      Doc()->ModelTouched();
    }
    m_bDragHere = false;
    g_draggingSeparator = false;
  }

  afx_msg void OnLButtonDown(UINT, CPoint point) {
    SetFocus();
    int zone = 0;
    OutlineRow row{};
    CMenuItem* item = Hit(point, zone, row);
    if (!item) return;
    const CPoint icon(row.x, row.y);
    if (zone == 2) {
      Select(item);
      UpdateWindow();
      WatchForDrag(point);
      return;
    }
    if (!item->IsPopup()) return;
    // The popup opens or closes with the flash icon shown for a moment in its place.
    Doc()->Menu()->SetCurrentItem(item);
    {
      CClientDC dc(this);
      OnPrepareDC(&dc);
      const CRect square(icon, CSize(16, 16));
      dc.FillSolidRect(&square, ::GetSysColor(COLOR_WINDOW));
      if (HICON flash = Icon(2008)) ::DrawIconEx(dc.GetSafeHdc(), icon.x, icon.y, flash, 16, 16, 0, nullptr, DI_NORMAL);
      // Until the tick count moves on (a clock that stands still is not waited for long).
      const DWORD start = ::GetTickCount();
      for (int i = 0; i < 50 && ::GetTickCount() == start; ++i) ::Sleep(1);
      dc.FillSolidRect(&square, ::GetSysColor(COLOR_WINDOW));
    }
    Doc()->RunCommand(kCmdExpand);
  }
  afx_msg void OnRButtonDown(UINT, CPoint point) {
    SetFocus();
    int zone = 0;
    OutlineRow row{};
    CMenuItem* item = Hit(point, zone, row);
    if (!item) return;
    Select(item);
    CMenu menu;
    if (!menu.LoadMenu(2013)) return;
    CMenu* popup = menu.GetSubMenu(0);
    ClientToScreen(&point);
    CWnd* frame = GetParentFrame();
    if (popup) popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, frame ? frame : this);
  }
  BOOL PreTranslateMessage(MSG* msg) override {
    if (Doc() && Doc()->KeyToProperties(msg)) return TRUE;
    return CScrollView::PreTranslateMessage(msg);
  }
  afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags) {
    CMenuItem* current = Doc() ? Doc()->Menu()->current() : nullptr;
    if (current) {
      CMenuItem* to = nullptr;
      if (key == VK_LEFT) to = current->parent;
      if (key == VK_UP) to = current->PrevSibling();
      if (key == VK_RIGHT && current->IsPopup() && current->expanded && !current->children.empty()) to = current->children.front().get();
      if (key == VK_DOWN) to = current->NextSibling();
      if (to) {
        Select(to);
        return;
      }
    } else if (Doc() && (key == VK_DOWN || key == VK_RIGHT)) {
      Select(Doc()->Menu()->menuBar());
      return;
    }
    CScrollView::OnKeyDown(key, repeat, flags);
  }
  afx_msg void OnSetFocus(CWnd* old) {
    CScrollView::OnSetFocus(old);
    if (Doc()) Doc()->ShowProperties();
    Invalidate();
  }
  afx_msg BOOL OnEraseBkgnd(CDC* dc) {
    CRect r;
    GetClientRect(&r);
    dc->FillSolidRect(&r, ::GetSysColor(COLOR_WINDOW));
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(COutlineView, CScrollView)

BEGIN_MESSAGE_MAP(COutlineView, CScrollView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_LBUTTONDOWN()
  ON_WM_RBUTTONDOWN()
  ON_WM_KEYDOWN()
  ON_WM_SETFOCUS()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void FillEditorInfo(RE_EDITORINFO* info) {
  *info = RE_EDITORINFO{};
  info->clsid = kClsidMenu;
  info->nIDResource = 2000;
  info->pDocClass = RUNTIME_CLASS(CMenuResourceDoc);
  info->pViewClass = RUNTIME_CLASS(COutlineView);
  info->nIDToolBarBitmap = 2005;
  info->pToolBarIDs = kToolBar;
  info->nToolBarIDs = 10;
  info->nIDOleInPlace = 2002;
}

extern "C" PFAPI void FillEditorInfo(reedit::RE_EDITORINFO* info) {
  *info = reedit::RE_EDITORINFO{};
  std::memcpy(info->clsid, &kClsidMenu, 16);
  info->templateId = 2000;
  info->createDocument = CreateDocument;
  info->toolBarBitmap = 2005;
  info->toolBarCommands = reinterpret_cast<const uint32_t*>(kToolBar);
  info->toolBarCount = 10;
  info->paletteBitmap = 2006;
  info->paletteCommands = kPalette;
  info->paletteCount = 1;
  info->paletteColumns = 1;
  info->menuId = 2002;
  info->inPlaceMenuId = 2002;
}

PF_EXPORTS_BEGIN
PF_EXPORT_DECORATED(0, "_EditorDllInitialize@0", RE_EditorDllInitialize)
PF_EXPORT_DECORATED(0, "_EditorDllTerminate@0", RE_EditorDllTerminate)
PF_EXPORTS_END
