// The breakpoint view (kind 14): one line a breakpoint, in breakpoint number order (marker of
// the breakpoint hit last, enabled or disabled, location, address, count and limit, what a hit
// does, condition, action, log text), and its commands on the current line's breakpoint.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dbg/viewmgr.h"

namespace Breakpoints {
struct BreakRec;
}

namespace BptWin {

// The line of breakpoint `b` (the view's line without its margin), and the header line.
std::string LineText(const Breakpoints::BreakRec& b, bool lastHit);
// While no program is loaded the view lists the breakpoints set in source windows (the pending
// list): the file's name and the line, enabled, set to break; no address yet.
std::string PendingLineText(const std::string& file, int32_t line);
std::string HeaderText();
// The Breakpoint dialog's location of a code address: the module's file name, "." and the
// procedure's name (cut to 32 characters and "..."), or "(unknown)" without a module or procedure.
std::string DialogLocation(uint16_t module, uint32_t address);

// What the host does for the commands: the source of a breakpoint's line shown in the editor;
// the detail dialog for a code breakpoint at an address (the breakpoint there, or the last
// values given for that address, or the defaults; true when OK set it); a view kind shown; a
// pending breakpoint's file opened at its line; the source windows told the pending list changed.
struct Host {
  std::function<bool(uint32_t address)> showSource;
  std::function<bool(uint32_t address)> details;
  std::function<void(int kind)> showView;
  std::function<void(const std::string& file, int32_t line)> showPendingSource;
  std::function<void()> pendingChanged;
  // True while a Java program is debugged: its breakpoints are the source breakpoints of the
  // store (the pending list's), listed and worked the same way while the program is loaded.
  std::function<bool()> javaSession;
};
void SetHost(Host host);

void Setup(ViewRec& view);
void Rebuild(ViewRec& view);
// After the breakpoint store changed elsewhere (a source window, a dialog): the breakpoint and
// assembly views are rebuilt and the source views marked for redraw.
void Changed();
// After a stop: a breakpoint at the stop's address becomes the one hit last.
void AfterStop(uint32_t eip);

// The breakpoint markers the procedure, call and module views draw in the column before their own
// markers; `exec` is the program's current instruction address. 0x89: the program stands at the
// breakpoint hit last, and it lies in the line's procedure (module); 0x84 (procedure view) or 0x86
// (call and module views): the procedure (module) holds a code breakpoint; else a blank. The call
// view leaves its current line blank and marks the stop on its first two entries.
char ProcedureMarker(uint16_t module, uint16_t proc, uint32_t exec);
char CallMarker(int entry, bool currentLine, uint16_t module, uint16_t proc, uint32_t exec);
char ModuleMarker(uint16_t module, uint32_t exec);
// The module view's second column: 0x88 while stepping may enter the module, else a blank.
char SteppingMarker(uint16_t module);

// The commands on the current line's breakpoint (n, the breakpoint's number): show source, show
// assembly, delete, enable, disable; delete all; a code breakpoint at an address through the
// detail dialog.
void ShowSource();
void ShowAssembly();
void Delete();
void DeleteAll();
void Enable();
void Disable();
void SetAt(uint32_t address);
// The host's detail dialog for a code breakpoint at an address (false without one, or cancelled).
bool Details(uint32_t address);
// The current line's breakpoint through the detail dialog (false when the view lists none).
bool EditCurrent();

}  // namespace BptWin
