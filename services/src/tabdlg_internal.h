// What the tabbed-dialog framework's source files share, and what its tests look at.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

LRESULT CALLBACK TabCtrlWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);

namespace tabdlg_internal {

// A tab's rectangle (left, top, right, bottom in the strip's client coordinates) and its text.
PFAPI bool TabCtrlLayoutOf(HWND strip, int index, RECT* out);
PFAPI std::string TabCtrlTextOf(HWND strip, int index);

// The dialog loop's filter, for one message: whether it handled it.
bool DialogFilter(HWND dialog, MSG* msg);
// The default-button tracking before a page switch (the outermost dialog of `dialog`).
void ResetDefaultTracking(HWND dialog);
// The common dialog's runner of a common-dialog tab (the tab's procedure).
INT_PTR CALLBACK SubDialogRunCD(HWND tabDlg, UINT sel, WPARAM, LPARAM);
// The holder class of common-dialog pages, reference counted.
bool RegisterHolderClass(HINSTANCE instance);
void ReleaseHolderClass(HINSTANCE instance);
extern const char kHolderClass[];
// The message-filter hook of a common-dialog run.
void InstallFilterHook();
void RemoveFilterHook();
void ResetLoopForTests();
// Whether SubDialogSaveCurrent is asking the shown page to store its controls; the last result.
bool SaveCurrentInProgress();
int LastResult();

}  // namespace tabdlg_internal

// The target choice record the Target page and the wizard read and commit.
struct TargetChoice {
  int targetType = 0;
  uint32_t uses = 0;  // bit 0 class library, 1 as a DLL, 2 OLE, 4 controls, 5 databases
  int allowProjectToBeBuilt = 0;
  int automaticallyParse = 0;
  int skipSystemFiles = 0;
  short osButton = 0;
  int characterType = 0;
  int release = 0;
};
PFAPI const TargetChoice& CurrentTargetChoice();
PFAPI void ResetTargetChoiceForTests();

namespace tabdlg_internal {

}  // namespace tabdlg_internal
