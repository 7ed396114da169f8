// The browser parser's scanner: tokens, the preprocessor symbol tables, the stack of inputs
// (source lines, macro expansions, argument buffers) and `cBrTokenizer`, which turns one source
// file into tokens with a built-in C preprocessor. Included files are reported, never read.
#pragma once

#include <cstdint>
#include <vector>

#include "str.h"

// {start, length} in characters of a source text; start -1 is "no extent".
struct sExtent {
  int32_t start = -1;
  int32_t length = 0;
};

enum eBrTokenKind {
  kBrTokName = 1, kBrTokNumber = 2, kBrTokString = 3, kBrTokChar = 4, kBrTokDot = 5,
  kBrTokEllipsis = 6, kBrTokComma = 7, kBrTokQuestion = 8, kBrTokColon = 9, kBrTokScope = 10,
  kBrTokNotEq = 12, kBrTokLess = 13, kBrTokLessEq = 14, kBrTokAssign = 15, kBrTokEq = 16,
  kBrTokGreater = 17, kBrTokGreaterEq = 18, kBrTokAndAnd = 19, kBrTokOrOr = 20, kBrTokOr = 21,
  kBrTokXor = 22, kBrTokAnd = 23, kBrTokShl = 24, kBrTokShr = 25, kBrTokPlus = 26, kBrTokMinus = 27,
  kBrTokStar = 28, kBrTokSlash = 29, kBrTokPercent = 30, kBrTokNot = 31, kBrTokTilde = 32,
  kBrTokArrow = 43, kBrTokLParen = 55, kBrTokRParen = 56, kBrTokEol = 57, kBrTokLBracket = 58,
  kBrTokRBracket = 59, kBrTokLBrace = 60, kBrTokRBrace = 61, kBrTokSemi = 62, kBrTokArrowStar = 63,
  kBrTokEnd = 64, kBrTokAt = 65
};

// Keyword ids of the keyword table.
enum eBrKeyword {
  kBrKwPublic = 1, kBrKwPrivate = 2, kBrKwProtected = 3, kBrKwClass = 4, kBrKwStruct = 5,
  kBrKwUnion = 6, kBrKwConst = 8, kBrKwVolatile = 9, kBrKwInline = 12, kBrKwVirtual = 13,
  kBrKwFriend = 16, kBrKwTypedef = 17, kBrKwAuto = 20, kBrKwRegister = 21, kBrKwStatic = 22,
  kBrKwExtern = 23, kBrKwCdecl = 26, kBrKwStdcall = 31, kBrKwImport = 35, kBrKwExport = 36,
  kBrKwNear = 39, kBrKwFar = 40, kBrKwHuge = 41, kBrKwCs = 42, kBrKwSs = 43, kBrKwUnsigned = 47,
  kBrKwSigned = 48, kBrKwShort = 49, kBrKwLong = 50, kBrKwChar = 53, kBrKwInt = 54,
  kBrKwFloat = 55, kBrKwDouble = 56, kBrKwVoid = 57, kBrKwEnum = 59, kBrKwOperator = 60,
  kBrKwNew = 61, kBrKwDelete = 62, kBrKwTemplate = 63, kBrKwBased = 64, kBrKwDeclspec = 65,
  kBrKwAsm = 66, kBrKwThrows = 67, kBrKwExtends = 68, kBrKwImplements = 69, kBrKwInterface = 70,
  kBrKwPackage = 71, kBrKwJImport = 72, kBrKwFinal = 74, kBrKwSynchronized = 75,
  kBrKwAbstract = 76, kBrKwNative = 77
};

// Symbol kinds of the preprocessor tables.
enum eBrPPKind {
  kBrPPObject = 1, kBrPPFunction = 2, kBrPPIf = 3, kBrPPIfdef = 4, kBrPPIfndef = 5, kBrPPElif = 6,
  kBrPPElse = 7, kBrPPEndif = 8, kBrPPInclude = 9, kBrPPDefine = 10, kBrPPUndef = 11,
  kBrPPLine = 12, kBrPPError = 13, kBrPPPragma = 14, kBrPPDate = 15, kBrPPTime = 16,
  kBrPPFile = 17, kBrPPLineNo = 18, kBrPPStdc = 19, kBrPPDefined = 20, kBrPPKeyword = 21
};

// Body encoding bytes of a macro: a formal's use, a stringized formal, a paste.
constexpr unsigned char kBrBodyFormal = 0x9C;
constexpr unsigned char kBrBodyStringize = 0x9B;
constexpr unsigned char kBrBodyPaste = 0x9A;
constexpr int kBrMaxFormals = 96;

// The class (1 to 32) of a source byte; 0 is NUL, the end of a buffer.
int BrCharClass(unsigned char c);

