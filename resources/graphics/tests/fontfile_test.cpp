// The raster font reader and writer: layout, offsets, glyph bits, refusals, and ftdump's view.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "easel/fontedit.h"
#include "easel/fontfile.h"
#include "easel_testutil.h"
#include "pftest.h"

namespace {

using easel_test::Le;


// Sets pixel (x, y) of a glyph to ink (a clear bit in the glyph's DIB).
void Ink(HGLOBAL glyph, int x, int y) {
  BYTE* p = (BYTE*)GlobalLock(glyph);
  int h = GE_DibHeight(p), stride = GE_DibStride(GE_DibWidth(p), 1);
  GE_GetDibBits(p)[(size_t)(h - 1 - y) * stride + x / 8] &= (BYTE) ~(0x80 >> (x % 8));
  GlobalUnlock(glyph);
}

std::vector<uint8_t> Bytes(const GE_Font& f) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(GE_WriteFont(f, out, &error)) << error;
  return out;
}

TEST(EaselFont, NewFontLayout) {
  GE_Font f;
  GE_NewFont(f, 32, 127, 12, 400, 0x10, 0, false, false, false, false);
  std::vector<uint8_t> b = Bytes(f);
  EXPECT_EQ(b.size(), 1683u);
  EXPECT_EQ(Le(b, fnt::kVersion, 2), 0x200u);
  EXPECT_EQ(Le(b, fnt::kSize, 4), 1683u);
  EXPECT_EQ(Le(b, fnt::kBitsOffset, 4), 118u + 97 * 4);
  EXPECT_EQ(Le(b, fnt::kFace, 4), 118u + 388 + 96 * 12 + 12);
  EXPECT_EQ(Le(b, fnt::kDevice, 4), Le(b, fnt::kFace, 4) + 9);
  EXPECT_EQ(std::string((const char*)&b[Le(b, fnt::kFace, 4)]), "FontName");
  EXPECT_EQ(std::string((const char*)&b[Le(b, fnt::kDevice, 4)]), "VGA");
  EXPECT_EQ(b[fnt::kDefaultChar], 32);
  EXPECT_EQ(Le(b, fnt::kPixHeight, 2), 12u);
  // The table: 96 glyphs of 8 x 12 at growing offsets, then the closing entry.
  for (int i = 0; i <= 96; ++i) {
    EXPECT_EQ(Le(b, 118 + 4 * (size_t)i, 2), 8u) << i;
    EXPECT_EQ(Le(b, 118 + 4 * (size_t)i + 2, 2), 506u + 12 * (size_t)i) << i;
  }
  for (size_t i = 506; i < 506 + 1164; ++i) ASSERT_EQ(b[i], 0) << i;  // blank glyphs: no ink
}

