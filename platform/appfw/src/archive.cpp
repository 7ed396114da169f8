// CArchive: buffered little-endian values, strings, and objects with their classes written once.
#include "appfw/archive.h"

#include <string.h>

namespace {
// Tags before an object or class in the stream.
const WORD kArchNullTag = 0;             // a NULL pointer
// Has the class bit set as well, so ReadClass must test for this value before it treats a tag as a
// class index.
const WORD kArchNewClassTag = 0xFFFF;    // a class not seen before follows
const WORD kArchClassTag = 0x8000;       // with an index: a class seen before
// Indices up to 0x7FFE fit in the WORD itself. Index 0x7FFF has to take the long form: as an
// object it would equal this tag, and as a class, with 0x8000 added, it would equal
// kArchNewClassTag.
const WORD kArchBigObjectTag = 0x7FFF;   // a 32-bit index follows
const DWORD kArchBigClassTag = 0x80000000;
// Keeps every checked index clear of bit 31, which marks a class in the 32-bit form.
const DWORD kArchMaxMapCount = 0x3FFFFFFE;
const UINT kArchMinBuf = 128;

// Writes the lowest byte first whatever the byte order of the machine: 0x1234 in two bytes becomes
// 34 12.
void ArchPutLE(BYTE* p, ULONGLONG v, int n) {
  for (int i = 0; i < n; ++i) p[i] = (BYTE)(v >> (8 * i));
}

// The result is zero-extended, so signed values get their sign back from the conversion to a type
// of the same width.
ULONGLONG ArchGetLE(const BYTE* p, int n) {
  ULONGLONG v = 0;
  for (int i = 0; i < n; ++i) v |= (ULONGLONG)p[i] << (8 * i);
  return v;
}
}  // namespace

// A buffer size below 128, negative ones included, is raised to 128. The caller's buffer is used
// if it has at least that size; otherwise the archive allocates its own. The index count starts at
// 1 because index 0 stands for NULL.
CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void* lpBuf)
    : m_pDocument(nullptr),
      m_pFile(pFile),
      m_nMode(nMode),
      m_bUserBuf(lpBuf != nullptr),
      m_nBufSize(nBufSize < (int)kArchMinBuf ? kArchMinBuf : (UINT)nBufSize),
      m_nObjectSchema((UINT)-1),
      m_bClosed(false),
      m_nMapCount(1) {
  if (lpBuf != nullptr && nBufSize >= (int)kArchMinBuf) {
    m_lpBufStart = static_cast<BYTE*>(lpBuf);
  } else {
    // The destructor frees the buffer when this flag is clear, so it must be cleared when a
    // caller's buffer was passed but is too small to use.
    m_bUserBuf = FALSE;
    m_lpBufStart = new BYTE[m_nBufSize];
  }
  // m_lpBufMax has two meanings: the end of the valid data when loading, and the end of the whole
  // buffer when storing. In both modes m_lpBufCur == m_lpBufMax means that the buffer needs
  // attention before the next byte.
  if (IsLoading()) {
    m_lpBufCur = m_lpBufMax = m_lpBufStart;  // empty until the first read
  } else {
    m_lpBufCur = m_lpBufStart;
    m_lpBufMax = m_lpBufStart + m_nBufSize;
  }
  m_loadArray.push_back(LoadEntry{nullptr, nullptr, 0});  // index 0 is NULL
}

// An exception must not leave a destructor, so a failed last write is swallowed here. Code that
// has to know whether the data reached the file must call Close itself. A loading archive
// destroyed without Close does not move the file back over bytes it read ahead.
CArchive::~CArchive() {
  if (!m_bClosed) {
    if (IsStoring() && (m_nMode & bNoFlushOnDelete) == 0) {
      try {
        Flush();
      } catch (CException* e) {
        e->Delete();
      }
    }
    m_bClosed = true;
  }
  if (!m_bUserBuf) delete[] m_lpBufStart;
}

CString CArchive::GetErrorName() const { return m_pFile != nullptr ? m_pFile->GetFilePath() : CString(); }

void CArchive::Fail(int cause) const { AfxThrowArchiveException(cause, GetErrorName()); }

