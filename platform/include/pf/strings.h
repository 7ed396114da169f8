// ANSI string functions, character classes and conversions, wsprintf, code-page conversions.
//
// Text at this API is Windows-1252 (the ANSI code page); the OEM code page is 437. Both are
// single-byte, so every character is one byte and there are no lead bytes.
//
// Orders of the comparisons (the platform's linguistic word sort is not reproduced):
//   lstrcmpiA compares byte by byte after folding Windows-1252 letters to lower case, as unsigned
//   bytes; lstrcmpA compares the same way first and, when the folded strings are equal, the first
//   position whose case differs decides: the lower-case letter sorts first ("abc" < "Abc" < "ABC").
//   Both answer -1, 0 or 1; a null string sorts before every other string.
//
// wsprintfA / wvsprintfA follow the platform's own format rules, not printf's:
//   %[-][#][0][width][.precision][h|l]type, width and precision decimal (no '*').
//   Types: c, d, i, u, x, X, s, and p (a pointer, hex upper case, as many digits as a pointer has);
//   C is a WCHAR character and S a WCHAR string; 'h' before c/s means an ANSI character/string,
//   'l' before c/s a WCHAR one; 'h' before d/i/u/x/X reads a SHORT/USHORT; 'l' before them reads a
//   32-bit LONG/ULONG, exactly as without it: pass LONG or DWORD values, not host `long`.
//   '-' aligns left, '0' pads numbers with zeros, '#' puts 0x/0X before a non-zero x/X value.
//   Precision is the most characters of a string and the least digits of a number.
//   A type character that is not listed (f, e, g, '+', ' ', '*', ...) is copied out as it stands
//   and takes no argument, so "%f" prints "f" and "%%" prints "%". A null string prints "(null)".
//   The output holds at most 1024 bytes including the terminating null; the answer is the number
//   of characters written, without the null.
#pragma once

#include <stdarg.h>

#include "pf/types.h"


#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_SYMBOL 42
#define CP_UTF7 65000
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400
#define WC_ERR_INVALID_CHARS 0x00000080

#define MAX_LEADBYTES 12
#define MAX_DEFAULTCHAR 2

typedef struct _cpinfo {
  UINT MaxCharSize;
  BYTE DefaultChar[MAX_DEFAULTCHAR];
  BYTE LeadByte[MAX_LEADBYTES];
} CPINFO, *LPCPINFO;

// The most bytes wsprintfA writes, the terminating null included.
#define PF_WSPRINTF_LIMIT 1024

PF_BEGIN_C

// lstrlenA(NULL) is 0; the others answer NULL for a null string. lstrcpynA copies at most
// iMaxLength-1 characters and always ends with a null; 0 (or less) writes nothing.
PFAPI int WINAPI lstrlenA(LPCSTR lpString);
PFAPI LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2);
PFAPI LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength);
PFAPI LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2);
PFAPI int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2);
PFAPI int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2);

// A string, converted in place and answered; or, when the high word of the pointer is zero, the
// character in its low byte, converted and answered in the low byte.
PFAPI LPSTR WINAPI CharUpperA(LPSTR lpsz);
PFAPI LPSTR WINAPI CharLowerA(LPSTR lpsz);
PFAPI DWORD WINAPI CharUpperBuffA(LPSTR lpsz, DWORD cchLength);
PFAPI DWORD WINAPI CharLowerBuffA(LPSTR lpsz, DWORD cchLength);
PFAPI LPSTR WINAPI CharNextA(LPCSTR lpsz);
PFAPI LPSTR WINAPI CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent);
PFAPI LPSTR WINAPI CharNextExA(WORD CodePage, LPCSTR lpCurrentChar, DWORD dwFlags);
PFAPI LPSTR WINAPI CharPrevExA(WORD CodePage, LPCSTR lpStart, LPCSTR lpCurrentChar, DWORD dwFlags);

// ANSI (1252) <-> OEM (437). Characters without an equal in the target take a near one (the
// letter without its accent) or '?'. Source and destination may be the same buffer.
PFAPI BOOL WINAPI CharToOemA(LPCSTR pSrc, LPSTR pDst);
PFAPI BOOL WINAPI OemToCharA(LPCSTR pSrc, LPSTR pDst);
PFAPI BOOL WINAPI CharToOemBuffA(LPCSTR lpszSrc, LPSTR lpszDst, DWORD cchDstLength);
PFAPI BOOL WINAPI OemToCharBuffA(LPCSTR lpszSrc, LPSTR lpszDst, DWORD cchDstLength);

// Letters are the Windows-1252 letters (A-Z, a-z, the accented letters, Š š Œ œ Ž ž Ÿ ƒ ß µ ª º);
// digits are 0-9.
PFAPI BOOL WINAPI IsCharAlphaA(CHAR ch);
PFAPI BOOL WINAPI IsCharAlphaNumericA(CHAR ch);
PFAPI BOOL WINAPI IsCharUpperA(CHAR ch);
PFAPI BOOL WINAPI IsCharLowerA(CHAR ch);
PFAPI BOOL WINAPI IsDBCSLeadByte(BYTE TestChar);
PFAPI BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar);

PFAPI UINT WINAPI GetACP(void);
PFAPI UINT WINAPI GetOEMCP(void);
PFAPI BOOL WINAPI GetCPInfo(UINT CodePage, LPCPINFO lpCPInfo);
PFAPI BOOL WINAPI IsValidCodePage(UINT CodePage);

// Code pages: CP_ACP/CP_THREAD_ACP/1252, CP_OEMCP/437 and CP_UTF8; others fail with
// ERROR_INVALID_PARAMETER. A count of -1 takes the source up to and including its null.
// Best-fit mapping is not done: a character without an equal becomes the default character.
PFAPI int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                     LPWSTR lpWideCharStr, int cchWideChar);
PFAPI int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                                     LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                                     LPBOOL lpUsedDefaultChar);

PFAPI int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...);
PFAPI int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist);

PF_END_C

#define lstrlen lstrlenA
#define lstrcpy lstrcpyA
#define lstrcpyn lstrcpynA
#define lstrcat lstrcatA
#define lstrcmp lstrcmpA
#define lstrcmpi lstrcmpiA
#define CharUpper CharUpperA
#define CharLower CharLowerA
#define CharUpperBuff CharUpperBuffA
#define CharLowerBuff CharLowerBuffA
#define CharNext CharNextA
#define CharPrev CharPrevA
#define CharToOem CharToOemA
#define OemToChar OemToCharA
#define CharToOemBuff CharToOemBuffA
#define OemToCharBuff OemToCharBuffA
#define IsCharAlpha IsCharAlphaA
#define IsCharAlphaNumeric IsCharAlphaNumericA
#define IsCharUpper IsCharUpperA
#define IsCharLower IsCharLowerA
#define wsprintf wsprintfA
#define wvsprintf wvsprintfA
#define AnsiUpper CharUpperA
#define AnsiLower CharLowerA
#define AnsiUpperBuff CharUpperBuffA
#define AnsiLowerBuff CharLowerBuffA
#define AnsiNext CharNextA
#define AnsiPrev CharPrevA
#define AnsiToOem CharToOemA
#define OemToAnsi OemToCharA
