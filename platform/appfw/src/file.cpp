// CFile, CStdioFile and CMemFile over the platform's file functions.
#include "appfw/file.h"

#include <stdlib.h>
#include <string.h>

// Wraps Windows file handles, a buffered text layer and a growable memory block behind one file
// interface. The base class passes each read, write and seek straight to the handle and turns
// failures into exceptions, while the by-name status calls need no open object. The buffered class
// keeps one buffer that serves either read-ahead or pending output, with a flag telling which, so
// it must flush or give back read-ahead before switching direction or moving. The memory class
// keeps position, logical length and allocated size apart and grows its block on demand. Buffered
// output reaches the handle on flush, seek, close, a switch to reading or when the buffer fills;
// aborting drops it.
IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CStdioFile, CFile)
IMPLEMENT_DYNAMIC(CMemFile, CFile)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {
// Converts 100-nanosecond ticks since 1601 into seconds since 1970. For example,
// 116444736010000000 ticks minus the offset leaves 10000000, which is 1 second.
time_t FileTimeToSeconds(const FILETIME& ft) {
  ULONGLONG v = ((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
  // Zero means the file system keeps no such time. Without this test it would become a large
  // negative number, and FileStatusFrom could not recognise it.
  if (v == 0) return 0;
  return (time_t)(((LONGLONG)v - 116444736000000000LL) / 10000000LL);
}

// The status of a file from either record the platform answers (by handle or by name): both carry
// the size, attributes and the three times. A time the file system does not keep is the write time.
template <class Info>
void FileStatusFrom(const Info& info, CFileStatus& rStatus) {
  rStatus.m_size = (LONG)info.nFileSizeLow;
  // The low byte is enough for the read-only, hidden, system, directory and archive bits.
  rStatus.m_attribute = (BYTE)info.dwFileAttributes;
  rStatus.m_mtime = CTime(FileTimeToSeconds(info.ftLastWriteTime));
  rStatus.m_ctime = CTime(FileTimeToSeconds(info.ftCreationTime));
  rStatus.m_atime = CTime(FileTimeToSeconds(info.ftLastAccessTime));
  if (rStatus.m_ctime.GetTime() == 0) rStatus.m_ctime = rStatus.m_mtime;
  if (rStatus.m_atime.GetTime() == 0) rStatus.m_atime = rStatus.m_mtime;
}

// The inverse of FileTimeToSeconds: t = 1 gives 116444736010000000 ticks, split into two 32-bit
// halves. A zero t would give 1970 and not "no time", so SetStatus replaces zeros before calling.
FILETIME FileSecondsToTime(time_t t) {
  ULONGLONG v = (ULONGLONG)((LONGLONG)t * 10000000LL + 116444736000000000LL);
  FILETIME ft;
  ft.dwLowDateTime = (DWORD)v;
  ft.dwHighDateTime = (DWORD)(v >> 32);
  return ft;
}

CString FileFullPath(LPCTSTR lpszFileName) {
  CString full;
  DWORD n = ::GetFullPathNameA(lpszFileName, MAX_PATH, full.GetBuffer(MAX_PATH), nullptr);
  // On success n excludes the terminator. When the buffer is too small, n is the size needed, so n
  // >= MAX_PATH means nothing usable was written; the string is cut to empty and the name is used
  // as given.
  full.ReleaseBuffer(n > 0 && n < MAX_PATH ? (int)n : 0);
  if (full.IsEmpty()) full = lpszFileName;
  return full;
}

// Returns the index just after the last separator: 7 for "C:\dir\a.txt", 2 for "C:a.txt", and 0
// for a bare name.
int FileLastNameStart(const CString& path) {
  for (int i = path.GetLength() - 1; i >= 0; --i) {
    if (path[i] == '\\' || path[i] == '/' || path[i] == ':') return i + 1;
  }
  return 0;
}
}  // namespace

// ---- CFile ----

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// Wraps a handle without taking ownership: the destructor leaves it open unless m_bCloseOnDelete
// is set later, as Duplicate may do.
CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE) {}

CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {
  CFileException e;
  // Open reports failure through e, and the constructor turns that into an exception, so a
  // constructed object has an open file.
  if (!Open(lpszFileName, nOpenFlags, &e)) {
    AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
  }
}

CFile::~CFile() {
  if (m_hFile != hFileNull && m_bCloseOnDelete) {
    // Abort rather than Close, because Close can throw and a destructor must not.
    Abort();
  }
}

void CFile::ThrowLastError() const { CFileException::ThrowOsError((LONG)::GetLastError(), m_strFileName); }

// Returns FALSE instead of throwing when the file cannot be opened. Call it only on a closed
// object, since the old m_hFile is overwritten here and not closed.
BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  m_bCloseOnDelete = FALSE;
  m_hFile = hFileNull;
  m_strFileName.Empty();
  // The full path is the file's name from here on (errors and GetFilePath report it).
  m_strFileName = FileFullPath(lpszFileName);

  DWORD access;
  // The low two bits select the access. Anything other than plain read or plain write gets both.
  switch (nOpenFlags & 3) {
    case modeRead:
      access = GENERIC_READ;
      break;
    case modeWrite:
      access = GENERIC_WRITE;
      break;
    default:
      access = GENERIC_READ | GENERIC_WRITE;
      break;
  }
  DWORD share;
  switch (nOpenFlags & 0x70) {
    case shareExclusive:
      share = 0;
      break;
    case shareDenyWrite:
      share = FILE_SHARE_READ;
      break;
    case shareDenyRead:
      share = FILE_SHARE_WRITE;
      break;
    default:  // compatibility mode and deny-none share both ways
      share = FILE_SHARE_READ | FILE_SHARE_WRITE;
      break;
  }
  DWORD create;
  if (nOpenFlags & modeCreate) {
    // modeNoTruncate matters only together with modeCreate: an existing file is then opened with
    // its content, where CREATE_ALWAYS would empty it.
    create = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
  } else {
    create = OPEN_EXISTING;
  }
  SECURITY_ATTRIBUTES sa = {sizeof(SECURITY_ATTRIBUTES), nullptr, (nOpenFlags & modeNoInherit) == 0};
  HANDLE h = ::CreateFileA(lpszFileName, access, share, &sa, create, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    if (pError != nullptr) {
      // The last error is read before anything else can change it. The exception gets the name as
      // the caller wrote it, not the full path.
      LONG err = (LONG)::GetLastError();
      pError->m_lOsError = err;
      pError->m_cause = CFileException::OsErrorToException(err);
      pError->m_strFileName = lpszFileName;
    }
    return FALSE;
  }
  m_hFile = h;
  // From here on the object owns the handle, and the destructor will close it.
  m_bCloseOnDelete = TRUE;
  return TRUE;
}