struct cBrToken {
  int kind = 0;
  int keywordId = 0;
  int32_t value = 0;
  int32_t start = -1;
  int32_t length = 0;
  int32_t gapStart = -1;
  int32_t span = 0;
  cStr text;
  bool fromExpansion = false;
  // Where reading stood after the token (and the blanks ending its line); the token's end for
  // tokens of expansions.
  int32_t after = -1;
};

class cBrPPMacroList;

struct cBrPPSymbol {
  ~cBrPPSymbol();
  void Unlink();

  // Per-file macro list links (self-linked when unlinked).
  cBrPPSymbol* listNext = this;
  cBrPPSymbol* listPrev = this;
  cStr name;
  uint16_t count = 0;
  sExtent definition;
  std::vector<cStr> formals;
  bool expanding = false;
  int kind = 0;
  int id = 0;
  cStr body;
};

// The macros defined while one file was parsed, in definition order. The list does not own
// them: the macro table does; a destroyed macro leaves its list.
class cBrPPMacroList {
 public:
  cBrPPMacroList() { m_head.listNext = m_head.listPrev = &m_head; }
  ~cBrPPMacroList();
  void Append(cBrPPSymbol* symbol);
  cBrPPSymbol* First() const { return m_head.listNext == &m_head ? nullptr : m_head.listNext; }
  cBrPPSymbol* Next(cBrPPSymbol* s) const { return s->listNext == &m_head ? nullptr : s->listNext; }
  bool IsEmpty() const { return First() == nullptr; }

 private:
  cBrPPSymbol m_head;
};

// A hash set of symbols by name that grows with its contents (a project's macros accumulate file
// by file), so a look-up stays short however many there are. Of two symbols of the same name the
// one entered first is found. Mode 1: directives and predefined names; mode 2: the keywords.
class cBrPPSymbolTable {
 public:
  explicit cBrPPSymbolTable(int mode);
  ~cBrPPSymbolTable();
  cBrPPSymbolTable(const cBrPPSymbolTable&) = delete;
  cBrPPSymbolTable& operator=(const cBrPPSymbolTable&) = delete;

  cBrPPSymbol* Find(const char* name) const;
  void Insert(cBrPPSymbol* symbol);
  // Takes the symbol (found by identity) out of the table and destroys it.
  void RemoveAndDestroy(cBrPPSymbol* symbol);
  // Takes the symbol (found by identity) out of the table without destroying it.
  bool Remove(cBrPPSymbol* symbol);
  // Destroys every macro and re-enters the built-in entries of the table's mode.
  void Clear();
  int Mode() const { return m_mode; }
  template <class F>
  void ForEach(F f) const {
    for (const auto& b : m_buckets)
      for (cBrPPSymbol* s : b) f(s);
  }

  static const cBrPPSymbolTable& Keywords();

 private:
  void Fill();
  std::vector<cBrPPSymbol*>& BucketOf(const char* name);
  const std::vector<cBrPPSymbol*>& BucketOf(const char* name) const;
  void Grow();
  static constexpr size_t kFirstBuckets = 128;  // a power of two
  int m_mode;
  size_t m_count = 0;
  std::vector<std::vector<cBrPPSymbol*>> m_buckets;
};

// What the tokenizer reads a file through: the position of the next line and the lines, each
// with its line end.
class cBrLineSource {
 public:
  virtual ~cBrLineSource() = default;
  virtual int32_t LinePosition() = 0;
  virtual bool ReadLine(cStr* text) = 0;
};

// A line source over a text held in memory.
class cBrTextLineSource : public cBrLineSource {
 public:
  explicit cBrTextLineSource(const cStr& text) : m_text(text) {}
  int32_t LinePosition() override { return m_pos; }
  bool ReadLine(cStr* text) override;

 private:
  cStr m_text;
  int32_t m_pos = 0;
};

class cBrTokenizer;

class cBrInput {
 public:
  explicit cBrInput(cBrTokenizer* owner) : m_owner(owner) {}
  virtual ~cBrInput() = default;
  // Loads more text when the buffer is used up; false at its end.
  virtual bool Refill() = 0;
  virtual int32_t MarkGap() = 0;
  virtual int32_t MarkStart() = 0;
  virtual int32_t LengthSinceStart() = 0;
  virtual int32_t SpanSinceGap() = 0;
  virtual bool AllowsDirectives() const { return false; }
  virtual bool IsExpansion() const { return true; }
  // Expansion inputs end themselves when used up.
  virtual bool EndsItself() const { return false; }

  cStr buffer;
  int pos = 0;
  bool atLineStart = false;
  cBrInput* below = nullptr;

 protected:
  cBrTokenizer* m_owner;
};

class cBrTokenSaver {
 public:
  explicit cBrTokenSaver(cBrTokenizer* t) : m_tokenizer(t) {}
  ~cBrTokenSaver() { SetActive(false); }
  void SetActive(bool on);
  size_t SavedIndex() const { return m_index; }

