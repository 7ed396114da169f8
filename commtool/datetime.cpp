// Local dates and times in packed form and as text (see datetime.h).
#include "datetime.h"

#include <cstring>

// Converts between the system clock, the packed 32-bit DOS form and text, all through the same
// 16-bit fields. Months are held from 0 and years as two digits, so the setters reduce both on the
// way in, while packing and the date text add the 1 back to the month.
void cDateTime::SetNow() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  second = static_cast<int16_t>(st.wSecond);
  minute = static_cast<int16_t>(st.wMinute);
  hour = static_cast<int16_t>(st.wHour);
  day = static_cast<int16_t>(st.wDay);
  month = static_cast<int16_t>(st.wMonth - 1);
  weekday = static_cast<int16_t>(st.wDayOfWeek);
  year = static_cast<int16_t>(st.wYear % 100);
}

void cDateTime::SetDosDateTime(uint32_t v) {
  second = static_cast<int16_t>(2 * (v & 0x1F));
  minute = static_cast<int16_t>((v >> 5) & 0x3F);
  hour = static_cast<int16_t>((v >> 11) & 0x1F);
  day = static_cast<int16_t>((v >> 16) & 0x1F);
  month = static_cast<int16_t>(((v >> 21) & 0x0F) - 1);
  year = static_cast<int16_t>((1980 + ((v >> 25) & 0x7F)) % 100);
  // The packed form carries no weekday, so this 0 does not mean Sunday.
  weekday = 0;
}

// Two-digit years 80 to 99 are 1980 to 1999, 0 to 79 are 2000 to 2079.
uint32_t cDateTime::GetDosDateTime() const {
  // Year 97 packs as 17 and year 3 as 23, both counted from 1980.
  uint32_t years = year >= 80 ? static_cast<uint32_t>(year - 80) : static_cast<uint32_t>(year + 20);
  uint32_t date = (years << 9) | (static_cast<uint32_t>(month + 1) << 5) | static_cast<uint32_t>(day);
  // Seconds are packed in units of two, so 31 is stored as 15 and reads back as 30.
  uint32_t time = (static_cast<uint32_t>(hour) << 11) | (static_cast<uint32_t>(minute) << 5) | static_cast<uint32_t>(second / 2);
  return (date << 16) | (time & 0xFFFF);
}

void cDateTime::ToTm(struct tm* out) const {
  memset(out, 0, sizeof *out);
  out->tm_sec = second;
  out->tm_min = minute;
  out->tm_hour = hour;
  out->tm_mday = day;
  out->tm_mon = month;
  out->tm_year = year;
  out->tm_wday = weekday;
}

// The fixed forms, whatever the regional settings say.
void cDateTime::GetDateText(cStr* out) const {
  out->Format("%02u-%02u-%02u", static_cast<unsigned>(month + 1), static_cast<unsigned>(day), static_cast<unsigned>(year));
}

void cDateTime::GetTimeText(cStr* out) const {
  // Hour 0 shows as 12 and hour 13 as 1.
  unsigned h = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
  out->Format("%u:%02u%cm", h, static_cast<unsigned>(minute), hour >= 12 ? 'p' : 'a');
}

const char* cDateTime::Format(cStr* out) const {
  cStr time;
  GetDateText(out);
  GetTimeText(&time);
  *out += ' ';
  *out += time;
  return out->GetText();
}
