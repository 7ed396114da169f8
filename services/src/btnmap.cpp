// The map of platform and target choices to project types: which pairs exist, and the pair a
// project type is chosen by.
#include <windows.h>

#include "combo.h"
#include "roster_options.h"
#include "svc.h"
#include "tabdlg.h"

namespace {

// Translates between a numeric project type and the pair of choices, platform and target, that
// stands for it, and keeps two combo boxes in step with the pairs that exist. The table is shared
// by both directions: its row and column numbers are also the values stored with the combo
// entries, so its order must match the text arrays below. Showing a type looks up its pair,
// refills the targets for that platform and then selects; reading the combos goes back through the
// same table. A cell of -1 is a pair without a project type.
constexpr int kMap[MAX_OS_BUTTONS][MAX_TARGET_BUTTONS] = {
    {-1, -1, -1, -1, 24, 25},  // Java
    {16, 17, 18, -1, 19, -1},  // Windows 95
    {2, 3, 13, -1, 4, -1},     // Windows NT
    {20, 21, 22, -1, -1, -1},  // Win32s
    {0, 1, 12, -1, 5, -1},     // Windows 3.1
    {6, -1, 14, 7, -1, -1},    // DOS
    {8, -1, 15, -1, -1, -1},   // DOSX
};

// The entries' texts in the system's ANSI code page: the registered sign of the Java platform is
// the byte 0xAE.
const char* const kPlatforms[MAX_OS_BUTTONS] = {"Java\xAE", "Windows 95", "Windows NT", "Win32s", "Windows 3.1",
                                                "DOS",      "DOSX"};
const char* const kTargets[MAX_TARGET_BUTTONS] = {"Executable", "Dynamic Link Library", "Static Library", "COM",
                                                  "Console",    "Applet"};

}  // namespace

// Searches the table row by row and stops at the first match: type 13 gives row 2, column 2. A
// type that is not in the table answers 0 and 0, a cell that itself holds -1. Either pointer may
// be null.
void GetButtonsFromProjType(int projType, short* osButton, short* targetButton) {
  for (int row = 0; row < MAX_OS_BUTTONS; ++row)
    for (int col = 0; col < MAX_TARGET_BUTTONS; ++col)
      if (kMap[row][col] == projType) {
        if (osButton) *osButton = static_cast<short>(row);
        if (targetButton) *targetButton = static_cast<short>(col);
        return;
      }
  if (osButton) *osButton = 0;
  if (targetButton) *targetButton = 0;
}

// The arguments index the table directly, so the range test must come first. A pair out of range
// answers -1, the same as an empty cell, and callers need to test for one value only.
int ProjTypeOfButtons(int osButton, int targetButton) {
  if (osButton < 0 || osButton >= MAX_OS_BUTTONS || targetButton < 0 || targetButton >= MAX_TARGET_BUTTONS) return -1;
  return kMap[osButton][targetButton];
}

const char* PlatformButtonText(int osButton) {
  return osButton >= 0 && osButton < MAX_OS_BUTTONS ? kPlatforms[osButton] : "";
}

const char* TargetButtonText(int targetButton, int java) {
  // Column 4 has two names but one value, so a refill for Java changes the text and not the
  // meaning of a stored choice.
  if (targetButton == 4 && java) return "Application";
  return targetButton >= 0 && targetButton < MAX_TARGET_BUTTONS ? kTargets[targetButton] : "";
}

void FillTargetCombo(CCombo* targets, int java) {
  if (!targets) return;
  for (int col = 0; col < MAX_TARGET_BUTTONS; ++col) targets->AddItem(TargetButtonText(col, java), static_cast<WORD>(col));
}

void FillOSCombo(CCombo* platforms, CCombo* targets) {
  if (platforms)
    for (int row = 0; row < MAX_OS_BUTTONS; ++row) platforms->AddItem(kPlatforms[row], static_cast<WORD>(row));
  FillTargetCombo(targets, 0);
}

