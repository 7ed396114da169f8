// The class browser: a sorted list of the program's class names on the left (the class-information
// view, kind 11) and the hierarchy of the chosen class on the right as an indented tree with small
// pictures (the browser itself is the view of kind 12). The user finds a class by name (Ctrl+F),
// expands and collapses tree lines, opens a method's source, drags a line onto the source view,
// moves the boundary between list and tree, and chooses the executable or DLL whose classes are
// shown. The classes, the tree and its line texts are the debugger's class information's.
#pragma once

#include <windows.h>

#include <string>

#include "viewkinds.h"

namespace atrium::ClassWin {

constexpr char kBrowserClass[] = "Peerline Db Class Browser Window";
constexpr char kNamesClass[] = "Peerline Db Class Names Window";
constexpr char kListClass[] = "Peerline Db Class Names Window List Box";
constexpr char kHierarchyClass[] = "Peerline Db Class Hierarchy Window";
constexpr int kKindNames = 11, kKindBrowser = 12;
constexpr int kListId = 13200;
// The splitter keeps this far from the browser's left and right edges.
constexpr int kSplitterLeftGap = 70, kSplitterRightGap = 69;
constexpr int kDefaultSplitter = 80;

// ---- What the window computes (tables of the tests) ----

// One hierarchy line as its text gives it: indentation level, line type, open flag, member kind,
// the visible text and the picture (0 to 7; -1 for a text line of type 2, which has none).
struct Line {
  int level = 0, type = 0, open = 0, memberKind = 0;
  std::string text;
  int bitmap = -1;
};
// `previous` is the picture of the line above (member kind 11 and unknown kinds keep it).
Line ParseLine(const std::string& text, int previous);
// The picture's index for a member kind and the open flag (`previous` for kinds without one).
int BitmapIndex(int memberKind, int open, int previous);
// The line height for a font whose "DUMMYSTR" is `textHeight` high: at least 16, plus 4.
int LineHeight(int textHeight);
// The picture's x for a line: 25 per level, less 15, less the columns scrolled out.
int LineX(int level, int firstColumn, int charWidth);
// The splitter after the browser's client width changed, scaled to the nearest pixel.
int ScaleSplitter(int splitter, int oldWidth, int newWidth);
// The splitter line's x while it is dragged: the mouse's x unless it lies closer than 70 pixels
// to the left edge or 69 to the right one; then the last allowed position stays.
int DragSplitter(int mouseX, int clientWidth, int lastAllowed);
// The hierarchy's scroll maxima (1 takes the bar out of view).
int HorizontalMax(int longestLine, int clientWidth, int charWidth);
int VerticalMax(int lineCount, int clientHeight, int lineHeight, int topLine, int lastVisible);

// ---- The window ----

// What the browser asks of its neighbours: the editor opening a method's source (the drop target
// while a drop runs) and the debugger's display request. The defaults log and do nothing; the
// main program installs the bridge's open-file call.
struct Peers {
  void (*openSource)(const char* file, HWND target, int line);
  void (*displayRequest)(int message);
};
Peers DefaultPeers();
void SetPeers(const Peers& peers);

// Module initialisation: installs the browser's view commands 198 and 201, the class information's
// 199 and 202, and the class information's two show procedures (the data view, the source view).
void ModuleInit();
// Registers the browser's window classes (with the view window class, at the main window's start).
void RegisterClasses(HINSTANCE instance);
// Creates the browser (hidden until its workspace entry shows it); one browser at a time.
HWND CreateBrowser(ViewPlacement* placement);
HWND Browser();
HWND List();
HWND Hierarchy();
HWND NamesWindow();
// Empties the list, invalidates the hierarchy, resets the class information and rebuilds the tree.
void Reset();
// Kind 11: refills the list when the class information changed; otherwise repaints the hierarchy.
void Refresh(int kind);
void FontChanged();
// The "Select EXE/DLL" dialog.
void ShowSelectExe();
void DeleteBitmaps();
// The browser's commands 18500 to 18502, and the menu enabler of kind 12.
bool IsCommand(UINT id);
void EnableMenu(bool on);

// The state the tests read.
int Splitter();
int SelectedLine();
int TopLine();
int LineHeightNow();
const std::string& FindText();
const char* ClassNameBuffer();

}  // namespace atrium::ClassWin
