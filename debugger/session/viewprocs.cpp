// The view manager's procedure variables and the input request (dbg/viewprocs.h).
#include "dbg/viewprocs.h"

namespace ViewMgr {
namespace {
// Forwards view operations and input requests to procedures installed at run time, so callers need
// not know who carries them out. A call whose procedure is absent does nothing, or answers false;
// the view calls treat a null view the same way.
ViewProc g_vpEnsureVisible = nullptr;
FrozenProc g_vpIsFrozen = nullptr;
CurrentLineProcs g_vpLines;
}  // namespace

void SetEnsureVisibleProc(ViewProc proc) { g_vpEnsureVisible = proc; }
void SetIsViewFrozenProc(FrozenProc proc) { g_vpIsFrozen = proc; }
void EnsureVisible(void* view) {
  if (g_vpEnsureVisible && view) g_vpEnsureVisible(view);
}
bool IsViewFrozen(void* view) { return g_vpIsFrozen && view && g_vpIsFrozen(view); }

// The set is replaced as a whole: a member left empty switches its operation off.
void SetCurrentLineProcs(const CurrentLineProcs& procs) { g_vpLines = procs; }
void MoveCurrentLine(void* view, int line) {
  if (g_vpLines.move && view) g_vpLines.move(view, line);
}
void StepCurrentLine(void* view, int n) {
  if (g_vpLines.step && view) g_vpLines.step(view, n);
}
void RedrawCurrentLine(void* view) {
  if (g_vpLines.redraw && view) g_vpLines.redraw(view);
}
}  // namespace ViewMgr

namespace InputRequest {
namespace {
BeginProc g_irBegin = nullptr;
EndProc g_irEnd = nullptr;
}  // namespace

// Both procedures are replaced together, so a Begin and its End should fall under the same
// installation.
void Install(BeginProc begin, EndProc end) {
  g_irBegin = begin;
  g_irEnd = end;
}
void Begin(int promptNumber, CharProc proc) {
  if (g_irBegin) g_irBegin(promptNumber, proc);
}
void End() {
  if (g_irEnd) g_irEnd();
}
}  // namespace InputRequest
