// The frame services on real windows: the modal stack, the floating toolboxes' topmost band,
// tile and cascade of view windows, next and previous window, the work area of the screen.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "childwin.h"
#include "dragframe.h"
#include "toolboxwin.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_menu.h"
#include "workarea.h"
#include "workspace_sets.h"
#include "workspace_toolbox.h"
#include "wnclass.h"
#include <cstdio>

namespace {

using namespace atrium;

LRESULT CALLBACK FwPlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

class FrameWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    WnClass::Flags() = ViewFlags{};  // whatever tests ran before
    Register("Peerline Test Main");
    Register("Peerline Test View Windows");
    // The toolbox class is the real one: the toolbox tests below make toolboxes of it.
    ToolboxWin::Init(GetModuleHandleA(nullptr), nullptr);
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

LRESULT CALLBACK FwZoomingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_WINDOWPOSCHANGING) ChildWin::OnViewPosChanging(h, reinterpret_cast<WINDOWPOS*>(l), false);
  return DefWindowProcA(h, m, w, l);
}

// A source window that was never placed opens at the cascade origin, at the workspace's source
// place when it has one, or one cascade step from a visible plug-in text window (wrapping at the
// area's edges); the first source window placed is remembered only while no text window shows.
TEST_F(FrameWindows, SourceWindowsTakeTheirFirstPlace) {
  Register("Peerline Plug-In Pilvo WindowText");
  Workspace::Reset();
  RECT area;
  ChildWin::FreeClientRect(&area);
  ChildWin::Cascade();  // the cascade state from the area
  const int step = GetSystemMetrics(SM_CYCAPTION);
  auto unplaced = [&] {
    return CreateWindowExA(0, "Peerline Test View Windows", "Source", WS_POPUP | WS_CAPTION, ChildWin::kDefaultCoord,
                           ChildWin::kDefaultCoord, 10, 10, main, nullptr, nullptr, nullptr);
  };
  HWND first = unplaced();
  ChildWin::ShowSourcePlaced(first, SW_SHOWNORMAL);
  RECT r;
  GetWindowRect(first, &r);
  EXPECT_TRUE(IsWindowVisible(first));
  EXPECT_EQ(r.left, area.left);
  EXPECT_EQ(r.top, area.top);
  EXPECT_EQ(r.right - r.left, (area.right - area.left) * 2 / 3 + ((area.right - area.left) - (area.right - area.left) * 2 / 3) % step);
  EXPECT_EQ(ChildWin::FirstSourceWindow(), first);

  Workspace::EntryPlacement* stored = Workspace::LastSourcePlacement(Workspace::CurrentNumber());
  ASSERT_NE(stored, nullptr);
  stored->x = 30, stored->y = 200, stored->width = 300, stored->height = 100;
  HWND second = unplaced();
  ChildWin::ShowSourcePlaced(second, SW_SHOWNORMAL);
  GetWindowRect(second, &r);
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.top, 200);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(r.bottom - r.top, 100);
  EXPECT_EQ(ChildWin::FirstSourceWindow(), second);

  HWND text = CreateWindowExA(0, "Peerline Plug-In Pilvo WindowText", "a.cpp", WS_POPUP | WS_VISIBLE, 100, 150, 400, 300,
                              main, nullptr, nullptr, nullptr);
  EXPECT_EQ(ChildWin::TextWindow(), text);
  HWND third = unplaced();
  ChildWin::ShowSourcePlaced(third, SW_SHOWNORMAL);
  GetWindowRect(third, &r);
  EXPECT_EQ(r.left, 100 + step);
  EXPECT_EQ(r.top, 150 + step);
  EXPECT_EQ(r.right - r.left, 400);
  EXPECT_EQ(ChildWin::FirstSourceWindow(), second);  // a text window shows: not remembered
  // A text window at the area's right and bottom edges: the next place wraps to the left and top.
  SetWindowPos(text, nullptr, area.right - 400, area.bottom - 300, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE);
  int x = 0, y = 0, w = 0, h = 0;
  ChildWin::DefaultSourcePlacement(&x, &y, &w, &h);
  EXPECT_EQ(x, area.left);
  EXPECT_EQ(y, area.top);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 300);
  // An already placed window keeps its place.
  HWND placed = View("Placed", false);
  ChildWin::ShowSourcePlaced(placed, SW_SHOWNORMAL);
  GetWindowRect(placed, &r);
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.top, 100);
  ShowWindow(text, SW_HIDE);
  EXPECT_EQ(ChildWin::TextWindow(), nullptr);
  Workspace::Reset();
}

