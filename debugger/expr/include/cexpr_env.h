// The evaluator's environment lookup, used by the debugger's file search for PATH and DPATH.
#pragma once

namespace CExpr {
// True when the environment variable is not set (the value is then emptied); otherwise its value
// is copied into the bounded buffer (highest index high, always terminated).
bool GetEnv(const char* name, int high, char* value);
}  // namespace CExpr
