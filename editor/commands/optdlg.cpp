// The options sheet: its tabs and the page area (see optdlg.h).
#include "optdlg.h"

#include "apphost.h"
#include "dbgutil.h"
#include "browpages.h"
#include "edpages.h"
#include "kbinddlg.h"
#include "mbroptdl.h"
#include "optman.h"
#include "pf/module.h"
#include "quillids.h"

namespace optdlg_local {

// Runs the modal options sheet: ten page objects, a strip of tab buttons and one page window at a
// time. The cOptionsSheet constructor makes the pages and picks the tabs for the mode, DoModal
// opens the dialog, and SelectTab swaps the page window once the old page has passed ValidateData.
// Page windows come and go with the tabs, while the page objects live as long as the sheet and
// keep their data. A message hook serving g_keySheet moves the focus between tab row and page for
// Tab and the arrow keys. The destructor saves the options.
constexpr char kOptDlgModule[] = "optdlg";
constexpr int kSheetTemplate = 101;
constexpr int kPlaceholder = 9999;

// The tab remembered for each mode, for the life of the process.
int g_remembered[5] = {};
// The sheet whose tab row the message filter serves.
cOptionsSheet* g_keySheet = nullptr;

// Tab id to its place in the sheet's tables (102 to 111 in id order) and the page template.
struct sTabPage {
  int tab;
  int templateId;
};
// Rows are found by Slot and not by searching, so they must stay in id order without gaps.
constexpr sTabPage kTabPages[10] = {{102, 20034}, {103, 104},   {104, 20016}, {105, 20042}, {106, 20033},
                                    {107, 20045}, {108, 20008}, {109, 20010}, {110, 20025}, {111, 20049}};

// Tab 102 gives 0 and tab 111 gives 9; any other id gives -1, which callers must test before they
// index a table.
int Slot(int tab) { return tab >= 102 && tab <= 111 ? tab - 102 : -1; }

// Controls inside a page have the page as their parent, so this is false for them and the key
// filter leaves their keys alone.
bool IsSheetChild(HWND sheet, HWND hwnd) { return hwnd && GetParent(hwnd) == sheet; }

}  // namespace optdlg_local

// ---- pages ----

cOptionPage::~cOptionPage() { Destroy(); }

bool cOptionPage::Create(HWND sheet, const RECT& rect) {
  m_hwnd = CreateDialogParamA(pf::ThisModule(), MAKEINTRESOURCEA(m_templateId), sheet, &Proc,
                              reinterpret_cast<LPARAM>(this));
  if (!m_hwnd) return false;
  // The page goes on top of its siblings and fills the given rectangle, which is in the sheet's
  // client coordinates.
  SetWindowPos(m_hwnd, HWND_TOP, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, SWP_NOACTIVATE);
  ShowWindow(m_hwnd, SW_SHOWNA);
  return true;
}

void cOptionPage::Destroy() {
  // The window may already have gone with its parent sheet, hence the IsWindow test. Clearing the
  // handle makes a second call harmless, such as the one from the destructor.
  if (m_hwnd && IsWindow(m_hwnd)) DestroyWindow(m_hwnd);
  m_hwnd = nullptr;
}

INT_PTR CALLBACK cOptionPage::Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    auto* self = reinterpret_cast<cOptionPage*>(lp);
    SetWindowLongPtrA(dlg, DWLP_USER, lp);
    // Set here because OnInitDialog needs Window() while CreateDialogParamA is still running.
    self->m_hwnd = dlg;
    self->OnInitDialog();
    // FALSE keeps the dialog manager from moving the focus into the new page; SelectTab decides
    // where the focus goes.
    return FALSE;
  }
  auto* self = reinterpret_cast<cOptionPage*>(GetWindowLongPtrA(dlg, DWLP_USER));
  // Messages that arrive before WM_INITDIALOG find no page yet and get default handling.
  return self ? self->OnMessage(msg, wp, lp) : FALSE;
}

// ---- the sheet ----

int OptionsModeOfViewKind(int kind) {
  // The hierarchy view (kind 8) opens the sheet in the hierarchy's mode: the class views' mode
  // hides the Hierarchy tab, so its own Settings... would open the Class page.
  switch (kind) {
    case 6: return 2;
    case 7: return 1;
    case 8:
    case 9: return 3;
    case 12: return 4;
    default: return 0;
  }
}

