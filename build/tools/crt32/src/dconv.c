/* Exact conversions between doubles and decimal text over big integers: the digits printf
   shows (correctly rounded, ties to even on the exact binary value) and strtod (correctly
   rounded to the nearest double). */
#include <string.h>
#include <errno.h>
#include <ctype.h>
#include "crt.h"

#define BN_CAP 280

typedef struct {
  int n; /* limbs in use; no high zero limbs */
  uint32_t d[BN_CAP];
} bn;

static void bn_set(bn* a, uint64_t v) {
  a->n = 0;
  while (v) {
    a->d[a->n++] = (uint32_t)v;
    v >>= 32;
  }
}
static void bn_trim(bn* a) {
  while (a->n && !a->d[a->n - 1]) --a->n;
}
/* a = a * m + c */
static void bn_muladd(bn* a, uint32_t m, uint32_t c) {
  uint64_t carry = c;
  for (int i = 0; i < a->n; ++i) {
    uint64_t t = (uint64_t)a->d[i] * m + carry;
    a->d[i] = (uint32_t)t;
    carry = t >> 32;
  }
  if (carry && a->n < BN_CAP) a->d[a->n++] = (uint32_t)carry;
}
static void bn_shl(bn* a, int bits) {
  if (!a->n || bits <= 0) return;
  int limbs = bits / 32, b = bits % 32;
  if (a->n + limbs + 1 > BN_CAP) limbs = BN_CAP - a->n - 1;
  if (b) {
    uint32_t carry = 0;
    for (int i = 0; i < a->n; ++i) {
      uint32_t v = a->d[i];
      a->d[i] = (v << b) | carry;
      carry = v >> (32 - b);
    }
    if (carry) a->d[a->n++] = carry;
  }
  if (limbs) {
    for (int i = a->n - 1; i >= 0; --i) a->d[i + limbs] = a->d[i];
    for (int i = 0; i < limbs; ++i) a->d[i] = 0;
    a->n += limbs;
  }
}
/* a /= m, answers the remainder */
static uint32_t bn_divsmall(bn* a, uint32_t m) {
  uint64_t r = 0;
  for (int i = a->n - 1; i >= 0; --i) {
    uint64_t t = (r << 32) | a->d[i];
    /* 64-by-32 division in one instruction: t / m fits 32 bits since r < m */
    uint32_t q, rem;
    __asm__("divl %4" : "=a"(q), "=d"(rem) : "a"((uint32_t)t), "d"((uint32_t)(t >> 32)), "rm"(m));
    a->d[i] = q;
    r = rem;
  }
  bn_trim(a);
  return (uint32_t)r;
}
static int bn_cmp(const bn* a, const bn* b) {
  if (a->n != b->n) return a->n < b->n ? -1 : 1;
  for (int i = a->n - 1; i >= 0; --i)
    if (a->d[i] != b->d[i]) return a->d[i] < b->d[i] ? -1 : 1;
  return 0;
}
/* a -= b (a >= b) */
static void bn_sub(bn* a, const bn* b) {
  uint32_t borrow = 0;
  for (int i = 0; i < a->n; ++i) {
    uint64_t t = (uint64_t)a->d[i] - (i < b->n ? b->d[i] : 0) - borrow;
    a->d[i] = (uint32_t)t;
    borrow = (t >> 32) ? 1 : 0;
  }
  bn_trim(a);
}
static int bn_bits(const bn* a) {
  if (!a->n) return 0;
  return (a->n - 1) * 32 + (32 - __builtin_clz(a->d[a->n - 1]));
}
static void bn_mulpow(bn* a, uint32_t base, int times) {
  /* base^9 stays below 2^32 for base 5; for 10 use 10^9 */
  uint32_t big = 1;
  int per = 0;
  while (per < 13 && (uint64_t)big * base <= 0xFFFFFFFFu) big *= base, ++per;
  while (times >= per) bn_muladd(a, big, 0), times -= per;
  uint32_t rest = 1;
  while (times--) rest *= base;
  if (rest != 1) bn_muladd(a, rest, 0);
}

/* Decimal digits of a (destroys it); answers their count, most significant first. */
static int bn_decimal(bn* a, char* out, int cap) {
  char tmp[1400];
  int n = 0;
  while (a->n && n < (int)sizeof tmp - 9) {
    uint32_t r = bn_divsmall(a, 1000000000u);
    for (int k = 0; k < 9; ++k) tmp[n++] = (char)('0' + r % 10), r /= 10;
  }
  while (n > 1 && tmp[n - 1] == '0') --n;
  if (n == 0) tmp[n++] = '0';
  int k = 0;
  for (int i = n - 1; i >= 0 && k < cap; --i) out[k++] = tmp[i];
  return k;
}

