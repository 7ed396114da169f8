// Fonts from font resource files: .FNT 2.0 and 3.0 images and .FON modules written byte by
// byte, refusal of malformed files, and reference counting of added fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "fontfile_fixture.h"
#include "glyph_fixture.h"
#include "pfi/fontface.h"
#include "pftest.h"

namespace pf::font {
namespace {

using fontfixture::FntSpec;
using fontfixture::Ink;
using fontfixture::Named;
using fontfixture::Put16;
using fontfixture::Put32;
using fontfixture::Put8;
using fontfixture::WriteFnt;
using fontfixture::WriteFon;

// Builds font files in memory from an FntSpec, registers them, and compares what Realize and
// DesignHeights answer with the same spec, which thus serves as both input and expected result.
// Images and some modules go in through AddFontImage under a key; modules written to a temporary
// directory go in through AddFontFile by path. Added fonts are visible to later Realize calls, so
// the tests use distinct face names and remove what they add. The refusal tests also load the
// undamaged bytes, so that a refusal can be put down to the damage.
std::string WriteFile(const pftest::TempDir& dir, const std::string& name, const std::vector<uint8_t>& data) {
  const std::string path = dir.host(name);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before a
  // caller hands the path to AddFontFile.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return path;
}

// Each glyph drawn as the fixture wrote it, including a glyph two bytes wide (stored as two
// columns in the file).
void ExpectGlyphsAsWritten(const Face& face, const FntSpec& s) {
  // An int counter lets the loop end even for a spec whose last character is 0xff, where a uint8_t
  // would wrap to 0.
  for (int ch = s.first; ch <= s.last; ++ch) {
    const Glyph g = face.glyph(static_cast<uint8_t>(ch));
    // Width and height are settled before any pixel is read, since they bound the reads through
    // g.bits. A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_EQ(g.width, s.width(ch)) << ch;
    ASSERT_EQ(g.height, s.height);
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < g.width; ++x) ASSERT_EQ(Ink(g, x, y), s.ink(ch, x, y)) << ch << " " << x << "," << y;
  }
}

// The parameter is the version word written at the start of the image.
class FontFile : public ::testing::TestWithParam<uint16_t> {};

TEST_P(FontFile, ReadsHeaderTableAndGlyphs) {
  FntSpec s;
  s.version = GetParam();
  s.face = GetParam() == 0x300 ? "Fixture Three" : "Fixture Two";
  s.height = 12;
  s.ascent = 10;
  s.internalLeading = 2;
  s.weight = 700;
  s.charSet = 2;
  s.first = 0x40;
  s.last = 0x5a;
  s.defaultChar = 1;  // 'A'
  // Covers the column cases: 9 pixels need a second byte column holding one pixel, (9 + 7) / 8 =
  // 2; 16 fill two columns exactly; 0 stores no bits at all. The other widths run from 2 to 7, so
  // the widest is 16.
  s.width = [](int ch) { return ch == 0x41 ? 9 : ch == 0x42 ? 16 : ch == 0x43 ? 0 : 2 + ch % 6; };
  s.device = "DISPLAY";
  const auto image = WriteFnt(s);
  ASSERT_EQ(AddFontImage("fnt", image), 1);
  auto face = Realize(Named(s.face, 12));
  EXPECT_EQ(face->faceName(), s.face);
  const Metrics& m = face->metrics();
  EXPECT_EQ(m.height, 12);
  EXPECT_EQ(m.ascent, 10);
  EXPECT_EQ(m.descent, 2);
  EXPECT_EQ(m.internalLeading, 2);
  EXPECT_EQ(m.weight, 700);
  EXPECT_EQ(m.overhang, 0);  // a bold design asked for at weight 400 stays as designed
  EXPECT_EQ(m.charSet, 2);
  EXPECT_EQ(m.pitchAndFamily, 0x21);
  EXPECT_EQ(m.firstChar, 0x40);
  EXPECT_EQ(m.lastChar, 0x5a);
  // The file counts the default character from the first one, so 0x40 + 1 is reported as 0x41.
  EXPECT_EQ(m.defaultChar, 0x41);
  EXPECT_EQ(m.maxCharWidth, 16);
  ExpectGlyphsAsWritten(*face, s);
  // Outside the range: the default character's glyph.
  EXPECT_EQ(face->glyph('z').bits, face->glyph('A').bits);
  // 0x10 lies below the range as 'z' lies above it; both take the width of 'A', which is 9.
  EXPECT_EQ(face->advance(0x10), 9);
  // The name differs from the file's in case only, so this also holds the lookup to ignoring case.
  EXPECT_EQ(DesignHeights("FIXTURE " + std::string(GetParam() == 0x300 ? "three" : "two")), std::vector<int>{12});
  const auto names = FaceNames();
  EXPECT_NE(std::find(names.begin(), names.end(), s.face), names.end());
  EXPECT_TRUE(RemoveFontImage("fnt"));
  EXPECT_EQ(Realize(Named(s.face, 12))->faceName(), "MS Sans Serif");
  // The face realised before the removal still draws.
  ExpectGlyphsAsWritten(*face, s);
}

// Runs the test body for both layouts: 2.0 has a 118-byte header and 4-byte table entries with
// 16-bit offsets, 3.0 a 148-byte header and 6-byte entries with 32-bit offsets.
INSTANTIATE_TEST_SUITE_P(Versions, FontFile, ::testing::Values(uint16_t{0x200}, uint16_t{0x300}));

TEST(FontFileFon, ModuleWithSeveralSizesAddsEachFont) {
  pftest::TempDir dir;
  FntSpec small;
  small.face = "Fon Fixture";
  small.fixed = true;
  small.height = 8;
  small.ascent = 7;
  small.internalLeading = 0;
  small.first = 0x20;
  small.last = 0x7e;
  small.width = [](int) { return 5; };
  // The copies keep the face name, so the three images form one family that differs in height and
  // weight.
  FntSpec large = small;
  large.height = 14;
  large.ascent = 11;
  large.width = [](int) { return 10; };
  FntSpec bold = small;
  bold.weight = 700;
  bold.width = [](int) { return 6; };
  // A checkerboard unlike the default pattern, so that a smeared regular glyph cannot pass for the
  // designed bold.
  bold.ink = [](int ch, int x, int y) { return (x + y + ch) % 2 == 0; };
  const std::string path = WriteFile(dir, "FIXTURE.FON", WriteFon({WriteFnt(small), WriteFnt(large), WriteFnt(bold)}));
  ASSERT_EQ(AddFontFile(path), 3);
  // Three fonts but two heights: the regular and the bold are both 8 high, and a height is listed
  // once.
  EXPECT_EQ(DesignHeights("Fon Fixture"), (std::vector<int>{8, 14}));

  auto s = Realize(Named("Fon Fixture", 8));
  EXPECT_EQ(s->faceName(), "Fon Fixture");
  EXPECT_EQ(s->metrics().height, 8);
  // In reported metrics a clear bit 0 means fixed pitch, the reverse of a Request, where FIXED is
  // 1.
  EXPECT_EQ(s->metrics().pitchAndFamily & 1, 0);
  ExpectGlyphsAsWritten(*s, small);
  Request boldRq = Named("fon fixture", 8);
  boldRq.weight = 700;
  auto b = Realize(boldRq);
  EXPECT_EQ(b->metrics().overhang, 0);  // the designed bold, not a smear of the regular
  ExpectGlyphsAsWritten(*b, bold);
  // No design is 13 high; 14 is one pixel away and 8 is five, so the large one is expected.
  auto l = Realize(Named("Fon Fixture", 13));
  EXPECT_EQ(l->metrics().height, 14);
  ExpectGlyphsAsWritten(*l, large);
  // Bold asked of the large size, which has no bold design, is synthesised.
  boldRq.height = 14;
  // The large design is 10 wide, and the one-pixel smear adds its overhang: 10 + 1 = 11.
  EXPECT_EQ(Realize(boldRq)->advance('a'), 11);
  EXPECT_TRUE(RemoveFontFile(path));
  EXPECT_TRUE(DesignHeights("Fon Fixture").empty());
}

// An added font scales like the built-in ones: a request three times its only design repeats
// each pixel, outside characters included; removing the file drops the scaled face too.
TEST(FontFileFon, AddedFontScalesForLargeRequests) {
  pftest::TempDir dir;
  FntSpec spec;
  spec.face = "Scaled Fixture";
  const std::string path = WriteFile(dir, "SCALED.FON", WriteFon({WriteFnt(spec)}));
  ASSERT_EQ(AddFontFile(path), 1);
  // The spec keeps the default 10-pixel height, so 30 calls for a factor of exactly 3, which turns
  // ascent 8 into 24 and internal leading 2 into 6.
  auto face = Realize(Named("Scaled Fixture", 30));
  EXPECT_EQ(face->faceName(), "Scaled Fixture");
  const Metrics& m = face->metrics();
  EXPECT_EQ(m.height, 30);
  EXPECT_EQ(m.ascent, 3 * spec.ascent);
  EXPECT_EQ(m.internalLeading, 3 * spec.internalLeading);
  for (int ch = spec.first; ch <= spec.last; ++ch) {
    const Glyph g = face->glyph(static_cast<uint8_t>(ch));
    ASSERT_EQ(g.width, 3 * spec.width(ch));
    ASSERT_EQ(face->advance(static_cast<uint8_t>(ch)), g.width);
    // Integer division maps each 3 x 3 block back to its design pixel: (7, 4) must match (2, 1).
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x) ASSERT_EQ(Ink(g, x, y), spec.ink(ch, x / 3, y / 3)) << ch << " " << x << "," << y;
  }
  EXPECT_EQ(face->glyph('z').bits, face->glyph(spec.first).bits);  // the default character
  // Near its design the font is drawn one pixel for one.
  EXPECT_EQ(Realize(Named("Scaled Fixture", 11))->metrics().height, 10);
  EXPECT_TRUE(RemoveFontFile(path));
  EXPECT_NE(Realize(Named("Scaled Fixture", 30))->faceName(), "Scaled Fixture");
  // The shared pointer keeps the scaled face and its bits alive after the removal; 'A' is 5 wide
  // as designed, so 15 here.
  EXPECT_EQ(face->glyph('A').width, 3 * spec.width('A'));  // a face handed out stays whole
}

