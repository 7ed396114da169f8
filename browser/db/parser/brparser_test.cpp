// The browser parser: tokens, the preprocessor and the declaration parser over texts in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "brmodel.h"
#include "brhier.h"
#include "parser/brextent.h"
#include "parser/brparser.h"
#include "storheap.h"
#include "pfstack.h"
#include "pftest.h"

namespace {

// Collects what a reader sends. The two lists grow together, so args[i] belongs to ids[i], and the
// tests compare ids in the order the messages arrived. The second parameter of SendParseMessage is
// dropped, as the expectations are on ids and arguments alone.
struct sBrTestHost : cBrParseHost {
  std::vector<int> ids;
  std::vector<std::string> args;
  int yields = 0;
  void SendParseMessage(int id, const char*, const char* argument) override {
    ids.push_back(id);
    // A message may come without an argument. It is kept as "", because building a std::string
    // from a null pointer is undefined and because the two lists would otherwise lose step.
    args.push_back(argument ? argument : "");
  }
  void Yield() override { yields++; }
};

// The tokens of a text, with the messages sent while reading it.
struct sBrScan {
  std::vector<cBrToken> tokens;
  sBrTestHost host;
  int total = 0;
  // Joins the token texts with single blanks, so an expected string shows where one token ends and
  // the next begins: "xy" is one token, "x y" are two. White space and comments of the source
  // leave no trace in it.
  std::string Texts() const {
    std::string s;
    for (const cBrToken& t : tokens) {
      if (!s.empty()) s += ' ';
      s += t.text.GetText();
    }
    return s;
  }
};

// Runs a bare tokenizer, without the declaration parser, over a text. Without a table the macros
// live in `own` and are gone on return; a caller that passes one finds them there afterwards. The
// null last argument means that no per-file macro list is kept.
sBrScan ScanText(const char* text, cBrPPSymbolTable* table = nullptr) {
  sBrScan out;
  cBrPPSymbolTable own(1);
  cBrTokenizer t(table ? table : &own, true, nullptr);
  t.SetHost(&out.host);
  cBrTextLineSource source{cStr(text)};
  t.SetSource(&source);
  // NextToken only makes a token current; a second call without Consume in between gives the same
  // token again. Leaving out Consume would therefore keep this loop on the first token for good.
  while (t.NextToken()) {
    out.tokens.push_back(t.Current());
    t.Consume();
  }
  // The count can be larger than host.ids.size(), since the tokenizer stops sending after ten
  // messages but goes on counting.
  out.total = t.totalMessages;
  return out;
}

// One dictionary and one host for a test. Parsing several texts into the same object puts their
// classes together in one model, and the messages of all of them pile up in host.ids in parse
// order.
struct sBrParsed {
  cBrDictionary dict;
  sBrTestHost host;
};

// Reads one text as a file of the dictionary. The name is more than a label: it is all that tells
// the parser the language, so a ".java" name is needed for Java texts. resolveIncludes keeps its
// default of false, so an include or import line does not cause another file to be parsed.
void ParseInto(sBrParsed* p, const char* name, const char* text) {
  cBrFileData* file = p->dict.AddFile(name);
  cBrFileParser parser(&p->dict, file, true);
  parser.SetHost(&p->host);
  cBrTextLineSource source{cStr(text)};
  parser.SetSource(&source);
  parser.Parse();
}

// Gives the first member of that name, so of several overloads only the one recorded first is
// seen. The result is null when there is none; tests that go on to read a field rely on the member
// being there.
const cBrSymbol* Member(const cBrType* t, const char* name) {
  for (const cBrSymbol* s : t->Members())
    if (s->GetName() == cStr(name) || strcmp(s->GetName().GetText(), name) == 0) return s;
  return nullptr;
}

bool Has(const std::vector<int>& ids, int id) {
  for (int i : ids)
    if (i == id) return true;
  return false;
}

}  // namespace

TEST(BrTokenizer, KindsKeywordsAndNumbers) {
  // Eighteen tokens come out because the longest operator wins: "->*" and "!<>=" are one token
  // each, while ".." is two dots and only "..." is an ellipsis. The spellings of a keyword share
  // one id and one text, so "__inline" reads back as "inline" and "__fastcall" as "_fastcall". The
  // number 12e+3 has the value 12 * 1000 = 12000.
  sBrScan s = ScanText("a->*b __inline _inline inline __fastcall _fastcall .5 .. ... x1$ 12e+3 :: !<>= <<= ->\n");
  ASSERT_EQ(s.tokens.size(), 18u);
  EXPECT_EQ(s.tokens[1].kind, 63);
  EXPECT_EQ(s.tokens[3].keywordId, 12);
  EXPECT_STREQ(s.tokens[3].text.GetText(), "inline");
  EXPECT_EQ(s.tokens[4].keywordId, 12);
  EXPECT_EQ(s.tokens[5].keywordId, 12);
  EXPECT_EQ(s.tokens[6].keywordId, 29);
  EXPECT_STREQ(s.tokens[6].text.GetText(), "_fastcall");
  EXPECT_EQ(s.tokens[7].keywordId, 29);
  EXPECT_EQ(s.tokens[8].kind, kBrTokNumber);
  EXPECT_EQ(s.tokens[9].kind, kBrTokDot);
  EXPECT_EQ(s.tokens[10].kind, kBrTokDot);
  EXPECT_EQ(s.tokens[11].kind, kBrTokEllipsis);
  EXPECT_STREQ(s.tokens[12].text.GetText(), "x1$");
  EXPECT_EQ(s.tokens[13].value, 12000);
  EXPECT_EQ(s.tokens[14].kind, kBrTokScope);
  EXPECT_EQ(s.tokens[15].kind, 46);
  EXPECT_EQ(s.tokens[16].kind, 41);
  EXPECT_TRUE(s.host.ids.empty());
}

TEST(BrTokenizer, PositionsCommentsAndLiterals) {
  // Offsets count from the start of the whole text, not of the line. Two blanks, seven characters
  // of comment and one blank put "ab" at 10. The first line has 17 characters and a newline, so
  // the string literal on the second starts at 18.
  sBrScan s = ScanText("  /* c */ ab // x\n\"q\\\"x\" 'c'\n@ \"open\n");
  ASSERT_GE(s.tokens.size(), 4u);
  EXPECT_EQ(s.tokens[0].start, 10);
  EXPECT_EQ(s.tokens[0].length, 2);
  // The gap is what was passed over in front of the token, here the blanks and the comment from 0
  // on. The span covers gap and token together: 10 + 2 = 12.
  EXPECT_EQ(s.tokens[0].gapStart, 0);
  EXPECT_EQ(s.tokens[0].span, 12);
  EXPECT_STREQ(s.tokens[1].text.GetText(), "\"q\\\"x\"");
  EXPECT_EQ(s.tokens[1].start, 18);
  EXPECT_EQ(s.tokens[2].kind, kBrTokChar);
  // The stray '@' and the string left open at its line's end are reported in text order. The
  // argument is the offending character, which for the string is its opening quote and not its
  // text.
  EXPECT_EQ(s.host.ids, (std::vector<int>{4034, 4032}));
  EXPECT_EQ(s.host.args[0], "@");
  EXPECT_EQ(s.host.args[1], "\"");
  // A block comment in front of '#' makes it an ordinary (invalid) character.
  sBrScan d = ScanText("/* */ #define X 1\nX\n");
  EXPECT_TRUE(Has(d.host.ids, 4034));
  // X is still a plain name on the second line. Had the directive been obeyed, the last token
  // would be the number 1.
  EXPECT_EQ(d.tokens.back().kind, kBrTokName);
  EXPECT_STREQ(d.tokens.back().text.GetText(), "X");
}

// The cases pin down the order of expansion. A name met again inside its own expansion is left
// alone, so A gives "1 + A" and stops. In F(1, F(2, 3)) with the body "y x" the inner call becomes
// "3 2", and the whole "3 2 1". Commas inside parentheses do not split arguments, a function macro
// without '(' stays a name, and __LINE__ is the line of the use (3), not of the definition.
TEST(BrTokenizer, MacroExpansion) {
  struct sCase {
    const char* text;
    const char* tokens;
  } cases[] = {
      {"#define F(x) #x\nF(  x   y  )\n", "\"x y\""},
      {"#define G(a,b) a##b\nG(x,y)\n", "xy"},
      {"#define G(a,b) a ## b\nG( x , y )\n", "xy"},
      {"#define M M\nM\n", "M"},
      {"#define F(x) x\nF\n;\n", "F ;"},
      {"#define A B\n#define B 1 + A\nA\n", "1 + A"},
      {"#define S(x) #x\nS(\"a\" b)\n", "\"\\\"a\\\" b\""},
      {"#define F(x, y) y x\nF(1, F(2, 3))\n", "3 2 1"},
      {"#define F(x) [x]\nF((a, b))\n", "[ ( a , b ) ]"},
      {"#define E\nE a E\n", "a"},
      {"#define O (1)\n#undef O\nO\n", "O"},
      {"#define L __LINE__\n\nL\n", "3"},
      {"#define F(x) x\nF(\n a\n )\n", "a"},
      {"#define Q __FILE__\nQ\n", "\"file.ext\""},
      {"#define D defined(X)\nD\n", "0 ( X )"},
      {"#define X 1\n#define X 2\nX\n", "2"},
  };
  for (const sCase& c : cases) {
    sBrScan s = ScanText(c.text);
    EXPECT_EQ(s.Texts(), c.tokens) << c.text;
  }
}

