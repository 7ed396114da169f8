// The views' kit tests: a debug session on a program of the test kit under the emulator back end.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "dbg/kernel.h"
#include "dbg/session.h"
#include "dbg/stores.h"
#include "dbg/win32dbg.h"
#include "pftest.h"
#include "sym/calllist.h"
#include "sym/disasm.h"
#include "sym/modtable.h"
#include "viewhost.h"

namespace kitsession {
// The session's stores, the symbol tables and the views set up afresh, with a host that shows
// nothing; the kit's program `name` copied into the test's folder (its Windows path answered).
inline std::string Start(const pftest::TempDir& dir, const std::string& name) {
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
  Session::SetHost({[](int, const std::string&) {}, [](const std::string&) {}, [](const std::string&) {},
                    [](const std::string&) {}});
  ViewKinds::Reset();
  DbgViews::Init();
  std::ifstream in(std::string(KIT_DIR) + "/" + name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  dir.write(name, bytes.str());
  return dir.win(name);
}
}  // namespace kitsession
