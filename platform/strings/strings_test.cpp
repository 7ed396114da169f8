// lstr* functions, case mapping of Windows-1252 letters, character stepping and classes, ANSI <-> OEM.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

namespace {

// Checks the ANSI string calls by exact result, mostly from tables of inputs and expected answers
// that a loop runs through the function under test. Bytes above 0x7F are written as Windows-1252
// values, so the tables do not depend on the encoding of the source. Buffers are filled beforehand
// or given trailing bytes where a write too many or a missing null has to show. The tests are
// independent of each other; the only state outside their locals is the last error, which is reset
// before it is checked.
TEST(Lstr, LengthCopyAndCatenate) {
  EXPECT_EQ(lstrlenA(nullptr), 0);
  EXPECT_EQ(lstrlenA(""), 0);
  EXPECT_EQ(lstrlenA("abc\xE9"), 4);

  // Fifteen filler characters and a null fill the buffer, so a copy that left out its own null
  // would read back as "abc" followed by x's.
  char buf[16] = "xxxxxxxxxxxxxxx";
  EXPECT_EQ(lstrcpyA(buf, "abc"), buf);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(lstrcatA(buf, "de"), buf);
  EXPECT_STREQ(buf, "abcde");

  // A null on either side answers null, and the check after these calls shows that the buffer kept
  // its "abcde".
  EXPECT_EQ(lstrcpyA(nullptr, "a"), nullptr);
  EXPECT_EQ(lstrcpyA(buf, nullptr), nullptr);
  EXPECT_EQ(lstrcatA(buf, nullptr), nullptr);
  EXPECT_STREQ(buf, "abcde");
}

// The count includes the null: "hello" with 6 fits whole, with 5 becomes "hell", and with 1 leaves
// only the null. Zero and negative counts write nothing yet still answer the buffer. The count of
// 100 is larger than the 8-byte buffer on purpose: the copy must end at the source's null and not
// pad up to the count.
TEST(Lstr, CopyNCopiesAtMostNMinusOneAndTerminates) {
  struct Case {
    const char* src;
    int n;
    const char* expect;  // the buffer after the call ("~" is the untouched filler)
  } cases[] = {
      {"hello", 6, "hello"}, {"hello", 5, "hell"}, {"hello", 1, ""},      {"hello", 100, "hello"},
      {"", 4, ""},           {"hello", 0, "~~~~~~~"}, {"hello", -3, "~~~~~~~"},
  };
  for (const auto& c : cases) {
    char buf[8];
    std::memset(buf, '~', sizeof(buf) - 1);
    buf[7] = '\0';
    EXPECT_EQ(lstrcpynA(buf, c.src, c.n), buf) << c.src << " n=" << c.n;
    EXPECT_STREQ(buf, c.expect) << c.src << " n=" << c.n;
  }
  // Nothing is written past the n-th byte.
  char buf[8] = "~~~~~~~";
  // Three bytes are written: 'a', 'b' and the null. The comparison takes an explicit length of 7
  // because it has to look past that null at the four fillers.
  lstrcpynA(buf, "abcdefgh", 3);
  EXPECT_EQ(std::string(buf, 7), std::string("ab\0~~~~", 7));
  EXPECT_EQ(lstrcpynA(nullptr, "a", 4), nullptr);
}

// The answers are exactly -1, 0 or 1, not just a sign. In "a_b" against "aBc" the second
// characters decide: 'B' is 0x42, below '_' at 0x5F, but its lower case 'b' is 0x62, above it, so
// -1 pins folding to lower case. A null pointer sorts below an empty string and equals another
// null.
TEST(Lstr, CompareOrders) {
  struct Case {
    const char* a;
    const char* b;
    int cmp;   // lstrcmpA
    int cmpi;  // lstrcmpiA
  } cases[] = {
      {"abc", "abc", 0, 0},
      {"abc", "abd", -1, -1},
      {"abd", "abc", 1, 1},
      {"ab", "abc", -1, -1},
      {"abc", "ABC", -1, 0},      // lower case first when only case differs
      {"ABC", "Abc", 1, 0},
      {"Abc", "abd", -1, -1},     // letters decide before case
      {"a_b", "aBc", -1, -1},     // '_' folds below the letters
      {"\xE9t\xE9", "\xC9T\xC9", -1, 0},  // été / ÉTÉ
      {"\xFF", "\x9F", -1, 0},    // ÿ / Ÿ
      {"", "", 0, 0},
      {nullptr, "", -1, -1},
      {"", nullptr, 1, 1},
      {nullptr, nullptr, 0, 0},
  };
  for (const auto& c : cases) {
    // The substitutes serve the failure message only; the calls still get the original pointers,
    // nulls included.
    const char* a = c.a ? c.a : "(null)";
    const char* b = c.b ? c.b : "(null)";
    EXPECT_EQ(lstrcmpA(c.a, c.b), c.cmp) << a << " vs " << b;
    EXPECT_EQ(lstrcmpiA(c.a, c.b), c.cmpi) << a << " vs " << b;
  }
}

// Most pairs lie 0x20 apart, as 0xE9 and 0xC9 do, but 0xFF pairs with 0x9F and 0x9A with 0x8A, so
// adding or subtracting a fixed offset cannot pass.
TEST(CaseMapping, Windows1252Letters) {
  struct Case {
    unsigned char lower, upper;
  } pairs[] = {{'a', 'A'}, {'z', 'Z'}, {0xE9, 0xC9} /* é É */, {0xE0, 0xC0}, {0xFE, 0xDE},
               {0xFF, 0x9F} /* ÿ Ÿ */, {0x9A, 0x8A} /* š Š */, {0x9C, 0x8C}, {0x9E, 0x8E}};
  for (const auto& p : pairs) {
    // CharUpperA and CharLowerA take either a string or a single character passed as the pointer's
    // value with the upper bits zero. The casts build that second form, and the answer comes back
    // the same way.
    EXPECT_EQ(reinterpret_cast<UINT_PTR>(CharUpperA(reinterpret_cast<LPSTR>(UINT_PTR{p.lower}))), p.upper);
    EXPECT_EQ(reinterpret_cast<UINT_PTR>(CharLowerA(reinterpret_cast<LPSTR>(UINT_PTR{p.upper}))), p.lower);
    EXPECT_TRUE(IsCharLowerA(static_cast<CHAR>(p.lower)));
    EXPECT_TRUE(IsCharUpperA(static_cast<CHAR>(p.upper)));
    EXPECT_FALSE(IsCharUpperA(static_cast<CHAR>(p.lower)));
    EXPECT_FALSE(IsCharLowerA(static_cast<CHAR>(p.upper)));
  }
  // Letters without the other case in the code page stay; so do non-letters.
  for (unsigned char same : {0xDF /* ß */, 0xB5 /* µ */, 0x83 /* ƒ */, 0xD7 /* × */, 0xF7 /* ÷ */, 0x31, 0x5F}) {
    // Several of these sit 0x20 from an unrelated character: a plain offset would turn 0xF7 into
    // 0xD7, and 0xDF into 0xFF.
    EXPECT_EQ(reinterpret_cast<UINT_PTR>(CharUpperA(reinterpret_cast<LPSTR>(UINT_PTR{same}))), same) << int(same);
    EXPECT_EQ(reinterpret_cast<UINT_PTR>(CharLowerA(reinterpret_cast<LPSTR>(UINT_PTR{same}))), same) << int(same);
  }
  EXPECT_EQ(CharUpperA(nullptr), nullptr);  // the character 0

  // The literal is split after \xDF because a hex escape takes every hex digit that follows, and
  // the 'e' would become part of it.
  char s[] = "Stra\xDF" "e \xE9t\xE9 \xFF!";
  EXPECT_EQ(CharUpperA(s), s);
  EXPECT_STREQ(s, "STRA\xDF" "E \xC9T\xC9 \x9F!");
  EXPECT_EQ(CharLowerA(s), s);
  EXPECT_STREQ(s, "stra\xDF" "e \xE9t\xE9 \xFF!");

  char b[] = "abcdef";
  // The buffer forms go by count and not by the null, and answer how many characters they handled:
  // three are raised to "ABCdef", then the first two are lowered to "abCdef".
  EXPECT_EQ(CharUpperBuffA(b, 3), 3u);
  EXPECT_STREQ(b, "ABCdef");
  EXPECT_EQ(CharLowerBuffA(b, 2), 2u);
  EXPECT_STREQ(b, "abCdef");
  EXPECT_EQ(CharUpperBuffA(nullptr, 3), 0u);
}

TEST(CharClasses, AlphaAndAlphaNumeric) {
  struct Case {
    unsigned char c;
    bool alpha, alnum;
  } cases[] = {
      {'a', true, true},   {'Z', true, true},   {'5', false, true},  {'_', false, false}, {' ', false, false},
      {0xE9, true, true},  {0xDF, true, true},  {0xAA, true, true},  {0xBA, true, true},  {0x8A, true, true},
      {0xD7, false, false}, {0xF7, false, false}, {0xB2, false, false}, {0xA9, false, false}, {0x80, false, false},
      {0, false, false},
  };
  for (const auto& c : cases) {
    // A BOOL may be any nonzero value, so it is reduced to a bool before the comparison.
    EXPECT_EQ(IsCharAlphaA(static_cast<CHAR>(c.c)) != FALSE, c.alpha) << int(c.c);
    EXPECT_EQ(IsCharAlphaNumericA(static_cast<CHAR>(c.c)) != FALSE, c.alnum) << int(c.c);
  }
  // Both values are lead bytes in double-byte code pages such as 932; a single-byte code page has
  // none.
  EXPECT_FALSE(IsDBCSLeadByte(0x81));
  EXPECT_FALSE(IsDBCSLeadByte(0xE0));
}

// The array holds 'a', 'b' and the null, so s + 2 is the last address stepping forward may reach
// and s the last one backward.
TEST(CharStepping, StopsAtTheEnds) {
  const char s[] = "ab";
  EXPECT_EQ(CharNextA(s), s + 1);
  EXPECT_EQ(CharNextA(s + 1), s + 2);
  EXPECT_EQ(CharNextA(s + 2), s + 2);  // not past the null
  EXPECT_EQ(CharPrevA(s, s + 2), s + 1);
  EXPECT_EQ(CharPrevA(s, s + 1), s);
  EXPECT_EQ(CharPrevA(s, s), s);  // not before the start
  EXPECT_EQ(CharNextA(nullptr), nullptr);
  EXPECT_EQ(CharNextExA(CP_ACP, s, 0), s + 1);
  EXPECT_EQ(CharPrevExA(CP_ACP, s, s, 0), s);
}

TEST(AnsiOem, ConvertsBothWays) {
  struct Case {
    unsigned char ansi, oem;
  } exact[] = {{'A', 'A'}, {0xE9, 0x82} /* é */, {0xC7, 0x80} /* Ç */, {0xFC, 0x81} /* ü */,
               {0xDF, 0xE1} /* ß */, {0xB5, 0xE6} /* µ */, {0xA0, 0xFF} /* nbsp */, {0x83, 0x9F} /* ƒ */};
  // Each byte goes through both directions as a one-character string, so an exact pair must also
  // survive the round trip.
  for (const auto& c : exact) {
    char a[2] = {static_cast<char>(c.ansi), 0}, o[2] = {};
    EXPECT_TRUE(CharToOemA(a, o));
    EXPECT_EQ(static_cast<unsigned char>(o[0]), c.oem) << int(c.ansi);
    char back[2] = {};
    EXPECT_TRUE(OemToCharA(o, back));
    EXPECT_EQ(static_cast<unsigned char>(back[0]), c.ansi) << int(c.oem);
  }
  // No equal: a near character or '?'.
  char s[] = "\xC0\xE3\x93x\x94\x80\xDE";  // À ã “ x ” € Þ
  EXPECT_TRUE(CharToOemA(s, s));       // in place
  // The accents drop to plain A and a, the curly quotes become straight ones, the euro sign
  // becomes E, and the last letter, having no near character, becomes '?'.
  EXPECT_STREQ(s, "Aa\"x\"E?");
  // Corners become '+', lines '-' and '|', and the Greek letter a 'p'; the shading block has
  // nothing near and gives '?'.
  char box[] = "\xDA\xC4\xBF\xB3\xE3\xB0";  // ┌ ─ ┐ │ π ░
  EXPECT_TRUE(OemToCharA(box, box));
  EXPECT_STREQ(box, "+-+|p?");

  // There is no null in this array, so only the count can stop the conversion. Two bytes change
  // and the third 0xE9 stays; converting one byte back then leaves 0x82 in the second place.
  char buf[4] = {'\xE9', '\xE9', '\xE9', 'z'};
  EXPECT_TRUE(CharToOemBuffA(buf, buf, 2));
  EXPECT_EQ(std::string(buf, 4), "\x82\x82\xE9z");
  EXPECT_TRUE(OemToCharBuffA(buf, buf, 1));
  EXPECT_EQ(std::string(buf, 4), "\xE9\x82\xE9z");

  SetLastError(0);
  EXPECT_FALSE(CharToOemA(nullptr, buf));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(OemToCharBuffA(buf, nullptr, 1));
}

}  // namespace
