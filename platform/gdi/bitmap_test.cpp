// Bitmaps through the public names: DIBs at every depth byte for byte through BMP files, DIB
// sections, GetDIBits/SetDIBits/StretchDIBits, icons with masks, and PNG pictures.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "canvas_testutil.h"
#include "pfi/gdi_internal.h"
#include "pftest.h"

namespace {

using gdi_test::kBlack;
using gdi_test::kWhite;

void P16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back((uint8_t)v);
  b.push_back((uint8_t)(v >> 8));
}
void P32(std::vector<uint8_t>& b, uint32_t v) {
  P16(b, v & 0xffff);
  P16(b, v >> 16);
}

int Stride(int w, int bpp) { return ((w * bpp + 31) / 32) * 4; }

// A BMP file written field by field: 7 x 5 pixels (odd widths give row padding), a colour table
// of distinct colours for indexed depths, and a pattern that uses every table entry.
std::vector<uint8_t> MakeBmp(int bpp, bool topDown) {
  const int w = 7, h = 5;
  int colors = bpp <= 8 ? 1 << bpp : 0;
  int stride = Stride(w, bpp);
  std::vector<uint8_t> b{'B', 'M'};
  uint32_t off = 14 + 40 + (uint32_t)colors * 4;
  P32(b, off + (uint32_t)(stride * h));
  P32(b, 0);
  P32(b, off);
  P32(b, 40);
  P32(b, (uint32_t)w);
  P32(b, (uint32_t)(topDown ? -h : h));
  P16(b, 1);
  P16(b, (uint32_t)bpp);
  P32(b, BI_RGB);
  P32(b, (uint32_t)(stride * h));
  P32(b, 2835);
  P32(b, 2835);
  P32(b, 0);
  P32(b, 0);
  for (int i = 0; i < colors; ++i) {
    b.push_back((uint8_t)(i * 37 + 5));
    b.push_back((uint8_t)(i * 11 + 100));
    b.push_back((uint8_t)(255 - i));
    b.push_back(0);
  }
  for (int y = 0; y < h; ++y) {
    std::vector<uint8_t> row((size_t)stride, 0);
    for (int x = 0; x < w; ++x) {
      uint32_t v = (uint32_t)(x * 5 + y * 3 + 1);
      switch (bpp) {
        case 1: if (v & 1) row[(size_t)x / 8] |= (uint8_t)(0x80 >> (x % 8)); break;
        case 4: row[(size_t)x / 2] |= (uint8_t)((v % 16) << ((x % 2) ? 0 : 4)); break;
        case 8: row[(size_t)x] = (uint8_t)((v * 7) % 256); break;
        case 16: {
          uint32_t p = ((v * 3) % 32) << 10 | ((v * 5) % 32) << 5 | (v * 7) % 32;
          row[(size_t)x * 2] = (uint8_t)p;
          row[(size_t)x * 2 + 1] = (uint8_t)(p >> 8);
          break;
        }
        case 24:
          row[(size_t)x * 3] = (uint8_t)(v * 9);
          row[(size_t)x * 3 + 1] = (uint8_t)(v * 13);
          row[(size_t)x * 3 + 2] = (uint8_t)(v * 17);
          break;
        case 32:
          row[(size_t)x * 4] = (uint8_t)(v * 9);
          row[(size_t)x * 4 + 1] = (uint8_t)(v * 13);
          row[(size_t)x * 4 + 2] = (uint8_t)(v * 17);
          break;
      }
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

// A BMP file cut anywhere before its last pixel byte is refused, at every depth, and nothing is
// read beyond the bytes given (the sanitizer build checks the reads).
TEST(GdiDib, CutBmpFilesAreRefused) {
  for (int bpp : {1, 4, 8, 16, 24, 32}) {
    std::vector<uint8_t> file = MakeBmp(bpp, false);
    for (size_t cut = 0; cut < file.size(); ++cut) {
      std::vector<uint8_t> part(file.begin(), file.begin() + (ptrdiff_t)cut);
      EXPECT_EQ(pf::gdi::ReadBmp(part), nullptr) << bpp << " cut at " << cut;
    }
    HBITMAP whole = pf::gdi::ReadBmp(file);
    EXPECT_NE(whole, nullptr) << bpp;
    DeleteObject(whole);
  }
  // Bit-field masks after a 40-byte header must be in the file too.
  std::vector<uint8_t> file = MakeBmp(16, false);
  file[14 + 16] = BI_BITFIELDS;
  std::vector<uint8_t> head(file.begin(), file.begin() + 14 + 40 + 4);
  EXPECT_EQ(pf::gdi::ReadBmp(head), nullptr);
}

TEST(GdiDib, BmpFilesRoundTripByteForByteAtEveryDepth) {
  for (int bpp : {1, 4, 8, 16, 24, 32}) {
    for (bool topDown : {false, true}) {
      std::vector<uint8_t> file = MakeBmp(bpp, topDown);
      HBITMAP bm = pf::gdi::ReadBmp(file);
      ASSERT_NE(bm, nullptr) << bpp;
      // Drawing on it and reading it back does not disturb the other pixels.
      HDC dc = CreateCompatibleDC(nullptr);
      HGDIOBJ old = SelectObject(dc, bm);
      COLORREF corner = GetPixel(dc, 6, 4);
      SetPixel(dc, 6, 4, corner);
      SelectObject(dc, old);
      DeleteDC(dc);
      EXPECT_EQ(pf::gdi::WriteBmp(bm, bpp), file) << bpp << (topDown ? " top-down" : " bottom-up");
      // GetDIBits at the file's depth answers the file's bits.
      std::vector<uint8_t> info(40 + 256 * 4, 0);
      std::memcpy(info.data(), &file[14], 40);
      std::vector<uint8_t> bits((size_t)Stride(7, bpp) * 5);
      EXPECT_EQ(GetDIBits(nullptr, bm, 0, 5, bits.data(), (BITMAPINFO*)info.data(), DIB_RGB_COLORS), 5);
      size_t off = file[10] | file[11] << 8;
      EXPECT_TRUE(std::equal(bits.begin(), bits.end(), file.begin() + (ptrdiff_t)off)) << bpp;
      DeleteObject(bm);
    }
  }
}

TEST(GdiDib, DeviceBitmapsKeepDirectColourBitsAndTopDownEqualsBottomUp) {
  for (int bpp : {16, 24, 32}) {
    std::vector<uint8_t> up = MakeBmp(bpp, false), down = MakeBmp(bpp, true);
    HBITMAP a = CreateBitmap(7, 5, 1, 32, nullptr), b = CreateBitmap(7, 5, 1, 32, nullptr);
    const uint8_t* upBits = &up[54];
    EXPECT_EQ(SetDIBits(nullptr, a, 0, 5, upBits, (BITMAPINFO*)&up[14], DIB_RGB_COLORS), 5);
    EXPECT_EQ(SetDIBits(nullptr, b, 0, 5, &down[54], (BITMAPINFO*)&down[14], DIB_RGB_COLORS), 5);
    // The same rows in the other order are the same picture.
    HDC da = CreateCompatibleDC(nullptr), db = CreateCompatibleDC(nullptr);
    HGDIOBJ oa = SelectObject(da, a), ob = SelectObject(db, b);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) ASSERT_EQ(GetPixel(da, x, y), GetPixel(db, x, 4 - y)) << bpp;
    SelectObject(da, oa);
    SelectObject(db, ob);
    DeleteDC(da);
    DeleteDC(db);
    std::vector<uint8_t> info(up.begin() + 14, up.begin() + 54), bits((size_t)Stride(7, bpp) * 5);
    GetDIBits(nullptr, a, 0, 5, bits.data(), (BITMAPINFO*)info.data(), DIB_RGB_COLORS);
    EXPECT_TRUE(std::equal(bits.begin(), bits.end(), up.begin() + 54)) << bpp;
    DeleteObject(a);
    DeleteObject(b);
  }
}

TEST(GdiDib, SectionMemoryAndDrawingSeeEachOther) {
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD c[16];
  } bi{};
  bi.h = {40, 8, -4, 1, 4, BI_RGB, 0, 0, 0, 0, 0};
  for (int i = 0; i < 16; ++i) bi.c[i] = {(BYTE)(i * 16), (BYTE)(i * 8), (BYTE)(i * 4), 0};
  void* bits = nullptr;
  HBITMAP sec = CreateDIBSection(nullptr, (BITMAPINFO*)&bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(sec, nullptr);
  ASSERT_NE(bits, nullptr);
  auto* p = (uint8_t*)bits;
  p[0] = 0x3A;  // pixels (0,0) = 3 and (1,0) = 10, top row first (top-down)
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, sec);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(12, 24, 48));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(40, 80, 160));
  // Drawing a colour of the table writes its index into the memory.
  SetPixel(dc, 2, 1, RGB(20, 40, 80));
  EXPECT_EQ(p[4 + 1] >> 4, 5);
  DIBSECTION ds{};
  EXPECT_EQ(GetObjectA(sec, sizeof ds, &ds), (int)sizeof ds);
  EXPECT_EQ(ds.dsBm.bmBits, bits);
  EXPECT_EQ(ds.dsBmih.biBitCount, 4);
  RGBQUAD q[2];
  EXPECT_EQ(GetDIBColorTable(dc, 3, 2, q), 2u);
  EXPECT_EQ(q[0].rgbBlue, 48);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(sec);
}

