// Small text helpers of the component layer's tests.
#pragma once

#include <string>

#include "pf/com.h"

namespace comtest {
inline std::u16string W(const std::string& s) {
  std::u16string out;
  for (char c : s) out += char16_t(uint8_t(c));
  return out;
}
inline const OLECHAR* O(const std::u16string& s) { return reinterpret_cast<const OLECHAR*>(s.c_str()); }
inline std::string N(const OLECHAR* s) {
  std::string out;
  while (s && *s) out += char(*s++);
  return out;
}
}  // namespace comtest
