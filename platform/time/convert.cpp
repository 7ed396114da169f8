// Conversions between FILETIME, SYSTEMTIME, local file time and packed DOS date and time.
//
// Local file time uses the process time zone's offset at the instant converted, so a summer time
// stamp converts with the summer offset whatever the date today. (The platform itself applies the
// offset in force now to every instant; ours keeps a file's local stamp stable through the year and
// makes results independent of when a test runs.)
#include <time.h>

#include "calendar.h"
#include "pfi/clock.h"

using pf::clock::FromU64;
using pf::clock::ToU64;

namespace {

constexpr ULONGLONG kMaxFileTime = 0x7FFFFFFFFFFFFFFFULL;
constexpr long long kUnixEpochSeconds = 11644473600LL;

BOOL Invalid() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// Adds `seconds` to a FILETIME value; false when the result leaves the valid range.
bool Shift(ULONGLONG v, long long seconds, ULONGLONG& out) {
  const long long delta = seconds * (long long)pf::clock::kFileTimePerSecond;
  if (delta < 0 && ULONGLONG(-delta) > v) return false;
  out = v + ULONGLONG(delta);
  return out <= kMaxFileTime;
}

}  // namespace

PF_BEGIN_C

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime) {
  ULONGLONG v;
  if (!lpSystemTime || !lpFileTime || !pf::cal::FieldsToFileTime(*lpSystemTime, v)) return Invalid();
  *lpFileTime = FromU64(v);
  return TRUE;
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime) {
  SYSTEMTIME st;
  if (!lpFileTime || !lpSystemTime || !pf::cal::FileTimeToFields(ToU64(*lpFileTime), st)) return Invalid();
  *lpSystemTime = st;
  return TRUE;
}

BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime) {
  if (!lpFileTime || !lpLocalFileTime) return Invalid();
  const ULONGLONG utc = ToU64(*lpFileTime);
  if (utc > kMaxFileTime) return Invalid();
  tzset();  // follow TZ as it is now
  const long long secs = (long long)(utc / pf::clock::kFileTimePerSecond) - kUnixEpochSeconds;
  ULONGLONG local;
  if (!Shift(utc, pf::cal::OffsetAtUtc(secs), local)) return Invalid();
  *lpLocalFileTime = FromU64(local);
  return TRUE;
}

BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime) {
  if (!lpLocalFileTime || !lpFileTime) return Invalid();
  const ULONGLONG local = ToU64(*lpLocalFileTime);
  if (local > kMaxFileTime) return Invalid();
  tzset();
  const long long secs = (long long)(local / pf::clock::kFileTimePerSecond) - kUnixEpochSeconds;
  ULONGLONG utc;
  if (!Shift(local, pf::cal::LocalToUtc(secs) - secs, utc)) return Invalid();
  *lpFileTime = FromU64(utc);
  return TRUE;
}

// DOS date: year - 1980 in bits 9-15, month in 5-8, day in 0-4. DOS time: hours in 11-15, minutes in
// 5-10, seconds / 2 in 0-4. So 1980-01-01 to 2107-12-31, to the even second (odd seconds round down).
BOOL WINAPI FileTimeToDosDateTime(const FILETIME* lpFileTime, LPWORD lpFatDate, LPWORD lpFatTime) {
  SYSTEMTIME st;
  if (!lpFileTime || !lpFatDate || !lpFatTime || !pf::cal::FileTimeToFields(ToU64(*lpFileTime), st) ||
      st.wYear < 1980 || st.wYear > 2107)
    return Invalid();
  *lpFatDate = WORD(((st.wYear - 1980) << 9) | (st.wMonth << 5) | st.wDay);
  *lpFatTime = WORD((st.wHour << 11) | (st.wMinute << 5) | (st.wSecond / 2));
  return TRUE;
}

BOOL WINAPI DosDateTimeToFileTime(WORD wFatDate, WORD wFatTime, LPFILETIME lpFileTime) {
  if (!lpFileTime) return Invalid();
  SYSTEMTIME st{};
  st.wYear = WORD(1980 + (wFatDate >> 9));
  st.wMonth = WORD((wFatDate >> 5) & 0x0F);
  st.wDay = WORD(wFatDate & 0x1F);
  st.wHour = WORD(wFatTime >> 11);
  st.wMinute = WORD((wFatTime >> 5) & 0x3F);
  st.wSecond = WORD((wFatTime & 0x1F) * 2);
  ULONGLONG v;
  if (!pf::cal::FieldsToFileTime(st, v)) return Invalid();  // month 0 or 13, day 30 February, 24:00 ...
  *lpFileTime = FromU64(v);
  return TRUE;
}

LONG WINAPI CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2) {
  if (!lpFileTime1 || !lpFileTime2) {  // no failure value exists; nothing is "before" a missing time
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const ULONGLONG a = ToU64(*lpFileTime1), b = ToU64(*lpFileTime2);
  return a < b ? -1 : a > b ? 1 : 0;
}

PF_END_C
