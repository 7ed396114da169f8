/* pe-run: runs a 32-bit PE image under Linux i386 system calls (directly or in the user-mode
   emulator). It maps the image at its preferred base (relocating it when that place is taken),
   binds its imports of KERNEL32.DLL to the small kernel32 below, gives the main thread a stack
   and a thread block, reports the start through the debugger marker and jumps to the entry.
   Usage: pe-run IMAGE [COMMAND LINE]. Freestanding: no C library, system calls through int 0x80. */
#include "perun.h"
#include "peimage.h"

/* Loads a Windows program into the runner's own address space and answers its KERNEL32 imports
   with the k_ functions, which turn them into Linux system calls. pr_main drives the start:
   pr_mapImage checks, copies, relocates and binds the image, a thread block and FS are set up, the
   start is reported, and the entry is called on its own stack. The module, handle, drive and
   region tables are shared by the program's threads. File names pass through pr_hostPath on the
   way in and pr_toWindows on the way out. */
typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned int u32;
typedef int i32;

/* The called function pops its own arguments, as Win32 callers expect. A k_ function without this
   would leave the program's stack off by four bytes per argument after a call. */
#define STDCALL __attribute__((stdcall))

/* ---- system calls ---- */
static i32 sc(i32 n, i32 a, i32 b, i32 c, i32 d, i32 e) {
  i32 r;
  /* Pointers travel as plain integers, so the memory clobber is needed: it makes the compiler
     store buffers before the call and reload them after it. A failure comes back as a negative
     error number. */
  __asm__ volatile("int $0x80" : "=a"(r) : "a"(n), "b"(a), "c"(b), "d"(c), "S"(d), "D"(e) : "memory");
  return r;
}
static i32 sc6(i32 n, i32 a, i32 b, i32 c, i32 d, i32 e, i32 f) {
  i32 r;
  /* The sixth argument belongs in EBP, which the compiler may be using itself, and the other
     registers are taken. So EAX first points to this pair; EBP is loaded from it before EAX is
     overwritten with the call number. */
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
#define SYS_chdir 12
#define SYS_lseek 19
#define SYS_rename 38
#define SYS_rmdir 40
#define SYS_dup 41
#define SYS_ioctl 54
#define SYS_fsync 118
#define SYS_llseek 140
#define SYS_getcwd 183
#define SYS_stat64 195
#define SYS_fstat64 197
#define SYS_madvise 219
#define SYS_getdents64 220
#define SYS_clock_gettime 265
#define SYS_clock_gettime64 403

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
#define O_WRONLY 1
#define O_TRUNC 01000
#define O_DIRECTORY 0200000
#define O_LARGEFILE 0100000
#define O_CLOEXEC 02000000

/* The compiler may emit calls to memcpy and memset for plain structure copies and clears, so both
   must exist here although no C library is linked. */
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
/* Compares without regard to ASCII case. The loop stops at the first difference or at the end of
   a, so the last comparison holds only when both texts end together: "abc" and "ABCD" stop at 0
   against 'd' and differ. */
static int ieq(const char* a, const char* b) {
  while (*a && lower(*a) == lower(*b)) ++a, ++b;
  return lower(*a) == lower(*b);
}
static int seq(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}
/* Gives fresh zeroed pages, readable, writable and executable; 0 on failure. With fixed set the
   answer is the wanted address or 0, and a mapping already at that place is left alone. */
static void* pr_map(u32 addr, u32 size, int fixed) {
  i32 r = sc6(SYS_mmap2, (i32)addr, (i32)size, PROT_RWX, MAP_PRIVATE | MAP_ANON | (fixed ? MAP_FIXED_NOREPLACE : 0), -1, 0);
  /* Addresses above 2 GB are negative as i32 yet valid; only -4095 to -1 are error numbers. */
  if (r < 0 && r > -4096) return 0;
  /* A kernel that does not know MAP_FIXED_NOREPLACE treats the address as a hint and may choose
     another place, which is given back here. */
  if (fixed && (u32)r != addr) {
    sc(SYS_munmap, r, (i32)size, 0, 0, 0);
    return 0;
  }
  return (void*)r;
}
static void pr_puts(int fd, const char* s) { sc(SYS_write, fd, (i32)s, (i32)slen(s), 0, 0); }

/* ---- the debugger marker ---- */
/* The debugger plants its internal breakpoint on pr_marker; without a debugger it just returns.
   A lock keeps one thread at a time in it. Module-level assembly comes before the functions, so
   the marker is the first code, which the build links at 0x600013F0. */
static volatile i32 pr_markerLock;
void pr_marker(u32 kind, const u32* record);
/* Written in assembly so that the function is exactly these two instructions, with no prologue
   before the breakpoint byte. */
__asm__(
    ".text\n"
    ".globl pr_marker\n"
    "pr_marker:\n"
    "  nop\n" /* the debugger's breakpoint; it resumes on the next byte */
    "  ret\n");
/* Passes the kind in EAX and the record's address in EDX. The memory clobber forces the record's
   fields to be stored before the marker is reached. */
static void pr_call_marker(u32 kind, const u32* record) {
  __asm__ volatile("call pr_marker" ::"a"(kind), "d"(record) : "memory", "ecx");
}
static void pr_report(u32 kind, const u32* record) {
  while (__sync_lock_test_and_set(&pr_markerLock, 1)) sc(SYS_nanosleep, 0, 0, 0, 0, 0);
  /* Records are mostly local arrays of the caller, so they are valid only until this call returns.
     The lock is held across it so that a second thread cannot enter the marker meanwhile. */
  pr_call_marker(kind, record);
  __sync_lock_release(&pr_markerLock);
}

/* ---- PE images ---- */
#define RD16(p) (*(const u16*)(p))
/* Reads at addresses of any alignment, which x86 permits; PE fields are not all aligned. */
#define RD32(p) (*(const u32*)(p))

struct pr_module {
  /* In slot 0 (the program) and slot 1 (the runner as kernel32) used is just a mark. For a DLL it
     counts the loads not yet freed, and 0 means that the slot is free. */
  u32 base, size, entry, isDll, used;
  u32 tlsStart, tlsEnd, tlsIndex, tlsZero, tlsCallbacks; /* the image's TLS directory (VAs) */
  char name[64];
  u32 namePtr; /* the module name's address, where the load-DLL record points */
};
/* Slots 0 and 1 are taken by the program and kernel32, which leaves 14 for DLLs. */
#define PR_MAXMOD 16
static struct pr_module pr_mods[PR_MAXMOD];
/* Ends with a slash, or is empty when the image was named without a folder, so that a DLL's name
   can be appended directly. */
static char pr_dir[512]; /* folder of the image, for DLLs loaded by name */
static char pr_failure[400];

/* Joins up to four parts into pr_failure. A null part is skipped, and a text that is too long is
   cut so that the closing zero still fits. */
static void pr_fail2(const char* a, const char* b, const char* c, const char* d) {
  const char* parts[4] = {a, b, c, d};
  u32 n = 0;
  for (int i = 0; i < 4; ++i)
    for (const char* p = parts[i]; p && *p && n < sizeof pr_failure - 2; ++p) pr_failure[n++] = *p;
  pr_failure[n] = 0;
}

static void pr_fail(const char* a, const char* b) { pr_fail2(a, b, 0, 0); }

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
    /* The buffer doubles as soon as it is full, even if the file ends just there: a file of
       exactly 1 MB moves to a 2 MB buffer before the next read answers 0. */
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
  /* An empty file also gives 0, so callers treat it like one that cannot be read. */
  return n;
}

/* Maps an image file; fills the module; 0 on failure (message in pr_failure). */
static int pr_mapImage(const char* path, struct pr_module* m) {
  u8* f = 0;
  u32 fsize = pr_readFile(path, &f);
  if (!fsize) return pr_fail("cannot read ", path), 0;
  /* Every size, count and address the loader uses is checked before it is used (peimage.h): a
     file that is no valid program is refused before anything of it runs. */
  struct pe_layout l;
  const char* why = pe_readHeaders(f, fsize, &l);
  if (why) {
    pr_fail2("not a valid Win32 application (", why, "): ", path);
    return 0;
  }
  u32 want = l.want, size = l.size;
  u32 ndirs = l.ndirs;
  /* The preferred base is tried first because the image then needs no relocation; when it is
     taken, the kernel picks a place and the relocation step below becomes necessary. */
  u8* img = pr_map(want, size, 1);
  if (!img) {
    img = pr_map(0, size, 0);
    if (!img) return pr_fail("no room for ", path), 0;
  }
  const u8* dirs = img + l.opt + 96;
  /* The fresh mapping is zeroed, as pe_copySections requires, so the part of a section that has no
     bytes in the file reads as 0. */
  pe_copySections(f, fsize, &l, img);
  /* Has to pass before the relocations, imports and thread-local storage are followed below; those
     loops rely on its bounds and do not repeat most of them. */
  why = pe_checkDirectories(img, &l);
  if (why) {
    pr_fail2("not a valid Win32 application (", why, "): ", path);
    return 0;
  }
  u32 base = (u32)img;
  /* Base relocations when the image did not get its preferred place. */
  if (base != want) {
    /* Directory 5, at 5 * 8 = 40 bytes into the directories, holds the relocations. An image
       without them works only at its preferred base. */
    if (ndirs <= 5 || !RD32(dirs + 40)) return pr_fail("image cannot move and its place is taken: ", path), 0;
    /* Unsigned, so a move to a lower address works too: the addition wraps to the right value. */
    u32 delta = base - want;
    u8* r = img + RD32(dirs + 40);
    u8* end = r + RD32(dirs + 44);
    while (r + 8 <= end) {
      u32 page = RD32(r), blk = RD32(r + 4);
      if (blk < 8) break;
      for (u32 k = 8; k + 2 <= blk; k += 2) {
        u16 e = RD16(r + k);
        /* The top four bits of an entry are its type and the low twelve the place in the page. For
           page 0x1000 the entry 0x3010 is type 3 at RVA 0x1010, whose 32-bit address is moved by
           delta. */
        if ((e >> 12) == 3) *(u32*)(img + page + (e & 0xFFF)) += delta;
      }
      r += blk;
    }
  }
  /* Imports: only KERNEL32.DLL, bound to the runner's own functions. */
  if (ndirs > 1 && RD32(dirs + 8)) {
    /* Import descriptors are 20 bytes long, and one whose library name is 0 ends the list. */
    for (u8* d = img + RD32(dirs + 8); RD32(d + 12); d += 20) {
      const char* dll = (const char*)img + RD32(d + 12);
      if (!ieq(dll, "KERNEL32.DLL") && !ieq(dll, "KERNEL32")) return pr_fail("library not found: ", dll), 0;
      u32* iat = (u32*)(img + RD32(d + 16));
      /* Names are read from the lookup table when there is one, else from the address table
         itself. That works because each name is read before its own slot is overwritten with the
         function's address. */
      u32* ilt = RD32(d) ? (u32*)(img + RD32(d)) : iat;
      for (; *ilt; ++ilt, ++iat) {
        if (*ilt & 0x80000000u) return pr_fail("import by ordinal from ", dll), 0;
        /* The name follows a 16-bit hint, which is not used here. */
        const char* fn = (const char*)img + *ilt + 2;
        u32 a = pr_kernel32(fn);
        /* A single missing function refuses the image at load time, before its code runs. */
        if (!a) return pr_fail("KERNEL32.DLL has no ", fn), 0;
        *iat = a;
      }
    }
  }
  /* Thread-local storage: the template each thread's block starts from. Its addresses are the
     image's (relocated above): each must lie in the image. */
  m->tlsStart = m->tlsEnd = m->tlsIndex = m->tlsZero = m->tlsCallbacks = 0;
  if (ndirs > 9 && RD32(dirs + 72) && RD32(dirs + 76) >= 24) {
    const u8* t = img + RD32(dirs + 72);
    u32 start = RD32(t), stop = RD32(t + 4), index = RD32(t + 8), callbacks = RD32(t + 12), zero = RD32(t + 16);
    if (stop < start || (start && !pe_vaInside(base, size, start, stop - start)) || (index && !pe_vaInside(base, size, index, 4)) ||
        (callbacks && !pe_vaInside(base, size, callbacks, 4)) || zero > PE_MAX_IMAGE) {
      pr_fail2("not a valid Win32 application (", "the thread-local storage lies outside the image", "): ", path);
      return 0;
    }
    m->tlsStart = start;
    m->tlsEnd = stop;
    m->tlsIndex = index;
    m->tlsCallbacks = callbacks;
    m->tlsZero = zero;
    /* Tells the program's code to use slot 0 of the thread's array, which is where pr_newTib puts
       its block. */
    if (m->tlsIndex) *(u32*)m->tlsIndex = 0;
  }
  m->base = base;
  m->size = size;
  /* 0 stays 0 instead of becoming the base: pr_main refuses a program without an entry, and a DLL
     without one is loaded with no call. */
  m->entry = l.entry ? base + l.entry : 0;
  /* The DLL bit of the header's characteristics. It is read from the file buffer, so this has to
     come before the unmapping below. */
  m->isDll = (RD16(f + l.pe + 0x16) & 0x2000) != 0;
  sc(SYS_munmap, (i32)f, (i32)((fsize + 0xFFFFF) & ~0xFFFFFu), 0, 0, 0);
  return 1;
}

/* Goes through three tables: the place of the name gives an index in ords, and that index picks
   the address. If name 2 has ords[2] = 5, the answer is base + funcs[5]. Letter case counts, and 0
   means not found. */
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

/* An export by its ordinal: the address table's entry at the ordinal less the table's base. */
static u32 pr_lookupOrdinal(u32 base, u32 ordinal) {
  const u8* img = (const u8*)base;
  u32 pe = RD32(img + 0x3C);
  const u8* opt = img + pe + 0x18;
  if (RD32(opt + 92) < 1 || !RD32(opt + 96)) return 0;
  const u8* ex = img + RD32(opt + 96);
  u32 first = RD32(ex + 16), count = RD32(ex + 20);
  /* With first 1 and count 3 the ordinals 1 to 3 pass. The comparison with first comes before the
     subtraction, which would wrap for a smaller ordinal. */
  if (ordinal < first || ordinal - first >= count) return 0;
  u32 rva = ((const u32*)(img + RD32(ex + 28)))[ordinal - first];
  /* An empty place in the address table holds RVA 0 and counts as not exported. */
  return rva ? base + rva : 0;
}