int cOptionsSheet::RememberedTab(int mode) {
  // 0 means that no tab is remembered, and a mode outside the table gives the same answer.
  return mode >= 0 && mode < 5 ? optdlg_local::g_remembered[mode] : 0;
}

void cOptionsSheet::ForgetRememberedTabs() {
  for (int& t : optdlg_local::g_remembered) t = 0;
}

// A mode outside 0 to 4 becomes 0, so m_mode can index the tables by mode without further tests.
cOptionsSheet::cOptionsSheet(int tab, int mode, cAgent* view) : m_mode(mode < 0 || mode > 4 ? 0 : mode), m_view(view) {
  if (auto* host = static_cast<iHostServices*>(GetAppInterface(kIidHostServices))) {
    m_hosted = host->IsHosted() != FALSE;
    host->Release();
  } else {
    AssertionFailed("No host services", optdlg_local::kOptDlgModule, 37);
  }
  // The pages in their making order; each tab learns its page's pane id.
  for (int t : {kTabProject, kTabHierarchy, kTabClass, kTabMember, kTabKeys, kTabGeneral, kTabBackup, kTabText,
                kTabBuffer, kTabDisplay}) {
    int slot = optdlg_local::Slot(t);
    int templateId = optdlg_local::kTabPages[slot].templateId;
    if (t == kTabMember)
      m_pages[slot] = std::make_unique<cMemberOptionsPage>(m_view);
    else if (t == kTabClass)
      m_pages[slot] = std::make_unique<cClassOptionsPage>(m_view);
    else if (t == kTabHierarchy)
      m_pages[slot] = std::make_unique<cHierOptionsPage>(m_view);
    else if (t == kTabKeys)
      m_pages[slot] = std::make_unique<cKeyBindingPage>();
    else if (t == kTabGeneral)
      m_pages[slot] = std::make_unique<cGeneralOptionsPage>();
    else if (t == kTabText)
      m_pages[slot] = std::make_unique<cTextOptionsPage>();
    else if (t == kTabBuffer)
      m_pages[slot] = std::make_unique<cBufferOptionsPage>();
    else if (t == kTabBackup)
      m_pages[slot] = std::make_unique<cBackupOptionsPage>();
    else if (t == kTabDisplay)
      m_pages[slot] = std::make_unique<cDisplayOptionsPage>();
    else if (t == kTabProject)
      m_pages[slot] = std::make_unique<cProjectOptionsPage>(CurrentParserOptions());
    else
      m_pages[slot] = std::make_unique<cOptionPage>(templateId, templateId);
    // The pages exist for all ten tabs whatever the mode; ChooseTabs then decides which of them
    // are offered.
    m_tabs[slot].SetPaneId(m_pages[slot]->PaneId());
  }
  // An explicit tab wins over the remembered one. If neither exists, asked is 0 and ChooseTabs
  // takes the default of the mode.
  int asked = tab != 0 ? tab : RememberedTab(m_mode);
  m_currentTab = ChooseTabs(asked);
  optdlg_local::g_remembered[m_mode] = m_currentTab;
}

cOptionsSheet::~cOptionsSheet() {
  // The pages go first, so whatever their destructors do is finished before the options are saved.
  for (auto& page : m_pages) page.reset();
  // Every registered option goes to the option file, after OK and after Cancel alike.
  if (auto* options = static_cast<iOptionManager*>(GetAppInterface(kIidSysOptions))) {
    options->Save(nullptr);
    options->Release();
  } else {
    AssertionFailed("No system options", optdlg_local::kOptDlgModule, 288);
  }
}

int cOptionsSheet::ChooseTabs(int asked) {
  static const std::vector<int> kModeTabs[5] = {
      {102, 104, 111, 105, 106, 109, 107, 110, 108},
      {102, 104, 111, 105, 106, 109, 107, 110, 108},
      {102, 104, 111, 106, 109, 107, 110, 108},
      {102, 105, 111, 106, 109, 107, 110, 108},
      {102, 106, 109, 107, 110, 108},
  };
  // The order of a row is the order in which the tabs join the strip, so it need not follow the
  // ids.
  for (int t : kModeTabs[m_mode]) m_strip.AddTab(&m_tabs[optdlg_local::Slot(t)]);
  // The Project tab comes last, and is left out in mode 4 and under a host.
  if (m_mode != 4 && !m_hosted) m_strip.AddTab(&m_tabs[optdlg_local::Slot(kTabProject)]);
  int chosen = asked;
  switch (m_mode) {
    case 0:
      if (asked == 0) chosen = kTabGeneral;
      break;
    case 1:
      if (asked == 0) chosen = kTabProject;
      break;
    case 2:
      // The asked tab may not exist in this mode, for instance when it was named by the caller, so
      // it is replaced by one that is offered.
      if (asked == 0 || asked == kTabHierarchy) chosen = kTabClass;
      break;
    case 3:
      if (asked == 0 || asked == kTabClass) chosen = kTabHierarchy;
      break;
    case 4:
      // Source views offer no Project page either: a request for it opens Text.
      if (asked == 0 || asked == kTabClass || asked == kTabHierarchy || asked == kTabMember || asked == kTabProject)
        chosen = kTabText;
      break;
  }
  // Runs after the switch because the switch itself can choose Project: mode 1 under a host with
  // nothing asked goes from 0 to Project to General.
  if (m_hosted && chosen == kTabProject) chosen = kTabGeneral;
  return chosen;
}

