// Text through the public names: fonts and metrics, extents against the pixels drawn, alignment,
// ExtTextOut rectangles, DrawText's flags, tabs, GrayString, and a .FNT font file loaded and drawn.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "canvas_testutil.h"
#include "pfi/gdi_internal.h"
#include "pftest.h"

namespace {

using gdi_test::Canvas;
using gdi_test::kBlack;
using gdi_test::kWhite;

// A positive height asks for a whole character cell of that many pixels and a negative one for the
// character height without internal leading. The caller owns the font and selects another into the
// device context before deleting it.
HFONT Font(const char* face, int height, int weight = FW_NORMAL, BYTE pitch = DEFAULT_PITCH) {
  return CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, pitch, face);
}

TEST(GdiText, ExtentIsTheSumOfWidthsAndMetricsAreFixed) {
  Canvas c(10, 10);
  HFONT f = Font("MS Sans Serif", 13);
  SelectObject(c.dc, f);
  SIZE sz;
  ASSERT_TRUE(GetTextExtentPoint32A(c.dc, "Hello", 5, &sz));
  int widths[256];
  ASSERT_TRUE(GetCharWidthA(c.dc, 0, 255, widths));
  // The letter l occurs twice, so its width is doubled. The sum matches the extent only if no
  // kerning or extra character spacing is added.
  EXPECT_EQ(sz.cx, widths['H'] + widths['e'] + 2 * widths['l'] + widths['o']);
  TEXTMETRICA tm;
  ASSERT_TRUE(GetTextMetricsA(c.dc, &tm));
  EXPECT_EQ(sz.cy, tm.tmHeight);
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_EQ(tm.tmHeight, 13);
  EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH);  // the bit means variable pitch
  char face[LF_FACESIZE];
  // The returned count includes the terminating null: 13 characters plus 1 gives 14.
  EXPECT_EQ(GetTextFaceA(c.dc, sizeof face, face), (int)std::strlen("MS Sans Serif") + 1);
  EXPECT_STREQ(face, "MS Sans Serif");
  // The tab font of the window frame: bold, with heavier glyphs and the same height.
  HFONT bold = Font("MS Sans Serif", 13, FW_BOLD);
  // Selecting the bold font also releases f from the device context, so the metrics read next are
  // those of the bold face.
  SelectObject(c.dc, bold);
  TEXTMETRICA tb;
  GetTextMetricsA(c.dc, &tb);
  EXPECT_GE(tb.tmWeight, 700);
  EXPECT_EQ(tb.tmHeight, 13);
  // The fixed-pitch family: every character as wide as the next.
  HFONT fixed = Font("Courier", 13, FW_NORMAL, FIXED_PITCH | FF_MODERN);
  SelectObject(c.dc, fixed);
  GetCharWidthA(c.dc, 0, 255, widths);
  // A proportional face gives i and W very different widths, so this one pair is enough to tell
  // the two kinds of face apart.
  EXPECT_EQ(widths['i'], widths['W']);
  // With the stock font back in the device context none of the three created fonts is still
  // selected, so they can be deleted.
  SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
  DeleteObject(bold);
  DeleteObject(fixed);
}

TEST(GdiText, StockFontsHaveLogicalFonts) {
  for (int i : {ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FIXED_FONT, SYSTEM_FONT, DEFAULT_GUI_FONT}) {
    LOGFONTA lf{};
    // On success GetObjectA answers the number of bytes it stored, so equality with the record
    // size shows that the whole LOGFONTA was filled.
    ASSERT_EQ(GetObjectA(GetStockObject(i), sizeof lf, &lf), (int)sizeof lf) << i;
    EXPECT_NE(lf.lfFaceName[0], 0) << i;
  }
  LOGFONTA lf{};
  GetObjectA(GetStockObject(SYSTEM_FIXED_FONT), sizeof lf, &lf);
  // The low two bits of lfPitchAndFamily hold the pitch and the high bits the family, so the mask
  // drops the family before comparing.
  EXPECT_EQ(lf.lfPitchAndFamily & 3, FIXED_PITCH);
}

