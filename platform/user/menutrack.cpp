// Menu tracking: the menu bar's layout and painting, popup menus as windows of the class
// "#32768", and the modal menu loop for the menu bar, the system menu and TrackPopupMenu.
//
// Rules (the public ones are in pf/winmenu.h):
//  - The loop runs on the calling thread with the mouse captured by a hidden "#32768" window;
//    every message it takes goes first to the WH_MSGFILTER hook (MSGF_MENU). Mouse and key
//    messages drive the menu and are not dispatched; other messages are dispatched. WM_QUIT ends
//    the loop and is posted again; so do EndMenu, a lost capture and the owner going away.
//  - Mouse: a press on a bar item opens its popup (again on the open one: the menu closes); moving
//    over the bar with a popup open or the button held opens the item under the mouse; moving
//    over a popup item selects it and opens its submenu; a release on an enabled command item
//    chooses it; a press outside every menu closes the menu and is eaten.
//  - Keys: Left and Right move along the bar (through the system box when the window has one)
//    or close and open submenus; Up and Down move in the popup (opening the bar item's popup);
//    Enter opens or chooses; Esc closes the innermost popup (from the bar: ends the loop); Alt and
//    F10 end the loop. A character chooses the item with that mnemonic (one match: opened or
//    chosen; several: the next one is selected); without a match WM_MENUCHAR is sent and its
//    answer acted on (MNC_IGNORE beeps). A popup opened from the keyboard (a bar item's by a key,
//    a submenu by Right or Enter, TrackPopupMenu when the last press was a key's) opens with its
//    first item selected; one opened by the mouse with none.
//  - Layout: popup items are 18 pixels high (separators 8), in a 3-pixel raised frame, with a
//    check column, the text, the accelerator column after a tab and a submenu arrow; bar items
//    are their text width plus 7 pixels each side, MF_HELP items and the ones after them at the
//    right end. FIXME: one bar row and one popup column (MF_MENUBREAK/MF_MENUBARBREAK are
//    drawn in line), and popups open at once instead of after the hover delay.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "pfi/menu.h"
#include "pfi/nonclient.h"
#include "pfi/paint.h"
#include "pfi/window.h"
#include "user_internal.h"

namespace pf::user {

namespace {

constexpr int kSys = -2;  // the system box among the bar's positions
constexpr int kItemHeight = 18;
constexpr int kSeparatorHeight = 8;
constexpr int kPopupFrame = 3;
constexpr int kCheckColumn = 18;
constexpr int kArrowColumn = 16;
constexpr int kBarPadding = 7;

struct Level {
  HMENU menu = nullptr;
  HWND wnd = nullptr;
  bool system = false;
  std::vector<MenuItemView> view;
  std::vector<RECT> items;  // client coordinates of the popup window
  int accelX = 0;           // where the accelerator column starts
  int sel = -1;
  SIZE size{};
};

struct Tracker {
  HWND owner = nullptr;
  HWND capture = nullptr;  // the hidden window that holds the mouse
  bool popupMode = false;  // TrackPopupMenu
  UINT tpm = 0;
  RECT exclude{};
  bool notify = true;
  HMENU bar = nullptr;  // the window's menu (bar tracking)
  HMENU sys = nullptr;  // the window's system menu, when it has a system box
  int barSel = -1;
  std::vector<Level> levels;
  bool ended = false;
  bool chose = false;
  bool chosenSys = false;
  UINT chosenId = 0;
  POINT chosenAt{};
  bool byMouse = false;
  bool buttonHeld = false;
};

thread_local Tracker* t_tracker = nullptr;


std::string Before(const std::string& s, char c) {
  size_t i = s.find(c);
  return i == std::string::npos ? s : s.substr(0, i);
}
std::string After(const std::string& s, char c) {
  size_t i = s.find(c);
  return i == std::string::npos ? std::string() : s.substr(i + 1);
}

// The mnemonic of an item's text ('&x', "&&" being a literal '&'), upper-cased; 0 for none.
char Mnemonic(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
  }
  return 0;
}

bool Greyed(const MenuItemView& v) { return v.state & (MFS_GRAYED | MF_DISABLED); }
bool Separator(const MenuItemView& v) { return v.type & MFT_SEPARATOR; }

SIZE TextSize(HDC dc, const std::string& text) {
  RECT r{0, 0, 0, 0};
  if (text.empty()) return SIZE{0, 0};
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_CALCRECT);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

SIZE BitmapSize(HBITMAP b) {
  BITMAP bm{};
  if (!b || !GetObjectA(b, sizeof bm, &bm)) return SIZE{0, 0};
  return SIZE{bm.bmWidth, bm.bmHeight};
}

// An owner-drawn item's size: asked of the owner once.
SIZE Measure(HWND owner, HMENU menu, int index, const MenuItemView& v, int defaultHeight) {
  SIZE s;
  if (MeasuredSize(menu, index, s)) return s;
  MEASUREITEMSTRUCT mis{ODT_MENU, 0, v.id, 0, static_cast<UINT>(defaultHeight), v.data};
  if (owner) SendMessageA(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
  s = SIZE{static_cast<LONG>(mis.itemWidth), static_cast<LONG>(mis.itemHeight)};
  SetMeasuredSize(menu, index, s);
  return s;
}

void DrawOwnerItem(HWND owner, HMENU menu, const MenuItemView& v, HDC dc, const RECT& r, UINT action, bool selected) {
  UINT state = (selected ? ODS_SELECTED : 0) | ((v.state & MFS_GRAYED) == MFS_GRAYED ? ODS_GRAYED : 0) |
               ((v.state & MF_DISABLED) ? ODS_DISABLED : 0) | ((v.state & MF_CHECKED) ? ODS_CHECKED : 0);
  DRAWITEMSTRUCT dis{ODT_MENU, 0, v.id, action, state, reinterpret_cast<HWND>(menu), dc, r, v.data};
  if (owner) SendMessageA(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
}

// Text drawn greyed the way the interface shows disabled things: a light copy under a shadow.
void DrawItemText(HDC dc, const std::string& text, RECT r, UINT format, bool greyed, bool selected, COLORREF normal) {
  SetBkMode(dc, TRANSPARENT);
  int n = static_cast<int>(text.size());
  if (greyed && !selected) {
    RECT o = r;
    OffsetRect(&o, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
    DrawTextA(dc, text.c_str(), n, &o, format);
    SetTextColor(dc, GetSysColor(COLOR_3DSHADOW));
  } else {
    SetTextColor(dc, greyed ? GetSysColor(COLOR_GRAYTEXT) : normal);
  }
  DrawTextA(dc, text.c_str(), n, &r, format);
}

void DrawBitmap(HDC dc, HBITMAP b, int x, int y) {
  SIZE s = BitmapSize(b);
  if (!s.cx) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, b);
  BitBlt(dc, x, y, s.cx, s.cy, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}

// ---- the menu bar ----

std::vector<RECT> LayoutBar(HWND hwnd, HMENU menu, const RECT& band, HDC dc, const std::vector<MenuItemView>& items) {
  std::vector<RECT> rects(items.size());
  HGDIOBJ old = SelectObject(dc, MenuFont());
  std::vector<int> widths(items.size());
  int height = band.bottom - band.top - 1;
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItemView& v = items[i];
    int w = 0;
    if (v.type & MFT_OWNERDRAW)
      w = Measure(hwnd, menu, static_cast<int>(i), v, height).cx;
    else if (v.type & MFT_BITMAP)
      w = BitmapSize(v.bitmap).cx + 4;
    else if (!Separator(v))
      w = TextSize(dc, Before(v.text, '\t')).cx + 2 * kBarPadding;
    widths[i] = w;
  }
  SelectObject(dc, old);
  size_t help = items.size();
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].type & MFT_RIGHTJUSTIFY) {
      help = i;
      break;
    }
  int x = band.left;
  for (size_t i = 0; i < help; ++i) {
    rects[i] = {x, band.top, x + widths[i], band.top + height};
    x += widths[i];
  }
  int right = band.right;
  for (size_t i = items.size(); i-- > help;) {
    rects[i] = {right - widths[i], band.top, right, band.top + height};
    right -= widths[i];
  }
  return rects;
}

HMENU WindowMenu(HWND hwnd) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) return nullptr;
  std::lock_guard<std::recursive_mutex> g(UserLock());
  return (w->style & WS_CHILD) ? nullptr : reinterpret_cast<HMENU>(w->id);
}

}  // namespace

