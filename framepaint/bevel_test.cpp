// The frame painting library: registration, exports and defaults, the query protocol, geometry
// and hit tests, painting (pixel probes and snapshots), scroll-bar windows and the MDI client,
// and the button bitmap makers.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "bevel.h"
#include "bevel_fixture.h"
#include "pfi/gdi_internal.h"

using namespace bevel_test;

namespace {

// Fixed metrics make pixel positions predictable whatever the system's sizes are. The tests below
// count on a frame of 4, corners of 12, a caption of 18 and bars of 16.
const LONG kMetrics[8] = {1, 4, 12, 18, 19, 1, 16, 16};

// CPNCSETMETRIC takes the value first, then the index. All eight are stored before the single
// Reframe, so no layout is made from a half-changed set.
void SetMetrics(HWND w) {
  for (int i = 0; i < 8; ++i) CPNCSETMETRIC(static_cast<DWORD>(kMetrics[i]), i, w);
  Reframe(w);
}

RECT WindowRect(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  return r;
}

// Asks the window procedure directly with screen coordinates. The mouse does not move, and a
// window lying on top does not change the answer.
LRESULT Hit(HWND w, int x, int y) { return SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(x, y)); }

// The structure starts zeroed, so a handle that GetObjectA rejects gives a size of 0 by 0.
SIZE BitmapSize(HBITMAP b) {
  BITMAP bm{};
  GetObjectA(b, sizeof bm, &bm);
  return SIZE{bm.bmWidth, bm.bmHeight};
}

// A bitmap can be selected into only one DC at a time, so the old one is put back before the DC
// goes. That leaves the bitmap free for the next probe or for deletion.
COLORREF BitmapPixel(HBITMAP b, int x, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

// The bitmap is made compatible with the screen DC, because a fresh memory DC holds a monochrome
// bitmap and would give a monochrome result. The caller owns the bitmap and has to delete it.
HBITMAP Solid(int w, int h, COLORREF c) {
  HDC screen = GetDC(nullptr);
  HBITMAP b = CreateCompatibleBitmap(screen, w, h);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, b);
  RECT r{0, 0, w, h};
  HBRUSH br = CreateSolidBrush(c);
  FillRect(dc, &r, br);
  DeleteObject(br);
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return b;
}

class Registration : public BevelTest {};

// Registration returns the number of windows registered before the call: 0 for the first, 1 for
// the second, and 2 when the first registers again. The object count taken beforehand is the
// measure for the clean-up after the last release.
TEST_F(Registration, AnswersCountsDefaultsAndReleasesTheDefaultObjects) {
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  HWND w2 = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 450, 100, 300, 200);
  SetActiveWindow(w);
  ui::Pump();
  EXPECT_EQ(CPNCGETSTYLE(w), BEVEL_NOT_REGISTERED);
  EXPECT_EQ(CPNCGETMETRIC(0, w), BEVEL_NOT_REGISTERED);
  EXPECT_EQ(CPNCSETBRUSH(nullptr, w), FALSE);
  const size_t objects = pf::gdi::ObjectCount();
  EXPECT_EQ(CPNCREGISTER(0x01, w), 0);
  // Metric 8 packs two words: the activation in the low one (2 active, 1 inactive) and the current
  // item in the high one, where 0xFFFF means no selection.
  EXPECT_EQ(CPNCGETMETRIC(8, w), 0xFFFF0002u) << "active, nothing selected";
  EXPECT_EQ(CPNCGETMETRIC(9, w), BEVEL_OUT_OF_RANGE);
  EXPECT_EQ(CPNCSETMETRIC(5, 9, w), BEVEL_OUT_OF_RANGE);
  EXPECT_EQ(CPNCGETDEFAULT(0), 0xFFFFFFu);
  EXPECT_EQ(CPNCGETDEFAULT(1), 0x808080u);
  EXPECT_EQ(CPNCGETDEFAULT(34), BEVEL_OUT_OF_RANGE);
  EXPECT_EQ(CPNCGETMETRIC(5, w), 1u);
  EXPECT_EQ(CPNCGETMETRIC(1, w), CPNCGETDEFAULT(7) + 1);
  EXPECT_EQ(CPNCGETMETRIC(3, w), CPNCGETDEFAULT(9));
  EXPECT_GT(pf::gdi::ObjectCount(), objects) << "the defaults' objects";
  EXPECT_EQ(CPNCREGISTER(0x02, w2), 1);
  EXPECT_EQ(CPNCGETMETRIC(8, w2) & 0xFFFF, 1u) << "inactive";
  // Registering again keeps the window subclassed once and counted once.
  EXPECT_EQ(CPNCREGISTER(0x04, w), 2);
  EXPECT_EQ(CPNCGETSTYLE(w), 0x04u);
  // The point lies in the client area. The answer has to come through the previous window
  // procedure, so it shows that the second registration left that chain intact.
  EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(250, 200)), HTCLIENT);
  EXPECT_EQ(CPNCSETSTYLE(0x08, w), 0x04u);
  EXPECT_EQ(CPNCSETMETRIC(7, 3, w), CPNCGETDEFAULT(9));
  EXPECT_EQ(CPNCGETMETRIC(3, w), 7u);
  // Setting a metric returns the old value. The new one reads as item 0x1000, the system box, in
  // the high word and inactive in the low word.
  EXPECT_EQ(CPNCSETMETRIC(0x10000001, 8, w), 0xFFFF0002u);
  EXPECT_EQ(CPNCGETMETRIC(8, w), 0x10000001u);
  CPNCRELEASE(w);
  EXPECT_EQ(CPNCGETSTYLE(w), BEVEL_NOT_REGISTERED);
  EXPECT_EQ(CPNCGETDEFAULT(0), 0xFFFFFFu) << "one window is still registered";
  CPNCRELEASE(w2);
  CPNCRELEASE(w2);  // not registered any more: nothing happens
  ui::Pump();
  // Two releases matter here, because the repeated registration was not counted. The extra release
  // of the second window must not push the count below zero, which the next registration confirms
  // by returning 0.
  EXPECT_EQ(pf::gdi::ObjectCount(), objects) << "the last release deletes the defaults' objects";
  EXPECT_EQ(CPNCREGISTER(0, w), 0) << "counting starts again";
  CPNCRELEASE(w);
}

// Replacing default 10 hands the new brush to the library and destroys the old one. GetObjectA
// returns 0 for a deleted handle, which is how the test tells the two cases apart.
TEST_F(Registration, SettingADefaultDeletesTheObjectItHeldExceptTheSecondSystemBox) {
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  CPNCREGISTER(0, w);
  HGDIOBJ oldBrush = reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(CPNCGETDEFAULT(10)));
  HBRUSH mine = CreateSolidBrush(RGB(1, 2, 3));
  DWORD value = static_cast<DWORD>(reinterpret_cast<uintptr_t>(mine));
  EXPECT_EQ(CPNCSETDEFAULT(value, 10), value);
  LOGBRUSH lb{};
  EXPECT_EQ(GetObjectA(oldBrush, sizeof lb, &lb), 0) << "the old brush is deleted";
  HGDIOBJ second = reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(CPNCGETDEFAULT(16)));
  HBITMAP other = Solid(4, 4, RGB(0, 0, 0));
  CPNCSETDEFAULT(static_cast<DWORD>(reinterpret_cast<uintptr_t>(other)), 16);
  BITMAP bm{};
  EXPECT_NE(GetObjectA(second, sizeof bm, &bm), 0) << "default 16 is replaced, not deleted";
  // The library let go of this bitmap without deleting it, so the test has to do so.
  DeleteObject(second);
  EXPECT_EQ(CPNCSETDEFAULT(5, 40), BEVEL_OUT_OF_RANGE);
  CPNCRELEASE(w);
}

