// The makefile grammar. Rule names are the ones syntax errors print; the token sets are the ones
// each decision accepts.
#include "parser.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "conditionals.h"
#include "diagnostics.h"
#include "expressions.h"
#include "macros.h"
#include "name_table.h"
#include "run_options.h"
#include "syntax_errors.h"
#include "targets.h"
#include "token_attribute.h"
#include "token_kinds.h"
#include "text_helpers.h"

namespace tinker {

namespace {

// These lists are macros because a TokenSet cannot be spliced into the braces of another. The same
// kinds go into several sets below, and a kind added here reaches the sets that use the list
// together.
#define DOT_KEYWORDS Ignore, Precious, Silent, Suffixes, LongCmdLine
#define TARGET_STARTS Targ0, Targ1, Targ2, Targ3
#define DIRECTIVES_BUT_INCLUDE                                                                            \
  Else, EndIf, If, ElIf, ElseIf, Else_If, IfDef, IfNDef, Else_IfDef, Else_IfNDef, ElseIfDef, ElseIfNDef, \
      ElIfDef, ElIfNDef, UnDef, Error, Message, CmdSwitches
#define PREDEFINED M_Spc1, M_Spc2, M_Spc3, M_Spc4, M_Spc5, M_Spc6

const TokenSet kDirectiveKeywords = {Include1, DIRECTIVES_BUT_INCLUDE};
// The directives a dependency line may hold among its dependents. An include is left out, so a "!"
// followed by one is not taken as a directive there.
const TokenSet kDirectiveButInclude = {DIRECTIVES_BUT_INCLUDE};
const TokenSet kDotKeywords = {DOT_KEYWORDS};
const TokenSet kTargetStarts = {TARGET_STARTS};
const TokenSet kSkipped = {Bang, FC_NotSpace, FC_Space, BangDud};
const TokenSet kSkippedSingle = {FC_NotSpace, FC_Space, BangDud};
// What may follow skipped text, at the top level and inside rules.
const TokenSet kAfterSkippedTop = {EndOfFile, NewLine, MacroName, Include2, Error2, Bang, FC_NotSpace, FC_Space,
                                   BangDud, DOT_KEYWORDS, Rule, TARGET_STARTS, Lbrace};
const TokenSet kAfterSkipped = {EndOfFile, NewLine, MacroName, Include2, Error2, Bang, FC_NotSpace, FC_Space,
                                BangDud, DOT_KEYWORDS, Rule, TARGET_STARTS, Command, Lbrace, Mchr2, Mmac2, Mmac1,
                                Mchr, Dlr, CmdWhite, InStop, InTxt};
const TokenSet kAfterSkippedInBlock = {EndOfFile, NewLine, MacroName, Include2, Error2, Bang, FC_NotSpace,
                                       FC_Space, BangDud, DOT_KEYWORDS, Rule, TARGET_STARTS, Command, Lbrace,
                                       CmdWhite};
const TokenSet kMakefileItems = {MacroName, Error2, Bang, Include2, DOT_KEYWORDS, Rule, Lbrace, TARGET_STARTS,
                                 NewLine, FC_NotSpace, FC_Space, BangDud, EndOfFile};
// The switch in MacroText has a case for each kind in this set and no default. A kind added here
// needs its case there, or the loop would meet the same token again and again without taking it.
const TokenSet kMacroText = {Bang, Mchr2, Continue, Mdlr, Mmac2, Mmac1, Mbsl, Mbsl3, Mchr, Mbsl2, Mdot, Mstr, Mexclm};
const TokenSet kReferenceStart = {Mmac2, Mmac1};
const TokenSet kReferenceBody = {PREDEFINED, Msym, Mmod};
const TokenSet kPredefined = {PREDEFINED};
const TokenSet kSubstitutionText = {Mschr, Mchr2, NewLine};
const TokenSet kNewItemAfterText = {EndOfFile, NewLine, MacroName, Include2, Error2, Bang, FC_NotSpace, FC_Space,
                                    BangDud, DOT_KEYWORDS, Rule, TARGET_STARTS, Lbrace, Mchr2, Continue, Mdlr,
                                    Mmac2, Mmac1, Mbsl, Mbsl3, Mchr, Mbsl2, Mdot, Mstr, Mexclm, Text};
const TokenSet kBangExpression3 = {Text, Mmac2, Mmac1, NewLine};
const TokenSet kKeyword1 = {If, ElIf, ElseIf, Else_If};
const TokenSet kKeyword2 = {IfDef, IfNDef, Else_IfDef, Else_IfNDef, ElseIfDef, ElseIfNDef, ElIfDef, ElIfNDef, UnDef};
const TokenSet kKeyword3 = {Error, Message, CmdSwitches};
const TokenSet kKeyword4 = {Else, EndIf};
const TokenSet kDotArgument = {Dot, Arg, Mmac2, Mmac1, White};
const TokenSet kCommandStart = {Bang, Command, CmdWhite};
const TokenSet kCommandSecond = {Include1, DIRECTIVES_BUT_INCLUDE, Mchr2, Mmac2, Mmac1, Mchr, InStart, Dlr, CmdWhite,
                                 CmdTxt};
const TokenSet kCommandItems = {Mchr2, Mmac2, Mmac1, Mchr, InStart, Dlr, CmdWhite, CmdTxt};
const TokenSet kRuleSource = {Rule, Lbrace};
const TokenSet kRuleTarget = {Dot, Lbrace};
const TokenSet kExtension = {Mmac2, Mmac1, ExtChar};
const TokenSet kPathEnd = {Rbrace1, Rbrace2};
const TokenSet kTargetPieces = {TargA, TargB, TargC, Dot, Mmac2, Mmac1};
const TokenSet kColons = {Colon, Colon2};
const TokenSet kDependentStart = {Lbrace, Continue, Mmac2, Mmac1, Dep, Dep2};
const TokenSet kDependentSecond = {NewLine, Bang,   FC_NotSpace, FC_Space, BangDud, Lbrace, PREDEFINED, Msym,
                                   Mmod,    Continue, Mmac2,     Mmac1,    White,   Semi,   Spath,      Rbrace1,
                                   Rbrace2, Dep,    Dep2};
const TokenSet kDependentPieces = {Dep, Dep2, Mmac2, Mmac1};
const TokenSet kBlockLineEnd = {NewLine, Semi, Bang, FC_NotSpace, FC_Space, BangDud};
const TokenSet kInlineItems = {Dlr, Mmac2, Mmac1, Mchr, Mchr2, InTxt, NewLine};
const TokenSet kInlineBody = {Dlr, Mmac2, Mmac1, Mchr, Mchr2, InTxt, NewLine, Bang, FC_NotSpace, FC_Space, BangDud,
                              InStop};

// How MacroInvocation answers. Keep gives the reference back as text, for macro values, commands
// and inline files, which stay unexpanded here. Expand gives the value the macro has now.
// Dependent gives the text back too, but first refuses the predefined macros that a dependent
// cannot use.
enum class RefMode { Keep, Expand, Dependent };

// Takes space and the control characters, line ends and tabs among them, but not a NUL.
bool IsBlankByte(char c) { return static_cast<unsigned char>(c) >= 1 && static_cast<unsigned char>(c) <= 32; }

std::string TrimBlanks(const std::string& text) {
  size_t start = 0, end = text.size();
  while (start < end && IsBlankByte(text[start])) ++start;
  while (end > start && IsBlankByte(text[end - 1])) --end;
  return text.substr(start, end - start);
}

std::string WithoutLineEnd(const std::string& text) {
  return !text.empty() && text[0] == '\n' ? text.substr(1) : text;
}


// Words separated by blanks outside quotes, with their quotes removed.
std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  // The second flag tells a word that has begun from no word at all, so a pair of quotes with
  // nothing between still gives an empty word while a run of blanks gives none: a "b c" "" becomes
  // a, b c and an empty word.
  bool quoted = false, any = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

// Whether a name has nothing to expand and no quotes or blanks to take away.
bool IsPlainName(const std::string& text) {
  for (char c : text)
    if (c == '$' || c == '%' || c == '"' || c == ' ' || c == '\t') return false;
  return true;
}

std::string WithoutQuotesAndBlanks(const std::string& text) {
  std::string out;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted || (c != ' ' && c != '\t')) {
      out += c;
    }
  }
  return out;
}

