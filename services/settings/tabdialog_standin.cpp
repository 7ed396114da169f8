// The least of the tabbed-dialog framework (see tabdialog_standin.h).
#include "tabdialog_standin.h"

#include <commctrl.h>

#include <cstring>

namespace atrium::TabDlg {
namespace {

// Balances TabCtrlInit against TabCtrlUninit: the first init registers the "TabCtrl" class and the
// matching last uninit removes it. The variables after it are module-wide too: one done flag and
// result for the dialog loop, and one list of pages that gave up while they were being created.
int g_tdClassRefs = 0;
bool g_tdDone = false;
INT_PTR g_tdResult = 0;
// A page can give up during its own creation, before CreateDialogParamA has handed its window
// back; SubDialogSwitch empties this list first and looks the new window up in it afterwards.
std::vector<HWND> g_tdCancelled;

// Takes a page window down, keeping its record.
void TdClosePage(TabPage& page) {
  if (!page.window) return;
  HWND w = page.window;
  // The record is read while the window still exists, and before WM_CLOSE, so a page must have its
  // state in DWLP_USER by then. SubDialogSwitch hands it back at the next creation.
  page.record = GetWindowLongPtrA(w, DWLP_USER);
  page.window = nullptr;
  SendMessageA(w, WM_CLOSE, 0, 0);
  // A page that did not destroy itself on WM_CLOSE is destroyed here.
  if (IsWindow(w)) DestroyWindow(w);
}

constexpr char kTdHolderClass[] = "TdCDHolder";
constexpr int kTdEdit = 1152, kTdFiles = 1120, kTdTypes = 1136, kTdFolder = 1088;

// What the running file dialog shows, kept for its next run.
void TdSuspend(CDState& cd) {
  HWND dlg = cd.dialog;
  // Without an attached dialog there is nothing to read, and what an earlier run left stays.
  if (!dlg) return;
  cd.editText = WindowText(GetDlgItem(dlg, kTdEdit)).substr(0, 259);
  DWORD start = 0, end = 0;
  SendDlgItemMessageA(dlg, kTdEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // Start goes in the low word and end in the high word: a selection from 2 to 5 is kept as
  // 0x00050002, and SubDialogCDResume takes it apart the same way.
  cd.editSel = MAKELONG(start, end);
  cd.lbSave = ListBoxTexts(GetDlgItem(dlg, kTdFiles));
  const std::string folder = WindowText(GetDlgItem(dlg, kTdFolder));
  if (!folder.empty()) cd.curDir = folder;
  const LRESULT type = SendDlgItemMessageA(dlg, kTdTypes, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL answers a negative value when nothing is selected; that counts as the first type.
  cd.typeSel = type >= 0 ? static_cast<int>(type) : 0;
}

void TdRegisterHolder(HINSTANCE instance) {
  WNDCLASSA wc{};
  if (GetClassInfoA(instance, kTdHolderClass, &wc)) return;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kTdHolderClass;
  RegisterClassA(&wc);
}

// Runs a common-dialog page until its file dialog ends, then does what waited for it.
bool TdRunCD(TabRecord& tabs, int index, HINSTANCE instance) {
  TabPage& page = tabs.pages[index];
  CDState& cd = *page.cd;
  TdRegisterHolder(instance);
  RECT r{};
  if (tabs.tabControl) {
    GetWindowRect(tabs.tabControl, &r);
    // Shrinks the tab control's window rectangle to its page area, still in screen coordinates;
    // the next call turns both corners into client coordinates of the tabbed dialog, as a child
    // window needs.
    SendMessageA(tabs.tabControl, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    MapWindowPoints(nullptr, tabs.dialog, reinterpret_cast<POINT*>(&r), 2);
  }
  // WS_EX_CONTROLPARENT lets the dialog manager's keyboard navigation reach the controls inside
  // the holder.
  HWND holder = CreateWindowExA(WS_EX_CONTROLPARENT, kTdHolderClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, r.left,
                                r.top, r.right - r.left, r.bottom - r.top, tabs.dialog, nullptr, instance, nullptr);
  if (!holder) return false;
  // Must be set before the file dialog runs: SubDialogCDAttach does nothing without a holder, and
  // SubDialogBusy takes it as the sign of a running file dialog.
  cd.holder = holder;
  page.window = holder;
  tabs.current = index;
  if (tabs.tabControl) SendMessageA(tabs.tabControl, TCM_SETCURSEL, index, 0);
  // A copy, because TdSuspend may assign cd.curDir while the file dialog is running. When it is
  // empty, the directory given to SubDialogCDStateInit stays in force.
  const std::string startDir = cd.curDir;
  if (!startDir.empty()) cd.of.lpstrInitialDir = startDir.c_str();
  cd.fileBuffer[0] = 0;
  // Blocks in the file dialog's own message loop until the dialog ends, by itself or through
  // EndDialog in SubDialogSwitch. SubDialogSwitch can therefore be entered again during this call.
  GetOpenFileNameA(&cd.of);
  cd.dialog = nullptr;
  cd.holder = nullptr;
  page.window = nullptr;
  if (tabs.current == index) tabs.current = -1;
  if (IsWindow(holder)) DestroyWindow(holder);
  // The file dialog's end gave its owner back; the tabbed dialog keeps it disabled.
  if (IsWindow(tabs.dialog) && cd.of.hwndOwner) EnableWindow(cd.of.hwndOwner, FALSE);
  if (!IsWindow(tabs.dialog)) return true;
  // A switch asked for during the run is posted, not made here, so that this call and its callers
  // return first. The tabbed dialog gets the wanted index in wParam; a waiting message is posted
  // after it.
  if (tabs.switchPending) {
    tabs.switchPending = false;
    PostMessageA(tabs.dialog, kMsgSwitchWaiting, static_cast<WPARAM>(tabs.pendingIndex), 0);
  }
  if (tabs.pendingMsg) {
    PostMessageA(tabs.dialog, tabs.pendingMsg, tabs.pendingWp, tabs.pendingLp);
    tabs.pendingMsg = 0;
  }
  return true;
}

}  // namespace

std::string WindowText(HWND w) {
  if (!w) return {};
  const int n = GetWindowTextLengthA(w);
  std::string t(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
  GetWindowTextA(w, t.data(), n + 1);
  // GetWindowTextLengthA may report more than the text really takes, so the string is cut at its
  // first NUL.
  t.resize(std::strlen(t.c_str()));
  return t;
}

std::vector<std::string> ListBoxTexts(HWND list) {
  std::vector<std::string> out;
  const int count = list ? static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0)) : 0;
  for (int i = 0; i < count; ++i) {
    const int n = static_cast<int>(SendMessageA(list, LB_GETTEXTLEN, i, 0));
    std::string t(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(t.data()));
    t.resize(std::strlen(t.c_str()));
    out.push_back(t);
  }
  return out;
}

int TabCtrlInit(HINSTANCE instance) {
  // Later calls only add to the count. Both failure paths below put it back to 0, so that the next
  // call tries the registration again.
  if (g_tdClassRefs++ > 0) return 1;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TAB_CLASSES};
  InitCommonControlsEx(&icc);
  WNDCLASSA wc{};
  if (!GetClassInfoA(nullptr, WC_TABCONTROLA, &wc)) {
    g_tdClassRefs = 0;
    return 0;
  }
  // The structure still holds the system tab control's procedure and settings; with only instance
  // and name replaced, "TabCtrl" behaves as that control does.
  wc.hInstance = instance;
  wc.lpszClassName = "TabCtrl";
  if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    g_tdClassRefs = 0;
    return 0;
  }
  return 1;
}

void TabCtrlUninit(HINSTANCE instance) {
  // Calls beyond the number of successful inits are ignored, which keeps the count from going
  // negative.
  if (g_tdClassRefs <= 0) return;
  if (--g_tdClassRefs == 0) UnregisterClassA("TabCtrl", instance);
}

INT_PTR MultiDialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc) {
  // The dialog manager's loop serves as the tabbed dialog's own: it disables the owner, takes the
  // dialog keys of the frame and of its pages (child dialogs), and ends with the frame.
  g_tdDone = false;
  // This is the answer when SetMultiDialogDone was called but TabDialogEnd never gave a result.
  g_tdResult = -1;
  const INT_PTR r = DialogBoxParamA(instance, templateName, owner, proc, 0);
  return g_tdDone ? g_tdResult : r;
}

