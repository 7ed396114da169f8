// Tests of keyboard and mouse input: keys to the focus, translation, key state and clicks.
#include <windows.h>

#include <gtest/gtest.h>

#include "pftest.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pfi/clock.h"
#include "pfi/journal.h"
#include "pfi/window.h"

// The file's helpers and tests keep their names to themselves.
namespace input_test {

namespace {

using pf::user::InjectKey;
using pf::user::InjectMouse;

// One message as a window procedure received it, with both parameters still packed, so a test can
// compare hit codes, points and handles exactly.
struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};

// Shared by every window that uses Proc. It has no lock, so such windows must belong to the test's
// own thread; the window on another thread has its own procedure and record.
std::vector<Seen> g_seen;
std::map<HWND, LRESULT> g_mouseActivate;  // answers to WM_MOUSEACTIVATE
std::map<HWND, LRESULT> g_hitTest;        // answers to WM_NCHITTEST
std::map<HWND, HWND> g_captureOnPress;    // a press in the key window gives the capture to the value

// Records the message before acting on it, so messages sent from inside the handling come later in
// g_seen than the one that caused them.
LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  g_seen.push_back({h, m, wp, lp});
  if (m == WM_LBUTTONDOWN && g_captureOnPress.count(h)) SetCapture(g_captureOnPress[h]);
  // Stands in for a control that ends its own drag. Only the window holding the capture lets it
  // go, so a release seen by another window leaves the capture alone.
  if (m == WM_LBUTTONUP && GetCapture() == h) ReleaseCapture();
  // The lookup uses count first because operator[] would insert an entry of 0. Windows without an
  // entry get the default procedure's answer.
  if (m == WM_MOUSEACTIVATE && g_mouseActivate.count(h)) return g_mouseActivate[h];
  if (m == WM_NCHITTEST && g_hitTest.count(h)) return g_hitTest[h];
  return DefWindowProcA(h, m, wp, lp);
}

// Runs until the queue is empty and never waits. TranslateMessage posts its character messages to
// the same queue, so this loop also delivers them.
void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

void Key(BYTE vk) {
  InjectKey(vk, true);
  InjectKey(vk, false);
}

class Input : public ::testing::Test {
 protected:
  // The record and the answer maps are globals that outlive a test, so each test has to start by
  // emptying them.
  void SetUp() override {
    // Double-click intervals and timers are driven with pf::clock::Advance, so the tests don't
    // depend on how fast they run.
    ASSERT_TRUE(pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart));
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "InputTest";
    ASSERT_NE(0, RegisterClassA(&wc));
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = "InputTestDbl";
    ASSERT_NE(0, RegisterClassA(&wc));
    g_seen.clear();
    g_mouseActivate.clear();
    g_hitTest.clear();
    g_captureOnPress.clear();
    // A key left down or toggled by an earlier test would change the characters and key states
    // expected here. This resets the thread's table only; the asynchronous state is separate.
    BYTE none[256] = {};
    SetKeyboardState(none);
  }
  // The order matters: windows go before their classes, since a class with live windows can't be
  // unregistered, and the queue is drained so that no message is left for the next test.
  void TearDown() override {
    ReleaseCapture();
    // Going backwards destroys children before their parents. The IsWindow check skips handles
    // that the test already destroyed, directly or through a parent.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
      if (IsWindow(*it)) DestroyWindow(*it);
    Pump();
    UnregisterClassA("InputTest", nullptr);
    UnregisterClassA("InputTestDbl", nullptr);
    pf::clock::UseReal();
  }
  // Popup windows here have no frame, so a client point is the screen point minus x and y. A
  // child's x and y are relative to its parent's client area. The window is remembered for
  // TearDown.
  HWND Make(DWORD style, int x, int y, int cx, int cy, HWND parent = nullptr, const char* cls = "InputTest") {
    HWND h = CreateWindowExA(0, cls, "w", style, x, y, cx, cy, parent, nullptr, nullptr, nullptr);
    made.push_back(h);
    return h;
  }
  // The messages seen by `h` among `only` since the last call.
  std::vector<Seen> Took(HWND h, std::set<UINT> only = {}) {
    // A null `h` matches every window and an empty `only` every message.
    std::vector<Seen> r;
    for (const Seen& s : g_seen)
      if ((!h || s.hwnd == h) && (only.empty() || only.count(s.msg))) r.push_back(s);
    // Drops the whole record, including what the filter left out. A test that needs several
    // windows from one batch must therefore take them in one call and sort them itself.
    g_seen.clear();
    return r;
  }
  // Empties the record as Took does, so it can't follow a Took on the same batch.
  std::vector<UINT> Ids(HWND h, std::set<UINT> only = {}) {
    std::vector<UINT> r;
    for (const Seen& s : Took(h, only)) r.push_back(s.msg);
    return r;
  }
  std::vector<HWND> made;
};

const std::set<UINT> kKeys{WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_CHAR, WM_SYSCHAR};

TEST_F(Input, KeysCarryThePlatformBitsAndGoToTheFocus) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
  ASSERT_EQ(GetFocus(), a);
  struct Step {
    BYTE vk;
    bool down;
    UINT msg;
    WPARAM wp;
    // Bits 0-15 are the repeat count, 16-23 the scan code, 24 the extended flag, 29 Alt held, 30
    // previously down and 31 being released. Thus 0xC14D0001 is the release of extended key 0x4D,
    // and 0xE02D0001 a release with Alt held. Alt's own release lacks bit 29, as Alt is already up
    // by then.
    DWORD lp;
  } steps[] = {
      {'A', true, WM_KEYDOWN, 'A', 0x001E0001},
      {'A', true, WM_KEYDOWN, 'A', 0x401E0001},  // auto-repeat: previously down
      {'A', false, WM_KEYUP, 'A', 0xC01E0001},
      {VK_RIGHT, true, WM_KEYDOWN, VK_RIGHT, 0x014D0001},  // extended key
      {VK_RIGHT, false, WM_KEYUP, VK_RIGHT, 0xC14D0001},
      {VK_MENU, true, WM_SYSKEYDOWN, VK_MENU, 0x20380001},
      {'X', true, WM_SYSKEYDOWN, 'X', 0x202D0001},
      {'X', false, WM_SYSKEYUP, 'X', 0xE02D0001},
      {VK_MENU, false, WM_SYSKEYUP, VK_MENU, 0xC0380001},
      {VK_RSHIFT, true, WM_KEYDOWN, VK_SHIFT, 0x00360001},  // the generic key, the right scan code
      {VK_RSHIFT, false, WM_KEYUP, VK_SHIFT, 0xC0360001},
      {VK_F10, true, WM_SYSKEYDOWN, VK_F10, 0x00440001},
      {VK_F10, false, WM_SYSKEYUP, VK_F10, 0xC0440001},
  };
  // Each key is retrieved before the next is injected. The messages are neither translated nor
  // dispatched, so no characters join the queue and F10 or Alt can't start the default menu
  // handling.
  for (const Step& s : steps) {
    InjectKey(s.vk, s.down);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) << int(s.vk);
    EXPECT_EQ(m.hwnd, a);
    EXPECT_EQ(m.message, s.msg) << int(s.vk);
    EXPECT_EQ(m.wParam, s.wp) << int(s.vk);
    // LPARAM is signed and may be 64 bits wide, so the comparison is made on the low 32 bits,
    // where bit 31 marks a release.
    EXPECT_EQ(static_cast<DWORD>(m.lParam), s.lp) << std::hex << int(s.vk);
  }
  // Without a focus window keys go to the active window as system keys.
  SetFocus(nullptr);
  InjectKey('Q', true);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_SYSKEYDOWN));
  EXPECT_EQ(m.hwnd, a);
  // Leaves Q up for whatever runs next.
  InjectKey('Q', false);
  Pump();
}

