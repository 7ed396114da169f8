/* Mathematics on the x87: logarithms (fyl2x), powers of two (f2xm1, fscale), the trigonometric
   instructions, fprem; rounding and splitting on the bits of the double. Domain errors set EDOM,
   overflows ERANGE. */
#include <math.h>
#include <errno.h>
#include <stdint.h>

/* Computes the C math functions either with x87 instruction sequences or by editing a double's
   bits through this union. A typical x87 function first turns away NaN, infinite or out-of-domain
   arguments, raises the unit's precision, runs its sequence, restores the control word and rounds
   through qn_dbl. Others are built on these: asin, acos and atan on atan2, the hyperbolic
   functions on exp and expm1, cbrt on pow, and the float versions on the double ones. The control
   word is state shared with the whole program, so each QN_EXT_BEGIN must reach its QN_EXT_END. */
typedef union {
  double d;
  uint64_t u;
} qn_bits;

static int qn_isnan(double x) { return x != x; }

/* Programs run with the unit at double precision (as the start code sets it); the
   transcendental sequences below run at the full 64-bit precision and round once at the end. */
static unsigned short qn_ext(void) {
  unsigned short old, cw;
  __asm__ volatile("fnstcw %0" : "=m"(old));
  /* Bits 8 and 9 of the control word choose the precision, and setting both selects 64 bits: 0x27F
     becomes 0x37F. The old word goes back to the caller for qn_restore. */
  cw = (unsigned short)(old | 0x300);
  __asm__ volatile("fldcw %0" ::"m"(cw));
  return old;
}
static void qn_restore(unsigned short cw) { __asm__ volatile("fldcw %0" ::"m"(cw)); }
/* the result as a double (range and precision), not as the register holds it */
static double qn_dbl(double x) {
  /* The volatile store forces the value through eight bytes of memory. Without it an excess-range
     result could stay finite in a register and escape the infinity tests in pow and ldexp. */
  volatile double v = x;
  return v;
}
/* Declares a local that QN_EXT_END reads, so both must stand in one scope with no return between
   them. */
#define QN_EXT_BEGIN unsigned short qn_cw = qn_ext()
#define QN_EXT_END qn_restore(qn_cw)
static double qn_nan(void) { return __builtin_nan(""); }

/* 2^st0 for a finite st0 of moderate size, left in st0 */
#define QN_EXP2_CORE                                              \
  "fld %%st(0)\n\t"                                               \
  "frndint\n\t"                                                   \
  "fxch\n\t"                                                      \
  "fsub %%st(1), %%st\n\t"                                        \
  "f2xm1\n\t"                                                     \
  "fld1\n\t"                                                      \
  "faddp\n\t"                                                     \
  "fscale\n\t"                                                    \
  "fstp %%st(1)\n\t"

double fabs(double x) {
  qn_bits b = {x};
  /* Clearing only the sign bit also works for -0, infinities and NaN. */
  b.u &= ~(1ull << 63);
  return b.d;
}
double copysign(double a, double s) {
  qn_bits x = {a}, y = {s};
  x.u = (x.u & ~(1ull << 63)) | (y.u & (1ull << 63));
  return x.d;
}

double sqrt(double x) {
  /* Both -0 and NaN fail this test and go on to fsqrt, which returns them as they are. */
  if (x < 0) {
    errno = EDOM;
    return -qn_nan();
  }
  double r;
  __asm__ volatile("fsqrt" : "=t"(r) : "0"(x));
  return qn_dbl(r);
}

