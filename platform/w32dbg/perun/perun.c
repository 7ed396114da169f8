/* pe-run: runs a 32-bit PE image under Linux i386 system calls (directly or in the user-mode
   emulator). It maps the image at its preferred base (relocating it when that place is taken),
   binds its imports of KERNEL32.DLL to the small kernel32 below, gives the main thread a stack
   and a thread block, reports the start through the debugger marker and jumps to the entry.
   Usage: pe-run IMAGE [COMMAND LINE]. Freestanding: no C library, system calls through int 0x80. */
#include "perun.h"

typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned int u32;
typedef int i32;

#define STDCALL __attribute__((stdcall))

/* ---- system calls ---- */
static i32 sc(i32 n, i32 a, i32 b, i32 c, i32 d, i32 e) {
  i32 r;
  __asm__ volatile("int $0x80" : "=a"(r) : "a"(n), "b"(a), "c"(b), "d"(c), "S"(d), "D"(e) : "memory");
  return r;
}
static i32 sc6(i32 n, i32 a, i32 b, i32 c, i32 d, i32 e, i32 f) {
  i32 r;
  i32 args[2] = {f, n};
  (void)args;
  __asm__ volatile(
      "push %%ebp\n\t"
      "mov 0(%%eax), %%ebp\n\t"
      "mov 4(%%eax), %%eax\n\t"
      "int $0x80\n\t"
      "pop %%ebp"
      : "=a"(r)
      : "a"(args), "b"(a), "c"(b), "d"(c), "S"(d), "D"(e)
      : "memory");
  return r;
}
#define SYS_exit 1
#define SYS_read 3
#define SYS_write 4
#define SYS_open 5
#define SYS_close 6
#define SYS_unlink 10
#define SYS_getpid 20
#define SYS_mkdir 39
#define SYS_munmap 91
#define SYS_ftruncate 93
#define SYS_clone 120
#define SYS_mprotect 125
#define SYS_nanosleep 162
#define SYS_mmap2 192
#define SYS_lstat64 196
#define SYS_getuid32 199
#define SYS_gettid 224
#define SYS_futex 240
#define SYS_set_thread_area 243
#define SYS_exit_group 252

#define PROT_RWX 7
#define MAP_PRIVATE 2
#define MAP_SHARED 1
#define MAP_FIXED_NOREPLACE 0x100000
#define MAP_ANON 0x20
#define O_RDONLY 0
#define O_RDWR 2
#define O_CREAT 0100
#define O_EXCL 0200
#define O_NOFOLLOW 0400000

void* memcpy(void* d, const void* s, u32 n) {
  u8* a = d;
  const u8* b = s;
  while (n--) *a++ = *b++;
  return d;
}
void* memset(void* d, int c, u32 n) {
  u8* a = d;
  while (n--) *a++ = (u8)c;
  return d;
}
static u32 slen(const char* s) {
  u32 n = 0;
  while (s[n]) ++n;
  return n;
}
static int lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
static int ieq(const char* a, const char* b) {
  while (*a && lower(*a) == lower(*b)) ++a, ++b;
  return lower(*a) == lower(*b);
}
static int seq(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}
static void* pr_map(u32 addr, u32 size, int fixed) {
  i32 r = sc6(SYS_mmap2, (i32)addr, (i32)size, PROT_RWX, MAP_PRIVATE | MAP_ANON | (fixed ? MAP_FIXED_NOREPLACE : 0), -1, 0);
  if (r < 0 && r > -4096) return 0;
  if (fixed && (u32)r != addr) {
    sc(SYS_munmap, r, (i32)size, 0, 0, 0);
    return 0;
  }
  return (void*)r;
}
static void pr_puts(int fd, const char* s) { sc(SYS_write, fd, (i32)s, (i32)slen(s), 0, 0); }

/* ---- the debugger marker ---- */
/* The debugger plants its internal breakpoint on pr_marker; without a debugger it just returns.
   A lock keeps one thread at a time in it. */
static volatile i32 pr_markerLock;
void pr_marker(u32 kind, const u32* record);
__asm__(
    ".text\n"
    ".globl pr_marker\n"
    "pr_marker:\n"
    "  nop\n" /* the debugger's breakpoint; it resumes on the next byte */
    "  ret\n");