// The default procedure turns Alt+F4 into a close command, then WM_CLOSE, then destruction. All
// four key events are queued beforehand, so the releases are still waiting when the window goes.
TEST_F(Input, AltF4ClosesTheWindowThroughTheDefaultProcedure) {
  HWND a = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 100);
  InjectKey(VK_MENU, true);
  InjectKey(VK_F4, true);
  InjectKey(VK_F4, false);
  InjectKey(VK_MENU, false);
  Pump();
  EXPECT_FALSE(IsWindow(a));
}

TEST_F(Input, ContextMenuKeysAskTheFocusWindowForItsMenuOnRelease) {
  // The top-level window answers the menu-bar command itself, so no menu loop starts.
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_SYSCOMMAND) {
      // The system uses the low four bits of wParam in WM_SYSCOMMAND itself, so they are masked
      // off before the value is compared with SC_KEYMENU.
      g_seen.push_back({h, m, wp & 0xFFF0, lp});
      return 0;
    }
    return Proc(h, m, wp, lp);
  };
  wc.lpszClassName = "InputTestTop";
  ASSERT_NE(0, RegisterClassA(&wc));
  HWND top = Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, "InputTestTop");
  // The child uses plain Proc, whose default handling hands WM_CONTEXTMENU up to the parent. That
  // is why a context menu case expects two messages.
  HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top);
  struct Case {
    const char* name;
    std::vector<BYTE> held;
    BYTE vk;
    bool contextMenu;  // WM_CONTEXTMENU (child, -1, -1) to the child, passed on to the top window
    bool menuBar;      // SC_KEYMENU to the top window
  } cases[] = {
      {"Shift+F10", {VK_SHIFT}, VK_F10, true, false},
      {"Applications", {}, VK_APPS, true, false},
      {"F10", {}, VK_F10, false, true},
      {"Ctrl+Shift+F10", {VK_CONTROL, VK_SHIFT}, VK_F10, false, true},
      {"Shift+A", {VK_SHIFT}, 'A', false, false},
  };
  for (const Case& c : cases) {
    // Puts the focus back on the child for each case, then discards the messages this caused so
    // that only the keys under test are counted.
    SetFocus(child);
    Pump();
    Took(nullptr);
    for (BYTE k : c.held) InjectKey(k, true);
    Key(c.vk);
    for (auto it = c.held.rbegin(); it != c.held.rend(); ++it) InjectKey(*it, false);
    Pump();
    std::vector<Seen> menus = Took(nullptr, {WM_CONTEXTMENU, WM_SYSCOMMAND});
    std::vector<Seen> asked, bar;
    // The filter let just two message types through, so whatever isn't WM_CONTEXTMENU is a
    // menu-bar command.
    for (const Seen& m : menus) (m.msg == WM_CONTEXTMENU ? asked : bar).push_back(m);
    if (c.contextMenu) {
      ASSERT_EQ(asked.size(), 2u) << c.name;
      EXPECT_EQ(asked[0].hwnd, child) << c.name;
      EXPECT_EQ(asked[1].hwnd, top) << c.name;
      for (const Seen& m : asked) {
        EXPECT_EQ(reinterpret_cast<HWND>(m.wp), child) << c.name;
        // A point of (-1, -1) marks a menu asked for by keyboard. LOWORD and HIWORD give 65535,
        // which the cast to short turns back into -1.
        EXPECT_EQ(static_cast<short>(LOWORD(m.lp)), -1) << c.name;
        EXPECT_EQ(static_cast<short>(HIWORD(m.lp)), -1) << c.name;
      }
    } else {
      EXPECT_TRUE(asked.empty()) << c.name;
    }
    ASSERT_EQ(bar.size(), c.menuBar ? 1u : 0u) << c.name;
    if (c.menuBar) {
      EXPECT_EQ(bar[0].hwnd, top) << c.name;
      EXPECT_EQ(bar[0].wp, static_cast<WPARAM>(SC_KEYMENU)) << c.name;
    }
  }
  // TearDown knows nothing of this extra class, so it is unregistered here, after its window is
  // gone. Destroying the top window takes the child along.
  DestroyWindow(top);
  Pump();
  UnregisterClassA("InputTestTop", nullptr);
}