/* ---- threads ---- */
struct pr_tib {
  /* Code reaches these fields through FS by fixed offsets, so their order must not change: self is
     at 0x18, where pr_self reads it, and tid at 0x24. */
  u32 exceptionList, stackBase, stackLimit, subSystemTib, fiberData, arbitrary, self;
  u32 envPointer, pid, tid;
  /* pad[0], at 0x28, is the thread's id word, which the kernel sets and clears; pad[1], at 0x2C,
     points to the thread-local storage array. */
  u32 pad[2];
  u32 lastError;
  u32 pad2[32];
};
struct pr_desc {
  /* The layout that the kernel takes for set_thread_area and modify_ldt, so the fields must stay
     in this order. */
  u32 entry, base, limit, flags;
};
/* Stays at -1 until pr_main has an entry from the kernel; with -1, k_CreateThread does not ask for
   a selector. */
static u32 pr_fsEntry = (u32)-1;
static int pr_haveFs;

static struct pr_tib* pr_newTib(u32 stackBase, u32 stackLimit) {
  struct pr_tib* t = pr_map(0, 4096, 0);
  if (!t) return 0;
  /* Marks the end of the chain of exception handlers: none is installed yet. */
  t->exceptionList = 0xFFFFFFFFu;
  t->stackBase = stackBase;
  t->stackLimit = stackLimit;
  t->self = (u32)t;
  t->pid = (u32)sc(SYS_getpid, 0, 0, 0, 0, 0);
  /* The program's thread-local block: slot 0 of the array at offset 0x2C. */
  struct pr_module* m = &pr_mods[0];
  if (m->tlsEnd > m->tlsStart || m->tlsZero) {
    u32 data = m->tlsEnd > m->tlsStart ? m->tlsEnd - m->tlsStart : 0;
    /* Room for a 16-byte head, the template and the zeros after it, rounded up to pages: 16 + 0x20
       + 0x10 bytes take one page. The zeros need no writing because the mapping is fresh. */
    u32* block = pr_map(0, (16 + data + m->tlsZero + 0xFFF) & ~0xFFFu, 0);
    if (block) {
      memcpy(block + 4, (const void*)m->tlsStart, data);
      /* The first word of the head is slot 0 and points to the data 16 bytes further on. */
      block[0] = (u32)(block + 4);
      t->pad[1] = (u32)block;
    }
  }
  return t;
}
/* The image's TLS callbacks (reason 1 at the start, 2 and 3 as threads start and end). */
static void pr_tlsCallbacks(u32 reason) {
  struct pr_module* m = &pr_mods[0];
  if (!m->tlsCallbacks) return;
  /* The callbacks stand in an array of addresses that ends with 0; they run in that order on the
     calling thread. */
  for (const u32* p = (const u32*)m->tlsCallbacks; *p; ++p) {
    void (STDCALL *cb)(u32, u32, u32) = (void (STDCALL *)(u32, u32, u32))*p;
    cb(m->base, reason, 0);
  }
}
static void pr_descFor(struct pr_desc* d, struct pr_tib* t) {
  d->entry = pr_fsEntry;
  d->base = (u32)t;
  /* The limit counts bytes here and is the last valid offset, so 0xFFF covers the one page of the
     thread block. */
  d->limit = 0xFFF;
  d->flags = 1 | (1 << 6); /* 32-bit segment, usable */
}

/* ---- handles of the mini kernel32 ---- */
enum { H_FREE, H_STD, H_THREAD, H_SEM, H_MODULE, H_FILE, H_FIND };
/* What the fields hold depends on kind: a file keeps its descriptor in value, a search keeps its
   pr_find in word, and a thread has its id in value beside the id word. */
struct pr_handle {
  u32 kind;
  volatile i32* word; /* thread: its id word (cleared at exit); semaphore: count, maximum, users */
  i32 max;
  u32 value;
  char path[96]; /* a named semaphore's file, removed when its last user closes it */
};
/* Slot 0 is not given out, so 255 handles can be open at once. */
#define PR_MAXH 256
static struct pr_handle pr_handles[PR_MAXH];
static volatile i32 pr_handleLock;

static u32 pr_newHandle(u32 kind, volatile i32* word, i32 max, u32 value) {
  while (__sync_lock_test_and_set(&pr_handleLock, 1)) {
  }
  u32 h = 0;
  /* Handles are the slot number times 4, so slot 3 is handle 12. Starting at 1 keeps 0 free to
     mean that no slot was left. */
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
  /* Refuses 0, numbers that are no multiple of 4, slots past the table and closed ones. The
     standard handles such as 0xFFF0 fail here too (0xFFF0 / 4 is 16380), so pr_fd looks at them
     first. */
  if (h % 4 || h / 4 == 0 || h / 4 >= PR_MAXH || pr_handles[h / 4].kind == H_FREE) return 0;
  return &pr_handles[h / 4];
}

static char** pr_envp;
static const char* pr_cmdline = "";

/* ---- kernel32 ---- */
static void pr_restoreTerm(void);
static STDCALL void k_ExitProcess(u32 code) {
  /* exit_group does not return, so the terminal gets its old mode back before it. */
  pr_restoreTerm();
  u32 rec[1] = {code};
  pr_report(PERUN_EXIT, rec);
  /* The record carries the full code, but Linux keeps eight bits: a program that ends with 0x101
     is reported with 0x101 and leaves 1 as the host's exit status. */
  sc(SYS_exit_group, (i32)(code & 0xFF), 0, 0, 0, 0);
}
static STDCALL void k_OutputDebugStringA(const char* s) {
  /* The length includes the closing zero, so "hi" is reported with 3. A null text makes no report. */
  u32 rec[2] = {(u32)s, s ? slen(s) + 1 : 0};
  if (s) pr_report(PERUN_DEBUGSTRING, rec);
}
static STDCALL u32 k_GetCurrentThreadId(void) { return (u32)sc(SYS_gettid, 0, 0, 0, 0, 0); }
static STDCALL u32 k_GetCurrentProcessId(void) { return (u32)sc(SYS_getpid, 0, 0, 0, 0, 0); }
static STDCALL void k_Sleep(u32 ms) {
  /* Splits the time into seconds and nanoseconds: 2500 ms becomes 2 and 500000000. */
  i32 ts[2] = {(i32)(ms / 1000), (i32)((ms % 1000) * 1000000)};
  sc(SYS_nanosleep, (i32)ts, 0, 0, 0, 0);
}
static STDCALL const char* k_GetCommandLineA(void) { return pr_cmdline; }
static STDCALL u32 k_GetStdHandle(u32 which) {
  /* -10, -11 and -12 ask for input, output and error. The answers lie outside the handle table,
     and pr_fd maps them to descriptors 0, 1 and 2. */
  if (which == (u32)-10) return 0xFFF0;
  if (which == (u32)-11) return 0xFFF4;
  if (which == (u32)-12) return 0xFFF8;
  return (u32)-1;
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
    /* When the buffer is too small the answer is the size needed with the closing zero, and the
       buffer is left alone; otherwise it is the length without it. The value "abc" gives 4 or 3. */
    if (len + 1 > size) return len + 1;
    memcpy(buf, v, len + 1);
    return len;
  }
  return 0;
}

/* Handed from k_CreateThread to pr_threadMain. It lies at the top of the new thread's own stack,
   so it stays valid after the creating call has returned. */
struct pr_start {
  u32 (STDCALL *fn)(void*);
  void* param;
  struct pr_tib* tib;
  u32 sel, entry; /* the thread block's selector in the local table (0: the shared one) */
};

/* Thread blocks of threads get descriptors of their own in the process's local descriptor table:
   the emulator keeps one global table for all threads, so a thread-area entry written for a new
   thread would move every thread's FS. */
#define SYS_modify_ldt 123
#define PR_LDT 8192
static u8 pr_ldtUsed[PR_LDT];
static volatile i32 pr_ldtLock;
static u32 pr_ldtFor(struct pr_tib* t, u32* entry) {
  while (__sync_lock_test_and_set(&pr_ldtLock, 1)) {
  }
  u32 e = 0;
  /* Entry 0 is left out because 0 stands for no free entry here. */
  for (u32 i = 1; i < PR_LDT && !e; ++i)
    if (!pr_ldtUsed[i]) e = i, pr_ldtUsed[i] = 1;
  __sync_lock_release(&pr_ldtLock);
  if (!e) return 0;
  struct pr_desc d = {e, (u32)t, 0xFFF, 1 | (1 << 6)};
  /* Function 0x11 writes one entry of the table. When the kernel refuses it, the place is given
     back and the caller goes on without a selector. */
  if (sc(SYS_modify_ldt, 0x11, (i32)&d, sizeof d, 0, 0) != 0) {
    pr_ldtUsed[e] = 0;
    return 0;
  }
  *entry = e;
  /* Entry 1 gives 0x0F: the index in the upper bits, 4 for the local table and 3 for the privilege
     level. */
  return (e << 3) | 7; /* local table, privilege 3 */
}

/* First code of a new thread (its stack holds the pr_start record). */
__attribute__((used)) static void pr_threadMain(struct pr_start* st) {
  /* Has to come before the program's code runs, because the last error and thread-local storage
     are found through FS. With sel 0 the kernel has already set the thread area in clone. */
  if (st->sel) __asm__ volatile("mov %0, %%fs" ::"r"((u16)st->sel));
  u32 tid = (u32)sc(SYS_gettid, 0, 0, 0, 0, 0);
  st->tib->tid = tid;
  u32 rec[2] = {tid, (u32)st->fn};
  /* Reported before the callbacks and the thread's function, so that the debugger knows the thread
     before program code runs on it. */
  pr_report(PERUN_THREAD_START, rec);
  pr_tlsCallbacks(2);
  u32 code = st->fn(st->param);
  pr_tlsCallbacks(3);
  /* The exit is reported after the callbacks for the thread's end, so events they cause still
     belong to a known thread. */
  u32 rec2[2] = {tid, code};
  pr_report(PERUN_THREAD_EXIT, rec2);
  if (st->sel) pr_ldtUsed[st->entry] = 0;
  sc(SYS_exit, (i32)code, 0, 0, 0, 0);
}

/* The new thread shares memory, files and signal handlers. The last two flags make the kernel
   store the id in the parent's word before the thread runs, and at its end clear the word and wake
   its waiters, on which k_WaitForSingleObject relies. */
#define CLONE_FLAGS (0x100 | 0x200 | 0x400 | 0x800 | 0x10000 | 0x40000 | 0x80000 | 0x100000 | 0x200000)
/* clone(flags, stack, parent tid, tls, child tid); the child calls pr_threadMain(stack[0]). */
static i32 pr_clone(u32 flags, u32* stack, volatile i32* ptid, struct pr_desc* tls, volatile i32* ctid) {
  i32 r;
  /* The child comes out of the system call on the new stack, where there is no frame to return to,
     so it calls pr_threadMain straight away. The call pushes a return address, which makes the
     word at the old stack top its first argument. The parent jumps over this with the id or an
     error. */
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
  /* At least 256 KB, else rounded up to whole pages: 0x40001 becomes 0x41000. */
  u32 size = stackSize < 0x40000 ? 0x40000 : (stackSize + 0xFFF) & ~0xFFFu;
  u8* stack = pr_map(0, size, 0);
  if (!stack) return 0;
  struct pr_tib* tib = pr_newTib((u32)stack + size, (u32)stack);
  /* The word lies in the thread block, which stays mapped after the thread has ended, so a handle
     can still be waited on then. */
  volatile i32* word = (volatile i32*)&tib->pad[0];
  struct pr_start* st = (struct pr_start*)(stack + size - 64);
  st->fn = fn;
  st->param = param;
  st->tib = tib;
  /* The stack starts below the pr_start record, so that pushes move away from it and do not
     overwrite it. */
  u32* sp = (u32*)((u8*)st - 16);
  sp[0] = (u32)st; /* argument of pr_threadMain as its caller pushed it */
  struct pr_desc d;
  pr_descFor(&d, tib);
  st->entry = 0;
  st->sel = pr_fsEntry != (u32)-1 ? pr_ldtFor(tib, &st->entry) : 0;
  /* With a selector of its own the thread must not also get a thread-area entry, so the flag
     0x80000 that asks the kernel for one is taken out. */
  i32 tid = pr_clone(st->sel ? CLONE_FLAGS & ~0x80000u : CLONE_FLAGS, sp - 0, word, &d, word);
  if (tid < 0) return 0;
  /* the word already holds the id (the parent's copy is set before the thread runs); writing it
     again here could undo the clearing of a thread that has already ended */
  if (tidOut) *tidOut = (u32)tid;
  return pr_newHandle(H_THREAD, word, 0, (u32)tid);
}

