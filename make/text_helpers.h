// Small text and name tests that several parts of the engine apply alike.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace tinker {

// Any control character or the space, as the settings and macro readers skip them.
inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
inline bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

inline bool HasDrive(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}
inline bool HasFolder(std::string_view name) { return name.find_first_of("\\/:") != std::string_view::npos; }
inline bool HasWildcard(std::string_view name) {
  for (char c : name)
    if (c == '*' || c == '?') return true;
  return false;
}

// Equal but for the case of letters.
inline bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Without the spaces and tabs at either end.
inline std::string Trimmed(std::string_view text) {
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return std::string();
  size_t end = text.find_last_not_of(" \t");
  return std::string(text.substr(start, end - start + 1));
}

// Whether a space or tab stands outside double quotes.
inline bool HasBlankOutsideQuotes(std::string_view text) {
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (!quoted && IsSpaceOrTab(c)) return true;
  }
  return false;
}

}  // namespace tinker