std::vector<RECT> MenuBarItems(HWND hwnd) {
  HMENU menu = WindowMenu(hwnd);
  if (!menu) return {};
  FrameLayout l = LayoutOf(hwnd);
  HDC dc = CreateCompatibleDC(nullptr);
  std::vector<RECT> r = LayoutBar(hwnd, menu, l.menuBar, dc, MenuItems(menu));
  DeleteDC(dc);
  return r;
}

void DrawMenuBarItems(HWND hwnd, HDC dc, const FrameLayout& l, HMENU menu) {
  RECT band = l.menuBar;
  FillRect(dc, &band, GetSysColorBrush(COLOR_MENU));
  std::vector<MenuItemView> items = MenuItems(menu);
  std::vector<RECT> rects = LayoutBar(hwnd, menu, band, dc, items);
  HGDIOBJ old = SelectObject(dc, MenuFont());
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItemView& v = items[i];
    RECT r = rects[i];
    if (r.right <= r.left || Separator(v)) continue;
    bool selected = v.state & MFS_HILITE;
    if (v.type & MFT_OWNERDRAW) {
      DrawOwnerItem(hwnd, menu, v, dc, r, ODA_DRAWENTIRE, selected);
      continue;
    }
    if (selected) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    if (v.type & MFT_BITMAP) {
      SIZE s = BitmapSize(v.bitmap);
      DrawBitmap(dc, v.bitmap, r.left + 2, r.top + (r.bottom - r.top - s.cy) / 2);
      continue;
    }
    DrawItemText(dc, Before(v.text, '\t'), r, DT_SINGLELINE | DT_VCENTER | DT_CENTER, Greyed(v), selected,
                 GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
  }
  SelectObject(dc, old);
}