TEST_F(Input, TranslateMessageGivesUsLayoutCharacters) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
  struct Case {
    std::vector<BYTE> held;
    BYTE vk;
    UINT msg;  // 0: no character
    // With Ctrl held, a letter or bracket gives its code's low five bits: 'C' is 0x43 and gives 3,
    // '[' is 0x5B and gives 27.
    char ch;
  } cases[] = {
      {{}, 'A', WM_CHAR, 'a'},
      {{VK_SHIFT}, 'A', WM_CHAR, 'A'},
      {{VK_CONTROL}, 'C', WM_CHAR, 3},
      {{VK_SHIFT}, '1', WM_CHAR, '!'},
      {{}, VK_OEM_1, WM_CHAR, ';'},
      {{VK_SHIFT}, VK_OEM_7, WM_CHAR, '"'},
      {{}, VK_RETURN, WM_CHAR, '\r'},
      {{VK_CONTROL}, VK_RETURN, WM_CHAR, '\n'},
      {{}, VK_BACK, WM_CHAR, 8},
      {{}, VK_ESCAPE, WM_CHAR, 27},
      {{}, VK_SPACE, WM_CHAR, ' '},
      {{VK_CONTROL}, VK_OEM_4, WM_CHAR, 27},
      {{VK_MENU}, 'F', WM_SYSCHAR, 'f'},
      {{VK_CONTROL, VK_MENU}, 'Q', 0, 0},
      {{}, VK_LEFT, 0, 0},
      {{}, VK_F1, 0, 0},
  };
  // The modifiers are already released when Pump runs. They still count, because translation uses
  // the key state as of each retrieved message, not the state at the end of the injection.
  for (const Case& c : cases) {
    for (BYTE h : c.held) InjectKey(h, true);
    Key(c.vk);
    for (auto it = c.held.rbegin(); it != c.held.rend(); ++it) InjectKey(*it, false);
    g_seen.clear();
    Pump();
    std::vector<Seen> chars = Took(a, {WM_CHAR, WM_SYSCHAR});
    if (!c.msg) {
      EXPECT_TRUE(chars.empty()) << int(c.vk);
      continue;
    }
    ASSERT_EQ(chars.size(), 1u) << int(c.vk);
    EXPECT_EQ(chars[0].msg, c.msg) << int(c.vk);
    // The cast keeps a negative char from being sign-extended into the wide wParam.
    EXPECT_EQ(chars[0].wp, static_cast<unsigned char>(c.ch)) << int(c.vk);
  }
  // Caps Lock toggles on each press.
  Key(VK_CAPITAL);
  Key('B');
  InjectKey(VK_SHIFT, true);
  Key('B');
  InjectKey(VK_SHIFT, false);
  // The queue now holds Caps on, B, Shift+B and Caps off. With Caps on, plain B gives 'B' and
  // Shift reverses it to 'b'; the last press leaves the toggle as it was found.
  Key(VK_CAPITAL);
  g_seen.clear();
  Pump();
  std::vector<Seen> chars = Took(a, {WM_CHAR});
  ASSERT_EQ(chars.size(), 2u);
  EXPECT_EQ(chars[0].wp, static_cast<WPARAM>('B'));
  EXPECT_EQ(chars[1].wp, static_cast<WPARAM>('b'));
}

// GetKeyState reads the thread's table, which moves as key messages are taken from the queue.
// GetAsyncKeyState reads the state that changes at once on injection.
TEST_F(Input, KeyStateFollowsRetrievalAsyncStateFollowsInjection) {
  Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
  InjectKey(VK_SHIFT, true);
  // This read also clears the low "pressed since the last call" bit, which the exact comparison
  // with 0 near the end relies on.
  EXPECT_TRUE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
  EXPECT_TRUE(GetAsyncKeyState(VK_LSHIFT) & 0x8000);
  EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000) << "not retrieved yet";
  Pump();
  // The down flag is the top bit of a signed SHORT, so a held key reads as negative.
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  EXPECT_LT(GetKeyState(VK_LSHIFT), 0);
  BYTE keys[256];
  ASSERT_TRUE(GetKeyboardState(keys));
  EXPECT_EQ(keys[VK_SHIFT] & 0x80, 0x80);
  InjectKey(VK_SHIFT, false);
  Pump();
  EXPECT_EQ(GetKeyState(VK_SHIFT), 1) << "released, toggled once";
  EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0) << "the pressed-since bit was read above";
  // The buffer was filled while Shift was down, so writing it back marks Shift as well as Ctrl
  // down in the thread's table. SetUp clears that table for the next test.
  keys[VK_CONTROL] = 0x80;
  ASSERT_TRUE(SetKeyboardState(keys));
  EXPECT_LT(GetKeyState(VK_CONTROL), 0);
  EXPECT_FALSE(GetAsyncKeyState(VK_CONTROL) & 0x8000);
}

// Ctrl+W closes a window while the key-ups are still queued for it: the thread's key state must
// still see them, or Ctrl stays down for every later key.
TEST_F(Input, KeyStateFollowsKeysWhoseWindowWasDestroyed) {
  // The two windows overlap, and the point (150, 150) used below lies in both, with `doc` on top
  // as the newer one.
  HWND keep = Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
  HWND doc = Make(WS_POPUP | WS_VISIBLE, 120, 120, 200, 100);
  ASSERT_EQ(GetFocus(), doc);
  InjectKey(VK_CONTROL, true);
  Pump();
  ASSERT_LT(GetKeyState(VK_CONTROL), 0);
  InjectKey('W', true);
  InjectKey('W', false);
  InjectKey(VK_CONTROL, false);
  InjectMouse(WM_LBUTTONDOWN, POINT{150, 150});
  // Three key events and a mouse press are still queued at this point, none of them retrieved yet.
  DestroyWindow(doc);
  Pump();
  // Not negative means the key is up. The exact value isn't checked because the toggle bit may be
  // set after a press.
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
  EXPECT_GE(GetKeyState(VK_LCONTROL), 0);
  EXPECT_GE(GetKeyState('W'), 0);
  EXPECT_LT(GetKeyState(VK_LBUTTON), 0) << "a press to a gone window moves the state too";
  // Releases the button so that it isn't still down for later tests.
  InjectMouse(WM_LBUTTONUP, POINT{150, 150});
  Pump();
  EXPECT_GE(GetKeyState(VK_LBUTTON), 0);
  (void)keep;
}