// The ordinals and the names are both part of the interface, since a program may bind by either.
// Each table row must lead to one address by both routes.
TEST_F(Registration, ExportsByOrdinalNameAndDecoratedName) {
  HMODULE m = GetModuleHandleA("bevel");
  ASSERT_NE(m, nullptr);
  struct Export {
    int ordinal;
    const char* name;
  } exports[] = {
      {1, "CPNCENABLESCROLLBAR"}, {2, "CPNCGETSCROLLPOS"},    {3, "CPNCGETSCROLLRANGE"},   {4, "CPNCSETSCROLLPOS"},
      {5, "CPNCSETSCROLLRANGE"},  {6, "CPNCSHOWSCROLLBAR"},   {7, "_EnumChildProc@8"},     {8, "_EnumMDIChildProc@8"},
      {9, "_GetMessageMsg@12"},   {10, "CPNCREGISTER"},       {11, "CPNCRELEASE"},         {12, "CPNCGETDEFAULT"},
      {13, "CPNCSETDEFAULT"},     {14, "CPNCGETSTYLE"},       {15, "CPNCSETSTYLE"},        {16, "CPNCGETSBARSTYLE"},
      {17, "CPNCSETSBARSTYLE"},   {18, "CPNCGETMETRIC"},      {19, "CPNCSETMETRIC"},       {20, "CPNCSETBRUSH"},
      {21, "CPNCSETBITMAP"},      {22, "CPNCSETFONT"},        {23, "CPNCSETCOLOR"},        {24, "CPNCMAKE3DBTN"},
      {25, "CPNCMAKEBMP2BTN"},    {26, "CPNCMAKEICON2BMP"},   {27, "CPNCADJUSTWINDOWRECT"}, {28, "_SetMenu@8"},
      {29, "_GetMenu@4"},         {30, "_CreateWindowExA@48"}, {31, "_CreateWindowExW@48"}, {32, "_GrayStringProc@12"},
      {33, "_KeyboardMsg@12"},    {34, "_MenuMsg@12"},        {35, "_NCMDIClient_WndProc@16"},
      {36, "_NCPaint_WndProc@16"}, {37, "_NCSBWin_WndProc@16"}, {38, "cpNCCreateWindowExA"},
      {39, "cpNCCreateWindowExW"}, {40, "cpNCGetMenu"},        {41, "cpNCSetMenu"},
  };
  // The null check comes first because two failed lookups would compare equal and hide a missing
  // export.
  for (const Export& e : exports) {
    FARPROC byOrdinal = GetProcAddress(m, MAKEINTRESOURCEA(e.ordinal));
    EXPECT_NE(byOrdinal, nullptr) << e.ordinal;
    EXPECT_EQ(GetProcAddress(m, e.name), byOrdinal) << e.name;
  }
  auto same = [&](int a, int b) { return GetProcAddress(m, MAKEINTRESOURCEA(a)) == GetProcAddress(m, MAKEINTRESOURCEA(b)); };
  // Four functions are exported twice, under a decorated and a plain name: 28 with 41, 29 with 40,
  // 30 with 38 and 31 with 39.
  EXPECT_TRUE(same(28, 41) && same(29, 40) && same(30, 38) && same(31, 39));
  EXPECT_EQ(GetProcAddress(m, "CPNCREGISTER"), reinterpret_cast<FARPROC>(&CPNCREGISTER));
  // The table ends at 41, so an additional export at the next ordinal would fail here.
  EXPECT_EQ(GetProcAddress(m, MAKEINTRESOURCEA(42)), nullptr);
  // Reached by ordinal, the export works.
  HWND w = Make(WS_OVERLAPPEDWINDOW, 100, 100, 300, 200);
  // GetProcAddress returns an untyped function pointer. The cast must repeat the calling
  // convention and signature of CPNCGETSTYLE, or the call would damage the stack on 32-bit
  // Windows.
  auto getStyle = reinterpret_cast<DWORD(WINAPI*)(HWND)>(GetProcAddress(m, MAKEINTRESOURCEA(14)));
  EXPECT_EQ(getStyle(w), BEVEL_NOT_REGISTERED);
}

// The fixture's registerInCreate holds the library style used for registering during creation;
// 0xFFFFFFFF turns that off. The test takes both paths and then a child window, whose menu
// argument has a different meaning.
TEST_F(Registration, WindowCreationKeepsTheMenuOfFramesThatRegisterThemselves) {
  A().registerInCreate = 0;
  HMENU menu = CreateMenu();
  AppendMenuA(menu, MF_STRING, 5, "&Go");
  HWND w = cpNCCreateWindowExA(0, "BevelTest", "Created", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr, menu,
                               nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  made.push_back(w);
  // The window system must not see the menu, or it would draw a menu bar of its own beside the
  // library's. The handle is found only through cpNCGetMenu.
  EXPECT_EQ(GetMenu(w), nullptr);
  EXPECT_EQ(cpNCGetMenu(w), menu);
  // Not registered in creation: the menu is attached as usual.
  A().registerInCreate = 0xFFFFFFFFu;
  HMENU menu2 = CreateMenu();
  AppendMenuA(menu2, MF_STRING, 6, "&Stop");
  // Spelling out the characters gives an array of WCHAR whatever width the compiler's wide
  // literals have.
  const WCHAR cls[] = {'B', 'e', 'v', 'e', 'l', 'T', 'e', 's', 't', 0};
  HWND plain = cpNCCreateWindowExW(0, cls, nullptr, WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr, menu2, nullptr,
                                   nullptr);
  ASSERT_NE(plain, nullptr);
  made.push_back(plain);
  EXPECT_EQ(GetMenu(plain), menu2);
  EXPECT_EQ(cpNCGetMenu(plain), menu2);
  // A child is created exactly as asked: the menu argument is its id.
  A().registerInCreate = 0;
  HWND child = cpNCCreateWindowExA(0, "BevelTest", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, w,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(77)), nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetDlgCtrlID(child), 77);
  EXPECT_EQ(cpNCGetMenu(child), nullptr);
  // Setting a menu on a registered window keeps it in the state.
  HMENU menu3 = CreateMenu();
  EXPECT_TRUE(cpNCSetMenu(w, menu3));
  EXPECT_EQ(cpNCGetMenu(w), menu3);
  EXPECT_EQ(GetMenu(w), nullptr);
  // After the replacement no window refers to the first menu, so destroying a window would not
  // free it.
  DestroyMenu(menu);
}