// Returns fewer bytes than asked near the end of the file and 0 at the end; neither is an error.
UINT CFile::Read(void* lpBuf, UINT nCount) {
  if (nCount == 0) return 0;
  DWORD read = 0;
  if (!::ReadFile(m_hFile, lpBuf, nCount, &read, nullptr)) ThrowLastError();
  return (UINT)read;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
  if (nCount == 0) return;
  DWORD written = 0;
  if (!::WriteFile(m_hFile, lpBuf, nCount, &written, nullptr)) ThrowLastError();
  // A write that succeeds but stores fewer bytes is reported as a full disk, so callers need not
  // check a count.
  if (written != nCount) AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
}

DWORD CFile::ReadHuge(void* lpBuffer, DWORD dwCount) { return Read(lpBuffer, dwCount); }

void CFile::WriteHuge(const void* lpBuffer, DWORD dwCount) { Write(lpBuffer, dwCount); }

LONG CFile::Seek(LONG lOff, UINT nFrom) {
  DWORD method = nFrom == begin ? FILE_BEGIN : nFrom == current ? FILE_CURRENT : FILE_END;
  DWORD pos = ::SetFilePointer(m_hFile, lOff, nullptr, method);
  // INVALID_SET_FILE_POINTER is not taken as proof of failure by itself; the last error decides.
  if (pos == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR) ThrowLastError();
  return (LONG)pos;
}

DWORD CFile::SeekToEnd() { return (DWORD)Seek(0, end); }

void CFile::SeekToBegin() { Seek(0, begin); }

DWORD CFile::GetPosition() const {
  DWORD pos = ::SetFilePointer(m_hFile, 0, nullptr, FILE_CURRENT);
  if (pos == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR) ThrowLastError();
  return pos;
}

