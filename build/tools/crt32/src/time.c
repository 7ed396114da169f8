/* Calendar time from the system clock, broken-down time (the proleptic Gregorian calendar), the
   time zone from GetTimeZoneInformation (standard time only), strftime in the "C" locale. */
#include <time.h>
#include <string.h>
#include <stdio.h>
#include "crt.h"

/* Turns the system clock into seconds since 1970, converts between seconds and calendar fields,
   and formats those fields as text. _qn_tz_init has to run first: it sets the start that clock()
   measures from and loads the zone used by localtime, mktime and strftime's %z and %Z. Until then
   the zone is UTC and clock() returns -1. qn_days and qn_breakdown are inverses that carry the
   date conversions, while strftime sends its text through the bounded qn_out. gmtime, localtime,
   asctime and ctime return static storage that later calls overwrite. */
long _timezone;
int _daylight;
static char qn_stdName[32] = "UTC", qn_dstName[32] = "";
char* _tzname[2] = {qn_stdName, qn_dstName};
static long long qn_startCount, qn_freq;

void _tzset(void) {
  K_TIME_ZONE_INFORMATION tz;
  memset(&tz, 0, sizeof tz);
  /* On failure the earlier zone stays in force, which at start-up is UTC. */
  if (GetTimeZoneInformation(&tz) == 0xFFFFFFFFu) return;
  /* Bias is in minutes and positive west of Greenwich: 300 gives 18000 seconds, which localtime
     subtracts. */
  _timezone = tz.Bias * 60L;
  _daylight = tz.DaylightDate.wMonth != 0;
  for (int i = 0; i < 31; ++i) {
    /* The wide names are narrowed one unit at a time; units above 255 become '?'. */
    qn_stdName[i] = (char)(tz.StandardName[i] < 256 ? tz.StandardName[i] : '?');
    qn_dstName[i] = (char)(tz.DaylightName[i] < 256 ? tz.DaylightName[i] : '?');
  }
  qn_stdName[31] = qn_dstName[31] = 0;
}

void _qn_tz_init(void) {
  QueryPerformanceFrequency(&qn_freq);
  QueryPerformanceCounter(&qn_startCount);
  _tzset();
}

time_t time(time_t* t) {
  unsigned long long ft = 0;
  GetSystemTimeAsFileTime(&ft);
  /* The system time counts 100-nanosecond ticks from 1601, so the ticks up to 1970 are taken off
     before dividing down to whole seconds. */
  time_t v = (time_t)((ft - 116444736000000000ull) / 10000000ull);
  if (t) *t = v;
  return v;
}

clock_t clock(void) {
  long long now = 0;
  if (!qn_freq || !QueryPerformanceCounter(&now)) return (clock_t)-1;
  return (clock_t)((now - qn_startCount) * CLOCKS_PER_SEC / qn_freq);
}

double difftime(time_t a, time_t b) { return (double)(a - b); }

