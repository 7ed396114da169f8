// Drawing through the public names: handles, DCs, raster operations, pens, shapes, regions and
// clipping, blits and their colour rules, flood fill, palettes.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "canvas_testutil.h"
#include "pfi/gdi_internal.h"

namespace {

using gdi_test::Canvas;
using gdi_test::kBlack;
using gdi_test::kWhite;

// Every handle stays below 0x80000000, so the sign bit is clear and it makes no difference whether
// a 32-bit copy is widened with or without sign extension. The round trip through a DWORD must
// give back the same handle for created and stock objects alike.
TEST(GdiHandles, ValuesFitIn32BitsAndAreNotKernelHandles) {
  HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
  HPEN p = CreatePen(PS_SOLID, 1, 0);
  ASSERT_NE(b, nullptr);
  for (HGDIOBJ h : {(HGDIOBJ)b, (HGDIOBJ)p, GetStockObject(WHITE_BRUSH), GetStockObject(SYSTEM_FIXED_FONT)}) {
    uintptr_t v = (uintptr_t)h;
    EXPECT_LT(v, 0x80000000u);
    EXPECT_NE(v & 0x40000000u, 0u);
    EXPECT_EQ(PF_DWORD_TO_HANDLE(HGDIOBJ, PF_HANDLE_TO_DWORD(h)), h);
  }
  EXPECT_EQ(GetObjectType(b), (DWORD)OBJ_BRUSH);
  EXPECT_EQ(GetObjectType(p), (DWORD)OBJ_PEN);
  // Counted while both the brush and the pen are alive. The refused second delete of the brush
  // must leave the count alone, so two successful deletes end at exactly two fewer.
  size_t before = pf::gdi::ObjectCount();
  EXPECT_TRUE(DeleteObject(b));
  EXPECT_FALSE(DeleteObject(b));  // a stale handle is refused
  EXPECT_EQ(GetObjectType(b), 0u);
  EXPECT_TRUE(DeleteObject(p));
  EXPECT_EQ(pf::gdi::ObjectCount(), before - 2);
  // Stock objects survive deletion.
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), (DWORD)OBJ_PEN);
}

// SelectObject hands back the object it displaces, and the caller needs that value to put the DC
// back before deleting its own object. The test also checks that a selected bitmap can be neither
// deleted nor shared with a second DC.
TEST(GdiHandles, SelectAnswersPreviousAndGetObjectDescribes) {
  Canvas c(4, 4);
  HPEN pen = CreatePen(PS_DOT, 1, RGB(10, 20, 30));
  HGDIOBJ prev = SelectObject(c.dc, pen);
  EXPECT_EQ(prev, GetStockObject(BLACK_PEN));
  // Putting the old pen back also releases the dotted one, so it can be deleted further down.
  EXPECT_EQ(SelectObject(c.dc, prev), (HGDIOBJ)pen);
  LOGPEN lp{};
  // GetObjectA answers the number of bytes it wrote, which for a pen or a bitmap is the size of
  // the whole structure.
  EXPECT_EQ(GetObjectA(pen, sizeof lp, &lp), (int)sizeof lp);
  EXPECT_EQ(lp.lopnStyle, (UINT)PS_DOT);
  EXPECT_EQ(lp.lopnColor, RGB(10, 20, 30));
  BITMAP bmp{};
  EXPECT_EQ(GetObjectA(c.bm, sizeof bmp, &bmp), (int)sizeof bmp);
  EXPECT_EQ(bmp.bmWidth, 4);
  EXPECT_EQ(bmp.bmBitsPixel, 32);
  DeleteObject(pen);
  EXPECT_FALSE(DeleteObject(c.bm));  // still selected
  // A bitmap can be selected into one DC at a time.
  HDC other = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SelectObject(other, c.bm), nullptr);
  DeleteDC(other);
}

// Covers two kinds of DC state: the save stack, then the conversion between logical and device
// coordinates. The mapping steps build on one another, because the viewport origin set for the
// anisotropic mode is still in force in MM_LOENGLISH.
TEST(GdiDc, SaveRestoreAndMapping) {
  Canvas c(8, 8);
  SetTextColor(c.dc, RGB(1, 1, 1));
  int level = SaveDC(c.dc);
  EXPECT_EQ(level, 1);
  SetTextColor(c.dc, RGB(2, 2, 2));
  SetWindowOrgEx(c.dc, 5, 5, nullptr);
  // A negative level counts back from the newest save, so -1 undoes the latest SaveDC and removes
  // it from the stack. That leaves no level 1, which is why the absolute restore below fails.
  EXPECT_TRUE(RestoreDC(c.dc, -1));
  EXPECT_EQ(GetTextColor(c.dc), RGB(1, 1, 1));
  POINT org;
  GetWindowOrgEx(c.dc, &org);
  EXPECT_EQ(org.x, 0);
  EXPECT_FALSE(RestoreDC(c.dc, 1));

  // The mode has to be set before the extents, since the fixed modes ignore SetWindowExtEx and
  // SetViewportExtEx.
  SetMapMode(c.dc, MM_ANISOTROPIC);
  SetWindowExtEx(c.dc, 10, 10, nullptr);
  SetViewportExtEx(c.dc, 40, 20, nullptr);
  SetViewportOrgEx(c.dc, 2, 3, nullptr);
  // Device = logical * viewport extent / window extent + viewport origin: x is 5 * 40 / 10 + 2 =
  // 22 and y is 5 * 20 / 10 + 3 = 13.
  POINT p{5, 5};
  LPtoDP(c.dc, &p, 1);
  EXPECT_EQ(p.x, 22);
  EXPECT_EQ(p.y, 13);
  DPtoLP(c.dc, &p, 1);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 5);
  SetMapMode(c.dc, MM_LOENGLISH);  // hundredths of an inch, y up
  p = {100, -100};
  LPtoDP(c.dc, &p, 1);
  EXPECT_EQ(p.x, 96 + 2);
  EXPECT_EQ(p.y, 96 + 3);
  EXPECT_EQ(GetDeviceCaps(c.dc, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(c.dc, HORZRES), 1024);
}

