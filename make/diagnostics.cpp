// Fatal errors, warnings and ordinary output of the make utility, formatted from one message table.
#include "diagnostics.h"
#include "run.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace tinker {

namespace {

// The text of a message is composed here and sent to the current run's sinks. Table, enum and
// count all grow from one macro list, so a message's number is its index. Compose joins heading,
// makefile location, formatted text and ending; fatal errors and warnings differ only in heading
// and ending. A warning or plain output is written at once, while a fatal error is handed back as
// a value and written here only when an exit routine is set. Sinks, location and routine live in
// the run's context, so they must be set before the call that relies on them.
constexpr const char* kMessages[] = {
#define TINKER_MESSAGE_TEXT(name, text) text,
    TINKER_MESSAGES(TINKER_MESSAGE_TEXT)
#undef TINKER_MESSAGE_TEXT
};
// Adding or removing a message stops the build here until the count is changed too.
static_assert(sizeof(kMessages) / sizeof(kMessages[0]) == 42);

void WriteToStream(void* context, const char* text, size_t length) {
  std::fwrite(text, 1, length, static_cast<FILE*>(context));
  // Programs started later write to the same console on their own, so text left in the buffer
  // would appear after theirs.
  std::fflush(static_cast<FILE*>(context));
}

void WriteTo(const RunContext::Sink& sink, const std::string& text, FILE* fallback) {
  if (sink.writer)
    sink.writer(sink.context, text.data(), text.size());
  else
    WriteToStream(fallback, text.data(), text.size());
}

// vsnprintf into a string of exactly the right size; messages carry free text of any length.
std::string VFormat(const char* format, va_list args) {
  va_list copy;
  // Formatting uses up an argument list, so the measuring pass works on a copy and keeps args for
  // the second pass.
  va_copy(copy, args);
  char small[256];
  int length = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (length < 0) return std::string();
  // The length leaves out the closing zero: 255 characters still fit the buffer, 256 need the
  // second pass.
  if (static_cast<size_t>(length) < sizeof small) return std::string(small, static_cast<size_t>(length));
  // The extra character is room for the closing zero, which the resize below drops again.
  std::string result(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(result.data(), result.size(), format, args);
  result.resize(static_cast<size_t>(length));
  return result;
}

std::string Compose(const char* heading, const char* ending, int number, va_list args) {
  std::string text = heading;
  const RunContext& context = Context();
  if (context.haveMakefile && context.line != 0) {
    text += context.makefileName;
    text += '(';
    text += std::to_string(context.line);
    text += "): ";
  }
  // The arguments must match the format of this number; a number outside the table becomes a text
  // that reads none.
  text += VFormat(MessageText(number), args);
  text += ending;
  return text;
}

}  // namespace

const char* MessageText(int number) {
  if (number < 0 || number >= MessageCount) number = MsgUnknownError;
  return kMessages[number];
}

// Only the pointer is kept, so the object behind context must live as long as text may be written.
void SetDiagnosticWriter(DiagnosticWriter writer, void* context) { Context().diagnostics = {writer, context}; }

void SetOutputWriter(DiagnosticWriter writer, void* context) { Context().output = {writer, context}; }

void WriteDiagnostic(const std::string& text) { WriteTo(Context().diagnostics, text, stderr); }

void SetExitRoutine(ExitRoutine routine) { Context().exitRoutine = routine; }

void SetMakefileLocation(const char* name, int line) {
  RunContext& context = Context();
  // Counted even when name and line stay the same, because callers compare the count to learn
  // whether anybody else has set the location.
  ++context.locationChanges;
  context.haveMakefile = name != nullptr;
  // The reader sets the location line after line of the same file: the name is copied only when
  // it changes.
  std::string& current = context.makefileName;
  if (!name) {
    current.clear();
  } else if (current != name) {
    current = name;
  }
  context.line = line;
}

void SetMakefileLocation(const std::string& name, int line) {
  RunContext& context = Context();
  ++context.locationChanges;
  // A string cannot be null, so even an empty name counts as a known makefile here.
  context.haveMakefile = true;
  if (context.makefileName != name) context.makefileName = name;
  context.line = line;
}

void ClearMakefileLocation() { SetMakefileLocation(nullptr, 0); }

std::string VFormatFatal(int number, va_list args) {
  return Compose("TINKER fatal error: ", "\nStopping.\n", number, args);
}

std::string VFormatWarning(int number, va_list args) {
  return Compose("TINKER warning: ", "\n", number, args);
}

std::string FormatFatal(int number, ...) {
  va_list args;
  va_start(args, number);
  std::string text = VFormatFatal(number, args);
  va_end(args);
  return text;
}

std::string FormatWarning(int number, ...) {
  va_list args;
  va_start(args, number);
  std::string text = VFormatWarning(number, args);
  va_end(args);
  return text;
}

pf::Error VFatalError(int number, int exitCode, va_list args) {
  std::string text;
  try {
    // The location is taken now, so the message stays right if the reader moves on before the
    // error is answered.
    text = VFormatFatal(number, args);
  } catch (const std::bad_alloc&) {
    // Reporting never fails; without memory the text is lost but the run still ends.
  }
  RunContext& context = Context();
  if (context.exitRoutine) {
    // A test of one unit watches the message and the code as the run's end would give them.
    try {
      WriteDiagnostic(text);
    } catch (const std::bad_alloc&) {
    }
    // The routine may throw, and then the return below is not reached; if it returns, the error
    // goes back to the caller as usual.
    context.exitRoutine(exitCode);
  }
  // After a shortage of memory the message is empty, but the exit code still arrives.
  return pf::Error{std::move(text), exitCode};
}

pf::Error FatalError(int number, int exitCode, ...) {
  va_list args;
  va_start(args, exitCode);
  pf::Error error = VFatalError(number, exitCode, args);
  va_end(args);
  return error;
}

pf::Error OutOfMemoryError(int exitCode) { return FatalError(MsgOutOfMemory, exitCode); }

// Unlike a fatal error, a warning is written at once and the caller carries on; when memory runs
// out it is dropped.
void Warning(int number, ...) {
  try {
    va_list args;
    va_start(args, number);
    std::string text = VFormatWarning(number, args);
    va_end(args);
    WriteDiagnostic(text);
  } catch (const std::bad_alloc&) {
  }
}

void Print(const char* format, ...) {
  try {
    va_list args;
    va_start(args, format);
    std::string text = VFormat(format, args);
    va_end(args);
    WriteTo(Context().output, text, stdout);
  } catch (const std::bad_alloc&) {
  }
}

// The text goes in as an argument, so a percent sign in a command is printed and not read as a
// format.
void PrintLine(const char* text) { Print("%s\n", text); }

}  // namespace tinker
