// System facts: version, system information, computer and user names, debug output, beeps, console control.
//
// Identity: PF_WINVER chooses the system the programs see (read on every call):
//   NT (default)  GetVersion 0x05650004: 4.0, build 1381, top bit clear; VER_PLATFORM_WIN32_NT.
//   95            GetVersion 0xC3B60004: 4.0, both top bits set, build 950; VER_PLATFORM_WIN32_WINDOWS.
//   Win32s31      GetVersion 0x80000A03: 3.10, top bit set, bit 30 clear; VER_PLATFORM_WIN32s.
//   Win32sWfW     the same answers as Win32s31 (Windows for Workgroups reports 3.10 as well; only a
//                 network probe tells them apart).
//
// Outside effects are journalled (pfi/journal.h), never made on the machine:
//   "debug"       OutputDebugStringA text, as given (also to stderr when PF_DEBUG_OUTPUT=stderr)
//   "debugbreak"  one empty entry per DebugBreak (no trap is raised)
//   "beep"        MessageBeep: the type as an unsigned decimal number ("0", "16", "4294967295")
//   "tone"        Beep: "<frequency> <duration>" in decimal; nothing is played and no time passes
//
// Console control: SIGINT is Ctrl+C (CTRL_C_EVENT) and SIGQUIT is Ctrl+Break (CTRL_BREAK_EVENT).
// The layer takes both signals over at the first SetConsoleCtrlHandler call; handlers run on a
// thread of their own, last registered first, until one answers TRUE. When none does, the process
// ends by the host's Ctrl+C death (terminated by SIGINT), which the layer reads back as
// STATUS_CONTROL_C_EXIT.
#pragma once

#include "pf/types.h"

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

typedef struct _OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
} OSVERSIONINFOA, *POSVERSIONINFOA, *LPOSVERSIONINFOA;

typedef struct _OSVERSIONINFOEXA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
} OSVERSIONINFOEXA, *POSVERSIONINFOEXA, *LPOSVERSIONINFOEXA;

typedef OSVERSIONINFOA OSVERSIONINFO;
typedef POSVERSIONINFOA POSVERSIONINFO;
typedef LPOSVERSIONINFOA LPOSVERSIONINFO;
typedef OSVERSIONINFOEXA OSVERSIONINFOEX;

#define VER_NT_WORKSTATION 0x0000001

#define PROCESSOR_INTEL_386 386
#define PROCESSOR_INTEL_486 486
#define PROCESSOR_INTEL_PENTIUM 586
#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_UNKNOWN 0xFFFF

typedef struct _SYSTEM_INFO {
  union {
    DWORD dwOemId;
    struct {
      WORD wProcessorArchitecture;
      WORD wReserved;
    };
  };
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;

#define MAX_COMPUTERNAME_LENGTH 15
#define UNLEN 256

#define SUBLANG_SYS_DEFAULT 0x02
#define LANG_SYSTEM_DEFAULT MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT)

// Console control events and handlers.
#define CTRL_C_EVENT 0
#define CTRL_BREAK_EVENT 1
#define CTRL_CLOSE_EVENT 2
#define CTRL_LOGOFF_EVENT 5
#define CTRL_SHUTDOWN_EVENT 6
#define STATUS_CONTROL_C_EXIT ((DWORD)0xC000013AL)

typedef BOOL(WINAPI* PHANDLER_ROUTINE)(DWORD CtrlType);

#define ENABLE_PROCESSED_INPUT 0x0001
#define ENABLE_LINE_INPUT 0x0002
#define ENABLE_ECHO_INPUT 0x0004
#define ENABLE_WINDOW_INPUT 0x0008
#define ENABLE_MOUSE_INPUT 0x0010
#define ENABLE_PROCESSED_OUTPUT 0x0001
#define ENABLE_WRAP_AT_EOL_OUTPUT 0x0002

#define FOREGROUND_BLUE 0x0001
#define FOREGROUND_GREEN 0x0002
#define FOREGROUND_RED 0x0004
#define FOREGROUND_INTENSITY 0x0008
#define BACKGROUND_BLUE 0x0010
#define BACKGROUND_GREEN 0x0020
#define BACKGROUND_RED 0x0040
#define BACKGROUND_INTENSITY 0x0080

PF_BEGIN_C

PFAPI DWORD WINAPI GetVersion(void);
// Accepts sizeof(OSVERSIONINFOA) (148) and, for the NT identity, sizeof(OSVERSIONINFOEXA) (156);
// any other size fails with ERROR_INSUFFICIENT_BUFFER.
PFAPI BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA lpVersionInformation);

