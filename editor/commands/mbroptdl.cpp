// The Member page of the options sheet: grouping, order and font of member lists (see mbroptdl.h).
#include "mbroptdl.h"

#include "agent.h"
#include "dbgutil.h"

namespace mbroptdl_local {

// Shows the member list options on a dialog page and stores them back. The constructor fetches the
// shared option set and, if a view is given, that view's own set, then loads m_record from the
// view's set when there is one. OnInitDialog copies m_record to the controls, OnMessage changes
// just its font, and ValidateData reads the check boxes and radio buttons back before it writes
// the record to one of the two sets and sends the change notice.
constexpr char kMbrOptModule[] = "mbroptdl";
constexpr int kByAccess = 101, kByFile = 102, kByKind = 103, kOrderDefined = 110, kAlphabetical = 111;
constexpr int kShowInherited = 120, kShowFull = 200, kFontList = 122, kCustomFont = 123, kHereOnly = 1001;

void SetCheck(HWND dlg, int id, int32_t on) { CheckDlgButton(dlg, id, on ? BST_CHECKED : BST_UNCHECKED); }
int32_t GetCheck(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED ? 1 : 0; }

}  // namespace mbroptdl_local

cMemberOptionsPage::cMemberOptionsPage(cAgent* view) : cOptionPage(20049, 20049) {
  m_record.font.SetKind(6);
  m_sharedSet = OptionSetOf(static_cast<iUnknown*>(GetAppInterface(kIidMemberOptions)));
  if (!m_sharedSet) AssertionFailed("No member option set", mbroptdl_local::kMbrOptModule, 32);
  if (view) {
    void* out = nullptr;
    if (view->QueryAllSinks(kIidMemberOptions, &out) == kQuillOk)
      m_viewSet = OptionSetOf(static_cast<iUnknown*>(out));
  }
  if (iOptionSet* from = m_viewSet ? m_viewSet : m_sharedSet) from->GetValues(&m_record);
}

cMemberOptionsPage::~cMemberOptionsPage() {
  // The references taken in the constructor are given back here, so both pointers stay usable for
  // the life of the page.
  if (m_viewSet) m_viewSet->Release();
  if (m_sharedSet) m_sharedSet->Release();
}

void cMemberOptionsPage::OnInitDialog() {
  using namespace mbroptdl_local;
  HWND dlg = Window();
  SetCheck(dlg, kByAccess, m_record.groupByAccess);
  SetCheck(dlg, kByFile, m_record.groupByFile);
  SetCheck(dlg, kByKind, m_record.groupByKind);
  CheckRadioButton(dlg, kOrderDefined, kAlphabetical, m_record.sortOrder == 0 ? kOrderDefined : kAlphabetical);
  SetCheck(dlg, kShowInherited, m_record.showInherited);
  SetCheck(dlg, kShowFull, m_record.showFull);
  // Applying to the view alone needs a view set to write to, so the box is greyed without one.
  if (!m_viewSet) EnableWindow(GetDlgItem(dlg, kHereOnly), FALSE);
  m_fonts.Attach(GetDlgItem(dlg, kFontList));
  m_fonts.Fill(&m_record.font);
}

INT_PTR cMemberOptionsPage::OnMessage(UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_COMMAND && LOWORD(wp) == mbroptdl_local::kCustomFont && HIWORD(wp) == BN_CLICKED) {
    if (PickCustomFont(GetParent(Window()), m_record.font, 2, 72)) m_fonts.SetCustom(&m_record.font);
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wp) == mbroptdl_local::kFontList && HIWORD(wp) == CBN_SELCHANGE) {
    // A built-in entry becomes the font; the custom entry keeps the font chosen for it.
    cFontDesc chosen;
    if (m_fonts.GetSelected(&chosen) && chosen.GetKind() != cFontDesc::kNamed) {
      m_record.font = chosen;
      m_fonts.Fill(&m_record.font);
    }
    return TRUE;
  }
  return FALSE;
}

bool cMemberOptionsPage::ValidateData() {
  using namespace mbroptdl_local;
  HWND dlg = Window();
  // With no window there are no controls to read: the record and the sets stay as they are, and
  // the page still counts as valid.
  if (!dlg) return true;
  m_record.groupByAccess = GetCheck(dlg, kByAccess);
  m_record.groupByFile = GetCheck(dlg, kByFile);
  m_record.groupByKind = GetCheck(dlg, kByKind);
  // OnInitDialog shows any sortOrder but 0 as alphabetical, so a stored 2 would come back from
  // here as 1.
  m_record.sortOrder = IsDlgButtonChecked(dlg, kOrderDefined) == BST_CHECKED ? 0 : 1;
  m_record.showInherited = GetCheck(dlg, kShowInherited);
  m_record.showFull = GetCheck(dlg, kShowFull);
  iOptionSet* target = GetCheck(dlg, kHereOnly) && m_viewSet ? m_viewSet : m_sharedSet;
  if (target) {
    target->SetValues(&m_record);
    target->NotifyChange(3);
  }
  return true;
}
