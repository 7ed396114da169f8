/* The compiler helpers with register conventions, called the way code from other compilers calls
   them: shifts of edx:eax by cl, division with the remainder in ebx:ecx, _ftol2 of st(0), and the
   stack probe. Each line prints operands and result for the test to check. */
#include <stdio.h>

static unsigned long long shift(int kind, unsigned long long v, int n) {
  unsigned lo = (unsigned)v, hi = (unsigned)(v >> 32);
  if (kind == 0)
    __asm__ volatile("call __allshl" : "+a"(lo), "+d"(hi), "+c"(n) : : "cc");
  else if (kind == 2)
    __asm__ volatile("call __aullshr" : "+a"(lo), "+d"(hi), "+c"(n) : : "cc");
  else
    __asm__ volatile("call __allshr" : "+a"(lo), "+d"(hi), "+c"(n) : : "cc");
  return ((unsigned long long)hi << 32) | lo;
}

static void dvrm(int sign, long long a, long long b, long long* q, long long* r) {
  unsigned qlo, qhi, rlo, rhi;
  __asm__ volatile(
      "pushl %7\n\t"
      "pushl %6\n\t"
      "pushl %5\n\t"
      "pushl %4\n\t"
      "testl %8, %8\n\t"
      "jz 1f\n\t"
      "call __alldvrm\n\t"
      "jmp 2f\n"
      "1:\n\t"
      "call __aulldvrm\n"
      "2:"
      : "=a"(qlo), "=d"(qhi), "=c"(rlo), "=b"(rhi)
      : "r"((unsigned)a), "r"((unsigned)(a >> 32)), "r"((unsigned)b), "r"((unsigned)(b >> 32)), "S"(sign)
      : "memory", "cc");
  *q = (long long)(((unsigned long long)qhi << 32) | qlo);
  *r = (long long)(((unsigned long long)rhi << 32) | rlo);
}

static long long ftol(double d) {
  unsigned lo, hi;
  __asm__ volatile("fldl %2\n\tcall __ftol2" : "=a"(lo), "=d"(hi) : "m"(d) : "st", "cc");
  return (long long)(((unsigned long long)hi << 32) | lo);
}

static int deep(int n) {
  volatile char big[20000]; /* a frame larger than a page goes through the stack probe */
  big[0] = (char)n;
  big[19999] = (char)(n + 1);
  return n ? deep(n - 1) + big[0] + big[19999] : 0;
}

int main(void) {
  const unsigned long long vs[] = {0x8000000000000001ull, 0x0123456789ABCDEFull, 1ull};
  const int ns[] = {0, 1, 31, 32, 33, 63, 64, 100};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 8; ++k)
      printf("%016llx %d shl %016llx shr %016llx ushr %016llx\n", vs[i], ns[k], shift(0, vs[i], ns[k]),
             shift(1, vs[i], ns[k]), shift(2, vs[i], ns[k]));
  const long long as[] = {1000000000007LL, -1000000000007LL, 7, -0x7FFFFFFFFFFFFFFFLL};
  const long long bs[] = {3, -3, 1000000000007LL, 0x100000001LL};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) {
      long long q, r, uq, ur;
      dvrm(1, as[i], bs[k], &q, &r);
      dvrm(0, as[i], bs[k], &uq, &ur);
      printf("%lld %lld divrem %lld %lld udivrem %llu %llu\n", as[i], bs[k], q, r, (unsigned long long)uq,
             (unsigned long long)ur);
    }
  const double ds[] = {0.0, 1.9, -1.9, 4294967296.5, -9007199254740993.0, 123456789012.75};
  for (int i = 0; i < 6; ++i) printf("ftol2 %.2f %lld\n", ds[i], ftol(ds[i]));
  printf("probe %d\n", deep(20));
  return 0;
}