TEST(GdiText, DrawnPixelsMatchTheExtentAndAlignment) {
  Canvas c(200, 40);
  HFONT f = Font("MS Sans Serif", 13);
  SelectObject(c.dc, f);
  SetBkMode(c.dc, OPAQUE);
  SetBkColor(c.dc, RGB(0, 0, 255));
  // The blue background counts as ink on the white canvas, so the box found below covers the whole
  // cell, including the blank between the words.
  TextOutA(c.dc, 10, 5, "Hello, world", 12);
  SIZE sz;
  GetTextExtentPoint32A(c.dc, "Hello, world", 12, &sz);
  // The opaque cell is exactly the extent.
  RECT cell = c.ink();
  EXPECT_EQ(cell.left, 10);
  EXPECT_EQ(cell.top, 5);
  EXPECT_EQ(cell.right - cell.left, sz.cx);
  EXPECT_EQ(cell.bottom - cell.top, sz.cy);
  // Transparent text: its ink lies inside the cell; right alignment ends at x.
  PatBlt(c.dc, 0, 0, 200, 40, WHITENESS);
  SetBkMode(c.dc, TRANSPARENT);
  // With these flags x = 150 is the right edge of the text and y = 20 its baseline, so the cell
  // runs from 150 - sz.cx to 150 and starts at 20 - tmAscent.
  SetTextAlign(c.dc, TA_RIGHT | TA_BASELINE);
  TEXTMETRICA tm;
  GetTextMetricsA(c.dc, &tm);
  TextOutA(c.dc, 150, 20, "Hello", 5);
  RECT ink = c.ink();
  GetTextExtentPoint32A(c.dc, "Hello", 5, &sz);
  // Glyphs may leave blank columns and rows at the cell's edges, so the ink is only bounded by the
  // cell and not required to fill it.
  EXPECT_GE(ink.left, 150 - sz.cx);
  EXPECT_LE(ink.right, 150);
  EXPECT_GE(ink.top, 20 - tm.tmAscent);
  EXPECT_LE(ink.bottom, 20);  // "Hello" has no descenders
  EXPECT_GT(c.count(kBlack), 20);
  // TA_UPDATECP moves the current position by the width.
  SetTextAlign(c.dc, TA_UPDATECP);
  // SetTextAlign replaces the whole set of flags, so the right and baseline alignment is gone.
  // With TA_UPDATECP the text starts at the current position, here x = 3, and the coordinates
  // given to TextOutA are ignored.
  MoveToEx(c.dc, 3, 0, nullptr);
  TextOutA(c.dc, 0, 0, "ab", 2);
  POINT cp;
  GetCurrentPositionEx(c.dc, &cp);
  GetTextExtentPoint32A(c.dc, "ab", 2, &sz);
  EXPECT_EQ(cp.x, 3 + sz.cx);
  SetTextAlign(c.dc, TA_LEFT | TA_TOP);
  SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

// Printer-sized text: a design scaled three times draws every pixel of the design as a 3 x 3
// block, and measures exactly what it draws, lines and synthesised styles included.
TEST(GdiText, ScaledTextIsTheDesignRepeatedAndMeasuresAsDrawn) {
  // The string mixes a wide W, descenders, blanks and an ampersand, which TextOutA draws as an
  // ordinary character because only DrawText treats it as a prefix.
  const char* text = "Page 1: Wq&y";
  const int n = (int)std::strlen(text);
  struct Case {
    const char* face;
    BYTE pitch;
    int weight;
    bool italic;
  } cases[] = {{"Courier", FIXED_PITCH, FW_NORMAL, false},
               {"Courier", FIXED_PITCH, FW_BOLD, true},
               {"MS Sans Serif", VARIABLE_PITCH, FW_NORMAL, false},
               {"MS Sans Serif", VARIABLE_PITCH, FW_BOLD, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.face) + (k.weight == FW_BOLD ? " bold italic" : ""));
    // The negative height requests 42 pixels of character height without internal leading, which
    // is why the leading is subtracted before the comparison with 42 below.
    HFONT big = CreateFontA(-42, 0, 0, 0, k.weight, k.italic, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, k.pitch, k.face);
    Canvas large(700, 60);
    SelectObject(large.dc, big);
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(large.dc, &tm));
    // The division below would round if the cell were not a multiple of 3, and each later
    // comparison by a factor of 3 would then be meaningless, so the test stops here.
    ASSERT_EQ(tm.tmHeight % 3, 0);
    const int cell = tm.tmHeight / 3;  // the design the face scales
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 42);
    // The positive height asks for the whole cell. A large cell of 48 pixels, for instance, would
    // ask for a design 16 pixels high.
    HFONT small = CreateFontA(cell, 0, 0, 0, k.weight, k.italic, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, k.pitch, k.face);
    Canvas design(240, 20);
    SelectObject(design.dc, small);
    TEXTMETRICA dm;
    GetTextMetricsA(design.dc, &dm);
    ASSERT_EQ(dm.tmHeight, cell);
    EXPECT_EQ(tm.tmAscent, 3 * dm.tmAscent);
    EXPECT_EQ(tm.tmOverhang, 3 * dm.tmOverhang);
    EXPECT_EQ(tm.tmAveCharWidth, 3 * dm.tmAveCharWidth);
    SIZE sz, dsz;
    GetTextExtentPoint32A(large.dc, text, n, &sz);
    GetTextExtentPoint32A(design.dc, text, n, &dsz);
    EXPECT_EQ(sz.cx, 3 * dsz.cx);
    EXPECT_EQ(sz.cy, tm.tmHeight);
    int widths[256], dwidths[256];
    GetCharWidthA(large.dc, 0, 255, widths);
    GetCharWidthA(design.dc, 0, 255, dwidths);
    int sum = 0;
    // The cast keeps the index in 0 to 255 where char is signed.
    for (int i = 0; i < n; ++i) sum += widths[(uint8_t)text[i]];
    EXPECT_EQ(sum, sz.cx);
    EXPECT_EQ(widths['W'], 3 * dwidths['W']);

    // The opaque cell is the extent plus the overhang.
    SetBkMode(large.dc, OPAQUE);
    SetBkColor(large.dc, RGB(0, 0, 255));
    TextOutA(large.dc, 5, 4, text, n);
    const RECT cellBox = large.ink();
    EXPECT_EQ(cellBox.left, 5);
    EXPECT_EQ(cellBox.top, 4);
    // The overhang is the extra width that synthesised bold or italic adds once per string. It is
    // not part of the extent, so it is added here.
    EXPECT_EQ(cellBox.right - cellBox.left, sz.cx + tm.tmOverhang);
    EXPECT_EQ(cellBox.bottom - cellBox.top, sz.cy);

    // Transparent text: pixel for pixel the design's drawing, three times as large.
    PatBlt(large.dc, 0, 0, large.w, large.h, WHITENESS);
    SetBkMode(large.dc, TRANSPARENT);
    TextOutA(large.dc, 0, 0, text, n);
    TextOutA(design.dc, 0, 0, text, n);
    int inked = 0;
    for (int y = 0; y < large.h; ++y)
      for (int x = 0; x < large.w; ++x) {
        // Integer division maps each 3 x 3 block to one design pixel: x = 7, y = 4 reads (2, 1).
        // With canvases of 700 x 60 and 240 x 20 the largest indices are 233 and 19, so the white
        // fallback matters only if the sizes change.
        const COLORREF want = (x / 3 < design.w && y / 3 < design.h) ? GetPixel(design.dc, x / 3, y / 3) : kWhite;
        // ASSERT ends the test at the first wrong pixel, where EXPECT could report up to 42,000 of
        // them.
        ASSERT_EQ(GetPixel(large.dc, x, y), want) << x << "," << y;
        inked += want == kBlack;
      }
    // 40 design pixels become 360 here. Without this floor two blank canvases would compare equal
    // and pass.
    EXPECT_GT(inked, 9 * 40);
    EXPECT_LE(large.ink().right, sz.cx + tm.tmOverhang);

    SelectObject(large.dc, GetStockObject(SYSTEM_FONT));
    SelectObject(design.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(big);
    DeleteObject(small);
  }

  // Underline and strike-out are bars as thick as the factor, across the whole extent.
  HFONT lined = CreateFontA(-42, 0, 0, 0, FW_NORMAL, FALSE, TRUE, TRUE, ANSI_CHARSET, 0, 0, 0, FIXED_PITCH, "Courier");
  Canvas c(400, 60);
  SelectObject(c.dc, lined);
  TEXTMETRICA tm;
  GetTextMetricsA(c.dc, &tm);
  SIZE sz;
  GetTextExtentPoint32A(c.dc, "    ", 4, &sz);
  TextOutA(c.dc, 0, 0, "    ", 4);  // blanks: nothing but the lines
  int rows = 0;
  for (int y = 0; y < c.h; ++y) {
    int black = 0;
    for (int x = 0; x < c.w; ++x) black += GetPixel(c.dc, x, y) == kBlack;
    if (black == 0) continue;
    // Each row with any ink must be black for the full extent, so a line broken between the
    // characters or running past the end fails.
    EXPECT_EQ(black, sz.cx) << y;
    ++rows;
  }
  // Two bars of three rows each give 6. Bars that touched or overlapped in a shared row would
  // lower the count.
  EXPECT_EQ(rows, 2 * 3);
  SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(lined);
}

