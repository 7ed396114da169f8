// The "ScrollBar" control: values through SBM_* and the scroll-bar functions, mouse and keys
// through the test driver, and a snapshot of lists, combo boxes and scroll bars.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pfi/clock.h"
#include "pfi/paint.h"
#include "pfi/scrollbar_engine.h"
#include "listbox_fixture.h"
#include "pfi/uidriver.h"
#include "pfi/window.h"
#include "pftest.h"

namespace ui = pf::uidriver;

namespace scrollbarctl_test {

// One scroll message as the parent received it, unpacked from wParam and lParam.
struct Scroll {
  UINT msg;
  int code, pos;
  HWND from;
};
// The recordings are globals because a window procedure cannot reach the fixture object. SetUp
// therefore has to reset them for each test.
std::vector<Scroll> g_scrolls;
std::function<void(const Scroll&)> g_onScroll;
std::vector<HWND> g_ctlColor;
HBRUSH g_trackBrush = nullptr;

LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_VSCROLL:
    case WM_HSCROLL: {
      // The position travels in 16 bits and is sign-extended here, so a negative one stays
      // negative.
      Scroll s{m, LOWORD(wp), static_cast<short>(HIWORD(wp)), reinterpret_cast<HWND>(lp)};
      g_scrolls.push_back(s);
      // The message is recorded before the hook runs, so anything the hook sets off is appended
      // after it and the order in g_scrolls holds.
      if (g_onScroll) g_onScroll(s);
      return 0;
    }
    case WM_CTLCOLORSCROLLBAR:
      g_ctlColor.push_back(reinterpret_cast<HWND>(lp));
      // With no brush set, the message falls through to the default handling, so only the snapshot
      // test sees a coloured track.
      if (g_trackBrush) return reinterpret_cast<LRESULT>(g_trackBrush);
      break;
  }
  return DefWindowProcA(h, m, wp, lp);
}

std::vector<int> Codes() {
  std::vector<int> c;
  for (auto& s : g_scrolls) c.push_back(s.code);
  return c;
}

class ScrollBarControl : public lbtest::ParentFixture {
 protected:
  void SetUp() override {
    // The parent is made first and the recordings are cleared afterwards, which drops anything it
    // received during creation.
    MakeParent("SbCtlParent", ParentProc, "Bars", 30, 30, 420, 300);
    g_scrolls.clear();
    g_onScroll = nullptr;
    g_ctlColor.clear();
    g_trackBrush = nullptr;
  }
  void TearDown() override {
    // The base teardown runs before the brush is deleted, so a paint it may cause still gets a
    // live brush.
    ParentFixture::TearDown();
    g_onScroll = nullptr;
    if (g_trackBrush) DeleteObject(g_trackBrush);
    g_trackBrush = nullptr;
  }
  HWND Make(const char* cls, DWORD style, int x, int y, int w, int h, int id = 5, const char* text = "") {
    // For a child window the menu argument carries the control's id, hence the cast through an
    // integer.
    HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent_,
                             reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
    EXPECT_TRUE(c);
    return c;
  }
};

