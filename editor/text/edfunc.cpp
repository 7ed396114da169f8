// The function finder's tokenizers and state machines, and the Goto Function command and dialog.
#include "edfunc.h"

#include <cctype>
#include <cstring>
#include <optional>

#include "dbgutil.h"
#include "edbuffer.h"
#include "ededit.h"
#include "edpane.h"
#include "linesrv.h"
#include "pf/module.h"

namespace edfunc_local {

// Names are at most this long; the rest of a longer identifier is read and dropped.
constexpr std::size_t kMaxName = 255;
// Lies outside 0..255, so a text byte read through unsigned char can't be mistaken for the end.
constexpr int kEndOfText = -1;

// Token codes.
enum eToken {
  kTokIdent = 0,
  kTokClass = 1,
  kTokComma = 3,
  kTokSemicolon = 4,
  kTokColon = 5,
  kTokHash = 6,
  kTokOpenParen = 7,
  kTokCloseParen = 8,
  kTokOpenBrace = 9,
  kTokCloseBrace = 10,
  kTokEndOfLine = 11,
  kTokEndOfText = 12,
};

// The text is filled for identifiers and the Java class keyword; punctuation leaves it empty.
struct sToken {
  int code = kTokEndOfText;
  std::string text;
  // The line (from 0) the reader stood on when the token was complete: an end of line belongs to
  // the line it leads to.
  uint32_t line = 0;
};

// The buffer's characters in order: each line's bytes, a carriage return between lines, then the
// end of the text.
class cReader {
 public:
  explicit cReader(sLineRec* first) : m_line(first) {}
  // Clearing m_line at the end makes the state final: each later call answers kEndOfText again. An
  // empty line gives just its carriage return.
  int Get() {
    if (!m_line) return kEndOfText;
    // The cast keeps bytes from 0x80 up positive; a plain signed char of 0xFF would read as
    // kEndOfText, and isalnum needs a non-negative value.
    if (m_offset < m_line->used) return static_cast<unsigned char>(m_line->text[m_offset++]);
    if (!m_line->next) {
      m_line = nullptr;
      return kEndOfText;
    }
    m_line = m_line->next;
    m_offset = 0;
    ++m_lineNumber;
    return 13;
  }
  // Answers what the next Get would, without moving. The two must agree, since the tokenizers test
  // with Peek and then take the character with Get.
  int Peek() const {
    if (!m_line) return kEndOfText;
    if (m_offset < m_line->used) return static_cast<unsigned char>(m_line->text[m_offset]);
    return m_line->next ? 13 : kEndOfText;
  }
  // Whether the next character starts its line.
  bool AtLineStart() const { return m_line && m_offset == 0; }
  uint32_t LineNumber() const { return m_lineNumber; }