struct Keyword {
  int32_t kind = 0;
  int32_t code = 0;
};

class Parser : public ExpressionContext {
 public:
  explicit Parser(Lexer& lexer) : lexer_(lexer), s_(lexer) {}

  // Reads items until a token comes that starts none. The choice looks at one token, or at two
  // where one is not enough, without taking it, so the rule chosen matches from that same token
  // on.
  pf::Status Makefile() {
    StackFrame frame(s_, 153);
    lexer_.regionActive = [] { return Conditionals().IsActive(); };
    for (;;) {
      StackFrame item(s_, 156);
      // The usual dependency line is read without its first tokens (see TargetBlockRule).
      if (s_.AtPlainTargetLine()) {
        PF_TRY(TargetBlockRule());
        continue;
      }
      int la1 = s_.LA(1);
      if (la1 == MacroName) {
        PF_TRY(MacroDefinition());
      } else if (la1 == Error2) {
        PF_TRY(SpecialBangDirective());
      } else if (la1 == Bang && kDirectiveKeywords.Has(s_.LA(2))) {
        PF_TRY(BangDirective());
      } else if (la1 == Include2) {
        TINKER_MATCH(s_.Consume(Include2, "makefile"));
      } else if (kDotKeywords.Has(la1)) {
        PF_TRY(DotDirective());
      } else if (la1 == Rule || la1 == Lbrace) {
        PF_TRY(InferenceRuleBlock());
      } else if (kTargetStarts.Has(la1)) {
        PF_TRY(TargetBlockRule());
      } else if (la1 == NewLine) {
        TINKER_MATCH(s_.Consume(NewLine, "makefile"));
      } else if (kSkipped.Has(la1) && kAfterSkippedTop.Has(s_.LA(2))) {
        PF_TRY(Ignore(kAfterSkippedTop));
      } else {
        break;
      }
    }
    // The loop leaves at the first token that starts no item. When that is not the end of the
    // file, this match is what reports the syntax error, so the loop needs no error branch of its
    // own.
    TINKER_MATCH(s_.Consume(EndOfFile, "makefile"));
    lexer_.regionActive = nullptr;
    PF_TRY(Conditionals().CheckAllClosed());
    ClearMakefileLocation();
    return pf::Ok();
  }

  pf::Result<std::string> ExpandReference(TokenStream&) override { return MacroInvocation(RefMode::Expand); }
  bool RunsPrograms() override { return conditionMatters_; }

 private:
  bool Active() { return conditionals_.IsActive(); }

  // An error found by a rule's action names the line of the token it concerns.
  pf::Error ActionError(const char* first, const char* second) {
    return s_.ActionFailed([&] {
      s_.LocateLastMatch();
      return FatalError(MsgSyntax, kExitFatal, first, second);
    });
  }

  // Where a directive was written, for the messages its action gives.
  void MarkDirective() {
    // Taken before the tokens of the directive are matched: a condition may leave the stream on a
    // later line by the time Execute sets the location back.
    directiveFile_ = lexer_.FileName();
    directiveLine_ = s_.Line(1);
  }
  pf::Status Execute(const Keyword& keyword, bool value) {
    // An error kept by the stream comes out here, so a directive that was misread does not take
    // effect. The location is then set to where the directive began, ahead of its action.
    PF_TRY(s_.Check());
    SetMakefileLocation(directiveFile_.c_str(), directiveLine_);
    PF_TRY(DoDirective(keyword.kind, keyword.code, TrimLeading(argument_), value, &lexer_));
    if (!Conditionals().IsActive()) s_.SkipSecond();
    return pf::Ok();
  }
  static std::string TrimLeading(const std::string& text) {
    size_t start = text.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : text.substr(start);
  }

  Keyword KeywordOf(const Token& token) {
    // The attribute is filled from the token and released again here. The two numbers are copied
    // out first, so the Keyword owns nothing and may outlive it.
    TokenAttribute attribute;
    CreateAttribute(attribute, token.kind, token.text.c_str());
    Keyword keyword{attribute.kind, attribute.payload.code};
    ReleaseAttribute(attribute);
    return keyword;
  }
  pf::Result<Keyword> MatchKeyword(int kind, const char* rule) {
    Token token;
    TINKER_MATCH(s_.Match(kind, rule, token));
    return KeywordOf(token);
  }