static void pr_futexWait(volatile i32* w, i32 val, u32 ms) {
  i32 ts[2] = {(i32)(ms / 1000), (i32)((ms % 1000) * 1000000)};
  /* The kernel sleeps only while the word still equals val, so a change just before the call is
     not missed. A wake-up, a timeout and a signal all return alike; callers therefore read the
     word again. 0xFFFFFFFF waits without limit. */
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
  /* The digits come out last first, so they are collected and then copied in reverse: 1000 is
     stored as 0, 0, 0, 1. */
  do digits[k++] = (char)('0' + uid % 10), uid /= 10;
  while (uid);
  while (k) path[n++] = digits[--k];
  path[n] = 0;
  /* The result is not looked at, because the folder usually exists already; the check that follows
     decides. */
  sc(SYS_mkdir, (i32)path, 0700, 0, 0, 0);
  /* The folder must be the user's own and closed to others (not a link someone else planted). */
  u32 st[24];
  /* st is the kernel's stat64 as 24 words: word 4 is the mode and word 6 the owner. lstat does not
     follow a link, so a link in this place fails the folder test. */
  if (sc(SYS_lstat64, (i32)path, (i32)st, 0, 0, 0) != 0 || (st[4] & 0170000) != 0040000 || (st[4] & 077) ||
      st[6] != (u32)sc(SYS_getuid32, 0, 0, 0, 0, 0))
    return 0;
  path[n++] = '/';
  /* Other characters become an underscore, so a separator in the name cannot lead into another
     folder: "Local\job" becomes "Local_job". The bound leaves room for the closing zero in the 96
     bytes of path. */
  for (const char* p = name; *p && n < 95; ++p) {
    char c = *p;
    path[n++] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '_';
  }
  path[n] = 0;
  int fresh = 1;
  /* O_EXCL makes one program the creator, which then sets the count and the maximum. Others fail
     here and open the file as it is, with fresh cleared so that a count in use is not reset. */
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
  /* One more user; k_CloseHandle takes it off again and removes the file at 0. */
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
  /* The maximum is read back from the word: for a named semaphore that already exists, the
     creator's value counts and not the argument. */
  u32 h = w ? pr_newHandle(H_SEM, w, w[1], 0) : 0;
  /* The path is kept for the removal in k_CloseHandle; for an unnamed semaphore it is empty, which
     marks that there is no file. */
  if (h) memcpy(pr_handles[h / 4].path, path, sizeof path);
  return h;
}
static STDCALL u32 k_OpenSemaphoreA(u32 access, i32 inherit, const char* name) {
  (void)access;
  (void)inherit;
  char path[96] = "";
  /* With create 0 the file must exist, so opening an unknown name answers 0. */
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
    /* A release past the maximum changes nothing: with count 2 and maximum 3, a release of 2 is
       refused and the count stays 2. */
    if (c + n > p->word[1]) return 0;
    /* Another thread or program may change the count between the read and this step; the exchange
       then fails and the loop reads it again. */
    if (__sync_bool_compare_and_swap(p->word, c, c + n)) {
      if (prev) *prev = c;
      break;
    }
  }
  /* Wakes the sleepers, who compete for the new count in k_WaitForSingleObject; those who get
     nothing see 0 again. */
  sc(SYS_futex, (i32)p->word, 1, 0x7FFFFFFF, 0, 0);
  return 1;
}
static STDCALL u32 k_WaitForSingleObject(u32 h, u32 ms) {
  struct pr_handle* p = pr_handle(h);
  if (!p) return 0xFFFFFFFFu;
  if (p->kind == H_THREAD) {
    for (;;) {
      /* The id is read once and also given to the futex call, so if the thread ends between the
         two, the word has changed and the call returns at once. */
      i32 v = *p->word;
      if (!v) return 0;
      /* 0x102 is WAIT_TIMEOUT; a wait of 0 ms just asks for the state. */
      if (ms == 0) return 0x102;
      pr_futexWait(p->word, v, ms);
      if (ms != 0xFFFFFFFFu && *p->word) return 0x102;
    }
  }
  if (p->kind == H_SEM) {
    for (;;) {
      i32 c = *p->word;
      if (c > 0) {
        /* Waiting takes one from the count in a single step, so two waiters cannot both get the
           last one. */
        if (__sync_bool_compare_and_swap(p->word, c, c - 1)) return 0;
        continue;
      }
      if (ms == 0) return 0x102;
      pr_futexWait(p->word, 0, ms);
      if (ms != 0xFFFFFFFFu && *p->word <= 0) return 0x102;
    }
  }
  /* Other kinds of handle cannot be waited on and get the failure value, as an invalid handle does
     above. */
  return 0xFFFFFFFFu;
}
static STDCALL i32 k_CloseHandle(u32 h) {
  struct pr_handle* p = pr_handle(h);
  if (!p || p->kind == H_MODULE) return 0;
  if (p->kind == H_SEM && p->path[0] && __sync_sub_and_fetch(&p->word[2], 1) == 0) sc(SYS_unlink, (i32)p->path, 0, 0, 0, 0);
  if (p->kind == H_FILE) sc(SYS_close, (i32)p->value, 0, 0, 0, 0);
  /* A search handle stays open here: its descriptor and memory are released by k_FindClose. */
  if (p->kind == H_FIND) return 0;
  p->path[0] = 0;
  p->kind = H_FREE;
  return 1;
}

static void pr_setError(u32 e);

/* DLLs of the kit: PE images beside the program (names without a folder only). A name that
   cannot be loaded answers 0 with ERROR_MOD_NOT_FOUND (126). */
static STDCALL u32 k_LoadLibraryA(const char* name) {
  if (!name || !*name) return pr_setError(126), 0;
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') return pr_setError(126), 0;
  /* The built-in library is not counted; its handle is the runner's own base, which
     k_GetProcAddress recognizes. */
  if (ieq(name, "KERNEL32.DLL") || ieq(name, "KERNEL32")) return pr_mods[1].base;
  for (u32 i = 2; i < PR_MAXMOD; ++i)
    if (pr_mods[i].used && ieq(pr_mods[i].name, name)) {
      /* A library loaded before is counted once more and answers the same base, without a second
         mapping, report or entry call. */
      ++pr_mods[i].used;
      return pr_mods[i].base;
    }
  u32 slot = 0;
  for (u32 i = 2; i < PR_MAXMOD && !slot; ++i)
    if (!pr_mods[i].used) slot = i;
  if (!slot) return pr_setError(8), 0;
  char path[600];
  u32 n = 0;
  for (const char* p = pr_dir; *p && n < 500; ++p) path[n++] = *p;
  for (const char* p = name; *p && n < 598; ++p) path[n++] = *p;
  path[n] = 0;
  struct pr_module* m = &pr_mods[slot];
  if (!pr_mapImage(path, m)) {
    /* The folder's own spelling may differ in case: try the name in lower case. */
    for (u32 k = slen(pr_dir); path[k]; ++k) path[k] = (char)lower(path[k]);
    if (!pr_mapImage(path, m)) return pr_setError(126), 0;
  }
  u32 k = 0;
  for (const char* p = name; *p && k < sizeof m->name - 1; ++p) m->name[k++] = *p;
  m->name[k] = 0;
  m->namePtr = (u32)m->name;
  m->used = 1;
  u32 rec[3] = {m->base, (u32)&m->namePtr, m->size};
  /* Reported before the DLL's entry runs, so that the debugger hears of the module before its code
     is executed. The name's address points to a pointer, which is why namePtr is set first. */
  pr_report(PERUN_DLL_LOAD, rec);
  if (m->entry) {
    i32 (STDCALL *main)(u32, u32, u32) = (void*)m->entry;
    /* Reason 1 tells the DLL that the process attaches to it. */
    main(m->base, 1, 0);
  }
  return m->base;
}
static STDCALL i32 k_FreeLibrary(u32 h) {
  for (u32 i = 2; i < PR_MAXMOD; ++i)
    if (pr_mods[i].used && pr_mods[i].base == h) {
      /* Earlier loads still hold the library, so it stays mapped until the count reaches 0. */
      if (--pr_mods[i].used) return 1;
      struct pr_module* m = &pr_mods[i];
      if (m->entry) {
        i32 (STDCALL *main)(u32, u32, u32) = (void*)m->entry;
        /* Reason 0 announces the detach; the code must still be mapped for it, so the unmapping
           comes last. */
        main(m->base, 0, 0);
      }
      u32 rec[1] = {m->base};
      pr_report(PERUN_DLL_UNLOAD, rec);
      sc(SYS_munmap, (i32)m->base, (i32)m->size, 0, 0, 0);
      return 1;
    }
  /* Freeing the built-in kernel32 succeeds and does nothing; an unknown handle fails. */
  return h == pr_mods[1].base;
}
/* A name or ordinal that is not exported answers 0 with ERROR_PROC_NOT_FOUND (127); the
   built-in kernel32 exports names only. */
static STDCALL u32 k_GetProcAddress(u32 h, const char* name) {
  u32 found = 0;
  /* A value below 0x10000 is an ordinal and not a pointer, so it must not be read as text.
     GetProcAddress(h, 5) looks for ordinal 5 in the DLL at h. */
  if ((u32)name < 0x10000) {
    for (u32 i = 2; i < PR_MAXMOD; ++i)
      if (pr_mods[i].used && pr_mods[i].base == h) found = pr_lookupOrdinal(h, (u32)name);
  } else if (h == pr_mods[1].base) {
    found = pr_kernel32(name);
  } else {
    for (u32 i = 2; i < PR_MAXMOD; ++i)
      if (pr_mods[i].used && pr_mods[i].base == h) found = pr_lookupExport(h, name);
  }
  if (!found) pr_setError(127);
  return found;
}

/* ---- last error (per thread, in the thread block) ---- */
static u32 pr_lastErrorNoFs;
static struct pr_tib* pr_self(void) {
  /* Before FS is set, reading through it would not reach a thread block, so the flag is tested
     first and callers fall back to one shared error word. */
  if (!pr_haveFs) return 0;
  struct pr_tib* t;
  /* Offset 0x18 holds the block's own address, which turns the FS-relative block into an ordinary
     pointer. */
  __asm__ volatile("movl %%fs:0x18, %0" : "=r"(t));
  return t;
}
static void pr_setError(u32 e) {
  struct pr_tib* t = pr_self();
  if (t)
    t->lastError = e;
  else
    pr_lastErrorNoFs = e;
}
static STDCALL u32 k_GetLastError(void) {
  struct pr_tib* t = pr_self();
  return t ? t->lastError : pr_lastErrorNoFs;
}
static STDCALL void k_SetLastError(u32 e) { pr_setError(e); }

/* Linux error numbers to the platform's codes. */
static u32 pr_winError(i32 r) {
  /* Takes the negative result of a system call: -2 gives 2. A number without a counterpart becomes
     31, the general failure. */
  switch (-r) {
    case 2: return 2;     /* ENOENT: ERROR_FILE_NOT_FOUND */
    case 20: return 3;    /* ENOTDIR: ERROR_PATH_NOT_FOUND */
    case 13: case 1: case 21: case 30: return 5; /* ERROR_ACCESS_DENIED */
    case 9: return 6;     /* ERROR_INVALID_HANDLE */
    case 12: return 8;    /* ERROR_NOT_ENOUGH_MEMORY */
    case 18: return 17;   /* ERROR_NOT_SAME_DEVICE */
    case 17: return 80;   /* ERROR_FILE_EXISTS */
    case 28: return 112;  /* ERROR_DISK_FULL */
    case 39: return 145;  /* ERROR_DIR_NOT_EMPTY */
    case 24: case 23: return 4; /* ERROR_TOO_MANY_OPEN_FILES */
    case 36: return 206;  /* ERROR_FILENAME_EXCED_RANGE */
    case 32: return 109;  /* ERROR_BROKEN_PIPE */
    case 16: return 32;   /* ERROR_SHARING_VIOLATION */
    default: return 31;   /* ERROR_GEN_FAILURE */
  }
}
static int pr_fail32(i32 r) {
  /* Sets the error and answers 0, so that functions with a success flag can return this call
     directly. */
  pr_setError(pr_winError(r));
  return 0;
}

/* ---- the drive table, read where the layer reads it ---- */
/* PF_DRIVES ("C=/;D=/srv/data;N=\\BOX\SRC;\\BOX\SRC=/mnt/src"), else the file "drives" in the
   layer home ($PF_HOME, default $HOME/.pfwin), else C: is the whole host tree. */
static char pr_driveText[4096];
static const char* pr_drive[26];  /* host folder per letter ("/" or without a trailing '/') */
static const char* pr_driveUnc[26]; /* "\\SERVER\SHARE" of a drive that is a connection */
#define PR_MAXCONN 16
/* These texts, like those of pr_drive, point into pr_driveText (a default C: aside), so that
   buffer must keep its contents once it has been cut up. */
static struct {
  const char* server;
  const char* share;
  const char* folder;
} pr_conn[PR_MAXCONN];
static int pr_nconn, pr_drivesLoaded;

/* Letter case counts here, unlike in k_GetEnvironmentVariableA: this one reads the runner's own
   settings and TZ. */