int _qn_dtoa(double v, int mode, int prec, char* digits, int cap, int* exp10) {
  union {
    double d;
    uint64_t u;
  } x = {v};
  uint64_t m = x.u & ((1ull << 52) - 1);
  int be = (int)((x.u >> 52) & 0x7FF);
  if (be == 0 && m == 0) {
    digits[0] = '0';
    *exp10 = 0;
    return 1;
  }
  int e;
  if (be == 0) {
    e = -1074;
  } else {
    m |= 1ull << 52;
    e = be - 1075;
  }
  /* value = m * 2^e: as an integer D times 10^-k */
  bn a;
  bn_set(&a, m);
  int k = 0;
  if (e >= 0) {
    bn_shl(&a, e);
  } else {
    bn_mulpow(&a, 5, -e);
    k = -e;
  }
  char all[1400];
  int L = bn_decimal(&a, all, (int)sizeof all - 1);
  int E = L - k; /* digits before the point */
  int want = mode == 'f' ? E + prec : prec + 1;
  int n = L;
  int first = E - 1;
  if (want < L) {
    int up;
    if (want < 0) {
      up = 0;
    } else {
      char d = all[want];
      int rest = 0;
      for (int i = want + 1; i < L && !rest; ++i) rest = all[i] != '0';
      int prevOdd = want > 0 ? ((all[want - 1] - '0') & 1) : 0;
      up = d > '5' || (d == '5' && (rest || prevOdd));
    }
    n = want < 0 ? 0 : want;
    if (up) {
      int i = n - 1;
      while (i >= 0 && all[i] == '9') all[i--] = '0';
      if (i >= 0) {
        all[i]++;
      } else {
        /* carried out of the first digit: 10...0, one place higher */
        memmove(all + 1, all, (size_t)n);
        all[0] = '1';
        first++;
        if (mode == 'f') n++;
      }
    }
    if (n == 0) {
      all[0] = '0';
      n = 1;
      first = mode == 'f' ? -prec : 0;
      if (mode == 'f') {
        /* rounded to zero: a single zero digit */
        digits[0] = '0';
        *exp10 = 0;
        return 1;
      }
    }
  }
  while (n > 1 && all[n - 1] == '0') --n;
  if (n > cap) n = cap;
  memcpy(digits, all, (size_t)n);
  *exp10 = first;
  return n;
}

/* ---- strtod ---- */
static double qn_make(int neg, uint64_t bits) {
  union {
    uint64_t u;
    double d;
  } x;
  x.u = bits | (neg ? 1ull << 63 : 0);
  return x.d;
}

/* Rounds q * 2^e2 (q has its top bit at 63, `sticky` says bits below q were not zero) to a double. */
static double qn_round(int neg, uint64_t q, int e2, int sticky) {
  /* value = q * 2^e2, q in [2^63, 2^64); unbiased exponent of the value: e2 + 63 */
  int ex = e2 + 63;
  int drop = 11; /* 64 - 53 bits */
  if (ex < -1022) drop += -1022 - ex;
  if (drop > 64) {
    errno = ERANGE;
    return qn_make(neg, 0);
  }
  uint64_t keep = drop == 64 ? 0 : q >> drop;
  uint64_t rem = drop == 64 ? q : q & ((1ull << drop) - 1);
  uint64_t half = 1ull << (drop - 1);
  int up = rem > half || (rem == half && (sticky || (keep & 1)));
  if (up) keep++;
  if (ex < -1022) {
    /* subnormal (or rounded up into the smallest normal): below the normal range is an underflow */
    if (!(keep >> 52)) errno = ERANGE;
    return qn_make(neg, keep);
  }
  if (keep >> 53) {
    keep >>= 1;
    ex++;
  }
  if (ex > 1023) {
    errno = ERANGE;
    return qn_make(neg, 0x7FFull << 52);
  }
  return qn_make(neg, ((uint64_t)(ex + 1023) << 52) | (keep & ((1ull << 52) - 1)));
}

static int qn_match(const char* s, const char* word) {
  int n = 0;
  while (word[n] && tolower((unsigned char)s[n]) == word[n]) ++n;
  return word[n] ? 0 : n;
}

