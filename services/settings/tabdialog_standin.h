// The least of the tabbed-dialog framework of the project settings services that the shell's
// settings pages need until those services are built: the "TabCtrl" class, a tabbed dialog run
// with its own message loop, tabs whose pages are child dialogs made when their tab is selected,
// and the ending of every page with 2949 (may the page end?) and 2950 (end with OK 1 or Cancel 2).
//
// A page keeps its own record in its DWLP_USER slot. When the framework closes a page (switching
// tabs or ending) it keeps that record and hands it back: as the creation parameter when the page
// is made again, and as lParam of 2950, which reaches the page procedure directly once the page
// window is gone.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace atrium::TabDlg {

constexpr UINT kMsgQueryEnd = 2949;
constexpr UINT kMsgEnd = 2950;
constexpr UINT kMsgPageReady = 1025;  // a page tells its frame it is ready (wParam 1)

struct TabPage {
  std::string title;
  std::string templateName;
  DLGPROC proc = nullptr;
  HWND window = nullptr;
  LONG_PTR record = 0;  // the page's DWLP_USER, kept while the page window does not exist
  bool finished = false;
};

struct TabRecord {
  int pageCount = 0;  // the pages the frame will create
  HWND dialog = nullptr;
  HWND tabControl = nullptr;
  int current = -1;
  UINT pendingMsg = 0;
  WPARAM pendingWp = 0;
  LPARAM pendingLp = 0;
  std::vector<TabPage> pages;
};

// Registers and unregisters the "TabCtrl" class (reference counted); positive on success.
int TabCtrlInit(HINSTANCE instance);
void TabCtrlUninit(HINSTANCE instance);
// Runs the tabbed dialog until it ends (the dialog manager's loop, the owner disabled); answers
// the result TabDialogEnd gave (IDCANCEL when the dialog was ended otherwise).
INT_PTR MultiDialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc);
void SetMultiDialogDone();
// Ends the tabbed dialog with a result.
void TabDialogEnd(HWND dialog, INT_PTR result);
// Adds a tab for a page template and procedure; answers its index.
int SubDialogCreateTab(TabRecord& tabs, const char* title, const char* templateName, DLGPROC proc);
// Closes the current page and makes page `index` (-1: none).
bool SubDialogSwitch(TabRecord& tabs, int index, HINSTANCE instance);
// Asks the pages from the last to the first; answers the first one that refuses, or -1.
int SubDialogQueryEndAll(TabRecord& tabs);
// Ends every page with 1 (OK) or 2 (Cancel); answers the OR of their answers.
INT_PTR SubDialogEndAll(TabRecord& tabs, int code);
// A page that cannot start: it is closed and its tab left without a page.
void SubDialogCancelInit(HWND page, int code);
// Places a page in the tab control's display area.
void SubDialogPosition(const TabRecord& tabs, HWND page);

}  // namespace atrium::TabDlg
