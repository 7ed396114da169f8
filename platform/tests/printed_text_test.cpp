// Text on the layer's printer: fonts asked for in points at the printer's resolution print at
// that size, and the page shows them where the extents say.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pfi/gdi_internal.h"
#include "pftest.h"

namespace {

struct Line {
  const char* face;
  BYTE pitch;
  int points;
  const char* text;
  int y;  // device position of the cell's top
};

TEST(PrintedText, PointSizesPrintAtTheirSize) {
  DEVMODEA dm{};
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_PRINTQUALITY;
  dm.dmPrintQuality = 300;
  HDC dc = CreateDCA("pfprint", pf::print::PrinterName(), nullptr, &dm);
  ASSERT_NE(dc, nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ASSERT_EQ(dpi, 300);
  DOCINFOA di{sizeof di, "printed text", nullptr, nullptr, 0};
  ASSERT_GT(StartDocA(dc, &di), 0);
  ASSERT_GT(StartPage(dc), 0);

  const Line lines[] = {
      {"Courier New", FIXED_PITCH | FF_MODERN, 10, "int main(void) { return 0; }  /* 10-point Courier */", 100},
      {"Arial", VARIABLE_PITCH | FF_SWISS, 12, "The quick brown fox jumps over the lazy dog, in 12 points.", 200},
  };
  std::vector<SIZE> extents;
  for (const Line& l : lines) {
    SCOPED_TRACE(l.face);
    const int em = MulDiv(l.points, dpi, 72);
    HFONT f = CreateFontA(-em, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, l.pitch, l.face);
    HGDIOBJ old = SelectObject(dc, f);
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    const int got = tm.tmHeight - tm.tmInternalLeading;
    EXPECT_LE(got, em + 1);
    EXPECT_GE(got, em - em / 16);
    SIZE sz;
    const int n = (int)std::strlen(l.text);
    ASSERT_TRUE(GetTextExtentPoint32A(dc, l.text, n, &sz));
    extents.push_back(sz);
    // A line of ordinary text takes a good part of the printable width, as on paper.
    EXPECT_GT(sz.cx, GetDeviceCaps(dc, HORZRES) / 3);
    EXPECT_LT(sz.cx, GetDeviceCaps(dc, HORZRES));
    TextOutA(dc, 0, l.y, l.text, n);
    SelectObject(dc, old);
    DeleteObject(f);
  }
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  const int offsetX = GetDeviceCaps(dc, PHYSICALOFFSETX), offsetY = GetDeviceCaps(dc, PHYSICALOFFSETY);
  DeleteDC(dc);

  std::ifstream in(pf::print::LastJobFolder() + "/page-1.png", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string png = bytes.str();
  ASSERT_FALSE(png.empty());
  if (const char* keep = std::getenv("PF_KEEP_PNG")) std::ofstream(keep, std::ios::binary) << png;
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(pf::gdi::DecodePng(std::vector<uint8_t>(png.begin(), png.end()), w, h, px));
  // Each line's ink lies inside its extent, and its letters stand about as tall as the size asked.
  for (size_t i = 0; i < extents.size(); ++i) {
    SCOPED_TRACE(lines[i].face);
    const int em = MulDiv(lines[i].points, dpi, 72);
    int left = w, right = 0, top = h, bottom = 0;
    for (int y = offsetY + lines[i].y; y < offsetY + lines[i].y + extents[i].cy; ++y)
      for (int x = 0; x < w; ++x)
        if ((px[(size_t)y * w + x] & 0xFFFFFF) != 0xFFFFFF) {
          left = std::min(left, x);
          right = std::max(right, x + 1);
          top = std::min(top, y);
          bottom = std::max(bottom, y + 1);
        }
    ASSERT_LT(left, right);
    EXPECT_GE(left, offsetX);
    EXPECT_LE(right, offsetX + extents[i].cx);
    EXPECT_GT(right - left, extents[i].cx * 9 / 10);
    EXPECT_GE(bottom - top, em * 3 / 4);  // from the tallest letter to the lowest descender
    EXPECT_LE(bottom - top, extents[i].cy);
  }
}

}  // namespace
