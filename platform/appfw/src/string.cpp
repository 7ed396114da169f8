// CString: shared, reference-counted buffers copied before the first change.
#include "appfw/string.h"

#include <stdio.h>
#include <string.h>

#include <new>

#include "appfw/exception.h"

namespace {
// The empty string every empty CString points at; never freed or changed.
struct StringEmptyBlock {
  // The bytes start out zeroed, so the header reads as length 0 and room 0, and the characters
  // after it are already terminated.
  CString::Data* data() { return reinterpret_cast<CString::Data*>(&storage); }
  alignas(CString::Data) unsigned char storage[sizeof(CString::Data) + sizeof(TCHAR) * 4];
};
StringEmptyBlock g_stringEmpty = {};

// Code tests for emptiness by comparing m_pchData with this address, not by looking at the
// reference count, so this block is neither counted nor deleted.
LPTSTR StringEmptyChars() { return g_stringEmpty.data()->chars(); }

// A null pointer counts as length 0, which lets the callers treat null and "" alike.
int StringSafeLen(LPCTSTR lpsz) { return lpsz == nullptr ? 0 : (int)strlen(lpsz); }

// Compares against fixed characters instead of calling isspace, so the result does not depend on
// the locale and a negative char is harmless.
bool StringIsSpace(TCHAR ch) {
  return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f';
}
}  // namespace

// The Data header sits directly in front of the characters, so stepping back one Data from
// m_pchData reaches it. This holds for the shared empty block too, which is why the length can be
// read without a special case.
CString::Data* CString::GetData() const { return reinterpret_cast<Data*>(m_pchData) - 1; }

CString::CString() : m_pchData(StringEmptyChars()) {}

CString::CString(const CString& stringSrc) {
  // There are three cases: the empty block is pointed at without counting, an ordinary buffer is
  // shared by raising its count, and a locked one (nRefs below 0) is copied character by character
  // because its owner may be writing to it through a raw pointer.
  Data* src = stringSrc.GetData();
  if (stringSrc.m_pchData == StringEmptyChars()) {
    m_pchData = StringEmptyChars();
  } else if (src->nRefs >= 0) {
    // Relaxed order is enough here because stringSrc already holds a reference, so the buffer
    // cannot go away during the increment.
    __atomic_add_fetch(&src->nRefs, 1, __ATOMIC_RELAXED);
    m_pchData = stringSrc.m_pchData;
  } else {
    m_pchData = StringEmptyChars();
    AssignCopy(src->nDataLength, stringSrc.m_pchData);
  }
}

// Takes over the buffer without touching the count. The source must then point at the empty block,
// or both destructors would release the same reference.
CString::CString(CString&& stringSrc) noexcept : m_pchData(stringSrc.m_pchData) {
  stringSrc.m_pchData = StringEmptyChars();
}

CString::CString(TCHAR ch, int nRepeat) : m_pchData(StringEmptyChars()) {
  if (nRepeat > 0) {
    AllocBuffer(nRepeat);
    memset(m_pchData, ch, nRepeat);
  }
}

CString::CString(LPCTSTR lpsz) : m_pchData(StringEmptyChars()) {
  // Null and "" both leave the string on the shared empty block, with no allocation.
  int n = StringSafeLen(lpsz);
  if (n > 0) {
    AllocBuffer(n);
    memcpy(m_pchData, lpsz, n);
  }
}

// Copies exactly nLength characters and does not stop at a zero character. The source needs no
// terminator, since AllocBuffer writes one.
CString::CString(LPCTSTR lpch, int nLength) : m_pchData(StringEmptyChars()) {
  if (lpch != nullptr && nLength > 0) {
    AllocBuffer(nLength);
    memcpy(m_pchData, lpch, nLength);
  }
}

CString::CString(const unsigned char* psz) : CString(reinterpret_cast<LPCTSTR>(psz)) {}

CString::~CString() { Release(); }

// Points the string at a fresh buffer with count 1 and length nLen, terminated but otherwise
// unfilled. It does not release the buffer held before, so the caller must have released it
// already or kept a pointer to it.
void CString::AllocBuffer(int nLen) {
  if (nLen <= 0) {
    m_pchData = StringEmptyChars();
    return;
  }
  // Room grows in steps so repeated appends do not reallocate every time.
  int nAlloc = nLen;
  if (nAlloc < 64) {
    // Below 64 the room is rounded up to a multiple of 16: 5 gives 16 and 17 gives 32. From 64
    // upwards the room is exactly what was asked for.
    nAlloc = (nAlloc + 15) & ~15;
  }
  // The extra byte holds the terminator and is not counted in nAllocLength, so a string may fill
  // all of nAllocLength.
  void* p = ::operator new(sizeof(Data) + (size_t)nAlloc + 1, std::nothrow);
  if (p == nullptr) {
    AfxThrowMemoryException();
  }
  Data* d = static_cast<Data*>(p);
  d->nRefs = 1;
  d->nDataLength = nLen;
  d->nAllocLength = nAlloc;
  d->chars()[nLen] = '\0';
  m_pchData = d->chars();
}

