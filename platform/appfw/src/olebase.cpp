// Component support of the library: the runtime's start, the application's object count, the
// exception of component calls and the file over a stream.
#include "appfw/olebase.h"

#include <vector>

#include "olestrings.h"

// Supports component calls: result codes travel as exceptions, the OLE runtime is started and
// stopped in pairs, a count of objects tells whether the application may exit, and a stream serves
// as a CFile. COleStreamFile receives its stream through Attach and holds one reference until
// Close or Detach. Its opening members report failure by FALSE and an optional CFileException,
// while failed stream calls after that throw through ThrowScode.
IMPLEMENT_DYNAMIC(COleException, CException)
IMPLEMENT_DYNAMIC(COleStreamFile, CFile)

// ---- COleException ----------------------------------------------------------------------------

COleException::COleException(SCODE sc) : m_sc(sc) {}

// Turns a caught exception back into a result code, for callers that can only take a code. A
// COleException gives back its own code; kinds without a match become E_UNEXPECTED.
SCODE PASCAL COleException::Process(const CException* pAnyException) {
  if (!pAnyException) return E_UNEXPECTED;
  CException* e = const_cast<CException*>(pAnyException);
  if (e->IsKindOf(RUNTIME_CLASS(COleException))) return static_cast<COleException*>(e)->m_sc;
  if (e->IsKindOf(RUNTIME_CLASS(CMemoryException))) return E_OUTOFMEMORY;
  if (e->IsKindOf(RUNTIME_CLASS(CNotSupportedException))) return E_NOTIMPL;
  return E_UNEXPECTED;
}

BOOL COleException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
  if (pnHelpContext) *pnHelpContext = 0;
  if (!lpszError || nMaxError == 0) return FALSE;
  CString text;
  text.Format("An OLE operation failed (error 0x%08lX).", (unsigned long)(DWORD)m_sc);
  // nMaxError includes the terminator, so a longer message is cut but still ends properly.
  lstrcpynA(lpszError, text, (int)nMaxError);
  return TRUE;
}

// The exception is thrown as a heap pointer, so the catcher has to call Delete on it.
void AFXAPI AfxThrowOleException(SCODE sc) { throw new COleException(sc); }

// ---- The runtime and the object count ---------------------------------------------------------

namespace {
struct OleBaseState {
  long objects = 0;
  BOOL userCtrl = TRUE;
  BOOL started = FALSE;
};
OleBaseState& OleBase() {
  static OleBaseState s;
  return s;
}
}  // namespace

BOOL AFXAPI AfxOleInit() {
  OleBaseState& s = OleBase();
  // Repeated calls start nothing new, so a single AfxOleTerm balances them all.
  if (s.started) return TRUE;
  // S_FALSE, for a thread whose runtime is already started, passes as success and also needs its
  // OleUninitialize. AfxOleTerm must therefore run on the same thread.
  if (FAILED(::OleInitialize(nullptr))) return FALSE;
  s.started = TRUE;
  return TRUE;
}

void AFXAPI AfxOleTerm() {
  OleBaseState& s = OleBase();
  if (!s.started) return;
  s.started = FALSE;
  ::OleUninitialize();
}

void AFXAPI AfxOleLockApp() { ++OleBase().objects; }

void AFXAPI AfxOleUnlockApp() {
  OleBaseState& s = OleBase();
  // An unlock too many is ignored; a negative count would make AfxOleCanExitApp answer FALSE from
  // then on.
  if (s.objects > 0) --s.objects;
}

BOOL AFXAPI AfxOleCanExitApp() { return OleBase().objects == 0; }

void AFXAPI AfxOleSetUserCtrl(BOOL bUserCtrl) { OleBase().userCtrl = bUserCtrl; }
BOOL AFXAPI AfxOleGetUserCtrl() { return OleBase().userCtrl; }

// ---- COleStreamFile ---------------------------------------------------------------------------

namespace {
void OleStreamReport(CFileException* pError, SCODE sc, LPCTSTR name) {
  if (!pError) return;
  pError->m_cause = COleStreamFile::ScodeToCause(sc);
  // The raw code is kept as well, because ScodeToCause maps several codes to one cause.
  pError->m_lOsError = (LONG)sc;
  pError->m_strFileName = name ? name : "";
}
}  // namespace

// Takes over the caller's reference without AddRef. The member is nulled first because Attach
// looks at it for an old stream to release.
COleStreamFile::COleStreamFile(LPSTREAM lpStream) : m_lpStream(nullptr) { Attach(lpStream); }

COleStreamFile::~COleStreamFile() {
  if (m_lpStream) Close();
}

