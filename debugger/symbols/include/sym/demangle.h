// The C++ name demangler of the symbol reader: decorated names of the Microsoft-compatible
// compilers of the 16- and 32-bit era turned into scope, member name, argument list and
// declaration texts of the debugger's own spelling ('near * int', 'cdecl int').
#pragma once

#include <cstddef>
#include <string>

namespace Demangle {

struct Parts {
  std::string fullName, memberName, scope, argList, declText;
};

// Result: the symbol kind (1 to 14) of a decoded "?" name, 9 for a plain name split at "::",
// 0 otherwise. Each output is cut at its capacity (characters, the terminator not counted).
int Undecorate(size_t length, const char* name, Parts* out, size_t capacity = 511);

}  // namespace Demangle
