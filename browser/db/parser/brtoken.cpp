// The browser parser's scanner and preprocessor.
#include "brtoken.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "hashstr.h"

namespace brtoken {

// Turns source text into tokens and runs the preprocessor in the same pass. Characters come from a
// stack of inputs: the file lies at the bottom, macro results above it. Scan reads them through
// Cur and Adv, gives '#' lines to Directive, and on meeting a macro name pushes the text made by
// Expand and starts again. Directives and macros share one hashed symbol table; keywords sit in
// another of the same type. NextToken keeps scanned tokens in a buffer so that a saver can go back
// to one. SetSource has to come first, as the file input has nothing to read before it.
struct sClassTable {
  unsigned char cls[256];
  sClassTable() {
    // Class 9 is what is left over. Bytes from 0x80 up stay in it, so they are neither names nor
    // blanks and end in Scan's invalid-character branch.
    for (int i = 0; i < 256; i++) cls[i] = 9;
    cls[0] = 0;
    for (int c = 'a'; c <= 'z'; c++) cls[c] = 1;
    for (int c = 'A'; c <= 'Z'; c++) cls[c] = 1;
    cls['_'] = cls['$'] = 1;
    for (int c = '0'; c <= '9'; c++) cls[c] = 2;
    cls['#'] = 3; cls['/'] = 4;
    cls[' '] = cls['\t'] = cls['\f'] = cls['\v'] = 5;
    cls['"'] = cls['\''] = 6;
    // Byte 26 is classed with the line ends, so it also stops a directive, a // comment or a
    // literal.
    cls['\n'] = cls['\r'] = cls[26] = 7;
    cls['.'] = 8; cls['('] = 10; cls[')'] = 11; cls[','] = 12; cls['\\'] = 13; cls['!'] = 14;
    cls['<'] = 15; cls['='] = 16; cls['>'] = 17; cls['&'] = 18; cls['|'] = 19; cls['?'] = 20;
    cls[':'] = 21; cls['^'] = 22; cls['+'] = 23; cls['-'] = 24; cls['*'] = 25; cls['%'] = 26;
    cls['~'] = 27; cls['['] = 28; cls[']'] = 29; cls['{'] = 30; cls['}'] = 31; cls[';'] = 32;
  }
};
const sClassTable kClasses;

struct sBuiltin {
  // How many extra spellings Fill enters, each with one more leading underscore than the one
  // before; 0 means the name as written and nothing else.
  uint8_t variants;
  const char* name;
  int kind;
  int id;
};

// The kinds are tested as ranges by Directive, Scan and IsDefinedMacro, so a new entry needs a
// number on the right side of those bounds. __STDC__ and __cplusplus share a kind and therefore
// expand alike.
const sBuiltin kDirectives[] = {
    {0, "#if", 3, 0}, {0, "#ifdef", 4, 0}, {0, "#ifndef", 5, 0}, {0, "#elif", 6, 0},
    {0, "#else", 7, 0}, {0, "#endif", 8, 0}, {0, "#include", 9, 0}, {0, "#define", 10, 0},
    {0, "#undef", 11, 0}, {0, "#line", 12, 0}, {0, "#error", 13, 0}, {0, "#pragma", 14, 0},
    {0, "__LINE__", 18, 0}, {0, "__FILE__", 17, 0}, {0, "__DATE__", 15, 0},
    {0, "__TIME__", 16, 0}, {0, "__STDC__", 19, 0}, {0, "__cplusplus", 19, 0},
    {0, "defined", 20, 0}};

// Where the table's own spelling has an underscore, that underscore belongs to the canonical name:
// {1, "_based"} covers _based and __based, and both reach the parser as _based.
const sBuiltin kKeywords[] = {
    {0, "public", 21, 1}, {0, "private", 21, 2}, {0, "protected", 21, 3}, {0, "class", 21, 4},
    {0, "struct", 21, 5}, {0, "union", 21, 6}, {0, "const", 21, 8}, {0, "volatile", 21, 9},
    {2, "inline", 21, 12}, {0, "virtual", 21, 13}, {0, "friend", 21, 16}, {0, "typedef", 21, 17},
    {0, "auto", 21, 20}, {0, "register", 21, 21}, {0, "static", 21, 22}, {0, "extern", 21, 23},
    {0, "enum", 21, 59}, {0, "operator", 21, 60}, {0, "new", 21, 61}, {0, "delete", 21, 62},
    {2, "near", 21, 39}, {2, "far", 21, 40}, {2, "huge", 21, 41}, {0, "__cs", 21, 42},
    {0, "__ss", 21, 43}, {2, "cdecl", 21, 26}, {2, "pascal", 21, 27}, {2, "fortran", 21, 28},
    {1, "_fastcall", 21, 29}, {1, "_interrupt", 21, 30}, {1, "_export", 21, 36},
    {1, "_import", 21, 35}, {1, "_stdcall", 21, 31}, {1, "_saveregs", 21, 32},
    {1, "_loadds", 21, 33}, {1, "_based", 21, 64}, {1, "_declspec", 21, 65}, {1, "_asm", 21, 66},
    {0, "unsigned", 21, 47}, {0, "signed", 21, 48}, {0, "char", 21, 53}, {0, "short", 21, 49},
    {0, "int", 21, 54}, {0, "long", 21, 50}, {0, "float", 21, 55}, {0, "double", 21, 56},
    {0, "void", 21, 57}, {0, "template", 21, 63}, {0, "throws", 21, 67}, {0, "final", 21, 74},
    {0, "synchronized", 21, 75}, {0, "abstract", 21, 76}, {0, "native", 21, 77},
    {0, "package", 21, 71}, {0, "import", 21, 72}, {0, "interface", 21, 70},
    {0, "extends", 21, 68}, {0, "implements", 21, 69}};

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Cur and PeekAt answer -1 when there is no character; the test for c >= 0 keeps that from
// indexing in front of the table.
bool IsNameStart(int c) { return c >= 0 && kClasses.cls[c] == 1; }
bool IsNameChar(int c) { return c >= 0 && (kClasses.cls[c] == 1 || kClasses.cls[c] == 2); }
bool IsBlank(int c) { return c >= 0 && kClasses.cls[c] == 5; }
bool IsLineEnd(int c) { return c >= 0 && kClasses.cls[c] == 7; }
bool IsMacroKind(int k) { return k == kBrPPObject || k == kBrPPFunction; }

struct sMessage {
  int id;
  const char* text;
};
const sMessage kMessages[] = {
    {4001, "Left curly brace expected"}, {4002, "Comma or right parenthesis expected"},
    {4003, "Declarator name expected"}, {4004, "Right parenthesis expected"},
    {4005, "Unexpected end of file"}, {4006, "Comma or greater-than symbol expected"},
    {4007, "Right curly brace expected"}, {4008, "Base class name expected"},
    {4009, "Colon expected"}, {4010, "Semicolon expected"},
    {4011, "Template formal parameter named expected"}, {4012, "Less-than symbol expected"},
    {4013, "Right bracket expected"}, {4014, "Operator name expected"},
    {4015, "Cannot redefine predefined macro"}, {4016, "Cannot undefined predefined macro"},
    {4017, "Formal macro parameter expected"}, {4018, "Invalid stringize in macro definition"},
    {4019, "Unrecognized preprocessor directive: %0"},
    {4020, "Invalid characters at end of preprocessor directive"},
    {4021, "Invalid pure specifier"}, {4022, "Class name expected"},
    {4023, "Expression expected"}, {4024, "Colon-colon operator expected"},
    {4025, "Unexpected right parentheses"}, {4026, "Duplicate symbol name: %0"},
    {4027, "Left parenthesis expected"}, {4028, "Duplicate class name: %0"},
    {4029, "Header unavailable for class: %0"},
    {4030, "Preprocessor #else, #elif, or #endif found without #if"},
    {4031, "Invalid class name: %0"}, {4032, "Unterminated quoted string, %0 expected"},
    {4033, "Invalid include file name: %0"}, {4034, "Invalid character: '%0'"},
    {4035, "Encountered preprocessor #error directive"},
    {4036, "Declarations nested too deeply: rest of file skipped"},
    {3002, "File not found: %0"}};

}  // namespace brtoken

int BrCharClass(unsigned char c) { return brtoken::kClasses.cls[c]; }

// An id that is not in the table gives an empty string and not null, so the result can be printed
// without a test.
const char* BrMessageText(int id) {
  for (const auto& m : brtoken::kMessages)
    if (m.id == id) return m.text;
  return "";
}

// ---------------------------------------------------------------------------------------------
// Symbols and tables.

cBrPPSymbol::~cBrPPSymbol() { Unlink(); }

// Joins the two neighbours, then links the symbol to itself, which makes a second call harmless. A
// symbol has to start out linked to itself, because Append and the destructor call this without
// asking whether it is in a list.
void cBrPPSymbol::Unlink() {
  listPrev->listNext = listNext;
  listNext->listPrev = listPrev;
  listNext = listPrev = this;
}

