/* The kernel32 functions the runtime calls (imported from KERNEL32.DLL, stdcall). Only what the
   runtime itself needs; programs use their own declarations. */
#ifndef QN_K32_H
#define QN_K32_H

#ifdef __cplusplus
extern "C" {
#endif

/* Declares by hand the Win32 types, entry points and constants that its callers need, so that they
   can reach the system without windows.h. The K_ types have the Win32 sizes on a 32-bit target,
   where long and pointers take four bytes, and extern "C" keeps the imported names the same for C
   and C++ callers. */
typedef unsigned long K_DWORD;
typedef int K_BOOL;
typedef void* K_HANDLE;

#define K_IMP __declspec(dllimport)
/* CreateFileA reports failure with this all-ones value, so a test for null does not catch a failed
   open. */
#define K_INVALID_HANDLE ((K_HANDLE)(long)-1)

typedef struct {
  unsigned short wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
} K_SYSTEMTIME;

/* The system fills this in by offset, so the order and width of the fields must stay as they are.
   The names are arrays of 16-bit characters. */
typedef struct {
  long Bias;
  unsigned short StandardName[32];
  K_SYSTEMTIME StandardDate;
  long StandardBias;
  unsigned short DaylightName[32];
  K_SYSTEMTIME DaylightDate;
  long DaylightBias;
} K_TIME_ZONE_INFORMATION;

K_IMP void __stdcall ExitProcess(unsigned code);
K_IMP K_HANDLE __stdcall GetStdHandle(K_DWORD which);
K_IMP K_BOOL __stdcall WriteFile(K_HANDLE h, const void* buf, K_DWORD n, K_DWORD* done, void* ovl);
K_IMP K_BOOL __stdcall ReadFile(K_HANDLE h, void* buf, K_DWORD n, K_DWORD* done, void* ovl);
K_IMP K_HANDLE __stdcall CreateFileA(const char* name, K_DWORD access, K_DWORD share, void* sa, K_DWORD disposition,
                           K_DWORD attrs, K_HANDLE tmpl);
K_IMP K_BOOL __stdcall CloseHandle(K_HANDLE h);
/* With a non-null hi, 0xFFFFFFFF can be a valid low half, so only GetLastError tells it from a
   failure. */
K_IMP K_DWORD __stdcall SetFilePointer(K_HANDLE h, long lo, long* hi, K_DWORD how);
K_IMP K_DWORD __stdcall GetFileType(K_HANDLE h);
K_IMP K_BOOL __stdcall FlushFileBuffers(K_HANDLE h);
K_IMP K_BOOL __stdcall DeleteFileA(const char* name);
K_IMP K_BOOL __stdcall MoveFileA(const char* from, const char* to);
K_IMP K_DWORD __stdcall GetTempPathA(K_DWORD size, char* buf);
K_IMP K_DWORD __stdcall GetLastError(void);
K_IMP void __stdcall SetLastError(K_DWORD e);
K_IMP const char* __stdcall GetCommandLineA(void);
K_IMP char* __stdcall GetEnvironmentStringsA(void);
K_IMP K_BOOL __stdcall FreeEnvironmentStringsA(char* block);
K_IMP void* __stdcall VirtualAlloc(void* addr, K_DWORD size, K_DWORD type, K_DWORD protect);
/* With K_MEM_RELEASE, size must be 0 and addr the base that VirtualAlloc returned. */
K_IMP K_BOOL __stdcall VirtualFree(void* addr, K_DWORD size, K_DWORD type);
K_IMP void __stdcall Sleep(K_DWORD ms);
K_IMP void __stdcall GetSystemTimeAsFileTime(unsigned long long* ft);
K_IMP K_DWORD __stdcall GetTickCount(void);
K_IMP K_BOOL __stdcall QueryPerformanceCounter(long long* c);
K_IMP K_BOOL __stdcall QueryPerformanceFrequency(long long* f);
K_IMP K_DWORD __stdcall GetTimeZoneInformation(K_TIME_ZONE_INFORMATION* tz);
K_IMP K_DWORD __stdcall GetCurrentProcessId(void);

#define K_GENERIC_READ 0x80000000u
#define K_GENERIC_WRITE 0x40000000u
#define K_CREATE_NEW 1
#define K_CREATE_ALWAYS 2
#define K_OPEN_EXISTING 3
#define K_OPEN_ALWAYS 4
#define K_MEM_COMMIT 0x1000
#define K_MEM_RESERVE 0x2000
#define K_MEM_RELEASE 0x8000
#define K_PAGE_READWRITE 4

#ifdef __cplusplus
}
#endif

#endif