TEST_F(Input, KeyboardTablesOfTheUsLayout) {
  struct Scan {
    CHAR ch;
    // The low byte is the virtual key and the high byte the modifiers needed: 1 for Shift, 2 for
    // Ctrl. So '!' is 0x100 | '1' and '\n' is Ctrl+Enter. A character that no key of the layout
    // gives is -1.
    SHORT vk;
  } scans[] = {{'a', 'A'}, {'A', 0x100 | 'A'}, {'1', '1'}, {'!', 0x100 | '1'}, {'*', 0x100 | '8'},
               {'\\', VK_OEM_5}, {'|', 0x100 | VK_OEM_5}, {'~', 0x100 | VK_OEM_3}, {' ', VK_SPACE},
               {'\r', VK_RETURN}, {'\n', 0x200 | VK_RETURN}, {'\x01', 0x200 | 'A'}, {'\t', VK_TAB},
               {static_cast<CHAR>(0xE9), -1}};
  for (const Scan& s : scans) EXPECT_EQ(VkKeyScanA(s.ch), s.vk) << s.ch;
  struct Map {
    // Scan code 0x2A maps to the generic VK_SHIFT, and to VK_LSHIFT only with the _EX type. A key
    // without a character, or an unknown type such as 9, gives 0.
    UINT code, type, result;
  } maps[] = {{'A', MAPVK_VK_TO_VSC, 0x1E},      {VK_RETURN, MAPVK_VK_TO_VSC, 0x1C},
              {VK_F4, MAPVK_VK_TO_VSC, 0x3E},    {VK_RSHIFT, MAPVK_VK_TO_VSC, 0x36},
              {0x1E, MAPVK_VSC_TO_VK, 'A'},      {0x2A, MAPVK_VSC_TO_VK, VK_SHIFT},
              {0x2A, MAPVK_VSC_TO_VK_EX, VK_LSHIFT}, {0x36, MAPVK_VSC_TO_VK_EX, VK_RSHIFT},
              {'A', MAPVK_VK_TO_CHAR, 'A'},      {VK_OEM_2, MAPVK_VK_TO_CHAR, '/'},
              {VK_F1, MAPVK_VK_TO_CHAR, 0},      {0x7F, 9, 0}};
  for (const Map& m : maps) EXPECT_EQ(MapVirtualKeyA(m.code, m.type), m.result) << m.code << " " << m.type;
}

TEST_F(Input, AClickHitTestsActivatesSetsTheCursorThenArrives) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
  HWND b = Make(WS_POPUP | WS_VISIBLE, 400, 100, 200, 100);
  // The window made last is active, so a press in `a` has to go through activation.
  ASSERT_EQ(GetActiveWindow(), b);
  g_seen.clear();
  InjectMouse(WM_LBUTTONDOWN, POINT{130, 150});
  Pump();
  // Activation sends many other messages too. Only these six types are compared, so the test fixes
  // their relative order without depending on the rest.
  std::set<UINT> shown{WM_NCHITTEST, WM_MOUSEACTIVATE, WM_ACTIVATE, WM_SETCURSOR, WM_LBUTTONDOWN, WM_SETFOCUS};
  std::vector<Seen> seen = Took(a, shown);
  std::vector<UINT> ids;
  for (const Seen& s : seen) ids.push_back(s.msg);
  EXPECT_EQ(ids, (std::vector<UINT>{WM_NCHITTEST, WM_MOUSEACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_SETCURSOR,
                                    WM_LBUTTONDOWN}));
  ASSERT_EQ(seen.size(), 6u);
  // For WM_MOUSEACTIVATE and WM_SETCURSOR the low word is the hit code and the high word the mouse
  // message that caused them.
  EXPECT_EQ(seen[1].lp, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
  EXPECT_EQ(LOWORD(seen[2].wp), WA_CLICKACTIVE);
  EXPECT_EQ(seen[4].lp, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
  EXPECT_EQ(seen[5].wp, static_cast<WPARAM>(MK_LBUTTON));
  EXPECT_EQ(seen[5].lp, MAKELPARAM(30, 50)) << "client coordinates";
  EXPECT_EQ(GetActiveWindow(), a);

  // A second press in an active window: no WM_MOUSEACTIVATE; the release carries no button.
  InjectMouse(WM_LBUTTONUP, POINT{130, 150});
  InjectMouse(WM_RBUTTONDOWN, POINT{131, 151});
  Pump();
  EXPECT_EQ(Ids(a, {WM_MOUSEACTIVATE, WM_LBUTTONUP, WM_RBUTTONDOWN}),
            (std::vector<UINT>{WM_LBUTTONUP, WM_RBUTTONDOWN}));
  InjectMouse(WM_RBUTTONUP, POINT{131, 151});
  Pump();
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 131);
  // GetMessagePos reports the screen point of the last message retrieved, here the right button's
  // release.
  EXPECT_EQ(GetMessagePos(), static_cast<DWORD>(MAKELONG(131, 151)));
}

TEST_F(Input, SynthesisedInputEntersTheStreamLikeTypingAndMoving) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
  ASSERT_EQ(GetFocus(), a);
  // Keys by virtual key, by scan code and as characters (Shift added where the layout needs it).
  INPUT keys[6] = {};
  for (INPUT& in : keys) in.type = INPUT_KEYBOARD;
  keys[0].ki.wVk = 'B';
  keys[1].ki.wVk = 'B';
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  keys[2].ki.wScan = 0x2E;  // the C key
  keys[2].ki.dwFlags = KEYEVENTF_SCANCODE;
  keys[3].ki.wScan = 0x2E;
  keys[3].ki.dwFlags = KEYEVENTF_SCANCODE | KEYEVENTF_KEYUP;
  // In a Unicode record wScan holds the character itself, not a scan code.
  keys[4].ki.wScan = '!';
  keys[4].ki.dwFlags = KEYEVENTF_UNICODE;
  keys[5].ki.wScan = '!';
  keys[5].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
  EXPECT_EQ(SendInput(6, keys, sizeof(INPUT)), 6u);
  keybd_event('D', 0, 0, 0);
  keybd_event('D', 0, KEYEVENTF_KEYUP, 0);
  Pump();
  std::string typed;
  for (const Seen& s : Took(a, {WM_CHAR})) typed += static_cast<char>(s.wp);
  EXPECT_EQ(typed, "bc!d");
  EXPECT_FALSE(GetAsyncKeyState(VK_SHIFT) & 0x8000) << "Shift is released after the character";

  // A wrong record size takes nothing.
  EXPECT_EQ(SendInput(2, keys, sizeof(INPUT) - 1), 0u);
  Pump();
  EXPECT_TRUE(Took(a, kKeys).empty());

  // The mouse: an absolute move, a relative move, then a click where the pointer is.
  INPUT mouse[3] = {};
  for (INPUT& in : mouse) in.type = INPUT_MOUSE;
  mouse[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  // Absolute moves scale the screen to 65536 units. The division rounds down, and the added 1
  // makes the way back land on the wanted pixel: at a width of 1366, 5757 would convert to 119,
  // but 5758 gives 120.
  mouse[0].mi.dx = 120 * 65536 / GetSystemMetrics(SM_CXSCREEN) + 1;
  mouse[0].mi.dy = 110 * 65536 / GetSystemMetrics(SM_CYSCREEN) + 1;
  mouse[1].mi.dwFlags = MOUSEEVENTF_MOVE;
  // Added to the absolute move this gives (120 + 10, 110 + 20) = (130, 130), which is (30, 30) in
  // the window's client area.
  mouse[1].mi.dx = 10;
  mouse[1].mi.dy = 20;
  // One record with both flags produces a press and a release at the current pointer position.
  mouse[2].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_LEFTUP;
  EXPECT_EQ(SendInput(3, mouse, sizeof(INPUT)), 3u);
  Pump();
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 130);
  EXPECT_EQ(p.y, 130);
  std::vector<Seen> clicks = Took(a, {WM_LBUTTONDOWN, WM_LBUTTONUP});
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[0].msg, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(clicks[0].lp, MAKELPARAM(30, 30));
  // The parameter is unsigned, so the negative step is passed through a cast. The position is read
  // without pumping: the pointer moves on injection, from 130 to 125.
  mouse_event(MOUSEEVENTF_MOVE, static_cast<DWORD>(-5), 0, 0, 0);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 125);
}