std::vector<int> cOptionsSheet::OfferedTabs() const {
  std::vector<int> tabs;
  for (size_t i = 0; i < m_strip.Count(); ++i) {
    const cTabButton* tab = m_strip.At(i);
    // The strip knows just button pointers, so the id is recovered from the button's place in
    // m_tabs: slot 3 is tab 105.
    for (size_t s = 0; s < m_tabs.size(); ++s)
      if (&m_tabs[s] == tab) tabs.push_back(static_cast<int>(s) + 102);
  }
  return tabs;
}

cOptionPage* cOptionsSheet::Page(int tab) const {
  int slot = optdlg_local::Slot(tab);
  return slot < 0 ? nullptr : m_pages[slot].get();
}

cTabButton* cOptionsSheet::TabById(int id) {
  int slot = optdlg_local::Slot(id);
  return slot < 0 ? nullptr : &m_tabs[slot];
}

bool cOptionsSheet::GetActivePane(HWND hwnd, int* paneId) const {
  // Answers for the sheet's own window alone; on false, paneId is left untouched.
  if (!m_hwnd || hwnd != m_hwnd) return false;
  int slot = optdlg_local::Slot(m_currentTab);
  if (slot < 0) return false;
  *paneId = m_tabs[slot].PaneId();
  return true;
}

INT_PTR cOptionsSheet::DoModal(HWND parent) {
  // The sheet served before is put back at the end, so a sheet opened while another is up returns
  // the keys to it.
  cOptionsSheet* outer = optdlg_local::g_keySheet;
  optdlg_local::g_keySheet = this;
  // The hook covers this thread alone and must be in place before the dialog starts, because
  // DialogBoxParamA runs the message loop until the sheet closes.
  m_filter = SetWindowsHookExA(WH_MSGFILTER, &KeyFilter, nullptr, GetCurrentThreadId());
  INT_PTR result = DialogBoxParamA(pf::ThisModule(), MAKEINTRESOURCEA(optdlg_local::kSheetTemplate),
                                   parent ? parent : GetDesktopWindow(), &Proc, reinterpret_cast<LPARAM>(this));
  if (m_filter) UnhookWindowsHookEx(m_filter);
  m_filter = nullptr;
  optdlg_local::g_keySheet = outer;
  return result;
}

