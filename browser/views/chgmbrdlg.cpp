// The Change Member Attributes dialog: the access, storage, inline state and definition file the
// selected members share (a "Don't Change" choice, an undecided Inline box or an empty file where
// they differ); its OK hands them to the command as the arguments a macro repeats the step with,
// and closes only when the command took them.
#include <windows.h>

#include "args.h"
#include "brdialogs.h"
#include "brwatch.h"
#include "dbgutil.h"
#include "filespec.h"
#include "membercmd.h"
#include "pf/module.h"
#include "srcloc.h"

namespace edtmbrdl_local {

// Fills the dialog from the command's selected members, reducing their attributes to common values
// where 0 stands for "they differ", and turns the controls back into the command's arguments on
// OK. Init has to run first: the Inline box handler and OK both rely on the common values, files
// and class kind it leaves in the shared sDialog. That struct lives on the stack of
// RunMemberAttrsDialog, which is enough because the dialog is modal.
enum : int {
  kTemplate = 20012,
  kFileEdit = 102,
  kBrowse = 103,
  kStorageGroup = 104,
  kFileGroup = 105,
  kAccessBase = 110,   // + access 0..5
  kStorageBase = 120,  // + storage 0..5
  kInline = 130,
  kAccessGroup = 201,
};

struct sDialog {
  cSetMemberAttrsCmd* command = nullptr;
  cAgent* target = nullptr;
  cArgs* args = nullptr;
  std::string headerFile, sourceFile, commonFile;
  // The file the edit showed at the start: given back unchanged, it changes nothing.
  std::string shownFile;
  // Inline is 1 for no and 2 for yes, as OK writes it. The class kind is worked out in Init and
  // decides which controls are hidden or disabled.
  int commonInline = 0, commonStorage = 0, commonAccess = 0, classKind = 0;
};

void Hide(HWND dialog, int id) { BrHideItem(dialog, id); }
void Disable(HWND dialog, int id) { EnableWindow(GetDlgItem(dialog, id), FALSE); }

// The file of an entity's location (empty without one).
std::string LocationFile(iBrowserEntity* e, bool declaration) {
  cSrcLocation at;
  const int32_t given = declaration ? e->GetDeclarationLocation(&at) : e->GetDefinitionFileLocation(&at);
  return given == 1 && at.HasFile() && at.GetPath() ? at.GetPath() : "";
}

std::string Shown(const std::string& path) {
  if (path.empty()) return path;
  cStr shown;
  cFileSpec(cFileSpec::kFile, path.c_str()).GetName(shown, 3);
  return shown.GetText() ? shown.GetText() : "";
}

// A dot counts as an extension only behind the last slash: with "h", src\v1.2\list becomes
// src\v1.2\list.h, and src\list.cpp becomes src\list.h.
std::string WithExtension(const std::string& path, const char* ext) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of("\\/");
  const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
  return stem + "." + ext;
}

BOOL Init(HWND dialog, sDialog* d) {
  const auto& members = d->command->Members();
  if (members.empty()) {
    AssertionFailed("Change Member Attributes without members", "edtmbrdl", 45);
    return FALSE;
  }
  iBrowserEntity* first = members.front().Get();
  d->commonAccess = first->GetAccess();
  d->commonStorage = first->GetStorage();
  d->commonInline = first->GetInline();
  auto isFunction = [](iBrowserEntity* m) { return m->GetKind() >= 4 && m->GetKind() <= 6; };
  bool anyFunction = isFunction(first);
  iBrowserEntity* cls = nullptr;
  // The class comes with a reference, which is held until its locations have been read below.
  if (first->GetClass(&cls) != 1 || !cls) return FALSE;
  d->classKind = cls->GetKind() == 0 ? 1 : first->IsCpp() ? 2 : 3;
  const std::string file = LocationFile(first, true);
  if (!file.empty()) {
    // The first member's file takes one of the two roles by its inline state, and the class
    // supplies the other. For example, with state 2, a file list.h and no definition file for the
    // class, the source file becomes list.cpp.
    if (d->commonInline == 1) {
      d->sourceFile = file;
      d->headerFile = LocationFile(cls, true);
      if (d->headerFile.empty()) d->headerFile = WithExtension(file, "h");
    } else {
      d->headerFile = file;
      d->sourceFile = LocationFile(cls, false);
      if (d->sourceFile.empty()) d->sourceFile = WithExtension(file, "cpp");
    }
    d->commonFile = Shown(file);
    d->headerFile = Shown(d->headerFile);
    d->sourceFile = Shown(d->sourceFile);
  }
  cls->Release();
  for (size_t i = 1; i < members.size(); ++i) {
    iBrowserEntity* m = members[i].Get();
    anyFunction = anyFunction || isFunction(m);
    // Once 0, a common value stays 0: accesses 1, 2, 1 give 1, then 0, then 0 again, since the
    // last 1 differs from 0.
    if (m->GetAccess() != d->commonAccess) d->commonAccess = 0;
    if (m->GetStorage() != d->commonStorage) d->commonStorage = 0;
    if (m->GetInline() != d->commonInline) d->commonInline = 0;
    const std::string other = LocationFile(m, true);
    // Names are compared as shown and without regard to case. A member without a file does not
    // count as a difference, and a cleared name is not set again.
    if (!d->commonFile.empty() && !other.empty() && _stricmp(Shown(other).c_str(), d->commonFile.c_str()) != 0)
      d->commonFile.clear();
  }
  // The "Don't Change" choice is needed only where the members differ, so a shared access hides
  // it.
  if (d->commonAccess != 0 || d->classKind == 1) Hide(dialog, kAccessBase);
  if (d->classKind != 3) {
    Hide(dialog, kAccessBase + 4);
    Hide(dialog, kAccessBase + 5);
    if (d->commonStorage != 0) Hide(dialog, kStorageBase);
    if (d->commonStorage >= 0 && d->commonStorage <= 5) CheckDlgButton(dialog, kStorageBase + d->commonStorage, BST_CHECKED);
  }
  if (d->classKind == 1) {
    for (int id : {kAccessBase + 1, kAccessBase + 2, kAccessBase + 3, kStorageBase + 2, kStorageBase + 3,
                   kStorageBase + 5})
      Disable(dialog, id);
  } else {
    if (d->classKind == 3) {
      for (int id : {int(kBrowse), kStorageBase + 1, kStorageBase + 2, kStorageBase + 3, kStorageBase + 4,
                     kStorageBase + 5, int(kInline), int(kStorageGroup), int(kStorageBase)})
        Hide(dialog, id);
      // The file edit stays visible here but cannot be changed, while the browse button and the
      // storage and inline controls are hidden.
      Disable(dialog, kFileEdit);
    }
    if (d->commonAccess >= 0 && d->commonAccess <= 5) CheckDlgButton(dialog, kAccessBase + d->commonAccess, BST_CHECKED);
  }
  HWND box = GetDlgItem(dialog, kInline);
  if (!anyFunction) {
    for (int id : {int(kInline), kStorageBase + 2, kStorageBase + 3, kStorageBase + 5, int(kFileGroup), int(kBrowse),
                   int(kFileEdit)})
      Disable(dialog, id);
  } else if (d->commonInline != 0) {
    // The low four style bits are the button's type. Members that agree get a two-state box, so
    // the user cannot click it into the undecided state; for differing members the template's type
    // is kept.
    SetWindowLongA(box, GWL_STYLE, (GetWindowLongA(box, GWL_STYLE) & ~0x0FL) | BS_AUTOCHECKBOX);
    CheckDlgButton(dialog, kInline, d->commonInline == 2 ? BST_CHECKED : BST_UNCHECKED);
  } else {
    CheckDlgButton(dialog, kInline, BST_INDETERMINATE);
  }
  if (!d->commonFile.empty()) SetDlgItemTextA(dialog, kFileEdit, d->commonFile.c_str());
  // OK compares the edit with this text, so it has to be the same string the edit was given.
  d->shownFile = d->commonFile;
  return TRUE;
}

