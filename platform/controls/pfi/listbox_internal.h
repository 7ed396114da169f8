// Inside the controls library: what the combo box needs of its list ("ComboLBox", the same list
// box code in combo mode).
#pragma once

#include <windows.h>

namespace pf::ctl {

// Class names.
constexpr const char* kListBoxClass = "ListBox";
constexpr const char* kComboListClass = "ComboLBox";

// Ties a combo box's list to its combo box: owner-draw messages go to the combo box's parent with
// ODT_COMBOBOX and the combo box's id, selection and clicks are reported to the combo box with
// ComboListEvent.
void SetListCombo(HWND list, HWND combo);

// What the list of a combo box tells its combo box (sent as kComboListMsg, wParam the event).
enum ComboListEvent : WPARAM {
  kListSelChange = 1,  // the selection moved (mouse hover in a dropped list, keys)
  kListChosen,         // a click released on an item, or Enter: the choice is made
  kListCancel,         // a click outside the dropped list, or Esc
  kListDblClk,         // a double click on an item of a simple combo box's list
};
constexpr UINT kComboListMsg = WM_USER + 0x3C01;

// The dropped list tracks the mouse with capture: a button press or release outside it closes it.
void BeginDropTracking(HWND list, bool buttonDown);
void EndDropTracking(HWND list);

}  // namespace pf::ctl
