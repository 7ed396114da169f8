// The option combo box.
#include "sundries/optioncombo.h"

#include <appfw/modulestate.h>

#include <string>

// Drives a combo box whose entries come from a CBLIST resource with the control's own id, each
// entry pairing a text with a 16-bit value. Init subclasses the control and fills it, or shows a
// placeholder while it is disabled. m_nLastSelection records the chosen index, and a user's new
// choice reaches the parent as WM_COMMAND carrying the entry's value.
BEGIN_MESSAGE_MAP(RE_OptionsComboBox, CComboBox)
  ON_CONTROL_REFLECT_EX(CBN_SELCHANGE, OnSelChange)
END_MESSAGE_MAP()

BOOL RE_OptionsComboBox::Init(CWnd* parent, UINT id) {
  if (!SubclassDlgItem(id, parent)) return FALSE;
  m_bEnabled = ::IsWindowEnabled(m_hWnd);
  if (!m_bEnabled) {
    ShowNotAvailable();
    return TRUE;
  }
  return Fill();
}

BOOL RE_OptionsComboBox::Fill() {
  const UINT id = static_cast<UINT>(::GetDlgCtrlID(m_hWnd));
  HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEA(id), "CBLIST");
  HRSRC found = module != nullptr ? FindResourceA(module, MAKEINTRESOURCEA(id), "CBLIST") : nullptr;
  HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
  const auto* data = static_cast<const BYTE*>(loaded != nullptr ? LockResource(loaded) : nullptr);
  if (data == nullptr) return FALSE;
  const size_t size = SizeofResource(module, found);
  SetRedraw(FALSE);
  ResetContent();
  // The data is a 16-bit count, then entries of text, zero and 16-bit value, low byte first. For
  // 01 00 4F 6E 00 05 00, end is 4, 4 + 3 fits the size of 7, and "On" gets the value 5.
  size_t at = 2;
  const int count = size >= 2 ? data[0] | data[1] << 8 : 0;
  int added = 0;
  for (; added < count; ++added) {
    size_t end = at;
    while (end < size && data[end] != 0) ++end;
    if (end + 3 > size) break;  // the text, its zero and the value must all be there
    std::string text(reinterpret_cast<const char*>(data + at), end - at);
    const WORD value = static_cast<WORD>(data[end + 1] | data[end + 2] << 8);
    at = end + 3;
    // The value is attached at the returned index, which keeps it with its text even if the box
    // sorts.
    const int index = AddString(text.c_str());
    if (index < 0 || SetItemData(index, value) < 0) break;
  }
  SetRedraw(TRUE);
  // The drop-down shows every entry: the field, then the list's rows inside its top and bottom border.
  RECT r{};
  ::GetWindowRect(m_hWnd, &r);
  const int itemHeight = static_cast<int>(::SendMessageA(m_hWnd, CB_GETITEMHEIGHT, 0, 0));
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, r.right - r.left,
                 (r.bottom - r.top) + 2 * ::GetSystemMetrics(SM_CYBORDER) + added * itemHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetCurSel(0);
  m_nLastSelection = 0;
  return TRUE;
}

void RE_OptionsComboBox::ShowNotAvailable() {
  ResetContent();
  AddString("N/A");
  SetCurSel(0);
}

void RE_OptionsComboBox::SelectValue(WORD value) {
  for (int i = GetCount() - 1; i >= 0; --i) {
    if (static_cast<WORD>(GetItemData(i)) == value) {
      SetCurSel(i);
      // Setting the selection from code sends no CBN_SELCHANGE, so the index is recorded here.
      m_nLastSelection = i;
      return;
    }
  }
}

WORD RE_OptionsComboBox::GetSelectedValue() const {
  return m_nLastSelection >= 0 ? static_cast<WORD>(GetItemData(m_nLastSelection)) : 0;
}

BOOL RE_OptionsComboBox::OnSelChange() {
  const int index = GetCurSel();
  // Choosing the current entry again sends nothing to the parent.
  if (index >= 0 && index != m_nLastSelection) {
    m_nLastSelection = index;
    CWnd* parent = GetParent();
    if (parent != nullptr)
      parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetItemData(index)), 0),
                          reinterpret_cast<LPARAM>(m_hWnd));
  }
  return TRUE;  // consumed
}

LRESULT RE_OptionsComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case RE_OCB_SELECTVALUE: SelectValue(static_cast<WORD>(wParam)); return 0;
    case RE_OCB_GETVALUE: return GetSelectedValue();
    default: break;
  }
  LRESULT result = CComboBox::WindowProc(message, wParam, lParam);
  // Acts only on a real change of state. Enabling reads the list anew and selects the first entry,
  // not the earlier choice.
  if (message == WM_ENABLE && (wParam != 0) != (m_bEnabled != 0)) {
    m_bEnabled = wParam != 0;
    if (m_bEnabled) Fill();
    else ShowNotAvailable();
  }
  return result;
}
