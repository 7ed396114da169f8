// The make utility's numbered messages and the routines that report fatal errors, warnings and
// ordinary output.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include "run.h"

namespace tinker {

// Every message in number order: symbolic name, text (a formatted-print format).
#define TINKER_MESSAGES(X)                                                        \
  X(MsgText, "%s")                                                                \
  X(MsgUnknownError, "unknown error")                                             \
  X(MsgInvalidParameter, "invalid parameter %s")                                  \
  X(MsgInvalidOption, "invalid option '%c' in parameter %s")                      \
  X(MsgNeedsFilename, "parameter %s requires a filename")                         \
  X(MsgOutOfMemory, "out of memory")                                              \
  X(MsgNestedResponseFiles, "can't nest response files")                          \
  X(MsgUnmatchedQuotes, "unmatched quotes in command file %s(%d)")                \
  X(MsgConditionalNesting, "exceeded max nesting level for conditionals")         \
  X(MsgTextAfterElse, "text found after !ELSE")                                   \
  X(MsgUnexpectedDirective, "unexpected directive")                               \
  X(MsgExtensionTooLong, "extension \"%s%s\" too long in rule")                   \
  X(MsgSubstitutionSyntax, "error in macro substitution syntax: \"%s\"")          \
  X(MsgCantCreateResponseFile, "can't create response file %s")                   \
  X(MsgCantCreateTempFile, "can't create temporary file %s")                      \
  X(MsgCantOpenInclude, "can't open include file %s")                             \
  X(MsgCantOpenMakefile, "can't open makefile %s")                                \
  X(MsgCantOpenErrorFile, "can't open error file %s")                             \
  X(MsgCantReopen, "can't reopen %s for input")                                   \
  X(MsgIllegalStringExpression, "illegal string expression")                      \
  X(MsgEnvironmentProblem, "environment problem")                                 \
  X(MsgFileNotFound, "could not find file \"%s\"")                                \
  X(MsgDirectoryNotFound, "directory not found")                                  \
  X(MsgAccessDenied, "access denied")                                             \
  X(MsgNoMemoryForCommand, "not enough memory for command")                       \
  X(MsgCantExecute, "can't execute command")                                      \
  X(MsgUnknownExecError, "unknown error %d executing command")                    \
  X(MsgCommandFailed, "command \"%s\" returned with error code %d")               \
  X(MsgDontKnowHow, "don't know how to make %s")                                  \
  X(MsgLexical, "%s ('%s')")                                                      \
  X(MsgSyntax, "syntax error: \"%s\": %s")                                        \
  X(MsgTooManyRules, "too many rules or blocks for target %s")                    \
  X(MsgBadExpression, "illegal operator and/or operand in expression")            \
  X(MsgSpecialUndefined, "special macro '%s' is undefined in this context")       \
  X(MsgTerminated, "terminated by user")                                          \
  X(MsgUnableToDelete, "unable to delete %s")                                     \
  X(MsgNotAllDeleted, "one or more files could not be deleted")                   \
  X(MsgDependencyCycle, "cycle in dependency tree for target %s")                 \
  X(MsgMacroCycle, "cycle in macro definition %s")                                \
  X(MsgIncludeNesting, "exceeded max nesting level for include files")            \
  X(MsgDependentNesting, "exceeded max nesting level for dependents of %s")      \
  X(MsgMacroNesting, "exceeded max nesting level for macro %s")

enum MessageNumber : int {
#define TINKER_MESSAGE_ENUM(name, text) name,
  TINKER_MESSAGES(TINKER_MESSAGE_ENUM)
#undef TINKER_MESSAGE_ENUM
  MessageCount
};

// Exit codes of fatal errors: 2 for every error, 4 for the out-of-memory cases of macros, name lists,
// tokens and the reader's working buffers.
constexpr int kExitFatal = 2;
constexpr int kExitNoMemory = 4;

// The text of a message; a number outside the table gives message 1.
const char* MessageText(int number);

// Where the current run's text goes (run.h). The context is handed back on each call; a writer
// that fails loses the text.
void SetDiagnosticWriter(DiagnosticWriter writer, void* context);  // null: standard error
void SetOutputWriter(DiagnosticWriter writer, void* context);      // null: standard output
void WriteDiagnostic(const std::string& text);

// Called with the exit code of a fatal error, after its message is written, before the run ends;
// for tests of one unit outside a whole run. A fatal error then ends the run as always: it
// leaves the code that met it, and the function that started the run answers it as a value.
void SetExitRoutine(ExitRoutine routine);

// The makefile being read and its line; a null name, or line 0, means no location prefix.
void SetMakefileLocation(const char* name, int line);
void SetMakefileLocation(const std::string& name, int line);
void ClearMakefileLocation();
// How many times the location has been set or cleared: whoever set it last can tell that nobody
// has set it since, and leave it as it is instead of setting it to the same again.
inline unsigned MakefileLocationChanges() { return Context().locationChanges; }

// Formats one message with its location prefix and ending, without writing it.
std::string FormatFatal(int number, ...);
std::string FormatWarning(int number, ...);
std::string VFormatFatal(int number, va_list args);
std::string VFormatWarning(int number, va_list args);

// A fatal error as a value: its message (location prefix and ending) and its exit code, for the
// caller to hand back until the function that started the run answers it.
pf::Error FatalError(int number, int exitCode, ...);
pf::Error VFatalError(int number, int exitCode, va_list args);
pf::Error OutOfMemoryError(int exitCode = kExitNoMemory);

void Warning(int number, ...);

void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintLine(const char* text);

}  // namespace tinker