// The C preprocessor of the host, `cpp -P` without its own macros, expands the same texts into
// the same tokens (its output read back by the tokenizer); skipped where there is none.
TEST(BrTokenizer, ExpansionsAgreeWithTheHostsPreprocessor) {
  // An independent check of the expected results above, with some harder cases. X(CAT(2, 3))
  // expands its argument to 23 before pasting and gives v23. STR(V) turns the unexpanded argument
  // into "V", while XSTR(V) goes one level deeper and gives "42".
  if (!pftest::HaveTool("cpp")) GTEST_SKIP() << "no cpp";
  const char* cases[] = {
      "#define F(x) #x\nF(  x   y  )\n",
      "#define G(a,b) a##b\nG(x,y)\n",
      "#define G(a,b) a ## b\nG( x , y )\n",
      "#define M M\nM\n",
      "#define F(x) x\nF\n;\n",
      "#define A B\n#define B 1 + A\nA\n",
      "#define S(x) #x\nS(\"a\" b)\n",
      "#define F(x, y) y x\nF(1, F(2, 3))\n",
      "#define F(x) [x]\nF((a, b))\n",
      "#define E\nE a E\n",
      "#define O (1)\n#undef O\nO\n",
      "#define L __LINE__\n\nL\n",
      "#define F(x) x\nF(\n a\n )\n",
      "#define CAT(a, b) a ## b\n#define X(n) CAT(v, n)\nX(1) X(CAT(2, 3))\n",
      "#define STR(x) #x\n#define XSTR(x) STR(x)\n#define V 42\nSTR(V) XSTR(V)\n",
      "#define H(x) x x\n#define I(y) H(y + 1)\nI(z)\n",
      "#if 1 + 2 * 3 == 7 && !0\nyes\n#else\nno\n#endif\n",
      "#define N 3\n#if N <= 3 && defined N\nsmall\n#elif N > 3\nbig\n#endif\n",
      // (A double negation is where they differ on purpose: "!!1" is false here.)
      "#ifdef UNDEFINED\nu\n#elif 2 - 1\nv\n#endif\n",
      "#define F() empty\nF() F ( )\n",
      "#define P(a, b) (a) * (b)\nP(1 + 2, 3)\n",
  };
  const std::string file = ::testing::TempDir() + "brexpand.c";
  for (const char* text : cases) {
    {
      // Binary mode writes the text byte for byte, without newline translation. The file is closed
      // before cpp is started, as buffered text would otherwise not be there for it to read.
      FILE* f = fopen(file.c_str(), "wb");
      ASSERT_TRUE(f);
      fputs(text, f);
      fclose(f);
    }
    // Without -P the output would carry line markers, which start with '#' and would be read as
    // directives when the output goes through the tokenizer. -undef keeps the system's predefined
    // macros from replacing names in the cases.
    pftest::RunResult cpp = pftest::Run({"cpp", "-P", "-undef", file});
    ASSERT_EQ(cpp.code, 0) << text;
    std::string expanded = cpp.out;
    // Both sides go through ScanText, so differences in blanks and line breaks between the two
    // preprocessors do not count; only the sequence of token texts does.
    EXPECT_EQ(ScanText(text).Texts(), ScanText(expanded.c_str()).Texts()) << text << "cpp gave:\n" << expanded;
  }
  remove(file.c_str());
}

TEST(BrTokenizer, ExpansionTokensCarryTheInvocation) {
  sBrScan s = ScanText("#define P(a) a + a\nq P(xy)\n");
  ASSERT_EQ(s.tokens.size(), 4u);
  // The directive takes 18 characters and a newline, and "q " two more, so the call stands at 21.
  // All three tokens of the expansion (xy, +, xy) get that start and the length 5 of "P(xy)": a
  // position always points into the source text, never into the macro's body.
  int start = static_cast<int>(strlen("#define P(a) a + a\nq "));
  for (size_t i = 1; i < 4; i++) {
    EXPECT_TRUE(s.tokens[i].fromExpansion);
    EXPECT_EQ(s.tokens[i].start, start);
    EXPECT_EQ(s.tokens[i].length, 5);
  }
  EXPECT_FALSE(s.tokens[0].fromExpansion);
}

TEST(BrTokenizer, MacroDefinitionsAndErrors) {
  cBrPPSymbolTable table(1);
  cBrPPMacroList list;
  {
    // The tokenizer and its source end with this block, while the table and the list live on. The
    // checks below therefore also show that the macros do not depend on the tokenizer that read
    // them.
    cBrTokenizer t(&table, true, &list);
    sBrTestHost host;
    t.SetHost(&host);
    cBrTextLineSource source{cStr("#define F(a, b) a #b a##b /* c */  x\n#define V 1\n#define __LINE__ 2\n"
                                  "#undef defined\n#define S(a) #q\n#define O #a\n#define\n")};
    t.SetSource(&source);
    while (t.NextToken()) t.Consume();
    // The two good definitions send nothing; the five directives after them are refused, one
    // message each, in text order. Reading goes on after each of them, which is why the last one
    // is still reported.
    EXPECT_EQ(host.ids, (std::vector<int>{4015, 4016, 4018, 4018, 4015}));
  }
  cBrPPSymbol* f = table.Find("F");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->kind, kBrPPFunction);
  EXPECT_EQ(f->count, 2);
  // The body is stored in a form made ready for expansion, not as written: the parameters' names
  // are gone from it. The comment and the blanks around it have shrunk to one blank before the x,
  // and a blank closes the body.
  EXPECT_EQ(std::string(f->body.GetText()), "\x9c\x20 \x9b\x21 \x9c\x20\x9a\x9c\x21 x ");
  cBrPPSymbol* v0 = nullptr;
  (void)v0;
  EXPECT_EQ(f->definition.start, 0);
  // The extent runs from the '#' to the last character of the directive, 36 characters in all. It
  // keeps the comment and double blanks that the stored body drops, and leaves out the newline.
  EXPECT_EQ(f->definition.length, static_cast<int>(strlen("#define F(a, b) a #b a##b /* c */  x")));
  ASSERT_EQ(list.First(), f);
  cBrPPSymbol* v = list.Next(f);
  ASSERT_TRUE(v);
  EXPECT_STREQ(v->name.GetText(), "V");
  // A destroyed macro leaves its file's list; the table keeps its built-in entries when cleared.
  table.RemoveAndDestroy(f);
  EXPECT_EQ(list.First(), v);
  // Clearing the table takes V out of the file's list as well, so `v` must not be used from here
  // on. The directive names are entries of the same table, '#' included, and have to survive:
  // without them no directive would be known in the next text.
  table.Clear();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_TRUE(table.Find("#define"));
  EXPECT_TRUE(table.Find("__LINE__"));
  EXPECT_FALSE(table.Find("V"));
}

