// The main program of the environment.
#include <windows.h>

#include "startup/shell.h"

int main(int, char**) {
  // The command line as the program was given it, without the program's own name.
  const char* line = GetCommandLineA();
  if (*line == '"') {
    ++line;
    while (*line && *line != '"') ++line;
    if (*line) ++line;
  } else {
    while (*line && *line != ' ' && *line != '\t') ++line;
  }
  while (*line == ' ' || *line == '\t') ++line;
  return atrium::Startup::Main(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(line), SW_SHOWNORMAL);
}
