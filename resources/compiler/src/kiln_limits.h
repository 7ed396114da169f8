// The resource compiler's limits on what a script may ask of it: each keeps a malformed or hostile
// script from exhausting the stack of the thread that compiles it or taking time and memory out
// of proportion to its size. Every one of them holds on a thread with a 1 MB stack.
#pragma once

#include <cstddef>

namespace kiln {

// How deeply an expression (of #if or of a statement's number) may nest parentheses, unary
// operators and conditional operators; one more is the fatal error "expression nested too deeply".
constexpr int kMaxExpressionNesting = 256;

// How deeply POPUP menus may nest in a MENU or MENUEX; one more is the fatal error "menu nested
// too deeply".
constexpr int kMaxMenuNesting = 64;

// How deeply macro calls may nest in the arguments of macro calls (F(F(F(x)))); one more is the
// fatal error "macro arguments nested too deeply".
constexpr int kMaxMacroArgumentNesting = 128;

// How much text macro expansion may produce for one line of a file; more is the fatal error
// "macro expansion too long".
constexpr size_t kMaxExpansionPerLine = size_t{1} << 20;

// Leaves one level of a nesting counter that Run::enterNesting entered, however the level ends.
struct NestingExit {
  int& counter;
  ~NestingExit() { --counter; }
};

}  // namespace kiln
