// MultiByteToWideChar / WideCharToMultiByte: code pages, size queries, buffers, default characters.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "pfi/codepage.h"

namespace {

// Asks for the size first and then converts into a buffer of exactly that size, checking that both
// calls agree. The length is passed explicitly, so no terminating null is counted or stored.
std::u16string ToWide(UINT cp, const std::string& s, DWORD flags = 0) {
  int n = MultiByteToWideChar(cp, flags, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::u16string w(static_cast<size_t>(n), u'\0');
  if (n > 0) {
    EXPECT_EQ(MultiByteToWideChar(cp, flags, s.data(), static_cast<int>(s.size()), reinterpret_cast<LPWSTR>(w.data()), n), n);
  }
  return w;
}

// The same two-step conversion in the other direction. Both calls receive used, so the caller sees
// what the last one wrote.
std::string ToBytes(UINT cp, const std::u16string& w, BOOL* used = nullptr) {
  auto src = reinterpret_cast<LPCWSTR>(w.data());
  int n = WideCharToMultiByte(cp, 0, src, static_cast<int>(w.size()), nullptr, 0, nullptr, used);
  std::string s(static_cast<size_t>(n), '\0');
  if (n > 0) {
    EXPECT_EQ(WideCharToMultiByte(cp, 0, src, static_cast<int>(w.size()), s.data(), n, nullptr, used), n);
  }
  return s;
}

TEST(CodePages, Identity) {
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_EQ(GetOEMCP(), 437u);
  CPINFO info;
  ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
  EXPECT_EQ(info.MaxCharSize, 1u);
  EXPECT_EQ(info.DefaultChar[0], '?');
  // A first lead byte of 0 means the list of ranges is empty, as it is for a single-byte page.
  EXPECT_EQ(info.LeadByte[0], 0);
  ASSERT_TRUE(GetCPInfo(CP_UTF8, &info));
  EXPECT_EQ(info.MaxCharSize, 4u);
  // Clearing the error first proves that the code checked below comes from this call.
  SetLastError(0);
  EXPECT_FALSE(GetCPInfo(932, &info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(GetCPInfo(CP_ACP, nullptr));
}

TEST(CodePages, EverySingleByteRoundTrips) {
  for (UINT cp : {CP_ACP, CP_OEMCP}) {
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    const std::u16string w = ToWide(cp, all);
    ASSERT_EQ(w.size(), all.size());
    // Starts as TRUE so that the check below shows the conversion itself sets it to FALSE. The
    // loop covers the bytes that 1252 leaves unassigned as well, and they too must come back
    // unchanged.
    BOOL used = TRUE;
    EXPECT_EQ(ToBytes(cp, w, &used), all) << "code page " << cp;
    EXPECT_FALSE(used);
  }
}

TEST(CodePages, KnownCharacters) {
  // Each row is checked in both directions, so it may hold only characters with an exact
  // counterpart. The emoji in the UTF-8 row is a surrogate pair in UTF-16 and one sequence of four
  // bytes in UTF-8.
  struct Case {
    UINT cp;
    std::string bytes;
    std::u16string wide;
  } cases[] = {
      {CP_ACP, "\x80\x8A\x9F\xE9\xFF", u"\u20AC\u0160\u0178\u00E9\u00FF"},
      {1252, "\x93q\x94", u"\u201Cq\u201D"},
      {CP_OEMCP, "\x82\xC4\xE3\xFB", u"\u00E9\u2500\u03C0\u221A"},
      {437, "\x9E", u"\u20A7"},
      {CP_UTF8, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"a\u00E9\u20AC\U0001F600"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToWide(c.cp, c.bytes), c.wide) << c.bytes;
    EXPECT_EQ(ToBytes(c.cp, c.wide), c.bytes) << c.bytes;
  }
}

TEST(CodePages, MinusOneCountsTheNull) {
  WCHAR w[8];
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, w, 8), 4);
  EXPECT_EQ(w[3], 0);
  // This call rewrites only w[0] to w[2]. The null from the call before stays in w[3], and the
  // conversions with -1 below depend on it.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, w, 8), 3);  // no null without -1
  char s[8];
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, w, -1, nullptr, 0, nullptr, nullptr), 4);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, w, -1, s, 8, nullptr, nullptr), 4);
  EXPECT_STREQ(s, "abc");
}

