// The colour panel (see panelwin.h).
#include "panelwin.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphwin.h"
#include "options.h"
#include "viewcmdtable.h"
#include "viewcolours.h"
#include "viewkinds.h"
#include "wnclass.h"

namespace atrium::PanelWin {

// Lets the user edit the colours of the debugger's views as red, green and blue channels and hands
// the results back to the views. Open sizes the entry table, creates the window and loads the
// current colours; scroll messages then change one channel of the selected entry, and PwApply
// writes the changed entries back when a quit command keeps them. All of this works on the single
// g_pw, so there is one panel at a time. RegisterClasses has to run before Open, because it
// registers the window classes and fills the palette copy that PwMatch searches.
const char* const kNames[kEntries] = {
    "Assembly Text",    "Assembly Window",   "Breakpoint Text",  "Breakpoint Window", "Call Text",
    "Call Window",      "Data Text",         "Data Window",      "Graphic Arrays",    "Graphic Arrows",
    "Graphic Boxes",    "Graphic Invalid",   "Graphic Pointers", "Graphic Records",   "Graphic Sets",
    "Graphic Subgraph", "Graphic Values",    "Graphic Window",   "Help Text",         "Help Window",
    "Log Text",         "Log Window",        "Memory Text",      "Memory Window",     "Module Text",
    "Module Window",    "Procedure Text",    "Procedure Window", "Register Text",     "Register Window",
    "Source Text",      "Source Window",     "Spy Text",         "Spy Window",        "Thread Text",
    "Thread Window",    "Watch Text",        "Watch Window"};

namespace {

// The 14 pairs cover 28 of the 38 entries; the other ten, 8 to 17, belong to the graph view.
// PwSampleProc relies on this when it takes an entry that is neither graph nor text for a window
// entry.
struct PwPair {
  int kind, text;
};
// View kinds and their entry pairs (text at the even index, window at the next).
constexpr PwPair kPwPairs[] = {{8, 0},   {14, 2},  {4, 4},   {5, 6},   {13, 18}, {2, 20},  {7, 22},
                               {3, 24},  {10, 26}, {9, 28},  {6, 30},  {17, 32}, {18, 34}, {15, 36}};
constexpr int kPwGraphKind = 24;

// The panel's whole state. The entries are empty while the panel is closed, which PwScroll and
// PwSampleProc test before they index them.
struct PwState {
  HWND panel = nullptr, sample = nullptr, list = nullptr, bars[3] = {};  // red, green, blue
  // The control that last had the focus; WM_ACTIVATE gives it back.
  HWND focus = nullptr;
  std::vector<Entry> entries;
  std::bitset<kEntries> changed;
  int selected = 0;
  int charWidth = 8, lineHeight = 16;
};
PwState g_pw;
bool g_pwRegistered = false;
HPALETTE g_pwPalette = nullptr;
std::array<PALETTEENTRY, 255> g_pwSystem{};
// How many leading entries of g_pwSystem may be searched; with 0, PwMatch takes each colour as
// displayable.
int g_pwSearchable = 0;
WNDPROC g_pwListProc = nullptr, g_pwBarProc = nullptr;
const Entry kPwNone{};

// A record counts only if its window still exists, so a kind whose records have no live window is
// treated as closed.
bool PwOpenKind(int kind) {
  for (ViewRec* rec = ViewKinds::FirstOfKind(kind); rec; rec = rec->next)
    if (rec->window && IsWindow(rec->window)) return true;
  return false;
}

// The nearest displayable colour of an entry's channels.
void PwMatch(Entry& e) {
  const int i = NearestIndex(g_pwSystem.data(), g_pwSearchable, e.red, e.green, e.blue);
  // An index of -1 means there was nothing to search, and the channels are then shown as they are.
  e.shown = i < 0 ? RGB(e.red, e.green, e.blue)
                  : RGB(g_pwSystem[static_cast<size_t>(i)].peRed, g_pwSystem[static_cast<size_t>(i)].peGreen,
                        g_pwSystem[static_cast<size_t>(i)].peBlue);
}

// With a device context the colour is first rounded to what that device can show, so the bars
// start from the rounded channels and not from the colour the view handed over.
void PwStore(int entry, COLORREF colour, HDC dc) {
  const COLORREF c = dc ? GetNearestColor(dc, colour) : colour;
  Entry& e = g_pw.entries[static_cast<size_t>(entry)];
  e.red = GetRValue(c);
  e.green = GetGValue(c);
  e.blue = GetBValue(c);
  PwMatch(e);
}

// Entries of kinds without an open view keep the zeros Open gave them; PwApply tests for an open
// view again before it writes a pair.
void PwLoad() {
  HDC dc = GetDC(nullptr);
  // The palette must be selected and realized before PwStore calls GetNearestColor, which answers
  // from the palette in the context.
  HPALETTE old = g_pwPalette ? SelectPalette(dc, g_pwPalette, FALSE) : nullptr;
  if (g_pwPalette) RealizePalette(dc);
  for (const PwPair& p : kPwPairs) {
    if (!PwOpenKind(p.kind)) continue;
    PwStore(p.text, ViewColours::Text(p.kind), dc);
    PwStore(p.text + 1, ViewColours::Window(p.kind), dc);
  }
  PwStore(kGraphWindowEntry, GraphWin::WindowColour(), dc);
  // Graph entries 8 to 16 stand for slots 17 to 25: entry 12 is slot 17 + 12 - 8 = 21. PwApply
  // uses the same mapping in the other direction.
  for (int e = kFirstGraphEntry; e <= kLastGraphEntry; ++e) PwStore(e, GraphWin::SlotColour(17 + e - kFirstGraphEntry), dc);
  if (old) SelectPalette(dc, old, FALSE);
  ReleaseDC(nullptr, dc);
}

void PwShowBars() {
  const Entry& e = g_pw.entries[static_cast<size_t>(g_pw.selected)];
  const int values[3] = {e.red, e.green, e.blue};
  for (int i = 0; i < 3; ++i)
    if (g_pw.bars[i]) SetScrollPos(g_pw.bars[i], SB_CTL, values[i], TRUE);
}

void PwRepaintSample() {
  if (g_pw.sample) InvalidateRect(g_pw.sample, nullptr, TRUE);
}

COLORREF PwShown(int entry) { return g_pw.entries[static_cast<size_t>(entry)].shown; }

// Views receive the matched colour in shown, not the raw channels. A pair is set as a whole when
// either half changed, so the untouched half is written back in its matched colour too.
void PwApply() {
  for (const PwPair& p : kPwPairs) {
    if (!PwOpenKind(p.kind) || !(g_pw.changed[static_cast<size_t>(p.text)] || g_pw.changed[static_cast<size_t>(p.text + 1)]))
      continue;
    ViewColours::Set(p.kind, PwShown(p.text), PwShown(p.text + 1));
    ViewColours::MarkRedraw(p.kind);
  }
  bool graphic = false;
  if (g_pw.changed[kGraphWindowEntry]) {
    GraphWin::SetWindowColour(PwShown(kGraphWindowEntry));
    graphic = true;
  }
  for (int e = kFirstGraphEntry; e <= kLastGraphEntry; ++e)
    if (g_pw.changed[static_cast<size_t>(e)]) {
      GraphWin::SetSlotColour(17 + e - kFirstGraphEntry, PwShown(e));
      graphic = true;
    }
  // The graph window is invalidated directly, while the text views are only marked here and
  // PwCommand calls ViewMgr::FlushAndUpdate afterwards.
  if (graphic && GraphWin::Window()) InvalidateRect(GraphWin::Window(), nullptr, TRUE);
}

void PwEnableOpen(bool on) {
  ViewRec* cur = ViewKinds::CurrentView();
  if (!cur) return;
  if (HMENU menu = WnClass::KindMenu(cur->kind))
    EnableMenuItem(menu, kOpenCommand, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

// The handles are cleared before DestroyWindow, so the WM_NCDESTROY branch of PwPanelProc no
// longer recognises the window and does not repeat the cleanup. The local copy keeps the handle
// for the destruction.
void PwClose() {
  HWND panel = g_pw.panel;
  g_pw.entries.clear();
  g_pw.panel = g_pw.sample = g_pw.list = g_pw.focus = nullptr;
  for (HWND& b : g_pw.bars) b = nullptr;
  if (panel) DestroyWindow(panel);
  PwEnableOpen(true);
  if (ViewRec* cur = ViewKinds::CurrentView())
    if (cur->window && IsWindow(cur->window)) SetActiveWindow(cur->window);
}

void PwCommand(UINT id) {
  switch (id) {
    case kQuitAndSave:
      // Applied before Options::Save, so that the save runs with the new colours already set.
      PwApply();
      Options::Save(true);
      ViewMgr::FlushAndUpdate();
      PwClose();
      return;
    case kQuitKeep:
      PwApply();
      ViewMgr::FlushAndUpdate();
      PwClose();
      return;
    case kHelp:
      if (ViewRec* rec = ViewKinds::FirstOfKind(13))
        if (rec->window) SendMessageA(rec->window, 0x500, 0, 3);
      return;
    // kDiscard ends up here, as does an unknown id: the panel closes without PwApply and the edits
    // go with the entries.
    default:
      PwClose();
      return;
  }
}

void PwScroll(HWND bar, int code, int thumb) {
  int channel = -1;
  for (int i = 0; i < 3; ++i)
    if (g_pw.bars[i] == bar) channel = i;
  if (channel < 0 || g_pw.entries.empty()) return;
  Entry& e = g_pw.entries[static_cast<size_t>(g_pw.selected)];
  uint16_t* values[3] = {&e.red, &e.green, &e.blue};
  // The entry is marked even if its value stays the same, as with a line right at 255, and PwApply
  // will then write it.
  g_pw.changed.set(static_cast<size_t>(g_pw.selected));
  *values[channel] = static_cast<uint16_t>(ChannelAfter(*values[channel], code, thumb));
  // While the thumb is dragged the system draws it under the mouse; the position is set by the
  // codes that follow the drag.
  if (code != SB_THUMBTRACK) SetScrollPos(bar, SB_CTL, *values[channel], TRUE);
  PwMatch(e);
  PwRepaintSample();
}

// Edits stay in their entry when the selection moves on, so several entries can be changed before
// quitting.
void PwSelect(int entry) {
  if (entry < 0 || entry >= kEntries || entry == g_pw.selected) return;
  g_pw.selected = entry;
  PwShowBars();
  PwRepaintSample();
}

LRESULT CALLBACK PwControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  const WNDPROC base = hwnd == g_pw.list ? g_pwListProc : g_pwBarProc;
  switch (msg) {
    case WM_KEYDOWN:
      if (wp == VK_TAB) {
        // list -> blue -> green -> red -> list
        HWND next = hwnd == g_pw.list ? g_pw.bars[2] : hwnd == g_pw.bars[2] ? g_pw.bars[1]
                                                       : hwnd == g_pw.bars[1] ? g_pw.bars[0] : g_pw.list;
        SetFocus(next);
        return 0;
      }
      break;
    case WM_CHAR: {
      // The letters work in either case from the list and the bars. The command is posted, not
      // sent, so this procedure returns before the panel destroys its controls, and its zero
      // lParam makes PwPanelProc accept it as a command.
      const int c = std::toupper(static_cast<int>(wp));
      if (c == 'K' || c == 'S' || c == 'D') {
        PostMessageA(g_pw.panel, WM_COMMAND, c == 'K' ? kQuitKeep : c == 'S' ? kQuitAndSave : kDiscard, 0);
        return 0;
      }
      // The Tab key was handled at WM_KEYDOWN; the character that follows it is swallowed so that
      // the control does not act on it as well.
      if (wp == '\t') return 0;
      break;
    }
    case WM_SETFOCUS:
      g_pw.focus = hwnd;
      break;
    default:
      break;
  }
  return CallWindowProcA(base, hwnd, msg, wp, lp);
}

void PwMakeControls(HWND panel) {
  HINSTANCE inst = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(panel, GWLP_HINSTANCE));
  g_pw.sample = CreateWindowExA(0, kSampleClass, "Peerline Window", WS_CHILD | WS_CAPTION | WS_VISIBLE, 60, 10, 280,
                                140, panel, nullptr, inst, nullptr);
  g_pw.list = CreateWindowExA(0, "LISTBOX", "",
                              WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_SORT | LBS_NOTIFY | WS_TABSTOP, 15,
                              165, 160, 100, panel, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), inst, nullptr);
  // The list box sorts its strings, so a row number equals the entry index only because kNames is
  // in alphabetical order. A new name must keep that order, and the pair table and entry constants
  // must follow it.
  for (const char* name : kNames) SendMessageA(g_pw.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  // The bars are indexed red, green, blue but stand with blue on top. Each label painted in
  // WM_PAINT is 15 pixels above its bar: "Red" at 230, its bar at 245.
  const int ys[3] = {245, 210, 175}, ids[3] = {kRedId, kGreenId, kBlueId};
  for (int i = 0; i < 3; ++i) {
    g_pw.bars[i] = CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_HORZ | WS_TABSTOP, 215, ys[i], 160,
                                   15, panel, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ids[i])), inst, nullptr);
    SetScrollRange(g_pw.bars[i], SB_CTL, 0, 255, FALSE);
  }
  g_pwListProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(g_pw.list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PwControlProc)));
  // The bars are of one window class, so each pass saves the same original procedure and one
  // variable serves all three.
  for (HWND bar : g_pw.bars)
    g_pwBarProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PwControlProc)));
}

