// The command line a tool starts a program with: the arguments joined by the platform's own rule,
// the inverse of how its C runtime splits a command line, so that each argument reaches the
// program as it was given (blanks, quotes and a trailing backslash as in "C:\My Dir\" included).
#pragma once

#include <string>
#include <vector>

#include "pf/cmdline.h"

namespace tools {

inline std::string JoinArguments(int argc, char* const* argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc && argv[i]; ++i) args.emplace_back(argv[i]);
  return pf::JoinCommandLine(args);
}

}  // namespace tools
