// Tests of window scroll bars: clamping, hiding, arrow and page codes, thumb tracking and repeats.
#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "pfi/clock.h"
#include "pfi/scrollbar_engine.h"
#include "pfi/window.h"

// The file's helpers and tests keep their names to themselves.
namespace scrollbar_test {

namespace {

using pf::user::InjectMouse;

struct ScrollMsg {
  int code;
  int pos;
  LPARAM lp;
};

std::vector<ScrollMsg> g_vscroll;
std::function<void(int code, int pos)> g_onVScroll;

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_VSCROLL:
      g_vscroll.push_back({LOWORD(wp), static_cast<short>(HIWORD(wp)), lp});
      if (g_onVScroll) g_onVScroll(LOWORD(wp), static_cast<short>(HIWORD(wp)));
      return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

std::vector<int> Codes() {
  std::vector<int> c;
  for (auto& s : g_vscroll) c.push_back(s.code);
  return c;
}

class WindowScrollBars : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart));
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "SbTest";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
    ASSERT_NE(0, RegisterClassA(&wc));
    g_vscroll.clear();
    g_onVScroll = nullptr;
    hwnd = CreateWindowExA(0, "SbTest", "bars", WS_OVERLAPPED | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE, 100,
                           100, 200, 216, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hwnd);
    Pump();
  }
  void TearDown() override {
    ReleaseCapture();
    DestroyWindow(hwnd);
    Pump();
    UnregisterClassA("SbTest", nullptr);
    g_onVScroll = nullptr;
    pf::clock::UseReal();
  }
  // The vertical bar on the screen.
  RECT VBar() {
    RECT c;
    GetClientRect(hwnd, &c);
    POINT o{0, 0};
    ClientToScreen(hwnd, &o);
    return RECT{o.x + c.right, o.y, o.x + c.right + GetSystemMetrics(SM_CXVSCROLL), o.y + c.bottom};
  }
  void Click(POINT p) {
    InjectMouse(WM_MOUSEMOVE, p);
    InjectMouse(WM_LBUTTONDOWN, p);
    InjectMouse(WM_LBUTTONUP, p);
    Pump();
  }
  void SetInfo(int min, int max, UINT page, int pos, UINT extra = 0) {
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | extra, min, max, page, pos, 0};
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  }
  HWND hwnd = nullptr;
};

TEST_F(WindowScrollBars, ValuesAreClampedToRangeAndPage) {
  struct Case {
    int min, max;
    UINT page;
    int pos;
    int wantPos;
    UINT wantPage;
  } cases[] = {
      {0, 99, 10, 95, 90, 10},   // the last page starts at max - page + 1
      {0, 99, 0, 150, 99, 0},    // without a page the position reaches max
      {10, 20, 50, 0, 10, 11},   // a page larger than the range is cut to it
      {-5, 5, 1, -9, -5, 1},
  };
  for (const Case& c : cases) {
    SCROLLINFO si{sizeof si, SIF_ALL, c.min, c.max, c.page, c.pos, 0};
    EXPECT_EQ(c.wantPos, SetScrollInfo(hwnd, SB_VERT, &si, FALSE)) << c.min << ".." << c.max;
    SCROLLINFO out{sizeof out, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(hwnd, SB_VERT, &out));
    EXPECT_EQ(c.min, out.nMin);
    EXPECT_EQ(c.max, out.nMax);
    EXPECT_EQ(c.wantPage, out.nPage);
    EXPECT_EQ(c.wantPos, out.nPos);
    EXPECT_EQ(c.wantPos, out.nTrackPos);
  }
  SetScrollRange(hwnd, SB_VERT, 0, 50, FALSE);
  EXPECT_EQ(0, GetScrollPos(hwnd, SB_VERT));
  EXPECT_EQ(0, SetScrollPos(hwnd, SB_VERT, 30, TRUE));  // answers the previous position
  EXPECT_EQ(30, GetScrollPos(hwnd, SB_VERT));
  int lo = -1, hi = -1;
  EXPECT_TRUE(GetScrollRange(hwnd, SB_VERT, &lo, &hi));
  EXPECT_EQ(0, lo);
  EXPECT_EQ(50, hi);
  // A window starts with 0 .. 100 on both bars.
  EXPECT_TRUE(GetScrollRange(hwnd, SB_HORZ, &lo, &hi));
  EXPECT_EQ(100, hi);
}