void CArchive::CheckLoading() const {
  if (!IsLoading()) Fail(CArchiveException::writeOnly);
}

void CArchive::CheckStoring() const {
  if (!IsStoring()) Fail(CArchiveException::readOnly);
}

// The schema can be fetched once per object: the call resets it, and a second call gives (UINT)-1.
// ReadObject sets it just before the object's Serialize.
UINT CArchive::GetObjectSchema() {
  UINT n = m_nObjectSchema;
  m_nObjectSchema = (UINT)-1;
  return n;
}

// Returns without an error when the file ends or the buffer is full, so the caller must compare
// the pointers afterwards. With a 128-byte buffer and 5 bytes left, those 5 move to the start and
// up to 123 are read behind them.
void CArchive::FillBuffer(UINT nBytesNeeded) {
  // Keeps what is left, then reads as much as fits behind it.
  UINT left = (UINT)(m_lpBufMax - m_lpBufCur);
  if (left > 0 && m_lpBufCur != m_lpBufStart) memmove(m_lpBufStart, m_lpBufCur, left);
  m_lpBufCur = m_lpBufStart;
  m_lpBufMax = m_lpBufStart + left;
  while ((UINT)(m_lpBufMax - m_lpBufCur) < nBytesNeeded) {
    UINT room = m_nBufSize - (UINT)(m_lpBufMax - m_lpBufStart);
    if (room == 0) break;
    UINT got = m_pFile->Read(m_lpBufMax, room);
    if (got == 0) break;
    m_lpBufMax += got;
  }
}

// Returns fewer bytes than asked for at the end of the file. ReadExact turns that into an
// endOfFile exception, while the string readers use the count to find the end.
UINT CArchive::Read(void* lpBuf, UINT nMax) {
  CheckLoading();
  BYTE* out = static_cast<BYTE*>(lpBuf);
  UINT done = 0;
  while (done < nMax) {
    if (m_lpBufCur == m_lpBufMax) {
      FillBuffer(1);
      if (m_lpBufCur == m_lpBufMax) break;
    }
    UINT n = (UINT)(m_lpBufMax - m_lpBufCur);
    if (n > nMax - done) n = nMax - done;
    memcpy(out + done, m_lpBufCur, n);
    m_lpBufCur += n;
    done += n;
  }
  return done;
}

void CArchive::ReadExact(void* p, UINT n) {
  if (Read(p, n) != n) Fail(CArchiveException::endOfFile);
}

// A full buffer is flushed when more bytes arrive, not at once. With an empty 128-byte buffer, 300
// bytes go in as 128, 128 and 44; the last 44 wait for the next Flush.
void CArchive::Write(const void* lpBuf, UINT nMax) {
  CheckStoring();
  const BYTE* in = static_cast<const BYTE*>(lpBuf);
  while (nMax > 0) {
    if (m_lpBufCur == m_lpBufMax) Flush();
    UINT n = (UINT)(m_lpBufMax - m_lpBufCur);
    if (n > nMax) n = nMax;
    memcpy(m_lpBufCur, in, n);
    m_lpBufCur += n;
    in += n;
    nMax -= n;
  }
}

void CArchive::Flush() {
  if (IsStoring()) {
    UINT n = (UINT)(m_lpBufCur - m_lpBufStart);
    // Reset before the write, so that if the write throws, a later Flush from the destructor does
    // not send the same bytes again.
    m_lpBufCur = m_lpBufStart;
    if (n > 0) m_pFile->Write(m_lpBufStart, n);
  } else if (m_lpBufCur != m_lpBufMax) {
    // A loading archive gives back what it read ahead, so the file is where the caller is.
    m_pFile->Seek(-(LONG)(m_lpBufMax - m_lpBufCur), CFile::current);
    m_lpBufCur = m_lpBufMax = m_lpBufStart;
  }
}

// Ends the archive but does not close the file. If Flush throws, m_bClosed stays false.
void CArchive::Close() {
  if (m_bClosed) return;
  Flush();
  m_bClosed = true;
}

// Drops the bytes a storing archive has not yet written. Marking it closed keeps the destructor
// from flushing.
void CArchive::Abort() {
  m_lpBufCur = m_lpBufStart;
  m_bClosed = true;
}

