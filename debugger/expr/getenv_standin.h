// Stand-in for the expression evaluator's environment lookup (CExpr::GetEnv), the only procedure
// of the evaluator the debugger's file search calls; replaced when the evaluator is built.
#pragma once

namespace CExpr {
// True when the environment variable is not set (the value is then emptied); otherwise its value
// is copied into the bounded buffer (highest index high, always terminated).
bool GetEnv(const char* name, int high, char* value);
}  // namespace CExpr
