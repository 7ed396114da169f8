// Activation, keyboard focus, keyboard and mouse input, capture, the cursor and the caret.
//
// Rules:
//  - One active window for the process (it is also the foreground window); the focus is that
//    window or one of its descendants, or nothing (keys then go to the active window as
//    WM_SYSKEYDOWN/UP). GetActiveWindow, GetFocus and GetCapture answer null to a thread that
//    does not own the window.
//  - Activation sends to windows of other threads without waiting (SendNotifyMessageA), so that a
//    thread that is not pumping cannot block the one that activates.
//  - When the active window is hidden, destroyed or minimised, its owner (visible and enabled)
//    becomes active, else the topmost visible, enabled top-level window of the same thread, else
//    nothing is active (WM_ACTIVATEAPP(FALSE) and the focus goes). A hidden or destroyed child
//    that holds the focus gives it to its parent. Disabling a window that holds the focus (itself
//    or a descendant) takes the focus away; the active window stays active.
//  - Input from the devices (the driver's keys and clicks, SetCursorPos, SendInput) moves the
//    async key state and the cursor at once (GetAsyncKeyState, GetCursorPos). A key message is
//    routed then, to the focus window's thread. A mouse message is queued for the thread of the
//    capture window, else of the window under the point by the default hit test (no messages),
//    and is routed only when a thread retrieves it, as the windows and the capture are then: to
//    the capture window with client coordinates relative to it (no hit test), else to the window
//    under the point found by hit testing with WM_NCHITTEST (sent to windows of the retrieving
//    thread, the default answer for windows of other threads), client or non-client by the hit
//    code. A route that ends at a window of another thread sends the message on to that
//    thread's queue, in its place by arrival, to be routed again there; one sent on twice keeps
//    the second route. Nothing under the point: the message is dropped. Disabled children pass
//    the mouse to their parent; HTTRANSPARENT passes it to the window below. Messages posted
//    with PostMessageA are never routed.
//  - At retrieval (GetMessageA, PeekMessageA): the WH_KEYBOARD or WH_MOUSE hook sees the message
//    (HC_ACTION, or HC_NOREMOVE without removal) and may swallow it; on removal a button press in
//    a window whose top-level window is not active sends WM_MOUSEACTIVATE and acts on its answer,
//    then WM_SETCURSOR (not under capture); the thread key state (GetKeyState) moves as key and
//    button messages are removed.
//  - Mouse moves are coalesced: a move queued behind an unretrieved move that came over the same
//    window (or under the same capture) replaces it. Double clicks, decided as presses are routed
//    and counted as they are removed: a second press of the same button on the same window
//    within the double-click time and 4 by 4 pixels of the first becomes a WM_*BUTTONDBLCLK
//    (client area: for classes with CS_DBLCLKS only; the non-client area always), and the press
//    after a double click starts a new pair.
//  - The cursor position starts at the middle of the screen; ClipCursor keeps it inside its
//    rectangle and is journalled ("cursor": "clip <l> <t> <r> <b>" or "clip none"). Cursor handles
//    are kept as given (nothing is drawn).
//  - The caret belongs to a thread (one per thread) and is created hidden. It is not drawn into
//    its window: the pictures of the screen invert it in while it is shown (InvertCarets,
//    paint.cpp), steadily (it does not blink), and a display hears of each change of it.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pfi/clock.h"
#include "pfi/display.h"
#include "pfi/journal.h"
#include "pfi/keylayout.h"
#include "pfi/window.h"
#include "remote.h"
#include "user_internal.h"

