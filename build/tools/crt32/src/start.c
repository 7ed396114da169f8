/* Program start and end: the arguments and environment, static construction and destruction,
   atexit, exit. */
#include <stdlib.h>
#include <string.h>
#include <errno.h>
#include "crt.h"

typedef void(__cdecl* qn_vfn)(void);
typedef int(__cdecl* qn_ifn)(void);

/* The compiler puts initialisers in .CRT$XCU (C++ constructors) and .CRT$XIU (C); the linker
   sorts the sections by the text after '$', so these markers bound each list. */
#define QN_SECTION(s) __attribute__((section(s), used))
QN_SECTION(".CRT$XIA") const qn_ifn __xi_a[1] = {0};
QN_SECTION(".CRT$XIZ") const qn_ifn __xi_z[1] = {0};
QN_SECTION(".CRT$XCA") const qn_vfn __xc_a[1] = {0};
QN_SECTION(".CRT$XCZ") const qn_vfn __xc_z[1] = {0};
QN_SECTION(".CRT$XPA") const qn_vfn __xp_a[1] = {0};
QN_SECTION(".CRT$XPZ") const qn_vfn __xp_z[1] = {0};
QN_SECTION(".CRT$XTA") const qn_vfn __xt_a[1] = {0};
QN_SECTION(".CRT$XTZ") const qn_vfn __xt_z[1] = {0};

int __argc;
char** __argv;
char** _environ;
char** _qn_envp;
__declspec(thread) int _qn_errno_value; /* one per thread */

int* _errno(void) { return &_qn_errno_value; }

void _qn_set_errno_from_win32(unsigned long e) {
  int v;
  switch (e) {
    case 2: case 3: case 15: case 53: case 67: case 123: case 161: v = ENOENT; break;
    case 5: case 19: case 32: case 33: v = EACCES; break;
    case 6: v = EBADF; break;
    case 8: case 14: v = ENOMEM; break;
    case 17: v = EXDEV; break;
    case 80: case 183: v = EEXIST; break;
    case 112: v = ENOSPC; break;
    case 145: v = ENOTEMPTY; break;
    case 4: v = EMFILE; break;
    case 206: v = ENAMETOOLONG; break;
    default: v = EINVAL; break;
  }
  _qn_errno_value = v;
}

/* ---- atexit: first a fixed block, then blocks from the heap ---- */
struct qn_exitblock {
  struct qn_exitblock* next;
  int n;
  qn_vfn fn[32];
};
static struct qn_exitblock qn_firstExits;
static struct qn_exitblock* qn_exits = &qn_firstExits;

int atexit(void (*fn)(void)) {
  if (!fn) return -1;
  _qn_heap_lock();
  if (qn_exits->n == 32) {
    _qn_heap_unlock();
    struct qn_exitblock* b = calloc(1, sizeof *b);
    if (!b) return -1;
    _qn_heap_lock();
    b->next = qn_exits;
    qn_exits = b;
  }
  qn_exits->fn[qn_exits->n++] = (qn_vfn)fn;
  _qn_heap_unlock();
  return 0;
}

void _qn_run_atexit(void) {
  for (;;) {
    _qn_heap_lock();
    while (qn_exits->n == 0 && qn_exits->next) qn_exits = qn_exits->next;
    if (qn_exits->n == 0) {
      _qn_heap_unlock();
      return;
    }
    qn_vfn fn = qn_exits->fn[--qn_exits->n];
    _qn_heap_unlock();
    fn();
  }
}

static void qn_run_list(const qn_vfn* a, const qn_vfn* z) {
  for (const qn_vfn* p = a + 1; p < z; ++p)
    if (*p) (*p)();
}

static volatile int qn_exiting;

void exit(int code) {
  if (!__sync_lock_test_and_set(&qn_exiting, 1)) {
    _qn_tls_term(); /* the calling thread's thread-local objects go first */
    _qn_run_atexit();
    qn_run_list(__xp_a, __xp_z);
    qn_run_list(__xt_a, __xt_z);
    _qn_flush_all();
  } else {
    /* exit from a function atexit runs: finish the remaining ones */
    _qn_run_atexit();
    _qn_flush_all();
  }
  ExitProcess((unsigned)code);
  for (;;) {
  }
}

