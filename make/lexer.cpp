// The makefile lexer. Every line end read from a file is delivered twice: the first newline ends
// the construct of the line, the second begins the next line's token in mode 0.
#include "lexer.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <type_traits>
#include <utility>

#include "diagnostics.h"
#include "macros.h"
#include "make_limits.h"
#include "name_table.h"

namespace tinker {

namespace {

constexpr int kEof = -1;
constexpr DWORD kStreamBuffer = 32768;

// Character tests as function objects, so that the scanning loops they are handed to inline them.
constexpr auto IsSpaceTab = [](int c) { return c == ' ' || c == '\t'; };
constexpr auto IsAlpha = [](int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
constexpr auto IsDigit = [](int c) { return c >= '0' && c <= '9'; };
constexpr auto IsSym = [](int c) { return IsAlpha(c) || IsDigit(c) || c == '_'; };
int Lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// Membership of the characters 0 to 255 in a class, for the loops that scan runs of them.
struct CharClass {
  bool member[256] = {};
  constexpr CharClass(const char* excluded) {
    for (int c = '!'; c < 127; ++c) member[c] = true;
    for (const char* e = excluded; *e; ++e) member[static_cast<unsigned char>(*e)] = false;
  }
  constexpr bool Has(int c) const { return c >= 0 && c < 256 && member[c]; }
};

// Characters of target names: "=", ":", "#", "!", "{", "." and "$" end them, as do blanks.
constexpr CharClass kTargetChars("=:#!{.$;");
// A test by a character class; no class holds the line end or the NUL that ends every text, so
// scanning the text by one needs no other test for its end.
struct InClass {
  const CharClass* chars;
  constexpr bool operator()(int c) const { return chars->Has(c); }
};
constexpr InClass IsTargetChar{&kTargetChars};
// Characters of dependents, which may hold paths, dots and ";".
constexpr CharClass kDependentChars("#!{\"$");
constexpr InClass IsDependentChar{&kDependentChars};
// The same without the backslash, which may begin a continuation, for the loops of the shortcuts:
// target names with their dots, and dependents.
constexpr CharClass kPlainTargetChars("=:#!{$;\\");
constexpr CharClass kPlainDependentChars("#!{\"$\\");
// The characters of a command that read as CmdTxt tokens of their own whatever follows them.
constexpr CharClass kPlainCommandChars("^\\#<$");
static_assert(!kTargetChars.Has('\n') && !kTargetChars.Has(0) && !kDependentChars.Has('\n') && !kDependentChars.Has(0));

// Reads a whole file as text, carriage returns removed.
// The two-character rules several modes share, once each: the pair, the token it gives, and
// whether the token's text is the second character alone (an escape with "^") or both.
struct PairRule {
  char first;
  char second;
  int kind;
  bool secondOnly;
};
constexpr PairRule kPairDollarDollar{'$', '$', Dlr, false};       // "$$" of a command or inline file
constexpr PairRule kPairMacroDollarDollar{'$', '$', Mdlr, false};  // "$$" in a macro's value
constexpr PairRule kPairCaretHash{'^', '#', Mchr, true};          // "^#": a literal "#"
constexpr PairRule kPairCaretLess{'^', '<', Mchr, true};          // "^<": a literal "<"
constexpr PairRule kPairCaretNewline{'^', '\n', Mchr2, false};    // "^" before a line end: a literal line end
constexpr PairRule kPairBackslashHash{'\\', '#', Mbsl2, false};    // "\#" in a macro's value

bool ReadTextFile(const std::string& name, std::string& out) {
  HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  out.clear();
  // Room for the whole text at once, so that it is not copied, and its pages touched again, as it
  // grows.
  DWORD high = 0;
  DWORD size = GetFileSize(file, &high);
  if (size != INVALID_FILE_SIZE && high == 0) out.reserve(size);
  std::string buffer(kStreamBuffer, '\0');
  DWORD got = 0;
  bool ok = true;
  for (;;) {
    if (!ReadFile(file, buffer.data(), kStreamBuffer, &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    // The pieces between carriage returns go over whole.
    const char* from = buffer.data();
    const char* end = from + got;
    while (from < end) {
      const char* cr = static_cast<const char*>(std::memchr(from, '\r', static_cast<size_t>(end - from)));
      const char* stop = cr ? cr : end;
      out.append(from, static_cast<size_t>(stop - from));
      from = cr ? cr + 1 : end;
    }
  }
  CloseHandle(file);
  return ok;
}

// A NUL byte would end the text where it stands and silently cut the line it is in: it is an
// error, named with the file and the line that holds it.
pf::Status LexerRejectNul(const std::string& name, const std::string& text) {
  size_t nul = text.find('\0');
  if (nul == std::string::npos) return pf::Ok();
  int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n'));
  SetMakefileLocation(name.c_str(), line);
  return FatalError(MsgLexical, kExitFatal, "a NUL character (byte 0) is not allowed in a makefile", "\\0");
}

bool IsFile(const std::string& name) {
  DWORD attributes = GetFileAttributesA(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

pf::Result<bool> Lexer::StartFile(std::string_view name) {
  std::string text;
  if (!ReadTextFile(std::string(name), text)) return false;
  PF_TRY(LexerRejectNul(std::string(name), text));
  StartText(std::move(text), name);
  inMemory_ = false;
  return true;
}

void Lexer::StartText(std::string text, std::string_view name) {
  data_ = std::move(text);
  plainEnd_ = 0;
  plainTargetText_ = nullptr;
  directLimit_ = 0;
  inMemory_ = true;
  position_ = 0;
  name_ = InternName(name);
  line_ = 1;
  startOfFile_ = true;
  repeatNewline_ = false;
  endNewlineGiven_ = false;
  lookahead_.clear();
  mode_ = kModeLineStart;
  modeStack_.clear();
  includes_.clear();
  failed_ = false;
  failure_ = pf::Error();
}

int Lexer::Get() {
  if (startOfFile_) {
    startOfFile_ = false;
    return '\n';
  }
  if (repeatNewline_) {
    repeatNewline_ = false;
    return '\n';
  }
  if (position_ < data_.size()) {
    int c = static_cast<unsigned char>(data_[position_++]);
    if (c == '\n') {
      ++line_;
      repeatNewline_ = true;
      return kFileNewline;
    }
    return c;
  }
  if (!endNewlineGiven_) {
    endNewlineGiven_ = true;
    ++line_;
    return kFileNewline;
  }
  return kEof;
}

const std::string* Lexer::InternName(std::string_view name) {
  for (const std::string& known : names_) {
    if (known == name) return &known;
  }
  return &names_.emplace_back(name);
}

int Lexer::PeekFill(size_t index) {
  if (!startOfFile_ && !repeatNewline_ && position_ < data_.size()) {
    // After what the look-ahead holds come the text's own characters, up to its next line end:
    // they can be read in place instead of through the look-ahead.
    const char* from = data_.data() + position_;
    const void* end = std::memchr(from, '\n', data_.size() - position_);
    directLimit_ = end ? static_cast<size_t>(static_cast<const char*>(end) - data_.data()) + 1 : data_.size();
    size_t at = position_ + (index - lookahead_.size());
    if (at < directLimit_) return static_cast<unsigned char>(data_[at]);
  }
  while (lookahead_.size() <= index) lookahead_.push_back(Get());
  int c = lookahead_[index];
  return c == kFileNewline ? '\n' : c;
}

template <class Accept>
size_t Lexer::Run(size_t at, Accept accept, bool stopAtContinuation) {
  size_t i = at;
  auto continuation = [&](size_t k) { return stopAtContinuation && Peek(k) == '\\' && Peek(k + 1) == '\n'; };
  for (; i < lookahead_.size(); ++i) {
    if (!accept(Peek(i)) || continuation(i)) return i;
  }
  size_t held = lookahead_.size();
  size_t start = position_ + (i - held);
  if ((i == held && !startOfFile_ && !repeatNewline_) || start < directLimit_) {
    // Past the look-ahead the characters are the text's own up to its next line end, and `accept`
    // takes no line end: the run is scanned in place, without passing through the look-ahead.
    const unsigned char* begin = reinterpret_cast<const unsigned char*>(data_.data()) + start;
    const unsigned char* end = reinterpret_cast<const unsigned char*>(data_.data()) + data_.size();
    const unsigned char* p = begin;
    if constexpr (std::is_same_v<Accept, InClass>) {
      // The text's end reads its NUL, which stops the run as the line end it stands for would.
      while (accept.chars->member[*p]) {
        if (stopAtContinuation && *p == '\\' && (p + 1 == end || p[1] == '\n')) break;
        ++p;
      }
    } else if (stopAtContinuation) {
      while (p < end && *p != '\n' && accept(*p)) {
        // The text's end reads as a line end.
        if (*p == '\\' && (p + 1 == end || p[1] == '\n')) break;
        ++p;
      }
    } else {
      while (p < end && *p != '\n' && accept(*p)) ++p;
    }
    size_t seen = start + static_cast<size_t>(p - begin);
    if (seen > plainEnd_) plainEnd_ = seen;
    return i + static_cast<size_t>(p - begin);
  }
  while (accept(Peek(i)) && !continuation(i)) ++i;
  return i;
}

void Lexer::TakeHeld(Token& token, size_t count) {
  std::string& text = token.text;
  size_t held = count < lookahead_.size() ? count : lookahead_.size();
  for (size_t i = 0; i < held; ++i) {
    int c = lookahead_.front();
    lookahead_.pop_front();
    if (c == kFileNewline) c = '\n';
    if (c != kEof && text.size() < kMaxTokenText) text.push_back(static_cast<char>(c));
  }
  count -= held;
  if (count == 0) return;
  // The rest comes straight from the text when it holds no line end.
  if (!startOfFile_ && !repeatNewline_ && count <= data_.size() - position_) {
    const char* from = data_.data() + position_;
    if (position_ + count < directLimit_ || position_ + count <= plainEnd_ || !std::memchr(from, '\n', count)) {
      size_t room = text.size() < kMaxTokenText ? kMaxTokenText - text.size() : 0;
      text.append(from, count < room ? count : room);
      position_ += count;
      return;
    }
  }
  for (size_t i = 0; i < count; ++i) {
    int c = Get();
    if (c == kFileNewline) c = '\n';
    if (c != kEof && text.size() < kMaxTokenText) text.push_back(static_cast<char>(c));
  }
}

void Lexer::Drop(size_t count) {
  for (; count > 0 && !lookahead_.empty(); --count) lookahead_.pop_front();
  for (; count > 0; --count) Get();
}

void Lexer::InjectNewlines(int count) {
  for (int i = 0; i < count; ++i) lookahead_.push_front('\n');
}

bool Lexer::Fail(pf::Error error) {
  if (!failed_) {
    failed_ = true;
    failure_ = std::move(error);
  }
  return true;
}

bool Lexer::LexicalError(const char* what, const std::string& text) {
  if (failed_) return true;
  SetMakefileLocation(name_->c_str(), Line());
  return Fail(FatalError(MsgLexical, kExitFatal, what, text.c_str()));
}

bool Lexer::IncludeActive(const std::string& text) {
  if (regionActive && !regionActive()) return true;
  pf::Status included = IncludeFile(text);
  if (included) return true;
  Fail(std::move(included).error());
  return false;
}

void Lexer::PushMode(int mode) {
  if (modeStack_.size() >= kModeStackSize) {
    LexicalError("Mode stack overflow ", "");
    return;
  }
  modeStack_.push_back(mode_);
  SetMode(mode);
}

void Lexer::PopMode() {
  if (modeStack_.empty()) {
    LexicalError("Mode stack underflow ", "");
    return;
  }
  mode_ = modeStack_.back();
  modeStack_.pop_back();
}

void Lexer::SetMode(int mode) {
  if (mode < 0 || mode > kMaxMode) {
    std::string what = "Invalid automaton mode = " + std::to_string(mode) + " ";
    LexicalError(what.c_str(), "");
    return;
  }
  mode_ = mode;
}

size_t Lexer::MatchWord(size_t at, std::string_view word) {
  size_t i = at;
  for (char w : word) {
    if (w == ' ') {
      if (!IsSpaceTab(Peek(i))) return 0;
      while (IsSpaceTab(Peek(i))) ++i;
      continue;
    }
    if (Lower(Peek(i)) != Lower(static_cast<unsigned char>(w))) return 0;
    ++i;
  }
  return i - at;
}

size_t Lexer::BlankRun(size_t at) { return Run(at, IsSpaceTab) - at; }

bool Lexer::ReturnFromInclude() {
  if (includes_.empty()) return false;
  IncludeFrame frame = std::move(includes_.back());
  includes_.pop_back();
  std::string text;
  if (frame.inMemory) {
    text = std::move(frame.text);
  } else if (!ReadTextFile(*frame.name, text)) {
    name_ = frame.name;
    line_ = frame.line;
    SetMakefileLocation(name_->c_str(), Line());
    return Fail(FatalError(MsgCantReopen, kExitFatal, frame.name->c_str()));
  }
  data_ = std::move(text);
  plainEnd_ = 0;
  plainTargetText_ = nullptr;
  directLimit_ = 0;
  position_ = frame.position < data_.size() ? frame.position : data_.size();
  name_ = frame.name;
  line_ = frame.line;
  inMemory_ = frame.inMemory;
  startOfFile_ = true;
  repeatNewline_ = false;
  endNewlineGiven_ = false;
  lookahead_.clear();
  return true;
}

pf::Status Lexer::IncludeFile(std::string_view text) {
  // The word "include" (in any case) and the blanks around the name go.
  size_t at = 0;
  while (at < text.size() && (text[at] == '\n' || IsSpaceTab(text[at]))) ++at;
  if (text.size() - at >= 7 && CompareNoCase(text.substr(at, 7), "include") == 0) at += 7;
  std::string name(text.substr(at));
  while (!name.empty() && IsSpaceTab(name.front())) name.erase(name.begin());
  while (!name.empty() && IsSpaceTab(name.back())) name.pop_back();

  std::string path;
  if (name.size() >= 2 && name.front() == '<' && name.back() == '>') {
    name = name.substr(1, name.size() - 2);
    PF_TRY(Macros().ExpandText(false, false, nullptr, nullptr, nullptr, name));
    pf::Result<std::optional<std::string>> include = Macros().MacroValueCopy("INCLUDE");
    if (!include) return std::move(include).error();
    std::string directories = include->value_or("");
    PF_TRY(Macros().ExpandText(false, false, nullptr, nullptr, nullptr, directories));
    size_t start = 0;
    while (path.empty() && start <= directories.size()) {
      size_t end = directories.find(';', start);
      if (end == std::string::npos) end = directories.size();
      std::string directory = directories.substr(start, end - start);
      if (!directory.empty()) {
        if (directory.back() != '\\' && directory.back() != '/' && directory.back() != ':') directory += '\\';
        if (IsFile(directory + name)) path = directory + name;
      }
      start = end + 1;
    }
    if (path.empty()) {
      SetMakefileLocation(name_->c_str(), Line());
      return FatalError(MsgCantOpenInclude, kExitFatal, name.c_str());
    }
  } else {
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    PF_TRY(Macros().ExpandText(false, false, nullptr, nullptr, nullptr, name));
    path = name;
  }

  // A makefile that includes itself, directly or through others, would nest until memory runs out.
  if (includes_.size() >= kMaxIncludeDepth) {
    SetMakefileLocation(name_->c_str(), Line());
    return FatalError(MsgIncludeNesting, kExitFatal);
  }
  std::string contents;
  if (!ReadTextFile(path, contents)) {
    SetMakefileLocation(name_->c_str(), Line());
    return FatalError(MsgCantOpenInclude, kExitFatal, path.c_str());
  }
  PF_TRY(LexerRejectNul(path, contents));
  // The including file goes on after the include line's end, which must have been read.
  if (lookahead_.empty()) lookahead_.push_back(Get());
  lookahead_.clear();
  repeatNewline_ = false;
  IncludeFrame frame{name_, position_, line_, inMemory_, {}};
  if (inMemory_) frame.text = std::move(data_);
  includes_.push_back(std::move(frame));
  inMemory_ = false;
  data_ = std::move(contents);
  plainEnd_ = 0;
  plainTargetText_ = nullptr;
  directLimit_ = 0;
  position_ = 0;
  name_ = InternName(path);
  line_ = 1;
  startOfFile_ = true;
  endNewlineGiven_ = false;
  return pf::Ok();
}

// --- the modes as tables -------------------------------------------------------------------------

namespace {

// What a rule does to the mode once its token is read.
struct ModeChange {
  enum Act : uint8_t { kStay, kPush, kPop, kSet };
  Act act = kStay;
  int8_t mode = 0;
};
constexpr ModeChange kStay{};
constexpr ModeChange kPop{ModeChange::kPop, 0};
constexpr ModeChange Push(LexMode mode) { return {ModeChange::kPush, static_cast<int8_t>(mode)}; }
constexpr ModeChange To(LexMode mode) { return {ModeChange::kSet, static_cast<int8_t>(mode)}; }

// The patterns several modes share; a mode's own patterns are actions of the lexer (kOwn).
enum class Pattern : uint8_t {
  kEndOfFile,          // end of the text: EndOfFile
  kEndOfFileOrReturn,  // end of the text: back to the including file (NewLine), else EndOfFile
  kChar,               // the one character `c`: `kind`
  kPair,               // a two-character rule (PairRule)
  kMacroRef,           // "$(" Mmac2, push 6; "$" Mmac1, push 5
  kContinuation,       // backslash and line end: dropped (and the next line's blanks with `drop`)
  kComment,            // "#" to the line end: dropped
  kBlanks,             // blanks and tabs: `kind`, or dropped when it is Invalid
  kNewLineBang,        // line end, "!", blanks: Bang
  kNewLine,            // the line end: NewLine
  kName,               // a run of the characters of a class, up to a continuation: `kind`
  kInvalid,            // any character: the lexical error "invalid token"
  kOwn,                // the mode's own action
};

}  // namespace

using LexAction = LexStep (Lexer::*)(Token& token, int c);
constexpr int kAnyFirst = -2;

// One pattern of a mode, with the token it gives and the mode change after it.
struct LexRule {
  Pattern pattern;
  ModeChange change = kStay;
  int kind = Invalid;
  char c = 0;
  const PairRule* pair = nullptr;
  LexAction own = nullptr;
  bool drop = false;
  const CharClass* chars = nullptr;
  // The character the pattern must begin with, or kAnyFirst: a quick test before the pattern's own.
  int first = kAnyFirst;
};

namespace {

constexpr LexRule EndOfFileRule(ModeChange change = kStay) {
  return {Pattern::kEndOfFile, change, Invalid, 0, nullptr, nullptr, false, nullptr, kEof};
}
constexpr LexRule EndOfFileOrReturn(ModeChange change) {
  return {Pattern::kEndOfFileOrReturn, change, Invalid, 0, nullptr, nullptr, false, nullptr, kEof};
}
constexpr LexRule Char(char c, int kind, ModeChange change = kStay) {
  return {Pattern::kChar, change, kind, c, nullptr, nullptr, false, nullptr, static_cast<unsigned char>(c)};
}
constexpr LexRule Pair(const PairRule& pair) {
  return {Pattern::kPair, kStay, Invalid, 0, &pair, nullptr, false, nullptr, static_cast<unsigned char>(pair.first)};
}
constexpr LexRule MacroRef() { return {Pattern::kMacroRef, kStay, Invalid, 0, nullptr, nullptr, false, nullptr, '$'}; }
constexpr LexRule Continuation(bool dropBlanks) {
  return {Pattern::kContinuation, kStay, Invalid, 0, nullptr, nullptr, dropBlanks, nullptr, '\\'};
}
constexpr LexRule CommentRule() { return {Pattern::kComment, kStay, Invalid, 0, nullptr, nullptr, false, nullptr, '#'}; }
constexpr LexRule BlanksRule(int kind) { return {Pattern::kBlanks, kStay, kind}; }
constexpr LexRule NewLineBang(ModeChange change) {
  return {Pattern::kNewLineBang, change, Bang, 0, nullptr, nullptr, false, nullptr, '\n'};
}
constexpr LexRule NewLineRule(ModeChange change) {
  return {Pattern::kNewLine, change, NewLine, 0, nullptr, nullptr, false, nullptr, '\n'};
}
constexpr LexRule Name(const CharClass& chars, int kind) {
  return {Pattern::kName, kStay, kind, 0, nullptr, nullptr, false, &chars};
}
constexpr LexRule InvalidToken() { return {Pattern::kInvalid}; }
constexpr LexRule Own(LexAction action, int first = kAnyFirst) {
  return {Pattern::kOwn, kStay, Invalid, 0, nullptr, action, false, nullptr, first};
}

struct LexModeRules {
  const LexRule* begin;
  const LexRule* end;
};
template <size_t N>
constexpr LexModeRules Of(const LexRule (&rules)[N]) {
  return {rules, rules + N};
}

}  // namespace

struct LexerModes {
  using Rule = LexRule;
  using Mode = LexModeRules;

  // Each mode's patterns in the order they are tried; the first that matches gives the token.
  static constexpr Rule kLineStart[] = {EndOfFileOrReturn(kStay), Own(&Lexer::LineStart)};
  static constexpr Rule kDirective[] = {Own(&Lexer::DirectiveWord)};
  static constexpr Rule kSkipping[] = {EndOfFileOrReturn(To(kModeLineStart)), NewLineBang(To(kModeSkippedDirective)),
                                       Own(&Lexer::SkippedText)};
  static constexpr Rule kSkippedDirective[] = {Own(&Lexer::SkippedDirectiveWord)};
  static constexpr Rule kUnused[] = {Own(&Lexer::NoMode)};
  static constexpr Rule kDollar[] = {Own(&Lexer::DollarName)};
  static constexpr Rule kDollarInParens[] = {Own(&Lexer::DollarNameInParens)};
  static constexpr Rule kSubstitution[] = {EndOfFileRule(), Char('=', Mequ), Char(')', Mrpar, kPop),
                                           Pair(kPairCaretNewline), Own(&Lexer::SubstitutionChar)};
  static constexpr Rule kIfdefName[] = {Continuation(false), Own(&Lexer::IfdefName)};
  static constexpr Rule kMacroValue[] = {EndOfFileRule(To(kModeLineStart)), Pair(kPairMacroDollarDollar), MacroRef(),
                                         Continuation(true), Pair(kPairBackslashHash), Char('\\', Mbsl),
                                         Pair(kPairCaretHash), Pair(kPairCaretNewline),
                                         Own(&Lexer::ValueCaretBackslash, '^'), Own(&Lexer::ValueDotOrBang),
                                         NewLineBang(Push(kModeDirective)), CommentRule(),
                                         NewLineRule(To(kModeLineStart)), Own(&Lexer::ValueText)};
  static constexpr Rule kExpression[] = {EndOfFileRule(), Own(&Lexer::ExpressionWord),
                                         Char('"', StrBeg, Push(kModeString)), Char('[', Lbkt, Push(kModeBrackets)),
                                         MacroRef(), BlanksRule(Invalid), Continuation(false), CommentRule(),
                                         NewLineRule(kPop), Own(&Lexer::ExpressionText)};
  static constexpr Rule kBrackets[] = {Char(']', Rbkt, kPop), MacroRef(), Own(&Lexer::BracketText)};
  static constexpr Rule kString[] = {Char('"', StrEnd, kPop), BlanksRule(White), MacroRef(),
                                     Own(&Lexer::StringText)};
  static constexpr Rule kText[] = {EndOfFileRule(), MacroRef(), Continuation(false), CommentRule(), NewLineRule(kPop),
                                   Own(&Lexer::DirectiveText)};
  static constexpr Rule kDotDirective[] = {Own(&Lexer::DotColon)};
  static constexpr Rule kDotArguments[] = {EndOfFileRule(), Char('.', Dot), Own(&Lexer::DotArgument),
                                           BlanksRule(White), MacroRef(), NewLineRule(To(kModeLineStart)),
                                           InvalidToken()};
  static constexpr Rule kBracePath[] = {Own(&Lexer::BraceClose, '}'), MacroRef(), Own(&Lexer::BracePathText)};
  static constexpr Rule kRule[] = {EndOfFileRule(), Char('.', Dot), Own(&Lexer::RuleExtension),
                                   Char('{', Lbrace, Push(kModeBracePath)), Own(&Lexer::RuleColon, ':'), MacroRef(),
                                   NewLineRule(To(kModeLineStart)), InvalidToken()};
  static constexpr Rule kCommand[] = {EndOfFileRule(To(kModeLineStart)), Own(&Lexer::InlineStart, '<'),
                                      Pair(kPairDollarDollar), MacroRef(), Pair(kPairCaretHash), Pair(kPairCaretNewline),
                                      Continuation(false), BlanksRule(CmdWhite), CommentRule(),
                                      NewLineBang(Push(kModeDirective)), NewLineRule(To(kModeLineStart)),
                                      Own(&Lexer::CommandChar)};
  static constexpr Rule kInline[] = {EndOfFileRule(), Own(&Lexer::InlineStop, '<'), Pair(kPairDollarDollar), MacroRef(),
                                     Pair(kPairCaretLess), Pair(kPairCaretNewline), NewLineBang(Push(kModeDirective)),
                                     NewLineRule(kStay), Own(&Lexer::InlineText)};
  static constexpr Rule kTargets[] = {EndOfFileRule(To(kModeLineStart)), Own(&Lexer::TargetColon, ':'),
                                      Own(&Lexer::TargetDrive), Own(&Lexer::TargetDotPath, '.'), Char('.', Dot),
                                      Char('{', Lbrace, Push(kModeBracePath)), MacroRef(), BlanksRule(White),
                                      Continuation(false), CommentRule(), NewLineRule(To(kModeLineStart)),
                                      Name(kTargetChars, TargA), InvalidToken()};
  static constexpr Rule kDependents[] = {Own(&Lexer::PlainDependent), EndOfFileRule(To(kModeLineStart)),
                                         Own(&Lexer::DependentBlanks), Own(&Lexer::QuotedDependent, '"'),
                                         Char('{', Lbrace, Push(kModeBracePath)), MacroRef(),
                                         Char('!', Bang, Push(kModeDirective)), Continuation(true), CommentRule(),
                                         NewLineRule(To(kModeLineStart)), Name(kDependentChars, Dep), InvalidToken()};

  // By mode number.
  static constexpr Mode kModes[Lexer::kMaxMode + 1] = {
      Of(kLineStart),    Of(kDirective),   Of(kSkipping),      Of(kSkippedDirective), Of(kUnused),
      Of(kDollar),       Of(kDollarInParens), Of(kSubstitution), Of(kIfdefName),      Of(kMacroValue),
      Of(kExpression),   Of(kBrackets),    Of(kString),        Of(kText),             Of(kDotDirective),
      Of(kDotArguments), Of(kBracePath),   Of(kRule),          Of(kCommand),          Of(kInline),
      Of(kTargets),      Of(kDependents),
  };

  static LexStep Apply(Lexer& lexer, const Rule& rule, Token& token, int c) {
    switch (rule.pattern) {
      case Pattern::kEndOfFile:
        if (c != kEof) return LexStep::kNext;
        token.kind = EndOfFile;
        break;
      case Pattern::kEndOfFileOrReturn:
        if (c != kEof) return LexStep::kNext;
        Change(lexer, rule.change);
        token.kind = lexer.ReturnFromInclude() ? NewLine : EndOfFile;
        return LexStep::kDeliver;
      case Pattern::kChar:
        if (c != rule.c) return LexStep::kNext;
        lexer.TakeOne(token);
        token.kind = rule.kind;
        break;
      case Pattern::kPair:
        return lexer.TakePair(token, c, *rule.pair) ? LexStep::kDeliver : LexStep::kNext;
      case Pattern::kMacroRef:
        return c == '$' && lexer.TakeMacroRef(token) ? LexStep::kDeliver : LexStep::kNext;
      case Pattern::kContinuation:
        return c == '\\' && lexer.TakeContinuation(token, rule.drop) ? LexStep::kDrop : LexStep::kNext;
      case Pattern::kComment:
        return c == '#' && lexer.TakeComment(token) ? LexStep::kDrop : LexStep::kNext;
      case Pattern::kBlanks:
        if (!Lexer::IsBlankChar(c)) return LexStep::kNext;
        lexer.Take(token, lexer.Blanks(0));
        if (rule.kind == Invalid) return LexStep::kDrop;
        token.kind = rule.kind;
        break;
      case Pattern::kNewLineBang:
        if (c != '\n' || lexer.Peek(1) != '!') return LexStep::kNext;
        lexer.Take(token, 2 + lexer.Blanks(2));
        token.kind = Bang;
        break;
      case Pattern::kNewLine:
        if (c != '\n') return LexStep::kNext;
        lexer.TakeOne(token);
        token.kind = NewLine;
        break;
      case Pattern::kName: {
        size_t i = lexer.Run(0, InClass{rule.chars}, true);
        if (i == 0) return LexStep::kNext;
        lexer.Take(token, i);
        token.kind = rule.kind;
        break;
      }
      case Pattern::kInvalid:
        lexer.TakeOne(token);
        lexer.LexicalError("invalid token", token.text);
        return LexStep::kDeliver;
      case Pattern::kOwn:
        return (lexer.*rule.own)(token, c);
    }
    Change(lexer, rule.change);
    return LexStep::kDeliver;
  }

  static void Change(Lexer& lexer, ModeChange change) {
    switch (change.act) {
      case ModeChange::kStay: break;
      case ModeChange::kPush: lexer.PushMode(change.mode); break;
      case ModeChange::kPop: lexer.PopMode(); break;
      case ModeChange::kSet: lexer.SetMode(change.mode); break;
    }
  }
};

void Lexer::NextToken(Token& token) {
  token.kind = Invalid;
  if (failed_) {
    token.text.clear();
    return;
  }
  for (;;) {
    token.text.clear();
    LexStep step = LexStep::kNext;
    if (mode_ < 0 || mode_ > kMaxMode) {
      LexicalError("invalid token", "");
      break;
    }
    const LexerModes::Mode& mode = LexerModes::kModes[mode_];
    int c = Peek(0);
    for (const LexerModes::Rule* rule = mode.begin; rule != mode.end; ++rule) {
      if (rule->first != kAnyFirst && rule->first != c) continue;
      step = LexerModes::Apply(*this, *rule, token, c);
      if (step != LexStep::kNext) break;
    }
    if (step == LexStep::kNext) LexicalError("invalid token", token.text);
    if (step == LexStep::kDeliver || failed_) break;
  }
  if (failed_) {
    token.kind = Invalid;
    return;
  }
  Locate();
}

void Lexer::Relocate() {
  int line = Line();
  SetMakefileLocation(*name_, line);
  locationName_ = name_;
  locationLine_ = line;
  locationChanges_ = MakefileLocationChanges();
}

// --- shared pieces -------------------------------------------------------------------------------

// "$(" and "$" in the modes that take macro references.
bool Lexer::TakeMacroRef(Token& token) {
  if (Peek(1) == '(') {
    Take(token, 2);
    token.kind = Mmac2;
    PushMode(kModeDollarInParens);
  } else {
    TakeOne(token);
    token.kind = Mmac1;
    PushMode(kModeDollar);
  }
  return true;
}

// Backslash and line end: both newlines go, and in some modes the next line's leading blanks.
bool Lexer::TakeContinuation(Token& token, bool dropBlanks) {
  if (Peek(1) != '\n') return false;
  size_t count = 2;
  if (Peek(2) == '\n') ++count;
  if (dropBlanks) count += Blanks(count);
  Take(token, count);
  token.kind = Continue;
  return true;
}

bool Lexer::TakeComment(Token& token) {
  Take(token, Run(0, [](int c) { return c != '\n' && c != kEof; }));
  token.kind = Comment;
  return true;
}

// A run of `kind` from here, of at least one character; a lexical error when there is none.
template <class Accept>
LexStep Lexer::TakeRun(Token& token, int c, int kind, Accept accept, bool stopAtContinuation) {
  size_t i = Run(0, accept, stopAtContinuation);
  if (i == 0) {
    if (c != kEof) TakeOne(token);
    LexicalError("invalid token", token.text);
    return LexStep::kDeliver;
  }
  Take(token, i);
  token.kind = kind;
  return LexStep::kDeliver;
}

LexStep Lexer::NoMode(Token&, int) {
  LexicalError("invalid token", "");
  return LexStep::kDeliver;
}

// --- mode 0: line start --------------------------------------------------------------------------

LexStep Lexer::LineStart(Token& token, int c0) {
  if (c0 != '\n') {
    LexicalError("invalid token", std::string(1, static_cast<char>(c0)));
    return LexStep::kDeliver;
  }
  int c1 = Peek(1);
  if (c1 == '\n' || c1 == kEof) {
    TakeOne(token);
    token.kind = NewLine;
    return LexStep::kDeliver;
  }
  if (IsSpaceTab(c1)) {
    size_t blanks = Blanks(1);
    if (Peek(1 + blanks) == '\n') {
      Take(token, 2 + blanks);
      token.kind = NewLine;
      token.text = "\n";
      InjectNewlines(1);
      return LexStep::kDeliver;
    }
    if (size_t word = MatchWord(1 + blanks, "!error ")) {
      Take(token, 1 + blanks + word);
      token.kind = Error2;
      PushMode(kModeText);  // the text mode pops at the line end
      return LexStep::kDeliver;
    }
    Drop(1);
    Take(token, blanks);
    token.kind = Command;
    SetMode(kModeCommand);
    return LexStep::kDeliver;
  }
  if (c1 == '!') {
    Take(token, 2 + Blanks(2));
    token.kind = Bang;
    PushMode(kModeDirective);
    return LexStep::kDeliver;
  }
  if (c1 == '#') {
    // The whole comment goes; the line end after it is then read as a line of its own.
    Drop(1);
    CommentToLineEnd(token);
    return LexStep::kDrop;
  }
  if (c1 == '{') {
    Take(token, 2);
    token.kind = Lbrace;
    SetMode(kModeBracePath);
    return LexStep::kDeliver;
  }
  if (c1 == '.' && Peek(2) != '\\') {
    static const struct {
      const char* word;
      int kind;
    } kDotWords[] = {{"longcommandline", LongCmdLine}, {"suffixes", Suffixes}, {"precious", Precious},
                     {"ignore", Ignore}, {"silent", Silent}};
    for (const auto& row : kDotWords) {
      if (size_t word = MatchWord(2, row.word)) {
        Take(token, 2 + word);
        token.kind = row.kind;
        SetMode(kModeDotDirective);
        return LexStep::kDeliver;
      }
    }
    if (Peek(2) != '\n' && Peek(2) != kEof) {
      Take(token, 3);
      token.kind = Rule;
      SetMode(kModeRule);
      return LexStep::kDeliver;
    }
  }
  if (size_t word = MatchWord(1, "include ")) {
    int next = Peek(1 + word);
    if (next != '=' && next != ':' && next != '\n') {
      size_t i = 1 + word;
      while (Peek(i) != '\n' && Peek(i) != kEof) ++i;
      Take(token, i);
      token.kind = Include2;
      if (IncludeActive(token.text)) SetMode(kModeLineStart);
      return LexStep::kDeliver;
    }
  }
  // A macro definition: a name, optional blanks, "=".
  if (IsSym(c1) || c1 == '$' || c1 == '(' || c1 == ')') {
    size_t i = Run(1, [](int c) { return IsSym(c) || c == '$' || c == '(' || c == ')'; });
    size_t end = i + Blanks(i);
    if (Peek(end) == '=') {
      Take(token, end + 1);
      token.kind = MacroName;
      SetMode(kModeMacroValue);
      return LexStep::kDeliver;
    }
  }
  // Target names.
  if (c1 == '"') {
    size_t i = 2;
    bool blank = false;
    while (Peek(i) != '"' && Peek(i) != '\n' && Peek(i) != kEof) {
      if (IsSpaceTab(Peek(i))) blank = true;
      ++i;
    }
    if (blank && Peek(i) == '"') {
      Take(token, i);
      token.kind = Targ0;
      SetMode(kModeTargets);
      return LexStep::kDeliver;
    }
    if (Peek(i) == '"') {
      Take(token, i + 1);
      token.kind = Targ1;
      SetMode(kModeTargets);
      return LexStep::kDeliver;
    }
  }
  int kind = Invalid;
  size_t from = 0;
  if (IsAlpha(c1) && Peek(2) == ':' && IsTargetChar(Peek(3))) {
    kind = Targ3, from = 3;
  } else if (c1 == '.' && Peek(2) == '\\') {
    kind = Targ2, from = 3;
  } else if (IsTargetChar(c1) || c1 == '$') {
    // A name may also begin with a macro reference ("$(T): x"); mode 20 reads any later ones.
    kind = Targ1, from = 2;
  }
  if (kind != Invalid) {
    Take(token, Run(from, IsTargetChar));
    token.kind = kind;
    SetMode(kModeTargets);
    return LexStep::kDeliver;
  }
  Take(token, 2);
  LexicalError("invalid token", token.text);
  return LexStep::kDeliver;
}

// --- modes 1 and 3: directive keywords -----------------------------------------------------------

LexStep Lexer::Directive(Token& token, bool skipping) {
  // Mode change after the keyword: 10 or 8 switch, -1 pops, 13 switches, 0 marks an include.
  static const struct {
    const char* word;
    int kind;
    int mode;
    bool conditional;
  } kWords[] = {
      {"if ", If, 10, true},           {"ifdef ", IfDef, 8, true},         {"ifndef ", IfNDef, 8, true},
      {"else", Else, -1, true},        {"else if ", Else_If, 10, true},    {"elseif ", ElseIf, 10, true},
      {"elif ", ElIf, 10, true},       {"else ifdef ", Else_IfDef, 8, true}, {"elseifdef ", ElseIfDef, 8, true},
      {"elifdef ", ElIfDef, 8, true},  {"else ifndef ", Else_IfNDef, 8, true},
      {"elseifndef ", ElseIfNDef, 8, true}, {"elifndef ", ElIfNDef, 8, true},
      {"endif", EndIf, -1, true},      {"undef ", UnDef, 8, false},        {"error ", Error, 13, false},
      {"message", Message, 13, false}, {"cmdswitches ", CmdSwitches, 13, false},
      {"include ", Include1, 0, false},
  };
  size_t best = 0;
  int chosen = -1;
  for (int row = 0; row < static_cast<int>(sizeof kWords / sizeof kWords[0]); ++row) {
    if (skipping && !kWords[row].conditional) continue;
    size_t length = MatchWord(0, kWords[row].word);
    if (length > best) {
      best = length;
      chosen = row;
    }
  }
  if (chosen < 0) {
    if (!skipping && Peek(0) == '#') {
      CommentToLineEnd(token);
      PopMode();
      return LexStep::kDrop;
    }
    TakeOne(token);
    if (skipping) {
      token.kind = BangDud;
      SetMode(kModeSkipping);
      return LexStep::kDeliver;
    }
    LexicalError("invalid token", token.text);
    return LexStep::kDeliver;
  }
  const auto& row = kWords[chosen];
  token.kind = row.kind;
  if (row.mode == 0) {
    size_t i = best;
    while (Peek(i) != '\n' && Peek(i) != kEof) ++i;
    Take(token, i);
    if (IncludeActive(token.text)) PopMode();
    return LexStep::kDeliver;
  }
  Take(token, best + Blanks(best));
  if (row.mode < 0) {
    PopMode();
  } else {
    SetMode(row.mode);
  }
  return LexStep::kDeliver;
}

LexStep Lexer::DirectiveWord(Token& token, int) { return Directive(token, false); }
LexStep Lexer::SkippedDirectiveWord(Token& token, int) { return Directive(token, true); }

// --- mode 2: an inactive region ------------------------------------------------------------------

LexStep Lexer::SkippedText(Token& token, int c) {
  if (c == '\n' || c == '!') {
    TakeOne(token);
    token.kind = FC_Space;
    return LexStep::kDeliver;
  }
  Take(token, Run(0, [](int c) { return c != '\n' && c != '!' && c != kEof; }));
  token.kind = FC_NotSpace;
  return LexStep::kDeliver;
}

// --- modes 5 to 8: macro references and names ----------------------------------------------------

LexStep Lexer::DollarName(Token& token, int c) { return Dollar(token, c, false); }
LexStep Lexer::DollarNameInParens(Token& token, int c) { return Dollar(token, c, true); }

LexStep Lexer::Dollar(Token& token, int c, bool inParens) {
  if (c == '$' && Peek(1) == '@') {
    Take(token, 2);
    token.kind = M_Spc2;
  } else if (c == '*' && Peek(1) == '*') {
    Take(token, 2);
    token.kind = M_Spc3;
  } else if (c == '@' || c == '*' || c == '?' || c == '<') {
    TakeOne(token);
    token.kind = c == '@' ? M_Spc1 : c == '*' ? M_Spc4 : c == '?' ? M_Spc5 : M_Spc6;
  } else if (inParens && std::strchr("BbDdFfRr", c) && c > 0) {
    TakeOne(token);
    token.kind = Mmod;
  } else if (IsSym(c)) {
    TakeOne(token);
    token.kind = Msym;
  } else if (inParens && c == ':') {
    TakeOne(token);
    token.kind = Msub;
    SetMode(kModeSubstitution);
    return LexStep::kDeliver;
  } else if (inParens && c == ')') {
    TakeOne(token);
    token.kind = Mrpar;
    PopMode();
    return LexStep::kDeliver;
  } else {
    if (c != kEof) TakeOne(token);
    LexicalError("invalid token", token.text);
    return LexStep::kDeliver;
  }
  if (!inParens) PopMode();
  return LexStep::kDeliver;
}

LexStep Lexer::SubstitutionChar(Token& token, int c) {
  if (c == '\n') {
    Take(token, Peek(1) == '\n' ? 2 : 1);
    token.kind = NewLine;
  } else {
    TakeOne(token);
    token.kind = Mschr;
  }
  return LexStep::kDeliver;
}

LexStep Lexer::IfdefName(Token& token, int c) {
  LexStep step = TakeRun(token, c, Msym, [](int d) { return IsSym(d) || IsSpaceTab(d); });
  if (!failed_) PopMode();
  return step;
}

// --- mode 9: a macro value -----------------------------------------------------------------------

LexStep Lexer::ValueCaretBackslash(Token& token, int c) {
  if (c != '^' || Peek(1) != '\\' || Peek(2) != '\n') return LexStep::kNext;
  Take(token, 3);
  token.kind = Mbsl3;
  InjectNewlines(2);
  return LexStep::kDeliver;
}

LexStep Lexer::ValueDotOrBang(Token& token, int c) {
  if (c != '.' && c != '!') return LexStep::kNext;
  TakeOne(token);
  token.kind = c == '.' ? Mdot : Mexclm;
  return LexStep::kDeliver;
}

LexStep Lexer::ValueText(Token& token, int) {
  size_t i = 0;
  for (;;) {
    i = Run(i, [](int d) {
      return d != kEof && d != '\n' && d != '$' && d != '\\' && d != '.' && d != '!' && d != '#' && d != '^';
    });
    if (Peek(i) != '^') break;
    // The escapes read above end the run: "^#", "^" before a line end and "^\\" before one. Any
    // other "^" is an ordinary character of the value, a backslash after it included, so that the
    // run always takes at least one character.
    int next = Peek(i + 1);
    if (next == '#' || next == '\n' || (next == '\\' && Peek(i + 2) == '\n')) break;
    ++i;
  }
  Take(token, i);
  token.kind = Mstr;
  return LexStep::kDeliver;
}

// --- modes 10 to 13: directive expressions and texts ---------------------------------------------

LexStep Lexer::ExpressionWord(Token& token, int c) {
  static const struct {
    const char* text;
    int kind;
  } kOperators[] = {{"==", Equ}, {"!=", Neq}, {"&&", And}, {"||", Or}, {"<<", Lsh}, {">>", Rsh},
                    {"<=", Leq}, {">=", Geq}, {"<", Lt},   {">", Gt},  {"+", Add},  {"-", Sub},
                    {"*", Mul},  {"/", Div},  {"!", Not},  {"&", AndB}, {"|", OrB}, {"^", XorB},
                    {"~", Comp}, {"(", Lpar}, {")", Rpar}};
  for (const auto& row : kOperators) {
    size_t length = std::strlen(row.text);
    bool match = true;
    for (size_t i = 0; i < length && match; ++i) match = Peek(i) == row.text[i];
    if (match) {
      Take(token, length);
      token.kind = row.kind;
      return LexStep::kDeliver;
    }
  }
  if (c == '0' && (Peek(1) == 'x' || Peek(1) == 'X') && std::isxdigit(Peek(2))) {
    size_t i = 2;
    while (std::isxdigit(Peek(i))) ++i;
    Take(token, i);
    token.kind = Hnum;
    return LexStep::kDeliver;
  }
  if (IsDigit(c)) {
    size_t i = 1;
    if (c == '0') {
      while (Peek(i) >= '0' && Peek(i) <= '7') ++i;
      token.kind = Onum;
    } else {
      while (IsDigit(Peek(i))) ++i;
      token.kind = Inum;
    }
    Take(token, i);
    return LexStep::kDeliver;
  }
  for (auto [word, kind] : {std::pair<const char*, int>{"defined(", Defined}, {"exist(", Exist}}) {
    if (size_t length = MatchWord(0, word)) {
      // The closing ")" is the one that balances the opening one, so that a macro reference
      // inside ("EXIST($(DIR)\\x)") stays part of the text.
      size_t i = length;
      int depth = 0;
      for (; Peek(i) != '\n' && Peek(i) != kEof; ++i) {
        if (Peek(i) == '(') ++depth;
        if (Peek(i) == ')' && depth-- == 0) break;
      }
      if (Peek(i) == ')') {
        Drop(length);
        Take(token, i - length + 1);
        token.kind = kind;
        return LexStep::kDeliver;
      }
    }
  }
  return LexStep::kNext;
}

LexStep Lexer::ExpressionText(Token& token, int) {
  size_t i = Run(0, [](int c) { return IsSym(c) || c == '.'; });
  Take(token, i ? i : 1);
  token.kind = Text;
  return LexStep::kDeliver;
}

LexStep Lexer::BracketText(Token& token, int c) {
  return TakeRun(token, c, Ctxt, [](int d) { return d != ']' && d != '$' && d != '\n' && d != kEof; });
}

LexStep Lexer::StringText(Token& token, int c) {
  return TakeRun(token, c, Literal,
                 [](int d) { return d != '"' && d != '$' && !IsSpaceTab(d) && d != '\n' && d != kEof; });
}

LexStep Lexer::DirectiveText(Token& token, int) {
  Take(token, Run(0, [](int d) { return d != kEof && d != '\n' && d != '$' && d != '#'; }, true));
  token.kind = Text;
  return LexStep::kDeliver;
}

// --- modes 14 to 17: dot directives and inference rules ------------------------------------------

LexStep Lexer::DotColon(Token& token, int) {
  size_t blanks = Blanks(0);
  if (Peek(blanks) != ':') {
    Take(token, blanks + 1);
    LexicalError("invalid token", token.text);
    return LexStep::kDeliver;
  }
  Take(token, blanks + 1 + Blanks(blanks + 1));
  token.kind = Semi;
  SetMode(kModeDotArguments);
  return LexStep::kDeliver;
}

LexStep Lexer::DotArgument(Token& token, int c) {
  if (!IsSym(c)) return LexStep::kNext;
  Take(token, Run(0, IsSym));
  token.kind = Arg;
  return LexStep::kDeliver;
}

LexStep Lexer::BraceClose(Token& token, int c) {
  if (c != '}') return LexStep::kNext;
  if (Peek(1) == '.') {
    Take(token, 2);
    token.kind = Rbrace2;
    SetMode(kModeRule);
    return LexStep::kDeliver;
  }
  if (IsTargetChar(Peek(1))) {
    Drop(1);
    TakeOne(token);
    token.kind = Rbrace1;
    PopMode();
    return LexStep::kDeliver;
  }
  return LexStep::kNext;
}

LexStep Lexer::BracePathText(Token& token, int c) {
  return TakeRun(token, c, Spath,
                 [](int d) { return IsSym(d) || d == ':' || d == ';' || d == '\\' || d == '.' || d == '-'; });
}

LexStep Lexer::RuleExtension(Token& token, int c) {
  if (!IsSym(c) && c != '@') return LexStep::kNext;
  Take(token, Run(0, [](int d) { return IsSym(d) || d == '@'; }));
  token.kind = ExtChar;
  return LexStep::kDeliver;
}

LexStep Lexer::RuleColon(Token& token, int c) {
  if (c != ':') return LexStep::kNext;
  Take(token, 1 + Blanks(1));
  token.kind = Colon;
  return LexStep::kDeliver;
}

// --- modes 18 and 19: commands and inline files --------------------------------------------------

LexStep Lexer::InlineStart(Token& token, int c) {
  if (c != '<' || Peek(1) != '<') return LexStep::kNext;
  Take(token, 2 + Blanks(2));
  token.kind = InStart;
  PushMode(kModeInline);
  return LexStep::kDeliver;
}

LexStep Lexer::CommandChar(Token& token, int) {
  TakeOne(token);
  token.kind = CmdTxt;
  return LexStep::kDeliver;
}

LexStep Lexer::InlineStop(Token& token, int c) {
  if (c != '<' || Peek(1) != '<') return LexStep::kNext;
  Take(token, 2);
  token.kind = InStop;
  PopMode();
  return LexStep::kDeliver;
}

LexStep Lexer::InlineText(Token& token, int) {
  size_t i = 0;
  for (;;) {
    int d = Peek(i);
    if (d == kEof || d == '\n' || d == '$' || (d == '<' && Peek(i + 1) == '<') || d == '^') break;
    ++i;
  }
  Take(token, i ? i : 1);
  token.kind = InTxt;
  return LexStep::kDeliver;
}

// --- modes 20 and 21: dependency lines -----------------------------------------------------------

LexStep Lexer::TargetColon(Token& token, int c) {
  if (c != ':') return LexStep::kNext;
  if (Peek(1) == ':') {
    Take(token, 2 + Blanks(2));
    token.kind = Colon2;
  } else {
    Take(token, 1 + Blanks(1));
    token.kind = Colon;
  }
  SetMode(kModeDependents);
  return LexStep::kDeliver;
}

LexStep Lexer::TargetDrive(Token& token, int c) {
  if (!IsAlpha(c) || Peek(1) != ':' || !IsTargetChar(Peek(2))) return LexStep::kNext;
  Take(token, Run(2, IsTargetChar));
  token.kind = TargC;
  return LexStep::kDeliver;
}

LexStep Lexer::TargetDotPath(Token& token, int c) {
  if (c != '.' || Peek(1) != '\\') return LexStep::kNext;
  Take(token, Run(2, IsTargetChar));
  token.kind = TargB;
  return LexStep::kDeliver;
}

// The common case first: none of the other patterns but the last takes a dependent's character
// other than a backslash.
LexStep Lexer::PlainDependent(Token& token, int c) {
  if (!IsDependentChar(c) || c == '\\') return LexStep::kNext;
  Take(token, Run(0, IsDependentChar, true));
  token.kind = Dep;
  return LexStep::kDeliver;
}

LexStep Lexer::DependentBlanks(Token& token, int c) {
  if (!IsSpaceTab(c)) return LexStep::kNext;
  size_t blanks = Blanks(0);
  if (Peek(blanks) == ';') {
    Take(token, blanks + 1);
    token.kind = Semi;
    SetMode(kModeCommand);
    return LexStep::kDeliver;
  }
  Take(token, blanks);
  token.kind = White;
  return LexStep::kDeliver;
}

LexStep Lexer::QuotedDependent(Token& token, int c) {
  if (c != '"') return LexStep::kNext;
  size_t i = 1;
  while (Peek(i) != '"' && Peek(i) != '\t' && Peek(i) != '\n' && Peek(i) != kEof) ++i;
  if (Peek(i) != '"') return LexStep::kNext;
  Take(token, i + 1);
  token.kind = Dep2;
  return LexStep::kDeliver;
}

// --- the shortcuts for runs of ordinary tokens ---------------------------------------------------

size_t Lexer::TakeCommandText(std::string& out) {
  // Nothing is read after an error, not even by the shortcuts.
  if (!fastPaths_ || failed_) return 0;
  if (mode_ != kModeCommand) return 0;
  // Any other character than these is a CmdTxt token by itself in ModeCommand: its other
  // alternatives all begin with one of them.
  auto plain = [](int c) {
    return c > ' ' && c != '<' && c != '$' && c != '^' && c != '\\' && c != '#' && c != 127;
  };
  size_t count = Run(0, plain);
  if (count == 0) return 0;
  // One character each, the tokens are never cut at the length limit; the run is taken in pieces
  // within it.
  Token run;
  for (size_t left = count; left > 0;) {
    size_t piece = left < kMaxTokenText ? left : kMaxTokenText;
    run.text.clear();
    Take(run, piece);
    out += run.text;
    left -= piece;
  }
  Locate();
  return count;
}

bool Lexer::TakePlainDependent(std::string& out) {
  if (!fastPaths_ || failed_) return false;
  if (mode_ != kModeDependents) return false;
  // As the first test of ModeDependents, which then delivers the run as one Dep token.
  if (lookahead_.empty() && position_ < directLimit_) {
    // Read in place: the line's own characters up to its end, where the scan stops by itself.
    const char* text = data_.data();
    const char* begin = text + position_;
    const char* p = begin;
    while (kDependentChars.member[static_cast<unsigned char>(*p)]) {
      if (*p == '\\' && (p[1] == '\n' || static_cast<size_t>(p + 1 - text) == data_.size())) break;
      ++p;
    }
    size_t count = static_cast<size_t>(p - begin);
    if (count > 0 && *begin != '\\' && count <= kMaxTokenText && (*p == ' ' || *p == '\t' || *p == '\n')) {
      out.append(begin, count);
      position_ += count;
      Locate();
      return true;
    }
  }
  int c = Peek(0);
  if (!IsDependentChar(c) || c == '\\') return false;
  size_t count = Run(0, IsDependentChar, true);
  int after = Peek(count);
  if (after != ' ' && after != '\t' && after != '\n') return false;
  Token dependent;
  Take(dependent, count);
  out += dependent.text;
  Locate();
  return true;
}

bool Lexer::TakeWhite() {
  if (!fastPaths_ || failed_) return false;
  if (mode_ != kModeDependents) return false;
  if (lookahead_.empty() && position_ < directLimit_) {
    // Read in place, as the dependents before them are.
    const char* begin = data_.data() + position_;
    const char* p = begin;
    while (IsSpaceTab(*p)) ++p;
    if (p == begin) return false;
    if (*p == ';') return false;
    position_ += static_cast<size_t>(p - begin);
    Locate();
    return true;
  }
  if (!IsSpaceTab(Peek(0))) return false;
  // As ModeDependents: blanks before ";" are part of a Semi token instead.
  size_t blanks = Blanks(0);
  if (Peek(blanks) == ';') return false;
  Drop(blanks);
  Locate();
  return true;
}

bool Lexer::TakeCommandLine(std::string& out) {
  if (!fastPaths_ || failed_) return false;
  if (mode_ != kModeLineStart) return false;
  HoldLineStart();
  if (Peek(0) != '\n' || !IsSpaceTab(Peek(1))) return false;
  // Mode 0 holds the repeated line end; the line itself is read in place up to its end.
  if (lookahead_.size() != 1 || lookahead_.front() != '\n' || startOfFile_ || repeatNewline_ ||
      modeStack_.size() >= kModeStackSize || position_ >= directLimit_ || directLimit_ > data_.size())
    return false;
  const char* text = data_.data();
  const char* p = text + position_;
  const char* lineEnd = text + directLimit_ - 1;
  if (*lineEnd != '\n' || static_cast<size_t>(lineEnd - p) >= kMaxTokenText) return false;
  if (!IsSpaceTab(*p)) return false;
  while (IsSpaceTab(*p)) ++p;
  // A blank line, or "!error" after the blanks, reads otherwise in mode 0.
  if (p == lineEnd || *p == '!') return false;
  const char* command = p;
  for (; p < lineEnd; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (kPlainCommandChars.member[c]) continue;
    if (IsSpaceTab(c)) continue;
    if (c <= ' ' || c >= 127 || c == '^' || c == '\\' || c == '#') return false;
    if (c == '<' && p[1] == '<') return false;
    if (c == '$') {
      unsigned char d = static_cast<unsigned char>(p[1]);
      if (d == '*' && p[2] == '*') {
        p += 2;
      } else if (d == '$' || d == '@' || d == '*' || d == '?' || d == '<' || IsSym(d)) {
        ++p;
      } else {
        return false;
      }
    }
  }
  // The line after must not begin with a directive, which would end the command as a Bang token.
  if (static_cast<size_t>(lineEnd + 1 - text) < data_.size() && lineEnd[1] == '!') return false;
  out.append(command, static_cast<size_t>(lineEnd - command));
  lookahead_.pop_front();
  position_ = static_cast<size_t>(lineEnd - text);
  mode_ = kModeCommand;
  Locate();
  return true;
}

bool Lexer::TakeTargetPieces(std::string& out) {
  if (!fastPaths_ || failed_) return false;
  if (mode_ != kModeTargets || !lookahead_.empty() || position_ >= directLimit_) return false;
  const char* text = data_.data();
  const char* begin = text + position_;
  const char* p = begin;
  while ((*p == '.' || IsTargetChar(static_cast<unsigned char>(*p))) && *p != '\\') ++p;
  size_t count = static_cast<size_t>(p - begin);
  // A letter, a colon and a name character would read as a drive instead; the blank or line end
  // after the colon rules that out.
  if (count == 0 || count >= kMaxTokenText || *p != ':' || (p[1] != ' ' && p[1] != '\t' && p[1] != '\n')) return false;
  out.append(begin, count);
  position_ += count;
  Locate();
  return true;
}

void Lexer::HoldLineStart() {
  if (!lookahead_.empty() || !repeatNewline_ || startOfFile_ || position_ >= data_.size()) return;
  // As Peek(0) and Peek(1) would: the repetition goes to the look-ahead, and the line's own
  // characters are read in place up to its end.
  repeatNewline_ = false;
  lookahead_.push_back('\n');
  if (position_ >= directLimit_) {
    const void* end = std::memchr(data_.data() + position_, '\n', data_.size() - position_);
    directLimit_ = end ? static_cast<size_t>(static_cast<const char*>(end) - data_.data()) + 1 : data_.size();
  }
}

size_t Lexer::PlainTargetEnd() {
  if (!fastPaths_ || failed_ || mode_ != kModeLineStart) return 0;
  HoldLineStart();
  // Mode 0 holds the repeated line end; the line itself is read in place up to its end.
  if (Peek(0) != '\n' || lookahead_.size() != 1 || lookahead_.front() != '\n' || startOfFile_ || repeatNewline_)
    return 0;
  // The line was usually just looked at: its scan is not repeated.
  if (plainTargetText_ == data_.data() && plainTargetAt_ == position_) {
    Locate();
    return plainTargetColon_;
  }
  if (position_ >= directLimit_) Peek(1);
  if (lookahead_.size() != 1) return 0;
  if (position_ >= directLimit_ || directLimit_ > data_.size()) return 0;
  const char* text = data_.data();
  const char* begin = text + position_;
  const char* lineEnd = text + directLimit_ - 1;
  if (*lineEnd != '\n' || static_cast<size_t>(lineEnd - begin) >= kMaxTokenText) return 0;
  // The first character rules out every other kind of line: a directive, a comment, a command,
  // an inference rule or dot directive, a quoted name, a macro reference. Without a blank before
  // the colon the line is no include nor a macro definition, and the blank or line end after the
  // colon rules out a drive and a double colon.
  unsigned char first = static_cast<unsigned char>(*begin);
  if (!IsTargetChar(first) || first == '"' || first == '\\') return 0;
  const char* p = begin + 1;
  while (kPlainTargetChars.member[static_cast<unsigned char>(*p)]) ++p;
  if (*p != ':' || (p[1] != ' ' && p[1] != '\t' && p[1] != '\n')) return 0;
  plainTargetText_ = text;
  plainTargetAt_ = position_;
  plainTargetColon_ = static_cast<size_t>(p - text);
  // Reading the name's token would make its line the location of messages: an action since, a
  // directive's, may have named another.
  Locate();
  return plainTargetColon_;
}

bool Lexer::TakePlainTargetLine(std::string& out) {
  size_t colon = PlainTargetEnd();
  if (colon == 0) return false;
  out.append(data_.data() + position_, colon - position_);
  lookahead_.pop_front();
  size_t at = colon + 1;
  while (IsSpaceTab(data_[at])) ++at;
  position_ = at;
  mode_ = kModeDependents;
  Locate();
  return true;
}

bool Lexer::TakePlainDependents(std::vector<std::string_view>& out) {
  out.clear();
  if (!fastPaths_ || failed_ || mode_ != kModeDependents || !lookahead_.empty() || position_ >= directLimit_)
    return false;
  // As TakePlainDependent and TakeWhite read in place, tried in that order again and again; where
  // either would decline or read otherwise, the run ends and they decide.
  const char* text = data_.data();
  const char* p = text + position_;
  bool taken = false;
  for (;;) {
    const char* begin = p;
    const char* q = p;
    for (;;) {
      while (kPlainDependentChars.member[static_cast<unsigned char>(*q)]) ++q;
      // A backslash ends the dependent only before a line end or the text's end.
      if (*q != '\\' || q[1] == '\n' || static_cast<size_t>(q + 1 - text) == data_.size()) break;
      ++q;
    }
    size_t count = static_cast<size_t>(q - begin);
    if (count > 0 && *begin != '\\' && count <= kMaxTokenText && (*q == ' ' || *q == '\t' || *q == '\n')) {
      out.emplace_back(begin, count);
      p = q;
      taken = true;
      continue;
    }
    if (count > 0) break;
    while (IsSpaceTab(*q)) ++q;
    if (q == begin || *q == ';') break;
    p = q;
    taken = true;
  }
  if (!taken) return false;
  position_ = static_cast<size_t>(p - text);
  Locate();
  return true;
}

bool Lexer::TakeLineEnd(int mode) {
  if (!fastPaths_ || failed_ || mode_ != mode || (mode != kModeDependents && mode != kModeCommand)) return false;
  // Neither mode has a pattern before its NewLine that takes a line end with nothing held after
  // it: the line end is read as Get reads it, and its repetition is the next line's start.
  if (!lookahead_.empty() || startOfFile_ || repeatNewline_ || position_ >= data_.size() || data_[position_] != '\n')
    return false;
  ++position_;
  ++line_;
  repeatNewline_ = true;
  mode_ = kModeLineStart;
  Locate();
  return true;
}

}  // namespace tinker
