// The make utility's limits on what a makefile may ask of it: each keeps a malformed or hostile
// makefile from running for ever, exhausting the stack of the thread that reads it, or taking
// memory out of proportion to its size. Every one of them holds on a thread with a 1 MB stack.
#pragma once

#include <cstddef>

namespace tinker {

// The longest macro value the makefile reader may assemble; a longer one is the syntax error
// "macro definition too long".
constexpr size_t kMaxMacroValue = 65518;

// The longest text that expanding macro references may build (a command line, a dependent list,
// a resolved value). Expansion stops with "macro definition too long" once a text passes it,
// instead of building a text of gigabytes from a few doubling definitions.
constexpr size_t kMaxExpandedText = 1 << 20;

// How deeply the expansion of one macro's value may nest inside another's (a substitution
// reference expands its macro's value first); one more level is the fatal error "exceeded max
// nesting level for macro NAME".
constexpr size_t kMaxMacroNesting = 64;

// How many makefiles may be open at once through !INCLUDE and include lines; one more is the
// fatal error "exceeded max nesting level for include files" at the include line.
constexpr size_t kMaxIncludeDepth = 32;

// How deep a chain of dependents may go (a target, one of its dependents, one of that one's, ...);
// one more level is the fatal error "exceeded max nesting level for dependents of NAME".
constexpr size_t kMaxDependentDepth = 300;

}  // namespace tinker