// CreateCompatibleBitmap takes its format from the bitmap currently selected into the DC. A new
// memory DC holds a monochrome one, so code that wants a colour bitmap must pass a DC that already
// draws in colour.
TEST(GdiDc, NewMemoryDcIsMonochromeUntilABitmapIsSelected) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateCompatibleBitmap(dc, 8, 8);
  BITMAP info{};
  GetObjectA(bm, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 1);
  DeleteObject(bm);
  DeleteDC(dc);
}

TEST(GdiSurface, SurfaceDcsAndCompositing) {
  // A window's DC: device (0, 0) at (10, 5) of the surface, visible only inside its region.
  pf::gdi::SurfaceRef s = pf::gdi::NewSurface(40, 30, 0xFFFFFF);
  // The visible region is given in surface coordinates, not relative to the DC's origin: it covers
  // columns 10 to 29 and rows 5 to 19.
  HRGN vis = CreateRectRgn(10, 5, 30, 20);
  HDC dc = pf::gdi::CreateSurfaceDC(s, POINT{10, 5}, vis);
  ASSERT_NE(dc, nullptr);
  // The rectangle reaches far beyond the window on all sides, so only the visible region limits
  // what is painted. The four probes below sit on either side of its edges.
  PatBlt(dc, -100, -100, 300, 300, BLACKNESS);
  EXPECT_EQ(s->row(5)[10], 0u);
  EXPECT_EQ(s->row(19)[29], 0u);
  EXPECT_EQ(s->row(4)[10], 0xFFFFFFu);
  EXPECT_EQ(s->row(5)[30], 0xFFFFFFu);
  EXPECT_EQ(GetPixel(dc, 0, 0), kBlack);
  // The clip box comes back relative to the DC's origin: 30 - 10 = 20 for the right edge and 20 -
  // 5 = 15 for the bottom.
  RECT box;
  GetClipBox(dc, &box);
  EXPECT_EQ(box.right, 20);
  EXPECT_EQ(box.bottom, 15);
  // Moved: the same drawing state, another place.
  HRGN vis2 = CreateRectRgn(0, 0, 5, 5);
  pf::gdi::SetSurfaceDCArea(dc, POINT{0, 0}, vis2);
  SetPixel(dc, 1, 1, RGB(255, 0, 0));
  EXPECT_EQ(s->row(1)[1], 0xFF0000u);
  // Compositing one surface onto another inside a region.
  pf::gdi::SurfaceRef screen = pf::gdi::NewSurface(40, 30, 0x00FF00);
  // The source rectangle is 20 pixels wide and lands at (0, 0) of the screen, but the clip ends at
  // column 15. Column 0 therefore receives the black source pixel (10, 5), while column 15 keeps
  // its green.
  RECT part{10, 5, 30, 20};
  HRGN clip = CreateRectRgn(0, 0, 15, 40);
  pf::gdi::Composite(*screen, 0, 0, *s, part, clip);
  EXPECT_EQ(screen->row(0)[0], 0u);
  EXPECT_EQ(screen->row(0)[15], 0x00FF00u);
  DeleteDC(dc);
  for (HRGN h : {vis, vis2, clip}) DeleteObject(h);
}