TEST(CodePages, TooSmallBufferAndBadArguments) {
  WCHAR w[2];
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, w, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  char s[2];
  // In UTF-8 this takes 1 + 3 + 1 bytes and a null, 6 in all, against room for 2.
  const WCHAR src[] = {'x', 0x20AC, 'y', 0};
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, src, -1, s, 2, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

  struct Bad {
    const char* what;
    std::function<int()> call;
    DWORD error;
  } bad[] = {
      {"null source", [&] { return MultiByteToWideChar(CP_ACP, 0, nullptr, 3, w, 2); }, ERROR_INVALID_PARAMETER},
      {"zero count", [&] { return MultiByteToWideChar(CP_ACP, 0, "a", 0, w, 2); }, ERROR_INVALID_PARAMETER},
      {"count -2", [&] { return MultiByteToWideChar(CP_ACP, 0, "a", -2, w, 2); }, ERROR_INVALID_PARAMETER},
      {"null output", [&] { return MultiByteToWideChar(CP_ACP, 0, "a", 1, nullptr, 2); }, ERROR_INVALID_PARAMETER},
      {"unknown page", [&] { return MultiByteToWideChar(12345, 0, "a", 1, w, 2); }, ERROR_INVALID_PARAMETER},
      {"utf-8 flags", [&] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, w, 2); }, ERROR_INVALID_FLAGS},
      {"both forms", [&] { return MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED | MB_COMPOSITE, "a", 1, w, 2); },
       ERROR_INVALID_FLAGS},
      {"wide null source", [&] { return WideCharToMultiByte(CP_ACP, 0, nullptr, 1, s, 2, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"wide zero count", [&] { return WideCharToMultiByte(CP_ACP, 0, src, 0, s, 2, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"utf-8 default", [&] { return WideCharToMultiByte(CP_UTF8, 0, src, 1, s, 2, "*", nullptr); },
       ERROR_INVALID_PARAMETER},
      {"wide unknown flag", [&] { return WideCharToMultiByte(CP_ACP, 0x1, src, 1, s, 2, nullptr, nullptr); },
       ERROR_INVALID_FLAGS},
  };
  for (const auto& c : bad) {
    // Without the reset, the code left by the previous row could satisfy this one.
    SetLastError(0);
    EXPECT_EQ(c.call(), 0) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
}

TEST(CodePages, DefaultCharacter) {
  const WCHAR src[] = {'a', 0x0416 /* Ж */, 0xD83D, 0xDE00 /* one emoji */, 0x20AC, 0};
  char s[8];
  BOOL used = FALSE;
  // The five bytes are a, one default for the Cyrillic letter, one for the whole surrogate pair,
  // 0x80 for the euro sign, and the null.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, src, -1, s, 8, nullptr, &used), 5);
  EXPECT_STREQ(s, "a??\x80");
  EXPECT_TRUE(used);
  used = FALSE;
  EXPECT_EQ(WideCharToMultiByte(CP_OEMCP, 0, src, -1, s, 8, "#", &used), 5);
  EXPECT_STREQ(s, "a###");  // € is not in 437 either
  EXPECT_TRUE(used);
  used = TRUE;
  // With a count of 1 only the a is converted, so no default is needed and used must change from
  // TRUE to FALSE.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, src, 1, s, 8, nullptr, &used), 1);
  EXPECT_FALSE(used);
}

TEST(CodePages, IllFormedUtf8) {
  // Each byte that cannot belong to a valid sequence gets its own replacement: after 0xED a second
  // byte above 0x9F is not allowed, so 0xED, 0xA0 and 0x80 give three. The literal in the first
  // row is split because b is a hex digit and would otherwise extend the escape.
  struct Case {
    std::string bytes;
    std::u16string lenient;
  } cases[] = {
      {"a\xFF" "b", u"a\uFFFDb"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},         // overlong '/'
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // a surrogate
      {"\xE2\x82", u"\uFFFD"},               // truncated: one replacement for the whole part
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToWide(CP_UTF8, c.bytes), c.lenient);
    WCHAR w[8];
    SetLastError(0);
    // The same bytes that convert with replacements by default must fail as a whole under the
    // strict flag.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes.data(), static_cast<int>(c.bytes.size()), w, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  }
  // The unassigned bytes of 1252 pass unless invalid characters are refused.
  WCHAR w[2];
  // 0x81 has no character in 1252 and passes through as U+0081.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x81", 1, w, 2), 1);
  EXPECT_EQ(w[0], 0x81);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, "\x81", 1, w, 2), 0);
  // A lone surrogate becomes U+FFFD in UTF-8.
  const WCHAR lone[] = {0xDC00, 'x'};
  char s[8];
  // Three bytes for U+FFFD and one for the x.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, 2, s, 8, nullptr, nullptr), 4);
  EXPECT_EQ(std::string(s, 4), "\xEF\xBF\xBDx");
}

TEST(CodePages, AnsiTextAsUtf8) {
  // 0xE9 becomes two bytes and 0x80, the euro sign in 1252, three; the ASCII characters stay
  // single bytes.
  EXPECT_EQ(pf::AnsiToUtf8("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
}

}  // namespace