static void pr_call_marker(u32 kind, const u32* record) {
  __asm__ volatile("call pr_marker" ::"a"(kind), "d"(record) : "memory", "ecx");
}
static void pr_report(u32 kind, const u32* record) {
  while (__sync_lock_test_and_set(&pr_markerLock, 1)) sc(SYS_nanosleep, 0, 0, 0, 0, 0);
  pr_call_marker(kind, record);
  __sync_lock_release(&pr_markerLock);
}

/* ---- PE images ---- */
#define RD16(p) (*(const u16*)(p))
#define RD32(p) (*(const u32*)(p))

struct pr_module {
  u32 base, size, entry, isDll, used;
  char name[64];
  u32 namePtr; /* the module name's address, where the load-DLL record points */
};
#define PR_MAXMOD 16
static struct pr_module pr_mods[PR_MAXMOD];
static char pr_dir[512]; /* folder of the image, for DLLs loaded by name */
static char pr_failure[160];

static void pr_fail(const char* a, const char* b) {
  u32 n = 0;
  for (; *a && n < sizeof pr_failure - 2; ++a) pr_failure[n++] = *a;
  for (; b && *b && n < sizeof pr_failure - 2; ++b) pr_failure[n++] = *b;
  pr_failure[n] = 0;
}

static u32 pr_lookupExport(u32 base, const char* name);
static u32 pr_kernel32(const char* name);

/* Reads a file whole into fresh memory; answers its size, 0 on failure. */
static u32 pr_readFile(const char* path, u8** out) {
  i32 fd = sc(SYS_open, (i32)path, O_RDONLY, 0, 0, 0);
  if (fd < 0) return 0;
  u32 cap = 1 << 20, n = 0;
  u8* buf = pr_map(0, cap, 0);
  for (;;) {
    if (!buf) return 0;
    i32 r = sc(SYS_read, fd, (i32)(buf + n), (i32)(cap - n), 0, 0);
    if (r < 0) return 0;
    if (r == 0) break;
    n += (u32)r;
    if (n == cap) {
      u8* bigger = pr_map(0, cap * 2, 0);
      if (!bigger) return 0;
      memcpy(bigger, buf, n);
      sc(SYS_munmap, (i32)buf, (i32)cap, 0, 0, 0);
      buf = bigger;
      cap *= 2;
    }
  }
  sc(SYS_close, fd, 0, 0, 0, 0);
  *out = buf;
  return n;
}

