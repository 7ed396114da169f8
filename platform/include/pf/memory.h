// Global, local and heap memory, pointer probes and the memory-block macros.
//
// Global and local memory are one allocator, as on the 32-bit platform: a handle from LocalAlloc may
// be given to GlobalFree and the other way round. A fixed block's handle is its address; a moveable
// block's handle is a 32-bit value that is never a valid address (it lies in address space the layer
// keeps reserved and inaccessible), so handles and pointers can always be told apart. All of it may be
// used from any thread.
#pragma once

#include <string.h>

#include "pf/types.h"


#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_NOT_BANKED 0x1000
#define GMEM_LOWER GMEM_NOT_BANKED
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GMEM_NOTIFY 0x4000
#define GMEM_VALID_FLAGS 0x7F72
#define GMEM_INVALID_HANDLE 0x8000
#define GMEM_DISCARDED 0x4000
#define GMEM_LOCKCOUNT 0x00FF
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_NOCOMPACT 0x0010
#define LMEM_NODISCARD 0x0020
#define LMEM_ZEROINIT 0x0040
#define LMEM_MODIFY 0x0080
#define LMEM_DISCARDABLE 0x0F00
#define LMEM_VALID_FLAGS 0x0F72
#define LMEM_INVALID_HANDLE 0x8000
#define LMEM_DISCARDED 0x4000
#define LMEM_LOCKCOUNT 0x00FF
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define NONZEROLHND (LMEM_MOVEABLE)
#define NONZEROLPTR (LMEM_FIXED)

#define HEAP_NO_SERIALIZE 0x00000001
#define HEAP_GROWABLE 0x00000002
#define HEAP_GENERATE_EXCEPTIONS 0x00000004
#define HEAP_ZERO_MEMORY 0x00000008
#define HEAP_REALLOC_IN_PLACE_ONLY 0x00000010
#define HEAP_CREATE_ENABLE_EXECUTE 0x00040000

// Address space: reserved ranges, pages committed (zero-filled at first touch) and given back.
#define MEM_COMMIT 0x00001000
#define MEM_RESERVE 0x00002000
#define MEM_DECOMMIT 0x00004000
#define MEM_RELEASE 0x00008000
#define PAGE_NOACCESS 0x01
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04

typedef struct _MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  SIZE_T dwTotalPhys;
  SIZE_T dwAvailPhys;
  SIZE_T dwTotalPageFile;
  SIZE_T dwAvailPageFile;
  SIZE_T dwTotalVirtual;
  SIZE_T dwAvailVirtual;
} MEMORYSTATUS, *LPMEMORYSTATUS;

// Discarding is a reallocation to zero bytes, as the platform defines it.
#define GlobalDiscard(h) GlobalReAlloc((h), 0, GMEM_MOVEABLE)
#define LocalDiscard(h) LocalReAlloc((h), 0, LMEM_MOVEABLE)

#define RtlCopyMemory(dst, src, n) memcpy((dst), (src), (n))
#define RtlMoveMemory(dst, src, n) memmove((dst), (src), (n))
#define RtlFillMemory(dst, n, fill) memset((dst), (fill), (n))
#define RtlZeroMemory(dst, n) memset((dst), 0, (n))
#define CopyMemory RtlCopyMemory
#define MoveMemory RtlMoveMemory
#define FillMemory RtlFillMemory
#define ZeroMemory RtlZeroMemory

PF_BEGIN_C

PFAPI HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
PFAPI HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
PFAPI HGLOBAL WINAPI GlobalFree(HGLOBAL hMem);
PFAPI LPVOID WINAPI GlobalLock(HGLOBAL hMem);
PFAPI BOOL WINAPI GlobalUnlock(HGLOBAL hMem);
PFAPI SIZE_T WINAPI GlobalSize(HGLOBAL hMem);
PFAPI UINT WINAPI GlobalFlags(HGLOBAL hMem);
PFAPI HGLOBAL WINAPI GlobalHandle(LPCVOID pMem);
PFAPI SIZE_T WINAPI GlobalCompact(DWORD dwMinFree);
PFAPI void WINAPI GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer);

PFAPI HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes);
PFAPI HLOCAL WINAPI LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags);
PFAPI HLOCAL WINAPI LocalFree(HLOCAL hMem);
PFAPI LPVOID WINAPI LocalLock(HLOCAL hMem);
PFAPI BOOL WINAPI LocalUnlock(HLOCAL hMem);
PFAPI SIZE_T WINAPI LocalSize(HLOCAL hMem);
PFAPI UINT WINAPI LocalFlags(HLOCAL hMem);
PFAPI HLOCAL WINAPI LocalHandle(LPCVOID pMem);
PFAPI SIZE_T WINAPI LocalCompact(UINT uMinFree);

PFAPI HANDLE WINAPI HeapCreate(DWORD flOptions, SIZE_T dwInitialSize, SIZE_T dwMaximumSize);
PFAPI BOOL WINAPI HeapDestroy(HANDLE hHeap);
PFAPI HANDLE WINAPI GetProcessHeap(void);
PFAPI LPVOID WINAPI HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes);
PFAPI LPVOID WINAPI HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes);
PFAPI BOOL WINAPI HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem);
PFAPI SIZE_T WINAPI HeapSize(HANDLE hHeap, DWORD dwFlags, LPCVOID lpMem);
PFAPI BOOL WINAPI HeapValidate(HANDLE hHeap, DWORD dwFlags, LPCVOID lpMem);

// A reservation is made whole (MEM_RESERVE, optionally with MEM_COMMIT) and released whole
// (MEM_RELEASE with size 0 at its base); committing and decommitting work on the pages of a range
// inside one reservation. A decommitted page reads as zeros when committed again.
PFAPI LPVOID WINAPI VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect);
PFAPI BOOL WINAPI VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType);

PFAPI BOOL WINAPI IsBadReadPtr(const void* lp, UINT_PTR ucb);
PFAPI BOOL WINAPI IsBadWritePtr(LPVOID lp, UINT_PTR ucb);
PFAPI BOOL WINAPI IsBadStringPtrA(LPCSTR lpsz, UINT_PTR ucchMax);
PFAPI BOOL WINAPI IsBadCodePtr(FARPROC lpfn);

PF_END_C

#define IsBadStringPtr IsBadStringPtrA