int PASCAL COleStreamFile::ScodeToCause(SCODE sc) {
  switch ((HRESULT)sc) {
    case S_OK:
      return CFileException::none;
    case STG_E_FILENOTFOUND:
      return CFileException::fileNotFound;
    case STG_E_PATHNOTFOUND:
    case STG_E_INVALIDNAME:
      return CFileException::badPath;
    case STG_E_TOOMANYOPENFILES:
      return CFileException::tooManyOpenFiles;
    case STG_E_ACCESSDENIED:
    case STG_E_REVERTED:
    case STG_E_FILEALREADYEXISTS:
      return CFileException::accessDenied;
    case STG_E_INVALIDHANDLE:
    case STG_E_INVALIDHEADER:
    case STG_E_DOCFILECORRUPT:
      return CFileException::invalidFile;
    case STG_E_SHAREVIOLATION:
      return CFileException::sharingViolation;
    case STG_E_LOCKVIOLATION:
      return CFileException::lockViolation;
    case STG_E_MEDIUMFULL:
      return CFileException::diskFull;
    case STG_E_INVALIDFUNCTION:
      return CFileException::badSeek;
    case STG_E_READFAULT:
    case STG_E_WRITEFAULT:
      return CFileException::hardIO;
    default:
      return CFileException::generic;
  }
}

void COleStreamFile::ThrowScode(SCODE sc) const {
  // A lack of memory is thrown as a memory exception, so handlers for file errors do not see it.
  if (sc == E_OUTOFMEMORY || sc == STG_E_INSUFFICIENTMEMORY) AfxThrowMemoryException();
  AfxThrowFileException(ScodeToCause(sc), (LONG)sc, m_strFileName);
}

void COleStreamFile::Attach(LPSTREAM lpStream) {
  // Attaching the same stream again must not release it, since that reference is still in use.
  if (m_lpStream && m_lpStream != lpStream) m_lpStream->Release();
  m_lpStream = lpStream;
  // No handle of the layer's files: CFile's own members never see the stream.
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
}

// The reference passes to the caller, who must release it; the destructor then has nothing to
// close.
LPSTREAM COleStreamFile::Detach() {
  LPSTREAM s = m_lpStream;
  m_lpStream = nullptr;
  m_hFile = hFileNull;
  return s;
}

BOOL COleStreamFile::CreateMemoryStream(CFileException* pError) {
  LPSTREAM s = nullptr;
  // TRUE ties the memory to the stream: it is freed with the last reference.
  HRESULT hr = ::CreateStreamOnHGlobal(nullptr, TRUE, &s);
  if (FAILED(hr)) {
    OleStreamReport(pError, hr, nullptr);
    return FALSE;
  }
  Attach(s);
  m_strFileName.Empty();
  return TRUE;
}

// Does the work of CreateStream and OpenStream. Attach is reached only on success, so after a
// failure the file still has its earlier stream and name.
BOOL COleStreamFile::OpenElement(LPSTORAGE lpStorage, LPCTSTR lpszStreamName, DWORD nOpenFlags, BOOL bCreate,
                                 CFileException* pError) {
  if (!lpStorage) {
    OleStreamReport(pError, STG_E_INVALIDPOINTER, lpszStreamName);
    return FALSE;
  }
  std::vector<OLECHAR> name = AfxOleWideText(lpszStreamName);
  // Removes the flags that concern only CFile, and modeCreate when opening an existing stream. The
  // other bits go to the storage unchanged and must carry their STGM meaning.
  DWORD mode = nOpenFlags & ~(DWORD)(typeText | typeBinary | modeNoInherit | modeNoTruncate | (bCreate ? 0 : modeCreate));
  LPSTREAM s = nullptr;
  HRESULT hr = bCreate ? lpStorage->CreateStream(name.data(), mode, 0, 0, &s)
                       : lpStorage->OpenStream(name.data(), nullptr, mode, 0, &s);
  if (FAILED(hr)) {
    OleStreamReport(pError, hr, lpszStreamName);
    return FALSE;
  }
  Attach(s);
  m_strFileName = lpszStreamName;
  return TRUE;
}

BOOL COleStreamFile::CreateStream(LPSTORAGE lpStorage, LPCTSTR lpszStreamName, DWORD nOpenFlags, CFileException* pError) {
  return OpenElement(lpStorage, lpszStreamName, nOpenFlags, TRUE, pError);
}

BOOL COleStreamFile::OpenStream(LPSTORAGE lpStorage, LPCTSTR lpszStreamName, DWORD nOpenFlags, CFileException* pError) {
  return OpenElement(lpStorage, lpszStreamName, nOpenFlags, FALSE, pError);
}

