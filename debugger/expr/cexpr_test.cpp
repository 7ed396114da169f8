// The C syntax end to end: texts compiled into code bytes or the exact error text, and evaluated
// against the target held in memory.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "cexpr.h"
#include "exprsyms.h"
#include "exprtestkit.h"
#include "sym/expr.h"
#include "testvalue.h"

namespace {

std::string CompileText(const std::string& text, uint8_t addrKind = 4) {
  return exprtest::CompiledCode(text, addrKind);
}

struct CompileCase {
  const char* text;
  uint8_t addrKind;
  const char* want;
};

std::string Err(const std::string& text, const char* message) {
  // The shown text: the expression with character 30 at the error index, cut to 21 characters.
  return "error: " + text + " : " + message;
}

TEST(CSyntax, CodeBytesOfLiteralsRegistersAndOperators) {
  const CompileCase cases[] = {
      {"5", 4, "00 00 00 00 05 00"},  // a 32-bit program's int
      {"5", 3, "00 05 00"},
      {"al", 4, "03 20 00 BE CA"},
      {"eax", 4, "03 00 00"},
      {"fp0", 4, "04 10 00"},
      {"al = 5", 4, "00 20 00 00 00 00 00 05 00 BE CA 0C"},
      {"ax = 7", 3, "00 18 00 00 07 00 10"},
      {"sizeof(int)", 3, "00 02 00"},
      {"sizeof(int)", 4, "00 04 00"},
      {"1+2*3", 4, "00 00 00 00 01 00 00 00 00 00 02 00 00 00 00 00 03 00 41 2F"},
      {"1+2*3", 3, "00 01 00 00 02 00 00 03 00 46 34"},
      {"65535", 4, "00 00 00 00 FF FF"},
      {"0xFFFF", 4, "00 00 00 00 FF FF"},
      {"0xFFFF", 3, "00 FF FF"},
      {"'\\101'", 4, "00 41 00"},
      {"(char)eax", 4, "03 00 00 BE CA"},
      {"ds:si", 3, "03 09 00 BE CA 03 1C 00 BE CA"},
      {"NULL", 3, "02 00 00 00 00"},
  };
  for (const CompileCase& c : cases) EXPECT_EQ(CompileText(c.text, c.addrKind), c.want) << c.text;
}

TEST(CSyntax, FixedMessages) {
  struct MsgCase {
    const char* text;
    uint8_t addrKind;
    const char* shown;  // the text as shown before " : "
    const char* message;
  };
  const std::string rs(1, char(30));
  const MsgCase cases[] = {
      {"a b", 4, "\x1e" "a b", "Identifier Not Found"},
      {"al bl", 4, "al bl\x1e", "Extra characters at end"},
      {"0x1G", 4, "0x1G\x1e", "Extra characters at end"},
      {"09", 4, "0\x1e" "9", "Illegal character"},
      {"1e", 4, "1e\x1e", "Constant out of range"},
      {"1\t", 4, "1\t\x1e", "Illegal character"},
      {"\"x", 4, "\"\x1e" "x", "Illegal character"},
      {"1.5e", 4, "1.5e\x1e", "Constant out of range"},
      {"4294967296", 4, "429496729\x1e" "6", "Constant out of range"},
      {"eax(1)", 4, "eax(\x1e" "1)", "Function calls not allowed"},
      {"(int**)al", 4, "(int**\x1e)al", "')' Expected"},
      {"ip", 4, "ip\x1e", "Illegal access, not in 16 bit mode"},
      {"eax", 3, "eax\x1e", "Illegal access, not in 32 bit mode"},
      {"new al", 4, "new\x1e al", "Command not supported"},
      {"1 +", 4, "1 +\x1e", "Error In Factor"},
      {"5 = 1", 4, "5 =\x1e 1", "Lvalue Expected"},
      {"'ab'", 4, "'a\x1e" "b'", "' Expected"},
  };
  for (const MsgCase& c : cases) {
    std::string got = CompileText(c.text, c.addrKind);
    std::string shown = std::string(c.shown).substr(0, 21);
    EXPECT_EQ(got, "error: " + shown + " : " + c.message) << c.text;
  }
  (void)Err;
  (void)rs;
}

TEST(CSyntax, CodeLimit) {
  // In a 16-bit program each "+1" adds 4 bytes (LitWord and an add); the first 1 three.
  std::string text = "1";
  for (int i = 0; i < 28; ++i) text += "+1";  // 3 + 28 * 4 = 115 bytes
  EXPECT_EQ(CompileText(text, 3).size(), 115u * 3 - 1);
  text += "+1";  // 119 bytes: refused
  std::string got = CompileText(text, 3);
  EXPECT_NE(got.find("Expr. too long"), std::string::npos) << got;
}

class CEvaluate : public ::testing::Test {
 protected:
  exprtest::MemTarget target;
  std::string Eval(const std::string& text, uint8_t addrKind = 4) {
    ExprSyms::SetCurrentModule(0, addrKind);
    CompiledExprRec* rec = nullptr;
    bool ok = false;
    Expr::Compile(int(text.size()) - 1, text.c_str(), &ok, &rec);
    if (!ok) return std::string("error: ") + Expr::LastError();
    exprtest::TestValue v;
    bool done = false;
    exprtest::Evaluate(rec, &v, &done);
    Expr::Free(&rec);
    if (!done) return std::string("run error: ") + ExprMachine::ErrorText();
    char b[64];
    uint32_t low = uint32_t(v.bytes[0] | v.bytes[1] << 8 | v.bytes[2] << 16 | uint32_t(v.bytes[3]) << 24);
    if (v.kind == 12) {
      double d;
      memcpy(&d, v.bytes, 8);
      snprintf(b, sizeof b, "kind 12 %.17g", d);
    } else {
      snprintf(b, sizeof b, "kind %d %u", v.kind, low);
    }
    return b;
  }
};

TEST_F(CEvaluate, ValuesAndAssignments) {
  target.Regs().eax = 0x11223344;
  EXPECT_EQ(Eval("1+2*3"), "kind 8 7");
  EXPECT_EQ(Eval("al"), "kind 3 68");
  EXPECT_EQ(Eval("ah = 0x7F"), "kind 3 127");
  EXPECT_EQ(target.Regs().eax, 0x11227F44u);
  EXPECT_EQ(Eval("-1 < 1"), "kind 17 1");
  EXPECT_EQ(Eval("7 / 2"), "kind 8 3");
  EXPECT_EQ(Eval("1.5 * 2"), "kind 12 3");
  EXPECT_EQ(Eval("1 ? 5 : 7"), "kind 8 5");
  EXPECT_EQ(Eval("0 ? 5 : 7"), "kind 8 7");
  EXPECT_EQ(Eval("eax > 2 ? 1 : 2"), "kind 8 1");
  // Logical operators on wide operands take truth bytes first.
  EXPECT_EQ(Eval("0x10000L && 1"), "kind 17 1");
  EXPECT_EQ(Eval("!0x10000L"), "kind 17 0");
  EXPECT_EQ(Eval("0x100 || 0"), "kind 17 1");
  EXPECT_EQ(Eval("2 && 2"), "kind 17 1");
  EXPECT_EQ(Eval("sizeof(int)", 3), "kind 5 2");
  EXPECT_EQ(Eval("eax += 1"), "kind 7 287473477");
  EXPECT_EQ(target.Regs().eax, 0x11227F45u);
  EXPECT_EQ(Eval("1/0"), "run error: Divide by zero");
}

// A 32-bit program's expressions give what its C compiler gives: 32-bit int arithmetic, signed
// comparisons, reals compared as reals, conversions toward zero, the conditional in the common
// type of its arms, constants by value, exponents without a point and a signed plain char; a
// 16-bit program keeps its 16-bit rules.
TEST_F(CEvaluate, ThirtyTwoBitProgramsFollowTheirCompiler) {
  const std::pair<const char*, const char*> flat[] = {
      {"1000*1000", "kind 8 1000000"},  {"-1<0", "kind 17 1"},          {"1.5>1", "kind 17 1"},
      {"(int)-3.7", "kind 8 4294967293"}, {"(int)3.7", "kind 8 3"},     {"1?2.5:3", "kind 12 2.5"},
      {"0?2:3.5", "kind 12 3.5"},       {"1e10", "kind 12 10000000000"}, {"2E-1 * 10", "kind 12 2"},
      {"2147483647", "kind 8 2147483647"}, {"2147483648", "kind 7 2147483648"},
      {"0xFFFFFFFF > 0", "kind 17 1"},  {"'\\xff' < 0", "kind 17 1"},   {"(int)'\\377'", "kind 8 4294967295"},
      {"(unsigned char)'\\xff' + 0", "kind 8 255"}, {"-7/2", "kind 8 4294967293"},
      {"1 ? 'a' : 2", "kind 8 97"},
  };
  for (const auto& c : flat) EXPECT_EQ(Eval(c.first, 4), c.second) << c.first;
  const std::pair<const char*, const char*> sixteen[] = {
      {"1000*1000", "kind 6 16960"}, {"7/2", "kind 6 3"}, {"1?2.5:3", "kind 12 2.5"},
  };
  for (const auto& c : sixteen) EXPECT_EQ(Eval(c.first, 3), c.second) << c.first;
}

}  // namespace

