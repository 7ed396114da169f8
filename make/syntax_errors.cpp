// Syntax errors of the makefile reader: the lookahead window, decision failures and the fixed form of
// the message, which names the offending token, what was expected and the rule.
#include "syntax_errors.h"

#include <cstdlib>
#include <utility>

#include "diagnostics.h"
#include "token_kinds.h"

namespace tinker {

// Turns a failed match or grammar decision into one fatal message and keeps the two-slot window
// consistent around it. MatchFailed and DecisionFailed copy the offending token into an
// ErrorDetails, SyntaxError joins the plain sentence and the listing built from it, and Fail keeps
// the result. Only the first error survives: after it both slots read Invalid and Fill no longer
// asks the lexer, so the rules can unwind with that same error until Reset. The text builders hold
// no state, while the stream methods share the slots, their count and the failure.
int TokenSet::Size() const {
  int count = 0;
  for (int kind = 0; kind < 128; ++kind) count += Has(kind);
  return count;
}

// Each name brings its own leading blank, so callers append the result without a separator: one
// member gives " NewLine", two give " { NewLine Colon }".
std::string SetListing(const TokenSet& set) {
  std::string names;
  for (int kind = 0; kind < TokenKindCount; ++kind) {
    if (!set.Has(kind)) continue;
    names += ' ';
    names += TokenKindName(kind);
  }
  if (set.Size() == 1) return names;
  return " {" + names + " }";
}

std::string ShownToken(int kind, const std::string& text) {
  // The kind decides here, whatever text the token carries.
  if (kind == EndOfFile) return "\"EOF\"";
  std::string shown = "\"";
  for (char c : text) {
    if (c == '\n')
      shown += "\\n";
    else if (c == '\t')
      shown += "\\t";
    else
      shown += c;
  }
  return shown + "\"";
}

std::string SyntaxErrorText(const ErrorDetails& details, const char* rule) {
  std::string text = ShownToken(details.kind, details.text);
  // An empty set still counts as an expectation below but has no names to list, so expectedKind is
  // named in its place.
  bool haveSet = details.expectedSet && details.expectedSet->Size() > 0;
  if (details.expectedKind != 0 || details.expectedSet) {
    if (details.depth == 1) {
      text += " missing";
    } else {
      text += "; " + ShownToken(details.kind, details.text) + " not";
      // A single member is listed without braces and reads as "not NewLine"; only a braced list
      // needs "in".
      if (details.expectedSet && details.expectedSet->Size() > 1) text += " in";
    }
    if (haveSet) {
      text += SetListing(*details.expectedSet);
    } else {
      text += ' ';
      text += TokenKindName(details.expectedKind);
    }
  }
  if (rule && *rule) {
    text += " in ";
    text += rule;
  }
  return text;
}

namespace {

// What a rule of the grammar reads, in a user's words.
struct SyntaxRuleWords {
  // Compared by content with the rule name the parser passes, so both spellings must agree or the
  // general sentence is used.
  const char* rule;
  // Stands between "found where " and " was expected", so it must be a phrase without a full stop.
  const char* expected;
};
constexpr SyntaxRuleWords kSyntaxRuleWords[] = {
    {"makefile", "a macro definition, a directive, an inference rule or a dependency line"},
    {"ignore", "a macro definition, a directive, an inference rule or a dependency line"},
    {"macro definition", "the end of the macro definition"},
    {"macro text", "the value of a macro definition"},
    {"macro invocation", "a macro name after \"$(\""},
    {"predefined macro", "a special macro name"},
    {"bang expression 1", "a condition expression"},
    {"logical AND/OR expression", "an operand after an operator"},
    {"unary expression", "an operand after an operator"},
    {"unary/atomic expression", "an operand (a number, a string, a macro, DEFINED(), EXIST() or a bracketed command)"},
    {"expression atom", "an operand (a number, a string, a macro, DEFINED(), EXIST() or a bracketed command)"},
    {"number", "a number"},
    {"string", "the rest of a quoted string"},
    {"external command", "a command in brackets"},
    {"bang expression 2", "a macro name"},
    {"bang expression 3", "the text of the directive"},
    {"bang directive", "a directive name such as !IF, !ELSE, !ENDIF or !INCLUDE"},
    {"restricted bang directive", "a directive name such as !IF, !ELSE or !ENDIF"},
    {"special bang directive", "the text of the directive"},
    {"bang keyword 1", "a directive name"},
    {"bang keyword 2", "a directive name"},
    {"bang keyword 3", "a directive name"},
    {"bang keyword 3a", "a directive name"},
    {"bang keyword 4", "a directive name"},
    {"dot directive", "a colon after the dot directive's name"},
    {"dot-directive keyword", "a dot directive such as .SUFFIXES"},
    {"dot-directive argument", "the list of a dot directive"},
    {"inference rule", "the extensions of an inference rule such as .c.obj:"},
    {"search path", "a search path in braces, closed by \"}\""},
    {"target block", "a colon after the target names"},
    {"dependent", "a dependent name"},
    {"command line", "a command line of the rule (indented by a blank or a tab)"},
    {"command", "a command"},
    {"inline file description", "an inline file's text and its closing \"<<\""},
};

// Words for the one token kind a match expected, where plainer than the rule's.
const char* SyntaxKindWords(int kind) {
  switch (kind) {
    case Rpar: return "a closing parenthesis \")\"";
    case NewLine: return "the end of the line";
    case Colon: return "a colon";
    case Colon2: return "a double colon \"::\"";
    // Null makes PlainSyntaxSentence fall back to the words of the rule.
    default: return nullptr;
  }
}

std::string SyntaxFoundWords(int kind, const std::string& text) {
  if (kind == EndOfFile) return "the end of the file";
  // Taking out empty text here also keeps the front() call below valid.
  if (text == "\n" || text.empty()) return "the end of the line";
  // Tokens at a line's start carry the line end before them.
  if (text.front() == '\n') return ShownToken(kind, text.substr(1)) + " at the start of a line";
  return ShownToken(kind, text);
}

}  // namespace

std::string PlainSyntaxSentence(const ErrorDetails& details, const char* rule) {
  const char* expected = nullptr;
  int single = details.expectedKind;
  // A set of one member is as precise as an expected kind and replaces it; a larger set leaves the
  // choice to the rule's words.
  if (details.expectedSet && details.expectedSet->Size() == 1)
    for (int kind = 0; kind < 128; ++kind)
      if (details.expectedSet->Has(kind)) single = kind;
  if (single != 0) expected = SyntaxKindWords(single);
  if (!expected && rule)
    for (const SyntaxRuleWords& words : kSyntaxRuleWords)
      if (std::string_view(words.rule) == rule) expected = words.expected;
  std::string sentence = SyntaxFoundWords(details.kind, details.text);
  if (expected) {
    sentence += " found where ";
    sentence += expected;
    sentence += " was expected";
  } else {
    sentence += " is not allowed here";
  }
  return sentence;
}

pf::Error SyntaxError(const std::string& offending, const ErrorDetails& shown, const char* rule) {
  // Invalid instead of the real kind makes ShownToken escape the text itself, where EndOfFile
  // would give the fixed word.
  std::string quoted = ShownToken(Invalid, offending);
  // Takes off the quotes ShownToken added, as the message puts its own around this part. There are
  // at least two characters, so the length cannot wrap below zero.
  std::string first = quoted.substr(1, quoted.size() - 2);
  std::string built = PlainSyntaxSentence(shown, rule) + "; " + SyntaxErrorText(shown, rule);
  return FatalError(MsgSyntax, kExitFatal, first.c_str(), built.c_str());
}

void TokenStream::Fill(int i) {
  while (count_ < i) {
    Slot& slot = At(count_ + 1);
    if (failed_) {
      slot.token.kind = Invalid;
      slot.token.text.clear();
      ++count_;
      continue;
    }
    // The start is noted before NextToken, which may run over line ends; slot.line below is the
    // line after it.
    slot.startFile = &lexer_.FileName();
    slot.startLine = lexer_.Line();
    lexer_.NextToken(slot.token);
    slot.line = lexer_.Line();
    // Counted before Fail, which sets the count to 2; counting afterwards would make it 3, more
    // than there are slots.
    ++count_;
    if (lexer_.Failed()) Fail(lexer_.Failure());
  }
}

void TokenStream::Fail(pf::Error error) {
  if (failed_) return;
  failed_ = true;
  failure_ = std::move(error);
  for (Slot& slot : slots_) {
    slot.token.kind = Invalid;
    slot.token.text.clear();
  }
  // A full window lets LA and Text answer Invalid and empty text without reading on.
  count_ = 2;
}

void TokenStream::LocateSlot(int i) const {
  const Slot& slot = At(i);
  if (slot.startLine > 0) SetMakefileLocation(slot.startFile->c_str(), slot.startLine);
}

void TokenStream::LocateLastMatch() const {
  if (lastLine_ > 0) SetMakefileLocation(lastFile_->c_str(), lastLine_);
}

Token TokenStream::Take() {
  Fill(1);
  if (failed_) return Token{};
  lastFile_ = At(1).startFile;
  lastLine_ = At(1).startLine;
  // Moved out before first_ flips, because At(1) names the other slot afterwards. With first_ 0
  // and two tokens read, slots_[1] turns from the second token into the first.
  Token token = std::move(At(1).token);
  first_ ^= 1;
  --count_;
  return token;
}

bool TokenStream::MatchFailed(int expected, const char* rule) {
  // Check also picks up a lexer error met outside a token, which then wins over the syntax error.
  if (!Check()) return false;
  ErrorDetails details;
  details.text = Text(1);
  details.kind = LA(1);
  details.expectedKind = expected;
  LocateSlot(1);
  Report(details, rule);
  return false;
}

void TokenStream::SkipSecond() {
  // Does nothing unless a second token was already read. A Bang keeps its kind, so a following
  // directive can still be told from skipped text.
  if (count_ == 2 && At(2).token.kind != Bang) At(2).token.kind = FC_NotSpace;
}

pf::Error TokenStream::DecisionFailed(const char* rule, const TokenSet& first, const TokenSet* second) {
  int depth = second ? 2 : 1;
  // Reading the second token may meet the lexer's error, which comes first.
  if (depth == 2) LA(2);
  if (!Check()) return failure_;
  // The second entry is null for a decision on one token; the loop stops at depth and never
  // follows it.
  const TokenSet* sets[2] = {&first, second};
  ErrorDetails details;
  for (int i = 1; i <= depth; ++i) {
    if (i > 1) details.text += ' ';
    // Collects the tokens up to the failing one for the head of the message: "\na" and ": " become
    // "\na : ".
    details.text += Text(i);
    if (!sets[i - 1]->Has(LA(i))) {
      details.expectedSet = sets[i - 1];
      details.kind = LA(i);
      // A misfit at the first token is worded "missing" even when two were examined; one at the
      // second is worded "not".
      details.depth = i == 1 ? 1 : depth;
      // The offending text quoted in the message is the token's own.
      ErrorDetails shown = details;
      shown.text = Text(i);
      LocateSlot(i);
      Fail(SyntaxError(details.text, shown, rule));
      return failure_;
    }
  }
  // Each token fits its position, but not the combination.
  details.text = Text(depth);
  // With neither set nor kind expected, the listing is just the quoted first token and the rule,
  // while the head of the message quotes the last token examined.
  details.kind = LA(1);
  details.depth = depth;
  ErrorDetails shown = details;
  shown.text = Text(1);
  LocateSlot(1);
  Fail(SyntaxError(details.text, shown, rule));
  return failure_;
}

pf::Error TokenStream::Report(const ErrorDetails& details, const char* rule) {
  // The caller sets the location beforehand, as MatchFailed does with LocateSlot.
  if (!Check()) return failure_;
  Fail(SyntaxError(details.text, details, rule));
  return failure_;
}

bool TokenStream::Overflow(const char* source, int line) {
  if (failed_) return false;
  try {
    // Written before the writer is replaced below, which would swallow this text too. An exception
    // from writing is dropped so that the overflow is still recorded as the failure.
    WriteDiagnostic("fatal: attrib/AST stack overflow " + std::string(source) + "(" + std::to_string(line) + ")!\n");
  } catch (...) {
  }
  // Open StackFrames cope with the zero: one that started at 12 pops 0 - 12 entries, which puts
  // the depth back to 12.
  depth_ = 0;
  // The overflow has a text of its own; the run still ends through the one exit path of the
  // diagnostics, with the numbered message silenced.
  SetDiagnosticWriter([](void*, const char*, size_t) {}, nullptr);
  Fail(FatalError(MsgUnknownError, -1));
  return false;
}

}  // namespace tinker