 private:
  sLineRec* m_line;
  uint16_t m_offset = 0;
  uint32_t m_lineNumber = 0;
};

// The test for c >= 0 keeps kEndOfText away from isalnum. Accepting '~' lets a destructor such as
// A::~A become one identifier. Digits count too, so a number also comes out as an identifier
// token.
bool IsCppIdentChar(int c) { return c >= 0 && (std::isalnum(c) || c == '_' || c == '~'); }
bool IsJavaIdentChar(int c) { return c >= 0 && (std::isalnum(c) || c == '_'); }

// The characters an operator's name takes after "operator ".
bool IsOperatorChar(int c) {
  // strchr also finds the terminating zero of its string, so a zero byte has to be excluded
  // separately.
  return c >= 0 && (std::strchr("_-+&*/%^$|~!=<>,()[]", c) != nullptr || IsCppIdentChar(c)) && c != 0;
}

// Callers pass in.Get() as the argument, so the character is consumed even when the name is full
// and nothing is stored.
void Append(std::string* text, int c) {
  if (text->size() < kMaxName) text->push_back(static_cast<char>(c));
}

// Skips a literal up to its closing quote (a backslash takes the next character with it); false
// at the end of the text.
bool SkipLiteral(cReader& in, int quote) {
  for (;;) {
    int c = in.Get();
    if (c == kEndOfText) return false;
    if (c == '\\') {
      // The escaped character is dropped unseen, so in "a\"b" the middle quote doesn't close the
      // literal.
      if (in.Get() == kEndOfText) return false;
    } else if (c == quote) {
      return true;
    }
  }
}

// Skips a "/*" comment (its "/*" read); false at the end of the text.
bool SkipBlockComment(cReader& in) {
  int prev = 0;
  for (;;) {
    int c = in.Get();
    if (c == kEndOfText) return false;
    if (prev == '*' && c == '/') return true;
    prev = c;
  }
}

// Skips a "//" comment with the end of its line, which is not reported; false at the end of
// the text.
bool SkipLineComment(cReader& in) {
  for (;;) {
    int c = in.Get();
    if (c == kEndOfText) return false;
    if (c == 13) return true;
  }
}

// Takes the line from the reader's present position, so it has to be called after the token's last
// character was read.
sToken Make(int code, const cReader& in, std::string text = {}) {
  sToken t;
  t.code = code;
  t.text = std::move(text);
  t.line = in.LineNumber();
  return t;
}

// What both languages scan alike: the ends of the text and of a line, literals and comments
// skipped, a backslash taken with the character after it (before a line end it joins the lines),
// and the punctuation the finder looks at. True when `c` was one of those: `*token` is set when it
// makes a token and left empty when it was skipped.
bool SharedToken(cReader& in, int c, std::optional<sToken>* token) {
  // The caller has already read `c`. A true answer with an empty token tells it to fetch the next
  // character; false leaves `c` for the language's own rules.
  switch (c) {
    case kEndOfText: *token = Make(kTokEndOfText, in); return true;
    case 13: *token = Make(kTokEndOfLine, in); return true;
    case '"':
    case '\'':
      if (!SkipLiteral(in, c)) *token = Make(kTokEndOfText, in);
      return true;
    case '/':
      if (in.Peek() == '*') {
        in.Get();
        if (!SkipBlockComment(in)) *token = Make(kTokEndOfText, in);
      } else if (in.Peek() == '/') {
        in.Get();
        if (!SkipLineComment(in)) *token = Make(kTokEndOfText, in);
      }
      // A slash that opens no comment, as in a / b, also ends here and is dropped without a token.
      return true;
    case '\\':
      if (in.Get() == kEndOfText) *token = Make(kTokEndOfText, in);
      return true;
    case ',': *token = Make(kTokComma, in); return true;
    case ';': *token = Make(kTokSemicolon, in); return true;
    case '(': *token = Make(kTokOpenParen, in); return true;
    case ')': *token = Make(kTokCloseParen, in); return true;
    case '{': *token = Make(kTokOpenBrace, in); return true;
    case '}': *token = Make(kTokCloseBrace, in); return true;
    default: return false;
  }
}

sToken NextCppToken(cReader& in) {
  for (;;) {
    // Has to be asked before Get, which moves the offset past the first column.
    bool lineStart = in.AtLineStart();
    int c = in.Get();
    std::optional<sToken> shared;
    // Characters that neither this call nor the tests below accept, such as blanks, '*', '&' and
    // '=', separate tokens and are otherwise ignored.
    if (SharedToken(in, c, &shared)) {
      if (shared) return std::move(*shared);
      continue;
    }
    if (c == '#') {
      // A '#' counts as a directive in the first column; elsewhere it is dropped.
      if (lineStart) return Make(kTokHash, in);
      continue;
    }
    std::string text;
    if (c == ':') {
      if (in.Peek() != ':') return Make(kTokColon, in);
      // "::" outside an identifier starts one.
      in.Get();
      // The loop below accepts single colons as well, so A::B is one token, and a label such as
      // public: becomes the identifier "public:" without a colon token.
      text = "::";
    } else if (IsCppIdentChar(c)) {
      Append(&text, c);
    } else {
      continue;
    }
    while (IsCppIdentChar(in.Peek()) || in.Peek() == ':') Append(&text, in.Get());
    // "operator" (also qualified, as in A::operator) takes the operator after it.
    if (text == "operator" || (text.size() > 10 && text.compare(text.size() - 10, 10, "::operator") == 0)) {
      while (in.Peek() == ' ' || in.Peek() == '\t' || in.Peek() == 13) in.Get();
      // One blank stands for whatever spacing the source had, so "operator+" and "operator  +"
      // both give "operator +".
      Append(&text, ' ');
      // Tells the parenthesis of operator() from the one opening the parameters. For
      // "operator()(int a)" the first '(' is taken at 0, then ')', and the next '(' stops the loop
      // at 2, giving "operator ()".
      std::size_t collected = 0;
      while (IsOperatorChar(in.Peek())) {
        if (in.Peek() == '(' && collected > 0) break;
        Append(&text, in.Get());
        ++collected;
      }
    }
    return Make(kTokIdent, in, std::move(text));
  }
}

// Colons, '#', '~' and dots aren't identifier characters here and are dropped, so a.b yields two
// identifiers.
sToken NextJavaToken(cReader& in) {
  for (;;) {
    int c = in.Get();
    std::optional<sToken> shared;
    if (SharedToken(in, c, &shared)) {
      if (shared) return std::move(*shared);
      continue;
    }
    if (!IsJavaIdentChar(c)) continue;
    std::string text;
    Append(&text, c);
    while (IsJavaIdentChar(in.Peek())) Append(&text, in.Get());
    // The comparison ignores case, so "Class" gives the keyword token as well.
    if (text.size() == 5 && _stricmp(text.c_str(), "class") == 0) return Make(kTokClass, in, std::move(text));
    return Make(kTokIdent, in, std::move(text));
  }
}

// The qualifiers that follow a C/C++ parameter list and stay at the end of a reversed name.
std::size_t SuffixStart(const std::string& name) {
  // Strips from the right until neither qualifier fits, in whatever order they stand: "A::f const
  // volatile" shrinks from 19 to 10 to 4, the length of "A::f".
  std::size_t end = name.size();
  for (;;) {
    if (end >= 6 && name.compare(end - 6, 6, " const") == 0) end -= 6;
    else if (end >= 9 && name.compare(end - 9, 9, " volatile") == 0) end -= 9;
    else return end;
  }
}

}  // namespace edfunc_local