namespace {

std::string CompileIn(uint8_t language, const std::string& text, uint8_t addrKind = 4) {
  ExprSyms::SetCurrentModule(language, addrKind);
  CompiledExprRec* rec = nullptr;
  bool ok = false;
  Expr::Compile(int(text.size()) - 1, text.c_str(), &ok, &rec);
  if (!ok) return std::string("error: ") + Expr::LastError();
  std::string out = exprtest::CodeText(rec);
  if (rec) {
    char k[16];
    snprintf(k, sizeof k, " / kind %d", rec->resultType.kind);
    out += k;
  }
  Expr::Free(&rec);
  return out;
}

// A real cast to a byte type is made an integer (toward zero) first, as for a word (its low byte is
// the value; it used to be the low byte of the real's own bits).
TEST_F(CEvaluate, RealsCastToBytes) {
  target.PutLong(0x2B, 0x402000, 0x40490FDB);  // 3.14159274f
  const std::pair<const char*, const char*> cases[] = {
      {"(char)(1.5 * 100)", "kind 3 150"},
      {"(unsigned char)2.5", "kind 23 2"},
      {"(char)1.5 + 1", "kind 8 2"},
      {"(char)-1.5 == (char)0xFF", "kind 17 1"},  // toward zero
      {"(char)*(float*)0x402000", "kind 3 3"},
      {"(char)(long double)7.75", "kind 3 7"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.first), c.second) << c.first;
}

// A float reached through a pointer is widened to double for its value, but stays a float in
// memory: assignments, compound assignments and increments store 4 bytes of float at its own
// address, the expression's value is the double, and its size is 4.
TEST_F(CEvaluate, FloatsThroughPointersAreStoredAsFloats) {
  target.PutLong(0x2B, 0x402000, 0x3FC00000);  // 1.5f
  target.PutLong(0x2B, 0x402004, 0x11223344);
  struct Case {
    const char* text;
    const char* value;
    uint32_t stored;
  } cases[] = {
      {"*(float*)0x402000", "kind 12 1.5", 0x3FC00000},
      {"*(float*)0x402000 = 2", "kind 12 2", 0x40000000},
      {"*(float*)0x402000 += 0.5", "kind 12 2.5", 0x40200000},
      {"*(float*)0x402000 *= eax", "kind 12 5", 0x40A00000},
      {"++*(float*)0x402000", "kind 12 6", 0x40C00000},
      {"(*(float*)0x402000)--", "kind 12 6", 0x40A00000},
      {"((float*)0x402000)[0] = -0.25", "kind 12 -0.25", 0xBE800000},
  };
  target.Regs().eax = 2;
  for (const Case& c : cases) {
    EXPECT_EQ(Eval(c.text), c.value) << c.text;
    EXPECT_EQ(target.Long(0x2B, 0x402000), c.stored) << c.text;
    EXPECT_EQ(target.Long(0x2B, 0x402004), 0x11223344u) << c.text;  // the bytes past the float
  }
  EXPECT_EQ(Eval("sizeof(*(float*)0x402000)"), "kind 5 4");
  EXPECT_EQ(Eval("sizeof(*(double*)0x402000)"), "kind 5 8");
}

class MpEvaluate : public ::testing::Test {
 protected:
  exprtest::MemTarget target;
  std::string Eval(uint8_t language, const std::string& text) {
    ExprSyms::SetCurrentModule(language, 4);
    CompiledExprRec* rec = nullptr;
    bool ok = false;
    Expr::Compile(int(text.size()) - 1, text.c_str(), &ok, &rec);
    if (!ok) return std::string("error: ") + Expr::LastError();
    exprtest::TestValue v;
    bool done = false;
    exprtest::Evaluate(rec, &v, &done);
    Expr::Free(&rec);
    if (!done) return std::string("run error: ") + ExprMachine::ErrorText();
    uint32_t low = uint32_t(v.bytes[0] | v.bytes[1] << 8 | v.bytes[2] << 16 | uint32_t(v.bytes[3]) << 24);
    return "kind " + std::to_string(v.kind) + " " + std::to_string(low);
  }
};

TEST_F(MpEvaluate, ModulaTwoAndPascalValues) {
  target.Regs().eax = 0x41;
  struct Case {
    uint8_t language;  // 1 Modula-2, 3 Pascal
    const char* text;
    const char* want;
  } cases[] = {
      {1, "8 DIV 4 DIV 2", "kind 6 1"},
      {1, "2 * 3 + 4", "kind 6 10"},
      {1, "0FFH", "kind 6 255"},
      {1, "17B", "kind 6 15"},
      {1, "101C", "kind 3 65"},
      {1, "65535", "kind 5 65535"},
      {1, "65536L", "kind 8 65536"},
      {1, "NOT TRUE", "kind 17 0"},
      {1, "{2..4}", "kind 26 28"},
      {1, "{0, 3}", "kind 26 9"},
      {1, "SIZE(REAL)", "kind 5 8"},
      {1, "VAL(CARDINAL, -1)", "kind 5 65535"},
      {1, "eax", "kind 7 65"},
      {1, "EAX", "kind 7 65"},
      {1, "7 MOD 4 = 3", "kind 17 1"},
      {3, "1 # 2", "kind 17 1"},
      {3, "1 SHL 4", "kind 6 16"},
      {3, "  3 * 3", "kind 6 9"},
      {3, "TRUE & FALSE", "kind 17 0"},
      {1, "ax := 5", "kind 5 5"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.language, c.text), c.want) << c.text;
  EXPECT_EQ(target.Regs().eax, 5u);
}

// Set membership in both syntaxes ("IN" a relation in Modula-2, an adding operator in Pascal):
// the element and the one-word set, then SetIn.
TEST_F(MpEvaluate, SetMembership) {
  struct Case {
    uint8_t language;
    const char* text;
    const char* want;
  } cases[] = {
      {1, "1 IN {1}", "kind 17 1"},      {1, "2 IN {1}", "kind 17 0"},
      {1, "3 IN {2..4}", "kind 17 1"},   {1, "5 IN {2..4, 7}", "kind 17 0"},
      {1, "15 IN {0, 15}", "kind 17 1"}, {3, "7 IN {2..4, 7}", "kind 17 1"},
      {3, "0 IN {1}", "kind 17 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.language, c.text), c.want) << c.text;
  EXPECT_EQ(CompileIn(1, "1 IN {1}"), "00 01 00 00 00 00 00 01 00 B6 B8 / kind 17");
}

TEST(MpSyntax, MessagesAndTypes) {
  const std::string rs(1, char(30));
  EXPECT_EQ(CompileIn(1, "1 # 2"), "error: 1 #" + rs + " 2 : Illegal character");
  EXPECT_EQ(CompileIn(1, "65536"), "error: 65536" + rs + " : Constant out of range");
  EXPECT_EQ(CompileIn(1, "400C"), "error: 400C" + rs + " : Constant out of range");
  EXPECT_EQ(CompileIn(1, "Eax"), "error: " + rs + "Eax : Identifier Not Found");
  EXPECT_EQ(CompileIn(1, "and"), "error: " + rs + "and : Identifier Not Found");
  EXPECT_EQ(CompileIn(1, "VAL(CARDINAL 1)"), "error: VAL(CARDINAL 1" + rs + ") : ')' Expected");
  EXPECT_EQ(CompileIn(3, "VAL"), "error: " + rs + "VAL : Identifier Not Found");
  EXPECT_EQ(CompileIn(1, "ip"), "error: ip" + rs + " : Illegal access, not in 16 bit mode");
  // REAL is a double in Modula-2 and 4 bytes in Pascal: a conversion keeps the size.
  EXPECT_EQ(CompileIn(3, "REAL(eax)"), "03 00 00 D8 D4 / kind 11");
  EXPECT_EQ(CompileIn(1, "REAL(eax)"), "error: REAL(eax)" + rs + " : Type incompatibility");
  EXPECT_EQ(CompileIn(1, "{}"), "");  // an empty set constructor makes no node and no code
}

// The registers of the Modula-2 and Pascal name sets, each by its name and in capitals: its
// register number in the load and its type (32-bit register 7, CARDINAL 5, REAL 12), the 32-bit
// ones compiled for a flat program, "ip" for a segmented one; then the type names by their sizes
// and the constants.
TEST(MpSyntax, PredefinedNameTables) {
  struct Reg {
    const char* name;
    int number;
    int kind;
  };
  const Reg regs[] = {
      {"eax", 0, 7},  {"ebx", 1, 7},  {"ecx", 2, 7},  {"edx", 3, 7},  {"esi", 4, 7},  {"edi", 5, 7},
      {"esp", 7, 7},  {"ebp", 6, 7},  {"fs", 11, 5},  {"gs", 12, 5},  {"eip", 14, 7}, {"ip", 14, 7},
      {"_f", 15, 7},  {"ax", 24, 5},  {"bx", 25, 5},  {"cx", 26, 5},  {"dx", 27, 5},  {"si", 28, 5},
      {"di", 29, 5},  {"es", 10, 5},  {"ds", 9, 5},   {"cs", 8, 5},   {"ss", 13, 5},  {"sp", 31, 5},
      {"bp", 30, 5},  {"fp0", 16, 12}, {"fp3", 19, 12}, {"fp7", 23, 12},
  };
  for (uint8_t language : {uint8_t(1), uint8_t(3)}) {
    for (const Reg& r : regs) {
      std::string upper = r.name;
      for (char& c : upper) c = char(toupper(c));
      uint8_t addrKind = std::string(r.name) == "ip" ? 3 : 4;
      char want[32];
      snprintf(want, sizeof want, "%02X %02X 00", r.kind == 12 ? 4 : 3, r.number);
      char kind[16];
      snprintf(kind, sizeof kind, " / kind %d", r.kind);
      for (const std::string& name : {std::string(r.name), upper}) {
        std::string got = CompileIn(language, name, addrKind);
        EXPECT_EQ(got.substr(0, 8), want) << int(language) << " " << name << ": " << got;
        EXPECT_NE(got.find(kind), std::string::npos) << int(language) << " " << name << ": " << got;
      }
    }
  }
  const std::string rs(1, char(30));
  EXPECT_EQ(CompileIn(3, "Ebx"), "error: " + rs + "Ebx : Identifier Not Found");
  EXPECT_EQ(CompileIn(3, "eip", 3), "error: eip" + rs + " : Illegal access, not in 32 bit mode");
  EXPECT_EQ(CompileIn(1, "FS", 3), "error: FS" + rs + " : Illegal access, not in 32 bit mode");
  EXPECT_EQ(CompileIn(3, "IP"), "error: IP" + rs + " : Illegal access, not in 16 bit mode");

  // Modula-2 types by their sizes
  const std::pair<const char*, const char*> sizes[] = {
      {"SIZE(BITSET)", "00 02 00"}, {"SIZE(BOOLEAN)", "00 01 00"}, {"SIZE(CARDINAL)", "00 02 00"},
      {"SIZE(CHAR)", "00 01 00"},   {"SIZE(INTEGER)", "00 02 00"}, {"SIZE(LONGINT)", "00 04 00"},
      {"SIZE(REAL)", "00 08 00"},   {"SIZE(WORD)", "00 02 00"},    {"SIZE(BYTE)", "00 01 00"},
  };
  for (const auto& c : sizes) EXPECT_EQ(CompileIn(1, c.first), std::string(c.second) + " / kind 5") << c.first;
  // Pascal types through conversions of values of their size: the result kind of each
  const std::pair<const char*, int> pascal[] = {
      {"BOOLEAN(TRUE)", 17}, {"WORD(1)", 5},       {"CHAR('A')", 3},      {"INTEGER(1)", 6},
      {"INTEGER4(eax)", 8},  {"REAL(eax)", 11},    {"REAL8(fp0)", 12},    {"ADS(NIL)", 29},
  };
  for (const auto& c : pascal) {
    std::string got = CompileIn(3, c.first);
    EXPECT_NE(got.find(" / kind " + std::to_string(c.second)), std::string::npos) << c.first << ": " << got;
  }
  for (uint8_t language : {uint8_t(1), uint8_t(3)}) {
    EXPECT_EQ(CompileIn(language, "TRUE"), "00 01 00 / kind 17");
    EXPECT_EQ(CompileIn(language, "FALSE"), "00 00 00 / kind 17");
    EXPECT_EQ(CompileIn(language, "NIL"), "02 00 00 00 00 00 00 / kind 29");
  }
}

// The C predefined names: every register as written and in capitals with its register number
// and type (32-bit registers unsigned long, segment and 16-bit registers unsigned int, the
// floating-point registers double, the byte registers char), read in a flat and in a segmented
// program: the value is cut to 16 bits (Swap, DropWord) for the segment, 16-bit and byte registers
// of a flat program and for every register but the instruction pointer and the flags of a
// segmented one; the 32-bit-only registers fail in a segmented program, "ip" in a flat one. NULL
// is the zero address of the program's width.
TEST(CSyntax, PredefinedNamesAndTheirRegisters) {
  struct Reg {
    const char* name;
    int number;
    int kind;
    bool only32;  // 32-bit registers the 16-bit program does not have
  };
  const Reg regs[] = {
      {"eax", 0, 7, true},   {"ebx", 1, 7, true},   {"ecx", 2, 7, true},   {"edx", 3, 7, true},
      {"esi", 4, 7, true},   {"edi", 5, 7, true},   {"ebp", 6, 7, true},   {"esp", 7, 7, true},
      {"cs", 8, 5, false},   {"ds", 9, 5, false},   {"es", 10, 5, false},  {"fs", 11, 5, true},
      {"gs", 12, 5, true},   {"ss", 13, 5, false},  {"eip", 14, 7, true},  {"ip", 14, 7, false},
      {"_f", 15, 7, false},  {"fp0", 16, 12, false}, {"fp1", 17, 12, false}, {"fp2", 18, 12, false},
      {"fp3", 19, 12, false}, {"fp4", 20, 12, false}, {"fp5", 21, 12, false}, {"fp6", 22, 12, false},
      {"fp7", 23, 12, false}, {"ax", 24, 5, false},  {"bx", 25, 5, false},  {"cx", 26, 5, false},
      {"dx", 27, 5, false},  {"si", 28, 5, false},  {"di", 29, 5, false},  {"bp", 30, 5, false},
      {"sp", 31, 5, false},  {"al", 32, 3, false},  {"bl", 33, 3, false},  {"cl", 34, 3, false},
      {"dl", 35, 3, false},  {"ah", 36, 3, false},  {"bh", 37, 3, false},  {"ch", 38, 3, false},
      {"dh", 39, 3, false},
  };
  const std::string rs(1, char(30));
  for (const Reg& r : regs) {
    std::string upper = r.name;
    for (char& c : upper) c = char(toupper(c));
    for (const std::string& name : {std::string(r.name), upper}) {
      for (uint8_t addrKind : {uint8_t(3), uint8_t(4)}) {
        std::string want;
        if (addrKind == 3 && r.only32) {
          want = "error: " + name + rs + " : Illegal access, not in 32 bit mode";
        } else if (addrKind == 4 && r.number == 14 && !r.only32) {
          want = "error: " + name + rs + " : Illegal access, not in 16 bit mode";
        } else {
          char b[64];
          snprintf(b, sizeof b, "%02X %02X 00", r.kind == 12 ? 4 : 3, r.number);
          want = b;
          bool cut = r.kind != 12 && (addrKind == 3 ? r.number != 14 && r.number != 15
                                                    : (r.number >= 8 && r.number <= 13) || r.number >= 24);
          if (cut) want += " BE CA";
          want += " / kind " + std::to_string(r.kind);
        }
        EXPECT_EQ(CompileIn(0, name, addrKind), want) << name << " " << int(addrKind);
      }
    }
  }
  EXPECT_EQ(CompileIn(0, "NULL", 3), "02 00 00 00 00 / kind 29");
  EXPECT_EQ(CompileIn(0, "NULL", 4), "02 00 00 00 00 00 00 / kind 29");
  for (const char* other : {"Eax", "Al", "null", "Fp0", "_F0", "eflags"})
    EXPECT_EQ(CompileIn(0, other), "error: " + rs + other + " : Identifier Not Found") << other;
}

}  // namespace
