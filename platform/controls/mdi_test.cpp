// Tests of the multiple-document client: cascading, tiling, activation, minimised and maximised
// children.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pfi/paint.h"
#include "pfi/uidriver.h"
#include "pftest.h"

namespace {

namespace drv = pf::uidriver;

// Base for the client's child ids: children get 1000, 1001, 1002 and so on in creation order. It
// has to stay clear of the menu ids 1, 2, 3 and 9 used here, since a WM_COMMAND from this number
// up addresses a child window.
constexpr UINT kFirstChild = 1000;
// Written by FrameProc during WM_CREATE and handed to DefFrameProcA with every forwarded message.
// Messages that reach the very first frame before WM_CREATE are forwarded with a null client.
HWND g_client = nullptr;
std::vector<std::string> g_log;  // WM_MDIACTIVATE and WM_NCACTIVATE of the children, by title
// Run on WM_ENTERIDLE, which gives a test a way to act while a modal dialog keeps it blocked
// inside SendMessage.
std::function<void(HWND)> g_onIdle;

std::string Title(HWND h) {
  // "-" stands for a null handle, so the log tells "no window" apart from a window with an empty
  // title.
  if (!h) return "-";
  char buf[128] = {};
  GetWindowTextA(h, buf, sizeof buf);
  return buf;
}

LRESULT CALLBACK FrameProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_CREATE: {
      // Position 1 is the Window popup, so the bar given to CreateWindowExA must already hold it
      // as its second entry. The client appends its list of children there.
      CLIENTCREATESTRUCT ccs{GetSubMenu(GetMenu(h), 1), kFirstChild};
      // The zero size is only a start: DefFrameProcA fits the client to the frame when WM_SIZE
      // arrives. For a child window the HMENU argument carries the control id, not a menu.
      g_client = CreateWindowExA(0, "MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 0, 0, h,
                                 reinterpret_cast<HMENU>(0xCAC), nullptr, &ccs);
      // Answering -1 makes the frame's CreateWindowExA return null, so a missing client surfaces
      // at the ASSERT_TRUE(frame_) in SetUp.
      return g_client ? 0 : -1;
    }
    case WM_ENTERIDLE:
      if (g_onIdle) g_onIdle(reinterpret_cast<HWND>(lp));
      return 0;
  }
  // The tests depend on this call for the client's resizing, the composed caption, child commands
  // and passing the focus on, so a case added above must not swallow those messages.
  return DefFrameProcA(h, g_client, m, wp, lp);
}

LRESULT CALLBACK ChildProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_MDIACTIVATE:
      // Reads as receiver, window losing activation, window gaining it: "A:MDIACTIVATE B A" is A
      // being told that B hands over to A. The message still goes on to DefMDIChildProcA, so
      // logging doesn't change the behaviour.
      g_log.push_back(Title(h) + ":MDIACTIVATE " + Title(reinterpret_cast<HWND>(wp)) + " " +
                      Title(reinterpret_cast<HWND>(lp)));
      break;
    case WM_NCACTIVATE: g_log.push_back(Title(h) + ":NCACTIVATE " + std::to_string(wp != 0)); break;
  }
  return DefMDIChildProcA(h, m, wp, lp);
}

