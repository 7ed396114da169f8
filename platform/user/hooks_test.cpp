// Tests of the window hooks: keyboard, mouse, message and creation hooks, and their chains.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "pfi/window.h"

// The file's helpers and tests keep their names to themselves.
namespace hooks_test {

namespace {

// The hook procedures are plain callbacks with no user pointer, so they report through globals.
// SetUp clears this log before each test, and the tests that use it compare it whole, so both the
// order and the number of hook calls count.
std::vector<std::string> g_log;
std::vector<UINT> g_procSaw;
HHOOK g_first = nullptr, g_second = nullptr, g_global = nullptr;
// -1 matches no HCBT_ code, so with it CbtHook answers 0 and lets each step go ahead.
LRESULT g_cbtRefuse = -1;  // the HCBT_ code to refuse

// The message is recorded before the default handling, so whatever DefWindowProcA sends in turn
// stands after the message that caused it.
LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  g_procSaw.push_back(m);
  return DefWindowProcA(h, m, wp, lp);
}

void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

class Hooks : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "HookTest";
    ASSERT_NE(0, RegisterClassA(&wc));
    g_log.clear();
    g_procSaw.clear();
    g_cbtRefuse = -1;
    win = CreateWindowExA(0, "HookTest", "h", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 150, nullptr,
                          nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, win);
    Pump();
    // Creating and showing the window has filled the record by now. It is emptied again, and the
    // hooks are set only after this, so a test body starts with nothing recorded.
    g_procSaw.clear();
  }
  void TearDown() override {
    // The hooks go first, so that a CBT hook still refusing something cannot keep the window
    // alive. The result is ignored because a test may have removed a hook already, as ChainA does
    // with its own.
    for (HHOOK h : hooks) UnhookWindowsHookEx(h);
    if (IsWindow(win)) DestroyWindow(win);
    Pump();
    UnregisterClassA("HookTest", nullptr);
  }
  // Each handle is kept for TearDown, so a test need not unhook. The default thread id ties the
  // hook to the calling thread, while 0 makes it process-wide, as the chain test needs.
  HHOOK Hook(int type, HOOKPROC p, DWORD tid = GetCurrentThreadId()) {
    HHOOK h = SetWindowsHookExA(type, p, nullptr, tid);
    EXPECT_NE(nullptr, h);
    hooks.push_back(h);
    return h;
  }
  HWND win = nullptr;
  std::vector<HHOOK> hooks;
};

// The log tells a look (HC_NOREMOVE) from a removal. Returning 1 without calling the next hook
// swallows the key.
LRESULT CALLBACK KeyHook(int code, WPARAM wp, LPARAM lp) {
  if (code >= 0) g_log.push_back((code == HC_NOREMOVE ? "peek " : "take ") + std::to_string(wp));
  if (code >= 0 && wp == 'X') return 1;  // swallowed
  return CallNextHookEx(g_first, code, wp, lp);
}

TEST_F(Hooks, KeyboardHookSeesTakesAndPeeksAndCanSwallow) {
  Hook(WH_KEYBOARD, KeyHook);
  g_first = hooks.back();
  pf::user::InjectKey('X', true);
  pf::user::InjectKey('Y', true);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, static_cast<WPARAM>('Y')) << "the swallowed key is gone";
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.wParam, static_cast<WPARAM>('Y'));
  // 'X' is 88 and 'Y' is 89. The peek offers X, which is swallowed and leaves the queue, so the
  // same peek goes on to Y. GetMessageA then removes Y, which the hook sees a second time. X
  // therefore has no "take" entry.
  EXPECT_EQ(g_log, (std::vector<std::string>{"peek 88", "peek 89", "take 89"}));
  DispatchMessageA(&m);
  EXPECT_EQ(g_procSaw, std::vector<UINT>{WM_KEYDOWN});
  // The keys are released so that neither stays down for a later test.
  pf::user::InjectKey('X', false);
  pf::user::InjectKey('Y', false);
  Pump();
}

