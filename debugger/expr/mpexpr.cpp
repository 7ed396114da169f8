// The Modula-2 and Pascal syntaxes (mpexpr.h).
#include "mpexpr.h"

#include <cstring>
#include <string>
#include <vector>

#include "cexpr.h"
#include "exprtext.h"
#include "exprsyms.h"
#include "interpass.h"
#include "exprclass.h"

namespace {

// Most values double as node codes: Term, SimpleExpression, Expression and Factor hand the token
// straight to the emit calls, so mStar (3) meets case 3 in Emit and mShr (0x25) meets case 37.
// Renumbering a token therefore changes the tree that is built. mBlank stays inside the scanner,
// because Next skips it.
enum : int {
  mEnd = 0, mAnd = 1, mDiv = 2, mStar = 3, mSlash = 4, mMod = 5, mNot = 6, mPlus = 8, mMinus = 9, mOr = 0x0A,
  mEq = 0x0B, mNe = 0x0C, mGt = 0x0D, mGe = 0x0E, mLt = 0x0F, mLe = 0x10, mIn = 0x11, mLParen = 0x12,
  mRParen = 0x13, mLBracket = 0x14, mRBracket = 0x15, mLBrace = 0x16, mRBrace = 0x17, mComma = 0x18,
  mSemi = 0x19, mDot = 0x1A, mColon = 0x1B, mRange = 0x1C, mCaret = 0x1D, mIdent = 0x1E, mShr = 0x25,
  mShl = 0x26, mSize = 0x37, mAdr = 0x38, mAssign = 0x39, mCard16 = 0x4A, mInt16 = 0x4B, mReal = 0x4E,
  mChar = 0x4F, mInt32 = 0x50, mString = 0x52, mBlank = 0x53,
};

// MpParse sets this before the first token is scanned, since the keyword lookup as well as the
// grammar depends on it.
bool mp_pascal = false;

// The one token of lookahead. A grammar function is entered with its first token already here and
// leaves the token after its construct here. Literal values must be used before Next() is called,
// because the next scan overwrites them.
struct MpScanner {
  int token = mEnd;
  int tokenStart = 0;
  std::string text;
  uint16_t lit16 = 0;
  uint32_t lit32 = 0;
  double real = 0;
};
MpScanner mp_scan;
// Both syntaxes share this table, and each BeginParse replaces its contents, so changing the
// language needs that language's BeginParse before its Parse.
std::vector<ExprSymRec> mp_names;

ExprText::State& R() { return ExprText::Reader(); }
char Cur() { return R().current; }
void Adv() { ExprText::Next(); }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Upper case only: 0FFH is a hexadecimal number, while in 0ffh the number ends after the 0. A
// number must also start with a digit, since FFH scans as an identifier.
bool IsHexLetter(char c) { return c >= 'A' && c <= 'F'; }

// Reads the longest run of digits and A to F first and decides the radix afterwards from how the
// run ends and what follows it. 17B is octal 15, 17C is the character with code 15, 1CH is 28 and
// 70000L is a 32-bit constant. 19B is neither octal nor decimal and ends in error 2.
void MpNumber(char first) {
  std::string run(1, first);
  while (IsDigit(Cur()) || IsHexLetter(Cur())) {
    run += Cur();
    Adv();
  }
  // A final B or C of octal digits is a suffix; a final H marks hexadecimal.
  char last = run.back();
  // Covers the characters before the last one, which may be the suffix itself.
  bool octalDigits = true;
  for (size_t i = 0; i + 1 < run.size(); ++i) octalDigits = octalDigits && run[i] >= '0' && run[i] <= '7';
  // Once cleared, valid is not set again within the call, so a digit string long enough to wrap
  // the 64-bit sum is still rejected.
  auto value = [](const std::string& digits, int radix, uint32_t limit, bool* valid) {
    uint64_t v = 0;
    *valid = !digits.empty();
    for (char c : digits) {
      int d = IsDigit(c) ? c - '0' : c - 'A' + 10;
      if (d >= radix) *valid = false;
      v = v * uint64_t(radix) + uint64_t(d);
      if (v > limit) *valid = false;
    }
    return uint32_t(v);
  };
  bool valid = false;
  uint32_t v = 0;
  bool letters = false;
  for (char c : run) letters = letters || IsHexLetter(c);
  // H has to be tested before the B and C suffixes, because those letters are also hexadecimal
  // digits: 0BH is 11, not octal 0 followed by a stray H.
  if (Cur() == 'H') {
    Adv();
    v = value(run, 16, 0xFFFF, &valid);
  } else if (Cur() == 'L' && !letters) {
    Adv();
    v = value(run, 10, 0x7FFFFFFF, &valid);
    if (!valid) CExpr::Fail(2);
    mp_scan.token = mInt32;
    mp_scan.lit32 = v;
    return;
  } else if (last == 'B' && octalDigits && run.size() > 1) {
    v = value(run.substr(0, run.size() - 1), 8, 0xFFFF, &valid);
  } else if (last == 'C' && octalDigits && run.size() > 1) {
    v = value(run.substr(0, run.size() - 1), 8, 255, &valid);
    if (!valid) CExpr::Fail(2);
    mp_scan.token = mChar;
    mp_scan.lit16 = uint16_t(v);
    return;
  } else if (!letters && Cur() == '.') {
    // a real, unless ".." follows
    ExprText::State saved = R();
    Adv();
    if (Cur() == '.') {
      R() = saved;
      v = value(run, 10, 0xFFFF, &valid);
    } else {
      RealLit::Reset();
      for (char c : run) RealLit::AddDigit(c);
      RealLit::AddDigit('.');
      while (IsDigit(Cur())) {
        RealLit::AddDigit(Cur());
        Adv();
      }
      // An E must be followed by at least one digit, after an optional sign; 1.5E+ ends in error
      // 2. An exponent is read only after a decimal point, as in 10E5 the E is taken into the
      // digit run and then fails as a decimal digit.
      bool ok = true;
      if (Cur() == 'E') {
        Adv();
        if (Cur() == '+') Adv();
        else if (Cur() == '-') {
          RealLit::AddExponentChar('-');
          Adv();
        }
        ok = IsDigit(Cur());
        while (IsDigit(Cur())) {
          RealLit::AddExponentChar(Cur());
          Adv();
        }
      }
      bool err = false;
      RealLit::Finish(&mp_scan.real, &err);
      if (!ok || err) CExpr::Fail(2);
      mp_scan.token = mReal;
      return;
    }
  } else {
    v = value(run, 10, 0xFFFF, &valid);
  }
  if (!valid) CExpr::Fail(2);
  // 32767 is the largest constant typed as a signed word. 32768 to 65535 become mCard16, and
  // anything above needs the L suffix.
  mp_scan.token = v > 0x7FFF ? mCard16 : mInt16;
  mp_scan.lit16 = uint16_t(v);
}

// A word that belongs to the other syntax stays an ordinary identifier, so SIZE in Pascal can
// still name a symbol of the program.
struct MpKeyword {
  const char* text;
  int token;
  int syntax;  // 0 both, 1 Modula-2, 2 Pascal
};
const MpKeyword kMpKeywords[] = {{"AND", mAnd, 0}, {"ADR", mAdr, 0}, {"DIV", mDiv, 0}, {"IN", mIn, 0},
                                 {"MOD", mMod, 0}, {"NOT", mNot, 0}, {"OR", mOr, 0},   {"SHL", mShl, 2},
                                 {"SHR", mShr, 2}, {"SIZE", mSize, 1}};

// Scans one token, which may be a run of blanks. The reader is already on the character after the
// token when this returns, so the two-character operators need to look at Cur() only once.
void MpScan() {
  mp_scan.token = mBlank;
  mp_scan.text.clear();
  mp_scan.tokenStart = R().tokenStart;
  char c = Cur();
  if (c == ExprText::kEndOfText) {
    mp_scan.token = mEnd;
    return;
  }
  if (c == ExprText::kControl) CExpr::Fail(0);
  Adv();
  // The cast keeps characters above 127 out of the blanks where char is signed; there they would
  // compare as negative numbers.
  if (uint8_t(c) <= 32) {
    while (uint8_t(Cur()) <= 32 && Cur() != ExprText::kEndOfText) {
      if (Cur() == ExprText::kControl) CExpr::Fail(0);
      Adv();
    }
    return;
  }
  if (IsLetter(c)) {
    mp_scan.text = c;
    while (IsLetter(Cur()) || IsDigit(Cur()) || Cur() == '$' || Cur() == '!') {
      mp_scan.text += Cur();
      Adv();
    }
    mp_scan.token = mIdent;
    for (const MpKeyword& k : kMpKeywords)
      if (mp_scan.text == k.text && (k.syntax == 0 || (k.syntax == 2) == mp_pascal)) mp_scan.token = k.token;
    return;
  }
  if (IsDigit(c)) {
    MpNumber(c);
    return;
  }
  auto take = [&](char next) {
    if (Cur() == next) {
      Adv();
      return true;
    }
    return false;
  };
  switch (c) {
    case ':': mp_scan.token = take('=') ? mAssign : mColon; return;
    case '<': mp_scan.token = take('=') ? mLe : take('>') ? mNe : mLt; return;
    case '>': mp_scan.token = take('=') ? mGe : mGt; return;
    case '.': mp_scan.token = take('.') ? mRange : mDot; return;
    // Either quote opens a string and only the same one closes it, so "it's" is one string. One
    // character between the quotes gives a character constant, not a string: 'a' has kind 3 and
    // compares with a CHAR. Two quotes in a row give an mString whose text was cleared at the
    // start of the scan.
    case '\'':
    case '"': {
      if (take(c)) {
        mp_scan.token = mString;
        return;
      }
      std::string s;
      for (;;) {
        char x = Cur();
        if (x == ExprText::kControl) CExpr::Fail(0);
        if (x == ExprText::kEndOfText || x == 30) CExpr::Fail(1);
        Adv();
        if (x == c) break;
        s += x;
      }
      if (s.size() == 1) {
        mp_scan.token = mChar;
        mp_scan.lit16 = uint8_t(s[0]);
      } else {
        mp_scan.token = mString;
        mp_scan.text = s;
      }
      return;
    }
    case '#':
      if (!mp_pascal) CExpr::Fail(0);
      mp_scan.token = mNe;
      return;
    case '&':
      if (!mp_pascal) CExpr::Fail(0);
      mp_scan.token = mAnd;
      return;
    case '(': mp_scan.token = mLParen; return;
    case ')': mp_scan.token = mRParen; return;
    case '*': mp_scan.token = mStar; return;
    case '/': mp_scan.token = mSlash; return;
    case '+': mp_scan.token = mPlus; return;
    case '-': mp_scan.token = mMinus; return;
    case '=': mp_scan.token = mEq; return;
    case ',': mp_scan.token = mComma; return;
    case ';': mp_scan.token = mSemi; return;
    case '[': mp_scan.token = mLBracket; return;
    case ']': mp_scan.token = mRBracket; return;
    case '^': mp_scan.token = mCaret; return;
    case '{': mp_scan.token = mLBrace; return;
    case '}': mp_scan.token = mRBrace; return;
    default: CExpr::Fail(0);
  }
}

void Next() {
  do {
    MpScan();
  } while (mp_scan.token == mBlank);
}

// ---- predefined names ----------------------------------------------------------------------

void AddType(const char* name, uint8_t kind) {
  ExprSymRec s;
  strncpy(s.name, name, 32);
  s.symClass = 2;
  s.type = kind == 36 ? ExprTypes::PointerTo(3) : ExprTypes::OfKind(kind);
  mp_names.push_back(s);
}
// Enters the name twice, as given and in upper case. Lookup is case sensitive, so eax and EAX are
// found but Eax is not.
void AddRegister(const char* name, uint16_t reg, uint8_t kind) {
  ExprSymRec s;
  strncpy(s.name, name, 32);
  s.symClass = 12;
  s.value = reg;
  s.type = ExprTypes::OfKind(kind);
  mp_names.push_back(s);
  for (char* c = s.name; *c; ++c)
    if (*c >= 'a' && *c <= 'z') *c = char(*c - 32);
  mp_names.push_back(s);
}
// For kind 29 the null address takes its segmented or flat form from ExprAddrKind at this moment.
// If that setting changes, BeginParse has to run again before NIL is used.
void AddConstant(const char* name, uint8_t kind, uint16_t value) {
  ExprSymRec s;
  strncpy(s.name, name, 32);
  s.symClass = 1;
  s.type = ExprTypes::OfKind(kind);
  s.value = value;
  if (kind == 29) s.addrValue = dbg::MakeAddr(ExprAddrKind == 3 ? dbg::AddrSegmented : dbg::AddrFlat, 0, 0);
  mp_names.push_back(s);
}
void AddRegisters() {
  // Columns are name, register number and type kind. eip and ip share number 14, which is why
  // Designator tells them apart by name. The 33 rows give 66 entries, so Modula-2 ends with 80
  // names and stays within the 90 it reserves.
  const struct {
    const char* n;
    uint16_t r;
    uint8_t k;
  } regs[] = {{"eax", 0, 7}, {"ebx", 1, 7}, {"ecx", 2, 7}, {"edx", 3, 7}, {"esi", 4, 7}, {"edi", 5, 7},
              {"esp", 7, 7}, {"ebp", 6, 7}, {"fs", 11, 5}, {"gs", 12, 5}, {"eip", 14, 7}, {"ip", 14, 7},
              {"_f", 15, 7}, {"ax", 24, 5}, {"bx", 25, 5}, {"cx", 26, 5}, {"dx", 27, 5}, {"si", 28, 5},
              {"di", 29, 5}, {"es", 10, 5}, {"ds", 9, 5},  {"cs", 8, 5},  {"ss", 13, 5}, {"sp", 31, 5},
              {"bp", 30, 5}, {"fp0", 16, 12}, {"fp1", 17, 12}, {"fp2", 18, 12}, {"fp3", 19, 12},
              {"fp4", 20, 12}, {"fp5", 21, 12}, {"fp6", 22, 12}, {"fp7", 23, 12}};
  for (const auto& r : regs) AddRegister(r.n, r.r, r.k);
}

// The first match wins. Designator asks here before it asks for the program's symbols, so a
// program variable called si or TRUE is hidden by the predefined name.
bool FindName(const std::string& name, ExprSymRec* out) {
  for (const ExprSymRec& s : mp_names)
    if (name.size() <= 32 && name == s.name) {
      *out = s;
      return true;
    }
  return false;
}

// ---- type check ------------------------------------------------------------------------------

bool Arith(const ExprTypeDesc& t) {
  return (t.kind >= 3 && t.kind <= 29 && t.kind != 26) || t.kind == 32 || t.kind == 36;
}
// Signedness is ignored within a size group, but sizes do not mix: kinds 5 and 6 go together, 6
// and 8 do not. A variable of kind 8 is therefore compared with 1L, not 1. The relation is
// symmetric but not transitive, as 29 accepts both 30 and 36 while those two reject each other.
bool Compatible(uint8_t a, uint8_t b) {
  auto group = [](uint8_t k) {
    if (k == 3 || k == 4 || k == 23) return 1;
    if (k == 5 || k == 6 || k == 24) return 2;
    if (k == 7 || k == 8) return 3;
    return 0;
  };
  if (group(a) && group(a) == group(b)) return true;
  if (a == 29) return b == 29 || b == 30 || b == 36;
  if (a == 30) return b == 29 || b == 30;
  if (a == 36) return b == 29 || b == 36;
  return a == b;
}
// Depth 1 is the operand emitted last, depth 2 the one before it. For a binary operator that makes
// Top(2) the left side and Top(1) the right.
InterpassNode Top(int depth) {
  InterpassNode n;
  Interpass::PeekNode(uint16_t(depth), &n);
  return n;
}

// Checks the operands already emitted, works out the result type and then emits the node, so it
// must be called after the operands have been parsed. Codes without a case of their own take the
// type of the top operand; for the member selection 26 that is the member's type.
void Emit(uint8_t code) {
  ExprTypeDesc result;
  switch (code) {
    case 31: case 32: case 6: {
      ExprTypeDesc t = Top(1).type;
      if (!Arith(t)) CExpr::Fail(15);
      if (code == 6) result = ExprTypes::OfKind(17);
      else if (code == 31) result = t;
      else {
        // Negation turns an unsigned kind into the signed one of the same size. This makes -32768
        // work: 32768 is scanned as kind 5 and the result is kind 6.
        result = t;
        if (t.kind == 3) result.kind = 4;
        else if (t.kind == 5) result.kind = 6;
        else if (t.kind == 7) result.kind = 8;
        else if (!(t.kind == 4 || t.kind == 6 || t.kind == 8 || t.kind == 11 || t.kind == 12)) CExpr::Fail(15);
      }
      break;
    }
    case 1: case 10:
      if (!Compatible(Top(1).type.kind, 17) || !Compatible(Top(2).type.kind, 17)) CExpr::Fail(15);
      result = ExprTypes::OfKind(17);
      break;
    case 2: case 3: case 4: case 5: case 8: case 9: case 13: case 14: case 15: case 16: {
      ExprTypeDesc l = Top(2).type, r = Top(1).type;
      if (!Arith(l) || !Compatible(l.kind, r.kind)) CExpr::Fail(15);
      // Comparisons yield BOOLEAN; arithmetic keeps the left operand's type, so CARDINAL + INTEGER
      // is CARDINAL and the reverse order is INTEGER.
      result = code >= 13 ? ExprTypes::OfKind(17) : l;
      break;
    }
    // Equality and assignment skip the Arith test, so any compatible pair will do, including two
    // BITSET values.
    case 11: case 12: case 57: {
      ExprTypeDesc l = Top(2).type, r = Top(1).type;
      if (!Compatible(l.kind, r.kind)) CExpr::Fail(15);
      result = code == 57 ? l : ExprTypes::OfKind(17);
      break;
    }
    case 17: result = ExprTypes::OfKind(17); break;
    case 37: case 38: result = Top(2).type; break;
    case 27:
      if (!Compatible(Top(1).type.kind, 5) || !Compatible(Top(2).type.kind, 5)) CExpr::Fail(15);
      result = ExprTypes::OfKind(29);
      break;
    case 55: {
      uint8_t k = Top(1).type.kind;
      bool ok = k == 1 || (k >= 3 && k <= 8) || k == 11 || k == 12 || k == 17 || k == 23 || k == 24 || k == 26 ||
                (k >= 29 && k <= 34) || k == 36 || k == 37 || (k >= 39 && k <= 42) || k == 44;
      if (!ok) CExpr::Fail(18);
      result = ExprTypes::OfKind(5);
      break;
    }
    case 56: result = ExprTypes::OfKind(29); break;
    case 29: {
      ExprTypeDesc t = Top(1).type;
      // A plain ADDRESS has no target type, so dereferencing it reads a word of kind 5.
      if (t.kind == 29) result = ExprTypes::OfKind(5);
      else if (!ExprClass::PointerTarget(t, &result)) CExpr::Fail(14);
      break;
    }
    // A type name used as a call, as in INTEGER(x), needs equal sizes. VAL emits code 89 without
    // coming through this check and so is the form for changing size.
    case 54: {
      ExprTypeDesc to = Top(2).type, from = Top(1).type;
      if (CExpr::SizeOf(to) != CExpr::SizeOf(from)) CExpr::Fail(15);
      result = to;
      break;
    }
    case 92:
      result = ExprTypes::OfKind(26);
      break;
    case 93: {
      ExprTypeDesc e = Top(1).type;
      if (!Arith(e) || !Compatible(e.kind, 5)) CExpr::Fail(15);
      result = ExprTypes::OfKind(26);
      break;
    }
    case 94:
      if (!Compatible(Top(1).type.kind, 5) || !Compatible(Top(2).type.kind, 5)) CExpr::Fail(15);
      result = ExprTypes::OfKind(26);
      break;
    case 95:
      // the end of a typed set constructor: the set type its chain carries
      if (!ExprClass::IsSet(Top(1).type)) CExpr::Fail(15);
      result = Top(1).type;
      break;
    case 96: case 97: {
      // an element or range of a typed set constructor: the set type from the earlier elements (or
      // the type's node), the element or both bounds compatible with the set's element type
      ExprTypeDesc setType = Top(code == 96 ? 2 : 3).type;
      ExprClass::Shape set;
      if (!ExprClass::IsSet(setType, &set)) CExpr::Fail(15);
      // An element type of kind 0 or 1 is checked as if it were kind 5, so word constants are
      // accepted for it.
      uint8_t element = set.element.kind == 1 || set.element.kind == 0 ? 5 : set.element.kind;
      if (!Compatible(Top(1).type.kind, element)) CExpr::Fail(15);
      if (code == 97 && !Compatible(Top(2).type.kind, element)) CExpr::Fail(15);
      result = setType;
      break;
    }
    case 88: {
      // an element of an array (or of what a pointer points to); the index as a long
      ExprTypeDesc index = Top(1).type;
      if (index.kind == 3 || index.kind == 4 || index.kind == 5 || index.kind == 6 || index.kind == 23 ||
          index.kind == 24) {
        // The conversion has to come before the array is looked at: it replaces the index on top,
        // which leaves the array at depth 2.
        Interpass::Emit(89, ExprTypes::OfKind(7));
      } else if (index.kind != 7 && index.kind != 8) {
        CExpr::Fail(15);
      }
      ExprClass::Shape array;
      if (ExprClass::ShapeOf(Top(2).type, &array) && array.kind == 39) result = array.element;
      else if (!ExprClass::PointerTarget(Top(2).type, &result)) CExpr::Fail(15);
      break;
    }
    case 86: {
      // The called function lies under the argument list that code 18 opened.
      ExprTypeDesc f = Top(2).type;
      if (f.kind == 2) result = ExprTypes::OfKind(f.targetKind);
      else if (f.kind == 30 || f.kind == 46) result = ExprTypes::OfKind(6);
      else CExpr::Fail(16);
      break;
    }
    default: result = Top(1).type; break;
  }
  Interpass::Emit(code, result);
}

// ---- grammar ---------------------------------------------------------------------------------

void Expression();

void ExpectRParen() {
  if (mp_scan.token != mRParen) CExpr::Fail(3);
  Next();
}

// After a set type's name and "{": the elements and ranges of a set of that type.
void TypedSetElements() {
  Next();
  if (mp_scan.token == mRBrace) {
    // the empty set of the type
    Next();
    Emit(95);
    return;
  }
  for (;;) {
    Expression();
    if (mp_scan.token == mRange) {
      Next();
      Expression();
      Emit(97);
    } else {
      Emit(96);
    }
    if (mp_scan.token == mComma) {
      Next();
      continue;
    }
    if (mp_scan.token != mRBrace) CExpr::Fail(4);
    Next();
    Emit(95);
    return;
  }
}

void SetElements() {
  // after "{": code 22 starts the constructor
  Next();
  if (mp_scan.token == mRBrace) {
    Next();
    return;
  }
  Interpass::Emit(22, ExprTypes::OfKind(26));
  for (;;) {
    Expression();
    if (mp_scan.token == mRange) {
      Next();
      Expression();
      Emit(94);
    } else {
      Emit(93);
    }
    if (mp_scan.token == mComma) {
      Next();
      continue;
    }
    if (mp_scan.token != mRBrace) CExpr::Fail(4);
    Next();
    Emit(92);
    return;
  }
}

// Parses a name and what follows it. The class of the first name, not of a selected member,
// decides what "{" and "(" mean: class 2 starts a typed set or a conversion, classes 4 and 5 a
// call. Calls, conversions and typed sets return early, so no selector or := can follow them.
void Designator() {
  if (mp_scan.token != mIdent) CExpr::Fail(11);
  ExprSymRec sym;
  if (!FindName(mp_scan.text, &sym) && !ExprSyms::Find(mp_scan.text.c_str(), &sym))
    CExpr::ReportError(13, mp_scan.tokenStart);
  if (sym.symClass == 12) {
    // Register names are refused when they do not fit the address form: the 32-bit ones, with fs
    // and gs, when ExprAddrKind is 3, and ip when it is 4. Upper-casing a copy lets one comparison
    // cover both spellings.
    std::string n = mp_scan.text;
    for (char& ch : n) ch = ch >= 'a' && ch <= 'z' ? char(ch - 32) : ch;
    bool is32 = sym.value <= 7 || sym.value == 11 || sym.value == 12 || n == "EIP";
    if (ExprAddrKind == 3 && is32) CExpr::Fail(42);
    if (ExprAddrKind == 4 && n == "IP") CExpr::Fail(41);
  }
  Next();
  if (sym.symClass == 13 && mp_scan.token == mLParen) {
    // VAL(type, expression)
    Next();
    if (mp_scan.token != mIdent) CExpr::Fail(11);
    ExprSymRec type;
    // Only a predefined type is accepted here; the program's own symbols are not searched.
    if (!FindName(mp_scan.text, &type) || type.symClass != 2) CExpr::ReportError(13, mp_scan.tokenStart);
    Next();
    if (mp_scan.token != mComma) CExpr::Fail(3);
    Next();
    Expression();
    ExpectRParen();
    Interpass::Emit(89, type.type);
    return;
  }
  Interpass::EmitSymbol(sym);
  // Selectors apply from left to right, so p^.a[1,2] dereferences p, takes member a and then
  // selects twice, exactly as p^.a[1][2] would.
  for (;;) {
    if (mp_scan.token == mCaret) {
      Next();
      Emit(29);
    } else if (mp_scan.token == mDot) {
      Next();
      if (mp_scan.token != mIdent) CExpr::Fail(11);
      ExprTypeDesc object = Top(1).type;
      if (object.kind != 1) CExpr::Fail(14);
      ExprSymRec member;
      if (!ExprSyms::FindMember(object, mp_scan.text.c_str(), &member) || member.symClass != 4)
        CExpr::ReportError(13, mp_scan.tokenStart);
      Interpass::EmitSymbol(member);
      Emit(26);
      Next();
    } else if (mp_scan.token == mLBracket) {
      // "[" index {"," index} "]": one element selection per index
      Next();
      for (;;) {
        Expression();
        Emit(88);
        if (mp_scan.token != mComma) break;
        Next();
      }
      if (mp_scan.token != mRBracket) CExpr::Fail(5);
      Next();
    } else {
      break;
    }
  }
  if (mp_scan.token == mLBrace && sym.symClass == 2) {
    TypedSetElements();
    return;
  }
  if (mp_scan.token == mLParen) {
    Next();
    if (sym.symClass == 2) {
      Expression();
      ExpectRParen();
      Emit(54);
      return;
    }
    if (sym.symClass != 5 && sym.symClass != 4) CExpr::Fail(16);
    // a call: the arguments in the callee's order (C and C++ procedures take the last pushed first)
    uint8_t argCode = 85;
    uint8_t language = 0;
    if (sym.symClass == 5 && ExprSyms::ProcLanguage(sym, &language) &&
        (language == 0 || language == 6 || language == 7))
      argCode = 84;
    Emit(18);
    if (mp_scan.token != mRParen) {
      for (;;) {
        Expression();
        Emit(argCode);
        if (mp_scan.token != mComma) break;
        Next();
      }
    }
    ExpectRParen();
    Emit(86);
    return;
  }
  // Assignment belongs to the designator, not to a level of its own. The right side is a whole
  // expression, so a := b := 1L stores into b first, and a + b := 1L means a + (b := 1L).
  if (mp_scan.token == mAssign) {
    Next();
    Expression();
    Emit(57);
  }
}

// NOT applies to the next factor only, so NOT a AND b is (NOT a) AND b. A sign is not a factor: a
// * -b ends in error 12 and has to be written a * (-b).
void Factor() {
  switch (mp_scan.token) {
    case mNot:
      Next();
      Factor();
      Emit(6);
      return;
    case mCard16:
    case mInt16:
      Interpass::EmitWord(uint8_t(mp_scan.token), ExprTypes::OfKind(mp_scan.token == mCard16 ? 5 : 6), mp_scan.lit16);
      Next();
      return;
    case mChar:
      Interpass::EmitWord(mChar, ExprTypes::OfKind(3), mp_scan.lit16);
      Next();
      return;
    case mInt32:
      Interpass::EmitInt32(int32_t(mp_scan.lit32));
      Next();
      return;
    case mReal: {
      double v = mp_scan.real;
      Interpass::EmitReal(&v);
      Next();
      return;
    }
    case mString:
      // The length is passed as the index of the last character, as it is to ExprText::Start:
      // "abc" gives 2.
      Interpass::EmitString(int(mp_scan.text.size()) - 1, mp_scan.text.c_str());
      Next();
      return;
    case mLParen:
      Next();
      Expression();
      ExpectRParen();
      return;
    case mLBrace: SetElements(); return;
    case mSize:
    case mAdr: {
      // Kept in a local because Next() overwrites the token that chooses between codes 55 and 56.
      int t = mp_scan.token;
      Next();
      if (mp_scan.token != mLParen) CExpr::Fail(6);
      Next();
      Expression();
      ExpectRParen();
      Emit(uint8_t(t == mSize ? 55 : 56));
      return;
    }
    case mIdent: Designator(); return;
    default: CExpr::Fail(12);
  }
}

// Operators of equal rank group to the left: 8 DIV 4 DIV 2 is 1.
void Term() {
  Factor();
  for (;;) {
    int t = mp_scan.token;
    bool mul = t == mAnd || t == mDiv || t == mStar || t == mSlash || t == mMod ||
               (mp_pascal && (t == mShl || t == mShr || t == mColon));
    // In Modula-2 the colon closes the term, so in s:o * 2 the * is left over and MpParse reports
    // error 22. In Pascal the loop goes on after it.
    if (!mp_pascal && t == mColon) {
      Next();
      Factor();
      Emit(27);
      return;
    }
    if (!mul) return;
    Next();
    Factor();
    Emit(uint8_t(t == mColon ? 27 : t));
  }
}

void SimpleExpression() {
  int sign = 0;
  if (mp_scan.token == mPlus || mp_scan.token == mMinus) {
    sign = mp_scan.token;
    Next();
  }
  Term();
  // The sign is emitted after the whole first term but before any addition: -a * b is -(a * b),
  // and -a + b is (-a) + b.
  if (sign) Emit(sign == mPlus ? 31 : 32);
  for (;;) {
    int t = mp_scan.token;
    if (!(t == mPlus || t == mMinus || t == mOr || (mp_pascal && t == mIn))) return;
    Next();
    Term();
    Emit(uint8_t(t));
  }
}

// Takes at most one relation, so a < b < c leaves the second < unread. AND binds tighter than a
// comparison, so x = 1 AND y = 2 needs parentheses around both comparisons.
void Expression() {
  SimpleExpression();
  int t = mp_scan.token;
  if (t == mEq || t == mNe || t == mGt || t == mGe || t == mLt || t == mLe || (!mp_pascal && t == mIn)) {
    Next();
    SimpleExpression();
    Emit(uint8_t(t));
  }
}

// Relies on the name table built by the matching BeginParse and does not check for it. Errors
// leave through CExpr::Fail, so the only value returned is true.
bool MpParse(const char* text, bool pascal) {
  mp_pascal = pascal;
  std::string t = text ? text : "";
  CExpr::SetSource(t.c_str());
  ExprText::Start(int(t.size()) - 1, t.c_str());
  mp_scan = MpScanner();
  Next();
  Expression();
  // Text left after a complete expression, as in "a b", is an error instead of being ignored.
  if (mp_scan.token != mEnd) CExpr::Fail(22);
  ExprText::Stop();
  return true;
}

}  // namespace