namespace {

// ---- popup windows ----

Level* LevelOf(HWND wnd) {
  if (t_tracker)
    for (Level& l : t_tracker->levels)
      if (l.wnd == wnd) return &l;
  return nullptr;
}

HWND OwnerOf() { return t_tracker ? t_tracker->owner : nullptr; }

void DrawCheck(HDC dc, const RECT& r, bool radio, COLORREF color) {
  HBRUSH b = CreateSolidBrush(color);
  int cx = r.left + kCheckColumn / 2, cy = (r.top + r.bottom) / 2;
  if (radio) {
    RECT d{cx - 3, cy - 2, cx + 3, cy + 2};
    FillRect(dc, &d, b);
    RECT e{cx - 2, cy - 3, cx + 2, cy + 3};
    FillRect(dc, &e, b);
  } else {
    // a tick: down to the bottom point, then up to the right
    int x = cx - 4, y = cy - 1;
    for (int i = 0; i < 3; ++i) {
      RECT p{x + i, y + i, x + i + 1, y + i + 3};
      FillRect(dc, &p, b);
    }
    for (int i = 0; i < 4; ++i) {
      RECT p{x + 3 + i, y + 1 - i, x + 4 + i, y + 4 - i};
      FillRect(dc, &p, b);
    }
  }
  DeleteObject(b);
}

void DrawArrow(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH b = CreateSolidBrush(color);
  int x = r.right - kArrowColumn / 2 - 2, cy = (r.top + r.bottom) / 2;
  for (int i = 0; i < 4; ++i) {
    RECT p{x + i, cy - 3 + i, x + i + 1, cy + 4 - i};
    FillRect(dc, &p, b);
  }
  DeleteObject(b);
}

void DrawPopupItem(HDC dc, const Level& l, size_t i, UINT action) {
  const MenuItemView& v = l.view[i];
  RECT r = l.items[i];
  bool selected = static_cast<int>(i) == l.sel;
  if (Separator(v)) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_MENU));
    RECT line{r.left + 1, (r.top + r.bottom) / 2 - 1, r.right - 1, (r.top + r.bottom) / 2 + 1};
    DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
    return;
  }
  if (v.type & MFT_OWNERDRAW) {
    DrawOwnerItem(OwnerOf(), l.menu, v, dc, r, action, selected);
    return;
  }
  FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
  COLORREF text = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
  if (v.state & MF_CHECKED) DrawCheck(dc, r, v.type & MFT_RADIOCHECK, Greyed(v) ? GetSysColor(COLOR_GRAYTEXT) : text);
  if (v.type & MFT_BITMAP) {
    SIZE s = BitmapSize(v.bitmap);
    DrawBitmap(dc, v.bitmap, r.left + kCheckColumn, r.top + (r.bottom - r.top - s.cy) / 2);
  } else {
    HGDIOBJ old = SelectObject(dc, MenuFont());
    RECT t{r.left + kCheckColumn, r.top, r.right - kArrowColumn, r.bottom};
    DrawItemText(dc, Before(v.text, '\t'), t, DT_SINGLELINE | DT_VCENTER | DT_LEFT, Greyed(v), selected, text);
    std::string accel = After(v.text, '\t');
    if (!accel.empty()) {
      RECT a{l.accelX, r.top, r.right - kArrowColumn, r.bottom};
      DrawItemText(dc, accel, a, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX, Greyed(v), selected, text);
    }
    SelectObject(dc, old);
  }
  if (v.subMenu) DrawArrow(dc, r, Greyed(v) && !selected ? GetSysColor(COLOR_GRAYTEXT) : text);
}

LRESULT CALLBACK MenuWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (!dc) return 0;
      if (Level* l = LevelOf(hwnd)) {
        RECT all{0, 0, l->size.cx, l->size.cy};
        FillRect(dc, &all, GetSysColorBrush(COLOR_MENU));
        DrawEdge(dc, &all, EDGE_RAISED, BF_RECT);
        for (size_t i = 0; i < l->items.size(); ++i) DrawPopupItem(dc, *l, i, ODA_DRAWENTIRE);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

void EnsureMenuClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_SAVEBITS | CS_DBLCLKS;
    wc.lpfnWndProc = MenuWindowProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_MENU + 1));
    wc.lpszClassName = "#32768";
    RegisterSystemClass(wc);
  });
}

void LayoutPopup(HWND owner, Level& l) {
  l.view = MenuItems(l.menu);
  l.items.assign(l.view.size(), RECT{});
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, MenuFont());
  int textW = 0, accelW = 0, width = 0;
  std::vector<int> heights(l.view.size());
  for (size_t i = 0; i < l.view.size(); ++i) {
    const MenuItemView& v = l.view[i];
    if (Separator(v)) {
      heights[i] = kSeparatorHeight;
    } else if (v.type & MFT_OWNERDRAW) {
      SIZE s = Measure(owner, l.menu, static_cast<int>(i), v, kItemHeight);
      heights[i] = s.cy;
      width = std::max(width, static_cast<int>(s.cx) + kCheckColumn + kArrowColumn);
    } else if (v.type & MFT_BITMAP) {
      SIZE s = BitmapSize(v.bitmap);
      heights[i] = std::max(kItemHeight, static_cast<int>(s.cy) + 2);
      textW = std::max(textW, static_cast<int>(s.cx));
    } else {
      heights[i] = kItemHeight;
      textW = std::max(textW, static_cast<int>(TextSize(dc, Before(v.text, '\t')).cx));
      std::string a = After(v.text, '\t');
      if (!a.empty()) accelW = std::max(accelW, static_cast<int>(TextSize(dc, a).cx));
    }
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  int inner = kCheckColumn + textW + (accelW ? 12 + accelW : 0) + kArrowColumn;
  inner = std::max({inner, width, 60});
  int y = kPopupFrame;
  for (size_t i = 0; i < l.view.size(); ++i) {
    l.items[i] = {kPopupFrame, y, kPopupFrame + inner, y + heights[i]};
    y += heights[i];
  }
  l.accelX = kPopupFrame + kCheckColumn + textW + 12;
  l.size = {inner + 2 * kPopupFrame, y + kPopupFrame};
}

// ---- the loop's steps ----

