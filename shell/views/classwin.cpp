// The class browser (see classwin.h).
#include "classwin.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

#include "childwin.h"
#include "classlines.h"
#include "colors.h"
#include "dragdrop.h"
#include "exprprompt.h"
#include "viewcmds.h"
#include "viewcmdtable.h"
#include "viewmenu.h"
#include "viewpaint.h"
#include "wnclass.h"
#include "workspace_sets.h"

#include "atrium/standin.h"

namespace atrium::ClassWin {
namespace {

// Shows a class browser: a sorted list of class names on the left, a hierarchy pane on the right
// and a movable splitter between them, with names and lines coming from ClassLines. Choosing a
// name copies it to a shared buffer and runs command 199, which builds the lines the pane paints;
// 201 opens a method's source and 202 toggles a node. The window procedures share g_cw, so one
// browser exists at a time. RegisterClasses must run before CreateBrowser, since it supplies the
// instance and the list's base procedure, and ModuleInit must have installed the commands before
// they are run.
constexpr int kCwBitmaps = 8;
// The order is fixed by BitmapIndex, which returns 2 * group + open: group 2 when open gives 5,
// "CLASOPEN".
const char* const kCwBitmapNames[kCwBitmaps] = {"DATACLOS", "DATAOPEN", "METHCLOS", "METHOPEN",
                                                "CLASCLOS", "CLASOPEN", "VCLACLOS", "VCLAOPEN"};
constexpr DWORD kCwHelp = 100002;
// kCwFindBytes leaves out the terminator, so the buffers that hold a name are one byte longer.
constexpr int kCwPrompt = 43, kCwFindBytes = 256;

// The hierarchy pane's state.
struct CwPane {
  // Lines and columns count from 1; selected is 0 when no line is chosen.
  int selected = 0, top = 1, firstColumn = 1, lastVisible = 0;
  // A maximum of 1 means there is nothing to scroll. The width and height are the pane's client
  // size in pixels.
  int hMax = 1, vMax = 1, width = 0, height = 0;
  int lineHeight = 20, charHeight = 16, charWidth = 8;
  // Set by a button press and cleared by the first move or the release, so one press starts at
  // most one drag.
  bool armed = false;
};

// The window handles are valid from WM_CREATE to WM_NCDESTROY and null otherwise. The splitter,
// bitmaps and list procedure outlast the window and serve the next one.
struct CwState {
  HINSTANCE instance = nullptr;
  HWND browser = nullptr, names = nullptr, list = nullptr, hierarchy = nullptr;
  // Borrowed from CreateBrowser's caller and written on moves and resizes, so it has to live as
  // long as the window.
  ViewPlacement* placement = nullptr;
  int splitter = kDefaultSplitter;
  int clientWidth = 0;
  // True from creation until the first frame paint of the visible browser, which is when the panes
  // are brought up to date.
  bool firstPaint = false;
  CwPane pane;
  std::string findText, shown;
  char nameBuffer[kCwFindBytes + 1] = {};
  HBITMAP bitmaps[kCwBitmaps] = {};
  WNDPROC listBase = nullptr;
  // The splitter drag: active, the line's last allowed x (browser client) and whether it is drawn.
  bool splitting = false, lineDrawn = false;
  int lineX = 0;
};
CwState g_cw;

void CwOpenSourceLogged(const char* file, HWND target, int line) {
  standin::Log("classwin", "open source \"%s\" line %d target %p", file, line, static_cast<void*>(target));
}
void CwDisplayRequestLogged(int message) { standin::Log("classwin", "display request %d", message); }
Peers g_cwPeers{CwOpenSourceLogged, CwDisplayRequestLogged};

int CwHeader() { return ViewPaint::kLayoutHeight; }

bool CwActive() {
  const ViewFlags& f = WnClass::Flags();
  return f.debugMode || f.projectOpen;
}

// Returns true when the key was used up. Shift+F1 turns help mode on and Escape turns it off; in
// help mode plain F1 asks for topic 0xFFFF and Shift+F1 for the class topic.
bool CwHelpKey(UINT vk) {
  ViewFlags& f = WnClass::Flags();
  if (vk == VK_ESCAPE && f.helpMode) {
    f.helpMode = false;
    return true;
  }
  if (vk != VK_F1 && vk != VK_HELP) return false;
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  if (!shift)
    WnClass::ShowHelp(f.helpMode ? 0xFFFF : kCwHelp);
  else if (f.helpMode)
    WnClass::ShowHelp(kCwHelp);
  else
    f.helpMode = true;
  return true;
}

// The splitter lives in the class-information entry of the current workspace.
Workspace::WindowEntry* CwSplitterEntry() {
  // The entry can be null, so both users of it check before touching classValue.
  return Workspace::Entry(Workspace::CurrentNumber(), Workspace::kKindClassInfo, 0);
}
void CwStoreSplitter() {
  if (Workspace::WindowEntry* e = CwSplitterEntry()) e->classValue = static_cast<uint16_t>(g_cw.splitter);
}

// Measures with the browser's font and stores the sizes that painting, hit testing and scrolling
// share. It has to run again after a font change, before the ranges are recomputed.
void CwLineMetrics() {
  HWND h = g_cw.hierarchy ? g_cw.hierarchy : g_cw.browser;
  const ViewPaint::FontMetrics m = ViewPaint::MetricsOf(g_cw.browser);
  HDC dc = GetDC(h);
  HGDIOBJ old = m.font ? SelectObject(dc, m.font) : nullptr;
  SIZE size{};
  GetTextExtentPoint32A(dc, "D", 1, &size);  // the height of "DUMMYSTR"'s first character
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  // The old font goes back before the device context is released, because the view's font belongs
  // to the view.
  if (old) SelectObject(dc, old);
  ReleaseDC(h, dc);
  g_cw.pane.charHeight = static_cast<int>(size.cy);
  g_cw.pane.lineHeight = LineHeight(static_cast<int>(size.cy));
  // The fallback of 8 keeps the column arithmetic on a positive width.
  g_cw.pane.charWidth = tm.tmAveCharWidth > 0 ? static_cast<int>(tm.tmAveCharWidth) : 8;
}

// The last line the pane shows (top + the lines that fit + 1, at most the line count).
int CwLastVisible() {
  // With top 1, height 110 and line height 20 this is 1 + 5 + 1 = 7, so the partly visible sixth
  // row is painted too.
  const CwPane& p = g_cw.pane;
  return std::min(ClassLines::LineCount(), p.top + (p.lineHeight ? p.height / p.lineHeight : 0) + 1);
}

// A maximum of 1 takes the bar out of view.
void CwSetBar(HWND h, int bar, int maximum, int position) {
  ShowScrollBar(h, bar, maximum != 1);
  if (maximum == 1) return;
  // The range is set without a redraw because SetScrollPos redraws the bar once with both values.
  SetScrollRange(h, bar, 1, maximum, FALSE);
  SetScrollPos(h, bar, position, TRUE);
}

// Call it after a change to the line count, top line, pane size or font metrics. lastVisible comes
// first because VerticalMax reads it.
void CwScrollRanges() {
  HWND h = g_cw.hierarchy;
  if (!h) return;
  CwPane& p = g_cw.pane;
  p.lastVisible = CwLastVisible();
  p.hMax = HorizontalMax(ClassLines::LongestLine(), p.width, p.charWidth);
  p.vMax = VerticalMax(ClassLines::LineCount(), p.height, p.lineHeight, p.top, p.lastVisible);
  // Showing or hiding a bar changes the client area, so WM_SIZE can re-enter this function here
  // and update the pane's size and maxima before the vertical bar is set.
  CwSetBar(h, SB_HORZ, p.hMax, p.firstColumn);
  CwSetBar(h, SB_VERT, p.vMax, p.top);
}

// Changes the state only; the bars and pixels follow when the caller runs CwScrollRanges or
// CwRepaintHierarchy.
void CwResetScroll() {
  g_cw.pane.top = 1;
  g_cw.pane.firstColumn = 1;
}

// The repaint is forced at once and refreshes lastVisible; the ranges then follow the current line
// count.
void CwRepaintHierarchy() {
  if (!g_cw.hierarchy) return;
  InvalidateRect(g_cw.hierarchy, nullptr, TRUE);
  UpdateWindow(g_cw.hierarchy);
  CwScrollRanges();
}

// The list sorts its strings, so an item's index there need not match its place in ClassNames and
// lookups go by text.
void CwFillList() {
  if (!g_cw.list) return;
  SendMessageA(g_cw.list, LB_RESETCONTENT, 0, 0);
  for (const std::string& n : ClassLines::ClassNames())
    SendMessageA(g_cw.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
}

// Posted rather than sent, so the current handler finishes first. The coordinates do not matter:
// the list's handler reads the current selection, which the caller must have set.
void CwPostListDoubleClick() {
  if (g_cw.list) PostMessageA(g_cw.list, WM_LBUTTONDBLCLK, 0, MAKELPARAM(0, 0));
}

void CwLayout() {
  if (!g_cw.browser) return;
  RECT c;
  GetClientRect(g_cw.browser, &c);
  const int header = CwHeader();
  const int height = std::max(0, static_cast<int>(c.bottom) - header - 11);
  // Starting at -1 with a width of splitter + 1 puts the left border out of sight and the right
  // edge exactly on the splitter: a splitter of 150 covers -1 to 150.
  if (g_cw.names) MoveWindow(g_cw.names, -1, header + 11, g_cw.splitter + 1, height, TRUE);
  if (g_cw.list) MoveWindow(g_cw.list, -1, header + 11, g_cw.splitter + 1, height, TRUE);
  // A browser narrower than the splitter or shorter than its header gives a size of 0 instead of a
  // negative one.
  if (g_cw.hierarchy)
    MoveWindow(g_cw.hierarchy, g_cw.splitter, header + 12, std::max(0, static_cast<int>(c.right) - g_cw.splitter),
               std::max(0, static_cast<int>(c.bottom) - header - 12), TRUE);
}

// ---- The hierarchy pane ----

void CwPaintPane(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT c;
  GetClientRect(h, &c);
  HBRUSH back = CreateSolidBrush(Colors::Get(5));
  // The background is filled here because WM_ERASEBKGND reports the erase as done without drawing.
  FillRect(dc, &c, back);
  DeleteObject(back);
  const ViewFlags& f = WnClass::Flags();
  // With no program loaded or no live lines, the pane shows just its background.
  if (!IsIconic(g_cw.browser) && f.programLoaded && ClassLines::Live()) {
    const ViewPaint::FontMetrics m = ViewPaint::MetricsOf(g_cw.browser);
    HGDIOBJ oldFont = m.font ? SelectObject(dc, m.font) : nullptr;
    CwPane& p = g_cw.pane;
    p.lastVisible = CwLastVisible();
    HDC mem = CreateCompatibleDC(dc);
    // Carries the last bitmap down the loop, so a member kind without its own picture takes the
    // one above it. A type 2 line yields -1 and leaves the carried value alone.
    int bitmap = 0;
    for (int n = p.top; n <= p.lastVisible; ++n) {
      const Line line = ParseLine(ClassLines::LineText(n), bitmap);
      if (line.bitmap >= 0) bitmap = line.bitmap;
      const int x = LineX(line.level, p.firstColumn, p.charWidth);
      const int y = (n - p.top) * p.lineHeight;
      if (line.type != 2 && g_cw.bitmaps[bitmap]) {
        HGDIOBJ old = SelectObject(mem, g_cw.bitmaps[bitmap]);
        // The 16 pixel picture is centred in the row: a line height of 20 puts it 2 pixels down.
        BitBlt(dc, x, y + (p.lineHeight - 16) / 2, 19, 16, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
      }
      // The row height includes 4 pixels of spacing, taken off before centring: height 20 with
      // text 12 high starts 2 pixels down.
      const int ty = y + (p.lineHeight - p.charHeight - 4) / 2;
      SIZE size{};
      GetTextExtentPoint32A(dc, line.text.c_str(), static_cast<int>(line.text.size()), &size);
      if (n == p.selected) {
        // The highlight extends 4 pixels beyond the text on both sides, so it starts at x + 25
        // while the text stays at x + 29, as in unselected rows.
        RECT r{x + 25, y, x + 29 + static_cast<int>(size.cx) + 4, y + p.lineHeight};
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, RGB(0, 0, 0));
        SetTextColor(dc, RGB(255, 255, 255));
        ExtTextOutA(dc, x + 29, ty, ETO_OPAQUE, &r, line.text.c_str(), static_cast<UINT>(line.text.size()), nullptr);
      } else {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, Colors::Get(8));
        TextOutA(dc, x + 29, ty, line.text.c_str(), static_cast<int>(line.text.size()));
      }
    }
    DeleteDC(mem);
    if (oldFont) SelectObject(dc, oldFont);
  }
  EndPaint(h, &ps);
}

// Moves the pane to a new top line, limited to 1..vMax as last computed by CwScrollRanges. Bar
// messages and keyboard selection both end up here, so the limits live in one place.
void CwScrollTo(int top) {
  CwPane& p = g_cw.pane;
  top = std::clamp(top, 1, std::max(1, p.vMax));
  const int move = top - p.top;
  if (move == 0) return;
  const int page = p.lineHeight ? p.height / p.lineHeight : 1;
  // The new top must be stored before UpdateWindow, since the paint works out its rows from it.
  p.top = top;
  // A short move shifts the pixels and repaints the uncovered strip; a page or more leaves nothing
  // to reuse, so the whole pane is redrawn.
  if (std::abs(move) < page)
    ScrollWindow(g_cw.hierarchy, 0, -move * p.lineHeight, nullptr, nullptr);
  else
    InvalidateRect(g_cw.hierarchy, nullptr, TRUE);
  UpdateWindow(g_cw.hierarchy);
  CwScrollRanges();
}

void CwSelect(int line) {
  CwPane& p = g_cw.pane;
  const int count = ClassLines::LineCount();
  // Out-of-range lines are ignored, so Down on the last line keeps the selection and an empty
  // hierarchy selects nothing.
  if (line < 1 || line > count) return;
  p.selected = line;
  const int page = std::max(1, p.lineHeight ? p.height / p.lineHeight : 1);
  if (line < p.top)
    CwScrollTo(line);
  else if (line >= p.top + page)
    CwScrollTo(line - page + 1);
  // The whole pane is redrawn even without a scroll, because the previous line has to lose its
  // highlight.
  InvalidateRect(g_cw.hierarchy, nullptr, TRUE);
  UpdateWindow(g_cw.hierarchy);
}

void CwDoubleClickLine(int line) {
  if (line < 1 || line > ClassLines::LineCount()) return;
  // Must come before the commands, which take no arguments and read the selected line from the
  // pane.
  g_cw.pane.selected = line;
  if (ClassLines::LineNodeType(line) == ClassLines::kNodeMember) {
    ViewCmdTable::Run(201);
    return;
  }
  ViewCmdTable::Run(202);
  // Toggling a node can change the number of lines, so the ranges are recomputed along with the
  // repaint.
  CwRepaintHierarchy();
}

// With top 3 and height 20, y 45 gives 45 / 20 + 3 = 5. The result can lie past the last line, so
// callers check it against LineCount.
int CwLineAt(int y) { return g_cw.pane.lineHeight ? y / g_cw.pane.lineHeight + g_cw.pane.top : 0; }

LRESULT CALLBACK CwPaneProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  CwPane& p = g_cw.pane;
  const ViewFlags& f = WnClass::Flags();
  switch (msg) {
    case WM_PAINT:
      CwPaintPane(h);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN: {
      if (f.helpMode) {
        WnClass::ShowHelp(kCwHelp);
        return 0;
      }
      // The browser takes the focus, not the pane, because the arrow, page and Return keys are
      // handled in its procedure.
      SetFocus(g_cw.browser);
      if (ClassLines::Live() && f.programLoaded && CwActive()) {
        // The cast keeps the sign, since a captured mouse can report positions above or left of
        // the window.
        const int line = CwLineAt(static_cast<short>(HIWORD(lp)));
        if (line >= 1 && line <= ClassLines::LineCount()) {
          p.selected = line;
          InvalidateRect(h, nullptr, TRUE);
          UpdateWindow(h);
        }
        // Armed even when the press missed the lines; the first move checks the line again before
        // a drag begins.
        p.armed = true;
        SetCapture(h);
      }
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (p.armed) {
        ReleaseCapture();
        const int line = CwLineAt(static_cast<short>(HIWORD(lp)));
        if (line >= 1 && line <= ClassLines::LineCount()) {
          // The drag's y rule is the views' own: the pane lies below the browser's header.
          DragDrop::Begin(g_cw.browser, CwHeader() + 13 + static_cast<short>(HIWORD(lp)));
          // Capture was given up before Begin and is taken again so that later moves and the
          // button release still reach the pane.
          SetCapture(h);
        }
        p.armed = false;
      }
      // The drag's positions are the browser's (its source window).
      POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      MapWindowPoints(h, g_cw.browser, &pt, 1);
      DragDrop::Track(pt.x, pt.y);
      return 0;
    }
    case WM_LBUTTONUP:
      p.armed = false;
      ReleaseCapture();
      DragDrop::End();
      return 0;
    case WM_LBUTTONDBLCLK: {
      if (!f.programLoaded || !CwActive()) return 0;
      CwDoubleClickLine(CwLineAt(static_cast<short>(HIWORD(lp))));
      return 0;
    }
    case WM_HSCROLL: {
      int move = 0;
      switch (LOWORD(wp)) {
        case SB_LINELEFT: move = -1; break;
        case SB_LINERIGHT: move = 1; break;
        case SB_PAGELEFT: move = -5; break;
        case SB_PAGERIGHT: move = 5; break;
        // The tracked position is turned into a distance so that it passes through the same limits
        // as the other moves.
        case SB_THUMBTRACK: move = static_cast<short>(HIWORD(wp)) - p.firstColumn; break;
        // Tracking has already scrolled the pane, so the release only sets the thumb on the
        // current column.
        case SB_THUMBPOSITION: SetScrollPos(h, SB_HORZ, p.firstColumn, TRUE); return 0;
        default: return 0;
      }
      const int column = std::clamp(p.firstColumn + move, 1, std::max(1, p.hMax));
      // The distance is worked out again after limiting, so the pixels moved match the columns:
      // from column 3 a page left of 5 stops at 1 and moves by 2.
      move = column - p.firstColumn;
      if (move == 0) return 0;
      p.firstColumn = column;
      ScrollWindow(h, -move * p.charWidth, 0, nullptr, nullptr);
      SetScrollPos(h, SB_HORZ, p.firstColumn, TRUE);
      UpdateWindow(h);
      return 0;
    }
    case WM_VSCROLL: {
      const int page = std::max(1, p.lineHeight ? p.height / p.lineHeight : 1);
      switch (LOWORD(wp)) {
        case SB_LINEUP: CwScrollTo(p.top - 1); break;
        case SB_LINEDOWN: CwScrollTo(p.top + 1); break;
        case SB_PAGEUP: CwScrollTo(p.top - page); break;
        case SB_PAGEDOWN: CwScrollTo(p.top + page); break;
        case SB_THUMBTRACK: CwScrollTo(static_cast<short>(HIWORD(wp))); break;
        case SB_TOP: CwScrollTo(1); break;
        default: break;
      }
      return 0;
    }
    case WM_SIZE:
      // These sizes feed both maxima, so they are stored before the ranges are computed.
      p.width = LOWORD(lp);
      p.height = HIWORD(lp);
      CwScrollRanges();
      return 0;
    default:
      break;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

// ---- The names window and the list ----

LRESULT CALLBACK CwNamesProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Commands and private messages that reach the names window are passed to the list, which
  // occupies the same rectangle.
  if ((msg == WM_COMMAND || msg >= WM_USER) && g_cw.list) SendMessageA(g_cw.list, msg, wp, lp);
  return DefWindowProcA(h, msg, wp, lp);
}

// The size corner where the list's scroll bars meet, in the list's client coordinates.
bool CwInCorner(HWND list, POINT screen) {
  POINT pt = screen;
  ScreenToClient(list, &pt);
  RECT c;
  GetClientRect(list, &c);
  return pt.x >= c.right && pt.y >= c.bottom;
}

// DrawFocusRect inverts the pixels, so drawing twice at the same x removes the line; lineDrawn
// tracks which state the screen is in.
void CwDrawSplitLine(int x) {
  if (!g_cw.browser) return;
  RECT c;
  GetClientRect(g_cw.browser, &c);
  POINT origin{0, 0};
  ClientToScreen(g_cw.browser, &origin);
  HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  if (!dc) return;
  // The line is drawn on the screen itself so that it crosses the child windows, and the clip
  // keeps it inside the browser's client area.
  IntersectClipRect(dc, origin.x, origin.y, origin.x + c.right, origin.y + c.bottom);
  RECT line{origin.x + x - 1, origin.y + CwHeader() + 11, origin.x + x + 1, origin.y + c.bottom};
  DrawFocusRect(dc, &line);
  DeleteDC(dc);
}

void CwSplitMove(HWND list, LPARAM lp) {
  POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
  MapWindowPoints(list, g_cw.browser, &pt, 1);
  RECT c;
  GetClientRect(g_cw.browser, &c);
  const int x = DragSplitter(pt.x, c.right, g_cw.lineX);
  // Drawing again at an unchanged x would erase the line, so nothing is done.
  if (g_cw.lineDrawn && x == g_cw.lineX) return;
  if (g_cw.lineDrawn) CwDrawSplitLine(g_cw.lineX);
  g_cw.lineX = x;
  CwDrawSplitLine(x);
  g_cw.lineDrawn = true;
}

void CwSplitEnd() {
  // The line is erased before CwLayout moves the panes; otherwise the second inversion would fall
  // on different pixels and leave marks.
  if (g_cw.lineDrawn) CwDrawSplitLine(g_cw.lineX);
  g_cw.lineDrawn = false;
  g_cw.splitting = false;
  ReleaseCapture();
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  // lineX began at the old splitter and took only allowed positions, so a click without a move
  // changes nothing.
  g_cw.splitter = g_cw.lineX;
  CwStoreSplitter();
  CwLayout();
}

void CwListDoubleClick() {
  LRESULT sel = SendMessageA(g_cw.list, LB_GETCURSEL, 0, 0);
  if (sel == LB_ERR) return;
  char name[kCwFindBytes + 1] = {};
  // LB_GETTEXT copies without a limit, so the length is checked first; a name over 256 bytes is
  // not opened.
  if (SendMessageA(g_cw.list, LB_GETTEXTLEN, static_cast<WPARAM>(sel), 0) > kCwFindBytes) return;
  SendMessageA(g_cw.list, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(name));
  // Command 199 reads the name from this buffer, so it is filled before the command runs.
  std::snprintf(g_cw.nameBuffer, sizeof g_cw.nameBuffer, "%s", name);
  ViewCmdTable::Run(199);
  g_cw.shown = ClassLines::ShownClass();
  CwResetScroll();
  // Line numbers belong to the previous hierarchy, so the selection is dropped before the new one
  // is painted.
  g_cw.pane.selected = 0;
  CwRepaintHierarchy();
}

LRESULT CALLBACK CwListProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ViewFlags& f = WnClass::Flags();
  switch (msg) {
    case WM_SETCURSOR:
      if (f.helpMode) {
        SetCursor(LoadCursorA(g_cw.instance, "CHLP"));
        return TRUE;
      }
      break;
    case WM_SYSKEYDOWN:
      // Alt combinations are posted to the browser, so its own handling of system keys applies
      // while the list has the focus.
      if (HIWORD(lp) & KF_ALTDOWN) {
        SetActiveWindow(g_cw.browser);
        PostMessageA(g_cw.browser, msg, wp, lp);
        return 0;
      }
      break;
    case WM_KEYDOWN:
      if (CwHelpKey(static_cast<UINT>(wp))) return 0;
      if (f.programLoaded && CwActive()) {
        if (wp == VK_TAB) {
          SetFocus(g_cw.browser);
          // Arriving by Tab with no selected line picks the top visible one, which gives the arrow
          // keys a starting point.
          if (g_cw.pane.selected == 0 && ClassLines::LineCount() > 0) CwSelect(g_cw.pane.top);
          return 0;
        }
        if (wp == VK_RETURN) {
          CwPostListDoubleClick();
          return 0;
        }
      }
      break;
    case WM_LBUTTONDOWN:
      if (f.helpMode) {
        WnClass::ShowHelp(kCwHelp);
        return 0;
      }
      break;
    case WM_LBUTTONDBLCLK:
      // The press before it selected the entry; a posted double click takes the selection as it is.
      if (CwActive()) {
        CwListDoubleClick();
        return 0;
      }
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
      POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      // Right clicks are handed to the browser in its own coordinates; the list's base procedure
      // then sees them as well.
      MapWindowPoints(h, g_cw.browser, &pt, 1);
      SendMessageA(g_cw.browser, msg, wp, MAKELPARAM(pt.x, pt.y));
      break;
    }
    case WM_NCPAINT: {
      // The base procedure paints the frame first, since it would otherwise paint over the raised
      // corner box drawn below.
      LRESULT r = CallWindowProcA(g_cw.listBase, h, msg, wp, lp);
      RECT w;
      GetWindowRect(h, &w);
      const int sx = GetSystemMetrics(SM_CXVSCROLL), sy = GetSystemMetrics(SM_CYHSCROLL);
      POINT corner{w.right - 2 - sx / 2, w.bottom - 2 - sy / 2};
      // The corner is drawn only when this list is the topmost window at that point.
      if (WindowFromPoint(corner) == h) {
        HDC dc = GetWindowDC(h);
        RECT box{w.right - w.left - 1 - sx + 3, w.bottom - w.top - 1 - sy + 3, w.right - w.left - 1 - 3,
                 w.bottom - w.top - 1 - 3};
        DrawEdge(dc, &box, EDGE_RAISED, BF_RECT | BF_MIDDLE);
        ReleaseDC(h, dc);
      }
      return r;
    }
    case WM_NCLBUTTONDOWN: {
      POINT screen{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      if (CwInCorner(h, screen)) {
        // Capture keeps the moves and the release coming to the list while the mouse is over the
        // other panes.
        SetCapture(h);
        SetCursor(LoadCursorA(nullptr, IDC_SIZEWE));
        g_cw.splitting = true;
        g_cw.lineDrawn = false;
        g_cw.lineX = g_cw.splitter;
        return 0;
      }
      break;
    }
    case WM_MOUSEMOVE:
      if (g_cw.splitting) {
        CwSplitMove(h, lp);
        return 0;
      }
      break;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
      if (g_cw.splitting) {
        CwSplitEnd();
        return 0;
      }
      break;
    default:
      break;
  }
  return CallWindowProcA(g_cw.listBase, h, msg, wp, lp);
}

// ---- The browser ----

void CwFind() {
  std::string answer;
  if (Prompt::Ask(kCwPrompt, g_cw.findText, answer) && !answer.empty()) {
    if (answer.size() > kCwFindBytes) answer.resize(kCwFindBytes);
    g_cw.findText = answer;
    // Matches a prefix without regard to case, and -1 starts at the first item: "str" finds the
    // first name that begins with those letters.
    const LRESULT at = SendMessageA(g_cw.list, LB_FINDSTRING, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(answer.c_str()));
    // On a hit the posted double click later replaces this with the full name of the selected
    // item.
    std::snprintf(g_cw.nameBuffer, sizeof g_cw.nameBuffer, "%s", answer.c_str());
    if (at == LB_ERR) {
      // A name the list does not hold builds no hierarchy: the list's own hit at (0, 0) would
      // show some other class.
      SendMessageA(g_cw.list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
      MessageBeep(MB_OK);
    } else {
      SendMessageA(g_cw.list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
      CwPostListDoubleClick();
    }
  }
  // The focus returns to the list after a cancelled prompt too.
  if (g_cw.list) SetFocus(g_cw.list);
}

void CwBrowserKey(HWND h, UINT vk) {
  const ViewFlags& f = WnClass::Flags();
  if (!f.programLoaded || !CwActive()) return;
  CwPane& p = g_cw.pane;
  switch (vk) {
    case VK_TAB: SetFocus(g_cw.list); break;
    case VK_LEFT: SendMessageA(g_cw.hierarchy, WM_HSCROLL, SB_LINELEFT, 0); break;
    case VK_RIGHT: SendMessageA(g_cw.hierarchy, WM_HSCROLL, SB_LINERIGHT, 0); break;
    case VK_PRIOR: SendMessageA(g_cw.hierarchy, WM_VSCROLL, SB_PAGEUP, 0); break;
    case VK_NEXT: SendMessageA(g_cw.hierarchy, WM_VSCROLL, SB_PAGEDOWN, 0); break;
    case VK_UP: CwSelect(p.selected > 1 ? p.selected - 1 : 1); break;
    case VK_DOWN: CwSelect(p.selected + 1); break;
    case VK_HOME: CwSelect(1); break;
    case VK_RETURN:
      if (p.selected) CwDoubleClickLine(p.selected);
      break;
    default: break;
  }
  (void)h;
}

void CwCreatePanes(HWND h) {
  RECT c;
  GetClientRect(h, &c);
  const int header = CwHeader();
  g_cw.names = CreateWindowExA(0, kNamesClass, "", WS_CHILD, -1, header + 12, g_cw.splitter + 1,
                               std::max(0, static_cast<int>(c.bottom) - header - 11), h, nullptr, g_cw.instance,
                               nullptr);
  if (g_cw.names) {
    SetWindowWord(g_cw.names, 0, kKindNames);
    ViewKinds::CreateView(kKindNames, g_cw.names);
  }
  // LBS_DISABLENOSCROLL disables an unneeded bar instead of removing it, which matters because the
  // splitter is dragged by the corner between the bars.
  g_cw.list = CreateWindowExA(0, kListClass, "",
                              WS_CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_SORT |
                                  LBS_NOINTEGRALHEIGHT | LBS_DISABLENOSCROLL,
                              -1, header + 12, g_cw.splitter + 1, std::max(0, static_cast<int>(c.bottom) - header - 11),
                              h, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), g_cw.instance, nullptr);
  if (g_cw.list) {
    // From here messages reach CwListProc first, which forwards what it does not handle to
    // listBase.
    SetWindowLongPtrA(g_cw.list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CwListProc));
    const ViewPaint::FontMetrics m = ViewPaint::MetricsOf(h);
    if (m.font) SendMessageA(g_cw.list, WM_SETFONT, reinterpret_cast<WPARAM>(m.font), FALSE);
    BringWindowToTop(g_cw.list);
  }
  g_cw.hierarchy = CreateWindowExA(0, kHierarchyClass, "", WS_CHILD | WS_HSCROLL | WS_VSCROLL, g_cw.splitter + 1,
                                   header + 12, std::max(0, static_cast<int>(c.right) - g_cw.splitter),
                                   std::max(0, static_cast<int>(c.bottom) - header - 12), h, nullptr, g_cw.instance,
                                   nullptr);
  // The reset also clears the stored size, so it is read back from the client area before the
  // ranges are computed.
  g_cw.pane = CwPane{};
  if (g_cw.hierarchy) {
    RECT pc;
    GetClientRect(g_cw.hierarchy, &pc);
    g_cw.pane.width = pc.right;
    g_cw.pane.height = pc.bottom;
  }
  CwLineMetrics();
  CwResetScroll();
  CwScrollRanges();
}

LRESULT CALLBACK CwBrowserProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ViewFlags& f = WnClass::Flags();
  switch (msg) {
    case WM_CREATE: {
      // Drawing stays off until the panes exist and is turned on again at the end of this case.
      SendMessageA(h, WM_SETREDRAW, FALSE, 0);
      if (!WnClass::KindAccelerators(kKindBrowser))
        WnClass::SetKindAccelerators(kKindBrowser, LoadAcceleratorsA(g_cw.instance, "MainMenuClass"));
      if (!WnClass::KindMenu(kKindBrowser)) WnClass::SetKindMenu(kKindBrowser, LoadMenuA(g_cw.instance, "MainMenuClass"));
      SetWindowWord(h, 0, kKindBrowser);
      ViewRec* view = ViewKinds::CreateView(kKindBrowser, h);
      view->loaded = f.programLoaded ? 1 : 0;
      view->placement = g_cw.placement;
      // Only empty slots are loaded, so a browser made after DeleteBitmaps gets its pictures again
      // and otherwise the old ones are reused.
      for (int i = 0; i < kCwBitmaps; ++i)
        if (!g_cw.bitmaps[i]) g_cw.bitmaps[i] = LoadBitmapA(g_cw.instance, kCwBitmapNames[i]);
      // Has to be set before CwCreatePanes, where CwLineMetrics uses it to find the font.
      g_cw.browser = h;
      CwCreatePanes(h);
      RECT c;
      GetClientRect(h, &c);
      // Recording the starting width means that a first WM_SIZE with the same width does not scale
      // the stored splitter.
      g_cw.clientWidth = c.right;
      g_cw.findText.clear();
      g_cw.shown.clear();
      g_cw.firstPaint = true;
      SendMessageA(h, WM_SETREDRAW, TRUE, 0);
      return 0;
    }
    case WM_NCPAINT:
      if (g_cw.firstPaint && IsWindowVisible(h)) {
        g_cw.firstPaint = false;
        // The frame is painted first, then the panes are shown and painted in full over it.
        LRESULT r = WnClass::WndProc(h, msg, wp, lp);
        for (HWND child : {g_cw.list, g_cw.hierarchy}) {
          if (!child) continue;
          ShowWindow(child, SW_SHOW);
          InvalidateRect(child, nullptr, TRUE);
          UpdateWindow(child);
        }
        return r;
      }
      break;
    case WM_SHOWWINDOW:
      if (wp && g_cw.firstPaint) {
        // The panes show with the browser (its first frame paint brings them up to date).
        for (HWND child : {g_cw.list, g_cw.hierarchy})
          if (child) ShowWindow(child, SW_SHOW);
      }
      break;
    case WM_MOVE:
    case WM_SIZE: {
      if (f.running || IsIconic(h)) break;
      if (g_cw.placement) {
        RECT r;
        GetWindowRect(h, &r);
        // A maximised window leaves the recorded rectangle alone, so the normal position is kept;
        // the zoomed state is noted separately.
        if (!IsZoomed(h)) {
          g_cw.placement->x = static_cast<int16_t>(r.left);
          g_cw.placement->y = static_cast<int16_t>(r.top);
          g_cw.placement->width = static_cast<int16_t>(r.right - r.left);
          g_cw.placement->height = static_cast<int16_t>(r.bottom - r.top);
        }
        g_cw.placement->zoomed = IsZoomed(h) ? 1 : 0;
      }
      if (msg == WM_SIZE) {
        const int width = LOWORD(lp);
        // The splitter keeps its share of the width, so it is scaled from the old width before
        // that is overwritten.
        if (width != g_cw.clientWidth && g_cw.clientWidth > 0) {
          g_cw.splitter = ScaleSplitter(g_cw.splitter, g_cw.clientWidth, width);
          CwStoreSplitter();
        }
        g_cw.clientWidth = width;
        CwLayout();
      }
      return 0;
    }
    case WM_CLOSE:
      // Closing only hides the window, so its list, hierarchy and selection are still there when
      // it is shown again.
      ShowWindow(h, SW_HIDE);
      return 0;
    case WM_ERASEBKGND: {
      if (IsIconic(h)) return 1;
      if (!f.startingUp) {
        RECT c;
        GetClientRect(h, &c);
        HDC dc = reinterpret_cast<HDC>(wp);
        HBRUSH b = Colors::BackgroundBrush();
        FillRect(dc, &c, b ? b : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ViewPaint::PaintHeader(h, dc);
      }
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      ViewPaint::PaintHeader(h, dc);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_KEYDOWN:
      if (CwHelpKey(static_cast<UINT>(wp))) return 0;
      if (ViewMenu::Key(h, static_cast<UINT>(wp))) return 0;
      CwBrowserKey(h, static_cast<UINT>(wp));
      return 0;
    case WM_COMMAND: {
      const UINT id = LOWORD(wp);
      // In help mode a command of this view shows its help topic instead of running.
      if (f.helpMode && IsCommand(id)) {
        WnClass::ShowHelp(id);
        return 0;
      }
      switch (id) {
        case 18500:
          if (CwActive()) CwFind();
          return 0;
        case 18501:
          CwPostListDoubleClick();
          return 0;
        case 18502:
          ShowSelectExe();
          return 0;
        default:
          break;
      }
      break;
    }
    case WM_CTLCOLORLISTBOX: {
      HDC dc = reinterpret_cast<HDC>(wp);
      SetBkMode(dc, TRANSPARENT);
      SetBkColor(dc, Colors::Get(5));
      SetTextColor(dc, Colors::Get(8));
      HBRUSH b = Colors::BackgroundBrush();
      return reinterpret_cast<LRESULT>(b ? b : GetStockObject(WHITE_BRUSH));
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      return 0;
    case WM_NCDESTROY:
      ViewKinds::Forget(h);
      if (g_cw.names) ViewKinds::Forget(g_cw.names);
      // The children are already destroyed at this point; clearing the handles turns later calls
      // into no-ops and lets CreateBrowser make a new window.
      g_cw.browser = g_cw.names = g_cw.list = g_cw.hierarchy = nullptr;
      g_cw.placement = nullptr;
      break;
    default:
      break;
  }
  return WnClass::WndProc(h, msg, wp, lp);
}

// ---- The view commands ----

// 198: the class of the dropped data item.
void CwShowDroppedClass() {
  std::string name;
  // An item without a class raises display request 86 and leaves the list as it is.
  if (!ClassLines::CurrentItemClass(&name)) {
    g_cwPeers.displayRequest(86);
    return;
  }
  if (!g_cw.list) return;
  // The whole name must match here, unlike the prefix search in CwFind.
  const LRESULT at = SendMessageA(g_cw.list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                  reinterpret_cast<LPARAM>(name.c_str()));
  if (at == LB_ERR) return;
  SendMessageA(g_cw.list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
  CwPostListDoubleClick();
}

// 201: the source of the selected method.
void CwOpenMethodSource() {
  std::string file;
  int line = 0;
  const int result = ClassLines::MethodSource(g_cw.pane.selected, &file, &line);
  // A nonzero result is the number of the message to show, and no source is opened.
  if (result != 0) {
    const std::string text = ClassLines::Message(result);
    MessageBoxA(WnClass::MainWindow(), text.c_str(), "Class", MB_OK | MB_ICONINFORMATION);
    return;
  }
  // The target window is passed only while a drop is in progress; a double click passes null.
  g_cwPeers.openSource(file.c_str(), DragDrop::DropInProgress() ? DragDrop::TargetWindow() : nullptr, line);
}

// Commands are run by number without arguments, so these two pick up their input from the shared
// state.
void CwBuildFromBuffer() { ClassLines::BuildHierarchy(g_cw.nameBuffer); }
void CwToggleSelected() { ClassLines::Toggle(g_cw.pane.selected); }

// The class information's show procedures: the first window of the kind shown normally, brought
// to the top and its kind redrawn.
void CwShowKind(int kind) {
  ViewRec* rec = ViewKinds::FirstOfKind(kind);
  if (!rec || !rec->window) return;
  ShowWindow(rec->window, SW_SHOWNORMAL);
  BringWindowToTop(rec->window);
  for (ViewRec* v = rec; v; v = v->next)
    if (v->window) InvalidateRect(v->window, nullptr, TRUE);
}
void CwShowData() { CwShowKind(5); }
void CwShowSource() { CwShowKind(6); }

// ---- The "Select EXE/DLL" dialog ----

std::string CwModuleName(const std::string& path) {
  size_t slash = path.find_last_of("\\/:");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

void CwTakeModule(HWND dlg) {
  const LRESULT sel = SendDlgItemMessageA(dlg, kListId, LB_GETCURSEL, 0, 0);
  if (sel != LB_ERR) {
    if (g_cw.list) SendMessageA(g_cw.list, LB_RESETCONTENT, 0, 0);
    if (g_cw.hierarchy) InvalidateRect(g_cw.hierarchy, nullptr, TRUE);
    // The item data holds the module's index, which stays right whatever order the list shows. The
    // module must be chosen before Reset rebuilds the names from it.
    ClassLines::UseModule(static_cast<int>(SendDlgItemMessageA(dlg, kListId, LB_GETITEMDATA, sel, 0)));
    Reset();
  }
  // The dialog also closes with IDOK when no module was selected, leaving the browser unchanged.
  EndDialog(dlg, IDOK);
}

INT_PTR CALLBACK CwSelectProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      HWND list = GetDlgItem(dlg, kListId);
      HDC dc = GetDC(list);
      int widest = 0, index = 0;
      for (const std::string& path : ClassLines::DebugModules()) {
        const std::string name = CwModuleName(path);
        const LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        // Stores the position in DebugModules, which CwTakeModule reads back.
        SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(at), index++);
        SIZE size{};
        GetTextExtentPoint32A(dc, name.c_str(), static_cast<int>(name.size()), &size);
        widest = std::max(widest, static_cast<int>(size.cx));
      }
      ReleaseDC(list, dc);
      SendMessageA(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest), 0);
      SendMessageA(list, LB_SETCURSEL, 0, 0);
      // Centred on the main window.
      RECT m, d;
      if (HWND main = WnClass::MainWindow(); main && GetWindowRect(main, &m) && GetWindowRect(dlg, &d))
        SetWindowPos(dlg, nullptr, (m.left + m.right - (d.right - d.left)) / 2, (m.top + m.bottom - (d.bottom - d.top)) / 2,
                     0, 0, SWP_NOSIZE | SWP_NOZORDER);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK || (LOWORD(wp) == kListId && HIWORD(wp) == LBN_DBLCLK)) {
        CwTakeModule(dlg);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

// ---- What the window computes ----

int BitmapIndex(int memberKind, int open, int previous) {
  // The listed kinds fall into four groups of a closed and an open picture: kind 4 open gives 2 *
  // 1 + 1 = 3. Other kinds return the previous index.
  int k;
  switch (memberKind) {
    case 2: case 3: case 7: case 8: k = 0; break;
    case 4: case 5: case 9: case 10: k = 1; break;
    case 6: case 12: k = 2; break;
    case 13: case 14: k = 3; break;
    default: return previous;
  }
  return 2 * k + (open ? 1 : 0);
}

Line ParseLine(const std::string& text, int previous) {
  Line l;
  // The leading characters are numbers with 32 added, and a missing one reads as 0. For "!#!
  // $Name" this gives level 1, type 3, open, member kind 4 and the text "Name", hence bitmap 3.
  const auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) - 32 : 0; };
  l.level = byte(0);
  l.type = byte(1);
  // Type 2 lines have a shorter prefix, so their text starts at index 3, and -1 tells the painter
  // they carry no picture.
  if (l.type == 2) {
    l.text = text.size() > 3 ? text.substr(3) : std::string();
    l.bitmap = -1;
    return l;
  }
  l.open = byte(2) ? 1 : 0;
  l.memberKind = byte(4);
  l.text = text.size() > 5 ? text.substr(5) : std::string();
  l.bitmap = BitmapIndex(l.memberKind, l.open, previous);
  return l;
}

// A row is at least as high as the 16 pixel picture, plus 4 for spacing: text 12 high gives 20,
// text 24 high gives 28.
int LineHeight(int textHeight) { return std::max(textHeight, 16) + 4; }

// With a character width of 8, level 2 starts at 35 when the first column is 1 and at 19 when it
// is 3.
int LineX(int level, int firstColumn, int charWidth) { return 25 * level - 15 - (firstColumn - 1) * charWidth; }

int ScaleSplitter(int splitter, int oldWidth, int newWidth) {
  if (oldWidth <= 0) return splitter;
  const long long n = static_cast<long long>(splitter) * newWidth;
  // Rounds to the nearest pixel in integers: 100 scaled from 300 to 500 is (100000 + 300) / 600 =
  // 167. The 64-bit product keeps the multiplication from overflowing.
  return static_cast<int>((2 * n + oldWidth) / (2LL * oldWidth));
}

int DragSplitter(int mouseX, int clientWidth, int lastAllowed) {
  // Outside the gaps the last allowed position is returned, so the line stops where it was; both
  // limits themselves are allowed.
  if (mouseX < kSplitterLeftGap || mouseX > clientWidth - kSplitterRightGap) return lastAllowed;
  return mouseX;
}

int HorizontalMax(int longestLine, int clientWidth, int charWidth) {
  // A longest line of 100 in 400 pixels at width 8 gives 101 - 50 = 51, the first column from
  // which the line's end is in view. A line that fits gives 1.
  return std::max(1, longestLine + 1 - (charWidth > 0 ? clientWidth / charWidth : 0));
}

int VerticalMax(int lineCount, int clientHeight, int lineHeight, int topLine, int lastVisible) {
  int v = std::max(1, lineCount + 1 - (lineHeight > 0 ? clientHeight / lineHeight : 0));
  // Everything would fit, but the pane is still scrolled down, so the bar has to stay. With 8
  // lines, a page of 10, top 3 and last visible 8, the maximum is 8 + 3 - 8 = 3.
  if (v == 1 && topLine != 1) v = lineCount + topLine - lastVisible;
  return std::max(1, v);
}

// ---- The window ----

Peers DefaultPeers() { return Peers{CwOpenSourceLogged, CwDisplayRequestLogged}; }
// Replaces both functions at once; they are called without a null check, so both must be set.
void SetPeers(const Peers& peers) { g_cwPeers = peers; }

void RegisterClasses(HINSTANCE instance) {
  g_cw.instance = instance;
  WNDCLASSA known{};
  const auto add = [&](const char* name, WNDPROC proc, int extra, bool arrow) {
    // Skipping known classes makes a repeated call harmless.
    if (GetClassInfoA(instance, name, &known)) return;
    WNDCLASSA wc{};
    // Without this style Windows would not send the double-click messages on which the pane's
    // toggling depends.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = extra;
    wc.hInstance = instance;
    wc.hCursor = arrow ? LoadCursorA(nullptr, IDC_ARROW) : nullptr;
    wc.lpszClassName = name;
    RegisterClassA(&wc);
  };
  add(kBrowserClass, CwBrowserProc, 10, true);
  add(kNamesClass, CwNamesProc, 10, false);
  add(kHierarchyClass, CwPaneProc, 0, true);
  WNDCLASSA list{};
  if (!GetClassInfoA(nullptr, "LISTBOX", &list)) return;
  // Taken before the check below, so the base procedure is set even when the list class is already
  // registered.
  g_cw.listBase = list.lpfnWndProc;
  if (!GetClassInfoA(instance, kListClass, &known)) {
    list.hInstance = instance;
    // The copy keeps the system list box's own procedure and window bytes under a new name;
    // CwListProc is put in front of it per window.
    list.lpszClassName = kListClass;
    RegisterClassA(&list);
  }
}

void ModuleInit() {
  ClassLines::SetShowProcs(CwShowData, CwShowSource);
  ViewCmdTable::Install(198, CwShowDroppedClass);
  ViewCmdTable::Install(201, CwOpenMethodSource);
  // The class information's own entries (its module has no row of its own in the chain yet).
  ViewCmdTable::Install(199, CwBuildFromBuffer);
  ViewCmdTable::Install(202, CwToggleSelected);
}

HWND CreateBrowser(ViewPlacement* placement) {
  // A second browser is refused while one exists, because they would share g_cw.
  if (g_cw.browser || !placement) return nullptr;
  // The stored splitter must be in place before creation, since WM_CREATE lays out the panes with
  // it. A stored 0 keeps the current value.
  if (Workspace::WindowEntry* e = CwSplitterEntry(); e && e->classValue > 0) g_cw.splitter = e->classValue;
  ClassLines::SetProgramLoaded(WnClass::Flags().programLoaded);
  // WM_CREATE hands this to the view record while CreateWindowExA is still running, so it is set
  // first and taken back if creation fails.
  g_cw.placement = placement;
  HWND h = CreateWindowExA(0, kBrowserClass, "Class", WnClass::kViewStyle, placement->x, placement->y, placement->width,
                           placement->height, WnClass::MainWindow(), nullptr, g_cw.instance, nullptr);
  if (!h) g_cw.placement = nullptr;
  return h;
}

HWND Browser() { return g_cw.browser; }
HWND List() { return g_cw.list; }
HWND Hierarchy() { return g_cw.hierarchy; }
HWND NamesWindow() { return g_cw.names; }

// The old names and lines go first, then ClassLines rebuilds, and only then is the list refilled
// and the ranges computed from the new counts.
void Reset() {
  if (g_cw.list) SendMessageA(g_cw.list, LB_RESETCONTENT, 0, 0);
  if (g_cw.hierarchy) InvalidateRect(g_cw.hierarchy, nullptr, TRUE);
  ClassLines::SetProgramLoaded(WnClass::Flags().programLoaded);
  ClassLines::ResetView();
  ClassLines::Rebuild();
  g_cw.pane.selected = 0;
  CwResetScroll();
  Refresh(kKindNames);
  CwScrollRanges();
}

void Refresh(int kind) {
  if (kind == kKindNames) {
    ClassLines::SetProgramLoaded(WnClass::Flags().programLoaded);
    // The names are refilled only after a reported change, so an ordinary refresh keeps the list's
    // selection and scroll position.
    if (ClassLines::TakeChanged()) CwFillList();
    return;
  }
  if (!g_cw.hierarchy) return;
  if (CwActive()) {
    // An active browser is repainted at once with new ranges; otherwise the pane is only marked
    // and painted when Windows gets to it.
    CwRepaintHierarchy();
  } else {
    InvalidateRect(g_cw.hierarchy, nullptr, TRUE);
  }
}

void FontChanged() {
  if (!g_cw.browser) return;
  const ViewPaint::FontMetrics m = ViewPaint::MetricsOf(g_cw.browser);
  if (g_cw.list && m.font) {
    SendMessageA(g_cw.list, WM_SETFONT, reinterpret_cast<WPARAM>(m.font), TRUE);
    // Allows for 256 average characters, so a width of 8 gives a scrollable extent of 2048 pixels.
    SendMessageA(g_cw.list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(256 * std::max(1, m.charWidth)), 0);
  }
  // The new metrics must be in place before the repaint, which spaces the rows by them.
  CwLineMetrics();
  CwRepaintHierarchy();
}

void ShowSelectExe() {
  HWND main = WnClass::MainWindow();
  ChildWin::BeginModal(main);
  DialogBoxParamA(g_cw.instance, "CLASSEXE", main, CwSelectProc, 0);
  ChildWin::EndModal();
  ViewMgr::FlushAndUpdate();
}

void DeleteBitmaps() {
  for (HBITMAP& b : g_cw.bitmaps) {
    if (b) DeleteObject(b);
    // An empty slot makes the painter skip the picture and the next WM_CREATE load it again.
    b = nullptr;
  }
}

bool IsCommand(UINT id) { return ViewCmds::InRange(kKindBrowser, id); }

void EnableMenu(bool on) {
  HMENU menu = WnClass::KindMenu(kKindBrowser);
  if (!menu) return;
  for (UINT id : {18500u, 18501u, 18502u}) EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

int Splitter() { return g_cw.splitter; }
int SelectedLine() { return g_cw.pane.selected; }
int TopLine() { return g_cw.pane.top; }
int LineHeightNow() { return g_cw.pane.lineHeight; }
const std::string& FindText() { return g_cw.findText; }
const char* ClassNameBuffer() { return g_cw.nameBuffer; }

}  // namespace atrium::ClassWin
