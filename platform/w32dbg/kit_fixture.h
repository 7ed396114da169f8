// Test programs for the rule tests: the kit's program under the emulator, or a script that
// behaves like it. Scenarios (the program's first argument): "" says "hi" through the debug
// string and exits with 7 after calling `marked`; "div" divides by zero; "store" writes
// 0x12345678 into `g_watched`; "threads" runs `worker` (debug string "worker", exit code 3) and
// waits for it; "dll" loads the kit's DLL and frees it; "loop" spins until stopped.
#pragma once

#include "pf/w32dbg.h"

#include <memory>
#include <string>

namespace w32dbg {

struct KitInfo {
  TADDR entry = 0;
  BYTE entryByte = 0;
  DWORD entryLength = 1;   // length of the instruction at the entry
  DWORD secondLength = 2;  // and of the one after it
  TADDR marked = 0;        // a function the default scenario calls once
  TADDR watched = 0;       // g_watched
  TADDR worker = 0;        // the second thread's start
  TADDR imageEnd = 0;      // first address past the mapped image
  std::string dllName;
};

class Kit {
 public:
  virtual ~Kit() = default;
  virtual bool launch(const std::string& scenario, PROCESS_INFORMATION& pi) = 0;
  // The emulator kit only: the program with an environment block of its own.
  virtual bool launchWithEnvironment(const std::string&, const char*, PROCESS_INFORMATION&) { return false; }
  KitInfo info;
};

// "script" or "emulator"; null when that back end's programs are not on this machine.
std::unique_ptr<Kit> MakeKit(const std::string& backend);

}  // namespace w32dbg
