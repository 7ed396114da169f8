// Bounded strings and the small text helpers: table tests of every operation at its bounds.
#include "dbg/bstr.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dbg/utilwin.h"

namespace {

// A buffer of n bytes filled with the text (no NUL when the text fills it) and a guard byte.
struct BsBuf {
  // The size given must stay below 32, so that the guard byte after the buffer still lies in this
  // array.
  char b[32];
  uint16_t high;
  // The bound is size - 1, the highest index, as the functions under test expect it.
  BsBuf(const std::string& text, uint16_t size) : high(uint16_t(size - 1)) {
    memset(b, '#', sizeof b);
    memcpy(b, text.data(), std::min<size_t>(text.size(), size));
    if (text.size() < size) b[text.size()] = 0;
  }
  // Reads through Length, so a text that fills the buffer without a NUL is still returned whole.
  std::string str() const { return std::string(b, BoundedStr::Length(high, b)); }
  // The byte just past the buffer keeps its '#' unless an operation wrote one place too far.
  bool guardKept() const { return b[high + 1] == '#'; }
};

TEST(BoundedStrings, LengthCompareAndSearch) {
  EXPECT_EQ(BoundedStr::Length(3, "ABCDEF"), 4);  // no NUL within the buffer
  EXPECT_EQ(BoundedStr::Length(9, "AB"), 2);
  EXPECT_EQ(BoundedStr::Length(9, nullptr), 0);
  struct Cmp {
    const char* a;
    const char* b;
    int want;
  };
  // The last row needs an unsigned comparison: as a signed char 0xE9 would be negative and sort
  // before "z".
  const Cmp cmps[] = {{"AB", "ABC", -1}, {"B", "ABC", 1}, {"AB", "AB", 0}, {"", "", 0}, {"\xE9", "z", 1}};
  for (const Cmp& c : cmps) EXPECT_EQ(BoundedStr::Compare(19, c.a, 19, c.b), c.want) << c.a << " " << c.b;
  EXPECT_EQ(BoundedStr::Compare(1, "ABZ", 9, "AB"), 0);  // a ends at its highest index
  struct P {
    const char* pat;
    const char* text;
    uint16_t textHigh;
    uint16_t want;
  };
  // The first row needs a fresh start at index 1 after a partial match at 0. The missing patterns
  // return textHigh + 1, so 5 and 10; the last one is longer than its text.
  const P ps[] = {{"aab", "aaab", 9, 1}, {"ab", "xxab", 9, 2}, {"abc", "xxab", 4, 5}, {"", "xy", 9, 0},
                  {"xyz", "xy", 9, 10}};
  for (const P& p : ps) EXPECT_EQ(BoundedStr::Pos(19, p.pat, p.textHigh, p.text), p.want) << p.pat << " " << p.text;
  // Bound 2 cuts "abcd" to "abc", which makes the two equal.
  EXPECT_TRUE(Util::StrEqual(19, "abc", 2, "abcd"));
  EXPECT_FALSE(Util::StrEqual(19, "abc", 19, "abcd"));
  EXPECT_TRUE(Util::StrEqualNoCase(19, "Kernel32", 19, "KERNEL32"));
  EXPECT_FALSE(Util::StrEqualNoCase(19, "K\xE9", 19, "K\xC9"));  // only a..z fold
}

TEST(BoundedStrings, WritesStopAtTheHighestIndex) {
  BsBuf d("", 4);
  // Four bytes hold three characters and the terminator, so the result is 3.
  EXPECT_EQ(BoundedStr::Assign(19, "ABCDEFG", d.high, d.b), 3);
  EXPECT_EQ(d.str(), "ABC");
  EXPECT_TRUE(d.guardKept());

  BsBuf c("", 4);
  Util::StrConcat(c.b, c.high, "AB", 19, "CD", 19);
  // "ABCD" loses its last character to make room for the NUL checked next.
  EXPECT_EQ(c.str(), "ABC");
  EXPECT_EQ(c.b[3], 0);
  EXPECT_TRUE(c.guardKept());
  BsBuf self("AB", 8);
  BoundedStr::Concat(self.high, self.b, self.high, self.b, self.high, self.b);  // into one of its sources
  EXPECT_EQ(self.str(), "ABAB");

  struct Ins {
    std::string dest;
    uint16_t size;
    const char* src;
    uint16_t pos;
    std::string want;
  };
  // In order: a plain insertion; "ABxyCD" cut to five characters that fill the buffer without a
  // NUL; an empty destination, which keeps room for its NUL; and a position past the end, which
  // appends.
  const Ins ins[] = {{"ACD", 8, "B", 1, "ABCD"}, {"ABCD", 5, "xy", 2, "ABxyC"}, {"", 4, "WXYZ", 0, "WXY"},
                     {"AB", 8, "C", 7, "ABC"}};
  for (const Ins& i : ins) {
    BsBuf b(i.dest, i.size);
    BoundedStr::Insert(19, i.src, b.high, b.b, i.pos);
    EXPECT_EQ(b.str(), i.want) << i.dest;
    EXPECT_TRUE(b.guardKept()) << i.dest;
  }
  struct Del {
    std::string text;
    uint16_t pos, count;
    std::string want;
  };
  // In order: a gap closed in the middle; a position at the end, which changes nothing; a count
  // past the end, which cuts at the position; and a count of 0.
  const Del dels[] = {{"ABCDE", 1, 2, "ADE"}, {"ABCDE", 5, 1, "ABCDE"}, {"ABCDE", 3, 9, "ABC"}, {"ABCDE", 0, 0, "ABCDE"}};
  for (const Del& d2 : dels) {
    BsBuf b(d2.text, 8);
    BoundedStr::Delete(b.high, b.b, d2.pos, d2.count);
    EXPECT_EQ(b.str(), d2.want) << d2.text << " " << d2.pos;
  }
  BsBuf part("", 3);
  BoundedStr::Copy(19, "ABCDEF", 2, 9, part.high, part.b);
  EXPECT_EQ(std::string(part.b, 3), "CDE");  // full: no room for a terminator
  EXPECT_TRUE(part.guardKept());
  // The second copy is shorter than the buffer, so it writes a terminator over what the first one
  // left.
  BoundedStr::Copy(19, "ABCDEF", 4, 9, part.high, part.b);
  EXPECT_EQ(part.str(), "EF");

  uint8_t fixed[6];
  // A nonzero fill makes the zero padding visible.
  memset(fixed, 0x55, sizeof fixed);
  BoundedStr::AssignFixed(fixed, 6, "abc", 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(fixed), 6), std::string("abc\0\0\0", 6));
  // Only "xy" may be written; the 'c' from the assignment before must survive behind it.
  BoundedStr::AssignFixed(fixed, 2, "xyz", 3);
  EXPECT_EQ(fixed[1], 'y');
  EXPECT_EQ(fixed[2], 'c');  // nothing past the destination's size
}

