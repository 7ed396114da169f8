// CArchive: a buffered stream of values over a CFile, for storing or for loading.
// Values are written little-endian with fixed sizes (BYTE 1, WORD and short 2, int, LONG, DWORD and
// float 4, double 8); strings as a length prefix and their characters; objects with their class
// (name and schema number, written once per archive) and each object once: a second reference to
// the same object writes only its index, and loading gives back the same single object.
// Errors throw CArchiveException (endOfFile, badClass, badSchema, badIndex, readOnly, writeOnly)
// or the file's CFileException.
#pragma once

#include "appfw/config.h"
#include "appfw/exception.h"
#include "appfw/file.h"
#include "appfw/geometry.h"
#include "appfw/object.h"
#include "appfw/string.h"

#include <unordered_map>
#include <vector>

class CDocument;

class APPFW_API CArchive {
public:
  enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

  CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr);
  // Flushes what is stored unless bNoFlushOnDelete; never throws (call Close to see errors).
  ~CArchive();

  BOOL IsLoading() const { return (m_nMode & load) != 0; }
  BOOL IsStoring() const { return (m_nMode & load) == 0; }
  BOOL IsByteSwapping() const { return FALSE; }
  BOOL IsBufferEmpty() const { return m_lpBufCur == m_lpBufMax; }
  CFile* GetFile() const { return m_pFile; }

  // The schema number of the object being loaded (its class's number as the file has it). Only the
  // first call during an object's Serialize answers it; later calls answer (UINT)-1.
  UINT GetObjectSchema();
  void SetObjectSchema(UINT nSchema) { m_nObjectSchema = nSchema; }

  // The document being stored or loaded (set by the document's own save and load).
  CDocument* m_pDocument;

  // Raw bytes.
  UINT Read(void* lpBuf, UINT nMax);
  void Write(const void* lpBuf, UINT nMax);
  void Flush();
  void Close();
  // Closes without flushing or throwing (after an error).
  void Abort();

  // Text lines: WriteString writes the text as it is; ReadString reads up to a line end
  // (CR LF or LF), the first form keeping "\n" at the end and the second dropping it.
  void WriteString(LPCTSTR lpsz);
  LPTSTR ReadString(LPTSTR lpsz, UINT nMax);
  BOOL ReadString(CString& rString);

  // Objects and classes.
  void WriteObject(const CObject* pOb);
  // A new object of the class the archive names (or the object read earlier); throws badClass
  // when it is not of pClassRefRequested (when given).
  CObject* ReadObject(const CRuntimeClass* pClassRefRequested);
  void WriteClass(const CRuntimeClass* pClassRef);
  CRuntimeClass* ReadClass(const CRuntimeClass* pClassRefRequested = nullptr, UINT* pSchema = nullptr, DWORD* pObTag = nullptr);
  void SerializeClass(const CRuntimeClass* pClassRef);
  // Counts the object as written (or read) without writing it: later references write its index.
  void MapObject(const CObject* pOb);

  // Element counts of collections: a WORD, or 0xFFFF and a DWORD for large counts.
  void WriteCount(DWORD dwCount);
  DWORD ReadCount();

  void SetStoreParams(UINT nHashSize = 2053, UINT nBlockSize = 128) { (void)nHashSize; (void)nBlockSize; }
  void SetLoadParams(UINT nGrowBy = 1024) { (void)nGrowBy; }

  // Basic values (int is LONG and unsigned is DWORD here: both 4 bytes).
  CArchive& operator<<(BYTE by);
  CArchive& operator<<(WORD w);
  CArchive& operator<<(LONG l);
  CArchive& operator<<(DWORD dw);
  CArchive& operator<<(float f);
  CArchive& operator<<(double d);
  CArchive& operator<<(short w) { return *this << (WORD)w; }
  CArchive& operator<<(char ch) { return *this << (BYTE)ch; }
  CArchive& operator<<(bool b) { return *this << (BYTE)(b ? 1 : 0); }
  CArchive& operator<<(LONGLONG ll);
  CArchive& operator<<(ULONGLONG ull);
  CArchive& operator>>(BYTE& by);
  CArchive& operator>>(WORD& w);
  CArchive& operator>>(LONG& l);
  CArchive& operator>>(DWORD& dw);
  CArchive& operator>>(float& f);
  CArchive& operator>>(double& d);
  CArchive& operator>>(short& w);
  CArchive& operator>>(char& ch);
  CArchive& operator>>(bool& b);
  CArchive& operator>>(LONGLONG& ll);
  CArchive& operator>>(ULONGLONG& ull);

  CArchive& operator<<(const CString& string);
  CArchive& operator>>(CString& string);

  friend APPFW_API CArchive& operator<<(CArchive& ar, const CObject* pOb);
  friend APPFW_API CArchive& operator>>(CArchive& ar, CObject*& pOb);
  friend APPFW_API CArchive& operator>>(CArchive& ar, const CObject*& pOb);

  // The archive's file name for error reports.
  CString GetErrorName() const;

  CArchive(const CArchive&) = delete;
  void operator=(const CArchive&) = delete;

private:
  void FillBuffer(UINT nBytesNeeded);
  void CheckLoading() const;
  void CheckStoring() const;
  void ReadExact(void* p, UINT n);
  [[noreturn]] void Fail(int cause) const;

  CFile* m_pFile;
  UINT m_nMode;
  BOOL m_bUserBuf;
  UINT m_nBufSize;
  BYTE* m_lpBufStart;
  BYTE* m_lpBufCur;
  BYTE* m_lpBufMax;
  UINT m_nObjectSchema;
  bool m_bClosed;

  // Storing: the index of each class and object written. Loading: what each index names.
  struct LoadEntry {
    CRuntimeClass* pClass;  // set for a class entry
    CObject* pObject;       // set for an object entry
    UINT nSchema;
  };
  std::unordered_map<const void*, DWORD> m_storeMap;
  std::vector<LoadEntry> m_loadArray;
  DWORD m_nMapCount;
};

APPFW_API CArchive& operator<<(CArchive& ar, const CObject* pOb);
APPFW_API CArchive& operator>>(CArchive& ar, CObject*& pOb);
APPFW_API CArchive& operator>>(CArchive& ar, const CObject*& pOb);

// Points, sizes and rectangles as their LONG members.
APPFW_API CArchive& operator<<(CArchive& ar, SIZE size);
APPFW_API CArchive& operator<<(CArchive& ar, POINT point);
APPFW_API CArchive& operator<<(CArchive& ar, const RECT& rect);
APPFW_API CArchive& operator>>(CArchive& ar, SIZE& size);
APPFW_API CArchive& operator>>(CArchive& ar, POINT& point);
APPFW_API CArchive& operator>>(CArchive& ar, RECT& rect);
