// The make utility's command line: switches, macro definitions, targets and response files, the
// banner and the usage text, and the start-up that runs a whole make.
#pragma once

#include <string>
#include <vector>

#include "pf/result.h"
#include "run.h"

namespace tinker {

// Processes one argument list (the command line, or one line of a response file) and performs the
// checks at its end.
pf::Status ParseArguments(const std::vector<std::string>& arguments);

// Splits one response-file line into arguments; `fileName` and `line` name it in errors.
pf::Result<std::vector<std::string>> SplitResponseLine(const std::string& text, const std::string& fileName,
                                                       int line);

// The banner as it is written to the diagnostics stream.
std::string BannerText();
extern const char* const kUsageText;

// Runs a whole make in the current run with the command line (the program's name first): the
// exit code, or the fatal error that ended the run, with its message and exit code. Inline files
// and the start directory are put back by the run's clean-up (RunMake).
pf::Result<int> Make(const std::vector<std::string>& commandLine);

// The entry of the console program and the tool DLL: a run of its own for the command line,
// a fatal error's message written, the clean-up done; answers the exit code.
int RunMake(const std::vector<std::string>& commandLine, const RunHost& host = RunHost());
int RunMake(int argc, char** argv, const RunHost& host = RunHost());

}  // namespace tinker
