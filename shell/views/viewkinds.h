// The debugger's view records as the shell's view windows use them: one `ViewRec` per view window,
// created at WM_CREATE and looked up by window. Each holds the debugger's view node (registered
// with the view manager, its kind's set-up run); a view is live while its node shows content (not
// frozen with a reason).
#pragma once

#include <windows.h>

#include <cstdint>

namespace atrium {

// Where a view window stands; it belongs to the workspace entry and outlives the window.
struct ViewPlacement {
  int16_t x = -31321, y = -31321, width = 300, height = 200;
  BYTE iconic = 1;
  BYTE zoomed = 0;
  BYTE fontSlot = 2;
  BYTE reserved = 0;
  DWORD colour = 0xC0C0C0;  // the view's window colour
};

struct ViewRec {
  int kind = 0;
  HWND window = nullptr;
  BYTE loaded = 0;  // ProgramLoaded when the window was made
  HWND titleBar = nullptr;
  ViewPlacement* placement = nullptr;
  HWND hScroll = nullptr, vScroll = nullptr;
  ViewRec* next = nullptr;  // the next view of the same kind
  // Painting state: the update serial (current when equal to the global one), the two bytes of
  // update flags, the current and previous current line and the first shown line.
  WORD updateSerial = 0;
  BYTE updateFlags[2] = {0, 0};
  int currentLine = 0, previousLine = 0, topLine = 1;
  // The window's scroll bars: maximum, position and whether the bar is out of view.
  struct ScrollBarState {
    WORD maximum = 1, position = 1;
    BYTE notShown = 1;
  };
  ScrollBarState hBar, vBar;
  // The text area below the header band (client coordinates).
  int16_t textLeft = 6, textWidth = 0, textTop = 0, textHeight = 0;
  // The view state the scrolling reads and moves: last shown line, first shown column (0-based),
  // current column and the header rows above the first line.
  int lastShown = 0, firstColumn = 0, currentColumn = 0, headerRows = 0;
  // What the view's module asks of the next redraw: the request set (a bit per redraw reason)
  // and the line the view is to be recentred on.
  DWORD requests = 0;
  int targetLine = 0;
  // The longest line last measured for the horizontal scroll range (kept while the program runs
  // and the view reads nothing of it).
  mutable int longestLine = 0;
  // The debugger's view node of the window (a ViewRec of dbg/viewmgr.h, owned with the record;
  // ViewKinds::NodeOf gives it typed).
  void* node = nullptr;
};

namespace ViewKinds {
ViewRec* CreateView(int kind, HWND window);
ViewRec* GetViewRec(HWND window);
// The first view of a kind (null when none exists yet).
ViewRec* FirstOfKind(int kind);
int CountOfKind(int kind);
bool IsLive(const ViewRec* rec);
// The record whose node is `node` (null for none).
ViewRec* OfNode(const void* node);
// The current view; SetCurrentView answers true when it changed.
bool SetCurrentView(ViewRec* rec);
ViewRec* CurrentView();
void RestorePrevious();
// Forgets the records of destroyed windows (called at WM_NCDESTROY).
void Forget(HWND window);
}  // namespace ViewKinds
}  // namespace atrium
