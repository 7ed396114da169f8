// Threads, synchronisation objects, critical sections, thread-local storage, interlocked operations.
#pragma once

#include "pf/types.h"
#include "pf/base.h"

// Starts and controls threads and gives them objects to wait on or share. Threads, events,
// semaphores and mutexes are reached through HANDLE values, while a critical section is a record
// in the caller's memory, passed by address. That record has to be initialised before it is
// entered, and the owner has to leave it as many times as it entered. Thread-local values are
// reached by an index from TlsAlloc, which each thread uses for its own value, and the interlocked
// functions work directly on memory the caller names.
typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

#ifndef CREATE_SUSPENDED
#define CREATE_SUSPENDED 0x00000004
#endif
#ifndef STACK_SIZE_PARAM_IS_A_RESERVATION
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000
#endif

#define MAXIMUM_SUSPEND_COUNT 0x7F

#define THREAD_BASE_PRIORITY_LOWRT 15
#define THREAD_BASE_PRIORITY_MAX 2
#define THREAD_BASE_PRIORITY_MIN (-2)
#define THREAD_BASE_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST THREAD_BASE_PRIORITY_MIN
// Works out to -2 + 1 = -1, and ABOVE_NORMAL below to 2 - 1 = 1, so the ordinary levels run from
// -2 to 2 without gaps. IDLE (-15) and TIME_CRITICAL (15) lie outside that run.
#define THREAD_PRIORITY_BELOW_NORMAL (THREAD_PRIORITY_LOWEST + 1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_HIGHEST THREAD_BASE_PRIORITY_MAX
#define THREAD_PRIORITY_ABOVE_NORMAL (THREAD_PRIORITY_HIGHEST - 1)
// The largest 32-bit int, far outside -15 to 15, so GetThreadPriority can report a failure without
// it being mistaken for a priority. Negative answers are real priorities and must not be tested as
// errors.
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF
#define THREAD_PRIORITY_TIME_CRITICAL THREAD_BASE_PRIORITY_LOWRT
#define THREAD_PRIORITY_IDLE THREAD_BASE_PRIORITY_IDLE

// Access rights. The layer records no per-handle rights: every handle allows everything.
#define THREAD_TERMINATE 0x0001
#define THREAD_SUSPEND_RESUME 0x0002
#define THREAD_GET_CONTEXT 0x0008
#define THREAD_SET_CONTEXT 0x0010
#define THREAD_QUERY_INFORMATION 0x0040
#define THREAD_SET_INFORMATION 0x0020
// 0xFFFF covers each of the THREAD_ rights listed above, so a new right in the low 16 bits needs
// no change here.
#define THREAD_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0xFFFF)
#define EVENT_MODIFY_STATE 0x0002
// The 0x3 includes EVENT_MODIFY_STATE (0x2).
#define EVENT_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x3)
#define SEMAPHORE_MODIFY_STATE 0x0002
#define SEMAPHORE_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x3)
#define MUTEX_MODIFY_STATE 0x0001
#define MUTEX_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x1)

// Compare the answer of TlsAlloc with this value, not with zero: index 0 can be a real slot, while
// all ones lies far above PF_TLS_SLOTS.
#define TLS_OUT_OF_INDEXES ((DWORD)0xFFFFFFFF)
// Number of thread-local slots a process may hold at once.
#define PF_TLS_SLOTS 1088

// A critical section lives in the caller's memory and needs no allocation: a futex word with the
// owner and the recursion depth beside it. 32 bytes on every build; the layout is the layer's own.
typedef struct _RTL_CRITICAL_SECTION {
  // Keeping 1 and 2 apart lets a leaving thread tell whether a sleeper may need waking. Code that
  // changes this word has to keep 2 while anyone may be asleep, or that thread could sleep on.
  LONG LockWord;         // 0 free, 1 held, 2 held and someone may be sleeping on it
  DWORD OwnerThreadId;   // 0 when free
  // Two nested entries make this 2, and the section becomes free for others only after the second
  // leave brings it back to 0.
  LONG RecursionCount;   // entries by the owner not yet left
  DWORD SpinCount;       // recorded only
  void* Reserved[2];
} CRITICAL_SECTION, *LPCRITICAL_SECTION, *PCRITICAL_SECTION, RTL_CRITICAL_SECTION;