// The table grows with its macros: tens of thousands stay found, the first entered of two of one
// name is the one found, removal is by identity, and clearing leaves the built-in entries.
TEST(BrMacroTableTest, GrowsWithItsMacrosAndKeepsTheirOrder) {
  cBrPPSymbolTable table(1);
  std::vector<cBrPPSymbol*> made;
  // Adds a macro directly, without reading a text. The symbols are pushed in order, so made[i] is
  // the macro "M<i>" for each i below kMacros, and the second M7 comes after them all.
  auto add = [&](const std::string& name, int id) {
    auto* s = new cBrPPSymbol;
    s->name = name.c_str();
    s->kind = kBrPPObject;
    s->id = id;
    table.Insert(s);
    made.push_back(s);
    return s;
  };
  constexpr int kMacros = 40000;
  for (int i = 0; i < kMacros; i++) add("M" + std::to_string(i), i);
  // The id -1 tells this M7 from the first one, whose id is 7. The lookup of 7 in the loop below
  // would fail if a later entry of the same name hid the earlier one, or if growing the table
  // turned their order round.
  cBrPPSymbol* second = add("M7", -1);
  for (int i : {0, 7, 12345, kMacros - 1}) {
    SCOPED_TRACE(i);
    cBrPPSymbol* s = table.Find(("M" + std::to_string(i)).c_str());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->id, i);
  }
  EXPECT_TRUE(table.Find("#define"));
  EXPECT_FALSE(table.Find("M40000"));
  // Taking out the first of the two M7 leaves the second to be found.
  table.RemoveAndDestroy(made[7]);
  EXPECT_EQ(table.Find("M7"), second);
  // Taken out without being destroyed, a symbol is no longer found, and only once taken out.
  EXPECT_TRUE(table.Remove(made[8]));
  EXPECT_FALSE(table.Find("M8"));
  // The second Remove has to report failure and comes before the delete, while the pointer is
  // still valid. Once a symbol is taken out by Remove it belongs to the caller; RemoveAndDestroy
  // above deletes it itself.
  EXPECT_FALSE(table.Remove(made[8]));
  delete made[8];
  table.Clear();
  EXPECT_FALSE(table.Find("M7"));
  EXPECT_TRUE(table.Find("#define"));
  EXPECT_TRUE(table.Find("__LINE__"));
}

TEST(BrTokenizer, TooManyFormals) {
  std::string text = "#define F(";
  // Builds "a0,a1,...,a96", which is 97 formals. The definition is refused as a whole with a
  // single message, and so the F on the next line is an ordinary name.
  for (int i = 0; i < 97; i++) text += (i ? ",a" : "a") + std::to_string(i);
  text += ") a0\nF\n";
  sBrScan s = ScanText(text.c_str());
  EXPECT_EQ(s.host.ids, (std::vector<int>{4017}));
  EXPECT_EQ(s.Texts(), "F");
}

// Conditions are computed in 32-bit unsigned arithmetic: -1 > 0 holds, 3 - 5 < 0 does not, and ~0
// equals 4294967295. A shift by 33 acts as a shift by 1, so 1 << 33 is 2. An undefined name counts
// as 0, and a comma expression has its last value. Malformed conditions and divisions by zero are
// simply false.
TEST(BrTokenizer, Conditions) {
  struct sCase {
    const char* condition;
    bool taken;
  } cases[] = {
      {"X <= 3", true},  {"!!1", false},       {"1 || X", true},      {"0 && X", false},
      {"1 2", false},    {"(1", false},        {"1 / 0", false},      {"5 % 0", false},
      {"-1 > 0", true},  {"1 ? 0 : 2", false}, {"0 ? 1 : 2", true},   {"1, 0", false},
      {"0, 1", true},    {"~0 == 4294967295", true}, {"1 << 33 == 2", true}, {"3 - 5 < 0", false},
      {"defined(Y)", true}, {"defined Y && Y == 7", true}, {"defined X", false}, {"!defined X", true},
      {"7 / 2 == 3", true}, {"0x10", false}, {"", false}, {"1 ?", false},
  };
  for (const sCase& c : cases) {
    // Each condition picks one of two words, so a case fails both when the wrong group is read and
    // when neither or both are. Y is defined as 7 for the cases that use it, while X is left
    // undefined.
    std::string text = "#define Y 7\n#if " + std::string(c.condition) + "\nyes\n#else\nno\n#endif\n";
    sBrScan s = ScanText(text.c_str());
    EXPECT_EQ(s.Texts(), c.taken ? "yes" : "no") << c.condition;
    // A false result because of a malformed condition is silent: "(1" or "1 / 0" sends no message
    // either.
    EXPECT_TRUE(s.host.ids.empty()) << c.condition;
  }
}

// Only the first true arm of a group is read; later #elif and #else arms are passed over even when
// their condition holds. Inside a skipped arm nested #if lines are still counted, so that the
// inner #else and #endif in the second case do not end the outer group. In the last case F stands
// right before a directive: it stays a name, and the definition of G still takes effect.
TEST(BrTokenizer, ConditionalGroups) {
  struct sCase {
    const char* text;
    const char* tokens;
  } cases[] = {
      {"#if 0\na\n#elif 1\nb\n#elif 1\nc\n#else\nd\n#endif\n", "b"},
      {"#if 0\n#if 1\na\n#else\nb\n#endif\n#else\nc\n#endif\n", "c"},
      {"#ifdef __cplusplus\na\n#endif\n#ifndef Q\nb\n#endif\n", "a b"},
      {"#if 1\na\n#elif 1\nb\n#else\nc\n#endif\nd\n", "a d"},
      {"#define Z\n#ifdef Z\nz\n#endif\n#undef Z\n#ifdef Z\ny\n#endif\n", "z"},
      {"# \n#pragma x\n#line 4\nq\n", "q"},
      {"#define F(x) x\n#if F\nno\n#else\nyes\n#endif\n", "yes"},
      {"#define F(x) x\n#if F(1) + F(0)\nyes\n#endif\nF\n#define G 2\nG\n", "yes F 2"},
  };
  for (const sCase& c : cases) {
    sBrScan s = ScanText(c.text);
    EXPECT_EQ(s.Texts(), c.tokens) << c.text;
    EXPECT_TRUE(s.host.ids.empty()) << c.text;
  }
  // One message for each line, in order: an #endif and an #else without an #if share an id, then
  // come an unknown directive, an #error and an include without quotes or angle brackets. The
  // unknown directive's argument includes its '#'.
  sBrScan e = ScanText("#endif\n#else\n#foo\n#error x\n#include bad\n");
  EXPECT_EQ(e.host.ids, (std::vector<int>{4030, 4030, 4019, 4035, 4033}));
  EXPECT_EQ(e.host.args[2], "#foo");
}

TEST(BrTokenizer, TenMessagesAreSentAllAreCounted) {
  // Eleven stray characters, one more than are sent. The limit holds for sending only: the total
  // still counts the eleventh, and the "a" after them is read as usual.
  sBrScan s = ScanText("@@@@@@@@@@@ a\n");
  EXPECT_EQ(s.host.ids.size(), 10u);
  EXPECT_EQ(s.total, 11);
  EXPECT_EQ(s.Texts(), "a");
}

TEST(BrTokenizer, YieldsEveryTwentyTwoLines) {
  std::string text;
  // Sixty-six lines are three times twenty-two, so the host is given a turn exactly three times.
  // The count goes by lines and not by tokens; with one token on each line the two agree here.
  for (int i = 0; i < 66; i++) text += "a\n";
  sBrScan s = ScanText(text.c_str());
  EXPECT_EQ(s.tokens.size(), 66u);
  EXPECT_EQ(s.host.yields, 3);
}

TEST(BrTokenizer, RewindReplaysTheSameTokens) {
  cBrPPSymbolTable table(1);
  cBrTokenizer t(&table, true, nullptr);
  cBrTextLineSource source{cStr("a b c d\n")};
  t.SetSource(&source);
  // The first token is made current before the saver starts but is not consumed, so it belongs to
  // what is saved and comes again after the rewind.
  ASSERT_TRUE(t.NextToken());
  cBrTokenSaver saver(&t);
  saver.SetActive(true);
  std::string first;
  // The count is tested before NextToken is called, so the fourth token is not fetched while
  // saving. After the rewind "abc" comes from the saved tokens and "d" from the source, which
  // shows that replay and fresh reading join without a loss or a repeat.
  for (int i = 0; i < 3 && t.NextToken(); i++) {
    first += t.Current().text.GetText();
    t.Consume();
  }
  t.Rewind(saver);
  // The saver is switched off only after the rewind. The replay below still gives all the saved
  // tokens, so they do not depend on the saver staying active.
  saver.SetActive(false);
  std::string again;
  while (t.NextToken()) {
    again += t.Current().text.GetText();
    t.Consume();
  }
  EXPECT_EQ(first, "abc");
  EXPECT_EQ(again, "abcd");
}

class cBrIncludeRecorder : public cBrTokenizer {
 public:
  using cBrTokenizer::cBrTokenizer;
  // Stands in for the opening of included files. The kind is written in front of the name, 0 for
  // the quoted form and 1 for angle brackets, so one string checks both.
  void IncludeFile(int kind, const char* name) override { seen.push_back(std::to_string(kind) + name); }
  std::vector<std::string> seen;
};