TEST_F(Input, NonClientClicksCarryTheHitCodeAndScreenPoint) {
  HWND f = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  g_seen.clear();
  InjectMouse(WM_LBUTTONDOWN, POINT{200, 110});  // in the caption
  InjectMouse(WM_LBUTTONUP, POINT{200, 110});
  Pump();
  // WM_LBUTTONDOWN is in the filter to show that it doesn't arrive: with it, the count would be
  // more than two.
  std::vector<Seen> s = Took(f, {WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_LBUTTONDOWN});
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].msg, static_cast<UINT>(WM_NCLBUTTONDOWN));
  EXPECT_EQ(s[0].wp, static_cast<WPARAM>(HTCAPTION));
  EXPECT_EQ(s[0].lp, MAKELPARAM(200, 110));
  EXPECT_EQ(s[1].msg, static_cast<UINT>(WM_NCLBUTTONUP));
}

TEST_F(Input, MouseActivateAnswersDecideActivationAndDelivery) {
  struct Case {
    LRESULT answer;
    bool activates, delivered;
  } cases[] = {
      {MA_ACTIVATE, true, true},
      {MA_ACTIVATEANDEAT, true, false},
      {MA_NOACTIVATE, false, true},
      {MA_NOACTIVATEANDEAT, false, false},
  };
  // `b` is made last and so is active at the start of each case. Finding it still active
  // afterwards means the press did not activate `a`.
  for (const Case& c : cases) {
    HWND a = Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
    HWND b = Make(WS_POPUP | WS_VISIBLE, 400, 100, 200, 100);
    g_mouseActivate[a] = c.answer;
    g_seen.clear();
    InjectMouse(WM_LBUTTONDOWN, POINT{150, 150});
    InjectMouse(WM_LBUTTONUP, POINT{150, 150});
    Pump();
    EXPECT_EQ(GetActiveWindow(), c.activates ? a : b) << c.answer;
    EXPECT_EQ(Ids(a, {WM_LBUTTONDOWN}).size(), c.delivered ? 1u : 0u) << c.answer;
    DestroyWindow(a);
    DestroyWindow(b);
  }
}

TEST_F(Input, DoubleClicksNeedTheClassStyleTimeAndDistance) {
  HWND d = Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, "InputTestDbl");
  HWND n = Make(WS_POPUP | WS_VISIBLE, 400, 100, 200, 100);
  // This window's class has no CS_DBLCLKS, yet its caption must still give a double click: the
  // style governs client clicks only.
  HWND f = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 300, 300, 200);
  EXPECT_EQ(GetDoubleClickTime(), 500u);
  struct Click {
    POINT at;
    ULONGLONG after;  // ms since the previous click
    UINT expect;
  } script[] = {
      {{150, 150}, 1000, WM_LBUTTONDOWN},  {{151, 151}, 200, WM_LBUTTONDBLCLK},  // a pair
      {{151, 151}, 100, WM_LBUTTONDOWN},                                       // the next starts anew
      {{151, 151}, 501, WM_LBUTTONDOWN},                                       // too late
      {{154, 151}, 100, WM_LBUTTONDOWN},                                       // too far
      {{450, 150}, 1000, WM_LBUTTONDOWN},  {{450, 150}, 100, WM_LBUTTONDOWN},  // no CS_DBLCLKS
      {{200, 310}, 1000, WM_NCLBUTTONDOWN}, {{200, 310}, 100, WM_NCLBUTTONDBLCLK},  // the caption
  };
  // A double click uses up the pair, so the third press starts anew although it is quick and near.
  // The fourth is 501 ms later, just past the 500 ms limit, and the fifth is 3 pixels away in x.
  for (const Click& c : script) {
    // Time moves before the press, so `after` is exactly the gap from the previous click.
    pf::clock::Advance(c.after);
    InjectMouse(WM_LBUTTONDOWN, c.at);
    InjectMouse(WM_LBUTTONUP, c.at);
    g_seen.clear();
    Pump();
    std::vector<UINT> got = Ids(nullptr, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_NCLBUTTONDOWN, WM_NCLBUTTONDBLCLK});
    ASSERT_EQ(got.size(), 1u) << c.at.x;
    EXPECT_EQ(got[0], c.expect) << c.at.x << "," << c.at.y << " after " << c.after;
  }
  (void)d, (void)n, (void)f;
}