using namespace edfunc_local;

// Passing null gives back the reference held on a shared buffer, if there is one.
cFunctionFinder::~cFunctionFinder() { SetBuffer(nullptr); }

// Setting the same buffer again takes no second reference but still determines the kind anew, so a
// kind passed earlier is replaced when 0 is given.
void cFunctionFinder::SetBuffer(cEditBuffer* buffer, int32_t kind) {
  if (buffer != m_buffer) {
    // The decision stored when the buffer was set is used here, not the present count, so each
    // reference taken is released once.
    if (m_buffer && m_ownsReference) linesrv::ReleaseBuffer(m_buffer);
    m_buffer = buffer;
    // Buffers shared by file are reference counted; others stay their owner's.
    m_ownsReference = buffer && linesrv::ReferenceCount(buffer) > 0;
    if (m_ownsReference) linesrv::AddRefBuffer(buffer);
  }
  if (kind != 0) m_kind = kind;
  else m_kind = buffer && buffer->Options().language == kLanguageJava ? kKindJava : kKindCpp;
}

// The split points of Reverse and Unreverse are opposite so that they undo each other. "N::A::f
// const" splits at the first "::" into "A::f::N const"; Unreverse splits that at the last one and
// restores it. For Java, "a.B.f" becomes "f.a.B", whose first dot leads back.
std::string cFunctionFinder::Reverse(const std::string& name, int32_t kind) {
  if (kind == kKindJava) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return name;
    return name.substr(dot + 1) + "." + name.substr(0, dot);
  }
  std::size_t suffix = SuffixStart(name);
  std::string base = name.substr(0, suffix);
  std::size_t sep = base.find("::");
  if (sep == std::string::npos) return name;
  return base.substr(sep + 2) + "::" + base.substr(0, sep) + name.substr(suffix);
}