void _exit(int code) {
  ExitProcess((unsigned)code);
  for (;;) {
  }
}
void _Exit(int code) { _exit(code); }

/* ---- the command line, split by the rules programs expect on this platform ---- */
/* Splits `cmd` into `argv` (when given) and the characters into `out`; answers the count. */
static int qn_split(const char* cmd, char** argv, char* out, size_t* chars) {
  int argc = 0;
  size_t n = 0;
  const char* p = cmd;
  /* The program name: up to the first blank, quotes grouping, no escapes. */
  if (argv) argv[argc] = out + n;
  int quoted = 0;
  while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
    if (*p == '"') {
      quoted = !quoted;
    } else {
      if (out) out[n] = *p;
      n++;
    }
    ++p;
  }
  if (out) out[n] = 0;
  n++;
  argc++;
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    if (argv) argv[argc] = out + n;
    quoted = 0;
    while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
      if (*p == '\\') {
        size_t slashes = 0;
        while (*p == '\\') ++slashes, ++p;
        if (*p == '"') {
          for (size_t i = 0; i < slashes / 2; ++i) {
            if (out) out[n] = '\\';
            n++;
          }
          if (slashes % 2) {
            if (out) out[n] = '"';
            n++;
            ++p;
          }
        } else {
          for (size_t i = 0; i < slashes; ++i) {
            if (out) out[n] = '\\';
            n++;
          }
        }
        continue;
      }
      if (*p == '"') {
        if (quoted && p[1] == '"') {
          if (out) out[n] = '"';
          n++;
          p += 2;
          continue;
        }
        quoted = !quoted;
        ++p;
        continue;
      }
      if (out) out[n] = *p;
      n++;
      ++p;
    }
    if (out) out[n] = 0;
    n++;
    argc++;
  }
  if (argv) argv[argc] = 0;
  *chars = n;
  return argc;
}

static void qn_args(void) {
  const char* cmd = GetCommandLineA();
  if (!cmd) cmd = "";
  size_t chars = 0;
  int argc = qn_split(cmd, 0, 0, &chars);
  char** argv = malloc((argc + 1) * sizeof(char*) + chars + 1);
  if (!argv) {
    static char* none[2];
    __argc = 0;
    __argv = none;
    return;
  }
  char* text = (char*)(argv + argc + 1);
  qn_split(cmd, argv, text, &chars);
  __argc = argc;
  __argv = argv;
}

static void qn_env(void) {
  char* block = GetEnvironmentStringsA();
  size_t count = 0, chars = 0;
  if (block)
    for (char* p = block; *p; p += strlen(p) + 1) {
      if (*p != '=') ++count;
      chars += strlen(p) + 1;
    }
  char** env = malloc((count + 1) * sizeof(char*) + chars + 1);
  if (!env) {
    static char* none[1];
    _qn_envp = _environ = none;
    return;
  }
  char* text = (char*)(env + count + 1);
  size_t k = 0;
  if (block)
    for (char* p = block; *p; p += strlen(p) + 1) {
      size_t len = strlen(p) + 1;
      if (*p == '=') continue; /* per-drive directories and the like are not variables */
      memcpy(text, p, len);
      env[k++] = text;
      text += len;
    }
  env[k] = 0;
  if (block) FreeEnvironmentStringsA(block);
  _qn_envp = _environ = env;
}

int main(int argc, char** argv, char** envp);

void __cdecl mainCRTStartup(void) {
  /* the floating-point unit as programs on this platform expect it: double precision, rounding
     to nearest, every exception masked */
  unsigned short cw = 0x027F;
  __asm__ volatile("fninit\n\tfldcw %0" ::"m"(cw));
  qn_env();
  qn_args();
  _qn_stdio_init();
  _qn_tz_init();
  for (const qn_ifn* p = __xi_a + 1; p < __xi_z; ++p)
    if (*p && (*p)() != 0) {
      static const char msg[] = "runtime error: a program initialiser failed\r\n";
      K_DWORD done;
      WriteFile(GetStdHandle((K_DWORD)-12), msg, sizeof msg - 1, &done, 0);
      ExitProcess(255);
    }
  qn_run_list(__xc_a, __xc_z);
  _qn_tls_init();
  exit(main(__argc, __argv, _environ));
}
