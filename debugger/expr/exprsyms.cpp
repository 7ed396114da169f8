// The syntax-independent compile steps (exprsyms.h).
#include "exprsyms.h"

#include "cexpr.h"
#include "exprmachine.h"
#include "mpexpr.h"

namespace ExprSyms {
namespace {
uint8_t es_language = 0;
uint8_t es_addrKind = 4;
}  // namespace

void SetCurrentModule(uint8_t language, uint8_t addrKind) {
  es_language = language;
  es_addrKind = addrKind;
}
uint8_t CurrentLanguage() { return es_language; }

void BeginParse() {
  ExprAddrKind = es_addrKind;
  if (es_language == 0 || es_language == 6 || es_language == 7) CExpr::BeginParse();
  else if (es_language == 1) M2Expr::BeginParse();
  else if (es_language == 3) PasExpr::BeginParse();
}

bool ParseByLanguage(const char* text) {
  if (es_language == 0 || es_language == 6 || es_language == 7) return CExpr::Parse(text);
  if (es_language == 1) return M2Expr::Parse(text);
  if (es_language == 3) return PasExpr::Parse(text);
  return false;
}

void EndParse() {
  if (es_language == 0 || es_language == 6 || es_language == 7) CExpr::EndParse();
  else MpNames::Free();
}
}  // namespace ExprSyms