// Each test gets a fresh frame, client and menu bar, while the window classes and the g_ variables
// are shared by the whole process. Tests talk to the client by sent messages, so results can be
// checked as soon as a call returns.
class Mdi : public ::testing::Test {
 protected:
  void SetUp() override {
    // Window classes outlive the windows made from them, and registering the same name twice in a
    // process fails, so this happens just for the first test.
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = FrameProc;
      wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_WINDOW + 1));
      wc.lpszClassName = "MdiTestFrame";
      ASSERT_TRUE(RegisterClassA(&wc));
      wc.lpfnWndProc = ChildProc;
      wc.lpszClassName = "MdiTestChild";
      ASSERT_TRUE(RegisterClassA(&wc));
      registered = true;
    }
    // The menus are complete before the frame is created because FrameProc looks up the Window
    // popup during WM_CREATE. The bar owns its popups and the frame owns the bar, which is why
    // TearDown destroys no menu.
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 1, "&New");
    window_ = CreatePopupMenu();
    AppendMenuA(window_, MF_STRING, 2, "&Tile");
    AppendMenuA(window_, MF_STRING, 3, "&Cascade");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(window_), "&Window");
    frame_ = CreateWindowExA(0, "MdiTestFrame", "Frame", WS_OVERLAPPEDWINDOW, 10, 10, 640, 480, nullptr, bar,
                             nullptr, nullptr);
    ASSERT_TRUE(frame_);
    ShowWindow(frame_, SW_SHOW);
    drv::Pump();
    ASSERT_EQ(GetActiveWindow(), frame_);
    client_ = g_client;
    // Taken after the frame is shown and the queue is drained, so this is the client's settled
    // size and not the 0 by 0 it was created with.
    GetClientRect(client_, &area_);
    // No child exists yet in this frame; what goes is whatever an earlier test left in the shared
    // log.
    g_log.clear();
  }
  void TearDown() override {
    // Cleared before the frame is destroyed: a callback may hold references to locals of the test
    // body, which has already returned.
    g_onIdle = nullptr;
    // SetUp can stop early with frame_ still null, and IsWindow covers that case too.
    if (IsWindow(frame_)) DestroyWindow(frame_);
    drv::Pump();
  }

  HWND Child(const char* title, int x = CW_USEDEFAULT, int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT,
             int cy = CW_USEDEFAULT, DWORD style = 0) {
    // With style 0 the client picks the usual child styles itself; the style given here is taken
    // as it stands only under MDIS_ALLCHILDSTYLES. The structure may live on the stack because
    // SendMessageA returns after the child is made.
    MDICREATESTRUCTA mcs{"MdiTestChild", title, nullptr, x, y, cx, cy, style, 0};
    return reinterpret_cast<HWND>(SendMessageA(client_, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
  }
  HWND Active(BOOL* maximised = nullptr) {
    return reinterpret_cast<HWND>(SendMessageA(client_, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(maximised)));
  }
  // A child's window rectangle in the client's coordinates.
  RECT Place(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    // A RECT is laid out as two POINTs, hence the count of 2, and the null source window means
    // screen coordinates.
    MapWindowPoints(nullptr, client_, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  // The window menu's items as text, "*" marking checked ones and "-" separators.
  std::vector<std::string> WindowMenu() {
    std::vector<std::string> out;
    for (int i = 0; i < GetMenuItemCount(window_); ++i) {
      UINT st = GetMenuState(window_, static_cast<UINT>(i), MF_BYPOSITION);
      if (st & MF_SEPARATOR) {
        out.push_back("-");
        continue;
      }
      char buf[128] = {};
      // The text keeps its "&" mnemonic marks, so an active first child named A comes out as "*&1
      // A".
      GetMenuStringA(window_, static_cast<UINT>(i), buf, sizeof buf, MF_BYPOSITION);
      out.push_back(std::string(st & MF_CHECKED ? "*" : "") + buf);
    }
    return out;
  }
  std::string FrameTitle() { return Title(frame_); }

  HWND frame_ = nullptr, client_ = nullptr;
  HMENU window_ = nullptr;
  RECT area_{};
};

// The offset from one cascaded child to the next, taken from the system metrics so that
// expectations hold for whatever caption and frame sizes are in force.
int Step() { return GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME); }

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Comparing these strings instead of using Same makes a failed EXPECT_EQ print both rectangles.
std::string Str(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

TEST_F(Mdi, ClientFillsTheFrameAndDefaultChildrenCascade) {
  RECT fc;
  GetClientRect(frame_, &fc);
  EXPECT_TRUE(Same(area_, fc)) << Str(area_);
  HWND a = Child("A"), b = Child("B"), c = Child("C");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(GetDlgCtrlID(a), static_cast<int>(kFirstChild));
  EXPECT_EQ(GetDlgCtrlID(c), static_cast<int>(kFirstChild + 2));
  EXPECT_TRUE(GetWindowLongA(a, GWL_EXSTYLE) & WS_EX_MDICHILD);
  DWORD st = static_cast<DWORD>(GetWindowLongA(a, GWL_STYLE));
  EXPECT_EQ(st & (WS_CHILD | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_VISIBLE),
            static_cast<DWORD>(WS_CHILD | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_VISIBLE));
  // Default children are three quarters of the client in each direction, and each starts one step
  // further right and down than the one before.
  int s = Step(), w = area_.right * 3 / 4, h = area_.bottom * 3 / 4;
  EXPECT_EQ(Str(Place(a)), Str(RECT{0, 0, w, h}));
  EXPECT_EQ(Str(Place(b)), Str(RECT{s, s, s + w, s + h}));
  EXPECT_EQ(Str(Place(c)), Str(RECT{2 * s, 2 * s, 2 * s + w, 2 * s + h}));
  EXPECT_EQ(Active(), c);
  EXPECT_EQ(GetFocus(), c);
  // Resizing the frame resizes the client through DefFrameProc.
  SetWindowPos(frame_, nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER);
  RECT after, fc2;
  GetClientRect(client_, &after);
  GetClientRect(frame_, &fc2);
  EXPECT_TRUE(Same(after, fc2)) << Str(after);
}

TEST_F(Mdi, AllChildStylesKeepsTheGivenStyle) {
  SetWindowLongA(client_, GWL_STYLE, GetWindowLongA(client_, GWL_STYLE) | MDIS_ALLCHILDSTYLES);
  HWND plain = Child("Plain", 5, 6, 100, 80, WS_VISIBLE | WS_BORDER);
  ASSERT_TRUE(plain);
  DWORD st = static_cast<DWORD>(GetWindowLongA(plain, GWL_STYLE));
  EXPECT_FALSE(st & WS_THICKFRAME);
  // WS_CAPTION is made of two bits, one of them WS_BORDER, which this child does have. Testing for
  // any overlap would wrongly find a caption, so the whole mask is compared.
  EXPECT_FALSE((st & WS_CAPTION) == WS_CAPTION);
  EXPECT_EQ(Str(Place(plain)), Str(RECT{5, 6, 105, 86}));
  // Under MDIS_ALLCHILDSTYLES leaving out WS_VISIBLE really creates a hidden child, and a hidden
  // child doesn't take the activation from "Plain".
  HWND hidden = Child("Hidden", 0, 0, 50, 50, WS_BORDER);
  EXPECT_FALSE(IsWindowVisible(hidden));
  EXPECT_EQ(Active(), plain);
}

TEST_F(Mdi, ActivationSendsDeactivationThenActivation) {
  HWND a = Child("A"), b = Child("B");
  ASSERT_TRUE(a && b);
  g_log.clear();
  SendMessageA(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a), 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"B:NCACTIVATE 0", "B:MDIACTIVATE B A", "A:NCACTIVATE 1",
                                              "A:MDIACTIVATE B A"}));
  EXPECT_EQ(Active(), a);
  EXPECT_EQ(GetFocus(), a);
  EXPECT_EQ(GetWindow(client_, GW_CHILD), a);  // brought to the top
  // The list follows the child ids and not the z-order: A was activated and B lies below it, yet
  // only the check mark has moved.
  EXPECT_EQ(WindowMenu(), (std::vector<std::string>{"&Tile", "&Cascade", "-", "*&1 A", "&2 B"}));
  // Activating the active child again sends nothing.
  g_log.clear();
  SendMessageA(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a), 0);
  EXPECT_TRUE(g_log.empty());
}

