// The class of every debugger view window, "Peerline Debugger Child Windows", and its common
// window procedure: creation with the kind's procedure, menu name and accelerators, numbered
// titles, activation bookkeeping, keys, closing (hide only) and the maximised view's frame.
// The six list-like kinds (assembly, breakpoint, call, data, inspector, watch) are made by
// ListViews::Create with their kind procedure.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "viewkinds.h"

namespace atrium {

// The shell flags the view windows read (the main program keeps them current).
struct ViewFlags {
  bool debugMode = false, programLoaded = false, commandMode = false, running = false;
  bool keysToMainWindow = false, dialogUp = false, shuttingDown = false, startingUp = false;
  bool projectOpen = false, helpMode = false, javaBrowse = false;
  bool cppEdition = true, useJavaMenus = false, javaProject = false, limitedEdition = false;
  bool javaEdition = false;
  bool editingLoop = true;  // the message loop runs in editing mode (the program is stopped)
};

namespace WnClass {
constexpr char kClassName[] = "Peerline Debugger Child Windows";
constexpr DWORD kViewStyle = 0x82840005;
constexpr UINT kMsgReactivate = 0x2043;

ViewFlags& Flags();
// The main window (owner of every view) and the toolbox windows (never remembered).
void SetMainWindow(HWND main);
HWND MainWindow();
void SetToolboxWindows(const HWND boxes[4]);
// Registers the class (once); clears the title counters and the activation memory.
bool RegisterChildClass(HINSTANCE instance);
void Init();
// Makes a view window; the title is numbered when a window of the kind exists (not for source
// views). Answers null when the window cannot be made.
HWND CreateViewWindow(int kind, const std::string& menuBase, const std::string& title, ViewPlacement* placement,
                      WNDPROC kindProc);
// The common procedure (kind procedures pass on to it).
LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// The kind's accelerator table (null until a view of the kind loaded one).
HACCEL KindAccelerators(int kind);
// Installs a kind's accelerator table (a view window of another class loads its own).
void SetKindAccelerators(int kind, HACCEL table);
// Installs a kind's menu bar (a view window of another class loads its own).
void SetKindMenu(int kind, HMENU menu);
// The kind's menu bar loaded from its menu resource (null when there is none).
HMENU KindMenu(int kind);
// Whether the kind's menu bar is its Java variant.
bool KindMenuIsJava(int kind);
// Puts the kind's Java (or native) menu bar and accelerators in place of the loaded ones and
// repaints the kind's views; answers true when the menu changed (false for a kind without a Java
// variant, one not loaded yet, or one that is already that variant).
bool SwitchKindMenu(int kind, bool java);
// The views' menus follow the flags: the Java variants while the project manager asks for Java
// menus or the edition has no C and C++ debugger, the native ones otherwise.
void FollowJavaMenus();
int CurrentKind();
// Activation memory.
bool IsRememberable(HWND window);
void TrackActivation(HWND window, bool activating, HWND other);
bool ReactivatePrevious(HWND window);
HWND RememberedWindow();
// The drag cursor of a kind ("CSRC" for source views and so on; none for kinds without one),
// shown for a minimised view and while a Views toolbox button is dragged.
HCURSOR DragCursor(int kind);
// The screen line (0 the first shown line) and column (0 the first shown column) under a point
// of a view's client area: above the text counts as line 0, left of it as column 0; capped at
// the view's last shown line and its longest line.
void PointToCell(const ViewRec& rec, int x, int y, int* line, int* column);
// 3-D frames of a rectangle (x, y, width w, height h) in the colour set's highlight and shade:
// sunken has its light edges at the right and bottom, raised at the left and top.
void DrawSunkenFrame(HDC dc, int16_t x, int16_t y, int16_t w, int16_t h);
void DrawRaisedFrame(HDC dc, int16_t x, int16_t y, int16_t w, int16_t h);
// The menu enabler of a kind (the empty one for kinds without one): called with true or false it
// enables or greys the kind's commands in the kind's menu.
void SelectMenuEnabler(int kind);
int SelectedEnablerKind();
// The number of view kinds (kinds 1 to kKinds - 1 have menus).
constexpr int kKinds = 25;
// The menu strips of every view window are drawn afresh.
void InvalidateStrips();
void RunMenuEnabler(bool on);
// The help context of a popup of a kind's own menu bar by its position: the kind's list, 17 for
// position 0 of a kind without one, and the kind's view context past the list.
DWORD PopupHelpContext(int kind, int position);
// A menu selection in a view (WM_MENUSELECT's parameters): the selected item's help context goes
// to the help module: 0 when the menu closes, a command item's id, 17 for a popup of the
// window-standard menu, PopupHelpContext for a popup of the kind's menu bar. Answers the context.
DWORD OnMenuSelect(HWND view, WPARAM wp, LPARAM lp);
// The help contexts shown in help mode (the journal the tests read).
DWORD LastHelpContext();
void ShowHelp(DWORD context);
// Installs what shows the contexts above (the help module's WinHelp call; 0xFFFF is help on
// help). Without one the contexts are only recorded.
void SetHelpShower(void (*shower)(HWND mainWindow, DWORD context));
}  // namespace WnClass

namespace ViewWin {
// True when the id lies in the command range of the current view kind (false for the kinds
// without one: module, class information, plug-in views).
bool IsCurrentViewCommand(UINT id);
}  // namespace ViewWin

namespace ListViews {
// The title and menu base of a kind for the edition.
std::string Title(int kind);
std::string MenuBase(int kind, bool cppEdition);
std::string PopupName(int kind, bool javaMenus);
// The kind's right-button pop-up at a point of the view: the line under the mouse selected first,
// the menu centred on the cursor (right-aligned near the screen's right edge), its command sent
// to the view.
void TrackRightPopup(HWND view, POINT client, const std::string& name);
// Creates a view of one of the six list kinds.
HWND Create(int kind, ViewPlacement* placement);
LRESULT CALLBACK KindProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
}  // namespace ListViews

}  // namespace atrium