void RefillTargetCombo(HWND, int platform, CCombo* targets) {
  if (!targets || platform < 0 || platform >= MAX_OS_BUTTONS) return;
  // The selection must be read before Clear, since the list is rebuilt in full and then pruned to
  // the columns the platform's row allows.
  const WORD remembered = targets->GetSelValue();
  targets->Clear();
  FillTargetCombo(targets, platform == 0);
  targets->SelectValue(remembered);
  bool rememberedGone = false;
  for (int col = 0; col < MAX_TARGET_BUTTONS; ++col) {
    if (kMap[platform][col] < 0) {
      targets->DeleteValue(static_cast<WORD>(col));
      if (col == remembered) rememberedGone = true;
    } else {
      targets->EnableValue(static_cast<WORD>(col));
    }
  }
  if (!rememberedGone && targets->FindValue(remembered) >= 0) {
    targets->SelectValue(remembered);
    return;
  }
  // The old target does not exist here, so the first valid column is taken: going from Windows 95
  // Console (4) to Win32s, whose row is 20, 21, 22, -1, -1, -1, selects column 0.
  for (int col = 0; col < MAX_TARGET_BUTTONS; ++col)
    if (kMap[platform][col] >= 0) {
      targets->SelectValue(static_cast<WORD>(col));
      return;
    }
}

void ApplyEditionToButtons(HWND dialog, CCombo* platforms, CCombo* targets) {
  if (!platforms || !targets) return;
  if (!roster::IsCppEdition()) {
    for (WORD row : {1, 2, 4, 3, 5, 6}) platforms->DeleteValue(row);
    for (WORD col : {0, 1, 2, 3}) targets->DeleteValue(col);
    // Java is the one platform left in this case. A different choice moves to it, and the targets
    // are refilled for row 0 before Applet (5) is selected.
    if (platforms->GetSelValue() != 0) {
      platforms->SelectValue(0);
      RefillTargetCombo(dialog, 0, targets);
      targets->SelectValue(5);
    }
  }
  if (!roster::IsJavaEdition()) {
    platforms->DeleteValue(0);
    // Column 5 is filled in the Java row alone, so it goes together with that platform.
    targets->DeleteValue(5);
    // Deleting the chosen Java entry leaves the list without a selection: that too moves on.
    const WORD sel = platforms->GetSelValue();
    if (sel == 0 || sel == CCombo::kFreeSlot) {
      platforms->SelectValue(1);
      RefillTargetCombo(dialog, 1, targets);
      targets->SelectValue(0);
    }
  }
}

HWND SetButtonsFromProjType(HWND dialog, const tagALL_OPT* options, CCombo* platforms, CCombo* targets) {
  if (!options || !platforms || !targets) return platforms ? platforms->Window() : nullptr;
  short row = 0, col = 0;
  GetButtonsFromProjType(options->targetType, &row, &col);
  platforms->SetCurSel(0);
  targets->SetCurSel(0);
  platforms->SelectValue(static_cast<WORD>(row));
  // The refill may move the target selection, so the wanted column is selected after it.
  RefillTargetCombo(dialog, row, targets);
  targets->SelectValue(static_cast<WORD>(col));
  return platforms->Window();
}

int GetProjTypeFromButtons(HWND dialog, short* osButton, short* targetButton, CCombo* platforms, CCombo* targets,
                           int platform) {
  if (!dialog || !osButton || !targetButton || !targets || (platform == -1 && !platforms)) {
    svc::Trace("GetProjTypeFromButtons: a window or an answer is missing");
    return -1;
  }
  // A platform other than -1 overrides the combo, which may then be null. Both answers are written
  // before the pair is checked, so they are set even when the result is -1.
  const int os = platform != -1 ? platform : platforms->GetSelValue();
  const int target = targets->GetSelValue();
  *osButton = static_cast<short>(os);
  *targetButton = static_cast<short>(target);
  const int type = ProjTypeOfButtons(os, target);
  // The lists offer only pairs that name a type: anything else is a fault of the caller.
  if (type < 0) svc::Trace("GetProjTypeFromButtons: platform %d and target %d name no project type", os, target);
  return type;
}
