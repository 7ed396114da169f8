// The menu strip of a view window: the kind's menu bar drawn as a band under the title strip with
// a menu button at its left, and its tracking by keyboard and mouse. Alt, F10 and Alt+letter open
// it; Left and Right move through the items and the menu button (Left from the button hands the
// keyboard to the main menu with command 110, or 111 when a pop-up was open); Up, Down and Enter
// open a pop-up or choose a '!' item; Esc closes an open pop-up and ends the tracking when
// pressed again; a double click on the menu button closes the view (with Ctrl: Close All).
// While the strip tracks, the view holds the mouse capture and takes the keys itself.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace atrium::ViewMenu {

constexpr int kMaxItems = 30;
constexpr int kMaxText = 49;
constexpr char kForwardedLetters[] = "FPDVRTWH";

struct Item {
  std::string text;  // as stored (with '&' marks), at most 49 characters
  UINT id = 0;
  HMENU popup = nullptr;
  bool command = false;  // a '!' item: chosen on the strip itself
};

struct Structure {
  std::vector<Item> items;
  HMENU menu = nullptr;
};

// The structure of a menu bar: at most 30 items, texts cut to 49 characters.
Structure FromMenu(HMENU menu);
// The mnemonic letter of a text (upper case; 0 for none): '&' marks it, "&&" is a literal '&';
// characters below '0' or above '~' are no mnemonics.
char Mnemonic(const std::string& text);
// The text as the strip shows it.
std::string ShownText(const std::string& text);

struct Tracking {
  HWND view = nullptr;
  int selected = -1;  // -1 the menu button
  bool popupWasOpen = false;
};
const Tracking* Current();
bool IsTracking(HWND view);

void Start(HWND view, int item, bool byKeyboard);
void End();
// Keys while tracking; answers true when taken.
bool Key(HWND view, UINT vk);
// Alt, F10 and Alt+letter in a view window (WM_SYSKEYUP, WM_SYSCOMMAND); true when taken. The
// release of Alt or F10 opens the strip only when no other key went down since it did.
bool OnKey(HWND view, UINT msg, WPARAM wp, LPARAM lp);
// A key going down in a view window (WM_SYSKEYDOWN), for the rule above.
void NoteKeyDown(UINT vk, LPARAM lp);
// A key press an accelerator took (F10 as Step Over): no view saw it go down, so its release
// opens no strip.
void NotePressTaken(UINT vk);
// Mouse in the strip: a click on an item tracks it, a double click on the menu button closes.
bool OnMouse(HWND view, UINT msg, WPARAM wp, LPARAM lp);
// The strip item at a client x (-1 the button, -2 none).
int ItemAt(HWND view, int x);

// The standard window menu behind the menu button ("WinStdMenu": font sizes 230 to 234, Restore,
// Minimize, Maximize, Move, Size, Close, next and previous window, 226 Window List), its items'
// states for a view, and its commands.
HMENU StdMenu();
void StdMenuState(HWND view);
void StdCommand(HWND view, UINT command);

// Start-up of the strips: no strip tracked, the strip colours taken from the system, the standard
// window menu loaded and the strip font made ("MS Sans Serif", 13 pixels high, 5 wide, bold, thin
// from Windows 95 on).
void CommandsInit();
// The strip font (the system's proportional font until CommandsInit made it).
HFONT StripFont();
// The strip colours taken at start: 0 the band (COLOR_MENU), 1 text (COLOR_MENUTEXT), 2 greyed
// (COLOR_GRAYTEXT), 3 selection (COLOR_HIGHLIGHT), 4 selected text (COLOR_HIGHLIGHTTEXT).
COLORREF StripColour(int which);

}  // namespace atrium::ViewMenu
