// The assembly view's commands (asmcmd.h).
#include "asmcmd.h"

#include "asmwin.h"
#include "bptwin.h"
#include "dbg/kernel.h"
#include "dbg/session.h"
#include "dbg/viewmgr.h"

namespace AsmCmd {
namespace {
constexpr int kAcNoLine = 55;  // "No selected line"

// The address and module of the current assembly view's current line.
bool AcLine(dbg::TargetAddrRec* a, uint16_t* module) {
  if (!dbg::ProgramLoaded) return false;
  ViewRec* v = ViewKinds::CurrentView();
  if (!v || v->kind != 8) {
    const std::vector<ViewRec*> views = ViewKinds::Views(8);
    v = views.empty() ? nullptr : views.front();
  }
  if (!v || !AsmWin::GetLine(v->currentLine, a, module)) {
    ViewMgr::RequestUpdate(true, kAcNoLine);
    return false;
  }
  return true;
}

void AcChanged() {
  ViewMgr::RefreshKinds(1u << 8 | 1u << 14);
  ViewMgr::MarkKindDirty(6, 10);
}
}  // namespace

void SetBreakpoint() {
  dbg::TargetAddrRec a;
  uint16_t module = 0;
  if (!AcLine(&a, &module)) return;
  if (!BptWin::Details(a.offset)) return;
  Kernel::WriteMsgAddr(51, a);
  AcChanged();
}

void ToggleBreakpoint() {
  dbg::TargetAddrRec a;
  uint16_t module = 0;
  if (!AcLine(&a, &module)) return;
  if (!Breakpoints::Remove(a.offset)) {
    Breakpoints::BreakRec r;
    r.module = module;
    r.address = a.offset;
    if (!Breakpoints::SetCode(r)) return;
  }
  AcChanged();
}

void ClearAll() {
  if (!dbg::ProgramLoaded) return;
  Kernel::WriteMsg(53);
  Breakpoints::DeleteAllCode();
  AcChanged();
}

void JumpToLine() {
  dbg::TargetAddrRec a;
  uint16_t module = 0;
  if (!AcLine(&a, &module)) return;
  if (!Session::SetProgramCounter(a.offset)) return;
  Kernel::WriteMsgAddr(136, a);
  AsmWin::FollowExecution();
  ViewMgr::RefreshKinds(1u << 3 | 1u << 4 | 1u << 8 | 1u << 9 | 1u << 14);
  ViewMgr::MarkKindDirty(6, 10);
}
}  // namespace AsmCmd
