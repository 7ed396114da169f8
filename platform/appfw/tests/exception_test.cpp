// Exceptions: thrown as heap objects, caught by kind, deleted by the catcher; causes and texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appfw/exception.h"

namespace {

// Counts live instances so the tests see which exceptions were deleted.
int g_excTestLive = 0;
// The destructor overrides a virtual one, so the count also drops when the object is deleted
// through a CException pointer.
class CExcTestCounted : public CException {
public:
  CExcTestCounted() { ++g_excTestLive; }
  ~CExcTestCounted() override { --g_excTestLive; }
};

TEST(ExceptionTest, CatchMacrosDeleteUnlessThrownOn) {
  // The counter is global, so it starts from zero here in case the test runs more than once in a
  // process.
  g_excTestLive = 0;
  bool caught = false;
  TRY { throw new CExcTestCounted; }
  // Matches because a thrown pointer to a derived class converts to a pointer to its public base.
  CATCH(CException, e) {
    caught = true;
    EXPECT_EQ(g_excTestLive, 1);
    e->Delete();  // harmless inside the block: its end deletes
    EXPECT_EQ(g_excTestLive, 1);
  }
  END_CATCH
  EXPECT_TRUE(caught);
  // The macros' closing code did the deletion, so the count goes from 1 to 0 without help from the
  // test.
  EXPECT_EQ(g_excTestLive, 0);

  // Thrown on from an inner block, the same object reaches the outer one.
  CException* seen = nullptr;
  // A plain try and catch on the outside: unlike the macros it deletes nothing by itself, so its
  // handler must call Delete().
  try {
    TRY { throw new CExcTestCounted; }
    CATCH(CExcTestCounted, e) {
      seen = e;
      // Leaves the inner block with the exception still alive. If the block deleted it here, the
      // outer handler would get a dangling pointer and a count of 0.
      THROW_LAST();
    }
    END_CATCH
  } catch (CException* e) {
    EXPECT_EQ(e, seen);
    EXPECT_EQ(g_excTestLive, 1);
    e->Delete();
  }
  EXPECT_EQ(g_excTestLive, 0);
}

TEST(ExceptionTest, KindsAreCaughtByTheirClass) {
  struct Case {
    // Lambdas without captures convert to plain function pointers, which lets the table hold them.
    void (*thrower)();
    CRuntimeClass* cls;
  } cases[] = {
      {[] { AfxThrowMemoryException(); }, RUNTIME_CLASS(CMemoryException)},
      {[] { AfxThrowNotSupportedException(); }, RUNTIME_CLASS(CNotSupportedException)},
      {[] { AfxThrowResourceException(); }, RUNTIME_CLASS(CResourceException)},
      {[] { AfxThrowUserException(); }, RUNTIME_CLASS(CUserException)},
      {[] { AfxThrowFileException(CFileException::diskFull, 112, "C:\\a.txt"); }, RUNTIME_CLASS(CFileException)},
      {[] { AfxThrowArchiveException(CArchiveException::badSchema, "C:\\b.dat"); }, RUNTIME_CLASS(CArchiveException)},
  };
  for (const Case& c : cases) {
    // Stays null if the thrower returns normally, so the comparison after the block fails in that
    // case too.
    CRuntimeClass* got = nullptr;
    TRY { c.thrower(); }
    // The specific class comes before the catch-all, which would take file exceptions as well. The
    // other five kinds fall through to it.
    CATCH(CFileException, e) {
      EXPECT_EQ(e->m_cause, CFileException::diskFull);
      EXPECT_EQ(e->m_lOsError, 112);
      EXPECT_STREQ(e->m_strFileName, "C:\\a.txt");
      // Taken inside the block because the exception is gone after it; the class record it points
      // to outlives the object.
      got = e->GetRuntimeClass();
    }
    AND_CATCH_ALL(e) {
      EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CException)));
      got = e->GetRuntimeClass();
    }
    END_CATCH_ALL
    EXPECT_EQ(got, c.cls) << c.cls->m_lpszClassName;
  }
}