double log(double x) {
  if (qn_isnan(x)) return x;
  if (x < 0) {
    errno = EDOM;
    return -qn_nan();
  }
  /* Catches -0 as well; the logarithm has a pole here, hence ERANGE and not EDOM. */
  if (x == 0) {
    errno = ERANGE;
    return -HUGE_VAL;
  }
  double r;
  {
    QN_EXT_BEGIN;
    /* fyl2x yields st1 * log2(st0), so loading ln 2 beneath x gives ln x: for x = 8, 0.6931 * 3 =
       2.0794. log10 and log2 differ only in the constant loaded. */
    __asm__ volatile("fldln2\n\tfxch\n\tfyl2x" : "=t"(r) : "0"(x));
    QN_EXT_END;
  }
  return qn_dbl(r);
}
double log10(double x) {
  if (qn_isnan(x)) return x;
  if (x < 0) {
    errno = EDOM;
    return -qn_nan();
  }
  if (x == 0) {
    errno = ERANGE;
    return -HUGE_VAL;
  }
  double r;
  {
    QN_EXT_BEGIN;
    __asm__ volatile("fldlg2\n\tfxch\n\tfyl2x" : "=t"(r) : "0"(x));
    QN_EXT_END;
  }
  return qn_dbl(r);
}
double log2(double x) {
  if (qn_isnan(x)) return x;
  if (x < 0) {
    errno = EDOM;
    return -qn_nan();
  }
  if (x == 0) {
    errno = ERANGE;
    return -HUGE_VAL;
  }
  double r;
  {
    QN_EXT_BEGIN;
    __asm__ volatile("fld1\n\tfxch\n\tfyl2x" : "=t"(r) : "0"(x));
    QN_EXT_END;
  }
  return qn_dbl(r);
}
double log1p(double x) {
  if (qn_isnan(x)) return x;
  if (x < -1) {
    errno = EDOM;
    return -qn_nan();
  }
  if (x == -1) {
    errno = ERANGE;
    return -HUGE_VAL;
  }
  double r;
  /* fyl2xp1 is defined only up to about 0.2929 in magnitude. It keeps the digits that 1 + x would
     lose: for x = 1e-20 the sum rounds to 1 and log would give 0. */
  if (fabs(x) < 0.29)
    {
      QN_EXT_BEGIN;
      __asm__ volatile("fldln2\n\tfxch\n\tfyl2xp1" : "=t"(r) : "0"(x));
      QN_EXT_END;
    }
  else
    r = log(1 + x);
  return qn_dbl(r);
}

static double qn_exp2x(double t) {
  double r;
  {
    QN_EXT_BEGIN;
    /* The core splits t into its nearest integer and a remainder, because f2xm1 accepts only -1 to
       1. For t = 3.75 these are 4 and -0.25; 2^-0.25 = 0.8409, which fscale multiplies by 2^4 to
       give 13.454. */
    __asm__ volatile(QN_EXP2_CORE : "=t"(r) : "0"(t));
    QN_EXT_END;
  }
  return qn_dbl(r);
}

double exp(double x) {
  if (qn_isnan(x)) return x;
  /* The two range tests also catch the infinities, which must not reach the core: infinity minus
     its rounded self is NaN. */
  if (x > 709.782712893384) {
    errno = ERANGE;
    return HUGE_VAL;
  }
  if (x < -745.1332191019412) {
    errno = ERANGE;
    return 0;
  }
  double r;
  {
    QN_EXT_BEGIN;
    __asm__ volatile("fldl2e\n\tfmulp\n\t" QN_EXP2_CORE : "=t"(r) : "0"(x));
    QN_EXT_END;
  }
  return qn_dbl(r);
}
double exp2(double x) {
  if (qn_isnan(x)) return x;
  if (x >= 1024) {
    errno = ERANGE;
    return HUGE_VAL;
  }
  /* 2^-1074 is the smallest subnormal, so anything under 2^-1075 rounds to zero. */
  if (x < -1075) {
    errno = ERANGE;
    return 0;
  }
  return qn_exp2x(x);
}
double expm1(double x) {
  if (qn_isnan(x)) return x;
  /* Below 0.5 the product x * log2(e) stays under 0.722, inside the range of f2xm1. */
  if (fabs(x) < 0.5) {
    /* 2^(x log2 e) - 1 straight from f2xm1, which keeps small results exact */
    double r;
    {
      QN_EXT_BEGIN;
      __asm__ volatile("fldl2e\n\tfmulp\n\tf2xm1" : "=t"(r) : "0"(x));
      QN_EXT_END;
    }
    return qn_dbl(r);
  }
  return exp(x) - 1;
}