namespace pf::user {

namespace {

struct State {
  HWND active = nullptr;
  HWND focus = nullptr;
  HWND capture = nullptr;
  BYTE async[256] = {};
  bool pressedSince[256] = {};
  POINT cursor{ScreenWidth() / 2, ScreenHeight() / 2};
  RECT clip{0, 0, ScreenWidth(), ScreenHeight()};
  HCURSOR cursorHandle = nullptr;
  int showCount = 0;
  UINT doubleClickTime = 500;
  UINT blinkTime = 530;
  // The last button press, for double clicks.
  UINT lastDown = 0;
  HWND lastDownWindow = nullptr;
  POINT lastDownPoint{0, 0};
  DWORD lastDownTime = 0;  // message time
  bool lastWasDouble = false;
  ULONGLONG serial = 0;
  std::map<DWORD, CaretState> carets;
};

State& S() {
  static auto* s = new State;
  return *s;
}

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr int kDoubleClickWidth = 4, kDoubleClickHeight = 4;

DWORD ThreadOf(HWND h) {
  WindowRef w = FindWindowRef(h);
  return w ? w->threadId : 0;
}

bool Mine(HWND h) { return h && ThreadOf(h) == GetCurrentThreadId(); }

// Sends to a window of this thread; posts a notification to another thread's window.
LRESULT SendTo(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (!IsWindow(h)) return 0;
  if (Mine(h)) return SendMessageA(h, msg, wp, lp);
  SendNotifyMessageA(h, msg, wp, lp);
  return 0;
}

HWND Root(HWND h) { return GetAncestor(h, GA_ROOT); }

bool Within(HWND outer, HWND h) { return h && (h == outer || IsChild(outer, h)); }

std::vector<HWND> TopLevelOfThread(DWORD tid) {
  std::vector<HWND> out;
  for (HWND t : TopLevelWindows())
    if (ThreadOf(t) == tid) out.push_back(t);
  return out;
}

// Focus to `hwnd` (null: nobody) without the activation step; answers the previous focus.
HWND MoveFocus(HWND hwnd) {
  HWND prev;
  {
    Lock g(UserLock());
    prev = S().focus;
  }
  if (prev == hwnd) return prev;
  if (prev) SendTo(prev, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd && !IsWindow(hwnd)) return prev;
  {
    Lock g(UserLock());
    S().focus = hwnd;
  }
  if (hwnd) SendTo(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(prev), 0);
  return prev;
}

// Nothing is active any more.
void Deactivate() {
  HWND old;
  {
    Lock g(UserLock());
    old = S().active;
    S().active = nullptr;
  }
  if (!old) return;
  DWORD tid = ThreadOf(old);
  SendTo(old, WM_NCACTIVATE, FALSE, 0);
  SendTo(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), 0);
  for (HWND t : TopLevelOfThread(tid)) SendTo(t, WM_ACTIVATEAPP, FALSE, 0);
  MoveFocus(nullptr);
}

bool CanActivate(HWND h, HWND leaving) {
  WindowRef w = FindWindowRef(h);
  if (!w || h == leaving || w->destroying) return false;
  if ((w->style & (WS_VISIBLE | WS_DISABLED)) != WS_VISIBLE) return false;
  // A window owned (directly or not) by the one that goes does not take over from it.
  for (HWND o = w->owner; o; o = GetWindow(o, GW_OWNER))
    if (o == leaving) return false;
  return true;
}

bool IsButtonDown(UINT m) {
  switch (m) {
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: case WM_NCLBUTTONDOWN: case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN: case WM_NCRBUTTONDBLCLK: case WM_NCMBUTTONDOWN: case WM_NCMBUTTONDBLCLK:
      return true;
  }
  return false;
}

// The client form of a mouse message (WM_NCLBUTTONDOWN -> WM_LBUTTONDOWN).
UINT ClientForm(UINT m) {
  if (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK) return m - WM_NCMOUSEMOVE + WM_MOUSEMOVE;
  return m;
}

bool IsKeyMessage(UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }


// The hit-test code of a window for a screen point: sent to windows of this thread (`send`), the
// default answer for others.
int HitTestOf(HWND h, POINT pt, bool send) {
  LPARAM lp = MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
  LRESULT r = send && Mine(h) ? SendMessageA(h, WM_NCHITTEST, 0, lp) : DefWindowProcA(h, WM_NCHITTEST, 0, lp);
  return static_cast<int>(r);
}

bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The deepest window at `pt` inside `h` (which contains it), or null when everything there is
// transparent.
HWND SearchIn(HWND h, POINT pt, int* hit, bool send) {
  WindowRef w = FindWindowRef(h);
  if (!w) return nullptr;
  POINT origin{0, 0};
  ClientToScreen(h, &origin);
  RECT client;
  GetClientRect(h, &client);
  RECT sc{origin.x + client.left, origin.y + client.top, origin.x + client.right, origin.y + client.bottom};
  if (Contains(sc, pt) && !IsIconic(h)) {
    for (HWND c : ChildrenOf(h)) {
      WindowRef cw = FindWindowRef(c);
      if (!cw || (cw->style & (WS_VISIBLE | WS_DISABLED)) != WS_VISIBLE) continue;
      RECT r;
      GetWindowRect(c, &r);
      if (!Contains(r, pt)) continue;
      if (HWND found = SearchIn(c, pt, hit, send)) return found;
    }
  }
  int code = HitTestOf(h, pt, send);
  if (code == HTTRANSPARENT) return nullptr;
  *hit = code;
  return h;
}

// The window at a screen point and its hit-test code; `send`: WM_NCHITTEST goes to the windows of
// this thread (else every window answers through the default hit test).
HWND HitWindow(POINT pt, int* hit, bool send = true) {
  *hit = HTNOWHERE;
  for (HWND t : TopLevelWindows()) {
    WindowRef w = FindWindowRef(t);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    RECT r;
    GetWindowRect(t, &r);
    if (!Contains(r, pt)) continue;
    if (HWND found = SearchIn(t, pt, hit, send)) return found;
  }
  return nullptr;
}

// Left and right keys of a pair share their generic key (VK_SHIFT for VK_LSHIFT and VK_RSHIFT).
BYTE GenericOf(BYTE vk) {
  switch (vk) {
    case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU: case VK_RMENU: return VK_MENU;
  }
  return vk;
}

BYTE LeftOf(BYTE vk) {
  switch (vk) {
    case VK_SHIFT: return VK_LSHIFT;
    case VK_CONTROL: return VK_LCONTROL;
    case VK_MENU: return VK_LMENU;
  }
  return vk;
}

BYTE PartnerOf(BYTE side) {
  switch (side) {
    case VK_LSHIFT: return VK_RSHIFT;
    case VK_RSHIFT: return VK_LSHIFT;
    case VK_LCONTROL: return VK_RCONTROL;
    case VK_RCONTROL: return VK_LCONTROL;
    case VK_LMENU: return VK_RMENU;
    case VK_RMENU: return VK_LMENU;
  }
  return side;
}

// Applies a press or release to a key-state table (0x80 down, 0x01 toggled on each press).
void ApplyKey(BYTE* keys, BYTE vk, BYTE side, bool down) {
  auto one = [&](BYTE k) {
    if (down) {
      if (!(keys[k] & 0x80)) keys[k] ^= 0x01;
      keys[k] |= 0x80;
    } else {
      keys[k] &= static_cast<BYTE>(~0x80);
    }
  };
  if (side != vk) {
    one(side);
    bool any = (keys[side] & 0x80) || (keys[PartnerOf(side)] & 0x80);
    if (down) one(vk);
    else if (!any) one(vk);
  } else {
    one(vk);
  }
}

// The US keyboard: scan codes (set 1) and whether the key is an extended one.
struct KeyInfo {
  BYTE vk;
  BYTE scan;
  bool extended;
};
constexpr KeyInfo kKeys[] = {
    {VK_ESCAPE, 0x01, false}, {'1', 0x02, false}, {'2', 0x03, false}, {'3', 0x04, false}, {'4', 0x05, false},
    {'5', 0x06, false}, {'6', 0x07, false}, {'7', 0x08, false}, {'8', 0x09, false}, {'9', 0x0A, false},
    {'0', 0x0B, false}, {VK_OEM_MINUS, 0x0C, false}, {VK_OEM_PLUS, 0x0D, false}, {VK_BACK, 0x0E, false},
    {VK_TAB, 0x0F, false}, {'Q', 0x10, false}, {'W', 0x11, false}, {'E', 0x12, false}, {'R', 0x13, false},
    {'T', 0x14, false}, {'Y', 0x15, false}, {'U', 0x16, false}, {'I', 0x17, false}, {'O', 0x18, false},
    {'P', 0x19, false}, {VK_OEM_4, 0x1A, false}, {VK_OEM_6, 0x1B, false}, {VK_RETURN, 0x1C, false},
    {VK_CONTROL, 0x1D, false}, {VK_LCONTROL, 0x1D, false}, {'A', 0x1E, false}, {'S', 0x1F, false},
    {'D', 0x20, false}, {'F', 0x21, false}, {'G', 0x22, false}, {'H', 0x23, false}, {'J', 0x24, false},
    {'K', 0x25, false}, {'L', 0x26, false}, {VK_OEM_1, 0x27, false}, {VK_OEM_7, 0x28, false},
    {VK_OEM_3, 0x29, false}, {VK_SHIFT, 0x2A, false}, {VK_LSHIFT, 0x2A, false}, {VK_OEM_5, 0x2B, false},
    {'Z', 0x2C, false}, {'X', 0x2D, false}, {'C', 0x2E, false}, {'V', 0x2F, false}, {'B', 0x30, false},
    {'N', 0x31, false}, {'M', 0x32, false}, {VK_OEM_COMMA, 0x33, false}, {VK_OEM_PERIOD, 0x34, false},
    {VK_OEM_2, 0x35, false}, {VK_RSHIFT, 0x36, false}, {VK_MULTIPLY, 0x37, false}, {VK_MENU, 0x38, false},
    {VK_LMENU, 0x38, false}, {VK_SPACE, 0x39, false}, {VK_CAPITAL, 0x3A, false}, {VK_F1, 0x3B, false},
    {VK_F2, 0x3C, false}, {VK_F3, 0x3D, false}, {VK_F4, 0x3E, false}, {VK_F5, 0x3F, false},
    {VK_F6, 0x40, false}, {VK_F7, 0x41, false}, {VK_F8, 0x42, false}, {VK_F9, 0x43, false},
    {VK_F10, 0x44, false}, {VK_NUMLOCK, 0x45, true}, {VK_SCROLL, 0x46, false}, {VK_HOME, 0x47, true},
    {VK_UP, 0x48, true}, {VK_PRIOR, 0x49, true}, {VK_SUBTRACT, 0x4A, false}, {VK_LEFT, 0x4B, true},
    {VK_CLEAR, 0x4C, false}, {VK_RIGHT, 0x4D, true}, {VK_ADD, 0x4E, false}, {VK_END, 0x4F, true},
    {VK_DOWN, 0x50, true}, {VK_NEXT, 0x51, true}, {VK_INSERT, 0x52, true}, {VK_DELETE, 0x53, true},
    {VK_NUMPAD7, 0x47, false}, {VK_NUMPAD8, 0x48, false}, {VK_NUMPAD9, 0x49, false},
    {VK_NUMPAD4, 0x4B, false}, {VK_NUMPAD5, 0x4C, false}, {VK_NUMPAD6, 0x4D, false},
    {VK_NUMPAD1, 0x4F, false}, {VK_NUMPAD2, 0x50, false}, {VK_NUMPAD3, 0x51, false},
    {VK_NUMPAD0, 0x52, false}, {VK_DECIMAL, 0x53, false}, {VK_F11, 0x57, false}, {VK_F12, 0x58, false},
    {VK_LWIN, 0x5B, true}, {VK_RWIN, 0x5C, true}, {VK_APPS, 0x5D, true}, {VK_DIVIDE, 0x35, true},
    {VK_RCONTROL, 0x1D, true}, {VK_RMENU, 0x38, true}, {VK_CANCEL, 0x46, true}, {VK_PAUSE, 0x45, false},
    {VK_SNAPSHOT, 0x37, true},
};

const KeyInfo* FindKey(BYTE vk) {
  for (const KeyInfo& k : kKeys)
    if (k.vk == vk) return &k;
  return nullptr;
}

// The AltGr layout: the keys that differ from the US layout, plain, shifted and with AltGr.
struct AltGrKey {
  BYTE vk;
  char plain, shifted, altGr;
};
constexpr AltGrKey kAltGrKeys[] = {
    {'7', '7', '&', '{'},
    {'8', '8', '*', '['},
    {'9', '9', '(', ']'},
    {'0', '0', ')', '}'},
    {VK_OEM_MINUS, '-', '_', '\\'},
    {VK_OEM_PLUS, '=', '+', '~'},
    {VK_OEM_5, '\xE4', '\xC4', '|'},
    {VK_OEM_4, '\xFC', '\xDC', 0},
    {VK_OEM_6, '\xF5', '\xD5', 0},
    {VK_OEM_3, '\xF6', '\xD6', 0},
};

pf::user::KeyboardLayout& LayoutInUse() {
  static pf::user::KeyboardLayout layout = [] {
    const char* chosen = getenv("PF_KEYBOARD");
    return chosen && strcmp(chosen, "altgr") == 0 ? pf::user::KeyboardLayout::kAltGr
                                                 : pf::user::KeyboardLayout::kUnitedStates;
  }();
  return layout;
}

char UsCharOf(BYTE vk, const BYTE* keys);

// The character a key gives on the current layout with the key state `keys`, or 0.
char CharOf(BYTE vk, const BYTE* keys) {
  if (LayoutInUse() == pf::user::KeyboardLayout::kAltGr) {
    bool shift = keys[VK_SHIFT] & 0x80, ctrl = keys[VK_CONTROL] & 0x80, alt = keys[VK_MENU] & 0x80;
    for (const AltGrKey& k : kAltGrKeys)
      if (k.vk == vk) {
        if (ctrl && alt) return k.altGr;
        if (ctrl) break;
        return shift ? k.shifted : k.plain;
      }
  }
  return UsCharOf(vk, keys);
}

// The character a key gives on the US layout with the key state `keys`, or 0.
char UsCharOf(BYTE vk, const BYTE* keys) {
  bool shift = keys[VK_SHIFT] & 0x80, ctrl = keys[VK_CONTROL] & 0x80, alt = keys[VK_MENU] & 0x80;
  bool caps = keys[VK_CAPITAL] & 0x01, numlock = keys[VK_NUMLOCK] & 0x01;
  if (ctrl && alt) return 0;  // no AltGr characters on this layout
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl) return static_cast<char>(vk - 'A' + 1);
    return static_cast<char>((shift != caps) ? vk : vk - 'A' + 'a');
  }
  if (vk >= '0' && vk <= '9') {
    if (ctrl) return (shift && vk == '6') ? 0x1E : 0;
    return shift ? ")!@#$%^&*("[vk - '0'] : static_cast<char>(vk);
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return numlock && !ctrl ? static_cast<char>('0' + vk - VK_NUMPAD0) : 0;
  struct Oem {
    BYTE vk;
    char plain, shifted, control;
  };
  static const Oem kOem[] = {
      {VK_OEM_1, ';', ':', 0},     {VK_OEM_PLUS, '=', '+', 0},   {VK_OEM_COMMA, ',', '<', 0},
      {VK_OEM_MINUS, '-', '_', 0x1F}, {VK_OEM_PERIOD, '.', '>', 0}, {VK_OEM_2, '/', '?', 0},
      {VK_OEM_3, '`', '~', 0},     {VK_OEM_4, '[', '{', 0x1B},   {VK_OEM_5, '\\', '|', 0x1C},
      {VK_OEM_6, ']', '}', 0x1D},  {VK_OEM_7, '\'', '"', 0},
  };
  for (const Oem& o : kOem)
    if (o.vk == vk) {
      if (ctrl) return (vk == VK_OEM_MINUS) ? (shift ? o.control : 0) : (shift ? 0 : o.control);
      return shift ? o.shifted : o.plain;
    }
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return ctrl ? '\n' : '\r';
    case VK_BACK: return ctrl ? 0x7F : 0x08;
    case VK_TAB: return ctrl ? 0 : '\t';
    case VK_ESCAPE: return 0x1B;
    case VK_CANCEL: return ctrl ? 0x03 : 0;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DIVIDE: return '/';
    case VK_DECIMAL: return numlock ? '.' : 0;
  }
  return 0;
}

