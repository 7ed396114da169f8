// Time conversions: SYSTEMTIME <-> FILETIME, DOS date and time, ordering, host time helpers.
#include <gtest/gtest.h>
#include <windows.h>

#include "pfi/clock.h"
#include "time_testutil.h"

namespace {

using pf::clock::FromU64;
using pf::clock::ToU64;

using pftest::St;

// Checks the time conversions against tables of known values, mostly there and back, and checks
// that bad input is refused. St builds the inputs, ToU64 and FromU64 turn a FILETIME into a plain
// number and back, and this helper compares two SYSTEMTIMEs field by field so that a failure names
// the field. The refusal tests also look at the last error, which they clear before each table
// entry. The cases sit on the edges: leap years, the first and last years accepted, and the limits
// of the packed DOS fields.
void ExpectSame(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  EXPECT_EQ(a.wYear, b.wYear);
  EXPECT_EQ(a.wMonth, b.wMonth);
  EXPECT_EQ(a.wDay, b.wDay);
  EXPECT_EQ(a.wDayOfWeek, b.wDayOfWeek);
  EXPECT_EQ(a.wHour, b.wHour);
  EXPECT_EQ(a.wMinute, b.wMinute);
  EXPECT_EQ(a.wSecond, b.wSecond);
  EXPECT_EQ(a.wMilliseconds, b.wMilliseconds);
}

TEST(TimeConversion, SystemTimeAndFileTimeRoundTrip) {
  struct Case {
    SYSTEMTIME st;  // with the day of the week expected back
    ULONGLONG ft;
  };
  // The last argument of St is the weekday, 0 for Sunday. The values count 100 ns units from 1601:
  // 1970 lies 11,644,473,600 s later, hence 116444736000000000.
  const Case cases[] = {
      {St(1601, 1, 1, 0, 0, 0, 0, 1), 0},
      {St(1970, 1, 1, 0, 0, 0, 0, 4), 116444736000000000ULL},
      {St(1900, 3, 1, 0, 0, 0, 0, 4), 94405824000000000ULL},  // 1900 has no 29 February
      {St(2000, 2, 29, 12, 34, 56, 789, 2), 125963012967890000ULL},
      {St(2100, 2, 28, 23, 59, 59, 999, 0), 157520159999990000ULL},
      {St(1980, 1, 1, 0, 0, 0, 0, 2), 119600064000000000ULL},
      {St(2107, 12, 31, 23, 59, 58, 0, 6), 159992927980000000ULL},
      {St(9999, 12, 31, 23, 59, 59, 999, 5), 2650467743999990000ULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.st.wYear << "-" << c.st.wMonth << "-" << c.st.wDay);
    SYSTEMTIME in = c.st;
    // A fixed weekday, wrong for most rows, shows that the input is not read and that the one
    // coming back is computed.
    in.wDayOfWeek = 3;  // ignored on the way in
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&in, &ft));
    EXPECT_EQ(ToU64(ft), c.ft);
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    ExpectSame(back, c.st);
  }
  // The last representable instant, and the end of the year SystemTimeToFileTime accepts.
  FILETIME top = FromU64(0x7FFFFFFFFFFFFFFFULL);
  SYSTEMTIME st;
  ASSERT_TRUE(FileTimeToSystemTime(&top, &st));
  // The two directions have different limits: the largest value falls in year 30828, which
  // SystemTimeToFileTime refuses as input.
  EXPECT_EQ(st.wYear, 30828);
  SYSTEMTIME last = St(30827, 12, 31, 23, 59, 59, 999);
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&last, &ft));
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
  EXPECT_EQ(st.wYear, 30827);
  EXPECT_EQ(st.wMilliseconds, 999);
}

TEST(TimeConversion, InvalidFieldsAndValuesAreRefused) {
  // Each row breaks one rule: a field just outside its range, a day its month lacks, or a year
  // just beyond either end. 1900 was not a leap year, so its 29 February fails, while 2000 was and
  // fails only on the 30th.
  const SYSTEMTIME bad[] = {
      St(2001, 0, 1),  St(2001, 13, 1),  St(2001, 1, 0),         St(1900, 2, 29),       St(2000, 2, 30),
      St(2001, 4, 31), St(2001, 1, 1, 24), St(2001, 1, 1, 0, 60), St(2001, 1, 1, 0, 0, 60),
      St(2001, 1, 1, 0, 0, 0, 1000),    St(1600, 12, 31),        St(30828, 1, 1),
  };
  for (const SYSTEMTIME& st : bad) {
    SCOPED_TRACE(testing::Message() << st.wYear << "-" << st.wMonth << "-" << st.wDay << " " << st.wHour << ":"
                                    << st.wMinute << ":" << st.wSecond << "." << st.wMilliseconds);
    // A marker value, to prove that a refused conversion leaves the output alone.
    FILETIME ft = FromU64(12345);
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(ToU64(ft), 12345u) << "output untouched";
  }
  // With the top bit set, the value is one above the largest accepted.
  FILETIME negative = FromU64(0x8000000000000000ULL);
  SYSTEMTIME st;
  EXPECT_FALSE(FileTimeToSystemTime(&negative, &st));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(SystemTimeToFileTime(nullptr, &negative));
  EXPECT_FALSE(FileTimeToSystemTime(&negative, nullptr));
}