// Detaches the symbols without deleting them: the symbol table owns them, and one that outlives
// this list must not keep links into the dead head.
cBrPPMacroList::~cBrPPMacroList() {
  while (m_head.listNext != &m_head) m_head.listNext->Unlink();
}

// Unlinking first means a symbol sits in one ring at a time, so appending it again moves it to the
// end. The head closes the ring, and its listPrev is the last entry.
void cBrPPMacroList::Append(cBrPPSymbol* s) {
  s->Unlink();
  s->listPrev = m_head.listPrev;
  s->listNext = &m_head;
  m_head.listPrev->listNext = s;
  m_head.listPrev = s;
}

cBrPPSymbolTable::cBrPPSymbolTable(int mode) : m_mode(mode), m_buckets(kFirstBuckets) { Fill(); }

cBrPPSymbolTable::~cBrPPSymbolTable() {
  for (auto& b : m_buckets)
    for (cBrPPSymbol* s : b) delete s;
}

// Enters the built-in names of this table's mode. The entry {2, "near"} becomes three symbols,
// near, _near and __near, with counts 0, 1 and 2.
void cBrPPSymbolTable::Fill() {
  auto enter = [this](const brtoken::sBuiltin& e) {
    for (int u = 0; u <= e.variants; u++) {
      auto* s = new cBrPPSymbol;
      for (int i = 0; i < u; i++) s->name.Append('_');
      s->name.Append(e.name);
      // For a keyword the count is the number of added underscores, which Scan cuts off again; for
      // a macro Define stores the number of formals in the same field.
      s->count = static_cast<uint16_t>(u);
      s->kind = e.kind;
      s->id = e.id;
      Insert(s);
    }
  };
  if (m_mode == 1)
    for (const auto& e : brtoken::kDirectives) enter(e);
  else
    for (const auto& e : brtoken::kKeywords) enter(e);
}

namespace brtoken {

// FNV-1a: every character moves every bit of the bucket number.
size_t NameHash(const char* name) {
  uint32_t h = 2166136261u;
  // Reading the bytes as unsigned gives a name with bytes above 0x7F the same hash whether or not
  // plain char is signed.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) h = (h ^ *p) * 16777619u;
  return h;
}

}  // namespace brtoken

// The mask picks a bucket correctly only while the bucket count is a power of two. Grow keeps this
// by doubling, so kFirstBuckets has to be a power of two as well.
std::vector<cBrPPSymbol*>& cBrPPSymbolTable::BucketOf(const char* name) {
  return m_buckets[brtoken::NameHash(name) & (m_buckets.size() - 1)];
}

const std::vector<cBrPPSymbol*>& cBrPPSymbolTable::BucketOf(const char* name) const {
  return m_buckets[brtoken::NameHash(name) & (m_buckets.size() - 1)];
}

void cBrPPSymbolTable::Grow() {
  std::vector<std::vector<cBrPPSymbol*>> old(m_buckets.size() * 2);
  // After the swap old holds the filled buckets and m_buckets the empty, doubled set, so BucketOf
  // in the loop below already masks with the new size.
  old.swap(m_buckets);
  // Symbols of one name share a bucket before and after, and keep their order in it.
  for (auto& b : old)
    for (cBrPPSymbol* s : b) BucketOf(s->name.GetText()).push_back(s);
}

// Compares whole names, case included. Of two symbols with one name the earlier one would be
// found, and Insert does not look for duplicates, which is why Define removes the old macro first.
cBrPPSymbol* cBrPPSymbolTable::Find(const char* name) const {
  for (cBrPPSymbol* s : BucketOf(name))
    if (strcmp(s->name.GetText(), name) == 0) return s;
  return nullptr;
}

// Takes ownership of the symbol. Growth must come before the bucket is chosen, since it changes
// the mask; with 8 buckets the 17th symbol would double them.
void cBrPPSymbolTable::Insert(cBrPPSymbol* s) {
  if (m_count >= m_buckets.size() * 2) Grow();
  BucketOf(s->name.GetText()).push_back(s);
  m_count++;
}

void cBrPPSymbolTable::RemoveAndDestroy(cBrPPSymbol* s) {
  if (Remove(s)) delete s;
}

// Looks for this very symbol and not for an equal name. The name must not have changed since
// Insert, or the wrong bucket is searched. On true the caller owns the symbol; on false nothing
// has changed, and RemoveAndDestroy then deletes nothing.
bool cBrPPSymbolTable::Remove(cBrPPSymbol* s) {
  auto& b = BucketOf(s->name.GetText());
  for (size_t i = 0; i < b.size(); i++)
    if (b[i] == s) {
      b.erase(b.begin() + static_cast<long>(i));
      m_count--;
      return true;
    }
  return false;
}

void cBrPPSymbolTable::Clear() {
  for (auto& b : m_buckets) {
    for (cBrPPSymbol* s : b) delete s;
    b.clear();
  }
  m_buckets.assign(kFirstBuckets, {});
  // Buckets and count are both reset before Fill, because Insert reads them to decide whether to
  // grow. The built-in symbols were deleted with the rest and are made anew, so pointers to them
  // from before Clear are dead.
  m_count = 0;
  Fill();
}

// Built on the first call and then shared by all tokenizers; it is handed out const because a
// change would reach every one of them.
const cBrPPSymbolTable& cBrPPSymbolTable::Keywords() {
  static const cBrPPSymbolTable table(2);
  return table;
}