void CString::Release() {
  // The empty block must be skipped: it is static storage and must not reach operator delete.
  if (m_pchData != StringEmptyChars()) {
    Data* d = GetData();
    // A locked buffer has a single owner and no real count, so it is deleted at once. Otherwise
    // the last owner deletes it, and the acquire-release order makes the other owners' earlier use
    // of the buffer visible before that happens.
    if (d->nRefs < 0 || __atomic_sub_fetch(&d->nRefs, 1, __ATOMIC_ACQ_REL) <= 0) {
      ::operator delete(d);
    }
    // Resetting the pointer leaves a valid empty string, so a second Release does nothing.
    m_pchData = StringEmptyChars();
  }
}

int CString::GetLength() const { return GetData()->nDataLength; }

int CString::GetAllocLength() const { return GetData()->nAllocLength; }

void CString::Empty() { Release(); }

// Must run before characters are changed in place; otherwise every string sharing the buffer would
// change too. Callers have to read m_pchData and GetData() again afterwards, because both may now
// refer to a new buffer.
void CString::CopyBeforeWrite() {
  if (m_pchData == StringEmptyChars()) {
    return;
  }
  Data* d = GetData();
  // Counts of 1 and -1 (locked) both mean a single owner, so the buffer is then changed where it
  // is.
  if (d->nRefs > 1) {
    LPTSTR old = m_pchData;
    int n = d->nDataLength;
    AllocBuffer(n);
    memcpy(m_pchData, old, n);
    __atomic_sub_fetch(&d->nRefs, 1, __ATOMIC_ACQ_REL);
  }
}

// Makes the buffer this string's own with room for nLen characters; the contents are undefined.
void CString::AllocBeforeWrite(int nLen) {
  if (m_pchData != StringEmptyChars()) {
    Data* d = GetData();
    // An unshared buffer that is large enough is kept, and this includes a locked one, so its
    // address stays the same.
    if (d->nRefs <= 1 && nLen <= d->nAllocLength) {
      return;
    }
  }
  // The old buffer goes before the new one is requested, so if the allocation throws the string is
  // left empty rather than unchanged.
  Release();
  AllocBuffer(nLen);
}

void CString::AssignCopy(int nSrcLen, LPCTSTR lpszSrcData) {
  if (nSrcLen <= 0) {
    Release();
    return;
  }
  // The source may lie inside this string's own buffer: copy it aside first.
  if (m_pchData != StringEmptyChars() && lpszSrcData >= m_pchData && lpszSrcData < m_pchData + GetData()->nAllocLength + 1) {
    // With s holding "abcdef", assigning from its own third character arrives here: "cdef" is
    // copied to tmp first, and only then is the old buffer released by the move.
    CString tmp(lpszSrcData, nSrcLen);
    *this = static_cast<CString&&>(tmp);
    return;
  }
  AllocBeforeWrite(nSrcLen);
  memcpy(m_pchData, lpszSrcData, nSrcLen);
  // A reused buffer still carries its former length, so length and terminator are both set here.
  GetData()->nDataLength = nSrcLen;
  m_pchData[nSrcLen] = '\0';
}

const CString& CString::operator=(const CString& stringSrc) {
  // Covers self-assignment and two strings already sharing one buffer; the count is correct as it
  // stands.
  if (m_pchData == stringSrc.m_pchData) {
    return *this;
  }
  Data* src = stringSrc.GetData();
  bool shareable = stringSrc.m_pchData == StringEmptyChars() || src->nRefs >= 0;
  // A locked target does not take on another string's buffer. It goes through AssignCopy, which
  // writes into the locked buffer as long as the text fits.
  bool mineLocked = m_pchData != StringEmptyChars() && GetData()->nRefs < 0;
  if (shareable && !mineLocked) {
    // Releasing first cannot free src: the two buffers differ, and stringSrc still holds its own
    // reference.
    Release();
    if (stringSrc.m_pchData != StringEmptyChars()) {
      __atomic_add_fetch(&src->nRefs, 1, __ATOMIC_RELAXED);
      m_pchData = stringSrc.m_pchData;
    }
  } else {
    AssignCopy(src->nDataLength, stringSrc.m_pchData);
  }
  return *this;
}

const CString& CString::operator=(CString&& stringSrc) noexcept {
  // Without this test a self-move would release the buffer and then lose the text.
  if (this != &stringSrc) {
    Release();
    m_pchData = stringSrc.m_pchData;
    stringSrc.m_pchData = StringEmptyChars();
  }
  return *this;
}