TEST(TimeConversion, DosDateAndTimePacking) {
  struct Case {
    SYSTEMTIME st;
    WORD date, time;
    WORD backSecond;  // DOS keeps even seconds
  };
  // For 2000-02-29 the date is 20 << 9 | 2 << 5 | 29 = 0x285D. For 12:34:57 the time is 12 << 11 |
  // 34 << 5 | 28 = 0x645C, and the 28 comes back as second 56.
  const Case cases[] = {
      {St(1980, 1, 1), 0x0021, 0x0000, 0},
      {St(2107, 12, 31, 23, 59, 58), 0xFF9F, 0xBF7D, 58},
      {St(2107, 12, 31, 23, 59, 59, 999), 0xFF9F, 0xBF7D, 58},
      {St(2000, 2, 29, 12, 34, 57, 500), 0x285D, 0x645C, 56},
      {St(1999, 12, 31, 23, 59, 59), 0x279F, 0xBF7D, 58},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.st.wYear << "-" << c.st.wMonth << "-" << c.st.wDay);
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
    WORD date = 0, time = 0;
    ASSERT_TRUE(FileTimeToDosDateTime(&ft, &date, &time));
    EXPECT_EQ(date, c.date);
    EXPECT_EQ(time, c.time);
    FILETIME back;
    ASSERT_TRUE(DosDateTimeToFileTime(date, time, &back));
    SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToSystemTime(&back, &st));
    EXPECT_EQ(st.wYear, c.st.wYear);
    EXPECT_EQ(st.wDay, c.st.wDay);
    EXPECT_EQ(st.wMinute, c.st.wMinute);
    EXPECT_EQ(st.wSecond, c.backSecond);
    EXPECT_EQ(st.wMilliseconds, 0);
  }
}

TEST(TimeConversion, DosRangeAndFieldsAreChecked) {
  // The year has seven bits, 0 to 127 counted from 1980. So 1979 would be negative and 2108 would
  // need 128.
  for (const SYSTEMTIME& st : {St(1979, 12, 31, 23, 59, 59), St(2108, 1, 1), St(1601, 1, 1)}) {
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    WORD date = 7, time = 7;
    SetLastError(0);
    EXPECT_FALSE(FileTimeToDosDateTime(&ft, &date, &time)) << st.wYear;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  struct Packed {
    const char* what;
    WORD date, time;
  };
  // The bit fields can hold more than a calendar allows, for example month 13 as 13 << 5 | 1 =
  // 0x01A1, or second 60 stored as 30. 0x0021 is 1980-01-01, a valid date, so in those rows only
  // the time is at fault.
  const Packed bad[] = {
      {"month 0", 0x0001, 0},          {"month 13", 0x01A1, 0},       {"day 0", 0x0020, 0},
      {"30 February 1980", 0x005E, 0}, {"hour 24", 0x0021, 24 << 11}, {"minute 60", 0x0021, 60 << 5},
      {"second 60", 0x0021, 30},
  };
  for (const Packed& p : bad) {
    FILETIME ft;
    SetLastError(0);
    EXPECT_FALSE(DosDateTimeToFileTime(p.date, p.time, &ft)) << p.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << p.what;
  }
  EXPECT_FALSE(DosDateTimeToFileTime(0x0021, 0, nullptr));
}

TEST(TimeConversion, CompareFileTimeOrdersBy64BitValue) {
  struct Case {
    ULONGLONG a, b;
    LONG expected;
  };
  // The fourth row needs an unsigned comparison: as signed numbers, 0x8000000000000000 would come
  // first.
  const Case cases[] = {
      {0, 0, 0},
      {1, 2, -1},
      {0x100000000ULL, 0xFFFFFFFFULL, 1},  // high part decides over a larger low part
      {0x7FFFFFFFFFFFFFFFULL, 0x8000000000000000ULL, -1},
      {125963012967890000ULL, 125963012967890000ULL, 0},
  };
  for (const Case& c : cases) {
    FILETIME a = FromU64(c.a), b = FromU64(c.b);
    EXPECT_EQ(CompareFileTime(&a, &b), c.expected) << c.a << " vs " << c.b;
    // Swapping the arguments must flip the sign, and leave 0 for equal times.
    EXPECT_EQ(CompareFileTime(&b, &a), -c.expected) << c.b << " vs " << c.a;
  }
}

TEST(TimeConversion, HostTimeHelpers) {
  FILETIME ft;
  ASSERT_TRUE(pf::clock::FileTimeFromTimespec(timespec{0, 0}, ft));
  EXPECT_EQ(ToU64(ft), pf::clock::kUnixEpochFileTime);
  ASSERT_TRUE(pf::clock::FileTimeFromTimespec(timespec{1, 999}, ft));
  // 999 ns holds nine whole units of 100 ns; the remaining 99 ns are cut off, not rounded up.
  EXPECT_EQ(ToU64(ft), pf::clock::kUnixEpochFileTime + 10000000 + 9);  // below 100 ns is dropped

  timespec ts;
  ASSERT_TRUE(pf::clock::TimespecFromFileTime(FromU64(0), ts));
  EXPECT_EQ(ts.tv_sec, -11644473600LL);
  EXPECT_TRUE(pf::clock::FileTimeFromTimespec(ts, ft));
  EXPECT_EQ(ToU64(ft), 0u);
  // One second before 1601 would need a negative FILETIME, so it is refused.
  EXPECT_FALSE(pf::clock::FileTimeFromTimespec(timespec{-11644473601LL, 0}, ft)) << "before 1601";

  // The nanoseconds are a multiple of 100, so the round trip loses nothing and can be compared
  // exactly.
  const timespec mid{1234567890, 123456700};
  ASSERT_TRUE(pf::clock::FileTimeFromTimespec(mid, ft));
  ASSERT_TRUE(pf::clock::TimespecFromFileTime(ft, ts));
  EXPECT_EQ(ts.tv_sec, mid.tv_sec);
  EXPECT_EQ(ts.tv_nsec, mid.tv_nsec);
}

}  // namespace