  // --- "ignore" ---
  pf::Status Ignore(const TokenSet& follow) {
    StackFrame frame(s_, 222);
    // At least one token must go: the count stays 0 when the first token, or the one after it,
    // does not fit, and that is the syntax error. A Bang goes together with the BangDud after it,
    // never alone.
    int taken = 0;
    for (;;) {
      StackFrame group(s_, 225);
      if (s_.LA(1) == Bang && s_.LA(2) == BangDud) {
        TINKER_MATCH(s_.Consume(Bang, "ignore"));
        TINKER_MATCH(s_.Consume(BangDud, "ignore"));
      } else if (kSkippedSingle.Has(s_.LA(1)) && (kAfterSkipped.Has(s_.LA(2)) || follow.Has(s_.LA(2)))) {
        TINKER_MATCH(s_.Consume(s_.LA(1), "ignore"));
      } else {
        break;
      }
      ++taken;
    }
    if (taken == 0) return s_.DecisionFailed("ignore", kSkipped, &kAfterSkipped);
    return pf::Ok();
  }

  // --- macro definitions ---
  pf::Status MacroDefinition() {
    StackFrame frame(s_, 241);
    Token name;
    TINKER_MATCH(s_.Match(MacroName, "macro definition", name));
    value_.clear();
    valueName_ = WithoutLineEnd(name.text);
    // Cut at the first blank or equals sign, so "CC = cl" leaves "CC" for the message about a
    // value that grows too long.
    valueName_ = valueName_.substr(0, valueName_.find_first_of("\t ="));
    if (kMacroText.Has(s_.LA(1))) PF_TRY(MacroText());
    TINKER_MATCH(s_.Consume(NewLine, "macro definition"));
    // A definition in an inactive region is read to its line end all the same, so that the next
    // item starts in the right place, but its name is not expanded and nothing is defined.
    if (!Active()) return pf::Ok();
    std::string text = WithoutLineEnd(name.text);
    // The name is cut before it is expanded, so a blank or equals sign that comes out of a macro
    // used in the name does not shorten it.
    text = text.substr(0, text.find_first_of("\t =")) ;
    PF_TRY(Macros().ExpandText(false, false, nullptr, nullptr, nullptr, text));
    std::string value = TrimBlanks(value_);
    uint16_t flags = value.find_first_of("\xFE\xFF") != std::string::npos ? kMacroDeferred : 0;
    PF_TRY(Macros().DefineMacro(flags, kPrecedenceMakefile, value, text));
    return pf::Ok();
  }

  // False when the value grows too long, an error kept by the stream.
  bool AppendValue(const std::string& text) {
    // The sum is tested before the text is added: a value of exactly 65518 bytes is accepted, and
    // one byte more is refused with the value left as it was.
    if (value_.size() + text.size() > kMaxMacroValue) return ValueTooLong();
    value_ += text;
    return true;
  }
  bool ValueTooLong() {
    // The message names the macro (its value would be too long to show) and then the reason.
    ActionError(valueName_.c_str(), "macro definition too long");
    return false;
  }

  pf::Status MacroText() {
    StackFrame frame(s_, 261);
    int lastLine = s_.Line(1);
    for (;;) {
      StackFrame item(s_, 264);
      int la1 = s_.LA(1);
      if (!kMacroText.Has(la1)) break;
      // The lexer drops a backslash-newline continuation; it stands for one blank.
      int line = s_.Line(1);
      int newlines = static_cast<int>(std::count(s_.Text(1).begin(), s_.Text(1).end(), '\n'));
      if (la1 != Bang && line - newlines > lastLine) TINKER_MATCH(AppendValue(" "));
      lastLine = line;
      switch (la1) {
        case Mmac2:
        case Mmac1: {
          TINKER_ASSIGN(std::string reference, MacroInvocation(RefMode::Keep));
          TINKER_MATCH(AppendValue(reference));
          break;
        }
        case Mdot:
        case Mstr:
        case Mexclm:
        case Mchr:
        case Mbsl2:
          TINKER_MATCH(s_.MatchInto(la1, "macro text", value_));
          // MatchInto adds straight to the value, so here the length is tested afterwards.
          if (value_.size() > kMaxMacroValue) TINKER_MATCH(ValueTooLong());
          break;
        case Mdlr:
          TINKER_MATCH(s_.Consume(la1, "macro text"));
          // The dollar stays doubled because the value is kept unexpanded: a single one would be
          // read as the start of a reference when the value is expanded.
          TINKER_MATCH(AppendValue("$$"));
          break;
        case Mchr2:
          TINKER_MATCH(s_.Consume(la1, "macro text"));
          TINKER_MATCH(AppendValue("\n"));
          break;
        case Mbsl:
        case Mbsl3:
          TINKER_MATCH(s_.Consume(la1, "macro text"));
          TINKER_MATCH(AppendValue("\\"));
          break;
        case Continue: {
          Token piece;
          TINKER_MATCH(s_.Match(la1, "macro text", piece));
          size_t blank = piece.text.find_first_of(" \t");
          // The blank that stands for the continuation is the first one in the text of the token,
          // so a tab stays a tab; a space is used when the token has none.
          TINKER_MATCH(AppendValue(blank == std::string::npos ? " " : piece.text.substr(blank, 1)));
          break;
        }
        case Bang:
          PF_TRY(BangDirective());
          // The lines of the directive itself must not count as a continuation, or the text after
          // it would get a blank too many.
          lastLine = s_.Line(1);
          break;
      }
    }
    return pf::Ok();
  }

  // --- bang directives ---
  pf::Status SpecialBangDirective() {
    StackFrame frame(s_, 309);
    argument_.clear();
    condition_ = 1;
    MarkDirective();
    // Error2 comes without a Bang token before it, so the keyword is matched straight away; its
    // text is then read as for the directives of kKeyword3.
    TINKER_ASSIGN(Keyword keyword, MatchKeyword(Error2, "bang keyword 3a"));
    PF_TRY(BangExpression3());
    TINKER_MATCH(s_.Consume(NewLine, "special bang directive"));
    return Execute(keyword, condition_);
  }

