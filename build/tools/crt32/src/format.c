/* The printf engine: flags, width, precision, length modifiers (hh h l ll j z t L, I I32 I64) and
   the conversions d i u o x X c s p n f F e E g G a A %. */
#include <string.h>
#include <stdlib.h>
#include "crt.h"

/* Turns a format string and its arguments into text, passed on in pieces to a sink's put callback.
   _qn_format parses one conversion at a time into flags, width, precision and size, then hands
   integers to fmt_int and doubles to fmt_float, which gets its decimal digits from _qn_dtoa. All
   output passes through sk_put, so the sink's count is the full length even when the sink stores
   less. The string functions at the end wrap the engine with a sink that clips at the buffer's
   room. */
#define FL_LEFT 1
#define FL_PLUS 2
#define FL_SPACE 4
#define FL_ALT 8
#define FL_ZERO 16

/* An empty piece never reaches the callback, so callers may pass a null pointer with length 0. The
   count grows by n whatever the callback managed to store; the return values and %n depend on
   that. */
static void sk_put(qn_sink* s, const char* p, size_t n) {
  if (n) s->put(s, p, n);
  s->count += n;
}
/* Goes out in chunks of at most 32, so 70 becomes 32 + 32 + 6. Zero or a negative n writes
   nothing. */
static void sk_pad(qn_sink* s, char c, int n) {
  char buf[32];
  memset(buf, c, sizeof buf);
  while (n > 0) {
    int k = n > 32 ? 32 : n;
    sk_put(s, buf, (size_t)k);
    n -= k;
  }
}
/* prefix (sign, 0x), then `zeros` zeros, then the body, padded to `width` */
static void sk_field(qn_sink* s, int flags, int width, const char* pre, int npre, int zeros, const char* body,
                     int nbody, const char* tail, int ntail) {
  /* The width is a minimum: a longer field is never cut. With %05d and -5 the length is 2 and the
     pad 3, and the zeros go after the sign, giving -0005. */
  int len = npre + zeros + nbody + ntail;
  int pad = width > len ? width - len : 0;
  if (!(flags & FL_LEFT) && !(flags & FL_ZERO)) sk_pad(s, ' ', pad);
  sk_put(s, pre, (size_t)npre);
  if (!(flags & FL_LEFT) && (flags & FL_ZERO)) sk_pad(s, '0', pad);
  sk_pad(s, '0', zeros);
  sk_put(s, body, (size_t)nbody);
  sk_put(s, tail, (size_t)ntail);
  if (flags & FL_LEFT) sk_pad(s, ' ', pad);
}

/* Takes the magnitude in v and the sign apart in neg. Digits are built backwards from the end of
   buf, so they need no reversing; v = 0 leaves n at 0 and the zero is decided below. */
static void fmt_int(qn_sink* s, int flags, int width, int prec, int conv, unsigned long long v, int neg) {
  char buf[72];
  int n = 0;
  const char* digits = conv == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  unsigned base = conv == 'o' ? 8 : (conv == 'x' || conv == 'X') ? 16 : 10;
  unsigned long long t = v;
  while (t) {
    buf[sizeof buf - 1 - n++] = digits[t % base];
    t /= base;
  }
  char pre[3];
  int npre = 0;
  if (neg)
    pre[npre++] = '-';
  else if (conv == 'd' || conv == 'i') {
    if (flags & FL_PLUS)
      pre[npre++] = '+';
    else if (flags & FL_SPACE)
      pre[npre++] = ' ';
  }
  /* A zero value gets no 0x, and the case of the x follows the conversion letter. */
  if ((flags & FL_ALT) && base == 16 && v) {
    pre[npre++] = '0';
    pre[npre++] = (char)conv;
  }
  int zeros = 0;
  /* An explicit precision switches off the 0 flag, so the width is then filled with blanks.
     Precision 0 with value 0 prints no digit at all, while a missing precision prints a single 0. */
  if (prec >= 0) {
    flags &= ~FL_ZERO;
    if (n < prec) zeros = prec - n;
  } else if (n == 0) {
    zeros = 1;
  }
  /* For octal, # only makes sure that the text starts with 0. With %#.3o and 8 the digits are 10
     and the precision already adds one zero, so 010 gets no second one. */
  if ((flags & FL_ALT) && base == 8 && zeros == 0 && (n == 0 || buf[sizeof buf - n] != '0')) zeros = 1;
  sk_field(s, flags, width, pre, npre, zeros, buf + sizeof buf - n, n, 0, 0);
}

