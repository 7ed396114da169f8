// The view window class and its common procedure (see wnclass.h).
#include "wnclass.h"

#include <algorithm>
#include "workspace_views.h"
#include "workspace_windows.h"

#include <cstdio>
#include <cstring>

#include "caption.h"
#include "classwin.h"
#include "childwin.h"
#include "colors.h"
#include "dragdrop.h"
#include "dragframe.h"
#include "help.h"
#include "scrolling.h"
#include "viewcmds.h"
#include "viewcmdtable.h"
#include "menustate.h"
#include "viewmenu.h"
#include "viewout.h"
#include "viewpaint.h"
#include "viewscroll.h"
#include "spy.h"
#include "spywin.h"

namespace atrium {
namespace {

// Creates the debugger's view windows and handles the messages they have in common. Creation
// passes its data through a pending record that WM_CREATE picks up, so the class must be
// registered, and the instance with it, before the first view is made. A list view's messages
// reach KindProc first, and what it does not finish goes on to the common WndProc, which hands
// work to the menu strip, the scrolling and the painting. Menus, accelerators and title numbers
// are kept per kind and shared by its windows, while the flags steer nearly every decision.
constexpr int kWcKinds = WnClass::kKinds;

// The pending creation: set by CreateViewWindow, read by the WM_CREATE it causes.
struct ViewCreateRec {
  // Null leaves the window with the common procedure.
  WNDPROC kindProc = nullptr;
  char menuName[32] = {};
  // The view record keeps this pointer and later moves write through it, so the placement must
  // outlive the view.
  ViewPlacement* placement = nullptr;
  BYTE kind = 0;
};

ViewFlags g_wcFlags;
HWND g_wcMain = nullptr;
HWND g_wcToolboxes[4] = {};
HINSTANCE g_wcInstance = nullptr;
bool g_wcRegistered = false;
// Set only while CreateWindowExA runs; it points at a local of CreateViewWindow.
ViewCreateRec* g_wcPending = nullptr;
// 0 until a kind gets a second window; then the number last given out in a title. Closing a view
// does not lower it.
WORD g_wcTitleCounter[kWcKinds] = {};
HACCEL g_wcAccel[kWcKinds] = {};
HMENU g_wcMenus[kWcKinds] = {};
// Whether the kind's loaded menu bar and accelerators are the Java variant.
bool g_wcMenuJava[kWcKinds] = {};
// The view to go back to, and the window that was activated last. TrackActivation sets both;
// hiding a view uses them.
HWND g_wcRemembered = nullptr, g_wcLastActivated = nullptr;
int g_wcCurrentKind = 0;
DWORD g_wcHelpContext = 0;

// The kind sits in the window's first extra word, which is 0 until WM_CREATE stores it;
// WcKindValid rejects 0.
int WcKindOf(HWND hwnd) { return static_cast<int>(GetWindowWord(hwnd, 0)); }

bool WcKindValid(int kind) { return kind > 0 && kind < kWcKinds; }

// What shows a help context (0xFFFF: help on help); the main program installs the help module's.
void (*g_wcHelpShower)(HWND, DWORD) = nullptr;

void WcHelp(DWORD context) {
  // The context is kept even when no shower is installed, so LastHelpContext still answers it.
  g_wcHelpContext = context;
  if (g_wcHelpShower) g_wcHelpShower(g_wcMain, context);
}

// Moving a view by its title strip.
struct WcTitleDrag {
  HWND view = nullptr;
  POINT offset{};
};
// A view handle here means a drag is going on. The offset leads from the mouse to the window's top
// left corner.
WcTitleDrag g_wcDrag;

// A press on the title strip: the close box closes the view (with Ctrl: Close All in the main
// window); elsewhere it starts moving the view, unless the view is maximised.
bool WcTitleDown(HWND hwnd, WPARAM wp, LPARAM lp) {
  POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
  if (pt.y < 0 || pt.y >= ViewPaint::kTitleHeight) return false;
  RECT client;
  GetClientRect(hwnd, &client);
  RECT box = ViewPaint::CloseBox(client.right);
  if (PtInRect(&box, pt)) {
    // The placement is marked before either way of closing begins.
    if (ViewRec* v = ViewKinds::GetViewRec(hwnd); v && v->placement) v->placement->iconic = 1;
    if (wp & MK_CONTROL) {
      if (g_wcMain) SendMessageA(g_wcMain, WM_COMMAND, 245, 0);
    } else {
      // Posted rather than sent, so that this mouse press is finished before the view hides.
      PostMessageA(hwnd, WM_CLOSE, 0, 0);
    }
    return true;
  }
  // A maximised view swallows the press, so it neither moves nor selects text.
  if (IsZoomed(hwnd)) return true;
  RECT wr;
  GetWindowRect(hwnd, &wr);
  POINT screen = pt;
  ClientToScreen(hwnd, &screen);
  g_wcDrag.view = hwnd;
  // With the window's left edge at 100 and the press at screen x 130 the offset is -30; a release
  // at 200 then puts the edge at 170.
  g_wcDrag.offset = POINT{wr.left - screen.x, wr.top - screen.y};
  // The capture keeps the moves and the release coming when the mouse leaves the view.
  SetCapture(hwnd);
  return true;
}

LRESULT WcKeyDown(HWND hwnd, WPARAM vk) {
  const ViewFlags& f = g_wcFlags;
  const int kind = WcKindOf(hwnd);
  // This comes before the help keys, so in this state even F1 goes to the main window.
  if (f.debugMode && f.keysToMainWindow) {
    if (g_wcMain) SendMessageA(g_wcMain, WM_KEYDOWN, vk, 0);
    return 0;
  }
  if (vk == VK_F1 || vk == VK_HELP) {
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    if (shift) {
      // The first Shift+F1 turns help mode on; pressed again in that mode, it shows the help for
      // this view.
      if (g_wcFlags.helpMode)
        WcHelp(static_cast<DWORD>(Help::ViewContext(kind)));
      else
        g_wcFlags.helpMode = true;
    } else {
      // Outside help mode the shell's current help context: the view's kind.
      WcHelp(g_wcFlags.helpMode ? 0xFFFF : static_cast<DWORD>(Help::ViewContext(kind)));
    }
    return 0;
  }
  if (g_wcFlags.helpMode && vk == VK_ESCAPE) {
    g_wcFlags.helpMode = false;
    return 0;
  }
  // The scrolling keys need a loaded program in command mode, except in kinds 16 and 17.
  if (!((f.programLoaded && f.commandMode) || kind == 16 || kind == 17)) return 0;
  switch (vk) {
    case VK_PRIOR:
      // Sent as a scroll message, so the conditions in the scroll case of WndProc apply to the
      // keys too.
      SendMessageA(hwnd, WM_VSCROLL, SB_PAGEUP, 0);
      break;
    case VK_NEXT:
      SendMessageA(hwnd, WM_VSCROLL, SB_PAGEDOWN, 0);
      break;
    case VK_LEFT:
      SendMessageA(hwnd, WM_HSCROLL, SB_LINELEFT, 0);
      break;
    case VK_RIGHT:
      SendMessageA(hwnd, WM_HSCROLL, SB_LINERIGHT, 0);
      break;
    case VK_HOME:
    case VK_END:
    case VK_UP:
    case VK_DOWN:
      ViewWin::LineKeys(hwnd, static_cast<UINT>(vk));
      break;
    default:
      break;
  }
  return 0;
}

void WcActivate(HWND hwnd, WPARAM wp, LPARAM lp) {
  if (g_wcFlags.shuttingDown) return;
  bool active = LOWORD(wp) != WA_INACTIVE;
  HWND other = reinterpret_cast<HWND>(lp);
  // During startup an activation is tracked as a deactivation with no successor: the view may be
  // remembered, but no window counts as activated.
  if (g_wcFlags.startingUp) {
    active = false;
    other = nullptr;
  }
  WnClass::TrackActivation(hwnd, active, other);
  // The current view stays as it is while a dialog is up or the program runs, although the
  // activation has been tracked.
  if (!g_wcFlags.dialogUp && !g_wcFlags.running && active) {
    const bool changed = ViewKinds::SetCurrentView(ViewKinds::GetViewRec(hwnd));
    int kind = WcKindOf(hwnd);
    // The workspace shows this kind's window activated the next time it is selected.
    if (changed && WcKindValid(kind)) Workspace::SetActiveKind(static_cast<uint8_t>(kind));
    if (WcKindValid(kind)) g_wcCurrentKind = kind;
  }
}

}  // namespace

ViewFlags& WnClass::Flags() { return g_wcFlags; }
void WnClass::ShowHelp(DWORD context) { WcHelp(context); }
void WnClass::SetHelpShower(void (*shower)(HWND mainWindow, DWORD context)) { g_wcHelpShower = shower; }
void WnClass::SetMainWindow(HWND main) { g_wcMain = main; }
HWND WnClass::MainWindow() { return g_wcMain; }
void WnClass::SetToolboxWindows(const HWND boxes[4]) {
  // A null array clears all four entries.
  for (int i = 0; i < 4; ++i) g_wcToolboxes[i] = boxes ? boxes[i] : nullptr;
}

bool WnClass::RegisterChildClass(HINSTANCE instance) {
  g_wcInstance = instance;
  // A second call only renews the instance; Windows refuses to register the same class name twice.
  if (g_wcRegistered) return true;
  WNDCLASSA wc{};
  // Without CS_DBLCLKS no double-click messages would arrive; the other two styles repaint the
  // whole client area when its size changes.
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = WndProc;
  wc.cbWndExtra = 10;
  wc.hInstance = instance;
  wc.lpszClassName = kClassName;
  g_wcRegistered = RegisterClassA(&wc) != 0;
  return g_wcRegistered;
}

HCURSOR WnClass::DragCursor(int kind) {
  static const char* const kNames[25] = {nullptr, "COUT", "CLOG", "CMOD", "CCAL", "CDAT", "CSRC", "CMEM", "CASM",
                                         "CREG",  "CPRC", "CCLN", "CCHR", "CHLP", "CBPT", "CWPT", "CTRC", "CSPY",
                                         "CTHR",  "CINS", nullptr, nullptr, nullptr, nullptr, "CGRA"};
  // Kinds 0 and 20 to 23 have no cursor name and get null.
  if (kind < 0 || kind > 24 || !kNames[kind]) return nullptr;
  return LoadCursorA(g_wcInstance ? g_wcInstance : GetModuleHandleA(nullptr), kNames[kind]);
}

// Menus, accelerators, flags and the class registration are left as they are.
void WnClass::Init() {
  for (WORD& c : g_wcTitleCounter) c = 0;
  g_wcRemembered = g_wcLastActivated = nullptr;
  g_wcCurrentKind = 0;
}

HWND WnClass::CreateViewWindow(int kind, const std::string& menuBase, const std::string& title,
                               ViewPlacement* placement, WNDPROC kindProc) {
  if (!WcKindValid(kind) || !placement) return nullptr;
  char text[128];
  std::snprintf(text, sizeof text, "%s", title.c_str());
  // A local is enough, because CreateWindowExA delivers WM_CREATE before it returns.
  ViewCreateRec rec;
  rec.kindProc = kindProc;
  std::snprintf(rec.menuName, sizeof rec.menuName, "MainMenu%s", menuBase.c_str());
  rec.placement = placement;
  rec.kind = static_cast<BYTE>(kind);
  if (kind != kKindSource) {
    if (ViewRec* first = ViewKinds::FirstOfKind(kind)) {
      // When a second Call view opens, the first is renamed "1:Call" and the new one becomes
      // "2:Call"; a third gets "3:Call" and the first keeps its name.
      if (g_wcTitleCounter[kind] == 0) {
        g_wcTitleCounter[kind] = 1;
        char renamed[160];
        std::snprintf(renamed, sizeof renamed, "1:%s", text);
        SetWindowTextA(first->window, renamed);
      }
      ++g_wcTitleCounter[kind];
      char numbered[160];
      std::snprintf(numbered, sizeof numbered, "%u:%s", g_wcTitleCounter[kind], title.c_str());
      lstrcpynA(text, numbered, sizeof text);  // cut to the title field
    }
  }
  g_wcPending = &rec;
  HWND hwnd = CreateWindowExA(0, kClassName, text, kViewStyle, placement->x, placement->y, placement->width,
                              placement->height, g_wcMain, nullptr, g_wcInstance, nullptr);
  // Once this is cleared, a window of this class created by another route fails in WM_CREATE.
  g_wcPending = nullptr;
  return hwnd;
}

// Answers a cell relative to the first shown line and column; callers add topLine and firstColumn.
// Points above or left of the text give 0, and points beyond it give the last row or column.
void WnClass::PointToCell(const ViewRec& rec, int x, int y, int* line, int* column) {
  const ViewPaint::FontMetrics m = ViewPaint::MetricsOf(rec.window);
  const int textTop = ViewScroll::TextTop(m.lineHeight) + 1;
  const int lastRow = std::max(0, rec.lastShown - rec.topLine);
  const int lastColumn = std::max(0, ViewOut::LongestLine(&rec) - rec.firstColumn);
  // With the text top at 27 and lines of 16, y 60 gives 33 / 16 = row 2. A metric of 0 gives 0
  // instead of a division by zero.
  const int row = m.lineHeight > 0 ? std::max(0, y - textTop) / m.lineHeight : 0;
  const int col = m.charWidth > 0 ? std::max(0, x - rec.textLeft) / m.charWidth : 0;
  *line = std::min(row, lastRow);
  *column = std::min(col, lastColumn);
}

namespace {
// The choice stays until the next SelectMenuEnabler, so code that switches it for a moment has to
// put it back.
int g_wcEnablerKind = 0;
}  // namespace

void WnClass::SelectMenuEnabler(int kind) { g_wcEnablerKind = kind; }
int WnClass::SelectedEnablerKind() { return g_wcEnablerKind; }

void WnClass::RunMenuEnabler(bool on) {
  HMENU menu = KindMenu(g_wcEnablerKind);
  if (!menu) return;
  // The memory and browser views set their menus themselves; the other kinds take their states
  // from the enabler table.
  if (g_wcEnablerKind == MemWin::kKindMemory) {
    MemWin::SetMenuState(on);
    return;
  }
  if (g_wcEnablerKind == ClassWin::kKindBrowser) {
    ClassWin::EnableMenu(on);
    return;
  }
  ViewCmds::EnablerContext c;
  c.on = on;
  c.debugMode = g_wcFlags.debugMode;
  c.cppEdition = g_wcFlags.cppEdition;
  c.projectOpen = g_wcFlags.projectOpen;
  c.javaProject = g_wcFlags.javaProject;
  c.programLoaded = g_wcFlags.programLoaded;
  c.javaEdition = g_wcFlags.javaEdition;
  // Taken from the menu really loaded, which can differ from what the flags now ask for.
  c.javaMenus = KindMenuIsJava(g_wcEnablerKind);
  c.spyLogging = SpyLog::IsLogging();
  // A Java session's program has no window messages to spy on.
  c.spyUnavailable = g_wcFlags.javaProject && g_wcFlags.debugMode;
  const ViewCmds::EnablerState state = ViewCmds::Enabler(g_wcEnablerKind, c);
  // Commands are found by id, but the popups of a bar have no command id and go by position.
  for (const auto& [id, enabled] : state.items) EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
  for (const auto& [position, enabled] : state.popups)
    EnableMenuItem(menu, position, MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
}


namespace {
// One polyline in a 1-pixel pen of the colour, the device context's pen put back after.
void WcPolyline(HDC dc, COLORREF colour, const POINT* points, int n) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  Polyline(dc, points, n);
  // The pen must be out of the device context before it is deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
}
}  // namespace

void WnClass::DrawSunkenFrame(HDC dc, int16_t x, int16_t y, int16_t w, int16_t h) {
  // Polyline leaves out the last point, so the line aims one pixel past the frame: with x 10 and
  // width 20 it ends at 9 and colours pixel 10.
  const POINT light[] = {{x + w - 1, y}, {x + w - 1, y + h - 1}, {x - 1, y + h - 1}};
  WcPolyline(dc, Colors::Get(0x6002), light, 3);
  // Drawn second, this line also covers the top right corner; in the raised frame the second line
  // stops one pixel short of that corner.
  const POINT shade[] = {{x, y + h - 2}, {x, y}, {x + w, y}};
  WcPolyline(dc, Colors::Get(0x6003), shade, 3);
}

void WnClass::DrawRaisedFrame(HDC dc, int16_t x, int16_t y, int16_t w, int16_t h) {
  const POINT shade[] = {{x, y + h - 1}, {x + w - 1, y + h - 1}, {x + w - 1, y - 1}};
  WcPolyline(dc, Colors::Get(0x6003), shade, 3);
  const POINT light[] = {{x, y + h - 2}, {x, y}, {x + w - 1, y}};
  WcPolyline(dc, Colors::Get(0x6002), light, 3);
}

namespace {
// A click in a view's text: the line and column under the mouse become the current place when
// the view's hit test accepts them, and the view's select procedure is told.
void WcSelectAt(HWND hwnd, int x, int y) {
  ViewRec* rec = ViewKinds::GetViewRec(hwnd);
  if (!rec) return;
  int row = 0, column = 0;
  WnClass::PointToCell(*rec, x, y, &row, &column);
  const int count = ViewOut::LineCount(rec);
  if (count <= 0) return;
  const int line = std::min(rec->topLine + row, count);
  // A refused place changes nothing, neither the current line nor the column.
  if (!ViewOut::AcceptsLine(rec, line, rec->firstColumn + column)) return;
  if (line != rec->currentLine) {
    const int old = rec->currentLine;
    rec->previousLine = old;
    rec->currentLine = line;
    // The old line needs repainting only if it is still among the shown ones.
    if (old >= rec->topLine && old <= rec->lastShown) ViewPaint::InvalidateLines(hwnd, old, old);
    ViewPaint::InvalidateLines(hwnd, line, line);
  }
  rec->currentColumn = rec->firstColumn + column;
  // Select takes a row that counts the header rows and a column relative to the first shown one.
  ViewOut::Select(rec, rec->headerRows + line - rec->topLine, column);
  // A header that shows the current line's item (the assembly view's instruction) follows it.
  ViewPaint::InvalidateText(hwnd);
}
}  // namespace

LRESULT CALLBACK WnClass::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: {
      ViewCreateRec* rec = g_wcPending;
      // Answering -1 makes Windows abandon the creation.
      if (!rec) return -1;
      // Drawing stays off until the record, the menu and the scroll bars are there.
      SendMessageA(hwnd, WM_SETREDRAW, FALSE, 0);
      // The kind's procedure takes over from the next message on; this one is finished here.
      if (rec->kindProc) SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(rec->kindProc));
      SetWindowWord(hwnd, 0, rec->kind);
      ViewRec* view = ViewKinds::CreateView(rec->kind, hwnd);
      // The resource name is cut at its first blank or '/': "MainMenuData / Object" is MainMenuData.
      char name[32];
      std::snprintf(name, sizeof name, "%s", rec->menuName);
      name[std::strcspn(name, " /")] = '\0';
      // The first view of a kind loads the menu and accelerators; later views of that kind share
      // them.
      if (!g_wcMenus[rec->kind]) {
        g_wcMenus[rec->kind] = LoadMenuA(g_wcInstance, name);
        g_wcAccel[rec->kind] = LoadAcceleratorsA(g_wcInstance, name);
        const size_t n = std::strlen(name);
        // "MainMenuCallJava" ends in Java and marks the variant; FollowJavaMenus later relies on
        // this mark.
        g_wcMenuJava[rec->kind] = n > 4 && std::strcmp(name + n - 4, "Java") == 0;
        // The menu just loaded offers what the view can do now (the enabler chosen stays).
        const int selected = SelectedEnablerKind();
        MenuState::UpdateViewMenu(rec->kind);
        SelectMenuEnabler(selected);
      } else if (!g_wcAccel[rec->kind]) {
        // A menu that is already there, such as one given through SetKindMenu, may still lack its
        // accelerators.
        g_wcAccel[rec->kind] = LoadAcceleratorsA(g_wcInstance, name);
      }
      view->loaded = g_wcFlags.programLoaded ? 1 : 0;
      // Until this is set, the move, size and show cases find no placement and write nothing.
      view->placement = rec->placement;
      ViewWin::CreateScrollBars(hwnd);
      SendMessageA(hwnd, WM_SETREDRAW, TRUE, 0);
      return 0;
    }
    case WM_NCPAINT:
      if (g_wcFlags.startingUp) return 0;
      break;
    case kMsgReactivate:
      if (g_wcMain) return SendMessageA(g_wcMain, msg, wp, lp);
      return 0;
    case WM_ACTIVATE:
      // The default procedure still runs afterwards; it gives an activated window the keyboard
      // focus.
      WcActivate(hwnd, wp, lp);
      break;
    case WM_SYSKEYUP:
    case WM_SYSCOMMAND:
      // A system command the strip carried out answers 0, as every processed WM_SYSCOMMAND does:
      // the editor's key handling sends Alt+letter here and passes the key on when the answer is
      // not 0, which would open the strip a second time over whatever the first one started.
      if (ViewMenu::OnKey(hwnd, msg, wp, lp)) return msg == WM_SYSCOMMAND ? 0 : 1;
      break;
    case WM_SYSKEYDOWN:
      ViewMenu::NoteKeyDown(static_cast<UINT>(wp), lp);
      break;
    case WM_KEYDOWN:
      TitleBar::Refresh(false);  // a status field in the caption goes with the next key
      // The menu strip gets the key first; only what it leaves reaches the help and scrolling
      // keys.
      if (ViewMenu::Key(hwnd, static_cast<UINT>(wp))) return 0;
      return WcKeyDown(hwnd, wp);
    case WM_LBUTTONDBLCLK:
      if (ViewMenu::OnMouse(hwnd, msg, wp, lp)) return 0;
      break;
    case WM_HSCROLL:
    case WM_VSCROLL: {
      const int kind = WcKindOf(hwnd);
      // The module view may also scroll with just a project open, provided command mode is on.
      bool allowed = kind == 16 || kind == 17 || g_wcFlags.programLoaded ||
                     (kind == kKindModule && g_wcFlags.projectOpen && g_wcFlags.commandMode);
      if (allowed) {
        const int code = LOWORD(wp), thumb = static_cast<short>(HIWORD(wp));
        if (msg == WM_HSCROLL)
          ViewWin::HScroll(hwnd, thumb, code);
        else
          ViewWin::VScroll(hwnd, thumb, code);
        UpdateWindow(hwnd);
      }
      return 0;
    }
    case WM_QUERYOPEN:
      if (ViewRec* v = ViewKinds::GetViewRec(hwnd); v && v->placement) v->placement->iconic = 0;
      break;
    case WM_MOVE:
    case WM_SIZE:
      if (msg == WM_SIZE)
        ViewWin::OnSizeMove(hwnd, wp == SIZE_MINIMIZED, true, LOWORD(lp), HIWORD(lp));
      // The text area follows a resize at once, but the saved place is not touched while the
      // program runs.
      if (ViewRec* v = ViewKinds::GetViewRec(hwnd); v && v->placement && !g_wcFlags.running) {
        v->placement->iconic = IsIconic(hwnd) ? 1 : 0;
        v->placement->zoomed = IsZoomed(hwnd) ? 1 : 0;
        // Only the normal rectangle is stored, so a minimised or maximised view keeps the place it
        // had before.
        if (!IsIconic(hwnd) && !IsZoomed(hwnd)) {
          RECT r;
          GetWindowRect(hwnd, &r);
          v->placement->x = static_cast<int16_t>(r.left);
          v->placement->y = static_cast<int16_t>(r.top);
          v->placement->width = static_cast<int16_t>(r.right - r.left);
          v->placement->height = static_cast<int16_t>(r.bottom - r.top);
        }
      }
      break;
    case WM_SHOWWINDOW:
      // A hidden view counts as iconic, and IsFrozenProc reads this same mark.
      if (ViewRec* v = ViewKinds::GetViewRec(hwnd); v && v->placement) v->placement->iconic = wp ? 0 : 1;
      if (!wp) ReactivatePrevious(hwnd);
      break;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lp);
      RECT free;
      // A maximised view fills the free area that ChildWin reports instead of the whole screen.
      ChildWin::FreeClientRect(&free);
      info->ptMaxSize = {free.right - free.left, free.bottom - free.top};
      info->ptMaxPosition = {free.left, free.top};
      return 0;
    }
    case WM_CLOSE:
      // A view is only hidden: its record, title and place stay for the next time it is shown.
      // Of several data views the closed one goes from the workspaces (and is destroyed there).
      ShowWindow(hwnd, SW_HIDE);
      if (WcKindOf(hwnd) == kKindData && ViewKinds::CountOfKind(kKindData) > 1)
        Workspace::WindowClosed(kKindData, hwnd);
      return 0;
    case WM_NCDESTROY:
      // The record and the remembered handles go together, so that no later reactivation is posted
      // to a destroyed window.
      ViewKinds::Forget(hwnd);
      if (g_wcRemembered == hwnd) g_wcRemembered = nullptr;
      if (g_wcLastActivated == hwnd) g_wcLastActivated = nullptr;
      break;
    case WM_COMMAND: {
      UINT id = LOWORD(wp);
      // In help mode a command is explained, not carried out.
      if (g_wcFlags.helpMode) {
        WcHelp(id);
        return 0;
      }
      // Only ids from 1000 to 10000 are passed on to the main window; others end here.
      if (id >= 1000 && id <= 10000 && g_wcMain) SendMessageA(g_wcMain, WM_COMMAND, wp, lp);
      return 0;
    }
    case WM_LBUTTONDOWN:
      // The title strip takes the press first, then the menu strip, then help mode, and only then
      // the text.
      if (WcTitleDown(hwnd, wp, lp)) return 0;
      if (ViewMenu::OnMouse(hwnd, msg, wp, lp)) return 0;
      if (g_wcFlags.helpMode) {
        WcHelp(static_cast<DWORD>(Help::ViewContext(WcKindOf(hwnd))));
        break;
      }
      TitleBar::Refresh(false);
      if (g_wcFlags.commandMode && WcKindOf(hwnd) != 0)
        WcSelectAt(hwnd, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
      return 0;
    case WM_RBUTTONDOWN:
      // List views show their pop-up in KindProc before the message gets here.
      return 0;
    case WM_QUERYDRAGICON:
      return reinterpret_cast<LRESULT>(DragCursor(static_cast<int>(GetWindowWord(hwnd, 0))));
    case WM_MOUSEMOVE:
      if (g_wcDrag.view == hwnd) {
        // The view's frame follows the mouse until the release.
        POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        ClientToScreen(hwnd, &pt);
        // Only the position follows the mouse; the size is read from the window, which itself
        // stays put until the release.
        RECT wr;
        GetWindowRect(hwnd, &wr);
        RECT frame{pt.x + g_wcDrag.offset.x, pt.y + g_wcDrag.offset.y, 0, 0};
        frame.right = frame.left + (wr.right - wr.left);
        frame.bottom = frame.top + (wr.bottom - wr.top);
        DragFrame::Draw(frame, false);
        return 0;
      }
      break;
    case WM_LBUTTONUP:
      if (g_wcDrag.view == hwnd) {
        POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        ClientToScreen(hwnd, &pt);
        DragFrame::Erase();
        g_wcDrag.view = nullptr;
        if (GetCapture() == hwnd) ReleaseCapture();
        // The WM_MOVE this causes stores the new place in the placement.
        SetWindowPos(hwnd, nullptr, pt.x + g_wcDrag.offset.x, pt.y + g_wcDrag.offset.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
      }
      break;
    case WM_PAINT: {
      ViewRec* previous = ViewKinds::CurrentView();
      // The view is made current just for its painting; the previous one is put back so that a
      // repaint does not switch views.
      ViewKinds::SetCurrentView(ViewKinds::GetViewRec(hwnd));
      ViewPaint::OnPaint(hwnd);
      ViewKinds::SetCurrentView(previous);
      return 0;
    }
    case WM_WINDOWPOSCHANGING:
      ChildWin::OnViewPosChanging(hwnd, reinterpret_cast<WINDOWPOS*>(lp), g_wcFlags.running);
      break;
    case WM_MENUSELECT:
      WnClass::OnMenuSelect(hwnd, wp, lp);
      MenuState::UpdateViewMenu(WcKindOf(hwnd));
      return 0;
    case WM_NCHITTEST: {
      LRESULT hit = DefWindowProcA(hwnd, msg, wp, lp);
      // A maximised view cannot be sized: its borders and corners answer as plain border.
      if (IsZoomed(hwnd) && (hit == HTSIZE || (hit >= HTLEFT && hit <= HTBOTTOMRIGHT))) return HTBORDER;
      return hit;
    }
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

HACCEL WnClass::KindAccelerators(int kind) { return WcKindValid(kind) ? g_wcAccel[kind] : nullptr; }
void WnClass::SetKindAccelerators(int kind, HACCEL table) {
  // The table held before is not freed.
  if (WcKindValid(kind)) g_wcAccel[kind] = table;
}
bool WnClass::KindMenuIsJava(int kind) { return WcKindValid(kind) && g_wcMenus[kind] && g_wcMenuJava[kind]; }

namespace {
BOOL CALLBACK WcRepaintKind(HWND hwnd, LPARAM kind) {
  // The enumeration passes the thread's other windows too; the class is tested first, since the
  // kind word has its meaning only in this class.
  char cls[64] = {};
  if (GetClassNameA(hwnd, cls, sizeof cls) && std::strcmp(cls, WnClass::kClassName) == 0 &&
      WcKindOf(hwnd) == static_cast<int>(kind))
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE);
  return TRUE;
}
}  // namespace

namespace {
BOOL CALLBACK WcInvalidateStrip(HWND hwnd, LPARAM) {
  char cls[64] = {};
  if (GetClassNameA(hwnd, cls, sizeof cls) && std::strcmp(cls, WnClass::kClassName) == 0) {
    RECT client{};
    GetClientRect(hwnd, &client);
    // Covers the rows from 12 up to 27, just below the title strip.
    const RECT strip{0, ViewPaint::kTitleHeight, client.right, ViewPaint::kLayoutHeight + 11};
    InvalidateRect(hwnd, &strip, FALSE);
  }
  return TRUE;
}
}  // namespace

void WnClass::InvalidateStrips() { EnumThreadWindows(GetCurrentThreadId(), WcInvalidateStrip, 0); }

bool WnClass::SwitchKindMenu(int kind, bool java) {
  // Answers false when there is nothing to switch: a bad kind, no menu loaded, or the wanted
  // variant already in place.
  if (!WcKindValid(kind) || !g_wcMenus[kind] || g_wcMenuJava[kind] == java) return false;
  // MenuBase asks for the C and C++ variant, hence the inverted flag.
  const std::string base = ListViews::MenuBase(kind, !java);
  if (base == ListViews::MenuBase(kind, java)) return false;  // the kind has one menu for both
  char name[32];
  std::snprintf(name, sizeof name, "MainMenu%s", base.c_str());
  name[std::strcspn(name, " /")] = '\0';
  HMENU menu = LoadMenuA(g_wcInstance, name);
  // The new menu is loaded before the old one is destroyed, so a failed load leaves the kind with
  // a working menu.
  if (!menu) return false;
  DestroyMenu(g_wcMenus[kind]);
  g_wcMenus[kind] = menu;
  // The old accelerator table stays with the process (a table loaded from a resource is freed
  // with its module); the kind's keys are the new menu's.
  g_wcAccel[kind] = LoadAcceleratorsA(g_wcInstance, name);
  g_wcMenuJava[kind] = java;
  EnumThreadWindows(GetCurrentThreadId(), WcRepaintKind, kind);
  return true;
}

void WnClass::FollowJavaMenus() {
  const bool java = !g_wcFlags.cppEdition || g_wcFlags.useJavaMenus;
  // A freshly loaded menu has the item states of its resource, so a kind that did switch is
  // brought up to date.
  for (int kind : {kKindBreakpoint, kKindCall, kKindData, kKindInspector, kKindThread})
    if (SwitchKindMenu(kind, java)) MenuState::UpdateViewMenu(kind);
}

HMENU WnClass::KindMenu(int kind) { return WcKindValid(kind) ? g_wcMenus[kind] : nullptr; }
void WnClass::SetKindMenu(int kind, HMENU menu) {
  // The menu held before is not destroyed; its owner has to see to that.
  if (WcKindValid(kind)) g_wcMenus[kind] = menu;
}
int WnClass::CurrentKind() { return g_wcCurrentKind; }

bool ViewWin::IsCurrentViewCommand(UINT id) { return ViewCmds::InRange(g_wcCurrentKind, id); }

// Accepts view windows only, so passing through the main window, a toolbox or a dialog does not
// displace the remembered view.
bool WnClass::IsRememberable(HWND window) {
  if (!window || window == g_wcMain) return false;
  for (HWND t : g_wcToolboxes)
    if (t == window) return false;
  char cls[64] = {};
  GetClassNameA(window, cls, sizeof cls);
  return std::strcmp(cls, kClassName) == 0;
}

void WnClass::TrackActivation(HWND window, bool activating, HWND other) {
  // A change from view A to view B reports both a deactivation and an activation; either one
  // leaves A remembered and B as last activated, so their order does not matter.
  if (activating) {
    if (IsRememberable(other) && other != g_wcRemembered) g_wcRemembered = other;
    g_wcLastActivated = window;
  } else {
    if (IsRememberable(window) && window != g_wcRemembered) g_wcRemembered = window;
    g_wcLastActivated = other;
  }
}

bool WnClass::ReactivatePrevious(HWND window) {
  // Only hiding the window activated last brings another back; hiding a view in the background
  // leaves the activation alone.
  if (window != g_wcLastActivated || !g_wcRemembered || !IsWindow(g_wcRemembered)) return false;
  // The remembered view's procedure passes this message on to the main window.
  PostMessageA(g_wcRemembered, kMsgReactivate, 0, 0);
  return true;
}

HWND WnClass::RememberedWindow() { return g_wcRemembered; }
namespace {
// The help contexts of the popups of a kind's menu bar, by position.
struct WcPopupContexts {
  int kind;
  DWORD contexts[4];
  int count;
};
const WcPopupContexts kWcPopupContexts[] = {
    {4, {13000}, 1},
    {7, {16011, 16104, 16201}, 3},
    {24, {17706, 17704, 17705}, 3},
};
constexpr DWORD kWcStandardMenuContext = 17;
}  // namespace

// For kind 7, position 1 gives 16104, while position 3 lies past its list and gives the view's own
// context. For a kind without a list, position 0 gives the standard context 17.
DWORD WnClass::PopupHelpContext(int kind, int position) {
  for (const WcPopupContexts& k : kWcPopupContexts)
    if (k.kind == kind) {
      if (position >= 0 && position < k.count) return k.contexts[position];
      return static_cast<DWORD>(Help::ViewContext(kind));
    }
  if (position == 0) return kWcStandardMenuContext;
  return static_cast<DWORD>(Help::ViewContext(kind));
}

DWORD WnClass::OnMenuSelect(HWND view, WPARAM wp, LPARAM lp) {
  const UINT item = LOWORD(wp), flags = HIWORD(wp);
  HMENU menu = reinterpret_cast<HMENU>(lp);
  DWORD context = 0;
  // Windows reports a closed menu with flags 0xFFFF and no menu handle.
  if (flags == 0xFFFF && !menu) {
    context = 0;  // the menu closed
  } else if (!(flags & MF_POPUP)) {
    // For a plain item the command id itself serves as the help context.
    context = item;
  } else {
    const int kind = WcKindOf(view);
    HMENU bar = KindMenu(kind);
    // For a popup the low word is its position, which matches the table only in the kind's own
    // bar; popups elsewhere get the standard context.
    context = bar && menu == bar ? PopupHelpContext(kind, static_cast<int>(item)) : kWcStandardMenuContext;
  }
  Help::SetMenuItem(context);
  return context;
}

DWORD WnClass::LastHelpContext() { return g_wcHelpContext; }

// ---- The six list kinds ----

std::string ListViews::Title(int kind) {
  switch (kind) {
    case kKindAssembly:
      return "Assembly";
    case kKindBreakpoint:
      return "Breakpoint";
    case kKindCall:
      return "Call";
    case kKindData:
      return "Data / Object";
    case kKindInspector:
      return "Inspector";
    case kKindWatch:
      return "Watch";
    case kKindProcedure:
      return "Function";
    case kKindRegister:
      return "Register";
    case kKindSpy:
      return "Spy";
    case kKindLog:
      return "Log";
    case kKindThread:
      return "Thread";
    default:
      return "";
  }
}

std::string ListViews::MenuBase(int kind, bool cppEdition) {
  switch (kind) {
    case kKindBreakpoint:
      return cppEdition ? "Breakpoint" : "BreakpointJava";
    case kKindCall:
      return cppEdition ? "Call" : "CallJava";
    case kKindData:
      return cppEdition ? "Data / Object" : "DataJava";
    case kKindInspector:
      return cppEdition ? "Inspector" : "InspectorJava";
    case kKindThread:
      return cppEdition ? "Thread" : "ThreadJava";
    default:
      return Title(kind);
  }
}

std::string ListViews::PopupName(int kind, bool javaMenus) {
  switch (kind) {
    case kKindAssembly:
      return "RightPopAssembly";
    case kKindWatch:
      return "RightPopWatch";
    case kKindBreakpoint:
    case kKindCall:
    case kKindData:
    case kKindInspector:
    case kKindThread: {
      std::string base = Title(kind);
      // The title "Data / Object" cannot serve as a resource name; the result is RightPopData or
      // RightPopDataJava.
      if (kind == kKindData) base = "Data";
      return "RightPop" + base + (javaMenus ? "Java" : "");
    }
    case kKindProcedure:
    case kKindRegister:
    case kKindSpy:
      return "RightPop" + Title(kind);
    default:
      return "";  // the log view has no pop-up
  }
}

void ListViews::TrackRightPopup(HWND view, POINT client, const std::string& name) {
  // The line under the mouse is selected first (the strips above the text keep their own clicks).
  const LPARAM at = MAKELPARAM(client.x, client.y);
  // The click is sent, not posted, so the selection is made before the pop-up opens.
  if (client.y >= ViewPaint::kLayoutHeight + 12) {
    SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(view, WM_LBUTTONUP, 0, at);
  }
  // The pop-up is the first submenu of the loaded bar, so destroying the bar frees both.
  HMENU bar = LoadMenuA(g_wcInstance ? g_wcInstance : GetModuleHandleA(nullptr), name.c_str());
  HMENU popup = bar ? GetSubMenu(bar, 0) : nullptr;
  if (!popup) {
    if (bar) DestroyMenu(bar);
    return;
  }
  // The widest item (at most 36 characters) measured in the main window's text mapping.
  int widest = 0;
  HWND main = WnClass::MainWindow();
  HDC dc = GetDC(main);
  const int oldMode = SetMapMode(dc, MM_TEXT);
  for (int i = 0; i < GetMenuItemCount(popup); ++i) {
    char text[64] = {};
    // The limit of 37 includes the ending null, which leaves 36 characters.
    const int n = GetMenuStringA(popup, static_cast<UINT>(i), text, 37, MF_BYPOSITION);
    SIZE size{};
    if (n > 0 && GetTextExtentPoint32A(dc, text, n, &size)) widest = std::max(widest, static_cast<int>(size.cx));
  }
  SetMapMode(dc, oldMode);
  ReleaseDC(main, dc);
  POINT screen = client;
  ClientToScreen(view, &screen);
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  UINT align = TPM_LEFTALIGN;
  int x;
  // With a widest item of 100 on a screen of 1024, a click at 500 opens the menu centred from x
  // 450; at 950 it would not fit, so it is right-aligned at 1000.
  if (screen.x + widest + 4 < screenWidth) {
    x = std::max(3, screen.x - widest / 2);
  } else {
    align = TPM_RIGHTALIGN;
    x = std::min(screen.x + widest / 2, screenWidth - 3);
  }
  // The call returns once the menu has closed, so the bar can go next; the chosen command reaches
  // the view as WM_COMMAND.
  TrackPopupMenu(popup, align | TPM_RIGHTBUTTON, x, screen.y, 0, view, nullptr);
  DestroyMenu(bar);
}

HWND ListViews::Create(int kind, ViewPlacement* placement) {
  const ViewFlags& f = WnClass::Flags();
  // The Java variant of the menu while the project manager asks for Java menus (a Java project is
  // open), and in an edition without the C and C++ debugger.
  HWND hwnd = WnClass::CreateViewWindow(kind, MenuBase(kind, f.cppEdition && !f.useJavaMenus), Title(kind), placement,
                                        KindProc);
  if (hwnd && kind == kKindSpy) {
    SpyWin::SetWindow(hwnd);
    // The menu exists only after the window was created, since WM_CREATE loads it.
    SpyWin::CheckMenu(WnClass::KindMenu(kind));
  }
  if (hwnd && kind == kKindWatch)
    if (HMENU menu = WnClass::KindMenu(kind))
      for (UINT id : {19701u, 19702u, 19703u}) EnableMenuItem(menu, id, MF_BYCOMMAND | MF_GRAYED);
  return hwnd;
}

namespace {

ViewCmds::Conditions LvConditions(HWND hwnd) {
  const ViewFlags& f = WnClass::Flags();
  ViewCmds::Conditions c;
  c.programLoaded = f.programLoaded;
  c.commandMode = f.commandMode;
  c.debugMode = f.debugMode;
  c.javaBrowse = f.javaBrowse;
  ViewRec* own = ViewKinds::GetViewRec(hwnd);
  // A window without a record counts as kind 0.
  int kind = own ? own->kind : 0;
  // Data and inspector commands look at the view's own record, the others at the kind's first.
  ViewRec* rec = (kind == kKindData || kind == kKindInspector) ? own : ViewKinds::FirstOfKind(kind);
  c.kindLive = ViewKinds::IsLive(rec);
  return c;
}

}  // namespace

LRESULT CALLBACK ListViews::KindProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  const int kind = static_cast<int>(GetWindowWord(hwnd, 0));
  // Drag and drop sees the message before the rest and can end it with its own answer.
  if (LRESULT r = 0; DragDrop::KindMouse(hwnd, msg, wp, lp, &r)) return r;
  switch (msg) {
    case WM_COMMAND: {
      // In help mode the common procedure takes the command and shows its help.
      if (WnClass::Flags().helpMode) break;
      UINT id = LOWORD(wp);
      ViewCmds::Outcome o = ViewCmds::Route(kind, id, LvConditions(hwnd));
      // A command that Execute does not handle goes on to the common procedure, which may pass it
      // to the main window.
      if (ViewCmds::Execute(o, id, WnClass::KindMenu(kind), GetWindow(hwnd, GW_OWNER))) {
        if (kind == kKindSpy) SpyWin::CheckMenu(WnClass::KindMenu(kind));
        return 0;
      }
      break;
    }
    case SpyHooks::kRecorded:
      if (kind != kKindSpy) break;
      SpyWin::OnRecorded(hwnd);
      return 0;
    case WM_DESTROY:
      // The spy module must not keep the handle of a window that is going away.
      if (kind == kKindSpy) SpyWin::SetWindow(nullptr);
      break;
    case WM_RBUTTONDOWN: {
      const std::string name = PopupName(kind, WnClass::Flags().useJavaMenus);
      if (!name.empty()) TrackRightPopup(hwnd, POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))}, name);
      break;
    }
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: {
      // A right double click means something only in the data and inspector views.
      if (msg == WM_RBUTTONDBLCLK && kind != kKindData && kind != kKindInspector) break;
      // A double click in the strips belongs to them.
      if (static_cast<short>(HIWORD(lp)) < ViewPaint::kLayoutHeight + 11) break;
      ViewCmds::Outcome o = ViewCmds::RouteDoubleClick(kind, msg == WM_RBUTTONDBLCLK, LvConditions(hwnd));
      if (ViewCmds::Execute(o, 0, nullptr, nullptr)) return 0;
      break;
    }
    default:
      break;
  }
  return WnClass::WndProc(hwnd, msg, wp, lp);
}

}  // namespace atrium
