// FILETIME values (100-nanosecond units since 1601-01-01 UTC) and host times, in one place.
#pragma once

#include <windows.h>
#include <time.h>

namespace pf {

constexpr ULONGLONG kFileTimePerSecond = 10'000'000ULL;
constexpr long long kUnixEpochSeconds = 11644473600LL;  // from 1601-01-01 to 1970-01-01
constexpr ULONGLONG kUnixEpochFileTime = ULONGLONG(kUnixEpochSeconds) * kFileTimePerSecond;

inline ULONGLONG FileTimeValue(const FILETIME& ft) { return (ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

inline FILETIME MakeFileTime(ULONGLONG v) {
  FILETIME ft;
  ft.dwLowDateTime = DWORD(v);
  ft.dwHighDateTime = DWORD(v >> 32);
  return ft;
}

// False when the host time lies before 1601 or past what a FILETIME holds.
inline bool FileTimeFromTimespec(const timespec& ts, FILETIME& out) {
  if (ts.tv_sec < -kUnixEpochSeconds || ts.tv_nsec < 0 || ts.tv_nsec >= 1'000'000'000L) return false;
  const ULONGLONG secs = ULONGLONG(ts.tv_sec + kUnixEpochSeconds);
  if (secs > 0x7FFFFFFFFFFFFFFFULL / kFileTimePerSecond) return false;
  out = MakeFileTime(secs * kFileTimePerSecond + ULONGLONG(ts.tv_nsec) / 100);
  return true;
}

inline bool TimespecFromFileTime(const FILETIME& ft, timespec& out) {
  const ULONGLONG v = FileTimeValue(ft);
  out.tv_sec = time_t((long long)(v / kFileTimePerSecond) - kUnixEpochSeconds);
  out.tv_nsec = long(v % kFileTimePerSecond) * 100;
  return true;
}

// The host's real time now (not the test clock).
inline ULONGLONG HostNowFileTime() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  FILETIME ft;
  return FileTimeFromTimespec(ts, ft) ? FileTimeValue(ft) : 0;
}

}  // namespace pf
