// What the class-editing dialogs share: hiding a control, the value of a radio group, and the
// "Member Source File" browse box.
#pragma once

#include <windows.h>

#include <commdlg.h>

#include "filespec.h"
#include "pf/module.h"

// Runs a dialog of the library's template owned by the desktop window. When it ends, the window
// that was active before it is active again (the user goes on where the command was chosen).
inline INT_PTR BrRunDesktopDialog(int templateId, DLGPROC proc, LPARAM param) {
  HWND before = GetActiveWindow();
  const INT_PTR result = DialogBoxParamA(pf::ThisModule(), MAKEINTRESOURCEA(templateId), GetDesktopWindow(), proc, param);
  if (before && IsWindow(before) && IsWindowVisible(before) && IsWindowEnabled(before) && GetActiveWindow() != before)
    SetActiveWindow(before);
  return result;
}

// Makes the control invisible and disabled.
inline void BrHideItem(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  EnableWindow(item, FALSE);
  ShowWindow(item, SW_HIDE);
}

// The value (1..5) of the checked radio among the ids base+1..base+5, 0 when none is checked.
inline int BrCheckedRadio(HWND dialog, int base) {
  for (int v = 1; v <= 5; ++v)
    if (IsDlgButtonChecked(dialog, base + v) == BST_CHECKED) return v;
  return 0;
}

// The file box "Member Source File" over source files; an OK puts the chosen file into the edit
// `editId` (its name as the editor shows it with `shortName`, else the whole path).
inline void BrBrowseMemberSource(HWND dialog, int editId, bool shortName) {
  char path[MAX_PATH] = {};
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = dialog;
  ofn.lpstrFilter = "Source Files\0*.c;*.cpp\0All Files\0*.*\0";
  ofn.lpstrFile = path;
  ofn.nMaxFile = sizeof path;
  ofn.lpstrTitle = "Member Source File";
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
  if (!GetOpenFileNameA(&ofn) || !path[0]) return;
  if (!shortName) {
    SetDlgItemTextA(dialog, editId, path);
    return;
  }
  cStr shown;
  cFileSpec(cFileSpec::kFile, path).GetName(shown, 0);
  SetDlgItemTextA(dialog, editId, shown.GetText() ? shown.GetText() : "");
}
