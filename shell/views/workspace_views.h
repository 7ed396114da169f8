// The open view windows of the kinds this shell makes, in creation order, each with the placement
// its window record points at for the window's life; the Goto View commands that show and
// activate them. The workspace sets (workspace_windows.h) decide which windows exist and where
// they stand. The memory view window.
#pragma once

#include <windows.h>

namespace atrium {

namespace WorkspaceViews {
// Makes the views of the current workspace (Workspace::RestoreAll).
void CreateViews();
// Whether this shell makes windows of the kind (the project window once its maker is installed).
bool Builds(int kind);
// The project window is the project manager's: the maker makes it (hidden when the record's
// hidden byte is set) from the placement record, which stays where the window's record points
// for the window's life and follows its moves. The host link installs it; null removes it.
using ProjectWindowMaker = HWND (*)(struct ViewPlacement* place);
void SetProjectWindowMaker(ProjectWindowMaker make);
// The plug-in views (kinds 20 to 23) are made by the editor bridge: the host link installs the
// maker, which answers null for a kind that is not registered; null removes it.
using PlugInViewMaker = HWND (*)(int kind, struct ViewPlacement* place);
void SetPlugInViewMaker(PlugInViewMaker make);
// The editor keeps the place of a window it made (a plug-in view) in a record of its own, which it
// writes when the user moves or sizes the window. The host link installs the exchange: with
// `fromView` the record's rectangle comes into `place`, otherwise `place`'s goes to the record.
// Null removes it.
using HostedPlaceExchange = void (*)(HWND window, struct ViewPlacement* place, bool fromView);
void SetHostedPlaceExchange(HostedPlaceExchange exchange);
// The placement was given a new rectangle: a plug-in view's record takes it too.
void PlacementChanged(HWND window);
// Windows of a kind whose records are kept elsewhere (the editor's source views, which the host
// link records): the n-th (from 0) of the kind, or null. Goto View visits them after the kind's
// own windows. The host link installs the lister; null removes it.
using HostedWindowLister = HWND (*)(int kind, int n);
void SetHostedWindowLister(HostedWindowLister list);
// Makes a window of the kind (hidden) standing at `place`; null for other kinds or a failure.
HWND Make(int kind, const struct ViewPlacement& place);
// The placement a view window's record points at (null for other windows); a plug-in view's
// holds the rectangle the editor keeps for the window.
struct ViewPlacement* PlacementOf(HWND window);
// The window's position among the open windows of its kind (-1 when it is none of them).
int IndexOf(HWND window, int* kind);
// Forgets one window (it is being destroyed).
void Forget(HWND window);
// The Goto View command id's view kind (0 when the id has none).
int KindOfGotoId(UINT id);
// Another window of a kind the workspace makes (hidden, never placed); null for other kinds.
HWND OpenAnother(int kind);
// Carries out a Goto View command: shows the kind's window (the next one in turn for the data
// view) at its place and activates it. Answers the window, or null.
HWND GotoView(UINT id);
// The n-th window (from 0) of a view kind, or null.
HWND WindowOfKind(int kind, int n);
// Forgets the views (the main window is gone).
void Reset();
}  // namespace WorkspaceViews

namespace MemWin {
constexpr int kKindMemory = 7;
HWND Create(struct ViewPlacement* placement);
LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// The memory view's menu enabler: its memory, format and address commands are enabled while a
// program is loaded in a debug session, greyed otherwise.
void SetMenuState(bool programLoaded);
}  // namespace MemWin

}  // namespace atrium
