// The exception classes, their texts and the CATCH block scope.
#include "appfw/exception.h"

#include <errno.h>
#include <string.h>

// Platform error numbers the layer does not name.
#ifndef ERROR_CRC
#define ERROR_CRC 23L
#endif
#ifndef ERROR_NETWORK_ACCESS_DENIED
#define ERROR_NETWORK_ACCESS_DENIED 65L
#endif
#ifndef ERROR_DRIVE_LOCKED
#define ERROR_DRIVE_LOCKED 108L
#endif

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CResourceException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

namespace {
// Built-in English texts, used by AfxStandardPrompt when the program's resources have no string
// for the id. The file and archive messages are looked up as a base id plus the cause, so a new
// cause needs an entry here as well.
struct ExceptionPromptText {
  UINT id;
  LPCTSTR text;
};
// %1 is the file's name (or an empty text when it is not known).
const ExceptionPromptText kExceptionPrompts[] = {
    {AFX_IDP_NO_ERROR_AVAILABLE, "No error message is available."},
    {AFX_IDP_FAILED_MEMORY_ALLOC, "Out of memory."},
    {AFX_IDP_INTERNAL_FAILURE, "Internal application error."},
    {AFX_IDP_COMMAND_FAILURE, "Command failed."},
    {AFX_IDS_MEMORY_EXCEPTION, "Out of memory."},
    {AFX_IDS_NOT_SUPPORTED_EXCEPTION, "An unsupported operation was attempted."},
    {AFX_IDS_RESOURCE_EXCEPTION, "A required resource was unavailable."},
    {AFX_IDP_FILE_NONE, "No error occurred."},
    {AFX_IDP_FILE_GENERIC, "An unknown error occurred while accessing %1."},
    {AFX_IDP_FILE_NOT_FOUND, "%1 was not found."},
    {AFX_IDP_FILE_BAD_PATH, "%1 contains an invalid path."},
    {AFX_IDP_FILE_TOO_MANY_OPEN, "%1 could not be opened because there are too many open files."},
    {AFX_IDP_FILE_ACCESS_DENIED, "Access to %1 was denied."},
    {AFX_IDP_FILE_INVALID_FILE, "An invalid file handle was associated with %1."},
    {AFX_IDP_FILE_REMOVE_CURRENT, "%1 could not be removed because it is the current directory."},
    {AFX_IDP_FILE_DIR_FULL, "%1 could not be created because the directory is full."},
    {AFX_IDP_FILE_BAD_SEEK, "Seek failed on %1"},
    {AFX_IDP_FILE_HARD_IO, "A hardware I/O error was reported while accessing %1."},
    {AFX_IDP_FILE_SHARING, "A sharing violation occurred while accessing %1."},
    {AFX_IDP_FILE_LOCKING, "A locking violation occurred while accessing %1."},
    {AFX_IDP_FILE_DISKFULL, "Disk full while accessing %1."},
    {AFX_IDP_FILE_EOF, "An attempt was made to access %1 past its end."},
    {AFX_IDP_ARCH_NONE, "No error occurred."},
    {AFX_IDP_ARCH_GENERIC, "An unknown error occurred while accessing %1."},
    {AFX_IDP_ARCH_READONLY, "An attempt was made to write to the reading %1."},
    {AFX_IDP_ARCH_ENDOFFILE, "An attempt was made to access %1 past its end."},
    {AFX_IDP_ARCH_WRITEONLY, "An attempt was made to read from the writing %1."},
    {AFX_IDP_ARCH_BADINDEX, "%1 has a bad format."},
    {AFX_IDP_ARCH_BADCLASS, "%1 contained an unexpected object."},
    {AFX_IDP_ARCH_BADSCHEMA, "%1 contains an incorrect schema."},
};

// Copies text to the caller's buffer, cut to fit.
BOOL ExceptionCopyText(const CString& text, LPTSTR lpszError, UINT nMaxError) {
  // FALSE tells the caller that there is no message to show. That is the result without a buffer
  // and also for an empty text, although the buffer is then still set to an empty string. A text
  // that was cut to fit counts as success.
  if (lpszError == nullptr || nMaxError == 0) {
    return FALSE;
  }
  lstrcpynA(lpszError, text, (int)nMaxError);
  return !text.IsEmpty();
}

BOOL ExceptionPromptWithName(UINT nID, const CString& name, LPTSTR lpszError, UINT nMaxError) {
  CString text;
  // The name takes the place of %1; an empty name just leaves a gap in the sentence.
  LPCTSTR args[1] = {name};
  AfxFormatStrings(text, AfxStandardPrompt(nID), args, 1);
  return ExceptionCopyText(text, lpszError, nMaxError);
}

// The default message box. The help id is not used.
int ExceptionPlatformBox(LPCTSTR lpszText, UINT nType, UINT) {
  // The caption is the program's name without folder and extension.
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  LPCTSTR base = path;
  for (LPCTSTR p = path; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  }
  CString caption(base);
  int dot = caption.ReverseFind('.');
  // "C:\apps\Note.exe" gives the caption "Note". Testing for more than 0 keeps a name that begins
  // with its only dot from becoming empty.
  if (dot > 0) caption = caption.Left(dot);
  return MessageBoxA(GetActiveWindow(), lpszText, caption, nType);
}

// Never null, because AfxSetMessageBoxProc puts the default back instead; AfxShowMessageBox can
// call it without a test. It is shared by all threads, unlike the scope chain below.
AFX_MESSAGEBOX_PROC g_exceptionBoxProc = &ExceptionPlatformBox;

// The innermost CATCH scope of this thread. The scopes form a stack linked through m_pOuter, and
// each thread has its own, since exceptions are handled on the thread that threw them.
thread_local CExceptionCatchScope* t_exceptionInnerScope = nullptr;
}  // namespace

