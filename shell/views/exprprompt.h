// The address-expression prompt: asks for an expression (prompt 33, "Live address expression"),
// remembers the last text, compiles it and accepts only address and integer types; a refused type
// reports message 72 in the error view.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dbg/addr.h"

struct CompiledExprRec;  // the debugger's compiled expression
namespace ValueFmt {
struct ValueRec;  // the value it evaluates to
}

namespace atrium {

// The debugger's prompt, expression compiler, symbol scope, session answers and error view as the
// prompt uses them (exprlink.cpp): the prompt is the shell's input box with the prompt's text from
// the message file, the expression goes to the debugger's compiler and evaluator, the session's
// answers come from the debugging kernel, and a report is an error request of the view manager.
namespace Prompt {
bool Ask(int promptNumber, const std::string& offered, std::string& answer);
// The same, offering an expression language (1 C and C++, 2 Modula-2, 3 Pascal) that the user
// may change: `language` answers the one chosen.
bool AskExpr(int promptNumber, const std::string& offered, int& language, std::string& answer);
}  // namespace Prompt
namespace Expr {
struct Compiled {
  int typeKind = 0;
  int resolvedKind = 0;  // for a named type (kind 1)
  std::shared_ptr<::CompiledExprRec> record;  // the debugger's compiled code
};
// An evaluated value: its type kind (a named type with what it resolves to), the number it holds
// and, for a pointer, the address it holds.
struct Value {
  int typeKind = 0;
  int resolvedKind = 0;
  uint32_t number = 0;
  dbg::TargetAddrRec pointer;
};
bool Compile(const std::string& text, Compiled& out);
bool Evaluate(const Compiled& expr, Value& out);
// The syntax later compilations use: 0 C and C++, 1 Modula-2, 3 Pascal.
void UseC();
void UseModula2();
void UsePascal();
int Syntax();
}  // namespace Expr
namespace ExprSyms {
// The code address whose module and procedure are the scope of expression symbols.
void SetScope(uint32_t codeAddress);
uint32_t Scope();
}  // namespace ExprSyms
namespace Session {
int ExprLanguage();
// The code address of the current source view's position (false when there is none).
bool SourceScope(uint32_t* address);
uint32_t FrameScope();
// The current address context (its tag; the selector is the caller's).
dbg::TargetAddrRec AddressContext();
bool CanRead(const dbg::TargetAddrRec& address, uint32_t n);
}  // namespace Session
namespace ErrorView {
void Report(int message);
int LastMessage();
}

namespace ExprPrompt {
// True for the type kinds an address may have (a named type by what it resolves to).
bool AcceptsType(int kind, int resolvedKind);
void ClearLastExpr();
const std::string& LastExpr();
// Answers true with the compiled expression (compiled in the language chosen at the prompt and in
// the scope of the current source position, else of the current call frame).
bool AskAddressExpr(Expr::Compiled& out);
// Evaluates a compiled address expression: true with an address whose four bytes can be read. A
// pointer gives the address it holds (a named type must resolve to a pointer kind), a 16-bit
// integer an offset in the default selector, a 32-bit integer a flat address; other kinds give
// none.
bool EvalAddress(const Expr::Compiled& expr, uint16_t defaultSelector, dbg::TargetAddrRec& out);
// Whether the last AskAddressExpr ended with the prompt cancelled (rather than a text that gave
// nothing to evaluate).
bool LastAskCancelled();
}  // namespace ExprPrompt

namespace ExprEval {
// Evaluate Expression: asks for an expression (prompt 26, the last one offered), compiles and
// evaluates it in the scope of the current execution position and shows its value as a note
// (addresses as addresses, the rest by its type), or the evaluator's error as an error; the data
// and memory views are rebuilt. Nothing without a program or with the prompt cancelled.
void Command();
// The same for a given text (no prompt); the text is the one the prompt offers next.
void Text(const std::string& text);
}  // namespace ExprEval

namespace ExprLink {
// Hands the address prompt to the debugger views (their Set Address commands).
void Install();
}  // namespace ExprLink

}  // namespace atrium