/* Maps an image file; fills the module; 0 on failure (message in pr_failure). */
static int pr_mapImage(const char* path, struct pr_module* m) {
  u8* f = 0;
  u32 fsize = pr_readFile(path, &f);
  if (!fsize) return pr_fail("cannot read ", path), 0;
  if (fsize < 0x40 || f[0] != 'M' || f[1] != 'Z') return pr_fail("not an executable: ", path), 0;
  u32 pe = RD32(f + 0x3C);
  if (pe + 0xF8 > fsize || RD32(f + pe) != 0x4550 || RD16(f + pe + 4) != 0x14C || RD16(f + pe + 0x18) != 0x10B)
    return pr_fail("not a 32-bit x86 PE image: ", path), 0;
  u32 nsec = RD16(f + pe + 6);
  u32 optSize = RD16(f + pe + 0x14);
  const u8* opt = f + pe + 0x18;
  u32 want = RD32(opt + 28), size = RD32(opt + 56), hdrs = RD32(opt + 60);
  u32 ndirs = RD32(opt + 92);
  const u8* dirs = opt + 96;
  const u8* sec = opt + optSize;
  u8* img = pr_map(want, size, 1);
  if (!img) {
    img = pr_map(0, size, 0);
    if (!img) return pr_fail("no room for ", path), 0;
  }
  u32 base = (u32)img;
  memcpy(img, f, hdrs < fsize ? hdrs : fsize);
  for (u32 i = 0; i < nsec; ++i, sec += 40) {
    u32 va = RD32(sec + 12), raw = RD32(sec + 16), off = RD32(sec + 20);
    if (raw && off + raw <= fsize && va + raw <= size) memcpy(img + va, f + off, raw);
  }
  /* Base relocations when the image did not get its preferred place. */
  if (base != want) {
    if (ndirs <= 5 || !RD32(dirs + 40)) return pr_fail("image cannot move and its place is taken: ", path), 0;
    u32 delta = base - want;
    u8* r = img + RD32(dirs + 40);
    u8* end = r + RD32(dirs + 44);
    while (r < end) {
      u32 page = RD32(r), blk = RD32(r + 4);
      if (blk < 8) break;
      for (u32 k = 8; k + 2 <= blk; k += 2) {
        u16 e = RD16(r + k);
        if ((e >> 12) == 3) *(u32*)(img + page + (e & 0xFFF)) += delta;
      }
      r += blk;
    }
  }
  /* Imports: only KERNEL32.DLL, bound to the runner's own functions. */
  if (ndirs > 1 && RD32(dirs + 8)) {
    for (u8* d = img + RD32(dirs + 8); RD32(d + 12); d += 20) {
      const char* dll = (const char*)img + RD32(d + 12);
      if (!ieq(dll, "KERNEL32.DLL") && !ieq(dll, "KERNEL32")) return pr_fail("library not found: ", dll), 0;
      u32* iat = (u32*)(img + RD32(d + 16));
      u32* ilt = RD32(d) ? (u32*)(img + RD32(d)) : iat;
      for (; *ilt; ++ilt, ++iat) {
        if (*ilt & 0x80000000u) return pr_fail("import by ordinal from ", dll), 0;
        const char* fn = (const char*)img + *ilt + 2;
        u32 a = pr_kernel32(fn);
        if (!a) return pr_fail("KERNEL32.DLL has no ", fn), 0;
        *iat = a;
      }
    }
  }
  m->base = base;
  m->size = size;
  m->entry = RD32(opt + 16) ? base + RD32(opt + 16) : 0;
  m->isDll = (RD16(f + pe + 0x16) & 0x2000) != 0;
  sc(SYS_munmap, (i32)f, (i32)((fsize + 0xFFFFF) & ~0xFFFFFu), 0, 0, 0);
  return 1;
}

static u32 pr_lookupExport(u32 base, const char* name) {
  const u8* img = (const u8*)base;
  u32 pe = RD32(img + 0x3C);
  const u8* opt = img + pe + 0x18;
  if (RD32(opt + 92) < 1 || !RD32(opt + 96)) return 0;
  const u8* ex = img + RD32(opt + 96);
  u32 n = RD32(ex + 24);
  const u32* names = (const u32*)(img + RD32(ex + 32));
  const u16* ords = (const u16*)(img + RD32(ex + 36));
  const u32* funcs = (const u32*)(img + RD32(ex + 28));
  for (u32 i = 0; i < n; ++i)
    if (seq((const char*)img + names[i], name)) return base + funcs[ords[i]];
  return 0;
}

/* ---- threads ---- */
struct pr_tib {
  u32 exceptionList, stackBase, stackLimit, subSystemTib, fiberData, arbitrary, self;
  u32 envPointer, pid, tid;
  u32 pad[2];
  u32 lastError;
  u32 pad2[32];
};
struct pr_desc {
  u32 entry, base, limit, flags;
};
static u32 pr_fsEntry = (u32)-1;

static struct pr_tib* pr_newTib(u32 stackBase, u32 stackLimit) {
  struct pr_tib* t = pr_map(0, 4096, 0);
  if (!t) return 0;
  t->exceptionList = 0xFFFFFFFFu;
  t->stackBase = stackBase;
  t->stackLimit = stackLimit;
  t->self = (u32)t;
  t->pid = (u32)sc(SYS_getpid, 0, 0, 0, 0, 0);
  return t;
}
static void pr_descFor(struct pr_desc* d, struct pr_tib* t) {
  d->entry = pr_fsEntry;
  d->base = (u32)t;
  d->limit = 0xFFF;
  d->flags = 1 | (1 << 6); /* 32-bit segment, usable */
}

/* ---- handles of the mini kernel32 ---- */
enum { H_FREE, H_STD, H_THREAD, H_SEM, H_MODULE };
struct pr_handle {
  u32 kind;
  volatile i32* word; /* thread: its id word (cleared at exit); semaphore: count, maximum, users */
  i32 max;
  u32 value;
  char path[96]; /* a named semaphore's file, removed when its last user closes it */
};
#define PR_MAXH 64
static struct pr_handle pr_handles[PR_MAXH];
static volatile i32 pr_handleLock;

