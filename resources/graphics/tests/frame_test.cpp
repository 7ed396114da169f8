// The graphics panes' coordinates and the palette bar's colour areas, without windows.
#include <gtest/gtest.h>

#include "frame/geframe.h"

namespace {

// A pane whose layout the test sets: the image rectangle and zoom a real layout would give.
struct LaidOutView : GE_CView {
  LaidOutView(int zoom, CSize image, CPoint scroll = CPoint(0, 0)) {
    m_nZoom = zoom;
    m_sizeImage = image;
    m_sizeZoomed = CSize(image.cx * zoom, image.cy * zoom);
    m_rectImage = CRect(7, 7, 7 + m_sizeZoomed.cx, 7 + m_sizeZoomed.cy);
    m_rectImage.OffsetRect(-scroll.x, -scroll.y);
  }
};

TEST(GraphicsView, ViewPointsMapToPixelsFromTheSevenPixelOrigin) {
  struct Case {
    int zoom;
    CPoint scroll, point;
    BOOL clamp;
    BOOL inside;
    CPoint pixel;
  } cases[] = {
      // At zoom 8 the first view pixel of image pixel (3, 2) is (7 + 24, 7 + 16).
      {8, {0, 0}, {31, 23}, FALSE, TRUE, {3, 2}},
      {8, {0, 0}, {38, 30}, FALSE, TRUE, {3, 2}},  // its last view pixel
      {8, {0, 0}, {39, 31}, FALSE, TRUE, {4, 3}},
      {1, {0, 0}, {7, 7}, FALSE, TRUE, {0, 0}},
      // Scrolled by (16, 8) at zoom 4: the origin moved up and left.
      {4, {16, 8}, {7, 7}, FALSE, TRUE, {4, 2}},
      // Outside, unclamped: the division as it is (a drag past the edge keeps its direction).
      {4, {0, 0}, {6, 6}, FALSE, FALSE, {-1, -1}},
      {4, {0, 0}, {7 + 4 * 20 + 5, 10}, FALSE, FALSE, {21, 0}},
      // Outside, clamped: 0 before the image, the last pixel after it.
      {4, {0, 0}, {0, 500}, TRUE, FALSE, {0, 9}},
      {4, {0, 0}, {500, 0}, TRUE, FALSE, {19, 0}},
  };
  for (const Case& c : cases) {
    LaidOutView view(c.zoom, CSize(20, 10), c.scroll);
    CPoint pixel;
    EXPECT_EQ(view.ViewToImage(c.point, pixel, c.clamp), c.inside) << c.point.x << "," << c.point.y;
    EXPECT_EQ(pixel, c.pixel) << "zoom " << c.zoom << " at " << c.point.x << "," << c.point.y;
    if (c.inside) {
      // Back to the view: the first view pixel of that image pixel.
      CPoint back = view.ImageToView(pixel);
      EXPECT_LE(back.x, c.point.x);
      EXPECT_GT(back.x + c.zoom, c.point.x);
    }
  }
}

TEST(GraphicsPalette, CellsAreFilledColumnByColumnAndClicksFindThem) {
  const UINT tools[15] = {38003, 38010, 38001, 38002, 38015, 38009, 38005, 38004,
                          38006, 38011, 38013, 38007, 38012, 38014, 38008};
  GE_CPaletteBar bar(nullptr, FALSE, 4);
  bar.SetButtons(tools, 15, 3);
  ASSERT_EQ(bar.GetColorCount(), 16);
  const CRect grid = bar.GetGridRect();
  EXPECT_EQ(grid.Width(), grid.Height()) << "the grid is square";
  EXPECT_EQ(bar.GetColorsRect().top, RE_CPaletteBar::kTopMargin + 5 * (RE_CPaletteBar::kButtonHeight - 1) + 1 + 4);
  auto centre = [&](int column, int row) {
    return CPoint(grid.left + column * grid.Width() / 4 + 2, grid.top + row * grid.Height() / 4 + 2);
  };
  struct Case {
    int column, row;
    COLORREF color;
  } cases[] = {
      {0, 0, RGB(0, 0, 0)},       {0, 1, RGB(0, 0, 128)},     {0, 3, RGB(0, 128, 128)},
      {1, 0, RGB(128, 0, 0)},     {2, 0, RGB(192, 192, 192)}, {3, 0, RGB(255, 0, 0)},
      {3, 2, RGB(255, 255, 0)},   {3, 3, RGB(255, 255, 255)}, {2, 2, RGB(0, 255, 0)},
  };
  for (const Case& c : cases) {
    const int cell = bar.HitColorCell(centre(c.column, c.row));
    ASSERT_GE(cell, 0);
    EXPECT_EQ(bar.GetCellColor(cell), c.color) << "column " << c.column << " row " << c.row;
  }
  EXPECT_EQ(bar.HitColorCell(CPoint(grid.left - 1, grid.top)), -1);
  EXPECT_EQ(bar.HitColorCell(CPoint(grid.left, grid.bottom)), -1);

  // Two colours for depth 1 (one column), eight for depth 3 (two columns of four).
  bar.SetColorMode(1);
  EXPECT_EQ(bar.GetColorCount(), 2);
  EXPECT_EQ(bar.GetCellColor(bar.HitColorCell(CPoint(grid.left + 1, grid.bottom - 2))), RGB(255, 255, 255));
  bar.SetColorMode(3);
  EXPECT_EQ(bar.GetColorCount(), 8);
  EXPECT_EQ(bar.GetCellColor(bar.HitColorCell(CPoint(grid.right - 2, grid.top + 1))), RGB(255, 0, 0));
}

TEST(GraphicsPalette, TheColoursAreaShowsTheScreenColoursOnlyForIconsAndCursors) {
  const UINT tools[3] = {38010, 38001, 38009};
  GE_CPaletteBar bitmap(nullptr, FALSE, 4), icon(nullptr, TRUE, 4);
  bitmap.SetButtons(tools, 3, 3);
  icon.SetButtons(tools, 3, 3);
  const CRect area = bitmap.GetColorsRect();
  const int step = (area.Width() - 6) / 4 + 2;
  const int expectBitmap[4] = {-1, 0, 1, -1}, expectIcon[4] = {0, 1, 2, 3};
  for (int i = 0; i < 4; ++i) {
    const CPoint p(area.left + i * step + 3, area.top + 4);
    EXPECT_EQ(bitmap.HitColorsArea(p), expectBitmap[i]) << i;
    EXPECT_EQ(icon.HitColorsArea(p), expectIcon[i]) << i;
  }
}

}  // namespace
