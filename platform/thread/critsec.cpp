// Critical sections in the caller's memory: a three-state futex word (free, held, held with
// sleepers) with the owner's thread id and the recursion depth beside it. Nothing is allocated, so
// DeleteCriticalSection only clears the record and a zero-filled record is a valid free section.
#include <windows.h>
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

namespace {

void FutexWait(LONG* word, LONG expected) {
  syscall(SYS_futex, reinterpret_cast<int*>(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}
void FutexWakeOne(LONG* word) {
  syscall(SYS_futex, reinterpret_cast<int*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

bool TryTake(LPCRITICAL_SECTION cs) {
  LONG expected = 0;
  return __atomic_compare_exchange_n(&cs->LockWord, &expected, 1, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED);
}

void Take(LPCRITICAL_SECTION cs) {
  for (DWORD spin = cs->SpinCount; spin > 0; --spin) {
    if (TryTake(cs)) return;
    sched_yield();
  }
  LONG c = 0;
  if (__atomic_compare_exchange_n(&cs->LockWord, &c, 1, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) return;
  // Held: mark it contended and sleep until the word is free when we swap it in.
  if (c != 2) c = __atomic_exchange_n(&cs->LockWord, 2, __ATOMIC_ACQUIRE);
  while (c != 0) {
    FutexWait(&cs->LockWord, 2);
    c = __atomic_exchange_n(&cs->LockWord, 2, __ATOMIC_ACQUIRE);
  }
}

void Become(LPCRITICAL_SECTION cs, DWORD me) {
  __atomic_store_n(&cs->OwnerThreadId, me, __ATOMIC_RELAXED);
  cs->RecursionCount = 1;
}

}  // namespace

extern "C" {

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return;
  cs->LockWord = 0;
  cs->OwnerThreadId = 0;
  cs->RecursionCount = 0;
  cs->SpinCount = 0;
  cs->Reserved[0] = cs->Reserved[1] = nullptr;
}

BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spin) {
  if (!cs) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  InitializeCriticalSection(cs);
  cs->SpinCount = spin & 0x00FFFFFF;  // the top byte carries flags on the platform
  return TRUE;
}

DWORD WINAPI SetCriticalSectionSpinCount(LPCRITICAL_SECTION cs, DWORD spin) {
  if (!cs) return 0;
  DWORD old = cs->SpinCount;
  cs->SpinCount = spin & 0x00FFFFFF;
  return old;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return;
  const DWORD me = GetCurrentThreadId();
  if (__atomic_load_n(&cs->OwnerThreadId, __ATOMIC_RELAXED) == me) {
    ++cs->RecursionCount;
    return;
  }
  Take(cs);
  Become(cs, me);
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return FALSE;
  const DWORD me = GetCurrentThreadId();
  if (__atomic_load_n(&cs->OwnerThreadId, __ATOMIC_RELAXED) == me) {
    ++cs->RecursionCount;
    return TRUE;
  }
  if (!TryTake(cs)) return FALSE;
  Become(cs, me);
  return TRUE;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  // Leaving a section the thread does not hold is a caller error the platform does not report;
  // here it changes nothing rather than freeing another thread's section.
  if (!cs || __atomic_load_n(&cs->OwnerThreadId, __ATOMIC_RELAXED) != GetCurrentThreadId()) return;
  if (--cs->RecursionCount > 0) return;
  __atomic_store_n(&cs->OwnerThreadId, 0, __ATOMIC_RELAXED);
  if (__atomic_exchange_n(&cs->LockWord, 0, __ATOMIC_RELEASE) == 2) FutexWakeOne(&cs->LockWord);
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return;
  InitializeCriticalSection(cs);
}

}  // extern "C"

static_assert(sizeof(CRITICAL_SECTION) == 16 + 2 * sizeof(void*), "the record's size is part of the interface");
