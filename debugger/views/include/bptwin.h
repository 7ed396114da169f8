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
// After a stop: a breakpoint at the stop's address becomes the one hit last.
void AfterStop(uint32_t eip);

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
