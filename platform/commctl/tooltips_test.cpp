// Tests of tooltips: shown after the delay and hidden again, inactive tips, long texts cut.
#include "commctl1_fixture.h"

namespace {

namespace drv = pf::uidriver;
using cc1test::Controls;

// These tests register tools with a real tooltip window, move the simulated pointer and advance a
// virtual clock, so delays can be checked to the millisecond without waiting. SetUp switches the
// clock on before a tooltip exists, and a test pumps queued mouse input before advancing time,
// because the delay starts when the move is handled.
class Tooltips : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    ASSERT_TRUE(pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart));
  }
  void TearDown() override {
    // The base class cleans up while the virtual clock is still on; real time returns last.
    Controls::TearDown();
    pf::clock::UseReal();
  }
};

TEST_F(Tooltips, ShownAfterTheDelayWithCallbackTextAndHiddenAgain) {
  HWND tips = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, parent_, nullptr, nullptr, nullptr);
  ASSERT_TRUE(tips);
  TOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  // With this flag the tooltip watches parent_ itself, so the test relays no messages by hand.
  ti.uFlags = TTF_SUBCLASS;
  ti.hwnd = parent_;
  ti.uId = 77;
  ti.rect = {10, 10, 110, 60};
  ti.lpszText = LPSTR_TEXTCALLBACK;
  ASSERT_TRUE(SendMessageA(tips, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
  EXPECT_EQ(SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0), 1);
  SendMessageA(tips, TTM_SETDELAYTIME, TTDT_INITIAL, 300);
  cc1test::g_onNotify = [](NMHDR* n) -> LRESULT {
    // Answers by pointing lpszText at a string of its own instead of filling szText.
    if (n->code == TTN_NEEDTEXT) reinterpret_cast<NMTTDISPINFOA*>(n)->lpszText = const_cast<char*>("Hello tip");
    return 0;
  };
  drv::MouseMove(drv::ClientPoint(parent_, 50, 30));
  drv::Pump();
  drv::Advance(299);
  EXPECT_FALSE(IsWindowVisible(tips));
  // The text is not requested early either: 299 of 300 ms have passed.
  EXPECT_TRUE(Codes(WM_NOTIFY).empty());
  // 301 ms in total, just past the delay.
  drv::Advance(2);
  EXPECT_TRUE(IsWindowVisible(tips));
  // The order counts: the text must be known before the tip can be sized and announced.
  EXPECT_EQ(Codes(WM_NOTIFY), (std::vector<UINT>{TTN_NEEDTEXT, TTN_SHOW}));
  EXPECT_EQ(cc1test::g_events.front().id, 77u);
  EXPECT_EQ(cc1test::g_events.front().from, tips);
  RECT tr;
  GetWindowRect(tips, &tr);
  // Padding alone would make 8 pixels, so a width over 30 shows that the text was measured.
  EXPECT_GT(tr.right - tr.left, 30);
  // Leaving the tool hides it.
  drv::MouseMove(drv::ClientPoint(parent_, 300, 200));
  drv::Pump();
  EXPECT_FALSE(IsWindowVisible(tips));
  EXPECT_EQ(Codes(WM_NOTIFY).back(), static_cast<UINT>(TTN_POP));
  // Back again: shown, and popped after the auto-pop delay.
  cc1test::g_events.clear();
  // Long enough for the return to count as a new visit, with the full initial delay instead of the
  // short reshow one.
  drv::Advance(5000);
  drv::MouseMove(drv::ClientPoint(parent_, 40, 40));
  drv::Pump();
  drv::Advance(301);
  EXPECT_TRUE(IsWindowVisible(tips));
  // The delay is asked for, not written out, as its default depends on the double-click time.
  drv::Advance(static_cast<ULONGLONG>(SendMessageA(tips, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0)) + 1);
  EXPECT_FALSE(IsWindowVisible(tips));
  // Fixed text, tool info, deleting.
  ti.lpszText = const_cast<char*>("Fixed");
  // ti still holds the window and id that identify the tool. The new text replaces the callback,
  // so it can be read back below.
  SendMessageA(tips, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&ti));
  char buf[80] = {};
  TOOLINFOA q{};
  q.cbSize = sizeof q;
  // Window and id are the key for the query; lpszText supplies the buffer to fill.
  q.hwnd = parent_;
  q.uId = 77;
  q.lpszText = buf;
  ASSERT_TRUE(SendMessageA(tips, TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(&q)));
  EXPECT_STREQ(buf, "Fixed");
  EXPECT_EQ(q.rect.right, 110);
  SendMessageA(tips, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
  EXPECT_EQ(SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0), 0);
}