LRESULT CALLBACK PwPanelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      // WM_CREATE arrives before CreateWindowExA returns, so the controls already exist when Open
      // goes on to load the colours.
      g_pw.panel = hwnd;
      PwMakeControls(hwnd);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      SetBkMode(dc, TRANSPARENT);
      TextOutA(dc, 200, 230, "Red", 3);
      TextOutA(dc, 200, 195, "Green", 5);
      TextOutA(dc, 200, 160, "Blue", 4);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_HSCROLL:
      PwScroll(reinterpret_cast<HWND>(lp), LOWORD(wp), static_cast<short>(HIWORD(wp)));
      return 0;
    case WM_COMMAND:
      if (LOWORD(wp) == kListId) {
        if (HIWORD(wp) == LBN_SELCHANGE) {
          // The row is used directly as the entry index.
          const LRESULT row = SendMessageA(g_pw.list, LB_GETCURSEL, 0, 0);
          if (row != LB_ERR) PwSelect(static_cast<int>(row));
        }
        return 0;
      }
      // Menu commands and the posted letters carry a zero lParam; notifications from the bars
      // would carry a handle and are ignored.
      if (lp == 0) PwCommand(LOWORD(wp));
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE && g_pw.focus && IsWindow(g_pw.focus)) SetFocus(g_pw.focus);
      return 0;
    case WM_CLOSE:
      // The system's close command discards, as the panel's other ways out do.
      PwCommand(kDiscard);
      return 0;
    case WM_NCDESTROY:
      // Destroyed from outside (the environment closing): nothing of it stays.
      if (hwnd == g_pw.panel) {
        g_pw.entries.clear();
        g_pw.panel = g_pw.sample = g_pw.list = g_pw.focus = nullptr;
        for (HWND& b : g_pw.bars) b = nullptr;
        PwEnableOpen(true);
      }
      return DefWindowProcA(hwnd, msg, wp, lp);
    default:
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