RECT cOptionsSheet::PageRect() const {
  RECT r{};
  HWND placeholder = GetDlgItem(m_hwnd, optdlg_local::kPlaceholder);
  GetWindowRect(placeholder, &r);
  // Maps both corners from screen to client coordinates. The placeholder is hidden later but keeps
  // its rectangle, so this still works when the sheet paints or changes pages.
  MapWindowPoints(nullptr, m_hwnd, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void cOptionsSheet::OnInitDialog() {
  // The tab buttons become tabs, laid out along the top of the placeholder.
  for (size_t s = 0; s < m_tabs.size(); ++s) m_tabs[s].Subclass(GetDlgItem(m_hwnd, static_cast<int>(s) + 102));
  m_strip.SetOwner(m_hwnd);
  RECT place = PageRect();
  m_strip.Layout(POINT{place.left + 2, place.top});
  m_strip.SelectById(m_currentTab);
  ShowWindow(GetDlgItem(m_hwnd, optdlg_local::kPlaceholder), SW_HIDE);
  std::vector<int> offered = OfferedTabs();
  for (size_t s = 0; s < m_tabs.size(); ++s) {
    bool shown = false;
    for (int t : offered) shown = shown || t == static_cast<int>(s) + 102;
    // Buttons outside the strip are hidden: in mode 4 these are 103, 104, 105 and 111.
    if (!shown) ShowWindow(m_tabs[s].Window(), SW_HIDE);
  }
  // Keeps SelectTab from moving the focus while the dialog is still being set up.
  m_initialising = true;
  SelectTab(m_currentTab);
  m_initialising = false;
}

void cOptionsSheet::SelectTab(int tab) {
  int slot = optdlg_local::Slot(tab);
  if (slot < 0) {
    AssertionFailed("Unknown Option Type", optdlg_local::kOptDlgModule, 421);
    return;
  }
  optdlg_local::g_remembered[m_mode] = tab;
  cOptionPage* page = m_pages[slot].get();
  // Choosing the tab already shown neither checks nor rebuilds its page; it just puts the focus
  // back on the tab.
  if (m_shown != page) {
    // A page that refuses its data stays open, and the change of tab ends here.
    if (m_shown && !m_shown->ValidateData()) return;
    if (m_shown) m_shown->Destroy();
    RECT r = PageRect();
    // One pixel is left free on each side so that the page does not cover the border drawn by
    // OnPaint.
    InflateRect(&r, -1, -1);
    // If the window cannot be made, m_shown is null, and the other methods test for that before
    // they use the page.
    m_shown = page->Create(m_hwnd, r) ? page : nullptr;
    m_shownTab = tab;
  }
  m_currentTab = tab;
  if (!m_initialising)
    if (cTabButton* current = m_strip.Current()) SetFocus(current->Window());
}

void cOptionsSheet::ClickTab(cTabButton* tab) {
  // The button gets the press as if from the mouse, at a point just inside it, so the keyboard
  // takes the same path as a click. A null tab is ignored.
  if (tab) SendMessageA(tab->Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
}

bool cOptionsSheet::OnTabKey(bool backward) {
  HWND focus = GetFocus();
  cTabButton* current = m_strip.Current();
  if (!backward) {
    // From the current tab, Tab enters the page at its first control. The IsChild test turns down
    // a result that is not inside the page, and the search then goes on among the sheet's
    // controls.
    if (current && focus == current->Window() && m_shown) {
      if (HWND first = GetNextDlgTabItem(m_shown->Window(), nullptr, FALSE)) {
        if (IsChild(m_shown->Window(), first)) {
          SetFocus(first);
          return true;
        }
      }
    }
    HWND next = GetNextDlgTabItem(m_hwnd, focus, FALSE);
    // Coming round to the current tab clicks it and does not merely focus it.
    if (current && next == current->Window())
      ClickTab(current);
    else if (next)
      SetFocus(next);
    // True even when no control was found, so the dialog manager does not handle the same key
    // again.
    return true;
  }
  if (focus == GetWindow(m_hwnd, GW_CHILD) && m_shown) {
    if (HWND last = GetNextDlgTabItem(m_shown->Window(), nullptr, TRUE)) {
      if (IsChild(m_shown->Window(), last)) {
        SetFocus(last);
        return true;
      }
    }
  }
  if (HWND previous = GetNextDlgTabItem(m_hwnd, focus, TRUE)) SetFocus(previous);
  return true;
}

bool cOptionsSheet::OnArrowKey(UINT vk) {
  HWND focus = GetFocus();
  cTabButton* current = m_strip.Current();
  if (current && focus == current->Window()) {
    // On the tab row, left and right change the tab; up and down do nothing but are still used up.
    if (vk == VK_LEFT) ClickTab(m_strip.Previous());
    if (vk == VK_RIGHT) ClickTab(m_strip.Next());
    return true;
  }
  bool back = vk == VK_LEFT || vk == VK_UP;
  HWND next = GetNextDlgTabItem(m_hwnd, focus, back ? TRUE : FALSE);
  // Arrows among the sheet's buttons step over the current tab, because landing on it would turn
  // the next left or right arrow into a change of tab.
  if (current && next == current->Window()) next = GetNextDlgTabItem(m_hwnd, next, back ? TRUE : FALSE);
  if (next) SetFocus(next);
  return true;
}

LRESULT CALLBACK cOptionsSheet::KeyFilter(int code, WPARAM wp, LPARAM lp) {
  cOptionsSheet* sheet = optdlg_local::g_keySheet;
  auto* msg = reinterpret_cast<MSG*>(lp);
  // The dialog manager offers a message to this hook before handling it, and a nonzero result
  // stops it there. Just key presses aimed at direct children of the sheet are taken.
  if (code == MSGF_DIALOGBOX && sheet && sheet->m_hwnd && msg && msg->message == WM_KEYDOWN &&
      optdlg_local::IsSheetChild(sheet->m_hwnd, msg->hwnd)) {
    bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    switch (msg->wParam) {
      case VK_TAB:
        if (sheet->OnTabKey(shift)) return 1;
        break;
      case VK_LEFT:
      case VK_RIGHT:
      case VK_UP:
      case VK_DOWN:
        if (sheet->OnArrowKey(static_cast<UINT>(msg->wParam))) return 1;
        break;
      default:
        break;
    }
  }
  return CallNextHookEx(sheet ? sheet->m_filter : nullptr, code, wp, lp);
}

void cOptionsSheet::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hwnd, &ps);
  RECT tab{}, place = PageRect();
  if (m_strip.GetCurrentRect(&tab)) {
    // The top edge in white with the gap under the current tab, down the left edge; the bottom
    // and right edges in dark grey.
    HGDIOBJ old = SelectObject(dc, GetStockObject(WHITE_PEN));
    MoveToEx(dc, place.right - 1, place.top, nullptr);
    // With the border from 10 to 310 and the tab from 12 to 60, the white line runs from 309 to 59
    // and goes on from 12 to 10, leaving the tab open to its page.
    LineTo(dc, tab.right - 1, place.top);
    MoveToEx(dc, tab.left, place.top, nullptr);
    LineTo(dc, place.left, place.top);
    LineTo(dc, place.left, place.bottom - 1);
    HPEN dark = CreatePen(PS_SOLID, 1, RGB(0x40, 0x40, 0x40));
    SelectObject(dc, dark);
    LineTo(dc, place.right - 1, place.bottom - 1);
    LineTo(dc, place.right - 1, place.top);
    // The old pen is selected back first, because a pen must not be deleted while it is in use by
    // a device context.
    SelectObject(dc, old);
    DeleteObject(dark);
  }
  EndPaint(m_hwnd, &ps);
}

void cOptionsSheet::OnOk() {
  // A refusal keeps the sheet open with the page still shown.
  if (m_shown && !m_shown->ValidateData()) return;
  if (m_shown) m_shown->Destroy();
  // Cleared so that the WM_DESTROY that follows finds no page left to destroy.
  m_shown = nullptr;
  EndDialog(m_hwnd, 1);
}

INT_PTR CALLBACK cOptionsSheet::Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    auto* self = reinterpret_cast<cOptionsSheet*>(lp);
    SetWindowLongPtrA(dlg, DWLP_USER, lp);
    self->m_hwnd = dlg;
    self->OnInitDialog();
    return FALSE;
  }
  auto* self = reinterpret_cast<cOptionsSheet*>(GetWindowLongPtrA(dlg, DWLP_USER));
  if (!self) return FALSE;
  switch (msg) {
    case WM_COMMAND: {
      int id = LOWORD(wp);
      // The tab buttons' control ids are the tab ids, so a command from one can go straight to
      // SelectTab.
      if (id >= 102 && id <= 111) {
        self->SelectTab(id);
        return TRUE;
      }
      if (id == IDOK) {
        self->OnOk();
        return TRUE;
      }
      if (id == IDCANCEL) {
        // Cancel skips ValidateData for the page on show, but pages left earlier by a change of
        // tab have already been through it.
        EndDialog(dlg, 2);
        return TRUE;
      }
      break;
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      // Gives null for a control that is not a tab, which is then left to default drawing.
      if (cTabButton* tab = self->TabById(static_cast<int>(item->CtlID))) {
        tab->DrawItem(item);
        return TRUE;
      }
      break;
    }
    case WM_PAINT:
      self->OnPaint();
      return TRUE;
    case WM_DESTROY:
      // After Cancel the page window is still there and is destroyed here, before the sheet's own
      // children go.
      if (self->m_shown) self->m_shown->Destroy();
      self->m_shown = nullptr;
      break;
    default:
      break;
  }
  return FALSE;
}

INT_PTR RunOptionsSheet(int tab, int mode, cAgent* view) {
  // The sheet lives just for this call: its pages are made before the dialog opens, and its
  // destructor saves the options before the caller gets the result, 1 for OK or 2 for Cancel.
  cOptionsSheet sheet(tab, mode, view);
  return sheet.DoModal();
}
