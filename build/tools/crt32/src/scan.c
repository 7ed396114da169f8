/* The scanf engine over a stream (or a string posing as one). */
#include <stdlib.h>
#include <string.h>
#include <ctype.h>
#include "crt.h"

/* Matches input against a scanf format, one directive at a time, and stores the results through
   the pointers in ap. _qn_scan collects the star, width and size of a directive, then the switch
   reads the field; a case that leaves ok at 0 ends the scan. Characters pass through in_get and
   in_unget so that count stays right for %n. Numbers, strings and sets are read one character too
   far, and that character is given back. assigned is the normal result, while converted also
   counts suppressed fields and decides whether end of input returns EOF. */
typedef struct {
  FILE* f;
  int count; /* characters consumed */
} qn_in;

static int in_get(qn_in* in) {
  int c = _qn_getc(in->f);
  /* EOF is not counted, which matches in_unget ignoring it. */
  if (c != EOF) in->count++;
  return c;
}
static void in_unget(qn_in* in, int c) {
  if (c == EOF) return;
  _qn_ungetc(c, in->f);
  in->count--;
}
/* Returns the first character that is not white space but leaves it in the stream, so callers can
   test for EOF without losing input. */
static int in_skipws(qn_in* in) {
  int c;
  do c = in_get(in);
  while (c != EOF && isspace(c));
  in_unget(in, c);
  return c;
}

/* The size codes are -2 for hh, -1 for h, 2 for 64 bits; 0 and 1 share the default because int and
   long are both 32 bits wide here. */
static void store_int(void* p, int size, unsigned long long v) {
  switch (size) {
    case -2: *(unsigned char*)p = (unsigned char)v; break;
    case -1: *(unsigned short*)p = (unsigned short)v; break;
    case 2: *(unsigned long long*)p = v; break;
    default: *(unsigned int*)p = (unsigned int)v; break;
  }
}

static int digit_of(int c, int base) {
  int v;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'z') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'Z') v = c - 'A' + 10;
  else return -1;
  /* Rejects digits too large for the base, such as '8' in octal. EOF falls through to -1 as well,
     which ends the digit loops. */
  return v < base ? v : -1;
}

