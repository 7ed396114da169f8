// The makefile reader's lookahead window over the lexer, token sets, and the syntax errors built
// when no alternative of a grammar rule accepts the next tokens.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "lexer.h"
#include "token_attribute.h"

namespace tinker {

// A set of token kinds: bit n of byte n / 8 stands for kind n.
struct TokenSet {
  uint8_t bits[16] = {};
  constexpr TokenSet() = default;
  constexpr TokenSet(std::initializer_list<int> kinds) {
    for (int kind : kinds) Add(kind);
  }
  constexpr void Add(int kind) {
    if (kind >= 0 && kind < 128) bits[kind / 8] = static_cast<uint8_t>(bits[kind / 8] | (1u << (kind % 8)));
  }
  constexpr bool Has(int kind) const {
    return static_cast<unsigned>(kind) < 128u && (bits[static_cast<unsigned>(kind) >> 3] >> (kind & 7)) & 1u;
  }
  int Size() const;
};

// " {", the member names in table order, " }"; a single member alone without braces.
std::string SetListing(const TokenSet& set);

// Quoted offending token as messages show it: "EOF" at the end, line ends and tabs escaped.
std::string ShownToken(int kind, const std::string& text);

struct ErrorDetails {
  std::string text;
  int kind = Invalid;
  int expectedKind = 0;
  const TokenSet* expectedSet = nullptr;
  int depth = 1;
};

// The text after "syntax error: "...": " for the details and the rule's name (may be null).
std::string SyntaxErrorText(const ErrorDetails& details, const char* rule);

// A sentence for a user: what was found and what the rule expected there, before the listing of
// SyntaxErrorText.
std::string PlainSyntaxSentence(const ErrorDetails& details, const char* rule);

// The syntax error message as the run's fatal error: the offending text with line ends and tabs
// escaped, then the plain sentence and the listing.
pf::Error SyntaxError(const std::string& offending, const ErrorDetails& shown, const char* rule);

// Hands the stream's first error on to the caller when the match `expr` of the stream `s_` fails.
#define TINKER_MATCH(expr)             \
  do {                                 \
    if (!(expr)) return s_.Failure();  \
  } while (0)

// Hands an error of `expr` on to the caller, or declares `decl` with its value.
#define TINKER_CONCAT_(a, b) a##b
#define TINKER_CONCAT(a, b) TINKER_CONCAT_(a, b)
#define TINKER_ASSIGN(decl, expr) TINKER_ASSIGN_(TINKER_CONCAT(tinker_result_, __LINE__), decl, expr)
#define TINKER_ASSIGN_(result, decl, expr)                   \
  auto result = (expr);                                      \
  if (!result.ok()) return std::move(result).error();        \
  decl = std::move(result).value()

// The value stack of the reader holds this many entries; more is fatal with exit code -1.
constexpr int kValueStackSize = 400;

// Two tokens of lookahead, read from the lexer only when a decision or a match needs them.
//
// The first error of the reading (the lexer's, a syntax error, the value stack's) is kept: from
// then on both lookahead tokens are Invalid, which no rule accepts, and every match, decision
// failure and Check answers that first error, so that the rules hand it back to where the
// reading began without acting on anything after it.
class TokenStream {
 public:
  explicit TokenStream(Lexer& lexer) : lexer_(lexer) {}

  // Kind of lookahead token 1 or 2.
  int LA(int i) {
    if (count_ < i) Fill(i);
    return At(i).token.kind;
  }
  // Its text.
  const std::string& Text(int i) {
    if (count_ < i) Fill(i);
    return At(i).token.text;
  }
  // The lexer's line once the token had been read.
  int Line(int i) {
    if (count_ < i) Fill(i);
    return At(i).line;
  }
  bool Read(int i) const { return count_ >= i; }

  // Whether the reading has met its first error, and that error.
  bool Failed() const { return failed_; }
  const pf::Error& Failure() const { return failure_; }
  // The first error, also one the lexer met outside a token (a mode change by a directive).
  pf::Status Check() {
    if (!failed_ && lexer_.Failed()) Fail(lexer_.Failure());
    return failed_ ? pf::Status(failure_) : pf::Ok();
  }