TEST_F(Tooltips, InactiveTooltipsShowNothing) {
  HWND tips = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, parent_, nullptr, nullptr, nullptr);
  TOOLINFOA ti{};
  // The shorter structure, without lParam, must be accepted too.
  ti.cbSize = TTTOOLINFOA_V1_SIZE;
  // No TTF_SUBCLASS here, so the tooltip hears of moves only through the TTM_RELAYEVENT messages
  // sent below.
  ti.uFlags = TTF_IDISHWND;
  ti.hwnd = parent_;
  // With TTF_IDISHWND the id is the tool's window handle.
  ti.uId = reinterpret_cast<UINT_PTR>(parent_);
  ti.lpszText = const_cast<char*>("Whole window");
  ASSERT_TRUE(SendMessageA(tips, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
  SendMessageA(tips, TTM_ACTIVATE, FALSE, 0);
  // Show checks the actual pointer position, so a relayed message alone would not be enough for
  // the second half.
  drv::MouseMove(drv::ClientPoint(parent_, 5, 5));  // the pointer is where the relayed moves say
  drv::Pump();
  MSG m{parent_, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5), 0, {}};
  SendMessageA(tips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  drv::Advance(GetDoubleClickTime() + 1);
  EXPECT_FALSE(IsWindowVisible(tips));
  SendMessageA(tips, TTM_ACTIVATE, TRUE, 0);
  // The tool became current even while tips were off, and a repeated move over the same tool is
  // ignored. A move in the tooltip's own window matches no tool and resets that.
  MSG off{tips, WM_MOUSEMOVE, 0, 0, 0, {}};  // off every tool, then back on
  SendMessageA(tips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&off));
  SendMessageA(tips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  drv::Advance(GetDoubleClickTime() + 1);
  EXPECT_TRUE(IsWindowVisible(tips));
}

// A pointer that leaves the tool through a window that relays nothing (a popup over it) shows no
// tip when the delay runs out; the next move over the tool starts the delay again.
TEST_F(Tooltips, NoTipOnceThePointerLeftThroughAnotherWindow) {
  HWND tips = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, parent_, nullptr, nullptr, nullptr);
  ASSERT_TRUE(tips);
  TOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  ti.uFlags = TTF_SUBCLASS;
  ti.hwnd = parent_;
  ti.uId = 78;
  ti.rect = {10, 10, 110, 60};
  ti.lpszText = const_cast<char*>("Undo");
  ASSERT_TRUE(SendMessageA(tips, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
  // The popup's corner lies inside the tool's rectangle, so it covers part of the tool but not the
  // point (30, 20) where the delay starts.
  POINT corner = drv::ClientPoint(parent_, 60, 40);
  HWND popup = CreateWindowExA(WS_EX_TOPMOST, "LISTBOX", "", WS_POPUP, corner.x, corner.y, 80, 40, parent_,
                               nullptr, nullptr, nullptr);
  ASSERT_TRUE(popup);
  ShowWindow(popup, SW_SHOWNOACTIVATE);
  // The second round repeats the steps without leaving, which proves that the missing tip in the
  // first is due to the pointer and not to the setup.
  for (bool leave : {true, false}) {
    SCOPED_TRACE(leave ? "left through the popup" : "still over the tool");
    // Makes no tool current, so that the next move counts as entering it.
    drv::MouseMove(drv::ClientPoint(parent_, 300, 300));  // off the tool
    drv::Pump();
    drv::MouseMove(drv::ClientPoint(parent_, 30, 20));  // on it: the delay starts
    drv::Pump();
    if (leave) {
      // The popup is not subclassed, so the tooltip gets no message about this move and its timer
      // keeps running.
      drv::MouseMove(drv::ClientPoint(popup, 10, 10));
      drv::Pump();
    }
    drv::Advance(GetDoubleClickTime() + 1);
    EXPECT_EQ(IsWindowVisible(tips) != FALSE, !leave);
    // Takes the tip down so that the next round would start hidden.
    SendMessageA(tips, TTM_POP, 0, 0);
  }
  DestroyWindow(popup);
}

}  // namespace

namespace {

// Tool texts longer than the buffers programs give for them are cut, never written past the end.
TEST_F(Tooltips, LongTextsAreCutToTheCallersBuffer) {
  HWND tips = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, parent_, nullptr, nullptr, nullptr);
  ASSERT_TRUE(tips);
  std::string text(200, 'w');
  TOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  ti.hwnd = parent_;
  ti.uId = 5;
  ti.rect = {0, 0, 10, 10};
  ti.lpszText = text.data();
  ASSERT_TRUE(SendMessageA(tips, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
  // Filled with 'x', so the terminating null has to come from the control: 79 characters and the
  // null make 80.
  std::vector<char> buf(80, 'x');  // the size the tool-information messages assume
  TOOLINFOA out{};
  out.cbSize = sizeof out;
  out.hwnd = parent_;
  out.uId = 5;
  out.lpszText = buf.data();
  ASSERT_TRUE(SendMessageA(tips, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&out)));
  EXPECT_EQ(std::string(buf.data()), std::string(79, 'w'));
  out.lpszText = buf.data();
  // Here wParam 0 is the index of the single tool.
  ASSERT_TRUE(SendMessageA(tips, TTM_ENUMTOOLSA, 0, reinterpret_cast<LPARAM>(&out)));
  EXPECT_EQ(std::string(buf.data()), std::string(79, 'w'));
  std::vector<char> small(10, 'x');
  out.lpszText = small.data();
  // A stated size wins over the assumed one: 10 bytes hold 9 characters and the null.
  SendMessageA(tips, TTM_GETTEXTA, small.size(), reinterpret_cast<LPARAM>(&out));
  EXPECT_EQ(std::string(small.data()), std::string(9, 'w'));
  out.lpszText = buf.data();
  // A size of 0 means none was stated, so the limit is 80 again.
  SendMessageA(tips, TTM_GETTEXTA, 0, reinterpret_cast<LPARAM>(&out));
  EXPECT_EQ(std::string(buf.data()), std::string(79, 'w'));
  DestroyWindow(tips);
}

}  // namespace
