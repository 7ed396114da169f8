// The least of the workspace that the view windows need until the workspace sets are built: one
// placement per view kind of the current workspace, the views made (hidden) when the main window
// is created, and the Goto View commands that show and activate them. The memory view window.
#pragma once

#include <windows.h>

namespace atrium {

namespace WorkspaceViews {
// Makes the views of the current workspace (hidden, never placed).
void CreateViews();
// The Goto View command id's view kind (0 when the id has none).
int KindOfGotoId(UINT id);
// Another window of a kind the workspace makes (hidden, never placed); null for other kinds.
HWND OpenAnother(int kind);
// Carries out a Goto View command: shows the kind's window (the next one in turn for the data
// view) at its place and activates it. Answers the window, or null.
HWND GotoView(UINT id);
// The n-th window (from 0) of a view kind, or null.
HWND WindowOfKind(int kind, int n);
// The view window a window belongs to (itself or an ancestor), or null.
HWND ViewWindowOf(HWND window);
// Forgets the views (the main window is gone).
void Reset();
}  // namespace WorkspaceViews

namespace MemWin {
constexpr int kKindMemory = 7;
HWND Create(struct ViewPlacement* placement);
LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
}  // namespace MemWin

}  // namespace atrium