void Notify(Tracker& t, UINT msg, WPARAM wp, LPARAM lp) {
  if (t.notify && IsWindow(t.owner)) SendMessageA(t.owner, msg, wp, lp);
}

UINT SelectFlags(Tracker& t, const MenuItemView& v, bool system) {
  UINT f = MF_HILITE | (v.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)) |
           (v.type & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_HELP)) | (v.subMenu ? MF_POPUP : 0);
  if (t.byMouse) f |= MF_MOUSESELECT;
  if (system) f |= MF_SYSMENU;
  return f;
}

void MenuSelect(Tracker& t, HMENU menu, int index, const MenuItemView& v, bool system) {
  UINT item = v.subMenu ? static_cast<UINT>(index) : v.id;
  Notify(t, WM_MENUSELECT, MAKEWPARAM(item, SelectFlags(t, v, system)), reinterpret_cast<LPARAM>(menu));
}

void CloseFrom(Tracker& t, size_t k) {
  while (t.levels.size() > k) {
    HWND w = t.levels.back().wnd;
    t.levels.pop_back();
    if (w) DestroyWindow(w);
  }
}

// The system menu's items follow the window's state.
void PrepareSystemMenu(HWND hwnd, HMENU sys) {
  DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  bool min = style & WS_MINIMIZE, max = style & WS_MAXIMIZE;
  auto set = [&](UINT id, bool on) { EnableMenuItem(sys, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
  set(SC_RESTORE, min || max);
  set(SC_MOVE, !max);
  set(SC_SIZE, (style & WS_THICKFRAME) && !min && !max);
  set(SC_MINIMIZE, (style & WS_MINIMIZEBOX) && !min);
  set(SC_MAXIMIZE, (style & WS_MAXIMIZEBOX) && !max);
  if (GetClassLongA(hwnd, GCL_STYLE) & CS_NOCLOSE) set(SC_CLOSE, false);
}

RECT ScreenRectOf(const RECT& windowRect, HWND hwnd) {
  RECT wr;
  GetWindowRect(hwnd, &wr);
  RECT r = windowRect;
  OffsetRect(&r, wr.left, wr.top);
  return r;
}

RECT BarItemScreen(Tracker& t, int pos) {
  if (pos == kSys) return ScreenRectOf(LayoutOf(t.owner).sysBox, t.owner);
  std::vector<RECT> r = MenuBarItems(t.owner);
  if (pos < 0 || static_cast<size_t>(pos) >= r.size()) return RECT{};
  return ScreenRectOf(r[static_cast<size_t>(pos)], t.owner);
}

// Opens a popup; `anchor` is the screen rectangle it opens beside (below it for the bar, to
// its right for a submenu).
bool OpenPopup(Tracker& t, HMENU menu, int index, bool system, RECT anchor, bool beside, int x = 0, int y = 0) {
  if (system) PrepareSystemMenu(t.owner, menu);
  Notify(t, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(index, system ? 1 : 0));
  if (t.ended || !IsMenu(menu) || GetMenuItemCount(menu) <= 0) return false;
  Level l;
  l.menu = menu;
  l.system = system;
  LayoutPopup(t.owner, l);
  int w = l.size.cx, h = l.size.cy;
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  if (t.popupMode && t.levels.empty()) {
    if (t.tpm & TPM_CENTERALIGN) x -= w / 2;
    else if (t.tpm & TPM_RIGHTALIGN) x -= w;
    if (t.tpm & TPM_VCENTERALIGN) y -= h / 2;
    else if (t.tpm & TPM_BOTTOMALIGN) y -= h;
    RECT mine{x, y, x + w, y + h}, both;
    if (IntersectRect(&both, &mine, &t.exclude)) {
      if (t.tpm & TPM_VERTICAL)
        y = t.exclude.bottom + h <= sh ? t.exclude.bottom : t.exclude.top - h;
      else
        x = t.exclude.right + w <= sw ? t.exclude.right : t.exclude.left - w;
    }
    if (x + w > sw) x = sw - w;
    if (y + h > sh) y = sh - h;
  } else if (beside) {
    x = anchor.right - 3;
    y = anchor.top - kPopupFrame;
    if (x + w > sw) x = anchor.left - w + 3;
    if (y + h > sh) y = sh - h;
  } else {
    x = anchor.left;
    y = anchor.bottom;
    if (y + h > sh) y = anchor.top - h;
    if (x + w > sw) x = sw - w;
  }
  x = std::max(0, x);
  y = std::max(0, y);
  EnsureMenuClass();
  l.wnd = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "#32768", "", WS_POPUP | WS_CLIPSIBLINGS, x, y, w, h,
                          t.owner, nullptr, nullptr, nullptr);
  if (!l.wnd) return false;
  t.levels.push_back(std::move(l));
  HWND wnd = t.levels.back().wnd;
  SetWindowPos(wnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  UpdateWindow(wnd);
  return true;
}

void SelectInLevel(Tracker& t, size_t k, int index) {
  if (k >= t.levels.size()) return;
  CloseFrom(t, k + 1);
  Level& l = t.levels[k];
  if (l.sel == index) return;
  int old = l.sel;
  l.sel = index;
  // Only the two items change: drawn now, as a selection change.
  if (HDC dc = l.wnd ? GetDC(l.wnd) : nullptr) {
    for (int i : {old, index})
      if (i >= 0 && static_cast<size_t>(i) < l.items.size()) DrawPopupItem(dc, l, static_cast<size_t>(i), ODA_SELECT);
    ReleaseDC(l.wnd, dc);
  }
  if (index >= 0 && static_cast<size_t>(index) < l.view.size())
    MenuSelect(t, l.menu, index, l.view[static_cast<size_t>(index)], l.system);
}

// Selects the first item (not a separator) of the innermost popup.
void SelectFirst(Tracker& t) {
  if (t.levels.empty()) return;
  const Level& n = t.levels.back();
  for (size_t i = 0; i < n.view.size(); ++i)
    if (!Separator(n.view[i])) {
      SelectInLevel(t, t.levels.size() - 1, static_cast<int>(i));
      return;
    }
}

// Opens the submenu of the selected item of level k; `first`: select its first item.
void OpenSelected(Tracker& t, size_t k, bool first) {
  if (k >= t.levels.size()) return;
  Level& l = t.levels[k];
  if (l.sel < 0 || static_cast<size_t>(l.sel) >= l.view.size()) return;
  MenuItemView v = l.view[static_cast<size_t>(l.sel)];
  if (!v.subMenu || Greyed(v) || t.levels.size() > k + 1) return;
  RECT a = l.items[static_cast<size_t>(l.sel)];
  RECT wr;
  GetWindowRect(l.wnd, &wr);
  OffsetRect(&a, wr.left, wr.top);
  a.left = wr.left;
  a.right = wr.right;
  bool system = l.system;
  if (OpenPopup(t, v.subMenu, l.sel, system, a, true) && first) SelectFirst(t);
}

void SetBarHilite(Tracker& t, int pos, bool on) {
  if (pos < 0 || !t.bar) return;
  HiliteMenuItem(t.owner, t.bar, static_cast<UINT>(pos), MF_BYPOSITION | (on ? MF_HILITE : MF_UNHILITE));
}

// Selects a bar position and opens its popup when `open` (`first`: its first item selected).
void SelectBar(Tracker& t, int pos, bool open, bool first) {
  if (pos != t.barSel) {
    CloseFrom(t, 0);
    SetBarHilite(t, t.barSel, false);
    t.barSel = pos;
    SetBarHilite(t, pos, true);
    if (pos == kSys) {
      MenuItemView v;
      v.subMenu = t.sys;
      Notify(t, WM_MENUSELECT, MAKEWPARAM(0, SelectFlags(t, v, true)), reinterpret_cast<LPARAM>(t.sys));
    } else if (pos >= 0) {
      std::vector<MenuItemView> items = MenuItems(t.bar);
      if (static_cast<size_t>(pos) < items.size()) MenuSelect(t, t.bar, pos, items[static_cast<size_t>(pos)], false);
    }
  }
  if (!open || !t.levels.empty() || t.ended) return;
  HMENU sub = nullptr;
  bool system = pos == kSys;
  if (system) {
    sub = t.sys;
  } else if (pos >= 0) {
    std::vector<MenuItemView> items = MenuItems(t.bar);
    if (static_cast<size_t>(pos) < items.size() && !Greyed(items[static_cast<size_t>(pos)]))
      sub = items[static_cast<size_t>(pos)].subMenu;
  }
  if (!sub) return;
  RECT a = BarItemScreen(t, pos);
  if (system) {
    // The system menu opens under the caption's left end.
    RECT cap = ScreenRectOf(LayoutOf(t.owner).caption, t.owner);
    a.bottom = cap.bottom;
  }
  if (OpenPopup(t, sub, system ? 0 : pos, system, a, false) && first) SelectFirst(t);
}

std::vector<int> BarPositions(Tracker& t) {
  std::vector<int> p;
  if (t.sys) p.push_back(kSys);
  for (int i = 0, n = t.bar ? GetMenuItemCount(t.bar) : 0; i < n; ++i) p.push_back(i);
  return p;
}

void MoveBar(Tracker& t, int step) {
  std::vector<int> p = BarPositions(t);
  if (p.empty()) return;
  auto it = std::find(p.begin(), p.end(), t.barSel);
  int at = it == p.end() ? 0 : static_cast<int>(it - p.begin());
  int n = static_cast<int>(p.size());
  bool wasOpen = !t.levels.empty();
  SelectBar(t, p[static_cast<size_t>(((at + step) % n + n) % n)], wasOpen, true);
}

void Choose(Tracker& t, const MenuItemView& v, bool system) {
  if (Greyed(v) || Separator(v) || v.subMenu) return;
  t.chose = true;
  t.chosenId = v.id;
  t.chosenSys = system;
  GetCursorPos(&t.chosenAt);
  t.ended = true;
}

void MoveInLevel(Tracker& t, int step) {
  Level& l = t.levels.back();
  int n = static_cast<int>(l.view.size());
  int at = l.sel;
  for (int tries = 0; tries < n; ++tries) {
    at = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
    if (!Separator(l.view[static_cast<size_t>(at)])) {
      SelectInLevel(t, t.levels.size() - 1, at);
      return;
    }
  }
}

void KeyDown(Tracker& t, UINT vk) {
  bool inPopup = !t.levels.empty();
  switch (vk) {
    case VK_MENU:
    case VK_F10:
      t.ended = true;
      return;
    case VK_ESCAPE:
      if (!inPopup) {
        t.ended = true;
      } else if (t.levels.size() == 1 && !t.popupMode) {
        CloseFrom(t, 0);
      } else {
        CloseFrom(t, t.levels.size() - 1);
        if (t.levels.empty()) t.ended = true;
      }
      return;
    case VK_UP:
    case VK_DOWN:
      if (!inPopup) {
        SelectBar(t, t.barSel, true, true);
        return;
      }
      MoveInLevel(t, vk == VK_DOWN ? 1 : -1);
      return;
    case VK_RIGHT: {
      if (inPopup) {
        Level& l = t.levels.back();
        if (l.sel >= 0 && l.view[static_cast<size_t>(l.sel)].subMenu && !Greyed(l.view[static_cast<size_t>(l.sel)])) {
          OpenSelected(t, t.levels.size() - 1, true);
          return;
        }
      }
      if (!t.popupMode) MoveBar(t, 1);
      return;
    }
    case VK_LEFT:
      if (t.levels.size() > 1) {
        CloseFrom(t, t.levels.size() - 1);
        return;
      }
      if (!t.popupMode) MoveBar(t, -1);
      return;
    case VK_RETURN: {
      if (!inPopup) {
        SelectBar(t, t.barSel, true, true);
        return;
      }
      Level& l = t.levels.back();
      if (l.sel < 0) return;
      MenuItemView v = l.view[static_cast<size_t>(l.sel)];
      if (v.subMenu)
        OpenSelected(t, t.levels.size() - 1, true);
      else
        Choose(t, v, l.system);
      return;
    }
  }
}

void Character(Tracker& t, char c) {
  char up = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  bool inPopup = !t.levels.empty();
  HMENU menu = inPopup ? t.levels.back().menu : t.bar;
  bool system = inPopup && t.levels.back().system;
  std::vector<MenuItemView> items = inPopup ? t.levels.back().view : (t.bar ? MenuItems(t.bar) : std::vector<MenuItemView>{});
  int current = inPopup ? t.levels.back().sel : t.barSel;
  std::vector<int> matches;
  for (size_t i = 0; i < items.size(); ++i)
    if (!Separator(items[i]) && !(items[i].type & MFT_OWNERDRAW) && Mnemonic(items[i].text) == up)
      matches.push_back(static_cast<int>(i));
  if (matches.empty() && c == ' ' && !inPopup && t.sys) {
    SelectBar(t, kSys, true, true);
    return;
  }
  if (matches.size() > 1) {
    int next = matches.front();
    for (int m : matches)
      if (m > current) {
        next = m;
        break;
      }
    if (inPopup)
      SelectInLevel(t, t.levels.size() - 1, next);
    else
      SelectBar(t, next, false, false);
    return;
  }
  int index = -1;
  UINT how = MNC_EXECUTE;
  if (matches.size() == 1) {
    index = matches.front();
  } else {
    UINT flags = (inPopup ? MF_POPUP : 0) | (system ? MF_SYSMENU : 0);
    LRESULT r = t.notify ? SendMessageA(t.owner, WM_MENUCHAR, MAKEWPARAM(static_cast<unsigned char>(c), flags),
                                        reinterpret_cast<LPARAM>(menu))
                         : 0;
    how = HIWORD(r);
    index = static_cast<short>(LOWORD(r));
    if (how == MNC_CLOSE) {
      t.ended = true;
      return;
    }
    if ((how != MNC_EXECUTE && how != MNC_SELECT) || index < 0 || static_cast<size_t>(index) >= items.size()) {
      MessageBeep(0);
      return;
    }
  }
  if (!inPopup) {
    SelectBar(t, index, how == MNC_EXECUTE, true);
    if (how == MNC_EXECUTE && t.levels.empty() && !t.ended) {
      const MenuItemView& v = items[static_cast<size_t>(index)];
      if (!v.subMenu) Choose(t, v, false);
    }
    return;
  }
  size_t k = t.levels.size() - 1;
  SelectInLevel(t, k, index);
  if (how != MNC_EXECUTE) return;
  const MenuItemView& v = items[static_cast<size_t>(index)];
  if (v.subMenu)
    OpenSelected(t, k, true);
  else
    Choose(t, v, system);
}

// What lies under a screen point: a popup level and item (item -1: the popup but no item), or
// a bar position; false for nothing of the menu.
struct Spot {
  int level = -1;
  int item = -1;
  int bar = -1;
};

bool SpotAt(Tracker& t, POINT p, Spot& s) {
  for (size_t k = t.levels.size(); k-- > 0;) {
    Level& l = t.levels[k];
    RECT wr;
    GetWindowRect(l.wnd, &wr);
    if (!In(wr, p)) continue;
    s.level = static_cast<int>(k);
    POINT c{p.x - wr.left, p.y - wr.top};
    for (size_t i = 0; i < l.items.size(); ++i)
      if (In(l.items[i], c)) s.item = static_cast<int>(i);
    return true;
  }
  if (t.popupMode) return false;
  for (int pos : BarPositions(t))
    if (In(BarItemScreen(t, pos), p)) {
      s.bar = pos;
      return true;
    }
  return false;
}

void Mouse(Tracker& t, UINT msg, POINT p) {
  t.byMouse = true;
  Spot s;
  bool hit = SpotAt(t, p, s);
  bool rightOk = t.popupMode && (t.tpm & TPM_RIGHTBUTTON);
  bool down = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || (rightOk && (msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK));
  bool up = msg == WM_LBUTTONUP || (rightOk && msg == WM_RBUTTONUP);
  if (down) t.buttonHeld = true;
  if (up) t.buttonHeld = false;
  if (msg == WM_MOUSEMOVE) t.buttonHeld = GetKeyState(VK_LBUTTON) < 0 || t.buttonHeld;
  if (!hit) {
    if (down || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN) t.ended = true;
    // Off the menus the innermost popup's selection goes (unless it opened a submenu).
    if (msg == WM_MOUSEMOVE && !t.levels.empty() && t.levels.back().sel >= 0 && !t.levels.back().view[t.levels.back().sel].subMenu)
      SelectInLevel(t, t.levels.size() - 1, -1);
    return;
  }
  if (s.bar != -1 || (s.level < 0)) {
    if (up && s.bar >= 0 && s.bar == t.barSel && t.levels.empty()) {
      // A command placed on the bar itself is chosen by its click.
      std::vector<MenuItemView> items = MenuItems(t.bar);
      if (static_cast<size_t>(s.bar) < items.size() && !items[static_cast<size_t>(s.bar)].subMenu)
        Choose(t, items[static_cast<size_t>(s.bar)], false);
      return;
    }
    if (down) {
      if (s.bar == t.barSel && !t.levels.empty()) {
        t.ended = true;
        return;
      }
      SelectBar(t, s.bar, true, false);
    } else if (msg == WM_MOUSEMOVE && s.bar != t.barSel && (!t.levels.empty() || t.buttonHeld)) {
      SelectBar(t, s.bar, true, false);
    }
    return;
  }
  size_t k = static_cast<size_t>(s.level);
  if (msg == WM_MOUSEMOVE || down) {
    if (s.item >= 0) {
      SelectInLevel(t, k, s.item);
      OpenSelected(t, k, false);
    }
    return;
  }
  if (up && s.item >= 0) {
    Level& l = t.levels[k];
    MenuItemView v = l.view[static_cast<size_t>(s.item)];
    Choose(t, v, l.system);
  }
}


POINT MousePoint(const MSG& m) {
  POINT p{static_cast<short>(LOWORD(m.lParam)), static_cast<short>(HIWORD(m.lParam))};
  if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST && m.hwnd) ClientToScreen(m.hwnd, &p);
  return p;
}

UINT ClientMessage(UINT m) { return (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK) ? m - WM_NCMOUSEMOVE + WM_MOUSEMOVE : m; }

// Runs the loop until it ends; the tracker is set up and its first selection made.
void Run(Tracker& t) {
  bool idleSent = false;
  while (!t.ended) {
    if (!IsWindow(t.owner) || !IsWindow(t.capture) || GetCapture() != t.capture) break;
    MSG m;
    if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (!idleSent) {
        idleSent = true;
        Notify(t, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(t.owner));
        continue;
      }
      if (!ModalIdle(ModalKind::Menu, t.owner)) break;
      continue;
    }
    idleSent = false;
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (CallMsgFilterA(&m, MSGF_MENU)) continue;
    if (IsMouse(m.message)) {
      Mouse(t, ClientMessage(m.message), MousePoint(m));
      continue;
    }
    switch (m.message) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN: {
        UINT vk = static_cast<UINT>(m.wParam);
        if (vk == VK_MENU || vk == VK_F10 || vk == VK_ESCAPE || vk == VK_UP || vk == VK_DOWN || vk == VK_LEFT ||
            vk == VK_RIGHT || vk == VK_RETURN) {
          t.byMouse = false;
          KeyDown(t, vk);
        } else {
          TranslateMessage(&m);
        }
        continue;
      }
      case WM_KEYUP:
      case WM_SYSKEYUP:
        continue;
      case WM_CHAR:
      case WM_SYSCHAR:
        t.byMouse = false;
        Character(t, static_cast<char>(m.wParam));
        continue;
    }
    DispatchMessageA(&m);
  }
}

