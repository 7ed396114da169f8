// Syntax errors of the makefile reader: the lookahead window, decision failures and the fixed form of
// the message, which names the offending token, what was expected and the rule.
#include "syntax_errors.h"

#include <cstdlib>
#include <utility>

#include "diagnostics.h"
#include "token_kinds.h"

namespace tinker {

int TokenSet::Size() const {
  int count = 0;
  for (int kind = 0; kind < 128; ++kind) count += Has(kind);
  return count;
}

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
  bool haveSet = details.expectedSet && details.expectedSet->Size() > 0;
  if (details.expectedKind != 0 || details.expectedSet) {
    if (details.depth == 1) {
      text += " missing";
    } else {
      text += "; " + ShownToken(details.kind, details.text) + " not";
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

void TokenStream::Fill(int i) {
  while (count_ < i) {
    Slot& slot = At(count_ + 1);
    slot.startFile = &lexer_.FileName();
    slot.startLine = lexer_.Line();
    lexer_.NextToken(slot.token);
    slot.line = lexer_.Line();
    ++count_;
  }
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
  lastFile_ = At(1).startFile;
  lastLine_ = At(1).startLine;
  Token token = std::move(At(1).token);
  first_ ^= 1;
  --count_;
  return token;
}

void TokenStream::MatchFailed(int expected, const char* rule) {
  ErrorDetails details;
  details.text = Text(1);
  details.kind = LA(1);
  details.expectedKind = expected;
  LocateSlot(1);
  Report(details, rule);
}

void TokenStream::SkipSecond() {
  if (count_ == 2 && At(2).token.kind != Bang) At(2).token.kind = FC_NotSpace;
}

void TokenStream::DecisionFailed(const char* rule, const TokenSet& first, const TokenSet* second) {
  int depth = second ? 2 : 1;
  const TokenSet* sets[2] = {&first, second};
  ErrorDetails details;
  for (int i = 1; i <= depth; ++i) {
    if (i > 1) details.text += ' ';
    details.text += Text(i);
    if (!sets[i - 1]->Has(LA(i))) {
      details.expectedSet = sets[i - 1];
      details.kind = LA(i);
      details.depth = i == 1 ? 1 : depth;
      // The offending text quoted in the message is the token's own.
      ErrorDetails shown = details;
      shown.text = Text(i);
      LocateSlot(i);
      std::string built = SyntaxErrorText(shown, rule);
      Fatal(MsgSyntax, kExitFatal, details.text.c_str(), built.c_str());
    }
  }
  // Each token fits its position, but not the combination.
  details.text = Text(depth);
  details.kind = LA(1);
  details.depth = depth;
  ErrorDetails shown = details;
  shown.text = Text(1);
  LocateSlot(1);
  std::string built = SyntaxErrorText(shown, rule);
  Fatal(MsgSyntax, kExitFatal, details.text.c_str(), built.c_str());
}

void TokenStream::Report(const ErrorDetails& details, const char* rule) {
  std::string built = SyntaxErrorText(details, rule);
  Fatal(MsgSyntax, kExitFatal, details.text.c_str(), built.c_str());
}

void TokenStream::Overflow(const char* source, int line) {
  try {
    WriteDiagnostic("fatal: attrib/AST stack overflow " + std::string(source) + "(" + std::to_string(line) + ")!\n");
  } catch (...) {
  }
  depth_ = 0;
  // The overflow has a text of its own; the run still ends through the one exit path of the
  // diagnostics, with the numbered message silenced.
  SetDiagnosticWriter([](void*, const char*, size_t) {}, nullptr);
  Fatal(MsgUnknownError, -1);
}

}  // namespace tinker
