// The frame services on real windows: the modal stack, the floating toolboxes' topmost band,
// tile and cascade of view windows, next and previous window, the work area of the screen.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "childwin.h"
#include "pfi/uidriver.h"
#include "workarea.h"

namespace {

using namespace atrium;

LRESULT CALLBACK FwPlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

class FrameWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    Register("Peerline Test Main");
    Register("Peerline Test View Windows");
    Register("Peerline Debugger Tool Bar Class");
    main = CreateWindowExA(0, "Peerline Test Main", "Main", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 60, nullptr, nullptr,
                           nullptr, nullptr);
    ChildWin::Init(main, nullptr);
  }
  void TearDown() override {
    while (ChildWin::InModal()) ChildWin::EndModal();
    DestroyWindow(main);
    pf::uidriver::Pump();
  }
  static void Register(const char* name) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = FwPlainProc;
    wc.lpszClassName = name;
    RegisterClassA(&wc);
  }
  HWND View(const char* title, bool visible = true) {
    return CreateWindowExA(0, "Peerline Test View Windows", title, WS_POPUP | WS_CAPTION | (visible ? WS_VISIBLE : 0),
                           50, 100, 200, 150, main, nullptr, nullptr, nullptr);
  }
  HWND Toolbox() {
    return CreateWindowExA(0, "Peerline Debugger Tool Bar Class", "Debug", WS_POPUP | WS_VISIBLE, 600, 300, 120, 40,
                           main, nullptr, nullptr, nullptr);
  }
  HWND main = nullptr;
};

TEST_F(FrameWindows, NestedModalStatesReEnableExactlyTheirOwnWindows) {
  HWND a = View("A"), b = View("B"), c = View("C");
  EnableWindow(c, FALSE);  // disabled before any dialog
  HWND outer = View("Outer dialog");
  ChildWin::BeginModal(outer);
  EXPECT_FALSE(IsWindowEnabled(a));
  EXPECT_FALSE(IsWindowEnabled(b));
  EXPECT_TRUE(IsWindowEnabled(outer));
  EXPECT_TRUE(ChildWin::IsDisabledByModal(a));
  EXPECT_FALSE(ChildWin::IsDisabledByModal(c));
  HWND inner = View("Inner dialog");
  ChildWin::BeginModal(inner);
  EXPECT_FALSE(IsWindowEnabled(outer));
  HWND modal = nullptr;
  ASSERT_TRUE(ChildWin::ModalWindow(&modal));
  EXPECT_EQ(modal, inner);
  ASSERT_TRUE(ChildWin::OutermostModalWindow(&modal));
  EXPECT_EQ(modal, outer);
  DestroyWindow(b);  // gone while the states exist: skipped at the end
  ChildWin::EndModal();
  EXPECT_TRUE(IsWindowEnabled(outer));
  EXPECT_FALSE(IsWindowEnabled(a));  // still the outer level's
  DestroyWindow(inner);
  ChildWin::EndModal();
  EXPECT_TRUE(IsWindowEnabled(a));
  EXPECT_FALSE(IsWindowEnabled(c));  // was disabled before: left so
  EXPECT_FALSE(ChildWin::InModal());
}

