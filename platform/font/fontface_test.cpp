// The built-in families through the public interface: metrics against the glyphs, face
// matching, stock requests, synthesised styles and the Windows-1252 repertoire.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "glyph_fixture.h"
#include "pfi/fontface.h"

namespace pf::font {
namespace {

using fontfixture::Ink;
using fontfixture::Named;

bool SameBits(const Glyph& a, const Glyph& b) {
  if (a.width != b.width || a.height != b.height) return false;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (Ink(a, x, y) != Ink(b, x, y)) return false;
  return true;
}

int InkCount(const Glyph& g) {
  int n = 0;
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) n += Ink(g, x, y);
  return n;
}

// What holds of every realised face: metrics that agree with each other and with the glyphs.
void ExpectConsistentFace(const Face& face, int weight, bool italic, bool wantFixed) {
  const Metrics& m = face.metrics();
  EXPECT_EQ(m.ascent + m.descent, m.height);
  EXPECT_GE(m.internalLeading, 0);
  EXPECT_LT(m.internalLeading, m.height);
  EXPECT_EQ(m.weight >= 600, weight >= 600);
  EXPECT_EQ(m.italic, italic);
  const bool fixed = (m.pitchAndFamily & 1) == 0;
  EXPECT_EQ(fixed, wantFixed);
  int widest = 0;
  std::set<int> widths;
  for (int ch = 0; ch < 256; ++ch) {
    const Glyph g = face.glyph(static_cast<uint8_t>(ch));
    ASSERT_NE(g.bits, nullptr);
    EXPECT_EQ(g.width, face.advance(static_cast<uint8_t>(ch)));
    EXPECT_EQ(g.height, m.height);
    EXPECT_EQ(g.stride, (g.width + 7) / 8);
    widest = std::max(widest, g.width);
    widths.insert(g.width);
  }
  EXPECT_EQ(m.maxCharWidth, widest);
  if (fixed) {
    EXPECT_EQ(widths.size(), 1u);
    EXPECT_EQ(m.aveCharWidth, widest);
  }
  EXPECT_GE(m.underlinePosition + m.underlineThickness, 0);
  EXPECT_LE(m.underlinePosition + m.underlineThickness, m.descent);
  EXPECT_GT(m.strikeOutPosition, 0);
  EXPECT_LE(m.strikeOutPosition, m.ascent);
}

// Every size and style of both families keeps its metrics and glyphs consistent.
TEST(FontFace, MetricsAgreeWithGlyphsInEveryDesign) {
  for (const char* name : {"MS Sans Serif", "Courier"}) {
    const auto heights = DesignHeights(name);
    ASSERT_FALSE(heights.empty()) << name;
    for (int h : heights)
      for (int weight : {400, 700})
        for (bool italic : {false, true}) {
          SCOPED_TRACE(std::string(name) + " " + std::to_string(h) + " w" + std::to_string(weight) +
                       (italic ? " italic" : ""));
          auto face = Realize(Named(name, h, weight, italic));
          EXPECT_EQ(face->metrics().height, h);
          ExpectConsistentFace(*face, weight, italic, std::string(name) == "Courier");
        }
  }
}

// Every character Windows-1252 defines has a glyph of its own with ink; the codes it leaves
// undefined, and those below the first character, draw the default glyph.
TEST(FontFace, EveryWindows1252CharacterHasAGlyph) {
  const std::set<int> undefined = {0x7f, 0x81, 0x8d, 0x8f, 0x90, 0x9d};
  const std::set<int> blank = {0x20, 0xa0};
  for (const char* name : {"MS Sans Serif", "Courier"})
    for (int h : {10, 13, 16}) {
      auto face = Realize(Named(name, h));
      const Metrics& m = face->metrics();
      EXPECT_EQ(m.firstChar, 0x20);
      EXPECT_EQ(m.lastChar, 0xff);
      const Glyph box = face->glyph(m.defaultChar);
      EXPECT_GT(InkCount(box), 0);
      EXPECT_TRUE(SameBits(face->glyph(0x01), box));
      EXPECT_TRUE(SameBits(face->glyph(0x1f), box));
      for (int ch = 0x20; ch <= 0xff; ++ch) {
        SCOPED_TRACE(std::string(name) + " " + std::to_string(h) + " code " + std::to_string(ch));
        const Glyph g = face->glyph(static_cast<uint8_t>(ch));
        if (undefined.count(ch)) {
          EXPECT_TRUE(SameBits(g, box));
        } else if (blank.count(ch)) {
          EXPECT_EQ(InkCount(g), 0);
        } else {
          EXPECT_GT(InkCount(g), 0);
          EXPECT_FALSE(SameBits(g, box));
        }
      }
      // Letters differ from each other (the table is not one repeated glyph).
      EXPECT_FALSE(SameBits(face->glyph('a'), face->glyph('e')));
      EXPECT_FALSE(SameBits(face->glyph(0x80), face->glyph('C')));  // the euro sign
    }
}

struct MatchCase {
  Request request;
  const char* face;  // reported name
  int height;        // cell height
  int em;            // cell minus internal leading; 0: not checked
  bool fixed;
  uint8_t family;
  uint8_t charSet;
  int aveWidth;  // 0: not checked
};

Request Full(const char* face, int height, int width, uint8_t pitchAndFamily, uint8_t charSet = 0) {
  Request rq;
  rq.faceName = face;
  rq.height = height;
  rq.width = width;
  rq.pitchAndFamily = pitchAndFamily;
  rq.charSet = charSet;
  return rq;
}

TEST(FontFace, MatchesByNamePitchFamilyAndHeight) {
  const MatchCase cases[] = {
      // The dialog font, 8 points at 96 dpi, and its cell-height form.
      {Full("MS Sans Serif", -11, 0, 0), "MS Sans Serif", 13, 11, false, 0x20, 0, 0},
      {Full("MS Sans Serif", 13, 5, 0x22), "MS Sans Serif", 13, 11, false, 0x20, 0, 0},
      {Full("ms sans serif", 13, 0, 0), "MS Sans Serif", 13, 0, false, 0x20, 0, 0},
      // 9, 10 and 12 points.
      {Full("MS Sans Serif", -12, 0, 0), "MS Sans Serif", 14, 12, false, 0x20, 0, 0},
      {Full("MS Sans Serif", -13, 0, 0), "MS Sans Serif", 14, 12, false, 0x20, 0, 0},
      {Full("MS Sans Serif", -16, 0, 0), "MS Sans Serif", 18, 17, false, 0x20, 0, 0},
      {Full("MS Sans Serif", 16, 0, 0), "MS Sans Serif", 16, 14, false, 0x20, 0, 0},
      {Full("Helv", -21, 0, 0), "Helv", 21, 20, false, 0x20, 0, 0},
      {Full("MS Serif", -13, 0, 0), "MS Serif", 14, 12, false, 0x10, 0, 0},
      {Full("Small Fonts", 11, 7, 0x22), "Small Fonts", 10, 0, false, 0x20, 0, 0},
      {Full("Arial", -8, 0, 0), "Arial", 10, 8, false, 0x20, 0, 0},
      // Fixed pitch: the width picks among designs of one height.
      {Full("Courier", -13, 0, 0), "Courier", 13, 13, true, 0x30, 0, 8},
      {Full("Courier", 13, 7, 0), "Courier", 13, 13, true, 0x30, 0, 7},
      {Full("Courier New", 13, 6, 0), "Courier New", 13, 13, true, 0x30, 0, 6},
      {Full("Fixedsys", 15, 0, 0x31), "Fixedsys", 15, 15, true, 0x30, 0, 9},
      // The view fonts asked for without their font file fall back to fixed pitch.
      {Full("Peerline4X6", 6, 4, 0x31), "Courier", 6, 0, true, 0x30, 0, 4},
      {Full("Peerline8X8", 8, 8, 0x31), "Courier", 8, 0, true, 0x30, 0, 0},
      {Full("Peerline8X10", 10, 8, 0x31), "Courier", 10, 0, true, 0x30, 0, 0},
      {Full("Peerline10X14", 14, 10, 0x31), "Courier", 14, 0, true, 0x30, 0, 0},
      {Full("Peerline12X16", 16, 12, 0x31), "Courier", 15, 0, true, 0x30, 0, 0},
      // Unknown or missing names: pitch, then family, then the proportional default.
      {Full("Nonesuch", 13, 0, 0x22), "MS Sans Serif", 13, 0, false, 0x20, 0, 0},
      {Full("Nonesuch", 13, 0, 0x12), "MS Serif", 13, 0, false, 0x10, 0, 0},
      {Full("", 13, 0, 0x30), "Courier", 13, 0, true, 0x30, 0, 0},
      {Full("", 13, 0, 0x01), "Courier", 13, 0, true, 0x30, 0, 0},
      {Full("", 12, 0, 0x00, 255), "Terminal", 12, 0, true, 0x30, 255, 0},
      {Full("", 0, 0, 0), "MS Sans Serif", 16, 0, false, 0x20, 0, 0},
      // Far beyond the largest design: a doubled design.
      {Full("MS Sans Serif", 70, 0, 0), "MS Sans Serif", 70, 0, false, 0x20, 0, 0},
      {Full("Courier", 40, 0, 0), "Courier", 40, 40, true, 0x30, 0, 20},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE("'" + c.request.faceName + "' " + std::to_string(c.request.height));
    auto face = Realize(c.request);
    const Metrics& m = face->metrics();
    EXPECT_EQ(face->faceName(), c.face);
    EXPECT_EQ(m.height, c.height);
    if (c.em) {
      EXPECT_EQ(m.height - m.internalLeading, c.em);
    }
    EXPECT_EQ((m.pitchAndFamily & 1) == 0, c.fixed);
    EXPECT_EQ(m.pitchAndFamily & 0xf0, c.family);
    EXPECT_EQ(m.charSet, c.charSet);
    if (c.aveWidth) {
      EXPECT_EQ(m.aveCharWidth, c.aveWidth);
    }
  }
}

TEST(FontFace, EqualRequestsShareOneFace) {
  auto a = Realize(Named("MS Sans Serif", 13));
  EXPECT_EQ(a, Realize(Named("MS Sans Serif", 13)));
  EXPECT_EQ(a, Realize(Named("MS Sans Serif", 13, 0)));  // weight 0 means 400
  EXPECT_NE(a, Realize(Named("MS Sans Serif", 13, 700)));
  Request underlined = Named("MS Sans Serif", 13);
  underlined.underline = true;
  auto u = Realize(underlined);
  EXPECT_NE(a, u);
  EXPECT_TRUE(u->metrics().underline);
  EXPECT_FALSE(a->metrics().underline);
}

TEST(FontFace, StockRequestsRealiseTheStockFonts) {
  struct Stock {
    int index;
    const char* face;
    bool fixed;
    int height;
    uint8_t charSet;
    int weight;
  };
  const Stock stocks[] = {
      {10, "Terminal", true, 12, 255, 400},     {11, "Courier", true, 13, 0, 400},
      {12, "MS Sans Serif", false, 13, 0, 400}, {13, "System", false, 16, 0, 700},
      {14, "System", false, 16, 0, 700},        {16, "Fixedsys", true, 15, 0, 400},
      {17, "MS Sans Serif", false, 13, 0, 400},
  };
  for (const Stock& s : stocks) {
    SCOPED_TRACE(s.index);
    auto face = Realize(StockRequest(s.index));
    EXPECT_EQ(face->faceName(), s.face);
    EXPECT_EQ((face->metrics().pitchAndFamily & 1) == 0, s.fixed);
    EXPECT_EQ(face->metrics().height, s.height);
    EXPECT_EQ(face->metrics().charSet, s.charSet);
    EXPECT_EQ(face->metrics().weight, s.weight);
  }
}

// A design without a bold weight is smeared one pixel to the right, the overhang widening every
// advance; italic leans the rows; a designed bold weight needs no overhang.
TEST(FontFace, SynthesisedStylesWidenByTheOverhang) {
  auto regular = Realize(Named("Courier", 8));
  auto bold = Realize(Named("Courier", 8, 700));
  auto italic = Realize(Named("Courier", 8, 400, true));
  auto both = Realize(Named("Courier", 8, 700, true));
  EXPECT_EQ(regular->metrics().overhang, 0);
  EXPECT_EQ(bold->metrics().overhang, 1);
  EXPECT_EQ(bold->metrics().weight, 700);
  const int lean = (8 - 1) / 5;
  EXPECT_EQ(italic->metrics().overhang, lean);
  EXPECT_EQ(both->metrics().overhang, 1 + lean);
  for (int ch = 0x20; ch <= 0xff; ++ch) {
    const uint8_t c = static_cast<uint8_t>(ch);
    ASSERT_EQ(bold->advance(c), regular->advance(c) + 1);
    ASSERT_EQ(italic->advance(c), regular->advance(c) + lean);
    ASSERT_EQ(both->advance(c), regular->advance(c) + 1 + lean);
  }
  EXPECT_EQ(bold->metrics().aveCharWidth, regular->metrics().aveCharWidth + 1);
  // The smear: each bold pixel is ink at x or x - 1 of the regular glyph.
  const Glyph r = regular->glyph('B'), b = bold->glyph('B');
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < b.width; ++x) {
      const bool want = (x < r.width && Ink(r, x, y)) || (x >= 1 && x - 1 < r.width && Ink(r, x - 1, y));
      ASSERT_EQ(Ink(b, x, y), want) << x << "," << y;
    }