// Expects a name that Reverse has produced; a plain "A::f" would be turned round into "f::A"
// instead.
std::string cFunctionFinder::Unreverse(const std::string& name, int32_t kind) {
  if (kind == kKindJava) {
    std::size_t dot = name.find('.');
    if (dot == std::string::npos) return name;
    return name.substr(dot + 1) + "." + name.substr(0, dot);
  }
  std::size_t suffix = SuffixStart(name);
  std::string base = name.substr(0, suffix);
  std::size_t sep = base.rfind("::");
  if (sep == std::string::npos) return name;
  return base.substr(sep + 2) + "::" + base.substr(0, sep) + name.substr(suffix);
}

// A scan stopped by OnFunction answers 0 even if functions were reported before it stopped.
int cFunctionFinder::ListAll() {
  m_mode = 1;
  m_reported = false;
  int result = Scan();
  return result != 0 && m_reported ? 1 : 0;
}

// The wanted name is compared in the form that SetReversed chose, so with reversing on it has to
// be given as "f::A". *line stays untouched when nothing matches.
bool cFunctionFinder::Find(const std::string& wanted, bool prefix, int32_t* line) {
  if (wanted.empty()) {
    AssertionFailed(nullptr, "funcfind", __LINE__);
    return false;
  }
  m_mode = 2;
  m_wanted = wanted;
  m_prefix = prefix;
  if (Scan() != 2) return false;
  if (line) *line = m_line;
  return true;
}

// The name arrives in source order and is reversed before it is compared or reported. Name() and
// Line() are set before OnFunction runs, since an override reads them there.
int cFunctionFinder::Found(const std::string& name, uint32_t lineIndex) {
  std::string shown = m_reversed ? Reverse(name, m_kind) : name;
  if (m_mode == 2) {
    bool match = m_prefix ? shown.compare(0, m_wanted.size(), m_wanted) == 0 && shown.size() >= m_wanted.size()
                          : shown == m_wanted;
    if (!match) return 1;
    m_name = shown;
    // The reader counts lines from 0, callers from 1.
    m_line = static_cast<int32_t>(lineIndex + 1);
    return 2;
  }
  m_name = shown;
  m_line = static_cast<int32_t>(lineIndex + 1);
  m_reported = true;
  return OnFunction() ? 1 : 0;
}

// Answers 1 when the scan ran to the end, 0 when OnFunction stopped it, 2 when Find matched.
int cFunctionFinder::Scan() {
  // Without a buffer or a first line the answer is 0, which ListAll and Find both take as failure.
  if (!m_buffer || !m_buffer->Lines().First()) return 0;
  return m_kind == kKindJava ? ScanJava() : ScanCpp();
}

