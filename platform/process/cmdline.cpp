// Command-line splitting and joining by the platform's C runtime rules.
#include "pf/cmdline.h"

namespace pf {

namespace {
// Splits a command line into arguments, joins arguments back into one, and picks out the program
// name. In both directions the first argument follows simpler rules than the rest: backslashes are
// plain there and a quote cannot be kept.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view s) {
  std::vector<std::string> args;
  size_t i = 0, n = s.size();

  // argv[0]: quotes only protect blanks.
  {
    std::string a;
    bool quoted = false;
    while (i < n && (quoted || !IsBlank(s[i]))) {
      if (s[i] == '"') {
        quoted = !quoted;
      } else {
        a += s[i];
      }
      ++i;
    }
    // Pushed even when empty, so the result has at least one element.
    args.push_back(a);
  }

  for (;;) {
    while (i < n && IsBlank(s[i])) ++i;
    if (i >= n) break;
    std::string a;
    bool quoted = false;
    while (i < n && (quoted || !IsBlank(s[i]))) {
      if (s[i] == '\\') {
        size_t count = 0;
        while (i < n && s[i] == '\\') {
          ++count;
          ++i;
        }
        if (i < n && s[i] == '"') {
          // Before a quote, each pair of backslashes gives one, and an odd one left over makes the
          // quote literal: three and a quote give one backslash and a quote character.
          a.append(count / 2, '\\');
          if (count % 2 == 1) {
            a += '"';
            ++i;
          }
          // an even count leaves the quote for the next round, where it acts
        } else {
          a.append(count, '\\');
        }
        continue;
      }
      if (s[i] == '"') {
        // A doubled quote inside quotes gives one quote character and the quoted part goes on.
        if (quoted && i + 1 < n && s[i + 1] == '"') {
          a += '"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      a += s[i++];
    }
    args.push_back(a);
  }
  return args;
}

std::string JoinCommandLine(const std::vector<std::string>& args) {
  std::string out;
  for (size_t k = 0; k < args.size(); ++k) {
    const std::string& a = args[k];
    if (k > 0) out += ' ';
    if (k == 0) {
      bool blank = a.empty() || a.find_first_of(" \t") != std::string::npos;
      if (blank) out += '"';
      for (char c : a) {
        if (c != '"') out += c;  // argv[0] cannot hold a quote
      }
      if (blank) out += '"';
      continue;
    }
    // An empty argument needs quotes, or splitting would lose it.
    if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) {
      out += a;
      continue;
    }
    out += '"';
    size_t backslashes = 0;
    for (char c : a) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      if (c == '"') {
        // Doubles the pending backslashes and adds one to escape the quote.
        out.append(backslashes * 2 + 1, '\\');
      } else {
        out.append(backslashes, '\\');
      }
      backslashes = 0;
      out += c;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
  }
  return out;
}

// Unlike SplitCommandLine, skips leading blanks and honours a quote only at the start; without a
// closing quote the name runs to the end.
std::string ProgramName(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  if (i < s.size() && s[i] == '"') {
    size_t close = s.find('"', i + 1);
    if (close == std::string_view::npos) return std::string(s.substr(i + 1));
    return std::string(s.substr(i + 1, close - i - 1));
  }
  size_t end = i;
  while (end < s.size() && !IsBlank(s[end])) ++end;
  return std::string(s.substr(i, end - i));
}

}  // namespace pf
