// The Workspace toolbox: a text toolbox with one folder tab per workspace set, labelled with the
// set's name; a click on a tab switches to that set and the current set's tab is drawn bold.
#pragma once

#include <windows.h>

#include "toolbox_layout.h"
#include "toolboxwin.h"

namespace atrium::WorkspaceToolbox {

constexpr int kTabs = 5;
constexpr DWORD kHelpContext = 240;

void SetDefaults(Toolbox::ToolboxPlacement& p);
// Fills the tabs' names and tips from the sets and makes the toolbox.
ToolboxWin::Toolbox* Create(Toolbox::ToolboxPlacement* placement);
void Apply(Toolbox::ToolboxPlacement* placement);
void Destroy();
// After a set was added, cloned, deleted or renamed.
void Refresh();
// As a click on tab `number`.
void Select(int number);
bool IsCurrent(int number);
void OnCommand(int number, HWND window, int notification);
ToolboxWin::Toolbox* Object();
HWND Window();
// The tab's name and tip as filled in (tests and the tip window read them).
const char* TabName(int number);
const char* TabTip(int number);
// Where a switch hands the activation afterwards (the main window).
void SetMainWindow(HWND main);
// Context-help mode: a click shows the tab's help context instead of switching.
void SetHelpMode(bool on);
DWORD LastHelpContext();

}  // namespace atrium::WorkspaceToolbox

namespace atrium::Frame {
// The main window's height as a bare menu bar, and whether it is taller than that.
int MinMainHeight();
bool IsMainWindowTall(HWND main);
}  // namespace atrium::Frame