static const char* pr_getenv(const char* name) {
  u32 n = slen(name);
  for (char** e = pr_envp; e && *e; ++e) {
    u32 i = 0;
    while (i < n && (*e)[i] == name[i]) ++i;
    if (i == n && (*e)[n] == '=') return *e + n + 1;
  }
  return 0;
}
static int pr_isSep(char c) { return c == '/' || c == '\\'; }
/* "\\server\share" split in place (text is the table's own copy) */
static int pr_splitUnc(char* t, const char** server, const char** share) {
  /* Needs both a server and a share and nothing after them: "\\BOX\SRC\" is accepted with its
     trailing separator removed, while "\\BOX" and "\\BOX\SRC\dir" are refused. Zeros are written
     into t, and the answers point into it. */
  if (!pr_isSep(t[0]) || !pr_isSep(t[1]) || !t[2] || pr_isSep(t[2])) return 0;
  char* p = t + 2;
  while (*p && !pr_isSep(*p)) ++p;
  if (!*p || !p[1]) return 0;
  *p = 0;
  char* sh = p + 1;
  char* q = sh;
  while (*q && !pr_isSep(*q)) ++q;
  while (*q && pr_isSep(*q)) *q++ = 0;
  if (*q) return 0;
  *server = t + 2;
  *share = sh;
  return 1;
}
static void pr_trimFolder(char* f) {
  u32 n = slen(f);
  while (n > 1 && f[n - 1] == '/') f[--n] = 0;
}
static void pr_loadDrives(void) {
  if (pr_drivesLoaded) return;
  /* Set before the work, so a table that cannot be read is not tried again. */
  pr_drivesLoaded = 1;
  u32 n = 0;
  const char* env = pr_getenv("PF_DRIVES");
  if (env && *env) {
    while (env[n] && n < sizeof pr_driveText - 1) pr_driveText[n] = env[n], ++n;
  } else {
    char path[600];
    u32 k = 0;
    const char* home = pr_getenv("PF_HOME");
    const char* tail = "/drives";
    if (!home || !*home) {
      home = pr_getenv("HOME");
      if (!home || !*home) home = "/tmp";
      tail = "/.pfwin/drives";
    }
    while (*home && k < 500) path[k++] = *home++;
    while (*tail) path[k++] = *tail++;
    path[k] = 0;
    i32 fd = sc(SYS_open, (i32)path, O_RDONLY, 0, 0, 0);
    if (fd >= 0) {
      i32 r;
      while (n < sizeof pr_driveText - 1 &&
             (r = sc(SYS_read, fd, (i32)(pr_driveText + n), (i32)(sizeof pr_driveText - 1 - n), 0, 0)) > 0)
        n += (u32)r;
      sc(SYS_close, fd, 0, 0, 0, 0);
    }
  }
  pr_driveText[n] = 0;
  char* p = pr_driveText;
  /* Items end at a semicolon or a line end, so the same loop reads the variable and the file. The
     item is cut out by writing a zero over the separator. */
  while (*p) {
    char* item = p;
    while (*p && *p != ';' && *p != '\n') ++p;
    if (*p) *p++ = 0;
    u32 len = slen(item);
    while (len && (item[len - 1] == '\r' || item[len - 1] == ' ')) item[--len] = 0;
    if (!len || item[0] == '#') continue;
    char* eq = item;
    while (*eq && *eq != '=') ++eq;
    if (!*eq) continue;
    *eq = 0;
    char* value = eq + 1;
    const char *server, *share;
    /* "\\BOX\SRC=/mnt/src" defines a connection. An item such as "N=\\BOX\SRC" does not match
       here, since the text before the equals sign is just N, and goes on to the drive letters. */
    if (pr_splitUnc(item, &server, &share)) {
      if (*value && pr_nconn < PR_MAXCONN) {
        pr_trimFolder(value);
        pr_conn[pr_nconn].server = server;
        pr_conn[pr_nconn].share = share;
        pr_conn[pr_nconn].folder = value;
        ++pr_nconn;
      }
      continue;
    }
    u32 nl = slen(item);
    while (nl && item[nl - 1] == ':') item[--nl] = 0;
    if (nl != 1) continue;
    int d = lower(item[0]) - 'a';
    if (d < 0 || d >= 26) continue;
    /* A later item replaces an earlier one for the same letter, and one without a value, such as
       "D=", takes the drive away. */
    pr_drive[d] = 0;
    pr_driveUnc[d] = 0;
    if (pr_isSep(value[0]) && pr_isSep(value[1])) {
      pr_driveUnc[d] = value;
    } else if (*value) {
      pr_trimFolder(value);
      pr_drive[d] = value;
    }
  }
  /* drives that are connections take their connection's folder */
  int any = 0;
  /* A second pass, because a connection may stand after the drive that uses it. The name is split
     in a copy, since splitting writes zeros and pr_driveUnc has to stay whole. */
  for (int d = 0; d < 26; ++d) {
    if (pr_driveUnc[d]) {
      char tmp[300];
      u32 k = 0;
      for (const char* q = pr_driveUnc[d]; *q && k < sizeof tmp - 1; ++q) tmp[k++] = *q;
      tmp[k] = 0;
      const char *server, *share;
      if (pr_splitUnc(tmp, &server, &share))
        for (int c = 0; c < pr_nconn; ++c)
          if (ieq(pr_conn[c].server, server) && ieq(pr_conn[c].share, share)) pr_drive[d] = pr_conn[c].folder;
    }
    /* A drive whose connection is unknown has no folder but still counts as configured, so C: is
       not added for it. */
    any |= pr_drive[d] != 0 || pr_driveUnc[d] != 0;
  }
  if (!any) pr_drive[2] = "/";
}

/* Names are Windows-1252 for the program and UTF-8 on the host, as in the layer. */
static const u16 pr_ansiHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
/* UTF-8 of `len` Windows-1252 bytes; answers the bytes written (0 when they do not fit) */
static u32 pr_toUtf8(const char* a, u32 len, char* out, u32 cap) {
  u32 n = 0;
  for (u32 i = 0; i < len; ++i) {
    u32 c = (u8)a[i];
    /* The five places without a character keep their own number. Byte 0x80 is the euro sign,
       U+20AC, and comes out as E2 82 AC. */
    if (c >= 0x80 && c < 0xA0 && pr_ansiHigh[c - 0x80]) c = pr_ansiHigh[c - 0x80];
    /* Asks for room for the longest form, three bytes, and one more, whatever this character
       needs; so a text may be refused slightly before the buffer is full. */
    if (n + 3 >= cap) return 0;
    if (c < 0x80) {
      out[n++] = (char)c;
    } else if (c < 0x800) {
      out[n++] = (char)(0xC0 | (c >> 6));
      out[n++] = (char)(0x80 | (c & 0x3F));
    } else {
      out[n++] = (char)(0xE0 | (c >> 12));
      out[n++] = (char)(0x80 | ((c >> 6) & 0x3F));
      out[n++] = (char)(0x80 | (c & 0x3F));
    }
  }
  return n;
}
/* Windows-1252 of a UTF-8 text ('?' for what it cannot show) */
static void pr_toAnsi(const char* u, char* out, u32 cap) {
  u32 n = 0;
  const u8* p = (const u8*)u;
  /* Stops one short of cap so that the closing zero fits; a longer text is cut. */
  while (*p && n + 1 < cap) {
    u32 c = *p++;
    if (c >= 0xC0 && c < 0xE0 && (*p & 0xC0) == 0x80) {
      c = ((c & 0x1F) << 6) | (*p++ & 0x3F);
    } else if (c >= 0xE0 && c < 0xF0 && (p[0] & 0xC0) == 0x80 && (p[1] & 0xC0) == 0x80) {
      c = ((c & 0x0F) << 12) | ((p[0] & 0x3F) << 6) | (p[1] & 0x3F);
      p += 2;
    } else if (c >= 0x80) {
      while ((*p & 0xC0) == 0x80) ++p;
      /* A byte that starts no two-byte or three-byte form becomes one question mark, together with
         the continuation bytes after it, so a four-byte character also gives a single mark. */
      c = '?';
    }
    /* Characters up to 0xFF mostly keep their number. The others are looked up: U+2026 stands at
       place 5 of the table and becomes 0x85; one that is not in it becomes a question mark. */
    if (c >= 0x100 || (c >= 0x80 && c < 0xA0 && pr_ansiHigh[c - 0x80])) {
      u32 k = 0;
      while (k < 32 && pr_ansiHigh[k] != c) ++k;
      c = k < 32 ? 0x80 + k : '?';
    }
    out[n++] = (char)c;
  }
  out[n] = 0;
}
static int pr_ansiUpper(int c) {
  c &= 0xFF;
  if (c >= 'a' && c <= 'z') return c - 32;
  /* The accented letters lie 32 apart like the ASCII ones, so 0xE9 becomes 0xC9; 0xF7 is the
     division sign and has no capital. */
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0x9A || c == 0x9C || c == 0x9E) return c - 16;
  if (c == 0xFF) return 0x9F;
  return c;
}
/* Windows-1252 names equal without regard to case */
static int pr_ansiEq(const char* a, const char* b) {
  while (*a && pr_ansiUpper(*a) == pr_ansiUpper(*b)) ++a, ++b;
  return !*a && !*b;
}

/* host folder length as a prefix of h ("/" counts as 0); -1 when it is not a prefix */
static i32 pr_prefix(const char* folder, const char* h) {
  /* The root counts as 0 so that the path's leading slash stays in what is left after the prefix. */
  if (folder[0] == '/' && !folder[1]) return 0;
  u32 n = slen(folder);
  for (u32 i = 0; i < n; ++i)
    if (h[i] != folder[i]) return -1;
  /* The prefix must end where a component ends: "/srv" is a prefix of "/srv/a" but not of "/srvx". */
  return h[n] == 0 || h[n] == '/' ? (i32)n : -1;
}
/* the drive whose folder is the longest prefix of a host path (-1: none, Z: by the layer's rule) */
static int pr_driveOf(const char* h, i32* len) {
  pr_loadDrives();
  int best = -1;
  i32 bestLen = -1;
  for (int d = 0; d < 26; ++d) {
    if (!pr_drive[d]) continue;
    i32 l = pr_prefix(pr_drive[d], h);
    /* With C on "/" and D on "/srv/data", the path "/srv/data/x" gives D with length 9, since 9
       beats 0. When two drives have the same folder, the earlier letter stays. */
    if (l > bestLen) best = d, bestLen = l;
  }
  *len = bestLen < 0 ? 0 : bestLen;
  return best;
}
/* Windows form of a host path */
static u32 pr_toWindows(const char* h, char* out, u32 cap) {
  i32 len;
  int d = pr_driveOf(h, &len);
  u32 n = 0;
  char tmp[1100];
  /* The drive's folder is replaced by its letter: with D on "/srv/data", "/srv/data/a/b" becomes
     "D:\a\b". A path under no drive gets letter 25, which is Z. */
  tmp[n++] = (char)('A' + (d < 0 ? 25 : d));
  tmp[n++] = ':';
  char ansi[1100];
  pr_toAnsi(h + len, ansi, sizeof ansi);
  for (const char* p = ansi; *p && n < sizeof tmp - 2; ++p) tmp[n++] = *p == '/' ? '\\' : *p;
  /* The drive's folder itself leaves nothing after the colon; "D:" alone would mean the current
     folder of D. */
  if (n == 2) tmp[n++] = '\\';
  tmp[n] = 0;
  /* When the text does not fit, out is left alone and the answer is the size needed with the
     closing zero. */
  if (n + 1 > cap) return n + 1;
  memcpy(out, tmp, n + 1);
  return n;
}

static i32 pr_getcwd(char* buf, u32 cap) {
  i32 r = sc(SYS_getcwd, (i32)buf, (i32)cap, 0, 0, 0);
  if (r < 0) {
    /* Callers ignore the result, so a failure leaves the root as a usable path. */
    buf[0] = '/';
    buf[1] = 0;
  }
  return r;
}

struct pr_dirent {
  /* The kernel's record for getdents64. The name runs past the declared array, and reclen leads to
     the next record. */
  u32 ino_lo, ino_hi, off_lo, off_hi;
  u16 reclen;
  u8 type;
  char name[1];
};

/* Finds the Windows-1252 name `ansi` in folder `dir` without regard to case; copies the spelling
   on disk to `name` (room for `cap` bytes). */
static int pr_findCase(const char* dir, const char* ansi, char* name, u32 cap) {
  /* pr_hostPath writes the root as an empty text, which is turned back into "/" here. */
  i32 fd = sc(SYS_open, (i32)(dir[0] ? dir : "/"), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, 0, 0);
  if (fd < 0) return 0;
  char buf[2048];
  int found = 0;
  for (;;) {
    i32 r = sc(SYS_getdents64, fd, (i32)buf, sizeof buf, 0, 0);
    if (r <= 0) break;
    for (i32 off = 0; off < r && !found;) {
      struct pr_dirent* e = (struct pr_dirent*)(buf + off);
      char a[300];
      pr_toAnsi(e->name, a, sizeof a);
      u32 k = slen(e->name);
      /* The first match in the order of the directory wins when several names differ just in case. */
      if (pr_ansiEq(a, ansi) && k < cap) {
        memcpy(name, e->name, k + 1);
        found = 1;
      }
      off += e->reclen;
    }
    if (found) break;
  }
  sc(SYS_close, fd, 0, 0, 0, 0);
  return found;
}

#define PR_PATH 1024
/* Maps a Windows path of the program to the host: drives from the table, "\\server\share"
   connections, "\rel" on the current drive, relative names under the current directory, both
   separators, "." and "..", trailing dots and blanks dropped; each existing component found by
   its exact name, then without regard to case; "NUL" is the null device. 0 or an error code. */
