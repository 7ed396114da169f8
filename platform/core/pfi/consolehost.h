// The console window the layer gives a console program that a program of the layer starts without
// standard handles of its own (a 32-bit console image run under the emulator, or any program
// started with CREATE_NEW_CONSOLE). The process library makes the pipes and starts the program;
// the window half, when it is loaded, registers the host that makes the window.
#pragma once

#include <windows.h>

#include <string>

namespace pf {

struct ConsoleStart {
  std::string title;        // the window's caption: the program as it was named
  int input = -1;           // write end of the program's standard input (the console owns it)
  int output = -1;          // read end of the program's standard output and error (owned too)
  HANDLE process = nullptr; // a handle of the program, closed by the console
  bool crlfInput = false;   // typed lines end in CR LF (a Windows program) rather than LF
  int show = SW_SHOWNORMAL; // the start-up data's show command
};

// Makes the window on the calling thread and answers true; false when it could make none (the
// caller then closes the two ends and the handle itself).
using ConsoleHostProc = bool (*)(const ConsoleStart& start);

PFAPI void SetConsoleHost(ConsoleHostProc host);
PFAPI ConsoleHostProc GetConsoleHost();

}  // namespace pf