TEST(BrTokenizer, IncludesAreReportedNotRead) {
  cBrPPSymbolTable table(1);
  cBrIncludeRecorder t(&table, true, nullptr);
  cBrTextLineSource source{cStr("#include \"a\\b.h\"\n#include <c.h> // x\n#include \"/dev/zero\"\n#define X 1\nint\n")};
  t.SetSource(&source);
  // Carries out the directives without the caller fetching tokens. Reading "/dev/zero" would never
  // end, so coming back at all shows that the name was only reported, and X shows that the
  // directives after it were still obeyed.
  t.PreprocessOnly();
  EXPECT_EQ(t.seen, (std::vector<std::string>{"0a\\b.h", "1c.h", "0/dev/zero"}));
  EXPECT_TRUE(table.Find("X"));
}

// Access is coded 1 for public and 3 for private, for members and bases alike. With no keyword a
// struct's member gets 1 and a class's member or base gets 3. The class declared only by "class
// Fwd;" is not recorded, and "(void)" is shortened to "()", so that both spellings of an empty
// list give one text.
TEST(BrParser, ClassesBasesAndAccess) {
  sBrParsed p;
  ParseInto(&p, "s.h",
            "class Fwd;\nstruct S { int a; void f(void); void g(); };\n"
            "class C : public S, virtual B { int x;\npublic:\n virtual void p() = 0;\n C();\n"
            " int in() { return x; }\n};\n"
            "inline int h(int);\nint C::out(int v) { return v; }\n");
  EXPECT_TRUE(p.host.ids.empty());
  EXPECT_FALSE(p.dict.FindType("Fwd"));
  const cBrType* s = p.dict.FindType("S");
  ASSERT_TRUE(s);
  ASSERT_EQ(s->Members().size(), 3u);
  EXPECT_EQ(Member(s, "a")->access, 1);
  EXPECT_STREQ(Member(s, "f")->text.GetText(), "void f()");
  EXPECT_STREQ(Member(s, "g")->text.GetText(), "void g()");
  const cBrType* c = p.dict.FindType("C");
  ASSERT_TRUE(c);
  ASSERT_EQ(c->bases.size(), 2u);
  EXPECT_STREQ(c->bases[0]->name.GetText(), "S");
  EXPECT_EQ(c->bases[0]->access, 1);
  EXPECT_EQ(c->bases[1]->access, 3);
  EXPECT_EQ(c->bases[1]->virtualCode, 2);
  EXPECT_EQ(Member(c, "x")->access, 3);
  EXPECT_EQ(Member(c, "p")->storage, 3);
  EXPECT_EQ(Member(c, "p")->access, 1);
  // 3 stands for a body written inside the class and 2, as for h below, for the keyword `inline`.
  EXPECT_EQ(Member(c, "in")->inlineCode, 3);
  EXPECT_STREQ(Member(c, "C")->text.GetText(), "C()");
  EXPECT_GE(c->sections[1], 0);
  // The type named "::" collects the functions and variables of the file level. FindType gives it
  // only once something has been recorded there, so it is checked before use.
  const cBrType* g = p.dict.FindType("::");
  ASSERT_TRUE(g);
  EXPECT_EQ(Member(g, "h")->inlineCode, 2);
  // The class never declares `out`; its definition alone makes it a member. `file` names the file
  // that holds the body.
  const cBrSymbol* out = Member(c, "out");
  ASSERT_TRUE(out);
  EXPECT_EQ(out->file, p.dict.Files()[0]);
}

// Namespace blocks are entered: their classes are named with the namespaces around them (nested,
// "A::B" and inline ones; an anonymous one adds nothing), a base or a member defined in the block
// is the namespace's class's, the functions are the file level's, and "using" lines and aliases
// lose nothing after them.
TEST(BrParser, NamespaceBlocksQualifyTheirClasses) {
  sBrParsed p;
  ParseInto(&p, "n.h",
            "namespace geo {\n"
            "using std::size_t;\n"
            "using namespace std;\n"
            "class Point { public: int x; };\n"
            "namespace detail { class Helper : public Point { public: void Run(); }; }\n"
            "inline namespace v1 { class Versioned { int z; }; }\n"
            "namespace { class Hidden { int h; }; }\n"
            "void detail::Helper::Run() {}\n"
            "int Distance(const Point& a);\n"
            "}\n"
            "namespace alias = geo::detail;\n"
            "namespace geo::io { class Writer { public: void Put(int); }; }\n"
            "class After { public: int kept; };\n");
  EXPECT_TRUE(p.host.ids.empty());
  for (const char* name : {"geo::Point", "geo::detail::Helper", "geo::v1::Versioned", "geo::Hidden", "geo::io::Writer", "After"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(p.dict.FindType(name));
  }
  // The shorter names must not exist beside the qualified ones. If the base "Point" or the
  // definition of detail::Helper::Run had been taken without the namespace around it, a second,
  // nearly empty class would have been recorded under one of them.
  for (const char* name : {"Point", "detail::Helper", "Helper"}) EXPECT_FALSE(p.dict.FindType(name)) << name;
  const cBrType* helper = p.dict.FindType("geo::detail::Helper");
  ASSERT_TRUE(helper);
  // Its base, named inside the namespace, is the namespace's class.
  ASSERT_EQ(helper->bases.size(), 1u);
  EXPECT_STREQ(helper->bases[0]->name.GetText(), "geo::Point");
  const cBrSymbol* run = Member(helper, "Run");
  ASSERT_TRUE(run);
  EXPECT_EQ(run->file, p.dict.Files()[0]);
  EXPECT_TRUE(Member(p.dict.FindType("After"), "kept"));
  const cBrType* g = p.dict.FindType("::");
  ASSERT_TRUE(g);
  EXPECT_TRUE(Member(g, "Distance"));
}

// What follows a prototype or a variable in compilers' and system headers' code declares nothing
// and loses nothing after it.
TEST(BrParser, TrailingAttributesAndMacrosArePassedOver) {
  struct sCase {
    const char* text;
    const char* member;
  } cases[] = {
      {"int remove(const char *f) __THROW;", "int remove(const char *f)"},
      {"void *take(int n) __attribute__((__malloc__)) __wur;", "void *take(int n)"},
      {"int open2(const char *p, int f) __nonnull((1)) __attribute__ ((__warn_unused_result__));",
       "int open2(const char *p, int f)"},
      {"extern int renamed __asm__(\"other\");", "int renamed"},
      {"static int unused __attribute__((unused));", "int unused"},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.text);
    sBrParsed p;
    // "int after;" is a marker behind each case. If passing over the attribute stops too early,
    // its remains become a member or a message; if it goes too far, `after` is lost. The exact
    // count of two members below catches both.
    ParseInto(&p, "t.h", (std::string(c.text) + "\nint after;\n").c_str());
    EXPECT_TRUE(p.host.ids.empty());
    const cBrType* g = p.dict.FindType("::");
    ASSERT_TRUE(g);
    ASSERT_EQ(g->Members().size(), 2u);
    // The texts leave out `extern` and `static` along with the attributes; storage is kept as a
    // code on the symbol and not in its text.
    EXPECT_STREQ(g->Members()[0]->text.GetText(), c.member);
    EXPECT_STREQ(g->Members()[1]->text.GetText(), "int after");
  }
  // In a class: "override" and "noexcept" after a member function.
  sBrParsed p;
  ParseInto(&p, "c.h", "class C { public: void f() override; virtual void g() noexcept; int kept; };\n");
  EXPECT_TRUE(p.host.ids.empty());
  const cBrType* c = p.dict.FindType("C");
  ASSERT_TRUE(c);
  for (const char* name : {"f", "g", "kept"}) EXPECT_TRUE(Member(c, name)) << name;
}

// A class without a name of its own in a typedef is the typedef's name, with its members; a
// tagged one keeps its tag.
TEST(BrParser, AnUnnamedStructOfATypedefTakesItsName) {
  sBrParsed p;
  ParseInto(&p, "ts.h",
            "typedef struct { int quot; long rem; } ldiv_t;\n"
            "typedef struct tag { int a; } tag_t;\n"
            "typedef struct { int x; } *handle_t;\n"
            "int after;\n");
  EXPECT_TRUE(p.host.ids.empty());
  const cBrType* l = p.dict.FindType("ldiv_t");
  ASSERT_TRUE(l);
  EXPECT_TRUE(Member(l, "quot"));
  EXPECT_TRUE(Member(l, "rem"));
  // For the tagged struct the class is "tag", and tag_t is only a typedef name; a class under both
  // names would list the members twice.
  EXPECT_TRUE(p.dict.FindType("tag"));
  EXPECT_FALSE(p.dict.FindType("tag_t"));
  const cBrType* g = p.dict.FindType("::");
  ASSERT_TRUE(g);
  // The struct has taken the name ldiv_t, so the typedef's text names it both as the type and as
  // the new name.
  EXPECT_STREQ(Member(g, "ldiv_t")->text.GetText(), "typedef ldiv_t ldiv_t");
  EXPECT_TRUE(Member(g, "handle_t"));
  EXPECT_TRUE(Member(g, "after"));
}