void CFile::SetLength(DWORD dwNewLen) {
  // SetEndOfFile cuts or extends at the current position, so the seek must come first. The
  // position stays at the new end afterwards.
  Seek((LONG)dwNewLen, begin);
  if (!::SetEndOfFile(m_hFile)) ThrowLastError();
}

DWORD CFile::GetLength() const {
  DWORD size = ::GetFileSize(m_hFile, nullptr);
  if (size == INVALID_FILE_SIZE && ::GetLastError() != NO_ERROR) ThrowLastError();
  return size;
}

void CFile::LockRange(DWORD dwPos, DWORD dwCount) {
  if (!::LockFile(m_hFile, dwPos, 0, dwCount, 0)) ThrowLastError();
}

void CFile::UnlockRange(DWORD dwPos, DWORD dwCount) {
  if (!::UnlockFile(m_hFile, dwPos, 0, dwCount, 0)) ThrowLastError();
}

void CFile::Flush() {
  if (m_hFile == hFileNull) return;
  if (!::FlushFileBuffers(m_hFile)) ThrowLastError();
}

void CFile::Close() {
  // The members are reset before a failure is thrown, so the object counts as closed either way
  // and the destructor will not close the handle twice. Closing a closed object does nothing.
  BOOL ok = TRUE;
  if (m_hFile != hFileNull) ok = ::CloseHandle(m_hFile);
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  if (!ok) ThrowLastError();
}

// Closes without reporting errors, which lets destructors and error paths call it.
void CFile::Abort() {
  if (m_hFile != hFileNull) ::CloseHandle(m_hFile);
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
}

// The caller owns the returned object. Both handles refer to the same open file, so moving the
// position through one moves it for the other.
CFile* CFile::Duplicate() const {
  HANDLE dup = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), m_hFile, ::GetCurrentProcess(), &dup, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    ThrowLastError();
  }
  CFile* f = new CFile(dup);
  f->m_bCloseOnDelete = m_bCloseOnDelete;
  f->m_strFileName = m_strFileName;
  return f;
}

CString CFile::GetFileName() const { return m_strFileName.Mid(FileLastNameStart(m_strFileName)); }

CString CFile::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  // Requires dot > 0 so that a name such as ".profile" keeps its text; "a.tar.gz" becomes "a.tar".
  return dot > 0 ? name.Left(dot) : name;
}

CString CFile::GetFilePath() const { return m_strFileName; }

void CFile::SetFilePath(LPCTSTR lpszNewName) { m_strFileName = lpszNewName; }

BOOL CFile::GetStatus(CFileStatus& rStatus) const {
  rStatus = CFileStatus();
  // The name is filled in even when the object is closed and the result is FALSE. Paths longer
  // than MAX_PATH - 1 characters are cut.
  lstrcpynA(rStatus.m_szFullName, m_strFileName, MAX_PATH);
  if (m_hFile == hFileNull) return FALSE;
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(m_hFile, &info)) return FALSE;
  FileStatusFrom(info, rStatus);
  return TRUE;
}

BOOL PASCAL CFile::GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus) {
  rStatus = CFileStatus();
  CString full = FileFullPath(lpszFileName);
  lstrcpynA(rStatus.m_szFullName, full, MAX_PATH);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExA(lpszFileName, GetFileExInfoStandard, &data)) {
    // Unlike the member version, a failed lookup leaves the name empty, so no part of rStatus
    // looks valid.
    rStatus.m_szFullName[0] = '\0';
    return FALSE;
  }
  FileStatusFrom(data, rStatus);
  return TRUE;
}