TEST(GdiDib, StretchDIBitsAndBitmapBits) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(8, 8, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  PatBlt(dc, 0, 0, 8, 8, WHITENESS);
  // A 2 x 2 bottom-up 24-bit DIB: bottom row red, blue; top row green, black.
  struct {
    BITMAPINFOHEADER h;
  } bi{{40, 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0}};
  uint8_t px[16] = {0, 0, 255, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 8, 8, 0, 0, 2, 2, px, (BITMAPINFO*)&bi, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 7, 0), kBlack);
  EXPECT_EQ(GetPixel(dc, 0, 7), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 7, 7), RGB(0, 0, 255));
  PatBlt(dc, 0, 0, 8, 8, WHITENESS);
  EXPECT_EQ(SetDIBitsToDevice(dc, 1, 1, 2, 2, 0, 0, 0, 2, px, (BITMAPINFO*)&bi, DIB_RGB_COLORS), 2);
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 0, 255));
  SelectObject(dc, old);
  DeleteDC(dc);
  // Monochrome bitmap bits: rows padded to 16 bits, set bits are white.
  uint8_t mono[4] = {0xA0, 0, 0x50, 0};
  HBITMAP m = CreateBitmap(4, 2, 1, 1, mono);
  uint8_t back[4] = {};
  EXPECT_EQ(GetBitmapBits(m, sizeof back, back), 4);
  EXPECT_EQ(std::memcmp(back, mono, 4), 0);
  DeleteObject(m);
  DeleteObject(bm);
}

