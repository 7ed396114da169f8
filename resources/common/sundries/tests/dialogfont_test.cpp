// The dialog font model at the screen's 96 dpi: sizes, base units, conversions and the saved form.
#include <gtest/gtest.h>

#include <appfw/olebase.h>

#include "sundries/dialogfont.h"

namespace {

// A positive size is in points and a negative one is a pixel height. 8 points give (48 + 768) / 72
// = 11 pixels, and 11 pixels back give 8.25, kept as 8.
TEST(DialogFont, SizesAndBaseUnits) {
  struct Case {
    int set;
    const char* face;
    int points, pixels, ux, uy;
  } cases[] = {
      {8, "MS Sans Serif", 8, 11, 6, 13},
      {-11, "MS Sans Serif", 8, 11, 6, 13},
      {10, "Courier", 10, 14, 7, 14},  // (48 + 960) / 72; a fixed pitch of 7
  };
  for (const Case& c : cases) {
    RU_CDialogFont font(c.set, c.face, 400, 0);
    EXPECT_EQ(font.GetPointSize(), c.points) << c.set;
    EXPECT_EQ(font.GetPixelHeight(), c.pixels) << c.set;
    // A negative lfHeight asks Windows for a character height, without the internal leading that a
    // positive cell height includes.
    EXPECT_EQ(font.GetLogFont().lfHeight, -c.pixels);
    EXPECT_STREQ(font.GetLogFont().lfFaceName, c.face);
    EXPECT_EQ(font.GetBaseUnitX(), c.ux) << c.face << " " << c.set;
    EXPECT_EQ(font.GetBaseUnitY(), c.uy) << c.face << " " << c.set;
    EXPECT_FALSE(font.IsSystemFont());
  }
  RU_CDialogFont system;
  EXPECT_TRUE(system.IsSystemFont());
  // The system font depends on the machine, so no exact height is expected.
  EXPECT_GT(system.GetPixelHeight(), 0);
  RU_CDialogFont copy(RU_CDialogFont(8, "MS Sans Serif", 700, 1));
  EXPECT_EQ(copy.GetWeight(), 700);
  EXPECT_EQ(copy.GetItalic(), 1);
  EXPECT_EQ(copy.GetPointSize(), 8);
}

// Horizontal units are quarters of the base width and vertical units eighths of the base height.
// With a base of 6 by 13, {7, 3} is 10.5 by 4.875 pixels: 11 and 5 rounded, 10 and 4 truncated.
TEST(DialogFont, UnitConversions) {
  RU_CDialogFont font(8, "MS Sans Serif", 400, 0);
  // The tables below hold only for these base units, so a different font stops the test here.
  ASSERT_EQ(font.GetBaseUnitX(), 6);
  ASSERT_EQ(font.GetBaseUnitY(), 13);
  struct Case {
    POINT in, rounded, truncated;
  } cases[] = {
      {{10, 10}, {15, 16}, {15, 16}},
      {{7, 3}, {11, 5}, {10, 4}},
      {{0, 0}, {0, 0}, {0, 0}},
      {{185, 93}, {278, 151}, {277, 151}},
  };
  for (const Case& c : cases) {
    POINT r = c.in, t = c.in;
    font.DialogToPixels(&r);
    font.DialogToPixelsTruncated(&t);
    EXPECT_EQ(r.x, c.rounded.x) << c.in.x;
    EXPECT_EQ(r.y, c.rounded.y) << c.in.y;
    EXPECT_EQ(t.x, c.truncated.x) << c.in.x;
    EXPECT_EQ(t.y, c.truncated.y) << c.in.y;
  }
  // The way back has to round as well: 16 * 8 / 13 is 9.85 and must give 10.
  POINT back = {15, 16};
  font.PixelsToDialog(&back);
  EXPECT_EQ(back.x, 10);
  EXPECT_EQ(back.y, 10);
  // Right and bottom are smaller than left and top, which shows that the corners are converted as
  // they stand and not reordered.
  RECT rect = {10, 10, 7, 3};
  font.DialogToPixels(&rect);
  EXPECT_EQ(rect.left, 15);
  EXPECT_EQ(rect.top, 16);
  EXPECT_EQ(rect.right, 11);
  EXPECT_EQ(rect.bottom, 5);
  SIZE size = {278, 151};
  font.PixelsToDialog(&size);
  EXPECT_EQ(size.cx, 185);
  EXPECT_EQ(size.cy, 93);
}

// A record is a 4-byte point size, a 4-byte name length and the name without a terminator. Weight
// and italic are not stored: the italic 400 font written first comes back as upright 700.
TEST(DialogFont, SavedFormIsReadBoldAndUpright) {
  COleStreamFile file;
  ASSERT_TRUE(file.CreateMemoryStream());
  RU_CDialogFont(10, "Courier", 400, 1).Write(file);
  RU_CDialogFont().Write(file);
  EXPECT_EQ(file.GetLength(), 8u + 7u + 8u + static_cast<UINT>(RU_CDialogFont().GetLogFont().lfFaceName[0] ? std::strlen(RU_CDialogFont().GetLogFont().lfFaceName) : 0));
  file.SeekToBegin();
  BYTE head[15];
  file.Read(head, 15);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(head), 15), std::string("\x0a\0\0\0\x07\0\0\0Courier", 15));
  file.SeekToBegin();
  // Starts with other values, so a size or weight that Read failed to set would show.
  RU_CDialogFont read(8, "MS Sans Serif", 400, 0);
  ASSERT_TRUE(read.Read(file));
  EXPECT_EQ(read.GetPointSize(), 10);
  EXPECT_EQ(read.GetWeight(), 700);
  EXPECT_EQ(read.GetItalic(), 0);
  // Reads the second record from where the first ended, so the first read must consume exactly 15
  // bytes.
  ASSERT_TRUE(read.Read(file));
  EXPECT_TRUE(read.IsSystemFont()) << "size 0 is the system font";
  // A cut or damaged form is refused.
  COleStreamFile bad;
  ASSERT_TRUE(bad.CreateMemoryStream());
  // The name length claims 65535 bytes while two follow.
  bad.Write("\x08\0\0\0\xff\xff\0\0ab", 10);
  bad.SeekToBegin();
  EXPECT_FALSE(read.Read(bad));
}