static u32 pr_hostPath(const char* win, char* out) {
  if (!win || !*win) return 3;
  pr_loadDrives();
  char cwd[PR_PATH];
  pr_getcwd(cwd, sizeof cwd);
  i32 cwdRootLen;
  int cwdDrive = pr_driveOf(cwd, &cwdRootLen);
  char base[PR_PATH];
  u32 floor; /* the part of base that ".." never leaves (the drive's folder) */
  const char* rest = win;
  const char* folder = 0;
  if (((win[0] | 32) >= 'a' && (win[0] | 32) <= 'z') && win[1] == ':') {
    int d = (win[0] | 32) - 'a';
    folder = pr_drive[d];
    if (!folder) return 3;
    rest = win + 2;
    /* "D:x" continues from the current folder when that is on D; for another drive it starts at
       the drive's folder, because no current folder is kept per drive. */
    if (!pr_isSep(*rest) && d == cwdDrive) folder = 0; /* relative to the drive's current folder */
  } else if (pr_isSep(win[0]) && pr_isSep(win[1])) {
    char tmp[300];
    u32 k = 0;
    const char* p = win;
    int seps = 0;
    while (*p && k < sizeof tmp - 1) {
      /* In "\\BOX\SRC\dir" the fourth separator is the one after the share: tmp gets "\\BOX\SRC"
         and rest starts at "\dir". */
      if (pr_isSep(*p) && ++seps == 4) break;
      tmp[k++] = *p++;
    }
    tmp[k] = 0;
    const char *server, *share;
    if (!pr_splitUnc(tmp, &server, &share)) return 161; /* ERROR_BAD_PATHNAME */
    for (int c = 0; c < pr_nconn && !folder; ++c)
      if (ieq(pr_conn[c].server, server) && ieq(pr_conn[c].share, share)) folder = pr_conn[c].folder;
    if (!folder) return 53; /* ERROR_BAD_NETPATH */
    rest = p;
  } else if (pr_isSep(win[0])) {
    /* A path from the root stays on the current drive, or starts at the host's root when the
       current folder lies under no drive. */
    folder = cwdDrive < 0 ? "/" : pr_drive[cwdDrive];
  }
  if (folder) {
    u32 n = slen(folder);
    if (n >= sizeof base) return 206;
    memcpy(base, folder, n + 1);
    /* The root becomes an empty text, because each component is appended with its own slash: ""
       and "a" give "/a", where "/" would give "//a". */
    if (n == 1 && base[0] == '/') base[0] = 0, n = 0;
    floor = n;
  } else {
    u32 n = slen(cwd);
    memcpy(base, cwd, n + 1);
    if (n == 1) base[0] = 0;
    floor = (u32)cwdRootLen;
  }
  /* components of rest onto base */
  u32 n = slen(base);
  const char* p = rest;
  int missing = 0;
  while (*p) {
    while (pr_isSep(*p)) ++p;
    if (!*p) break;
    const char* c = p;
    while (*p && !pr_isSep(*p)) ++p;
    u32 len = (u32)(p - c);
    if (len == 1 && c[0] == '.') continue;
    if (len == 2 && c[0] == '.' && c[1] == '.') {
      while (n > floor && base[n - 1] != '/') --n;
      /* With floor 9, "/srv/data/a" goes back to "/srv/data", and a further ".." changes nothing,
         so a name cannot climb out of its drive. */
      if (n > floor) --n;
      base[n] = 0;
      /* The parent may exist although the component just dropped did not, so lookups on disk start
         again. */
      missing = 0;
      continue;
    }
    while (len && (c[len - 1] == '.' || c[len - 1] == ' ')) --len;
    /* A component of nothing but dots and blanks, such as "...", has become empty and is skipped. */
    if (!len) continue;
    if (n + 1 + len + 1 > PR_PATH || len > 255) return 206;
    base[n++] = '/';
    u32 ulen = pr_toUtf8(c, len, base + n, PR_PATH - n);
    if (!ulen) return 206;
    base[n + ulen] = 0;
    /* the null device, any case, any extension */
    if ((len == 3 || (len > 3 && c[3] == '.')) && lower(c[0]) == 'n' && lower(c[1]) == 'u' && lower(c[2]) == 'l' &&
        !*p) {
      /* The name counts as the last component in whatever folder: "C:\tmp\nul.txt" is the null
         device as well. */
      memcpy(out, "/dev/null", 10);
      return 0;
    }
    /* Below a missing component nothing can exist, so the rest is taken as written. This lets a
       name for a new file pass without an error. */
    if (!missing) {
      u32 st[24];
      if (sc(SYS_lstat64, (i32)base, (i32)st, 0, 0, 0) != 0) {
        char ansi[260];
        memcpy(ansi, c, len);
        ansi[len] = 0;
        /* Cuts the path at the slash so that base names the parent during the search, then puts
           the slash back. When nothing is found, the given spelling stays after it. */
        base[n - 1] = 0;
        if (!pr_findCase(base, ansi, base + n, PR_PATH - n)) missing = 1;
        base[n - 1] = '/';
      }
    }
    /* Measured again, because the spelling on disk can have another length in bytes than the one
       converted from the program's text. */
    n += slen(base + n);
  }
  if (!n) base[n++] = '/', base[n] = 0;
  memcpy(out, base, n + 1);
  return 0;
}

/* ---- files ---- */
#define PR_STDIN 0xFFF0
/* These must equal the values that k_GetStdHandle gives out. */
#define PR_STDOUT 0xFFF4
#define PR_STDERR 0xFFF8

static i32 pr_fd(u32 h) {
  /* The standard handles stand outside the table and are tested first; a handle that is neither
     one of them nor an open file gives -1. */
  if (h == PR_STDIN) return 0;
  if (h == PR_STDOUT) return 1;
  if (h == PR_STDERR) return 2;
  struct pr_handle* p = pr_handle(h);
  return p && p->kind == H_FILE ? (i32)p->value : -1;
}

static STDCALL u32 k_CreateFileA(const char* name, u32 access, u32 share, void* sa, u32 disp, u32 attrs, u32 tmpl) {
  (void)share;
  (void)sa;
  (void)tmpl;
  char host[PR_PATH];
  i32 flags = O_LARGEFILE | O_CLOEXEC;
  /* Reading is asked for by the generic read bit, the generic all bit or the single right 1;
     writing by its generic bit, the generic all bit or the rights 2 and 4. With none of them the
     file is opened for reading. */
  int rd = (access & 0x80000000u) || (access & 0x10000000u) || (access & 1);
  int wr = (access & 0x40000000u) || (access & 0x10000000u) || (access & 6);
  flags |= rd && wr ? O_RDWR : wr ? O_WRONLY : O_RDONLY;
  /* The console names are handled before the path mapping, which would make files in the current
     folder of them. */
  if (name && (ieq(name, "CONIN$") || ieq(name, "CONOUT$") || ieq(name, "CON"))) {
    int in = ieq(name, "CONIN$") || (ieq(name, "CON") && !wr);
    /* A duplicate, so that closing the handle leaves the runner's own descriptor 0 or 1 open. */
    i32 fd = sc(SYS_dup, in ? 0 : 1, 0, 0, 0, 0);
    if (fd < 0) return pr_fail32(fd), 0xFFFFFFFFu;
    u32 h = pr_newHandle(H_FILE, 0, 0, (u32)fd);
    if (!h) sc(SYS_close, fd, 0, 0, 0, 0), pr_setError(4);
    return h ? h : 0xFFFFFFFFu;
  }
  u32 e = pr_hostPath(name, host);
  if (e) return pr_setError(e), 0xFFFFFFFFu;
  u32 st[24];
  /* Asked before the open, since afterwards an existing file could not be told from one just
     created, and the last error depends on it. */
  int exists = sc(SYS_stat64, (i32)host, (i32)st, 0, 0, 0) == 0;
  switch (disp) {
    case 1: flags |= O_CREAT | O_EXCL; break;  /* CREATE_NEW */
    case 2: flags |= O_CREAT | O_TRUNC; break; /* CREATE_ALWAYS */
    case 3: break;                             /* OPEN_EXISTING */
    case 4: flags |= O_CREAT; break;           /* OPEN_ALWAYS */
    case 5: flags |= O_TRUNC; break;           /* TRUNCATE_EXISTING */
    default: return pr_setError(87), 0xFFFFFFFFu;
  }
  /* A directory can be opened only with the backup flag 0x02000000; otherwise access is denied, as
     on Windows. */
  if (exists && (st[4] & 0170000) == 0040000 && !(attrs & 0x02000000u)) return pr_setError(5), 0xFFFFFFFFu;
  if (!exists && disp != 1 && disp != 2 && disp != 4) return pr_setError(2), 0xFFFFFFFFu;
  i32 fd = sc(SYS_open, (i32)host, flags, (attrs & 1) ? 0444 : 0666, 0, 0);
  if (fd < 0) {
    pr_fail32(fd);
    if (fd == -17) pr_setError(80);
    return 0xFFFFFFFFu;
  }
  /* On Linux an unlinked file lives until its last descriptor is closed, so removing the name
     right away gives the effect of deletion on close. */
  if (attrs & 0x04000000u) sc(SYS_unlink, (i32)host, 0, 0, 0, 0); /* delete on close */
  u32 h = pr_newHandle(H_FILE, 0, 0, (u32)fd);
  if (!h) {
    sc(SYS_close, fd, 0, 0, 0, 0);
    return pr_setError(4), 0xFFFFFFFFu;
  }
  /* Success too sets the last error: 183 tells the caller of dispositions 2 and 4 that the file
     was already there. */
  pr_setError(exists && (disp == 2 || disp == 4) ? 183 : 0);
  return h;
}

static STDCALL i32 k_WriteFile(u32 h, const void* buf, u32 n, u32* written, void* ovl) {
  (void)ovl;
  i32 fd = pr_fd(h);
  if (written) *written = 0;
  if (fd < 0) return pr_setError(6), 0;
  u32 done = 0;
  /* A write may take just a part, so the loop goes on until all bytes are out; -4 is an
     interrupted call and is repeated. On a failure written holds what got through before it. */
  while (done < n) {
    i32 r = sc(SYS_write, fd, (i32)((const u8*)buf + done), (i32)(n - done), 0, 0);
    if (r == -4) continue;
    if (r < 0) {
      if (written) *written = done;
      return pr_fail32(r);
    }
    done += (u32)r;
  }
  if (written) *written = done;
  return 1;
}
static STDCALL i32 k_ReadFile(u32 h, void* buf, u32 n, u32* got, void* ovl) {
  (void)ovl;
  i32 fd = pr_fd(h);
  if (got) *got = 0;
  if (fd < 0) return pr_setError(6), 0;
  i32 r;
  /* One read is enough, since a short count is a valid answer; success with 0 bytes means the end
     of the file. */
  do r = sc(SYS_read, fd, (i32)buf, (i32)n, 0, 0);
  while (r == -4);
  if (r < 0) return pr_fail32(r);
  if (got) *got = (u32)r;
  return 1;
}
static STDCALL i32 k_WriteConsoleA(u32 h, const void* buf, u32 n, u32* written, void* res) {
  (void)res;
  return k_WriteFile(h, buf, n, written, 0);
}
static STDCALL i32 k_ReadConsoleA(u32 h, void* buf, u32 n, u32* got, void* ctl) {
  (void)ctl;
  return k_ReadFile(h, buf, n, got, 0);
}
static STDCALL u32 k_GetFileType(u32 h) {
  i32 fd = pr_fd(h);
  u32 st[24];
  if (fd < 0 || sc(SYS_fstat64, fd, (i32)st, 0, 0, 0) != 0) return pr_setError(6), 0;
  u32 t = st[4] & 0170000;
  pr_setError(0);
  if (t == 0020000) return 2;                 /* FILE_TYPE_CHAR */
  if (t == 0010000 || t == 0140000) return 3; /* FILE_TYPE_PIPE */
  return 1;                                   /* FILE_TYPE_DISK */
}
static STDCALL u32 k_SetFilePointer(u32 h, i32 lo, i32* hi, u32 how) {
  i32 fd = pr_fd(h);
  if (fd < 0) return pr_setError(6), 0xFFFFFFFFu;
  if (how > 2) return pr_setError(87), 0xFFFFFFFFu;
  /* Without hi the offset is a signed 32-bit number, so -1 moves back by one. With hi it is the
     unsigned low half: hi 0 and lo -1 mean 4294967295. */
  long long off = hi ? (((long long)*hi) << 32) | (u32)lo : (long long)lo;
  u32 res[2] = {0, 0};
  i32 r = sc(SYS_llseek, fd, (i32)(off >> 32), (i32)(u32)off, (i32)res, (i32)how);
  if (r < 0) {
    pr_setError(r == -22 ? 131 : pr_winError(r)); /* ERROR_NEGATIVE_SEEK */
    return 0xFFFFFFFFu;
  }
  if (hi) *hi = (i32)res[1];
  /* Cleared because 0xFFFFFFFF can also be the low half of a real position; the caller tells the
     two apart by the last error. */
  pr_setError(0);
  return res[0];
}
static STDCALL i32 k_SetEndOfFile(u32 h) {
  i32 fd = pr_fd(h);
  if (fd < 0) return pr_setError(6), 0;
  u32 res[2] = {0, 0};
  /* A move by 0 from the current place changes nothing and reports the position, at which the file
     is then cut or extended. */
  i32 r = sc(SYS_llseek, fd, 0, 0, (i32)res, 1);
  if (r >= 0) r = sc(SYS_ftruncate, fd, (i32)res[0], 0, 0, 0);
  return r < 0 ? pr_fail32(r) : 1;
}
static STDCALL u32 k_GetFileSize(u32 h, u32* hi) {
  i32 fd = pr_fd(h);
  u32 st[24];
  if (fd < 0 || sc(SYS_fstat64, fd, (i32)st, 0, 0, 0) != 0) return pr_setError(6), 0xFFFFFFFFu;
  if (hi) *hi = st[12];
  pr_setError(0);
  /* Words 11 and 12 of stat64 are the low and high halves of the size. */
  return st[11];
}
static STDCALL i32 k_FlushFileBuffers(u32 h) {
  i32 fd = pr_fd(h);
  if (fd < 0) return pr_setError(6), 0;
  /* The standard streams are not flushed and report success. */
  if (fd > 2) sc(SYS_fsync, fd, 0, 0, 0, 0);
  return 1;
}
static STDCALL i32 k_DeleteFileA(const char* name) {
  char host[PR_PATH];
  u32 e = pr_hostPath(name, host);
  if (e) return pr_setError(e), 0;
  u32 st[24];
  /* Looks at the name itself without following a link, so deleting a link to a directory removes
     the link. */
  i32 r = sc(SYS_lstat64, (i32)host, (i32)st, 0, 0, 0);
  if (r < 0) return pr_fail32(r);
  if ((st[4] & 0170000) == 0040000) return pr_setError(5), 0;
  r = sc(SYS_unlink, (i32)host, 0, 0, 0, 0);
  return r < 0 ? pr_fail32(r) : 1;
}
static STDCALL i32 k_MoveFileExA(const char* from, const char* to, u32 flags) {
  char a[PR_PATH], b[PR_PATH];
  u32 e = pr_hostPath(from, a);
  if (!e) e = pr_hostPath(to, b);
  if (e) return pr_setError(e), 0;
  u32 st[24];
  if (sc(SYS_lstat64, (i32)a, (i32)st, 0, 0, 0) != 0) return pr_setError(2), 0;
  /* Without flag 1 an existing target is refused with 183; the check is needed because rename
     would replace it silently. */
  if (!(flags & 1) && sc(SYS_lstat64, (i32)b, (i32)st, 0, 0, 0) == 0) return pr_setError(183), 0;
  i32 r = sc(SYS_rename, (i32)a, (i32)b, 0, 0, 0);
  return r < 0 ? pr_fail32(r) : 1;
}
static STDCALL i32 k_MoveFileA(const char* from, const char* to) { return k_MoveFileExA(from, to, 0); }

/* attributes as the layer shows them: directory, read-only (no owner write), hidden (a leading
   dot), archive for every regular file */