// Glyph bits go column by column, top row first, the leftmost pixel in the high bit; both
// versions read back to the same glyphs and texts.
TEST(EaselFont, GlyphBitsAndBothVersions) {
  GE_Font f;
  GE_NewFont(f, 65, 66, 12, 700, 0x20, 0, true, false, false, true);
  f.glyphs.SetGlyph(65, GE_CreateDib(9, 12, 1, 0xFF));
  Ink(f.glyphs.GetGlyph(65), 0, 0);
  Ink(f.glyphs.GetGlyph(65), 8, 11);
  Ink(f.glyphs.GetGlyph(65), 3, 5);
  f.SetField(fnt::kMaxWidth, 2, 9);
  f.copyright = std::string(60, 'c');
  f.device.clear();
  for (int version : {0x200, 0x300}) {
    f.SetField(fnt::kVersion, 2, version);
    std::vector<uint8_t> b = Bytes(f);
    const size_t H = version == 0x200 ? 118 : 148, entry = version == 0x200 ? 4 : 6;
    EXPECT_EQ(Le(b, fnt::kBitsOffset, 4), H + 3 * entry) << version;
    size_t at = H + 3 * entry;
    EXPECT_EQ(Le(b, H, 2), 9u);
    EXPECT_EQ(Le(b, H + 2, (int)entry - 2), at);
    EXPECT_EQ(Le(b, H + entry + 2, (int)entry - 2), at + 24) << "the 9-wide glyph takes 24 bytes";
    EXPECT_EQ(b[at], 0x80);           // column 0, row 0: pixel 0
    EXPECT_EQ(b[at + 5], 0x10);       // column 0, row 5: pixel 3
    EXPECT_EQ(b[at + 12 + 11], 0x80);  // column 1, row 11: pixel 8
    EXPECT_EQ(b[fnt::kCopyright + 58], 'c');
    EXPECT_EQ(b[fnt::kCopyright + 59], 0);  // 59 characters and a NUL
    EXPECT_EQ(Le(b, fnt::kDevice, 4), 0u);
    EXPECT_EQ(b.back(), 0);
    EXPECT_EQ(std::string((const char*)&b[b.size() - 9]), "FontName");
    if (version == 0x300) {
      EXPECT_EQ(b[118], 2);  // flags of a proportional font
    }

    GE_Font back;
    GE_FontRefusal why;
    ASSERT_TRUE(GE_ReadFont(b.data(), b.size(), back, &why)) << why.message;
    EXPECT_EQ(back.glyphs.GetGlyphWidth(65), 9);
    EXPECT_EQ(GE_DibBytes(back.glyphs.GetGlyph(65)), GE_DibBytes(f.glyphs.GetGlyph(65)));
    EXPECT_EQ(back.copyright, std::string(59, 'c'));
    EXPECT_EQ(back.face, "FontName");
    EXPECT_EQ(back.device, "");
    EXPECT_EQ(Bytes(back), b) << version;
  }
}

TEST(EaselFont, Refusals) {
  GE_Font f;
  GE_NewFont(f, 32, 40, 10, 400, 0x30, 0, false, false, false, false);
  const std::vector<uint8_t> good = Bytes(f);
  const std::string invalid = "Invalid data was found in the font header";
  struct Case {
    const char* name;
    size_t at;
    int bytes;
    uint32_t value;
    UINT id;
    std::string message;
  } cases[] = {
      {"vector", fnt::kType, 2, 1, 2252, "The font editor only supports raster (bitmap) fonts.  This font is a vector font."},
      {"type 2", fnt::kType, 2, 2, 2253, invalid},
      {"first code 0", fnt::kFirstChar, 1, 0, 2253, invalid},
      {"last code 0", fnt::kLastChar, 1, 0, 2253, invalid},
      {"last below first", fnt::kLastChar, 1, 31, 2253, invalid},
      {"points 0", fnt::kPoints, 2, 0, 2253, invalid},
      {"points 129", fnt::kPoints, 2, 129, 2253, invalid},
      {"reserved", fnt::kReserved, 1, 1, 2253, invalid},
      {"total above 0xFFFF", fnt::kSize, 4, 0x10000, 2253, invalid},
      {"version 0x100", fnt::kVersion, 2, 0x100, 2253, invalid},
      {"glyph wider than the maximum", fnt::kMaxWidth, 2, 7, 2253, invalid},
      {"entry outside", 118 + 2, 2, 0xFF00, 2253, invalid},
      {"face outside", fnt::kFace, 4, 5000, 2253, invalid},
      {"total cuts the bits", fnt::kSize, 4, 200, 2253, invalid},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = good;
    for (int i = 0; i < c.bytes; ++i) b[c.at + i] = (uint8_t)(c.value >> (8 * i));
    GE_Font kept;
    GE_NewFont(kept, 65, 65, 8, 400, 0, 0, false, false, false, false);
    GE_FontRefusal why;
    EXPECT_FALSE(GE_ReadFont(b.data(), b.size(), kept, &why)) << c.name;
    EXPECT_EQ(why.messageId, c.id) << c.name;
    EXPECT_EQ(why.message, c.message) << c.name;
    EXPECT_EQ(why.result, (HRESULT)(c.id == 2252 ? 0x80070001 : 0x80070000)) << c.name;
    EXPECT_EQ(kept.glyphs.GetFirst(), 65) << c.name << ": the font is left as it was";
  }
  // 3.0 fonts with ABC spacing or colours.
  GE_Font three;
  GE_NewFont(three, 32, 40, 10, 400, 0x30, 0, false, false, false, false);
  three.SetField(fnt::kVersion, 2, 0x300);
  for (auto [flag, text] : {std::pair<uint8_t, const char*>{0x04, "ABC fonts are not supported."},
                            {0x08, "ABC fonts are not supported."},
                            {0x10, "Color fonts are not supported."}}) {
    three.extension[0] = (uint8_t)(1 | flag);
    std::vector<uint8_t> b = Bytes(three);
    GE_Font out;
    GE_FontRefusal why;
    EXPECT_FALSE(GE_ReadFont(b.data(), b.size(), out, &why));
    EXPECT_EQ(why.message, text);
    EXPECT_EQ(why.result, (HRESULT)0x80070001);
  }
  // Truncated anywhere: refused, never read past the end.
  for (size_t n = 0; n < good.size(); n += 7) {
    GE_Font out;
    EXPECT_FALSE(GE_ReadFont(good.data(), n, out, nullptr)) << n;
  }
}