TEST_F(WindowScrollBars, ARangeThatNoLongerScrollsHidesOrDisablesTheBar) {
  RECT before;
  GetClientRect(hwnd, &before);
  SetInfo(0, 9, 10, 0);  // everything fits: the bar goes and the client area grows
  EXPECT_FALSE(GetWindowLongA(hwnd, GWL_STYLE) & WS_VSCROLL);
  RECT after;
  GetClientRect(hwnd, &after);
  EXPECT_EQ(before.right + GetSystemMetrics(SM_CXVSCROLL), after.right);

  SetInfo(0, 99, 10, 0);  // scrolls again: back
  EXPECT_TRUE(GetWindowLongA(hwnd, GWL_STYLE) & WS_VSCROLL);
  GetClientRect(hwnd, &after);
  EXPECT_EQ(before.right, after.right);

  SetInfo(0, 9, 10, 0, SIF_DISABLENOSCROLL);  // kept, but disabled: a click does nothing
  EXPECT_TRUE(GetWindowLongA(hwnd, GWL_STYLE) & WS_VSCROLL);
  RECT bar = VBar();
  Click(POINT{bar.left + 8, bar.bottom - 4});
  EXPECT_TRUE(g_vscroll.empty());

  EXPECT_TRUE(ShowScrollBar(hwnd, SB_BOTH, FALSE));
  EXPECT_FALSE(GetWindowLongA(hwnd, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL));
  RECT none;
  GetClientRect(hwnd, &none);
  EXPECT_EQ(before.bottom + GetSystemMetrics(SM_CYHSCROLL), none.bottom);
}

TEST_F(WindowScrollBars, ArrowsAndPageAreasSendTheirCodes) {
  SetInfo(0, 99, 20, 40);
  RECT bar = VBar();
  Click(POINT{bar.left + 8, bar.top + 4});
  Click(POINT{bar.left + 8, bar.bottom - 4});
  EXPECT_EQ((std::vector<int>{SB_LINEUP, SB_ENDSCROLL, SB_LINEDOWN, SB_ENDSCROLL}), Codes());
  for (auto& s : g_vscroll) EXPECT_EQ(0, s.lp);  // window bars: no control handle
  g_vscroll.clear();

  pf::user::scroll::Bar b;
  ASSERT_TRUE(pf::user::scroll::GetBar(hwnd, SB_VERT, &b));
  auto l = pf::user::scroll::MakeLayout(bar, true, b);
  ASSERT_FALSE(IsRectEmpty(&l.thumb));
  Click(POINT{bar.left + 8, l.thumb.top - 2});
  Click(POINT{bar.left + 8, l.thumb.bottom + 2});
  EXPECT_EQ((std::vector<int>{SB_PAGEUP, SB_ENDSCROLL, SB_PAGEDOWN, SB_ENDSCROLL}), Codes());
  EXPECT_EQ(40, GetScrollPos(hwnd, SB_VERT));  // the receiver moves the bar, not the bar itself
  EXPECT_EQ(nullptr, GetCapture());

  // A disabled arrow does nothing; the other still works.
  g_vscroll.clear();
  EXPECT_TRUE(EnableScrollBar(hwnd, SB_VERT, ESB_DISABLE_DOWN));
  EXPECT_FALSE(EnableScrollBar(hwnd, SB_VERT, ESB_DISABLE_DOWN));  // nothing changed
  Click(POINT{bar.left + 8, bar.bottom - 4});
  Click(POINT{bar.left + 8, bar.top + 4});
  EXPECT_EQ((std::vector<int>{SB_LINEUP, SB_ENDSCROLL}), Codes());
}

TEST_F(WindowScrollBars, ThumbTrackingFollowsTheMouse) {
  SetInfo(0, 100, 0, 0);
  RECT bar = VBar();
  pf::user::scroll::Bar b;
  ASSERT_TRUE(pf::user::scroll::GetBar(hwnd, SB_VERT, &b));
  auto l = pf::user::scroll::MakeLayout(bar, true, b);
  int track = l.trackEnd - l.trackStart - (l.thumb.bottom - l.thumb.top);
  POINT grab{bar.left + 8, l.thumb.top + 3};
  std::vector<int> trackPos;
  // Moves in one go would be coalesced: each comes once the previous one was seen.
  std::vector<POINT> moves{{grab.x, grab.y + track + 50}};  // past the end: the last position
  size_t next = 0;
  g_onVScroll = [&](int code, int) {
    SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
    GetScrollInfo(hwnd, SB_VERT, &si);
    if (code != SB_THUMBTRACK) return;
    trackPos.push_back(si.nTrackPos);
    if (next < moves.size()) InjectMouse(WM_MOUSEMOVE, moves[next++]);
    else InjectMouse(WM_LBUTTONUP, moves.back());
  };
  InjectMouse(WM_MOUSEMOVE, grab);
  InjectMouse(WM_LBUTTONDOWN, grab);
  InjectMouse(WM_MOUSEMOVE, POINT{grab.x, grab.y + track / 2});
  Pump();
  ASSERT_EQ(4u, g_vscroll.size());
  EXPECT_EQ(SB_THUMBTRACK, g_vscroll[0].code);
  EXPECT_EQ(50, g_vscroll[0].pos);
  EXPECT_EQ(SB_THUMBTRACK, g_vscroll[1].code);
  EXPECT_EQ(100, g_vscroll[1].pos);
  EXPECT_EQ(SB_THUMBPOSITION, g_vscroll[2].code);
  EXPECT_EQ(100, g_vscroll[2].pos);
  EXPECT_EQ(SB_ENDSCROLL, g_vscroll[3].code);
  EXPECT_EQ((std::vector<int>{50, 100}), trackPos);
  EXPECT_EQ(0, GetScrollPos(hwnd, SB_VERT));
  EXPECT_EQ(nullptr, GetCapture());

  // A press on the thumb without a move: only the end of tracking.
  g_vscroll.clear();
  g_onVScroll = nullptr;
  InjectMouse(WM_LBUTTONDOWN, grab);
  InjectMouse(WM_LBUTTONUP, grab);
  Pump();
  EXPECT_EQ((std::vector<int>{SB_THUMBPOSITION, SB_ENDSCROLL}), Codes());
}

