// The makefile lexer: makefile text split into tokens by lexical modes chosen at each line start,
// with doubled line ends, a mode stack, and the stack of open include files.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics.h"
#include "token_kinds.h"

namespace tinker {

struct Token {
  int kind = Invalid;
  std::string text;
};

// One open `!INCLUDE`: where the including file was left.
struct IncludeFrame {
  const std::string* name = nullptr;  // one of the lexer's file names
  size_t position = 0;
  int line = 0;
  bool inMemory = false;  // text given by StartText: kept, since there is no file to reopen
  std::string text;
};

// The lexical modes, by what each reads. Number 4 is not used.
enum LexMode : int {
  kModeLineStart = 0,         // the start of a line: what kind of line it is
  kModeDirective = 1,         // a "!" directive's keyword
  kModeSkipping = 2,          // lines skipped by a false conditional
  kModeSkippedDirective = 3,  // a directive's keyword inside skipped lines
  kModeDollar = 5,            // after "$": a macro reference
  kModeDollarInParens = 6,    // a macro reference inside parentheses
  kModeSubstitution = 7,      // a substitution ":old=new" in a reference
  kModeIfdefName = 8,         // the name after !IFDEF and its kin
  kModeMacroValue = 9,        // a macro definition's value
  kModeExpression = 10,       // a !IF expression
  kModeBrackets = 11,         // a program run in brackets in an expression
  kModeString = 12,           // a quoted string in an expression
  kModeText = 13,             // the text of !MESSAGE, !ERROR, !INCLUDE, ...
  kModeDotDirective = 14,     // a dot directive (.SUFFIXES, .IGNORE, ...)
  kModeDotArguments = 15,     // the list after a dot directive
  kModeBracePath = 16,        // a search path in braces
  kModeRule = 17,             // an inference rule's extensions
  kModeCommand = 18,          // a command line
  kModeInline = 19,           // the lines of an inline file
  kModeTargets = 20,          // target names
  kModeDependents = 21,       // the dependents after the colon
};

// What a pattern of a mode made of the text before it: not its pattern (the next is tried), a
// token to deliver, or text that gives no token (a comment, a continuation), after which the
// next token is read.
enum class LexStep : uint8_t { kNext, kDeliver, kDrop };

class Lexer {
 public:
  static constexpr int kMaxMode = 21;
  static constexpr size_t kModeStackSize = 31;
  static constexpr size_t kMaxTokenText = 1999;

  Lexer() = default;
  Lexer(const Lexer&) = delete;  // tokens point at its file names
  Lexer& operator=(const Lexer&) = delete;

  // Begins reading a makefile; false when it cannot be opened.
  pf::Result<bool> StartFile(std::string_view name);
  // Begins reading text already in memory under the given name.
  void StartText(std::string text, std::string_view name);

  Token NextToken() {
    Token token;
    NextToken(token);
    return token;
  }
  // Reads the next token into `token`, whose text storage is reused. After an error (a lexical
  // error, an include that fails, a mode stack that overflows) every token is Invalid, and the
  // error is kept for the reader to answer, until the next StartText.
  void NextToken(Token& token);

  // A wrong mode change is an error of the lexer (see Failed); the mode stays as it was.
  void PushMode(int mode);
  void PopMode();
  void SetMode(int mode);
  int Mode() const { return mode_; }

  // The first error the lexer met: it ends the makefile's reading.
  bool Failed() const { return failed_; }
  const pf::Error& Failure() const { return failure_; }
  pf::Status Status() const { return failed_ ? pf::Status(failure_) : pf::Ok(); }

  pf::Status IncludeFile(std::string_view text);

