// wsprintfA: conversions, flags, width and precision, wide strings, the 1024-byte limit.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Checks the formatter by whole output strings, mostly through this helper, which calls the
// va_list form and returns exactly the number of characters answered, embedded nulls included. It
// also checks that the null stands right at that length. Its buffer has 16 bytes beyond the limit,
// filled with '~'. The tables call it while they are being built, so the loops after them only
// compare finished strings. Tests that need the raw buffer or the last error call wsprintfA
// directly.
std::string Fmt(const char* fmt, ...) {
  char buf[PF_WSPRINTF_LIMIT + 16];
  std::fill(buf, buf + sizeof(buf), '~');
  va_list ap;
  va_start(ap, fmt);
  int n = wvsprintfA(buf, fmt, ap);
  va_end(ap);
  EXPECT_EQ(buf[n], '\0') << fmt;
  return std::string(buf, static_cast<size_t>(n));
}

// Covers the edges of each size: INT32_MIN, whose magnitude has no positive int, -1 read as
// unsigned, and 'h', which keeps only the low 16 bits, so 0x1FFFF prints as 65535.
TEST(Wsprintf, Integers) {
  struct Case {
    std::string got, expect;
  } cases[] = {
      {Fmt("%d", 42), "42"},
      {Fmt("%i", -42), "-42"},
      {Fmt("%d", INT32_MIN), "-2147483648"},
      {Fmt("%u", 4294967295u), "4294967295"},
      {Fmt("%u", -1), "4294967295"},
      {Fmt("%x", 0xBEEFu), "beef"},
      {Fmt("%X", 0xBEEFu), "BEEF"},
      {Fmt("%ld|%lu|%lx|%lX", LONG{-7}, ULONG{7}, DWORD{0xABCDEF01}, DWORD{255}), "-7|7|abcdef01|FF"},
      {Fmt("%li", LONG{2147483647}), "2147483647"},
      {Fmt("%hd", 0x12345), "9029"},       // 0x2345 as a SHORT
      {Fmt("%hd", 0xFFFF), "-1"},
      {Fmt("%hu|%hx", 0x1FFFF, 0x1ABCD), "65535|abcd"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expect);
}

// Pins how the options combine: the width counts sign and prefix, precision sets the least number
// of digits but the greatest number of characters of a string, and '#' adds nothing to zero or to
// %u.
TEST(Wsprintf, FlagsWidthPrecision) {
  struct Case {
    std::string got, expect;
  } cases[] = {
      {Fmt("[%5d]", 42), "[   42]"},
      {Fmt("[%-5d]", 42), "[42   ]"},
      {Fmt("[%05d]", 42), "[00042]"},
      {Fmt("[%05d]", -42), "[-0042]"},
      {Fmt("[%-05d]", 42), "[42   ]"},     // left alignment wins over zeros
      {Fmt("[%.4d]", 7), "[0007]"},
      {Fmt("[%6.3d]", -7), "[  -007]"},
      {Fmt("[%#x]", 255), "[0xff]"},
      {Fmt("[%#X]", 255), "[0XFF]"},
      {Fmt("[%#x]", 0), "[0]"},
      {Fmt("[%#08x]", 255), "[0x0000ff]"},
      {Fmt("[%#u]", 5), "[5]"},
      {Fmt("[%1d]", 12345), "[12345]"},      // width never truncates
      {Fmt("[%5s]", "ab"), "[   ab]"},
      {Fmt("[%-5s]", "ab"), "[ab   ]"},
      {Fmt("[%.2s]", "abcdef"), "[ab]"},
      {Fmt("[%5.2s]", "abcdef"), "[   ab]"},
      {Fmt("[%.0s]", "abc"), "[]"},
      {Fmt("[%3c]", 'z'), "[  z]"},
      {Fmt("[%-3c]", 'z'), "[z  ]"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expect);
}

TEST(Wsprintf, StringsAndCharacters) {
  // One letter that is plain ASCII, one with the same value in Windows-1252, one that moves to
  // 0x80, and one the code page lacks, which must print as '?'.
  const WCHAR wide[] = {'W', 0x00E9, 0x20AC, 0x0416, 0};  // W é € Ж
  struct Case {
    std::string got, expect;
  } cases[] = {
      {Fmt("%s!", "hi"), "hi!"},
      {Fmt("%s", static_cast<const char*>(nullptr)), "(null)"},
      {Fmt("%hs", "narrow"), "narrow"},
      {Fmt("%S", wide), "W\xE9\x80?"},
      {Fmt("%ls", wide), "W\xE9\x80?"},
      {Fmt("%ws", wide), "W\xE9\x80?"},
      {Fmt("%.2S", wide), "W\xE9"},
      {Fmt("%S", static_cast<const WCHAR*>(nullptr)), "(null)"},
      {Fmt("%c%c", 'a', 0xE9), "a\xE9"},
      {Fmt("%C", 0x20AC), "\x80"},
      {Fmt("%lc", 0x00E9), "\xE9"},
      {Fmt("%hC", 'q'), "q"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expect);
}

TEST(Wsprintf, ThingsThatAreNotConversions) {
  // An unknown type character is copied and takes no argument: the next one still lines up.
  struct Case {
    // In "%f|%d" the 7 must reach %d, which fails if %f takes an argument. '+', the space and '*'
    // are no flags here, so each is copied as the unknown type and the "d" after it is literal
    // text.
    std::string got, expect;
  } cases[] = {
      {Fmt("100%%"), "100%"},
      {Fmt("%f|%d", 7), "f|7"},
      {Fmt("%e %g", 1), "e g"},
      {Fmt("%+d", 5), "+d"},
      {Fmt("% d", 5), " d"},
      {Fmt("%*d", 5), "*d"},
      {Fmt("abc%"), "abc"},   // a lone '%' at the end
      {Fmt(""), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expect);
}

TEST(Wsprintf, PointerIsHexOfPointerWidth) {
  void* p = reinterpret_cast<void*>(static_cast<UINT_PTR>(0x1234ABCD));
  char expect[64];
  // The expected width follows the pointer size: with 8-byte pointers the text is
  // 000000001234ABCD.
  std::snprintf(expect, sizeof(expect), "%0*llX", static_cast<int>(2 * sizeof(void*)), 0x1234ABCDull);
  EXPECT_EQ(Fmt("%p", p), expect);
}

TEST(Wsprintf, OutputStopsAt1024BytesWithTheNull) {
  const std::string big(2000, 'x');
  std::string out = Fmt("%s", big.c_str());
  EXPECT_EQ(out.size(), 1023u);
  // "ab" leaves room for 1021 characters, all of them padding, so the 5 itself is never reached.
  out = Fmt("ab%2000d", 5);
  EXPECT_EQ(out.size(), 1023u);
  EXPECT_EQ(out.substr(0, 3), "ab ");
  // Literal text counts too, and nothing is written past the limit.
  char buf[PF_WSPRINTF_LIMIT + 8];
  std::fill(buf, buf + sizeof(buf), '~');
  // The long text is the format itself this time, to cover literal characters; it contains no '%'.
  EXPECT_EQ(wsprintfA(buf, big.c_str()), 1023);
  EXPECT_EQ(buf[1023], '\0');
  // The byte at 1023 is the null, so this is the first one that must stay untouched.
  EXPECT_EQ(buf[1024], '~');
}

TEST(Wsprintf, AnswersTheLengthAndHandlesNulls) {
  char buf[32];
  EXPECT_EQ(wsprintfA(buf, "%s=%d", "x", 10), 4);
  EXPECT_STREQ(buf, "x=10");
  // The null a %c writes is counted and stays in the buffer.
  EXPECT_EQ(wsprintfA(buf, "a%cb", 0), 3);
  // An explicit length is needed to compare past the null in the middle; the fourth byte is the
  // terminator.
  EXPECT_EQ(std::string(buf, 4), std::string("a\0b\0", 4));
  SetLastError(0);
  EXPECT_EQ(wsprintfA(nullptr, "%d", 1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Set beforehand, so the check shows that a null format still leaves an empty string behind.
  buf[0] = 'z';
  EXPECT_EQ(wsprintfA(buf, nullptr), 0);
  EXPECT_EQ(buf[0], '\0');
}

TEST(Wsprintf, FormatsUsedByTheSystem) {
  char buf[128];
  wsprintfA(buf, "%s(%ld): %s\n", "main.cpp", LONG{120}, "failed");
  EXPECT_STREQ(buf, "main.cpp(120): failed\n");
  wsprintfA(buf, "Internal error: %lx:%x", DWORD{0x9ABCDEF0}, 77);
  EXPECT_STREQ(buf, "Internal error: 9abcdef0:4d");
  // Four digits are a minimum: 0x2A is filled up to 002A, while 0xC123 already has four.
  wsprintfA(buf, "dadorezi -h%04X -m%04X -c", 0x2A, 0xC123);
  EXPECT_STREQ(buf, "dadorezi -h002A -mC123 -c");
}

}  // namespace
