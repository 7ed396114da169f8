// The commands that only the system command interpreter knows, which cmdbox and the shell tool
// hand to it (`COMSPEC /C`) instead of starting them as programs.
#pragma once

#include <windows.h>

#include <cstring>

namespace interp {

// In the interpreter's own order ("ERASE" and "RD" stand twice).
inline constexpr const char* kCommands[] = {
    "BREAK", "CD",    "CHDIR", "CHKDSK", "CLS",   "COPY",   "CTTY",  "DEL",  "DATE",   "DIR",   "ECHO",
    "ERASE", "EXIT",  "ERASE", "FOR",    "IF",    "MD",     "MKDIR", "PATH", "PAUSE",  "PROMPT", "RD",
    "REM",   "REN",   "RENAME", "RMDIR", "RD",    "TIME",   "TYPE",  "VERIFY", "VOL",
};
static_assert(sizeof(kCommands) / sizeof(kCommands[0]) == 31);

inline bool IsInterpreterCommand(const char* word) {
  if (!word) return false;
  for (const char* c : kCommands) {
    if (lstrcmpiA(word, c) == 0) return true;
  }
  return false;
}

// The interpreter to run commands with: COMSPEC, else the platform's default interpreter.
inline void InterpreterPath(char* out, DWORD size) {
  DWORD n = GetEnvironmentVariableA("COMSPEC", out, size);
  if (n == 0 || n >= size) lstrcpynA(out, "cmd.exe", static_cast<int>(size));
}

}  // namespace interp
