// The command reader the librarian and the import-library maker share: the characters of the
// command line first, then lines read after a prompt from a response file or standard input, with
// characters put back; response files by name; switch names and the page-size switch. Every
// error, and every end of the run the input asks for, is answered as a value (FatalError,
// ErrnoError, RunEndError), which the tool reports at its own entry.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "omf_reader.h"
#include "pf/result.h"
#include "toolio.h"
#include "toolkit.h"

namespace omf {

class CommandReader {
 public:
  // What the end of a response file means: the prompts after it take empty lines, their defaults
  // (the librarian), or the input has ended (the import-library maker).
  enum class ResponseEnd { kEmptyLinesFollow, kInputEnds };

  CommandReader(ToolIo& io, OmfHost& host, ResponseEnd responseEnd, bool echoResponses)
      : io_(io), host_(host), responseEnd_(responseEnd), echoResponses_(echoResponses) {}
  ~CommandReader() { CloseResponseFile(); }
  CommandReader(const CommandReader&) = delete;
  CommandReader& operator=(const CommandReader&) = delete;

  // The command line's text, read before anything is prompted for; a line end follows it.
  void AppendText(const std::string& text) { text_ += text; }
  // The program's arguments after its name, each followed by a blank; "@NAME" stands for the
  // value of the environment variable NAME when it is set (else it names a response file).
  void AppendArguments(int argc, char** argv);
  void SetPrompt(const char* prompt) { prompt_ = prompt; }

  // The next character; a console break, or the end of the input, answers the run's end (status 1).
  pf::Result<int> Next();
  void Unget(int c) { pushed_.push_back(c); }

  // Reads the following lines from the named file ("'@' seen, ..." and "Can't open ..." when not).
  pf::Status OpenResponseFile(const std::string& name);
  void CloseResponseFile();

  // The switches both tools take.
  struct Switches {
    bool batch = false;          // /BATCH
    bool caseChosen = false;     // /IGNORECASE or /NOIGNORECASE given
    bool caseSensitive = false;  // /NOIGNORECASE
    unsigned pageSize = 0;       // /PAGESIZE:n
  };
  // Reads a switch after its "/": /? and /HELP end the run at once (status 0), /NOLOGO is passed
  // over, the shared ones set `switches`, and any other name goes to `own`, which answers false
  // for a name it does not know ("Unknown switch ..." then ends the run). The character after the
  // switch is put back.
  pf::Status ReadSwitch(Switches& switches, const std::function<bool(const std::string& name)>& own);

  // The letters of a switch after its "/", in lower case (at most 15); `c` is the character after.
  pf::Result<std::string> SwitchName(int& c);
  // The value of /PAGESIZE (":n" from `c` on, which is left at the character after); ends the run
  // with the tools' message unless it is a power of two from 16 to 32768.
  pf::Result<unsigned> PageSizeValue(int& c);

  // After a "/": whether a host path follows rather than a switch (the text up to the next "/"
  // names a folder that exists at the host's root). Nothing is taken from the input.
  pf::Result<bool> HostPathAhead();
  // The rest of a host path after its "/", up to a blank, a line end, "," or ";", as a Windows
  // path of drive C: (the host's root).
  pf::Result<std::string> ReadHostPath();

  // True when `name` is a prefix of `word` at least `least` characters long.
  static bool IsPrefix(const std::string& name, const char* word, size_t least);

 private:
  pf::Status ReadLine();

  ToolIo& io_;
  OmfHost& host_;
  ResponseEnd responseEnd_;
  bool echoResponses_;
  std::string text_;
  size_t textPos_ = 0;
  bool textDone_ = false;
  std::string line_;
  size_t linePos_ = 0;
  std::vector<int> pushed_;
  const char* prompt_ = "";
  std::FILE* response_ = nullptr;
  bool echo_ = false;
  bool endedInput_ = false;
  // Empty lines delivered after the response file's end; more than the prompts a command line has
  // end the run.
  static constexpr int kEmptyLinesAfterResponse = 8;
  int emptyAfterResponse_ = 0;
};

}  // namespace omf
