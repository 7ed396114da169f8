// The default non-client area: hit codes, painting by style, the system commands, caption buttons,
// the move and size loops, and a screen sample.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "pfi/clock.h"
#include "pfi/nonclient.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_menu.h"
#include "pftest.h"

namespace ui = pf::uidriver;

namespace {

// Drives windows through sent messages and synthetic mouse and key input, then checks their state,
// their pixels or the messages they took. The fixture registers a class whose procedure logs into
// one global list before it answers, so tests empty that list just before the action they want to
// look at. SendMessage results can be checked at once, while posted input is followed by a Pump
// first. The closing sample uses a class of its own that paints content and logs nothing, and
// takes its picture from inside the menu loop.
struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  // For messages that carry a pointer this is only the bare value, dead once the message has been
  // handled, so tests read back just hwnd, msg and wp.
  LPARAM lp;
};
// Shared by all windows of the test class, in order of arrival. A message sent from within
// another's handling comes after it.
std::vector<Seen> g_seen;
int g_clampLeft = -100000;  // WM_MOVING answers keep the left edge at least here

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  g_seen.push_back({h, m, wp, lp});
  if (m == WM_MOVING) {
    // The proposed window rectangle in screen coordinates. The move loop reads it back after the
    // call, so writing here steers the window.
    auto* r = reinterpret_cast<RECT*>(lp);
    // Shifts the whole rectangle, so the width stays: with a limit of 150 and a proposed left of
    // 60, both sides move by 90.
    if (r->left < g_clampLeft) OffsetRect(r, g_clampLeft - r->left, 0);
    return TRUE;
  }
  return DefWindowProcA(h, m, wp, lp);
}

// Keeps log order and repeats, so callers can check first, last and count. The handle is only
// compared, so it may belong to a window already destroyed.
std::vector<UINT> Took(HWND h, const std::vector<UINT>& which) {
  std::vector<UINT> out;
  for (const Seen& s : g_seen)
    if (s.hwnd == h && std::find(which.begin(), which.end(), s.msg) != which.end()) out.push_back(s.msg);
  return out;
}

class NonClient : public ::testing::Test {
 protected:
  void SetUp() override {
    // With virtual time a test sets the gap between clicks itself through Advance.
    ASSERT_TRUE(pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart));
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    // A system colour index plus one in place of a brush: ClassBackground takes the one off again,
    // and index 0 stays distinct from a null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = "NcTest";
    ASSERT_NE(0, RegisterClassA(&wc));
    // The globals outlive the fixture: the last teardown logged its own destroy messages, and a
    // test may have left a limit in g_clampLeft.
    g_seen.clear();
    g_clampLeft = -100000;
  }
  void TearDown() override {
    // Newest first. Tests may have closed windows themselves, and a failed creation leaves a null
    // entry, hence the check.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
      if (IsWindow(*it)) DestroyWindow(*it);
    ui::Pump();
    // A class cannot be unregistered while windows of it exist, so this comes after the
    // destroying.
    UnregisterClassA("NcTest", nullptr);
    pf::clock::UseReal();
  }
  // Records the handle for teardown and pumps, so that what creation left in the queue does not
  // mix with the test's own steps.
  HWND Make(DWORD style, int x, int y, int w, int h, DWORD ex = 0, HMENU menu = nullptr, const char* text = "Frame") {
    HWND hwnd = CreateWindowExA(ex, "NcTest", text, style, x, y, w, h, nullptr, menu, nullptr, nullptr);
    EXPECT_NE(hwnd, nullptr);
    made.push_back(hwnd);
    ui::Pump();
    return hwnd;
  }
  std::vector<HWND> made;
  // As a member it is there before SetUp and lasts until after TearDown.
  ui::ModalSession modal;
};

// The popup belongs to the bar once appended, and a window given the bar destroys both with
// itself.
HMENU SmallMenu() {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenuA(file, MF_STRING, 101, "&Open");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  return bar;
}

