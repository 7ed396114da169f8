// The makefile reader: a predictive parser with two tokens of lookahead, one routine per grammar
// rule, whose actions define macros, rules and target blocks as soon as each is recognised.
#pragma once

#include "lexer.h"

namespace tinker {

// Parses from the lexer's current input to the end of the last input; every syntax error ends
// the run. Afterwards messages carry no makefile position.
pf::Status ParseMakefile(Lexer& lexer);

}  // namespace tinker
