// Local time through the process time zone (TZ set by each test) and GetTimeZoneInformation.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>
#include <windows.h>

#include <string>

#include "pfi/clock.h"
#include "time_testutil.h"

namespace {

using pf::clock::FromU64;
using pf::clock::ToU64;

using pftest::St;

// Checks UTC to local conversions and back, the zone description and the virtual clock's local
// time, each under a TZ string whose results are known. A test calls Zone first, then passes a
// SYSTEMTIME through FILETIME and compares the answer as text, so a mismatch prints as a readable
// date. TZ, the C library's zone data and the clock belong to the whole process, so the fixture
// saves the old TZ before a test and afterwards restores it and the real clock.
std::string Text(const SYSTEMTIME& st) {
  char buf[64];
  snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
           st.wSecond);
  return buf;
}

// Keeps the low byte of each character, which is enough for ASCII zone names such as "EST". The
// input must end in a null.
std::string Narrow(const WCHAR* w) {
  std::string s;
  while (*w) s += char(*w++);
  return s;
}

// Sets TZ for one test and puts the old value back.
class TimeZoneTest : public testing::Test {
 protected:
  // An unset TZ and an empty one mean different things, so hadTz_ records which it was. The value
  // is copied because a later setenv may invalidate the pointer getenv gave.
  void SetUp() override {
    const char* old = getenv("TZ");
    hadTz_ = old != nullptr;
    if (old) oldTz_ = old;
  }
  void TearDown() override {
    if (hadTz_) setenv("TZ", oldTz_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
    // Runs also after a failed ASSERT, so a virtual clock does not leak into the next test.
    pf::clock::UseReal();
  }
  // Changing the variable alone may leave the C library on its old rules; tzset makes it read TZ
  // again. POSIX offsets count westwards: EST5 is UTC-5, JST-9 is UTC+9.
  static void Zone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  static std::string ToLocal(const SYSTEMTIME& utc) {
    FILETIME u, l;
    SystemTimeToFileTime(&utc, &u);
    // No expected date equals this word, so a refused conversion shows up as an ordinary mismatch.
    if (!FileTimeToLocalFileTime(&u, &l)) return "failed";
    SYSTEMTIME st;
    FileTimeToSystemTime(&l, &st);
    return Text(st);
  }
  static std::string ToUtc(const SYSTEMTIME& local) {
    FILETIME l, u;
    SystemTimeToFileTime(&local, &l);
    if (!LocalFileTimeToFileTime(&l, &u)) return "failed";
    SYSTEMTIME st;
    FileTimeToSystemTime(&u, &st);
    return Text(st);
  }

 private:
  bool hadTz_ = false;
  std::string oldTz_;
};

// The offset must come from the date being converted, not from today. In spring 2021 the clocks
// change at 07:00 UTC: 06:59:59 less five hours is 01:59:59, and one second later 07:00 less four
// hours is 03:00. In autumn they change at 06:00 UTC, so local time runs from 01:59:59 back to
// 01:00:00.
TEST_F(TimeZoneTest, LocalFileTimeUsesTheOffsetAtThatInstant) {
  struct Case {
    const char* tz;
    SYSTEMTIME utc;
    const char* local;
  };
  const Case cases[] = {
      {"EST5EDT,M3.2.0,M11.1.0", St(2021, 1, 15, 12), "2021-01-15 07:00:00"},
      {"EST5EDT,M3.2.0,M11.1.0", St(2021, 7, 15, 12), "2021-07-15 08:00:00"},
      {"EST5EDT,M3.2.0,M11.1.0", St(2021, 3, 14, 6, 59, 59), "2021-03-14 01:59:59"},  // last standard second
      {"EST5EDT,M3.2.0,M11.1.0", St(2021, 3, 14, 7), "2021-03-14 03:00:00"},
      {"EST5EDT,M3.2.0,M11.1.0", St(2021, 11, 7, 5, 59, 59), "2021-11-07 01:59:59"},
      {"EST5EDT,M3.2.0,M11.1.0", St(2021, 11, 7, 6), "2021-11-07 01:00:00"},
      {"EST5EDT,M3.2.0,M11.1.0", St(2021, 1, 1, 3), "2020-12-31 22:00:00"},  // across a year
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", St(2021, 1, 15, 0), "2021-01-15 11:00:00"},  // southern summer
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", St(2021, 7, 15, 0), "2021-07-15 10:00:00"},
      {"IST-5:30", St(2020, 2, 28, 20), "2020-02-29 01:30:00"},  // into a leap day
      {"UTC0", St(1601, 1, 1), "1601-01-01 00:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tz << " " << Text(c.utc));
    Zone(c.tz);
    EXPECT_EQ(ToLocal(c.utc), c.local);
  }
}

// Near a change the offset in force before it wins. The skipped 02:30 on 14 March takes five hours
// and gives 07:30 UTC; the repeated 01:30 on 7 November takes four and gives 05:30, where the
// second reading would be 06:30.
TEST_F(TimeZoneTest, LocalToUtcPicksTheEarlierOffsetAroundChanges) {
  Zone("EST5EDT,M3.2.0,M11.1.0");
  struct Case {
    SYSTEMTIME local;
    const char* utc;
  };
  const Case cases[] = {
      {St(2021, 1, 15, 7), "2021-01-15 12:00:00"},
      {St(2021, 7, 15, 8), "2021-07-15 12:00:00"},
      {St(2021, 3, 14, 2, 30), "2021-03-14 07:30:00"},  // skipped wall time: read as standard time
      {St(2021, 11, 7, 1, 30), "2021-11-07 05:30:00"},  // repeated wall time: the daylight (first) one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.local));
    EXPECT_EQ(ToUtc(c.local), c.utc);
  }
  // FILETIME zero is 1601-01-01 00:00. Read as Japanese time it lies nine hours earlier in UTC,
  // which would need a negative count, so the call has to refuse it.
  FILETIME start = FromU64(0), out;
  Zone("JST-9");
  // Cleared so that the error code checked below must come from this call and not from an earlier
  // one.
  SetLastError(0);
  EXPECT_FALSE(LocalFileTimeToFileTime(&start, &out)) << "before 1601 in UTC";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(FileTimeToLocalFileTime(nullptr, &out));
}

TEST_F(TimeZoneTest, InformationDescribesBiasesAndChangeRules) {
  // A change rule in the form TIME_ZONE_INFORMATION uses: dayOfWeek 0 is Sunday, and week runs
  // from 1 to 5, where 5 means the last one in the month.
  struct Rule {
    WORD month, dayOfWeek, week, hour;
  };
  struct Case {
    const char* tz;
    DWORD answerInJuly;
    // Minutes to add to local time to get UTC, so EST5 gives 300 and AEST-10 gives -600. The
    // daylight bias is added on top: 300 - 60 = 240 for EDT.
    LONG bias, daylightBias;
    // The changes to standard and to daylight time. The hour is read on the clock in force just
    // before the change, and is 2 where the TZ string gives none.
    Rule standard, daylight;
    const char* standardName;
    const char* daylightName;
  };
  const Case cases[] = {
      {"EST5EDT,M3.2.0,M11.1.0", TIME_ZONE_ID_DAYLIGHT, 300, -60, {11, 0, 1, 2}, {3, 0, 2, 2}, "EST", "EDT"},
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", TIME_ZONE_ID_STANDARD, -600, -60, {4, 0, 1, 3}, {10, 0, 1, 2}, "AEST",
       "AEDT"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", TIME_ZONE_ID_DAYLIGHT, -60, -60, {10, 0, 5, 3}, {3, 0, 5, 2}, "CET", "CEST"},
      {"JST-9", TIME_ZONE_ID_UNKNOWN, -540, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, "JST", nullptr},
      {"IST-5:30", TIME_ZONE_ID_UNKNOWN, -330, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, "IST", nullptr},
  };
  ASSERT_TRUE(pf::clock::UseVirtual(St(2021, 7, 1, 12)));  // the answer depends on today's date
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tz);
    Zone(c.tz);
    TIME_ZONE_INFORMATION tzi;
    EXPECT_EQ(GetTimeZoneInformation(&tzi), c.answerInJuly);
    EXPECT_EQ(tzi.Bias, c.bias);
    EXPECT_EQ(tzi.StandardBias, 0);
    EXPECT_EQ(tzi.DaylightBias, c.daylightBias);
    const std::pair<const SYSTEMTIME*, Rule> rules[] = {{&tzi.StandardDate, c.standard},
                                                         {&tzi.DaylightDate, c.daylight}};
    for (const auto& [got, want] : rules) {
      // Year 0 marks a yearly rule, in which wDay holds the week and not a day of the month. Zones
      // without daylight time must report month 0.
      EXPECT_EQ(got->wYear, 0);
      EXPECT_EQ(got->wMonth, want.month);
      EXPECT_EQ(got->wDayOfWeek, want.dayOfWeek);
      EXPECT_EQ(got->wDay, want.week);
      EXPECT_EQ(got->wHour, want.hour);
      EXPECT_EQ(got->wMinute, 0);
    }
    EXPECT_EQ(Narrow(tzi.StandardName), c.standardName);
    // Zones without daylight time leave this null, and their daylight name is not checked.
    if (c.daylightName) {
      EXPECT_EQ(Narrow(tzi.DaylightName), c.daylightName);
    }
  }
  EXPECT_EQ(GetTimeZoneInformation(nullptr), TIME_ZONE_ID_INVALID);
}

