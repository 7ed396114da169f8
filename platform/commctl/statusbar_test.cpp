// Tests of the status bar: parts, texts and placement.
#include "commctl1_fixture.h"

namespace {

using cc1test::Controls;

// Sends the messages in the order a program would, each step building on the state left by the one
// before.
TEST_F(Controls, StatusBarPartsTextsAndPlace) {
  HWND sb = CreateStatusWindowA(WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, "Ready", parent_, 9);
  ASSERT_TRUE(sb);
  RECT pc, wr;
  GetClientRect(parent_, &pc);
  GetWindowRect(sb, &wr);
  // Converts both corners of the rectangle from screen to parent client coordinates, so it can be
  // compared with pc.
  MapWindowPoints(nullptr, parent_, reinterpret_cast<POINT*>(&wr), 2);
  EXPECT_EQ(wr.bottom, pc.bottom);
  EXPECT_EQ(wr.right - wr.left, pc.right);
  char buf[64] = {};
  LRESULT info = SendMessageA(sb, SB_GETTEXT, 0, reinterpret_cast<LPARAM>(buf));
  EXPECT_STREQ(buf, "Ready");
  EXPECT_EQ(LOWORD(info), 5);
  int edges[] = {100, 200, -1};
  ASSERT_TRUE(SendMessageA(sb, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges)));
  EXPECT_EQ(SendMessageA(sb, SB_GETPARTS, 0, 0), 3);
  ASSERT_TRUE(SendMessageA(sb, SB_SETTEXT, 1 | SBT_POPOUT, reinterpret_cast<LPARAM>("Ln 1")));
  info = SendMessageA(sb, SB_GETTEXTLENGTH, 1, 0);
  EXPECT_EQ(LOWORD(info), 4);
  EXPECT_EQ(HIWORD(info), SBT_POPOUT);
  RECT r1, r2;
  ASSERT_TRUE(SendMessageA(sb, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&r1)));
  ASSERT_TRUE(SendMessageA(sb, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&r2)));
  EXPECT_EQ(r1.right, 200);
  // The last part starts after the gap between parts, at 202 rather than 200.
  EXPECT_GT(r2.left, r1.right);
  // Only parts 0 to 2 exist, so index 5 is refused.
  EXPECT_FALSE(SendMessageA(sb, SB_GETRECT, 5, reinterpret_cast<LPARAM>(&r1)));
  // Simple mode shows its own text and keeps the parts'.
  SendMessageA(sb, SB_SIMPLE, TRUE, 0);
  EXPECT_TRUE(SendMessageA(sb, SB_ISSIMPLE, 0, 0));
  SendMessageA(sb, SB_SETTEXT, SB_SIMPLEID, reinterpret_cast<LPARAM>("Menu help"));
  SendMessageA(sb, SB_GETTEXT, SB_SIMPLEID, reinterpret_cast<LPARAM>(buf));
  EXPECT_STREQ(buf, "Menu help");
  SendMessageA(sb, SB_SIMPLE, FALSE, 0);
  SendMessageA(sb, SB_GETTEXT, 1, reinterpret_cast<LPARAM>(buf));
  EXPECT_STREQ(buf, "Ln 1");
  // One code for each switch of simple mode; setting parts and texts adds none.
  EXPECT_EQ(Codes(WM_NOTIFY), (std::vector<UINT>{SBN_SIMPLEMODECHANGE, SBN_SIMPLEMODECHANGE}));
  // The parent grows; its WM_SIZE passed on puts the bar at the new bottom.
  SendMessageA(sb, SB_SETMINHEIGHT, 30, 0);
  // The minimum height alone has not moved the bar; the WM_SIZE sent below applies it together
  // with the parent's new size.
  SetWindowPos(parent_, nullptr, 0, 0, 600, 400, SWP_NOMOVE | SWP_NOZORDER);
  GetClientRect(parent_, &pc);
  // The bar measures its parent itself, so the size in lParam does not decide the result.
  SendMessageA(sb, WM_SIZE, 0, MAKELPARAM(pc.right, pc.bottom));
  GetWindowRect(sb, &wr);
  MapWindowPoints(nullptr, parent_, reinterpret_cast<POINT*>(&wr), 2);
  EXPECT_EQ(wr.bottom, pc.bottom);
  EXPECT_EQ(wr.right, pc.right);
  EXPECT_GE(wr.bottom - wr.top, 30);
}

}  // namespace