// Compressed bits passed without a size are read no further than the header's image size (and
// without one, up to their end-of-bitmap code).
TEST(GdiDib, CompressedBitsStopAtTheHeadersImageSize) {
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colours[8];
  } bi{{40, 4, 1, 1, 8, BI_RLE8, 0, 0, 0, 8, 0}, {}};
  bi.colours[5] = {0, 0, 255, 0};  // red
  bi.colours[7] = {255, 0, 0, 0};  // blue
  const uint8_t rle[] = {2, 5, 2, 7, 0, 1};  // two red, two blue, end of bitmap
  struct Case {
    DWORD sizeImage;
    COLORREF third;
  } cases[] = {{0, RGB(0, 0, 255)}, {sizeof rle, RGB(0, 0, 255)}, {2, kBlack}};
  for (const Case& c : cases) {
    bi.h.biSizeImage = c.sizeImage;
    HBITMAP bm = CreateBitmap(4, 1, 1, 32, nullptr);
    EXPECT_EQ(SetDIBits(nullptr, bm, 0, 1, rle, (BITMAPINFO*)&bi, DIB_RGB_COLORS), 1);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 0, 0)) << c.sizeImage;
    EXPECT_EQ(GetPixel(dc, 2, 0), c.third) << c.sizeImage;
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
}

// A picture whose rows hold runs, single pixels and long runs (above 255 pixels at 300 wide),
// drawn in colours of the default 16-colour table.
HBITMAP RunsPicture(int w, int h) {
  HBITMAP bm = CreateBitmap(w, h, 1, 32, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 0, 128), RGB(255, 255, 255), RGB(0, 255, 0), RGB(0, 0, 0)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int k = y % 3 == 0 ? x / 7 : y % 3 == 1 ? x * 3 + y : (x < w / 2 ? 0 : x % 5);
      SetPixel(dc, x, y, colours[k % 5]);
    }
  SelectObject(dc, old);
  DeleteDC(dc);
  return bm;
}

struct RleInfo {
  BITMAPINFOHEADER h;
  RGBQUAD colours[256];
};

// Asks for the run-length form as a saving editor does: the size first, then the bits.
std::vector<uint8_t> CompressedBits(HBITMAP bm, int bpp, RleInfo& bi) {
  bi = {};
  bi.h.biSize = 40;
  BITMAP b{};
  GetObject(bm, sizeof b, &b);
  bi.h.biWidth = b.bmWidth;
  bi.h.biHeight = b.bmHeight;
  bi.h.biPlanes = 1;
  bi.h.biBitCount = (WORD)bpp;
  bi.h.biCompression = bpp == 8 ? BI_RLE8 : BI_RLE4;
  EXPECT_EQ(GetDIBits(nullptr, bm, 0, (UINT)b.bmHeight, nullptr, (BITMAPINFO*)&bi, DIB_RGB_COLORS), b.bmHeight);
  std::vector<uint8_t> bits(bi.h.biSizeImage);
  EXPECT_EQ(GetDIBits(nullptr, bm, 0, (UINT)b.bmHeight, bits.data(), (BITMAPINFO*)&bi, DIB_RGB_COLORS),
            b.bmHeight);
  return bits;
}

