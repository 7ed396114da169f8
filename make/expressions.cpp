// Directive expressions: one routine per precedence level, left-associative, combining values as
// they are recognised.
#include "expressions.h"

#include <climits>
#include <cstring>

#include "diagnostics.h"
#include "exec.h"
#include "file_times.h"
#include "macros.h"
#include "name_table.h"
#include "token_kinds.h"
#include "text_helpers.h"

namespace tinker {

// Computes the value of a directive's condition straight from the token stream, with no tree in
// between. ConditionExpression makes an Evaluator, whose Logical, Binary, Unary, Atomic and Atom
// call each other from the loosest operators down to single operands. Combine folds a right
// operand into the left one as soon as it has been read, so both sides of && and || are evaluated
// and a bracketed program runs even after "0 &&". Failures travel back as pf::Result through the
// matching macros.
const TokenSet kExpressionStart = {Mmac2, Mmac1, Sub, Not, Comp, Lpar, Onum, Inum, Hnum, StrBeg, Lbkt, Defined, Exist};

namespace {

// The expression start set without Sub, Not and Comp: what may follow a prefix operator.
const TokenSet kAtomStart = {Mmac2, Mmac1, Lpar, Onum, Inum, Hnum, StrBeg, Lbkt, Defined, Exist};
// The part of kAtomStart that Atom reads; Lpar, Defined and Exist stay with Atomic.
const TokenSet kOperandStart = {Mmac2, Mmac1, Onum, Inum, Hnum, StrBeg, Lbkt};
const TokenSet kNumberStart = {Onum, Inum, Hnum};
const TokenSet kOperandReferenceStart = {Mmac2, Mmac1};

// Operator codes of the token attributes.
enum Code : int32_t {
  // Counting starts at 1 because CodeOf answers 0 for a token that is no operator, and Combine
  // rejects 0. Unary goes by token kind, so kNot and kComp have no case in Combine.
  kEqu = 1, kNeq, kAnd, kOr, kNot, kLsh, kRsh, kLeq, kGeq, kLt, kGt, kAdd, kSub, kMul, kDiv, kAndB, kOrB, kXorB, kComp
};

// An operand the operator cannot take: the error names the line of the token matched last.
pf::Error BadOperand(TokenStream& stream) {
  return stream.ActionFailed([&] {
    stream.LocateLastMatch();
    return FatalError(MsgBadExpression, kExitFatal);
  });
}


// The leading decimal number of a text; 0 when there is none, saturated at the 32-bit limits.
int32_t LeadingNumber(const std::string& text) {
  // Reading stops at the first character that does not fit: " -12abc" gives -12 and "0x10" gives
  // 0.
  size_t i = 0;
  while (i < text.size() && (IsSpaceOrTab(text[i]) || text[i] == '\n')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i++] - '0');
    // Capping at each digit keeps the multiplication far from 64-bit overflow. The cap is one
    // above INT32_MAX so that "-2147483648" still reaches INT32_MIN; a positive value loses that
    // extra one below.
    if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

// Keeps the low 32 bits, so 2147483647 + 1 becomes -2147483648. Callers compute in 64 bits first,
// where the sum or product of two 32-bit values cannot overflow.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

int32_t CodeOf(const Token& token) {
  TokenAttribute attribute;
  CreateAttribute(attribute, token.kind, token.text.c_str());
  int32_t code = attribute.kind == kAttrOperator ? attribute.payload.code : 0;
  ReleaseAttribute(attribute);
  return code;
}

// The result replaces `left`, ready to be the left operand of the next operator. Strings combine
// only with strings and only under == and !=, without regard to case; the outcome is a number, so
// "a" == "A" == 1 goes on to compare 1 with 1.
pf::Status Combine(TokenStream& stream, ExprValue& left, int32_t code, ExprValue& right) {
  if (left.kind == ExprValue::kString || right.kind == ExprValue::kString) {
    if (left.kind != right.kind || (code != kEqu && code != kNeq)) return BadOperand(stream);
    bool equal = CompareNoCase(left.text, right.text) == 0;
    left.kind = ExprValue::kNumber;
    left.text.clear();
    // For != on equal texts this is false == true, hence 0.
    left.number = (code == kEqu) == equal;
    return pf::Ok();
  }
  int32_t a = left.number, b = right.number;
  int32_t result = 0;
  switch (code) {
    case kEqu: result = a == b; break;
    case kNeq: result = a != b; break;
    case kLeq: result = a <= b; break;
    case kGeq: result = a >= b; break;
    case kLt: result = a < b; break;
    case kGt: result = a > b; break;
    case kAnd: result = a != 0 && b != 0; break;
    case kOr: result = a != 0 || b != 0; break;
    case kAdd: result = Wrap(int64_t{a} + b); break;
    case kSub: result = Wrap(int64_t{a} - b); break;
    case kMul: result = Wrap(int64_t{a} * b); break;
    case kDiv:
      // Nothing defines these quotients; they end the run like any other bad operand.
      if (b == 0 || (a == INT32_MIN && b == -1)) return BadOperand(stream);
      // Division truncates toward zero: -7 / 2 is -3.
      result = a / b;
      break;
    // The count is taken modulo 32, so 1 << 33 is 1 << 1, or 2. Shifting the unsigned form keeps
    // the sign bit out of it.
    case kLsh: result = Wrap(static_cast<int64_t>(static_cast<uint32_t>(a) << (b & 31))); break;
    // The sign is kept: -8 >> 1 is -4.
    case kRsh: result = a >> (b & 31); break;
    case kAndB: result = a & b; break;
    case kOrB: result = a | b; break;
    case kXorB: result = a ^ b; break;
    default: return BadOperand(stream);
  }
  left.number = result;
  return pf::Ok();
}

// Holds references, so the stream and the context must outlive it. Each rule consumes its own
// tokens and leaves LA(1) on the first token it does not take.
class Evaluator {
 public:
  Evaluator(TokenStream& stream, ExpressionContext& context) : s_(stream), context_(context) {}