TEST(GdiText, ExtTextOutOpaqueAndClippedRectangles) {
  Canvas c(100, 30);
  // The right and bottom edges are exclusive, so the rectangle covers 40 - 5 = 35 columns and 25 -
  // 5 = 20 rows.
  RECT r{5, 5, 40, 25};
  SetBkColor(c.dc, RGB(0, 255, 0));
  // The string is empty, so the call does nothing but fill the rectangle with the background
  // colour.
  ExtTextOutA(c.dc, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr);
  EXPECT_EQ(c.count(RGB(0, 255, 0)), 35 * 20);
  PatBlt(c.dc, 0, 0, 100, 30, WHITENESS);
  SetBkMode(c.dc, TRANSPARENT);
  RECT clip{0, 0, 12, 30};
  ExtTextOutA(c.dc, 2, 2, ETO_CLIPPED, &clip, "WWWWWWWW", 8, nullptr);
  RECT ink = c.ink();
  EXPECT_LE(ink.right, 12);
  // The text starts at x = 2, so ink beyond that column shows that the clip rectangle did not
  // remove everything.
  EXPECT_GT(ink.right, 2);
  // Character spacing from lpDx.
  PatBlt(c.dc, 0, 0, 100, 30, WHITENESS);
  // Each entry replaces the advance of its character, so the second l starts at x = 40, far beyond
  // where its natural width would put it.
  INT dx[2] = {40, 40};
  ExtTextOutA(c.dc, 0, 0, 0, nullptr, "ll", 2, dx);
  ink = c.ink();
  EXPECT_GE(ink.right, 40);
}

