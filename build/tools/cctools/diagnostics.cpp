// clang's diagnostic lines to the environment's messages.
#include "cctools/diagnostics.h"

#include <array>
#include <cctype>

namespace cctools {

namespace {

struct Severity {
  std::string_view word;  // as clang writes it, between ": " and ": "
  tToolMsgType type;
};

// "fatal error" before "error", so that a fatal error is not read as the word after "fatal ".
constexpr std::array<Severity, 5> kSeverities = {{
    {"fatal error", eMsgFatalError},
    {"error", eMsgError},
    {"warning", eMsgWarning},
    {"note", eMsgContinue},
    {"remark", eMsgInfo},
}};

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Cuts a trailing ":digits" off `where` into `number`.
bool CutNumber(std::string_view& where, long& number) {
  size_t colon = where.rfind(':');
  if (colon == std::string_view::npos || !AllDigits(where.substr(colon + 1))) return false;
  std::string_view digits = where.substr(colon + 1);
  if (digits.size() > 9) return false;
  number = std::stol(std::string(digits));
  where = where.substr(0, colon);
  return true;
}

// clang names itself ("clang", "clang-14", a path ending in either) before a driver error.
bool IsProgramName(std::string_view where) {
  size_t slash = where.find_last_of('/');
  std::string_view base = slash == std::string_view::npos ? where : where.substr(slash + 1);
  return base.rfind("clang", 0) == 0 && base.find('.') == std::string_view::npos;
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

std::optional<Diagnostic> ParseDiagnosticLine(std::string_view line,
                                              const std::function<std::string(std::string_view)>& mapPath) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (line.empty()) return std::nullopt;
  if (EndsWith(line, " generated.") &&
      (line.find(" error") != std::string_view::npos || line.find(" warning") != std::string_view::npos))
    return std::nullopt;

  Diagnostic d;
  // "In file included from path:3:" and its "                 from path:9:" lines.
  for (std::string_view lead : {std::string_view("In file included from "), std::string_view("                 from ")}) {
    if (line.rfind(lead, 0) == 0 && EndsWith(line, ":")) {
      std::string_view where = line.substr(lead.size(), line.size() - lead.size() - 1);
      long number = -1;
      if (CutNumber(where, number)) {
        d.file = mapPath(where);
        d.line = number;
        d.text = "In file included from here";
        return d;
      }
    }
  }

  for (const Severity& s : kSeverities) {
    // The severity word either starts the line ("error: ...") or follows a location and ": ".
    std::string head = std::string(s.word) + ": ";
    size_t at = std::string_view::npos;
    if (line.rfind(head, 0) == 0) {
      at = 0;
    } else {
      size_t found = line.find(": " + head);
      if (found != std::string_view::npos) at = found + 2;
    }
    if (at == std::string_view::npos) continue;
    d.type = s.type;
    d.text = std::string(line.substr(at + head.size()));
    if (at == 0) return d;
    std::string_view where = line.substr(0, at - 2);
    if (IsProgramName(where)) return d;
    long first = -1, second = -1;
    if (CutNumber(where, second)) {
      if (CutNumber(where, first)) {
        d.line = first;
        d.column = static_cast<int>(second);
      } else {
        d.line = second;
      }
    }
    if (where.empty()) return d;
    d.file = mapPath(where);
    return d;
  }
  d.type = eMsgContinue;
  d.text = std::string(line);
  return d;
}

std::string FormatDiagnostic(const Diagnostic& d) {
  const char* word = d.type == eMsgError        ? "error"
                     : d.type == eMsgWarning    ? "warning"
                     : d.type == eMsgFatalError ? "fatal error"
                                                : nullptr;
  std::string out;
  if (!d.file.empty()) {
    out = d.file;
    if (d.line > 0) out += "(" + std::to_string(d.line) + ")";
    out += " : ";
  }
  if (word) {
    out += word;
    out += ' ';
  } else if (d.type == eMsgContinue && !d.file.empty()) {
    out += "note ";
  }
  out += d.text;
  return out;
}

}  // namespace cctools
