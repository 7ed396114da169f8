// Files on the platform's file functions (Windows paths, mapped by the platform layer).
// CFile: unbuffered binary file; CStdioFile: buffered, text mode with CR LF line ends;
// CMemFile: a file in memory that grows as it is written. Failures throw CFileException unless
// a function says it returns FALSE.
#pragma once

#include "appfw/config.h"
#include "appfw/exception.h"
#include "appfw/object.h"
#include "appfw/string.h"
#include "appfw/time.h"

// A file's status. The times are CTime values (seconds since 1970); m_size is the length in bytes.
struct APPFW_API CFileStatus {
  CTime m_ctime;   // creation
  CTime m_mtime;   // last change
  CTime m_atime;   // last access
  LONG m_size;
  BYTE m_attribute;  // CFile::Attribute bits
  BYTE m_padding;
  TCHAR m_szFullName[MAX_PATH];
};

class APPFW_API CFile : public CObject {
  DECLARE_DYNAMIC(CFile)
public:
  enum OpenFlags {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = (int)0x8000
  };
  enum Attribute { normal = 0x00, readOnly = 0x01, hidden = 0x02, system = 0x04, volume = 0x08, directory = 0x10, archive = 0x20 };
  enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };

  static const HANDLE hFileNull;

  CFile();
  explicit CFile(HANDLE hFile);
  // Opens the file or throws CFileException.
  CFile(LPCTSTR lpszFileName, UINT nOpenFlags);
  ~CFile() override;

  HANDLE m_hFile;
  BOOL m_bCloseOnDelete;
  CString m_strFileName;

  operator HANDLE() const { return m_hFile; }

  virtual DWORD GetPosition() const;
  BOOL GetStatus(CFileStatus& rStatus) const;
  virtual CString GetFileName() const;   // the name with its extension, without the folder
  virtual CString GetFileTitle() const;  // the name without folder and extension
  virtual CString GetFilePath() const;   // the full path
  virtual void SetFilePath(LPCTSTR lpszNewName);

  // FALSE on failure, with the cause in *pError when given.
  virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);

  static void PASCAL Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName);
  static void PASCAL Remove(LPCTSTR lpszFileName);
  static BOOL PASCAL GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus);
  static void PASCAL SetStatus(LPCTSTR lpszFileName, const CFileStatus& status);

  DWORD SeekToEnd();
  void SeekToBegin();
  DWORD ReadHuge(void* lpBuffer, DWORD dwCount);
  void WriteHuge(const void* lpBuffer, DWORD dwCount);

  virtual CFile* Duplicate() const;
  virtual LONG Seek(LONG lOff, UINT nFrom);
  virtual void SetLength(DWORD dwNewLen);
  virtual DWORD GetLength() const;
  virtual UINT Read(void* lpBuf, UINT nCount);
  virtual void Write(const void* lpBuf, UINT nCount);
  virtual void LockRange(DWORD dwPos, DWORD dwCount);
  virtual void UnlockRange(DWORD dwPos, DWORD dwCount);
  // Closes without throwing (after an error).
  virtual void Abort();
  virtual void Flush();
  virtual void Close();

protected:
  [[noreturn]] void ThrowLastError() const;
};

class APPFW_API CStdioFile : public CFile {
  DECLARE_DYNAMIC(CStdioFile)
public:
  CStdioFile();
  CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags);
  ~CStdioFile() override;

  // A line without its end, or FALSE at the end of the file. In text mode a CR LF (or a lone LF)
  // ends a line; the first form keeps the LF at the end of the text, as the C library does.
  virtual LPTSTR ReadString(LPTSTR lpsz, UINT nMax);
  virtual BOOL ReadString(CString& rString);
  // Writes the text; in text mode each LF is written as CR LF.
  virtual void WriteString(LPCTSTR lpsz);

  DWORD GetPosition() const override;
  BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
  UINT Read(void* lpBuf, UINT nCount) override;
  void Write(const void* lpBuf, UINT nCount) override;
  LONG Seek(LONG lOff, UINT nFrom) override;
  DWORD GetLength() const override;
  void SetLength(DWORD dwNewLen) override;
  void Abort() override;
  void Flush() override;
  void Close() override;
  CFile* Duplicate() const override;
  void LockRange(DWORD dwPos, DWORD dwCount) override;
  void UnlockRange(DWORD dwPos, DWORD dwCount) override;

  BOOL m_bText;  // text mode (typeText, the default unless typeBinary)

private:
  void FlushWrite();
  void DropRead();
  bool FillRead();
  int PeekByte();
  int GetByte();

  // One buffer, used for reading or for writing at a time.
  BYTE* m_pBuf;
  UINT m_nBufSize;
  UINT m_nBufPos;   // next byte to read or the end of what is written
  UINT m_nBufLen;   // bytes read into the buffer
  bool m_bWriting;
};

class APPFW_API CMemFile : public CFile {
  DECLARE_DYNAMIC(CMemFile)
public:
  // A file in memory that grows in steps of nGrowBytes.
  explicit CMemFile(UINT nGrowBytes = 1024);
  // A file over the caller's buffer; with nGrowBytes 0 it cannot grow.
  CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
  ~CMemFile() override;

  void Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
  // Hands the memory to the caller (who frees it with free()) and empties the file.
  BYTE* Detach();

  DWORD GetPosition() const override;
  BOOL GetStatus(CFileStatus& rStatus) const;
  LONG Seek(LONG lOff, UINT nFrom) override;
  void SetLength(DWORD dwNewLen) override;
  DWORD GetLength() const override;
  UINT Read(void* lpBuf, UINT nCount) override;
  void Write(const void* lpBuf, UINT nCount) override;
  void Abort() override;
  void Flush() override;
  void Close() override;
  void LockRange(DWORD dwPos, DWORD dwCount) override;
  void UnlockRange(DWORD dwPos, DWORD dwCount) override;
  CFile* Duplicate() const override;

protected:
  virtual BYTE* Alloc(DWORD nBytes);
  virtual BYTE* Realloc(BYTE* lpMem, DWORD nBytes);
  virtual void Free(BYTE* lpMem);
  virtual void GrowFile(DWORD dwNewLen);

  UINT m_nGrowBytes;
  DWORD m_nPosition;
  DWORD m_nBufferSize;
  DWORD m_nFileSize;
  BYTE* m_lpBuffer;
  BOOL m_bAutoDelete;
};
