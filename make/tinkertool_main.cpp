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

// A command's program runs as a tool in this process: through the build client's tool-command
// routine when one is set, else through the runner's table (programs without a row go to the shell
// tool, which starts them). A command queued as a job counts as done.
// A command whose macros left no program runs nothing. The shell tool reports its own command line.
int RunToolCommand(const std::string& program, const std::string& arguments) {
  if (program.empty()) return 0;
  std::string line = arguments.empty() ? program : program + " " + arguments;
  if (_FindDll(program.c_str()) != _FindDll(nullptr)) dllshell_cmdline1(line.c_str());
  tToolCallbacks* callbacks = _GetRunningCallbacks();
  int answer = 1;
  if (tToolCommandProc hook = _GetToolCommandHook(); hook && callbacks) {
    answer = hook(program.c_str(), arguments.c_str(), callbacks, 0);
  } else if (callbacks) {
    std::string tool = program, text = arguments;
    char* argv[] = {tool.data(), text.data(), nullptr};
    answer = _RunDll(_FindDll(tool.c_str()), 2, argv, callbacks) == RUNDLL_OK ? 2 : 1;
  }
  if (answer == 3) return 0;
  int code = _GetDllReturnCode();
  // A tool that ended well while the build was being cancelled: the run stops before its next command.
  if (answer != 2 && code == 0 && _GetCancelFlagFromDLL()) return 0;
  return answer == 2 ? code : (code != 0 ? code : 1);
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
  host.toolCommand = RunToolCommand;
  // A console break while the DLL runs, or the runner's cancel flag (the build client's "stop
  // build"), stops the run before its next command.
  host.cancelled = [] { return dllshell_break_flag() != 0 || _GetCancelFlagFromDLL() != 0; };
  int result = tinker::RunMake(words, host);
  if (dllshell_break_flag()) dllshell_clear_break_flag();
  return result;
}
