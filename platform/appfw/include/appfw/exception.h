// Exceptions of the class library. They are thrown as pointers to objects on the heap
// (throw new CFileException(...), or the AfxThrow... functions) and caught as pointers; the
// catcher ends an exception with Delete(). The TRY / CATCH / END_CATCH macros are try and catch
// blocks that delete the caught exception at the end of the block unless it is thrown on with
// THROW_LAST(); calling Delete() inside such a block is harmless.
#pragma once

#include "appfw/config.h"
#include "appfw/object.h"
#include "appfw/stdids.h"
#include "appfw/string.h"

class APPFW_API CException : public CObject {
  DECLARE_DYNAMIC(CException)
public:
  CException();
  explicit CException(BOOL bAutoDelete);
  ~CException() override;

  // Ends the exception: deletes it when it was made on the heap (m_bAutoDelete).
  void Delete();

  // The text for the user, with the help context when there is one. FALSE when there is no text.
  virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr);
  // Shows the text in a message box (nMessageID's string when the exception has none) and
  // returns the box's answer.
  virtual int ReportError(UINT nType = MB_OK, UINT nMessageID = 0);

  BOOL m_bAutoDelete;
};

class APPFW_API CMemoryException : public CException {
  DECLARE_DYNAMIC(CMemoryException)
public:
  CMemoryException();
  BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;
};

class APPFW_API CNotSupportedException : public CException {
  DECLARE_DYNAMIC(CNotSupportedException)
public:
  CNotSupportedException();
  BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;
};

class APPFW_API CResourceException : public CException {
  DECLARE_DYNAMIC(CResourceException)
public:
  CResourceException();
  BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;
};

// Thrown after the user was told of a problem: handlers stop the operation and show nothing more.
class APPFW_API CUserException : public CException {
  DECLARE_DYNAMIC(CUserException)
public:
  CUserException();
};

class APPFW_API CFileException : public CException {
  DECLARE_DYNAMIC(CFileException)
public:
  enum {
    none,
    generic,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile
  };

  explicit CFileException(int cause = CFileException::none, LONG lOsError = -1, LPCTSTR lpszArchiveName = nullptr);

  // The cause for a platform error number (GetLastError) or a C library errno value.
  static int PASCAL OsErrorToException(LONG lOsError);
  static int PASCAL ErrnoToException(int nErrno);
  [[noreturn]] static void PASCAL ThrowOsError(LONG lOsError, LPCTSTR lpszFileName = nullptr);
  [[noreturn]] static void PASCAL ThrowErrno(int nErrno, LPCTSTR lpszFileName = nullptr);

  BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;

  int m_cause;
  LONG m_lOsError;
  CString m_strFileName;
};

class APPFW_API CArchiveException : public CException {
  DECLARE_DYNAMIC(CArchiveException)
public:
  enum { none, generic, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };

  explicit CArchiveException(int cause = CArchiveException::none, LPCTSTR lpszArchiveName = nullptr);

  BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;

  int m_cause;
  CString m_strFileName;
};

[[noreturn]] APPFW_API void AFXAPI AfxThrowMemoryException();
[[noreturn]] APPFW_API void AFXAPI AfxThrowNotSupportedException();
[[noreturn]] APPFW_API void AFXAPI AfxThrowResourceException();
[[noreturn]] APPFW_API void AFXAPI AfxThrowUserException();
[[noreturn]] APPFW_API void AFXAPI AfxThrowFileException(int cause, LONG lOsError = -1, LPCTSTR lpszFileName = nullptr);
[[noreturn]] APPFW_API void AFXAPI AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName = nullptr);

// The message box the library's error reports use. The application object installs its own
// (with the application's title and message filter); until then the platform's message box is
// shown with the program's name as the caption. Returns the previous function.
typedef int (*AFX_MESSAGEBOX_PROC)(LPCTSTR lpszText, UINT nType, UINT nIDHelp);
APPFW_API AFX_MESSAGEBOX_PROC AfxSetMessageBoxProc(AFX_MESSAGEBOX_PROC pfn);
APPFW_API int AFXAPI AfxShowMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);

// The string ids of the prompts (AFX_IDP_FILE_NONE + cause, ...) are in appfw/stdids.h.

// The text of a standard prompt: the string resource when a module has it, else the built-in
// text. Empty for an id the library does not know.
APPFW_API CString AFXAPI AfxStandardPrompt(UINT nIDPrompt);

// The scope of a CATCH block: deletes the caught exception when the block ends, unless the block
// threw it on. Internal to the macros below.
class APPFW_API CExceptionCatchScope {
public:
  explicit CExceptionCatchScope(CException* pException);
  ~CExceptionCatchScope();
  void ThrowOn() { m_bThrowOn = true; }
  // TRUE when the exception is held by an active CATCH block (Delete() then waits for its end).
  static bool Holds(CException* pException);

  CException* m_pException;
  CExceptionCatchScope* m_pOuter;
  bool m_bThrowOn;

  CExceptionCatchScope(const CExceptionCatchScope&) = delete;
  void operator=(const CExceptionCatchScope&) = delete;
};

#define TRY try {
#define CATCH(class_name, e) \
  }                          \
  catch (class_name * e) {   \
    CExceptionCatchScope _afxCatchScope(e);
#define AND_CATCH(class_name, e) CATCH(class_name, e)
#define END_CATCH }
#define CATCH_ALL(e) CATCH(CException, e)
#define AND_CATCH_ALL(e) CATCH(CException, e)
#define END_CATCH_ALL }
#define THROW(e) throw e
#define THROW_LAST()         \
  do {                       \
    _afxCatchScope.ThrowOn(); \
    throw;                   \
  } while (0)
