// What the shell's tabbed settings dialogs (Debugger Settings, Environment Settings) do alike on
// the services' tabbed-dialog framework: the frame's start, end and common messages, and a page's
// record kept in its DWLP_USER word, which the framework hands back as the page's state word when
// the page is made again and with every notification once the page window is gone.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tabdlg.h"

namespace atrium::TabFrame {

// The strip's id in the frames' templates.
constexpr int kTabControl = IDC_TD_STRIP;
// Posted by a frame to itself to show its first page once its loop runs (wParam: the page).
constexpr UINT kMsgShowTab = WM_USER + 0x40;

// The frame's start (its WM_INITDIALOG): the framework's record for `maxTabs` pages, kept in the
// dialog's DWLP_USER word; the dialog becomes the modal window, centred on the main window. Null
// when no record could be made (the dialog is then ended with TD_NOMEMORY).
TABDLG* Begin(HWND dlg, int maxTabs);
// The frame's record.
TABDLG* Record(HWND dlg);
// The pages' end with OK (1) or Cancel (2): the OR of their answers.
LRESULT EndPages(TABDLG* td, WPARAM code);
// The frame's end with `result`: the modal state goes and the tabbed dialog ends.
void End(HWND dlg, int result);
// The frame's WM_DESTROY: pages that got no end are cancelled, the record is freed, the loop ends.
void Destroy(HWND dlg);
// The result the last frame ended with.
int LastResult();
// Whether the page shown is a file dialog whose run is on (a switch away only ends it: what
// waits for the switch must come back through the record's pending message).
bool CommonDialogRunning(const TABDLG* td);
// Shows page `sel`, reporting a failure to the user.
void Show(HWND dlg, TABDLG* td, int sel);
// The messages every frame answers alike: a tab chosen (its page is made), the close box (Cancel)
// and idle time (passed on to the main window). True when `msg` was one of them.
bool Common(HWND dlg, TABDLG* td, UINT msg, WPARAM wp, LPARAM lp);
// A file-dialog page's hook at WM_INITDIALOG: the file dialog becomes a child of its holder, which
// is given its size and placed in the page area.
void AttachCommonDialog(CDSTATE* cd, HWND dialog);

// What the pages read back from their controls: a window's text (empty for no window) and the
// lines of a list box (none for no box).
std::string WindowText(HWND w);
std::vector<std::string> ListBoxTexts(HWND list);

// The record a page window keeps (none for no window).
template <class Rec>
Rec* PageRecord(HWND page) {
  return page && IsWindow(page) ? reinterpret_cast<Rec*>(GetWindowLongPtrA(page, DWLP_USER)) : nullptr;
}

// A page's start (WM_INITDIALOG): the record the framework hands back in `lp`, or a new one from
// the settings, kept by the page window. Null when no record could be made: the page is cancelled.
template <class Rec>
Rec* BeginPage(HWND page, LPARAM lp, Rec* (*fromSettings)()) {
  Rec* rec = lp ? reinterpret_cast<Rec*>(lp) : fromSettings();
  if (!rec) {
    SubDialogCancelInit(page, TD_NOMEMORY);
    return nullptr;
  }
  SetWindowLongPtrA(page, DWLP_USER, reinterpret_cast<LONG_PTR>(rec));
  return rec;
}

// A page's end (WM_TD_END): the record is the page's state word `lp` (or the window's own). With
// OK (`code` 1) `store` puts it into the settings and gives the page's answer (0 otherwise); then
// the record is freed and the window forgets it.
template <class Rec, class Store>
INT_PTR EndPage(HWND page, Rec* rec, WPARAM code, LPARAM lp, Store store) {
  Rec* r = lp ? reinterpret_cast<Rec*>(lp) : rec;
  INT_PTR answer = 0;
  if (r && code == 1) answer = store(*r);
  delete r;
  if (page && IsWindow(page)) SetWindowLongPtrA(page, DWLP_USER, 0);
  return answer;
}

}  // namespace atrium::TabFrame
