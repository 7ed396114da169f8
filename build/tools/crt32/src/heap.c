/* The heap: blocks of size classes carved from 1 MB regions of VirtualAlloc, a free list per
   class; blocks above 64 KB are regions of their own. Blocks are 8-byte aligned behind an 8-byte
   header {tag, capacity}. One lock for all threads. */
#include <stdlib.h>
#include <string.h>
#include <errno.h>
#include "crt.h"

/* Serves malloc, free, realloc and calloc from per-class free lists, refilled by carving a bump
   region, while large blocks go straight to VirtualAlloc and VirtualFree. The tag in front of each
   block records its state and class; free uses it to find the right list, and a wrong tag ends the
   process. The lists and the bump pointers are shared by all threads and change only under the
   lock. */
#define QH_USED 0x51484B00u /* tag of a block in use; the low byte is the class */
#define QH_FREE 0x51484600u
#define QH_BIG 0xFFu
#define QH_NCLASS 40
#define QH_LARGEST 65536u
#define QH_REGION (1u << 20)

typedef struct qh_head {
  uint32_t tag;
  uint32_t cap;
} qh_head;

static uint32_t qh_size[QH_NCLASS];
static int qh_nclass;
/* List heads point at the payload, not the header; the first bytes of a free payload hold the link
   to the next block. */
static void* qh_free[QH_NCLASS];
static char* qh_bump;
static char* qh_bumpEnd;
static volatile int qh_lock;

/* Not recursive: a thread that holds the lock and asks malloc for a small block spins forever. */
void _qn_heap_lock(void) {
  while (__sync_lock_test_and_set(&qh_lock, 1)) Sleep(0);
}
void _qn_heap_unlock(void) { __sync_lock_release(&qh_lock); }

/* Each size is about a quarter above the last, rounded up to a multiple of 8 to keep blocks
   aligned: 16, 24, 32, 40, 56, 72. Runs under the lock at the first small malloc; a nonzero
   qh_nclass marks it done. */
static void qh_init(void) {
  uint32_t s = 16;
  int n = 0;
  while (s < QH_LARGEST && n < QH_NCLASS - 1) {
    qh_size[n++] = s;
    uint32_t next = (s + s / 4 + 7) & ~7u;
    s = next > s ? next : s + 8;
  }
  qh_size[n++] = QH_LARGEST;
  qh_nclass = n;
}

/* Binary search for the smallest class that holds n, so 41 gives the class of 56. n must not
   exceed QH_LARGEST. */
