// The General page of the Environment Settings dialog (its four options in the option block) and
// the least of that dialog (dialog 849) that shows it: the frame with the General tab, OK and
// Cancel, run through the tabbed-dialog framework.
#pragma once

#include <windows.h>

namespace atrium {

namespace UiDlg {
// The General page's record: one 32-bit flag per option.
struct GeneralPageRecord {
  DWORD saveWorkspaceOnExit = 0, openLastProject = 0, appletInBrowser = 0, minimiseOnExecution = 0;
};
static_assert(sizeof(GeneralPageRecord) == 16);
INT_PTR CALLBACK PageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
// The page's template by edition.
const char* PageTemplate(bool javaEdition);
}  // namespace UiDlg

namespace EnvSettings {
// "Environment Settings" (dialog 849) with its General tab; answers 0 for OK, 1 for Cancel.
INT_PTR Run(HWND owner, bool javaEdition);
// True while the dialog is open.
bool IsOpen();
}  // namespace EnvSettings

}  // namespace atrium
