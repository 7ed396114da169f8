// The Debug, Build and Views toolboxes of the main program: made (hidden, floating) with the main
// window from their placements in the current workspace set, toggled by the Goto View commands
// 227 (Views), 228 (Debug) and 229 (Build), and their buttons' commands.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "toolbox_layout.h"

namespace atrium::StandardToolboxes {

// The main window's command for a Build toolbox code (0 when none), and whether it may run.
UINT BuildCommand(int code);
bool BuildAllowed(UINT command, bool debugMode);

// A registered plug-in view as the Views toolbox shows it: its kind (20 and up), its name (the
// button's tip), its drag cursor and its button bitmaps (small, medium, large; each up, down and
// marked), which stay the giver's.
struct PlugInView {
  int kind = 0;
  std::string name;
  HCURSOR cursor = nullptr;
  HBITMAP bitmaps[9] = {};
};
// Where the plug-in views come from: asked once, the first time the Views toolbox is made after
// the source was set; their buttons follow the built-in ones from then on.
void SetPlugInSource(std::vector<PlugInView> (*source)());
// What the Debug toolbox needs of the debug session: the source window (null when none is
// open), the source window's own commands (46 toggle breakpoint, 44 set breakpoint) and the
// caption's state text.
struct DebugHooks {
  HWND (*sourceWindow)() = nullptr;
  void (*sourceCommand)(int code, HWND window) = nullptr;
  void (*stateText)(const char* text) = nullptr;
};
void SetDebugHooks(const DebugHooks& hooks);
// The view kind of a Views toolbox button (1-based id; 0 when there is none).
int ViewsButtonKind(int id);
// A plug-in view's popup picture: its medium up button bitmap (null for another kind).
HBITMAP PlugInPicture(int kind);

void CreateAll(HINSTANCE instance, HWND mainWindow);
// The Debug, Build and Views toolboxes take their layouts in the current workspace set (the sets
// were read or replaced, or another set became current); nothing before they exist.
void ApplyWorkspace();
void DestroyAll();
// 227, 228, 229 and 240 (the Workspace toolbox): a visible toolbox is closed, a hidden one
// shown. False for other ids.
bool Toggle(UINT id);
HWND Window(UINT toggleId);
Toolbox::ToolboxPlacement* Placement(UINT toggleId);
// Repaints the Views toolbox (a window of a kind opened or closed).
void InvalidateViews();
// Takes a Views toolbox button (0-based) into or out of use, the toolbox re-fitted when `refit` is
// set; nothing before the toolbox exists.
void SetViewsButtonAvailable(int index, bool available, bool refit);

}  // namespace atrium::StandardToolboxes