void QueueInput(DWORD tid, InputEvent ev) {
  QueueRef q = QueueOf(tid);
  if (!q) return;
  {
    std::lock_guard<std::mutex> w(pf::WaitLock());
    {
      Lock g(UserLock());
      ev.serial = ++S().serial;
    }
    UINT m = ev.msg.message;
    q->changedBits |= Queue::InputBits(m);
    if ((m == WM_MOUSEMOVE || m == WM_NCMOUSEMOVE) && !q->input.empty()) {
      InputEvent& last = q->input.back();
      if ((last.msg.message == WM_MOUSEMOVE || last.msg.message == WM_NCMOUSEMOVE) && last.device == ev.device &&
          last.msg.hwnd == ev.msg.hwnd) {
        last = ev;
        m = 0;
      }
    }
    if (m) q->input.push_back(ev);
  }
  pf::WaitStateChanged();
}

// The side effects of removing a mouse message: answers false when the message is swallowed.
bool MouseArrives(const InputEvent& ev) {
  HWND h = ev.msg.hwnd;
  UINT m = ev.msg.message;
  HWND root = Root(h);
  bool disabled = false;
  for (HWND x = h; x; x = (GetWindowLongA(x, GWL_STYLE) & WS_CHILD) ? GetParent(x) : nullptr)
    if (!IsWindowEnabled(x)) disabled = true;
  if (disabled) {
    if (!ev.captured) SendMessageA(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(static_cast<WORD>(HTERROR), ClientForm(m)));
    return false;
  }
  bool eat = false;
  if (IsButtonDown(m) && !ev.captured) {
    HWND active;
    {
      Lock g(UserLock());
      active = S().active;
    }
    if (root != active) {
      LRESULT ma = SendMessageA(h, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root), MAKELPARAM(ev.hit, ClientForm(m)));
      if (ma != MA_NOACTIVATE && ma != MA_NOACTIVATEANDEAT && IsWindow(root)) ActivateWindow(root, WA_CLICKACTIVE);
      eat = ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT;
    }
  }
  if (!ev.captured && IsWindow(h))
    SendMessageA(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(static_cast<WORD>(ev.hit), ClientForm(m)));
  return !eat && IsWindow(h);
}

