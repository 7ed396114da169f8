// Tests of the message queue: retrieval order, filters, sends between threads and timers.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "pfi/clock.h"

namespace {

std::vector<std::string> g_seen;
HWND g_peer = nullptr;  // a window of the other thread, for sends back

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_USER + 1:
      g_seen.push_back("sent " + std::to_string(wp));
      if (wp == 2 && g_peer) return SendMessageA(g_peer, WM_USER + 5, 0, 0) + 100;  // send back while being sent to
      return static_cast<LRESULT>(wp) * 10;
    case WM_USER + 2: g_seen.push_back("posted " + std::to_string(wp)); return 0;
    case WM_USER + 3: ReplyMessage(33); g_seen.push_back("after reply"); return 44;
    case WM_TIMER: g_seen.push_back("timer " + std::to_string(wp)); return 0;
    case WM_PAINT: g_seen.push_back("paint"); break;
  }
  return DefWindowProcA(h, m, wp, lp);
}

class Queue : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "QueueTest";
    RegisterClassA(&wc);
    g_seen.clear();
    g_peer = nullptr;
    win = CreateWindowExA(0, "QueueTest", "q", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, win);
  }
  void TearDown() override {
    DestroyWindow(win);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    UnregisterClassA("QueueTest", nullptr);
    pf::clock::UseReal();
  }
  void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  HWND win = nullptr;
};

TEST_F(Queue, RetrievalOrderIsSentPostedPaintTimerThenQuit) {
  ASSERT_TRUE(pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart));
  SetTimer(win, 9, 100, nullptr);
  PostMessageA(win, WM_USER + 2, 1, 0);
  ShowWindow(win, SW_SHOWNA);  // needs painting now
  std::thread t([&] { EXPECT_EQ(70, SendMessageA(win, WM_USER + 1, 7, 0)); });
  while (true) {  // wait until the other thread's send is queued
    if (GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE) break;
    std::this_thread::yield();
  }
  pf::clock::Advance(100);
  PostQuitMessage(3);
  MSG m;
  std::vector<UINT> order;
  while (GetMessageA(&m, nullptr, 0, 0)) {
    order.push_back(m.message);
    DispatchMessageA(&m);
  }
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 3u);
  t.join();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"sent 7", "posted 1", "paint", "timer 9"}));
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 2, WM_PAINT, WM_TIMER}));
}

TEST_F(Queue, FiltersAndNoRemoveLeaveOtherMessagesInPlace) {
  HWND other = CreateWindowExA(0, "QueueTest", "o", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  PostMessageA(win, WM_USER + 2, 1, 0);
  PostMessageA(other, WM_USER + 2, 2, 0);
  PostThreadMessageA(GetCurrentThreadId(), WM_USER + 9, 3, 0);
  PostMessageA(win, WM_USER + 20, 4, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, other, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 2u);
  ASSERT_TRUE(PeekMessageA(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 9));
  EXPECT_EQ(m.hwnd, nullptr);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 10, WM_USER + 30, PM_REMOVE));
  EXPECT_EQ(m.wParam, 4u);
  DestroyWindow(other);  // its message is dropped
  std::vector<WPARAM> rest;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) rest.push_back(m.wParam);
  EXPECT_EQ(rest, (std::vector<WPARAM>{1}));
  SetLastError(0);
  EXPECT_FALSE(PostThreadMessageA(0x7FFFFFF0, WM_USER, 0, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_THREAD_ID), GetLastError());
}

TEST_F(Queue, SendsBetweenThreadsNestAndReplyEarly) {
  std::atomic<bool> ready{false}, stop{false};
  std::atomic<HWND> peer{nullptr};
  std::thread t([&] {
    HWND p = CreateWindowExA(0, "QueueTest", "peer", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
    peer = p;
    ready = true;
    // This thread sends to the main thread's window; the main window's procedure sends back here
    // while this thread waits for its answer.
    LRESULT r = SendMessageA(win, WM_USER + 1, 2, 0);
    EXPECT_EQ(r, 5 + 100);
    EXPECT_EQ(SendMessageA(win, WM_USER + 3, 0, 0), 33) << "the early reply is the answer";
    while (!stop) {
      MSG m;
      if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
      std::this_thread::yield();
    }
    DestroyWindow(p);
  });
  while (!ready) std::this_thread::yield();
  g_peer = peer;
  // The peer's WM_USER + 5 goes to DefWindowProc... answer 5 through a subclass.
  SetWindowLongA(g_peer, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                   if (m == WM_USER + 5) return 5;
                   return Proc(h, m, w, l);
                 }));
  // Both sends of the other thread are handled inside these waits.
  while (!(g_seen.size() >= 2 && g_seen.back() == "after reply")) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_SENDMESSAGE);
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
  }
  EXPECT_EQ(SendMessageA(g_peer, WM_USER + 1, 4, 0), 40) << "a send to the other thread's window";
  stop = true;
  t.join();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"sent 2", "after reply", "sent 4"}));
}