  // && and || share one loop and thus one rank: 1 || 0 && 0 is (1 || 0) && 0, which is 0. Atomic
  // comes back here for the inside of parentheses.
  pf::Result<ExprValue> Logical() {
    StackFrame frame(s_, __LINE__);
    TINKER_ASSIGN(ExprValue left, Binary(0));
    while (s_.LA(1) == And || s_.LA(1) == Or) {
      StackFrame group(s_, __LINE__);
      Token op;
      TINKER_MATCH(s_.Match(s_.LA(1), "logical AND/OR expression", op));
      TINKER_ASSIGN(ExprValue right, Binary(0));
      PF_TRY(Combine(s_, left, CodeOf(op), right));
    }
    return left;
  }

 private:
  struct Level {
    const char* name;
    TokenSet operators;
  };
  static constexpr int kLevels = 8;
  static const Level kLevelTable[kLevels];

  // Level 0 binds loosest, and operands come from the next level up. In 1 + 2 * 3 the add level
  // reads 1, then asks the multiply level for its right side, which returns 6.
  pf::Result<ExprValue> Binary(int level) {
    if (level == kLevels) return Unary();
    StackFrame frame(s_, __LINE__);
    TINKER_ASSIGN(ExprValue left, Binary(level + 1));
    // Looping here rather than recursing on the same level groups to the left: 10 - 2 - 3 is 8 -
    // 3.
    while (kLevelTable[level].operators.Has(s_.LA(1))) {
      StackFrame group(s_, __LINE__);
      Token op;
      TINKER_MATCH(s_.Match(s_.LA(1), kLevelTable[level].name, op));
      TINKER_ASSIGN(ExprValue right, Binary(level + 1));
      PF_TRY(Combine(s_, left, CodeOf(op), right));
    }
    return left;
  }