TEST_F(Input, CaptureWithALocalPeekMessageLoop) {
  HWND list = Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
  HWND other = Make(WS_POPUP | WS_VISIBLE, 400, 100, 200, 100);
  // `other` was made last and is active, so `list` is activated first and the press below finds it
  // active.
  SetActiveWindow(list);
  InjectMouse(WM_LBUTTONDOWN, POINT{150, 150});
  Pump();
  EXPECT_EQ(SetCapture(list), nullptr);
  EXPECT_EQ(GetCapture(), list);
  // Moves over another window and outside everything still reach the capture window.
  InjectMouse(WM_MOUSEMOVE, POINT{450, 150});
  InjectMouse(WM_MOUSEMOVE, POINT{50, 20});
  InjectMouse(WM_LBUTTONUP, POINT{50, 20});
  g_seen.clear();
  std::vector<POINT> moves;
  std::vector<UINT> others;
  MSG m;
  while (true) {
    if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) break;
    // The release is read but not dispatched, so Proc never sees it and the capture remains. The
    // test lets it go itself further down.
    if (m.message == WM_LBUTTONUP) break;
    if (m.message == WM_MOUSEMOVE) {
      EXPECT_EQ(m.hwnd, list);
      // Under capture the client point can be negative: (50, 20) seen from a window at (100, 100)
      // is (-50, -80). Without the cast to short it would read as a large positive number.
      moves.push_back(POINT{static_cast<short>(LOWORD(m.lParam)), static_cast<short>(HIWORD(m.lParam))});
    } else {
      others.push_back(m.message);
      SendMessageA(m.hwnd, m.message, m.wParam, m.lParam);
    }
  }
  EXPECT_EQ(m.message, static_cast<UINT>(WM_LBUTTONUP));
  EXPECT_EQ(m.hwnd, list);
  ASSERT_EQ(moves.size(), 1u) << "the two moves were one by the time they were read";
  EXPECT_EQ(moves[0].x, -50);
  EXPECT_EQ(moves[0].y, -80);
  EXPECT_TRUE(others.empty());
  EXPECT_EQ(Ids(nullptr, {WM_SETCURSOR, WM_NCHITTEST}), std::vector<UINT>{}) << "no hit tests under capture";
  ReleaseCapture();
  std::vector<Seen> changed = Took(list, {WM_CAPTURECHANGED});
  ASSERT_EQ(changed.size(), 1u);
  // lParam names the window that gains the capture, and is 0 when it is simply let go.
  EXPECT_EQ(changed[0].lp, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  // Capture taken by another window tells the first one.
  SetCapture(list);
  EXPECT_EQ(SetCapture(other), list);
  changed = Took(list, {WM_CAPTURECHANGED});
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].lp, reinterpret_cast<LPARAM>(other));
  // A window destroyed with the capture lets it go.
  DestroyWindow(other);
  EXPECT_EQ(GetCapture(), nullptr);
}

// Mouse input queued all at once (a press, moves and the release) is routed as it is retrieved: a
// capture taken while the press is handled takes the moves and the release still queued behind
// it, in the capture window's client coordinates and without hit tests; with no capture they go
// to the window under the point. Messages posted to a window stay with it.
TEST_F(Input, QueuedMouseGoesWhereTheCaptureIsWhenRetrieved) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
  HWND strip = Make(WS_CHILD | WS_VISIBLE, 0, 0, 200, 20, top);
  HWND list = Make(WS_CHILD | WS_VISIBLE, 0, 20, 200, 80, top);
  HWND elsewhere = Make(WS_POPUP | WS_VISIBLE, 500, 400, 50, 20);
  SetActiveWindow(top);
  const std::set<UINT> mouse{WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP};
  using Trace = std::vector<std::pair<UINT, LPARAM>>;
  // What the strip sees of the first move and the press at screen (110, 105): each is hit tested
  // in screen coordinates, sets the cursor, then arrives as (10, 5), since the strip starts at
  // (100, 100).
  const Trace press{{WM_NCHITTEST, MAKELPARAM(110, 105)}, {WM_SETCURSOR, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)},
                    {WM_MOUSEMOVE, MAKELPARAM(10, 5)},     {WM_NCHITTEST, MAKELPARAM(110, 105)},
                    {WM_SETCURSOR, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)}, {WM_LBUTTONDOWN, MAKELPARAM(10, 5)}};
  // Takes the trace by value, so `press` itself stays unchanged for the other cases.
  auto Then = [](Trace t, const Trace& more) {
    t.insert(t.end(), more.begin(), more.end());
    return t;
  };
  struct Case {
    const char* name;
    HWND capture;  // taken as the strip handles the press
    // The final point (130, 160) is (30, 60) in the strip at (100, 100), (30, 40) in the list at
    // (100, 120) and (-370, -240) in `elsewhere` at (500, 400).
    Trace strip, list, elsewhere;
  } cases[] = {
      {"no capture", nullptr, press,
       {{WM_NCHITTEST, MAKELPARAM(130, 160)}, {WM_SETCURSOR, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)},
        {WM_MOUSEMOVE, MAKELPARAM(30, 40)}, {WM_NCHITTEST, MAKELPARAM(130, 160)},
        {WM_SETCURSOR, MAKELPARAM(HTCLIENT, WM_LBUTTONUP)}, {WM_LBUTTONUP, MAKELPARAM(30, 40)}},
       {}},
      {"the pressed window", strip, Then(press, {{WM_MOUSEMOVE, MAKELPARAM(30, 60)}, {WM_LBUTTONUP, MAKELPARAM(30, 60)}}),
       {}, {}},
      {"another window", elsewhere, press, {},
       {{WM_MOUSEMOVE, MAKELPARAM(-370, -240)}, {WM_LBUTTONUP, MAKELPARAM(-370, -240)}}},
  };
  for (const Case& c : cases) {
    pf::clock::Advance(1000);
    if (c.capture) g_captureOnPress[strip] = c.capture;
    InjectMouse(WM_MOUSEMOVE, POINT{110, 105});
    InjectMouse(WM_LBUTTONDOWN, POINT{110, 105});
    InjectMouse(WM_MOUSEMOVE, POINT{120, 130});  // over the list by now: queued for its moves
    // Merges with the move before it, so only (130, 160) appears in the expected traces.
    InjectMouse(WM_MOUSEMOVE, POINT{130, 160});
    InjectMouse(WM_LBUTTONUP, POINT{130, 160});
    g_seen.clear();
    Pump();
    std::vector<Seen> seen = Took(nullptr, mouse);
    auto Of = [&](HWND h) {
      Trace t;
      for (const Seen& s : seen)
        if (s.hwnd == h) t.push_back({s.msg, s.lp});
      return t;
    };
    EXPECT_EQ(Of(strip), c.strip) << c.name;
    EXPECT_EQ(Of(list), c.list) << c.name;
    EXPECT_EQ(Of(elsewhere), c.elsewhere) << c.name;
    // Proc released it when the capturing window got the button's release.
    EXPECT_EQ(GetCapture(), nullptr) << c.name;
    g_captureOnPress.clear();
  }
  // A mouse message posted to a window is not routed again, capture or not.
  SetCapture(strip);
  // The strip holds the capture, yet the list must get the message with its point untouched. The
  // count of one also shows that no hit test or cursor message was sent for it.
  PostMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(1, 2));
  Pump();
  std::vector<Seen> posted = Took(nullptr, mouse);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].hwnd, list);
  EXPECT_EQ(posted[0].lp, MAKELPARAM(1, 2));
  ReleaseCapture();
}