// Which windows belong to the environment, zoom mode from the last window, and the maximised
// views refitted when the free client area changes.
TEST_F(FrameWindows, EnvironmentWindowsZoomModeAndTheRefit) {
  Register("Peerline Plug-In Pilvo WindowText");
  Register("Other Program Window");
  // A view window of the shell's own class (registered once for the whole program).
  ASSERT_TRUE(WnClass::RegisterChildClass(GetModuleHandleA(nullptr)));
  const HWND mainBefore = WnClass::MainWindow();
  WnClass::SetMainWindow(main);
  ViewPlacement place;
  place.x = place.y = 10;
  place.width = place.height = 100;
  HWND view = WnClass::CreateViewWindow(kKindSource, "Source", "Call", &place, nullptr);
  ASSERT_NE(view, nullptr);
  ShowWindow(view, SW_SHOWNORMAL);
  HWND child = CreateWindowExA(0, "Peerline Test View Windows", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, view, nullptr,
                               nullptr, nullptr);
  HWND text = CreateWindowExA(0, "Peerline Plug-In Pilvo WindowText", "a.cpp", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr);
  HWND inMain = CreateWindowExA(0, "Peerline Test View Windows", "", WS_CHILD, 0, 0, 10, 10, main, nullptr, nullptr,
                                nullptr);
  HWND other = CreateWindowExA(0, "Other Program Window", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND tb = Toolbox();
  struct Case {
    HWND window;
    bool environment;
  } cases[] = {{main, true}, {view, true}, {child, true}, {text, true}, {inMain, true},
               {tb, true},   {other, false}, {nullptr, false}};
  for (const Case& c : cases) {
    char cls[80] = "";
    if (c.window) GetClassNameA(c.window, cls, sizeof cls);
    EXPECT_EQ(ChildWin::IsEnvironmentWindow(c.window), c.environment) << cls;
  }
  DestroyWindow(text);
  DestroyWindow(other);
  DestroyWindow(view);
  WnClass::SetMainWindow(mainBefore);

  WNDCLASSA wc{};
  wc.lpfnWndProc = FwZoomingProc;
  wc.lpszClassName = "Peerline Test Zooming Views";
  RegisterClassA(&wc);
  HWND a = CreateWindowExA(0, "Peerline Test Zooming Views", "A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 80, 200, 150,
                           main, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExA(0, "Peerline Test Zooming Views", "B", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 90, 200, 150,
                           main, nullptr, nullptr, nullptr);
  ShowWindow(a, SW_MAXIMIZE);
  pf::uidriver::Pump();
  ASSERT_TRUE(IsZoomed(a));
  RECT free, r;
  ChildWin::FreeClientRect(&free);
  GetWindowRect(a, &r);
  EXPECT_TRUE(EqualRect(&r, &free));
  // The last visible window in list order decides.
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  std::vector<HWND> order;
  for (HWND w : ChildWin::Collect())
    if (IsWindowVisible(w) && !ChildWin::IsToolbar(w)) order.push_back(w);
  ASSERT_EQ(order.back(), a);
  EXPECT_TRUE(ChildWin::LastWindowZoomed(nullptr));
  EXPECT_TRUE(ChildWin::ZoomMode());
  EXPECT_FALSE(ChildWin::LastWindowZoomed(a));  // the window before it is not maximised
  EXPECT_FALSE(ChildWin::ZoomMode());
  EXPECT_FALSE(ChildWin::SetZoomMode(true));
  EXPECT_TRUE(ChildWin::SetZoomMode(false));
  EXPECT_FALSE(ChildWin::ZoomMode());

  // The main window grows: the maximised view takes the new free area, the other stays.
  RECT bBefore;
  GetWindowRect(b, &bBefore);
  SetWindowPos(main, nullptr, 0, 0, 1024, 120, SWP_NOZORDER | SWP_NOACTIVATE);
  ChildWin::RefitMaximised();
  pf::uidriver::Pump();
  ChildWin::FreeClientRect(&free);
  EXPECT_EQ(free.top, 120);
  GetWindowRect(a, &r);
  EXPECT_TRUE(EqualRect(&r, &free));
  EXPECT_TRUE(IsZoomed(a));
  RECT bAfter;
  GetWindowRect(b, &bAfter);
  EXPECT_TRUE(EqualRect(&bBefore, &bAfter));
  ChildWin::RepaintAll();  // repaints without touching the places
  GetWindowRect(a, &r);
  EXPECT_TRUE(EqualRect(&r, &free));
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

// ---- AutoHelp on the virtual clock ----
#include "autohelp.h"
#include "pfi/clock.h"
#include "pftest.h"

namespace {

class AutoHelpTips : public FrameWindows {
 protected:
  void SetUp() override {
    FrameWindows::SetUp();
    ASSERT_TRUE(pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart));
    ASSERT_TRUE(AutoHelp::RegisterClass(GetModuleHandleA(nullptr)));
    AutoHelp::SetTipSource(nullptr, nullptr);  // these buttons carry their tips as their text
    box = Toolbox();
    for (int i = 0; i < 2; ++i)
      buttons[i] = CreateWindowExA(0, "BUTTON", i ? "Step Over" : "Restart", WS_CHILD | WS_VISIBLE, 10 + 30 * i, 10,
                                   24, 22, box, nullptr, nullptr, nullptr);
    AutoHelp::SetAppActive(true);
  }
  void TearDown() override {
    AutoHelp::Cancel();
    AutoHelp::HideTip();
    pf::clock::UseReal();
    FrameWindows::TearDown();
  }
  std::string TipText() {
    char buf[64] = {};
    if (AutoHelp::TipWindow()) GetWindowTextA(AutoHelp::TipWindow(), buf, sizeof buf);
    return buf;
  }
  HWND box = nullptr;
  HWND buttons[2] = {};
};

TEST_F(AutoHelpTips, DelaysOfTheFirstAndTheNextTipAndTheReset) {
  SetCursorPos(620, 320);
  AutoHelp::Arm(buttons[0]);
  EXPECT_EQ(GetCapture(), buttons[0]);
  pf::uidriver::Advance(1499);
  EXPECT_EQ(AutoHelp::TipWindow(), nullptr);
  pf::uidriver::Advance(1);
  ASSERT_NE(AutoHelp::TipWindow(), nullptr);
  EXPECT_EQ(TipText(), "Restart");
  RECT tip;
  GetWindowRect(AutoHelp::TipWindow(), &tip);
  EXPECT_EQ(tip.left, 618);
  EXPECT_GT(tip.top, 320);  // below the cursor
  {
    pftest::TempDir dir;
    const char* keep = getenv("ATRIUM_SNAPSHOT_DIR");
    pf::uidriver::Pump();
    EXPECT_TRUE(pf::uidriver::SnapshotScreen((keep ? std::string(keep) : dir.host()) + "/toolbox-tip.png"));
  }
  // A non-exempt message cancels; mouse moves and paints do not.
  AutoHelp::FilterMessage(WM_MOUSEMOVE);
  AutoHelp::FilterMessage(WM_PAINT);
  EXPECT_NE(AutoHelp::TipWindow(), nullptr);
  AutoHelp::FilterMessage(WM_LBUTTONDOWN);
  EXPECT_EQ(AutoHelp::TipWindow(), nullptr);
  EXPECT_EQ(AutoHelp::Delay(), 300u);
  EXPECT_NE(GetCapture(), buttons[0]);
  // The next button shows its tip after 300 ms.
  AutoHelp::Arm(buttons[1]);
  pf::uidriver::Advance(299);
  EXPECT_EQ(AutoHelp::TipWindow(), nullptr);
  pf::uidriver::Advance(1);
  EXPECT_EQ(TipText(), "Step Over");
  AutoHelp::Cancel();
  pf::uidriver::Advance(3999);
  EXPECT_EQ(AutoHelp::Delay(), 300u);
  pf::uidriver::Advance(1);
  EXPECT_EQ(AutoHelp::Delay(), 1500u);
  // A pressed button or an inactive application arms nothing.
  AutoHelp::SetButtonPressed(true);
  AutoHelp::Arm(buttons[0]);
  EXPECT_EQ(AutoHelp::TipButton(), nullptr);
  AutoHelp::SetButtonPressed(false);
  AutoHelp::SetAppActive(false);
  AutoHelp::Arm(buttons[0]);
  EXPECT_EQ(AutoHelp::TipButton(), nullptr);
}

TEST(AutoHelpPlacement, AboveTheButtonNearTheBottomAndInsideTheRightEdge) {
  const RECT work{0, 0, 1024, 740};
  const SIZE size{80, 18};
  RECT button{500, 700, 524, 722};
  RECT r = AutoHelp::PlaceTip(POINT{510, 710}, size, button, work, 32);
  EXPECT_EQ(r.bottom, 700);  // above the button
  EXPECT_EQ(r.left, 508);
  r = AutoHelp::PlaceTip(POINT{1000, 300}, size, RECT{990, 290, 1014, 312}, work, 32);
  EXPECT_EQ(r.right, 1024 - 6);
  EXPECT_EQ(r.top, 300 - 3 + 21);
}

}  // namespace

// ---- Toolbox windows ----
#include "debugtoolbox.h"
#include "viewpaint.h"
#include "pftest.h"
#include "toolboxwin.h"

namespace {

// A drag that lets the program take the capture after the press (each step is handled before the
// next one is made).
void TwDrag(POINT from, POINT to, int steps) {
  pf::uidriver::MouseMove(from);
  pf::uidriver::MouseDown(from);
  pf::uidriver::Pump();
  for (int i = 1; i <= steps; ++i) {
    pf::uidriver::MouseMove(POINT{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
    pf::uidriver::Pump();
  }
  pf::uidriver::MouseUp(to);
  pf::uidriver::Pump();
}

ToolboxWin::ToolboxDef TwDebugDef() {
  ToolboxWin::ToolboxDef def;
  def.title = "Debug";
  def.help = 23001;
  for (const auto& b : DebugToolbox::DebugButtons()) {
    ToolboxWin::ToolboxButtonDef d{};
    std::snprintf(d.name, sizeof d.name, "%s", b.name);
    d.tip = b.tip;
    d.groupBreak = b.groupBreak;
    d.code = b.code;
    d.menuCommand = b.menuCommand;
    d.help = b.help;
    d.shownByDefault = true;
    def.buttons.push_back(d);
  }
  return def;
}

class ToolboxWindows : public FrameWindows {
 protected:
  void SetUp() override {
    FrameWindows::SetUp();
    ToolboxWin::Init(GetModuleHandleA(nullptr), main);
    ChildWin::Init(main, ToolboxWin::GetFreeClientRect);
    def = TwDebugDef();
    DebugToolbox::SetDefaults(placement, true);
    placement.invisible = 0;
    box = ToolboxWin::Create(&placement, &def);
    ASSERT_NE(box, nullptr);
    pf::uidriver::Pump();
  }
  void TearDown() override {
    ToolboxWin::Shutdown();
    FrameWindows::TearDown();
  }
  RECT Rect() {
    RECT r;
    GetWindowRect(box->toolBarHandle, &r);
    return r;
  }
  // A point inside the toolbox between its buttons: the caption band of a floating one.
  POINT Grip() {
    RECT r = Rect();
    return POINT{r.left + 8, r.top + 6};
  }
  ToolboxWin::ToolboxDef def;
  atrium::Toolbox::ToolboxPlacement placement{};
  ToolboxWin::Toolbox* box = nullptr;
};

// Bitmap buttons: each button's bitmap is found by size letter, state letter and the button's
// name; the Debug toolbox's buttons have theirs at each size, loaded again for a new size.
TEST_F(ToolboxWindows, ButtonBitmapsByNameAndSize) {
  EXPECT_EQ(ToolboxWin::BitmapName(0, 'U', "restar"), "SURESTAR");
  EXPECT_EQ(ToolboxWin::BitmapName(2, 'M', "src"), "LMSRC");
  EXPECT_EQ(ToolboxWin::BitmapName(1, 'D', "gobpt"), "MDGOBPT");
  ASSERT_EQ(box->bitmaps.size(), def.buttons.size());
  const struct {
    UINT command;
    int width, height;
  } sizes[] = {{101, 16, 16}, {103, 34, 34}, {102, 24, 22}};
  for (const auto& sz : sizes) {
    ToolboxWin::OnMenuCommand(box, sz.command);
    for (size_t i = 0; i < box->bitmaps.size(); ++i) {
      for (HBITMAP h : {box->bitmaps[i].up, box->bitmaps[i].down}) {
        BITMAP bm{};
        ASSERT_TRUE(GetObjectA(h, sizeof bm, &bm)) << def.buttons[i].name << " " << sz.command;
        EXPECT_EQ(bm.bmWidth, sz.width) << def.buttons[i].name;
        EXPECT_EQ(bm.bmHeight, sz.height) << def.buttons[i].name;
      }
      EXPECT_EQ(box->bitmaps[i].marked, nullptr);  // no Debug button has a marked state
    }
  }
  // A pressed button shows its down bitmap: the face's top left corner is dark then.
  HWND button = box->buttons[0];
  pf::uidriver::Pump();
  HDC dc = GetDC(button);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
  ReleaseDC(button, dc);
  SendMessageA(button, BM_SETSTATE, TRUE, 0);
  UpdateWindow(button);
  dc = GetDC(button);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
  ReleaseDC(button, dc);
  SendMessageA(button, BM_SETSTATE, FALSE, 0);
}

TEST_F(ToolboxWindows, MovedOntoTheTopDockAndFloatedAgain) {
  RECT floating = Rect();
  EXPECT_EQ(floating.left, 25);
  EXPECT_EQ(floating.top, 112);
  EXPECT_TRUE(ToolboxWin::IsFloating(box->toolBarHandle));
  EXPECT_NE(GetWindowLongA(box->toolBarHandle, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  // Drag the caption up to the main window's bottom edge: the one-row dock preview, then docked.
  POINT from = Grip();
  TwDrag(from, POINT{300, 62}, 6);
  pf::uidriver::Pump();
  EXPECT_TRUE(ToolboxWin::IsDocked(box->toolBarHandle));
  RECT docked = Rect();
  EXPECT_EQ(docked.top, 60);
  EXPECT_EQ(placement.dock, atrium::Toolbox::DockTop);
  EXPECT_EQ(placement.floatingLeft, floating.left);
  RECT free;
  ToolboxWin::GetFreeClientRect(&free);
  EXPECT_EQ(free.top, docked.bottom);
  // A docked toolbox is never activated by a click.
  SetActiveWindow(main);
  pf::uidriver::Click(POINT{docked.left + 3, docked.top + 3});
  pf::uidriver::Pump();
  EXPECT_EQ(GetActiveWindow(), main);
  // Dragged away from the dock it floats with its floating size around the mouse.
  TwDrag(POINT{docked.left + 3, docked.top + 3}, POINT{500, 400}, 6);
  pf::uidriver::Pump();
  EXPECT_TRUE(ToolboxWin::IsFloating(box->toolBarHandle));
  RECT again = Rect();
  EXPECT_EQ(again.right - again.left, floating.right - floating.left);
  EXPECT_EQ(again.bottom - again.top, floating.bottom - floating.top);
  EXPECT_EQ(ToolboxWin::Docks().dock(atrium::Toolbox::DockTop).count, 0);
  // A double click docks it in the top dock, a second one floats it back.
  ToolboxWin::ToggleDock(box);
  EXPECT_TRUE(ToolboxWin::IsDocked(box->toolBarHandle));
  ToolboxWin::ToggleDock(box);
  EXPECT_TRUE(ToolboxWin::IsFloating(box->toolBarHandle));
}

// Hidden, a docked toolbox gives its room in the dock back to the views and keeps its dock in the
// placement; shown, it is in the dock again at its slot. The close box of a floating one hides it.
TEST_F(ToolboxWindows, HiddenItLeavesItsDockAndComesBack) {
  ToolboxWin::ToggleDock(box);
  pf::uidriver::Pump();
  ASSERT_TRUE(ToolboxWin::IsDocked(box->toolBarHandle));
  const RECT slot = Rect();
  RECT free;
  ToolboxWin::GetFreeClientRect(&free);
  EXPECT_EQ(free.top, slot.bottom);
  ToolboxWin::Hide(box);
  pf::uidriver::Pump();
  EXPECT_FALSE(IsWindowVisible(box->toolBarHandle));
  EXPECT_EQ(ToolboxWin::Docks().dock(atrium::Toolbox::DockTop).count, 0);
  EXPECT_EQ(placement.dock, atrium::Toolbox::DockTop);
  ToolboxWin::GetFreeClientRect(&free);
  EXPECT_LT(free.top, slot.bottom);
  ToolboxWin::Show(box);
  pf::uidriver::Pump();
  EXPECT_TRUE(IsWindowVisible(box->toolBarHandle));
  EXPECT_EQ(ToolboxWin::Docks().dock(atrium::Toolbox::DockTop).count, 1);
  const RECT back = Rect();
  EXPECT_EQ(back.left, slot.left);
  EXPECT_EQ(back.top, slot.top);
  ToolboxWin::GetFreeClientRect(&free);
  EXPECT_EQ(free.top, slot.bottom);
  // Floating again, a press on its title bar's close box hides it.
  ToolboxWin::ToggleDock(box);
  pf::uidriver::Pump();
  ASSERT_TRUE(ToolboxWin::IsFloating(box->toolBarHandle));
  RECT client;
  GetClientRect(box->toolBarHandle, &client);
  RECT close = ViewPaint::CloseBox(client.right - 2 * GetSystemMetrics(SM_CXFRAME));
  POINT at{(close.left + close.right) / 2 + GetSystemMetrics(SM_CXFRAME),
           (close.top + close.bottom) / 2 + GetSystemMetrics(SM_CYFRAME)};
  ClientToScreen(box->toolBarHandle, &at);
  pf::uidriver::Click(at);
  pf::uidriver::Pump();
  EXPECT_FALSE(IsWindowVisible(box->toolBarHandle));
}

// The moves of a dock operation go out together: inside a batch the window stays where it was
// while the toolbox's rectangle is already answered from its pending position.
TEST_F(ToolboxWindows, ADockOperationIsOneDeferredBatch) {
  const RECT floating = Rect();
  ToolboxWin::BeginBatch();
  ToolboxWin::ToggleDock(box);
  EXPECT_TRUE(ToolboxWin::IsDocked(box->toolBarHandle));
  RECT now = Rect(), pending = ToolboxWin::WindowRect(box);
  EXPECT_TRUE(EqualRect(&now, &floating));
  EXPECT_EQ(pending.top, 60);  // the top dock under the main window
  EXPECT_FALSE(EqualRect(&pending, &floating));
  ToolboxWin::BeginBatch();  // nested: applied by the outermost end only
  ToolboxWin::EndBatch();
  now = Rect();
  EXPECT_TRUE(EqualRect(&now, &floating));
  ToolboxWin::EndBatch();
  now = Rect();
  EXPECT_TRUE(EqualRect(&now, &pending));
  // Outside a batch an operation moves the window at once.
  ToolboxWin::ToggleDock(box);
  now = Rect();
  EXPECT_TRUE(EqualRect(&now, &floating));
  pending = ToolboxWin::WindowRect(box);
  EXPECT_TRUE(EqualRect(&pending, &floating));
}

// A suspension applies the open batch at once and lets idle work run; resumed, the operation goes
// on in a new batch.
TEST_F(ToolboxWindows, ASuspendedBatchMovesAtOnceAndResumesDeferred) {
  const RECT floating = Rect();
  ToolboxWin::BeginBatch();
  ToolboxWin::ToggleDock(box);
  const RECT docked = ToolboxWin::WindowRect(box);
  RECT now = Rect();
  EXPECT_TRUE(EqualRect(&now, &floating));
  EXPECT_FALSE(ToolboxWin::IsIdleAllowed());
  ToolboxWin::SuspendDefer();
  now = Rect();
  EXPECT_TRUE(EqualRect(&now, &docked));  // applied by the suspension
  EXPECT_TRUE(ToolboxWin::IsIdleAllowed());
  ToolboxWin::SuspendDefer();  // nested
  ToolboxWin::ResumeDefer();
  EXPECT_TRUE(ToolboxWin::IsIdleAllowed());
  ToolboxWin::ResumeDefer();
  EXPECT_FALSE(ToolboxWin::IsIdleAllowed());  // a new batch for the rest of the operation
  ToolboxWin::EndBatch();
  EXPECT_TRUE(ToolboxWin::IsIdleAllowed());
  now = Rect();
  EXPECT_TRUE(EqualRect(&now, &docked));
}

// A new button size in one toolbox applies every toolbox's placement again.
TEST_F(ToolboxWindows, ANewButtonSizeReappliesEveryToolbox) {
  ToolboxWin::ToolboxDef otherDef = TwDebugDef();
  otherDef.title = "Other";
  atrium::Toolbox::ToolboxPlacement other{};
  DebugToolbox::SetDefaults(other, true);
  other.invisible = 0;
  other.left = 400;
  other.top = 300;
  ToolboxWin::Toolbox* second = ToolboxWin::Create(&other, &otherDef);
  ASSERT_NE(second, nullptr);
  pf::uidriver::Pump();
  RECT r;
  GetWindowRect(second->toolBarHandle, &r);
  ASSERT_EQ(r.left, 400);
  // The other toolbox's record changes behind its back (as a workspace would change it).
  other.left = 500;
  other.top = 320;
  ToolboxWin::OnMenuCommand(box, 103);
  pf::uidriver::Pump();
  GetWindowRect(second->toolBarHandle, &r);
  EXPECT_EQ(r.left, 500);
  EXPECT_EQ(r.top, 320);
  EXPECT_EQ(placement.buttonWidth, 34);
  EXPECT_EQ(other.buttonWidth, 24);  // its own size stays
  // The same size again changes nothing, so nothing is re-applied.
  other.left = 520;
  ToolboxWin::OnMenuCommand(box, 103);
  GetWindowRect(second->toolBarHandle, &r);
  EXPECT_EQ(r.left, 500);
  ToolboxWin::Destroy(second);
}

TEST_F(ToolboxWindows, RightDragHidesAButtonAndResetPaletteRestoresIt) {
  RECT before = Rect();
  RECT br;
  GetWindowRect(box->buttons[7], &br);
  POINT start{(br.left + br.right) / 2, (br.top + br.bottom) / 2};
  pf::uidriver::MouseDown(start, pf::uidriver::kRight);
  pf::uidriver::Pump();
  pf::uidriver::MouseMove(POINT{600, 500});
  pf::uidriver::Pump();
  ASSERT_NE(GetCursor(), nullptr);
  EXPECT_EQ(GetCursor(), LoadCursorA(GetModuleHandleA(nullptr), "rtdrag"));  // the removal cursor
  pf::uidriver::MouseUp(POINT{600, 500}, pf::uidriver::kRight);
  pf::uidriver::Pump();
  EXPECT_EQ(placement.buttonVisible[7], 0);
  EXPECT_FALSE(IsWindowVisible(box->buttons[7]));
  RECT after = Rect();
  EXPECT_LT(after.right - after.left, before.right - before.left);
  ToolboxWin::OnMenuCommand(box, 105);
  EXPECT_EQ(placement.buttonVisible[7], 1);
  EXPECT_TRUE(IsWindowVisible(box->buttons[7]));
  // Re-fitted for its width: the button comes back in the rows the width allows.
  RECT restored = Rect();
  EXPECT_LE(restored.right - restored.left, after.right - after.left);
  EXPECT_GT(restored.bottom - restored.top, after.bottom - after.top);
  // A right-drag that ends inside the toolbox changes nothing.
  pf::uidriver::MouseDown(start, pf::uidriver::kRight);
  pf::uidriver::Pump();
  pf::uidriver::MouseUp(start, pf::uidriver::kRight);
  pf::uidriver::Pump();
  EXPECT_EQ(placement.buttonVisible[7], 1);
}

TEST_F(ToolboxWindows, SizesEdgesAndSnapshots) {
  RECT r{100, 100, 300, 160};
  RECT f = ToolboxWin::FollowEdge(r, false, false, true, false, POINT{110, 130});
  EXPECT_EQ(f.right, 119);  // stops 19 pixels from the opposite edge
  f = ToolboxWin::FollowEdge(r, false, false, true, false, POINT{250, 130});
  EXPECT_EQ(f.right, 254);
  f = ToolboxWin::FollowEdge(r, true, false, false, false, POINT{295, 130});
  EXPECT_EQ(f.left, 281);
  f = ToolboxWin::FollowEdge(r, false, true, false, false, POINT{150, 120});
  EXPECT_EQ(f.top, 118);
  // An edge drag of the right edge through the window system: the toolbox re-fits to its width.
  RECT before = Rect();
  const int fx = GetSystemMetrics(SM_CXFRAME);
  POINT edge{before.right - fx + 1, (before.top + before.bottom) / 2 + 4};
  TwDrag(edge, POINT{before.left + 60, edge.y}, 4);
  pf::uidriver::Pump();
  RECT narrow = Rect();
  EXPECT_LT(narrow.right - narrow.left, before.right - before.left);
  EXPECT_GT(narrow.bottom - narrow.top, before.bottom - before.top);  // more rows
  // Small to Large rescales the stored size.
  const int w = placement.width, h = placement.height;
  ToolboxWin::OnMenuCommand(box, 103);
  EXPECT_EQ(placement.buttonSize, 2);
  EXPECT_EQ(placement.buttonWidth, 34);
  EXPECT_GE(placement.width, w * 34 / 24 - 34);
  EXPECT_GT(placement.height, h);
  ToolboxWin::OnMenuCommand(box, 102);

  // Snapshots go to a temporary folder, or to ATRIUM_SNAPSHOT_DIR (a host path) to be looked at.
  pftest::TempDir dir;
  const char* keep = getenv("ATRIUM_SNAPSHOT_DIR");
  const std::string shots = keep ? std::string(keep) : dir.host();
  ASSERT_TRUE(pf::uidriver::SnapshotScreen(shots + "/toolbox-floating.png"));
  ToolboxWin::ToggleDock(box);
  pf::uidriver::Pump();
  ASSERT_TRUE(pf::uidriver::SnapshotScreen(shots + "/toolbox-docked-top.png"));
}

// Dragged to each side of the work area the toolbox docks there: one column along the left and
// right sides with the outer edge kept, one row along the bottom, and the free rectangle left to
// the views shrinks by the dock.
TEST_F(ToolboxWindows, DockedOnTheLeftBottomAndRightSides) {
  pftest::TempDir dir;
  const char* keep = getenv("ATRIUM_SNAPSHOT_DIR");
  const std::string shots = keep ? std::string(keep) : dir.host();
  RECT area;
  ToolboxWin::GetFreeClientRect(&area);
  const int midY = (area.top + area.bottom) / 2, midX = (area.left + area.right) / 2;
  struct Side {
    atrium::Toolbox::DockSide side;
    POINT to;
    const char* shot;
  };
  const Side sides[] = {
      {atrium::Toolbox::DockLeft, POINT{area.left + 2, midY}, "/toolbox-docked-left.png"},
      {atrium::Toolbox::DockBottom, POINT{midX, area.bottom - 2}, "/toolbox-docked-bottom.png"},
      {atrium::Toolbox::DockRight, POINT{area.right - 2, midY}, "/toolbox-docked-right.png"},
  };
  int along = 0;
  for (const Side& s : sides) {
    // Each drag starts further along the caption band: two presses at one place would be a
    // double click, which docks the toolbox at the top.
    POINT grip = Grip();
    grip.x += along;
    along += 40;
    TwDrag(grip, s.to, 8);
    pf::uidriver::Pump();
    ASSERT_TRUE(ToolboxWin::IsDocked(box->toolBarHandle)) << s.shot;
    EXPECT_EQ(placement.dock, s.side) << s.shot;
    EXPECT_EQ(ToolboxWin::Docks().dock(s.side).count, 1) << s.shot;
    RECT r = Rect(), free;
    ToolboxWin::GetFreeClientRect(&free);
    if (s.side == atrium::Toolbox::DockBottom) {
      EXPECT_GT(r.right - r.left, r.bottom - r.top) << s.shot;  // a row
      EXPECT_EQ(r.bottom, area.bottom + 1) << s.shot;  // the work area's edge, under the empty dock's line
      EXPECT_EQ(free.bottom, r.top) << s.shot;
    } else {
      EXPECT_GT(r.bottom - r.top, r.right - r.left) << s.shot;  // a column
      if (s.side == atrium::Toolbox::DockLeft) {
        EXPECT_EQ(r.left, area.left) << s.shot;
        EXPECT_EQ(free.left, r.right - 1) << s.shot;  // the views' frame overlaps the dock's edge
      } else {
        EXPECT_EQ(r.right, area.right) << s.shot;
        EXPECT_EQ(free.right, r.left + 1) << s.shot;
      }
    }
    ASSERT_TRUE(pf::uidriver::SnapshotScreen(shots + s.shot));
    // Floated again by a double click: the free rectangle is whole again.
    ToolboxWin::ToggleDock(box);
    pf::uidriver::Pump();
    ASSERT_TRUE(ToolboxWin::IsFloating(box->toolBarHandle)) << s.shot;
    ToolboxWin::GetFreeClientRect(&free);
    EXPECT_TRUE(EqualRect(&free, &area)) << s.shot;
  }
}

}  // namespace

// ---- Caption, status field and the Build toolbox ----
#include "caption.h"
#include "standard_toolboxes.h"

namespace {

TEST_F(FrameWindows, StatusFieldStaysUntilTheNextCaptionUpdate) {
  TitleBar::Init();
  TitleBar::CaptionInput in;
  in.product = "Vantorixland C++";
  in.projectOpen = true;
  in.projectName = "demo";
  EXPECT_TRUE(TitleBar::Update(main, in, true));
  char text[128] = {};
  GetWindowTextA(main, text, sizeof text);
  EXPECT_STREQ(text, "Vantorixland C++ - demo.prj (Debug)");
  EXPECT_FALSE(TitleBar::Update(main, in, false));  // nothing painted since: nothing to do
  TitleBar::PaintStatus(main, "Reading symbols...", 79, 1, true);
  EXPECT_TRUE(TitleBar::RepaintPending());
  in.projectDebug = false;
  EXPECT_TRUE(TitleBar::Update(main, in, false));
  EXPECT_FALSE(TitleBar::RepaintPending());
  GetWindowTextA(main, text, sizeof text);
  EXPECT_STREQ(text, "Vantorixland C++ - demo.prj (Release)");
  EXPECT_EQ(TitleBar::StatusColor(2), RGB(255, 0, 0));
}

// A redraw of the caption bar paints over the field; the main window then paints it again, with
// the same text and colour, until a caption update ends it.
TEST_F(FrameWindows, StatusFieldIsPaintedAgainAfterTheCaptionBar) {
  // A window with a caption bar (the fixture's framed window has none).
  HWND framed = CreateWindowExA(0, "Peerline Test Main", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 200,
                              nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(framed, nullptr);
  TitleBar::Init();
  TitleBar::CaptionInput in;
  in.product = "Vantorixland C++";
  ASSERT_TRUE(TitleBar::Update(framed, in, true));
  RECT wr;
  ASSERT_TRUE(GetWindowRect(framed, &wr));
  const RECT field = TitleBar::StatusRect(wr.right - wr.left, false);
  auto pixel = [&] {
    HDC dc = GetWindowDC(framed);
    const COLORREF c = GetPixel(dc, field.right - 3, field.top + 2);
    ReleaseDC(framed, dc);
    return c;
  };
  EXPECT_FALSE(TitleBar::RepaintStatus(framed));  // nothing showing
  TitleBar::PaintStatus(framed, "Invalid address", 79, 2, false);
  EXPECT_EQ(pixel(), RGB(255, 0, 0));
  EXPECT_EQ(TitleBar::StatusTextShown(), "Invalid address");
  RedrawWindow(framed, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_NE(pixel(), RGB(255, 0, 0));  // the plain caption bar
  EXPECT_TRUE(TitleBar::RepaintStatus(framed));
  EXPECT_EQ(pixel(), RGB(255, 0, 0));
  EXPECT_EQ(TitleBar::StatusTextShown(), "Invalid address");
  EXPECT_TRUE(TitleBar::Update(framed, in, false));
  EXPECT_EQ(TitleBar::StatusTextShown(), "");
  EXPECT_FALSE(TitleBar::RepaintStatus(framed));
  EXPECT_NE(pixel(), RGB(255, 0, 0));
  DestroyWindow(framed);
}

std::vector<UINT> g_fwMainCommands;
LRESULT CALLBACK FwRecordingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_COMMAND) g_fwMainCommands.push_back(LOWORD(w));
  return DefWindowProcA(h, m, w, l);
}

// Outside the C and C++ edition the Views toolbox takes the buttons of the views that edition
// lacks out of use (the limited edition more of them); "Reset palette" leaves them out, and the
// toolbox is fitted to the buttons left.
TEST_F(FrameWindows, TheViewsToolboxHasTheEditionsButtons) {
  struct Case {
    bool cpp, limited;
    std::vector<int> hidden;
  } cases[] = {{true, false, {}},
               {false, false, {2, 7, 8, 10, 11, 12, 13, 15}},
               {false, true, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15}}};
  int fullWidth = 0;
  for (const Case& c : cases) {
    WnClass::Flags().cppEdition = c.cpp;
    WnClass::Flags().limitedEdition = c.limited;
    Workspace::Reset();  // the toolboxes start from a new set's layouts
    StandardToolboxes::CreateAll(GetModuleHandleA(nullptr), main);
    HWND views = StandardToolboxes::Window(227);
    ASSERT_NE(views, nullptr);
    ToolboxWin::Toolbox* box = ToolboxWin::FromWindow(views);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->buttons.size(), 16u);
    ShowWindow(views, SW_SHOWNA);
    for (bool reset : {false, true}) {
      if (reset) ToolboxWin::OnMenuCommand(box, 105);
      for (int i = 0; i < 16; ++i) {
        const bool hidden = std::find(c.hidden.begin(), c.hidden.end(), i) != c.hidden.end();
        EXPECT_EQ(box->placement->buttonVisible[i] != 0, !hidden) << c.cpp << c.limited << " button " << i;
        EXPECT_EQ(IsWindowVisible(box->buttons[i]) != 0, !hidden) << c.cpp << c.limited << " button " << i;
      }
    }
    RECT r;
    GetWindowRect(views, &r);
    if (c.cpp)
      fullWidth = r.right - r.left;
    else
      EXPECT_LT(r.right - r.left, fullWidth);
    // Out of use twice, back in use, a clamped index and a negative one.
    ToolboxWin::SetButtonAvailable(box, 99, false, true);
    EXPECT_EQ(box->placement->buttonVisible[15], 0);
    ToolboxWin::SetButtonAvailable(box, 15, true, true);
    EXPECT_EQ(box->placement->buttonVisible[15], 1);
    EXPECT_TRUE(IsWindowVisible(box->buttons[15]));
    ToolboxWin::SetButtonAvailable(box, -1, false, true);
    EXPECT_EQ(box->placement->buttonVisible[0], 1);
    StandardToolboxes::DestroyAll();
  }
  WnClass::Flags() = ViewFlags{};
}

// The main loop's idle work waits while a toolbox or its button holds the mouse capture and while
// a batch of toolbox moves is open; another window's capture does not stop it.
TEST_F(FrameWindows, IdleWorkWaitsForToolboxCaptureAndBatches) {
  Workspace::Reset();  // the toolboxes start from a new set's layouts
  StandardToolboxes::CreateAll(GetModuleHandleA(nullptr), main);
  HWND views = StandardToolboxes::Window(227);
  ASSERT_NE(views, nullptr);
  ToolboxWin::Toolbox* box = ToolboxWin::FromWindow(views);
  ASSERT_NE(box, nullptr);
  HWND other = View("Other");
  EXPECT_TRUE(ToolboxWin::IsIdleAllowed());
  ToolboxWin::BeginBatch();
  ToolboxWin::BeginBatch();
  EXPECT_FALSE(ToolboxWin::IsIdleAllowed());
  ToolboxWin::EndBatch();
  EXPECT_FALSE(ToolboxWin::IsIdleAllowed());  // the outer batch is still open
  ToolboxWin::EndBatch();
  EXPECT_TRUE(ToolboxWin::IsIdleAllowed());
  for (HWND holder : {views, box->buttons[0]}) {
    SetCapture(holder);
    EXPECT_FALSE(ToolboxWin::IsIdleAllowed());
    ReleaseCapture();
  }
  SetCapture(other);
  EXPECT_TRUE(ToolboxWin::IsIdleAllowed());
  ReleaseCapture();
  StandardToolboxes::DestroyAll();
}

TEST_F(FrameWindows, ExecuteProgramRunsWithThePromptOffAndRestoresIt) {
  pftest::TempDir dir;
  const std::string log = dir.win("calls.log");
  SetEnvironmentVariableA("ATRIUM_STANDIN_LOG", log.c_str());
  SetEnvironmentVariableA("ATRIUM_STANDIN", "concierge.getPromptForBuildAtRun=1");
  SetWindowLongPtrA(main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FwRecordingProc));
  g_fwMainCommands.clear();
  Workspace::Reset();  // the toolboxes start from a new set's layouts
  StandardToolboxes::CreateAll(GetModuleHandleA(nullptr), main);
  HWND build = StandardToolboxes::Window(229);
  ASSERT_NE(build, nullptr);
  HWND run = GetDlgItem(build, 5);
  ASSERT_NE(run, nullptr);
  SendMessageA(build, WM_COMMAND, MAKEWPARAM(5, BN_CLICKED), reinterpret_cast<LPARAM>(run));
  // In debugging mode only Build and Rebuild All pass.
  WnClass::Flags().debugMode = true;
  SendMessageA(build, WM_COMMAND, MAKEWPARAM(5, BN_CLICKED), reinterpret_cast<LPARAM>(run));
  SendMessageA(build, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(build, 2)));
  WnClass::Flags().debugMode = false;
  EXPECT_EQ(g_fwMainCommands, (std::vector<UINT>{6050, 5350}));
  StandardToolboxes::DestroyAll();
  SetEnvironmentVariableA("ATRIUM_STANDIN_LOG", nullptr);
  SetEnvironmentVariableA("ATRIUM_STANDIN", nullptr);
  std::string calls;
  if (FILE* f = std::fopen(dir.host("calls.log").c_str(), "rb")) {
    char buf[4096];
    size_t n = std::fread(buf, 1, sizeof buf, f);
    calls.assign(buf, n);
    std::fclose(f);
  }
  const size_t off = calls.find("setPromptForBuildAtRun 0");
  ASSERT_NE(off, std::string::npos) << calls;
  EXPECT_NE(calls.find("setPromptForBuildAtRun 1", off), std::string::npos) << calls;
}

// While a toolbox is moved or sized its frame follows the mouse on the screen (doubled while it
// floats, single in a dock preview) and goes away on the release, where the toolbox lands.
TEST_F(ToolboxWindows, AFrameFollowsTheMoveAndTheEdgeDrag) {
  const RECT before = Rect();
  const POINT from = Grip();
  pf::uidriver::MouseMove(from);
  pf::uidriver::MouseDown(from);
  pf::uidriver::Pump();
  pf::uidriver::MouseMove(POINT{from.x + 100, from.y + 150});
  pf::uidriver::Pump();
  RECT frame;
  ASSERT_TRUE(DragFrame::Shown(&frame));
  EXPECT_EQ(frame.left, before.left + 100);
  EXPECT_EQ(frame.top, before.top + 150);
  EXPECT_EQ(frame.right - frame.left, before.right - before.left);
  EXPECT_EQ(Rect().left, before.left);  // the window itself waits for the release
  pf::uidriver::MouseUp(POINT{from.x + 100, from.y + 150});
  pf::uidriver::Pump();
  EXPECT_FALSE(DragFrame::Shown(nullptr));
  EXPECT_EQ(Rect().left, before.left + 100);
  EXPECT_EQ(Rect().top, before.top + 150);

  // Over the top dock the frame takes the one-row shape.
  const POINT grip = Grip();
  pf::uidriver::MouseMove(grip);
  pf::uidriver::MouseDown(grip);
  pf::uidriver::Pump();
  pf::uidriver::MouseMove(POINT{300, 62});
  pf::uidriver::Pump();
  ASSERT_TRUE(DragFrame::Shown(&frame));
  EXPECT_EQ(frame.bottom - frame.top, 22 + 2 * GetSystemMetrics(SM_CYBORDER) + 8);  // one docked row
  pf::uidriver::MouseUp(POINT{300, 62});
  pf::uidriver::Pump();
  EXPECT_FALSE(DragFrame::Shown(nullptr));
  EXPECT_TRUE(ToolboxWin::IsDocked(box->toolBarHandle));
}

// The Workspace toolbox follows the sets: one tab per set (names cut at 31 characters, tips of
// 117 characters and " workspace"), a click on another set's tab switches to it and applies that
// set's placement, a click on the current tab changes nothing, the current tab is the marked one.
class WorkspaceToolboxWindows : public FrameWindows {
 protected:
  void SetUp() override {
    FrameWindows::SetUp();
    ToolboxWin::Init(GetModuleHandleA(nullptr), main);
    ChildWin::Init(main, ToolboxWin::GetFreeClientRect);
    Workspace::Reset();
    WorkspaceToolbox::SetMainWindow(main);
    box = WorkspaceToolbox::Create(Workspace::Placement(1, Workspace::kWorkspaceToolboxSlot));
    ASSERT_NE(box, nullptr);
    pf::uidriver::Pump();
  }
  void TearDown() override {
    WorkspaceToolbox::Destroy();
    ToolboxWin::Shutdown();
    Workspace::Reset();
    FrameWindows::TearDown();
  }
  int VisibleTabs() {
    int n = 0;
    for (HWND b : box->buttons) n += IsWindowVisible(b) ? 1 : 0;
    return n;
  }
  ToolboxWin::Toolbox* box = nullptr;
};

TEST_F(WorkspaceToolboxWindows, TabsFollowTheSetsAndAClickSwitches) {
  const atrium::Toolbox::ToolboxPlacement& p = *box->placement;
  EXPECT_EQ(p.dock, atrium::Toolbox::DockTop);
  EXPECT_EQ(p.buttonHeight, 18);
  EXPECT_EQ(p.buttonWidth, 72);
  EXPECT_EQ(p.labelHeight, 14);
  EXPECT_EQ(p.reserved20, 1);
  EXPECT_EQ(p.sameInEveryWorkspace, 1);
  EXPECT_TRUE(ToolboxWin::IsDocked(box->toolBarHandle));
  EXPECT_EQ(VisibleTabs(), 1);
  EXPECT_STREQ(WorkspaceToolbox::TabName(1), "Editing");
  EXPECT_STREQ(WorkspaceToolbox::TabTip(1), "Editing workspace");
  RECT one;
  GetWindowRect(box->toolBarHandle, &one);

  const std::string longName(45, 'x');
  ASSERT_TRUE(Workspace::Add("Debugging", false));
  ASSERT_TRUE(Workspace::Add(longName, true));
  WorkspaceToolbox::Refresh();
  pf::uidriver::Pump();
  EXPECT_EQ(VisibleTabs(), 3);
  EXPECT_EQ(std::string(WorkspaceToolbox::TabName(3)), std::string(31, 'x'));
  EXPECT_EQ(std::string(WorkspaceToolbox::TabTip(3)), longName + " workspace");
  RECT three;
  GetWindowRect(box->toolBarHandle, &three);
  EXPECT_GT(three.right - three.left, one.right - one.left);  // re-fitted for the new tabs

  // The second set keeps its own (floating) layout: the switch applies it.
  atrium::Toolbox::ToolboxPlacement* second = Workspace::Placement(2, Workspace::kWorkspaceToolboxSlot);
  second->sameInEveryWorkspace = 0;
  Workspace::Placement(1, Workspace::kWorkspaceToolboxSlot)->sameInEveryWorkspace = 0;
  second->dock = atrium::Toolbox::DockNone;
  second->left = 300;
  second->top = 300;
  second->width = 0;
  RECT tab2;
  GetWindowRect(box->buttons[1], &tab2);
  pf::uidriver::Click(POINT{(tab2.left + tab2.right) / 2, (tab2.top + tab2.bottom) / 2});
  pf::uidriver::Pump();
  EXPECT_EQ(Workspace::CurrentNumber(), 2);
  EXPECT_TRUE(WorkspaceToolbox::IsCurrent(2));
  EXPECT_FALSE(WorkspaceToolbox::IsCurrent(1));
  EXPECT_EQ(box->placement, second);
  EXPECT_TRUE(ToolboxWin::IsFloating(box->toolBarHandle));
  RECT floating;
  GetWindowRect(box->toolBarHandle, &floating);
  EXPECT_EQ(floating.left, 300);
  EXPECT_EQ(floating.top, 300);
  EXPECT_EQ(GetActiveWindow(), main);

  // The current tab: nothing changes.
  WorkspaceToolbox::Select(2);
  EXPECT_EQ(Workspace::CurrentNumber(), 2);
  // A tab beyond the sets does nothing either.
  WorkspaceToolbox::Select(5);
  EXPECT_EQ(Workspace::CurrentNumber(), 2);
  // Help mode shows the tab's help context instead of switching.
  WorkspaceToolbox::SetHelpMode(true);
  WorkspaceToolbox::Select(1);
  WorkspaceToolbox::SetHelpMode(false);
  EXPECT_EQ(Workspace::CurrentNumber(), 2);
  EXPECT_EQ(WorkspaceToolbox::LastHelpContext(), 240u);

  // Back to the first set: docked at the top again.
  WorkspaceToolbox::Select(1);
  EXPECT_EQ(Workspace::CurrentNumber(), 1);
  EXPECT_TRUE(ToolboxWin::IsDocked(box->toolBarHandle));
  ASSERT_TRUE(Workspace::Add("Four", false));
  ASSERT_TRUE(Workspace::Add("Five", false));
  EXPECT_FALSE(Workspace::Add("Six", false));
  WorkspaceToolbox::Refresh();
  pf::uidriver::Pump();
  EXPECT_EQ(VisibleTabs(), 5);

  pftest::TempDir dir;
  const char* keep = getenv("ATRIUM_SNAPSHOT_DIR");
  const std::string shots = keep ? std::string(keep) : dir.host();
  ASSERT_TRUE(pf::uidriver::SnapshotScreen(shots + "/workspace-toolbox.png"));

  // Deleting the first set renumbers the rest; the current set becomes the new first one.
  ASSERT_TRUE(Workspace::Delete(1));
  EXPECT_EQ(Workspace::Count(), 4);
  EXPECT_EQ(Workspace::Name(1), "Debugging");
  WorkspaceToolbox::Refresh();
  pf::uidriver::Pump();
  EXPECT_EQ(VisibleTabs(), 4);
  EXPECT_STREQ(WorkspaceToolbox::TabName(1), "Debugging");
  EXPECT_STREQ(WorkspaceToolbox::TabName(5), "");
}

}  // namespace