// Every ternary operation against its truth table, one bit pattern per plane of P, S and D.
TEST(GdiRop, EveryTernaryOperationFollowsItsTruthTable) {
  // Pixels 0..7 carry every combination of pattern, source and destination bits (index = P*4+S*2+D)
  // in the blue channel's low bit; the other bits are set the same way so all 24 are checked.
  Canvas dst(8, 1), src(8, 1);
  // The pattern is as wide as the row under test, so its column i falls on destination pixel i and
  // supplies the P bit of index i.
  HBITMAP patBm = CreateBitmap(8, 8, 1, 32, nullptr);
  HDC patDc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldPat = SelectObject(patDc, patBm);
  for (int i = 0; i < 8; ++i)
    for (int y = 0; y < 8; ++y) SetPixel(patDc, i, y, (i & 4) ? kWhite : kBlack);
  // A bitmap still selected into a DC cannot be deleted, so it is taken out here, before the DC
  // goes and long before the cleanup at the end.
  SelectObject(patDc, oldPat);
  DeleteDC(patDc);
  HBRUSH pat = CreatePatternBrush(patBm);
  SelectObject(dst.dc, pat);
  for (int i = 0; i < 8; ++i) SetPixel(src.dc, i, 0, (i & 2) ? kWhite : kBlack);
  for (int code = 0; code < 256; ++code) {
    // Each blit overwrites the destination, so the D bits are laid down afresh for every
    // operation.
    for (int i = 0; i < 8; ++i) SetPixel(dst.dc, i, 0, (i & 1) ? kWhite : kBlack);
    // The truth table occupies bits 16 to 23 of the operation code. The low word stays zero, so
    // the blit has to work from that byte alone.
    DWORD rop = (DWORD)code << 16;
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 8, 1, src.dc, 0, 0, rop));
    for (int i = 0; i < 8; ++i) {
      // Bit i of the code is the result for index i. For 0xCC, binary 11001100, bits 2, 3, 6 and 7
      // are set, which are exactly the indexes whose source bit is 1, so the operation is a plain
      // source copy.
      COLORREF want = ((code >> i) & 1) ? kWhite : kBlack;
      ASSERT_EQ(dst.at(i, 0), want) << "rop 0x" << std::hex << code << " index " << i;
    }
  }
  SelectObject(dst.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(pat);
  DeleteObject(patBm);
}

// Each mode gets its own row of four pixels, one for each combination of pen and destination bit.
TEST(GdiRop, BinaryModesOfPens) {
  // Pen bits P and destination bits D: the mode's value (1..16) less one is the table P*2+D.
  Canvas c(4, 16);
  HPEN white = CreatePen(PS_SOLID, 1, kWhite), black = CreatePen(PS_SOLID, 1, kBlack);
  for (int mode = R2_BLACK; mode <= R2_WHITE; ++mode) {
    // The row number is also the truth table. R2_COPYPEN is 13, so its row is 12, binary 1100:
    // white at indexes 2 and 3, where the pen is white, whatever the destination held.
    int y = mode - 1;
    for (int i = 0; i < 4; ++i) {
      SetROP2(c.dc, R2_COPYPEN);
      SetPixel(c.dc, i, y, (i & 1) ? kWhite : kBlack);
      SelectObject(c.dc, (i & 2) ? white : black);
      SetROP2(c.dc, mode);
      MoveToEx(c.dc, i, y, nullptr);
      // The end point is left out, so this line touches pixel i only and the neighbouring
      // combinations stay intact.
      LineTo(c.dc, i + 1, y);
    }
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(c.at(i, y), (((mode - 1) >> i) & 1) ? kWhite : kBlack) << "mode " << mode << " index " << i;
  }
  SelectObject(c.dc, GetStockObject(BLACK_PEN));
  DeleteObject(white);
  DeleteObject(black);
}

// XOR drawing undoes itself only if the second pass touches each pixel exactly as often as the
// first. The second half checks the dash pattern pixel by pixel, first with untouched gaps and
// then with filled ones.
TEST(GdiLines, XorTwiceRestoresAndStylesLeaveGaps) {
  Canvas c(64, 64);
  HBRUSH red = CreateSolidBrush(RGB(200, 30, 40));
  RECT all{0, 0, 64, 64};
  FillRect(c.dc, &all, red);
  auto before = c.dump(64, 64);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
  SelectObject(c.dc, pen);
  SetROP2(c.dc, R2_XORPEN);
  for (int pass = 0; pass < 2; ++pass) {
    // With a white brush the rectangle's interior is XORed as well as its outline. The null brush
    // selected further down leaves the ellipse as an outline only.
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    MoveToEx(c.dc, 3, 5, nullptr);
    LineTo(c.dc, 60, 41);
    LineTo(c.dc, 10, 60);
    Rectangle(c.dc, 8, 8, 30, 20);
    SelectObject(c.dc, GetStockObject(NULL_BRUSH));
    Ellipse(c.dc, 20, 20, 50, 44);
    DrawFocusRect(c.dc, &all);
    if (pass == 0) {
      // Without this check, figures that drew nothing at all would also pass the comparison after
      // the loop.
      EXPECT_NE(c.dump(64, 64), before);
    }
  }
  EXPECT_EQ(c.dump(64, 64), before);
  SelectObject(c.dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);

  // A dotted pen: three on, three off, the gaps in the background colour when opaque.
  SetROP2(c.dc, R2_COPYPEN);
  PatBlt(c.dc, 0, 0, 64, 64, WHITENESS);
  HPEN dot = CreatePen(PS_DOT, 1, kBlack);
  SelectObject(c.dc, dot);
  // In transparent mode the gaps leave the surface as it was, so the white expected there comes
  // from the WHITENESS fill.
  SetBkMode(c.dc, TRANSPARENT);
  MoveToEx(c.dc, 0, 0, nullptr);
  LineTo(c.dc, 12, 0);
  std::vector<COLORREF> row;
  // Thirteen pixels are read for a line of twelve. Pixel 12 would begin the next dash, so finding
  // it white proves that the end point was left out.
  for (int x = 0; x < 13; ++x) row.push_back(c.at(x, 0));
  std::vector<COLORREF> want{kBlack, kBlack, kBlack, kWhite, kWhite, kWhite, kBlack,
                             kBlack, kBlack, kWhite, kWhite, kWhite, kWhite};
  EXPECT_EQ(row, want);  // the end point is not drawn
  SetBkMode(c.dc, OPAQUE);
  SetBkColor(c.dc, RGB(0, 0, 255));
  MoveToEx(c.dc, 0, 1, nullptr);
  LineTo(c.dc, 12, 1);
  // Pixel 3 is the first of the first gap, now painted in the background colour.
  EXPECT_EQ(c.at(3, 1), RGB(0, 0, 255));
  SelectObject(c.dc, GetStockObject(BLACK_PEN));
  DeleteObject(dot);
  DeleteObject(red);
}

