/* Conversions, sorting and searching, the environment, random numbers, integer helpers, locales. */
#include <stdlib.h>
#include <string.h>
#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <locale.h>
#include "crt.h"

/* ---- integers from text ---- */
static unsigned long long qn_strtou(const char* s, char** end, int base, unsigned long long max, int* neg,
                                    int* overflow) {
  const char* p = s;
  *neg = 0;
  *overflow = 0;
  /* neg and overflow are already set by now, so callers may read them even after a refused base. */
  if (base < 0 || base == 1 || base > 36) {
    errno = EINVAL;
    if (end) *end = (char*)s;
    return 0;
  }
  while (isspace((unsigned char)*p)) ++p;
  if (*p == '+' || *p == '-') *neg = *p++ == '-';
  /* The prefix counts only when a hex digit follows: "0xg" reads as 0 and end points at the 'x'. */
  if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && isxdigit((unsigned char)p[2])) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    base = p[0] == '0' ? 8 : 10;
  }
  unsigned long long v = 0;
  const char* first = p;
  for (;; ++p) {
    int c = (unsigned char)*p, d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'z') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z') d = c - 'A' + 10;
    else break;
    if (d >= base) break;
    /* Tests v * base + d against max without computing it. For the 64-bit maximum in base 10, v =
       1844674407370955161 still takes a 5 but not a 6. Reading goes on after an overflow so that
       end passes the whole number. */
    if (v > (max - (unsigned)d) / (unsigned)base) *overflow = 1;
    else v = v * (unsigned)base + (unsigned)d;
  }
  if (p == first) {
    /* Without digits end goes back to the very start, before any blanks and sign. */
    if (end) *end = (char*)s;
    return 0;
  }
  if (end) *end = (char*)p;
  return v;
}

long long strtoll(const char* s, char** end, int base) {
  int neg, over;
  unsigned long long v = qn_strtou(s, end, base, ULLONG_MAX, &neg, &over);
  /* A negative number may be one larger in size than a positive one, so LLONG_MIN itself is
     accepted. */
  if (over || (!neg && v > (unsigned long long)LLONG_MAX) || (neg && v > (unsigned long long)LLONG_MAX + 1)) {
    errno = ERANGE;
    return neg ? LLONG_MIN : LLONG_MAX;
  }
  return neg ? (long long)(0ull - v) : (long long)v;
}
unsigned long long strtoull(const char* s, char** end, int base) {
  int neg, over;
  unsigned long long v = qn_strtou(s, end, base, ULLONG_MAX, &neg, &over);
  if (over) {
    errno = ERANGE;
    return ULLONG_MAX;
  }
  /* A minus sign wraps round instead of failing: "-1" gives ULLONG_MAX with no ERANGE. */
  return neg ? 0ull - v : v;
}
long strtol(const char* s, char** end, int base) {
  int neg, over;
  unsigned long long v = qn_strtou(s, end, base, ULLONG_MAX, &neg, &over);
  /* The number was read in 64 bits, so the narrower range of long is checked here. */
  if (over || (!neg && v > (unsigned long long)LONG_MAX) || (neg && v > (unsigned long long)LONG_MAX + 1)) {
    errno = ERANGE;
    return neg ? LONG_MIN : LONG_MAX;
  }
  return neg ? (long)(0ull - v) : (long)v;
}
unsigned long strtoul(const char* s, char** end, int base) {
  int neg, over;
  unsigned long long v = qn_strtou(s, end, base, ULLONG_MAX, &neg, &over);
  if (over || v > ULONG_MAX) {
    errno = ERANGE;
    return ULONG_MAX;
  }
  /* The range check above looks at the size without its sign, so "-1" gives ULONG_MAX and is no
     error. */
  return neg ? (unsigned long)(0u - (unsigned long)v) : (unsigned long)v;
}
int atoi(const char* s) { return (int)strtol(s, 0, 10); }
long atol(const char* s) { return strtol(s, 0, 10); }
long long atoll(const char* s) { return strtoll(s, 0, 10); }
double strtod(const char* s, char** end) { return _qn_strtod(s, end); }
float strtof(const char* s, char** end) {
  double d = _qn_strtod(s, end);
  float f = (float)d;
  /* Catches values that only the narrowing loses: 1e40 becomes infinity and 1e-50 becomes 0. */
  if (d != 0 && (f == 0 || __builtin_isinf(f)) && !__builtin_isinf(d)) errno = ERANGE;
  return f;
}
long double strtold(const char* s, char** end) { return _qn_strtod(s, end); }
double atof(const char* s) { return _qn_strtod(s, 0); }

