// The tabbed-dialog framework of the environment services: the "TabCtrl" strip control, tabbed
// dialogs whose pages are child dialogs made and destroyed on every switch, the dialog loop that
// gives the whole nest of dialogs one keyboard, and pages that embed the common open-file dialog.
//
// Every settings dialog of the environment is built on it: the main program's own (Environment
// Settings, Debugger Settings) as well as the services' (Project Settings, the project wizard).
//
// State words (a page's DWLP_USER word, a common-dialog page's CDSTATE) are pointer wide: a page
// may keep the address of its own record there and gets it back on its next creation and with
// every notification.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include "concierge.h"

struct tagALL_OPT;
class tagALL_VAROPT;

// Notifications the framework sends to pages, and the one it posts to the tabbed dialog.
constexpr UINT WM_TD_ANYCHANGES = 2948;
constexpr UINT WM_TD_QUERYEND = 2949;
constexpr UINT WM_TD_END = 2950;
constexpr UINT WM_TD_OPTIONSETCHANGED = 2951;
constexpr UINT WM_TD_SWITCHED = 2952;

// Result codes.
constexpr int TD_MIN = -1;
constexpr int TD_DISPLAYFAILED = -1;
constexpr int TD_OK = 0;
constexpr int TD_CANCELLED = 1;
constexpr int TD_NOMEMORY = 2;
constexpr int TD_INITFAILED = 3;
constexpr int TD_SWITCHFAILED = 4;
constexpr int TD_MAX = 4;

// Control ids the framework relies on in a tabbed dialog.
constexpr int IDC_TD_PAGEAREA = 1234;
constexpr int IDC_TD_STRIP = 1235;

struct TABINFO {
  LPCSTR dlgTemplate;  // null for a common-dialog page
  DLGPROC dlgProc;
  LONG_PTR dlgState;  // what the page left in its DWLP_USER word; a common-dialog page's CDSTATE
  BYTE created;       // the page has been shown at least once
};

struct TABDLG {
  int maxTabs;
  HWND hwndSelf;
  int yOffset;
  int xOffset;
  int curSel;
  int numTabs;
  HWND hwndSubDlg;  // the page shown now, or the holder of a running common dialog
  UINT pendingMsg;
  WPARAM pendingWParam;
  LPARAM pendingLParam;
  TABINFO tabInfo[1];  // maxTabs of them: allocate with TABDLG_SIZE
};
#define TABDLG_SIZE(maxTabs) (sizeof(TABDLG) + sizeof(TABINFO) * ((maxTabs) > 1 ? (maxTabs) - 1 : 0))

struct CDSTATE {
  TABDLG* tabDlg;
  LONG_PTR pageData;  // the hook's own data for the page
  OPENFILENAMEA of;
  char fileBuffer[261];
  char titleBuffer[260];
  int initialized;
  char editText[260];
  DWORD editSel;
  LBSaveRecord lbSave;
  char curDir[261];
  char altDir[263];
  int typeSel;
};

PF_BEGIN_C
// The strip control.
PFAPI int TabCtrlInit(HINSTANCE instance);
PFAPI void TabCtrlUninit(HINSTANCE instance);

// Pages.
PFAPI void SubDialogCreateTab(TABDLG* tabDlg, LPCSTR text, LPCSTR dlgTemplate, DLGPROC dlgProc, WORD noTab);
PFAPI void SubDialogCreateCDTab(TABDLG* tabDlg, LPCSTR text, CDSTATE* cdState);
PFAPI int SubDialogSwitch(TABDLG* tabDlg, int sel, HINSTANCE instance);
PFAPI LRESULT SubDialogQueryEnd(TABDLG* tabDlg, int index);
PFAPI int SubDialogQueryEndAll(TABDLG* tabDlg);
PFAPI LRESULT SubDialogEnd(TABDLG* tabDlg, int index, WPARAM wParam);
PFAPI LRESULT SubDialogEndAll(TABDLG* tabDlg, WPARAM wParam);
PFAPI LRESULT SubDialogBAnyChanges(TABDLG* tabDlg);
PFAPI void SubDialogSaveCurrent(TABDLG* tabDlg);
PFAPI void SubDialogPosition(TABDLG* tabDlg, HWND window);
PFAPI void SubDialogSize(HWND window, int width, int height);
PFAPI int SubDialogCancelInit(HWND hWndDlg, int code);
PFAPI int TabDialogEnd(HWND hWndDlg, int code);
PFAPI void SubDialogErrMessage(HWND window, int code);
PFAPI int GetFocusControl(void);

// The dialog loop.
PFAPI int MultiDialogBox(HINSTANCE instance, LPCSTR dlgTemplate, HWND owner, DLGPROC dlgProc);
PFAPI void SetMultiDialogDone(void);
PFAPI LRESULT CALLBACK CDMessageFilter(int code, WPARAM wParam, LPARAM message);
PFAPI void DoWin95DialogHack(HWND dialog);