// Sets the flag only; the dialog goes on until EndDialog. From then on MultiDialogBox answers
// g_tdResult instead of the dialog manager's value.
void SetMultiDialogDone() { g_tdDone = true; }

void TabDialogEnd(HWND dialog, INT_PTR result) {
  g_tdResult = result;
  g_tdDone = true;
  if (IsWindow(dialog)) EndDialog(dialog, result);
}

int SubDialogCreateTab(TabRecord& tabs, const char* title, const char* templateName, DLGPROC proc) {
  TabPage page;
  page.title = title ? title : "";
  page.templateName = templateName ? templateName : "";
  page.proc = proc;
  tabs.pages.push_back(page);
  // Pages are only appended, so this index names both the page and its tab item; SubDialogSwitch
  // uses the one number for both.
  const int index = static_cast<int>(tabs.pages.size()) - 1;
  if (tabs.tabControl) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(tabs.pages.back().title.c_str());
    SendMessageA(tabs.tabControl, TCM_INSERTITEMA, index, reinterpret_cast<LPARAM>(&item));
  }
  return index;
}

void SubDialogPosition(const TabRecord& tabs, HWND page) {
  if (!tabs.tabControl || !page) return;
  RECT r;
  GetWindowRect(tabs.tabControl, &r);
  SendMessageA(tabs.tabControl, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  MapWindowPoints(nullptr, tabs.dialog, reinterpret_cast<POINT*>(&r), 2);
  SetWindowPos(page, HWND_TOP, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

bool SubDialogBusy(const TabRecord& tabs) {
  return tabs.current >= 0 && tabs.current < static_cast<int>(tabs.pages.size()) && tabs.pages[tabs.current].cd &&
         tabs.pages[tabs.current].cd->holder;
}

// Closes the shown page, then creates the wanted one. A negative index only closes and answers
// true; an index past the end also closes the current page but answers false. While a file dialog
// runs, the answer is false and a wanted index of 0 or more waits in pendingIndex.
bool SubDialogSwitch(TabRecord& tabs, int index, HINSTANCE instance) {
  if (SubDialogBusy(tabs)) {
    // The file dialog's run comes back first; the switch waits for it.
    CDState& cd = *tabs.pages[tabs.current].cd;
    TdSuspend(cd);
    if (index >= 0) {
      tabs.switchPending = true;
      tabs.pendingIndex = index;
    }
    // Ends GetOpenFileNameA as if cancelled; TdRunCD then continues and posts the waiting switch.
    if (cd.dialog) EndDialog(cd.dialog, FALSE);
    return false;
  }
  if (tabs.current >= 0 && tabs.current < static_cast<int>(tabs.pages.size())) TdClosePage(tabs.pages[tabs.current]);
  tabs.current = -1;
  if (index < 0 || index >= static_cast<int>(tabs.pages.size())) return index < 0;
  TabPage& page = tabs.pages[index];
  if (page.cd) return TdRunCD(tabs, index, instance);
  g_tdCancelled.clear();
  // The record goes to the page as the lParam of WM_INITDIALOG. If creation fails or is cancelled,
  // page.record is left as it was for another try, and no page is current.
  HWND w = CreateDialogParamA(instance, page.templateName.c_str(), tabs.dialog, page.proc, page.record);
  bool cancelled = false;
  for (HWND c : g_tdCancelled) cancelled = cancelled || c == w;
  if (!w || cancelled || !IsWindow(w)) {
    if (w && IsWindow(w)) DestroyWindow(w);
    return false;
  }
  page.window = w;
  // The record now belongs to the window's DWLP_USER word; TdClosePage fetches it from there.
  page.record = 0;
  tabs.current = index;
  if (tabs.tabControl) SendMessageA(tabs.tabControl, TCM_SETCURSEL, index, 0);
  SubDialogPosition(tabs, w);
  ShowWindow(w, SW_SHOW);
  return true;
}

// Asks from the last page to the first and stops at the first refusal, answering that page's
// index, or -1 when none refused. A page that is not shown and holds no record is not asked and
// counts as agreeing.
int SubDialogQueryEndAll(TabRecord& tabs) {
  for (int i = static_cast<int>(tabs.pages.size()) - 1; i >= 0; --i) {
    TabPage& page = tabs.pages[i];
    if (!page.window) {
      // A page that is not shown answers with its record (a common-dialog page with its state).
      LRESULT agreed = 1;
      if (page.cd && page.cd->pageData && page.cd->of.lpfnHook)
        agreed = page.cd->of.lpfnHook(nullptr, kMsgQueryEnd, 0, reinterpret_cast<LPARAM>(page.cd));
      else if (!page.cd && page.record && page.proc)
        agreed = page.proc(nullptr, kMsgQueryEnd, 0, page.record);
      if (agreed == 0) return i;
      continue;
    }
    HWND w = page.window;
    // Read before asking, since the page may destroy its window while it answers.
    const LONG_PTR record = GetWindowLongPtrA(w, DWLP_USER);
    const LRESULT agreed = SendMessageA(w, kMsgQueryEnd, 0, 0);
    if (!IsWindow(w)) {
      // The page ended itself: its record waits for the end.
      page.window = nullptr;
      page.record = record;
      if (tabs.current == i) tabs.current = -1;
    }
    if (IsWindow(w) && agreed == 0) return i;
  }
  return -1;
}

// Gives each page that holds data its end message with a null window and code in wParam, and ORs
// the answers, so the result is nonzero as soon as one page answers nonzero.
INT_PTR SubDialogEndAll(TabRecord& tabs, int code) {
  INT_PTR answers = 0;
  for (TabPage& page : tabs.pages) {
    if (page.cd) {
      if (page.cd->pageData && page.cd->of.lpfnHook)
        answers |= static_cast<INT_PTR>(page.cd->of.lpfnHook(nullptr, kMsgEnd, code, reinterpret_cast<LPARAM>(page.cd)));
      page.finished = true;
      continue;
    }
    // A page still open is closed first (it keeps what it shows in its record).
    TdClosePage(page);
    if (page.record && page.proc) {
      answers |= page.proc(nullptr, kMsgEnd, code, page.record);
    }
    // Cleared so that a second call does not hand the same record to the page again.
    page.record = 0;
    page.finished = true;
  }
  return answers;
}

void SubDialogCDStateInit(HINSTANCE instance, TabRecord& tabs, HWND owner, const char* templateName,
                          LPOFNHOOKPROC hook, const char* filter, const char* initialDir, DWORD flags,
                          const char* defExt, CDState* state) {
  if (!state) return;
  // The flag must be false before the first call. Later calls keep the buffers, the saved texts
  // and the flags of the first one, so a different flags argument has no effect then.
  if (!state->initialized) {
    *state = CDState{};
    state->of.lStructSize = sizeof(OPENFILENAMEA);
    // The structure points into the state's own buffers, so the state must stay at its address
    // from here on.
    state->of.lpstrFile = state->fileBuffer;
    state->of.nMaxFile = sizeof state->fileBuffer;
    state->of.lpstrFileTitle = state->titleBuffer;
    state->of.nMaxFileTitle = sizeof state->titleBuffer;
    state->of.Flags = flags;
    state->initialized = true;
  }
  state->tabs = &tabs;
  state->pageData = 0;
  state->of.hInstance = instance;
  state->of.hwndOwner = owner;
  // Filter, directory, template and extension are kept as pointers and must outlive the file
  // dialog's runs.
  state->of.lpstrFilter = filter;
  state->of.lpstrInitialDir = initialDir;
  state->of.nFilterIndex = 0;
  state->of.nFileOffset = state->of.nFileExtension = 0;
  // The hook can find its state here, through the OPENFILENAME that arrives with WM_INITDIALOG.
  state->of.lCustData = reinterpret_cast<LPARAM>(state);
  state->of.lpfnHook = hook;
  state->of.lpTemplateName = templateName;
  state->of.lpstrDefExt = defExt;
}

int SubDialogCreateCDTab(TabRecord& tabs, const char* title, CDState* state) {
  const int index = SubDialogCreateTab(tabs, title, "", nullptr);
  // A non-null cd makes SubDialogSwitch run the file dialog; it tests this before using the
  // template, which is empty for such a page.
  tabs.pages[index].cd = state;
  return index;
}

bool SubDialogCDBegin(CDState* state) {
  if (!state) return false;
  state->editText.clear();
  state->editSel = 0;
  state->lbSave.clear();
  // With no directory kept, the next run starts in the initial directory again.
  state->curDir.clear();
  state->typeSel = 0;
  return true;
}

bool SubDialogCDResume(CDState* state, HWND dialog) {
  if (!state) return false;
  SetDlgItemTextA(dialog, kTdEdit, state->editText.c_str());
  SendDlgItemMessageA(dialog, kTdEdit, EM_SETSEL, LOWORD(state->editSel), HIWORD(state->editSel));
  // CB_SETCURSEL sends no notification, so CBN_SELCHANGE is posted for the dialog to apply the
  // type. Type 0 needs neither, being the one a fresh dialog starts with.
  if (state->typeSel > 0 && SendDlgItemMessageA(dialog, kTdTypes, CB_SETCURSEL, state->typeSel, 0) >= 0)
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(kTdTypes, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, kTdTypes)));
  return true;
}

void SubDialogCDAttach(CDState* state, HWND dialog) {
  if (!state || !state->holder || !dialog) return;
  state->dialog = dialog;
  LONG style = GetWindowLongA(dialog, GWL_STYLE);
  // SetParent does not change the style itself, so the popup must be made a child before it moves
  // into the holder.
  style &= ~static_cast<LONG>(WS_POPUP | WS_CAPTION | WS_THICKFRAME | DS_MODALFRAME);
  style |= WS_CHILD;
  SetWindowLongA(dialog, GWL_STYLE, style);
  SetParent(dialog, state->holder);
  RECT r;
  GetWindowRect(dialog, &r);
  SetWindowPos(state->holder, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // SWP_FRAMECHANGED makes the removed caption and borders take effect.
  SetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void SubDialogCDDone(CDState* state) {
  if (state) state->lbSave.clear();
}

void SubDialogCancelInit(HWND page, int code) {
  (void)code;
  // The window is only noted, as its creation is still under way; SubDialogSwitch destroys it and
  // answers false.
  g_tdCancelled.push_back(page);
}

}  // namespace atrium::TabDlg
