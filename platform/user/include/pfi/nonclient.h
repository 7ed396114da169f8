// Inside the window system: the non-client area (frame, caption, buttons, menu bar), the menu
// loop and the modal move and size loop, for the default window procedure and the test driver.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

namespace pf::user {

// Where the default non-client parts of a window lie, in window coordinates (0, 0 is the window's
// top-left corner). Absent parts are empty rectangles. Hit testing, painting and the system
// metrics all come from this one layout.
struct FrameLayout {
  int frame = 0;      // width of the border, dialog or sizing frame
  int edge = 0;       // width of the client or static edge inside it
  RECT caption{};     // the caption band (without the line under it)
  RECT sysBox{};      // the system-menu box at the caption's left
  RECT minButton{};   // the caption buttons, right to left: close, maximise, minimise
  RECT maxButton{};
  RECT closeButton{};
  RECT menuBar{};     // the menu bar band (one row)
  RECT vScroll{};     // the scroll-bar bands and the corner box between them
  RECT hScroll{};
  RECT sizeBox{};
  RECT client{};      // the default client rectangle
};
PFAPI FrameLayout LayoutFrame(DWORD style, DWORD exStyle, int width, int height, bool hasMenu);
// The layout of a window as it is now.
PFAPI FrameLayout LayoutOf(HWND hwnd);

// The default hit test (screen point).
LRESULT NonClientHitTest(HWND hwnd, POINT screen);
// WM_NCPAINT: the frame, caption, buttons and menu bar (active: how to draw the caption; -1
// for as the window was last drawn).
void PaintNonClient(HWND hwnd, int active = -1);
// The caption's look (active or not) for the next painting.
void SetCaptionActive(HWND hwnd, bool active);
// Asks a visible window to repaint its non-client area: sends it WM_NCPAINT (whole area), so
// that its own procedure decides what is drawn.
void RepaintNonClient(HWND hwnd);
// The menu bar after a change of its items or highlighting (DrawMenuBar, tracking): through
// RepaintNonClient.
void PaintMenuBar(HWND hwnd);
// Item rectangles of the window's menu bar, in window coordinates (owner-drawn items measured).
std::vector<RECT> MenuBarItems(HWND hwnd);
// Draws the bar's items into a window DC (menutrack.cpp).
void DrawMenuBarItems(HWND hwnd, HDC windowDC, const FrameLayout& layout, HMENU menu);
// The caption and menu fonts of the non-client metrics (made once, never deleted).
HFONT CaptionFont(bool small);
HFONT MenuFont();
// A window goes: its caption state is forgotten.
void ForgetCaption(HWND hwnd);

// Default handling of the non-client mouse, the system keys and WM_SYSCOMMAND.
LRESULT NonClientButtonDown(HWND hwnd, int hit, POINT screen, bool doubleClick);
LRESULT SystemCommand(HWND hwnd, WPARAM wp, LPARAM lp);
// Starts menu-bar tracking: by mouse at a screen point, or by keyboard (key 0: select the first
// item; ' ': open the system menu; a letter: the item with that mnemonic).
void TrackMenuBar(HWND hwnd, bool byMouse, POINT screen, char key);

// What the test driver sees of a running menu loop of the calling thread.
struct OpenMenu {
  HMENU menu = nullptr;
  HWND window = nullptr;          // the popup window; null for the menu bar
  std::vector<RECT> items;        // screen rectangles, one per item
  int selected = -1;
};
// The menu bar (when tracking started there) and the open popups, outermost first; empty when
// no menu loop runs.
PFAPI std::vector<OpenMenu> OpenMenus();

// Called when a modal loop of the window system (menus, moving and sizing) finds its queue empty
// after WM_ENTERIDLE: it may inject input and answer true; answering false ends the loop as if
// cancelled. Without a handler the loop waits for input.
enum class ModalKind { Menu, MoveSize };
using ModalIdleHandler = std::function<bool(ModalKind kind, HWND owner)>;
// Answers the handler it replaces.
PFAPI ModalIdleHandler SetModalIdleHandler(ModalIdleHandler handler);
// For the loops: runs the handler, or waits for input when there is none; answers false when the
// loop is to end.
bool ModalIdle(ModalKind kind, HWND owner);

}  // namespace pf::user