const CString& CString::operator=(TCHAR ch) {
  AssignCopy(1, &ch);
  return *this;
}

const CString& CString::operator=(LPCTSTR lpsz) {
  AssignCopy(StringSafeLen(lpsz), lpsz);
  return *this;
}

const CString& CString::operator=(const unsigned char* psz) { return *this = reinterpret_cast<LPCTSTR>(psz); }

// Builds the joined text in a new buffer without releasing an old one, so it must be called on an
// empty string, as the operator+ functions and Insert do with a fresh local.
void CString::ConcatCopy(int nSrc1Len, LPCTSTR lpszSrc1Data, int nSrc2Len, LPCTSTR lpszSrc2Data) {
  int n = nSrc1Len + nSrc2Len;
  if (n > 0) {
    AllocBuffer(n);
    if (nSrc1Len > 0) memcpy(m_pchData, lpszSrc1Data, nSrc1Len);
    if (nSrc2Len > 0) memcpy(m_pchData + nSrc1Len, lpszSrc2Data, nSrc2Len);
  }
}

void CString::ConcatInPlace(int nSrcLen, LPCTSTR lpszSrcData) {
  if (nSrcLen <= 0) {
    return;
  }
  Data* d = GetData();
  // A new buffer is needed when there is none yet, when others share it, or when the text does not
  // fit. In the last case the length is added to the present one: 14 + 3 exceeds a room of 16.
  if (m_pchData == StringEmptyChars() || d->nRefs > 1 || d->nDataLength + nSrcLen > d->nAllocLength) {
    // A new buffer, with room to spare so a run of appends stays linear.
    LPTSTR old = m_pchData;
    int oldLen = GetLength();
    bool oldOwned = m_pchData != StringEmptyChars();
    int want = oldLen + nSrcLen;
    // Half as much again is reserved: 100 characters plus 20 gives want 120 and room 180.
    int room = want + want / 2;
    Data* oldData = d;
    // AllocBuffer replaces m_pchData but leaves the old buffer alive, so old and a source lying
    // inside it stay readable for the two copies below. If it throws, the string still has its old
    // text.
    AllocBuffer(room);
    memcpy(m_pchData, old, oldLen);
    memcpy(m_pchData + oldLen, lpszSrcData, nSrcLen);
    // AllocBuffer set the length to room, so it has to be brought back to the real text length.
    GetData()->nDataLength = want;
    m_pchData[want] = '\0';
    if (oldOwned) {
      // The old buffer is given up last, after its characters have been copied. This is the same
      // rule as in Release, applied to the saved header because m_pchData has moved on.
      if (oldData->nRefs < 0 || __atomic_sub_fetch(&oldData->nRefs, 1, __ATOMIC_ACQ_REL) <= 0) {
        ::operator delete(oldData);
      }
    }
  } else {
    memmove(m_pchData + d->nDataLength, lpszSrcData, nSrcLen);
    d->nDataLength += nSrcLen;
    m_pchData[d->nDataLength] = '\0';
  }
}

const CString& CString::operator+=(const CString& string) {
  // This is true for s += s and also for two strings that share a buffer. The text is copied aside
  // so that the source stays fixed while this string grows.
  if (string.m_pchData == m_pchData) {
    CString copy(string.m_pchData, string.GetLength());
    ConcatInPlace(copy.GetLength(), copy.m_pchData);
  } else {
    ConcatInPlace(string.GetLength(), string.m_pchData);
  }
  return *this;
}

const CString& CString::operator+=(TCHAR ch) {
  ConcatInPlace(1, &ch);
  return *this;
}

const CString& CString::operator+=(LPCTSTR lpsz) {
  int n = StringSafeLen(lpsz);
  // The pointer may lie inside this string's own text, as in appending its tail to itself. The
  // tail is copied first because the append overwrites the terminator that ends it.
  if (n > 0 && m_pchData != StringEmptyChars() && lpsz >= m_pchData && lpsz <= m_pchData + GetLength()) {
    CString copy(lpsz, n);
    ConcatInPlace(n, copy.m_pchData);
  } else {
    ConcatInPlace(n, lpsz);
  }
  return *this;
}

CString operator+(const CString& string1, const CString& string2) {
  CString s;
  s.ConcatCopy(string1.GetLength(), string1.m_pchData, string2.GetLength(), string2.m_pchData);
  return s;
}

CString operator+(const CString& string, TCHAR ch) {
  CString s;
  s.ConcatCopy(string.GetLength(), string.m_pchData, 1, &ch);
  return s;
}

