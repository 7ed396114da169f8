// The console window the layer gives a console program that a windowed program of the layer starts
// without standard handles of its own (a 32-bit console image run under the emulator), or any
// program started with CREATE_NEW_CONSOLE. The process library makes the pipes and starts the
// program; the window half, when it is loaded, registers the host that makes the window.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace pf {

// The end of a program that the console has no process handle of (a debugged program: its
// debugger learns the exit code from the exit event). The first word of the end counts; Wait
// answers whether the exit code is known.
class ExitNote {
 public:
  void Tell(bool known, DWORD code) {
    {
      std::lock_guard<std::mutex> g(lock_);
      if (told_) return;
      told_ = true;
      known_ = known;
      code_ = code;
    }
    ended_.notify_all();
  }
  bool Wait(DWORD* code) {
    std::unique_lock<std::mutex> g(lock_);
    ended_.wait(g, [this] { return told_; });
    *code = code_;
    return known_;
  }

 private:
  std::mutex lock_;
  std::condition_variable ended_;
  bool told_ = false, known_ = false;
  DWORD code_ = 0;
};

struct ConsoleStart {
  std::string title;        // the window's caption: the program as it was named
  int input = -1;           // write end of the program's standard input (the console owns it)
  int output = -1;          // read end of the program's standard output and error (owned too)
  HANDLE process = nullptr; // a handle of the program, closed by the console
  std::shared_ptr<ExitNote> exitNote;  // without a handle: where the program's end is told
  bool crlfInput = false;   // typed lines end in CR LF (a Windows program) rather than LF
  int show = SW_SHOWNORMAL; // the start-up data's show command
  bool ownThread = false;   // the window gets a thread of its own (the caller pumps no messages)
};

// Makes the window on the calling thread and answers true; false when it could make none (the
// caller then closes the two ends and the handle itself).
using ConsoleHostProc = bool (*)(const ConsoleStart& start);

PFAPI void SetConsoleHost(ConsoleHostProc host);
PFAPI ConsoleHostProc GetConsoleHost();

// Whether this program has a console of its own. A console program has one (its standard handles
// are its console); a windowed program (linked with `pf_windowed`) has none; FreeConsole and
// AllocConsole change it.
PFAPI bool HasOwnConsole();
PFAPI void SetOwnConsole(bool has);

// The standard handles and the console of a program about to start, for every way the layer
// starts one, by the platform's rule:
//  - handles given in the start-up data (STARTF_USESTDHANDLES) are the program's, and it gets no
//    window;
//  - otherwise a console image started by a program without a console of its own (a windowed
//    program), or any program started with CREATE_NEW_CONSOLE, gets a console window when the
//    window half is loaded, unless the start-up data hides it or DETACHED_PROCESS or
//    CREATE_NO_WINDOW asks for none;
//  - every other program shares the starting program's console: its current standard handles.
// A handle that names nothing gives the program the null device. Descriptors the record opened
// are closed when it goes.
struct PFAPI ChildConsole {
  ChildConsole() = default;
  ChildConsole(const ChildConsole&) = delete;
  ChildConsole& operator=(const ChildConsole&) = delete;
  ~ChildConsole();
  bool made() const { return input[1] >= 0; }
  int std[3] = {-1, -1, -1};  // the program's standard input, output and error, valid while the record lives
  int input[2] = {-1, -1};    // with a window, its standard input: [0] its end, [1] the console's
  int output[2] = {-1, -1};   // its standard output and error: [0] the console's end, [1] its own
  int nullDevice = -1;
  std::shared_ptr<void> kept[3];  // what keeps the shared or given descriptors open
};

// Whether the host file is a 32-bit Windows image of the console subsystem.
PFAPI bool IsConsoleImageFile(const std::string& host);
// Chooses the program's standard descriptors by the rule above and makes the console's pipes when
// it gives the program a window; `si` may be null.
PFAPI void PrepareChildConsole(ChildConsole& console, bool consoleImage, DWORD flags, const STARTUPINFOA* si);
// After the start: closes the program's ends. When it started, opens the window, captioned with
// the start-up data's title or the program's file name; the window takes `process`, or, when it
// is null, waits for the end told to `exitNote` (both null: the window tells the end without an
// exit code). Without a start, `process` is left alone.
PFAPI void OpenChildConsole(ChildConsole& console, bool started, const std::string& program, const STARTUPINFOA* si,
                            HANDLE process, bool crlfInput, bool ownThread,
                            std::shared_ptr<ExitNote> exitNote = nullptr);

}  // namespace pf