// Hands out one line with its '\n', or the rest of the text if no '\n' follows. For "ab\ncd" the
// calls give "ab\n", then "cd", then false; an empty text gives false at once.
bool cBrTextLineSource::ReadLine(cStr* text) {
  int n = m_text.GetLength();
  if (m_pos >= n) return false;
  int end = m_text.FindChar('\n', m_pos);
  end = end < 0 ? n : end + 1;
  text->Set(end - m_pos, m_text.GetText() + m_pos);
  m_pos = end;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Inputs.

class cBrFileInput : public cBrInput {
 public:
  explicit cBrFileInput(cBrTokenizer* owner) : cBrInput(owner) {}
  // Replaces the buffer with the next line. The old line is gone afterwards, so nothing may hold
  // an index into it across a call of Cur that can refill.
  bool Refill() override {
    // The end is remembered until Reset, so a source that has run out is not asked again however
    // often Cur is called.
    if (m_ended || !source) return false;
    // The old value is compared and then raised, so the values 0 to 20 pass and the 22nd call
    // yields; the count then starts at 0 again.
    if (m_yieldCount++ > 20) {
      m_yieldCount = 0;
      if (m_owner->Host()) m_owner->Host()->Yield();
    }
    // Asked for before the read, because ReadLine moves the source on to the following line.
    int32_t lp = source->LinePosition();
    if (!source->ReadLine(&buffer)) {
      // With an empty buffer and pos 0, Cur keeps answering -1 after the end.
      m_ended = true;
      buffer.Empty();
      pos = 0;
      return false;
    }
    lineStart = lp;
    m_owner->currentLinePosition = lp;
    m_owner->currentLineNumber++;
    pos = 0;
    // Set for every line loaded and cleared by the first token or block comment on it; Scan takes
    // a '#' as a directive only while it is set.
    atLineStart = true;
    return true;
  }
  // Offset in the source, not in the line: a line that begins at 100 with pos 4 gives 104.
  int32_t Position() const { return lineStart + pos; }
  int32_t MarkGap() override { return gap = Position(); }
  int32_t MarkStart() override { return start = Position(); }
  int32_t LengthSinceStart() override { return Position() - start; }
  int32_t SpanSinceGap() override { return Position() - gap; }
  bool AllowsDirectives() const override { return true; }
  bool IsExpansion() const override { return false; }
  void Reset(cBrLineSource* s) {
    source = s;
    m_ended = false;
    m_yieldCount = 0;
    buffer.Empty();
    pos = 0;
    lineStart = 0;
  }

  // Borrowed: it is not deleted here, so it has to live for as long as tokens are read from it.
  cBrLineSource* source = nullptr;
  int32_t lineStart = 0, gap = 0, start = 0;

 private:
  bool m_ended = false;
  int m_yieldCount = 0;
};

// A text standing for an invocation: its tokens carry the invocation's place.
class cBrStringInput : public cBrInput {
 public:
  cBrStringInput(cBrTokenizer* owner, const cStr& text, const cBrToken& at) : cBrInput(owner) {
    buffer = text;
    m_gap = at.gapStart;
    m_start = at.start;
    m_length = at.length;
    m_span = at.span;
  }
  // The text is all there is. Once it is used up, Cur either drops the input, if it ends itself,
  // or answers -1.
  bool Refill() override { return false; }
  int32_t MarkGap() override { return m_gap; }
  int32_t MarkStart() override { return m_start; }
  int32_t LengthSinceStart() override { return m_length; }
  int32_t SpanSinceGap() override { return m_span; }

 private:
  int32_t m_gap, m_start, m_length, m_span;
};

// Marks its macro as being expanded for as long as the text is on the stack. With "#define A A+1"
// the inner A is met while the mark is set, stays a plain name, and the expansion ends. The symbol
// must outlive this input, since the destructor writes to it.
class cBrExpansionInput : public cBrStringInput {
 public:
  cBrExpansionInput(cBrTokenizer* owner, cBrPPSymbol* sym, const cStr& text, const cBrToken& at)
      : cBrStringInput(owner, text, at), m_symbol(sym) {
    if (m_symbol) m_symbol->expanding = true;
  }
  ~cBrExpansionInput() override {
    if (m_symbol) m_symbol->expanding = false;
  }
  // Lets Cur drop the input at its end and read on in the text below, as if the macro's result had
  // stood there.
  bool EndsItself() const override { return true; }

 private:
  cBrPPSymbol* m_symbol;
};

// ---------------------------------------------------------------------------------------------
// Tokenizer.

cBrTokenizer::cBrTokenizer(cBrPPSymbolTable* macros, bool reportEnabled, cBrPPMacroList* fileMacros)
    : m_macros(macros), m_fileMacros(fileMacros), m_reportEnabled(reportEnabled) {
  time_t now = time(nullptr);
  struct tm lt;
  localtime_r(&now, &lt);
  // Fixed at construction, so each __DATE__ this tokenizer expands gives the same text, and
  // likewise __TIME__. The quotes are part of the text, which makes it scan as a string literal;
  // 9:05:07 becomes "09:05:07" with its quotes.
  m_date.FormatN(64, "\"%3s %2d %4d\"", brtoken::kMonths[lt.tm_mon % 12], lt.tm_mday,
                 lt.tm_year + 1900);
  m_time.FormatN(64, "\"%.2d:%.2d:%.2d\"", lt.tm_hour, lt.tm_min, lt.tm_sec);
  m_fileInput = new cBrFileInput(this);
  m_top = m_fileInput;
  // NextToken scans into m_toks[m_pos] on its first call without adding a slot, so one empty token
  // has to be there from the start.
  m_toks.emplace_back();
}

cBrTokenizer::~cBrTokenizer() {
  while (m_top != m_fileInput) PopAndDestroy();
  // Deleted by hand because PopAndDestroy refuses to remove the bottom input.
  delete m_fileInput;
}

// Starts a new source with fresh tokens and counters. Popping the leftover expansions first also
// clears the expanding marks of their macros. The macro table is not touched, so definitions carry
// over from one source to the next.
void cBrTokenizer::SetSource(cBrLineSource* source) {
  while (m_top != m_fileInput) PopAndDestroy();
  static_cast<cBrFileInput*>(m_fileInput)->Reset(source);
  m_toks.clear();
  m_toks.emplace_back();
  m_pos = 0;
  m_consumed = true;
  m_primed = false;
  m_depth = 0;
  totalMessages = 0;
  reportedMessages = 0;
  currentLinePosition = 0;
  currentLineNumber = 0;
  m_haveLast = false;
}

// The stack owns what is pushed: PopAndDestroy deletes it.
void cBrTokenizer::Push(cBrInput* input) {
  input->below = m_top;
  m_top = input;
}

void cBrTokenizer::PopAndDestroy() {
  cBrInput* t = m_top;
  if (t == m_fileInput) return;
  m_top = t->below;
  delete t;
}

// Gives the current character without taking it, or -1 when there is none. On the way it may load
// a line or delete finished expansions, so a pointer to m_top taken before the call can be dead
// after it. The cast keeps bytes from 0x80 up apart from -1.
int cBrTokenizer::Cur() {
  for (;;) {
    cBrInput* t = m_top;
    if (t->pos < t->buffer.GetLength()) return static_cast<unsigned char>(t->buffer[t->pos]);
    if (t->Refill()) continue;
    // While a HoldInput is in force a finished expansion stays on the stack and -1 is returned.
    // This stops a name, number or literal at the end of a macro's text from running on into the
    // characters below.
    if (t->EndsItself() && !m_holdInput) {
      PopAndDestroy();
      continue;
    }
    return -1;
  }
}

int cBrTokenizer::PeekAt(int ahead) {
  cBrInput* t = m_top;
  int i = t->pos + ahead;
  return i < t->buffer.GetLength() ? static_cast<unsigned char>(t->buffer[i]) : -1;
}

// Does not load anything itself; the next Cur does. At the end of the buffer it has no effect.
void cBrTokenizer::Adv() {
  if (m_top->pos < m_top->buffer.GetLength()) m_top->pos++;
}

void cBrTokenizer::Report(int id, const char* argument) {
  if (Stopped()) return;
  totalMessages++;
  // Messages that are switched off or over the limit of ten still count in totalMessages, and once
  // Stopped is true nothing is counted at all.
  if (m_reportEnabled && reportsSuppressed == 0 && reportedMessages < 10) {
    if (m_host) m_host->SendParseMessage(id, m_fileName.GetText(), argument);
    reportedMessages++;
  }
}

// Blanks, comments and escaped line ends within the line; stops at a line end (not consumed).
void cBrTokenizer::SkipBlanksInLine(bool* sawGap) {
  // Only ever sets *sawGap to true, so the caller has to clear it first. A null pointer is
  // accepted.
  for (;;) {
    int c = Cur();
    if (brtoken::IsBlank(c)) {
      Adv();
    } else if (c == '/' && PeekAt(1) == '*') {
      Adv();
      Adv();
      // Goes through Cur, so a block comment may run over any number of lines; if the input ends
      // inside it, the outer loop returns at its next test.
      for (;;) {
        int d = Cur();
        if (d < 0) break;
        if (d == '*' && PeekAt(1) == '/') {
          Adv();
          Adv();
          break;
        }
        Adv();
      }
    } else if (c == '/' && PeekAt(1) == '/') {
      while (Cur() >= 0 && !brtoken::IsLineEnd(Cur())) Adv();
    } else if (c == '\\' && brtoken::IsLineEnd(PeekAt(1))) {
      // Takes the backslash and, of a "\r\n" pair, the '\r'; the last Adv then takes the line end
      // itself, whichever form it has.
      Adv();
      if (Cur() == '\r' && PeekAt(1) == '\n') Adv();
      Adv();
    } else {
      return;
    }
    if (sawGap) *sawGap = true;
  }
}

// Skips the rest of the line (joined lines included); the line end is consumed when asked.
void cBrTokenizer::SkipToLineEnd(bool takeLineEnd) {
  for (;;) {
    int c = Cur();
    if (c < 0) return;
    if (c == '\\' && brtoken::IsLineEnd(PeekAt(1))) {
      Adv();
      if (Cur() == '\r' && PeekAt(1) == '\n') Adv();
      Adv();
      continue;
    }
    if (brtoken::IsLineEnd(c)) {
      if (takeLineEnd) {
        // A "\r\n" pair is one line end, so both characters go.
        if (c == '\r' && PeekAt(1) == '\n') Adv();
        Adv();
      }
      return;
    }
    Adv();
  }
}

// Appends to what is there, which lets Directive begin with "#" and end up with "#ifdef". Digits
// are taken in first place too, so a caller that needs a proper start tests IsNameStart
// beforehand.
void cBrTokenizer::ReadName(cStr* text) {
  while (brtoken::IsNameChar(Cur())) {
    text->Append(static_cast<char>(Cur()));
    Adv();
  }
}

// A literal after its opening quote (already in text unless it is an include name).
void cBrTokenizer::ReadLiteral(int quote, cStr* text, bool includeName) {
  for (;;) {
    int c = Cur();
    if (c < 0) {
      char q[2] = {static_cast<char>(quote), 0};
      Report(4032, q);
      // A literal that runs off the end of a macro's text ends there, as at a line end.
      if (!m_top->IsExpansion()) Report(4005, nullptr);
      return;
    }
    if (c == quote) {
      Adv();
      if (!includeName) text->Append(static_cast<char>(c));
      return;
    }
    // The line end is left unread and the literal goes without its closing quote, so the damage
    // stays within one line.
    if (brtoken::IsLineEnd(c)) {
      char q[2] = {static_cast<char>(quote), 0};
      Report(4032, q);
      return;
    }
    // A backslash and the character after it are copied as a pair, so the inner quote in "a\"b"
    // does not close the literal. Escapes are kept as written, not translated.
    if (c == '\\' && !includeName) {
      int d = PeekAt(1);
      if (brtoken::IsLineEnd(d)) {
        // The literal goes on on the next line; the backslash stays, the line end does not.
        text->Append('\\');
        Adv();
        if (Cur() == '\r' && PeekAt(1) == '\n') Adv();
        Adv();
        continue;
      }
      text->Append('\\');
      Adv();
      if (d >= 0) {
        text->Append(static_cast<char>(d));
        Adv();
      }
      continue;
    }
    text->Append(static_cast<char>(c));
    Adv();
  }
}

// After a token of the file input: blanks and a comment up to the line end are taken along when
// nothing else follows on the line.
void cBrTokenizer::ConsumeTrailingBlanks() {
  // Works on a local index and stores it only on success. If anything else follows on the line,
  // the blanks stay unread and count towards the next token's gap.
  cBrInput* t = m_top;
  if (t != m_fileInput) return;
  int i = t->pos;
  const char* b = t->buffer.GetText();
  int n = t->buffer.GetLength();
  while (i < n && brtoken::IsBlank(static_cast<unsigned char>(b[i]))) i++;
  if (i + 1 < n && b[i] == '/' && b[i + 1] == '/') {
    while (i < n && !brtoken::IsLineEnd(static_cast<unsigned char>(b[i]))) i++;
  } else if (i + 1 < n && b[i] == '/' && b[i + 1] == '*') {
    int e = t->buffer.Find("*/", i + 2);
    // The comment goes on past this line, so it is left for Scan to skip.
    if (e < 0) return;
    i = e + 2;
    while (i < n && brtoken::IsBlank(static_cast<unsigned char>(b[i]))) i++;
  }
  if (i < n && b[i] == '\r' && i + 1 < n && b[i + 1] == '\n') i += 2;
  else if (i < n && brtoken::IsLineEnd(static_cast<unsigned char>(b[i]))) i++;
  else if (i < n) return;
  // From "; // note\n" with pos behind the ';' this moves past the '\n', and the next Cur loads a
  // new line.
  t->pos = i;
}

// Reads one token and returns false only at the end of the input. In line mode a line end is a
// token as well, which is how a condition knows where to stop. Otherwise line ends are part of the
// gap before a token.
bool cBrTokenizer::Scan(cBrToken* tok, bool lineMode) {
restart:
  *tok = cBrToken();
  m_gapBefore = false;
  // Loads a line or drops finished expansions first, so the gap is marked in the input that really
  // supplies the next character.
  Cur();
  cBrInput* gapInput = m_top;
  tok->gapStart = gapInput->MarkGap();
  for (;;) {
    int c = Cur();
    if (c < 0) {
      tok->kind = kBrTokEnd;
      return false;
    }
    cBrInput* t = m_top;
    if (t != gapInput) {
      // An expansion ended in the gap: the gap goes on in the text below it.
      gapInput = t;
      // Back in the file, the gap starts behind the invocation; an outer expansion would only give
      // its invocation's place again.
      if (!t->IsExpansion()) tok->gapStart = t->MarkGap();
    }
    if (c == '#' && t->atLineStart && t->AllowsDirectives()) {
      Adv();
      t->atLineStart = false;
      Directive();
      // The directive has taken its own line end, so an end-of-line token is made up here; without
      // it a condition would read on into the next line.
      if (lineMode) {
        tok->kind = kBrTokEol;
        tok->text = "\n";
        return true;
      }
      continue;
    }
    // PreExpand uses this flag to keep apart tokens that were apart in an argument. It has to be
    // set before the branches below consume the gap.
    if (brtoken::IsBlank(c) || brtoken::IsLineEnd(c) || (c == '/' && (PeekAt(1) == '*' || PeekAt(1) == '/')))
      m_gapBefore = true;
    if (brtoken::IsBlank(c)) {
      Adv();
      continue;
    }
    if (brtoken::IsLineEnd(c)) {
      if (lineMode) {
        tok->start = t->MarkStart();
        if (c == '\r' && PeekAt(1) == '\n') Adv();
        Adv();
        tok->kind = kBrTokEol;
        tok->text = "\n";
        tok->length = t->LengthSinceStart();
        tok->span = t->SpanSinceGap();
        tok->fromExpansion = t->IsExpansion();
        return true;
      }
      Adv();
      continue;
    }
    if (c == '/' && PeekAt(1) == '*') {
      // A '#' behind a block comment on the same line is thereby no directive.
      t->atLineStart = false;
      SkipBlanksInLine(nullptr);
      continue;
    }
    if (c == '/' && PeekAt(1) == '/') {
      bool braces = (PeekAt(2) == '{' && PeekAt(3) == '{') || (PeekAt(2) == '}' && PeekAt(3) == '}');
      while (Cur() >= 0 && !brtoken::IsLineEnd(Cur())) Adv();
      // After a comment that starts with //{{ or //}} the gap is marked anew, so the marker does
      // not count as part of the next token's gap.
      if (braces && m_top == t) tok->gapStart = t->MarkGap();
      continue;
    }
    if (c == '\\' && brtoken::IsLineEnd(PeekAt(1))) {
      SkipBlanksInLine(nullptr);
      continue;
    }
    break;
  }
  cBrInput* t = m_top;
  t->atLineStart = false;
  tok->start = t->MarkStart();
  tok->fromExpansion = t->IsExpansion();
  int c = Cur();
  int cls = BrCharClass(static_cast<unsigned char>(c));
  cStr& text = tok->text;
  // Appends n characters and sets the kind. n may not exceed what PeekAt has shown to be there,
  // since Cur could otherwise load a line or leave the input in the middle of a token.
  auto take = [&](int k, int n) {
    for (int i = 0; i < n; i++) {
      text.Append(static_cast<char>(Cur()));
      Adv();
    }
    tok->kind = k;
  };
  if (cls == 1) {
    {
      // The hold covers the name alone. It must be gone before Expand, which may have to look for
      // the '(' in the text below the current expansion.
      HoldInput hold(this);
      ReadName(&text);
    }
    tok->kind = kBrTokName;
    cBrPPSymbol* sym = m_macros ? m_macros->Find(text.GetText()) : nullptr;
    if (sym && !sym->expanding &&
        (brtoken::IsMacroKind(sym->kind) || (sym->kind >= kBrPPDate && sym->kind <= kBrPPDefined))) {
      cBrToken at = *tok;
      cStr result;
      bool inExpansion = t->IsExpansion();
      // Measured before Expand, because reading the arguments can finish this expansion and delete
      // t.
      if (inExpansion) {
        at.length = t->LengthSinceStart();
        at.span = t->SpanSinceGap();
      }
      if (Expand(sym, at, &result)) {
        if (!inExpansion) {
          // In the file the invocation reaches to the present position, arguments included. For
          // F(1) at 10 with its gap from 8 the position is 14, so the length is 4 and the span 6.
          at.length = static_cast<cBrFileInput*>(m_fileInput)->Position() - at.start;
          at.span = at.start + at.length - at.gapStart;
        }
        Push(new cBrExpansionInput(this, sym, result, at));
        // The token is read afresh from the pushed text. If that holds only blanks, Cur drops it
        // and scanning goes on behind the invocation.
        goto restart;
      }
    }
    const cBrPPSymbol* kw = cBrPPSymbolTable::Keywords().Find(text.GetText());
    if (kw) {
      // A keyword keeps the kind of a name; only the id tells it apart. The added underscores are
      // cut off, so __inline and inline give the same text.
      tok->keywordId = kw->id;
      if (kw->count) text.Delete(0, kw->count);
    }
  } else if (cls == 2 || (c == '.' && BrCharClass(static_cast<unsigned char>(PeekAt(1) < 0 ? 0 : PeekAt(1))) == 2)) {
    HoldInput hold(this);
    for (;;) {
      int d = Cur();
      int dc = d < 0 ? 0 : BrCharClass(static_cast<unsigned char>(d));
      // Letters, digits and dots all continue a number, so 1.5, 0x1F and 10UL are one token each.
      if (dc != 1 && dc != 2 && dc != 8) break;
      text.Append(static_cast<char>(d));
      Adv();
      // A sign belongs to the number only straight after e or E: 1e+5 is one token, 1+5 is three.
      if ((d == 'e' || d == 'E') && (Cur() == '+' || Cur() == '-')) {
        text.Append(static_cast<char>(Cur()));
        Adv();
      }
    }
    tok->kind = kBrTokNumber;
    double v = strtod(text.GetText(), nullptr);
    // Truncated to 32 bits: the integer part modulo 2^32.
    tok->value = (v >= 0 && v < 9.0e18) ? static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))) : 0;
    // Hexadecimal and octal spellings are not interpreted: only the leading decimal digits count.
    if (text.GetLength() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) tok->value = 0;
  } else if (cls == 6) {
    text.Append(static_cast<char>(c));
    Adv();
    {
      HoldInput hold(this);
      ReadLiteral(c, &text, false);
    }
    tok->kind = c == '"' ? kBrTokString : kBrTokChar;
  } else if (c == '.') {
    if (PeekAt(1) == '.' && PeekAt(2) == '.') take(kBrTokEllipsis, 3);
    else take(kBrTokDot, 1);
  } else {
    int n1 = PeekAt(1), n2 = PeekAt(2), n3 = PeekAt(3);
    // Longer operators are tested before their own beginnings: "->*" before "->", "<<=" before
    // "<<". Characters past the buffer peek as -1 and match nothing.
    switch (c) {
      case '/': if (n1 == '=') take(36, 2); else take(29, 1); break;
      case '!':
        if (n1 == '=') take(12, 2);
        else if (n1 == '<' && n2 == '>' && n3 == '=') take(46, 4);
        else if (n1 == '<' && n2 == '>') take(53, 3);
        else if (n1 == '<' && n2 == '=') take(52, 3);
        else if (n1 == '<') take(51, 2);
        else if (n1 == '>' && n2 == '=') take(50, 3);
        else if (n1 == '>') take(49, 2);
        else take(31, 1);
        break;
      case '<':
        if (n1 == '=') take(14, 2);
        else if (n1 == '<' && n2 == '=') take(41, 3);
        else if (n1 == '<') take(24, 2);
        else if (n1 == '>' && n2 == '=') take(48, 3);
        else if (n1 == '>') take(47, 2);
        else take(13, 1);
        break;
      case '>':
        if (n1 == '=') take(18, 2);
        else if (n1 == '>' && n2 == '=') take(42, 3);
        else if (n1 == '>') take(25, 2);
        else take(17, 1);
        break;
      case '=': if (n1 == '=') take(16, 2); else take(15, 1); break;
      case '&': if (n1 == '&') take(19, 2); else if (n1 == '=') take(39, 2); else take(23, 1); break;
      case '|': if (n1 == '|') take(20, 2); else if (n1 == '=') take(40, 2); else take(21, 1); break;
      case '^': if (n1 == '=') take(38, 2); else take(22, 1); break;
      case '*': if (n1 == '=') take(35, 2); else take(28, 1); break;
      case '%': if (n1 == '=') take(37, 2); else take(30, 1); break;
      case '+': if (n1 == '=') take(33, 2); else if (n1 == '+') take(44, 2); else take(26, 1); break;
      case '-':
        if (n1 == '=') take(34, 2);
        else if (n1 == '-') take(45, 2);
        else if (n1 == '>' && n2 == '*') take(63, 3);
        else if (n1 == '>') take(43, 2);
        else take(27, 1);
        break;
      case ':': if (n1 == ':') take(10, 2); else take(9, 1); break;
      case '?': take(8, 1); break;
      case ',': take(7, 1); break;
      case '~': take(32, 1); break;
      case '(': take(55, 1); break;
      case ')': take(56, 1); break;
      case '[': take(58, 1); break;
      case ']': take(59, 1); break;
      case '{': take(60, 1); break;
      case '}': take(61, 1); break;
      case ';':
        // With semicolonComment set a ';' opens a comment up to the line end and gives no token.
        if (semicolonComment) {
          while (Cur() >= 0 && !brtoken::IsLineEnd(Cur())) Adv();
          goto restart;
        }
        take(62, 1);
        break;
      case '@':
        // A Java annotation's mark.
        if (java) {
          take(65, 1);
          break;
        }
        [[fallthrough]];
      // Reported and dropped, and the scan goes on. A '#' that starts no directive and a backslash
      // without a line end behind it also come here.
      default: {
        char s[2] = {static_cast<char>(c), 0};
        Adv();
        Report(4034, s);
        goto restart;
      }
    }
  }
  // Length and span are taken before the trailing blanks, so they leave those out, while after
  // takes them in. In "a;  \n" the ';' has start 1 and length 1, and after becomes 5. Line mode
  // skips this step, as it still needs the line end as a token.
  tok->length = t->LengthSinceStart();
  tok->span = t->SpanSinceGap();
  tok->after = tok->start + tok->length;
  if (!lineMode && !t->IsExpansion()) {
    ConsumeTrailingBlanks();
    tok->after = static_cast<cBrFileInput*>(m_fileInput)->Position();
  }
  return true;
}

