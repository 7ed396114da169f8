// CString: a counted, NUL-terminated character string with value semantics.
// Copies share one buffer until one of them is changed (copy on write), so passing strings by value
// is cheap. The buffer is always terminated, and operator LPCTSTR hands it to the platform's calls.
#pragma once

#include "appfw/config.h"

#include <stdarg.h>

class APPFW_API CString {
public:
  CString();
  CString(const CString& stringSrc);
  CString(CString&& stringSrc) noexcept;
  CString(TCHAR ch, int nRepeat = 1);
  CString(LPCTSTR lpsz);
  CString(LPCTSTR lpch, int nLength);
  CString(const unsigned char* psz);
  ~CString();

  // Length and contents.
  int GetLength() const;
  BOOL IsEmpty() const { return GetLength() == 0; }
  void Empty();
  TCHAR GetAt(int nIndex) const { return m_pchData[nIndex]; }
  // Any integer type indexes (a template, so an unsigned index does not fall to the pointer form).
  template <typename I, typename = decltype(static_cast<int>(I{} + 0))>
  TCHAR operator[](I nIndex) const { return m_pchData[(int)nIndex]; }
  void SetAt(int nIndex, TCHAR ch);
  operator LPCTSTR() const { return m_pchData; }

  // Assignment and concatenation.
  const CString& operator=(const CString& stringSrc);
  const CString& operator=(CString&& stringSrc) noexcept;
  const CString& operator=(TCHAR ch);
  const CString& operator=(LPCTSTR lpsz);
  const CString& operator=(const unsigned char* psz);
  const CString& operator+=(const CString& string);
  const CString& operator+=(TCHAR ch);
  const CString& operator+=(LPCTSTR lpsz);
  friend APPFW_API CString operator+(const CString& string1, const CString& string2);
  friend APPFW_API CString operator+(const CString& string, TCHAR ch);
  friend APPFW_API CString operator+(TCHAR ch, const CString& string);
  friend APPFW_API CString operator+(const CString& string, LPCTSTR lpsz);
  friend APPFW_API CString operator+(LPCTSTR lpsz, const CString& string);

  // Comparison: Compare is by character code, CompareNoCase folds letters first, Collate and
  // CollateNoCase order as the platform's string comparison does (lstrcmp, lstrcmpi).
  int Compare(LPCTSTR lpsz) const;
  int CompareNoCase(LPCTSTR lpsz) const;
  int Collate(LPCTSTR lpsz) const;
  int CollateNoCase(LPCTSTR lpsz) const;

  // Pieces. Counts and starts outside the string are clamped, never read past its end.
  CString Mid(int nFirst, int nCount) const;
  CString Mid(int nFirst) const;
  CString Left(int nCount) const;
  CString Right(int nCount) const;
  // The leading run of characters that are (SpanIncluding) or are not (SpanExcluding) in the set.
  CString SpanIncluding(LPCTSTR lpszCharSet) const;
  CString SpanExcluding(LPCTSTR lpszCharSet) const;

  // Changes in place.
  void MakeUpper();
  void MakeLower();
  void MakeReverse();
  int Replace(TCHAR chOld, TCHAR chNew);
  int Replace(LPCTSTR lpszOld, LPCTSTR lpszNew);
  int Remove(TCHAR chRemove);
  int Insert(int nIndex, TCHAR ch);
  int Insert(int nIndex, LPCTSTR pstr);
  int Delete(int nIndex, int nCount = 1);
  // Without an argument, white space (space, tab, CR, LF, VT, FF) is removed.
  void TrimRight();
  void TrimRight(TCHAR chTarget);
  void TrimRight(LPCTSTR lpszTargets);
  void TrimLeft();
  void TrimLeft(TCHAR chTarget);
  void TrimLeft(LPCTSTR lpszTargets);

  // Searching: zero-based index or -1.
  int Find(TCHAR ch) const;
  int Find(TCHAR ch, int nStart) const;
  int Find(LPCTSTR lpszSub) const;
  int Find(LPCTSTR lpszSub, int nStart) const;
  int ReverseFind(TCHAR ch) const;
  int FindOneOf(LPCTSTR lpszCharSet) const;

  // Formatting with the C library's printf forms (%d, %5.2f, %-10s, %x, %c, %%, ...).
  void Format(LPCTSTR lpszFormat, ...) __attribute__((format(printf, 2, 3)));
  void Format(UINT nFormatID, ...);
  void FormatV(LPCTSTR lpszFormat, va_list argList);
  // Formatting with the platform's message inserts: %1 ... %9 are replaced by the string arguments.
  void FormatMessage(LPCTSTR lpszFormat, ...);
  void FormatMessage(UINT nFormatID, ...);

  // The string resource nID, looked up in the module's resources first and then along the
  // resource chain (extension modules, then the library's own resources). FALSE when not found
  // (the string is then left empty).
  BOOL LoadString(UINT nID);

  // Direct access to the buffer. GetBuffer makes the buffer this string's own and at least
  // nMinBufLength characters long (plus the terminator); ReleaseBuffer ends the access and takes the
  // new length (-1: up to the first NUL). GetBufferSetLength sets the length at once.
  LPTSTR GetBuffer(int nMinBufLength);
  void ReleaseBuffer(int nNewLength = -1);
  LPTSTR GetBufferSetLength(int nNewLength);
  void FreeExtra();
  LPTSTR LockBuffer();
  void UnlockBuffer();
  int GetAllocLength() const;