// Logs code, message, hit-test code and x. The answer is 1 just for WM_NCRBUTTONDOWN, which
// swallows that message, and 0 lets the others through.
LRESULT CALLBACK MouseHook(int code, WPARAM wp, LPARAM lp) {
  auto* mh = reinterpret_cast<MOUSEHOOKSTRUCT*>(lp);
  g_log.push_back(std::to_string(code) + " " + std::to_string(wp) + " " + std::to_string(mh->wHitTestCode) + " " +
                  std::to_string(mh->pt.x));
  return wp == WM_NCRBUTTONDOWN;
}

TEST_F(Hooks, MouseHookSeesTheMessageHitAndPoint) {
  Hook(WH_MOUSE, MouseHook);
  pf::user::InjectMouse(WM_LBUTTONDOWN, POINT{150, 200});
  pf::user::InjectMouse(WM_RBUTTONDOWN, POINT{150, 110});
  Pump();
  // The window starts at (100, 100), so (150, 200) is in the client area (hit code 1) and (150,
  // 110) is on the caption (2). The right press therefore reaches the hook as WM_NCRBUTTONDOWN,
  // 164, while the left one stays WM_LBUTTONDOWN, 513.
  EXPECT_EQ(g_log, (std::vector<std::string>{"0 513 1 150", "0 164 2 150"}));
  EXPECT_EQ(std::count(g_procSaw.begin(), g_procSaw.end(), static_cast<UINT>(WM_LBUTTONDOWN)), 1);
  EXPECT_EQ(std::count(g_procSaw.begin(), g_procSaw.end(), static_cast<UINT>(WM_NCRBUTTONDOWN)), 0)
      << "swallowed";
  pf::user::InjectMouse(WM_LBUTTONUP, POINT{150, 200});
  pf::user::InjectMouse(WM_RBUTTONUP, POINT{150, 200});
  Pump();
}

// wp says whether the message is being removed (1) or just looked at (0). The entry is logged
// before the message is altered, so WM_USER + 2 still appears in the log as "1 2" although the
// window gets WM_NULL.
LRESULT CALLBACK GetMsgHook(int code, WPARAM wp, LPARAM lp) {
  auto* m = reinterpret_cast<MSG*>(lp);
  if (m->message >= WM_USER) g_log.push_back(std::to_string(wp) + " " + std::to_string(m->message - WM_USER));
  if (m->message == WM_USER + 2) m->message = WM_NULL;  // a hook may change what is answered
  return CallNextHookEx(nullptr, code, wp, lp);
}

// wp is nonzero when the receiving thread itself sent the message, which separates "sent 1 3" from
// the other thread's "sent 0 4".
LRESULT CALLBACK CallWndHook(int code, WPARAM wp, LPARAM lp) {
  auto* c = reinterpret_cast<CWPSTRUCT*>(lp);
  if (c->message >= WM_USER) g_log.push_back("sent " + std::to_string(wp) + " " + std::to_string(c->message - WM_USER));
  return CallNextHookEx(nullptr, code, wp, lp);
}

TEST_F(Hooks, GetMessageAndCallWndProcHooksSeeTheirMessages) {
  Hook(WH_GETMESSAGE, GetMsgHook);
  Hook(WH_CALLWNDPROC, CallWndHook);
  PostMessageA(win, WM_USER + 1, 0, 0);
  PostMessageA(win, WM_USER + 2, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  Pump();
  SendMessageA(win, WM_USER + 3, 0, 0);
  std::thread t([&] { SendMessageA(win, WM_USER + 4, 0, 0); });
  // The other thread's SendMessageA blocks until this thread answers, so joining first would hang.
  // Sent messages are delivered inside PeekMessageA, which is why the loop keeps peeking. The
  // window procedure runs on this thread too, so g_procSaw is read and written by one thread.
  while (std::find(g_procSaw.begin(), g_procSaw.end(), static_cast<UINT>(WM_USER + 4)) == g_procSaw.end()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_SENDMESSAGE);
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
  }
  t.join();
  EXPECT_EQ(g_log, (std::vector<std::string>{"0 1", "1 1", "1 2", "sent 1 3", "sent 0 4"}))
      << "posted messages are not sent ones; the changed message never reached the window as sent";
  EXPECT_EQ(std::count(g_procSaw.begin(), g_procSaw.end(), static_cast<UINT>(WM_USER + 2)), 0);
}

