// The text of the bridge's internal-error report: "'%s' on line %u in file '%s'" with the
// expression, the source line and the module's report name, cut to at most 80 characters.
#pragma once

#include <cstddef>
#include <cstdio>

namespace liaison {

constexpr std::size_t kInternalErrorLength = 80;
// The exit code of a program ended by an internal error.
constexpr unsigned kInternalErrorCode = 3;

// `out` holds at least kInternalErrorLength + 1 characters.
inline void FormatInternalError(char* out, const char* expression, unsigned line) {
  char text[512];
  std::snprintf(text, sizeof text, "'%s' on line %u in file '%s'", expression ? expression : "", line, "rpcapp");
  std::size_t n = 0;
  while (n < kInternalErrorLength && text[n]) {
    out[n] = text[n];
    ++n;
  }
  out[n] = 0;
}

}  // namespace liaison
