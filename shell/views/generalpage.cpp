// The General settings page and the Environment Settings frame (see generalpage.h).
#include "generalpage.h"

#include <commctrl.h>

#include <new>

#include "childwin.h"
#include "colorpage.h"
#include "envoptions.h"
#include "workarea.h"
#include "tabdialog_standin.h"

namespace atrium {
namespace {

constexpr int kGpSave = 103, kGpOpenLast = 106, kGpApplet = 104, kGpMinimise = 107;
constexpr int kGpTabControl = 1235;
constexpr int kGpNeverShown = 1236;

bool g_gpOpen = false;
bool g_gpJava = false;
int g_gpLastTab = 0;
TabDlg::TabRecord* g_gpTabs = nullptr;

void GpCheck(HWND page, int id, DWORD on) {
  if (GetDlgItem(page, id)) CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED);
}

DWORD GpChecked(HWND page, int id, DWORD keep) {
  if (!GetDlgItem(page, id)) return keep;
  return IsDlgButtonChecked(page, id) == BST_CHECKED ? 1 : 0;
}

UiDlg::GeneralPageRecord* GpFromSettings() {
  auto* r = new (std::nothrow) UiDlg::GeneralPageRecord;
  if (!r) return nullptr;
  const BYTE* b = EnvOptions::Block();
  r->saveWorkspaceOnExit = b[EnvOptions::kSaveWorkspaceOnExit] ? 1 : 0;
  const BYTE flags = b[EnvOptions::kLaunchFlags];
  r->openLastProject = (flags & EnvOptions::kOpenLastProject) ? 1 : 0;
  r->appletInBrowser = (flags & EnvOptions::kAppletInBrowser) ? 1 : 0;
  r->minimiseOnExecution = (flags & EnvOptions::kMinimiseOnExecution) ? 1 : 0;
  return r;
}

void GpStore(const UiDlg::GeneralPageRecord& r) {
  BYTE* b = EnvOptions::Block();
  b[EnvOptions::kSaveWorkspaceOnExit] = r.saveWorkspaceOnExit ? 1 : 0;
  BYTE flags = static_cast<BYTE>(b[EnvOptions::kLaunchFlags] &
                                 ~(EnvOptions::kOpenLastProject | EnvOptions::kAppletInBrowser |
                                   EnvOptions::kMinimiseOnExecution));
  if (r.openLastProject) flags |= EnvOptions::kOpenLastProject;
  if (r.appletInBrowser) flags |= EnvOptions::kAppletInBrowser;
  if (r.minimiseOnExecution) flags |= EnvOptions::kMinimiseOnExecution;
  b[EnvOptions::kLaunchFlags] = flags;
}

void GpEnd(HWND dlg, INT_PTR result) {
  ChildWin::EndModal();
  TabDlg::TabDialogEnd(dlg, result);
}

INT_PTR CALLBACK GpFrameProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  TabDlg::TabRecord* tabs = g_gpTabs;
  switch (msg) {
    case WM_INITDIALOG: {
      tabs->dialog = dlg;
      tabs->tabControl = GetDlgItem(dlg, kGpTabControl);
      tabs->pageCount = 2;
      ShowWindow(GetDlgItem(dlg, kGpNeverShown), SW_HIDE);
      ChildWin::BeginModal(dlg);
      // Centred on the main window.
      RECT r;
      GetWindowRect(dlg, &r);
      RECT at{};
      Frame::CenterOnMain(ChildWin::MainWindow(), r.right - r.left, r.bottom - r.top, &at);
      SetWindowPos(dlg, nullptr, at.left, at.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      TabDlg::SubDialogCreateTab(*tabs, "General", UiDlg::PageTemplate(g_gpJava), UiDlg::PageProc);
      TabDlg::SubDialogCreateTab(*tabs, "Color", ColorPage::kTemplate, ColorPage::PageProc);
      const int tab = g_gpLastTab < static_cast<int>(tabs->pages.size()) ? g_gpLastTab : 0;
      TabDlg::SubDialogSwitch(*tabs, tab, GetModuleHandleA(nullptr));
      return FALSE;
    }
    case WM_NOTIFY: {
      const NMHDR* n = reinterpret_cast<const NMHDR*>(lp);
      if (n->idFrom == kGpTabControl && n->code == TCN_SELCHANGE) {
        const int sel = static_cast<int>(SendMessageA(tabs->tabControl, TCM_GETCURSEL, 0, 0));
        TabDlg::SubDialogSwitch(*tabs, sel, GetModuleHandleA(nullptr));
      }
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK: {
          g_gpLastTab = tabs->current >= 0 ? tabs->current : 0;
          TabDlg::SubDialogSwitch(*tabs, -1, GetModuleHandleA(nullptr));
          const int refused = TabDlg::SubDialogQueryEndAll(*tabs);
          if (refused >= 0) {
            TabDlg::SubDialogSwitch(*tabs, refused, GetModuleHandleA(nullptr));
            return TRUE;
          }
          TabDlg::SubDialogEndAll(*tabs, 1);
          GpEnd(dlg, 0);
          return TRUE;
        }
        case IDCANCEL:
          TabDlg::SubDialogSwitch(*tabs, -1, GetModuleHandleA(nullptr));
          TabDlg::SubDialogEndAll(*tabs, 2);
          GpEnd(dlg, 1);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_CLOSE:
      SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    case WM_ENTERIDLE:
      if (HWND main = ChildWin::MainWindow()) SendMessageA(main, msg, wp, lp);
      return TRUE;
    case WM_DESTROY:
      TabDlg::SetMultiDialogDone();
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

const char* UiDlg::PageTemplate(bool javaEdition) { return javaEdition ? "TESKDLGWSOPT" : "QNDLGWSOPT"; }

INT_PTR CALLBACK UiDlg::PageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  auto* rec = page ? reinterpret_cast<GeneralPageRecord*>(GetWindowLongPtrA(page, DWLP_USER)) : nullptr;
  switch (msg) {
    case WM_INITDIALOG: {
      rec = lp ? reinterpret_cast<GeneralPageRecord*>(lp) : GpFromSettings();
      if (!rec) {
        TabDlg::SubDialogCancelInit(page, 2);
        return FALSE;
      }
      SetWindowLongPtrA(page, DWLP_USER, reinterpret_cast<LONG_PTR>(rec));
      GpCheck(page, kGpSave, rec->saveWorkspaceOnExit);
      GpCheck(page, kGpOpenLast, rec->openLastProject);
      GpCheck(page, kGpApplet, rec->appletInBrowser);
      GpCheck(page, kGpMinimise, rec->minimiseOnExecution);
      if (HWND parent = GetParent(page)) SendMessageA(parent, TabDlg::kMsgPageReady, 1, 0);
      return TRUE;
    }
    case WM_DESTROY:
      if (!rec) {
        OutputDebugStringA("uidlg: a General page without its record (subDlg != NULL)\n");
        return FALSE;
      }
      rec->saveWorkspaceOnExit = GpChecked(page, kGpSave, rec->saveWorkspaceOnExit);
      rec->openLastProject = GpChecked(page, kGpOpenLast, rec->openLastProject);
      rec->appletInBrowser = GpChecked(page, kGpApplet, rec->appletInBrowser);
      rec->minimiseOnExecution = GpChecked(page, kGpMinimise, rec->minimiseOnExecution);
      return FALSE;
    case TabDlg::kMsgQueryEnd:
    case WM_CLOSE:
      DestroyWindow(page);
      return TRUE;
    case TabDlg::kMsgEnd: {
      // Once the page window is gone, the framework hands the record over in lParam.
      auto* r = lp ? reinterpret_cast<GeneralPageRecord*>(lp) : rec;
      if (r && wp == 1) GpStore(*r);
      delete r;
      if (page && IsWindow(page)) SetWindowLongPtrA(page, DWLP_USER, 0);
      return 0;
    }
    case WM_COMMAND:
      return LOWORD(wp) == 1 || LOWORD(wp) == 2;
    default:
      return FALSE;
  }
}

INT_PTR EnvSettings::Run(HWND owner, bool javaEdition) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  if (TabDlg::TabCtrlInit(instance) <= 0) return 1;
  TabDlg::TabRecord tabs;
  g_gpTabs = &tabs;
  g_gpJava = javaEdition;
  g_gpOpen = true;
  const INT_PTR r = TabDlg::MultiDialogBox(instance, MAKEINTRESOURCEA(849), owner, GpFrameProc);
  g_gpOpen = false;
  g_gpTabs = nullptr;
  // A page still holding a record (the dialog went away without its buttons) gives it back.
  for (size_t i = 0; i < tabs.pages.size(); ++i) {
    if (!tabs.pages[i].record) continue;
    if (i == 0)
      delete reinterpret_cast<UiDlg::GeneralPageRecord*>(tabs.pages[i].record);
    else
      delete reinterpret_cast<ColorPage::Record*>(tabs.pages[i].record);
  }
  TabDlg::TabCtrlUninit(instance);
  return r;
}

bool EnvSettings::IsOpen() { return g_gpOpen; }

}  // namespace atrium
