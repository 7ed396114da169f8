// C literal values and operator precedence checked against gdb's C expression evaluator, run as
// a black box ("gdb -batch" printing each expression); skipped where gdb is not installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "exprtestkit.h"
#include "sym/expr.h"
#include "testvalue.h"
#include "exprsyms.h"
#include "pftest.h"

namespace exprgdb_test {
namespace {

std::string XgGdbPath() {
  for (const char* p : {"/usr/bin/gdb", "/usr/local/bin/gdb"})
    if (access(p, X_OK) == 0) return p;
  return "";
}

// Each expression printed by gdb in decimal: the text after "$N = " for each in turn.
std::vector<std::string> XgGdbValues(const std::string& gdb, const std::vector<std::string>& exprs) {
  std::vector<std::string> argv = {gdb, "-batch", "-nx", "-q", "-ex", "set language c"};
  for (const std::string& e : exprs) {
    argv.push_back("-ex");
    argv.push_back("print " + e);
  }
  pftest::RunOptions both;
  both.err = pftest::RunOptions::kWithOut;
  std::istringstream lines(pftest::Run(argv, both).out);
  std::vector<std::string> out;
  for (std::string s; std::getline(lines, s);) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    size_t eq = s.find(" = ");
    if (s.size() > 1 && s[0] == '$' && eq != std::string::npos) out.push_back(s.substr(eq + 3));
  }
  return out;
}

// The value of our evaluation as gdb prints it: integers in decimal by their kind's width and
// signedness, reals compared as numbers by the caller.
std::string XgOurs(const std::string& text, bool* real, double* realValue) {
  ExprSyms::SetCurrentModule(0, 4);
  CompiledExprRec* rec = nullptr;
  bool ok = false;
  Expr::Compile(int(text.size()) - 1, text.c_str(), &ok, &rec);
  if (!ok) return std::string("error: ") + Expr::LastError();
  exprtest::TestValue v;
  bool done = false;
  exprtest::Evaluate(rec, &v, &done);
  Expr::Free(&rec);
  if (!done) return "run error";
  uint64_t raw = 0;
  for (int i = 0; i < 8; ++i) raw |= uint64_t(v.bytes[i]) << (8 * i);
  *real = false;
  char b[64];
  switch (v.kind) {
    case 3: case 17: case 23: snprintf(b, sizeof b, "%u", unsigned(raw & 0xFF)); break;
    case 4: snprintf(b, sizeof b, "%d", int(int8_t(raw & 0xFF))); break;
    case 5: snprintf(b, sizeof b, "%u", unsigned(raw & 0xFFFF)); break;
    case 6: snprintf(b, sizeof b, "%d", int(int16_t(raw & 0xFFFF))); break;
    case 7: snprintf(b, sizeof b, "%u", unsigned(raw & 0xFFFFFFFF)); break;
    case 8: snprintf(b, sizeof b, "%d", int(int32_t(raw & 0xFFFFFFFF))); break;
    case 12: {
      double d = 0;
      memcpy(&d, v.bytes, 8);
      *real = true;
      *realValue = d;
      snprintf(b, sizeof b, "%.17g", d);
      break;
    }
    default: snprintf(b, sizeof b, "kind %d", v.kind); break;
  }
  return b;
}

TEST(ExprAgainstGdb, LiteralValuesAndPrecedence) {
  std::string gdb = XgGdbPath();
  if (gdb.empty()) GTEST_SKIP() << "gdb is not installed";
  exprtest::MemTarget target;
  // Literals of every form the C syntax reads, and operators of neighbouring precedence levels.
  // Comparisons and logical operators give a truth byte here and an int in gdb: both print 0/1.
  const std::vector<std::string> exprs = {
      "0x1F",        "0X7fff",         "017",           "0",             "2147483647",
      "4294967295",  "0xFFFFFFFF",     "65535",         "'A'",           "'\\n'",
      "'\\0'",       "1.5",            "0.125",         "2.5e3",         "1.0e-2",
      "1+2*3",       "(1+2)*3",        "10-4-3",        "100/7/2",       "-5/2",
      "-5%3",        "7%3*2",          "1<<2+1",        "256>>2>>1",     "7&3|8",
      "6^3&1",       "6|1^3",          "~0&0xFF",       "!0+1",          "-(3-5)*2",
      "3>2==1",      "1||0&&0",        "(1||0)&&0",     "2<3<4",         "1?2:3",
      "0?2:1?4:5",   "5-3-1==1",       "1.5+2*3",       "10/4*4",        "0x10+010+10",
  };
  std::vector<std::string> theirs = XgGdbValues(gdb, exprs);
  ASSERT_EQ(theirs.size(), exprs.size()) << "gdb printed fewer values than expressions";
  for (size_t i = 0; i < exprs.size(); ++i) {
    bool real = false;
    double value = 0;
    std::string ours = XgOurs(exprs[i], &real, &value);
    if (real) {
      EXPECT_DOUBLE_EQ(value, strtod(theirs[i].c_str(), nullptr)) << exprs[i];
    } else {
      std::string want = theirs[i];
      // gdb shows characters as "65 'A'": the number is the value
      size_t space = want.find(' ');
      if (space != std::string::npos) want = want.substr(0, space);
      EXPECT_EQ(ours, want) << exprs[i];
    }
  }
}

}  // namespace
}  // namespace exprgdb_test