// The application answers only the caption query (kind 8) and leaves the frame query (kind 4)
// alone. One probe then shows its own brush and the other a default, and the brush must outlive
// the window.
TEST_F(Registration, TheQueryProtocolTakesDefaultsForWhatIsLeftAndNeverDeletesTheAnswers) {
  HBRUSH mine = CreateSolidBrush(RGB(10, 120, 30));
  std::vector<NcPaintQuery> asked;
  // The lambda refers to locals of this test, so no query may arrive after the body ends. The
  // window is destroyed within the test for that reason as well.
  A().query = [&](HWND h, const NcPaintQuery& q) {
    asked.push_back(q);
    if (q.kind == 8) CPNCSETBRUSH(mine, h);
  };
  HWND w = Make(WS_OVERLAPPEDWINDOW, 100, 100, 300, 200, nullptr, "Q");
  CPNCREGISTER(0, w);
  SetMetrics(w);
  ShowWindow(w, SW_SHOW);
  SetActiveWindow(w);
  ui::Pump();
  SendMessageA(w, WM_NCPAINT, 1, 0);
  // The probe is relative to the window: 4 rows of frame and 5 more reach into the caption, which
  // is 18 high.
  EXPECT_EQ(At(w, 150, 4 + 5), RGB(10, 120, 30)) << "the application's caption brush";
  EXPECT_EQ(At(w, 1, 100), GetSysColor(COLOR_ACTIVEBORDER)) << "the frame keeps the default brush";
  // Each kind has to be asked for at least once with state 2, the active look. The number and
  // order of the queries are left open.
  bool askedCaption = false, askedFrame = false;
  for (const NcPaintQuery& q : asked) {
    askedCaption |= q.kind == 8 && q.state == 2;
    askedFrame |= q.kind == 4 && q.state == 2;
  }
  EXPECT_TRUE(askedCaption && askedFrame);
  DestroyWindow(w);
  ui::Pump();
  LOGBRUSH lb{};
  EXPECT_NE(GetObjectA(mine, sizeof lb, &lb), 0) << "the application's brush stays alive";
  DeleteObject(mine);
  // The library's system-box picture.
  HBITMAP sys = LoadBitmapA(GetModuleHandleA("bevel"), "SYSMENU_BMP");
  ASSERT_NE(sys, nullptr);
  SIZE s = BitmapSize(sys);
  EXPECT_EQ(s.cx, 19);
  EXPECT_EQ(s.cy, 14);
  // Green in this picture stands for the menu colour. It is still green in the resource itself and
  // is exchanged only for drawing, which the caption test in Painting checks at the same spots.
  struct Px {
    int x, y;
    COLORREF c;
  } px[] = {{0, 0, RGB(0, 255, 0)},     {5, 5, RGB(0, 0, 0)},       {12, 7, RGB(0, 0, 0)},   {6, 6, RGB(255, 255, 255)},
            {11, 6, RGB(255, 255, 255)}, {13, 8, RGB(128, 128, 128)}, {6, 8, RGB(128, 128, 128)}, {5, 8, RGB(0, 255, 0)},
            {18, 0, RGB(128, 128, 128)}, {18, 13, RGB(128, 128, 128)}, {17, 13, RGB(0, 255, 0)}};
  for (const Px& p : px) EXPECT_EQ(BitmapPixel(sys, p.x, p.y), p.c) << p.x << "," << p.y;
  DeleteObject(sys);
}

class Geometry : public BevelTest {};

// Each expected rectangle is the client area plus its surroundings. In the first case the top
// moves up by 4 + 12 + 15 = 31 for frame, caption and menu, the left by 4, and the right and
// bottom by 4 + 16 = 20. A popup without a frame still gets the caption's 12 rows, so 10 becomes
// -2.
TEST_F(Geometry, AdjustWindowRectAddsTheFrameCaptionMenuAndBars) {
  struct Case {
    DWORD style;
    int menu;
    RECT in, out;
  } cases[] = {
      {WS_CAPTION | WS_THICKFRAME | WS_VSCROLL | WS_HSCROLL, 1, {0, 0, 200, 100}, {-4, -31, 220, 120}},
      {WS_CAPTION, 0, {0, 0, 200, 100}, {-4, -16, 204, 104}},
      {WS_POPUP, 0, {10, 10, 20, 20}, {10, -2, 20, 20}},
      {WS_POPUP | WS_VSCROLL, 1, {0, 0, 10, 10}, {0, -27, 26, 10}},
  };
  const LONG m[8] = {1, 4, 8, 12, 15, 1, 16, 16};
  for (const Case& c : cases) {
    RECT r = c.in;
    // The metrics are passed in as an array, so this needs no window. The rectangle is changed in
    // place, which is why the loop works on a copy.
    CPNCADJUSTWINDOWRECT(0, 0, m, c.menu, c.style, &r);
    EXPECT_TRUE(EqualRect(&r, &c.out)) << std::hex << c.style << std::dec << ": " << r.left << "," << r.top << ","
                                       << r.right << "," << r.bottom;
  }
}

TEST_F(Geometry, HitCodesOfFrameCaptionButtonsBarsAndCorners) {
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, 100, 100, 300, 200);
  CPNCREGISTER(0x01, w);
  SetMetrics(w);
  ShowWindow(w, SW_SHOW);
  SetActiveWindow(w);
  ui::Pump();
  // Window (100,100)-(400,300), frame 4, caption 104..122, client (104,122)-(380,280).
  RECT c;
  GetClientRect(w, &c);
  // The width is 300 - 2 * 4 - 16 = 276. The height is 200 - 2 * 4 - 18 - 16 = 158.
  EXPECT_EQ(c.right, 276);
  EXPECT_EQ(c.bottom, 158);
  POINT o{0, 0};
  ClientToScreen(w, &o);
  EXPECT_EQ(o.x, 104);
  EXPECT_EQ(o.y, 122);
  // The button pictures come from the system and their size varies, so the button positions are
  // computed from it. The zoom button ends at x = 396, and one pixel left of its start lies the
  // reduce button.
  SIZE zoom = BitmapSize(LoadBitmapA(nullptr, MAKEINTRESOURCEA(OBM_ZOOM)));
  ASSERT_GT(zoom.cx, 0);
  // The points sit one or two pixels inside the part they aim at, so a border shifted by a few
  // pixels shows. The bars answer HTTRANSPARENT, because the containers take their clicks, while
  // the crossing of both bars at (390,290) is the grow box.
  struct Case {
    int x, y;
    LRESULT hit;
  } cases[] = {
      {50, 50, HTNOWHERE},   {200, 200, HTCLIENT},  {250, 110, HTCAPTION},   {395, 106, HTZOOM},
      {395 - zoom.cx, 106, HTREDUCE}, {106, 106, HTSYSMENU}, {390, 200, HTTRANSPARENT}, {200, 290, HTTRANSPARENT},
      {390, 290, HTGROWBOX}, {101, 101, HTTOPLEFT}, {398, 101, HTTOPRIGHT}, {398, 298, HTBOTTOMRIGHT},
      {101, 298, HTBOTTOMLEFT}, {102, 200, HTLEFT}, {398, 200, HTRIGHT}, {200, 101, HTTOP}, {200, 298, HTBOTTOM},
  };
  for (const Case& k : cases) EXPECT_EQ(Hit(w, k.x, k.y), k.hit) << k.x << "," << k.y;
  // The scroll bar's own window gets the click.
  std::vector<HWND> bars = Containers(w);
  ASSERT_EQ(bars.size(), 2u);
  // The vertical bar covers y from 122 to 280, so 278 is still on it and just above the size box.
  // Id 100 is the library's standard control, as the application supplied none.
  EXPECT_EQ(WindowFromPoint(POINT{390, 278}), GetDlgItem(bars[0], 100));
  A().seen.clear();
  ui::Click(POINT{388, 277});  // the down arrow
  ui::Pump();
  // The control sends WM_VSCROLL to its parent, the container, and BevelScrollBarProc passes it to
  // the window. At least one is expected, not an exact number, since a click can cause several
  // notifications.
  EXPECT_GE(CountOf(w, WM_VSCROLL), 1u) << "the container forwards the bar's notifications";
  // A maximised window's caption does not drag: the single click is swallowed.
  A().seen.clear();
  // This first click is the counter-check: on a window that is not maximised the application does
  // see the message. Without it a count of 0 below would prove little.
  SendMessageA(w, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(250, 110));
  EXPECT_EQ(CountOf(w, WM_NCLBUTTONDOWN), 1u);
  ShowWindow(w, SW_MAXIMIZE);
  ui::Pump();
  A().seen.clear();
  // Maximising moves the window, so the caption point has to be taken from its new rectangle.
  RECT wr = WindowRect(w);
  SendMessageA(w, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(wr.left + 150, wr.top + 10));
  EXPECT_EQ(CountOf(w, WM_NCLBUTTONDOWN), 0u);
  // Deactivation towards the window's own scroll-bar window keeps the caption active.
  EXPECT_EQ(SendMessageA(w, WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(bars[0])), 1);
  EXPECT_EQ(CPNCGETMETRIC(8, w) & 0xFFFF, 2u);
  EXPECT_EQ(SendMessageA(w, WM_NCACTIVATE, FALSE, 0), 1);
  EXPECT_EQ(CPNCGETMETRIC(8, w) & 0xFFFF, 1u);
}