TEST(BoundedStrings, NumbersWildcardsAndBitSets) {
  struct Num {
    uint16_t digits;
    uint8_t base;
    bool marker, zeros;
    uint16_t value;
    const char* want;
  };
  // Covers both paddings, the base 16 and base 8 markers around the padded digits, a value wider
  // than its minimum, the largest value, and zero with no minimum digits.
  const Num nums[] = {
      {3, 10, false, false, 5, "  5"},   {3, 16, false, false, 5, "005"}, {3, 16, true, false, 5, "005h"},
      {3, 10, false, true, 5, "005"},    {1, 16, false, false, 0xBEEF, "BEEF"}, {1, 2, false, false, 5, "101"},
      {3, 8, true, false, 8, "'\\010'"}, {1, 10, false, false, 65535, "65535"}, {0, 10, false, false, 0, "0"},
  };
  for (const Num& n : nums) {
    char out[16];
    if (n.zeros)
      Util::CardToTextZero(n.digits, n.base, n.marker, n.value, 15, out);
    else
      Util::CardToText(n.digits, n.base, n.marker, n.value, 15, out);
    EXPECT_STREQ(out, n.want) << n.value << " base " << int(n.base);
  }
  // Three bytes take two characters and the NUL, so the last three digits of 12345 are lost.
  char small[3];
  Util::CardToText(1, 10, false, 12345, 2, small);
  EXPECT_STREQ(small, "12");
  struct Parse {
    const char* text;
    uint8_t base;
    uint16_t want;
  };
  // Unknown characters count as 0 ("1x2", "FFz"), a letter too large for the base stops the parse
  // ("12G"), and a digit that would pass 65535 is dropped ("70000").
  const Parse parses[] = {{"1x2", 10, 102}, {"70000", 10, 7000}, {"65535", 10, 65535}, {"FFz", 16, 0xFF0},
                          {"12G", 16, 0x12}, {"", 10, 0}, {"777", 8, 511}};
  for (const Parse& p : parses) {
    // Starts at 1 so that the empty text proves the result is written as 0.
    uint16_t v = 1;
    Util::TextToCard(19, p.text, p.base, &v);
    EXPECT_EQ(v, p.want) << p.text;
  }
  char appended[12];
  Util::AppendCard(11, appended, 19, "line ", 42);
  EXPECT_STREQ(appended, "line 42");

  struct Wild {
    const char* name;
    const char* pattern;
    bool want;
  };
  // The last row shows that whatever follows a star is ignored: the name does not end in X and
  // still matches.
  const Wild wilds[] = {{"KERNEL32", "KERN*", true},  {"KERNEL32", "K?RNEL32", true}, {"KERNEL32", "KERNEL", false},
                        {"KERN", "KERNEL*", false},   {"", "*", true},                {"A", "", false},
                        {"TPX", "TP*", true},         {"KERNEL32", "*X", true}};
  for (const Wild& w : wilds) EXPECT_EQ(Util::WildMatch(19, w.name, 19, w.pattern), w.want) << w.name << " " << w.pattern;

  uint32_t set32 = 0;
  BitSet::Make32(&set32, 2, {{2, 4}, {10, 10}});
  EXPECT_EQ(set32, (1u << 2) | (1u << 3) | (1u << 4) | (1u << 10));
  uint16_t set16 = 0;
  BitSet::Make16(&set16, 1, {{12, 12}});
  EXPECT_EQ(set16, 1u << 12);
  // Starts with all bits set to show that the set is cleared before the ranges go in.
  uint8_t bytes[3] = {0xFF, 0xFF, 0xFF};
  // Three bytes from lower 100 cover 100 to 123. The first range sets bits 0 to 3 (0x0F); the
  // second sets bit 15 (0x80 in byte 1) and all of byte 2, and 124 to 130 fall away.
  BitSet::Range r[] = {{100, 103}, {115, 130}};  // bits past the set are dropped
  BitSet::FromRanges(bytes, 3, 100, 2, r);
  EXPECT_EQ(bytes[0], 0x0F);
  EXPECT_EQ(bytes[1], 0x80);
  EXPECT_EQ(bytes[2], 0xFF);
}

