// Tests of the user interface driver: clicks, typing, timers, capture, message boxes and endless
// pumps.
#include "pfi/uidriver.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pfi/clock.h"

namespace ui = pf::uidriver;

namespace {

// One log for all that Proc notes, so the order of characters, timers and double clicks can be
// compared as a single string.
std::string g_typed;

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_CHAR: g_typed += static_cast<char>(wp); return 0;
    case WM_USER + 1: PostMessageA(h, WM_USER + 1, 0, 0); return 0;  // never idle
    case WM_TIMER: g_typed += "<timer>"; return 0;
    case WM_LBUTTONDBLCLK: g_typed += "<double>"; return 0;
    // The box runs inside the handler, so SendMessageA returns only once it is answered.
    // MessageBoxA takes the text before the caption, while AnswerMessageBox takes the caption
    // first.
    case WM_COMMAND:
      if (MessageBoxA(h, "Save changes to NOTES.TXT?", "Quill", MB_YESNOCANCEL) == IDYES) g_typed += "<saved>";
      return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

class Driver : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart));
    WNDCLASSA wc{};
    // Without this style the second press of a double click would arrive as a plain
    // WM_LBUTTONDOWN, which Proc does not log.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "DriverTest";
    ASSERT_NE(0, RegisterClassA(&wc));
    g_typed.clear();
  }
  void TearDown() override {
    // Newest first, so children go before their parents. IsWindow passes over those a test has
    // already destroyed.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
      if (IsWindow(*it)) DestroyWindow(*it);
    // Empties the queue while the class and the virtual clock are still in place, so nothing left
    // over reaches the next test.
    ui::Pump();
    UnregisterClassA("DriverTest", nullptr);
    pf::clock::UseReal();
  }
  // Every window is 200 by 150. The id travels in the menu parameter, where CreateWindowExA
  // expects a child's identifier.
  HWND Make(const char* title, DWORD style, int x, int y, HWND parent = nullptr, int id = 0) {
    HWND h = CreateWindowExA(0, "DriverTest", title, style, x, y, 200, 150, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    made.push_back(h);
    return h;
  }
  std::vector<HWND> made;
};