TEST_F(ScrollBarControl, ValuesThroughMessagesAndFunctions) {
  HWND sb = Make("ScrollBar", SBS_VERT, 10, 10, 16, 200);
  int lo = -1, hi = -1;
  EXPECT_TRUE(GetScrollRange(sb, SB_CTL, &lo, &hi));
  EXPECT_EQ(0, lo);
  EXPECT_EQ(0, hi);  // a control starts without a range
  // Returns the position before the call, 0, and then the position is pulled up to the new minimum
  // of 10.
  EXPECT_EQ(0, SendMessageA(sb, SBM_SETRANGE, 10, 60));
  EXPECT_EQ(10, SendMessageA(sb, SBM_GETPOS, 0, 0));  // clamped into the range
  // SetScrollPos also answers with the previous position, here the clamped 10.
  EXPECT_EQ(10, SetScrollPos(sb, SB_CTL, 30, TRUE));
  EXPECT_EQ(30, GetScrollPos(sb, SB_CTL));
  SCROLLINFO si{sizeof si, SIF_PAGE | SIF_POS, 0, 0, 11, 99, 0};
  EXPECT_EQ(50, SetScrollInfo(sb, SB_CTL, &si, TRUE));  // the last page starts at 60 - 11 + 1
  SCROLLINFO out{sizeof out, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(sb, SB_CTL, &out));
  EXPECT_EQ(10, out.nMin);
  EXPECT_EQ(60, out.nMax);
  EXPECT_EQ(11u, out.nPage);
  EXPECT_EQ(50, out.nPos);
  SendMessageA(sb, SBM_GETRANGE, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  EXPECT_EQ(10, lo);
  EXPECT_EQ(60, hi);
  EXPECT_TRUE(EnableScrollBar(sb, SB_CTL, ESB_DISABLE_UP));
  // The arrow was already disabled by the call above, so the control reports no change.
  EXPECT_FALSE(SendMessageA(sb, SBM_ENABLE_ARROWS, ESB_DISABLE_UP, 0));  // no change
  // SIF_DISABLENOSCROLL with nothing to scroll disables the control's arrows.
  SCROLLINFO none{sizeof none, SIF_RANGE | SIF_DISABLENOSCROLL, 0, 0, 0, 0, 0};
  // The range becomes 0..0, which leaves no position above the minimum. Both arrows go off,
  // replacing the single ESB_DISABLE_UP set before.
  SetScrollInfo(sb, SB_CTL, &none, TRUE);
  pf::user::scroll::Bar b;
  ASSERT_TRUE(pf::user::scroll::GetBar(sb, SB_CTL, &b));
  EXPECT_EQ(static_cast<UINT>(ESB_DISABLE_BOTH), b.disabled);
  // Window bars and the control's values are apart.
  EXPECT_EQ(0, GetScrollPos(parent_, SB_VERT));
}

TEST_F(ScrollBarControl, MouseAndKeysSendScrollMessagesWithTheControl) {
  HWND sb = Make("ScrollBar", SBS_HORZ | WS_TABSTOP, 20, 20, 200, 16);
  SetScrollRange(sb, SB_CTL, 0, 100, FALSE);
  SetScrollPos(sb, SB_CTL, 50, TRUE);
  // Both points lie 4 pixels in from an end of the 200 pixel bar, inside the arrow buttons.
  POINT left = ui::ClientPoint(sb, 4, 8), right = ui::ClientPoint(sb, 196, 8);
  ui::Click(left);
  ui::Pump();
  // Moves the test clock on by a second, so that the two clicks are well apart in time.
  pf::clock::Advance(1000);
  ui::Click(right);
  ui::Pump();
  EXPECT_EQ((std::vector<int>{SB_LINELEFT, SB_ENDSCROLL, SB_LINERIGHT, SB_ENDSCROLL}), Codes());
  // The style decides the message: a horizontal bar sends WM_HSCROLL for each event, with its own
  // handle in lParam.
  for (auto& s : g_scrolls) {
    EXPECT_EQ(static_cast<UINT>(WM_HSCROLL), s.msg);
    EXPECT_EQ(sb, s.from);
  }
  EXPECT_EQ(sb, GetFocus());  // a tab stop takes the focus on a click
  g_scrolls.clear();
  for (BYTE vk : {VK_LEFT, VK_NEXT, VK_HOME, VK_END}) ui::Key(vk);
  ui::Pump();
  // Each key gives its code followed by SB_ENDSCROLL. The parent here does not set a position, so
  // the codes do not depend on where the thumb is.
  EXPECT_EQ((std::vector<int>{SB_LINELEFT, SB_ENDSCROLL, SB_PAGERIGHT, SB_ENDSCROLL, SB_TOP, SB_ENDSCROLL, SB_BOTTOM,
                              SB_ENDSCROLL}),
            Codes());
}

TEST_F(ScrollBarControl, TheThumbIsTrackedToTheEnd) {
  HWND sb = Make("ScrollBar", SBS_VERT, 10, 10, 16, 216);
  // Range 0..99 with page 10 makes 99 - 10 + 1 = 90 the last position, which is the value expected
  // at the end of the drag.
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
  SetScrollInfo(sb, SB_CTL, &si, TRUE);
  pf::user::scroll::Bar b;
  ASSERT_TRUE(pf::user::scroll::GetBar(sb, SB_CTL, &b));
  RECT c;
  GetClientRect(sb, &c);
  // The engine's own layout supplies the thumb's place, so the grab point stays right when the
  // system metrics change.
  auto l = pf::user::scroll::MakeLayout(c, true, b);
  POINT grab = ui::ClientPoint(sb, 8, l.thumb.top + 2);
  // The receiver follows the thumb, as programs do; each move comes after the last was seen.
  std::vector<POINT> moves{{grab.x, grab.y + 400}};
  size_t next = 0;
  // The drag is driven from inside the parent's message handling. The move by 50 gives the first
  // SB_THUMBTRACK, which injects the move by 400; the second finds no moves left and injects the
  // button release. That yields two track messages, SB_THUMBPOSITION and SB_ENDSCROLL: four in
  // all.
  g_onScroll = [&](const Scroll& s) {
    if (s.code == SB_THUMBTRACK) {
      // The engine only reports the thumb's position; the receiver has to store it for the bar to
      // keep it.
      SetScrollPos(sb, SB_CTL, s.pos, TRUE);
      if (next < moves.size()) pf::user::InjectMouse(WM_MOUSEMOVE, moves[next++]);
      else pf::user::InjectMouse(WM_LBUTTONUP, moves.back());
    }
  };
  ui::MouseMove(grab);
  ui::MouseDown(grab);
  ui::MouseMove(POINT{grab.x, grab.y + 50});
  ui::Pump();
  ASSERT_EQ(4u, g_scrolls.size());
  EXPECT_EQ(SB_THUMBTRACK, g_scrolls[0].code);
  // The move by 50 pixels must land strictly between the two ends, which shows that the position
  // follows the mouse in proportion.
  EXPECT_GT(g_scrolls[0].pos, 0);
  EXPECT_LT(g_scrolls[0].pos, 90);
  EXPECT_EQ(SB_THUMBTRACK, g_scrolls[1].code);
  // 400 pixels is far beyond the 216 pixel bar, so the position stops at the last one.
  EXPECT_EQ(90, g_scrolls[1].pos);
  EXPECT_EQ(SB_THUMBPOSITION, g_scrolls[g_scrolls.size() - 2].code);
  EXPECT_EQ(90, g_scrolls[g_scrolls.size() - 2].pos);
  EXPECT_EQ(SB_ENDSCROLL, g_scrolls.back().code);
  EXPECT_EQ(90, GetScrollPos(sb, SB_CTL));
  // The mouse capture must be released once the drag is over.
  EXPECT_EQ(nullptr, GetCapture());
}

TEST_F(ScrollBarControl, AlignedBarsTakeTheStandardThickness) {
  HWND top = Make("ScrollBar", SBS_HORZ | SBS_TOPALIGN, 10, 10, 200, 50);
  HWND right = Make("ScrollBar", SBS_VERT | SBS_RIGHTALIGN, 10, 10, 100, 120);
  RECT r;
  GetWindowRect(top, &r);
  EXPECT_EQ(GetSystemMetrics(SM_CYHSCROLL), r.bottom - r.top);
  GetWindowRect(right, &r);
  // Window rectangles are in screen coordinates, so the parent's client origin is needed to
  // compare them.
  POINT o{0, 0};
  ClientToScreen(parent_, &o);
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), r.right - r.left);
  // The bar was given x 10 and width 100; right alignment keeps its right edge at 10 + 100 = 110.
  EXPECT_EQ(o.x + 110, r.right);
}