  // In the command mode: appends to `out` the characters from here that would each come as a
  // CmdTxt token of its own, and passes over them as if those tokens had been read one after the
  // other. The run ends before anything else (a blank, a macro reference, an escape, a comment, an
  // inline file, a line end). Answers the count appended.
  size_t TakeCommandText(std::string& out);
  // In the dependents mode, when the next token would be a Dep of ordinary characters with a blank
  // or the line end after it: appends its text to `out` and passes over it as NextToken would.
  bool TakePlainDependent(std::string& out);
  // In the dependents mode, when the next token would be White: passes over it as NextToken would.
  bool TakeWhite();
  // At the start of a command line of the usual kind (after its blanks only plain characters,
  // blanks, "$$" and the one-character macro references, all within the token limit, and no
  // directive on the line after): appends the command's text without its leading blanks to `out`
  // and passes over it as the Command token and the tokens of the command mode would, up to the
  // line end, which is left to be read as the NewLine token.
  bool TakeCommandLine(std::string& out);
  // In the target names mode, when the rest of the name is dots and ordinary characters up to a
  // colon with a blank or the line end after it: appends them to `out` and passes over them as the
  // Dot and TargA tokens would be read, leaving the colon.
  bool TakeTargetPieces(std::string& out);
  // At the start of a line of the usual dependency kind: a target name of ordinary characters and
  // dots (no blank, no quote or backslash, not beginning with a dot), one colon, and a blank or the
  // line end after it. Answers the colon's place in the text, 0 when the line is not one of these;
  // at one, makes its line the location of messages, as reading the name's token would.
  size_t PlainTargetEnd();
  // At such a line: appends the name to `out` and passes over it, the colon and the blanks after it
  // as the target name and colon tokens would be read, leaving the dependents mode.
  bool TakePlainTargetLine(std::string& out);
  // In the dependents mode: the dependents of ordinary characters and the blanks between them, as
  // TakePlainDependent and TakeWhite would take them one after the other, each dependent's text
  // appended to `out` (it points into the text read, valid until the next token). False when none.
  bool TakePlainDependents(std::vector<std::string_view>& out);
  // In `mode`, the dependents or the command mode, at a line end of the text itself (nothing held
  // in the look-ahead): passes over it as the NewLine token would be read.
  bool TakeLineEnd(int mode);
  void InjectNewlines(int count);
  // The Take* paths above are shortcuts for runs of ordinary tokens: off, they all decline and
  // every token is read by NextToken (the differential test compares both).
  void SetFastPaths(bool on) { fastPaths_ = on; }

  // The line of the text delivered so far: line ends still waiting in the look-ahead do not count.
  int Line() const { return line_ - lookahead_.pendingNewlines(); }
  void SetLine(int line) { line_ = line; }
  // The name of the file being read. The string stays valid, and unchanged, for the lexer's life,
  // so that tokens can keep a pointer to it instead of a copy.
  const std::string& FileName() const { return *name_; }
  size_t IncludeDepth() const { return includes_.size(); }

  // Whether the current conditional region is active; includes happen only in active regions.
  std::function<bool()> regionActive;

 private:
  // A line end read from the file while it waits in the look-ahead: its line is not yet over.
  static constexpr int kFileNewline = 0x100 | '\n';

