// Names of the lexer's token kinds, for listings and messages.
#include "token_kinds.h"

namespace tinker {

const char* TokenKindName(int kind) {
  static const char* const kNames[] = {
#define TINKER_TOKEN_NAME(name) #name,
      TINKER_TOKENS(TINKER_TOKEN_NAME)
#undef TINKER_TOKEN_NAME
  };
  if (kind < 0 || kind >= TokenKindCount) return "?";
  return kNames[kind];
}

}  // namespace tinker
