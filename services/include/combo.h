// An owner-drawn drop-down list whose items each carry a 16-bit value and can be greyed, and the
// platform and target lists of the project dialogs built on it.
//
// A greyed item stays in the list, is drawn in the grey text colour and cannot stay selected. The
// class holds at most 32 items (a 33rd is refused); 0xFFFF marks a free slot and is no usable
// value. Values are looked up in all slots, the first match winning.
#pragma once

#include <windows.h>

#include "concierge.h"

class PFAPI CCombo {
 public:
  static constexpr int kMaxItems = 32;
  static constexpr WORD kFreeSlot = 0xFFFF;

  CCombo();

  // Stores the window and resets the tables; the control's items are not touched.
  void Attach(HWND combo);
  HWND Window() const { return hwndCombo; }
  void ResetItems();
  void AddItem(const char* text, WORD value);
  int FindValue(WORD value) const;
  void DeleteValue(WORD value);
  // The value of the selected item; 0xFFFF when nothing is selected.
  WORD GetSelValue() const;
  void SelectValue(WORD value);
  void Clear();
  void EnableValue(WORD value);
  void DisableValue(WORD value);
  int IsValueEnabled(WORD value) const;
  int SetCurSel(int index);
  int GetCurSel() const;
  int Count() const { return itemCount; }
  // The item's text into a buffer of at least 33 bytes; 0 (and an empty text) when it is longer
  // than 32 characters.
  int GetItemText(int index, char* buffer, int* length) const;
  // For the owner's notification codes: the chosen value, or -1. A greyed choice moves to the
  // first enabled item.
  int OnSelChange(int code);
  // Offered every WM_DRAWITEM of the owner: 1 when it was this control's and is handled.
  int OnDrawItem(HWND window, UINT msg, WPARAM wp, LPARAM lp);
  void DrawItem(const DRAWITEMSTRUCT* item);

 private:
  HWND hwndCombo = nullptr;
  short itemCount = 0;
  BYTE itemEnabled[kMaxItems];
  WORD itemValue[kMaxItems];
};

// The platform list (values 0..6) and the target list (values 0..5) of the project dialogs, and
// the project type the pair of selections names (see GetButtonsFromProjType in tabdlg.h).
struct tagALL_OPT;
PFAPI void FillOSCombo(CCombo* platforms, CCombo* targets);
PFAPI void FillTargetCombo(CCombo* targets, int java);
// Keeps only the targets that exist for the platform; the selection stays when it can, else the
// first target that exists is chosen.
PFAPI void RefillTargetCombo(HWND dialog, int platform, CCombo* targets);
// Removes what the edition lacks: the C++ platforms and targets, or the Java platform and applet.
PFAPI void ApplyEditionToButtons(HWND dialog, CCombo* platforms, CCombo* targets);
// Shows the record's project type in both lists; answers the platform list's window.
PFAPI HWND SetButtonsFromProjType(HWND dialog, const tagALL_OPT* options, CCombo* platforms, CCombo* targets);
// The project type of the selections (or of the given platform when it is not -1 with the target
// selected); -1 when the pair names no type or an argument is missing.
PFAPI int GetProjTypeFromButtons(HWND dialog, short* osButton, short* targetButton, CCombo* platforms,
                                 CCombo* targets, int platform);

// The choice controls of the Target page and the wizard's type page: "M&FC" (102), "MFC (.LIB)"
// (103), "MFC (.DLL)" (104), "&OLE" (105), the OCX box (107), "OD&BC" (119). A control's state:
// 0 unchecked and disabled, 1 checked and disabled, 2 enabled with its check unchanged, 3
// unchecked and enabled, 4 checked and enabled. UpdateTypeControls sets them for a project type
// (and hides them with the character-type group for the Java types); ShowTargetControls does the
// same for the type the two lists name; UpdateMfcVariantButtons follows a change of "M&FC".
PFAPI void SetChoiceControl(HWND dialog, int control, int state);
PFAPI void ShowDlgItem(HWND dialog, int control, int show);
PFAPI void UpdateTypeControls(int targetType, HWND dialog);
PFAPI void ShowTargetControls(HWND dialog, CCombo* platforms, CCombo* targets);
PFAPI void UpdateMfcVariantButtons(HWND dialog, int mfcChecked, CCombo* platforms, CCombo* targets);

// The target choice the page's controls or an option set hold (one per process): read from the
// page (the lists, the uses and character-type boxes, "&Release", the build and parse boxes), or
// loaded from an option set (the release choice the inverse of the debug flag).
PFAPI void ReadTargetChoice(HWND page, CCombo* platforms, CCombo* targets);
PFAPI void LoadTargetChoice(const tagALL_OPT* options, int debug);
PFAPI int GetChosenTargetType(void);

// Keeps the window's top-left corner and changes its width by dx and its height by dy.
PFAPI void ResizeWindowBy(HWND window, int dx, int dy);
