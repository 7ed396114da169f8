// The build client's texts: the option text of a build request, and what it makes of tool reports
// (shown command lines, message lines, entry kinds, exception names, the summary line).
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "foreman_internal.h"

namespace foreman {

namespace {

// Converts between the raw texts of a build and the forms the client works with: an option string
// becomes Options and StickyOptions, and tool output becomes lines, kinds and file names for
// report entries. For a tool message, OnMessage passes a command line through RewriteCommandLine,
// or makes the file name absolute with AbsoluteName; MessageLines then splits the text and
// KindOfMessage picks the entry kind. The functions keep no state between calls, so what must last
// from one request to the next travels in the caller's StickyOptions. Letter case is ignored when
// switches, program names and extensions are compared.
bool TextsBlank(char ch) { return ch == ' ' || ch == '\t'; }

// The cast matters: std::tolower is undefined for negative values, which a plain char above 127
// can have.
char TextsLower(char ch) { return static_cast<char>(std::tolower(static_cast<unsigned char>(ch))); }

bool TextsStartsWith(const std::string& text, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (TextsLower(text[i]) != TextsLower(prefix[i])) return false;
  return true;
}

bool TextsEndsWith(const std::string& text, const char* suffix) {
  size_t n = std::strlen(suffix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (TextsLower(text[text.size() - n + i]) != TextsLower(suffix[i])) return false;
  return true;
}

// A switch's text from `p` (just after its letter): quoted up to the closing quote, else up to the
// next blank. `unescape` makes backslash-quote a quote inside a quoted text. Leaves `p` after it.
std::string SwitchText(const char*& p, bool unescape, bool* quoted) {
  std::string value;
  *quoted = *p == '"';
  if (*quoted) {
    ++p;
    while (*p && *p != '"') {
      // Tested before the character is copied, so an escaped quote neither ends the text nor keeps
      // its backslash. A missing closing quote lets the value run to the end of the text.
      if (unescape && p[0] == '\\' && p[1] == '"') {
        value += '"';
        p += 2;
        continue;
      }
      value += *p++;
    }
    if (*p == '"') ++p;
  } else {
    while (*p && !TextsBlank(*p)) value += *p++;
  }
  return value;
}

std::string Cut(std::string text, size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

}  // namespace

// Reads the text word by word. `out` starts afresh on each call, even for a null text, while
// `sticky` changes only through -m and -x. One word carries one switch: whatever follows its value
// up to the next blank is skipped.
void ParseOptions(const char* text, Options& out, StickyOptions& sticky) {
  out = Options{};
  if (!text) return;
  const char* p = text;
  while (*p) {
    while (TextsBlank(*p)) ++p;
    if (!*p) break;
    if (*p != '-' && *p != '/') {
      while (*p && !TextsBlank(*p)) ++p;  // a stray word
      continue;
    }
    ++p;
    char letter = TextsLower(*p);
    // A lone "-" at the end of the text gives letter 0, and `p` must then stay on the terminator.
    if (*p) ++p;
    bool quoted = false;
    switch (letter) {
      case 'a': out.password = Cut(SwitchText(p, false, &quoted), kPasswordLimit); break;
      case 'c': {
        std::string make = SwitchText(p, true, &quoted);
        // Measured before the cut, since afterwards the length could no longer show that text was
        // lost. An empty -c"" leaves haveMake false.
        out.makeTooLong = make.size() > kMakeLimit;
        out.make = Cut(make, kMakeLimit);
        out.haveMake = !out.make.empty();
        break;
      }
      case 'i': out.releaseFromPath = true; break;
      case 'm': {
        unsigned long value = 0;
        while (std::isxdigit(static_cast<unsigned char>(*p))) {
          char d = TextsLower(*p++);
          // Lowercasing first leaves two ranges to tell apart. "1A2b" goes 1, 26, 418, 6699, which
          // is 0x1A2B. With no digits the window becomes 0.
          value = value * 16 + static_cast<unsigned long>(d <= '9' ? d - '0' : d - 'a' + 10);
        }
        sticky.window = value;
        break;
      }
      case 'n': out.distribute = true; break;
      case 'p': out.projectDir = Cut(SwitchText(p, false, &quoted), kDirectoryLimit); break;
      case 's': out.lowLevels = true; break;
      case 't': out.tracking = true; break;
      case 'w': out.controlDir = Cut(SwitchText(p, false, &quoted), kDirectoryLimit); break;
      case 'x': sticky.setStateFlag = true; break;
      case 'y': {
        char mode = TextsLower(*p);
        // Any other letter keeps the default mode. `p` is not advanced here; the skip after the
        // switch does that.
        if (mode == 'a' || mode == 'f' || mode == 'l') out.yield = mode;
        break;
      }
      default: break;  // d (of dbg), r and unknown letters: accepted, no effect
    }
    while (*p && !TextsBlank(*p)) ++p;  // the rest of the word
  }
}

// Shortens the program to its base name without extension and keeps the arguments, with two
// exceptions: a linker's "@NAME" is replaced by that variable's value, and the compiler driver's
// source file moves to the front.
std::string RewriteCommandLine(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && TextsBlank(text[i])) ++i;
  size_t wordStart = i;
  while (i < text.size() && !TextsBlank(text[i])) ++i;
  std::string first = text.substr(wordStart, i - wordStart);
  while (i < text.size() && TextsBlank(text[i])) ++i;
  std::string rest = text.substr(i);

  size_t slash = first.find_last_of("\\/:");
  std::string base = slash == std::string::npos ? first : first.substr(slash + 1);
  // Searched in the base name alone, so the dot in "C:\dir.x\tool" does not count as an extension.
  size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.resize(dot);

  // A prefix test, so "link32" is treated like "link".
  if (TextsStartsWith(base, "link") && !rest.empty() && rest[0] == '@') {
    // The linker's response text from the environment variable named after "@".
    std::string name = rest.substr(1);
    size_t end = name.find_first_of(" \t");
    // Keeps its leading blank, so " /X" can be appended to the value as it is.
    std::string after = end == std::string::npos ? std::string() : name.substr(end);
    if (end != std::string::npos) name.resize(end);
    // Read with a buffer growing by 256 bytes up to 32768; a longer value is cut there.
    std::vector<char> buffer(256);
    for (;;) {
      DWORD n = GetEnvironmentVariableA(name.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
      if (n == 0) break;  // not set: the text stays as it is
      // On success the call returns the length without the terminator, which is below the buffer
      // size; otherwise it returns the size needed, terminator included.
      if (n < buffer.size()) {
        rest = std::string(buffer.data(), n) + after;
        break;
      }
      if (buffer.size() >= 32768) {
        // A value of 40000 characters reaches this point with n = 40001; it is read whole and then
        // cut to 32767.
        std::vector<char> whole(n);
        DWORD got = GetEnvironmentVariableA(name.c_str(), whole.data(), n);
        if (got > 0 && got < n) rest = std::string(whole.data(), std::min<size_t>(got, 32767)) + after;
        break;
      }
      buffer.resize(buffer.size() + 256);
    }
  } else if (TextsStartsWith(base, "qn") && !rest.empty()) {
    // The compiler driver: the source file (its last argument) right after the name. The driver's
    // object-file arguments end at ".obj ", so a source after one is taken whole.
    std::string trimmed = rest;
    while (!trimmed.empty() && TextsBlank(trimmed.back())) trimmed.pop_back();
    size_t start = 0;
    std::string lower;
    for (char ch : trimmed) lower += TextsLower(ch);
    // The lowercase copy has the same length, so the position found in it also holds in `trimmed`.
    size_t obj = lower.rfind(".obj ");
    if (obj != std::string::npos) {
      // After the object argument: the source, blanks and all, unless switches follow there.
      start = obj + 5;
      while (start < trimmed.size() && TextsBlank(trimmed[start])) ++start;
      for (size_t at = start; at < trimmed.size(); ++at) {
        // A dash or slash counts only at the start of a word, so "my-file.cpp" is still a source
        // name.
        if ((at == start || TextsBlank(trimmed[at - 1])) && (trimmed[at] == '-' || trimmed[at] == '/')) {
          // Marks that switches follow the object file, which sends the search to the last word
          // below. In "-c -oOut.obj my file.cpp" there are none: ".obj " is at 8, `start` becomes
          // 13 and the source is "my file.cpp".
          start = std::string::npos;
          break;
        }
      }
    }
    if (start == std::string::npos || obj == std::string::npos) {
      size_t blank = trimmed.find_last_of(" \t");
      start = blank == std::string::npos ? 0 : blank + 1;
    }
    std::string source = trimmed.substr(start);
    // With any other ending the arguments keep their order, as in "qn -c foo.h".
    if (TextsEndsWith(source, ".c") || TextsEndsWith(source, ".cpp") || TextsEndsWith(source, ".asm")) {
      std::string others = trimmed.substr(0, start);
      while (!others.empty() && TextsBlank(others.back())) others.pop_back();
      rest = others.empty() ? source : source + " " + others;
    }
  }
  // The blank is added even without arguments, so OnMessage's test for "qnc " also matches a bare
  // "qnc".
  return rest.empty() ? base + " " : base + " " + rest;
}

// A null text gives one empty line, so its message is still reported; an empty text gives no lines
// at all.
std::vector<std::string> MessageLines(const char* text) {
  std::vector<std::string> lines;
  if (!text) {
    lines.emplace_back();
    return lines;
  }
  std::string line;
  bool any = false;
  for (const char* p = text; *p; ++p) {
    if (*p == '\r' || *p == '\n') {
      // Runs of line ends are taken together and blank lines dropped, so no empty line is passed
      // on.
      if (any) lines.push_back(line);
      line.clear();
      any = false;
      while (p[1] == '\r' || p[1] == '\n') ++p;
      continue;
    }
    // Tabs become single blanks without alignment.
    line += *p == '\t' ? ' ' : *p;
    any = true;
  }
  if (any) lines.push_back(line);
  return lines;
}

// 0 means the message has no entry kind, and OnMessage skips the line.
uint32_t KindOfMessage(int type) {
  switch (type) {
    case eMsgContinue: return BUILD_ENTRY_MESSAGE;
    case eMsgWarning: return BUILD_ENTRY_WARNING;
    case eMsgError: return BUILD_ENTRY_ERROR;
    case eMsgFatalError: return BUILD_ENTRY_FATAL;
    case eMsgInfo: return BUILD_ENTRY_INFO;
    case eMsgToolCmdLine: return BUILD_ENTRY_COMMAND;
    default: return 0;
  }
}

bool IsFailedCommandNote(const std::string& text) {
  std::string lower;
  for (char ch : text) lower += TextsLower(ch);
  // Position 9 is just past `command "`, so the quote found there is a closing one and not the
  // opening one.
  return lower.rfind("command \"", 0) == 0 && lower.find("\" returned with error code", 9) != std::string::npos;
}

const char* ExceptionName(uint32_t code) {
  struct Row {
    uint32_t code;
    const char* name;
  };
  static const Row rows[] = {
      {0xC0000005u, "Access Violation"},          {0xC0000006u, "In Page Error"},
      {0xC0000017u, "No Memory"},                 {0xC000001Du, "Illegal Instruction"},
      {0xC0000025u, "Non-continuable Exception"}, {0xC0000026u, "Invalid Disposition"},
      {0xC000008Cu, "Array Bounds Exceeded"},     {0xC000008Du, "Floating Denormal Operand"},
      {0xC000008Eu, "Floating Divide By Zero"},   {0xC000008Fu, "Floating Inexact Result"},
      {0xC0000090u, "Floating Invalid Operation"}, {0xC0000091u, "Floating Overflow"},
      {0xC0000092u, "Floating Stack Check"},      {0xC0000093u, "Floating Underflow"},
      {0xC0000094u, "Integer Divide By Zero"},    {0xC0000095u, "Integer Overflow"},
      {0xC0000096u, "Priviliged Instruction"},    {0xC00000FDu, "Stack Overflow"},
      {0xC000013Au, "Control-C Exit"},
  };
  for (const Row& row : rows)
    if (row.code == code) return row.name;
  return "Unknown Exception";
}

// The address is padded to at least eight digits; a larger 64-bit address prints in full.
std::string SystemErrorText(uint32_t code, uint16_t segment, uint64_t address) {
  char text[128];
  std::snprintf(text, sizeof text, "System Error (%s at %04X:%08llX)", ExceptionName(code),
                static_cast<unsigned>(segment), static_cast<unsigned long long>(address));
  return text;
}

// `machines` includes the local one, so 3 reads as "Local + 2 servers". Without servers, a line
// count of 0 is left out.
std::string SummaryText(bool distributing, size_t machines, long lines, int errors, int warnings) {
  char text[160];
  if (distributing && machines > 1) {
    std::snprintf(text, sizeof text, "Lines Processed by Local + %d servers: %ld  Errors: %d  Warnings: %d",
                  static_cast<int>(machines - 1), lines, errors, warnings);
  } else if (lines > 0) {
    std::snprintf(text, sizeof text, "Lines Processed: %ld  Errors: %d  Warnings: %d", lines, errors, warnings);
  } else {
    std::snprintf(text, sizeof text, "Errors: %d  Warnings: %d", errors, warnings);
  }
  return text;
}

DWORD TimeOfDay() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  // Hundredths of a second since midnight: noon is 4,320,000 and the last value of a day is
  // 8,639,999.
  return now.wHour * 360000u + now.wMinute * 6000u + now.wSecond * 100u + now.wMilliseconds / 10u;
}

DWORD ElapsedHundredths(DWORD from, DWORD now) {
  constexpr DWORD kDayHundredths = 8'640'000;  // the time of day starts again at midnight
  // From 8,639,990 to 5 gives 15. Holds for spans shorter than a day, as one midnight at most is
  // added back.
  return now >= from ? now - from : now + kDayHundredths - from;
}

std::string AbsoluteName(const std::string& name, const std::string& currentDirectory) {
  // An empty name stays empty, so a message without a file does not get the directory as its file.
  // "D:x.c" and names starting with a backslash are left alone too.
  if (name.empty() || (name.size() > 1 && name[1] == ':') || name[0] == '\\') return name;
  std::string full = currentDirectory;
  if (full.empty() || full.back() != '\\') full += '\\';
  return full + name;
}

}  // namespace foreman
