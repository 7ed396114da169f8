// The shared parts of the shell's tabbed settings dialogs (see tabframe.h).
#include "tabframe.h"

#include <commctrl.h>

#include "childwin.h"
#include "workarea.h"

namespace atrium::TabFrame {

void Begin(HWND dlg, TabDlg::TabRecord& tabs, int pageCount) {
  tabs.dialog = dlg;
  tabs.tabControl = GetDlgItem(dlg, kTabControl);
  tabs.pageCount = pageCount;
  ChildWin::BeginModal(dlg);
  RECT r;
  GetWindowRect(dlg, &r);
  RECT at{};
  Frame::CenterOnMain(ChildWin::MainWindow(), r.right - r.left, r.bottom - r.top, &at);
  SetWindowPos(dlg, nullptr, at.left, at.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void End(HWND dlg, INT_PTR result) {
  ChildWin::EndModal();
  TabDlg::TabDialogEnd(dlg, result);
}

bool Common(HWND dlg, TabDlg::TabRecord& tabs, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NOTIFY: {
      const NMHDR* n = reinterpret_cast<const NMHDR*>(lp);
      if (n->idFrom == kTabControl && n->code == TCN_SELCHANGE) {
        const int sel = static_cast<int>(SendMessageA(tabs.tabControl, TCM_GETCURSEL, 0, 0));
        TabDlg::SubDialogSwitch(tabs, sel, GetModuleHandleA(nullptr));
      }
      return true;
    }
    case WM_CLOSE:
      SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
      return true;
    case WM_ENTERIDLE:
      if (HWND main = ChildWin::MainWindow()) SendMessageA(main, msg, wp, lp);
      return true;
    default:
      return false;
  }
}

}  // namespace atrium::TabFrame
