// Small window and path tools shared by the panes: shortening paths for display, centring a
// window on the screen, and the base of modal mouse drags.
#pragma once

#include <windows.h>

#include "str.h"

// Shortens `path` in place for display by putting "\..." for its inner directories and
// returns it. caseMode 0 keeps the letters, 1 makes them lower case, 2 upper case (applied to a
// shortened path); with driveRequired a path without a drive letter is left as it is. The result
// may exceed maxLength when the first and last components alone do.
cStr& CompactPath(cStr& path, int maxLength, int caseMode, int driveRequired);

// Moves `window` (keeping its size) to the middle of the screen, a third of the way up from the
// exact middle; over `over` when given, around that window's right and bottom edges halved.
void CenterWindowOver(HWND window, HWND over);

// The editor's own modeless dialogs, made of plain windows: the window class registered once in
// this module (arrow cursor, button-face background), a window of that class of the size given in
// the middle of the screen (`param` reaches WM_NCCREATE), and a visible child control in the GUI
// font.
HWND CreateCentredPopup(const char* className, WNDPROC proc, const char* caption, DWORD style, int width,
                        int height, HWND owner, void* param);
HWND AddChildControl(HWND parent, const char* cls, const char* text, DWORD style, int id, int x, int y, int w,
                     int h);
// WM_NEXTDLGCTL for such a dialog, as a dialog window answers it (the keyboard interface sends it
// for Tab and Shift+Tab): wParam names the control when lParam's low word is set, else 0 for the
// next tab stop after the focus and 1 for the one before; an edit field reached so has its text
// selected.
void NextPopupControl(HWND dialog, WPARAM wp, LPARAM lp);
// The modal loop of such a dialog: runs until `*result` is set or the dialog is gone (its owner
// closed with it). The program's quit message ends it too and is put back for the program's own
// loop, so that closing the main window while the dialog is up still ends the program.
void RunPopupModal(HWND dialog, const int* result);

// A modal mouse drag: Track runs until the left button is released, reporting points in the
// client coordinates of the window given. The program's quit message ends it too, with Cancel
// instead of EndDrag (what the drag was over may be gone), and stays for the program's own loop.
class cDragTracker {
 public:
  cDragTracker() = default;
  virtual ~cDragTracker() = default;
  virtual void BeginDrag(POINT, int) {}
  virtual void DragChanged(POINT, int, int) {}
  virtual void DragMoved(POINT, int, int) {}
  virtual void EndDrag(POINT, int) {}
  virtual void Cancel() {}

  void Track(HWND window);
  POINT StartPoint() const { return m_start; }
  POINT LastPoint() const { return m_last; }

 private:
  POINT m_start{-1, -1};
  POINT m_last{-1, -1};
};
