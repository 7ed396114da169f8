// The address-expression prompt (see exprprompt.h).
#include "exprprompt.h"

namespace atrium::ExprPrompt {
namespace {
std::string g_epLast;

bool EpAddressKind(int k) {
  return (k >= 2 && k <= 8) || (k >= 17 && k <= 24) || k == 26 || k == 27 || (k >= 29 && k <= 32) || k == 36 ||
         k == 37 || (k >= 39 && k <= 41) || k == 46 || k == 47;
}
}  // namespace

bool AcceptsType(int kind, int resolvedKind) {
  if (kind == 1) return resolvedKind == 30 || resolvedKind == 2 || resolvedKind == 0x44;
  return EpAddressKind(kind);
}

void ClearLastExpr() { g_epLast.clear(); }
const std::string& LastExpr() { return g_epLast; }

bool AskAddressExpr(Expr::Compiled& out) {
  out = Expr::Compiled{};
  std::string answer;
  const bool given = Prompt::Ask(33, g_epLast, answer);
  if (!given) return false;  // cancelled: the previous text stays for the next prompt
  g_epLast = answer.substr(0, 79);
  if (g_epLast.empty()) return false;
  Expr::Compiled c;
  if (!Expr::Compile(g_epLast, c)) return false;
  if (!AcceptsType(c.typeKind, c.resolvedKind)) {
    ErrorView::Report(72);
    return false;
  }
  out = c;
  return true;
}

}  // namespace atrium::ExprPrompt
