// A reporting interface for tests: output, messages and reports collected in order as text lines,
// standard input from a list of lines.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "toolio.h"

namespace omftest {

class CaptureIo : public omf::ToolIo {
 public:
  void Output(const std::string& text) override {
    output += text;
    log.push_back("output " + text);
  }
  void Message(const tToolMsg& msg) override {
    const char* type = msg.msgType == eMsgWarning      ? "warning"
                       : msg.msgType == eMsgError      ? "error"
                       : msg.msgType == eMsgFatalError ? "fatal"
                                                       : "other";
    messages.push_back(std::string(type) + ": " + (msg.msgText ? msg.msgText : ""));
    files.push_back(msg.fileName ? msg.fileName : "(null)");
    numbers.push_back(msg.msgNumber);
    log.push_back("message " + messages.back());
  }
  void File(const char* name, int level) override {
    log.push_back("file " + std::string(name) + " " + std::to_string(level));
    if (onFile) onFile(name);
  }
  void Activity(const tToolData& d) override { log.push_back(std::string("activity ") + d.Activity); }
  void CmdLine(int argc, char** argv) override { log.push_back("cmdline " + omf::JoinArgs(argc, argv)); }
  bool Progress(long lines) override {
    log.push_back("progress " + std::to_string(lines));
    return cancelProgress;
  }
  bool ReadStdinLine(std::string& line) override {
    if (input.empty()) {
      ended = true;
      return false;
    }
    line = input.front();
    input.pop_front();
    return true;
  }
  bool StdinEnded() override { return ended; }
  bool BreakRaised() override { return breakRaised; }
  bool InProcess() const override { return inProcess; }

  std::deque<std::string> input;
  std::string output;
  std::vector<std::string> messages, files, log;
  std::vector<int> numbers;
  bool ended = false, breakRaised = false, cancelProgress = false, inProcess = false;
  // Called as each input is announced (the tests' way into a run under way).
  std::function<void(const char* name)> onFile;
};

// Runs an engine over a command line split at blanks (argv[0] is the tool's name).
template <class Engine>
int RunWords(Engine engine, const std::vector<std::string>& words, omf::ToolIo& io) {
  std::vector<std::string> args{"tool"};
  args.insert(args.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return engine(int(args.size()), argv.data(), io);
}

}  // namespace omftest
