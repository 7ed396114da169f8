// Deferred positioning: one batch moves its windows together.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <vector>

// The file's helpers and tests keep their names to themselves.
namespace deferpos_test {

namespace {

struct Event {
  HWND hwnd;
  UINT msg;
  std::map<HWND, RECT> places;  // where every window of the test was when it came
};
std::vector<Event> g_events;
std::vector<HWND> g_windows;

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_WINDOWPOSCHANGING || m == WM_WINDOWPOSCHANGED) {
    Event e{h, m, {}};
    for (HWND w : g_windows) {
      RECT r;
      GetWindowRect(w, &r);
      e.places[w] = r;
    }
    g_events.push_back(e);
  }
  return DefWindowProcA(h, m, wp, lp);
}

class DeferPos : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "DeferPosTest";
    ASSERT_NE(0, RegisterClassA(&wc));
    parent = CreateWindowExA(0, "DeferPosTest", "p", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr, nullptr,
                             nullptr);
    for (int i = 0; i < 3; ++i)
      kids.push_back(CreateWindowExA(0, "DeferPosTest", "c", WS_CHILD | WS_VISIBLE, 10 * i, 10, 50, 50, parent,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(i + 1)), nullptr, nullptr));
    g_windows = kids;
    g_events.clear();
  }
  void TearDown() override {
    DestroyWindow(parent);
    g_windows.clear();
    UnregisterClassA("DeferPosTest", nullptr);
  }
  HWND parent = nullptr;
  std::vector<HWND> kids;
};

TEST_F(DeferPos, ABatchMovesEveryWindowBeforeAnyIsTold) {
  HDWP d = BeginDeferWindowPos(3);
  ASSERT_NE(d, nullptr);
  for (int i = 0; i < 3; ++i) {
    d = DeferWindowPos(d, kids[static_cast<size_t>(i)], nullptr, 100 + 100 * i, 200, 80, 60, SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_NE(d, nullptr);
  }
  // The same window again: its later values count, still one entry.
  d = DeferWindowPos(d, kids[2], nullptr, 400, 250, 80, 60, SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(EndDeferWindowPos(d));
  ASSERT_EQ(g_events.size(), 6u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(g_events[i].msg, static_cast<UINT>(WM_WINDOWPOSCHANGING));
    EXPECT_EQ(g_events[i].hwnd, kids[i]);
    EXPECT_EQ(g_events[i].places[kids[2]].left, 20) << "nothing moved before the changing messages";
    EXPECT_EQ(g_events[i + 3].msg, static_cast<UINT>(WM_WINDOWPOSCHANGED));
    EXPECT_EQ(g_events[i + 3].hwnd, kids[i]);
  }
  // When the first window hears of its move, the last has moved too.
  EXPECT_EQ(g_events[3].places[kids[2]].left, 400);
  EXPECT_EQ(g_events[3].places[kids[1]].left, 200);
  RECT r;
  GetWindowRect(kids[0], &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.right - r.left, 80);
}

TEST_F(DeferPos, AnInvalidWindowFailsTheWholeBatch) {
  HDWP d = BeginDeferWindowPos(2);
  d = DeferWindowPos(d, kids[0], nullptr, 300, 300, 50, 50, SWP_NOZORDER);
  ASSERT_NE(d, nullptr);
  HDWP kept = d;
  EXPECT_EQ(DeferWindowPos(d, reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7777)), nullptr, 0, 0, 1, 1, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(EndDeferWindowPos(kept)) << "the batch went with the failure";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  RECT r;
  GetWindowRect(kids[0], &r);
  EXPECT_EQ(r.left, 0) << "nothing moved";
  EXPECT_TRUE(g_events.empty());
  // Windows of different parents do not share a batch; a negative count is refused.
  d = BeginDeferWindowPos(2);
  d = DeferWindowPos(d, kids[0], nullptr, 0, 0, 10, 10, SWP_NOZORDER);
  EXPECT_EQ(DeferWindowPos(d, parent, nullptr, 0, 0, 10, 10, SWP_NOZORDER), nullptr);
  EXPECT_EQ(BeginDeferWindowPos(-1), nullptr);
  // The count is only a hint: a huge one reserves nothing it does not need.
  d = BeginDeferWindowPos(0x7FFFFFFF);
  ASSERT_NE(d, nullptr);
  d = DeferWindowPos(d, kids[0], nullptr, 5, 6, 10, 10, SWP_NOZORDER);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(EndDeferWindowPos(d));
  GetWindowRect(kids[0], &r);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.top, 6);
}

}  // namespace

}  // namespace deferpos_test