TEST(FontFileFon, AddingCountsReferences) {
  pftest::TempDir dir;
  FntSpec s;
  s.face = "Counted";
  const std::string path = WriteFile(dir, "COUNTED.FON", WriteFon({WriteFnt(s)}));
  EXPECT_FALSE(RemoveFontFile(path));
  // The answer is the number of fonts in the file, not the number of references, so the second add
  // also answers 1. The count then goes 2, 1, 0, and the face disappears only at 0.
  ASSERT_EQ(AddFontFile(path), 1);
  ASSERT_EQ(AddFontFile(path), 1);  // a second instance's add
  // Realises afresh on each call, so it shows what is registered at that moment; a face kept from
  // earlier would outlive the removal.
  auto counted = [] { return Realize(Named("Counted", 10))->faceName() == "Counted"; };
  EXPECT_TRUE(counted());
  EXPECT_TRUE(RemoveFontFile(path));
  EXPECT_TRUE(counted());
  EXPECT_TRUE(RemoveFontFile(path));
  EXPECT_FALSE(counted());
  EXPECT_FALSE(RemoveFontFile(path));
  EXPECT_EQ(AddFontFile(dir.host("MISSING.FON")), 0);
  EXPECT_FALSE(RemoveFontImage("never added"));
}

// Every truncation of a valid file is refused and adds nothing; so are the malformed headers
// and modules below.
TEST(FontFileRefusal, TruncatedFilesAreRefused) {
  for (uint16_t version : {uint16_t{0x200}, uint16_t{0x300}}) {
    FntSpec s;
    s.version = version;
    s.face = "Truncated";
    const auto fnt = WriteFnt(s);
    // The longest cut lacks only the NUL that ends the face name, because without a device name
    // that is the last byte of the image.
    for (size_t n = 0; n < fnt.size(); ++n)
      ASSERT_EQ(AddFontImage("cut", std::vector<uint8_t>(fnt.begin(), fnt.begin() + static_cast<long>(n))), 0) << n;
    const auto fon = WriteFon({fnt});
    // The module is padded to 16 bytes and the font's resource length is rounded up to match, so
    // even a cut that loses only padding leaves the resource reaching past the end.
    for (size_t n = 0; n < fon.size(); ++n)
      ASSERT_EQ(AddFontImage("cut", std::vector<uint8_t>(fon.begin(), fon.begin() + static_cast<long>(n))), 0) << n;
    // AddFontImage takes the bytes of a whole module as well as a bare image. The key differs from
    // the one used for the cuts.
    ASSERT_EQ(AddFontImage("whole", fon), 1);
    EXPECT_TRUE(RemoveFontImage("whole"));
  }
  EXPECT_TRUE(DesignHeights("Truncated").empty());
}

