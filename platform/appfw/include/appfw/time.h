// CTime: a moment as seconds since 1 January 1970 UTC; CTimeSpan: a signed number of seconds.
// Broken-down values (year, hour, ...) are local time, in the platform's time zone; the current time
// is the platform's clock (a test clock where one is set).
#pragma once

#include <time.h>

#include "appfw/config.h"
#include "appfw/string.h"

class CArchive;

class APPFW_API CTimeSpan {
public:
  CTimeSpan() : m_timeSpan(0) {}
  CTimeSpan(time_t time) : m_timeSpan(time) {}
  CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs)
      : m_timeSpan(nSecs + 60 * ((time_t)nMins + 60 * ((time_t)nHours + 24 * (time_t)lDays))) {}

  LONG GetDays() const { return (LONG)(m_timeSpan / (24 * 3600)); }
  LONG GetTotalHours() const { return (LONG)(m_timeSpan / 3600); }
  int GetHours() const { return (int)(GetTotalHours() - GetDays() * 24); }
  LONG GetTotalMinutes() const { return (LONG)(m_timeSpan / 60); }
  int GetMinutes() const { return (int)(GetTotalMinutes() - GetTotalHours() * 60); }
  LONG GetTotalSeconds() const { return (LONG)m_timeSpan; }
  int GetSeconds() const { return (int)(m_timeSpan - (time_t)GetTotalMinutes() * 60); }
  time_t GetTimeSpan() const { return m_timeSpan; }

  CTimeSpan operator-(CTimeSpan timeSpan) const { return CTimeSpan(m_timeSpan - timeSpan.m_timeSpan); }
  CTimeSpan operator+(CTimeSpan timeSpan) const { return CTimeSpan(m_timeSpan + timeSpan.m_timeSpan); }
  const CTimeSpan& operator+=(CTimeSpan timeSpan) { m_timeSpan += timeSpan.m_timeSpan; return *this; }
  const CTimeSpan& operator-=(CTimeSpan timeSpan) { m_timeSpan -= timeSpan.m_timeSpan; return *this; }
  BOOL operator==(CTimeSpan t) const { return m_timeSpan == t.m_timeSpan; }
  BOOL operator!=(CTimeSpan t) const { return m_timeSpan != t.m_timeSpan; }
  BOOL operator<(CTimeSpan t) const { return m_timeSpan < t.m_timeSpan; }
  BOOL operator>(CTimeSpan t) const { return m_timeSpan > t.m_timeSpan; }
  BOOL operator<=(CTimeSpan t) const { return m_timeSpan <= t.m_timeSpan; }
  BOOL operator>=(CTimeSpan t) const { return m_timeSpan >= t.m_timeSpan; }

  // %D days, %H hours (0-23), %M minutes, %S seconds, %% a percent sign.
  CString Format(LPCTSTR pFormat) const;

private:
  time_t m_timeSpan;
};

class APPFW_API CTime {
public:
  static CTime PASCAL GetCurrentTime();

  CTime() : m_time(0) {}
  CTime(time_t time) : m_time(time) {}
  // Local time; nDST is accepted for compatibility (the platform's time zone decides).
  CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);
  CTime(WORD wDosDate, WORD wDosTime, int nDST = -1);
  CTime(const SYSTEMTIME& sysTime, int nDST = -1);
  CTime(const FILETIME& fileTime, int nDST = -1);

  time_t GetTime() const { return m_time; }
  int GetYear() const;
  int GetMonth() const;      // 1 = January
  int GetDay() const;        // 1-31
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;  // 1 = Sunday
  // The broken-down time, local or UTC, in the caller's record.
  struct tm* GetLocalTm(struct tm* ptm) const;
  struct tm* GetGmtTm(struct tm* ptm) const;
  BOOL GetAsSystemTime(SYSTEMTIME& timeDest) const;

  CTimeSpan operator-(CTime time) const { return CTimeSpan(m_time - time.m_time); }
  CTime operator-(CTimeSpan timeSpan) const { return CTime(m_time - timeSpan.GetTimeSpan()); }
  CTime operator+(CTimeSpan timeSpan) const { return CTime(m_time + timeSpan.GetTimeSpan()); }
  const CTime& operator+=(CTimeSpan timeSpan) { m_time += timeSpan.GetTimeSpan(); return *this; }
  const CTime& operator-=(CTimeSpan timeSpan) { m_time -= timeSpan.GetTimeSpan(); return *this; }
  BOOL operator==(CTime time) const { return m_time == time.m_time; }
  BOOL operator!=(CTime time) const { return m_time != time.m_time; }
  BOOL operator<(CTime time) const { return m_time < time.m_time; }
  BOOL operator>(CTime time) const { return m_time > time.m_time; }
  BOOL operator<=(CTime time) const { return m_time <= time.m_time; }
  BOOL operator>=(CTime time) const { return m_time >= time.m_time; }

  // The C library's strftime forms (%Y, %m, %d, %H, %M, %S, %a, %b, %c, %x, ...), local time or UTC.
  CString Format(LPCTSTR pFormat) const;
  CString FormatGmt(LPCTSTR pFormat) const;

private:
  time_t m_time;
};

// In archives: the seconds as a 32-bit value (as the class library's files hold them).
APPFW_API CArchive& operator<<(CArchive& ar, CTime time);
APPFW_API CArchive& operator>>(CArchive& ar, CTime& rtime);
APPFW_API CArchive& operator<<(CArchive& ar, CTimeSpan timeSpan);
APPFW_API CArchive& operator>>(CArchive& ar, CTimeSpan& rtimeSpan);
