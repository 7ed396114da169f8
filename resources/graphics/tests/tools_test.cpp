// The drawing tools through strokes on images in edit form, the snapshots of undo, and the
// shapes of brushes and sprays.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "easel/image.h"
#include "easel_testutil.h"
#include "easel/tools.h"

namespace {

using easel_test::MaskPixel;
using easel_test::Pixel;

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0),
                   kBlue = RGB(0, 0, 255);


// The picture as rows of characters: '.' white, '#' the colour asked for, '?' anything else.
std::string Picture(GE_CImage& im, COLORREF ink, bool mask = false) {
  std::string s;
  for (int y = 0; y < im.GetHeight(); ++y) {
    for (int x = 0; x < im.GetWidth(); ++x) {
      COLORREF c = mask ? MaskPixel(im, x, y) : Pixel(im, x, y);
      s += c == kWhite ? '.' : c == ink ? '#' : '?';
    }
    s += '\n';
  }
  return s;
}

struct Canvas {
  GE_CImage image{TRUE};
  explicit Canvas(int w = 8, int h = 6, bool mask = false) {
    EXPECT_TRUE(image.Create(w, h, 4));
    if (mask) {
      EXPECT_TRUE(image.CreateMaskFilled(0));
    }
    EXPECT_TRUE(image.ToDevice());
  }
};

void Options(CDrawingTool& tool, COLORREF fore, COLORREF back) {
  LOGPEN pen{PS_SOLID, {1, 1}, fore};
  LOGBRUSH brush{BS_SOLID, back, 0};
  tool.SetDrawingOptions(pen, brush, fore, back);
}

// A stroke pressed at the first point, moved through the others and released.
void Drag(CDrawingTool& tool, GE_CImage& im, std::vector<POINT> points, bool right = false, bool shift = false) {
  GE_CStroke s(tool, im);
  s.Press(points[0], right);
  for (size_t i = 1; i < points.size(); ++i) s.Move(points[i], shift);
  s.Release();
}

TEST(EaselTools, PencilAndLinePixels) {
  struct Case {
    const char* name;
    UINT command;
    std::vector<POINT> points;
    const char* want;
  } cases[] = {
      {"pencil click", 38010, {{3, 2}}, "........\n........\n...#....\n........\n........\n........\n"},
      {"pencil drag", 38010, {{1, 1}, {4, 1}, {4, 3}},
       "........\n.####...\n....#...\n....#...\n........\n........\n"},
      {"line", 38005, {{2, 2}, {4, 2}, {5, 2}}, "........\n........\n..####..\n........\n........\n........\n"},
      {"line back", 38005, {{5, 4}, {1, 4}}, "........\n........\n........\n........\n.#####..\n........\n"},
  };
  for (const Case& c : cases) {
    Canvas cv;
    CDrawingTool* tool = GE_GetTool(c.command);
    ASSERT_TRUE(tool);
    Options(*tool, kRed, kWhite);
    Drag(*tool, cv.image, c.points);
    EXPECT_EQ(Picture(cv.image, kRed), c.want) << c.name;
  }
}

// The other button during a drag cancels the stroke: the image is as before the press.
TEST(EaselTools, OtherButtonRestores) {
  for (UINT command : {38010u, 38005u, 38002u, 38012u, 38003u}) {
    Canvas cv(12, 10);
    SetPixel(cv.image.GetImageDC(), 0, 0, kBlue);
    std::string before = Picture(cv.image, kBlue);
    CDrawingTool* tool = GE_GetTool(command);
    Options(*tool, kRed, kWhite);
    GE_CStroke s(*tool, cv.image);
    s.Press({2, 2}, false);
    s.Move({6, 5}, false);
    s.Cancel();
    EXPECT_EQ(Picture(cv.image, kBlue), before) << command;
  }
}

// A right-button stroke swaps the colours: a filled rectangle gets its outline in the
// background colour and its inside in the foreground colour; the tool keeps its options.
TEST(EaselTools, RightButtonRectangle) {
  Canvas cv(8, 6);
  CDrawingTool* tool = GE_GetTool(38012);
  Options(*tool, kRed, kBlue);  // a solid brush carries the background colour
  Drag(*tool, cv.image, {{1, 1}, {5, 4}}, true);
  std::string want =
      "........\n"
      ".#####..\n"
      ".#???#..\n"
      ".#???#..\n"
      ".#####..\n"
      "........\n";
  EXPECT_EQ(Picture(cv.image, kBlue), want);
  EXPECT_EQ(Pixel(cv.image, 2, 2), kRed);
  EXPECT_EQ(tool->GetForeground(), kRed);
}