// What a window of another thread saw, and on which thread.
std::mutex g_otherLock;
// Filled on the other thread and read on the test's, so both vectors are used under g_otherLock.
// They grow together, and an index means the same message in each.
std::vector<std::pair<UINT, LPARAM>> g_otherSeen;
std::vector<DWORD> g_otherThreads;

// Used in place of Proc because it runs on another thread and g_seen has no lock.
LRESULT CALLBACK OtherThreadProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NCHITTEST || m == WM_LBUTTONDOWN || m == WM_LBUTTONUP) {
    std::lock_guard<std::mutex> g(g_otherLock);
    g_otherSeen.push_back({m, lp});
    g_otherThreads.push_back(GetCurrentThreadId());
  }
  return DefWindowProcA(h, m, wp, lp);
}

// Queued for one thread's window, a click that is retrieved after that window went goes on to the
// thread of the window now under the point, which hit tests it itself and gets it in its own
// client coordinates.
TEST_F(Input, QueuedMouseGoesOnToTheThreadOfTheWindowUnderIt) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = OtherThreadProc;
  wc.lpszClassName = "InputTestOther";
  ASSERT_NE(0, RegisterClassA(&wc));
  {
    std::lock_guard<std::mutex> g(g_otherLock);
    g_otherSeen.clear();
    g_otherThreads.clear();
  }
  std::atomic<HWND> below{nullptr};
  std::atomic<DWORD> otherTid{0};
  std::thread other([&] {
    // Stored before `below`, so once the test sees a window handle the thread id is valid too.
    otherTid = GetCurrentThreadId();
    below = CreateWindowExA(0, "InputTestOther", "below", WS_POPUP | WS_VISIBLE, 120, 110, 200, 100, nullptr, nullptr,
                            nullptr, nullptr);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
    // A window can be destroyed only by the thread that created it, so this happens here after
    // WM_QUIT ends the loop.
    DestroyWindow(below);
  });
  // The failure path must still end and join the thread, because destroying a joinable std::thread
  // terminates the program.
  if (!pftest::WaitUntil([&] { return below.load() != nullptr; })) {
    PostThreadMessageA(otherTid, WM_QUIT, 0, 0);
    other.join();
    FAIL() << "the other thread made no window";
  }
  HWND above = Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
  SetWindowPos(above, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  InjectMouse(WM_LBUTTONDOWN, POINT{150, 150});
  InjectMouse(WM_LBUTTONUP, POINT{150, 150});
  // The click is already queued for `above`, which covers the point. Hiding it leaves `below` as
  // the window under (150, 150) when Pump retrieves the messages.
  ShowWindow(above, SW_HIDE);
  g_seen.clear();
  Pump();
  EXPECT_EQ(Ids(above, {WM_LBUTTONDOWN, WM_LBUTTONUP}), std::vector<UINT>{});
  // The release is the last message expected. The result isn't checked here; if the wait runs out,
  // the comparison below fails.
  pftest::WaitUntil([] {
    std::lock_guard<std::mutex> g(g_otherLock);
    return !g_otherSeen.empty() && g_otherSeen.back().first == WM_LBUTTONUP;
  });
  PostThreadMessageA(otherTid, WM_QUIT, 0, 0);
  // After the join the other window has been destroyed, which unregistering the class at the end
  // needs.
  other.join();
  std::lock_guard<std::mutex> g(g_otherLock);
  EXPECT_EQ(g_otherSeen, (std::vector<std::pair<UINT, LPARAM>>{{WM_NCHITTEST, MAKELPARAM(150, 150)},
                                                              {WM_LBUTTONDOWN, MAKELPARAM(30, 40)},
                                                              {WM_NCHITTEST, MAKELPARAM(150, 150)},
                                                              {WM_LBUTTONUP, MAKELPARAM(30, 40)}}));
  for (DWORD t : g_otherThreads) EXPECT_EQ(t, otherTid.load());
  UnregisterClassA("InputTestOther", nullptr);
}

TEST_F(Input, MovesCoalescePerWindow) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
  HWND b = Make(WS_POPUP | WS_VISIBLE, 400, 100, 200, 100);
  // Moves to x = 110, 120, 130 and 140 leave one message, at client x 40.
  for (int x = 110; x < 150; x += 10) InjectMouse(WM_MOUSEMOVE, POINT{x, 150});
  InjectMouse(WM_MOUSEMOVE, POINT{410, 150});
  // Back over `a`, but the move for `b` lies between, so this is a new message and doesn't merge
  // with the first. The press separates the last move in the same way.
  InjectMouse(WM_MOUSEMOVE, POINT{120, 150});
  InjectMouse(WM_LBUTTONDOWN, POINT{120, 150});
  InjectMouse(WM_MOUSEMOVE, POINT{121, 150});
  EXPECT_TRUE(GetQueueStatus(QS_MOUSEMOVE) & QS_MOUSEMOVE);
  g_seen.clear();
  Pump();
  std::vector<Seen> s = Took(nullptr, {WM_MOUSEMOVE, WM_LBUTTONDOWN});
  std::vector<std::pair<HWND, int>> got;
  // A press is stored as -1, which can't be mistaken for one of the expected x values.
  for (const Seen& x : s) got.push_back({x.hwnd, x.msg == WM_LBUTTONDOWN ? -1 : LOWORD(x.lp)});
  EXPECT_EQ(got, (std::vector<std::pair<HWND, int>>{{a, 40}, {b, 10}, {a, 20}, {a, -1}, {a, 21}}));
}

