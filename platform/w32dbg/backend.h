// What a back end of the debugging interface provides. The front (api.cpp) owns the handles, the
// one-event rule and the debug-thread check; a back end owns one debugged process.
#pragma once

#include "pf/w32dbg.h"

#include <memory>
#include <string>
#include <vector>

namespace w32dbg {

// An event as a back end reports it: the handle fields of DEBUG_EVENT are left null, the front
// makes the handles (a thread handle for create-process and create-thread events, a file handle
// for create-process and load-DLL events).
struct RawEvent {
  DEBUG_EVENT ev{};
};

struct StartRequest {
  std::string application;      // the program's Windows path as given
  std::string hostPath;         // the same on the host
  std::string commandLine;      // the whole command line, program name first
  std::string currentDirectory; // host folder, empty for the debugger's own
  std::vector<std::string> environment;  // "NAME=value" additions for the program
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* name() const = 0;
  // Starts the process; fills the process id and the first thread's id.
  virtual bool start(const StartRequest& req, DWORD& pid, DWORD& tid, DWORD& error) = 0;
  // Next event; false on time-out (millis INFINITE waits for ever).
  virtual bool waitEvent(RawEvent& out, DWORD millis) = 0;
  // Continues the last event.
  virtual bool continueEvent(DWORD status) = 0;
  // Whole contexts; the front merges the groups a caller asked for.
  virtual bool getContext(DWORD tid, CONTEXT& ctx) = 0;
  virtual bool setContext(DWORD tid, const CONTEXT& ctx) = 0;
  // Memory: answer the number of bytes moved (stopping at the first inaccessible byte).
  virtual size_t readMemory(TADDR addr, void* buf, size_t n) = 0;
  virtual size_t writeMemory(TADDR addr, const void* buf, size_t n) = 0;
  virtual void flushCode(TADDR, size_t) {}
  // Suspend counts: previous count, or (DWORD)-1 for an unknown thread.
  virtual DWORD suspend(DWORD tid) = 0;
  virtual DWORD resume(DWORD tid) = 0;
  virtual bool terminate(UINT code) = 0;
};

// The back ends.
std::unique_ptr<Backend> TakeInstalledScript();  // null when no script is installed
std::unique_ptr<Backend> MakeEmulatorBackend();
std::unique_ptr<Backend> MakePtraceBackend();     // null where i386 code cannot run natively

}  // namespace w32dbg