// A 2.0 font whose bits pass 64 KB cannot hold its offsets: the writer refuses it.
TEST(EaselFont, TooLargeForVersionTwo) {
  GE_Font f;
  GE_NewFont(f, 1, 255, 128, 400, 0, 0, false, false, false, false);
  f.glyphs.ResizeAll(64, -1);
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_FALSE(GE_WriteFont(f, out, &error));
  EXPECT_FALSE(error.empty());
  f.SetField(fnt::kVersion, 2, 0x300);
  EXPECT_TRUE(GE_WriteFont(f, out, &error));
}

TEST(EaselFont, RangeChangesKeepGlyphs) {
  GE_Font f;
  GE_NewFont(f, 40, 50, 10, 400, 0, 0, false, false, false, false);
  Ink(f.glyphs.GetGlyph(45), 1, 1);
  std::vector<uint8_t> kept = GE_DibBytes(f.glyphs.GetGlyph(45));
  ASSERT_TRUE(f.glyphs.SetRange(44, 60, 6, 10));
  EXPECT_EQ(f.glyphs.GetFirst(), 44);
  EXPECT_EQ(GE_DibBytes(f.glyphs.GetGlyph(45)), kept);
  EXPECT_EQ(f.glyphs.GetGlyphWidth(60), 6);
  EXPECT_EQ(f.glyphs.GetGlyph(43), nullptr);
}