CString operator+(TCHAR ch, const CString& string) {
  CString s;
  s.ConcatCopy(1, &ch, string.GetLength(), string.m_pchData);
  return s;
}

CString operator+(const CString& string, LPCTSTR lpsz) {
  CString s;
  s.ConcatCopy(string.GetLength(), string.m_pchData, StringSafeLen(lpsz), lpsz);
  return s;
}

CString operator+(LPCTSTR lpsz, const CString& string) {
  CString s;
  s.ConcatCopy(StringSafeLen(lpsz), lpsz, string.GetLength(), string.m_pchData);
  return s;
}

void CString::SetAt(int nIndex, TCHAR ch) {
  // An index outside the text is ignored. The terminator's position is outside as well, so SetAt
  // cannot lengthen a string.
  if (nIndex < 0 || nIndex >= GetLength()) {
    return;
  }
  CopyBeforeWrite();
  m_pchData[nIndex] = ch;
}

int CString::Compare(LPCTSTR lpsz) const {
  // Compares as far as the first zero character, with null taken as "". The result is reduced to
  // -1, 0 or 1, so callers need not depend on the size of the C library's value.
  int r = strcmp(m_pchData, lpsz == nullptr ? "" : lpsz);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int CString::CompareNoCase(LPCTSTR lpsz) const {
  int r = lstrcmpiA(m_pchData, lpsz == nullptr ? "" : lpsz);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int CString::Collate(LPCTSTR lpsz) const {
  // Uses lstrcmpA where Compare uses strcmp, so the two may order the same strings differently.
  int r = lstrcmpA(m_pchData, lpsz == nullptr ? "" : lpsz);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int CString::CollateNoCase(LPCTSTR lpsz) const { return CompareNoCase(lpsz); }

// Out-of-range values are clamped rather than rejected: on a 5-character string, Mid(2, 10)
// returns the last 3 characters and Mid(9, 1) returns an empty string.
CString CString::Mid(int nFirst, int nCount) const {
  int len = GetLength();
  if (nFirst < 0) nFirst = 0;
  if (nCount < 0) nCount = 0;
  if (nFirst > len) nFirst = len;
  // nFirst is already within 0 to len here, so the subtraction cannot go negative. Comparing this
  // way also avoids adding nFirst and nCount, which could overflow.
  if (nCount > len - nFirst) nCount = len - nFirst;
  // Asking for the whole text returns a copy of this string, which shares the buffer unless it is
  // locked.
  if (nFirst == 0 && nCount == len) return *this;
  return CString(m_pchData + nFirst, nCount);
}

// A start beyond the end gives a negative count, which the two-argument Mid turns into 0.
CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength() - (nFirst < 0 ? 0 : nFirst)); }

CString CString::Left(int nCount) const { return Mid(0, nCount); }

CString CString::Right(int nCount) const {
  int len = GetLength();
  if (nCount < 0) nCount = 0;
  if (nCount > len) nCount = len;
  return Mid(len - nCount, nCount);
}

CString CString::SpanIncluding(LPCTSTR lpszCharSet) const {
  // strspn gives the length of the leading run made up of characters in the set. A null set gives
  // 0 and so an empty result.
  return Left((int)strspn(m_pchData, lpszCharSet == nullptr ? "" : lpszCharSet));
}

CString CString::SpanExcluding(LPCTSTR lpszCharSet) const {
  // strcspn gives the length of the run before the first character from the set. With a null set
  // that is the whole string.
  return Left((int)strcspn(m_pchData, lpszCharSet == nullptr ? "" : lpszCharSet));
}

void CString::MakeUpper() {
  CopyBeforeWrite();
  // The length test also keeps the shared empty block from being passed on for writing.
  if (GetLength() > 0) CharUpperBuffA(m_pchData, (DWORD)GetLength());
}

void CString::MakeLower() {
  CopyBeforeWrite();
  if (GetLength() > 0) CharLowerBuffA(m_pchData, (DWORD)GetLength());
}

void CString::MakeReverse() {
  CopyBeforeWrite();
  int n = GetLength();
  for (int i = 0, j = n - 1; i < j; ++i, --j) {
    TCHAR t = m_pchData[i];
    m_pchData[i] = m_pchData[j];
    m_pchData[j] = t;
  }
}

int CString::Replace(TCHAR chOld, TCHAR chNew) {
  int count = 0;
  if (chOld == chNew) return 0;
  int n = GetLength();
  for (int i = 0; i < n; ++i) {
    if (m_pchData[i] == chOld) {
      // The buffer is separated at the first match, so a string without chOld keeps sharing. The
      // copy has the same length and contents, so i and n remain valid.
      if (count == 0) CopyBeforeWrite();
      m_pchData[i] = chNew;
      ++count;
    }
  }
  return count;
}

int CString::Replace(LPCTSTR lpszOld, LPCTSTR lpszNew) {
  int oldLen = StringSafeLen(lpszOld);
  if (oldLen == 0) return 0;
  int newLen = StringSafeLen(lpszNew);
  // The result is built in out and this string is left alone until the end, so lpszOld and lpszNew
  // may point into it. Text from start up to i is unmatched and still waiting to be copied.
  CString out;
  int count = 0;
  int len = GetLength();
  int i = 0;
  int start = 0;
  while (i <= len - oldLen) {
    if (memcmp(m_pchData + i, lpszOld, oldLen) == 0) {
      // Adds the waiting text, then the replacement, and goes on after the match. Matches
      // therefore do not overlap and inserted text is not searched again: "aaa" with "aa" replaced
      // by "b" gives "ba" and a count of 1.
      out.ConcatInPlace(i - start, m_pchData + start);
      out.ConcatInPlace(newLen, lpszNew);
      i += oldLen;
      start = i;
      ++count;
    } else {
      ++i;
    }
  }
  if (count > 0) {
    // The text after the last match still has to be added. With no match, the string and its
    // buffer stay as they were.
    out.ConcatInPlace(len - start, m_pchData + start);
    *this = static_cast<CString&&>(out);
  }
  return count;
}

int CString::Remove(TCHAR chRemove) {
  // Searching first avoids separating a shared buffer when there is nothing to remove.
  if (Find(chRemove) < 0) return 0;
  CopyBeforeWrite();
  int n = GetLength();
  int j = 0;
  for (int i = 0; i < n; ++i) {
    // j trails i, so kept characters move down over removed ones in the same buffer. Removing 'a'
    // from "banana" leaves "bnn" with j = 3, and 3 is returned.
    if (m_pchData[i] != chRemove) m_pchData[j++] = m_pchData[i];
  }
  m_pchData[j] = '\0';
  GetData()->nDataLength = j;
  return n - j;
}

int CString::Insert(int nIndex, TCHAR ch) {
  TCHAR s[2] = {ch, '\0'};
  return Insert(nIndex, s);
}

int CString::Insert(int nIndex, LPCTSTR pstr) {
  int len = GetLength();
  // The position is clamped, so a negative index inserts at the front and one past the end
  // appends. The return value is the resulting length, whether or not anything was inserted.
  if (nIndex < 0) nIndex = 0;
  if (nIndex > len) nIndex = len;
  int n = StringSafeLen(pstr);
  if (n > 0) {
    // Built in a separate string so that pstr may point into this one.
    CString out;
    out.ConcatCopy(nIndex, m_pchData, n, pstr);
    out.ConcatInPlace(len - nIndex, m_pchData + nIndex);
    *this = static_cast<CString&&>(out);
  }
  return GetLength();
}

int CString::Delete(int nIndex, int nCount) {
  int len = GetLength();
  if (nIndex < 0) nIndex = 0;
  if (nCount > 0 && nIndex < len) {
    // The count is cut to what follows nIndex, so a very large nCount deletes to the end.
    if (nCount > len - nIndex) nCount = len - nIndex;
    CopyBeforeWrite();
    // The + 1 moves the terminator along with the tail. For "abcdef" with nIndex 1 and nCount 2,
    // four bytes ("def" and the terminator) move down, giving "adef".
    memmove(m_pchData + nIndex, m_pchData + nIndex + nCount, len - nIndex - nCount + 1);
    GetData()->nDataLength = len - nCount;
  }
  return GetLength();
}

void CString::TrimRight() {
  int n = GetLength();
  while (n > 0 && StringIsSpace(m_pchData[n - 1])) --n;
  // The buffer is separated only if something is to be cut, so a string with nothing to trim goes
  // on sharing.
  if (n != GetLength()) {
    CopyBeforeWrite();
    m_pchData[n] = '\0';
    GetData()->nDataLength = n;
  }
}

void CString::TrimRight(TCHAR chTarget) {
  TCHAR s[2] = {chTarget, '\0'};
  TrimRight(s);
}

void CString::TrimRight(LPCTSTR lpszTargets) {
  if (lpszTargets == nullptr || *lpszTargets == '\0') return;
  int n = GetLength();
  while (n > 0 && strchr(lpszTargets, m_pchData[n - 1]) != nullptr) --n;
  if (n != GetLength()) {
    CopyBeforeWrite();
    m_pchData[n] = '\0';
    GetData()->nDataLength = n;
  }
}

void CString::TrimLeft() {
  int i = 0;
  int n = GetLength();
  while (i < n && StringIsSpace(m_pchData[i])) ++i;
  // The leading run is counted first and removed in one Delete, so the rest moves once.
  if (i > 0) Delete(0, i);
}

void CString::TrimLeft(TCHAR chTarget) {
  TCHAR s[2] = {chTarget, '\0'};
  TrimLeft(s);
}

void CString::TrimLeft(LPCTSTR lpszTargets) {
  if (lpszTargets == nullptr || *lpszTargets == '\0') return;
  int i = 0;
  int n = GetLength();
  while (i < n && strchr(lpszTargets, m_pchData[i]) != nullptr) ++i;
  if (i > 0) Delete(0, i);
}

int CString::Find(TCHAR ch) const { return Find(ch, 0); }

int CString::Find(TCHAR ch, int nStart) const {
  int n = GetLength();
  if (nStart < 0) nStart = 0;
  // A zero character is reported as not found, and so is a start at or past the end.
  if (nStart >= n || ch == '\0') return -1;
  const void* p = memchr(m_pchData + nStart, ch, n - nStart);
  // The index counts from the start of the string, not from nStart.
  return p == nullptr ? -1 : (int)(static_cast<LPCTSTR>(p) - m_pchData);
}

int CString::Find(LPCTSTR lpszSub) const { return Find(lpszSub, 0); }

int CString::Find(LPCTSTR lpszSub, int nStart) const {
  int n = GetLength();
  if (lpszSub == nullptr) return -1;
  if (nStart < 0) nStart = 0;
  // A start equal to the length is allowed, so an empty lpszSub is found there; a start beyond it
  // is not.
  if (nStart > n) return -1;
  LPCTSTR p = strstr(m_pchData + nStart, lpszSub);
  return p == nullptr ? -1 : (int)(p - m_pchData);
}

int CString::ReverseFind(TCHAR ch) const {
  if (ch == '\0') return -1;
  for (int i = GetLength() - 1; i >= 0; --i) {
    if (m_pchData[i] == ch) return i;
  }
  return -1;
}

int CString::FindOneOf(LPCTSTR lpszCharSet) const {
  if (lpszCharSet == nullptr) return -1;
  size_t i = strcspn(m_pchData, lpszCharSet);
  // strcspn stops at the terminator if nothing from the set occurs, and that is how "not found" is
  // recognised.
  return m_pchData[i] == '\0' ? -1 : (int)i;
}

void CString::FormatV(LPCTSTR lpszFormat, va_list argList) {
  if (lpszFormat == nullptr) {
    Empty();
    return;
  }
  va_list copy;
  // The arguments are walked twice, once to measure and once to write. A va_list cannot be reused
  // after vsnprintf has consumed it, so the measuring pass works on a copy.
  va_copy(copy, argList);
  int n = vsnprintf(nullptr, 0, lpszFormat, copy);
  va_end(copy);
  // A negative result is a formatting error and is treated like empty output.
  if (n <= 0) {
    Empty();
    return;
  }
  // Format into a fresh buffer: an argument may be this string's own characters.
  CString out;
  out.AllocBuffer(n);
  // The size passed includes the terminator. AllocBuffer has already set the length to n, so
  // nothing needs adjusting afterwards.
  vsnprintf(out.m_pchData, (size_t)n + 1, lpszFormat, argList);
  *this = static_cast<CString&&>(out);
}

void CString::Format(LPCTSTR lpszFormat, ...) {
  va_list args;
  va_start(args, lpszFormat);
  FormatV(lpszFormat, args);
  va_end(args);
}

void CString::Format(UINT nFormatID, ...) {
  CString fmt;
  // If the string cannot be loaded, fmt is empty and so is the result.
  fmt.LoadString(nFormatID);
  va_list args;
  va_start(args, nFormatID);
  FormatV(fmt, args);
  va_end(args);
}

namespace {
// %1 ... %9 replaced by the matching argument; %% is a percent sign; anything else stays.
void StringFormatInserts(CString& out, LPCTSTR fmt, LPCTSTR const* args, int nArgs) {
  // Collected in r and assigned at the end, because fmt or an argument may point into out. For
  // "%2-%1" with "a" and "b" the result is "b-a".
  CString r;
  for (LPCTSTR p = fmt; p != nullptr && *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
      // One digit is read, so "%12" means insert 1 followed by the character 2. An insert that is
      // null or beyond nArgs adds nothing, and percent signs within an insert are not expanded.
      int i = p[1] - '1';
      if (i < nArgs && args[i] != nullptr) r += args[i];
      ++p;
    } else if (p[0] == '%' && p[1] == '%') {
      r += '%';
      ++p;
    } else {
      r += *p;
    }
  }
  out = r;
}
}  // namespace

