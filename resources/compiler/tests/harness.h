// Shared helpers of the compiler's tests: run a compile through the test host in this process and
// describe its trace and output file.
#pragma once

#include <string>
#include <vector>

#include "hostlib.h"
#include "pftest.h"
#include "resfile.h"

namespace kilntest {

// Windows path of the compiler library beside the test program.
std::string Library();

struct Result {
  int code = 0;
  std::string trace;           // host trace lines
  bool haveOutput = false;
  std::vector<unsigned char> bytes;
  std::string dump;            // resdump lines of the output file
};

// Compiles `script` (a file of `dir`) with `args` before it; the output is the default .res beside it
// unless args name one.
Result Compile(const pftest::TempDir& dir, const std::string& script, const std::vector<std::string>& args,
               const kilnhost::Options& extra = {}, const std::string& output = "");

std::string Dump(const std::vector<unsigned char>& bytes, bool form16);

// Appends a little-endian 16- or 32-bit value to a file image being built.
inline void Put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, unsigned v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

}  // namespace kilntest