TEST(WindowPlacement, CentredByTheShellsProcedureWithTheSizeKept) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "DbgCentreTest";
  RegisterClassA(&wc);
  // A popup without a frame has exactly the rectangle asked for, so the expected numbers follow
  // from 100, 50, 400 and 300.
  HWND main = CreateWindowExA(0, "DbgCentreTest", "main", WS_POPUP, 100, 50, 400, 300, nullptr, nullptr, nullptr, nullptr);
  HWND box = CreateWindowExA(0, "DbgCentreTest", "box", WS_POPUP, 0, 0, 120, 60, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(main && box);
  // This call must come before SetCentreProc, as it checks the case without a procedure.
  Util::CenterWindow(box);  // no centring procedure yet: the window stays
  RECT r{};
  GetWindowRect(box, &r);
  EXPECT_EQ(r.left, 0);
  std::vector<std::string> asked;
  // Stands in for the shell: it records which window and size it was asked about, then computes
  // the centred place.
  Util::SetCentreProc(main, [&](HWND m, int w, int h, RECT* out) {
    asked.push_back((m == main ? "main " : "other ") + std::to_string(w) + "x" + std::to_string(h));
    RECT mr{};
    GetWindowRect(m, &mr);
    // Gives 100 + (400 - 120) / 2 = 240, and below 50 + (300 - 60) / 2 = 170.
    out->left = mr.left + (mr.right - mr.left - w) / 2;
    out->top = mr.top + (mr.bottom - mr.top - h) / 2;
    // Right and bottom name the last pixel inside the box, one less than in a Windows rectangle;
    // the size checks below would see 119 or 121 if the two were mixed up.
    out->right = out->left + w - 1;
    out->bottom = out->top + h - 1;
  });
  Util::CenterWindow(box);
  // One entry proves a single call, made with the main window and the box's own size.
  EXPECT_EQ(asked, std::vector<std::string>{"main 120x60"});
  GetWindowRect(box, &r);
  EXPECT_EQ(r.left, 240);
  EXPECT_EQ(r.top, 170);
  EXPECT_EQ(r.right - r.left, 120);
  EXPECT_EQ(r.bottom - r.top, 60);
  // The procedure refers to locals of this test, so it must be taken out before they go away.
  Util::SetCentreProc(nullptr, nullptr);
  DestroyWindow(box);
  DestroyWindow(main);
}

}  // namespace
