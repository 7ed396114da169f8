// The Views toolbox's window-list popup: a press in the lower-right corner of the Source or Data
// button, when its kind has several windows, lists them by title, each with a sub-menu holding the
// kind's picture; moving onto a picture with the mouse starts a drag of that very window, choosing
// it by keyboard shows the window.
#pragma once

#include <windows.h>

#include <string>

namespace atrium::ViewsToolbox {

bool HasCornerAction(int id);
void CornerAction(HWND button, int id, UINT msg);
void WindowListPopup(int kind, UINT msg, HWND button);
// WM_MEASUREITEM and WM_DRAWITEM (wParam 0) of the popup's pictures.
bool DrawItem(HWND button, UINT msg, WPARAM wp, LPARAM lp);
// A title shortened to `limit` characters (the middle left out).
std::string ShortTitle(const std::string& title, size_t limit);
// Frees the popup's picture (the toolbox is destroyed).
void FreePictures();

}  // namespace atrium::ViewsToolbox