// A member's text is put together from the parts read, not copied. An omitted type is filled in
// ("unsigned u" gives "unsigned int u"), blanks are set in one fixed way, and storage words,
// initialisers and default arguments are left out, while `typedef` stays. Only the first
// declarator is compared, so "static int k = 3, *m;" is judged by k.
TEST(BrParser, DeclarationTexts) {
  struct sCase {
    const char* text;
    const char* member;
  } cases[] = {
      {"unsigned u;", "unsigned int u"},
      {"unsigned char uc;", "unsigned char uc"},
      {"long double ld;", "long double ld"},
      {"int f(...);", "int f(...)"},
      {"int f(void *);", "int f(void *)"},
      {"const char * const * p;", "const char * const *p"},
      {"int (*fp)(int, char);", "int (*fp)(int, char)"},
      {"int a[3][4];", "int a[3][4]"},
      {"static int k = 3, *m;", "int k"},
      {"void f(int x = 3, char y);", "void f(int x, char y)"},
      {"typedef int T;", "typedef int T"},
      {"A<int, 3> av;", "A<int, 3> av"},
      {"int S::*pm;", "int S::*pm"},
  };
  for (const sCase& c : cases) {
    sBrParsed p;
    ParseInto(&p, "d.cpp", c.text);
    const cBrType* g = p.dict.FindType("::");
    ASSERT_TRUE(g) << c.text;
    ASSERT_FALSE(g->Members().empty()) << c.text;
    EXPECT_STREQ(g->Members()[0]->text.GetText(), c.member) << c.text;
    EXPECT_TRUE(p.host.ids.empty()) << c.text;
  }
}

// The class name decides how a text without a type is read: "Shape(int sides)" in Shape is a
// constructor and gets no "int" in front. A lone word such as Widget in a parameter list is the
// type, not a name. A signature read again gives itself, as the two cases of f show, and a
// trailing const is kept since it tells members apart.
TEST(BrParser, SignaturesLeaveTheParameterNamesOut) {
  struct sCase {
    const char* text;
    const char* className;
    const char* signature;
  } cases[] = {
      {"int square(int n)", "::", "int square(int)"},
      {"int square(int)", "::", "int square(int)"},
      {"const char *Copy(const char *from, char *to)", "::", "const char *Copy(const char *, char *)"},
      {"void f(int * const p, char a[4], int (*cb)(int x))", "::", "void f(int * const, char[4], int(*)(int))"},
      {"void f(int * const, char[4], int(*)(int))", "::", "void f(int * const, char[4], int(*)(int))"},
      {"void g(unsigned int count, Widget w, Widget)", "::", "void g(unsigned int, Widget, Widget)"},
      {"Shape(int sides)", "Shape", "Shape(int)"},
      {"int Area(int scale) const", "Shape", "int Area(int) const"},
      {"int width", "Shape", "int width"},
  };
  for (const sCase& c : cases)
    EXPECT_STREQ(BrSignatureText(cStr(c.text), cStr(c.className)).GetText(), c.signature) << c.text;
}

// A prototype and its definition stand for one member whatever their parameters are named, in
// either order of the files; functions of other parameter types stay members of their own.
TEST(BrParser, APrototypeAndItsDefinitionAreOneMember) {
  struct sCase {
    const char* owner;
    const char* header;
    const char* source;
    std::vector<std::string> members;  // the texts
    bool paired;  // every member has its declaration and its body
  } cases[] = {
      {"::", "int square(int);", "int square(int n) { return n * n; }", {"int square(int n)"}, true},
      {"::", "int square(int x);", "int square(int n) { return n * n; }", {"int square(int n)"}, true},
      {"::", "int twice(int);\nlong twice(long);", "int twice(int a) { return 2 * a; }\nlong twice(long b) { return 2 * b; }",
       {"int twice(int a)", "long int twice(long int b)"}, true},
      {"::", "int half(int);", "int half(long n) { return n / 2; }", {"int half(int)", "int half(long int n)"}, false},
      {"A", "class A { public: void f(int); A(int); };", "void A::f(int x) {}\nA::A(int size) {}",
       {"void f(int x)", "A(int size)"}, true},
  };
  for (const sCase& c : cases)
    for (bool headerFirst : {true, false}) {
      // Each order starts from an empty dictionary. The expected texts are the same for both:
      // whichever file comes first, the member ends up with the parameter names of the definition,
      // so "int square(int x);" is replaced by "int square(int n)".
      sBrParsed p;
      if (headerFirst) ParseInto(&p, "x.h", c.header);
      ParseInto(&p, "x.c", c.source);
      if (!headerFirst) ParseInto(&p, "x.h", c.header);
      const cBrType* t = p.dict.FindType(c.owner);
      ASSERT_TRUE(t) << c.header;
      std::vector<std::string> texts;
      for (const cBrSymbol* s : t->Members()) texts.push_back(s->text.GetText());
      std::vector<std::string> want = c.members;
      // The members stand in the order in which they were first met, which changes with the order
      // of the files. Both lists are sorted so that only their contents are compared.
      std::sort(texts.begin(), texts.end());
      std::sort(want.begin(), want.end());
      EXPECT_EQ(texts, want) << c.header << (headerFirst ? " (header first)" : " (source first)");
      // Each member that was declared and defined has both: the declaration and the body's file.
      if (c.paired)
        for (const cBrSymbol* s : t->Members()) {
          // The prototype must be attached exactly once, and the body's file must be set, on the
          // same symbol. The case of `half` is not paired: int and long parameters give different
          // signatures, so its prototype and its definition stay two members.
          EXPECT_EQ(s->declarations.size(), 1u) << s->text.GetText();
          EXPECT_TRUE(s->file) << s->text.GetText();
        }
      EXPECT_TRUE(p.host.ids.empty()) << c.header;
    }
}

TEST(BrParser, ErrorsAndRecovery) {
  sBrParsed p;
  ParseInto(&p, "e.cpp", "int a(3);\nint miss\nint after;\nclass D { int b(3); int z; };\nint q;\n");
  EXPECT_EQ(p.host.ids, (std::vector<int>{4010, 4003}));
  const cBrType* g = p.dict.FindType("::");
  ASSERT_TRUE(g);
  // "int a(3);" could be read as a function until the 3 shows that it is no parameter list. It is
  // then taken as a variable, which has the kind 2.
  EXPECT_EQ(Member(g, "a")->kind, 2);
  // The mark goes to the declaration that lacks its ';' and to that one only. The next line is
  // read as a declaration of its own and stays unmarked.
  EXPECT_EQ(Member(g, "miss")->errorMark, 1);
  EXPECT_EQ(Member(g, "after")->errorMark, 0);
  EXPECT_TRUE(Member(g, "q"));
  const cBrType* d = p.dict.FindType("D");
  ASSERT_TRUE(d);
  EXPECT_TRUE(Member(d, "z"));

  sBrParsed dup;
  // The first definition of a class wins. A second one in another file is reported with the
  // class's name, and its members are not mixed into the first, so `two` is nowhere to be found in
  // K.
  ParseInto(&dup, "a.h", "class K { int one; };\n");
  ParseInto(&dup, "b.h", "class K { int two; };\n");
  EXPECT_EQ(dup.host.ids, (std::vector<int>{4028}));
  EXPECT_EQ(dup.host.args[0], "K");
  EXPECT_TRUE(Member(dup.dict.FindType("K"), "one"));
  EXPECT_FALSE(Member(dup.dict.FindType("K"), "two"));

  sBrParsed parens;
  // One line lacks a closing parenthesis and the next has one too many. Each is reported once and
  // ends at its own ';', so the two errors do not cancel out and z is still read.
  ParseInto(&parens, "p.cpp", "int x = (1;\nint y = 1);\nint z;\n");
  EXPECT_EQ(parens.host.ids, (std::vector<int>{4004, 4025}));
  EXPECT_TRUE(Member(parens.dict.FindType("::"), "z"));
}

// An extern "C" block does not form a scope of its own: what it holds is recorded at the file
// level. A template class goes by its bare name, without its parameters, and the braces of an _asm
// block are matched like others inside a body.
TEST(BrParser, LinkageTemplatesAndAsm) {
  sBrParsed p;
  ParseInto(&p, "l.cpp",
            "extern \"C\" { int cf(void); int cg; }\n"
            "template <class T, int N> class Arr { T v[N]; };\n"
            "void f() { _asm { mov eax; } } }\nint after;\n");
  const cBrType* g = p.dict.FindType("::");
  ASSERT_TRUE(g);
  EXPECT_TRUE(Member(g, "cf"));
  EXPECT_TRUE(Member(g, "cg"));
  EXPECT_TRUE(Member(g, "f"));
  ASSERT_TRUE(p.dict.FindType("Arr"));
  EXPECT_TRUE(Member(p.dict.FindType("Arr"), "v"));
}