  pf::Status BangDirective() {
    PF_TRY(RestrictedOrFull(false));
    return pf::Ok();
  }

  // The directive after "!"; answers its keyword, or nothing for an include.
  pf::Result<std::optional<Keyword>> RestrictedOrFull(bool restricted) {
    StackFrame frame(s_, 323);
    const char* rule = restricted ? "restricted bang directive" : "bang directive";
    argument_.clear();
    condition_ = 1;
    MarkDirective();
    TINKER_MATCH(s_.Consume(Bang, rule));
    int la1 = s_.LA(1);
    Keyword keyword;
    if (kKeyword1.Has(la1)) {
      TINKER_ASSIGN(keyword, MatchKeyword(la1, "bang keyword 1"));
      // Asked before the condition is read, because the expression reader learns through
      // RunsPrograms, during the reading, whether to run programs. The flag goes back to true
      // ahead of the error test, so a condition that fails does not leave it false.
      conditionMatters_ = Conditionals().ConditionMatters(keyword.code);
      if (!kExpressionStart.Has(s_.LA(1))) return s_.DecisionFailed("bang expression 1", kExpressionStart);
      pf::Result<uint8_t> condition = ConditionExpression(s_, *this);
      conditionMatters_ = true;
      if (!condition) return std::move(condition).error();
      condition_ = *condition;
    } else if (kKeyword2.Has(la1)) {
      TINKER_ASSIGN(keyword, MatchKeyword(la1, "bang keyword 2"));
      TINKER_MATCH(s_.MatchInto(Msym, "bang expression 2", argument_));
      argument_ = TrimBlanks(argument_);
    } else if (kKeyword3.Has(la1)) {
      TINKER_ASSIGN(keyword, MatchKeyword(la1, "bang keyword 3"));
      PF_TRY(BangExpression3());
    } else if (kKeyword4.Has(la1)) {
      TINKER_ASSIGN(keyword, MatchKeyword(la1, "bang keyword 4"));
    } else if (la1 == Include1) {
      TINKER_MATCH(s_.Consume(Include1, rule));
      // An include has nothing to execute here: its keyword is taken, and the empty answer tells
      // the caller that no directive was carried out.
      return std::optional<Keyword>();
    } else {
      return s_.DecisionFailed(rule, kDirectiveKeywords);
    }
    // The restricted form, used inside blocks and inline files, takes the line end before the
    // directive acts. The full form leaves it to the caller: Makefile takes it as an item of its
    // own.
    if (restricted) {
      TINKER_MATCH(s_.Consume(NewLine, rule));
    }
    PF_TRY(Execute(keyword, condition_));
    return std::optional<Keyword>(keyword);
  }

  pf::Status BangExpression3() {
    StackFrame frame(s_, 360);
    int taken = 0;
    // A reference is taken only when the token after its start can continue it. A line end is
    // taken only when a new item or more text can follow, and it ends the expression.
    for (;;) {
      StackFrame item(s_, 363);
      int la1 = s_.LA(1);
      if (la1 == Text) {
        TINKER_MATCH(s_.MatchInto(Text, "bang expression 3", argument_));
      } else if (kReferenceStart.Has(la1) && kReferenceBody.Has(s_.LA(2))) {
        TINKER_ASSIGN(std::string expanded, MacroInvocation(RefMode::Expand));
        argument_ += expanded;
      } else if (la1 == NewLine && kNewItemAfterText.Has(s_.LA(2))) {
        TINKER_MATCH(s_.Consume(NewLine, "bang expression 3"));
        ++taken;
        break;
      } else {
        break;
      }
      ++taken;
    }
    if (taken == 0) return s_.DecisionFailed("bang expression 3", kBangExpression3);
    return pf::Ok();
  }

  // --- dot directives ---
  pf::Status DotDirective() {
    StackFrame frame(s_, 383);
    argument_.clear();
    MarkDirective();
    TINKER_ASSIGN(Keyword keyword, MatchKeyword(s_.LA(1), "dot-directive keyword"));
    TINKER_MATCH(s_.Consume(Semi, "dot directive"));
    // The argument may stay empty, since the loop may take nothing. Blanks between its parts are
    // kept and references are replaced by their values at once; the two ends are trimmed after the
    // loop.
    while (kDotArgument.Has(s_.LA(1))) {
      StackFrame item(s_, 389);
      if (kReferenceStart.Has(s_.LA(1))) {
        TINKER_ASSIGN(std::string expanded, MacroInvocation(RefMode::Expand));
        argument_ += expanded;
      } else {
        TINKER_MATCH(s_.MatchInto(s_.LA(1), "dot-directive argument", argument_));
      }
    }
    TINKER_MATCH(s_.Consume(NewLine, "dot directive"));
    argument_ = TrimBlanks(argument_);
    return Execute(keyword, true);
  }

