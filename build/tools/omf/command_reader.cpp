// The OMF tools' shared command reader.
#include "command_reader.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include <windows.h>

#include "toolkit.h"

namespace omf {

pf::Result<int> CommandReader::Next() {
  if (!pushed_.empty()) {
    int c = pushed_.back();
    pushed_.pop_back();
    return c;
  }
  if (io_.BreakRaised()) return RunEndError(1);
  if (!textDone_) {
    if (textPos_ < text_.size()) return int(static_cast<unsigned char>(text_[textPos_++]));
    textDone_ = true;
    return int('\n');
  }
  if (linePos_ >= line_.size()) PF_TRY(ReadLine());
  return int(static_cast<unsigned char>(line_[linePos_++]));
}

void CommandReader::AppendArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.size() > 1 && arg[0] == '@') {
      char value[4096];
      DWORD n = GetEnvironmentVariableA(arg.c_str() + 1, value, sizeof value);
      if (n > 0 && n < sizeof value) arg = value;
    }
    AppendText(arg + " ");
  }
}

pf::Status CommandReader::ReadLine() {
  io_.Output(prompt_);
  std::string line;
  if (response_) {
    if (ReadStreamLine(response_, line)) {
      if (echo_) io_.Output(line + "\n");
    } else {
      if (responseEnd_ == ResponseEnd::kInputEnds) return RunEndError(1);
      // The response file is used up: every prompt after it is answered with an empty line, which
      // takes its default, so that a response file without the closing ";" (the project
      // makefile's object list) does what it lists. A field that waits for more than empty lines
      // (the library's name) would wait for ever: after a few the run ends with a message.
      if (++emptyAfterResponse_ > kEmptyLinesAfterResponse)
        return FatalError("The response file ended before the command line was complete.  ");
      line.clear();
    }
  } else if (!io_.ReadStdinLine(line)) {
    if (io_.StdinEnded()) {
      // The librarian's input ended before the ";" that ends its command line: as at a terminal,
      // where each prompt answered with Return takes its default, the rest takes the defaults and
      // what was asked is done. Once only: input that is read on after that ends the run.
      if (responseEnd_ != ResponseEnd::kEmptyLinesFollow || endedInput_) return RunEndError(1);
      endedInput_ = true;
      if (!host_.Warning("The input ended without ';': the remaining prompts take their defaults.  "))
        return RunEndError(1);
      line = ";";
    } else {
      line.clear();
    }
  }
  line_ = line + "\n";
  linePos_ = 0;
  return {};
}

pf::Status CommandReader::OpenResponseFile(const std::string& name) {
  if (name.empty()) return FatalError("'@' seen, expected a response-file's name.  ");
  std::FILE* f = pf_fopen(name.c_str(), "r");
  if (!f) return ErrnoError(Format(512, "Can't open '%s' for responses.  ", name.c_str()), errno);
  CloseResponseFile();
  response_ = f;
  echo_ = echoResponses_;
  return {};
}

void CommandReader::CloseResponseFile() {
  if (response_) std::fclose(response_);
  response_ = nullptr;
  echo_ = false;
}

pf::Status CommandReader::ReadSwitch(Switches& switches, const std::function<bool(const std::string& name)>& own) {
  int c = 0;
  std::string name;
  OMF_TRY_SET(name, SwitchName(c));
  if (name.empty() && c == '?') return RunEndError(0);
  if (IsPrefix(name, "batch", 1)) {
    switches.batch = true;
  } else if (IsPrefix(name, "help", 1)) {
    return RunEndError(0);
  } else if (IsPrefix(name, "nologo", 3)) {
  } else if (IsPrefix(name, "noignorecase", 3)) {
    switches.caseChosen = true;
    switches.caseSensitive = true;
  } else if (IsPrefix(name, "ignorecase", 1)) {
    switches.caseChosen = true;
    switches.caseSensitive = false;
  } else if (IsPrefix(name, "pagesize", 1)) {
    OMF_TRY_SET(switches.pageSize, PageSizeValue(c));
  } else if (!own(name)) {
    // Not passed over: the letters after it would otherwise be read as names.
    return FatalError(Format(512, "Unknown switch '/%s' in command line.  ", name.c_str()));
  }
  Unget(c);
  return {};
}

pf::Result<std::string> CommandReader::SwitchName(int& c) {
  std::string name;
  OMF_TRY_SET(c, Next());
  while (name.size() < 15 && std::isalpha(c)) {
    name += char(std::tolower(c));
    OMF_TRY_SET(c, Next());
  }
  return name;
}

pf::Result<unsigned> CommandReader::PageSizeValue(int& c) {
  unsigned long n = 0;
  if (c == ':') {
    OMF_TRY_SET(c, Next());
    while (std::isdigit(c)) {
      if (n < 1000000) n = n * 10 + unsigned(c - '0');
      OMF_TRY_SET(c, Next());
    }
  }
  // Pages beyond 32,768 bytes do not fit the header's page-size word.
  if (n < 16 || n > 32768 || (n & (n - 1))) return FatalError("Pagesize must be >= 16 and a power of 2.  ");
  return unsigned(n);
}

pf::Result<bool> CommandReader::HostPathAhead() {
  std::vector<int> seen;
  int c;
  OMF_TRY_SET(c, Next());
  seen.push_back(c);
  std::string first;
  while (c > ' ' && c != '/' && c != ',' && c != ';' && first.size() < 260) {
    first += char(c);
    OMF_TRY_SET(c, Next());
    seen.push_back(c);
  }
  for (auto it = seen.rbegin(); it != seen.rend(); ++it) Unget(*it);
  if (c != '/' || first.empty()) return false;
  DWORD attributes = GetFileAttributesA(("C:\\" + first).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

pf::Result<std::string> CommandReader::ReadHostPath() {
  std::string path = "C:\\";
  int c;
  OMF_TRY_SET(c, Next());
  while (c > ' ' && c != ',' && c != ';') {
    path += c == '/' ? '\\' : char(c);
    OMF_TRY_SET(c, Next());
  }
  Unget(c);
  return path;
}

bool CommandReader::IsPrefix(const std::string& name, const char* word, size_t least) {
  return name.size() >= least && name.size() <= std::strlen(word) && std::strncmp(word, name.c_str(), name.size()) == 0;
}

}  // namespace omf