// Sets times and attributes by name. A zero m_mtime leaves all three times alone, but the
// attributes are written in any case.
void PASCAL CFile::SetStatus(LPCTSTR lpszFileName, const CFileStatus& status) {
  DWORD attr = ::GetFileAttributesA(lpszFileName);
  if (attr == INVALID_FILE_ATTRIBUTES) CFileException::ThrowOsError((LONG)::GetLastError(), lpszFileName);
  // The times first: a read-only file can no longer be opened for writing.
  if (status.m_mtime.GetTime() != 0) {
    if (attr & FILE_ATTRIBUTE_READONLY) ::SetFileAttributesA(lpszFileName, attr & ~FILE_ATTRIBUTE_READONLY);
    HANDLE h = ::CreateFileA(lpszFileName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) CFileException::ThrowOsError((LONG)::GetLastError(), lpszFileName);
    FILETIME m = FileSecondsToTime(status.m_mtime.GetTime());
    // A missing access or creation time takes the write time, the same fallback FileStatusFrom
    // uses when reading.
    FILETIME a = FileSecondsToTime(status.m_atime.GetTime() != 0 ? status.m_atime.GetTime() : status.m_mtime.GetTime());
    FILETIME c = FileSecondsToTime(status.m_ctime.GetTime() != 0 ? status.m_ctime.GetTime() : status.m_mtime.GetTime());
    BOOL ok = ::SetFileTime(h, &c, &a, &m);
    // Saved before CloseHandle, which may change the last error.
    LONG err = (LONG)::GetLastError();
    ::CloseHandle(h);
    if (!ok) CFileException::ThrowOsError(err, lpszFileName);
  }
  // Only the bits a caller may change are passed on. FILE_ATTRIBUTE_NORMAL is valid only alone, so
  // it is used just when no other bit is left.
  DWORD want = status.m_attribute & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
  if (!::SetFileAttributesA(lpszFileName, want == 0 ? FILE_ATTRIBUTE_NORMAL : want)) {
    CFileException::ThrowOsError((LONG)::GetLastError(), lpszFileName);
  }
}

void PASCAL CFile::Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName) {
  // The exception names the old file, even when the new name is the cause, for instance because it
  // already exists.
  if (!::MoveFileA(lpszOldName, lpszNewName)) CFileException::ThrowOsError((LONG)::GetLastError(), lpszOldName);
}

void PASCAL CFile::Remove(LPCTSTR lpszFileName) {
  if (!::DeleteFileA(lpszFileName)) CFileException::ThrowOsError((LONG)::GetLastError(), lpszFileName);
}

// ---- CStdioFile ----

namespace {
const UINT kStdioBufSize = 4096;
}

CStdioFile::CStdioFile()
    : m_bText(TRUE), m_pBuf(nullptr), m_nBufSize(kStdioBufSize), m_nBufPos(0), m_nBufLen(0), m_bWriting(false) {}

// Because this delegates to the default constructor, an exception thrown here still runs
// ~CStdioFile, which then finds no handle and a null buffer.
CStdioFile::CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags) : CStdioFile() {
  CFileException e;
  if (!Open(lpszFileName, nOpenFlags, &e)) {
    AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
  }
}

CStdioFile::~CStdioFile() {
  if (m_hFile != hFileNull && m_bCloseOnDelete) {
    // Buffered text reaches the file even when nobody called Close.
    try {
      // A failed flush is swallowed because a destructor must not throw. It has to come before
      // Abort, which discards pending bytes.
      FlushWrite();
    } catch (CException* e) {
      e->Delete();
    }
    Abort();
  }
  delete[] m_pBuf;
}

// The text and binary bits are handled here and stripped before the base class sees the flags. The
// buffer is allocated on the first success and reused by later opens.
BOOL CStdioFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  m_bText = (nOpenFlags & typeBinary) == 0;
  m_nBufPos = m_nBufLen = 0;
  m_bWriting = false;
  if (!CFile::Open(lpszFileName, nOpenFlags & ~(UINT)(typeText | typeBinary), pError)) return FALSE;
  if (m_pBuf == nullptr) m_pBuf = new BYTE[m_nBufSize];
  return TRUE;
}

void CStdioFile::FlushWrite() {
  if (m_bWriting && m_nBufPos > 0) {
    UINT n = m_nBufPos;
    // The position is cleared before writing, so bytes whose write failed are not sent a second
    // time by a later flush.
    m_nBufPos = 0;
    CFile::Write(m_pBuf, n);
  }
  m_bWriting = false;
}

// Gives back what was read ahead, so the file's position is the caller's position again.
void CStdioFile::DropRead() {
  if (!m_bWriting && m_nBufLen > m_nBufPos) {
    // With 4096 bytes read and 10 consumed, this moves the file back by 4086, to the caller's
    // position 10.
    CFile::Seek(-(LONG)(m_nBufLen - m_nBufPos), current);
  }
  m_nBufPos = m_nBufLen = 0;
}

// Called once the buffer is used up, as its content is replaced. Returns false at the end of the
// file.
bool CStdioFile::FillRead() {
  if (m_bWriting) FlushWrite();
  m_nBufPos = 0;
  m_nBufLen = CFile::Read(m_pBuf, m_nBufSize);
  return m_nBufLen > 0;
}