TEST(DialogFont, ReachedThroughItsOrdinals) {
  HMODULE lib = LoadLibraryA("sundries.dll");
  ASSERT_NE(lib, nullptr);
  // MAKEINTRESOURCEA makes GetProcAddress look up by number instead of by name.
  auto fn = [&](int ordinal) { return GetProcAddress(lib, MAKEINTRESOURCEA(ordinal)); };
  for (int ordinal : {601, 602, 603, 604, 605, 606, 607, 608, 609, 610, 611, 612, 613, 614, 615, 616, 617, 618, 619, 620,
                      621, 622, 623, 624, 625, 6031, 6150})
    EXPECT_NE(fn(ordinal), nullptr) << ordinal;
  // Raw aligned storage, because the object is built through ordinal 601 and not by this program's
  // own constructor call. Nothing destroys it automatically, and calls through the ordinals must
  // come before FreeLibrary.
  alignas(RU_CDialogFont) unsigned char storage[sizeof(RU_CDialogFont)];
  auto* font = reinterpret_cast<RU_CDialogFont*>(storage);
  reinterpret_cast<void (*)(RU_CDialogFont*, int, LPCTSTR, int, int)>(fn(601))(font, 8, "MS Sans Serif", 400, 0);
  POINT p = {10, 10};
  reinterpret_cast<void (*)(const RU_CDialogFont*, POINT*)>(fn(604))(font, &p);
  EXPECT_EQ(p.x, 15);
  EXPECT_EQ(p.y, 16);
  EXPECT_EQ(reinterpret_cast<int (*)(const RU_CDialogFont*)>(fn(609))(font), 11);
  reinterpret_cast<void (*)(RU_CDialogFont*)>(fn(625))(font);
  FreeLibrary(lib);
}

// Heights follow (48 + points * 96) / 72 with the fraction dropped, so 10 points give 14 and not
// 13, and 9 give 12. Face 7 gets the same name as face 0.
TEST(SharedFonts, PointSizesFacesAndTheSharedPair) {
  struct Case {
    int points, face;
    const char* name;
    LONG height;
  } cases[] = {{8, 0, "MS Sans Serif", -11}, {10, 2, "Arial", -14}, {12, 3, "Times New Roman", -16}, {9, 7, "MS Sans Serif", -12}};
  for (const Case& c : cases) {
    CFont font;
    ASSERT_TRUE(RU_CreateStockFaceFont(&font, c.points, c.face, 400, FALSE, TRUE));
    LOGFONTA lf{};
    font.GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, c.height) << c.points;
    EXPECT_STREQ(lf.lfFaceName, c.name);
    EXPECT_EQ(lf.lfUnderline, 1);
  }
  // The shared pair exists only between RU_CreateSharedFonts and RU_DeleteSharedFonts; outside
  // that span the lookup returns null.
  EXPECT_EQ(RU_GetSharedFont(0, nullptr, nullptr), nullptr) << "none before they are made";
  RU_CreateSharedFonts();
  LOGFONTA bold{}, normal{};
  TEXTMETRICA tm{};
  ASSERT_NE(RU_GetSharedFont(0, &tm, &bold), nullptr);
  // Index 0 is the bold font and 1 the normal one. Either output pointer may be null when the
  // caller does not want it.
  ASSERT_NE(RU_GetSharedFont(1, nullptr, &normal), nullptr);
  EXPECT_EQ(bold.lfWeight, 700);
  EXPECT_EQ(normal.lfWeight, 400);
  EXPECT_EQ(bold.lfHeight, -11);
  EXPECT_GT(tm.tmHeight, 0);
  // An index past the pair gives null even while the fonts exist.
  EXPECT_EQ(RU_GetSharedFont(2, nullptr, nullptr), nullptr);
  RU_DeleteSharedFonts();
  EXPECT_EQ(RU_GetSharedFont(0, nullptr, nullptr), nullptr);
}

}  // namespace
