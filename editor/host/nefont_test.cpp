// Font descriptions: the logical fonts they become on the screen and on a device, the way back
// from a logical font, their store form, and fonts made from them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "nefont.h"
#include "pfi/gdi_internal.h"
#include "store.h"
#include "testutil.h"
#include "pftest.h"

namespace {

TEST(FontDescTest, ScreenFontsOfNamedBitmapAndStockKinds) {
  ASSERT_EQ(GetDeviceCaps(GetDC(nullptr), LOGPIXELSY), 96);
  cFontDesc named;
  named.Set(cFontDesc::kNamed, "Arial", 10, kFontBold | kFontItalic | kFontSwiss, 1);
  LOGFONTA lf;
  ASSERT_EQ(FontDescToScreen(named, &lf), 1);
  EXPECT_EQ(lf.lfHeight, -13);
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfPitchAndFamily, 0x21);
  EXPECT_EQ(lf.lfOutPrecision, 4);
  EXPECT_EQ(lf.lfQuality, 2);
  EXPECT_EQ(lf.lfCharSet, 0);
  EXPECT_STREQ(lf.lfFaceName, "Arial");
  named.SetStyle(kFontRoman | kFontSwiss | kFontSymbol | kFontUnderline);
  named.SetPitch(2);
  FontDescToScreen(named, &lf);
  EXPECT_EQ(lf.lfPitchAndFamily, 0x12);
  EXPECT_EQ(lf.lfCharSet, 2);
  EXPECT_EQ(lf.lfUnderline, 1);
  EXPECT_EQ(lf.lfWeight, 400);

  struct sCase {
    int kind;
    const char* face;
    int height;
  } bitmaps[] = {{0, "PL4x6", -8}, {1, "PL8x8", -11}, {2, "PL8x10", -13}, {3, "PL10x14", -16}, {4, "PL12x16", -20}};
  for (const sCase& c : bitmaps) {
    cFontDesc d;
    d.Set(c.kind, nullptr, 10, 0, 1);
    ASSERT_EQ(FontDescToScreen(d, &lf), 1) << c.kind;
    EXPECT_STREQ(lf.lfFaceName, c.face);
    EXPECT_EQ(lf.lfHeight, c.height);
    EXPECT_EQ(lf.lfPitchAndFamily, 1);
  }
  // A stock kind copies the stock font, its italic taken from the style.
  LOGFONTA ansi{};
  GetObjectA(GetStockObject(ANSI_FIXED_FONT), sizeof ansi, &ansi);
  cFontDesc stock;
  stock.Set(6, nullptr, 10, kFontItalic, 0);
  ASSERT_EQ(FontDescToScreen(stock, &lf), 1);
  EXPECT_STREQ(lf.lfFaceName, ansi.lfFaceName);
  EXPECT_EQ(lf.lfHeight, ansi.lfHeight);
  EXPECT_EQ(lf.lfItalic, 1);

  for (int kind : {9, -1}) {
    cFontDesc bad;
    bad.SetKind(kind);
    EXPECT_EQ(FontDescToScreen(bad, &lf), 0) << kind;
  }
}

// The folder of the test program, which the build shares with the library and the font file.
std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string p(path, n);
  p.resize(p.find_last_of("\\/") + 1);
  return p;
}

// A fresh folder of its own under the temporary folder.
std::string TempFolder(const char* name) {
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  const std::string dir = std::string(temp) + name;
  CreateDirectoryA(dir.c_str(), nullptr);
  DeleteFileA((dir + "\\qovfonts.fon").c_str());
  return dir + "\\";
}

struct sFaceSeen {
  std::string face;
  TEXTMETRICA tm{};
};