// ---- basic values ----

#define ARCH_STORE_LE(value, size)       \
  BYTE b[size];                          \
  ArchPutLE(b, (ULONGLONG)(value), size); \
  Write(b, size);                        \
  return *this

// Declares a local array and returns, so it has to be the whole body of its operator.
#define ARCH_LOAD_LE(type, target, size) \
  BYTE b[size];                          \
  ReadExact(b, size);                    \
  target = (type)ArchGetLE(b, size);     \
  return *this

CArchive& CArchive::operator<<(BYTE by) { ARCH_STORE_LE(by, 1); }
CArchive& CArchive::operator<<(WORD w) { ARCH_STORE_LE(w, 2); }
CArchive& CArchive::operator<<(LONG l) { ARCH_STORE_LE((DWORD)l, 4); }
CArchive& CArchive::operator<<(DWORD dw) { ARCH_STORE_LE(dw, 4); }
CArchive& CArchive::operator<<(LONGLONG ll) { ARCH_STORE_LE(ll, 8); }
CArchive& CArchive::operator<<(ULONGLONG ull) { ARCH_STORE_LE(ull, 8); }
// The bit pattern is stored as a DWORD, so the value comes back exactly, with the same byte order
// rules as integers.
CArchive& CArchive::operator<<(float f) {
  DWORD bits;
  memcpy(&bits, &f, 4);
  return *this << bits;
}
CArchive& CArchive::operator<<(double d) {
  ULONGLONG bits;
  memcpy(&bits, &d, 8);
  return *this << bits;
}

CArchive& CArchive::operator>>(BYTE& by) { ARCH_LOAD_LE(BYTE, by, 1); }
CArchive& CArchive::operator>>(WORD& w) { ARCH_LOAD_LE(WORD, w, 2); }
// Read as unsigned and then converted: FF FF FF FF gives 0xFFFFFFFF, which becomes -1 in a LONG.
CArchive& CArchive::operator>>(LONG& l) { ARCH_LOAD_LE(DWORD, l, 4); }
CArchive& CArchive::operator>>(DWORD& dw) { ARCH_LOAD_LE(DWORD, dw, 4); }
CArchive& CArchive::operator>>(LONGLONG& ll) { ARCH_LOAD_LE(ULONGLONG, ll, 8); }
CArchive& CArchive::operator>>(ULONGLONG& ull) { ARCH_LOAD_LE(ULONGLONG, ull, 8); }
CArchive& CArchive::operator>>(short& w) { ARCH_LOAD_LE(WORD, w, 2); }
CArchive& CArchive::operator>>(char& ch) { ARCH_LOAD_LE(BYTE, ch, 1); }
// Goes through a BYTE so that any nonzero value in the file becomes a proper true.
CArchive& CArchive::operator>>(bool& v) {
  BYTE by;
  *this >> by;
  v = by != 0;
  return *this;
}
CArchive& CArchive::operator>>(float& f) {
  DWORD bits;
  *this >> bits;
  memcpy(&f, &bits, 4);
  return *this;
}
CArchive& CArchive::operator>>(double& d) {
  ULONGLONG bits;
  *this >> bits;
  memcpy(&d, &bits, 8);
  return *this;
}
#undef ARCH_STORE_LE
#undef ARCH_LOAD_LE

// ---- strings ----

// The length: one byte below 255, else 0xFF and a WORD below 0xFFFF, else 0xFF 0xFFFF and a DWORD.
CArchive& CArchive::operator<<(const CString& string) {
  // A length of 300 is written as FF 2C 01, and 70000 as FF FF FF 70 11 01 00. The characters
  // follow without a terminator.
  DWORD n = (DWORD)string.GetLength();
  if (n < 0xFF) {
    *this << (BYTE)n;
  } else if (n < 0xFFFF) {
    *this << (BYTE)0xFF << (WORD)n;
  } else {
    *this << (BYTE)0xFF << (WORD)0xFFFF << n;
  }
  Write((LPCTSTR)string, n);
  return *this;
}

