// The environment's top-level windows owned by the main window: the stack of modal states that
// disables them while a dialog runs, the floating toolboxes' topmost band, cascade and tile over
// the main window's free client area, first placement, next and previous window.
#pragma once

#include <windows.h>

#include <vector>

namespace atrium::ChildWin {

constexpr int kDefaultCoord = -31321;

// ---- Geometry ----
// The cells of n windows tiled over the area (by columns or by rows); none for n = 0.
std::vector<RECT> TileRects(const RECT& area, int n, bool byColumns);

struct CascadeState {
  int step = 0;
  int width = 0, height = 0;
  int xSteps = 0, ySteps = 0, xLeft = 0, yLeft = 0;
  int x = 0, y = 0, left = 0, top = 0;
};
CascadeState CascadeStart(const RECT& area, int step);
// The next cascade rectangle (left, top, right, bottom); the state moves one step.
RECT CascadeNext(CascadeState& s);

// ---- The windows of the environment ----
// Set when the main window is created: empties the modal stack, the toolbox state and the
// maximise tracking and computes the cascade state. `freeClientRect` answers the screen area the
// docks leave (null: the work area below the main window).
void Init(HWND mainWindow, void (*freeClientRect)(RECT*));
HWND MainWindow();
void FreeClientRect(RECT* out);
// The four toolbox windows and whether one floats (the toolbox module tells).
void SetToolboxes(const HWND windows[4], bool (*isFloating)(HWND));

// This thread's top-level windows owned by the main window plus the toolbar windows, in the
// order of the thread's window list from the bottom up (the reverse of the enumeration).
std::vector<HWND> Collect();
bool IsToolbar(HWND window);

// ---- Modal states ----
void BeginModal(HWND window);
void BeginModalEx(HWND window, bool topmost, bool toolboxFlag);
void EndModal();
bool InModal();
bool IsDisabledByModal(HWND window);
bool ModalWindow(HWND* out);
bool OutermostModalWindow(HWND* out);

// ---- Floating toolboxes ----
void SetToolboxesTopmost(bool on);
void OnAppActivate(bool active);
bool ToolboxesTopmost();

// ---- Window menu ----
void Cascade();
void Tile(bool byColumns);
void ShowPlaced(HWND window, int show);
// The next cascade place for a window that has none yet (the cascade moves one step).
RECT NextDefaultRect();
void CloseAll();
void NextAndPrevious(HWND window, HWND* next, HWND* previous);
// The Window List dialog's entries: the titles of the environment's windows (some kinds left out
// by edition), each once, with the window as the item's data.
void FillWindowList(HWND listBox, bool cppEdition, bool limitedEdition);
HWND TopWindow();
// The last visible plug-in text window in list order (null when none).
HWND TextWindow();
// True when the window's top-level window is the main window, a plug-in or project view window,
// a view window or a toolbox.
bool IsEnvironmentWindow(HWND window);
// After a colour change: the main window, its children and every window the modal state left
// enabled are repainted now (the class browser, error window and command-line box with their
// children).
void RepaintAll();

// ---- Source windows ----
// Shows a source window; one that was never placed first gets the default source placement.
// With no plug-in text window visible the window is remembered as the first source window placed.
void ShowSourcePlaced(HWND window, int show);
HWND FirstSourceWindow();
// The place of a new source window: one cascade step right and down from the last visible
// plug-in text window (wrapping to the area's left or top edge), else the current workspace's
// source placement when it has one, else the cascade origin with the cascade size.
void DefaultSourcePlacement(int* x, int* y, int* width, int* height);

// ---- Maximised views ----
// WM_WINDOWPOSCHANGING of a view: a maximised view takes the free client rectangle.
void OnViewPosChanging(HWND window, WINDOWPOS* pos, bool running);
HWND MaximisedView();
// A window that is no longer maximised (its style changed without a move) is no longer tracked.
void ForgetMaximised(HWND window);
bool ZoomMode();
// Zoom mode becomes whether the last visible non-toolbar window other than `except` is maximised
// (new source views open maximised then); answers the mode.
bool LastWindowZoomed(HWND except);
// Sets zoom mode; answers the previous mode.
bool SetZoomMode(bool on);
// The main window was resized or the toolboxes re-docked: every maximised window takes the free
// client rectangle again.
void RefitMaximised();

}  // namespace atrium::ChildWin
