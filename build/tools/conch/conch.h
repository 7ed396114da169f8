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
// Starts a command line and waits for it, its output reported as the tool's output. Answers false
// when it could not be started; *code is the exit code.
bool StartAndWait(const std::string& commandLine, unsigned long* code);

// The outside assembler ("masm" or "masm386").
int RunAssembler(int argc, char** argv, bool masm386);

// A new file of a unique name from a pattern ending in "XXXXXX" in the temporary directory,
// created exclusively (never an existing file); the name is empty when none could be made.
std::string CreateTempFile(const char* pattern);

}  // namespace conch
