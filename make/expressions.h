// The condition expressions of !IF and its relatives: 32-bit integers and strings, macro references,
// DEFINED, EXIST and the exit code of a program in brackets, evaluated while they are parsed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "syntax_errors.h"

namespace tinker {

struct ExprValue {
  enum Kind : uint8_t { kString = 1, kNumber = 2 };
  Kind kind = kNumber;
  std::string text;
  int32_t number = 0;
};

// Runs a program with its argument text (none when the command had no blank) and answers its exit
// code, or -1 when it cannot be started.
using ProgramRunner = int (*)(const std::string& program, const std::optional<std::string>& arguments);
void SetProgramRunner(ProgramRunner runner);  // null: the built-in one
// An error only when the built-in runner cannot try to start the program at all.
pf::Result<int> RunProgram(const std::string& program, const std::optional<std::string>& arguments);

// What the expression rules need of the rest of the reader.
struct ExpressionContext {
  virtual ~ExpressionContext() = default;
  // "macro invocation" in expanding mode; LA1 is Mmac1 or Mmac2.
  virtual pf::Result<std::string> ExpandReference(TokenStream& stream) = 0;
  // Whether a program in brackets is really run; in a skipped region its value cannot matter.
  virtual bool RunsPrograms() { return true; }
};

// Parses one condition expression and answers its truth value: 0 false, anything else true.
pf::Result<uint8_t> ConditionExpression(TokenStream& stream, ExpressionContext& context);

// The tokens that may begin an expression.
extern const TokenSet kExpressionStart;

}  // namespace tinker