bool cBrTokenizer::NextToken() {
  // The first call fills the slot made by SetSource and leaves m_last alone, since no token came
  // before.
  if (!m_primed) {
    m_primed = true;
    if (Stopped()) return false;
    m_consumed = false;
    return Scan(&m_toks[m_pos], false);
  }
  // A token that has not been consumed is offered again, so repeated calls do not move on.
  if (!m_consumed) return m_toks[m_pos].kind != kBrTokEnd;
  if (Stopped()) return false;
  // Copied before the buffer is changed below, because cBrExtentSaver::LastToken hands out this
  // copy after the slot has been reused.
  m_last = m_toks[m_pos];
  m_haveLast = true;
  m_pos++;
  if (m_pos >= m_toks.size()) {
    // Without a saver the buffer holds just the current token. While a saver is active the tokens
    // pile up instead, which keeps every saved index valid.
    if (m_rewindSavers == 0) {
      m_toks.clear();
      m_pos = 0;
    }
    m_toks.emplace_back();
    m_consumed = false;
    return Scan(&m_toks[m_pos], false);
  }
  // Tokens left over from a rewind are being replayed and no saver needs the earlier ones. With
  // m_pos 2 the first two go, and the current token moves to index 0.
  if (m_rewindSavers == 0 && m_pos > 0) {
    m_toks.erase(m_toks.begin(), m_toks.begin() + static_cast<long>(m_pos));
    m_pos = 0;
  }
  m_consumed = false;
  return m_toks[m_pos].kind != kBrTokEnd;
}

