// C constant expressions evaluated by exprtool for a flat 32-bit program, against a 32-bit C
// compiler: gcc -m32 folds each expression into a static variable of its own type, with the type's
// name beside it (only compiled to assembly, so no 32-bit C library is needed), and the test
// compares type and value. C89 rules (-std=gnu89): a decimal constant too big for long is
// unsigned long; -fwrapv: signed overflow wraps.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "pftest.h"

namespace {

// The expressions, as both read them.
const char* const kEoExpressions[] = {
    // constants and their types
    "0", "7", "-1", "2147483647", "2147483648", "4294967295", "0x7FFFFFFF", "0x80000000", "0xFFFFFFFF", "017",
    "037777777777", "100L", "100U", "'A'", "'\\n'", "1.5", "1e10", "2.5e-3", ".5", "1.5f", "1E3", "0.1",
    // arithmetic in int and its conversions
    "1000*1000", "2147483647+1", "-2147483647-1", "65536*65536", "7/2", "-7/2", "7%3", "-7%3", "7/-2", "1+2*3",
    "(1+2)*3", "100000/3", "0x10000*0x10000", "40000*40000", "46341*46341", "'a'*1000", "1L*3",
    // unsigned operands win
    "(unsigned)1-2", "-1+(unsigned)0", "(unsigned)0-1 > 0", "-1 < (unsigned)0", "(unsigned)-1/2", "-1/(unsigned)2",
    "3000000000/3", "2147483648-1", "0xFFFFFFFF+1", "(unsigned)5 - 7 > 0", "-1 == 0xFFFFFFFF",
    // comparisons and logic
    "-1<0", "1.5>1", "2<1.5", "1==1.0", "3!=3", "!0", "!5", "1&&0", "0||2", "1>2?10:20", "-1>0xFFFFFFFF",
    "0.1+0.2==0.3",
    // the conditional takes the common type of its arms
    "1?2.5:3", "0?2:3.5", "1?1:(unsigned)2", "0?-1:(unsigned)2", "1?'a':2", "1?-1:0xFFFFFFFF",
    // real and integer conversions
    "(int)-3.7", "(int)3.7", "(unsigned)3.9", "(char)300", "(char)200 < 0", "(unsigned char)300", "(short)70000",
    "(unsigned short)-1", "(long)1.99", "(long)-1.99", "7/2.0", "1/3.0", "2.0*3", "(double)7/2", "(float)1.5*2",
    "(char)-1 < 0", "(unsigned char)-1 > 0", "(int)1e9*3",
    // shifts and bit operations
    "1<<31", "1<<30", "-16>>2", "0x80000000>>4", "-1>>31", "~0", "~(unsigned)0", "0xF0|0x0F", "0xFF&0x3C", "5^3",
    "(1<<16)>>8", "0x7FFFFFFF<<1", "-3>>1",
    // sizes
    "sizeof(int)", "sizeof(long)", "sizeof(short)", "sizeof(char)", "sizeof(double)", "sizeof 1.5",
    "sizeof(int)*20000",
};

// Where the debugger keeps an answer of its own, with the answer and the reason; a row that comes
// to agree with the compiler, or that changes, fails.
struct EoKept {
  const char* type;   // our type (by its C name), or "error"
  const char* value;  // our value bytes, or the error text
  const char* why;
};
const std::map<std::string, EoKept> kEoKept = {
    {"100U", {"error", "100U<30> : Extra characters at end", "the constant syntax has no U suffix"}},
    {".5", {"error", ".<30>5 : Error In Factor", "a real constant starts with a digit"}},
    {"1.5f", {"error", "1.5f<30> : Extra characters at end", "the constant syntax has no F suffix"}},
    {"'A'", {"char", "41 ", "a character constant has the type char"}},
    {"'\\n'", {"char", "0A ", "a character constant has the type char"}},
    {"-1>>31", {"int", "00 00 00 00 ", "signed right shifts halve toward zero at each step"}},
    {"-3>>1", {"int", "FF FF FF FF ", "signed right shifts halve toward zero at each step"}},
    {"(float)1.5*2", {"double", "00 00 00 00 00 00 08 40 ", "float arithmetic is done in double"}},
    {"sizeof(int)", {"unsigned short", "04 00 ", "sizeof gives a 16-bit unsigned value"}},
    {"sizeof(long)", {"unsigned short", "04 00 ", "sizeof gives a 16-bit unsigned value"}},
    {"sizeof(short)", {"unsigned short", "02 00 ", "sizeof gives a 16-bit unsigned value"}},
    {"sizeof(char)", {"unsigned short", "01 00 ", "sizeof gives a 16-bit unsigned value"}},
    {"sizeof(double)", {"unsigned short", "08 00 ", "sizeof gives a 16-bit unsigned value"}},
    {"sizeof 1.5", {"unsigned short", "08 00 ", "sizeof gives a 16-bit unsigned value"}},
    {"sizeof(int)*20000", {"int", "80 38 01 00 ", "sizeof gives a 16-bit unsigned value, promoted to int"}},
};

std::string EoRun(const std::vector<std::string>& argv, int* code) {
  pftest::RunOptions o;
  o.err = pftest::RunOptions::kWithOut;
  pftest::RunResult r = pftest::Run(argv, o);
  *code = r.code;
  return r.out;
}

struct EoAnswer {
  std::string type;           // the C name of the type ("" when there is no answer)
  std::vector<uint8_t> bytes;  // the value, little-endian, in its size
  std::string error;
};

// The compiler's answers: from the assembly, "tN:" is followed by the type's name and "vN:" by
// the value's directives.
std::vector<EoAnswer> EoCompilerAnswers(const std::string& gcc, const pftest::TempDir& tree, std::string* why) {
  std::ostringstream c;
  c << "#define T(x) _Generic((x), char: \"char\", signed char: \"signed char\", unsigned char: \"unsigned char\", "
       "short: \"short\", unsigned short: \"unsigned short\", int: \"int\", unsigned: \"unsigned int\", long: "
       "\"long\", unsigned long: \"unsigned long\", long long: \"long long\", unsigned long long: \"unsigned long "
       "long\", float: \"float\", double: \"double\", long double: \"long double\", default: \"other\")\n";
  size_t n = sizeof kEoExpressions / sizeof *kEoExpressions;
  for (size_t i = 0; i < n; ++i) {
    const char* e = kEoExpressions[i];
    c << "const char t" << i << "[] = T(" << e << ");\n";
    c << "const __typeof__(" << e << ") v" << i << " = " << e << ";\n";
  }
  std::string src = tree.write("table.c", c.str());
  std::string as = tree.host("table.s");
  int code = 0;
  std::string out = EoRun({gcc, "-m32", "-std=gnu89", "-fwrapv", "-w", "-S", "-o", as, src}, &code);
  if (code != 0) {
    *why = out;
    return {};
  }
  std::vector<EoAnswer> answers(n);
  std::istringstream in(tree.read("table.s"));
  EoAnswer* at = nullptr;
  bool inType = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && (line[0] == 't' || line[0] == 'v') && line.back() == ':' &&
        line.find_first_not_of("0123456789", 1) == line.size() - 1) {
      size_t i = std::stoul(line.substr(1));
      at = i < n ? &answers[i] : nullptr;
      inType = line[0] == 't';
      continue;
    }
    if (!at) continue;
    std::istringstream f(line);
    std::string dir;
    f >> dir;
    if (inType && dir == ".string") {
      size_t q = line.find('"');
      at->type = line.substr(q + 1, line.rfind('"') - q - 1);
      continue;
    }
    int size = dir == ".byte" ? 1 : dir == ".value" || dir == ".short" ? 2 : dir == ".long" ? 4 : dir == ".quad" ? 8 : 0;
    if (!inType && size) {
      std::string num;
      f >> num;
      uint64_t v = uint64_t(std::stoll(num, nullptr, 0));
      for (int k = 0; k < size; ++k) at->bytes.push_back(uint8_t(v >> (8 * k)));
    } else if (!inType && dir == ".zero") {
      int z = 0;
      f >> z;
      at->bytes.insert(at->bytes.end(), size_t(z), 0);
    }
  }
  return answers;
}