/* days since 1970-01-01 of a civil date (month 1..12) */
static long long qn_days(long long y, int m, int d) {
  /* Years are counted from March, so a leap day falls at the end of the year and January and
     February belong to the year before. */
  y -= m <= 2;
  /* C division rounds towards zero; the shift by 399 makes it round down for negative years, which
     keeps yoe within 0 to 399. */
  long long era = (y >= 0 ? y : y - 399) / 400;
  long long yoe = y - era * 400;
  /* For 1970-01-01, y is 1969, era 4 and yoe 369; doy is (153 * 10 + 2) / 5 = 306 and doe 135080,
     so 584388 + 135080 - 719468 = 0. */
  long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

static int qn_leap(long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

static void qn_breakdown(long long t, struct tm* tm) {
  long long days = t / 86400, secs = t % 86400;
  /* Times before 1970 leave a negative remainder: t = -1 becomes day -1 with 86399 seconds, that
     is 23:59:59 on 31 December 1969. */
  if (secs < 0) secs += 86400, days--;
  tm->tm_hour = (int)(secs / 3600);
  tm->tm_min = (int)(secs / 60 % 60);
  tm->tm_sec = (int)(secs % 60);
  /* Adding 11 keeps the sum positive for negative days and puts day 0 on 4, Thursday; day -1 gives
     10 % 7 = 3, Wednesday. */
  tm->tm_wday = (int)((days % 7 + 11) % 7); /* 1970-01-01 was a Thursday */
  long long z = days + 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  /* The divisions take out the leap days gathered so far, leaving the year within the era. Day 0
     has doe 135080, so (135080 - 92 + 3 - 0) / 365 = 369. */
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = yoe + era * 400;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  int d = (int)(doy - (153 * mp + 2) / 5 + 1);
  int m = (int)(mp < 10 ? mp + 3 : mp - 9);
  if (m <= 2) y++;
  tm->tm_year = (int)(y - 1900);
  tm->tm_mon = m - 1;
  tm->tm_mday = d;
  tm->tm_yday = (int)(days - qn_days(y, 1, 1));
  tm->tm_isdst = 0;
}

struct tm* gmtime(const time_t* t) {
  static struct tm tm;
  if (!t) return 0;
  qn_breakdown(*t, &tm);
  return &tm;
}
struct tm* localtime(const time_t* t) {
  static struct tm tm;
  if (!t) return 0;
  qn_breakdown(*t - _timezone, &tm);
  return &tm;
}

time_t mktime(struct tm* tm) {
  long long mon = tm->tm_mon, year = tm->tm_year + 1900LL;
  /* Months outside 0 to 11 carry into the year: month 14 of 2024 becomes month 2 of 2025, and
     month -1 becomes December of the year before. */
  year += mon / 12;
  mon %= 12;
  if (mon < 0) mon += 12, year--;
  /* Counting from the first of the month lets any day, hour, minute or second overflow naturally:
     32 January comes out as 1 February. */
  long long t = qn_days(year, (int)mon + 1, 1) * 86400 + (long long)(tm->tm_mday - 1) * 86400 +
                (long long)tm->tm_hour * 3600 + (long long)tm->tm_min * 60 + tm->tm_sec;
  t += _timezone;
  /* Writes the normalised local fields back into the caller's structure, including weekday and day
     of the year, whose input values are ignored. */
  qn_breakdown(t - _timezone, tm);
  return (time_t)t;
}

static const char* const qn_wday[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
static const char* const qn_month[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};

char* asctime(const struct tm* tm) {
  static char buf[64];
  /* The unsigned remainders keep both table lookups in range even for fields that were never
     normalised. */
  snprintf(buf, sizeof buf, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", qn_wday[(unsigned)tm->tm_wday % 7],
           qn_month[(unsigned)tm->tm_mon % 12], tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec,
           1900 + tm->tm_year);
  return buf;
}
char* ctime(const time_t* t) {
  struct tm* tm = localtime(t);
  return tm ? asctime(tm) : 0;
}

/* ISO 8601 week-based year and week of a date */
static void qn_isoweek(const struct tm* tm, int* year, int* week) {
  int y = tm->tm_year + 1900;
  int wday = (tm->tm_wday + 6) % 7; /* Monday 0 */
  /* A week belongs to the year that holds its Thursday. Friday 1 January 2021 gives (0 - 4 + 10) /
     7 = 0, so it is counted again from 2020: (366 - 4 + 10) / 7 = 53. */
  int w = (tm->tm_yday - wday + 10) / 7;
  if (w < 1) {
    y--;
    int pyday = tm->tm_yday + 365 + qn_leap(y);
    w = (pyday - wday + 10) / 7;
  } else {
    int days = 365 + qn_leap(y);
    /* The left side is the Thursday's day of the year. For Tuesday 31 December 2024 it is 365 - 1
       + 3 = 367, past the 366 days, so the date is in week 1 of 2025. */
    if (tm->tm_yday - wday + 3 >= days) {
      w = 1;
      y++;
    }
  }
  *year = y;
  *week = w;
}

/* Bounded output: n is the size of s, k the characters stored so far, and over is set once
   something did not fit. */
typedef struct {
  char* s;
  size_t n, k;
  int over;
} qn_out;

static void out_str(qn_out* o, const char* t) {
  while (*t) {
    /* One byte is held back for the terminator strftime adds, so n = 4 takes three characters. */
    if (o->k + 1 >= o->n) {
      o->over = 1;
      return;
    }
    o->s[o->k++] = *t++;
  }
}
static void out_num(qn_out* o, long long v, int width, char pad) {
  char buf[24];
  char fmt[8] = "%0*lld";
  if (pad == ' ') strcpy(fmt, "%*lld");
  snprintf(buf, sizeof buf, fmt, width, v);
  out_str(o, buf);
}

/* Composite conversions such as %c and %T call this again with the same qn_out, so an overflow
   inside them also stops the outer loop. */
static void qn_ftime(qn_out* o, const char* fmt, const struct tm* tm) {
  for (; *fmt && !o->over; ++fmt) {
    if (*fmt != '%') {
      char c[2] = {*fmt, 0};
      out_str(o, c);
      continue;
    }
    ++fmt;
    /* The modifiers are skipped and have no effect on the result. */
    if (*fmt == 'E' || *fmt == 'O' || *fmt == '#') ++fmt;
    int hour12 = tm->tm_hour % 12 == 0 ? 12 : tm->tm_hour % 12;
    int iy, iw;
    switch (*fmt) {
      case 'a': {
        char b[4];
        snprintf(b, sizeof b, "%.3s", qn_wday[(unsigned)tm->tm_wday % 7]);
        out_str(o, b);
        break;
      }
      case 'A': out_str(o, qn_wday[(unsigned)tm->tm_wday % 7]); break;
      case 'b':
      case 'h': {
        char b[4];
        snprintf(b, sizeof b, "%.3s", qn_month[(unsigned)tm->tm_mon % 12]);
        out_str(o, b);
        break;
      }
      case 'B': out_str(o, qn_month[(unsigned)tm->tm_mon % 12]); break;
      case 'c': qn_ftime(o, "%a %b %e %H:%M:%S %Y", tm); break;
      case 'C': out_num(o, (tm->tm_year + 1900) / 100, 2, '0'); break;
      case 'd': out_num(o, tm->tm_mday, 2, '0'); break;
      case 'D': qn_ftime(o, "%m/%d/%y", tm); break;
      case 'e': out_num(o, tm->tm_mday, 2, ' '); break;
      case 'F': qn_ftime(o, "%Y-%m-%d", tm); break;
      case 'g': qn_isoweek(tm, &iy, &iw); out_num(o, iy % 100, 2, '0'); break;
      case 'G': qn_isoweek(tm, &iy, &iw); out_num(o, iy, 1, '0'); break;
      case 'H': out_num(o, tm->tm_hour, 2, '0'); break;
      case 'I': out_num(o, hour12, 2, '0'); break;
      case 'j': out_num(o, tm->tm_yday + 1, 3, '0'); break;
      case 'm': out_num(o, tm->tm_mon + 1, 2, '0'); break;
      case 'M': out_num(o, tm->tm_min, 2, '0'); break;
      case 'n': out_str(o, "\n"); break;
      case 'p': out_str(o, tm->tm_hour < 12 ? "AM" : "PM"); break;
      case 'r': qn_ftime(o, "%I:%M:%S %p", tm); break;
      case 'R': qn_ftime(o, "%H:%M", tm); break;
      case 'S': out_num(o, tm->tm_sec, 2, '0'); break;
      case 't': out_str(o, "\t"); break;
      case 'T': qn_ftime(o, "%H:%M:%S", tm); break;
      case 'u': out_num(o, tm->tm_wday == 0 ? 7 : tm->tm_wday, 1, '0'); break;
      /* Days before the first Sunday are week 0: a 1 January on Saturday gives (0 + 7 - 6) / 7 =
         0, on Sunday 7 / 7 = 1. %W does the same with Monday. */
      case 'U': out_num(o, (tm->tm_yday + 7 - tm->tm_wday) / 7, 2, '0'); break;
      case 'V': qn_isoweek(tm, &iy, &iw); out_num(o, iw, 2, '0'); break;
      case 'w': out_num(o, tm->tm_wday, 1, '0'); break;
      case 'W': out_num(o, (tm->tm_yday + 7 - (tm->tm_wday + 6) % 7) / 7, 2, '0'); break;
      case 'x': qn_ftime(o, "%m/%d/%y", tm); break;
      case 'X': qn_ftime(o, "%H:%M:%S", tm); break;
      case 'y': out_num(o, (tm->tm_year + 1900) % 100, 2, '0'); break;
      case 'Y': out_num(o, tm->tm_year + 1900LL, 1, '0'); break;
      case 'z': {
        /* The sign flips because _timezone grows westwards: 18000 prints -0500 and -19800 prints
           +0530. */
        long off = -_timezone / 60;
        char b[8];
        snprintf(b, sizeof b, "%c%02ld%02ld", off < 0 ? '-' : '+', (off < 0 ? -off : off) / 60,
                 (off < 0 ? -off : off) % 60);
        out_str(o, b);
        break;
      }
      case 'Z': out_str(o, _tzname[0]); break;
      case '%': out_str(o, "%"); break;
      /* A format ending in '%' has to return here; the loop's ++fmt would otherwise step past the
         terminator. */
      case 0: return;
      default: {
        char b[3] = {'%', *fmt, 0};
        out_str(o, b);
        break;
      }
    }
  }
}

size_t strftime(char* s, size_t n, const char* fmt, const struct tm* tm) {
  if (!n) return 0;
  qn_out o = {s, n, 0, 0};
  qn_ftime(&o, fmt, tm);
  /* Output that does not fit yields an empty string and 0, the same answer as a format that
     produces no text. */
  if (o.over) {
    s[0] = 0;
    return 0;
  }
  s[o.k] = 0;
  return o.k;
}