TEST(BrParser, Java) {
  sBrParsed p;
  ParseInto(&p, "C.java",
            "package p;\nimport java.util.*;\nimport java.io.File;\n"
            "class C extends Vector implements Runnable { int x; public void run() throws E, F { }"
            " C() { } protected protected int pp; }\n");
  EXPECT_TRUE(p.host.ids.empty());
  const cBrType* c = p.dict.FindType("p.C");
  ASSERT_TRUE(c);
  EXPECT_STREQ(p.dict.Files()[0]->packageName.GetText(), "p");
  ASSERT_EQ(c->bases.size(), 1u);
  // No class Vector is known: the name is taken as one of the file's own package.
  EXPECT_STREQ(c->bases[0]->name.GetText(), "p.Vector");
  ASSERT_EQ(c->interfaces.size(), 1u);
  // Java adds two access codes: 4 for a member without a keyword and 5 for protected. Writing
  // `protected` twice, as for pp, is accepted without a message and means the same as once.
  EXPECT_EQ(Member(c, "x")->access, 4);
  EXPECT_EQ(Member(c, "run")->access, 1);
  EXPECT_EQ(Member(c, "pp")->access, 5);
  const auto& inc = p.dict.Files()[0]->includes;
  // An import is kept in the form of a file path: the dots become backslashes. An import of a
  // whole package ends in "\.", and one of a single class gets ".java" added.
  EXPECT_NE(std::find(inc.begin(), inc.end(), cStr("13 java\\util\\.")), inc.end());
  EXPECT_NE(std::find(inc.begin(), inc.end(), cStr("9 java\\io\\File.java")), inc.end());
}

// Names resolve through the package, java.lang, then the imports, to classes that exist.
TEST(BrParser, JavaNamesResolveToKnownClasses) {
  sBrParsed p;
  // These classes are entered before the parse, because the lookup only settles on a package when
  // it finds a class there. Vector is found through "java.util.*" and Thread through java.lang.
  // File is not entered: naming it in an import of its own is enough. Missing is found nowhere and
  // falls to the file's package, as q.Missing.
  for (const char* known : {"java.util.Vector", "java.lang.Thread", "q.Own"}) p.dict.FindOrCreateType(cStr(known), 2);
  ParseInto(&p, "D.java",
            "package q;\nimport java.util.*;\nimport java.io.File;\n"
            "class D extends Vector implements Own, File, Thread, Missing { }\n");
  const cBrType* d = p.dict.FindType("q.D");
  ASSERT_TRUE(d);
  ASSERT_EQ(d->bases.size(), 1u);
  EXPECT_STREQ(d->bases[0]->name.GetText(), "java.util.Vector");
  std::vector<std::string> names;
  for (const cBrBase* b : d->interfaces) names.push_back(b->name.GetText());
  EXPECT_EQ(names, (std::vector<std::string>{"q.Own", "java.io.File", "java.lang.Thread", "q.Missing"}));
}

// Java fields marked volatile or transient are fields like the others.
TEST(BrParser, JavaVolatileAndTransientFieldsAreKept) {
  sBrParsed p;
  ParseInto(&p, "A.java",
            "package p;\npublic class A {\n  private volatile int v;\n  transient String t;\n"
            "  strictfp double d() { return 0; }\n  int kept;\n}\n");
  EXPECT_TRUE(p.host.ids.empty());
  const cBrType* a = p.dict.FindType("p.A");
  ASSERT_TRUE(a);
  for (const char* name : {"v", "t", "d", "kept"}) EXPECT_TRUE(Member(a, name)) << name;
  // `volatile` counts as part of the type and stays in the text, unlike the access keyword, which
  // is kept only as a code.
  EXPECT_STREQ(Member(a, "v")->text.GetText(), "volatile int v");
  EXPECT_EQ(Member(a, "v")->access, 3);
}

// Java annotations and generics are passed over: the class, its bases and its members are kept,
// and so is what follows the class.
TEST(BrParser, JavaAnnotationsAndGenericsKeepTheClass) {
  sBrParsed p;
  ParseInto(&p, "G.java",
            "package p;\n@Deprecated\n@a.b.Marker(value = {1, 2})\n"
            "public class G<T extends Comparable<T>> extends Base<T> implements Iface<String> {\n"
            "  @Override public String toString() { return \"\"; }\n"
            "  @SuppressWarnings(\"x\") private java.util.Map<String, java.util.List<Integer>> m;\n"
            "  public <U> U map(java.util.List<? extends U> in) { return null; }\n"
            "  int kept;\n}\nclass After { int a; }\n");
  EXPECT_TRUE(p.host.ids.empty());
  const cBrType* g = p.dict.FindType("p.G");
  ASSERT_TRUE(g);
  // The extent covers "G" alone and stops before its type parameters. The bases lose their
  // arguments in the same way, so Base<T> is recorded as p.Base and can be matched with a class of
  // that name. The ">>" in the type of m has to close two levels, or the members after it would be
  // lost.
  EXPECT_EQ(g->nameExtent.length, 1);
  ASSERT_EQ(g->bases.size(), 1u);
  EXPECT_STREQ(g->bases[0]->name.GetText(), "p.Base");
  ASSERT_EQ(g->interfaces.size(), 1u);
  EXPECT_STREQ(g->interfaces[0]->name.GetText(), "p.Iface");
  for (const char* name : {"toString", "m", "map", "kept"}) EXPECT_TRUE(Member(g, name)) << name;
  EXPECT_TRUE(p.dict.FindType("p.After"));
}

// Classes and interfaces declared inside a Java class are classes of their own, named after the
// class around them, and the outer class keeps the members before and after them.
TEST(BrParser, JavaNestedClassesAreClassesOfTheirOwn) {
  sBrParsed p;
  ParseInto(&p, "Walk.java",
            "package p;\npublic class Walk {\n  int before;\n  static class Inner { int three() { return 3; } }\n"
            "  private interface Shape { int area(); }\n  class Deep { class Deeper { int d; } int e; }\n"
            "  public static void main(String[] args) { }\n  int after;\n}\n");
  EXPECT_TRUE(p.host.ids.empty());
  const cBrType* walk = p.dict.FindType("p.Walk");
  ASSERT_TRUE(walk);
  for (const char* name : {"before", "main", "after"}) EXPECT_TRUE(Member(walk, name)) << name;
  const struct {
    const char* type;
    const char* member;
  } nested[] = {{"p.Walk.Inner", "three"}, {"p.Walk.Shape", "area"}, {"p.Walk.Deep", "e"}, {"p.Walk.Deep.Deeper", "d"}};
  for (const auto& n : nested) {
    const cBrType* t = p.dict.FindType(n.type);
    ASSERT_TRUE(t) << n.type;
    EXPECT_TRUE(Member(t, n.member)) << n.type;
    // Inside the outer class's text.
    EXPECT_GT(t->classExtent.start, walk->classExtent.start) << n.type;
    EXPECT_LT(t->classExtent.start + t->classExtent.length, walk->classExtent.start + walk->classExtent.length) << n.type;
  }
  // The kind 8 marks an interface. It is kept for a nested one as well, private or not.
  EXPECT_EQ(p.dict.FindType("p.Walk.Shape")->kind, 8);
  // Each nested class's text ends with its body, before the members that follow it.
  const cBrType* inner = p.dict.FindType("p.Walk.Inner");
  EXPECT_LE(inner->classExtent.start + inner->classExtent.length, p.dict.FindType("p.Walk.Shape")->classExtent.start);
}

// A C++ class nested in another ends with its body too, not with the class around it.
TEST(BrParser, NestedClassTextEndsWithItsBody) {
  sBrParsed p;
  const char* text = "class A {\n  int x;\n  class B { int f(); };\n  int y;\n};\n";
  ParseInto(&p, "a.h", text);
  const cBrType* b = p.dict.FindType("A::B");
  ASSERT_TRUE(b);
  // The first "};" in the text is the one that closes B, since the line for f inside it ends in
  // ");". The end lies one past the brace, so the ';' is not part of the class's text.
  EXPECT_EQ(b->classExtent.start + b->classExtent.length, static_cast<int32_t>(strstr(text, "};") - text + 1));
}

