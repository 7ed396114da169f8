// tabdlgdemo: the services' tabbed-dialog framework on its own. A tabbed dialog of three pages of
// its own ("Names" with an edit, a push button, a check box and a multi-line edit; "Output" with a
// check box; "Refuses", whose box makes it refuse the end) and an open-file dialog page ("Files",
// default extension "PRJ"). Every notification a page gets, every switch and the dialog's end are
// written to the error output, one line each. The program opens the dialog at its start and ends
// with it.
#include <windows.h>
#include <commdlg.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tabdlg.h"

namespace {

// Runs one tabbed dialog from a plain main window. main posts WM_APP to its window, MainProc
// answers by running Frame through MultiDialogBox, and Frame builds the tabs and turns strip
// selections, OK and Cancel into SubDialog calls. The stub pages share StubPage and keep their
// data in g_pages; the file page keeps its own in g_files. Page procedures are also called with a
// null window and the state in lp, so their answers must come from the stored state and not from
// controls.
TABDLG* g_tabs = nullptr;
// Outlives each opening of the file page; its pageData tells FilesHook a first opening (zero) from
// a later one.
CDSTATE g_files;
// Stays -1 unless Frame ends by OK or Cancel, so the closing log line shows whether either was
// reached.
int g_result = -1;
// Label and pattern pairs, each string ended by a NUL; the literal's own terminator is the second
// NUL that closes the list.
char g_filter[] = "Projects (*.prj)\0*.prj\0All Files (*.*)\0*.*\0";

// Also serves as the filter for logging: a null name makes Log and FilesHook pass over the
// message.
const char* MessageName(UINT m) {
  switch (m) {
    case WM_INITDIALOG: return "init";
    case WM_DESTROY: return "destroy";
    case WM_TD_ANYCHANGES: return "anychanges";
    case WM_TD_QUERYEND: return "queryend";
    case WM_TD_END: return "end";
    default: return nullptr;
  }
}

// A stub page's data, kept while its window is away: the state word is its address.
struct PageData {
  int number;
  // Copied from the check box at WM_DESTROY, so it can lag behind a page that is on screen.
  bool checked;
};
// Static storage keeps these addresses valid as state words across openings of a page.
PageData g_pages[3] = {{1, false}, {2, false}, {3, false}};

void Log(const char* page, UINT m, HWND w, WPARAM wp, LPARAM lp) {
  const char* name = MessageName(m);
  // Must come before lp is read as a PageData: in other messages, such as WM_COMMAND, it holds
  // something else.
  if (!name) return;
  const auto* d = reinterpret_cast<const PageData*>(lp);
  const std::string state = d ? "page " + std::to_string(d->number) + (d->checked ? " ticked" : "") : "none";
  const std::string code = m == WM_TD_END ? (wp == IDOK ? " (OK)" : " (Cancel)") : "";
  std::fprintf(stderr, "page %s: %s%s window=%s state=%s\n", page, name, code.c_str(), w ? "shown" : "none", state.c_str());
  std::fflush(stderr);
}

// index is both the slot in g_pages and the bit the page answers with; box is the id of its check
// box.
INT_PTR StubPage(const char* name, int index, int box, HWND w, UINT m, WPARAM wp, LPARAM lp) {
  Log(name, m, w, wp, lp);
  // A state passed in lp wins over the one kept in the window. Other messages use lp differently,
  // so d may be dereferenced only in the cases that expect a state.
  PageData* d = lp ? reinterpret_cast<PageData*>(lp) : w ? reinterpret_cast<PageData*>(GetWindowLongPtrA(w, DWLP_USER)) : nullptr;
  switch (m) {
    case WM_INITDIALOG:
      // A first opening has no state yet and takes its slot; the address is then stored in the
      // window for WM_DESTROY to find.
      d = d ? d : &g_pages[index];
      CheckDlgButton(w, box, d->checked ? BST_CHECKED : BST_UNCHECKED);
      SetWindowLongPtrA(w, DWLP_USER, reinterpret_cast<LONG_PTR>(d));
      return TRUE;
    case WM_DESTROY:
      // The child controls still exist at WM_DESTROY, so the box can be read for the last time
      // here.
      if (d && w && IsWindow(w)) d->checked = IsDlgButtonChecked(w, box) == BST_CHECKED;
      return FALSE;
    case WM_TD_ANYCHANGES:
      // The pages answer 1, 2 and 4, so their bits cannot collide.
      return d && d->checked ? 1 << index : 0;
    case WM_TD_QUERYEND: {
      // Without a window the refusal is the silent answer 0; the message needs a page on screen.
      const bool refuse = index == 2 && d && d->checked;
      if (refuse && w) MessageBoxA(w, "This page refuses to end.", "Refuses", MB_OK | MB_ICONEXCLAMATION);
      return refuse ? 0 : 1;
    }
    case WM_TD_END:
      return wp == IDOK && d && d->checked ? 1 << index : 0;
    case WM_CLOSE:
      DestroyWindow(w);
      return TRUE;
  }
  return FALSE;
}
INT_PTR CALLBACK NamesPage(HWND w, UINT m, WPARAM wp, LPARAM lp) { return StubPage("Names", 0, 103, w, m, wp, lp); }
INT_PTR CALLBACK OutputPage(HWND w, UINT m, WPARAM wp, LPARAM lp) { return StubPage("Output", 1, 201, w, m, wp, lp); }
INT_PTR CALLBACK RefusesPage(HWND w, UINT m, WPARAM wp, LPARAM lp) { return StubPage("Refuses", 2, 301, w, m, wp, lp); }

// Serves two callers: the open-file dialog as its hook, with OPENFILENAMEA in lp at init, and the
// tab framework, with the CDSTATE in lp and perhaps no window.
UINT_PTR CALLBACK FilesHook(HWND dlg, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_INITDIALOG) {
    auto* cd = reinterpret_cast<CDSTATE*>(reinterpret_cast<OPENFILENAMEA*>(lp)->lCustData);
    std::fprintf(stderr, "page Files: init (%s)\n", cd->pageData ? "resumed" : "begun");
    HWND holder = cd->tabDlg->hwndSubDlg;
    // The dialog starts as a captioned popup; Windows wants WS_CHILD set and WS_POPUP cleared
    // before SetParent.
    SetWindowLongA(dlg, GWL_STYLE,
                   (GetWindowLongA(dlg, GWL_STYLE) & ~static_cast<LONG>(WS_POPUP | WS_CAPTION | DS_MODALFRAME)) | WS_CHILD);
    SetParent(dlg, holder);
    if (!cd->pageData) {
      SubDialogCDBegin(cd, dlg);
      cd->pageData = 1;
    } else {
      SubDialogCDResume(cd, dlg);
    }
    SetWindowLongPtrA(dlg, DWLP_USER, cd->pageData);
    RECT r;
    // Screen coordinates, of which just the differences are used, as width and height.
    GetWindowRect(dlg, &r);
    SubDialogSize(dlg, r.right - r.left, r.bottom - r.top);
    SubDialogPosition(cd->tabDlg, holder);
    // Moves the page to the holder's corner, and SWP_FRAMECHANGED makes Windows recompute the
    // frame after the style change.
    SetWindowPos(dlg, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    std::fflush(stderr);
    return TRUE;
  }
  if (MessageName(m) && m != WM_INITDIALOG) {
    auto* cd = reinterpret_cast<CDSTATE*>(lp);
    std::fprintf(stderr, "page Files: %s%s window=%s", MessageName(m),
                 m == WM_TD_END ? (wp == IDOK ? " (OK)" : " (Cancel)") : "", dlg ? "shown" : "none");
    // The names are applied before they are read. With C:\A\X.PRJ the offsets are 5 and 7, giving
    // X.PRJ and PRJ.
    if (m == WM_TD_END && wp == IDOK && cd && !dlg) {
      SubDialogCDApply(cd);
      std::fprintf(stderr, " typed=\"%s\" path=\"%s\" from the name \"%s\", from the extension \"%s\"", cd->editText,
                   cd->fileBuffer, cd->fileBuffer + cd->of.nFileOffset, cd->fileBuffer + cd->of.nFileExtension);
    }
    std::fprintf(stderr, "\n");
    std::fflush(stderr);
    return m == WM_TD_QUERYEND ? 1 : 0;
  }
  return 0;
}

INT_PTR CALLBACK Frame(HWND dlg, UINT m, WPARAM wp, LPARAM lp) {
  HINSTANCE inst = GetModuleHandleA(nullptr);
  switch (m) {
    case WM_INITDIALOG:
      // Zeroed, with room for the four tabs created below; maxTabs must agree with this size.
      g_tabs = static_cast<TABDLG*>(std::calloc(1, TABDLG_SIZE(4)));
      if (!g_tabs) return TabDialogEnd(dlg, TD_NOMEMORY);
      g_tabs->maxTabs = 4;
      g_tabs->hwndSelf = dlg;
      g_tabs->xOffset = g_tabs->yOffset = 1;
      g_tabs->curSel = -1;
      SetWindowLongPtrA(dlg, DWLP_USER, reinterpret_cast<LONG_PTR>(g_tabs));
      // Creation order fixes the tab indexes: Names 0, Output 1, Refuses 2, Files 3. The OK and
      // Cancel code tests for 3.
      SubDialogCreateTab(g_tabs, "Names", "TDPAGEA", NamesPage, 0);
      SubDialogCreateTab(g_tabs, "Output", "TDPAGEB", OutputPage, 0);
      SubDialogCreateTab(g_tabs, "Refuses", "TDPAGEC", RefusesPage, 0);
      SubDialogCDStateInit(inst, g_tabs, nullptr, FilesHook, g_filter, nullptr, OFN_PATHMUSTEXIST | OFN_ENABLEHOOK | OFN_HIDEREADONLY,
                           "PRJ", &g_files);
      SubDialogCreateCDTab(g_tabs, "Files", &g_files);
      SubDialogSwitch(g_tabs, 0, inst);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      if (id == IDC_TD_STRIP && HIWORD(wp) == 1) {
        const int sel = static_cast<int>(SendDlgItemMessageA(dlg, IDC_TD_STRIP, LB_GETCURSEL, 0, 0));
        std::fprintf(stderr, "frame: tab %d chosen\n", sel);
        const int r = SubDialogSwitch(g_tabs, sel, inst);
        // g_tabs is tested again because WM_DESTROY frees and clears it; -9 is logged if that has
        // happened.
        std::fprintf(stderr, "frame: switch to %d -> %d, showing %d\n", sel, r, g_tabs ? g_tabs->curSel : -9);
        if (r > TD_CANCELLED) SubDialogErrMessage(dlg, r);
        return TRUE;
      }
      if (id != IDOK && id != IDCANCEL) return FALSE;
      std::fprintf(stderr, "frame: %s\n", id == IDOK ? "OK" : "Cancel");
      const bool running = g_tabs->curSel == 3 && g_tabs->hwndSubDlg;
      if (running) {
        // The file dialog's run must come back first: the command waits for it.
        SubDialogSwitch(g_tabs, -1, inst);
        g_tabs->pendingMsg = WM_COMMAND;
        g_tabs->pendingWParam = static_cast<WPARAM>(id);
        g_tabs->pendingLParam = 0;
        return TRUE;
      }
      if (id == IDOK) {
        // The pages answer the query from stored state, so the shown page is saved first.
        SubDialogSaveCurrent(g_tabs);
        const int refused = SubDialogQueryEndAll(g_tabs);
        std::fprintf(stderr, "frame: query end -> %d\n", refused);
        // Zero is a valid tab index, so a refusal is any value from 0 up. A ticked Refuses page
        // gives 2, and that tab is opened again.
        if (refused >= 0) {
          SubDialogSwitch(g_tabs, -1, inst);
          SubDialogSwitch(g_tabs, refused, inst);
          return TRUE;
        }
        std::fprintf(stderr, "frame: changes %ld\n", static_cast<long>(SubDialogBAnyChanges(g_tabs)));
        std::fprintf(stderr, "frame: applied %ld\n", static_cast<long>(SubDialogEndAll(g_tabs, IDOK)));
        SubDialogSwitch(g_tabs, -1, inst);
        g_result = TD_OK;
      } else {
        // Cancel closes the shown page before the pages are told of the end; OK tells them first.
        SubDialogSwitch(g_tabs, -1, inst);
        SubDialogEndAll(g_tabs, IDCANCEL);
        g_result = TD_CANCELLED;
      }
      TabDialogEnd(dlg, g_result);
      return TRUE;
    }
    case WM_CLOSE:
      // Goes through the Cancel command, so closing also waits for a running file page.
      SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    case WM_DESTROY:
      // g_files was set up with g_tabs, so it is finished before that memory is freed.
      SubDialogCDDone(&g_files);
      std::free(g_tabs);
      g_tabs = nullptr;
      SetMultiDialogDone();
      return FALSE;
  }
  return FALSE;
}

LRESULT CALLBACK MainProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_APP) {
    const int r = MultiDialogBox(GetModuleHandleA(nullptr), "TDFRAME", h, Frame);
    std::fprintf(stderr, "dialog ended: loop %d, result %d\n", r, g_result);
    std::fflush(stderr);
    // Leads to WM_DESTROY and PostQuitMessage, which ends the loop in main.
    DestroyWindow(h);
    return 0;
  }
  if (m == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

}  // namespace

int main() {
  HINSTANCE inst = GetModuleHandleA(nullptr);
  if (TabCtrlInit(inst) <= 0) return 1;
  WNDCLASSA wc{};
  wc.lpfnWndProc = MainProc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
  wc.lpszClassName = "TabDlgDemo";
  RegisterClassA(&wc);
  HWND main = CreateWindowA("TabDlgDemo", "Tab Dialog Demo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                            nullptr, inst, nullptr);
  if (!main) return 1;
  // Posted, not sent, so the dialog opens from the message loop.
  PostMessageA(main, WM_APP, 0, 0);
  MSG m;
  // Stops at WM_QUIT (0) and also at an error (-1).
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  TabCtrlUninit(inst);
  return 0;
}