// Sets up, runs and ends one loop; answers the chosen command (0 for none).
UINT Track(Tracker& t, const std::function<void()>& start) {
  if (t_tracker) {
    SetLastError(ERROR_INVALID_PARAMETER);  // one menu loop per thread
    return 0;
  }
  EnsureMenuClass();
  t.capture = CreateWindowExA(WS_EX_TOOLWINDOW, "#32768", "", WS_POPUP, 0, 0, 0, 0, t.owner, nullptr, nullptr, nullptr);
  if (!t.capture) return 0;
  t_tracker = &t;
  SendMessageA(t.owner, WM_ENTERMENULOOP, t.popupMode, 0);
  SetCapture(t.capture);
  if (!t.popupMode) Notify(t, WM_INITMENU, reinterpret_cast<WPARAM>(t.bar ? t.bar : t.sys), 0);
  if (IsWindow(t.owner)) start();
  if (!t.ended) Run(t);
  CloseFrom(t, 0);
  ForgetLastKeyDown();
  SetBarHilite(t, t.barSel, false);
  if (GetCapture() == t.capture) ReleaseCapture();
  DestroyWindow(t.capture);
  t_tracker = nullptr;
  if (IsWindow(t.owner)) {
    Notify(t, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    SendMessageA(t.owner, WM_EXITMENULOOP, t.popupMode, 0);
  }
  return t.chose ? t.chosenId : 0;
}

}  // namespace