// Common-dialog pages.
PFAPI void SubDialogCDStateInit(HINSTANCE instance, TABDLG* tabDlg, LPCSTR dlgTemplate, LPOFNHOOKPROC hook,
                                LPCSTR filter, LPCSTR initialDir, DWORD flags, LPCSTR defExt, CDSTATE* cdState);
PFAPI int SubDialogCDBegin(CDSTATE* cdState, HWND dialog);
PFAPI int SubDialogCDSuspend(CDSTATE* cdState, HWND dialog);
PFAPI int SubDialogCDResume(CDSTATE* cdState, HWND dialog);
PFAPI int SubDialogCDApply(CDSTATE* cdState);
PFAPI void SubDialogCDDone(CDSTATE* cdState);

// Small helpers of the services' dialogs.
PFAPI void DrawSunkenFrame(HDC dc, int x, int y, int width, int height);
PFAPI void DrawRaisedFrame(HDC dc, int x, int y, int width, int height);
PFAPI void DisableDlgItem(HWND dialog, int id);
PFAPI void EnableDlgItem(HWND dialog, int id);

// What the option pages share: a page's error box ("Error", task-modal, inside the host's modal
// bracket); a number typed into an edit (decimal, 0x hexadecimal, 0b binary, 0 octal; blanks
// around it; empty is 0); its check against a range ("Invalid %s specified" with the item's name);
// the same for "a,b" pairs; and a page's controls all disabled.
PFAPI void ShowPageError(HWND page, const char* text);
PFAPI int ParseNumber(const char* text, DWORD* value);
PFAPI int CheckNumberText(HWND page, const char* text, DWORD minimum, DWORD maximum, const char* item);
PFAPI int CheckNumberPair(HWND page, char* text, DWORD minimum, DWORD maximum, const char* item);
PFAPI int CheckRangeOrReport(HWND page, long value, long minimum, long maximum, const char* item);
PFAPI BOOL CALLBACK DisableChildWin(HWND window, LPARAM lParam);
PFAPI void DisableAllChildren(HWND page);

// Directory fields of the settings pages and the wizard. References "$(NAME)" are replaced by
// the environment variable's value (answering 1 when there was one); a directory (an empty text,
// "." or ".\\" pass) must exist, or "Invalid directory: \"%s\"" is shown; every item of a
// ";"-separated list must exist (an item naming a list through references is checked as a list);
// a path is made level by level (a network share kept whole) and made current; the Create
// Directory dialog (DLG_NEWDIR) asks for a path and makes it.
PFAPI int CheckDirectoryEx(HWND owner, char* path, int report);
PFAPI int CheckDirectory(HWND owner, char* path);
PFAPI int CheckDirectoryList(HWND owner, const char* list);
PFAPI int CreateDirectoryPath(const char* path);
PFAPI INT_PTR CALLBACK NewDirectoryDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);

// The platform and target choices of a project type: 7 platforms ("Java\xAE", "Windows 95",
// "Windows NT", "Win32s", "Windows 3.1", "DOS", "DOSX") by 6 targets ("Executable", "Dynamic Link
// Library", "Static Library", "COM", "Console" or for Java "Application", "Applet"). A type in no
// cell gives (0, 0); a pair that is no type gives -1.
#define MAX_OS_BUTTONS 7
#define MAX_TARGET_BUTTONS 6
PFAPI void GetButtonsFromProjType(int projType, short* osButton, short* targetButton);
PFAPI int ProjTypeOfButtons(int osButton, int targetButton);
PFAPI const char* PlatformButtonText(int osButton);
PFAPI const char* TargetButtonText(int targetButton, int java);

// What a project type requires of an option set: the defines of its platform, character type and
// class-library use (in the define list's own form, e.g. "_X86_=1; _MT=1"), the link and code
// flags they go with and, with presets set, the class library's presets. A type allows the class
// library when IsAMFCProject answers 1.
struct tagALL_OPT;
class tagALL_VAROPT;
PFAPI void SetTargetRequiredValues(struct tagALL_OPT* options, tagALL_VAROPT* varOptions, int presets);
PFAPI int IsAMFCProject(int targetType);
// The state (0 off .. 4 checked and enabled) of a "Uses" choice column (0 class library, 1 its .LIB
// form, 2 its .DLL form, 3 OLE, 5 OCX, 6 ODBC) for a type.
PFAPI int TargetChoiceState(int targetType, int column);

// Puts the framework's module-wide state back to its start (tests only).
PFAPI void TabDlgResetForTests(void);
PF_END_C

// The "Uses" controls of a page set for a type (hidden for Java types); the .LIB/.DLL buttons after
// the class library box changed (also by the page's lists, `combo.h`).
PFAPI void UpdateTypeControls(int targetType, HWND dialog);
PFAPI void UpdateMfcVariantButtons(HWND dialog, int mfcChecked, int targetType);

#ifdef __cplusplus
#include <string>
PFAPI int ExpandEnvironmentReferences(const char* text, std::string* result);
#endif
