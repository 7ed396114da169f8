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

inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs `program` (a path, or a name in the test program's folder) in the host folder `cwd`, with
// standard input from `input` (closed when empty).
inline ProgramRun RunProgram(const std::string& cwd, const std::string& program, const std::vector<std::string>& args,
                             const std::string& input = "") {
  std::string path = program.find('/') == std::string::npos ? pftest::ProgramDir() + "/" + program : program;
  std::string command = "cd " + ShellQuote(cwd) + " && " + ShellQuote(path);
  for (auto& a : args) command += " " + ShellQuote(a);
  if (input.empty()) {
    command += " </dev/null";
  } else {
    std::string inFile = cwd + "/.stdin";
    std::FILE* f = std::fopen(inFile.c_str(), "wb");
    std::fwrite(input.data(), 1, input.size(), f);
    std::fclose(f);
    command += " <" + ShellQuote(inFile);
  }
  command += " 2>&1";
  ProgramRun run;
  std::FILE* p = popen(command.c_str(), "r");
  if (!p) return run;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) run.output.append(buffer, n);
  int status = pclose(p);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

inline bool HaveProgram(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

inline bool Built(const std::string& file) {
  std::FILE* f = std::fopen((pftest::ProgramDir() + "/" + file).c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

// Assembles `source` (written as name.asm) into name.obj with the independent assembler.
inline bool Assemble(const pftest::TempDir& dir, const std::string& name, const std::string& source) {
  dir.write(name + ".asm", source);
  std::string command = "nasm -f obj -o " + ShellQuote(dir.host(name + ".obj")) + " " + ShellQuote(dir.host(name + ".asm"));
  return std::system(command.c_str()) == 0;
}

}  // namespace omftest