static int qn_isint(double y) { return y == floor(y); }
/* From 2^53 upwards every double is even. The bound also keeps infinity, which passes qn_isint,
   away from fmod and its EDOM. */
static int qn_isodd(double y) { return qn_isint(y) && fabs(y) < 9007199254740992.0 && fmod(fabs(y), 2) == 1; }

double pow(double x, double y) {
  /* These two tests precede the NaN test because pow(NaN, 0) and pow(1, NaN) are both 1. */
  if (y == 0) return 1;
  if (x == 1) return 1;
  if (qn_isnan(x) || qn_isnan(y)) return x + y;
  if (__builtin_isinf(y)) {
    double ax = fabs(x);
    if (ax == 1) return 1;
    /* The result grows when |x| > 1 meets +infinity or |x| < 1 meets -infinity: for pow(0.5,
       -infinity) both comparisons are false, hence equal, and the answer is infinity. */
    return (ax > 1) == (y > 0) ? HUGE_VAL : 0;
  }
  if (__builtin_isinf(x)) {
    int odd = qn_isodd(y);
    if (x > 0) return y > 0 ? HUGE_VAL : 0;
    /* The sign survives only for odd y: pow(-infinity, 3) is -infinity, pow(-infinity, -3) is -0. */
    return y > 0 ? (odd ? -HUGE_VAL : HUGE_VAL) : (odd ? -0.0 : 0.0);
  }
  if (x == 0) {
    int odd = qn_isodd(y);
    if (y < 0) {
      errno = ERANGE;
      return odd ? copysign(HUGE_VAL, x) : HUGE_VAL;
    }
    return odd ? x : 0.0;
  }
  int neg = 0;
  /* fyl2x cannot take a negative base, so the work is done on |x| and the sign put back at the
     end: (-2)^3 computes 8 and returns -8. */
  if (x < 0) {
    if (!qn_isint(y)) {
      errno = EDOM;
      return -qn_nan();
    }
    neg = qn_isodd(y);
    x = -x;
  }
  double r;
  QN_EXT_BEGIN;
  if (qn_isint(y) && fabs(y) <= 64) {
    /* small integer powers by squaring in the unit's extended precision */
    int n = (int)fabs(y);
    /* Each bit of n, lowest first, decides whether r takes in the current square. For n = 5
       (binary 101) r becomes x, stays x, then becomes x * x^4. n is at least 1 because y == 0 has
       already returned. */
    __asm__ volatile(
        "fld1\n\t"          /* r=1, b=x */
        "1:\n\t"
        "testl $1, %%ecx\n\t"
        "jz 2f\n\t"
        "fmul %%st(1), %%st\n\t" /* r *= b */
        "2:\n\t"
        "fxch\n\t"
        "fmul %%st(0), %%st\n\t" /* b *= b */
        "fxch\n\t"
        "shrl $1, %%ecx\n\t"
        "jnz 1b\n\t"
        "fstp %%st(1)\n\t"
        : "=t"(r), "+c"(n)
        : "0"(x));
    if (y < 0) r = 1 / r;
  } else {
    /* Forms t = y * log2(x), then 2^t. When |t| exceeds 2048 the result is far outside a double's
       range, so the fraction does not matter and fscale on 1.0 is enough to reach infinity or
       zero. */
    __asm__ volatile("fyl2x\n\t"
            "fld %%st(0)\n\t"
            "fabs\n\t"
            "fcomps %2\n\t"
            "fnstsw %%ax\n\t"
            "sahf\n\t"
            "ja 3f\n\t" QN_EXP2_CORE
            "jmp 4f\n\t"
            "3:\n\t"
            "fld1\n\t"
            "fscale\n\t"
            "fstp %%st(1)\n\t"
            "4:"
            : "=t"(r)
            : "0"(x), "m"((float){2048.0f}), "u"(y)
            : "st(1)", "ax", "cc");
  }
  QN_EXT_END;
  r = qn_dbl(r);
  /* Must follow qn_dbl, since overflow shows only once the value is a double. Infinite and zero
     bases have returned earlier, so an infinity here comes from finite arguments. */
  if (__builtin_isinf(r)) errno = ERANGE;
  return neg ? -r : r;
}

