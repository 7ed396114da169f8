// The Edit Base Attributes dialog: the access and virtualness the selected base connections share
// ("Don't Change" and an undecided Virtual box where they differ).
#include <windows.h>

#include "args.h"
#include "classcmd.h"
#include "brdialogs.h"
#include "pf/module.h"

namespace basedlg_local {

enum : int {
  kTemplate = 20026,
  kDontChange = 110,  // 110 + access 1..3
  kVirtual = 122,
};

struct sEditBaseDialog {
  cSetBaseAttrsCmd* command = nullptr;
  cArgs* args = nullptr;
};

// Reduces the connections to one access and one virtual code, where 0 means that they differ:
// accesses 1, 1, 3 end as 0, and 0 then stays. An empty list gives FALSE, and DialogProc ends the
// dialog.
BOOL Init(HWND dialog, sEditBaseDialog* d) {
  const auto& list = d->command->Connections();
  if (list.empty()) return FALSE;
  int access = list.front()->GetAccess(), virtualCode = list.front()->GetStorage();
  bool java = false;
  for (const tEntityHolder& c : list) {
    if (c->GetAccess() != access) access = 0;
    if (c->GetStorage() != virtualCode) virtualCode = 0;
    if (!c->IsCpp()) java = true;
  }
  // With a shared access there is nothing undecided to keep, so "Don't Change" is taken away.
  if (access != 0) {
    HWND dont = GetDlgItem(dialog, kDontChange);
    ShowWindow(dont, SW_HIDE);
    EnableWindow(dont, FALSE);
  }
  CheckDlgButton(dialog, kDontChange + (access >= 0 && access <= 3 ? access : 0), BST_CHECKED);
  HWND box = GetDlgItem(dialog, kVirtual);
  // A single connection that is not C++ is enough to remove the Virtual box for the whole
  // selection.
  if (java) {
    ShowWindow(box, SW_HIDE);
    EnableWindow(box, FALSE);
  } else if (virtualCode != 0) {
    // The low four style bits hold the button's type. A plain two-state box keeps the user from
    // returning to the undecided state when all connections agree.
    SetWindowLongA(box, GWL_STYLE, (GetWindowLongA(box, GWL_STYLE) & ~0x0FL) | BS_AUTOCHECKBOX);
    CheckDlgButton(dialog, kVirtual, virtualCode == 2 ? BST_CHECKED : BST_UNCHECKED);
  } else {
    CheckDlgButton(dialog, kVirtual, BST_INDETERMINATE);
  }
  return TRUE;
}

void Ok(HWND dialog, sEditBaseDialog* d) {
  // Stays 0 when "Don't Change" is checked.
  int access = 0;
  for (int v = 1; v <= 3; ++v)
    if (IsDlgButtonChecked(dialog, kDontChange + v) == BST_CHECKED) access = v;
  const UINT state = IsDlgButtonChecked(dialog, kVirtual);
  d->args->GetList()->Clear();
  d->args->Reset();
  d->args->AddInt(access);
  // Uses the codes Init reads from GetStorage: 2 virtual, 1 not virtual, and 0 for a box left
  // undecided.
  d->args->AddInt(state == BST_CHECKED ? 2 : state == BST_UNCHECKED ? 1 : 0);
  if (d->command->FromArgs(d->command->Target(), d->args)) EndDialog(dialog, 1);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  auto* d = reinterpret_cast<sEditBaseDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      d = reinterpret_cast<sEditBaseDialog*>(lp);
      SetWindowLongPtrA(dialog, DWLP_USER, lp);
      // Ending the dialog with 0 makes RunEditBaseDialog report it like a cancel.
      if (!Init(dialog, d)) EndDialog(dialog, 0);
      return TRUE;
    case WM_COMMAND:
      if (!d) return FALSE;
      if (LOWORD(wp) == IDOK) {
        Ok(dialog, d);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace basedlg_local

int RunEditBaseDialog(cSetBaseAttrsCmd* command, cArgs* args) {
  using namespace basedlg_local;
  sEditBaseDialog d;
  d.command = command;
  d.args = args;
  const INT_PTR result = BrRunDesktopDialog(kTemplate, &DialogProc, reinterpret_cast<LPARAM>(&d));
  return result == 1 ? 1 : 0;
}