  // The matches answer false after a failure, which is then the stream's Failure: a rule hands it
  // on with TINKER_MATCH.
  // Consumes LA1 into `token` when it is of kind `expected`; otherwise a syntax error in `rule`.
  bool Match(int expected, const char* rule, Token& token) {
    if (LA(1) != expected || failed_) return MatchFailed(expected, rule);
    if (!Push("inc\\err.h", kMatchSourceLine)) return false;
    token = Take();
    return true;
  }
  // Consumes LA1 of kind `expected`, its token not needed; otherwise as Match.
  bool Consume(int expected, const char* rule) {
    if (LA(1) != expected || failed_) return MatchFailed(expected, rule);
    if (!Push("inc\\err.h", kMatchSourceLine)) return false;
    Discard();
    return true;
  }
  // Consumes LA1 of kind `expected` and appends its text to `out`; otherwise as Match.
  bool MatchInto(int expected, const char* rule, std::string& out) {
    if (LA(1) != expected || failed_) return MatchFailed(expected, rule);
    if (!Push("inc\\err.h", kMatchSourceLine)) return false;
    out += At(1).token.text;
    Discard();
    return true;
  }
  // After a CmdTxt token, with nothing read ahead: appends the texts of the CmdTxt tokens that
  // follow to `out` and consumes them, as MatchInto(CmdTxt, ...) would one after the other.
  void TakeCommandText(std::string& out) {
    if (count_ == 0 && lexer_.TakeCommandText(out) > 0) {
      lastFile_ = &lexer_.FileName();
      lastLine_ = lexer_.Line();
    }
  }
  // With nothing read ahead, when the next token is a Dep that would make a dependent by itself
  // (a blank or the line end after it): appends its text to `out` and consumes it, as
  // MatchInto(Dep, ...) would.
  bool TakePlainDependent(std::string& out) {
    if (count_ != 0) return false;
    const std::string* file = &lexer_.FileName();
    int line = lexer_.Line();
    if (!lexer_.TakePlainDependent(out)) return false;
    lastFile_ = file;
    lastLine_ = line;
    return true;
  }
  // With nothing read ahead, when the next token is White: consumes it, as Consume(White, ...)
  // would.
  bool TakeWhite() {
    if (count_ != 0) return false;
    const std::string* file = &lexer_.FileName();
    int line = lexer_.Line();
    if (!lexer_.TakeWhite()) return false;
    lastFile_ = file;
    lastLine_ = line;
    return true;
  }
  // With nothing read ahead, at a command line the lexer takes whole (see Lexer::TakeCommandLine):
  // appends the command's text to `out` and consumes its tokens and its line end, as the command
  // rule would.
  bool TakeCommandLine(std::string& out) {
    if (count_ != 0 || depth_ + kCommandLineDepth > kValueStackSize) return false;
    if (!lexer_.TakeCommandLine(out)) return false;
    lastFile_ = &lexer_.FileName();
    lastLine_ = lexer_.Line();
    // A failure here is kept, and answered by the next match.
    if (TakeLineEnd(kModeCommand) || Consume(NewLine, "command")) Pop(1);
    return true;
  }
  // With nothing read ahead, at a line end the lexer passes over at once in `mode` (see
  // Lexer::TakeLineEnd): consumes it, as Consume(NewLine, ...) would.
  bool TakeLineEnd(int mode) {
    if (count_ != 0 || depth_ + kCommandLineDepth > kValueStackSize) return false;
    const std::string* file = &lexer_.FileName();
    int line = lexer_.Line();
    if (!lexer_.TakeLineEnd(mode)) return false;
    ++depth_;
    lastFile_ = file;
    lastLine_ = line;
    return true;
  }
  // With nothing read ahead, whether the next line is a dependency line the lexer takes the start
  // of at once (see Lexer::PlainTargetEnd): its first token would be a target name.
  bool AtPlainTargetLine() {
    return count_ == 0 && depth_ + kCommandLineDepth <= kValueStackSize && lexer_.PlainTargetEnd() != 0;
  }
  // At such a line: appends the target name to `out` and consumes it and the colon, as matching
  // their tokens would.
  bool TakePlainTargetLine(std::string& out) {
    if (count_ != 0 || depth_ + kCommandLineDepth > kValueStackSize) return false;
    if (!lexer_.TakePlainTargetLine(out)) return false;
    depth_ += 2;
    lastFile_ = &lexer_.FileName();
    lastLine_ = lexer_.Line();
    return true;
  }
  // With nothing read ahead: the dependents of ordinary characters and the blanks between them,
  // consumed as TakePlainDependent and TakeWhite would one after the other (see
  // Lexer::TakePlainDependents).
  bool TakePlainDependents(std::vector<std::string_view>& out) {
    if (count_ != 0) return false;
    const std::string* file = &lexer_.FileName();
    int line = lexer_.Line();
    if (!lexer_.TakePlainDependents(out)) return false;
    lastFile_ = file;
    lastLine_ = line;
    return true;
  }
  // With nothing read ahead, when the lexer takes the rest of a target name at once (see
  // Lexer::TakeTargetPieces): appends it to `out`, as matching its Dot and TargA tokens would.
  bool TakeTargetPieces(std::string& out) {
    if (count_ != 0 || depth_ + kCommandLineDepth > kValueStackSize) return false;
    if (!lexer_.TakeTargetPieces(out)) return false;
    lastFile_ = &lexer_.FileName();
    lastLine_ = lexer_.Line();
    return true;
  }
  // Consumes LA1 whatever it is (the caller has decided by its kind); not after an error.
  Token Take();
  // Leaves the token after a directive for the skipping mode: it counts as skipped text.
  void SkipSecond();
  // Clears the window (start of a parse).
  void Reset() {
    count_ = 0;
    depth_ = 0;
    failed_ = false;
    failure_ = pf::Error();
  }