void CString::FormatMessage(LPCTSTR lpszFormat, ...) {
  LPCTSTR args[9];
  va_list va;
  va_start(va, lpszFormat);
  // The inserts the format names decide how many arguments there are.
  int maxArg = 0;
  // Must recognise the same sequences as StringFormatInserts; in particular "%%1" is a percent
  // sign and a 1, not an insert.
  for (LPCTSTR p = lpszFormat; p != nullptr && *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
      int k = p[1] - '0';
      if (k > maxArg) maxArg = k;
      ++p;
    } else if (p[0] == '%' && p[1] == '%') {
      ++p;
    }
  }
  // Arguments are read in order up to the highest number named. A format with only "%3" still
  // needs three pointers from the caller, since the first two must be stepped over.
  for (int i = 0; i < maxArg; ++i) args[i] = va_arg(va, LPCTSTR);
  va_end(va);
  StringFormatInserts(*this, lpszFormat, args, maxArg);
}

void CString::FormatMessage(UINT nFormatID, ...) {
  CString fmt;
  fmt.LoadString(nFormatID);
  LPCTSTR args[9];
  int maxArg = 0;
  for (LPCTSTR p = fmt; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
      int k = p[1] - '0';
      if (k > maxArg) maxArg = k;
      ++p;
    } else if (p[0] == '%' && p[1] == '%') {
      ++p;
    }
  }
  va_list va;
  va_start(va, nFormatID);
  for (int i = 0; i < maxArg; ++i) args[i] = va_arg(va, LPCTSTR);
  va_end(va);
  StringFormatInserts(*this, fmt, args, maxArg);
}