static void fmt_special(qn_sink* s, int flags, int width, int upper, int neg, int nan) {
  char pre[1];
  int npre = 0;
  if (neg)
    pre[npre++] = '-';
  else if (flags & FL_PLUS)
    pre[npre++] = '+';
  else if (flags & FL_SPACE)
    pre[npre++] = ' ';
  const char* body = nan ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
  /* The 0 flag is dropped because inf and nan must not be padded with zeros. */
  sk_field(s, flags & ~FL_ZERO, width, pre, npre, 0, body, 3, 0, 0);
}

#define FBUF 1500

/* digit at power p of the rounded digits (first digit at power e) */
static char dig_at(const char* d, int n, int e, int p) {
  /* Positions outside the stored digits read as 0, which restores the trailing zeros _qn_dtoa
     strips and the zeros after the point. For 0.05 the digit is 5 at e = -2, so p = -1 gives i =
     -1 and a 0, and p = -2 gives the 5. */
  int i = e - p;
  return i >= 0 && i < n ? d[i] : '0';
}

static void fmt_float(qn_sink* s, int flags, int width, int prec, int conv, double v) {
  union {
    double d;
    uint64_t u;
  } x = {v};
  /* The sign comes from the bit and not from a comparison, so negative zero keeps its minus. */
  int neg = (int)(x.u >> 63);
  int upper = conv == 'F' || conv == 'E' || conv == 'G' || conv == 'A';
  if (((x.u >> 52) & 0x7FF) == 0x7FF) {
    fmt_special(s, flags, width, upper, neg, (x.u & ((1ull << 52) - 1)) != 0);
    return;
  }
  if (neg) v = -v;
  char pre[4];
  int npre = 0;
  if (neg)
    pre[npre++] = '-';
  else if (flags & FL_PLUS)
    pre[npre++] = '+';
  else if (flags & FL_SPACE)
    pre[npre++] = ' ';
  char body[FBUF + 400];
  char tail[8];
  int ntail = 0, nb = 0;
  char d[FBUF];
  int e, n;
  int lc = conv | 32;
  if (lc == 'a') {
    uint64_t m = x.u & ((1ull << 52) - 1);
    int be = (int)((x.u >> 52) & 0x7FF);
    /* Subnormals have the fixed exponent -1022 and a leading 0 in place of the implied 1; zero
       itself prints with exponent 0. */
    int ex = be ? be - 1023 : (m ? -1022 : 0);
    int lead = be ? 1 : 0;
    /* 13 hex digits of fraction; round to prec digits (ties to even) */
    int nd = 13;
    if (prec >= 0 && prec < 13) {
      int drop = (13 - prec) * 4;
      uint64_t rem = m & ((1ull << drop) - 1), half = 1ull << (drop - 1);
      m >>= drop;
      /* At precision 0 no fraction digit is left, so the tie is settled by the leading digit. 1.5
         is 0x1.8p+0: the remainder equals half and lead is odd, so it rounds up to 0x2p+0. */
      uint64_t lowbit = prec == 0 ? (uint64_t)lead : m;
      if (rem > half || (rem == half && (lowbit & 1))) m++;
      /* The rounding carried out of the fraction: the carry moves into the leading digit and the
         exponent stays as it is. */
      if (m >> (prec * 4)) {
        m &= (1ull << (prec * 4)) - 1;
        lead++;
      }
      nd = prec;
    } else if (prec < 0) {
      while (nd > 0 && !(m & 15)) m >>= 4, nd--;
    }
    /* The 0x belongs to the prefix and not to the body, so that zero padding lands after it. */
    pre[npre++] = '0';
    pre[npre++] = upper ? 'X' : 'x';
    const char* hx = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    body[nb++] = hx[lead];
    int fracDigits = prec > 13 ? prec : nd;
    if (fracDigits > 0 || (flags & FL_ALT)) body[nb++] = '.';
    for (int i = nd - 1; i >= 0; --i) body[nb++] = hx[(m >> (i * 4)) & 15];
    for (int i = nd; i < fracDigits; ++i) body[nb++] = '0';
    body[nb++] = upper ? 'P' : 'p';
    body[nb++] = ex < 0 ? '-' : '+';
    char eb[8];
    int ne = 0;
    int ae = ex < 0 ? -ex : ex;
    do eb[ne++] = (char)('0' + ae % 10), ae /= 10;
    while (ae);
    while (ne) body[nb++] = eb[--ne];
    sk_field(s, flags, width, pre, npre, 0, body, nb, 0, 0);
    return;
  }
  if (prec < 0) prec = 6;
  /* The cap of 1100 keeps the body in bounds: the largest double has 309 integer digits, and with
     the point and 1100 decimals that makes 1410 of 1900 bytes. */
  if (prec > FBUF - 400) prec = FBUF - 400;
  int style = lc;
  int trim = 0;
  if (lc == 'g') {
    int P = prec == 0 ? 1 : prec;
    /* The choice of style needs the exponent after rounding, hence this first conversion. 999999.5
       with %g rounds to 1000000, so X is 6, P > X fails and the result is 1e+06. */
    n = _qn_dtoa(v, 'e', P - 1, d, FBUF, &e);
    int X = (n == 1 && d[0] == '0') ? 0 : e;
    if (P > X && X >= -4) {
      style = 'f';
      /* Turns P significant digits into decimals: 0.0001234 has X = -4, so 6 - 1 + 4 = 9 decimals
         give 0.000123400 before trimming. */
      prec = P - 1 - X;
    } else {
      style = 'e';
      prec = P - 1;
    }
    trim = !(flags & FL_ALT);
  }
  if (style == 'f') {
    /* Converts from v again, not from digits already rounded, so nothing is rounded twice. */
    n = _qn_dtoa(v, 'f', prec, d, FBUF, &e);
    if (n == 1 && d[0] == '0') e = 0;
    /* Starts at power 0 or higher, so values below 1 still get a 0 before the point. */
    for (int p = e > 0 ? e : 0; p >= 0; --p) body[nb++] = dig_at(d, n, e, p);
    int fs = nb;
    for (int p = -1; p >= -prec; --p) body[nb++] = dig_at(d, n, e, p);
    /* Stops at fs, so the zeros of an integer part such as 100 stay. */
    if (trim)
      while (nb > fs && body[nb - 1] == '0') --nb;
    /* The point goes in only after trimming: a fraction trimmed to nothing leaves no point behind,
       unless # asks for one. */
    if (nb > fs || (flags & FL_ALT)) {
      memmove(body + fs + 1, body + fs, (size_t)(nb - fs));
      body[fs] = '.';
      nb++;
    }
  } else {
    n = _qn_dtoa(v, 'e', prec, d, FBUF, &e);
    if (n == 1 && d[0] == '0') e = 0;
    body[nb++] = d[0];
    int fs = nb;
    for (int i = 1; i <= prec; ++i) body[nb++] = i < n ? d[i] : '0';
    if (trim)
      while (nb > fs && body[nb - 1] == '0') --nb;
    if (nb > fs || (flags & FL_ALT)) {
      memmove(body + fs + 1, body + fs, (size_t)(nb - fs));
      body[fs] = '.';
      nb++;
    }
    tail[ntail++] = upper ? 'E' : 'e';
    tail[ntail++] = e < 0 ? '-' : '+';
    int ae = e < 0 ? -e : e;
    /* The exponent has at least two digits, and a third only from 100 up: e+05, e+100. */
    if (ae >= 100) tail[ntail++] = (char)('0' + ae / 100);
    tail[ntail++] = (char)('0' + ae / 10 % 10);
    tail[ntail++] = (char)('0' + ae % 10);
  }
  sk_field(s, flags, width, pre, npre, 0, body, nb, tail, ntail);
}

