/* Every combination of flags, width and precision the C standard defines for each conversion,
   on a few values each. */
#include <stdio.h>
#include <string.h>

/* Nested loops build a format string for each allowed mix of conversion letter, flags, width and
   precision. Each string is printed as plain text first, then used on every value of the table
   that fits its argument type, so an output line names the format that produced it. The brackets
   in the format make padding visible. A count of the lines closes the output. */
int main(void) {
  const char* convs = "diouxXcsfFeEgGaA";
  const char* widths[] = {"", "1", "9", "24"};
  const char* precs[] = {"", ".", ".0", ".1", ".4", ".13"};
  /* The smallest int is written as a subtraction because 2147483648 alone does not fit an int. */
  const int ints[] = {0, 7, -42, 2147483647, -2147483647 - 1};
  const unsigned uints[] = {0, 7, 255, 4294967295u};
  const double dbls[] = {0.0, -0.0, 1.0, -2.5, 0.000123456, 98765.4321, 1e100, -1.5e-300, 0.1};
  const char* strs[] = {"", "a", "hello, world"};
  long lines = 0;
  for (const char* c = convs; *c; ++c) {
    /* The five low bits of f pick the flags, so f = 9 (1 + 8) gives "-#". */
    for (int f = 0; f < 32; ++f) {
      char flags[8];
      int nf = 0;
      if (f & 1) flags[nf++] = '-';
      if (f & 2) flags[nf++] = '+';
      if (f & 4) flags[nf++] = ' ';
      if (f & 8) flags[nf++] = '#';
      if (f & 16) flags[nf++] = '0';
      flags[nf] = 0;
      int isInt = strchr("di", *c) != NULL, isUns = strchr("ouxX", *c) != NULL, isDbl = strchr("fFeEgGaA", *c) != NULL;
      /* what C leaves undefined is left out */
      if ((f & 8) && !(isDbl || strchr("oxX", *c))) continue;
      if ((f & 16) && (*c == 'c' || *c == 's')) continue;
      if ((f & 6) && !(isInt || isDbl)) continue;
      for (int w = 0; w < 4; ++w)
        for (int p = 0; p < 6; ++p) {
          /* For 'c' only the empty precision at p = 0 is used. */
          if (*c == 'c' && p) continue;
          char fmt[32];
          /* "%%" leaves one literal percent sign, so f = 9, w = 2, p = 4 and 'x' give "[%-#9.4x]". */
          snprintf(fmt, sizeof fmt, "[%%%s%s%s%c]", flags, widths[w], precs[p], *c);
          printf("%s", fmt);
          if (isInt)
            for (size_t i = 0; i < sizeof ints / sizeof ints[0]; ++i) printf(fmt, ints[i]);
          else if (isUns)
            for (size_t i = 0; i < sizeof uints / sizeof uints[0]; ++i) printf(fmt, uints[i]);
          else if (isDbl)
            for (size_t i = 0; i < sizeof dbls / sizeof dbls[0]; ++i) printf(fmt, dbls[i]);
          else if (*c == 'c')
            printf(fmt, 'q');
          else
            for (size_t i = 0; i < sizeof strs / sizeof strs[0]; ++i) printf(fmt, strs[i]);
          printf("\n");
          ++lines;
        }
    }
  }
  printf("%ld lines\n", lines);
  return 0;
}