static u32 pr_newHandle(u32 kind, volatile i32* word, i32 max, u32 value) {
  while (__sync_lock_test_and_set(&pr_handleLock, 1)) {
  }
  u32 h = 0;
  for (u32 i = 1; i < PR_MAXH; ++i)
    if (pr_handles[i].kind == H_FREE) {
      pr_handles[i].kind = kind;
      pr_handles[i].word = word;
      pr_handles[i].max = max;
      pr_handles[i].value = value;
      h = i * 4;
      break;
    }
  __sync_lock_release(&pr_handleLock);
  return h;
}
static struct pr_handle* pr_handle(u32 h) {
  if (h % 4 || h / 4 == 0 || h / 4 >= PR_MAXH || pr_handles[h / 4].kind == H_FREE) return 0;
  return &pr_handles[h / 4];
}

static char** pr_envp;
static const char* pr_cmdline = "";

/* ---- kernel32 ---- */
static STDCALL void k_ExitProcess(u32 code) {
  u32 rec[1] = {code};
  pr_report(PERUN_EXIT, rec);
  sc(SYS_exit_group, (i32)(code & 0xFF), 0, 0, 0, 0);
}
static STDCALL void k_OutputDebugStringA(const char* s) {
  u32 rec[2] = {(u32)s, s ? slen(s) + 1 : 0};
  if (s) pr_report(PERUN_DEBUGSTRING, rec);
}
static STDCALL u32 k_GetCurrentThreadId(void) { return (u32)sc(SYS_gettid, 0, 0, 0, 0, 0); }
static STDCALL u32 k_GetCurrentProcessId(void) { return (u32)sc(SYS_getpid, 0, 0, 0, 0, 0); }
static STDCALL void k_Sleep(u32 ms) {
  i32 ts[2] = {(i32)(ms / 1000), (i32)((ms % 1000) * 1000000)};
  sc(SYS_nanosleep, (i32)ts, 0, 0, 0, 0);
}
static STDCALL const char* k_GetCommandLineA(void) { return pr_cmdline; }
static STDCALL u32 k_GetStdHandle(u32 which) {
  if (which == (u32)-10) return 0xFFF0;
  if (which == (u32)-11) return 0xFFF4;
  if (which == (u32)-12) return 0xFFF8;
  return (u32)-1;
}
static STDCALL i32 k_WriteFile(u32 h, const void* buf, u32 n, u32* written, void* ovl) {
  (void)ovl;
  i32 fd = h == 0xFFF4 ? 1 : h == 0xFFF8 ? 2 : -1;
  if (written) *written = 0;
  if (fd < 0) return 0;
  i32 r = sc(SYS_write, fd, (i32)buf, (i32)n, 0, 0);
  if (r < 0) return 0;
  if (written) *written = (u32)r;
  return 1;
}
static STDCALL u32 k_GetEnvironmentVariableA(const char* name, char* buf, u32 size) {
  u32 n = slen(name);
  for (char** e = pr_envp; e && *e; ++e) {
    const char* v = *e;
    u32 i = 0;
    while (i < n && lower(v[i]) == lower(name[i])) ++i;
    if (i != n || v[n] != '=') continue;
    v += n + 1;
    u32 len = slen(v);
    if (len + 1 > size) return len + 1;
    memcpy(buf, v, len + 1);
    return len;
  }
  return 0;
}

struct pr_start {
  u32 (STDCALL *fn)(void*);
  void* param;
  struct pr_tib* tib;
};

/* First code of a new thread (its stack holds the pr_start record). */
__attribute__((used)) static void pr_threadMain(struct pr_start* st) {
  u32 tid = (u32)sc(SYS_gettid, 0, 0, 0, 0, 0);
  st->tib->tid = tid;
  u32 rec[2] = {tid, (u32)st->fn};
  pr_report(PERUN_THREAD_START, rec);
  u32 code = st->fn(st->param);
  u32 rec2[2] = {tid, code};
  pr_report(PERUN_THREAD_EXIT, rec2);
  sc(SYS_exit, (i32)code, 0, 0, 0, 0);
}

