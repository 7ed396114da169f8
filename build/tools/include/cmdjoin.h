// The command line a tool starts a program with: the arguments joined by the platform's own rule,
// the inverse of how its C runtime splits a command line, so that each argument reaches the
// program as it was given (blanks, quotes and a trailing backslash as in "C:\My Dir\" included).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pf/cmdline.h"

namespace tools {

inline std::string JoinArguments(int argc, char* const* argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc && argv[i]; ++i) args.emplace_back(argv[i]);
  return pf::JoinCommandLine(args);
}

// The words of a tool's command text or response file: blanks (spaces, tabs, line ends) part
// them, double quotes group blanks into a word and are dropped ("" is an empty word).
inline std::vector<std::string> SplitToolWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

}  // namespace tools
