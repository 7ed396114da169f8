// The debug session control: which program is debugged, its start with its debug information,
// its end; the breakpoint store and its file beside the program; the runs and steps of the
// program with the stops they end in. The host (the main program, or a test) gives the texts
// their windows through `Session::Host`.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Session {

// What the session needs of its host.
struct Host {
  // A line of the error view (kind 1 error, 2 warning).
  std::function<void(int kind, const std::string& text)> addError;
  // The caption's status text while the debug information is read.
  std::function<void(const std::string& text)> showStatus;
  // A warning message box.
  std::function<void(const std::string& text)> warningBox;
  // A debug text of the program (a line of the trace view).
  std::function<void(const std::string& text)> logText;
  // A line of the debugger's log: a breakpoint's log text at a hit that acts, the error of a
  // condition that cannot be used. It is handed over on the thread that runs the program (the
  // host writes it to the log once the run is over); logText takes it when this is not set.
  std::function<void(const std::string& text)> logLine;
};
void SetHost(Host host);
// Hands a text to the host's caption status (the debug information being read).
void ShowStatus(const std::string& text);

// 0 cannot be opened or no "MZ", 2 other MZ, 3 16-bit Windows ("NE"), 4 Win32 ("PE"), 5 the
// 32-bit DOS extender's stub.
uint8_t ExeKind(const std::string& path);

// Starts the program (a Windows path, never split at blanks) with its arguments, reads its debug
// information and the breakpoints of its ".BPT" file. Any program still loaded is ended first.
// False when it did not start (the error view or a box said why).
bool LoadProgram(const std::string& path, const std::string& args, bool readBreakpointFile = true);
// Ends the program and saves its breakpoints into its ".BPT" file.
void EndProgram();
bool Loaded();
bool HasDebugInfo();
const std::string& ProgramPath();
// The program's breakpoint file: the program path with the extension ".BPT".
std::string BreakpointFileName(const std::string& programPath);

// Where the current thread stands.
struct Where {
  uint32_t eip = 0;
  uint16_t module = 0;  // 0: no module of the module table
  uint16_t file = 0;    // source file of the module's line table
  uint16_t line = 0;    // 0: no line
  bool lineStart = false;  // eip is the first address of a line entry
  std::string fileName;  // in capital letters, as the debug information has it
  std::string proc;
};
Where Position();
Where PositionOf(uint32_t eip);

// Break: the user's break (Break) stopped the program where it was.
// DllLoaded: with the ask-for-DLL setting on, a run stops when the program loads a DLL.
// Watchpoint: a hardware watchpoint caught an access to the bytes it watches.
enum class Stop { Breakpoint, Step, Ended, Exception, NotLoaded, Other, Break, DllLoaded, Watchpoint };
struct StopInfo {
  Stop kind = Stop::Other;
  int code = 0;            // the kernel's stop code
  uint32_t exitCode = 0;   // Ended
  uint32_t exception = 0;  // Exception
  // A breakpoint whose condition could not be evaluated stops the program and says why here.
  std::string message;
  // DllLoaded: the text to show, "<NAME>: loaded" (the DLL's file name without directory and
  // extension, in capitals).
  std::string note;
};

// The run mode of the last run (the kernel's RunMode): 1 go, 6 go to return, 8 step over,
// 9 step into, 10 run to an address.
// Run to main: the program runs to its main or WinMain (the name in any case). With the start-up
// setting it stays at its entry and main gets a breakpoint (unless one is there), so that the
// next Go stops there. Without such a procedure the program stays at its entry.
StopInfo RunToMain(bool startup = false);
StopInfo Go();
StopInfo StepInto();
StopInfo StepOver();
StopInfo StepOut();
// One machine instruction (mode 11, the assembly view's Step Into); over a call the call runs
// whole to its return (mode 12, the assembly view's Step Over).
StopInfo StepInstructionInto();
StopInfo StepInstructionOver();
StopInfo RunTo(uint32_t address);
// Set next statement: the current thread goes on at `address` (its EIP set, the stop's register
// set with it); false without a program or a thread.
bool SetProgramCounter(uint32_t address);
// Runs on until the program ends (breakpoints are passed by).
StopInfo GoUntilEnd();

// The first code address of a source line of a file (matched by its name without directory,
// in any case); false when the line has no code.
bool LineAddress(const std::string& file, uint16_t line, uint32_t* address, uint16_t* module);
// The module whose line table has a file of that name (0 none), and that file's number there.
uint16_t ModuleOfFile(const std::string& file, uint16_t* fileNumber);
// The source name of a module's line-table file.
std::string SourceName(uint16_t module, uint16_t file);