TEST_F(NonClient, HitCodesFollowTheStyleAndAgreeWithTheMetrics) {
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE, 100, 100, 400, 300, WS_EX_CLIENTEDGE,
                SmallMenu());
  const int f = GetSystemMetrics(SM_CXFRAME), cap = GetSystemMetrics(SM_CYCAPTION), menu = GetSystemMetrics(SM_CYMENU);
  const int edge = GetSystemMetrics(SM_CXEDGE), vs = GetSystemMetrics(SM_CXVSCROLL), hs = GetSystemMetrics(SM_CYHSCROLL);
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  // Counted from the outside in: sizing frame, then client edge; downwards the caption and the
  // menu bar lie between the two.
  EXPECT_EQ(origin.x, 100 + f + edge);
  EXPECT_EQ(origin.y, 100 + f + cap + menu + edge);
  RECT c;
  GetClientRect(w, &c);
  // Frame and edge count on both sides, the scroll bar only once.
  EXPECT_EQ(c.right, 400 - 2 * (f + edge) - vs);
  EXPECT_EQ(c.bottom, 300 - 2 * (f + edge) - cap - menu - hs);
  const int bx = GetSystemMetrics(SM_CXSIZE);  // caption buttons
  struct Case {
    POINT at;  // window coordinates
    LRESULT hit;
  } cases[] = {
      {{200, 1}, HTTOP},           {{1, 1}, HTTOPLEFT},          {{398, 150}, HTRIGHT},
      {{1, 298}, HTBOTTOMLEFT},    {{200, 298}, HTBOTTOM},       {{398, 298}, HTBOTTOMRIGHT},
      {{200, f + 5}, HTCAPTION},   {{f + 5, f + 5}, HTSYSMENU},  {{400 - f - 8, f + 8}, HTCLOSE},
      {{400 - f - 4 - bx - 6, f + 8}, HTMAXBUTTON},             {{400 - f - 4 - 2 * bx - 2, f + 8}, HTMINBUTTON},
      {{30, f + cap + 5}, HTMENU}, {{150, 150}, HTCLIENT},
      {{400 - f - edge - 3, 150}, HTVSCROLL},                    {{150, 300 - f - edge - 3}, HTHSCROLL},
      {{400 - f - edge - 3, 300 - f - edge - 3}, HTGROWBOX},    {{f, 150}, HTBORDER},  // the client edge
      {{500, 150}, HTNOWHERE},
  };
  for (const Case& k : cases) {
    // WM_NCHITTEST takes screen coordinates, so the window's place is added: {200, 1} is sent as
    // 300, 101. Sent straight to the window, even a point outside it gets an answer.
    LPARAM lp = MAKELPARAM(100 + k.at.x, 100 + k.at.y);
    EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, lp), k.hit) << k.at.x << "," << k.at.y;
  }
  // A dialog frame does not size; a tool window has its small caption and only a close button.
  HWND d = Make(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 500, 200, 100, WS_EX_DLGMODALFRAME);
  EXPECT_EQ(SendMessageA(d, WM_NCHITTEST, 0, MAKELPARAM(100 + 100, 500 + 1)), HTBORDER);
  EXPECT_EQ(SendMessageA(d, WM_NCHITTEST, 0, MAKELPARAM(100 + 5, 500 + 8)), HTCAPTION) << "no system box";
  HWND t = Make(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 400, 500, 200, 100, WS_EX_TOOLWINDOW);
  POINT to{0, 0};
  ClientToScreen(t, &to);
  EXPECT_EQ(to.y, 500 + 3 + GetSystemMetrics(SM_CYSMCAPTION));
  EXPECT_EQ(SendMessageA(t, WM_NCHITTEST, 0, MAKELPARAM(400 + 197 - 8, 500 + 8)), HTCLOSE);
}

// Coordinates count from the window's corner, frame included. The DC reads the top-level window's
// own surface, so another top-level window lying over it does not change the result.
COLORREF WindowPixel(HWND w, int x, int y) {
  HDC dc = GetWindowDC(w);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(w, dc);
  return c;
}