// Steps back within the buffer and marks the token as not yet consumed. The saver must still be
// active, or its index may no longer fit. Tokens are replayed, not scanned again, so directives
// take effect and messages are sent only once.
void cBrTokenizer::Rewind(const cBrTokenSaver& saver) {
  m_pos = saver.SavedIndex();
  m_consumed = false;
}

void cBrTokenSaver::SetActive(bool on) {
  if (on == m_active) return;
  m_active = on;
  if (on) {
    // Loads the current token first, so the index saved below names a token that exists. Raising
    // the count afterwards still lets this call drop tokens nobody needs.
    m_tokenizer->NextToken();
    m_tokenizer->m_rewindSavers++;
    m_index = m_tokenizer->m_pos;
  } else {
    m_tokenizer->m_rewindSavers--;
  }
}

void cBrExtentSaver::SetActive(bool on) {
  // Setting the same state twice changes nothing, which keeps the shared count balanced.
  if (on == m_active) return;
  m_active = on;
  m_tokenizer->m_extentSavers += on ? 1 : -1;
}

// Null while inactive or before a token has been passed. The pointer leads to the tokenizer's own
// copy, which a later NextToken overwrites.
const cBrToken* cBrExtentSaver::LastToken() const {
  if (!m_active) return nullptr;
  return m_tokenizer->m_haveLast ? &m_tokenizer->m_last : nullptr;
}

