// The Modula-2 and Pascal expression syntaxes: one scanner, two grammars, their predefined name
// sets and their shared type check; they build the same node tree as the C syntax.
#pragma once

namespace M2Expr {
void BeginParse();  // the Modula-2 predefined names
bool Parse(const char* text);
}  // namespace M2Expr

namespace PasExpr {
void BeginParse();  // the Pascal predefined names
bool Parse(const char* text);
}  // namespace PasExpr

namespace MpNames {
void Free();
}  // namespace MpNames
