// The make utility's command line: switches, macro definitions, targets and response files, the
// banner and the usage text, and the start-up that runs a whole make.
#pragma once

#include <string>
#include <vector>

namespace tinker {

// Processes one argument list (the command line, or one line of a response file) and performs the
// checks at its end.
void ParseArguments(const std::vector<std::string>& arguments);

// Splits one response-file line into arguments; `fileName` and `line` name it in errors.
std::vector<std::string> SplitResponseLine(const std::string& text, const std::string& fileName, int line);

// The banner as it is written to the diagnostics stream.
std::string BannerText();
extern const char* const kUsageText;

// Runs the make utility with the program's arguments; answers the exit code.
int RunMake(int argc, char** argv);

}  // namespace tinker
