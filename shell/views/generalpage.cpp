// The General settings page and the Environment Settings frame (see generalpage.h).
#include "generalpage.h"

#include <new>

#include "colorpage.h"
#include "envoptions.h"
#include "tabdialog_standin.h"
#include "tabframe.h"

namespace atrium {
namespace {

constexpr int kGpSave = 103, kGpOpenLast = 106, kGpApplet = 104, kGpMinimise = 107;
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

INT_PTR CALLBACK GpFrameProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  TabDlg::TabRecord* tabs = g_gpTabs;
  switch (msg) {
    case WM_INITDIALOG: {
      ShowWindow(GetDlgItem(dlg, kGpNeverShown), SW_HIDE);
      TabFrame::Begin(dlg, *tabs, 2);
      TabDlg::SubDialogCreateTab(*tabs, "General", UiDlg::PageTemplate(g_gpJava), UiDlg::PageProc);
      TabDlg::SubDialogCreateTab(*tabs, "Color", ColorPage::kTemplate, ColorPage::PageProc);
      const int tab = g_gpLastTab < static_cast<int>(tabs->pages.size()) ? g_gpLastTab : 0;
      TabDlg::SubDialogSwitch(*tabs, tab, GetModuleHandleA(nullptr));
      return FALSE;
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
          TabFrame::End(dlg, 0);
          return TRUE;
        }
        case IDCANCEL:
          TabDlg::SubDialogSwitch(*tabs, -1, GetModuleHandleA(nullptr));
          TabDlg::SubDialogEndAll(*tabs, 2);
          TabFrame::End(dlg, 1);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_DESTROY:
      TabDlg::SetMultiDialogDone();
      return FALSE;
    default:
      return TabFrame::Common(dlg, *tabs, msg, wp, lp) ? TRUE : FALSE;
  }
}

}  // namespace

const char* UiDlg::PageTemplate(bool javaEdition) { return javaEdition ? "TESKDLGWSOPT" : "QNDLGWSOPT"; }

INT_PTR CALLBACK UiDlg::PageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  auto* rec = TabFrame::PageRecord<GeneralPageRecord>(page);
  switch (msg) {
    case WM_INITDIALOG: {
      rec = TabFrame::BeginPage(page, lp, GpFromSettings);
      if (!rec) return FALSE;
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
    case TabDlg::kMsgEnd:
      // Once the page window is gone, the framework hands the record over in lParam.
      return TabFrame::EndPage(page, rec, wp, lp, [](const GeneralPageRecord& r) {
        GpStore(r);
        return INT_PTR{0};
      });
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
