// Tests of the trackbar: keys and mouse reported as scroll codes, ranges near the int limits.
#include "commctl1_fixture.h"

namespace {

namespace drv = pf::uidriver;
using cc1test::Controls;

// The steps share one control and build on each other: each phase starts from the position the one
// before it left, so order and expected positions change together.
TEST_F(Controls, TrackbarKeysAndMouseReportScrollCodes) {
  HWND tb = Make(TRACKBAR_CLASSA, TBS_AUTOTICKS, 10, 10, 220, 40, 8);
  ASSERT_TRUE(tb);
  SendMessageA(tb, TBM_SETRANGE, TRUE, MAKELONG(0, 20));
  SendMessageA(tb, TBM_SETTICFREQ, 5, 0);
  EXPECT_EQ(SendMessageA(tb, TBM_GETNUMTICS, 0, 0), 5);  // 0, 5, 10, 15, 20
  // The setters return the size they replace, so 20 and 1 are the values in force before any was
  // set.
  EXPECT_EQ(SendMessageA(tb, TBM_SETPAGESIZE, 0, 4), 20);
  EXPECT_EQ(SendMessageA(tb, TBM_SETLINESIZE, 0, 2), 1);
  SendMessageA(tb, TBM_SETPOS, TRUE, 30);
  EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 20);  // clamped
  SendMessageA(tb, TBM_SETPOS, TRUE, 10);
  SetFocus(tb);
  struct Case {
    BYTE key;
    UINT code;
    int pos;
  };
  // The cases chain from 10 with a line of 2 and a page of 4: to 12, back to 10, to 14, back to
  // 10, then the ends 20 and 0.
  const Case cases[] = {{VK_RIGHT, TB_LINEDOWN, 12}, {VK_LEFT, TB_LINEUP, 10}, {VK_NEXT, TB_PAGEDOWN, 14},
                        {VK_PRIOR, TB_PAGEUP, 10},   {VK_END, TB_BOTTOM, 20},  {VK_HOME, TB_TOP, 0}};
  for (const Case& k : cases) {
    cc1test::g_events.clear();
    drv::Key(k.key);
    drv::Pump();
    EXPECT_EQ(Codes(WM_HSCROLL), (std::vector<UINT>{k.code, TB_ENDTRACK})) << int(k.key);
    EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), k.pos) << int(k.key);
  }
  // Dragging the thumb to the channel's end.
  RECT thumb, channel;
  SendMessageA(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  SendMessageA(tb, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  cc1test::g_events.clear();
  int y = (thumb.top + thumb.bottom) / 2;
  drv::Drag(drv::ClientPoint(tb, (thumb.left + thumb.right) / 2, y), drv::ClientPoint(tb, channel.right, y));
  drv::Pump();
  EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 20);
  std::vector<UINT> codes = Codes(WM_HSCROLL);
  // An assert, because codes.size() - 2 below would wrap round on an empty list; the shortest good
  // sequence is track, position, end.
  ASSERT_GE(codes.size(), 3u);
  EXPECT_EQ(codes.front(), static_cast<UINT>(TB_THUMBTRACK));
  EXPECT_EQ(codes[codes.size() - 2], static_cast<UINT>(TB_THUMBPOSITION));
  EXPECT_EQ(codes.back(), static_cast<UINT>(TB_ENDTRACK));
  EXPECT_EQ(cc1test::g_events.back().from, tb);
  // A click in the channel left of the thumb pages.
  cc1test::g_events.clear();
  // The drag left the position at 20, so one page of 4 to the left gives 16.
  drv::Click(drv::ClientPoint(tb, channel.left + 2, y));
  drv::Pump();
  EXPECT_EQ(Codes(WM_HSCROLL), (std::vector<UINT>{TB_PAGEUP, TB_ENDTRACK}));
  EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 16);
  // Selection and ticks.
  SendMessageA(tb, TBM_SETSEL, TRUE, MAKELONG(2, 8));
  EXPECT_EQ(SendMessageA(tb, TBM_GETSELSTART, 0, 0), 2);
  EXPECT_EQ(SendMessageA(tb, TBM_GETSELEND, 0, 0), 8);
  HWND vert = Make(TRACKBAR_CLASSA, TBS_VERT, 300, 10, 40, 200, 9);
  SetFocus(vert);
  cc1test::g_events.clear();
  drv::Key(VK_DOWN);
  drv::Pump();
  EXPECT_EQ(Codes(WM_VSCROLL), (std::vector<UINT>{TB_LINEDOWN, TB_ENDTRACK}));
}

}  // namespace

namespace {

// Ranges that span most of the int values: ticks, steps and the thumb's place are reckoned
// without overflow, and automatic ticks stay a list that paints.
TEST_F(Controls, TrackbarRangesNearTheIntLimits) {
  HWND tb = Make(TRACKBAR_CLASSA, TBS_AUTOTICKS, 10, 10, 220, 40, 8);
  ASSERT_TRUE(tb);
  // The ends are set one by one since TBM_SETRANGE packs them into 16 bits each. The lowest int is
  // written as a subtraction because 0x80000000 is an unsigned literal.
  SendMessageA(tb, TBM_SETRANGEMIN, FALSE, -0x7FFFFFFF - 1);
  SendMessageA(tb, TBM_SETRANGEMAX, FALSE, 0x7FFFFFFF);
  SendMessageA(tb, TBM_SETTICFREQ, 3, 0);
  SendMessageA(tb, TBM_SETPAGESIZE, 0, 0x7FFFFFFF);
  SendMessageA(tb, TBM_SETPOS, TRUE, 0x7FFFFFF0);
  // About 1.4 billion ticks would fit this range at a spacing of 3, so the count must be held to a
  // bound.
  EXPECT_LE(SendMessageA(tb, TBM_GETNUMTICS, 0, 0), 65536 + 2);
  InvalidateRect(tb, nullptr, TRUE);
  UpdateWindow(tb);
  SetFocus(tb);
  drv::Key(VK_NEXT);
  drv::Pump();
  EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 0x7FFFFFFF);
  // Pages of 0x7FFFFFFF lead from the maximum to 0, then to -0x7FFFFFFF, and the third is cut off
  // at the lowest int, one further down.
  for (int i = 0; i < 3; ++i) drv::Key(VK_PRIOR);
  drv::Pump();
  EXPECT_EQ(static_cast<int>(SendMessageA(tb, TBM_GETPOS, 0, 0)), -0x7FFFFFFF - 1);
  RECT thumb{};
  SendMessageA(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  EXPECT_LT(thumb.left, 20) << "at the channel's start";
}

}  // namespace