double _qn_strtod(const char* s, char** end) {
  const char* p = s;
  while (isspace((unsigned char)*p)) ++p;
  int neg = 0;
  if (*p == '+' || *p == '-') neg = *p++ == '-';
  int n;
  if ((n = qn_match(p, "infinity")) || (n = qn_match(p, "inf"))) {
    if (end) *end = (char*)(p + n);
    return qn_make(neg, 0x7FFull << 52);
  }
  if ((n = qn_match(p, "nan"))) {
    p += n;
    if (*p == '(') {
      const char* q = p + 1;
      while (isalnum((unsigned char)*q) || *q == '_') ++q;
      if (*q == ')') p = q + 1;
    }
    if (end) *end = (char*)p;
    return qn_make(neg, (0x7FFull << 52) | (1ull << 51));
  }
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
      (isxdigit((unsigned char)p[2]) || (p[2] == '.' && isxdigit((unsigned char)p[3])))) {
    p += 2;
    uint64_t q = 0;
    int e2 = 0, sticky = 0, any = 0;
    for (int dot = 0;; ++p) {
      int c = (unsigned char)*p;
      if (c == '.' && !dot) {
        dot = 1;
        continue;
      }
      if (!isxdigit(c)) break;
      int v = isdigit(c) ? c - '0' : tolower(c) - 'a' + 10;
      any = 1;
      if (q >> 60) {
        sticky |= v != 0;
        if (!dot) e2 += 4;
      } else {
        q = q * 16 + (uint64_t)v;
        if (dot) e2 -= 4;
      }
    }
    (void)any;
    if (*p == 'p' || *p == 'P') {
      const char* q2 = p + 1;
      int eneg = 0;
      if (*q2 == '+' || *q2 == '-') eneg = *q2++ == '-';
      if (isdigit((unsigned char)*q2)) {
        long ev = 0;
        while (isdigit((unsigned char)*q2)) {
          if (ev < 100000) ev = ev * 10 + (*q2 - '0');
          ++q2;
        }
        e2 += eneg ? -(int)ev : (int)ev;
        p = q2;
      }
    }
    if (end) *end = (char*)p;
    if (!q) return qn_make(neg, 0);
    int lz = __builtin_clzll(q);
    q <<= lz;
    return qn_round(neg, q, e2 - lz, sticky);
  }
  /* decimal: significant digits, the exponent */
  static char dig[820];
  int nd = 0, dexp = 0, sticky = 0, seen = 0;
  const char* start = p;
  int dot = 0;
  for (;; ++p) {
    int c = (unsigned char)*p;
    if (c == '.' && !dot) {
      dot = 1;
      continue;
    }
    if (!isdigit(c)) break;
    seen = 1;
    if (nd == 0 && c == '0') {
      if (dot) dexp--;
      continue;
    }
    if (nd < 800) {
      dig[nd++] = (char)c;
      if (dot) dexp--;
    } else {
      sticky |= c != '0';
      if (!dot) dexp++;
    }
  }
  if (!seen) {
    if (end) *end = (char*)s;
    return 0;
  }
  (void)start;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    int eneg = 0;
    if (*q == '+' || *q == '-') eneg = *q++ == '-';
    if (isdigit((unsigned char)*q)) {
      long ev = 0;
      while (isdigit((unsigned char)*q)) {
        if (ev < 100000) ev = ev * 10 + (*q - '0');
        ++q;
      }
      dexp += eneg ? -(int)ev : (int)ev;
      p = q;
    }
  }
  if (end) *end = (char*)p;
  if (nd == 0) return qn_make(neg, 0);
  if (sticky && nd < 801) dig[nd++] = '1', dexp--;
  if (nd + dexp > 310) {
    errno = ERANGE;
    return qn_make(neg, 0x7FFull << 52);
  }
  if (nd + dexp < -326) {
    errno = ERANGE;
    return qn_make(neg, 0);
  }
  /* exact: N / M with N = digits * 10^max(dexp,0), M = 10^max(-dexp,0) */
  static bn N, M, T;
  bn_set(&N, 0);
  for (int i = 0; i < nd; ++i) {
    if (!N.n) {
      bn_set(&N, (uint64_t)(dig[i] - '0'));
    } else {
      bn_muladd(&N, 10, (uint32_t)(dig[i] - '0'));
    }
  }
  bn_set(&M, 1);
  if (dexp > 0) bn_mulpow(&N, 10, dexp);
  if (dexp < 0) bn_mulpow(&M, 10, -dexp);
  /* scale so that the quotient has 64 bits: N * 2^s / M in [2^63, 2^64) */
  int sh = 64 + bn_bits(&M) - bn_bits(&N);
  if (sh > 0) bn_shl(&N, sh);
  if (sh < 0) bn_shl(&M, -sh);
  /* now N / M is in [2^63, 2^65): long division bit by bit */
  uint64_t q = 0;
  T = M;
  bn_shl(&T, 64);
  if (bn_cmp(&N, &T) >= 0) {
    /* one bit too many: scale the divisor */
    bn_shl(&M, 1);
    sh--;
  }
  for (int bit = 63; bit >= 0; --bit) {
    T = M;
    bn_shl(&T, bit);
    if (bn_cmp(&N, &T) >= 0) {
      bn_sub(&N, &T);
      q |= 1ull << bit;
    }
  }
  int rest = N.n != 0;
  if (!(q >> 63)) {
    /* the quotient came out below 2^63: shift one more bit in */
    bn_shl(&N, 1);
    q <<= 1;
    sh++;
    if (bn_cmp(&N, &M) >= 0) {
      bn_sub(&N, &M);
      q |= 1;
    }
    rest = N.n != 0;
  }
  return qn_round(neg, q, -sh, rest);
}
