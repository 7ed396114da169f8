// The debugging interface for 32-bit x86 programs: Win32-shaped calls (create a process under the
// debugger, wait for and continue debug events, thread contexts with the i386 register file, the
// x87 save area and the debug registers, target memory at 32-bit addresses, suspend counts).
//
// The calls live in namespace w32dbg so that they never collide with the layer's own process and
// thread calls of the same names; the handles they hand out come from the layer's handle table
// (CloseHandle closes them). Which back end serves a process is chosen when it is created: a
// scripted target installed with w32dbg::UseScript (pf/w32dbg_script.h), otherwise the emulator
// back end that runs the PE image under the runner.
#pragma once

#include <windows.h>

#define EXCEPTION_DEBUG_EVENT 1
#define CREATE_THREAD_DEBUG_EVENT 2
#define CREATE_PROCESS_DEBUG_EVENT 3
#define EXIT_THREAD_DEBUG_EVENT 4
#define EXIT_PROCESS_DEBUG_EVENT 5
#define LOAD_DLL_DEBUG_EVENT 6
#define UNLOAD_DLL_DEBUG_EVENT 7
#define OUTPUT_DEBUG_STRING_EVENT 8
#define RIP_EVENT 9

#define DBG_CONTINUE 0x00010002u
#define DBG_EXCEPTION_NOT_HANDLED 0x80010001u

#define EXCEPTION_BREAKPOINT 0x80000003u
#define EXCEPTION_SINGLE_STEP 0x80000004u
#define EXCEPTION_ACCESS_VIOLATION 0xC0000005u
#define EXCEPTION_ILLEGAL_INSTRUCTION 0xC000001Du
#define EXCEPTION_INT_DIVIDE_BY_ZERO 0xC0000094u
#define EXCEPTION_INT_OVERFLOW 0xC0000095u
#define EXCEPTION_FLT_DIVIDE_BY_ZERO 0xC000008Eu
#define EXCEPTION_FLT_INVALID_OPERATION 0xC0000090u
#define EXCEPTION_PRIV_INSTRUCTION 0xC0000096u
#define EXCEPTION_ENTRY_POINT_NOT_FOUND 0xC0000139u
// Signals without a Windows counterpart are reported as this base plus the signal number.
#define W32DBG_EXCEPTION_SIGNAL_BASE 0xE0000000u

#define CONTEXT_i386 0x00010000u
#define CONTEXT_CONTROL (CONTEXT_i386 | 0x01u)
#define CONTEXT_INTEGER (CONTEXT_i386 | 0x02u)
#define CONTEXT_SEGMENTS (CONTEXT_i386 | 0x04u)
#define CONTEXT_FLOATING_POINT (CONTEXT_i386 | 0x08u)
#define CONTEXT_DEBUG_REGISTERS (CONTEXT_i386 | 0x10u)
#define CONTEXT_FULL (CONTEXT_CONTROL | CONTEXT_INTEGER | CONTEXT_SEGMENTS)

#define W32DBG_EFLAGS_TRAP 0x100u

#ifndef ERROR_PARTIAL_COPY
#define ERROR_PARTIAL_COPY 299L
#endif
#ifndef ERROR_INVALID_THREAD_ID
#define ERROR_INVALID_THREAD_ID 1444L
#endif
#ifndef ERROR_INVALID_OPERATION
#define ERROR_INVALID_OPERATION 4317L
#endif

#define SIZE_OF_80387_REGISTERS 80
#define MAXIMUM_SUPPORTED_EXTENSION 512
#define EXCEPTION_MAXIMUM_PARAMETERS 15