  // The proportional family has bold designs: no overhang, widths of their own.
  auto sansBold = Realize(Named("MS Sans Serif", 13, 700));
  auto sans = Realize(Named("MS Sans Serif", 13));
  EXPECT_EQ(sansBold->metrics().overhang, 0);
  EXPECT_EQ(sansBold->metrics().height, sans->metrics().height);
  EXPECT_EQ(sansBold->metrics().ascent, sans->metrics().ascent);
  EXPECT_FALSE(SameBits(sansBold->glyph('a'), sans->glyph('a')));

  // Italic leans right going up: the stem of 'l' sits further right at its top.
  auto sansItalic = Realize(Named("MS Sans Serif", 13, 400, true));
  const Glyph l = sansItalic->glyph('l');
  auto firstInk = [&](int y) {
    for (int x = 0; x < l.width; ++x)
      if (Ink(l, x, y)) return x;
    return -1;
  };
  const int top = sansItalic->metrics().ascent - 8, bottom = sansItalic->metrics().ascent - 1;
  ASSERT_GE(firstInk(top), 0);
  ASSERT_GE(firstInk(bottom), 0);
  EXPECT_GT(firstInk(top), firstInk(bottom));
}

TEST(FontFace, DoubledDesignRepeatsEachPixel) {
  auto big = Realize(Named("Courier", 40));
  auto base = Realize(Named("Courier", 20));
  EXPECT_EQ(big->metrics().ascent, 2 * base->metrics().ascent);
  const Glyph g = big->glyph('Q'), s = base->glyph('Q');
  ASSERT_EQ(g.width, 2 * s.width);
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) ASSERT_EQ(Ink(g, x, y), Ink(s, x / 2, y / 2));
}

