// What the stand-in partner libraries share: answers chosen from outside and a record of calls.
//
// The stand-ins (liaison, crest, roster, concierge) answer every call as their contract
// says by default. A test changes an answer through the environment variable ATRIUM_STANDIN, a
// list of "library.Function=value" items separated by ';' (for example
// "roster.INITPROJECTDLL=0;liaison.RegisterPlugIn.count=4"); it is read at each call, so an
// in-process test may change it between calls. Each call is recorded, one line per call, in the
// file that ATRIUM_STANDIN_LOG names (a Windows path), when it is set, and in the debug output
// (OutputDebugStringA), where it stands in order among the main program's own trace lines; the
// idle askers' calls, made on every idle pass, go to the file only.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace atrium::standin {

inline std::string Environment(const char* name) {
  char small[512];
  DWORD n = GetEnvironmentVariableA(name, small, sizeof small);
  if (n == 0) return {};
  if (n < sizeof small) return std::string(small, n);
  std::string big(n, '\0');
  n = GetEnvironmentVariableA(name, big.data(), n);
  big.resize(n);
  return big;
}

// True with the text when "lib.key=text" is set.
inline bool LookupText(const char* lib, const char* key, std::string& text) {
  std::string list = Environment("ATRIUM_STANDIN");
  std::string want = std::string(lib) + "." + key + "=";
  std::size_t at = 0;
  while (at <= list.size()) {
    std::size_t end = list.find(';', at);
    if (end == std::string::npos) end = list.size();
    std::string item = list.substr(at, end - at);
    while (!item.empty() && item.front() == ' ') item.erase(0, 1);
    if (item.compare(0, want.size(), want) == 0) {
      text = item.substr(want.size());
      return true;
    }
    at = end + 1;
  }
  return false;
}

// True with the value when "lib.key=value" is set (a number, decimal or 0x hexadecimal).
inline bool Lookup(const char* lib, const char* key, long& value) {
  std::string text;
  if (!LookupText(lib, key, text)) return false;
  value = std::strtol(text.c_str(), nullptr, 0);
  return true;
}

inline long Answer(const char* lib, const char* key, long dflt) {
  long v;
  return Lookup(lib, key, v) ? v : dflt;
}

inline void WriteLine(const char* lib, const char* line, bool debugCopy) {
  if (debugCopy) OutputDebugStringA((std::string(lib) + ": " + line + "\n").c_str());
  std::string path = Environment("ATRIUM_STANDIN_LOG");
  if (path.empty()) return;
  HANDLE h = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  std::string text = std::string(lib) + ": " + line + "\n";
  DWORD written = 0;
  SetFilePointer(h, 0, nullptr, FILE_END);
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(h);
}

// One call, in the file and in the debug output.
inline void Log(const char* lib, const char* fmt, ...) {
  char line[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  WriteLine(lib, line, true);
}

// A call made on every idle pass: in the file only, so that a long run does not fill the debug
// output with them.
inline void LogIdle(const char* lib, const char* fmt, ...) {
  char line[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  WriteLine(lib, line, false);
}

}  // namespace atrium::standin