// ---- The sample ----

void PwTextSample(HDC dc, const RECT& r, COLORREF text, COLORREF back) {
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, text);
  const int lh = std::max(g_pw.lineHeight, 1);
  // Only whole lines are drawn, each 14 pixels further right. With a client height of 100 and
  // lines of 16, n is 6 and the inverted line is number 3, from y 48 to 64.
  const int n = r.bottom / lh;
  static const char kText[] = "Peerline Software tools";
  for (int i = 0; i < n; ++i) TextOutA(dc, 14 * i, i * lh, kText, sizeof kText - 1);
  RECT inverted{0, (n / 2) * lh, r.right, (n / 2) * lh + lh};
  if (n > 0) InvertRect(dc, &inverted);
}

// The frame uses the caller's pen and brush; PwGraphSample selects the null brush, so the window
// colour stays visible inside the box.
void PwLegendBox(HDC dc, int x, int y, int w, const char* text, COLORREF colour) {
  Rectangle(dc, x, y, x + w, y + 14);
  SetTextColor(dc, colour);
  RECT box{x, y, x + w, y + 14};
  DrawTextA(dc, text, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void PwGraphSample(HDC dc, const RECT& r) {
  HBRUSH brush = CreateSolidBrush(PwShown(kGraphWindowEntry));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  SetBkMode(dc, TRANSPARENT);
  const int w = 14 * std::max(g_pw.charWidth, 1);
  HPEN pen = CreatePen(PS_SOLID, 1, PwShown(10));
  HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  PwLegendBox(dc, 10, 6, w, "Pointer", PwShown(12));
  // With a character width of 8 the boxes are 112 wide and the column starts at 10 + 112 + 34 =
  // 156. Its boxes are 14 high but 13 apart, so neighbours share a border line.
  const int column = 10 + w + 34;
  const struct {
    const char* text;
    int entry, y;
  } boxes[] = {{"Array name", 8, 6}, {"Record name", 13, 19}, {"Set name", 14, 32},
               {"Value", 16, 45},    {"Subgraph", 15, 58},    {"Invalid", 11, 71}};
  for (const auto& b : boxes) PwLegendBox(dc, column, b.y, w, b.text, PwShown(b.entry));
  HPEN arrow = CreatePen(PS_SOLID, 1, PwShown(9));
  SelectObject(dc, arrow);
  // The arrow runs across the gap at y 13, half way down the first row of boxes (6 + 7).
  MoveToEx(dc, 10 + w, 13, nullptr);
  LineTo(dc, column, 13);
  // The old pen and brush go back in first, because a pen must not be deleted while it is selected
  // in a context.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(arrow);
}

LRESULT CALLBACK PwSampleProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg != WM_PAINT) return DefWindowProcA(hwnd, msg, wp, lp);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (g_pwPalette) {
    SelectPalette(dc, g_pwPalette, FALSE);
    RealizePalette(dc);
  }
  RECT r;
  GetClientRect(hwnd, &r);
  // Without entries there is no colour to look up, so the sample stays undrawn.
  if (!g_pw.entries.empty()) {
    const int e = g_pw.selected;
    if (IsGraphEntry(e) || e == kGraphWindowEntry)
      PwGraphSample(dc, r);
    else if (IsTextEntry(e))
      PwTextSample(dc, r, PwShown(e), PwShown(e + 1));
    else
      PwTextSample(dc, r, PwShown(e - 1), PwShown(e));
  }
  EndPaint(hwnd, &ps);
  return 0;
}

}  // namespace