  int Get();
  // The character `index` places ahead; a line end read from the file shows as '\n'.
  int Peek(size_t index) {
    size_t held = lookahead_.size();
    if (index < held) {
      int c = lookahead_[index];
      return c == kFileNewline ? '\n' : c;
    }
    size_t at = position_ + (index - held);
    if (at < directLimit_) return static_cast<unsigned char>(data_[at]);
    return PeekFill(index);
  }
  int PeekFill(size_t index);
  // At a line start whose line end repetition is still to come (nothing held): holds it, and
  // finds the line's end, as Peek(0) and Peek(1) would.
  void HoldLineStart();
  // The look-ahead index where the run of characters from `at` that `accept` takes ends; with
  // `stopAtContinuation` it also ends before a backslash followed by a line end.
  template <class Accept>
  size_t Run(size_t at, Accept accept, bool stopAtContinuation = false);
  // Moves `count` characters from the look-ahead to the token's text, which keeps at most
  // kMaxTokenText of them.
  void Take(Token& token, size_t count) {
    if (lookahead_.empty() && (position_ + count < directLimit_ || position_ + count <= plainEnd_) &&
        token.text.size() + count <= kMaxTokenText) {
      token.text.append(data_.data() + position_, count);
      position_ += count;
      return;
    }
    TakeHeld(token, count);
  }
  void TakeHeld(Token& token, size_t count);
  // Take(token, 1), without the call for an ordinary character held or read in place.
  void TakeOne(Token& token) {
    if (token.text.size() < kMaxTokenText) {
      if (!lookahead_.empty()) {
        int c = lookahead_.front();
        if (c >= 0 && c != kFileNewline) {
          token.text.push_back(static_cast<char>(c));
          lookahead_.pop_front();
          return;
        }
      } else if (position_ + 1 < directLimit_) {
        token.text.push_back(data_[position_++]);
        return;
      }
    }
    Take(token, 1);
  }
  void Drop(size_t count);
  // Reads the pair of a shared two-character rule when the text starts with it.
  template <class Rule>
  bool TakePair(Token& token, int c, const Rule& rule) {
    if (c != rule.first || Peek(1) != rule.second) return false;
    if (rule.secondOnly) {
      Drop(2);
      token.text.assign(1, rule.second);
    } else {
      Take(token, 2);
    }
    token.kind = rule.kind;
    return true;
  }
  const std::string* InternName(std::string_view name);
  // Keeps the first error; answers true, so that the mode that met it delivers its token at once.
  bool Fail(pf::Error error);
  bool LexicalError(const char* what, const std::string& text);
  // Includes the file of an include token when the region is active; false after an error.
  bool IncludeActive(const std::string& text);
  bool ReturnFromInclude();
  // Makes the current file and line the location of messages, as after every token. It is set
  // again only when it would change: the location is the same for every token of a line.
  void Locate() {
    if (Line() != locationLine_ || name_ != locationName_ || MakefileLocationChanges() != locationChanges_) Relocate();
  }
  void Relocate();
  size_t MatchWord(size_t at, std::string_view word);
  // The number of blanks from look-ahead index `at` on.
  size_t Blanks(size_t at) {
    if (!IsBlankChar(Peek(at))) return 0;
    if (!IsBlankChar(Peek(at + 1))) return 1;
    return BlankRun(at);
  }
  size_t BlankRun(size_t at);
  static bool IsBlankChar(int c) { return c == ' ' || c == '\t'; }

  bool TakeMacroRef(Token& token);
  // The modes are tables of patterns (lexer.cpp); these are the patterns of one mode each.
  friend struct LexerModes;
  template <class Accept>
  LexStep TakeRun(Token& token, int c, int kind, Accept accept, bool stopAtContinuation = false);
  LexStep NoMode(Token& token, int c);
  LexStep LineStart(Token& token, int c);
  LexStep Directive(Token& token, bool skipping);
  LexStep DirectiveWord(Token& token, int c);
  LexStep SkippedDirectiveWord(Token& token, int c);
  LexStep SkippedText(Token& token, int c);
  LexStep Dollar(Token& token, int c, bool inParens);
  LexStep DollarName(Token& token, int c);
  LexStep DollarNameInParens(Token& token, int c);
  LexStep SubstitutionChar(Token& token, int c);
  LexStep IfdefName(Token& token, int c);
  LexStep ValueCaretBackslash(Token& token, int c);
  LexStep ValueDotOrBang(Token& token, int c);
  LexStep ValueText(Token& token, int c);
  LexStep ExpressionWord(Token& token, int c);
  LexStep ExpressionText(Token& token, int c);
  LexStep BracketText(Token& token, int c);
  LexStep StringText(Token& token, int c);
  LexStep DirectiveText(Token& token, int c);
  LexStep DotColon(Token& token, int c);
  LexStep DotArgument(Token& token, int c);
  LexStep BraceClose(Token& token, int c);
  LexStep BracePathText(Token& token, int c);
  LexStep RuleExtension(Token& token, int c);
  LexStep RuleColon(Token& token, int c);
  LexStep InlineStart(Token& token, int c);
  LexStep CommandChar(Token& token, int c);
  LexStep InlineStop(Token& token, int c);
  LexStep InlineText(Token& token, int c);
  LexStep TargetColon(Token& token, int c);
  LexStep TargetDrive(Token& token, int c);
  LexStep TargetDotPath(Token& token, int c);
  LexStep PlainDependent(Token& token, int c);
  LexStep DependentBlanks(Token& token, int c);
  LexStep QuotedDependent(Token& token, int c);
  bool TakeContinuation(Token& token, bool dropBlanks);
  bool CommentToLineEnd(Token& token) { return Peek(0) == '#' && TakeComment(token); }
  bool TakeComment(Token& token);