TEST_F(Queue, TimersFollowTheVirtualClock) {
  ASSERT_TRUE(pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart));
  EXPECT_EQ(1u, SetTimer(win, 1, 500, nullptr));
  static std::vector<UINT_PTR> fired;
  fired.clear();
  UINT_PTR id = SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR i, DWORD) { fired.push_back(i); });
  EXPECT_NE(0u, id);
  Pump();
  EXPECT_TRUE(g_seen.empty());
  pf::clock::Advance(199);
  Pump();
  EXPECT_TRUE(fired.empty());
  pf::clock::Advance(1);
  Pump();
  EXPECT_EQ(fired, (std::vector<UINT_PTR>{id}));
  pf::clock::Advance(300);
  Pump();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"timer 1"}));
  EXPECT_TRUE(KillTimer(win, 1));
  EXPECT_FALSE(KillTimer(win, 1));
  EXPECT_TRUE(KillTimer(nullptr, id));
  pf::clock::Advance(10000);
  Pump();
  EXPECT_EQ(g_seen.size(), 1u);
}

// A WM_TIMER posted by anyone carries an lParam of the sender's choice: dispatching it calls only a
// procedure this thread gave SetTimer, and any other reaches the window as a plain timer message.
TEST_F(Queue, PostedTimerMessagesCallOnlyProceduresGivenToSetTimer) {
  static int called = 0;
  called = 0;
  TIMERPROC mine = [](HWND, UINT, UINT_PTR, DWORD) { ++called; };
  UINT_PTR id = SetTimer(nullptr, 0, 100000, mine);
  ASSERT_NE(0u, id);
  static const unsigned char bytes[16] = {0xCC, 0xCC, 0xCC, 0xCC};
  ASSERT_TRUE(PostMessageA(win, WM_TIMER, 7, reinterpret_cast<LPARAM>(bytes)));
  ASSERT_TRUE(PostMessageA(win, WM_TIMER, 8, reinterpret_cast<LPARAM>(mine)));
  Pump();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"timer 7"}));
  EXPECT_EQ(called, 1);
  KillTimer(nullptr, id);
}

// The high word is what waits; the low word only what was added since the last look
// (GetQueueStatus, GetMessage or PeekMessage) and still waits.
TEST_F(Queue, QueueStatusTellsWhatIsNewSinceTheLastLook) {
  ASSERT_TRUE(pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart));
  Pump();
  GetQueueStatus(QS_ALLINPUT);
  PostMessageA(win, WM_USER + 2, 1, 0);
  DWORD s = GetQueueStatus(QS_POSTMESSAGE);
  EXPECT_EQ(HIWORD(s) & QS_POSTMESSAGE, static_cast<DWORD>(QS_POSTMESSAGE));
  EXPECT_EQ(LOWORD(s) & QS_POSTMESSAGE, static_cast<DWORD>(QS_POSTMESSAGE));
  s = GetQueueStatus(QS_POSTMESSAGE);  // still waiting, no longer new
  EXPECT_EQ(HIWORD(s) & QS_POSTMESSAGE, static_cast<DWORD>(QS_POSTMESSAGE));
  EXPECT_EQ(LOWORD(s), 0u);
  PostMessageA(win, WM_USER + 2, 2, 0);  // a second one is new again
  EXPECT_EQ(LOWORD(GetQueueStatus(QS_POSTMESSAGE)), static_cast<DWORD>(QS_POSTMESSAGE));
  // A peek counts as a look, even one that leaves the message where it is.
  PostMessageA(win, WM_USER + 2, 3, 0);
  MSG m;
  EXPECT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(LOWORD(GetQueueStatus(QS_POSTMESSAGE)), 0u);
  // What is asked for limits both halves; what was taken out is not new.
  InvalidateRect(win, nullptr, TRUE);
  s = GetQueueStatus(QS_TIMER);
  EXPECT_EQ(s, 0u);
  Pump();
  EXPECT_EQ(GetQueueStatus(QS_ALLINPUT), 0u);
  // A timer is new once it falls due after the last look.
  SetTimer(win, 4, 100, nullptr);
  EXPECT_EQ(GetQueueStatus(QS_TIMER), 0u);
  pf::clock::Advance(100);
  s = GetQueueStatus(QS_TIMER);
  EXPECT_EQ(s, MAKELONG(QS_TIMER, QS_TIMER));
  EXPECT_EQ(GetQueueStatus(QS_TIMER), MAKELONG(0, QS_TIMER));
  KillTimer(win, 4);
}

TEST_F(Queue, RegisteredMessagesAreOneNumberPerName) {
  UINT a = RegisterWindowMessageA("QFINDTOIDE_TEXT");
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(a, RegisterWindowMessageA("qfindtoide_text"));
  EXPECT_NE(a, RegisterWindowMessageA("QFINDTOIDE"));
}

}  // namespace
