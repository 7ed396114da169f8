// Tests of the common controls as a whole: their classes at load, snapshots, a control its parent
// destroys.
#include "commctl1_fixture.h"

namespace {

using cc1test::Controls;

// Checks the controls from outside, through window messages and simulated input. One test looks up
// the classes, one fills a parent window with configured controls and takes a picture of it, and
// the last runs a table of cases against a parent that destroys its control from inside a
// notification. In that table each case builds a control with make and provokes it with act; the
// loop then checks that the control is gone. Timers there run on the virtual clock, so time passes
// through Advance and not by waiting.
TEST(CommonControls, ClassesAreThereAtLoad) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
  EXPECT_TRUE(InitCommonControlsEx(&icc));
  // The first field is the structure's size, and 3 cannot match it, so the call has to fail.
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
  // Each entry gives picture index, command, state and style. Save has state 0 and so is disabled.
  // The separators bound the check group of Cut and Copy, in which Cut starts out pressed.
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
  // These are the right edges of the parts: 0 to 250, 250 to 350, and from 350 to the end of the
  // bar, which is what -1 stands for.
  int edges[] = {250, 350, -1};
  SendMessageA(sb, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges));
  SendMessageA(sb, SB_SETTEXT, 1, reinterpret_cast<LPARAM>("Ln 12, Col 4"));
  // The low byte is the part index, with the drawing style added above it. The leading tab centres
  // the text in its part.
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
  // ParentProc paints the window text of children of its own class, so such a child can serve as a
  // plain text field for the up-down control.
  HWND buddy = Make("Cc1Parent", WS_BORDER, 330, 50, 70, 22, 6, "7");
  CreateUpDownControl(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 0, 0, 16, 22, parent_, 7, nullptr,
                      buddy, 99, 0, 7);
  HWND pb2 = Make(PROGRESS_CLASSA, PBS_SMOOTH, 330, 90, 120, 16, 8);
  SendMessageA(pb2, PBM_SETPOS, 70, 0);
  pf::uidriver::Pump();
  pftest::TempDir dir;
  std::string path = dir.host("controls.png");
  ASSERT_TRUE(pf::user::SnapshotWindow(parent_, path));
  // The variable's value is the path of a second picture to keep. Its result is not checked, so it
  // cannot fail the test.
  if (const char* keep = getenv("PF_KEEP_SNAPSHOT_CC1")) pf::user::SnapshotWindow(parent_, keep);
}

}  // namespace

