// CTime and CTimeSpan on the platform's clock and time zone.
#include "appfw/time.h"

#include <stdio.h>

#include "appfw/archive.h"

namespace {
// 100-nanosecond intervals between 1601 and 1970.
const ULONGLONG kTimeEpochDelta = 116444736000000000ULL;

time_t TimeFromFileTime(const FILETIME& ft) {
  // A FILETIME keeps its 64 bits in two halves, which are joined here before any arithmetic.
  ULONGLONG v = ((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
  // The difference becomes signed before the division, so a moment before 1970 wraps in unsigned
  // arithmetic and comes out negative: one second before 1970 gives -10000000 and then -1. The
  // division drops the fraction of a second, rounding toward zero.
  return (time_t)((LONGLONG)(v - kTimeEpochDelta) / 10000000LL);
}

FILETIME TimeToFileTime(time_t t) {
  // Reverses TimeFromFileTime. A t of 1 gives 116444736010000000, and a negative t works through
  // the same unsigned wrap.
  ULONGLONG v = (ULONGLONG)((LONGLONG)t * 10000000LL) + kTimeEpochDelta;
  FILETIME ft;
  ft.dwLowDateTime = (DWORD)v;
  ft.dwHighDateTime = (DWORD)(v >> 32);
  return ft;
}

// Local broken-down time through the platform's time zone.
bool TimeLocalParts(time_t t, SYSTEMTIME& st) {
  FILETIME utc = TimeToFileTime(t);
  FILETIME local;
  // The second call is skipped when the first fails, and st is then left as the caller passed it.
  return ::FileTimeToLocalFileTime(&utc, &local) && ::FileTimeToSystemTime(&local, &st);
}

bool TimeUtcParts(time_t t, SYSTEMTIME& st) {
  FILETIME utc = TimeToFileTime(t);
  return ::FileTimeToSystemTime(&utc, &st);
}

time_t TimeFromLocalParts(const SYSTEMTIME& st) {
  FILETIME local;
  FILETIME utc;
  // SystemTimeToFileTime rejects fields out of range, so month 13 ends as -1 and does not roll
  // over into the next year.
  if (!::SystemTimeToFileTime(&st, &local) || !::LocalFileTimeToFileTime(&local, &utc)) {
    return (time_t)-1;
  }
  return TimeFromFileTime(utc);
}

struct tm TimeTmFromParts(const SYSTEMTIME& st, time_t t, bool local) {
  struct tm r = {};
  // struct tm counts years from 1900 and months from 0: March 2024 is stored as 124 and 2.
  r.tm_year = st.wYear - 1900;
  r.tm_mon = st.wMonth - 1;
  r.tm_mday = st.wDay;
  r.tm_hour = st.wHour;
  r.tm_min = st.wMinute;
  r.tm_sec = st.wSecond;
  r.tm_wday = st.wDayOfWeek;
  // Day of the year: days since 1 January of the same year.
  SYSTEMTIME jan1 = st;
  jan1.wMonth = 1;
  jan1.wDay = 1;
  jan1.wHour = jan1.wMinute = jan1.wSecond = jan1.wMilliseconds = 0;
  FILETIME a, b;
  // With both times set to midnight the difference is a whole number of days, so 1 February gives
  // 31. If a conversion fails, tm_yday keeps its 0.
  SYSTEMTIME day = st;
  day.wHour = day.wMinute = day.wSecond = day.wMilliseconds = 0;
  if (::SystemTimeToFileTime(&jan1, &a) && ::SystemTimeToFileTime(&day, &b)) {
    ULONGLONG va = ((ULONGLONG)a.dwHighDateTime << 32) | a.dwLowDateTime;
    ULONGLONG vb = ((ULONGLONG)b.dwHighDateTime << 32) | b.dwLowDateTime;
    r.tm_yday = (int)((vb - va) / (10000000ULL * 86400ULL));
  }
  // -1 tells the C library that daylight saving is undetermined for local time; UTC has none.
  r.tm_isdst = local ? -1 : 0;
  (void)t;
  return r;
}

CString TimeFormatTm(const struct tm& tmv, LPCTSTR pFormat) {
  if (pFormat == nullptr || *pFormat == '\0') {
    return CString();
  }
  char buf[512];
  // strftime returns 0 when the text and its terminator do not fit in buf, so an overlong result
  // comes back empty, not cut short.
  size_t n = strftime(buf, sizeof buf, pFormat, &tmv);
  return CString(buf, (int)n);
}
}  // namespace

CString CTimeSpan::Format(LPCTSTR pFormat) const {
  CString out;
  for (LPCTSTR p = pFormat; p != nullptr && *p != '\0'; ++p) {
    // A single % at the very end has no code letter after it and is copied like ordinary text.
    if (*p != '%' || p[1] == '\0') {
      out += *p;
      continue;
    }
    char piece[32];
    switch (*++p) {
      case 'D':
        snprintf(piece, sizeof piece, "%ld", (long)GetDays());
        out += piece;
        break;
      case 'H':
        snprintf(piece, sizeof piece, "%02d", GetHours());
        out += piece;
        break;
      case 'M':
        snprintf(piece, sizeof piece, "%02d", GetMinutes());
        out += piece;
        break;
      case 'S':
        snprintf(piece, sizeof piece, "%02d", GetSeconds());
        out += piece;
        break;
      case '%':
        out += '%';
        break;
      default:
        // An unknown code keeps its percent sign, so "%X" appears in the result as "%X".
        out += '%';
        out += *p;
        break;
    }
  }
  return out;
}

CTime PASCAL CTime::GetCurrentTime() {
  FILETIME ft;
  ::GetSystemTimeAsFileTime(&ft);
  return CTime(TimeFromFileTime(ft));
}

// The fields are taken as local time. The last argument is unnamed and has no effect.
CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int) {
  SYSTEMTIME st = {};
  st.wYear = (WORD)nYear;
  st.wMonth = (WORD)nMonth;
  st.wDay = (WORD)nDay;
  st.wHour = (WORD)nHour;
  st.wMinute = (WORD)nMin;
  st.wSecond = (WORD)nSec;
  m_time = TimeFromLocalParts(st);
}

// The DOS pair is read as local time, and a failure of either conversion gives -1.
CTime::CTime(WORD wDosDate, WORD wDosTime, int) {
  FILETIME local;
  FILETIME utc;
  if (::DosDateTimeToFileTime(wDosDate, wDosTime, &local) && ::LocalFileTimeToFileTime(&local, &utc)) {
    m_time = TimeFromFileTime(utc);
  } else {
    m_time = (time_t)-1;
  }
}

CTime::CTime(const SYSTEMTIME& sysTime, int) {
  // Years below 1900 give time 0, unlike the -1 of a failed conversion, so a caller that looks for
  // bad input has to consider both.
  if (sysTime.wYear < 1900) {
    m_time = 0;
    return;
  }
  SYSTEMTIME st = sysTime;
  // TimeFromFileTime rounds toward zero, which would move a time before 1970 up by a second: half
  // a second before the epoch would become 0. Without milliseconds it stays at -1.
  st.wMilliseconds = 0;
  m_time = TimeFromLocalParts(st);
}

CTime::CTime(const FILETIME& fileTime, int) {
  // A file time is UTC already.
  m_time = TimeFromFileTime(fileTime);
}

int CTime::GetYear() const {
  // st starts zeroed because the result of TimeLocalParts is not tested; if the step to local time
  // fails, the year is 0. The getters below work the same way.
  SYSTEMTIME st = {};
  TimeLocalParts(m_time, st);
  return st.wYear;
}
int CTime::GetMonth() const {
  SYSTEMTIME st = {};
  TimeLocalParts(m_time, st);
  return st.wMonth;
}
int CTime::GetDay() const {
  SYSTEMTIME st = {};
  TimeLocalParts(m_time, st);
  return st.wDay;
}
int CTime::GetHour() const {
  SYSTEMTIME st = {};
  TimeLocalParts(m_time, st);
  return st.wHour;
}
int CTime::GetMinute() const {
  SYSTEMTIME st = {};
  TimeLocalParts(m_time, st);
  return st.wMinute;
}
int CTime::GetSecond() const {
  SYSTEMTIME st = {};
  TimeLocalParts(m_time, st);
  return st.wSecond;
}
int CTime::GetDayOfWeek() const {
  SYSTEMTIME st = {};
  TimeLocalParts(m_time, st);
  // SYSTEMTIME counts from Sunday as 0; callers get Sunday as 1 and Saturday as 7.
  return st.wDayOfWeek + 1;
}

struct tm* CTime::GetLocalTm(struct tm* ptm) const {
  SYSTEMTIME st = {};
  // The result lives in the caller's own struct, so nullptr means either a null argument or a
  // failed conversion.
  if (ptm == nullptr || !TimeLocalParts(m_time, st)) return nullptr;
  *ptm = TimeTmFromParts(st, m_time, true);
  return ptm;
}

struct tm* CTime::GetGmtTm(struct tm* ptm) const {
  SYSTEMTIME st = {};
  if (ptm == nullptr || !TimeUtcParts(m_time, st)) return nullptr;
  *ptm = TimeTmFromParts(st, m_time, false);
  return ptm;
}

BOOL CTime::GetAsSystemTime(SYSTEMTIME& timeDest) const { return TimeLocalParts(m_time, timeDest); }

CString CTime::Format(LPCTSTR pFormat) const {
  struct tm t;
  if (GetLocalTm(&t) == nullptr) return CString();
  return TimeFormatTm(t, pFormat);
}

CString CTime::FormatGmt(LPCTSTR pFormat) const {
  struct tm t;
  if (GetGmtTm(&t) == nullptr) return CString();
  return TimeFormatTm(t, pFormat);
}

// The archive holds an unsigned 32-bit count of seconds whatever the width of time_t, and the
// reader below must take the same DWORD.
CArchive& operator<<(CArchive& ar, CTime time) { return ar << (DWORD)time.GetTime(); }

CArchive& operator>>(CArchive& ar, CTime& rtime) {
  DWORD t;
  ar >> t;
  rtime = CTime((time_t)t);
  return ar;
}

// A span may be negative, so it is stored as a signed LONG and read back as one to keep the sign.
CArchive& operator<<(CArchive& ar, CTimeSpan timeSpan) { return ar << (LONG)timeSpan.GetTimeSpan(); }

CArchive& operator>>(CArchive& ar, CTimeSpan& rtimeSpan) {
  LONG t;
  ar >> t;
  rtimeSpan = CTimeSpan((time_t)t);
  return ar;
}
