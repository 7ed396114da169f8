/* <time.h> with fixed times (the zone is UTC for both runs). */
#include <stdio.h>
#include <time.h>
#include <string.h>

/* Breaks a time down to UTC fields, prints them directly and through strftime and asctime, and
   converts them back with mktime. The value printed last equals the input only when local time is
   UTC. */
static void show(time_t t) {
  struct tm* g = gmtime(&t);
  printf("%lld: %04d-%02d-%02d %02d:%02d:%02d wday %d yday %d\n", (long long)t, g->tm_year + 1900, g->tm_mon + 1,
         g->tm_mday, g->tm_hour, g->tm_min, g->tm_sec, g->tm_wday, g->tm_yday);
  char buf[256];
  strftime(buf, sizeof buf, "%a %A %b %B %d %e %H %I %j %m %M %p %S %U %w %W %y %Y %%", g);
  printf("  %s\n", buf);
  strftime(buf, sizeof buf, "%c | %x | %X | %D | %F | %T | %R | %r | %h | %C | %u | %V %G %g", g);
  printf("  %s\n", buf);
  printf("  asctime: %s", asctime(g));
  /* mktime may adjust the record it is given, and g points to storage owned by the library, so it
     works on a copy. */
  struct tm copy = *g;
  time_t back = mktime(&copy);
  printf("  mktime back: %lld\n", (long long)back);
}

int main(void) {
  /* Among these are 29 February and 1 March 2000, the last second of 29 February 2024, the largest
     signed 32-bit value and a time beyond it. 1 January 1999 and 2005 fall in the last ISO week of
     the year before. */
  const time_t times[] = {0, 86399, 951782400, 951868800, 1000000000, 1234567890, 1700000000, 1709251199,
                          2147483647, 4102444800LL, 915148800, 1104537600};
  for (size_t i = 0; i < sizeof times / sizeof times[0]; ++i) show(times[i]);
  struct tm tm;
  memset(&tm, 0, sizeof tm);
  tm.tm_year = 124;
  tm.tm_mon = 13; /* normalised: February of the next year */
  tm.tm_mday = 31;
  tm.tm_hour = 25;
  tm.tm_min = -5;
  tm.tm_isdst = 0;
  /* Month 13 of 2024 is February 2025, whose day 31 is 3 March; hour 25 and minute -5 lead to 4
     March 2025, 00:55. */
  time_t t = mktime(&tm);
  printf("normalised: %lld %04d-%02d-%02d %02d:%02d wday %d yday %d\n", (long long)t, tm.tm_year + 1900,
         tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_wday, tm.tm_yday);
  time_t lt = 1700000000;
  struct tm* l = localtime(&lt);
  printf("localtime: %02d:%02d:%02d\n", l->tm_hour, l->tm_min, l->tm_sec);
  printf("ctime: %s", ctime(&lt));
  printf("difftime: %.1f\n", difftime(1700000000, 1600000000));
  char small[5];
  /* The text needs 10 characters and a terminator, so strftime returns 0 for five bytes. */
  printf("strftime too small: %zu\n", strftime(small, sizeof small, "%Y-%m-%d", gmtime(&lt)));
  time_t now = time(NULL);
  /* The current time differs between runs, so only a comparison is printed. */
  printf("now is after 2024: %d\n", now > 1704067200);
  clock_t c = clock();
  /* clock returns -1 when processor time is not available. */
  printf("clock works: %d\n", c >= 0);
  return 0;
}