// Printer resolutions ask for far more than the largest design: 8, 10, 12 and 24 points at 300
// dots per inch (-MulDiv(pt, 300, 72)), and cell heights. The face is a design scaled by a whole
// factor, as close to the request as the designs allow and never more than a pixel larger.
TEST(FontFace, PrinterSizesComeCloseToTheRequest) {
  for (const char* name : {"MS Sans Serif", "Courier"})
    for (int height : {-33, -42, -50, -100, -150, 40, 60, 130})
      for (int weight : {400, 700})
        for (bool italic : {false, true}) {
          SCOPED_TRACE(std::string(name) + " " + std::to_string(height) + " w" + std::to_string(weight) +
                       (italic ? " italic" : ""));
          auto face = Realize(Named(name, height, weight, italic));
          const Metrics& m = face->metrics();
          const int target = std::abs(height);
          const int got = height < 0 ? m.height - m.internalLeading : m.height;
          EXPECT_LE(got, target + 1);
          EXPECT_GE(got, target - std::max(1, target / 16));
          ExpectConsistentFace(*face, weight, italic, std::string(name) == "Courier");
          EXPECT_EQ(face, Realize(Named(name, height, weight, italic)));
        }
}

// A scaled face is the styled design with every pixel repeated factor x factor: glyphs, advances,
// overhang and the lines' positions all scale together. Exact designs stay as drawn.
TEST(FontFace, ScaledFaceRepeatsTheStyledDesign) {
  struct Case {
    const char* face;
    int height;     // asked for
    int baseCell;   // the design it scales
    int factor;
  } cases[] = {
      {"Courier", -42, 14, 3},  {"Courier", -100, 20, 5}, {"MS Sans Serif", -42, 16, 3},
      {"MS Sans Serif", -50, 27, 2}, {"MS Sans Serif", 70, 35, 2}, {"Courier", 40, 20, 2},
  };
  for (const Case& c : cases)
    for (int weight : {400, 700})
      for (bool italic : {false, true}) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height) + " w" + std::to_string(weight) +
                     (italic ? " italic" : ""));
        auto big = Realize(Named(c.face, c.height, weight, italic));
        auto base = Realize(Named(c.face, c.baseCell, weight, italic));
        const Metrics &b = big->metrics(), &m = base->metrics();
        const int k = c.factor;
        ASSERT_EQ(b.height, m.height * k);
        EXPECT_EQ(b.ascent, m.ascent * k);
        EXPECT_EQ(b.internalLeading, m.internalLeading * k);
        EXPECT_EQ(b.aveCharWidth, m.aveCharWidth * k);
        EXPECT_EQ(b.maxCharWidth, m.maxCharWidth * k);
        EXPECT_EQ(b.overhang, m.overhang * k);
        EXPECT_EQ(b.weight, m.weight);
        EXPECT_EQ(b.underlinePosition, m.underlinePosition * k);
        EXPECT_EQ(b.underlineThickness, m.underlineThickness * k);
        EXPECT_EQ(b.strikeOutPosition, m.strikeOutPosition * k);
        for (int ch = 0; ch < 256; ++ch) {
          const uint8_t code = static_cast<uint8_t>(ch);
          ASSERT_EQ(big->advance(code), base->advance(code) * k) << ch;
          const Glyph g = big->glyph(code), s = base->glyph(code);
          for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) ASSERT_EQ(Ink(g, x, y), Ink(s, x / k, y / k)) << ch << " " << x << "," << y;
        }
      }
  // Requests that a design matches keep that design as drawn, however large: the largest of
  // each family asked for by cell and by character height.
  struct Exact {
    const char* face;
    int cell, em, aveWidth;
  } exact[] = {{"MS Sans Serif", 35, 34, 16}, {"Courier", 20, 20, 10}};
  for (const Exact& e : exact) {
    auto byCell = Realize(Named(e.face, e.cell)), byEm = Realize(Named(e.face, -e.em));
    EXPECT_EQ(byCell->metrics().height, e.cell);
    EXPECT_EQ(byCell->metrics().aveCharWidth, e.aveWidth);
    EXPECT_EQ(byEm->metrics().height, e.cell);
    EXPECT_EQ(byEm->glyph('A').bits, byCell->glyph('A').bits);
  }
}