// Compressed bits decode to the picture they came from, are smaller than the plain form for
// pictures with runs, end with the end-of-bitmap code, and are refused into a buffer too small.
TEST(GdiDib, GetDIBitsCompressesRuns) {
  for (int bpp : {4, 8}) {
    for (int w : {1, 2, 7, 300}) {
      HBITMAP bm = RunsPicture(w, 6);
      RleInfo bi;
      std::vector<uint8_t> bits = CompressedBits(bm, bpp, bi);
      ASSERT_GE(bits.size(), 2u);
      EXPECT_EQ(bi.h.biCompression, (DWORD)(bpp == 8 ? BI_RLE8 : BI_RLE4));
      EXPECT_EQ(bits[bits.size() - 2], 0);
      EXPECT_EQ(bits[bits.size() - 1], 1);
      if (w == 300) {
        EXPECT_LT(bits.size(), (size_t)Stride(w, bpp) * 6);
      }
      HBITMAP back = CreateBitmap(w, 6, 1, 32, nullptr);
      EXPECT_EQ(SetDIBits(nullptr, back, 0, 6, bits.data(), (BITMAPINFO*)&bi, DIB_RGB_COLORS), 6);
      HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
      HGDIOBJ oa = SelectObject(a, bm), ob = SelectObject(b, back);
      int wrong = 0;
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < w; ++x) wrong += GetPixel(a, x, y) != GetPixel(b, x, y);
      EXPECT_EQ(wrong, 0) << bpp << " bits, " << w << " wide";
      SelectObject(a, oa);
      SelectObject(b, ob);
      DeleteDC(a);
      DeleteDC(b);
      // The size the caller gives is the buffer's: one byte less is refused, nothing written.
      std::vector<uint8_t> small(bits.size() - 1, 0xAB);
      bi.h.biSizeImage = (DWORD)small.size();
      EXPECT_EQ(GetDIBits(nullptr, bm, 0, 6, small.data(), (BITMAPINFO*)&bi, DIB_RGB_COLORS), 0);
      EXPECT_EQ(small[0], 0xAB);
      DeleteObject(back);
      DeleteObject(bm);
    }
  }
}

// A compression that does not match the depth is refused; with the encoding switched off (a
// driver that cannot compress) every compressed request fails and the plain one still works.
TEST(GdiDib, CompressedRequestsRefused) {
  HBITMAP bm = RunsPicture(8, 4);
  RleInfo bi{};
  bi.h = {40, 8, 4, 1, 4, BI_RLE8, 0, 0, 0, 0, 0};
  EXPECT_EQ(GetDIBits(nullptr, bm, 0, 4, nullptr, (BITMAPINFO*)&bi, DIB_RGB_COLORS), 0);
  bi.h = {40, 8, -4, 1, 8, BI_RLE8, 0, 0, 0, 0, 0};  // top-down rows cannot be compressed
  EXPECT_EQ(GetDIBits(nullptr, bm, 0, 4, nullptr, (BITMAPINFO*)&bi, DIB_RGB_COLORS), 0);
  pf::gdi::SetRleEncodingOffered(false);
  for (int bpp : {4, 8}) {
    bi.h = {40, 8, 4, 1, (WORD)bpp, (DWORD)(bpp == 8 ? BI_RLE8 : BI_RLE4), 0, 0, 0, 0, 0};
    EXPECT_EQ(GetDIBits(nullptr, bm, 0, 4, nullptr, (BITMAPINFO*)&bi, DIB_RGB_COLORS), 0);
  }
  bi.h = {40, 8, 4, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  EXPECT_EQ(GetDIBits(nullptr, bm, 0, 4, nullptr, (BITMAPINFO*)&bi, DIB_RGB_COLORS), 4);
  pf::gdi::SetRleEncodingOffered(true);
  DeleteObject(bm);
}

// The 12-byte core header: the same bits, 16-bit fields and a table of 3-byte entries.
TEST(GdiDib, GetDIBitsWithACoreHeader) {
  HBITMAP bm = RunsPicture(7, 3);
  struct {
    BITMAPCOREHEADER h;
    uint8_t table[16 * 3];
  } core{};
  core.h = {12, 7, 3, 1, 4};
  std::vector<uint8_t> viaCore((size_t)Stride(7, 4) * 3), viaInfo(viaCore.size());
  EXPECT_EQ(GetDIBits(nullptr, bm, 0, 3, viaCore.data(), (BITMAPINFO*)&core, DIB_RGB_COLORS), 3);
  RleInfo bi{};
  bi.h = {40, 7, 3, 1, 4, BI_RGB, 0, 0, 0, 0, 0};
  EXPECT_EQ(GetDIBits(nullptr, bm, 0, 3, viaInfo.data(), (BITMAPINFO*)&bi, DIB_RGB_COLORS), 3);
  EXPECT_EQ(viaCore, viaInfo);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(core.table[3 * i], bi.colours[i].rgbBlue) << i;
    EXPECT_EQ(core.table[3 * i + 1], bi.colours[i].rgbGreen) << i;
    EXPECT_EQ(core.table[3 * i + 2], bi.colours[i].rgbRed) << i;
  }
  EXPECT_EQ(core.h.bcBitCount, 4);
  DeleteObject(bm);
}

