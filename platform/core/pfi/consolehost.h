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
  bool ownThread = false;   // the window gets a thread of its own (the caller pumps no messages)
};

// Makes the window on the calling thread and answers true; false when it could make none (the
// caller then closes the two ends and the handle itself).
using ConsoleHostProc = bool (*)(const ConsoleStart& start);

PFAPI void SetConsoleHost(ConsoleHostProc host);
PFAPI ConsoleHostProc GetConsoleHost();

// The console of a program about to start, for every way the layer starts one. A console program,
// or any program started with CREATE_NEW_CONSOLE, gets a console window when the window half is
// loaded, unless the start-up data hides it or gives it standard handles, or DETACHED_PROCESS or
// CREATE_NO_WINDOW asks for none. Descriptors that are still open when the record goes are closed.
struct PFAPI ChildConsole {
  ChildConsole() = default;
  ChildConsole(const ChildConsole&) = delete;
  ChildConsole& operator=(const ChildConsole&) = delete;
  ~ChildConsole();
  bool made() const { return input[1] >= 0; }
  int input[2] = {-1, -1};   // the program's standard input: [0] its end, [1] the console's
  int output[2] = {-1, -1};  // its standard output and error: [0] the console's end, [1] its own
};

// Whether the host file is a 32-bit Windows image of the console subsystem.
PFAPI bool IsConsoleImageFile(const std::string& host);
// Makes the console's pipes when the rule above gives the program a window; `si` may be null.
PFAPI void PrepareChildConsole(ChildConsole& console, bool consoleImage, DWORD flags, const STARTUPINFOA* si);
// After the start: closes the program's ends. When it started, opens the window, captioned with
// the start-up data's title or the program's file name; the window takes `process` (may be null:
// the window then tells the end without an exit code). Without a start, `process` is left alone.
PFAPI void OpenChildConsole(ChildConsole& console, bool started, const std::string& program, const STARTUPINFOA* si,
                            HANDLE process, bool crlfInput, bool ownThread);

}  // namespace pf