  // --- macro references ---
  pf::Result<std::string> MacroInvocation(RefMode mode) {
    StackFrame frame(s_, 403);
    const char* rule = "macro invocation";
    Token open;
    TINKER_MATCH(s_.Match(s_.LA(1), rule, open));
    // True while an opening parenthesis waits for its close. The Mrpar branch clears it, so a
    // value still true at the end is the error of an open parenthesis, and whether the reference
    // was wrapped has to be worked out from the opening token again.
    bool parens = open.kind == Mmac2;
    std::string text;
    if (mode == RefMode::Keep) text = parens ? "$(" : "$";
    bool predefined = false, restricted = false, modifier = false;
    if (kPredefined.Has(s_.LA(1))) {
      Token special;
      TINKER_MATCH(s_.Match(s_.LA(1), "predefined macro", special));
      static const char* const kTexts[] = {"@", "$@", "**", "*", "?", "<"};
      // Needs M_Spc1 to M_Spc6 to be consecutive and in the order of these texts: M_Spc3 takes
      // index 2, which is "**".
      text += kTexts[special.kind - M_Spc1];
      predefined = true;
      restricted = special.kind == M_Spc3 || special.kind == M_Spc5 || special.kind == M_Spc6;
      if (s_.LA(1) == Mmod) {
        Token mod;
        TINKER_MATCH(s_.Match(Mmod, rule, mod));
        if (!parens) return ActionError(mod.text.c_str(), "command modifiers invalid here");
        text += mod.text;
        modifier = true;
      }
    } else if (s_.LA(1) == Msym || s_.LA(1) == Mmod) {
      while (s_.LA(1) == Msym || s_.LA(1) == Mmod) TINKER_MATCH(s_.MatchInto(s_.LA(1), rule, text));
    } else {
      return s_.DecisionFailed(rule, kReferenceBody);
    }
    if (s_.LA(1) == Msub) {
      Token sub;
      TINKER_MATCH(s_.Match(Msub, rule, sub));
      if (!parens) return ActionError(sub.text.c_str(), "macros substitution not allowed here");
      if (modifier) return ActionError(sub.text.c_str(), "macros substitution not allowed with modifiers");
      text += ':';
      // The text to be replaced needs at least one token, while the replacement may be empty:
      // "$(SRC:.c=)" is accepted and "$(SRC:=.c)" is a syntax error.
      if (!kSubstitutionText.Has(s_.LA(1))) return s_.DecisionFailed(rule, kSubstitutionText);
      auto substitutionText = [&]() -> pf::Status {
        while (kSubstitutionText.Has(s_.LA(1))) {
          Token piece;
          TINKER_MATCH(s_.Match(s_.LA(1), rule, piece));
          text += piece.kind == Mschr ? piece.text : std::string("\n");
        }
        return pf::Ok();
      };
      PF_TRY(substitutionText());
      TINKER_MATCH(s_.Consume(Mequ, rule));
      text += '=';
      PF_TRY(substitutionText());
    }
    if (s_.LA(1) == Mrpar) {
      Token close;
      TINKER_MATCH(s_.Match(Mrpar, rule, close));
      if (!parens) return ActionError(close.text.c_str(), "unexpected ')' in macro");
      parens = false;
      if (mode == RefMode::Keep) text += ')';
    }
    if (parens) return ActionError(open.text.c_str(), "open parens in macro");
    bool wrapped = open.kind == Mmac2;
    // A kept reference returns ahead of the tests for predefined macros, so "$?" may stand in a
    // command although the other two modes refuse it.
    if (mode == RefMode::Keep) return text;
    if (predefined) {
      if (restricted) return ActionError(open.text.c_str(), "this predefined macro not allowed here");
      // A dependent keeps the whole reference, parentheses included, for the target's own expansion.
      if (mode == RefMode::Dependent) return wrapped ? "$(" + text + ")" : "$" + text;
      return text;
    }
    if (mode == RefMode::Dependent) return wrapped ? "$(" + text + ")" : "$" + text;
    // Whether written "$X" or "$(X)", the reference goes to ExpandText in the bracketed form, and
    // the same string comes back holding the value.
    std::string reference = "$(" + text + ")";
    PF_TRY(s_.Check());
    PF_TRY(Macros().ExpandText(false, false, nullptr, nullptr, nullptr, reference));
    return reference;
  }

