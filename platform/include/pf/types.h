// Integer, text and handle types of the platform, with the common macros and small records.
// Handles are 32-bit values carried in pointer-wide opaque types; WPARAM, LPARAM and LRESULT are
// pointer-wide so that messages may carry pointers inside one process.
#pragma once

#ifndef RC_INVOKED
#include <stddef.h>
#include <stdint.h>
#endif
#include "pf/export.h"

// Gives the platform's integer, text, handle and record types fixed sizes, whatever the host's own
// long or wchar_t may be. DWORD and LONG stay 32 bits wide, while the _PTR types and the message
// parameters built on them grow with the pointer. The packing macros join and split words for
// those parameters and for language identifiers, and the records at the end hold times, 64-bit
// numbers, points and rectangles.
typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int INT;
typedef unsigned int UINT;
typedef short SHORT;
typedef unsigned short USHORT;
typedef char CHAR;
typedef unsigned char UCHAR;
// Always 16 bits. On a host whose wchar_t is 32 bits wide, an L"..." literal is not a WCHAR string
// and cannot be passed as LPCWSTR.
typedef uint16_t WCHAR;
typedef float FLOAT;
typedef void VOID;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
#if !defined(PF_TARGET_PROGRAM)
// The platform's compilers know these words; the host's does not.
typedef int64_t __int64;
typedef int32_t __int32;
typedef int16_t __int16;
typedef int8_t __int8;
#endif
typedef uint64_t DWORD64;
typedef uint32_t DWORD32;
typedef int32_t INT32;
typedef uint32_t UINT32;
typedef int64_t INT64;
typedef uint64_t UINT64;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
typedef intptr_t SSIZE_T;
// One byte, whereas BOOL is an int, so a BOOLEAN's address must not be passed as LPBOOL: the
// callee would write past it.
typedef BYTE BOOLEAN;
typedef WORD ATOM;
typedef DWORD COLORREF;
typedef DWORD LCID;
typedef WORD LANGID;
typedef LONG HRESULT;
typedef DWORD ACCESS_MASK;
typedef ACCESS_MASK REGSAM;

typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

typedef BOOL* PBOOL;
typedef BOOL* LPBOOL;
typedef BYTE* PBYTE;
typedef BYTE* LPBYTE;
typedef int* PINT;
typedef int* LPINT;
typedef WORD* PWORD;
typedef WORD* LPWORD;
typedef LONG* PLONG;
typedef LONG* LPLONG;
typedef DWORD* PDWORD;
typedef DWORD* LPDWORD;
typedef UINT* PUINT;
typedef UINT* LPUINT;
typedef ULONG* PULONG;
typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef SIZE_T* PSIZE_T;
typedef LONG_PTR* PLONG_PTR;
typedef ULONG_PTR* PULONG_PTR;
typedef DWORD_PTR* PDWORD_PTR;
typedef LONGLONG* PLONGLONG;
typedef ULONGLONG* PULONGLONG;

typedef CHAR* PCHAR;
typedef CHAR* LPCH;
typedef CHAR* PSTR;
typedef CHAR* LPSTR;
typedef const CHAR* PCSTR;
typedef const CHAR* LPCSTR;
typedef const CHAR* LPCCH;
typedef WCHAR* PWCHAR;
typedef WCHAR* LPWCH;
typedef WCHAR* PWSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* PCWSTR;
typedef const WCHAR* LPCWSTR;
typedef const WCHAR* LPCWCH;
// Fixed to CHAR with no wide-character switch, so LPTSTR and LPSTR are the same type.
typedef CHAR TCHAR;
typedef CHAR* LPTSTR;
typedef const CHAR* LPCTSTR;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef NULL
#ifdef __cplusplus
#define NULL nullptr
#else
#define NULL ((void*)0)
#endif
#endif

#define MAX_PATH 260
#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256

// Opaque handle types: distinct pointer types, values from the layer's 32-bit handle tables.
#define PF_DECLARE_HANDLE(name) struct name##__ { int unused; }; typedef struct name##__* name
typedef void* HANDLE;
typedef HANDLE* PHANDLE;
typedef HANDLE* LPHANDLE;
// Each use makes its own struct type and a pointer to it, so passing an HMENU where an HWND is
// expected is caught by the compiler. The pointer carries a handle value and must not be
// dereferenced.
PF_DECLARE_HANDLE(HWND);
PF_DECLARE_HANDLE(HINSTANCE);
PF_DECLARE_HANDLE(HKEY);
PF_DECLARE_HANDLE(HMENU);
PF_DECLARE_HANDLE(HDC);
PF_DECLARE_HANDLE(HICON);
PF_DECLARE_HANDLE(HBITMAP);
PF_DECLARE_HANDLE(HBRUSH);
PF_DECLARE_HANDLE(HPEN);
PF_DECLARE_HANDLE(HFONT);
PF_DECLARE_HANDLE(HPALETTE);
PF_DECLARE_HANDLE(HRGN);
PF_DECLARE_HANDLE(HACCEL);
PF_DECLARE_HANDLE(HHOOK);
PF_DECLARE_HANDLE(HRSRC);
PF_DECLARE_HANDLE(HGLRC);
PF_DECLARE_HANDLE(HDWP);
PF_DECLARE_HANDLE(HTASK);
PF_DECLARE_HANDLE(HMETAFILE);
PF_DECLARE_HANDLE(HENHMETAFILE);
PF_DECLARE_HANDLE(HDROP);
typedef HICON HCURSOR;
typedef HINSTANCE HMODULE;
// Being void*, it takes an HPEN, HBRUSH or HFONT without a cast; in C++ the way back needs one.
typedef void* HGDIOBJ;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef HANDLE GLOBALHANDLE;
typedef HANDLE LOCALHANDLE;
typedef int HFILE;
typedef HKEY* PHKEY;
#define HFILE_ERROR ((HFILE)-1)

