// clang's diagnostics as the environment's messages: "path:line:column: error: text" becomes an
// error at that file and line, with the host path given back in the form the user named it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tooliface.h"

namespace cctools {

struct Diagnostic {
  tToolMsgType type = eMsgContinue;
  std::string file;  // empty when the line names none
  long line = -1;
  int column = -1;
  std::string text;
};

// One line of clang's output (no line end). Nothing for the lines that only count the diagnostics
// ("2 warnings and 1 error generated."). `mapPath` turns clang's path into the user's.
std::optional<Diagnostic> ParseDiagnosticLine(std::string_view line,
                                              const std::function<std::string(std::string_view)>& mapPath);

// The line the console and the message list show: "FILE(LINE) : error TEXT" ("warning", "fatal
// error"); a diagnostic without a position shows "error TEXT"; continuation lines show as they are.
std::string FormatDiagnostic(const Diagnostic& d);

}  // namespace cctools
