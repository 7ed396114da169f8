// How the OMF tools reach their caller: console output, reports (messages, files, activities,
// the command line, progress) and standard input. The console programs print; the tool DLLs hand
// everything to the tool-DLL shell; tests capture it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tooliface.h"

namespace omf {

class ToolIo {
 public:
  virtual ~ToolIo() = default;
  virtual void Output(const std::string& text) = 0;
  virtual void Message(const tToolMsg& msg) = 0;
  virtual void File(const char* name, int level) = 0;
  virtual void Activity(const tToolData& data) = 0;
  virtual void CmdLine(int argc, char** argv) = 0;
  // Lines processed; answers true when the caller asks to cancel.
  virtual bool Progress(long lines) = 0;
  // One line of standard input without its line end; false when none could be read.
  virtual bool ReadStdinLine(std::string& line) = 0;
  virtual bool StdinEnded() = 0;
  // True once a console break asked the run to stop.
  virtual bool BreakRaised() = 0;
  // True when the tool runs inside the environment's own process (a tool DLL): a failed check of
  // the tools' own bookkeeping then ends the run with an error, not the process.
  virtual bool InProcess() const { return false; }
};

// The console programs' form: output and messages on standard output, input from standard input.
// A message shows as "file : warning: text" (or "error", "fatal error"), without the file part when
// it names none.
class ConsoleIo : public ToolIo {
 public:
  void Output(const std::string& text) override;
  void Message(const tToolMsg& msg) override;
  void File(const char*, int) override {}
  void Activity(const tToolData&) override {}
  void CmdLine(int, char**) override {}
  bool Progress(long) override { return false; }
  bool ReadStdinLine(std::string& line) override;
  bool StdinEnded() override;
  bool BreakRaised() override;
};

// Reads one line of any length from a stream, without its line end (a carriage return before it
// goes too); false at the end of the stream with nothing read.
bool ReadStreamLine(std::FILE* stream, std::string& line);

// Joins arguments the way the tools report their command line: each followed by one blank.
std::string JoinArgs(int argc, char** argv, int first = 1);

// printf into a std::string, cut at `limit` characters.
std::string Format(size_t limit, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace omf