TEST(FontFileRefusal, MalformedFontsAreRefused) {
  // The version decides which offsets a case may touch: the character table starts at 118 in 2.0
  // and at 148 in 3.0, where 118 holds the flags instead.
  struct Case {
    const char* what;
    uint16_t version;
    std::function<void(std::vector<uint8_t>&)> spoil;
  };
  // Two of the four offset bytes are enough, as these images are far below 64K.
  auto faceOffset = [](const std::vector<uint8_t>& b) { return static_cast<size_t>(b[105] | b[106] << 8); };
  // Each case changes one field. The 2.0 image is 181 bytes with its face name at 174, so a
  // 10-byte glyph placed at 178 would end at 188. In the 219-byte 3.0 image a width of 900 claims
  // 113 columns of 10 bytes, or 1130.
  const Case cases[] = {
      {"version 1.0", 0x200, [](auto& b) { Put16(b, 0, 0x100); }},
      {"vector font", 0x200, [](auto& b) { Put16(b, 66, 1); }},
      {"unknown type", 0x200, [](auto& b) { Put16(b, 66, 4); }},
      {"reserved byte set", 0x200, [](auto& b) { Put8(b, 117, 1); }},
      {"last below first", 0x200, [](auto& b) { Put8(b, 96, 0x40); }},
      {"zero pixel height", 0x200, [](auto& b) { Put16(b, 88, 0); }},
      {"ascent beyond the cell", 0x200, [](auto& b) { Put16(b, 74, 11); }},
      {"total size beyond the file", 0x200, [](auto& b) { Put32(b, 2, static_cast<uint32_t>(b.size() + 1)); }},
      {"glyph offset beyond the file", 0x200, [](auto& b) { Put16(b, 118 + 2, static_cast<uint32_t>(b.size() - 3)); }},
      {"glyph wider than its bits", 0x300, [](auto& b) { Put16(b, 148, 900); }},
      {"3.0 glyph offset beyond 64K", 0x300, [](auto& b) { Put32(b, 148 + 2, 0x10000); }},
      {"face offset beyond the file", 0x200, [](auto& b) { Put32(b, 105, static_cast<uint32_t>(b.size())); }},
      {"face offset inside the header", 0x200, [](auto& b) { Put32(b, 105, 20); }},
      {"face name without its NUL", 0x200, [](auto& b) { b.back() = 'x'; }},
      {"empty face name", 0x200, [&](auto& b) { b[faceOffset(b)] = 0; }},
      {"ABC spacing", 0x300, [](auto& b) { Put32(b, 118, 0x04); }},
      {"colour font", 0x300, [](auto& b) { Put32(b, 118, 0x10); }},
  };
  for (const Case& c : cases) {
    FntSpec s;
    s.version = c.version;
    s.face = "Spoilt";
    auto b = WriteFnt(s);
    ASSERT_EQ(AddFontImage("check", b), 1) << c.what;  // the unspoilt file is good
    // Without this removal the good copy would still be listed, and the final DesignHeights check
    // would fail.
    ASSERT_TRUE(RemoveFontImage("check"));
    c.spoil(b);
    EXPECT_EQ(AddFontImage("spoilt", b), 0) << c.what;
  }
  EXPECT_TRUE(DesignHeights("Spoilt").empty());
}

