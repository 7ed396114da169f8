// The view tests' answers for the address prompt's links (exprprompt.h), in place of the
// debugger's: the answer comes from ATRIUM_STANDIN "prompt.answer=<text>" (unset: cancelled), the
// language the user leaves chosen from "prompt.language=<1..3>"; the compiled type kind from
// "expr.type=<kind>" (default 30, a pointer; "expr.compile=0" fails), a named type resolves to
// "expr.resolved=<kind>"; an evaluation ("expr.evaluate=0" fails) gives "expr.value=<n>", for a
// pointer at "expr.segment=<n>" with the address tag "expr.tag=<n>" (default 4, flat); the
// session's language "session.language=<1..3>", the source position's code address
// "session.sourcescope=<address>", the call frame's "session.framescope=<address>", the address
// context's tag "session.addrtag=<n>", and "session.readable=0" makes the target unreadable.
#include "atrium/standin.h"
#include "exprprompt.h"

namespace atrium {
namespace {
int g_epsLastMessage = 0;
int g_epsSyntax = 0;
uint32_t g_epsScope = 0;
}  // namespace

bool Prompt::Ask(int promptNumber, const std::string& offered, std::string& answer) {
  standin::Log("prompt", "Ask %d \"%s\"", promptNumber, offered.c_str());
  return standin::LookupText("prompt", "answer", answer);
}

bool Prompt::AskExpr(int promptNumber, const std::string& offered, int& language, std::string& answer) {
  standin::Log("prompt", "AskExpr %d \"%s\" language %d", promptNumber, offered.c_str(), language);
  language = static_cast<int>(standin::Answer("prompt", "language", language));
  return standin::LookupText("prompt", "answer", answer);
}

bool Expr::Compile(const std::string& text, Compiled& out) {
  standin::Log("expr", "Compile \"%s\"", text.c_str());
  if (standin::Answer("expr", "compile", 1) == 0) return false;
  out.typeKind = static_cast<int>(standin::Answer("expr", "type", 30));
  out.resolvedKind = static_cast<int>(standin::Answer("expr", "resolved", 0));
  return true;
}

bool Expr::Evaluate(const Compiled& expr, Value& out) {
  standin::Log("expr", "Evaluate");
  if (standin::Answer("expr", "evaluate", 1) == 0) return false;
  out = Value{};
  out.typeKind = expr.typeKind;
  out.resolvedKind = expr.resolvedKind;
  out.number = static_cast<uint32_t>(standin::Answer("expr", "value", 0));
  out.pointer = dbg::MakeAddr(static_cast<uint8_t>(standin::Answer("expr", "tag", dbg::AddrFlat)),
                              static_cast<uint16_t>(standin::Answer("expr", "segment", 0)), out.number);
  return true;
}

void Expr::UseC() { g_epsSyntax = 0; }
void Expr::UseModula2() { g_epsSyntax = 1; }
void Expr::UsePascal() { g_epsSyntax = 3; }
int Expr::Syntax() { return g_epsSyntax; }

void ExprSyms::SetScope(uint32_t codeAddress) {
  g_epsScope = codeAddress;
  standin::Log("exprsyms", "SetScope 0x%lx", static_cast<unsigned long>(codeAddress));
}
uint32_t ExprSyms::Scope() { return g_epsScope; }

int Session::ExprLanguage() { return static_cast<int>(standin::Answer("session", "language", 1)); }
bool Session::SourceScope(uint32_t* address) {
  long v = 0;
  if (!standin::Lookup("session", "sourcescope", v)) return false;
  *address = static_cast<uint32_t>(v);
  return true;
}
uint32_t Session::FrameScope() { return static_cast<uint32_t>(standin::Answer("session", "framescope", 0)); }
dbg::TargetAddrRec Session::AddressContext() {
  return dbg::MakeAddr(static_cast<uint8_t>(standin::Answer("session", "addrtag", dbg::AddrFlat)), 0, 0);
}
bool Session::CanRead(const dbg::TargetAddrRec&, uint32_t) { return standin::Answer("session", "readable", 1) != 0; }

void ErrorView::Report(int message) {
  g_epsLastMessage = message;
  standin::Log("errorview", "message %d", message);
}
int ErrorView::LastMessage() { return g_epsLastMessage; }
}  // namespace atrium
