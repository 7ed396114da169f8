// Placement of the document windows: the free area beside the main window, Cascade and Tile.
#include <gtest/gtest.h>

#include <vector>

#include "atelier/docwindows.h"

namespace {

using atelier::CascadeRects;
using atelier::ChooseFreeArea;
using atelier::TileRects;

bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

TEST(DocWindows, TheLargestBandBesideTheMainWindowIsTheFreeArea) {
  struct Case {
    RECT main;
    RECT want;
  };
  const Case cases[] = {
      // The shell's own place, (20, 12) at the top left: the band below is the largest.
      {{20, 12, 314, 144}, {5, 149, 1019, 763}},
      // Down the left edge: the band to its right.
      {{0, 0, 100, 768}, {105, 5, 1019, 763}},
      // At the bottom: the band above it.
      {{0, 600, 1024, 768}, {5, 5, 1019, 595}},
      // Along the right edge: the band to its left.
      {{900, 0, 1024, 768}, {5, 5, 895, 763}},
  };
  for (const Case& c : cases) {
    atelier::FreeArea a = ChooseFreeArea(false, c.main, 1024, 768);
    EXPECT_TRUE(Same(a.rect, c.want)) << a.rect.left << "," << a.rect.top << "," << a.rect.right << "," << a.rect.bottom;
    EXPECT_EQ(a.size, static_cast<long long>(c.want.right - c.want.left) * (c.want.bottom - c.want.top));
  }
  // Under the environment the whole screen, though the main window is there (invisible).
  atelier::FreeArea env = ChooseFreeArea(true, RECT{20, 12, 314, 144}, 1024, 768);
  EXPECT_TRUE(Same(env.rect, RECT{0, 0, 1024, 768}));
  // Two bands of one size: the first one of the order above, right, below, left wins.
  atelier::FreeArea tie = ChooseFreeArea(false, RECT{0, 300, 1024, 468}, 1024, 768);
  EXPECT_TRUE(Same(tie.rect, RECT{5, 5, 1019, 295}));
  EXPECT_EQ(atelier::CascadeStep(18, 4, 1), 20);
}

// Under the environment: below its main window and clear of its tool bars, each cutting the edge
// of its own side of the area's middle; a new window is brought inside.
TEST(DocWindows, TheEnvironmentsWindowAndToolBarsCutTheFreeArea) {
  const RECT screen{0, 0, 1024, 768};
  const RECT environment{0, 0, 1024, 90};
  struct Case {
    const char* what;
    std::vector<RECT> bars;
    RECT want;
  };
  const Case cases[] = {
      {"no bars: below the main window", {}, {0, 90, 1024, 768}},
      {"a vertical bar on the right half", {{980, 120, 1010, 700}}, {0, 90, 980, 768}},
      {"a vertical bar on the left half", {{0, 90, 40, 700}}, {40, 90, 1024, 768}},
      {"a horizontal bar at the top", {{0, 90, 600, 120}}, {0, 120, 1024, 768}},
      {"a horizontal bar at the bottom", {{100, 730, 900, 760}}, {0, 90, 1024, 730}},
      {"a bar inside the main window's band changes nothing", {{0, 40, 600, 70}}, {0, 90, 1024, 768}},
      {"bars on every side", {{980, 120, 1010, 700}, {0, 700, 900, 740}, {0, 90, 30, 600}}, {30, 90, 980, 700}},
  };
  for (const Case& c : cases) {
    RECT a = atelier::EnvironmentFreeArea(screen, environment, c.bars);
    EXPECT_TRUE(Same(a, c.want)) << c.what << ": " << a.left << "," << a.top << "," << a.right << "," << a.bottom;
  }
  const RECT area{0, 90, 980, 768};
  struct Fit {
    RECT r, want;
  };
  const Fit fits[] = {
      {{0, 0, 810, 400}, {0, 90, 810, 490}},        // moved down below the main window
      {{300, 500, 1100, 900}, {180, 368, 980, 768}},  // moved left and up into the area
      {{0, 0, 2000, 1000}, {0, 90, 980, 768}},      // narrowed to the area, then moved in
      {{21, 111, 500, 400}, {21, 111, 500, 400}},   // inside already
  };
  for (const Fit& f : fits) {
    RECT got = atelier::FitIntoArea(f.r, area);
    EXPECT_TRUE(Same(got, f.want)) << got.left << "," << got.top << "," << got.right << "," << got.bottom;
  }
}

TEST(DocWindows, CascadeSizesOneForAllAndStartsAgainAtTheAreasEdge) {
  const RECT area{0, 0, 400, 300};
  std::vector<RECT> two = CascadeRects(area, 2, 20);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_TRUE(Same(two[0], RECT{0, 0, 380, 280}));
  EXPECT_TRUE(Same(two[1], RECT{20, 20, 400, 300}));
  // Six windows: the size of four; a small area makes the edges start again.
  std::vector<RECT> six = CascadeRects(RECT{10, 10, 110, 80}, 6, 20);
  ASSERT_EQ(six.size(), 6u);
  for (const RECT& r : six) {
    EXPECT_EQ(r.right - r.left, 100 - 3 * 20);
    EXPECT_EQ(r.bottom - r.top, 70 - 3 * 20);
  }
  const LONG lefts[] = {10, 30, 50, 70, 90, 10}, tops[] = {10, 30, 50, 10, 30, 50};
  for (size_t i = 0; i < six.size(); ++i) {
    EXPECT_EQ(six[i].left, lefts[i]) << i;
    EXPECT_EQ(six[i].top, tops[i]) << i;
  }
  EXPECT_TRUE(CascadeRects(area, 0, 20).empty());
}

TEST(DocWindows, TilesFillRowsOrColumnsAndTheLastReachesTheEdge) {
  const RECT area{0, 0, 301, 300};
  // Three windows: one column of three rows, or one row of three columns.
  std::vector<RECT> h3 = TileRects(area, 3, true);
  ASSERT_EQ(h3.size(), 3u);
  EXPECT_TRUE(Same(h3[0], RECT{0, 0, 301, 100}));
  EXPECT_TRUE(Same(h3[2], RECT{0, 200, 301, 300}));
  std::vector<RECT> v3 = TileRects(area, 3, false);
  EXPECT_TRUE(Same(v3[0], RECT{0, 0, 100, 300}));
  EXPECT_TRUE(Same(v3[1], RECT{100, 0, 200, 300}));
  EXPECT_TRUE(Same(v3[2], RECT{200, 0, 300, 300}));
  // Five windows across: two columns, three rows; the fifth alone in the third row reaches the
  // right edge.
  std::vector<RECT> h5 = TileRects(area, 5, true);
  ASSERT_EQ(h5.size(), 5u);
  EXPECT_TRUE(Same(h5[1], RECT{150, 0, 300, 100}));
  EXPECT_TRUE(Same(h5[3], RECT{150, 100, 300, 200}));
  EXPECT_TRUE(Same(h5[4], RECT{0, 200, 301, 300}));
  // Five windows down: two rows, three columns, filled column by column; the last reaches the
  // bottom.
  std::vector<RECT> v5 = TileRects(RECT{0, 0, 300, 301}, 5, false);
  EXPECT_TRUE(Same(v5[1], RECT{0, 150, 100, 300}));
  EXPECT_TRUE(Same(v5[4], RECT{200, 0, 300, 301}));
  // Four windows: two by two.
  std::vector<RECT> h4 = TileRects(RECT{0, 0, 200, 200}, 4, true);
  EXPECT_TRUE(Same(h4[3], RECT{100, 100, 200, 200}));
}

TEST(DocWindows, NewWindowsTakeTheFourCascadePlacesInTurn) {
  const RECT area{5, 149, 1019, 763};
  const int d = 21;
  auto at = [&](int n) {
    return RECT{area.left + n * d, area.top + n * d, area.left + n * d + (1014 - 3 * d), area.top + n * d + (614 - 3 * d)};
  };
  atelier::CascadePlacement places;
  int windows[8] = {};
  // Five windows with the area unchanged: places 0, 1, 2, 3, 0.
  const int order[] = {0, 1, 2, 3, 0};
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Same(places.Next(&windows[i], area, d), at(order[i]))) << i;
  // The window placed last asks again: the same place, the cascade not moved on.
  EXPECT_TRUE(Same(places.Next(&windows[4], area, d), at(0)));
  EXPECT_TRUE(Same(places.Next(&windows[5], area, d), at(1)));
  // The window placed last goes at once: the next one takes its place; another's going changes nothing.
  places.Removed(&windows[2]);
  places.Removed(&windows[5]);
  EXPECT_TRUE(Same(places.Next(&windows[6], area, d), at(1)));
  EXPECT_TRUE(Same(places.Next(&windows[7], area, d), at(2)));
  // Another free area (the main window moved) starts the cascade again.
  const RECT right{319, 5, 1019, 763};
  EXPECT_TRUE(Same(places.Next(&windows[0], right, d), RECT{319, 5, 1019 - 3 * d, 763 - 3 * d}));
  EXPECT_TRUE(Same(places.Next(&windows[1], right, d), RECT{319 + d, 5 + d, 1019 - 2 * d, 763 - 2 * d}));
  // A size limit keeps the top left corner.
  EXPECT_TRUE(Same(atelier::LimitWindowSize(at(1), 810, 400), RECT{26, 170, 836, 570}));
  EXPECT_TRUE(Same(atelier::LimitWindowSize(RECT{0, 0, 100, 50}, 810, 400), RECT{0, 0, 100, 50}));
}

}  // namespace