// The figures share one canvas, which is wiped to white between them so that each count or probe
// sees a single shape.
TEST(GdiShapes, ExclusiveRightAndBottomEdgesAndInsideFrame) {
  Canvas c(20, 20);
  SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
  Rectangle(c.dc, 2, 3, 7, 9);
  // Columns 2 to 6 and rows 3 to 8 are covered, 5 by 6 pixels, because the right and bottom
  // coordinates are exclusive.
  EXPECT_EQ(c.count(20, 20, kBlack), 5 * 6);
  EXPECT_EQ(c.at(6, 8), kBlack);
  EXPECT_EQ(c.at(7, 8), kWhite);
  // With the null pen the figure loses its right column and bottom row.
  PatBlt(c.dc, 0, 0, 20, 20, WHITENESS);
  SelectObject(c.dc, GetStockObject(NULL_PEN));
  Rectangle(c.dc, 2, 3, 7, 9);
  EXPECT_EQ(c.count(20, 20, kBlack), 4 * 5);
  // A wide inside-frame pen stays within the rectangle.
  PatBlt(c.dc, 0, 0, 20, 20, WHITENESS);
  HPEN wide = CreatePen(PS_INSIDEFRAME, 3, RGB(255, 0, 0));
  SelectObject(c.dc, wide);
  SelectObject(c.dc, GetStockObject(NULL_BRUSH));
  Rectangle(c.dc, 4, 4, 16, 16);
  EXPECT_EQ(c.at(4, 4), RGB(255, 0, 0));
  // The frame is three pixels thick and grows inwards from column 4, so it fills columns 4 to 6
  // and the interior begins at 7. A pen centred on the edge would have spilled into column 3.
  EXPECT_EQ(c.at(6, 10), RGB(255, 0, 0));
  EXPECT_EQ(c.at(7, 10), kWhite);
  EXPECT_EQ(c.at(3, 10), kWhite);
  EXPECT_EQ(c.at(16, 10), kWhite);
  SelectObject(c.dc, GetStockObject(BLACK_PEN));
  DeleteObject(wide);
  // Ellipse and round rectangle keep to their box and are symmetric.
  PatBlt(c.dc, 0, 0, 20, 20, WHITENESS);
  SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
  Ellipse(c.dc, 0, 0, 20, 20);
  EXPECT_EQ(c.at(10, 0), kBlack);
  EXPECT_EQ(c.at(0, 0), kWhite);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      // This compares each pixel with the one diametrically opposite, so it checks a half turn
      // about the centre of the box rather than left and right mirroring.
      ASSERT_EQ(c.at(x, y), c.at(19 - x, 19 - y));
    }
  PatBlt(c.dc, 0, 0, 20, 20, WHITENESS);
  RoundRect(c.dc, 0, 0, 20, 20, 6, 6);
  EXPECT_EQ(c.at(0, 0), kWhite);
  EXPECT_EQ(c.at(0, 10), kBlack);
  EXPECT_EQ(c.at(19, 19), kWhite);
  EXPECT_EQ(c.at(19, 10), kBlack);
}

