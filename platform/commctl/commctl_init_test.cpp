#include "commctl1_fixture.h"

namespace {

using cc1test::Controls;

TEST(CommonControls, ClassesAreThereAtLoad) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
  EXPECT_TRUE(InitCommonControlsEx(&icc));
  INITCOMMONCONTROLSEX bad{3, ICC_WIN95_CLASSES};
  EXPECT_FALSE(InitCommonControlsEx(&bad));
  for (const char* cls : {TOOLBARCLASSNAMEA, STATUSCLASSNAMEA, TOOLTIPS_CLASSA, PROGRESS_CLASSA, UPDOWN_CLASSA,
                          TRACKBAR_CLASSA, HOTKEY_CLASSA, ANIMATE_CLASSA, WC_TABCONTROLA}) {
    WNDCLASSA wc;
    EXPECT_TRUE(GetClassInfoA(nullptr, cls, &wc)) << cls;
  }
}

TEST_F(Controls, SnapshotOfAWindowWithControls) {
  HWND bar = CreateToolbarEx(parent_, WS_VISIBLE | TBSTYLE_TOOLTIPS, 1, 15, HINST_COMMCTRL, IDB_STD_SMALL_COLOR,
                             nullptr, 0, 0, 0, 16, 16, sizeof(TBBUTTON));
  TBBUTTON b[] = {{STD_FILENEW, 11, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
                  {STD_FILEOPEN, 12, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
                  {STD_FILESAVE, 13, 0, TBSTYLE_BUTTON, {}, 0, 0},
                  {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, {}, 0, 0},
                  {STD_CUT, 14, TBSTATE_ENABLED | TBSTATE_CHECKED, TBSTYLE_CHECKGROUP, {}, 0, 0},
                  {STD_COPY, 15, TBSTATE_ENABLED, TBSTYLE_CHECKGROUP, {}, 0, 0},
                  {STD_PASTE, 16, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
                  {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, {}, 0, 0},
                  {STD_PRINT, 17, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
                  {STD_HELP, 18, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0}};
  SendMessageA(bar, TB_ADDBUTTONS, 10, reinterpret_cast<LPARAM>(b));
  HWND sb = CreateStatusWindowA(WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, "Ready", parent_, 2);
  int edges[] = {250, 350, -1};
  SendMessageA(sb, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges));
  SendMessageA(sb, SB_SETTEXT, 1, reinterpret_cast<LPARAM>("Ln 12, Col 4"));
  SendMessageA(sb, SB_SETTEXT, 2 | SBT_POPOUT, reinterpret_cast<LPARAM>("\tNUM"));
  HWND tab = Make(WC_TABCONTROLA, WS_CLIPSIBLINGS, 8, 40, 300, 180, 3);
  const char* names[] = {"General", "Layout", "Colours"};
  for (int i = 0; i < 3; ++i) {
    TCITEMA it{};
    it.mask = TCIF_TEXT;
    it.pszText = const_cast<char*>(names[i]);
    SendMessageA(tab, TCM_INSERTITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
  }
  SendMessageA(tab, TCM_SETCURSEL, 1, 0);
  HWND pb = Make(PROGRESS_CLASSA, 0, 24, 90, 200, 18, 4);
  SendMessageA(pb, PBM_SETPOS, 45, 0);
  HWND tb = Make(TRACKBAR_CLASSA, TBS_AUTOTICKS, 20, 130, 220, 34, 5);
  SendMessageA(tb, TBM_SETRANGE, TRUE, MAKELONG(0, 10));
  SendMessageA(tb, TBM_SETPOS, TRUE, 3);
  HWND buddy = Make("Cc1Parent", WS_BORDER, 330, 50, 70, 22, 6, "7");
  CreateUpDownControl(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 0, 0, 16, 22, parent_, 7, nullptr,
                      buddy, 99, 0, 7);
  HWND pb2 = Make(PROGRESS_CLASSA, PBS_SMOOTH, 330, 90, 120, 16, 8);
  SendMessageA(pb2, PBM_SETPOS, 70, 0);
  pf::uidriver::Pump();
  pftest::TempDir dir;
  std::string path = dir.host("controls.png");
  ASSERT_TRUE(pf::user::SnapshotWindow(parent_, path));
  if (const char* keep = getenv("PF_KEEP_SNAPSHOT_CC1")) pf::user::SnapshotWindow(parent_, keep);
}

}  // namespace