// Guards against hit rectangles that stay at the old place. The window now covers
// (150,130)-(450,330), so x = 102, once in the left band, lies outside it, and x = 152 has become
// the left band.
TEST_F(Geometry, AMovedWindowAnswersItsHitCodesWhereItNowStands) {
  HWND w = Make(WS_OVERLAPPEDWINDOW, 100, 100, 300, 200);
  CPNCREGISTER(0x01, w);
  SetMetrics(w);
  ShowWindow(w, SW_SHOW);
  ui::Pump();
  // A plain move (no size change, so no new client area) by 50 right and 30 down.
  SetWindowPos(w, nullptr, 150, 130, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ui::Pump();
  struct Case {
    int x, y;
    LRESULT hit;
  } cases[] = {
      {102, 200, HTNOWHERE}, {152, 230, HTLEFT},     {448, 230, HTRIGHT},  {250, 131, HTTOP},
      {250, 328, HTBOTTOM},  {448, 328, HTBOTTOMRIGHT}, {300, 140, HTCAPTION}, {300, 250, HTCLIENT},
  };
  for (const Case& k : cases) EXPECT_EQ(Hit(w, k.x, k.y), k.hit) << k.x << "," << k.y;
}

// The same window is measured with a short and a long item. The minimum width must cover the long
// text plus 16 pixels of padding and both frame sides; the minimum height is 18 + 2 * 4 = 26.
TEST_F(Geometry, TheMinimumWidthGrowsWithTheWidestMenuItem) {
  HWND w = Make(WS_OVERLAPPEDWINDOW, 100, 100, 600, 200);
  CPNCREGISTER(0, w);
  SetMetrics(w);
  HMENU menu = CreateMenu();
  AppendMenuA(menu, MF_STRING, 1, "&A");
  cpNCSetMenu(w, menu);
  Reframe(w);
  MINMAXINFO mmi{};
  SendMessageA(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  LONG narrow = mmi.ptMinTrackSize.x;
  EXPECT_EQ(mmi.ptMinTrackSize.y, 18 + 2 * 4);
  HMENU wide = CreateMenu();
  AppendMenuA(wide, MF_STRING, 1, "A very long menu item indeed, longer than the buttons");
  cpNCSetMenu(w, wide);
  Reframe(w);
  // The structure is cleared again so that nothing from the first answer can pass for the second.
  mmi = MINMAXINFO{};
  SendMessageA(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  HDC dc = GetDC(w);
  SIZE text{};
  const char* t = "A very long menu item indeed, longer than the buttons";
  GetTextExtentPoint32A(dc, t, static_cast<int>(strlen(t)), &text);
  ReleaseDC(w, dc);
  EXPECT_GT(mmi.ptMinTrackSize.x, narrow);
  EXPECT_GE(mmi.ptMinTrackSize.x, text.cx + 16 + 2 * 4);
  // Only the first menu is without a window by now; the wide one is still attached.
  DestroyMenu(menu);
}

// Walks through press, leave, release outside and a proper click on the reduce button. Only a
// release on the button may minimise the window.
TEST_F(Geometry, CaptionButtonsPressFollowTheMouseAndPostTheirCommands) {
  HWND w = Make(WS_OVERLAPPEDWINDOW, 100, 100, 300, 200);
  CPNCREGISTER(0x01, w);
  SetMetrics(w);
  ShowWindow(w, SW_SHOW);
  SetActiveWindow(w);
  ui::Pump();
  SIZE zoom = BitmapSize(LoadBitmapA(nullptr, MAKEINTRESOURCEA(OBM_ZOOM)));
  SIZE reduce = BitmapSize(LoadBitmapA(nullptr, MAKEINTRESOURCEA(OBM_REDUCE)));
  // The middle of the reduce button: from the inner right edge at 396 go back over the whole zoom
  // button and half of the reduce button.
  const POINT minButton{396 - zoom.cx - reduce.cx / 2, 104 + zoom.cy / 2};
  ASSERT_EQ(Hit(w, minButton.x, minButton.y), HTREDUCE);
  // Pressed: the button shows its down picture; leaving it shows the up one; no command.
  HBITMAP down = LoadBitmapA(nullptr, MAKEINTRESOURCEA(OBM_REDUCED)), up = LoadBitmapA(nullptr, MAKEINTRESOURCEA(OBM_REDUCE));
  const int lx = minButton.x - 100, ly = minButton.y - 100;
  // Turns the window pixel into a pixel of the button's picture by taking off the button's left
  // edge and the 4 rows of frame. For a button 18 wide the middle gives bx = 9. Up and down
  // pictures are then compared at the same spot.
  const int bx = lx - (396 - zoom.cx - reduce.cx - 100), by = ly - 4;
  ui::MouseDown(minButton);
  ui::Pump();
  EXPECT_EQ(At(w, lx, ly), BitmapPixel(down, bx, by));
  ui::MouseMove(POINT{250, 200});
  ui::Pump();
  EXPECT_EQ(At(w, lx, ly), BitmapPixel(up, bx, by));
  ui::MouseUp(POINT{250, 200});
  ui::Pump();
  EXPECT_FALSE(IsIconic(w));
  // Released on it: the command follows.
  ui::Click(minButton);
  // The command is posted, so the queue has to be emptied before the window is minimised.
  ui::Pump();
  EXPECT_TRUE(IsIconic(w));
  DeleteObject(down);
  DeleteObject(up);
  // A double click on the caption maximises.
  ShowWindow(w, SW_RESTORE);
  ui::Pump();
  SendMessageA(w, WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(250, 110));
  ui::Pump();
  EXPECT_TRUE(IsZoomed(w));
}

TEST_F(Geometry, SystemColourChangesRebuildTheDefaults) {
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  CPNCREGISTER(0x01, w);
  const int which[] = {COLOR_CAPTIONTEXT};
  const COLORREF before = GetSysColor(COLOR_CAPTIONTEXT), changed = RGB(250, 10, 20);
  SetSysColors(1, which, &changed);
  SendMessageA(w, WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_EQ(CPNCGETDEFAULT(12), changed);
  // The colour belongs to the whole system, so it is put back for the tests that follow. The check
  // before it is an EXPECT, which does not end the test, so this line is reached even when that
  // check fails.
  SetSysColors(1, which, &before);
  SendMessageA(w, WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_EQ(CPNCGETDEFAULT(12), before);
  CPNCRELEASE(w);
}

class Painting : public BevelTest {};

// Checks the caption colour for three ways of changing activation, then the system box moved into
// the menu bar. The caption probe at y = 7 lies three rows below the frame.
TEST_F(Painting, CaptionFollowsActivationAndTheSystemBoxShowsTheMenuColour) {
  HWND w = Make(WS_OVERLAPPEDWINDOW, 100, 100, 300, 200, nullptr, "Painted");
  HWND other = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 500, 100, 200, 200);
  CPNCREGISTER(0x01, w);
  SetMetrics(w);
  ShowWindow(w, SW_SHOW);
  SetActiveWindow(w);
  ui::Pump();
  SendMessageA(w, WM_NCPAINT, 1, 0);
  const POINT cap{60, 4 + 3};
  EXPECT_EQ(At(w, cap.x, cap.y), GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_EQ(At(w, 0, 100), CPNCGETDEFAULT(0)) << "raised edge: highlight outside";
  EXPECT_EQ(At(w, 299, 100), CPNCGETDEFAULT(1)) << "shadow at the right";
  SendMessageA(w, WM_NCACTIVATE, FALSE, 0);
  // The new colour is read without pumping messages first, so the caption has to be repainted
  // while WM_NCACTIVATE is handled.
  EXPECT_EQ(At(w, cap.x, cap.y), GetSysColor(COLOR_INACTIVECAPTION));
  SetActiveWindow(other);
  ui::Pump();
  EXPECT_EQ(At(w, cap.x, cap.y), GetSysColor(COLOR_INACTIVECAPTION));
  // Placements are stored when the buttons are painted: the hit test finds them.
  RECT wr = WindowRect(w);
  SIZE zoom = BitmapSize(LoadBitmapA(nullptr, MAKEINTRESOURCEA(OBM_ZOOM)));
  EXPECT_EQ(Hit(w, wr.right - 4 - zoom.cx / 2, wr.top + 4 + 2), HTZOOM);

  // The system box in the menu bar: "SYSMENU_BMP" with its green shown in the menu colour.
  HWND m = Make(WS_OVERLAPPEDWINDOW, 100, 400, 300, 200, nullptr, "Menu");
  // Style bit 0x04000000 puts the system box into the menu bar. It then starts at the caption's
  // lower left, (4,22) in the window.
  CPNCREGISTER(0x04000000 | 0x01, m);
  SetMetrics(m);
  HMENU menu = CreateMenu();
  AppendMenuA(menu, MF_STRING, 1, "&One");
  cpNCSetMenu(m, menu);
  ShowWindow(m, SW_SHOW);
  ui::Pump();
  SendMessageA(m, WM_NCPAINT, 1, 0);
  const int bx = 4, by = 4 + 18;  // the caption's left edge and bottom
  // These probes match spots of the picture checked in Registration: its green corner now shows
  // the menu colour, while black, white and grey stay as they are.
  EXPECT_EQ(At(m, bx + 0, by + 0), GetSysColor(COLOR_MENU));
  EXPECT_EQ(At(m, bx + 5, by + 5), RGB(0, 0, 0));
  EXPECT_EQ(At(m, bx + 6, by + 6), RGB(255, 255, 255));
  EXPECT_EQ(At(m, bx + 18, by + 3), RGB(128, 128, 128));
  // The hit test wants screen coordinates, so the window's position is added. The box counts as
  // part of the menu bar here and answers HTMENU, not HTSYSMENU.
  EXPECT_EQ(Hit(m, 100 + bx + 3, 400 + by + 3), HTMENU);
}

// Two windows with the same library style 0x40 differ only in their sizing frame, which decides
// about the notches. A third window uses the three-dimensional painter and is probed from the
// outer ring inwards.
TEST_F(Painting, FrameStylesNotchesAndTheThreeDimensionalPainter) {
  // Notches only with a sizing frame.
  HWND sizing = Make(WS_OVERLAPPEDWINDOW, 10, 10, 200, 150, nullptr, "");
  HWND fixed = Make(WS_POPUP | WS_CAPTION, 250, 10, 200, 150, nullptr, "");
  for (HWND w : {sizing, fixed}) {
    CPNCREGISTER(0x40, w);
    SetMetrics(w);
    // SW_SHOWNA shows the window without activating it, so showing the second does not change the
    // look of the first.
    ShowWindow(w, SW_SHOWNA);
    ui::Pump();
    SendMessageA(w, WM_NCPAINT, 1, 0);
  }
  // The notch below the top-left corner crosses the left band at the corner's bottom (12).
  const COLORREF outline = GetSysColor(COLOR_WINDOWFRAME);
  // x = 2 is inside the left band of 4 pixels, and y = 12 is metric 2, where the corner ends. The
  // notch is drawn in the window frame colour.
  EXPECT_EQ(At(sizing, 2, 12), outline);
  EXPECT_NE(At(fixed, 2, 12), outline);
  EXPECT_EQ(At(fixed, 2, 13), At(fixed, 2, 12)) << "a plain band";
  // The three-dimensional painter: brush colour and black outside, highlight and shadow inside.
  HWND d3 = Make(WS_OVERLAPPEDWINDOW, 10, 200, 200, 150, nullptr, "");
  CPNCREGISTER(0x40000000 | 0x01, d3);
  SetMetrics(d3);
  ShowWindow(d3, SW_SHOWNA);
  ui::Pump();
  SendMessageA(d3, WM_NCPAINT, 1, 0);
  COLORREF frame = GetSysColor(CPNCGETMETRIC(8, d3) & 0xFFFF) ? 0 : 0;
  (void)frame;
  // The border brush depends on the activation, so the expected colour follows the low word of
  // metric 8 instead of assuming one state.
  COLORREF brush = (CPNCGETMETRIC(8, d3) & 0xFFFF) == 2 ? GetSysColor(COLOR_ACTIVEBORDER) : GetSysColor(COLOR_INACTIVEBORDER);
  EXPECT_EQ(At(d3, 0, 0), brush);
  // Along the outer ring the brush colour has the top left and black the other three corners. One
  // pixel further in, highlight and shadow repeat the pattern, and the band begins at x = 2.
  EXPECT_EQ(At(d3, 199, 0), RGB(0, 0, 0)) << "the second colour owns the top-right corner";
  EXPECT_EQ(At(d3, 0, 149), RGB(0, 0, 0));
  EXPECT_EQ(At(d3, 1, 1), CPNCGETDEFAULT(0));
  EXPECT_EQ(At(d3, 198, 1), CPNCGETDEFAULT(1));
  EXPECT_EQ(At(d3, 2, 60), brush) << "the band";
}

// Writes one picture for each look, active and inactive, to be judged by eye. The test itself only
// expects that each picture could be written.
TEST_F(Painting, SnapshotsOfFrameAndCaptionStyles) {
  struct Look {
    const char* name;
    DWORD style, window;
  } looks[] = {
      {"raised", 0x01 | 0x100, WS_OVERLAPPEDWINDOW},
      {"sunken-outlined", 0x02 | 0x10 | 0x20 | 0x400 | 0x200, WS_OVERLAPPEDWINDOW},
      {"double-notched", 0x04 | 0x40 | 0x80 | 0x1000 | 0x2000, WS_OVERLAPPEDWINDOW},
      {"reverse-closebox", 0x08 | 0x04000000 | 0x80000000 | 0x800, WS_OVERLAPPEDWINDOW},
      {"three-d", 0x40000000 | 0x01, WS_OVERLAPPEDWINDOW},
      {"caption-above", 0x01 | 0x8000 | 0x400, WS_OVERLAPPEDWINDOW},
  };
  HMENU menu = nullptr;
  for (const Look& l : looks) {
    for (int active = 0; active < 2; ++active) {
      // The long title forces the caption text to be cut or fitted, so the pictures show that case
      // too.
      HWND w = Make(l.window, 40, 40, 320, 200, nullptr, "A caption whose text is rather longer than the room it has");
      CPNCREGISTER(l.style, w);
      menu = CreateMenu();
      AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), "&File");
      AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), "&Edit");
      AppendMenuA(menu, MF_STRING | MF_GRAYED, 9, "&Grey");
      cpNCSetMenu(w, menu);
      ShowWindow(w, SW_SHOW);
      if (active) SetActiveWindow(w);
      ui::Pump();
      // The inactive look is requested by message, because a window just shown with SW_SHOW may
      // have been activated by that.
      if (!active) SendMessageA(w, WM_NCACTIVATE, FALSE, 0);
      SendMessageA(w, WM_NCPAINT, 1, 0);
      std::string path = SnapshotDir() + "/frame-" + l.name + (active ? "-active" : "-inactive") + ".png";
      EXPECT_TRUE(ui::SnapshotWindow(w, path));
      // All the windows use the same place on the screen, so each one goes before the next
      // appears.
      DestroyWindow(w);
      ui::Pump();
    }
  }
}

class ScrollBars : public BevelTest {};

// Follows one bar through hiding and showing by its range. The container and the control must
// survive while the bar is hidden, as the same handles are checked again afterwards.
TEST_F(ScrollBars, RangesShowAndHideTheBarAndItsContainer) {
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VSCROLL, 100, 100, 300, 200);
  CPNCREGISTER(0, w);
  SetMetrics(w);
  ShowWindow(w, SW_SHOW);
  ui::Pump();
  std::vector<HWND> bars = Containers(w);
  ASSERT_EQ(bars.size(), 1u);
  HWND ctl = GetDlgItem(bars[0], 100);
  ASSERT_NE(ctl, nullptr);
  EXPECT_TRUE(IsWindowVisible(bars[0]));
  RECT r = WindowRect(bars[0]);
  // The bar takes the 16 columns before the right frame, 400 - 4 - 16 = 380 to 396. It starts
  // below the caption at 100 + 4 + 18 = 122 and, with no horizontal bar, runs down to the frame at
  // 296.
  EXPECT_EQ(r.left, 380);
  EXPECT_EQ(r.right, 396);
  EXPECT_EQ(r.top, 122);
  EXPECT_EQ(r.bottom, 296);
  // Equal limits make CPNCSETSCROLLRANGE clear WS_VSCROLL. The new layout then gives the client
  // 300 - 2 * 4 = 292 columns.
  EXPECT_TRUE(CPNCSETSCROLLRANGE(TRUE, 5, 5, SB_VERT, w));
  ui::Pump();
  EXPECT_FALSE(GetWindowLongA(w, GWL_STYLE) & WS_VSCROLL);
  EXPECT_FALSE(IsWindowVisible(bars[0]));
  RECT c;
  GetClientRect(w, &c);
  EXPECT_EQ(c.right, 292) << "the client takes the bar's room";
  EXPECT_TRUE(CPNCSETSCROLLRANGE(TRUE, 100, 0, SB_VERT, w));
  ui::Pump();
  EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & WS_VSCROLL);
  EXPECT_TRUE(IsWindowVisible(bars[0]));
  // The range 5 to 5 forced the position to 5. Widening it to 0 to 100 leaves the position there,
  // and setting a new one returns the old.
  EXPECT_EQ(CPNCSETSCROLLPOS(TRUE, 40, SB_VERT, w), 5) << "the position the empty range left";
  EXPECT_EQ(CPNCGETSCROLLPOS(SB_VERT, w), 40);
  EXPECT_EQ(GetScrollPos(ctl, SB_CTL), 40);
  // Both start at -1, a value outside the range, so the checks notice an output that was not
  // written. The maximum is the first argument.
  int lo = -1, hi = -1;
  EXPECT_TRUE(CPNCGETSCROLLRANGE(&hi, &lo, SB_VERT, w));
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 100);
  EXPECT_EQ(CPNCGETSCROLLPOS(SB_HORZ, w), 0) << "no horizontal bar";
  // The horizontal half finds no control and does nothing, while the vertical half hides its bar.
  CPNCSHOWSCROLLBAR(FALSE, SB_BOTH, w);
  ui::Pump();
  EXPECT_FALSE(IsWindowVisible(bars[0]));
  // An unregistered window gets the window system's scroll bars.
  HWND plain = Make(WS_OVERLAPPEDWINDOW | WS_VSCROLL, 100, 100, 300, 200);
  CPNCSETSCROLLRANGE(TRUE, 50, 0, SB_VERT, plain);
  EXPECT_EQ(CPNCSETSCROLLPOS(TRUE, 30, SB_VERT, plain), 0);
  // Asking the window system directly shows that the call for an unregistered window reached its
  // own bar, not a container's control.
  EXPECT_EQ(GetScrollPos(plain, SB_VERT), 30);
}

