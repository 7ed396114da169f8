// The environment block of the job distribution library (see scatter_rules.h).
#include "scatter_rules.h"

#include <windows.h>

#include <vector>

namespace scatter {
namespace {

// A variable's value, cut to `limit` characters; empty when unset.
std::string Variable(const char* name, size_t limit) {
  std::vector<char> value(limit + 1);
  DWORD n = GetEnvironmentVariableA(name, value.data(), static_cast<DWORD>(value.size()));
  if (n == 0) return std::string();
  if (n < value.size()) return std::string(value.data(), n);
  value.resize(n + 1);
  n = GetEnvironmentVariableA(name, value.data(), static_cast<DWORD>(value.size()));
  return std::string(value.data(), n < value.size() ? n : 0).substr(0, limit);
}

}  // namespace

EnvironmentBlock ReadEnvironmentBlock(const char* directory) {
  EnvironmentBlock b;
  b.include = Variable("INCLUDE", 259);
  b.cflags = Variable("CFLAGS", 499);
  std::string dir = directory ? std::string(directory).substr(0, 259) : std::string();
  b.directory = dir;
  if (dir.size() >= 2 && dir[1] == ':') {
    b.drive = dir[0];
  } else {
    char current[MAX_PATH] = {};
    DWORD n = GetCurrentDirectoryA(sizeof current, current);
    b.drive = n >= 2 && n < sizeof current && current[1] == ':' ? current[0] : 0;
  }
  return b;
}

}  // namespace scatter