static u32 pr_attrs(const u32* st, const char* name) {
  u32 a = (st[4] & 0170000) == 0040000 ? 0x10 : 0x20;
  if (!(st[4] & 0200)) a |= 1;
  /* ".git" is hidden, while "." and ".." are not. */
  if (name[0] == '.' && name[1] && !(name[1] == '.' && !name[2])) a |= 2;
  return a;
}
static const char* pr_baseName(const char* h) {
  const char* b = h;
  for (const char* p = h; *p; ++p)
    if (*p == '/' && p[1]) b = p + 1;
  return b;
}
static STDCALL u32 k_GetFileAttributesA(const char* name) {
  char host[PR_PATH];
  u32 e = pr_hostPath(name, host);
  if (e) return pr_setError(e), 0xFFFFFFFFu;
  u32 st[24];
  i32 r = sc(SYS_stat64, (i32)host, (i32)st, 0, 0, 0);
  if (r < 0) return pr_fail32(r), 0xFFFFFFFFu;
  return pr_attrs(st, pr_baseName(host));
}
static STDCALL i32 k_CreateDirectoryA(const char* name, void* sa) {
  (void)sa;
  char host[PR_PATH];
  u32 e = pr_hostPath(name, host);
  if (e) return pr_setError(e), 0;
  i32 r = sc(SYS_mkdir, (i32)host, 0777, 0, 0, 0);
  /* Creating a directory has codes of its own: 183 for one that exists, where pr_winError would
     say 80, and 3 for a missing parent, where it would say 2. */
  if (r == -17) return pr_setError(183), 0;
  if (r == -2) return pr_setError(3), 0;
  return r < 0 ? pr_fail32(r) : 1;
}
static STDCALL i32 k_RemoveDirectoryA(const char* name) {
  char host[PR_PATH];
  u32 e = pr_hostPath(name, host);
  if (e) return pr_setError(e), 0;
  i32 r = sc(SYS_rmdir, (i32)host, 0, 0, 0, 0);
  if (r == -20) return pr_setError(267), 0; /* ERROR_DIRECTORY */
  return r < 0 ? pr_fail32(r) : 1;
}
static STDCALL u32 k_GetCurrentDirectoryA(u32 size, char* buf) {
  char cwd[PR_PATH];
  pr_getcwd(cwd, sizeof cwd);
  char win[1100];
  u32 n = pr_toWindows(cwd, win, sizeof win);
  /* For "C:\" the answer is 3 when it fits, and 4, the size with the closing zero, when it does
     not or when buf is null. */
  if (n + 1 > size || !buf) return n + 1;
  memcpy(buf, win, n + 1);
  return n;
}
static STDCALL i32 k_SetCurrentDirectoryA(const char* name) {
  char host[PR_PATH];
  u32 e = pr_hostPath(name, host);
  if (e) return pr_setError(e), 0;
  i32 r = sc(SYS_chdir, (i32)host, 0, 0, 0, 0);
  if (r == -2) return pr_setError(3), 0;
  if (r == -20) return pr_setError(267), 0;
  return r < 0 ? pr_fail32(r) : 1;
}
static STDCALL u32 k_GetFullPathNameA(const char* name, u32 size, char* buf, char** filePart) {
  char host[PR_PATH], win[1100];
  u32 e = pr_hostPath(name, host);
  if (e) return pr_setError(e), 0;
  /* Going to the host path and back resolves "." and ".." and gives existing components their
     spelling on disk; the file need not exist. */
  u32 n = pr_toWindows(host, win, sizeof win);
  if (n + 1 > size || !buf) return n + 1;
  memcpy(buf, win, n + 1);
  if (filePart) {
    char* last = 0;
    /* The file part points into the caller's buffer, after the last backslash; it is null when
       nothing follows, as in "C:\". */
    for (char* p = buf; *p; ++p)
      if (*p == '\\') last = p + 1;
    *filePart = last && *last ? last : 0;
  }
  return n;
}
static STDCALL u32 k_GetTempPathA(u32 size, char* buf) {
  const char* t = pr_getenv("TMPDIR");
  if (!t || t[0] != '/') t = "/tmp";
  char win[1100];
  /* One byte less than the buffer holds, which keeps room for the backslash added below. */
  u32 n = pr_toWindows(t, win, sizeof win - 1);
  if (win[n - 1] != '\\') win[n++] = '\\', win[n] = 0;
  if (n + 1 > size || !buf) return n + 1;
  memcpy(buf, win, n + 1);
  return n;
}

/* ---- finding files ---- */
struct pr_find {
  i32 fd;
  /* The unread part of buf: entries from pos up to len are still to be looked at before the
     directory is read again. */
  i32 pos, len;
  char dir[PR_PATH];
  char pattern[264];
  char buf[2048];
};
/* '*' and '?' without regard to case; "*.*" matches names without a dot too */
static int pr_wild(const char* p, const char* n) {
  if (!*p) return !*n;
  if (*p == '*') {
    /* Tested wherever a star is met, so "a*.*" matches "abc" as well. */
    if (p[1] == '.' && p[2] == '*' && !p[3]) return 1;
    for (;; ++n) {
      /* Tries the rest of the pattern at each place of the name, beginning with a star that stands
         for nothing. */
      if (pr_wild(p + 1, n)) return 1;
      if (!*n) return 0;
    }
  }
  /* The name has ended: a remaining ".*" still matches, so "readme.*" finds "readme". */
  if (!*n) return *p == '.' && p[1] == '*' && !p[2] ? 1 : 0;
  if (*p == '?' || pr_ansiUpper(*p) == pr_ansiUpper(*n)) return pr_wild(p + 1, n + 1);
  return 0;
}
static void pr_fileTime(u32 sec, u32 nsec, u32* ft) {
  /* File times count 100 ns from 1601. The constant is the distance to 1970, so second 0 of the
     host's clock gives exactly 116444736000000000. */
  unsigned long long t = (unsigned long long)sec * 10000000ull + nsec / 100 + 116444736000000000ull;
  ft[0] = (u32)t;
  ft[1] = (u32)(t >> 32);
}
/* the next match into a WIN32_FIND_DATAA; 0 when there is none */
static int pr_findNext(struct pr_find* f, u8* data) {
  for (;;) {
    if (f->pos >= f->len) {
      i32 r = sc(SYS_getdents64, f->fd, (i32)f->buf, sizeof f->buf, 0, 0);
      if (r <= 0) return 0;
      f->pos = 0;
      f->len = r;
    }
    struct pr_dirent* e = (struct pr_dirent*)(f->buf + f->pos);
    /* Moves on before the tests below, so that an entry they skip is not met again. */
    f->pos += e->reclen;
    char ansi[264];
    pr_toAnsi(e->name, ansi, sizeof ansi);
    if (!pr_wild(f->pattern, ansi)) continue;
    char path[PR_PATH + 264];
    u32 n = slen(f->dir), k = slen(e->name);
    if (n + k + 2 > sizeof path || k > 259) continue;
    memcpy(path, f->dir, n);
    path[n] = '/';
    memcpy(path + n + 1, e->name, k + 1);
    u32 st[24];
    /* An entry whose target cannot be looked at, such as a broken link, is left out of the search. */
    if (sc(SYS_stat64, (i32)path, (i32)st, 0, 0, 0) != 0) continue;
    /* The structure is filled by offsets: attributes at 0, times at 4, 12 and 20, the size at 28
       (high) and 32 (low), the name at 44. Clearing it first leaves the size of a directory and
       the short name empty. */
    memset(data, 0, 320);
    *(u32*)data = pr_attrs(st, e->name);
    pr_fileTime(st[20], st[21], (u32*)(data + 4));  /* creation: the change time */
    pr_fileTime(st[16], st[17], (u32*)(data + 12)); /* last access */
    pr_fileTime(st[18], st[19], (u32*)(data + 20)); /* last write */
    if ((st[4] & 0170000) != 0040000) {
      *(u32*)(data + 28) = st[12];
      *(u32*)(data + 32) = st[11];
    }
    memcpy(data + 44, ansi, slen(ansi) + 1);
    return 1;
  }
}
static STDCALL u32 k_FindFirstFileA(const char* spec, u8* data) {
  char host[PR_PATH];
  u32 e = pr_hostPath(spec, host);
  if (e) return pr_setError(e), 0xFFFFFFFFu;
  /* the pattern is the given name's last component as written (the mapping may have dropped dots) */
  const char* pat = spec;
  for (const char* p = spec; *p; ++p)
    if (pr_isSep(*p) || (*p == ':' && p == spec + 1)) pat = p + 1;
  if (!*pat) return pr_setError(2), 0xFFFFFFFFu;
  struct pr_find* f = pr_map(0, (sizeof(struct pr_find) + 0xFFF) & ~0xFFFu, 0);
  if (!f) return pr_setError(8), 0xFFFFFFFFu;
  /* Takes the last component off the host path to get the folder; an empty result is the root. */
  u32 n = slen(host);
  while (n > 1 && host[n - 1] != '/') --n;
  if (n > 1) --n;
  memcpy(f->dir, host, n);
  f->dir[n] = 0;
  if (!n) f->dir[0] = '/', f->dir[1] = 0;
  u32 k = slen(pat);
  if (k > 259) k = 259;
  memcpy(f->pattern, pat, k);
  f->pattern[k] = 0;
  f->fd = sc(SYS_open, (i32)f->dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, 0, 0);
  if (f->fd < 0) {
    sc(SYS_munmap, (i32)f, (sizeof(struct pr_find) + 0xFFF) & ~0xFFFu, 0, 0, 0);
    return pr_setError(3), 0xFFFFFFFFu;
  }
  /* The first match is found before a handle is made, so a search without results frees its memory
     and descriptor here and reports 2. */
  if (!pr_findNext(f, data)) {
    sc(SYS_close, f->fd, 0, 0, 0, 0);
    sc(SYS_munmap, (i32)f, (sizeof(struct pr_find) + 0xFFF) & ~0xFFFu, 0, 0, 0);
    return pr_setError(2), 0xFFFFFFFFu;
  }
  u32 h = pr_newHandle(H_FIND, (volatile i32*)f, 0, 0);
  if (!h) {
    sc(SYS_close, f->fd, 0, 0, 0, 0);
    sc(SYS_munmap, (i32)f, (sizeof(struct pr_find) + 0xFFF) & ~0xFFFu, 0, 0, 0);
    return pr_setError(4), 0xFFFFFFFFu;
  }
  return h;
}
static STDCALL i32 k_FindNextFileA(u32 h, u8* data) {
  struct pr_handle* p = pr_handle(h);
  if (!p || p->kind != H_FIND) return pr_setError(6), 0;
  if (!pr_findNext((struct pr_find*)p->word, data)) return pr_setError(18), 0; /* ERROR_NO_MORE_FILES */
  return 1;
}
static STDCALL i32 k_FindClose(u32 h) {
  struct pr_handle* p = pr_handle(h);
  if (!p || p->kind != H_FIND) return pr_setError(6), 0;
  /* The search lives in its own mapping, so the descriptor, the pages and the handle slot are each
     given back. */
  struct pr_find* f = (struct pr_find*)p->word;
  sc(SYS_close, f->fd, 0, 0, 0, 0);
  sc(SYS_munmap, (i32)f, (sizeof(struct pr_find) + 0xFFF) & ~0xFFFu, 0, 0, 0);
  p->kind = H_FREE;
  return 1;
}

/* ---- the console ---- */
struct pr_termios {
  /* Must have the kernel's layout, 36 bytes, because the ioctl calls below read and write it
     directly. */
  u32 iflag, oflag, cflag, lflag;
  u8 line, cc[19];
};
static struct pr_termios pr_savedTerm;
static int pr_termSaved;
static u32 pr_consoleMode[3] = {7, 3, 3};
static int pr_isTty(i32 fd) {
  struct pr_termios t;
  /* The request for the terminal settings succeeds only on a terminal, which makes it the test. */
  return sc(SYS_ioctl, fd, 0x5401, (i32)&t, 0, 0) == 0;
}
static STDCALL i32 k_GetConsoleMode(u32 h, u32* mode) {
  i32 fd = pr_fd(h);
  if (fd < 0 || fd > 2 || !pr_isTty(fd)) return pr_setError(6), 0;
  if (mode) *mode = pr_consoleMode[fd];
  return 1;
}
static STDCALL i32 k_SetConsoleMode(u32 h, u32 mode) {
  i32 fd = pr_fd(h);
  if (fd < 0 || fd > 2 || !pr_isTty(fd)) return pr_setError(6), 0;
  if (fd == 0) {
    /* line input and echo map to the terminal's canonical mode and echo */
    struct pr_termios t;
    if (sc(SYS_ioctl, 0, 0x5401, (i32)&t, 0, 0) == 0) {
      /* Saved once, before the first change, so that pr_restoreTerm brings back the mode from
         before the program and not one that it set itself. */
      if (!pr_termSaved) pr_savedTerm = t, pr_termSaved = 1;
      /* In the console mode 2 is line input and 4 is echo; in lflag 2 is canonical mode and 8 is
         echo. Mode 7 sets both, mode 1 clears both. */
      t.lflag = (t.lflag & ~(2u | 8u)) | ((mode & 2) ? 2u : 0) | ((mode & 4) ? 8u : 0);
      sc(SYS_ioctl, 0, 0x5402, (i32)&t, 0, 0);
    }
  }
  /* The whole value is remembered for k_GetConsoleMode, although just those two input bits have an
     effect. */
  pr_consoleMode[fd] = mode;
  return 1;
}
static void pr_restoreTerm(void) {
  if (pr_termSaved) sc(SYS_ioctl, 0, 0x5402, (i32)&pr_savedTerm, 0, 0);
}

/* ---- memory ---- */
#define PR_MAXREG 4096
/* Releasing names just the base address, while munmap needs the length, so each reservation is
   listed here. Base 0 marks a free place. */