  // --- inference rules ---
  pf::Result<std::string> SearchPath(std::string* nameBuffer) {
    StackFrame frame(s_, 467);
    const char* rule = "search path";
    TINKER_MATCH(s_.Consume(Lbrace, rule));
    std::string path;
    for (;;) {
      StackFrame item(s_, 472);
      if (s_.LA(1) == Spath) {
        TINKER_MATCH(s_.MatchInto(Spath, rule, path));
      } else if (kReferenceStart.Has(s_.LA(1))) {
        TINKER_ASSIGN(std::string expanded, MacroInvocation(RefMode::Expand));
        path += expanded;
      } else {
        break;
      }
    }
    if (!kPathEnd.Has(s_.LA(1))) return s_.DecisionFailed(rule, kPathEnd);
    Token end;
    TINKER_MATCH(s_.Match(s_.LA(1), rule, end));
    // The text of this closing token belongs to the name after the path, so Dependent passes its
    // name to receive it; inference rules pass no buffer.
    if (end.kind == Rbrace1 && nameBuffer) *nameBuffer += end.text;
    // One closing slash goes, so "src\" and "src" give the same path. An empty result, as from
    // "{}" or "{\}", becomes ".", which InferenceRuleBlock treats as no path at all.
    if (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    return path.empty() ? std::string(".") : path;
  }

  pf::Result<std::string> Extension(const char* rule) {
    if (s_.LA(1) == ExtChar) {
      Token extension;
      TINKER_MATCH(s_.Match(ExtChar, rule, extension));
      return std::move(extension.text);
    }
    return MacroInvocation(RefMode::Expand);
  }

  pf::Status InferenceRuleBlock() {
    StackFrame frame(s_, 494);
    const char* rule = "inference rule";
    bool active = Active();
    InferenceRule result;
    result.origin = kRuleFromMakefile;
    std::string from, to;
    if (s_.LA(1) == Rule) {
      Token start;
      TINKER_MATCH(s_.Match(Rule, rule, start));
      // The first two characters are not part of the extension: a text of a line end, a dot and
      // "c" gives "c". What the Extension branch below reads is appended to it.
      from = start.text.size() > 2 ? start.text.substr(2) : std::string();
    } else if (s_.LA(1) == Lbrace) {
      TINKER_ASSIGN(std::string path, SearchPath(nullptr));
      if (path != ".") result.fromPath = path;
    } else {
      return s_.DecisionFailed(rule, kRuleSource);
    }
    if (s_.LA(1) == ExtChar || kReferenceStart.Has(s_.LA(1))) {
      TINKER_ASSIGN(std::string extension, Extension(rule));
      from += extension;
    }
    if (s_.LA(1) == Dot) {
      TINKER_MATCH(s_.Consume(Dot, rule));
    } else if (s_.LA(1) == Lbrace) {
      TINKER_ASSIGN(std::string path, SearchPath(nullptr));
      if (path != ".") result.toPath = path;
    } else {
      return s_.DecisionFailed(rule, kRuleTarget);
    }
    if (!kExtension.Has(s_.LA(1))) return s_.DecisionFailed(rule, kExtension);
    TINKER_ASSIGN(to, Extension(rule));
    TINKER_MATCH(s_.Consume(Colon, rule));
    TINKER_MATCH(s_.Consume(NewLine, rule));
    // Counts commands and directives. A rule with neither is a syntax error, unlike a target
    // block. Blank lines are taken only after the first of them; before that a line end leaves the
    // loop and so leads to that error.
    int lines = 0;
    for (;;) {
      StackFrame item(s_, 524);
      // The usual command line is taken whole, as CommandLine would read it.
      CommandEntry plain;
      if (s_.TakeCommandLine(plain.text)) {
        if (active) result.commands.push_back(std::move(plain));
        ++lines;
        continue;
      }
      // A dependency line ends the rule, as its target name token would.
      if (s_.AtPlainTargetLine()) break;
      if (kCommandStart.Has(s_.LA(1)) && kCommandSecond.Has(s_.LA(2))) {
        TINKER_ASSIGN(std::optional<CommandEntry> command, CommandLine());
        if (command && active) result.commands.push_back(std::move(*command));
        ++lines;
      } else if (lines > 0 && s_.LA(1) == NewLine && (s_.LA(2) == Command || s_.LA(2) == NewLine)) {
        // Blank lines between the commands of a rule belong to it.
        TINKER_MATCH(s_.Consume(NewLine, rule));
      } else {
        break;
      }
    }
    if (lines == 0) return s_.DecisionFailed("command line", kCommandStart, &kCommandSecond);
    PF_TRY(s_.Check());
    // An inactive rule is read to its end like another, since its tokens have to be taken, but it
    // is stored nowhere.
    if (!active) return pf::Ok();
    // An extension of 15 characters passes and one of 16 is the fatal error. The test comes after
    // the one for the region, so an inactive rule is not refused for its length.
    for (const std::string* extension : {&from, &to}) {
      if (extension->size() > 15) return FatalError(MsgExtensionTooLong, kExitFatal, ".", extension->c_str());
    }
    result.fromExtension = from;
    result.toExtension = to;
    Targets().AddInferenceRule(std::move(result));
    return pf::Ok();
  }

  // --- commands ---
  pf::Result<std::optional<CommandEntry>> CommandLine() {
    StackFrame frame(s_, 548);
    if (s_.LA(1) == Command || s_.LA(1) == CmdWhite) {
      TINKER_ASSIGN(CommandEntry entry, CommandRule());
      return std::optional<CommandEntry>(std::move(entry));
    }
    if (s_.LA(1) == Bang) {
      PF_TRY(RestrictedOrFull(true));
      return std::optional<CommandEntry>();
    }
    return s_.DecisionFailed("command line", kCommandStart);
  }

  pf::Result<CommandEntry> CommandRule() {
    StackFrame frame(s_, 558);
    const char* rule = "command";
    CommandEntry entry;
    std::string& text = entry.text;
    Token first;
    TINKER_MATCH(s_.Match(s_.LA(1), rule, first));
    // A start of kind Command carries text of the command after its leading blanks, which are
    // dropped. A CmdWhite start adds nothing to the text.
    if (first.kind == Command) {
      size_t start = 0;
      while (start < first.text.size() && IsBlankByte(first.text[start])) ++start;
      text += first.text.substr(start);
    }
    int items = 0;
    for (;;) {
      StackFrame item(s_, 570);
      int la1 = s_.LA(1);
      if (la1 == Dlr) {
        TINKER_MATCH(s_.Consume(Dlr, rule));
        // Doubled dollars and references stay as written in a command, since macros such as "$@"
        // have no value until a target is being built.
        text += "$$";
      } else if (kReferenceStart.Has(la1)) {
        TINKER_ASSIGN(std::string reference, MacroInvocation(RefMode::Keep));
        text += reference;
      } else if (la1 == Mchr || la1 == CmdTxt || la1 == CmdWhite) {
        TINKER_MATCH(s_.MatchInto(la1, rule, text));
        // Every other character of a command is a token of its own; a run of them is taken at once.
        if (la1 == CmdTxt) s_.TakeCommandText(text);
      } else if (la1 == Mchr2) {
        TINKER_MATCH(s_.Consume(Mchr2, rule));
        text += '\n';
      } else if (la1 == InStart) {
        TINKER_ASSIGN(entry.inlineFile, InlineFile());
      } else {
        break;
      }
      ++items;
    }
    if (items == 0) return s_.DecisionFailed(rule, kCommandItems);
    if (s_.LA(1) == NewLine) TINKER_MATCH(s_.Consume(NewLine, rule));
    PF_TRY(s_.Check());
    return entry;
  }

  pf::Result<InlineFileSpec> InlineFile() {
    StackFrame frame(s_, 595);
    const char* rule = "inline file description";
    InlineFileSpec spec;
    spec.deleteAtExit = 1;
    TINKER_MATCH(s_.Consume(InStart, rule));
    std::string line;
    // Shared by the name and the body: it adds one token to the line, which holds the file name
    // first and, once that is stored, the body line being read. References stay unexpanded in
    // both.
    auto piece = [&](int kind) -> pf::Status {
      if (kind == Dlr) {
        TINKER_MATCH(s_.Consume(Dlr, rule));
        line += "$$";
      } else if (kReferenceStart.Has(kind)) {
        TINKER_ASSIGN(std::string reference, MacroInvocation(RefMode::Keep));
        line += reference;
      } else if (kind == Mchr2) {
        TINKER_MATCH(s_.Consume(Mchr2, rule));
        line += '\n';
      } else {
        TINKER_MATCH(s_.MatchInto(kind, rule, line));
      }
      return pf::Ok();
    };
    while (s_.LA(1) == Dlr || kReferenceStart.Has(s_.LA(1)) || s_.LA(1) == Mchr || s_.LA(1) == Mchr2 ||
           s_.LA(1) == InTxt) {
      StackFrame item(s_, 616);
      PF_TRY(piece(s_.LA(1)));
    }
    TINKER_MATCH(s_.Consume(NewLine, rule));
    if (!line.empty()) spec.name = line;
    line.clear();
    // Every line end reaches this mode twice; the second of each pair carries nothing.
    if (s_.LA(1) == NewLine) TINKER_MATCH(s_.Consume(NewLine, rule));
    int items = 0;
    for (;;) {
      StackFrame item(s_, 626);
      int la1 = s_.LA(1);
      if (la1 == NewLine) {
        TINKER_MATCH(s_.Consume(NewLine, rule));
        // A line end stores the line even when it is empty, so blank lines stay in the file. After
        // the loop, a last line without a line end is stored only if it has text.
        spec.lines.push_back(line);
        line.clear();
        if (s_.LA(1) == NewLine) TINKER_MATCH(s_.Consume(NewLine, rule));
      } else if (la1 == Bang && kDirectiveKeywords.Has(s_.LA(2))) {
        PF_TRY(RestrictedOrFull(true));
      } else if (kSkipped.Has(la1) && kAfterSkipped.Has(s_.LA(2))) {
        PF_TRY(Ignore(kAfterSkipped));
      } else if (la1 == Dlr || kReferenceStart.Has(la1) || la1 == Mchr || la1 == Mchr2 || la1 == InTxt) {
        PF_TRY(piece(la1));
      } else {
        break;
      }
      ++items;
    }
    if (items == 0) return s_.DecisionFailed(rule, kInlineBody);
    if (!line.empty()) spec.lines.push_back(line);
    TINKER_MATCH(s_.Consume(InStop, rule));
    std::string option;
    while (s_.LA(1) == CmdTxt || s_.LA(1) == CmdWhite) {
      StackFrame item(s_, 649);
      TINKER_MATCH(s_.MatchInto(s_.LA(1), rule, option));
    }
    option = TrimBlanks(option);
    // Letter case does not matter, and other text leaves the default of 1 set above.
    if (CompareNoCase(option, "KEEP") == 0) spec.deleteAtExit = 0;
    if (CompareNoCase(option, "NOKEEP") == 0) spec.deleteAtExit = 1;
    return spec;
  }

  // --- target blocks ---
  pf::Status TargetPieces(std::string& names) {
    while (kTargetPieces.Has(s_.LA(1))) {
      StackFrame item(s_, 661);
      int la1 = s_.LA(1);
      if (kReferenceStart.Has(la1)) {
        TINKER_ASSIGN(std::string expanded, MacroInvocation(RefMode::Expand));
        names += expanded;
      } else {
        TINKER_MATCH(s_.MatchInto(la1, "target block", names));
      }
    }
    return pf::Ok();
  }

  pf::Status TargetBlockRule() {
    StackFrame frame(s_, 672);
    const char* rule = "target block";
    bool active = Active();
    // (Its list of dependents is sized as they are read: it becomes the block's list.)
    DependencyLine line;
    int startLine = 0;
    // The shortcut below reads no colon token and leaves this true; the longer way sets it from
    // the colon it matched, so Colon2 makes it false.
    bool singleColon = true;
    std::string names;
    // The usual line starts with one plain name and a colon, taken at once.
    if (s_.TakePlainTargetLine(names)) {
      startLine = lexer_.Line();
    } else {
      startLine = s_.Line(1);
      Token start;
      TINKER_MATCH(s_.Match(s_.LA(1), rule, start));
      names = WithoutLineEnd(start.text);
      // The usual rest of a name is taken at once; TargetPieces reads whatever is left.
      s_.TakeTargetPieces(names);
      PF_TRY(TargetPieces(names));
      // Names are joined by one blank however many stood between them, and blanks before the colon
      // add nothing: "a   b :" gives "a b". The test for an empty text keeps a first reference
      // that expands to nothing from leaving a blank in front.
      while (s_.LA(1) == White) {
        StackFrame group(s_, 680);
        TINKER_MATCH(s_.Consume(White, rule));
        if (!kTargetPieces.Has(s_.LA(1))) break;
        if (!names.empty()) names += ' ';
        PF_TRY(TargetPieces(names));
      }
      if (!kColons.Has(s_.LA(1))) return s_.DecisionFailed(rule, kColons);
      Token colon;
      TINKER_MATCH(s_.Match(s_.LA(1), rule, colon));
      singleColon = colon.kind == Colon;
    }
    if (!names.empty() && IsPlainName(names)) {
      // Nothing to expand, no quotes or blanks to take away: the name as it stands.
      line.targets.push_back(std::move(names));
    } else if (!names.empty()) {
      // An expanded text may name several targets: a "b c" becomes the targets a and b c. When it
      // has no blank outside quotes it is one target, and its quotes are taken away.
      TINKER_ASSIGN(bool blanks, Macros().ExpandText(true, false, nullptr, nullptr, nullptr, names));
      if (blanks && HasBlankOutsideQuotes(names)) {
        line.targets = SplitWords(names);
      } else {
        line.targets.push_back(WithoutQuotesAndBlanks(names));
      }
    }
    // Set once a directive has been read among the dependents. From then on the state of the
    // region is asked for again instead of using the one from the start, and further directives
    // need no continuation.
    bool directiveSeen = false;
    bool lineEnded = false;
    for (;;) {
      StackFrame item(s_, 699);
      // The line end, as the NewLine alternative after the loop takes it: none of the others
      // takes a line end.
      if (s_.TakeLineEnd(kModeDependents)) {
        lineEnded = true;
        break;
      }
      // The usual dependent, a word of its own, and the blanks between are taken without tokens;
      // what they lead to is as in the alternatives below.
      if (s_.TakePlainDependents(plainDependents_)) {
        // Only a directive read in the line can have changed whether the region is active.
        if (directiveSeen ? Active() : active) {
          // Room for them at once: the list goes on to the target's block as it is.
          const size_t needed = line.dependents.size() + plainDependents_.size();
          // Reserving just what is needed could move the list at every batch of a continued line.
          // Asking for twice the old capacity keeps the growth geometric: 4 entries in a full list
          // of 4 and 1 more to come make room for 8.
          if (needed > line.dependents.capacity()) line.dependents.reserve(std::max(needed, 2 * line.dependents.capacity()));
          for (std::string_view dependent : plainDependents_) line.dependents.emplace_back(dependent);
        }
        continue;
      }
      std::string plain;
      if (s_.TakePlainDependent(plain)) {
        if (Active()) line.dependents.emplace_back().name = std::move(plain);
        continue;
      }
      if (s_.TakeWhite()) continue;
      int la1 = s_.LA(1);
      if ((la1 == Bang || la1 == Continue) && (s_.LA(2) == Bang || kDirectiveButInclude.Has(s_.LA(2)))) {
        // The lexer drops the backslash of a continued line; a later line shows it was there.
        bool continued = s_.Line(1) > startLine;
        if (la1 == Continue) {
          TINKER_MATCH(s_.Consume(Continue, rule));
          continued = true;
        }
        // The first directive has to stand on a continued line, which the line numbers or a
        // Continue token show. Those after it are let through, because the directive before them
        // took its own line end.
        if (!continued && !directiveSeen)
          return ActionError("! directive in command block", "no continuation character");
        TINKER_ASSIGN(std::optional<Keyword> keyword, RestrictedOrFull(true));
        directiveSeen = true;
        if (keyword && keyword->kind == kDirectiveConditional && keyword->code == 6) lexer_.InjectNewlines(1);
      } else if (kDependentStart.Has(la1) && kDependentSecond.Has(s_.LA(2))) {
        if (la1 == Continue) TINKER_MATCH(s_.Consume(Continue, rule));
        // Read in place; dropped again when it has no name or the region is inactive.
        DependentEntry& dependent = line.dependents.emplace_back();
        TINKER_ASSIGN(bool named, Dependent(dependent));
        // The reference into the list stays good during the call, as Dependent adds nothing to the
        // list. The entry is still the last one afterwards, so this drops exactly that one.
        if (!named || !Active()) line.dependents.pop_back();
      } else if (la1 == White) {
        TINKER_MATCH(s_.Consume(White, rule));
      } else {
        break;
      }
    }
    // The list stopped at a token other than a plain line end. A semicolon ends it just as a line
    // end does, and what follows on the same line is left to the command loop below.
    if (!lineEnded) {
      int la1 = s_.LA(1);
      if (la1 == NewLine || la1 == Semi) {
        TINKER_MATCH(s_.Consume(la1, rule));
      } else if (kSkipped.Has(la1)) {
        PF_TRY(Ignore(kAfterSkippedInBlock));
      } else {
        return s_.DecisionFailed(rule, kBlockLineEnd);
      }
    }
    // Commands are optional here, so nothing is counted. The region is asked about again for each
    // command, because a directive between two of them may have changed it; the state from the
    // start decides below whether the block is stored at all.
    for (;;) {
      StackFrame item(s_, 734);
      // The usual command line is taken whole, as CommandLine would read it.
      CommandEntry plain;
      if (s_.TakeCommandLine(plain.text)) {
        if (Active()) line.commands.push_back(std::move(plain));
        continue;
      }
      // The next dependency line ends the block, as its target name token would.
      if (s_.AtPlainTargetLine()) break;
      int first = s_.LA(1);
      if (kCommandStart.Has(first) && kCommandSecond.Has(s_.LA(2))) {
        TINKER_ASSIGN(std::optional<CommandEntry> command, CommandLine());
        if (command && Active()) line.commands.push_back(std::move(*command));
      } else if (first == NewLine) {
        TINKER_MATCH(s_.Consume(NewLine, rule));
      } else if (kSkipped.Has(first) && kAfterSkippedInBlock.Has(s_.LA(2))) {
        PF_TRY(Ignore(kAfterSkippedInBlock));
      } else {
        break;
      }
    }
    // An error kept by the stream is given back before the block is handed over, so a block that
    // was misread does not reach the tables.
    PF_TRY(s_.Check());
    if (active) PF_TRY(targets_.AddTargetBlock(singleColon, std::move(line)));
    return pf::Ok();
  }

  // Reads a dependent into `entry`, which is new; false when it came out without a name.
  pf::Result<bool> Dependent(DependentEntry& entry) {
    StackFrame frame(s_, 751);
    const char* rule = "dependent";
    std::string& name = entry.name;
    if (s_.LA(1) == Lbrace) {
      TINKER_ASSIGN(std::string path, SearchPath(&name));
      // With a semicolon in it the path is a list, which blanks divide too: "a;b c" gives a, b and
      // c. Without one it is kept whole, so "my dir" stays one directory. The semicolon added for
      // the loop lets it store the last directory, and empty parts are left out.
      if (path.find(';') != std::string::npos) {
        std::string directory;
        for (char c : path + ";") {
          if (c == ';' || c == ' ' || c == '\t') {
            if (!directory.empty()) entry.searchPaths.push_back(directory);
            directory.clear();
          } else {
            directory += c;
          }
        }
      } else {
        entry.searchPaths.push_back(path);
      }
    }
    int pieces = 0;
    while (kDependentPieces.Has(s_.LA(1))) {
      StackFrame item(s_, 773);
      if (kReferenceStart.Has(s_.LA(1))) {
        TINKER_ASSIGN(std::string reference, MacroInvocation(RefMode::Dependent));
        name += reference;
      } else {
        TINKER_MATCH(s_.MatchInto(s_.LA(1), rule, name));
      }
      ++pieces;
    }
    // The name may come wholly from the closing token of the search path, with no piece after it.
    // The false answer below is for pieces that were read but had no text.
    if (pieces == 0 && name.empty()) return s_.DecisionFailed(rule, kDependentPieces);
    return !name.empty();
  }
  Lexer& lexer_;
  // The run's tables the reading of every line goes to.
  ConditionalStack& conditionals_ = Conditionals();
  TargetTables& targets_ = Targets();
  TokenStream s_;
  uint8_t condition_ = 1;
  bool conditionMatters_ = true;
  // The text of the directive being read. The directive rules clear it before they match their
  // keyword, and Execute passes it on without its leading blanks.
  std::string argument_;
  // Kept apart from the directive's argument because a directive may stand in the middle of a
  // macro value (see MacroText): it clears and fills that argument while the value is half built.
  std::string value_;
  std::string valueName_;  // the macro whose value is being read
  std::vector<std::string_view> plainDependents_;  // reused by each dependency line
  std::string directiveFile_;
  int directiveLine_ = 0;
};

}  // namespace

// The parser lives for this one call. What it has read stays in the run's tables of macros,
// targets and conditionals, including what came before an error.
pf::Status ParseMakefile(Lexer& lexer) {
  Parser parser(lexer);
  return parser.Makefile();
}

}  // namespace tinker
