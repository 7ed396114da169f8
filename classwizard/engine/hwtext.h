// Line helpers shared by the class wizard's readers and writers. Blanks are the space and the tab.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

namespace hwtext {

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

inline size_t SkipBlanks(const std::string& s, size_t i = 0) {
  while (i < s.size() && IsBlank(s[i])) ++i;
  return i;
}

// The line without its one line feed.
inline std::string StripLf(const std::string& line) {
  return !line.empty() && line.back() == '\n' ? line.substr(0, line.size() - 1) : line;
}

// The text from `i` up to the first character of `stops` (a line feed always stops).
inline std::string Word(const std::string& s, size_t i, const char* stops) {
  size_t end = i;
  while (end < s.size() && s[end] != '\n' && !std::strchr(stops, s[end])) ++end;
  return s.substr(i, end - i);
}

inline bool StartsAfterBlanks(const std::string& line, const char* marker) {
  return line.compare(SkipBlanks(line, 0), std::strlen(marker), marker) == 0;
}

// printf-style with texts only.
inline std::string Fmt(const char* format, const std::string& a, const std::string& b = "", const std::string& c = "") {
  char text[2048];
  snprintf(text, sizeof text, format, a.c_str(), b.c_str(), c.c_str());
  return text;
}

}  // namespace hwtext