// Coordinates around a billion force the drawing code to cut figures down to the surface before
// walking pixels. No time is asserted; a loop over the full extent would show up as a test that
// hardly finishes.
TEST(GdiShapes, HugeFiguresAndBitmapsStayCheap) {
  Canvas c(16, 16);
  SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
  // The box is 2,000,000,000 units wide, which still fits a signed 32-bit int, but squaring such a
  // size or doubling it does not.
  EXPECT_TRUE(Ellipse(c.dc, -1000000000, -1000000000, 1000000000, 1000000000));
  EXPECT_EQ(c.at(8, 8), kBlack);
  EXPECT_TRUE(RoundRect(c.dc, -1000000000, 0, 1000000000, 1000000000, 900000000, 900000000));
  POINT tri[3] = {{-1000000000, -1000000000}, {1000000000, 0}, {0, 1000000000}};
  EXPECT_TRUE(Polygon(c.dc, tri, 3));
  Canvas small(2, 2);
  // Destination pixel (8, 8) lies just past the middle of the stretched image and so maps to
  // source pixel (1, 1). Its white replaces the black left by the ellipse.
  EXPECT_TRUE(StretchBlt(c.dc, -1000000000, -1000000000, 2000000000, 2000000000, small.dc, 0, 0, 2, 2, SRCCOPY));
  EXPECT_EQ(c.at(8, 8), kWhite);
  // 100000 * 100000 pixels of 4 bytes come to 40,000,000,000 bytes, beyond 32 bits. The size must
  // be refused with a null handle, not wrapped round to a small allocation.
  EXPECT_EQ(CreateBitmap(100000, 100000, 1, 32, nullptr), nullptr);
  // A line from far outside crosses the picture on the same pixels as one walked from its start.
  PatBlt(c.dc, 0, 0, 16, 16, WHITENESS);
  // Both end points satisfy y = x + 10, as do those of the short line below, so the two must cover
  // the same pixels, starting at (0, 10).
  MoveToEx(c.dc, -1000000000, -999999990, nullptr);
  LineTo(c.dc, 1000000000, 1000000010);
  std::vector<COLORREF> distant = c.dump(16, 16);
  PatBlt(c.dc, 0, 0, 16, 16, WHITENESS);
  MoveToEx(c.dc, -16, -6, nullptr);
  LineTo(c.dc, 32, 42);
  EXPECT_EQ(distant, c.dump(16, 16));
  EXPECT_EQ(c.at(0, 10), kBlack);
  SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
}