static char* qn_utoa(unsigned long v, char* buf, int base, int neg) {
  char tmp[40];
  int n = 0;
  if (base < 2 || base > 36) {
    buf[0] = 0;
    return buf;
  }
  /* Digits come out lowest first and are reversed below; the do loop gives "0" for zero. Base 2
     makes up to 32 digits, so buf needs 33 bytes there. */
  do tmp[n++] = "0123456789abcdefghijklmnopqrstuvwxyz"[v % (unsigned)base], v /= (unsigned)base;
  while (v);
  char* p = buf;
  if (neg) *p++ = '-';
  while (n) *p++ = tmp[--n];
  *p = 0;
  return buf;
}
char* _itoa(int v, char* buf, int base) {
  /* Only base 10 shows a sign; other bases show the bit pattern, so -1 in base 16 is "ffffffff". */
  int neg = base == 10 && v < 0;
  return qn_utoa(neg ? 0u - (unsigned)v : (unsigned)v, buf, base, neg);
}
char* _ltoa(long v, char* buf, int base) { return _itoa((int)v, buf, base); }

/* ---- sorting: a stable merge sort (insertion sort on short runs) ---- */
typedef int (*qn_cmp)(const void*, const void*);

static void qn_swapb(char* a, char* b, size_t n) {
  while (n--) {
    char t = *a;
    *a++ = *b;
    *b++ = t;
  }
}

/* Swaps only when the left element is strictly greater, so equal ones keep their order. */
static void qn_insertion(char* base, size_t n, size_t size, qn_cmp cmp) {
  for (size_t i = 1; i < n; ++i)
    for (size_t j = i; j > 0 && cmp(base + (j - 1) * size, base + j * size) > 0; --j)
      qn_swapb(base + (j - 1) * size, base + j * size, size);
}

/* tmp must hold n / 2 elements. Both halves may share it, because each is finished before the
   merge uses it. */
static void qn_merge(char* base, size_t n, size_t size, qn_cmp cmp, char* tmp) {
  if (n <= 8) {
    qn_insertion(base, n, size, cmp);
    return;
  }
  size_t half = n / 2;
  qn_merge(base, half, size, cmp, tmp);
  qn_merge(base + half * size, n - half, size, cmp, tmp);
  /* The halves are already in order, which makes sorted input cheap. */
  if (cmp(base + (half - 1) * size, base + half * size) <= 0) return;
  /* Only the left half is moved out. The gap between out and b always equals what remains of the
     left half, so no unread element is overwritten. */
  memcpy(tmp, base, half * size);
  char *a = tmp, *aend = tmp + half * size, *b = base + half * size, *bend = base + n * size, *out = base;
  while (a < aend && b < bend) {
    /* On a tie the left element goes first, which keeps the sort stable. */
    if (cmp(b, a) < 0) {
      memcpy(out, b, size);
      b += size;
    } else {
      memcpy(out, a, size);
      a += size;
    }
    out += size;
  }
  /* What remains of the right half is already in place; only the left half may have elements to
     bring back. */
  memcpy(out, a, (size_t)(aend - a));
}

/* without memory for the merge: a heap sort (not stable) */
static void qn_sift(char* base, size_t root, size_t n, size_t size, qn_cmp cmp) {
  for (;;) {
    size_t child = 2 * root + 1;
    if (child >= n) return;
    if (child + 1 < n && cmp(base + child * size, base + (child + 1) * size) < 0) ++child;
    if (cmp(base + root * size, base + child * size) >= 0) return;
    qn_swapb(base + root * size, base + child * size, size);
    root = child;
  }
}

void qsort(void* base, size_t n, size_t size, int (*cmp)(const void*, const void*)) {
  if (n < 2 || !size) return;
  char* tmp = malloc((n / 2 + 1) * size);
  if (tmp) {
    qn_merge(base, n, size, cmp, tmp);
    free(tmp);
    return;
  }
  char* b = base;
  /* Starts at the last element that has a child and works back to the root; for n = 5 these are 1
     and 0. */
  for (size_t i = n / 2; i-- > 0;) qn_sift(b, i, n, size, cmp);
  for (size_t end = n - 1; end > 0; --end) {
    /* The largest element goes to the end, and the heap shrinks by one. */
    qn_swapb(b, b + end * size, size);
    qn_sift(b, 0, end, size, cmp);
  }
}

/* The array must be sorted by the same order. The key is always the first argument of cmp, so it
   may be of another type than the elements; among equal elements any may be returned. */
void* bsearch(const void* key, const void* base, size_t n, size_t size, int (*cmp)(const void*, const void*)) {
  const char* b = base;
  size_t lo = 0, hi = n;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    int r = cmp(key, b + mid * size);
    if (r == 0) return (void*)(b + mid * size);
    if (r < 0) hi = mid;
    else lo = mid + 1;
  }
  return 0;
}

/* ---- the environment (names compared without case, as on this platform) ---- */
static int qn_envmatch(const char* entry, const char* name, size_t n) {
  /* The '=' test keeps "PATH" from matching "PATHEXT=...". */
  return _strnicmp(entry, name, n) == 0 && entry[n] == '=';
}
char* getenv(const char* name) {
  if (!name || !*name || strchr(name, '=')) return 0;
  size_t n = strlen(name);
  for (char** e = _environ; e && *e; ++e)
    if (qn_envmatch(*e, name, n)) return *e + n + 1;
  return 0;
}

/* Stores a copy, so the caller may reuse its text. The replaced string is not freed: those from
   program start lie inside one block made by qn_env. */
