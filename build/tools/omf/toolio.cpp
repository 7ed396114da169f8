// The console form of the tools' reports and the small text helpers they share.
#include "toolio.h"

#include "toolkit.h"

#include <cstdarg>

namespace omf {

// The flush puts each piece of text out at once, even when stdout is a pipe or a file and would
// otherwise hold it in its buffer.
void ConsoleIo::Output(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// Builds the full line first, so that it leaves in one write, such as "a.obj : warning: text". A
// null or empty file name drops the prefix, and a newline is added when the text lacks one.
void ConsoleIo::Message(const tToolMsg& msg) {
  const char* kind = msg.msgType == eMsgWarning ? "warning"
                     : msg.msgType == eMsgError ? "error"
                     : msg.msgType == eMsgFatalError ? "fatal error"
                                                     : "note";
  std::string line;
  if (msg.fileName && *msg.fileName) line = std::string(msg.fileName) + " : ";
  line += kind;
  line += ": ";
  line += msg.msgText ? msg.msgText : "";
  if (line.empty() || line.back() != '\n') line += '\n';
  Output(line);
}

bool ConsoleIo::ReadStdinLine(std::string& line) { return ReadStreamLine(stdin, line); }

bool ConsoleIo::StdinEnded() { return std::feof(stdin) != 0; }

bool ConsoleIo::BreakRaised() { return tool_break_flag != 0; }

// The result tells whether anything was read, not whether the line has text: a lone newline gives
// an empty line and true, immediate end of file gives false.
bool ReadStreamLine(std::FILE* stream, std::string& line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(stream)) != EOF) {
    any = true;
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

std::string JoinArgs(int argc, char** argv, int first) {
  std::string text;
  for (int i = first; i < argc; ++i) {
    text += argv[i];
    text += ' ';
  }
  return text;
}

// Text longer than `limit` characters is cut; the extra byte holds the terminating NUL.
std::string Format(size_t limit, const char* format, ...) {
  std::vector<char> buffer(limit + 1);
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  va_end(args);
  return buffer.data();
}

}  // namespace omf