int _qn_scan(FILE* f, const char* fmt, va_list ap) {
  qn_in in = {f, 0};
  int assigned = 0, converted = 0;
  while (*fmt) {
    unsigned char fc = (unsigned char)*fmt;
    if (isspace(fc)) {
      in_skipws(&in);
      ++fmt;
      continue;
    }
    if (fc != '%' || fmt[1] == '%') {
      /* For %% the pointer moves to the second percent sign, which is then matched like any
         literal. */
      if (fc == '%') {
        in_skipws(&in);
        ++fmt;
      }
      int c = in_get(&in);
      if (c != (unsigned char)*fmt) {
        in_unget(&in, c);
        if (c == EOF && !converted) return EOF;
        break;
      }
      ++fmt;
      continue;
    }
    ++fmt;
    int skip = 0;
    if (*fmt == '*') skip = 1, ++fmt;
    int width = 0;
    while (*fmt >= '0' && *fmt <= '9') width = width * 10 + (*fmt++ - '0');
    int size = 0;
    for (;;) {
      /* A repeated letter changes the code again: h gives -1 and hh gives -2, l gives 1 and ll
         gives 2. */
      if (*fmt == 'h') size = size == -1 ? -2 : -1, ++fmt;
      else if (*fmt == 'l') size = size == 1 ? 2 : 1, ++fmt;
      else if (*fmt == 'L' || *fmt == 'q' || *fmt == 'j') size = 2, ++fmt;
      else if (*fmt == 'z' || *fmt == 't') size = 1, ++fmt;
      else if (fmt[0] == 'I' && fmt[1] == '6' && fmt[2] == '4') size = 2, fmt += 3;
      else if (fmt[0] == 'I' && fmt[1] == '3' && fmt[2] == '2') size = 0, fmt += 3;
      else break;
    }
    int conv = *fmt++;
    /* The format ended after the percent sign and fmt is now past the terminator, so the loop must
       not test it again. */
    if (!conv) break;
    /* Reads no input and counts as neither assigned nor converted. */
    if (conv == 'n') {
      if (!skip) store_int(va_arg(ap, void*), size, (unsigned long long)in.count);
      continue;
    }
    /* White space is data for %c and %[, so only the other conversions skip it. */
    if (conv != 'c' && conv != '[') {
      if (in_skipws(&in) == EOF) return converted ? assigned : EOF;
    }
    int ok = 0;
    switch (conv) {
      case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': case 'p': {
        int base = conv == 'o' ? 8 : (conv == 'x' || conv == 'X' || conv == 'p') ? 16 : conv == 'i' ? 0 : 10;
        if (!width) width = 0x7FFFFFFF;
        int neg = 0, n = 0, c = in_get(&in);
        if ((c == '+' || c == '-') && n < width) {
          neg = c == '-';
          ++n;
          c = in_get(&in);
        }
        int digits = 0;
        unsigned long long v = 0;
        /* The zero counts as a digit, so a lone "0" is valid. Under %i it also selects the base:
           "012" is read as 10 and "0x1F" as 31. */
        if (c == '0' && n < width) {
          ++n;
          digits = 1;
          c = in_get(&in);
          if ((base == 0 || base == 16) && (c == 'x' || c == 'X') && n < width) {
            ++n;
            int next = in_get(&in);
            if (digit_of(next, 16) < 0) {
              /* "0x" with no hex digit: the number is the zero */
              in_unget(&in, next);
              c = EOF;
              base = 16;
              /* next is already back in the stream, so the jump passes over the in_unget below.
                 digits is still 1 and a zero is stored. */
              goto done_int_zero;
            }
            c = next;
            base = 16;
            digits = 0;
          } else if (base == 0) {
            base = 8;
          }
        }
        if (base == 0) base = 10;
        while (n < width && digit_of(c, base) >= 0) {
          /* Unsigned arithmetic, so a number too long for 64 bits wraps. */
          v = v * (unsigned)base + (unsigned)digit_of(c, base);
          ++digits;
          ++n;
          c = in_get(&in);
        }
        in_unget(&in, c);
      done_int_zero:
        if (!digits) break;
        /* Negation modulo 2^64 leaves the right low bits for every size: -5 stored in 32 bits is
           0xFFFFFFFB. */
        if (neg) v = 0ull - v;
        if (!skip) {
          if (conv == 'p') *va_arg(ap, void**) = (void*)(uintptr_t)v;
          else store_int(va_arg(ap, void*), size, v);
          ++assigned;
        }
        ok = 1;
        break;
      }
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A': {
        char buf[400];
        /* One byte of buf is kept for the terminator, so a field is cut at 399 characters even if
           width is larger. */
        int n = 0, lim = width && width < (int)sizeof buf - 1 ? width : (int)sizeof buf - 1;
        int c = in_get(&in);
        if ((c == '+' || c == '-') && n < lim) buf[n++] = (char)c, c = in_get(&in);
        int good = 0;
        if (n < lim && (c == 'i' || c == 'I' || c == 'n' || c == 'N')) {
          const char* word = (c == 'i' || c == 'I') ? "infinity" : "nan";
          int k = 0;
          while (word[k] && n < lim && tolower(c) == word[k]) buf[n++] = (char)c, ++k, c = in_get(&in);
          /* Only whole words count: "inf" and "infinity" pass, while "infin" stops at k = 5 and
             fails. */
          good = (word[0] == 'i' && (k == 3 || k == 8)) || (word[0] == 'n' && k == 3);
          in_unget(&in, c);
        } else {
          int hex = 0, digits = 0;
          if (c == '0' && n < lim) {
            buf[n++] = (char)c;
            digits = 1;
            c = in_get(&in);
            if ((c == 'x' || c == 'X') && n < lim) {
              buf[n++] = (char)c;
              hex = 1;
              /* The zero before the x no longer counts; at least one hex digit must follow. */
              digits = 0;
              c = in_get(&in);
            }
          }
          while (n < lim && (hex ? isxdigit(c) : isdigit(c))) buf[n++] = (char)c, ++digits, c = in_get(&in);
          if (c == '.' && n < lim) {
            buf[n++] = (char)c;
            c = in_get(&in);
            while (n < lim && (hex ? isxdigit(c) : isdigit(c))) buf[n++] = (char)c, ++digits, c = in_get(&in);
          }
          good = digits > 0;
          if (good && n < lim && (hex ? (c == 'p' || c == 'P') : (c == 'e' || c == 'E'))) {
            buf[n++] = (char)c;
            c = in_get(&in);
            if ((c == '+' || c == '-') && n < lim) buf[n++] = (char)c, c = in_get(&in);
            int ed = 0;
            while (n < lim && isdigit(c)) buf[n++] = (char)c, ++ed, c = in_get(&in);
            if (!ed) good = 0; /* "1e" is no number */
          }
          in_unget(&in, c);
        }
        buf[n] = 0;
        if (!good) break;
        double v = _qn_strtod(buf, 0);
        if (!skip) {
          /* Pointers are not promoted as values are, so %f must store a float and %lf a double. */
          if (size >= 1) *va_arg(ap, double*) = v;
          else *va_arg(ap, float*) = (float)v;
          ++assigned;
        }
        ok = 1;
        break;
      }
      case 's': {
        /* A suppressed field takes no argument; reading one would shift those that follow. */
        char* d = skip ? 0 : va_arg(ap, char*);
        if (!width) width = 0x7FFFFFFF;
        int n = 0, c = in_get(&in);
        while (c != EOF && !isspace(c) && n < width) {
          if (d) d[n] = (char)c;
          ++n;
          c = in_get(&in);
        }
        in_unget(&in, c);
        if (!n) break;
        /* The terminator comes on top of width, so the caller's array needs width + 1 bytes. */
        if (d) d[n] = 0, ++assigned;
        ok = 1;
        break;
      }
      case 'c': {
        char* d = skip ? 0 : va_arg(ap, char*);
        if (!width) width = 1;
        int n = 0;
        while (n < width) {
          int c = in_get(&in);
          if (c == EOF) break;
          if (d) d[n] = (char)c;
          ++n;
        }
        /* A short read fails the conversion. No terminator is added, unlike %s and %[. */
        if (n < width) {
          if (!converted && n == 0) return EOF;
          break;
        }
        if (d) ++assigned;
        ok = 1;
        break;
      }
      case '[': {
        unsigned char set[256];
        int invert = 0;
        memset(set, 0, sizeof set);
        if (*fmt == '^') invert = 1, ++fmt;
        /* A bracket in first place, also after ^, is a member and does not close the set. */
        if (*fmt == ']') set[']'] = 1, ++fmt;
        while (*fmt && *fmt != ']') {
          unsigned char a = (unsigned char)*fmt++;
          /* A dash makes a range only between two characters: "a-z" sets 26 entries, while in
             "[a-]" it stands for itself. */
          if (*fmt == '-' && fmt[1] && fmt[1] != ']') {
            unsigned char b = (unsigned char)fmt[1];
            fmt += 2;
            for (int k = a; k <= b; ++k) set[k] = 1;
          } else {
            set[a] = 1;
          }
        }
        if (*fmt == ']') ++fmt;
        char* d = skip ? 0 : va_arg(ap, char*);
        if (!width) width = 0x7FFFFFFF;
        int n = 0, c = in_get(&in);
        /* The EOF test must come first, since EOF is negative and would index before the start of
           set. */
        while (c != EOF && n < width && (set[c] != 0) != invert) {
          if (d) d[n] = (char)c;
          ++n;
          c = in_get(&in);
        }
        in_unget(&in, c);
        if (!n) {
          if (c == EOF && !converted) return EOF;
          break;
        }
        if (d) d[n] = 0, ++assigned;
        ok = 1;
        break;
      }
      default:
        break;
    }
    if (!ok) break;
    converted = 1;
  }
  return assigned;
}