TEST_F(Mdi, ClickingAnInactiveChildActivatesIt) {
  HWND a = Child("A"), b = Child("B");
  ASSERT_EQ(Active(), b);
  // Tiling puts the two side by side so that B can't cover the point clicked in A. It comes before
  // the log is cleared, keeping its own messages out of the comparison.
  SendMessageA(client_, WM_MDITILE, MDITILE_VERTICAL, 0);
  g_log.clear();
  drv::Click(drv::ClientPoint(a, 10, 10));
  drv::Pump();
  EXPECT_EQ(Active(), a);
  EXPECT_EQ(g_log, (std::vector<std::string>{"B:NCACTIVATE 0", "B:MDIACTIVATE B A", "A:NCACTIVATE 1",
                                              "A:MDIACTIVATE B A"}));
  // A focus change into a child activates it too.
  SetFocus(b);
  EXPECT_EQ(Active(), b);
}

TEST_F(Mdi, TileArrangesInColumnsOrRows) {
  struct Case {
    int count;
    UINT how;
    // expected rectangles of the children in z-order (topmost first), as fractions of the area
    // given by twelfths: left, top, right, bottom
    std::vector<RECT> twelfths;
  };
  // Two or three windows form a single line. Four make a 2 by 2 grid, and with five the odd window
  // goes to the last column or row: vertically the first column holds two and the second three.
  const std::vector<Case> cases = {
      {1, MDITILE_VERTICAL, {{0, 0, 12, 12}}},
      {2, MDITILE_VERTICAL, {{0, 0, 6, 12}, {6, 0, 12, 12}}},
      {3, MDITILE_VERTICAL, {{0, 0, 4, 12}, {4, 0, 8, 12}, {8, 0, 12, 12}}},
      {4, MDITILE_VERTICAL, {{0, 0, 6, 6}, {0, 6, 6, 12}, {6, 0, 12, 6}, {6, 6, 12, 12}}},
      {5, MDITILE_VERTICAL, {{0, 0, 6, 6}, {0, 6, 6, 12}, {6, 0, 12, 4}, {6, 4, 12, 8}, {6, 8, 12, 12}}},
      {2, MDITILE_HORIZONTAL, {{0, 0, 12, 6}, {0, 6, 12, 12}}},
      {3, MDITILE_HORIZONTAL, {{0, 0, 12, 4}, {0, 4, 12, 8}, {0, 8, 12, 12}}},
      {5, MDITILE_HORIZONTAL, {{0, 0, 6, 6}, {6, 0, 12, 6}, {0, 6, 4, 12}, {4, 6, 8, 12}, {8, 6, 12, 12}}},
  };
  // An area every case divides evenly.
  SetWindowPos(client_, nullptr, 0, 0, 600, 360, SWP_NOZORDER | SWP_NOMOVE);
  for (const Case& k : cases) {
    std::vector<HWND> made;
    for (int i = 0; i < k.count; ++i) made.push_back(Child(("W" + std::to_string(i)).c_str()));
    ASSERT_TRUE(SendMessageA(client_, WM_MDITILE, k.how, 0));
    std::vector<HWND> z;
    // GW_CHILD gives the topmost child and GW_HWNDNEXT walks downwards, which matches the order of
    // the expected rectangles.
    for (HWND h = GetWindow(client_, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) z.push_back(h);
    ASSERT_EQ(z.size(), made.size());
    for (size_t i = 0; i < z.size(); ++i) {
      const RECT& t = k.twelfths[i];
      // On 600 by 360 a twelfth is 50 wide and 30 high, so {4, 6, 8, 12} becomes 200,180,400,360.
      RECT want{t.left * 50, t.top * 30, t.right * 50, t.bottom * 30};
      EXPECT_EQ(Str(Place(z[i])), Str(want)) << k.count << " windows, how " << k.how << ", window " << i;
    }
    EXPECT_EQ(z.front(), Active());  // the active child is first
    // The client must be empty again before the next case, or leftover windows would be tiled
    // along and the z-order count would not match.
    for (HWND h : made) SendMessageA(client_, WM_MDIDESTROY, reinterpret_cast<WPARAM>(h), 0);
  }
}

TEST_F(Mdi, SkipDisabledLeavesDisabledChildrenWhereTheyAre) {
  SetWindowPos(client_, nullptr, 0, 0, 600, 360, SWP_NOZORDER | SWP_NOMOVE);
  HWND a = Child("A", 1, 2, 50, 60), b = Child("B");
  EnableWindow(a, FALSE);
  ASSERT_TRUE(SendMessageA(client_, WM_MDITILE, MDITILE_VERTICAL | MDITILE_SKIPDISABLED, 0));
  // A keeps its own place, 1 + 50 = 51 and 2 + 60 = 62, while B is tiled as if it were alone and
  // gets the whole area.
  EXPECT_EQ(Str(Place(a)), Str(RECT{1, 2, 51, 62}));
  EXPECT_EQ(Str(Place(b)), Str(RECT{0, 0, 600, 360}));
  // Without the flag the disabled one takes part.
  SendMessageA(client_, WM_MDITILE, MDITILE_VERTICAL, 0);
  EXPECT_EQ(Place(a).right - Place(a).left, 300);
}

TEST_F(Mdi, CascadePutsTheActiveChildInFront) {
  SetWindowPos(client_, nullptr, 0, 0, 600, 360, SWP_NOZORDER | SWP_NOMOVE);
  HWND a = Child("A", 300, 10, 40, 40), b = Child("B", 7, 7, 40, 40), c = Child("C", 20, 30, 40, 40);
  SendMessageA(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(b), 0);  // z-order: B, C, A
  ASSERT_TRUE(SendMessageA(client_, WM_MDICASCADE, 0, 0));
  int s = Step();
  RECT ra = Place(a), rc = Place(c), rb = Place(b);
  // Placement runs from the bottom of the z-order up: A at the origin, C one step in, B two steps
  // in. Every child is two steps smaller than the area, so B, the last, ends exactly at 600,360.
  EXPECT_EQ(Str(ra), Str(RECT{0, 0, 600 - 2 * s, 360 - 2 * s}));
  EXPECT_EQ(Str(rc), Str(RECT{s, s, s + 600 - 2 * s, s + 360 - 2 * s}));
  EXPECT_EQ(Str(rb), Str(RECT{2 * s, 2 * s, 600, 360}));
  EXPECT_EQ(GetWindow(client_, GW_CHILD), b);
}

TEST_F(Mdi, MinimisedChildrenLineUpAlongTheBottom) {
  HWND a = Child("A"), b = Child("B"), c = Child("C");
  ShowWindow(a, SW_MINIMIZE);
  ShowWindow(b, SW_MINIMIZE);
  SendMessageA(client_, WM_MDIICONARRANGE, 0, 0);
  RECT ra = Place(a), rb = Place(b);
  // The size of a minimised child is measured from A, so the expectations below don't depend on
  // the system's metrics.
  int iw = ra.right - ra.left, ih = ra.bottom - ra.top;
  EXPECT_EQ(Str(ra), Str(RECT{0, area_.bottom - ih, iw, area_.bottom}));
  EXPECT_EQ(Str(rb), Str(RECT{iw, area_.bottom - ih, 2 * iw, area_.bottom}));
  // Tiling leaves the icons' row free.
  SendMessageA(client_, WM_MDITILE, MDITILE_HORIZONTAL, 0);
  // C is the one child not minimised, so it gets the full width and all the height above the
  // icons.
  EXPECT_EQ(Str(Place(c)), Str(RECT{0, 0, area_.right, area_.bottom - ih}));
}

TEST_F(Mdi, MaximisedChildPutsItsMenuAndButtonsIntoTheFrameBar) {
  HWND a = Child("Alpha"), b = Child("Beta");
  HMENU bar = GetMenu(frame_);
  ASSERT_EQ(GetMenuItemCount(bar), 2);
  SendMessageA(client_, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(a), 0);
  BOOL maximised = FALSE;
  EXPECT_EQ(Active(&maximised), a);
  EXPECT_TRUE(maximised);
  EXPECT_TRUE(IsZoomed(a));
  EXPECT_EQ(FrameTitle(), "Frame - [Alpha]");
  // Six entries: the child's system menu in front, then File and Window, then minimise, restore
  // and close. File and Window therefore sit one position further right while a child is
  // maximised.
  ASSERT_EQ(GetMenuItemCount(bar), 6);
  EXPECT_EQ(GetSubMenu(bar, 0), GetSystemMenu(a, FALSE));
  EXPECT_TRUE(GetMenuState(bar, 0, MF_BYPOSITION) & MF_BITMAP);
  MENUITEMINFOA mi{};
  mi.cbSize = sizeof mi;
  // For a bitmap item MIIM_TYPE returns the bitmap handle in dwTypeData, so no text buffer is
  // needed.
  mi.fMask = MIIM_DATA | MIIM_TYPE;
  ASSERT_TRUE(GetMenuItemInfoA(bar, 0, TRUE, &mi));
  EXPECT_EQ(reinterpret_cast<HWND>(mi.dwItemData), a);
  EXPECT_EQ(reinterpret_cast<HBITMAP>(mi.dwTypeData), HBMMENU_SYSTEM);
  EXPECT_EQ(GetMenuItemID(bar, 3), static_cast<UINT>(SC_MINIMIZE));
  EXPECT_EQ(GetMenuItemID(bar, 4), static_cast<UINT>(SC_RESTORE));
  EXPECT_EQ(GetMenuItemID(bar, 5), static_cast<UINT>(SC_CLOSE));
  EXPECT_TRUE(GetMenuState(bar, 3, MF_BYPOSITION) & MF_HELP);
  // The child covers the client with its frame outside.
  RECT cr;
  GetClientRect(a, &cr);
  // Equal client rectangles mean that A's caption and borders lie outside the visible area of the
  // MDI client.
  EXPECT_EQ(Str(cr), Str(area_));
  // Renaming the child or the frame keeps the composed caption.
  SetWindowTextA(a, "Alef");
  EXPECT_EQ(FrameTitle(), "Frame - [Alef]");
  SetWindowTextA(frame_, "App");
  EXPECT_EQ(FrameTitle(), "App - [Alef]");
  // Moving on keeps the maximised look for the next child.
  SendMessageA(client_, WM_MDINEXT, 0, 0);
  EXPECT_EQ(Active(&maximised), b);
  EXPECT_TRUE(maximised);
  EXPECT_FALSE(IsZoomed(a));
  EXPECT_EQ(FrameTitle(), "App - [Beta]");
  EXPECT_EQ(GetSubMenu(bar, 0), GetSystemMenu(b, FALSE));
  EXPECT_EQ(GetMenuItemCount(bar), 6);
  // The restore button of the bar arrives as a command of the frame.
  SendMessageA(frame_, WM_COMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsZoomed(b));
  EXPECT_EQ(GetMenuItemCount(bar), 2);
  EXPECT_EQ(FrameTitle(), "App");
  EXPECT_EQ(Active(&maximised), b);
  EXPECT_FALSE(maximised);
}

TEST_F(Mdi, ClosingTheMaximisedChildFromTheBar) {
  HWND a = Child("A"), b = Child("B");
  ShowWindow(b, SW_MAXIMIZE);  // the child's own maximise goes the same way
  EXPECT_EQ(FrameTitle(), "Frame - [B]");
  SendMessageA(frame_, WM_COMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindow(b));
  BOOL maximised = FALSE;
  EXPECT_EQ(Active(&maximised), a);
  // A was never maximised itself; it takes over the state from the closed child, so the bar keeps
  // its six entries.
  EXPECT_TRUE(maximised);
  EXPECT_EQ(FrameTitle(), "Frame - [A]");
  EXPECT_EQ(GetMenuItemCount(GetMenu(frame_)), 6);
  SendMessageA(client_, WM_MDIDESTROY, reinterpret_cast<WPARAM>(a), 0);
  EXPECT_EQ(Active(), nullptr);
  EXPECT_EQ(GetMenuItemCount(GetMenu(frame_)), 2);
  EXPECT_EQ(FrameTitle(), "Frame");
  // With the last child gone the separator goes too, leaving just the test's own items.
  EXPECT_EQ(WindowMenu(), (std::vector<std::string>{"&Tile", "&Cascade"}));
}

TEST_F(Mdi, DestroyingRenumbersAndTheWindowMenuFollows) {
  HWND a = Child("A"), b = Child("B"), c = Child("C");
  EXPECT_EQ(WindowMenu(), (std::vector<std::string>{"&Tile", "&Cascade", "-", "&1 A", "&2 B", "*&3 C"}));
  g_log.clear();
  SendMessageA(client_, WM_MDIDESTROY, reinterpret_cast<WPARAM>(a), 0);
  EXPECT_FALSE(IsWindow(a));
  // The ids were A 1000, B 1001, C 1002. C moves into the gap at 1000 and B stays, so the ids
  // remain consecutive and the menu below lists C before B.
  EXPECT_EQ(GetDlgCtrlID(c), static_cast<int>(kFirstChild));  // the last takes the free id
  EXPECT_EQ(GetDlgCtrlID(b), static_cast<int>(kFirstChild + 1));
  EXPECT_EQ(WindowMenu(), (std::vector<std::string>{"&Tile", "&Cascade", "-", "*&1 C", "&2 B"}));
  // Closing the active child (WM_CLOSE through DefMDIChildProc) activates the next one.
  SendMessageA(c, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(c));
  EXPECT_EQ(Active(), b);
  // Destroyed without the client being asked: it still forgets the child.
  DestroyWindow(b);
  EXPECT_EQ(Active(), nullptr);
  EXPECT_EQ(WindowMenu(), (std::vector<std::string>{"&Tile", "&Cascade"}));
  HWND d = Child("D");
  // With no child left, numbering starts again at the first id.
  EXPECT_EQ(GetDlgItem(client_, kFirstChild), d);
}

TEST_F(Mdi, WindowMenuCommandsAndRenamedChildren) {
  HWND a = Child("A"), b = Child("B");
  ShowWindow(a, SW_MINIMIZE);
  // A child's id sent as a command to the frame is what picking it in the window menu produces.
  SendMessageA(frame_, WM_COMMAND, GetDlgCtrlID(a), 0);
  EXPECT_EQ(Active(), a);
  EXPECT_FALSE(IsIconic(a));  // chosen from the menu, it is restored
  SetWindowTextA(b, "Bee");
  EXPECT_EQ(WindowMenu(), (std::vector<std::string>{"&Tile", "&Cascade", "-", "*&1 A", "&2 Bee"}));
  // A new window menu takes the list over.
  HMENU other = CreatePopupMenu();
  AppendMenuA(other, MF_STRING, 9, "&Arrange");
  SendMessageA(client_, WM_MDISETMENU, 0, reinterpret_cast<LPARAM>(other));
  EXPECT_EQ(WindowMenu(), (std::vector<std::string>{"&Tile", "&Cascade"}));
  // "&Arrange", the separator and the two children.
  EXPECT_EQ(GetMenuItemCount(other), 4);
  // A new frame menu: answered the old one.
  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(other), "&Window");
  HMENU old = GetMenu(frame_);
  EXPECT_EQ(reinterpret_cast<HMENU>(SendMessageA(client_, WM_MDISETMENU, reinterpret_cast<WPARAM>(bar), 0)), old);
  EXPECT_EQ(GetMenu(frame_), bar);
  EXPECT_EQ(reinterpret_cast<HMENU>(SendMessageA(client_, WM_MDIREFRESHMENU, 0, 0)), bar);
  // The frame now owns the new bar, so the detached one has to be freed here. Its popups go with
  // it, window_ included, so WindowMenu() must not be called after this.
  DestroyMenu(old);
}

