// The make utility as a tool DLL, run in process by the tool runner. The build client hands over
// the whole make command line as one argument, so every argument is split at blanks again (a
// quoted part keeps its blanks); commands' output is read from them and reported like the make
// utility's own.
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "dllshell.h"
#include "exec.h"
#include "runhouse.h"

namespace {

void SplitInto(const char* text, std::vector<std::string>& words) {
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (const char* p = text; *p; ++p) {
    char c = *p;
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
}

void ReportChildOutput(const char* text, size_t length) {
  std::fwrite(text, 1, length, stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words;
  words.push_back(argc > 0 && argv[0] ? argv[0] : "tinker");
  for (int i = 1; i < argc; ++i) {
    if (argv[i]) SplitInto(argv[i], words);
  }
  tinker::RunHost host;
  host.childOutput = ReportChildOutput;
  // A console break while the DLL runs, or the runner's cancel flag (the build client's "stop
  // build"), stops the run before its next command.
  host.cancelled = [] { return dllshell_break_flag() != 0 || _GetCancelFlagFromDLL() != 0; };
  int result = tinker::RunMake(words, host);
  if (dllshell_break_flag()) dllshell_clear_break_flag();
  return result;
}