#define CLONE_FLAGS (0x100 | 0x200 | 0x400 | 0x800 | 0x10000 | 0x40000 | 0x80000 | 0x100000 | 0x200000)
/* clone(flags, stack, parent tid, tls, child tid); the child calls pr_threadMain(stack[0]). */
static i32 pr_clone(u32 flags, u32* stack, volatile i32* ptid, struct pr_desc* tls, volatile i32* ctid) {
  i32 r;
  __asm__ volatile(
      "int $0x80\n\t"
      "test %%eax, %%eax\n\t"
      "jnz 1f\n\t"
      "xor %%ebp, %%ebp\n\t"
      "call pr_threadMain\n\t"
      "hlt\n"
      "1:"
      : "=a"(r)
      : "a"(SYS_clone), "b"(flags), "c"(stack), "d"(ptid), "S"(tls), "D"(ctid)
      : "memory");
  return r;
}

static STDCALL u32 k_CreateThread(void* attr, u32 stackSize, u32 (STDCALL *fn)(void*), void* param, u32 flags,
                                  u32* tidOut) {
  (void)attr;
  (void)flags;
  u32 size = stackSize < 0x40000 ? 0x40000 : (stackSize + 0xFFF) & ~0xFFFu;
  u8* stack = pr_map(0, size, 0);
  if (!stack) return 0;
  struct pr_tib* tib = pr_newTib((u32)stack + size, (u32)stack);
  volatile i32* word = (volatile i32*)&tib->pad[0];
  struct pr_start* st = (struct pr_start*)(stack + size - 64);
  st->fn = fn;
  st->param = param;
  st->tib = tib;
  u32* sp = (u32*)((u8*)st - 16);
  sp[0] = (u32)st; /* argument of pr_threadMain as its caller pushed it */
  struct pr_desc d;
  pr_descFor(&d, tib);
  i32 tid = pr_clone(CLONE_FLAGS, sp - 0, word, &d, word);
  if (tid < 0) return 0;
  *word = tid;
  if (tidOut) *tidOut = (u32)tid;
  return pr_newHandle(H_THREAD, word, 0, (u32)tid);
}

static void pr_futexWait(volatile i32* w, i32 val, u32 ms) {
  i32 ts[2] = {(i32)(ms / 1000), (i32)((ms % 1000) * 1000000)};
  sc(SYS_futex, (i32)w, 0, val, ms == 0xFFFFFFFFu ? 0 : (i32)ts, 0);
}

/* Named semaphores live in a file per name under /tmp/pe-run-UID (owner only) so that two
   programs of the user share them; the count is a futex word in that file. */
static volatile i32* pr_namedSem(const char* name, i32 initial, i32 max, int create, char* path) {
  const char* pre = "/tmp/pe-run-";
  u32 n = 0;
  while (*pre) path[n++] = *pre++;
  u32 uid = (u32)sc(SYS_getuid32, 0, 0, 0, 0, 0);
  char digits[12];
  u32 k = 0;
  do digits[k++] = (char)('0' + uid % 10), uid /= 10;
  while (uid);
  while (k) path[n++] = digits[--k];
  path[n] = 0;
  sc(SYS_mkdir, (i32)path, 0700, 0, 0, 0);
  /* The folder must be the user's own and closed to others (not a link someone else planted). */
  u32 st[24];
  if (sc(SYS_lstat64, (i32)path, (i32)st, 0, 0, 0) != 0 || (st[4] & 0170000) != 0040000 || (st[4] & 077) ||
      st[6] != (u32)sc(SYS_getuid32, 0, 0, 0, 0, 0))
    return 0;
  path[n++] = '/';
  for (const char* p = name; *p && n < 95; ++p) {
    char c = *p;
    path[n++] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '_';
  }
  path[n] = 0;
  int fresh = 1;
  i32 fd = create ? sc(SYS_open, (i32)path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600, 0, 0) : -1;
  if (fd < 0) {
    fresh = 0;
    fd = sc(SYS_open, (i32)path, O_RDWR | O_NOFOLLOW, 0, 0, 0);
  }
  if (fd < 0) return 0;
  if (fresh) sc(SYS_ftruncate, fd, 8, 0, 0, 0);
  i32 r = sc6(SYS_mmap2, 0, 4096, 3, MAP_SHARED, fd, 0);
  sc(SYS_close, fd, 0, 0, 0, 0);
  if (r < 0 && r > -4096) return 0;
  volatile i32* w = (volatile i32*)r;
  if (fresh) {
    w[1] = max;
    w[0] = initial;
  }
  __sync_fetch_and_add(&w[2], 1);
  return w;
}