TEST_F(Mdi, BeyondNineChildrenTheMenuOffersMoreWindows) {
  std::vector<HWND> kids;
  for (int i = 0; i < 11; ++i) kids.push_back(Child(("Doc" + std::to_string(i)).c_str()));
  std::vector<std::string> items = WindowMenu();
  // Two own items, the separator, nine children and the entry for the rest, so indices 3 to 11 are
  // the children.
  ASSERT_EQ(items.size(), 2u + 1u + 9u + 1u);
  EXPECT_EQ(items[3], "&1 Doc0");
  EXPECT_EQ(items[11], "*&9 Doc10");  // the active child takes the last place
  EXPECT_EQ(items[12], "&More Windows...");
  // The list: Up twice then Enter picks Doc8.
  int idle = 0;
  // Called from the modal dialog's idle time, inside the SendMessageA further down. The counter
  // lets the keys go out once, though idle messages can come repeatedly.
  g_onIdle = [&](HWND list) {
    ++idle;
    if (idle == 1) {
      SendMessageA(list, WM_KEYDOWN, VK_UP, 0);
      SendMessageA(list, WM_KEYDOWN, VK_UP, 0);
      // Enter is posted, not sent, so that it passes through the dialog's own message loop, where
      // it is turned into the default button. The arrows have been handled by then and moved the
      // selection from Doc10 to Doc8.
      PostMessageA(list, WM_KEYDOWN, VK_RETURN, 0);
    }
  };
  SendMessageA(frame_, WM_COMMAND, kFirstChild + 9, 0);
  EXPECT_GE(idle, 1);
  EXPECT_EQ(Active(), kids[8]);
  // The modal dialog disables its owner while it runs, so the frame must be usable again
  // afterwards.
  EXPECT_TRUE(IsWindowEnabled(frame_));
}

