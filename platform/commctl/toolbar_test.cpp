// Tests of the tool bar: button layout, clicks and checks, and tooltip texts from the parent.
#include "commctl1_fixture.h"

namespace {

namespace drv = pf::uidriver;
using cc1test::Controls;

// Each test builds the same six-entry bar with MakeBar, drives it by messages or by the simulated
// mouse, and then checks message results, window state or the events recorded in
// cc1test::g_events. Two numberings are in play: commands 101 to 105 name the buttons, while
// positions 0 to 5 also count the separator at 2, so command 103 sits at position 3. Input is
// queued, so a test pumps messages before it looks at the outcome of a click or move.
class Toolbar : public Controls {
 protected:
  HWND MakeBar(DWORD style = 0) {
    TBBUTTON b[] = {
        {STD_FILENEW, 101, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
        {STD_FILEOPEN, 102, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
        {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, {}, 0, 0},
        {STD_CUT, 103, TBSTATE_ENABLED, TBSTYLE_CHECKGROUP, {}, 0, 0},
        {STD_COPY, 104, TBSTATE_ENABLED, TBSTYLE_CHECKGROUP, {}, 0, 0},
        {STD_PASTE, 105, TBSTATE_ENABLED, TBSTYLE_CHECK, {}, 0, 0},
    };
    // The 6 must match the number of entries in b, separator included. The style argument is added
    // to WS_VISIBLE, which is how the tooltip tests turn on TBSTYLE_TOOLTIPS.
    return CreateToolbarEx(parent_, WS_VISIBLE | style, 7, 15, HINST_COMMCTRL, IDB_STD_SMALL_COLOR, b, 6, 0, 0, 16,
                           16, sizeof(TBBUTTON));
  }
  POINT Centre(HWND bar, int index) {
    RECT r;
    // Takes a position, not a command id; the rectangle comes back in the bar's client
    // coordinates.
    SendMessageA(bar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return drv::ClientPoint(bar, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
};

TEST_F(Toolbar, ButtonsLayOutAndAnswerTheirMessages) {
  HWND bar = MakeBar();
  ASSERT_TRUE(bar);
  EXPECT_EQ(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0), 6);
  // 4 and not 3, because the separator takes a position of its own.
  EXPECT_EQ(SendMessageA(bar, TB_COMMANDTOINDEX, 104, 0), 4);
  EXPECT_EQ(SendMessageA(bar, TB_COMMANDTOINDEX, 999, 0), -1);
  RECT r0, r2, r3;
  SendMessageA(bar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r0));
  SendMessageA(bar, TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r2));
  SendMessageA(bar, TB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r3));
  EXPECT_EQ(r0.left, 0);
  EXPECT_EQ(r2.right - r2.left, 8);  // a separator
  // Buttons are packed without gaps: the first checked button starts where the separator ends.
  EXPECT_EQ(r3.left, r2.right);
  // The bar spans the parent's width at its top.
  RECT wr, pc;
  GetWindowRect(bar, &wr);
  GetClientRect(parent_, &pc);
  // A client rectangle starts at 0, so pc.right is the parent's full client width.
  EXPECT_EQ(wr.right - wr.left, pc.right);
  EXPECT_GE(wr.bottom - wr.top, r0.bottom);
  // States.
  EXPECT_TRUE(SendMessageA(bar, TB_ENABLEBUTTON, 102, FALSE));
  EXPECT_FALSE(SendMessageA(bar, TB_ISBUTTONENABLED, 102, 0));
  EXPECT_TRUE(SendMessageA(bar, TB_PRESSBUTTON, 101, TRUE));
  EXPECT_TRUE(SendMessageA(bar, TB_ISBUTTONPRESSED, 101, 0));
  // Compared for equality, so a stray extra state bit would fail the test as well.
  EXPECT_EQ(SendMessageA(bar, TB_GETSTATE, 101, 0), TBSTATE_ENABLED | TBSTATE_PRESSED);
  // Replaces the whole state, which also clears the pressed bit set above.
  EXPECT_TRUE(SendMessageA(bar, TB_SETSTATE, 101, TBSTATE_ENABLED));
  EXPECT_EQ(SendMessageA(bar, TB_GETSTATE, 999, 0), -1);
  EXPECT_TRUE(SendMessageA(bar, TB_HIDEBUTTON, 101, TRUE));
  // A hidden button keeps its position but has no rectangle, and its neighbour at position 1 moves
  // to the left edge.
  EXPECT_FALSE(SendMessageA(bar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r0)));
  RECT moved;
  SendMessageA(bar, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&moved));
  EXPECT_EQ(moved.left, 0);
  // Insert, get, delete.
  TBBUTTON nb{STD_PRINT, 110, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0};
  // Inserts before position 1, so the new button is read back and deleted at that same position.
  EXPECT_TRUE(SendMessageA(bar, TB_INSERTBUTTON, 1, reinterpret_cast<LPARAM>(&nb)));
  TBBUTTON got{};
  EXPECT_TRUE(SendMessageA(bar, TB_GETBUTTON, 1, reinterpret_cast<LPARAM>(&got)));
  EXPECT_EQ(got.idCommand, 110);
  EXPECT_EQ(got.iBitmap, STD_PRINT);
  EXPECT_TRUE(SendMessageA(bar, TB_DELETEBUTTON, 1, 0));
  // Back to 6: the hidden button still counts.
  EXPECT_EQ(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0), 6);
  EXPECT_FALSE(SendMessageA(bar, TB_DELETEBUTTON, 40, 0));
  // An image list of the program's own.
  HIMAGELIST il = ImageList_Create(20, 20, ILC_COLOR24, 1, 1);
  SendMessageA(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(il));
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageA(bar, TB_GETIMAGELIST, 0, 0)), il);
  // The size must follow the 20-pixel images: at least 27 wide leaves 7 pixels around them.
  EXPECT_GE(LOWORD(SendMessageA(bar, TB_GETBUTTONSIZE, 0, 0)), 27);
  // Detach the list before destroying it, so that the bar is not left holding a dead handle.
  SendMessageA(bar, TB_SETIMAGELIST, 0, 0);
  ImageList_Destroy(il);
}