PF_BEGIN_C

// Threads.
PFAPI HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                                 LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                                 LPDWORD lpThreadId);
PFAPI void WINAPI ExitThread(DWORD dwExitCode);
PFAPI BOOL WINAPI TerminateThread(HANDLE hThread, DWORD dwExitCode);
PFAPI BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
PFAPI DWORD WINAPI GetThreadId(HANDLE hThread);
PFAPI DWORD WINAPI SuspendThread(HANDLE hThread);
PFAPI DWORD WINAPI ResumeThread(HANDLE hThread);
PFAPI BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority);
PFAPI int WINAPI GetThreadPriority(HANDLE hThread);
PFAPI BOOL WINAPI GetThreadTimes(HANDLE hThread, LPFILETIME lpCreationTime, LPFILETIME lpExitTime,
                                 LPFILETIME lpKernelTime, LPFILETIME lpUserTime);
PFAPI void WINAPI Sleep(DWORD dwMilliseconds);
PFAPI DWORD WINAPI SleepEx(DWORD dwMilliseconds, BOOL bAlertable);
PFAPI BOOL WINAPI SwitchToThread(void);

// Events, semaphores and mutexes.
PFAPI HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                                 LPCSTR lpName);
PFAPI HANDLE WINAPI OpenEventA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
PFAPI BOOL WINAPI SetEvent(HANDLE hEvent);
PFAPI BOOL WINAPI ResetEvent(HANDLE hEvent);
PFAPI BOOL WINAPI PulseEvent(HANDLE hEvent);
PFAPI HANDLE WINAPI CreateSemaphoreA(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes, LONG lInitialCount,
                                     LONG lMaximumCount, LPCSTR lpName);
PFAPI HANDLE WINAPI OpenSemaphoreA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
PFAPI BOOL WINAPI ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount);
PFAPI HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);
PFAPI HANDLE WINAPI OpenMutexA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
PFAPI BOOL WINAPI ReleaseMutex(HANDLE hMutex);

// Critical sections.
PFAPI void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
PFAPI BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount);
PFAPI DWORD WINAPI SetCriticalSectionSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount);
PFAPI void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
// Answers at once instead of waiting. Only a TRUE answer counts as an entry and needs a matching
// LeaveCriticalSection.
PFAPI BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
PFAPI void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
PFAPI void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

// Thread-local storage.
PFAPI DWORD WINAPI TlsAlloc(void);
PFAPI BOOL WINAPI TlsFree(DWORD dwTlsIndex);
// A null answer is ambiguous: the slot may hold a stored null, or the call may have failed.
PFAPI LPVOID WINAPI TlsGetValue(DWORD dwTlsIndex);
PFAPI BOOL WINAPI TlsSetValue(DWORD dwTlsIndex, LPVOID lpTlsValue);

// Interlocked operations: sequentially consistent, on naturally aligned 32-bit values and pointers.
PFAPI LONG WINAPI InterlockedIncrement(LONG volatile* lpAddend);
PFAPI LONG WINAPI InterlockedDecrement(LONG volatile* lpAddend);
PFAPI LONG WINAPI InterlockedExchange(LONG volatile* Target, LONG Value);
// Answers the value before the addition, whereas InterlockedIncrement and InterlockedDecrement
// answer the new one: adding 5 to 10 answers 10 and leaves 15.
PFAPI LONG WINAPI InterlockedExchangeAdd(LONG volatile* Addend, LONG Value);
// Stores Exchange only if the target equals Comperand, and answers the old value either way. The
// store took place exactly when the answer equals Comperand.
PFAPI LONG WINAPI InterlockedCompareExchange(LONG volatile* Destination, LONG Exchange, LONG Comperand);
PFAPI PVOID WINAPI InterlockedCompareExchangePointer(PVOID volatile* Destination, PVOID Exchange, PVOID Comperand);
PFAPI PVOID WINAPI InterlockedExchangePointer(PVOID volatile* Target, PVOID Value);

PF_END_C