// The forms a device event can take once routed (client, non-client, double click), for a look at
// a message filter before the event is routed.
bool MayMatch(UINT event, UINT lo, UINT hi) {
  UINT nc = event - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
  if (InRange(event, lo, hi) || InRange(nc, lo, hi)) return true;
  bool down = event == WM_LBUTTONDOWN || event == WM_RBUTTONDOWN || event == WM_MBUTTONDOWN;
  return down && (InRange(event + 2, lo, hi) || InRange(nc + 2, lo, hi));
}

// Routes a device mouse event as the windows and the capture are now (see the rules at the top):
// fills in its window, message, parameters and hit code and clears `device`; `pairs` tells
// whether a press makes a double click with the last one counted. Answers false when no window
// takes it.
bool RouteMouse(InputEvent& ev, bool* pairs) {
  const UINT event = ev.msg.message;
  const POINT screen = ev.msg.pt;
  HWND capture;
  {
    Lock g(UserLock());
    capture = S().capture;
  }
  HWND hwnd;
  int hit = HTCLIENT;
  bool captured = capture && IsWindow(capture);
  if (captured)
    hwnd = capture;
  else
    hwnd = HitWindow(screen, &hit);
  if (!hwnd) return false;
  UINT msg = event;
  if (event == WM_LBUTTONDOWN || event == WM_RBUTTONDOWN || event == WM_MBUTTONDOWN) {
    Lock g(UserLock());
    State& s = S();
    bool isDouble = !s.lastWasDouble && s.lastDown == event && s.lastDownWindow == hwnd &&
                    ev.msg.time - s.lastDownTime <= s.doubleClickTime &&
                    std::abs(screen.x - s.lastDownPoint.x) <= kDoubleClickWidth / 2 &&
                    std::abs(screen.y - s.lastDownPoint.y) <= kDoubleClickHeight / 2;
    *pairs = isDouble;
    if (isDouble) {
      bool client = captured || hit == HTCLIENT;
      WindowRef w = FindWindowRef(hwnd);
      if (!client || (w && (w->cls->style & CS_DBLCLKS))) msg = event + 2;  // ...DOWN -> ...DBLCLK
    }
  }
  ev.msg.hwnd = hwnd;
  ev.msg.message = msg;
  if (captured || hit == HTCLIENT) {
    POINT c = screen;
    ScreenToClient(hwnd, &c);
    ev.msg.lParam = MAKELPARAM(static_cast<WORD>(c.x), static_cast<WORD>(c.y));
  } else {
    ev.msg.message = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    ev.msg.wParam = static_cast<WPARAM>(hit);
    ev.msg.lParam = MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y));
  }
  ev.hit = captured ? HTCLIENT : hit;
  ev.captured = captured;
  ev.device = false;
  return true;
}

// A routed press leaves the queue: the next press pairs with it, unless it made a pair itself.
void CountPress(UINT event, const InputEvent& routed, bool pairs) {
  if (event != WM_LBUTTONDOWN && event != WM_RBUTTONDOWN && event != WM_MBUTTONDOWN) return;
  Lock g(UserLock());
  State& s = S();
  s.lastWasDouble = pairs;
  s.lastDown = event;
  s.lastDownWindow = routed.msg.hwnd;
  s.lastDownPoint = routed.msg.pt;
  s.lastDownTime = routed.msg.time;
}

// Sends an input event on from `from` to the queue of thread `tid`, in its place by arrival.
// Answers false when that thread has no queue (the event is gone).
bool SendInputOn(const QueueRef& from, const InputEvent& ev, DWORD tid) {
  QueueRef to = QueueOf(tid);
  {
    std::lock_guard<std::mutex> w(pf::WaitLock());
    auto& in = from->input;
    in.erase(std::remove_if(in.begin(), in.end(), [&](const InputEvent& e) { return e.serial == ev.serial; }), in.end());
    if (to && !to->dead) {
      auto at = std::find_if(to->input.begin(), to->input.end(), [&](const InputEvent& e) { return e.serial > ev.serial; });
      to->input.insert(at, ev);
      to->changedBits |= Queue::InputBits(ev.msg.message);
    }
  }
  pf::WaitStateChanged();
  return to != nullptr;
}

void EraseInput(const QueueRef& q, ULONGLONG serial) {
  std::lock_guard<std::mutex> w(pf::WaitLock());
  auto& in = q->input;
  in.erase(std::remove_if(in.begin(), in.end(), [&](const InputEvent& e) { return e.serial == serial; }), in.end());
}

}  // namespace

bool ActivateWindow(HWND hwnd, int how) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) return false;
  HWND old;
  {
    Lock g(UserLock());
    old = S().active;
  }
  if (old == hwnd) return true;
  CBTACTIVATESTRUCT cbt{how == WA_CLICKACTIVE, old};
  if (CallHooks(WH_CBT, HCBT_ACTIVATE, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt))) return false;
  DWORD oldTid = old ? ThreadOf(old) : 0, newTid = w->threadId;
  if (old) {
    SendTo(old, WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(hwnd));
    SendTo(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(hwnd));
  }
  if (!IsWindow(hwnd)) return false;
  HWND oldFocus;
  {
    Lock g(UserLock());
    S().active = hwnd;
    oldFocus = S().focus;
  }
  if (oldTid != newTid) {
    if (oldTid) {
      for (HWND t : TopLevelOfThread(oldTid)) SendTo(t, WM_ACTIVATEAPP, FALSE, static_cast<LPARAM>(newTid));
      if (oldFocus && ThreadOf(oldFocus) == oldTid) MoveFocus(nullptr);
    }
  }
  // The window comes to the top of its band (the windows it owns stay above it).
  {
    std::vector<HWND> order = TopLevelWindows();
    bool top = TopOfBandIgnoringOwned(hwnd, order, (w->exStyle & WS_EX_TOPMOST) != 0);
    if (!top) SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  if (oldTid != newTid)
    for (HWND t : TopLevelOfThread(newTid)) SendTo(t, WM_ACTIVATEAPP, TRUE, static_cast<LPARAM>(oldTid));
  SendTo(hwnd, WM_NCACTIVATE, TRUE, 0);
  SendTo(hwnd, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(hwnd) ? 1 : 0), reinterpret_cast<LPARAM>(old));
  // A focus left behind in a window that is no longer active goes.
  HWND focus;
  {
    Lock g(UserLock());
    focus = S().focus;
  }
  HWND nowActive;
  {
    Lock g(UserLock());
    nowActive = S().active;
  }
  if (focus && Mine(hwnd) && !Within(hwnd, focus) && Root(focus) != nowActive) MoveFocus(nullptr);
  return true;
}

void ActivateOther(HWND hwnd) {
  {
    Lock g(UserLock());
    if (S().active != hwnd) return;
  }
  // FIXME: only windows of the same thread take over; the platform may pick another program's
  // window, which here would need activation across threads to wait for that thread.
  WindowRef w = FindWindowRef(hwnd);
  HWND next = nullptr;
  if (w && w->owner && CanActivate(w->owner, hwnd) && !IsIconic(w->owner)) next = w->owner;
  if (!next && w)
    for (HWND t : TopLevelOfThread(w->threadId))
      if (CanActivate(t, hwnd) && !IsIconic(t)) {
        next = t;
        break;
      }
  if (next)
    ActivateWindow(next, WA_ACTIVE);
  else
    Deactivate();
}