TEST_F(Driver, ClicksMoveActivationAndFocusBetweenTwoWindowsAndAChild) {
  HWND a = Make("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50);
  HWND kid = Make("kid", WS_CHILD | WS_VISIBLE, 10, 10, a, 5);
  HWND b = Make("B", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 50);
  // Handles what creation left in the queue before the trace starts, so the lists below begin with
  // the click.
  ui::Pump();
  ui::Trace t;
  t.Name(a, "A");
  t.Name(b, "B");
  t.Name(kid, "kid");
  // Left out so that the expected lists hold only activation, focus and the press itself.
  const std::vector<UINT> noise{WM_NCHITTEST, WM_SETCURSOR, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED,
                                WM_MOUSEMOVE, WM_NCMOUSEMOVE, WM_PAINT, WM_LBUTTONUP, WM_PARENTNOTIFY};

  // A click on the child of the inactive window: the child asks its parent about activation, the
  // window activates and takes the focus, and the child, which does not take the focus by itself,
  // gets the click.
  ui::Click(ui::ClientPoint(kid, 5, 5));
  ui::Pump();
  EXPECT_EQ(t.Lines(noise), (std::vector<std::string>{"kid:MOUSEACTIVATE", "A:MOUSEACTIVATE", "B:NCACTIVATE", "B:NCPAINT",
                                                      "B:ACTIVATE", "A:NCACTIVATE", "A:NCPAINT", "A:ACTIVATE", "B:KILLFOCUS",
                                                      "A:SETFOCUS", "kid:LBUTTONDOWN"}));
  // Puts the focus on the child, so the next click has to take it from there and not from A. Clear
  // drops the messages this causes but keeps the names.
  SetFocus(kid);
  t.Clear();
  ui::Click(ui::ClientPoint(b, 5, 5));
  ui::Pump();
  EXPECT_EQ(t.Lines(noise), (std::vector<std::string>{"B:MOUSEACTIVATE", "A:NCACTIVATE", "A:NCPAINT", "A:ACTIVATE", "B:NCACTIVATE", "B:NCPAINT",
                                                      "B:ACTIVATE", "kid:KILLFOCUS", "B:SETFOCUS", "B:LBUTTONDOWN"}));
  auto tree = ui::WindowTree();
  ASSERT_GE(tree.size(), 3u);
  EXPECT_EQ(tree[0].hwnd, b) << "the active window came to the top";
  EXPECT_TRUE(tree[0].active && tree[0].focus);
  EXPECT_EQ(tree[1].hwnd, a);
  EXPECT_EQ(tree[2].hwnd, kid);
  EXPECT_EQ(tree[2].depth, 1);
  EXPECT_EQ(tree[2].id, 5);
  EXPECT_EQ(tree[2].className, "DriverTest");
  std::string d = ui::DescribeTree(a);
  // The corners are the position 50,50 and that position plus the size: 50 + 200 = 250 and 50 +
  // 150 = 200.
  EXPECT_NE(d.find("DriverTest \"A\" (50,50)-(250,200)"), std::string::npos) << d;
  EXPECT_NE(d.find("  DriverTest \"kid\""), std::string::npos) << d;
}

TEST_F(Driver, TypingAndTimersAndDoubleClicksOnTheVirtualClock) {
  HWND a = Make("A", WS_POPUP | WS_VISIBLE, 50, 50);
  ui::Pump();
  // Mixes characters with and without Shift. The line feed has to come back as \n, not as the \r
  // that a plain Enter gives.
  ui::Type("Hi, X!\n");
  ui::Pump();
  EXPECT_EQ(g_typed, "Hi, X!\n");
  g_typed.clear();
  SetTimer(a, 1, 300, nullptr);
  // One millisecond short of the 300, then the last one: the timer must fire at its time and not
  // before.
  ui::Advance(299);
  EXPECT_EQ(g_typed, "");
  ui::Advance(1);
  EXPECT_EQ(g_typed, "<timer>");
  // Stopped here because the longer advance below could otherwise add a "<timer>" to the log.
  KillTimer(a, 1);
  g_typed.clear();
  ui::DoubleClick(ui::ClientPoint(a, 20, 20));
  ui::Pump();
  EXPECT_EQ(g_typed, "<double>");
  g_typed.clear();
  // No time has passed since the double click, yet this press must start a new click and not count
  // as another double one.
  ui::Click(ui::ClientPoint(a, 20, 20));
  ui::Advance(GetDoubleClickTime() + 1);
  ui::Click(ui::ClientPoint(a, 20, 20));
  ui::Pump();
  EXPECT_EQ(g_typed, "") << "too slow for a double click";
}

TEST_F(Driver, CaptureShowsInTheTreeAndDragsStayWithIt) {
  HWND a = Make("A", WS_POPUP | WS_VISIBLE, 50, 50);
  ui::Pump();
  SetCapture(a);
  ui::Trace t;
  // The target lies far outside the window, which ends at 250,200, so the release reaches it only
  // through the capture.
  ui::Drag(ui::ClientPoint(a, 10, 10), POINT{900, 700});
  ui::Pump();
  // Messages selects by handle, so the window needs no name in the trace.
  std::vector<UINT> got = t.Messages(a);
  EXPECT_EQ(std::count(got.begin(), got.end(), static_cast<UINT>(WM_LBUTTONUP)), 1);
  auto tree = ui::WindowTree(a);
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_TRUE(tree[0].capture);
  ReleaseCapture();
}

TEST_F(Driver, MessageBoxesAreAnsweredByCaptionAndText) {
  HWND a = Make("A", WS_POPUP | WS_VISIBLE, 50, 50);
  {
    ui::Session s;
    ui::AnswerMessageBox("Other", "", IDNO);  // does not match: stays queued until the second box
    ui::AnswerMessageBox("Quill", "NOTES.TXT", IDYES);
    SendMessageA(a, WM_COMMAND, 1, 0);
    EXPECT_EQ(g_typed, "<saved>");
    std::string seen;
    ui::AnswerMessageBox("", "", [&](const std::string& caption, const std::string& text, UINT type) {
      seen = caption + "|" + text + "|" + std::to_string(type);
      return IDCANCEL;
    });
    // Two answers are waiting. This box takes the IDNO queued first, which leaves the worker for
    // the box that WM_COMMAND opens next.
    EXPECT_EQ(MessageBoxA(a, "Other box", "Other", MB_OK), IDNO);
    SendMessageA(a, WM_COMMAND, 1, 0);
    // The 3 is MB_YESNOCANCEL, the type Proc passes, so the worker sees the real arguments of the
    // box.
    EXPECT_EQ(seen, "Quill|Save changes to NOTES.TXT?|3");
  }
  // Nobody answers: the test fails with the caption and the text, and the box answers IDCANCEL.
  int answer = 0;
  // The macro wants exactly one failure containing the given text. The session ends inside the
  // block, so a second failure from its destructor would be noticed as well.
  EXPECT_NONFATAL_FAILURE(
      {
        ui::Session s;
        answer = MessageBoxA(a, "Disk full", "Quill", MB_YESNO);
      },
      "caption \"Quill\", text \"Disk full\"");
  EXPECT_EQ(answer, IDCANCEL);
  // Here the failure comes from the destructor of the session, which therefore has to run inside
  // the block.
  EXPECT_NONFATAL_FAILURE(
      {
        ui::Session s;
        ui::AnswerMessageBox("Quill", "never", IDOK);
      },
      "1 message box answer(s) no box used");
  EXPECT_EQ(MessageBoxA(a, "No session", "Quill", MB_YESNO), IDYES) << "outside a session: the default button";
}

TEST_F(Driver, APumpThatNeverEmptiesFailsInsteadOfHanging) {
  HWND a = Make("A", WS_POPUP, 50, 50);
  // Proc answers each of these by posting the next, so one is waiting after every dispatch.
  PostMessageA(a, WM_USER + 1, 0, 0);
  EXPECT_NONFATAL_FAILURE(ui::Pump(50), "did not empty after 50 messages (last USER+1)");
  // The window goes first: one of its messages is still queued, and handling it would start the
  // endless chain again in the next Pump.
  DestroyWindow(a);
  ui::Pump();
  EXPECT_EQ(ui::MessageName(WM_NCLBUTTONDBLCLK), "NCLBUTTONDBLCLK");
  // 0x7777 is 30583, and taking off WM_USER, 1024, leaves 29559. The value below lies above WM_APP
  // and so is shown in hex.
  EXPECT_EQ(ui::MessageName(0x7777), "USER+29559");
  EXPECT_EQ(ui::MessageName(0xC123), "0xC123");
}

}  // namespace