namespace {
// Ignores both names and returns the module of the running program, the default when no other
// search has been set.
HINSTANCE StringProgramModule(LPCTSTR, LPCTSTR) { return GetModuleHandleA(nullptr); }
AFX_FINDRESOURCE_PROC g_stringFindProc = &StringProgramModule;

// Strings are kept in blocks of 16: string n is in the block named n / 16 + 1.
int StringLoadFromProgram(UINT nID, LPTSTR lpszBuf, UINT nMaxBuf) {
  // For example, string 100 is in block 7, as 100 / 16 is 6. The block picks the module;
  // LoadStringA then takes the string's own number.
  HINSTANCE h = AfxFindResourceModule(MAKEINTRESOURCEA((nID >> 4) + 1), RT_STRING);
  return LoadStringA(h, nID, lpszBuf, (int)nMaxBuf);
}
AFX_LOADSTRING_PROC g_stringLoadProc = &StringLoadFromProgram;
}  // namespace

// Returns the previous function so that a caller can put it back or pass requests on to it. Null
// restores the default, so the pointer can be called without a test.
AFX_FINDRESOURCE_PROC AfxSetFindResourceProc(AFX_FINDRESOURCE_PROC pfnFind) {
  AFX_FINDRESOURCE_PROC old = g_stringFindProc;
  g_stringFindProc = pfnFind != nullptr ? pfnFind : &StringProgramModule;
  return old;
}

