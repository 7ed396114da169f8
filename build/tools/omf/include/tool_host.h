// What the librarian and the import-library maker share: the host of the OMF reader and writer
// (messages that name the file the run works on), the command reader with the blanks, switches and
// response files between names, the new library written beside its target and renamed over it,
// and the run's skeleton. Errors travel as values up to Run, which reports each once, as an error
// message (or the allocator's or the user's status alone), and answers the run's result.
#pragma once

#include <memory>
#include <string>

#include "command_reader.h"
#include "omf_reader.h"
#include "pf/result.h"
#include "toolio.h"
#include "toolkit.h"

namespace omf {

class ToolHost : public OmfHost {
 public:
  // The tool's title in its activity reports, and how it reads its command line: what a response
  // file's end means, whether its lines are echoed, and whether "&" at a line's end joins the next.
  struct Input {
    const char* title;
    CommandReader::ResponseEnd responseEnd;
    bool echoResponses;
    bool ampersandJoinsLines;
  };
  ToolHost(ToolIo& io, const Input& input)
      : io_(io),
        reader_(io, *this, input.responseEnd, input.echoResponses),
        title_(input.title),
        ampersandJoins_(input.ampersandJoinsLines) {}

  ToolIo& io() { return io_; }

  // The status an internal error of the tools' bookkeeping ends a run inside the environment's
  // process with: the one the console program's abnormal end gives.
  static constexpr int kInternalErrorStatus = 3;

 protected:
  // One run over the arguments: the allocator started with the tool's out-of-memory report, the
  // command line reported and gathered, Body(), and Cleanup() however it ended; answers the run's
  // result (0 when Body succeeded).
  int Run(int argc, char** argv);
  virtual pf::Status Body() = 0;
  // Gives back what the run left open; the base closes and removes an unfinished new library.
  virtual void Cleanup();

  // The file the tool's messages name.
  virtual const std::string& ReportFile() const = 0;
  // A message of at most 512 characters, naming ReportFile().
  void Report(const std::string& text, tToolMsgType type);
  // Reports what the tool is doing now, with its title and the tools' copyright.
  void Activity(const char* activity);
  // The end of the run (status 1) once the user broke in or the tools' bookkeeping failed.
  pf::Status CheckBreak();

  // The command line.
  pf::Result<int> Next() { return reader_.Next(); }
  void Unget(int c) { reader_.Unget(c); }
  // The next character that is no blank: a switch (or a host path, handed on with its "/") and a
  // response file after "@" are read on the way.
  pf::Result<int> SkipBlanks();
  // A switch after its "/", through the reader, with the tool's own switches.
  virtual pf::Status ReadSwitch() = 0;
  // A file name at the input's position (blanks and switches before it passed over).
  virtual pf::Result<std::string> ReadPath() = 0;
  // The library's name, the first name of the command line (after `prompt`, and after empty
  // lines), with ".lib" when it has no extension; `missing` is the error when none is given.
  pf::Result<std::string> ReadLibraryName(const char* prompt, const char* missing);

  // The new library: WriteNewLibrary writes the run's modules to a new file beside `out` (on
  // failure to create it naming `shownName`), ReplaceByNewLibrary renames it over `out`.
  pf::Status WriteNewLibrary(const std::string& out, const std::string& shownName);
  pf::Status ReplaceByNewLibrary(const std::string& out);
  const std::string& newLibrary() const { return outTemp_; }

  ToolIo& io_;
  CommandReader reader_;
  CommandReader::Switches switches_;
  std::unique_ptr<OmfState> state_;

 private:
  static int OutOfMemory();
  static ToolHost* current_;

  std::string title_;
  bool ampersandJoins_;
  int outFd_ = -1;
  std::string outTemp_;
};

}  // namespace omf