TEST(BrParser, ClassPositions) {
  sBrParsed p;
  ParseInto(&p, "shape.h", "int before;\nclass Shape\n    {\n    };\n\n");
  const cBrType* t = p.dict.FindType("Shape");
  ASSERT_TRUE(t);
  // The class's own position counts from the start of the file: "int before;" and its newline take
  // 12 characters. The name's position counts from the start of the class, so it is 6, the length
  // of "class ", and not 18. Code that needs the name's place in the file has to add the two.
  EXPECT_EQ(t->nameExtent.start, 6);
  EXPECT_EQ(t->sections[0], 18);
  EXPECT_EQ(t->classExtent.start, 12);
}

// Random bytes and cut texts: the parser ends every time and never faults.
TEST(BrParser, RandomAndCutSourcesEnd) {
  const std::string sample =
      "#define F(a,b) a##b #a\n#if defined(F) && (1 ? 2 : 3)\nclass A : public B<int, (3>2)> {\n"
      "public: virtual int f(int (*g)(void), ...) const = 0; operator int(); ~A();\n"
      " template <class T> T t(T x) { return F(x,y); }\n}; extern \"C\" { int c; }\n#endif\n"
      "struct S { int a : 3; _asm { x; } }; enum E { a, b } e; int S::*p; \"str\n";
  // The seed is fixed, so each run goes through the same 300 texts and a failure can be repeated.
  std::mt19937 rng(4711);
  const char alphabet[] = "abc ;:,(){}[]<>=*&~#/\"'\\\n\t01?!.-+^|%$_";
  for (int round = 0; round < 300; round++) {
    std::string text;
    // Odd rounds join a beginning and an end of the sample, cut at two independent places, so a
    // piece of the middle is dropped or comes twice. Constructs are broken off this way in places
    // that purely random characters would hardly reach.
    if (round % 2) {
      text = sample.substr(0, rng() % sample.size());
      text += sample.substr(rng() % sample.size());
    } else {
      size_t n = rng() % 300;
      // The size is reduced by one to keep the array's closing null character out of the choice;
      // it would cut the text short when it is passed on as a C string.
      for (size_t i = 0; i < n; i++) text += alphabet[rng() % (sizeof alphabet - 1)];
    }
    sBrParsed p;
    // Every third round is read as Java. As the kind of text changes every second round, each
    // language gets both random and cut texts.
    ParseInto(&p, round % 3 ? "r.cpp" : "r.java", text.c_str());
  }
  SUCCEED();
}

namespace {

// Keeps the order of the list, so the expected strings check the order of the roots and of a
// query's results as well as their contents.
std::string HierNames(const std::vector<cBrType*>& list) {
  std::string s;
  for (const cBrType* t : list) s += std::string(s.empty() ? "" : " ") + t->name.GetText();
  return s;
}

// The assert hook is a plain function without a place for context, so what it records has to stand
// in a global.
std::vector<std::string> g_hierAsserts;
void HierRecordAssert(const char* message, const char*) { g_hierAsserts.push_back(message); }

}  // namespace

TEST(BrHierarchy, QueriesFollowTheOptions) {
  sBrParsed p;
  ParseInto(&p, "h.cpp",
            "class A {};\nclass B : public A {};\nclass C : public B {};\nclass U : Missing {};\n"
            "class X : Y {};\nclass Y : X {};\nint g;\n");
  cBrHierarchy h(&p.dict);
  h.EnsureBuilt();
  // U is a root because its base is not a known class. X and Y are each other's base, so neither
  // is a root, although both are in the dictionary. "::" is there because of the variable g.
  EXPECT_EQ(HierNames(h.Roots()), ":: A U");
  struct sCase {
    const char* from;
    sBrTypeQueryOptions options;
    const char* result;
  } cases[] = {
      {"A", {0, 0, 1, 0, 0, 1, 0}, "B C"},
      {"A", {1, 0, 1, 0, 0, 1, 0}, "A U X Y"},
      {"C", {0, 0, 0, 1, 1, 0, 0}, "C B A"},
      {"C", {0, 1, 0, 1, 1, 0, 0}, "C B B A A"},
      {"B", {0, 1, 1, 0, 0, 0, 0}, "C A"},
      {"A", {0, 0, 1, 0, 0, 0, 0}, "B"},
      {"X", {0, 0, 0, 1, 1, 1, 1}, "X Y"},
      {"C", {0, 0, 1, 1, 1, 1, 0}, "C B A"},
      {"C", {0, 0, 1, 1, 1, 1, 1}, "C B A"},
  };
  // Pairs of cases differ in a single option. From A, with the sixth on the result is "B C" and
  // with it off only "B", so it carries the descent past the first level. From C, the second turns
  // "C B A" into "C B B A A", where classes are listed more than once. The walks from X must end
  // in spite of the cycle and give each class once.
  for (const sCase& c : cases) {
    cBrTypeQuery q(c.options, &p.dict);
    q.Run(c.from);
    EXPECT_EQ(HierNames(q.Finish()), c.result) << c.from;
  }
  // This set of options is refused: Run reports it through the hook and the result stays empty.
  // The earlier hook is put back at once, before any check, so that later asserts are not
  // swallowed by this test's recorder.
  BrAssertHook old = BrSetAssertHook(HierRecordAssert);
  cBrTypeQuery bad(sBrTypeQueryOptions{0, 0, 0, 0, 1, 1, 0}, &p.dict);
  bad.Run("A");
  BrSetAssertHook(old);
  EXPECT_EQ(g_hierAsserts, (std::vector<std::string>{"Invalid visit"}));
  EXPECT_TRUE(bad.Finish().empty());
  // The links to derived classes are stored in the dictionary's types, so Invalidate has to clear
  // them there too. Roots does not build anything by itself and stays empty until EnsureBuilt is
  // called again.
  h.Invalidate();
  EXPECT_TRUE(p.dict.FindType("A")->derivedLinks.empty());
  EXPECT_TRUE(h.Roots().empty());
}

TEST(BrHierarchy, JavaClassesHangUnderObject) {
  sBrParsed p;
  ParseInto(&p, "Object.java", "package java.lang;\npublic class Object { }\n");
  ParseInto(&p, "K.java", "class K { }\ninterface I { }\nclass L extends K { }\n");
  cBrHierarchy h(&p.dict);
  h.EnsureBuilt();
  EXPECT_EQ(HierNames(h.Roots()), "I java.lang.Object");
  EXPECT_EQ(HierNames(p.dict.FindType("java.lang.Object")->derivedLinks), "K");
}

// One declaration re-read for editing: where each declarator's parts stand.
TEST(BrExtents, DeclarationPartsAndCodes) {
  cBrDictionary dict;
  std::vector<cBrExtentRecord> r;
  // Zero means success. The list is filled anew by each call, as the sizes 1, 2 and 1 in this test
  // show, so one vector can serve several declarations.
  ASSERT_EQ(BrReadDeclaration(dict, cStr("virtual int Area(int scale) = 0;"), cStr("Shape"), &r), 0u);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].storage.start, 0);
  EXPECT_EQ(r[0].storage.length, 7);
  EXPECT_EQ(r[0].name.start, 12);
  EXPECT_EQ(r[0].name.length, 4);
  // "virtual " and "int " put the name at 12, and "Area(int scale)" takes 15 characters and a
  // blank follows, so the "= 0" starts at 28. The three characters do not include the ';'.
  EXPECT_EQ(r[0].pure.start, 28);
  EXPECT_EQ(r[0].pure.length, 3);
  EXPECT_EQ(r[0].inlineKw.start, 0);
  EXPECT_EQ(r[0].inlineKw.length, 0);
  EXPECT_STREQ(r[0].symbolText.GetText(), "int Area(int scale)");
  // nameOffset counts within symbolText, not within the declaration: 4 here, past "int ", where
  // the name's place in the source is 12.
  EXPECT_EQ(r[0].symbolText.GetText() + r[0].nameOffset, std::string("Area(int scale)"));
  EXPECT_EQ(r[0].kind, 4);
  EXPECT_EQ(r[0].storageCode, 3);
  EXPECT_STREQ(r[0].className.GetText(), "Shape");

  ASSERT_EQ(BrReadDeclaration(dict, cStr("  static int a, b;"), cStr("C"), &r), 0u);
  ASSERT_EQ(r.size(), 2u);
  // Both declarators share the keyword in front of them, so each record repeats its place. Only
  // the names differ: a at 13 and b at 16.
  for (const cBrExtentRecord& e : r) {
    EXPECT_EQ(e.storage.start, 2);
    EXPECT_EQ(e.storage.length, 6);
    // Absent parts sit at the declaration's start, which takes in the blanks before it.
    EXPECT_EQ(e.access.start, 0);
    EXPECT_EQ(e.access.length, 0);
    EXPECT_EQ(e.storageCode, 4);
    EXPECT_EQ(e.kind, 2);
  }
  EXPECT_EQ(r[0].name.start, 13);
  EXPECT_EQ(r[1].name.start, 16);
  EXPECT_STREQ(r[1].symbolText.GetText(), "int b");

  ASSERT_EQ(BrReadDeclaration(dict, cStr("inline void g() { return; }"), cStr("C"), &r), 0u);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].inlineKw.start, 0);
  EXPECT_EQ(r[0].inlineKw.length, 6);
  EXPECT_EQ(r[0].inlineCode, 2);
  // Shifting is for a declaration that stands further on in a larger text. The places that exist
  // move by the distance, while a start of -1 means that there is no such part and must stay -1;
  // adding 10 to it would invent a place at 9.
  cBrExtentRecord moved = r[0];
  BrShiftExtents(&moved, 10);
  EXPECT_EQ(moved.inlineKw.start, 10);
  EXPECT_EQ(moved.name.start, r[0].name.start + 10);
  EXPECT_EQ(moved.pure.start, -1);

  // A declaration the parser complains about fails; what was read stays.
  EXPECT_EQ(BrReadDeclaration(dict, cStr("int x"), cStr("C"), &r), 0x80000008u);
}

