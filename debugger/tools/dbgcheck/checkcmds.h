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
  // The commands' name in the error that ends a run at a command the table refuses.
  std::string commandsName = "commands";
};

// Runs commands (read by the host kit: "#" starts a comment) until "quit" or the end of the input;
// answers the exit code (0, or 1 after a command that could not be read: an unknown one, or one
// with too few or too many words, which ends the run).
int RunCommands(std::istream& in, std::ostream& out, const Options& options);

}  // namespace dbgcheck
