// Tests of the tab control: refusable tab changes and multiline tabs wrapping into rows.
#include "commctl1_fixture.h"

namespace {

namespace drv = pf::uidriver;
using cc1test::Controls;

// Returns the index the control really used, which may differ from the one asked for. The lParam
// holds ten times the requested index, so a tab can later be recognised by its data.
int Insert(HWND tab, int at, const char* text) {
  TCITEMA it{};
  it.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
  it.pszText = const_cast<char*>(text);
  it.iImage = -1;
  it.lParam = at * 10;
  return static_cast<int>(SendMessageA(tab, TCM_INSERTITEM, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&it)));
}

TEST_F(Controls, TabChangeAsksThenReportsAndCanBeRefused) {
  HWND tab = Make(WC_TABCONTROLA, 0, 10, 10, 300, 200, 12);
  ASSERT_TRUE(tab);
  EXPECT_EQ(Insert(tab, 0, "First"), 0);
  EXPECT_EQ(Insert(tab, 1, "Second"), 1);
  // Index 9 is past the two existing tabs, so the control appends and answers 2.
  EXPECT_EQ(Insert(tab, 9, "Third"), 2);
  EXPECT_EQ(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0), 3);
  // The first tab inserted became the selection without being asked to.
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 0);
  char buf[32] = {};
  TCITEMA it{};
  it.mask = TCIF_TEXT | TCIF_PARAM;
  it.pszText = buf;
  it.cchTextMax = sizeof buf;
  ASSERT_TRUE(SendMessageA(tab, TCM_GETITEM, 1, reinterpret_cast<LPARAM>(&it)));
  EXPECT_STREQ(buf, "Second");
  EXPECT_EQ(it.lParam, 10);
  // Kept for the whole test: the click, the hit test and the display area check all use this
  // rectangle.
  RECT r1;
  ASSERT_TRUE(SendMessageA(tab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r1)));
  drv::Click(drv::ClientPoint(tab, (r1.left + r1.right) / 2, (r1.top + r1.bottom) / 2));
  drv::Pump();
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 1);
  std::vector<UINT> notes;
  // Filtering drops unrelated notifications but keeps the order, since the question must come
  // before the report.
  for (UINT c : Codes(WM_NOTIFY))
    if (c == TCN_SELCHANGING || c == TCN_SELCHANGE) notes.push_back(c);
  EXPECT_EQ(notes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
  EXPECT_EQ(cc1test::g_events.front().id, 12u);
  // Refused.
  cc1test::g_onNotify = [](NMHDR* n) -> LRESULT { return n->code == TCN_SELCHANGING; };
  // Emptied so that front() below is the first notification of the key press, not of the earlier
  // click.
  cc1test::g_events.clear();
  drv::Key(VK_RIGHT);
  drv::Pump();
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Codes(WM_NOTIFY).front(), static_cast<UINT>(TCN_KEYDOWN));
  cc1test::g_onNotify = nullptr;
  drv::Key(VK_RIGHT);
  drv::Pump();
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 2);
  // Hit test, adjust, set without notifying, delete.
  TCHITTESTINFO hi{{(r1.left + r1.right) / 2, (r1.top + r1.bottom) / 2}, 0};
  EXPECT_EQ(SendMessageA(tab, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hi)), 1);
  EXPECT_EQ(hi.flags, static_cast<UINT>(TCHT_ONITEM));
  // FALSE shrinks a window rectangle to the display area below the tabs; TRUE undoes it, bringing
  // the top back to 0.
  RECT area{0, 0, 300, 200};
  SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  EXPECT_GT(area.top, r1.bottom);
  SendMessageA(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
  EXPECT_EQ(area.top, 0);
  cc1test::g_events.clear();
  // The answer is the previous selection, tab 2, and a change made by message notifies nobody.
  EXPECT_EQ(SendMessageA(tab, TCM_SETCURSEL, 0, 0), 2);
  EXPECT_TRUE(Codes(WM_NOTIFY).empty());
  EXPECT_TRUE(SendMessageA(tab, TCM_DELETEITEM, 0, 0));
  // Deleting the selected tab leaves no selection rather than passing it to a neighbour.
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), -1);
  EXPECT_EQ(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0), 2);
}

TEST_F(Controls, MultilineTabsWrapIntoRows) {
  HWND tab = Make(WC_TABCONTROLA, TCS_MULTILINE | TCS_FIXEDWIDTH, 10, 10, 200, 150, 12);
  SendMessageA(tab, TCM_SETITEMSIZE, 0, MAKELPARAM(60, 20));
  for (int i = 0; i < 5; ++i) Insert(tab, i, "Tab");
  // Three 60-pixel tabs take 180 of the 200 pixels and a fourth would need 240, so five tabs make
  // rows of three and two.
  EXPECT_EQ(SendMessageA(tab, TCM_GETROWCOUNT, 0, 0), 2);
  RECT r3;
  SendMessageA(tab, TCM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r3));
  EXPECT_EQ(r3.right - r3.left, 60);
  // Tab 3 opens the second row: one row height of 20 plus 2 pixels.
  EXPECT_EQ(r3.top, 22);
}

}  // namespace
