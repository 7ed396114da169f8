// The address-expression prompt: asks for an expression (prompt 33, "Live address expression"),
// remembers the last text, compiles it and accepts only address and integer types; a refused type
// reports message 72 in the error view.
#pragma once

#include <string>

namespace atrium {

// The debugger's prompt, expression compiler and error view as the prompt uses them. Until the
// debugger exists these are stand-ins (exprprompt_standin.cpp): the answer comes from
// ATRIUM_STANDIN "prompt.answer=<text>" (unset: cancelled), the compiled type kind from
// "expr.type=<kind>" (default 30, a pointer; "expr.compile=0" fails), a named type resolves to
// "expr.resolved=<kind>"; the reported messages are kept in order.
namespace Prompt {
bool Ask(int promptNumber, const std::string& offered, std::string& answer);
}
namespace Expr {
struct Compiled {
  int typeKind = 0;
  int resolvedKind = 0;  // for a named type (kind 1)
};
bool Compile(const std::string& text, Compiled& out);
}
namespace ErrorView {
void Report(int message);
int LastMessage();
}

namespace ExprPrompt {
// True for the type kinds an address may have (a named type by what it resolves to).
bool AcceptsType(int kind, int resolvedKind);
void ClearLastExpr();
const std::string& LastExpr();
// Answers true with the compiled expression.
bool AskAddressExpr(Expr::Compiled& out);
}  // namespace ExprPrompt

}  // namespace atrium
