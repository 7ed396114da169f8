// MultiByteToWideChar / WideCharToMultiByte and the code-page queries.
#include <cstring>
#include <string>

#include "pfi/codepage.h"

namespace {

using pf::CodePage;

constexpr WCHAR kReplacement = 0xFFFD;

// Zero can stand for failure in both conversions because empty input is refused and any other
// input yields at least one unit.
int Fail(DWORD code) {
  SetLastError(code);
  return 0;
}

// Decodes UTF-8 into UTF-16. An ill-formed sequence (overlong, surrogate, beyond U+10FFFF,
// truncated) becomes one U+FFFD per maximal bad part, or fails the whole call when `strict`.
bool DecodeUtf8(const unsigned char* s, size_t n, bool strict, std::u16string& out) {
  size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      out += static_cast<char16_t>(c);
      ++i;
      continue;
    }
    // Number of continuation bytes. It stays 0 for bytes that cannot lead a sequence: 80..BF
    // (continuations), C0 and C1 (overlong forms only) and F5..FF.
    int need = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2;
      if (c == 0xE0) lo = 0xA0;  // no overlong forms
      if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;  // nothing beyond U+10FFFF
    }
    size_t j = i + 1;
    bool ok = need > 0;
    // Keeps the payload bits of the lead byte: the mask is 1F, 0F or 07 for one, two or three
    // continuation bytes.
    uint32_t cp = c & (0x3F >> need);
    for (int k = 0; ok && k < need; ++k, ++j) {
      const unsigned char first = k == 0 ? lo : 0x80, last = k == 0 ? hi : 0xBF;
      // `j` stays on the offending byte, which is then looked at again as a possible lead. E2 82
      // 41 gives one U+FFFD and then 'A'; ED A0 80 gives three, since A0 is outside the narrowed
      // range and neither A0 nor 80 can lead.
      if (j >= n || s[j] < first || s[j] > last) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (s[j] & 0x3F);
    }
    if (!ok) {
      if (strict) return false;
      out += static_cast<char16_t>(kReplacement);
      i = j;  // the lead byte and the good continuation bytes read so far
      continue;
    }
    // Beyond the BMP a surrogate pair is needed. F0 9F 98 80 decodes to 1F600; less 10000 that is
    // F600, whose upper ten bits (3D) give D83D and lower ten (200) give DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 | (cp >> 10));
      out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i = j;
  }
  return true;
}

// Encodes UTF-16 as UTF-8. With `strict` a lone surrogate fails the call, and `out` may by then
// hold the text before it; the caller drops it.
bool EncodeUtf8(const WCHAR* w, size_t n, bool strict, std::string& out) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t cp = w[i];
    // The i + 1 < n test comes before the look-ahead, so a high surrogate at the very end counts
    // as unpaired. D83D DE00 joins to 10000 + F400 + 200 = 1F600, and the extra ++i skips the low
    // half.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (w[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      if (strict) return false;
      cp = kReplacement;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      // For example 20AC: 2 goes into E2, the middle six bits (02) into 82, the last six (2C) into
      // AC.
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return true;
}

}  // namespace

PF_BEGIN_C

UINT WINAPI GetACP(void) { return 1252; }
UINT WINAPI GetOEMCP(void) { return 437; }

BOOL WINAPI IsValidCodePage(UINT codePage) {
  // The symbolic numbers (CP_ACP ...) are not code pages of their own.
  return codePage == 1252 || codePage == 437 || codePage == CP_UTF8;
}

BOOL WINAPI IsDBCSLeadByte(BYTE) { return FALSE; }

