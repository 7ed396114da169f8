// Time: tick counts, system and local time, file-time conversions, performance counters.
//
// Local time follows the process time zone (TZ, as the C library reads it). Every clock here can be
// driven by tests: see the layer-internal header pfi/clock.h of the time library.
#pragma once

#include "pf/types.h"


#define TIME_ZONE_ID_UNKNOWN 0
#define TIME_ZONE_ID_STANDARD 1
#define TIME_ZONE_ID_DAYLIGHT 2
#define TIME_ZONE_ID_INVALID ((DWORD)0xFFFFFFFF)

typedef struct _TIME_ZONE_INFORMATION {
  LONG Bias;  // minutes: UTC = local time + Bias
  WCHAR StandardName[32];
  SYSTEMTIME StandardDate;  // wYear 0: month, weekday, week (5 = last) and local time of the change
  LONG StandardBias;
  WCHAR DaylightName[32];
  SYSTEMTIME DaylightDate;
  LONG DaylightBias;
} TIME_ZONE_INFORMATION, *PTIME_ZONE_INFORMATION, *LPTIME_ZONE_INFORMATION;

#define TIMERR_NOERROR 0

PF_BEGIN_C

PFAPI DWORD WINAPI GetTickCount(void);
PFAPI ULONGLONG WINAPI GetTickCount64(void);
PFAPI DWORD WINAPI timeGetTime(void);
PFAPI BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
PFAPI BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);

PFAPI void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime);
PFAPI void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime);
PFAPI void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);
PFAPI BOOL WINAPI SetSystemTime(const SYSTEMTIME* lpSystemTime);
PFAPI BOOL WINAPI SetLocalTime(const SYSTEMTIME* lpSystemTime);

PFAPI BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
PFAPI BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
PFAPI BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime);
PFAPI BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime);
PFAPI BOOL WINAPI FileTimeToDosDateTime(const FILETIME* lpFileTime, LPWORD lpFatDate, LPWORD lpFatTime);
PFAPI BOOL WINAPI DosDateTimeToFileTime(WORD wFatDate, WORD wFatTime, LPFILETIME lpFileTime);
PFAPI LONG WINAPI CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2);
PFAPI DWORD WINAPI GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation);

PF_END_C