namespace {

namespace drv = pf::uidriver;

// A parent that destroys the control that tells it anything: the control's procedure must not
// touch its state once the notification returns (run under the address sanitizer).
LRESULT CALLBACK DestroyingParent(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  HWND from = nullptr;
  if (m == WM_NOTIFY) from = reinterpret_cast<NMHDR*>(lp)->hwndFrom;
  if (m == WM_COMMAND || m == WM_HSCROLL || m == WM_VSCROLL) from = reinterpret_cast<HWND>(lp);
  // Only a live direct child is destroyed. Messages without a sending window, such as menu
  // commands, carry a null handle and go on to DefWindowProcA.
  if (from && from != h && IsWindow(from) && GetParent(from) == h) {
    DestroyWindow(from);
    return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

// Builds the smallest clip the animation control accepts here: 3 frames of 32 x 24, 100 ms each.
// The header is 14 values of 4 bytes, 56 in all, with the frame count at byte 16 and the size at
// 32 and 36, where ParseAvi reads them. With its names and size the list is 68 bytes, and the
// whole clip 88.
std::string TinyClip() {
  auto put = [](std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  std::string avih;
  put(avih, 100000);
  for (int i = 0; i < 3; ++i) put(avih, 0);
  put(avih, 3);
  for (int i = 0; i < 3; ++i) put(avih, 0);
  put(avih, 32);
  put(avih, 24);
  for (int i = 0; i < 4; ++i) put(avih, 0);
  std::string hdrl = "hdrlavih";
  put(hdrl, static_cast<uint32_t>(avih.size()));
  hdrl += avih;
  std::string body = "AVI LIST";
  put(body, static_cast<uint32_t>(hdrl.size()));
  std::string riff = "RIFF";
  put(riff, static_cast<uint32_t>(body.size() + hdrl.size()));
  return riff + body + hdrl;
}

TEST(CommonControls, AControlDestroyedByItsParentsAnswerIsLeftAlone) {
  ASSERT_TRUE(pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart));
  InitCommonControls();
  WNDCLASSA wc{};
  wc.lpfnWndProc = DestroyingParent;
  wc.lpszClassName = "Cc1Destroys";
  ASSERT_TRUE(RegisterClassA(&wc));
  pftest::TempDir dir;
  dir.write("clip.avi", TinyClip());
  // make must not cause a notification itself, or the parent would destroy the control before act
  // gets to use it.
  struct Case {
    const char* name;
    std::function<HWND(HWND)> make;         // the control, in the parent
    std::function<void(HWND)> act;          // what the user or program does to it
  };
  auto child = [](HWND p, const char* cls, DWORD style, int w, int h) {
    return CreateWindowExA(0, cls, nullptr, WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, p,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(5)), nullptr, nullptr);
  };
  const Case cases[] = {
      {"toolbar click",
       [&](HWND p) {
         HWND t = child(p, TOOLBARCLASSNAMEA, CCS_NORESIZE, 200, 30);
         // A tool bar made with CreateWindowExA has to learn the size of TBBUTTON before buttons
         // are added.
         SendMessageA(t, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
         TBBUTTON b{0, 11, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0};
         SendMessageA(t, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&b));
         return t;
       },
       [](HWND t) { drv::Click(drv::ClientPoint(t, 8, 8)); }},
      {"up-down click", [&](HWND p) { return child(p, UPDOWN_CLASSA, 0, 16, 30); },
       [](HWND u) { drv::Click(drv::ClientPoint(u, 8, 3)); }},
      {"up-down key",
       [&](HWND p) { return child(p, UPDOWN_CLASSA, UDS_ARROWKEYS, 16, 30); },
       [](HWND u) {
         SetFocus(u);
         drv::Key(VK_UP);
       }},
      {"track bar click", [&](HWND p) { return child(p, TRACKBAR_CLASSA, 0, 200, 40); },
       [](HWND t) { drv::Click(drv::ClientPoint(t, 150, 20)); }},
      {"track bar key",
       [&](HWND p) { return child(p, TRACKBAR_CLASSA, 0, 200, 40); },
       [](HWND t) {
         SetFocus(t);
         drv::Key(VK_RIGHT);
       }},
      {"tab click",
       [&](HWND p) {
         HWND t = child(p, WC_TABCONTROLA, 0, 300, 100);
         for (int i = 0; i < 2; ++i) {
           TCITEMA it{};
           it.mask = TCIF_TEXT;
           it.pszText = const_cast<char*>(i ? "Second" : "First");
           SendMessageA(t, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
         }
         return t;
       },
       [](HWND t) {
         RECT r{};
         // Asking for the second tab's rectangle keeps the click on target whatever width the font
         // gives the tabs.
         SendMessageA(t, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
         drv::Click(drv::ClientPoint(t, (r.left + r.right) / 2, (r.top + r.bottom) / 2));
       }},
      {"tab key",
       [&](HWND p) {
         HWND t = child(p, WC_TABCONTROLA, 0, 300, 100);
         for (int i = 0; i < 2; ++i) {
           TCITEMA it{};
           it.mask = TCIF_TEXT;
           it.pszText = const_cast<char*>("Tab");
           SendMessageA(t, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
         }
         return t;
       },
       [](HWND t) {
         // Keys go to the window with the focus. Two tabs are needed so that the right arrow has
         // somewhere to move the selection.
         SetFocus(t);
         drv::Key(VK_RIGHT);
       }},
      {"status bar click", [&](HWND p) { return child(p, STATUSCLASSNAMEA, 0, 200, 20); },
       [](HWND s) { drv::Click(drv::ClientPoint(s, 20, 5)); }},
      {"hot key typed", [&](HWND p) { return child(p, HOTKEY_CLASSA, 0, 150, 22); },
       [](HWND k) {
         SetFocus(k);
         drv::Key('K', drv::kCtrl);
       }},
      {"animation played",
       [&](HWND p) {
         // Without ACS_AUTOPLAY opening sends nothing. Play later reports ACN_START in the middle
         // of its work, so the window is destroyed while Play still has to use its state.
         HWND a = child(p, ANIMATE_CLASSA, 0, 100, 100);
         (void)Animate_Open(a, dir.win("clip.avi").c_str());
         return a;
       },
       [](HWND a) {
         (void)Animate_Play(a, 0, -1, 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND parent = CreateWindowExA(0, "Cc1Destroys", "p", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 400, 300,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(parent);
    drv::Pump();
    HWND ctl = c.make(parent);
    ASSERT_TRUE(ctl);
    drv::Pump();
    c.act(ctl);
    drv::Pump();
    // Half a second is longer than the clip's three frames of 100 ms, so a timer that outlived its
    // control would get the chance to fire.
    drv::Advance(500);
    // This also proves that the control did notify its parent; without it, a case in which nothing
    // was sent would pass unnoticed.
    EXPECT_FALSE(IsWindow(ctl));
    DestroyWindow(parent);
    drv::Pump();
  }
  // A class can be unregistered only once its windows are gone, hence after the loop has destroyed
  // each parent.
  UnregisterClassA("Cc1Destroys", nullptr);
  pf::clock::UseReal();
}

}  // namespace