void WindowHidden(HWND hwnd) {
  HWND focus, active;
  {
    Lock g(UserLock());
    focus = S().focus;
    active = S().active;
  }
  WindowRef w = FindWindowRef(hwnd);
  if (!w) return;
  if (w->style & WS_CHILD) {
    if (Within(hwnd, focus)) {
      HWND parent = w->parent;
      MoveFocus(parent && IsWindowVisible(parent) ? parent : nullptr);
    }
    return;
  }
  if (active == hwnd) ActivateOther(hwnd);
  {
    Lock g(UserLock());
    focus = S().focus;
  }
  if (Within(hwnd, focus)) MoveFocus(nullptr);
}

void WindowDestroying(HWND hwnd) {
  HWND capture;
  {
    Lock g(UserLock());
    capture = S().capture;
  }
  if (Within(hwnd, capture)) {
    {
      Lock g(UserLock());
      S().capture = nullptr;
    }
    SendTo(capture, WM_CAPTURECHANGED, 0, 0);
  }
  {
    Lock g(UserLock());
    for (auto it = S().carets.begin(); it != S().carets.end();)
      if (Within(hwnd, it->second.hwnd))
        it = S().carets.erase(it);
      else
        ++it;
  }
  WindowHidden(hwnd);
}

void FocusLeaves(HWND hwnd) {
  HWND focus;
  {
    Lock g(UserLock());
    focus = S().focus;
  }
  if (Within(hwnd, focus)) MoveFocus(nullptr);
}

void WindowGone(HWND hwnd) {
  Lock g(UserLock());
  State& s = S();
  if (s.active == hwnd) s.active = nullptr;
  if (s.focus == hwnd) s.focus = nullptr;
  if (s.capture == hwnd) s.capture = nullptr;
  if (s.lastDownWindow == hwnd) s.lastDownWindow = nullptr;
}

thread_local BYTE t_lastKeyDown = 0;
thread_local bool t_lastPressWasKey = false;
BYTE LastKeyDown() { return t_lastKeyDown; }
bool LastPressWasKey() { return t_lastPressWasKey; }
void ForgetLastKeyDown() { t_lastKeyDown = 0; }

// Moves the thread's key state for a key or button message leaving the queue; answers whether it
// was a key message.
bool MoveKeyState(const QueueRef& q, const InputEvent& ev) {
  if (IsKeyMessage(ev.msg.message)) {
    bool down = ev.msg.message == WM_KEYDOWN || ev.msg.message == WM_SYSKEYDOWN;
    ApplyKey(q->keys, static_cast<BYTE>(ev.msg.wParam), ev.sideVk, down);
    if (down) t_lastKeyDown = static_cast<BYTE>(ev.msg.wParam);
    if (down) t_lastPressWasKey = true;
    return true;
  }
  BYTE button = 0;
  bool down = true;
  switch (ClientForm(ev.msg.message)) {
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: button = VK_LBUTTON; break;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: button = VK_RBUTTON; break;
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: button = VK_MBUTTON; break;
    case WM_LBUTTONUP: button = VK_LBUTTON, down = false; break;
    case WM_RBUTTONUP: button = VK_RBUTTON, down = false; break;
    case WM_MBUTTONUP: button = VK_MBUTTON, down = false; break;
  }
  if (button) ApplyKey(q->keys, button, button, down);
  if (button && down) t_lastKeyDown = 0;
  if (button && down) t_lastPressWasKey = false;
  return false;
}

bool TakeInput(const QueueRef& q, MSG* out, HWND filter, UINT lo, UINT hi, bool remove) {
  ULONGLONG passed = 0;  // the events up to this serial were routed and left for the filter
  while (true) {
    InputEvent ev{};
    bool found = false;
    {
      std::lock_guard<std::mutex> w(pf::WaitLock());
      for (auto it = q->input.begin(); it != q->input.end();) {
        if (it->serial <= passed) {
          ++it;
          continue;
        }
        if (it->device) {
          if (MayMatch(it->msg.message, lo, hi)) {
            ev = *it;
            found = true;
            break;
          }
          ++it;
          continue;
        }
        if (it->msg.hwnd && !FindWindowRef(it->msg.hwnd)) {
          // Its window has gone, but the key state still follows it (a key-up must not be lost).
          MoveKeyState(q, *it);
          it = q->input.erase(it);
          continue;
        }
        if (WindowMatches(filter, it->msg.hwnd) && InRange(it->msg.message, lo, hi)) {
          ev = *it;
          found = true;
          break;
        }
        ++it;
      }
    }
    if (!found) return false;
    UINT event = 0;  // a device event routed now: its client form
    bool pairs = false;
    if (ev.device) {
      // Routed outside the queue's lock (hit testing calls window procedures).
      InputEvent unrouted = ev;
      event = ev.msg.message;
      if (!RouteMouse(ev, &pairs)) {
        EraseInput(q, ev.serial);
        MoveKeyState(q, unrouted);  // a release nobody takes still lets the button up
        continue;
      }
      DWORD tid = ThreadOf(ev.msg.hwnd);
      if (!tid) {  // gone meanwhile
        EraseInput(q, ev.serial);
        MoveKeyState(q, unrouted);
        continue;
      }
      if (tid != q->threadId) {
        // Another thread's window: that thread routes it again with its own hit tests; an event
        // sent on before keeps this route, so that it cannot go back and forth.
        ++unrouted.moves;
        if (unrouted.moves > 1) {
          CountPress(event, ev, pairs);
          ev.moves = unrouted.moves;
          SendInputOn(q, ev, tid);
        } else {
          SendInputOn(q, unrouted, tid);
        }
        continue;
      }
      if (!WindowMatches(filter, ev.msg.hwnd) || !InRange(ev.msg.message, lo, hi)) {
        passed = ev.serial;
        continue;
      }
    }
    int code = remove ? HC_ACTION : HC_NOREMOVE;
    bool key = IsKeyMessage(ev.msg.message);
    bool eaten;
    if (key) {
      eaten = CallHooks(WH_KEYBOARD, code, ev.msg.wParam, ev.msg.lParam) != 0;
    } else {
      MOUSEHOOKSTRUCT mh{ev.msg.pt, ev.msg.hwnd, static_cast<UINT>(ev.hit), 0};
      eaten = CallHooks(WH_MOUSE, code, ev.msg.message, reinterpret_cast<LPARAM>(&mh)) != 0;
    }
    if (!remove && !eaten) {
      *out = ev.msg;
      return true;
    }
    EraseInput(q, ev.serial);
    if (event) CountPress(event, ev, pairs);
    if (eaten) continue;
    if (!MoveKeyState(q, ev) && !MouseArrives(ev)) continue;
    *out = ev.msg;
    q->lastTime = static_cast<LONG>(ev.msg.time);
    q->lastPos = MAKELONG(static_cast<WORD>(ev.msg.pt.x), static_cast<WORD>(ev.msg.pt.y));
    return true;
  }
}