// Each step paints over the result of the one before, so the counts depend on the order of the
// calls.
TEST(GdiShapes, FillsFrameInvertAndEdge) {
  Canvas c(10, 10);
  RECT r{1, 1, 5, 5};
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(c.dc, &r, blue);
  EXPECT_EQ(c.count(10, 10, RGB(0, 0, 255)), 16);
  FrameRect(c.dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
  // The frame is one pixel wide and lies inside the rectangle: a 4 by 4 square has 12 border
  // pixels, and the inner 2 by 2 stays blue.
  EXPECT_EQ(c.count(10, 10, kBlack), 12);
  InvertRect(c.dc, &r);
  EXPECT_EQ(c.count(10, 10, kWhite), 100 - 4);  // black became white, blue became yellow
  EXPECT_EQ(c.at(2, 2), RGB(255, 255, 0));
  // A system colour index + 1 stands for its brush.
  RECT all{0, 0, 10, 10};
  // The added one keeps system colour index 0 from looking like a null brush handle.
  FillRect(c.dc, &all, (HBRUSH)(COLOR_BTNFACE + 1));
  EXPECT_EQ(c.at(9, 9), GetSysColor(COLOR_BTNFACE));
  RECT e{0, 0, 10, 10};
  // BF_ADJUST shrinks the rectangle by the width of the edge, so left moves from 0 to 2. The
  // raised edge has two rings, each with a light left side and a dark right side, probed in
  // columns 0 and 1 and in columns 9 and 8.
  DrawEdge(c.dc, &e, EDGE_RAISED, BF_RECT | BF_ADJUST);
  EXPECT_EQ(e.left, 2);
  EXPECT_EQ(c.at(0, 5), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(c.at(1, 5), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(c.at(9, 5), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(c.at(8, 5), GetSysColor(COLOR_BTNSHADOW));
  DeleteObject(blue);
}

TEST(GdiRegions, CombineModesAndQueries) {
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), d = CreateRectRgn(0, 0, 0, 0);
  // The three probe points tell the modes apart: (7, 7) lies in both squares, (2, 2) only in the
  // first and (12, 12) only in the second. The kind is the value CombineRgn returns.
  struct Case {
    int mode, kind;
    RECT box;
    bool in77, in22, in1212;
  } cases[] = {
      {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, true, false, false},
      {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, true, true, true},
      {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, false, true, true},
      {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, false, true, false},
      {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, true, true, false},
  };
  // The same destination region is reused throughout. It had to exist beforehand, which is why it
  // was created empty, and each combination replaces its old contents.
  for (const Case& k : cases) {
    EXPECT_EQ(CombineRgn(d, a, b, k.mode), k.kind) << k.mode;
    RECT box;
    GetRgnBox(d, &box);
    EXPECT_TRUE(EqualRect(&box, &k.box)) << k.mode;
    EXPECT_EQ(!!PtInRegion(d, 7, 7), k.in77) << k.mode;
    EXPECT_EQ(!!PtInRegion(d, 2, 2), k.in22) << k.mode;
    EXPECT_EQ(!!PtInRegion(d, 12, 12), k.in1212) << k.mode;
  }
  // Pieces that make up a rectangle again are one rectangle: regions are canonical.
  HRGN left = CreateRectRgn(0, 0, 5, 10), right = CreateRectRgn(5, 0, 10, 10);
  EXPECT_EQ(CombineRgn(d, left, right, RGN_OR), SIMPLEREGION);
  EXPECT_TRUE(EqualRgn(d, a));
  EXPECT_EQ(OffsetRgn(d, 3, 4), SIMPLEREGION);
  // After the offset the region spans columns 3 to 12 and rows 4 to 13, so this rectangle shares
  // just the pixel (12, 13) with it. Partial overlap is enough for RectInRegion.
  RECT q{12, 13, 14, 14};
  EXPECT_TRUE(RectInRegion(d, &q));
  // An empty result is still a success: NULLREGION is a different value from ERROR.
  EXPECT_EQ(CombineRgn(d, a, a, RGN_DIFF), NULLREGION);
  for (HRGN h : {a, b, d, left, right}) DeleteObject(h);
}

TEST(GdiRegions, ClippingWithCombinedRegions) {
  Canvas c(20, 20);
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), x = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(x, a, b, RGN_XOR);
  SelectClipRgn(c.dc, x);
  ExcludeClipRect(c.dc, 0, 0, 2, 2);
  RECT box;
  EXPECT_EQ(GetClipBox(c.dc, &box), COMPLEXREGION);
  EXPECT_EQ(box.right, 15);
  PatBlt(c.dc, 0, 0, 20, 20, BLACKNESS);
  for (int y = 0; y < 20; ++y)
    for (int xx = 0; xx < 20; ++xx) {
      // SelectClipRgn works from a copy, so the later exclusion changed the DC's clip but not the
      // region x. The excluded corner has to be subtracted by hand here.
      bool in = (PtInRegion(x, xx, y) && !(xx < 2 && y < 2));
      ASSERT_EQ(c.at(xx, y) == kBlack, in) << xx << "," << y;
    }
  // The clip follows the window origin: IntersectClipRect takes logical coordinates.
  SelectClipRgn(c.dc, nullptr);
  PatBlt(c.dc, 0, 0, 20, 20, WHITENESS);
  // With the window origin at (-5, -5), logical (0, 0) is device (5, 5). The intersection below
  // therefore leaves a 2 by 2 clip at device (5, 5), which stays there once the origin is reset.
  SetWindowOrgEx(c.dc, -5, -5, nullptr);
  IntersectClipRect(c.dc, 0, 0, 2, 2);
  SetWindowOrgEx(c.dc, 0, 0, nullptr);
  PatBlt(c.dc, 0, 0, 20, 20, BLACKNESS);
  EXPECT_EQ(c.count(20, 20, kBlack), 4);
  EXPECT_EQ(c.at(5, 5), kBlack);
  for (HRGN h : {a, b, x}) DeleteObject(h);
}

// OffsetClipRgn moves the clip by a logical offset: in every mapping mode the clip box read back
// in logical units moves by exactly that offset, whichever way y grows.
TEST(GdiRegions, OffsetClipMovesByTheLogicalOffsetInEveryMappingMode) {
  // The offsets are in logical units and are chosen to come to whole pixels, so rounding cannot
  // blur the comparison: 25 units of MM_LOENGLISH and 360 of MM_TWIPS are both 24 pixels.
  struct Case {
    int mode;
    int dx, dy;
  };
  // 96 device pixels per inch: 100 units of MM_LOENGLISH and 1440 of MM_TWIPS are one inch.
  const Case cases[] = {{MM_TEXT, 3, 4}, {MM_TEXT, -2, -5}, {MM_LOENGLISH, 25, 50}, {MM_LOENGLISH, -25, -50},
                        {MM_TWIPS, 360, 720}, {MM_TWIPS, -360, 360}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    Canvas c(400, 400);
    HRGN r = CreateRectRgn(100, 100, 200, 200);  // device units
    SelectClipRgn(c.dc, r);
    DeleteObject(r);
    SetMapMode(c.dc, k.mode);
    // In these modes y grows upwards, so the logical origin goes to the bottom row and the canvas
    // gets positive coordinates.
    if (k.mode != MM_TEXT) SetViewportOrgEx(c.dc, 0, 399, nullptr);
    RECT before, after;
    GetClipBox(c.dc, &before);
    EXPECT_NE(OffsetClipRgn(c.dc, k.dx, k.dy), ERROR);
    GetClipBox(c.dc, &after);
    EXPECT_EQ(after.left - before.left, k.dx);
    EXPECT_EQ(after.right - before.right, k.dx);
    EXPECT_EQ(after.top - before.top, k.dy);
    EXPECT_EQ(after.bottom - before.bottom, k.dy);
  }
  // Upwards in MM_LOENGLISH is up the surface: a quarter inch (24 pixels) above where it was.
  Canvas c(400, 400);
  HRGN r = CreateRectRgn(100, 100, 200, 200);
  SelectClipRgn(c.dc, r);
  DeleteObject(r);
  SetMapMode(c.dc, MM_LOENGLISH);
  // 25 hundredths of an inch at 96 pixels per inch is 24 pixels, so device rows 100 to 199 become
  // 76 to 175.
  OffsetClipRgn(c.dc, 0, 25);
  // Back to pixel units before painting, because in MM_LOENGLISH a positive height would extend
  // upwards, off the surface.
  SetMapMode(c.dc, MM_TEXT);
  PatBlt(c.dc, 0, 0, 400, 400, BLACKNESS);
  SelectClipRgn(c.dc, nullptr);
  EXPECT_EQ(c.at(150, 76), kBlack);
  EXPECT_EQ(c.at(150, 75), kWhite);
  EXPECT_EQ(c.at(150, 175), kBlack);
  EXPECT_EQ(c.at(150, 176), kWhite);
}

TEST(GdiBlit, MonochromeAndColourFollowTextAndBackground) {
  Canvas mono(4, 1, 1), colour(4, 1);
  SetPixel(mono.dc, 0, 0, kBlack);
  SetPixel(mono.dc, 1, 0, kWhite);
  // Monochrome to colour: black bits take the text colour, white bits the background colour.
  SetTextColor(colour.dc, RGB(255, 0, 0));
  SetBkColor(colour.dc, RGB(0, 0, 255));
  // Only two pixels are copied, so pixels 2 and 3 of the colour canvas stay free for the opposite
  // conversion.
  BitBlt(colour.dc, 0, 0, 2, 1, mono.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(colour.at(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(colour.at(1, 0), RGB(0, 0, 255));
  // Colour to monochrome: the source's background colour becomes white, everything else black.
  SetPixel(colour.dc, 2, 0, RGB(9, 9, 9));
  SetBkColor(colour.dc, RGB(0, 0, 255));
  BitBlt(mono.dc, 0, 0, 4, 1, colour.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(mono.at(0, 0), kBlack);
  EXPECT_EQ(mono.at(1, 0), kWhite);
  EXPECT_EQ(mono.at(2, 0), kBlack);
  EXPECT_EQ(mono.at(3, 0), kBlack);  // white is not the background colour here
  // Colours drawn on a monochrome bitmap are black or white.
  EXPECT_EQ(SetPixel(mono.dc, 3, 0, RGB(250, 240, 230)), kWhite);
}

TEST(GdiBlit, NamedOperationsAndStretching) {
  Canvas a(4, 4), b(8, 8);
  SetPixel(a.dc, 0, 0, RGB(0x0f, 0xf0, 0x33));
  SetPixel(b.dc, 0, 0, RGB(0xff, 0x0f, 0x00));
  // Expected values work channel by channel on source 0f, f0, 33 and destination ff, 0f, 00.
  // SRCINVERT, for example, gives 0f ^ ff = f0, f0 ^ 0f = ff and 33 ^ 00 = 33.
  struct Case {
    DWORD rop;
    COLORREF want;
  } cases[] = {
      {SRCCOPY, RGB(0x0f, 0xf0, 0x33)},
      {SRCINVERT, RGB(0xf0, 0xff, 0x33)},
      {SRCAND, RGB(0x0f, 0x00, 0x00)},
      {SRCPAINT, RGB(0xff, 0xff, 0x33)},
      {NOTSRCCOPY, RGB(0xf0, 0x0f, 0xcc)},
  };
  for (const Case& k : cases) {
    SetPixel(b.dc, 0, 0, RGB(0xff, 0x0f, 0x00));
    BitBlt(b.dc, 0, 0, 1, 1, a.dc, 0, 0, k.rop);
    EXPECT_EQ(b.at(0, 0), k.want) << std::hex << k.rop;
  }
  // Doubling and halving.
  PatBlt(a.dc, 0, 0, 4, 4, WHITENESS);
  SetPixel(a.dc, 1, 2, kBlack);
  PatBlt(b.dc, 0, 0, 8, 8, WHITENESS);
  // Source pixel (1, 2) becomes the 2 by 2 block at columns 2 and 3, rows 4 and 5. Shrinking that
  // solid block again must give back the single pixel.
  StretchBlt(b.dc, 0, 0, 8, 8, a.dc, 0, 0, 4, 4, SRCCOPY);
  EXPECT_EQ(b.count(8, 8, kBlack), 4);
  EXPECT_EQ(b.at(2, 4), kBlack);
  EXPECT_EQ(b.at(3, 5), kBlack);
  PatBlt(a.dc, 0, 0, 4, 4, WHITENESS);
  StretchBlt(a.dc, 0, 0, 4, 4, b.dc, 0, 0, 8, 8, SRCCOPY);
  EXPECT_EQ(a.at(1, 2), kBlack);
  EXPECT_EQ(a.count(4, 4, kBlack), 1);
  // Overlapping copy within one bitmap.
  PatBlt(b.dc, 0, 0, 8, 8, WHITENESS);
  SetPixel(b.dc, 0, 0, kBlack);
  SetPixel(b.dc, 1, 0, RGB(1, 2, 3));
  // The row moves one pixel to the right over itself. A plain left to right copy would overwrite
  // pixel 1 before reading it and smear black along the row.
  BitBlt(b.dc, 1, 0, 7, 1, b.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(b.at(1, 0), kBlack);
  EXPECT_EQ(b.at(2, 0), RGB(1, 2, 3));
  // The drag rectangle's operation 0x220326 (destination AND NOT source).
  SetPixel(a.dc, 0, 0, RGB(0xff, 0xff, 0xff));
  SetPixel(b.dc, 0, 0, RGB(0x0f, 0x0f, 0x0f));
  // Table 0x22 has bits 1 and 5 set, the indexes where the destination bit is 1 and the source bit
  // 0. Here ff & ~0f gives f0.
  BitBlt(a.dc, 0, 0, 1, 1, b.dc, 0, 0, 0x00220326);
  EXPECT_EQ(a.at(0, 0), RGB(0xf0, 0xf0, 0xf0));
}

TEST(GdiBlit, PatBltWithPatternAndHatch) {
  Canvas c(16, 16);
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(255, 0, 0));
  SelectObject(c.dc, hatch);
  SetBkColor(c.dc, RGB(0, 255, 0));
  PatBlt(c.dc, 0, 0, 16, 16, PATCOPY);
  // The hatch repeats every 8 pixels. One line across and one down share a pixel, so a tile has 8
  // + 7 = 15 red pixels and the four tiles have 60.
  EXPECT_EQ(c.count(16, 16, RGB(255, 0, 0)), 2 * (8 + 7) * 2);
  EXPECT_EQ(c.count(16, 16, RGB(0, 255, 0)), 256 - 60);
  // The same brush, alignment and background colour produce the same pattern again, so XOR turns
  // every pixel to zero.
  PatBlt(c.dc, 0, 0, 16, 16, PATINVERT);
  EXPECT_EQ(c.count(16, 16, kBlack), 256);
  SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(hatch);
}

TEST(GdiFill, FloodFillSurfaceAndBorder) {
  Canvas c(12, 12);
  SelectObject(c.dc, GetStockObject(NULL_BRUSH));
  Rectangle(c.dc, 2, 2, 10, 10);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  SelectObject(c.dc, red);
  // Surface mode spreads across pixels of the given colour. The outline is 8 by 8, which leaves a
  // 6 by 6 interior of 36 pixels.
  EXPECT_TRUE(ExtFloodFill(c.dc, 5, 5, kWhite, FLOODFILLSURFACE));
  EXPECT_EQ(c.count(12, 12, RGB(255, 0, 0)), 36);
  EXPECT_FALSE(ExtFloodFill(c.dc, 5, 5, kWhite, FLOODFILLSURFACE));  // not of that colour any more
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  SelectObject(c.dc, blue);
  // Here the colour names the border to stop at, not the area to replace. The fill starts outside
  // and the closed black outline keeps it from the 64 pixels of the rectangle.
  EXPECT_TRUE(FloodFill(c.dc, 0, 0, kBlack));
  EXPECT_EQ(c.count(12, 12, RGB(0, 0, 255)), 144 - 64);
  SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(red);
  DeleteObject(blue);
}

TEST(GdiPalette, EntriesNearestAndIndexColours) {
  // LOGPALETTE ends in an array declared with one entry. This struct has the same layout with room
  // for three, so the cast below passes them all.
  struct {
    WORD ver, n;
    PALETTEENTRY e[3];
  } lp{0x300, 3, {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}}};
  HPALETTE pal = CreatePalette((LOGPALETTE*)&lp);
  ASSERT_NE(pal, nullptr);
  EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(10, 200, 30)), 1u);
  PALETTEENTRY e{9, 8, 7, 0};
  EXPECT_EQ(SetPaletteEntries(pal, 2, 1, &e), 1u);
  PALETTEENTRY back[3];
  EXPECT_EQ(GetPaletteEntries(pal, 0, 3, back), 3u);
  EXPECT_EQ(back[2].peRed, 9);
  WORD count = 0;
  // For a palette GetObjectA yields only the number of entries, as a 16-bit value, hence the
  // answer 2.
  EXPECT_EQ(GetObjectA(pal, sizeof count, &count), 2);
  EXPECT_EQ(count, 3);
  Canvas c(2, 2);
  HPALETTE old = SelectPalette(c.dc, pal, FALSE);
  EXPECT_EQ(old, GetStockObject(DEFAULT_PALETTE));
  RealizePalette(c.dc);
  // PALETTEINDEX is looked up in the palette selected into the DC, where entry 1 is green.
  SetPixel(c.dc, 0, 0, PALETTEINDEX(1));
  EXPECT_EQ(c.at(0, 0), RGB(0, 255, 0));
  EXPECT_EQ(GetNearestColor(c.dc, PALETTERGB(1, 2, 3)), RGB(1, 2, 3));
  // The previous palette goes back first, so the DC no longer holds this one when it is deleted.
  SelectPalette(c.dc, old, FALSE);
  EXPECT_TRUE(ResizePalette(pal, 5));
  // With a null buffer GetPaletteEntries copies nothing and answers the total number of entries.
  EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 5u);
  DeleteObject(pal);
}

}  // namespace
