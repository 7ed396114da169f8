// View menu strips (see viewmenu.h).
#include "viewmenu.h"

#include <cctype>
#include <cstring>

#include "childwin.h"
#include "menustate.h"
#include "shelldialogs.h"
#include "viewkinds.h"
#include "viewpaint.h"
#include "wnclass.h"

namespace atrium::ViewMenu {
namespace {

Tracking g_vmTracking;
bool g_vmActive = false;
// Another key went down since Alt (or F10) did: its release then opens no strip (Alt+letter).
bool g_vmKeyAfterAlt = false;
HFONT g_vmFont = nullptr;
COLORREF g_vmColours[5] = {};
bool g_vmColoursTaken = false;
constexpr int kVmColourIndex[5] = {COLOR_MENU, COLOR_MENUTEXT, COLOR_GRAYTEXT, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT};
// The main window's private message that opens its menu for a letter.
constexpr UINT kVmForwardKey = 0x4321;

UINT VmTrackPopup(HMENU menu, UINT flags, POINT at, HWND view);
HMENU VmBuildPopup(HMENU source);

HMENU VmMenuOf(HWND view) { return WnClass::KindMenu(static_cast<int>(GetWindowWord(view, 0))); }

void VmRepaint(HWND view) {
  RECT band{0, ViewPaint::kTitleHeight, 32767, ViewPaint::kLayoutHeight + 11};
  InvalidateRect(view, &band, FALSE);
}

// The x range of each strip item (from 19, each text 6 pixels after the previous end).
std::vector<std::pair<int, int>> VmRanges(HWND view, const Structure& s) {
  std::vector<std::pair<int, int>> out;
  HDC dc = GetDC(view);
  HGDIOBJ old = SelectObject(dc, StripFont());
  int x = 19;
  for (const Item& item : s.items) {
    std::string text = ShownText(item.text);
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    x += 6;
    out.emplace_back(x, x + size.cx);
    x += size.cx;
  }
  SelectObject(dc, old);
  ReleaseDC(view, dc);
  return out;
}

void VmChoose(HWND view, int index) {
  Structure s = FromMenu(VmMenuOf(view));
  if (index < 0 || index >= static_cast<int>(s.items.size())) return;
  const Item& item = s.items[index];
  // A greyed item is not available: it is neither chosen nor opened.
  if (GetMenuState(s.menu, static_cast<UINT>(index), MF_BYPOSITION) & MF_GRAYED) {
    End();
    return;
  }
  if (item.command || !item.popup) {
    End();
    PostMessageA(view, WM_COMMAND, item.id, 0);
    return;
  }
  auto ranges = VmRanges(view, s);
  RECT client;
  GetClientRect(view, &client);
  POINT at{ranges[index].first, ViewPaint::kLayoutHeight + 11};
  UINT align = TPM_LEFTALIGN;
  // An item beyond the view's right edge opens its pop-up aligned to that edge.
  if (ranges[index].first > client.right) {
    at.x = client.right;
    align = TPM_RIGHTALIGN;
  }
  ClientToScreen(view, &at);
  g_vmTracking.popupWasOpen = true;
  HMENU shown = VmBuildPopup(item.popup);
  UINT cmd = VmTrackPopup(shown, align | TPM_LEFTBUTTON, at, view);
  DestroyMenu(shown);
  if (cmd != 0) {
    End();
    PostMessageA(view, WM_COMMAND, cmd, 0);
  }
}

// ---- The three hooks of the thread while a strip tracks ----
// The keyboard hook takes the keys for the strip whichever window of the thread has the focus
// (the key that ends the tracking has its release taken too); the mouse hook ends the tracking
// on a press outside the view; the window-procedure hook ends it when the view is deactivated or
// its mode cancelled. While a pop-up of the strip is open, its menu loop has the input.

struct VmHooks {
  HHOOK key = nullptr, mouse = nullptr, call = nullptr;
  bool inPopup = false;
  bool inKeyHook = false;
  UINT keyUpToEat = 0;
};
VmHooks g_vmHooks;

void VmUnhook(HHOOK& h) {
  if (h) UnhookWindowsHookEx(h);
  h = nullptr;
}

LRESULT CALLBACK VmKeyHook(int code, WPARAM wp, LPARAM lp) {
  const HHOOK self = g_vmHooks.key;
  if (code == HC_ACTION && !g_vmHooks.inPopup) {
    const bool up = (lp & 0x80000000) != 0;
    if (!g_vmActive) {
      if (up && g_vmHooks.keyUpToEat == static_cast<UINT>(wp)) {
        g_vmHooks.keyUpToEat = 0;
        VmUnhook(g_vmHooks.key);
        return 1;
      }
    } else if (up) {
      return 1;
    } else {
      g_vmHooks.inKeyHook = true;
      const UINT vk = static_cast<UINT>(wp);
      Key(g_vmTracking.view, vk);
      g_vmHooks.inKeyHook = false;
      if (!g_vmActive) g_vmHooks.keyUpToEat = vk;
      return 1;
    }
  }
  return CallNextHookEx(self, code, wp, lp);
}

LRESULT CALLBACK VmMouseHook(int code, WPARAM wp, LPARAM lp) {
  const HHOOK self = g_vmHooks.mouse;
  if (code == HC_ACTION && g_vmActive && !g_vmHooks.inPopup) {
    const auto* mh = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lp);
    const bool press = wp == WM_LBUTTONDOWN || wp == WM_RBUTTONDOWN || wp == WM_MBUTTONDOWN ||
                       wp == WM_NCLBUTTONDOWN || wp == WM_NCRBUTTONDOWN;
    RECT r;
    if (press && GetWindowRect(g_vmTracking.view, &r) && !PtInRect(&r, mh->pt)) End();
  }
  return CallNextHookEx(self, code, wp, lp);
}

LRESULT CALLBACK VmCallHook(int code, WPARAM wp, LPARAM lp) {
  const HHOOK self = g_vmHooks.call;
  if (code == HC_ACTION && g_vmActive && !g_vmHooks.inPopup) {
    const auto* c = reinterpret_cast<const CWPSTRUCT*>(lp);
    if (c->hwnd == g_vmTracking.view &&
        (c->message == WM_CANCELMODE || (c->message == WM_ACTIVATE && LOWORD(c->wParam) == WA_INACTIVE)))
      End();
  }
  return CallNextHookEx(self, code, wp, lp);
}

void VmInstallHooks() {
  const DWORD thread = GetCurrentThreadId();
  g_vmHooks.keyUpToEat = 0;
  if (!g_vmHooks.key) g_vmHooks.key = SetWindowsHookExA(WH_KEYBOARD, VmKeyHook, nullptr, thread);
  if (!g_vmHooks.mouse) g_vmHooks.mouse = SetWindowsHookExA(WH_MOUSE, VmMouseHook, nullptr, thread);
  if (!g_vmHooks.call) g_vmHooks.call = SetWindowsHookExA(WH_CALLWNDPROC, VmCallHook, nullptr, thread);
}

void VmRemoveHooks() {
  VmUnhook(g_vmHooks.mouse);
  VmUnhook(g_vmHooks.call);
  // Ended by a key inside the keyboard hook: the hook stays until that key's release.
  if (!g_vmHooks.inKeyHook) VmUnhook(g_vmHooks.key);
}

// A pop-up of the strip runs its own menu loop; the hooks stand aside meanwhile.
UINT VmTrackPopup(HMENU menu, UINT flags, POINT at, HWND view) {
  g_vmHooks.inPopup = true;
  const UINT cmd = static_cast<UINT>(TrackPopupMenu(menu, flags | TPM_RETURNCMD, at.x, at.y, 0, view, nullptr));
  g_vmHooks.inPopup = false;
  return cmd;
}

// An item's pop-up as the strip shows it: built from the kind's menu with the strip's texts (the
// single '&' dropped, "&&" the mnemonic mark of the pop-up, a '!' at the end dropped), the ids
// and the greyed and checked states as they stand.
HMENU VmBuildPopup(HMENU source) {
  HMENU popup = CreatePopupMenu();
  const int count = GetMenuItemCount(source);
  for (int i = 0; i < count; ++i) {
    const UINT state = GetMenuState(source, static_cast<UINT>(i), MF_BYPOSITION);
    if (state & MF_SEPARATOR) {
      AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    char raw[256] = {};
    GetMenuStringA(source, static_cast<UINT>(i), raw, sizeof raw, MF_BYPOSITION);
    std::string text(raw);
    if (text.size() > static_cast<size_t>(kMaxText)) text.resize(kMaxText);
    const size_t tab = text.find('\t');
    text = ShownText(text) + (tab == std::string::npos ? std::string() : text.substr(tab));
    const UINT flags = MF_STRING | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED));
    if (HMENU sub = GetSubMenu(source, i))
      AppendMenuA(popup, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(VmBuildPopup(sub)), text.c_str());
    else
      AppendMenuA(popup, flags, GetMenuItemID(source, i), text.c_str());
  }
  return popup;
}

