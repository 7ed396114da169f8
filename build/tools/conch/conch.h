// The shell tool's parts: reports, starting programs, and the outside assembler.
#pragma once

#include <string>

namespace conch {

// Error reports ({version 2, text, error, file or "", -1, -1, 0}) mark the run as having reported.
void ReportError(const char* text, const char* file);
void ReportInfo(const char* text);
// The arguments joined by single blanks, at most 512 characters, as the run's command line.
void ReportCommandLine(int argc, char** argv);
extern bool g_errorReported;

// Starts the command as a program (interpreter commands through the interpreter) and waits for it;
// its exit code, or 1 when it could not be started or the run was cancelled.
int RunProgram(int argc, char** argv);
// A line of the diagnostic form "FILE(LINE) : error|warning|fatal error TEXT".
struct Diagnostic {
  std::string file;
  long line = -1;
  int type = 0;  // eMsgError, eMsgWarning or eMsgFatalError
  std::string text;
};
bool ParseDiagnosticLine(const std::string& line, Diagnostic* out);

// A program's output as the run's messages, one a line: diagnostic lines as errors and warnings
// at their place (errors mark the run as having reported), other lines as plain lines. A line is
// reported when its end arrives; Finish reports a last line without an end.
class OutputLines {
 public:
  void Add(const char* bytes, size_t length);
  void Finish();

 private:
  void Report();
  std::string pending_;
  bool havePending_ = false;
  bool lastWasCr_ = false;
};

// Starts a command line and waits for it, its output reported line by line (OutputLines). Answers false
// when it could not be started; *code is the exit code.
bool StartAndWait(const std::string& commandLine, unsigned long* code);

// The outside assembler ("masm" or "masm386").
int RunAssembler(int argc, char** argv, bool masm386);

// A new file of a unique name from a pattern ending in "XXXXXX" in the temporary directory,
// created exclusively (never an existing file); the name is empty when none could be made.
std::string CreateTempFile(const char* pattern);

}  // namespace conch