  // No alternative accepts the lookahead: examines `depth` tokens against the sets and answers
  // the syntax error (or the error met first).
  pf::Error DecisionFailed(const char* rule, const TokenSet& first, const TokenSet* second = nullptr);
  pf::Error Report(const ErrorDetails& details, const char* rule);
  // An error an action of a rule met: kept as the first error unless there is one already, which
  // is answered instead. `make` builds it only when it is the first.
  template <class Make>
  pf::Error ActionFailed(Make make) {
    if (!Check()) return failure_;
    Fail(make());
    return failure_;
  }

  // Entries taken on the value stack by rules, groups and matched tokens; false when it
  // overflows, an error of the reading.
  bool Push(const char* source, int line) {
    if (++depth_ > kValueStackSize) return Overflow(source, line);
    return true;
  }
  void Pop(int entries) { depth_ -= entries; }
  int Depth() const { return depth_; }

  // Messages of actions name the line of the token matched last.
  void LocateLastMatch() const;

  Lexer& lexer() { return lexer_; }

 private:
  // The source position token matches name when they overflow the value stack.
  static constexpr int kMatchSourceLine = 121;
  // More than the entries the rules reading a command line or target names take at most.
  static constexpr int kCommandLineDepth = 16;
  void Fill(int i);
  // Keeps `error` as the first error: both lookahead tokens become Invalid.
  void Fail(pf::Error error);
  // Consumes LA1, its token no longer needed; the slot keeps its text's storage for the next token.
  void Discard() {
    lastFile_ = At(1).startFile;
    lastLine_ = At(1).startLine;
    first_ ^= 1;
    --count_;
  }
  // Keeps the syntax error (unless an error came first); false.
  bool MatchFailed(int expected, const char* rule);
  bool Overflow(const char* source, int line);
  void LocateSlot(int i) const;
  struct Slot {
    Token token;
    int line = 0;
    // Where the token begins: errors about it name this line. The name is the lexer's, which
    // keeps it for its whole life.
    const std::string* startFile = nullptr;
    int startLine = 0;
  };
  // Lookahead token i (1 or 2): the slots take turns, so that consuming a token moves nothing.
  Slot& At(int i) { return slots_[(first_ + i - 1) & 1]; }
  const Slot& At(int i) const { return slots_[(first_ + i - 1) & 1]; }
  Lexer& lexer_;
  Slot slots_[2];
  int first_ = 0;
  int count_ = 0;
  int depth_ = 0;
  bool failed_ = false;
  pf::Error failure_;
  const std::string* lastFile_ = nullptr;
  int lastLine_ = 0;
};

// One entry of the value stack for the scope of a rule or group; tokens matched inside it are
// released with it.
class StackFrame {
 public:
  StackFrame(TokenStream& stream, int line) : stream_(stream), start_(stream.Depth()) {
    stream_.Push("src\\parser.c", line);
  }
  ~StackFrame() { stream_.Pop(stream_.Depth() - start_); }
  StackFrame(const StackFrame&) = delete;
  StackFrame& operator=(const StackFrame&) = delete;

 private:
  TokenStream& stream_;
  int start_;
};

}  // namespace tinker