// ---- The standard window menu behind the menu button ----

HMENU g_vmStdBar = nullptr;

// While the standard menu is open, a second press on the menu button within the double-click
// time is a double click on the button: the menu loop closes on it (the press lies outside the
// menu) and the view closes afterwards.
struct VmStdWatch {
  HHOOK hook = nullptr;
  RECT button{};
  DWORD openedAt = 0;
  bool doubleClicked = false;
  bool control = false;
};
VmStdWatch g_vmStdWatch;

LRESULT CALLBACK VmStdFilter(int code, WPARAM wp, LPARAM lp) {
  if (code == MSGF_MENU) {
    const MSG* m = reinterpret_cast<const MSG*>(lp);
    const bool press = m->message == WM_LBUTTONDOWN || m->message == WM_LBUTTONDBLCLK ||
                       m->message == WM_NCLBUTTONDOWN || m->message == WM_NCLBUTTONDBLCLK;
    if (press && PtInRect(&g_vmStdWatch.button, m->pt) &&
        m->time - g_vmStdWatch.openedAt <= GetDoubleClickTime()) {
      g_vmStdWatch.doubleClicked = true;
      g_vmStdWatch.control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    }
  }
  return CallNextHookEx(g_vmStdWatch.hook, code, wp, lp);
}

void VmCloseByButton(HWND view, bool control) {
  End();
  if (control) {
    if (HWND main = GetWindow(view, GW_OWNER)) SendMessageA(main, WM_COMMAND, 245, 0);
  } else {
    PostMessageA(view, WM_CLOSE, 0, 0);
  }
}

