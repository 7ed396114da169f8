// The DIB helpers, the default palettes and the image with mask.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "easel/dib.h"
#include "easel/image.h"
#include "easel_testutil.h"
#include "pffuzz.h"
#include "pftest.h"

namespace {

using easel_test::MaskPixel;
using easel_test::PilPython;
using easel_test::Pixel;

// Checks the DIB functions, the default palettes, the two-form image class and the shared
// library's numbered exports. DIBs are put together byte by byte or made by the library. They then
// go through a memory file, an image or a device context and are compared as raw bytes or as RGB
// pixels. The image tests call ToDevice before they draw on or read the image's device contexts,
// and ToDib when they want the stored DIB. The Pillow test uses an outside decoder as the judge.
void P16(std::vector<uint8_t>& b, uint32_t v) { GE_AppendLe(b, v, 2); }
void P32(std::vector<uint8_t>& b, uint32_t v) { GE_AppendLe(b, v, 4); }

// A 40-byte header, field by field.
std::vector<uint8_t> InfoHeader(int w, int h, int bits, uint32_t compression = 0, uint32_t sizeImage = 0,
                                uint32_t used = 0) {
  std::vector<uint8_t> b;
  P32(b, 40);
  P32(b, (uint32_t)w);
  // A negative height wraps to its two's complement, so -2 is stored as 0xFFFFFFFE, which a DIB
  // reader takes as a top-down image of two rows.
  P32(b, (uint32_t)h);
  P16(b, 1);
  P16(b, (uint32_t)bits);
  P32(b, compression);
  P32(b, sizeImage);
  P32(b, 0);
  P32(b, 0);
  P32(b, used);
  P32(b, 0);
  return b;
}


// Every pixel of a DIB as RGB, top row first (through a device bitmap).
std::vector<COLORREF> DibPixels(HGLOBAL dib) {
  // Pixel (x, y) ends up at index y * w + x, whatever the row order and depth of the DIB, so DIBs
  // of different formats can be compared directly.
  int w = 0, h = 0;
  GE_GetDibSize(dib, &w, &h);
  // At 32 bits per pixel the target holds each palette colour exactly. Its contents are not
  // initialised, so the draw below has to cover the whole bitmap.
  HBITMAP bm = CreateBitmap(w, h, 1, 32, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  GE_DrawDib(dc, 0, 0, dib, SRCCOPY);
  std::vector<COLORREF> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px.push_back(GetPixel(dc, x, y) & 0xFFFFFF);
  // The old bitmap goes back first, because GDI does not delete a bitmap that is still selected
  // into a device context.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bm);
  return px;
}

TEST(EaselPalette, TheThreeDefaultTables) {
  const auto& two = GE_DefaultPaletteEntries(1);
  ASSERT_EQ(two.size(), 2u);
  // A sum of 765 is 3 * 255, which only white can reach.
  EXPECT_EQ(two[1].peRed + two[1].peGreen + two[1].peBlue, 765);
  const auto& sixteen = GE_DefaultPaletteEntries(4);
  ASSERT_EQ(sixteen.size(), 16u);
  // These positions matter further down: the 4-bit image test expects maroon to be stored as index
  // 4.
  EXPECT_EQ(RGB(sixteen[1].peRed, sixteen[1].peGreen, sixteen[1].peBlue), RGB(0, 0, 128));    // navy
  EXPECT_EQ(RGB(sixteen[4].peRed, sixteen[4].peGreen, sixteen[4].peBlue), RGB(128, 0, 0));    // maroon
  EXPECT_EQ(RGB(sixteen[8].peRed, sixteen[8].peGreen, sixteen[8].peBlue), RGB(192, 192, 192));
  const auto& all = GE_DefaultPaletteEntries(8);
  ASSERT_EQ(all.size(), 256u);
  auto rgb = [&](int i) { return RGB(all[(size_t)i].peRed, all[(size_t)i].peGreen, all[(size_t)i].peBlue); };
  // Colours repeat in this table: 0 and 12 are black, 1 and 255 white, 253 and 254 the same dark
  // blue. An index therefore gives one colour, but a colour does not give one index.
  struct Case {
    int index;
    COLORREF color;
  } cases[] = {
      {0, RGB(0, 0, 0)},         {1, RGB(255, 255, 255)},   {2, RGB(238, 238, 238)}, {11, RGB(17, 17, 17)},
      {12, RGB(0, 0, 0)},        {13, RGB(255, 255, 204)},  {14, RGB(255, 255, 153)}, {106, RGB(153, 102, 51)},
      {107, RGB(128, 128, 0)},   {108, RGB(153, 51, 255)},  {153, RGB(128, 0, 128)},  {213, RGB(0, 128, 128)},
      {226, RGB(0, 0, 51)},      {227, RGB(238, 0, 0)},     {236, RGB(17, 0, 0)},     {237, RGB(0, 238, 0)},
      {246, RGB(0, 17, 0)},      {247, RGB(0, 0, 238)},     {253, RGB(0, 0, 85)},     {254, RGB(0, 0, 85)},
      {255, RGB(255, 255, 255)},
  };
  for (const Case& c : cases) EXPECT_EQ(rgb(c.index), c.color) << c.index;
  for (const auto& e : all) EXPECT_EQ(e.peFlags, 0);
}

TEST(EaselDib, HeaderInitialisation) {
  // Depths between the DIB formats are rounded up: 3 becomes 4 bits and 5 becomes 8, with the full
  // table of that format. Depth 0 counts as 1, and 24 bits has no table.
  struct Case {
    int depth, bits;
    DWORD used;
  } cases[] = {{0, 1, 2}, {1, 1, 2}, {3, 4, 16}, {4, 4, 16}, {5, 8, 256}, {8, 8, 256}, {24, 24, 0}};
  for (const Case& c : cases) {
    BITMAPINFOHEADER h;
    // BI_RLE4 is passed at each depth, also where it does not fit, to show that the value is
    // stored as given.
    GE_InitDibHeader(&h, 13, 7, c.depth, BI_RLE4);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biBitCount, c.bits) << c.depth;
    EXPECT_EQ(h.biClrUsed, c.used) << c.depth;
    EXPECT_EQ(h.biClrImportant, c.used) << c.depth;
    EXPECT_EQ(h.biCompression, (DWORD)BI_RLE4);
    // The image size is the uncompressed one, with rows padded to 4 bytes. At 4 bits, 13 pixels
    // take 52 bits; (52 + 31) / 32 is 2, so a row has 8 bytes and seven rows have 56.
    EXPECT_EQ(h.biSizeImage, (DWORD)(7 * ((13 * c.bits + 31) / 32 * 4))) << c.depth;
  }
}

// A blank DIB of depth 3 is 4-bit with the first eight default colours and zeros after them.
TEST(EaselDib, CreateDibForEightColours) {
  HGLOBAL dib = GE_CreateDib(5, 3, 3, 0x12);
  ASSERT_TRUE(dib);
  std::vector<uint8_t> b = GE_DibBytes(dib);
  // The header is followed by 16 entries of 4 bytes and three rows. Five pixels of 4 bits are 20
  // bits, padded to 4 bytes a row.
  ASSERT_EQ(b.size(), 40u + 64 + 3 * 4);
  // Offset 14 is the low byte of biBitCount.
  EXPECT_EQ(b[14], 4);
  const auto& pal = GE_DefaultPaletteEntries(4);
  for (int i = 0; i < 16; ++i) {
    // A DIB's table entry stores blue, green, red, while PALETTEENTRY starts with red, so the
    // bytes are compared crosswise.
    const uint8_t* q = &b[40 + 4 * (size_t)i];
    if (i < 8) {
      EXPECT_EQ(q[0], pal[(size_t)i].peBlue) << i;
      EXPECT_EQ(q[1], pal[(size_t)i].peGreen) << i;
      EXPECT_EQ(q[2], pal[(size_t)i].peRed) << i;
    } else {
      EXPECT_EQ(q[0] | q[1] | q[2], 0) << i;
    }
  }
  // The bits start at 104, which is 40 + 64. The fill value covers whole rows, padding included.
  for (size_t i = 104; i < b.size(); ++i) EXPECT_EQ(b[i], 0x12);
  EXPECT_EQ(GE_GetDibColorCount(dib), 16);
  GE_FreeDib(dib);
}

// The header forms and their colour tables: the core header with 3-byte entries, a 24-bit DIB
// without a table, and a used-colours count shorter than the depth's.
TEST(EaselDib, HeaderFormsAndTables) {
  // The core header has 16-bit width and height: 3 x 2 pixels, one plane, 4 bits.
  std::vector<uint8_t> core;
  P32(core, 12);
  P16(core, 3);
  P16(core, 2);
  P16(core, 1);
  P16(core, 4);
  for (int i = 0; i < 16; ++i) core.insert(core.end(), {(uint8_t)i, (uint8_t)(i * 2), (uint8_t)(i * 3)});
  // Two rows of three 4-bit pixels: 12 bits each, padded to 4 bytes.
  core.insert(core.end(), {0x01, 0x20, 0, 0, 0xF0, 0x0F, 0, 0});
  std::vector<uint8_t> deep = InfoHeader(2, 2, 24);
  // Two 24-bit pixels take 6 bytes, padded to 8, so two rows make 16.
  deep.insert(deep.end(), 16, 0x55);
  std::vector<uint8_t> five = InfoHeader(4, 1, 8, 0, 0, 5);
  // Five table entries of 4 bytes, then one row of four 8-bit pixels. A reader that assumed 256
  // entries would look for the bits far outside this block.
  five.insert(five.end(), 20 + 4, 0x22);
  struct Case {
    const char* name;
    std::vector<uint8_t>* bytes;
    int width, height, bits, colors, table, bitsAt;
  } cases[] = {{"core", &core, 3, 2, 4, 16, 48, 60}, {"24-bit", &deep, 2, 2, 24, 0, 0, 40},
               {"used 5", &five, 4, 1, 8, 5, 20, 60}};
  for (const Case& c : cases) {
    HGLOBAL dib = GE_DibFromBytes(c.bytes->data(), c.bytes->size());
    ASSERT_TRUE(dib) << c.name;
    int w = 0, h = 0;
    GE_GetDibSize(dib, &w, &h);
    EXPECT_EQ(w, c.width) << c.name;
    EXPECT_EQ(h, c.height) << c.name;
    EXPECT_EQ(GE_GetDibBitCount(dib), c.bits) << c.name;
    EXPECT_EQ(GE_GetDibColorCount(dib), c.colors) << c.name;
    // The table size and the bits are asked for through the locked pointer, not the handle, so the
    // lock has to last until both checks are done.
    BYTE* p = (BYTE*)GlobalLock(dib);
    EXPECT_EQ(GE_GetDibPaletteSize(p), c.table) << c.name;
    EXPECT_EQ(GE_GetDibBits(p) - p, c.bitsAt) << c.name;
    GlobalUnlock(dib);
    // Written back: the same bytes after a file header whose fields count them.
    GE_CMemFile f;
    EXPECT_TRUE(GE_WriteDib(f, dib, TRUE));
    const auto& out = f.bytes();
    ASSERT_EQ(out.size(), c.bytes->size() + 14) << c.name;
    EXPECT_EQ(out[0], 'B');
    EXPECT_EQ(out[1], 'M');
    // The low two bytes of the size field are enough here, since the files are tiny: the core one
    // has 14 + 12 + 48 + 8 = 82 bytes.
    EXPECT_EQ(out[2] | out[3] << 8, (int)out.size()) << c.name;
    // The offset counts from the start of the file: 14 + 60 = 74 for the core DIB.
    EXPECT_EQ(out[10] | out[11] << 8, 14 + c.bitsAt) << c.name;
    EXPECT_TRUE(std::equal(c.bytes->begin(), c.bytes->end(), out.begin() + 14)) << c.name;
    // Writing left the position at the end, so it has to go back before the read. With a count of
    // 0 the reader takes the rest of the file, as the byte comparison shows.
    f.Seek(0);
    HGLOBAL back = GE_ReadDib(f, 0, TRUE);
    ASSERT_TRUE(back) << c.name;
    EXPECT_EQ(GE_DibBytes(back), *c.bytes) << c.name;
    GE_FreeDib(back);
    GE_FreeDib(dib);
  }
}

// What the reader refuses: a wrong or empty file header, a short read, and DIBs whose parts do
// not fit the block or whose fields are not valid.
TEST(EaselDib, ReadDibRefusals) {
  std::vector<uint8_t> good = InfoHeader(2, 2, 8);
  // A used count of 0 at 8 bits means the full table of 256 * 4 = 1024 bytes. The two rows of 2
  // pixels, padded to 4, add 8.
  good.resize(40 + 1024 + 8, 0);
  // The offset field is fixed at 54, where the colour table of an 8-bit DIB starts, and the good
  // case passes a size of 1. It still loads, so neither field has to match the block; only a size
  // of 0 is refused.
  auto file = [](std::vector<uint8_t> dib, uint16_t type, uint32_t size) {
    std::vector<uint8_t> f;
    P16(f, type);
    P32(f, size);
    P32(f, 0);
    P32(f, 14 + 40);
    f.insert(f.end(), dib.begin(), dib.end());
    return f;
  };
  std::vector<uint8_t> shortTable = InfoHeader(2, 2, 8);
  shortTable.resize(40 + 100, 0);
  std::vector<uint8_t> shortImage = InfoHeader(2, 2, 8);
  // One byte less than the good DIB, so the check of the image's end is tested at its exact limit.
  shortImage.resize(40 + 1024 + 7, 0);
  std::vector<uint8_t> badBits = InfoHeader(2, 2, 7);
  // The blocks from here on are padded to 2000 bytes, more than their headers need, so that the
  // field under test causes the refusal and not a short block.
  badBits.resize(2000, 0);
  std::vector<uint8_t> zeroWidth = InfoHeader(0, 2, 8);
  zeroWidth.resize(2000, 0);
  std::vector<uint8_t> rleDepth = InfoHeader(2, 2, 4, BI_RLE8, 4);
  rleDepth.resize(2000, 0);
  std::vector<uint8_t> rleTopDown = InfoHeader(2, -2, 8, BI_RLE8, 4);
  rleTopDown.resize(2000, 0);
  // The compressed size of 4000 is larger than the whole block, so the declared size has to be
  // checked against the bytes present.
  std::vector<uint8_t> rleBeyond = InfoHeader(2, 2, 8, BI_RLE8, 4000);
  rleBeyond.resize(2000, 0);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    BOOL header;
    DWORD count;
    bool ok;
  } cases[] = {
      {"good", file(good, 0x4D42, 1), TRUE, 0, true},
      {"good without header", good, FALSE, 0, true},
      {"wrong type", file(good, 0x4D43, 1), TRUE, 0, false},
      {"zero size", file(good, 0x4D42, 0), TRUE, 0, false},
      {"short header", std::vector<uint8_t>{'B', 'M', 1, 0}, TRUE, 0, false},
      {"short read", good, FALSE, (DWORD)good.size() + 1, false},
      {"table outside", shortTable, FALSE, 0, false},
      {"image outside", shortImage, FALSE, 0, false},
      {"bit count 7", badBits, FALSE, 0, false},
      {"width 0", zeroWidth, FALSE, 0, false},
      {"RLE8 at 4 bits", rleDepth, FALSE, 0, false},
      {"RLE top-down", rleTopDown, FALSE, 0, false},
      {"RLE size beyond", rleBeyond, FALSE, 0, false},
  };
  for (const Case& c : cases) {
    GE_CMemFile f(c.bytes);
    HGLOBAL dib = GE_ReadDib(f, c.count, c.header);
    EXPECT_EQ(dib != nullptr, c.ok) << c.name;
    // Refused cases come here with a null handle.
    GE_FreeDib(dib);
  }
}

