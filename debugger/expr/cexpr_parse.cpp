// The C/C++ scanner and parser (cexpr.h): tokens, numbers and character constants, the grammar
// levels from assignment down to primary, type names, the predefined names and the error texts.
#include <cstring>
#include <string>
#include <vector>

#include "cexpr.h"
#include "dbg/kernel.h"
#include "exprclass.h"
#include "exprsyms.h"
#include "exprtext.h"

namespace CExpr {
void Emit(uint8_t code);
void ResetRememberedAddressType();

namespace {

// The index of a message is the error code passed to Fail and ReportError, so new texts may go
// only at the end and the order must stay. A text may hold 37 characters plus its terminator.
const char kCpMessages[44][38] = {
    "Illegal character", "String unterminated", "Constant out of range", "')' Expected", "'}' Expected",
    "']' Expected", "'(' Expected", "Rvalue Expected", "Lvalue Expected", "' Expected", "':' Expected",
    "Identifier Expected", "Error In Factor", "Identifier Not Found", "Structured Type Expected",
    "Type incompatibility", "Not a function or procedure", "Not addressable type", "Not sizeable type",
    "Identifier not a value", "Invalid Address", "No assignment in PMD", "Extra characters at end",
    "Internal error: see manual", "Not enough heap to evaluate", "'::' Expected", "Not a Class",
    "Not a Class member pointer", "Function: Argument mismatch", "Command not supported", "Invalid Register",
    "No Overloaded operator", "Expr. too long", "Not a Pointer", "Not a Record", "Illegal Pointer operation",
    "Inline function", "Illegal Scoping", "Static var not initialized", "Variable not found",
    "Function not found", "Illegal access, not in 16 bit mode", "Illegal access, not in 32 bit mode",
    "Function calls not allowed",
};

// Bits returned by the grammar functions to say how the operand just parsed may be used. kPlace
// marks something that can be assigned or have its address taken; a result of 0 is neither a value
// nor a place.
enum : int { kValue = 1, kPlace = 2, kTypeName = 4 };

// Token codes.
enum : int {
  // Several of these codes double as operator codes: Binary, Assignment and the prefix "++" and
  // "--" emit the token code itself, so renumbering a token changes the emitted expression. The
  // compound assignments have no names here; Scan gives them the contiguous codes 0x27 to 0x30.
  tEnd = 0x00, tAndAnd = 0x01, tStar = 0x03, tSlash = 0x04, tPercent = 0x05, tBang = 0x06, tPlus = 0x08,
  tMinus = 0x09, tOrOr = 0x0A, tEq = 0x0B, tNe = 0x0C, tGt = 0x0D, tGe = 0x0E, tLt = 0x0F, tLe = 0x10,
  tLParen = 0x12, tRParen = 0x13, tLBracket = 0x14, tRBracket = 0x15, tComma = 0x18, tSemi = 0x19,
  tDot = 0x1A, tColon = 0x1B, tIdent = 0x1E, tInc = 0x21, tDec = 0x23, tShr = 0x25, tShl = 0x26,
  tXor = 0x32, tTilde = 0x33, tAmp = 0x34, tBar = 0x35, tSizeof = 0x37, tAssign = 0x39, tArrow = 0x3A,
  tUnsigned = 0x3B, tLong = 0x3C, tShort = 0x3D, tQuestion = 0x3E, tDotStar = 0x40, tArrowStar = 0x41,
  tColonColon = 0x42, tNew = 0x44, tDelete = 0x45, tOperator = 0x46, tCard16 = 0x4A, tInt16 = 0x4B,
  tReal = 0x4E, tChar = 0x4F, tInt32 = 0x50, tCard32 = 0x51, tBlank = 0x53, tKwChar = 0x63, tKwInt = 0x64,
  tKwFloat = 0x68, tKwDouble = 0x69,
};

// The complete scanner state is a plain value, which lets PeekAhead save and restore it by
// assignment. The token decides which literal field is current: lit16 for tCard16, tInt16 and
// tChar, lit32 for tInt32 and tCard32, real for tReal.
struct CpScanner {
  int token = tEnd, previous = tEnd;
  int tokenStart = 0;
  char text[128] = {};
  int textLength = 0;
  uint16_t lit16 = 0;
  uint32_t lit32 = 0;
  double real = 0;
};

CpScanner cp_scan;
std::string cp_source;
// Holds the text of the last error reported; a successful parse does not clear it, so it means
// something only after an AbortError.
std::string cp_shown;
// Above zero while the middle operand of "?:" is parsed, which makes Segment leave the ":" to
// Conditional. Parentheses, subscripts and argument lists set it to 0 and put it back, because a
// ":" inside them cannot end the conditional.
int cp_conditionalDepth = 0;

ExprText::State& R() { return ExprText::Reader(); }
char Cur() { return R().current; }
int CurIndex() { return int(R().tokenStart); }
void Adv() { ExprText::Next(); }

// Characters past the 127th are dropped without an error, and the text stays terminated after each
// addition.
void AddText(char c) {
  if (cp_scan.textLength < 127) {
    cp_scan.text[cp_scan.textLength++] = c;
    cp_scan.text[cp_scan.textLength] = 0;
  }
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Accepts hexadecimal digits whatever the radix, so callers must compare the result with their own
// radix; -1 marks a character that is no digit.
int DigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Scans a number whose first digit has already been consumed. The prefix sets the radix: "0x"
// gives 16, another leading "0" gives 8 unless a point follows, anything else 10. The digits are
// also kept as text, since a point or exponent found later turns them into the start of a real.
void ScanNumber(char first) {
  int radix = 10;
  uint32_t value = 0;
  bool any = false;
  std::string digits;
  if (first == '0' && Cur() != '.') {
    radix = 8;
    if (Cur() == 'x' || Cur() == 'X') {
      radix = 16;
      Adv();
    }
    digits = "0";
  } else {
    value = uint32_t(first - '0');
    digits = std::string(1, first);
    any = true;
  }
  (void)any;
  for (;;) {
    int d = DigitValue(Cur());
    if (d < 0) break;
    // Must come before the radix check: "e" has the digit value 14 and would otherwise be refused
    // as an illegal decimal digit, so 1e10 could not be read.
    if (radix == 10 && (Cur() == 'e' || Cur() == 'E')) break;  // an exponent follows
    if (d >= radix) Fail(0);
    // Tests for overflow before multiplying. For 4294967295 the last step has value 429496729 and
    // digit 5, and (4294967295 - 5) / 10 is 429496729, which passes; with a final digit 6 the
    // quotient is 429496728 and the constant is out of range.
    if ((0xFFFFFFFFu - uint32_t(d)) / uint32_t(radix) < value) Fail(2);
    value = value * uint32_t(radix) + uint32_t(d);
    digits += Cur();
    Adv();
  }
  if (first == '0' && radix == 8 && digits.size() > 1) {
    // an octal number: the leading zero counted as its first digit
  }
  // The suffix forces a 32-bit constant even for a small value: 5L is tInt32, where a plain 5 in a
  // 16-bit program is tInt16.
  if (Cur() == 'L') {
    Adv();
    cp_scan.token = value <= 0x7FFFFFFF ? tInt32 : tCard32;
    cp_scan.lit32 = value;
    return;
  }
  if ((Cur() == '.' || Cur() == 'e' || Cur() == 'E') && radix == 10) {
    // A real: digits with a point, an exponent, or both (1e10).
    RealLit::Reset();
    // Replays the integer digits into the real literal. The point is added even when the source
    // has none, so 1e10 is built as "1." with the exponent 10.
    for (char c : digits) RealLit::AddDigit(c);
    RealLit::AddDigit('.');
    if (Cur() == '.') Adv();
    while (IsDigit(Cur())) {
      RealLit::AddDigit(Cur());
      Adv();
    }
    if (Cur() == 'E' || Cur() == 'e') {
      Adv();
      if (Cur() == '+') Adv();
      else if (Cur() == '-') {
        RealLit::AddExponentChar('-');
        Adv();
      }
      // An exponent letter, with or without a sign, needs at least one digit after it.
      if (!IsDigit(Cur())) Fail(2);
      while (IsDigit(Cur())) {
        RealLit::AddExponentChar(Cur());
        Adv();
      }
    }
    bool err = false;
    RealLit::Finish(&cp_scan.real, &err);
    if (err) Fail(2);
    cp_scan.token = tReal;
    return;
  }
  if (ExprAddrKind == 4) {
    // A 32-bit program's constants: int when the value fits, else unsigned (long).
    cp_scan.token = value <= 0x7FFFFFFF ? tInt32 : tCard32;
    cp_scan.lit32 = value;
  } else if (radix != 10 && value <= 0xFFFF) {
    cp_scan.token = tCard16;
    cp_scan.lit16 = uint16_t(value);
  } else if (value <= 0x7FFF) {
    cp_scan.token = tInt16;
    cp_scan.lit16 = uint16_t(value);
  } else {
    cp_scan.token = value <= 0x7FFFFFFF ? tInt32 : tCard32;
    cp_scan.lit32 = value;
  }
}

// Scans a character constant after its opening quote. The value must fit in one byte, and exactly
// one character or escape may stand before the closing quote.
void ScanChar() {
  char c = Cur();
  if (c == ExprText::kControl) Fail(0);
  if (uint8_t(c) < 32 && c != 9) Fail(1);
  if (c == 9) Fail(0);
  uint32_t v;
  if (c == '\\') {
    Adv();
    char e = Cur();
    if (e >= '0' && e <= '7') {
      v = 0;
      // Takes as many octal digits as follow and limits the value instead of the digit count: \101
      // gives 65 and \377 gives 255, while \400 reaches 256 and fails.
      while (Cur() >= '0' && Cur() <= '7') {
        v = v * 8 + uint32_t(Cur() - '0');
        if (v > 255) Fail(2);
        Adv();
      }
    } else if (e == 'x' || e == 'X') {
      Adv();
      if (DigitValue(Cur()) < 0) Fail(0);
      v = 0;
      while (DigitValue(Cur()) >= 0) {
        v = v * 16 + uint32_t(DigitValue(Cur()));
        if (v > 255) Fail(2);
        Adv();
      }
    } else {
      // An escaped character not listed here stands for itself, which is how a quote or a
      // backslash is written.
      v = e == 'n' ? 10 : e == 't' ? 9 : e == 'b' ? 8 : e == 'f' ? 12 : e == 'r' ? 13 : uint8_t(e);
      Adv();
    }
  } else {
    // The cast to unsigned keeps characters above 127 positive: byte 0xE9 gives 233 and is not
    // sign-extended into the upper half of lit16.
    v = uint8_t(c);
    Adv();
  }
  if (Cur() != '\'') Fail(9);
  Adv();
  cp_scan.token = tChar;
  cp_scan.lit16 = uint16_t(v);
}

struct CpKeyword {
  const char* text;
  int token;
};
// Matched by exact, case-sensitive comparison after a whole identifier has been read, so "integer"
// stays an identifier.
const CpKeyword kCpKeywords[] = {{"char", tKwChar}, {"double", tKwDouble}, {"delete", tDelete},
                                 {"float", tKwFloat}, {"int", tKwInt}, {"long", tLong},
                                 {"new", tNew}, {"operator", tOperator}, {"short", tShort},
                                 {"sizeof", tSizeof}, {"unsigned", tUnsigned}};

// Reads one token and leaves the reader on the first character after it. Blanks come back as a
// token of their own, which NextToken skips.
void Scan() {
  cp_scan.previous = cp_scan.token;
  cp_scan.token = tBlank;
  cp_scan.textLength = 0;
  cp_scan.text[0] = 0;
  // Taken before the first character is consumed, so that errors about a name can point at its
  // beginning.
  cp_scan.tokenStart = CurIndex();
  char c = Cur();
  // The end marker is not consumed, so scanning again at the end yields tEnd again.
  if (c == ExprText::kEndOfText) {
    cp_scan.token = tEnd;
    return;
  }
  Adv();
  if (c == ' ') {
    // Within a run of blanks only spaces are accepted; a tab or other control character is
    // reported as illegal. The end marker is tested separately so that trailing spaces end the
    // expression normally.
    while (uint8_t(Cur()) <= 32 && Cur() != ExprText::kEndOfText) {
      if (Cur() != ' ') Fail(0);
      Adv();
    }
    return;
  }
  if (IsLetter(c)) {
    AddText(c);
    while (IsLetter(Cur()) || IsDigit(Cur()) || Cur() == '$') {
      AddText(Cur());
      Adv();
    }
    cp_scan.token = tIdent;
    for (const CpKeyword& k : kCpKeywords)
      if (strcmp(cp_scan.text, k.text) == 0) cp_scan.token = k.token;
    return;
  }
  if (IsDigit(c)) {
    ScanNumber(c);
    return;
  }
  if (c == '\'') {
    ScanChar();
    return;
  }
  // Operator characters are collected as text too, because the names of operator functions are
  // composed from it: "operator" followed by "+=" becomes "operator+=".
  AddText(c);
  // Consumes the next character only if it is the expected one. Chained calls give the longest
  // match: ">>=" takes ">" and then "=" and yields 0x2C, while ">>" alone yields tShr.
  auto take = [&](char next) {
    if (Cur() == next) {
      AddText(next);
      Adv();
      return true;
    }
    return false;
  };
  switch (c) {
    case '<':
      if (take('=')) cp_scan.token = tLe;
      else if (take('<')) cp_scan.token = take('=') ? 0x2D : tShl;
      else cp_scan.token = tLt;
      return;
    case '>':
      if (take('=')) cp_scan.token = tGe;
      else if (take('>')) cp_scan.token = take('=') ? 0x2C : tShr;
      else cp_scan.token = tGt;
      return;
    case '.': cp_scan.token = take('*') ? tDotStar : tDot; return;
    case ':': cp_scan.token = take(':') ? tColonColon : tColon; return;
    case '*': cp_scan.token = take('=') ? 0x29 : tStar; return;
    case '/': cp_scan.token = take('=') ? 0x2A : tSlash; return;
    case '%': cp_scan.token = take('=') ? 0x2B : tPercent; return;
    case '^': cp_scan.token = take('=') ? 0x30 : tXor; return;
    case '!': cp_scan.token = take('=') ? tNe : tBang; return;
    // The code 0x31 lies outside the range that Assignment accepts, so "~=" is scanned as one
    // token but starts no assignment.
    case '~': cp_scan.token = take('=') ? 0x31 : tTilde; return;
    case '=': cp_scan.token = take('=') ? tEq : tAssign; return;
    case '+': cp_scan.token = take('+') ? tInc : take('=') ? 0x27 : tPlus; return;
    case '-':
      if (take('>')) cp_scan.token = take('*') ? tArrowStar : tArrow;
      else cp_scan.token = take('-') ? tDec : take('=') ? 0x28 : tMinus;
      return;
    case '&': cp_scan.token = take('&') ? tAndAnd : take('=') ? 0x2E : tAmp; return;
    case '|': cp_scan.token = take('|') ? tOrOr : take('=') ? 0x2F : tBar; return;
    case '(': cp_scan.token = tLParen; return;
    case ')': cp_scan.token = tRParen; return;
    case '[': cp_scan.token = tLBracket; return;
    case ']': cp_scan.token = tRBracket; return;
    case ',': cp_scan.token = tComma; return;
    case ';': cp_scan.token = tSemi; return;
    case '?': cp_scan.token = tQuestion; return;
    default: Fail(0);
  }
}

void NextToken() {
  do {
    Scan();
  } while (cp_scan.token == tBlank);
}

// Looks one token ahead; everything but the current-token code is restored.
int PeekAhead(std::string* aheadText = nullptr) {
  // Scanning ahead overwrites the current token, its text and its literal value, which the caller
  // still needs. Only an error in the token ahead has a lasting effect, since it aborts the parse
  // at once.
  CpScanner saved = cp_scan;
  ExprText::State reader = R();
  std::string textCopy = R().text ? R().text : "";
  NextToken();
  int ahead = cp_scan.token;
  // Copied before the scanner is restored, as the restored text is that of the current token
  // again.
  if (aheadText) *aheadText = cp_scan.text;
  cp_scan = saved;
  R().position = reader.position;
  R().tokenStart = reader.tokenStart;
  R().current = reader.current;
  R().upper = reader.upper;
  R().previous = reader.previous;
  R().atEnd = reader.atEnd;
  R().pending = reader.pending;
  R().hasPending = reader.hasPending;
  return ahead;
}

// ---- predefined names ----------------------------------------------------------------------

struct CpPredef {
  const char* name;
  int reg;  // -1 for NULL
  // Type kind in the numbering TypeName uses: 7 for unsigned long, 5 for unsigned short, 3 for
  // char, 12 for double.
  uint8_t kind;
};
// Name tests these register numbers to find the registers refused in a 16-bit program (0 to 7, 11
// and 12), so they cannot be changed here alone. "eip" and "ip" share number 14 and are told apart
// by their spelling.
const CpPredef kCpPredef[] = {
    {"eax", 0, 7}, {"ebx", 1, 7}, {"ecx", 2, 7}, {"edx", 3, 7}, {"esi", 4, 7}, {"edi", 5, 7},
    {"ebp", 6, 7}, {"esp", 7, 7}, {"cs", 8, 5}, {"ds", 9, 5}, {"es", 10, 5}, {"fs", 11, 5},
    {"gs", 12, 5}, {"ss", 13, 5}, {"eip", 14, 7}, {"ip", 14, 7}, {"_f", 15, 7}, {"fp0", 16, 12},
    {"fp1", 17, 12}, {"fp2", 18, 12}, {"fp3", 19, 12}, {"fp4", 20, 12}, {"fp5", 21, 12}, {"fp6", 22, 12},
    {"fp7", 23, 12}, {"ax", 24, 5}, {"bx", 25, 5}, {"cx", 26, 5}, {"dx", 27, 5}, {"si", 28, 5},
    {"di", 29, 5}, {"bp", 30, 5}, {"sp", 31, 5}, {"al", 32, 3}, {"bl", 33, 3}, {"cl", 34, 3},
    {"dl", 35, 3}, {"ah", 36, 3}, {"bh", 37, 3}, {"ch", 38, 3}, {"dh", 39, 3}, {"NULL", -1, 29},
};
// Filled by BeginParse and emptied by EndParse. Parse has to run between the two, or register
// names and NULL are looked up as ordinary program symbols.
std::vector<ExprSymRec> cp_predefined;

bool CpEqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a >= 'a' && *a <= 'z' ? char(*a - 32) : *a;
    char y = *b >= 'a' && *b <= 'z' ? char(*b - 32) : *b;
    if (x != y) return false;
  }
  // True only if both strings ended together; a mere prefix is not equal.
  return *a == *b;
}

// ---- grammar -------------------------------------------------------------------------------

int Expression();
int Assignment();
void Arguments(uint8_t argCode);
int CastExpr();
int Unary();

// A place passes as well, since its content can be read; only an operand with neither bit is
// refused.
void ValueRequired(int flags) {
  if (!(flags & (kValue | kPlace))) Fail(7);
}
// Before "->" reaches a class member: a pointer variable's value must be readable where the
// variable lives ("Invalid Address" otherwise).
void CheckObjectPointer() {
  // Node 1 is the one emitted last, so this has to run before the indirection is emitted, while
  // the pointer variable is still on top. Anything but a plain pointer variable to a class passes
  // unchecked.
  InterpassNode p;
  Interpass::PeekNode(1, &p);
  ExprTypeDesc target;
  if (p.code != 30 || p.type.kind != 36 || !ExprClass::PointerTarget(p.type, &target) || !ExprClass::IsClass(target))
    return;
  dbg::TargetAddrRec at;
  // Without a loaded program or a known address there is no memory to test, and the check is
  // skipped rather than failed.
  if (!dbg::ProgramLoaded || !ExprSyms::VariableAddress(p.sym, &at)) return;
  // Pointer size in the target: pointerMode 1 is two bytes longer, 4 instead of 2 when
  // ExprAddrKind is 3 and 6 instead of 4 otherwise.
  uint32_t size = ExprAddrKind == 3 ? (p.type.pointerMode == 1 ? 4 : 2) : (p.type.pointerMode == 1 ? 6 : 4);
  if (Kernel::CheckDataAccess(at, size) < size) Fail(20);
}

// Refuses pure values, so "&5" or "5 = a" reports "Lvalue Expected".
void PlaceRequired(int flags) {
  if (!(flags & kPlace)) Fail(8);
}

// Has to name the same tokens as the switch in TypeName: callers use this test to decide that a
// type follows, and TypeName fails on a token it does not know.
bool IsTypeKeyword(int t) {
  return t == tUnsigned || t == tShort || t == tLong || t == tKwDouble || t == tKwFloat || t == tKwChar ||
         t == tKwInt;
}

// The type keywords a conversion function's name may hold after "operator ".
bool IsConversionKeyword(int t) { return IsTypeKeyword(t); }

// type-name: the keywords, then an optional single "*"; emits the type leaf.
void TypeName() {
  uint8_t kind = 0;
  // "int" and plain "unsigned" follow the width of the program: kinds 8 and 7, the same as the
  // long types, in a 32-bit program, and 6 and 5, the same as the short ones, otherwise.
  bool flat = ExprAddrKind == 4;
  int t = cp_scan.token;
  // Moves on before the switch, so each case looks at the word after the first keyword and
  // consumes it only if it belongs to the type. "unsigned long int" thus takes three tokens, and
  // "unsigned" before ")" takes one.
  NextToken();
  switch (t) {
    case tKwInt: kind = flat ? 8 : 6; break;
    case tKwChar: kind = 3; break;
    case tKwFloat: kind = 11; break;
    case tKwDouble: kind = 12; break;
    case tLong:
      kind = 8;
      if (cp_scan.token == tKwInt) NextToken();
      else if (cp_scan.token == tKwFloat) kind = 12, NextToken();
      else if (cp_scan.token == tKwDouble) kind = 13, NextToken();
      break;
    case tShort:
      kind = 6;
      if (cp_scan.token == tKwInt) NextToken();
      break;
    case tUnsigned:
      kind = flat ? 7 : 5;
      if (cp_scan.token == tKwInt) NextToken();
      else if (cp_scan.token == tShort) {
        kind = 5;
        NextToken();
        if (cp_scan.token == tKwInt) NextToken();
      } else if (cp_scan.token == tKwChar) {
        kind = 23;
        NextToken();
      } else if (cp_scan.token == tLong) {
        kind = 7;
        NextToken();
        if (cp_scan.token == tKwInt) NextToken();
      }
      break;
    default: Fail(12);
  }
  ExprTypeDesc type = ExprTypes::OfKind(kind);
  if (cp_scan.token == tStar) {
    type = ExprTypes::PointerTo(kind);
    NextToken();
  }
  // The type goes out before the operand; the conversion code 0x36, emitted by the caller after
  // the operand, joins the two.
  Interpass::EmitLeaf(type);
}

// After a class or structure type name (class 7 or 8): "::" and a member's name, searched inside
// the type name; a nested type name found there goes on to its own "::". Inside a method of the
// object (the type name found through "this") the member is selected from the current object.
int Qualified(const ExprSymRec& typeName, bool throughThis, const ExprSymRec& thisSym) {
  NextToken();
  if (cp_scan.token != tColonColon) Fail(12);
  NextToken();
  if (cp_scan.token != tIdent && cp_scan.token != tTilde && cp_scan.token != tOperator) Fail(12);
  // Kept so that a failed lookup is marked at the start of the member's name, including its "~" or
  // "operator".
  int start = cp_scan.tokenStart;
  bool destructor = cp_scan.token == tTilde;
  bool operatorName = cp_scan.token == tOperator;
  bool conversion = false;
  std::string name;
  if (destructor) {
    NextToken();
    if (cp_scan.token != tIdent) Fail(11);
    name = "~";
  } else if (operatorName) {
    NextToken();
    conversion = IsConversionKeyword(cp_scan.token);
    if (cp_scan.token == tEnd) Fail(12);
    // A conversion function's name has a space before the type, as in "operator int"; a symbol
    // follows without one, as in "operator+".
    name = conversion ? "operator " : "operator";
  }
  name += cp_scan.text;
  ExprSymRec member;
  if (!ExprClass::FindInTypeName(typeName, name.c_str(), throughThis, &member)) ReportError(13, start);
  // For A::B::m the first call finds the type B and recurses with B as the scope. Nothing has been
  // emitted yet, so only the final member reaches the output.
  if (!destructor && !operatorName && (member.symClass == 7 || member.symClass == 8)) return Qualified(member, throughThis, thisSym);
  if (throughThis) {
    Interpass::EmitSymbol(thisSym);
    Emit(0x1D);
    Interpass::EmitSymbol(member);
    Emit(0x1A);
  } else {
    Interpass::EmitSymbol(member);
  }
  NextToken();
  if (destructor || conversion) {
    // a destructor or a conversion function is a value to call: "(" follows, and ")" after it
    if (cp_scan.token != tLParen) Fail(6);
    // Only peeks, because "(" must remain the current token for Postfix to parse the call.
    if (PeekAhead() != tRParen) Fail(3);
    return kValue;
  }
  if (operatorName) {
    if (cp_scan.token != tLParen) Fail(6);
    return kValue;
  }
  return kPlace;
}

// Emits a resolved name: through the current object "this", indirection, the member, member
// selection; else the symbol alone.
void EmitName(const ExprSymRec& sym, bool throughThis, const ExprSymRec& thisSym) {
  if (throughThis) {
    Interpass::EmitSymbol(thisSym);
    Emit(0x1D);
    Interpass::EmitSymbol(sym);
    Emit(0x1A);
  } else {
    Interpass::EmitSymbol(sym);
  }
}

// Looks a composed name up as an identifier is looked up ("::" first: the global scope only);
// "Identifier Not Found" at `start` when it is not there.
void Resolve(const std::string& name, bool globalOnly, int start, ExprSymRec* sym, ExprSymRec* thisSym, bool* throughThis) {
  *throughThis = false;
  // The global search has no current object to report, so throughThis keeps the false set above
  // and the symbol is emitted alone.
  bool found = globalOnly ? ExprSyms::FindGlobal(name.c_str(), sym) : ExprSyms::Find(name.c_str(), sym, thisSym, throughThis);
  if (!found) ReportError(13, start);
}

// "operator" and what follows it, or "~" and a class name: a function to call, named by the
// composed text (a conversion function: "operator " and the type keyword).
int FunctionName(bool globalOnly) {
  int start = cp_scan.tokenStart;
  bool destructor = cp_scan.token == tTilde;
  NextToken();
  std::string name;
  // Destructors and conversion functions take no arguments, so ")" must follow "(" directly; other
  // operator functions may have an argument list.
  bool needsEmptyList = destructor;
  if (destructor) {
    if (cp_scan.token != tIdent) Fail(11);
    name = std::string("~") + cp_scan.text;
  } else if (IsConversionKeyword(cp_scan.token)) {
    name = std::string("operator ") + cp_scan.text;
    needsEmptyList = true;
  } else {
    if (cp_scan.token == tEnd || cp_scan.token == tIdent) Fail(12);
    name = std::string("operator") + cp_scan.text;
  }
  ExprSymRec sym, thisSym;
  bool throughThis = false;
  Resolve(name, globalOnly, start, &sym, &thisSym, &throughThis);
  EmitName(sym, throughThis, thisSym);
  NextToken();
  // The "(" is checked but not consumed; the loop in Postfix sees it next and builds the call.
  if (cp_scan.token != tLParen) Fail(6);
  if (needsEmptyList && PeekAhead() != tRParen) Fail(3);
  return kValue;
}

int Name(bool globalOnly) {
  if (cp_scan.token == tOperator || cp_scan.token == tTilde) return FunctionName(globalOnly);
  if (cp_scan.token != tIdent) Fail(12);
  int start = cp_scan.tokenStart;
  ExprSymRec sym, thisSym;
  bool throughThis = false;
  // Predefined names win over the program's own symbols, so a variable named "ax" is hidden by the
  // register.
  if (!FindPredefined(cp_scan.text, &sym)) Resolve(cp_scan.text, globalOnly, start, &sym, &thisSym, &throughThis);
  if (sym.symClass == 7 || sym.symClass == 8) return Qualified(sym, throughThis, thisSym);
  if (throughThis) {
    // a member of the current object: this, indirection, the member, member selection
    EmitName(sym, true, thisSym);
    NextToken();
    return kPlace;
  }
  if (sym.symClass == 12) {
    // Has to run before the next token is read, because "eip" and "ip" differ only in the scanned
    // text. In a 16-bit program the 32-bit general registers, fs, gs and eip are refused; in a
    // 32-bit one only ip is.
    bool is32 = sym.value <= 7 || sym.value == 11 || sym.value == 12 || CpEqualNoCase(cp_scan.text, "eip");
    if (ExprAddrKind == 3 && is32) Fail(42);
    if (ExprAddrKind == 4 && CpEqualNoCase(cp_scan.text, "ip")) Fail(41);
  }
  NextToken();
  // A module's global, a procedure's local or an enumeration's constant, each after ".".
  while (cp_scan.token == tDot && (sym.symClass == 6 || sym.symClass == 5 || sym.symClass == 9 || sym.symClass == 2)) {
    // Each round replaces sym by the name found inside it, so module.procedure.local resolves in
    // two rounds. Once sym is a variable the loop ends, and a further "." is left to Postfix as
    // member selection.
    NextToken();
    if (cp_scan.token != tIdent) Fail(11);
    int at = cp_scan.tokenStart;
    ExprSymRec inner;
    if (sym.symClass == 6) {
      if (!ExprSyms::FindInModule(cp_scan.text, sym.moduleNumber, &inner)) ReportError(13, at);
      if (inner.symClass == 7 || inner.symClass == 8) return Qualified(inner, false, thisSym);
    } else if (sym.symClass == 2) {
      int32_t value = ExprClass::LookupEnumConst(sym.type, cp_scan.text);
      if (value == -1) ReportError(13, at);
      // An enumeration constant has no symbol record of its own in this lookup, so one is built
      // with the enumeration's type and the value cut to 16 bits.
      inner = ExprSymRec();
      std::strncpy(inner.name, cp_scan.text, 32);
      inner.symClass = 11;
      inner.type = sym.type;
      inner.value = uint16_t(value);
    } else {
      if (!ExprSyms::FindLocal(cp_scan.text, sym, &inner)) ReportError(13, at);
    }
    sym = inner;
    NextToken();
  }
  Interpass::EmitSymbol(sym);
  switch (sym.symClass) {
    case 0: return kValue | kPlace;
    case 1: return kValue;
    case 4: case 5: case 6: case 9: case 10: case 12: return kPlace;
    case 11: return kValue;  // enumeration constants are values
    // A name that is neither value nor place fails wherever ValueRequired or PlaceRequired is
    // applied, but passes as the operand of sizeof, which asks for neither.
    default: return 0;
  }
}

// The arguments of a call: each a value, chained by the argument code of the callee's language.
void Arguments(uint8_t argCode) {
  NextToken();  // the "("
  if (cp_scan.token != tRParen) {
    for (;;) {
      // An argument may hold its own segment:offset pair even when the call stands in the middle
      // operand of "?:".
      int saved = cp_conditionalDepth;
      cp_conditionalDepth = 0;
      ValueRequired(Assignment());
      cp_conditionalDepth = saved;
      // Emitted after each argument, so f(a, b) goes out as f, 0x12, a, argCode, b, argCode, and
      // then 0x56 from Postfix.
      Emit(argCode);
      if (cp_scan.token != tComma) break;
      NextToken();
    }
  }
  if (cp_scan.token != tRParen) Fail(3);
  NextToken();
}

int Primary() {
  switch (cp_scan.token) {
    case tCard16:
    case tInt16:
      Interpass::EmitWord(uint8_t(cp_scan.token), ExprTypes::OfKind(cp_scan.token == tCard16 ? 5 : 6), cp_scan.lit16);
      NextToken();
      return kValue;
    case tChar:
      Interpass::EmitWord(tChar, ExprTypes::OfKind(3), cp_scan.lit16);
      NextToken();
      return kValue;
    case tInt32:
      Interpass::EmitInt32(int32_t(cp_scan.lit32));
      NextToken();
      return kValue;
    case tCard32:
      Interpass::EmitCard32(cp_scan.lit32);
      NextToken();
      return kValue;
    case tReal: {
      double v = cp_scan.real;
      Interpass::EmitReal(&v);
      NextToken();
      return kValue;
    }
    case tColonColon:
      NextToken();
      if (cp_scan.token != tIdent && cp_scan.token != tOperator) Fail(12);
      return Name(true);
    case tLParen: {
      NextToken();
      int saved = cp_conditionalDepth;
      cp_conditionalDepth = 0;
      // Parentheses emit nothing and pass the flags through, so "(a) = 1" is as valid as "a = 1",
      // while "(a = b) = c" is refused.
      int f = Expression();
      cp_conditionalDepth = saved;
      if (cp_scan.token != tRParen) Fail(3);
      NextToken();
      return f;
    }
    case tIdent:
    case tTilde:
    case tOperator: return Name(false);
    default: Fail(12);
  }
}

// Parses a primary or a conversion written as a call, such as int(x), then applies the suffixes
// from left to right. Each suffix works on the node emitted last and sets the flags that the next
// suffix checks.
int Postfix() {
  int flags;
  if (IsTypeKeyword(cp_scan.token)) {
    TypeName();
    if (cp_scan.token != tLParen) Fail(6);
    NextToken();
    if (cp_scan.token != tRParen) ValueRequired(Assignment());
    if (cp_scan.token != tRParen) Fail(3);
    NextToken();
    Emit(0x36);
    flags = kValue;
  } else {
    flags = Primary();
  }
  for (;;) {
    switch (cp_scan.token) {
      case tLBracket: {
        NextToken();
        int saved = cp_conditionalDepth;
        cp_conditionalDepth = 0;
        ValueRequired(Expression());
        cp_conditionalDepth = saved;
        if (cp_scan.token != tRBracket) Fail(5);
        NextToken();
        Emit(0x58);
        flags = kPlace;
        break;
      }
      case tLParen: {
        ValueRequired(flags);
        Emit(0x12);
        if (ExprAddrKind == 4) Fail(43);
        InterpassNode callee;
        // The call code was emitted just above and is node 1, so the callee is node 2. A callee
        // that is not a procedure symbol keeps the argument code 84.
        Interpass::PeekNode(2, &callee);
        uint8_t argCode = 84;
        uint8_t language = 0;
        if (callee.code == 30 && callee.sym.symClass == 5 && ExprSyms::ProcLanguage(callee.sym, &language) &&
            !(language == 0 || language == 6 || language == 7))
          argCode = 85;
        Arguments(argCode);
        Emit(0x56);
        flags = kValue;
        break;
      }
      case tDot:
      case tArrow: {
        // Remembered because the token changes below. "->" emits an indirection first, after which
        // p->m is handled exactly like (*p).m.
        bool arrow = cp_scan.token == tArrow;
        if (arrow) {
          ValueRequired(flags);
          CheckObjectPointer();
          Emit(0x1D);
        } else {
          PlaceRequired(flags);
        }
        NextToken();
        if (cp_scan.token != tIdent && cp_scan.token != tTilde && cp_scan.token != tOperator) Fail(11);
        InterpassNode object;
        // Read after any indirection, so the type is that of the object itself, also for "->"; the
        // member is searched in it.
        Interpass::PeekNode(1, &object);
        if (!ExprClass::IsRecord(object.type)) Fail(34);
        if (cp_scan.token == tTilde || cp_scan.token == tOperator) {
          // a destructor or an operator function of the object: a value to call
          int nameStart = cp_scan.tokenStart;
          bool destructor = cp_scan.token == tTilde;
          NextToken();
          std::string memberName;
          bool emptyList = destructor;
          if (destructor) {
            if (cp_scan.token != tIdent) Fail(11);
            memberName = std::string("~") + cp_scan.text;
          } else if (IsConversionKeyword(cp_scan.token)) {
            memberName = std::string("operator ") + cp_scan.text;
            emptyList = true;
          } else {
            if (cp_scan.token == tEnd || cp_scan.token == tIdent) Fail(12);
            memberName = std::string("operator") + cp_scan.text;
          }
          ExprSymRec sym;
          if (!ExprSyms::FindMember(object.type, memberName.c_str(), &sym)) ReportError(13, nameStart);
          Interpass::EmitSymbol(sym);
          Emit(0x1A);
          NextToken();
          if (cp_scan.token != tLParen) Fail(6);
          if (emptyList && PeekAhead() != tRParen) Fail(3);
          // Leaves the switch with "(" still current, and the next round of the loop parses the
          // call on this value.
          flags = kValue;
          break;
        }
        if (cp_scan.token != tIdent) Fail(11);
        // a member's name, perhaps qualified by the class or a base class ("Base::m")
        int nameStart = cp_scan.tokenStart;
        std::string memberName = cp_scan.text;
        // Each round steps over "::" to the next identifier and extends the name, so obj.Base::m
        // is looked up as "Base::m" in one search.
        while (PeekAhead() == tColonColon) {
          NextToken();
          NextToken();
          if (cp_scan.token != tIdent) Fail(11);
          memberName += "::";
          memberName += cp_scan.text;
        }
        ExprSymRec sym;
        // a nested type name is no member of the object
        if (!ExprSyms::FindMember(object.type, memberName.c_str(), &sym) || sym.symClass == 7 || sym.symClass == 8)
          ReportError(13, nameStart);
        Interpass::EmitSymbol(sym);
        Emit(0x1A);
        NextToken();
        flags = kPlace;
        break;
      }
      case tInc:
      case tDec:
        PlaceRequired(flags);
        // The postfix forms have codes of their own, 0x22 and 0x24; Unary emits 0x21 and 0x23 for
        // the prefix forms.
        Emit(cp_scan.token == tInc ? 0x22 : 0x24);
        NextToken();
        flags = kValue;
        break;
      default: return flags;
    }
  }
}

// Joins two operands written as segment:offset, such as ds:si, into an address. While
// cp_conditionalDepth is above zero the ":" is left alone, so in c ? a : b it ends the middle
// operand.
int Segment() {
  int f = Postfix();
  if (cp_scan.token == tColon && cp_conditionalDepth == 0) {
    ValueRequired(f);
    NextToken();
    ValueRequired(Postfix());
    Emit(0x1B);
    return kValue;
  }
  return f;
}

int Unary() {
  int t = cp_scan.token;
  switch (t) {
    case tInc:
    case tDec: {
      NextToken();
      PlaceRequired(Unary());
      // Prefix operators are emitted after their operand, like the binary ones, so nested prefixes
      // go out from the innermost to the outermost.
      Emit(uint8_t(t));
      return kValue;
    }
    case tAmp:
      NextToken();
      PlaceRequired(CastExpr());
      Emit(0x38);
      return kValue;
    case tStar:
      NextToken();
      ValueRequired(CastExpr());
      Emit(0x1D);
      // Indirection gives a place again, which is what lets "*p = 1" and "&*p" through.
      return kPlace;
    case tTilde: {
      // "~" and a class name that names a destructor in scope is that function, not a complement
      std::string ahead;
      if (PeekAhead(&ahead) == tIdent) {
        ExprSymRec probe, thisProbe;
        bool viaThis = false;
        std::string name = "~" + ahead;
        // The probe only decides which reading applies; its result is dropped, and the normal path
        // through Name looks the destructor up again and emits it.
        if (ExprSyms::Find(name.c_str(), &probe, &thisProbe, &viaThis)) return Segment();
      }
      NextToken();
      ValueRequired(CastExpr());
      Emit(0x33);
      return kValue;
    }
    case tPlus:
    case tMinus:
    case tBang: {
      NextToken();
      ValueRequired(CastExpr());
      // Unary plus and minus need codes other than the token codes, because 0x08 and 0x09 are
      // already the binary operators.
      Emit(t == tPlus ? 0x1F : t == tMinus ? 0x20 : t == tBang ? 0x06 : 0x33);
      return kValue;
    }
    case tSizeof:
      NextToken();
      // A type after "(" has to be recognised before the parenthesis is consumed; otherwise Unary
      // parses the operand, parentheses included.
      if (cp_scan.token == tLParen && IsTypeKeyword(PeekAhead())) {
        NextToken();
        TypeName();
        if (cp_scan.token != tRParen) Fail(3);
        NextToken();
      } else {
        Unary();
      }
      Emit(0x37);
      return kValue;
    case tNew:
    case tDelete: Fail(29);
    default: return Segment();
  }
}

int CastExpr() {
  // Only a type keyword after "(" makes a cast; any other name in parentheses is parsed as an
  // expression.
  if (cp_scan.token == tLParen && IsTypeKeyword(PeekAhead())) {
    NextToken();
    TypeName();
    if (cp_scan.token != tRParen) Fail(3);
    NextToken();
    // The recursion lets casts nest from right to left: (int)(char)x converts to char first and
    // then to int.
    ValueRequired(CastExpr());
    Emit(0x36);
    return kValue;
  }
  return Unary();
}

int MemberPointer() {
  int f = CastExpr();
  while (cp_scan.token == tDotStar || cp_scan.token == tArrowStar) {
    // object .* member pointer; pointer ->* member pointer reads the object first
    if (cp_scan.token == tArrowStar) {
      ValueRequired(f);
      // With the pointer already followed, both operators end in the same code 0x40.
      Emit(0x1D);
    } else {
      PlaceRequired(f);
    }
    NextToken();
    PlaceRequired(CastExpr());
    Emit(0x40);
    f = kPlace;
  }
  return f;
}

struct CpLevel {
  // Unused places hold -1, which matches no token.
  int tokens[4];
};
// Levels 4 to 13, lowest precedence first.
const CpLevel kCpLevels[] = {
    {{tOrOr, -1, -1, -1}},          {{tAndAnd, -1, -1, -1}},     {{tBar, -1, -1, -1}},
    {{tXor, -1, -1, -1}},           {{tAmp, -1, -1, -1}},        {{tEq, tNe, -1, -1}},
    {{tGt, tLt, tGe, tLe}},         {{tShl, tShr, -1, -1}},      {{tPlus, tMinus, -1, -1}},
    {{tStar, tSlash, tPercent, -1}},
};

// Climbs the precedence table: the operands of a level come from the next higher one, and the loop
// makes equal operators group to the left. For 2+3*4 the row of "+" asks the row of "*" for its
// right operand, so the output is 2, 3, 4, "*", "+"; 8-3-2 gives 8, 3, "-", 2, "-".
int Binary(int level) {
  // Equals the number of rows in kCpLevels and has to change with it.
  if (level >= 10) return MemberPointer();
  int f = Binary(level + 1);
  for (;;) {
    int t = cp_scan.token;
    bool match = false;
    for (int x : kCpLevels[level].tokens) match = match || (x == t && x >= 0);
    if (!match) return f;
    NextToken();
    Binary(level + 1);
    Emit(uint8_t(t));
    f = kValue;
  }
}

int Conditional() {
  int f = Binary(0);
  if (cp_scan.token == tQuestion) {
    ValueRequired(f);
    NextToken();
    ++cp_conditionalDepth;
    Expression();
    // Lowered before the last operand, so a segment:offset pair may stand there without
    // parentheses.
    --cp_conditionalDepth;
    Emit(0x3E);
    if (cp_scan.token != tColon) Fail(10);
    NextToken();
    // Recursing here groups chained conditionals to the right. The output order is the condition,
    // the middle operand, 0x3E, the last operand, 0x3F.
    Conditional();
    Emit(0x3F);
    return kValue;
  }
  return f;
}

int Assignment() {
  int f = Conditional();
  int t = cp_scan.token;
  if (t == tAssign || (t >= 0x27 && t <= 0x30)) {
    PlaceRequired(f);
    NextToken();
    // The right side is an assignment itself, so a = b = 1 stores into b first. The result is a
    // value only and cannot be assigned to.
    ValueRequired(Assignment());
    Emit(uint8_t(t));
    return kValue;
  }
  return f;
}

// There is no comma operator: a "," ends the expression and is left for the caller, as Arguments
// needs.
int Expression() { return Assignment(); }

}  // namespace

