// Tests of image lists: images added and removed, refusals, draw styles, icons and drag images.
#include "commctl1_fixture.h"

namespace {

// A strip of `n` solid squares of the given colours, with `maskColor` in its top-left pixel.
HBITMAP Strip(int size, const std::vector<COLORREF>& colors, COLORREF corner) {
  HDC screen = GetDC(nullptr);
  HBITMAP bm = CreateCompatibleBitmap(screen, size * static_cast<int>(colors.size()), size);
  ReleaseDC(nullptr, screen);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  for (size_t i = 0; i < colors.size(); ++i) {
    HBRUSH b = CreateSolidBrush(colors[i]);
    RECT r{static_cast<int>(i) * size, 0, static_cast<int>(i + 1) * size, size};
    FillRect(dc, &r, b);
    DeleteObject(b);
    // Each square gets the corner pixel, so each image cut from the strip has one.
    SetPixel(dc, static_cast<int>(i) * size, 0, corner);
  }
  // Deselected before it is returned: the image list selects the bitmap into a DC of its own, and
  // a bitmap can be in one DC at a time.
  SelectObject(dc, old);
  DeleteDC(dc);
  return bm;
}

// A one-coloured bitmap to draw on, kept selected in its DC for the object's lifetime so that
// tests can read pixels back. The destructor deselects the bitmap before deleting it.
struct Canvas {
  Canvas(int w, int h, COLORREF fill) {
    HDC screen = GetDC(nullptr);
    bm = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bm);
    HBRUSH b = CreateSolidBrush(fill);
    RECT r{0, 0, w, h};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
  HBITMAP bm;
  HDC dc;
  HGDIOBJ old;
};

const COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kPink = RGB(255, 0, 255), kGrey = RGB(80, 80, 80);

// Takes one list through its life: two strips of 3 squares land at 0 and 3 and make 6, removing
// one leaves 5, and index 9 is out of range.
TEST(ImageList, AddCountRemoveAndSizes) {
  HIMAGELIST il = ImageList_Create(8, 8, ILC_COLOR24 | ILC_MASK, 2, 2);
  ASSERT_TRUE(il);
  HBITMAP bm = Strip(8, {kRed, kBlue, kRed}, kRed);
  EXPECT_EQ(ImageList_Add(il, bm, nullptr), 0);
  EXPECT_EQ(ImageList_AddMasked(il, bm, kPink), 3);
  EXPECT_EQ(ImageList_GetImageCount(il), 6);
  EXPECT_TRUE(ImageList_Remove(il, 1));
  EXPECT_EQ(ImageList_GetImageCount(il), 5);
  EXPECT_FALSE(ImageList_Remove(il, 9));
  int cx = 0, cy = 0;
  EXPECT_TRUE(ImageList_GetIconSize(il, &cx, &cy));
  EXPECT_EQ(cx, 8);
  EXPECT_TRUE(ImageList_SetIconSize(il, 16, 16));  // a new size empties the list
  EXPECT_EQ(ImageList_GetImageCount(il), 0);
  EXPECT_TRUE(ImageList_SetImageCount(il, 3));
  EXPECT_EQ(ImageList_GetImageCount(il), 3);
  EXPECT_TRUE(ImageList_RemoveAll(il));
  EXPECT_EQ(ImageList_GetImageCount(il), 0);
  EXPECT_TRUE(ImageList_Destroy(il));
  // The first call took the handle out of the table, so a second destroy fails and the count reads
  // 0.
  EXPECT_FALSE(ImageList_Destroy(il));
  EXPECT_EQ(ImageList_GetImageCount(il), 0);
  EXPECT_EQ(ImageList_Create(0, 8, ILC_COLOR, 1, 1), nullptr);
  DeleteObject(bm);
}

// Sizes and counts come from programs: ones no bitmap could have fail cleanly; the initial count
// is only a hint.
TEST(ImageList, OutsizedListsAndMergesAreRefused) {
  // Sides of 65536 exceed the limit of 32767, and their product would not fit an int.
  EXPECT_EQ(ImageList_Create(0x10000, 0x10000, ILC_COLOR, 1, 1), nullptr);
  HIMAGELIST il = ImageList_Create(8, 8, ILC_COLOR24 | ILC_MASK, 0x7FFFFFFF, 1);
  ASSERT_TRUE(il);
  EXPECT_FALSE(ImageList_SetIconSize(il, 0x10000, 0x10000));
  HBITMAP bm = Strip(8, {kRed}, kPink);
  ASSERT_EQ(ImageList_AddMasked(il, bm, kPink), 0);
  // Offsets this far out are refused before the merged size is computed, in both directions.
  EXPECT_EQ(ImageList_Merge(il, 0, il, 0, 0x7FFFFFF0, 0), nullptr);
  EXPECT_EQ(ImageList_Merge(il, 0, il, 0, 0, -0x7FFFFFF0), nullptr);
  // Two 8x8 images offset by 4 span 4 + 8 = 12 on both axes.
  HIMAGELIST merged = ImageList_Merge(il, 0, il, 0, 4, 4);
  ASSERT_TRUE(merged);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(merged, &cx, &cy);
  EXPECT_EQ(cx, 12);
  EXPECT_EQ(cy, 12);
  ImageList_Destroy(merged);
  ImageList_Destroy(il);
  DeleteObject(bm);
}

// Draws a red image with a transparent corner on grey and reads two pixels: (0, 0) shows what
// happens under the mask, (4, 4) the opaque part.
TEST(ImageList, DrawStylesAndMaskColour) {
  HIMAGELIST il = ImageList_Create(8, 8, ILC_COLOR24 | ILC_MASK, 1, 1);
  HBITMAP bm = Strip(8, {kRed}, kPink);  // the corner pixel is the mask colour
  ASSERT_EQ(ImageList_AddMasked(il, bm, kPink), 0);
  struct Case {
    UINT style;
    COLORREF bk;  // list background
    COLORREF corner, middle;
  };
  const Case cases[] = {
      {ILD_NORMAL, CLR_NONE, kGrey, kRed},                 // no background: transparent
      {ILD_NORMAL, kBlue, kBlue, kRed},                    // the background fills the masked part
      {ILD_TRANSPARENT, kBlue, kGrey, kRed},               // transparent whatever the background
      {ILD_MASK, CLR_NONE, RGB(255, 255, 255), RGB(0, 0, 0)},  // the mask itself
  };
  for (const Case& k : cases) {
    // A new canvas for each case, as a transparent draw shows what lay beneath.
    Canvas c(8, 8, kGrey);
    ImageList_SetBkColor(il, k.bk);
    ASSERT_TRUE(ImageList_Draw(il, 0, c.dc, 0, 0, k.style));
    EXPECT_EQ(GetPixel(c.dc, 0, 0), k.corner) << "style " << k.style;
    EXPECT_EQ(GetPixel(c.dc, 4, 4), k.middle) << "style " << k.style;
  }
  // Selected: the highlight colour dithered over the opaque pixels, not over the masked ones.
  Canvas c(8, 8, kGrey);
  ImageList_SetBkColor(il, CLR_NONE);
  // CLR_DEFAULT takes the list's background, set to none above, so the draw is transparent, and
  // kBlue stands in for the highlight colour. At (2, 2) the sum 4 is even and the pixel is
  // painted, at (3, 2) the sum 5 is odd and it stays red, and (0, 0) is even but masked.
  ASSERT_TRUE(ImageList_DrawEx(il, 0, c.dc, 0, 0, 0, 0, CLR_DEFAULT, kBlue, ILD_SELECTED));
  EXPECT_EQ(GetPixel(c.dc, 2, 2), kBlue);
  EXPECT_EQ(GetPixel(c.dc, 3, 2), kRed);
  EXPECT_EQ(GetPixel(c.dc, 0, 0), kGrey);
  EXPECT_FALSE(ImageList_Draw(il, 5, c.dc, 0, 0, ILD_NORMAL));
  ImageList_Destroy(il);
  DeleteObject(bm);
}

// Takes an image out as an icon and puts it back by both routes, appended as index 1 and replacing
// index 0. The grey corner of image 1 shows that the transparency survived both conversions.
TEST(ImageList, IconsRoundTrip) {
  HIMAGELIST il = ImageList_Create(8, 8, ILC_COLOR24 | ILC_MASK, 1, 1);
  HBITMAP bm = Strip(8, {kBlue}, kPink);
  ImageList_AddMasked(il, bm, kPink);
  HICON icon = ImageList_GetIcon(il, 0, ILD_NORMAL);
  ASSERT_TRUE(icon);
  EXPECT_EQ(ImageList_AddIcon(il, icon), 1);
  EXPECT_EQ(ImageList_ReplaceIcon(il, 0, icon), 0);
  Canvas c(8, 8, kGrey);
  ImageList_Draw(il, 1, c.dc, 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(GetPixel(c.dc, 0, 0), kGrey);
  EXPECT_EQ(GetPixel(c.dc, 5, 5), kBlue);
  DestroyIcon(icon);
  // The standard pictures load from the library itself.
  HIMAGELIST std = ImageList_LoadBitmap(HINST_COMMCTRL, MAKEINTRESOURCEA(IDB_STD_SMALL_COLOR), 16, 1, RGB(192, 192, 192));
  ASSERT_TRUE(std);
  // The count comes from the bitmap's width divided by the 16 asked for.
  EXPECT_EQ(ImageList_GetImageCount(std), 15);
  ImageList_Destroy(std);
  ImageList_Destroy(il);
  DeleteObject(bm);
}

// Makes the calls of a drag in order, on the screen since the lock window is null. It checks their
// answers, not the pixels.
TEST(ImageList, DragImageIsDrawnAndRemoved) {
  HIMAGELIST il = ImageList_Create(8, 8, ILC_COLOR24 | ILC_MASK, 1, 1);
  HBITMAP bm = Strip(8, {kRed}, kRed);
  ImageList_Add(il, bm, nullptr);
  ASSERT_TRUE(ImageList_BeginDrag(il, 0, 0, 0));
  POINT hot{};
  EXPECT_TRUE(ImageList_GetDragImage(nullptr, &hot));
  EXPECT_TRUE(ImageList_DragEnter(nullptr, 10, 10));
  EXPECT_TRUE(ImageList_DragMove(20, 20));
  // Accepted because null is also the window given to ImageList_DragEnter.
  EXPECT_TRUE(ImageList_DragLeave(nullptr));
  ImageList_EndDrag();
  EXPECT_EQ(ImageList_GetDragImage(nullptr, nullptr), nullptr);
  ImageList_Destroy(il);
  DeleteObject(bm);
}

}  // namespace
