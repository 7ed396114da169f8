// The target controls shared by the Project Settings dialog's Target page and the project wizard's
// type page: the platform and target lists, the Java field and the character types.
#include <windows.h>

#include <cstring>
#include <string>

#include "projpage.h"
#include "roster.h"
#include "tabdlg.h"

namespace svc::projset {

// Fills the platform and target lists and the controls that depend on them, and reads the chosen
// project type back. Each list entry carries its button number as item data, so selections are
// found by number and not by position. SelectedType combines the numbers of both lists into a
// project type, which decides about the Java field and the character types on offer. The target
// list depends on the platform, so the platform must be filled and selected first;
// FillTargetControls keeps that order.
bool NtOr95(int t) { return t == PTNTEXE || t == PTNTDLL || t == PTNTConsole || t == PTNTLIB || (t >= 16 && t <= 19); }

// Returns -1 when nothing is selected, as in an empty list.
int SelectedData(HWND page, int list) {
  const LRESULT sel = SendDlgItemMessageA(page, list, CB_GETCURSEL, 0, 0);
  return sel == CB_ERR ? -1 : static_cast<int>(SendDlgItemMessageA(page, list, CB_GETITEMDATA, sel, 0));
}
void SelectData(HWND page, int list, int value) {
  const int n = static_cast<int>(SendDlgItemMessageA(page, list, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i)
    if (static_cast<int>(SendDlgItemMessageA(page, list, CB_GETITEMDATA, i, 0)) == value) {
      SendDlgItemMessageA(page, list, CB_SETCURSEL, i, 0);
      return;
    }
  // A value not in the list falls back to the first entry, so a filled list does not end up
  // without a selection.
  if (n > 0) SendDlgItemMessageA(page, list, CB_SETCURSEL, 0, 0);
}
namespace {
void AddEntry(HWND page, int list, const char* text, int value) {
  // The entry's number is attached at the index the list returns, since a sorted list may put the
  // text elsewhere than at the end. A failed insertion gives a negative index and is skipped.
  const LRESULT at = SendDlgItemMessageA(page, list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  if (at >= 0) SendDlgItemMessageA(page, list, CB_SETITEMDATA, at, value);
}
}  // namespace

// The platforms the edition builds for: Java with a Java part, the others with a C++ part.
void FillPlatforms(HWND page) {
  SendDlgItemMessageA(page, kPlatformList, CB_RESETCONTENT, 0, 0);
  for (int os = 0; os < MAX_OS_BUTTONS; ++os)
    if (os == 0 ? roster::IsJavaEdition() : roster::IsCppEdition()) AddEntry(page, kPlatformList, PlatformButtonText(os), os);
}
// Offers only those targets that form a project type with this platform. The list is emptied
// first, so the selection is lost and the caller must select again.
void FillTargets(HWND page, int os) {
  SendDlgItemMessageA(page, kTargetList, CB_RESETCONTENT, 0, 0);
  for (int target = 0; target < MAX_TARGET_BUTTONS; ++target)
    if (ProjTypeOfButtons(os, target) >= 0) AddEntry(page, kTargetList, TargetButtonText(target, os == 0), target);
}
int SelectedType(HWND page) { return ProjTypeOfButtons(SelectedData(page, kPlatformList), SelectedData(page, kTargetList)); }

void ShowJavaField(HWND page, int type) {
  // Only these two types have a text to enter, a main class or an HTML file; for others the field
  // and its label are hidden.
  const bool java = type == PTJAVAAPPLICATION || type == PTJAVAAPPLET;
  if (java) SetDlgItemTextA(page, kJavaLabel, type == PTJAVAAPPLICATION ? "Ma&in Class" : "HTML F&ile");
  ShowWindow(GetDlgItem(page, kJavaLabel), java ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(page, kJavaField), java ? SW_SHOW : SW_HIDE);
  EnableWindow(GetDlgItem(page, kJavaLabel), java ? TRUE : FALSE);
}

void ShowCharacterTypes(HWND page, int type) {
  const bool java = ptype::IsJava(type), wide = NtOr95(type);
  if (java) {
    // Java offers no choice, so the radios go back to 0 and all three are disabled below.
    ShowRadios(page, kCharacterTypes, 0);
  } else if (!wide && IsDlgButtonChecked(page, kUnicode) == BST_CHECKED) {
    // Unicode is about to be disabled for this type, so a checked one gives way to 1, the
    // multi-byte setting.
    ShowRadios(page, kCharacterTypes, 1);
  }
  EnableWindow(GetDlgItem(page, kSingleByte), java ? FALSE : TRUE);
  EnableWindow(GetDlgItem(page, kMultiByte), java ? FALSE : TRUE);
  EnableWindow(GetDlgItem(page, kUnicode), wide ? TRUE : FALSE);
}


void FillTargetControls(HWND page, const tagALL_OPT& o, bool debug) {
  short os = 0, target = 0;
  GetButtonsFromProjType(o.targetType, &os, &target);
  FillPlatforms(page);
  SelectData(page, kPlatformList, os);
  // Reads the platform back from the list instead of using os: the edition may not offer the
  // stored one, and SelectData then took the first.
  FillTargets(page, SelectedData(page, kPlatformList));
  SelectData(page, kTargetList, target);
  // A negative result means that the lists form no project type; the stored type then decides
  // about the controls.
  const int type = SelectedType(page) >= 0 ? SelectedType(page) : o.targetType;
  ShowJavaField(page, type);
  ShowCharacterTypes(page, type);
  // The length is bounded by the array, so a text that fills it without a terminator is still read
  // correctly.
  SetDlgItemTextA(page, kJavaField, std::string(o.java.javaText, strnlen(o.java.javaText, sizeof o.java.javaText)).c_str());
  for (const Box& b : kUsesBoxes) Check(page, b.id, (o.libraryFlags & b.bit) != 0);
  // The static library box is the reverse of bit 1, the DLL variant.
  Check(page, kMfcLibBox, !(o.libraryFlags & 2u));
  Check(page, kDebug, debug);
  Check(page, kRelease, !debug);
  Check(page, kBuildable, o.buildable != 0);
  const bool limited = roster::IsLimitedEdition();
  // In the limited edition both parse boxes are shown unchecked and disabled, whatever the options
  // hold.
  Check(page, kAutoParse, !limited && o.autoParse != 0);
  Check(page, kParseSystem, !limited && o.parseSystemFiles != 0);
  EnableWindow(GetDlgItem(page, kAutoParse), limited ? FALSE : TRUE);
  EnableWindow(GetDlgItem(page, kParseSystem), limited ? FALSE : TRUE);
  ShowRadios(page, kCharacterTypes, o.charSet);
  // Comes last because it reads the class library box from the page, which must already show the
  // stored options.
  UpdateTypeControls(type, page);
}

}  // namespace svc::projset