  std::string data_;
  size_t position_ = 0;
  // The text up to here has been seen to hold no line end from position_ on.
  size_t plainEnd_ = 0;
  // After the characters held in the look-ahead come the text's own from position_ up to here:
  // there is at most one line end among them, the last. 0 when not known.
  size_t directLimit_ = 0;
  // Every file name the lexer has read from; a deque, so that the strings never move.
  std::deque<std::string> names_;
  const std::string* name_ = &names_.emplace_back();
  int line_ = 0;
  bool inMemory_ = false;
  bool startOfFile_ = false;
  bool repeatNewline_ = false;
  bool endNewlineGiven_ = false;
  // The characters read ahead: a ring of a power-of-two size, since every character of a
  // makefile passes through it.
  class Lookahead {
   public:
    Lookahead() : ring_(kInitialSize), mask_(kInitialSize - 1) {}
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    int operator[](size_t i) const { return ring_[(head_ + i) & mask_]; }
    int front() const { return ring_[head_]; }
    // How many of the characters held are line ends read from the file.
    int pendingNewlines() const { return pending_; }
    void clear() { head_ = size_ = 0, pending_ = 0; }
    void push_back(int c) {
      if (size_ > mask_) Grow();
      ring_[(head_ + size_++) & mask_] = c;
      pending_ += c == kFileNewline;
    }
    void push_front(int c) {
      if (size_ > mask_) Grow();
      head_ = (head_ + mask_) & mask_;
      ring_[head_] = c;
      pending_ += c == kFileNewline;
      ++size_;
    }
    void pop_front() {
      pending_ -= ring_[head_] == kFileNewline;
      head_ = (head_ + 1) & mask_;
      --size_;
    }

   private:
    static constexpr size_t kInitialSize = 64;
    void Grow() {
      std::vector<int> bigger(ring_.size() * 2);
      for (size_t i = 0; i < size_; ++i) bigger[i] = (*this)[i];
      ring_.swap(bigger);
      mask_ = ring_.size() - 1;
      head_ = 0;
    }
    std::vector<int> ring_;
    size_t mask_;
    size_t head_ = 0, size_ = 0;
    int pending_ = 0;
  };
  Lookahead lookahead_;
  int mode_ = 0;
  bool fastPaths_ = true;
  bool failed_ = false;
  pf::Error failure_;
  std::vector<int> modeStack_;
  std::vector<IncludeFrame> includes_;
  // Where PlainTargetEnd last found a line of one plain target name: the text, the place, the colon.
  const char* plainTargetText_ = nullptr;
  size_t plainTargetAt_ = 0;
  size_t plainTargetColon_ = 0;
  // What this lexer last set as the makefile location, and the count of location changes then.
  const std::string* locationName_ = nullptr;
  int locationLine_ = 0;
  unsigned locationChanges_ = 0;
};

}  // namespace tinker
