/* Time: calendar time in seconds since 1970 (64-bit), processor time in milliseconds. */
#ifndef _QN_TIME_H
#define _QN_TIME_H
#include <_qncrt.h>
#include <stddef.h>
/* Declares clock and calendar calls with C linkage. */
_QN_BEGIN
typedef long long time_t;
/* A 32-bit count of milliseconds, which passes its maximum after about 24.8 days. */
typedef long clock_t;
#define CLOCKS_PER_SEC 1000
#define CLK_TCK CLOCKS_PER_SEC
struct tm {
  /* Months count from 0 and years from 1900: 1 March 2024 has tm_mon 2, tm_mday 1 and tm_year 124. */
  int tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year, tm_wday, tm_yday, tm_isdst;
};
time_t time(time_t* t);
clock_t clock(void);
double difftime(time_t a, time_t b);
time_t mktime(struct tm* tm);
struct tm* gmtime(const time_t* t);
struct tm* localtime(const time_t* t);
char* asctime(const struct tm* tm);
char* ctime(const time_t* t);
size_t strftime(char* s, size_t n, const char* fmt, const struct tm* tm);
void _tzset(void);
extern long _timezone;
extern int _daylight;
extern char* _tzname[2];
#define tzset _tzset
_QN_END
#endif