  // Takes at most one prefix operator, since the operand comes from Atomic: "!-1" is a syntax
  // error, while "!(-1)" is accepted.
  pf::Result<ExprValue> Unary() {
    StackFrame frame(s_, __LINE__);
    if (!kExpressionStart.Has(s_.LA(1))) return s_.DecisionFailed("unary expression", kExpressionStart);
    int kind = s_.LA(1);
    if (kind != Not && kind != Sub && kind != Comp) return Atomic();
    TINKER_MATCH(s_.Consume(kind, "unary expression"));
    TINKER_ASSIGN(ExprValue value, Atomic());
    if (kind == Not) {
      // A string counts as true, even an empty one, so its negation is 0.
      value.number = value.kind == ExprValue::kString ? 0 : value.number == 0;
      value.kind = ExprValue::kNumber;
      value.text.clear();
    } else {
      if (value.kind == ExprValue::kString) return BadOperand(s_);
      // Negating in 64 bits lets INT32_MIN wrap back to itself instead of overflowing.
      value.number = kind == Sub ? Wrap(-int64_t{value.number}) : ~value.number;
    }
    return value;
  }

  pf::Result<ExprValue> Atomic() {
    StackFrame frame(s_, __LINE__);
    const char* rule = "unary/atomic expression";
    int kind = s_.LA(1);
    if (!kAtomStart.Has(kind)) return s_.DecisionFailed(rule, kAtomStart);
    ExprValue value;
    if (kOperandStart.Has(kind)) return Atom();
    if (kind == Lpar) {
      TINKER_MATCH(s_.Consume(Lpar, rule));
      TINKER_ASSIGN(ExprValue inner, Logical());
      TINKER_MATCH(s_.Consume(Rpar, rule));
      // Parentheses turn a string into the number 1, so ("a") == "a" mixes kinds and is fatal.
      value.number = ConditionValue(inner);
      return value;
    }
    Token token;
    TINKER_MATCH(s_.Match(kind, rule, token));
    std::string text = token.text;
    // The parenthesis goes before the trimming, or blanks in front of it would remain: " EMPTY )"
    // gives "EMPTY".
    if (!text.empty() && text.back() == ')') text.pop_back();
    text = Trimmed(text);
    if (kind == Defined) {
      TINKER_ASSIGN(MacroEntry* macro, Macros().FindMacro(text));
      // The entry itself counts, not its value: a macro defined as empty is still defined.
      value.number = macro != nullptr;
    } else {
      // Macros are expanded before FileName removes quotes, so blanks from a macro inside quotes
      // survive.
      PF_TRY(Macros().ExpandText(false, false, nullptr, nullptr, nullptr, text));
      value.number = FileExists(FileName(text));
    }
    return value;
  }

  // Quotes go, and the blanks outside them.
  static std::string FileName(const std::string& text) {
    std::string name;
    bool quoted = false;
    for (char c : text) {
      // A quote switches the state and is dropped: "a b" c gives a bc. After an unclosed quote,
      // blanks are kept to the end.
      if (c == '"') {
        quoted = !quoted;
      } else if (quoted || !IsSpaceOrTab(c)) {
        name += c;
      }
    }
    return name;
  }

  pf::Result<ExprValue> Atom() {
    StackFrame frame(s_, __LINE__);
    int kind = s_.LA(1);
    ExprValue value;
    if (kNumberStart.Has(kind)) {
      StackFrame number(s_, __LINE__);
      Token token;
      TINKER_MATCH(s_.Match(kind, "number", token));
      TokenAttribute attribute;
      CreateAttribute(attribute, token.kind, token.text.c_str());
      value.number = attribute.payload.number;
      ReleaseAttribute(attribute);
    } else if (kind == StrBeg) {
      TINKER_ASSIGN(value, String());
    } else if (kind == Lbkt) {
      TINKER_ASSIGN(value, Command());
    } else if (kOperandReferenceStart.Has(kind)) {
      TINKER_ASSIGN(std::string expanded, context_.ExpandReference(s_));
      // A reference outside quotes is a number whatever its text. An undefined macro gives 0, and
      // one holding 0x10 also gives 0, although the literal 0x10 is 16.
      value.number = LeadingNumber(expanded);
    } else {
      return s_.DecisionFailed("expression atom", kOperandStart);
    }
    return value;
  }

