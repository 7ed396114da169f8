// Calendar arithmetic and time-zone offsets shared by the time library's sources.
#pragma once

#include <windows.h>

namespace pf::cal {

// FILETIME units (100 ns since 1601-01-01 UTC) <-> calendar fields. Both validate: fields as the
// platform's SystemTimeToFileTime does (years 1601-30827), values up to 0x7FFFFFFFFFFFFFFF.
bool FieldsToFileTime(const SYSTEMTIME& st, ULONGLONG& out);
bool FileTimeToFields(ULONGLONG ft, SYSTEMTIME& out);
// Days in a month of the proleptic Gregorian calendar.
int DaysInMonth(int year, int month);

// Seconds east of UTC in the process time zone at a UTC instant (seconds since the Unix epoch).
long OffsetAtUtc(long long unixSeconds);
// The UTC instant of a local wall time (seconds since the Unix epoch, read as local): in a gap or an
// overlap the offset in force before the change is used.
long long LocalToUtc(long long localSeconds);

}  // namespace pf::cal