void VmOpenStd(HWND view) {
  HMENU menu = StdMenu();
  if (!menu) return;
  StdMenuState(view);
  g_vmTracking.popupWasOpen = true;
  POINT at{0, ViewPaint::kLayoutHeight + 11};
  ClientToScreen(view, &at);
  POINT corner{0, ViewPaint::kTitleHeight};
  ClientToScreen(view, &corner);
  g_vmStdWatch.button = RECT{corner.x, corner.y, corner.x + 18, corner.y + ViewPaint::kLayoutHeight};
  g_vmStdWatch.openedAt = static_cast<DWORD>(GetMessageTime());
  g_vmStdWatch.doubleClicked = false;
  g_vmStdWatch.hook = SetWindowsHookExA(WH_MSGFILTER, VmStdFilter, nullptr, GetCurrentThreadId());
  const UINT cmd = VmTrackPopup(menu, TPM_LEFTALIGN | TPM_LEFTBUTTON, at, view);
  if (g_vmStdWatch.hook) UnhookWindowsHookEx(g_vmStdWatch.hook);
  g_vmStdWatch.hook = nullptr;
  if (g_vmStdWatch.doubleClicked) {
    VmCloseByButton(view, g_vmStdWatch.control);
    return;
  }
  if (cmd != 0) {
    End();
    StdCommand(view, cmd);
  }
}

}  // namespace

void CommandsInit() {
  End();
  for (int i = 0; i < 5; ++i) g_vmColours[i] = GetSysColor(kVmColourIndex[i]);
  g_vmColoursTaken = true;
  StdMenu();
  if (!g_vmFont) {
    const DWORD version = GetVersion();
    const int major = LOBYTE(LOWORD(version)), minor = HIBYTE(LOWORD(version));
    const bool newShell = major > 3 || (major == 3 && minor >= 95);
    g_vmFont = CreateFontA(13, 5, 0, 0, newShell ? 100 : FW_BOLD, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
  }
}

HFONT StripFont() { return g_vmFont ? g_vmFont : static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT)); }

COLORREF StripColour(int which) {
  if (which < 0 || which > 4) return 0;
  return g_vmColoursTaken ? g_vmColours[which] : GetSysColor(kVmColourIndex[which]);
}

HMENU StdMenu() {
  if (!g_vmStdBar) g_vmStdBar = LoadMenuA(GetModuleHandleA(nullptr), "WinStdMenu");
  return g_vmStdBar ? GetSubMenu(g_vmStdBar, 0) : nullptr;
}

