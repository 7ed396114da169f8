// Times and time spans: parts, arithmetic and formatting.
#include <gtest/gtest.h>

#include "appfw/time.h"

namespace {

TEST(TimeTest, PartsArithmeticAndFormats) {
  // The moment lies two seconds before a new year, so adding three seconds has to carry through
  // every part from the seconds to the year.
  CTime t(1999, 12, 31, 23, 59, 58);
  EXPECT_EQ(t.GetYear(), 1999);
  EXPECT_EQ(t.GetMonth(), 12);
  EXPECT_EQ(t.GetDay(), 31);
  EXPECT_EQ(t.GetHour(), 23);
  EXPECT_EQ(t.GetMinute(), 59);
  EXPECT_EQ(t.GetSecond(), 58);
  // Days count from 1 for Sunday, which makes Friday 6.
  EXPECT_EQ(t.GetDayOfWeek(), 6);  // a Friday
  // The span's arguments are days, hours, minutes and seconds: 23:59:58 plus 3 seconds is 00:00:01
  // on 1 January 2000.
  CTime later = t + CTimeSpan(0, 0, 0, 3);
  EXPECT_EQ(later.GetYear(), 2000);
  EXPECT_EQ(later.GetSecond(), 1);
  EXPECT_EQ((later - t).GetTotalSeconds(), 3);
  EXPECT_TRUE(later > t);
  EXPECT_STREQ(t.Format("%Y-%m-%d %H:%M:%S"), "1999-12-31 23:59:58");
  // %j is the day of the year; 1999 is not a leap year, so its last day is 365.
  EXPECT_STREQ(t.Format("%A %d %B %j"), "Friday 31 December 365");
  // The seconds since 1970 are UTC: formatting the same value in UTC differs by the zone only.
  CTime epoch((time_t)0);
  EXPECT_STREQ(epoch.FormatGmt("%Y-%m-%d %H:%M:%S"), "1970-01-01 00:00:00");
  SYSTEMTIME st;
  ASSERT_TRUE(t.GetAsSystemTime(st));
  // Converting to a SYSTEMTIME and back loses nothing, because the time holds whole seconds.
  EXPECT_EQ(CTime(st), t);
  // Midnight of the same day is subtracted, which leaves 82800 + 3540 + 58 = 86398 seconds
  // whatever the zone.
  EXPECT_EQ(CTime(st).GetTime() - CTime(1999, 12, 31, 0, 0, 0).GetTime(), 23 * 3600 + 59 * 60 + 58);
}

TEST(TimeTest, SpansFormatDaysHoursMinutesSeconds) {
  // %H, %M and %S print what remains after the larger units, in two digits, while %D is not
  // padded. A span of 25 hours is therefore "1/01".
  struct Case {
    CTimeSpan span;
    const char* format;
    const char* expect;
  } cases[] = {
      {CTimeSpan(2, 3, 4, 5), "%D days %H:%M:%S", "2 days 03:04:05"},
      {CTimeSpan(0, 0, 0, 59), "%S%%", "59%"},
      {CTimeSpan(0, 25, 0, 0), "%D/%H", "1/01"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.span.Format(c.format), c.expect);
  }
  CTimeSpan s(1, 2, 3, 4);
  EXPECT_EQ(s.GetDays(), 1);
  EXPECT_EQ(s.GetHours(), 2);
  // The totals include the larger units: one day and 2 hours are 26 hours, and with 3 minutes that
  // makes 1563 minutes.
  EXPECT_EQ(s.GetTotalHours(), 26);
  EXPECT_EQ(s.GetMinutes(), 3);
  EXPECT_EQ(s.GetTotalMinutes(), 26 * 60 + 3);
  EXPECT_EQ(s.GetSeconds(), 4);
}

TEST(TimeTest, CurrentTimeIsThePlatformsClock) {
  FILETIME ft;
  ::GetSystemTimeAsFileTime(&ft);
  CTime fromFile(ft);
  CTime now = CTime::GetCurrentTime();
  // The file time is read first, so the difference cannot be negative while the clock runs
  // forward. Up to 2 seconds are allowed for crossing a second boundary or a slow run.
  EXPECT_LE(now.GetTime() - fromFile.GetTime(), 2);
  EXPECT_GE(now.GetTime() - fromFile.GetTime(), 0);
}

}  // namespace