  // Conversion in place between the ANSI and OEM character sets (both Windows-1252 here).
  void AnsiToOem() {}
  void OemToAnsi() {}

  // The header before the characters (internal). nRefs counts the strings sharing the buffer;
  // -1 marks a buffer locked to one string (LockBuffer) that copies never share.
  struct Data {
    long nRefs;
    int nDataLength;
    int nAllocLength;
    TCHAR* chars() { return reinterpret_cast<TCHAR*>(this + 1); }
  };

private:
  Data* GetData() const;
  void Release();
  void AllocBuffer(int nLen);
  void CopyBeforeWrite();
  void AllocBeforeWrite(int nLen);
  void AssignCopy(int nSrcLen, LPCTSTR lpszSrcData);
  void ConcatInPlace(int nSrcLen, LPCTSTR lpszSrcData);
  void ConcatCopy(int nSrc1Len, LPCTSTR lpszSrc1Data, int nSrc2Len, LPCTSTR lpszSrc2Data);

  // The only member: the characters; the count and share information sit just before them.
  LPTSTR m_pchData;
};

// Comparisons of a string with a string or a C string.
inline bool operator==(const CString& s1, const CString& s2) { return s1.Compare(s2) == 0; }
inline bool operator==(const CString& s1, LPCTSTR s2) { return s1.Compare(s2) == 0; }
inline bool operator==(LPCTSTR s1, const CString& s2) { return s2.Compare(s1) == 0; }
inline bool operator!=(const CString& s1, const CString& s2) { return s1.Compare(s2) != 0; }
inline bool operator!=(const CString& s1, LPCTSTR s2) { return s1.Compare(s2) != 0; }
inline bool operator!=(LPCTSTR s1, const CString& s2) { return s2.Compare(s1) != 0; }
inline bool operator<(const CString& s1, const CString& s2) { return s1.Compare(s2) < 0; }
inline bool operator<(const CString& s1, LPCTSTR s2) { return s1.Compare(s2) < 0; }
inline bool operator<(LPCTSTR s1, const CString& s2) { return s2.Compare(s1) > 0; }
inline bool operator>(const CString& s1, const CString& s2) { return s1.Compare(s2) > 0; }
inline bool operator>(const CString& s1, LPCTSTR s2) { return s1.Compare(s2) > 0; }
inline bool operator>(LPCTSTR s1, const CString& s2) { return s2.Compare(s1) < 0; }
inline bool operator<=(const CString& s1, const CString& s2) { return s1.Compare(s2) <= 0; }
inline bool operator<=(const CString& s1, LPCTSTR s2) { return s1.Compare(s2) <= 0; }
inline bool operator<=(LPCTSTR s1, const CString& s2) { return s2.Compare(s1) >= 0; }
inline bool operator>=(const CString& s1, const CString& s2) { return s1.Compare(s2) >= 0; }
inline bool operator>=(const CString& s1, LPCTSTR s2) { return s1.Compare(s2) >= 0; }
inline bool operator>=(LPCTSTR s1, const CString& s2) { return s2.Compare(s1) <= 0; }

// The module that holds a resource: the library's module state installs the function that walks
// its resource chain (the module, its extension modules, the library's own resources) and answers
// the first module that has the resource. Until one is installed the answer is the running
// program's own module. Bitmaps, menus and strings are looked up through it.
typedef HINSTANCE (*AFX_FINDRESOURCE_PROC)(LPCTSTR lpszName, LPCTSTR lpszType);
APPFW_API AFX_FINDRESOURCE_PROC AfxSetFindResourceProc(AFX_FINDRESOURCE_PROC pfnFind);
APPFW_API HINSTANCE AFXAPI AfxFindResourceModule(LPCTSTR lpszName, LPCTSTR lpszType);

// The string resource search. By default a string is read from the module AfxFindResourceModule
// gives for its string block; a module state may install a search of its own instead.
// The function copies string nID into lpszBuf (at most nMaxBuf characters with the terminator)
// and returns its length, or 0 when no module has it.
typedef int (*AFX_LOADSTRING_PROC)(UINT nID, LPTSTR lpszBuf, UINT nMaxBuf);
APPFW_API AFX_LOADSTRING_PROC AfxSetLoadStringProc(AFX_LOADSTRING_PROC pfnLoad);
APPFW_API int AFXAPI AfxLoadString(UINT nID, LPTSTR lpszBuf, UINT nMaxBuf = 256);

// The platform's message inserts: %1 in the format is replaced by lpsz1 (and %2 by lpsz2).
APPFW_API void AFXAPI AfxFormatStrings(CString& rString, LPCTSTR lpszFormat, LPCTSTR const* rglpsz, int nString);
APPFW_API void AFXAPI AfxFormatString1(CString& rString, UINT nIDS, LPCTSTR lpsz1);
APPFW_API void AFXAPI AfxFormatString2(CString& rString, UINT nIDS, LPCTSTR lpsz1, LPCTSTR lpsz2);