TEST(ExceptionTest, OsErrorsMapToCauses) {
  struct Case {
    LONG error;
    int cause;
  } cases[] = {
      {ERROR_SUCCESS, CFileException::none},
      {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
      {ERROR_PATH_NOT_FOUND, CFileException::badPath},
      {ERROR_INVALID_NAME, CFileException::badPath},
      {ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles},
      {ERROR_ACCESS_DENIED, CFileException::accessDenied},
      {ERROR_INVALID_HANDLE, CFileException::invalidFile},
      {ERROR_CURRENT_DIRECTORY, CFileException::removeCurrentDir},
      {ERROR_NEGATIVE_SEEK, CFileException::badSeek},
      {ERROR_WRITE_FAULT, CFileException::hardIO},
      {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
      {ERROR_LOCK_VIOLATION, CFileException::lockViolation},
      {ERROR_DISK_FULL, CFileException::diskFull},
      {ERROR_HANDLE_EOF, CFileException::endOfFile},
      {ERROR_INVALID_PARAMETER, CFileException::generic},
  };
  // The mapping is not one to one: a missing path and an invalid name both give badPath.
  for (const Case& c : cases) {
    EXPECT_EQ(CFileException::OsErrorToException(c.error), c.cause) << c.error;
  }
  try {
    CFileException::ThrowOsError(ERROR_FILE_NOT_FOUND, "C:\\gone.txt");
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
    // The original system code is kept beside the cause derived from it.
    EXPECT_EQ(e->m_lOsError, ERROR_FILE_NOT_FOUND);
    e->Delete();
  }
}

TEST(ExceptionTest, MessagesNameTheFile) {
  struct Case {
    CException* e;
    const char* text;
  } cases[] = {
      {new CFileException(CFileException::fileNotFound, 2, "C:\\x.txt"), "C:\\x.txt was not found."},
      {new CFileException(CFileException::accessDenied, 5, "C:\\y"), "Access to C:\\y was denied."},
      {new CFileException(CFileException::endOfFile, 38, "f"), "An attempt was made to access f past its end."},
      {new CArchiveException(CArchiveException::badSchema, "doc.dat"), "doc.dat contains an incorrect schema."},
      {new CArchiveException(CArchiveException::badClass, "doc.dat"), "doc.dat contained an unexpected object."},
      {new CMemoryException, "Out of memory."},
      {new CNotSupportedException, "An unsupported operation was attempted."},
      {new CResourceException, "A required resource was unavailable."},
  };
  // The table owns its exceptions, so each is deleted once its text has been compared.
  for (const Case& c : cases) {
    TCHAR text[256];
    EXPECT_TRUE(c.e->GetErrorMessage(text, sizeof text));
    EXPECT_STREQ(text, c.text);
    c.e->Delete();
  }
  // Cut to the caller's buffer, always terminated.
  CFileException cut(CFileException::fileNotFound, 2, "C:\\x.txt");
  // This one lives on the stack, so Delete() must not free it.
  cut.m_bAutoDelete = FALSE;
  TCHAR small[6];
  cut.GetErrorMessage(small, sizeof small);
  // Six characters hold five of the text, "C:\x.", and the terminator.
  EXPECT_STREQ(small, "C:\\x.");
}

// At namespace scope because the message box hook is a lambda without captures and can't reach a
// local.
std::vector<std::string> g_excTestBoxes;

TEST(ExceptionTest, ReportErrorShowsTheTextOrTheFallback) {
  // Stands in for the real box, so nothing waits for a user. Each call is logged as text, a bar
  // and the type number, and the IDOK returned here is what ReportError hands back.
  AFX_MESSAGEBOX_PROC old = AfxSetMessageBoxProc([](LPCTSTR text, UINT type, UINT) -> int {
    g_excTestBoxes.push_back(std::string(text) + "|" + std::to_string(type));
    return IDOK;
  });
  g_excTestBoxes.clear();
  CFileException* fe = new CFileException(CFileException::diskFull, 112, "D:\\out.bin");
  EXPECT_EQ(fe->ReportError(MB_ICONEXCLAMATION), IDOK);
  fe->Delete();
  CException* plain = new CUserException;
  // A user exception brings no text of its own, so the given fallback id supplies it; the call
  // without arguments uses the general fallback.
  plain->ReportError(MB_OK, AFX_IDP_COMMAND_FAILURE);
  plain->ReportError();
  plain->Delete();
  // Put back before the ASSERT, which returns from the test on failure and would otherwise leave
  // the hook installed for later tests.
  AfxSetMessageBoxProc(old);
  ASSERT_EQ(g_excTestBoxes.size(), 3u);
  EXPECT_EQ(g_excTestBoxes[0], "Disk full while accessing D:\\out.bin.|" + std::to_string(MB_ICONEXCLAMATION));
  EXPECT_EQ(g_excTestBoxes[1], "Command failed.|0");
  EXPECT_EQ(g_excTestBoxes[2], "No error message is available.|0");
}

}  // namespace