TEST(EaselTools, ShiftConstrains) {
  struct Case {
    POINT end;
    const char* want;
  } cases[] = {
      {{6, 3}, ".......\n#######\n.......\n.......\n"},   // mostly sideways: horizontal
      {{2, 3}, "#......\n#......\n#......\n#......\n"},   // mostly down: vertical
  };
  for (const Case& c : cases) {
    Canvas cv(7, 4);
    CDrawingTool* tool = GE_GetTool(38005);
    Options(*tool, kRed, kWhite);
    Drag(*tool, cv.image, {{0, c.end.x == 6 ? 1 : 0}, c.end}, false, true);
    EXPECT_EQ(Picture(cv.image, kRed), c.want);
  }
  EXPECT_EQ(GE_ConstrainPoint({0, 0}, {5, 2}, false).y, 2);
}

// The brush stamps its shape at every step of the line from the last point, with the brush
// where the shape is set and the picture kept elsewhere.
TEST(EaselTools, BrushStampsAlongTheLine) {
  Canvas cv(16, 8);
  SetPixel(cv.image.GetImageDC(), 0, 0, kBlue);
  CDrawingTool* tool = GE_GetTool(38002);
  tool->SelectShape(9);  // 1305: a 4 x 4 square in rows and columns 2-5 of 8 x 8
  Options(*tool, kRed, kWhite);
  Drag(*tool, cv.image, {{4, 4}, {9, 4}});
  tool->SelectShape(0);
  // Stamps at x = 4..8 (the end point is the next step's start) cover columns 2..9 of rows 2..5.
  for (int y = 0; y < 8; ++y)
    for (int x = 1; x < 16; ++x) {
      bool in = x >= 2 && x <= 9 && y >= 2 && y <= 5;
      EXPECT_EQ(Pixel(cv.image, x, y), in ? kRed : kWhite) << x << "," << y;
    }
  EXPECT_EQ(Pixel(cv.image, 0, 0), kBlue);
}

// With a mask: painting an ordinary colour makes the stamp opaque; the screen colour makes it
// transparent, over black.
TEST(EaselTools, BrushOnTheMask) {
  Canvas cv(10, 10, true);
  CDrawingTool* tool = GE_GetTool(38002);
  tool->SelectShape(9);
  Options(*tool, GE_SCREEN_COLOR, kWhite);
  Drag(*tool, cv.image, {{4, 4}});
  EXPECT_EQ(MaskPixel(cv.image, 3, 3), kWhite);
  EXPECT_EQ(Pixel(cv.image, 3, 3), kBlack);
  EXPECT_EQ(MaskPixel(cv.image, 0, 0), kBlack);
  Options(*tool, kRed, kWhite);
  Drag(*tool, cv.image, {{5, 5}});
  EXPECT_EQ(MaskPixel(cv.image, 4, 4), kBlack);
  EXPECT_EQ(Pixel(cv.image, 4, 4), kRed);
  EXPECT_EQ(MaskPixel(cv.image, 2, 2), kWhite);  // outside the second stamp
  tool->SelectShape(0);
}

int SetPixels(HBITMAP bm) {
  BITMAP b{};
  GetObject(bm, sizeof b, &b);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  int n = 0;
  for (int y = 0; y < b.bmHeight; ++y)
    for (int x = 0; x < b.bmWidth; ++x) n += (GetPixel(dc, x, y) & 0xFFFFFF) == kWhite;
  SelectObject(dc, old);
  DeleteDC(dc);
  return n;
}

TEST(EaselTools, ShapesAndSprayCounts) {
  struct Case {
    int id, width, height, set;
  } cases[] = {
      {1301, 10, 10, 25}, {1302, 15, 13, 58}, {1303, 12, 12, 44}, {1304, 8, 8, 12},  {1308, 10, 10, 25},
      {1310, 8, 8, 12},   {1313, 8, 8, 12},   {1314, 10, 10, 24}, {1315, 12, 12, 52}, {1305, 8, 8, 16},
      {1306, 10, 10, 36}, {1307, 12, 12, 64}, {1340, 10, 10, 0},
  };
  for (const Case& c : cases) {
    HBITMAP bm = GE_CreateToolShape(c.id);
    ASSERT_TRUE(bm) << c.id;
    BITMAP b{};
    GetObject(bm, sizeof b, &b);
    EXPECT_EQ(b.bmWidth, c.width) << c.id;
    EXPECT_EQ(b.bmHeight, c.height) << c.id;
    EXPECT_EQ(b.bmBitsPixel, 1) << c.id;
    EXPECT_EQ(SetPixels(bm), c.set) << c.id;
    DeleteObject(bm);
  }
  // The airbrush adds exactly its pattern's dots where it is pressed.
  Canvas cv(20, 20);
  CDrawingTool* spray = GE_GetTool(38015);
  Options(*spray, kRed, kWhite);
  Drag(*spray, cv.image, {{10, 10}});
  std::string pic = Picture(cv.image, kRed);
  EXPECT_EQ(std::count(pic.begin(), pic.end(), '#'), 25);
}