/* fsin, fcos and fptan leave an operand of 2^63 or more unreduced. NaN takes this path too and
   comes back from fmod as NaN. */
static int qn_bigarg(double x) { return fabs(x) >= 9.2233720368547758e18 || qn_isnan(x); }
static double qn_reduce(double x) {
  /* bring a huge argument into the instructions' range (to within a rounding of 2 pi) */
  return fmod(x, 6.283185307179586476925286766559);
}

double sin(double x) {
  if (__builtin_isinf(x)) {
    errno = EDOM;
    return qn_nan();
  }
  if (qn_bigarg(x)) x = qn_reduce(x);
  double r;
  {
    QN_EXT_BEGIN;
    __asm__ volatile("fsin" : "=t"(r) : "0"(x));
    QN_EXT_END;
  }
  return qn_dbl(r);
}
double cos(double x) {
  if (__builtin_isinf(x)) {
    errno = EDOM;
    return qn_nan();
  }
  if (qn_bigarg(x)) x = qn_reduce(x);
  double r;
  {
    QN_EXT_BEGIN;
    __asm__ volatile("fcos" : "=t"(r) : "0"(x));
    QN_EXT_END;
  }
  return qn_dbl(r);
}
double tan(double x) {
  if (__builtin_isinf(x)) {
    errno = EDOM;
    return qn_nan();
  }
  if (qn_bigarg(x)) x = qn_reduce(x);
  double r;
  {
    QN_EXT_BEGIN;
    /* fptan pushes 1.0 above the tangent; it must be popped or the register stack is left one
       entry too deep. */
    __asm__ volatile("fptan\n\tfstp %%st(0)" : "=t"(r) : "0"(x));
    QN_EXT_END;
  }
  return qn_dbl(r);
}
double atan2(double y, double x) {
  double r;
  {
    QN_EXT_BEGIN;
    /* fpatan divides st1 by st0 and picks the quadrant from both signs: y = 1, x = -1 gives 3 pi /
       4. It pops one register, hence the st(1) clobber. */
    __asm__ volatile("fpatan" : "=t"(r) : "0"(x), "u"(y) : "st(1)");
    QN_EXT_END;
  }
  return qn_dbl(r);
}
double atan(double x) { return atan2(x, 1.0); }
double asin(double x) {
  if (fabs(x) > 1) {
    errno = EDOM;
    return qn_nan();
  }
  /* The product (1 - x) * (1 + x) keeps digits near |x| = 1 that 1 - x * x would lose. */
  return atan2(x, sqrt((1 - x) * (1 + x)));
}
double acos(double x) {
  if (fabs(x) > 1) {
    errno = EDOM;
    return qn_nan();
  }
  return atan2(sqrt((1 - x) * (1 + x)), x);
}
double sinh(double x) {
  double a = fabs(x);
  double r;
  if (a < 0.5) {
    double e = expm1(a);
    /* With e = exp(a) - 1 the sum equals exp(a) - exp(-a), without subtracting two nearly equal
       numbers. */
    r = (e + e / (e + 1)) / 2;
  } else if (a < 709) {
    double e = exp(a);
    r = (e - 1 / e) / 2;
  } else {
    double e = exp(a / 2);
    /* exp(a) itself overflows just above 709.78, so half the exponent is used twice and the
       halving comes before the second product: sinh(710) stays finite at about 1.1e308. */
    r = (e / 2) * e;
  }
  return x < 0 ? -r : r;
}
double cosh(double x) {
  double a = fabs(x);
  if (a < 709) {
    double e = exp(a);
    return (e + 1 / e) / 2;
  }
  double e = exp(a / 2);
  return (e / 2) * e;
}
double tanh(double x) {
  double a = fabs(x);
  double r;
  /* Beyond 22 the distance from 1 is under 2e-19, too small for a double to show. */
  if (a > 22) r = 1;
  else {
    double e = expm1(2 * a);
    r = e / (e + 2);
  }
  return x < 0 ? -r : r;
}

