// The syntax-independent entry of the expression compilers: the start and end of a compilation
// (the address kind of the current module, the predefined names) and the parse by the syntax the
// module's language selects.
#pragma once

#include <cstdint>

namespace ExprSyms {
// Language of the current module (0 C, 1 Modula-2, 3 Pascal, 6 and 7 C++) and its address kind,
// as the module table gives them.
void SetCurrentModule(uint8_t language, uint8_t addrKind);
uint8_t CurrentLanguage();
void BeginParse();
// Parses by the module's language; false when the language has no expression syntax here.
bool ParseByLanguage(const char* text);
void EndParse();
}  // namespace ExprSyms