// The program's resources come first, so an application can replace or translate any of the
// built-in texts. An id found in neither place gives an empty string, which callers such as
// ReportError test for.
CString AFXAPI AfxStandardPrompt(UINT nIDPrompt) {
  CString s;
  if (s.LoadString(nIDPrompt)) {
    return s;
  }
  for (const ExceptionPromptText& p : kExceptionPrompts) {
    if (p.id == nIDPrompt) {
      return CString(p.text);
    }
  }
  return s;
}

// Returns the previous procedure so that the caller can put it back later; null selects the
// default box.
AFX_MESSAGEBOX_PROC AfxSetMessageBoxProc(AFX_MESSAGEBOX_PROC pfn) {
  AFX_MESSAGEBOX_PROC old = g_exceptionBoxProc;
  g_exceptionBoxProc = pfn != nullptr ? pfn : &ExceptionPlatformBox;
  return old;
}

int AFXAPI AfxShowMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp) { return g_exceptionBoxProc(lpszText, nType, nIDHelp); }

// Pushes this scope on the thread's stack. m_pOuter takes the old head in the initialiser list,
// before the body overwrites it. Scopes must end in the reverse order of their creation, which
// local objects do by themselves.
CExceptionCatchScope::CExceptionCatchScope(CException* pException)
    : m_pException(pException), m_pOuter(t_exceptionInnerScope), m_bThrowOn(false) {
  t_exceptionInnerScope = this;
}

// Pops the scope and deletes its exception, unless the exception is being thrown on or an outer
// scope still holds the same object; in that case the outer scope deletes it.
CExceptionCatchScope::~CExceptionCatchScope() {
  // Must come before the checks below: Holds would otherwise find this very scope, and Delete,
  // which asks Holds too, would do nothing.
  t_exceptionInnerScope = m_pOuter;
  if (!m_bThrowOn && m_pException != nullptr && !Holds(m_pException)) {
    m_pException->Delete();
  }
}