/* ---- rounding and splitting on the bits ---- */
double trunc(double x) {
  qn_bits b = {x};
  int e = (int)((b.u >> 52) & 0x7FF) - 1023;
  /* From exponent 52 on there are no fraction bits; infinities and NaN, with exponent 1024, also
     leave here. */
  if (e >= 52) return x;
  if (e < 0) {
    b.u &= 1ull << 63;
    return b.d;
  }
  /* Clears the bits below the binary point: 5.75 has e = 2, so the low 50 bits go and 5 remains. */
  b.u &= ~((1ull << (52 - e)) - 1);
  return b.d;
}
double floor(double x) {
  double t = trunc(x);
  return (x < 0 && t != x) ? t - 1 : t;
}
double ceil(double x) {
  double t = trunc(x);
  if (x > 0 && t != x) return t + 1;
  return t == 0 && x < 0 ? -0.0 : t;
}
double round(double x) {
  double t = trunc(x);
  /* Halves move away from zero, 2.5 to 3 and -2.5 to -3. Testing the difference avoids adding 0.5
     to x, which could round up a value just under one half. */
  if (fabs(x - t) >= 0.5) t += x < 0 ? -1 : 1;
  return t;
}
long lround(double x) { return (long)round(x); }
double rint(double x) {
  double r;
  /* Follows the rounding mode in the control word, unlike round. */
  __asm__ volatile("frndint" : "=t"(r) : "0"(x));
  return qn_dbl(r);
}
double nearbyint(double x) { return rint(x); }
double modf(double x, double* ip) {
  double t = trunc(x);
  if (ip) *ip = t;
  /* Infinity minus infinity would be NaN, so the fraction is a zero with the sign of x. */
  if (__builtin_isinf(x)) return copysign(0.0, x);
  return copysign(x - t, x);
}
double frexp(double x, int* e) {
  qn_bits b = {x};
  int be = (int)((b.u >> 52) & 0x7FF);
  if (x == 0 || be == 0x7FF) {
    *e = 0;
    return x;
  }
  if (be == 0) {
    /* subnormal: normalise first */
    b.d = x * 18014398509481984.0; /* 2^54 */
    be = (int)((b.u >> 52) & 0x7FF) - 54;
  }
  *e = be - 1022;
  /* Exponent field 1022 puts the fraction in [0.5, 1): 8 has field 1026, giving 0.5 and an
     exponent of 4. */
  b.u = (b.u & ~(0x7FFull << 52)) | (1022ull << 52);
  return b.d;
}
double ldexp(double x, int e) {
  double r;
  double n = e;
  __asm__ volatile("fscale" : "=t"(r) : "0"(x), "u"(n));
  r = qn_dbl(r);
  /* ERANGE is only for a finite, nonzero x that scaling turned into infinity or zero. */
  if ((__builtin_isinf(r) && !__builtin_isinf(x)) || (r == 0 && x != 0)) errno = ERANGE;
  return qn_dbl(r);
}
double scalbn(double x, int e) { return ldexp(x, e); }
double fmod(double x, double y) {
  if (qn_isnan(x) || qn_isnan(y)) return x + y;
  if (__builtin_isinf(x) || y == 0) {
    errno = EDOM;
    return qn_nan();
  }
  if (__builtin_isinf(y)) return x;
  double r;
  /* One fprem may reduce only partly; status bit 0x400 stays set until the remainder is complete.
     The result takes the sign of x: fmod(-7, 3) is -1. */
  __asm__ volatile(
      "1:\n\t"
      "fprem\n\t"
      "fnstsw %%ax\n\t"
      "testw $0x400, %%ax\n\t"
      "jnz 1b\n\t"
      "fstp %%st(1)"
      : "=t"(r)
      : "0"(x), "u"(y)
      : "st(1)", "ax", "cc");
  return qn_dbl(r);
}
double remainder(double x, double y) {
  if (qn_isnan(x) || qn_isnan(y)) return x + y;
  if (__builtin_isinf(x) || y == 0) {
    errno = EDOM;
    return qn_nan();
  }
  if (__builtin_isinf(y)) return x;
  double r;
  /* fprem1 rounds the quotient to nearest, so 5 and 3 give 5 - 2 * 3 = -1, where fmod gives 2. */
  __asm__ volatile(
      "1:\n\t"
      "fprem1\n\t"
      "fnstsw %%ax\n\t"
      "testw $0x400, %%ax\n\t"
      "jnz 1b\n\t"
      "fstp %%st(1)"
      : "=t"(r)
      : "0"(x), "u"(y)
      : "st(1)", "ax", "cc");
  return qn_dbl(r);
}
double hypot(double x, double y) {
  /* Tested before any arithmetic so that an infinity wins even over NaN. */
  if (__builtin_isinf(x) || __builtin_isinf(y)) return HUGE_VAL;
  double r;
  /* the squares in extended range cannot overflow */
  QN_EXT_BEGIN;
  __asm__ volatile("fmul %%st(0), %%st\n\tfxch\n\tfmul %%st(0), %%st\n\tfaddp\n\tfsqrt"
          : "=t"(r)
          : "0"(x), "u"(y)
          : "st(1)");
  QN_EXT_END;
  return qn_dbl(r);
}
double cbrt(double x) {
  if (x == 0 || qn_isnan(x) || __builtin_isinf(x)) return x;
  double a = fabs(x);
  /* pow rejects a negative base with a fractional exponent, so the root is taken of |x|. The
     Newton step then reduces the error left because 1/3 is not exact in binary. */
  double r = pow(a, 1.0 / 3.0);
  r = r - (r * r * r - a) / (3 * r * r); /* one Newton step */
  return x < 0 ? -r : r;
}
double fmin(double a, double b) {
  /* A single NaN is ignored in favour of the other argument; two give NaN. */
  if (qn_isnan(a)) return b;
  if (qn_isnan(b)) return a;
  return a < b ? a : b;
}
double fmax(double a, double b) {
  if (qn_isnan(a)) return b;
  if (qn_isnan(b)) return a;
  return a > b ? a : b;
}

/* Widening to double is exact, so the double function's domain checks and errno apply unchanged. */
float sqrtf(float x) { return (float)sqrt(x); }
float powf(float x, float y) { return (float)pow(x, y); }
float expf(float x) { return (float)exp(x); }
float logf(float x) { return (float)log(x); }
float log10f(float x) { return (float)log10(x); }
float sinf(float x) { return (float)sin(x); }
float cosf(float x) { return (float)cos(x); }
float tanf(float x) { return (float)tan(x); }
float atanf(float x) { return (float)atan(x); }
float atan2f(float y, float x) { return (float)atan2(y, x); }
float floorf(float x) { return (float)floor(x); }
float ceilf(float x) { return (float)ceil(x); }
float fmodf(float x, float y) { return (float)fmod(x, y); }
float fabsf(float x) { return (float)fabs(x); }
float roundf(float x) { return (float)round(x); }
long double sqrtl(long double x) { return sqrt((double)x); }
long double fabsl(long double x) { return fabs((double)x); }
long double powl(long double x, long double y) { return pow((double)x, (double)y); }