TEST_F(ScrollBarControl, DraggingASizeGripSizesTheFramedWindow) {
  // The grip looks upwards for a window with a sizing frame, so the parent needs WS_THICKFRAME.
  // SWP_FRAMECHANGED makes the new frame count before the client area is measured.
  SetWindowLongA(parent_, GWL_STYLE, GetWindowLongA(parent_, GWL_STYLE) | WS_THICKFRAME);
  SetWindowPos(parent_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  ui::Pump();
  RECT client;
  GetClientRect(parent_, &client);
  int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
  HWND grip = Make("ScrollBar", SBS_SIZEGRIP, client.right - cx, client.bottom - cy, cx, cy);
  RECT before, g;
  GetWindowRect(parent_, &before);
  GetWindowRect(grip, &g);
  POINT from{(g.left + g.right) / 2, (g.top + g.bottom) / 2};
  ui::Drag(from, POINT{from.x + 30, from.y + 20});
  ui::Pump();
  RECT after;
  GetWindowRect(parent_, &after);
  // Only the bottom-right corner may move: the origin stays, and the size grows by exactly the 30
  // and 20 pixels dragged.
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.right - before.right, 30);
  EXPECT_EQ(after.bottom - before.bottom, 20);
}

// Lists, combo boxes and scroll bars together, painted through the GDI layer.
TEST_F(ScrollBarControl, SnapshotOfListsCombosAndBars) {
  // Set before any bar exists, so the first paint already gets this brush from ParentProc.
  g_trackBrush = CreateSolidBrush(RGB(200, 220, 255));
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  // Returns the handle it was given so that it can wrap Make in one expression.
  auto withFont = [&](HWND h) {
    SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    return h;
  };
  HWND list = withFont(Make("ListBox", WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_USETABSTOPS, 10, 10, 150, 120, 1));
  for (const char* s : {"Alpha\t1", "Beta\t2", "Gamma\t3", "Delta\t4", "Epsilon\t5", "Zeta\t6", "Eta\t7", "Theta\t8",
                        "Iota\t9", "Kappa\t10", "Lambda\t11"})
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessageA(list, LB_SETCURSEL, 2, 0);
  HWND multi = withFont(Make("ListBox", WS_BORDER | LBS_EXTENDEDSEL, 170, 10, 110, 120, 2));
  for (const char* s : {"one", "two", "three", "four", "five"}) SendMessageA(multi, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  // The first row is in wParam and the last in lParam, both counted from zero, so "two", "three"
  // and "four" are selected.
  SendMessageA(multi, LB_SELITEMRANGEEX, 1, 3);
  HWND combo = withFont(Make("ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL, 10, 150, 150, 120, 3));
  HWND edit = withFont(Make("ComboBox", CBS_DROPDOWN, 10, 185, 150, 120, 4));
  for (HWND cb : {combo, edit})
    for (const char* s : {"Debug", "Release", "Profile"}) SendMessageA(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessageA(combo, CB_SETCURSEL, 1, 0);
  SendMessageA(edit, CB_SETCURSEL, 0, 0);
  HWND hbar = Make("ScrollBar", SBS_HORZ, 170, 150, 200, 16, 6);
  SetScrollRange(hbar, SB_CTL, 0, 100, FALSE);
  SetScrollPos(hbar, SB_CTL, 30, TRUE);
  HWND vbar = Make("ScrollBar", SBS_VERT, 380, 10, 16, 200, 7);
  // With page 25 the last position is 99 - 25 + 1 = 75, so 50 is kept and leaves room on both
  // sides of the thumb.
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 99, 25, 50, 0};
  SetScrollInfo(vbar, SB_CTL, &si, TRUE);
  EnableScrollBar(vbar, SB_CTL, ESB_DISABLE_DOWN);
  Make("ScrollBar", SBS_SIZEGRIP, 380, 230, 16, 16, 8);
  SetFocus(list);
  ui::Pump();
  UpdateWindow(parent_);
  ui::Pump();
  EXPECT_FALSE(g_ctlColor.empty());  // each bar asked its parent for the track's brush
  std::string path = pftest::LayerHome() + "/lists-combos-bars.png";
  ASSERT_TRUE(pf::user::SnapshotWindow(parent_, path));
  // The track takes the parent's brush: a pixel between the thumb and the arrow shows it.
  HDC dc = GetDC(hbar);
  // At position 30 of 100, x 20 is past the left arrow but still before the thumb; y 8 is the
  // middle of the 16 pixel height.
  EXPECT_EQ(RGB(200, 220, 255), GetPixel(dc, 20, 8));
  ReleaseDC(hbar, dc);
  // The selected row of the list shows the highlight colour.
  RECT r;
  SendMessageA(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
  dc = GetDC(list);
  // Sampled 3 pixels from the right edge, where no item text reaches, and at half the row's
  // height.
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), GetPixel(dc, r.right - 3, (r.top + r.bottom) / 2));
  ReleaseDC(list, dc);
  // The drop-down list over the window, on the composed screen.
  SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
  ui::Pump();
  EXPECT_TRUE(pf::user::SnapshotScreen(pftest::LayerHome() + "/combo-dropped.png"));
  // When the variable is set, it names a directory that gets copies of both pictures.
  if (const char* keep = getenv("PF_KEEP_SNAPSHOTS")) {
    pf::user::SnapshotWindow(parent_, std::string(keep) + "/lists-combos-bars.png");
    pf::user::SnapshotScreen(std::string(keep) + "/combo-dropped.png");
  }
  // Closes the dropped list, so it is not left open when the fixture takes the parent down.
  SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
}

}  // namespace scrollbarctl_test