// The application supplies both controls here. The library has to place them inside the decoration
// and paint outline and edge around them.
TEST_F(ScrollBars, TheApplicationsControlSitsInsideTheContainerWithOutlineAndEdge) {
  HWND made = nullptr;
  A().scrollControl = [&](HWND container, int vertical) {
    // The size of 5 by 5 does not matter, as the next layout moves the control. The container must
    // be the parent, because the placement is relative to it.
    made = CreateWindowExA(0, "ScrollBar", "", WS_CHILD | WS_VISIBLE | (vertical ? SBS_VERT : SBS_HORZ), 0, 0, 5, 5,
                           container, reinterpret_cast<HMENU>(static_cast<INT_PTR>(555)), nullptr, nullptr);
    return made;
  };
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, 100, 100, 300, 200);
  CPNCREGISTER(0x01, w);
  // The vertical bar gets 0x05, an outline with a raised edge, and the horizontal one 0x60, an
  // outline with a sunken edge. SetMetrics then lays the frame out, which applies the style.
  CPNCSETSBARSTYLE(0x05 | 0x60, w);
  EXPECT_EQ(CPNCGETSBARSTYLE(w), 0x65u);
  SetMetrics(w);
  ShowWindow(w, SW_SHOW);
  ui::Pump();
  std::vector<HWND> bars = Containers(w);
  ASSERT_EQ(bars.size(), 2u);
  // The callback overwrites the variable at every call. Containers are created vertical first, so
  // it ends up holding the horizontal control.
  EXPECT_EQ(GetDlgItem(bars[1], 555), made) << "the last one asked for is the horizontal bar's";
  HWND vctl = GetWindow(bars[0], GW_CHILD);
  RECT cr, vr;
  GetClientRect(bars[0], &cr);
  GetWindowRect(vctl, &vr);
  // Screen coordinates become coordinates of the container, so the inset of 1 for the outline and
  // 1 for the edge can be read off directly.
  MapWindowPoints(nullptr, bars[0], reinterpret_cast<POINT*>(&vr), 2);
  EXPECT_EQ(vr.left, 2) << "inset by the outline and the edge";
  EXPECT_EQ(vr.top, 2);
  EXPECT_EQ(vr.right, cr.right - 2);
  EXPECT_EQ(vr.bottom, cr.bottom - 2);
  ui::Pump();
  EXPECT_TRUE(ui::SnapshotScreen(SnapshotDir() + "/scrollbars-outline-edge.png"));
  // The outline shows at the container's edge, the raised edge inside it.
  HDC dc = GetWindowDC(bars[0]);
  // The container has no border of its own, so its window DC starts at its client corner. Column 0
  // shows the outline, and column 1 the highlight that comes first in a raised edge.
  EXPECT_EQ(GetPixel(dc, 0, 5), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(GetPixel(dc, 1, 5), CPNCGETDEFAULT(0));
  ReleaseDC(bars[0], dc);
}

