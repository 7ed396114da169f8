// Last-error value, closing and duplicating handles, and waiting on kernel objects.
#pragma once

#include "pf/types.h"
#include "pf/winerror.h"

// Handles, their access rights and waits share these constants. A wait answers a base plus the
// index of the object that ended it, so callers test ranges and subtract the base: WAIT_OBJECT_0 +
// 2 means the third handle.
#define INFINITE 0xFFFFFFFF
#define STATUS_WAIT_0 ((DWORD)0x00000000L)
#define STATUS_ABANDONED_WAIT_0 ((DWORD)0x00000080L)
#define STATUS_TIMEOUT ((DWORD)0x00000102L)
#define STATUS_PENDING ((DWORD)0x00000103L)
#define WAIT_OBJECT_0 (STATUS_WAIT_0 + 0)
#define WAIT_ABANDONED (STATUS_ABANDONED_WAIT_0 + 0)
#define WAIT_ABANDONED_0 (STATUS_ABANDONED_WAIT_0 + 0)
#define WAIT_TIMEOUT 258L
#define WAIT_FAILED ((DWORD)0xFFFFFFFF)
#define WAIT_IO_COMPLETION 0x000000C0L
// At 64 handles the answers stay apart: index 63 gives 0x3F when signalled and 0xBF when
// abandoned, just below WAIT_IO_COMPLETION at 0xC0.
#define MAXIMUM_WAIT_OBJECTS 64
// The value is 259, so a thread or process that exits with code 259 looks as if it were still
// running.
#define STILL_ACTIVE STATUS_PENDING

#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002
#define HANDLE_FLAG_INHERIT 0x00000001
#define HANDLE_FLAG_PROTECT_FROM_CLOSE 0x00000002

#define SYNCHRONIZE 0x00100000L
#define STANDARD_RIGHTS_REQUIRED 0x000F0000L
// Includes SYNCHRONIZE: 0x000F0000 | 0x00100000 = 0x001F0000.
#define STANDARD_RIGHTS_ALL 0x001F0000L
#define DELETE 0x00010000L
#define READ_CONTROL 0x00020000L
#define GENERIC_READ 0x80000000L
#define GENERIC_WRITE 0x40000000L
#define GENERIC_EXECUTE 0x20000000L
#define GENERIC_ALL 0x10000000L

PF_BEGIN_C

PFAPI DWORD WINAPI GetLastError(void);
PFAPI void WINAPI SetLastError(DWORD dwErrCode);
PFAPI BOOL WINAPI CloseHandle(HANDLE hObject);
PFAPI BOOL WINAPI DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                                  LPHANDLE lpTargetHandle, DWORD dwDesiredAccess, BOOL bInheritHandle,
                                  DWORD dwOptions);
PFAPI BOOL WINAPI GetHandleInformation(HANDLE hObject, LPDWORD lpdwFlags);
// Flags change only where dwMask has their bit: mask HANDLE_FLAG_INHERIT with dwFlags 0 stops
// inheritance and leaves close protection as it was.
PFAPI BOOL WINAPI SetHandleInformation(HANDLE hObject, DWORD dwMask, DWORD dwFlags);
PFAPI DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
PFAPI DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds);
PFAPI DWORD WINAPI GetCurrentThreadId(void);
PFAPI DWORD WINAPI GetCurrentProcessId(void);
PFAPI HANDLE WINAPI GetCurrentProcess(void);
PFAPI HANDLE WINAPI GetCurrentThread(void);

PF_END_C