CArchive& CArchive::operator>>(CString& string) {
  BYTE by;
  *this >> by;
  DWORD n = by;
  if (by == 0xFF) {
    WORD w;
    *this >> w;
    n = w;
    if (w == 0xFFFF) *this >> n;
  }
  // Read in pieces: a damaged length ends at the end of the file instead of in one huge buffer.
  CString result;
  DWORD done = 0;
  while (done < n) {
    DWORD piece = n - done;
    if (piece > 65536) piece = 65536;
    // The buffer grows by one piece at a time and keeps what was read before. ReleaseBuffer sets
    // the length to what really arrived.
    LPTSTR p = result.GetBuffer((int)(done + piece));
    UINT got = Read(p + done, piece);
    result.ReleaseBuffer((int)(done + got));
    if (got != piece) Fail(CArchiveException::endOfFile);
    done += piece;
  }
  // Assigned at the end, so a read that fails leaves the caller's string as it was.
  string = result;
  return *this;
}

// Writes neither a length nor a line end. Text meant for ReadString needs its own '\n', or it runs
// on into whatever is written next.
void CArchive::WriteString(LPCTSTR lpsz) {
  if (lpsz != nullptr) Write(lpsz, (UINT)strlen(lpsz));
}

// Keeps the '\n' but drops each '\r': "ab\r\n" gives "ab\n". At most nMax - 1 characters are
// stored, and the rest of a longer line is left for the next call. NULL with nMax above 1 means
// that no byte was left, so an empty line is not mistaken for the end.
LPTSTR CArchive::ReadString(LPTSTR lpsz, UINT nMax) {
  CheckLoading();
  if (lpsz == nullptr || nMax == 0) return nullptr;
  UINT n = 0;
  bool any = false;
  while (n + 1 < nMax) {
    char ch;
    if (Read(&ch, 1) != 1) break;
    any = true;
    if (ch == '\r') continue;
    lpsz[n++] = ch;
    if (ch == '\n') break;
  }
  lpsz[n] = '\0';
  return any ? lpsz : nullptr;
}

// Unlike the buffer form, this drops the '\n' too. A last line without a line end still gives
// TRUE; FALSE means the file was already at its end.
BOOL CArchive::ReadString(CString& rString) {
  CheckLoading();
  rString.Empty();
  bool any = false;
  CString line;
  for (;;) {
    char ch;
    if (Read(&ch, 1) != 1) break;
    any = true;
    if (ch == '\n') break;
    if (ch != '\r') line += ch;
  }
  rString = line;
  return any;
}

// 65534 fits in the WORD, while 65535 is the mark for the long form and is therefore written as FF
// FF followed by a DWORD.
void CArchive::WriteCount(DWORD dwCount) {
  if (dwCount < 0xFFFF) {
    *this << (WORD)dwCount;
  } else {
    *this << (WORD)0xFFFF << dwCount;
  }
}

DWORD CArchive::ReadCount() {
  WORD w;
  *this >> w;
  if (w != 0xFFFF) return w;
  DWORD dw;
  *this >> dw;
  return dw;
}

// ---- classes and objects ----

void CRuntimeClass::Store(CArchive& ar) const {
  WORD len = (WORD)strlen(m_lpszClassName);
  ar << (WORD)m_wSchema << len;
  ar.Write(m_lpszClassName, len);
}

CRuntimeClass* CRuntimeClass::Load(CArchive& ar, UINT* pwSchemaNum) {
  WORD schema;
  WORD len;
  ar >> schema >> len;
  // A class name longer than any class has marks a damaged file.
  char name[64];
  // Leaves room for the terminator, so names of up to 63 characters pass. A null result becomes a
  // badClass exception in ReadClass.
  if (len >= sizeof name || ar.Read(name, len) != len) {
    return nullptr;
  }
  name[len] = '\0';
  if (pwSchemaNum != nullptr) *pwSchemaNum = schema;
  return CRuntimeClass::FromName(name);
}