// Siblings on both sides of the child in creation order make a wrong place in the z-order show.
// The container has to be the child's direct predecessor, before and after a move.
TEST_F(ScrollBars, ContainersOfAChildSitJustAboveIt) {
  HWND parent = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 50, 50, 500, 400);
  HWND first = Make(WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, parent);
  HWND child = Make(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER, 20, 20, 200, 150, parent);
  HWND last = Make(WS_CHILD | WS_VISIBLE, 30, 30, 100, 100, parent);
  (void)first;
  (void)last;
  CPNCREGISTER(0, child);
  SetMetrics(child);
  std::vector<HWND> bars = Containers(child);
  ASSERT_EQ(bars.size(), 1u);
  // A child's container is its sibling, so it shares the parent. It is not a child of the window
  // it serves.
  EXPECT_EQ(GetParent(bars[0]), parent);
  EXPECT_EQ(GetWindow(child, GW_HWNDPREV), bars[0]);
  RECT r = WindowRect(bars[0]), cw = WindowRect(child);
  EXPECT_EQ(r.right, cw.right - 4);
  EXPECT_EQ(r.left, cw.right - 4 - 16);
  SetWindowPos(child, nullptr, 40, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ui::Pump();
  r = WindowRect(bars[0]);
  cw = WindowRect(child);
  EXPECT_EQ(r.right, cw.right - 4) << "the container follows its owner";
  EXPECT_EQ(GetWindow(child, GW_HWNDPREV), bars[0]);
}