HINSTANCE AFXAPI AfxFindResourceModule(LPCTSTR lpszName, LPCTSTR lpszType) { return g_stringFindProc(lpszName, lpszType); }

AFX_LOADSTRING_PROC AfxSetLoadStringProc(AFX_LOADSTRING_PROC pfnLoad) {
  AFX_LOADSTRING_PROC old = g_stringLoadProc;
  g_stringLoadProc = pfnLoad != nullptr ? pfnLoad : &StringLoadFromProgram;
  return old;
}

int AFXAPI AfxLoadString(UINT nID, LPTSTR lpszBuf, UINT nMaxBuf) {
  if (lpszBuf == nullptr || nMaxBuf == 0) return 0;
  // The buffer is terminated before the call and again on failure, so the caller finds a valid
  // empty string even if the installed function wrote nothing or left something behind.
  lpszBuf[0] = '\0';
  int n = g_stringLoadProc(nID, lpszBuf, nMaxBuf);
  if (n <= 0) {
    lpszBuf[0] = '\0';
    return 0;
  }
  return n;
}

BOOL CString::LoadString(UINT nID) {
  // A string table entry holds at most 65535 characters; try a small buffer first.
  TCHAR small[256];
  int n = AfxLoadString(nID, small, sizeof small);
  if (n == 0) {
    Empty();
    return FALSE;
  }
  // A result that fills the buffer, 255 characters, may have been cut short, so it is loaded again
  // with more room. Anything shorter is complete.
  if (n < (int)sizeof small - 1) {
    AssignCopy(n, small);
    return TRUE;
  }
  for (int size = 1024; size <= 65536 * 2; size *= 2) {
    LPTSTR buf = GetBuffer(size);
    // GetBuffer leaves a byte for the terminator beyond size, hence size + 1. ReleaseBuffer then
    // records the length, and a result below size shows that nothing was cut; otherwise the room
    // is doubled.
    n = AfxLoadString(nID, buf, (UINT)size + 1);
    ReleaseBuffer(n);
    if (n < size) break;
  }
  return n > 0;
}

