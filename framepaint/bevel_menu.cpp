// The library's own menu bar: layout, painting, selection by keyboard and mouse, the items'
// popups and the system menu through the window system's popup tracking, and the three thread
// hooks (keyboard, message filter, get-message).
//
// Rules:
//  - A registered frame's menu is kept in its state, never attached to the window, so the window
//    system neither draws nor tracks a bar for it. The window still gets WM_INITMENU,
//    WM_INITMENUPOPUP, WM_MENUSELECT, WM_ENTERIDLE and WM_MENUCHAR as it would from the system.
//  - Item and system-box state words: low byte 1 normal, 2 open, 4 selected; the high byte holds
//    the exit marks the filter hook writes while a popup is tracked (0x8000 Esc, 0x4000 Alt,
//    0x2000 the mouse went to another item, 0x1000 Left, 0x0800 Right); they decide what happens
//    when the popup closes (stay selected, open the neighbour, follow the mouse, or end).
//  - At most sixteen top-level items are laid out, painted and searched.
//  - The caret blink time is 65535 while anything is selected or open and restored afterwards.
//  - A command chosen from a popup reaches the window as WM_COMMAND after the popup has closed.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "bevel_state.h"

namespace bevel {

namespace {

bool MenuIn(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
uint16_t Low(uint16_t w) { return w & 0xFF; }
UINT Flags(const NcFrameState* st, int i) { return GetMenuState(st->keptMenu, static_cast<UINT>(i), MF_BYPOSITION); }
bool Disabled(const NcFrameState* st, int i) { return (Flags(st, i) & (MF_GRAYED | MF_DISABLED)) != 0; }
HMENU Popup(const NcFrameState* st, int i) { return GetSubMenu(st->keptMenu, i); }
UINT IdOf(const NcFrameState* st, int i) { return GetMenuItemID(st->keptMenu, i); }

// WM_MENUSELECT names an item with a popup by its position and a command by its identifier.
void SelectMsg(NcFrameState* st, int i) {
  UINT flags = Flags(st, i) & 0xFFFF;
  UINT item = Popup(st, i) ? static_cast<UINT>(i) : IdOf(st, i);
  SendMessageA(st->hwnd, WM_MENUSELECT, MAKEWPARAM(item, flags), reinterpret_cast<LPARAM>(st->keptMenu));
}

// Flags of 0xFFFF together with a null menu tell the window that the menu has closed.
void SelectEndMsg(NcFrameState* st) { SendMessageA(st->hwnd, WM_MENUSELECT, 0xFFFF0000u, 0); }
void EnterIdle(NcFrameState* st) {
  SendMessageA(st->hwnd, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(st->hwnd));
}

void RepaintBar(NcFrameState* st) {
  if (!HasMenuItems(st) || !IsWindowVisible(st->hwnd)) return;
  HDC dc = GetWindowDC(st->hwnd);
  PaintMenuBar(st, dc);
  ReleaseDC(st->hwnd, dc);
}

// An index outside the bar is ignored, so callers may pass a current selection that names no item.
// The bar is redrawn only when the state really changes.
void SetItem(NcFrameState* st, int i, uint16_t state) {
  if (i < 0 || i >= st->itemCount) return;
  bool changed = st->items[i].state != state;
  st->items[i].state = state;
  if (changed) RepaintBar(st);
}

void SetBox(NcFrameState* st, uint16_t state) {
  // Together with the test below, this skips the painting only when the box was normal and stays
  // normal; going between open and selected still repaints.
  bool changed = Low(st->sysBoxState) != Low(state) && (Low(st->sysBoxState) == kNormal || Low(state) == kNormal);
  st->sysBoxState = state;
  if (changed || Low(state) != kNormal) PaintSysBox(st);
}

// Selects item i for the keyboard (state 4, current) with WM_MENUSELECT.
void SelectItem(NcFrameState* st, int i) {
  StopBlink(st);
  st->current = static_cast<uint16_t>(i);
  SetItem(st, i, kSelected);
  SelectMsg(st, i);
}

void SelectBox(NcFrameState* st) {
  StopBlink(st);
  st->current = kSystemBox;
  SetBox(st, kSelected);
  // A window without menu items has no kept menu to report, so its system menu is named instead.
  HMENU in = HasMenuItems(st) ? st->keptMenu : GetSystemMenu(st->hwnd, FALSE);
  SendMessageA(st->hwnd, WM_MENUSELECT, MAKEWPARAM(0, MF_POPUP | MF_SYSMENU), reinterpret_cast<LPARAM>(in));
}

// Ends a keyboard selection: caret restored, item or box back to 1, activation off.
void EndSelection(NcFrameState* st) {
  RestoreBlink(st);
  uint16_t cur = st->current;
  st->current = kNoSelection;
  if (cur == kSystemBox)
    SetBox(st, kNormal);
  else
    SetItem(st, cur, kNormal);
  st->menuActive = 0;
  SelectEndMsg(st);
}

// Calls the previous procedure directly and so passes by Command, which would look for a tracked
// item and might post the message again.
void Deliver(NcFrameState* st, UINT id) {
  CallPrev(st->prevProc, st->hwnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

bool EnabledPopup(NcFrameState* st, int i) { return Popup(st, i) && !Disabled(st, i); }

bool DuplicateMnemonic(NcFrameState* st, int i) {
  for (int k = 0; k < st->itemCount; ++k)
    if (k != i && st->items[k].mnemonic && st->items[k].mnemonic == st->items[i].mnemonic) return true;
  return false;
}

// A mnemonic match: a popup or duplicate is selected (and the popup opened), a command chosen.
void HandleMnemonic(NcFrameState* st, int i) {
  SelectMsg(st, i);
  if (Popup(st, i) || DuplicateMnemonic(st, i)) {
    StopBlink(st);
    st->current = static_cast<uint16_t>(i);
    SetItem(st, i, kSelected);
    // With two items on the same letter, neither is opened or run: the item is just selected, and
    // pressing the letter again goes on to the other one. A single popup is opened by a posted
    // message, after this key is done.
    if (DuplicateMnemonic(st, i))
      EnterIdle(st);
    else
      PostMessageA(st->hwnd, NCM_OPENMENUITEM, reinterpret_cast<WPARAM>(Popup(st, i)), i);
    return;
  }
  // The selection is fully cleared before the command is delivered, because the handler may open a
  // dialog or destroy the window. Nothing here uses st after Deliver.
  RestoreBlink(st);
  st->current = kNoSelection;
  SetItem(st, i, kNormal);
  st->menuActive = 0;
  SelectEndMsg(st);
  Deliver(st, IdOf(st, i));
}

// Finds an enabled item by its letter, or returns -1. The cyclic search visits each item once from
// start and wraps: with 4 items and start 3 the order is 3, 0, 1, 2, and a start of 4 begins at 0.
// Without cyclic, start is not used.
int FindMnemonic(NcFrameState* st, char c, int start, bool cyclic) {
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (!c) return -1;
  int n = st->itemCount;
  for (int k = 0; k < n; ++k) {
    int i = cyclic ? (start + k) % n : k;
    if (st->items[i].mnemonic == c && !Disabled(st, i)) return i;
  }
  return -1;
}

char CharOfKey(UINT vk) {
  // The empty key table stands for no Shift or Ctrl held. A key that does not give exactly one
  // character, such as an arrow or a dead key, yields 0.
  BYTE keys[256] = {};
  WORD out = 0;
  if (ToAscii(vk, 0, keys, &out, 0) != 1) return 0;
  return static_cast<char>(std::toupper(static_cast<unsigned char>(out & 0xFF)));
}

// The keys that move the selection; answers whether k was taken.
bool Navigate(NcFrameState* st, UINT k) {
  // Works from the selection as it was on entry. Opening a popup is posted throughout, so the key
  // message ends before the popup's own message loop begins.
  const uint16_t cur = st->current;
  const bool sysMenu = WinStyle(st) & WS_SYSMENU;
  const int n = st->itemCount;
  if (cur == kSystemBox) {
    if (k == VK_RIGHT || k == VK_LEFT) {
      // An open menu stays open as it moves: if the system menu was showing, the popup of the next
      // item is opened too, and otherwise the item is just selected.
      bool wasOpen = Low(st->sysBoxState) == kOpen;
      if (n > 0) {
        SetBox(st, kNormal);
        int i = k == VK_RIGHT ? 0 : n - 1;
        SelectItem(st, i);
        if (wasOpen && EnabledPopup(st, i))
          PostMessageA(st->hwnd, NCM_OPENMENUITEM, reinterpret_cast<WPARAM>(Popup(st, i)), i);
        else
          EnterIdle(st);
      } else if (wasOpen) {
        PostMessageA(st->hwnd, NCM_SHOWSYSMENU, 0, 0);
      }
      return true;
    }
    if (k == VK_RETURN || k == VK_DOWN || k == VK_UP) {
      PostMessageA(st->hwnd, NCM_SHOWSYSMENU, 0, 0);
      return true;
    }
  } else if (cur < n) {
    if (k == VK_RIGHT || k == VK_LEFT) {
      bool wasOpen = Low(st->items[cur].state) == kOpen;
      SetItem(st, cur, kNormal);
      int next = k == VK_RIGHT ? cur + 1 : cur - 1;
      // Stepping off either end lands on the system box if the window has one. Without one it
      // wraps: with 3 items, Right from 2 gives (3 + 3) % 3 = 0, and Left from 0 gives (-1 + 3) %
      // 3 = 2.
      if ((next >= n || next < 0) && sysMenu) {
        if (wasOpen) {
          // Setting current is enough here, because ShowSystemMenu marks the box open itself when
          // the posted message arrives.
          st->current = kSystemBox;
          PostMessageA(st->hwnd, NCM_SHOWSYSMENU, 0, 0);
        } else {
          SelectBox(st);
          EnterIdle(st);
        }
        return true;
      }
      next = (next + n) % n;
      SelectItem(st, next);
      if (wasOpen && EnabledPopup(st, next))
        PostMessageA(st->hwnd, NCM_OPENMENUITEM, reinterpret_cast<WPARAM>(Popup(st, next)), next);
      else
        EnterIdle(st);
      return true;
    }
    if (k == VK_RETURN || k == VK_DOWN || k == VK_UP) {
      if (EnabledPopup(st, cur)) {
        PostMessageA(st->hwnd, NCM_OPENMENUITEM, reinterpret_cast<WPARAM>(Popup(st, cur)), cur);
        return true;
      }
      if (k == VK_RETURN && !Popup(st, cur)) {
        // The enabled flag and the identifier are read first, then the selection ends, then the
        // command runs. A disabled command still ends the selection but sends nothing.
        bool enabled = !Disabled(st, cur);
        UINT id = IdOf(st, cur);
        EndSelection(st);
        if (enabled) Deliver(st, id);
        return true;
      }
      return true;
    }
  }
  char c = CharOfKey(k);
  if (!c || n == 0) return false;
  // The search starts after the current item, which is what makes a repeated letter step through
  // the items that share it.
  int start = (cur == kNoSelection || cur == kSystemBox) ? 0 : cur + 1;
  int i = FindMnemonic(st, c, start, true);
  if (i < 0) return false;
  if (cur == kSystemBox)
    SetBox(st, kNormal);
  else if (cur < n && cur != i)
    SetItem(st, cur, kNormal);
  HandleMnemonic(st, i);
  return true;
}

void RemoveFilterHook() {
  if (G().filterHook) UnhookWindowsHookEx(G().filterHook);
  G().filterHook = nullptr;
  G().filterWnd = nullptr;
}

void InstallFilterHook(NcFrameState* st) {
  // The globals have room for one filter hook, so an earlier one is removed before its handle
  // would be overwritten.
  RemoveFilterHook();
  G().filterWnd = st->hwnd;
  G().filterHook = SetWindowsHookExA(WH_MSGFILTER, &BevelMenuMsg, nullptr, GetCurrentThreadId());
  st->mouseMoved = 0;
}

HWND ActiveMaximizedChild(const NcFrameState* st) {
  if (!st->mdiClient || (WinStyle(st) & WS_CHILD) || !IsWindow(st->mdiClient)) return nullptr;
  BOOL maxed = FALSE;
  HWND c = reinterpret_cast<HWND>(SendMessageA(st->mdiClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maxed)));
  return maxed ? c : nullptr;
}

int TextWidth(HDC dc, const char* s, int n) {
  SIZE sz{};
  if (n > 0) GetTextExtentPoint32A(dc, s, n, &sz);
  return sz.cx;
}

// Tracks a popup below rectangle r; the chosen command goes to the owner while the popup still
// counts as tracked, so that it is posted and arrives after the popup has closed.
void TrackPopup(NcFrameState* st, HMENU m, int pos, const RECT& r, bool sysMenu, HWND owner) {
  // The owner is not always st's window: for the first item of an MDI frame it can be the
  // maximized child, with its own previous procedure or, when it is not registered, its current
  // one.
  NcFrameState* os = StateOf(owner);
  WNDPROC ownerPrev = os ? os->prevProc : reinterpret_cast<WNDPROC>(GetWindowLongPtrA(owner, GWLP_WNDPROC));
  CallPrev(ownerPrev, owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(m), MAKELPARAM(pos, sysMenu ? 1 : 0));
  // The window's WM_INITMENUPOPUP handler may have destroyed the window or the menu, so both are
  // checked before they are used.
  if (StateOf(st->hwnd) != st || !IsMenu(m)) return;
  PopupPlace at = PlacePopup(st, m, r);
  if (NewShell()) {
    MSG pending;
    PeekMessageA(&pending, nullptr, WM_KEYUP, WM_KEYUP, PM_REMOVE);
  }
  // TPM_RETURNCMD makes the call return the chosen identifier and not send the command itself.
  // Zero means that nothing was chosen.
  UINT id = static_cast<UINT>(TrackPopupMenu(m, TPM_LEFTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, at.x,
                                             at.y, 0, owner, &r));
  if (id && IsWindow(owner)) SendMessageA(owner, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

}  // namespace

bool NewShell() {
  // The low byte is the major version and the next one the minor: 3.51 answers false, 3.95 and 4.0
  // answer true.
  DWORD v = GetVersion();
  DWORD major = v & 0xFF, minor = (v >> 8) & 0xFF;
  return major > 3 || (major == 3 && minor >= 95);
}

void StopBlink(NcFrameState* st) {
  UINT now = GetCaretBlinkTime();
  // The real blink time is stored once. A second call finds savedBlink set, or finds 65535 already
  // in force, and so cannot overwrite the value that RestoreBlink needs.
  if (!st->savedBlink && now != 65535) st->savedBlink = now;
  SetCaretBlinkTime(65535);
}

void RestoreBlink(NcFrameState* st) {
  // Zero means that nothing was stored, so calling this twice, or without a StopBlink, changes
  // nothing.
  if (!st->savedBlink) return;
  SetCaretBlinkTime(st->savedBlink);
  st->savedBlink = 0;
}

// The globals hold one keyboard hook, which belongs to the window activated last. Taking it over
// clears the old owner's installed bit but keeps its 0x8000 bit, the mark of a pending Alt press.
void InstallKeyboardHook(NcFrameState* st) {
  Globals& g = G();
  if (g.keyboardWnd == st->hwnd && g.keyboardHook) return;
  if (g.keyboardHook) {
    if (NcFrameState* prev = StateOf(g.keyboardWnd)) prev->keyboardHook &= 0x8000;
    UnhookWindowsHookEx(g.keyboardHook);
  }
  g.keyboardWnd = st->hwnd;
  g.keyboardHook = SetWindowsHookExA(WH_KEYBOARD, &BevelKeyboardMsg, nullptr, GetCurrentThreadId());
  st->keyboardHook = static_cast<uint16_t>((st->keyboardHook & 0x8000) | 1);
}

void RemoveKeyboardHook(NcFrameState* st) {
  Globals& g = G();
  // A window that has already lost the hook to another one must not remove it.
  if (g.keyboardWnd != st->hwnd) return;
  if (g.keyboardHook) UnhookWindowsHookEx(g.keyboardHook);
  g.keyboardHook = nullptr;
  g.keyboardWnd = nullptr;
  st->keyboardHook &= 0x8000;
}

// Places the items in rows from left to right inside the client rectangle and grows rcMenu by each
// added row. Layout must have set rcClient and, for a box in the bar, rcSysBox; it then takes the
// finished rcMenu off the client.
void LayoutMenuBar(NcFrameState* st) {
  std::memset(st->items, 0, sizeof st->items);
  int count = GetMenuItemCount(st->keptMenu);
  // A failed count comes back as -1 and is treated as an empty bar.
  st->itemCount = static_cast<uint16_t>(std::clamp(count, 0, kMaxItems));
  Query(st, 256, 1, 0, 0, st->activation);
  if (st->ansFont) st->menuFont = st->ansFont;
  const LONG mh = st->metrics[4], bw = st->metrics[0], ew = st->metrics[5];
  // a is the inset for the bar's outline and edge. t and l pull the bar up and sideways so that
  // its outline falls on a line already drawn by the caption or frame. PaintMenuBar works out the
  // same t and l, so the two must be changed together.
  LONG a = 0, t = 0, l = 0;
  const DWORD s = st->style;
  if (s & 0x40000u) {
    a = bw;
    bool border = HasStyle(st, WS_BORDER);
    if (!HasCaption(st) || (s & 0x8000u)) {
      if (border && (s & 0x10u)) l = t = bw;
    } else {
      if (s & 0x400u) t = bw;
      if (border && (s & 0x10u)) l = bw;
    }
  }
  if (s & 0x30000u) a += ew;
  const RECT client = st->rcClient;
  st->rcMenu = client;
  st->rcMenu.bottom = std::min(client.bottom, client.top + mh);
  // The row pitch equals the height of one item, so rows touch without a gap: with mh 20, a 2 and
  // t 0, the first row runs from 2 to 18 and the next from 18 to 34.
  const LONG step = mh + t - 2 * a;
  LONG top = st->rcMenu.top + a - t, bottom = st->rcMenu.bottom - a;
  LONG x0 = st->rcMenu.left + a - l;
  if (st->sysInMenuBar) x0 += st->rcSysBox.right - st->rcSysBox.left;
  LONG x = x0;
  int group = -1;
  HDC dc = GetDC(st->hwnd);
  HGDIOBJ oldFont = st->menuFont ? SelectObject(dc, st->menuFont) : nullptr;
  const int amp = TextWidth(dc, "&", 1) + GetTextCharacterExtra(dc);
  for (int i = 0; i < st->itemCount; ++i) {
    MenuBarItem& it = st->items[i];
    UINT flags = Flags(st, i);
    // The first item carrying MF_CHECKED starts the group that is moved to the right end of the
    // bar below.
    if ((flags & MF_CHECKED) && group < 0) group = i;
    LONG width = 0;
    if (!(flags & MF_BITMAP)) {
      char text[64] = {};
      int n = GetMenuStringA(st->keptMenu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
      n = std::clamp(n, 0, 63);
      width = TextWidth(dc, text, n) + 16;
      int amps = 0;
      for (int j = 0; j < n; ++j) {
        if (text[j] != '&') continue;
        // Each counted ampersand is one that will not be drawn, and its width comes off the text.
        // In "A && &B" three are typed, two are counted and one remains visible.
        ++amps;
        if (text[j + 1] == '&') {
          ++j;
        } else if (text[j + 1]) {
          it.mnemonic = static_cast<char>(std::toupper(static_cast<unsigned char>(text[j + 1])));
          it.state |= kMarkMnemonic;
        }
      }
      width -= amps * amp;
    } else {
      // Both pictures are fetched now, for the normal and the chosen state, and the wider one sets
      // the width, so the item does not change size when it is selected.
      Query(st, 512, 0, 0, static_cast<uint16_t>(i), 1);
      it.bitmaps[0] = st->ansBitmap;
      Query(st, 512, 0, 0, static_cast<uint16_t>(i), 2);
      it.bitmaps[1] = st->ansBitmap;
      for (HBITMAP b : it.bitmaps) {
        BITMAP bm{};
        if (b && GetObjectA(b, sizeof bm, &bm)) width = std::max<LONG>(width, bm.bmWidth);
      }
    }
    // The first item of a row is never wrapped, so an item wider than the bar still gets a place.
    // Later items start a new row when they would pass the right end or when their flags ask for a
    // break.
    if (x != x0 && (x + width > st->rcMenu.right + l - a || (flags & (MF_MENUBARBREAK | MF_MENUBREAK)))) {
      x = x0;
      st->rcMenu.bottom = std::min(client.bottom, st->rcMenu.bottom + step);
      top += step;
      bottom += step;
      // Only the part of the group on the last row can be moved to the right, so the group
      // restarts at the item that begins the new row.
      if (group >= 0 && group < i) group = i;
    }
    it.rect = RECT{x, top, x + width, bottom};
    x = it.rect.right;
  }
  const int n = st->itemCount;
  int pinned = -1;
  if (n > 0 && ActiveMaximizedChild(st)) {
    // While an MDI child is maximized, the last item is moved to the far right of its row. The
    // group then ends against its left edge and not at the end of the bar.
    pinned = n - 1;
    RECT& r = st->items[pinned].rect;
    LONG w = r.right - r.left;
    r.right = st->rcMenu.right + l - a;
    r.left = r.right - w;
  }
  if (group >= 0) {
    int last = pinned >= 0 ? pinned - 1 : n - 1;
    if (last >= group) {
      LONG end = pinned >= 0 ? st->items[pinned].rect.left : st->rcMenu.right;
      // The whole group moves by the free space behind its last item: an end of 400 and a last
      // right edge of 300 give a shift of 100. With no space left, nothing moves.
      LONG shift = end - st->items[last].rect.right;
      if (shift > 0)
        for (int i = group; i <= last; ++i) OffsetRect(&st->items[i].rect, shift, 0);
    }
  }
  // The memset above left the states at 0, which is not the normal state; without this, DrawItem
  // would draw the items as chosen.
  for (int i = 0; i < n; ++i) st->items[i].state = kNormal;
  if (oldFont) SelectObject(dc, oldFont);
  ReleaseDC(st->hwnd, dc);
}

namespace {

// What the gray-text callback needs. DrawItem keeps it on its stack and passes its address, which
// works because GrayStringA calls back before it returns.
struct GrayText {
  NcFrameState* st;
  const char* text;
  int length;
  RECT rect;
  UINT format;
};

void DrawItem(NcFrameState* st, HDC dc, int i) {
  MenuBarItem& it = st->items[i];
  RECT r = Local(st, it.rect);
  uint16_t state = Low(it.state) == kNormal ? 1 : 2;
  Query(st, 512, 0, 0, static_cast<uint16_t>(i), state);
  UINT flags = Flags(st, i);
  if (flags & MF_BITMAP) {
    HBITMAP b = it.bitmaps[state == 1 ? 0 : 1];
    if (!b) b = st->ansBitmap;
    BITMAP bm{};
    if (b && GetObjectA(b, sizeof bm, &bm)) {
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, b);
      BitBlt(dc, r.left, r.top, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
      SelectObject(mem, old);
      DeleteDC(mem);
    } else {
      // With no picture for this state, the item is shown by inverting an area as large as its
      // other picture, or the whole item if that is missing too.
      HBITMAP other = it.bitmaps[state == 1 ? 1 : 0];
      RECT inv = r;
      if (other && GetObjectA(other, sizeof bm, &bm)) inv = RECT{r.left, r.top, r.left + bm.bmWidth, r.top + bm.bmHeight};
      InvertRect(dc, &inv);
    }
    return;
  }
  // Each Query replaces the answers in the state, so brush and colour are copied before the edge,
  // outline and highlight queries below.
  HBRUSH brush = st->ansBrush;
  COLORREF colour = st->ansColor;
  HFONT font = st->menuFont;
  if (brush) FillRect(dc, &r, brush);
  const DWORD s = st->style;
  const int bw = st->metrics[0], ew = st->metrics[5];
  RECT tr = r;
  if (s & 0x600000u) {
    Query(st, 1, 1, 0x200, static_cast<uint16_t>(i), state);
    COLORREF hi = st->ansColor;
    Query(st, 1, 2, 0x200, static_cast<uint16_t>(i), state);
    COLORREF sh = st->ansColor;
    if (s & 0x200000u)
      Edge(st, dc, r, hi, sh);
    else
      Edge(st, dc, r, sh, hi);
    InflateRect(&tr, -ew, -ew);
  }
  if (s & 0x800000u) {
    Query(st, 2, 0, 0x200, static_cast<uint16_t>(i), state);
    RECT o = r;
    InflateRect(&o, -bw, -bw);
    Outline(st, dc, o, st->ansBrush);
    InflateRect(&tr, -bw, -bw);
  }
  UINT format = DT_SINGLELINE | DT_VCENTER;
  format |= (s & 0x1000000u) ? DT_LEFT : (s & 0x2000000u) ? DT_RIGHT : DT_CENTER;
  char text[64] = {};
  int n = std::clamp(GetMenuStringA(st->keptMenu, static_cast<UINT>(i), text, 64, MF_BYPOSITION), 0, 63);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  if (s & 0x180000u) {
    Query(st, 1, 4, 0x200, static_cast<uint16_t>(i), state);
    COLORREF light = st->ansColor;
    // A second copy of the text, one pixel down and right or up and left, lies under the main
    // text. It is left out when its colour equals the text colour.
    if (light != colour) {
      SetTextColor(dc, light);
      RECT c = tr;
      if (s & 0x100000u)
        OffsetRect(&c, 1, 1);
      else
        OffsetRect(&c, -1, -1);
      DrawTextA(dc, text, n, &c, format);
    }
  }
  if (flags & MF_GRAYED) {
    // The rectangle starts at 0,0 because GrayStringA has the text drawn into a bitmap of its own
    // and then copies it to tr's corner.
    GrayText g{st, text, n, RECT{0, 0, tr.right - tr.left, tr.bottom - tr.top}, format};
    HBRUSH gb = CreateSolidBrush(colour);
    GrayStringA(dc, gb, &BevelGrayStringProc, reinterpret_cast<LPARAM>(&g), n, tr.left, tr.top, tr.right - tr.left,
                tr.bottom - tr.top);
    DeleteObject(gb);
  } else {
    SetTextColor(dc, colour);
    DrawTextA(dc, text, n, &tr, format);
  }
  if (old) SelectObject(dc, old);
}

}  // namespace

// Draws the whole bar into a memory bitmap and copies it to the window in one step, so that no
// half-drawn bar shows. While offScreen is set, positions are taken relative to offOrigin, the
// bar's own corner.
void PaintMenuBar(NcFrameState* st, HDC dc) {
  if (IsRectEmpty(&st->rcMenu)) return;
  const DWORD s = st->style;
  const int bw = st->metrics[0], ew = st->metrics[5];
  const int w = st->rcMenu.right - st->rcMenu.left, h = st->rcMenu.bottom - st->rcMenu.top;
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bmp = CreateCompatibleBitmap(dc, w, h);
  HGDIOBJ oldBmp = SelectObject(mem, bmp);
  st->offScreen = 1;
  st->offOrigin = st->rcMenu;
  COLORREF hi = 0, sh = 0;
  if (s & 0x30000u) {
    Query(st, 1, 1, 0x100, 0, st->activation);
    hi = st->ansColor;
    Query(st, 1, 2, 0x100, 0, st->activation);
    sh = st->ansColor;
  }
  Query(st, 256, 2, 0, 0, st->activation);
  RECT L{0, 0, w, h};
  if (st->ansBrush) FillRect(mem, &L, st->ansBrush);
  RECT R = L;
  if (s & 0x40000u) {
    Query(st, 2, 0, 0x100, 0, st->activation);
    LONG l = 0, t = 0;
    bool border = HasStyle(st, WS_BORDER);
    if (!HasCaption(st) || (s & 0x8000u)) {
      if (border && (s & 0x10u)) l = t = bw;
    } else {
      if (s & 0x400u) t = bw;
      if (border && (s & 0x10u)) l = bw;
    }
    R = RECT{L.left + bw - l, L.top + bw - t, L.right - bw + l, L.bottom - bw};
    Outline(st, mem, R, st->ansBrush);
  }
  if (s & 0x10000u)
    Edge(st, mem, R, hi, sh);
  else if (s & 0x20000u)
    Edge(st, mem, R, sh, hi);
  (void)ew;
  for (int i = 0; i < st->itemCount; ++i) DrawItem(st, mem, i);
  if (st->sysInMenuBar && !IsRectEmpty(&st->rcSysBox)) {
    RECT b = Local(st, st->rcSysBox);
    DrawSysBox(st, mem, b.left, b.top);
  }
  // Cleared before the next line, which needs the bar's place in the window and no longer in the
  // bitmap.
  st->offScreen = 0;
  RECT at = Local(st, st->rcMenu);
  BitBlt(dc, at.left, at.top, w, h, mem, 0, 0, SRCCOPY);
  // The old bitmap goes back first, since a bitmap cannot be deleted while it is selected into a
  // DC.
  SelectObject(mem, oldBmp);
  DeleteObject(bmp);
  DeleteDC(mem);
}

// Ends a selection and returns 1, or returns 0 if there was none; callers use that to tell an Alt
// that closes the menu from one that may open it. An open child system menu is ended first, and
// the window's own selection then stays as it is.
int EndMenuMode(NcFrameState* st) {
  if (st->childSysMenu) {
    NcFrameState* cs = StateOf(st->childSysMenu);
    int r = cs ? EndMenuMode(cs) : 0;
    if (r || !cs) st->childSysMenu = nullptr;
    return r;
  }
  if (st->current == kNoSelection) return 0;
  RestoreBlink(st);
  uint16_t cur = st->current;
  st->current = kNoSelection;
  if (cur >= kSystemBox)
    SetBox(st, kNormal);
  else
    SetItem(st, cur, kNormal);
  if (st->menuActive) {
    st->menuActive = 0;
    SelectEndMsg(st);
  }
  return 1;
}

// Enters the menu from the keyboard: c is 0 for Alt pressed alone, a space for the system menu,
// and otherwise a letter to look up. A true result tells the caller that the key is used up.
bool OpenByKeyboard(NcFrameState* st, WPARAM, int c) {
  const bool items = HasMenuItems(st);
  const DWORD ws = WinStyle(st);
  if (items && !st->menuActive) {
    st->menuActive = 1;
    SendMessageA(st->hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(st->keptMenu), 0);
    // The WM_INITMENU handler may have destroyed the window.
    if (StateOf(st->hwnd) != st) return false;
  }
  if (c == 0) {
    if (st->current == kSystemBox) {
      st->current = kNoSelection;
      SetBox(st, kNormal);
    } else if (st->current != kNoSelection) {
      SetItem(st, st->current, kNormal);
      st->current = kNoSelection;
      SelectEndMsg(st);
    }
    // Alt alone selects the first item. A window without items falls back to its system box, and
    // one with neither returns false so that the key goes on.
    if (items && st->itemCount > 0) {
      StopBlink(st);
      st->current = 0;
      SetItem(st, 0, kSelected);
      SelectMsg(st, 0);
      EnterIdle(st);
      return true;
    }
    if (ws & WS_SYSMENU) {
      StopBlink(st);
      st->current = kSystemBox;
      SetBox(st, kSelected);
      return true;
    }
    return false;
  }
  if (c == ' ' && (ws & WS_SYSMENU)) {
    if (st->current < st->itemCount) SetItem(st, st->current, kNormal);
    // This is a send, so it returns after the system menu has closed; st may be gone by then and
    // is not used again.
    SendMessageA(st->hwnd, NCM_SHOWSYSMENU, 0, 0);
    return true;
  }
  if (!items) return false;
  // Without the cyclic search, Alt with a letter takes the first enabled match from the left,
  // whatever is selected now.
  int i = FindMnemonic(st, static_cast<char>(c), 0, false);
  if (i < 0) return false;
  if (st->current < st->itemCount && st->current != i) SetItem(st, st->current, kNormal);
  HandleMnemonic(st, i);
  return true;
}

// Offers a key to the child whose system menu was opened, then to this window's own selection. A
// character that matches nothing goes out as WM_MENUCHAR; if the answer is 0 there is a beep, and
// the key still counts as taken.
bool MenuKeys(NcFrameState* st, UINT k) {
  if (st->childSysMenu) {
    NcFrameState* cs = StateOf(st->childSysMenu);
    bool took = cs && cs->current != kNoSelection && MenuKeys(cs, k);
    if (took) st->childSysMenu = nullptr;
    if (took) return true;
  }
  if (st->current == kNoSelection) return false;
  const bool sysMenu = WinStyle(st) & WS_SYSMENU;
  if (st->current == kSystemBox) {
    if (k == VK_ESCAPE) {
      EndSelection(st);
      return true;
    }
    if (k == VK_SPACE) {
      SendMessageA(st->hwnd, NCM_SHOWSYSMENU, 0, 0);
      return true;
    }
    if (Navigate(st, k)) return true;
    char c = CharOfKey(k);
    if (!c) return false;
    if (!SendMessageA(st->hwnd, WM_MENUCHAR, MAKEWPARAM(static_cast<unsigned char>(c), MF_SYSMENU),
                      reinterpret_cast<LPARAM>(GetSystemMenu(st->hwnd, FALSE))))
      MessageBeep(0);
    return true;
  }
  if (k == VK_ESCAPE) {
    EndSelection(st);
    return true;
  }
  // Space leaves the bar for the system menu. In a window without one it falls through to Navigate
  // like other keys.
  if (k == VK_SPACE && sysMenu) {
    SetItem(st, st->current, kNormal);
    SendMessageA(st->hwnd, NCM_SHOWSYSMENU, 0, 0);
    return true;
  }
  if (Navigate(st, k)) return true;
  char c = CharOfKey(k);
  if (!c) return false;
  if (!SendMessageA(st->hwnd, WM_MENUCHAR, MAKEWPARAM(static_cast<unsigned char>(c), 0),
                    reinterpret_cast<LPARAM>(st->keptMenu)))
    MessageBeep(0);
  return true;
}

// Moves the selection to what lies under p, in screen coordinates. It runs again for each mouse
// move, so messages are sent only when an item is entered.
void MouseInBar(NcFrameState* st, POINT p) {
  HWND hwnd = st->hwnd;
  bool hit = false;
  if (WinStyle(st) & WS_SYSMENU) {
    if (MenuIn(st->rcSysBox, p) && Low(st->sysBoxState) == kNormal) {
      // The capture is given up before the popup is asked for, because the popup takes the mouse
      // itself.
      if (GetCapture() == hwnd) ReleaseCapture();
      PostMessageA(hwnd, NCM_SHOWSYSMENU, 0, 0);
      hit = true;
    } else if (!MenuIn(st->rcSysBox, p) && Low(st->sysBoxState) == kSelected) {
      SetBox(st, kNormal);
    } else if (MenuIn(st->rcSysBox, p)) {
      hit = true;
    }
  }
  for (int i = 0; i < st->itemCount; ++i) {
    MenuBarItem& it = st->items[i];
    if (MenuIn(it.rect, p)) {
      hit = true;
      bool entered = st->current != i;
      StopBlink(st);
      SetItem(st, i, kSelected);
      if (HMENU popup = Popup(st, i)) {
        if (GetCapture() == hwnd) ReleaseCapture();
        if (entered) {
          if (Disabled(st, i)) {
            st->trackedItem = static_cast<int16_t>(i);
          } else {
            PostMessageA(hwnd, NCM_OPENMENUITEM, reinterpret_cast<WPARAM>(popup), i);
          }
          st->current = static_cast<uint16_t>(i);
          SelectMsg(st, i);
        }
      } else {
        // A command has no popup to watch the mouse, so the window captures it; the release then
        // reaches ButtonUpInBar even outside the bar.
        if (st->trackedItem < 0) SetCapture(hwnd);
        st->trackedItem = static_cast<int16_t>(i);
        st->current = static_cast<uint16_t>(i);
        if (!Disabled(st, i) && entered) SelectMsg(st, i);
      }
    } else if (Low(it.state) != kNormal) {
      SetItem(st, i, kNormal);
    }
  }
  // Off the bar, the menu mode ends unless an item is being tracked; a tracked item waits for the
  // button release.
  if (!hit && st->trackedItem < 0) {
    // Clearing menuActive first keeps EndMenuMode from sending its own closing WM_MENUSELECT, so
    // the window gets just the one below.
    st->menuActive = 0;
    EndMenuMode(st);
    SelectEndMsg(st);
  }
}

void ButtonUpInBar(NcFrameState* st, POINT p) {
  if (GetCapture() == st->hwnd) ReleaseCapture();
  int t = st->trackedItem;
  st->trackedItem = -1;
  if (t < 0 || t >= st->itemCount) return;
  bool under = MenuIn(st->items[t].rect, p);
  // Releasing on a disabled item runs nothing and leaves the menu session open; releasing away
  // from it closes the session.
  if (Disabled(st, t)) {
    if (!under) st->menuActive = 0;
    return;
  }
  RestoreBlink(st);
  SetItem(st, t, kNormal);
  st->menuActive = 0;
  st->current = kNoSelection;
  SelectEndMsg(st);
  UINT id = IdOf(st, t);
  // The command runs only if the button came up over the item where it was tracked. GetMenuItemID
  // returns -1 for an item with a popup, so that is left out along with 0.
  if (under && id && id != static_cast<UINT>(-1)) Deliver(st, id);
}

// Estimates the popup's size from its texts and the system sizes, then picks a corner that keeps
// it on the screen. With a border of 1, entries of 18 and separators of 9, three entries and one
// separator give 2 + 54 + 9 = 65.
PopupPlace PlacePopup(NcFrameState* st, HMENU m, const RECT& r) {
  const Globals& g = G();
  int count = GetMenuItemCount(m);
  int height = 2 * g.borderWidth;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = st->menuFont ? SelectObject(dc, st->menuFont) : nullptr;
  const int amp = TextWidth(dc, "&", 1) + GetTextCharacterExtra(dc);
  int before = 0, after = 0;
  bool tab = false, scanning = true;
  for (int i = 0; i < count; ++i) {
    UINT f = GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION);
    height += (f & MF_SEPARATOR) ? g.separatorHeight : g.menuHeight;
    if (!scanning || (f & MF_SEPARATOR)) continue;
    char text[256] = {};
    int n = GetMenuStringA(m, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    const char* t = std::strchr(text, '\t');
    // A tab splits the entry into its name and its shortcut. The widest of each is kept
    // separately, because they form two columns.
    int head = t ? static_cast<int>(t - text) : n;
    if (head <= 0) {
      // An entry without text before the tab ends the width measuring; the heights of the
      // remaining entries are still added.
      scanning = false;
      continue;
    }
    int amps = 0;
    for (int j = 0; j < head; ++j)
      if (text[j] == '&') {
        ++amps;
        if (text[j + 1] == '&') ++j;
      }
    before = std::max(before, TextWidth(dc, text, head) - amps * amp);
    if (t) {
      tab = true;
      after = std::max(after, TextWidth(dc, t + 1, n - head - 1));
    }
  }
  int width = before + 32;
  if (tab) {
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    width += tm.tmAveCharWidth + 1 + after;
  }
  if (old) SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  int x = r.left, y = r.bottom;
  // Below the item if it fits, else above it, else at the top of the screen beside it. On a screen
  // 600 high, an item from 560 to 580 with a popup of 100 would reach 680, so the popup starts at
  // 460.
  if (y + height > g.screenHeight) {
    y = r.top - height;
    if (y < 0) {
      y = 0;
      x = r.right;
    }
  }
  if (x + width > g.screenWidth) x = g.screenWidth - width;
  return PopupPlace{std::max(0, x), std::max(0, y), width, height};
}

// Runs the popup of item i from start to end. State, hook and trackedPopup must be set before
// tracking, since the filter hook and the frame procedure read them while the popup is up;
// afterwards the marks left in the item's state decide what comes next.
void OpenMenuItem(NcFrameState* st, HMENU popup, int i) {
  HWND hwnd = st->hwnd;
  if (i < 0 || i >= st->itemCount || !IsMenu(popup)) return;
  st->trackedItem = static_cast<int16_t>(i);
  st->current = static_cast<uint16_t>(i);
  SetItem(st, i, kOpen);
  HWND owner = hwnd;
  // The first item of a frame with a maximized MDI child shows that child's menu, so the child
  // becomes the owner and receives the command.
  HWND child = i == 0 ? ActiveMaximizedChild(st) : nullptr;
  if (child) owner = child;
  InstallFilterHook(st);
  st->trackedPopup = popup;
  StopBlink(st);
  RECT r = st->items[i].rect;
  TrackPopup(st, popup, i, r, false, owner);
  // The window can be destroyed while its popup is up. In that case only the hook in the globals
  // is put away and st is left alone.
  if (StateOf(hwnd) != st) {
    RemoveFilterHook();
    return;
  }
  RemoveFilterHook();
  st->trackedPopup = nullptr;
  st->trackedItem = -1;
  if (child && ActiveMaximizedChild(st) != child) st->current = kNoSelection;
  // The marks are tested in a fixed order. A popup closed for the mouse may carry the Alt mark as
  // well, so the mouse mark must be looked at before the Alt mark.
  uint16_t w = st->items[i].state;
  POINT pt;
  GetCursorPos(&pt);
  if (Low(w) == kNormal) {
    RestoreBlink(st);
  } else if (w & kMarkEsc) {
    st->items[i].state = kSelected;
  } else if (w & (kMarkLeft | kMarkRight)) {
    // The item is left open on purpose: when the posted key arrives, Navigate sees the open state
    // and opens the neighbour's popup as well.
    st->items[i].state = kOpen;
    PostMessageA(hwnd, WM_KEYDOWN, (w & kMarkLeft) ? VK_LEFT : VK_RIGHT, 0);
  } else if (w & kMarkMouse) {
    st->items[i].state = kSelected;
    // The command leads through SysCommand to MouseInBar, which selects whatever is under the
    // cursor by then.
    PostMessageA(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU, MAKELPARAM(pt.x, pt.y));
  } else if (MenuIn(st->items[i].rect, pt) && !(w & kMarkAlt)) {
    st->items[i].state = Low(w);
  } else {
    RestoreBlink(st);
    st->items[i].state = kNormal;
    st->current = kNoSelection;
    RECT wr;
    GetWindowRect(hwnd, &wr);
    // A click outside the window ends the menu session, so the next opening sends WM_INITMENU
    // again.
    if (!MenuIn(wr, pt)) st->menuActive = 0;
  }
  RepaintBar(st);
}

void ShowSystemMenu(NcFrameState* st) {
  HWND hwnd = st->hwnd;
  HMENU sys = GetSystemMenu(hwnd, FALSE);
  if (!sys) return;
  const DWORD ws = WinStyle(st);
  const bool maxed = ws & WS_MAXIMIZE, mined = ws & WS_MINIMIZE;
  // The entries are set from the window's present style at each opening, so they match a state
  // that may have changed since the last one.
  EnableMenuItem(sys, SC_RESTORE, MF_BYCOMMAND | ((maxed || mined) ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(sys, SC_MOVE, MF_BYCOMMAND | ((HasCaption(st) && !maxed) ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(sys, SC_SIZE, MF_BYCOMMAND | ((!(ws & WS_THICKFRAME) || maxed || mined) ? MF_GRAYED : MF_ENABLED));
  EnableMenuItem(sys, SC_MAXIMIZE, MF_BYCOMMAND | ((!HasStyle(st, WS_MAXIMIZEBOX) || maxed) ? MF_GRAYED : MF_ENABLED));
  EnableMenuItem(sys, SC_MINIMIZE, MF_BYCOMMAND | ((!HasStyle(st, WS_MINIMIZEBOX) || mined) ? MF_GRAYED : MF_ENABLED));
  bool wasNormal = Low(st->sysBoxState) == kNormal;
  if (st->current < st->itemCount) SetItem(st, st->current, kNormal);
  // With no tracked item, the marks that BevelMenuMsg writes through markTracked go to the box and
  // not to a bar item.
  st->trackedItem = -1;
  st->current = kSystemBox;
  SetBox(st, kOpen);
  // An MDI child's parent is the MDI client, which may not be registered, so the frame is then
  // looked up one level higher. The parent remembers this window, so that its own key handling can
  // pass keys on to the box.
  NcFrameState* parent = (ws & WS_CHILD) ? StateOf(GetParent(hwnd)) : nullptr;
  if (!parent && (ws & WS_CHILD) && st->mdiClient) parent = StateOf(GetParent(st->mdiClient));
  if (parent) parent->childSysMenu = hwnd;
  InstallFilterHook(st);
  st->trackedPopup = sys;
  // If the box was already selected, SelectBox has reported it, so the message is sent only when
  // the menu opens straight from the normal state.
  if (HasMenuItems(st) && wasNormal)
    SendMessageA(hwnd, WM_MENUSELECT, MAKEWPARAM(0, MF_POPUP | MF_SYSMENU), reinterpret_cast<LPARAM>(st->keptMenu));
  StopBlink(st);
  RECT r = st->rcSysBox;
  TrackPopup(st, sys, 0, r, true, hwnd);
  if (StateOf(hwnd) != st) {
    RemoveFilterHook();
    return;
  }
  RemoveFilterHook();
  st->trackedPopup = nullptr;
  // The same choices as at the end of OpenMenuItem, but the outcome is collected in result and
  // written once, which also wipes the marks.
  uint16_t w = st->sysBoxState;
  POINT pt;
  GetCursorPos(&pt);
  uint16_t result;
  if (Low(w) == kNormal) {
    RestoreBlink(st);
    result = kNormal;
  } else if (w & kMarkEsc) {
    result = kSelected;
  } else if (w & (kMarkLeft | kMarkRight)) {
    result = kOpen;
    PostMessageA(hwnd, WM_KEYDOWN, (w & kMarkLeft) ? VK_LEFT : VK_RIGHT, 0);
  } else if (w & kMarkMouse) {
    result = kNormal;
    st->current = kNoSelection;
    PostMessageA(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU, MAKELPARAM(pt.x, pt.y));
  } else if (!MenuIn(st->rcSysBox, pt) || (w & kMarkAlt)) {
    result = kNormal;
    st->current = kNoSelection;
    RECT wr;
    GetWindowRect(hwnd, &wr);
    if (!MenuIn(wr, pt)) st->menuActive = 0;
  } else {
    result = kSelected;
  }
  if (result == kNormal) RestoreBlink(st);
  st->sysBoxState = result;
  PaintSysBox(st);
  if ((ws & WS_CHILD) && !st->mdiClient) {
    NcFrameState* p = StateOf(GetParent(hwnd));
    if (p && result == kNormal) p->childSysMenu = nullptr;
    // With a parent that is not registered, no frame passes keys to a box that stays selected, so
    // a get-message hook watches for them. A hook that is already there is kept.
    if (!p && result == kSelected && !G().getMsgHook) {
      G().getMsgWnd = hwnd;
      G().getMsgHook = SetWindowsHookExA(WH_GETMESSAGE, &BevelGetMessageMsg, nullptr, GetCurrentThreadId());
    }
  }
}

}  // namespace bevel

using namespace bevel;

PF_BEGIN_C

BOOL CALLBACK BevelGrayStringProc(HDC dc, LPARAM data, int) {
  auto* g = reinterpret_cast<GrayText*>(data);
  if (!g) return FALSE;
  HGDIOBJ old = g->st && g->st->menuFont ? SelectObject(dc, g->st->menuFont) : nullptr;
  // GrayStringA expects black text on a white ground in its bitmap. The bitmap's DC does not have
  // the menu font, so it is selected again here.
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  RECT r = g->rect;
  DrawTextA(dc, g->text, g->length, &r, g->format);
  if (old) SelectObject(dc, old);
  return TRUE;
}

LRESULT CALLBACK BevelKeyboardMsg(int code, WPARAM wp, LPARAM lp) {
  Globals& g = G();
  NcFrameState* st = StateOf(g.keyboardWnd);
  // Keys inside a menu loop are the loop's: an Alt that closes a popup menu is no Alt-alone press.
  if (code < 0 || !st || GetFocus() == st->hwnd || code == HC_NOREMOVE || st->trackedPopup || st->inMenuLoop)
    return CallNextHookEx(g.keyboardHook, code, wp, lp);
  const UINT vk = static_cast<UINT>(wp);
  const WORD hi = HIWORD(lp);
  // Bits of the key data's high word: 0x2000 means Alt is held, 0x8000 that the key is going up,
  // 0x4000 that it was down before, and 0x0100 that it is an extended key. When altGr is set, the
  // extended bit is needed too.
  const bool alt = (hi & 0x2000) && (!st->altGr || (hi & 0x100));
  const bool release = (hi & 0xFE00) == 0xC000;
  const bool press = !(hi & 0x8000);
  if (vk == VK_MENU) {
    if (alt) {
      // Pressing Alt closes an active menu; otherwise it sets the 0x8000 bit. The release opens
      // the menu only if the bit is still there, and other key presses below clear it, so Alt used
      // in a combination does not select the bar.
      if (!EndMenuMode(st)) st->keyboardHook |= 0x8000;
      return 0;
    }
    if (release && (st->keyboardHook & 0x8000)) {
      st->keyboardHook &= 0x7FFF;
      return OpenByKeyboard(st, 0, 0) ? 1 : 0;
    }
    return 0;
  }
  if (alt && press && vk <= 0x5A) {
    st->keyboardHook &= 0x7FFF;
    // Up to 0x5A the key codes of the space bar, digits and letters equal their characters, so the
    // code can be used directly as the letter to look up.
    return OpenByKeyboard(st, 0, static_cast<int>(vk)) ? 1 : 0;
  }
  if (alt && press && vk >= 0x60 && vk <= 0x69) {
    OpenByKeyboard(st, 0, static_cast<int>(vk));
    return 0;
  }
  if (press) {
    if (st->current != kNoSelection && MenuKeys(st, vk)) return 1;
    st->keyboardHook &= 0x7FFF;
  }
  return CallNextHookEx(g.keyboardHook, code, wp, lp);
}

// Sees the messages of the popup's own loop. It cannot close the popup directly, so it turns keys
// and moves into messages that end the loop, and leaves a mark that tells the opener why it
// closed.
LRESULT CALLBACK BevelMenuMsg(int code, WPARAM wp, LPARAM lp) {
  Globals& g = G();
  NcFrameState* st = StateOf(g.filterWnd);
  auto* m = reinterpret_cast<MSG*>(lp);
  if (code != MSGF_MENU || !st || !m) return CallNextHookEx(g.filterHook, code, wp, lp);
  const bool sysOpen = (WinStyle(st) & WS_SYSMENU) && Low(st->sysBoxState) != kNormal;
  const bool newShell = NewShell();
  auto markTracked = [&](uint16_t mark) {
    if (st->trackedItem >= 0 && st->trackedItem < st->itemCount)
      st->items[st->trackedItem].state |= mark;
    else
      st->sysBoxState |= mark;
  };
  switch (m->message) {
    case WM_MENUSELECT:
      g.itemHasPopup = m->lParam && (HIWORD(m->wParam) & MF_POPUP);
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      UINT vk = static_cast<UINT>(m->wParam);
      if ((m->message == WM_KEYDOWN && vk == VK_ESCAPE) || (m->message == WM_SYSKEYDOWN && vk == VK_MENU)) {
        uint16_t mark = vk == VK_ESCAPE ? kMarkEsc : kMarkAlt;
        if (sysOpen)
          st->sysBoxState |= mark;
        else if (HasMenuItems(st) && st->trackedItem >= 0 && Low(st->items[st->trackedItem].state) != kNormal)
          st->items[st->trackedItem].state |= mark;
        break;
      }
      // Left always leaves the popup for the neighbour, while Right does so only from an entry
      // without a submenu. The key is rewritten as a click at 0,0, which closes the popup.
      if (m->message == WM_KEYDOWN && ((vk == VK_RIGHT && !g.itemHasPopup) || vk == VK_LEFT)) {
        uint16_t mark = vk == VK_RIGHT ? kMarkRight : kMarkLeft;
        if (st->current == kSystemBox)
          st->sysBoxState |= mark;
        else if (st->current < st->itemCount)
          st->items[st->current].state |= mark;
        m->message = WM_LBUTTONDOWN;
        m->wParam = 0;
        m->lParam = 0;
        m->pt = POINT{0, 0};
      }
      break;
    }
    case WM_MOUSEMOVE: {
      // In the newer shell the first move after opening is just noted, so that a popup opened from
      // the keyboard is not closed by a mouse move that comes with its opening.
      if (newShell && !st->mouseMoved) {
        st->mouseMoved = 1;
        break;
      }
      if (!newShell && !(m->wParam & MK_LBUTTON)) break;
      if (!HasMenuItems(st) || !st->trackedPopup) break;
      POINT p = m->pt;
      // Over the popup, or over another window, the move is left to the popup's loop.
      if (WindowFromPoint(p) != st->hwnd) break;
      bool other = false;
      for (int i = 0; i < st->itemCount; ++i)
        if (i != st->trackedItem && MenuIn(st->items[i].rect, p)) other = true;
      if (st->trackedItem >= 0 && MenuIn(st->rcSysBox, p)) other = true;
      if (!other) break;
      if (newShell) {
        // The newer shell's loop is ended by a posted button release and an Alt press, the older
        // one's by turning the move itself into a release. The mark is written in both cases.
        PostMessageA(m->hwnd, WM_LBUTTONUP, 0, 0);
        PostMessageA(m->hwnd, WM_SYSKEYDOWN, VK_MENU, 0x20000000);
      } else {
        m->message = WM_LBUTTONUP;
      }
      markTracked(kMarkMouse);
      break;
    }
    case WM_LBUTTONDBLCLK:
      if (newShell) {
        // The popup's loop would swallow the double click. It is passed to the frame as a
        // non-client one with its hit code, so that a double click on the system box can still
        // close the window.
        LPARAM at = MAKELPARAM(static_cast<WORD>(m->pt.x), static_cast<WORD>(m->pt.y));
        LRESULT hit = SendMessageA(st->hwnd, WM_NCHITTEST, 0, at);
        PostMessageA(st->hwnd, WM_NCLBUTTONDBLCLK, static_cast<WPARAM>(hit), at);
      }
      break;
  }
  return CallNextHookEx(g.filterHook, code, wp, lp);
}

LRESULT CALLBACK BevelGetMessageMsg(int code, WPARAM wp, LPARAM lp) {
  Globals& g = G();
  NcFrameState* st = StateOf(g.getMsgWnd);
  auto* m = reinterpret_cast<MSG*>(lp);
  // The handle is copied because the hook may be removed or replaced during this call, and the
  // last line still needs it.
  HHOOK self = g.getMsgHook;
  // A message can be peeked at several times but is removed once, so handling it only on removal
  // keeps a key from being acted on twice.
  if (code < 0 || !st || !m || wp != PM_REMOVE) return CallNextHookEx(self, code, wp, lp);
  auto remove = [&] {
    UnhookWindowsHookEx(g.getMsgHook);
    g.getMsgHook = nullptr;
    g.getMsgWnd = nullptr;
  };
  switch (m->message) {
    case WM_NCLBUTTONDOWN:
      remove();
      if (m->wParam != HTSYSMENU && m->wParam != HTMENU) EndMenuMode(st);
      break;
    case WM_LBUTTONDOWN:
      remove();
      EndMenuMode(st);
      break;
    case WM_SYSKEYDOWN:
      if (m->wParam == VK_MENU) {
        remove();
        EndMenuMode(st);
        // The message is already on its way to the program; turning it into WM_NULL keeps the Alt
        // that closed the menu from having a second effect.
        m->message = WM_NULL;
      }
      break;
    case WM_KEYDOWN: {
      UINT vk = static_cast<UINT>(m->wParam);
      if (vk == VK_SPACE) {
        // Space opens the system menu again, inside this call: the hook goes first so that the
        // menu's own loop does not come back here, and so that the menu, closing with its box
        // still selected, can set up a watch of its own.
        remove();
        m->message = WM_NULL;
        MenuKeys(st, vk);
        break;
      }
      MenuKeys(st, vk);
      // The watch lasts as long as the box stays selected. Comparing with self leaves alone a hook
      // that was put in place while the key was being handled.
      if (Low(st->sysBoxState) == kNormal && g.getMsgHook == self) remove();
      break;
    }
  }
  return CallNextHookEx(self, code, wp, lp);
}

PF_END_C
