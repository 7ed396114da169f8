// Running the commands of a target: prefixes, macro expansion, inline files, once-per-dependent
// commands, the built-in SET, DEL, CD and CHDIR, the command interpreter, programs started
// directly, long command lines through "$MAKE$", and the exit-code rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "run.h"
#include "targets.h"

namespace tinker {

// The switches and run-wide values command execution follows; the start-up fills them in.
struct ExecOptions {
  bool ignoreExitCodes = false;  // /i (and .IGNORE)
  bool keepGoing = false;        // /k
  bool silent = false;           // /s (and .SILENT)
  bool noExecute = false;        // /n
  bool q1 = false;               // /q1 mode
  std::string temporaryDirectory = ".\\";  // ends in a backslash
  uint16_t seed = 0;                       // temporary-name seed, fixed for the run
  // Tools that take their arguments through the environment (.LONGCOMMANDLINE); not owned.
  const std::vector<std::string>* longCommandTools = nullptr;
};

// What a program start answered: the exit code as a signed 16-bit number, or -1 with the
// platform's error code when the program could not be found or started.
struct SpawnResult {
  int code = 0;
  bool started = true;
  unsigned long systemError = 0;
};

// Finds program `program` (trying ".COM", ".EXE", ".BTM", ".BAT" when it has no extension), starts
// it with `arguments` (each preceded by one blank) directly or through the command interpreter,
// and waits for it.
pf::Result<SpawnResult> SpawnProgram(std::string_view program, const std::vector<std::string>& arguments);

// Where the output of started programs goes. Without a sink (the console program) they write to
// the make utility's own standard handles; with one (the in-process build, whose reports go
// through callbacks) their standard output and error are read through a pipe and handed over in
// pieces as they come.
void SetChildOutputSink(ChildOutputSink sink);

class CommandExecution : public CommandRunner {
 public:
  ExecOptions& Options() { return options_; }
  const ExecOptions& Options() const { return options_; }

  // Runs the commands of one due block and restores the start directory afterwards; answers how
  // many commands were due but not run.
  pf::Result<int> RunBlock(const BlockRun& run) override;
  pf::Status RunCommandBlock(bool runInQ1, const std::vector<MacroDependent>& dependents, const std::string& firstDependent,
                       const std::string& target, const std::vector<CommandEntry>& commands);

  // Runs one command whose prefixes were read and whose macros were expanded; answers whether it
  // was a SET. `target` may be null.
  pf::Result<bool> RunCommand(bool q1Mark, bool runInQ1, bool longCommand, bool silent, bool ignore, int maxCode,
                              const std::string& text, const std::string* target);

  // A fresh temporary file name "<dir><seed><counter>.TMP"; the counter moves on with every name.
  std::string TemporaryName();

  // Inline files marked NOKEEP, deleted by DeleteInlineFiles at exit; with `list` each is shown
  // as "\tdel <name>" first.
  const std::vector<std::string>& DeleteList() const { return deleteList_; }
  void DeleteInlineFiles(bool list);

  // Commands that were due but not run (under /n, or in q1 mode), and 255 answers in q1 mode.
  int DueCount() const { return due_; }
  void Reset();

 private:
  pf::Result<std::string> WriteInlineFile(const InlineFileSpec& spec, const std::vector<MacroDependent>& dependents,
                                          const std::string& firstDependent, const std::string& target);

  ExecOptions options_;
  std::vector<std::string> deleteList_;
  uint16_t counter_ = 0;
  uint16_t due_ = 0;
  // A command ran since the current directory was last put back (only a command can move it).
  bool commandsRan_ = false;
};

// The process-wide command execution of the running make utility.
CommandExecution& Execution();

}  // namespace tinker
