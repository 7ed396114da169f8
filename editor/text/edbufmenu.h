// The buffer commands' menu lists: the recent files of the file history and the edit panes'
// windows, appended to a menu (the editor's File and Window menus, and the main program's when
// the editor is hosted).
#pragma once

#include <windows.h>

#include <vector>

class cEditPane;

namespace edbufmenu {

// Command ids of the first recent file (`OpenRecent1`) and the first buffer window
// (`GotoBufferPane1`).
constexpr UINT kOpenRecentFirst = 4354;
constexpr UINT kGotoBufferPaneFirst = 4358;
constexpr int kRecentFilesShown = 4;
constexpr int kBufferWindowsShown = 9;
// Paths in the lists are shortened to this many characters.
constexpr int kShownPathLength = 40;

// Removes the menu's items from the position on; then, when the file history holds entries, a
// separator and at most 4 of them: "&1 path" ... "&4 path". An entry is greyed when its file lies
// on a fixed drive, does not exist and is not open in a buffer.
void FillRecentFiles(HMENU menu, int position);
// Removes the menu's items from the position on; then, when edit panes show buffers, a separator
// and one item per pane (at most 9): "&1 title" ..., the current pane's checked.
void FillBufferWindows(HMENU menu, int position);

// The edit panes that show a live buffer, in creation order: the buffer windows of the Window
// menu, whose commands activate them by number.
std::vector<cEditPane*> BufferPanes();

}  // namespace edbufmenu
