// The MDI client window class, the frame and child default procedures and the arrangement of
// children. The rules are in pf/mdi.h.
//
// The client's state lives in a table keyed by the client window; children find it through their
// parent. Children leave it when they are destroyed, whichever way (WM_MDIDESTROY, DestroyWindow:
// the client's WM_PARENTNOTIFY and DefMDIChildProc's WM_DESTROY both tell it).
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pfi/window.h"

namespace mdi_detail {

// Runs the MDI client window and the default handling that frames and children pass their messages
// to. Creating a client puts a Client in the table; ClientProc, FrameDefault and ChildDefault look
// it up and act on the same state. Changes of the active child go through Activate or Forget,
// which notify the children and then bring the frame's menu bar, caption and window menu into
// line. Many calls here send messages that come back into these procedures before they return, so
// state is set, flagged or re-read in a deliberate order around them.
constexpr UINT kMoreWindowsSlot = 9;  // items listed in the window menu before "More Windows..."
const char kClientClass[] = "MDIClient";
const char kListClass[] = "PfMdiWindowList";

struct Client {
  HWND hwnd = nullptr;
  HWND frame = nullptr;
  HMENU windowMenu = nullptr;
  UINT firstId = 0;
  std::vector<HWND> kids;  // in id order: kids[i] has id firstId + i
  HWND active = nullptr;
  // The maximised child whose system menu and buttons are in the frame's bar.
  HWND barChild = nullptr;
  // The bar that was actually changed. It is remembered so that ClearBar undoes the right one even
  // if the frame has since been given another menu.
  HMENU barMenu = nullptr;
  // The child's own system menu, lent to the bar; used to recognise the entry at position 0 when
  // it is taken out.
  HMENU barSysMenu = nullptr;
  bool addedSeparator = false;  // the separator before the list in the window menu is ours
  std::vector<UINT> listedIds;  // ids of the items the window menu lists
  std::string frameTitle;       // the frame's own title while a child is maximised
  // True while frameTitle holds the frame's own title, so that a composed caption is not read back
  // as if it were that title.
  bool titleComposed = false;
  // Set around our own SetWindowTextA calls, so that FrameDefault does not mistake the text for a
  // new title from the program.
  bool settingTitle = false;
  int cascadeSlot = 0;  // next CW_USEDEFAULT position
};
using ClientRef = std::shared_ptr<Client>;

// Guards the map alone, not the fields of a Client. Being static inside a function, it exists from
// the first call, whatever the order in which global objects are built; the same goes for Table.
std::mutex& TableLock() {
  static std::mutex m;
  return m;
}
std::map<HWND, ClientRef>& Table() {
  static std::map<HWND, ClientRef> t;
  return t;
}

// The returned reference keeps the Client alive after the lock is released, even if the window is
// destroyed while the caller is still sending messages.
ClientRef FindClient(HWND client) {
  std::lock_guard<std::mutex> g(TableLock());
  auto it = Table().find(client);
  return it == Table().end() ? nullptr : it->second;
}

ClientRef ClientOfChild(HWND child) { return child ? FindClient(GetParent(child)) : nullptr; }

bool IsKid(const Client& c, HWND h) { return h && std::find(c.kids.begin(), c.kids.end(), h) != c.kids.end(); }

std::string Text(HWND h) {
  int n = GetWindowTextLengthA(h);
  // One character more than the length, for the terminating zero that GetWindowTextA writes.
  std::string s(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
  int got = GetWindowTextA(h, s.data(), n + 1);
  // Cut to what was really copied, since the reported length may be larger than the text.
  s.resize(static_cast<size_t>(std::max(got, 0)));
  return s;
}

RECT ClientArea(const Client& c) {
  RECT r{};
  GetClientRect(c.hwnd, &r);
  return r;
}

// The frame widths of a child around its client area: left, top, right, bottom.
RECT Insets(HWND child) {
  RECT wr, cr;
  GetWindowRect(child, &wr);
  GetClientRect(child, &cr);
  POINT o{0, 0};
  ClientToScreen(child, &o);
  // A window at 100,100 to 400,300 whose client area starts at 104,123 and is 292 by 173 gives 4,
  // 23, 4, 4.
  return RECT{o.x - wr.left, o.y - wr.top, wr.right - (o.x + cr.right), wr.bottom - (o.y + cr.bottom)};
}

// The children in z-order, topmost first.
std::vector<HWND> ZOrder(const Client& c) {
  std::vector<HWND> out;
  for (HWND h = GetWindow(c.hwnd, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if (IsKid(c, h)) out.push_back(h);
  return out;
}

// ---- The frame's menu bar and caption while a child is maximised --------------------------------

void ComposeTitle(Client& c) {
  if (!c.barChild) return;
  // The frame's title is read only the first time. Reading it again would pick up the earlier
  // addition and give "App - [A] - [B]".
  if (!c.titleComposed) {
    c.frameTitle = Text(c.frame);
    c.titleComposed = true;
  }
  std::string t = c.frameTitle + " - [" + Text(c.barChild) + "]";
  c.settingTitle = true;
  SetWindowTextA(c.frame, t.c_str());
  c.settingTitle = false;
}

// Undoes SetBar: takes the child's menu and buttons out of the bar and gives the frame its own
// title back. Does nothing when no child is in the bar.
void ClearBar(Client& c) {
  if (!c.barChild) return;
  HMENU bar = c.barMenu;
  if (bar && IsMenu(bar)) {
    // RemoveMenu detaches the popup without destroying it, which matters because it is still the
    // child's system menu.
    if (c.barSysMenu && GetSubMenu(bar, 0) == c.barSysMenu) RemoveMenu(bar, 0, MF_BYPOSITION);
    // Runs from the end because each removal shifts the later positions down.
    for (int i = GetMenuItemCount(bar) - 1; i >= 0; --i) {
      UINT id = GetMenuItemID(bar, i);
      // Both the bitmap flag and the id must match, so a text item of the program's that has one
      // of these ids stays.
      bool bitmap = (GetMenuState(bar, static_cast<UINT>(i), MF_BYPOSITION) & MF_BITMAP) != 0;
      if (bitmap && (id == SC_MINIMIZE || id == SC_RESTORE || id == SC_CLOSE))
        RemoveMenu(bar, static_cast<UINT>(i), MF_BYPOSITION);
    }
    DrawMenuBar(c.frame);
  }
  c.barChild = nullptr;
  c.barMenu = nullptr;
  c.barSysMenu = nullptr;
  if (c.titleComposed) {
    c.titleComposed = false;
    c.settingTitle = true;
    SetWindowTextA(c.frame, c.frameTitle.c_str());
    c.settingTitle = false;
  }
}

void SetBar(Client& c, HWND child) {
  HMENU bar = GetMenu(c.frame);
  // A repeated call for the same child and bar only refreshes the caption, so the buttons are not
  // added twice.
  if (c.barChild == child && c.barMenu == bar) {
    ComposeTitle(c);
    return;
  }
  bool composed = c.titleComposed;
  std::string title = c.frameTitle;
  ClearBar(c);
  if (composed) {  // keep the frame's own title, not the one composed for the previous child
    c.frameTitle = title;
    c.titleComposed = true;
  }
  c.barChild = child;
  c.barMenu = bar;
  if (bar) {
    HMENU sys = GetSystemMenu(child, FALSE);
    if (sys && InsertMenuA(bar, 0, MF_BYPOSITION | MF_POPUP | MF_BITMAP, reinterpret_cast<UINT_PTR>(sys),
                           reinterpret_cast<LPCSTR>(HBMMENU_SYSTEM))) {
      MENUITEMINFOA mi{};
      mi.cbSize = sizeof mi;
      mi.fMask = MIIM_DATA;
      mi.dwItemData = reinterpret_cast<ULONG_PTR>(child);
      SetMenuItemInfoA(bar, 0, TRUE, &mi);
      c.barSysMenu = sys;
    }
    // MF_HELP pushes this item and those after it to the right end of the bar.
    AppendMenuA(bar, MF_BITMAP | MF_HELP, SC_MINIMIZE, reinterpret_cast<LPCSTR>(HBMMENU_MBAR_MINIMIZE));
    AppendMenuA(bar, MF_BITMAP, SC_RESTORE, reinterpret_cast<LPCSTR>(HBMMENU_MBAR_RESTORE));
    AppendMenuA(bar, MF_BITMAP, SC_CLOSE, reinterpret_cast<LPCSTR>(HBMMENU_MBAR_CLOSE));
    DrawMenuBar(c.frame);
  }
  ComposeTitle(c);
}

// ---- The window menu ---------------------------------------------------------------------------

HWND ChildById(const Client& c, UINT id) {
  // The lower bound is tested first because the subtraction is unsigned and would wrap. With
  // firstId 100 and three children, 102 gives kids[2] and 103 gives null.
  if (id < c.firstId || id - c.firstId >= c.kids.size()) return nullptr;
  return c.kids[id - c.firstId];
}

// Takes out just the items noted in listedIds, so the program's own entries stay. It must run
// before windowMenu is changed, or the list would remain in the old menu.
void ClearWindowMenu(Client& c) {
  HMENU m = c.windowMenu;
  if (!m || !IsMenu(m)) return;
  for (int i = GetMenuItemCount(m) - 1; i >= 0; --i) {
    // An item that opens a submenu answers -1 here and is passed over.
    UINT id = GetMenuItemID(m, i);
    if (id != static_cast<UINT>(-1) && std::find(c.listedIds.begin(), c.listedIds.end(), id) != c.listedIds.end() &&
        !(GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR))
      DeleteMenu(m, static_cast<UINT>(i), MF_BYPOSITION);
  }
  int n = GetMenuItemCount(m);
  // With the list gone, our separator is normally last. If something else follows it, it is left
  // where it is.
  if (c.addedSeparator && n > 0 && (GetMenuState(m, static_cast<UINT>(n - 1), MF_BYPOSITION) & MF_SEPARATOR))
    DeleteMenu(m, static_cast<UINT>(n - 1), MF_BYPOSITION);
  c.addedSeparator = false;
  c.listedIds.clear();
}

// Rebuilds the list from nothing, so it can be called after any change to the children, their
// titles or the active one.
void UpdateWindowMenu(Client& c) {
  ClearWindowMenu(c);
  HMENU m = c.windowMenu;
  if (!m || !IsMenu(m) || c.kids.empty()) return;
  int n = GetMenuItemCount(m);
  if (n > 0 && !(GetMenuState(m, static_cast<UINT>(n - 1), MF_BYPOSITION) & MF_SEPARATOR)) {
    AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    c.addedSeparator = true;
  }
  // Equals kids.size() when no child is active, and the bounds test in the loop relies on that.
  size_t activeIndex = std::find(c.kids.begin(), c.kids.end(), c.active) - c.kids.begin();
  size_t listed = std::min<size_t>(c.kids.size(), kMoreWindowsSlot);
  // With twelve children and kids[10] active, places 1 to 8 show kids[0] to kids[7] and place 9
  // shows kids[10]. The id is taken from the window itself, so choosing place 9 reaches the child
  // whose title it shows.
  for (size_t i = 0; i < listed; ++i) {
    HWND h = c.kids[i];
    // The active child always shows: past the ninth it takes the last place.
    if (i + 1 == listed && activeIndex >= listed && activeIndex < c.kids.size()) h = c.active;
    std::string text = "&" + std::to_string(i + 1) + " " + Text(h);
    UINT id = static_cast<UINT>(GetDlgCtrlID(h));
    AppendMenuA(m, MF_STRING | (h == c.active ? MF_CHECKED : MF_UNCHECKED), id, text.c_str());
    c.listedIds.push_back(id);
  }
  if (c.kids.size() > kMoreWindowsSlot) {
    AppendMenuA(m, MF_STRING, c.firstId + kMoreWindowsSlot, "&More Windows...");
    c.listedIds.push_back(c.firstId + kMoreWindowsSlot);
  }
}

// ---- Activation ----------------------------------------------------------------------------------

void Activate(Client& c, HWND child) {
  // A null child is allowed and means that no child is active. A window that is not in the
  // client's list is ignored.
  if (child && !IsKid(c, child)) return;
  HWND prev = c.active;
  // Activating the active child only raises it. This also ends the recursion when the focus and
  // size messages sent below lead back here.
  if (child == prev) {
    if (child) SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return;
  }
  // Read before the old child is told anything, because its handlers may change its state.
  bool carryMaximised = prev && IsWindow(prev) && IsZoomed(prev);
  if (prev && IsWindow(prev)) {
    SendMessageA(prev, WM_NCACTIVATE, FALSE, 0);
    SendMessageA(prev, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(prev), reinterpret_cast<LPARAM>(child));
  }
  // Set before the new child is shown or focused: ChildDefault calls Activate from those messages
  // whenever c.active is some other window.
  c.active = child;
  if (!child) {
    ClearBar(c);
    UpdateWindowMenu(c);
    return;
  }
  if (carryMaximised && !IsZoomed(child)) {
    // The maximised look stays: the new child is maximised and the old one goes back behind it.
    ShowWindow(prev, SW_RESTORE);
    ShowWindow(child, SW_MAXIMIZE);
  }
  SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SendMessageA(child, WM_NCACTIVATE, TRUE, 0);
  SendMessageA(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(prev), reinterpret_cast<LPARAM>(child));
  if (c.active != child) return;  // the child's handler moved activation on
  if (IsZoomed(child))
    SetBar(c, child);
  else if (c.barChild)
    ClearBar(c);
  UpdateWindowMenu(c);
  // Focus moves only if the program's top window is active, so activating a child in the
  // background does not take the keyboard. Focus already inside the child is left with the control
  // that has it.
  HWND focus = GetFocus();
  HWND root = GetAncestor(c.hwnd, GA_ROOT);
  if (GetActiveWindow() == root && focus != child && !IsChild(child, focus)) SetFocus(child);
}

// The child that follows `from` (null: the active one) in z-order, or the one before it.
HWND NextChild(const Client& c, HWND from, bool previous) {
  std::vector<HWND> z;
  // `from` is kept even if hidden or disabled, since its place is needed to find its neighbour.
  for (HWND h : ZOrder(c))
    if (h == from || (IsWindowVisible(h) && IsWindowEnabled(h))) z.push_back(h);
  if (z.empty()) return nullptr;
  auto it = std::find(z.begin(), z.end(), from);
  if (it == z.end()) return z.front();
  // Both directions wrap: with A, B, C from the top, the one before A is C and the one after C is
  // A.
  if (previous) return it == z.begin() ? z.back() : *(it - 1);
  ++it;
  return it == z.end() ? z.front() : *it;
}

// The child leaves the client's lists (it is being destroyed).
void Forget(Client& c, HWND child) {
  // A second call for the same child ends here. That is needed because one destruction can be
  // reported by WM_MDIDESTROY, WM_DESTROY and WM_PARENTNOTIFY.
  auto it = std::find(c.kids.begin(), c.kids.end(), child);
  if (it == c.kids.end()) return;
  if (c.barChild == child) ClearBar(c);
  if (c.active == child) {
    // The successor is the topmost visible child other than the one leaving.
    HWND next = nullptr;
    for (HWND h : ZOrder(c))
      if (h != child && IsWindowVisible(h)) {
        next = h;
        break;
      }
    bool zoomed = IsZoomed(child);
    SendMessageA(child, WM_NCACTIVATE, FALSE, 0);
    SendMessageA(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), reinterpret_cast<LPARAM>(next));
    // Cleared so that Activate does not take the leaving child for the previous one and send it
    // the deactivation messages again.
    c.active = nullptr;
    // Activate sees no previous child here and so cannot carry the maximised state over; it is
    // done beforehand.
    if (next && zoomed && !IsZoomed(next)) ShowWindow(next, SW_MAXIMIZE);
    if (next) Activate(c, next);
    else UpdateWindowMenu(c);
  }
  // Looked up again because the messages above may have changed the list and made the old iterator
  // invalid.
  it = std::find(c.kids.begin(), c.kids.end(), child);
  if (it == c.kids.end()) return;
  size_t index = static_cast<size_t>(it - c.kids.begin());
  // The last child takes the free id, so that ids stay without gaps.
  if (index + 1 < c.kids.size()) {
    // With ids 100 to 103 for A, B, C, D, removing B gives D the id 101 and leaves A, D, C as 100
    // to 102. kids[i] keeps the id firstId + i, which ChildById depends on.
    HWND last = c.kids.back();
    SetWindowLongA(last, GWL_ID, static_cast<LONG_PTR>(c.firstId + index));
    c.kids[index] = last;
  }
  c.kids.pop_back();
  UpdateWindowMenu(c);
}

// ---- Arranging -----------------------------------------------------------------------------------

bool Arrangeable(HWND h, UINT how) {
  if (!IsWindowVisible(h) || IsIconic(h)) return false;
  if ((how & MDITILE_SKIPDISABLED) && !IsWindowEnabled(h)) return false;
  return true;
}

// Minimised children in rows along the client's bottom edge; answers the height the rows take.
int ArrangeIcons(Client& c) {
  RECT r = ClientArea(c);
  int x = 0, y = r.bottom, rowHeight = 0, used = 0;
  // A copy is walked, since moving a window sends messages that may change the client's list.
  std::vector<HWND> kids = c.kids;
  for (HWND h : kids) {
    if (!IsIconic(h) || !IsWindowVisible(h)) continue;
    RECT wr;
    GetWindowRect(h, &wr);
    int w = wr.right - wr.left, ht = wr.bottom - wr.top;
    // A row that is still empty never wraps, so an icon wider than the client gets a row to
    // itself. In a client 400 wide, icons of 160 stand two to a row and the third starts the row
    // above.
    if (x > 0 && x + w > r.right) {
      x = 0;
      y -= rowHeight;
      rowHeight = 0;
    }
    if (rowHeight == 0) used += ht;
    rowHeight = std::max(rowHeight, ht);
    SetWindowPos(h, nullptr, x, y - ht, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    x += w;
  }
  return used;
}

void RestoreMaximised(Client& c) {
  // A restore that reaches ChildDefault as WM_SIZE also takes the child's buttons out of the
  // frame's bar.
  if (c.active && IsZoomed(c.active)) ShowWindow(c.active, SW_RESTORE);
}

// A list from the caller is used in the caller's order, less the windows that are not children or
// cannot be arranged. Otherwise the children come in z-order, topmost first.
std::vector<HWND> ToArrange(Client& c, UINT how, UINT count, const HWND* kids) {
  std::vector<HWND> out;
  if (kids && count) {
    for (UINT i = 0; i < count; ++i)
      if (IsKid(c, kids[i]) && Arrangeable(kids[i], how)) out.push_back(kids[i]);
    return out;
  }
  for (HWND h : ZOrder(c))
    if (Arrangeable(h, how)) out.push_back(h);
  return out;
}

// The icons are put in place even when the caller gives a rectangle, but only the default area
// leaves room for them. The result is at least one pixel high.
RECT ArrangeArea(Client& c, const RECT* rect) {
  int icons = ArrangeIcons(c);
  RECT r = ClientArea(c);
  r.bottom -= icons;
  if (rect) r = *rect;
  if (r.bottom <= r.top) r.bottom = r.top + 1;
  return r;
}

int Tile(Client& c, UINT how, const RECT* rect, UINT count, const HWND* kids) {
  RestoreMaximised(c);
  std::vector<HWND> z = ToArrange(c, how, count, kids);
  RECT area = ArrangeArea(c, rect);
  int n = static_cast<int>(z.size());
  if (n == 0) return 0;
  int W = area.right - area.left, H = area.bottom - area.top;
  bool horizontal = (how & MDITILE_HORIZONTAL) != 0;
  // Bands of windows: columns (vertical tiling) or rows (horizontal), as many windows in each as
  // the square root of the count; the last bands hold one more when the count does not divide.
  int per = static_cast<int>(std::sqrt(static_cast<double>(n)));
  int bands = n / per;
  // Five windows give per 2, bands 2 and extra 1, so the bands hold 2 and 3. The remainder is
  // smaller than `per`, which is no larger than `bands`, so one more window in some of the bands
  // takes it up.
  int extra = n - bands * per;
  int k = 0;
  for (int b = 0; b < bands; ++b) {
    int inBand = per + (b >= bands - extra ? 1 : 0);
    for (int i = 0; i < inBand; ++i, ++k) {
      int x0, x1, y0, y1;
      if (horizontal) {
        // Multiplying before dividing makes the end of one band the start of the next: a height of
        // 100 in three bands is cut at 33 and 66 and ends at 100, with no gap.
        y0 = area.top + H * b / bands, y1 = area.top + H * (b + 1) / bands;
        x0 = area.left + W * i / inBand, x1 = area.left + W * (i + 1) / inBand;
      } else {
        x0 = area.left + W * b / bands, x1 = area.left + W * (b + 1) / bands;
        y0 = area.top + H * i / inBand, y1 = area.top + H * (i + 1) / inBand;
      }
      SetWindowPos(z[static_cast<size_t>(k)], nullptr, x0, y0, x1 - x0, y1 - y0, SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  return n;
}

// Far enough to leave the caption of the window behind in view.
int CascadeStep() { return GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME); }

int Cascade(Client& c, UINT how, const RECT* rect, UINT count, const HWND* kids) {
  RestoreMaximised(c);
  std::vector<HWND> z = ToArrange(c, how, count, kids);
  RECT area = ArrangeArea(c, rect);
  int n = static_cast<int>(z.size());
  if (n == 0) return 0;
  int W = area.right - area.left, H = area.bottom - area.top, s = CascadeStep();
  // As many steps as keep every window at least half the area in each direction.
  int maxSteps = std::max(0, std::min((W / 2) / s, (H / 2) / s));
  // For an area of 600 by 400 and a step of 27, the limits are 11 and 7, so ten windows get 7
  // steps and a size of 411 by 211.
  int steps = std::min(n - 1, maxSteps);
  int cx = W - steps * s, cy = H - steps * s;
  // Back to front: the topmost window ends furthest down and to the right, in front.
  for (int i = 0; i < n; ++i) {
    HWND h = z[static_cast<size_t>(n - 1 - i)];
    // Once the steps are used up the offsets start again: with 7 steps, the ninth window is back
    // at offset 0.
    int off = (i % (steps + 1)) * s;
    SetWindowPos(h, nullptr, area.left + off, area.top + off, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return n;
}

// ---- "More Windows...": a modal list of every child -------------------------------------------

struct ListState {
  std::vector<HWND> kids;
  int sel = 0;
  bool done = false;
  // Stays null when the list is closed without a choice.
  HWND chosen = nullptr;
};

// Painting and hit testing both use this height, so a click at y = 37 falls on row 2, the one
// drawn there.
constexpr int kListRow = 16;

LRESULT CALLBACK ListProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  // Null until WM_NCCREATE has stored the pointer, and messages can arrive before that; hence the
  // tests of `st` below.
  auto* st = reinterpret_cast<ListState*>(GetWindowLongA(h, GWL_USERDATA));
  switch (m) {
    case WM_NCCREATE:
      SetWindowLongA(h, GWL_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams));
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT cr;
      GetClientRect(h, &cr);
      FillRect(dc, &cr, GetSysColorBrush(COLOR_WINDOW));
      SetBkMode(dc, TRANSPARENT);
      for (size_t i = 0; st && i < st->kids.size(); ++i) {
        RECT r{0, static_cast<int>(i) * kListRow, cr.right, static_cast<int>(i + 1) * kListRow};
        bool sel = static_cast<int>(i) == st->sel;
        if (sel) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        std::string t = Text(st->kids[i]);
        r.left += 4;
        // DT_NOPREFIX shows an ampersand in a title as it is instead of underlining the next
        // letter.
        DrawTextA(dc, t.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      }
      EndPaint(h, &ps);
      return 0;
    }
    case WM_KEYDOWN:
      if (!st) break;
      if (wp == VK_UP || wp == VK_DOWN) {
        int n = static_cast<int>(st->kids.size());
        // The upper bound is kept at 0 or more because std::clamp needs it not to be below the
        // lower one, even for an empty list.
        st->sel = std::clamp(st->sel + (wp == VK_UP ? -1 : 1), 0, std::max(n - 1, 0));
        InvalidateRect(h, nullptr, TRUE);
      } else if (wp == VK_RETURN) {
        if (st->sel < static_cast<int>(st->kids.size())) st->chosen = st->kids[static_cast<size_t>(st->sel)];
        st->done = true;
      } else if (wp == VK_ESCAPE) {
        st->done = true;
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!st) break;
      int row = static_cast<short>(HIWORD(lp)) / kListRow;
      if (row >= 0 && row < static_cast<int>(st->kids.size())) {
        st->sel = row;
        InvalidateRect(h, nullptr, TRUE);
        if (m == WM_LBUTTONDBLCLK) {
          st->chosen = st->kids[static_cast<size_t>(row)];
          st->done = true;
        }
      }
      return 0;
    }
    case WM_CLOSE:
      // Only ends the loop; MoreWindows destroys the window itself.
      if (st) st->done = true;
      return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

void MoreWindows(Client& c) {
  ListState st;
  st.kids = c.kids;
  auto it = std::find(st.kids.begin(), st.kids.end(), c.active);
  st.sel = it == st.kids.end() ? 0 : static_cast<int>(it - st.kids.begin());
  int rows = static_cast<int>(std::min<size_t>(st.kids.size(), 12));
  RECT fr;
  GetWindowRect(c.frame, &fr);
  // The list gets a pointer to `st` on this stack frame, so the window must be gone before the
  // function returns.
  HWND list = CreateWindowExA(WS_EX_DLGMODALFRAME, kListClass, "Select Window",
                              WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VSCROLL, fr.left + 40, fr.top + 40, 260,
                              rows * kListRow + 40, c.frame, nullptr, nullptr, &st);
  if (!list) return;
  EnableWindow(c.frame, FALSE);
  ShowWindow(list, SW_SHOW);
  SetFocus(list);
  MSG msg;
  while (!st.done && IsWindow(list)) {
    // The frame is told whenever the queue is empty, as with a dialog. Its handler may finish the
    // list, so `done` is tested again before waiting.
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
      SendMessageA(c.frame, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(list));
    if (st.done) break;
    if (!GetMessageA(&msg, nullptr, 0, 0)) {
      // The quit message is posted again so that the program's outer loop sees it too.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // Enabled before the list is destroyed; with a disabled owner, Windows would hand activation to
  // some other window.
  EnableWindow(c.frame, TRUE);
  if (IsWindow(list)) DestroyWindow(list);
  SetActiveWindow(c.frame);
  // The child may have been destroyed while the list was open, so its membership is checked again.
  if (st.chosen && IsKid(c, st.chosen)) {
    if (IsIconic(st.chosen)) ShowWindow(st.chosen, SW_RESTORE);
    Activate(c, st.chosen);
  }
}

// ---- Creating children -------------------------------------------------------------------------

HWND CreateChild(Client& c, const MDICREATESTRUCTA& mcs) {
  DWORD clientStyle = static_cast<DWORD>(GetWindowLongA(c.hwnd, GWL_STYLE));
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
  bool show = true;
  // With MDIS_ALLCHILDSTYLES the caller's styles are taken as given, and a child without
  // WS_VISIBLE stays hidden. Otherwise the child gets the standard frame and only a few of the
  // caller's bits, and is shown.
  if (clientStyle & MDIS_ALLCHILDSTYLES) {
    style |= mcs.style;
    show = (mcs.style & WS_VISIBLE) != 0;
  } else {
    style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX |
             (mcs.style & (WS_MINIMIZE | WS_MAXIMIZE | WS_HSCROLL | WS_VSCROLL | WS_DISABLED | WS_CLIPCHILDREN));
  }
  // Remembered and then removed from the style, so the window is created hidden and at normal
  // size. It is shown after it has joined the list, when ChildDefault will treat it as a child of
  // this client.
  bool maximise = (style & WS_MAXIMIZE) != 0, minimise = (style & WS_MINIMIZE) != 0;
  style &= ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
  RECT area = ClientArea(c);
  int x = mcs.x, y = mcs.y, cx = mcs.cx, cy = mcs.cy;
  if (x == CW_USEDEFAULT) {
    int s = CascadeStep();
    int slot = c.cascadeSlot;
    int w = cx == CW_USEDEFAULT ? area.right * 3 / 4 : cx, h = cx == CW_USEDEFAULT ? area.bottom * 3 / 4 : cy;
    // In an 800 by 600 client with a step of 27 and a 600 by 450 child, slot 5 ends at 585 and
    // fits. Slot 6 would end at 612, so the cascade starts again at 0.
    if (slot * s + w > area.right || slot * s + h > area.bottom) slot = 0;
    x = y = slot * s;
    c.cascadeSlot = slot + 1;
  }
  if (cx == CW_USEDEFAULT) {
    cx = area.right * 3 / 4;
    cy = area.bottom * 3 / 4;
  } else if (cy == CW_USEDEFAULT) {
    cy = area.bottom * 3 / 4;
  }
  // The next id without a gap, which keeps the rule that kids[i] has id firstId + i.
  UINT id = c.firstId + static_cast<UINT>(c.kids.size());
  // An MDI child finds an MDICREATESTRUCT behind lpCreateParams, not the caller's own value; that
  // one is in its lParam.
  MDICREATESTRUCTA params = mcs;
  HWND h = CreateWindowExA(WS_EX_MDICHILD, mcs.szClass, mcs.szTitle, style, x, y, cx, cy, c.hwnd,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                           reinterpret_cast<HINSTANCE>(mcs.hOwner), &params);
  if (!h) return nullptr;
  c.kids.push_back(h);
  if (!show) {
    UpdateWindowMenu(c);
    return h;
  }
  bool activeMaximised = c.active && IsZoomed(c.active);
  ShowWindow(h, SW_SHOWNOACTIVATE);
  // The child's handlers may have destroyed it while it was being shown.
  if (!IsWindow(h)) return nullptr;
  if (minimise) {
    ShowWindow(h, SW_SHOWMINNOACTIVE);
    ArrangeIcons(c);
  }
  // If the active child is maximised, Activate passes that state on to the new one.
  if (!activeMaximised && maximise) ShowWindow(h, SW_MAXIMIZE);
  Activate(c, h);
  // Needed although Activate updates the menu as well: it returns early if showing the window
  // already made it active.
  UpdateWindowMenu(c);
  return h;
}

// ---- The client window procedure -----------------------------------------------------------------

LRESULT CALLBACK ClientProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // This reference holds the Client for the whole call, even when WM_NCDESTROY takes it out of the
  // table.
  ClientRef cr = FindClient(hwnd);
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
      auto c = std::make_shared<Client>();
      c->hwnd = hwnd;
      c->frame = GetParent(hwnd);
      // Without creation data the window menu stays null and the list functions have nothing to
      // do.
      if (cs && cs->lpCreateParams) {
        auto* ccs = reinterpret_cast<const CLIENTCREATESTRUCT*>(cs->lpCreateParams);
        c->windowMenu = reinterpret_cast<HMENU>(ccs->hWindowMenu);
        c->firstId = ccs->idFirstChild;
      }
      {
        std::lock_guard<std::mutex> g(TableLock());
        Table()[hwnd] = c;
      }
      return DefWindowProcA(hwnd, msg, wp, lp);
    }
    case WM_NCDESTROY: {
      std::lock_guard<std::mutex> g(TableLock());
      Table().erase(hwnd);
      break;
    }
  }
  if (!cr) return DefWindowProcA(hwnd, msg, wp, lp);
  Client& c = *cr;
  switch (msg) {
    case WM_MDICREATE: {
      auto* mcs = reinterpret_cast<const MDICREATESTRUCTA*>(lp);
      if (!mcs) return 0;
      return reinterpret_cast<LRESULT>(CreateChild(c, *mcs));
    }
    case WM_MDIDESTROY: {
      HWND child = reinterpret_cast<HWND>(wp);
      if (!IsKid(c, child)) return 0;
      // Forgotten before it is destroyed, so the next child is chosen while this window still
      // exists. The destruction messages then find it already gone from the list.
      Forget(c, child);
      DestroyWindow(child);
      return 0;
    }
    case WM_MDIACTIVATE: {
      HWND child = reinterpret_cast<HWND>(wp);
      if (IsKid(c, child)) Activate(c, child);
      return 0;
    }
    case WM_MDIGETACTIVE:
      if (lp) *reinterpret_cast<BOOL*>(lp) = c.active && IsZoomed(c.active);
      return reinterpret_cast<LRESULT>(c.active);
    case WM_MDINEXT: {
      HWND from = wp ? reinterpret_cast<HWND>(wp) : c.active;
      if (!IsKid(c, from)) return 0;
      HWND to = NextChild(c, from, lp != 0);
      if (!to || to == from) return 0;
      Activate(c, to);
      // Sending the old child to the bottom lets repeated steps visit the others in turn: A, B, C
      // becomes B, C, A. The step back raises the last child instead, giving C, A, B.
      if (!lp) SetWindowPos(from, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      return 0;
    }
    case WM_MDIMAXIMIZE: {
      HWND child = reinterpret_cast<HWND>(wp);
      if (!IsKid(c, child)) return 0;
      if (c.active != child) Activate(c, child);
      ShowWindow(child, SW_MAXIMIZE);
      if (IsZoomed(child)) SetBar(c, child);
      return 0;
    }
    case WM_MDIRESTORE: {
      HWND child = reinterpret_cast<HWND>(wp);
      if (!IsKid(c, child)) return 0;
      ShowWindow(child, SW_RESTORE);
      if (c.barChild == child && !IsZoomed(child)) ClearBar(c);
      if (IsIconic(child)) ArrangeIcons(c);
      return 0;
    }
    case WM_MDITILE: return Tile(c, static_cast<UINT>(wp), nullptr, 0, nullptr) > 0;
    case WM_MDICASCADE: return Cascade(c, static_cast<UINT>(wp), nullptr, 0, nullptr) > 0;
    case WM_MDIICONARRANGE: ArrangeIcons(c); return 0;
    case WM_MDISETMENU: {
      HMENU old = GetMenu(c.frame);
      HMENU frameMenu = reinterpret_cast<HMENU>(wp), windowMenu = reinterpret_cast<HMENU>(lp);
      HWND maxChild = c.barChild;
      // The child's buttons come off the old bar before the frame changes menus, and go on the new
      // one afterwards. ClearBar resets barChild, which is why maxChild was saved above.
      if (frameMenu && frameMenu != old) ClearBar(c);
      if (windowMenu && windowMenu != c.windowMenu) {
        ClearWindowMenu(c);
        c.windowMenu = windowMenu;
      }
      if (frameMenu && frameMenu != old) {
        SetMenu(c.frame, frameMenu);
        if (maxChild && IsWindow(maxChild) && IsZoomed(maxChild)) SetBar(c, maxChild);
      }
      UpdateWindowMenu(c);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_MDIREFRESHMENU:
      UpdateWindowMenu(c);
      return reinterpret_cast<LRESULT>(GetMenu(c.frame));
    case WM_PARENTNOTIFY:
      if (LOWORD(wp) == WM_DESTROY) Forget(c, reinterpret_cast<HWND>(lp));
      if (LOWORD(wp) == WM_LBUTTONDOWN || LOWORD(wp) == WM_RBUTTONDOWN || LOWORD(wp) == WM_MBUTTONDOWN) {
        POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        HWND hit = ChildWindowFromPoint(hwnd, p);
        if (IsKid(c, hit)) Activate(c, hit);
      }
      return 0;
    case WM_SETCURSOR: {
      // A button pressed over a child or anything inside it activates the child; the cursor
      // question comes up the parent chain from the window under the cursor.
      UINT mouse = HIWORD(lp);
      if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN) {
        HWND h = reinterpret_cast<HWND>(wp);
        while (h && h != hwnd && !IsKid(c, h)) h = GetParent(h);
        // Falls through to the default handling afterwards, so the cursor is still set.
        if (h && h != hwnd && h != c.active) Activate(c, h);
      }
      break;
    }
    case WM_SETFOCUS:
      // The client passes focus on to its active child, unless that child is minimised.
      if (c.active && IsWindow(c.active) && !IsIconic(c.active)) SetFocus(c.active);
      return 0;
    case WM_SIZE:
      if (c.barChild && IsZoomed(c.barChild)) {
        // The child is made larger than the client by its frame, which then lies outside the view.
        // Insets of 4, 23, 4, 4 and a client of 600 by 400 give position -4,-23 and size 608 by
        // 427.
        RECT in = Insets(c.barChild);
        int w = LOWORD(lp), h = HIWORD(lp);
        SetWindowPos(c.barChild, nullptr, -in.left, -in.top, w + in.left + in.right, h + in.top + in.bottom,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      }
      ArrangeIcons(c);
      break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// The constructor of the global object registers both window classes while the program starts,
// before a window of either can be asked for.
struct Registration {
  Registration() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ClientProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_APPWORKSPACE + 1));
    wc.lpszClassName = kClientClass;
    pf::user::RegisterSystemClass(wc);
    WNDCLASSEXA lc{};
    lc.cbSize = sizeof lc;
    // Without this style the list would get no WM_LBUTTONDBLCLK, and a double click could not
    // choose a row.
    lc.style = CS_DBLCLKS;
    lc.lpfnWndProc = ListProc;
    lc.lpszClassName = kListClass;
    pf::user::RegisterSystemClass(lc);
  }
} g_registration;



LRESULT FrameDefault(HWND hwnd, HWND client, UINT msg, WPARAM wp, LPARAM lp) {
  ClientRef cr = client ? FindClient(client) : nullptr;
  if (cr) {
    Client& c = *cr;
    switch (msg) {
      case WM_COMMAND: {
        UINT id = LOWORD(wp);
        // Tested before ChildById, because with more than nine children the id of this item is
        // also that of the tenth child.
        if (c.kids.size() > kMoreWindowsSlot && id == c.firstId + kMoreWindowsSlot) {
          MoreWindows(c);
          return 0;
        }
        if (HWND child = ChildById(c, id)) {
          if (IsIconic(child)) ShowWindow(child, SW_RESTORE);
          Activate(c, child);
          return 0;
        }
        // The buttons of a maximised child in the menu bar.
        if (id >= 0xF000 && c.barChild) {
          // System command ids start at 0xF000, and the buttons SetBar adds carry them as their
          // menu ids, so they arrive here as WM_COMMAND and are passed to the child.
          SendMessageA(c.barChild, WM_SYSCOMMAND, id, lp);
          return 0;
        }
        break;
      }
      case WM_SIZE:
        // The client is made to fill the frame. A frame that keeps room for a toolbar has to place
        // the client itself and not pass WM_SIZE on.
        if (IsWindow(client)) MoveWindow(client, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
        return 0;
      case WM_SETFOCUS:
        if (IsWindowVisible(client)) SetFocus(client);
        return 0;
      case WM_SETTEXT:
        // Our own text, or any text while no child is in the bar, goes through unchanged. A title
        // the program sets while a child is maximised becomes frameTitle, and the child's part is
        // added to what is shown.
        if (c.settingTitle || !c.barChild) {
          if (!c.settingTitle) c.titleComposed = false;
          break;
        } else {
          const char* t = reinterpret_cast<const char*>(lp);
          c.frameTitle = t ? t : "";
          c.titleComposed = true;
          std::string full = c.frameTitle + " - [" + Text(c.barChild) + "]";
          return DefWindowProcA(hwnd, msg, wp, reinterpret_cast<LPARAM>(full.c_str()));
        }
      case WM_NCACTIVATE:
        if (c.active && IsWindow(c.active)) SendMessageA(c.active, WM_NCACTIVATE, wp, 0);
        break;
      case WM_NEXTMENU: {
        auto* next = reinterpret_cast<MDINEXTMENU*>(lp);
        HWND active = c.active;
        // A maximised child's system menu is already in the frame's bar, so there is no separate
        // menu to move to.
        if (!next || !active || !IsWindow(active) || IsZoomed(active)) break;
        HMENU sys = GetSystemMenu(active, FALSE);
        if (next->hmenuIn == GetMenu(hwnd) && wp == VK_LEFT && sys) {
          next->hmenuNext = sys;
          next->hwndNext = active;
          return 0;
        }
        break;
      }
      case WM_SYSCOMMAND:
        // The low four bits of a system command are used by the system and must be masked off
        // before comparing.
        if ((wp & 0xFFF0) == SC_NEXTWINDOW || (wp & 0xFFF0) == SC_PREVWINDOW) {
          if (c.active)
            SendMessageA(client, WM_MDINEXT, reinterpret_cast<WPARAM>(c.active), (wp & 0xFFF0) == SC_PREVWINDOW);
          return 0;
        }
        break;
    }
  }
  if (msg == WM_SIZE) return 0;
  return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT ChildDefault(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  ClientRef cr = ClientOfChild(hwnd);
  // True while a child is being created, before it joins the list, and again once it has been
  // forgotten. Such a window gets plain default handling.
  if (!cr || !IsKid(*cr, hwnd)) {
    if (msg == WM_MDIACTIVATE) return 0;
    return DefWindowProcA(hwnd, msg, wp, lp);
  }
  Client& c = *cr;
  switch (msg) {
    case WM_SETTEXT: {
      // The default handling stores the new text first, because the menu and the caption read it
      // back from the window.
      LRESULT r = DefWindowProcA(hwnd, msg, wp, lp);
      UpdateWindowMenu(c);
      if (c.barChild == hwnd) ComposeTitle(c);
      return r;
    }
    case WM_CLOSE:
      // Sent to the client rather than destroying the window here, so that another child is
      // activated first.
      SendMessageA(c.hwnd, WM_MDIDESTROY, reinterpret_cast<WPARAM>(hwnd), 0);
      return 0;
    case WM_MDIACTIVATE: return 0;
    case WM_CHILDACTIVATE: Activate(c, hwnd); return 0;
    case WM_SETFOCUS:
      // When Activate itself sets the focus, c.active is already this window and the call is not
      // repeated.
      if (c.active != hwnd) Activate(c, hwnd);
      break;
    case WM_MOUSEACTIVATE: {
      LRESULT r = DefWindowProcA(hwnd, msg, wp, lp);
      if (c.active != hwnd) Activate(c, hwnd);
      return r;
    }
    case WM_GETMINMAXINFO: {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(lp);
      if (!mmi) return 0;
      RECT area = ClientArea(c), in = Insets(hwnd);
      int w = area.right + in.left + in.right, h = area.bottom + in.top + in.bottom;
      mmi->ptMaxSize = {w, h};
      mmi->ptMaxPosition = {-in.left, -in.top};
      // The tracking limit is raised if need be, or it would cut the maximised size down.
      mmi->ptMaxTrackSize = {std::max<LONG>(mmi->ptMaxTrackSize.x, w), std::max<LONG>(mmi->ptMaxTrackSize.y, h)};
      return 0;
    }
    case WM_SIZE:
      if (wp == SIZE_MAXIMIZED) {
        if (c.active != hwnd) Activate(c, hwnd);
        // Checked again because a handler may have moved the activation to another child; the bar
        // must show the active one.
        if (c.active == hwnd) SetBar(c, hwnd);
      } else if (c.barChild == hwnd) {
        ClearBar(c);
      }
      if (wp == SIZE_MINIMIZED) ArrangeIcons(c);
      break;
    case WM_SYSCOMMAND:
      switch (wp & 0xFFF0) {
        case SC_NEXTWINDOW: SendMessageA(c.hwnd, WM_MDINEXT, reinterpret_cast<WPARAM>(hwnd), 0); return 0;
        case SC_PREVWINDOW: SendMessageA(c.hwnd, WM_MDINEXT, reinterpret_cast<WPARAM>(hwnd), 1); return 0;
        // Goes through the client, which activates the child before maximising it and then fits
        // its buttons into the frame's bar.
        case SC_MAXIMIZE: SendMessageA(c.hwnd, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(hwnd), 0); return 0;
        case SC_RESTORE: SendMessageA(c.hwnd, WM_MDIRESTORE, reinterpret_cast<WPARAM>(hwnd), 0); return 0;
        case SC_MOVE:
        case SC_SIZE:
          if (IsZoomed(hwnd)) return 0;
          break;
      }
      break;
    case WM_NEXTMENU: {
      auto* next = reinterpret_cast<MDINEXTMENU*>(lp);
      if (!next) break;
      HMENU bar = GetMenu(c.frame);
      if (!bar) break;
      if (wp == VK_RIGHT || wp == VK_LEFT) {
        next->hmenuNext = bar;
        next->hwndNext = c.frame;
        return 0;
      }
      break;
    }
    // Covers a child destroyed directly with DestroyWindow, while its window can still be asked
    // for its state.
    case WM_DESTROY: Forget(c, hwnd); break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

BOOL TranslateSysAccel(HWND client, LPMSG msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  ClientRef cr = FindClient(client);
  if (!cr || !cr->active || !IsWindow(cr->active) || !IsWindowEnabled(cr->active)) return FALSE;
  // GetKeyState is negative while a key is down, so this asks for Ctrl held and Alt not held.
  if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0) return FALSE;
  UINT cmd;
  switch (msg->wParam) {
    case VK_F4: cmd = SC_CLOSE; break;
    case VK_F6:
    case VK_TAB: cmd = GetKeyState(VK_SHIFT) < 0 ? SC_PREVWINDOW : SC_NEXTWINDOW; break;
    default: return FALSE;
  }
  // Sent to the child, whose default handling turns it into a close or a switch. Answering TRUE
  // tells the message loop not to process the key any further.
  SendMessageA(cr->active, WM_SYSCOMMAND, cmd, static_cast<LPARAM>(msg->wParam));
  return TRUE;
}

HWND CreateChildWindow(LPCSTR cls, LPCSTR title, DWORD style, int x, int y, int cx, int cy, HWND client,
                       HINSTANCE instance, LPARAM lp) {
  MDICREATESTRUCTA mcs{cls, title, instance, x, y, cx, cy, style, lp};
  // The structure lives on this stack frame; that is enough because a sent message is handled
  // before the call returns.
  return reinterpret_cast<HWND>(SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
}

// Answers the number of windows arranged, and 0 when `parent` is not an MDI client in the table.
// CascadeChildren does the same.
WORD TileChildren(HWND parent, UINT how, const RECT* rect, UINT count, const HWND* kids) {
  ClientRef cr = FindClient(parent);
  if (!cr) return 0;
  return static_cast<WORD>(Tile(*cr, how, rect, count, kids));
}

WORD CascadeChildren(HWND parent, UINT how, const RECT* rect, UINT count, const HWND* kids) {
  ClientRef cr = FindClient(parent);
  if (!cr) return 0;
  return static_cast<WORD>(Cascade(*cr, how, rect, count, kids));
}

}  // namespace mdi_detail

// The exported functions, each handing over to its helper above.
PF_BEGIN_C

LRESULT WINAPI DefFrameProcA(HWND hwnd, HWND client, UINT msg, WPARAM wp, LPARAM lp) {
  return mdi_detail::FrameDefault(hwnd, client, msg, wp, lp);
}

LRESULT WINAPI DefMDIChildProcA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return mdi_detail::ChildDefault(hwnd, msg, wp, lp);
}

BOOL WINAPI TranslateMDISysAccel(HWND client, LPMSG msg) {
  return mdi_detail::TranslateSysAccel(client, msg);
}

HWND WINAPI CreateMDIWindowA(LPCSTR cls, LPCSTR title, DWORD style, int x, int y, int cx, int cy, HWND client,
                             HINSTANCE instance, LPARAM lp) {
  return mdi_detail::CreateChildWindow(cls, title, style, x, y, cx, cy, client, instance, lp);
}

WORD WINAPI TileWindows(HWND parent, UINT how, const RECT* rect, UINT count, const HWND* kids) {
  return mdi_detail::TileChildren(parent, how, rect, count, kids);
}

WORD WINAPI CascadeWindows(HWND parent, UINT how, const RECT* rect, UINT count, const HWND* kids) {
  return mdi_detail::CascadeChildren(parent, how, rect, count, kids);
}

PF_END_C