TEST(EaselDib, ResizeKeepsOrReplaces) {
  HGLOBAL dib = GE_CreateDib(8, 12, 1, 0xFF);
  BOOL unchanged = FALSE;
  // When the size already fits, the same handle comes back and the flag is set. A caller has to
  // look at one of them before freeing, or it would free the DIB twice.
  EXPECT_EQ(GE_ResizeDib(dib, 8, 12, RGB(255, 255, 255), &unchanged), dib);
  EXPECT_TRUE(unchanged);
  // A glyph: black pixel at (0, 0), widened on a white canvas.
  BYTE* p = (BYTE*)GlobalLock(dib);
  // Eight 1-bit pixels are padded to 4 bytes a row, so row 11 in storage starts at 44. 0x7F clears
  // only the high bit, which is the leftmost pixel.
  GE_GetDibBits(p)[11 * 4] = 0x7F;  // the top row is the last one stored
  GlobalUnlock(dib);
  // A real resize gives a new DIB and leaves the old one to the caller, so both are freed below.
  HGLOBAL wide = GE_ResizeDib(dib, 10, 12, RGB(255, 255, 255), &unchanged);
  ASSERT_TRUE(wide);
  EXPECT_FALSE(unchanged);
  int w = 0, h = 0;
  GE_GetDibSize(wide, &w, &h);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(GE_GetDibBitCount(wide), 1);
  std::vector<COLORREF> px = DibPixels(wide);
  EXPECT_EQ(px[0], RGB(0, 0, 0));
  EXPECT_EQ(px[1], RGB(255, 255, 255));
  // Column 9 is one of the two added columns and shows the fill colour.
  EXPECT_EQ(px[9], RGB(255, 255, 255));
  GE_FreeDib(wide);
  GE_FreeDib(dib);
}

