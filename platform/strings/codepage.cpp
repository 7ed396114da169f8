// Code-page tables (Windows-1252, 437), UTF-8, and the conversions between them and UTF-16.
#include "pfi/codepage.h"

#include <string_view>

namespace pf {

namespace {


// Code page 437, 0x80-0xFF.
constexpr WCHAR kOemHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Near characters for Windows-1252 bytes that 437 lacks, one row of 16 per 0x10 bytes from 0x80
// ('?' = none). Accented letters lose their accent; typographic quotes and dashes become plain.
constexpr std::string_view kAnsiNear[8] = {
    "E?,f\".++^%S<O?Z?",  // 80
    "?''\"\"o--~Ts>o?zY",  // 90
    " !cL?Y|?\"ca<--r-",  // A0
    "o+23'u?.,1o>????",  // B0
    "AAAAAAACEEEEIIII",  // C0
    "DNOOOOOxOUUUUY?s",  // D0
    "aaaaaaaceeeeiiii",  // E0
    "dnooooo/ouuuuy?y",  // F0
};
static_assert([] {
  for (auto row : kAnsiNear) {
    if (row.size() != 16) return false;
  }
  return true;
}());

}  // namespace

bool ResolveCodePage(UINT codePage, CodePage& out) {
  switch (codePage) {
    case CP_ACP:
    case CP_THREAD_ACP:
    case 1252:
      out = CodePage::Ansi;
      return true;
    case CP_OEMCP:
    case 437:
      out = CodePage::Oem;
      return true;
    case CP_UTF8:
      out = CodePage::Utf8;
      return true;
    default:
      return false;
  }
}

WCHAR OemToUnicode(unsigned char c) { return c < 0x80 ? c : kOemHigh[c - 0x80]; }

int UnicodeToOem(WCHAR w) {
  if (w < 0x80) return w;
  for (int i = 0; i < 128; ++i) {
    if (kOemHigh[i] == w) return 0x80 + i;
  }
  return -1;
}

bool AnsiIsUpper(unsigned char c) { return AnsiToLowerChar(c) != c; }

bool AnsiIsLower(unsigned char c) {
  // ƒ, µ and ß are lower-case letters without an upper case in the code page.
  return AnsiToUpperChar(c) != c || c == 0x83 || c == 0xB5 || c == 0xDF;
}

bool AnsiIsAlpha(unsigned char c) {
  return AnsiIsUpper(c) || AnsiIsLower(c) || c == 0xAA || c == 0xBA;  // ª º
}

unsigned char AnsiCharToOem(unsigned char c) {
  int o = UnicodeToOem(AnsiToUnicode(c));
  if (o >= 0) return static_cast<unsigned char>(o);
  return c >= 0x80 ? static_cast<unsigned char>(kAnsiNear[(c - 0x80) >> 4][c & 0x0F]) : '?';
}

unsigned char OemCharToAnsi(unsigned char c) {
  int a = UnicodeToAnsi(OemToUnicode(c));
  if (a >= 0) return static_cast<unsigned char>(a);
  WCHAR w = OemToUnicode(c);
  // Box drawing (U+2500-U+256C): vertical pieces '|', horizontal '-', junctions and corners '+'.
  if (w == 0x2502 || w == 0x2551) return '|';
  if (w == 0x2500 || w == 0x2550) return '-';
  if (w >= 0x2500 && w <= 0x256C) return '+';
  switch (w) {
    case 0x03B1: return 'a';
    case 0x0393: return 'G';
    case 0x03C0: return 'p';
    case 0x03A3: return 'S';
    case 0x03C3: return 's';
    case 0x03C4: return 't';
    case 0x03A6: return 'F';
    case 0x0398: return 'T';
    case 0x03A9: return 'O';
    case 0x03B4: return 'd';
    case 0x03C6: return 'f';
    case 0x03B5: return 'e';
    case 0x2261: return '=';
    case 0x2265: return '>';
    case 0x2264: return '<';
    case 0x2248: return '~';
    case 0x2219: return 0xB7;  // ·
    case 0x221A: return 'v';
    case 0x207F: return 'n';
    case 0x20A7: return 'P';
    case 0x2310: return 0xAC;  // ¬
    case 0x221E: return '8';
    case 0x2229: return 'n';
    case 0x2320: return '(';
    case 0x2321: return ')';
    default: return '?';
  }
}

}  // namespace pf
