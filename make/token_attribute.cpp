// Token attributes: texts inline or owned, numbers saturated to 32 bits, and operator and directive
// codes.
#include "token_attribute.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "diagnostics.h"
#include "token_kinds.h"

namespace tinker {

namespace {

// Ties a token kind to the attribute kind and code that stand in for its text.
struct CodeRow {
  int token;
  int32_t kind;
  int32_t code;
};

// Spellings of one directive share a code, so ElIf, ElseIf and Else_If all give conditional code
// 3. The search takes the first row that matches, so a token needs just one row.
constexpr CodeRow kCodes[] = {
    {Equ, kAttrOperator, 1}, {Neq, kAttrOperator, 2}, {And, kAttrOperator, 3}, {Or, kAttrOperator, 4},
    {Not, kAttrOperator, 5}, {Lsh, kAttrOperator, 6}, {Rsh, kAttrOperator, 7}, {Leq, kAttrOperator, 8},
    {Geq, kAttrOperator, 9}, {Lt, kAttrOperator, 10}, {Gt, kAttrOperator, 11}, {Add, kAttrOperator, 12},
    {Sub, kAttrOperator, 13}, {Mul, kAttrOperator, 14}, {Div, kAttrOperator, 15},
    {AndB, kAttrOperator, 16}, {OrB, kAttrOperator, 17}, {XorB, kAttrOperator, 18},
    {Comp, kAttrOperator, 19},
    {If, kAttrConditional, 1}, {IfDef, kAttrConditional, 2}, {ElIf, kAttrConditional, 3},
    {ElseIf, kAttrConditional, 3}, {Else_If, kAttrConditional, 3}, {Else_IfDef, kAttrConditional, 4},
    {ElseIfDef, kAttrConditional, 4}, {ElIfDef, kAttrConditional, 4}, {Else, kAttrConditional, 5},
    {EndIf, kAttrConditional, 6}, {IfNDef, kAttrConditional, 7}, {Else_IfNDef, kAttrConditional, 8},
    {ElseIfNDef, kAttrConditional, 8}, {ElIfNDef, kAttrConditional, 8},
    {UnDef, kAttrBangDirective, 1}, {CmdSwitches, kAttrBangDirective, 2}, {Error, kAttrBangDirective, 3},
    {Error2, kAttrBangDirective, 3}, {Message, kAttrBangDirective, 4},
    {Ignore, kAttrDotDirective, 1}, {Precious, kAttrDotDirective, 2}, {Silent, kAttrDotDirective, 3},
    {Suffixes, kAttrDotDirective, 4}, {LongCmdLine, kAttrDotDirective, 5},
};

// Converts in 64 bits first, so that a value outside 32 bits can be seen and clamped: 3000000000
// becomes 2147483647. Text without digits gives 0.
int32_t ToNumber(const char* text, int base) {
  if (base == 16) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) text = p + 2;
  }
  errno = 0;
  long long value = std::strtoll(text, nullptr, base);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

// Overwrites the attribute without freeing, so one that holds an owned text must go through
// ReleaseAttribute first. A null text counts as empty.
void CreateAttribute(TokenAttribute& attribute, int tokenKind, const char* tokenText) {
  attribute = TokenAttribute{};
  const char* text = tokenText ? tokenText : "";
  // Base 0 marks a token that is not a number. An Onum text "017" is read in base 8 and gives 15.
  int base = tokenKind == Onum ? 8 : tokenKind == Inum ? 10 : tokenKind == Hnum ? 16 : 0;
  if (base) {
    attribute.kind = kAttrNumber;
    attribute.payload.number = ToNumber(text, base);
    return;
  }
  // A token found here keeps its code alone; its text is dropped.
  for (const CodeRow& row : kCodes) {
    if (row.token == tokenKind) {
      attribute.kind = row.kind;
      attribute.payload.code = row.code;
      return;
    }
  }
  size_t length = std::strlen(text);
  // An empty text lands here too: its terminator is copied as the character, which leaves an empty
  // string.
  if (length <= 1) {
    attribute.kind = kAttrChar;
    attribute.payload.text[0] = text[0];
    attribute.payload.text[1] = '\0';
  } else if (length <= 31) {
    // 31 characters and the terminator fill 32 bytes, which the payload's text must be able to
    // hold.
    attribute.kind = kAttrInline;
    std::memcpy(attribute.payload.text, text, length + 1);
  } else {
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (!copy) throw std::bad_alloc();  // answered with the out-of-memory code where the run started
    std::memcpy(copy, text, length + 1);
    // Set only after the allocation succeeded, so a throw leaves the attribute in its reset state.
    attribute.kind = kAttrOwned;
    attribute.payload.owned = copy;
  }
}

void ReleaseAttribute(TokenAttribute& attribute) {
  // Only this kind holds memory from malloc; the other kinds keep their value in the payload
  // itself.
  if (attribute.kind == kAttrOwned) std::free(attribute.payload.owned);
  attribute = TokenAttribute{};
}

// Short texts are returned as a pointer into the attribute, valid only while it lives unchanged.
// Numbers and codes give null, so callers must check.
const char* AttributeText(const TokenAttribute& attribute) {
  switch (attribute.kind) {
    case kAttrChar:
    case kAttrInline: return attribute.payload.text;
    case kAttrOwned: return attribute.payload.owned;
    default: return nullptr;
  }
}

}  // namespace tinker