// Handle values and 32-bit fields: a handle written into a DWORD and read back is the same handle.
#define PF_HANDLE_TO_DWORD(h) ((DWORD)(UINT_PTR)(h))
// The DWORD cast drops anything above 32 bits and the widening fills with zeros, so the upper half
// of a 64-bit pointer is 0.
#define PF_DWORD_TO_HANDLE(T, v) ((T)(UINT_PTR)(DWORD)(v))

// LONG_PTR sign-extends the -1, so every bit of the pointer is set. This differs from null, so a
// test for null does not catch it.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

#define MAKEWORD(a, b) ((WORD)(((BYTE)((DWORD_PTR)(a) & 0xff)) | ((WORD)((BYTE)((DWORD_PTR)(b) & 0xff))) << 8))
// The first argument is the low word: MAKELONG(0x5678, 0x1234) is 0x12345678. The high word is
// widened to DWORD before the shift, so 0x8000 and above do not overflow a signed int.
#define MAKELONG(a, b) ((LONG)(((WORD)((DWORD_PTR)(a) & 0xffff)) | ((DWORD)((WORD)((DWORD_PTR)(b) & 0xffff))) << 16))
// The result is unsigned: a coordinate of -5 comes out as 65531, so cast it to SHORT where
// negative values can occur.
#define LOWORD(l) ((WORD)((DWORD_PTR)(l) & 0xffff))
#define HIWORD(l) ((WORD)(((DWORD_PTR)(l) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)((DWORD_PTR)(w) & 0xff))
#define HIBYTE(w) ((BYTE)(((DWORD_PTR)(w) >> 8) & 0xff))
// The DWORD cast stops sign extension: MAKELONG(0, 0x8000) is negative, yet the parameter becomes
// 0x80000000 with zeros above it.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
// True for any value below 0x10000, a null pointer included, so test for null first where it has
// its own meaning.
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
#define MAKEINTATOM(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
// The sublanguage sits above ten bits of primary language: MAKELANGID(LANG_ENGLISH,
// SUBLANG_ENGLISH_US) is 0x400 | 0x09 = 0x409.
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define PRIMARYLANGID(l) ((WORD)(l) & 0x3ff)
#define SUBLANGID(l) ((WORD)(l) >> 10)
#define MAKELCID(l, s) ((DWORD)((((DWORD)((WORD)(s))) << 16) | ((DWORD)((WORD)(l)))))
#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_ENGLISH_US 0x01
#define SORT_DEFAULT 0x0
#define LANG_USER_DEFAULT MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT)
#define LOCALE_USER_DEFAULT MAKELCID(LANG_USER_DEFAULT, SORT_DEFAULT)
#define LOCALE_SYSTEM_DEFAULT MAKELCID(MAKELANGID(LANG_NEUTRAL, 2), SORT_DEFAULT)

// Holds two DWORDs, so it may be aligned to only 4 bytes. Copy the halves into a ULARGE_INTEGER
// for arithmetic rather than casting the pointer to ULONGLONG*.
typedef struct _FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;

typedef struct _SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;

// The halves overlay QuadPart in little-endian order, with or without the name u: HighPart 1 and
// LowPart 0 read as 4294967296.
typedef union _LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  struct {
    DWORD LowPart;
    LONG HighPart;
  };
  LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;

typedef union _ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  struct {
    DWORD LowPart;
    DWORD HighPart;
  };
  ULONGLONG QuadPart;
} ULARGE_INTEGER, *PULARGE_INTEGER;

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  // The low half of a 64-bit file position; OffsetHigh 1 with Offset 0 means 4 GB.
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;

typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT, *PPOINT, *LPPOINT;

typedef struct tagSIZE {
  LONG cx;
  LONG cy;
} SIZE, *PSIZE, *LPSIZE;

// By convention right and bottom lie just outside the area, so the width is right - left: 10 to 30
// is 20 wide.
typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;

typedef struct tagPOINTS {
  SHORT x;
  SHORT y;
} POINTS, *PPOINTS;

typedef struct _GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
} GUID;

// In C++ the empty list means no arguments, so cast to the function's real signature before
// calling it with any.
typedef LONG_PTR (*FARPROC)();
typedef LONG_PTR (*NEARPROC)();
typedef LONG_PTR (*PROC)();
