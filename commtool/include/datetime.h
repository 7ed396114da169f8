// cDateTime: a local date and time with two-digit years, in DOS packed form and as text.
#pragma once

#include <cstdint>
#include <ctime>

#include "str.h"

class cDateTime {
 public:
  int16_t second = 0;
  int16_t minute = 0;
  int16_t hour = 0;
  int16_t day = 0;
  int16_t month = 0;  // 0 to 11
  int16_t weekday = 0;
  int16_t year = 0;  // modulo 100

  void SetNow();
  void SetDosDateTime(uint32_t dosDateTime);
  uint32_t GetDosDateTime() const;
  void ToTm(struct tm* out) const;
  void GetDateText(cStr* out) const;
  void GetTimeText(cStr* out) const;
  const char* Format(cStr* out) const;
};
