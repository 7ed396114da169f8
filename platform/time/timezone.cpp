// GetTimeZoneInformation over the C library's view of TZ: the biases and the yearly change rules are
// found by looking at the offsets through the current year, so they hold for POSIX rule strings
// ("EST5EDT,M3.2.0,M11.1.0") and for the zone database alike.
#include <time.h>

#include <string.h>

#include "calendar.h"
#include "pfi/clock.h"

namespace {

struct Change {
  long long at = 0;  // the first UTC second (Unix) of the new offset
  long fromOffset = 0;
  bool toDaylight = false;
  bool found = false;
};

struct LocalState {
  long offset;
  bool daylight;
};

LocalState StateAt(long long unixSeconds) {
  time_t t = time_t(unixSeconds);
  struct tm tm;
  if (!localtime_r(&t, &tm)) return {0, false};
  return {tm.tm_gmtoff, tm.tm_isdst > 0};
}

// The change rule as the platform writes it: wYear 0, month, weekday, week of the month (5 = the
// last such weekday) and the local wall time, in the time before the change, at which it happens.
SYSTEMTIME RuleOf(const Change& c) {
  time_t wall = time_t(c.at + c.fromOffset);
  struct tm tm;
  gmtime_r(&wall, &tm);
  SYSTEMTIME st{};
  st.wMonth = WORD(tm.tm_mon + 1);
  st.wDayOfWeek = WORD(tm.tm_wday);
  const int day = tm.tm_mday;
  st.wDay = WORD(day + 7 > pf::cal::DaysInMonth(tm.tm_year + 1900, tm.tm_mon + 1) ? 5 : (day - 1) / 7 + 1);
  st.wHour = WORD(tm.tm_hour);
  st.wMinute = WORD(tm.tm_min);
  st.wSecond = WORD(tm.tm_sec);
  return st;
}

void Widen(const char* name, WCHAR (&out)[32]) {
  size_t i = 0;
  for (; name && name[i] && i < 31; ++i) out[i] = WCHAR(static_cast<unsigned char>(name[i]));
  out[i] = 0;
}

}  // namespace

PF_BEGIN_C

DWORD WINAPI GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation) {
  if (!lpTimeZoneInformation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return TIME_ZONE_ID_INVALID;
  }
  tzset();
  const long long now =
      (long long)(pf::clock::NowFileTime() / pf::clock::kFileTimePerSecond) - 11644473600LL;
  const LocalState current = StateAt(now);

  // Walk the current (local) year in six-hour steps and pin each change to the second.
  time_t nowT = time_t(now);
  struct tm tm;
  localtime_r(&nowT, &tm);
  struct tm jan1 {};
  jan1.tm_year = tm.tm_year;
  jan1.tm_mday = 1;
  const long long yearStart = (long long)timegm(&jan1) - 86400;
  jan1.tm_year += 1;
  const long long yearEnd = (long long)timegm(&jan1) + 86400;

  Change toDaylight, toStandard;
  long standardOffset = current.daylight ? 0 : current.offset;
  long daylightOffset = current.daylight ? current.offset : 0;
  bool sawStandard = !current.daylight, sawDaylight = current.daylight;
  constexpr long long kStep = 6 * 3600;
  LocalState prev = StateAt(yearStart);
  for (long long t = yearStart + kStep; t <= yearEnd; t += kStep) {
    LocalState here = StateAt(t);
    if (here.daylight) {
      daylightOffset = here.offset;
      sawDaylight = true;
    } else {
      standardOffset = here.offset;
      sawStandard = true;
    }
    if (here.daylight != prev.daylight) {
      long long lo = t - kStep, hi = t;  // prev at lo, here at hi
      while (hi - lo > 1) {
        long long mid = lo + (hi - lo) / 2;
        if (StateAt(mid).daylight == prev.daylight) lo = mid;
        else hi = mid;
      }
      Change& c = here.daylight ? toDaylight : toStandard;
      if (!c.found) c = Change{hi, prev.offset, here.daylight, true};
    }
    prev = here;
  }

  TIME_ZONE_INFORMATION tzi;
  memset(&tzi, 0, sizeof tzi);
  Widen(tzname[0], tzi.StandardName);
  Widen(tzname[1], tzi.DaylightName);
  const bool hasDaylight = toDaylight.found && toStandard.found && sawStandard && sawDaylight;
  if (!hasDaylight) {
    tzi.Bias = -current.offset / 60;
    *lpTimeZoneInformation = tzi;
    return TIME_ZONE_ID_UNKNOWN;
  }
  tzi.Bias = -standardOffset / 60;
  tzi.StandardBias = 0;
  tzi.DaylightBias = -(daylightOffset - standardOffset) / 60;
  tzi.StandardDate = RuleOf(toStandard);
  tzi.DaylightDate = RuleOf(toDaylight);
  *lpTimeZoneInformation = tzi;
  return current.daylight ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

PF_END_C
