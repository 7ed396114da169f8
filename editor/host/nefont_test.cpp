// Font descriptions: the logical fonts they become on the screen and on a device, the way back
// from a logical font, their store form, and fonts made from them.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "nefont.h"
#include "store.h"
#include "testutil.h"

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
  // Without the font file a bitmap kind is the ANSI fixed font at the kind's height.
  LOGFONTA ansi{};
  GetObjectA(GetStockObject(ANSI_FIXED_FONT), sizeof ansi, &ansi);
  SetBitmapFontFileRegistered(false);
  cFontDesc d3;
  d3.Set(3, nullptr, 10, 0, 0);
  ASSERT_EQ(FontDescToScreen(d3, &lf), 1);
  EXPECT_STREQ(lf.lfFaceName, ansi.lfFaceName);
  EXPECT_EQ(lf.lfHeight, -16);
  SetBitmapFontFileRegistered(true);

  // A stock kind copies the stock font, its italic taken from the style.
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