void InjectKey(BYTE key, bool down) {
  BYTE vk = GenericOf(key), side = key == vk ? LeftOf(key) : key;
  HWND target;
  bool sys;
  LPARAM lp;
  POINT pt;
  {
    Lock g(UserLock());
    State& s = S();
    bool wasDown = s.async[side] & 0x80;
    ApplyKey(s.async, vk, side, down);
    if (down) s.pressedSince[vk] = s.pressedSince[side] = true;
    bool alt = s.async[VK_MENU] & 0x80, ctrl = s.async[VK_CONTROL] & 0x80;
    target = s.focus ? s.focus : s.active;
    sys = !s.focus || (alt && !ctrl) || vk == VK_F10 || (vk == VK_MENU && !ctrl);
    const KeyInfo* k = FindKey(side);
    DWORD scan = k ? k->scan : 0;
    bool ext = k && k->extended;
    lp = static_cast<LPARAM>(1u | scan << 16 | (ext ? 1u << 24 : 0) | (alt ? 1u << 29 : 0) |
                             ((wasDown || !down) ? 1u << 30 : 0) | (down ? 0 : 1u << 31));
    pt = s.cursor;
  }
  if (!target || !IsWindow(target)) return;
  UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  InputEvent ev{MSG{target, msg, vk, lp, static_cast<DWORD>(pf::clock::Ticks()), pt}, 0, false, side, 0};
  QueueInput(ThreadOf(target), ev);
}

void InjectMouse(UINT event, POINT screen) {
  BYTE button = 0;
  bool down = false;
  switch (event) {
    case WM_MOUSEMOVE: break;
    case WM_LBUTTONDOWN: button = VK_LBUTTON, down = true; break;
    case WM_LBUTTONUP: button = VK_LBUTTON; break;
    case WM_RBUTTONDOWN: button = VK_RBUTTON, down = true; break;
    case WM_RBUTTONUP: button = VK_RBUTTON; break;
    case WM_MBUTTONDOWN: button = VK_MBUTTON, down = true; break;
    case WM_MBUTTONUP: button = VK_MBUTTON; break;
    default: return;
  }
  HWND capture;
  WPARAM keys;
  {
    Lock g(UserLock());
    State& s = S();
    screen.x = std::clamp(screen.x, s.clip.left, std::max(s.clip.left, s.clip.right - 1));
    screen.y = std::clamp(screen.y, s.clip.top, std::max(s.clip.top, s.clip.bottom - 1));
    s.cursor = screen;
    if (button) {
      ApplyKey(s.async, button, button, down);
      if (down) s.pressedSince[button] = true;
    }
    capture = s.capture;
    keys = ((s.async[VK_LBUTTON] & 0x80) ? MK_LBUTTON : 0) | ((s.async[VK_RBUTTON] & 0x80) ? MK_RBUTTON : 0) |
           ((s.async[VK_MBUTTON] & 0x80) ? MK_MBUTTON : 0) | ((s.async[VK_SHIFT] & 0x80) ? MK_SHIFT : 0) |
           ((s.async[VK_CONTROL] & 0x80) ? MK_CONTROL : 0);
  }
  // Only the queue is chosen now; the window is found as the message is retrieved.
  HWND hwnd;
  int hit = HTCLIENT;
  if (capture && IsWindow(capture))
    hwnd = capture;
  else
    hwnd = HitWindow(screen, &hit, false);
  if (!hwnd) return;
  MSG m{hwnd, event, keys, 0, static_cast<DWORD>(pf::clock::Ticks()), screen};
  InputEvent ev{m, HTCLIENT, false, 0, 0};
  ev.device = true;
  QueueInput(ThreadOf(hwnd), ev);
}

void InjectWheel(int delta, POINT screen) {
  HWND target;
  WPARAM keys;
  {
    Lock g(UserLock());
    State& s = S();
    screen.x = std::clamp(screen.x, s.clip.left, std::max(s.clip.left, s.clip.right - 1));
    screen.y = std::clamp(screen.y, s.clip.top, std::max(s.clip.top, s.clip.bottom - 1));
    s.cursor = screen;
    target = s.focus ? s.focus : s.active;
    keys = ((s.async[VK_LBUTTON] & 0x80) ? MK_LBUTTON : 0) | ((s.async[VK_RBUTTON] & 0x80) ? MK_RBUTTON : 0) |
           ((s.async[VK_MBUTTON] & 0x80) ? MK_MBUTTON : 0) | ((s.async[VK_SHIFT] & 0x80) ? MK_SHIFT : 0) |
           ((s.async[VK_CONTROL] & 0x80) ? MK_CONTROL : 0);
  }
  if (!target || !IsWindow(target)) return;
  // The wheel goes to the focus window, with the point in screen coordinates.
  MSG m{target, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(keys), static_cast<WORD>(static_cast<short>(delta))),
        MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)), static_cast<DWORD>(pf::clock::Ticks()),
        screen};
  QueueInput(ThreadOf(target), InputEvent{m, HTCLIENT, false, 0, 0});
}

CaretState CurrentCaret() {
  Lock g(UserLock());
  auto it = S().carets.find(GetCurrentThreadId());
  return it == S().carets.end() ? CaretState{} : it->second;
}

std::vector<CaretState> ShownCarets() {
  Lock g(UserLock());
  std::vector<CaretState> shown;
  for (const auto& [thread, caret] : S().carets)
    if (caret.hideCount == 0) shown.push_back(caret);
  return shown;
}

void SelectKeyboardLayout(KeyboardLayout layout) { LayoutInUse() = layout; }
KeyboardLayout CurrentKeyboardLayout() { return LayoutInUse(); }

}  // namespace pf::user

using namespace pf::user;

PF_BEGIN_C