TEST(EaselPalette, PalettesCompareByEntries) {
  HPALETTE a = GE_CreateDefaultPalette(4), b = GE_CreateDefaultPalette(4), c = GE_CreateDefaultPalette(8);
  EXPECT_TRUE(GE_PalettesEqual(a, a));
  EXPECT_TRUE(GE_PalettesEqual(a, b));
  EXPECT_FALSE(GE_PalettesEqual(a, c));
  EXPECT_FALSE(GE_PalettesEqual(a, nullptr));
  EXPECT_TRUE(GE_PalettesEqual(nullptr, nullptr));
  PALETTEENTRY e{1, 2, 3, 0};
  // One changed entry is enough to make palettes of the same length unequal.
  SetPaletteEntries(b, 5, 1, &e);
  EXPECT_FALSE(GE_PalettesEqual(a, b));
  HPALETTE copy = GE_CopyPalette(b);
  EXPECT_TRUE(GE_PalettesEqual(copy, b));
  for (HPALETTE p : {a, b, c, copy}) DeleteObject(p);
}

TEST(EaselImage, SplitColors) {
  // The pairs suit drawing by AND with the mask, then XOR with the picture. White mask and black
  // picture leave the screen as it is, white and white invert it, and a black mask gives the
  // picture's own colour.
  struct Case {
    COLORREF color, picture, mask;
  } cases[] = {{RGB(12, 34, 56), RGB(12, 34, 56), 0},
               {GE_SCREEN_COLOR, RGB(0, 0, 0), RGB(255, 255, 255)},
               {GE_INVERSE_COLOR, RGB(255, 255, 255), RGB(255, 255, 255)}};
  for (const Case& c : cases) {
    // Starting at 1, a value no case expects, shows an output that was not written.
    COLORREF p = 1, m = 1;
    GE_SplitColor(c.color, &p, &m);
    EXPECT_EQ(p, c.picture);
    EXPECT_EQ(m, c.mask);
  }
  EXPECT_EQ(GE_GetDisplayColor(GE_SCREEN_COLOR), RGB(0, 128, 128));
  EXPECT_EQ(GE_GetDisplayColor(RGB(1, 2, 3)), RGB(1, 2, 3));
}

