/* Thread-local storage of the program (the TLS directory the loader reads) and the guards of
   function-local statics the compiler emits for C++ (one initialisation, other threads wait). */
#include <stdint.h>
#include <limits.h>
#include <stdlib.h>
#include "crt.h"

unsigned long _tls_index = 0;
__asm__(".globl __tls_array\n.set __tls_array, 44\n");

__attribute__((section(".tls"), used)) char _tls_start = 0;
__attribute__((section(".tls$ZZZ"), used)) char _tls_end = 0;
typedef void(__stdcall* qn_tlscb)(void*, unsigned long, void*);
__attribute__((section(".CRT$XLA"), used)) const qn_tlscb __xl_a = 0;
__attribute__((section(".CRT$XLZ"), used)) const qn_tlscb __xl_z = 0;

/* Dynamic initialisers of thread-local variables (C++ thread_local) and their destructors:
   the main thread's run from the start code, every other thread's from the TLS callback as the
   thread starts and ends. */
typedef void(__cdecl* qn_vfn)(void);
__attribute__((section(".CRT$XDA"), used)) const qn_vfn __xd_a = 0;
__attribute__((section(".CRT$XDZ"), used)) const qn_vfn __xd_z = 0;

typedef struct qn_tldtors {
  int n, cap;
  qn_vfn fn[1];
} qn_tldtors;
static __declspec(thread) qn_tldtors* qn_dtors;

void _qn_tls_init(void) {
  for (const qn_vfn* p = &__xd_a + 1; p < &__xd_z; ++p)
    if (*p) (*p)();
}
void _qn_tls_term(void) {
  qn_tldtors* d = qn_dtors;
  while (d && d->n > 0) d->fn[--d->n]();
  qn_dtors = 0;
  free(d);
}
void __cdecl __tlregdtor(qn_vfn fn) {
  qn_tldtors* d = qn_dtors;
  if (!d || d->n == d->cap) {
    int cap = d ? d->cap * 2 : 8;
    qn_tldtors* g = realloc(d, sizeof(qn_tldtors) + (size_t)cap * sizeof(qn_vfn));
    if (!g) return;
    if (!d) g->n = 0;
    g->cap = cap;
    qn_dtors = d = g;
  }
  d->fn[d->n++] = fn;
}
/* the callback the compiler's objects ask for by name when they have thread_local initialisers */
void __stdcall __dyn_tls_init(void* module, unsigned long reason, void* reserved) {
  (void)module;
  (void)reserved;
  if (reason == 2) _qn_tls_init();
  if (reason == 3) _qn_tls_term();
}
__attribute__((section(".CRT$XLC"), used)) const qn_tlscb __xl_c = __dyn_tls_init;

typedef struct {
  uint32_t start, end, index, callbacks, zeroFill, flags;
} qn_tlsdir;
__attribute__((used)) const qn_tlsdir _tls_used = {(uint32_t)&_tls_start, (uint32_t)&_tls_end,
                                                    (uint32_t)&_tls_index, (uint32_t)(&__xl_a + 1), 0, 0};

/* guard word: 0 not yet built, -1 being built, else the epoch it was built in */
int _Init_global_epoch = INT_MIN;
__declspec(thread) int _Init_thread_epoch = INT_MIN;
static volatile int qn_guardLock;

static void qn_lock(void) {
  while (__sync_lock_test_and_set(&qn_guardLock, 1)) Sleep(0);
}
static void qn_unlock(void) { __sync_lock_release(&qn_guardLock); }

void __cdecl _Init_thread_header(volatile int* guard) {
  qn_lock();
  if (*guard == 0) {
    *guard = -1; /* this thread builds it */
    qn_unlock();
    return;
  }
  while (*guard == -1) {
    qn_unlock();
    Sleep(1);
    qn_lock();
  }
  _Init_thread_epoch = _Init_global_epoch;
  qn_unlock();
}
void __cdecl _Init_thread_footer(volatile int* guard) {
  qn_lock();
  ++_Init_global_epoch;
  *guard = _Init_global_epoch;
  _Init_thread_epoch = _Init_global_epoch;
  qn_unlock();
}
void __cdecl _Init_thread_abort(volatile int* guard) {
  qn_lock();
  *guard = 0;
  qn_unlock();
}