TEST_F(Mdi, ControlKeysCloseAndCycleThroughTranslateMDISysAccel) {
  HWND a = Child("A"), b = Child("B"), c = Child("C");
  auto loop = [&] {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      // The translation has to see each message before it is dispatched; one it handles is
      // finished and must not reach the window as well. PeekMessageA ends the loop once the queue
      // is empty instead of waiting.
      if (TranslateMDISysAccel(client_, &m)) continue;
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  };
  // Plain F6 is not an MDI key.
  drv::Key(VK_F6);
  loop();
  EXPECT_EQ(Active(), c);
  drv::Key(VK_F6, drv::kCtrl);
  loop();
  // The z-order starts as C, B, A. Moving on sends the window being left to the bottom, giving B,
  // A, C here and A, C, B after the next key.
  EXPECT_EQ(Active(), b);
  drv::Key(VK_TAB, drv::kCtrl);
  loop();
  EXPECT_EQ(Active(), a);
  // z-order now A, C, B: the previous window is the bottom one.
  drv::Key(VK_TAB, drv::kCtrl | drv::kShift);
  loop();
  EXPECT_EQ(Active(), b);
  drv::Key(VK_F4, drv::kCtrl);
  loop();
  EXPECT_FALSE(IsWindow(b));
  EXPECT_TRUE(IsWindow(c));
}

