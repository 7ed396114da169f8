// Bitmaps, icons and cursors from a module's resources, from files and from the system.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "pfi/gdi_internal.h"
#include "pfi/paths.h"
#include "pftest.h"

namespace {

// These numbers have to match the resource ids linked into the test program, since the tests pass
// them through MAKEINTRESOURCEA.
constexpr int kLogo = 101, kApp = 102, kPoint = 103;
const char* kData = PF_IMAGE_TESTDATA;

// A null name gives the running program's own module, so the resources must be linked into the
// test executable. The handle carries no reference and needs no release.
HINSTANCE Self() { return GetModuleHandleA(nullptr); }

// Reads one pixel through a temporary memory DC. A bitmap can be selected into only one DC at a
// time, so the caller must not have it selected elsewhere. Coordinates outside the bitmap give
// CLR_INVALID, which matches no expected colour.
COLORREF PixelOf(HBITMAP bm, int x, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

SIZE SizeOf(HBITMAP bm) {
  BITMAP b{};
  GetObjectA(bm, sizeof b, &b);
  return {b.bmWidth, b.bmHeight};
}

// Draws an icon over white and answers the pixel.
COLORREF IconPixel(HICON icon, int x, int y, int size) {
  HDC dc = CreateCompatibleDC(nullptr);
  // A new memory DC holds only a 1 by 1 monochrome bitmap, so a 32-bit one is put in to keep the
  // icon's colours.
  HBITMAP bm = CreateBitmap(size, size, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  RECT r{0, 0, size, size};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // Zero width and height without DI_DEFAULTSIZE draw the icon at its own size, so `size` should
  // match the icon's. Masked pixels leave the white fill showing, which is why white stands for
  // transparent in the tests.
  DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
  COLORREF c = GetPixel(dc, x, y);
  // The bitmap must leave the DC before DeleteObject, which fails on a selected bitmap.
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
  return c;
}

TEST(Images, BitmapResourcesByNumberAndName) {
  HBITMAP a = LoadBitmapA(Self(), MAKEINTRESOURCEA(kLogo));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(SizeOf(a).cx, 24);
  EXPECT_EQ(SizeOf(a).cy, 16);
  EXPECT_EQ(PixelOf(a, 0, 0), RGB(192, 192, 192));
  EXPECT_EQ(PixelOf(a, 2, 8), RGB(255, 0, 0));
  EXPECT_EQ(PixelOf(a, 20, 15), RGB(0, 0, 255));
  // Resource names are matched without regard to case.
  HBITMAP b = LoadBitmapA(Self(), "namedlogo");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(PixelOf(b, 20, 8), RGB(0, 0, 255));
  // Each load makes a bitmap the caller owns, hence the two DeleteObject calls at the end; icons
  // from LoadIconA are shared instead.
  EXPECT_NE(a, b);
  // Clearing the last error first keeps a stale code from satisfying the check below.
  SetLastError(0);
  EXPECT_EQ(LoadBitmapA(Self(), "NOSUCHBITMAP"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  DeleteObject(a);
  DeleteObject(b);
}

TEST(Images, LoadImageSizesAndColours) {
  // LR_LOADMAP3DCOLORS turns the RGB(192, 192, 192) background into the button face colour, while
  // red stays as it is. At double size, pixel (4, 20) comes from (2, 10) of the 24 by 16 original.
  HBITMAP big = static_cast<HBITMAP>(LoadImageA(Self(), MAKEINTRESOURCEA(kLogo), IMAGE_BITMAP, 48, 32, LR_LOADMAP3DCOLORS));
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(SizeOf(big).cx, 48);
  EXPECT_EQ(SizeOf(big).cy, 32);
  EXPECT_EQ(PixelOf(big, 1, 1), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(PixelOf(big, 4, 20), RGB(255, 0, 0));
  // LR_LOADTRANSPARENT replaces the colour of the first pixel with the window colour. Zero sizes
  // without LR_DEFAULTSIZE keep the resource's own size.
  HBITMAP see = static_cast<HBITMAP>(LoadImageA(Self(), MAKEINTRESOURCEA(kLogo), IMAGE_BITMAP, 0, 0, LR_LOADTRANSPARENT | LR_CREATEDIBSECTION));
  ASSERT_NE(see, nullptr);
  DIBSECTION ds{};
  // GetObjectA fills a whole DIBSECTION only for a DIB section; an ordinary bitmap would answer
  // the smaller size of BITMAP.
  EXPECT_EQ(GetObjectA(see, sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(PixelOf(see, 0, 0), GetSysColor(COLOR_WINDOW));
  // A copy at another size.
  HBITMAP small = static_cast<HBITMAP>(CopyImage(big, IMAGE_BITMAP, 12, 8, 0));
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(SizeOf(small).cx, 12);
  // The reduction is 4 to 1, so (11, 7) stands for the block from (44, 28) to (47, 31) of `big`,
  // its bottom right corner.
  EXPECT_EQ(PixelOf(small, 11, 7), RGB(0, 0, 255));
  DeleteObject(big);
  DeleteObject(see);
  DeleteObject(small);
}

TEST(Images, IconsAndCursorsThroughTheirDirectories) {
  HICON shared = LoadIconA(Self(), MAKEINTRESOURCEA(kApp));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(LoadIconA(Self(), MAKEINTRESOURCEA(kApp)), shared);  // the same handle
  ICONINFO ii{};
  // GetIconInfo hands out fresh copies of the mask and colour bitmaps, which the caller must
  // delete even though the icon itself is shared.
  ASSERT_TRUE(GetIconInfo(shared, &ii));
  EXPECT_TRUE(ii.fIcon);
  EXPECT_EQ(SizeOf(ii.hbmColor).cx, 32);  // the default size
  DeleteObject(ii.hbmMask);
  DeleteObject(ii.hbmColor);
  // The 32-pixel image is yellow here and the 16-pixel one green, so the colour tells which
  // directory entry was chosen.
  EXPECT_EQ(IconPixel(shared, 16, 16, 32), RGB(255, 255, 0));
  EXPECT_EQ(IconPixel(shared, 1, 1, 32), RGB(255, 255, 255));  // masked: the background shows

  HICON small = static_cast<HICON>(LoadImageA(Self(), MAKEINTRESOURCEA(kApp), IMAGE_ICON, 16, 16, 0));
  ASSERT_NE(small, nullptr);
  EXPECT_NE(small, shared);
  EXPECT_EQ(IconPixel(small, 8, 8, 16), RGB(0, 255, 0));
  // The copy is stretched from the 16-pixel handle, so it stays green; picking the 32-pixel image
  // again would give yellow.
  HICON scaled = static_cast<HICON>(CopyImage(small, IMAGE_ICON, 32, 32, 0));
  ASSERT_NE(scaled, nullptr);
  EXPECT_EQ(IconPixel(scaled, 16, 16, 32), RGB(0, 255, 0));
  DestroyIcon(small);
  DestroyIcon(scaled);

  HCURSOR cur = LoadCursorA(Self(), MAKEINTRESOURCEA(kPoint));
  ASSERT_NE(cur, nullptr);
  ASSERT_TRUE(GetIconInfo(cur, &ii));
  EXPECT_FALSE(ii.fIcon);
  EXPECT_EQ(ii.xHotspot, 5u);
  EXPECT_EQ(ii.yHotspot, 7u);
  DeleteObject(ii.hbmMask);
  // A monochrome cursor has no colour bitmap: its mask holds both halves.
  if (ii.hbmColor) DeleteObject(ii.hbmColor);
  EXPECT_EQ(IconPixel(cur, 12, 12, 32), RGB(0, 0, 0));
  EXPECT_EQ(IconPixel(cur, 2, 2, 32), RGB(255, 255, 255));
  EXPECT_EQ(LoadCursorA(Self(), MAKEINTRESOURCEA(kApp)), nullptr);  // an icon is no cursor
}

TEST(Images, FromFiles) {
  // LoadImageA gets the converted path, while the std::ifstream further down opens kData
  // unconverted.
  std::string dir = pf::ToWindows(kData);
  HBITMAP bm = static_cast<HBITMAP>(LoadImageA(nullptr, (dir + "\\logo.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(bm, nullptr);
  EXPECT_EQ(PixelOf(bm, 2, 8), RGB(255, 0, 0));
  DeleteObject(bm);
  HICON ic = static_cast<HICON>(LoadImageA(nullptr, (dir + "\\app.ico").c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
  ASSERT_NE(ic, nullptr);
  EXPECT_EQ(IconPixel(ic, 8, 8, 16), RGB(0, 255, 0));
  DestroyIcon(ic);
  HCURSOR cur = static_cast<HCURSOR>(LoadImageA(nullptr, (dir + "\\hand.cur").c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE));
  ASSERT_NE(cur, nullptr);
  ICONINFO ii{};
  ASSERT_TRUE(GetIconInfo(cur, &ii));
  EXPECT_EQ(ii.xHotspot, 5u);
  DeleteObject(ii.hbmMask);
  if (ii.hbmColor) DeleteObject(ii.hbmColor);
  DestroyCursor(cur);

  // Damaged files: cut short, or a directory that claims more images than it holds.
  pftest::TempDir tmp;
  std::ifstream in(std::string(kData) + "/logo.bmp", std::ios::binary);
  std::string logo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  tmp.write("short.bmp", logo.substr(0, 100));
  std::string ico = "\0\0\1\0\xff\x7f" + std::string(20, '\0');
  // The explicit length of 6 is needed because the literal begins with a zero byte; without it the
  // string would be empty.
  tmp.write("many.ico", std::string("\0\0\1\0\xff\x7f", 6) + std::string(20, '\0'));
  SetLastError(0);
  EXPECT_EQ(LoadImageA(nullptr, tmp.win("short.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_EQ(LoadImageA(nullptr, tmp.win("many.ico").c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(LoadImageA(nullptr, tmp.win("missing.ico").c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Images, SystemImagesAreSharedAndDrawn) {
  const LPCSTR cursors[] = {IDC_ARROW, IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_UPARROW, IDC_SIZE, IDC_ICON,
                            IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE, IDC_SIZENS, IDC_SIZEALL, IDC_NO,
                            IDC_HAND, IDC_APPSTARTING, IDC_HELP};
  const LPCSTR icons[] = {IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK, IDI_WINLOGO};
  const UINT bitmaps[] = {OBM_CHECK, OBM_CHECKBOXES, OBM_CLOSE, OBM_REDUCE, OBM_REDUCED, OBM_ZOOM, OBM_ZOOMD,
                          OBM_RESTORE, OBM_RESTORED, OBM_UPARROW, OBM_DNARROWD, OBM_LFARROWI, OBM_RGARROW,
                          OBM_COMBO, OBM_MNARROW, OBM_SIZE};
  // One picture with every system image, to look at.
  const int cell = 40;
  HDC dc = CreateCompatibleDC(nullptr);
  // Sixteen cells by three rows, 640 by 120 pixels: cursors, icons, then system bitmaps. The
  // longest lists have 16 entries; a seventeenth would fall off the right edge.
  HBITMAP sheet = CreateBitmap(cell * 16, cell * 3, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, sheet);
  RECT all{0, 0, cell * 16, cell * 3};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  int i = 0;
  for (LPCSTR id : cursors) {
    HCURSOR c = LoadCursorA(nullptr, id);
    // The id is a number in a pointer's clothing, so it is cast before printing; streamed as a
    // string it would be dereferenced.
    ASSERT_NE(c, nullptr) << reinterpret_cast<uintptr_t>(id);
    EXPECT_EQ(LoadCursorA(nullptr, id), c);
    // Each cell has a margin of 4, so the third cursor (i = 2) lands at x = 84.
    DrawIconEx(dc, 4 + cell * i++, 4, c, 0, 0, 0, nullptr, DI_NORMAL);
  }
  ICONINFO ii{};
  ASSERT_TRUE(GetIconInfo(LoadCursorA(nullptr, IDC_ARROW), &ii));
  EXPECT_EQ(ii.xHotspot, 0u);
  EXPECT_FALSE(ii.fIcon);
  DeleteObject(ii.hbmMask);
  if (ii.hbmColor) DeleteObject(ii.hbmColor);
  i = 0;
  for (LPCSTR id : icons) {
    HICON c = LoadIconA(nullptr, id);
    ASSERT_NE(c, nullptr);
    // Even without LR_SHARED, a system icon at the default size is expected to be the very handle
    // LoadIconA gave.
    EXPECT_EQ(static_cast<HICON>(LoadImageA(nullptr, id, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE)), c);
    DrawIconEx(dc, 4 + cell * i++, 4 + cell, c, 0, 0, 0, nullptr, DI_NORMAL);
  }
  i = 0;
  for (UINT id : bitmaps) {
    HBITMAP b = LoadBitmapA(nullptr, MAKEINTRESOURCEA(id));
    ASSERT_NE(b, nullptr) << id;
    HDC src = CreateCompatibleDC(nullptr);
    HGDIOBJ o = SelectObject(src, b);
    SIZE s = SizeOf(b);
    BitBlt(dc, 4 + cell * i++, 4 + cell * 2, s.cx, s.cy, src, 0, 0, SRCCOPY);
    SelectObject(src, o);
    DeleteDC(src);
  }
  BITMAP check{};
  GetObjectA(LoadBitmapA(nullptr, MAKEINTRESOURCEA(OBM_CHECK)), sizeof check, &check);
  EXPECT_EQ(check.bmBitsPixel, 1);
  EXPECT_EQ(check.bmWidth, GetSystemMetrics(SM_CXMENUCHECK));
  // This bitmap is two caption buttons wide: with SM_CXSIZE at 18 it would be 36.
  EXPECT_EQ(SizeOf(LoadBitmapA(nullptr, MAKEINTRESOURCEA(OBM_CLOSE))).cx, 2 * GetSystemMetrics(SM_CXSIZE));
  // Ids that name no system image must give null, not a substitute picture.
  EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(1)), nullptr);
  EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCEA(2)), nullptr);

  // A destroyed shared cursor is made again.
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  DestroyCursor(arrow);
  HCURSOR again = LoadCursorA(nullptr, IDC_ARROW);
  ASSERT_NE(again, nullptr);
  ICONINFO ai{};
  // The new handle is not compared with the old one, since a handle value may be reused; reading
  // its information shows that it is live.
  EXPECT_TRUE(GetIconInfo(again, &ai));
  DeleteObject(ai.hbmMask);
  if (ai.hbmColor) DeleteObject(ai.hbmColor);

  SelectObject(dc, old);
  DeleteDC(dc);
  std::string out = pftest::LayerHome() + "/system-images.png";
  // PF_KEEP_PNG replaces the whole output path, file name included, so the sheet can be kept
  // elsewhere.
  if (const char* keep = getenv("PF_KEEP_PNG")) out = keep;
  EXPECT_TRUE(pf::gdi::WritePng(sheet, out));
  DeleteObject(sheet);
}

}  // namespace