DWORD COleStreamFile::GetPosition() const {
  if (!m_lpStream) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  LARGE_INTEGER zero{};
  ULARGE_INTEGER pos{};
  // A move by 0 from the current place changes nothing and reports the position.
  HRESULT hr = m_lpStream->Seek(zero, STREAM_SEEK_CUR, &pos);
  if (FAILED(hr)) ThrowScode(hr);
  return (DWORD)pos.QuadPart;
}

LONG COleStreamFile::Seek(LONG lOff, UINT nFrom) {
  if (!m_lpStream) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  LARGE_INTEGER move;
  move.QuadPart = lOff;
  ULARGE_INTEGER pos{};
  // nFrom is passed on untranslated, so its values must equal STREAM_SEEK_SET, STREAM_SEEK_CUR and
  // STREAM_SEEK_END.
  HRESULT hr = m_lpStream->Seek(move, nFrom, &pos);
  if (FAILED(hr)) ThrowScode(hr);
  return (LONG)pos.QuadPart;
}

void COleStreamFile::SetLength(DWORD dwNewLen) {
  if (!m_lpStream) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  ULARGE_INTEGER size;
  size.QuadPart = dwNewLen;
  HRESULT hr = m_lpStream->SetSize(size);
  if (FAILED(hr)) ThrowScode(hr);
}

DWORD COleStreamFile::GetLength() const {
  if (!m_lpStream) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  STATSTG st{};
  // Without the name, Stat allocates no string that would have to be freed here.
  HRESULT hr = m_lpStream->Stat(&st, STATFLAG_NONAME);
  if (FAILED(hr)) ThrowScode(hr);
  return (DWORD)st.cbSize.QuadPart;
}

UINT COleStreamFile::Read(void* lpBuf, UINT nCount) {
  if (!m_lpStream) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  if (nCount == 0) return 0;
  ULONG got = 0;
  HRESULT hr = m_lpStream->Read(lpBuf, nCount, &got);
  if (FAILED(hr)) ThrowScode(hr);
  // May be less than nCount near the end of the stream; that is no error.
  return got;
}

void COleStreamFile::Write(const void* lpBuf, UINT nCount) {
  if (!m_lpStream) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  if (nCount == 0) return;
  ULONG wrote = 0;
  HRESULT hr = m_lpStream->Write(lpBuf, nCount, &wrote);
  if (FAILED(hr)) ThrowScode(hr);
  // A stream can report success and still take fewer bytes; this is treated as a full disk.
  if (wrote < nCount) AfxThrowFileException(CFileException::diskFull, (LONG)STG_E_MEDIUMFULL, m_strFileName);
}

void COleStreamFile::LockRange(DWORD dwPos, DWORD dwCount) {
  if (!m_lpStream) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  ULARGE_INTEGER off, cb;
  off.QuadPart = dwPos;
  cb.QuadPart = dwCount;
  HRESULT hr = m_lpStream->LockRegion(off, cb, LOCK_EXCLUSIVE);
  if (FAILED(hr)) ThrowScode(hr);
}

void COleStreamFile::UnlockRange(DWORD dwPos, DWORD dwCount) {
  if (!m_lpStream) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  ULARGE_INTEGER off, cb;
  off.QuadPart = dwPos;
  cb.QuadPart = dwCount;
  // The range and the lock type must be the same as in LockRange, or the stream refuses.
  HRESULT hr = m_lpStream->UnlockRegion(off, cb, LOCK_EXCLUSIVE);
  if (FAILED(hr)) ThrowScode(hr);
}

void COleStreamFile::Flush() {
  // Unlike reading or writing, flushing without a stream is no error.
  if (!m_lpStream) return;
  HRESULT hr = m_lpStream->Commit(STGC_DEFAULT);
  if (FAILED(hr)) ThrowScode(hr);
}

// May be called again: with no stream left it only clears the fields. The stream itself lives on
// while others hold references.
void COleStreamFile::Close() {
  if (m_lpStream) m_lpStream->Release();
  m_lpStream = nullptr;
  m_hFile = hFileNull;
  m_strFileName.Empty();
}

// Bytes already written are not taken back.
void COleStreamFile::Abort() { Close(); }

CFile* COleStreamFile::Duplicate() const {
  if (!m_lpStream) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  LPSTREAM clone = nullptr;
  // The clone shares the bytes but has its own position, which starts where this one stands.
  HRESULT hr = m_lpStream->Clone(&clone);
  if (FAILED(hr)) ThrowScode(hr);
  // The new file takes over the clone's only reference, and the caller owns the file.
  COleStreamFile* f = new COleStreamFile(clone);
  f->m_strFileName = m_strFileName;
  return f;
}