// Proposes the file that fits the new inline state. If all members were not inline (1), checking
// shows the header and unchecking brings back the common file; if all were inline (2), unchecking
// shows the source file. An undecided box counts as unchecked here. Text typed into the edit is
// replaced.
void InlineChanged(HWND dialog, sDialog* d) {
  const bool checked = IsDlgButtonChecked(dialog, kInline) == BST_CHECKED;
  const std::string& shown = checked && d->commonInline == 1    ? d->headerFile
                             : !checked && d->commonInline != 1 ? d->sourceFile
                                                                : d->commonFile;
  SetDlgItemTextA(dialog, kFileEdit, shown.c_str());
}

void Browse(HWND dialog) { BrBrowseMemberSource(dialog, kFileEdit, false); }

int Checked(HWND dialog, int base) { return BrCheckedRadio(dialog, base); }

void Ok(HWND dialog, sDialog* d) {
  char file[2048] = {};
  GetDlgItemTextA(dialog, kFileEdit, file, sizeof file);
  const UINT state = IsDlgButtonChecked(dialog, kInline);
  // The command may refuse and leave the dialog open, so OK can run again; without the clearing, a
  // second try would add its four arguments behind the first ones.
  d->args->GetList()->Clear();
  d->args->Reset();
  // The shown file given back as it was is no move of the definitions (a member with only a
  // declaration would get a body in its header).
  d->args->AddString(_stricmp(file, d->shownFile.c_str()) == 0 ? "" : file);
  // The order is file, access, storage, inline. The radio scan starts at base + 1, so a checked
  // "Don't Change" gives 0, the same as no choice at all.
  d->args->AddInt(d->classKind == 1 ? 0 : Checked(dialog, kAccessBase));
  d->args->AddInt(Checked(dialog, kStorageBase));
  // An undecided box gives 0, matching the common value for members that differ.
  d->args->AddInt(state == BST_CHECKED ? 2 : state == BST_UNCHECKED ? 1 : 0);
  if (d->command->FromArgs(d->target, d->args)) EndDialog(dialog, 1);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  auto* d = reinterpret_cast<sDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      d = reinterpret_cast<sDialog*>(lp);
      SetWindowLongPtrA(dialog, DWLP_USER, lp);
      Init(dialog, d);
      return TRUE;
    case WM_COMMAND:
      // Commands can arrive before WM_INITDIALOG has stored the pointer.
      if (!d) return FALSE;
      switch (LOWORD(wp)) {
        case kInline:
          if (HIWORD(wp) == BN_CLICKED) InlineChanged(dialog, d);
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

}  // namespace edtmbrdl_local

int RunMemberAttrsDialog(cSetMemberAttrsCmd* command, cAgent* target, cArgs* args) {
  using namespace edtmbrdl_local;
  sDialog d;
  d.command = command;
  d.target = target;
  d.args = args;
  const INT_PTR result = BrRunDesktopDialog(kTemplate, &DialogProc, reinterpret_cast<LPARAM>(&d));
  // A dialog that could not be created returns -1 or 0 and so counts as cancelled.
  return result == 1 ? 1 : 0;
}