 private:
  cBrTokenizer* m_tokenizer;
  bool m_active = false;
  size_t m_index = 0;
};

class cBrExtentSaver {
 public:
  explicit cBrExtentSaver(cBrTokenizer* t) : m_tokenizer(t) {}
  ~cBrExtentSaver() { SetActive(false); }
  void SetActive(bool on);
  const cBrToken* LastToken() const;

 private:
  cBrTokenizer* m_tokenizer;
  bool m_active = false;
};

// What the tokenizer asks of the application: the stop flag, a yield during long reads, and the
// sending of parse messages to its agents.
class cBrParseHost {
 public:
  virtual ~cBrParseHost() = default;
  virtual bool StopRequested() { return false; }
  virtual void Yield() {}
  virtual void SendParseMessage(int id, const char* file, const char* argument) = 0;
};

const char* BrMessageText(int id);

class cBrTokenizer {
 public:
  cBrTokenizer(cBrPPSymbolTable* macros, bool reportEnabled, cBrPPMacroList* fileMacros);
  virtual ~cBrTokenizer();
  cBrTokenizer(const cBrTokenizer&) = delete;
  cBrTokenizer& operator=(const cBrTokenizer&) = delete;

  void SetHost(cBrParseHost* host) { m_host = host; }
  void SetFileName(const char* name) { m_fileName = name; }
  void SetSource(cBrLineSource* source);
  // Makes the current token valid; false at the end of input or on a stop request.
  bool NextToken();
  void Consume() { m_consumed = true; }
  cBrToken& Current() { return m_toks[m_pos]; }
  // Reads one raw token; false at the end of input.
  bool Scan(cBrToken* tok, bool lineMode);
  void PreprocessOnly();
  void Rewind(const cBrTokenSaver& saver);

  virtual void Report(int id, const char* argument);
  virtual void IncludeFile(int kind, const char* name) {}

  bool java = false;
  bool semicolonComment = false;
  bool preprocessOnly = false;
  int totalMessages = 0;
  uint16_t reportedMessages = 0;
  int reportsSuppressed = 0;
  int32_t currentLinePosition = 0;
  int currentLineNumber = 0;
  const char* FileName() const { return m_fileName.GetText(); }
  bool Stopped() { return m_host && m_host->StopRequested(); }
  cBrParseHost* Host() { return m_host; }

 private:
  friend class cBrTokenSaver;
  friend class cBrExtentSaver;
  friend class cBrFileInput;
  friend class cBrExpansionInput;

  // Character access over the input stack.
  int Cur();
  int PeekAt(int ahead);
  void Adv();
  cBrInput* Top() { return m_top; }
  void Push(cBrInput* input);
  void PopAndDestroy();

  void SkipBlanksInLine(bool* sawGap);
  void SkipToLineEnd(bool takeLineEnd);
  void ReadLiteral(int quote, cStr* text, bool includeName);
  void ReadName(cStr* text);
  void ConsumeTrailingBlanks();

  void Directive();
  bool EvalCondition();
  void SkipGroup(bool mayTake);
  void Define(int32_t lineStart);
  void Undef();
  void Include();
  bool IsDefinedMacro(const char* name) const;

  bool Expand(cBrPPSymbol* sym, const cBrToken& invocation, cStr* result);
  void PreExpand(const cStr& arg, cStr* out);
  void Substitute(cBrPPSymbol* sym, const std::vector<cStr>& raw, const std::vector<cStr>& expanded,
                  cStr* out);

  cBrPPSymbolTable* m_macros;
  cBrPPMacroList* m_fileMacros;
  cBrParseHost* m_host = nullptr;
  bool m_reportEnabled;
  uint16_t m_depth = 0;
  bool m_inCondition = false;
  // Whether blanks, comments or a line end came before the token just scanned.
  bool m_gapBefore = false;
  cStr m_date, m_time, m_fileName;

  cBrInput* m_top = nullptr;
  cBrInput* m_fileInput = nullptr;

  std::vector<cBrToken> m_toks;
  size_t m_pos = 0;
  bool m_consumed = true;
  bool m_primed = false;
  // While a token is read, the end of a macro's text ends the token: the input it started in is
  // not popped under it (the token's extent is measured in that input).
  bool m_holdInput = false;
  struct HoldInput {
    explicit HoldInput(cBrTokenizer* t) : tokenizer(t), was(t->m_holdInput) { t->m_holdInput = true; }
    ~HoldInput() { tokenizer->m_holdInput = was; }
    cBrTokenizer* tokenizer;
    bool was;
  };
  int m_rewindSavers = 0;
  int m_extentSavers = 0;
  cBrToken m_last;
  bool m_haveLast = false;
};
