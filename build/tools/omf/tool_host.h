// What the librarian and the import-library maker share as hosts of the OMF reader and writer:
// messages that name the file the run works on, fatal errors reported as error messages, and the
// end of a run by ToolExit, which only the tool's own entry catches.
#pragma once

#include <string>

#include "omf_reader.h"
#include "toolio.h"
#include "toolkit.h"

namespace omf {

class ToolHost : public OmfHost {
 public:
  explicit ToolHost(ToolIo& io) : io_(io) {}

  [[noreturn]] void Fatal(const std::string& text) final {
    Report(text, eMsgError);
    throw ToolExit{1};
  }
  [[noreturn]] void EndRun(int status) final { throw ToolExit{status}; }
  [[noreturn]] void FatalErrno(const std::string& text, int err) final;
  ToolIo& io() { return io_; }

 protected:
  // The file the tool's messages name.
  virtual const std::string& ReportFile() const = 0;
  // A message of at most 512 characters, naming ReportFile().
  void Report(const std::string& text, tToolMsgType type);
  void CheckBreak() {
    if (io_.BreakRaised()) throw ToolExit{1};
  }

  ToolIo& io_;
};

}  // namespace omf
