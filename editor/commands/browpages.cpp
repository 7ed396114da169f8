#include "browpages.h"

#include "agent.h"
#include "dbgutil.h"

namespace browpages_local {

constexpr int kHereOnly = 1001;
// Class page.
constexpr int kClassCustom = 100, kClassFonts = 101, kHierarchically = 102, kByPackage = 104;
// Hierarchy page.
constexpr int kHierCustom = 1008, kHierFonts = 1009, kMembersPopup = 1011, kSourcePopup = 1012;

bool Checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }

// A built-in entry of the font list becomes the font; the custom entry keeps the chosen one.
bool TakeListedFont(cFontComboBox& fonts, cFontDesc* font) {
  cFontDesc chosen;
  if (!fonts.GetSelected(&chosen) || chosen.GetKind() == cFontDesc::kNamed) return false;
  *font = chosen;
  fonts.Fill(font);
  return true;
}

}  // namespace browpages_local

sViewOptionSets::sViewOptionSets(uint16_t id, cAgent* agent, const char* module, int line) {
  shared = OptionSetOf(static_cast<iUnknown*>(GetAppInterface(id)));
  if (!shared) AssertionFailed("No view option set", module, line);
  void* out = nullptr;
  if (agent && agent->QueryAllSinks(id, &out) == kQuillOk) view = OptionSetOf(static_cast<iUnknown*>(out));
}

sViewOptionSets::~sViewOptionSets() {
  if (view) view->Release();
  if (shared) shared->Release();
}

void sViewOptionSets::Store(const void* record, bool hereOnly) {
  iOptionSet* target = hereOnly && view ? view : shared;
  if (!target) return;
  target->SetValues(record);
  target->NotifyChange(3);
}

// ---- Class ----

cClassOptionsPage::cClassOptionsPage(cAgent* view)
    : cOptionPage(20016, 20016), m_sets(kIidClassOptions, view, "classdlg", 39) {
  if (iOptionSet* from = m_sets.Reader()) from->GetValues(&m_record);
  m_radio = m_record.sortByPackage ? 2 : (m_record.listing ? 0 : 1);
}

void cClassOptionsPage::OnInitDialog() {
  using namespace browpages_local;
  HWND dlg = Window();
  CheckRadioButton(dlg, kHierarchically, kByPackage, kHierarchically + m_radio);
  if (!m_sets.view) EnableWindow(GetDlgItem(dlg, kHereOnly), FALSE);
  // The platform offers no font dialog yet: the custom font cannot be chosen here.
  EnableWindow(GetDlgItem(dlg, kClassCustom), FALSE);
  m_fonts.Attach(GetDlgItem(dlg, kClassFonts));
  m_fonts.Fill(&m_record.font);
}

INT_PTR cClassOptionsPage::OnMessage(UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_COMMAND && LOWORD(wp) == browpages_local::kClassFonts && HIWORD(wp) == CBN_SELCHANGE) {
    browpages_local::TakeListedFont(m_fonts, &m_record.font);
    return TRUE;
  }
  return FALSE;
}

bool cClassOptionsPage::ValidateData() {
  using namespace browpages_local;
  HWND dlg = Window();
  if (!dlg) return true;
  for (int i = 0; i < 3; ++i)
    if (Checked(dlg, kHierarchically + i)) m_radio = i;
  m_record.listing = m_radio == 0 ? 1 : 0;
  m_record.sortByPackage = m_radio == 2 ? 1 : 0;
  m_sets.Store(&m_record, Checked(dlg, kHereOnly));
  return true;
}

// ---- Hierarchy ----

cHierOptionsPage::cHierOptionsPage(cAgent* view)
    : cOptionPage(20042, 20042), m_sets(kIidHierOptions, view, "hierdlg", 30) {
  m_record.font.SetKind(6);
  if (iOptionSet* from = m_sets.Reader()) from->GetValues(&m_record);
}

void cHierOptionsPage::OnInitDialog() {
  using namespace browpages_local;
  HWND dlg = Window();
  CheckDlgButton(dlg, kMembersPopup, m_record.showMember ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dlg, kSourcePopup, m_record.showEditor ? BST_CHECKED : BST_UNCHECKED);
  if (!m_sets.view) EnableWindow(GetDlgItem(dlg, kHereOnly), FALSE);
  // The platform offers no font dialog yet: the custom font cannot be chosen here.
  EnableWindow(GetDlgItem(dlg, kHierCustom), FALSE);
  m_font = m_record.font;
  m_fonts.Attach(GetDlgItem(dlg, kHierFonts));
  m_fonts.Fill(&m_font);
}

INT_PTR cHierOptionsPage::OnMessage(UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_COMMAND && LOWORD(wp) == browpages_local::kHierFonts && HIWORD(wp) == CBN_SELCHANGE) {
    browpages_local::TakeListedFont(m_fonts, &m_font);
    return TRUE;
  }
  return FALSE;
}

bool cHierOptionsPage::ValidateData() {
  using namespace browpages_local;
  HWND dlg = Window();
  if (!dlg) return true;
  m_record.showMember = Checked(dlg, kMembersPopup) ? 1 : 0;
  m_record.showEditor = Checked(dlg, kSourcePopup) ? 1 : 0;
  m_record.font = m_font;
  m_sets.Store(&m_record, Checked(dlg, kHereOnly));
  return true;
}