// Returns the next byte without consuming it, as 0 to 255, or -1 at the end, so a 0xFF byte is not
// mistaken for the end.
int CStdioFile::PeekByte() {
  if (m_nBufPos >= m_nBufLen && !FillRead()) return -1;
  return m_pBuf[m_nBufPos];
}

int CStdioFile::GetByte() {
  int c = PeekByte();
  if (c >= 0) ++m_nBufPos;
  return c;
}

// In text mode each "\r\n" counts as one byte of nCount, so the file may advance further than the
// returned count.
UINT CStdioFile::Read(void* lpBuf, UINT nCount) {
  if (m_bWriting) FlushWrite();
  BYTE* out = static_cast<BYTE*>(lpBuf);
  UINT n = 0;
  while (n < nCount) {
    int c = GetByte();
    if (c < 0) break;
    if (m_bText) {
      if (c == 0x1A) {  // Ctrl+Z ends a text file
        // The mark is put back, so every later read from this position stops here too.
        --m_nBufPos;
        break;
      }
      // Drops the '\r' and leaves the '\n' for the next round. PeekByte may refill the buffer
      // here, which is harmless since c is already held; a lone '\r' is kept.
      if (c == '\r' && PeekByte() == '\n') continue;
    }
    out[n++] = (BYTE)c;
  }
  return n;
}

void CStdioFile::Write(const void* lpBuf, UINT nCount) {
  if (!m_bWriting) {
    // Read-ahead is returned first; otherwise the new bytes would land after the data that was
    // buffered, not at the caller's position.
    DropRead();
    m_bWriting = true;
    m_nBufPos = 0;
  }
  const BYTE* in = static_cast<const BYTE*>(lpBuf);
  for (UINT i = 0; i < nCount; ++i) {
    // Keeps room for two bytes, since one '\n' may become "\r\n". At position 4095 of 4096 the
    // buffer is written out first.
    if (m_nBufPos + 2 > m_nBufSize) {
      CFile::Write(m_pBuf, m_nBufPos);
      m_nBufPos = 0;
    }
    if (m_bText && in[i] == '\n') m_pBuf[m_nBufPos++] = '\r';
    m_pBuf[m_nBufPos++] = in[i];
  }
}

// Reads up to nMax - 1 characters and keeps the '\n'. With nMax = 5, "abcdef\n" comes back as
// "abcd" and then "ef\n".
LPTSTR CStdioFile::ReadString(LPTSTR lpsz, UINT nMax) {
  if (lpsz == nullptr || nMax == 0) return nullptr;
  if (m_bWriting) FlushWrite();
  UINT n = 0;
  bool any = false;
  while (n + 1 < nMax) {
    int c = GetByte();
    if (c < 0) break;
    if (m_bText && c == 0x1A) {
      --m_nBufPos;
      break;
    }
    any = true;
    if (m_bText && c == '\r' && PeekByte() == '\n') continue;
    lpsz[n++] = (TCHAR)c;
    if (c == '\n') break;
  }
  lpsz[n] = '\0';
  // Null means no character was consumed: end of file, Ctrl+Z, or nMax = 1, which leaves only room
  // for the terminator.
  return any ? lpsz : nullptr;
}

// Unlike the buffer version, this drops the line ending. An empty line gives TRUE and an empty
// string; FALSE means there was nothing left to read.
BOOL CStdioFile::ReadString(CString& rString) {
  rString.Empty();
  if (m_bWriting) FlushWrite();
  bool any = false;
  CString line;
  for (;;) {
    int c = GetByte();
    if (c < 0) break;
    if (m_bText && c == 0x1A) {
      --m_nBufPos;
      break;
    }
    any = true;
    if (c == '\n') break;
    if (c == '\r' && PeekByte() == '\n') {
      GetByte();
      break;
    }
    line += (TCHAR)c;
  }
  rString = line;
  return any;
}

// Adds no line ending of its own; a '\n' in the text is expanded by Write in text mode.
void CStdioFile::WriteString(LPCTSTR lpsz) {
  if (lpsz == nullptr) AfxThrowFileException(CFileException::generic, -1, m_strFileName);
  Write(lpsz, (UINT)strlen(lpsz));
}

