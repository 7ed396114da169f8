// The Add Member dialog: the new member's declaration, the file of its definition (the header's
// while Inline is checked), its access and storage. A Java class offers only the declaration and
// the access; the global scope no access.
#include <windows.h>

#include "args.h"
#include "brdialogs.h"
#include "membercmd.h"
#include "pf/module.h"

namespace addmbrdlg_local {

// A radio button's id is its base plus the code it stands for: storage 3 is 119 + 3 = 122. Init
// and Ok rely on this, so the ids in the template must stay consecutive.
enum : int {
  kTemplate = 20004,
  kFileGroup = 101,
  kFileEdit = 102,
  kBrowse = 103,
  kAccessBase = 109,  // + access 1..5
  kStorageBase = 119,  // + storage 1..5
  kInline = 130,
  kDeclaration = 140,
  kStorageGroup = 202,
};

// Holds its own copy of the setup, because the Inline box switches between its two file names for
// as long as the dialog is open.
struct sAddMemberDialog {
  cAddMemberCmd* command = nullptr;
  cArgs* args = nullptr;
  sAddMemberDialogSetup setup;
};

// Text beyond 2047 characters is cut off, which also limits the length of a declaration.
std::string ItemText(HWND dialog, int id) {
  char text[2048] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

void Hide(HWND dialog, int id) { BrHideItem(dialog, id); }

void Init(HWND dialog, const sAddMemberDialogSetup& s) {
  SetDlgItemTextA(dialog, kFileEdit, s.sourceFile.c_str());
  // Access 4 and 5 are offered for class kind 3 only; every other kind starts with storage 1
  // checked.
  if (s.classKind != 3) {
    Hide(dialog, kAccessBase + 4);
    Hide(dialog, kAccessBase + 5);
    CheckDlgButton(dialog, kStorageBase + 1, BST_CHECKED);
  }
  // Kind 1 is the global scope: its access buttons stay visible but disabled, none is checked, and
  // of the storage buttons only 1 and 4 remain usable.
  if (s.classKind == 1) {
    for (int id : {kAccessBase + 1, kAccessBase + 2, kAccessBase + 3, kStorageBase + 2, kStorageBase + 3,
                   kStorageBase + 5})
      EnableWindow(GetDlgItem(dialog, id), FALSE);
    return;
  }
  // Kind 3 is a Java class: the file is shown but cannot be edited, and the storage and Inline
  // controls disappear.
  if (s.classKind == 3) {
    for (int id : {int(kBrowse), kStorageBase + 1, kStorageBase + 2, kStorageBase + 3, kStorageBase + 4, kStorageBase + 5,
                   int(kInline), int(kStorageGroup)})
      Hide(dialog, id);
    EnableWindow(GetDlgItem(dialog, kFileEdit), FALSE);
  }
  if (s.classKind == 2 || s.classKind == 3) {
    // A default outside 1..5 falls back to access 1; 0 and 6 both check button 110.
    const int access = s.defaultAccess < 1 || s.defaultAccess > 5 ? 1 : s.defaultAccess;
    CheckDlgButton(dialog, kAccessBase + access, BST_CHECKED);
  }
}

int Checked(HWND dialog, int base) { return BrCheckedRadio(dialog, base); }

void Browse(HWND dialog) { BrBrowseMemberSource(dialog, kFileEdit, true); }

void Ok(HWND dialog, sAddMemberDialog* d) {
  // The arguments a macro repeats the step with.
  d->args->GetList()->Clear();
  d->args->Reset();
  // The order is fixed: declaration, file, access, storage, then 2 for inline or 1 for not.
  // FromArgs reads the same list whether it comes from here or from a macro, so a change here must
  // be matched there.
  d->args->AddString(ItemText(dialog, kDeclaration).c_str());
  d->args->AddString(ItemText(dialog, kFileEdit).c_str());
  d->args->AddInt(Checked(dialog, kAccessBase));
  d->args->AddInt(Checked(dialog, kStorageBase));
  d->args->AddInt(IsDlgButtonChecked(dialog, kInline) == BST_CHECKED ? 2 : 1);
  // A refusal by the command keeps the dialog open with its fields intact.
  if (d->command->FromArgs(d->args)) EndDialog(dialog, 1);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  auto* d = reinterpret_cast<sAddMemberDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      d = reinterpret_cast<sAddMemberDialog*>(lp);
      SetWindowLongPtrA(dialog, DWLP_USER, lp);
      Init(dialog, d->setup);
      return TRUE;
    case WM_COMMAND:
      if (!d) return FALSE;
      switch (LOWORD(wp)) {
        case kInline:
          // Each click replaces the whole file text, including a path typed or browsed before:
          // checking the box shows the header, clearing it the source file.
          if (HIWORD(wp) == BN_CLICKED)
            SetDlgItemTextA(dialog, kFileEdit,
                            (IsDlgButtonChecked(dialog, kInline) == BST_CHECKED ? d->setup.headerFile
                                                                                : d->setup.sourceFile)
                                .c_str());
          return TRUE;
        case kBrowse:
          if (HIWORD(wp) == BN_CLICKED) Browse(dialog);
          return TRUE;
        case IDOK:
          Ok(dialog, d);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace addmbrdlg_local

int RunAddMemberDialog(cAddMemberCmd* command, cArgs* args, const sAddMemberDialogSetup& setup) {
  using namespace addmbrdlg_local;
  sAddMemberDialog d;
  d.command = command;
  d.args = args;
  d.setup = setup;
  const INT_PTR result = BrRunDesktopDialog(kTemplate, &DialogProc, reinterpret_cast<LPARAM>(&d));
  // Only an accepted OK gives 1; Cancel and a dialog that failed to run both give 0.
  return result == 1 ? 1 : 0;
}
