// Stand-ins for the debugger's prompt, expression compiler and error view (see exprprompt.h).
#include "atrium/standin.h"
#include "exprprompt.h"

namespace atrium {
namespace {
// Answers for the prompt, the compiler and the error view come from the standin script, looked up
// by group and key. Ask, Compile and Report each log their call, and Report also keeps its number
// here for LastMessage.
int g_epsLastMessage = 0;
}

bool Prompt::Ask(int promptNumber, const std::string& offered, std::string& answer) {
  standin::Log("prompt", "Ask %d \"%s\"", promptNumber, offered.c_str());
  return standin::LookupText("prompt", "answer", answer);
}

bool Expr::Compile(const std::string& text, Compiled& out) {
  standin::Log("expr", "Compile \"%s\"", text.c_str());
  // A refused compile returns before out is touched; a successful one leaves out.record alone.
  if (standin::Answer("expr", "compile", 1) == 0) return false;
  out.typeKind = static_cast<int>(standin::Answer("expr", "type", 30));
  out.resolvedKind = static_cast<int>(standin::Answer("expr", "resolved", 0));
  return true;
}

void ErrorView::Report(int message) {
  g_epsLastMessage = message;
  standin::Log("errorview", "message %d", message);
}
int ErrorView::LastMessage() { return g_epsLastMessage; }
}  // namespace atrium