// The handle is behind the caller while writing and ahead while reading. After 4096 bytes read and
// 10 consumed, 4096 - 4086 gives 10.
DWORD CStdioFile::GetPosition() const {
  DWORD pos = CFile::GetPosition();
  if (m_bWriting) return pos + m_nBufPos;
  return pos - (m_nBufLen - m_nBufPos);
}

LONG CStdioFile::Seek(LONG lOff, UINT nFrom) {
  if (m_bWriting) {
    FlushWrite();
  } else if (nFrom == current) {
    // A relative move counts from the caller's position, not the handle's. With 10 of 4096 bytes
    // consumed, a move of 5 becomes 5 - 4086 = -4081, ending at 15.
    lOff -= (LONG)(m_nBufLen - m_nBufPos);
    m_nBufPos = m_nBufLen = 0;
  } else {
    m_nBufPos = m_nBufLen = 0;
  }
  return CFile::Seek(lOff, nFrom);
}

DWORD CStdioFile::GetLength() const {
  DWORD len = CFile::GetLength();
  if (m_bWriting) {
    // Pending bytes count only where they pass the current end: length 100, position 100 and 20
    // pending give 120, while overwriting the middle changes nothing.
    DWORD end = CFile::GetPosition() + m_nBufPos;
    if (end > len) len = end;
  }
  return len;
}

void CStdioFile::SetLength(DWORD dwNewLen) {
  // Pending output must land before the cut; written later, it could extend the file again.
  FlushWrite();
  DropRead();
  CFile::SetLength(dwNewLen);
}

void CStdioFile::Flush() {
  // The buffer goes to the system first, since the base flush only pushes what the handle has
  // already received.
  FlushWrite();
  CFile::Flush();
}

void CStdioFile::Close() {
  if (m_hFile != hFileNull) {
    try {
      FlushWrite();
    } catch (CException*) {
      // The handle is released even when the last write fails; the exception then goes on to the
      // caller, who must delete it.
      CFile::Abort();
      m_nBufPos = m_nBufLen = 0;
      throw;
    }
  }
  m_nBufPos = m_nBufLen = 0;
  CFile::Close();
}

void CStdioFile::Abort() {
  m_nBufPos = m_nBufLen = 0;
  m_bWriting = false;
  CFile::Abort();
}

CFile* CStdioFile::Duplicate() const {
  AfxThrowNotSupportedException();
}

void CStdioFile::LockRange(DWORD, DWORD) { AfxThrowNotSupportedException(); }

void CStdioFile::UnlockRange(DWORD, DWORD) { AfxThrowNotSupportedException(); }

// ---- CMemFile ----

CMemFile::CMemFile(UINT nGrowBytes)
    : m_nGrowBytes(nGrowBytes), m_nPosition(0), m_nBufferSize(0), m_nFileSize(0), m_lpBuffer(nullptr), m_bAutoDelete(TRUE) {}

// The buffer stays the caller's; see Attach for how nGrowBytes decides whether it counts as full
// or empty.
CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) : CMemFile(nGrowBytes) { Attach(lpBuffer, nBufferSize, nGrowBytes); }

CMemFile::~CMemFile() {
  if (m_lpBuffer != nullptr) Close();
}

void CMemFile::Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) {
  // Only a block this class allocated is freed; an attached one is left to its owner.
  if (m_lpBuffer != nullptr && m_bAutoDelete) Free(m_lpBuffer);
  m_nGrowBytes = nGrowBytes;
  m_nPosition = 0;
  m_nBufferSize = nBufferSize;
  // A buffer that may grow starts empty; a fixed one holds its data already.
  m_nFileSize = nGrowBytes == 0 ? nBufferSize : 0;
  m_lpBuffer = lpBuffer;
  m_bAutoDelete = FALSE;
}

// Hands the block to the caller and forgets it. The length is reset as well, so read GetLength
// first.
BYTE* CMemFile::Detach() {
  BYTE* p = m_lpBuffer;
  m_lpBuffer = nullptr;
  m_nFileSize = m_nBufferSize = m_nPosition = 0;
  return p;
}

BYTE* CMemFile::Alloc(DWORD nBytes) { return static_cast<BYTE*>(malloc(nBytes)); }

BYTE* CMemFile::Realloc(BYTE* lpMem, DWORD nBytes) { return static_cast<BYTE*>(realloc(lpMem, nBytes)); }

void CMemFile::Free(BYTE* lpMem) { free(lpMem); }