// The MDI client's original procedure, to see what reaches it.
WNDPROC g_mdiOriginal;
// A window procedure gets no context pointer, so the record is global. It has to be cleared before
// a part that counts messages.
std::vector<UINT> g_mdiSeen;
LRESULT CALLBACK MdiRecorder(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  g_mdiSeen.push_back(m);
  return CallWindowProcA(g_mdiOriginal, h, m, wp, lp);
}

// Covers three things that involve several windows at once: activation messages passing between
// them, tiling that must leave the containers out, and a click on the bar of an inactive child.
TEST_F(ScrollBars, MdiChildrenTileWithoutTheirContainersAndABarClickActivatesItsChild) {
  HWND frame = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 10, 10, 600, 450);
  CLIENTCREATESTRUCT ccs{};
  HWND client = CreateWindowExA(0, "MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 580, 400,
                                frame, nullptr, nullptr, &ccs);
  ASSERT_NE(client, nullptr);
  g_mdiSeen.clear();
  // The recorder goes in before the frame is registered, so the library's subclass lies over it.
  // It therefore records what the library passes on, not what was first sent to the client.
  g_mdiOriginal = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(client, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MdiRecorder)));
  CPNCREGISTER(0x01, frame);
  // Creates a child through the MDI client, then registers it, so its bar's container becomes
  // another child of the client.
  auto child = [&](const char* title) {
    MDICREATESTRUCTA mc{};
    mc.szClass = "BevelTest";
    mc.szTitle = title;
    mc.x = mc.y = CW_USEDEFAULT;
    mc.cx = 250;
    mc.cy = 180;
    mc.style = WS_VSCROLL;
    HWND c = reinterpret_cast<HWND>(SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mc)));
    EXPECT_NE(c, nullptr);
    CPNCREGISTER(0x01, c);
    SetMetrics(c);
    return c;
  };
  HWND one = child("One"), two = child("Two");
  ui::Pump();
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)), two);
  std::vector<HWND> bars1 = Containers(one), bars2 = Containers(two);
  ASSERT_EQ(bars1.size(), 1u);
  ASSERT_EQ(bars2.size(), 1u);
  EXPECT_EQ(GetParent(bars1[0]), client);
  // Nested sends reach each window's own previous procedure: the frame forwards its activation
  // to the MDI client, a container forwards its activation to its owner.
  A().seen.clear();
  g_mdiSeen.clear();
  SendMessageA(frame, WM_NCACTIVATE, FALSE, 0);
  SendMessageA(frame, WM_NCACTIVATE, TRUE, 0);
  // Each message must reach the frame's own procedure exactly once and also go on to the MDI
  // client, whose recorder counts two as well.
  EXPECT_EQ(CountOf(frame, WM_NCACTIVATE), 2u);
  EXPECT_EQ(std::count(g_mdiSeen.begin(), g_mdiSeen.end(), static_cast<UINT>(WM_NCACTIVATE)), 2);
  SendMessageA(bars1[0], WM_NCACTIVATE, TRUE, 0);
  EXPECT_EQ(CountOf(one, WM_NCACTIVATE), 1u);
  // The container's message goes to its owner only, so the frame's count stays at 2.
  EXPECT_EQ(CountOf(frame, WM_NCACTIVATE), 2u);
  // Tiling arranges the two children, not the containers beside them.
  SendMessageA(client, WM_MDITILE, MDITILE_VERTICAL, 0);
  ui::Pump();
  EXPECT_NE(std::find(g_mdiSeen.begin(), g_mdiSeen.end(), static_cast<UINT>(WM_MDITILE)), g_mdiSeen.end());
  RECT r1 = WindowRect(one), r2 = WindowRect(two), b1 = WindowRect(bars1[0]);
  RECT cr = WindowRect(client);
  EXPECT_EQ((r1.right - r1.left) + (r2.right - r2.left), cr.right - cr.left) << "two columns";
  // A tiled container would have been given a window's share of the client. It keeps the 16
  // columns of its bar and follows its owner to the new place.
  EXPECT_EQ(b1.right - b1.left, 16) << "the container keeps its bar's size";
  EXPECT_EQ(b1.right, r1.right - 4);
  // The containers are disabled only while the tiling runs; one left disabled would no longer
  // react to the mouse.
  EXPECT_TRUE(IsWindowEnabled(bars1[0]));
  // A click on the inactive child's bar, in a frame that is not active, activates the child
  // first.
  HWND elsewhere = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 650, 10, 200, 150);
  SetActiveWindow(elsewhere);
  ui::Pump();
  // The rectangle was read after the tiling, so its middle is on the first child's bar.
  // WM_MOUSEACTIVATE there activates the child, and pumping handles the message the container
  // posts to itself.
  ui::Click(POINT{(b1.left + b1.right) / 2, (b1.top + b1.bottom) / 2});
  ui::Pump();
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)), one);
}

