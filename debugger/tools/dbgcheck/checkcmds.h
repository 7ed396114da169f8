// dbgcheck's command loop: reads commands, drives the debugger kernel and writes the kernel's
// output (through its character-output procedure) to a stream.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "pf/w32dbg_script.h"

namespace dbgcheck {

struct Options {
  // The scripted target for every start; null starts real programs.
  std::shared_ptr<w32dbg::Script> script;
  // Echo each command before its output.
  bool echo = true;
};

// Runs commands until "quit" or the end of the input; answers the exit code (0, or 1 after a
// command that could not be read).
int RunCommands(std::istream& in, std::ostream& out, const Options& options);

}  // namespace dbgcheck