// States: 0 between declarations, 1 after an identifier, 3 inside the parentheses, 2 behind them,
// 4 in a skipped block, 5 and 7 in a directive, 8 in an initialiser list. For "int A::f(int x)
// const {" `last` goes from int to A::f, '(' makes it the candidate, ')' leads to state 2, const
// is appended, and '{' reports "A::f const".
int cFunctionFinder::ScanCpp() {
  cReader in(m_buffer->Lines().First());
  int state = 0;
  int depth = 0;
  uint32_t noted = 0;
  std::string last, candidate;
  for (;;) {
    sToken t = NextCppToken(in);
    if (t.code == kTokEndOfText) return 1;
    switch (state) {
      case 0:
        if (t.code == kTokIdent) {
          state = 1;
          noted = t.line;
          last = t.text;
        } else if (t.code == kTokHash) {
          state = 5;
        } else if (t.code == kTokOpenBrace) {
          // A block opened here, with no identifier before it, is skipped whole by counting
          // braces.
          state = 4;
          depth = 1;
        }
        break;
      case 1:
        if (t.code == kTokIdent || t.code == kTokEndOfLine) {
          // A line end moves the noted line along, so when '(' stands on the line after the name,
          // that later line is reported.
          noted = t.line;
          if (t.code == kTokIdent) last = t.text;
        } else if (t.code == kTokOpenParen) {
          state = 3;
          candidate = last;
          depth = 1;
        } else {
          // The brace of "class X {" or "namespace n {" ends up here and isn't counted, so
          // scanning goes on inside and member functions defined there are found under the names
          // they carry in the text.
          state = 0;
        }
        break;
      case 3:
        if (t.code == kTokOpenParen) {
          // Nested parentheses, as in a parameter void (*cb)(int), must not end the list early.
          ++depth;
        } else if (t.code == kTokCloseParen && --depth == 0) {
          state = 2;
        }
        break;
      case 2:
        if (t.code == kTokIdent && (t.text == "const" || t.text == "volatile")) {
          candidate += " " + t.text;
        } else if (t.code == kTokEndOfLine) {
        } else if (t.code == kTokColon || t.code == kTokOpenBrace) {
          // An answer other than 1 ends the whole scan: 0 from OnFunction, 2 for a match of Find.
          int r = Found(candidate, noted);
          if (r != 1) return r;
          if (t.code == kTokOpenBrace) {
            state = 4;
            depth = 1;
          } else {
            // The names and parentheses in ": m_a(1), m_b(2) {" are passed over here, so they
            // aren't taken for functions.
            state = 8;
          }
        } else {
          // Any other token drops the candidate, as the ';' after a prototype does.
          state = 0;
        }
        break;
      case 4:
        if (t.code == kTokOpenBrace) {
          ++depth;
        } else if (t.code == kTokCloseBrace && --depth == 0) {
          state = 0;
        }
        break;
      // Passes over the token after '#'. State 7 then waits for a line end; a backslash before it
      // swallows that line end in the tokenizer, so a macro continued over several lines is
      // skipped as a whole.
      case 5: state = 7; break;
      case 7:
        if (t.code == kTokEndOfLine) state = 0;
        break;
      case 8:
        if (t.code == kTokOpenBrace) {
          state = 4;
          depth = 1;
        }
        break;
      default: state = 0; break;
    }
  }
}

