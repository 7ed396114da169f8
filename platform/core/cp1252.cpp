// Windows-1252: characters, case mapping and UTF-8 conversions.
#include "pfi/cp1252.h"

namespace pf {

namespace {

// Windows-1252 0x80-0x9F; zero marks the five unassigned bytes.
constexpr WCHAR kAnsiHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98
};

// Writes one to three bytes, enough for any value up to 0xFFFF: 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, unsigned u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

}  // namespace

// Only 0x80 to 0x9F need the table; elsewhere the byte is the character's number. An unassigned
// byte such as 0x81 answers itself with defined set to false, and defined may be null.
WCHAR AnsiToUnicode(unsigned char c, bool* defined) {
  if (defined) *defined = true;
  if (c < 0x80 || c >= 0xA0) return c;
  WCHAR w = kAnsiHigh[c - 0x80];
  if (w == 0) {
    if (defined) *defined = false;
    return c;
  }
  return w;
}

// The reverse of AnsiToUnicode, or -1 when the code page lacks the character. The table's zeros
// cannot match, since w = 0 has returned by the first test.
int UnicodeToAnsi(WCHAR w) {
  if (w < 0x80 || (w >= 0xA0 && w <= 0xFF)) return w;
  for (int i = 0; i < 32; ++i) {
    if (kAnsiHigh[i] == w) return 0x80 + i;
  }
  // The unassigned bytes travel through their control characters and back.
  if (w == 0x81 || w == 0x8D || w == 0x8F || w == 0x90 || w == 0x9D) return w;
  return -1;
}

unsigned char AnsiToUpperChar(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  // 0xF7 is the division sign; 32 below it lies the multiplication sign, not a capital. 0xFF is
  // left to the switch because its capital sits at 0x9F.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  switch (c) {
    case 0x9A: return 0x8A;  // s with caron
    case 0x9C: return 0x8C;  // oe
    case 0x9E: return 0x8E;  // z with caron
    case 0xFF: return 0x9F;  // y with diaeresis
    default: return c;
  }
}

unsigned char AnsiToLowerChar(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  // Leaves out the multiplication sign 0xD7 for the same reason. 0xDF, the sharp s, is outside the
  // range and stays as it is.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return c;
  }
}

// Case mapping turns one byte into one byte, so strings of different lengths can never match.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AnsiToUpperChar(static_cast<unsigned char>(a[i])) != AnsiToUpperChar(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string AnsiToUtf8(std::string_view ansi) {
  // Plain ASCII, the usual case, reads the same in both.
  size_t plain = 0;
  while (plain < ansi.size() && static_cast<unsigned char>(ansi[plain]) < 0x80) ++plain;
  if (plain == ansi.size()) return std::string(ansi);
  std::string out;
  // Only a first guess at the size: a character from 0x80 up takes two or three bytes.
  out.reserve(ansi.size());
  for (unsigned char c : ansi) AppendUtf8(out, AnsiToUnicode(c));
  return out;
}

// Decodes one sequence at a time. A character outside the code page becomes one '?'; a broken
// sequence gives '?' for its first byte, and decoding resumes at the very next byte.
std::string Utf8ToAnsi(std::string_view s) {
  // Plain ASCII, the usual case, reads the same in both.
  size_t plain = 0;
  while (plain < s.size() && static_cast<unsigned char>(s[plain]) < 0x80) ++plain;
  if (plain == s.size()) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    unsigned u = 0;
    size_t len = 1;
    if (c < 0x80) {
      u = c;
    } else if ((c & 0xE0) == 0xC0) {
      u = c & 0x1F;
      len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      // The lead byte gives the top bits and each following byte adds six: E2 82 AC goes 0x2,
      // 0x82, 0x20AC, which ends as byte 0x80.
      u = c & 0x0F;
      len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      u = c & 0x07;
      len = 4;
    } else {
      out += '?';
      ++i;
      continue;
    }
    // Settled before the loop, so a sequence cut off by the end of the string is never read past
    // it.
    bool ok = i + len <= s.size();
    for (size_t k = 1; ok && k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      u = (u << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out += '?';
      ++i;
      continue;
    }
    // The cast to WCHAR would drop the high bits and turn 0x10041 into 'A', so larger values are
    // refused first.
    int a = u > 0xFFFF ? -1 : UnicodeToAnsi(static_cast<WCHAR>(u));
    out += a < 0 ? '?' : static_cast<char>(a);
    i += len;
  }
  return out;
}

}  // namespace pf