TEST_F(FrameWindows, FloatingToolboxesLeaveTheTopmostBand) {
  HWND tb = Toolbox();
  HWND boxes[4] = {tb, nullptr, nullptr, nullptr};
  ChildWin::SetToolboxes(boxes, [](HWND) { return true; });
  ChildWin::SetToolboxesTopmost(true);
  EXPECT_NE(GetWindowLongA(tb, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  ChildWin::OnAppActivate(false);
  EXPECT_EQ(GetWindowLongA(tb, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  ChildWin::OnAppActivate(true);
  EXPECT_NE(GetWindowLongA(tb, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  // Under a modal level the toolboxes leave the band and come back after it.
  HWND dlg = View("Dialog");
  ChildWin::BeginModal(dlg);
  EXPECT_EQ(GetWindowLongA(tb, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  ChildWin::EndModal();
  EXPECT_NE(GetWindowLongA(tb, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  // A docked toolbox is left alone.
  ChildWin::SetToolboxes(boxes, [](HWND) { return false; });
  ChildWin::SetToolboxesTopmost(false);
  EXPECT_NE(GetWindowLongA(tb, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
}

TEST_F(FrameWindows, TileCascadeAndTheWindowOrder) {
  ChildWin::Tile(true);  // no visible view: nothing happens
  std::vector<HWND> views;
  for (const char* t : {"Call", "Data / Object", "Watch", "Breakpoint", "Assembly"}) views.push_back(View(t));
  HWND hidden = View("Hidden", false);
  HWND tb = Toolbox();
  RECT tbBefore;
  GetWindowRect(tb, &tbBefore);
  RECT area;
  ChildWin::FreeClientRect(&area);
  EXPECT_EQ(area.top, 60);
  ChildWin::Tile(true);
  std::vector<HWND> order;
  for (HWND w : ChildWin::Collect())
    if (w != tb && w != hidden) order.push_back(w);
  ASSERT_EQ(order.size(), 5u);
  const int width = (area.right - area.left) / 2;
  int firstColumn = 0;
  for (HWND w : order) {
    RECT r;
    GetWindowRect(w, &r);
    if (r.left == area.left) ++firstColumn;
    EXPECT_EQ(r.right - r.left, width);
  }
  EXPECT_EQ(firstColumn, 2);
  RECT tbAfter, hr;
  GetWindowRect(tb, &tbAfter);
  EXPECT_TRUE(EqualRect(&tbBefore, &tbAfter));  // toolbars are not tiled
  GetWindowRect(hidden, &hr);
  EXPECT_EQ(hr.left, 50);

  ChildWin::Cascade();
  RECT first, second;
  GetWindowRect(order[0], &first);
  GetWindowRect(order[1], &second);
  const int step = GetSystemMetrics(SM_CYCAPTION);
  EXPECT_EQ(first.left, area.left);
  EXPECT_EQ(first.top, area.top);
  EXPECT_EQ(second.left - first.left, step);
  EXPECT_EQ(second.top - first.top, step);

  HWND next = nullptr, previous = nullptr;
  ChildWin::NextAndPrevious(order.back(), &next, &previous);
  EXPECT_EQ(next, order.front());  // wraps
  EXPECT_EQ(previous, order[order.size() - 2]);
  ChildWin::NextAndPrevious(order.front(), &next, &previous);
  EXPECT_EQ(previous, order.front());  // none before: the window itself
  EXPECT_EQ(ChildWin::TopWindow(), order.back());
}

TEST_F(FrameWindows, WorkAreaFromTheTaskBarWindow) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = FwPlainProc;
  wc.lpszClassName = "Shell_TrayWnd";
  RegisterClassA(&wc);
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  HWND bar = CreateWindowExA(0, "Shell_TrayWnd", "", WS_POPUP | WS_VISIBLE, 0, sh - 28, sw, 28, nullptr, nullptr,
                             nullptr, nullptr);
  Frame::ForgetWorkArea();
  Frame::SetRememberedWorkArea(0, 0, sw, sh);
  RECT r;
  Frame::GetWorkArea(&r);
  EXPECT_EQ(r.bottom, sh - 28);
  int dx, dy, dw, dh;
  EXPECT_TRUE(Frame::TrackWorkAreaChange(&dx, &dy, &dw, &dh, true));
  EXPECT_EQ(dh, -28);
  EXPECT_FALSE(Frame::TrackWorkAreaChange(&dx, &dy, &dw, &dh, true));
  // To the left.
  MoveWindow(bar, 0, 0, 40, sh, FALSE);
  Frame::ForgetWorkArea();
  Frame::GetCachedWorkArea(&r);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(Frame::WorkAreaWidth(), sw - 40);
  DestroyWindow(bar);
  Frame::ForgetWorkArea();
  EXPECT_TRUE(Frame::IsOwnWindowClass(main));
}

}  // namespace