// 4- and 8-bit bits of a device bitmap take the colours of the palette selected into the DC: a
// picture painted in a palette's colours comes back as that palette's indices.
TEST(GdiDib, GetDIBitsTakesTheSelectedPalette) {
  struct {
    WORD version, count;
    PALETTEENTRY e[3];
  } lp{0x300, 3, {{10, 20, 30, 0}, {200, 100, 50, 0}, {0, 0, 0, 0}}};
  HPALETTE pal = CreatePalette((LOGPALETTE*)&lp);
  HBITMAP bm = CreateBitmap(3, 1, 1, 32, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  SetPixel(dc, 0, 0, RGB(200, 100, 50));
  SetPixel(dc, 1, 0, RGB(10, 20, 30));
  SetPixel(dc, 2, 0, RGB(0, 0, 0));
  SelectObject(dc, old);
  HPALETTE oldPal = SelectPalette(dc, pal, TRUE);
  RleInfo bi{};
  bi.h = {40, 3, 1, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  uint8_t bits[4] = {};
  EXPECT_EQ(GetDIBits(dc, bm, 0, 1, bits, (BITMAPINFO*)&bi, DIB_RGB_COLORS), 1);
  EXPECT_EQ(bits[0], 1);
  EXPECT_EQ(bits[1], 0);
  EXPECT_EQ(bits[2], 2);
  EXPECT_EQ(bi.colours[1].rgbRed, 200);
  EXPECT_EQ(bi.colours[1].rgbBlue, 50);
  SelectPalette(dc, oldPal, TRUE);
  DeleteDC(dc);
  DeleteObject(pal);
  DeleteObject(bm);
}

// The system's Python with Pillow, the oracle of the run-length forms (a private Python on the
// PATH may not have it).
std::string PilPython() {
  for (std::string py : {"/usr/bin/python3", "python3"}) {
    if (!pftest::HaveTool(py)) continue;
    if (pftest::Run({py, "-c", "import PIL.Image"}).ok()) return py;
  }
  return "";
}

// Pillow reads our compressed files as the pixels we meant.
TEST(GdiDib, PillowDecodesOurCompressedBits) {
  std::string py = PilPython();
  if (py.empty()) GTEST_SKIP() << "python3-pil is not installed";
  const std::string dir = pftest::Tree() + "/rle";
  std::filesystem::create_directories(dir);
  for (int bpp : {4, 8}) {
    HBITMAP bm = RunsPicture(37, 5);
    RleInfo bi;
    std::vector<uint8_t> bits = CompressedBits(bm, bpp, bi);
    size_t table = (size_t)4 << bpp;
    std::vector<uint8_t> file{'B', 'M'};
    P32(file, (uint32_t)(14 + 40 + table + bits.size()));
    P32(file, 0);
    P32(file, (uint32_t)(14 + 40 + table));
    const uint8_t* hp = (const uint8_t*)&bi.h;
    file.insert(file.end(), hp, hp + 40);
    const uint8_t* tp = (const uint8_t*)bi.colours;
    file.insert(file.end(), tp, tp + table);
    file.insert(file.end(), bits.begin(), bits.end());
    std::string path = dir + "/rle" + std::to_string(bpp) + ".bmp";
    std::ofstream(path, std::ios::binary).write((const char*)file.data(), (std::streamsize)file.size());
    pftest::RunResult r = pftest::Run(
        {py, "-c",
         "import sys, PIL.Image\n"
         "im = PIL.Image.open(sys.argv[1]).convert('RGB')\n"
         "w, h = im.size\n"
         "print(' '.join('%02x%02x%02x' % im.getpixel((x, y)) for y in range(h) for x in range(w)))\n",
         path});
    ASSERT_TRUE(r.ok()) << r.out;
    std::string want;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    char hex[8];
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 37; ++x) {
        COLORREF c = GetPixel(dc, x, y);
        std::snprintf(hex, sizeof hex, "%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
        want += (want.empty() ? "" : " ") + std::string(hex);
      }
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_EQ(r.out, want + "\n") << bpp << " bits";
    DeleteObject(bm);
  }
}

// The sixteen colours of a 4-bit picture without a table of its own, in their standard order.
const COLORREF kSixteen[16] = {RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
                               RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
                               RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
                               RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};

// A 16 x 1 picture of the sixteen colours, asked for as 4-bit bits: from a 32-bit bitmap, from a
// device bitmap of 4 bits, and from a 4-bit bitmap made by CreateDIBitmap without a table.
TEST(GdiDib, FourBitPicturesUseTheStandardSixteenColours) {
  struct Info {
    BITMAPINFOHEADER h;
    RGBQUAD colours[16];
  };
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  const char* sources[] = {"32-bit bitmap", "4-bit device bitmap", "CreateDIBitmap"};
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    HBITMAP bm = nullptr;
    if (source == sources[0] || source == sources[1]) {
      bm = CreateBitmap(16, 1, 1, source == sources[0] ? 32 : 4, nullptr);
      HDC dc = CreateCompatibleDC(nullptr);
      HGDIOBJ old = SelectObject(dc, bm);
      for (int x = 0; x < 16; ++x) SetPixel(dc, x, 0, kSixteen[x]);
      SelectObject(dc, old);
      DeleteDC(dc);
    } else {
      // Indices 0..15 given as 4-bit bits with the standard table: the bitmap keeps those colours.
      Info in{};
      in.h.biSize = 40;
      in.h.biWidth = 16;
      in.h.biHeight = 1;
      in.h.biPlanes = 1;
      in.h.biBitCount = 4;
      for (int i = 0; i < 16; ++i)
        in.colours[i] = {GetBValue(kSixteen[i]), GetGValue(kSixteen[i]), GetRValue(kSixteen[i]), 0};
      const uint8_t bits[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
      bm = CreateDIBitmap(screen, &in.h, CBM_INIT, bits, (BITMAPINFO*)&in, DIB_RGB_COLORS);
    }
    ASSERT_NE(bm, nullptr);
    Info out{};
    out.h.biSize = 40;
    out.h.biWidth = 16;
    out.h.biHeight = 1;
    out.h.biPlanes = 1;
    out.h.biBitCount = 4;
    uint8_t bits[8] = {};
    ASSERT_EQ(GetDIBits(screen, bm, 0, 1, bits, (BITMAPINFO*)&out, DIB_RGB_COLORS), 1);
    for (int i = 0; i < 16; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(RGB(out.colours[i].rgbRed, out.colours[i].rgbGreen, out.colours[i].rgbBlue), kSixteen[i]);
      EXPECT_EQ((bits[i / 2] >> (i % 2 ? 0 : 4)) & 0xF, i) << "the colour's own index";
    }
    DeleteObject(bm);
  }
  DeleteDC(screen);
}

// Pillow reads a 4-bit file written from our bits and table with each colour at its standard
// index (silver at 7, grey at 8).
TEST(GdiDib, PillowReadsOurFourBitFileAsTheColoursDrawn) {
  std::string py = PilPython();
  if (py.empty()) GTEST_SKIP() << "python3-pil is not installed";
  HBITMAP bm = CreateBitmap(16, 1, 1, 32, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  for (int x = 0; x < 16; ++x) SetPixel(dc, x, 0, kSixteen[x]);
  SelectObject(dc, old);
  DeleteDC(dc);
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colours[16];
  } bi{};
  bi.h.biSize = 40;
  bi.h.biWidth = 16;
  bi.h.biHeight = 1;
  bi.h.biPlanes = 1;
  bi.h.biBitCount = 4;
  uint8_t bits[8] = {};
  ASSERT_EQ(GetDIBits(nullptr, bm, 0, 1, bits, (BITMAPINFO*)&bi, DIB_RGB_COLORS), 1);
  DeleteObject(bm);
  std::vector<uint8_t> file{'B', 'M'};
  P32(file, 14 + 40 + 64 + 8);
  P32(file, 0);
  P32(file, 14 + 40 + 64);
  const uint8_t* hp = (const uint8_t*)&bi.h;
  file.insert(file.end(), hp, hp + 40);
  const uint8_t* tp = (const uint8_t*)bi.colours;
  file.insert(file.end(), tp, tp + 64);
  file.insert(file.end(), bits, bits + 8);
  const std::string dir = pftest::Tree() + "/sixteen";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/sixteen.bmp";
  std::ofstream(path, std::ios::binary).write((const char*)file.data(), (std::streamsize)file.size());
  pftest::RunResult r = pftest::Run({py, "-c",
                                     "import sys, PIL.Image\n"
                                     "im = PIL.Image.open(sys.argv[1])\n"
                                     "rgb = im.convert('RGB')\n"
                                     "print(im.mode, ' '.join('%d:%02x%02x%02x' % ((im.getpixel((x, 0)),) + "
                                     "rgb.getpixel((x, 0))) for x in range(16)))\n",
                                     path});
  ASSERT_TRUE(r.ok()) << r.out;
  std::string want = "P";
  char hex[8];
  for (int i = 0; i < 16; ++i) {
    const COLORREF c = kSixteen[i];
    std::snprintf(hex, sizeof hex, "%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
    want += " " + std::to_string(i) + ":" + hex;
  }
  EXPECT_EQ(r.out, want + "\n");
}

// Icons: a 16 x 16 picture, transparent outside a 8 x 8 square, with one inverting pixel.
TEST(GdiIcon, MasksOverAColouredBackground) {
  HBITMAP color = CreateBitmap(16, 16, 1, 32, nullptr), mask = CreateBitmap(16, 16, 1, 1, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, color);
  PatBlt(dc, 0, 0, 16, 16, BLACKNESS);
  RECT sq{4, 4, 12, 12};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &sq, red);
  SetPixel(dc, 0, 0, kWhite);  // screen-inverting pixel: mask 1, colour white
  SelectObject(dc, mask);
  PatBlt(dc, 0, 0, 16, 16, WHITENESS);
  PatBlt(dc, 4, 4, 8, 8, BLACKNESS);
  SelectObject(dc, old);
  ICONINFO ii{TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&ii);
  ASSERT_NE(icon, nullptr);
  DeleteObject(color);
  DeleteObject(mask);

  HBITMAP screen = CreateBitmap(40, 40, 1, 32, nullptr);
  old = SelectObject(dc, screen);
  HBRUSH green = CreateSolidBrush(RGB(0, 128, 0));
  RECT all{0, 0, 40, 40};
  FillRect(dc, &all, green);
  SetTextColor(dc, RGB(1, 2, 3));  // the icon's colours do not depend on the DC's
  EXPECT_TRUE(DrawIcon(dc, 10, 10, icon));
  EXPECT_EQ(GetPixel(dc, 11, 11), RGB(0, 128, 0));
  EXPECT_EQ(GetPixel(dc, 14, 14), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 21, 21), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 22, 22), RGB(0, 128, 0));
  EXPECT_EQ(GetPixel(dc, 10, 10), RGB(255, 127, 255));
  // Twice the size.
  FillRect(dc, &all, green);
  DrawIconEx(dc, 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL);
  EXPECT_EQ(GetPixel(dc, 8, 8), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 23, 23), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 24, 24), RGB(0, 128, 0));
  ICONINFO back{};
  ASSERT_TRUE(GetIconInfo(icon, &back));
  BITMAP b{};
  GetObjectA(back.hbmMask, sizeof b, &b);
  EXPECT_EQ(b.bmBitsPixel, 1);
  EXPECT_EQ(b.bmWidth, 16);
  EXPECT_EQ(back.xHotspot, 8u);
  DeleteObject(back.hbmMask);
  DeleteObject(back.hbmColor);
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DestroyIcon(icon));
  SelectObject(dc, old);
  DeleteObject(screen);
  DeleteObject(red);
  DeleteObject(green);
  DeleteDC(dc);
}

