// The assembly view's commands on its current line's address: the breakpoint there set through
// the Breakpoint dialog or toggled, every breakpoint cleared, and the program's next instruction
// moved there (set next statement).
#pragma once

namespace AsmCmd {
void SetBreakpoint();     // the Breakpoint dialog for the line's address
void ToggleBreakpoint();  // the breakpoint there removed, or one set (without a line)
void ClearAll();
void JumpToLine();        // EIP := the line's address
}  // namespace AsmCmd