static STDCALL u32 k_CreateSemaphoreA(void* attr, i32 initial, i32 max, const char* name) {
  (void)attr;
  if (max <= 0 || initial < 0 || initial > max) return 0;
  volatile i32* w;
  char path[96] = "";
  if (name && *name) {
    w = pr_namedSem(name, initial, max, 1, path);
  } else {
    w = pr_map(0, 4096, 0);
    if (w) w[0] = initial, w[1] = max;
  }
  u32 h = w ? pr_newHandle(H_SEM, w, w[1], 0) : 0;
  if (h) memcpy(pr_handles[h / 4].path, path, sizeof path);
  return h;
}
static STDCALL u32 k_OpenSemaphoreA(u32 access, i32 inherit, const char* name) {
  (void)access;
  (void)inherit;
  char path[96] = "";
  volatile i32* w = name ? pr_namedSem(name, 0, 0, 0, path) : 0;
  u32 h = w ? pr_newHandle(H_SEM, w, w[1], 0) : 0;
  if (h) memcpy(pr_handles[h / 4].path, path, sizeof path);
  return h;
}
static STDCALL i32 k_ReleaseSemaphore(u32 h, i32 n, i32* prev) {
  struct pr_handle* p = pr_handle(h);
  if (!p || p->kind != H_SEM || n <= 0) return 0;
  for (;;) {
    i32 c = *p->word;
    if (c + n > p->word[1]) return 0;
    if (__sync_bool_compare_and_swap(p->word, c, c + n)) {
      if (prev) *prev = c;
      break;
    }
  }
  sc(SYS_futex, (i32)p->word, 1, 0x7FFFFFFF, 0, 0);
  return 1;
}
static STDCALL u32 k_WaitForSingleObject(u32 h, u32 ms) {
  struct pr_handle* p = pr_handle(h);
  if (!p) return 0xFFFFFFFFu;
  if (p->kind == H_THREAD) {
    for (;;) {
      i32 v = *p->word;
      if (!v) return 0;
      if (ms == 0) return 0x102;
      pr_futexWait(p->word, v, ms);
      if (ms != 0xFFFFFFFFu && *p->word) return 0x102;
    }
  }
  if (p->kind == H_SEM) {
    for (;;) {
      i32 c = *p->word;
      if (c > 0) {
        if (__sync_bool_compare_and_swap(p->word, c, c - 1)) return 0;
        continue;
      }
      if (ms == 0) return 0x102;
      pr_futexWait(p->word, 0, ms);
      if (ms != 0xFFFFFFFFu && *p->word <= 0) return 0x102;
    }
  }
  return 0xFFFFFFFFu;
}
static STDCALL i32 k_CloseHandle(u32 h) {
  struct pr_handle* p = pr_handle(h);
  if (!p || p->kind == H_MODULE) return 0;
  if (p->kind == H_SEM && p->path[0] && __sync_sub_and_fetch(&p->word[2], 1) == 0) sc(SYS_unlink, (i32)p->path, 0, 0, 0, 0);
  p->path[0] = 0;
  p->kind = H_FREE;
  return 1;
}
static STDCALL u32 k_GetLastError(void) { return 0; }