// An .ICO file with one 4-bit 16 x 16 image: XOR bits then the AND mask, height doubled.
std::vector<uint8_t> MakeIco() {
  std::vector<uint8_t> img;
  P32(img, 40);
  P32(img, 16);
  P32(img, 32);
  P16(img, 1);
  P16(img, 4);
  for (int i = 0; i < 6; ++i) P32(img, 0);
  for (int i = 0; i < 16; ++i) {
    img.push_back(i == 12 ? 255 : 0);  // index 12 is blue, every other one black
    img.push_back(0);
    img.push_back(0);
    img.push_back(0);
  }
  for (int y = 0; y < 16; ++y)  // the left half black (index 0), the right half blue (index 12)
    for (int k = 0; k < 8; ++k) img.push_back(k < 4 ? 0x00 : 0xCC);
  for (int y = 0; y < 16; ++y) {  // AND: the left half transparent
    img.push_back(0xFF);
    img.push_back(0x00);
    img.push_back(0);
    img.push_back(0);
  }
  std::vector<uint8_t> f;
  P16(f, 0);
  P16(f, 1);
  P16(f, 1);
  f.insert(f.end(), {16, 16, 16, 0});
  P16(f, 1);
  P16(f, 4);
  P32(f, (uint32_t)img.size());
  P32(f, 22);
  f.insert(f.end(), img.begin(), img.end());
  return f;
}

