// The General settings page and the Environment Settings frame (see generalpage.h).
#include "generalpage.h"

#include <new>

#include "colorpage.h"
#include "envoptions.h"
#include "tabframe.h"

namespace atrium {
namespace {

// Runs the tabbed settings dialog and moves four options between the EnvOptions block and its
// General page. Run opens the frame, and GpFrameProc creates the two tabs. PageProc fills a record
// through GpFromSettings, copies the check boxes back into it while the page window is being
// destroyed, and gives TabFrame::EndPage the callback that calls GpStore. Page windows therefore
// have to go before the pages are ended, which is the order both OK and Cancel follow.
constexpr int kGpSave = 103, kGpOpenLast = 106, kGpApplet = 104, kGpMinimise = 107;
constexpr int kGpNeverShown = 1236;

bool g_gpOpen = false;
bool g_gpJava = false;
// Written on OK only, so a cancelled dialog does not change the tab the next one opens on.
int g_gpLastTab = 0;

// A control the page lacks is skipped, so the same ids work with either template.
void GpCheck(HWND page, int id, DWORD on) {
  if (GetDlgItem(page, id)) CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED);
}

// For a control the page lacks, the loaded value comes back as keep, so storing the record does
// not clear an option the user could not see.
DWORD GpChecked(HWND page, int id, DWORD keep) {
  if (!GetDlgItem(page, id)) return keep;
  return IsDlgButtonChecked(page, id) == BST_CHECKED ? 1 : 0;
}

// The record is allocated on the heap and is null when memory runs out; BeginPage calls this while
// PageProc handles WM_INITDIALOG.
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
  // Only this page's three bits are cleared before the chosen ones are set again, so the byte's
  // other bits survive a store.
  BYTE flags = static_cast<BYTE>(b[EnvOptions::kLaunchFlags] &
                                 ~(EnvOptions::kOpenLastProject | EnvOptions::kAppletInBrowser |
                                   EnvOptions::kMinimiseOnExecution));
  if (r.openLastProject) flags |= EnvOptions::kOpenLastProject;
  if (r.appletInBrowser) flags |= EnvOptions::kAppletInBrowser;
  if (r.minimiseOnExecution) flags |= EnvOptions::kMinimiseOnExecution;
  b[EnvOptions::kLaunchFlags] = flags;
}

INT_PTR CALLBACK GpFrameProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  TABDLG* tabs = TabFrame::Record(dlg);
  HINSTANCE instance = GetModuleHandleA(nullptr);
  switch (msg) {
    case WM_INITDIALOG: {
      ShowWindow(GetDlgItem(dlg, kGpNeverShown), SW_HIDE);
      tabs = TabFrame::Begin(dlg, 2);
      if (!tabs) return FALSE;
      SubDialogCreateTab(tabs, "General", UiDlg::PageTemplate(g_gpJava), UiDlg::PageProc, 0);
      SubDialogCreateTab(tabs, "Color", ColorPage::kTemplate, ColorPage::PageProc, 0);
      // The remembered tab is checked against the number of tabs, and the first one is shown when
      // it is out of range.
      TabFrame::Show(dlg, tabs, g_gpLastTab < tabs->numTabs ? g_gpLastTab : 0);
      // FALSE keeps the dialog manager from setting the focus itself.
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK: {
          // The selection is saved ahead of the switch to -1, and a negative one is stored as 0.
          g_gpLastTab = tabs->curSel >= 0 ? tabs->curSel : 0;
          SubDialogSwitch(tabs, -1, instance);
          // A result of 0 or more is the index of the page that refused. That page is shown again
          // and the frame stays open, with EndPages not reached and so nothing stored.
          const int refused = SubDialogQueryEndAll(tabs);
          if (refused >= 0) {
            TabFrame::Show(dlg, tabs, refused);
            return TRUE;
          }
          TabFrame::EndPages(tabs, 1);
          TabFrame::End(dlg, 0);
          return TRUE;
        }
        // Cancel asks no page for consent. It ends them with code 2 where OK uses 1, and leaves 1
        // as the dialog's result where OK leaves 0.
        case IDCANCEL:
          SubDialogSwitch(tabs, -1, instance);
          TabFrame::EndPages(tabs, 2);
          TabFrame::End(dlg, 1);
          return TRUE;
        default:
          return TabFrame::Common(dlg, tabs, msg, wp, lp) ? TRUE : FALSE;
      }
    case WM_DESTROY:
      TabFrame::Destroy(dlg);
      return FALSE;
    default:
      return TabFrame::Common(dlg, tabs, msg, wp, lp) ? TRUE : FALSE;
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
      // The frame's OK is the default again.
      if (HWND parent = GetParent(page)) SendMessageA(parent, DM_SETDEFID, IDOK, 0);
      return TRUE;
    }
    case WM_DESTROY:
      if (!rec) {
        OutputDebugStringA("uidlg: a General page without its record (subDlg != NULL)\n");
        return FALSE;
      }
      // A parent gets WM_DESTROY before its child windows are destroyed, so this is the last
      // moment the check boxes can be read.
      rec->saveWorkspaceOnExit = GpChecked(page, kGpSave, rec->saveWorkspaceOnExit);
      rec->openLastProject = GpChecked(page, kGpOpenLast, rec->openLastProject);
      rec->appletInBrowser = GpChecked(page, kGpApplet, rec->appletInBrowser);
      rec->minimiseOnExecution = GpChecked(page, kGpMinimise, rec->minimiseOnExecution);
      return FALSE;
    case WM_TD_QUERYEND:
    case WM_CLOSE:
      // DestroyWindow sends WM_DESTROY before it returns, so the record already holds the check
      // box states when this answers.
      if (page) DestroyWindow(page);
      return TRUE;
    case WM_TD_END:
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
  // A failed start answers 1, the same as Cancel, so the caller sees no change made.
  if (TabCtrlInit(instance) <= 0) return 1;
  g_gpJava = javaEdition;
  g_gpOpen = true;
  INT_PTR r = MultiDialogBox(instance, MAKEINTRESOURCEA(849), owner, GpFrameProc);
  // The framework's own result serves only to detect a dialog that could not be shown; otherwise
  // the answer is the one the frame left through TabFrame::End.
  if (r == TD_DISPLAYFAILED)
    SubDialogErrMessage(owner, r);
  else
    r = TabFrame::LastResult();
  g_gpOpen = false;
  TabCtrlUninit(instance);
  return r;
}

bool EnvSettings::IsOpen() { return g_gpOpen; }

}  // namespace atrium