sFaceSeen SeeFont(HFONT font) {
  sFaceSeen seen;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  char face[LF_FACESIZE] = {};
  GetTextFaceA(dc, sizeof face, face);
  seen.face = face;
  GetTextMetricsA(dc, &seen.tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return seen;
}

// The build puts the font file beside the program; the library takes it from beside the module
// that holds its code, by full path, and the five bitmap kinds then realise the file's own faces:
// normal weight, fixed pitch, the cell the name says.
TEST(BitmapFontFileTest, TheFileBesideTheModuleIsRegisteredAndItsFacesAreFound) {
  EXPECT_EQ(BitmapFontFilePath(), ProgramFolder() + "qovfonts.fon");
  ASSERT_TRUE(BitmapFontFileRegistered()) << BitmapFontFilePath();
  struct sCase {
    int kind;
    const char* face;
    int width, height;
  } cases[] = {{0, "PL4x6", 4, 6}, {1, "PL8x8", 8, 8}, {2, "PL8x10", 8, 10}, {3, "PL10x14", 10, 14}, {4, "PL12x16", 12, 16}};
  for (const sCase& c : cases) {
    cFontDesc d;
    d.Set(c.kind, nullptr, 10, 0, 1);
    cFont font;
    ASSERT_TRUE(font.Create(d)) << c.kind;
    const sFaceSeen seen = SeeFont(font.Handle());
    EXPECT_EQ(seen.face, c.face) << c.kind;
    EXPECT_EQ(seen.tm.tmHeight, c.height) << c.kind;
    EXPECT_EQ(seen.tm.tmAveCharWidth, c.width) << c.kind;
    EXPECT_EQ(seen.tm.tmMaxCharWidth, c.width) << c.kind;
    EXPECT_EQ(seen.tm.tmWeight, FW_NORMAL) << c.kind;
    EXPECT_EQ(seen.tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << c.kind;  // the bit set means variable
    EXPECT_EQ(font.CharHeight(), c.height) << c.kind;
  }

  // A picture of the five faces to look at: each line in its own face, black on white.
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 600, 80);
  HGDIOBJ oldBmp = SelectObject(mem, bmp);
  RECT all{0, 0, 600, 80};
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetTextColor(mem, RGB(0, 0, 0));
  SetBkMode(mem, TRANSPARENT);
  int y = 2;
  for (const sCase& c : cases) {
    cFontDesc d;
    d.Set(c.kind, nullptr, 10, 0, 0);
    cFont font;
    ASSERT_TRUE(font.Create(d));
    HGDIOBJ oldFont = SelectObject(mem, font.Handle());
    const std::string line = std::string(c.face) + ": int main() { return 0; } // Agjy 0123";
    TextOutA(mem, 2, y, line.c_str(), static_cast<int>(line.size()));
    SIZE extent{};
    GetTextExtentPoint32A(mem, "M", 1, &extent);
    EXPECT_EQ(extent.cx, c.width) << c.kind;
    int ink = 0;
    for (int py = y; py < y + c.height; ++py)
      for (int px = 2; px < 2 + c.width * 5; ++px) ink += GetPixel(mem, px, py) == RGB(0, 0, 0);
    EXPECT_GT(ink, 5) << c.face;  // "PL4x6" and the like draw ink
    SelectObject(mem, oldFont);
    y += c.height + 2;
  }
  const char* env = std::getenv("QUILL_SNAPSHOTS");
  const std::string dir = env && *env ? std::string(env) : pftest::Tree() + "/pf-tmp/quill-snapshots";
  mkdir(dir.c_str(), 0755);
  EXPECT_TRUE(pf::gdi::WritePng(bmp, dir + "/bitmap-fonts.png"));
  SelectObject(mem, oldBmp);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

// Registration follows the system's answer: a folder without the file, or with something else
// under its name, leaves the file unregistered (and nothing to remove); the bitmap kinds then fall
// back to the ANSI fixed font.
TEST(BitmapFontFileTest, AMissingOrBadFileIsNotRegistered) {
  const std::string empty = TempFolder("nefont-none");
  {
    cBitmapFontFile file(empty);
    EXPECT_EQ(file.Path(), empty + "qovfonts.fon");
    EXPECT_FALSE(file.Registered());
  }
  const std::string bad = TempFolder("nefont-bad");
  HANDLE f = CreateFileA((bad + "qovfonts.fon").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(f, "not a font", 10, &written, nullptr);
  CloseHandle(f);
  EXPECT_FALSE(cBitmapFontFile(bad).Registered());
  EXPECT_FALSE(cBitmapFontFile("").Registered());
  // The real file registers again (one more reference), and leaves the library's own in place.
  {
    cBitmapFontFile again(ProgramFolder());
    EXPECT_TRUE(again.Registered());
  }

  // Without the file the bitmap kinds become the ANSI fixed font at the kind's height.
  LOGFONTA ansi{};
  GetObjectA(GetStockObject(ANSI_FIXED_FONT), sizeof ansi, &ansi);
  SetBitmapFontFileRegistered(false);
  for (int kind = 0; kind <= 4; ++kind) {
    cFontDesc d;
    d.Set(kind, nullptr, 10, 0, 0);
    LOGFONTA lf;
    ASSERT_EQ(FontDescToScreen(d, &lf), 1);
    EXPECT_STREQ(lf.lfFaceName, ansi.lfFaceName) << kind;
    EXPECT_EQ(lf.lfHeight, -BitmapFontHeight(kind)) << kind;
    cFont font;
    ASSERT_TRUE(font.Create(d));
    EXPECT_EQ(SeeFont(font.Handle()).face, ansi.lfFaceName) << kind;
  }
  SetBitmapFontFileRegistered(true);
  cFontDesc d3;
  d3.Set(3, nullptr, 10, 0, 0);
  cFont font;
  ASSERT_TRUE(font.Create(d3));
  EXPECT_EQ(SeeFont(font.Handle()).face, "PL10x14") << "the library's file is still registered";
}

TEST(FontDescTest, DeviceFontsScaleToTheDeviceAndUnknownKindsPrintInCourier) {
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  LOGFONTA lf;
  cFontDesc named;
  named.Set(cFontDesc::kNamed, "Arial", 12, kFontSymbol, 0);
  ASSERT_EQ(FontDescToDevice(named, &lf, dc), 1);
  EXPECT_EQ(lf.lfHeight, -MulDiv(12, dpi, 72));
  EXPECT_EQ(lf.lfCharSet, 0);  // the symbol set is for the screen only
  cFontDesc bitmap;
  bitmap.Set(3, nullptr, 10, kFontItalic, 0);
  ASSERT_EQ(FontDescToDevice(bitmap, &lf, dc), 1);
  EXPECT_EQ(lf.lfHeight, -MulDiv((dpi / 2 + 16 * 72) / dpi, dpi, 72));
  EXPECT_EQ(lf.lfItalic, 1);
  cFontDesc unknown;
  unknown.Set(9, nullptr, 10, kFontBold, 0);
  ASSERT_EQ(FontDescToDevice(unknown, &lf, dc), 1);
  EXPECT_STREQ(lf.lfFaceName, "Courier");
  EXPECT_EQ(lf.lfWeight, 400);
  EXPECT_EQ(lf.lfHeight, -MulDiv(10, dpi, 72));
  EXPECT_EQ(FontDescToDevice(named, &lf, nullptr), 0);
  ReleaseDC(nullptr, dc);
}

TEST(FontDescTest, ALogicalFontComesBackAsANamedFace) {
  LOGFONTA lf{};
  lf.lfHeight = -13;
  lf.lfWeight = 700;
  lf.lfPitchAndFamily = 0x22;
  lf.lfUnderline = 1;
  std::strcpy(lf.lfFaceName, "Helv");
  cFontDesc d;
  EXPECT_EQ(FontDescFromLogFont(d, lf), 1);
  EXPECT_EQ(d.GetKind(), cFontDesc::kNamed);
  EXPECT_EQ(d.GetSize(), 10);
  EXPECT_EQ(d.GetStyle(), kFontBold | kFontSwiss | kFontUnderline);
  EXPECT_EQ(d.GetPitch(), 2);
  cStr face;
  d.GetFace(face);
  EXPECT_STREQ(face, "Helv");
  EXPECT_TRUE(d.IsValid());
  EXPECT_FALSE(cFontDesc().IsValid());
}

TEST(FontDescTest, TheStoreFormHoldsTheKindAndForANamedFaceItsSizeStyleAndFace) {
  cFontDesc stock;
  stock.Set(5, nullptr, 10, kFontBold, 1);
  cFontDesc named;
  named.Set(cFontDesc::kNamed, "Courier New", 9, kFontItalic, 1);
  const std::string stockBytes = WriteTextStore([&](cOTextFileStore& s) { EXPECT_EQ(stock.Write(s), 1); });
  const std::string namedBytes = WriteTextStore([&](cOTextFileStore& s) { EXPECT_EQ(named.Write(s), 1); });
  const std::string oneInt = WriteTextStore([](cOTextFileStore& s) { s.WriteInt(5); });
  EXPECT_EQ(stockBytes, oneInt);
  cFontDesc back;
  EXPECT_EQ(ReadTextStore(namedBytes, [&](cITextFileStore& s) { return back.Read(s); }), 1);
  EXPECT_EQ(back.GetKind(), cFontDesc::kNamed);
  EXPECT_EQ(back.GetSize(), 9);
  EXPECT_EQ(back.GetStyle(), kFontItalic);
  EXPECT_EQ(back.GetPitch(), 0);  // the pitch is not kept
  cStr face;
  back.GetFace(face);
  EXPECT_STREQ(face, "Courier New");
  // A store that ends early: the kind read so far stays.
  cFontDesc partial;
  const std::string cut = namedBytes.substr(0, oneInt.size());
  EXPECT_EQ(ReadTextStore(cut, [&](cITextFileStore& s) { return partial.Read(s); }), 0);
  EXPECT_EQ(partial.GetKind(), cFontDesc::kNamed);
}

TEST(FontTest, FontsFromFacesAndDescriptions) {
  AssertCatcher caught;
  cFont face("Arial", 10, kFontBold);
  ASSERT_NE(face.Handle(), nullptr);
  LOGFONTA lf{};
  GetObjectA(face.Handle(), sizeof lf, &lf);
  EXPECT_EQ(lf.lfHeight, -13);
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_GT(face.CharHeight(), 0);
  EXPECT_EQ(face.Desc().GetKind(), cFontDesc::kUnset);
  cFont font;
  cFontDesc stock;
  stock.Set(7, nullptr, 10, 0, 0);
  EXPECT_TRUE(font.Create(stock));
  EXPECT_EQ(font.Handle(), GetStockObject(OEM_FIXED_FONT));
  cFontDesc bad;
  bad.SetKind(9);
  EXPECT_FALSE(font.Create(bad));
  EXPECT_EQ(font.Handle(), nullptr);
  EXPECT_EQ(font.Desc().GetKind(), 9);
  // The stock font survives being replaced.
  LOGFONTA oem{};
  EXPECT_NE(GetObjectA(GetStockObject(OEM_FIXED_FONT), sizeof oem, &oem), 0);
  EXPECT_TRUE(caught.reports().empty());
  cFontDesc d;
  d.Set(cFontDesc::kNamed, "Arial", 300, 0, 0);
  EXPECT_EQ(d.GetSize(), 300);
  EXPECT_FALSE(caught.reports().empty());
}

}  // namespace