// Points at a vector local to the chain test, so the chain hooks may run only while that test
// does.
std::vector<std::string>* g_chain;
LRESULT CALLBACK ChainA(int code, WPARAM wp, LPARAM lp) {
  g_chain->push_back("A");
  // The handle is already removed when it is passed on in the next line, and the test expects the
  // call to reach ChainB all the same.
  UnhookWindowsHookEx(g_first);  // itself, while it runs
  return CallNextHookEx(g_first, code, wp, lp);
}
LRESULT CALLBACK ChainB(int code, WPARAM wp, LPARAM lp) {
  g_chain->push_back("B");
  return CallNextHookEx(g_second, code, wp, lp);
}
// Ends the chain by answering itself. The 7 for WM_USER becomes the TRUE of CallMsgFilterA, and
// the 0 for WM_USER + 1 becomes FALSE.
LRESULT CALLBACK ChainGlobal(int code, WPARAM, LPARAM lp) {
  g_chain->push_back("G" + std::to_string(code));
  return reinterpret_cast<MSG*>(lp)->message == WM_USER ? 7 : 0;
}

TEST_F(Hooks, ChainsRunNewestFirstThenProcessWideAndSurviveUnhookingInside) {
  std::vector<std::string> chain;
  g_chain = &chain;
  g_global = Hook(WH_MSGFILTER, ChainGlobal, 0);
  g_second = Hook(WH_MSGFILTER, ChainB);
  g_first = Hook(WH_MSGFILTER, ChainA);
  MSG m{win, WM_USER, 0, 0, 0, {0, 0}};
  EXPECT_TRUE(CallMsgFilterA(&m, MSGF_DIALOGBOX));
  EXPECT_EQ(chain, (std::vector<std::string>{"A", "B", "G0"}));
  chain.clear();
  m.message = WM_USER + 1;
  EXPECT_FALSE(CallMsgFilterA(&m, MSGF_MENU));
  EXPECT_EQ(chain, (std::vector<std::string>{"B", "G2"})) << "the unhooked one is gone";
  // Another thread's hooks are not this thread's; the process-wide one serves both.
  chain.clear();
  // The join comes before the check, so the two threads do not touch the vector at once.
  std::thread t([&] { CallMsgFilterA(&m, MSGF_MENU); });
  t.join();
  EXPECT_EQ(chain, (std::vector<std::string>{"G2"}));
  // Clearing the error first shows that the code read below was set by the failing call.
  SetLastError(0);
  EXPECT_FALSE(UnhookWindowsHookEx(g_first));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HOOK_HANDLE), GetLastError());
  EXPECT_EQ(nullptr, SetWindowsHookExA(WH_JOURNALRECORD, ChainB, nullptr, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HOOK_FILTER), GetLastError());
  EXPECT_EQ(nullptr, SetWindowsHookExA(WH_CBT, nullptr, nullptr, GetCurrentThreadId()));
}

// A nonzero answer refuses the step. The creation branch reads the window name as a string, so a
// window created under this hook needs one.
LRESULT CALLBACK CbtHook(int code, WPARAM wp, LPARAM lp) {
  std::string s = std::to_string(code);
  if (code == HCBT_CREATEWND) {
    auto* c = reinterpret_cast<CBT_CREATEWNDA*>(lp);
    s += std::string(" ") + c->lpcs->lpszName;
  }
  if (code == HCBT_MINMAX || code == HCBT_SYSCOMMAND) s += " " + std::to_string(code == HCBT_MINMAX ? lp : wp);
  g_log.push_back(s);
  (void)wp;
  return code == g_cbtRefuse;
}