TEST_F(Toolbar, ClickSendsTheCommandAndChecksWork) {
  HWND bar = MakeBar();
  drv::Click(Centre(bar, 0));
  drv::Pump();
  // An assertion, since back() below must not run on an empty list.
  ASSERT_EQ(Codes(WM_COMMAND).size(), 1u);
  // The command is the last event recorded, so it comes after the two drag notifications that even
  // a plain click produces.
  EXPECT_EQ(cc1test::g_events.back().id, 101u);
  EXPECT_EQ(cc1test::g_events.back().from, bar);
  EXPECT_EQ(Codes(WM_NOTIFY), (std::vector<UINT>{TBN_BEGINDRAG, TBN_ENDDRAG}));
  // A check group: one checked at a time, a second click keeps it.
  drv::Click(Centre(bar, 3));
  drv::Click(Centre(bar, 4));
  drv::Pump();
  EXPECT_FALSE(SendMessageA(bar, TB_ISBUTTONCHECKED, 103, 0));
  EXPECT_TRUE(SendMessageA(bar, TB_ISBUTTONCHECKED, 104, 0));
  // Clicking the checked member again must not leave the group with nothing checked.
  drv::Click(Centre(bar, 4));
  drv::Pump();
  EXPECT_TRUE(SendMessageA(bar, TB_ISBUTTONCHECKED, 104, 0));
  // A plain check button toggles.
  drv::Click(Centre(bar, 5));
  drv::Pump();
  EXPECT_TRUE(SendMessageA(bar, TB_ISBUTTONCHECKED, 105, 0));
  drv::Click(Centre(bar, 5));
  drv::Pump();
  EXPECT_FALSE(SendMessageA(bar, TB_ISBUTTONCHECKED, 105, 0));
  // TB_CHECKBUTTON within the group unchecks the others.
  SendMessageA(bar, TB_CHECKBUTTON, 103, TRUE);
  EXPECT_FALSE(SendMessageA(bar, TB_ISBUTTONCHECKED, 104, 0));
  // Released outside: no command. Disabled: nothing.
  cc1test::g_events.clear();
  // Pressed on the button but released over the parent, which abandons the click.
  drv::MouseDown(Centre(bar, 0));
  drv::MouseMove(drv::ClientPoint(parent_, 300, 200));
  drv::MouseUp(drv::ClientPoint(parent_, 300, 200));
  SendMessageA(bar, TB_ENABLEBUTTON, 102, FALSE);
  drv::Click(Centre(bar, 1));
  drv::Pump();
  // One check covers both the abandoned click and the click on the disabled button.
  EXPECT_TRUE(Codes(WM_COMMAND).empty());
}

TEST_F(Toolbar, TooltipsAskTheParentForText) {
  HWND bar = MakeBar(TBSTYLE_TOOLTIPS);
  HWND tips = reinterpret_cast<HWND>(SendMessageA(bar, TB_GETTOOLTIPS, 0, 0));
  ASSERT_TRUE(tips);
  std::vector<UINT_PTR> asked;
  cc1test::g_onNotify = [&](NMHDR* n) -> LRESULT {
    if (n->code == TTN_NEEDTEXT) {
      // For a bar's tool the id is the button's command, hence the 101 expected below.
      asked.push_back(n->idFrom);
      strcpy(reinterpret_cast<NMTTDISPINFOA*>(n)->szText, "New file");
    }
    return 0;
  };
  // Switched on before the move, so that the tip's delay is started and measured on the virtual
  // clock.
  pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart);
  drv::MouseMove(Centre(bar, 0));
  drv::Pump();
  // The default initial delay is the double-click time; 10 ms more carries the clock past it.
  drv::Advance(GetDoubleClickTime() + 10);
  EXPECT_EQ(asked, (std::vector<UINT_PTR>{101}));
  EXPECT_TRUE(IsWindowVisible(tips));
  pf::clock::UseReal();
}

// The bar's own tool tips go with it (their owner is the bar's top-level window, which lives on);
// tips handed to it by TB_SETTOOLTIPS stay their maker's.
TEST_F(Toolbar, ABarDestroysTheToolTipsItMadeAndOnlyThose) {
  HWND bar = MakeBar(TBSTYLE_TOOLTIPS);
  HWND tips = reinterpret_cast<HWND>(SendMessageA(bar, TB_GETTOOLTIPS, 0, 0));
  ASSERT_TRUE(tips);
  // No message is needed in between: the tips must be gone by the time DestroyWindow returns.
  DestroyWindow(bar);
  EXPECT_FALSE(IsWindow(tips));

  // Owned by parent_, not by the bar, so its life does not hang on the bar's window.
  HWND given = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, parent_, nullptr, nullptr, nullptr);
  ASSERT_TRUE(given);
  HWND plain = MakeBar();
  SendMessageA(plain, TB_SETTOOLTIPS, reinterpret_cast<WPARAM>(given), 0);
  DestroyWindow(plain);
  EXPECT_TRUE(IsWindow(given));
  DestroyWindow(given);
}

}  // namespace
