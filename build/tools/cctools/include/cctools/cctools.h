// The compiler tools over the host's clang: the compiler driver and compiler rows ("qn", "qnc")
// compile C and C++ sources to OMF objects for 32-bit Windows, the preprocessor rows ("qnpp",
// "qpp") write the preprocessed text. A run reads the compiler switch dialect and response files,
// starts clang for the i686 Windows target with an argument vector and an environment of its own,
// turns clang's diagnostics into the environment's messages and converts the COFF object clang
// writes to OMF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pf/result.h"
#include "tooliface.h"

namespace cctools {

enum class ToolKind { kCompile, kPreprocess };

// What a run needs of whoever runs it (the tool DLL's shell, a test).
class Host {
 public:
  virtual ~Host() = default;
  // A diagnostic: kind eMsgError, eMsgWarning, eMsgFatalError, eMsgContinue or eMsgInfo; file
  // empty and line -1 when it names no position.
  virtual void Message(tToolMsgType type, const std::string& file, long line, const std::string& text) = 0;
  // Console text of the run (the preprocessed text when it goes to the tool's output).
  virtual void Output(const std::string& text) = 0;
  // A file the compile read: level 0 the source, 1 a header.
  virtual void File(const std::string& name, int level) = 0;
  // Polled while clang runs; true stops it.
  virtual bool Cancelled() = 0;
  // The name on this machine for a name of the command line (a build server's translation); mode
  // 0 for reading, 1 for writing. Empty when the name cannot be reached.
  virtual std::string Translate(const std::string& name, int mode) { (void)mode; return name; }
};

// Where the compiler and its headers are.
struct Setup {
  std::string clang;            // host path of the clang program
  std::string runtimeInclude;   // Windows path of the runtime's headers (may be empty or missing)
  std::string includeVariable;  // the INCLUDE environment setting (';'-separated Windows folders)
  std::string tempFolder;       // Windows folder for the run's temporary files
  // The folder the debug information names as the compile's folder: the run's current folder as
  // the build's client names it (empty: the current folder here).
  std::string compileFolder;
};

// The clang program the tools run: the runner's settings file ("runhouse.INI", section "Compiler",
// key "Clang"), else the environment setting RUNHOUSE_CLANG, else "clang-14"; a bare name is looked
// for in the host's program folders (never in the current folder). Empty with an error when none
// is found.
pf::Result<std::string> FindClang(std::string_view configured);

// The setup of a run started from `programsFolder` (the Windows folder of the tools): the compiler
// found by FindClang from the settings, the runtime's headers in <programsFolder>\..\crt32\include,
// INCLUDE, the temporary folder, and on a build server the job's folder as its client names it.
pf::Result<Setup> DefaultSetup(const std::string& programsFolder);

// Reads "@file" arguments: each is replaced by the words of the file (several lines allowed; a
// response file may name another, up to a depth of 8).
pf::Result<std::vector<std::string>> ExpandResponseFiles(const std::vector<std::string>& args, Host& host);

// Runs one tool over its arguments (argument 0 excluded). Answers the tool's exit code: 0 done, 1
// an error in the sources or the command line, 2 a compiler that could not be run, 3 cancelled.
int RunTool(ToolKind kind, const std::vector<std::string>& args, const Setup& setup, Host& host);

}  // namespace cctools
