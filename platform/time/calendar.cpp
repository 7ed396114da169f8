// Calendar arithmetic over day numbers (proleptic Gregorian, 400-year eras) and time-zone offsets
// through the C library, which reads TZ.
#include "calendar.h"

#include <time.h>

namespace pf::cal {

namespace {

constexpr long long kSecondsPerDay = 86400;
constexpr ULONGLONG kTicksPerSecond = 10'000'000ULL;
constexpr ULONGLONG kMaxFileTime = 0x7FFFFFFFFFFFFFFFULL;

// Days since 1970-01-01 of a calendar date.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // previous year.
  y -= m <= 2;
  // Rounds towards minus infinity, so year -1 falls in era -1 with yoe 399.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Check: 1970-01-01 becomes year 1969, era 4, yoe 369, doy 306, doe 135080; 584388 + 135080 -
  // 719468 = 0.
  return era * 146097 + (long long)doe - 719468;
}

void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  // The divisions take out leap days before dividing by 365. The last term matters on an era's
  // final day: doe 146096 gives 145999 / 365 = 399, not 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = (long long)yoe + era * 400 + (m <= 2);
}

const long long kDays1601 = DaysFromCivil(1601, 1, 1);  // negative: before the Unix epoch

}  // namespace

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return kDays[month - 1];
}

// Ignores wDayOfWeek and leaves out untouched on failure. The year limit keeps the result within
// kMaxFileTime.
bool FieldsToFileTime(const SYSTEMTIME& st, ULONGLONG& out) {
  if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
      st.wDay > DaysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 ||
      st.wMilliseconds > 999)
    return false;
  const long long days = DaysFromCivil(st.wYear, st.wMonth, st.wDay) - kDays1601;
  const long long secs = days * kSecondsPerDay + st.wHour * 3600LL + st.wMinute * 60LL + st.wSecond;
  out = ULONGLONG(secs) * kTicksPerSecond + ULONGLONG(st.wMilliseconds) * 10000ULL;
  return true;
}

bool FileTimeToFields(ULONGLONG ft, SYSTEMTIME& out) {
  if (ft > kMaxFileTime) return false;
  const ULONGLONG secs = ft / kTicksPerSecond;
  const long long days = (long long)(secs / kSecondsPerDay);
  const unsigned rem = unsigned(secs % kSecondsPerDay);
  long long y;
  unsigned m, d;
  CivilFromDays(days + kDays1601, y, m, d);
  out.wYear = WORD(y);
  out.wMonth = WORD(m);
  out.wDay = WORD(d);
  out.wDayOfWeek = WORD((days + 1) % 7);  // 1601-01-01 was a Monday
  out.wHour = WORD(rem / 3600);
  out.wMinute = WORD(rem / 60 % 60);
  out.wSecond = WORD(rem % 60);
  // Ticks below a millisecond are dropped, so converting back with FieldsToFileTime can give a
  // smaller value.
  out.wMilliseconds = WORD(ft / 10000 % 1000);
  return true;
}

long OffsetAtUtc(long long unixSeconds) {
  time_t t = time_t(unixSeconds);
  struct tm tm;
  if (!localtime_r(&t, &tm)) return 0;
  return tm.tm_gmtoff;
}

// Takes wall-clock seconds counted as if they were UTC. An offset is accepted only if it is in
// force at the instant it produces.
long long LocalToUtc(long long localSeconds) {
  // The offsets a day either side are the two that can apply (changes are months apart).
  const long before = OffsetAtUtc(localSeconds - 86400);
  const long after = OffsetAtUtc(localSeconds + 86400);
  if (OffsetAtUtc(localSeconds - before) == before) return localSeconds - before;  // also wins an overlap
  if (OffsetAtUtc(localSeconds - after) == after) return localSeconds - after;
  // If the offset goes from 3600 to 7200 at T, wall time T+5400 never occurs; this returns T+1800,
  // which displays as T+9000, an hour later.
  return localSeconds - before;  // a wall time skipped by the change
}

}  // namespace pf::cal
