// The Debug, Build and Views toolboxes of the main program: made (hidden, floating) with the main
// window from their placements in the current workspace set, toggled by the Goto View commands
// 227 (Views), 228 (Debug) and 229 (Build), and their buttons' commands.
#pragma once

#include <windows.h>

#include "toolbox_layout.h"

namespace atrium::StandardToolboxes {

// The main window's command for a Build toolbox code (0 when none), and whether it may run.
UINT BuildCommand(int code);
bool BuildAllowed(UINT command, bool debugMode);

void CreateAll(HINSTANCE instance, HWND mainWindow);
void DestroyAll();
// 227, 228, 229: a visible toolbox is closed, a hidden one shown. False for other ids.
bool Toggle(UINT id);
HWND Window(UINT toggleId);
Toolbox::ToolboxPlacement* Placement(UINT toggleId);

}  // namespace atrium::StandardToolboxes