/* Answers the full length of the text, or -1 when the sink has its failed mark set. The count
   restarts at 0 on each call. */
int _qn_format(qn_sink* s, const char* fmt, va_list ap) {
  s->count = 0;
  while (*fmt) {
    if (*fmt != '%') {
      const char* q = fmt;
      while (*q && *q != '%') ++q;
      sk_put(s, fmt, (size_t)(q - fmt));
      fmt = q;
      continue;
    }
    /* Remembers the % so that an unknown or unfinished conversion can be printed as written. */
    const char* spec = fmt++;
    int flags = 0;
    for (;; ++fmt) {
      if (*fmt == '-') flags |= FL_LEFT;
      else if (*fmt == '+') flags |= FL_PLUS;
      else if (*fmt == ' ') flags |= FL_SPACE;
      else if (*fmt == '#') flags |= FL_ALT;
      else if (*fmt == '0') flags |= FL_ZERO;
      else break;
    }
    int width = 0;
    if (*fmt == '*') {
      width = va_arg(ap, int);
      /* A negative width from the arguments means left-justified with its absolute value. */
      if (width < 0) flags |= FL_LEFT, width = -width;
      ++fmt;
    } else {
      while (*fmt >= '0' && *fmt <= '9') width = width * 10 + (*fmt++ - '0');
    }
    int prec = -1;
    if (*fmt == '.') {
      ++fmt;
      /* A point without digits means precision 0; a negative precision from the arguments counts
         as none given. */
      prec = 0;
      if (*fmt == '*') {
        prec = va_arg(ap, int);
        if (prec < 0) prec = -1;
        ++fmt;
      } else {
        while (*fmt >= '0' && *fmt <= '9') prec = prec * 10 + (*fmt++ - '0');
      }
    }
    /* Must come after the width, since a negative * width can set FL_LEFT too. */
    if (flags & FL_LEFT) flags &= ~FL_ZERO;
    int size = 0; /* -2 hh, -1 h, 0 int, 1 long, 2 long long */
    /* Repeated letters step the size: h then h gives -2, l then l gives 2. I64 and I32 are tested
       before the bare I, which would otherwise leave their digits to be taken as the conversion. */
    for (;;) {
      if (*fmt == 'h') size = size == -1 ? -2 : -1, ++fmt;
      else if (*fmt == 'l') size = size == 1 ? 2 : 1, ++fmt;
      else if (*fmt == 'L' || *fmt == 'q' || *fmt == 'j') size = 2, ++fmt;
      else if (*fmt == 'z' || *fmt == 't' || *fmt == 'w') size = 1, ++fmt;
      else if (fmt[0] == 'I' && fmt[1] == '6' && fmt[2] == '4') size = 2, fmt += 3;
      else if (fmt[0] == 'I' && fmt[1] == '3' && fmt[2] == '2') size = 1, fmt += 3;
      else if (fmt[0] == 'I') size = 1, ++fmt;
      else break;
    }
    int conv = *fmt;
    if (!conv) {
      sk_put(s, spec, strlen(spec));
      break;
    }
    ++fmt;
    switch (conv) {
      case 'd':
      case 'i': {
        /* Only size 2 takes 64 bits from the arguments; long is as wide as int here. Sizes h and
           hh arrive promoted to int and are cut afterwards, so %hhd of 300 prints 44. */
        long long v = size == 2 ? va_arg(ap, long long) : va_arg(ap, int);
        if (size == -1) v = (short)v;
        if (size == -2) v = (signed char)v;
        /* Negating in unsigned arithmetic keeps the most negative value well defined: its
           magnitude 2^63 does not fit a long long. */
        unsigned long long u = v < 0 ? 0ull - (unsigned long long)v : (unsigned long long)v;
        fmt_int(s, flags, width, prec, conv, u, v < 0);
        break;
      }
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        unsigned long long v = size == 2 ? va_arg(ap, unsigned long long) : va_arg(ap, unsigned int);
        if (size == -1) v = (unsigned short)v;
        if (size == -2) v = (unsigned char)v;
        fmt_int(s, flags, width, prec, conv, v, 0);
        break;
      }
      case 'p': {
        void* p = va_arg(ap, void*);
        /* Precision 8 gives all eight hex digits of a 32-bit pointer, and # is masked out so no 0X
           appears. */
        fmt_int(s, flags & ~FL_ALT, width, 8, 'X', (unsigned long long)(uintptr_t)p, 0);
        break;
      }
      case 'c':
      case 'C': {
        char c = (char)va_arg(ap, int);
        sk_field(s, flags & ~FL_ZERO, width, 0, 0, 0, &c, 1, 0, 0);
        break;
      }
      case 's':
      case 'S': {
        /* Wide text is read as 16-bit units: those below 256 go out as one byte, others as a
           question mark. Width and precision count units. */
        if (size == 1 || conv == 'S') {
          const unsigned short* w = va_arg(ap, const unsigned short*);
          if (!w) w = (const unsigned short*)L"(null)";
          char buf[256];
          int n = 0, total = 0;
          int len = 0;
          while (w[len] && (prec < 0 || len < prec)) ++len;
          int pad = width > len ? width - len : 0;
          if (!(flags & FL_LEFT)) sk_pad(s, ' ', pad);
          for (int i = 0; i < len; ++i) {
            buf[n++] = w[i] < 256 ? (char)w[i] : '?';
            if (n == (int)sizeof buf) sk_put(s, buf, (size_t)n), total += n, n = 0;
          }
          sk_put(s, buf, (size_t)n);
          if (flags & FL_LEFT) sk_pad(s, ' ', pad);
          (void)total;
          break;
        }
        const char* str = va_arg(ap, const char*);
        if (!str) str = "(null)";
        /* With a precision, at most that many bytes are examined, so the string then needs no
           terminator. */
        int len = (int)(prec < 0 ? strlen(str) : strnlen(str, (size_t)prec));
        sk_field(s, flags & ~FL_ZERO, width, 0, 0, 0, str, len, 0, 0);
        break;
      }
      case 'n': {
        void* p = va_arg(ap, void*);
        if (size == 2) *(long long*)p = (long long)s->count;
        else if (size == -1) *(short*)p = (short)s->count;
        else if (size == -2) *(signed char*)p = (signed char)s->count;
        else *(int*)p = (int)s->count;
        break;
      }
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        fmt_float(s, flags, width, prec, conv, va_arg(ap, double));
        break;
      case '%':
        sk_put(s, "%", 1);
        break;
      default:
        /* an unknown conversion is printed as it stands */
        sk_put(s, spec, (size_t)(fmt - spec));
        break;
    }
  }
  return s->failed ? -1 : (int)s->count;
}

