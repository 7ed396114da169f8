// The debugger's table of view commands and the view manager's flush, as the shell calls them
// (the debugger's own tables, debugger/views cmdtable.h, behind them). The codes run are also
// kept, in order, in a journal (the last few thousand), which tests read.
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
// Runs entry `index` (0 to 255) of the table of debugger operations (kept in its journal).
void Run(int index);
const std::vector<int>& Journal();
void Clear();
}  // namespace atrium::DebugOps