// The debugger's answers: exprtool's value records, by kind.
std::vector<EoAnswer> EoDebuggerAnswers(std::string* why) {
  std::vector<std::string> argv = {EXPRTOOL_PATH, "--script", std::string(TESTDATA_DIR) + "/flat.ets"};
  for (const char* e : kEoExpressions) argv.insert(argv.end(), {"--eval", e});
  int code = 0;
  std::string out = EoRun(argv, &code);
  if (code != 0) *why = out;
  // Our kinds by the C names of the same types in a 32-bit program.
  static const std::map<int, std::pair<std::string, size_t>> kinds = {
      {3, {"char", 1}},          {4, {"char", 1}},          {23, {"unsigned char", 1}},
      {5, {"unsigned short", 2}}, {6, {"short", 2}},
      {7, {"unsigned int", 4}},  {8, {"int", 4}},           {9, {"unsigned long long", 8}},
      {10, {"long long", 8}},    {11, {"float", 4}},        {12, {"double", 8}},        {13, {"long double", 10}},
      {17, {"int", 1}}};
  std::vector<EoAnswer> answers;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("eval ", 0) == 0) {
      answers.emplace_back();
    } else if (!answers.empty() && (line.rfind("  error: ", 0) == 0 || line.rfind("  run error: ", 0) == 0)) {
      answers.back().error = line.substr(line.find(": ") + 2);
    } else if (!answers.empty() && line.rfind("  value kind ", 0) == 0) {
      std::istringstream f(line.substr(13));
      int kind = 0;
      std::string word;
      f >> kind >> word;
      auto it = kinds.find(kind);
      if (it == kinds.end()) {
        answers.back().type = "kind " + std::to_string(kind);
        continue;
      }
      answers.back().type = it->second.first;
      for (size_t k = 0; k < it->second.second && f >> word; ++k)
        answers.back().bytes.push_back(uint8_t(std::stoul(word, nullptr, 16)));
      // a truth value (kind 17) is C's int 0 or 1
      if (kind == 17) answers.back().bytes.resize(4, 0);
    }
  }
  return answers;
}