// The four cases of the flood fill over picture and mask.
TEST(EaselTools, FloodFill) {
  CDrawingTool* fill = GE_GetTool(38009);
  // 1. Without a mask: the connected area of the clicked colour only.
  {
    Canvas cv(6, 4);
    HDC dc = cv.image.GetImageDC();
    for (int y = 0; y < 4; ++y) SetPixel(dc, 3, y, kBlue);
    Options(*fill, kRed, kWhite);
    Drag(*fill, cv.image, {{0, 0}});
    EXPECT_EQ(Picture(cv.image, kRed), "###?..\n###?..\n###?..\n###?..\n");
  }
  // 2. Picture and mask already as painted: nothing changes.
  {
    Canvas cv(4, 2, true);
    Options(*fill, kWhite, kWhite);
    Drag(*fill, cv.image, {{0, 0}});
    EXPECT_EQ(Picture(cv.image, kRed), "....\n....\n");
  }
  // 3. A coloured region that is transparent in the mask filled with an ordinary colour: the
  // picture changes and the changed pixels become opaque.
  {
    Canvas cv(6, 3, true);
    HDC dc = cv.image.GetImageDC(), mdc = cv.image.GetMaskDC();
    for (int x = 0; x < 3; ++x)
      for (int y = 0; y < 3; ++y) {
        SetPixel(dc, x, y, kBlue);
        SetPixel(mdc, x, y, kWhite);
      }
    Options(*fill, kRed, kWhite);
    Drag(*fill, cv.image, {{1, 1}});
    EXPECT_EQ(Picture(cv.image, kRed), "###...\n###...\n###...\n");
    EXPECT_EQ(Picture(cv.image, kRed, true), "??????\n??????\n??????\n");  // all black: opaque
  }
  // 4. Black transparent pixels: only the connected area that is equally transparent is filled
  // and made opaque; black opaque pixels beside it stay.
  {
    Canvas cv(6, 2, true);
    HDC dc = cv.image.GetImageDC(), mdc = cv.image.GetMaskDC();
    PatBlt(dc, 0, 0, 6, 2, BLACKNESS);
    for (int x = 0; x < 3; ++x)
      for (int y = 0; y < 2; ++y) SetPixel(mdc, x, y, kWhite);
    Options(*fill, kRed, kWhite);
    Drag(*fill, cv.image, {{0, 0}});
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(Pixel(cv.image, x, y), x < 3 ? kRed : kBlack) << x << "," << y;
        EXPECT_EQ(MaskPixel(cv.image, x, y), kBlack) << x << "," << y;
      }
  }
}

TEST(EaselTools, EyeDropperAndEraser) {
  Canvas cv(12, 4, true);
  HDC dc = cv.image.GetImageDC(), mdc = cv.image.GetMaskDC();
  SetPixel(dc, 0, 0, kBlack);
  SetPixel(mdc, 0, 0, kWhite);  // transparent
  SetPixel(mdc, 1, 0, kWhite);  // white over a set mask bit: inverting
  SetPixel(dc, 2, 0, kBlue);
  auto* eye = static_cast<CEyeDropTool*>(GE_GetTool(38004));
  struct Case {
    POINT at;
    COLORREF picked;
  } cases[] = {{{0, 0}, GE_SCREEN_COLOR}, {{1, 0}, GE_INVERSE_COLOR}, {{2, 0}, kBlue}};
  for (const Case& c : cases) {
    Drag(*eye, cv.image, {c.at});
    EXPECT_EQ(eye->GetPickedColor(), c.picked) << c.at.x;
  }
  // The eraser at the right edge erases the last full square inside the image.
  CDrawingTool* eraser = GE_GetTool(38003);
  Options(*eraser, kRed, kBlue);
  Drag(*eraser, cv.image, {{11, 3}});
  for (int x = 0; x < 12; ++x)
    EXPECT_EQ(Pixel(cv.image, x, 3), x >= 8 ? kBlue : kWhite) << x;
}

// Snapshots put back the bits, and a bitmap whose record changed (a resized canvas) is made anew
// with the saved size.
TEST(EaselTools, SnapshotsRestoreSizeAndBits) {
  Canvas cv(8, 6, true);
  SetPixel(cv.image.GetImageDC(), 2, 2, kRed);
  GE_ImageSnapshot before;
  before.Save(cv.image);
  cv.image.ClearRect(RECT{0, 0, 8, 6}, kBlue);
  ASSERT_TRUE(cv.image.ResizeCanvas(12, 9, kWhite));
  EXPECT_EQ(cv.image.GetWidth(), 12);
  before.Restore(cv.image);
  EXPECT_EQ(cv.image.GetWidth(), 8);
  EXPECT_EQ(cv.image.GetHeight(), 6);
  EXPECT_EQ(Pixel(cv.image, 2, 2), kRed);
  EXPECT_EQ(Pixel(cv.image, 3, 3), kWhite);
  EXPECT_EQ(MaskPixel(cv.image, 3, 3), kBlack);
  ASSERT_TRUE(cv.image.ToDib());
  BOOL owned = FALSE;
  int w = 0, h = 0;
  GE_GetDibSize(cv.image.GetDib(&owned, FALSE), &w, &h);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 6);
}

}  // namespace
