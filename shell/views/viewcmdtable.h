// The debugger's table of view commands and the view manager's flush, as the shell calls them.
// Until the debugger's view subsystem is built these are stand-ins (viewcmdtable_standin.cpp):
// every code they are asked to run is recorded, in order, in a journal that tests read, and
// logged as a stand-in call ("viewcmd: run <code>", "viewmgr: FlushAndUpdate").
#pragma once

#include <vector>

namespace atrium {
namespace ViewCmdTable {
// Runs entry `code` (0 to 255) of the table: the procedure a view module installed there, if any.
void Run(int code);
void Install(int code, void (*proc)());
// The codes run so far, oldest first; Clear empties the journal.
const std::vector<int>& Journal();
void Clear();
}  // namespace ViewCmdTable

namespace ViewMgr {
// Carries out the pending display request and updates every view.
void FlushAndUpdate();
// How often FlushAndUpdate ran since the journal was cleared.
int FlushCount();
}  // namespace ViewMgr
}  // namespace atrium

namespace atrium::DebugOps {
// Runs entry `index` (0 to 255) of the shell's table of debugger operations (stand-in: recorded
// and logged as "debugops: run <index>").
void Run(int index);
const std::vector<int>& Journal();
void Clear();
}  // namespace atrium::DebugOps
