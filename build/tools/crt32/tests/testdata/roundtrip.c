/* Many doubles through printf and strtod: the digits must be the host library's, and the text
   must read back to the same bits. The values come from a fixed 64-bit generator. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static unsigned long long state = 0x9E3779B97F4A7C15ull;
static unsigned long long next(void) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}
static double from_bits(unsigned long long b) {
  double d;
  memcpy(&d, &b, sizeof d);
  return d;
}
static unsigned long long to_bits(double d) {
  unsigned long long b;
  memcpy(&b, &d, sizeof b);
  return b;
}

int main(void) {
  int mismatches = 0;
  char buf[128];
  for (int i = 0; i < 1500; ++i) {
    unsigned long long b = next();
    if (((b >> 52) & 0x7FF) == 0x7FF) continue; /* no infinities or NaNs */
    double d = from_bits(b);
    printf("%.17g %.6e %g %.0e %a\n", d, d, d, d, d);
    if (d > -1e30 && d < 1e30) printf("  %.3f %.20f\n", d, d);
    snprintf(buf, sizeof buf, "%.17g", d);
    if (to_bits(strtod(buf, NULL)) != b) ++mismatches;
    snprintf(buf, sizeof buf, "%a", d);
    if (to_bits(strtod(buf, NULL)) != b) ++mismatches;
  }
  /* decimal texts of every length and exponent, parsed to the nearest double */
  for (int i = 0; i < 1500; ++i) {
    int digits = 1 + (int)(next() % 25);
    int exp10 = (int)(next() % 660) - 330;
    char text[64];
    int n = 0;
    if (next() & 1) text[n++] = '-';
    for (int k = 0; k < digits; ++k) {
      text[n++] = (char)('0' + next() % 10);
      if (k == 0 && digits > 1) text[n++] = '.';
    }
    snprintf(text + n, sizeof text - n, "e%d", exp10);
    double d = strtod(text, NULL);
    printf("%s %a\n", text, d);
  }
  /* halfway cases: exactly between two doubles, ties to even */
  const char* halves[] = {"9007199254740993", "9007199254740995", "4503599627370496.5", "4503599627370497.5",
                          "2.2250738585072011e-308", "2.4703282292062328e-324", "2.4703282292062327e-324",
                          "1.7976931348623158e308", "1.7976931348623159e308", "0.5000000000000000555111512312578270211815834045410156250001"};
  for (size_t i = 0; i < sizeof halves / sizeof halves[0]; ++i) printf("%s %a\n", halves[i], strtod(halves[i], NULL));
  printf("round trip mismatches: %d\n", mismatches);
  return 0;
}