// Looks through all open scopes of the current thread and compares addresses only, so it never
// reads the exception itself.
bool CExceptionCatchScope::Holds(CException* pException) {
  for (CExceptionCatchScope* s = t_exceptionInnerScope; s != nullptr; s = s->m_pOuter) {
    if (s->m_pException == pException) {
      return true;
    }
  }
  return false;
}

// Exceptions are normally created with new, so Delete frees them by default. One built this way on
// the stack, like the CFileException locals in CDocument, must never be given to Delete.
CException::CException() : m_bAutoDelete(TRUE) {}

// FALSE is for objects that Delete must leave alone, such as static ones.
CException::CException(BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete) {}

CException::~CException() = default;

// The way to dispose of a caught exception, in place of a plain delete. It frees the object only
// when no CATCH scope holds it and it was built to delete itself, so calling it inside a CATCH
// block does no harm.
void CException::Delete() {
  // Inside a CATCH block the block's end deletes the exception.
  if (CExceptionCatchScope::Holds(this)) {
    return;
  }
  if (m_bAutoDelete) {
    delete this;
  }
}

// The base class has no text: it clears both outputs and returns FALSE, which sends ReportError to
// its fallback prompt. Classes with a message of their own override this.
BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
  if (pnHelpContext != nullptr) *pnHelpContext = 0;
  if (lpszError != nullptr && nMaxError > 0) *lpszError = '\0';
  return FALSE;
}

// Shows the exception's own text if it has one, otherwise the prompt nMessageID. An id of 0, or
// one without any text, ends in the "no error message" prompt, so the box is not left blank for
// want of a known id. The result is the button chosen.
int CException::ReportError(UINT nType, UINT nMessageID) {
  TCHAR text[512];
  UINT help = 0;
  if (GetErrorMessage(text, sizeof text, &help)) {
    return AfxShowMessageBox(text, nType, help);
  }
  CString s = AfxStandardPrompt(nMessageID == 0 ? AFX_IDP_NO_ERROR_AVAILABLE : nMessageID);
  if (s.IsEmpty()) s = AfxStandardPrompt(AFX_IDP_NO_ERROR_AVAILABLE);
  return AfxShowMessageBox(s, nType, nMessageID);
}

CMemoryException::CMemoryException() = default;

BOOL CMemoryException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
  // The help context is the prompt's id plus 0x30000; the other classes here use the same offset.
  if (pnHelpContext != nullptr) *pnHelpContext = AFX_IDS_MEMORY_EXCEPTION + 0x30000;
  return ExceptionCopyText(AfxStandardPrompt(AFX_IDS_MEMORY_EXCEPTION), lpszError, nMaxError);
}

CNotSupportedException::CNotSupportedException() = default;

BOOL CNotSupportedException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
  if (pnHelpContext != nullptr) *pnHelpContext = AFX_IDS_NOT_SUPPORTED_EXCEPTION + 0x30000;
  return ExceptionCopyText(AfxStandardPrompt(AFX_IDS_NOT_SUPPORTED_EXCEPTION), lpszError, nMaxError);
}

CResourceException::CResourceException() = default;

BOOL CResourceException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
  if (pnHelpContext != nullptr) *pnHelpContext = AFX_IDS_RESOURCE_EXCEPTION + 0x30000;
  return ExceptionCopyText(AfxStandardPrompt(AFX_IDS_RESOURCE_EXCEPTION), lpszError, nMaxError);
}

// Has no message of its own. CDocument::ReportSaveLoadException stays silent for this type, so
// whoever throws it should already have told the user.
CUserException::CUserException() = default;

CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName) {}