// Counts p open parentheses and b open braces; c is the brace depth of the class body, 0 outside
// one. In "class A { int f(int x) { g(); } }" the first '{' sets b and c to 1, f becomes the
// member, '(' leads to state 1, and the second '{' makes b 2 and reports "A.f". Its '}' brings b
// back to c, so the next member can follow.
int cFunctionFinder::ScanJava() {
  cReader in(m_buffer->Lines().First());
  int state = 0;
  int p = 0, b = 0, c = 0;
  uint32_t noted = 0;
  std::string className, member;
  auto closeParen = [&] {
    // Stays at zero for an unmatched ')'. State 3 relies on this, since it ignores '(' but still
    // passes each ')' here.
    if (p > 0) --p;
  };
  auto closeBrace = [&] {
    if (b > 0) --b;
    // Falling below the class body's depth means the class has been left, so the next class may
    // set c again.
    if (b < c) c = 0;
  };
  // Derives the state from the counters: 2 inside parentheses, 0 outside all braces, 6 directly in
  // the class body, 3 in a deeper block. The counters must be updated before it is called.
  auto rest = [&] { return p > 0 ? 2 : b < 1 ? 0 : (c == 0 || b != c) ? 3 : 6; };
  for (;;) {
    sToken t = NextJavaToken(in);
    if (t.code == kTokEndOfText) return 1;
    switch (state) {
      case 0:
        if (t.code == kTokClass) {
          state = 4;
          noted = t.line;
        } else if (t.code == kTokOpenParen) {
          ++p;
          state = 2;
        } else if (t.code == kTokCloseParen) {
          closeParen();
          state = rest();
        } else if (t.code == kTokCloseBrace) {
          closeBrace();
          state = rest();
        } else if (t.code == kTokOpenBrace) {
          ++b;
          state = 3;
        }
        break;
      case 1:
        if (t.code == kTokIdent || t.code == kTokComma || t.code == kTokEndOfLine) {
        } else if (t.code == kTokCloseParen) {
          // Stays in state 1 after the list closes, so a throws clause, its commas and line ends
          // can pass before the '{'. A ';' instead, as in an abstract method, leaves without a
          // report.
          closeParen();
        } else if (t.code == kTokOpenParen) {
          ++p;
          state = rest();
        } else if (t.code == kTokOpenBrace) {
          ++b;
          state = rest();
          int r = Found(className + "." + member, noted);
          if (r != 1) return r;
        } else if (t.code == kTokCloseBrace) {
          closeBrace();
          state = rest();
        } else {
          state = rest();
        }
        break;
      case 2:
        if (t.code == kTokOpenParen) {
          ++p;
        } else if (t.code == kTokCloseParen) {
          closeParen();
          if (p == 0) state = b < 1 ? 0 : (c == 0 || b != c) ? 3 : 6;
        } else if (t.code == kTokCloseBrace) {
          closeBrace();
          if (b == 0) state = p < 1 ? 0 : 2;
        }
        break;
      case 3:
        if (t.code == kTokOpenBrace) {
          ++b;
        } else if (t.code == kTokCloseBrace) {
          closeBrace();
          state = rest();
        } else if (t.code == kTokCloseParen) {
          closeParen();
        }
        break;
      case 4:
        if (t.code == kTokIdent) {
          // Later identifiers in state 5, such as those of "extends B", don't replace this name.
          className = t.text;
          state = 5;
        } else if (t.code == kTokEndOfLine) {
          noted = t.line;
        } else {
          if (t.code == kTokOpenParen) ++p;
          else if (t.code == kTokCloseParen) closeParen();
          else if (t.code == kTokOpenBrace) ++b;
          else if (t.code == kTokCloseBrace) closeBrace();
          state = rest();
        }
        break;
      case 5:
        if (t.code == kTokIdent || t.code == kTokEndOfLine) {
          noted = t.line;
        } else if (t.code == kTokOpenBrace) {
          ++b;
          // Keeps the depth of the class body, against which rest() tells members from the
          // contents of method bodies.
          if (c == 0) c = b;
          state = 6;
        } else {
          if (t.code == kTokOpenParen) ++p;
          else if (t.code == kTokCloseParen) closeParen();
          else if (t.code == kTokCloseBrace) closeBrace();
          state = rest();
        }
        break;
      case 6:
        if (t.code == kTokIdent) {
          // Each identifier overwrites the one before, so in "public int f(" the name next to the
          // parenthesis remains. A class nested here isn't treated as one: its '{' leads to state
          // 3, and its methods go unreported.
          member = t.text;
          noted = t.line;
        } else if (t.code == kTokOpenParen) {
          ++p;
          noted = t.line;
          state = 1;
        } else if (t.code == kTokCloseParen) {
          closeParen();
          state = rest();
        } else if (t.code == kTokCloseBrace) {
          closeBrace();
          state = rest();
        } else if (t.code == kTokOpenBrace) {
          ++b;
          state = rest();
        }
        break;
      default: state = 0; break;
    }
  }
}

// ---- the Goto Function dialog and command ----

