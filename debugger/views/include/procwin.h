// The procedure view (kind 10, the Function window): the procedures of the program's debug
// information, of the current module or of all modules in module order, one a line: the name
// (25 columns; a name of 22 characters or more shows its first 21 and "... "), the module's file
// name (10), the start address (10, right-aligned) and the calling form, the procedures with a
// frame in the call chain marked. Its commands show the current line's procedure in the source,
// data and assembly views, find procedures and modules by a wildcard pattern, and switch between
// the current module and all modules.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dbg/viewmgr.h"

namespace ProcWin {
// What the commands need of the host: open the source at an address's line, and the main
// window's commands (the Goto View commands 205 assembly, 208 data, 212 memory).
struct Host {
  std::function<bool(dbg::TargetAddrRec code)> showSource;
  std::function<void(unsigned id)> sendCommand;
};
void SetHost(Host host);

void Setup(ViewRec& view);
void Rebuild(ViewRec& view);

// The calling form of a procedure kind ("_near _pascal" for 9; empty for kinds without one).
const char* CallingForm(uint8_t kind);
// The name as the view shows it in its 25 columns.
std::string ShownName(const std::string& name);
// Whether a name matches a pattern ('?' one character, '*' the rest of the name; letters in any
// case).
bool Matches(const std::string& pattern, const std::string& name);
// The procedure of line n (module and procedure index); false outside the list.
bool Entry(uint16_t line, uint16_t* module, uint16_t* proc);
// The line of the n-th procedure (1 the first) whose name (or, with byModule, whose module's file
// name) matches the pattern; 0 when there is none.
uint16_t Find(const std::string& pattern, bool byModule, uint16_t occurrence);

// The commands on the current procedure view's current line.
void FindFunction();
void FindModule();
void FindNext();
void ShowSource();
void ShowLocalData();
void ShowGlobalData();
void ShowAssembly();
void ShowAll();
void ShowMemory();
void CurrentModuleOnly();
void AllModules();
bool CurrentModuleMode();
// Breakpoints at the start of the current procedure: the breakpoint dialog for it; set or clear
// one (a toggle); every code breakpoint removed; one set at, or cleared from, the start of every
// procedure the view lists.
void SetBreakpoint();
void ToggleBreakpoint();
void ClearAllBreakpoints();
void BreakpointsAtAll(bool on);
}  // namespace ProcWin
