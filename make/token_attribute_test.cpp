// Tests of token attributes: text storage, number conversion and the code tables.
#include "token_attribute.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "token_kinds.h"

namespace tinker {
namespace {

// The longest inline text is 31 characters because its terminator takes the last byte of the
// 32-byte buffer; 32 characters already need a block of their own. An empty text still counts as
// kAttrChar, so it stays distinct from a released attribute, whose kind is kAttrEmpty.
TEST(TokenAttributeTest, TextsAreInlineUpTo31CharactersAndOwnedBeyond) {
  struct Case {
    std::string text;
    int32_t kind;
  } cases[] = {{"", kAttrChar}, {"a", kAttrChar}, {"ab", kAttrInline},
               {std::string(31, 'x'), kAttrInline}, {std::string(32, 'y'), kAttrOwned},
               {std::string(1999, 'z'), kAttrOwned}};
  for (const Case& c : cases) {
    TokenAttribute attribute;
    CreateAttribute(attribute, Mstr, c.text.c_str());
    EXPECT_EQ(attribute.kind, c.kind) << c.text.size();
    // Stops the test on null, since the next line compares the pointer with a std::string, which
    // must not be given a null pointer.
    ASSERT_NE(AttributeText(attribute), nullptr);
    EXPECT_EQ(AttributeText(attribute), c.text);
    if (c.kind == kAttrOwned) {
      // Different addresses prove that the long text was copied and does not depend on the
      // caller's buffer.
      EXPECT_NE(AttributeText(attribute), c.text.c_str());
    }
    ReleaseAttribute(attribute);
    EXPECT_EQ(attribute.kind, kAttrEmpty);
    EXPECT_EQ(AttributeText(attribute), nullptr);
  }
}

// Values outside int32_t clamp to the nearest limit instead of wrapping: 0xFFFFFFFF gives
// 2147483647, not -1. The token kind goes with the base, so Onum "017" is 1 * 8 + 7 = 15.
TEST(TokenAttributeTest, NumbersConvertInTheirBaseAndSaturate) {
  struct Case {
    int token;
    const char* text;
    int32_t value;
  } cases[] = {{Onum, "0", 0},           {Onum, "017", 15},
               {Inum, "42", 42},         {Inum, "99999999999", 2147483647},
               {Inum, "-99999999999", INT32_MIN}, {Hnum, "0xFFFFFFFF", 2147483647},
               {Hnum, "0X1f", 31},       {Hnum, "0x7FFFFFFF", 2147483647}};
  for (const Case& c : cases) {
    TokenAttribute attribute;
    CreateAttribute(attribute, c.token, c.text);
    EXPECT_EQ(attribute.kind, kAttrNumber) << c.text;
    EXPECT_EQ(attribute.payload.number, c.value) << c.text;
    // The number shares the union with the text, so AttributeText has to go by the kind and not by
    // the payload bytes.
    EXPECT_EQ(AttributeText(attribute), nullptr);
  }
}

// Codes restart at 1 in each kind, so a code means something only together with its kind: 1 is
// Equ, If, UnDef or Ignore. Alternative spellings share a code, as ElIf, ElseIf and Else_If do
// with 3. The expectations are plain numbers, so renumbering the enum makes the test fail.
TEST(TokenAttributeTest, OperatorAndDirectiveCodes) {
  struct Case {
    int token;
    int32_t kind;
    int32_t code;
  } cases[] = {
      {Equ, 5, 1},        {Neq, 5, 2},          {And, 5, 3},         {Or, 5, 4},         {Not, 5, 5},
      {Lsh, 5, 6},        {Rsh, 5, 7},          {Leq, 5, 8},         {Geq, 5, 9},        {Lt, 5, 10},
      {Gt, 5, 11},        {Add, 5, 12},         {Sub, 5, 13},        {Mul, 5, 14},       {Div, 5, 15},
      {AndB, 5, 16},      {OrB, 5, 17},         {XorB, 5, 18},       {Comp, 5, 19},      {If, 6, 1},
      {IfDef, 6, 2},      {ElIf, 6, 3},         {ElseIf, 6, 3},      {Else_If, 6, 3},    {Else_IfDef, 6, 4},
      {ElseIfDef, 6, 4},  {ElIfDef, 6, 4},      {Else, 6, 5},        {EndIf, 6, 6},      {IfNDef, 6, 7},
      {Else_IfNDef, 6, 8}, {ElseIfNDef, 6, 8},  {ElIfNDef, 6, 8},    {UnDef, 7, 1},      {CmdSwitches, 7, 2},
      {Error, 7, 3},      {Error2, 7, 3},       {Message, 7, 4},     {Ignore, 8, 1},     {Precious, 8, 2},
      {Silent, 8, 3},     {Suffixes, 8, 4},     {LongCmdLine, 8, 5},
  };
  for (const Case& c : cases) {
    TokenAttribute attribute;
    // The same text for every token shows that kind and code come from the token kind alone.
    CreateAttribute(attribute, c.token, "text");
    EXPECT_EQ(attribute.kind, c.kind) << TokenKindName(c.token);
    EXPECT_EQ(attribute.payload.code, c.code) << TokenKindName(c.token);
  }
}

// Samples across the table catch an inserted, removed or moved name, which would shift those after
// it; 123 and -1 check both bounds.
TEST(TokenAttributeTest, KindTableKeepsItsNumbering) {
  struct Case {
    int kind;
    const char* name;
  } cases[] = {{0, "Invalid"}, {1, "EndOfFile"}, {7, "Bang"}, {27, "FC_NotSpace"}, {40, "Command"},
               {69, "Equ"}, {98, "Text"}, {122, "Dep2"}, {123, "?"}, {-1, "?"}};
  for (const Case& c : cases) EXPECT_STREQ(TokenKindName(c.kind), c.name) << c.kind;
  EXPECT_EQ(TokenKindCount, 123);
}

}  // namespace
}  // namespace tinker