static struct {
  u32 base, size;
} pr_regions[PR_MAXREG];
static volatile i32 pr_regionLock;
static i32 pr_prot(u32 p) {
  /* The mask drops modifiers above the low byte; a value that names no protection gives -1, and
     the caller refuses it. */
  switch (p & 0xFF) {
    case 0x01: return 0;
    case 0x02: return 1;
    case 0x04: case 0x08: return 3;
    case 0x10: return 4;
    case 0x20: return 5;
    case 0x40: case 0x80: return 7;
    default: return -1;
  }
}
static STDCALL u32 k_VirtualAlloc(u32 addr, u32 size, u32 type, u32 protect) {
  i32 prot = pr_prot(protect);
  if (!size || prot < 0 || !(type & 0x3000)) return pr_setError(87), 0;
  u32 start = addr & ~0xFFFu;
  /* Covers each page that the range touches: address 0x10010 with size 0x1000 starts at 0x10000
     and takes 0x2000 bytes. */
  u32 len = ((addr + size + 0xFFF) & ~0xFFFu) - start;
  if (addr && !(type & 0x2000)) {
    /* commit inside a reservation */
    i32 r = sc(SYS_mprotect, (i32)start, (i32)len, prot, 0, 0);
    if (r < 0) return pr_setError(487), 0; /* ERROR_INVALID_ADDRESS */
    return start;
  }
  /* A reservation starts on a 64 KB boundary, so 0x12345 goes down to 0x10000 and the length grows
     to keep the end. */
  if (addr) start = addr & ~0xFFFFu;
  if (addr) len = ((addr + size + 0xFFF) & ~0xFFFu) - start;
  /* Reserved pages without a commit are mapped with no access; a later commit just changes their
     protection. */
  i32 r = sc6(SYS_mmap2, (i32)start, (i32)len, (type & 0x1000) ? prot : 0,
              MAP_PRIVATE | MAP_ANON | (addr ? MAP_FIXED_NOREPLACE : 0), -1, 0);
  if (r < 0 && r > -4096) return pr_setError(addr ? 487 : 8), 0;
  if (addr && (u32)r != start) {
    sc(SYS_munmap, r, (i32)len, 0, 0, 0);
    return pr_setError(487), 0;
  }
  while (__sync_lock_test_and_set(&pr_regionLock, 1)) {
  }
  int slot = -1;
  for (int i = 0; i < PR_MAXREG && slot < 0; ++i)
    if (!pr_regions[i].base) slot = i;
  if (slot >= 0) pr_regions[slot].base = (u32)r, pr_regions[slot].size = len;
  __sync_lock_release(&pr_regionLock);
  /* A region that cannot be listed could not be released later, so it is given back at once. */
  if (slot < 0) {
    sc(SYS_munmap, r, (i32)len, 0, 0, 0);
    return pr_setError(8), 0;
  }
  return (u32)r;
}
static STDCALL i32 k_VirtualFree(u32 addr, u32 size, u32 type) {
  if (type == 0x8000) { /* MEM_RELEASE: the whole reservation, size 0 */
    if (size) return pr_setError(87), 0;
    while (__sync_lock_test_and_set(&pr_regionLock, 1)) {
    }
    u32 len = 0;
    /* Only the exact start of a reservation matches; an address inside one is refused with 487. */
    for (int i = 0; i < PR_MAXREG && !len; ++i)
      if (pr_regions[i].base == addr) len = pr_regions[i].size, pr_regions[i].base = 0;
    __sync_lock_release(&pr_regionLock);
    if (!len) return pr_setError(487), 0;
    sc(SYS_munmap, (i32)addr, (i32)len, 0, 0, 0);
    return 1;
  }
  if (type == 0x4000) { /* MEM_DECOMMIT: the pages lose their contents and access */
    u32 start = addr & ~0xFFFu, len = ((addr + size + 0xFFF) & ~0xFFFu) - start;
    /* The pages are dropped first and then closed. The reservation stays in the table, so they can
       be committed again, reading as zero, or released with the rest. */
    sc(SYS_madvise, (i32)start, (i32)len, 4, 0, 0);
    sc(SYS_mprotect, (i32)start, (i32)len, 0, 0, 0);
    return 1;
  }
  return pr_setError(87), 0;
}

/* ---- time ---- */
static void pr_clock(i32 which, u32* sec, u32* nsec) {
  u32 ts64[4];
  /* Tries the call with 64-bit times first; its fields take two words each, so the low halves are
     words 0 and 2. A kernel or emulator without it gets the older call. */
  if (sc(SYS_clock_gettime64, which, (i32)ts64, 0, 0, 0) == 0) {
    *sec = ts64[0];
    *nsec = ts64[2];
    return;
  }
  u32 ts[2] = {0, 0};
  sc(SYS_clock_gettime, which, (i32)ts, 0, 0, 0);
  *sec = ts[0];
  *nsec = ts[1];
}
static STDCALL void k_GetSystemTimeAsFileTime(u32* ft) {
  u32 s, ns;
  pr_clock(0, &s, &ns);
  pr_fileTime(s, ns, ft);
}
/* The zone from TZ in its plain POSIX form ("UTC0", "EST5", "CET-1", "<+0330>-3:30"): standard time
   only, no daylight-saving rules; without TZ the programs run on UTC. */
static i32 pr_tzBias(char* name, u32 cap) {
  const char* tz = pr_getenv("TZ");
  u32 n = 0;
  if (!tz || !*tz) {
    const char* u = "UTC";
    while (*u) name[n++] = *u++;
    name[n] = 0;
    return 0;
  }
  if (*tz == ':') ++tz;
  if (*tz == '<') {
    ++tz;
    while (*tz && *tz != '>') {
      if (n < cap - 1) name[n++] = *tz;
      ++tz;
    }
    if (*tz) ++tz;
  } else {
    while ((*tz >= 'A' && *tz <= 'Z') || (*tz >= 'a' && *tz <= 'z')) {
      if (n < cap - 1) name[n++] = *tz;
      ++tz;
    }
  }
  name[n] = 0;
  int neg = 0;
  /* The sign counts westwards from UTC: "EST5" gives 300 minutes, "CET-1" gives -60 and
     "<+0330>-3:30" gives -210. UTC is local time plus this value. */
  if (*tz == '+' || *tz == '-') neg = *tz++ == '-';
  i32 h = 0, m = 0;
  while (*tz >= '0' && *tz <= '9') h = h * 10 + (*tz++ - '0');
  if (*tz == ':') {
    ++tz;
    while (*tz >= '0' && *tz <= '9') m = m * 10 + (*tz++ - '0');
  }
  i32 bias = h * 60 + m;
  return neg ? -bias : bias;
}
static STDCALL u32 k_GetTimeZoneInformation(u8* tzi) {
  char name[32];
  i32 bias = pr_tzBias(name, sizeof name);
  /* Clears the whole structure, so the daylight-saving fields stay empty; the name goes in as
     16-bit characters from offset 4, with its closing zero already there. */
  memset(tzi, 0, 172);
  *(i32*)tzi = bias;
  for (u32 i = 0; name[i] && i < 31; ++i) ((u16*)(tzi + 4))[i] = (u8)name[i];
  return 0; /* TIME_ZONE_ID_UNKNOWN: no daylight saving */
}
/* 64-by-32 division without a helper library: two divisions of the unit */
static unsigned long long pr_div(unsigned long long a, u32 b, u32* rem) {
  u32 hi = (u32)(a >> 32), lo = (u32)a, qh, ql, r;
  __asm__("divl %4" : "=a"(qh), "=d"(r) : "a"(hi), "d"(0u), "rm"(b));
  /* The remainder of the high half becomes the upper part of the second division. It is smaller
     than b, so the quotient fits in 32 bits and divl does not trap; b must not be 0. */
  __asm__("divl %4" : "=a"(ql), "=d"(r) : "a"(lo), "d"(r), "rm"(b));
  *rem = r;
  return ((unsigned long long)qh << 32) | ql;
}
static void pr_civil(unsigned long long ft, u16* st) {
  u32 msec, rem, sub;
  unsigned long long ms = pr_div(ft, 10000, &sub);
  unsigned long long secs = pr_div(ms, 1000, &msec);
  u32 days = (u32)pr_div(secs, 86400, &rem);
  /* Kept here for the moment; it moves to st[2] below before the hour is written over it. */
  st[4] = (u16)((days + 1) % 7); /* 1601-01-01 was a Monday */
  /* days since 1601-01-01 to a date */
  u32 z = days + 584694; /* days from 0000-03-01 */
  /* The calendar repeats every 400 years, which are 146097 days. Day 0 gives z 584694, so era 4
     and day 306 of it. */
  u32 era = z / 146097, doe = z % 146097;
  /* Takes the leap days out before dividing by 365, so that the last day of a leap year does not
     count as the next year. */
  u32 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  u32 y = yoe + era * 400;
  u32 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  /* Months count from March, which puts the leap day at the end of the year. Day 306 gives month
     10 and day 1, which is the first of January. */
  u32 mp = (5 * doy + 2) / 153;
  u32 d = doy - (153 * mp + 2) / 5 + 1;
  u32 m = mp < 10 ? mp + 3 : mp - 9;
  /* January and February belong to the next calendar year, since the counted year began in March:
     1600 becomes 1601 for day 0. */
  if (m <= 2) y++;
  st[0] = (u16)y;
  st[1] = (u16)m;
  /* Must come before the next lines, which reuse st[4] for the hour. */
  st[2] = st[4];
  st[3] = (u16)d;
  st[4] = (u16)(rem / 3600);
  st[5] = (u16)(rem / 60 % 60);
  st[6] = (u16)(rem % 60);
  st[7] = (u16)msec;
}
static STDCALL i32 k_FileTimeToSystemTime(const u32* ft, u16* st) {
  pr_civil(((unsigned long long)ft[1] << 32) | ft[0], st);
  return 1;
}
static STDCALL void k_GetSystemTime(u16* st) {
  u32 ft[2];
  k_GetSystemTimeAsFileTime(ft);
  pr_civil(((unsigned long long)ft[1] << 32) | ft[0], st);
}
static STDCALL void k_GetLocalTime(u16* st) {
  u32 ft[2];
  char name[32];
  k_GetSystemTimeAsFileTime(ft);
  long long t = (long long)(((unsigned long long)ft[1] << 32) | ft[0]);
  /* One minute is 600000000 units of 100 ns. With "EST5" 300 minutes are taken off, so 12:00 UTC
     becomes 07:00. */
  t -= (long long)pr_tzBias(name, sizeof name) * 600000000ll;
  pr_civil((unsigned long long)t, st);
}
static STDCALL u32 k_GetTickCount(void) {
  u32 s, ns;
  pr_clock(1, &s, &ns);
  /* Uses the clock that does not jump when the time is set. The count wraps at 32 bits, after
     about 49.7 days, as on Windows. */
  return s * 1000u + ns / 1000000u;
}
static STDCALL i32 k_QueryPerformanceCounter(u32* c) {
  u32 s, ns;
  pr_clock(1, &s, &ns);
  /* Counts nanoseconds, so the frequency below has to stay 1000000000. */
  unsigned long long v = (unsigned long long)s * 1000000000ull + ns;
  c[0] = (u32)v;
  c[1] = (u32)(v >> 32);
  return 1;
}
static STDCALL i32 k_QueryPerformanceFrequency(u32* f) {
  f[0] = 1000000000u;
  f[1] = 0;
  return 1;
}

/* ---- the environment and the program ---- */
static STDCALL char* k_GetEnvironmentStringsA(void) {
  /* Starts at 1 for the extra zero that ends the block. */
  u32 n = 1;
  for (char** e = pr_envp; e && *e; ++e) n += slen(*e) + 1;
  u32 total = (n + 8 + 0xFFF) & ~0xFFFu;
  u32* block = pr_map(0, total, 0);
  if (!block) return pr_setError(8), (char*)0;
  /* The size is kept in an 8-byte head before the text, because the function that frees the block
     is given just the pointer. */
  block[0] = total;
  char* p = (char*)(block + 2);
  char* q = p;
  for (char** e = pr_envp; e && *e; ++e) {
    u32 k = slen(*e) + 1;
    memcpy(q, *e, k);
    q += k;
  }
  *q = 0;
  return p;
}
static STDCALL i32 k_FreeEnvironmentStringsA(char* p) {
  /* A block made above starts 8 bytes into a page; a pointer with another offset is refused before
     its head is read. */
  if (!p || ((u32)p & 0xFFF) != 8) return pr_setError(87), 0;
  u32* block = (u32*)(p - 8);
  sc(SYS_munmap, (i32)block, (i32)block[0], 0, 0, 0);
  return 1;
}
static char pr_imagePath[PR_PATH];
static STDCALL u32 k_GetModuleFileNameA(u32 h, char* buf, u32 size) {
  char host[PR_PATH + 100];
  if (!h || h == pr_mods[0].base) {
    memcpy(host, pr_imagePath, slen(pr_imagePath) + 1);
  } else {
    int found = 0;
    for (u32 i = 1; i < PR_MAXMOD && !found; ++i)
      if (pr_mods[i].used && pr_mods[i].base == h) {
        /* The built-in kernel32 has no file, so it is shown as if it lay beside the program. */
        const char* nm = i == 1 ? "KERNEL32.DLL" : pr_mods[i].name;
        u32 k = slen(pr_dir);
        memcpy(host, pr_dir, k);
        memcpy(host + k, nm, slen(nm) + 1);
        if (host[0] != '/') {
          /* relative folder: under the current one */
          char cwd[PR_PATH];
          pr_getcwd(cwd, sizeof cwd);
          u32 c = slen(cwd), m = slen(host);
          if (c + 1 + m < sizeof host) {
            /* Moves the text up to make room for the current folder. It runs from the end, closing
               zero included, because the two places overlap. */
            for (i32 j = (i32)m; j >= 0; --j) host[j + c + 1] = host[j];
            memcpy(host, cwd, c);
            host[c] = '/';
          }
        }
        found = 1;
      }
    if (!found) return pr_setError(126), 0; /* ERROR_MOD_NOT_FOUND */
  }
  char win[1100];
  u32 n = pr_toWindows(host, win, sizeof win);
  if (!size) return pr_setError(122), 0;
  /* A buffer that is too small gets the start of the path with a closing zero, and the answer is
     then the buffer's size, with error 122. */
  if (n + 1 > size) {
    memcpy(buf, win, size - 1);
    buf[size - 1] = 0;
    pr_setError(122); /* ERROR_INSUFFICIENT_BUFFER */
    return size;
  }
  memcpy(buf, win, n + 1);
  pr_setError(0);
  return n;
}
static STDCALL u32 k_GetModuleHandleA(const char* name) {
  if (!name) return pr_mods[0].base;
  if (ieq(name, "KERNEL32.DLL") || ieq(name, "KERNEL32")) return pr_mods[1].base;
  /* Finding a module this way does not raise its count, unlike k_LoadLibraryA. */
  for (u32 i = 2; i < PR_MAXMOD; ++i)
    if (pr_mods[i].used && ieq(pr_mods[i].name, name)) return pr_mods[i].base;
  return pr_setError(126), 0;
}