/* DLLs of the kit: PE images beside the program (names without a folder only). */
static STDCALL u32 k_LoadLibraryA(const char* name) {
  if (!name || !*name) return 0;
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') return 0;
  if (ieq(name, "KERNEL32.DLL") || ieq(name, "KERNEL32")) return pr_mods[1].base;
  for (u32 i = 2; i < PR_MAXMOD; ++i)
    if (pr_mods[i].used && ieq(pr_mods[i].name, name)) {
      ++pr_mods[i].used;
      return pr_mods[i].base;
    }
  u32 slot = 0;
  for (u32 i = 2; i < PR_MAXMOD && !slot; ++i)
    if (!pr_mods[i].used) slot = i;
  if (!slot) return 0;
  char path[600];
  u32 n = 0;
  for (const char* p = pr_dir; *p && n < 500; ++p) path[n++] = *p;
  for (const char* p = name; *p && n < 598; ++p) path[n++] = *p;
  path[n] = 0;
  struct pr_module* m = &pr_mods[slot];
  if (!pr_mapImage(path, m)) {
    /* The folder's own spelling may differ in case: try the name in lower case. */
    for (u32 k = slen(pr_dir); path[k]; ++k) path[k] = (char)lower(path[k]);
    if (!pr_mapImage(path, m)) return 0;
  }
  u32 k = 0;
  for (const char* p = name; *p && k < sizeof m->name - 1; ++p) m->name[k++] = *p;
  m->name[k] = 0;
  m->namePtr = (u32)m->name;
  m->used = 1;
  u32 rec[3] = {m->base, (u32)&m->namePtr, m->size};
  pr_report(PERUN_DLL_LOAD, rec);
  if (m->entry) {
    i32 (STDCALL *main)(u32, u32, u32) = (void*)m->entry;
    main(m->base, 1, 0);
  }
  return m->base;
}
static STDCALL i32 k_FreeLibrary(u32 h) {
  for (u32 i = 2; i < PR_MAXMOD; ++i)
    if (pr_mods[i].used && pr_mods[i].base == h) {
      if (--pr_mods[i].used) return 1;
      struct pr_module* m = &pr_mods[i];
      if (m->entry) {
        i32 (STDCALL *main)(u32, u32, u32) = (void*)m->entry;
        main(m->base, 0, 0);
      }
      u32 rec[1] = {m->base};
      pr_report(PERUN_DLL_UNLOAD, rec);
      sc(SYS_munmap, (i32)m->base, (i32)m->size, 0, 0, 0);
      return 1;
    }
  return h == pr_mods[1].base;
}
static STDCALL u32 k_GetProcAddress(u32 h, const char* name) {
  if ((u32)name < 0x10000) return 0;
  if (h == pr_mods[1].base) return pr_kernel32(name);
  for (u32 i = 2; i < PR_MAXMOD; ++i)
    if (pr_mods[i].used && pr_mods[i].base == h) return pr_lookupExport(h, name);
  return 0;
}

static const struct {
  const char* name;
  void* fn;
} pr_k32[] = {
    {"ExitProcess", (void*)k_ExitProcess},
    {"OutputDebugStringA", (void*)k_OutputDebugStringA},
    {"GetCurrentThreadId", (void*)k_GetCurrentThreadId},
    {"GetCurrentProcessId", (void*)k_GetCurrentProcessId},
    {"Sleep", (void*)k_Sleep},
    {"CreateThread", (void*)k_CreateThread},
    {"GetEnvironmentVariableA", (void*)k_GetEnvironmentVariableA},
    {"CreateSemaphoreA", (void*)k_CreateSemaphoreA},
    {"OpenSemaphoreA", (void*)k_OpenSemaphoreA},
    {"ReleaseSemaphore", (void*)k_ReleaseSemaphore},
    {"WaitForSingleObject", (void*)k_WaitForSingleObject},
    {"CloseHandle", (void*)k_CloseHandle},
    {"LoadLibraryA", (void*)k_LoadLibraryA},
    {"GetProcAddress", (void*)k_GetProcAddress},
    {"FreeLibrary", (void*)k_FreeLibrary},
    {"WriteFile", (void*)k_WriteFile},
    {"GetStdHandle", (void*)k_GetStdHandle},
    {"GetCommandLineA", (void*)k_GetCommandLineA},
    {"GetLastError", (void*)k_GetLastError},
};
static u32 pr_kernel32(const char* name) {
  for (u32 i = 0; i < sizeof pr_k32 / sizeof pr_k32[0]; ++i)
    if (seq(pr_k32[i].name, name)) return (u32)pr_k32[i].fn;
  return 0;
}