TEST_F(NonClient, FramesCaptionsAndMenuBarsArePaintedInTheSystemColours) {
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, 0, SmallMenu(), "Painted");
  HWND other = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 500, 100, 300, 200);
  const int f = GetSystemMetrics(SM_CXFRAME), cap = GetSystemMetrics(SM_CYCAPTION);
  // `other` was shown last: it is active and `w` is not.
  EXPECT_EQ(WindowPixel(other, 150, f + 3), GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_EQ(WindowPixel(w, 150, f + 3), GetSysColor(COLOR_INACTIVECAPTION));
  SetActiveWindow(w);
  ui::Pump();
  EXPECT_EQ(WindowPixel(w, 150, f + 3), GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_EQ(WindowPixel(other, 150, f + 3), GetSysColor(COLOR_INACTIVECAPTION));
  // The raised frame: light outside at the top-left, dark at the bottom-right; the menu bar.
  EXPECT_EQ(WindowPixel(w, 1, 1), GetSysColor(COLOR_3DHILIGHT));
  // The last pixel of a 300 by 200 window.
  EXPECT_EQ(WindowPixel(w, 299, 199), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(WindowPixel(w, 250, f + cap + 5), GetSysColor(COLOR_MENU));
  // Caption text and menu text leave pixels of their colours.
  auto count = [&](int l, int t, int r, int b, COLORREF c) {
    // Right and bottom are exclusive, and each match adds one.
    int n = 0;
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) n += WindowPixel(w, x, y) == c;
    return n;
  };
  // A low bound instead of an exact count keeps the check independent of the glyph shapes.
  EXPECT_GT(count(f + 20, f, f + 80, f + cap - 1, GetSysColor(COLOR_CAPTIONTEXT)), 10);
  EXPECT_GT(count(f, f + cap, f + 40, f + cap + 18, GetSysColor(COLOR_MENUTEXT)), 10);
  // A new text repaints the caption at once.
  EXPECT_EQ(count(f + 90, f, f + 150, f + cap - 1, GetSysColor(COLOR_CAPTIONTEXT)), 0);
  // No Pump follows, so a repaint that was only queued would fail. The strip held no text pixels
  // before, so those found now come from the longer text.
  SetWindowTextA(w, "A much longer caption text");
  EXPECT_GT(count(f + 90, f, f + 150, f + cap - 1, GetSysColor(COLOR_CAPTIONTEXT)), 10);
}

TEST_F(NonClient, SystemCommandsCloseMinimiseMaximiseAndRestore) {
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  SendMessageA(w, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  EXPECT_TRUE(IsZoomed(w));
  SendMessageA(w, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsZoomed(w));
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.right, 400);
  SendMessageA(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(w));
  SendMessageA(w, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsIconic(w));
  g_seen.clear();
  SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
  // The procedure logs WM_CLOSE before the default handling destroys the window, which gives this
  // order.
  EXPECT_EQ(Took(w, {WM_CLOSE, WM_DESTROY}), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(NonClient, CaptionButtonsAndDoubleClicksSendTheirCommands) {
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  pf::user::FrameLayout l = pf::user::LayoutOf(w);
  // Layout rectangles are relative to the window; this gives the centre on the screen. The window
  // rectangle is read on each call because maximising moves it.
  auto at = [&](RECT b) {
    RECT wr;
    GetWindowRect(w, &wr);
    return POINT{wr.left + (b.left + b.right) / 2, wr.top + (b.top + b.bottom) / 2};
  };
  ui::Click(at(l.maxButton));
  ui::Pump();
  EXPECT_TRUE(IsZoomed(w));
  ui::Click(at(pf::user::LayoutOf(w).maxButton));  // now the restore button
  ui::Pump();
  EXPECT_FALSE(IsZoomed(w));
  // Pressed on the button but released off it: nothing.
  ui::MouseMove(at(l.minButton));
  ui::MouseDown(at(l.minButton));
  // Still inside the window, but at 150, 150 from its corner, well away from the button.
  ui::MouseMove(POINT{250, 250});
  ui::MouseUp(POINT{250, 250});
  ui::Pump();
  EXPECT_FALSE(IsIconic(w));
  ui::Click(at(l.minButton));
  ui::Pump();
  EXPECT_TRUE(IsIconic(w));
  ShowWindow(w, SW_RESTORE);
  // Separates the earlier click from the next ones, so that they do not pair up as a double click.
  pf::clock::Advance(1000);
  ui::DoubleClick(at(l.caption));
  ui::Pump();
  EXPECT_TRUE(IsZoomed(w)) << "a double click on the caption maximises";
  pf::clock::Advance(1000);
  g_seen.clear();
  ui::Click(at(pf::user::LayoutOf(w).closeButton));
  ui::Pump();
  EXPECT_FALSE(IsWindow(w));
  std::vector<UINT> got;
  // The low four bits of a WM_SYSCOMMAND wParam are the system's own, so they are masked off
  // before comparing: 0xF063 would count as 0xF060, SC_CLOSE.
  for (const Seen& s : g_seen)
    if (s.msg == WM_SYSCOMMAND) got.push_back(static_cast<UINT>(s.wp & 0xFFF0));
  EXPECT_EQ(got, std::vector<UINT>{SC_CLOSE});
}

TEST_F(NonClient, DraggingTheCaptionMovesAndDraggingTheCornerSizes) {
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  g_seen.clear();
  // The press lands 100, 8 into the window, on the caption. The distance of 60, 30 takes the
  // corner from 100, 100 to 160, 130.
  ui::Drag(POINT{200, 108}, POINT{260, 138});
  ui::Pump();
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, 160);
  EXPECT_EQ(r.top, 130);
  EXPECT_EQ(r.right - r.left, 300);
  std::vector<UINT> order = Took(w, {WM_ENTERSIZEMOVE, WM_MOVING, WM_WINDOWPOSCHANGED, WM_EXITSIZEMOVE, WM_NCLBUTTONUP});
  // Must stop the test here: front and back below are undefined on an empty vector.
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(order.front(), static_cast<UINT>(WM_ENTERSIZEMOVE));
  EXPECT_EQ(order.back(), static_cast<UINT>(WM_EXITSIZEMOVE));
  EXPECT_EQ(std::count(order.begin(), order.end(), static_cast<UINT>(WM_WINDOWPOSCHANGED)), 1) << "one move at the end";
  EXPECT_GE(std::count(order.begin(), order.end(), static_cast<UINT>(WM_MOVING)), 2);
  EXPECT_EQ(std::count(order.begin(), order.end(), static_cast<UINT>(WM_NCLBUTTONUP)), 0) << "the loop took the release";

  // WM_MOVING answers change where it goes.
  g_clampLeft = 150;
  // From 160 the pointer asks for a left edge of 60; Proc answers with 150.
  ui::Drag(POINT{200, 138}, POINT{100, 138});
  ui::Pump();
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, 150);

  // The bottom-right corner sizes, within the minimum tracking size.
  g_seen.clear();
  GetWindowRect(w, &r);
  // Pressed 2 pixels inside the corner and released 40 and 20 outside it, so the window grows by
  // 42 and 22.
  ui::Drag(POINT{r.right - 2, r.bottom - 2}, POINT{r.right + 40, r.bottom + 20});
  ui::Pump();
  RECT s;
  GetWindowRect(w, &s);
  EXPECT_EQ(s.right - s.left, 342);  // by the distance from the press
  EXPECT_EQ(s.bottom - s.top, 222);
  EXPECT_EQ(s.left, r.left);
  EXPECT_EQ(Took(w, {WM_SIZING}).empty(), false);
  // Would leave 342 - 335 = 7 pixels across and 222 - 215 = 7 down, so the minimum takes over.
  ui::Drag(POINT{s.right - 2, s.bottom - 2}, POINT{s.left + 5, s.top + 5});
  ui::Pump();
  GetWindowRect(w, &s);
  EXPECT_EQ(s.right - s.left, GetSystemMetrics(SM_CXMINTRACK));
  EXPECT_EQ(s.bottom - s.top, GetSystemMetrics(SM_CYMINTRACK));

  // Esc puts it back.
  GetWindowRect(w, &r);
  // Spelled out instead of using Drag, because the key has to come between the move and the
  // release.
  ui::MouseMove(POINT{r.left + 60, r.top + 8});
  ui::MouseDown(POINT{r.left + 60, r.top + 8});
  ui::MouseMove(POINT{r.left + 160, r.top + 88});
  ui::Key(VK_ESCAPE);
  ui::MouseUp(POINT{r.left + 160, r.top + 88});
  ui::Pump();
  GetWindowRect(w, &s);
  EXPECT_EQ(s.left, r.left);
  EXPECT_EQ(s.top, r.top);
}

// Paints a window's client area like a document with a few lines of text.
LRESULT CALLBACK DocumentProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    // Takes the update region, so that WM_PAINT does not come again, and has the background erased
    // before the text goes on.
    HDC dc = BeginPaint(h, &ps);
    RECT c;
    GetClientRect(h, &c);
    char text[64];
    GetWindowTextA(h, text, sizeof text);
    SetBkMode(dc, TRANSPARENT);
    const char* lines[] = {"int main(int argc, char* argv[])", "{", "    return Run(argc, argv);", "}"};
    int y = 6;
    for (const char* line : lines) {
      TextOutA(dc, 8, y, line, static_cast<int>(strlen(line)));
      y += 16;
    }
    // A 60 by 40 block, 10 pixels in from the bottom-right corner of the client area.
    RECT box{c.right - 70, c.bottom - 50, c.right - 10, c.bottom - 10};
    HBRUSH b = CreateSolidBrush(RGB(0, 128, 128));
    FillRect(dc, &box, b);
    DeleteObject(b);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

TEST_F(NonClient, ScreenSampleWithFramesCaptionsAndAnOpenMenu) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DocumentProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  wc.lpszClassName = "NcSampleDoc";
  ASSERT_NE(0, RegisterClassA(&wc));
  // Builds a new menu per call, since each window destroys its own and two cannot share one.
  auto bar = [] {
    HMENU m = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 1, "&New\tCtrl+N");
    AppendMenuA(file, MF_STRING, 2, "&Open...\tCtrl+O");
    AppendMenuA(file, MF_STRING | MF_GRAYED, 3, "&Save\tCtrl+S");
    AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(file, MF_STRING | MF_CHECKED, 4, "&Word wrap");
    HMENU recent = CreatePopupMenu();
    AppendMenuA(recent, MF_STRING, 10, "&1 main.c");
    AppendMenuA(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "Recent &files");
    AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(file, MF_STRING, 5, "E&xit");
    AppendMenuA(m, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    AppendMenuA(m, MF_STRING, 20, "&Edit");
    AppendMenuA(m, MF_STRING | MF_GRAYED, 21, "&Debug");
    AppendMenuA(m, MF_STRING, 22, "&Window");
    AppendMenuA(m, MF_STRING | MF_HELP, 23, "&Help");
    return m;
  };
  // Entries in made let teardown destroy these windows too if an assertion ends the test early.
  auto make = [&](const char* title, DWORD style, DWORD ex, int x, int y, int w, int h, HMENU menu) {
    HWND hwnd = CreateWindowExA(ex, "NcSampleDoc", title, style, x, y, w, h, nullptr, menu, nullptr, nullptr);
    made.push_back(hwnd);
    return hwnd;
  };
  make("Project - sample.prj", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_VISIBLE, WS_EX_CLIENTEDGE, 30, 30, 520, 380, bar());
  make("Find", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, WS_EX_DLGMODALFRAME, 420, 300, 300, 150, nullptr);
  make("Tools", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE, WS_EX_TOOLWINDOW, 800, 60, 160, 260,
       nullptr);
  HWND front = make("main.c", WS_OVERLAPPEDWINDOW | WS_VISIBLE, WS_EX_CLIENTEDGE, 230, 160, 460, 320, bar());
  ui::Pump();
  // The keys below go to the active window, so the picture depends on this.
  ASSERT_EQ(GetActiveWindow(), front);
  // The File menu of the front window opened from the keyboard, its third item selected, and
  // the snapshot taken while the loop waits.
  bool shot = false;
  // The menu is open only while its loop runs, so the picture has to be taken from this callback.
  // It captures locals by reference and must be replaced before they go.
  pf::user::ModalIdleHandler previous = pf::user::SetModalIdleHandler([&](pf::user::ModalKind, HWND) {
    shot = ui::SnapshotScreen(pftest::SnapshotDir("pfuser") + "/screen-sample.png");
    return false;
  });
  // Alt+F matches the mnemonic in "&File". Opening by keyboard selects the first item, and two
  // steps down reach the greyed "&Save".
  ui::Key('F', ui::kAlt);
  ui::Key(VK_DOWN);
  ui::Key(VK_DOWN);
  ui::Pump();
  pf::user::SetModalIdleHandler(previous);
  EXPECT_TRUE(shot);
  // Done here and not left to teardown, because the sample class can only be unregistered once its
  // windows are gone.
  for (HWND h : made)
    if (IsWindow(h)) DestroyWindow(h);
  made.clear();
  UnregisterClassA("NcSampleDoc", nullptr);
}

}  // namespace
