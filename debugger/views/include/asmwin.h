// The assembly view (kind 8): 100 instructions around the assembly address disassembled into a
// shared table of lines (address text, optionally the code bytes, the instruction text), the
// current stop marked 0x82 and the previous one 0x83; before that marker a column of breakpoint
// markers (0x84 an instruction with a breakpoint, 0x89 the stop at one); the table moves along
// when the cursor runs into its first or last line.
#pragma once

#include <cstdint>
#include <string>

#include "dbg/viewmgr.h"

namespace AsmWin {
constexpr int kLines = 100;
constexpr char kMarkExec = char(0x82), kMarkPrevious = char(0x83);
constexpr char kMarkBreakpoint = char(0x84), kMarkStopAtBreakpoint = char(0x89);

struct AsmLineRec {
  dbg::TargetAddrRec address;
  uint16_t module = 0;
  uint8_t length = 0;
  uint8_t code[16] = {};
  std::string addressText, text;
};

void Setup(ViewRec& view);
void Rebuild(ViewRec& view);
// The assembly address (the previous one is kept for the 0x83 marker); the views are rebuilt.
void SetAddress(dbg::TargetAddrRec a);
dbg::TargetAddrRec Address();
// At a stop: the current thread's instruction address becomes the assembly address (the old one
// kept as the previous address); the caller refreshes the views.
void FollowExecution();
// The execution address the 0x82 marker follows (by default the current thread's EIP).
void SetExecAddress(dbg::TargetAddrRec a);
dbg::TargetAddrRec ExecAddress();
void ToggleCodeBytes();
// The display flags (bit 0 symbols, bit 1 source): a toggle logs its command, empties the line
// table and rebuilds the assembly views.
void ToggleDisplayFlag(int bit);
uint8_t DisplayFlags();
// Set Disassembly Address with an evaluated address expression: the code there must be
// readable (else "Invalid address" is shown and false answered); the views are rebuilt at it.
bool SetAddressCommand(dbg::TargetAddrRec a);
bool CodeBytes();
// Line n of the table (null when absent) and the table's line count.
const AsmLineRec* Line(int n);
int LineCount();
// The line of an address (the first line of a group sharing the address; 0 when before line 1).
int LineOf(dbg::TargetAddrRec a);
// Moves the table when the cursor is on line 1 or 100, keeping the same instruction under it.
void MoveCursor(ViewRec& view, int cursorLine);
bool GetLine(int n, dbg::TargetAddrRec* address, uint16_t* module);
}  // namespace AsmWin
