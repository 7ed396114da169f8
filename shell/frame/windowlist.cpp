// The Window List dialog "WNDLIST": the titles of the environment's windows, chosen by Open or a
// double click (see childwin.h and shelldialogs.h).
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "childwin.h"
#include "shelldialogs.h"
#include "wnclass.h"

namespace atrium {
namespace {

// Fills a list box with window titles and runs the modal dialog that lets the user pick one.
// FillWindowList gathers the windows of one or two threads, maps each to the window it stands for,
// filters by title and stores the handle as the list item's data. WindowList::Show passes a
// WlState on its stack to WlProc, which keeps it in the dialog's user data; WlEnd writes the
// choice there before the dialog closes.
constexpr int kWlList = 13180;

bool WlClassIs(HWND w, const char* name) {
  char cls[64] = {};
  GetClassNameA(w, cls, sizeof cls);
  return std::strcmp(cls, name) == 0;
}

BOOL CALLBACK WlGather(HWND w, LPARAM lp) {
  reinterpret_cast<std::vector<HWND>*>(lp)->push_back(w);
  return TRUE;
}

// The window a window stands for in the list (null: not listed).
HWND WlListWindow(HWND w) {
  if (WlClassIs(w, WnClass::kClassName) || WlClassIs(w, "Peerline Project View Class") ||
      WlClassIs(w, "Peerline Debuggers CmdLine Box Class") || WlClassIs(w, "Peerline IDE Error Window Class") ||
      WlClassIs(w, "TeskbenchMainFrame"))
    return w;
  // A plug-in's window (a text window, the class editor) stands for itself.
  char cls[64] = {};
  GetClassNameA(w, cls, sizeof cls);
  static constexpr char kPlugIn[] = "Peerline Plug-In";
  // Only the prefix is compared, without its terminating zero, so every class name that begins
  // with it matches.
  if (std::strncmp(cls, kPlugIn, sizeof kPlugIn - 1) == 0) return w;
  // A toolbox is replaced by its parent and a toolbox button by its toolbox's parent, so several
  // of them can lead to the same window; FillWindowList drops the repeats by title.
  if (WlClassIs(w, "Peerline Debugger Tool Bar Class")) return GetParent(w);
  if (WlClassIs(w, "Peerline Tool Bar Button Class")) {
    HWND box = GetParent(w);
    return box ? GetParent(box) : nullptr;
  }
  return nullptr;
}

// The match is exact and case-sensitive. The limited flag counts only when cppEdition is false,
// where it hides four more titles.
bool WlTitleShown(const std::string& t, bool cppEdition, bool limited) {
  if (t == "Log" || t == "Spy") return false;
  if (!cppEdition) {
    static const char* const kCppOnly[] = {"Assembly", "Command",  "Function",       "Graphic Data", "Inspector",
                                           "Memory",   "Register", "Trace Messages", "Watch"};
    for (const char* n : kCppOnly)
      if (t == n) return false;
    if (limited) {
      static const char* const kFull[] = {"Breakpoint", "Call", "Data / Object", "Thread"};
      for (const char* n : kFull)
        if (t == n) return false;
    }
  }
  return true;
}

struct WlState {
  HWND passed;
  HWND chosen;
};

void WlEnd(HWND dlg, WlState* s, bool open) {
  if (open) {
    HWND list = GetDlgItem(dlg, kWlList);
    LRESULT sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
    // With nothing selected, chosen stays null and Show falls back to the window it was given.
    if (sel != LB_ERR) s->chosen = reinterpret_cast<HWND>(SendMessageA(list, LB_GETITEMDATA, sel, 0));
  }
  EndDialog(dlg, open ? IDOK : IDCANCEL);
}

INT_PTR CALLBACK WlProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  // Null until WM_INITDIALOG has stored the pointer, since a dialog gets some messages before that
  // one; only the command branch uses it.
  auto* s = reinterpret_cast<WlState*>(GetWindowLongPtrA(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dlg, DWLP_USER, lp);
      HWND list = GetDlgItem(dlg, kWlList);
      SendMessageA(list, LB_SETHORIZONTALEXTENT, 512, 0);
      const ViewFlags& f = WnClass::Flags();
      ChildWin::FillWindowList(list, f.cppEdition, f.limitedEdition);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK || (LOWORD(wp) == kWlList && HIWORD(wp) == LBN_DBLCLK)) {
        WlEnd(dlg, s, true);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        WlEnd(dlg, s, false);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

void ChildWin::FillWindowList(HWND listBox, bool cppEdition, bool limitedEdition) {
  std::vector<HWND> windows;
  EnumThreadWindows(GetCurrentThreadId(), WlGather, reinterpret_cast<LPARAM>(&windows));
  if (HWND frame = FindWindowA("TeskbenchMainFrame", nullptr)) {
    const DWORD thread = GetWindowThreadProcessId(frame, nullptr);
    // EnumThreadWindows covers a single thread, so the main frame's thread is added when it is
    // another one. The test keeps the same windows from being gathered twice.
    if (thread != GetCurrentThreadId()) EnumThreadWindows(thread, WlGather, reinterpret_cast<LPARAM>(&windows));
  }
  for (HWND w : windows) {
    HWND shown = WlListWindow(w);
    if (!shown) continue;
    char title[160] = {};
    GetWindowTextA(shown, title, sizeof title);
    if (!WlTitleShown(title, cppEdition, limitedEdition)) continue;
    // The search starts at the top (-1) and ignores case, so of several windows with equal titles
    // only the first gathered is listed.
    if (SendMessageA(listBox, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(title)) != LB_ERR)
      continue;
    LRESULT at = SendMessageA(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title));
    // The handle goes to the index the list box answered, as a sorted box may insert anywhere; a
    // negative answer means that nothing was added.
    if (at >= 0) SendMessageA(listBox, LB_SETITEMDATA, at, reinterpret_cast<LPARAM>(shown));
  }
}

// The state may live on the stack because DialogBoxParamA returns only after the dialog has ended.
// Cancel, or a dialog that fails to open, gives back the window passed in.
HWND WindowList::Show(HWND window) {
  WlState s{window, nullptr};
  DialogBoxParamA(GetModuleHandleA(nullptr), "WNDLIST", ChildWin::MainWindow(), WlProc, reinterpret_cast<LPARAM>(&s));
  return s.chosen ? s.chosen : window;
}

}  // namespace atrium