namespace edfunc_local {

constexpr int kGotoFunctionTemplate = 20036;
constexpr int kNameCombo = 610;
constexpr int kReverseBox = 611;

// Derives from the finder so that a listing feeds its combo box directly through OnFunction.
class cGotoFunctionDialog final : public cFunctionFinder {
 public:
  cGotoFunctionDialog(cEditBuffer* buffer, std::string initial) : m_initial(std::move(initial)) { SetBuffer(buffer); }

  INT_PTR Run(HWND owner) {
    // The call is modal, so the object passed as the parameter outlives the window that keeps a
    // pointer to it.
    return DialogBoxParamA(pf::ThisModule(), MAKEINTRESOURCEA(kGotoFunctionTemplate), owner, &Proc,
                           reinterpret_cast<LPARAM>(this));
  }
  int OnFunction() override {
    LRESULT at = SendMessageA(m_combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Name().c_str()));
    // The line is attached at the index the combo box returned, which in a sorted box need not be
    // the last. Negative answers are errors and get no data.
    if (at >= 0) SendMessageA(m_combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(Line()));
    return 1;
  }

  std::string chosen;
  int32_t chosenLine = 0;
  // Stays -1 when OK was pressed without a matching entry; the exit code alone doesn't tell.
  int chosenIndex = -1;