// Each parameter of a declarator's first parameter list has its default argument's place: from
// the end of the parameter's declarator to the end of the value, or an empty place at its end.
// A definition's head ends where its body (or initialiser list) begins.
TEST(BrExtents, DefaultArgumentsPerParameterAndBodies) {
  // Commas inside a call, a string or a template's brackets do not end a default argument, so
  // "g(1, 2)" and "x,y" stay whole. For "int (*f(int a = 1))(double);" there is one entry only:
  // the list after the name counts, and not the (double) of the returned function type.
  struct sCase {
    const char* text;
    std::vector<std::string> defaults;  // the text of each parameter's default place
    const char* body = nullptr;         // the text from the body's start; null: none
  };
  const sCase cases[] = {
      {"void f();", {}},
      {"void f(int a, int b = 0);", {"", " = 0"}},
      {"void f(int a = g(1, 2), char* s=\"x,y\");", {" = g(1, 2)", "=\"x,y\""}},
      {"void f(int (*cb)(int), int n = sizeof(int));", {"", " = sizeof(int)"}},
      {"int (*f(int a = 1))(double);", {" = 1"}},
      {"void C::f(int a, int b)\n{\n}", {"", ""}, "{\n}"},
      {"C::C(int a = 1) : m(a) {}", {" = 1"}, ": m(a) {}"},
      {"int C::g() const { return 0; }", {}, "{ return 0; }"},
      {"void f(vector<int> v = vector<int>(), int n = 3) const;", {" = vector<int>()", " = 3"}},
  };
  cBrDictionary dict;
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<cBrExtentRecord> r;
    ASSERT_EQ(BrReadDeclaration(dict, cStr(c.text), cStr("C"), &r), 0u);
    ASSERT_EQ(r.size(), 1u);
    std::vector<std::string> got;
    for (const sExtent& e : r[0].defaults) {
      // A parameter without a default still has a real place, of length 0, where one could be
      // inserted. A negative start would become a huge offset once converted and make substr
      // throw.
      ASSERT_GE(e.start, 0);
      got.push_back(std::string(c.text).substr(static_cast<size_t>(e.start), static_cast<size_t>(e.length)));
    }
    EXPECT_EQ(got, c.defaults);
    // The body is compared up to the end of the text, so its start must be exact. The clamp to 0
    // lets a body that was not found show up as a failed comparison rather than as an exception
    // from substr.
    if (c.body)
      EXPECT_EQ(std::string(c.text).substr(static_cast<size_t>(std::max(r[0].body.start, 0))), c.body);
    else
      EXPECT_EQ(r[0].body.start, -1);
  }
}

// Hostile texts: each ends with a message and the parse goes on or stops cleanly, on the 1 MB
// stack the environment's threads have.
TEST(BrParserHostile, NestingAndMacroTextsEndWithAMessage) {
  struct sCase {
    const char* what;
    std::string text;
    int message;  // expected among the messages (0: none expected)
  };
  // None of these texts is ever closed, so the parser has to give up by its own depth limit and
  // then also cope with the end of the text. They all lead to the same message, whichever
  // construct is nested.
  const std::string parens = "int f(int " + std::string(50000, '(');
  std::string classes, namespaces = std::string();
  for (int i = 0; i < 5000; i++) classes += "struct A" + std::to_string(i) + " {";
  for (int i = 0; i < 5000; i++) namespaces += "namespace N { ";
  std::string pointers;
  for (int i = 0; i < 5000; i++) pointers += "int f(int (*g)(";
  const sCase cases[] = {
      {"a macro whose text is an unterminated string", "#define NAME\"\nNAME\nint after;\n", 4032},
      {"declarator parentheses", parens, 4036},
      {"nested classes", classes, 4036},
      {"nested namespaces (entered as scopes)", namespaces, 4036},
      {"nested parameter lists", pointers, 4036},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.what);
    sBrParsed p;
    // The parse runs on a stack of limited size, because recursion without a limit might pass
    // unnoticed on the larger stack of a test's main thread. The results are written through
    // references and read only after the call has returned.
    ASSERT_TRUE(pftest::RunOnStack(pftest::kThreadStack, [&] { ParseInto(&p, "hostile.cpp", c.text.c_str()); }));
    std::string ids;
    for (int id : p.host.ids) ids += std::to_string(id) + " ";
    EXPECT_TRUE(Has(p.host.ids, c.message)) << ids;
  }
}

// Conditions of `#if` nested past the evaluator's limit are not valid conditions: the group is
// skipped, and the evaluation ends on a thread's stack.
TEST(BrParserHostile, DeeplyNestedConditionsAreFalse) {
  // The first text nests parentheses and the second nests the arms of the conditional operator, "1
  // ? (1 ? (1 ...", which an evaluator may recurse into by another path. Both must give false, and
  // both must leave the text after #endif to be read.
  const std::string deep[] = {
      "#if " + std::string(50000, '(') + "1\nint inside;\n#endif\nint after;\n",
      [] {
        std::string arms = "#if 1";
        for (int i = 0; i < 50000; i++) arms += " ? (1";
        return arms + "\nint inside;\n#endif\nint after;\n";
      }(),
  };
  for (const std::string& text : deep) {
    sBrScan s;
    ASSERT_TRUE(pftest::RunOnStack(pftest::kThreadStack, [&] { s = ScanText(text.c_str()); }));
    EXPECT_EQ(s.Texts().find("inside"), std::string::npos) << s.Texts();
    EXPECT_NE(s.Texts().find("after"), std::string::npos) << s.Texts();
  }
  // Within the limit the condition still reads.
  sBrScan ok = ScanText(("#if " + std::string(200, '(') + "1" + std::string(200, ')') + "\nint inside;\n#endif\n").c_str());
  EXPECT_NE(ok.Texts().find("inside"), std::string::npos);
}

TEST(BrParserHostile, ATokenEndsWhereTheMacroTextEnds) {
  // The name in the macro's text and the letters after the call are two tokens, as the
  // expansion's own input ends between them.
  sBrScan s = ScanText("#define X(a) a\nX(b)c \"x\n");
  EXPECT_EQ(s.Texts(), "b c \"x");
  sBrScan str = ScanText("#define Q \"open\nQ tail\n");
  ASSERT_GE(str.tokens.size(), 2u);
  EXPECT_EQ(str.tokens.back().text, cStr("tail"));
}

TEST(BrParserHostile, NestedClassesAreNamedOnceAndCostLinearTime) {
  std::string text;
  const int levels = 40;
  // Each level has a name and a member of its own, so a class recorded under a wrong name or with
  // another level's member is noticed.
  for (int i = 0; i < levels; i++) text += "struct A" + std::to_string(i) + " { int m" + std::to_string(i) + ";";
  for (int i = 0; i < levels; i++) text += "};";
  sBrParsed p;
  ParseInto(&p, "nested.cpp", text.c_str());
  std::string name = "A0";
  for (int i = 1; i < levels; i++) {
    // The expected name grows by one part for each level: A0::A1, then A0::A1::A2. If a prefix
    // that is already complete were put in front again at each level, names would double in length
    // each time, which forty levels would make impossible to hold. The lookup after the loop
    // checks for the first sign of such a repeat.
    name += "::A" + std::to_string(i);
    const cBrType* t = p.dict.FindType(name.c_str());
    ASSERT_NE(t, nullptr) << name;
    EXPECT_TRUE(Member(t, ("m" + std::to_string(i)).c_str())) << name;
  }
  EXPECT_EQ(p.dict.FindType("A0::A0::A1::A2"), nullptr);
}
