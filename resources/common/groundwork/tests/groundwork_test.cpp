// The editor framework's palette: its size, button rectangles and hit test, where it goes first,
// which palette shows; and the server item's extent.
#include <gtest/gtest.h>

#include "groundwork/groundwork.h"

namespace {

TEST(PaletteBar, RowsSizeAndButtonRectangles) {
  const UINT ids[15] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  RE_CPaletteBar three, two;
  three.SetButtons(ids, 15, 3);
  two.SetButtons(ids, 15, 2);
  EXPECT_EQ(three.GetRows(15), 5);
  EXPECT_EQ(two.GetRows(15), 8);
  // Neighbouring buttons share their one-pixel border.
  EXPECT_EQ(three.CalcSize(15), CSize(3 + 3 + 3 * 22 + 1, 11 + 3 + 5 * 21 + 1));
  EXPECT_EQ(three.GetItemRect(0), CRect(3, 11, 26, 33));
  EXPECT_EQ(three.GetItemRect(4), CRect(25, 32, 48, 54));
  EXPECT_EQ(two.GetItemRect(14), CRect(3, 158, 26, 180));
}

TEST(PaletteBar, HitTestFindsTheButtonUnderThePoint) {
  const UINT ids[14] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  RE_CPaletteBar bar;
  bar.SetButtons(ids, 14, 3);  // 5 rows, the last with two buttons
  struct Case {
    int x, y, index;
  } cases[] = {
      {3, 11, 0},    {2, 11, -1},  {3, 10, -1},  {24, 11, 0},  {25, 11, 1},  {69, 11, 2},
      {70, 11, -1},  {3, 32, 3},   {30, 95, 13}, {47, 95, -1}, {3, 121, -1}, {69, 32, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(bar.HitTest(c.x, c.y), c.index) << c.x << "," << c.y;
}

TEST(PaletteBar, FirstPlacementBesideTheMainViewInsideTheScreen) {
  const CSize screen(1024, 768), size(72, 130);
  struct Case {
    CRect view;
    CPoint at;
  } cases[] = {
      {CRect(100, 100, 400, 300), CPoint(425, 115)},
      {CRect(600, 700, 980, 760), CPoint(1024 - 10 - 72, 768 - 10 - 130)},
      {CRect(-500, -200, -120, 100), CPoint(0, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(RE_CPaletteBar::FirstPlacement(c.view, size, screen), c.at);
}

TEST(PaletteBar, OnlyThePlacedCurrentPaletteShows) {
  const UINT ids[2] = {1, 2};
  RE_CPaletteBar a, b;
  ASSERT_TRUE(a.Create(nullptr, 10, 10));
  ASSERT_TRUE(b.Create(nullptr, 50, 10));
  a.SetButtons(ids, 2, 2);
  b.SetButtons(ids, 2, 2);
  RE_CPaletteBar::MakeCurrent(&a);  // never placed: stays hidden
  EXPECT_FALSE(a.IsWindowVisible());
  a.ShowPaletteWindow(TRUE);
  b.ShowPaletteWindow(FALSE);
  RE_CPaletteBar::MakeCurrent(&b);
  EXPECT_FALSE(a.IsWindowVisible());
  EXPECT_TRUE(b.IsWindowVisible());
  RE_CPaletteBar::MakeCurrent(&a);
  EXPECT_TRUE(a.IsWindowVisible());
  EXPECT_FALSE(b.IsWindowVisible());
  RE_CPaletteBar::HideAll();
  EXPECT_FALSE(a.IsWindowVisible());
  EXPECT_EQ(RE_CPaletteBar::GetCurrent(), nullptr);
}

TEST(ServerItem, TheExtentIs3000SquareForEveryAspect) {
  RE_CServerItem item(nullptr);
  for (DWORD aspect : {DVASPECT_CONTENT, DVASPECT_ICON, DVASPECT_THUMBNAIL}) {
    CSize size;
    EXPECT_TRUE(item.OnGetExtent(aspect, size));
    EXPECT_EQ(size, CSize(3000, 3000));
  }
}

}  // namespace
