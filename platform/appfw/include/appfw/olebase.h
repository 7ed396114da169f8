// The library's component support below documents: starting the component runtime, the count of
// objects that keep the application alive, the exception of component calls, and a file over a
// stream.
#pragma once

#include <pf/com.h>

#include "appfw/exception.h"
#include "appfw/file.h"

// The failure code of a component call (the same type as HRESULT; declaring it again is harmless).
typedef HRESULT SCODE;

// Thrown by the library's component operations: m_sc is the failure code of the call.
class APPFW_API COleException : public CException {
  DECLARE_DYNAMIC(COleException)
public:
  explicit COleException(SCODE sc = E_UNEXPECTED);
  // The failure code an exception stands for: a COleException's own, E_OUTOFMEMORY for a memory
  // exception, E_NOTIMPL for an unsupported operation, E_UNEXPECTED otherwise.
  static SCODE PASCAL Process(const CException* pAnyException);
  BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;
  SCODE m_sc;
};
[[noreturn]] APPFW_API void AFXAPI AfxThrowOleException(SCODE sc);

// Starts the component runtime for the application's thread (OleInitialize); FALSE when it
// cannot start. The runtime is ended when the application's module ends it (AfxOleTerm).
APPFW_API BOOL AFXAPI AfxOleInit();
APPFW_API void AFXAPI AfxOleTerm();

// The count of component objects and locks the module's application lives for. Each object a
// server hands out locks the application while it exists; AfxOleCanExitApp answers whether
// nothing holds it. In the static form the count is the module's, in the shared form the
// process's.
APPFW_API void AFXAPI AfxOleLockApp();
APPFW_API void AFXAPI AfxOleUnlockApp();
APPFW_API BOOL AFXAPI AfxOleCanExitApp();
// Whether the user started the application (TRUE) or a container did for its objects.
APPFW_API void AFXAPI AfxOleSetUserCtrl(BOOL bUserCtrl);
APPFW_API BOOL AFXAPI AfxOleGetUserCtrl();

// A CFile over a stream. The file owns the stream it is given or opens (Attach, the constructor,
// CreateMemoryStream, CreateStream, OpenStream) and releases it on Close; Detach hands it back
// without releasing it. Failures of the stream throw CFileException with the cause of the failure
// code (m_lOsError is the code itself).
class APPFW_API COleStreamFile : public CFile {
  DECLARE_DYNAMIC(COleStreamFile)
public:
  explicit COleStreamFile(LPSTREAM lpStream = nullptr);
  ~COleStreamFile() override;

  void Attach(LPSTREAM lpStream);
  LPSTREAM Detach();
  LPSTREAM GetStream() const { return m_lpStream; }

  // A new stream on global memory. FALSE (the cause in *pError) when it cannot be made.
  BOOL CreateMemoryStream(CFileException* pError = nullptr);
  // A stream `lpszStreamName` of the storage, made or opened (nOpenFlags: CFile's mode and share
  // flags, which are the storage's STGM_* values; modeCreate replaces one of the name).
  BOOL CreateStream(LPSTORAGE lpStorage, LPCTSTR lpszStreamName, DWORD nOpenFlags = modeReadWrite | shareExclusive | modeCreate,
                    CFileException* pError = nullptr);
  BOOL OpenStream(LPSTORAGE lpStorage, LPCTSTR lpszStreamName, DWORD nOpenFlags = modeReadWrite | shareExclusive,
                  CFileException* pError = nullptr);

  DWORD GetPosition() const override;
  LONG Seek(LONG lOff, UINT nFrom) override;
  void SetLength(DWORD dwNewLen) override;
  DWORD GetLength() const override;
  UINT Read(void* lpBuf, UINT nCount) override;
  void Write(const void* lpBuf, UINT nCount) override;
  void LockRange(DWORD dwPos, DWORD dwCount) override;
  void UnlockRange(DWORD dwPos, DWORD dwCount) override;
  void Abort() override;
  void Flush() override;
  void Close() override;
  // Another file on a clone of the stream (its own position); throws when the stream cannot be
  // cloned.
  CFile* Duplicate() const override;

  // The cause of CFileException for a stream's failure code.
  static int PASCAL ScodeToCause(SCODE sc);

protected:
  LPSTREAM m_lpStream;
  [[noreturn]] void ThrowScode(SCODE sc) const;
  BOOL OpenElement(LPSTORAGE lpStorage, LPCTSTR lpszStreamName, DWORD nOpenFlags, BOOL bCreate, CFileException* pError);
};
