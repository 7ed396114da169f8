// One run of the make utility: every table and cache of the run (macros, targets and rules, stamps,
// directory listings, options, the conditional stack, the run's streams) lives in a `Run`, made
// when the run starts and destroyed, with all it holds, when it ends. Runs follow each other in
// one process without leaving state behind.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "pf/result.h"

namespace tinker {

using DiagnosticWriter = void (*)(void* context, const char* text, size_t length);
using ExitRoutine = void (*)(int exitCode);
// Gets the output of every command the run starts; null lets commands write to the run's own
// standard output.
using ChildOutputSink = void (*)(const char* text, size_t length);
// Asked before each command: true ends the run with "terminated by user".
using CancelQuery = bool (*)();
// Runs a command's program in place of starting it (the in-process build): the exit code, or
// kToolCommandDeclined when the program is to be started as usual.
using ToolCommand = int (*)(const std::string& program, const std::string& arguments);
constexpr int kToolCommandDeclined = -0x7FFFFFFF;

// How the program around the engine meets a run: where text goes, where commands' output goes,
// and how it asks the run to stop.
struct RunHost {
  DiagnosticWriter diagnostics = nullptr;  // null: standard error
  void* diagnosticsContext = nullptr;
  DiagnosticWriter output = nullptr;  // null: standard output
  void* outputContext = nullptr;
  ChildOutputSink childOutput = nullptr;
  CancelQuery cancelled = nullptr;
  ToolCommand toolCommand = nullptr;
  // The console program's end after a console break (null: breaks are not handled). From the
  // first block of commands a run starts until its end, a break cleans up its inline files and
  // then calls it with the fatal exit code; the library never ends the process itself. Before
  // that block the run has nothing to clean up and sets no handler: the program's own answer to a
  // break stands (the console program ends at once with the fatal code).
  void (*consoleBreakEnd)(int code) = nullptr;
  // The process ends as soon as the run returns: the run's tables are left in place for the
  // system to take back with the process, instead of being freed entry by entry.
  bool processEndsAfterRun = false;
};

// The state that is not a table of its own: the streams, the makefile position of messages and
// the command line's progress.
struct RunContext {
  struct Sink {
    DiagnosticWriter writer = nullptr;
    void* context = nullptr;
  };
  Sink diagnostics;
  Sink output;
  ExitRoutine exitRoutine = nullptr;
  ChildOutputSink childOutput = nullptr;
  CancelQuery cancelled = nullptr;
  ToolCommand toolCommand = nullptr;
  void (*consoleBreakEnd)(int code) = nullptr;
  // Sets the run's break handler, once, before the first block of commands; null: none is set.
  void (*armConsoleBreak)() = nullptr;
  bool consoleBreakArmed = false;
  // Runs the programs of !IF expressions; null: the built-in one.
  int (*programRunner)(const std::string& program, const std::optional<std::string>& arguments) = nullptr;

  std::string makefileName;
  bool haveMakefile = false;
  int line = 0;
  unsigned locationChanges = 0;

  void* errorFile = nullptr;  // the /X file's handle while it is open
  bool errorStreamChosen = false;
  char pendingSwitch = 0;
  bool cleanedUp = false;
  // The exit code of an allocation failure that reached the start of the run; 0: the usual one.
  int noMemoryExitCode = 0;
};

class Run {
 public:
  Run();
  explicit Run(const RunHost& host);
  ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  RunContext& context() { return context_; }

  // The table in `slot`, made by `make` on first use and destroyed by `destroy` with the run
  // (newest first).
  void* Table(int slot, void* (*make)(), void (*destroy)(void*)) {
    void* table = static_cast<size_t>(slot) < tables_.size() ? tables_[slot].table : nullptr;
    return table ? table : MakeTable(slot, make, destroy);
  }

 private:
  void* MakeTable(int slot, void* (*make)(), void (*destroy)(void*));
  struct Entry {
    void* table = nullptr;
    void (*destroy)(void*) = nullptr;
  };
  RunContext context_;
  std::vector<Entry> tables_;
  std::vector<int> order_;  // slots in the order their tables were made
};

// The run in progress on this thread. Outside any run (tests of one unit) it is the thread's
// standing run, which lives until the thread ends.
namespace run_detail {
extern thread_local Run* currentRun;
Run& StandingRun();
}  // namespace run_detail
inline Run& CurrentRun() {
  Run* run = run_detail::currentRun;
  return run ? *run : run_detail::StandingRun();
}
inline RunContext& Context() { return CurrentRun().context(); }

// Makes `run` the current run for its lifetime, and the one before current again afterwards.
class RunScope {
 public:
  explicit RunScope(Run& run);
  ~RunScope();
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

 private:
  Run* previous_;
};

int NextTableSlot();

}  // namespace tinker