TEST(FontFileRefusal, MalformedModulesAreRefused) {
  FntSpec s;
  s.face = "Spoilt Module";
  const auto good = WriteFon({WriteFnt(s)});
  const size_t ne = 0x80;
  // The field counts from the NE header, not from the start of the file: 0x80 + 0x40 gives 0xC0,
  // which puts the font entry at 0xDE.
  const size_t rsrc = ne + (good[ne + 0x24] | good[ne + 0x25] << 8);
  // The entries: alignment, FONTDIR type (8 bytes) and its one entry (12), then the FONT type.
  const size_t fontEntry = rsrc + 2 + 8 + 12 + 8;
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
  };
  // Offsets and lengths in the entries are in units of 16 bytes. The module is 592 bytes, so its
  // size shifted right by 4 is 37, which points exactly at the end of the file. A count of 0x400
  // entries at 12 bytes each would need 12,288 bytes.
  const Case cases[] = {
      {"NE header beyond the file", [](auto& b) { Put32(b, 0x3c, static_cast<uint32_t>(b.size())); }},
      {"not an NE module", [&](auto& b) { b[ne + 1] = 'X'; }},
      {"resource table beyond the file", [&](auto& b) { Put16(b, ne + 0x24, 0xfff0); }},
      {"alignment shift too large", [&](auto& b) { Put16(b, rsrc, 40); }},
      {"font resource beyond the file", [&](auto& b) { Put16(b, fontEntry, static_cast<uint32_t>(b.size() >> 4)); }},
      {"font resource longer than the file", [&](auto& b) { Put16(b, fontEntry + 2, 0xffff); }},
      {"entries past the table", [&](auto& b) { Put16(b, rsrc + 2 + 8 + 12 + 2, 0x400); }},
      {"no font resources", [&](auto& b) { Put16(b, rsrc + 2 + 8 + 12, 0x8009); }},
      {"a malformed font inside", [&](auto& b) { Put16(b, (b[fontEntry] | b[fontEntry + 1] << 8) << 4, 0x100); }},
  };
  ASSERT_EQ(AddFontImage("module", good), 1);
  ASSERT_TRUE(RemoveFontImage("module"));
  for (const Case& c : cases) {
    // A fresh copy for each case keeps the damage from adding up, so each refusal belongs to its
    // own change.
    auto b = good;
    c.spoil(b);
    EXPECT_EQ(AddFontImage("spoilt", b), 0) << c.what;
  }
  EXPECT_TRUE(DesignHeights("Spoilt Module").empty());
}

}  // namespace
}  // namespace pf::font