/* ---- start ---- */
static char pr_k32Name[] = "KERNEL32.DLL";
static u32 pr_k32NamePtr = (u32)pr_k32Name;
static u32 pr_imageNamePtr;
extern char __executable_start[], _end[];

__attribute__((used)) static void pr_main(u32* sp) {
  i32 argc = (i32)sp[0];
  char** argv = (char**)(sp + 1);
  pr_envp = argv + argc + 1;
  if (argc < 2) {
    pr_puts(2, "usage: pe-run IMAGE [COMMAND LINE]\n");
    sc(SYS_exit_group, 2, 0, 0, 0, 0);
  }
  const char* path = argv[1];
  pr_cmdline = argc > 2 ? argv[2] : path;
  u32 cut = 0;
  for (u32 i = 0; path[i]; ++i)
    if (path[i] == '/') cut = i + 1;
  if (cut < sizeof pr_dir) {
    memcpy(pr_dir, path, cut);
    pr_dir[cut] = 0;
  }
  /* A descriptor for FS, shared by every thread's thread block. */
  struct pr_desc d = {(u32)-1, 0, 0xFFF, 1 | (1 << 6)};
  struct pr_tib* tib = 0;
  struct pr_module* m = &pr_mods[0];
  if (!pr_mapImage(path, m) || m->isDll || !m->entry) {
    if (!pr_failure[0]) pr_fail("not a program: ", path);
    u32 rec[1] = {(u32)pr_failure};
    pr_report(PERUN_FAILED, rec);
    pr_puts(2, "pe-run: ");
    pr_puts(2, pr_failure);
    pr_puts(2, "\n");
    sc(SYS_exit_group, 127, 0, 0, 0, 0);
  }
  m->used = 1;
  pr_imageNamePtr = (u32)path;
  pr_mods[1].base = (u32)__executable_start;
  pr_mods[1].size = ((u32)_end - (u32)__executable_start + 0xFFF) & ~0xFFFu;
  pr_mods[1].used = 1;
  /* Stack of the size the image asks for (at least 256 KB). */
  const u8* opt = (const u8*)m->base + RD32((const u8*)m->base + 0x3C) + 0x18;
  u32 reserve = RD32(opt + 72);
  if (reserve < 0x40000) reserve = 0x40000;
  if (reserve > 0x1000000) reserve = 0x1000000;
  u8* stack = pr_map(0, reserve, 0);
  if (!stack) sc(SYS_exit_group, 127, 0, 0, 0, 0);
  tib = pr_newTib((u32)stack + reserve, (u32)stack);
  d.base = (u32)tib;
  if (sc(SYS_set_thread_area, (i32)&d, 0, 0, 0, 0) == 0) {
    pr_fsEntry = d.entry;
    u16 sel = (u16)(d.entry * 8 + 3);
    __asm__ volatile("mov %0, %%fs" ::"r"(sel));
  }
  tib->tid = (u32)sc(SYS_gettid, 0, 0, 0, 0, 0);
  u32 rec[8] = {m->base, m->entry, m->size, (u32)&pr_imageNamePtr, pr_mods[1].base, (u32)&pr_k32NamePtr,
                pr_mods[1].size, tib->tid};
  pr_report(PERUN_START, rec);
  /* Switch to the program's stack and call its entry; a return ends the process. */
  u32 code;
  __asm__ volatile(
      "mov %%esp, %%esi\n\t"
      "mov %1, %%esp\n\t"
      "xor %%ebp, %%ebp\n\t"
      "call *%2\n\t"
      "mov %%esi, %%esp"
      : "=a"(code)
      : "r"((u32)stack + reserve - 16), "r"(m->entry)
      : "esi", "ebx", "ecx", "edx", "edi", "memory");
  k_ExitProcess(code);
}

/* The entry of the runner: a jump over the magic word and the marker's address, which the
   debugger reads at the first instruction before anything runs. */
__asm__(
    ".text\n"
    ".globl _start\n"
    "_start:\n"
    "  jmp 1f\n"
    "  .long 0x4E555250\n"
    "  .long pr_marker\n"
    "1:\n"
    "  mov %esp, %eax\n"
    "  and $-16, %esp\n"
    "  sub $12, %esp\n"
    "  push %eax\n"
    "  call pr_main\n"
    "  hlt\n");