void StdMenuState(HWND view) {
  HMENU m = StdMenu();
  if (!m) return;
  auto set = [m](UINT id, bool on) { EnableMenuItem(m, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
  set(SC_CLOSE, true);
  set(SC_NEXTWINDOW, true);
  set(SC_PREVWINDOW, true);
  const bool iconic = IsIconic(view) != 0, zoomed = IsZoomed(view) != 0;
  set(SC_RESTORE, iconic || zoomed);
  set(SC_MAXIMIZE, !zoomed);
  set(SC_MINIMIZE, !iconic);
  set(SC_MOVE, !zoomed);
  set(SC_SIZE, !iconic && !zoomed);
  ViewRec* rec = ViewKinds::GetViewRec(view);
  const int slot = rec && rec->placement ? rec->placement->fontSlot : -1;
  for (UINT id = 230; id <= 234; ++id)
    CheckMenuItem(m, id, MF_BYCOMMAND | (static_cast<int>(id - 230) == slot ? MF_CHECKED : MF_UNCHECKED));
}

void StdCommand(HWND view, UINT command) {
  if (WnClass::Flags().helpMode) {
    WnClass::ShowHelp(13);
    return;
  }
  HWND main = GetWindow(view, GW_OWNER);
  switch (command) {
    case 226: {
      HWND chosen = WindowList::Show(view);
      if (chosen && chosen != view) {
        if (!IsWindowVisible(chosen)) ChildWin::ShowPlaced(chosen, SW_SHOWNORMAL);
        SetActiveWindow(chosen);
      }
      return;
    }
    case 230:
    case 231:
    case 232:
    case 233:
    case 234:
      if (main) SendMessageA(main, WM_COMMAND, command, 0);
      return;
    case SC_RESTORE:
    case SC_MAXIMIZE:
    case SC_MOVE:
    case SC_SIZE:
      PostMessageA(view, WM_SYSCOMMAND, command, 0);
      return;
    case SC_MINIMIZE:
      ShowWindow(view, SW_HIDE);
      return;
    case SC_NEXTWINDOW:
    case SC_PREVWINDOW: {
      HWND next = nullptr, previous = nullptr;
      ChildWin::NextAndPrevious(view, &next, &previous);
      HWND to = command == SC_NEXTWINDOW ? next : previous;
      if (to) SetActiveWindow(to);
      return;
    }
    case SC_CLOSE:
      PostMessageA(view, WM_CLOSE, 0, 0);
      return;
    default:
      return;
  }
}

Structure FromMenu(HMENU menu) {
  Structure s;
  s.menu = menu;
  if (!menu) return s;
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count && static_cast<int>(s.items.size()) < kMaxItems; ++i) {
    char text[256] = {};
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    Item item;
    item.text = text;
    if (item.text.size() > static_cast<size_t>(kMaxText)) item.text.resize(kMaxText);
    item.popup = GetSubMenu(menu, i);
    item.id = item.popup ? 0 : GetMenuItemID(menu, i);
    item.command = !item.text.empty() && item.text.back() == '!';
    s.items.push_back(item);
  }
  return s;
}

char Mnemonic(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    char c = text[i + 1];
    if (c < '0' || c > '~') return 0;
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return 0;
}

std::string ShownText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    if (text[i] == '\t') break;
    out += text[i];
  }
  if (!out.empty() && out.back() == '!') out.pop_back();
  return out;
}

const Tracking* Current() { return g_vmActive ? &g_vmTracking : nullptr; }
bool IsTracking(HWND view) { return g_vmActive && g_vmTracking.view == view; }

void Start(HWND view, int item, bool) {
  // As a menu bar entered, the view's menu states are brought up to date before the strip is
  // shown tracking, so that what it offers (and greys) is what the view can do now.
  MenuState::UpdateViewMenu(static_cast<int>(GetWindowWord(view, 0)));
  g_vmActive = true;
  g_vmTracking.view = view;
  g_vmTracking.selected = item;
  g_vmTracking.popupWasOpen = false;
  VmInstallHooks();
  SetCapture(view);
  SetFocus(view);
  VmRepaint(view);
}

void End() {
  if (!g_vmActive) return;
  HWND view = g_vmTracking.view;
  g_vmActive = false;
  VmRemoveHooks();
  if (GetCapture() == view) ReleaseCapture();
  VmRepaint(view);
}

