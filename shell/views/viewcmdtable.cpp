// The shell's side of the debugger's command tables (viewcmdtable.h): codes run through the
// debugger's view command table and its operations table; the flush is the kernel's.
#include "viewcmdtable.h"

#include <windows.h>

#include <cstdio>

#include "cmdtable.h"
#include "dbg/viewmgr.h"
#include "statusevent.h"

namespace atrium {
namespace {
// The codes run, oldest first (the last 4096 kept).
constexpr size_t kVtKept = 4096;
std::vector<int> g_viewCmdJournal;
int g_viewFlushCount = 0;

void VtRecord(std::vector<int>& journal, int code) {
  if (journal.size() >= kVtKept) journal.erase(journal.begin(), journal.begin() + kVtKept / 2);
  journal.push_back(code);
}

// The debug output names each command the views run and whether a procedure answers it.
void VtTrace(const char* what, int code, bool installed) {
  char line[96];
  snprintf(line, sizeof line, "%s %d%s\n", what, code, installed ? "" : ": no procedure");
  OutputDebugStringA(line);
}
}  // namespace

void ViewCmdTable::Run(int code) {
  VtRecord(g_viewCmdJournal, code);
  VtTrace("view command", code, ::ViewCmdTable::Installed(code));
  ::ViewCmdTable::Run(code);
}
void ViewCmdTable::Install(int code, void (*proc)()) {
  if (proc) {
    ::ViewCmdTable::Install(code, proc);
  } else {
    ::ViewCmdTable::Install(code, nullptr);
  }
}
const std::vector<int>& ViewCmdTable::Journal() { return g_viewCmdJournal; }
void ViewCmdTable::Clear() {
  g_viewCmdJournal.clear();
  g_viewFlushCount = 0;
}

void ViewMgr::FlushAndUpdate() {
  // The pending display request (the shell reports the status event there, once: the event is
  // cleared), then the kernel's flush, which updates every view.
  ViewMgr::FlushRequest();
  ::ViewMgr::FlushAndUpdate();
  ++g_viewFlushCount;
}
int ViewMgr::FlushCount() { return g_viewFlushCount; }
}  // namespace atrium

namespace atrium::DebugOps {
namespace {
std::vector<int> g_debugOpsJournal;
}  // namespace
void Run(int index) {
  VtRecord(g_debugOpsJournal, index);
  VtTrace("debugger operation", index, ::DbgOps::Installed(index));
  ::DbgOps::Run(index, 0);
}
const std::vector<int>& Journal() { return g_debugOpsJournal; }
void Clear() { g_debugOpsJournal.clear(); }
}  // namespace atrium::DebugOps