void CArchive::WriteClass(const CRuntimeClass* pClassRef) {
  CheckStoring();
  if (pClassRef == nullptr || pClassRef->m_wSchema == 0xFFFF) {
    // Only serialisable classes can be written.
    AfxThrowNotSupportedException();
  }
  // Classes and objects share one map and one run of indices. The first object written gives its
  // class index 1 and itself index 2; a second object of that class writes the tag 0x8001 and
  // takes index 3.
  auto it = m_storeMap.find(pClassRef);
  if (it != m_storeMap.end()) {
    DWORD index = it->second;
    if (index < kArchBigObjectTag) {
      *this << (WORD)(kArchClassTag | index);
    } else {
      *this << kArchBigObjectTag << (DWORD)(kArchBigClassTag | index);
    }
    return;
  }
  *this << kArchNewClassTag;
  pClassRef->Store(*this);
  if (m_nMapCount >= kArchMaxMapCount) Fail(CArchiveException::badIndex);
  m_storeMap[pClassRef] = m_nMapCount++;
}

// Objects are known by their address. One that is deleted while the archive is still storing could
// share its address with a later object, which would then be written as a mere reference.
void CArchive::WriteObject(const CObject* pOb) {
  CheckStoring();
  if (pOb == nullptr) {
    *this << kArchNullTag;
    return;
  }
  auto it = m_storeMap.find(pOb);
  if (it != m_storeMap.end()) {
    DWORD index = it->second;
    if (index < kArchBigObjectTag) {
      *this << (WORD)index;
    } else {
      *this << kArchBigObjectTag << index;
    }
    return;
  }
  // The class must take its index before the object does, because ReadObject numbers them in that
  // order.
  WriteClass(pOb->GetRuntimeClass());
  // The index is taken before the object writes itself, so references back to it inside its own
  // Serialize write the index too.
  if (m_nMapCount >= kArchMaxMapCount) Fail(CArchiveException::badIndex);
  m_storeMap[pOb] = m_nMapCount++;
  const_cast<CObject*>(pOb)->Serialize(*this);
}

CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pClassRefRequested, UINT* pSchema, DWORD* pObTag) {
  CheckLoading();
  WORD wTag;
  *this >> wTag;
  DWORD obTag;
  if (wTag == kArchBigObjectTag) {
    *this >> obTag;
  } else {
    // Brings the short form to the long one, so 0x8001 becomes 0x80000001 and one test below
    // serves both.
    obTag = (wTag & kArchClassTag) ? (kArchBigClassTag | (wTag & ~kArchClassTag)) : wTag;
  }
  if (wTag == kArchNewClassTag) {
    UINT schema = 0;
    CRuntimeClass* pClass = CRuntimeClass::Load(*this, &schema);
    // Only serialisable classes that can be created may come from a file.
    if (pClass == nullptr || pClass->m_wSchema == 0xFFFF || pClass->m_pfnCreateObject == nullptr) {
      Fail(CArchiveException::badClass);
    }
    // The schema must be the class's own unless the class reads every schema.
    if ((pClass->m_wSchema & ~VERSIONABLE_SCHEMA) != schema && (pClass->m_wSchema & VERSIONABLE_SCHEMA) == 0) {
      Fail(CArchiveException::badSchema);
    }
    if (m_loadArray.size() >= kArchMaxMapCount) Fail(CArchiveException::badIndex);
    m_loadArray.push_back(LoadEntry{pClass, nullptr, schema});
    m_nMapCount = (DWORD)m_loadArray.size();
    if (pClassRefRequested != nullptr && !pClass->IsDerivedFrom(pClassRefRequested)) Fail(CArchiveException::badClass);
    if (pSchema != nullptr) *pSchema = schema;
    if (pObTag != nullptr) *pObTag = 0;
    return pClass;
  }
  if (obTag & kArchBigClassTag) {
    DWORD index = obTag & ~kArchBigClassTag;
    // The index must name an entry that holds a class; index 0 and the entries of objects are
    // refused.
    if (index == 0 || index >= m_loadArray.size() || m_loadArray[index].pClass == nullptr) Fail(CArchiveException::badIndex);
    const LoadEntry& e = m_loadArray[index];
    if (pClassRefRequested != nullptr && !e.pClass->IsDerivedFrom(pClassRefRequested)) Fail(CArchiveException::badClass);
    if (pSchema != nullptr) *pSchema = e.nSchema;
    if (pObTag != nullptr) *pObTag = 0;
    return e.pClass;
  }
  // Not a class: a NULL or a reference to an object read before.
  if (pObTag != nullptr) *pObTag = obTag;
  if (pSchema != nullptr) *pSchema = (UINT)-1;
  return nullptr;
}