// The answer is FALSE for a valid page as well; only the last error tells an unknown page apart,
// and it isn't reset on success.
BOOL WINAPI IsDBCSLeadByteEx(UINT codePage, BYTE) {
  CodePage cp;
  if (!pf::ResolveCodePage(codePage, cp)) SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

BOOL WINAPI GetCPInfo(UINT codePage, LPCPINFO info) {
  CodePage cp;
  if (!info || !pf::ResolveCodePage(codePage, cp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Zeroing also empties the lead-byte ranges, in line with IsDBCSLeadByte answering FALSE.
  std::memset(info, 0, sizeof(*info));
  info->MaxCharSize = cp == CodePage::Utf8 ? 4 : 1;
  info->DefaultChar[0] = '?';
  return TRUE;
}

int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, LPWSTR dst, int dstLen) {
  CodePage cp;
  if (!pf::ResolveCodePage(codePage, cp)) return Fail(ERROR_INVALID_PARAMETER);
  // -1 is the one negative length allowed and means "up to and including the terminator". A null
  // `dst` is accepted only with dstLen 0, the size query.
  if (!src || srcLen == 0 || srcLen < -1 || dstLen < 0 || (!dst && dstLen > 0)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  const bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
  if (cp == CodePage::Utf8) {
    if (flags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) return Fail(ERROR_INVALID_FLAGS);
  } else {
    const DWORD known = MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
    if ((flags & ~known) || ((flags & MB_PRECOMPOSED) && (flags & MB_COMPOSITE))) {
      return Fail(ERROR_INVALID_FLAGS);
    }
  }
  // FIXME: MB_COMPOSITE (decomposing accented letters) and MB_USEGLYPHCHARS (the OEM glyphs of
  // control characters) are accepted but change nothing.
  const size_t n = srcLen == -1 ? std::strlen(src) + 1 : static_cast<size_t>(srcLen);
  const auto* bytes = reinterpret_cast<const unsigned char*>(src);
  std::u16string out;
  // Enough for any input: a single-byte page yields one unit per byte, and UTF-8 never yields more
  // units than bytes.
  out.reserve(n);
  if (cp == CodePage::Utf8) {
    if (!DecodeUtf8(bytes, n, strict, out)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
  } else {
    for (size_t i = 0; i < n; ++i) {
      if (cp == CodePage::Oem) {
        out += static_cast<char16_t>(pf::OemToUnicode(bytes[i]));
      } else {
        // Bytes without a character in the ANSI page fail only a strict call. The OEM branch has
        // no such check, so MB_ERR_INVALID_CHARS changes nothing there.
        bool defined;
        WCHAR w = pf::AnsiToUnicode(bytes[i], &defined);
        if (!defined && strict) return Fail(ERROR_NO_UNICODE_TRANSLATION);
        out += static_cast<char16_t>(w);
      }
    }
  }
  if (out.size() > 0x7FFFFFFF) return Fail(ERROR_ARITHMETIC_OVERFLOW);
  const int need = static_cast<int>(out.size());
  if (dstLen == 0) return need;
  // The size is checked before copying, so a short buffer is left untouched. "abc" with srcLen -1
  // needs 4 units, and dstLen 3 fails.
  if (need > dstLen) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(dst, out.data(), out.size() * sizeof(WCHAR));
  return need;
}

int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLen, LPSTR dst, int dstLen,
                               LPCSTR defaultChar, LPBOOL usedDefault) {
  CodePage cp;
  if (!pf::ResolveCodePage(codePage, cp)) return Fail(ERROR_INVALID_PARAMETER);
  if (!src || srcLen == 0 || srcLen < -1 || dstLen < 0 || (!dst && dstLen > 0)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  if (cp == CodePage::Utf8) {
    // UTF-8 has every character: a default character makes no sense and is refused.
    if (defaultChar || usedDefault) return Fail(ERROR_INVALID_PARAMETER);
    if (flags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) return Fail(ERROR_INVALID_FLAGS);
  } else {
    const DWORD known = WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS;
    if (flags & ~known) return Fail(ERROR_INVALID_FLAGS);
  }
  size_t n;
  // The terminator is counted, so it is converted and included in the result; with an explicit
  // length nothing is appended.
  if (srcLen == -1) {
    n = 0;
    while (src[n]) ++n;
    ++n;
  } else {
    n = static_cast<size_t>(srcLen);
  }
  std::string out;
  // Only a starting size: in UTF-8 one unit can take three bytes.
  out.reserve(n);
  if (cp == CodePage::Utf8) {
    if (!EncodeUtf8(src, n, (flags & WC_ERR_INVALID_CHARS) != 0, out)) {
      return Fail(ERROR_NO_UNICODE_TRANSLATION);
    }
  } else {
    // Only the first byte of the caller's default is used.
    const char def = defaultChar ? defaultChar[0] : '?';
    bool used = false;
    for (size_t i = 0; i < n; ++i) {
      WCHAR w = src[i];
      int b = cp == CodePage::Oem ? pf::UnicodeToOem(w) : pf::UnicodeToAnsi(w);
      if (b < 0) {
        // A surrogate pair is one character and takes one default character.
        if (w >= 0xD800 && w <= 0xDBFF && i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) ++i;
        out += def;
        used = true;
      } else {
        out += static_cast<char>(b);
      }
    }
    // Stored before the size checks, so a size query or a too-small buffer still reports whether a
    // default was needed.
    if (usedDefault) *usedDefault = used ? TRUE : FALSE;
  }
  // The result is an int. UTF-8 output can outgrow it even when the input length fits, so this
  // must precede the cast.
  if (out.size() > 0x7FFFFFFF) return Fail(ERROR_ARITHMETIC_OVERFLOW);
  const int need = static_cast<int>(out.size());
  if (dstLen == 0) return need;
  if (need > dstLen) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(dst, out.data(), out.size());
  return need;
}

PF_END_C
