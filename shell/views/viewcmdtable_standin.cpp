// Stand-in for the debugger's view command table and the view manager's flush: records what the
// shell asks for (see viewcmdtable.h). Replaced by the debugger's own without touching the shell.
#include "viewcmdtable.h"
#include "statusevent.h"

#include "atrium/standin.h"

namespace atrium {
namespace {
std::vector<int> g_viewCmdJournal;
int g_viewFlushCount = 0;
void (*g_viewCmdProcs[256])() = {};
}  // namespace

void ViewCmdTable::Run(int code) {
  g_viewCmdJournal.push_back(code);
  standin::Log("viewcmd", "run %d", code);
  if (code >= 0 && code < 256 && g_viewCmdProcs[code]) g_viewCmdProcs[code]();
}
void ViewCmdTable::Install(int code, void (*proc)()) {
  if (code >= 0 && code < 256) g_viewCmdProcs[code] = proc;
}
const std::vector<int>& ViewCmdTable::Journal() { return g_viewCmdJournal; }
void ViewCmdTable::Clear() {
  g_viewCmdJournal.clear();
  g_viewFlushCount = 0;
}

void ViewMgr::FlushAndUpdate() {
  // The pending display request first (the shell reports the status event there).
  ViewMgr::FlushRequest();
  ++g_viewFlushCount;
  standin::Log("viewmgr", "FlushAndUpdate");
}
int ViewMgr::FlushCount() { return g_viewFlushCount; }
}  // namespace atrium

namespace atrium::DebugOps {
namespace {
std::vector<int> g_debugOpsJournal;
}  // namespace
void Run(int index) {
  g_debugOpsJournal.push_back(index);
  standin::Log("debugops", "run %d", index);
}
const std::vector<int>& Journal() { return g_debugOpsJournal; }
void Clear() { g_debugOpsJournal.clear(); }
}  // namespace atrium::DebugOps