TEST_F(TimeZoneTest, LocalTimeOfTheVirtualClock) {
  Zone("EST5EDT,M3.2.0,M11.1.0");
  ASSERT_TRUE(pf::clock::UseVirtual(St(2021, 7, 15, 12, 30, 15)));
  SYSTEMTIME utc, local;
  GetSystemTime(&utc);
  GetLocalTime(&local);
  EXPECT_EQ(Text(utc), "2021-07-15 12:30:15");
  EXPECT_EQ(Text(local), "2021-07-15 08:30:15");
  EXPECT_EQ(local.wDayOfWeek, 4);  // Thursday

  // A test may fix the local time directly, and SetLocalTime moves the virtual clock.
  ASSERT_TRUE(pf::clock::UseVirtualLocal(St(2021, 1, 4, 9)));
  // January is standard time, so 09:00 local plus five hours is 14:00 UTC.
  GetSystemTime(&utc);
  EXPECT_EQ(Text(utc), "2021-01-04 14:00:00");
  // June is daylight time: 23:59:30 plus four hours carries the UTC date into 2 June.
  const SYSTEMTIME summer = St(2021, 6, 1, 23, 59, 30);
  ASSERT_TRUE(SetLocalTime(&summer));
  GetSystemTime(&utc);
  EXPECT_EQ(Text(utc), "2021-06-02 03:59:30");
}

}  // namespace