HWND WINAPI SetActiveWindow(HWND hwnd) {
  HWND prev = GetActiveWindow();
  if (!hwnd) {
    if (prev) Deactivate();
    return prev;
  }
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (w->threadId != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (!ActivateWindow(Root(hwnd), WA_ACTIVE)) return nullptr;
  return prev;
}

HWND WINAPI GetActiveWindow(void) {
  HWND a;
  {
    Lock g(UserLock());
    a = S().active;
  }
  return Mine(a) ? a : nullptr;
}

BOOL WINAPI SetForegroundWindow(HWND hwnd) {
  if (!FindWindowRef(hwnd)) {
    if (pf::user::IsRemoteHandle(hwnd)) return pf::user::RemoteSetForeground(hwnd);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!ActivateWindow(Root(hwnd), WA_ACTIVE)) return FALSE;
  pf::user::RemoteWindowRaised(Root(hwnd));
  return TRUE;
}

HWND WINAPI GetForegroundWindow(void) {
  Lock g(UserLock());
  return S().active;
}

BOOL WINAPI BringWindowToTop(HWND hwnd) {
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

HWND WINAPI SetFocus(HWND hwnd) {
  HWND old = GetFocus();
  if (!hwnd) {
    if (old) MoveFocus(nullptr);
    return old;
  }
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (w->threadId != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (hwnd == old) return old;
  if (CallHooks(WH_CBT, HCBT_SETFOCUS, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(old))) return nullptr;
  HWND root = Root(hwnd), active;
  {
    Lock g(UserLock());
    active = S().active;
  }
  if (root != active && !ActivateWindow(root, WA_ACTIVE)) return nullptr;
  if (!IsWindow(hwnd)) return nullptr;
  MoveFocus(hwnd);
  return old;
}

HWND WINAPI GetFocus(void) {
  HWND f;
  {
    Lock g(UserLock());
    f = S().focus;
  }
  return Mine(f) ? f : nullptr;
}

SHORT WINAPI GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  BYTE b = CurrentQueue()->keys[vk];
  return static_cast<SHORT>(((b & 0x80) ? 0xFF80 : 0) | (b & 0x01));
}

SHORT WINAPI GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  Lock g(UserLock());
  State& s = S();
  SHORT r = static_cast<SHORT>(((s.async[vk] & 0x80) ? 0x8000 : 0) | (s.pressedSince[vk] ? 1 : 0));
  s.pressedSince[vk] = false;
  return r;
}

BOOL WINAPI GetKeyboardState(PBYTE keys) {
  if (!keys) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::copy(std::begin(CurrentQueue()->keys), std::end(CurrentQueue()->keys), keys);
  return TRUE;
}

BOOL WINAPI SetKeyboardState(PBYTE keys) {
  if (!keys) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::copy(keys, keys + 256, CurrentQueue()->keys);
  return TRUE;
}

SHORT WINAPI VkKeyScanA(CHAR ch) {
  // Shift states in the order the platform prefers: none, Shift, Ctrl, Ctrl+Shift, then AltGr
  // (Ctrl+Alt) and Shift+AltGr.
  static const BYTE kStates[] = {0, 1, 2, 3, 6, 7};
  for (BYTE st : kStates) {
    BYTE keys[256] = {};
    if (st & 1) keys[VK_SHIFT] = 0x80;
    if (st & 2) keys[VK_CONTROL] = 0x80;
    if (st & 4) keys[VK_MENU] = 0x80;
    for (int vk = 1; vk < 256; ++vk) {
      if (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE) continue;  // the main block answers first
      if (CharOf(static_cast<BYTE>(vk), keys) == ch) return static_cast<SHORT>(st << 8 | vk);
    }
  }
  return -1;
}

UINT WINAPI MapVirtualKeyA(UINT code, UINT type) {
  switch (type) {
    case MAPVK_VK_TO_VSC: {
      const KeyInfo* k = code < 256 ? FindKey(static_cast<BYTE>(code)) : nullptr;
      return k ? k->scan : 0;
    }
    case MAPVK_VSC_TO_VK:
    case MAPVK_VSC_TO_VK_EX:
      for (const KeyInfo& k : kKeys)
        if (k.scan == code && !(k.vk >= VK_NUMPAD0 && k.vk <= VK_NUMPAD9) && k.vk != VK_DECIMAL) {
          BYTE vk = k.vk;
          if (type == MAPVK_VSC_TO_VK) return GenericOf(vk);
          return LeftOf(vk) == vk ? vk : LeftOf(vk);
        }
      return 0;
    case MAPVK_VK_TO_CHAR: {
      if (code >= 256) return 0;
      BYTE keys[256] = {};
      keys[VK_NUMLOCK] = 1;
      char c = CharOf(static_cast<BYTE>(code), keys);
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      return static_cast<unsigned char>(c);
    }
  }
  return 0;
}

DWORD WINAPI OemKeyScan(WORD oem) {
  if (oem == 0 || oem > 0xFF) return 0xFFFFFFFFu;
  SHORT k = VkKeyScanA(static_cast<CHAR>(oem));
  if (k == -1) return 0xFFFFFFFFu;
  UINT shifts = static_cast<UINT>(k >> 8) & 0xFF;
  if (shifts & ~1u) return 0xFFFFFFFFu;  // needs Ctrl or Alt: no single key
  UINT scan = MapVirtualKeyA(static_cast<UINT>(k & 0xFF), MAPVK_VK_TO_VSC);
  if (!scan) return 0xFFFFFFFFu;
  return static_cast<DWORD>(shifts << 16 | scan);
}

int WINAPI ToAscii(UINT vk, UINT, const BYTE* keys, LPWORD out, UINT) {
  if (!out || vk == 0 || vk > 255) return 0;
  BYTE none[256] = {};
  char c = CharOf(static_cast<BYTE>(vk), keys ? keys : none);
  if (!c) return 0;
  *out = static_cast<WORD>(static_cast<unsigned char>(c));
  return 1;
}

void WINAPI keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR) {
  KEYBDINPUT k{vk, scan, flags, 0, 0};
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki = k;
  SendInput(1, &in, sizeof in);
}

void WINAPI mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD data, ULONG_PTR) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi = MOUSEINPUT{static_cast<LONG>(dx), static_cast<LONG>(dy), data, flags, 0, 0};
  SendInput(1, &in, sizeof in);
}

namespace {

// A character typed as its key with Shift when the layout needs it; characters without a key and
// those needing Ctrl or Alt are dropped.
void InputTypeCharacter(WORD ch, bool up) {
  if (ch == 0 || ch > 0xFF) return;
  SHORT k = VkKeyScanA(static_cast<CHAR>(ch));
  if (k == -1 || ((k >> 8) & ~1)) return;
  bool shift = (k >> 8) & 1;
  if (!up && shift) pf::user::InjectKey(VK_SHIFT, true);
  pf::user::InjectKey(static_cast<BYTE>(k & 0xFF), !up);
  if (up && shift) pf::user::InjectKey(VK_SHIFT, false);
}

void InputKey(const KEYBDINPUT& k) {
  bool up = k.dwFlags & KEYEVENTF_KEYUP;
  if (k.dwFlags & KEYEVENTF_UNICODE) {
    InputTypeCharacter(k.wScan, up);
    return;
  }
  UINT vk = k.wVk;
  if (k.dwFlags & KEYEVENTF_SCANCODE) vk = MapVirtualKeyA(k.wScan, MAPVK_VSC_TO_VK);
  if (vk == 0 || vk > 0xFF) return;
  pf::user::InjectKey(static_cast<BYTE>(vk), !up);
}

void InputMouse(const MOUSEINPUT& m) {
  POINT at{};
  GetCursorPos(&at);
  if (m.dwFlags & MOUSEEVENTF_ABSOLUTE) {
    // 0..65535 spans the screen, as the coordinates of absolute moves are defined.
    at.x = static_cast<LONG>((static_cast<long long>(m.dx) * GetSystemMetrics(SM_CXSCREEN)) / 65536);
    at.y = static_cast<LONG>((static_cast<long long>(m.dy) * GetSystemMetrics(SM_CYSCREEN)) / 65536);
  } else if (m.dwFlags & MOUSEEVENTF_MOVE) {
    at.x += m.dx;
    at.y += m.dy;
  }
  if (m.dwFlags & (MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE)) pf::user::InjectMouse(WM_MOUSEMOVE, at);
  static const struct {
    DWORD flag;
    UINT message;
  } buttons[] = {{MOUSEEVENTF_LEFTDOWN, WM_LBUTTONDOWN},     {MOUSEEVENTF_LEFTUP, WM_LBUTTONUP},
                 {MOUSEEVENTF_RIGHTDOWN, WM_RBUTTONDOWN},   {MOUSEEVENTF_RIGHTUP, WM_RBUTTONUP},
                 {MOUSEEVENTF_MIDDLEDOWN, WM_MBUTTONDOWN}, {MOUSEEVENTF_MIDDLEUP, WM_MBUTTONUP}};
  for (const auto& b : buttons)
    if (m.dwFlags & b.flag) pf::user::InjectMouse(b.message, at);
}

}  // namespace

