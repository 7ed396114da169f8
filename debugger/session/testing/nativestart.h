// The native debug session's start-up for tests and benchmarks: the debugging API, the kernel
// and its target tables, the module table, the call list and the disassembler set up afresh,
// then the target's capabilities read and the debug thread started. The caller installs its
// session host (Session::SetHost) and its views afterwards.
#pragma once

#include "dbg/kernel.h"
#include "dbg/stores.h"
#include "dbg/win32dbg.h"
#include "sym/calllist.h"
#include "sym/disasm.h"
#include "sym/modtable.h"

namespace nativestart {

inline void Start() {
  Win32Dbg::Init();
  Kernel::Init();
  TargetArith::Init();
  TraceBuf::Init();
  Watchpoints::Init();
  Threads::Clear();
  ModTable::Init();
  CallList::Reset();
  Disasm::Init();
  Win32Dbg::InitTargetCaps();
  Win32Dbg::StartDebugThread();
}

}  // namespace nativestart
