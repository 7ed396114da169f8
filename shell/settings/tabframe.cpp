// The shared parts of the shell's tabbed settings dialogs (see tabframe.h).
#include "tabframe.h"

#include <cstdlib>
#include <cstring>
#include <set>

#include "childwin.h"
#include "workarea.h"

namespace atrium::TabFrame {
namespace {
int g_lastResult = TD_CANCELLED;
// Frames whose pages have already been given their end, so that Destroy does not cancel them a
// second time.
std::set<TABDLG*> g_pagesEnded;
}  // namespace

// The record is zeroed by calloc and owned by the dialog until Destroy frees it. A current page of
// -1 means none is shown yet.
TABDLG* Begin(HWND dlg, int maxTabs) {
  auto* td = static_cast<TABDLG*>(std::calloc(1, TABDLG_SIZE(maxTabs)));
  if (!td) {
    TabDialogEnd(dlg, TD_NOMEMORY);
    return nullptr;
  }
  td->maxTabs = maxTabs;
  td->hwndSelf = dlg;
  td->xOffset = 1;
  td->yOffset = 1;
  td->curSel = -1;
  SetWindowLongPtrA(dlg, DWLP_USER, reinterpret_cast<LONG_PTR>(td));
  g_lastResult = TD_CANCELLED;
  ChildWin::BeginModal(dlg);
  RECT r;
  GetWindowRect(dlg, &r);
  RECT at{};
  Frame::CenterOnMain(ChildWin::MainWindow(), r.right - r.left, r.bottom - r.top, &at);
  SetWindowPos(dlg, nullptr, at.left, at.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return td;
}

TABDLG* Record(HWND dlg) { return dlg ? reinterpret_cast<TABDLG*>(GetWindowLongPtrA(dlg, DWLP_USER)) : nullptr; }

LRESULT EndPages(TABDLG* td, WPARAM code) {
  if (!td) return 0;
  g_pagesEnded.insert(td);
  return SubDialogEndAll(td, code);
}

void End(HWND dlg, int result) {
  g_lastResult = result;
  ChildWin::EndModal();
  TabDialogEnd(dlg, result);
}

// Serves both a frame closed through its buttons, where EndPages has run, and one destroyed
// directly, whose pages are cancelled here before the record is freed.
void Destroy(HWND dlg) {
  TABDLG* td = Record(dlg);
  if (td) {
    if (!g_pagesEnded.count(td)) {
      // The dialog went without its buttons: the pages let go of what they hold.
      SubDialogSwitch(td, -1, GetModuleHandleA(nullptr));
      SubDialogEndAll(td, IDCANCEL);
    }
    // The entry must go with the record: a later frame could be allocated at the same address and
    // would then seem to have ended its pages already.
    g_pagesEnded.erase(td);
    // After this Record gives null, so late messages to the dialog do not reach freed memory.
    SetWindowLongPtrA(dlg, DWLP_USER, 0);
    std::free(td);
  }
  SetMultiDialogDone();
}

int LastResult() { return g_lastResult; }

// A page without a dialog template is a file dialog; a holder window that still exists means it is
// running.
bool CommonDialogRunning(const TABDLG* td) {
  return td && td->curSel >= 0 && td->curSel < td->numTabs && !td->tabInfo[td->curSel].dlgTemplate && td->hwndSubDlg;
}

void Show(HWND dlg, TABDLG* td, int sel) {
  const int r = SubDialogSwitch(td, sel, GetModuleHandleA(nullptr));
  // Cancelling is not reported as an error, and the switch may have destroyed the frame, so the
  // window is tested before it is used.
  if (r != TD_OK && r != TD_CANCELLED && IsWindow(dlg)) SubDialogErrMessage(dlg, r);
}

bool Common(HWND dlg, TABDLG* td, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      if (LOWORD(wp) == kTabControl && HIWORD(wp) == 1 && td) {
        Show(dlg, td, static_cast<int>(SendDlgItemMessageA(dlg, kTabControl, LB_GETCURSEL, 0, 0)));
        return true;
      }
      return false;
    case kMsgShowTab:
      if (td) Show(dlg, td, static_cast<int>(wp));
      return true;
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

std::string WindowText(HWND w) {
  if (!w) return {};
  const int n = GetWindowTextLengthA(w);
  // One extra character leaves room for the terminating zero. The reported length can exceed the
  // real text, so the string is cut at the first zero afterwards.
  std::string t(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
  GetWindowTextA(w, t.data(), n + 1);
  t.resize(std::strlen(t.c_str()));
  return t;
}

std::vector<std::string> ListBoxTexts(HWND list) {
  std::vector<std::string> out;
  const int count = list ? static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0)) : 0;
  for (int i = 0; i < count; ++i) {
    // A failed query gives a negative length, which is treated as 0.
    const int n = static_cast<int>(SendMessageA(list, LB_GETTEXTLEN, i, 0));
    std::string t(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(t.data()));
    t.resize(std::strlen(t.c_str()));
    out.push_back(t);
  }
  return out;
}

void AttachCommonDialog(CDSTATE* cd, HWND dialog) {
  if (!cd || !cd->tabDlg || !cd->tabDlg->hwndSubDlg || !dialog) return;
  HWND holder = cd->tabDlg->hwndSubDlg;
  LONG style = GetWindowLongA(dialog, GWL_STYLE);
  style &= ~static_cast<LONG>(WS_POPUP | WS_CAPTION | WS_THICKFRAME | DS_MODALFRAME);
  style |= WS_CHILD;
  // The child style has to be in place before SetParent, which does not change WS_POPUP or
  // WS_CHILD itself.
  SetWindowLongA(dialog, GWL_STYLE, style);
  SetParent(dialog, holder);
  RECT r;
  GetWindowRect(dialog, &r);
  // The holder takes the file dialog's size first, so that it is placed in the page area with its
  // final dimensions.
  SubDialogSize(holder, r.right - r.left, r.bottom - r.top);
  SubDialogPosition(cd->tabDlg, holder);
  // SWP_FRAMECHANGED makes Windows work out the frame again after the caption and border styles
  // were removed.
  SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

}  // namespace atrium::TabFrame