// A flip mirrors the rectangle onto itself: a pixel goes to the mirrored place, the edges included,
// over the whole image and over a part of it (a mirror one pixel off moved the image and lost an
// edge column or row).
TEST(EaselImage, FlipsMirrorTheRectangleOntoItself) {
  // Right and bottom are exclusive, so x goes to left + right - 1 - x. In {1, 1, 4, 3}, column 1
  // goes to 1 + 4 - 1 - 1 = 3 and row 1 to 1 + 3 - 1 - 1 = 2.
  struct Case {
    RECT r;
    bool vertical;
    POINT from, to;
  } cases[] = {
      {{0, 0, 6, 4}, false, {0, 1}, {5, 1}}, {{0, 0, 6, 4}, false, {5, 3}, {0, 3}}, {{0, 0, 6, 4}, true, {2, 0}, {2, 3}},
      {{0, 0, 6, 4}, true, {4, 3}, {4, 0}},  {{1, 1, 4, 3}, false, {1, 2}, {3, 2}}, {{1, 1, 4, 3}, true, {2, 1}, {2, 2}},
  };
  for (const Case& c : cases) {
    GE_CImage im(TRUE);
    ASSERT_TRUE(im.Create(6, 4, 4));
    ASSERT_TRUE(im.ToDevice());
    SetPixel(im.GetImageDC(), c.from.x, c.from.y, RGB(255, 0, 0));
    if (c.vertical) im.FlipRectVertically(c.r);
    else im.FlipRectHorizontally(c.r);
    // Every pixel is compared, so the place the red pixel left has to be white again and nothing
    // outside the rectangle may change.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x)
        EXPECT_EQ(Pixel(im, x, y), x == c.to.x && y == c.to.y ? RGB(255, 0, 0) : RGB(255, 255, 255))
            << (c.vertical ? "vertical " : "horizontal ") << c.from.x << "," << c.from.y << " at " << x << "," << y;
  }
}

