// The job distribution library's environment block: what a build's servers are told of the client's
// environment (INCLUDE, CFLAGS) and its working directory.
#pragma once

#include <string>

namespace scatter {

struct EnvironmentBlock {
  std::string include;    // at most 259 characters; empty when unset
  char drive = 0;         // the working directory's drive letter
  std::string directory;  // at most 259 characters; empty when none was given
  std::string cflags;     // at most 499 characters; empty when unset
};

// Fills the block from the environment and `directory` (may be null): the drive is the
// directory's first character when its second is a colon, else the current drive's letter.
EnvironmentBlock ReadEnvironmentBlock(const char* directory);

}  // namespace scatter