 private:
  static INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    // Null until WM_INITDIALOG stores the pointer, as some messages arrive before that one.
    auto* self = reinterpret_cast<cGotoFunctionDialog*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
      case WM_INITDIALOG:
        SetWindowLongPtrA(dlg, DWLP_USER, lp);
        return reinterpret_cast<cGotoFunctionDialog*>(lp)->OnInit(dlg);
      case WM_COMMAND: {
        if (!self) return FALSE;
        int id = LOWORD(wp), code = HIWORD(wp);
        if (id == kReverseBox && code == BN_CLICKED) {
          self->OnReverse(dlg);
          return TRUE;
        }
        if ((id == kNameCombo && code == CBN_DBLCLK) || id == IDOK) {
          self->OnOk(dlg);
          return TRUE;
        }
        if (id == IDCANCEL) {
          EndDialog(dlg, IDCANCEL);
          return TRUE;
        }
        return FALSE;
      }
      default: return FALSE;
    }
  }

  std::string ItemText(int index) const {
    LRESULT n = SendMessageA(m_combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n < 0) return {};
    // One byte more than the text length, for the terminating zero that the combo box writes.
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    SendMessageA(m_combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::strlen(text.c_str()));
    return text;
  }

  // Adds to what the combo box holds, so a refill has to empty it first. The format is set before
  // listing because Found builds the names with it.
  void Fill() {
    SetReversed(edfunc::ReverseFormat());
    ListAll();
  }

  INT_PTR OnInit(HWND dlg) {
    m_combo = GetDlgItem(dlg, kNameCombo);
    if (!Buffer()) {
      EndDialog(dlg, IDCANCEL);
      return TRUE;
    }
    CheckDlgButton(dlg, kReverseBox, edfunc::ReverseFormat() ? BST_CHECKED : BST_UNCHECKED);
    Fill();
    if (!m_initial.empty())
      SendMessageA(m_combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(m_initial.c_str()));
    // From 0 to -1 selects the whole edit text, so typing replaces the preset name.
    SendMessageA(m_combo, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    SetFocus(m_combo);
    // FALSE tells the dialog manager that the focus was set here; TRUE would let it choose the
    // control.
    return FALSE;
  }

  void OnReverse(HWND dlg) {
    bool& reverse = edfunc::ReverseFormat();
    reverse = !reverse;
    CheckDlgButton(dlg, kReverseBox, reverse ? BST_CHECKED : BST_UNCHECKED);
    LRESULT sel = SendMessageA(m_combo, CB_GETCURSEL, 0, 0);
    // Has to be read before the list is emptied below. It is still in the old format, so it is
    // converted to the new one to find the same entry again.
    std::string remembered = sel >= 0 ? ItemText(static_cast<int>(sel)) : std::string();
    if (remembered.find("::") != std::string::npos)
      remembered = reverse ? Reverse(remembered, Kind()) : Unreverse(remembered, Kind());
    SendMessageA(m_combo, CB_RESETCONTENT, 0, 0);
    Fill();
    if (!remembered.empty())
      SendMessageA(m_combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(remembered.c_str()));
  }

  void OnOk(HWND dlg) {
    LRESULT sel = SendMessageA(m_combo, CB_GETCURSEL, 0, 0);
    // No list entry is selected when the name was typed, so the text is looked up as the beginning
    // of an entry.
    if (sel < 0) {
      int n = GetWindowTextLengthA(m_combo);
      std::string typed(static_cast<std::size_t>(n) + 1, '\0');
      GetWindowTextA(m_combo, typed.data(), n + 1);
      typed.resize(std::strlen(typed.c_str()));
      // From the second entry on, wrapping round to the first.
      sel = SendMessageA(m_combo, CB_FINDSTRING, 0, reinterpret_cast<LPARAM>(typed.c_str()));
    }
    if (sel < 0) {
      chosen.clear();
      chosenLine = 0;
      chosenIndex = -1;
    } else {
      chosen = ItemText(static_cast<int>(sel));
      // The caller gets the source order, such as A::f, whichever way the list showed it.
      if (edfunc::ReverseFormat() && chosen.find("::") != std::string::npos) chosen = Unreverse(chosen, Kind());
      chosenLine = static_cast<int32_t>(SendMessageA(m_combo, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
      chosenIndex = static_cast<int>(sel);
    }
    EndDialog(dlg, IDOK);
  }

  std::string m_initial;
  HWND m_combo = nullptr;
};

bool g_reverseFormat = true;

}  // namespace edfunc_local

namespace edfunc {

bool& ReverseFormat() { return edfunc_local::g_reverseFormat; }

// On false the outputs are left as they were, whether the dialog was cancelled or OK found no
// entry.
bool RunGotoFunctionDialog(cEditBuffer* buffer, const std::string& initial, HWND owner, std::string* chosen,
                           int32_t* line) {
  edfunc_local::cGotoFunctionDialog dialog(buffer, initial);
  if (dialog.Run(owner) != IDOK || dialog.chosenIndex < 0) return false;
  if (chosen) *chosen = dialog.chosen;
  if (line) *line = dialog.chosenLine;
  return true;
}

bool GotoFunction(cEditPane* pane, const std::string* name) {
  if (!pane || !pane->Buffer()) return false;
  int32_t line = 0;
  if (name) {
    cFunctionFinder finder;
    finder.SetBuffer(pane->Buffer());
    // The name passed in is in source order, so the format chosen in the dialog must not affect
    // this search.
    finder.SetReversed(false);
    if (name->empty() || !finder.Find(*name, true, &line)) return false;
  } else {
    // A modal dialog disables its owner, so the top-level window is given rather than the pane.
    HWND owner = pane->Window() ? GetAncestor(pane->Window(), GA_ROOT) : nullptr;
    if (!RunGotoFunctionDialog(pane->Buffer(), pane->GetWordAtCursor(), owner, nullptr, &line)) return false;
    pane->UnmarkBlock(true);
  }
  // Also keeps line - 1 below from wrapping round to a huge unsigned value.
  if (line < 1) return false;
  // Recorded before the move, while the pane's state still holds the old cursor position.
  ededit::RecordUndo(*pane->Buffer(), &pane->State(), kUndoCursorMoved);
  pane->MoveCursorTo(static_cast<uint32_t>(line - 1), 0);
  pane->State().cursorDisplayCol = 0;
  return true;
}

}  // namespace edfunc