// A new image is white; through the edit form and back its DIB keeps palette and pixels.
TEST(EaselImage, NewImageThroughBothForms) {
  for (int depth : {1, 4, 8}) {
    GE_CImage im(TRUE);
    ASSERT_TRUE(im.Create(16, 16, depth));
    ASSERT_TRUE(im.ToDevice());
    EXPECT_EQ(Pixel(im, 0, 0), RGB(255, 255, 255)) << depth;
    EXPECT_EQ(Pixel(im, 15, 15), RGB(255, 255, 255)) << depth;
    SetPixel(im.GetImageDC(), 3, 4, RGB(128, 0, 0));
    ASSERT_TRUE(im.ToDib());
    BOOL owned = TRUE;
    HGLOBAL dib = im.GetDib(&owned, FALSE);
    ASSERT_TRUE(dib);
    EXPECT_FALSE(owned);  // the held DIB: the caller must not free it
    EXPECT_EQ(GE_GetDibBitCount(dib), depth);
    std::vector<uint8_t> b = GE_DibBytes(dib);
    if (depth == 4) {
      // Index 15 (white) everywhere but the maroon pixel, index 4, in row 4 from the top.
      const uint8_t* bits = &b[40 + 64];
      // Rows are stored bottom up with 8 bytes each, so row 4 from the top starts at (15 - 4) * 8
      // = 88. Pixel 3 is the low half of byte 1: white 15 beside maroon 4 gives 0xF4.
      EXPECT_EQ(bits[(15 - 4) * 8 + 1], 0xF4);
      EXPECT_EQ(bits[0], 0xFF);
    }
    if (depth == 8) {
      // Byte 2 of an entry is red, and entry 107 is RGB(128, 128, 0) in the default table.
      EXPECT_EQ(b[40 + 4 * 107 + 2], 128);  // the table is the editors' own
    }
    std::vector<COLORREF> px = DibPixels(dib);
    // With only two colours, the maroon pixel turns black on the way to the 1-bit DIB.
    EXPECT_EQ(px[4 * 16 + 3], depth == 1 ? RGB(0, 0, 0) : RGB(128, 0, 0)) << depth;
  }
}

