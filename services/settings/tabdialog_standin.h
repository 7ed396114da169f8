// The least of the tabbed-dialog framework of the project settings services that the shell's
// settings pages need until those services are built: the "TabCtrl" class, a tabbed dialog run
// with its own message loop, tabs whose pages are child dialogs made when their tab is selected,
// and the ending of every page with 2949 (may the page end?) and 2950 (end with OK 1 or Cancel 2).
//
// A common-dialog page is the system's open-file dialog made from the page's template and run with
// a hook inside a holder window in the page area. The file dialog is modal: switching away from
// it, or OK and Cancel while it runs, ends it first (its state is saved and given back to the next
// run) and the switch or the command waits until its run has come back.
//
// A page keeps its own record in its DWLP_USER slot. When the framework closes a page (switching
// tabs or ending) it keeps that record and hands it back: as the creation parameter when the page
// is made again, and as lParam of 2950, which reaches the page procedure directly once the page
// window is gone.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <string>
#include <vector>

namespace atrium::TabDlg {

constexpr UINT kMsgQueryEnd = 2949;
constexpr UINT kMsgEnd = 2950;
constexpr UINT kMsgPageReady = 1025;  // a page tells its frame it is ready (wParam 1)
// Posted to the frame when a switch that waited for a file dialog's run may be done (wParam: the
// page); the frame calls SubDialogSwitch with it.
constexpr UINT kMsgSwitchWaiting = 1026;

struct CDState;

struct TabPage {
  std::string title;
  std::string templateName;
  DLGPROC proc = nullptr;
  HWND window = nullptr;
  LONG_PTR record = 0;  // the page's DWLP_USER, kept while the page window does not exist
  bool finished = false;
  CDState* cd = nullptr;  // a common-dialog page
};

struct TabRecord {
  int pageCount = 0;  // the pages the frame will create
  HWND dialog = nullptr;
  HWND tabControl = nullptr;
  int current = -1;
  UINT pendingMsg = 0;
  WPARAM pendingWp = 0;
  LPARAM pendingLp = 0;
  bool switchPending = false;  // a switch waits for a common-dialog run to come back
  int pendingIndex = -1;
  std::vector<TabPage> pages;
};

// A common-dialog page's state, kept for the whole life of the tabbed dialog.
struct CDState {
  TabRecord* tabs = nullptr;
  LONG_PTR pageData = 0;  // the hook's own data for the page (0 until it stores something)
  OPENFILENAMEA of{};
  char fileBuffer[261] = {};
  char titleBuffer[260] = {};
  bool initialized = false;
  // What the last run left: the name typed, its selection, the file list, the folder, the type.
  std::string editText;
  DWORD editSel = 0;
  std::vector<std::string> lbSave;
  std::string curDir;
  int typeSel = 0;
  HWND holder = nullptr;  // the holder window while a run is on
  HWND dialog = nullptr;  // the file dialog while it runs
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
// Common-dialog pages. StateInit prepares the record for a run (its flags are kept from the first
// call); CreateCDTab adds its tab. The page's hook calls Begin on the first showing and Resume on
// later ones (from its WM_INITDIALOG), and Attach to make the file dialog a child of the holder.
// Done forgets the saved state when the tabbed dialog goes.
void SubDialogCDStateInit(HINSTANCE instance, TabRecord& tabs, HWND owner, const char* templateName,
                          LPOFNHOOKPROC hook, const char* filter, const char* initialDir, DWORD flags,
                          const char* defExt, CDState* state);
int SubDialogCreateCDTab(TabRecord& tabs, const char* title, CDState* state);
bool SubDialogCDBegin(CDState* state);
bool SubDialogCDResume(CDState* state, HWND dialog);
void SubDialogCDAttach(CDState* state, HWND dialog);
void SubDialogCDDone(CDState* state);
// True while a common-dialog run of the current page is on (a switch or command must wait).
bool SubDialogBusy(const TabRecord& tabs);
// Places a page in the tab control's display area.
void SubDialogPosition(const TabRecord& tabs, HWND page);
// What the pages read back from their controls: a window's text (empty for no window) and the
// lines of a list box (none for no box).
std::string WindowText(HWND w);
std::vector<std::string> ListBoxTexts(HWND list);

}  // namespace atrium::TabDlg