TEST_F(Input, PointsFindWindowsThroughHitTesting) {
  // In screen coordinates `c1` covers 110-210 both ways, `glass` 110-160 within it, `off` 250-350
  // by 110-210 and `hidden` 250-350 by 220-270.
  HWND top = Make(WS_POPUP | WS_VISIBLE, 100, 100, 300, 200);
  HWND c1 = Make(WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, top);
  HWND glass = Make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, c1);  // transparent to hit tests
  HWND off = Make(WS_CHILD | WS_VISIBLE | WS_DISABLED, 150, 10, 100, 100, top);
  HWND hidden = Make(WS_CHILD, 150, 120, 100, 50, top);
  g_hitTest[glass] = HTTRANSPARENT;
  EXPECT_EQ(WindowFromPoint(POINT{120, 120}), c1) << "through the transparent child";
  EXPECT_EQ(WindowFromPoint(POINT{170, 170}), c1);
  EXPECT_EQ(WindowFromPoint(POINT{260, 120}), top) << "a disabled child passes to its parent";
  EXPECT_EQ(WindowFromPoint(POINT{260, 230}), top) << "hidden children are skipped";
  EXPECT_EQ(WindowFromPoint(POINT{50, 50}), nullptr);
  // These calls take the point in the parent's client coordinates, so (20, 20) here is the same
  // spot as (120, 120) above. With a skip flag the parent itself is returned, as the point is
  // still inside it.
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{20, 20}), c1);
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{160, 20}), off) << "disabled windows count here";
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{160, 130}), hidden) << "and hidden ones";
  EXPECT_EQ(ChildWindowFromPointEx(top, POINT{160, 130}, CWP_SKIPINVISIBLE), top);
  EXPECT_EQ(ChildWindowFromPointEx(top, POINT{160, 20}, CWP_SKIPDISABLED), top);
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{500, 20}), nullptr) << "outside the parent";
  // A click on the disabled child reaches the parent; a disabled top-level window gets none.
  g_seen.clear();
  InjectMouse(WM_LBUTTONDOWN, POINT{260, 120});
  InjectMouse(WM_LBUTTONUP, POINT{260, 120});
  Pump();
  EXPECT_EQ(Ids(top, {WM_LBUTTONDOWN}).size(), 1u);
  EnableWindow(top, FALSE);
  pf::ClearJournal("beep");
  // This point is below `c1`, so it lies on the top window itself and on none of its children.
  InjectMouse(WM_LBUTTONDOWN, POINT{120, 250});
  Pump();
  std::vector<Seen> s = Took(top, {WM_LBUTTONDOWN, WM_SETCURSOR});
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].msg, static_cast<UINT>(WM_SETCURSOR));
  // HTERROR in place of a hit code tells the window that the click was refused. The press itself
  // is not delivered.
  EXPECT_EQ(static_cast<short>(LOWORD(s[0].lp)), HTERROR);
  EXPECT_EQ(pf::JournalEntries("beep").size(), 1u) << "the default answer to a refused click";
  InjectMouse(WM_LBUTTONUP, POINT{120, 250});
  Pump();
}

TEST_F(Input, InputComesAfterPostedMessagesAndBeforePaintAndTimers) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
  // Clears the messages left from creating the window, so the four below are the only ones.
  Pump();
  SetTimer(a, 1, 10, nullptr);
  // Twice the timer's 10 ms, so it is due before the other messages are queued. They are made
  // ready in roughly the reverse of the expected order, which shows that priority decides and not
  // age.
  pf::clock::Advance(20);
  InvalidateRect(a, nullptr, TRUE);
  InjectKey('K', true);
  PostMessageA(a, WM_USER, 0, 0);
  std::vector<UINT> order;
  MSG m;
  while (order.size() < 4 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    order.push_back(m.message);
    // Nothing is dispatched here, so without this the area would stay invalid and WM_PAINT would
    // keep coming back ahead of the timer.
    if (m.message == WM_PAINT) ValidateRect(a, nullptr);
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_KEYDOWN, WM_PAINT, WM_TIMER}));
  KillTimer(a, 1);
  InjectKey('K', false);
  Pump();
}

TEST_F(Input, CaretAndCursorState) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
  EXPECT_EQ(GetCaretBlinkTime(), 530u);
  ASSERT_TRUE(SetCaretBlinkTime(65535));
  EXPECT_EQ(GetCaretBlinkTime(), 65535u);
  // The blink time is a setting outside any window, so it is put back for later tests.
  SetCaretBlinkTime(530);
  EXPECT_FALSE(SetCaretPos(1, 1)) << "no caret yet";
  ASSERT_TRUE(CreateCaret(a, nullptr, 2, 14));
  auto c = pf::user::CurrentCaret();
  EXPECT_EQ(c.hwnd, a);
  EXPECT_EQ(c.hideCount, 1) << "a new caret is hidden";
  EXPECT_TRUE(ShowCaret(a));
  // A null window means the thread's own caret, whichever window has it. The count goes 1, then 0
  // when shown, 1 and 2 with the two hides, and back to 1 with the last show.
  EXPECT_TRUE(HideCaret(nullptr));
  EXPECT_TRUE(HideCaret(a));
  EXPECT_TRUE(ShowCaret(a));
  EXPECT_EQ(pf::user::CurrentCaret().hideCount, 1) << "hiding counts";
  EXPECT_TRUE(SetCaretPos(7, 9));
  POINT p;
  ASSERT_TRUE(GetCaretPos(&p));
  EXPECT_EQ(p.x, 7);
  EXPECT_EQ(p.y, 9);
  EXPECT_FALSE(ShowCaret(reinterpret_cast<HWND>(0x1234))) << "not the caret's window";
  DestroyWindow(a);
  EXPECT_FALSE(GetCaretPos(&p)) << "the window took its caret along";

  // Arbitrary values, used only to see that SetCursor returns the previous handle and GetCursor
  // the current one.
  HCURSOR one = reinterpret_cast<HCURSOR>(0x1111), two = reinterpret_cast<HCURSOR>(0x2222);
  SetCursor(one);
  EXPECT_EQ(SetCursor(two), one);
  EXPECT_EQ(GetCursor(), two);
  // The display count starts at 0 and the two calls balance, so the cursor is left as it was.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(ShowCursor(TRUE), 0);

  pf::ClearJournal("cursor");
  RECT r{10, 10, 100, 100};
  ASSERT_TRUE(SetCursorPos(500, 500));
  ASSERT_TRUE(ClipCursor(&r));
  GetCursorPos(&p);
  // The right and bottom edges are outside the rectangle, so 500 is brought back to 99, not 100. A
  // later move to x = 0 stops at the left edge, 10, and keeps its y of 50.
  EXPECT_EQ(p.x, 99) << "moved inside the rectangle";
  SetCursorPos(0, 50);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 50);
  // The clip isn't tied to a window, so it is lifted here or it would hold the pointer in later
  // tests.
  ClipCursor(nullptr);
  EXPECT_EQ(pf::JournalEntries("cursor"), (std::vector<std::string>{"clip 10 10 100 100", "clip none"}));
}

}  // namespace

}  // namespace input_test