TEST_F(WindowScrollBars, AHeldArrowRepeatsOnTheClock) {
  SetInfo(0, 99, 10, 0);
  RECT bar = VBar();
  POINT down{bar.left + 8, bar.bottom - 4};
  int lines = 0;
  g_onVScroll = [&](int code, int) {
    if (code != SB_LINEDOWN) return;
    ++lines;
    SetScrollPos(hwnd, SB_VERT, GetScrollPos(hwnd, SB_VERT) + 1, TRUE);
    // The loop waits for its timer: the first repeat comes after the delay, then at the interval.
    if (lines == 1) pf::clock::Advance(pf::user::scroll::kRepeatDelay - 1);
    if (lines == 1) pf::clock::Advance(1);
    else if (lines < 4) pf::clock::Advance(pf::user::scroll::kRepeatInterval);
    else InjectMouse(WM_LBUTTONUP, down);
  };
  InjectMouse(WM_MOUSEMOVE, down);
  InjectMouse(WM_LBUTTONDOWN, down);
  Pump();
  EXPECT_EQ(4, lines);
  EXPECT_EQ(4, GetScrollPos(hwnd, SB_VERT));
  EXPECT_EQ(SB_ENDSCROLL, g_vscroll.back().code);
  EXPECT_EQ(nullptr, GetCapture());
}

TEST_F(WindowScrollBars, LayoutOfThumbFollowsPageAndPosition) {
  RECT bar{0, 0, 16, 216};  // 16-pixel arrows, a 184-pixel track
  pf::user::scroll::Bar b;
  b.min = 0;
  b.max = 99;
  b.page = 25;
  b.pos = 0;
  auto l = pf::user::scroll::MakeLayout(bar, true, b);
  EXPECT_EQ(16, l.thumb.top);
  EXPECT_EQ(16 + 46, l.thumb.bottom);  // a quarter of the track
  b.pos = 75;                          // the last position: the thumb at the end
  l = pf::user::scroll::MakeLayout(bar, true, b);
  EXPECT_EQ(200, l.thumb.bottom);
  b.page = 100;  // nothing to scroll: no thumb
  l = pf::user::scroll::MakeLayout(bar, true, b);
  EXPECT_TRUE(IsRectEmpty(&l.thumb));
  // Too short for two arrows of full size: they share the length, no thumb.
  RECT tiny{0, 0, 16, 20};
  b.page = 0;
  l = pf::user::scroll::MakeLayout(tiny, true, b);
  EXPECT_EQ(10, l.lineUp.bottom);
  EXPECT_TRUE(IsRectEmpty(&l.thumb));
}

// A range over every int value: page, position and thumb are reckoned without overflow.
TEST_F(WindowScrollBars, ARangeOfEveryIntValue) {
  RECT bar{0, 0, 16, 216};
  pf::user::scroll::Bar b;
  b.min = INT_MIN;
  b.max = INT_MAX;
  b.page = 0x80000000u;  // half of it
  b.pos = 0;             // the last position
  auto l = pf::user::scroll::MakeLayout(bar, true, b);
  EXPECT_EQ(16 + 92, l.thumb.top);
  EXPECT_EQ(200, l.thumb.bottom);
  SetInfo(INT_MIN, INT_MAX, 0xFFFFFFFFu, INT_MAX);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(hwnd, SB_VERT, &si));
  EXPECT_EQ(si.nPage, 0xFFFFFFFFu);
  EXPECT_EQ(si.nPos, INT_MIN + 1);  // one position short of the whole range
  SetInfo(INT_MIN, INT_MAX, 0, INT_MAX);
  ASSERT_TRUE(GetScrollInfo(hwnd, SB_VERT, &si));
  EXPECT_EQ(si.nPos, INT_MAX);
  RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
}

}  // namespace

}  // namespace scrollbar_test