// Folds the many system codes into the few causes that have a message. The mapping loses detail,
// so ThrowOsError keeps the original code in the exception as well. Codes not listed become
// generic.
int PASCAL CFileException::OsErrorToException(LONG lOsError) {
  switch (lOsError) {
    case NO_ERROR:
      return none;
    case ERROR_FILE_NOT_FOUND:
      return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
      return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
      return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
    // A file that already exists is reported as denied access, since there is no cause of its own
    // for it; EEXIST is treated the same way below.
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_INVALID_ACCESS:
      return accessDenied;
    case ERROR_INVALID_HANDLE:
      return invalidFile;
    case ERROR_CURRENT_DIRECTORY:
      return removeCurrentDir;
    case ERROR_CANNOT_MAKE:
      return directoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK:
      return badSeek;
    case ERROR_CRC:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
      return hardIO;
    case ERROR_SHARING_VIOLATION:
      return sharingViolation;
    case ERROR_LOCK_VIOLATION:
    case ERROR_DRIVE_LOCKED:
      return lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return diskFull;
    case ERROR_HANDLE_EOF:
      return endOfFile;
    default:
      return generic;
  }
}

// The counterpart of OsErrorToException for C runtime errors, with the same causes as results, so
// that both kinds of failure end in the same messages.
int PASCAL CFileException::ErrnoToException(int nErrno) {
  switch (nErrno) {
    case 0:
      return none;
    case ENOENT:
      return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
      return badPath;
    case EMFILE:
    case ENFILE:
      return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EEXIST:
    case EROFS:
      return accessDenied;
    case EBADF:
      return invalidFile;
    case ENOSPC:
      return diskFull;
    case EIO:
      return hardIO;
    case ESPIPE:
      return badSeek;
    default:
      return generic;
  }
}

// Exceptions are thrown as pointers to heap objects, so a handler must catch CException* or a
// derived pointer and finish with Delete.
void PASCAL CFileException::ThrowOsError(LONG lOsError, LPCTSTR lpszFileName) {
  throw new CFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

void PASCAL CFileException::ThrowErrno(int nErrno, LPCTSTR lpszFileName) {
  // m_lOsError holds the errno value here, not a system error code; code that reads it must know
  // which function threw.
  throw new CFileException(ErrnoToException(nErrno), nErrno, lpszFileName);
}

BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
  // The prompt id is computed from the cause, so the AFX_IDP_FILE_ ids must follow the order of
  // the cause values without gaps. A cause outside none to endOfFile would land on an unrelated id
  // and is treated as generic.
  int cause = m_cause < none || m_cause > endOfFile ? generic : m_cause;
  if (pnHelpContext != nullptr) *pnHelpContext = AFX_IDP_FILE_NONE + cause + 0x30000;
  return ExceptionPromptWithName(AFX_IDP_FILE_NONE + (UINT)cause, m_strFileName, lpszError, nMaxError);
}

CArchiveException::CArchiveException(int cause, LPCTSTR lpszArchiveName) : m_cause(cause), m_strFileName(lpszArchiveName) {}

BOOL CArchiveException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
  // The same scheme as for files, but with the archive ids and badSchema as the last valid cause.
  int cause = m_cause < none || m_cause > badSchema ? generic : m_cause;
  if (pnHelpContext != nullptr) *pnHelpContext = AFX_IDP_ARCH_NONE + cause + 0x30000;
  return ExceptionPromptWithName(AFX_IDP_ARCH_NONE + (UINT)cause, m_strFileName, lpszError, nMaxError);
}

void AFXAPI AfxThrowMemoryException() { throw new CMemoryException; }

void AFXAPI AfxThrowNotSupportedException() { throw new CNotSupportedException; }

void AFXAPI AfxThrowResourceException() { throw new CResourceException; }

void AFXAPI AfxThrowUserException() { throw new CUserException; }

// Takes a cause that is already known; ThrowOsError is the one to use when only the system code is
// at hand.
void AFXAPI AfxThrowFileException(int cause, LONG lOsError, LPCTSTR lpszFileName) {
  throw new CFileException(cause, lOsError, lpszFileName);
}

void AFXAPI AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName) {
  throw new CArchiveException(cause, lpszArchiveName);
}