int _putenv(const char* text) {
  const char* eq = text ? strchr(text, '=') : 0;
  if (!eq || eq == text) {
    errno = EINVAL;
    return -1;
  }
  size_t n = (size_t)(eq - text);
  char* copy = eq[1] ? strdup(text) : 0;
  if (eq[1] && !copy) return -1;
  size_t count = 0;
  while (_environ[count]) ++count;
  for (size_t i = 0; i < count; ++i)
    if (qn_envmatch(_environ[i], text, n)) {
      if (copy) {
        _environ[i] = copy;
      } else {
        /* "NAME=" removes the variable */
        memmove(&_environ[i], &_environ[i + 1], (count - i) * sizeof(char*));
      }
      return 0;
    }
  /* Removing a variable that does not exist counts as success. */
  if (!copy) return 0;
  char** grown = malloc((count + 2) * sizeof(char*));
  if (!grown) {
    free(copy);
    return -1;
  }
  memcpy(grown, _environ, count * sizeof(char*));
  grown[count] = copy;
  grown[count + 1] = 0;
  /* The new array is complete, with its closing null, before both names for it are switched over. */
  _environ = _qn_envp = grown;
  return 0;
}

/* There is no command processor inside the emulated program. */
int system(const char* cmd) {
  /* A null command asks whether a command processor exists; 0 says no. */
  if (!cmd) return 0;
  errno = ENOENT;
  return -1;
}

/* ---- random numbers: the linear congruence of the C standard's example ---- */
static unsigned long qn_seed = 1;
int rand(void) {
  qn_seed = qn_seed * 1103515245u + 12345u;
  /* Drops the low 16 bits, which repeat in short cycles, and answers 0 to 32767. From the starting
     seed 1 the first result is 16838. */
  return (int)((qn_seed / 65536u) % 32768u);
}
void srand(unsigned seed) { qn_seed = seed; }

/* ---- integers ---- */
int abs(int v) { return v < 0 ? -v : v; }
long labs(long v) { return v < 0 ? -v : v; }
long long llabs(long long v) { return v < 0 ? -v : v; }
div_t div(int a, int b) {
  /* Division truncates toward zero, so -7 by 2 gives -3 and -1. The divisor must not be zero. */
  div_t r = {a / b, a % b};
  return r;
}
ldiv_t ldiv(long a, long b) {
  ldiv_t r = {a / b, a % b};
  return r;
}
lldiv_t lldiv(long long a, long long b) {
  lldiv_t r = {a / b, a % b};
  return r;
}

/* ---- single-byte characters ---- */
int mblen(const char* s, size_t n) { return !s ? 0 : !n ? -1 : *s ? 1 : 0; }
int mbtowc(wchar_t* w, const char* s, size_t n) {
  if (!s) return 0;
  if (!n) return -1;
  /* The cast keeps bytes above 127 positive: 0xE9 becomes 233. */
  if (w) *w = (unsigned char)*s;
  return *s ? 1 : 0;
}
int wctomb(char* s, wchar_t w) {
  if (!s) return 0;
  if ((unsigned)w > 255) return -1;
  *s = (char)w;
  return 1;
}
size_t mbstowcs(wchar_t* w, const char* s, size_t n) {
  size_t k = 0;
  for (; s[k] && (!w || k < n); ++k)
    if (w) w[k] = (unsigned char)s[k];
  /* The terminator is written only if there is room; a result equal to n means there is none. With
     a null w, n is ignored and the length is counted. */
  if (w && k < n) w[k] = 0;
  return k;
}
size_t wcstombs(char* s, const wchar_t* w, size_t n) {
  size_t k = 0;
  for (; w[k] && (!s || k < n); ++k) {
    /* A character that does not fit one byte ends the conversion, although those before it are
       already stored. */
    if ((unsigned)w[k] > 255) return (size_t)-1;
    if (s) s[k] = (char)w[k];
  }
  if (s && k < n) s[k] = 0;
  return k;
}

/* ---- abort and assert ---- */
void abort(void) {
  /* A handler for SIGABRT runs here; if it returns, or none is set, raise comes back and the
     program ends below. */
  raise(SIGABRT);
  static const char msg[] = "\r\nabnormal program termination\r\n";
  _qn_flush_all();
  K_DWORD done;
  WriteFile(GetStdHandle((K_DWORD)-12), msg, sizeof msg - 1, &done, 0);
  ExitProcess(3);
  for (;;) {
  }
}

void _assert(const char* expr, const char* file, unsigned line) {
  /* Brings out earlier output before the message, so the two appear in order. */
  fflush(stdout);
  fprintf(stderr, "Assertion failed: %s, file %s, line %u\n", expr, file, line);
  abort();
}

/* ---- locales: "C" only ---- */
char* setlocale(int category, const char* name) {
  if (category < LC_ALL || category > LC_TIME) return 0;
  /* Null asks for the current locale and "" for the default one; both are "C" here. */
  if (!name || !*name || strcmp(name, "C") == 0 || strcmp(name, "POSIX") == 0) return (char*)"C";
  return 0;
}
struct lconv* localeconv(void) {
  static struct lconv c = {".", "", "", "", "", "", "", "", "", "", 127, 127, 127, 127, 127, 127, 127, 127};
  return &c;
}