TEST_F(Mdi, CreateMDIWindowAndDefFrameFocus) {
  HWND a = CreateMDIWindowA("MdiTestChild", "Made", 0, 4, 4, 120, 90, client_, nullptr, 42);
  ASSERT_TRUE(a);
  // The corners follow from position plus size: 4 + 120 = 124 and 4 + 90 = 94.
  EXPECT_EQ(Str(Place(a)), Str(RECT{4, 4, 124, 94}));
  SetFocus(frame_);
  EXPECT_EQ(GetFocus(), a);  // frame -> client -> active child
}

TEST_F(Mdi, SnapshotOfTiledChildren) {
  Child("First");
  Child("Second");
  Child("Third");
  SendMessageA(client_, WM_MDITILE, MDITILE_VERTICAL, 0);
  // Lets the pending paint messages run so the tiled children are drawn before the picture is
  // taken.
  drv::Pump();
  pftest::TempDir dir;
  std::string path = dir.host("mdi.png");
  // Only the success of the snapshot is checked; the pixels aren't compared with anything. Setting
  // PF_KEEP_SNAPSHOT_MDI to a path writes a second copy there for looking at.
  ASSERT_TRUE(pf::user::SnapshotWindow(frame_, path));
  if (const char* keep = getenv("PF_KEEP_SNAPSHOT_MDI")) pf::user::SnapshotWindow(frame_, keep);
}

}  // namespace