const char* Message(int n) { return n >= 0 && n < 44 ? kCpMessages[n] : ""; }
const std::string& ShownText() { return cp_shown; }

// Builds the shown text and throws, so it does not return; the grammar functions rely on this
// wherever a failing branch has no return value.
void ReportError(int code, int index) {
  if (code == 23 || code == 24) {
    cp_shown = Message(code);
  } else {
    std::string t = cp_source.substr(0, 259);
    if (index < 0) index = 0;
    // The index is brought inside the shortened text, because inserting beyond its end would throw
    // a different exception.
    if (size_t(index) > t.size()) index = int(t.size());
    t.insert(size_t(index), 1, char(30));
    // The first 21 characters are kept, counting the marker inserted at the error. For the source
    // a+@ with index 2 the marker stands between "+" and "@".
    cp_shown = t.substr(0, 21) + " : " + Message(code);
  }
  throw AbortError(code, cp_shown);
}

// Uses the reader's position, which in the grammar functions is already past the current token;
// code that wants to mark a name saves its start and calls ReportError.
void Fail(int code) { ReportError(code, CurIndex()); }
void SetSource(const char* text) { cp_source = text ? text : ""; }

void BeginParse() {
  cp_predefined.clear();
  cp_predefined.reserve(108);
  for (const CpPredef& p : kCpPredef) {
    ExprSymRec s;
    strncpy(s.name, p.name, 32);
    if (p.reg < 0) {
      s.symClass = 1;
      s.type = ExprTypes::OfKind(29);
      // The form of the zero address depends on ExprAddrKind, which therefore has to be set before
      // BeginParse.
      s.addrValue = dbg::MakeAddr(ExprAddrKind == 3 ? dbg::AddrSegmented : dbg::AddrFlat, 0, 0);
      cp_predefined.push_back(s);
      continue;
    }
    s.symClass = 12;
    s.value = uint16_t(p.reg);
    s.type = ExprTypes::OfKind(p.kind);
    cp_predefined.push_back(s);
    // The lower-case record is already copied into the list, so the same one is changed to upper
    // case and added again. Both "eax" and "EAX" are known, but a mixed "Eax" is not; NULL exists
    // in capitals only.
    for (char* c = s.name; *c; ++c)
      if (*c >= 'a' && *c <= 'z') *c = char(*c - 32);
    cp_predefined.push_back(s);
  }
  ResetRememberedAddressType();
}

void EndParse() { cp_predefined.clear(); }

bool FindPredefined(const char* name, ExprSymRec* out) {
  for (const ExprSymRec& s : cp_predefined)
    if (strncmp(s.name, name, 32) == 0 && strlen(name) <= 32) {
      *out = s;
      return true;
    }
  return false;
}

bool Parse(const char* text) {
  cp_source = text ? text : "";
  cp_conditionalDepth = 0;
  // The reader is given the index of the last character, -1 for an empty text, and the buffer of
  // the global cp_source, which outlives the call.
  ExprText::Start(int(cp_source.size()) - 1, cp_source.c_str());
  cp_scan = CpScanner();
  // The grammar functions expect their first token to be current already, so one is read before
  // starting. A text without any token fails in Primary.
  NextToken();
  Expression();
  // The grammar stops at the first token it cannot use, so whatever is left over, such as the
  // second name in "a b", is caught here.
  if (cp_scan.token != tEnd) Fail(22);
  ExprText::Stop();
  return true;
}

}  // namespace CExpr