// Stops the program where it is (the debug layer's break-in) while a run of the run-step thread
// goes on; that run ends with a Break stop. A source-line step ends at its next instruction.
void Break();

}  // namespace Session

// The run-step thread: one worker that makes the runs and steps of the session while the
// user-interface thread goes on with its messages. `Release` hands it one run and returns at
// once; when the run is over the thread keeps its stop and calls `done` (on the worker thread:
// the host posts itself a message there and takes the stop with `Result`). One run at a time.
namespace RunStep {
bool Release(std::function<Session::StopInfo()> run, std::function<void()> done);
bool Busy();
Session::StopInfo Result();
// Waits until the run in hand is over (its `done` has been called).
void Wait();
// The same for at most that long; false when the run still goes on.
bool WaitFor(int milliseconds);
}  // namespace RunStep

namespace Breakpoints {

// The flags of a breakpoint (as its file keeps them): enabled; log (the text goes to the log at
// each hit that acts); break (the hit stops the program; without it the program runs on).
constexpr uint8_t kEnabled = 0x01;
constexpr uint8_t kLog = 0x02;
constexpr uint8_t kBreak = 0x04;

struct BreakRec {
  uint16_t module = 0;
  uint32_t address = 0;
  uint16_t line = 0;
  uint16_t limit = 0;     // acts from the limit-th hit on (0 and 1: every hit)
  uint16_t hits = 0;
  std::string condition;  // kept with the breakpoint and its file
  std::string action;
  std::string logText;
  uint8_t flags = 0;
  uint16_t message = 0;
  uint32_t thread = 0;    // 0: every thread
  uint8_t saved = 0;      // the program's own byte while planted
};

// Sets or removes the breakpoint at a source line; answers true when one is set afterwards.
// False with *ok false when the line has no code.
bool Toggle(const std::string& file, uint16_t line, bool* ok);
// Sets the pass limit and the condition of the breakpoint at an address; the condition is compiled
// in the scope of that address (an empty text takes it away) and evaluated at each hit before the
// hit is counted: the breakpoint acts when it is true. False, with the compiler's message in
// *error, when there is no breakpoint there or the text does not compile; the breakpoint then
// stays as it was.
bool SetCondition(uint32_t address, const std::string& condition, uint16_t limit, std::string* error);
// Sets what a hit that acts does (kLog with its text, kBreak); false when there is no breakpoint
// there. Neither flag: the hit is counted only.
bool SetActions(uint32_t address, uint8_t flags, const std::string& logText);
// Enables or disables the breakpoint at an address (a disabled one is kept and not planted).
bool SetEnabled(uint32_t address, bool on);
// Adds a code breakpoint; the store adds kEnabled, and kBreak when the record neither logs nor
// breaks (a plain breakpoint). A condition given with it is compiled at its address.
bool SetCode(const BreakRec& rec);
bool Remove(uint32_t address);
const BreakRec* At(uint32_t address);
bool HasLine(uint16_t module, uint16_t line);
// A breakpoint at a source line of a module (an enabled one when the line has several); null when
// there is none.
const BreakRec* AtLine(uint16_t module, uint16_t line);
const std::vector<BreakRec>& All();
void DeleteAllCode();

// Planting around a run: every enabled breakpoint (and the temporary ones) in list order;
// removing strictly in the reverse order.
// Breakpoints of modules that are not in memory (a DLL not loaded yet or gone) are not planted.
void PlantAll(const std::vector<uint32_t>& temporary);
void RemoveAll();
// The breakpoints of a symbol file's modules move by delta (its DLL was loaded elsewhere).
void Rebase(uint32_t symbolFile, int64_t delta);

}  // namespace Breakpoints

namespace BptFile {
// A breakpoint file's bytes (native or Java), read whole (at most 16 MB); false when it cannot be
// opened.
bool ReadWhole(const std::string& name, std::string* out);
// Reads a program's breakpoint file into the snapshot (texts kept up to 255 characters); false
// when there is none or it is not a breakpoint file.
bool Read(const std::string& programPath);
// The snapshot from the breakpoint store, then written to the name the last read computed.
bool Write();
// Re-creates the snapshot's breakpoints at their lines' current addresses.
void Apply();
void SetReadEnabled(bool on);  // the LASTBPT option word
bool ReadEnabled();
}  // namespace BptFile
