// Tests of the stack trace key: F8 becomes one trace message, other keys pass by.
#include <gtest/gtest.h>

#include <vector>

#include "browserapp.h"
#include "pfi/uidriver.h"

namespace ui = pf::uidriver;

namespace {

struct Seen {
  int traces = 0;               // "BrowserStackTrace" messages
  std::vector<UINT> f8;         // F8 key messages that got through the hook
};

Seen PumpAll() {
  Seen s;
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    DispatchMessageA(&m);
    if (m.message == StackTraceMessage()) ++s.traces;
    if (m.wParam == VK_F8 && m.message >= WM_KEYDOWN && m.message <= WM_SYSKEYUP) s.f8.push_back(m.message);
  }
  return s;
}

class StackTraceKey : public ::testing::Test {
 protected:
  // Keys go to the active window: the test gives them one.
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "TraceKeyTest";
    ASSERT_NE(0, RegisterClassA(&wc));
    win = CreateWindowExA(0, "TraceKeyTest", "keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr,
                          nullptr, nullptr, nullptr);
    ASSERT_NE(win, nullptr);
    SetFocus(win);
    PumpAll();
    ASSERT_TRUE(InstallStackTraceKey());
    ASSERT_TRUE(InstallStackTraceKey()) << "a second install keeps the one hook";
  }
  void TearDown() override {
    RemoveStackTraceKey();
    if (win) DestroyWindow(win);
    PumpAll();
    UnregisterClassA("TraceKeyTest", nullptr);
  }
  HWND win = nullptr;
};

}  // namespace

TEST_F(StackTraceKey, F8BecomesOneTraceMessageAndIsSwallowed) {
  ui::Key(VK_F8);
  Seen s = PumpAll();
  EXPECT_EQ(s.traces, 1);
  // The press is swallowed; the release is passed on untouched.
  EXPECT_EQ(s.f8, std::vector<UINT>{WM_KEYUP});
}

TEST_F(StackTraceKey, AltF8AndAHeldF8DoNotTrace) {
  ui::Key(VK_F8, ui::kAlt);
  Seen s = PumpAll();
  EXPECT_EQ(s.traces, 0);
  EXPECT_EQ(s.f8, (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYUP}));
  // Held down: the first press traces, the auto-repeats pass on.
  ui::KeyDown(VK_F8);
  ui::KeyDown(VK_F8);
  ui::KeyDown(VK_F8);
  ui::KeyUp(VK_F8);
  s = PumpAll();
  EXPECT_EQ(s.traces, 1);
  EXPECT_EQ(s.f8, (std::vector<UINT>{WM_KEYDOWN, WM_KEYDOWN, WM_KEYUP}));
}

TEST_F(StackTraceKey, OtherKeysAndARemovedHookLeaveF8Alone) {
  ui::Key(VK_F7);
  EXPECT_EQ(PumpAll().traces, 0);
  RemoveStackTraceKey();
  ui::Key(VK_F8);
  Seen s = PumpAll();
  EXPECT_EQ(s.traces, 0);
  EXPECT_EQ(s.f8, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
  MSG other{};
  other.message = WM_KEYDOWN;
  EXPECT_FALSE(HandleStackTraceMessage(other));
}
