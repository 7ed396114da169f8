// The scroll bars of a view window: the text area and bar layout on a resize, the ranges from the
// view's text, horizontal and vertical scrolling with partial repaints, the line keys and the
// recentring of a view on a line.
#pragma once

#include <windows.h>

namespace atrium::ViewWin {

// The two scroll bars, visible children of the "SCROLLBAR" class, 0 x 0 until laid out.
void CreateScrollBars(HWND view);
// A resize or move: lays out the text area and the bars (not for the graphic data view).
void OnSizeMove(HWND view, bool iconic, bool sized, int clientWidth, int clientHeight);
// Chooses and places the bars for the client size (nothing for the module, source and help views).
void LayoutScrollBars(HWND view, int clientWidth, int clientHeight);
// Sets both bars' ranges from the view's text for the current text area.
void ComputeScrollRanges(HWND view);
void HScroll(HWND view, int thumb, int code);
void VScroll(HWND view, int thumb, int code);
// Home, End, Up and Down; answers true when the key was one of them.
bool LineKeys(HWND view, UINT key);
// Recentres the view on `target` (the view manager's ensure-visible request with its reasons).
void EnsureVisible(HWND view, int target, DWORD requests);
// The view manager's procedures for a view record (a `ViewRec`): recentring on the record's target
// line by its request set (a request for reason 4 that needs a move becomes the set {0}), and
// whether the view is frozen (its placement is minimised).
void EnsureVisibleProc(void* view);
bool IsFrozenProc(void* view);
// Installs both as the view manager's ensure-visible and frozen-view procedures.
void InstallViewProcs();

}  // namespace atrium::ViewWin
