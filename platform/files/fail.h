// How the file and C runtime functions of this library report a failure: the Windows functions set
// the thread's last error and answer FALSE; the C runtime functions set errno and answer -1.
#pragma once

#include <cerrno>

#include <windows.h>

namespace pf::files {

inline BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

inline int SetErrno(int e) {
  errno = e;
  return -1;
}

}  // namespace pf::files
