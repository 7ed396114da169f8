// Tests of painting: invalid rectangles, erasing, child clipping, scrolling and the composed
// screen.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "pfi/paint.h"
#include "pftest.h"

// The file's helpers and tests keep their names to themselves.
namespace paint_test {

namespace {

std::function<void(HWND, HDC, const PAINTSTRUCT&)> g_onPaint;
std::function<LRESULT(HWND, UINT, WPARAM, LPARAM, bool&)> g_hook;

LRESULT CALLBACK PaintProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (g_hook) {
    bool done = false;
    LRESULT r = g_hook(h, m, wp, lp, done);
    if (done) return r;
  }
  if (m == WM_PAINT && g_onPaint) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    g_onPaint(h, dc, ps);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// The colour of a client point of a window, read from the pixels its root window owns.
COLORREF Pixel(HWND hwnd, int x, int y) {
  RECT wr;
  pf::gdi::SurfaceRef s = pf::user::WindowSurface(hwnd, &wr);
  POINT o{0, 0};
  ClientToScreen(hwnd, &o);
  RECT screen;
  GetWindowRect(hwnd, &screen);
  int sx = wr.left + (o.x - screen.left) + x, sy = wr.top + (o.y - screen.top) + y;
  if (!s || sx < 0 || sy < 0 || sx >= s->width || sy >= s->height) return CLR_INVALID;
  uint32_t p = s->row(sy)[sx];
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

COLORREF PngPixel(const std::string& path, int x, int y, int* width = nullptr) {
  std::ifstream f(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  if (!pf::gdi::DecodePng(bytes, w, h, px) || x >= w || y >= h) return CLR_INVALID;
  if (width) *width = w;
  uint32_t p = px[static_cast<size_t>(y) * w + x];
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

const COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 128, 0);

class Paint : public ::testing::Test {
 protected:
  void SetUp() override {
    green_ = CreateSolidBrush(kGreen);
    red_ = CreateSolidBrush(kRed);
    blue_ = CreateSolidBrush(kBlue);
    Register("PaintGreen", green_, 0);
    Register("PaintSys", reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_HIGHLIGHT + 1)), 0);
    Register("PaintNone", nullptr, 0);
    Register("PaintOwn", green_, CS_OWNDC);
  }
  void TearDown() override {
    for (HWND h : made_)
      if (IsWindow(h)) DestroyWindow(h);
    Pump();
    for (const char* c : {"PaintGreen", "PaintSys", "PaintNone", "PaintOwn"}) UnregisterClassA(c, GetModuleHandleA(nullptr));
    DeleteObject(green_);
    DeleteObject(red_);
    DeleteObject(blue_);
    g_onPaint = nullptr;
    g_hook = nullptr;
  }
  void Register(const char* name, HBRUSH bg, UINT style) {
    WNDCLASSA wc{};
    wc.style = style;
    wc.lpfnWndProc = PaintProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = bg;
    wc.lpszClassName = name;
    ASSERT_NE(RegisterClassA(&wc), 0);
  }
  HWND Make(const char* cls, DWORD style, int x, int y, int cx, int cy, HWND parent = nullptr) {
    HWND h = CreateWindowExA(0, cls, "", style, x, y, cx, cy, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
    EXPECT_NE(h, nullptr);
    made_.push_back(h);
    return h;
  }
  HBRUSH green_, red_, blue_;
  std::vector<HWND> made_;
};

TEST_F(Paint, PaintSeesEveryInvalidatedRectangleAndValidates) {
  HWND h = Make("PaintGreen", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100);
  Pump();
  ASSERT_FALSE(GetUpdateRect(h, nullptr, FALSE));
  RECT a{10, 10, 20, 20}, b{50, 40, 60, 60};
  InvalidateRect(h, &a, FALSE);
  InvalidateRect(h, &b, FALSE);
  RECT box;
  EXPECT_TRUE(GetUpdateRect(h, &box, FALSE));
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.bottom, 60);
  int paints = 0;
  bool inA = false, between = true;
  RECT paintRect{};
  g_onPaint = [&](HWND w, HDC dc, const PAINTSTRUCT& ps) {
    ++paints;
    paintRect = ps.rcPaint;
    EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));  // validated by BeginPaint
    RECT all;
    GetClientRect(w, &all);
    FillRect(dc, &all, red_);  // only the update region takes it
  };
  g_hook = [&](HWND w, UINT m, WPARAM, LPARAM, bool&) -> LRESULT {
    if (m == WM_PAINT) {
      HRGN r = CreateRectRgn(0, 0, 0, 0);
      EXPECT_EQ(GetUpdateRgn(w, r, FALSE), COMPLEXREGION);
      inA = PtInRegion(r, 15, 15);
      between = PtInRegion(r, 35, 30);
      DeleteObject(r);
    }
    return 0;
  };
  Pump();
  EXPECT_EQ(paints, 1);
  EXPECT_TRUE(inA);
  EXPECT_FALSE(between);
  EXPECT_EQ(paintRect.left, 10);
  EXPECT_EQ(paintRect.right, 60);
  EXPECT_EQ(Pixel(h, 15, 15), kRed);
  EXPECT_EQ(Pixel(h, 55, 45), kRed);
  EXPECT_EQ(Pixel(h, 35, 30), kGreen);
  EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, h, WM_PAINT, WM_PAINT, PM_NOREMOVE));

  // Validating a part leaves the rest; RedrawWindow validates exactly.
  RECT whole{0, 0, 100, 100}, left{0, 0, 50, 100};
  InvalidateRect(h, &whole, FALSE);
  ValidateRect(h, &left);
  EXPECT_TRUE(GetUpdateRect(h, &box, FALSE));
  EXPECT_EQ(box.left, 50);
  HRGN rest = CreateRectRgn(50, 0, 100, 100);
  ValidateRgn(h, rest);
  DeleteObject(rest);
  EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));
  RedrawWindow(h, nullptr, nullptr, RDW_INTERNALPAINT);
  EXPECT_TRUE(PeekMessageA(&msg, h, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  RedrawWindow(h, nullptr, nullptr, RDW_NOINTERNALPAINT);
  EXPECT_FALSE(PeekMessageA(&msg, h, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

TEST_F(Paint, EraseFillsWithTheClassBrush) {
  struct Case {
    const char* cls;
    COLORREF expect;
  } cases[] = {{"PaintGreen", kGreen}, {"PaintSys", GetSysColor(COLOR_HIGHLIGHT)}};
  for (const Case& c : cases) {
    HWND h = Make(c.cls, WS_POPUP, 300, 300, 80, 60);
    bool erased = true;
    g_onPaint = [&](HWND, HDC, const PAINTSTRUCT& ps) { erased = !ps.fErase; };
    ShowWindow(h, SW_SHOWNA);
    UpdateWindow(h);
    EXPECT_TRUE(erased) << c.cls;
    EXPECT_EQ(Pixel(h, 0, 0), c.expect) << c.cls;
    EXPECT_EQ(Pixel(h, 79, 59), c.expect) << c.cls;
  }
  // A class without a brush leaves the erasing to the painting: fErase says so.
  HWND h = Make("PaintNone", WS_POPUP, 300, 300, 80, 60);
  bool mustErase = false;
  g_onPaint = [&](HWND, HDC, const PAINTSTRUCT& ps) { mustErase = ps.fErase; };
  ShowWindow(h, SW_SHOWNA);
  UpdateWindow(h);
  EXPECT_TRUE(mustErase);
  // GetUpdateRect with erase sends WM_ERASEBKGND now, and BeginPaint then has nothing to erase.
  int erases = 0;
  g_hook = [&](HWND, UINT m, WPARAM, LPARAM, bool& done) -> LRESULT {
    if (m == WM_ERASEBKGND) ++erases, done = true;
    return 1;
  };
  InvalidateRect(h, nullptr, TRUE);
  GetUpdateRect(h, nullptr, TRUE);
  EXPECT_EQ(erases, 1);
  UpdateWindow(h);
  EXPECT_EQ(erases, 1);
  EXPECT_FALSE(mustErase);
}

TEST_F(Paint, ChildPaintingStaysInsideAndClipChildrenProtectsIt) {
  HWND parent = Make("PaintGreen", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  HWND child = Make("PaintNone", WS_CHILD | WS_VISIBLE, 50, 50, 50, 50, parent);
  g_onPaint = [&](HWND w, HDC dc, const PAINTSTRUCT&) {
    if (w != child) return;
    RECT huge{-100, -100, 300, 300};
    FillRect(dc, &huge, blue_);
  };
  Pump();
  EXPECT_EQ(Pixel(child, 0, 0), kBlue);
  EXPECT_EQ(Pixel(child, 49, 49), kBlue);
  EXPECT_EQ(Pixel(parent, 49, 49), kGreen);
  EXPECT_EQ(Pixel(parent, 100, 100), kGreen);
  EXPECT_EQ(WindowFromDC(nullptr), nullptr);

  // The parent's painting covers a child unless the parent clips its children.
  g_onPaint = [&](HWND w, HDC dc, const PAINTSTRUCT&) {
    if (w != parent) return;
    RECT all{0, 0, 200, 200};
    FillRect(dc, &all, red_);
  };
  RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN | RDW_UPDATENOW);
  EXPECT_EQ(Pixel(parent, 75, 75), kRed);
  EXPECT_EQ(Pixel(parent, 10, 10), kRed);
  RECT cr{0, 0, 50, 50};
  HDC cdc = GetDC(child);
  FillRect(cdc, &cr, blue_);
  EXPECT_EQ(WindowFromDC(cdc), child);
  ReleaseDC(child, cdc);
  SetWindowLongA(parent, GWL_STYLE, GetWindowLongA(parent, GWL_STYLE) | WS_CLIPCHILDREN);
  InvalidateRect(parent, nullptr, FALSE);
  EXPECT_FALSE(GetUpdateRect(child, nullptr, FALSE));  // WS_CLIPCHILDREN: the child is not invalidated
  UpdateWindow(parent);
  EXPECT_EQ(Pixel(parent, 75, 75), kBlue);
  EXPECT_EQ(Pixel(parent, 10, 10), kRed);
  // Without WS_CLIPCHILDREN invalidating the parent reaches the children under the area.
  SetWindowLongA(parent, GWL_STYLE, GetWindowLongA(parent, GWL_STYLE) & ~WS_CLIPCHILDREN);
  RECT corner{0, 0, 20, 20}, over{40, 40, 60, 60};
  InvalidateRect(parent, &corner, FALSE);
  EXPECT_FALSE(GetUpdateRect(child, nullptr, FALSE));
  InvalidateRect(parent, &over, FALSE);
  RECT box;
  EXPECT_TRUE(GetUpdateRect(child, &box, FALSE));
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 10);
}

// A child moved (not sized) is drawn at its new place, and its parent where it stood.
TEST_F(Paint, AMovedChildIsDrawnAtItsNewPlaceAndItsOldPlaceAgain) {
  HWND parent = Make("PaintGreen", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  HWND child = Make("PaintNone", WS_CHILD | WS_VISIBLE, 50, 50, 50, 50, parent);
  g_onPaint = [&](HWND w, HDC dc, const PAINTSTRUCT&) {
    if (w != child) return;
    RECT all{0, 0, 50, 50};
    FillRect(dc, &all, blue_);
  };
  Pump();
  EXPECT_EQ(Pixel(parent, 75, 75), kBlue);
  MoveWindow(child, 120, 120, 50, 50, TRUE);
  EXPECT_TRUE(GetUpdateRect(child, nullptr, FALSE));
  Pump();
  EXPECT_EQ(Pixel(parent, 75, 75), kGreen);
  EXPECT_EQ(Pixel(parent, 130, 130), kBlue);
  // Without redrawing nothing is asked for.
  MoveWindow(child, 10, 10, 50, 50, FALSE);
  EXPECT_FALSE(GetUpdateRect(child, nullptr, FALSE));
}

TEST_F(Paint, ScrollWindowExMovesPixelsAndInvalidatesTheBand) {
  HWND h = Make("PaintGreen", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  Pump();
  HDC dc = GetDC(h);
  RECT stripe{0, 0, 100, 10};
  FillRect(dc, &stripe, red_);
  ReleaseDC(h, dc);
  RECT upd;
  EXPECT_EQ(ScrollWindowEx(h, 0, 20, nullptr, nullptr, nullptr, &upd, SW_INVALIDATE), SIMPLEREGION);
  EXPECT_EQ(upd.top, 0);
  EXPECT_EQ(upd.bottom, 20);
  EXPECT_EQ(upd.right, 100);
  EXPECT_EQ(Pixel(h, 50, 25), kRed);
  EXPECT_EQ(Pixel(h, 50, 35), kGreen);
  RECT box;
  EXPECT_TRUE(GetUpdateRect(h, &box, FALSE));
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.bottom, 20);
  // A pending update inside the scrolled area moves with it; scrolling up uncovers the bottom.
  RECT pending{0, 20, 10, 30};
  ValidateRect(h, nullptr);
  InvalidateRect(h, &pending, FALSE);
  ScrollWindowEx(h, 0, -20, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
  HRGN r = CreateRectRgn(0, 0, 0, 0);
  GetUpdateRgn(h, r, FALSE);
  EXPECT_TRUE(PtInRegion(r, 5, 5));
  EXPECT_FALSE(PtInRegion(r, 5, 25));
  EXPECT_TRUE(PtInRegion(r, 50, 90));
  DeleteObject(r);
  EXPECT_EQ(Pixel(h, 50, 5), kRed);
  // Scrolling children moves them.
  HWND child = Make("PaintNone", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, h);
  ScrollWindow(h, 5, 0, nullptr, nullptr);
  RECT cw;
  GetWindowRect(child, &cw);
  EXPECT_EQ(cw.left, 15);
}

TEST_F(Paint, GetDcDrawingShowsInSnapshots) {
  pftest::TempDir dir;
  HWND h = Make("PaintGreen", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 160, 120);
  Pump();
  HDC dc = GetDC(h);
  RECT r{10, 10, 30, 30};
  FillRect(dc, &r, blue_);
  EXPECT_EQ(WindowFromDC(dc), h);
  EXPECT_EQ(ReleaseDC(h, dc), 1);
  std::string path = dir.host("w.png");
  ASSERT_TRUE(pf::user::SnapshotWindow(h, path));
  POINT o{0, 0};
  ClientToScreen(h, &o);
  int width = 0;
  EXPECT_EQ(PngPixel(path, o.x - 20 + 15, o.y - 20 + 15, &width), kBlue);
  EXPECT_EQ(width, 160);
  EXPECT_EQ(PngPixel(path, o.x - 20 + 40, o.y - 20 + 40), kGreen);
  // The window DC reaches the non-client area.
  HDC wdc = GetWindowDC(h);
  RECT corner{0, 0, 3, 3};
  FillRect(wdc, &corner, blue_);
  ReleaseDC(h, wdc);
  ASSERT_TRUE(pf::user::SnapshotWindow(h, path));
  EXPECT_EQ(PngPixel(path, 1, 1), kBlue);
  // A CS_OWNDC window keeps its DC and its state.
  HWND own = Make("PaintOwn", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  HDC a = GetDC(own);
  SetTextColor(a, kRed);
  ReleaseDC(own, a);
  HDC b = GetDC(own);
  EXPECT_EQ(a, b);
  EXPECT_EQ(GetTextColor(b), kRed);
  ReleaseDC(own, b);
}

// A shown caret shows in the pictures of the screen, inverted, where its window's client area
// shows: not while hidden, not under a child that covers it, not past the client area. The
// window's own pixels stay as drawn.
TEST_F(Paint, AShownCaretShowsInvertedInTheSnapshots) {
  pftest::TempDir dir;
  HWND top = Make("PaintGreen", WS_POPUP | WS_VISIBLE, 40, 30, 200, 120);
  HWND pane = Make("PaintGreen", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 10, 10, 100, 60, top);
  Make("PaintSys", WS_CHILD | WS_VISIBLE, 0, 20, 100, 10, pane);  // covers rows 20 to 29
  Pump();
  ASSERT_TRUE(CreateCaret(pane, nullptr, 4, 30));
  ASSERT_TRUE(SetCaretPos(96, 5));  // columns 96 to 99 inside, 100 past the client area
  const COLORREF inverted = RGB(255, 127, 255), covered = GetSysColor(COLOR_HIGHLIGHT);
  struct Case {
    const char* what;
    bool shown;
    COLORREF inside, underChild, beyond;
  } cases[] = {{"hidden (a new caret)", false, kGreen, covered, kGreen},
               {"shown", true, inverted, covered, kGreen},
               {"hidden again", false, kGreen, covered, kGreen}};
  const std::string own = dir.host("own.png"), screen = dir.host("screen.png");
  for (const Case& c : cases) {
    if (c.shown) ShowCaret(pane);
    else if (pf::user::CurrentCaret().hideCount == 0) HideCaret(pane);
    ASSERT_TRUE(pf::user::SnapshotWindow(top, own));
    ASSERT_TRUE(pf::user::SnapshotScreen(screen));
    // Client (96, 5) of the pane is (106, 15) of the top window, (146, 45) of the screen.
    EXPECT_EQ(PngPixel(own, 106, 15), c.inside) << c.what;
    EXPECT_EQ(PngPixel(screen, 146, 45), c.inside) << c.what;
    EXPECT_EQ(PngPixel(own, 109, 44), c.inside) << c.what << ": the caret's last pixel";
    EXPECT_EQ(PngPixel(own, 106, 32), c.underChild) << c.what << ": under the child";
    EXPECT_EQ(PngPixel(own, 110, 15), c.beyond) << c.what << ": past the client area";
    EXPECT_EQ(Pixel(pane, 96, 5), kGreen) << c.what << ": the window's own pixels";
  }
  DestroyCaret();
  ASSERT_TRUE(pf::user::SnapshotWindow(top, own));
  EXPECT_EQ(PngPixel(own, 106, 15), kGreen) << "destroyed";
}

// A window asking for a size of tens of thousands of pixels keeps that size, but only its first
// 4096 pixels across and down are kept and drawn (not gigabytes of pixels).
TEST_F(Paint, AHugeWindowKeepsItsSizeAndDrawsOnlyItsFirstPixels) {
  HWND h = Make("PaintGreen", WS_POPUP | WS_VISIBLE, 0, 0, 60000, 50000);
  RECT wr{};
  GetWindowRect(h, &wr);
  EXPECT_EQ(wr.right - wr.left, 60000);
  EXPECT_EQ(wr.bottom - wr.top, 50000);
  HDC dc = GetDC(h);
  EXPECT_NE(SetPixel(dc, 4095, 4095, kBlue), CLR_INVALID);
  EXPECT_EQ(GetPixel(dc, 4095, 4095), kBlue);
  EXPECT_EQ(SetPixel(dc, 4096, 100, kBlue), CLR_INVALID);
  EXPECT_EQ(GetPixel(dc, 100, 20000), CLR_INVALID);
  ReleaseDC(h, dc);
  Pump();
  DestroyWindow(h);
}

TEST_F(Paint, ScreenComposesTopLevelWindowsInZOrder) {
  pftest::TempDir dir;
  HWND back = Make("PaintGreen", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  HWND front = Make("PaintSys", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 250, 200, 300, 200);
  g_onPaint = [&](HWND w, HDC dc, const PAINTSTRUCT&) {
    RECT r{20, 20, 120, 80};
    FillRect(dc, &r, w == back ? red_ : blue_);
  };
  Pump();
  std::string path = dir.host("screen.png");
  ASSERT_TRUE(pf::user::SnapshotScreen(path));
  if (const char* keep = getenv("PF_KEEP_SNAPSHOT")) pf::user::SnapshotScreen(keep);
  EXPECT_EQ(PngPixel(path, 5, 5), GetSysColor(COLOR_BACKGROUND));
  EXPECT_EQ(PngPixel(path, 390, 290), GetSysColor(COLOR_HIGHLIGHT));  // the front window covers
  EXPECT_EQ(PngPixel(path, 150, 150), kRed);
  SetWindowPos(back, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(front, GW_HWNDPREV), back);
  ASSERT_TRUE(pf::user::SnapshotScreen(path));
  EXPECT_EQ(PngPixel(path, 390, 290), kGreen);
  ShowWindow(back, SW_HIDE);
  ASSERT_TRUE(pf::user::SnapshotScreen(path));
  EXPECT_EQ(PngPixel(path, 150, 150), GetSysColor(COLOR_BACKGROUND));
}

// A window raised partly over another leaves what shows of the other as that window drew it,
// its frame (drawn inactive now) and its client pixels alike: the screen and the window's own
// snapshot agree outside the raised window.
TEST_F(Paint, AWindowRaisedPartlyOverAnotherLeavesTheRestOfItAsDrawn) {
  pftest::TempDir dir;
  HWND under = Make("PaintGreen", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 150, 300, 200);
  HWND over = Make("PaintSys", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 300, 200);
  SetWindowPos(under, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  g_onPaint = [&](HWND w, HDC dc, const PAINTSTRUCT&) {
    if (w != under) return;
    for (int x = 0; x < 280; x += 20) {
      RECT r{x, 10, x + 10, 150};
      FillRect(dc, &r, red_);
    }
  };
  Pump();
  SetWindowPos(over, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  Pump();
  ASSERT_EQ(GetActiveWindow(), over);
  const std::string screen = dir.host("screen.png"), own = dir.host("under.png");
  ASSERT_TRUE(pf::user::SnapshotScreen(screen));
  ASSERT_TRUE(pf::user::SnapshotWindow(under, own));
  RECT wr, cover;
  GetWindowRect(under, &wr);
  GetWindowRect(over, &cover);
  auto decode = [](const std::string& path, int& w) {
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    int h = 0;
    std::vector<uint32_t> px;
    EXPECT_TRUE(pf::gdi::DecodePng(bytes, w, h, px)) << path;
    return px;
  };
  int sw = 0, ow = 0;
  const std::vector<uint32_t> onScreen = decode(screen, sw), mine = decode(own, ow);
  ASSERT_EQ(ow, wr.right - wr.left);
  int compared = 0, red = 0;
  for (int y = wr.top; y < wr.bottom; ++y)
    for (int x = wr.left; x < wr.right; ++x) {
      POINT p{x, y};
      if (PtInRect(&cover, p)) continue;
      uint32_t a = onScreen[static_cast<size_t>(y) * sw + x] & 0xFFFFFF;
      uint32_t b = mine[static_cast<size_t>(y - wr.top) * ow + (x - wr.left)] & 0xFFFFFF;
      ASSERT_EQ(a, b) << "at " << x << "," << y;
      ++compared;
      red += b == 0xFF0000;
    }
  EXPECT_GT(compared, 0);
  EXPECT_GT(red, 0);  // the client drawing lies in the part compared
  // The caption beyond the raised window is drawn in the inactive caption colour on the screen.
  EXPECT_EQ(PngPixel(screen, cover.right + 20, wr.top + GetSystemMetrics(SM_CYFRAME) + 2),
            GetSysColor(COLOR_INACTIVECAPTION));
}

TEST_F(Paint, LockAndRedrawOffKeepWindowsUntouched) {
  HWND h = Make("PaintGreen", WS_POPUP | WS_VISIBLE, 0, 0, 60, 60);
  HWND other = Make("PaintGreen", WS_POPUP | WS_VISIBLE, 100, 0, 60, 60);
  Pump();
  RECT r{0, 0, 10, 10};
  ASSERT_TRUE(LockWindowUpdate(h));
  EXPECT_FALSE(LockWindowUpdate(other));
  HDC dc = GetDC(h);
  FillRect(dc, &r, red_);
  ReleaseDC(h, dc);
  EXPECT_EQ(Pixel(h, 5, 5), kGreen);
  dc = GetDCEx(h, nullptr, DCX_LOCKWINDOWUPDATE);
  FillRect(dc, &r, blue_);
  ReleaseDC(h, dc);
  EXPECT_EQ(Pixel(h, 5, 5), kBlue);
  ASSERT_TRUE(LockWindowUpdate(nullptr));
  EXPECT_TRUE(GetUpdateRect(h, nullptr, FALSE));
  Pump();

  SendMessageA(h, WM_SETREDRAW, FALSE, 0);
  InvalidateRect(h, nullptr, TRUE);
  EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));
  SendMessageA(h, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(h, nullptr, TRUE);
  EXPECT_TRUE(GetUpdateRect(h, nullptr, FALSE));
  // Hiding drops what was to be painted.
  ShowWindow(h, SW_HIDE);
  EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));
}

// A child of a hidden parent cannot be seen, so nothing paints it: not the queue, not
// UpdateWindow; showing the parent paints the whole tree once.
TEST_F(Paint, ChildOfHiddenParentGetsNoPaintUntilTheParentIsShown) {
  std::vector<HWND> painted;
  g_hook = [&](HWND h, UINT m, WPARAM, LPARAM, bool&) -> LRESULT {
    if (m == WM_PAINT) painted.push_back(h);
    return 0;
  };
  HWND parent = Make("PaintGreen", WS_POPUP, 0, 0, 80, 80);
  HWND child = Make("PaintGreen", WS_CHILD | WS_VISIBLE, 10, 10, 30, 30, parent);
  Pump();
  EXPECT_TRUE(painted.empty());
  EXPECT_FALSE(GetUpdateRect(child, nullptr, FALSE));

  InvalidateRect(child, nullptr, TRUE);
  RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_INTERNALPAINT);
  UpdateWindow(child);
  Pump();
  EXPECT_TRUE(painted.empty());
  EXPECT_FALSE(GetUpdateRect(child, nullptr, FALSE));
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));

  ShowWindow(parent, SW_SHOWNA);
  Pump();
  EXPECT_EQ(std::count(painted.begin(), painted.end(), parent), 1);
  EXPECT_EQ(std::count(painted.begin(), painted.end(), child), 1);

  // Invalidated while seen, hidden with its parent before the queue gets to it: dropped.
  painted.clear();
  InvalidateRect(child, nullptr, TRUE);
  ShowWindow(parent, SW_HIDE);
  Pump();
  EXPECT_TRUE(painted.empty());
}

// Invalidation that spreads from a parent repaints the frames (border, caption, scroll bars) of
// the children it reaches where it covers them, so a parent that paints over its children leaves
// their frames drawn.
TEST_F(Paint, InvalidationFromTheParentRedrawsTheChildrensFrames) {
  struct Case {
    const char* what;
    DWORD parentStyle;
    std::function<void(HWND)> invalidate;
    bool framePainted;
    bool frameLost = false;  // the parent painted over the frame, and it stays so
  } cases[] = {
      {"InvalidateRect of the whole parent", 0, [](HWND p) { InvalidateRect(p, nullptr, TRUE); }, true},
      {"InvalidateRect without erasing", 0, [](HWND p) { InvalidateRect(p, nullptr, FALSE); }, true},
      {"a rectangle over the child's border only", 0,
       [](HWND p) {
         RECT r{48, 48, 52, 52};
         InvalidateRect(p, &r, TRUE);
       },
       true},
      {"a rectangle over the child's client area only", 0,
       [](HWND p) {
         RECT r{70, 70, 80, 80};
         InvalidateRect(p, &r, TRUE);
       },
       false},
      {"a rectangle beside the child", 0,
       [](HWND p) {
         RECT r{0, 0, 20, 20};
         InvalidateRect(p, &r, TRUE);
       },
       false},
      {"InvalidateRgn", 0,
       [](HWND p) {
         HRGN r = CreateRectRgn(40, 40, 60, 60);
         InvalidateRgn(p, r, TRUE);
         DeleteObject(r);
       },
       true},
      {"RDW_ALLCHILDREN | RDW_FRAME through WS_CLIPCHILDREN", WS_CLIPCHILDREN,
       [](HWND p) { RedrawWindow(p, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN); }, true},
      {"RDW_ALLCHILDREN through WS_CLIPCHILDREN", WS_CLIPCHILDREN,
       [](HWND p) { RedrawWindow(p, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN); }, true},
      {"InvalidateRect of a WS_CLIPCHILDREN parent", WS_CLIPCHILDREN, [](HWND p) { InvalidateRect(p, nullptr, TRUE); },
       false},
      {"RDW_NOCHILDREN", 0, [](HWND p) { RedrawWindow(p, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN); },
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND parent = Make("PaintGreen", WS_POPUP | WS_VISIBLE | c.parentStyle, 0, 0, 200, 200);
    HWND child = Make("PaintNone", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, 50, 50, 60, 60, parent);
    int framePaints = 0;
    g_hook = [&](HWND w, UINT m, WPARAM, LPARAM, bool&) -> LRESULT {
      if (w == child && m == WM_NCPAINT) ++framePaints;
      return 0;
    };
    // The parent covers all it is asked to paint, its children too (no WS_CLIPCHILDREN).
    g_onPaint = [&](HWND w, HDC dc, const PAINTSTRUCT& ps) {
      if (w == parent) FillRect(dc, &ps.rcPaint, red_);
    };
    Pump();
    ASSERT_GE(framePaints, 1) << "the first painting draws the frame";
    const COLORREF border = Pixel(child, -1, -1), bar = Pixel(child, 48, 30);
    ASSERT_NE(border, kRed);
    ASSERT_NE(bar, kRed);
    framePaints = 0;
    c.invalidate(parent);
    Pump();
    EXPECT_EQ(framePaints > 0, c.framePainted);
    EXPECT_EQ(Pixel(child, -1, -1), c.frameLost ? kRed : border) << "the border";
    EXPECT_EQ(Pixel(child, 48, 30), c.frameLost ? kRed : bar) << "the scroll bar";
    g_hook = nullptr;
    g_onPaint = nullptr;
    DestroyWindow(parent);
  }
}

// Hiding a window (or moving it away) uncovers what lay under it: the parent and each sibling below
// it get their own part of the uncovered area and paint it in z-order, the parent first, whether
// the parent clips its children or not; a sibling that paints before its parent keeps what it
// painted (the parent leaves that part alone); what was not uncovered is left as it was drawn.
TEST_F(Paint, HidingAWindowRepaintsWhatLayUnderItInZOrder) {
  struct Case {
    const char* what;
    DWORD parentStyle, childStyle;
    bool popup;  // the hidden window is a top-level window over the parent, not a child
    bool move = false;  // moved away to the parent's bottom right corner instead of hidden
    bool siblingsFirst = false;  // the siblings are updated at once, before the queue paints the parent
  } cases[] = {
      {"a child over two siblings, the parent clipping its children", WS_CLIPCHILDREN, WS_CLIPSIBLINGS, false},
      {"a child over two siblings, the parent not clipping them", 0, WS_CLIPSIBLINGS, false},
      {"a child over two siblings that do not clip each other", WS_CLIPCHILDREN, 0, false},
      {"a child over two siblings, nothing clipped", 0, 0, false},
      {"a pop-up window over the parent", WS_CLIPCHILDREN, WS_CLIPSIBLINGS, true},
      {"a child moved away, the parent clipping its children", WS_CLIPCHILDREN, WS_CLIPSIBLINGS, false, true},
      {"the siblings updated first, the parent not clipping them", 0, WS_CLIPSIBLINGS, false, false, true},
      {"the siblings updated first, the parent clipping them", WS_CLIPCHILDREN, WS_CLIPSIBLINGS, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND parent = Make("PaintGreen", WS_POPUP | WS_VISIBLE | c.parentStyle, 0, 0, 300, 200);
    HWND view = Make("PaintNone", WS_CHILD | WS_VISIBLE | c.childStyle, 10, 10, 140, 180, parent);
    HWND box = Make("PaintNone", WS_CHILD | WS_VISIBLE | c.childStyle, 160, 10, 130, 180, parent);
    HWND over = c.popup ? Make("PaintSys", WS_POPUP | WS_VISIBLE, 100, 50, 120, 100)
                        : Make("PaintSys", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 100, 50, 120, 100, parent);
    if (!c.popup) SetWindowPos(over, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    std::vector<HWND> painted;
    g_onPaint = [&](HWND w, HDC dc, const PAINTSTRUCT& ps) {
      painted.push_back(w);
      if (w == view) FillRect(dc, &ps.rcPaint, red_);
      if (w == box) FillRect(dc, &ps.rcPaint, blue_);
    };
    Pump();
    ASSERT_EQ(Pixel(parent, 5, 5), kGreen);
    ASSERT_EQ(Pixel(view, 5, 5), kRed);
    ASSERT_EQ(Pixel(box, 125, 5), kBlue);
    painted.clear();
    if (c.move)
      SetWindowPos(over, nullptr, 180, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    else
      ShowWindow(over, SW_HIDE);
    if (c.siblingsFirst) {
      UpdateWindow(view);
      UpdateWindow(box);
    }
    Pump();
    // Under the hidden window: the parent's gap between the two, and each of them.
    EXPECT_EQ(Pixel(parent, 155, 100), kGreen) << "the parent's gap";
    EXPECT_EQ(Pixel(view, 130, 60), kRed) << "the view";
    EXPECT_EQ(Pixel(box, 10, 60), kBlue) << "the toolbox";
    // Nothing outside the uncovered area needed painting again.
    EXPECT_EQ(Pixel(view, 5, 5), kRed);
    const auto at = [&](HWND w) { return std::find(painted.begin(), painted.end(), w) - painted.begin(); };
    if (!c.popup && !c.siblingsFirst) {
      EXPECT_EQ(std::count(painted.begin(), painted.end(), view), 1);
      EXPECT_EQ(std::count(painted.begin(), painted.end(), box), 1);
      EXPECT_LT(at(parent), at(view)) << "the parent paints first";
      EXPECT_LT(at(parent), at(box)) << "the parent paints first";
    }
    g_onPaint = nullptr;
    DestroyWindow(parent);
    if (c.popup) DestroyWindow(over);
  }
}

}  // namespace

}  // namespace paint_test