/* ---- the string forms ---- */
static void str_put(qn_sink* s, const char* p, size_t n) {
  /* What exceeds the room is dropped quietly; sk_put still counts it. */
  size_t k = n < s->room ? n : s->room;
  memcpy(s->dst, p, k);
  s->dst += k;
  s->room -= k;
}

int vsnprintf(char* buf, size_t n, const char* fmt, va_list ap) {
  /* One byte is held back for the terminator. With n = 4 and the text hello, the buffer gets hel
     and the result is 5; n = 0 stores nothing and only measures. */
  qn_sink s = {str_put, buf, n ? n - 1 : 0, 0, 0, 0};
  int r = _qn_format(&s, fmt, ap);
  if (n) *s.dst = 0;
  return r;
}
/* The size stands for no limit: the caller's buffer must hold the whole text and its terminator. */
int vsprintf(char* buf, const char* fmt, va_list ap) { return vsnprintf(buf, 0x7FFFFFFF, fmt, ap); }
int snprintf(char* buf, size_t n, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = vsnprintf(buf, n, fmt, ap);
  va_end(ap);
  return r;
}
int sprintf(char* buf, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = vsnprintf(buf, 0x7FFFFFFF, fmt, ap);
  va_end(ap);
  return r;
}
/* The older form: no terminator when the text fills the buffer, -1 when it does not fit. */
int _vsnprintf(char* buf, size_t n, const char* fmt, va_list ap) {
  qn_sink s = {str_put, buf, n, 0, 0, 0};
  int r = _qn_format(&s, fmt, ap);
  if (r < 0) return -1;
  /* With n = 3, abc fills the buffer and answers 3 without a terminator; abcd leaves abc there and
     answers -1. */
  if ((size_t)r < n) *s.dst = 0;
  return (size_t)r > n ? -1 : r;
}
int _snprintf(char* buf, size_t n, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = _vsnprintf(buf, n, fmt, ap);
  va_end(ap);
  return r;
}