// Runs the directives and drops all other lines unread, so macros are expanded only inside
// conditions and no tokens are made.
void cBrTokenizer::PreprocessOnly() {
  preprocessOnly = true;
  for (;;) {
    if (Stopped()) return;
    int c = Cur();
    if (c < 0) return;
    cBrInput* t = m_top;
    while (brtoken::IsBlank(Cur())) Adv();
    c = Cur();
    if (c < 0) return;
    if (c == '#' && t->atLineStart && t == m_fileInput) {
      Adv();
      t->atLineStart = false;
      Directive();
    } else {
      SkipToLineEnd(true);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Directives.

bool cBrTokenizer::IsDefinedMacro(const char* name) const {
  // The range stops short of "defined", and directive names lie outside it too, so neither counts
  // as a macro.
  cBrPPSymbol* s = m_macros ? m_macros->Find(name) : nullptr;
  return s && (brtoken::IsMacroKind(s->kind) || (s->kind >= kBrPPDate && s->kind <= kBrPPStdc));
}

void cBrTokenizer::Directive() {
  // Saved at once, because an escaped line end in the directive would move currentLinePosition on
  // to the next line.
  int32_t lineStart = currentLinePosition;
  SkipBlanksInLine(nullptr);
  int c = Cur();
  // A '#' alone on its line is accepted and does nothing.
  if (c < 0 || brtoken::IsLineEnd(c)) {
    SkipToLineEnd(true);
    return;
  }
  if (!brtoken::IsNameStart(c)) {
    Report(4020, nullptr);
    SkipToLineEnd(true);
    return;
  }
  // The table holds the names with their '#', so "# if" with a blank between is found as "#if".
  cStr name("#");
  ReadName(&name);
  cBrPPSymbol* d = m_macros ? m_macros->Find(name.GetText()) : nullptr;
  if (!d || d->kind < kBrPPIf || d->kind > kBrPPPragma) {
    Report(4019, name.GetText());
    SkipToLineEnd(true);
    return;
  }
  switch (d->kind) {
    case kBrPPIf:
      // m_depth counts the groups being read whose #endif is still to come. On a false condition
      // SkipGroup raises it itself if it enters a later arm.
      if (EvalCondition()) m_depth++;
      else SkipGroup(true);
      break;
    case kBrPPIfdef:
    case kBrPPIfndef: {
      SkipBlanksInLine(nullptr);
      cStr n;
      ReadName(&n);
      SkipToLineEnd(true);
      bool def = IsDefinedMacro(n.GetText());
      if (d->kind == kBrPPIfndef) def = !def;
      if (def) m_depth++;
      else SkipGroup(true);
      break;
    }
    case kBrPPElif:
    case kBrPPElse:
      // Met in normal reading, #elif or #else means the arm before it was taken. The rest is
      // therefore skipped without evaluating the #elif, and since SkipGroup also takes the #endif,
      // the depth drops here.
      SkipToLineEnd(true);
      if (m_depth == 0) {
        Report(4030, nullptr);
      } else {
        SkipGroup(false);
        m_depth--;
      }
      break;
    case kBrPPEndif:
      SkipToLineEnd(true);
      if (m_depth == 0) Report(4030, nullptr);
      else m_depth--;
      break;
    case kBrPPInclude: Include(); break;
    case kBrPPDefine: Define(lineStart); break;
    case kBrPPUndef: Undef(); break;
    case kBrPPError:
      Report(4035, nullptr);
      SkipToLineEnd(true);
      break;
    default: SkipToLineEnd(true); break;
  }
}

void cBrTokenizer::Include() {
  SkipBlanksInLine(nullptr);
  int c = Cur();
  cStr name;
  if (c == '<' || c == '"') {
    int close = c == '<' ? '>' : '"';
    Adv();
    bool closed = false;
    for (;;) {
      int d = Cur();
      if (d < 0 || brtoken::IsLineEnd(d)) break;
      Adv();
      if (d == close) {
        closed = true;
        break;
      }
      name.Append(static_cast<char>(d));
    }
    // The line is finished before IncludeFile is called, so none of the directive's text is left
    // for the scanner.
    SkipToLineEnd(true);
    if (closed) {
      IncludeFile(c == '<' ? 1 : 0, name.GetText());
    } else {
      cStr arg(static_cast<char>(c));
      arg += name;
      Report(4033, arg.GetText());
    }
    return;
  }
  // Neither '<' nor '"' follows. Macros are not expanded here, so the text goes into the message
  // as it stands.
  while (Cur() >= 0 && !brtoken::IsLineEnd(Cur())) {
    name.Append(static_cast<char>(Cur()));
    Adv();
  }
  SkipToLineEnd(true);
  Report(4033, name.GetText());
}

// Skips lines up to the end of a group. mayTake says that no arm has been taken yet, so an #elif
// that holds or an #else at level 0 is entered and m_depth raised; if the #endif comes first, the
// depth stays as it was.
void cBrTokenizer::SkipGroup(bool mayTake) {
  int level = 0;
  for (;;) {
    if (Stopped()) return;
    int c = Cur();
    if (c < 0) return;
    cBrInput* t = m_top;
    SkipBlanksInLine(nullptr);
    c = Cur();
    if (c == '#' && t == m_fileInput) {
      Adv();
      SkipBlanksInLine(nullptr);
      cStr name("#");
      ReadName(&name);
      cBrPPSymbol* d = m_macros ? m_macros->Find(name.GetText()) : nullptr;
      // An unknown name gets kind 0 and is skipped without a message, since text in a dead group
      // need not be valid.
      int k = d ? d->kind : 0;
      if (k == kBrPPIf || k == kBrPPIfdef || k == kBrPPIfndef) {
        // Arms of nested groups belong to them: after a skipped "#if 0", an inner #if makes the
        // level 1, its #else is ignored, and its #endif brings the level back to 0.
        level++;
      } else if (k == kBrPPEndif) {
        if (level == 0) {
          SkipToLineEnd(true);
          return;
        }
        level--;
      } else if (level == 0 && mayTake && k == kBrPPElif) {
        if (EvalCondition()) {
          m_depth++;
          return;
        }
        // EvalCondition has already read its line to the end; going on to SkipToLineEnd would lose
        // the line after it.
        continue;
      } else if (level == 0 && mayTake && k == kBrPPElse) {
        SkipToLineEnd(true);
        m_depth++;
        return;
      }
    }
    SkipToLineEnd(true);
  }
}

namespace brtoken {

// `#if` expressions over tokens scanned in line mode.
class cCondEval {
 public:
  // Reads the first token at once. From here on m_tok is one token ahead, and each level below
  // leaves it on the first token it cannot use.
  explicit cCondEval(cBrTokenizer* t) : m_t(t) { Next(); }
  // The whole line must form one expression: "1 2" leaves a token over and fails.
  bool Run(uint32_t* out) {
    uint32_t v;
    if (!Comma(&v)) return false;
    if (m_tok.kind != kBrTokEol && m_tok.kind != kBrTokEnd) return false;
    *out = v;
    return true;
  }
  // After a failure the scanner stands in the middle of the line; this reads on to its end, so the
  // next line starts cleanly.
  void SkipLine() {
    while (m_tok.kind != kBrTokEol && m_tok.kind != kBrTokEnd) Next();
  }

 private:
  void Next() {
    if (!m_t->Scan(&m_tok, true)) m_tok.kind = kBrTokEnd;
  }
  bool Comma(uint32_t* v) {
    if (!Cond(v)) return false;
    if (m_tok.kind == kBrTokComma) {
      Next();
      if (!Cond(v)) return false;
    }
    return true;
  }
  // Both arms are read and computed, as their tokens have to be taken either way. A failure in the
  // arm not chosen therefore fails the whole condition.
  bool Cond(uint32_t* v) {
    if (!OrOr(v)) return false;
    while (m_tok.kind == kBrTokQuestion) {
      if (++m_depth > kMaxConditionNesting) return false;
      Next();
      uint32_t a, b;
      if (!Comma(&a)) return false;
      --m_depth;
      if (m_tok.kind != kBrTokColon) return false;
      Next();
      if (!OrOr(&b)) return false;
      *v = *v ? a : b;
    }
    return true;
  }
  // The right side is read even when the left one decides, for its tokens must be taken; AndAnd
  // does the same.
  bool OrOr(uint32_t* v) {
    if (!AndAnd(v)) return false;
    while (m_tok.kind == kBrTokOrOr) {
      Next();
      uint32_t b;
      if (!AndAnd(&b)) return false;
      *v = (*v || b) ? 1 : 0;
    }
    return true;
  }
  bool AndAnd(uint32_t* v) {
    if (!BitOr(v)) return false;
    while (m_tok.kind == kBrTokAndAnd) {
      Next();
      uint32_t b;
      if (!BitOr(&b)) return false;
      *v = (*v && b) ? 1 : 0;
    }
    return true;
  }
  bool BitOr(uint32_t* v) {
    if (!BitXor(v)) return false;
    while (m_tok.kind == kBrTokOr) {
      Next();
      uint32_t b;
      if (!BitXor(&b)) return false;
      *v |= b;
    }
    return true;
  }
  bool BitXor(uint32_t* v) {
    if (!BitAnd(v)) return false;
    while (m_tok.kind == kBrTokXor) {
      Next();
      uint32_t b;
      if (!BitAnd(&b)) return false;
      *v ^= b;
    }
    return true;
  }
  bool BitAnd(uint32_t* v) {
    if (!Equality(v)) return false;
    while (m_tok.kind == kBrTokAnd) {
      Next();
      uint32_t b;
      if (!Equality(&b)) return false;
      *v &= b;
    }
    return true;
  }
  bool Equality(uint32_t* v) {
    if (!Relation(v)) return false;
    while (m_tok.kind == kBrTokEq || m_tok.kind == kBrTokNotEq) {
      // Kept because Next overwrites m_tok. The result compares two truths: for 3 != 4 the
      // operator is not "==" and the values differ, so false == false gives 1.
      int k = m_tok.kind;
      Next();
      uint32_t b;
      if (!Relation(&b)) return false;
      *v = (k == kBrTokEq) == (*v == b) ? 1 : 0;
    }
    return true;
  }
  bool Relation(uint32_t* v) {
    if (!Shift(v)) return false;
    for (;;) {
      int k = m_tok.kind;
      if (k != kBrTokLess && k != kBrTokLessEq && k != kBrTokGreater && k != kBrTokGreaterEq)
        return true;
      Next();
      uint32_t b;
      if (!Shift(&b)) return false;
      // The comparison is unsigned: -1 is held as 4294967295, so -1 < 0 is false.
      bool r = k == kBrTokLess ? *v < b : k == kBrTokLessEq ? *v <= b : k == kBrTokGreater ? *v > b : *v >= b;
      *v = r ? 1 : 0;
    }
  }
  // The count is taken modulo 32, since shifting a 32-bit value by 32 or more is undefined in C++:
  // 1 << 33 gives 2. A right shift fills with zeros.
  bool Shift(uint32_t* v) {
    if (!Additive(v)) return false;
    while (m_tok.kind == kBrTokShl || m_tok.kind == kBrTokShr) {
      int k = m_tok.kind;
      Next();
      uint32_t b;
      if (!Additive(&b)) return false;
      *v = k == kBrTokShl ? *v << (b % 32) : *v >> (b % 32);
    }
    return true;
  }
  // Wraps modulo 2^32, so 0 - 1 gives 4294967295.
  bool Additive(uint32_t* v) {
    if (!Multiplicative(v)) return false;
    while (m_tok.kind == kBrTokPlus || m_tok.kind == kBrTokMinus) {
      int k = m_tok.kind;
      Next();
      uint32_t b;
      if (!Multiplicative(&b)) return false;
      *v = k == kBrTokPlus ? *v + b : *v - b;
    }
    return true;
  }
  bool Multiplicative(uint32_t* v) {
    if (!Unary(v)) return false;
    while (m_tok.kind == kBrTokStar || m_tok.kind == kBrTokSlash || m_tok.kind == kBrTokPercent) {
      int k = m_tok.kind;
      Next();
      uint32_t b;
      if (!Unary(&b)) return false;
      if (k == kBrTokStar) {
        *v *= b;
      } else {
        if (b == 0) return false;  // division by zero makes the condition false
        *v = k == kBrTokSlash ? *v / b : *v % b;
      }
    }
    return true;
  }
  bool Unary(uint32_t* v) {
    int k = m_tok.kind;
    if (k == kBrTokNot || k == kBrTokTilde || k == kBrTokMinus) {
      Next();
      if (!Primary(v)) return false;
      *v = k == kBrTokNot ? (*v ? 0 : 1) : k == kBrTokTilde ? ~*v : 0u - *v;
      return true;
    }
    return Primary(v);
  }
  // Macros and defined(X) do not show up here as such: Scan has already replaced them, the latter
  // by the number 1 or 0.
  bool Primary(uint32_t* v) {
    if (m_tok.kind == kBrTokNumber) {
      *v = static_cast<uint32_t>(m_tok.value);
      Next();
      return true;
    }
    // A name still left after expansion counts as 0, so an undefined macro in a condition is false
    // and not an error.
    if (m_tok.kind == kBrTokName) {
      *v = 0;
      Next();
      return true;
    }
    if (m_tok.kind == kBrTokLParen) {
      // Shares its counter with the '?' arms. It is not lowered on failure, which does no harm
      // because a failure ends the evaluation.
      if (++m_depth > kMaxConditionNesting) return false;
      Next();
      if (!Comma(v)) return false;
      if (m_tok.kind != kBrTokRParen) return false;
      Next();
      --m_depth;
      return true;
    }
    return false;
  }

  // Parentheses and conditional arms nested in one another: deeper, the condition is not valid
  // (it is false, as any other condition that cannot be read), and the evaluation holds on a
  // small stack.
  static constexpr int kMaxConditionNesting = 256;
  cBrTokenizer* m_t;
  cBrToken m_tok;
  int m_depth = 0;
};

}  // namespace brtoken

bool cBrTokenizer::EvalCondition() {
  // Set before the evaluator is made, because its constructor already scans a token. The flag
  // gives "defined" its meaning and keeps a macro's '(' from being looked for on the next line.
  m_inCondition = true;
  brtoken::cCondEval eval(this);
  uint32_t v = 0;
  bool ok = eval.Run(&v);
  eval.SkipLine();
  m_inCondition = false;
  return ok && v != 0;
}

void cBrTokenizer::Define(int32_t lineStart) {
  SkipBlanksInLine(nullptr);
  cStr name;
  ReadName(&name);
  if (name.IsEmpty()) {
    Report(4015, nullptr);
    SkipToLineEnd(true);
    return;
  }
  // m_macros is used without a test: Directive gets here only after finding the directive's own
  // name in it.
  cBrPPSymbol* old = m_macros->Find(name.GetText());
  // Built-in names and keywords are refused, while an ordinary macro may be defined again and is
  // replaced below.
  if ((old && !brtoken::IsMacroKind(old->kind)) || cBrPPSymbolTable::Keywords().Find(name.GetText())) {
    Report(4015, nullptr);
    SkipToLineEnd(true);
    return;
  }
  std::vector<cStr> formals;
  bool function = false;
  // No blanks are skipped before this test. "#define F(x)" takes a formal, whereas "#define F (x)"
  // is an object macro with the body "(x)".
  if (Cur() == '(') {
    function = true;
    Adv();
    SkipBlanksInLine(nullptr);
    if (Cur() == ')') {
      Adv();
    } else {
      for (;;) {
        SkipBlanksInLine(nullptr);
        cStr f;
        ReadName(&f);
        // An index byte is 0x20 + index and must stay below 0x80.
        if (f.IsEmpty() || static_cast<int>(formals.size()) >= kBrMaxFormals) {
          Report(4017, nullptr);
          SkipToLineEnd(true);
          return;
        }
        formals.push_back(f);
        SkipBlanksInLine(nullptr);
        if (Cur() == ',') {
          Adv();
          continue;
        }
        if (Cur() == ')') {
          Adv();
          break;
        }
        Report(4017, nullptr);
        SkipToLineEnd(true);
        return;
      }
    }
  }
  // Gives the formal's place in the list or -1; for an object macro the list is empty, so no name
  // in the body matches.
  auto formalIndex = [&formals](const cStr& n) {
    for (size_t i = 0; i < formals.size(); i++)
      if (strcmp(formals[i].GetText(), n.GetText()) == 0) return static_cast<int>(i);
    return -1;
  };
  cStr body;
  bool lastBlank = false;
  SkipBlanksInLine(nullptr);
  for (;;) {
    int c = Cur();
    if (c < 0 || brtoken::IsLineEnd(c)) break;
    bool gap = false;
    if (brtoken::IsBlank(c) || (c == '/' && (PeekAt(1) == '*' || PeekAt(1) == '/')) ||
        (c == '\\' && brtoken::IsLineEnd(PeekAt(1)))) {
      // A run of blanks, comments and joined lines shrinks to one blank, and none is kept at the
      // front of the body.
      SkipBlanksInLine(&gap);
      if (!body.IsEmpty() && !lastBlank) body.Append(' ');
      lastBlank = true;
      continue;
    }
    lastBlank = false;
    if (brtoken::IsNameStart(c)) {
      cStr n;
      ReadName(&n);
      int i = formalIndex(n);
      // A formal is stored as a marker byte and 0x20 plus its index. For "#define ADD(a,b) a + b"
      // the body is marker, 0x20, " + ", marker, 0x21 and a closing blank.
      if (i >= 0) {
        body.Append(static_cast<char>(kBrBodyFormal));
        body.Append(static_cast<char>(0x20 + i));
      } else {
        body += n;
      }
      continue;
    }
    // Literals are copied whole, so a formal's name between quotes is not replaced.
    if (c == '"' || c == '\'') {
      cStr lit(static_cast<char>(c));
      Adv();
      ReadLiteral(c, &lit, false);
      body += lit;
      continue;
    }
    if (c == '#') {
      Adv();
      if (Cur() == '#') {
        Adv();
        body.Append(static_cast<char>(kBrBodyPaste));
        continue;
      }
      SkipBlanksInLine(nullptr);
      cStr n;
      ReadName(&n);
      // A single '#' must stand before a formal. In an object macro there is none, so the
      // definition is refused; an older one stays, as it is removed only further down.
      int i = function ? formalIndex(n) : -1;
      if (i < 0) {
        Report(4018, nullptr);
        SkipToLineEnd(true);
        return;
      }
      body.Append(static_cast<char>(kBrBodyStringize));
      body.Append(static_cast<char>(0x20 + i));
      continue;
    }
    body.Append(static_cast<char>(c));
    Adv();
  }
  // Taken before the line end is skipped, so the recorded length does not include it.
  int32_t end = static_cast<cBrFileInput*>(m_fileInput)->Position();
  SkipToLineEnd(true);
  // A blank run before the line end was kept as one blank; the body ends in exactly one.
  if (!lastBlank) body.Append(' ');
  // Done only when the new definition has been read without error. The old symbol's destructor
  // also takes it out of the file's macro list.
  if (old) m_macros->RemoveAndDestroy(old);
  auto* s = new cBrPPSymbol;
  s->name = name;
  s->kind = function ? kBrPPFunction : kBrPPObject;
  s->formals = formals;
  s->count = static_cast<uint16_t>(formals.size());
  s->definition.start = lineStart;
  s->definition.length = end - lineStart;
  s->body = body;
  m_macros->Insert(s);
  // The list only records the symbol; the table still owns it.
  if (m_fileMacros) m_fileMacros->Append(s);
}

void cBrTokenizer::Undef() {
  SkipBlanksInLine(nullptr);
  cStr name;
  ReadName(&name);
  SkipToLineEnd(true);
  if (name.IsEmpty()) {
    Report(4016, nullptr);
    return;
  }
  cBrPPSymbol* s = m_macros->Find(name.GetText());
  if ((s && !brtoken::IsMacroKind(s->kind)) || cBrPPSymbolTable::Keywords().Find(name.GetText())) {
    Report(4016, nullptr);
    return;
  }
  // A name that is not defined is passed over without a message.
  if (s) m_macros->RemoveAndDestroy(s);
}

// ---------------------------------------------------------------------------------------------
// Macro expansion.

void cBrTokenizer::PreExpand(const cStr& arg, cStr* out) {
  cBrToken at;
  // A plain string input and not an expansion: Scan has to stop at the argument's end and must not
  // read on in the text below.
  auto* input = new cBrStringInput(this, arg, at);
  Push(input);
  cBrToken tok;
  for (;;) {
    if (!Scan(&tok, false)) break;
    // A gap in front of a token becomes one blank in the expanded argument.
    if (m_gapBefore && !out->IsEmpty()) out->Append(' ');
    *out += tok.text;
  }
  while (m_top != input) PopAndDestroy();
  PopAndDestroy();
  // Added even for an empty argument, so an expanded argument always ends in a blank and cannot
  // grow together with what follows it.
  out->Append(' ');
}

// Builds the macro's text from its stored body. An ordinary formal takes the expanded argument;
// one after the '#' or '##' marker takes the argument as it was written.
void cBrTokenizer::Substitute(cBrPPSymbol* sym, const std::vector<cStr>& raw,
                              const std::vector<cStr>& expanded, cStr* out) {
  const cStr& b = sym->body;
  int n = b.GetLength();
  auto trimmed = [](const cStr& s, bool lead, bool trail) {
    int i = 0, e = s.GetLength();
    if (lead)
      while (i < e && s[i] == ' ') i++;
    if (trail)
      while (e > i && s[e - 1] == ' ') e--;
    return cStr(s.GetText() + i, e - i);
  };
  for (int i = 0; i < n; i++) {
    unsigned char c = static_cast<unsigned char>(b[i]);
    if ((c == kBrBodyFormal || c == kBrBodyStringize) && i + 1 < n) {
      size_t idx = static_cast<unsigned char>(b[++i]) - 0x20u;
      // Fewer arguments than formals were given: the missing one adds nothing. expanded has as
      // many entries as raw, so this test covers both.
      if (idx >= raw.size()) continue;
      if (c == kBrBodyFormal) {
        *out += expanded[idx];
      } else {
        cStr s = trimmed(raw[idx], true, true);
        out->Append('"');
        for (int k = 0; k < s.GetLength(); k++) {
          // Quotes in the argument are escaped, so "hi" with its quotes becomes "\"hi\"" and stays
          // one literal.
          if (s[k] == '"') out->Append('\\');
          out->Append(s[k]);
        }
        out->Append('"');
      }
    } else if (c == kBrBodyPaste) {
      while (!out->IsEmpty() && (*out)[out->GetLength() - 1] == ' ') out->SetLength(out->GetLength() - 1);
      // Blanks on both sides of the paste marker are dropped. With x and y for a ## b, "x " is cut
      // to "x" and "y " added, which gives "xy ".
      int j = i + 1;
      while (j < n && b[j] == ' ') j++;
      if (j + 1 < n && static_cast<unsigned char>(b[j]) == kBrBodyFormal) {
        size_t idx = static_cast<unsigned char>(b[j + 1]) - 0x20u;
        if (idx < raw.size()) *out += trimmed(raw[idx], true, false);
        i = j + 1;
      } else {
        // Back by one, because the loop's own i++ then lands on the first byte behind the blanks.
        i = j - 1;
      }
    } else {
      out->Append(static_cast<char>(c));
    }
  }
}

bool cBrTokenizer::Expand(cBrPPSymbol* sym, const cBrToken& at, cStr* result) {
  (void)at;
  // Leaves the replacement text in result for Scan to push, after reading the arguments, if there
  // are any, from the input. The results end in a blank, so their last token does not touch the
  // text that follows.
  switch (sym->kind) {
    case kBrPPLineNo: result->Format("%d ", currentLineNumber); return true;
    case kBrPPFile: *result = "\"file.ext\" "; return true;
    case kBrPPDate: *result = m_date + " "; return true;
    case kBrPPTime: *result = m_time + " "; return true;
    case kBrPPStdc: *result = "1 "; return true;
    case kBrPPDefined: {
      if (!m_inCondition) {
        *result = "0 ";
        return true;
      }
      // The operand is read with ReadName and not with Scan, or a defined macro would be expanded
      // before it could be tested.
      SkipBlanksInLine(nullptr);
      bool paren = Cur() == '(';
      if (paren) {
        Adv();
        SkipBlanksInLine(nullptr);
      }
      cStr n;
      ReadName(&n);
      if (paren) {
        SkipBlanksInLine(nullptr);
        if (Cur() == ')') Adv();
      }
      *result = IsDefinedMacro(n.GetText()) ? "1 " : "0 ";
      return true;
    }
    case kBrPPObject: {
      std::vector<cStr> none;
      Substitute(sym, none, none, result);
      return true;
    }
    default: break;
  }
  // Function-like: the invocation needs its parenthesis (within the line of a condition).
  for (;;) {
    // Cur may leave a finished expansion here, so the '(' can come from below: with "#define G F",
    // the F from G(1) finds its parenthesis in the file.
    int c = Cur();
    if (brtoken::IsBlank(c) || (brtoken::IsLineEnd(c) && !m_inCondition)) {
      Adv();
      continue;
    }
    break;
  }
  // Without '(' the name stands for itself. It is pushed as an expansion of the same macro, so the
  // mark on the symbol keeps Scan from trying again without end.
  if (Cur() != '(') {
    *result = sym->name + " ";
    return true;
  }
  Adv();
  // Starts with one argument, so "F()" has a single empty one.
  std::vector<cStr> raw(1);
  int depth = 1;
  bool failed = false;
  auto addBlank = [&raw]() {
    cStr& a = raw.back();
    if (a.IsEmpty() || a[a.GetLength() - 1] != ' ') a.Append(' ');
  };
  for (;;) {
    int c = Cur();
    if (c < 0) {
      Report(4005, nullptr);
      failed = true;
      break;
    }
    if (brtoken::IsBlank(c) || brtoken::IsLineEnd(c) ||
        (c == '/' && (PeekAt(1) == '*' || PeekAt(1) == '/')) ||
        (c == '\\' && brtoken::IsLineEnd(PeekAt(1)))) {
      if (brtoken::IsLineEnd(c)) Adv();
      else SkipBlanksInLine(nullptr);
      addBlank();
      continue;
    }
    if (brtoken::IsNameStart(c)) {
      ReadName(&raw.back());
      continue;
    }
    // Read whole, so commas and parentheses inside a literal do not divide the arguments.
    if (c == '"' || c == '\'') {
      raw.back().Append(static_cast<char>(c));
      Adv();
      ReadLiteral(c, &raw.back(), false);
      continue;
    }
    Adv();
    if (c == '(') {
      depth++;
    } else if (c == ')') {
      // Only a comma at depth 1 separates: F((a,b),c) has the arguments "(a,b)" and "c". The
      // closing parenthesis leaves the loop before it could be appended.
      if (--depth == 0) break;
    } else if (c == ',' && depth == 1) {
      // With two formals the first comma finds one argument and passes; a second finds two and
      // fails.
      if (raw.size() >= sym->formals.size()) {
        Report(4004, nullptr);
        failed = true;
        break;
      }
      addBlank();
      raw.emplace_back();
      continue;
    }
    raw.back().Append(static_cast<char>(c));
  }
  // A macro without formals may have only blanks between its parentheses, and these were collected
  // as its one argument.
  if (!failed && sym->formals.empty()) {
    const cStr& a = raw[0];
    bool blank = true;
    for (int i = 0; i < a.GetLength(); i++)
      if (a[i] != ' ') blank = false;
    if (!blank) {
      Report(4004, nullptr);
      failed = true;
    }
  }
  if (failed) {
    // The invocation stays as read: the name and the arguments so far, closed.
    *result = sym->name + "( ";
    for (const cStr& a : raw) {
      *result += a;
      *result += ", ";
    }
    *result += ") ";
    return true;
  }
  addBlank();
  std::vector<cStr> expanded;
  // Runs after all arguments are read, because PreExpand puts its own input on top of the stack.
  // The macro is not marked as expanding yet, so the inner call in F(F(1)) is expanded too.
  for (const cStr& a : raw) {
    cStr e;
    PreExpand(a, &e);
    expanded.push_back(e);
  }
  Substitute(sym, raw, expanded, result);
  return true;
}