namespace w32dbg {

// Addresses in the debugged program are 32-bit values, never host pointers.
typedef DWORD TADDR;

struct FLOATING_SAVE_AREA {
  DWORD ControlWord;
  DWORD StatusWord;
  DWORD TagWord;
  DWORD ErrorOffset;
  DWORD ErrorSelector;
  DWORD DataOffset;
  DWORD DataSelector;
  BYTE RegisterArea[SIZE_OF_80387_REGISTERS];
  DWORD Cr0NpxState;
};
static_assert(sizeof(FLOATING_SAVE_AREA) == 112);

struct CONTEXT {
  DWORD ContextFlags;
  DWORD Dr0, Dr1, Dr2, Dr3, Dr6, Dr7;
  FLOATING_SAVE_AREA FloatSave;
  DWORD SegGs, SegFs, SegEs, SegDs;
  DWORD Edi, Esi, Ebx, Edx, Ecx, Eax;
  DWORD Ebp, Eip, SegCs, EFlags, Esp, SegSs;
  BYTE ExtendedRegisters[MAXIMUM_SUPPORTED_EXTENSION];
};
typedef CONTEXT* LPCONTEXT;

struct EXCEPTION_RECORD {
  DWORD ExceptionCode;
  DWORD ExceptionFlags;
  TADDR ExceptionRecord;
  TADDR ExceptionAddress;
  DWORD NumberParameters;
  DWORD ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
};

struct EXCEPTION_DEBUG_INFO {
  EXCEPTION_RECORD ExceptionRecord;
  DWORD dwFirstChance;
};

struct CREATE_THREAD_DEBUG_INFO {
  HANDLE hThread;
  TADDR lpThreadLocalBase;
  TADDR lpStartAddress;
};

struct CREATE_PROCESS_DEBUG_INFO {
  HANDLE hFile;
  HANDLE hProcess;
  HANDLE hThread;
  TADDR lpBaseOfImage;
  DWORD dwDebugInfoFileOffset;
  DWORD nDebugInfoSize;
  TADDR lpThreadLocalBase;
  TADDR lpStartAddress;
  TADDR lpImageName;  // address in the program of a pointer to the name (may be 0)
  WORD fUnicode;
};

struct EXIT_THREAD_DEBUG_INFO {
  DWORD dwExitCode;
};

struct EXIT_PROCESS_DEBUG_INFO {
  DWORD dwExitCode;
};

struct LOAD_DLL_DEBUG_INFO {
  HANDLE hFile;
  TADDR lpBaseOfDll;
  DWORD dwDebugInfoFileOffset;
  DWORD nDebugInfoSize;
  TADDR lpImageName;  // address in the program of a pointer to the name (may be 0)
  WORD fUnicode;
};

struct UNLOAD_DLL_DEBUG_INFO {
  TADDR lpBaseOfDll;
};

struct OUTPUT_DEBUG_STRING_INFO {
  TADDR lpDebugStringData;
  WORD fUnicode;
  WORD nDebugStringLength;  // bytes, the terminating zero included
};

struct RIP_INFO {
  DWORD dwError;
  DWORD dwType;
};

struct DEBUG_EVENT {
  DWORD dwDebugEventCode;
  DWORD dwProcessId;
  DWORD dwThreadId;
  union {
    EXCEPTION_DEBUG_INFO Exception;
    CREATE_THREAD_DEBUG_INFO CreateThread;
    CREATE_PROCESS_DEBUG_INFO CreateProcessInfo;
    EXIT_THREAD_DEBUG_INFO ExitThread;
    EXIT_PROCESS_DEBUG_INFO ExitProcess;
    LOAD_DLL_DEBUG_INFO LoadDll;
    UNLOAD_DLL_DEBUG_INFO UnloadDll;
    OUTPUT_DEBUG_STRING_INFO DebugString;
    RIP_INFO RipInfo;
  } u;
};
typedef DEBUG_EVENT* LPDEBUG_EVENT;

// Starts a program under the debugger. dwCreationFlags must hold DEBUG_ONLY_THIS_PROCESS or
// DEBUG_PROCESS (both debug just the one process: the targets start no children). The calling
// thread becomes the process's debug thread: WaitForDebugEvent and ContinueDebugEvent for the
// process are accepted only from it. lpEnvironment, when given, is a block of "NAME=value" texts
// ended by an empty one; the program gets the debugger's environment plus these.
PFAPI BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                          LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                          LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                          LPPROCESS_INFORMATION lpProcessInformation);

// Waits for the next event of any process the calling thread debugs. One event is outstanding at
// a time: a second wait before ContinueDebugEvent fails. FALSE with ERROR_SEM_TIMEOUT on time-out.
PFAPI BOOL WaitForDebugEvent(LPDEBUG_EVENT lpDebugEvent, DWORD dwMilliseconds);
// Continues the outstanding event (its process and thread ids) with DBG_CONTINUE or
// DBG_EXCEPTION_NOT_HANDLED.
PFAPI BOOL ContinueDebugEvent(DWORD dwProcessId, DWORD dwThreadId, DWORD dwContinueStatus);

// Thread contexts. The register groups of ContextFlags are read or written; the others are left.
PFAPI BOOL GetThreadContext(HANDLE hThread, LPCONTEXT lpContext);
PFAPI BOOL SetThreadContext(HANDLE hThread, const CONTEXT* lpContext);

// Target memory. A read or write stops at the first inaccessible byte: the call then fails with
// ERROR_PARTIAL_COPY and *done tells how many bytes were moved.
PFAPI BOOL ReadProcessMemory(HANDLE hProcess, TADDR lpBaseAddress, LPVOID lpBuffer, SIZE_T nSize,
                             SIZE_T* lpNumberOfBytesRead);
PFAPI BOOL WriteProcessMemory(HANDLE hProcess, TADDR lpBaseAddress, LPCVOID lpBuffer, SIZE_T nSize,
                              SIZE_T* lpNumberOfBytesWritten);
PFAPI BOOL FlushInstructionCache(HANDLE hProcess, TADDR lpBaseAddress, SIZE_T dwSize);

// Suspend counts of debugged threads; both answer the previous count or (DWORD)-1.
PFAPI DWORD SuspendThread(HANDLE hThread);
PFAPI DWORD ResumeThread(HANDLE hThread);

// Ends a debugged process; its exit-process event still follows.
PFAPI BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode);

// Thread messages to the debugged program: it has no message queue of ours, so nothing is sent.
PFAPI BOOL PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);

// The name of the back end serving a process ("script", "emulator", "ptrace"); empty if unknown.
PFAPI const char* BackendName(DWORD dwProcessId);

}  // namespace w32dbg
