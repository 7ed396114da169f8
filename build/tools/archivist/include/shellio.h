// The tools' reporting interface inside a tool DLL: everything goes to the tool-DLL shell, which
// hands it to the run's callbacks.
#pragma once

#include <cstdio>

#include "dllshell.h"
#include "toolio.h"

namespace omf {

class ShellIo : public ToolIo {
 public:
  void Output(const std::string& text) override {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
  void Message(const tToolMsg& msg) override { dllshell_message(&msg); }
  void File(const char* name, int level) override { dllshell_file(name, level); }
  void Activity(const tToolData& data) override { dllshell_activity(&data); }
  void CmdLine(int argc, char** argv) override { dllshell_cmdline(argc, argv); }
  bool Progress(long lines) override { return dllshell_progress(lines) != 0; }
  bool ReadStdinLine(std::string& line) override { return ReadStreamLine(stdin, line); }
  bool StdinEnded() override { return std::feof(stdin) != 0; }
  bool BreakRaised() override { return dllshell_break_flag() != 0; }
  bool InProcess() const override { return true; }
};

}  // namespace omf
