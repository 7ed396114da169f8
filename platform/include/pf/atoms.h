// Local and global atoms; global atoms are shared by every process of the user through the desktop service.
//
// Rules (local and global tables alike):
//  - Integer atoms: MAKEINTATOM(n) and "#n" (decimal digits only) with 1 <= n < 0xC000 are not stored;
//    adding or finding one answers n, deleting one does nothing, and its name is "#n". n = 0 or
//    n >= 0xC000 fails with ERROR_INVALID_PARAMETER.
//  - String atoms are numbered from 0xC000 up. Names are compared without case (Windows-1252) and keep
//    the spelling of the first add. Each add counts up, each delete counts down; the atom goes at zero.
//  - Names hold 1 to 255 characters: longer fails with ERROR_INVALID_PARAMETER, empty with
//    ERROR_INVALID_NAME. A find that matches nothing answers 0 with ERROR_FILE_NOT_FOUND.
//  - GetAtomNameA copies the name and answers its length without the terminating zero; a buffer too
//    small for it gets the first nSize-1 characters and the answer nSize-1. Unknown atoms fail with
//    ERROR_INVALID_HANDLE, atom 0 and a null buffer with ERROR_INVALID_PARAMETER, nSize 0 with
//    ERROR_INSUFFICIENT_BUFFER.
//  - DeleteAtom answers 0 on success and the atom itself when it is not in the table
//    (ERROR_INVALID_HANDLE).
//  - The global functions fail with ERROR_PIPE_NOT_CONNECTED when the desktop service cannot be
//    reached or started, and ERROR_ACCESS_DENIED when its folder or its peer is not the user's own.
#pragma once

#include "pf/types.h"

PF_BEGIN_C

PFAPI BOOL WINAPI InitAtomTable(DWORD nSize);
PFAPI ATOM WINAPI AddAtomA(LPCSTR lpString);
PFAPI ATOM WINAPI FindAtomA(LPCSTR lpString);
PFAPI UINT WINAPI GetAtomNameA(ATOM nAtom, LPSTR lpBuffer, int nSize);
PFAPI ATOM WINAPI DeleteAtom(ATOM nAtom);

PFAPI ATOM WINAPI GlobalAddAtomA(LPCSTR lpString);
PFAPI ATOM WINAPI GlobalFindAtomA(LPCSTR lpString);
PFAPI UINT WINAPI GlobalGetAtomNameA(ATOM nAtom, LPSTR lpBuffer, int nSize);
PFAPI ATOM WINAPI GlobalDeleteAtom(ATOM nAtom);

PF_END_C

#define AddAtom AddAtomA
#define FindAtom FindAtomA
#define GetAtomName GetAtomNameA
#define GlobalAddAtom GlobalAddAtomA
#define GlobalFindAtom GlobalFindAtomA
#define GlobalGetAtomName GlobalGetAtomNameA
