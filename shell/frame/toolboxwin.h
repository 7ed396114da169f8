// Toolbox windows: small top-level windows of buttons that float (with a caption band) or dock
// along the main window's bottom edge, the work area's bottom, left or right edge. Moving a
// toolbox over a dock previews the docked shape and docks it on release; dragging it off floats
// it again at its floating size; its edges size a floating toolbox; a right-drag out of the
// toolbox hides a button and "Reset palette" brings the buttons back.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "toolbox_layout.h"

namespace atrium::ToolboxWin {

constexpr char kClassName[] = "Peerline Debugger Tool Bar Class";
constexpr char kButtonClassName[] = "Peerline Tool Bar Button Class";

struct ToolboxButtonDef {
  char name[32];
  const char* tip;
  bool drag;
  bool groupBreak;
  int code;
  UINT menuCommand;
  DWORD help;
  int viewKind;
  bool shownByDefault;
  bool marked = false;  // has a marked state, owner drawing and a corner action
  // Bitmaps handed over instead of loaded by name: three per size (small, medium, large), each
  // up, down and marked; they stay the giver's. Null for the buttons of the tables.
  const HBITMAP* preloaded = nullptr;
  int plugInView = 0;  // the plug-in view's number (1-based) of a Views button, 0 for the others
};

struct ToolboxDef {
  bool text = false;
  std::string title;
  std::vector<ToolboxButtonDef> buttons;
  // A button was clicked (button id 1-based, toolbox window, notification).
  void (*onCommand)(int id, HWND box, int notification) = nullptr;
  // A button drag: asked on the press of a drag-capable button (true starts the drag), ended on
  // the release with the button id, drag data, button window, key state and the release point in
  // the button's client coordinates.
  bool (*beginDrag)(int id) = nullptr;
  int (*endDrag)(int id, int dragData, HWND button, WPARAM keys, POINT client) = nullptr;
  // Asked once a button drag moves (button id); answers true once it showed its drag cursor.
  bool (*dragFeedback)(int id) = nullptr;
  DWORD help = 0;
  // Text toolboxes: the button drawn bold (the current one), or null.
  bool (*isMarked)(int id) = nullptr;
  // A press in the lower-right corner of a marked button runs the corner action when the button
  // has one (button window, button id, the press message).
  bool (*hasCornerAction)(int id) = nullptr;
  void (*cornerAction)(HWND button, int id, UINT msg) = nullptr;
  // Owner drawing for what the corner action shows (WM_MEASUREITEM, WM_DRAWITEM sent to the
  // button); answers true when handled.
  bool (*drawItem)(HWND button, UINT msg, WPARAM wp, LPARAM lp) = nullptr;
};

struct Toolbox {
  ::atrium::Toolbox::ToolboxPlacement* placement = nullptr;
  const ToolboxDef* def = nullptr;
  std::vector<HWND> buttons;
  // Each button's shown-by-default value ("Reset palette" shows these), from the definition
  // until a button is taken out of use.
  std::vector<BYTE> shownByDefault;
  // Each button's bitmaps for the size they were loaded at (none for text toolboxes, or when the
  // program has no bitmap of that name: the button then shows its name's first letters).
  struct ButtonBitmaps {
    HBITMAP up = nullptr, down = nullptr, marked = nullptr;
    bool owned = false;
  };
  std::vector<ButtonBitmaps> bitmaps;
  int bitmapSize = -1;
  HWND toolBarHandle = nullptr;
  bool edgeTop = false, edgeBottom = false, edgeLeft = false, edgeRight = false, sizing = false;
  RECT tracking{};
  bool moving = false, moved = false, dockPreview = false, rightDrag = false;
  int rightDragButton = 0;
  bool buttonDrag = false, feedbackShown = false, removalCursorShown = false;
  int dragData = 0;
  POINT offset{};
  RECT dragRect{};
  int dockTrackLast = ::atrium::Toolbox::DockNone;
  int previousDock = ::atrium::Toolbox::DockNone;
  int id = 0;
  // The button size last applied (a new one re-fits the toolbox when its placement is applied).
  int16_t lastButtonHeight = 0, lastButtonWidth = 0;
};

// Posted to a button after a press to make the button drag carry other drag data (lParam).
constexpr UINT kMsgSetDragData = WM_USER;

// The docks over the main window and the work area; toolboxes are created after this.
void Init(HINSTANCE instance, HWND mainWindow);
void Shutdown();
Toolbox* Create(::atrium::Toolbox::ToolboxPlacement* placement, const ToolboxDef* def);
void Destroy(Toolbox* box);
Toolbox* FromWindow(HWND window);
const ::atrium::Toolbox::DockSet& Docks();
// The screen area the docks leave (the views tile and maximise in it).
void GetFreeClientRect(RECT* out);
bool IsDocked(HWND window);
bool IsFloating(HWND window);
// Shows a toolbox at its placement (docked in its dock, or floating) or hides it.
void Show(Toolbox* box);
void Hide(Toolbox* box);
// Takes another placement (a workspace switch): shown docked or floating there, or hidden.
void ApplyPlacement(Toolbox* box, ::atrium::Toolbox::ToolboxPlacement* placement);
// Fits the toolbox to its visible buttons again (floating: keeping its width; docked: its slot).
void Refit(Toolbox* box);
// Takes a button (0-based, clamped to the last; negative does nothing) into or out of use: its
// shown-by-default value changes and, when it changed, the button shows or hides; the toolbox
// is re-fitted when `refit` is set.
void SetButtonAvailable(Toolbox* box, int index, bool available, bool refit);
// Every toolbox takes its own placement again (after a button size changed), in one batch.
void ReapplyAll();
// Deferral suspended: the open batch of moves is applied at once and windows move directly until
// the matching ResumeDefer, which opens a new batch when an operation is still under way. Window
// creation and z-order changes run suspended. The pairs nest.
void SuspendDefer();
void ResumeDefer();
// Docks a floating toolbox in the top dock, or floats a docked one (a double click).
void ToggleDock(Toolbox* box);
// The context menu's commands: 101 to 103 button sizes, 105 reset palette, 106 dockable.
void OnMenuCommand(Toolbox* box, UINT command);
// The moves of one dock operation are one deferred batch. Between BeginBatch and EndBatch
// (they nest; the outermost pair applies the batch) the operations add their moves to it, and
// WindowRect answers a toolbox's pending rectangle, or its window's rectangle when none.
// False while a toolbox or one of its buttons holds the mouse capture and while a deferred batch
// of toolbox moves is open: the main loop's idle work waits then.
bool IsIdleAllowed();
// Repaints a toolbox and its buttons (null is ignored).
void Invalidate(Toolbox* box);
void BeginBatch();
void EndBatch();
RECT WindowRect(const Toolbox* box);
// The rectangle of the toolbox fitted to its buttons.
RECT Fit(const Toolbox* box, RECT r, bool forWidth);

// An edge of a rectangle following the mouse: left and top 2 pixels before it, right and bottom
// 4 pixels after it, while the opposite edge stays more than 20 pixels away; otherwise the edge
// stops 19 pixels from the opposite one.
RECT FollowEdge(RECT r, bool left, bool top, bool right, bool bottom, POINT mouse);

// The resource name of a button's bitmap: size letter (S, M, L), state letter (U up, D down,
// M marked) and the button's name, in capitals ("SURESTAR").
std::string BitmapName(int size, char state, const char* buttonName);

}  // namespace atrium::ToolboxWin
