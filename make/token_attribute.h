// The attribute a matched token leaves on the makefile parser's value stack: its text, its number or
// the code of the operator or directive it stands for.
#pragma once

#include <cstdint>

namespace tinker {

enum AttributeKind : int32_t {
  kAttrEmpty = 0,
  kAttrChar = 1,        // a text of at most one character
  kAttrInline = 2,      // a text of 2 to 31 characters
  kAttrOwned = 3,       // a longer text, copied to its own block
  kAttrNumber = 4,
  kAttrOperator = 5,
  kAttrConditional = 6,
  kAttrBangDirective = 7,
  kAttrDotDirective = 8,
};

struct TokenAttribute {
  int32_t kind = kAttrEmpty;
  union {
    char text[32];
    char* owned;
    int32_t number;
    int32_t code;
  } payload{};
};

// Fills `attribute` from a token; a failed allocation is fatal (out of memory, exit code 4).
void CreateAttribute(TokenAttribute& attribute, int tokenKind, const char* tokenText);
// Frees an owned text and empties the attribute.
void ReleaseAttribute(TokenAttribute& attribute);
// The text of a text attribute; null for the other kinds.
const char* AttributeText(const TokenAttribute& attribute);

}  // namespace tinker
