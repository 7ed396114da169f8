// Windows read and changed from several threads at once: the window system's state stays
// consistent and every call answers a value some call really set. Run under ThreadSanitizer by
// CI to check the lock contract of the window table and the queues.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

LRESULT CALLBACK ThreadsProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_USER + 7) return static_cast<LRESULT>(wp) + 1;
  return DefWindowProcA(h, m, wp, lp);
}

class WindowThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ThreadsProc;
    wc.lpszClassName = "ThreadsTest";
    wc.cbWndExtra = 8;
    RegisterClassA(&wc);
    top = CreateWindowExA(0, "ThreadsTest", "top", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 200, 100,
                          nullptr, nullptr, nullptr, nullptr);
    child = CreateWindowExA(0, "ThreadsTest", "child", WS_CHILD | WS_VISIBLE, 5, 5, 50, 20, top, nullptr, nullptr,
                            nullptr);
    ASSERT_TRUE(top && child);
  }
  void TearDown() override { DestroyWindow(top); }
  HWND top = nullptr, child = nullptr;
};

// One thread changes styles, text, words, position and the tree; another reads all of them and
// creates windows of its own (cascaded default positions); the owner thread pumps its queue.
TEST_F(WindowThreads, FieldsChangedAndReadFromOtherThreads) {
  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0}, finished{0};
  std::thread writer([&] {
    for (int i = 0; i < 300; ++i) {
      SetWindowLongA(top, GWL_STYLE, (GetWindowLongA(top, GWL_STYLE) ^ WS_DISABLED));
      SetWindowLongA(top, GWL_EXSTYLE, i & 1 ? WS_EX_TOOLWINDOW : 0);
      SetWindowLongA(child, 0, i);
      SetWindowTextA(child, i & 1 ? "odd" : "even");
      SetWindowPos(child, nullptr, i % 40, i % 30, 50, 20, SWP_NOZORDER | SWP_NOACTIVATE);
      EnableWindow(child, i & 1);
      ++rounds;
    }
    stop = true;
    ++finished;
  });
  std::thread reader([&] {
    std::vector<HWND> made;
    int n = 0;
    while (!stop || n < 5) {
      RECT r;
      GetWindowRect(child, &r);
      EXPECT_EQ(r.right - r.left, 50);
      GetClientRect(child, &r);
      char text[16] = {};
      GetWindowTextA(child, text, sizeof text);
      std::string t = text;
      EXPECT_TRUE(t == "odd" || t == "even" || t == "child") << t;
      EXPECT_EQ(GetParent(child), top);
      EXPECT_EQ(GetAncestor(child, GA_ROOT), top);
      IsWindowVisible(child);
      IsWindowEnabled(child);
      IsChild(top, child);
      GetWindowLongA(child, 0);
      GetWindowLongA(top, GWL_EXSTYLE);
      GetWindowThreadProcessId(child, nullptr);
      GetWindow(top, GW_CHILD);
      if (n < 20) {
        HWND w = CreateWindowExA(0, "ThreadsTest", "mine", WS_OVERLAPPED, CW_USEDEFAULT, CW_USEDEFAULT, 80, 40,
                                 nullptr, nullptr, nullptr, nullptr);
        EXPECT_TRUE(w);
        made.push_back(w);
      }
      ++n;
    }
    for (HWND w : made) DestroyWindow(w);
    ++finished;
  });
  // The owner thread answers sends from nobody but keeps its queue moving, as a program would.
  MSG m;
  while (finished < 2) {
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    std::this_thread::yield();
  }
  writer.join();
  reader.join();
  EXPECT_EQ(rounds.load(), 300);
  char text[16] = {};
  GetWindowTextA(child, text, sizeof text);
  EXPECT_STREQ(text, "odd");
}

// Messages sent to a window from several threads at once all arrive and are answered in the
// owner's thread, while the owner thread also posts to itself.
TEST_F(WindowThreads, SendsFromManyThreadsAllAnswered) {
  std::atomic<int> answered{0};
  std::vector<std::thread> senders;
  for (int k = 0; k < 4; ++k) {
    senders.emplace_back([&, k] {
      for (int i = 0; i < 50; ++i) {
        if (SendMessageA(top, WM_USER + 7, WPARAM(k * 1000 + i), 0) == LRESULT(k * 1000 + i + 1)) ++answered;
        PostMessageA(top, WM_NULL, 0, 0);
      }
    });
  }
  MSG m;
  while (answered < 200) {
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    std::this_thread::yield();
  }
  for (auto& t : senders) t.join();
  EXPECT_EQ(answered.load(), 200);
}

// A wait for every object or input: one object signalled alone neither ends the wait nor is taken
// from it; the group ends it, and so does input.
TEST(QueueWaits, WaitForAllTakesNothingUntilTheWholeGroupIsSignalled) {
  HANDLE a = CreateEventA(nullptr, FALSE, TRUE, nullptr);  // auto-reset, set
  HANDLE b = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE both[2] = {a, b};
  EXPECT_EQ(MsgWaitForMultipleObjects(2, both, TRUE, 30, QS_ALLINPUT), DWORD(WAIT_TIMEOUT));
  EXPECT_EQ(WaitForSingleObject(a, 0), DWORD(WAIT_OBJECT_0)) << "the set event was taken by a wait that failed";
  SetEvent(a);

  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    SetEvent(b);
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(2, both, TRUE, 120000, QS_ALLINPUT), DWORD(WAIT_OBJECT_0));  // a bound, not a wait
  setter.join();
  EXPECT_EQ(WaitForSingleObject(a, 0), DWORD(WAIT_TIMEOUT));  // both taken by the wait
  EXPECT_EQ(WaitForSingleObject(b, 0), DWORD(WAIT_TIMEOUT));

  SetEvent(a);
  DWORD self = GetCurrentThreadId();
  std::thread poster([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    PostThreadMessageA(self, WM_USER, 0, 0);
  });
  MSG m;
  PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);  // this thread has a queue
  EXPECT_EQ(MsgWaitForMultipleObjects(2, both, TRUE, 120000, QS_ALLINPUT), DWORD(WAIT_OBJECT_0 + 2));
  poster.join();
  EXPECT_EQ(WaitForSingleObject(a, 0), DWORD(WAIT_OBJECT_0));
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
  CloseHandle(a);
  CloseHandle(b);
}

// Windows waiting for paint come in tree order: z-order, a parent before its children, whatever
// order they were invalidated in.
TEST_F(WindowThreads, PaintComesInTreeOrder) {
  HWND second = CreateWindowExA(0, "ThreadsTest", "c2", WS_CHILD | WS_VISIBLE, 60, 5, 50, 20, top, nullptr, nullptr,
                                nullptr);
  HWND inner = CreateWindowExA(0, "ThreadsTest", "in", WS_CHILD | WS_VISIBLE, 1, 1, 5, 5, child, nullptr, nullptr,
                               nullptr);
  ShowWindow(top, SW_SHOW);
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  // Expected: the top window, then its children topmost first, each followed by its own children.
  std::vector<HWND> expected{top};
  for (HWND c = GetWindow(top, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    expected.push_back(c);
    if (c == child) expected.push_back(inner);
  }
  ASSERT_EQ(expected.size(), 4u);
  for (HWND h : {inner, second, top, child}) InvalidateRect(h, nullptr, FALSE);
  std::vector<HWND> seen;
  while (PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) {
    seen.push_back(m.hwnd);
    DispatchMessageA(&m);  // the default procedure validates
  }
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(GetQueueStatus(QS_PAINT) & QS_PAINT, 0u);
}

}  // namespace