// ftdump reads our fonts of both versions, in the .FNT file form.
// The header's setters: each change is one undo step that gives the bytes of the font back
// exactly, redo makes it again, and setting the value a field has already makes no step.
TEST(EaselFont, HeaderSettersAreUndoneToTheSameBytes) {
  GE_Font font;
  GE_NewFont(font, 32, 127, 12, 400, 0x10, 0, false, false, false, false);
  font.face = "FontName";
  std::vector<uint8_t> original, changed, again;
  std::string error;
  ASSERT_TRUE(GE_WriteFont(font, original, &error)) << error;
  struct Case {
    const char* name;
    std::function<bool(GE_CFontGlyphs&)> set;
    std::function<bool(const GE_Font&)> holds;
  };
  const Case cases[] = {
      {"weight", [](GE_CFontGlyphs& g) { return g.SetField(fnt::kWeight, 2, 700, 2230); },
       [](const GE_Font& f) { return f.Field(fnt::kWeight, 2) == 700; }},
      {"character set", [](GE_CFontGlyphs& g) { return g.SetField(fnt::kCharSet, 1, 255, 2231); },
       [](const GE_Font& f) { return f.Field(fnt::kCharSet, 1) == 255; }},
      {"family keeps the pitch bits", [](GE_CFontGlyphs& g) { return g.SetFamily(0x30); },
       [](const GE_Font& f) { return f.Field(fnt::kPitchAndFamily, 1) == 0x31; }},
      {"face", [](GE_CFontGlyphs& g) { return g.SetText(&GE_Font::face, "Serif Seven", 2234); },
       [](const GE_Font& f) { return f.face == "Serif Seven"; }},
      {"pixel width of a fixed font, with its widths", [](GE_CFontGlyphs& g) { return g.SetPixelWidth(10); },
       [](const GE_Font& f) {
         return f.Field(fnt::kPixWidth, 2) == 10 && f.Field(fnt::kMaxWidth, 2) == 10 && f.Field(fnt::kAvgWidth, 2) == 10 &&
                f.glyphs.GetGlyphWidth(32) == 10 && f.glyphs.GetGlyphWidth(127) == 10;
       }},
      {"pixel height", [](GE_CFontGlyphs& g) { return g.SetPixelHeight(16); },
       [](const GE_Font& f) { return f.Field(fnt::kPixHeight, 2) == 16; }},
      {"proportional", [](GE_CFontGlyphs& g) { return g.SetPitch(true); },
       [](const GE_Font& f) { return (f.Field(fnt::kPitchAndFamily, 1) & 1) == 1 && f.glyphs.GetGlyphWidth(65) == 8; }},
      {"range", [](GE_CFontGlyphs& g) { return g.SetCharRange(48, 140); },
       [](const GE_Font& f) {
         return f.glyphs.GetFirst() == 48 && f.glyphs.GetLast() == 140 && f.Field(fnt::kFirstChar, 1) == 48 &&
                f.Field(fnt::kLastChar, 1) == 140 && f.glyphs.GetGlyphWidth(140) == 8;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GE_CFontGlyphs g;
    ASSERT_TRUE(GE_ReadFont(original.data(), original.size(), g.GetFont(), nullptr));
    if (std::string(c.name) == "family keeps the pitch bits") {
      // The pitch bit set before the step is part of what undo gives back.
      g.GetFont().SetField(fnt::kPitchAndFamily, 1, 0x11);
    }
    ASSERT_TRUE(g.Choose(65));
    std::vector<uint8_t> before;
    ASSERT_TRUE(GE_WriteFont(g.GetFont(), before, &error));
    ASSERT_TRUE(c.set(g));
    EXPECT_TRUE(c.holds(g.GetFont()));
    EXPECT_EQ(g.GetUndoList().Count(), 1u);
    EXPECT_FALSE(c.set(g)) << "the same value again makes no step";
    EXPECT_EQ(g.GetUndoList().Count(), 1u);
    ASSERT_TRUE(GE_WriteFont(g.GetFont(), changed, &error));
    ASSERT_TRUE(g.GetUndoList().Undo());
    g.Store();
    ASSERT_TRUE(GE_WriteFont(g.GetFont(), again, &error));
    EXPECT_EQ(again, before);
    ASSERT_TRUE(g.GetUndoList().Redo());
    g.Store();
    ASSERT_TRUE(GE_WriteFont(g.GetFont(), again, &error));
    EXPECT_EQ(again, changed);
  }
}

// A range that leaves out the current character makes the first code current; undoing it brings
// back the glyph that had been drawn in a character the range dropped.
TEST(EaselFont, ARangeDroppingTheCurrentCharacterIsUndoneWithItsGlyph) {
  GE_CFontGlyphs g;
  GE_NewFont(g.GetFont(), 32, 127, 12, 400, 0x10, 0, false, false, false, false);
  ASSERT_TRUE(g.Choose(100));
  g.RecordPixelChange(1507);
  ::SetPixel(g.GetGlyph()->GetImageDC(), 2, 3, RGB(0, 0, 0));
  g.Store();
  EXPECT_FALSE(g.SetCharRange(90, 80)) << "last below first";
  ASSERT_TRUE(g.SetCharRange(40, 60));
  EXPECT_EQ(g.GetCode(), 40);
  EXPECT_EQ(g.GetFont().glyphs.GetGlyph(100), nullptr);
  ASSERT_TRUE(g.GetUndoList().Undo());
  EXPECT_EQ(g.GetCode(), 40) << "the character edited stays while the font has it";
  ASSERT_TRUE(g.Choose(100));
  EXPECT_EQ(easel_test::Pixel(*g.GetGlyph(), 2, 3), 0u) << "the drawn pixel is back";
}

// Back to fixed pitch, every glyph of a proportional font becomes as wide as the pixel width, and
// one undo gives the glyphs their own widths again; a fixed font's width is not set while the font
// is proportional.
TEST(EaselFont, FixedPitchResizesEveryGlyphAndUndoRestoresTheirWidths) {
  GE_CFontGlyphs g;
  GE_NewFont(g.GetFont(), 65, 70, 12, 400, 0x10, 0, false, false, false, true);
  g.GetFont().glyphs.SetGlyph(66, GE_CreateDib(5, 12, 1, 0xFF));
  g.GetFont().glyphs.SetGlyph(67, GE_CreateDib(7, 12, 1, 0xFF));
  ASSERT_TRUE(g.Choose(65));
  EXPECT_FALSE(g.SetPixelWidth(6)) << "a proportional font has no pixel width to set";
  ASSERT_TRUE(g.SetPitch(false));
  for (int code = 65; code <= 70; ++code) EXPECT_EQ(g.GetFont().glyphs.GetGlyphWidth(code), 8) << code;
  ASSERT_TRUE(g.GetUndoList().Undo());
  EXPECT_TRUE(g.IsProportional());
  EXPECT_EQ(g.GetFont().glyphs.GetGlyphWidth(66), 5);
  EXPECT_EQ(g.GetFont().glyphs.GetGlyphWidth(67), 7);
  EXPECT_EQ(g.GetUndoList().Count(), 0u);
}

// The font preview's grid: 96 characters of a fixed 8-pixel font 12 high take 9 columns and 11
// rows of 12 x 16 cells, centred in the rectangle (halves rounded toward zero), the first glyph 2
// pixels inside.
TEST(EaselFont, ThePreviewLaysTheGlyphsOutInANearlySquareGrid) {
  GE_Font font;
  GE_NewFont(font, 32, 127, 12, 400, 0x10, 0, false, false, false, false);
  const GE_FontPreviewLayout l = GE_LayOutFontPreview(font, RECT{0, 0, 201, 301});
  EXPECT_EQ(l.columns, 9);
  EXPECT_EQ(l.rows, 11);
  EXPECT_EQ(l.cellWidth, 12);
  EXPECT_EQ(l.cellHeight, 16);
  EXPECT_EQ(l.x, (201 - 9 * 12) / 2 + 2);
  EXPECT_EQ(l.y, (301 - 11 * 16) / 2 + 2);
}

TEST(EaselFont, FtdumpAcceptsOurFonts) {
  if (!pftest::HaveTool("ftdump")) GTEST_SKIP() << "freetype2-demos (ftdump) is not installed";
  const std::string dir = pftest::Tree() + "/fnt";
  std::filesystem::create_directories(dir);
  for (int version : {0x200, 0x300}) {
    GE_Font f;
    GE_NewFont(f, 32, 127, 12, 400, 0x20, 0, false, false, false, false);
    Ink(f.glyphs.GetGlyph('A'), 3, 3);
    f.SetField(fnt::kVersion, 2, version);
    f.SetField(fnt::kAscent, 2, 10);
    std::vector<uint8_t> b = Bytes(f);
    std::string path = dir + "/f" + std::to_string(version) + ".fnt";
    std::ofstream(path, std::ios::binary).write((const char*)b.data(), (std::streamsize)b.size());
    pftest::RunOptions o;
    o.err = pftest::RunOptions::kWithOut;
    pftest::RunResult r = pftest::Run({"ftdump", path}, o);
    EXPECT_TRUE(r.ok()) << r.out;
    EXPECT_NE(r.out.find("FontName"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("winfonts"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("height 12, width 8"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("fixed width:         yes"), std::string::npos) << r.out;
  }
}

}  // namespace