TEST_F(Hooks, CbtHookSeesAndCanRefuseEachStep) {
  Hook(WH_CBT, CbtHook);
  // The log by step: creation "3 other", showing it "5", "9", the focus change "9", "5", "9".
  // Minimising gives "1 6", then "5", "9" as activation moves to the other window. SC_RESTORE
  // gives "8 61728", "1 9", "5", "9", and the destruction "4".
  HWND other = CreateWindowExA(0, "HookTest", "other", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(nullptr, other);
  ShowWindow(other, SW_SHOW);
  SetFocus(win);
  ShowWindow(win, SW_MINIMIZE);
  SendMessageA(win, WM_SYSCOMMAND, SC_RESTORE, 0);
  DestroyWindow(other);
  // Focus to a window of an inactive top-level window: the focus step, the activation, and the
  // focus its default activation handling gives.
  EXPECT_EQ(g_log, (std::vector<std::string>{"3 other", "5", "9", "9", "5", "9", "1 6", "5", "9", "8 61728", "1 9",
                                             "5", "9", "4"}));

  struct Refusal {
    int code;
    const char* what;
  } cases[] = {{HCBT_CREATEWND, "create"}, {HCBT_ACTIVATE, "activate"}, {HCBT_SETFOCUS, "focus"},
               {HCBT_MINMAX, "minimise"}, {HCBT_SYSCOMMAND, "close"}, {HCBT_DESTROYWND, "destroy"}};
  for (const Refusal& r : cases) {
    // Made while nothing is refused, and win is then made active again, so the attempts below
    // start from a known state. Clearing g_procSaw afterwards leaves just the messages of the
    // refused attempt.
    HWND a = CreateWindowExA(0, "HookTest", "a", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                             nullptr);
    SetActiveWindow(win);
    SetFocus(win);
    g_cbtRefuse = r.code;
    g_procSaw.clear();
    switch (r.code) {
      case HCBT_CREATEWND:
        EXPECT_EQ(nullptr, CreateWindowExA(0, "HookTest", "b", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                           nullptr));
        EXPECT_TRUE(g_procSaw.empty()) << "a refused window hears nothing";
        break;
      case HCBT_ACTIVATE:
        EXPECT_EQ(nullptr, SetActiveWindow(a));
        EXPECT_EQ(GetActiveWindow(), win);
        break;
      case HCBT_SETFOCUS:
        // The focus step comes before the activation, as in the log above, so refusing it leaves
        // the focus where it was.
        EXPECT_EQ(nullptr, SetFocus(a));
        EXPECT_EQ(GetFocus(), win);
        break;
      case HCBT_MINMAX:
        ShowWindow(a, SW_MINIMIZE);
        EXPECT_FALSE(IsIconic(a));
        break;
      case HCBT_SYSCOMMAND:
        SendMessageA(a, WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_TRUE(IsWindow(a));
        break;
      case HCBT_DESTROYWND:
        EXPECT_FALSE(DestroyWindow(a));
        EXPECT_TRUE(IsWindow(a));
        break;
    }
    // Lifted before the clean-up, since the last case would otherwise refuse this DestroyWindow as
    // well.
    g_cbtRefuse = -1;
    DestroyWindow(a);
    EXPECT_FALSE(IsWindow(a)) << r.what;
  }
}


// What the create notice says of the new window's place, and where the window stands as the hook
// runs (it is already linked among its siblings).
struct PlaceSeen {
  HWND insertAfter = nullptr;
  HWND above = nullptr;  // the sibling just above it
  HWND below = nullptr;  // the sibling just below it
  // HWND_TOP is null, the same as the default of insertAfter, so this count is what proves that
  // the hook ran.
  int notices = 0;
};
PlaceSeen g_place;

LRESULT CALLBACK PlaceHook(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_CREATEWND) {
    HWND h = reinterpret_cast<HWND>(wp);
    g_place.insertAfter = reinterpret_cast<CBT_CREATEWNDA*>(lp)->hwndInsertAfter;
    g_place.above = GetWindow(h, GW_HWNDPREV);
    g_place.below = GetWindow(h, GW_HWNDNEXT);
    g_place.notices++;
  }
  return 0;
}

TEST_F(Hooks, CbtCreateNoticeSaysWhereTheWindowGoes) {
  // Two children already, so that the top and the bottom of the siblings differ.
  HWND first = CreateWindowExA(0, "HookTest", "c1", WS_CHILD, 0, 0, 10, 10, win, nullptr, nullptr, nullptr);
  HWND second = CreateWindowExA(0, "HookTest", "c2", WS_CHILD, 0, 0, 10, 10, win, nullptr, nullptr, nullptr);
  ASSERT_TRUE(first && second);
  // Gives the first child a child of its own, so that the grandchild case has a sibling to follow.
  // The hook is set after these three windows, which keeps them out of the count.
  HWND grand = CreateWindowExA(0, "HookTest", "g1", WS_CHILD, 0, 0, 5, 5, first, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, grand);
  Hook(WH_CBT, PlaceHook);

  enum Parent { kNone, kWin, kFirstChild };
  struct Case {
    const char* what;
    DWORD style, exStyle;
    Parent parent;
    HWND insertAfter;
    HWND lastSibling;  // for a child: the sibling it must follow
  } cases[] = {
      {"overlapped", WS_OVERLAPPEDWINDOW, 0, kNone, HWND_TOP, nullptr},
      {"pop-up", WS_POPUP, 0, kNone, HWND_TOP, nullptr},
      {"owned pop-up", WS_POPUP, 0, kWin, HWND_TOP, nullptr},
      {"topmost pop-up", WS_POPUP, WS_EX_TOPMOST, kNone, HWND_TOP, nullptr},
      {"child", WS_CHILD, 0, kWin, HWND_BOTTOM, second},
      {"visible child", WS_CHILD | WS_VISIBLE, 0, kWin, HWND_BOTTOM, second},
      {"grandchild", WS_CHILD, 0, kFirstChild, HWND_BOTTOM, grand},
  };
  for (const Case& c : cases) {
    g_place = PlaceSeen{};
    // For the WS_POPUP case this window becomes the owner, for the WS_CHILD cases the parent.
    HWND parent = c.parent == kWin ? win : c.parent == kFirstChild ? first : nullptr;
    HWND h = CreateWindowExA(c.exStyle, "HookTest", c.what, c.style, 0, 0, 20, 20, parent, nullptr, nullptr,
                             nullptr);
    ASSERT_NE(nullptr, h) << c.what;
    EXPECT_EQ(1, g_place.notices) << c.what;
    EXPECT_EQ(c.insertAfter, g_place.insertAfter) << c.what;
    if (c.insertAfter == HWND_BOTTOM) {
      // A new child goes below its siblings: with c1 and c2 present, c2 is just above it and
      // nothing is below.
      EXPECT_EQ(c.lastSibling, g_place.above) << c.what;
      EXPECT_EQ(nullptr, g_place.below) << c.what;
      EXPECT_EQ(h, GetWindow(h, GW_HWNDLAST)) << c.what << " stays at the bottom once made";
    } else {
      // On top of its band: nothing above it, or only topmost windows above one that is not.
      bool topmost = (c.exStyle & WS_EX_TOPMOST) != 0;
      HWND above = g_place.above;
      EXPECT_TRUE(!above || (!topmost && (GetWindowLongA(above, GWL_EXSTYLE) & WS_EX_TOPMOST)))
          << c.what << ": a window stands above it";
      EXPECT_EQ(above, GetWindow(h, GW_HWNDPREV)) << c.what << " stays on top once made";
    }
    // Removing it makes c2 the last sibling again for the next child case.
    DestroyWindow(h);
  }
  DestroyWindow(first);
  DestroyWindow(second);
}

}  // namespace

}  // namespace hooks_test
