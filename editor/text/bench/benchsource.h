// The generated C++ source the editor's benchmarks work on: functions of ten lines, about 35 bytes
// a line, CR LF; one line (0-based, or none for -1) may be replaced by another.
#pragma once

#include <cstdio>
#include <string>

inline bool WriteBenchSource(const std::string& file, long megabytes, long changedLine = -1) {
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return false;
  long long bytes = 0, target = megabytes * 1000000LL;
  char line[160];
  for (long n = 0; bytes < target; ++n) {
    int len;
    if (n == changedLine)
      len = std::snprintf(line, sizeof line, "\tint changed = 0;\r\n");
    else
      switch (n % 10) {
        case 0: len = std::snprintf(line, sizeof line, "int function_%08ld(int x, int y)\r\n", n); break;
        case 1: len = std::snprintf(line, sizeof line, "{\r\n"); break;
        case 9: len = std::snprintf(line, sizeof line, "}\r\n"); break;
        default: len = std::snprintf(line, sizeof line, "\tint v%ld = x * %ld + y; // step %ld\r\n", n % 10, n, n); break;
      }
    std::fwrite(line, 1, static_cast<size_t>(len), f);
    bytes += len;
  }
  return std::fclose(f) == 0;
}