TEST(EaselImage, MasksTransparentAndInverting) {
  GE_CImage im(FALSE);
  ASSERT_TRUE(im.Create(16, 16, 4));
  ASSERT_TRUE(im.CreateMaskFilled(0xFF));
  ASSERT_TRUE(im.ToDevice());
  // This paints the picture only; the mask keeps its white, transparent fill.
  PatBlt(im.GetImageDC(), 0, 0, 16, 16, BLACKNESS);
  EXPECT_EQ(MaskPixel(im, 5, 5), RGB(255, 255, 255));
  // The rectangle covers columns 2 to 5 and rows 2 to 4, so (5, 4) is its last pixel and column 6
  // is already outside.
  RECT r{2, 2, 6, 5};
  im.ClearRect(r, GE_INVERSE_COLOR);
  EXPECT_EQ(Pixel(im, 2, 2), RGB(255, 255, 255));
  EXPECT_EQ(MaskPixel(im, 5, 4), RGB(255, 255, 255));
  EXPECT_EQ(Pixel(im, 6, 2), RGB(0, 0, 0));
  // A plain colour also clears the mask, which makes the area opaque again after the inverting
  // fill.
  im.ClearRect(r, RGB(0, 0, 255));
  EXPECT_EQ(Pixel(im, 3, 3), RGB(0, 0, 255));
  EXPECT_EQ(MaskPixel(im, 3, 3), RGB(0, 0, 0));
  EXPECT_EQ(MaskPixel(im, 6, 3), RGB(255, 255, 255));
  ASSERT_TRUE(im.ToDib());
  BOOL owned = TRUE;
  HGLOBAL mask = im.GetMaskDib(&owned);
  ASSERT_TRUE(mask);
  EXPECT_EQ(GE_GetDibBitCount(mask), 1);
  std::vector<COLORREF> m = DibPixels(mask);
  EXPECT_EQ(m[3 * 16 + 3], RGB(0, 0, 0));
  EXPECT_EQ(m[0], RGB(255, 255, 255));
}

// Blit clips to the destination and moves the source position by what was cut.
TEST(EaselImage, BlitClipping) {
  GE_CImage src(FALSE);
  ASSERT_TRUE(src.Create(10, 10, 4));
  ASSERT_TRUE(src.ToDevice());
  // Each colour encodes its own position, so a copy moved by one pixel shows up. It needs a device
  // form that keeps more than the sixteen colours of the depth.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) SetPixel(src.GetImageDC(), x, y, RGB(x * 20, y * 20, 0));
  // At (-3, -2) the destination's pixel (0, 0) takes source pixel (3, 2), RGB(60, 40, 0). The
  // other three positions only touch an edge, so nothing overlaps and the destination stays white.
  struct Case {
    int x, y;
    bool copies;
  } cases[] = {{-3, -2, true}, {5, 0, false}, {0, 5, false}, {-10, 0, false}};
  for (const Case& c : cases) {
    GE_CImage dst(FALSE);
    ASSERT_TRUE(dst.Create(5, 5, 4));
    ASSERT_TRUE(dst.ToDevice());
    dst.Blit(c.x, c.y, src);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x) {
        COLORREF want = c.copies ? RGB((x - c.x) * 20, (y - c.y) * 20, 0) : RGB(255, 255, 255);
        EXPECT_EQ(Pixel(dst, x, y), want) << c.x << "," << c.y << " at " << x << "," << y;
      }
  }
}

TEST(EaselImage, SetBitDepthReplacesTheDeviceFormat) {
  GE_CImage im(TRUE);
  ASSERT_TRUE(im.Create(8, 8, 4));
  ASSERT_TRUE(im.ToDevice());
  EXPECT_NE(im.GetDeviceBitsPerPixel(), 1);
  EXPECT_TRUE(im.SetBitDepth(1));
  EXPECT_EQ(im.GetDeviceBitsPerPixel(), 1);
  EXPECT_EQ(im.GetLogPalette()->palNumEntries, 2);
  // Asking for the depth the image already has returns FALSE, so the result tells whether anything
  // changed.
  EXPECT_FALSE(im.SetBitDepth(1));
  EXPECT_TRUE(im.SetBitDepth(8));
  EXPECT_EQ(im.GetLogPalette()->palNumEntries, 256);
  ASSERT_TRUE(im.ToDib());
  BOOL owned = FALSE;
  EXPECT_EQ(GE_GetDibBitCount(im.GetDib(&owned, FALSE)), 8);
}