/* ---- resources ----
   A module's resources by type and name (the first language), from its resource directory; every
   offset is checked against the mapped image. The handles are the data entry's address (found) and
   the data's address (loaded). */
static struct pr_module* pr_moduleAt(u32 base) {
  if (!base) return &pr_mods[0];
  /* Slot 1 is the runner itself, which has no PE resources, so its handle is not accepted. */
  for (u32 i = 0; i < PR_MAXMOD; ++i)
    if ((pr_mods[i].used || i == 0) && pr_mods[i].base == base && i != 1) return &pr_mods[i];
  return 0;
}
/* Subtracts instead of adding, because a sum could wrap: 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits and
   would seem to lie inside. */
static int pr_inImage(const struct pr_module* m, u32 rva, u32 n) { return rva <= m->size && n <= m->size - rva; }
static u32 pr_rd32(const struct pr_module* m, u32 rva) { return *(const u32*)(m->base + rva); }
static u32 pr_rd16(const struct pr_module* m, u32 rva) { return *(const unsigned short*)(m->base + rva); }
static int pr_resKeyMatches(const struct pr_module* m, u32 dir, u32 id, const char* key) {
  /* A key can be a number passed as a pointer, a text such as "#12" that means number 12, or a
     name. Directory entries with the top bit set carry a name, the others a number, and the two
     kinds do not match each other. */
  if ((u32)key < 0x10000) return !(id & 0x80000000u) && (id & 0xFFFF) == (u32)key;
  if (key[0] == '#') {
    u32 v = 0;
    for (const char* p = key + 1; *p >= '0' && *p <= '9'; ++p) v = v * 10 + (u32)(*p - '0');
    return !(id & 0x80000000u) && (id & 0xFFFF) == v;
  }
  if (!(id & 0x80000000u)) return 0;
  u32 at = dir + (id & 0x7FFFFFFFu);
  if (!pr_inImage(m, at, 2)) return 0;
  /* A stored name is a count followed by that many 16-bit characters, without a closing zero. */
  u32 n = pr_rd16(m, at);
  if (!pr_inImage(m, at + 2, n * 2)) return 0;
  for (u32 i = 0; i < n; ++i) {
    u32 c = pr_rd16(m, at + 2 + 2 * i), k = (unsigned char)key[i];
    /* The key ended first; stopping here also keeps the loop from reading past its end. */
    if (!k) return 0;
    if (c >= 'a' && c <= 'z') c -= 32;
    if (k >= 'a' && k <= 'z') k -= 32;
    if (c != k) return 0;
  }
  return key[n] == 0;
}
/* The entry under directory `sub` (an RVA) for `key` (0: the first); 0 when absent. */
static u32 pr_resFind(const struct pr_module* m, u32 dir, u32 sub, const char* key, int any) {
  if (!pr_inImage(m, sub, 16)) return 0;
  /* The header holds the number of named entries at 12 and of numbered ones at 14; both kinds
     follow it in one list of 8-byte entries. */
  u32 count = pr_rd16(m, sub + 12) + pr_rd16(m, sub + 14);
  if (!pr_inImage(m, sub + 16, count * 8)) return 0;
  for (u32 i = 0; i < count; ++i) {
    u32 id = pr_rd32(m, sub + 16 + 8 * i), off = pr_rd32(m, sub + 20 + 8 * i);
    if (any || pr_resKeyMatches(m, dir, id, key)) return off;
  }
  return 0;
}
static STDCALL u32 k_FindResourceA(u32 module, const char* name, const char* type) {
  struct pr_module* m = pr_moduleAt(module);
  if (!m || !pr_inImage(m, 0x3C, 4)) return pr_setError(1813), 0;
  u32 pe = pr_rd32(m, 0x3C);
  if (!pr_inImage(m, pe + 24 + 96 + 24, 0)) return pr_setError(1813), 0;
  /* The resource directory is number 2, so it stands 2 * 8 = 16 bytes into the list, which begins
     96 bytes into the optional header. */
  u32 dir = pr_rd32(m, pe + 24 + 96 + 16);
  if (!dir) return pr_setError(1813), 0; /* ERROR_RESOURCE_TYPE_NOT_FOUND */
  /* The tree has three levels: type, name and language. The top bit of an offset marks a further
     directory, so the first two steps need it set and the last needs it clear. */
  u32 t = pr_resFind(m, dir, dir, type, 0);
  if (!(t & 0x80000000u)) return pr_setError(1813), 0;
  u32 n = pr_resFind(m, dir, dir + (t & 0x7FFFFFFFu), name, 0);
  if (!(n & 0x80000000u)) return pr_setError(1814), 0; /* ERROR_RESOURCE_NAME_NOT_FOUND */
  u32 l = pr_resFind(m, dir, dir + (n & 0x7FFFFFFFu), 0, 1);
  if (!l || (l & 0x80000000u) || !pr_inImage(m, dir + l, 16)) return pr_setError(1814), 0;
  u32 entry = dir + l;
  /* The entry found holds the data's RVA and size; both are checked here, so that k_LoadResource
     can add the base without a test of its own. */
  if (!pr_inImage(m, pr_rd32(m, entry), pr_rd32(m, entry + 4))) return pr_setError(1814), 0;
  return m->base + entry;
}
static STDCALL u32 k_SizeofResource(u32 module, u32 info) {
  (void)module;
  return info ? *(const u32*)(info + 4) : 0;
}
static STDCALL u32 k_LoadResource(u32 module, u32 info) {
  struct pr_module* m = pr_moduleAt(module);
  if (!m || !info) return 0;
  /* The data's place counts from the image's base and not from the resource directory, unlike the
     offsets inside the tree. */
  return m->base + *(const u32*)info;
}
/* A loaded resource is already the address of its data. */
static STDCALL u32 k_LockResource(u32 data) { return data; }

/* Import binding and k_GetProcAddress both search this table, so a k_ function can be reached by
   the program only when it is listed here under its exact name. */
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
    {"SetLastError", (void*)k_SetLastError},
    {"CreateFileA", (void*)k_CreateFileA},
    {"ReadFile", (void*)k_ReadFile},
    {"GetFileType", (void*)k_GetFileType},
    {"SetFilePointer", (void*)k_SetFilePointer},
    {"SetEndOfFile", (void*)k_SetEndOfFile},
    {"GetFileSize", (void*)k_GetFileSize},
    {"FlushFileBuffers", (void*)k_FlushFileBuffers},
    {"DeleteFileA", (void*)k_DeleteFileA},
    {"MoveFileA", (void*)k_MoveFileA},
    {"MoveFileExA", (void*)k_MoveFileExA},
    {"GetFileAttributesA", (void*)k_GetFileAttributesA},
    {"CreateDirectoryA", (void*)k_CreateDirectoryA},
    {"RemoveDirectoryA", (void*)k_RemoveDirectoryA},
    {"GetCurrentDirectoryA", (void*)k_GetCurrentDirectoryA},
    {"SetCurrentDirectoryA", (void*)k_SetCurrentDirectoryA},
    {"GetFullPathNameA", (void*)k_GetFullPathNameA},
    {"GetTempPathA", (void*)k_GetTempPathA},
    {"FindFirstFileA", (void*)k_FindFirstFileA},
    {"FindNextFileA", (void*)k_FindNextFileA},
    {"FindClose", (void*)k_FindClose},
    {"ReadConsoleA", (void*)k_ReadConsoleA},
    {"WriteConsoleA", (void*)k_WriteConsoleA},
    {"GetConsoleMode", (void*)k_GetConsoleMode},
    {"SetConsoleMode", (void*)k_SetConsoleMode},
    {"VirtualAlloc", (void*)k_VirtualAlloc},
    {"VirtualFree", (void*)k_VirtualFree},
    {"GetSystemTime", (void*)k_GetSystemTime},
    {"GetLocalTime", (void*)k_GetLocalTime},
    {"GetSystemTimeAsFileTime", (void*)k_GetSystemTimeAsFileTime},
    {"FileTimeToSystemTime", (void*)k_FileTimeToSystemTime},
    {"GetTickCount", (void*)k_GetTickCount},
    {"QueryPerformanceCounter", (void*)k_QueryPerformanceCounter},
    {"QueryPerformanceFrequency", (void*)k_QueryPerformanceFrequency},
    {"GetTimeZoneInformation", (void*)k_GetTimeZoneInformation},
    {"GetEnvironmentStringsA", (void*)k_GetEnvironmentStringsA},
    {"FreeEnvironmentStringsA", (void*)k_FreeEnvironmentStringsA},
    {"GetModuleFileNameA", (void*)k_GetModuleFileNameA},
    {"GetModuleHandleA", (void*)k_GetModuleHandleA},
    {"FindResourceA", (void*)k_FindResourceA},
    {"SizeofResource", (void*)k_SizeofResource},
    {"LoadResource", (void*)k_LoadResource},
    {"LockResource", (void*)k_LockResource},
};
static u32 pr_kernel32(const char* name) {
  for (u32 i = 0; i < sizeof pr_k32 / sizeof pr_k32[0]; ++i)
    if (seq(pr_k32[i].name, name)) return (u32)pr_k32[i].fn;
  return 0;
}


/* ---- start ---- */
static char pr_k32Name[] = "KERNEL32.DLL";
/* The debug events want the address of a pointer to the name, so the pointers need variables that
   outlive the report. */
static u32 pr_k32NamePtr = (u32)pr_k32Name;
static u32 pr_imageNamePtr;
/* Set by the linker to the start and the end of the runner's own image, which is shown to the
   debugger as kernel32. */
extern char __executable_start[], _end[];

__attribute__((used)) static void pr_main(u32* sp) {
  i32 argc = (i32)sp[0];
  char** argv = (char**)(sp + 1);
  /* Linux leaves the argument count, the arguments, a null and then the environment on the stack;
     the 1 skips that null. */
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
    /* The mapping may have succeeded with a DLL or an image without an entry, in which case there
       is no message yet. */
    if (!pr_failure[0]) pr_fail("not a program: ", path);
    u32 rec[1] = {(u32)pr_failure};
    /* Tells the debugger first and then the user on the error output, since the process ends right
       after with code 127. */
    pr_report(PERUN_FAILED, rec);
    pr_puts(2, "pe-run: ");
    pr_puts(2, pr_failure);
    pr_puts(2, "\n");
    sc(SYS_exit_group, 127, 0, 0, 0, 0);
  }
  m->used = 1;
  pr_imageNamePtr = (u32)path;
  {
    u32 k = 0;
    if (path[0] != '/') {
      pr_getcwd(pr_imagePath, sizeof pr_imagePath - 2);
      k = slen(pr_imagePath);
      /* A current folder of "/" already ends with the slash: "/" and "a.exe" give "/a.exe", while
         "/home" needs one added. */
      if (k > 1) pr_imagePath[k++] = '/';
      else k = 1;
    }
    for (const char* q = path; *q && k < sizeof pr_imagePath - 1; ++q) pr_imagePath[k++] = *q;
    pr_imagePath[k] = 0;
  }
  pr_mods[1].base = (u32)__executable_start;
  pr_mods[1].size = ((u32)_end - (u32)__executable_start + 0xFFF) & ~0xFFFu;
  pr_mods[1].used = 1;
  /* Stack of the size the image asks for (at least 256 KB). */
  const u8* opt = (const u8*)m->base + RD32((const u8*)m->base + 0x3C) + 0x18;
  /* The reserve that the image asks for is held between 256 KB and 16 MB. */
  u32 reserve = RD32(opt + 72);
  if (reserve < 0x40000) reserve = 0x40000;
  if (reserve > 0x1000000) reserve = 0x1000000;
  u8* stack = pr_map(0, reserve, 0);
  if (!stack) sc(SYS_exit_group, 127, 0, 0, 0, 0);
  tib = pr_newTib((u32)stack + reserve, (u32)stack);
  d.base = (u32)tib;
  /* The entry number -1 lets the kernel choose a free one and write it back into d. If the call
     fails, the program runs without FS and the last error lives in the shared word. */
  if (sc(SYS_set_thread_area, (i32)&d, 0, 0, 0, 0) == 0) {
    pr_fsEntry = d.entry;
    pr_haveFs = 1;
    /* Index times 8 plus privilege 3 in the global table: entry 12 gives 0x63. */
    u16 sel = (u16)(d.entry * 8 + 3);
    __asm__ volatile("mov %0, %%fs" ::"r"(sel));
  }
  tib->tid = (u32)sc(SYS_gettid, 0, 0, 0, 0, 0);
  /* Comes after FS is loaded, because a callback may use thread-local storage through it. */
  pr_tlsCallbacks(1);
  /* The order of these eight fields is fixed by their reader: MarkerStartEvents takes the
     program's base, entry and name from 0, 1 and 3, and those of kernel32 from 4 and 5. */
  u32 rec[8] = {m->base, m->entry, m->size, (u32)&pr_imageNamePtr, pr_mods[1].base, (u32)&pr_k32NamePtr,
                pr_mods[1].size, tib->tid};
  pr_report(PERUN_START, rec);
  /* Switch to the program's stack and call its entry; a return ends the process. */
  u32 code;
  /* The old stack pointer waits in ESI, which the called code has to preserve, and comes back
     after the call. EBP is cleared so that a walk along the frames ends here, and EAX holds the
     entry's result. */
  __asm__ volatile(
      "mov %%esp, %%esi\n\t"
      "mov %1, %%esp\n\t"
      "xor %%ebp, %%ebp\n\t"
      "call *%2\n\t"
      "mov %%esi, %%esp"
      : "=a"(code)
      : "r"((u32)stack + reserve - 16), "r"(m->entry)
      : "esi", "ebx", "ecx", "edx", "edi", "memory");
  /* A program that returns from its entry ends like one that calls ExitProcess, with the report
     and the terminal's mode restored. */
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
