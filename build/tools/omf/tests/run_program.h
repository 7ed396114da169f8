// Golden-test helpers: running a built program of this tree in a folder, with its output captured,
// and assembling fixtures with the independent assembler when it is installed.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pftest.h"

namespace omftest {

struct ProgramRun {
  int status = -1;
  std::string output;  // standard output and standard error, interleaved
};

// Runs `program` (a path, or a name in the test program's folder) in the host folder `cwd`, with
// standard input from `input` (closed when empty).
inline ProgramRun RunProgram(const std::string& cwd, const std::string& program, const std::vector<std::string>& args,
                             const std::string& input = "") {
  std::string path = program.find('/') == std::string::npos ? pftest::ProgramDir() + "/" + program : program;
  std::vector<std::string> argv = {path};
  argv.insert(argv.end(), args.begin(), args.end());
  pftest::RunOptions o;
  o.cwd = cwd;
  o.err = pftest::RunOptions::kWithOut;
  if (!input.empty()) {
    o.in = cwd + "/.stdin";
    std::FILE* f = std::fopen(o.in.c_str(), "wb");
    std::fwrite(input.data(), 1, input.size(), f);
    std::fclose(f);
  }
  ProgramRun run;
  pftest::RunResult r = pftest::Run(argv, o);
  run.output = r.out;
  run.status = r.code;
  return run;
}

inline bool HaveProgram(const std::string& name) {
  return pftest::HaveTool(name);
}

inline bool Built(const std::string& file) {
  std::FILE* f = std::fopen((pftest::ProgramDir() + "/" + file).c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

// Assembles `source` (written as name.asm) into name.obj with the independent assembler.
inline bool Assemble(const pftest::TempDir& dir, const std::string& name, const std::string& source) {
  dir.write(name + ".asm", source);
  return pftest::Run({"nasm", "-f", "obj", "-o", dir.host(name + ".obj"), dir.host(name + ".asm")}).code == 0;
}

}  // namespace omftest
