// Tabbed dialogs and their pages: registering pages, switching between them (the shown page is
// destroyed, the chosen one created), and the notifications that reach every page shown so far,
// also while its window does not exist.
#include <windows.h>

#include <cstring>

#include "svc.h"
#include "tabdlg.h"
#include "tabdlg_internal.h"

namespace {

// Framework-wide state, shared by nested tabbed dialogs.
int g_lastResult = 0;
// How many file-dialog pages are inside their own modal loop. While it is nonzero SubDialogSwitch
// creates no page but notes the wish in g_pendingSel.
int g_recurse = 0;
// The tab to show once the running file dialog has ended, -1 for none.
int g_pendingSel = -1;
// Nonzero while a failed switch is going back to the earlier page; a second failure then settles
// for no page instead of going round in circles.
int g_errorSwitchDepth = 0;
// Tells a real WM_DESTROY from the one SubDialogSaveCurrent sends to a page that stays open.
bool g_saveCurrentInProgress = false;

// Does nothing itself: its address, together with a null template, marks a page as a file dialog.
INT_PTR CALLBACK RunCDProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

bool IsCDTab(const TABINFO& t) { return !t.dlgTemplate && t.dlgProc == RunCDProc; }

bool TabTextIsDisabled(TABDLG* td, int sel) {
  HWND strip = GetDlgItem(td->hwndSelf, IDC_TD_STRIP);
  if (!strip) return false;
  const LRESULT len = SendMessageA(strip, LB_GETTEXTLEN, static_cast<WPARAM>(sel), 0);
  if (len < 0 || len > 64) return false;
  char text[80] = {};
  SendMessageA(strip, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(text));
  return text[0] == '!';
}

// `sel` must already lie within the registered pages; FindUsable sees to that.
bool IsSelectionUsable(TABDLG* td, int sel) {
  return td->tabInfo[sel].dlgProc && !TabTextIsDisabled(td, sel);
}

// Turns a wish into a page that can be shown, or -1. With four pages, 9 becomes 3, and if 3 is
// unusable 0, 1 and 2 are tried in turn. Without pages the clamp gives -1 and the loop does not
// run.
int FindUsable(TABDLG* td, int sel) {
  if (sel < -1) sel = -1;
  if (sel == -1) return -1;
  if (sel >= td->numTabs) sel = td->numTabs - 1;
  for (int tries = 0; tries < td->numTabs; ++tries) {
    if (IsSelectionUsable(td, sel)) return sel;
    sel = (sel + 1) % td->numTabs;
  }
  return -1;
}

// The file dialog is the holder window's first child, so this makes sense only while hwndSubDlg is
// such a holder.
HWND CommonDialogOf(TABDLG* td) {
  return td->hwndSubDlg && IsWindow(td->hwndSubDlg) ? GetWindow(td->hwndSubDlg, GW_CHILD) : nullptr;
}

// Calls the page's procedure directly, with its saved state as the last argument. A page not shown
// so far answers `def`; one shown earlier is still called, with a null window, because `created`
// stays set.
LRESULT Notify(TABDLG* td, int index, UINT msg, WPARAM wp, LRESULT def) {
  if (index < 0 || index >= td->numTabs) return def;
  TABINFO& t = td->tabInfo[index];
  if (!t.created || !t.dlgProc) return def;
  if (IsCDTab(t)) {
    auto* cd = reinterpret_cast<CDSTATE*>(t.dlgState);
    if (!cd || !cd->of.lpfnHook) return def;
    HWND w = index == td->curSel ? CommonDialogOf(td) : nullptr;
    return static_cast<LRESULT>(cd->of.lpfnHook(w, msg, wp, reinterpret_cast<LPARAM>(cd)));
  }
  // A page that destroyed its own window (some do when asked whether they may end) is told with
  // no window, as a page put away is.
  HWND w = index == td->curSel && td->hwndSubDlg && IsWindow(td->hwndSubDlg) ? td->hwndSubDlg : nullptr;
  return static_cast<LRESULT>(t.dlgProc(w, msg, wp, t.dlgState));
}

// Asks from the last page to the first and combines the answers bitwise, so one nonzero answer
// makes the result nonzero.
LRESULT NotifyAll(TABDLG* td, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT answers = 0;
  for (int i = td->numTabs - 1; i >= 0; --i) answers |= Notify(td, i, msg, wp, lp);
  return answers;
}

// Ends a running common dialog from inside its own loop: its state is saved first.
void AbortCommonDialog(TABDLG* td) {
  HWND holder = td->hwndSubDlg;
  HWND cdWnd = CommonDialogOf(td);
  if (cdWnd) {
    const TABINFO& t = td->tabInfo[td->curSel >= 0 ? td->curSel : 0];
    if (td->curSel >= 0 && IsCDTab(t)) SubDialogCDSuspend(reinterpret_cast<CDSTATE*>(t.dlgState), cdWnd);
    SetWindowPos(cdWnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    // Detached first, so that destroying the holder below does not destroy the dialog as its
    // child.
    SetParent(cdWnd, nullptr);
    SendMessageA(cdWnd, WM_COMMAND, IDABORT, 0);
  }
  if (IsWindow(holder)) DestroyWindow(holder);
}

// Returns only after the file dialog has ended. A switch asked for meanwhile is left in
// g_pendingSel by SubDialogSwitch and carried out here, after g_recurse has dropped again.
int RunCommonDialogTab(TABDLG* td, int sel, HINSTANCE instance) {
  td->curSel = sel;
  // A run that ends by itself (not by a switch) leaves no page shown, rather than going to a tab
  // some earlier run was asked for.
  g_pendingSel = -1;
  ++g_recurse;
  const bool registered = tabdlg_internal::RegisterHolderClass(instance);
  HWND holder = nullptr;
  if (registered)
    holder = CreateWindowExA(0, tabdlg_internal::kHolderClass, "Parent", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 15000, 15000, 10, 10,
                             td->hwndSelf, nullptr, instance, nullptr);
  bool ran = false;
  if (holder) {
    td->hwndSubDlg = holder;
    tabdlg_internal::InstallFilterHook();
    // Set before the run, so that notifications already reach the hook while the file dialog is
    // open.
    td->tabInfo[sel].created = 1;
    // The frame can go while its file dialog runs (its owner, the main window, closed meanwhile),
    // and its record with it: nothing of it is touched after that.
    HWND frame = td->hwndSelf;
    // The window and message parameters carry the dialog's record and the page index here, not a
    // real window and message.
    tabdlg_internal::SubDialogRunCD(reinterpret_cast<HWND>(td), static_cast<UINT>(sel), 0, 0);
    tabdlg_internal::RemoveFilterHook();
    if (!IsWindow(frame)) {
      if (registered) tabdlg_internal::ReleaseHolderClass(instance);
      --g_recurse;
      return 0;
    }
    ran = true;
    // The run ended by itself (OK or Cancel in the file dialog): its holder goes with it.
    if (td->hwndSubDlg == holder) {
      if (IsWindow(holder)) DestroyWindow(holder);
      td->hwndSubDlg = nullptr;
      td->curSel = -1;
    }
  }
  if (registered) tabdlg_internal::ReleaseHolderClass(instance);
  --g_recurse;
  if (!ran) {
    // No holder could be made: the switch ends with no page instead of trying the same page again.
    td->curSel = -1;
    td->hwndSubDlg = nullptr;
    if (IsWindow(td->hwndSelf)) PostMessageA(td->hwndSelf, WM_TD_SWITCHED, 0, 0);
    return TD_SWITCHFAILED;
  }
  // A code left by SubDialogCancelInit or TabDialogEnd during the run ends matters here, without
  // the pending switch.
  if (g_lastResult != 0) return g_lastResult;
  if (!IsWindow(td->hwndSelf)) return 0;
  const int result = SubDialogSwitch(td, g_pendingSel, instance);
  // Posted after the switch, so the message finds the new page in place, and cleared so that it
  // goes out once.
  if (td->pendingMsg) {
    PostMessageA(td->hwndSelf, td->pendingMsg, td->pendingWParam, td->pendingLParam);
    td->pendingMsg = 0;
  }
  PostMessageA(td->hwndSelf, WM_TD_SWITCHED, 0, 0);
  return result;
}

}  // namespace

// Pages beyond maxTabs are silently dropped. A page with `noTab` still takes an index, so it
// belongs after the pages with tabs: SubDialogSwitch uses the same number for page and strip.
void SubDialogCreateTab(TABDLG* td, LPCSTR text, LPCSTR dlgTemplate, DLGPROC dlgProc, WORD noTab) {
  if (!td || td->numTabs >= td->maxTabs) return;
  if (!noTab) SendDlgItemMessageA(td->hwndSelf, IDC_TD_STRIP, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  TABINFO& t = td->tabInfo[td->numTabs++];
  t.dlgTemplate = dlgTemplate;
  t.dlgProc = dlgProc;
  t.dlgState = 0;
  t.created = 0;
}

// The page keeps the pointer, not a copy, so `cdState` must live as long as the tabbed dialog.
void SubDialogCreateCDTab(TABDLG* td, LPCSTR text, CDSTATE* cdState) {
  if (!td || td->numTabs >= td->maxTabs) return;
  SendDlgItemMessageA(td->hwndSelf, IDC_TD_STRIP, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  TABINFO& t = td->tabInfo[td->numTabs++];
  t.dlgTemplate = nullptr;
  t.dlgProc = RunCDProc;
  t.dlgState = reinterpret_cast<LONG_PTR>(cdState);
  t.created = 0;
}

// Puts the shown page away and creates the chosen one, or the next usable one; -1 leaves no page.
// Answers 0 when it succeeded, had nothing to do or was postponed, otherwise a code.
int SubDialogSwitch(TABDLG* td, int sel, HINSTANCE instance) {
  if (!td) return TD_SWITCHFAILED;
  sel = FindUsable(td, sel);
  if (td->hwndSubDlg && !IsWindow(td->hwndSubDlg)) {
    // The page destroyed its own window (for instance from a notification).
    td->hwndSubDlg = nullptr;
    td->curSel = -1;
  }
  // A page that is already showing is left alone, so what was typed into it survives.
  if (sel == td->curSel && (sel == -1 || td->hwndSubDlg)) return 0;
  tabdlg_internal::ResetDefaultTracking(td->hwndSelf);
  const int previous = td->curSel;
  if (td->hwndSubDlg) {
    if (g_recurse == 0) {
      HWND page = td->hwndSubDlg;
      InvalidateRect(page, nullptr, TRUE);
      SetWindowPos(page, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
      DestroyWindow(page);
    } else {
      AbortCommonDialog(td);
    }
    td->hwndSubDlg = nullptr;
  }
  td->curSel = -1;
  // A new page cannot come up inside the file dialog's loop; the wish is noted and
  // RunCommonDialogTab fulfils it when the loop has ended.
  if (g_recurse) {
    g_pendingSel = sel;
    return 0;
  }
  if (sel == -1 || sel >= td->numTabs) return 0;
  // Cleared so that a nonzero value after the creation can come only from the new page's start.
  g_lastResult = 0;
  TABINFO& t = td->tabInfo[sel];
  if (IsCDTab(t)) return RunCommonDialogTab(td, sel, instance);
  HWND page = CreateDialogParamA(instance, t.dlgTemplate, td->hwndSelf, t.dlgProc, t.dlgState);
  if (page && IsWindow(page) && g_lastResult == 0) {
    SubDialogPosition(td, page);
    ShowWindow(page, SW_SHOW);
    // The page's start may have stored its own state pointer here. It is kept for notifications
    // after the window is gone and handed back when the page is created again.
    t.dlgState = GetWindowLongPtrA(page, DWLP_USER);
    t.created = 1;
    td->curSel = sel;
    td->hwndSubDlg = page;
    SendDlgItemMessageA(td->hwndSelf, IDC_TD_STRIP, LB_SETCURSEL, static_cast<WPARAM>(sel), 0);
    return 0;
  }
  // Saved now, because the switch back clears g_lastResult.
  int result = g_lastResult;
  // If going from page 1 to 3 fails, page 1 is created again; if that fails too, the depth is 1
  // and the target becomes -1.
  const int target = g_errorSwitchDepth == 0 ? previous : -1;
  ++g_errorSwitchDepth;
  const int back = SubDialogSwitch(td, target, instance);
  --g_errorSwitchDepth;
  // The first failure's code takes precedence over that of the way back.
  if (result == 0) result = back;
  PostMessageA(td->hwndSelf, WM_TD_SWITCHED, 0, 0);
  return result;
}

// A page that was not shown has nothing to object to and counts as 1, willing to end.
LRESULT SubDialogQueryEnd(TABDLG* td, int index) { return td ? Notify(td, index, WM_TD_QUERYEND, 0, 1) : 1; }

// Index of the first page that refuses, asked from the last to the first, or -1 when none does.
int SubDialogQueryEndAll(TABDLG* td) {
  if (!td) return -1;
  for (int i = td->numTabs - 1; i >= 0; --i)
    if (Notify(td, i, WM_TD_QUERYEND, 0, 1) == 0) return i;
  return -1;
}

LRESULT SubDialogEnd(TABDLG* td, int index, WPARAM wp) { return td ? Notify(td, index, WM_TD_END, wp, 0) : 0; }

LRESULT SubDialogEndAll(TABDLG* td, WPARAM wp) { return td ? NotifyAll(td, WM_TD_END, wp, 0) : 0; }

LRESULT SubDialogBAnyChanges(TABDLG* td) { return td ? NotifyAll(td, WM_TD_ANYCHANGES, 0, 0) : 0; }

// Lets the current page store its values as if it were closing: its procedure gets WM_DESTROY
// although the window stays. The previous flag is restored so that nested calls work.
void SubDialogSaveCurrent(TABDLG* td) {
  if (!td || td->curSel < 0 || !td->hwndSubDlg) return;
  const bool was = g_saveCurrentInProgress;
  g_saveCurrentInProgress = true;
  const TABINFO& t = td->tabInfo[td->curSel];
  if (g_recurse && IsCDTab(t)) SubDialogCDSuspend(reinterpret_cast<CDSTATE*>(t.dlgState), CommonDialogOf(td));
  Notify(td, td->curSel, WM_DESTROY, 0, 0);
  g_saveCurrentInProgress = was;
}

// Puts the window at the page area's corner plus the record's offsets; without a page area the
// offsets count from the frame's client origin.
void SubDialogPosition(TABDLG* td, HWND window) {
  if (!td || !window) return;
  POINT at{0, 0};
  if (HWND area = GetDlgItem(td->hwndSelf, IDC_TD_PAGEAREA)) {
    RECT r;
    GetWindowRect(area, &r);
    at = POINT{r.left, r.top};
    ScreenToClient(td->hwndSelf, &at);
  }
  RECT client;
  GetClientRect(window, &client);
  MoveWindow(window, at.x + td->xOffset, at.y + td->yOffset, client.right, client.bottom, FALSE);
}

// Gives the window and each child window above it the same size, stopping at the first ancestor
// that is not a child window.
void SubDialogSize(HWND window, int width, int height) {
  for (HWND w = window; w && (GetWindowLongA(w, GWL_STYLE) & WS_CHILD); w = GetParent(w))
    SetWindowPos(w, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// For a page that gives up while starting. The close is only posted, since the page is still being
// created; the code makes SubDialogSwitch treat the creation as failed.
int SubDialogCancelInit(HWND page, int code) {
  g_lastResult = code;
  PostMessageA(page, WM_CLOSE, 0, 0);
  return 1;
}

int TabDialogEnd(HWND dialog, int code) {
  // Stored before the window goes, so that a file-dialog run still on the stack finds the code
  // afterwards.
  g_lastResult = code;
  DestroyWindow(dialog);
  return 1;
}

void SubDialogErrMessage(HWND window, int code) {
  static const char* const kTexts[] = {"Cannot display dialog", nullptr, nullptr, "Out of memory",
                                       "Cannot initialize dialog", "Cannot switch dialog"};
  // The table needs an entry for every code from TD_MIN to TD_MAX. A null entry means the code is
  // passed over without a message.
  const char* text = code < TD_MIN || code > TD_MAX ? "Unexpected dialog error" : kTexts[code - TD_MIN];
  if (!text) return;
  MessageBoxA(window, text, "Error", MB_OK | MB_ICONEXCLAMATION);
}

int GetFocusControl(void) {
  HWND f = GetFocus();
  return f ? GetDlgCtrlID(f) : 0;
}

void DisableDlgItem(HWND dialog, int id) { EnableWindow(GetDlgItem(dialog, id), FALSE); }
void EnableDlgItem(HWND dialog, int id) { EnableWindow(GetDlgItem(dialog, id), TRUE); }

namespace tabdlg_internal {
bool SaveCurrentInProgress() { return g_saveCurrentInProgress; }
int LastResult() { return g_lastResult; }
}  // namespace tabdlg_internal

void TabDlgResetForTests(void) {
  g_lastResult = 0;
  g_recurse = 0;
  g_pendingSel = -1;
  g_errorSwitchDepth = 0;
  g_saveCurrentInProgress = false;
  tabdlg_internal::ResetLoopForTests();
}