// Works on bitmaps alone, without a window or the fixture. It reads single pixels of 10 by 10
// buttons and then tries the placing of pictures on a button face.
TEST(BitmapMakers, ThreeDimensionalButtonsPicturesAndIcons) {
  const COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW),
                 face = GetSysColor(COLOR_BTNFACE);
  // Flag 4 adds a black outline and moves the edge in by one pixel. Flag 1 gives a raised edge,
  // highlight at the top left and shadow two pixels wide at the right; adding 8 widens the
  // highlight too. Flag 2 has shadow at the top left and none at the lower right.
  struct Px {
    UINT flags;
    int x, y;
    COLORREF c;
  } px[] = {
      {4 | 1, 0, 0, RGB(0, 0, 0)}, {4 | 1, 1, 1, hi},  {4 | 1, 8, 1, sh},   {4 | 1, 9, 9, RGB(0, 0, 0)},
      {4 | 1, 5, 5, face},         {1, 0, 0, hi},      {1, 9, 0, sh},       {1, 8, 5, sh},
      {2, 0, 0, sh},               {2, 5, 0, sh},      {2, 9, 9, face},     {1 | 8, 1, 1, hi},
      {1 | 8, 8, 8, sh},           {1 | 8, 9, 9, sh},  {1 | 8, 5, 5, face}, {0, 0, 0, face},
  };
  for (const Px& p : px) {
    HBITMAP b = CPNCMAKE3DBTN(p.flags, 10, 10, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(BitmapPixel(b, p.x, p.y), p.c) << p.flags << " at " << p.x << "," << p.y;
    DeleteObject(b);
  }
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  // The height comes before the width: 6 and 12 give a bitmap 12 wide and 6 high. A given brush
  // replaces the button face colour and stays the caller's.
  HBITMAP onBlue = CPNCMAKE3DBTN(0, 6, 12, blue);
  EXPECT_EQ(BitmapSize(onBlue).cx, 12);
  EXPECT_EQ(BitmapSize(onBlue).cy, 6);
  EXPECT_EQ(BitmapPixel(onBlue, 3, 3), RGB(0, 0, 255));
  LOGBRUSH lb{};
  EXPECT_NE(GetObjectA(blue, sizeof lb, &lb), 0) << "the caller's brush stays";
  DeleteObject(onBlue);
  DeleteObject(blue);

  const COLORREF red = RGB(255, 0, 0), white = RGB(255, 255, 255);
  // On a face of 10 pixels with a border of 2, pixels 2 to 7 are free. A picture of 4 starts at
  // the border and covers 2 to 5, an offset of 1 makes that 3 to 6, flag 0x10 centres it at (10 -
  // 4) / 2 = 3, and flag 0x20 stretches it over 2 to 7. A picture of 12 is cut off, or shrunk with
  // 0x20.
  struct Draw {
    UINT flags;
    int offset, border, picture;
    std::vector<POINT> red, white;
  } draws[] = {
      {0, 0, 2, 4, {{2, 2}, {5, 5}}, {{1, 1}, {6, 6}}},
      {0, 1, 2, 4, {{3, 3}, {6, 6}}, {{2, 2}, {7, 7}}},
      {0x10, 0, 2, 4, {{3, 3}, {6, 6}}, {{2, 2}, {7, 7}}},
      {0x20, 0, 2, 4, {{2, 2}, {7, 7}}, {{1, 1}, {8, 8}}},
      {0, 0, 2, 12, {{2, 2}, {7, 7}}, {{8, 8}, {9, 9}}},  // clipped at the border
      {0x20, 0, 2, 12, {{2, 2}, {7, 7}}, {{8, 8}}},
  };
  for (const Draw& d : draws) {
    // The face is drawn on by the call, so every case starts with a fresh pair.
    HBITMAP picture = Solid(d.picture, d.picture, red), faceBmp = Solid(10, 10, white);
    EXPECT_TRUE(CPNCMAKEBMP2BTN(d.flags, d.offset, d.border, picture, faceBmp));
    for (POINT p : d.red) EXPECT_EQ(BitmapPixel(faceBmp, p.x, p.y), red) << d.flags << "/" << d.picture << " " << p.x << "," << p.y;
    for (POINT p : d.white) EXPECT_EQ(BitmapPixel(faceBmp, p.x, p.y), white) << d.flags << "/" << d.picture << " " << p.x << "," << p.y;
    DeleteObject(picture);
    DeleteObject(faceBmp);
  }
  // The disabled look: the black picture shows light grey in the grey pattern's places.
  HBITMAP black = Solid(8, 8, RGB(0, 0, 0)), faceBmp = Solid(10, 10, white);
  EXPECT_TRUE(CPNCMAKEBMP2BTN(0x40, 0, 1, black, faceBmp));
  // The loop covers the 64 pixels inside the border of 1. Both colours must occur, but their share
  // is left open, since it depends on the pattern.
  int grey = 0, dark = 0;
  for (int y = 1; y < 9; ++y)
    for (int x = 1; x < 9; ++x) {
      COLORREF c = BitmapPixel(faceBmp, x, y);
      grey += c == RGB(192, 192, 192);
      dark += c == RGB(0, 0, 0);
    }
  EXPECT_GT(grey, 0);
  EXPECT_GT(dark, 0);
  EXPECT_EQ(BitmapPixel(black, 0, 0), RGB(0, 0, 0)) << "the picture itself is unchanged";
  // A missing picture is refused with FALSE.
  EXPECT_FALSE(CPNCMAKEBMP2BTN(0, 0, 0, nullptr, faceBmp));
  DeleteObject(black);
  DeleteObject(faceBmp);
  HBITMAP icon = CPNCMAKEICON2BMP(LoadIconA(nullptr, IDI_APPLICATION), nullptr);
  ASSERT_NE(icon, nullptr);
  // The bitmap takes the system's icon size, so the expected size is asked for rather than fixed
  // at 32.
  EXPECT_EQ(BitmapSize(icon).cx, GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(BitmapSize(icon).cy, GetSystemMetrics(SM_CYICON));
  DeleteObject(icon);
}

}  // namespace
