// The process environment, seen the same through the layer and through getenv.
// Names compare without regard to case (an exact match is preferred); texts are Windows-1252 here
// and UTF-8 in the host environment.
#pragma once

#include "pf/types.h"

PF_BEGIN_C

PFAPI DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize);
PFAPI BOOL WINAPI SetEnvironmentVariableA(LPCSTR lpName, LPCSTR lpValue);
PFAPI LPCH WINAPI GetEnvironmentStringsA(void);
PFAPI LPCH WINAPI GetEnvironmentStrings(void);
PFAPI BOOL WINAPI FreeEnvironmentStringsA(LPCH penv);
PFAPI DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize);
// The C runtime's form: "NAME=value" sets, "NAME=" removes; 0 on success, -1 on a malformed text.
PFAPI int __cdecl _putenv(const char* envstring);

PF_END_C

#define GetEnvironmentVariable GetEnvironmentVariableA
#define SetEnvironmentVariable SetEnvironmentVariableA
#define FreeEnvironmentStrings FreeEnvironmentStringsA
#define ExpandEnvironmentStrings ExpandEnvironmentStringsA