namespace M2Expr {
// The same word can differ between the syntaxes: WORD is kind 24 here and 5 in Pascal, REAL is 12
// here and 11 there.
void BeginParse() {
  mp_names.clear();
  mp_names.reserve(90);
  for (auto [n, k] : {std::pair{"BITSET", 26}, {"BOOLEAN", 17}, {"CARDINAL", 5}, {"CHAR", 3}, {"INTEGER", 6},
                      {"LONGINT", 8}, {"REAL", 12}, {"ADDRESS", 29}, {"WORD", 24}, {"BYTE", 23}})
    AddType(n, uint8_t(k));
  AddRegisters();
  AddConstant("NIL", 29, 0);
  AddConstant("FALSE", 17, 0);
  AddConstant("TRUE", 17, 1);
  ExprSymRec val;
  strcpy(val.name, "VAL");
  // Class 13 is what Designator tests to recognise VAL; without a "(" after it the name is emitted
  // like any other symbol.
  val.symClass = 13;
  val.value = 89;
  mp_names.push_back(val);
}
bool Parse(const char* text) { return MpParse(text, false); }
}  // namespace M2Expr

namespace PasExpr {
void BeginParse() {
  mp_names.clear();
  mp_names.reserve(88);
  for (auto [n, k] : {std::pair{"BOOLEAN", 17}, {"WORD", 5}, {"CHAR", 3}, {"INTEGER", 6}, {"INTEGER4", 8},
                      {"REAL", 11}, {"REAL8", 12}, {"ADS", 29}})
    AddType(n, uint8_t(k));
  AddRegisters();
  AddConstant("NIL", 29, 0);
  AddConstant("FALSE", 17, 0);
  AddConstant("TRUE", 17, 1);
}
bool Parse(const char* text) { return MpParse(text, true); }
}  // namespace PasExpr

namespace MpNames {
// Until the next BeginParse, registers, types and constants such as NIL are no longer found, and
// names are looked up only among the program's symbols.
void Free() { mp_names.clear(); }
}  // namespace MpNames
