/* <math.h> at points where the results are well inside the printed precision. */
#include <stdio.h>
#include <math.h>
#include <errno.h>

/* Prints the results of the math functions over small tables of arguments, then the error cases
   together with the errno they leave. Arguments outside a function's domain are skipped in the
   first table, while the later error section passes them on purpose. A long sum at the end shows
   accumulated rounding at 15 decimals. */
int main(void) {
  const double xs[] = {0.0, 0.25, 0.5, 1.0, 1.5, 2.0, 3.0, 10.0, 100.0, 12345.678, 1e-3};
  for (size_t i = 0; i < sizeof xs / sizeof xs[0]; ++i) {
    double x = xs[i];
    printf("x=%g sqrt=%.12g exp=%.12g sin=%.12g cos=%.12g tan=%.12g atan=%.12g", x, sqrt(x), exp(x), sin(x), cos(x),
           tan(x), atan(x));
    /* log and log10 are left out at 0, where they have no finite result. */
    if (x > 0) printf(" log=%.12g log10=%.12g", log(x), log10(x));
    /* asin and acos are defined only up to 1, and the table has no negative values. */
    if (x <= 1) printf(" asin=%.12g acos=%.12g", asin(x), acos(x));
    printf(" sinh=%.12g cosh=%.12g tanh=%.12g\n", sinh(x), cosh(x), tanh(x));
  }
  /* A negative base with a fractional exponent gives NaN, which is unequal to itself, so the last
     value prints as 1. */
  printf("pow: %.12g %.12g %.12g %.12g %.12g %.12g %g %g\n", pow(2, 10), pow(2, 0.5), pow(10, -3), pow(-2, 3),
         pow(1.5, 2.5), pow(7, 23), pow(0, 0), pow(-8, 1.0 / 3) != pow(-8, 1.0 / 3) ? 1.0 : 0.0);
  printf("atan2: %.12g %.12g %.12g %.12g\n", atan2(1, 1), atan2(1, -1), atan2(-1, -1), atan2(0, -1));
  const double rs[] = {2.5, -2.5, 2.4, -2.6, 0.5, -0.5, 1e300, -0.0, 3.0};
  for (size_t i = 0; i < sizeof rs / sizeof rs[0]; ++i) {
    double ip;
    /* Both parts keep the sign of the argument: -2.6 splits into -2 and -0.6. */
    double fr = modf(rs[i], &ip);
    int e;
    /* The mantissa's magnitude lies in [0.5, 1) unless the argument is zero: 2.5 is 0.625*2^2. */
    double m = frexp(rs[i], &e);
    printf("%g: floor %g ceil %g trunc %g round %g fabs %g modf %g+%g frexp %g*2^%d\n", rs[i], floor(rs[i]),
           ceil(rs[i]), trunc(rs[i]), round(rs[i]), fabs(rs[i]), ip, fr, m, e);
  }
  /* fmod takes the sign of its first argument, so fmod(-10, 3) is -1. */
  printf("fmod: %g %g %g %g ldexp: %g %g\n", fmod(10, 3), fmod(-10, 3), fmod(5.5, 1.25), fmod(1e20, 7), ldexp(1.5, 4),
         ldexp(1, -3));
  printf("hypot %.12g cbrt %.12g %.12g log2 %.12g exp2 %.12g expm1 %.12g log1p %.12g\n", hypot(3, 4), cbrt(27),
         cbrt(-2), log2(1024), exp2(-2.5), expm1(1e-10), log1p(1e-10));
  /* Library functions do not reset errno to zero, so it is cleared before each case to keep an
     earlier error from showing. */
  errno = 0;
  double r = sqrt(-1);
  printf("sqrt(-1): nan %d edom %d\n", isnan(r) != 0, errno == EDOM);
  errno = 0;
  r = log(0);
  printf("log(0): %g erange %d\n", r, errno == ERANGE);
  errno = 0;
  r = exp(1000);
  printf("exp(1000): %g erange %d\n", r, errno == ERANGE);
  errno = 0;
  r = pow(10, 400);
  printf("pow(10,400): %g erange %d\n", r, errno == ERANGE);
  /* These macros promise only a nonzero value for true, so != 0 brings it to 1. */
  printf("isinf %d isnan %d isfinite %d signbit %d\n", isinf(HUGE_VAL) != 0, isnan(NAN) != 0, isfinite(1.0) != 0,
         signbit(-0.0) != 0);
  double sum = 0;
  for (int i = 1; i <= 1000; ++i) sum += 1.0 / ((double)i * i);
  printf("basel %.15f pi %.15f\n", sum, 4 * atan(1));
  return 0;
}
