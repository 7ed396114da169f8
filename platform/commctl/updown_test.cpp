// Tests of the up-down control: its buddy, its parent's answers, wrapping, ranges and steps.
#include "commctl1_fixture.h"

namespace {

namespace drv = pf::uidriver;
using cc1test::Controls;

TEST_F(Controls, UpDownClickChangesTheBuddyAndAsksTheParent) {
  HWND buddy = Make("Cc1Parent", WS_BORDER, 10, 10, 80, 20, 3, "0");  // any window with a text serves
  ASSERT_TRUE(buddy);
  HWND ud = CreateUpDownControl(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 0, 0, 16, 20, parent_, 4,
                                nullptr, buddy, 1500, 0, 998);
  ASSERT_TRUE(ud);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(ud, UDM_GETBUDDY, 0, 0)), buddy);
  char text[32] = {};
  GetWindowTextA(buddy, text, sizeof text);
  EXPECT_STREQ(text, "998");
  // Aligned to the buddy's right; the buddy made room.
  RECT br, ur;
  GetWindowRect(buddy, &br);
  GetWindowRect(ud, &ur);
  EXPECT_EQ(ur.left, br.right);
  EXPECT_EQ(SendMessageA(ud, UDM_GETRANGE, 0, 0), MAKELONG(1500, 0));
  drv::Click(drv::ClientPoint(ud, 8, 3));  // the up arrow
  drv::Click(drv::ClientPoint(ud, 8, 3));
  drv::Click(drv::ClientPoint(ud, 8, 3));
  drv::Pump();
  GetWindowTextA(buddy, text, sizeof text);
  EXPECT_STREQ(text, "1,001");
  EXPECT_EQ(LOWORD(SendMessageA(ud, UDM_GETPOS, 0, 0)), 1001);
  std::vector<int> seen;
  for (const auto& e : cc1test::g_events)
    if (e.code == UDN_DELTAPOS) seen.push_back(e.value);
  EXPECT_EQ(seen, (std::vector<int>{998, 999, 1000}));
  EXPECT_EQ(Codes(WM_VSCROLL), (std::vector<UINT>{SB_THUMBPOSITION, SB_ENDSCROLL, SB_THUMBPOSITION, SB_ENDSCROLL,
                                                  SB_THUMBPOSITION, SB_ENDSCROLL}));
  // The parent may change the step or refuse it.
  cc1test::g_onNotify = [](NMHDR* n) -> LRESULT {
    auto* ud = reinterpret_cast<NMUPDOWN*>(n);
    if (ud->iDelta < 0) return TRUE;
    ud->iDelta = 10;
    return 0;
  };
  drv::Click(drv::ClientPoint(ud, 8, 16));  // down: refused
  drv::Click(drv::ClientPoint(ud, 8, 3));   // up by 10
  drv::Pump();
  EXPECT_EQ(LOWORD(SendMessageA(ud, UDM_GETPOS, 0, 0)), 1011);
  // Typing into the buddy is read back; hex base.
  SetWindowTextA(buddy, "20");
  EXPECT_EQ(LOWORD(SendMessageA(ud, UDM_GETPOS, 0, 0)), 20);
  SendMessageA(ud, UDM_SETBASE, 16, 0);
  GetWindowTextA(buddy, text, sizeof text);
  EXPECT_STREQ(text, "0x0014");
}

TEST_F(Controls, UpDownWrapsAndDefaultsToAReversedRange) {
  HWND ud = Make(UPDOWN_CLASSA, UDS_WRAP, 0, 0, 16, 30, 4);
  EXPECT_EQ(SendMessageA(ud, UDM_GETRANGE, 0, 0), MAKELONG(0, 100));  // upper 0, lower 100
  SendMessageA(ud, UDM_SETRANGE32, 0, 3);
  SendMessageA(ud, UDM_SETPOS, 0, MAKELONG(3, 0));
  SendMessageA(ud, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(LOWORD(SendMessageA(ud, UDM_GETPOS, 0, 0)), 0);  // wrapped
  SendMessageA(ud, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(LOWORD(SendMessageA(ud, UDM_GETPOS, 0, 0)), 3);
}

}  // namespace

namespace {

// A 32-bit range that ends at the int limit: a step past it stops there (wraps with UDS_WRAP).
TEST_F(Controls, UpDownStepsStopAtTheIntLimit) {
  HWND ud = Make(UPDOWN_CLASSA, 0, 10, 10, 16, 30, 4);
  ASSERT_TRUE(ud);
  SendMessageA(ud, UDM_SETRANGE32, 0x7FFFFFFE, 0x7FFFFFFF);
  for (int i = 0; i < 3; ++i) drv::Click(drv::ClientPoint(ud, 8, 3));
  drv::Pump();
  std::vector<int> seen;
  for (const auto& e : cc1test::g_events)
    if (e.code == UDN_DELTAPOS) seen.push_back(e.value);
  EXPECT_EQ(seen, (std::vector<int>{0x7FFFFFFE, 0x7FFFFFFF, 0x7FFFFFFF}));
  SetWindowLongA(ud, GWL_STYLE, GetWindowLongA(ud, GWL_STYLE) | UDS_WRAP);
  cc1test::g_events.clear();
  drv::Click(drv::ClientPoint(ud, 8, 3));
  drv::Click(drv::ClientPoint(ud, 8, 3));
  drv::Pump();
  seen.clear();
  for (const auto& e : cc1test::g_events)
    if (e.code == UDN_DELTAPOS) seen.push_back(e.value);
  EXPECT_EQ(seen, (std::vector<int>{0x7FFFFFFF, 0x7FFFFFFE}));
}

}  // namespace