TEST(GdiIcon, IcoFilesAndResources) {
  HICON icon = pf::gdi::ReadIconFile(MakeIco());
  ASSERT_NE(icon, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(16, 16, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  PatBlt(dc, 0, 0, 16, 16, WHITENESS);
  DrawIcon(dc, 0, 0, icon);
  EXPECT_EQ(GetPixel(dc, 2, 5), kWhite);
  EXPECT_EQ(GetPixel(dc, 12, 5), RGB(0, 0, 255));
  // The group directory of resources picks the entry nearest the size asked for.
  std::vector<uint8_t> dir;
  P16(dir, 0);
  P16(dir, 1);
  P16(dir, 2);
  dir.insert(dir.end(), {16, 16, 16, 0});
  P16(dir, 1);
  P16(dir, 4);
  P32(dir, 100);
  P16(dir, 7);
  dir.insert(dir.end(), {32, 32, 16, 0});
  P16(dir, 1);
  P16(dir, 4);
  P32(dir, 100);
  P16(dir, 9);
  EXPECT_EQ(LookupIconIdFromDirectoryEx(dir.data(), TRUE, 32, 32, 0), 9);
  EXPECT_EQ(LookupIconIdFromDirectoryEx(dir.data(), TRUE, 16, 16, 0), 7);
  std::vector<uint8_t> bad{1, 2, 3};
  EXPECT_EQ(pf::gdi::ReadIconFile(bad), nullptr);
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
  DestroyIcon(icon);
}

// A sample drawing: shapes, a bitmap, and text in both font families.
void DrawSample(HDC dc, int w, int h) {
  RECT all{0, 0, w, h};
  FillRect(dc, &all, (HBRUSH)(COLOR_BTNFACE + 1));
  RECT panel{8, 8, w - 8, h - 8};
  DrawEdge(dc, &panel, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  FillRect(dc, &panel, (HBRUSH)GetStockObject(WHITE_BRUSH));
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 160));
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(200, 0, 0));
  HGDIOBJ op = SelectObject(dc, pen), ob = SelectObject(dc, hatch);
  Ellipse(dc, 20, 70, 90, 120);
  RoundRect(dc, 100, 70, 170, 120, 12, 12);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  HPEN dash = CreatePen(PS_DASH, 1, RGB(0, 128, 0));
  SelectObject(dc, dash);
  Rectangle(dc, 180, 70, 250, 120);
  SelectObject(dc, op);
  SelectObject(dc, ob);
  DeleteObject(pen);
  DeleteObject(dash);
  DeleteObject(hatch);
  SetBkMode(dc, TRANSPARENT);
  HFONT sans = CreateFontA(13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
  HFONT bold = CreateFontA(13, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
  HFONT mono = CreateFontA(13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, FIXED_PITCH | FF_MODERN, "Courier");
  HGDIOBJ of = SelectObject(dc, sans);
  TextOutA(dc, 16, 16, "The quick brown fox jumps over the lazy dog.", 44);
  SelectObject(dc, bold);
  TextOutA(dc, 16, 32, "Bold: File  Edit  View  Project  Build", 38);
  SelectObject(dc, mono);
  SetTextColor(dc, RGB(128, 0, 0));
  TextOutA(dc, 16, 48, "int main(void) { return 0; }", 28);
  SelectObject(dc, sans);
  SetTextColor(dc, 0);
  RECT r{16, 128, w - 16, h - 16};
  DrawTextA(dc, "Drawn with &DrawText: word break in a rectangle, centred lines.", -1, &r,
            DT_WORDBREAK | DT_CENTER);
  SelectObject(dc, of);
  DeleteObject(sans);
  DeleteObject(bold);
  DeleteObject(mono);
}

TEST(GdiPng, SampleDrawingSnapshotsAreStableAndReadable) {
  const int w = 280, h = 170;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(w, h, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  DrawSample(dc, w, h);
  pftest::TempDir dir;
  ASSERT_TRUE(pf::gdi::WritePng(dc, dir.host("a.png")));
  DrawSample(dc, w, h);
  ASSERT_TRUE(pf::gdi::WritePng(bm, dir.host("b.png")));
  EXPECT_EQ(dir.read("a.png"), dir.read("b.png"));  // the same drawing gives the same bytes
  // For people to look at, beside the test program.
  pf::gdi::WritePng(dc, pftest::SnapshotDir("pfgdi") + "/gdi-sample.png");
  std::string bytes = dir.read("a.png");
  int pw = 0, ph = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(pf::gdi::DecodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()), pw, ph, px));
  EXPECT_EQ(pw, w);
  EXPECT_EQ(ph, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      COLORREF c = GetPixel(dc, x, y);
      ASSERT_EQ(px[(size_t)y * w + x], (uint32_t)(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c)));
    }
  std::string why;
  EXPECT_TRUE(pf::gdi::MatchesPng(dc, dir.host("a.png"), &why)) << why;
  SetPixel(dc, 5, 6, RGB(1, 2, 3));
  EXPECT_FALSE(pf::gdi::MatchesPng(dc, dir.host("a.png"), &why));
  EXPECT_NE(why.find("(5, 6)"), std::string::npos) << why;
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
}

TEST(GdiPng, MatchesStoredReferencePicture) {
  // Shapes only: a picture that stays the same while fonts change.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(48, 32, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  PatBlt(dc, 0, 0, 48, 32, WHITENESS);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  HGDIOBJ ob = SelectObject(dc, blue);
  Ellipse(dc, 2, 2, 30, 30);
  SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
  RoundRect(dc, 20, 8, 46, 30, 8, 8);
  MoveToEx(dc, 0, 31, nullptr);
  LineTo(dc, 47, 0);
  SelectObject(dc, ob);
  DeleteObject(blue);
  std::string ref = std::string(PF_GDI_TESTDATA) + "/shapes.png";
  std::string why;
  if (std::getenv("PF_GDI_WRITE_REFERENCE")) pf::gdi::WritePng(dc, ref);
  EXPECT_TRUE(pf::gdi::MatchesPng(dc, ref, &why)) << why;
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
}

}  // namespace
