// The least of the tabbed-dialog framework (see tabdialog_standin.h).
#include "tabdialog_standin.h"

#include <commctrl.h>

namespace atrium::TabDlg {
namespace {

int g_tdClassRefs = 0;
bool g_tdDone = false;
INT_PTR g_tdResult = 0;
std::vector<HWND> g_tdCancelled;

// Takes a page window down, keeping its record.
void TdClosePage(TabPage& page) {
  if (!page.window) return;
  HWND w = page.window;
  page.record = GetWindowLongPtrA(w, DWLP_USER);
  page.window = nullptr;
  SendMessageA(w, WM_CLOSE, 0, 0);
  if (IsWindow(w)) DestroyWindow(w);
}

}  // namespace

int TabCtrlInit(HINSTANCE instance) {
  if (g_tdClassRefs++ > 0) return 1;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TAB_CLASSES};
  InitCommonControlsEx(&icc);
  WNDCLASSA wc{};
  if (!GetClassInfoA(nullptr, WC_TABCONTROLA, &wc)) {
    g_tdClassRefs = 0;
    return 0;
  }
  wc.hInstance = instance;
  wc.lpszClassName = "TabCtrl";
  if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    g_tdClassRefs = 0;
    return 0;
  }
  return 1;
}

void TabCtrlUninit(HINSTANCE instance) {
  if (g_tdClassRefs <= 0) return;
  if (--g_tdClassRefs == 0) UnregisterClassA("TabCtrl", instance);
}

INT_PTR MultiDialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc) {
  // The dialog manager's loop serves as the tabbed dialog's own: it disables the owner, takes the
  // dialog keys of the frame and of its pages (child dialogs), and ends with the frame.
  g_tdDone = false;
  g_tdResult = -1;
  const INT_PTR r = DialogBoxParamA(instance, templateName, owner, proc, 0);
  return g_tdDone ? g_tdResult : r;
}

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

bool SubDialogSwitch(TabRecord& tabs, int index, HINSTANCE instance) {
  if (tabs.current >= 0 && tabs.current < static_cast<int>(tabs.pages.size())) TdClosePage(tabs.pages[tabs.current]);
  tabs.current = -1;
  if (index < 0 || index >= static_cast<int>(tabs.pages.size())) return index < 0;
  TabPage& page = tabs.pages[index];
  g_tdCancelled.clear();
  HWND w = CreateDialogParamA(instance, page.templateName.c_str(), tabs.dialog, page.proc, page.record);
  bool cancelled = false;
  for (HWND c : g_tdCancelled) cancelled = cancelled || c == w;
  if (!w || cancelled || !IsWindow(w)) {
    if (w && IsWindow(w)) DestroyWindow(w);
    return false;
  }
  page.window = w;
  page.record = 0;
  tabs.current = index;
  if (tabs.tabControl) SendMessageA(tabs.tabControl, TCM_SETCURSEL, index, 0);
  SubDialogPosition(tabs, w);
  ShowWindow(w, SW_SHOW);
  return true;
}

int SubDialogQueryEndAll(TabRecord& tabs) {
  for (int i = static_cast<int>(tabs.pages.size()) - 1; i >= 0; --i) {
    TabPage& page = tabs.pages[i];
    if (!page.window) continue;
    HWND w = page.window;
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

INT_PTR SubDialogEndAll(TabRecord& tabs, int code) {
  INT_PTR answers = 0;
  for (TabPage& page : tabs.pages) {
    // A page still open is closed first (it keeps what it shows in its record).
    TdClosePage(page);
    if (page.record && page.proc) {
      answers |= page.proc(nullptr, kMsgEnd, code, page.record);
    }
    page.record = 0;
    page.finished = true;
  }
  return answers;
}

void SubDialogCancelInit(HWND page, int code) {
  (void)code;
  g_tdCancelled.push_back(page);
}

}  // namespace atrium::TabDlg