bool Key(HWND view, UINT vk) {
  if (!IsTracking(view)) return false;
  Structure s = FromMenu(VmMenuOf(view));
  const int n = static_cast<int>(s.items.size());
  int& sel = g_vmTracking.selected;
  switch (vk) {
    case VK_LEFT:
      if (sel == -1) {
        // Left from the menu button hands the keyboard to the main menu.
        const bool open = g_vmTracking.popupWasOpen;
        End();
        if (HWND main = GetWindow(view, GW_OWNER)) PostMessageA(main, WM_COMMAND, open ? 111 : 110, 0);
        return true;
      }
      --sel;
      VmRepaint(view);
      return true;
    case VK_RIGHT:
      sel = sel + 1 >= n ? -1 : sel + 1;
      VmRepaint(view);
      return true;
    case VK_UP:
    case VK_DOWN:
    case VK_RETURN:
      if (sel >= 0)
        VmChoose(view, sel);
      else
        VmOpenStd(view);
      return true;
    case VK_ESCAPE:
    case VK_MENU:
    case VK_F10:
      End();
      return true;
    default: {
      char letter = 0;
      if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) letter = static_cast<char>('0' + (vk - VK_NUMPAD0));
      else if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) letter = static_cast<char>(vk);
      if (!letter) return true;
      for (int i = 0; i < n; ++i)
        if (Mnemonic(s.items[i].text) == letter) {
          sel = i;
          VmRepaint(view);
          VmChoose(view, i);
          return true;
        }
      MessageBeep(0);
      return true;
    }
  }
}

bool VmAltHeld() { return (GetKeyState(VK_MENU) & 0x8000) != 0; }

void NoteKeyDown(UINT vk, LPARAM lp) {
  if (vk == VK_MENU || vk == VK_F10) {
    if (!(lp & (1 << 30))) g_vmKeyAfterAlt = false;  // a repeat of a held Alt changes nothing
  } else if (VmAltHeld()) {
    g_vmKeyAfterAlt = true;
  }
}

void NotePressTaken(UINT vk) {
  if (vk == VK_MENU || vk == VK_F10) g_vmKeyAfterAlt = true;
}

bool OnKey(HWND view, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_SYSKEYUP && (wp == VK_MENU || wp == VK_F10)) {
    const bool alone = !g_vmKeyAfterAlt;
    g_vmKeyAfterAlt = false;
    if (alone) Start(view, -1, true);
    return true;
  }
  // Alt+letter: another key's release (its press may go to the accelerators first) or the
  // letter's system command.
  if (msg == WM_SYSKEYUP && VmAltHeld()) g_vmKeyAfterAlt = true;
  if (msg == WM_SYSCOMMAND && (wp & 0xFFF0) == SC_KEYMENU) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(lp & 0xFF)));
    if (letter != 0 && VmAltHeld()) g_vmKeyAfterAlt = true;
    if (letter == 0 || letter == ' ') {
      Start(view, -1, true);
      return true;
    }
    Structure s = FromMenu(VmMenuOf(view));
    for (int i = 0; i < static_cast<int>(s.items.size()); ++i)
      if (Mnemonic(s.items[i].text) == letter) {
        Start(view, i, true);
        VmChoose(view, i);
        return true;
      }
    // No item of the view has the letter: the main menu's letters go to the main window.
    if (std::strchr(kForwardedLetters, letter)) {
      if (HWND main = GetWindow(view, GW_OWNER)) PostMessageA(main, kVmForwardKey, static_cast<WPARAM>(letter), 0);
    }
    return true;
  }
  return false;
}

int ItemAt(HWND view, int x) {
  if (x >= 0 && x < 18) return -1;
  Structure s = FromMenu(VmMenuOf(view));
  auto ranges = VmRanges(view, s);
  for (size_t i = 0; i < ranges.size(); ++i)
    if (x >= ranges[i].first - 3 && x < ranges[i].second + 3) return static_cast<int>(i);
  return -2;
}

bool OnMouse(HWND view, UINT msg, WPARAM wp, LPARAM lp) {
  const int x = static_cast<short>(LOWORD(lp)), y = static_cast<short>(HIWORD(lp));
  const bool inBand = y >= ViewPaint::kTitleHeight && y < ViewPaint::kLayoutHeight + 11;
  if (msg == WM_LBUTTONDBLCLK && inBand && ItemAt(view, x) == -1) {
    VmCloseByButton(view, (wp & MK_CONTROL) != 0);
    return true;
  }
  if (msg == WM_LBUTTONDOWN) {
    if (!inBand) {
      if (IsTracking(view)) {
        End();
        return true;
      }
      return false;
    }
    const int item = ItemAt(view, x);
    if (item == -2) {
      End();
      return true;
    }
    if (!IsTracking(view)) Start(view, item, false);
    g_vmTracking.selected = item;
    VmRepaint(view);
    if (item >= 0)
      VmChoose(view, item);
    else
      VmOpenStd(view);
    return true;
  }
  return false;
}

}  // namespace atrium::ViewMenu
