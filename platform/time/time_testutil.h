// What the time tests share: a SYSTEMTIME from its fields.
#pragma once

#include <windows.h>

namespace pftest {

inline SYSTEMTIME St(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0, WORD dow = 0) {
  SYSTEMTIME st{};
  st.wYear = y;
  st.wMonth = mo;
  st.wDay = d;
  st.wHour = h;
  st.wMinute = mi;
  st.wSecond = s;
  st.wMilliseconds = ms;
  st.wDayOfWeek = dow;
  return st;
}

}  // namespace pftest