UINT WINAPI SendInput(UINT count, LPINPUT inputs, int size) {
  if (!inputs || size != static_cast<int>(sizeof(INPUT))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  for (UINT i = 0; i < count; ++i) {
    if (inputs[i].type == INPUT_KEYBOARD)
      InputKey(inputs[i].ki);
    else if (inputs[i].type == INPUT_MOUSE)
      InputMouse(inputs[i].mi);
  }
  return count;
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  switch (msg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      char c = CharOf(static_cast<BYTE>(msg->wParam), CurrentQueue()->keys);
      if (c)
        PostMessageA(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR,
                     static_cast<unsigned char>(c), msg->lParam);
      return TRUE;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      return TRUE;
  }
  return FALSE;
}

HWND WINAPI WindowFromPoint(POINT pt) {
  int hit;
  return HitWindow(pt, &hit);
}

HWND WINAPI ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags) {
  if (!IsWindow(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  POINT screen = pt;
  ClientToScreen(parent, &screen);
  RECT r;
  GetWindowRect(parent, &r);
  if (!Contains(r, screen)) return nullptr;
  for (HWND c : ChildrenOf(parent)) {
    WindowRef cw = FindWindowRef(c);
    if (!cw) continue;
    if ((flags & CWP_SKIPINVISIBLE) && !(cw->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (cw->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (cw->exStyle & WS_EX_TRANSPARENT)) continue;
    GetWindowRect(c, &r);
    if (Contains(r, screen)) return c;
  }
  return parent;
}

HWND WINAPI ChildWindowFromPoint(HWND parent, POINT pt) { return ChildWindowFromPointEx(parent, pt, CWP_ALL); }

HWND WINAPI SetCapture(HWND hwnd) {
  HWND old = GetCapture();
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND prev;
  {
    Lock g(UserLock());
    prev = S().capture;
    S().capture = hwnd;
  }
  if (prev && prev != hwnd) SendTo(prev, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

BOOL WINAPI ReleaseCapture(void) {
  HWND old = GetCapture();
  if (!old) return TRUE;
  {
    Lock g(UserLock());
    S().capture = nullptr;
  }
  SendTo(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND WINAPI GetCapture(void) {
  HWND c;
  {
    Lock g(UserLock());
    c = S().capture;
  }
  return Mine(c) ? c : nullptr;
}

BOOL WINAPI GetCursorPos(LPPOINT p) {
  if (!p) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Lock g(UserLock());
  *p = S().cursor;
  return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y) {
  InjectMouse(WM_MOUSEMOVE, POINT{x, y});
  return TRUE;
}

BOOL WINAPI ClipCursor(const RECT* r) {
  RECT c{0, 0, ScreenWidth(), ScreenHeight()};
  if (r) {
    c.left = std::max(c.left, r->left);
    c.top = std::max(c.top, r->top);
    c.right = std::min(c.right, std::max(r->left, r->right));
    c.bottom = std::min(c.bottom, std::max(r->top, r->bottom));
    if (c.right <= c.left || c.bottom <= c.top) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  POINT pos;
  {
    Lock g(UserLock());
    S().clip = c;
    pos = S().cursor;
  }
  pf::Journal("cursor", r ? "clip " + std::to_string(c.left) + " " + std::to_string(c.top) + " " +
                                std::to_string(c.right) + " " + std::to_string(c.bottom)
                          : std::string("clip none"));
  POINT in{std::clamp(pos.x, c.left, c.right - 1), std::clamp(pos.y, c.top, c.bottom - 1)};
  if (in.x != pos.x || in.y != pos.y) InjectMouse(WM_MOUSEMOVE, in);
  return TRUE;
}

BOOL WINAPI GetClipCursor(LPRECT r) {
  if (!r) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Lock g(UserLock());
  *r = S().clip;
  return TRUE;
}

HCURSOR WINAPI SetCursor(HCURSOR c) {
  Lock g(UserLock());
  HCURSOR old = S().cursorHandle;
  S().cursorHandle = c;
  return old;
}

HCURSOR WINAPI GetCursor(void) {
  Lock g(UserLock());
  return S().cursorHandle;
}

int WINAPI ShowCursor(BOOL show) {
  Lock g(UserLock());
  return show ? ++S().showCount : --S().showCount;
}

UINT WINAPI GetDoubleClickTime(void) {
  Lock g(UserLock());
  return S().doubleClickTime;
}

BOOL WINAPI SetDoubleClickTime(UINT ms) {
  Lock g(UserLock());
  S().doubleClickTime = ms ? ms : 500;
  return TRUE;
}

namespace {
// A display shows the screen afresh when a shown caret appeared, moved or went.
void CaretLookChanged() {
  if (pf::user::DisplayBackend* d = pf::user::CurrentDisplay()) d->Changed();
}
}  // namespace

BOOL WINAPI CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height) {
  WindowRef w = FindWindowRef(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->threadId != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  CaretState c;
  c.hwnd = hwnd;
  c.bitmap = bitmap;
  c.width = width > 0 ? width : 1;
  c.height = height > 0 ? height : 1;
  c.hideCount = 1;
  bool wasShown;
  {
    Lock g(UserLock());
    auto it = S().carets.find(GetCurrentThreadId());
    wasShown = it != S().carets.end() && it->second.hideCount == 0;
    S().carets[GetCurrentThreadId()] = c;
  }
  if (wasShown) CaretLookChanged();
  return TRUE;
}

BOOL WINAPI DestroyCaret(void) {
  bool wasShown;
  {
    Lock g(UserLock());
    auto it = S().carets.find(GetCurrentThreadId());
    if (it == S().carets.end()) return FALSE;
    wasShown = it->second.hideCount == 0;
    S().carets.erase(it);
  }
  if (wasShown) CaretLookChanged();
  return TRUE;
}

namespace {
CaretState* CaretFor(HWND hwnd) {
  auto it = S().carets.find(GetCurrentThreadId());
  if (it == S().carets.end()) return nullptr;
  if (hwnd && it->second.hwnd != hwnd) return nullptr;
  return &it->second;
}
}  // namespace

BOOL WINAPI ShowCaret(HWND hwnd) {
  bool shows;
  {
    Lock g(UserLock());
    CaretState* c = CaretFor(hwnd);
    if (!c) return FALSE;
    if (c->hideCount > 0) --c->hideCount;
    shows = c->hideCount == 0;
  }
  if (shows) CaretLookChanged();
  return TRUE;
}

BOOL WINAPI HideCaret(HWND hwnd) {
  bool wasShown;
  {
    Lock g(UserLock());
    CaretState* c = CaretFor(hwnd);
    if (!c) return FALSE;
    wasShown = c->hideCount == 0;
    ++c->hideCount;
  }
  if (wasShown) CaretLookChanged();
  return TRUE;
}

BOOL WINAPI SetCaretPos(int x, int y) {
  bool moved;
  {
    Lock g(UserLock());
    CaretState* c = CaretFor(nullptr);
    if (!c) return FALSE;
    moved = c->hideCount == 0 && (c->pos.x != x || c->pos.y != y);
    c->pos = {x, y};
  }
  if (moved) CaretLookChanged();
  return TRUE;
}

BOOL WINAPI GetCaretPos(LPPOINT p) {
  if (!p) return FALSE;
  Lock g(UserLock());
  CaretState* c = CaretFor(nullptr);
  if (!c) return FALSE;
  *p = c->pos;
  return TRUE;
}

UINT WINAPI GetCaretBlinkTime(void) {
  Lock g(UserLock());
  return S().blinkTime;
}

BOOL WINAPI SetCaretBlinkTime(UINT ms) {
  if (!ms) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Lock g(UserLock());
  S().blinkTime = ms;
  return TRUE;
}

PF_END_C