// A 32-bit x86 machine: Intel architecture, Pentium (586), 4096-byte pages, 64 KB allocation
// granularity, the 32-bit user address range, the host's processor count (at most 32).
PFAPI void WINAPI GetSystemInfo(LPSYSTEM_INFO lpSystemInfo);

// PF_COMPUTERNAME, else the host name up to its first dot; either upper-cased and cut to 15.
// On success *nSize is the length without the null; when the buffer is too small the call fails
// with ERROR_BUFFER_OVERFLOW and *nSize is the size needed, null included.
PFAPI BOOL WINAPI GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize);
// The host user's login name. *pcbBuffer is the size with the null on success, and the size
// needed when the call fails with ERROR_INSUFFICIENT_BUFFER.
PFAPI BOOL WINAPI GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer);

// English (United States) everywhere: 0x409.
PFAPI LANGID WINAPI GetSystemDefaultLangID(void);
PFAPI LANGID WINAPI GetUserDefaultLangID(void);
PFAPI LCID WINAPI GetSystemDefaultLCID(void);
PFAPI LCID WINAPI GetUserDefaultLCID(void);
PFAPI LCID WINAPI GetThreadLocale(void);

PFAPI void WINAPI OutputDebugStringA(LPCSTR lpOutputString);
PFAPI void WINAPI DebugBreak(void);
PFAPI BOOL WINAPI MessageBeep(UINT uType);
// Frequencies 37 to 32767 Hz; others fail with ERROR_INVALID_PARAMETER.
PFAPI BOOL WINAPI Beep(DWORD dwFreq, DWORD dwDuration);

PFAPI BOOL WINAPI SetConsoleCtrlHandler(PHANDLER_ROUTINE HandlerRoutine, BOOL Add);
// Raises CTRL_C_EVENT or CTRL_BREAK_EVENT in this process (group 0 or this process's id); the
// handlers run on the handler thread as for a real key press. Other groups are refused with
// ERROR_INVALID_PARAMETER.
PFAPI BOOL WINAPI GenerateConsoleCtrlEvent(DWORD dwCtrlEvent, DWORD dwProcessGroupId);

// The console title lives in the process (empty until set).
PFAPI BOOL WINAPI SetConsoleTitleA(LPCSTR lpConsoleTitle);
PFAPI DWORD WINAPI GetConsoleTitleA(LPSTR lpConsoleTitle, DWORD nSize);
PFAPI BOOL WINAPI AllocConsole(void);
PFAPI BOOL WINAPI FreeConsole(void);
// Modes are recorded per console handle (a descriptor object that is a console or a terminal);
// other handles fail with ERROR_INVALID_HANDLE.
PFAPI BOOL WINAPI GetConsoleMode(HANDLE hConsoleHandle, LPDWORD lpMode);
PFAPI BOOL WINAPI SetConsoleMode(HANDLE hConsoleHandle, DWORD dwMode);
// Writes to the descriptor behind any descriptor handle (terminals get the text as UTF-8).
PFAPI BOOL WINAPI WriteConsoleA(HANDLE hConsoleOutput, const VOID* lpBuffer, DWORD nNumberOfCharsToWrite,
                                LPDWORD lpNumberOfCharsWritten, LPVOID lpReserved);
PFAPI BOOL WINAPI SetConsoleTextAttribute(HANDLE hConsoleOutput, WORD wAttributes);

PF_END_C

#define GetVersionEx GetVersionExA
#define GetComputerName GetComputerNameA
#define GetUserName GetUserNameA
#define OutputDebugString OutputDebugStringA
#define SetConsoleTitle SetConsoleTitleA
#define GetConsoleTitle GetConsoleTitleA
#define WriteConsole WriteConsoleA
