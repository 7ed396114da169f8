// The native debugger's kernel in the main program: its module bodies run once in start-up order
// and the shell's procedures are installed into the kernel's hooks (dbgstart.cpp).
#pragma once

namespace atrium::DebuggerStart {
// Runs the kernel's and the symbol side's module bodies in their order and installs the shell's
// procedures: fatal errors, execution position, caption state text, view updates, field prompts
// and dialog centring. Runs once; a second call does nothing.
void Init();
// True once Init ran (tests).
bool Started();
}  // namespace atrium::DebuggerStart