TEST(GdiText, DrawTextFlags) {
  Canvas c(120, 60);
  HFONT f = Font("MS Sans Serif", 13);
  SelectObject(c.dc, f);
  SetBkMode(c.dc, TRANSPARENT);
  TEXTMETRICA tm;
  GetTextMetricsA(c.dc, &tm);
  SIZE sz;
  GetTextExtentPoint32A(c.dc, "Mid", 3, &sz);
  // Centred in both directions.
  RECT r{0, 0, 120, 60};
  int h = DrawTextA(c.dc, "Mid", -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  RECT ink = c.ink();
  int cx = (ink.left + ink.right) / 2, cy = (ink.top + ink.bottom) / 2;
  // The cell is centred, not the ink in it, so blank columns and the unused descender rows shift
  // the ink's middle slightly. The vertical tolerance is the larger for that reason.
  EXPECT_NEAR(cx, 60, 2);
  EXPECT_NEAR(cy, 30, 4);
  // With DT_VCENTER the result is the distance from the top of the rectangle to the bottom of the
  // text: a height of 13 gives (60 - 13) / 2 = 23, plus 13, so 36.
  EXPECT_EQ(h, (60 - tm.tmHeight) / 2 + tm.tmHeight);

  struct Case {
    const char* text;
    UINT flags;
    int width;
    // A value of -1 means that the text must wrap to more than one line, with the exact number
    // left to the font's widths.
    int lines;
  } cases[] = {
      {"one two three four five six", DT_WORDBREAK | DT_CALCRECT, 60, -1},
      {"single line only", DT_SINGLELINE | DT_CALCRECT, 60, 1},
      {"a\nb\r\nc", DT_CALCRECT, 120, 3},
      {"&File", DT_CALCRECT | DT_SINGLELINE, 120, 1},
  };
  for (const Case& k : cases) {
    // The bottom starts at 0 and DT_CALCRECT moves it without drawing, so with top = 0 it must end
    // equal to the returned height.
    RECT q{0, 0, k.width, 0};
    int hh = DrawTextA(c.dc, k.text, -1, &q, k.flags);
    EXPECT_EQ(hh % tm.tmHeight, 0) << k.text;
    if (k.lines > 0) {
      EXPECT_EQ(hh, k.lines * tm.tmHeight) << k.text;
    } else {
      EXPECT_GT(hh, tm.tmHeight) << k.text;
    }
    EXPECT_EQ(q.bottom, hh) << k.text;
    if (k.flags & DT_WORDBREAK) {
      EXPECT_LE(q.right, k.width) << k.text;
    }
  }
  // The prefix character is not drawn and its letter is measured like "File".
  RECT q1{0, 0, 120, 0}, q2{0, 0, 120, 0};
  DrawTextA(c.dc, "&File", -1, &q1, DT_CALCRECT | DT_SINGLELINE);
  DrawTextA(c.dc, "File", -1, &q2, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(q1.right, q2.right);
  RECT q3{0, 0, 120, 0};
  DrawTextA(c.dc, "&File", -1, &q3, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  // With DT_NOPREFIX the ampersand is measured as a character of its own and widens the text.
  EXPECT_GT(q3.right, q2.right);
  // The underline of the prefixed letter: drawn rows below the baseline.
  PatBlt(c.dc, 0, 0, 120, 60, WHITENESS);
  RECT d{0, 0, 120, 60};
  DrawTextA(c.dc, "&File", -1, &d, DT_SINGLELINE);
  RECT withLine = c.ink();
  PatBlt(c.dc, 0, 0, 120, 60, WHITENESS);
  DrawTextA(c.dc, "File", -1, &d, DT_SINGLELINE);
  RECT without = c.ink();
  EXPECT_GT(withLine.bottom, without.bottom);
  // End ellipsis: the text stays inside and ends in dots.
  PatBlt(c.dc, 0, 0, 120, 60, WHITENESS);
  RECT e{0, 0, 40, 20};
  DrawTextA(c.dc, "A rather long caption", -1, &e, DT_SINGLELINE | DT_END_ELLIPSIS);
  ink = c.ink();
  EXPECT_LE(ink.right, 40);
  char buf[64] = "A rather long caption";
  // DT_MODIFYSTRING writes the shortened text back, so the call needs a writable buffer with spare
  // room and not a literal. The earlier call without the flag only draws.
  DrawTextExA(c.dc, buf, -1, &e, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING, nullptr);
  EXPECT_NE(std::strstr(buf, "..."), nullptr);
  SIZE es;
  GetTextExtentPoint32A(c.dc, buf, (int)std::strlen(buf), &es);
  EXPECT_LE(es.cx, 40);
  // Tabs expand to eight average character widths.
  RECT t1{0, 0, 200, 0}, t2{0, 0, 200, 0};
  DrawTextA(c.dc, "a\tb", -1, &t1, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
  DrawTextA(c.dc, "b", -1, &t2, DT_CALCRECT | DT_SINGLELINE);
  // The letter a is narrower than the first tab stop, so b starts exactly there, and the right
  // edge is the stop plus the width of b.
  EXPECT_EQ(t1.right, tm.tmAveCharWidth * 8 + t2.right);
  SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

TEST(GdiText, TabbedTextAndGrayString) {
  Canvas c(200, 30);
  INT stops[1] = {50};
  LONG r = TabbedTextOutA(c.dc, 0, 0, "a\tb", 3, 1, stops, 0);
  SIZE b;
  GetTextExtentPoint32A(c.dc, "b", 1, &b);
  // The result packs the width in the low word and the height in the high word. The tab carries b
  // to the stop at 50, so the width is 50 plus that of b.
  EXPECT_EQ(LOWORD(r), 50 + b.cx);
  EXPECT_EQ(GetTabbedTextExtentA(c.dc, "a\tb", 3, 1, stops), (DWORD)r);
  struct Seen {
    int calls = 0;
    int count = 0;
  } seen;
  // The lambda captures nothing, so it converts to the plain function pointer that GrayStringA
  // takes. The record it updates reaches it through the LPARAM.
  auto proc = [](HDC dc, LPARAM data, int n) -> BOOL {
    auto* s = (Seen*)data;
    ++s->calls;
    s->count = n;
    return TextOutA(dc, 0, 0, "Gray", 4);
  };
  PatBlt(c.dc, 0, 0, 200, 30, WHITENESS);
  EXPECT_TRUE(GrayStringA(c.dc, nullptr, proc, (LPARAM)&seen, 4, 10, 5, 60, 20));
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.count, 4);
  EXPECT_GT(c.count(GetSysColor(COLOR_WINDOWTEXT)), 5);
}

// A .FNT 2.0 file of three characters whose glyphs are solid blocks: A 4 wide, B 5, C 6.
std::vector<uint8_t> BlockFont() {
  const int first = 'A', last = 'C', height = 10, count = last - first + 1;
  auto width = [](int ch) { return 4 + (ch - 'A'); };
  // After the 118-byte header come count + 1 = 4 table entries of 4 bytes each, so the bitmaps
  // start at 118 + 16 = 134.
  size_t header = 118, table = (size_t)(count + 1) * 4, bits = 0;
  for (int ch = first; ch <= last; ++ch) bits += (size_t)height * ((width(ch) + 7) / 8);
  // The extra 10 bytes are the bitmap of the blank glyph that ends the table. With 10 bytes for
  // each letter the bitmaps take 40, so the face name starts at 174 and the file is 184 bytes
  // long.
  bits += height;
  std::string face = "BlockTest";
  size_t faceAt = header + table + bits, total = faceAt + face.size() + 1;
  std::vector<uint8_t> b(total, 0);
  // Values are stored low byte first, one byte at a time, because several header fields lie at odd
  // offsets.
  auto p16 = [&](size_t o, unsigned v) { b[o] = (uint8_t)v; b[o + 1] = (uint8_t)(v >> 8); };
  auto p32 = [&](size_t o, unsigned v) { p16(o, v & 0xffff); p16(o + 2, v >> 16); };
  p16(0, 0x200);
  p32(2, (unsigned)total);
  p16(68, 6);
  p16(70, 96);
  p16(72, 96);
  p16(74, 8);   // ascent
  p16(76, 2);   // internal leading
  p16(83, 400);
  p16(88, height);
  b[90] = 0x21;
  // The average width 5 is the mean of 4, 5 and 6, and the maximum width on the next line is that
  // of C.
  p16(91, 5);
  p16(93, 6);
  b[95] = first;
  b[96] = last;
  b[97] = 0;
  p32(105, (unsigned)faceAt);
  p32(113, (unsigned)(header + table));
  size_t at = header + table;
  // The loop runs once more than there are letters to write the closing table entry. Its bitmap
  // needs no code because the vector starts filled with zeros.
  for (int i = 0; i <= count; ++i) {
    int ch = first + i, w = i < count ? width(ch) : 8;
    p16(header + (size_t)i * 4, (unsigned)w);
    // The offset counts from the start of the file and has 16 bits: 134, 144 and 154 for the
    // letters and 164 for the closing entry.
    p16(header + (size_t)i * 4 + 2, (unsigned)at);
    if (i == count) break;
    // Glyph bytes are stored column by column: all rows of the first 8 pixels, then all rows of
    // the next 8. These glyphs fit in one byte column.
    for (int col = 0; col < (w + 7) / 8; ++col)
      for (int y = 0; y < height; ++y) {
        uint8_t v = 0;
        // The leftmost pixel is the highest bit. A, 4 wide, gives 0xF0 from row 2 down, B gives
        // 0xF8 and C 0xFC, while rows 0 and 1 stay blank as internal leading.
        for (int k = 0; k < 8; ++k)
          if (col * 8 + k < w && y >= 2) v |= (uint8_t)(0x80 >> k);
        b[at++] = v;
      }
  }
  // The name is copied without its terminator, since the byte reserved after it is already zero.
  std::memcpy(&b[faceAt], face.c_str(), face.size());
  return b;
}

TEST(GdiText, FontFileAddedDrawnAndRemoved) {
  pftest::TempDir dir;
  auto bytes = BlockFont();
  std::string host = dir.host("block.fnt");
  {
    // The inner block closes the stream at its end, so the bytes are on disk before
    // AddFontResourceA reads the file.
    std::ofstream out(host, std::ios::binary);
    out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
  }
  ASSERT_EQ(AddFontResourceA(dir.win("block.fnt").c_str()), 1);
  Canvas c(40, 20);
  HFONT f = Font("BlockTest", 10);
  SelectObject(c.dc, f);
  char face[LF_FACESIZE];
  GetTextFaceA(c.dc, sizeof face, face);
  // The mapper answers an unknown face with a substitute, so the name proves that the font from
  // the file was chosen.
  EXPECT_STREQ(face, "BlockTest");
  SetBkMode(c.dc, TRANSPARENT);
  TextOutA(c.dc, 1, 1, "ABC", 3);
  // Solid blocks from row 2 of the cell: 4 + 5 + 6 columns by 8 rows, side by side.
  EXPECT_EQ(c.count(kBlack), (4 + 5 + 6) * 8);
  RECT ink = c.ink();
  EXPECT_EQ(ink.left, 1);
  // The cell starts at y = 1 and its first two rows are blank, so ink begins at row 3 and ends
  // before 1 + 10 = 11.
  EXPECT_EQ(ink.top, 3);
  EXPECT_EQ(ink.right, 1 + 15);
  EXPECT_EQ(ink.bottom, 11);
  SIZE sz;
  GetTextExtentPoint32A(c.dc, "ABC", 3, &sz);
  EXPECT_EQ(sz.cx, 15);
  EXPECT_EQ(sz.cy, 10);
  EXPECT_TRUE(RemoveFontResourceA(dir.win("block.fnt").c_str()));
  // The font object is still selected while its file is removed, so the device context must now
  // report a substitute face.
  GetTextFaceA(c.dc, sizeof face, face);
  EXPECT_STRNE(face, "BlockTest");
  // The file was added once and has been removed once, so a second removal finds nothing and
  // fails.
  EXPECT_FALSE(RemoveFontResourceA(dir.win("block.fnt").c_str()));
  EXPECT_EQ(AddFontResourceA(dir.win("missing.fnt").c_str()), 0);
  SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

}  // namespace
