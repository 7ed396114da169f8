/* The heap under a long random mix of malloc, calloc, realloc and free: every block keeps its
   contents, zeroed memory is zero, large blocks work. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Works 500 slots through 40000 random steps that free, resize or replace a block. Every live
   block holds a byte pattern derived from its slot, which is checked when the slot is drawn again
   and once more in a final sweep. The fixed seed makes each run take the same steps. Two extreme
   requests follow the sweep: one large block, and a calloc whose size overflows. */
static unsigned state = 12345;
static unsigned rnd(void) {
  state = state * 1103515245u + 12345u;
  /* The low bits of such a generator repeat after short periods, so they are dropped. */
  return state >> 8;
}

/* n counts the patterned bytes at p; an emptied slot has a null p and n = 0. */
struct slot {
  unsigned char* p;
  size_t n;
  unsigned char fill;
};

static int check(const struct slot* s) {
  /* Byte i holds fill + i modulo 256: with fill 250, byte 10 is 4. */
  for (size_t i = 0; i < s->n; ++i)
    if (s->p[i] != (unsigned char)(s->fill + i)) return 0;
  return 1;
}
static void fill(struct slot* s) {
  for (size_t i = 0; i < s->n; ++i) s->p[i] = (unsigned char)(s->fill + i);
}

int main(void) {
  static struct slot slots[500];
  int bad = 0, ops = 0, zeroBad = 0;
  size_t peak = 0, live = 0;
  for (int step = 0; step < 40000; ++step) {
    struct slot* s = &slots[rnd() % 500];
    /* A draw of 4 or 5 resizes only a filled slot; on an empty one it goes on to the calloc
       branch. */
    unsigned what = rnd() % 10;
    size_t n = rnd() % 7 == 0 ? rnd() % 200000 : rnd() % 700;
    if (s->p && !check(s)) ++bad;
    if (what < 4) {
      free(s->p);
      live -= s->n;
      s->p = NULL;
      s->n = 0;
    } else if (what < 6 && s->p) {
      /* The added byte keeps the size above zero, since realloc to zero may free the block and
         return null. */
      unsigned char* q = realloc(s->p, n + 1);
      if (!q) return 2;
      /* Only the bytes common to the old and new sizes are defined after realloc: 600 bytes
         resized with n = 100 leave 101 to check. The full length is set after that check. */
      size_t keep = s->n < n + 1 ? s->n : n + 1;
      s->p = q;
      live -= s->n;
      s->n = keep;
      if (!check(s)) ++bad;
      s->n = n + 1;
      live += s->n;
      fill(s);
    } else if (what < 8) {
      free(s->p);
      live -= s->n;
      s->n = n;
      /* Asking for at least one byte means that null can only be a failure. */
      s->p = calloc(n ? n : 1, 1);
      if (!s->p) return 3;
      /* The zeroes must be counted before fill overwrites them. */
      for (size_t i = 0; i < n; ++i) zeroBad += s->p[i] != 0;
      s->fill = (unsigned char)rnd();
      fill(s);
      live += n;
    } else {
      free(s->p);
      live -= s->n;
      s->n = n;
      s->p = malloc(n);
      /* malloc(0) may return null, so that counts as failure only when n is not zero. */
      if (!s->p && n) return 4;
      s->fill = (unsigned char)rnd();
      fill(s);
      live += n;
    }
    if (live > peak) peak = live;
    ++ops;
  }
  for (int i = 0; i < 500; ++i) {
    if (slots[i].p && !check(&slots[i])) ++bad;
    free(slots[i].p);
  }
  printf("%d operations, %d damaged blocks, %d non-zero calloc bytes, peak %zu bytes live\n", ops, bad, zeroBad, peak);
  void* big = malloc(64u << 20);
  printf("64 MB block: %s\n", big ? "ok" : "failed");
  if (big) memset(big, 0xAB, 64u << 20), free(big);
  /* The product of the two arguments does not fit in size_t, so calloc has to return null. */
  void* volatile huge = calloc((size_t)-1 / 2, 4);
  printf("calloc overflow: %s\n", huge == NULL ? "refused" : "allowed");
  free(huge);
  return 0;
}
