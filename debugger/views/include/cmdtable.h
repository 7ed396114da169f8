// The debugger's command procedures by 8-bit code: the view commands (`ViewCmdTable`), which the
// shell's view windows, menus, toolboxes and drops run on the current view, and the debugger
// operations (`DbgOps`), which the shell runs with an argument (the memory view's formats, its
// watchpoint and address commands among them). The view modules fill them when they initialise;
// an entry no module filled does nothing and answers false.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ViewCmdTable {
using Proc = std::function<void()>;
void Install(int code, Proc proc);  // an empty procedure clears the entry
bool Installed(int code);
// Runs entry `code` (0 to 255); false when it holds no procedure.
bool Run(int code);
}  // namespace ViewCmdTable

namespace DbgOps {
using Proc = std::function<void(uint32_t argument)>;
void Install(int index, Proc proc);
bool Installed(int index);
bool Run(int index, uint32_t argument = 0);
}  // namespace DbgOps
