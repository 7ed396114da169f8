// What the shell's tabbed settings dialogs (Debugger Settings, Environment Settings) do alike: the
// frame's start, end and common messages, and a page's record kept in its DWLP_USER slot while the
// page window lives and handed back by the tabbed-dialog framework once it is gone.
#pragma once

#include <windows.h>

#include "tabdialog_standin.h"

namespace atrium::TabFrame {

// The tab control's id in the frames' templates.
constexpr int kTabControl = 1235;

// The frame's start (its WM_INITDIALOG): takes the tab control, notes how many pages the frame will
// make, makes the dialog the modal window and centres it on the main window.
void Begin(HWND dlg, TabDlg::TabRecord& tabs, int pageCount);
// The frame's end with `result`: the modal state goes and the tabbed dialog ends.
void End(HWND dlg, INT_PTR result);
// The messages every frame answers alike: a tab chosen (its page is made), the close box (Cancel) and
// idle time (passed on to the main window). True when `msg` was one of them; the frame answers TRUE.
bool Common(HWND dlg, TabDlg::TabRecord& tabs, UINT msg, WPARAM wp, LPARAM lp);

// The record a page window keeps (none for no window).
template <class Record>
Record* PageRecord(HWND page) {
  return page ? reinterpret_cast<Record*>(GetWindowLongPtrA(page, DWLP_USER)) : nullptr;
}

// A page's start (WM_INITDIALOG): the record the framework hands back in `lp`, or a new one from the
// settings, kept by the page window. Null when no record could be made: the page is cancelled.
template <class Record>
Record* BeginPage(HWND page, LPARAM lp, Record* (*fromSettings)()) {
  Record* rec = lp ? reinterpret_cast<Record*>(lp) : fromSettings();
  if (!rec) {
    TabDlg::SubDialogCancelInit(page, 2);
    return nullptr;
  }
  SetWindowLongPtrA(page, DWLP_USER, reinterpret_cast<LONG_PTR>(rec));
  return rec;
}

// A page's end (TabDlg::kMsgEnd): the record is the page window's own, or the one in `lp` once the
// window is gone. With OK (`code` 1) `store` puts it into the settings and gives the page's answer
// (0 otherwise); then the record is freed and the window forgets it.
template <class Record, class Store>
INT_PTR EndPage(HWND page, Record* rec, WPARAM code, LPARAM lp, Store store) {
  Record* r = lp ? reinterpret_cast<Record*>(lp) : rec;
  INT_PTR answer = 0;
  if (r && code == 1) answer = store(*r);
  delete r;
  if (page && IsWindow(page)) SetWindowLongPtrA(page, DWLP_USER, 0);
  return answer;
}

}  // namespace atrium::TabFrame