// The compressed form: RLE4 and RLE8 from either form, decoding to the same pixels; a driver
// without compression gives no DIB.
TEST(EaselImage, CompressedDibs) {
  for (int depth : {4, 8}) {
    GE_CImage im(TRUE);
    ASSERT_TRUE(im.Create(21, 9, depth));
    ASSERT_TRUE(im.ToDevice());
    RECT r{3, 2, 17, 6};
    HBRUSH b = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(im.GetImageDC(), &r, b);
    DeleteObject(b);
    BOOL owned = FALSE;
    // GetDib in device form makes DIBs that the test frees itself, and they stay valid across the
    // later ToDib.
    HGLOBAL plain = im.GetDib(&owned, FALSE);
    HGLOBAL packed = im.GetDib(&owned, TRUE);
    ASSERT_TRUE(plain && packed);
    EXPECT_TRUE(GE_IsDibCompressed(packed));
    EXPECT_FALSE(GE_IsDibCompressed(plain));
    EXPECT_EQ(DibPixels(packed), DibPixels(plain));
    ASSERT_TRUE(im.ToDib());
    HGLOBAL fromStorage = im.GetDib(&owned, TRUE);
    ASSERT_TRUE(fromStorage);
    // Storage holds the uncompressed DIB, so the compressed one is a new block that the caller has
    // to free.
    EXPECT_TRUE(owned);
    EXPECT_EQ(GE_DibBytes(fromStorage), GE_DibBytes(packed));
    GE_FreeDib(fromStorage);
    GE_FreeDib(plain);
    GE_FreeDib(packed);
  }
}

