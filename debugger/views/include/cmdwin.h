// The debugger's command line interpreter: a short command word with its arguments (line numbers,
// addresses, expressions, counts), carried out mostly by sending the main window the command of
// the equivalent menu item, so that a typed command and its menu item behave the same. What it
// needs of the program it runs in is the table of procedures `CmdWin::Host`.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dbg/addr.h"

namespace CmdWin {

// Results of Execute.
enum Result : uint8_t { kDone = 0, kError = 1, kRunning = 2, kHelp = 3, kClear = 4, kQuit = 5 };

struct Host {
  // Sends the main window WM_COMMAND with this id (and lParam 0), synchronously.
  std::function<void(unsigned id)> sendCommand;
  std::function<bool()> programLoaded;
  // The address of the first statement of a line of the current source module; false when the
  // line has none.
  std::function<bool(uint16_t line, dbg::TargetAddrRec* address)> lineAddress;
  // The current thread's instruction pointer, with the current address kind.
  std::function<dbg::TargetAddrRec()> executionPosition;
  // Compiles and evaluates an address expression (scope: the current source line with code, else
  // the execution position); 0 an address, 1 it does not compile, 2 no valid address.
  std::function<int(const std::string& text, uint16_t defaultSegment, dbg::TargetAddrRec* out)> evalAddress;
  // Breakpoints: at a line's first statement with a pass count; at an address (in the module
  // that holds it); all cleared; the n-th enabled or disabled. False: refused.
  std::function<bool(uint16_t line, dbg::TargetAddrRec address, uint16_t limit)> addLineBreakpoint;
  std::function<bool(dbg::TargetAddrRec address)> setBreakpointAt;
  std::function<void()> clearBreakpoints;
  std::function<bool(uint16_t n, bool enable)> enableBreakpoint;
  // The memory view's address (and its segment, the default of its expressions).
  std::function<dbg::TargetAddrRec()> memoryAddress;
  std::function<void(dbg::TargetAddrRec address)> setMemoryAddress;
  std::function<void(dbg::TargetAddrRec address)> setAssemblyAddress;
  // Runs the program to an address (the go-until address, run mode 10).
  std::function<void(dbg::TargetAddrRec address)> runTo;
  // The source view: a line of the current source module made current; the source of an
  // address shown (false when its module has no debug information or the address no line).
  std::function<void(uint16_t line)> showSourceLine;
  std::function<bool(dbg::TargetAddrRec address)> showSourceAt;
  // Rebuilds the views of a kind (7 memory, 8 assembly, 14 breakpoints) and marks the views that
  // show breakpoint markers dirty.
  std::function<void(int kind)> rebuildViews;
  std::function<void()> breakpointsChanged;
  // Carries out pending view updates (after a command that returned normally).
  std::function<void()> flushViews;
};
void SetHost(Host host);

// Step mode source (initial) or assembly.
void Init();
bool AssemblyStepMode();

// Interprets one line; *output receives "Error: <message>" for kError (at most 255 characters).
Result Execute(const std::string& text, std::string* output);

}  // namespace CmdWin