// Returns a writable buffer that is not shared, with the present text kept. The caller may write
// up to the requested length and must then call ReleaseBuffer, as the stored length is not updated
// by such writes.
LPTSTR CString::GetBuffer(int nMinBufLength) {
  if (nMinBufLength < 0) nMinBufLength = 0;
  Data* d = GetData();
  if (m_pchData == StringEmptyChars() || d->nRefs > 1 || nMinBufLength > d->nAllocLength) {
    LPTSTR old = m_pchData;
    int oldLen = GetLength();
    bool oldOwned = m_pchData != StringEmptyChars();
    Data* oldData = d;
    // The request may be smaller than the text when the buffer is only being separated from other
    // owners, so the larger of the two is used.
    int want = nMinBufLength > oldLen ? nMinBufLength : oldLen;
    if (want == 0) want = 1;  // a buffer of its own even for an empty string
    AllocBuffer(want);
    memcpy(m_pchData, old, oldLen);
    m_pchData[oldLen] = '\0';
    GetData()->nDataLength = oldLen;
    if (oldOwned) {
      if (oldData->nRefs < 0 || __atomic_sub_fetch(&oldData->nRefs, 1, __ATOMIC_ACQ_REL) <= 0) {
        ::operator delete(oldData);
      }
    }
  }
  return m_pchData;
}

void CString::ReleaseBuffer(int nNewLength) {
  if (m_pchData == StringEmptyChars()) return;
  Data* d = GetData();
  if (nNewLength < 0) {
    // A negative length means the text ends at its terminator. The search is limited to the room,
    // in case the caller wrote none.
    nNewLength = (int)strnlen(m_pchData, (size_t)d->nAllocLength);
  }
  if (nNewLength > d->nAllocLength) nNewLength = d->nAllocLength;
  d->nDataLength = nNewLength;
  m_pchData[nNewLength] = '\0';
  // An emptied string returns to the shared empty block, but a locked buffer is kept so that its
  // address stays valid.
  if (nNewLength == 0 && d->nRefs >= 0) Release();
}

LPTSTR CString::GetBufferSetLength(int nNewLength) {
  if (nNewLength < 0) nNewLength = 0;
  // Even for length 0 this gives the string its own buffer, so the writes below do not touch the
  // shared empty block.
  GetBuffer(nNewLength);
  GetData()->nDataLength = nNewLength;
  m_pchData[nNewLength] = '\0';
  return m_pchData;
}

void CString::FreeExtra() {
  if (m_pchData == StringEmptyChars()) return;
  Data* d = GetData();
  // A locked buffer is left alone, since moving it would break pointers to it. The new buffer is
  // still rounded by AllocBuffer, so short strings can keep up to 15 spare characters.
  if (d->nDataLength < d->nAllocLength && d->nRefs >= 0) {
    CString copy(m_pchData, d->nDataLength);
    *this = static_cast<CString&&>(copy);
  }
}

LPTSTR CString::LockBuffer() {
  // Asking for 0 separates the buffer from other owners first; the count can be overwritten with
  // -1 only when this string is the sole owner. From then on copies of this string duplicate the
  // text instead of sharing it.
  LPTSTR p = GetBuffer(0);
  GetData()->nRefs = -1;
  return p;
}

void CString::UnlockBuffer() {
  // A locked buffer has one owner, so the count goes back to 1 and later copies can share it
  // again.
  if (m_pchData != StringEmptyChars() && GetData()->nRefs < 0) GetData()->nRefs = 1;
}

// Entries of rglpsz may be null, and numbers above nString are allowed in the format; both expand
// to nothing.
void AFXAPI AfxFormatStrings(CString& rString, LPCTSTR lpszFormat, LPCTSTR const* rglpsz, int nString) {
  StringFormatInserts(rString, lpszFormat, rglpsz, nString);
}

void AFXAPI AfxFormatString1(CString& rString, UINT nIDS, LPCTSTR lpsz1) {
  CString fmt;
  // If the string cannot be loaded, fmt stays empty and rString ends up empty as well.
  fmt.LoadString(nIDS);
  LPCTSTR args[1] = {lpsz1};
  StringFormatInserts(rString, fmt, args, 1);
}

void AFXAPI AfxFormatString2(CString& rString, UINT nIDS, LPCTSTR lpsz1, LPCTSTR lpsz2) {
  CString fmt;
  fmt.LoadString(nIDS);
  LPCTSTR args[2] = {lpsz1, lpsz2};
  StringFormatInserts(rString, fmt, args, 2);
}
