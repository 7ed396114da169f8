/* Text to numbers and back, sorting and searching. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <errno.h>
#include <limits.h>

/* Shows how the C library converts text to numbers, sorts, searches, divides and formats, then
   tries sscanf conversions one by one. main runs the sections in sequence and prints each result,
   where useful with the characters consumed, the range error or the number of fields stored. The
   three comparators serve the qsort and bsearch calls; an item carries a sort key and a name that
   tells entries with equal keys apart. */
struct item {
  int key;
  char name[8];
};

static int byInt(const void* a, const void* b) {
  int x = *(const int*)a, y = *(const int*)b;
  /* Yields -1, 0 or 1 without subtracting the values, which could overflow for operands far apart. */
  return (x > y) - (x < y);
}
static int byKey(const void* a, const void* b) {
  /* Subtraction suits only keys whose difference fits an int; the ones used here are 1 to 3. */
  return ((const struct item*)a)->key - ((const struct item*)b)->key;
}
/* The array elements are themselves pointers, so qsort passes the address of a char* and one
   dereference is needed before strcmp. */
static int byName(const void* a, const void* b) { return strcmp(*(char* const*)a, *(char* const*)b); }

int main(void) {
  const char* ints[] = {"0", "42", "-17", "  +99rest", "0x1F", "077", "z", "2147483646", "99999999999999999999999", "-99999999999999999999999"};
  for (size_t i = 0; i < sizeof ints / sizeof ints[0]; ++i) {
    char* end;
    /* strtol sets errno on a range error but does not clear it on success, so an earlier overflow
       would otherwise show up in later rows. */
    errno = 0;
    /* Base 0 takes the base from the prefix: "0x1F" gives 31 and "077" gives 63. With "z" nothing
       is converted and end stays at the start, so used is 0. */
    long v = strtol(ints[i], &end, 0);
    /* The limits are printed by name because the width of long differs between platforms. */
    if (v == LONG_MAX || v == LONG_MIN)
      printf("strtol(\"%s\") = %s, used %d, erange %d\n", ints[i], v == LONG_MAX ? "LONG_MAX" : "LONG_MIN",
             (int)(end - ints[i]), errno == ERANGE);
    else
      printf("strtol(\"%s\") = %ld, used %d, erange %d\n", ints[i], v, (int)(end - ints[i]), errno == ERANGE);
  }
  const char* bases[] = {"ff", "777", "101", "zz", "Zz"};
  int bs[] = {16, 8, 2, 36, 36};
  /* Letters count as digits from 10 up in either case, so "zz" and "Zz" in base 36 both give 35 *
     36 + 35 = 1295. */
  for (int i = 0; i < 5; ++i) printf("strtoul(%s, %d) = %lu\n", bases[i], bs[i], strtoul(bases[i], NULL, bs[i]));
  printf("strtoll: %lld %lld\n", strtoll("9223372036854775807", NULL, 10), strtoll("-9223372036854775808", NULL, 10));
  printf("strtoull: %llu\n", strtoull("18446744073709551615", NULL, 10));
  printf("atoi: %d %d %d\n", atoi("123abc"), atoi("  -45"), atoi("x"));

  const char* dbl[] = {"3.14159", "1e10", "-2.5e-3", "0.1", "1e308", "1e-320", "123456789012345678901234567890",
                       "0x1.8p1", "inf", "-nan", ".5", "5.", "1e400", "2.2250738585072011e-308",
                       "4.9406564584124654e-324", "0.30000000000000004", "9007199254740993", "junk"};
  for (size_t i = 0; i < sizeof dbl / sizeof dbl[0]; ++i) {
    char* end;
    errno = 0;
    /* 9007199254740993 lies halfway between two doubles and rounds to the even one, ending in 992.
       Seventeen significant digits are enough to tell any two doubles apart. */
    double v = strtod(dbl[i], &end);
    printf("strtod(\"%s\") = %.17g, used %d, erange %d\n", dbl[i], v, (int)(end - dbl[i]), errno == ERANGE);
  }
  printf("atof: %g %g\n", atof("2.5"), atof("-1e-2xyz"));

  int nums[] = {5, -3, 99, 0, 42, 7, -100, 8, 15, 23, 4, 16, 42, -3, 1000, 2};
  size_t n = sizeof nums / sizeof nums[0];
  qsort(nums, n, sizeof nums[0], byInt);
  for (size_t i = 0; i < n; ++i) printf("%d%c", nums[i], i + 1 < n ? ' ' : '\n');
  int key = 42;
  /* bsearch relies on the array being sorted by the same comparator. 42 occurs twice and either
     may be returned, so only the value is checked. */
  int* hit = bsearch(&key, nums, n, sizeof nums[0], byInt);
  printf("bsearch 42: %s\n", hit && *hit == 42 ? "found" : "missing");
  key = 43;
  printf("bsearch 43: %s\n", bsearch(&key, nums, n, sizeof nums[0], byInt) ? "found" : "missing");

  struct item items[] = {{3, "c1"}, {1, "a1"}, {2, "b1"}, {3, "c2"}, {1, "a2"}, {2, "b2"}, {3, "c3"}, {1, "a3"},
                         {2, "b3"}, {1, "a4"}, {3, "c4"}, {2, "b4"}, {1, "a5"}};
  size_t m = sizeof items / sizeof items[0];
  qsort(items, m, sizeof items[0], byKey);
  for (size_t i = 0; i < m; ++i) printf("%s%c", items[i].name, i + 1 < m ? ' ' : '\n');

  char* names[] = {"pear", "apple", "fig", "banana", "cherry", "date"};
  qsort(names, 6, sizeof names[0], byName);
  for (int i = 0; i < 6; ++i) printf("%s ", names[i]);
  printf("\n");

  int big[1000];
  /* 7919 shares no factor with 1000, so this yields each number from 0 to 999 exactly once, in
     scrambled order. */
  for (int i = 0; i < 1000; ++i) big[i] = (i * 7919) % 1000;
  qsort(big, 1000, sizeof big[0], byInt);
  int sorted = 1;
  for (int i = 1; i < 1000; ++i) sorted &= big[i - 1] <= big[i];
  printf("1000 sorted: %d first %d last %d\n", sorted, big[0], big[999]);

  /* Division truncates toward zero and the remainder takes the sign of the dividend: -3 and -2. */
  div_t q = div(-17, 5);
  printf("div: %d %d abs: %d %ld %lld\n", q.quot, q.rem, abs(-5), labs(-6L), llabs(-7LL));
  long long a = 123456789012345LL, b = -9876543LL;
  printf("64-bit: %lld %lld %lld %llu\n", a / b, a % b, a * 3, (unsigned long long)a / 1000u);

  char buf[32];
  int w = snprintf(buf, sizeof buf, "%s-%05d-%x", "abc", 42, 255);
  printf("snprintf: %d \"%s\"\n", w, buf);
  /* The result is the full length, 13, although only seven characters and the terminator fit. */
  w = snprintf(buf, 8, "%s", "a long string");
  printf("truncated: %d \"%s\"\n", w, buf);
  int x1, x2;
  char s1[8];
  float f1;
  /* %i reads the 0x prefix and gives 26; %7s leaves room in s1 for the terminator. */
  int got = sscanf("12 0x1A word 2.5", "%d %i %7s %f", &x1, &x2, s1, &f1);
  printf("sscanf: %d %d %d %s %.2f\n", got, x1, x2, s1, f1);
  /* Input that ends before the first conversion gives EOF, whereas the mismatch below gives 0. */
  printf("sscanf empty: %d\n", sscanf("", "%d", &x1));
  printf("sscanf mismatch: %d\n", sscanf("abc", "%d", &x1));
  printf("limits: %d %d %u %lld\n", INT_MAX, INT_MIN, UINT_MAX, LLONG_MIN);

  /* scanf conversions, widths, sets, suppression and counts */
  {
    char a[16] = "", b[16] = "", c3[4] = "";
    int i1 = 0, i2 = 0, n1 = 0, n2 = 0;
    unsigned u = 0;
    short sh = 0;
    signed char hh = 0;
    long long ll = 0;
    double d = 0;
    float fl = 0;
    /* %n stores the 10 characters consumed so far but does not add to the returned count, which is
       2. */
    int r = sscanf("key=value;rest", "%15[^=]=%15[^;];%n", a, b, &n1);
    printf("sets: %d [%s] [%s] %d\n", r, a, b, n1);
    /* Leading blanks do not use up a field width, so the fields are 123 and 45 and n2 is 2 + 3 + 2
       = 7. */
    r = sscanf("  12345678", "%3d%2d%n", &i1, &i2, &n2);
    printf("widths: %d %d %d %d\n", r, i1, i2, n2);
    r = sscanf("skip 42 -7", "%*s %u %hd", &u, &sh);
    printf("suppressed: %d %u %d\n", r, u, sh);
    r = sscanf("300 -9000000000 0x10 010", "%hhd %lld %i %i", &hh, &ll, &i1, &i2);
    printf("sizes: %d %d %lld %d %d\n", r, hh, ll, i1, i2);
    /* %3c writes no terminator, hence the precision of 3 when c3 is printed. */
    r = sscanf("abcdef", "%3c%s", c3, a);
    printf("chars: %d %.3s %s\n", r, c3, a);
    r = sscanf("1.5e3 -0.25 inf", "%lf %f %lf", &d, &fl, &d);
    printf("floats: %d %.2f %g\n", r, fl, d);
    r = sscanf("3.5x", "%lf%n", &d, &n1);
    printf("stop at x: %d %.1f %d\n", r, d, n1);
    /* A ']' placed first in a set is an ordinary member, so the whole input matches. */
    r = sscanf("]bracket]", "%[]a-z]", a);
    printf("bracket set: %d %s\n", r, a);
    r = sscanf("50%", "%d%%", &i1);
    printf("percent: %d %d\n", r, i1);
    /* %c does not skip white space by itself; the blank in the format does that. */
    r = sscanf("  x", " %c", a);
    printf("space then char: %d %c\n", r, a[0]);
    /* %d has taken both digits, and a set must match at least one character, so the count stays 1. */
    r = sscanf("12abc", "%d%[0-9]", &i1, a);
    printf("empty set match: %d\n", r);
    r = sscanf("-", "%d", &i1);
    printf("lone sign: %d\n", r);
    r = sscanf("0x", "%x%s", &u, a);
    /* a is printed only if the second field was stored, as it otherwise still holds text from an
       earlier call. */
    printf("0x alone: %d %u %s\n", r, u, r == 2 ? a : "-");
  }
  return 0;
}