// References to one object give the same pointer each time, so code that frees loaded objects must
// free each of them once.
CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested) {
  CheckLoading();
  UINT schema = 0;
  DWORD obTag = 0;
  CRuntimeClass* pClass = ReadClass(pClassRefRequested, &schema, &obTag);
  if (pClass == nullptr) {
    if (obTag == 0) return nullptr;
    if (obTag >= m_loadArray.size() || m_loadArray[obTag].pObject == nullptr) Fail(CArchiveException::badIndex);
    CObject* pOb = m_loadArray[obTag].pObject;
    if (pClassRefRequested != nullptr && !pOb->IsKindOf(pClassRefRequested)) Fail(CArchiveException::badClass);
    return pOb;
  }
  CObject* pOb = pClass->CreateObject();
  if (pOb == nullptr) AfxThrowMemoryException();
  if (m_loadArray.size() >= kArchMaxMapCount) {
    delete pOb;
    Fail(CArchiveException::badIndex);
  }
  // Entered before Serialize, as in WriteObject, so that a reference back to this object from
  // inside its own data finds it.
  m_loadArray.push_back(LoadEntry{nullptr, pOb, schema});
  m_nMapCount = (DWORD)m_loadArray.size();
  // An index rather than a reference to the entry, because objects loaded inside Serialize make
  // the array grow.
  size_t myIndex = m_loadArray.size() - 1;
  // Nested objects set a schema of their own, so the outer one is put back on success and on
  // failure.
  UINT saved = m_nObjectSchema;
  m_nObjectSchema = schema;
  try {
    pOb->Serialize(*this);
  } catch (...) {
    // The half-read object goes; the archive's load is over, so nothing refers to it again.
    m_loadArray[myIndex].pObject = nullptr;
    m_nObjectSchema = saved;
    delete pOb;
    throw;
  }
  m_nObjectSchema = saved;
  return pOb;
}

void CArchive::SerializeClass(const CRuntimeClass* pClassRef) {
  if (IsStoring()) {
    WriteClass(pClassRef);
  } else {
    ReadClass(pClassRef);
  }
}

// Gives an object an index without writing or reading anything, for objects that are stored by
// other means. Loading must call it at the same point as storing did, or all later indices differ.
void CArchive::MapObject(const CObject* pOb) {
  if (IsStoring()) {
    if (pOb != nullptr && m_storeMap.find(pOb) == m_storeMap.end()) m_storeMap[pOb] = m_nMapCount++;
  } else {
    m_loadArray.push_back(LoadEntry{nullptr, const_cast<CObject*>(pOb), 0});
    m_nMapCount = (DWORD)m_loadArray.size();
  }
}

CArchive& operator<<(CArchive& ar, const CObject* pOb) {
  ar.WriteObject(pOb);
  return ar;
}

// Accepts any class that can be loaded from a file, so the caller must check the type before
// casting.
CArchive& operator>>(CArchive& ar, CObject*& pOb) {
  pOb = ar.ReadObject(nullptr);
  return ar;
}

CArchive& operator>>(CArchive& ar, const CObject*& pOb) {
  pOb = ar.ReadObject(nullptr);
  return ar;
}

CArchive& operator<<(CArchive& ar, SIZE size) { return ar << (LONG)size.cx << (LONG)size.cy; }
CArchive& operator<<(CArchive& ar, POINT point) { return ar << (LONG)point.x << (LONG)point.y; }
CArchive& operator<<(CArchive& ar, const RECT& rect) {
  return ar << (LONG)rect.left << (LONG)rect.top << (LONG)rect.right << (LONG)rect.bottom;
}
CArchive& operator>>(CArchive& ar, SIZE& size) { return ar >> size.cx >> size.cy; }
CArchive& operator>>(CArchive& ar, POINT& point) { return ar >> point.x >> point.y; }
CArchive& operator>>(CArchive& ar, RECT& rect) { return ar >> rect.left >> rect.top >> rect.right >> rect.bottom; }
