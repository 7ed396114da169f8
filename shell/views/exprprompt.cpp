// The address-expression prompt (see exprprompt.h).
#include "exprprompt.h"

namespace atrium::ExprPrompt {
namespace {
std::string g_epLast;
bool g_epCancelled = false;

bool EpAddressKind(int k) {
  return (k >= 2 && k <= 8) || (k >= 17 && k <= 24) || k == 26 || k == 27 || (k >= 29 && k <= 32) || k == 36 ||
         k == 37 || (k >= 39 && k <= 41) || k == 46 || k == 47;
}
// The pointer kind, and the integer kinds of two bytes (unsigned and signed integer, word, bitset).
constexpr int EpPointerKind = 36;
bool EpWordKind(int k) { return k == 5 || k == 6 || k == 24 || k == 26; }
}  // namespace

bool AcceptsType(int kind, int resolvedKind) {
  if (kind == 1) return resolvedKind == 30 || resolvedKind == 2 || resolvedKind == 0x44;
  return EpAddressKind(kind);
}

void ClearLastExpr() { g_epLast.clear(); }
bool LastAskCancelled() { return g_epCancelled; }
const std::string& LastExpr() { return g_epLast; }

bool AskAddressExpr(Expr::Compiled& out) {
  out = Expr::Compiled{};
  std::string answer;
  int language = Session::ExprLanguage();
  const bool given = Prompt::AskExpr(33, g_epLast, language, answer);
  g_epCancelled = !given;
  if (!given) return false;  // cancelled: the previous text stays for the next prompt
  g_epLast = answer.substr(0, 79);
  if (g_epLast.empty()) return false;
  switch (language) {
    case 2: Expr::UseModula2(); break;
    case 3: Expr::UsePascal(); break;
    default: Expr::UseC(); break;
  }
  uint32_t scope = 0;
  if (!Session::SourceScope(&scope)) scope = Session::FrameScope();
  ExprSyms::SetScope(scope);
  Expr::Compiled c;
  if (!Expr::Compile(g_epLast, c)) return false;
  if (!AcceptsType(c.typeKind, c.resolvedKind)) {
    ErrorView::Report(72);
    return false;
  }
  out = c;
  return true;
}

bool EvalAddress(const Expr::Compiled& expr, uint16_t defaultSelector, dbg::TargetAddrRec& out) {
  dbg::TargetAddrRec address = Session::AddressContext();
  address.segment = defaultSelector;
  Expr::Value v;
  if (!Expr::Evaluate(expr, v)) return false;
  int kind = v.typeKind;
  if (kind == 1) {
    if (!AcceptsType(1, v.resolvedKind)) return false;
    kind = EpPointerKind;  // resolved to a pointer form: the stored address
  }
  if (kind == 29 || kind == 30 || kind == EpPointerKind) {
    address = v.pointer;  // near or far as stored; a flat address keeps its 32-bit offset
  } else if (EpWordKind(kind)) {
    address.offset = v.number & 0xFFFF;
  } else if (kind == 7 || kind == 8) {
    // A 32-bit integer is a flat address ("DB 401000" in a Win32 program).
    address = dbg::FlatAddr(v.number);
  } else {
    return false;
  }
  if (!Session::CanRead(address, 4)) return false;
  out = address;
  return true;
}

}  // namespace atrium::ExprPrompt
