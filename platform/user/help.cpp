// Help calls. There is no help viewer in this system's window layer: each call goes to the "help"
// journal for tests and support to read, and succeeds as a viewer that took the request would.
#include <windows.h>

#include <cstdio>
#include <string>

#include "pfi/journal.h"

namespace {

bool TakesString(UINT command) {
  return command == HELP_KEY || command == HELP_PARTIALKEY || command == HELP_COMMAND;
}

}  // namespace

BOOL WINAPI WinHelpA(HWND, LPCSTR file, UINT command, ULONG_PTR data) {
  char hex[32];
  std::string entry = file ? file : "";
  std::snprintf(hex, sizeof hex, "|%X|", command);
  entry += hex;
  if (TakesString(command)) {
    if (data) entry += reinterpret_cast<const char*>(data);
  } else {
    std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(data));
    entry += hex;
  }
  pf::Journal("help", entry);
  return TRUE;
}