// ---- Tables ----

int TextEntryOf(int kind) {
  for (const PwPair& p : kPwPairs)
    if (p.kind == kind) return p.text;
  return -1;
}

// The panel opens on the window half of a pair: kind 5 has text entry 6 and opens on 7. A kind
// without a pair opens on entry 1.
int OpeningEntry(int kind) {
  if (kind == kPwGraphKind) return kGraphWindowEntry;
  const int text = TextEntryOf(kind);
  return text < 0 ? 1 : text + 1;
}

// The sum may leave the range before the final clamp: 250 and a page right give 270, which becomes
// 255. An unknown code returns the value, clamped.
int ChannelAfter(int value, int code, int thumb) {
  switch (code) {
    case SB_LINELEFT:
      value -= 1;
      break;
    case SB_LINERIGHT:
      value += 1;
      break;
    case SB_PAGELEFT:
      value -= 20;
      break;
    case SB_PAGERIGHT:
      value += 20;
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      value = thumb;
      break;
    case SB_LEFT:
      value = 0;
      break;
    case SB_RIGHT:
      value = 255;
      break;
    default:
      break;
  }
  return std::clamp(value, 0, 255);
}

int NearestIndex(const PALETTEENTRY* entries, int count, int red, int green, int blue) {
  int best = -1, bestDistance = 0;
  for (int i = 0; i < count; ++i) {
    // For the colour (200, 0, 0), black is 200 away and pure red 55, so pure red wins. The strict
    // comparison below keeps the earlier of two equal entries.
    const int d = std::abs(entries[i].peRed - red) + std::abs(entries[i].peGreen - green) + std::abs(entries[i].peBlue - blue);
    if (best < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

bool IsTextEntry(int entry) {
  for (const PwPair& p : kPwPairs)
    if (p.text == entry) return true;
  return false;
}
bool IsGraphEntry(int entry) { return entry >= kFirstGraphEntry && entry <= kGraphWindowEntry; }

// ---- The window ----

void RegisterClasses(HINSTANCE instance) {
  g_pw.selected = 0;
  // Classes and palette are each made once; a later call only resets the selection and retries
  // what did not succeed.
  if (!g_pwRegistered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PwPanelProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszMenuName = "PanelMenu";
    wc.lpszClassName = kClassName;
    const bool panel = RegisterClassA(&wc) != 0;
    WNDCLASSA sc{};
    sc.lpfnWndProc = PwSampleProc;
    sc.hInstance = instance;
    sc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    sc.lpszClassName = kSampleClass;
    g_pwRegistered = panel && RegisterClassA(&sc) != 0;
  }
  if (!g_pwPalette) {
    // The panel palette stands for the system palette's indexes 0 to 254; on a display without a
    // palette every colour is displayable and nothing is searched.
    std::vector<BYTE> buffer(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(buffer.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 255;
    for (int i = 0; i < 255; ++i) {
      // With PC_EXPLICIT the low word of an entry is an index into the hardware palette, so red
      // carries the index and green stays 0.
      lp->palPalEntry[i].peRed = static_cast<BYTE>(i);
      lp->palPalEntry[i].peGreen = 0;
      lp->palPalEntry[i].peBlue = 0;
      lp->palPalEntry[i].peFlags = PC_EXPLICIT;
    }
    g_pwPalette = CreatePalette(lp);
    HDC dc = GetDC(nullptr);
    const int colours = GetDeviceCaps(dc, NUMCOLORS);
    // A true-colour display reports -1 colours; got is then 0, and so is the searchable count.
    const UINT got = colours > 0 ? GetSystemPaletteEntries(dc, 0, 255, g_pwSystem.data()) : 0;
    g_pwSearchable = static_cast<int>(std::min<UINT>(got, static_cast<UINT>(std::min(colours, 255))));
    ReleaseDC(nullptr, dc);
  }
}

int PaletteSize() { return g_pwSearchable; }
COLORREF PaletteColour(int index) {
  if (index < 0 || index >= g_pwSearchable) return 0;
  const PALETTEENTRY& e = g_pwSystem[static_cast<size_t>(index)];
  return RGB(e.peRed, e.peGreen, e.peBlue);
}

void DeletePalette() {
  if (g_pwPalette) DeleteObject(g_pwPalette);
  // Cleared so that a later RegisterClasses makes a new palette.
  g_pwPalette = nullptr;
}

HWND Open() {
  if (g_pw.panel) return nullptr;
  PwEnableOpen(false);
  // The entries must exist before the window does, since messages sent during creation can already
  // reach code that indexes them.
  g_pw.entries.assign(kEntries, Entry{});
  g_pw.changed.reset();
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  HWND panel = CreateWindowExA(0, kClassName, "Color Panel", WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME | WS_CLIPCHILDREN,
                               sw / 2 - 200, sh / 2 - 160, 400, 320, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  // A failed creation undoes the two steps above, so that the command can be tried again.
  if (!panel) {
    g_pw.entries.clear();
    PwEnableOpen(true);
    return nullptr;
  }
  HDC dc = GetDC(panel);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  ReleaseDC(panel, dc);
  // The floor of 1 keeps the sample's line count from dividing by zero.
  g_pw.charWidth = std::max<int>(tm.tmAveCharWidth, 1);
  g_pw.lineHeight = std::max<int>(tm.tmHeight + tm.tmExternalLeading, 1);
  PwLoad();
  ViewRec* cur = ViewKinds::CurrentView();
  // LB_SETCURSEL sends no LBN_SELCHANGE, so the selection is stored here and the bars are set
  // explicitly.
  g_pw.selected = OpeningEntry(cur ? cur->kind : 0);
  SendMessageA(g_pw.list, LB_SETCURSEL, static_cast<WPARAM>(g_pw.selected), 0);
  PwShowBars();
  ShowWindow(panel, SW_SHOW);
  SetFocus(g_pw.list);
  g_pw.focus = g_pw.list;
  return panel;
}

HWND Window() { return g_pw.panel; }
int Selected() { return g_pw.selected; }
// The reference points into the entry table and holds only until the panel closes; an index
// outside the table gets a shared entry of zeros.
const Entry& EntryAt(int entry) {
  if (entry < 0 || entry >= static_cast<int>(g_pw.entries.size())) return kPwNone;
  return g_pw.entries[static_cast<size_t>(entry)];
}
// The marks are reset by Open and not on closing, so they still answer for the last panel.
bool Changed(int entry) { return entry >= 0 && entry < kEntries && g_pw.changed[static_cast<size_t>(entry)]; }

}  // namespace atrium::PanelWin