static int qh_class(size_t n) {
  int lo = 0, hi = qh_nclass - 1;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (qh_size[mid] >= n)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

/* Writes with WriteFile directly, since nothing here may depend on the damaged heap. */
static _QN_NORETURN void qh_corrupt(const char* what) {
  K_DWORD done;
  static const char pre[] = "runtime error: ";
  K_HANDLE e = GetStdHandle((K_DWORD)-12);
  WriteFile(e, pre, sizeof pre - 1, &done, 0);
  WriteFile(e, what, (K_DWORD)strlen(what), &done, 0);
  WriteFile(e, "\r\n", 2, &done, 0);
  ExitProcess(3);
  for (;;) {
  }
}

void* malloc(size_t n) {
  if (n > 0x7FFF0000u) {
    errno = ENOMEM;
    return 0;
  }
  if (n == 0) n = 1;
  if (n > QH_LARGEST) {
    /* Header included, rounded up to whole pages: 70000 takes 73728 bytes and has capacity 73720. */
    size_t total = (n + sizeof(qh_head) + 4095) & ~(size_t)4095;
    qh_head* h = VirtualAlloc(0, (K_DWORD)total, K_MEM_COMMIT | K_MEM_RESERVE, K_PAGE_READWRITE);
    if (!h) {
      errno = ENOMEM;
      return 0;
    }
    h->tag = QH_USED | QH_BIG;
    h->cap = (uint32_t)(total - sizeof(qh_head));
    return h + 1;
  }
  _qn_heap_lock();
  if (!qh_nclass) qh_init();
  int c = qh_class(n);
  void* p = qh_free[c];
  qh_head* h;
  if (p) {
    qh_free[c] = *(void**)p;
    h = (qh_head*)p - 1;
    if (h->tag != (QH_FREE | (uint32_t)c)) {
      _qn_heap_unlock();
      qh_corrupt("the heap is damaged (a free block was overwritten)");
    }
  } else {
    size_t need = qh_size[c] + sizeof(qh_head);
    if (!qh_bump || (size_t)(qh_bumpEnd - qh_bump) < need) {
      char* r = VirtualAlloc(0, QH_REGION, K_MEM_COMMIT | K_MEM_RESERVE, K_PAGE_READWRITE);
      if (!r) {
        _qn_heap_unlock();
        errno = ENOMEM;
        return 0;
      }
      /* what is left of the old region feeds the free lists of the classes that fit */
      while (qh_bump && (size_t)(qh_bumpEnd - qh_bump) >= qh_size[0] + sizeof(qh_head)) {
        /* qh_class rounds up, so the next line steps back to a class that fits. With 100 bytes
           left, 92 finds class 96, which needs 104; class 72 takes 80 and the last 20 are dropped. */
        int k = qh_class((size_t)(qh_bumpEnd - qh_bump) - sizeof(qh_head));
        while (k > 0 && qh_size[k] + sizeof(qh_head) > (size_t)(qh_bumpEnd - qh_bump)) --k;
        qh_head* f = (qh_head*)qh_bump;
        f->tag = QH_FREE | (uint32_t)k;
        f->cap = qh_size[k];
        *(void**)(f + 1) = qh_free[k];
        qh_free[k] = f + 1;
        qh_bump += qh_size[k] + sizeof(qh_head);
      }
      qh_bump = r;
      qh_bumpEnd = r + QH_REGION;
    }
    h = (qh_head*)qh_bump;
    qh_bump += need;
    /* Set only when carving; a reused block keeps its capacity. */
    h->cap = qh_size[c];
  }
  h->tag = QH_USED | (uint32_t)c;
  _qn_heap_unlock();
  return h + 1;
}

/* A small block freed twice is caught here while it sits on its list, because its tag is then
   QH_FREE. */
static qh_head* qh_check(void* p, const char* what) {
  qh_head* h = (qh_head*)p - 1;
  if ((h->tag & ~0xFFu) != QH_USED) qh_corrupt(what);
  return h;
}

void free(void* p) {
  if (!p) return;
  qh_head* h = qh_check(p, "free of a block that is not in use");
  uint32_t c = h->tag & 0xFF;
  if (c == QH_BIG) {
    h->tag = 0;
    VirtualFree(h, 0, K_MEM_RELEASE);
    return;
  }
  _qn_heap_lock();
  h->tag = QH_FREE | c;
  *(void**)p = qh_free[c];
  qh_free[c] = p;
  _qn_heap_unlock();
}

size_t _msize(void* p) { return p ? qh_check(p, "size of a block that is not in use")->cap : 0; }

void* realloc(void* p, size_t n) {
  if (!p) return malloc(n);
  if (n == 0) {
    free(p);
    return 0;
  }
  qh_head* h = qh_check(p, "realloc of a block that is not in use");
  /* Stays in place when over half the capacity is used or the block is small: with capacity 240,
     121 stays and 120 moves. */
  if (n <= h->cap && (n > h->cap / 2 || h->cap <= 64)) return p;
  void* q = malloc(n);
  /* On failure the old block stays valid and still belongs to the caller. */
  if (!q) return 0;
  memcpy(q, p, n < h->cap ? n : h->cap);
  free(p);
  return q;
}

void* calloc(size_t n, size_t size) {
  /* Rejects a product that would wrap around 32 bits and yield too small a block. */
  if (size && n > 0xFFFFFFFFu / size) {
    errno = ENOMEM;
    return 0;
  }
  void* p = malloc(n * size);
  if (p) memset(p, 0, n * size);
  return p;
}