// Faces that differ only in their lines share one set of scaled glyphs.
TEST(FontFace, ScaledGlyphsAreMadeOnce) {
  Request plain = Named("Courier", -42);
  Request lined = plain;
  lined.underline = true;
  lined.strikeOut = true;
  auto a = Realize(plain), b = Realize(lined);
  EXPECT_NE(a, b);
  EXPECT_TRUE(b->metrics().underline);
  EXPECT_EQ(a->glyph('W').bits, b->glyph('W').bits);
  EXPECT_EQ(a, Realize(plain));
}

// A request far beyond every factor gets the largest scaled face rather than failing.
TEST(FontFace, HugeRequestsStopAtTheLargestFactor) {
  for (int height : {-2000, 5000, -2147483647 - 1, 2147483647}) {
    SCOPED_TRACE(height);
    auto face = Realize(Named("Courier", height));
    EXPECT_GT(face->metrics().height, 100);
    EXPECT_LE(face->metrics().height, 20 * 16);
    EXPECT_EQ(face->glyph('M').height, face->metrics().height);
  }
}

TEST(FontFace, FaceNamesAndDesignHeights) {
  const auto names = FaceNames();
  for (const char* n : {"MS Sans Serif", "MS Serif", "Small Fonts", "System", "Helv", "Courier", "Terminal"})
    EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  const auto sans = DesignHeights("ms sans serif");
  for (int h : {10, 12, 13, 14, 16, 18, 21})
    EXPECT_NE(std::find(sans.begin(), sans.end(), h), sans.end()) << h;
  EXPECT_TRUE(std::is_sorted(sans.begin(), sans.end()));
  const auto fixed = DesignHeights("Courier");
  for (int h : {6, 8, 10, 13, 14, 15})
    EXPECT_NE(std::find(fixed.begin(), fixed.end(), h), fixed.end()) << h;
  EXPECT_TRUE(DesignHeights("Nonesuch").empty());
}

}  // namespace
}  // namespace pf::font