void TrackMenuBar(HWND hwnd, bool byMouse, POINT screen, char key) {
  HWND top = hwnd;
  DWORD style = static_cast<DWORD>(GetWindowLongA(top, GWL_STYLE));
  Tracker t;
  t.owner = top;
  t.bar = WindowMenu(top);
  if (t.bar && GetMenuItemCount(t.bar) <= 0) t.bar = nullptr;
  if ((style & WS_SYSMENU) && (style & WS_CAPTION) == WS_CAPTION) t.sys = GetSystemMenu(top, FALSE);
  if (!t.bar && !t.sys) {
    if (key) MessageBeep(0);
    return;
  }
  t.byMouse = byMouse;
  UINT id = Track(t, [&] {
    if (byMouse) {
      t.buttonHeld = GetKeyState(VK_LBUTTON) < 0 || GetAsyncKeyState(VK_LBUTTON) < 0;
      Spot s;
      if (SpotAt(t, screen, s) && s.bar != -1)
        SelectBar(t, s.bar, true, false);
      else
        t.ended = true;
    } else if (key == 0) {
      SelectBar(t, t.bar ? 0 : kSys, false, false);
    } else if (key == ' ' || key == '-') {
      if (t.sys)
        SelectBar(t, kSys, true, true);
      else
        t.ended = true;
    } else {
      Character(t, key);
      if (t.barSel == -1) t.ended = true;
    }
  });
  if (!t.chose || !IsWindow(top)) return;
  if (t.chosenSys)
    PostMessageA(top, WM_SYSCOMMAND, id, byMouse || t.byMouse ? MAKELPARAM(t.chosenAt.x, t.chosenAt.y) : 0);
  else
    PostMessageA(top, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

std::vector<OpenMenu> OpenMenus() {
  std::vector<OpenMenu> out;
  Tracker* t = t_tracker;
  if (!t) return out;
  if (!t->popupMode && t->bar) {
    OpenMenu bar;
    bar.menu = t->bar;
    for (const RECT& r : MenuBarItems(t->owner)) bar.items.push_back(ScreenRectOf(r, t->owner));
    bar.selected = t->barSel;
    out.push_back(bar);
  }
  for (const Level& l : t->levels) {
    OpenMenu o;
    o.menu = l.menu;
    o.window = l.wnd;
    RECT wr;
    GetWindowRect(l.wnd, &wr);
    for (RECT r : l.items) {
      OffsetRect(&r, wr.left, wr.top);
      o.items.push_back(r);
    }
    o.selected = l.sel;
    out.push_back(o);
  }
  return out;
}

}  // namespace pf::user

using namespace pf::user;

PF_BEGIN_C

BOOL WINAPI TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND hwnd, LPTPMPARAMS params) {
  if (!IsMenu(menu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (params && params->cbSize != sizeof(TPMPARAMS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (t_tracker) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Tracker t;
  t.owner = hwnd;
  t.popupMode = true;
  t.tpm = flags;
  t.notify = !(flags & TPM_NONOTIFY);
  if (params) t.exclude = params->rcExclude;
  bool opened = false;
  UINT id = Track(t, [&] {
    Notify(t, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    opened = OpenPopup(t, menu, 0, false, RECT{}, false, x, y);
    if (!opened) t.ended = true;
    t.buttonHeld = GetAsyncKeyState((flags & TPM_RIGHTBUTTON) ? VK_RBUTTON : VK_LBUTTON) < 0;
    // Opened from the keyboard (a key of a bar the program draws itself, Shift+F10): the first
    // item is selected, as on a menu of the bar.
    if (opened && !t.ended && !t.buttonHeld && LastPressWasKey()) {
      t.byMouse = false;
      SelectFirst(t);
    }
  });
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(id);
  if (id && t.notify && IsWindow(hwnd)) PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
  return opened ? TRUE : FALSE;
}

BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND hwnd, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, hwnd, nullptr);
}

BOOL WINAPI EndMenu(void) {
  if (t_tracker) t_tracker->ended = true;
  return TRUE;
}

BOOL WINAPI HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT flags) {
  MENUITEMINFOA mi{};
  mi.cbSize = sizeof mi;
  mi.fMask = MIIM_STATE;
  BOOL byPos = (flags & MF_BYPOSITION) != 0;
  if (!GetMenuItemInfoA(menu, item, byPos, &mi)) return FALSE;
  UINT state = (flags & MF_HILITE) ? (mi.fState | MFS_HILITE) : (mi.fState & ~static_cast<UINT>(MFS_HILITE));
  if (state == mi.fState) return TRUE;
  mi.fState = state;
  if (!SetMenuItemInfoA(menu, item, byPos, &mi)) return FALSE;
  if (hwnd && GetMenu(hwnd) == menu) PaintMenuBar(hwnd);
  return TRUE;
}

BOOL WINAPI GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, LPRECT out) {
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (const OpenMenu& o : OpenMenus())
    if (o.window && o.menu == menu && item < o.items.size()) {
      *out = o.items[item];
      return TRUE;
    }
  if (hwnd && GetMenu(hwnd) == menu) {
    std::vector<RECT> r = MenuBarItems(hwnd);
    if (item < r.size()) {
      *out = ScreenRectOf(r[item], hwnd);
      return TRUE;
    }
  }
  SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
  return FALSE;
}

int WINAPI MenuItemFromPoint(HWND hwnd, HMENU menu, POINT pt) {
  for (const OpenMenu& o : OpenMenus())
    if (o.window && o.menu == menu)
      for (size_t i = 0; i < o.items.size(); ++i)
        if (In(o.items[i], pt)) return static_cast<int>(i);
  if (hwnd && GetMenu(hwnd) == menu) {
    std::vector<RECT> r = MenuBarItems(hwnd);
    for (size_t i = 0; i < r.size(); ++i)
      if (In(ScreenRectOf(r[i], hwnd), pt)) return static_cast<int>(i);
  }
  return -1;
}

PF_END_C
