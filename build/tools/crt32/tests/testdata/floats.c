/* printf of doubles: every conversion, flag and precision, correctly rounded. */
#include <stdio.h>
#include <float.h>
#include <math.h>

/* Prints a grid with one row per value and one column per format, then single cases the grid
   lacks: carries, long expansions, infinities, NaN, integers, strings and widths passed as
   arguments. */
int main(void) {
  /* 2.675 and 1.005 are stored slightly below their decimal spelling, so %.2f gives 2.67 and 1.00,
     while 0.125 is an exact tie and goes to the even 0.12. */
  const double values[] = {0.0, -0.0, 1.0, -1.0, 0.5, 1.5, 2.5, 0.125, 0.1, 0.2, 0.3, 1.0 / 3, 2.0 / 3, 3.14159265358979,
                           2.675, 1.005, 123.456, 1e-5, 9.9999e-5, 1e-7, 123456789.0, 1e15, 1e16, 1e17, 1e21, 1e22,
                           1e23, 6.02214076e23, 1.7976931348623157e308, 2.2250738585072014e-308,
                           4.9406564584124654e-324, 9.5, 99.5, 999999.4, 0.000123456, 5e-324 * 3, 1234.5678e-10};
  const char* formats[] = {"%f", "%.0f", "%.1f", "%.2f", "%.10f", "%e", "%.0e", "%.3e", "%.15e", "%g", "%.0g", "%.3g",
                           "%.10g", "%.17g", "%#g", "%#.0f", "%+.3f", "% .2e", "%12.4f", "%-12.3e|", "%012.3f", "%a",
                           "%.3a", "%A", "%G", "%E"};
  for (size_t v = 0; v < sizeof values / sizeof values[0]; ++v) {
    for (size_t f = 0; f < sizeof formats / sizeof formats[0]; ++f) {
      /* The largest double has 309 digits before the point, so %.10f needs 320 characters and a
         terminator. */
      char buf[400];
      snprintf(buf, sizeof buf, formats[f], values[v]);
      printf("%s ", buf);
    }
    printf("\n");
  }
  /* a rounding that carries into a new digit (%#g keeps the zeros: the native library drops them) */
  printf("%g %.3g %e %.0e %f\n", 999999.5, 9.9996, 9.9999996, 9.5, 999999.9999996);
  printf("%.40f\n%.30e\n%.60f\n", 0.1, 1.0 / 3, 1e-50);
  /* These halves are exact, so ties go to the even neighbour: 0 2 2 4 -0. */
  printf("%.0f %.0f %.0f %.0f %.0f\n", 0.5, 1.5, 2.5, 3.5, -0.5);
  printf("%f\n", 1e300);
  printf("%.3f %.3f\n", 1e-4, -1e-4);
  double inf = HUGE_VAL;
  printf("[%f] [%e] [%g] [%8.3f] [%-8f] [%F] [%+f] [%010f]\n", inf, -inf, inf, inf, -inf, inf, inf, -inf);
  printf("[%f] [%5.1f] [%E] [%f]\n", (double)NAN, (double)NAN, (double)NAN, -(double)NAN);
  printf("ints: [%d] [%5d] [%-5d] [%05d] [%+d] [% d] [%.3d] [%x] [%#x] [%X] [%#o] [%o] [%u] [%hhd] [%hd] [%lld]\n", 42,
         42, 42, -42, 42, 42, 7, 255, 255, 255, 8, 0, 4000000000u, (signed char)-100, (short)-30000, -1234567890123LL);
  /* Zero with precision zero prints no digits, except that # with %o still forces a single 0. */
  printf("zero precision: [%.0d] [%#.0o] [%5.0x]\n", 0, 0, 0);
  printf("strings: [%s] [%10s] [%-10s] [%.2s] [%c] [%3c] [%%]\n", "abc", "abc", "abc", "abc", 'z', 'y');
  int count = 0;
  /* %n stores the number of characters written so far, 5. */
  printf("count%n", &count);
  printf(" %d\n", count);
  printf("%*d|%-*d|%.*f\n", 6, 1, 6, 2, 3, 3.14159);
  printf("DBL_MAX %g DBL_MIN %g DBL_EPSILON %g DIG %d\n", DBL_MAX, DBL_MIN, DBL_EPSILON, DBL_DIG);
  return 0;
}