TEST(EaselImage, PastingWithoutAMaskMakesItOpaque) {
  if (pftest::RanInAFreshProcess()) return;
  GE_CImage src(FALSE);
  ASSERT_TRUE(src.Create(4, 4, 4));
  ASSERT_TRUE(src.ToDevice());
  SetPixel(src.GetImageDC(), 1, 1, RGB(0, 0, 255));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  ASSERT_TRUE(src.CopyToClipboard());
  CloseClipboard();
  ASSERT_TRUE(IsClipboardFormatAvailable(CF_DIB));
  // A source without a mask offers only the picture, which is the case the paste below has to
  // handle.
  EXPECT_FALSE(IsClipboardFormatAvailable(GE_MaskClipboardFormat()));
  GE_CImage dst(FALSE);
  ASSERT_TRUE(dst.Create(4, 4, 4));
  // The mask starts fully transparent, so the black mask pixels checked later can only come from
  // the paste.
  ASSERT_TRUE(dst.CreateMaskFilled(0xFF));
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(dst.PasteFromClipboard(TRUE));
  CloseClipboard();
  ASSERT_TRUE(dst.ToDevice());
  EXPECT_EQ(Pixel(dst, 1, 1), RGB(0, 0, 255));
  EXPECT_EQ(MaskPixel(dst, 1, 1), RGB(0, 0, 0));
  EXPECT_EQ(MaskPixel(dst, 3, 3), RGB(0, 0, 0));
  // An image with a mask puts the mask on the clipboard, and it comes back.
  dst.ClearRect(RECT{0, 0, 2, 4}, GE_SCREEN_COLOR);
  // Columns 0 and 1 are transparent by now and the rest is opaque, so the mask to be copied has
  // both values.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  ASSERT_TRUE(dst.CopyToClipboard());
  CloseClipboard();
  // This image is neither created nor given a mask; the paste has to supply both.
  GE_CImage again(FALSE);
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(again.PasteFromClipboard(TRUE));
  CloseClipboard();
  ASSERT_TRUE(again.ToDevice());
  EXPECT_EQ(MaskPixel(again, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(MaskPixel(again, 3, 0), RGB(0, 0, 0));
}


// The script prints the compression on the first line and the pixels after it, row by row as hex,
// and the split at the first newline separates them. On failure the text returned starts with
// "failed: " and `compression` is left untouched.
std::string PillowPixels(const std::string& py, const std::string& path, std::string* compression) {
  pftest::RunResult r = pftest::Run(
      {py, "-c",
       "import sys, PIL.Image\n"
       "im = PIL.Image.open(sys.argv[1])\n"
       "print(im.info.get('compression', 0))\n"
       "im = im.convert('RGB')\n"
       "w, h = im.size\n"
       "print(' '.join('%02x%02x%02x' % im.getpixel((x, y)) for y in range(h) for x in range(w)))\n",
       path});
  if (!r.ok()) return "failed: " + r.out;
  size_t nl = r.out.find('\n');
  if (compression) *compression = r.out.substr(0, nl);
  return r.out.substr(nl + 1);
}

// Pillow makes RLE4 and RLE8 fixtures; we load them, save them compressed and uncompressed, and
// Pillow reads the same pixels from each.
TEST(EaselImage, PillowAgreesOnCompressedBitmaps) {
  std::string py = PilPython();
  if (py.empty()) GTEST_SKIP() << "python3-pil is not installed";
  const std::string dir = pftest::Tree() + "/pil";
  std::filesystem::create_directories(dir);
  for (int depth : {4, 8}) {
    // Pillow writes no run-length files: it makes the picture, we compress it, Pillow reads it.
    std::string src = dir + "/src" + std::to_string(depth) + ".bmp";
    // Five colours fit both depths. Odd rows hold runs of up to four equal pixels, while in even
    // rows each pixel differs from the one before, so the compressor meets both repeated and
    // changing data.
    pftest::RunResult r = pftest::Run(
        {py, "-c",
         "import sys, PIL.Image\n"
         "im = PIL.Image.new('P', (23, 11))\n"
         "pal = [0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 128, 0, 255, 0] + [0] * (3 * 251)\n"
         "im.putpalette(pal)\n"
         "for y in range(11):\n"
         "  for x in range(23):\n"
         "    im.putpixel((x, y), (x // 4 + y) % 5 if y % 2 else (x * 7 + y) % 5)\n"
         "im.save(sys.argv[1])\n",
         src});
    ASSERT_TRUE(r.ok()) << r.out;
    std::ifstream in(src, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    GE_CMemFile file(bytes);
    HGLOBAL dib = GE_ReadDib(file, 0, TRUE);
    ASSERT_TRUE(dib);
    GE_CImage im(TRUE);
    ASSERT_TRUE(im.SetDib(dib, FALSE, depth));
    ASSERT_TRUE(im.ToDevice());
    BOOL owned = FALSE;
    HGLOBAL packed = im.GetDib(&owned, TRUE);
    ASSERT_TRUE(packed);
    GE_CMemFile out;
    ASSERT_TRUE(GE_WriteDib(out, packed, TRUE));
    std::string saved = dir + "/rle" + std::to_string(depth) + ".bmp";
    // The stream is a temporary that is closed at the end of this statement, so the file is
    // complete before Pillow opens it.
    std::ofstream(saved, std::ios::binary).write((const char*)out.bytes().data(), (std::streamsize)out.bytes().size());
    std::string compression;
    EXPECT_EQ(PillowPixels(py, saved, &compression), PillowPixels(py, src, nullptr)) << depth;
    // These are the header's own compression values, BI_RLE8 = 1 and BI_RLE4 = 2, so the check
    // proves that the file really was compressed.
    EXPECT_EQ(compression, depth == 8 ? "1" : "2");
    // And our reader takes the compressed file back with its pixels.
    GE_CMemFile again(out.bytes());
    HGLOBAL back = GE_ReadDib(again, 0, TRUE);
    ASSERT_TRUE(back);
    EXPECT_TRUE(GE_IsDibCompressed(back));
    EXPECT_EQ(DibPixels(back), DibPixels(packed));
    GE_FreeDib(back);
    GE_FreeDib(packed);
  }
}

// The shared library: its DIB functions by number, as the editor libraries call them.
TEST(EaselModule, ExportsByNumber) {
  if (pftest::RanInAFreshProcess()) return;
  HMODULE easel = LoadLibraryA(EASEL_MODULE);
  ASSERT_TRUE(easel);
  // MAKEINTRESOURCEA turns the number into a lookup by ordinal. Nothing checks the casts, so the
  // signatures here have to be kept equal to those of the exported functions.
  auto create = reinterpret_cast<HGLOBAL (*)(int, int, int, BYTE)>(GetProcAddress(easel, MAKEINTRESOURCEA(422)));
  auto size = reinterpret_cast<void (*)(HGLOBAL, int*, int*)>(GetProcAddress(easel, MAKEINTRESOURCEA(1104)));
  auto compressed = reinterpret_cast<BOOL (*)(HGLOBAL)>(GetProcAddress(easel, MAKEINTRESOURCEA(1109)));
  auto release = reinterpret_cast<void (*)(HGLOBAL)>(GetProcAddress(easel, MAKEINTRESOURCEA(1102)));
  ASSERT_TRUE(create && size && compressed && release);
  for (int n : {1101, 1103, 1106, 1107, 1108, 1111, 1112, 1113})
    EXPECT_TRUE(GetProcAddress(easel, MAKEINTRESOURCEA(n))) << n;
  HGLOBAL dib = create(9, 4, 8, 0);
  int w = 0, h = 0;
  size(dib, &w, &h);
  EXPECT_EQ(w, 9);
  EXPECT_EQ(h, 4);
  EXPECT_FALSE(compressed(dib));
  // The DIB goes back through the module's own function, and before FreeLibrary, after which these
  // pointers must not be called.
  release(dib);
  EXPECT_NE(RegisterClipboardFormatA("ResEditMaskBitmap"), 0u);
  FreeLibrary(easel);
}

}  // namespace

// Declared between the two unnamed namespaces, because inside one it would name a separate
// function local to this file.
int PfFuzzEaselReaders(const uint8_t* data, size_t size);

namespace {

TEST(EaselFuzz, ReplayOfTheReadersInputs) {
  auto files = pftest::ReplayFuzzFolder(EASEL_FUZZ_DIR, PfFuzzEaselReaders);
  // The minimum makes an empty input folder fail instead of passing without having replayed
  // anything.
  EXPECT_GE(files.size(), 6u);
}

}  // namespace
