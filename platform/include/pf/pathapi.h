// Full path names and current directories on Windows paths.
#pragma once

#include "pf/types.h"

// These calls fill a caller's buffer whose size is passed beside it, while SetCurrentDirectoryA
// changes the process-wide state that GetCurrentDirectoryA reads and relative names depend on.
PF_BEGIN_C

PFAPI DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart);
PFAPI DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
PFAPI BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName);
PFAPI DWORD WINAPI GetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer);
PFAPI DWORD WINAPI GetLongPathNameA(LPCSTR lpszShortPath, LPSTR lpszLongPath, DWORD cchBuffer);

PF_END_C
