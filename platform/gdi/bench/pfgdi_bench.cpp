// Speed of the drawing library on a 1024 x 768 surface: block transfers, text and lines.
// Run: pfgdi_bench (prints milliseconds per operation batch).
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "pfi/gdi_internal.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times drawing calls one after another, mostly on a 32-bit memory surface, and prints each result
// as it is measured. Time averages repeated runs after an uncounted first one, while the
// 10,000-string and 100,000-line loops are clocked once as a whole. The brush, font, pen and
// raster operation selected into the destination stay in force for later measurements, so moving a
// block changes what the others measure.
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Owns a memory device context and the bitmap selected into it. The destructor puts the original
// bitmap back first, because GDI does not delete a bitmap that is still selected.
struct Mem {
  HDC dc;
  HBITMAP bm;
  HGDIOBJ old;
  Mem(int w, int h) {
    dc = CreateCompatibleDC(nullptr);
    bm = CreateBitmap(w, h, 1, 32, nullptr);
    old = SelectObject(dc, bm);
  }
  ~Mem() {
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
  }
};

// Calls f one time more than reps and divides only the counted runs; reps must be above zero.
template <class F>
double Time(int reps, F&& f) {
  f();  // warm up
  auto a = Clock::now();
  for (int i = 0; i < reps; ++i) f();
  return Ms(a, Clock::now()) / reps;
}

}  // namespace

int main() {
  const int W = 1024, H = 768;
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  Mem src(W, H), dst(W, H);
  // CreateBitmap was given no initial bits, so the source is filled to give the transfers defined
  // pixels.
  PatBlt(src.dc, 0, 0, W, H, WHITENESS);
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(200, 0, 0));
  // The hatch is the pattern operand of both the three-operand BitBlt and the PATCOPY run below.
  SelectObject(dst.dc, hatch);

  std::printf("pfgdi_bench: %d x %d, 32 bits per pixel\n", W, H);
  std::printf("  BitBlt SRCCOPY full screen (memory to screen): %8.3f ms\n",
              Time(50, [&] { BitBlt(screen, 0, 0, W, H, src.dc, 0, 0, SRCCOPY); }));
  std::printf("  BitBlt SRCINVERT full screen:                  %8.3f ms\n",
              Time(20, [&] { BitBlt(dst.dc, 0, 0, W, H, src.dc, 0, 0, SRCINVERT); }));
  std::printf("  BitBlt 0x00960169 (P^S^D, general) full screen:%8.3f ms\n",
              Time(20, [&] { BitBlt(dst.dc, 0, 0, W, H, src.dc, 0, 0, 0x00960169); }));
  std::printf("  PatBlt PATCOPY hatched full screen:            %8.3f ms\n",
              Time(20, [&] { PatBlt(dst.dc, 0, 0, W, H, PATCOPY); }));

  HFONT font = CreateFontA(13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
  SelectObject(dst.dc, font);
  // In opaque mode TextOutA also paints the background behind the characters, so that cost is part
  // of the text figures.
  SetBkMode(dst.dc, OPAQUE);
  const char* line = "The quick brown fox jumps over the lazy.";  // 40 characters
  auto t0 = Clock::now();
  // The multipliers scatter the strings over the surface. The lowest start is row 749, so a
  // 13-pixel cell ends at 762, within the 768 rows.
  for (int i = 0; i < 10000; ++i) TextOutA(dst.dc, (i * 37) % 700, (i * 13) % 750, line, 40);
  std::printf("  10,000 TextOutA of 40 characters:              %8.3f ms\n", Ms(t0, Clock::now()));

  // A full repaint of a text view: background, then every row of the screen filled with text.
  TEXTMETRICA tm;
  // This height also sets the row step of the fixed-pitch repaint further down, whose font is
  // asked for at the same 13 pixels.
  GetTextMetricsA(dst.dc, &tm);
  const char* row =
      "int WINAPI WinMain(HINSTANCE hInst, HINSTANCE hPrev, LPSTR lpCmdLine, int nCmdShow) { return Run(hInst, nCmdShow); }";
  int rowLen = (int)std::strlen(row);
  std::printf("  full-screen text repaint (%d rows):            %8.3f ms\n", H / tm.tmHeight, Time(20, [&] {
                RECT all{0, 0, W, H};
                FillRect(dst.dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
                // Only whole rows are drawn, which agrees with the printed count: at a height of
                // 13 there are 59 rows, ending at 767.
                for (int y = 0; y + tm.tmHeight <= H; y += tm.tmHeight) TextOutA(dst.dc, 2, y, row, rowLen);
              }));
  HFONT fixed = CreateFontA(13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, FIXED_PITCH | FF_MODERN, "Courier");
  SelectObject(dst.dc, fixed);
  std::printf("  full-screen text repaint, fixed pitch:         %8.3f ms\n", Time(20, [&] {
                RECT all{0, 0, W, H};
                FillRect(dst.dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
                for (int y = 0; y + tm.tmHeight <= H; y += tm.tmHeight) TextOutA(dst.dc, 2, y, row, rowLen);
              }));

  // The constant seed repeats the same points from run to run with the same standard library, and
  // filling the vector before the clock starts keeps the generator out of the timing.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> X(0, W - 1), Y(0, H - 1);
  std::vector<POINT> pts(100000);
  for (auto& p : pts) p = {X(rng), Y(rng)};
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 128));
  SelectObject(dst.dc, pen);
  MoveToEx(dst.dc, 0, 0, nullptr);
  t0 = Clock::now();
  // Each LineTo starts where the last one ended, so the points form one connected path.
  for (const POINT& p : pts) LineTo(dst.dc, p.x, p.y);
  // Two random points lie on average a third of each side apart: 1024 / 3 + 768 / 3 is about 597.
  std::printf("  100,000 LineTo (random, average %d px):       %8.3f ms\n", (W + H) / 3, Ms(t0, Clock::now()));
  // XOR has to combine the pen with the pixel already there, unlike the plain overwrite timed
  // above.
  SetROP2(dst.dc, R2_XORPEN);
  t0 = Clock::now();
  for (const POINT& p : pts) LineTo(dst.dc, p.x, p.y);
  std::printf("  100,000 LineTo with R2_XORPEN:                 %8.3f ms\n", Ms(t0, Clock::now()));

  // Stock objects take the place of the pen, font and brush so that none is still selected when it
  // is deleted. The two Mem objects clean up later, when main returns.
  SelectObject(dst.dc, GetStockObject(BLACK_PEN));
  SelectObject(dst.dc, GetStockObject(SYSTEM_FONT));
  SelectObject(dst.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(pen);
  DeleteObject(font);
  DeleteObject(fixed);
  DeleteObject(hatch);
  DeleteDC(screen);
  return 0;
}