void CMemFile::GrowFile(DWORD dwNewLen) {
  // Existing state is untouched until the new block is in hand, so a failed allocation leaves the
  // old content readable.
  if (dwNewLen <= m_nBufferSize) return;
  if (m_nGrowBytes == 0) AfxThrowMemoryException();  // a fixed buffer cannot grow
  // Room grows in whole steps of m_nGrowBytes.
  DWORD newSize = m_nBufferSize;
  while (newSize < dwNewLen) newSize += m_nGrowBytes;
  // With steps of 1024, an empty file asked for 1500 bytes gets 2048. An attached block goes
  // through Realloc too and may move, so pointers into it must not be kept.
  BYTE* p = m_lpBuffer == nullptr ? Alloc(newSize) : Realloc(m_lpBuffer, newSize);
  if (p == nullptr) AfxThrowMemoryException();
  m_lpBuffer = p;
  m_nBufferSize = newSize;
}

DWORD CMemFile::GetPosition() const { return m_nPosition; }

BOOL CMemFile::GetStatus(CFileStatus& rStatus) const {
  rStatus = CFileStatus();
  rStatus.m_size = (LONG)m_nFileSize;
  return TRUE;
}

LONG CMemFile::Seek(LONG lOff, UINT nFrom) {
  LONGLONG base = nFrom == begin ? 0 : nFrom == current ? (LONGLONG)m_nPosition : (LONGLONG)m_nFileSize;
  // Computed in 64 bits so that the sum cannot wrap. Moving past the end is allowed and allocates
  // nothing until a write.
  LONGLONG pos = base + lOff;
  if (pos < 0) AfxThrowFileException(CFileException::badSeek, ERROR_NEGATIVE_SEEK, m_strFileName);
  m_nPosition = (DWORD)pos;
  return (LONG)m_nPosition;
}

void CMemFile::SetLength(DWORD dwNewLen) {
  if (dwNewLen > m_nBufferSize) GrowFile(dwNewLen);
  // Bytes beyond the old length may be left from before an earlier cut, so they are cleared when
  // the file grows again.
  if (dwNewLen > m_nFileSize) memset(m_lpBuffer + m_nFileSize, 0, dwNewLen - m_nFileSize);
  if (dwNewLen < m_nPosition) m_nPosition = dwNewLen;
  m_nFileSize = dwNewLen;
}

DWORD CMemFile::GetLength() const { return m_nFileSize; }

UINT CMemFile::Read(void* lpBuf, UINT nCount) {
  if (m_nPosition >= m_nFileSize || nCount == 0) return 0;
  UINT n = nCount;
  // Cannot wrap below zero, because the position was checked to lie before the end.
  if (n > m_nFileSize - m_nPosition) n = m_nFileSize - m_nPosition;
  memcpy(lpBuf, m_lpBuffer + m_nPosition, n);
  m_nPosition += n;
  return n;
}

// For length 10 and position 15, writing 3 bytes clears bytes 10 to 14 and leaves a length of 18.
void CMemFile::Write(const void* lpBuf, UINT nCount) {
  if (nCount == 0) return;
  DWORD end = m_nPosition + nCount;
  if (end > m_nBufferSize) GrowFile(end);
  // A write past the end leaves zeros in the gap.
  if (m_nPosition > m_nFileSize) memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
  memcpy(m_lpBuffer + m_nPosition, lpBuf, nCount);
  m_nPosition = end;
  if (end > m_nFileSize) m_nFileSize = end;
}

void CMemFile::Abort() { Close(); }

void CMemFile::Flush() {}

void CMemFile::Close() {
  // A fixed buffer's step of 0 becomes 1024, so the closed object can be written again and will
  // allocate its own block.
  m_nGrowBytes = m_nGrowBytes == 0 ? 1024 : m_nGrowBytes;
  m_nPosition = 0;
  m_nBufferSize = 0;
  m_nFileSize = 0;
  if (m_lpBuffer != nullptr && m_bAutoDelete) Free(m_lpBuffer);
  m_lpBuffer = nullptr;
  m_bAutoDelete = TRUE;
}

void CMemFile::LockRange(DWORD, DWORD) { AfxThrowNotSupportedException(); }

void CMemFile::UnlockRange(DWORD, DWORD) { AfxThrowNotSupportedException(); }

CFile* CMemFile::Duplicate() const { AfxThrowNotSupportedException(); }
