// What a back end of the debugging interface provides. The front (api.cpp) owns the handles, the
// one-event rule and the debug-thread check; a back end owns one debugged process.
#pragma once

#include "pf/w32dbg.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <memory>
#include <mutex>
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
  int std[3] = {-1, -1, -1};    // host descriptors of its standard input, output and error; -1: the debugger's
};

// In a started child: makes the request's descriptors its standard ones (copied above the three
// first, so that one given as another's number is not overwritten on the way).
inline void TakeStandardDescriptors(const StartRequest& req) {
  int high[3];
  for (int i = 0; i < 3; ++i) high[i] = req.std[i] >= 0 ? fcntl(req.std[i], F_DUPFD_CLOEXEC, 10) : -1;
  for (int i = 0; i < 3; ++i)
    if (high[i] >= 0) dup2(high[i], i);
}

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

// A first-chance exception event.
inline DEBUG_EVENT MakeExceptionEvent(DWORD tid, DWORD code, TADDR at) {
  DEBUG_EVENT ev{};
  ev.dwDebugEventCode = EXCEPTION_DEBUG_EVENT;
  ev.dwThreadId = tid;
  ev.u.Exception.ExceptionRecord.ExceptionCode = code;
  ev.u.Exception.ExceptionRecord.ExceptionAddress = at;
  ev.u.Exception.dwFirstChance = 1;
  return ev;
}

inline DEBUG_EVENT MakeExitProcessEvent(DWORD tid, DWORD code) {
  DEBUG_EVENT ev{};
  ev.dwDebugEventCode = EXIT_PROCESS_DEBUG_EVENT;
  ev.dwThreadId = tid;
  ev.u.ExitProcess.dwExitCode = code;
  return ev;
}

// The exception code a host signal stands for (traps, faults, arithmetic and illegal
// instructions; any other signal gets a code of its own above the signal base).
inline DWORD ExceptionCodeOfSignal(int sig) {
  switch (sig) {
    case SIGTRAP: return EXCEPTION_BREAKPOINT;
    case SIGSEGV:
    case SIGBUS: return EXCEPTION_ACCESS_VIOLATION;
    case SIGFPE: return EXCEPTION_INT_DIVIDE_BY_ZERO;
    case SIGILL: return EXCEPTION_ILLEGAL_INSTRUCTION;
    default: return W32DBG_EXCEPTION_SIGNAL_BASE + DWORD(sig);
  }
}

// A back end whose own thread makes the events and queues them: waiting pops the queue under the
// lock and remembers the event for continuing it.
class QueuedBackend : public Backend {
 public:
  bool waitEvent(RawEvent& out, DWORD millis) override {
    std::unique_lock<std::mutex> lk(m_);
    auto ready = [&] { return !events_.empty(); };
    if (millis == INFINITE)
      cv_.wait(lk, ready);
    else if (!cv_.wait_for(lk, std::chrono::milliseconds(millis), ready))
      return false;
    out.ev = events_.front();
    events_.pop_front();
    last_ = out.ev;
    haveLast_ = true;
    return true;
  }

 protected:
  // How the last event is continued.
  enum class Continued {
    NoEvent,       // nothing to continue
    SecondChance,  // a first chance the program did not handle: the second chance follows at once
    Signal,        // an exception that goes on to the program (not handled, or a second chance)
    Plain,         // anything else: the program runs on
  };

  // Takes the last event for continuing it with `status`; for SecondChance `second` is the event
  // to queue. Called by the thread that owns the queue at that moment.
  Continued takeLast(DWORD status, DEBUG_EVENT& second) {
    if (!haveLast_) return Continued::NoEvent;
    haveLast_ = false;
    if (last_.dwDebugEventCode != EXCEPTION_DEBUG_EVENT) return Continued::Plain;
    bool first = last_.u.Exception.dwFirstChance != 0;
    if (status == DBG_EXCEPTION_NOT_HANDLED && first) {
      second = last_;
      second.u.Exception.dwFirstChance = 0;
      return Continued::SecondChance;
    }
    if (status == DBG_EXCEPTION_NOT_HANDLED || !first) return Continued::Signal;
    return Continued::Plain;
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::deque<DEBUG_EVENT> events_;
  DEBUG_EVENT last_{};
  bool haveLast_ = false;
};

// The back ends.
std::unique_ptr<Backend> TakeInstalledScript();  // null when no script is installed
std::unique_ptr<Backend> MakeEmulatorBackend();
std::unique_ptr<Backend> MakePtraceBackend();     // null where i386 code cannot run natively

}  // namespace w32dbg
