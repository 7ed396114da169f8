// The lstr* string functions, case mapping, character stepping and classes, ANSI <-> OEM.
#include <cstring>

#include "pfi/codepage.h"

namespace {

// Plain char may be signed; bytes from 0x80 up must be compared and mapped as 128..255, not as
// negative numbers.
unsigned char U(char c) { return static_cast<unsigned char>(c); }

// A pointer whose high word is zero carries one character rather than pointing at a string.
bool IsCharInPointer(const void* p) { return (reinterpret_cast<UINT_PTR>(p) >> 16) == 0; }

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Case-folded comparison (see strings.h); `byCase` adds the lower-before-upper tie-break.
int Compare(LPCSTR a, LPCSTR b, bool byCase) {
  // Two null pointers are equal, and a null sorts before any string.
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  // Remembers the first case difference, which counts only if the strings match to the end once
  // folded. "aB" against "Ab" sets -1 at index 0 and ignores index 1: the result is -1 by case, 0
  // without.
  int tie = 0;
  for (size_t i = 0;; ++i) {
    unsigned char ca = U(a[i]), cb = U(b[i]);
    unsigned char fa = pf::AnsiToLowerChar(ca), fb = pf::AnsiToLowerChar(cb);
    // A shorter string ends here too: its terminator is compared with a letter, so "ab" sorts
    // before "abc".
    if (fa != fb) return Sign(static_cast<int>(fa) - static_cast<int>(fb));
    if (ca == 0) break;
    if (tie == 0 && ca != cb) {
      // Same letter, different case: the lower-case one sorts first.
      tie = pf::AnsiIsLower(ca) ? -1 : (pf::AnsiIsLower(cb) ? 1 : Sign(static_cast<int>(ca) - cb));
    }
  }
  return byCase ? tie : 0;
}

// Works by count alone: zero bytes inside the buffer don't stop it.
void MapBuffer(LPSTR s, DWORD n, unsigned char (*map)(unsigned char)) {
  for (DWORD i = 0; i < n; ++i) s[i] = static_cast<char>(map(U(s[i])));
}

LPSTR MapString(LPSTR s, unsigned char (*map)(unsigned char)) {
  if (IsCharInPointer(s)) {
    // Only the low byte is mapped, and the result comes back in the pointer value: 0x61 ('a')
    // returns 0x41 from CharUpperA. A null pointer takes this path too and is not dereferenced.
    const unsigned char c = static_cast<unsigned char>(reinterpret_cast<UINT_PTR>(s) & 0xFF);
    return reinterpret_cast<LPSTR>(static_cast<UINT_PTR>(map(c)));
  }
  for (char* p = s; *p; ++p) *p = static_cast<char>(map(U(*p)));
  return s;
}

// Each byte is read before its slot is written, so `src` and `dst` may be the same buffer.
BOOL Translate(LPCSTR src, LPSTR dst, size_t n, unsigned char (*map)(unsigned char)) {
  for (size_t i = 0; i < n; ++i) dst[i] = static_cast<char>(map(U(src[i])));
  return TRUE;
}

}  // namespace

PF_BEGIN_C

int WINAPI lstrlenA(LPCSTR s) { return s ? static_cast<int>(std::strlen(s)) : 0; }

LPSTR WINAPI lstrcpyA(LPSTR dst, LPCSTR src) {
  if (!dst || !src) return nullptr;
  std::memmove(dst, src, std::strlen(src) + 1);
  return dst;
}

LPSTR WINAPI lstrcpynA(LPSTR dst, LPCSTR src, int max) {
  if (!dst || !src) return nullptr;
  // With no room even for a terminator, `dst` is returned unwritten.
  if (max <= 0) return dst;
  int i = 0;
  // Stops at max - 1 to leave room for the terminator: "hello" with max 4 becomes "hel".
  for (; i < max - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = '\0';
  return dst;
}

LPSTR WINAPI lstrcatA(LPSTR dst, LPCSTR src) {
  if (!dst || !src) return nullptr;
  // memmove keeps this right when both arguments are the same string: "ab" appended to itself
  // overwrites its own terminator and still gives "abab". `dst` needs room for both texts and one
  // terminator.
  std::memmove(dst + std::strlen(dst), src, std::strlen(src) + 1);
  return dst;
}

int WINAPI lstrcmpA(LPCSTR a, LPCSTR b) { return Compare(a, b, true); }
int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) { return Compare(a, b, false); }

LPSTR WINAPI CharUpperA(LPSTR s) { return MapString(s, pf::AnsiToUpperChar); }
LPSTR WINAPI CharLowerA(LPSTR s) { return MapString(s, pf::AnsiToLowerChar); }

DWORD WINAPI CharUpperBuffA(LPSTR s, DWORD n) {
  if (!s) return 0;
  MapBuffer(s, n, pf::AnsiToUpperChar);
  return n;
}

DWORD WINAPI CharLowerBuffA(LPSTR s, DWORD n) {
  if (!s) return 0;
  MapBuffer(s, n, pf::AnsiToLowerChar);
  return n;
}

// Stays on the terminator, so stepping cannot run past the end.
LPSTR WINAPI CharNextA(LPCSTR s) {
  if (!s) return nullptr;
  return const_cast<LPSTR>(*s ? s + 1 : s);
}

// Never steps before `start`; if one pointer is null the other is returned.
LPSTR WINAPI CharPrevA(LPCSTR start, LPCSTR cur) {
  if (!start || !cur) return const_cast<LPSTR>(start ? start : cur);
  return const_cast<LPSTR>(cur > start ? cur - 1 : start);
}

// The code page and flags are ignored: a character here is one byte.
LPSTR WINAPI CharNextExA(WORD, LPCSTR s, DWORD) { return CharNextA(s); }
LPSTR WINAPI CharPrevExA(WORD, LPCSTR start, LPCSTR cur, DWORD) { return CharPrevA(start, cur); }

BOOL WINAPI IsCharAlphaA(CHAR c) { return pf::AnsiIsAlpha(U(c)); }
BOOL WINAPI IsCharAlphaNumericA(CHAR c) { return pf::AnsiIsAlpha(U(c)) || (c >= '0' && c <= '9'); }
BOOL WINAPI IsCharUpperA(CHAR c) { return pf::AnsiIsUpper(U(c)); }
BOOL WINAPI IsCharLowerA(CHAR c) { return pf::AnsiIsLower(U(c)); }

BOOL WINAPI CharToOemA(LPCSTR src, LPSTR dst) {
  if (!src || !dst) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The + 1 carries the terminator across.
  return Translate(src, dst, std::strlen(src) + 1, pf::AnsiCharToOem);
}

BOOL WINAPI OemToCharA(LPCSTR src, LPSTR dst) {
  if (!src || !dst) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Translate(src, dst, std::strlen(src) + 1, pf::OemCharToAnsi);
}

BOOL WINAPI CharToOemBuffA(LPCSTR src, LPSTR dst, DWORD n) {
  if (!src || !dst) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Exactly `n` bytes are translated, zeros included, and no terminator is added.
  return Translate(src, dst, n, pf::AnsiCharToOem);
}

BOOL WINAPI OemToCharBuffA(LPCSTR src, LPSTR dst, DWORD n) {
  if (!src || !dst) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Translate(src, dst, n, pf::OemCharToAnsi);
}

PF_END_C