// Types that are the same in a 32-bit program: int and long, unsigned int and unsigned long.
std::string EoSameType(const std::string& t) {
  if (t == "long") return "int";
  if (t == "unsigned long") return "unsigned int";
  if (t == "signed char") return "char";
  return t;
}

std::string EoHex(const std::vector<uint8_t>& b) {
  std::string s;
  char h[4];
  for (uint8_t x : b) snprintf(h, sizeof h, "%02X ", x), s += h;
  return s;
}

TEST(ExprToolOracle, ConstantExpressionsAgreeWithA32BitCCompiler) {
  const std::string gcc = "/usr/bin/gcc";
  if (!pftest::HaveTool(gcc)) GTEST_SKIP() << "gcc is not installed (scripts/dev setup installs it)";
  pftest::TempDir tree;
  std::string why;
  std::vector<EoAnswer> truth = EoCompilerAnswers(gcc, tree, &why);
  if (truth.empty()) GTEST_SKIP() << "gcc cannot compile for i386 here: " << why;
  std::vector<EoAnswer> ours = EoDebuggerAnswers(&why);
  ASSERT_EQ(ours.size(), truth.size()) << why;
  size_t agree = 0;
  for (size_t i = 0; i < truth.size(); ++i) {
    const std::string e = kEoExpressions[i];
    SCOPED_TRACE(e);
    ASSERT_FALSE(truth[i].type.empty() || truth[i].type == "other");
    const bool same = ours[i].error.empty() && EoSameType(ours[i].type) == EoSameType(truth[i].type) &&
                      ours[i].bytes == truth[i].bytes;
    const std::string oursText = ours[i].error.empty() ? ours[i].type + " " + EoHex(ours[i].bytes) : ours[i].error;
    auto kept = kEoKept.find(e);
    if (kept != kEoKept.end()) {
      const EoKept& k = kept->second;
      EXPECT_FALSE(same) << "now agrees with the compiler (" << k.why << "): drop the row";
      const std::string keptText = std::string(k.type) == "error" ? k.value : std::string(k.type) + " " + k.value;
      EXPECT_EQ(oursText, keptText) << k.why;
      continue;
    }
    agree += same;
    EXPECT_TRUE(same) << "compiler: " << truth[i].type << " " << EoHex(truth[i].bytes) << "\n  ours: " << oursText;
  }
  std::cout << "agreement: " << agree << " of " << truth.size() << " (" << kEoKept.size()
            << " answers of the debugger's own)\n";
}

}  // namespace