  // Joins literal pieces, blanks and expanded references until another token comes, which must be
  // StrEnd.
  pf::Result<ExprValue> String() {
    StackFrame frame(s_, __LINE__);
    TINKER_MATCH(s_.Consume(StrBeg, "string"));
    ExprValue value;
    value.kind = ExprValue::kString;
    for (;;) {
      int kind = s_.LA(1);
      if (kind == Literal || kind == White) {
        TINKER_MATCH(s_.MatchInto(kind, "string", value.text));
      } else if (kOperandReferenceStart.Has(kind)) {
        TINKER_ASSIGN(std::string expanded, context_.ExpandReference(s_));
        value.text += expanded;
      } else {
        break;
      }
    }
    TINKER_MATCH(s_.Consume(StrEnd, "string"));
    return value;
  }

  pf::Result<ExprValue> Command() {
    StackFrame frame(s_, __LINE__);
    TINKER_MATCH(s_.Consume(Lbkt, "external command"));
    std::string text;
    for (;;) {
      int kind = s_.LA(1);
      if (kind == Ctxt) {
        TINKER_MATCH(s_.MatchInto(kind, "external command", text));
      } else if (kOperandReferenceStart.Has(kind)) {
        TINKER_ASSIGN(std::string expanded, context_.ExpandReference(s_));
        text += expanded;
      } else {
        break;
      }
    }
    TINKER_MATCH(s_.Consume(Rbkt, "external command"));
    ExprValue value;
    // The tokens are consumed either way, so parsing continues after the bracket; the value is
    // then 0.
    if (text.empty() || !context_.RunsPrograms()) return value;
    size_t blank = text.find_first_of(" \t");
    std::optional<std::string> arguments;
    // "prog  arg one  " passes "arg one". Without a blank the arguments stay absent, which differs
    // from an empty text.
    if (blank != std::string::npos) arguments = Trimmed(text.substr(blank + 1));
    TINKER_ASSIGN(value.number, RunProgram(text.substr(0, blank), arguments));
    return value;
  }

 public:
  // A whole condition passes a string on as true and a number as its truth over 32 bits.
  static int32_t ConditionValue(const ExprValue& value) {
    if (value.kind == ExprValue::kString) return 1;
    return value.number;
  }

 private:
  TokenStream& s_;
  ExpressionContext& context_;
};

// The row order is the precedence, loosest first, and Binary uses the index as its level; kLevels
// must match the number of rows.
const Evaluator::Level Evaluator::kLevelTable[kLevels] = {
    {"binary OR expression", {OrB}},
    {"binary XOR expression", {XorB}},
    {"binary AND expression", {AndB}},
    {"equal/not-equal expression", {Equ, Neq}},
    {"less-than/greater-than expression", {Leq, Geq, Lt, Gt}},
    {"left-shift/right-shift expression", {Lsh, Rsh}},
    {"add/subtract expression", {Add, Sub}},
    {"multiply/divide expression", {Mul, Div}},
};

}  // namespace

void SetProgramRunner(ProgramRunner runner) { Context().programRunner = runner; }

pf::Result<int> RunProgram(const std::string& program, const std::optional<std::string>& arguments) {
  // The program may write files: whole-directory listings read before it are out of date then.
  FilesChanged();
  if (ProgramRunner runner = Context().programRunner) return runner(program, arguments);
  std::vector<std::string> list;
  // The argument text goes on as one item, not split at blanks.
  if (arguments) list.push_back(*arguments);
  TINKER_ASSIGN(SpawnResult result, SpawnProgram(program, list));
  // The code is narrowed to 16 signed bits, so 65535 reads as -1, the same as a failed start.
  return result.started ? static_cast<int16_t>(result.code) : -1;
}

// Tokens after the expression are left to the caller. Values from 0 to 255 are returned unchanged,
// so 6 & 3 | 8 ^ 1 answers 11.
pf::Result<uint8_t> ConditionExpression(TokenStream& stream, ExpressionContext& context) {
  Evaluator evaluator(stream, context);
  TINKER_ASSIGN(ExprValue result, evaluator.Logical());
  int32_t value = Evaluator::ConditionValue(result);
  // Beyond one byte the truth is taken over all 32 bits, so 256 counts as true.
  if (value >= 0 && value <= 255) return static_cast<uint8_t>(value);
  return uint8_t{1};
}

}  // namespace tinker
